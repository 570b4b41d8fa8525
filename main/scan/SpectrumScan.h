#pragma once

#include <QList>
#include <QtGlobal>

// One spectrum: time in ms since the run start (-1 after a reset) and one
// value per point in the step's data unit.
struct SpectrumScan
{
    void reset()
    {
        time = -1;
        values.clear();
    }
    void scale(double factor);

    qint64 time = -1;
    QList<double> values;
};

// Greatest of the points index ± halfWidth, each taken times factor, starting
// from -1.0 (0.0 without points). Points are kept as floats or doubles and are
// read as they are, without a copy in doubles first.
template<typename Value>
double peakValue(qsizetype index, const QList<Value> &values, int halfWidth, double factor = 1.0)
{
    if (values.isEmpty())
        return 0.0;
    const qsizetype from = qMax(qsizetype(0), index - halfWidth);
    const qsizetype to = qMin(values.size() - 1, index + halfWidth);
    double peak = -1.0;
    for (qsizetype i = from; i <= to; ++i)
        peak = qMax(peak, double(values.at(i)) * factor);
    return peak;
}

// The value at each whole mass of a stored scan's points: the point itself
// below 10 points per AMU, the greatest point within ± halfWidth from 10 on.
struct WholeMassRule
{
    int pointsPerAmu = 1;
    int halfWidth = 0;
    // Appends one value per whole mass of values, each point taken times factor.
    void append(const QList<double> &values, double factor, QList<double> &out) const;
    void append(const QList<float> &values, double factor, QList<double> &out) const;
};
