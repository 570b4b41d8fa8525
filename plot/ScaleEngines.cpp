/*
 * Adjusts the interval of an axis before handing it to Qwt's own engines, which choose the steps
 * and ticks. The bound engines clamp it during automatic scaling only. The positive engine shifts
 * it both there and when dividing the scale, so explicitly set bounds are moved as well.
 */
#include "ScaleEngines.h"

#include "PlotLibraryInternals.h"

#include <qwt_transform.h>

#include <algorithm>

namespace {

void clampInterval(double floor, double ceiling, double &x1, double &x2)
{
    if (floor > x1)
        x1 = floor;
    if (x2 > ceiling)
        x2 = ceiling;
}

} // namespace

void Graphora::Internal::shiftToNonNegative(double &x1, double &x2)
{
    if (x1 < 0.0) {
        // The width is kept: -3 to 7 becomes 0 to 10. The end has to move first, while x1 still
        // holds the old start.
        x2 = x2 - x1;
        x1 = 0.0;
    }
}

BoundLinearScaleEngine::BoundLinearScaleEngine(double floor, double ceiling)
    : QwtLinearScaleEngine(10)
    , m_floor(floor)
    , m_ceiling(ceiling)
{
}

BoundLinearScaleEngine::~BoundLinearScaleEngine() = default;

void BoundLinearScaleEngine::autoScale(int maxNumSteps, double &x1, double &x2,
                                       double &stepSize) const
{
    // Has to precede the base call, which derives the step size from the interval it is given.
    clampInterval(m_floor, m_ceiling, x1, x2);
    QwtLinearScaleEngine::autoScale(maxNumSteps, x1, x2, stepSize);
}

BoundLogScaleEngine::BoundLogScaleEngine(double floor, double ceiling)
    : QwtLogScaleEngine(10)
    , m_floor(std::max(floor, QwtLogTransform::LogMin))
    , m_ceiling(ceiling)
{
}

BoundLogScaleEngine::~BoundLogScaleEngine() = default;

void BoundLogScaleEngine::autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const
{
    clampInterval(m_floor, m_ceiling, x1, x2);
    QwtLogScaleEngine::autoScale(maxNumSteps, x1, x2, stepSize);
}

PositiveLinearScaleEngine::PositiveLinearScaleEngine()
    : QwtLinearScaleEngine(10)
{
}

PositiveLinearScaleEngine::~PositiveLinearScaleEngine() = default;

void PositiveLinearScaleEngine::autoScale(int maxNumSteps, double &x1, double &x2,
                                          double &stepSize) const
{
    Graphora::Internal::shiftToNonNegative(x1, x2);
    QwtLinearScaleEngine::autoScale(maxNumSteps, x1, x2, stepSize);
}

QwtScaleDiv PositiveLinearScaleEngine::divideScale(double x1, double x2, int maxMajorSteps,
                                                   int maxMinorSteps, double stepSize) const
{
    // The bounds are copies here, so the shift shapes the returned division but not the caller's
    // variables.
    Graphora::Internal::shiftToNonNegative(x1, x2);
    return QwtLinearScaleEngine::divideScale(x1, x2, maxMajorSteps, maxMinorSteps, stepSize);
}
