/*
 * Checks a DeviceManager from login to disconnect, with the test itself playing the instrument at
 * the far end of the line. Cases that need a login script it over a loopback TCP socket or a
 * pseudo-terminal pair. Cases about port sharing and routing put drivers into the link by hand and
 * emit their signals directly. Link, peer and timers share one thread, so the tests wait by
 * running the event loop and then compare spies, written bytes and collected log text. The
 * time-outs, the HYV mode and the log list are process-wide, and they are reset before each test
 * so that one case cannot colour the next.
 */
#include "common/HyvMode.h"
#include "common/PtyPair.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "hyv/HyvDevice.h"
#include "hyv/HyvParams.h"
#include "instrument/QrnParams.h"
#include "instrument/RgaV00.h"
#include "scan/DeviceManager.h"
#include "scan/LateReplyDrain.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Holds the bare message texts in order of arrival, without their type. init() empties it before
// every test row, so a search in it sees the current row only.
QStringList s_messages;
// Null until initTestCase() installs captureMessages, which is why the handler tests it before
// forwarding.
QtMessageHandler s_previousHandler = nullptr;

// Stores every message but forwards just warnings and worse, so debug and info lines stay out of
// the test output. The earlier handler is the one of Qt Test, and QTest::ignoreMessage depends on
// it seeing the message, as qrnAdapterEndToEnd needs for a critical one.
void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_messages << message;
    if (type != QtDebugMsg && type != QtInfoMsg && s_previousHandler)
        s_previousHandler(type, context, message);
}

// Counts emissions whose first argument equals the line exactly. This suits spies on a driver's
// sent signal, where other commands may go out between the ones a test looks for. The spied signal
// must have at least one argument.
int countOf(const QSignalSpy &spy, const QByteArray &line)
{
    return int(std::count_if(spy.cbegin(), spy.cend(), [&](const QList<QVariant> &arguments) {
        return arguments.first().toByteArray() == line;
    }));
}

} // namespace

// The instrument's end of a loopback link: records what the link writes and
// sends what the test scripts.
class LoginPeer : public QObject
{
    Q_OBJECT

public:
    // Port 0 lets the system choose a free port, which port() then reports, so test programs
    // running side by side do not collide. The server listens from construction on, so a link may
    // connect at once.
    LoginPeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The socket belongs to the server and goes away with it. A later connection would
            // take the place of the earlier one here, while received goes on growing across both.
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this,
                    [this] { received += m_socket->readAll(); });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    // Tells that a connection was accepted at some time. close() does not reset the pointer, so
    // this stays true after the socket is closed.
    bool connected() const { return m_socket != nullptr; }
    // Needs an accepted connection, as m_socket is null before that; callers wait for connected()
    // first. The flush pushes the bytes out now, so pieces sent with a wait between them reach the
    // link as separate reads.
    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void close() { m_socket->close(); }
    // Sends the next piece once the link has written what the test expects.
    bool waitFor(const QByteArray &text)
    {
        // Searches everything received so far, not just what is new. To wait for a second
        // occurrence, clear received first or include the preceding text, as in "s3cret\rvumpt\r"
        // for a name that was sent twice.
        return QTest::qWaitFor([&] { return received.contains(text); }, 5000);
    }

    // What the link wrote, in order and never trimmed here. It is public so that a test can clear
    // it between two phases and then compare exact bytes.
    QByteArray received;

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
};

// A series V00 driver whose scan state the test sets.
class ScanningRga : public RgaV00
{
public:
    using RgaV00::RgaV00;
    // Sets the flag alone; no scan command goes out. That is enough for the link's decisions that
    // depend on a running scan: refusing a calibration line and reporting an aborted scan.
    void setScanning(bool scanning) { m_scanInProgress = scanning; }
};

// A stand-in for the HYV analyzer driver: the shared-port signals of every
// driver, and the script-line slot the terminal uses.
class HyvDouble : public Device
{
    Q_OBJECT

public:
    using Device::Device;
    int rtti() const override { return 300; }
    // Lines in the order they came and just as the terminal passed them, so a test can see that
    // routing does not change their letter case.
    QByteArrayList scriptLines;

public Q_SLOTS:
    void sendScriptCmd(QByteArray cmd) { scriptLines << cmd; }
};

// The link with its drivers put in by hand, for the arbitration and routing
// cases that need two drivers on one port.
class TestLink : public DeviceManager
{
public:
    using DeviceManager::deleteDevices;
    using DeviceManager::hyvDriver;
    using DeviceManager::logSerialPortError;
    using DeviceManager::onCommTimeout;
    using DeviceManager::onEmbeddedRgaStateChanged;
    using DeviceManager::onReadyRead;

    // Drivers put in by hand skip the login that would fill this ID. embeddedRgaStates sets it to
    // see it cleared again when the RGA is dropped.
    void setLoginRgaId(const QString &id) { m_loginRgaId = id; }
    QTimer *commTimer() const { return m_commTimer; }

    // Brings the link to the state after a login without opening a port. The drivers are children
    // of the link, and each is wired for arbitration, so a test can emit their request and reply
    // signals and watch the queue. Both flags are independent: terminalRouting leaves out the
    // analyzer, and analyzerAndItsRgaGoTogether adds just the RGA to a link that is logged in
    // already.
    void installDrivers(bool withHyv, bool withRga)
    {
        if (withHyv) {
            m_hyv = new HyvDouble(&m_currentPort, this);
            wireArbitration(m_hyv, true);
        }
        if (withRga) {
            auto *rga = new ScanningRga(QStringLiteral("MSQ100"), &m_currentPort, m_rgaMode, this);
            rga->setLinkState(LoggedIn);
            m_rga = rga;
            wireArbitration(m_rga, true);
            // The link's own sent and error signals are what terminalRouting watches, so the RGA's
            // are connected here by hand.
            connect(m_rga, &RgaDevice::sent, this, &DeviceManager::sent);
            connect(m_rga, &RgaDevice::error, this, &DeviceManager::error);
        }
        m_linkState = LoggedIn;
        // As an analyzer logged in.
        m_deviceKind = SW::CommDevice_HYV;
        // Same identity as the scripted analyzer gives in analyzerAndItsRgaGoTogether, so calling
        // installDrivers there leaves the link's kind and identity unchanged.
        m_linkIdentity = "KVB_HYV,S/N:99999,V.0.000";
    }
    // The real analyzer driver without a port, its RGA waits shortened.
    HyvDevice *installAnalyzer()
    {
        // The link owns the returned driver, so the pointer must not be used after
        // deleteDevices(). With both waits cut to 1, the 300 polls of the "ID never arrives" row
        // fit in the ten seconds that embeddedRgaPoll allows.
        auto *hyv = new HyvDevice(&m_currentPort, 10, this);
        hyv->setLinkState(LoggedIn);
        m_hyv = hyv;
        wireArbitration(hyv, true);
        relayHyvSignals(hyv);
        m_linkState = LoggedIn;
        m_embeddedRgaStartDelay = 1;
        m_embeddedRgaPollInterval = 1;
        return hyv;
    }
    // Leaves the link state untouched and wires the adapter with the flag false, where the
    // analyzer and the RGA get true.
    void installQrn()
    {
        m_qrn = new QrnDevice(&m_currentPort, this);
        wireArbitration(m_qrn, false);
    }
    // The casts here and in rga() are unchecked. They hold only for drivers that installDrivers()
    // made: after installAnalyzer() or a scripted login the object is of another class, and
    // hyvDriver() or rgaDriver() must be used.
    HyvDouble *hyv() const { return static_cast<HyvDouble *>(m_hyv); }
    ScanningRga *rga() const { return static_cast<ScanningRga *>(m_rga); }
    QrnDevice *qrn() const { return m_qrn; }
    // Works for an RGA driver of any class, also one made by a login, and is null once the link
    // has dropped it.
    RgaDevice *rgaDriver() const { return m_rga; }
};

// Qt Test runs the private slots in the order declared here and feeds each one the rows of its
// partner ending in _data. initTestCase, init and cleanupTestCase are its hooks, with init running
// before every row. A new case must be declared among these slots, or it does not run.
class TestDeviceManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loginAndIdentification_data();
    void loginAndIdentification();
    void refusedLogin();
    void seriesZ20Driver_data();
    void seriesZ20Driver();
    void connectWhileLinked();
    void serialErrorNotifications();
    void embeddedRgaStates_data();
    void embeddedRgaStates();
    void loginFailures_data();
    void loginFailures();
    void connectionTimeout();
    void closedPortIsRefused();
    void differentIdLater_data();
    void differentIdLater();
    void disconnectClosesTheLink();
    void peerClosesAfterLogin();
    void serialLoginOverPty();
    void idleRgaTimeout_data();
    void idleRgaTimeout();
    void longChatterBeforeThePrompt();
    void metaMethodOrder();
    void missingSerialPort();
    void arbitration_data();
    void arbitration();
    void lateReplyDrain_data();
    void lateReplyDrain();
    void qrnIsAlwaysRefused();
    void qrnAdapterEndToEnd();
    void qrnQueryTimeout();
    void rgaAloneIsNotArbitrated();
    void terminalRouting_data();
    void terminalRouting();
    void analogOutputRelays_data();
    void analogOutputRelays();
    void closeWhileConnecting();
    void embeddedRgaPoll_data();
    void embeddedRgaPoll();
    void analyzerReadyAsksForItsRga_data();
    void analyzerReadyAsksForItsRga();
    void serialAnalyzerTimeout_data();
    void serialAnalyzerTimeout();
    void analyzerAndItsRgaGoTogether_data();
    void analyzerAndItsRgaGoTogether();

private:
    // Logs in on a scripted peer up to the ID query.
    bool loginUpToId(DeviceManager &link, LoginPeer &peer, int kind = 1);
};

