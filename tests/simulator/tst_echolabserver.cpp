/*
 * Runs the simulator's server in-process and talks to it over real TCP connections, checking the
 * exact bytes of its login dialogue, command replies and farewells. The tests pass port 0 so the
 * system picks a free port, then hand server.port() to the clients; the exception is the test that
 * needs an occupied port. Environment variables are set before the server is constructed, while
 * profile() values are changed after construction and before a client connects. Outcomes that
 * arrive through later events, such as a session leaving workers(), are polled with the QTRY
 * macros instead of being compared once.
 */
#include "common/MessageCapture.h"
#include "common/SimulatorClient.h"
#include "common/ThreadedServer.h"
#include "common/UnreadFlood.h"
#include "common/WaitingFlood.h"

#include "simulator/RgaSimulator.h"
#include "simulator/Worker.h"

#include <QTcpServer>
#include <QtTest>

using sim::EcholabVariant;
using sim::RgaSimulator;

namespace {
// The login dialogue breaks lines with \n\r, while the logout farewell uses \r\n. The tests
// compare raw bytes, so the two orders can't be exchanged.
const QByteArray kNamePrompt = "\n\rName: ";
const QByteArray kPasswordPrompt = "\n\rPassword: ";
const QByteArray kRgaWelcome = "\n\r\n\rWelcome to KVB RGA Simulator! \n\r\n\r";
const QByteArray kHyvWelcome = "\n\r\n\rWelcome to KVB HYV Simulator! \n\r\n\r";
} // namespace

class TestEcholabServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { quietSimulatorConsole(); }
    void banner_data();
    void banner();
    void configuredPasswordStaysPrivate_data();
    void configuredPasswordStaysPrivate();
    void portTakenFailsAndStaysIdle();

    void login_data();
    void login();
    void emptyNameIsIgnored();
    void threeWrongPasswordsEndTheConnection();
    void logout_data();
    void logout();

    void framing_data();
    void framing();
    void sessionsFrameTheirOwnLines();
    void passwordIsCheckedAgainstOwnName();
    void overlongLineIsDropped();

    void endedSessionIsRemoved();
    void sessionInAWaitIsDeletedAfterIt();
    void waitingFloodKeepsOtherSessionsServed();
    void unreadRepliesStayBounded();

    void sessionLimits_data();
    void sessionLimits();
    void fullServerRefusesFurtherConnections();
    void sessionNotLoggedInInTimeIsClosed();
};

void TestEcholabServer::banner_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<bool>("cis");
    QTest::addColumn<QString>("expected");

    // %1 is left for the port, which is known only once the server listens; %2 takes the ID that
    // differs between the rows.
    const QString rga = QStringLiteral(
        "Echolab started at IP address 127.0.0.1, port %1. \n"
        "ID: %2 \n"
        "Username: vumpt \n"
        "Password: vumpt \n"
        "\n"
        "\n"
        "*** How to connect to the Echolab from Vapomon: *** \n"
        "\n"
        "1. Open the Connections dialog box (menu File > Connect RGA). \n"
        "2. Create a connection with IP '127.0.0.1', username/password: vumpt/vumpt. \n"
        "3. Double-click the row with target '127.0.0.1' to connect. \n"
        "\n"
        "(Close this console when done)");
    const QString hyv = QStringLiteral(
        "Echolab HYV started at IP address 127.0.0.1, port %1. \n"
        "ID: KVB_HYV,S/N:99999,V.0.000 \n"
        "Username: TOLMEX \n"
        "Password: TOLMEX \n"
        "\n"
        "\n"
        "*** How to connect to the Echolab HYV from Vapomon: *** \n"
        "\n"
        "1. Launch the software program using 'Vapomon for HYV' shortcut. \n"
        "2. Open the Connections dialog box (menu File > Connect Instrument). \n"
        "3. On the HYV tab, create a connection with IP '127.0.0.1', username/password: "
        "TOLMEX/TOLMEX. \n"
        "4. Double-click the row with target '127.0.0.1' to connect. \n"
        "\n"
        "(Close this console when done)");
    // The two-argument arg() replaces both markers in a single pass, so putting "%1" in place of
    // %1 keeps that marker alive for the port. Chained arg() calls would put the ID where the port
    // belongs.
    QTest::newRow("rga") << false << false << rga.arg("%1", "KVBMSQ320VER0.00SN99999");
    QTest::newRow("cis") << false << true << rga.arg("%1", "KVBCSQ320VER0.00SN99999");
    QTest::newRow("hyv") << true << false << hyv;
    // With both flags set the HYV text is expected unchanged: hyv wins and cis has no effect on
    // the banner.
    QTest::newRow("hyv and cis") << true << true << hyv;
}

