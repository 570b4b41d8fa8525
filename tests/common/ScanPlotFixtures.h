#pragma once

#include "scan/ScanDataManager.h"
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

// The common gases of the end-to-end runs.
inline QMap<double, QString> runGases()
{
    return {{2.0, QStringLiteral("H2")},
            {18.0, QStringLiteral("H2O")},
            {28.0, QStringLiteral("N2")},
            {32.0, QStringLiteral("O2")},
            {44.0, QStringLiteral("CO2")}};
}

// Drives the spectrum plot of the run's first step as its dock does: it
// starts over at every scan and draws every batch, counted in batches.
template<typename Plot>
void driveAsTheDock(ScanDataManager &data, Plot &plot, int &batches)
{
    QObject::connect(&data, &ScanDataManager::scanStarted, &plot, [&plot](int index) {
        if (index != 0)
            return;
        plot.reset(false);
        plot.initializeData();
    });
    QObject::connect(&data, &ScanDataManager::spectrumDataAvailable, &plot,
                     [&plot, &batches](int index) {
                         if (index != 0)
                             return;
                         ++batches;
                         plot.updateData();
                     });
}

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
