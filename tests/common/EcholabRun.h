#pragma once

#include "common/FakeSecretStores.h"
#include "common/SimulatorProcess.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/RunDataFile.h"
#include "scan/RunHooks.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "simulator/RgaSimulator.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

// Starts the simulator program as name, with the command-line arguments
// that follow if any, for the rest of the test, or skips the test when port
// 818 is not free here.
#define START_ECHOLAB_OR_SKIP(name, ...)                                                           \
    SKIP_UNLESS_INSTRUMENT_PORT_FREE();                                                            \
    SimulatorProcess name(QStringLiteral(ECHOLAB_PATH), QStringList{__VA_ARGS__});                 \
    VERIFY_SIMULATOR_UP_OR_SKIP(name)

// A spectrum step (mode 1 analog, 2 histogram) of the masses start to stop
// at ppa points per AMU, scanned at rate 100.
inline MassRangeCfg *spectrumStepCfg(int mode, int start, int stop, int ppa)
{
    auto *cfg = new MassRangeCfg(mode, nullptr);
    cfg->setStartMass(start);
    cfg->setStopMass(stop);
    cfg->setPointsPerAmu(ppa);
    cfg->setScanRate(100.0);
    return cfg;
}

// Gives the manager copies of the steps (deleting cfgs) and a schedule of n
// cycles without interval.
inline void setRunSteps(ConfigurationManager &manager, QList<BaseCfg *> cfgs, int cycles)
{
    manager.setCfgs(cfgs);
    qDeleteAll(cfgs);
    manager.schedule()->t_setInterval(0);
    manager.schedule()->t_setEnableNCycles(true);
    manager.schedule()->t_setNCycles(cycles);
}

// Writes the run of data to a run file at path as the program does: created
// when the run starts, a record a cycle, finished when the run ends.
inline void recordRunFile(RunDataFileWriter &writer, const QString &path, ScanDataManager &data,
                          const ConfigurationManager &manager)
{
    QJsonObject header;
    header.insert("rgaParams", QJsonObject {{"rtti", 102}});
    header.insert("cfgs", writeStepList(manager.cfgs()));
    header.insert("dataUnit", data.dataUnit());
    QObject::connect(&data, &ScanDataManager::runInitiated, [&writer, path, header] {
        QVERIFY(writer.create(path, header, true));
    });
    QObject::connect(&data, &ScanDataManager::cycleEnded,
                     [&writer, &data] { writer.appendCycle(data.steps()); });
    QObject::connect(&data, &ScanDataManager::runEnded,
                     [&writer, &data] { writer.finish(data.steps()); });
}

// Connects the device facade to the simulator program on port 818 and waits
// until the RGA is identified and idle. Callers check
// QTest::currentTestFailed() afterwards.
inline void connectToEcholab(DeviceProxy &proxy)
{
    QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), 818, SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.rgaParams() && proxy.pendingRgaCommandCount() == 0
                                 && proxy.electronEnergy() > 0,
                             20000);
}

// A run controller for a connected facade: the run hooks answer every
// question and switch the filament, the settings live in memory with total
// pressure read after each scan, and waits run at a hundredth of their time.
class EcholabRun
{
public:
    explicit EcholabRun(DeviceProxy &proxy)
        : registry(std::make_unique<MemorySecretStore>(&vault))
        , manager(&proxy, &registry)
    {
        Prompts::setWindow(&window);
        Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
        RunHooks::setFilamentSwitch([&proxy](bool on) { proxy.setFilamentOn(on); });
        registry.setSsQueryOpts({{1000, 1}, {1100, 0}, {1200, 0}, {1500, 0}});
        manager.setTimeScale(0.01);
    }
    ~EcholabRun()
    {
        Prompts::setConfirmationBox({});
        RunHooks::setFilamentSwitch({});
        Prompts::setWindow(nullptr);
    }

    // An analog step of masses 1 to 50 at 10 points per AMU and a
    // pressure-versus-time step of the masses, run for n cycles without
    // interval.
    void setAnalogAndPvstSteps(const QList<int> &masses, int cycles)
    {
        auto *analog = spectrumStepCfg(1, 1, 50, 10);
        auto *pvst = new MultiMassCfg(3, nullptr);
        for (int m : masses) {
            auto *gas = new SingleMassCfg;
            gas->setMass(m);
            gas->setScanRate(20.0);
            pvst->addGas(gas);
        }
        setRunSteps(manager, {analog, pvst}, cycles);
    }

    QWidget window;
    SecretVault vault;
    RegistryManager registry;
    ConfigurationManager manager;
};
