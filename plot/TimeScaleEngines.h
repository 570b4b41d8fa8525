#pragma once

#include "GraphoraGlobal.h"

#include <QMap>

#include <qwt_interval.h>
#include <qwt_scale_engine.h>

class QDateTime;

// A linear engine for time axes in seconds: major steps on clock units from
// 0.2 s up to 14 days, minor steps dividing them into clock units too, and
// the axis kept non-negative. Qwt's linear engine has no step hooks, so the
// scaling and division run here with Qwt's own algorithm around them.
class GRAPHORA_EXPORT ElapsedTimeScaleEngine : public QwtLinearScaleEngine
{
public:
    ElapsedTimeScaleEngine();
    ~ElapsedTimeScaleEngine() override;

    void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const override;
    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;

protected:
    // The step count and base are not used: the step follows the width.
    virtual double calcMajorStepSize(double intervalSize, int numSteps, unsigned int base) const;
    virtual double calcMinorStepSize(double majorStep, int maxMinorSteps, unsigned int base) const;
    // Qwt's alignment is not virtual; from here on it is.
    virtual QwtInterval align(const QwtInterval &interval, double stepSize) const;

private:
    QMap<double, double> m_majorSteps; // interval width below -> major step
    QMap<double, int> m_minorIntervals; // major step -> minor intervals
};

// The same with ticks on whole clock units of the local day: the scale is
// shifted so that its ticks fall on multiples of the step counted from the
// midnight of the reference's date.
class GRAPHORA_EXPORT LocalTimeScaleEngine : public ElapsedTimeScaleEngine
{
public:
    LocalTimeScaleEngine();
    ~LocalTimeScaleEngine() override;

    // Not owned: the plot keeps the reference.
    void setReferenceTime(const QDateTime *reference) { m_reference = reference; }

protected:
    QwtInterval align(const QwtInterval &interval, double stepSize) const override;

private:
    const QDateTime *m_reference = nullptr;
};
