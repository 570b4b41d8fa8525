/*
 * Drives the device link over TCP against simulated analyzers of two series and checks what comes
 * back. Two drive methods hold nearly all the assertions; the test slots decide where the
 * simulator runs, inside this process or as a separate program on port 818, and pass its port on.
 * Each drive method uses one connection in a fixed order: log in, wait for the full status, set a
 * mass range, scan, change ionizer settings, disconnect. Commands are queued, so values are read
 * back only after the pending count has dropped to zero.
 */
#include "common/QuietMessages.h"
#include "common/SimulatorProcess.h"
#include "common/ThreadedServer.h"
#include "foundation/ArgvParser.h"
#include "instrument/RgaParams.h"
#include "instrument/Z20Mnemonics.h"
#include "scan/DeviceManager.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

// The link with a handle on its RGA driver and activity, as the device
// facade has them.
class DrivenLink : public DeviceManager
{
public:
    // Call this only after the connected signal has arrived, as both drive methods do.
    RgaDevice *rga() const { return m_rga; }
    // Changes the stored mode and sends nothing. The tests set it before starting a scan and
    // expect the same mode as the second argument of scanFinished.
    void setActivity(int mode) { m_rgaMode = mode; }
};

// The link against the simulators: login, identification, the full status,
// scans and parameters of a series V00 and a series Z20 RGA.
class TestLinkEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void seriesV00InProcess();
    void seriesZ20InProcess();
    void echoliteProgram();
    void echolabProgram_data();
    void echolabProgram();

private:
    void driveSeriesV00(quint16 port);
    void driveSeriesZ20(quint16 port, bool cis);
    QtMessageHandler m_previous = nullptr;
};

void TestLinkEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    // The parser gets a lone program name, so options given to the test itself do not reach it.
    // The argv entry points into this byte array, which must therefore outlive the parse call.
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}

void TestLinkEndToEnd::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
    ArgvParser::destroyInstance();
}

// Needs a V00 simulator already listening on the given local port. A failed check returns from
// this method only, not from the calling slot, so callers make it their last statement.
void TestLinkEndToEnd::driveSeriesV00(quint16 port)
{
    DrivenLink link;
    // The spies are attached before connectTcp so that no early signal is missed.
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy status(&link, &DeviceManager::rgaFullStatusReady);
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                    QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                    QStringLiteral("127.0.0.1"), port, SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    QCOMPARE(connected.first().first().toString(),
             QString::fromLatin1(sim::echolite::defaultRgaId));
    QCOMPARE(link.rga()->rtti(), 100);
    QCOMPARE(link.rga()->maxMass(), 100);

    // The parameters checked below are filled from the instrument, so they are read only once the
    // full status is in.
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 20000);
    RgaParams *params = link.rga()->params();
    QCOMPARE(params->massRange(), 100);
    QVERIFY(params->electronEnergy() > 0);
    QVERIFY(params->stepsPerAmu() > 0);

    // An analog scan of 1 to 50 AMU arrives whole: every point and the
    // closing total-pressure value.
    link.rga()->setInitialMass(1);
    link.rga()->setFinalMass(50);
    // The range must have reached the parameters before the scan starts, because the expected
    // number of points is worked out from it.
    QTRY_VERIFY_WITH_TIMEOUT(params->initialMass() == 1 && params->finalMass() == 50
                                 && link.pendingRgaCommandCount() == 0,
                             10000);
    // The step count is taken as the instrument reports it, not set here.
    const int steps = params->stepsPerAmu();
    QSignalSpy finished(&link, &DeviceManager::scanFinished);
    link.setActivity(RgaDevice::AnalogScan);
    link.rga()->startAnalogScan();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    auto *analog = finished.first().at(0).value<ICVector *>();
    QCOMPARE(finished.first().at(1).toInt(), int(RgaDevice::AnalogScan));
    // From 1 to 50 there are 49 intervals. At 10 steps per AMU that makes 490 points, plus one for
    // the end point and one for the total pressure: 492.
    QCOMPARE(int(analog->size()), 49 * steps + 1 + 1);

    // A histogram, one value per mass and the total pressure.
    finished.clear();
    // The spy has been emptied, so a count of 1 below can only mean this scan's result.
    link.setActivity(RgaDevice::HistogramScan);
    link.rga()->startHistogramScan();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    auto *histogram = finished.first().at(0).value<ICVector *>();
    QCOMPARE(finished.first().at(1).toInt(), int(RgaDevice::HistogramScan));
    // Both end masses count, so 1 to 50 gives 50 values, and 51 with the total pressure.
    QCOMPARE(int(histogram->size()), 50 + 1);
    link.setActivity(RgaDevice::Idle);

    // Ionizer settings, set and read back.
    const int energy = params->electronEnergy() == 60 ? 65 : 60;
    const int focus = params->focusVoltage() == 80 ? 85 : 80;
    const int ionEnergy = params->ionEnergy() == link.rga()->ionEnergyMin()
        ? link.rga()->ionEnergyMax()
        : link.rga()->ionEnergyMin();
    link.rga()->setElectronEnergy(energy);
    link.rga()->setFocusVoltage(focus);
    link.rga()->setIonEnergy(ionEnergy);
    link.rga()->setEmissionCurrent(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 30000);
    QCOMPARE(params->electronEnergy(), energy);
    QCOMPARE(params->focusVoltage(), focus);
    QCOMPARE(params->ionEnergy(), ionEnergy);
    QCOMPARE(params->emissionCurrent(), 0.5);

    // The message may be evaluated even when the check passes, so the conditional keeps first()
    // away from an empty list.
    QVERIFY2(errors.isEmpty(),
             qPrintable(errors.isEmpty() ? QString() : errors.first().at(0).toString()));
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    link.disconnectDevice();
    QTRY_COMPARE(disconnected.size(), 1);
    QVERIFY(!link.isRgaConnected());
}

