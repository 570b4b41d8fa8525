/*
 * Tests a driver for a serial-style analyzer over a real loopback TCP connection, with a scripted
 * peer playing the analyzer and recording the lines it gets and when. A test opens a Rig, installs
 * a responder that maps a query to its answer, calls the driver, then checks wire lines, signals,
 * stored parameters and log text. Driver delays can be shortened by a time scale, so a wait of
 * 1000 ms becomes 100 ms at 0.1. Log output goes through a handler into one shared list that is
 * emptied before each test row. Since replies arrive through the event loop, checks on them must
 * wait with the QTRY macros or qWait() instead of reading results straight after a call.
 */
#include "common/HyvPeer.h"
#include "hyv/HyvDevice.h"
#include "hyv/HyvParams.h"

#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Shared by the whole run: captureMessages() appends to it and init() empties it before each row.
// Tests that look for the absence of a text clear it again themselves, so that only messages after
// that point count.
QStringList s_messages;
QtMessageHandler s_previousHandler = nullptr;

// Debug and info messages are recorded but not printed. Warnings and worse are recorded and also
// passed to the handler that was installed before, so they still show up in the test output.
void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Recording comes before the filter below, so a test can search for debug lines that are not
    // printed.
    s_messages << message;
    if (type != QtDebugMsg && type != QtInfoMsg && s_previousHandler)
        s_previousHandler(type, context, message);
}

// Joining with line breaks lets a test search all messages with one contains() call and print the
// lot as its failure text.
QString allMessages()
{
    return s_messages.join('\n');
}

// A plausible answer to every query of the analyzer.
QByteArray analyzerAnswer(const QByteArray &line)
{
    // A line without a question mark is a set, which gets no reply. The empty array stands for
    // that silence.
    if (!line.contains('?'))
        return {};
    if (line.startsWith("ZQID"))
        return "KVB_HYV100,S/N:12345,V.1.000";
    if (line.startsWith("ID"))
        return "KVBMSQ100VER0.00SN99999";
    if (line.startsWith("ZMOD"))
        return "8";
    // A negative number, so that tests reading ZQTT back also show that the sign survives parsing
    // and storing.
    if (line.startsWith("ZQTT"))
        return "-4";
    // Queries without a case of their own are answered 0, among them ZERR?, where it is the code
    // of the "none" row in errorCodes_data().
    return "0";
}

} // namespace

// The driver with its sequence counter opened to the test.
class TestableHyv : public HyvDevice
{
public:
    using HyvDevice::HyvDevice;
    using HyvDevice::m_emergencyPolls;
    using HyvDevice::m_seqCount;
    using HyvDevice::onHeartBeatTimeout;
};

// One driver on a loopback link to a scripted analyzer.
struct Rig
{
    // The order of these members matters. They are destroyed in reverse, so the driver goes first,
    // while the timer, the port pointer and the socket it was given still exist.
    HyvPeer peer;
    QTcpSocket socket;
    // The driver is given the address of this pointer, not the socket itself, so the pointer has
    // to live at least as long as the driver.
    QIODevice *port = &socket;
    QTimer commTimer;
    std::unique_ptr<TestableHyv> hyv;

    // Must succeed before any other use of the rig, because hyv stays null until then; callers
    // wrap it in QVERIFY. The family selects the command set, and timeScale multiplies the
    // driver's delays: 0.25 turns 2000 ms into 500 ms.
    bool open(int family, double timeScale = 1.0)
    {
        socket.connectToHost(QHostAddress::LocalHost, peer.port());
        // waitForConnected() covers only the client's end. The peer accepts the connection in the
        // event loop, which qWaitFor() keeps running, so both ends are checked before going on.
        if (!socket.waitForConnected(5000)
            || !QTest::qWaitFor([&] { return peer.connected(); }, 5000))
            return false;
        commTimer.setSingleShot(true);
        // At 25 s this lies beyond the waits of the time-out tests, which call onQueryTimeout()
        // directly instead of letting the timer run out.
        commTimer.setInterval(25000);
        hyv = std::make_unique<TestableHyv>(&port, family);
        hyv->setCommTimer(&commTimer);
        // Without the logged-in state the driver refuses to write, as notLoggedInWritesNothing()
        // shows, so this has to come before the first command.
        hyv->setLinkState(LoggedIn);
        hyv->setTimeScale(timeScale);
        peer.clock.restart();
        return true;
    }
};

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the rows for the slot of the same name without that ending, and init() runs again before each
// row.
class TestHyvDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void terminalLines_data();
    void terminalLines();
    void indexedQueries_data();
    void indexedQueries();
    void oneQueryInFlight();
    void badRepliesAreRetriedThenDropped();
    void spentRetriesReachTheUserOnce();
    void unexpectedBytesAreDiscarded_data();
    void unexpectedBytesAreDiscarded();
    void overlongReplyDropped();
    void passwordNeverShown();
    void questionMarkInSetValue_data();
    void questionMarkInSetValue();
    void refusedLines_data();
    void refusedLines();
    void queryTimeout_data();
    void queryTimeout();
    void lateSecretAnswerIsMasked_data();
    void lateSecretAnswerIsMasked();
    void notLoggedInWritesNothing();
    void heartbeat();
    void ethernetInfo();

    void errorCodes_data();
    void errorCodes();
    void componentReplies();
    void replyFollowUps_data();
    void replyFollowUps();
    void modeChangeToOff();
    void autoStartPollsWithinItsBound();
    void sequencePolls_data();
    void sequencePolls();
    void setDuringFullStatusIsOnlyReadBack();
    void componentSetThenQueryLeaveTogether();
    void emergencyShutdownPollIsBounded();
    void componentSettersReadStatesBack();
    void setPointLimits_data();
    void setPointLimits();

    void fullStatus_data();
    void fullStatus();
    void bulkMeasurement_data();
    void bulkMeasurement();
    void secondBulkMeasurementWhileOneRuns();
    void scriptLinesAndEmbeddedRga();
};

void TestHyvDevice::initTestCase()
{
    // The returned handler is kept for two uses: captureMessages() forwards warnings to it, and
    // cleanupTestCase() puts it back.
    s_previousHandler = qInstallMessageHandler(captureMessages);
}

void TestHyvDevice::cleanupTestCase()
{
    // Restored before the test object goes away, so messages during shutdown are no longer added
    // to the list.
    qInstallMessageHandler(s_previousHandler);
}

void TestHyvDevice::init()
{
    // Without this, a contains() check could be met by a message left over from an earlier row.
    s_messages.clear();
}

// Each row gives one line as typed and the lines the driver should write for it: the normalized
// command, then its follow-ups. "ZCBP1" becomes "ZCBP 1", the error query comes no sooner than
// 1000 ms later and the read-back no sooner than 1010 ms.
void TestHyvDevice::terminalLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("wire");
    // Earliest arrival of each wire line after the first, in ms.
    QTest::addColumn<QList<int>>("earliest");
    // The first wire line as the driver shows it.
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("component set without blank")
        << QByteArray("ZCBP1") << QByteArrayList {"ZCBP 1", "ZERR?", "ZCBP?"}
        << QList<int> {0, 1000, 1010} << QByteArray("ZCBP 1");
    // This group differs from the component sets: no error query is expected among the first
    // lines, and the read-back at 1010 ms is followed by the system mode at 1500 ms.
    QTest::newRow("mode-group set")
        << QByteArray(" zmbk 0") << QByteArrayList {"ZMBK 0", "ZMBK?", "ZMOD?"}
        << QList<int> {0, 1010, 1500} << QByteArray("ZMBK 0");
    QTest::newRow("option set: error query at once")
        << QByteArray("ZPAV 1") << QByteArrayList {"ZPAV 1", "ZERR?", "ZPAV?"}
        << QList<int> {0, 0, 0} << QByteArray("ZPAV 1");
    // Written in its case, shown masked: a login is a secret.
    QTest::newRow("name keeps its case")
        << QByteArray("zpnm Admin") << QByteArrayList {"ZPNM Admin", "ZERR?", "ZPNM?"}
        << QList<int> {0, 0, 0} << QByteArray("ZPNM *****");
    // The index moves when the value is read back: the set carries "3, 150", while the query puts
    // only the 3 behind its question mark.
    QTest::newRow("indexed set point")
        << QByteArray("ZPTH 3, 150") << QByteArrayList {"ZPTH 3, 150", "ZERR?", "ZPTH? 3"}
        << QList<int> {0, 0, 0} << QByteArray("ZPTH 3, 150");
    QTest::newRow("query") << QByteArray("zctp?") << QByteArrayList {"ZCTP?"} << QList<int> {0}
                           << QByteArray("ZCTP?");
}