// Runs after Qt Test has put its own handler in place, so the handler saved here is that one and
// captureMessages can pass warnings on to it.
void TestDeviceManager::initTestCase()
{
    s_previousHandler = qInstallMessageHandler(captureMessages);
    setHyvMode(false);
}

void TestDeviceManager::cleanupTestCase()
{
    qInstallMessageHandler(s_previousHandler);
    ArgvParser::destroyInstance();
}

// A failed check returns from its test function on the spot, so the restoring lines at the end of
// a test may not be reached. Resetting the shared values here keeps a shortened time-out or a
// switched HYV mode from reaching the next row.
void TestDeviceManager::init()
{
    s_messages.clear();
    ethernetCommTimeout = 25000;
    serialCommTimeout = 25000;
    setHyvMode(false);
}

// Plays the peer's side of a login until the link has asked for the identity, and leaves the
// answer to the caller. It returns false instead of checking, because QVERIFY cannot be used in a
// function that returns a value. The kind decides which query ends the login: 1 gives "id?", while
// 0 and 2 give "ZQID?".
bool TestDeviceManager::loginUpToId(DeviceManager &link, LoginPeer &peer, int kind)
{
    link.connectTcp(QStringLiteral(" vumpt "), QStringLiteral("s3cret"),
                    QStringLiteral("127.0.0.1"), peer.port(), kind);
    // Two separate events must have happened: the peer has accepted, without which send() has no
    // socket, and the link has noticed its connection and waits for the name prompt.
    if (!QTest::qWaitFor([&] { return peer.connected() && link.linkState() == AwaitingName; },
                         5000))
        return false;
    peer.send("\n\rName: ");
    if (!peer.waitFor("vumpt\r"))
        return false;
    peer.send("\n\rPassword: ");
    if (!peer.waitFor("s3cret\r"))
        return false;
    peer.send("\n\r\n\rWelcome to KVB RGA Simulator! \n\r\n\r");
    // Neither the name nor the password holds a question mark, so this matches the identity query
    // of whichever kind was asked for.
    return peer.waitFor("?\r");
}

// Each greeting is a list of pieces sent with a pause between them. The link may ask for the
// identity only when the last piece has come.
void TestDeviceManager::loginAndIdentification_data()
{
    QTest::addColumn<QByteArrayList>("welcome");
    QTest::addColumn<bool>("retryName");

    QTest::newRow("whole greeting")
        << QByteArrayList {"\n\r\n\rWelcome to KVB RGA Simulator! \n\r\n\r"} << false;
    // The cuts fall inside words and inside the closing "\n\r\n\r", so the link has to join what
    // it reads before it can see the end of the greeting.
    QTest::newRow("greeting in pieces")
        << QByteArrayList {"\n\r\n\rWel", "come to KVB", " RGA Simulator! \n\r", "\n", "\r"}
        << false;
    // The first piece holds the closing sequence, but a "!" follows it. The link must stay silent
    // then and go on only when the sequence stands at the very end, after the second piece.
    QTest::newRow("greeting with a false end")
        << QByteArrayList {"Welcome \n\r\n\r!", " more \n\r\n\r"} << false;
    QTest::newRow("name asked again after a wrong password")
        << QByteArrayList {"\n\r\n\rWelcome to KVB RGA Simulator! \n\r\n\r"} << true;
}

void TestDeviceManager::loginAndIdentification()
{
    QFETCH(QByteArrayList, welcome);
    QFETCH(bool, retryName);

    LoginPeer peer;
    DeviceManager link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy errors(&link, &DeviceManager::error);
    // The name is given with blanks around it and must go out as "vumpt\r". The exact comparison
    // with expected below would show a blank on either side.
    link.connectTcp(QStringLiteral(" vumpt "), QStringLiteral("s3cret"),
                    QStringLiteral("127.0.0.1"), peer.port(), 1);
    QTRY_VERIFY(peer.connected() && link.linkState() == AwaitingName);
    QCOMPARE(link.isLinkOpen(), true);

    // The prompts may arrive in pieces too.
    peer.send("\n\rNa");
    // Half a prompt must bring no answer. The pause gives the link time to read "\n\rNa" by itself
    // before the rest follows.
    QTest::qWait(50);
    QCOMPARE(peer.received, QByteArray());
    peer.send("me: ");
    QVERIFY(peer.waitFor("vumpt\r"));
    peer.send("\n\rPassword: ");
    QVERIFY(peer.waitFor("s3cret\r"));
    // Grows to the whole transcript of what the link should write. It is compared for equality, so
    // a byte sent too early or twice fails the test.
    QByteArray expected = "vumpt\rs3cret\r";
    if (retryName) {
        peer.send("\n\rName: ");
        // The name alone is in received from the first try, so the wait includes the password
        // before it to catch the second one.
        QVERIFY(peer.waitFor("s3cret\rvumpt\r"));
        peer.send("\n\rPassword: ");
        expected += "vumpt\rs3cret\r";
        QTRY_COMPARE(peer.received, expected);
    }
    for (const QByteArray &piece : welcome) {
        // Checked before each piece goes out, so this proves that the pieces before it did not
        // trigger the identity query. The pause at the end of the loop gives the link time to
        // react wrongly if it would.
        QCOMPARE(peer.received, expected);
        peer.send(piece);
        QTest::qWait(30);
    }
    QVERIFY(peer.waitFor("id?\r"));
    QCOMPARE(peer.received, expected + "id?\r");
    QCOMPARE(link.linkState(), AwaitingRgaId);

    // Without this the wait for "?\r" further down would match the "id?\r" that the login itself
    // sent.
    peer.received.clear();
    peer.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_COMPARE(connected.size(), 1);
    QCOMPARE(connected.first().first().toString(), QStringLiteral("KVBMSQ100VER0.00SN12345"));
    QCOMPARE(link.linkState(), LoggedIn);
    QVERIFY(link.isRgaConnected());
    QCOMPARE(link.originalRgaId(), QStringLiteral("KVBMSQ100VER0.00SN12345"));
    // The new driver starts on its full status at once.
    QVERIFY(peer.waitFor("?\r"));
    QVERIFY(errors.isEmpty());
    QVERIFY2(!s_messages.join('\n').contains(QStringLiteral("s3cret")),
             "the password never reaches the log");
}

// The two identities differ in the head letters and in the model number, and both must lead to the
// same first query.
void TestDeviceManager::seriesZ20Driver_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("standard head") << QByteArray("KVBMSQ320VER0.00SN99999");
    QTest::newRow("closed ion source") << QByteArray("KVBCSQ220VER0.00SN99999");
}

// A series Z20 identification gets its driver, which starts by reading the
// event-enable masks of its status registers.
void TestDeviceManager::seriesZ20Driver()
{
    // The login is followed until the first query of the new driver. Comparing for equality shows
    // that this query goes out alone, with no other one ahead of it.
    QFETCH(QByteArray, id);
    LoginPeer peer;
    DeviceManager link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy errors(&link, &DeviceManager::error);
    QVERIFY(loginUpToId(link, peer));
    peer.received.clear();
    peer.send(id + '\r');
    QTRY_COMPARE(connected.size(), 1);
    QCOMPARE(connected.first().first().toString(), QString::fromLatin1(id));
    QVERIFY(link.isRgaConnected());
    QVERIFY(peer.waitFor("STATus:EVent:ENable? 0\r"));
    QCOMPARE(peer.received, QByteArray("STATus:EVent:ENable? 0\r"));
    QVERIFY(errors.isEmpty());
}

// The refusal comes in two reads. "By" is not enough to end the login, and the rest of the text
// brings exactly one error.
void TestDeviceManager::refusedLogin()
{
    LoginPeer peer;
    DeviceManager link;
    QSignalSpy errors(&link, &DeviceManager::error);
    QSignalSpy connected(&link, &DeviceManager::connected);
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("wrong"), QStringLiteral("127.0.0.1"),
                    peer.port(), 1);
    QTRY_VERIFY(peer.connected() && link.linkState() == AwaitingName);
    peer.send("\n\rName: ");
    QVERIFY(peer.waitFor("vumpt\r"));
    peer.send("\n\rPassword: ");
    QVERIFY(peer.waitFor("wrong\r"));
    peer.send("By");
    QTest::qWait(30);
    QVERIFY(errors.isEmpty());
    peer.send("e Bye \n\r\n\r");
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::LoginRefused));
    QCOMPARE(link.linkState(), LinkIdle);
    QVERIFY(!link.isLinkOpen());
    QVERIFY(connected.isEmpty());
    // The socket closes after the refusal. The pause shows that this adds no second error, and the
    // transcript shows that no identity query followed the password.
    QTest::qWait(50);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(peer.received, QByteArray("vumpt\rwrong\r"));
}

// Two rules for connecting while a link exists: a login still under way is given up for the new
// one, while a finished login is kept and the new request is dropped with a log line.
void TestDeviceManager::connectWhileLinked()
{
    LoginPeer first;
    DeviceManager link;
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    QVERIFY(loginUpToId(link, first));
    QCOMPARE(link.linkState(), AwaitingRgaId);

    // A login under way is closed first.
    LoginPeer second;
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"),
                    second.port(), 1);
    QTRY_VERIFY(second.connected() && link.linkState() == AwaitingName);
    // The abandoned login is reported once as a disconnect, although it never reached connected().
    QCOMPARE(disconnected.size(), 1);
    second.send("\n\rName: ");
    QVERIFY(second.waitFor("vumpt\r"));
    second.send("\n\rPassword: ");
    QVERIFY(second.waitFor("pw\r"));
    second.send("Welcome\n\r\n\r");
    QVERIFY(second.waitFor("id?\r"));
    second.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());

    // A logged-in link stays as it is.
    LoginPeer third;
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"),
                    third.port(), 1);
    // Long enough for a loopback connection to be accepted, so a third peer that is still
    // unconnected means the link never tried.
    QTest::qWait(50);
    QVERIFY(!third.connected());
    QVERIFY(link.isRgaConnected());
    QVERIFY(s_messages.contains(QStringLiteral("Tcp is connected already.")));
}

