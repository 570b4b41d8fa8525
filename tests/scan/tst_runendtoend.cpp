/*
 * Drives ConfigurationManager through a real DeviceProxy over a local TCP connection to a
 * simulated instrument, once for each of the two series picked by a bool data column. One
 * connection and one manager serve four consecutive phases: a single run, two cycles, a stop
 * during a scan and an end during a cycle. The manager's signals are written as strings into one
 * list, which is cleared between phases and compared with the expected order or counts. Each phase
 * waits for the proxy to fall idle before the next begins.
 */
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/QuietMessages.h"
#include "common/ThreadedServer.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/RunHooks.h"
#include "scan/Schedule.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

// Runs of the controller through the real facade against the simulated
// instruments of both series: run once, two cycles, stop and end.
class TestRunEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void runs_data();
    void runs();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestRunEndToEnd::initTestCase()
{
    // The handler that was installed before is returned here and kept, so that cleanupTestCase()
    // can put it back.
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    setHyvMode(false);
}

void TestRunEndToEnd::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
    ArgvParser::destroyInstance();
}

void TestRunEndToEnd::runs_data()
{
    QTest::addColumn<bool>("z20");
    QTest::newRow("Echolab, series Z20") << true;
    QTest::newRow("Echolite, series V00") << false;
}

