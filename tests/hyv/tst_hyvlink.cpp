/*
 * Drives the analyzer link against a scripted peer in this process, and in the last test against
 * the echolab simulator as a separate program. The peer tests log in through connectTcp, wait for
 * the full status and let the command and reply queues drain; only then do they provoke their
 * situation, because leftover login queries would mix with the lines they check. HyvLink opens the
 * inner parts of DeviceManager to the tests and can add an RGA driver that shares port and reply
 * queue with the analyzer's driver. What the drivers log is collected in s_messages, where two
 * tests look for the complaint about an unexpected reply.
 */
#include "common/HyvMode.h"
#include "common/HyvPeer.h"
#include "common/SimulatorProcess.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "hyv/HyvDevice.h"
#include "hyv/HyvParams.h"
#include "instrument/RgaParams.h"
#include "instrument/RgaV00.h"
#include "scan/DeviceManager.h"
#include "simulator/RgaSimulator.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <vector>

namespace {

// Grows over the whole run; a test that searches it clears it first, so that a complaint from an
// earlier login is not counted.
QStringList s_messages;

// Keeps the simulator's console and the drivers' chatter out of the output.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    s_messages << message;
    // Critical and fatal messages are stored too, but also go to stderr, so the cause of an abort
    // stays visible.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// The analyzer's side of the login, then plausible answers; the built-in
// RGA answers its identification and its initial mass.
QByteArray scriptedAnalyzer(const QByteArray &line)
{
    // The lines are compared exactly. The peers greet with the name prompt, so the login name is
    // the first line to arrive and is answered with the password prompt.
    if (line == "vumpt")
        return "\n\rPassword: ";
    if (line == "s3cret")
        return "\n\r\n\rWelcome to KVB HYV! \n\r";
    if (line == "ZQID?")
        return "KVB_HYV,S/N:99999,V.0.000";
    // The tests rely on this 8: it is the system mode they expect after login, and a later held
    // reply of 6 can be told apart from it.
    if (line == "ZMOD?")
        return "8";
    if (line == "mi?")
        return "1";
    // The catch-all lets the full status complete without listing its queries here. A line without
    // a question mark is a set command and gets an empty array, which the tests below also use to
    // keep the analyzer silent.
    return line.contains('?') ? QByteArray("0") : QByteArray();
}

} // namespace

// The link with a series V00 RGA put in by hand behind the analyzer.
class HyvLink : public DeviceManager
{
public:
    using DeviceManager::hyvDriver;
    RgaDevice *rga() const { return m_rga; }
    // The echolab test sets the scan mode before it starts the scan and goes back to Idle once the
    // scan has finished.
    void setActivity(int mode) { m_rgaMode = mode; }
    // Call this only after the login, when hyvDriver() exists and both queues are empty. It does
    // by hand what the link does itself in the echolab test, where the analyzer switches its RGA
    // on.
    void addBuiltInRga()
    {
        // The driver is given the address of the link's port member, so it talks over the same
        // connection as the analyzer's driver.
        auto *rga = new RgaV00(QStringLiteral("MSQ100"), &m_currentPort, m_rgaMode, this);
        // No login runs for this driver, so its state is set directly before it is wired into the
        // shared link.
        rga->setLinkState(LoggedIn);
        m_rga = rga;
        wireArbitration(m_rga, true);
        hyvDriver()->setEmbeddedRga(m_rga);
    }
};

class TestHyvLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void bulkMeasurementHoldsBackTheRga();
    void strayBytesAreDropped();
    void repliesInOneReadReachBothDrivers_data();
    void repliesInOneReadReachBothDrivers();
    void queryTimeout_data();
    void queryTimeout();
    void echolabHyvProgram();
};

void TestHyvLink::initTestCase()
{
    qInstallMessageHandler(quietMessages);
    // Set before the first link is created; neither this nor the message handler is undone in
    // cleanupTestCase.
    setHyvMode(true);
}

void TestHyvLink::cleanupTestCase()
{
    ArgvParser::destroyInstance();
}

