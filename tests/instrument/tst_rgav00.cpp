/*
 * Tests the RGA driver against a scripted peer on a loopback TCP connection. A Link holds the
 * peer, the client socket, the communication timer, the activity number shared with the driver,
 * and the driver itself. A test queues commands, compares the bytes the peer has received since
 * the connection began, and sends replies by hand or through a responder such as
 * simulatorAnswer(). Replies are either text ending in a carriage return or raw four-byte values,
 * and the driver matches them to its awaited queries in order. Scans, retries, time-outs and port
 * sharing are all checked through that exchange, the driver's signals and its parameters.
 */
#include "instrument/RgaV00.h"
#include "instrument/RgaV00Params.h"

#include "common/DelayedRelease.h"
#include "common/MessageCapture.h"
#include "common/ScriptedPeer.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {

// Identification and answer forms of the small simulator.
const QByteArray standardId = "KVBMSQ100VER0.00SN99999";
// Differs from the standard identification in "CSQ" for "MSQ"; tests that pass it also build the
// driver with the model "CSQ100".
const QByteArray cisId = "KVBCSQ100VER0.00SN99999";

// A text reply ends with a line feed and then a carriage return. The driver takes the reply when
// the carriage return comes, so a reply cut off before it stays incomplete.
QByteArray textAnswer(const QByteArray &value)
{
    return value + "\n\r";
}

// Real values carry six decimals: 1.5 is sent as "1.500000". The parameter set keeps this text as
// it came, which is why tests compare with the long form.
QByteArray realAnswer(double value)
{
    return QByteArray::number(value, 'f', 6) + "\n\r";
}

// Four bytes for each value, least significant first whatever the byte order of the host: 500000
// becomes 20 a1 07 00. Nothing marks the end, so the receiver has to know how many values to
// expect.
QByteArray binaryValues(const QList<qint32> &values)
{
    QByteArray bytes;
    for (qint32 value : values) {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    }
    return bytes;
}

// The answers of a freshly started simulated V00 instrument.
QByteArray simulatorAnswer(const QByteArray &line, const QByteArray &identity, int &address)
{
    // Settings are not simulated: a query gives these fixed values however the driver has set them
    // before.
    static const QMap<QByteArray, QByteArray> integers
        = {{"er", "0"},  {"hv", "0"},   {"ee", "70"},   {"ie", "1"},   {"mf", "100"},
           {"mi", "1"},  {"mo", "1"},   {"mv", "1400"}, {"nf", "4"},   {"sa", "10"},
           {"vf", "90"}, {"di", "115"}, {"ce", "1"},    {"ap", "991"}, {"hp", "100"}};
    static const QMap<QByteArray, double> reals
        = {{"fl", 1.0}, {"mg", 1.0}, {"sp", 0.1}, {"st", 0.01}, {"rs", 1000}, {"ri", 0}, {"ds", 0}};
    // "xa" with a number selects an address and has no answer of its own. The address is held by
    // the caller, since later "xa?" and "xv?" lines depend on it.
    if (line.startsWith("xa") && !line.endsWith('?')) {
        address = line.mid(2).toInt();
        return {};
    }
    // Any other line that is not a query is taken in silence.
    if (!line.endsWith('?'))
        return {};
    const QByteArray name = line.left(line.size() - 1);
    if (name == "id")
        return textAnswer(identity);
    if (name == "xa")
        return textAnswer(QByteArray::number(address));
    // The value tells which address was selected: address 4 gives "4000.000000". A driver that
    // reads before selecting would store the wrong number.
    if (name == "xv")
        return realAnswer(address * 1000.0);
    if (integers.contains(name))
        return textAnswer(integers.value(name));
    if (reals.contains(name))
        return realAnswer(reals.value(name));
    // An unknown query gets an empty result, which stands for no answer.
    return {};
}

} // namespace

// One driver on a loopback link, as the link owner would set it up.
struct Link
{
    // Connects both ends before the driver is made: the client by a blocking wait, the peer
    // through the event loop that QTRY_VERIFY runs. The timer's 60 s exceed the waits in the
    // tests, so a time-out occurs only where a test shortens the interval or calls the driver's
    // handler itself.
    explicit Link(const QString &model = QStringLiteral("MSQ100"))
    {
        client.connectToHost(QHostAddress::LocalHost, peer.port());
        client.waitForConnected(5000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 5000);
        commTimer.setSingleShot(true);
        commTimer.setInterval(60000);
        driver = std::make_unique<RgaV00>(model, &current, mode);
        driver->setCommTimer(&commTimer);
        driver->setLinkState(LoggedIn);
    }

    // Stores an identification as if its reply had come. Limits such as the largest mass are taken
    // from it, so tests of limits call this first.
    void identify(const QByteArray &identity) { driver->params()->setValue("id", identity); }

    ScriptedPeer peer;
    QTcpSocket client;
    // The driver holds the address of this pointer. A test can therefore exchange or clear the
    // device under a living driver, as portReadiness() does.
    QIODevice *current = &client;
    // The activity, read and written by both sides. In these tests 0 is idle, 1 degassing, 2 an
    // analog scan, 3 a histogram scan, 4 a run over single masses and 7 the electrometer
    // calibration. A test sets it before starting a scan, and the driver sets it back to 0 at the
    // end.
    int mode = 0;
    QTimer commTimer;
    // Last member, so it is destroyed before the timer, the activity number and the socket it
    // refers to.
    std::unique_ptr<RgaV00> driver;
};

// The received bytes are compared as one growing string. A lacking line, a repeated one and a
// wrong order all show up, and so does a line sent before the reply it should have waited for.
class TestRgaV00 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void settingsWithReadBack();
    void refusedCommands_data();
    void refusedCommands();
    void secretLinesMasked_data();
    void secretLinesMasked();
    void scanInOddChunks_data();
    void scanInOddChunks();
    void scanTakesOnlyExpectedValues();
    void invalidScanCountDiscardsScan_data();
    void invalidScanCountDiscardsScan();
    void zeroScanCountExpectsOneValue();
    void scanTimeoutGivesUp();
    void nonFiniteReplyInvalid_data();
    void nonFiniteReplyInvalid();
    void overlongReplyDropped();
    void scanAbortedByStop();
    void discardReportsScanMode();
    void statusByteQueriesErrorsFirst();
    void statusByteRange_data();
    void statusByteRange();
    void scanRequestsThatSendNothing();
    void factoryTune();
    void fullStatus_data();
    void fullStatus();
    void fullStatusEndsWithItsLastReply_data();
    void fullStatusEndsWithItsLastReply();
    void retryAfterInvalidReplies();
    void spentRetriesReachTheUserOnce();
    void retryAfterTimeout_data();
    void retryAfterTimeout();
    void noRetryWhenIdleOrInitializing();
    void scanTimeoutDiscardsAndRetries();
    void heartbeat();
    void degasStopGoesFirst();
    void degasAndCalibrationEndRestartPump();
    void singleMassAndMultiMass();
    void totalPressure();
    void queueEmptyError();
    void parameterOperations();
    void filamentOnCurrent();
    void cisInitialSettings();
    void calibrationCommandRecognised();
    void wireForms_data();
    void wireForms();
    void portRequests();
    void queryHelpers();
    void cisParameterReplies();
    void resetCommunication();
    void portReadiness();
    void cisSensitivityParameter_data();
    void cisSensitivityParameter();
    void delayKeepsEventsFlowing();
};

void TestRgaV00::construction()
{
    Link link;
    QCOMPARE(link.driver->rtti(), 100);
    QCOMPARE(link.driver->portType(), int(Device::TcpPortType));
    QCOMPARE(link.driver->params()->rtti(), 101);
    // The "CSQ100" model below has three more keys, 41 in all; the sets are filled with keys at
    // construction, before any reply.
    QCOMPARE(link.driver->params()->values().size(), 38);
    QCOMPARE(link.driver->filamentOnEmissionCurrent(), 1.0);
    QCOMPARE(link.driver->scanBuffer()->size(), 8000);

    Link cis(QStringLiteral("CSQ100"));
    QCOMPARE(cis.driver->params()->values().size(), 41);
    QCOMPARE(cis.driver->filamentOnEmissionCurrent(), 0.05);

    int mode = 0;
    QIODevice *none = nullptr;
    // QTest::ignoreMessage also demands the message: a test fails if the announced text does not
    // come. It has to stand before the call that logs.
    QTest::ignoreMessage(QtCriticalMsg, "Unrecognized ioDevice type QObject(0x0)");
    RgaV00 detached(QStringLiteral("MSQ100"), &none, mode);
    QCOMPARE(detached.portType(), int(Device::OtherPort));

    // A serial link gets the input/output unlock timer instead of the heartbeat.
    QSerialPort serial;
    QIODevice *serialPort = &serial;
    RgaV00 onSerial(QStringLiteral("MSQ100"), &serialPort, mode);
    QCOMPARE(onSerial.portType(), int(Device::SerialPortType));
    QList<int> intervals;
    // The timers are reached as child objects and told apart by their intervals alone: 100 ms for
    // the unlock timer and 20000 ms for the heartbeat.
    for (const QTimer *timer : onSerial.findChildren<QTimer *>())
        intervals << timer->interval();
    QVERIFY(intervals.contains(100));
    QVERIFY(!intervals.contains(20000));
    intervals.clear();
    for (const QTimer *timer : link.driver->findChildren<QTimer *>())
        intervals << timer->interval();
    QVERIFY(intervals.contains(20000));
    QVERIFY(!intervals.contains(100));
}

