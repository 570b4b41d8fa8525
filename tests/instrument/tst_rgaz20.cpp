/*
 * Runs an RgaZ20 driver against a scripted peer on a loopback TCP link and checks the bytes it
 * writes as well as the signals, stored parameters and scan buffer that result. Tests build a
 * Z20Link, which holds both ends of the link and the driver; with its script installed the peer
 * answers by itself, otherwise the test sends the reply bytes by hand at the moment it chooses.
 * The link's mode is shared with the driver: a test sets it before starting a scan, and the driver
 * puts it back to 0 when the scan ends. Signal spies must be attached before the step that
 * triggers them. Bytes arrive through the event loop, so results are mostly polled with the QTRY
 * macros, and a short fixed wait comes before checks that nothing more happened.
 */
#include "foundation/ArgvParser.h"
#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"
#include "instrument/StatusEnums.h"

#include "common/DelayedRelease.h"
#include "common/MessageCapture.h"
#include "common/ScriptedPeer.h"
#include "common/Z20Script.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The characters at positions 3 to 8 become the driver's name in Z20Link, here MSQ220, and CSQ220
// for the other identity. The digits 220 are also the mass range that maxMass() reports, so
// changing them shifts the limits several rows below depend on.
const QByteArray standardId = "KVBMSQ220VER2.10SN00042";
const QByteArray cisId = "KVBCSQ220VER2.10SN00042";

using ValueMap = QMap<QByteArray, QByteArray>;
using Action = std::function<void(RgaZ20 &)>;

// Builds the raw bytes of a scan, four per value and without a terminator. Each value is
// calculated from its index instead of being summed up, so a test can work out any expected entry
// by itself: floatBlock(92, 1, 0.5) holds 1.0 at index 0 and 1 + 0.5 × 91 = 46.5 at index 91.
QByteArray floatBlock(int count, float first, float step)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += Z20Script::floatBytes(first + step * float(i));
    return bytes;
}

// Looks at messages of every severity, which is what the negative checks need: a secret must not
// turn up at any log level. The tests that call it create a MessageCapture before the step under
// test.
bool anyMessageContains(const QString &text)
{
    for (const auto &message : MessageCapture::messages()) {
        if (message.second.contains(text))
            return true;
    }
    return false;
}

// Unlike anyMessageContains(), a match at a lower severity does not count, so a test also proves
// that the driver rated the problem as critical.
bool criticalContains(const QString &text)
{
    for (const auto &message : MessageCapture::messages()) {
        if (message.first == QtCriticalMsg && message.second.contains(text))
            return true;
    }
    return false;
}

} // namespace

// QFETCH and addColumn() carry these types inside a QVariant, which needs the declaration, and it
// has to stand outside the anonymous namespace. The alias is needed too: the macro takes a single
// argument, and the comma in the written-out QMap type would split it.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(Action)

// One series Z20 driver on a loopback link, logged in and identified, as
// the link owner sets it up.
struct Z20Link
{
    // With scripted set to false the peer receives lines but sends nothing by itself. What the
    // driver awaits then stays put until the test calls peer.send(), which allows checks of
    // half-finished exchanges, split replies and queued lines.
    explicit Z20Link(const QByteArray &identity = standardId, bool scripted = true)
    {
        client.connectToHost(QHostAddress::LocalHost, peer.port());
        client.waitForConnected(5000);
        // waitForConnected() covers the client's end alone. The accepting end is polled
        // separately, because a test may want to send from the peer as soon as the constructor is
        // done.
        QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 5000);
        // The fixture connects nothing to this timer's timeout. Tests that need a communication
        // time-out call retryOnCommTimeout() themselves instead of waiting 25 seconds; others only
        // check whether the timer runs or what interval it was given.
        commTimer.setSingleShot(true);
        commTimer.setInterval(25000);
        // The driver is given the address of the device pointer and works on this object's mode,
        // so both must outlive it and the link must stay where it is in memory.
        driver = std::make_unique<RgaZ20>(QString::fromLatin1(identity.mid(3, 6)), &current, mode);
        driver->setCommTimer(&commTimer);
        driver->setLinkState(LoggedIn);
        // The mass range is read from this stored parameter and not from the name passed above:
        // construction() replaces the ID later and sees maxMass() change.
        driver->params()->setValue("ID", identity);
        if (scripted)
            peer.setResponder([this](const QByteArray &line) { return script.answer(line); });
    }

    // Waits until the driver awaits nothing and has nothing queued.
    bool settle(int timeoutMs = 10000)
    {
        // Looks at these three containers only. A retry that the driver holds back for a moment is
        // in none of them, so tests that want to rule out further traffic wait a little longer
        // after settle() has returned true. On time-out it returns false and leaves the link as it
        // is.
        return waitUntil(
            [this] {
                return driver->awaitedReplies().isEmpty() && driver->awaitedKey().isEmpty()
                    && driver->pendingCommands().isEmpty();
            },
            timeoutMs);
    }

    ScriptedPeer peer;
    Z20Script script;
    QTcpSocket client;
    QIODevice *current = &client;
    // 0 means idle, 2 an analog scan and 3 a histogram scan. Both sides write it: tests set it
    // before a start or clear it to abort, and the driver sets it when a scan query is sent and
    // clears it at the end.
    int mode = 0;
    QTimer commTimer;
    // Declared last so that it is destroyed first. Members go in reverse order, which keeps the
    // timer, mode, device pointer, socket and peer alive while the driver's destructor runs.
    std::unique_ptr<RgaZ20> driver;
};

// Qt Test finds the tests through the private slots, runs them in the declared order and calls
// each name_data() ahead of name() to fill its table. Links are made afresh in each test, but some
// state outlives them: the ArgvParser instance, currentEventEnableMasks and the list behind the
// static commandsInCategory(). A test that changes one of these can affect those after it.
class TestRgaZ20 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void grammar_data();
    void grammar();
    void secretsMaskedInLogAndEcho();
    void malformedSecretLinesMasked_data();
    void malformedSecretLinesMasked();
    void lateSecretAnswerIsMasked();
    void setMatchedInOrderWithStatusAndReadBack();
    void analogScanInChunks_data();
    void analogScanInChunks();
    void invalidPointsReplyDiscardsScan_data();
    void invalidPointsReplyDiscardsScan();
    void invalidPointsReplyGivesUp();
    void pointsReplyTakenAsAnnounced_data();
    void pointsReplyTakenAsAnnounced();
    void nonFiniteScanRetried_data();
    void nonFiniteScanRetried();
    void failingScanGivesUp_data();
    void failingScanGivesUp();
    void newScanGetsItsOwnRetries();
    void nonFiniteRepliesInvalid_data();
    void nonFiniteRepliesInvalid();
    void overlongReplyDropped();
    void abortStreamingScan();
    void startupSequence();
    void statusRegisterPolling_data();
    void statusRegisterPolling();
    void settingsOperations_data();
    void settingsOperations();
    void singleMassAndTotalPressure();
    void singleMassSeries();
    void retryAfterInvalidReplies();
    void spentRetriesReachTheUserOnce();
    void commTimeoutRetry_data();
    void commTimeoutRetry();
    void timedOutQueryGivesUp_data();
    void timedOutQueryGivesUp();
    void unexpectedBytes();
    void softwareTrigger_data();
    void softwareTrigger();
    void triggeredScanTimesOut();
    void triggeredScanFires();
    void cisHeadCategoriesAndLimits();
    void hyvModeUsesShortForms();
    void lineHandedOverWhileSendingWaitsItsTurn();
    void ioSettingsAndAnalogOutputs();
};

// Checks what a driver knows before any traffic. The parameter store holds one entry per command
// of the standard table, so a command added to the table changes both sides of that comparison,
// while the 48 restricted commands are a fixed number to adjust by hand.
void TestRgaZ20::construction()
{
    Z20Link link;
    QCOMPARE(link.driver->rtti(), 120);
    QCOMPARE(link.driver->params()->rtti(), 102);
    QCOMPARE(link.driver->params()->values().size(), RgaZ20::commandTableFor(false).size());
    QCOMPARE(link.driver->filamentOnEmissionCurrent(), 1.0);
    QCOMPARE(link.driver->maxMass(), 220);
    QCOMPARE(link.driver->restrictedCmds().size(), 48);

    // Both drivers exist at the same time, and the standard one is asked after the CIS one was
    // built. This shows that the command table belongs to the driver and is not replaced by the
    // latest head.
    Z20Link cis(cisId);
    QVERIFY(cis.driver->commandTable().contains("CIS:PARAMeter:5"));
    QVERIFY(!link.driver->commandTable().contains("CIS:PARAMeter:5"));

    // Without digits where the mass range is expected, the driver falls back to 120. The settings
    // row with an unreadable range relies on the same limit.
    link.driver->params()->setValue("ID", "KVBMSQxyzVER2.10SN1");
    QCOMPARE(link.driver->maxMass(), 120);
}

