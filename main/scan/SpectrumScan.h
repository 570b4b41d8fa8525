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
