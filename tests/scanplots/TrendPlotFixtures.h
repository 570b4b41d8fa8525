#pragma once

#include "common/ScanPlotFixtures.h"

#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20Params.h"
#include "scan/Schedule.h"
#include "scan/StepData.h"
#include "scanplots/PvstPlot.h"

#include <QSharedPointer>

#include <memory>
#include <tuple>

// A host that also answers the auxiliary query options.
class TrendHost : public StandInHost
{
public:
    QSharedPointer<QMap<int, int>> ssQueryOpts() const override { return options; }

    void queryAll()
    {
        options.reset(new QMap<int, int>);
        for (int id : {1000, 1100, 1200, 1300, 1400, 1500})
            options->insert(id, 1);
    }

    QSharedPointer<QMap<int, int>> options;
};

// Opens the protected parts of the trend plots to the tests.
template<class Plot> class Open : public Plot
{
public:
    using Plot::appendContextMenu;
    using Plot::displayMarkers;
    using Plot::markerLabelWidth;
    using Plot::Plot;
    using Plot::selectSample;
    QwtPlotMarker *dataMarker() const { return this->m_dataMarker; }
    QwtPlotMarker *selectionMarker() const { return this->m_selectionMarker; }
};

using Mass = std::tuple<int, QString, bool>; // mass, name, disabled

// A pressure-versus-time or leak-test step with its configuration.
struct PvstStep
{
    explicit PvstStep(const QList<Mass> &masses, int mode = 3)
    {
        cfg = std::make_unique<MultiMassCfg>(mode, nullptr);
        for (const auto &[mass, name, disabled] : masses) {
            auto *gas = new SingleMassCfg;
            gas->setMass(mass);
            gas->setName(name);
            gas->setDisabled(disabled);
            cfg->addGas(gas);
        }
        step = std::make_unique<PvstStepData>(0, cfg.get(), &schedule);
    }

    // One cycle at t seconds with the mass values and the auxiliary sample.
    void cycle(double t, const QList<double> &values, const AuxSample &aux = AuxSample())
    {
        step->appendRecord(qint64(t * 1000.0), values);
        step->appendAuxSample(aux);
    }

    // Its start time is invalid until a test sets one.
    Schedule schedule;
    std::unique_ptr<MultiMassCfg> cfg;
    std::unique_ptr<PvstStepData> step;
};