void TestRunEndToEnd::runs()
{
    QFETCH(bool, z20);
    std::unique_ptr<ThreadedServer> simulator;
    if (z20)
        simulator = std::make_unique<ThreadedServer>(
            [] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    else
        simulator = std::make_unique<ThreadedServer>([] { return new sim::Msq100Simulator(0); });
    QVERIFY(simulator->port() != 0);

    DeviceProxy proxy;
    // The spy exists before connectTcp() is called, so the signal cannot come too early to be
    // counted.
    QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
    proxy.connectTcp(
        QString::fromLatin1(z20 ? sim::echolab::rgaLoginName : sim::echolite::rgaLoginName),
        QString::fromLatin1(sim::echolab::rgaLoginPassword()), QStringLiteral("127.0.0.1"),
        simulator->port(), SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    // The connection signal alone is not enough: the command queue must be empty and an electron
    // energy above zero known before steps are set up.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.pendingRgaCommandCount() == 0 && proxy.electronEnergy() > 0,
                             20000);

    QWidget window;
    Prompts::setWindow(&window);
    RunHooks::setFilamentSwitch([&proxy](bool on) { proxy.setFilamentOn(on); });
    QStringList asked;
    // Every question is answered with yes. Its title and text are kept, so a run that does not
    // start can report what was asked.
    Prompts::setConfirmationBox([&asked](QWidget *, Prompts::Confirmation &question) {
        asked << question.title + QLatin1String(": ") + question.text;
        question.checked = true; // "Turn On Filament"
        return true;
    });
    // Declared before the registry, whose store holds a pointer to it, and therefore destroyed
    // after it.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    registry.setSsQueryOpts({});
    ConfigurationManager manager(&proxy, &registry);

    // Analog 1 to 50, pressure versus time of 18, 28 and 44, and a script.
    manager.changeCfgMode(0, ScanMode_Analog);
    auto *analog = qobject_cast<MassRangeCfg *>(manager.cfgs().first());
    analog->setStartMass(1);
    analog->setStopMass(50);
    analog->setScanRate(z20 ? 100.0 : 66.67);
    manager.insertNewCfg(1, ScanMode_PressureVsTime);
    auto *pressure = qobject_cast<MultiMassCfg *>(manager.cfgs().at(1));
    for (int mass : {18, 28, 44}) {
        auto *gas = new SingleMassCfg(nullptr);
        gas->setMass(mass);
        gas->setScanRate(z20 ? 20.0 : 66.67);
        pressure->addGas(gas);
    }
    manager.insertNewCfg(2, ScanMode_HardwareControl);
    // Each series gets the command in its own syntax. The value 68 is read back from the proxy
    // after the first run as proof that the script was carried out.
    qobject_cast<ControlCfg *>(manager.cfgs().at(2))
        ->setScript(z20 ? QStringLiteral("# energy\nIONIZER:ELECTRON:VOLT 68\n")
                        : QStringLiteral("# energy\nee68\n"));
    QTest::qWait(10);

    QStringList events;
    connect(&manager, &ConfigurationManager::stepEnded, &window,
            [&events](int i) { events << QStringLiteral("stepEnded %1").arg(i); });
    connect(&manager, &ConfigurationManager::stepStarted, &window,
            [&events](int i) { events << QStringLiteral("stepStarted %1").arg(i); });
    connect(&manager, &ConfigurationManager::cycleEnded, &window,
            [&events] { events << "cycleEnded"; });
    connect(&manager, &ConfigurationManager::runEnded, &window,
            [&events] { events << "runEnded"; });
    // The runEnded signal does not show that the instrument is at rest, so this also waits for
    // stopping to be over and mode 0. It returns false after 30 seconds.
    const auto idle = [&proxy] {
        return QTest::qWaitFor([&proxy] { return !proxy.isStopping() && proxy.rgaMode() == 0; },
                               30000);
    };

    // Run Once.
    manager.runOnce();
    QVERIFY2(manager.isRunning(), qPrintable(asked.join(QLatin1String(" | "))));
    QTRY_VERIFY_WITH_TIMEOUT(events.contains("runEnded"), 60000);
    QCOMPARE(
        events.count("stepEnded 0") + events.count("stepEnded 1") + events.count("stepEnded 2"), 3);
    QVERIFY(idle());
    QCOMPARE(proxy.electronEnergy(), 68);

    // Two cycles.
    events.clear();
    manager.schedule()->t_setEnableNCycles(true);
    manager.schedule()->t_setNCycles(2);
    manager.run();
    QVERIFY(manager.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(events.contains("runEnded"), 90000);
    QCOMPARE(events.count("cycleEnded"), 2);
    QCOMPARE(events.count("stepEnded 2"), 2);
    QCOMPARE(events.last(), QStringLiteral("runEnded"));
    QVERIFY(idle());

    // Stop in mid-scan.
    events.clear();
    // With the count switched off for the last two phases, stop() and end() are what close the
    // run.
    manager.schedule()->t_setEnableNCycles(false);
    manager.run();
    QTRY_VERIFY_WITH_TIMEOUT(proxy.rgaMode() == 2, 20000);
    manager.stop();
    // Checked without returning to the event loop: stop() must announce the end of the run before
    // it returns, and the interrupted step must not be reported as ended.
    QCOMPARE(events.last(), QStringLiteral("runEnded"));
    QVERIFY(!events.contains("stepEnded 0"));
    QVERIFY(idle());
    QCOMPARE(manager.runState(), ConfigurationManager::RunState::Idle);

    // End lets the cycle finish.
    events.clear();
    manager.run();
    // Ending during step 1 leaves step 2 still to run, so the last four events must show it start
    // and finish before the cycle and the run end.
    QTRY_VERIFY_WITH_TIMEOUT(events.contains("stepStarted 1"), 30000);
    manager.end();
    QTRY_VERIFY_WITH_TIMEOUT(events.contains("runEnded"), 60000);
    QCOMPARE(events.mid(events.size() - 4),
             QStringList({"stepStarted 2", "stepEnded 2", "cycleEnded", "runEnded"}));
    QVERIFY(idle());

    // These hooks are static and capture local variables by reference, so they are cleared before
    // the locals go away.
    Prompts::setConfirmationBox({});
    RunHooks::setFilamentSwitch({});
    Prompts::setWindow(nullptr);
    QSignalSpy gone(&proxy, &DeviceProxy::rgaDisconnected);
    proxy.disconnectDevice();
    QTRY_COMPARE(gone.size(), 1);
}

QTEST_MAIN(TestRunEndToEnd)
#include "tst_runendtoend.moc"