void TestDeviceManager::serialErrorNotifications()
{
    // The pseudo-terminal pair comes from socat, so the serial cases are skipped, not failed, on a
    // machine without it.
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    PtyPair pair;
    QTRY_VERIFY(pair.ready());
    QSerialPort instrument(pair.theirs());
    QVERIFY(instrument.open(QIODevice::ReadWrite));
    TestLink link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    link.connectSerial(pair.ours(), 38400, 1);
    instrument.write("KVBMSQ100VER0.00SN4242\r");
    QTRY_COMPARE(connected.size(), 1);

    // The spies start after the login, so their counts belong to the notifications sent below.
    QSignalSpy errors(&link, &DeviceManager::error);
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    // QSerialPort uses one signal for failures and for NoError. The link must ignore the latter,
    // or clearing an error would look like a failure and close the line.
    link.logSerialPortError(QSerialPort::NoError);
    QVERIFY(errors.isEmpty());
    QVERIFY(link.isRgaConnected());

    link.logSerialPortError(QSerialPort::ResourceError);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::SerialError));
    // The info argument is the name of the enum value, not its number, and the log line joins that
    // name with a longer text.
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("ResourceError"));
    QCOMPARE(disconnected.size(), 1);
    QVERIFY(!link.isLinkOpen());
    QVERIFY(s_messages.contains(QStringLiteral(
        "\"ResourceError\" : \"An I/O error occurred when a resource becomes unavailable, e.g. "
        "when the device is unexpectedly removed from the system.\"")));
}

// States 0 and 2 drop the RGA driver, while 5 keeps it. The scanning column matters only for a
// drop: it decides whether an aborted scan is reported and whether the link's timer goes on
// running.
void TestDeviceManager::embeddedRgaStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("off") << 0 << false << true;
    QTest::newRow("leak-test mode") << 2 << false << true;
    QTest::newRow("off during a scan") << 0 << true << true;
    QTest::newRow("transitional") << 5 << false << false;
}

void TestDeviceManager::embeddedRgaStates()
{
    QFETCH(int, state);
    QFETCH(bool, scanning);
    QFETCH(bool, dropped);

    setHyvMode(true);
    TestLink link;
    link.installDrivers(true, true);
    link.setLoginRgaId(QStringLiteral("KVBMSQ100VER0.00SN1"));
    link.rga()->setScanning(scanning);
    // Started by hand because nothing was really sent. After the drop it must still run for an
    // idle RGA, since analyzer replies are due, and be stopped when a scan was cut off.
    link.commTimer()->start();
    // RGA and analyzer replies interleaved, the RGA reserving the port.
    emit link.hyv()->waitingReply("ZQID");
    emit link.rga()->waitingReply("mi");
    emit link.hyv()->waitingReply("ZMOD");
    // An analyzer reply heads the queue, so this request is refused and leaves the RGA as the
    // holder of a reservation. A drop must clear it, or the link would keep the port for a driver
    // that no longer exists.
    emit link.rga()->reqReadWrite(false);
    QCOMPARE(link.bulkHolder().device, link.rga());

    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    QSignalSpy relayed(&link, &DeviceManager::hyvRgaStateChanged);
    QSignalSpy aborted(link.rga(), &RgaDevice::scanAborted);
    link.onEmbeddedRgaStateChanged(state);
    QCOMPARE(relayed.size(), 1);
    QCOMPARE(relayed.first().first().toInt(), state);
    if (dropped) {
        QCOMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected.first().first().toInt(), 1);
        QCOMPARE(link.rgaDriver(), nullptr);
        QCOMPARE(link.originalRgaId(), QString());
        // Of ZQID, mi and ZMOD just the RGA's mi is taken out. The two analyzer entries stay in
        // their order, because replies are matched by their place in the queue.
        QCOMPARE(link.waitingReplyQueue().size(), 2);
        QCOMPARE(link.waitingReplyQueue().at(0).command, QByteArray("ZQID"));
        QCOMPARE(link.waitingReplyQueue().at(1).command, QByteArray("ZMOD"));
        QCOMPARE(link.bulkHolder().device, nullptr);
        QCOMPARE(link.commTimer()->isActive(), !scanning);
        QCOMPARE(aborted.size(), scanning ? 1 : 0);
    } else {
        QVERIFY(disconnected.isEmpty());
        QVERIFY(link.rgaDriver());
        QCOMPARE(link.waitingReplyQueue().size(), 3);
    }
    setHyvMode(false);
}

// Each row gives the identity answer, the error code with its info text, and a piece of the log.
// Two rows share the code NoDriver and the kind 1, and the log tells them apart: one identity is
// read but has no driver, the other is not an RGA identity at all.
void TestDeviceManager::loginFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("idLine");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("log");

    QTest::newRow("never identifies") << 1 << QByteArray() << int(LinkError::LoginIdFailed)
                                      << QString() << QStringLiteral("Login Id failed");
    QTest::newRow("unknown series")
        << 1 << QByteArray("KVBMSQ110VER0.00SN1\r") << int(LinkError::NoDriver)
        << QStringLiteral("KVBMSQ110VER0.00SN1") << QStringLiteral("No driver for the RGA of ID");
    QTest::newRow("not an RGA ID") << 1 << QByteArray("HELLO\r") << int(LinkError::NoDriver)
                                   << QStringLiteral("HELLO") << QStringLiteral("Unknown RGA ID");
    QTest::newRow("unknown HYV family")
        << 2 << QByteArray("KVB_HYV_XX1,S/N:9,V.0.000\r") << int(LinkError::NoDriver)
        << QStringLiteral("KVB_HYV_XX1,S/N:9,V.0.000")
        << QStringLiteral("Unknown HYV model from ID");
}

void TestDeviceManager::loginFailures()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, idLine);
    QFETCH(int, code);
    QFETCH(QString, info);
    QFETCH(QString, log);

    // Short, because the row without an answer ends on this time-out alone.
    ethernetCommTimeout = 400;
    LoginPeer peer;
    DeviceManager link;
    QSignalSpy errors(&link, &DeviceManager::error);
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    QVERIFY(loginUpToId(link, peer, kind));
    // The return before the query ends the password line, so this also shows that nothing was sent
    // between the password and the query.
    QCOMPARE(peer.received.endsWith(kind == 1 ? "\rid?\r" : "\rZQID?\r"), true);
    if (!idLine.isEmpty())
        peer.send(idLine);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), code);
    QCOMPARE(errors.first().at(1).toString(), info);
    // A login that fails at the identity is still reported as a disconnect of the requested kind,
    // though connected() never came. A listener must not expect the two signals in pairs.
    QTRY_COMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.first().first().toInt(), kind);
    QVERIFY(connected.isEmpty());
    QCOMPARE(link.linkState(), LinkIdle);
    QVERIFY(!link.isLinkOpen());
    QVERIFY(!link.isRgaConnected());
    QVERIFY2(s_messages.join('\n').contains(log), qPrintable(s_messages.join('\n')));
}

void TestDeviceManager::connectionTimeout()
{
    // A peer that accepts but never prompts, and a connection attempt that
    // never completes, both end on the timer.
    ethernetCommTimeout = 300;
    LoginPeer silent;
    TestLink link;
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectTcp(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("127.0.0.1"),
                    silent.port(), 1);
    QCOMPARE(link.linkState(), LinkIdle);
    // No event loop has run since connectTcp(), so the socket cannot be connected and the state is
    // still idle. The same time-out gives ConnectionTimeout here and LoginIdFailed below, where
    // the login had begun: the code depends on how far the link had come.
    link.onCommTimeout(); // before the socket could connect
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::ConnectionTimeout));
    QCOMPARE(link.linkState(), LinkIdle);
    QVERIFY(!link.isLinkOpen());

    errors.clear();
    link.connectTcp(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("127.0.0.1"),
                    silent.port(), 1);
    QTRY_COMPARE(link.linkState(), AwaitingName);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::LoginIdFailed));
    QVERIFY(!link.isLinkOpen());
}

void TestDeviceManager::closedPortIsRefused()
{
    // Bound but not listening: refused, and no parallel test can take the port meanwhile.
    QTcpSocket portHolder;
    QVERIFY(portHolder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const quint16 port = portHolder.localPort();
    DeviceManager link;
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectTcp(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("127.0.0.1"), port, 1);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::ConnectionRefused));
    QTRY_VERIFY(!link.isLinkOpen());
    QCOMPARE(link.linkState(), LinkIdle);

    // A new link opened from the error report is not closed by the old one.
    LoginPeer live;
    // Opens a new link from inside the error signal, while the old link is still being torn down.
    // The rest of that teardown must leave the new socket alone. The connection is single-shot so
    // that a later error would not start yet another link.
    connect(
        &link, &DeviceManager::error, &link,
        [&] {
            link.connectTcp(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("127.0.0.1"),
                            live.port(), 1);
        },
        Qt::SingleShotConnection);
    link.connectTcp(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("127.0.0.1"), port, 1);
    // The count goes on from the refusal above, so the second refusal makes two.
    QTRY_COMPARE(errors.size(), 2);
    QTRY_VERIFY(live.connected() && link.linkState() == AwaitingName);
    // Time for any delayed clean-up of the refused socket to run, which is when it could close the
    // new link by mistake.
    QTest::qWait(50);
    QVERIFY(link.isLinkOpen());
    QCOMPARE(link.linkState(), AwaitingName);
}