// A set command is followed at once by the query that reads the value back, and the next command
// waits until both replies are in. "ee" and "fl" are answered with a status byte, awaited as "er",
// before the read-back; "mi" has the read-back alone, so a single answer completes it.
void TestRgaV00::settingsWithReadBack()
{
    Link link;
    QSignalSpy energy(link.driver.get(), &RgaDevice::electronEnergyChanged);
    QSignalSpy emission(link.driver.get(), &RgaDevice::electronEmissionCurrentChanged);
    QSignalSpy sent(link.driver.get(), &RgaDevice::sent);
    QSignalSpy waiting(link.driver.get(), &Device::waitingReply);

    link.driver->setElectronEnergy(70);
    link.driver->setEmissionCurrent(0.5);
    link.driver->setInitialMass(5);
    QTRY_COMPARE(link.peer.received, QByteArray("ee70\ree?\r"));
    // Checked after the first pair has reached the peer: the other two settings are still queued,
    // without their read-back queries, which are added on sending.
    QCOMPARE(link.driver->pendingCommands(), QByteArrayList({"fl0.50", "mi5"}));
    QCOMPARE(link.driver->awaitedReplies(), QByteArrayList({"er", "ee"}));

    // The status byte and the read-back arrive in one piece.
    link.peer.send(textAnswer("0") + textAnswer("70"));
    QTRY_COMPARE(link.peer.received, QByteArray("ee70\ree?\rfl0.50\rfl?\r"));
    QCOMPARE(energy.size(), 1);
    QCOMPARE(energy.at(0).at(0).toInt(), 70);

    // A text reply in two pieces is taken once its carriage return arrives.
    link.peer.send("0\n\r0.50");
    QTest::qWait(50);
    // The status byte was complete, but "0.50" has no carriage return yet. Reporting it now would
    // pass on a number cut short; the rest turns it into "0.500000".
    QCOMPARE(emission.size(), 0);
    link.peer.send("0000\n\r");
    QTRY_COMPARE(link.peer.received, QByteArray("ee70\ree?\rfl0.50\rfl?\rmi5\rmi?\r"));
    QCOMPARE(emission.size(), 1);
    QCOMPARE(emission.at(0).at(0).toDouble(), 0.5);
    link.peer.send(textAnswer("5"));
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    QCOMPARE(link.driver->params()->initialMass(), 5);
    QCOMPARE(link.driver->params()->value("fl"), QByteArray("0.500000"));

    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("ee70"));
    QCOMPARE(sent.at(1).at(0).toByteArray(), QByteArray("ee?"));
    QCOMPARE(waiting.at(0).at(0).toByteArray(), QByteArray("er"));
    QCOMPARE(waiting.at(1).at(0).toByteArray(), QByteArray("ee"));
    // Nothing is awaited any more, so the timer must have stopped.
    QVERIFY(!link.commTimer.isActive());
}

// These lines are refused before anything is written: values outside the range or not numeric, a
// query of a command that has none, a set of one that can only be queried, and an unknown name.
// The messages give the mnemonic and the argument separately.
void TestRgaV00::refusedCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("log");

    QTest::newRow("ie out of range")
        << QByteArray("ie2") << QByteArray("Invalid parameter for \"ie\" \"2\"");
    QTest::newRow("ds above") << QByteArray("ds2.56")
                              << QByteArray("Invalid parameter for \"ds\" \"2.56\"");
    QTest::newRow("not a number") << QByteArray("ee seventy")
                                  << QByteArray("Invalid parameter for \"ee\" \"seventy\"");
    QTest::newRow("sp star") << QByteArray("sp*")
                             << QByteArray("Invalid parameter for \"sp\" \"*\"");
    QTest::newRow("mf default") << QByteArray("mf0")
                                << QByteArray("Invalid parameter for \"mf\" \"0\"");
    QTest::newRow("query of sc") << QByteArray("sc?")
                                 << QByteArray("Invalid query command: \"sc\"");
    QTest::newRow("set of er") << QByteArray("er5")
                               << QByteArray("Invalid set command \"er\" \"5\"");
    QTest::newRow("unknown") << QByteArray("zz?") << QByteArray("Command \"zz?\" is not supported");
}

void TestRgaV00::refusedCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, log);
    Link link;
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    // Announced before the call because the refusal is logged inside queueCommand(); the error
    // count is checked straight after it, without running the event loop.
    QTest::ignoreMessage(QtCriticalMsg, log.constData());
    link.driver->queueCommand(command);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), int(LinkError::InvalidCommand));
    QCOMPARE(errors.at(0).at(1).toString(), QString::fromLatin1(command));
    // Gives a line sent by mistake time to reach the peer before its absence is checked.
    QTest::qWait(50);
    QCOMPARE(link.peer.received, QByteArray());
    QVERIFY(link.driver->awaitedReplies().isEmpty());
}

void TestRgaV00::secretLinesMasked_data()
{
    QTest::addColumn<QByteArray>("line");
    // The secret contains a colon and a blank, which these lines also use as separators. A mask
    // that began at the last blank would leave "se:cr" in view, and that is the text searched for.
    QTest::newRow("series Z20 password set") << QByteArray("ETHernet:PASSWORD se:cr et");
    QTest::newRow("series Z20 password query") << QByteArray("ETHernet:PASSWORD? se:cr et");
    QTest::newRow("series Z20 login") << QByteArray("ETHernet:LOGIN se:cr et");
    QTest::newRow("adapter password") << QByteArray("ZPPW se:cr et");
}

// These lines belong to other devices and are refused here. Both the error signal and the log
// quote a refused line, so both must hide what follows the command.
void TestRgaV00::secretLinesMasked()
{
    QFETCH(QByteArray, line);
    Link link;
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    MessageCapture capture;
    link.driver->sendCommand(line);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), int(LinkError::InvalidCommand));
    QVERIFY(!errors.at(0).at(1).toString().contains(QStringLiteral("se:cr")));
    // Set by a critical message with asterisks. Without it the test would also pass for a driver
    // that logged nothing about the refusal.
    bool masked = false;
    for (const auto &message : MessageCapture::messages()) {
        QVERIFY2(!message.second.contains(QStringLiteral("se:cr")), qPrintable(message.second));
        masked |= message.first == QtCriticalMsg && message.second.contains(QStringLiteral("***"));
    }
    QVERIFY(masked);
    QVERIFY(link.peer.received.isEmpty());
}

void TestRgaV00::scanInOddChunks_data()
{
    QTest::addColumn<int>("activity");
    QTest::addColumn<QList<int>>("chunks");
    // The pieces add up to the 1004 bytes of the scan but do not fall on multiples of four, so
    // single values are split between chunks. In the second row the first value is spread over all
    // four pieces.
    QTest::newRow("analog") << 2 << QList<int> {3, 500, 501};
    QTest::newRow("histogram") << 3 << QList<int> {1, 1, 1, 1001};
}

// The driver asks for the number of points first and starts the scan when it knows it. The peer
// answers 250 and the instrument sends one value more, so 251 values or 1004 bytes are expected.
void TestRgaV00::scanInOddChunks()
{
    QFETCH(int, activity);
    QFETCH(QList<int>, chunks);
    Link link;
    QSignalSpy started(link.driver.get(), &RgaDevice::scanStarted);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);

    // Set before the start: a scan whose activity does not match is not sent.
    link.mode = activity;
    const bool analog = activity == 2;
    analog ? link.driver->startAnalogScan() : link.driver->startHistogramScan();
    const QByteArray count = analog ? "ap?\r" : "hp?\r";
    const QByteArray scan = analog ? "sc1\r" : "hs1\r";
    QTRY_COMPARE(link.peer.received, count);
    link.peer.send(textAnswer("250"));
    QTRY_COMPARE(link.peer.received, count + scan);

    // Each value is different and the first is negative, so a shift by a byte or a lost sign
    // shows. They run from -7 to 249993, which a float still holds exactly.
    QList<qint32> values;
    for (int i = 0; i < 251; ++i)
        values << i * 1000 - 7;
    const QByteArray stream = binaryValues(values);
    QCOMPARE(stream.size(), 1004);
    int offset = 0;
    for (int size : chunks) {
        link.peer.send(stream.mid(offset, size));
        offset += size;
        // Lets the driver read each piece by itself; without the pause the pieces could arrive as
        // one chunk.
        QTest::qWait(20);
        if (offset < stream.size())
            QCOMPARE(finished.size(), 0);
    }
    QTRY_COMPARE(finished.size(), 1);
    // A second wait after the first signal, to catch a scan that is reported finished twice.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).at(1).toInt(), activity);
    QCOMPARE(finished.at(0).at(1).toInt(), activity);
    const ICVector *buffer = link.driver->scanBuffer();
    QCOMPARE(buffer->size(), 251);
    QCOMPARE(buffer->first(), -7.0f);
    QCOMPARE(buffer->last(), 250 * 1000.0f - 7);
    // The driver sets the activity back when the scan is complete, and stores the number of values
    // received under the command's name.
    QCOMPARE(link.mode, 0);
    QCOMPARE(processed.last().at(0).toByteArray(), QByteArray(analog ? "sc" : "hs"));
    QCOMPARE(link.driver->params()->value(analog ? "sc" : "hs"), QByteArray("251"));
}

