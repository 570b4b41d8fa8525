#include "DoubleValidator.h"
#include "NumberText.h"

#include <algorithm>

DoubleValidator::DoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setLocale(NumberText::fieldLocale());
}

DoubleValidator::DoubleValidator(QObject *parent)
    : QDoubleValidator(parent)
{
    setLocale(NumberText::fieldLocale());
    setDecimals(20);
}

void DoubleValidator::fixup(QString &input) const
{
    // Read and written in the validator's locale, as the edit shows numbers.
    bool ok = false;
    const double value = locale().toDouble(input, &ok);
    const double result = !ok || value > top() ? top() : std::max(bottom(), value);
    input = NumberText::format(locale(), result, 'g', 6);
}