void TestHyvDevice::terminalLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, wire);
    QFETCH(QList<int>, earliest);
    QFETCH(QByteArray, shown);

    Rig rig;
    QVERIFY(rig.open(10));
    rig.peer.setResponder(
        [](const QByteArray &l) { return l == "ZERR?" ? QByteArray("0") : analyzerAnswer(l); });
    QSignalSpy sent(rig.hyv.get(), &HyvDevice::sent);
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    rig.hyv->sendScriptCmd(line);
    // Waits for at least the expected number of lines and prints what did arrive if they fail to
    // come within 5 s.
    QTRY_VERIFY2_WITH_TIMEOUT(rig.peer.lines.size() >= wire.size(),
                              rig.peer.lines.join(' ').constData(), 5000);
    QTest::qWait(100);
    // Only the beginning is compared, because replies may set off further queries after the listed
    // ones.
    QCOMPARE(rig.peer.lines.mid(0, wire.size()), wire);
    // Arrival times are judged relative to the first line, so the time needed to set up the link
    // does not count.
    const qint64 start = rig.peer.times.first();
    // Starts at 1 because the first line is the time base. Five milliseconds of slack are given
    // below the nominal time, so a delay of 1000 ms is accepted from 995 ms on.
    for (int i = 1; i < wire.size(); ++i)
        QVERIFY2(onTime(rig.peer.times.at(i) - start, earliest.at(i) - 5, earliest.at(i)),
                 qPrintable(QStringLiteral("%1 after %2 ms")
                                .arg(QString::fromLatin1(wire.at(i)))
                                .arg(rig.peer.times.at(i) - start)));
    QCOMPARE(rig.peer.overlappingQueries, 0);
    QCOMPARE(sent.first().first().toByteArray(), shown);
    // A set's error code is reported with its digits.
    if (wire.contains("ZERR?"))
        QTRY_VERIFY(!errors.isEmpty());
    // Code 0 is reported through the error signal as well, so a clean set still produces a report.
    // What matters here is that no report is of another kind, such as InvalidCommand.
    for (const auto &report : errors)
        QCOMPARE(report.at(0).toInt(), int(LinkError::HyvError));
}

void TestHyvDevice::indexedQueries_data()
{
    // The key is the name under which the reply is stored and announced. It joins mnemonic and
    // index with a colon, so "ZPTH? 3" ends up under "ZPTH:3".
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("sample temperature channel") << QByteArray("ZPTH? 3") << QByteArray("ZPTH:3");
    QTest::newRow("bake temperature channel") << QByteArray("zptb?1") << QByteArray("ZPTB:1");
    QTest::newRow("gauge channel") << QByteArray("ZQAD? 2") << QByteArray("ZQAD:2");
    // Channel 1 of the gauge has no key of its own, so its reply is stored under the bare mnemonic
    // instead of "ZQAD:1".
    QTest::newRow("gauge without own key") << QByteArray("ZQAD? 1") << QByteArray("ZQAD");
}

void TestHyvDevice::indexedQueries()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, key);

    Rig rig;
    QVERIFY(rig.open(10));
    rig.peer.setResponder([](const QByteArray &) { return QByteArray("150"); });
    QSignalSpy replies(rig.hyv.get(), &HyvDevice::replyAvailable);
    QSignalSpy waiting(rig.hyv.get(), &Device::waitingReply);
    rig.hyv->queueCommand(query);
    QTRY_COMPARE(replies.size(), 1);
    // Builds the expected wire text from the typed one: upper case, and a blank before an index
    // that was typed without it. "zptb?1" becomes "ZPTB? 1", while "ZQAD? 2" has its blank already
    // and stays as it is.
    QCOMPARE(rig.peer.lines.first(), query.toUpper().replace("?1", "? 1"));
    // The same key has to appear at each stage: when the query starts waiting, when its reply is
    // announced, and in the stored parameters.
    QCOMPARE(waiting.first().first().toByteArray(), key);
    QCOMPARE(replies.first().at(0).toByteArray(), key);
    QCOMPARE(rig.hyv->params()->value(key), QByteArray("150"));
}

// No responder is installed, so the peer stays silent until the test replies by hand. This makes
// it possible to see that the second query is held back for as long as the first has no complete
// answer.
void TestHyvDevice::oneQueryInFlight()
{
    Rig rig;
    QVERIFY(rig.open(10));
    QSignalSpy processed(rig.hyv.get(), &Device::replyProcessed);
    rig.hyv->reqSystemMode();
    rig.hyv->reqTpState();
    // A set leaves no reply awaited, so it goes out behind the query at once.
    QTRY_COMPARE(rig.peer.lines, QByteArrayList {"ZMOD?"});
    // The pause gives a second query time to appear on the wire if the driver were to send it too
    // early.
    QTest::qWait(100);
    QCOMPARE(rig.peer.lines, QByteArrayList {"ZMOD?"});
    // The count covers waiting commands only. ZMOD? is already in flight and not included, which
    // leaves ZCTP? as the one pending.
    QCOMPARE(rig.hyv->pendingCommandCount(), 1);
    // The reply may come in pieces.
    rig.peer.send("8");
    // The digit alone is no reply yet. Until the line ending arrives, the driver must neither take
    // the value nor send the next query.
    QTest::qWait(50);
    QCOMPARE(rig.peer.lines.size(), 1);
    rig.peer.send("\n\r");
    QTRY_COMPARE(rig.peer.lines, (QByteArrayList {"ZMOD?", "ZCTP?"}));
    QCOMPARE(processed.first().first().toByteArray(), QByteArray("ZMOD"));
    QCOMPARE(rig.hyv->params()->systemMode(), 8);
    // The timer is still running because completing ZMOD? has sent ZCTP?, which now awaits its own
    // reply.
    QVERIFY(rig.commTimer.isActive());
    rig.peer.reply("0");
    QTRY_COMPARE(rig.hyv->params()->tpState(), 0);
    // Nothing is awaited any more: the time-out stops.
    QVERIFY(!rig.commTimer.isActive());
}

// The first half gives one query of a batch an unreadable answer each time and follows it to the
// end of its retries. The second half shows that two bad answers followed by a good one still
// deliver the value.
void TestHyvDevice::badRepliesAreRetriedThenDropped()
{
    Rig rig;
    QVERIFY(rig.open(40));
    rig.peer.setResponder([](const QByteArray &line) {
        return line == "ZQCU?" ? QByteArray("lots") : analyzerAnswer(line);
    });
    QSignalSpy released(rig.hyv.get(), &Device::releaseBulkRW);
    QSignalSpy measured(rig.hyv.get(), &HyvDevice::bulkMeasAvail);
    rig.hyv->reqBulkMeas();
    QVERIFY(rig.hyv->isBulkMeasPending());
    // The release of the bulk transfer comes even for a failed batch. Whoever waits for it would
    // otherwise be stuck, while bulkMeasAvail is kept for complete sets.
    QTRY_COMPARE(released.size(), 1);
    QTest::qWait(100);
    // The query is asked three more times, then the value is dropped and the
    // batch ends without claiming a complete set.
    QCOMPARE(rig.peer.count("ZQCU?"), 4);
    // Checked after the extra 100 ms, so a late signal would be noticed too.
    QVERIFY(measured.isEmpty());
    QVERIFY(!rig.hyv->isBulkMeasPending());
    QCOMPARE(rig.hyv->params()->value("ZQCU"), QByteArray());
    QVERIFY(allMessages().contains("Reached 3 retries"));
    QVERIFY(allMessages().contains("Received invalid value for cmd:"));

    // A good value after bad ones is taken, and the count starts afresh.
    int bad = 2;
    rig.peer.setResponder([&bad](const QByteArray &line) {
        // The counter drops with each error query: 2 and 1 give the bad "-3", 0 gives "15". That
        // makes three ZERR? lines in all, which is the count checked at the end.
        if (line == "ZERR?")
            return bad-- > 0 ? QByteArray("-3") : QByteArray("15");
        return analyzerAnswer(line);
    });
    // Created only now, so the report about the spent retries of the first half is not in it and
    // the good code 15 is the single entry.
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    rig.hyv->reqErrorCode();
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("15"));
    QCOMPARE(rig.peer.count("ZERR?"), 3);
}

// Every measurement answered with an invalid value: each query is retried
// and dropped as before, and the user is told once, until a value is good.
void TestHyvDevice::spentRetriesReachTheUserOnce()
{
    Rig rig;
    QVERIFY(rig.open(40));
    // Captured by reference, so flipping it between batches changes the answers without installing
    // a new responder.
    bool broken = true;
    rig.peer.setResponder([&broken](const QByteArray &line) {
        return broken && line.startsWith("ZQ") ? QByteArray("lots") : analyzerAnswer(line);
    });
    QSignalSpy released(rig.hyv.get(), &Device::releaseBulkRW);
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    rig.hyv->reqBulkMeas();
    // The longer limit leaves room for the repeated questions: family 40 measures five values, and
    // each is asked four times before it is dropped, giving 20 queries.
    QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, 20000);
    QVERIFY(rig.peer.count("ZQCU?") == 4);
    // All five queries run out of retries in this batch, yet one report is made.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::RetriesSpent));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("HYV"));

    broken = false;
    QSignalSpy measured(rig.hyv.get(), &HyvDevice::bulkMeasAvail);
    // A complete batch with good values lets the driver report the next failure again. Without
    // this step the second broken batch would add no report.
    rig.hyv->reqBulkMeas();
    QTRY_COMPARE_WITH_TIMEOUT(measured.size(), 1, 20000);
    broken = true;
    rig.hyv->reqBulkMeas();
    // The list keeps growing over the test, so 2 means one new report for the third batch.
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 20000);
    QCOMPARE(errors.at(1).at(1).toString(), QStringLiteral("HYV"));
}

