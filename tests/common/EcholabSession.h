#pragma once

#include "common/EcholabRun.h"
#include "common/FakeSecretStores.h"
#include "common/QuietMessages.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/RunHooks.h"
#include "simulator/RgaSimulator.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

// A device facade logged in to the simulator program on port 818 and idle,
// with the run's question, filament and window hooks installed, a settings
// registry and a configuration manager on a short time scale. The
// simulator runs for as long as the caller keeps its SimulatorProcess.
// Check connected() with QVERIFY before use.
class EcholabSession
{
public:
    EcholabSession()
    {
        m_previousHandler = qInstallMessageHandler(printOnlyCriticalMessages);
        QSignalSpy rgaConnected(&proxy, &DeviceProxy::rgaConnected);
        proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                         QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                         QStringLiteral("127.0.0.1"), 818, SW::CommDevice_RGA);
        QTRY_COMPARE_WITH_TIMEOUT(rgaConnected.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.rgaParams() && proxy.pendingRgaCommandCount() == 0
                                     && proxy.electronEnergy() > 0,
                                 20000);
        m_ready = true;
        Prompts::setWindow(&window);
        Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
        RunHooks::setFilamentSwitch([this](bool on) { proxy.setFilamentOn(on); });
        registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&vault));
        manager = std::make_unique<ConfigurationManager>(&proxy, registry.get());
        manager->setTimeScale(0.01);
    }

    ~EcholabSession()
    {
        Prompts::setConfirmationBox({});
        RunHooks::setFilamentSwitch({});
        Prompts::setWindow(nullptr);
        proxy.disconnectDevice();
        qInstallMessageHandler(m_previousHandler);
    }

    bool connected() const { return m_ready; }

    DeviceProxy proxy;
    QWidget window;
    SecretVault vault;
    std::unique_ptr<RegistryManager> registry;
    std::unique_ptr<ConfigurationManager> manager;

private:
    QtMessageHandler m_previousHandler = nullptr;
    bool m_ready = false;
};