// For a command typed by a user, wire is the full byte stream it must cause, awaited the reply
// keys in the order the replies will come, and mode the scan mode afterwards. A non-empty critical
// marks a command that must be refused; its wire and awaited columns are then empty.
void TestRgaZ20::grammar_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArrayList>("awaited");
    QTest::addColumn<QString>("critical");
    QTest::addColumn<int>("mode");

    const QByteArrayList none;
    // Abbreviations in any case are rewritten to the table's spelling before they are sent, and
    // the same spelling is the key under which the reply is awaited. A scan query also changes the
    // mode, here from 0 to 2, even though no start function was called.
    QTest::newRow("abbreviated query") << QByteArray("scan:ana?") << QByteArray("SCAN:ANAlog?\r")
                                       << QByteArrayList {"SCAN:ANAlog"} << QString() << 2;
    QTest::newRow("canonical query")
        << QByteArray("SCAN:HISTOGRAM?") << QByteArray("SCAN:HISTogram?\r")
        << QByteArrayList {"SCAN:HISTogram"} << QString() << 3;
    QTest::newRow("mixed-case levels")
        << QByteArray("Pres:Sens:PARTIAL?") << QByteArray("PRESsure:SENSitivity:PARTIAL?\r")
        << QByteArrayList {"PRESsure:SENSitivity:PARTIAL"} << QString() << 0;
    // The level goes beyond the full word ANALOG, so accepting any text that merely starts with a
    // known level would wrongly pass this row.
    QTest::newRow("unknown level") << QByteArray("SCAN:ANALOGUE?") << QByteArray() << none
                                   << QStringLiteral("is not supported") << 0;
    QTest::newRow("unsupported mnemonic") << QByteArray("FOO:BAR 1") << QByteArray() << none
                                          << QStringLiteral("is not supported") << 0;
    QTest::newRow("indexed register")
        << QByteArray("STATus:EVent? 3") << QByteArray("STATus:EVent? 3\r")
        << QByteArrayList {"STATus:EVent:3"} << QString() << 0;
    // A one-digit index becomes part of the awaited key, as in STATus:EVent:3 above. With 12 the
    // index still goes out on the wire, but the key stays without it.
    QTest::newRow("register index beyond nine")
        << QByteArray("stat:ev? 12") << QByteArray("STATus:EVent? 12\r")
        << QByteArrayList {"STATus:EVent"} << QString() << 0;
    QTest::newRow("indexed register without index")
        << QByteArray("STATus:EVent?") << QByteArray() << none
        << QStringLiteral("Invalid query parameters:") << 0;
    QTest::newRow("not in the standard table") << QByteArray("CIS:PARAMeter? 4") << QByteArray()
                                               << none << QStringLiteral("is not supported") << 0;
    // The row's name matters: grammar() picks the CIS identity when the name starts with "cis".
    // The row above sends the same query to a standard head and is refused, since the command is
    // missing from that table.
    QTest::newRow("cis parameter key")
        << QByteArray("cis:param? 4") << QByteArray("CIS:PARAMeter? 4\r")
        << QByteArrayList {"CIS:PARAMeter:4"} << QString() << 0;
    QTest::newRow("single mass") << QByteArray("scan:single? 28") << QByteArray("SCAN:SINGLE? 28\r")
                                 << QByteArrayList {"SCAN:SINGLE"} << QString() << 0;
    QTest::newRow("single mass without a mass")
        << QByteArray("SCAN:SINGLE?") << QByteArray() << none
        << QStringLiteral("Invalid query parameters:") << 0;
    // An extra argument is dropped where the query takes none, but two arguments to a query, as in
    // the next row, are refused as a whole.
    QTest::newRow("argument of a plain query dropped")
        << QByteArray("ID? 5") << QByteArray("ID?\r") << QByteArrayList {"ID"} << QString() << 0;
    QTest::newRow("two query arguments") << QByteArray("SCAN:RATE? 2 5") << QByteArray() << none
                                         << QStringLiteral("Invalid query parameters:") << 0;
    QTest::newRow("query of a set-only command")
        << QByteArray("DEGAS:START?") << QByteArray() << none
        << QStringLiteral("Invalid query command:") << 0;
    // A set has no reply of its own, so the driver sends two queries behind it: the global status,
    // to learn whether the device objected, and the setting itself, to store what the device
    // really took. That makes three lines but just two awaited replies.
    QTest::newRow("abbreviated set")
        << QByteArray("scan:res 12")
        << QByteArray("SCAN:RESolution 12\rSTATus:GLOBal?\rSCAN:RESolution?\r")
        << QByteArrayList {"STATus:GLOBal", "SCAN:RESolution"} << QString() << 0;
    QTest::newRow("set out of range") << QByteArray("IONIZER:ELECTRON:VOLT 500") << QByteArray()
                                      << none << QStringLiteral("Invalid parameters for") << 0;
    // Written out, 1e2 would be 100 and within the mass range. It is refused for its notation,
    // because this setting wants a plain whole number.
    QTest::newRow("set not a number") << QByteArray("SCAN:MASS:FINAL 1e2") << QByteArray() << none
                                      << QStringLiteral("Invalid parameters for") << 0;
    QTest::newRow("set of a query-only command")
        << QByteArray("PRESsure:TOTAL 5") << QByteArray() << none
        << QStringLiteral("Invalid set command") << 0;
    // The index 8 is split off the argument, so the read-back asks for that one register and is
    // awaited under the key with :8 at its end.
    QTest::newRow("indexed set")
        << QByteArray("STATus:EVent:ENable 8,33007")
        << QByteArray("STATus:EVent:ENable 8,33007\rSTATus:GLOBal?\rSTATus:EVent:ENable? 8\r")
        << QByteArrayList {"STATus:GLOBal", "STATus:EVent:ENable:8"} << QString() << 0;
    QTest::newRow("indexed set without value")
        << QByteArray("STATus:EVent:ENable 8") << QByteArray() << none
        << QStringLiteral("Invalid parameters for") << 0;
    // The space after the command stays even without an argument, and comparisons elsewhere in
    // these tests include it. There is no value to read back, so the status query is the only
    // follow-up.
    QTest::newRow("command without argument")
        << QByteArray("DEGAS:START") << QByteArray("DEGAS:START \rSTATus:GLOBal?\r")
        << QByteArrayList {"STATus:GLOBal"} << QString() << 0;
    // Colons and spaces in the argument belong to the text. Only the part before the first space
    // is split into levels, and the argument keeps its case.
    QTest::newRow("text argument with colons")
        << QByteArray("ETHernet:NAME lab:2 east")
        << QByteArray("ETHernet:NAME lab:2 east\rSTATus:GLOBal?\rETHernet:NAME?\r")
        << QByteArrayList {"STATus:GLOBal", "ETHernet:NAME"} << QString() << 0;
    // Short forms have no space before the value and follow another pattern: the set is answered
    // itself, awaited as "er", so no status query is added. The read-back comes twice, as hv? and
    // as CEM:VOLT?, which also refreshes the value under its long name.
    QTest::newRow("short form set")
        << QByteArray("hv1200") << QByteArray("hv1200\rhv?\rCEM:VOLT?\r")
        << QByteArrayList {"er", "hv", "CEM:VOLT"} << QString() << 0;
    QTest::newRow("short form query")
        << QByteArray("HV?") << QByteArray("hv?\r") << QByteArrayList {"hv"} << QString() << 0;
}

// The peer stays silent, so the awaited list is still complete when it is compared. A refused
// command must leave no trace on the wire, give one critical message and raise one error that
// carries the text exactly as it was typed.
void TestRgaZ20::grammar()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, wire);
    QFETCH(QByteArrayList, awaited);
    QFETCH(QString, critical);
    QFETCH(int, mode);

    const bool cis = QByteArray(QTest::currentDataTag()).startsWith("cis");
    Z20Link link(cis ? cisId : standardId, false);
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    MessageCapture capture;
    link.driver->sendCommand(command);
    QCOMPARE(link.driver->awaitedReplies(), awaited);
    QCOMPARE(link.mode, mode);
    if (critical.isEmpty()) {
        QTRY_COMPARE(link.peer.received, wire);
        QCOMPARE(errors.count(), 0);
        return;
    }
    QVERIFY2(criticalContains(critical), qPrintable(critical));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::InvalidCommand));
    QCOMPARE(errors.first().at(1).toString(), QString::fromLatin1(command));
    // Bytes written by mistake would need a turn of the event loop to reach the peer. Without this
    // wait the check for an empty buffer would pass even if the driver had sent something.
    QTest::qWait(20);
    QVERIFY(link.peer.received.isEmpty());
}

// Follows a password and a login through a set, a query and the read-back. The wire and the two
// signals must carry the real text, while the echo and the log must not.
void TestRgaZ20::secretsMaskedInLogAndEcho()
{
    Z20Link link(standardId, false);
    QSignalSpy echo(link.driver.get(), &RgaDevice::sent);
    QSignalSpy password(link.driver.get(), &RgaDevice::ethPasswordAvailable);
    QSignalSpy login(link.driver.get(), &RgaDevice::ethUsernameAvailable);
    MessageCapture capture;

    link.driver->sendCommand("ETHernet:PASSWORD se:cr et");
    QTRY_COMPARE(link.peer.received,
                 QByteArray("ETHernet:PASSWORD se:cr et\rSTATus:GLOBal?\rETHernet:PASSWORD?\r"));
    // The mask has one asterisk per character: "se:cr et" counts eight including the colon and the
    // space, and "admin7" further down gives six.
    QCOMPARE(echo.first().at(0).toByteArray(), QByteArray("ETHernet:PASSWORD ********"));
    // One write holds both replies: the 0 answers the status query and the text behind it the
    // read-back. Colon and space inside the password must come through unchanged.
    link.peer.send("0\n\rse:cr et\n\r");
    QTRY_COMPARE(password.count(), 1);
    QCOMPARE(password.first().at(0).toString(), QStringLiteral("se:cr et"));

    link.driver->queueCommand("ETHernet:LOGIN?");
    QTRY_VERIFY(link.peer.received.endsWith("ETHernet:LOGIN?\r"));
    link.peer.send("operator\n\r");
    QTRY_COMPARE(login.count(), 1);
    QCOMPARE(login.first().at(0).toString(), QStringLiteral("operator"));

    // A login set is shown as a password set is.
    echo.clear();
    link.driver->sendCommand("ETHernet:LOGIN admin7");
    QTRY_VERIFY(link.peer.received.endsWith("ETHernet:LOGIN admin7\rSTATus:GLOBal?\rETHernet:LOGIN?\r"));
    QCOMPARE(echo.first().at(0).toByteArray(), QByteArray("ETHernet:LOGIN ******"));
    link.peer.send("0\n\radmin7\n\r");
    QTRY_COMPARE(login.count(), 2);

    // Proves that the exchange was logged at all. Without it the three checks below would also
    // pass on an empty log.
    QVERIFY(anyMessageContains(QStringLiteral("********")));
    QVERIFY(!anyMessageContains(QStringLiteral("se:cr")));
    QVERIFY(!anyMessageContains(QStringLiteral("operator")));
    QVERIFY(!anyMessageContains(QStringLiteral("admin7")));

    QJsonObject json;
    // The secrets are in the parameter store by now, so their absence here shows that toJson()
    // leaves them out on purpose and not for want of a value.
    link.driver->params()->toJson(json, false);
    QVERIFY(!json.contains("ETHernet:PASSWORD"));
    QVERIFY(!json.contains("ETHernet:LOGIN"));
}