// The end of a scan is known by count alone. With the answer 2 the driver expects three values, 12
// bytes, and the two bytes behind them belong to a text reply. They must stay in the buffer until
// the missing carriage return comes and then be read as "8".
void TestRgaV00::scanTakesOnlyExpectedValues()
{
    Link link;
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    link.mode = 3;
    link.driver->startHistogramScan();
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\r"));
    link.peer.send(textAnswer("2"));
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\rhs1\r"));
    // Asked during the scan, so it stays queued; the peer sees the line after the scan has
    // finished.
    link.driver->queryStatus();
    // Three values, then the first bytes of the next reply in the same chunk.
    link.peer.send(binaryValues({10, 20, 30}) + "8\n");
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(link.driver->scanBuffer()->size(), 3);
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\rhs1\rer?\r"));
    link.peer.send("\r");
    QTRY_COMPARE(link.driver->params()->value("er"), QByteArray("8"));
}

void TestRgaV00::invalidScanCountDiscardsScan_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::newRow("negative") << QByteArray("-5");
    QTest::newRow("text") << QByteArray("abc");
    // 100 AMU at 25 steps per AMU: 2500 points and the end value at most.
    QTest::newRow("beyond the largest scan") << QByteArray("2501");
    QTest::newRow("fifty million") << QByteArray("50000000");
    // One more value than the count is expected, and adding it here would overflow an int.
    QTest::newRow("largest int") << QByteArray("2147483647");
}

void TestRgaV00::invalidScanCountDiscardsScan()
{
    QFETCH(QByteArray, count);
    Link link;
    // The largest permitted count follows from the mass range, and the range from the
    // identification, so this has to be known before the scan.
    link.identify(standardId);
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    QSignalSpy started(link.driver.get(), &RgaDevice::scanStarted);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    link.mode = 2;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\r"));
    link.peer.send(textAnswer(count));
    // A bad count discards the attempt but not the activity: the mode stays 2, the count is asked
    // again without a reset, and the scan goes on with the next good answer.
    QTRY_COMPARE(discarded.size(), 1);
    QCOMPARE(discarded.at(0).at(0).toInt(), 2);
    // The count is asked again; the scan itself was never started.
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\rap?\r"));
    QCOMPARE(started.size(), 0);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(link.mode, 2);

    link.peer.send(textAnswer("3"));
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\rap?\rsc1\r"));
    link.peer.send(binaryValues({1, 2, 3, 4}));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(link.driver->scanBuffer()->size(), 4);
}

// With a count of zero the end value is still sent, so the driver must wait for four bytes. The
// pause before sending them shows that it does not finish on the count alone.
void TestRgaV00::zeroScanCountExpectsOneValue()
{
    Link link;
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    link.mode = 3;
    link.driver->startHistogramScan();
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\r"));
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\rhs1\r"));
    QTest::qWait(50);
    QCOMPARE(finished.size(), 0);
    link.peer.send(binaryValues({42}));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(link.driver->scanBuffer()->size(), 1);
}

void TestRgaV00::scanTimeoutGivesUp()
{
    Link link;
    // Answers the count and the reset but never the scan itself, so each attempt runs into a
    // time-out.
    link.peer.setResponder([](const QByteArray &line) {
        return line == "ap?" ? textAnswer("3") : line == "in0" ? textAnswer("0") : QByteArray();
    });
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    link.mode = 2;
    link.driver->startAnalogScan();
    // The first attempt and three retries; then the scan stops for good.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        // The time-out is triggered by hand, so the scan command must have been sent and be
        // awaited before each call; called too early it would hit another command.
        QTRY_COMPARE(link.peer.received.count("sc1\r"), attempt);
        QTRY_VERIFY(link.driver->awaitedReplies().contains("sc"));
        // True for the first three calls, which discard the scan and send it again. The fourth
        // discards it too but returns false, and the activity goes back to 0.
        QCOMPARE(link.driver->retryOnCommTimeout(), attempt <= 3);
        QCOMPARE(discarded.size(), attempt);
    }
    QCOMPARE(link.mode, 0);
    QTest::qWait(100);
    QCOMPARE(link.peer.received.count("sc1\r"), 4);
    QVERIFY(!link.driver->isScanBusy());
}

// Number parsing such as strtod accepts these words, so a check that the text converts to a number
// does not refuse them.
void TestRgaV00::nonFiniteReplyInvalid_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("nan") << QByteArray("nan");
    QTest::newRow("inf") << QByteArray("inf");
    QTest::newRow("-inf") << QByteArray("-inf");
}

void TestRgaV00::nonFiniteReplyInvalid()
{
    QFETCH(QByteArray, reply);
    Link link;
    QSignalSpy emission(link.driver.get(), &RgaDevice::electronEmissionCurrentChanged);
    link.driver->queueCommand("fl?");
    QTRY_COMPARE(link.peer.received, QByteArray("fl?\r"));
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable(QStringLiteral("Received invalid value \"%1\" for \"fl\"")
                                        .arg(QString::fromLatin1(reply))));
    link.peer.send(textAnswer(reply));
    // An invalid reply is followed by the reset "in0". The value is neither reported nor stored,
    // so the parameter stays empty.
    QTRY_COMPARE(link.peer.received, QByteArray("fl?\rin0\r"));
    QCOMPARE(emission.size(), 0);
    QVERIFY(link.driver->params()->value("fl").isEmpty());
}

// A text reply without its end must not grow without limit. 12288 digits give one error; the rest
// up to the carriage return is dropped too, and the query stays awaited. The next complete reply
// is then taken as its answer, without a reset or a new query.
void TestRgaV00::overlongReplyDropped()
{
    Link link;
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    link.driver->queueCommand("fl?");
    QTRY_COMPARE(link.peer.received, QByteArray("fl?\r"));
    const QByteArray flood(4096, '1');
    for (int i = 0; i < 3; ++i)
        link.peer.send(flood);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), int(LinkError::UnexpectedData));
    link.peer.send(flood + "\n\r");
    QTest::qWait(50);
    QVERIFY(link.driver->params()->value("fl").isEmpty());
    link.peer.send(realAnswer(1.5));
    QTRY_COMPARE(link.driver->params()->value("fl"), QByteArray("1.500000"));
    QCOMPARE(errors.size(), 1);
}

// A scan is stopped by setting the activity to 0; the driver notices it when the next data arrive.
// It then sends "mr0" and asks for the status byte, whose reply marks the end of the data still
// under way.
void TestRgaV00::scanAbortedByStop()
{
    Link link;
    QSignalSpy aborted(link.driver.get(), &RgaDevice::scanAborted);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);
    link.mode = 3;
    link.driver->startHistogramScan();
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\r"));
    link.peer.send(textAnswer("99"));
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\rhs1\r"));
    link.peer.send(binaryValues({1, 2, 3}));
    QTRY_COMPARE(link.driver->scanBuffer()->size(), 3);
    link.mode = 0;
    link.peer.send(binaryValues({4}));
    QTRY_COMPARE(aborted.size(), 1);
    // The signal names the scan that was stopped, 3, although the shared activity is already 0.
    // The driver therefore has to remember the kind of scan by itself.
    QCOMPARE(aborted.at(0).at(1).toInt(), 3);
    QCOMPARE(link.driver->scanBuffer()->size(), 4);
    QTRY_COMPARE(link.peer.received, QByteArray("hp?\rhs1\rmr0\rer?\r"));
    // Trailing data, then the status byte that answers the stop.
    link.peer.send(binaryValues({5, 6}));
    QTest::qWait(50);
    // Eight bytes of late scan data must neither enter the buffer nor pass for the status byte.
    // The scan counts as busy until the real reply comes.
    QVERIFY(link.driver->isScanBusy());
    link.peer.send(textAnswer("0"));
    QTRY_VERIFY(!link.driver->isScanBusy());
    QTRY_COMPARE(processed.last().at(0).toByteArray(), QByteArray("hs"));
}

