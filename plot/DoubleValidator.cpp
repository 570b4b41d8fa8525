#include "DoubleValidator.h"
#include "NumberText.h"

#include <algorithm>

DoubleValidator::DoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : FieldValidator(bottom, top, decimals, parent)
{
}

DoubleValidator::DoubleValidator(QObject *parent)
    : FieldValidator(parent)
{
    setDecimals(20);
}

void DoubleValidator::fixup(QString &input) const
{
    // Replacing it would turn what was typed into another number.
    if (NumberFields::holdsGroupSeparator(input, locale()))
        return;
    // Read and written in the validator's locale, as the edit shows numbers.
    bool ok = false;
    const double value = locale().toDouble(input, &ok);
    const double result = !ok || value > top() ? top() : std::max(bottom(), value);
    input = NumberText::format(locale(), result, 'g', 6);
}