// The cis flag selects the expected identity and whether a total pressure is expected. It does not
// configure the simulator, so it must match the way that was started.
void TestLinkEndToEnd::driveSeriesZ20(quint16 port, bool cis)
{
    DrivenLink link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy status(&link, &DeviceManager::rgaFullStatusReady);
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                    QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                    QStringLiteral("127.0.0.1"), port, SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    const QString id
        = QString::fromLatin1(cis ? sim::echolab::defaultCisId : sim::echolab::defaultRgaId);
    QCOMPARE(connected.first().first().toString(), id);
    RgaDevice *rga = link.rga();
    QCOMPARE(rga->rtti(), 120);

    // Start-up, full status and the initial settings.
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 20000);
    // Commands can still be queued when the status signal arrives, so the queue is drained as
    // well.
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 10000);
    RgaParams *params = rga->params();
    QCOMPARE(params->id(), id);
    QCOMPARE(params->massRange(), 320);
    QCOMPARE(rga->maxMass(), 320);
    QVERIFY(params->electronEnergy() > 0);
    QVERIFY(!params->value("STATus:EVent:ENable:9").isEmpty());
    // This value may come later than the status, hence the polling. The wait after it clears the
    // queue before scan settings are sent.
    QTRY_COMPARE_WITH_TIMEOUT(params->value("QMF:TUNE:AUTO:ENable"), QByteArray("0"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 10000);

    // Scan settings, set and read back.
    rga->setInitialMass(1);
    rga->setFinalMass(20);
    rga->setStepsPerAmu(10);
    rga->setScanRateValue(100.0);
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 10000);
    QCOMPARE(params->initialMass(), 1);
    QCOMPARE(params->finalMass(), 20);
    QCOMPARE(params->stepsPerAmu(), 10);
    QCOMPARE(params->scanRate(), 100.0);

    // An analog scan: every point and the closing total-pressure value.
    QSignalSpy finished(&link, &DeviceManager::scanFinished);
    link.setActivity(RgaDevice::AnalogScan);
    rga->startAnalogScan();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.first().at(1).toInt(), int(RgaDevice::AnalogScan));
    // With 10 steps per AMU set above, 1 to 20 gives 19 * 10 + 1 = 191 points, and 192 with the
    // total pressure.
    QCOMPARE(int(finished.first().at(0).value<ICVector *>()->size()), 19 * 10 + 1 + 1);

    finished.clear();
    link.setActivity(RgaDevice::HistogramScan);
    rga->startHistogramScan();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.first().at(1).toInt(), int(RgaDevice::HistogramScan));
    QCOMPARE(int(finished.first().at(0).value<ICVector *>()->size()), 20 + 1);
    link.setActivity(RgaDevice::Idle);

    // Single masses and, on a standard head, the total pressure.
    QSignalSpy single(rga, &RgaDevice::singleMassIonCurrentAvailable);
    QSignalSpy total(rga, &RgaDevice::totalPressureIonCurrentAvailable);
    rga->measureSingleMass(28);
    rga->measureSingleMass(44);
    rga->requestTotalPressure();
    QTRY_COMPARE_WITH_TIMEOUT(single.size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 10000);
    // The queue is drained first; otherwise the expected count of 0 on a cis head could pass
    // before a late signal arrived.
    QCOMPARE(total.size(), cis ? 0 : 1);
    QVERIFY(params->singleMassReading() != std::numeric_limits<int>::min());

    // Ionizer settings, set and read back.
    const int energy = params->electronEnergy() == 60 ? 65 : 60;
    const int focus = params->focusVoltage() == 80 ? 85 : 80;
    // Switches between one and two above the minimum, so the value always changes.
    const int ionEnergy = params->ionEnergy() == rga->ionEnergyMin() + 1 ? rga->ionEnergyMin() + 2
                                                                         : rga->ionEnergyMin() + 1;
    rga->setElectronEnergy(energy);
    rga->setFocusVoltage(focus);
    rga->setIonEnergy(ionEnergy);
    rga->setEmissionCurrent(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 30000);
    QCOMPARE(params->electronEnergy(), energy);
    QCOMPARE(params->focusVoltage(), focus);
    QCOMPARE(params->ionEnergy(), ionEnergy);
    // The analyzer answers a read-back that comes while the emission still
    // settles with the old value (a held-up sender lets it come then): ask
    // again until the settled value comes back.
    const auto emissionReadsBack = [&](double expected) {
        if (qFuzzyCompare(params->emissionCurrent(), expected))
            return true;
        // QTRY_VERIFY calls this again on every poll. Asking only when the queue is empty keeps
        // repeated queries from piling up.
        if (link.pendingRgaCommandCount() == 0)
            rga->sendQueryCommand(Z20Cmd::ionizerEmission);
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(emissionReadsBack(0.5), 10000);

    QVERIFY2(errors.isEmpty(),
             qPrintable(errors.isEmpty() ? QString()
                                         : errors.first().at(0).toString() + QLatin1Char(' ')
                                + errors.first().at(1).toString()));
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    link.disconnectDevice();
    QTRY_COMPARE(disconnected.size(), 1);
    QVERIFY(!link.isRgaConnected());
}