void TestRgaV00::discardReportsScanMode()
{
    Link link;
    QSignalSpy aborted(link.driver.get(), &RgaDevice::scanAborted);
    // Without a scan there is nothing to discard, so no signal may come.
    link.driver->discardScan();
    QCOMPARE(aborted.size(), 0);

    link.mode = 2;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\r"));
    link.peer.send(textAnswer("9"));
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\rsc1\r"));
    link.peer.send(binaryValues({1}));
    QTRY_VERIFY(link.driver->isScanBusy());
    link.driver->discardScan();
    // The signal comes within the call and carries the activity as it was, although the driver has
    // already set the shared one back to 0.
    QCOMPARE(aborted.size(), 1);
    QCOMPARE(aborted.at(0).at(1).toInt(), 2);
    QCOMPARE(link.mode, 0);
}

// A status byte with error bits makes the driver ask for the details, and these queries go ahead
// of commands already queued. Here 10 is 8 + 2, two bits, which leads to "em?" and "ef?" before
// the waiting "mi?" and "mf?".
void TestRgaV00::statusByteQueriesErrorsFirst()
{
    Link link;
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    link.driver->queryStatus();
    link.driver->queueCommand("mi?");
    link.driver->queueCommand("mf?");
    QTRY_COMPARE(link.peer.received, QByteArray("er?\r"));
    link.peer.send(textAnswer("10"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rem?\r"));
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rem?\ref?\r"));
    link.peer.send(textAnswer("128"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rem?\ref?\rmi?\r"));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), int(LinkError::V00Status));
    // Only the second error byte is not zero, so one error comes. Its text packs two numbers into
    // one, 2 * 65536 + 128 = 131200.
    QCOMPARE(errors.at(0).at(1).toString(), QString::number(2 * 65536 + 128));
    link.peer.send(textAnswer("1"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rem?\ref?\rmi?\rmf?\r"));
    link.peer.send(textAnswer("100"));
    // The last query was not queued by the test. The driver adds it by itself, behind the commands
    // that were waiting.
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rem?\ref?\rmi?\rmf?\rfl?\r"));

    // A zero status byte sets every error byte back to 0.
    link.peer.send(realAnswer(1.0));
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    link.driver->queryStatus();
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.driver->params()->value("ef"), QByteArray("0"));
    QCOMPARE(link.driver->params()->value("ec"), QByteArray("0"));
}

// Tests both ends of what a status byte may be: 0 and 123 pass, -1 and 124 do not. The row "1a"
// shows that leading digits are not enough for a number.
void TestRgaV00::statusByteRange_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("zero") << QByteArray("0") << true;
    QTest::newRow("all error bits") << QByteArray("123") << true;
    QTest::newRow("above the error bits") << QByteArray("124") << false;
    QTest::newRow("negative") << QByteArray("-1") << false;
    QTest::newRow("not a number") << QByteArray("1a") << false;
}

void TestRgaV00::statusByteRange()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, accepted);
    Link link;
    link.driver->queryStatus();
    QTRY_COMPARE(link.peer.received, QByteArray("er?\r"));
    // The message is announced for the refused rows alone, because an announced message that does
    // not come would fail the accepted ones.
    if (!accepted) {
        QTest::ignoreMessage(
            QtCriticalMsg,
            QByteArray("Received invalid value \"" + status + "\" for \"er\"").constData());
    }
    link.peer.send(textAnswer(status));
    if (accepted) {
        QTRY_COMPARE(link.driver->params()->value("er"), status);
        QTest::qWait(50);
        QVERIFY(!link.peer.received.contains("in0"));
        return;
    }
    // Refused: the instrument's buffer is reset and the query asked again.
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rin0\r"));
    QVERIFY(link.driver->params()->value("er").isEmpty());
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rin0\rer?\r"));
}

// A scan starts only when the shared activity names its own kind. With 0, or with the activity of
// the other scan, the call returns without a command and without an error. The triggered scans, by
// contrast, report an error each time.
void TestRgaV00::scanRequestsThatSendNothing()
{
    Link link;
    link.driver->startAnalogScan();
    link.driver->startHistogramScan();
    link.mode = 3;
    link.driver->startAnalogScan();
    link.mode = 2;
    link.driver->startHistogramScan();

    // This series has no trigger input.
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    link.driver->startTriggeredAnalogScan(1, 1000);
    link.driver->startTriggeredHistogramScan(1, 1000);
    QCOMPARE(errors.size(), 2);
    for (const QList<QVariant> &error : std::as_const(errors)) {
        QCOMPARE(error.at(0).toInt(), int(LinkError::UnsupportedOperation));
        QCOMPARE(error.at(1).toString(), QStringLiteral("This RGA does not support trigger-scan"));
    }
    QTest::qWait(60);
    QCOMPARE(link.peer.received, QByteArray());
    QVERIFY(link.driver->pendingCommands().isEmpty());
}

// Each "*" line loads a factory value and is followed by its read-back query; the next pair waits
// for that reply. The signal for "rs" comes last and therefore shows that the whole sequence is
// through.
void TestRgaV00::factoryTune()
{
    Link link;
    QSignalSpy dcIntercept(link.driver.get(), &RgaDevice::dcInterceptChanged);
    QSignalSpy rfSlope(link.driver.get(), &RgaDevice::rfSlopeChanged);
    int address = 0;
    link.peer.setResponder(
        [&address](const QByteArray &line) { return simulatorAnswer(line, standardId, address); });
    link.driver->loadFactoryTune();
    QTRY_COMPARE(link.peer.received, QByteArray("di*\rdi?\rds*\rds?\rri*\rri?\rrs*\rrs?\r"));
    QTRY_COMPARE(rfSlope.size(), 1);
    QCOMPARE(dcIntercept.at(0).at(0).toDouble(), 115.0);
    QCOMPARE(rfSlope.at(0).at(0).toDouble(), 1000.0);
}

void TestRgaV00::fullStatus_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<QByteArray>("wire");

    // Both models begin with the same queries; they differ in what follows.
    const QByteArray common
        = "er?\rfl?\rhv?\rid?\ree?\rie?\rmf?\rmg?\rmi?\rmo?\rmv?\rnf?\rsa?\rvf?\r";
    QTest::newRow("standard") << "MSQ100" << standardId
                              << common + "sp?\rst?\rrs?\rri?\rds?\rdi?\rce?\r";
    // A parameter of this ion source is read in three steps: "xa1" selects the address, "xa?"
    // confirms it and "xv?" reads the value. Parameter 5 is written first, with "xv3", and must be
    // selected again before it is read back.
    QTest::newRow("closed ion source") << "CSQ100" << cisId
                                       << common
            + "rs?\rri?\rds?\rdi?\r"
              "xa1\rxa?\rxv?\rxa2\rxa?\rxv?\rxa3\rxa?\rxv?\rxa4\rxa?\rxv?\rce?\r"
              "xa5\rxa?\rxv3\rxa5\rxa?\rxv?\r";
}

// Runs the whole start-up sequence against the simulator and compares every byte sent, so a change
// in the order of the queries fails here too.
void TestRgaV00::fullStatus()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, identity);
    QFETCH(QByteArray, wire);
    Link link(model);
    QSignalSpy ready(link.driver.get(), &RgaDevice::fullStatusReady);
    QSignalSpy ids(link.driver.get(), &RgaDevice::idAvailable);
    int address = 0;
    link.peer.setResponder(
        [&](const QByteArray &line) { return simulatorAnswer(line, identity, address); });
    // No reply has come when these two calls are made. The choice for parameter 5 rests on values
    // that are still being read, and the expected bytes show it written after "ce?", the last
    // query of the status.
    link.driver->requestFullStatus();
    link.driver->applyInitialSettings();
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.received, wire, 10000);
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ids.size(), 1);
    QCOMPARE(ids.at(0).at(0).toString(), QString::fromLatin1(identity));
    RgaParams *params = link.driver->params();
    QCOMPARE(params->id(), QString::fromLatin1(identity));
    QCOMPARE(params->electronEnergy(), 70);
    QCOMPARE(params->finalMass(), 100);
    QCOMPARE(params->scanRate(), 7.94);
    if (model.startsWith(QLatin1String("CSQ"))) {
        // The same reply, "1", means 8 for this model and 12 for the standard one.
        QCOMPARE(params->ionEnergy(), 8);
        // The index counts from 0, so 3 is the parameter at address 4. The simulator sent 4000 for
        // it, and the accessor gives the value divided by 1000.
        QCOMPARE(params->cisParameter(3), 4.0);
        // 70 eV, 8 eV, 90 V, 1 mA match no preset: user mode.
        QCOMPARE(params->cisParameter5(), 3);
    } else {
        QCOMPARE(params->ionEnergy(), 12);
        QCOMPARE(params->ppSensitivity(), 0.1);
    }
}