// Queues an RGA line right behind a bulk request and then reads the order of the traffic from the
// peer's record of received lines.
void TestHyvLink::bulkMeasurementHoldsBackTheRga()
{
    HyvPeer peer;
    peer.greeting = "\n\rName: ";
    peer.setResponder(scriptedAnalyzer);
    HyvLink link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy status(&link, &DeviceManager::hyvFullStatusReady);
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("s3cret"), QStringLiteral("127.0.0.1"),
                    peer.port(), SW::CommDevice_HYV);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    HyvDevice *hyv = link.hyvDriver();
    QVERIFY(hyv);
    QTRY_COMPARE(hyv->pendingCommandCount(), 0);
    QTRY_VERIFY(link.waitingReplyQueue().isEmpty());
    link.addBuiltInRga();

    QSignalSpy measured(&link, &DeviceManager::hyvBulkMeasAvail);
    // Lines up to here belong to the login and the status. Cutting the record at this index leaves
    // the batch and what follows it.
    const int before = int(peer.lines.size());
    hyv->reqBulkMeas();
    // A line for the RGA waits until the batch has released the link.
    hyv->sendScriptCmd("mi?");
    QTRY_COMPARE_WITH_TIMEOUT(measured.size(), 1, 5000);
    QTRY_VERIFY(peer.lines.contains("mi?"));
    const QByteArrayList traffic = peer.lines.mid(before);
    // The batch takes indexes 0 to 9, so the RGA line is expected at 10. If ZQCU? were absent,
    // indexOf would give -1 and the sum 0, which a leading mi? would match; the comparison of the
    // first ten lines rules that out.
    QCOMPARE(traffic.indexOf("mi?"), traffic.indexOf("ZQCU?") + 1);
    QCOMPARE(traffic.mid(0, 10),
             (QByteArrayList {"ZQAD? 2", "ZQAD? 0", "ZQAD? 3", "ZQTT?", "ZQTA?", "ZQTB?", "ZQTC?",
                              "ZQTD?", "ZQHZ?", "ZQCU?"}));
    // The scripted "1" has to end up in the RGA's parameters, which shows that the reply went to
    // the driver that asked and not to the analyzer's.
    QTRY_COMPARE(link.rga()->params()->value("mi"), QByteArray("1"));
    QCOMPARE(peer.overlappingQueries, 0);
    // A holder without a device means that the batch has given the link back.
    QVERIFY(!link.bulkHolder().device);
}

void TestHyvLink::strayBytesAreDropped()
{
    HyvPeer peer;
    peer.greeting = "\n\rName: ";
    peer.setResponder(scriptedAnalyzer);
    HyvLink link;
    QSignalSpy status(&link, &DeviceManager::hyvFullStatusReady);
    QSignalSpy modes(&link, &DeviceManager::hyvSystemModeChanged);
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("s3cret"), QStringLiteral("127.0.0.1"),
                    peer.port(), SW::CommDevice_HYV);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    HyvDevice *hyv = link.hyvDriver();
    QTRY_COMPARE(hyv->pendingCommandCount(), 0);
    QTRY_VERIFY(link.waitingReplyQueue().isEmpty());
    // The login status reports the mode once. The count must still be 1 at the end, since a second
    // reply of 8 changes nothing.
    QCOMPARE(modes.size(), 1);

    // A value nobody asked for is not taken for the next reply.
    s_messages.clear();
    // No reply is awaited at this point, so the value has no owner. Were it kept for the next
    // query, ZMOD? would be answered with 5: the mode would read 5 instead of 8 and a second mode
    // change would be signalled.
    peer.reply("5");
    QTRY_VERIFY(s_messages.join('\n').contains("Unexpected reply:"));
    hyv->reqSystemMode();
    // An empty reply queue alone could also mean that the query has not been written yet, so the
    // test looks for it at the peer first.
    QTRY_COMPARE(peer.lines.last(), QByteArray("ZMOD?"));
    QTRY_VERIFY(link.waitingReplyQueue().isEmpty());
    QCOMPARE(hyv->params()->systemMode(), 8);
    QCOMPARE(modes.size(), 1);
}

void TestHyvLink::repliesInOneReadReachBothDrivers_data()
{
    // The flag decides which driver asks first; the peer then answers in the same order as the
    // queries.
    QTest::addColumn<bool>("analyzerFirst");
    QTest::newRow("analyzer's reply first") << true;
    QTest::newRow("rga's reply first") << false;
}