void TestEcholabServer::banner()
{
    QFETCH(bool, hyv);
    QFETCH(bool, cis);
    QFETCH(QString, expected);

    // The capture has to exist before the server, because the banner is logged while the
    // constructor runs.
    MessageCapture capture;
    RgaSimulator server(0, EcholabVariant {hyv, cis});
    QVERIFY(server.isListening());
    const auto messages = MessageCapture::messages();
    // The whole banner must be one message; logging it line by line would fail here.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first, QtInfoMsg);
    QCOMPARE(messages.first().second, expected.arg(server.port()));
}

void TestEcholabServer::configuredPasswordStaysPrivate_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<QString>("step");

    // Each step is the banner line that takes the place of the one showing the default
    // name/password pair. It names the environment variable instead of the value.
    QTest::newRow("rga") << false
                         << QStringLiteral("2. Create a connection with IP '127.0.0.1', username: "
                                           "vumpt, password: the one set in ECHOLAB_RGA_PASSWORD.");
    QTest::newRow("hyv") << true
                         << QStringLiteral("3. On the HYV tab, create a connection with IP "
                                           "'127.0.0.1', username: TOLMEX, password: the one set "
                                           "in ECHOLAB_HYV_PASSWORD.");
}

void TestEcholabServer::configuredPasswordStaysPrivate()
{
    QFETCH(bool, hyv);
    QFETCH(QString, step);

    // Both variables are set for both variants, so a banner that printed the other variant's
    // password would be caught too.
    qputenv(sim::echolab::rgaPasswordVariable, "Rg4-secret");
    qputenv(sim::echolab::hyvPasswordVariable, "HYV-SECRET");
    MessageCapture capture;
    RgaSimulator server(0, EcholabVariant {hyv, false});
    // Unset before the first check, since a failing QCOMPARE or QVERIFY returns at once and would
    // leave the passwords in place for the following tests, which log in with the defaults.
    qunsetenv(sim::echolab::rgaPasswordVariable);
    qunsetenv(sim::echolab::hyvPasswordVariable);

    const auto messages = MessageCapture::messages();
    QCOMPARE(messages.size(), 1);
    const QString banner = messages.first().second;
    // Ignoring case lets one search match both configured values.
    QVERIFY2(!banner.contains(QLatin1String("secret"), Qt::CaseInsensitive), qPrintable(banner));
    QVERIFY2(!banner.contains(QLatin1String(hyv ? "TOLMEX/TOLMEX" : "vumpt/vumpt")),
             qPrintable(banner));
    QVERIFY(banner.contains(QLatin1String("\nPassword: ******** \n")));
    // The leading line break and trailing blank pin the step as a complete line, not as part of a
    // longer one.
    QVERIFY2(banner.contains(QLatin1Char('\n') + step + QLatin1String(" \n")), qPrintable(banner));
}

void TestEcholabServer::portTakenFailsAndStaysIdle()
{
    // Holds a port for the length of the test, so that the simulator's own attempt to listen on it
    // fails.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));

    MessageCapture capture;
    RgaSimulator server(other.serverPort(), EcholabVariant {});
    QVERIFY(!server.isListening());
    const auto messages = MessageCapture::messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).first, QtCriticalMsg);
    QVERIFY(messages.at(0).second.startsWith(QLatin1String("Echolab failed to start. ")));
    // Being longer than the prefix means that some reason follows it. Its wording isn't compared,
    // as it may differ between platforms.
    QVERIFY(messages.at(0).second.size() > int(strlen("Echolab failed to start. ")));
    QCOMPARE(messages.at(1).first, QtCriticalMsg);
    QCOMPARE(messages.at(1).second, QStringLiteral("Another Echolab might have already started."));
}