// The last query decides when the full status is ready. A reply equal to the stored value must
// still end it, and an invalid one must not.
void TestRgaV00::fullStatusEndsWithItsLastReply_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("ready");

    QTest::newRow("value unchanged") << QByteArray("1") << 1;
    QTest::newRow("invalid value") << QByteArray("x") << 0;
}

void TestRgaV00::fullStatusEndsWithItsLastReply()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, ready);
    Link link;
    // Stored beforehand with the value the peer will send, so the reply changes nothing.
    link.driver->params()->setValue("ce", "1");
    QSignalSpy readySpy(link.driver.get(), &RgaDevice::fullStatusReady);
    int address = 0;
    link.peer.setResponder([&](const QByteArray &line) -> QByteArray {
        // The reset sent after each invalid answer needs its status byte; without it the driver
        // would not go on to the next try.
        if (line == "in0")
            return textAnswer("0");
        if (line == "ce?")
            return textAnswer(answer);
        return simulatorAnswer(line, standardId, address);
    });
    // An invalid answer is asked again three times.
    const int attempts = ready ? 1 : 4;
    const QByteArray refusal = "Received invalid value \"" + answer + "\" for \"ce\"";
    // One message for each try. The accepted row announces none, since an announced message that
    // does not come fails the test.
    for (int i = 0; !ready && i < attempts; ++i)
        QTest::ignoreMessage(QtCriticalMsg, refusal.constData());
    link.driver->requestFullStatus();
    QTRY_COMPARE_WITH_TIMEOUT(int(link.peer.received.count("ce?\r")), attempts, 10000);
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    // Leaves time for a fifth try or a late signal before both are counted.
    QTest::qWait(50);
    QCOMPARE(int(link.peer.received.count("ce?\r")), attempts);
    QCOMPARE(readySpy.size(), ready);
}

// After an invalid answer the driver sends "in0", waits for its status byte and repeats the query,
// three times at most. The wire thus ends with four "id?" and three resets.
void TestRgaV00::retryAfterInvalidReplies()
{
    Link link;
    link.driver->queryId();
    QTRY_COMPARE(link.peer.received, QByteArray("id?\r"));
    QByteArray wire = "id?\r";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        link.peer.send(textAnswer("garbage"));
        wire += "in0\r";
        QTRY_COMPARE(link.peer.received, wire);
        link.peer.send(textAnswer("0"));
        wire += "id?\r";
        QTRY_COMPARE(link.peer.received, wire);
    }
    // The fourth invalid answer in a row is not retried.
    link.peer.send(textAnswer("garbage"));
    QTest::qWait(100);
    QCOMPARE(link.peer.received, wire);
    QVERIFY(link.driver->pendingCommands().isEmpty());

    // A good answer afterwards goes through.
    link.driver->queryId();
    QTRY_COMPARE(link.peer.received, wire + "id?\r");
    link.peer.send(textAnswer(standardId));
    QTRY_COMPARE(link.driver->id(), QString::fromLatin1(standardId));
}

// An instrument that answers every query with an invalid value: the driver
// still resets and retries each query three times, byte for byte as before,
// and tells the user once, not once per query, until a reply is good again.
void TestRgaV00::spentRetriesReachTheUserOnce()
{
    Link link;
    QByteArrayList good;
    // Holds the list by reference, so the test can make a query answerable later without a new
    // responder.
    link.peer.setResponder([&good](const QByteArray &line) {
        if (line == "in0")
            return textAnswer("0");
        return good.contains(line) ? realAnswer(1.0) : textAnswer("garbage");
    });
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    MessageCapture capture;
    QByteArray wire;
    for (const QByteArray query : {"fl?", "ee?", "vf?", "di?"}) {
        link.driver->queueCommand(query);
        // One try and three repeats, each behind a reset: for "fl?" that is fl?, in0, fl?, in0,
        // fl?, in0, fl?. The four queries together make 16 query lines and 12 resets.
        wire += query + '\r' + ("in0\r" + query + '\r').repeated(3);
    }
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.received, wire, 20000);
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), int(LinkError::RetriesSpent));
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("RGA"));
    // The log still has one entry for each refused answer; it is the error signal alone that is
    // held back.
    QCOMPARE(capture.messages().count(
                 {QtCriticalMsg, QStringLiteral("Received invalid value \"garbage\" for \"fl\"")}),
             4);

    // A good reply shows the link working; the next failure is told again.
    good << "fl?";
    link.driver->queueCommand("fl?");
    QTRY_COMPARE(link.driver->params()->value("fl"), QByteArray("1.000000"));
    // Fails four times like before, but now gives a second error because a good reply came in
    // between.
    link.driver->queueCommand("ee?");
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 20000);
    QCOMPARE(errors.at(1).at(1).toString(), QStringLiteral("RGA"));
}

void TestRgaV00::retryAfterTimeout_data()
{
    // The try whose reply comes; 0: none.
    QTest::addColumn<int>("answeredAt");
    QTest::newRow("answered at the first retry") << 2;
    QTest::newRow("never answered: given up after three retries") << 0;
}

// A query that times out during a run is sent again after a reset, whose
// status byte comes; one that never gets its reply is given up after three
// retries, as a scan is, so that the link owner tells the silence.
void TestRgaV00::retryAfterTimeout()
{
    QFETCH(int, answeredAt);
    Link link;
    link.commTimer.setInterval(1000);
    int failures = 0;
    // Plays the part of the link owner: each time-out asks the driver to retry, and a refusal is
    // counted.
    connect(&link.commTimer, &QTimer::timeout, link.driver.get(), [&] {
        if (!link.driver->retryOnCommTimeout())
            ++failures;
    });
    // A run has to be active; with the activity 0 the driver refuses to retry, as
    // noRetryWhenIdleOrInitializing() checks.
    link.mode = 4;
    link.driver->queueCommand("fl?");
    QByteArray expected = "fl?\r";
    QTRY_COMPARE(link.peer.received, expected);
    // The attempt number counts the sendings of the query, so the loop starts with the second.
    // Each turn waits for a real time-out of 1 s, answers the reset and then sees the query again.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        expected += "in0\r";
        QTRY_COMPARE_WITH_TIMEOUT(link.peer.received, expected, 5000);
        link.peer.send(textAnswer("0"));
        expected += "fl?\r";
        QTRY_COMPARE(link.peer.received, expected);
        if (attempt == answeredAt) {
            link.peer.send(realAnswer(1.0));
            QTRY_COMPARE(link.driver->params()->value("fl"), QByteArray("1.000000"));
            QCOMPARE(failures, 0);
            return;
        }
    }
    // The fourth time-out gives the query up: no reset, nothing sent again.
    QTRY_COMPARE_WITH_TIMEOUT(failures, 1, 5000);
    QTest::qWait(300);
    QCOMPARE(link.peer.received, expected);
    QVERIFY(link.driver->pendingCommands().isEmpty());
}

// A time-out is not retried while the driver is idle, nor when the awaited reply is that of an
// initialization. The latter are counted, and after three of them the driver stops sending "in0".
void TestRgaV00::noRetryWhenIdleOrInitializing()
{
    Link link;
    link.driver->queueCommand("fl?");
    QTRY_COMPARE(link.peer.received, QByteArray("fl?\r"));
    QVERIFY(!link.driver->retryOnCommTimeout());

    // Drops the unanswered "fl?", so that the following time-outs belong to the initialization and
    // not to it.
    link.driver->clearCommandQueues();
    link.mode = 2;
    for (int i = 1; i <= 3; ++i) {
        link.driver->clearCommandQueues();
        link.driver->initialize(1);
        QVERIFY(!link.driver->retryOnCommTimeout());
        QCOMPARE(link.driver->initTimeoutCount(), i);
    }
    link.driver->clearCommandQueues();
    const QByteArray before = link.peer.received;
    QTest::ignoreMessage(QtDebugMsg, "Reached 3 \"in0\" retries.");
    link.driver->queueCommand("in0");
    QTest::qWait(50);
    QVERIFY(!link.peer.received.endsWith("in0\r"));
    // The limit concerns "in0" alone; another initialization still goes out after it was reached.
    link.driver->initialize(2);
    QTRY_VERIFY(link.peer.received.endsWith("in2\r"));
    QVERIFY(link.peer.received.startsWith(before));

    // The pump drops an "in0" that is already queued as well: a reset after an
    // invalid reply then repeats only the query.
    link.peer.send(textAnswer("0"));
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    link.driver->queryId();
    QTRY_VERIFY(link.peer.received.endsWith("in2\rid?\r"));
    // Both messages are expected for the one invalid answer below: the refusal itself and the
    // reset that is dropped.
    QTest::ignoreMessage(QtCriticalMsg, "Received invalid value \"garbage\" for \"id\"");
    QTest::ignoreMessage(QtDebugMsg, "Reached 3 \"in0\" retries.");
    link.peer.send(textAnswer("garbage"));
    QTRY_VERIFY(link.peer.received.endsWith("in2\rid?\rid?\r"));
}

