/*
 * Drives a DeviceProxy over loopback TCP and checks its signals, its getters and the command lines
 * it sends. Two tests talk to a simulator hosted by a ThreadedServer in this process, and two
 * start a simulator program that listens on port 818. Three of the four connect and then hand over
 * to driveRga, which runs one long sequence of scans, script, CEM and disconnect; the fourth works
 * through an analyzer first and has its own sequence. Within a sequence the steps share one proxy,
 * so each relies on the idle state and settings left by the step before it.
 */
#include "common/HyvMode.h"
#include "common/QuietMessages.h"
#include "common/SimulatorProcess.h"
#include "foundation/ArgvParser.h"
#include "hyv/HyvParams.h"
#include "instrument/RgaParams.h"
#include "scan/DeviceProxy.h"
#include "scan/StepConfig.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"
#include "common/ThreadedServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <vector>

namespace {

// Keeps the simulators' consoles and the drivers' chatter out of the output.
QString errorsText(const QSignalSpy &errors)
{
    QStringList texts;
    // An error signal carries two arguments, which are joined by a space; several errors are
    // separated by "; ", and none give an empty string.
    for (const QList<QVariant> &error : errors)
        texts << error.at(0).toString() + QLatin1Char(' ') + error.at(1).toString();
    return texts.join(QLatin1String("; "));
}

} // namespace

// The facade with the built-in RGA of an analyzer reached without the
// analyzer's start-up pause.
class QuickProxy : public DeviceProxy
{
public:
    QuickProxy() { m_embeddedRgaStartDelay = 10; }
};

// Runs through the facade only, against the simulators in this process and
// as programs: scans of every kind, a script, the CEM.
class TestDeviceProxyEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void seriesV00InProcess();
    void seriesZ20InProcess();
    void echolabProgram();
    void echolabHyvProgram();

private:
    void driveRga(DeviceProxy &proxy, bool z20);
    // Handler that was active before initTestCase, kept so that cleanupTestCase can put it back.
    QtMessageHandler m_previous = nullptr;
};

void TestDeviceProxyEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestDeviceProxyEndToEnd::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
    ArgvParser::destroyInstance();
}

void TestDeviceProxyEndToEnd::init()
{
    // Runs before every test, so the mode set by echolabHyvProgram cannot leak into another test,
    // even when that one returns early on a failed check.
    setHyvMode(false);
}

// Waits for a scan the facade started and returns its values.
static ICVector scanOf(DeviceProxy &proxy, RgaMode activity, const QueryRequests &requests = {})
{
    // The spy exists before the scan starts, so a finish signal cannot be missed. A refused start
    // or a timeout returns an empty vector, which fails the callers' size checks because they all
    // expect at least three values.
    QSignalSpy finished(&proxy, &DeviceManager::scanFinished);
    if (!proxy.startScan(activity, requests, false, 0, 0))
        return {};
    if (!QTest::qWaitFor([&finished] { return !finished.isEmpty(); }, 30000))
        return {};
    // The signal carries a pointer; the values are copied before the next wait runs the event loop
    // again, so the result does not depend on how long the pointed-to vector lives.
    const ICVector values = *finished.first().at(0).value<ICVector *>();
    // The driver returns to idle at the end of the scan.
    if (!QTest::qWaitFor([&proxy] { return proxy.rgaMode() == 0; }, 10000))
        return {};
    return values;
}