// Only an answer that reads as another instrument is held back. Text that cannot be read as an
// identity is passed on like a matching one, since it does not prove a different instrument.
void TestDeviceManager::differentIdLater_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("relayed");
    QTest::newRow("same ID") << QStringLiteral("KVBMSQ100VER0.00SN12345") << true;
    QTest::newRow("another instrument") << QStringLiteral("KVBMSQ200VER0.00SN777") << false;
    QTest::newRow("unparsable answer") << QStringLiteral("garbage") << true;
}

void TestDeviceManager::differentIdLater()
{
    QFETCH(QString, id);
    QFETCH(bool, relayed);

    LoginPeer peer;
    TestLink link;
    QSignalSpy errors(&link, &DeviceManager::error);
    QSignalSpy ids(&link, &DeviceManager::rgaIdAvailable);
    QVERIFY(loginUpToId(link, peer));
    peer.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());

    // The driver's signal is emitted directly, which stands for a later answer to an identity
    // query without having to script one.
    emit link.rgaDriver()->idAvailable(id);
    if (relayed) {
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ids.first().first().toString(), id);
        QVERIFY(errors.isEmpty());
    } else {
        QVERIFY(ids.isEmpty());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(0).toInt(), int(LinkError::IdMismatch));
        // The error carries the identity that was received, not the one from the login.
        QCOMPARE(errors.first().at(1).toString(), id);
    }
}

void TestDeviceManager::disconnectClosesTheLink()
{
    LoginPeer peer;
    DeviceManager link;
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    QVERIFY(loginUpToId(link, peer));
    peer.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());

    // Closing must also forget the identity. The second login on the same object then shows that
    // no state of the first is left in the way.
    link.disconnectDevice();
    QTRY_COMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.first().first().toInt(), 1);
    QVERIFY(!link.isRgaConnected());
    QVERIFY(!link.isLinkOpen());
    QCOMPARE(link.originalRgaId(), QString());

    // Logged in again over the same socket after the close.
    LoginPeer second;
    QVERIFY(loginUpToId(link, second));
    second.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());
}

void TestDeviceManager::peerClosesAfterLogin()
{
    LoginPeer peer;
    DeviceManager link;
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    QSignalSpy errors(&link, &DeviceManager::error);
    QVERIFY(loginUpToId(link, peer));
    peer.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());
    QVERIFY(peer.waitFor("?\r")); // the driver is busy with its full status

    peer.close();
    QTRY_COMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.first().first().toInt(), 1);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::RemoteHostClosed));
    QVERIFY(!link.isRgaConnected());
    QTRY_VERIFY(!link.isLinkOpen());
    QCOMPARE(link.linkState(), LinkIdle);
    // Commands that waited for the peer must go with the link, as no reply can come for them.
    QCOMPARE(link.pendingRgaCommandCount(), 0);
    // Both the peer's close and the link's own clean-up could report the disconnect. The pause
    // shows that it comes once.
    QTest::qWait(100);
    QCOMPARE(disconnected.size(), 1);
}

// A serial line has no name or password step: the link asks for the identity as soon as the port
// is open. The answer is cut in two to show that it is taken only when the closing return has
// arrived.
void TestDeviceManager::serialLoginOverPty()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    PtyPair pair;
    QTRY_VERIFY(pair.ready());

    QSerialPort instrument(pair.theirs());
    QVERIFY(instrument.open(QIODevice::ReadWrite));
    QByteArray heard;
    connect(&instrument, &QSerialPort::readyRead, this, [&] { heard += instrument.readAll(); });

    DeviceManager link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectSerial(pair.ours(), 38400, 1);
    QVERIFY(link.isLinkOpen());
    QCOMPARE(link.linkState(), AwaitingRgaId);
    QTRY_COMPARE(heard, QByteArray("id?\r"));
    heard.clear();
    instrument.write("KVBMSQ1");
    instrument.flush();
    QTest::qWait(30);
    QVERIFY(connected.isEmpty());
    instrument.write("00VER0.00SN4242\r");
    QTRY_COMPARE(connected.size(), 1);
    QCOMPARE(connected.first().first().toString(), QStringLiteral("KVBMSQ100VER0.00SN4242"));
    QVERIFY(link.isRgaConnected());
    QTRY_VERIFY(heard.contains("?\r"));
    QVERIFY(errors.isEmpty());

    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    link.disconnectDevice();
    // Checked without waiting: on a serial line the disconnect is reported before
    // disconnectDevice() returns.
    QCOMPARE(disconnected.size(), 1);
    QVERIFY(!link.isRgaConnected());
}

// The same time-out with nothing pending has two outcomes: a TCP link stays open with its driver,
// while a serial link is closed and reported.
void TestDeviceManager::idleRgaTimeout_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("TCP keeps the link") << false;
    QTest::newRow("serial closes the link") << true;
}

void TestDeviceManager::idleRgaTimeout()
{
    QFETCH(bool, serial);

    LoginPeer peer;
    PtyPair pair;
    // A pointer, because the port name is known only when the pair is ready and the TCP row needs
    // no port at all.
    std::unique_ptr<QSerialPort> instrument;
    TestLink link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    if (serial) {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        QTRY_VERIFY(pair.ready());
        instrument = std::make_unique<QSerialPort>(pair.theirs());
        QVERIFY(instrument->open(QIODevice::ReadWrite));
        link.connectSerial(pair.ours(), 38400, 1);
        instrument->write("KVBMSQ100VER0.00SN4242\r");
    } else {
        QVERIFY(loginUpToId(link, peer));
        peer.send("KVBMSQ100VER0.00SN4242\r");
    }
    QTRY_COMPARE(connected.size(), 1);

    QSignalSpy errors(&link, &DeviceManager::error);
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    // The handler is called directly, so the row does not depend on the length of the time-out.
    link.onCommTimeout(); // an idle RGA gives up at once
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::IdleTimeout));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("RGA"));
    QCOMPARE(link.pendingRgaCommandCount(), 0);
    QCOMPARE(link.isLinkOpen(), !serial);
    QCOMPARE(link.isRgaConnected(), !serial);
    QCOMPARE(disconnected.size(), serial ? 1 : 0);
}

void TestDeviceManager::longChatterBeforeThePrompt()
{
    LoginPeer peer;
    DeviceManager link;
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"),
                    peer.port(), 1);
    QTRY_VERIFY(peer.connected() && link.linkState() == AwaitingName);
    // 64 pieces of 1000 bytes make 64,000 bytes without a prompt. Whatever the link keeps or drops
    // of them, it must still find the prompt that follows.
    for (int i = 0; i < 64; ++i)
        peer.send(QByteArray(1000, 'x'));
    QTest::qWait(50);
    peer.send("\n\rName: ");
    QVERIFY(peer.waitFor("vumpt\r"));
    QCOMPARE(link.linkState(), AwaitingPassword);
}

// Pins the position of methods in the class, which follows their order of declaration with signals
// ahead of slots. A signal inserted, removed or moved shifts all later numbers and shows up here.
void TestDeviceManager::metaMethodOrder()
{
    const QMetaObject &meta = DeviceManager::staticMetaObject;
    const int first = meta.methodOffset();
    // Indexes count from methodOffset(), so the inherited methods of QObject do not matter.
    auto nameAt = [&](int index) { return QByteArray(meta.method(first + index).name()); };
    QCOMPARE(nameAt(0), QByteArray("connected"));
    QCOMPARE(nameAt(2), QByteArray("error"));
    // Two neighbouring entries have the same name because moc gives an overload, or a call with a
    // default argument left out, an entry of its own. Such entries count in the numbering.
    QCOMPARE(nameAt(3), QByteArray("error"));
    QCOMPARE(nameAt(41), QByteArray("tpSensitivityOffsetChanged"));
    QCOMPARE(nameAt(55), QByteArray("analogIoutMassAvail"));
    QCOMPARE(nameAt(56), QByteArray("qrnReplyAvailable"));
    QCOMPARE(nameAt(80), QByteArray("hyvRgaStateChanged"));
    QCOMPARE(nameAt(96), QByteArray("hyvRemainingBakeTimeChanged"));
    // Index 96 is checked to be a signal as well, so a slot of the same name in that place would
    // not pass.
    QCOMPARE(meta.method(first + 96).methodType(), QMetaMethod::Signal);
    QCOMPARE(nameAt(97), QByteArray("connectEmbeddedRga"));
    QCOMPARE(nameAt(104), QByteArray("onEmbeddedRgaStateChanged"));
    QCOMPARE(nameAt(108), QByteArray("addToWaitingReplyQueue"));
    QCOMPARE(nameAt(110), QByteArray("removeFromWaitingReplyQueue"));
    QCOMPARE(nameAt(113), QByteArray("onDeviceReqReadWrite"));
    QCOMPARE(nameAt(115), QByteArray("deleteDevices"));
}

void TestDeviceManager::missingSerialPort()
{
    DeviceManager link;
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectSerial(QStringLiteral("/dev/no-such-port"), 38400, 1);
    // Checked without waiting: a port that cannot be opened is reported before connectSerial()
    // returns, and just once.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::SerialError));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("DeviceNotFoundError"));
    QVERIFY(!link.isLinkOpen());
    QVERIFY(s_messages.join('\n').contains(QStringLiteral("Error opening")));
}