// Both drivers wait on the shared link and their replies arrive in one read:
// each driver gets its own, none is dropped as unexpected.
void TestHyvLink::repliesInOneReadReachBothDrivers()
{
    QFETCH(bool, analyzerFirst);
    HyvPeer peer;
    peer.greeting = "\n\rName: ";
    // Captured by reference, so switching it later changes the responder already in place. It has
    // to be off during the login, which needs the answer to ZMOD?.
    bool holdReplies = false;
    peer.setResponder([&holdReplies](const QByteArray &line) {
        if (holdReplies && (line == "ZMOD?" || line == "mi?"))
            return QByteArray();
        return scriptedAnalyzer(line);
    });
    HyvLink link;
    QSignalSpy status(&link, &DeviceManager::hyvFullStatusReady);
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("s3cret"), QStringLiteral("127.0.0.1"),
                    peer.port(), SW::CommDevice_HYV);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    HyvDevice *hyv = link.hyvDriver();
    QTRY_COMPARE(hyv->pendingCommandCount(), 0);
    QTRY_VERIFY(link.waitingReplyQueue().isEmpty());
    link.addBuiltInRga();
    // The starting value differs from the 6 sent later, so a 6 at the end can only come from the
    // held reply.
    QCOMPARE(hyv->params()->systemMode(), 8);

    holdReplies = true;
    s_messages.clear();
    // The second query goes out while the first is unanswered, as a
    // driver's follow-up query written after its short wait does.
    if (analyzerFirst) {
        hyv->reqSystemMode();
        QTRY_VERIFY(peer.lines.contains("ZMOD?"));
        // The hold is set on whichever driver asks second, after the first query has been seen at
        // the peer. This fixes the order of the two entries in the reply queue.
        link.rga()->setHoldsPort(true);
        link.rga()->queueCommand("mi?");
    } else {
        link.rga()->queueCommand("mi?");
        QTRY_VERIFY(peer.lines.contains("mi?"));
        hyv->setHoldsPort(true);
        hyv->reqSystemMode();
    }
    // Both drivers must be waiting before the peer answers; otherwise the first line could be
    // handled before the second query is out.
    QTRY_COMPARE(link.waitingReplyQueue().size(), 2);
    // The 6 belongs to ZMOD? and the 7 to mi?, in the order of the queries. Replies handed to the
    // wrong driver would show as mode 7 and mi 6.
    peer.send(analyzerFirst ? "6\n\r7\n\r" : "7\n\r6\n\r");

    QTRY_VERIFY_WITH_TIMEOUT(link.waitingReplyQueue().isEmpty(), 5000);
    QTRY_COMPARE(link.rga()->params()->value("mi"), QByteArray("7"));
    QCOMPARE(hyv->params()->systemMode(), 6);
    QVERIFY2(!s_messages.join('\n').contains("Unexpected reply"), qPrintable(s_messages.join('\n')));
}

void TestHyvLink::queryTimeout_data()
{
    // Each row names the query left unanswered and the two arguments expected in the error signal.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("info");

    QTest::newRow("analyzer query")
        << QByteArray("ZCBP?") << int(LinkError::BusyTimeout) << QStringLiteral("HYV");
    QTest::newRow("built-in RGA identification")
        << QByteArray("ID?") << int(LinkError::EmbeddedRgaIdTimeout) << QStringLiteral("1000");
}

void TestHyvLink::queryTimeout()
{
    QFETCH(QByteArray, query);
    QFETCH(int, code);
    QFETCH(QString, info);

    // The variable is global and is set before connecting, so the login runs under the short limit
    // as well. The last line of the test puts 25000 back for the tests that follow.
    ethernetCommTimeout = 300;
    HyvPeer peer;
    peer.greeting = "\n\rName: ";
    peer.setResponder(scriptedAnalyzer);
    HyvLink link;
    QSignalSpy status(&link, &DeviceManager::hyvFullStatusReady);
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("s3cret"), QStringLiteral("127.0.0.1"),
                    peer.port(), SW::CommDevice_HYV);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    HyvDevice *hyv = link.hyvDriver();
    QTRY_COMPARE(hyv->pendingCommandCount(), 0);
    QTRY_VERIFY(link.waitingReplyQueue().isEmpty());

    // The analyzer stays silent on one query; the lines behind it are
    // dropped, except behind the built-in RGA's identification.
    peer.setResponder([&query](const QByteArray &line) {
        return line == query ? QByteArray() : scriptedAnalyzer(line);
    });
    const int before = int(peer.lines.size());
    hyv->queueCommand(query);
    // This line, ZCTP?, waits behind the silent query. Whether it still reaches the peer tells the
    // two kinds of timeout apart.
    hyv->reqTpState();
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
    QCOMPARE(errors.first().at(0).toInt(), code);
    QCOMPARE(errors.first().at(1).toString(), info);
    // A timeout reports an error but leaves the analyzer connected in both rows.
    QVERIFY(link.isHyvConnected());
    if (code == LinkError::EmbeddedRgaIdTimeout)
        QTRY_VERIFY(peer.lines.mid(before).contains("ZMOD?"));
    // That a line is not sent cannot be waited for, so a fixed pause gives an unwanted one time to
    // show up.
    QTest::qWait(200);
    const QByteArrayList after = peer.lines.mid(before);
    QCOMPARE(after.first(), query);
    // After the silent ZCBP? neither ZCTP? nor ZMOD? may appear. After the silent ID? both must:
    // the queued line is still sent, and the mode is asked for as well.
    QCOMPARE(after.contains("ZCTP?"), code == LinkError::EmbeddedRgaIdTimeout);
    QCOMPARE(after.contains("ZMOD?"), code == LinkError::EmbeddedRgaIdTimeout);
    QTRY_VERIFY(link.waitingReplyQueue().isEmpty());
    ethernetCommTimeout = 25000;
}

