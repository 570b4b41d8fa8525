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

// Numbers that people type: the locale's digits, signs and decimal mark,
// never a group separator. A separator makes the text no number, so that a
// German "1.000" is refused rather than read as 1000 and an English "1,000"
// likewise: either may be another number than the one meant.
// The locale (default: the program's) as number fields show and read it.
GRAPHORA_EXPORT QLocale fieldLocale(const QLocale &locale = QLocale());
// A value as a number field shows it: format above, without group separators.
GRAPHORA_EXPORT QString fieldText(double value, char format = 'g', int precision = 6);
// A number typed in the default locale's form; spaces around it are ignored.
GRAPHORA_EXPORT double toDouble(const QString &text, bool *ok = nullptr);
GRAPHORA_EXPORT int toInt(const QString &text, bool *ok = nullptr);

} // namespace NumberText
