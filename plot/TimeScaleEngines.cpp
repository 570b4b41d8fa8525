/*
 * Divides an axis of seconds at steps that suit clocks, such as 15 s, 5 min or 6 h, instead of
 * decimal ones. Two tables drive it: the width of the interval picks the major step, and that step
 * picks the number of parts it is split into. autoScale and divideScale both lay their grid
 * through the virtual align. The local engine's align moves the grid so that ticks fall on round
 * times of day rather than round distances from the reference.
 */
#include "TimeScaleEngines.h"

#include "PlotLibraryInternals.h"

#include <QDateTime>
#include <QtMath>

#include <qwt_scale_div.h>

#include <cmath>
#include <limits>

namespace {

// Qwt's tolerance for ticks that are meant to sit on a value.
int fuzzyCompare(double value1, double value2, double intervalSize)
{
    const double eps = std::abs(1.0e-6 * intervalSize);
    if (value2 - value1 > eps)
        return -1;
    if (value1 - value2 > eps)
        return 1;
    return 0;
}

} // namespace

ElapsedTimeScaleEngine::ElapsedTimeScaleEngine()
    : QwtLinearScaleEngine(10)
{
    // Each key is an upper bound that its row excludes: a width of 100 takes 10 s steps, 101 takes
    // 15 s. The switches at 4, 300, 432000 and 3628800 match ranges at which TimeScaleDraw changes
    // its labels, so change them together.
    m_majorSteps = {
        {2.0, 0.2},
        {4.0, 0.5},
        {11.0, 1.0},
        {51.0, 5.0},
        {101.0, 10.0},
        {151.0, 15.0},
        {300.0, 30.0},
        {660.0, 60.0},
        {3060.0, 300.0},
        {6060.0, 600.0},
        {9060.0, 900.0},
        {18000.0, 1800.0},
        {43200.0, 3600.0},
        {82800.0, 7200.0},
        {122400.0, 10800.0},
        {162000.0, 14400.0},
        {241200.0, 21600.0},
        {432000.0, 43200.0},
        {950400.0, 86400.0},
        {1814400.0, 172800.0},
        {3628800.0, 345600.0},
        {6307200.0, 604800.0},
        {std::numeric_limits<double>::max(), 1209600.0},
    };
    m_minorIntervals = {
        {0.2, 4},     {0.5, 5},      {1.0, 4},      {5.0, 5},      {10.0, 5},      {15.0, 3},
        {30.0, 2},    {60.0, 4},     {300.0, 5},    {600.0, 5},    {900.0, 3},     {1800.0, 3},
        {3600.0, 4},  {7200.0, 2},   {10800.0, 3},  {14400.0, 4},  {21600.0, 3},   {43200.0, 4},
        {86400.0, 4}, {172800.0, 4}, {345600.0, 4}, {604800.0, 7}, {1209600.0, 2},
    };
}

ElapsedTimeScaleEngine::~ElapsedTimeScaleEngine() = default;

double ElapsedTimeScaleEngine::calcMajorStepSize(double intervalSize, int, unsigned int) const
{
    const auto row = m_majorSteps.upperBound(intervalSize);
    return row != m_majorSteps.cend() ? row.value() : m_majorSteps.last();
}

double ElapsedTimeScaleEngine::calcMinorStepSize(double majorStep, int, unsigned int) const
{
    // A step above the last key keeps one part, which leaves no minor ticks; one of 20 s falls to
    // the key 15 and gets 3 parts.
    int intervals = 1;
    if (majorStep < m_minorIntervals.firstKey()) {
        intervals = m_minorIntervals.first();
    } else if (majorStep <= m_minorIntervals.lastKey()) {
        // A key, or between two keys: the count of the key below.
        auto row = m_minorIntervals.upperBound(majorStep);
        --row;
        intervals = row.value();
    }
    return majorStep / intervals;
}

QwtInterval ElapsedTimeScaleEngine::align(const QwtInterval &interval, double stepSize) const
{
    return QwtLinearScaleEngine::align(interval, stepSize);
}

