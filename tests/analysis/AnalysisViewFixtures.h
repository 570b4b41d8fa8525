#pragma once

#include "gaslibrary/MassData.h"

#include <QList>
#include <QPair>
#include <QString>

// A gas with its fragments as mass and intensity pairs and its fit results.
inline MassData analysedGas(const QString &name, const QList<QPair<int, double>> &fragments,
                            double partialPressure = 0.0, double senFactor = 1.0)
{
    MassData gas;
    gas.name = name;
    gas.senFactor = senFactor;
    gas.partialPressure = partialPressure;
    for (const auto &[mass, intensity] : fragments)
        gas.addFragment(mass, intensity);
    return gas;
}