void TestLinkEndToEnd::seriesV00InProcess()
{
    // Port 0 lets the system pick a free port, so this test does not depend on port 818. The
    // simulator is passed as a factory, which leaves its creation to ThreadedServer.
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(simulator.port() != 0);
    driveSeriesV00(simulator.port());
}

void TestLinkEndToEnd::seriesZ20InProcess()
{
    ThreadedServer simulator([] { return new sim::RgaSimulator(0); });
    QVERIFY(simulator.port() != 0);
    // The simulator is created without a cis setting, so the standard identity and one
    // total-pressure reading are expected.
    driveSeriesZ20(simulator.port(), false);
}

void TestLinkEndToEnd::echoliteProgram()
{
    // The program uses a fixed port, and ports below 1024 often need special rights, so an
    // unusable port skips the test instead of failing it.
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    SimulatorProcess echolite(QStringLiteral(ECHOLITE_PATH));
    // Another program can take the port between the check above and the start. This comes before
    // the ready check so that such a case is skipped, not failed.
    if (echolite.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolite.ready(), echolite.output().constData());
    driveSeriesV00(818);
}

void TestLinkEndToEnd::echolabProgram_data()
{
    // Each row runs echolabProgram once, and the row name matches the command-line option used.
    QTest::addColumn<bool>("cis");
    QTest::newRow("standard") << false;
    QTest::newRow("--cis") << true;
}

void TestLinkEndToEnd::echolabProgram()
{
    QFETCH(bool, cis);
    // Checked again for each row, so the second row is skipped if the port is not free by then.
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    // The same flag starts the program with --cis and sets what driveSeriesZ20 expects, which
    // keeps the two in step.
    SimulatorProcess echolab(QStringLiteral(ECHOLAB_PATH),
                             cis ? QStringList {QStringLiteral("--cis")} : QStringList {});
    if (echolab.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab.ready(), echolab.output().constData());
    driveSeriesZ20(818, cis);
}

// Supplies main and the application object the event loop needs. The moc include follows because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestLinkEndToEnd)
#include "tst_linkendtoend.moc"
