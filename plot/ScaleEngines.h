#pragma once

#include "GraphoraGlobal.h"

#include <qwt_scale_engine.h>

#include <limits>

// A linear engine whose automatic scaling stays within a floor and a ceiling.
// Explicitly set scales keep their bounds.
class GRAPHORA_EXPORT BoundLinearScaleEngine : public QwtLinearScaleEngine
{
public:
    explicit BoundLinearScaleEngine(double floor = -2147483648.0,
                                    double ceiling = std::numeric_limits<double>::max());
    ~BoundLinearScaleEngine() override;

    double floor() const { return m_floor; }
    double ceiling() const { return m_ceiling; }
    void setFloor(double floor) { m_floor = floor; }
    void setCeiling(double ceiling) { m_ceiling = ceiling; }

    void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const override;

private:
    double m_floor;
    double m_ceiling;
};

// The same on a logarithmic axis; the constructor keeps the floor at or above
// the smallest value the log transform takes.
class GRAPHORA_EXPORT BoundLogScaleEngine : public QwtLogScaleEngine
{
public:
    explicit BoundLogScaleEngine(double floor = 0.0,
                                 double ceiling = std::numeric_limits<double>::max());
    ~BoundLogScaleEngine() override;

    double floor() const { return m_floor; }
    double ceiling() const { return m_ceiling; }
    void setFloor(double floor) { m_floor = floor; }
    void setCeiling(double ceiling) { m_ceiling = ceiling; }

    void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const override;

private:
    double m_floor;
    double m_ceiling;
};

// A linear engine that keeps an axis non-negative: a negative start moves the
// whole interval so that it begins at 0.
class GRAPHORA_EXPORT PositiveLinearScaleEngine : public QwtLinearScaleEngine
{
public:
    PositiveLinearScaleEngine();
    ~PositiveLinearScaleEngine() override;

    void autoScale(int maxNumSteps, double &x1, double &x2, double &stepSize) const override;
    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;
};