void TestDeviceManager::arbitration_data()
{
    // Steps: "<driver> <action> [command]" with driver hyv or rga and action
    // req, bulk (request a bulk run), wait (reply awaited), done (reply
    // handled), release (bulk run over), read (bytes arrive), timeout (the
    // link's time-out; the driver named does nothing), or "rga req x10" for
    // ten requests.
    QTest::addColumn<QStringList>("steps");
    // What the last req or bulk step got at that moment. Later steps can change the port flags, so
    // this may differ from the last two columns, which are read at the end.
    QTest::addColumn<bool>("lastGranted");
    QTest::addColumn<int>("queueSize");
    QTest::addColumn<QString>("holder");
    // How many more refused requests a reservation or bulk run survives: it starts at 10 and is 0
    // when there is no holder.
    QTest::addColumn<int>("holderTtl");
    QTest::addColumn<bool>("hyvHolds");
    QTest::addColumn<bool>("rgaHolds");

    QTest::newRow("free port goes to the RGA")
        << QStringList {"rga req"} << true << 0 << QString() << 0 << false << true;
    // ZQID is due, so the RGA is refused, but the refusal leaves it a reservation with the full
    // 10.
    QTest::newRow("RGA refused while an HYV reply is due")
        << QStringList {"hyv req", "hyv wait ZQID", "rga req"} << false << 1 << "rga" << 10 << true
        << false;
    // The reply empties the queue and takes the port flag from the analyzer. The RGA does not get
    // the port by itself; it has its reservation and must ask again, as the next row does.
    QTest::newRow("HYV reply handled frees both")
        << QStringList {"hyv req", "hyv wait ZQID", "rga req", "hyv done ZQID"} << false << 0
        << "rga" << 10 << false << false;
    QTest::newRow("reserving RGA is granted next and clears its reservation")
        << QStringList {"hyv req", "hyv wait ZQID", "rga req", "hyv done ZQID", "rga req"} << true
        << 0 << QString() << 0 << false << true;
    // The port is free, yet the analyzer is refused because the RGA comes first. Each such refusal
    // takes one off the reservation, here from 10 to 9.
    QTest::newRow("HYV refused while the RGA reserves")
        << QStringList {"hyv req", "hyv wait ZQID", "rga req", "hyv done ZQID", "hyv req"} << false
        << 0 << "rga" << 9 << false << false;
    QTest::newRow("bulk holder keeps the port")
        << QStringList {"hyv bulk"} << true << 0 << "hyv" << 10 << true << false;
    // Ten refusals take the count from 10 to 0 and remove the holder, but the tenth request itself
    // is still refused and the analyzer keeps its flag. The next row adds the eleventh, which is
    // granted. This keeps a silent holder from blocking the port for good.
    QTest::newRow("ten refused requests age the bulk holder away")
        << QStringList {"hyv bulk", "rga req x10"} << false << 0 << QString() << 0 << true << false;
    QTest::newRow("eleventh request is granted")
        << QStringList {"hyv bulk", "rga req x10", "rga req"} << true << 0 << QString() << 0
        << false << true;
    QTest::newRow("release ends the bulk run") << QStringList {"hyv bulk", "hyv release", "rga req"}
                                               << true << 0 << QString() << 0 << false << true;
    QTest::newRow("release by another driver changes nothing")
        << QStringList {"hyv bulk", "rga release"} << true << 0 << "hyv" << 10 << true << false;
    // The head of the queue belongs to the analyzer, so a reply reported by the RGA removes
    // nothing.
    QTest::newRow("reply of a driver not at the head is ignored")
        << QStringList {"hyv req", "hyv wait ZQID", "rga done id"} << true << 1 << QString() << 0
        << true << false;
    QTest::newRow("done on an empty queue changes nothing")
        << QStringList {"rga req", "rga done id"} << true << 0 << QString() << 0 << false << true;
    // The driver is at the head, but with mi and not mf. The head goes all the same, so mf is the
    // entry that stays, and the RGA's flag is down although one reply is still due.
    QTest::newRow("mismatched command still removes the head")
        << QStringList {"rga req", "rga wait mi", "rga wait mf", "rga done mf"} << true << 1
        << QString() << 0 << false << false;
    QTest::newRow("last reply clears both flags")
        << QStringList {"rga req", "rga wait mi", "rga done mi"} << true << 0 << QString() << 0
        << false << false;
    // Reading gives the port flag to the driver at the head before the bytes are handled, here
    // from the RGA to the analyzer. The queue keeps its 2 entries, since reading alone does not
    // mark a reply as handled.
    QTest::newRow("bytes go to the analyzer at the head")
        << QStringList {"rga req", "hyv wait ZQID", "rga wait mi", "hyv read"} << true << 2
        << QString() << 0 << true << false;
    QTest::newRow("bytes go to the RGA at the head")
        << QStringList {"hyv req", "rga wait mi", "hyv wait ZMOD", "hyv read"} << true << 2
        << QString() << 0 << false << true;
    QTest::newRow("bytes nobody awaits change nothing")
        << QStringList {"rga req", "hyv read"} << true << 0 << QString() << 0 << false << true;
    // Both mi and mf go, not just the one that timed out. Entries left behind would wait for
    // replies to commands that the driver has given up.
    QTest::newRow("a timed-out driver awaits none of its replies")
        << QStringList {"rga req", "rga wait mi", "rga wait mf", "rga timeout"} << true << 0
        << QString() << 0 << false << false;
    // With the queue empty and no holder, both requests are still refused, and neither leaves a
    // reservation. A reply to sc that comes late would otherwise be read as the answer to a new
    // command.
    QTest::newRow("after a time-out the port is refused while a late reply may come")
        << QStringList {"rga req", "rga wait sc", "rga timeout", "hyv req", "rga req"} << false
        << 0 << QString() << 0 << false << false;
}

void TestDeviceManager::arbitration()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, lastGranted);
    QFETCH(int, queueSize);
    QFETCH(QString, holder);
    QFETCH(int, holderTtl);
    QFETCH(bool, hyvHolds);
    QFETCH(bool, rgaHolds);

    setHyvMode(true);
    TestLink link;
    link.installDrivers(true, true);
    bool granted = false;
    // Runs the words of each step in order. The driver's signals are emitted from outside, and the
    // link answers a request by setting the driver's flag during the emission, so holdsPort() can
    // be read right after it.
    for (const QString &step : std::as_const(steps)) {
        const QStringList words = step.split(QLatin1Char(' '));
        Device *driver
            = words[0] == QLatin1String("hyv") ? static_cast<Device *>(link.hyv()) : link.rga();
        const QString action = words[1];
        // value() gives an empty argument for steps of two words, where indexing would be out of
        // range.
        const QByteArray argument = words.value(2).toLatin1();
        const int repeat = argument == "x10" ? 10 : 1;
        for (int i = 0; i < repeat; ++i) {
            if (action == QLatin1String("req") || action == QLatin1String("bulk")) {
                emit driver->reqReadWrite(action == QLatin1String("bulk"));
                granted = driver->holdsPort();
            } else if (action == QLatin1String("wait")) {
                emit driver->waitingReply(argument);
            } else if (action == QLatin1String("done")) {
                emit driver->replyProcessed(argument);
            } else if (action == QLatin1String("release")) {
                emit driver->releaseBulkRW();
            } else if (action == QLatin1String("read")) {
                link.onReadyRead();
            } else if (action == QLatin1String("timeout")) {
                link.onCommTimeout();
            }
        }
    }
    QCOMPARE(granted, lastGranted);
    QCOMPARE(link.waitingReplyQueue().size(), queueSize);
    const Device *expectedHolder = holder == QLatin1String("hyv")
        ? static_cast<Device *>(link.hyv())
        : holder == QLatin1String("rga") ? link.rga()
                                         : nullptr;
    QCOMPARE(link.bulkHolder().device, expectedHolder);
    QCOMPARE(link.bulkHolder().ttl, holderTtl);
    QCOMPARE(link.hyv()->holdsPort(), hyvHolds);
    QCOMPARE(link.rga()->holdsPort(), rgaHolds);
    setHyvMode(false);
}

void TestDeviceManager::lateReplyDrain_data()
{
    // What arrives after a time-out, in pieces as the link reads them
    // ("|" between reads), with markers sent before the first piece; whether
    // the drain ends, why, and how the dropped bytes are logged.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("markers");
    QTest::addColumn<QByteArray>("pieces");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QByteArray>("logged");
    const QByteArray id = "KVBMSQ320VER0.00SN99999";
    QTest::newRow("a late number, then the marker's reply")
        << QByteArray("SCAN:ANAlog:POINTS") << 1 << "641\r|" + id + "\r" << true
        << "answered its identity query" << QByteArray("\"641\\r\"");
    // The identity follows four bytes of binary data without a line end and is cut between two
    // reads. It must still be recognised, and the first part, up to KVBMSQ3, shows up in the log.
    QTest::newRow("the marker's reply cut between reads, behind a scan's values")
        << QByteArray("SCAN:ANAlog") << 1 << QByteArray("\x01\x02\x03\x04KVBMSQ3|20VER0.00SN99999\n\r")
        << true << "answered its identity query" << QByteArray("KVBMSQ3\"");
    QTest::newRow("a late password, masked")
        << QByteArray("ZPPW") << 1 << "s3cret\r|" + id + "\r" << true
        << "answered its identity query" << QByteArray("\"*******\"");
    // More data after the number does not help: with one marker sent and no reply to it, even a
    // quiet line does not end the drain.
    QTest::newRow("a number alone: no end without the marker's reply")
        << QByteArray("ZQAD:2") << 1 << QByteArray("641\r|0.1432\r") << false << QString()
        << QByteArray("\"641\\r\"");
    // The first identity answers the first marker only, so the drain goes on until the second one
    // comes.
    QTest::newRow("two markers out: the second reply ends it")
        << QByteArray("SCAN:ANAlog:POINTS") << 2 << "641\r" + id + "\r|" + id + "\r" << true
        << "answered its identity query" << QByteArray("\"641\\r");
    // Only one of the two replies comes. Since the instrument has shown that it answers, a quiet
    // moment after that is taken to mean that the other marker was lost.
    QTest::newRow("two markers out, one lost: the quiet moment after a reply ends it")
        << QByteArray("SCAN:ANAlog:POINTS") << 2 << "641\r" + id + "\r" << true
        << "outstanding were lost" << QByteArray("\"641\\r");
    QTest::newRow("the identity inside another reply is no marker's reply")
        << QByteArray("SCAN:ANAlog:POINTS") << 1 << id + " is here\r" << false << QString()
        << QByteArray("is here");
}