void TestHyvDevice::unexpectedBytesAreDiscarded_data()
{
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<QString>("log");

    QTest::newRow("text") << QByteArray("99\n\r") << QStringLiteral("Unexpected reply:");
    // The size constructor is needed here, since a string literal would be cut off at its first
    // NUL and give an empty array.
    QTest::newRow("two NUL bytes") << QByteArray(2, '\0') << QStringLiteral("Clear replyBuffer of");
}

// Bytes arrive while no query is waiting. They have to be logged and thrown away without leaving
// remains that would be mixed into the next real reply.
void TestHyvDevice::unexpectedBytesAreDiscarded()
{
    QFETCH(QByteArray, stray);
    QFETCH(QString, log);

    Rig rig;
    QVERIFY(rig.open(10));
    QSignalSpy processed(rig.hyv.get(), &Device::replyProcessed);
    rig.peer.send(stray);
    QTRY_VERIFY(allMessages().contains(log));
    QCOMPARE(processed.size(), 1);
    // Discarded input is also announced as processed, but with an empty key because it belongs to
    // no query.
    QCOMPARE(processed.first().first().toByteArray(), QByteArray());
    rig.peer.setResponder(analyzerAnswer);
    rig.hyv->reqTpState();
    // The stray "99" must not turn up as part of this value; the pump state has to be the peer's
    // plain 0.
    QTRY_COMPARE(rig.hyv->params()->tpState(), 0);
}

void TestHyvDevice::overlongReplyDropped()
{
    Rig rig;
    QVERIFY(rig.open(10));
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    rig.hyv->reqTpState();
    QTRY_COMPARE(rig.peer.count("ZCTP?"), 1);
    // Sent three times without a line ending, this makes 12288 bytes of one unfinished line, which
    // goes past the driver's limit and raises one error.
    const QByteArray flood(4096, '3');
    for (int i = 0; i < 3; ++i)
        rig.peer.send(flood);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toInt(), int(LinkError::UnexpectedData));
    // The rest of the line goes as well; the query is still awaited.
    rig.peer.send(flood + "\n\r");
    QTest::qWait(50);
    // Still -1, the value for a state not yet known: none of the digits in the flood were taken as
    // a reply.
    QCOMPARE(rig.hyv->params()->tpState(), -1);
    rig.peer.reply("2");
    QTRY_COMPARE(rig.hyv->params()->tpState(), 2);
    // The tail of the same line was dropped silently, so the whole flood counts as one error.
    QCOMPARE(errors.size(), 1);
}

// The real password may appear in three places: on the wire, in passwordAvail and in the stored
// parameters. The signals that feed displays carry stars instead, one for each character, so the
// seven of "Secret1" become seven stars.
void TestHyvDevice::passwordNeverShown()
{
    Rig rig;
    QVERIFY(rig.open(10));
    rig.peer.setResponder([](const QByteArray &line) {
        if (line == "ZPPW?")
            return QByteArray("Secret1");
        return analyzerAnswer(line);
    });
    QSignalSpy sent(rig.hyv.get(), &HyvDevice::sent);
    QSignalSpy replies(rig.hyv.get(), &HyvDevice::replyAvailable);
    QSignalSpy changes(rig.hyv.get(), &HyvDevice::paramValueChanged);
    QSignalSpy password(rig.hyv.get(), &HyvDevice::passwordAvail);
    rig.hyv->sendStringSetCmd("ZPPW", "Secret1");
    QTRY_COMPARE(password.size(), 1);
    QCOMPARE(rig.peer.lines.first(), QByteArray("ZPPW Secret1"));
    QCOMPARE(sent.first().first().toByteArray(), QByteArray("ZPPW *******"));
    QCOMPARE(password.first().first().toByteArray(), QByteArray("Secret1"));
    QCOMPARE(rig.hyv->params()->value("ZPPW"), QByteArray("Secret1"));
    // The spy also holds the reply to the error query, which is not masked, so only the entries
    // for the password key are compared.
    for (const auto &reply : replies)
        if (reply.at(0).toByteArray() == "ZPPW")
            QCOMPARE(reply.at(1).toByteArray(), QByteArray("*******"));
    QCOMPARE(changes.last().at(1).toByteArray(), QByteArray("*******"));

    // A refused password set does not show it either.
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    // Two refused lines: a query with surplus arguments that happen to contain the password, and a
    // set without a value. Refusals are logged with their text, so this is where the password
    // could slip into the messages.
    rig.hyv->queueCommand("ZPPW? Secret1, 2, 3");
    rig.hyv->sendScriptCmd("zppw");
    QTRY_VERIFY(!errors.isEmpty());
    QVERIFY2(!allMessages().contains("Secret1"), qPrintable(allMessages()));
    // The spy has been active since the start of the test, so both the accepted set and anything
    // after the refusals are covered.
    for (const auto &line : sent)
        QVERIFY(!line.first().toByteArray().contains("Secret1"));
}

// Values with a question mark inside. A driver that told queries from sets by that character alone
// would take "ZPPW Pa?ss" for a query.
void TestHyvDevice::questionMarkInSetValue_data()
{
    QTest::addColumn<QByteArray>("mnemonic");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("login name") << QByteArray("ZPNM") << QByteArray("op?1")
                                << QByteArray("ZPNM ****");
    QTest::newRow("password") << QByteArray("ZPPW") << QByteArray("Pa?ss")
                              << QByteArray("ZPPW *****");
}

void TestHyvDevice::questionMarkInSetValue()
{
    QFETCH(QByteArray, mnemonic);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, shown);

    Rig rig;
    QVERIFY(rig.open(10));
    rig.peer.setResponder([&](const QByteArray &line) {
        // The read-back has to return the very text that was set, including its question mark, so
        // that the stored value can be compared with it.
        return line == mnemonic + '?' ? value : analyzerAnswer(line);
    });
    QSignalSpy sent(rig.hyv.get(), &HyvDevice::sent);
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    s_messages.clear();
    rig.hyv->sendStringSetCmd(mnemonic, value);
    QTRY_COMPARE(rig.hyv->params()->value(mnemonic), value);
    // The full list is compared, so the set must leave in one piece, followed by one error query
    // and one read-back.
    QCOMPARE(rig.peer.lines, (QByteArrayList {mnemonic + ' ' + value, "ZERR?", mnemonic + '?'}));
    QCOMPARE(sent.first().first().toByteArray(), shown);
    // The set's error code is the only error reported.
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toInt(), int(LinkError::HyvError));
    QVERIFY2(!allMessages().contains(value), qPrintable(allMessages()));
}

// Each row has a line the driver must reject and the exact log message for it. The wording tells
// which check failed: unknown command, wrong direction, wrong query index or unacceptable value.
void TestHyvDevice::refusedLines_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("critical");

    // The blanks around the line are on purpose: both the message and the error report show it
    // trimmed.
    QTest::newRow("unknown mnemonic")
        << 10 << QByteArray(" ZXYZ 1 ") << QStringLiteral("Command \"ZXYZ 1\" is not supported.");
    QTest::newRow("not a Z line") << 10 << QByteArray("XYZ1")
                                  << QStringLiteral("Command \"XYZ1\" is not supported.");
    QTest::newRow("valve the HT model lacks")
        << 60 << QByteArray("ZCSV 1") << QStringLiteral("Command \"ZCSV 1\" is not supported.");
    QTest::newRow("query of a set-only command")
        << 10 << QByteArray("ZMST?") << QStringLiteral("Invalid query command: \"ZMST?\"");
    QTest::newRow("indexed query without index")
        << 10 << QByteArray("ZPTH?") << QStringLiteral("Invalid query parameters: \"ZPTH?\"");
    QTest::newRow("plain query with argument")
        << 10 << QByteArray("ZMOD? 3") << QStringLiteral("Invalid query parameters: \"ZMOD? 3\"");
    QTest::newRow("set of a query-only command")
        << 10 << QByteArray("ZMOD 3") << QStringLiteral("Invalid set command \"ZMOD\" \"3\"");
    QTest::newRow("value out of range")
        << 10 << QByteArray("ZCBP 8") << QStringLiteral("Invalid parameters for \"ZCBP\" \"8\"");
    QTest::newRow("leak test on") << 60 << QByteArray("ZMLT 1")
                                  << QStringLiteral("Invalid parameters for \"ZMLT\" \"1\"");
    QTest::newRow("mode command with argument")
        << 10 << QByteArray("ZMST 1") << QStringLiteral("Invalid parameters for \"ZMST\" \"1\"");
    QTest::newRow("indexed set without index")
        << 10 << QByteArray("ZPTH 80") << QStringLiteral("Invalid parameters for \"ZPTH\" \"80\"");
    // Family 41 has an empty command table, so even ZMOD?, valid for the other families, is turned
    // down as unsupported.
    QTest::newRow("model of no family")
        << 41 << QByteArray("ZMOD?") << QStringLiteral("Command \"ZMOD?\" is not supported.");
    QTest::newRow("empty name") << 10 << QByteArray("ZPNM")
                                << QStringLiteral("Invalid parameters for \"ZPNM\" \"\"");
}