// Lines the grammar refuses but which still hold a secret after something close to a password or
// login command. Masking can't depend on a match in the command table, since none of these has
// one; the last row even lacks a space between command and value.
void TestRgaZ20::malformedSecretLinesMasked_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("query with a value") << QByteArray("ETHernet:PASSWORD? se:cr et");
    QTest::newRow("misspelt") << QByteArray("ETHernet:PASWORD se:cr et");
    QTest::newRow("short and lower case") << QByteArray("eth:passwd se:cr et");
    QTest::newRow("letters swapped") << QByteArray("ETHernet:PSASWORD se:cr et");
    QTest::newRow("login misspelt") << QByteArray("ETHernet:LOGINN se:cr et");
    QTest::newRow("adapter password run together") << QByteArray("ZPPWse:cr et");
}

// Other refused commands come back word for word in the error signal, as grammar() checks. Here
// the same signal must not contain the typed value, and neither may any log message.
void TestRgaZ20::malformedSecretLinesMasked()
{
    QFETCH(QByteArray, line);
    Z20Link link(standardId, false);
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    MessageCapture capture;
    link.driver->sendCommand(line);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::InvalidCommand));
    QVERIFY(!errors.first().at(1).toString().contains(QStringLiteral("se:cr")));
    QVERIFY(criticalContains(QStringLiteral("***")));
    QVERIFY(!anyMessageContains(QStringLiteral("se:cr")));
    QVERIFY(link.peer.received.isEmpty());
}

// A password query given up on (its time-out drops what the driver awaits):
// its late answer, taken for bytes nobody asked for, is logged masked, and
// only that one.
void TestRgaZ20::lateSecretAnswerIsMasked()
{
    Z20Link link(standardId, false);
    MessageCapture capture;
    link.driver->queueCommand("ETHernet:PASSWORD?");
    QTRY_VERIFY(link.peer.received.endsWith("ETHernet:PASSWORD?\r"));
    // Drops the awaited reply right away, with the same effect as giving up after a time-out, so
    // the answer sent next meets a driver that expects nothing.
    link.driver->clearCommandQueues();
    link.peer.send("se:cr et\n\r");
    QTRY_VERIFY(anyMessageContains(QStringLiteral("Reply_buffer =")));
    QVERIFY(!anyMessageContains(QStringLiteral("se:cr")));
    // The mask covers the one late answer. A second unasked line is logged in clear text, so stray
    // bytes can still be diagnosed.
    link.peer.send("stray\n\r");
    QTRY_VERIFY(anyMessageContains(QStringLiteral("stray")));
}

// Replies carry no name, so the driver can tell them apart by their order alone: the first line
// belongs to the status query and the second to the read-back. Any change to the order in which
// follow-ups are sent must change the awaited list in the same way.
void TestRgaZ20::setMatchedInOrderWithStatusAndReadBack()
{
    Z20Link link(standardId, false);
    QSignalSpy energy(link.driver.get(), &RgaDevice::electronEnergyChanged);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);

    link.driver->setElectronEnergy(70);
    QCOMPARE(link.driver->awaitedReplies(),
             QByteArrayList({"STATus:GLOBal", "IONIZER:ELECTRON:VOLT"}));
    QTRY_COMPARE(link.peer.received,
                 QByteArray("IONIZER:ELECTRON:VOLT 70\rSTATus:GLOBal?\rIONIZER:ELECTRON:VOLT?\r"));

    // Both replies in one read, the second cut in two.
    link.peer.send("0\n\r7");
    // Only the first reply is complete. The 7 has no terminator yet and must stay in the buffer;
    // if it were taken early, the electron energy would be stored as 7 and not as 70.
    QTRY_COMPARE(processed.count(), 1);
    QCOMPARE(link.driver->params()->value("STATus:GLOBal"), QByteArray("0"));
    link.peer.send("0\n\r");
    QTRY_COMPARE(processed.count(), 2);
    QCOMPARE(processed.at(0).at(0).toByteArray(), QByteArray("STATus:GLOBal"));
    QCOMPARE(processed.at(1).at(0).toByteArray(), QByteArray("IONIZER:ELECTRON:VOLT"));
    QCOMPARE(link.driver->params()->value("IONIZER:ELECTRON:VOLT"), QByteArray("70"));
    QCOMPARE(energy.count(), 1);
    QCOMPARE(energy.first().at(0).toInt(), 70);
    QVERIFY(link.driver->awaitedReplies().isEmpty());
    // With nothing left to wait for, the communication timer must be stopped, or it would report a
    // time-out on an idle link.
    QVERIFY(!link.commTimer.isActive());
}

// lastDivisor is what the end value of the scan is divided by. With the CEM voltage on it is the
// stored gain times 1000: 2000 gives 2e6 and 500 gives 5e5. With the voltage at 0, or a gain of 0,
// the divisor is 1 and the value stays as received.
void TestRgaZ20::analogScanInChunks_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArray>("cemVolt");
    QTest::addColumn<QByteArray>("gain");
    QTest::addColumn<double>("lastDivisor");
    QTest::addColumn<QByteArray>("trailing");

    QTest::newRow("1-byte pieces")
        << 1 << QByteArray("0") << QByteArray("2000") << 1.0 << QByteArray();
    QTest::newRow("3-byte pieces, CEM on")
        << 3 << QByteArray("1200") << QByteArray("2000") << 2e6 << QByteArray();
    QTest::newRow("7-byte pieces, no stored gain")
        << 7 << QByteArray("1200") << QByteArray("0") << 1.0 << QByteArray();
    // The chunk is larger than the 368 bytes of scan data plus 3 bytes behind them, so all arrive
    // in one write. The driver has to stop at the announced length and not take the trailing reply
    // for scan values.
    QTest::newRow("one block with the next reply behind it")
        << 100000 << QByteArray("1200") << QByteArray("500") << 5e5 << QByteArray("0\n\r");
}

// Sends the same scan in pieces of various sizes. Scan data has no terminator, so the driver can
// find the end only by counting: the points announced beforehand plus one end value.
void TestRgaZ20::analogScanInChunks()
{
    QFETCH(int, chunk);
    QFETCH(QByteArray, cemVolt);
    QFETCH(QByteArray, gain);
    QFETCH(double, lastDivisor);
    QFETCH(QByteArray, trailing);

    Z20Link link(standardId, false);
    RgaParams *params = link.driver->params();
    params->setValue("CEM:VOLT", cemVolt);
    params->setValue("CEM:STORED:GAIN", gain);
    params->setValue("SCAN:MASS:INITial", "1");
    params->setValue("SCAN:MASS:FINAL", "10");
    params->setValue("SCAN:RESolution", "10");
    QSignalSpy started(link.driver.get(), &RgaDevice::scanStarted);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);

    link.mode = RgaDevice::AnalogScan;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\r"));
    link.peer.send("91\n\r");
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\rSCAN:ANAlog?\r"));

    // Masses 1 to 10 at 10 steps per AMU give 9 × 10 + 1 = 91 points, and the end value makes 92.
    const int values = 92;
    const QByteArray block = floatBlock(values, 1.0f, 0.5f) + trailing;
    for (int at = 0; at < block.size(); at += chunk) {
        link.peer.send(block.mid(at, chunk));
        // Counts the whole values sent so far and waits for the driver to store them, so that
        // pieces don't pile up into one large read. With 7-byte pieces, 14 bytes are out after the
        // second one: three values are complete and two bytes wait for the rest. The cap at 92
        // keeps trailing bytes from being counted.
        const int complete = std::min(values, (at + chunk) / 4);
        QVERIFY(waitUntil(
            [&] { return link.driver->scanBuffer()->size() >= complete || finished.count() > 0; }));
    }
    QTRY_COMPARE(finished.count(), 1);
    // Gives the trailing bytes time to be read. A second scanFinished caused by them would show in
    // the next check.
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(1).toInt(), 2);
    QCOMPARE(finished.first().at(1).toInt(), 2);
    const ICVector &scan = *link.driver->scanBuffer();
    QCOMPARE(scan.size(), values);
    QCOMPARE(scan.at(0), 1.0f);
    // The last true point, index 90, must arrive undivided as 46.0. Only the end value after it is
    // scaled: 46.5 / 2e6 in the row with the stored gain of 2000.
    QCOMPARE(scan.at(values - 2), 1.0f + 0.5f * float(values - 2));
    QCOMPARE(scan.last(), float(double(1.0f + 0.5f * float(values - 1)) / lastDivisor));
    QCOMPARE(processed.last().at(0).toByteArray(), QByteArray("SCAN:ANAlog"));
    QCOMPARE(link.mode, 0);
    QCOMPARE(link.driver->params()->value("SCAN:ANAlog:POINTS"), QByteArray("91"));
}

// Answers to the points query that can't be a count. "9x1" must not be read as 9, and "5501" is
// the first number above the limit given below.
void TestRgaZ20::invalidPointsReplyDiscardsScan_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("negative") << QByteArray("-4");
    QTest::newRow("not a number") << QByteArray("9x1");
    QTest::newRow("text") << QByteArray("abc");
    // 220 AMU at 25 steps per AMU: 5500 points and the end value at most.
    QTest::newRow("beyond the largest scan") << QByteArray("5501");
    // Adding the end value to this count would overflow an int, so the range check has to come
    // before the addition. The next row doesn't fit into an int to begin with.
    QTest::newRow("largest int") << QByteArray("2147483647");
    QTest::newRow("beyond int") << QByteArray("99999999999");
}

// A bad count costs one attempt: the scan is discarded before scanStarted was emitted, and the
// driver asks for the points again by itself. The good answer that follows must lead to a complete
// scan with 92 values.
void TestRgaZ20::invalidPointsReplyDiscardsScan()
{
    QFETCH(QByteArray, reply);
    Z20Link link(standardId, false);
    link.driver->params()->setValue("SCAN:MASS:INITial", "1");
    link.driver->params()->setValue("SCAN:MASS:FINAL", "10");
    link.driver->params()->setValue("SCAN:RESolution", "10");
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    QSignalSpy started(link.driver.get(), &RgaDevice::scanStarted);

    link.mode = RgaDevice::AnalogScan;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\r"));
    link.peer.send(reply + "\n\r");
    QTRY_COMPARE(discarded.count(), 1);
    QCOMPARE(discarded.first().at(0).toInt(), 2);
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\rSCAN:ANAlog:POINTS?\r"));
    QCOMPARE(started.count(), 0);

    link.peer.send("91\n\r");
    QTRY_VERIFY(link.peer.received.endsWith("SCAN:ANAlog:POINTS?\rSCAN:ANAlog?\r"));
    link.peer.send(floatBlock(92, 0.0f, 1.0f));
    QTRY_COMPARE(link.mode, 0);
    QCOMPARE(link.driver->scanBuffer()->size(), 92);
}

