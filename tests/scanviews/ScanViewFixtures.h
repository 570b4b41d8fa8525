/*
 * Gives the table tests a host object and scan steps with chosen contents. The host registers
 * itself globally while it lives and answers from plain fields that a test sets. The two step
 * structs each own a schedule, a configuration and the step data built on both. A test hands the
 * step data to a panel, pushes values in through cycle(), and then refreshes the panel to read
 * them back.
 */
#pragma once

#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scanviews/ScanViewHost.h"

#include <QMap>

#include <memory>
#include <tuple>

// The program around the tables, reduced to what a test sets.
class TestViewHost : public ScanViewHost
{
public:
    // The instance is global, so keep one host alive at a time: the destructor clears the pointer
    // and does not restore an earlier host.
    TestViewHost() { ScanViewHost::setInstance(this); }
    ~TestViewHost() override { ScanViewHost::setInstance(nullptr); }

    QWidget *dialogParent() const override { return nullptr; }
    StatusState *statusManager() const override { return status; }
    Preferences *preferences() const override { return prefs; }
    bool isRunInProgress() const override { return running; }
    bool canSetUpAuxiliarySignals() const override { return !running; }
    bool canSetUpIO() const override { return !running; }
    QString commonGasNameAt(double mass, double tolerance) const override
    {
        // The keys ascend, so the lowest mass inside the window wins. Both ends count: 28.0
        // matches 27.5 with a tolerance of 0.5.
        for (auto it = gases.cbegin(); it != gases.cend(); ++it) {
            if (mass - tolerance <= it.key() && it.key() <= mass + tolerance)
                return it.value();
        }
        return QString();
    }
    void openSSQuerySetup() override { ++ssSetupCount; }
    void openIOSetup() override { ++ioSetupCount; }

    StatusState *status = nullptr;
    Preferences *prefs = nullptr;
    bool running = false;
    QMap<double, QString> gases;
    int ssSetupCount = 0;
    int ioSetupCount = 0;
};

// A spectrum step of one point per mass.
struct SpectrumStep
{
    SpectrumStep(int start, int stop, int mode = 1)
    {
        cfg = std::make_unique<MassRangeCfg>(mode, nullptr);
        cfg->setStartMass(start);
        cfg->setStopMass(stop);
        cfg->setPointsPerAmu(1);
        step = std::make_unique<SpectrumStepData>(0, cfg.get(), &schedule);
    }

    int massCount() const { return cfg->stopMass() - cfg->startMass() + 1; }

    // Values base * (i + 1) for mass index i, as a whole cycle.
    void cycle(double base, qint64 ms = 0)
    {
        // The factor follows the index, not the mass: with start mass 1 and base 1e-9, mass 5 has
        // index 4 and gets 5e-9.
        ICVector raw;
        for (int i = 0; i < massCount(); ++i)
            raw.append(float(base * (i + 1)));
        step->onStepStarted();
        step->onScanStarted(ms);
        step->onScanFinished(&raw);
        step->onStepEnded();
    }

    // The first n values of a running scan.
    void partial(double base, int n)
    {
        ICVector raw;
        for (int i = 0; i < n; ++i)
            raw.append(float(base * (i + 1)));
        // Nothing is started or finished here, so the caller starts the step and the scan first.
        step->appendNewPoints(&raw);
    }

    // Members are destroyed in reverse order, so the step data goes before the configuration and
    // schedule it holds pointers to.
    Schedule schedule;
    std::unique_ptr<MassRangeCfg> cfg;
    std::unique_ptr<SpectrumStepData> step;
};

using Mass = std::tuple<int, QString>;

// Step data whose cycles were recorded but none selected yet.
class UnselectedPvstStepData : public PvstStepData
{
public:
    using PvstStepData::PvstStepData;
    int currentCycle() const override { return selected ? PvstStepData::currentCycle() : -1; }
    void select(int index)
    {
        // Set before the selection, so that code run by it already reads the real cycle from
        // currentCycle().
        selected = true;
        selectPvstScanData(index);
    }
    bool selected = false;
};

// A pressure-versus-time or leak-test step.
struct PvstStep
{
    explicit PvstStep(const QList<Mass> &masses, int mode = 3, bool unselected = false)
    {
        cfg = std::make_unique<MultiMassCfg>(mode, nullptr);
        for (const auto &[mass, name] : masses) {
            auto *gas = new SingleMassCfg;
            gas->setMass(mass);
            gas->setName(name);
            cfg->addGas(gas);
        }
        if (unselected) {
            auto *data = new UnselectedPvstStepData(0, cfg.get(), &schedule);
            // A selection announced by the signal sets the flag too, without select(). With data
            // as the context, the connection ends with the object.
            QObject::connect(data, &BaseStepData::scanSelected, data,
                             [data] { data->selected = true; });
            step.reset(data);
        } else {
            step = std::make_unique<PvstStepData>(0, cfg.get(), &schedule);
        }
    }

    void cycle(double t, const QList<double> &values, const AuxSample &aux = AuxSample())
    {
        // Seconds become whole milliseconds, with any fraction cut off.
        step->appendRecord(qint64(t * 1000.0), values);
        step->appendAuxSample(aux);
    }

    Schedule schedule;
    std::unique_ptr<MultiMassCfg> cfg;
    std::unique_ptr<PvstStepData> step;
};