// After a time-out every byte that comes is read and dropped, logged masked
// when the reply that timed out may hold a secret, until the reply to the
// last marker sent (the instrument's identity) has been read: a late reply,
// however late, never reaches a driver, and the end does not wait for quiet
// unless a marker may have been lost.
void TestDeviceManager::lateReplyDrain()
{
    QFETCH(QByteArray, key);
    QFETCH(int, markers);
    QFETCH(QByteArray, pieces);
    QFETCH(bool, ends);
    QFETCH(QString, why);
    QFETCH(QByteArray, logged);
    constexpr int quietMs = 300;
    LateReplyDrain drain;
    drain.setQuietMs(quietMs);
    QSignalSpy ended(&drain, &LateReplyDrain::ended);
    QSignalSpy answered(&drain, &LateReplyDrain::markerAnswered);
    s_messages.clear();
    // The second argument asks for masked logging and is true just for the key whose reply holds
    // the password.
    drain.start(key, key == "ZPPW");
    QVERIFY(drain.isActive());
    for (int i = 0; i < markers; ++i)
        drain.markerSent("KVBMSQ320VER0.00SN99999");
    QVERIFY(drain.awaitsMarker());
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray &piece : pieces.split('|')) {
        // A fresh buffer per piece plays one read of the port. take() must leave nothing in it,
        // because a byte left over would be taken for the start of the next reply.
        QBuffer port;
        port.setData(piece);
        port.open(QIODevice::ReadOnly);
        drain.take(&port);
        QCOMPARE(port.bytesAvailable(), 0);
    }
    if (!ends) {
        // Quiet or not, only the marker's reply ends it.
        QTest::qWait(2 * quietMs);
        QVERIFY(ended.isEmpty());
        QVERIFY(drain.isActive());
    } else {
        const bool lost = why.contains(QLatin1String("lost"));
        if (markers > 1)
            QVERIFY(!answered.isEmpty());
        // The link answers: no further marker while the rest may still come.
        if (ended.isEmpty())
            QVERIFY(!drain.needsMarker());
        // Fewer identities than markers came in, so the drain must still be running at this point.
        // When all of them came, it may have ended already, and no check is made.
        if (lost || pieces.count(QByteArray("SN99999")) < markers)
            QVERIFY(ended.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        // One millisecond is allowed for rounding, so with 300 the least is 299. The clock started
        // before the first piece, so it cannot read less than the quiet time itself.
        if (lost)
            QVERIFY2(clock.elapsed() >= quietMs - 1, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!drain.isActive());
        // The two filters work on the same message, so the reason must stand in the very line that
        // reports the end.
        QVERIFY2(!s_messages.filter(QStringLiteral("in step again")).filter(why).isEmpty(),
                 qPrintable(s_messages.join(QLatin1Char('\n'))));
    }
    const QString line = QStringLiteral("Late reply to \"%1\" dropped: ").arg(QString::fromLatin1(key));
    QVERIFY2(!s_messages.filter(line).filter(QString::fromLatin1(logged)).isEmpty(),
             qPrintable(s_messages.join(QLatin1Char('\n'))));
    if (key == "ZPPW")
        QVERIFY(s_messages.filter(QStringLiteral("s3cret")).isEmpty());
}

void TestDeviceManager::qrnIsAlwaysRefused()
{
    TestLink link;
    link.installQrn();
    // Nothing else uses the port, yet the request leaves the adapter with a reservation, as a
    // refusal does in the arbitration rows.
    emit link.qrn()->reqReadWrite(false);
    QVERIFY2(link.qrn()->holdsPort(), "a refused adapter keeps its flag and sends anyway");
    QCOMPARE(link.bulkHolder().device, link.qrn());
}

void TestDeviceManager::qrnAdapterEndToEnd()
{
    const QByteArray id = "KVB_QRN,S/N:4711,V.1.02";
    LoginPeer peer;
    TestLink link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy replies(&link, &DeviceManager::qrnReplyAvailable);
    QVERIFY(loginUpToId(link, peer, 0));
    QVERIFY(peer.received.endsWith("s3cret\rZQID?\r"));
    peer.received.clear();
    peer.send(id + "\r");
    QTRY_COMPARE(connected.size(), 1);
    QCOMPARE(connected.first().first().toString(), QString::fromLatin1(id));
    QVERIFY(link.isQrnConnected());
    QCOMPARE(link.qrn()->rtti(), 50);

    // The adapter's queries go out one at a time, each after its answer.
    const QList<QPair<QByteArray, QByteArray>> transcript
        = {{"ZQID?\r", id}, {"ZPDN?\r", "Lab adapter"}, {"ZPNM?\r", "vumpt"}};
    // Grows by one query per turn. Being equal to received each time, it proves that a query does
    // not go out before the one ahead of it was answered.
    QByteArray expected;
    for (const auto &[query, answer] : transcript) {
        expected += query;
        QVERIFY(peer.waitFor(expected));
        QCOMPARE(peer.received, expected);
        peer.send(answer + "\r");
    }
    QTRY_COMPARE(replies.size(), 3);
    QCOMPARE(replies.at(1), (QVariantList {QByteArray("ZPDN"), QByteArray("Lab adapter")}));

    // A new device name is read back at once.
    peer.received.clear();
    link.qrn()->setDeviceName(QStringLiteral("Bench 3"));
    // The command that sets the name gets no reply; the query sent behind it does. So the stored
    // name changes only with that answer, and the replies rise from 3 to 4, not to 5.
    QVERIFY(peer.waitFor("ZPDN @Bench 3\rZPDN?\r"));
    peer.send("Bench 3\r");
    QTRY_COMPARE(link.qrn()->params()->deviceName(), QStringLiteral("Bench 3"));
    QCOMPARE(replies.size(), 4);

    // A command outside the adapter's set never reaches it.
    QSignalSpy driverErrors(link.qrn(), &QrnDevice::error);
    QSignalSpy driverSent(link.qrn(), &QrnDevice::sent);
    // Makes the test expect this critical message: it does not count as noise, and its absence
    // would be a failure. It must be announced before the command that causes it.
    QTest::ignoreMessage(QtCriticalMsg, "Command \"ID\" not found in QRN command set.");
    // The command is checked before anything is written, so there is one error with the text as
    // given and nothing sent.
    link.qrn()->queueCommand("ID?");
    QCOMPARE(driverErrors.size(), 1);
    QCOMPARE(driverErrors.first(),
             (QVariantList {int(LinkError::InvalidCommand), QStringLiteral("ID?")}));
    QVERIFY(driverSent.isEmpty());
}

void TestDeviceManager::qrnQueryTimeout()
{
    ethernetCommTimeout = 300;
    LoginPeer peer;
    TestLink link;
    QSignalSpy errors(&link, &DeviceManager::error);
    QVERIFY(loginUpToId(link, peer, 0));
    peer.send("KVB_QRN,S/N:4711,V.1.02\r");
    QTRY_VERIFY(link.isQrnConnected());
    // The adapter never answers its first query.
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first(), (QVariantList {int(LinkError::BusyTimeout), QStringLiteral("QRN")}));
    QVERIFY(s_messages.join('\n').contains("QRN query timeout. Command ="));
    // The TCP link stays open, and the queued queries were dropped: the next
    // query is the first to go out after the unanswered one.
    QVERIFY(link.isLinkOpen());
    link.qrn()->queryRgaId();
    QVERIFY(peer.waitFor("id?\r"));
    // The first "ZQID?" is the login's, the second is the driver's query that got no answer. "id?"
    // comes right behind, which proves that the two queries queued after it, ZPDN and ZPNM, were
    // dropped by the time-out.
    QVERIFY(peer.received.endsWith("ZQID?\rZQID?\rid?\r"));
}

void TestDeviceManager::rgaAloneIsNotArbitrated()
{
    LoginPeer peer;
    TestLink link;
    QVERIFY(loginUpToId(link, peer));
    peer.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());
    // The full status queries go out and nothing is queued for arbitration.
    QVERIFY(peer.waitFor("?\r"));
    // A query is on its way, yet the queue is empty and the driver holds the port: with one driver
    // on the link there is nobody to share with, so requests do not pass through the arbitration.
    QVERIFY(link.waitingReplyQueue().isEmpty());
    QVERIFY(link.rgaDriver()->holdsPort());
}

// Lines starting with z, in either case, go to the analyzer when there is one. During a scan just
// the exact lines "cl" and "ca" are held back: "cl1" and "CL" pass to the RGA.
void TestDeviceManager::terminalRouting_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("route");

    QTest::newRow("analyzer line") << true << false << QByteArray("zqid?") << "hyv";
    QTest::newRow("analyzer line in capitals") << true << false << QByteArray("ZMOD?") << "hyv";
    QTest::newRow("RGA line beside the analyzer") << true << false << QByteArray("id?") << "rga";
    QTest::newRow("RGA line alone") << false << false << QByteArray("id?") << "rga";
    QTest::newRow("z line without analyzer goes to the RGA")
        << false << false << QByteArray("zz?") << "rga";
    QTest::newRow("calibration during a scan") << false << true << QByteArray("cl") << "restricted";
    QTest::newRow("other calibration during a scan")
        << false << true << QByteArray("ca") << "restricted";
    QTest::newRow("calibration with an argument") << false << true << QByteArray("cl1") << "rga";
    QTest::newRow("calibration in other letters") << false << true << QByteArray("CL") << "rga";
    QTest::newRow("calibration while idle") << false << false << QByteArray("cl") << "rga";
}