void TestEcholabServer::login_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("rga") << false << QByteArray("vumpt") << QByteArray("vumpt") << true;
    QTest::newRow("rga, blanks trimmed")
        << false << QByteArray(" vumpt\t") << QByteArray("vumpt ") << true;
    // Case matters for the RGA login but not for the HYV one, as the "hyv, any case" row shows.
    QTest::newRow("rga, other case")
        << false << QByteArray("VUMPT") << QByteArray("vumpt") << false;
    QTest::newRow("rga, wrong password")
        << false << QByteArray("vumpt") << QByteArray("vumpx") << false;
    QTest::newRow("hyv") << true << QByteArray("TOLMEX") << QByteArray("TOLMEX") << true;
    QTest::newRow("hyv, any case") << true << QByteArray("tolMex") << QByteArray("ToLmEx") << true;
    QTest::newRow("hyv, rga login") << true << QByteArray("vumpt") << QByteArray("vumpt") << false;
}

void TestEcholabServer::login()
{
    QFETCH(bool, hyv);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, password);
    QFETCH(bool, accepted);

    RgaSimulator server(0, EcholabVariant {hyv, false});
    SimulatorClient client(server.port());
    QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    client.sendLine(name);
    // The password prompt is expected in every row, also for a name that doesn't exist in that
    // variant. A login is refused only after the password, so the reply doesn't tell which of the
    // two was wrong.
    QCOMPARE(client.read(kPasswordPrompt.size()), kPasswordPrompt);
    client.sendLine(password);
    if (accepted) {
        const QByteArray welcome = hyv ? kHyvWelcome : kRgaWelcome;
        // Both welcomes have the same length: 4 bytes of line breaks, 30 of text including its
        // trailing blank, and 4 more of line breaks.
        QCOMPARE(welcome.size(), 38);
        QCOMPARE(client.read(welcome.size()), welcome);
        QVERIFY(client.nothingPending());
    } else {
        QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    }
}

void TestEcholabServer::emptyNameIsIgnored()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    // Two lines, one empty and one of blanks only. Neither may bring a password prompt or repeat
    // the name prompt, and the session must still take a name afterwards.
    client.send("\r  \r");
    QCOMPARE(client.drain(), QByteArray());
    client.sendLine("vumpt");
    QCOMPARE(client.read(kPasswordPrompt.size()), kPasswordPrompt);
}

void TestEcholabServer::threeWrongPasswordsEndTheConnection()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    // The first two failures lead back to the name prompt, not to the password prompt, so the name
    // has to be sent again each time. The third one ends the session.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        client.sendLine("vumpt");
        QCOMPARE(client.read(kPasswordPrompt.size()), kPasswordPrompt);
        client.sendLine("wrong");
        QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    }
    client.sendLine("vumpt");
    QCOMPARE(client.read(kPasswordPrompt.size()), kPasswordPrompt);
    client.sendLine("wrong");
    // 12 bytes: "Bye Bye " is 8 and the two line breaks are 4.
    QCOMPARE(client.read(12), QByteArray("Bye Bye \n\r\n\r"));
    QVERIFY(client.waitForDisconnected());
    QTRY_COMPARE(server.workers().size(), 0);
}

void TestEcholabServer::logout_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("lower") << QByteArray("zcls");
    // Blanks around the command and a stray newline must not keep it from being recognised.
    QTest::newRow("upper, blanks") << QByteArray("  ZCLS \n");
    QTest::newRow("mixed") << QByteArray("ZcLs");
}

void TestEcholabServer::logout()
{
    QFETCH(QByteArray, line);
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    client.sendLine(line);
    QCOMPARE(client.read(12), QByteArray("\r\nBye Bye \r\n"));
    QVERIFY(client.waitForDisconnected());
    QCOMPARE(client.drain(20), QByteArray());
}

