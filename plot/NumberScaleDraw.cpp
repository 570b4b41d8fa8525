#include "NumberScaleDraw.h"

#include "NumberText.h"

#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int leastDigits = 6;
constexpr int mostDigits = std::numeric_limits<double>::max_digits10;
} // namespace

QwtText NumberScaleDraw::label(double value) const
{
    return QwtText(NumberText::format(value, 'g', significantDigits(value, tickStep(value))));
}

int NumberScaleDraw::significantDigits(double value, double step)
{
    if (!std::isfinite(value) || value == 0.0 || !std::isfinite(step) || step <= 0.0)
        return leastDigits;
    // Down to the step's leading digit; one more while the text still lies
    // off the value by a visible part of the step (a step of 2.5, say).
    const int digits
        = int(std::floor(std::log10(std::abs(value)))) - int(std::floor(std::log10(step))) + 1;
    int precision = std::clamp(digits, leastDigits, mostDigits);
    while (precision < mostDigits
           && std::abs(QString::number(value, 'g', precision).toDouble() - value) > step * 1e-3)
        ++precision;
    return precision;
}

double NumberScaleDraw::tickStep(double value) const
{
    const QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
    if (ticks.size() < 2)
        return 0.0;
    // The tick the label belongs to, then the nearer of its neighbours.
    qsizetype at = 0;
    for (qsizetype i = 1; i < ticks.size(); ++i) {
        if (std::abs(ticks.at(i) - value) < std::abs(ticks.at(at) - value))
            at = i;
    }
    double step = std::numeric_limits<double>::infinity();
    if (at > 0)
        step = std::abs(ticks.at(at) - ticks.at(at - 1));
    if (at + 1 < ticks.size())
        step = std::min(step, std::abs(ticks.at(at + 1) - ticks.at(at)));
    return step;
}