// The scan stops after one of its four values and the timer runs out. The partial scan is
// discarded, the reset is sent, and after its status byte the scan starts again directly: the
// number of points is known and not asked a second time.
void TestRgaV00::scanTimeoutDiscardsAndRetries()
{
    Link link;
    link.commTimer.setInterval(150);
    connect(&link.commTimer, &QTimer::timeout, link.driver.get(),
            [&] { link.driver->retryOnCommTimeout(); });
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    link.mode = 2;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\r"));
    link.peer.send(textAnswer("3"));
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\rsc1\r"));
    link.peer.send(binaryValues({1}));
    QTRY_COMPARE(discarded.size(), 1);
    QCOMPARE(discarded.at(0).at(0).toInt(), 2);
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\rsc1\rin0\r"));
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.peer.received, QByteArray("ap?\rsc1\rin0\rsc1\r"));
}

// The slot is called by name, which saves waiting for the 20 s timer. On an idle link it writes a
// lone line feed. While a reply is awaited it writes nothing, although "id?" is also waiting in
// the queue.
void TestRgaV00::heartbeat()
{
    Link link;
    QMetaObject::invokeMethod(link.driver.get(), "onHeartBeatTimeout");
    QTRY_COMPARE(link.peer.received, QByteArray("\n"));

    link.driver->queryStatus();
    link.driver->queryId();
    QTRY_COMPARE(link.peer.received, QByteArray("\ner?\r"));
    QMetaObject::invokeMethod(link.driver.get(), "onHeartBeatTimeout");
    QTest::qWait(50);
    QCOMPARE(link.peer.received, QByteArray("\ner?\r"));
}

// The time is limited to 1 to 20: 50 goes out as "dg20" and -5 as "dg1".
void TestRgaV00::degasStopGoesFirst()
{
    Link link;
    QSignalSpy finished(link.driver.get(), &RgaDevice::degasFinished);
    link.driver->startDegas(50);
    QTRY_COMPARE(link.peer.received, QByteArray("dg20\r"));
    QCOMPARE(link.mode, 1);
    link.driver->queueCommand("mi?");
    link.driver->queueCommand("mf?");
    link.driver->stopDegas();
    // "mi?" has already left the queue, so the stop cannot overtake it; it does go ahead of "mf?".
    // It is written once the answer to "mi?" has come, and "mf?" follows directly because no reply
    // is awaited for "dg0".
    QCOMPARE(link.driver->pendingCommands(), QByteArrayList({"dg0", "mf?"}));
    QTRY_COMPARE(link.peer.received, QByteArray("dg20\rmi?\r"));
    link.peer.send(textAnswer("1"));
    QTRY_COMPARE(link.peer.received, QByteArray("dg20\rmi?\rdg0\rmf?\r"));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(link.mode, 0);

    Link clamped;
    clamped.driver->startDegas(-5);
    QTRY_COMPARE(clamped.peer.received, QByteArray("dg1\r"));
}

// Degassing and calibration end with a status byte that nobody asked for. The driver has to
// recognise it by the activity, set that back to 0, report the end and let the queue run again.
void TestRgaV00::degasAndCalibrationEndRestartPump()
{
    Link link;
    QSignalSpy degas(link.driver.get(), &RgaDevice::degasFinished);
    QSignalSpy calibration(link.driver.get(), &RgaDevice::electrometerCalFinished);
    link.driver->startDegas(1);
    link.driver->queueCommand("mi?");
    link.driver->queueCommand("mf?");
    QTRY_COMPARE(link.peer.received, QByteArray("dg1\rmi?\r"));
    link.peer.send(textAnswer("1"));
    // "mi?" still went out after the degas command, but "mf?" must stay queued even though its
    // predecessor was answered.
    QTest::qWait(100);
    QCOMPARE(link.peer.received, QByteArray("dg1\rmi?\r"));
    // The unasked status byte ends degassing; the held command goes.
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.peer.received, QByteArray("dg1\rmi?\rmf?\r"));
    QCOMPARE(degas.size(), 1);
    QCOMPARE(link.mode, 0);
    link.peer.send(textAnswer("100"));
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());

    link.driver->calibrateElectrometer();
    QTRY_COMPARE(link.peer.received, QByteArray("dg1\rmi?\rmf?\rcl\r"));
    QCOMPARE(link.mode, 7);
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(calibration.size(), 1);
    QCOMPARE(link.mode, 0);
}

// A reading is four raw bytes. By itself it is stored and reported; within a run it becomes the
// next value of the scan buffer.
void TestRgaV00::singleMassAndMultiMass()
{
    Link link;
    QSignalSpy single(link.driver.get(), &RgaDevice::singleMassIonCurrentAvailable);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    link.driver->measureSingleMass(28);
    QTRY_COMPARE(link.peer.received, QByteArray("mr28\r"));
    link.peer.send(binaryValues({1200}));
    QTRY_COMPARE(single.size(), 1);
    QCOMPARE(single.at(0).at(0).toFloat(), 1200.0f);
    QCOMPARE(link.driver->params()->singleMassReading(), 1200);

    link.mode = 4;
    // Announces the activity 4 and three values. The three readings that follow are asked one at a
    // time, and the third ends the scan.
    link.driver->beginScan(4, 3);
    for (int mass : {2, 18, 28})
        link.driver->measureSingleMass(mass);
    QTRY_COMPARE(link.peer.received, QByteArray("mr28\rmr2\r"));
    link.peer.send(binaryValues({5}));
    QTRY_COMPARE(link.peer.received, QByteArray("mr28\rmr2\rmr18\r"));
    link.peer.send(binaryValues({6}));
    QTRY_COMPARE(link.peer.received, QByteArray("mr28\rmr2\rmr18\rmr28\r"));
    link.peer.send(binaryValues({7}));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(1).toInt(), 4);
    QCOMPARE(*link.driver->scanBuffer(), ICVector({5, 6, 7}));
    // Still the one signal from before: the readings of the run must not be reported singly as
    // well.
    QCOMPARE(single.size(), 1);
    QCOMPARE(link.mode, 0);

    // Nothing is awaited for mr0: the next query is matched to its answer.
    link.driver->measureSingleMass(0);
    link.driver->queryStatus();
    QTRY_VERIFY(link.peer.received.endsWith("mr0\rer?\r"));
    link.peer.send(textAnswer("0"));
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    QCOMPARE(link.driver->params()->value("er"), QByteArray("0"));
}

// Switches the measurement on with "tp1" and asks for the reading. The bytes 20 a1 07 00 are
// 0x0007A120, least significant first, which is 500000.
void TestRgaV00::totalPressure()
{
    Link link;
    QSignalSpy pressure(link.driver.get(), &RgaDevice::totalPressureIonCurrentAvailable);
    link.driver->requestTotalPressure();
    QTRY_COMPARE(link.peer.received, QByteArray("tp1\rtp?\r"));
    link.peer.send(QByteArray::fromHex("20a10700"));
    QTRY_COMPARE(pressure.size(), 1);
    QCOMPARE(pressure.at(0).at(0).toDouble(), 500000.0);
    QCOMPARE(link.driver->params()->totalPressure(), 500000.0);

    // A reading and a text reply in one chunk: exactly four bytes are the
    // reading, the rest answers the next awaited query.
    QTRY_VERIFY(link.driver->awaitedReplies().isEmpty());
    // These two lines reach the peer before either is answered, so two replies are awaited at the
    // same time and must be matched in order. The bytes 10 27 00 00 are 0x2710, or 10000.
    link.driver->sendCommand("tp?");
    link.driver->sendCommand("er?");
    QTRY_VERIFY(link.peer.received.endsWith("tp1\rtp?\rtp?\rer?\r"));
    link.peer.send(QByteArray::fromHex("10270000") + textAnswer("0"));
    QTRY_COMPARE(pressure.size(), 2);
    QCOMPARE(pressure.at(1).at(0).toDouble(), 10000.0);
    QTRY_COMPARE(link.driver->params()->value("er"), QByteArray("0"));
    QVERIFY(link.driver->awaitedReplies().isEmpty());

    // This model has no total pressure. The request is refused with an error, while the plain
    // query is dropped silently, so both calls together give one error.
    Link cis(QStringLiteral("CSQ100"));
    cis.identify(cisId);
    QSignalSpy errors(cis.driver.get(), &RgaDevice::error);
    QTest::ignoreMessage(QtCriticalMsg, "Command \"tp1\" is not supported");
    cis.driver->requestTotalPressure();
    cis.driver->queryTotalPressure();
    QCOMPARE(errors.size(), 1);
    QTest::qWait(50);
    QCOMPARE(cis.peer.received, QByteArray());
}