void TestDeviceManager::terminalRouting()
{
    QFETCH(bool, hyv);
    QFETCH(bool, scanning);
    QFETCH(QByteArray, line);
    QFETCH(QString, route);

    TestLink link;
    link.installDrivers(hyv, true);
    link.rga()->setScanning(scanning);
    QSignalSpy received(&link, &DeviceManager::received);
    QSignalSpy sent(&link, &DeviceManager::sent);
    QSignalSpy errors(&link, &DeviceManager::error);
    const int pendingBefore = link.pendingRgaCommandCount();
    link.sendTerminalCommand(line);

    if (route == QLatin1String("hyv")) {
        QCOMPARE(link.hyv()->scriptLines, QByteArrayList {line});
        QCOMPARE(link.pendingRgaCommandCount(), pendingBefore);
        QVERIFY(sent.isEmpty());
    } else if (route == QLatin1String("restricted")) {
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().at(0).toByteArray(), line);
        // A restricted line is answered to the terminal like a reply, so the user sees the reason
        // beside the command, and nothing is queued.
        QCOMPARE(received.first().at(1).toByteArray(), QByteArray("Restricted (scan in progress)"));
        QCOMPARE(link.pendingRgaCommandCount(), pendingBefore);
    } else {
        // Taken by the RGA driver: sent at once, queued behind the scan, or
        // refused by its command table.
        const bool refused
            = errors.size() == 1 && errors.first().at(0).toInt() == LinkError::InvalidCommand;
        QVERIFY(!sent.isEmpty() || link.rga()->pendingCommands().contains(line) || refused);
        QVERIFY(received.isEmpty());
        if (hyv)
            QVERIFY(link.hyv()->scriptLines.isEmpty());
    }
}

void TestDeviceManager::analogOutputRelays_data()
{
    QTest::addColumn<QByteArray>("mnemonic");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<double>("value");
    QTest::addColumn<QVariant>("relayed");

    // The type of the expected value matters too. Signals with an int argument cut the fraction
    // off toward zero, so 0.7 becomes 0, 1.9 becomes 1, 28.7 becomes 28 and -3.7 becomes -3, not
    // -4.
    auto row = [](const char *mnemonic, const char *signal, double value, QVariant relayed) {
        QTest::newRow(mnemonic) << QByteArray(mnemonic) << QByteArray(signal) << value << relayed;
    };
    row("VOUTput:MANual", "analogVoutManualAvail(double)", 2.5, 2.5);
    row("IOUTput:MANual", "analogIoutManualAvail(double)", 4.25, 4.25);
    row("VOUTput:MAXout", "analogVoutMaxAvail(double)", 10.0, 10.0);
    row("VOUTput:MINout", "analogVoutMinAvail(double)", -0.5, -0.5);
    row("IOUTput:MAXout", "analogIoutMaxAvail(double)", 20.0, 20.0);
    row("IOUTput:MINout", "analogIoutMinAvail(double)", 4.0, 4.0);
    row("VOUTput:SELection:MIN", "analogVoutSelMinAvail(double)", 1e-11, 1e-11);
    row("VOUTput:SELection:MAX", "analogVoutSelMaxAvail(double)", 1e-5, 1e-5);
    row("VOUTput:SELection:LOG", "analogVoutSelLogAvail(int)", 0.7, 0);
    row("IOUTput:SELection:MIN", "analogIoutSelMinAvail(double)", 2e-12, 2e-12);
    row("IOUTput:SELection:MAX", "analogIoutSelMaxAvail(double)", 3e-6, 3e-6);
    row("IOUTput:SELection:LOG", "analogIoutSelLogAvail(int)", 1.9, 1);
    row("VOUTput:MASSreading:AMU", "analogVoutMassAvail(int)", 28.7, 28);
    row("IOUTput:MASSreading:AMU", "analogIoutMassAvail(int)", -3.7, -3);
    row("VOUTput:UNKNOWN", "", 1.0, QVariant());
}

void TestDeviceManager::analogOutputRelays()
{
    QFETCH(QByteArray, mnemonic);
    QFETCH(QByteArray, signal);
    QFETCH(double, value);
    QFETCH(QVariant, relayed);

    LoginPeer peer;
    TestLink link;
    // A scripted login is used here because installDrivers() connects just sent and error of an
    // RGA by hand, while this test needs the analog relays that a login sets up.
    QVERIFY(loginUpToId(link, peer));
    peer.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());
    // Every analog-output signal, to see that exactly one of them fires.
    const QMetaObject &meta = DeviceManager::staticMetaObject;
    // Held by pointer, since a QSignalSpy cannot be copied or moved as a growing vector would
    // need.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QByteArrayList names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name().startsWith("analog")) {
            spies.push_back(std::make_unique<QSignalSpy>(&link, method));
            names << method.methodSignature();
        }
    }
    // Guards the search by name: if it found too few signals, the loop below would pass without
    // having checked them.
    QCOMPARE(names.size(), 14);
    emit link.rgaDriver()->analogOutputQueryAvailable(mnemonic, value);
    for (size_t i = 0; i < spies.size(); ++i) {
        const QSignalSpy &spy = *spies[i];
        // The whole signature is compared, so a relay through a signal with another argument type
        // would not pass. Spies of the other signals must have stayed empty.
        if (names[int(i)] != signal) {
            QVERIFY2(spy.isEmpty(), names[int(i)].constData());
            continue;
        }
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first(), relayed);
    }
}

void TestDeviceManager::closeWhileConnecting()
{
    // A link closed before its connection completes stays closed: no login
    // starts and no time-out follows.
    ethernetCommTimeout = 200;
    LoginPeer peer;
    DeviceManager link;
    QSignalSpy errors(&link, &DeviceManager::error);
    link.connectTcp(QStringLiteral("vumpt"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"),
                    peer.port(), 1);
    // Called before any event loop has run, so the socket is still connecting and its connection
    // may complete or fail only afterwards.
    link.disconnectDevice();
    // More than twice the time-out of 200, so a timer left running by the closed attempt would
    // fire within it and show up as an error.
    QTest::qWait(500);
    QVERIFY2(errors.isEmpty(), qPrintable(s_messages.join('\n')));
    QCOMPARE(link.linkState(), LinkIdle);
    QVERIFY(!link.isLinkOpen());

    LoginPeer next;
    QVERIFY(loginUpToId(link, next));
    next.send("KVBMSQ100VER0.00SN12345\r");
    QTRY_VERIFY(link.isRgaConnected());
}

void TestDeviceManager::embeddedRgaPoll_data()
{
    // How the first attempt ends: "id" (the ID arrives), "never" (300 polls
    // without it), "off" (the analyzer reports its RGA off), "gone" (the
    // analyzer's driver goes), "twice" (a second on-report while polling).
    QTest::addColumn<QString>("ending");
    QTest::newRow("ID arrives") << "id";
    QTest::newRow("ID never arrives") << "never";
    QTest::newRow("RGA switched off while polling") << "off";
    QTest::newRow("analyzer gone while polling") << "gone";
    QTest::newRow("second report while polling") << "twice";
}

void TestDeviceManager::embeddedRgaPoll()
{
    QFETCH(QString, ending);

    setHyvMode(true);
    TestLink link;
    HyvDevice *hyv = link.installAnalyzer();
    HyvParams *params = hyv->params();
    params->setValue("ZCRG", "1");
    // An identity left from before. If polling took it, the link would connect to SN1 at once; the
    // attempt has to clear it and ask anew, and the answer given below is a different one, SN4711.
    params->setValue("ID", "KVBMSQ100VER0.00SN1");
    QSignalSpy connected(&link, &DeviceManager::connected);
    QSignalSpy analyzerSent(hyv, &HyvDevice::sent);
    // The wait cursor exists only in a program with a GUI application object, so the cursor checks
    // depend on how the test is built.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    const QString timedOut = QStringLiteral(
        "Timed out trying to read RGA's ID while connecting to embedded RGA. Retry later.");

    // Reports the built-in RGA as on, which starts the attempt: the link asks the analyzer for
    // "ID?" and then polls the stored value.
    emit hyv->rgaStateChanged(1);
    QTRY_COMPARE(analyzerSent.size(), 1);
    QCOMPARE(analyzerSent.first().first().toByteArray(), QByteArray("ID?"));
    QCOMPARE(params->value("ID"), QByteArray()); // an old answer is not taken
    if (gui)
        QVERIFY(QGuiApplication::overrideCursor());

    const QByteArray id = "KVBMSQ100VER0.00SN4711";
    if (ending == QLatin1String("id") || ending == QLatin1String("twice")) {
        // A second report while polling must not ask again; the count of "ID?" below stays at 1,
        // and connected() comes once.
        if (ending == QLatin1String("twice"))
            emit hyv->rgaStateChanged(1);
        // Storing the value plays the analyzer's answer. The next poll finds it and makes the
        // driver.
        params->setValue("ID", id);
        QTRY_COMPARE(connected.size(), 1);
        QCOMPARE(connected.first().first().toString(), QString::fromLatin1(id));
        QCOMPARE(link.originalRgaId(), QString::fromLatin1(id));
        QVERIFY(link.isRgaConnected());
        QCOMPARE(hyv->embeddedRga(), link.rgaDriver());
        QTest::qWait(50); // a second chain ends on the connected driver
        QCOMPARE(connected.size(), 1);
        QCOMPARE(countOf(analyzerSent, "ID?"), 1);
    } else if (ending == QLatin1String("never")) {
        QTRY_VERIFY_WITH_TIMEOUT(s_messages.contains(timedOut), 10000);
    } else if (ending == QLatin1String("off")) {
        // Only the stored state is changed, with no report emitted by hand here. The polling must
        // end without the time-out message.
        params->setValue("ZCRG", "0");
    } else {
        link.deleteDevices();
    }
    // However the attempt ended, the wait cursor must be gone, or the program would look busy for
    // good.
    if (gui)
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QTest::qWait(50);
    QCOMPARE(s_messages.count(timedOut), ending == QLatin1String("never") ? 1 : 0);
    // The other endings stop here: two of them have connected, and with the analyzer gone hyv and
    // params must not be touched any more.
    if (ending != QLatin1String("never") && ending != QLatin1String("off"))
        return setHyvMode(false);

    // Switched on again later: a fresh attempt that asks for the ID anew.
    QVERIFY(connected.isEmpty());
    params->setValue("ZCRG", "1");
    params->setValue("ID", "KVBMSQ100VER0.00SN1");
    // A failed attempt must leave nothing behind that blocks the next one. The old identity was
    // stored again above, and seeing it cleared proves that a new attempt has started.
    emit hyv->rgaStateChanged(1);
    QTRY_VERIFY(params->value("ID").isEmpty());
    params->setValue("ID", id);
    QTRY_COMPARE(connected.size(), 1);
    QCOMPARE(connected.first().first().toString(), QString::fromLatin1(id));
    if (gui)
        QVERIFY(!QGuiApplication::overrideCursor());
    setHyvMode(false);
}

