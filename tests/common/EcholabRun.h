#pragma once

#include "common/FakeSecretStores.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/RunHooks.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "simulator/RgaSimulator.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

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
        RunHooks::setWindow(&window);
        RunHooks::setQuestionFunction([](QWidget *, RunHooks::Question &) { return true; });
        RunHooks::setFilamentSwitch([&proxy](bool on) { proxy.setFilamentOn(on); });
        registry.setSsQueryOpts({{1000, 1}, {1100, 0}, {1200, 0}, {1500, 0}});
        manager.setTimeScale(0.01);
    }
    ~EcholabRun()
    {
        RunHooks::setQuestionFunction({});
        RunHooks::setFilamentSwitch({});
        RunHooks::setWindow(nullptr);
    }

    // An analog step of masses 1 to 50 at 10 points per AMU and a
    // pressure-versus-time step of the masses, run for n cycles without
    // interval.
    void setAnalogAndPvstSteps(const QList<int> &masses, int cycles)
    {
        auto *analog = new MassRangeCfg(1, nullptr);
        analog->setStartMass(1);
        analog->setStopMass(50);
        analog->setPointsPerAmu(10);
        analog->setScanRate(100.0);
        auto *pvst = new MultiMassCfg(3, nullptr);
        for (int m : masses) {
            auto *gas = new SingleMassCfg;
            gas->setMass(m);
            gas->setScanRate(20.0);
            pvst->addGas(gas);
        }
        QList<BaseCfg *> cfgs {analog, pvst};
        manager.setCfgs(cfgs);
        qDeleteAll(cfgs);
        manager.schedule()->t_setInterval(0);
        manager.schedule()->t_setEnableNCycles(true);
        manager.schedule()->t_setNCycles(cycles);
    }

    QWidget window;
    SecretVault vault;
    RegistryManager registry;
    ConfigurationManager manager;
};