// A refusal has to happen inside queueCommand() itself, so the checks on message and error follow
// at once without waiting for the event loop.
void TestHyvDevice::refusedLines()
{
    QFETCH(int, family);
    QFETCH(QByteArray, line);
    QFETCH(QString, critical);

    Rig rig;
    QVERIFY(rig.open(family, 0.1));
    rig.peer.setResponder(analyzerAnswer);
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    QSignalSpy sent(rig.hyv.get(), &HyvDevice::sent);
    s_messages.clear();
    rig.hyv->queueCommand(line);
    // contains() on a string list looks for an entry equal to the whole text, so an additional
    // word in the message would fail the row.
    QVERIFY2(s_messages.contains(critical), qPrintable(allMessages()));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::InvalidCommand));
    QCOMPARE(errors.first().at(1).toString(), QString::fromLatin1(line.trimmed()));
    QVERIFY(sent.isEmpty());
    // With no commands at all there is no valid query to follow up with. Such a row ends after
    // checking that no parameters exist either.
    if (HyvDevice::cmdTable(family).isEmpty()) {
        QVERIFY(!rig.hyv->params()->contains("ZMOD") && !rig.hyv->params()->contains("ID"));
        return;
    }
    // Nothing went out and nothing is awaited: the next query leaves at once.
    rig.hyv->reqSystemMode();
    QTRY_COMPARE(rig.peer.lines, QByteArrayList {"ZMOD?"});
    // Gives a refused line time to show up late; the mode query must still be the first line
    // written.
    QTest::qWait(150);
    QCOMPARE(rig.peer.lines.first(), QByteArray("ZMOD?"));
}

// A lost reply to an analyzer query empties the queue, whereas a lost identification of the
// built-in RGA leaves it as it was, since the analyzer itself may still be answering.
void TestHyvDevice::queryTimeout_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("keepsQueue");

    QTest::newRow("analyzer query") << QByteArray("ZMOD?") << false;
    QTest::newRow("built-in RGA identification") << QByteArray("ID?") << true;
}

void TestHyvDevice::queryTimeout()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, keepsQueue);

    Rig rig;
    QVERIFY(rig.open(10));
    QSignalSpy released(rig.hyv.get(), &Device::releaseBulkRW);
    rig.hyv->queueCommand(query);
    rig.hyv->reqBulkMeas();
    QTRY_COMPARE(rig.peer.lines.size(), 1);
    // The batch for family 10 has ten queries. The query in flight is not counted, and none of the
    // ten can leave before it is settled.
    QCOMPARE(rig.hyv->pendingCommandCount(), 10);
    rig.hyv->onQueryTimeout();
    QCOMPARE(rig.hyv->pendingCommandCount(), keepsQueue ? 10 : 0);
    QCOMPARE(rig.hyv->isBulkMeasPending(), keepsQueue);
    // When the queue is emptied, the batch inside it can no longer finish, so its release has to
    // be signalled here for those waiting on it.
    QCOMPARE(released.size(), keepsQueue ? 0 : 1);
    rig.peer.setResponder(analyzerAnswer);
    if (keepsQueue) {
        // The batch goes on behind the lost identification.
        QTRY_VERIFY(!rig.hyv->isBulkMeasPending());
        // One identification query plus the ten of the batch. The ID? itself is not repeated.
        QCOMPARE(rig.peer.lines.size(), 11);
        QCOMPARE(rig.hyv->params()->value("ZQAD:2"), QByteArray("0"));
    } else {
        // A late answer to the dropped query is not taken for another one.
        rig.peer.reply("3");
        // After the time-out no query is waiting, so the "3" must be discarded as unexpected
        // instead of being stored as the system mode.
        QTRY_VERIFY(allMessages().contains("Unexpected reply:"));
        QCOMPARE(rig.peer.lines.size(), 1);
        QCOMPARE(rig.hyv->params()->value("ZMOD"), QByteArray());
    }
}

void TestHyvDevice::lateSecretAnswerIsMasked_data()
{
    // The query left unanswered, and the count of lines written up to it.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("written");
    QTest::newRow("password") << QByteArray("ZPPW?") << 5;
    QTest::newRow("login") << QByteArray("ZPNM?") << 4;
}

// An answer that comes after its query was given up is logged as unexpected. If that query asked
// for a secret, the logged text must be masked, so the driver has to remember what it gave up on.
void TestHyvDevice::lateSecretAnswerIsMasked()
{
    QFETCH(QByteArray, query);
    QFETCH(int, written);
    Rig rig;
    QVERIFY(rig.open(10));
    rig.hyv->reqEthernetInfo();
    rig.peer.setResponder([&query](const QByteArray &line) {
        // The query under test is met with silence while the others get answers, which leaves the
        // driver waiting for exactly this one.
        return line == query ? QByteArray() : analyzerAnswer(line);
    });
    rig.peer.reply("192.168.1.2");
    QTRY_COMPARE(rig.peer.lines.size(), written);
    QCOMPARE(rig.peer.lines.last(), query);
    rig.hyv->onQueryTimeout();
    // Cleared after the time-out, so the search below finds only what the late answer produces.
    s_messages.clear();
    rig.peer.reply("Secret1");
    QTRY_VERIFY(allMessages().contains("Unexpected reply:"));
    QVERIFY2(!allMessages().contains("Secret1"), qPrintable(allMessages()));
    // Cutting off the question mark turns the query into its key. The late secret must not be
    // stored.
    QCOMPARE(rig.hyv->params()->value(query.chopped(1)), QByteArray());
    // Only that answer is masked.
    s_messages.clear();
    rig.peer.reply("7");
    QTRY_VERIFY(allMessages().contains("Unexpected reply: \"7"));
}

void TestHyvDevice::notLoggedInWritesNothing()
{
    Rig rig;
    QVERIFY(rig.open(10));
    // Takes the driver out of the logged-in state that open() had set, while the socket stays
    // connected. Silence on the wire is therefore the driver's decision.
    rig.hyv->reset();
    rig.hyv->reqSystemMode();
    QTest::qWait(100);
    QVERIFY(rig.peer.received.isEmpty());
    QVERIFY(allMessages().contains("Communication is not ready."));
}

// The heartbeat is a bare line feed without a command, sent only while logged in. The raw bytes
// are compared, because an empty line is easily missed in a list of lines.
void TestHyvDevice::heartbeat()
{
    Rig rig;
    QVERIFY(rig.open(10));
    rig.hyv->onHeartBeatTimeout();
    QTRY_COMPARE(rig.peer.received, QByteArray("\n"));
    rig.hyv->reset();
    rig.hyv->onHeartBeatTimeout();
    QTest::qWait(50);
    // Still the single line feed from before the reset, so the second call wrote nothing.
    QCOMPARE(rig.peer.received, QByteArray("\n"));
}

void TestHyvDevice::ethernetInfo()
{
    Rig rig;
    QVERIFY(rig.open(40));
    const QMap<QByteArray, QByteArray> answers = {{"ZPIP?", "192.0.2.7"},
                                                  {"ZPSM?", "255.255.255.0"},
                                                  {"ZPGW?", "192.0.2.1"},
                                                  {"ZPNM?", "Admin"},
                                                  {"ZPPW?", "pw"}};
    // A line not in the map gives an empty array and so no answer.
    rig.peer.setResponder([&answers](const QByteArray &line) { return answers.value(line); });
    QSignalSpy ip(rig.hyv.get(), &HyvDevice::ipAddrAvail);
    QSignalSpy mask(rig.hyv.get(), &HyvDevice::subnetMaskAvail);
    QSignalSpy gateway(rig.hyv.get(), &HyvDevice::gatewayAvail);
    QSignalSpy name(rig.hyv.get(), &HyvDevice::usernameAvail);
    QSignalSpy password(rig.hyv.get(), &HyvDevice::passwordAvail);
    rig.hyv->reqEthernetInfo();
    // The password is the last of the five queries, so once it has arrived the other four signals
    // have been sent and can be read without further waiting.
    QTRY_COMPARE(password.size(), 1);
    QCOMPARE(rig.peer.lines, (QByteArrayList {"ZPIP?", "ZPSM?", "ZPGW?", "ZPNM?", "ZPPW?"}));
    QCOMPARE(ip.first().first().toByteArray(), QByteArray("192.0.2.7"));
    QCOMPARE(mask.first().first().toByteArray(), QByteArray("255.255.255.0"));
    QCOMPARE(gateway.first().first().toByteArray(), QByteArray("192.0.2.1"));
    QCOMPARE(name.first().first().toByteArray(), QByteArray("Admin"));
    QCOMPARE(password.first().first().toByteArray(), QByteArray("pw"));
}