void TestRgaV00::queueEmptyError()
{
    Link link;
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);
    // Schedules a release 3 s ahead, so that the test can see the stray reply leave it pending and
    // the next command cancel it.
    link.driver->emitReplyProcessedLater(3000);
    link.peer.send(textAnswer("stray"));
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), int(LinkError::UnexpectedData));
    QCOMPARE(errors.at(0).at(1).toString(), QString());
    QCOMPARE(processed.size(), 0);
    // The release follows 3 s later, and the stray bytes are gone.
    QVERIFY(linkReleasePending(link.driver.get()));
    // Called once more after the analyzer's driver handed back bytes on the
    // shared link that this driver had read already: nothing is amiss.
    static_cast<Device *>(link.driver.get())->processReply();
    QCOMPARE(errors.size(), 1);
    link.driver->queueCommand("fl?");
    QTRY_COMPARE(link.peer.received, QByteArray("fl?\r"));
    // The wait begun since is a genuine one: no release drops it from the
    // link's queue.
    QVERIFY(!linkReleasePending(link.driver.get()));
    // The stray bytes must be gone by now; otherwise this value would not be the one stored.
    link.peer.send(realAnswer(1.0));
    QTRY_COMPARE(link.driver->params()->value("fl"), QByteArray("1.000000"));
    QCOMPARE(errors.size(), 1);
}

// The limits follow from the identification and the model. Calls outside them send nothing; calls
// inside them are turned into the instrument's own number formats.
void TestRgaV00::parameterOperations()
{
    Link link;
    link.identify("KVBMSQ200VER0.00SN1");
    QCOMPARE(link.driver->maxMass(), 200);
    QCOMPARE(link.driver->dcSlopeMax(), 1.275);
    QCOMPARE(link.driver->ionEnergyMin(), 8);
    QCOMPARE(link.driver->emissionCurrentMax(), 3.5);
    QCOMPARE(link.driver->ppSensitivityMax(), 10.0);

    // Each operation queues; nothing outside its limits.
    link.mode = 0;
    // The lowest energy is 8 and 12 is the other one in use here, so 10 matches neither. The calls
    // after it each go just past a limit: 201 for a range of 200, 9 steps, 106, 151 and 2001.
    link.driver->setIonEnergy(10);
    link.driver->setInitialMass(0);
    link.driver->setInitialMass(201);
    link.driver->setStepsPerAmu(9);
    link.driver->setElectronEnergy(106);
    link.driver->setFocusVoltage(151);
    link.driver->setCemStoredGain(2001);
    QTest::qWait(50);
    QCOMPARE(link.peer.received, QByteArray());

    link.driver->setInitialMass(200);
    QTRY_COMPARE(link.peer.received, QByteArray("mi200\rmi?\r"));
    // Stay queued, as the "mi?" before them is not answered. An energy of 8 is sent as "ie0", the
    // offset 100.7 is cut to 100, and the real values get four decimals.
    link.driver->setIonEnergy(8);
    link.driver->setDcOffset(100.7);
    link.driver->setDcSlope(0.12345);
    link.driver->setPpSensitivity(0.25);
    link.driver->setCemStoredGain(12.5);
    QCOMPARE(link.driver->pendingCommands(),
             QByteArrayList({"ie0", "di100", "ds0.1235", "sp0.2500", "mg12.5000"}));

    Link cis(QStringLiteral("CSQ100"));
    cis.identify(cisId);
    // Stores 3, the user mode, for which the sensitivity is held in parameter 4.
    cis.driver->params()->setValue("xv:5", "3");
    QCOMPARE(cis.driver->ionEnergyMin(), 4);
    QCOMPARE(cis.driver->ppSensitivityMax(), 99999.9999 * 0.001);
    cis.driver->setIonEnergy(12);
    // Sent in units a thousand times smaller: 0.00042 becomes "xv0.42". Address 4 is selected
    // first, then selected again for the read-back.
    cis.driver->setPpSensitivity(0.00042);
    QTRY_COMPARE(cis.peer.received, QByteArray("xa4\rxa?\r"));
    QCOMPARE(cis.driver->pendingCommands(), QByteArrayList({"xv0.42", "xa4", "xv?"}));
    QCOMPARE(link.driver->restrictedCmds(),
             QByteArrayList({"ca", "cl", "dg", "hs", "in", "ml", "sc"}));
}

void TestRgaV00::filamentOnCurrent()
{
    Link link;
    QTest::ignoreMessage(QtWarningMsg,
                         "Electron emission current for filament 'ON' state is out of range. "
                         "Value 0 is disregarded.");
    link.driver->setFilamentOnEmissionCurrent(0);
    // The upper limit itself is accepted, and it replaces the starting value that the refused 0
    // had left in place.
    link.driver->setFilamentOnEmissionCurrent(3.5);
    QCOMPARE(link.driver->filamentOnEmissionCurrent(), 3.5);
    link.driver->setFilamentOn(true);
    QTRY_COMPARE(link.peer.received, QByteArray("fl3.50\rfl?\r"));
}

// The ionizer mode is found by comparing the stored settings with presets. With 70, "1" and 50, a
// current of 0.45 is still close enough for mode 2, while 0.35 matches none and gives the user
// mode 3.
void TestRgaV00::cisInitialSettings()
{
    Link link(QStringLiteral("CSQ100"));
    link.identify(cisId);
    RgaParams *params = link.driver->params();
    params->setValue("ee", "70");
    params->setValue("ie", "1");
    params->setValue("vf", "50");
    params->setValue("fl", "0.45");
    link.driver->setCisInitialSettings();
    QTRY_COMPARE(link.peer.received, QByteArray("xa5\rxa?\r"));
    QCOMPARE(link.driver->pendingCommands(), QByteArrayList({"xv2", "xa5", "xv?"}));

    Link user(QStringLiteral("CSQ100"));
    user.identify(cisId);
    user.driver->params()->setValues({{"ee", "70"}, {"ie", "1"}, {"vf", "50"}, {"fl", "0.35"}});
    user.driver->setCisInitialSettings();
    QTRY_COMPARE(user.peer.received, QByteArray("xa5\rxa?\r"));
    QCOMPARE(user.driver->pendingCommands().first(), QByteArray("xv3"));
}

// Case and outer blanks do not matter and an argument may follow, but a query is not a
// calibration.
void TestRgaV00::calibrationCommandRecognised()
{
    Link link;
    QVERIFY(link.driver->isCalibrationCommand("cl"));
    QVERIFY(link.driver->isCalibrationCommand("CL"));
    QVERIFY(link.driver->isCalibrationCommand(" Ca 1 "));
    QVERIFY(!link.driver->isCalibrationCommand("ca?"));
    QVERIFY(!link.driver->isCalibrationCommand("fl1"));
}

// Shows for each kind of command what is written and which replies are then awaited. A set brings
// a read-back, some sets a status byte before it. "cl" awaits nothing, since its status byte comes
// unasked at the end of the calibration, which the activity 7 stands for.
void TestRgaV00::wireForms_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArrayList>("awaited");
    QTest::addColumn<int>("activity");

    QTest::newRow("upper case") << QByteArray("FL1.5") << QByteArray("fl1.5\rfl?\r")
                                << QByteArrayList({"er", "fl"}) << 0;
    QTest::newRow("cl keeps its argument")
        << QByteArray("cl5") << QByteArray("cl5\r") << QByteArrayList() << 7;
    QTest::newRow("ca awaits the status")
        << QByteArray("ca") << QByteArray("ca\r") << QByteArrayList({"er"}) << 0;
    QTest::newRow("factory value")
        << QByteArray("di*") << QByteArray("di*\rdi?\r") << QByteArrayList({"di"}) << 0;
    QTest::newRow("mass lock") << QByteArray("ml28.5") << QByteArray("ml28.5\r") << QByteArrayList()
                               << 0;
    QTest::newRow("single mass") << QByteArray("mr28") << QByteArray("mr28\r")
                                 << QByteArrayList({"mr"}) << 0;
    QTest::newRow("initialize") << QByteArray("in1") << QByteArray("in1\r")
                                << QByteArrayList({"er"}) << 0;
    QTest::newRow("query with blanks")
        << QByteArray(" hv ? ") << QByteArray("hv?\r") << QByteArrayList({"hv"}) << 0;
    QTest::newRow("no read-back of nothing")
        << QByteArray("nf2") << QByteArray("nf2\rnf?\r") << QByteArrayList({"nf"}) << 0;
}

void TestRgaV00::wireForms()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, wire);
    QFETCH(QByteArrayList, awaited);
    QFETCH(int, activity);
    Link link;
    link.driver->queueCommand(command);
    QTRY_COMPARE(link.peer.received, wire);
    QCOMPARE(link.driver->awaitedReplies(), awaited);
    QCOMPARE(link.mode, activity);
    // The timer must run exactly while something is awaited; otherwise it would miss a silence or
    // report one that is none.
    QCOMPARE(link.commTimer.isActive(), !awaited.isEmpty());
}