// The first query and three retries make four attempts. Each bad count discards the scan, but the
// error is held back until the last one, and the scan data must not be requested in any of them.
void TestRgaZ20::invalidPointsReplyGivesUp()
{
    Z20Link link(standardId, false);
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    link.mode = RgaDevice::HistogramScan;
    link.driver->startHistogramScan();
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        QTRY_COMPARE(link.peer.received.count("SCAN:HISTogram:POINTS?\r"), attempt);
        QCOMPARE(errors.count(), 0);
        link.peer.send("-1\n\r");
        QTRY_COMPARE(discarded.count(), attempt);
    }
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::UnexpectedData));
    // Time in which a fifth query would show up. The check for SCAN:HISTogram? after it doesn't
    // match the points query, because that has a colon where this has the question mark.
    QTest::qWait(100);
    QCOMPARE(link.peer.received.count("SCAN:HISTogram:POINTS?\r"), 4);
    QVERIFY(!link.peer.received.contains("SCAN:HISTogram?"));
    QVERIFY(link.driver->pendingCommands().isEmpty());
    QCOMPARE(link.mode, 0);
}

// values is the reply plus one end value. differs tells whether the log must mention that the
// count is not the one the scan settings lead to; the scan is taken with the device's count either
// way.
void TestRgaZ20::pointsReplyTakenAsAnnounced_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("finalMass");
    QTest::addColumn<int>("values");
    QTest::addColumn<bool>("differs");

    // Scan settings 1 to the final mass at 10 steps per AMU.
    QTest::newRow("the count of the settings")
        << QByteArray("91") << QByteArray("10") << 92 << false;
    // Zero is accepted: the scan then consists of the end value alone.
    QTest::newRow("zero") << QByteArray("0") << QByteArray("10") << 1 << true;
    QTest::newRow("other than the settings") << QByteArray("90") << QByteArray("10") << 91 << true;
    QTest::newRow("1000") << QByteArray("1000") << QByteArray("10") << 1001 << true;
    // The settings give (220 - 1) × 10 + 1 = 2191 points. 5500 is far from that but within the
    // limit for a scan, so it causes a message and not a refusal.
    QTest::newRow("largest scan") << QByteArray("5500") << QByteArray("220") << 5501 << true;
    // With a final mass like this one or the one below, no point count can be worked out, and the
    // difference from the initial mass times the steps would overflow an int. No message is
    // expected then.
    QTest::newRow("final mass beyond the range")
        << QByteArray("91") << QByteArray("2147483647") << 92 << false;
    QTest::newRow("final mass below the initial")
        << QByteArray("7") << QByteArray("-2147483648") << 8 << false;
}

void TestRgaZ20::pointsReplyTakenAsAnnounced()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, finalMass);
    QFETCH(int, values);
    QFETCH(bool, differs);
    Z20Link link(standardId, false);
    link.driver->params()->setValue("SCAN:MASS:INITial", "1");
    link.driver->params()->setValue("SCAN:MASS:FINAL", finalMass);
    link.driver->params()->setValue("SCAN:RESolution", "10");
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    MessageCapture capture;

    link.mode = RgaDevice::AnalogScan;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\r"));
    link.peer.send(reply + "\n\r");
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\rSCAN:ANAlog?\r"));
    QCOMPARE(link.driver->scanDataSize(), values);
    link.peer.send(floatBlock(values, 1.0f, 1.0f));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(link.driver->scanBuffer()->size(), values);
    QCOMPARE(discarded.count(), 0);
    QCOMPARE(link.mode, 0);
    QCOMPARE(anyMessageContains(QStringLiteral("differs from the scan settings")), differs);
    QCOMPARE(anyMessageContains(QStringLiteral("scanDataSize = 0")), reply == "0");
}

// The scan has ten values, so index 9 is the end value. It is checked like the points, although it
// is scaled separately.
void TestRgaZ20::nonFiniteScanRetried_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<float>("bad");
    QTest::newRow("NaN inside") << 4 << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("infinity first") << 0 << std::numeric_limits<float>::infinity();
    QTest::newRow("minus infinity as the end value")
        << 9 << -std::numeric_limits<float>::infinity();
}

// A complete scan with one value that is not finite has to be thrown away as a whole and measured
// again, without an error for the user as long as the retry works.
void TestRgaZ20::nonFiniteScanRetried()
{
    QFETCH(int, at);
    QFETCH(float, bad);
    Z20Link link(standardId, false);
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    link.mode = RgaDevice::AnalogScan;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\r"));
    link.peer.send("9\n\r");
    QTRY_VERIFY(link.peer.received.endsWith("SCAN:ANAlog?\r"));

    QByteArray block = floatBlock(10, 1.0f, 1.0f);
    // Swaps one value in place: index 4 covers the bytes 16 to 19. The length stays at 40 bytes,
    // so the driver still sees a complete scan.
    block.replace(4 * at, 4, Z20Script::floatBytes(bad));
    link.peer.send(block);
    QTRY_COMPARE(discarded.count(), 1);
    QCOMPARE(discarded.first().at(0).toInt(), int(RgaDevice::AnalogScan));
    QCOMPARE(finished.count(), 0);
    // The mode is kept, as the retry belongs to the same scan. Falling back to 0 here would look
    // like an abort to the driver.
    QCOMPARE(link.mode, int(RgaDevice::AnalogScan));
    // Retried like a scan that timed out: buffers cleared, status, the scan again.
    QTRY_VERIFY_WITH_TIMEOUT(link.peer.received.endsWith("INITialize 0\rSTATus:GLOBal?\r"), 5000);
    link.peer.send("0\n\r");
    // The point count from before is still valid, so the retry goes straight to the data without
    // asking for the points again.
    QTRY_VERIFY(link.peer.received.endsWith("STATus:GLOBal?\rSCAN:ANAlog?\r"));
    link.peer.send(floatBlock(10, 1.0f, 1.0f));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(link.driver->scanBuffer()->size(), 10);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(link.mode, 0);
}

// Two ways for a scan to fail. They end differently: bad values raise an error from the driver,
// while for a time-out the driver only returns false from retryOnCommTimeout() and leaves the
// report to its caller.
void TestRgaZ20::failingScanGivesUp_data()
{
    QTest::addColumn<bool>("timeOut");
    QTest::newRow("non-finite values") << false;
    QTest::newRow("communication time-out") << true;
}

void TestRgaZ20::failingScanGivesUp()
{
    QFETCH(bool, timeOut);
    Z20Link link;
    link.script.values["SCAN:ANAlog:POINTS"] = "3";
    // The script answers all other lines, including those of the reset between attempts, and
    // leaves the scan query open. The test can then send bad data or declare a time-out itself.
    link.script.silent << "SCAN:ANAlog";
    QSignalSpy discarded(link.driver.get(), &RgaDevice::scanDiscarded);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    link.mode = RgaDevice::AnalogScan;
    link.driver->startAnalogScan();
    const QByteArray bad = floatBlock(3, 1.0f, 1.0f) + Z20Script::floatBytes(qQNaN());
    // The first attempt and three retries; then the scan stops for good.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        QTRY_COMPARE_WITH_TIMEOUT(link.peer.received.count("SCAN:ANAlog?\r"), attempt, 5000);
        // Seeing the query at the peer is not enough: both failures act on the reply the driver
        // awaits, so it has to be registered first.
        QTRY_VERIFY(link.driver->awaitedReplies().contains("SCAN:ANAlog"));
        if (timeOut)
            QCOMPARE(link.driver->retryOnCommTimeout(), attempt <= 3);
        else
            link.peer.send(bad);
        QTRY_COMPARE(discarded.count(), attempt);
    }
    QCOMPARE(link.mode, 0);
    QCOMPARE(errors.count(), timeOut ? 0 : 1);
    if (!timeOut)
        QCOMPARE(errors.first().at(0).toInt(), int(LinkError::UnexpectedData));
    // Long enough for a further attempt to show up, had one been planned. The count must stay at
    // four and the driver must no longer call itself busy.
    QTest::qWait(700);
    QCOMPARE(link.peer.received.count("SCAN:ANAlog?\r"), 4);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!link.driver->isScanBusy());
}

// Two retries of the first scan are used up before it is stopped during its third attempt. The new
// scan sends queries 4 to 7, and only the time-out of the seventh may be final. If the old count
// were carried over, attempt 5 would already return false.
void TestRgaZ20::newScanGetsItsOwnRetries()
{
    Z20Link link;
    link.script.values["SCAN:ANAlog:POINTS"] = "3";
    link.script.silent << "SCAN:ANAlog";
    link.mode = RgaDevice::AnalogScan;
    link.driver->startAnalogScan();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTRY_COMPARE_WITH_TIMEOUT(link.peer.received.count("SCAN:ANAlog?\r"), attempt, 5000);
        QTRY_VERIFY(link.driver->awaitedReplies().contains("SCAN:ANAlog"));
        QVERIFY(link.driver->retryOnCommTimeout());
    }
    // The run stops that scan and starts the next one.
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.received.count("SCAN:ANAlog?\r"), 3, 5000);
    link.driver->clearCommandQueues();
    link.driver->startAnalogScan();
    for (int attempt = 4; attempt <= 7; ++attempt) {
        QTRY_COMPARE_WITH_TIMEOUT(link.peer.received.count("SCAN:ANAlog?\r"), attempt, 5000);
        QTRY_VERIFY(link.driver->awaitedReplies().contains("SCAN:ANAlog"));
        QCOMPARE(link.driver->retryOnCommTimeout(), attempt <= 6);
    }
    QCOMPARE(link.mode, 0);
}