// Mode 6 makes the link ask for the RGA's state unless it is known to be on; an unknown state
// counts as a reason to ask. Mode 4 asks nothing.
void TestDeviceManager::analyzerReadyAsksForItsRga_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("rgaState");
    QTest::addColumn<bool>("asks");
    QTest::newRow("ready, RGA off") << 6 << QByteArray("0") << true;
    QTest::newRow("ready, RGA state unknown") << 6 << QByteArray() << true;
    QTest::newRow("ready, RGA on") << 6 << QByteArray("1") << false;
    QTest::newRow("standby, RGA off") << 4 << QByteArray("0") << false;
}

void TestDeviceManager::analyzerReadyAsksForItsRga()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, rgaState);
    QFETCH(bool, asks);

    TestLink link;
    HyvDevice *hyv = link.installAnalyzer();
    if (!rgaState.isEmpty())
        hyv->params()->setValue("ZCRG", rgaState);
    QSignalSpy relayed(&link, &DeviceManager::hyvSystemModeAvail);
    QSignalSpy analyzerSent(hyv, &HyvDevice::sent);
    emit hyv->systemModeAvail(mode);
    // The mode is passed on to listeners in every row, whether or not the link asks for the RGA's
    // state.
    QCOMPARE(relayed.size(), 1);
    QCOMPARE(relayed.first().first().toInt(), mode);
    QCOMPARE(countOf(analyzerSent, "ZCRG?"), asks ? 1 : 0);
}

void TestDeviceManager::serialAnalyzerTimeout_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("closed");
    QTest::newRow("analyzer query")
        << QByteArray("ZCBP?") << int(LinkError::BusyTimeout) << QStringLiteral("HYV") << true;
    QTest::newRow("built-in RGA identification")
        << QByteArray("ID?") << int(LinkError::EmbeddedRgaIdTimeout) << QStringLiteral("1000")
        << false;
}

void TestDeviceManager::serialAnalyzerTimeout()
{
    // On a serial line an analyzer that stops answering ends the link,
    // except when only its built-in RGA's identification went unanswered.
    QFETCH(QByteArray, query);
    QFETCH(int, code);
    QFETCH(QString, info);
    QFETCH(bool, closed);

    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    setHyvMode(true);
    serialCommTimeout = 300;
    PtyPair pair;
    QTRY_VERIFY(pair.ready());
    QSerialPort instrument(pair.theirs());
    QVERIFY(instrument.open(QIODevice::ReadWrite));
    // buffer keeps the part of a line still incomplete, lines records what came, and silent names
    // the query that is left unanswered, set only once the start-up is over.
    QByteArray buffer, silent;
    QByteArrayList lines;
    connect(&instrument, &QSerialPort::readyRead, this, [&] {
        buffer += instrument.readAll();
        // One read may bring several commands or half of one. Each pass takes one finished line
        // off the front, and the rest waits for the next read.
        for (qsizetype end; (end = buffer.indexOf('\r')) >= 0;) {
            const QByteArray line = buffer.left(end).trimmed();
            buffer.remove(0, end + 1);
            lines << line;
            // Commands without a question mark set something and get no reply. An answer to them
            // would put the following replies out of step.
            if (line == silent || !line.contains('?'))
                continue;
            const QByteArray answer = line == "ZQID?" ? QByteArray("KVB_HYV,S/N:99999,V.0.000")
                : line == "ZMOD?"                     ? QByteArray("8")
                                                      : QByteArray("0");
            instrument.write(answer + "\n\r");
        }
    });

    TestLink link;
    QSignalSpy status(&link, &DeviceManager::hyvFullStatusReady);
    QSignalSpy errors(&link, &DeviceManager::error);
    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    link.connectSerial(pair.ours(), 38400, SW::CommDevice_HYV);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    HyvDevice *hyv = link.hyvDriver();
    QVERIFY(hyv);
    // The start-up queries must all be done first. Otherwise the time-out could fall on one of
    // them, and the error would say nothing about the query under test.
    QTRY_COMPARE(hyv->pendingCommandCount(), 0);
    QTRY_VERIFY(link.waitingReplyQueue().isEmpty());
    QVERIFY(errors.isEmpty());

    silent = query;
    // The link may have asked for the mode during start-up, so the search below looks only at
    // lines from here on.
    const qsizetype before = lines.size();
    hyv->queueCommand(query);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
    QCOMPARE(errors.first().at(0).toInt(), code);
    QCOMPARE(errors.first().at(1).toString(), info);
    if (closed) {
        // The error comes first and the disconnect has followed by the time it is seen, so no wait
        // is needed.
        QCOMPARE(disconnected.size(), 1);
        QCOMPARE(disconnected.first().first().toInt(), int(SW::CommDevice_HYV));
        QVERIFY(!link.isLinkOpen());
        QVERIFY(!link.isHyvConnected());
    } else {
        // The analyzer is asked for its mode instead, and the link stays.
        QTRY_VERIFY(lines.mid(before).contains("ZMOD?"));
        QVERIFY(disconnected.isEmpty());
        QVERIFY(link.isLinkOpen());
        QVERIFY(link.isHyvConnected());
    }
    serialCommTimeout = 25000;
    setHyvMode(false);
}

// The three rows close the link from either end over TCP and from this end over a serial line. The
// order of the reports must be the same in all of them.
void TestDeviceManager::analyzerAndItsRgaGoTogether_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("peerCloses");
    QTest::newRow("TCP, closed here") << false << false;
    QTest::newRow("TCP, closed by the analyzer") << false << true;
    QTest::newRow("serial, closed here") << true << false;
}

void TestDeviceManager::analyzerAndItsRgaGoTogether()
{
    // The built-in RGA is reported gone first, then the analyzer.
    QFETCH(bool, serial);
    QFETCH(bool, peerCloses);

    if (serial && QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    setHyvMode(true);
    const QByteArray id = "KVB_HYV,S/N:99999,V.0.000\n\r";
    LoginPeer peer;
    PtyPair pair;
    QSerialPort instrument;
    TestLink link;
    QSignalSpy connected(&link, &DeviceManager::connected);
    if (serial) {
        QTRY_VERIFY(pair.ready());
        instrument.setPortName(pair.theirs());
        QVERIFY(instrument.open(QIODevice::ReadWrite));
        link.connectSerial(pair.ours(), 38400, SW::CommDevice_HYV);
        QByteArray query;
        // The read is part of the condition, so each try appends what has arrived since the last
        // one until the query is complete.
        QTRY_VERIFY((query += instrument.readAll()) == "ZQID?\r");
        instrument.write(id);
    } else {
        QVERIFY(loginUpToId(link, peer, SW::CommDevice_HYV));
        QVERIFY(peer.received.endsWith("ZQID?\r"));
        peer.send(id);
    }
    QTRY_COMPARE(connected.size(), 1);
    QVERIFY(link.isHyvConnected());
    // Adds an RGA driver to the analyzer that has just logged in, which gives the link two drivers
    // without going through the polling for the built-in RGA.
    link.installDrivers(false, true);
    QVERIFY(link.isRgaConnected());

    QSignalSpy disconnected(&link, &DeviceManager::disconnected);
    if (peerCloses)
        peer.close();
    else
        link.disconnectDevice();
    // One report per driver: listeners that use the RGA hear of its end while the analyzer has not
    // yet been reported gone.
    QTRY_COMPARE(disconnected.size(), 2);
    QCOMPARE(disconnected.at(0).first().toInt(), int(SW::CommDevice_RGA));
    QCOMPARE(disconnected.at(1).first().toInt(), int(SW::CommDevice_HYV));
    QVERIFY(!link.isRgaConnected());
    QVERIFY(!link.isHyvConnected());
    QTRY_VERIFY(!link.isLinkOpen());
    // The socket or port may finish closing only now. That must not bring a third report.
    QTest::qWait(50);
    QCOMPARE(disconnected.size(), 2);
    setHyvMode(false);
}

// Creates the application object according to the Qt modules linked in, which is why
// embeddedRgaPoll asks at run time whether there is a GUI. The moc output is included after it
// because classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestDeviceManager)
#include "tst_devicemanager.moc"