// When several drivers share a port, one that does not hold it has to ask by signal and keep its
// command until the port is given.
void TestRgaV00::portRequests()
{
    Link link;
    link.driver->setHoldsPort(false);
    int requests = 0;
    connect(link.driver.get(), &Device::reqReadWrite, link.driver.get(), [&](bool bulk) {
        QVERIFY(!bulk);
        // Grants the port at the third request. The first comes within queryStatus(); the others
        // show that the driver goes on asking while it is refused.
        if (++requests == 3)
            link.driver->setHoldsPort(true);
    });
    link.driver->queryStatus();
    QCOMPARE(requests, 1);
    QCOMPARE(link.driver->pendingCommands(), QByteArrayList({"er?"}));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\r"));
    QCOMPARE(requests, 3);

    // Held commands go one per reply, in order.
    link.driver->queueCommand("mi?");
    link.driver->queueCommand("mf?");
    link.driver->queueCommand("sa?");
    // Holding the port does not allow more than one open query: the three commands wait until the
    // status reply is in.
    QTest::qWait(60);
    QCOMPARE(link.peer.received, QByteArray("er?\r"));
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rmi?\r"));
    link.peer.send(textAnswer("1"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rmi?\rmf?\r"));
    link.peer.send(textAnswer("100"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rmi?\rmf?\rsa?\r"));
}

// While "er?" is unanswered, what the helpers accept stays queued and can be inspected. A repeated
// query, an index on a command without one, a query of "ca" and sets of a form the command does
// not take are all left out, so three of the ten calls after it remain.
void TestRgaV00::queryHelpers()
{
    Link link;
    link.driver->queryStatus();
    link.driver->sendQueryCommand("fl");
    link.driver->sendQueryCommand("fl");
    link.driver->sendIndexedQuery("fl", 3);
    link.driver->sendQueryCommand("ca");
    link.driver->queueSetCommandIntInt("mi", 1, 2);
    link.driver->queueSetCommandIntDouble("fl", 1, 2.0, 'f', 1);
    link.driver->queueSetCommandBytes("id", "x");
    link.driver->queueSetCommandBool("tp", true);
    link.driver->queueSetCommandInt("mi", 25);
    link.driver->queueSetCommandInt("er", 1);
    QCOMPARE(link.driver->pendingCommands(), QByteArrayList({"fl?", "tp1", "mi25"}));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\r"));
    link.peer.send(textAnswer("0"));
    QTRY_COMPARE(link.peer.received, QByteArray("er?\rfl?\r"));
    // Its answer is on the way: not asked twice.
    link.driver->sendQueryCommand("fl");
    QCOMPARE(link.driver->pendingCommands(), QByteArrayList({"tp1", "mi25"}));

    QByteArray mnemonic;
    bool isQuery = false;
    // The mnemonic and the query flag are returned through the arguments. The flag is set even
    // when the command is refused, as "ca?" shows just below.
    QVERIFY(link.driver->validateCommand("ca", mnemonic, isQuery));
    QCOMPARE(mnemonic, QByteArray("ca"));
    QVERIFY(!link.driver->validateCommand("ca?", mnemonic, isQuery));
    QVERIFY(isQuery);
    QVERIFY(!link.driver->validateCommand("er1", mnemonic, isQuery));
    // "xv:" with an address is a key of the parameter set, not a line for the instrument.
    QTest::ignoreMessage(QtCriticalMsg, "Invalid command \"xv:1\"");
    QVERIFY(!link.driver->validateCommand("xv:1", mnemonic, isQuery));
    QVERIFY(!link.driver->validateCommand("zz", mnemonic, isQuery));
}

void TestRgaV00::cisParameterReplies()
{
    Link link(QStringLiteral("CSQ100"));
    link.identify(cisId);
    QSignalSpy mode(link.driver.get(), &RgaDevice::cisIonizerModeChanged);
    QSignalSpy sensitivity(link.driver.get(), &RgaDevice::ppSensitivityChanged);
    QSignalSpy ionEnergy(link.driver.get(), &RgaDevice::ionEnergyChanged);
    int address = 0;
    // Gives 1.6 for address 5 and 12.5 for the others, so a value stored under the wrong address
    // would show.
    link.peer.setResponder([&](const QByteArray &line) -> QByteArray {
        if (line == "xv?")
            return realAnswer(address == 5 ? 1.6 : 12.5);
        if (line == "ie?")
            return textAnswer("1");
        return simulatorAnswer(line, cisId, address);
    });
    link.driver->queryCisParameter(3);
    link.driver->queryCisParameter(4);
    link.driver->queryCisParameter(5);
    link.driver->queueCommand("ie?");
    // An address out of range gives a warning and no line, so the queue before it is undisturbed.
    QTest::ignoreMessage(QtWarningMsg, "Invalid CIS parameter address 11");
    link.driver->queryCisParameter(11);
    // This query was queued last among the valid ones; its signal means that the parameters before
    // it have been read.
    QTRY_COMPARE(ionEnergy.size(), 1);
    QCOMPARE(link.driver->params()->value("xv:3"), QByteArray("12.500000"));
    QCOMPARE(link.driver->params()->value("xv:4"), QByteArray("12.500000"));
    QCOMPARE(link.driver->params()->value("xv"), QByteArray("1.600000"));
    QCOMPARE(sensitivity.size(), 1);
    QCOMPARE(sensitivity.at(0).at(0).toDouble(), 12.5);
    QCOMPARE(mode.size(), 1);
    // The mode is a whole number although the reply is a real one: 1.6 is rounded to 2, not cut to
    // 1.
    QCOMPARE(mode.at(0).at(0).toInt(), 2);
    QCOMPARE(ionEnergy.at(0).at(0).toInt(), 8);
}

// Starts with a query under way and another queued. Afterwards the queue is empty, the activity is
// 0 and the link is idle. The parameter keys remain but their values are gone, so a reconnected
// instrument is not described by old replies.
void TestRgaV00::resetCommunication()
{
    Link link;
    link.identify(standardId);
    link.mode = 2;
    link.driver->queryStatus();
    link.driver->queryId();
    link.driver->resetCommunication();
    QCOMPARE(link.mode, 0);
    QCOMPARE(link.driver->linkState(), LinkIdle);
    QCOMPARE(link.driver->pendingCommandCount(), 0);
    QVERIFY(link.driver->params()->contains("id"));
    QVERIFY(link.driver->id().isEmpty());
    QTest::ignoreMessage(QtDebugMsg, "Communication is not ready.");
    link.driver->queryStatus();
}

// The driver looks at the device through the pointer each time, so a closed socket, a cleared
// pointer and an exchanged device are each noticed at the next call.
void TestRgaV00::portReadiness()
{
    Link link;
    QVERIFY(link.driver->portReady());
    link.client.abort();
    QVERIFY(!link.driver->portReady());
    link.current = nullptr;
    QVERIFY(!link.driver->portReady());

    // A serial port that is not open is not ready.
    QSerialPort serial;
    link.current = &serial;
    QVERIFY(!link.driver->portReady());
    // The serial port is destroyed before the link at the end of this function, so the pointer
    // must not be left on it.
    link.current = &link.client;
}

// Modes 0 to 3 have their sensitivity in the parameter one higher, so the user mode 3 uses 4.
// Outside that range the answer is 0, which is no parameter.
void TestRgaV00::cisSensitivityParameter_data()
{
    QTest::addColumn<int>("ionizerMode");
    QTest::addColumn<int>("parameter");

    QTest::newRow("below") << -1 << 0;
    QTest::newRow("mode 0") << 0 << 1;
    QTest::newRow("mode 2") << 2 << 3;
    QTest::newRow("user mode") << 3 << 4;
    QTest::newRow("above") << 4 << 0;
}

void TestRgaV00::cisSensitivityParameter()
{
    QFETCH(int, ionizerMode);
    QFETCH(int, parameter);
    QCOMPARE(RgaDevice::cisSensitivityParameter(ionizerMode), parameter);
}

void TestRgaV00::delayKeepsEventsFlowing()
{
    // Nothing to wait for: returns before serving any event (a time bound
    // would fail on a loaded machine).
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    // The timer above is already due, so serving even one round of events would set the flag.
    Device::delay(0);
    QVERIFY(!served);
    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    QTimer::singleShot(5, [&fired] { fired = true; });
    // The 5 ms timer has to fire inside this call, which shows that events are served during the
    // wait and not just after it.
    Device::delay(30);
    QVERIFY(fired);
    QVERIFY(clock.elapsed() >= 30);

    // A long wait with nothing to do sleeps rather than spins, and ends on time.
    const std::clock_t cpuBefore = std::clock();
    clock.restart();
    Device::delay(250);
    const qint64 waited = clock.elapsed();
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    QVERIFY(waited >= 250);
    // A generous upper bound, for machines under load; the exact check is the lower one.
    QVERIFY2(waited < 2000, qPrintable(QString::number(waited)));
    QVERIFY2(cpuMs < 100, qPrintable(QStringLiteral("CPU time %1 ms").arg(cpuMs)));
}

QTEST_GUILESS_MAIN(TestRgaV00)
#include "tst_rgav00.moc"