// An empty critical text marks a code that is only reported. Codes 60 and 61 sit on either side of
// the boundary between warnings and hardware faults.
void TestHyvDevice::errorCodes_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("critical");

    QTest::newRow("none") << QByteArray("0") << QString();
    QTest::newRow("busy RGA") << QByteArray("45") << QString();
    QTest::newRow("last warning") << QByteArray("60") << QString();
    QTest::newRow("first hardware") << QByteArray("61") << QStringLiteral("61 (Heater initialize)");
    QTest::newRow("gauge") << QByteArray("73") << QStringLiteral("73 (No IG detected)");
    // A code without a description still counts as a hardware fault, and its message keeps the
    // empty brackets.
    QTest::newRow("empty text") << QByteArray("75") << QStringLiteral("75 ()");
    QTest::newRow("too many") << QByteArray("126") << QStringLiteral("126 (Too many Errors)");
}

void TestHyvDevice::errorCodes()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, critical);

    Rig rig;
    QVERIFY(rig.open(10, 0.1));
    rig.peer.setResponder(
        [&code](const QByteArray &line) { return line == "ZERR?" ? code : analyzerAnswer(line); });
    QSignalSpy errors(rig.hyv.get(), &HyvDevice::error);
    rig.hyv->reqErrorCode();
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::HyvError));
    // The code is passed on as text for each row, warnings and the plain 0 included; the rows
    // differ only in what follows.
    QCOMPARE(errors.first().at(1).toString(), QString::fromLatin1(code));
    QCOMPARE(rig.hyv->params()->value("ZERR"), code);
    // A hardware fault makes the driver read all states again (300 ms here).
    const bool hardware = !critical.isEmpty();
    if (hardware) {
        QVERIFY2(allMessages().contains(critical), qPrintable(allMessages()));
        QTRY_VERIFY_WITH_TIMEOUT(rig.peer.lines.contains("ZBST?"), 5000);
        // The delay is 3000 ms in the driver, which the scale of 0.1 turns into 300 ms.
        const qint64 reread = rig.peer.timeOf("ZCBP?") - rig.peer.timeOf("ZERR?");
        QVERIFY2(onTime(reread, 295, 300), timingText(reread, 300));
    } else {
        // Twice the scaled delay of 300 ms, so a wrongly started re-read would have arrived before
        // the checks below.
        QTest::qWait(600);
    }
    QCOMPARE(rig.peer.lines.contains("ZMOD?"), hardware);
    QCOMPARE(rig.peer.lines.contains("ZCBP?"), hardware);
    QCOMPARE(rig.peer.lines.contains("ZBST?"), hardware);
}

void TestHyvDevice::componentReplies()
{
    Rig rig;
    QVERIFY(rig.open(10, 0.1));
    // 32768 is 2 to the power of 15, so bit 15 is the only one set in this word. The responder
    // holds a reference, so the later change to "3", which has bits 0 and 1, takes effect with the
    // next query.
    QByteArray bits = "32768";
    rig.peer.setResponder([&bits](const QByteArray &line) {
        if (line == "ZBST?")
            return bits;
        if (line == "ZCTP?")
            return QByteArray("3");
        return analyzerAnswer(line);
    });
    QSignalSpy words(rig.hyv.get(), &HyvDevice::componentStateBitsAvail);
    QSignalSpy tp(rig.hyv.get(), &HyvDevice::tpStateAvail);
    QSignalSpy tpChanged(rig.hyv.get(), &HyvDevice::tpStateChanged);
    // Bit 15 asks for the error code and the word again 250 ms later.
    rig.hyv->reqComponentStateBits();
    QTRY_VERIFY(rig.peer.lines.size() >= 3);
    QCOMPARE(rig.peer.lines.mid(0, 3), (QByteArrayList {"ZBST?", "ZERR?", "ZBST?"}));
    // The index counts from zero, so 1 picks the second ZBST?. The scaled delay is 25 ms, accepted
    // from 20 ms on.
    const qint64 again = rig.peer.timeOf("ZBST?", 1) - rig.peer.timeOf("ZBST?");
    QVERIFY2(onTime(again, 20, 25), timingText(again, 25));
    bits = "3";
    QTRY_VERIFY(rig.peer.lines.contains("ZBCT?"));
    QCOMPARE(words.first().first().toInt(), 32768);

    // A component in transition is asked again every 2000 ms (200 here);
    // only the first value is a change.
    rig.hyv->reqTpState();
    QTRY_VERIFY_WITH_TIMEOUT(rig.peer.count("ZCTP?") >= 3, 5000);
    // Measured between the second and third query, thus between two repetitions of the poll
    // itself.
    const qint64 gap = rig.peer.timeOf("ZCTP?", 2) - rig.peer.timeOf("ZCTP?", 1);
    QVERIFY2(onTime(gap, 190, 200), timingText(gap, 200));
    QVERIFY(tp.size() >= 2);
    // The value 3 comes back several times. tpStateAvail fires for the repeated replies as well,
    // tpStateChanged only when the stored value becomes a different one.
    QCOMPARE(tpChanged.size(), 1);
    QCOMPARE(tpChanged.first().first().toInt(), 3);
}

// Rows read as: with these values already stored, this reply to this query must lead to the
// queries in followUps and to none of those in the last column.
void TestHyvDevice::replyFollowUps_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArrayList>("stored");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArrayList>("followUps");
    QTest::addColumn<QByteArrayList>("none");

    QTest::newRow("sample valve moving, automatic")
        << 10 << QByteArrayList {"ZPAS=1"} << QByteArray("ZCSV") << QByteArray("3")
        << QByteArrayList {"ZCSV?", "ZCBV?"} << QByteArrayList {};
    // Only the stored ZPAS differs from the row above. With 0 the driver asks again for the moving
    // valve alone and leaves the bypass valve out.
    QTest::newRow("sample valve moving, manual")
        << 10 << QByteArrayList {"ZPAS=0"} << QByteArray("ZCSV") << QByteArray("3")
        << QByteArrayList {"ZCSV?"} << QByteArrayList {"ZCBV?"};
    QTest::newRow("bypass valve moving, automatic")
        << 10 << QByteArrayList {"ZPAS=1"} << QByteArray("ZCBV") << QByteArray("6")
        << QByteArrayList {"ZCBV?", "ZCBP?"} << QByteArrayList {};
    QTest::newRow("ion gauge degassing")
        << 10 << QByteArrayList {} << QByteArray("ZCIG") << QByteArray("2")
        << QByteArrayList {"ZBST?", "ZCIG?"} << QByteArrayList {};
    QTest::newRow("ready, RGA off")
        << 40 << QByteArrayList {} << QByteArray("ZMOD") << QByteArray("6")
        << QByteArrayList {"ZCRG?"} << QByteArrayList {};
    QTest::newRow("ready, RGA on")
        << 40 << QByteArrayList {"ZCRG=1"} << QByteArray("ZMOD") << QByteArray("6")
        << QByteArrayList {} << QByteArrayList {"ZCRG?"};
    QTest::newRow("leak test") << 10 << QByteArrayList {"ZCRG=1"} << QByteArray("ZMOD")
                               << QByteArray("10") << QByteArrayList {"ZCRG?", "ZMOD?"}
                               << QByteArrayList {};
    // The reply equals the stored value, so nothing has changed and no mode query follows. In the
    // next row the step from 0 to 1 is a change and brings one.
    QTest::newRow("turbo pump unchanged")
        << 10 << QByteArrayList {"ZCTP=1"} << QByteArray("ZCTP") << QByteArray("1")
        << QByteArrayList {} << QByteArrayList {"ZMOD?", "ZCTP?"};
    QTest::newRow("turbo pump changed")
        << 10 << QByteArrayList {"ZCTP=0"} << QByteArray("ZCTP") << QByteArray("1")
        << QByteArrayList {"ZMOD?"} << QByteArrayList {"ZCTP?"};
}

void TestHyvDevice::replyFollowUps()
{
    QFETCH(int, family);
    QFETCH(QByteArrayList, stored);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, value);
    QFETCH(QByteArrayList, followUps);
    QFETCH(QByteArrayList, none);

    Rig rig;
    QVERIFY(rig.open(family, 0.1));
    // The values go straight into the parameters, before the query, so the driver compares the
    // coming reply with them. "ZPAS=1" is split into key and value at the equals sign.
    for (const QByteArray &entry : stored)
        rig.hyv->params()->setValue(entry.split('=').first(), entry.split('=').last());
    rig.peer.setResponder(
        [&](const QByteArray &line) { return line == query + '?' ? value : analyzerAnswer(line); });
    rig.hyv->queueCommand(query + '?');
    // The longest follow-up waits 5000 ms (500 here).
    for (const QByteArray &line : followUps)
        QTRY_VERIFY2_WITH_TIMEOUT(rig.peer.lines.mid(1).contains(line),
                                  rig.peer.lines.join(' ').constData(), 5000);
    // Longer than the longest scaled follow-up of 500 ms, so a query that should stay away has had
    // its chance to appear.
    QTest::qWait(700);
    const QByteArrayList after = rig.peer.lines.mid(1);
    for (const QByteArray &line : none)
        QVERIFY2(!after.contains(line), after.join(' ').constData());
}