// Walks one link through a whole session: login, measurement, start, RGA scan, stop. The steps
// build on each other, so their order cannot be changed.
void TestHyvLink::echolabHyvProgram()
{
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    SimulatorProcess echolab(QStringLiteral(ECHOLAB_PATH), {QStringLiteral("--hyv")});
    // The port was free a moment ago, but another program can take it before the simulator binds
    // it, so this is checked again after the start.
    if (echolab.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab.ready(), echolab.output().constData());

    HyvLink link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy status(&link, &DeviceManager::hyvFullStatusReady);
    QSignalSpy errors(&link, &DeviceManager::error);
    QSignalSpy modes(&link, &DeviceManager::hyvSystemModeChanged);
    link.connectTcp(QString::fromLatin1(sim::echolab::hyvLoginName),
                    QString::fromLatin1(sim::echolab::hyvLoginPassword()),
                    QStringLiteral("127.0.0.1"), 818, SW::CommDevice_HYV);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    QCOMPARE(connected.first().first().toString(), QString::fromLatin1(sim::echolab::defaultHyvId));
    HyvDevice *hyv = link.hyvDriver();
    QVERIFY(hyv);
    QCOMPARE(hyv->family(), 10);

    // The full status after login.
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 20000);
    HyvParams *params = hyv->params();
    QCOMPARE(params->id(), QString::fromLatin1(sim::echolab::defaultHyvId));
    QVERIFY(params->systemMode() > 0);
    // An unread state is -1, so zero or more means that the value has arrived.
    QVERIFY(params->tpState() >= 0);
    QVERIFY(!params->value("ZBST").isEmpty());

    // One measurement set of the plain family.
    QSignalSpy measured(&link, &DeviceManager::hyvBulkMeasAvail);
    hyv->reqBulkMeas();
    QTRY_COMPARE_WITH_TIMEOUT(measured.size(), 1, 10000);
    for (const char *key :
         {"ZQAD:0", "ZQAD:2", "ZQAD:3", "ZQTT", "ZQTA", "ZQTB", "ZQTC", "ZQTD", "ZQHZ", "ZQCU"})
        QVERIFY2(!params->value(key).isEmpty(), key);

    // Start: the analyzer comes up Ready with its RGA on, and the link then
    // reaches the built-in RGA through the analyzer.
    hyv->autoStart();
    QTRY_COMPARE_WITH_TIMEOUT(params->systemMode(), 6, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(params->isRgaOn(), 10000);
    // The same signal is emitted again when the built-in RGA has logged in, this time with the
    // RGA's identification as its argument.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 20000);
    const QString rgaId = connected.last().first().toString();
    QVERIFY2(rgaId.startsWith(QStringLiteral("KVBMSQ")), qPrintable(rgaId));
    // Here the link has created the RGA driver itself; addBuiltInRga() is not used in this test.
    RgaDevice *rga = link.rga();
    QVERIFY(rga);
    QCOMPARE(rga->rtti(), 120);
    // The RGA's own start-up queries must be through before the masses are set, and the mass
    // commands in turn before the scan starts.
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 30000);

    // A histogram scan of the built-in RGA over the shared link.
    rga->setInitialMass(1);
    rga->setFinalMass(10);
    QTRY_VERIFY_WITH_TIMEOUT(link.pendingRgaCommandCount() == 0, 10000);
    QSignalSpy finished(&link, &DeviceManager::scanFinished);
    link.setActivity(RgaDevice::HistogramScan);
    rga->startHistogramScan();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    link.setActivity(RgaDevice::Idle);
    // Masses 1 to 10 give ten values, and the scan's vector holds one more, so 11.
    QCOMPARE(int(finished.first().at(0).value<ICVector *>()->size()), 10 + 1);

    // Stop: the analyzer goes Off and drops its RGA.
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    hyv->autoStop();
    QTRY_COMPARE_WITH_TIMEOUT(params->systemMode(), 1, 10000);
    QVERIFY(modes.size() >= 2);
    // With the analyzer Off the RGA connection ends by itself; the analyzer's stays up until
    // disconnectDevice() below.
    QTRY_VERIFY_WITH_TIMEOUT(!link.isRgaConnected(), 10000);

    // An error reported by the analyzer itself is accepted here, while a link error such as a
    // timeout in first place fails the test and is printed with its code and text.
    QVERIFY2(errors.isEmpty() || errors.first().at(0).toInt() == LinkError::HyvError,
             qPrintable(errors.isEmpty() ? QString()
                                         : errors.first().at(0).toString() + QLatin1Char(' ')
                                + errors.first().at(1).toString()));
    link.disconnectDevice();
    QTRY_VERIFY(!disconnected.isEmpty());
    QVERIFY(!link.isHyvConnected());
}

QTEST_MAIN(TestHyvLink)
#include "tst_hyvlink.moc"