// Spellings that a text-to-double conversion can accept, so a successful conversion alone doesn't
// make a reply valid.
void TestRgaZ20::nonFiniteRepliesInvalid_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("nan") << QByteArray("nan");
    QTest::newRow("NaN") << QByteArray("NaN");
    QTest::newRow("inf") << QByteArray("inf");
    QTest::newRow("-inf") << QByteArray("-inf");
}

// Covers both ways a number reaches the driver: as text ending in a terminator and as four raw
// bytes. In either case the value must not be stored or signalled, and the driver has to start its
// reset with INITialize 0.
void TestRgaZ20::nonFiniteRepliesInvalid()
{
    QFETCH(QByteArray, reply);
    Z20Link link(standardId, false);
    QSignalSpy energy(link.driver.get(), &RgaDevice::electronEnergyChanged);
    QSignalSpy single(link.driver.get(), &RgaDevice::singleMassIonCurrentAvailable);
    MessageCapture capture;

    link.driver->queueCommand("IONIZER:ELECTRON:VOLT?");
    QTRY_COMPARE(link.peer.received, QByteArray("IONIZER:ELECTRON:VOLT?\r"));
    link.peer.send(reply + "\n\r");
    QTRY_VERIFY(link.peer.received.endsWith("INITialize 0\r"));
    QVERIFY(criticalContains(QStringLiteral("Received invalid value")));
    QCOMPARE(energy.count(), 0);
    // The store stays empty, and the getter shows that as -1 and not as a usable energy.
    QVERIFY(link.driver->params()->value("IONIZER:ELECTRON:VOLT").isEmpty());
    QCOMPARE(link.driver->params()->electronEnergy(), -1);

    // A single-mass reading is a float on the wire.
    link.driver->clearCommandQueues();
    // Removes the lines of the first half, so the checks below can match only what the single-mass
    // reading causes. The queues were cleared just before, which also drops the retry of the
    // voltage query.
    link.peer.received.clear();
    // Turns the row's text into the matching float: both spellings of nan give NaN, and the sign
    // decides between the two infinities.
    const float bad = reply.contains("nan") || reply.contains("NaN")
        ? qQNaN()
        : (reply.startsWith('-') ? -qInf() : qInf());
    link.driver->measureSingleMass(28);
    QTRY_VERIFY(link.peer.received.contains("SCAN:SINGLE? 28\r"));
    link.peer.send(Z20Script::floatBytes(bad));
    QTRY_VERIFY(link.peer.received.endsWith("INITialize 0\r"));
    QCOMPARE(single.count(), 0);
}

// A line that does not end must not fill the buffer without limit. Three blocks of 4096 bytes
// without a terminator raise a single error, and the driver then has to find its way back to the
// next proper reply.
void TestRgaZ20::overlongReplyDropped()
{
    Z20Link link(standardId, false);
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);
    link.driver->queueCommand("SCAN:RATE?");
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:RATE?\r"));
    const QByteArray flood(4096, '7');
    for (int i = 0; i < 3; ++i)
        link.peer.send(flood);
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::UnexpectedData));
    // The rest of the overlong line goes too; the reply is still awaited.
    link.peer.send(flood + "\n\r");
    QTest::qWait(50);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(processed.count(), 0);
    // The query counts as unanswered, since the dropped line was no usable reply. The 5 sent next
    // is therefore matched to it without a new query.
    QCOMPARE(link.driver->awaitedKey(), QByteArray("SCAN:RATE"));
    link.peer.send("5\n\r");
    QTRY_COMPARE(link.driver->params()->value("SCAN:RATE"), QByteArray("5"));
    QCOMPARE(errors.count(), 1);
}

// Stopping a scan while data is flowing takes two steps: the owner sets the mode to 0, and the
// driver notices this when the next bytes come in. The values of that read are still added, 10 + 3
// = 13 of the 100 announced, before it sends the line that ends the scan.
void TestRgaZ20::abortStreamingScan()
{
    Z20Link link(standardId, false);
    QSignalSpy aborted(link.driver.get(), &RgaDevice::scanAborted);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);
    link.mode = RgaDevice::AnalogScan;
    link.driver->startAnalogScan();
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:ANAlog:POINTS?\r"));
    link.peer.send("99\n\r");
    QTRY_VERIFY(link.peer.received.endsWith("SCAN:ANAlog?\r"));
    link.peer.send(floatBlock(10, 1.0f, 1.0f));
    QTRY_COMPARE(link.driver->scanBuffer()->size(), 10);

    link.mode = 0;
    link.peer.send(floatBlock(3, 1.0f, 1.0f));
    QTRY_COMPARE(aborted.count(), 1);
    // The signal still names scan type 2 although the mode is already 0, so the driver has to
    // remember the type by itself.
    QCOMPARE(aborted.first().at(1).toInt(), 2);
    QCOMPARE(link.driver->scanBuffer()->size(), 13);
    QTRY_VERIFY(link.peer.received.endsWith("QMF:MASS:LOCK 0\rSTATus:GLOBal?\r"));

    // Data that was on its way when the stop was sent comes ahead of the status reply. These eight
    // zero bytes have to be discarded, and the exchange must end with the scan reply marked as
    // processed and nothing awaited.
    link.peer.send(floatBlock(2, 0.0f, 0.0f) + "0\n\r");
    QTRY_VERIFY_WITH_TIMEOUT(
        !processed.isEmpty() && processed.last().at(0).toByteArray() == "SCAN:ANAlog", 5000);
    QVERIFY(link.driver->awaitedKey().isEmpty());
}

// Runs the whole start-up as the link owner does, with four requests handed over back to back.
// They must be worked off in that order without mixing their lines.
void TestRgaZ20::startupSequence()
{
    Z20Link link;
    for (int n = 0; n < 10; ++n) {
        // The device reports the required enable masks, so these registers need no correction. The
        // two assignments after the loop break registers 0 and 8 deliberately, the latter with 256
        // added to the required 33007.
        link.script.values["STATus:EVent:ENable:" + QByteArray::number(n)]
            = QByteArray::number(z20RequiredEventEnables.at(n));
    }
    link.script.values["STATus:EVent:ENable:0"] = "0";
    link.script.values["STATus:EVent:ENable:8"] = "33263"; // with power-on reset
    link.script.values["ID"] = standardId;
    QSignalSpy fullStatus(link.driver.get(), &RgaDevice::fullStatusReady);

    link.driver->applyId(standardId);
    link.driver->sendStartupSettings();
    link.driver->requestFullStatus();
    link.driver->applyInitialSettings();
    QTRY_COMPARE_WITH_TIMEOUT(fullStatus.count(), 1, 20000);
    QVERIFY(link.settle());
    QTRY_VERIFY_WITH_TIMEOUT(link.peer.received.contains("QMF:TUNE:AUTO:ENable 0\r"), 5000);

    QByteArray expected;
    // All ten masks are read before the first one is corrected, and only the two that differ are
    // written. These sets are followed by their read-back alone, without the status query an
    // ordinary set brings along.
    for (int n = 0; n < 10; ++n)
        expected += "STATus:EVent:ENable? " + QByteArray::number(n) + '\r';
    expected += "STATus:EVent:ENable 0,12704\rSTATus:EVent:ENable? 0\r"
                "STATus:EVent:ENable 8,33007\rSTATus:EVent:ENable? 8\r"
                "ETHernet:TIMEOUT 205\rETHernet:TIMEOUT?\r"
                "INTERLOCK:PIRANI:ENable 1\rINTERLOCK:PIRANI:ENable?\r"
                "STATus:CONDition? 0\r"
                "STATus:CONDition:ASSERT \r"
                "ID?\r";
    QVERIFY2(link.peer.received.startsWith(expected), link.peer.received.left(600).constData());
    QVERIFY(link.peer.received.contains("CIS:PARAMeter?") == false);
    QVERIFY(link.peer.received.endsWith(
        "QMF:TUNE:AUTO:ENable 0\rSTATus:GLOBal?\rQMF:TUNE:AUTO:ENable?\r"));
    // Register 0 and 8 show the corrected masks and register 9 the one the device had from the
    // start, so the shared array is filled from the read replies and not only from corrections.
    QCOMPARE(currentEventEnableMasks.at(0), 12704);
    QCOMPARE(currentEventEnableMasks.at(8), 33007);
    QCOMPARE(currentEventEnableMasks.at(9), 39);
    // The markers name a sequence in progress. All three being empty shows that each sequence
    // recognised its own last reply.
    QVERIFY(link.driver->startupMarker().isEmpty());
    QVERIFY(link.driver->eventEnableMarker().isEmpty());
    QVERIFY(link.driver->fullStatusMarker().isEmpty());
    QCOMPARE(link.driver->params()->value("STATus:EVent:ENable:8"), QByteArray("33007"));
}

// Bit n in the global status asks for event register n to be read. A reported code is the bit's
// value times 65536 plus the event value: 8 with event 1 gives 8 × 65536 + 1 = 524289. The stored
// column holds parameters set before the query, and wire is the complete traffic.
void TestRgaZ20::statusRegisterPolling_data()
{
    QTest::addColumn<QByteArray>("global");
    QTest::addColumn<ValueMap>("answers");
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("codes");

    const QByteArray query = "STATus:GLOBal?\r";
    // 258 is 256 + 2, so register 8 is read first and then register 1. The 3 in register 1 leads
    // to one code, 2 × 65536 + 2 = 131074, and the 256 in register 8 to none. The log and emission
    // queries come once, after both registers.
    QTest::newRow("filament and electronics events")
        << QByteArray("258") << ValueMap {{"STATus:EVent:8", "256"}, {"STATus:EVent:1", "3"}}
        << ValueMap {}
        << query + "STATus:EVent? 8\rSTATus:EVent? 1\rSYStem:LOG?\rIONIZER:EMISsion?\r"
        << QStringList {"131074"};
    QTest::newRow("CEM event reads the CEM voltage")
        << QByteArray("8") << ValueMap {{"STATus:EVent:3", "1"}} << ValueMap {}
        << query + "STATus:EVent? 3\rSYStem:LOG?\rCEM:VOLT?\r" << QStringList {"524289"};
    // The same kind of filament event as above, but with another enable mask stored for register
    // 1. The log query is then left out, while the emission current is still read.
    QTest::newRow("single filament skips the log")
        << QByteArray("2") << ValueMap {{"STATus:EVent:1", "1"}}
        << ValueMap {{"STATus:EVent:ENable:1", "51199"}}
        << query + "STATus:EVent? 1\rIONIZER:EMISsion?\r" << QStringList {"131073"};
    QTest::newRow("overpressure reads both")
        << QByteArray("512") << ValueMap {{"STATus:EVent:9", "1"}} << ValueMap {}
        << query + "STATus:EVent? 9\rSYStem:LOG?\rCEM:VOLT?\rIONIZER:EMISsion?\r"
        << QStringList {QString::number(512 * 65536 + 1)};
    // 1024 is bit 10, one beyond the registers 0 to 9. It must be logged as unsupported and not be
    // turned into a query.
    QTest::newRow("out of range") << QByteArray("1024") << ValueMap {} << ValueMap {} << query
                                  << QStringList {};
    // A global status of 0 means that no event is left. The old 5 stored for register 1 has to
    // become 0 without asking the device, and listeners must be told of the change.
    QTest::newRow("cleared event") << QByteArray("0") << ValueMap {}
                                   << ValueMap {{"STATus:EVent:1", "5"}} << query << QStringList {};
}