void TestEcholabServer::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("packets");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray id = "KVBMSQ320VER0.00SN99999\n\r";
    // One packet with two commands must give two replies, in the order sent.
    QTest::newRow("two commands in one packet")
        << QList<QByteArray> {"id?\rSCAN:TUNE:RESULTS:DEBUG?\r"} << id + "Error Fitting\n\r";
    QTest::newRow("command split over packets") << QList<QByteArray> {"i", "d", "?\r"} << id;
    // A line ends at CR, so the LF of a CR LF pair arrives in front of the next command and has to
    // be trimmed there. The single "\n" packet adds another one and gets no reply: three packets,
    // two IDs.
    QTest::newRow("CR LF line ends and keep-alive")
        << QList<QByteArray> {"id?\r\n", "\n", "*IDN?\r\n"} << id + id;
    QTest::newRow("empty segment between commands dropped")
        << QList<QByteArray> {"id?\r\rer?\r"} << id + "0\n\r";
    QTest::newRow("lone CR and blank line are ignored")
        << QList<QByteArray> {"\r", "   \r", "id?\r"} << id;
    // Four lines but three replies: "0" for the setting, 1.500000 for the query behind it, nothing
    // for the emission line, then the ID. If fl? overtook the waiting setting, the order or the
    // value would differ.
    QTest::newRow("lines behind a setting that waits follow it")
        << QList<QByteArray> {"fl 1.5\rfl?\rIONIZER:EMISsion 0\rid?\r"} << "0\n\r1.500000\n\r" + id;
}

void TestEcholabServer::framing()
{
    QFETCH(QList<QByteArray>, packets);
    QFETCH(QByteArray, expected);

    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    for (const QByteArray &packet : packets) {
        client.send(packet);
        // The pause lets each packet arrive by itself; sent back to back, TCP could join them and
        // the split rows would test nothing.
        QTest::qWait(20);
    }
    QCOMPARE(client.read(expected.size()), expected);
    QVERIFY(client.nothingPending());
    // Ignored and empty lines must not count as errors, so the stored value is still 0 after every
    // row.
    QCOMPARE(server.workers().first()->value("er"), 0.0);
}

void TestEcholabServer::sessionsFrameTheirOwnLines()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient a(server.port());
    SimulatorClient b(server.port());
    QVERIFY(a.login());
    QVERIFY(b.login());

    // Half a command stays pending in one session while the other sends a full one. With a shared
    // buffer, the second query would be glued to the first half and neither reply would match.
    a.send("SCAN:TUNE:RESULTS");
    QTest::qWait(20);
    b.sendLine("id?");
    QCOMPARE(b.readUntil("\n\r"), QByteArray("KVBMSQ320VER0.00SN99999\n\r"));
    a.send(":DEBUG?\r");
    QCOMPARE(a.readUntil("\n\r"), QByteArray("Error Fitting\n\r"));
}

void TestEcholabServer::passwordIsCheckedAgainstOwnName()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient a(server.port());
    SimulatorClient b(server.port());
    QCOMPARE(a.read(kNamePrompt.size()), kNamePrompt);
    QCOMPARE(b.read(kNamePrompt.size()), kNamePrompt);
    a.sendLine("vumpt");
    QCOMPARE(a.read(kPasswordPrompt.size()), kPasswordPrompt);
    // This name arrives after the other session's. Were the name kept in one place for all
    // sessions, the valid login below would be checked against "intruder" and fail.
    b.sendLine("intruder");
    QCOMPARE(b.read(kPasswordPrompt.size()), kPasswordPrompt);

    b.sendLine("vumpt");
    QCOMPARE(b.read(kNamePrompt.size()), kNamePrompt);
    a.sendLine("vumpt");
    QCOMPARE(a.read(kRgaWelcome.size()), kRgaWelcome);
}