// Expects a proxy whose RGA is already connected; z20 selects the command dialect and the expected
// series. A failed check returns from this function only, so callers make it their last statement.
void TestDeviceProxyEndToEnd::driveRga(DeviceProxy &proxy, bool z20)
{
    QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
    QSignalSpy errors(&proxy, &DeviceManager::error);
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    // The full status may have arrived before this spy was created, so existing parameters are
    // accepted in place of the signal.
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() || proxy.rgaParams(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.pendingRgaCommandCount() == 0 && proxy.electronEnergy() > 0,
                             20000);
    QCOMPARE(proxy.rgaSeries(), z20 ? 120 : 100);

    // Analog and histogram scans of 1 to 20 AMU.
    ScanParams range;
    range.startMass = 1;
    range.stopMass = 20;
    range.stepsPerAmu = 10;
    range.scanRate = z20 ? 100.0 : 66.67;
    range.detector = 0;
    proxy.applyScanParams(range, false);
    // Settings go out through a command queue, so the parameters are compared only once it has
    // drained.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.pendingRgaCommandCount() == 0, 20000);
    QCOMPARE(proxy.rgaParams()->finalMass(), 20);
    QCOMPARE(proxy.rgaParams()->stepsPerAmu(), 10);
    const QueryRequests totalPressure = QueryRequests::create(QMap<int, bool> {{1000, true}});
    // From 1 to 20 AMU there are 19 intervals of 10 steps, plus the closing point: 191 values. One
    // further value follows, making 192. The histogram below gives one value per mass plus one,
    // 21.
    QCOMPARE(int(scanOf(proxy, RgaDevice::AnalogScan, totalPressure).size()), 19 * 10 + 1 + 1);
    QCOMPARE(proxy.rgaMode(), 0);
    QCOMPARE(int(scanOf(proxy, RgaDevice::HistogramScan).size()), 20 + 1);

    // Three masses with their own scan rates: one value each, rates in order.
    QList<MassScanParams> masses(3);
    const QList<int> massNumbers {2, 18, 28};
    const QList<double> rates {2.5, 10.0, 20.0};
    const QList<int> noiseFloors {2, 4, 6};
    for (int i = 0; i < 3; ++i) {
        masses[i].mass = massNumbers.at(i);
        masses[i].detector = 0;
        if (z20)
            masses[i].scanRate = rates.at(i);
        else
            masses[i].noiseFloor = noiseFloors.at(i);
    }
    proxy.setCfgs(&masses);
    // Forgets the lines sent so far, so that the order check sees only traffic from here on.
    sent.clear();
    QCOMPARE(int(scanOf(proxy, RgaDevice::PressureVsTime).size()), 3);
    QByteArrayList scanLines;
    for (const QList<QVariant> &line : sent) {
        const QByteArray text = line.first().toByteArray().trimmed();
        // The trailing space in "SCAN:RATE " leaves out the query form "SCAN:RATE?". The bare
        // prefix "nf" also matches its query, hence the extra test for '?' below. That test must
        // not apply to "SCAN:SINGLE? ", where the question mark belongs to the wanted command.
        const bool rate = z20 ? text.startsWith("SCAN:RATE ") : text.startsWith("nf");
        const bool single = z20 ? text.startsWith("SCAN:SINGLE? ") : text.startsWith("mr");
        if ((rate && (z20 || !text.contains('?'))) || single)
            scanLines << text;
    }
    const QByteArrayList expected = z20
        ? QByteArrayList {"SCAN:RATE 2.5", "SCAN:SINGLE? 2", "SCAN:RATE 10", "SCAN:SINGLE? 18",
                          "SCAN:RATE 20", "SCAN:SINGLE? 28"}
        : QByteArrayList {"nf2", "mr2", "nf4", "mr18", "nf6", "mr28"};
    // Only the first six lines count, so later ones are ignored, while fewer than six fail the
    // comparison.
    QCOMPARE(scanLines.mid(0, 6), expected);

    // A script with a setting read back.
    const QString ionizer = z20 ? QStringLiteral("IONIZER:ELECTRON:VOLT") : QStringLiteral("ee");
    // Picks a value other than the current one, 60 when it is 65 and 65 otherwise, so the check
    // after the script cannot pass on the old setting.
    const int energy = proxy.electronEnergy() == 65 ? 60 : 65;
    // The second placeholder is the separator: one dialect gets "IONIZER:ELECTRON:VOLT 60", the
    // other "ee60".
    const QString script = QStringLiteral("# ionizer\n%1%2%3\nIDLE 0.2\n")
                               .arg(ionizer, z20 ? QStringLiteral(" ") : QString())
                               .arg(energy);
    QVERIFY(proxy.verifyControlScript(script));
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    QVERIFY(proxy.startHardwareControl(scriptCommandLines(script), false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(proxy.electronEnergy(), energy);
    QCOMPARE(proxy.rgaMode(), 0);

    // A step with the CEM switches it on before its scan; before a
    // disconnect it is switched off and followed until it is.
    QVERIFY(proxy.isCemInstalled());
    QVERIFY(proxy.cemStoredVoltage() >= proxy.activeMinCemVoltage());
    // The CEM must start off, otherwise finding it on after the scan would prove nothing.
    QVERIFY(!proxy.isCemOn());
    range.detector = 1;
    proxy.applyScanParams(range, false);
    QCOMPARE(int(scanOf(proxy, RgaDevice::HistogramScan).size()), 20 + 1);
    QVERIFY(proxy.isCemOn());
    bool off = false;
    proxy.turnOffCemAndWait([&off] { off = true; });
    QTRY_VERIFY_WITH_TIMEOUT(off, 40000);
    QVERIFY(!proxy.isCemOn());

    // Checked before disconnecting, so only errors raised during the work above count; the message
    // lists their texts.
    QVERIFY2(errors.isEmpty(), qPrintable(errorsText(errors)));
    QSignalSpy gone(&proxy, &DeviceProxy::rgaDisconnected);
    proxy.disconnectDevice();
    QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(proxy.rgaSeries(), -1);
}

void TestDeviceProxyEndToEnd::seriesV00InProcess()
{
    // Declared before the proxy and therefore destroyed after it, so the server outlives its
    // client.
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(simulator.port() != 0);
    DeviceProxy proxy;
    QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
    proxy.connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    driveRga(proxy, false);
}

void TestDeviceProxyEndToEnd::seriesZ20InProcess()
{
    ThreadedServer simulator([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    QVERIFY(simulator.port() != 0);
    DeviceProxy proxy;
    // Created before connectTcp so that the connection signal is counted whenever it comes.
    QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    driveRga(proxy, true);
}

void TestDeviceProxyEndToEnd::echolabProgram()
{
    // A port that is unavailable on this machine skips the test instead of failing it.
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    SimulatorProcess echolab(QStringLiteral(ECHOLAB_PATH));
    // Another program can still take the port between the probe above and the simulator's own
    // start, so this is asked again.
    if (echolab.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab.ready(), echolab.output().constData());
    DeviceProxy proxy;
    QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), 818, SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    driveRga(proxy, true);
}

void TestDeviceProxyEndToEnd::echolabHyvProgram()
{
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    SimulatorProcess echolab(QStringLiteral(ECHOLAB_PATH), {QStringLiteral("--hyv")});
    if (echolab.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab.ready(), echolab.output().constData());
    // Set before the proxy is constructed; init() resets it for the next test.
    setHyvMode(true);

    QuickProxy proxy;
    QSignalSpy hyvConnected(&proxy, &DeviceProxy::hyvConnected);
    // Watched from the start, because the RGA may connect while the test is still waiting for the
    // system mode after hyvAutoStart.
    QSignalSpy rgaConnected(&proxy, &DeviceProxy::rgaConnected);
    QSignalSpy status(&proxy, &DeviceManager::hyvFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::hyvLoginName),
                     QString::fromLatin1(sim::echolab::hyvLoginPassword()),
                     QStringLiteral("127.0.0.1"), 818, SW::CommDevice_HYV);
    QTRY_COMPARE_WITH_TIMEOUT(hyvConnected.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 20000);
    QCOMPARE(proxy.hyvId(), QString::fromLatin1(sim::echolab::defaultHyvId));
    QCOMPARE(proxy.hyvModelType(), 10);

    // Started, the analyzer brings its RGA up behind the same link.
    proxy.hyvAutoStart();
    QTRY_COMPARE_WITH_TIMEOUT(proxy.hyvSystemMode(), 6, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(rgaConnected.size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.pendingRgaCommandCount() == 0 && proxy.electronEnergy() > 0,
                             30000);

    // A script mixing an analyzer line, answered under its upper-case
    // mnemonic, and an RGA setting read back.
    const int energy = proxy.electronEnergy() == 65 ? 60 : 65;
    const QString script = QStringLiteral("zcmi 3\nIONIZER:ELECTRON:VOLT %1").arg(energy);
    QVERIFY(proxy.verifyControlScript(script));
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    QVERIFY(proxy.startHardwareControl(scriptCommandLines(script), false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    // The script sets both values and queries neither, so these getters show that the proxy
    // updated its own state for the analyzer and for the RGA.
    QCOMPARE(proxy.hyvParams()->inletChannel(), 3);
    QCOMPARE(proxy.electronEnergy(), energy);

    // A histogram of the built-in RGA through the facade.
    ScanParams range;
    range.startMass = 1;
    range.stopMass = 10;
    range.scanRate = 100.0;
    range.detector = 0;
    proxy.applyScanParams(range, false);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.pendingRgaCommandCount() == 0, 20000);
    // Masses 1 to 10 give one value each, plus one more: 11.
    QCOMPARE(int(scanOf(proxy, RgaDevice::HistogramScan).size()), 10 + 1);

    proxy.hyvAutoStop();
    // The analyzer is back in mode 1 before the link is closed, so the stop is seen to complete
    // over the connection.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.hyvSystemMode(), 1, 15000);
    QSignalSpy gone(&proxy, &DeviceProxy::hyvDisconnected);
    proxy.disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
}

// Supplies main() with an application object, whose event loop the waits above need, and runs the
// test slots in the order they are declared.
QTEST_MAIN(TestDeviceProxyEndToEnd)
#include "tst_deviceproxyendtoend.moc"