// Checks the order of the lines as well as their content, since wire is compared as a whole.
void TestRgaZ20::statusRegisterPolling()
{
    QFETCH(QByteArray, global);
    QFETCH(ValueMap, answers);
    QFETCH(ValueMap, stored);
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, codes);

    Z20Link link;
    RgaParams *params = link.driver->params();
    for (int n = 0; n < 10; ++n)
        params->setValue("STATus:EVent:ENable:" + QByteArray::number(n),
                         QByteArray::number(z20RequiredEventEnables.at(n)));
    // Comes after the default masks, so a row can replace one of them, as the single filament row
    // does for register 1.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        params->setValue(it.key(), it.value());
    link.script.values = answers;
    // Must follow the assignment of answers, which replaces the script's whole map and would
    // discard the global status again.
    link.script.values["STATus:GLOBal"] = global;
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    QSignalSpy changed(link.driver.get(), &RgaDevice::paramValueChanged);
    MessageCapture capture;

    link.driver->queryStatus();
    QVERIFY(link.settle());
    QTest::qWait(30);
    QCOMPARE(link.peer.received, wire);
    QStringList reported;
    for (const auto &error : errors) {
        QCOMPARE(error.at(0).toInt(), int(LinkError::Z20Status));
        reported << error.at(1).toString();
    }
    QCOMPARE(reported, codes);
    if (global == "1024")
        QVERIFY(criticalContains(QStringLiteral("Unsupported event register")));
    if (stored.contains("STATus:EVent:1")) {
        QCOMPARE(params->value("STATus:EVent:1"), QByteArray("0"));
        QVERIFY(changed.contains(QVariantList({QByteArray("STATus:EVent:1"), QByteArray("0")})));
    }
}

// Each row calls one setter and lists the lines it hands over. An empty list means that the call
// must be refused without sending or queueing anything.
void TestRgaZ20::settingsOperations_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArrayList>("lines");

    const ValueMap none;
    QTest::newRow("scan rate index 8")
        << standardId << none << Action([](RgaZ20 &d) { d.setScanRate(8); }) << QByteArrayList {};
    // The argument is an index into the offered scan rates, not a rate: index 2 stands for 2.5.
    // Index 8 in the row before lies outside the list.
    QTest::newRow("scan rate index 2")
        << standardId << none << Action([](RgaZ20 &d) { d.setScanRate(2); })
        << QByteArrayList {"SCAN:RATE 2.5"};
    QTest::newRow("scan rate 0.07")
        << standardId << none << Action([](RgaZ20 &d) { d.setScanRateValue(0.07); })
        << QByteArrayList {};
    QTest::newRow("scan rate 260.4")
        << standardId << none << Action([](RgaZ20 &d) { d.setScanRateValue(260.4); })
        << QByteArrayList {"SCAN:RATE 260.4"};
    QTest::newRow("final mass beyond range")
        << standardId << none << Action([](RgaZ20 &d) { d.setFinalMass(300); })
        << QByteArrayList {};
    // The three range characters are not a number, so the fallback limit of 120 applies and 121 is
    // just beyond it.
    QTest::newRow("final mass, unreadable range")
        << QByteArray("KVBMSQx2xVER2.10SN1") << none
        << Action([](RgaZ20 &d) { d.setFinalMass(121); }) << QByteArrayList {};
    // A duration of 0 is raised to 1 instead of being refused. The time has to be set ahead of the
    // start, and the last two lines read back what the degas changes.
    QTest::newRow("degas below minimum")
        << standardId << none << Action([](RgaZ20 &d) { d.startDegas(0); })
        << QByteArrayList {"DEGAS:TIME 1", "DEGAS:START", "DEGAS:RUNNING?", "CEM:VOLT?"};
    // On a CIS head the value goes out as parameter 3 and is multiplied by 1000, so 0.0012 becomes
    // 1.2. The standard head in the next row gets it unscaled and through another command.
    QTest::newRow("cis sensitivity in mode 2")
        << cisId << ValueMap {{"CIS:PARAMeter:5", "2"}}
        << Action([](RgaZ20 &d) { d.setPpSensitivity(0.0012); })
        << QByteArrayList {"CIS:PARAMeter 3,1.2"};
    QTest::newRow("standard sensitivity")
        << standardId << none << Action([](RgaZ20 &d) { d.setPpSensitivity(0.0012); })
        << QByteArrayList {"PRESsure:SENSitivity:PARTIAL 0.0012"};
    // The second identical call adds the enable line again but not a second emission line.
    QTest::newRow("filament control twice")
        << standardId << ValueMap {{"FILament:ENable", "1"}} << Action([](RgaZ20 &d) {
               d.setFilamentControl(1.5);
               d.setFilamentControl(1.5);
           })
        << QByteArrayList {"FILament:CONTROL:ENable 1", "FILament:CONTROL:EMISsion 1.5",
                           "FILament:CONTROL:ENable 1"};
    QTest::newRow("cem stored gain out of bound")
        << standardId << none << Action([](RgaZ20 &d) { d.setCemStoredGain(2500); })
        << QByteArrayList {};
    QTest::newRow("total pressure on a cis head")
        << cisId << none << Action([](RgaZ20 &d) { d.requestTotalPressure(); })
        << QByteArrayList {};
    // As the stored state already says enabled, only the reading is requested.
    // singleMassAndTotalPressure() shows the longer way, where the measurement is switched on
    // first.
    QTest::newRow("total pressure, already enabled")
        << standardId << ValueMap {{"PRESsure:TOTAL:ENable", "1"}}
        << Action([](RgaZ20 &d) { d.requestTotalPressure(); })
        << QByteArrayList {"PRESsure:TOTAL?"};
    QTest::newRow("ionizer mode") << cisId << none
                                  << Action([](RgaZ20 &d) { d.setCisParameter5(2); })
                                  << QByteArrayList {"CIS:PARAMeter 5,2"};
    QTest::newRow("factory tune") << standardId << none
                                  << Action([](RgaZ20 &d) { d.loadFactoryTune(); })
                                  << QByteArrayList {"CAL:FACTORY:TUNE:LOAD ", "QMF:RF:SLOPE?",
                                                     "QMF:RF:OFFSET?", "QMF:DC:SLOPE?",
                                                     "QMF:DC:OFFSET?"};
    // Only the trigger stored as on is switched off; the one already at 0 gets no line.
    QTest::newRow("triggers off when on")
        << standardId << ValueMap {{"TRIGger:SCAN:ENable", "1"}, {"TRIGger:SOFTware:ENable", "0"}}
        << Action([](RgaZ20 &d) { d.disableTriggers(); })
        << QByteArrayList {"TRIGger:SCAN:ENable 0"};
    QTest::newRow("triggered histogram")
        << standardId << none << Action([](RgaZ20 &d) { d.startTriggeredHistogramScan(2, 500); })
        << QByteArrayList {"TRIGger:SCAN:MODE 2", "TRIGger:SCAN:ENable 1", "SCAN:HISTogram:POINTS?",
                           "SCAN:HISTogram?"};
}

// What an operation hands to the wire: the line sent at once (without its
// follow-up queries) and the lines queued behind it.
void TestRgaZ20::settingsOperations()
{
    QFETCH(QByteArray, identity);
    QFETCH(ValueMap, stored);
    QFETCH(Action, action);
    QFETCH(QByteArrayList, lines);

    Z20Link link(identity, false);
    link.mode = RgaDevice::HistogramScan;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        link.driver->params()->setValue(it.key(), it.value());
    QSignalSpy echo(link.driver.get(), &RgaDevice::sent);
    action(*link.driver);

    QByteArrayList handed;
    // The peer answers nothing, so the driver keeps waiting after the first line and the others
    // remain in pendingCommands(). Joining the first echo and that queue gives the full order. A
    // refused call has no echo at all.
    if (!echo.isEmpty())
        handed << echo.first().at(0).toByteArray();
    handed += link.driver->pendingCommands();
    QCOMPARE(handed, lines);
}

// Both readings are taken with the CEM at 1200 and a stored gain of 2000, but only one is scaled:
// the single-mass value is passed on as received, the total pressure is divided by 2e6.
void TestRgaZ20::singleMassAndTotalPressure()
{
    Z20Link link(standardId, false);
    link.driver->params()->setValue("CEM:VOLT", "1200");
    link.driver->params()->setValue("CEM:STORED:GAIN", "2000");
    QSignalSpy single(link.driver.get(), &RgaDevice::singleMassIonCurrentAvailable);
    QSignalSpy total(link.driver.get(), &RgaDevice::totalPressureIonCurrentAvailable);

    link.driver->measureSingleMass(28);
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:SINGLE? 28\r"));
    const QByteArray reading = Z20Script::floatBytes(1234.5f);
    // Three of four bytes are no value yet. The driver has to hold them until the last one comes,
    // as there is no terminator to go by.
    link.peer.send(reading.left(3));
    QTest::qWait(30);
    QCOMPARE(single.count(), 0);
    link.peer.send(reading.mid(3));
    QTRY_COMPARE(single.count(), 1);
    QCOMPARE(single.first().at(0).toFloat(), 1234.5f);
    QCOMPARE(link.driver->params()->value("SCAN:SINGLE"), reading);

    link.driver->requestTotalPressure();
    QTRY_VERIFY(link.peer.received.endsWith("PRESsure:TOTAL:ENable?\r"));
    // The 0 answers the status query and the 1 confirms that the measurement is enabled. Only then
    // may the pressure itself be requested.
    link.peer.send("0\n\r1\n\r");
    QTRY_VERIFY(link.peer.received.endsWith("PRESsure:TOTAL?\r"));
    link.peer.send("5e-3\n\r");
    QTRY_COMPARE(total.count(), 1);
    QCOMPARE(total.first().at(0).toDouble(), 5e-3 / 2e6);
    // The stored text is the scaled result, 5e-3 / 2e6 = 2.5e-09, so readers of the parameter must
    // not divide by the gain again.
    QCOMPARE(link.driver->params()->value("PRESsure:TOTAL"), QByteArray("2.5e-09"));
}