void TestEcholabServer::overlongLineIsDropped()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    // Longer than the limit and still without a CR, so the server has to give up on the line
    // before seeing its end.
    const QByteArray flood(sim::kMaxLineLength + 4096, 'x');
    client.send(flood);
    // "yy" is still the tail of the dropped line and must go with it. Only what follows the CR
    // counts as a new command, so the first reply is the ID, and er? shows that no error was
    // recorded.
    client.send("yy\rid?\r");
    QCOMPARE(client.readUntil("\n\r"), QByteArray("KVBMSQ320VER0.00SN99999\n\r"));
    QCOMPARE(client.query("er?"), QByteArray("0\n\r"));
}

void TestEcholabServer::endedSessionIsRemoved()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient a(server.port());
    // On the heap so that the test can end this connection in the middle, between two that stay
    // open.
    auto *b = new SimulatorClient(server.port());
    SimulatorClient c(server.port());
    QVERIFY(a.login());
    QVERIFY(b->login());
    QVERIFY(c.login());
    QCOMPARE(server.workers().size(), 3);
    const QList<sim::Worker *> before = server.workers();
    // The copied list keeps a raw pointer that dangles once the worker is deleted. The QPointer
    // turns null instead, and the later list comparison uses only entries 0 and 2.
    QPointer<sim::Worker> second = before.at(1);

    delete b;
    QTRY_COMPARE(server.workers().size(), 2);
    QCOMPARE(server.workers(), (QList<sim::Worker *> {before.at(0), before.at(2)}));
    // Leaving the list and being deleted are checked separately, as the deletion may come later.
    QTRY_VERIFY(second.isNull());
    QCOMPARE(a.query("id?"), QByteArray("KVBMSQ320VER0.00SN99999\n\r"));
    QCOMPARE(c.query("id?"), QByteArray("KVBMSQ320VER0.00SN99999\n\r"));
}

void TestEcholabServer::sessionInAWaitIsDeletedAfterIt()
{
    RgaSimulator server(0, EcholabVariant {});
    // The multiplier's wait at 30 s: a loaded machine ends the session long before.
    server.profile().timeScale = 10;
    auto *client = new SimulatorClient(server.port());
    QVERIFY(client->login());
    QPointer<sim::Worker> worker = server.workers().first();
    // The wait ends early when the client goes.
    client->sendLine("hv 1000");
    delete client;
    QElapsedTimer clock;
    clock.start();
    // 20 s is well under the 30 s of the full wait, so passing means that the wait was cut short
    // and not merely sat out.
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 20000);
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // Compared without polling: once the worker is deleted, the list must no longer hold it.
    QCOMPARE(server.workers().size(), 0);
}

void TestEcholabServer::waitingFloodKeepsOtherSessionsServed()
{
    ThreadedServer server([] {
        auto *simulator = new RgaSimulator(0, EcholabVariant {});
        // Set inside the factory, before the simulator is handed over, so the test itself never
        // touches the profile of a server that is already in use.
        simulator->profile().timeScale = 0.1;
        return simulator;
    });
    floodWithWaitingSettings(server.port(), "KVBMSQ320VER0.00SN99999\n\r", 20000);
}

void TestEcholabServer::unreadRepliesStayBounded()
{
    RgaSimulator server(0, EcholabVariant {});
    // Each reply is 25 bytes for a query of 4 with its CR, so replies to a client that doesn't
    // read pile up faster than its queries.
    floodWithUnreadQueries(server, "id?", "KVBMSQ320VER0.00SN99999\n\r", 100000);
}

void TestEcholabServer::sessionLimits_data()
{
    QTest::addColumn<QByteArray>("sessions");
    QTest::addColumn<QByteArray>("seconds");
    QTest::addColumn<int>("maxSessions");
    QTest::addColumn<qint64>("loginTimeoutMs");

    QTest::newRow("defaults") << QByteArray() << QByteArray() << 64 << qint64(60000);
    // The variable is in seconds and the profile in milliseconds: "2" becomes 2000.
    QTest::newRow("set") << QByteArray("5") << QByteArray("2") << 5 << qint64(2000);
    // "1m" must be refused as a whole; reading just its leading digit would give 1000 ms instead
    // of the default.
    QTest::newRow("not numbers keep the defaults")
        << QByteArray("many") << QByteArray("1m") << 64 << qint64(60000);
    QTest::newRow("zero and negative keep the defaults")
        << QByteArray("0") << QByteArray("-5") << 64 << qint64(60000);
}