// No mode is stored at first, so the reply 1 already counts as a change, and the switch to off
// makes the driver read the component states again.
void TestHyvDevice::modeChangeToOff()
{
    Rig rig;
    QVERIFY(rig.open(60, 0.1));
    rig.peer.setResponder([](const QByteArray &line) {
        return line == "ZMOD?" ? QByteArray("1") : analyzerAnswer(line);
    });
    QSignalSpy changed(rig.hyv.get(), &HyvDevice::systemModeChanged);
    rig.hyv->reqSystemMode();
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toInt(), 1);
    // 1000 ms later (100 here): the bit word and each component of the
    // family; family 60 has neither sample nor bypass valve.
    QTRY_VERIFY(rig.peer.lines.contains("ZCHT?"));
    const qint64 states = rig.peer.timeOf("ZBST?") - rig.peer.timeOf("ZMOD?");
    // 1000 ms at a scale of 0.1 gives 100 ms, accepted from 95 ms on.
    QVERIFY2(onTime(states, 95, 100), timingText(states, 100));
    for (const char *key : {"ZCBP?", "ZCRP?", "ZCTP?", "ZCVV?", "ZCIG?", "ZCRG?", "ZCHT?"})
        QVERIFY2(rig.peer.lines.contains(key), key);
    QVERIFY(!rig.peer.lines.contains("ZCBV?"));
    QVERIFY(!rig.peer.lines.contains("ZCSV?"));
}

void TestHyvDevice::autoStartPollsWithinItsBound()
{
    Rig rig;
    QVERIFY(rig.open(10, 0.25));
    rig.peer.setResponder([](const QByteArray &line) {
        return line == "ZMOD?" ? QByteArray("3") : analyzerAnswer(line);
    });
    // Starts a sequence that first sends the start command and then polls the component states,
    // with a counter as its upper limit so that a start that hangs does not keep it going.
    rig.hyv->autoStart();
    QTRY_VERIFY(!rig.peer.lines.isEmpty());
    QCOMPARE(rig.peer.lines.first(), QByteArray("ZMST"));
    // The raw bytes show that a command without an argument still leaves with a blank before the
    // carriage return.
    QCOMPARE(rig.peer.received.left(6), QByteArray("ZMST \r"));
    // Three polls short of the 240 allowed.
    rig.hyv->m_seqCount = 237;
    const qint64 start = rig.peer.times.first();
    QTRY_VERIFY_WITH_TIMEOUT(rig.peer.count("ZCBP?") >= 2, 5000);
    // "ZMOD" 1500 ms after the start, the first poll at 2000 ms and the next
    // 2000 ms after it (a quarter of that here).
    const qint64 mode = rig.peer.timeOf("ZMOD?") - start;
    // 1500 ms times 0.25 gives 375 ms; the 2000 ms intervals below become 500 ms.
    QVERIFY2(onTime(mode, 370, 375), timingText(mode, 375));
    const qint64 firstPoll = rig.peer.timeOf("ZCBP?") - start;
    QVERIFY2(onTime(firstPoll, 495, 500), timingText(firstPoll, 500));
    const qint64 nextPoll = rig.peer.timeOf("ZCBP?", 1) - rig.peer.timeOf("ZCBP?");
    QVERIFY2(onTime(nextPoll, 495, 500), timingText(nextPoll, 500));
    QVERIFY(!rig.peer.lines.contains("ZERR?"));
    // Polls at 237, 238 and 239 go on; the one at 240 asks for the mode and
    // stops.
    QTRY_COMPARE_WITH_TIMEOUT(rig.hyv->m_seqCount, 241, 10000);
    QTest::qWait(200);
    const int polls = rig.peer.count("ZCBP?");
    // Three polls for the counts 237 to 239, plus possibly the one at the bound, which reads the
    // states a last time.
    QVERIFY2(polls >= 3 && polls <= 4, qPrintable(QString::number(polls)));
    // Three scaled intervals long, so a poll that had not stopped would raise the count.
    QTest::qWait(1500);
    QCOMPARE(rig.peer.count("ZCBP?"), polls);
    QCOMPARE(rig.hyv->m_seqCount, 241);
    QCOMPARE(rig.peer.overlappingQueries, 0);
}

using Poll = void (HyvDevice::*)();
// Lets a pointer to a member function travel through QVariant, which is what a test data column
// needs.
Q_DECLARE_METATYPE(Poll)

void TestHyvDevice::sequencePolls_data()
{
    QTest::addColumn<Poll>("poll");
    // The stored system mode; 0 for none yet.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("countAfter");
    QTest::addColumn<int>("modeQueries");

    // The polls share one counter but have bounds of their own: 240 for start, 150 for stop and
    // sleep, 90 for both bake polls. Typed constants are used because the column type has to match
    // Poll exactly.
    const Poll start = &HyvDevice::reqAutoStartStates;
    const Poll stop = &HyvDevice::reqAutoStopStates;
    const Poll sleep = &HyvDevice::reqAutoSleepStates;
    const Poll bakeOn = &HyvDevice::reqSysBakeOnStates;
    const Poll bakeOff = &HyvDevice::reqSysBakeOffStates;
    QTest::newRow("start, no mode yet") << start << 0 << 0 << 0 << 0;
    QTest::newRow("start, at its bound") << start << 3 << 240 << 241 << 1;
    QTest::newRow("stop, stopping") << stop << 4 << 0 << 1 << 0;
    QTest::newRow("stop, off") << stop << 1 << 0 << 0 << 0;
    QTest::newRow("stop, at its bound") << stop << 4 << 150 << 151 << 1;
    // Together with the next row this marks the edge: at 149 the poll still plans a repetition and
    // asks for no mode, at 150 it asks for the mode and ends.
    QTest::newRow("sleep, last repetition") << sleep << 7 << 149 << 150 << 0;
    QTest::newRow("sleep, at its bound") << sleep << 7 << 150 << 151 << 1;
    QTest::newRow("sleep, idle") << sleep << 8 << 0 << 0 << 0;
    QTest::newRow("bake on, turning on") << bakeOn << 11 << 89 << 90 << 0;
    QTest::newRow("bake on, baking") << bakeOn << 12 << 0 << 0 << 0;
    QTest::newRow("bake on, at its bound") << bakeOn << 11 << 90 << 91 << 1;
    // Unlike the other polls, this one asks for the mode on each call. At its bound the closing
    // query comes on top, which explains the 2 in the last row.
    QTest::newRow("bake off, baking") << bakeOff << 12 << 0 << 1 << 1;
    QTest::newRow("bake off, ready") << bakeOff << 6 << 0 << 0 << 1;
    QTest::newRow("bake off, at its bound") << bakeOff << 12 << 90 << 91 << 2;
}

// Calls a poll once with a prepared mode and counter. The counter is checked right after the call,
// the queries once the queue has drained.
void TestHyvDevice::sequencePolls()
{
    QFETCH(Poll, poll);
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, countAfter);
    QFETCH(int, modeQueries);

    Rig rig;
    QVERIFY(rig.open(10));
    // For 0 the parameter is left unset, which is how the driver sees a mode that has not been
    // read yet.
    if (mode != 0)
        rig.hyv->params()->setValue("ZMOD", QByteArray::number(mode));
    rig.peer.setResponder([mode](const QByteArray &line) {
        return line == "ZMOD?" ? QByteArray::number(mode) : analyzerAnswer(line);
    });
    rig.hyv->m_seqCount = count;
    (rig.hyv.get()->*poll)();
    // A repetition counts; at the bound the mode is asked once more and the
    // poll ends. The next call would follow 2000 ms later.
    QCOMPARE(rig.hyv->m_seqCount, countAfter);
    QTRY_VERIFY(rig.peer.lines.contains("ZBCT?"));
    QTRY_COMPARE(rig.hyv->pendingCommandCount(), 0);
    // Far shorter than the 2000 ms to the next repetition at full time scale, so the counts below
    // belong to one call.
    QTest::qWait(100);
    for (const char *key :
         {"ZCBP?", "ZCRP?", "ZCTP?", "ZCBV?", "ZCSV?", "ZCVV?", "ZCIG?", "ZCRG?", "ZCHT?", "ZBST?"})
        QVERIFY2(rig.peer.lines.contains(key), key);
    QCOMPARE(rig.peer.count("ZMOD?"), modeQueries);
    // The mode query has to come behind the component queries, so that the mode is read after the
    // states.
    if (modeQueries > 0)
        QVERIFY(rig.peer.lines.indexOf("ZMOD?") > rig.peer.lines.indexOf("ZBST?"));
    QCOMPARE(rig.peer.overlappingQueries, 0);
}

