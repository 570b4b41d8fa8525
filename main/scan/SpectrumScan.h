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
