#pragma once

#include "GraphoraGlobal.h"

#include <QLocale>
#include <QString>

// Numbers for people to read, in one form across the program and its plots:
// the locale's digits, signs and decimal separator, and always a lower-case
// "e" before the exponent (5.00e-04 in English, 5,00e-04 in German), whatever
// letter the locale itself uses there. Format and precision as for
// QLocale::toString.
namespace NumberText {

GRAPHORA_EXPORT QString format(const QLocale &locale, double value, char format = 'g',
                               int precision = 6);
// In the default locale.
GRAPHORA_EXPORT QString format(double value, char format = 'g', int precision = 6);

} // namespace NumberText
