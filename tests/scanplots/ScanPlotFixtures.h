/*
 * Supplies plot tests with a host, an analog mass range and scan data. StandInHost registers
 * itself as the current ScanPlotHost for as long as it lives, so only one should exist at a time:
 * destroying any of them clears the registration. The free functions make the range and a ramp of
 * values, and take a spectrum step through one cycle with such values.
 */
#pragma once

#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scanplots/ScanPlotHost.h"

#include <QMap>

#include <memory>

// The program around the plots, reduced to what a test sets.
class StandInHost : public ScanPlotHost
{
public:
    StandInHost() { ScanPlotHost::setInstance(this); }
    ~StandInHost() override { ScanPlotHost::setInstance(nullptr); }

    QWidget *dialogParent() const override { return nullptr; }
    Preferences *preferences() const override { return prefs; }
    RgaParams *rgaParams() const override { return params; }
    QSharedPointer<QMap<int, int>> ssQueryOpts() const override { return {}; }
    QString lastDataFileLocation() const override { return lastLocation; }
    QString commonGasNameAt(double mass, double tolerance) const override
    {
        // QMap runs in ascending order, so the lowest mass within the tolerance wins, not the
        // nearest: for 28 with tolerance 1, a gas at 27.5 is returned before one at 28.
        for (auto it = gases.cbegin(); it != gases.cend(); ++it) {
            if (mass - tolerance <= it.key() && it.key() <= mass + tolerance)
                return it.value();
        }
        return QString();
    }

    Preferences *prefs = nullptr;
    RgaParams *params = nullptr;
    QString lastLocation = QStringLiteral(".");
    QMap<double, QString> gases;
};

inline std::unique_ptr<MassRangeCfg> analogCfg(int start, int stop, int ppa)
{
    auto cfg = std::make_unique<MassRangeCfg>(1, nullptr);
    cfg->setStartMass(start);
    cfg->setStopMass(stop);
    cfg->setPointsPerAmu(ppa);
    return cfg;
}

// Values base + i, as the driver delivers them.
inline ICVector rampScan(int n, float base)
{
    ICVector v;
    for (int i = 0; i < n; ++i)
        v.append(base + float(i));
    return v;
}

// One whole cycle of a spectrum step.
inline void runCycle(SpectrumStepData &step, const ICVector &raw, qint64 ms)
{
    step.onStepStarted();
    step.onScanStarted(ms);
    step.onScanFinished(&raw);
    step.onStepEnded();
}
