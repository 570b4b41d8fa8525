#include "DoubleValidator.h"

#include <algorithm>

DoubleValidator::DoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
}

DoubleValidator::DoubleValidator(QObject *parent)
    : QDoubleValidator(parent)
{
    setDecimals(20);
}

void DoubleValidator::fixup(QString &input) const
{
    bool ok = false;
    const double value = input.toDouble(&ok);
    const double result = !ok || value > top() ? top() : std::max(bottom(), value);
    input = QString::number(result, 'g', 6);
}