// beginScan() announces three readings, so each single-mass value goes into the scan buffer and
// not out through its own signal. The third one completes the series and sets the mode back to 0.
void TestRgaZ20::singleMassSeries()
{
    Z20Link link;
    link.script.singleReading = 7.0f;
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    QSignalSpy single(link.driver.get(), &RgaDevice::singleMassIonCurrentAvailable);
    link.mode = RgaDevice::PressureVsTime;
    link.driver->beginScan(RgaDevice::PressureVsTime, 3);
    for (int mass : {2, 18, 28})
        link.driver->measureSingleMass(mass);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toInt(), int(RgaDevice::PressureVsTime));
    QCOMPARE(*link.driver->scanBuffer(), ICVector({7.0f, 7.0f, 7.0f}));
    QCOMPARE(single.count(), 0);
    QCOMPARE(link.mode, 0);
}

// "ten" is no resolution, so the query is repeated three times, each time after INITialize 0 and a
// status query. The bad value must not reach the parameter store in any of the four attempts.
void TestRgaZ20::retryAfterInvalidReplies()
{
    Z20Link link;
    link.script.values["SCAN:RESolution"] = "ten";
    MessageCapture capture;
    link.mode = RgaDevice::AnalogScan;
    link.driver->queueCommand("SCAN:RESolution?");
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.received.count("SCAN:RESolution?\r"), 4, 10000);
    QVERIFY(link.settle());
    QTest::qWait(600);
    QCOMPARE(link.peer.received.count("SCAN:RESolution?\r"), 4);
    QCOMPARE(link.peer.received.count("INITialize 0\r"), 3);
    QVERIFY(link.peer.received.startsWith(
        "SCAN:RESolution?\rINITialize 0\rSTATus:GLOBal?\rSCAN:RESolution?\r"));
    QVERIFY(criticalContains(QStringLiteral("Received invalid value")));
    QVERIFY(link.driver->params()->value("SCAN:RESolution").isEmpty());
}

// Every query answered with an invalid value: each is retried as before and
// the user is told once, until a good reply shows the link working again.
void TestRgaZ20::spentRetriesReachTheUserOnce()
{
    Z20Link link;
    link.script.values["SCAN:RESolution"] = "ten";
    link.script.values["SCAN:RATE"] = "fast";
    link.script.values["CEM:VOLT"] = "high";
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    MessageCapture capture;
    for (const char *query : {"SCAN:RESolution?", "SCAN:RATE?", "CEM:VOLT?"})
        link.driver->queueCommand(query);
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.received.count("INITialize 0\r"), 9, 20000);
    QVERIFY(link.settle(20000));
    QCOMPARE(link.peer.received.count("CEM:VOLT?\r"), 4);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::RetriesSpent));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("RGA"));

    // A single good reply ends the quiet period. The query that fails next has to produce a second
    // message after its retries are spent.
    link.script.values["SCAN:RATE"] = "5";
    link.driver->queueCommand("SCAN:RATE?");
    QTRY_COMPARE(link.driver->params()->value("SCAN:RATE"), QByteArray("5"));
    link.driver->queueCommand("SCAN:RESolution?");
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 20000);
}

// A time-out is retried only for a query sent during a run. Repeating a command such as DEGAS:STOP
// could carry out an action twice, and when idle there is no run to rescue.
void TestRgaZ20::commTimeoutRetry_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("retried");
    QTest::newRow("idle") << 0 << QByteArray("SCAN:RATE?") << false;
    QTest::newRow("query while scanning") << 2 << QByteArray("SCAN:RATE?") << true;
    QTest::newRow("set-only command") << 2 << QByteArray("DEGAS:STOP") << false;
    QTest::newRow("initialize") << 2 << QByteArray("INITialize 1") << false;
}

// The mode is set after the line has gone out, so the retry decision has to use the mode at the
// moment of the time-out. A retry resets the device, waits for the status reply and then repeats
// the same line.
void TestRgaZ20::commTimeoutRetry()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, command);
    QFETCH(bool, retried);
    Z20Link link(standardId, false);
    link.driver->queueCommand(command);
    QTRY_VERIFY(link.peer.received.startsWith(command));
    link.mode = mode;
    QCOMPARE(link.driver->retryOnCommTimeout(), retried);
    if (!retried) {
        QTest::qWait(30);
        QVERIFY(!link.peer.received.contains("INITialize 0"));
        return;
    }
    QTRY_VERIFY(link.peer.received.endsWith("INITialize 0\r"));
    QTRY_VERIFY_WITH_TIMEOUT(link.peer.received.endsWith("INITialize 0\rSTATus:GLOBal?\r"), 10000);
    link.peer.send("0\n\r");
    QTRY_VERIFY(link.peer.received.endsWith("STATus:GLOBal?\r" + command + '\r'));
}

void TestRgaZ20::timedOutQueryGivesUp_data()
{
    QTest::addColumn<bool>("resetAnswered");
    // Time-outs before the query is answered; -1: never.
    QTest::addColumn<int>("answeredAfter");
    QTest::newRow("link silent: the resets' status queries go unanswered too") << false << -1;
    QTest::newRow("the query alone unanswered") << true << -1;
    QTest::newRow("answered after two time-outs") << true << 2;
}

// A query that times out during a run is retried three times, as a scan is,
// and then given up, so that the link owner tells the silence; the status
// query of each reset that goes unanswered counts as another failed try of
// the query it was sent ahead of. A reply in between starts the count afresh.
void TestRgaZ20::timedOutQueryGivesUp()
{
    QFETCH(bool, resetAnswered);
    QFETCH(int, answeredAfter);
    Z20Link link;
    link.script.values["SCAN:RATE"] = "7";
    link.script.silent << "SCAN:RATE";
    if (!resetAnswered)
        link.script.silent << "STATus:GLOBal";
    link.mode = RgaDevice::AnalogScan;
    // Declares up to count time-outs and collects what the driver answered. From the second one
    // on, a silent device leaves it waiting for the reset's status query and not for the original
    // one. If the expected wait doesn't begin, the list stays short and the comparison at the
    // caller fails.
    const auto timeOuts = [&link, resetAnswered](int count) {
        QList<bool> retried;
        for (int attempt = 1; attempt <= count; ++attempt) {
            const QByteArray awaited
                = attempt == 1 || resetAnswered ? "SCAN:RATE" : "STATus:GLOBal";
            if (!QTest::qWaitFor(
                    [&] { return link.driver->awaitedReplies().contains(awaited); }, 5000))
                break;
            retried << link.driver->retryOnCommTimeout();
        }
        return retried;
    };
    link.driver->queueCommand("SCAN:RATE?");
    if (answeredAfter >= 0) {
        QCOMPARE(timeOuts(answeredAfter), QList<bool>(answeredAfter, true));
        // The script starts to answer, so the retry already under way succeeds and the time-outs
        // counted so far must be forgotten.
        link.script.silent.removeAll("SCAN:RATE");
        QTRY_COMPARE_WITH_TIMEOUT(link.driver->params()->value("SCAN:RATE"), QByteArray("7"), 5000);
        QVERIFY(link.settle());
        // Later the query goes unanswered again: its count starts afresh.
        link.script.silent << "SCAN:RATE";
        link.driver->queueCommand("SCAN:RATE?");
        // The counts at the end must cover the second round alone. Left in place, the three
        // SCAN:RATE? lines of the first round would be added to them.
        link.peer.received.clear();
    }
    QCOMPARE(timeOuts(4), QList<bool>({true, true, true, false}));
    QTRY_COMPARE(link.peer.received.count("INITialize 0\r"), 3);
    QTRY_COMPARE(link.peer.received.count("STATus:GLOBal?\r"), 3);
    // With the resets answered, the query goes out once and again after each of three resets. With
    // a silent device each retry stops at the status query, so the first SCAN:RATE? stays the only
    // one.
    QTRY_COMPARE(link.peer.received.count("SCAN:RATE?\r"), resetAnswered ? 4 : 1);
    QVERIFY(!link.driver->pendingCommands().contains("SCAN:RATE?"));
}

// Bytes that arrive while nothing is awaited raise one error without showing their content, and
// they count as no reply. The release of the link that follows must not get in the way of a query
// started in the meantime.
void TestRgaZ20::unexpectedBytes()
{
    Z20Link link(standardId, false);
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    QSignalSpy processed(link.driver.get(), &Device::replyProcessed);
    link.peer.send("stray\n\r");
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::UnexpectedData));
    QCOMPARE(errors.first().at(1).toString(), QString());
    QCOMPARE(processed.count(), 0);
    // The release follows 3 s later, and the stray bytes are gone.
    QVERIFY(linkReleasePending(link.driver.get()));
    // Called once more after the analyzer's driver handed back bytes on the
    // shared link that this driver had read already: nothing is amiss.
    static_cast<Device *>(link.driver.get())->processReply();
    QCOMPARE(errors.size(), 1);
    link.driver->queueCommand("SCAN:RATE?");
    QTRY_COMPARE(link.peer.received, QByteArray("SCAN:RATE?\r"));
    // The wait begun since is a genuine one: no release drops it from the
    // link's queue.
    QVERIFY(!linkReleasePending(link.driver.get()));
    link.peer.send("5\n\r");
    QTRY_COMPARE(link.driver->params()->value("SCAN:RATE"), QByteArray("5"));
    QCOMPARE(errors.count(), 1);
}