void ElapsedTimeScaleEngine::autoScale(int maxNumSteps, double &x1, double &x2,
                                       double &stepSize) const
{
    Graphora::Internal::shiftToNonNegative(x1, x2);

    QwtInterval interval = QwtInterval(x1, x2).normalized();
    interval.setMinValue(interval.minValue() - lowerMargin());
    interval.setMaxValue(interval.maxValue() + upperMargin());
    if (testAttribute(QwtScaleEngine::Symmetric))
        interval = interval.symmetrize(reference());
    if (testAttribute(QwtScaleEngine::IncludeReference))
        interval = interval.extend(reference());
    // A single value has no width to choose a step from; Qwt spreads it by half its size, so 10
    // becomes 5 to 15 with 1 s steps.
    if (interval.width() == 0.0)
        interval = buildInterval(interval.minValue());

    stepSize = calcMajorStepSize(interval.width(), qMax(maxNumSteps, 1), base());
    if (!testAttribute(QwtScaleEngine::Floating))
        interval = align(interval, stepSize);

    x1 = interval.minValue();
    x2 = interval.maxValue();
    // Swapped last, since align works on ascending bounds and a positive step.
    if (testAttribute(QwtScaleEngine::Inverted)) {
        qSwap(x1, x2);
        stepSize = -stepSize;
    }
}

QwtScaleDiv ElapsedTimeScaleEngine::divideScale(double x1, double x2, int maxMajorSteps,
                                                int maxMinorSteps, double stepSize) const
{
    Graphora::Internal::shiftToNonNegative(x1, x2);

    const QwtInterval interval = QwtInterval(x1, x2).normalized();
    // Negated so that NaN fails too; bounds too far apart for a double also give an empty
    // division.
    if (!(interval.width() > 0.0) || interval.widthL() > std::numeric_limits<double>::max())
        return QwtScaleDiv();

    stepSize = std::abs(stepSize);
    if (stepSize == 0.0)
        stepSize = calcMajorStepSize(interval.width(), qMax(maxMajorSteps, 1), base());

    QList<double> ticks[QwtScaleDiv::NTickTypes];
    // Built beyond the bounds so that a cut-off first step still gets its minor ticks: from 3 to
    // 47 the major tick at 0 supplies 3 and 4, and strip later removes what lies outside.
    ticks[QwtScaleDiv::MajorTick] = buildMajorTicks(align(interval, stepSize), stepSize);

    if (maxMinorSteps > 0) {
        const double minorStep = calcMinorStepSize(stepSize, maxMinorSteps, base());
        if (minorStep > 0.0) {
            const int count = qCeil(std::abs(stepSize / minorStep)) - 1;
            // An odd count has a middle tick: of 3 ticks the second is the medium one, while 4
            // have none.
            const int medium = count % 2 ? count / 2 : -1;
            for (double major : std::as_const(ticks[QwtScaleDiv::MajorTick])) {
                double value = major;
                for (int k = 0; k < count; ++k) {
                    value += minorStep;
                    const double tick = fuzzyCompare(value, 0.0, stepSize) == 0 ? 0.0 : value;
                    ticks[k == medium ? QwtScaleDiv::MediumTick : QwtScaleDiv::MinorTick].append(
                        tick);
                }
            }
        }
    }

    for (QList<double> &list : ticks) {
        list = strip(list, interval);
        for (double &tick : list) {
            if (fuzzyCompare(tick, 0.0, stepSize) == 0)
                tick = 0.0;
        }
    }

    QwtScaleDiv division(interval, ticks);
    if (x1 > x2)
        division.invert();
    return division;
}

LocalTimeScaleEngine::LocalTimeScaleEngine() = default;

LocalTimeScaleEngine::~LocalTimeScaleEngine() = default;

QwtInterval LocalTimeScaleEngine::align(const QwtInterval &interval, double stepSize) const
{
    const QwtInterval plain = QwtLinearScaleEngine::align(interval, stepSize);
    if (!m_reference || !m_reference->isValid() || !(stepSize > 0.0))
        return plain;

    const QDateTime midnight(m_reference->date(), QTime(0, 0));
    double offset;
    // The remainder is taken on integers, so a step below 1 s has to be counted in milliseconds or
    // it would divide by zero.
    if (stepSize >= 1.0) {
        offset = double(midnight.secsTo(*m_reference) % qint64(stepSize));
    } else {
        const qint64 stepMs = qint64(stepSize * 1000.0);
        // Steps below a millisecond stay unaligned.
        if (stepMs <= 0)
            return plain;
        offset = double(midnight.msecsTo(*m_reference) % stepMs) / 1000.0;
    }
    // With a reference at 10:07:30 and 300 s steps the offset is 150, so 0 to 1200 becomes -150 to
    // 1050 and the tick at 150 reads 10:10:00.
    const double lower = plain.minValue() - offset;
    double upper = plain.maxValue() - offset;
    // The shift can uncover the end of the interval; whole steps keep the upper bound on the grid,
    // as from 1050 to 1350 in that example.
    while (interval.maxValue() > upper)
        upper += stepSize;
    return QwtInterval(lower, upper);
}