// Compare the option set in terminalLines_data(), where an error query follows the command. During
// a full status sweep that query is left out.
void TestHyvDevice::setDuringFullStatusIsOnlyReadBack()
{
    Rig rig;
    QVERIFY(rig.open(40));
    rig.peer.setResponder(analyzerAnswer);
    QSignalSpy ready(rig.hyv.get(), &HyvDevice::fullStatusReady);
    // A dialog's set that leaves once the sweep has begun: read back (besides
    // the sweep's own query of it), but no error-code query.
    rig.hyv->reqSystemMode();
    // The mode query is already in flight and holds this set in the queue, so the sweep is pending
    // by the time the set leaves. On the wire the set is therefore the second line.
    rig.hyv->setAutoVentValve(1);
    rig.hyv->reqFullStatus();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
    QCOMPARE(rig.peer.lines.at(1), QByteArray("ZPAV 1"));
    // One query comes from the sweep and one is the read-back of the set.
    QTRY_COMPARE(rig.peer.count("ZPAV?"), 2);
    QTest::qWait(100);
    QCOMPARE(rig.peer.count("ZPAV 1"), 1);
    QVERIFY(!rig.peer.lines.contains("ZERR?"));
    QCOMPARE(rig.peer.overlappingQueries, 0);
}

// A set expects no reply, so the query behind it need not wait for anything.
void TestHyvDevice::componentSetThenQueryLeaveTogether()
{
    Rig rig;
    QVERIFY(rig.open(10));
    // Nothing answers, so anything that waited for a reply would stay back.
    rig.peer.setResponder([](const QByteArray &) { return QByteArray(); });
    rig.hyv->queueCommand("ZCRP 1");
    rig.hyv->reqTpState();
    QTRY_COMPARE(rig.peer.lines, (QByteArrayList {"ZCRP 1", "ZCTP?"}));
    // The bound stays well under the 1000 ms after which a component set is followed up, so the
    // query cannot have been waiting for that step.
    QVERIFY(rig.peer.timeOf("ZCTP?") - rig.peer.timeOf("ZCRP 1") < 500);
    QCOMPARE(rig.hyv->pendingCommandCount(), 0);
}

// The answers are ZCIE 1 for an enabled interlock and, through analyzerAnswer(), 0 for ZQIL, which
// is the open input. The mode stays at 8, so the poll does not see the system reach off and has to
// stop at its own limit.
void TestHyvDevice::emergencyShutdownPollIsBounded()
{
    Rig rig;
    QVERIFY(rig.open(60, 0.25));
    rig.peer.setResponder([](const QByteArray &line) {
        if (line == "ZCIE?")
            return QByteArray("1");
        if (line == "ZMOD?")
            return QByteArray("8");
        return analyzerAnswer(line);
    });
    // With the user interlock enabled, an open input starts the shutdown
    // poll 1000 ms later (250 here).
    rig.hyv->queueCommand("ZCIE?");
    // Comes after ZCIE?, and queries are answered one at a time, so the enabled state is known
    // when the input's reply arrives.
    rig.hyv->reqUserInterlockStateOnEmptyQ();
    QTRY_VERIFY(rig.peer.lines.contains("ZQIL?"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.peer.lines.contains("ZCHT?"), 5000);
    const qint64 shutdown = rig.peer.timeOf("ZCHT?") - rig.peer.timeOf("ZQIL?");
    QVERIFY2(onTime(shutdown, 245, 250), timingText(shutdown, 250));
    // Three polls short of its bound, the poll gives up with a log line
    // instead of polling for ever.
    rig.hyv->m_emergencyPolls = 147;
    QTRY_VERIFY_WITH_TIMEOUT(allMessages().contains("Emergency shutdown"), 10000);
    QTest::qWait(300);
    const int polls = rig.peer.count("ZCHT?");
    // One poll took place before the counter was changed. Three more lead from 147 to the bound of
    // 150, and the one at the bound may add a fifth.
    QVERIFY2(polls >= 4 && polls <= 5, qPrintable(QString::number(polls)));
    QTest::qWait(1500);
    QCOMPARE(rig.peer.count("ZCHT?"), polls);
}

void TestHyvDevice::componentSettersReadStatesBack()
{
    Rig rig;
    // The small scale is needed for the gauge query: 182000 ms shrink to 1820 ms, and the 1500 ms
    // for the states to 15 ms.
    QVERIFY(rig.open(10, 0.01));
    rig.peer.setResponder([](const QByteArray &line) {
        // Answering 2, still degassing, would bring repeated gauge queries, as a row of
        // replyFollowUps_data() shows. With 1 the delayed query is the next to arrive.
        return line == "ZCIG?" ? QByteArray("1") : analyzerAnswer(line);
    });
    // Degassing the ion gauge: all states 1500 ms later, the gauge again
    // after 182000 ms (a hundredth of both here).
    rig.hyv->setIgState(2);
    QTRY_VERIFY(rig.peer.lines.contains("ZBST?"));
    QCOMPARE(rig.peer.lines.first(), QByteArray("ZCIG 2"));
    for (const char *key :
         {"ZCBP?", "ZCRP?", "ZCTP?", "ZCBV?", "ZCSV?", "ZCVV?", "ZCRG?", "ZCHT?", "ZMOD?"})
        QVERIFY2(rig.peer.lines.contains(key), key);
    // The number of gauge queries so far is also the zero-based index of the next one, which is
    // how timeOf() finds the delayed query below.
    const int before = rig.peer.count("ZCIG?");
    QTRY_VERIFY_WITH_TIMEOUT(rig.peer.count("ZCIG?") > before, 5000);
    const qint64 late = rig.peer.timeOf("ZCIG?", before) - rig.peer.timeOf("ZCIG 2");
    // 182000 ms at a hundredth gives 1820 ms, here with 20 ms of slack because of the longer wait.
    QVERIFY2(onTime(late, 1800, 1820), timingText(late, 1820));
}

using Setter = void (HyvDevice::*)(int);
// Needed for the same reason as for Poll: the setters are stored in a data column.
Q_DECLARE_METATYPE(Setter)

void TestHyvDevice::setPointLimits_data()
{
    // Rows give a setter, its argument and the line it should write. An empty line means the
    // driver writes nothing for this value or family.
    QTest::addColumn<int>("family");
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("line");

    // Temperatures outside the range are moved to the nearest limit. The upper one depends on the
    // family: 150 becomes 100 here, stays 150 on family 60, and 300 becomes 220 there.
    QTest::newRow("capillary, plain model")
        << 10 << &HyvDevice::setSampleTempCapillary << 150 << QByteArray("ZPTH 3, 100");
    QTest::newRow("capillary, HT model")
        << 60 << &HyvDevice::setSampleTempCapillary << 150 << QByteArray("ZPTH 3, 150");
    QTest::newRow("capillary above HT limit")
        << 60 << &HyvDevice::setSampleTempCapillary << 300 << QByteArray("ZPTH 3, 220");
    QTest::newRow("capillary below zero")
        << 10 << &HyvDevice::setSampleTempCapillary << -5 << QByteArray("ZPTH 3, 0");
    QTest::newRow("sample line, PM model")
        << 80 << &HyvDevice::setSampleTempSampleLine << 150 << QByteArray("ZPTH 2, 100");
    QTest::newRow("chamber sample")
        << 10 << &HyvDevice::setSampleTempChamber << 121 << QByteArray("ZPTH 1, 120");
    QTest::newRow("elbow bake") << 60 << &HyvDevice::setBakeTempElbow << 130
                                << QByteArray("ZPTB 0, 120");
    // The bake time is limited at both ends: 1 is raised to 2 and 101 lowered to 100.
    QTest::newRow("bake time short")
        << 10 << &HyvDevice::setSystemBakeTime << 1 << QByteArray("ZPBT 2");
    QTest::newRow("bake time long")
        << 10 << &HyvDevice::setSystemBakeTime << 101 << QByteArray("ZPBT 100");
    QTest::newRow("no heaters on LT")
        << 40 << &HyvDevice::setSampleTempCapillary << 50 << QByteArray();
    // Channel numbers and states are not moved to a limit, since that would switch something else
    // than was asked. Channels 0 and 17 are dropped, while 16 is still accepted.
    QTest::newRow("inlet 0") << 10 << &HyvDevice::setInletChannel << 0 << QByteArray();
    QTest::newRow("inlet 17") << 10 << &HyvDevice::setInletChannel << 17 << QByteArray();
    QTest::newRow("inlet 16") << 80 << &HyvDevice::setInletChannel << 16 << QByteArray("ZCMI 16");
    // The value 2 is refused for this pump but is a valid state for the turbo pump in the next
    // row.
    QTest::newRow("bypass pump 2") << 10 << &HyvDevice::setBpState << 2 << QByteArray();
    QTest::newRow("turbo pump 2") << 10 << &HyvDevice::setTpState << 2 << QByteArray("ZCTP 2");
    QTest::newRow("filament 1") << 10 << &HyvDevice::setIgFilament << 1 << QByteArray("ZPFL 1");
}

void TestHyvDevice::setPointLimits()
{
    QFETCH(int, family);
    QFETCH(Setter, setter);
    QFETCH(int, value);
    QFETCH(QByteArray, line);

    Rig rig;
    QVERIFY(rig.open(family));
    rig.peer.setResponder(analyzerAnswer);
    (rig.hyv.get()->*setter)(value);
    // Nothing is expected, so there is no event to wait for; a fixed 100 ms shows that the wire
    // stays empty.
    if (line.isEmpty()) {
        QTest::qWait(100);
        QCOMPARE(rig.peer.lines, QByteArrayList());
        return;
    }
    QTRY_VERIFY(!rig.peer.lines.isEmpty());
    // Only the first line counts here, because the set is followed by queries of its own.
    QCOMPARE(rig.peer.lines.first(), line);
}

void TestHyvDevice::fullStatus_data()
{
    QTest::addColumn<int>("family");
    // The number of queries is written out because the test takes the expected list from the
    // driver itself. A key lost from that list would go unnoticed without it.
    QTest::addColumn<int>("queries");

    QTest::newRow("plain") << 10 << 28;
    QTest::newRow("LT") << 40 << 20;
    QTest::newRow("HT") << 60 << 26;
    QTest::newRow("PM") << 80 << 28;
}

// Runs a complete status sweep for one family and compares the queries with the driver's key list,
// in the same order. The pending flag is set within the call and cleared by the time
// fullStatusReady is received.
void TestHyvDevice::fullStatus()
{
    QFETCH(int, family);
    QFETCH(int, queries);

    Rig rig;
    QVERIFY(rig.open(family));
    rig.peer.setResponder(analyzerAnswer);
    QSignalSpy ready(rig.hyv.get(), &HyvDevice::fullStatusReady);
    QSignalSpy ids(rig.hyv.get(), &HyvDevice::idAvail);
    rig.hyv->reqFullStatus();
    QVERIFY(rig.hyv->isFullStatusPending());
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
    QVERIFY(!rig.hyv->isFullStatusPending());
    QByteArrayList expected;
    // Keys and wire lines differ for indexed values, so queryText() converts them: a key such as
    // "ZQAD:2" is asked as "ZQAD? 2".
    for (const QByteArray &key : HyvDevice::fullStatusKeys(family))
        expected << HyvDevice::queryText(key);
    QCOMPARE(expected.size(), queries);
    // Cut to the expected length, since replies of the sweep can bring further queries after it.
    QCOMPARE(rig.peer.lines.mid(0, queries), expected);
    QCOMPARE(rig.peer.overlappingQueries, 0);
    QCOMPARE(ids.first().first().toString(), QStringLiteral("KVB_HYV100,S/N:12345,V.1.000"));
    QCOMPARE(rig.hyv->params()->valueAsInt("ZQTT", 0), -4);
    QCOMPARE(rig.hyv->params()->systemMode(), 8);
}

void TestHyvDevice::bulkMeasurement_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArrayList>("batch");

    // Families differ in order as well as in content. Family 80 asks gauge channel 2 last of the
    // three instead of first, and family 40 leaves it out along with ZQTA to ZQTD.
    const QByteArrayList plain = {"ZQAD? 2", "ZQAD? 0", "ZQAD? 3", "ZQTT?", "ZQTA?",
                                  "ZQTB?",   "ZQTC?",   "ZQTD?",   "ZQHZ?", "ZQCU?"};
    QTest::newRow("plain") << 10 << plain;
    QTest::newRow("HT") << 60 << plain;
    QTest::newRow("LT") << 40 << QByteArrayList {"ZQAD? 0", "ZQAD? 3", "ZQTT?", "ZQHZ?", "ZQCU?"};
    QTest::newRow("PM") << 80 << QByteArrayList {"ZQAD? 0", "ZQAD? 3", "ZQAD? 2", "ZQTT?", "ZQTA?",
                                                 "ZQTB?",   "ZQTC?",   "ZQTD?",   "ZQHZ?", "ZQCU?"};
}