void TestEcholabServer::sessionLimits()
{
    QFETCH(QByteArray, sessions);
    QFETCH(QByteArray, seconds);
    QFETCH(int, maxSessions);
    QFETCH(qint64, loginTimeoutMs);

    qputenv(sim::maxSessionsVariable, sessions);
    qputenv(sim::loginTimeoutVariable, seconds);
    RgaSimulator server(0, EcholabVariant {});
    // The constructor has already read the values. Clearing them before the checks keeps a failing
    // row from limiting the servers of later tests.
    qunsetenv(sim::maxSessionsVariable);
    qunsetenv(sim::loginTimeoutVariable);
    QCOMPARE(server.profile().maxSessions, maxSessions);
    QCOMPARE(server.profile().loginTimeoutMs, loginTimeoutMs);
}

void TestEcholabServer::fullServerRefusesFurtherConnections()
{
    RgaSimulator server(0, EcholabVariant {});
    // The limit is looked up when a connection arrives, so lowering it after construction still
    // works.
    server.profile().maxSessions = 2;
    SimulatorClient a(server.port());
    auto *b = new SimulatorClient(server.port());
    // Reading both prompts makes sure that both places are taken before the third client connects.
    // Sessions that haven't logged in count towards the limit.
    QCOMPARE(a.read(kNamePrompt.size()), kNamePrompt);
    QCOMPARE(b->read(kNamePrompt.size()), kNamePrompt);

    SimulatorClient refused(server.port());
    QVERIFY(refused.waitForDisconnected());
    // A refused client gets the bare words, with no name prompt before them and no line break
    // after.
    QCOMPARE(refused.drain(20), QByteArray("Bye Bye"));
    QCOMPARE(server.workers().size(), 2);

    // A place that comes free takes the next connection.
    delete b;
    // Without waiting for the place to come free, the next client could itself be refused.
    QTRY_COMPARE(server.workers().size(), 1);
    SimulatorClient c(server.port());
    QVERIFY(c.login());
    QCOMPARE(c.query("id?"), QByteArray("KVBMSQ320VER0.00SN99999\n\r"));
    // The first session, still at its name prompt, must be unaffected by the refusal and the
    // change of neighbours.
    a.sendLine("vumpt");
    QCOMPARE(a.read(kPasswordPrompt.size()), kPasswordPrompt);
}

void TestEcholabServer::sessionNotLoggedInInTimeIsClosed()
{
    RgaSimulator server(0, EcholabVariant {});
    server.profile().loginTimeoutMs = 300;
    QElapsedTimer clock;
    // Started before the first connection, so the measured time can't be shorter than the time the
    // sessions were given.
    clock.start();
    SimulatorClient idle(server.port());
    SimulatorClient nameOnly(server.port());
    SimulatorClient loggedIn(server.port());
    QVERIFY(loggedIn.login());
    QCOMPARE(nameOnly.read(kNamePrompt.size()), kNamePrompt);
    // Giving a name doesn't count as being logged in; this session must be closed like the silent
    // one.
    nameOnly.sendLine("vumpt");
    QCOMPARE(nameOnly.read(kPasswordPrompt.size()), kPasswordPrompt);

    QVERIFY(idle.waitForDisconnected(5000));
    QVERIFY(nameOnly.waitForDisconnected(5000));
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(server.workers().size(), 1);
    // Extra time in which a timeout left running after login would close the remaining session,
    // which connected last.
    QTest::qWait(100);
    QVERIFY(loggedIn.isConnected());
    QCOMPARE(loggedIn.query("id?"), QByteArray("KVBMSQ320VER0.00SN99999\n\r"));
}

QTEST_GUILESS_MAIN(TestEcholabServer)
#include "tst_echolabserver.moc"