// The columns are the trigger states the device reports after the enable and after the arm
// command: 1 enabled, 2 armed, 3 fired. A trigger that fires while it is being armed skips state 2
// as seen by the poll, and that counts as success.
void TestRgaZ20::softwareTrigger_data()
{
    QTest::addColumn<QByteArray>("stateAfterEnable");
    QTest::addColumn<QByteArray>("stateAfterArm");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("armed") << QByteArray("1") << QByteArray("2") << true << QString();
    QTest::newRow("fired during arming") << QByteArray("1") << QByteArray("3") << true << QString();
    QTest::newRow("never enabled") << QByteArray("0") << QByteArray("0") << false
                                   << QStringLiteral("Failed to enable Hardware Trigger");
    QTest::newRow("never armed") << QByteArray("1") << QByteArray("1") << false
                                 << QStringLiteral("Failed to arm Hardware Trigger");
}

void TestRgaZ20::softwareTrigger()
{
    QFETCH(QByteArray, stateAfterEnable);
    QFETCH(QByteArray, stateAfterArm);
    QFETCH(bool, result);
    QFETCH(QString, message);

    Z20Link link;
    // Bounds the polling for a state, so the rows in which it is never reached end soon.
    link.driver->setTriggerPollLimit(75);
    // Changes the state when the set arrives and not beforehand, so the driver can see it only if
    // it really sent the command and asked again afterwards.
    link.script.onSet = [&](const QByteArray &key, const QByteArray &) {
        if (key == "TRIGger:SOFTware:ENable")
            link.script.values["TRIGger:SOFTware:STATE"] = stateAfterEnable;
        else if (key == "TRIGger:SOFTware:ARM")
            link.script.values["TRIGger:SOFTware:STATE"] = stateAfterArm;
    };
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    QCOMPARE(link.driver->enableHwTrigger(1), result);
    QVERIFY(link.peer.received.startsWith(
        "TRIGger:SCAN:ENable 0\rSTATus:GLOBal?\rTRIGger:SCAN:ENable?\r"));
    QVERIFY(link.peer.received.contains("TRIGger:SOFTware:MODE 1\r"));
    QVERIFY(link.peer.received.contains("TRIGger:SOFTware:RESET \r"));
    // Arming is tried only once the enabled state was seen. In the row that is never enabled the
    // sequence ends earlier and with the other message.
    QCOMPARE(link.peer.received.contains("TRIGger:SOFTware:ARM \r"), stateAfterEnable == "1");
    if (result) {
        QCOMPARE(errors.count(), 0);
    } else {
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toInt(), int(LinkError::TriggerError));
        QCOMPARE(errors.first().at(1).toString(), message);
    }
}

// A triggered scan waits for data that may not come. The given 200 ms are added to the
// communication timer, 25000 + 200 = 25200, so the trigger wait runs out first and is reported as
// such and not as a broken link.
void TestRgaZ20::triggeredScanTimesOut()
{
    Z20Link link;
    link.script.silent = {"SCAN:ANAlog"};
    link.script.values["SCAN:ANAlog:POINTS"] = "5";
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    link.mode = RgaDevice::AnalogScan;
    link.driver->startTriggeredAnalogScan(3, 200);
    QTRY_VERIFY(link.peer.received.endsWith("SCAN:ANAlog?\r"));
    QCOMPARE(link.commTimer.interval(), 25200);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    QCOMPARE(errors.first(), QVariantList({int(LinkError::TriggerTimeout), QString()}));
    // The peer reads what the driver wrote after the error on its own time.
    QTRY_VERIFY(link.peer.received.endsWith("SCAN:ANAlog?\rQMF:MASS:LOCK 0\rSTATus:GLOBal?\r"));
}

// Five points and the end value make six values, sent as two and then four. The first part alone
// must already count as the trigger, and the second must not count as another one.
void TestRgaZ20::triggeredScanFires()
{
    Z20Link link;
    link.script.silent = {"SCAN:ANAlog"};
    link.script.values["SCAN:ANAlog:POINTS"] = "5";
    QSignalSpy fired(link.driver.get(), &RgaDevice::hwTriggerFired);
    QSignalSpy finished(link.driver.get(), &RgaDevice::scanFinished);
    QSignalSpy errors(link.driver.get(), &RgaDevice::error);
    link.mode = RgaDevice::AnalogScan;
    link.driver->startTriggeredAnalogScan(3, 300);
    QTRY_VERIFY(link.peer.received.endsWith("SCAN:ANAlog?\r"));

    // The first data bytes mean the trigger fired; the wait no longer runs.
    link.peer.send(floatBlock(2, 1.0f, 1.0f));
    QTRY_COMPARE(fired.count(), 1);
    link.peer.send(floatBlock(4, 3.0f, 1.0f));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(fired.count(), 1);
    QCOMPARE(link.driver->scanBuffer()->size(), 6);
    // Waits longer than the 300 ms trigger time, so a wait that was left running would raise its
    // error here or send the line that ends the scan.
    QTest::qWait(400);
    QCOMPARE(errors.count(), 0);
    QVERIFY(!link.peer.received.contains("QMF:MASS:LOCK 0"));
}

// commandsInCategory() is static and follows the latest applyId(), whichever driver made the call.
// The CIS expectations therefore have to be checked before the standard head is applied.
void TestRgaZ20::cisHeadCategoriesAndLimits()
{
    Z20Link cis(cisId, false);
    cis.driver->applyId(cisId);
    QVERIFY(!RgaZ20::commandsInCategory(2).contains("IONIZER:EMISsion:STORED"));
    QCOMPARE(cis.driver->ppSensitivityMax(), 100.0);
    Z20Link standard(standardId, false);
    standard.driver->applyId(standardId);
    QCOMPARE(RgaZ20::commandsInCategory(2).last(), QByteArray("IONIZER:EMISsion:STORED"));
    QCOMPARE(standard.driver->electronEnergyMin(), 25);
    QCOMPARE(standard.driver->electronEnergyDefault(), 70);
}

// The -y option makes the setters use the short commands. The peer is silent, so only the emission
// current gets out; the voltage waits in the queue together with a status query for each of the
// two, which short sets don't bring along themselves.
void TestRgaZ20::hyvModeUsesShortForms()
{
    QByteArray program("vapomon"), flag("-y");
    std::vector<char *> argv {program.data(), flag.data()};
    // The parser is one instance for the whole program. It is removed here so that parse() starts
    // afresh, and again at the end so that the option doesn't reach the tests that follow.
    ArgvParser::destroyInstance();
    ArgvParser::instance()->parse(int(argv.size()), argv.data());

    Z20Link link(standardId, false);
    link.driver->setEmissionCurrent(0.5);
    link.driver->setCemVoltage(1200);
    QTRY_COMPARE(link.peer.received, QByteArray("fl0.5\rfl?\rIONIZER:EMISsion?\r"));
    QCOMPARE(link.driver->pendingCommands(),
             QByteArrayList({"STATus:GLOBal?", "hv1200", "STATus:GLOBal?"}));
    ArgvParser::destroyInstance();
}

// Whatever the event loop hands over while a line is being written (the
// pump during the short waits, a slot on the echo) goes after that line's
// follow-up queries.
void TestRgaZ20::lineHandedOverWhileSendingWaitsItsTurn()
{
    Z20Link link;
    bool handedOver = false;
    connect(link.driver.get(), &RgaDevice::sent, link.driver.get(), [&] {
        // exchange() returns the old value, so only the first echo hands over a line. The query
        // sent from the slot causes an echo too, and without the flag it would call itself without
        // end.
        if (!std::exchange(handedOver, true))
            link.driver->sendCommand("SCAN:RATE?");
    });
    link.driver->setElectronEnergy(70);
    QVERIFY(link.settle());
    QCOMPARE(link.peer.received,
             QByteArray("IONIZER:ELECTRON:VOLT 70\rSTATus:GLOBal?\r"
                        "IONIZER:ELECTRON:VOLT?\rSCAN:RATE?\r"));
    QCOMPARE(link.driver->params()->value("IONIZER:ELECTRON:VOLT"), QByteArray("70"));
}

// Reads all input and output settings in one sequence, which ends with one ioSettingStatusReady
// and an empty marker, and then a single analog output.
void TestRgaZ20::ioSettingsAndAnalogOutputs()
{
    Z20Link link;
    link.script.values["RELAY:LIMits:COMM:IDLE"] = "90";
    link.script.values["GPIO:DIRection"] = "1";
    link.script.values["VOUTput:MANual"] = "2.5";
    QSignalSpy ready(link.driver.get(), &RgaDevice::ioSettingStatusReady);
    QSignalSpy outputs(link.driver.get(), &RgaDevice::analogOutputQueryAvailable);

    link.driver->requestIoSettings();
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 10000);
    QVERIFY(link.settle());
    QCOMPARE(link.driver->ioSettingsMarker(), QByteArray());
    QVERIFY(link.peer.received.startsWith("VOUTput:ENable?\rIOUTput:ENable?\r"));
    QVERIFY(link.peer.received.endsWith("GPIO:LIMits:COMM:IDLE?\r"));
    auto *params = qobject_cast<RgaZ20Params *>(link.driver->params());
    QVERIFY(params);
    QCOMPARE(params->relayCommIdleLimit(), 90);
    QCOMPARE(params->gpioDirection(), 1);
    QCOMPARE(params->gpioValue(), -1);

    // The sequence is over, so the same kind of reply is now announced through the signal for a
    // single output. ready has to stay at 1, or this query would be taken for a new end of the
    // sequence.
    link.driver->queueCommand("VOUTput:MANual?");
    QTRY_COMPARE(outputs.count(), 1);
    QCOMPARE(outputs.first().at(0).toByteArray(), QByteArray("VOUTput:MANual"));
    QCOMPARE(outputs.first().at(1).toDouble(), 2.5);
    QTest::qWait(20);
    QCOMPARE(ready.count(), 1);
}

// Provides an application object with an event loop, which the sockets and timers need, but no
// GUI. The moc file is included below because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestRgaZ20)
#include "tst_rgaz20.moc"