void TestHyvDevice::bulkMeasurement()
{
    QFETCH(int, family);
    QFETCH(QByteArrayList, batch);

    Rig rig;
    QVERIFY(rig.open(family));
    rig.peer.setResponder(analyzerAnswer);
    QSignalSpy released(rig.hyv.get(), &Device::releaseBulkRW);
    QSignalSpy measured(rig.hyv.get(), &HyvDevice::bulkMeasAvail);
    // Two spies would show that both signals came but not which came first. The shared list
    // records this: 1 for the release, 2 for the measurement.
    QList<int> order;
    connect(rig.hyv.get(), &Device::releaseBulkRW, this, [&order] { order << 1; });
    connect(rig.hyv.get(), &HyvDevice::bulkMeasAvail, this, [&order] { order << 2; });
    rig.hyv->reqBulkMeas();
    QTRY_COMPARE(measured.size(), 1);
    // The bulk transfer is released before the values are announced, so a slot that reacts to the
    // announcement finds it free.
    QCOMPARE(order, (QList<int> {1, 2}));
    // Compared in full, so the batch may not bring any additional lines by the time it ends.
    QCOMPARE(rig.peer.lines, batch);
    QCOMPARE(rig.peer.overlappingQueries, 0);
    QVERIFY(!rig.hyv->isBulkMeasPending());
    QCOMPARE(rig.hyv->params()->valueAsInt("ZQTT", 0), -4);
}

void TestHyvDevice::secondBulkMeasurementWhileOneRuns()
{
    Rig rig;
    QVERIFY(rig.open(40));
    rig.peer.setResponder(analyzerAnswer);
    QSignalSpy released(rig.hyv.get(), &Device::releaseBulkRW);
    QSignalSpy measured(rig.hyv.get(), &HyvDevice::bulkMeasAvail);
    const QByteArrayList batch = {"ZQAD? 0", "ZQAD? 3", "ZQTT?", "ZQHZ?", "ZQCU?"};
    rig.hyv->reqBulkMeas();
    rig.hyv->reqBulkMeas();
    // The whole batch again behind the first; the first reply to the last key
    // ends the measurement.
    QTRY_COMPARE(rig.peer.lines.size(), 10);
    // The tenth line has been written but its reply may still be under way. The pause lets it
    // arrive, so that a second completion signal would be seen.
    QTest::qWait(100);
    QCOMPARE(rig.peer.lines, batch + batch);
    // Two requests end in one announcement and one release, so a caller must not count on one
    // signal for each call.
    QCOMPARE(measured.size(), 1);
    QCOMPARE(released.size(), 1);
    QVERIFY(!rig.hyv->isBulkMeasPending());
    QCOMPARE(rig.peer.overlappingQueries, 0);
}

void TestHyvDevice::scriptLinesAndEmbeddedRga()
{
    Rig rig;
    QVERIFY(rig.open(10));
    rig.peer.setResponder(analyzerAnswer);
    QByteArray mnemonic;
    bool isQuery = false;
    // The mnemonic and the query flag are output arguments. The typed line is accepted in lower
    // case and the mnemonic comes back in upper case without the question mark.
    QVERIFY(rig.hyv->isValidScriptCmd("zmod?", mnemonic, isQuery));
    QCOMPARE(mnemonic, QByteArray("ZMOD"));
    QVERIFY(isQuery);
    QVERIFY(!rig.hyv->isValidScriptCmd("ZMOD 3", mnemonic, isQuery));
    QVERIFY(rig.hyv->isValidScriptCmd("ZMST", mnemonic, isQuery));
    // Uses the mnemonic that the call just before has filled in, so ZMST is valid and at the same
    // time on the restricted list.
    QVERIFY(HyvDevice::restrictedCmds().contains(mnemonic));

    // Without a built-in RGA driver an RGA line is dropped.
    rig.hyv->sendScriptCmd("mi?");
    rig.hyv->reqEmbeddedRgaId();
    // The repeated request is deliberate: while the first is outstanding the second adds nothing,
    // so one ID? is written.
    rig.hyv->reqEmbeddedRgaId();
    QTRY_COMPARE(rig.hyv->params()->value("ID"), QByteArray("KVBMSQ100VER0.00SN99999"));
    // The exact comparison covers the script line as well: "mi?" must not have reached the
    // analyzer.
    QCOMPARE(rig.peer.lines, QByteArrayList {"ID?"});
}

// Supplies main() with the application object and event loop that sockets and timers need. The moc
// include after it is required because a class with Q_OBJECT is defined in a source file instead
// of a header.
QTEST_MAIN(TestHyvDevice)
#include "tst_hyvdevice.moc"
