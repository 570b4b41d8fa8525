/*
 * Plays line-by-line conversations with an Msq100Simulator over a local connection and compares
 * the replies byte for byte. Tests that need a session that is already logged in call start();
 * others build their own server, for instance to watch the banner, the login prompts or the
 * session limits. Unless a ThreadedServer wraps it, the simulator shares the test's thread, so it
 * makes progress only while the client waits or the event loop runs. Expected scan values come
 * from the reference spectrum, scaled to 32-bit integers, and a scan ends with the total pressure.
 */
#include "common/MessageCapture.h"
#include "common/SimulatorClient.h"
#include "common/ThreadedServer.h"
#include "common/UnreadFlood.h"
#include "common/WaitingFlood.h"
#include "common/WaitBounds.h"

#include "simulator-lite/Msq100Simulator.h"
#include "simulator/ReferenceSpectrum.h"
#include "simulator/RgaSimulator.h"
#include "simulator/SimulatorWait.h"

#include <QtEndian>
#include <QtTest>

#include <cmath>

using sim::Msq100Simulator;

namespace {

// One line to send and the exact bytes it must bring back. An empty reply means that nothing is
// read after the line, so bytes that come anyway turn up in front of a later reply and fail that
// comparison.
struct Step
{
    QByteArray line;
    QByteArray reply;
};
using Script = QList<Step>;

const QByteArray kNamePrompt = "\n\rName: ";
const QByteArray kWelcome = "\n\r\n\rWelcome to KVB HYV Simulator! \n\r\n\r";
const QByteArray kId = "KVBMSQ100VER0.00SN99999\n\r";
const QByteArray kHyvId = "KVB_HYV_100,S/N:10000,V.0.00\n\r";
// The length is given because the last byte is zero: built from the literal alone, the array would
// end after three bytes. Read as a little-endian integer the four bytes are 0x0007a120, which is
// 500000.
const QByteArray kTotal("\x20\xa1\x07\x00", 4);

// Looks the value up by mass and applies the factor 1e12 before the conversion to four bytes,
// which is the form in which scans send their points.
QByteArray point(double mass)
{
    return sim::int32Bytes(sim::toInt32(sim::ReferenceSpectrum::upTo101().valueAt(mass) * 1e12));
}

// Takes a table index instead of a mass. Entries lie 0.05 AMU apart from 1.0 on, so entry 540
// stands for 28.0 AMU.
QByteArray pointAt(qsizetype entry)
{
    return sim::int32Bytes(
        sim::toInt32(sim::ReferenceSpectrum::upTo101().valueAtIndex(entry) * 1e12));
}

} // namespace

// Has to stand outside the unnamed namespace, because the macro specializes a Qt template. Without
// it a Script could not be a test data column.
Q_DECLARE_METATYPE(Script)

// Echolite: one series V00 RGA of 100 AMU.
class TestEcholite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietSimulatorConsole(); }
    void cleanup();

    void banner();
    void configuredPasswordStaysPrivate();
    void loginAndIdentification();
    void threeWrongPasswords();
    void scripts_data();
    void scripts();
    void scanOf50Amu();
    void lateWakeUpIsCaughtUp_data();
    void lateWakeUpIsCaughtUp();
    void defaultScanRunsPastTheTable();
    void singleReading();
    void degasKeepsAnsweringOtherLines();
    void waitingFloodKeepsOtherSessionsServed();
    void unreadRepliesStayBounded();
    void sessionLimitsFromTheEnvironment();

private:
    // The time scale multiplies the simulator's nominal waits, so the default runs them in a
    // hundredth of their time.
    void start(double timeScale = 0.01);
    std::unique_ptr<Msq100Simulator> m_server;
    std::unique_ptr<SimulatorClient> m_client;
};

// Qt Test calls this after each test function and each data row. The client goes before the server
// it is connected to; for tests with local objects both pointers are null and reset() does
// nothing.
void TestEcholite::cleanup()
{
    m_client.reset();
    m_server.reset();
}

// Port 0 lets the system choose a free port, which is then asked back for the client. The time
// scale is set before the client connects, so no session ever sees the unscaled waits.
void TestEcholite::start(double timeScale)
{
    m_server = std::make_unique<Msq100Simulator>(0);
    m_server->profile().timeScale = timeScale;
    m_client = std::make_unique<SimulatorClient>(m_server->port());
    QVERIFY(m_client->login());
}

void TestEcholite::banner()
{
    // The capture must exist before the server, since the banner is written while the server is
    // constructed.
    MessageCapture capture;
    Msq100Simulator server(0);
    const auto messages = MessageCapture::messages();
    // The whole banner is one message with embedded line breaks; a second message, such as a
    // warning, would fail here.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first, QtInfoMsg);
    QCOMPARE(messages.first().second,
             QStringLiteral(
                 "Echolab started at IP address 127.0.0.1, port %1. \n"
                 "ID: KVBMSQ100VER0.00SN99999 \n"
                 "Username: vumpt \n"
                 "Password: vumpt \n"
                 "\n"
                 "\n"
                 "*** How to connect to the Echolab from Vapomon: *** \n"
                 "\n"
                 "1. Open the Connections dialog box (menu File > Connection RGA). \n"
                 "2. Create a connection with IP '127.0.0.1', username/password: vumpt/vumpt. \n"
                 "3. Double-click the row with target '127.0.0.1' to connect. \n"
                 "\n"
                 "(Close this console when done)")
                 .arg(server.port()));
}

void TestEcholite::configuredPasswordStaysPrivate()
{
    // The variable is needed only while the constructor runs. It is removed right after, so that
    // servers built by later tests start with the default password again.
    qputenv(sim::echolab::rgaPasswordVariable, "s3cret");
    MessageCapture capture;
    Msq100Simulator server(0);
    qunsetenv(sim::echolab::rgaPasswordVariable);
    const QString banner = MessageCapture::messages().first().second;
    QVERIFY2(!banner.contains(QLatin1String("s3cret")), qPrintable(banner));
    QVERIFY2(!banner.contains(QLatin1String("vumpt/vumpt")), qPrintable(banner));
    QVERIFY(banner.contains(QLatin1String("\nPassword: ******** \n")));
    QVERIFY(banner.contains(QLatin1String(
        "\n2. Create a connection with IP '127.0.0.1', username: vumpt, password: the one set in "
        "ECHOLAB_RGA_PASSWORD. \n")));
}

// Walks through a refused login, an accepted one, identification and a requested goodbye. The
// first name is wrong, so even the right password leads back to the name prompt and not to the
// welcome text.
void TestEcholite::loginAndIdentification()
{
    Msq100Simulator server(0);
    SimulatorClient client(server.port());
    QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    client.sendLine("zqid?"); // before login: a user name
    QCOMPARE(client.read(12), QByteArray("\n\rPassword: "));
    client.sendLine("vumpt");
    QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    client.sendLine("vumpt");
    QCOMPARE(client.read(12), QByteArray("\n\rPassword: "));
    client.sendLine("vumpt");
    QCOMPARE(client.read(kWelcome.size()), kWelcome);

    QCOMPARE(client.query("ID?"), kId);
    QCOMPARE(client.query("id?"), kId);
    QCOMPARE(client.query("ZQID?"), kHyvId);
    QCOMPARE(client.query(" zqid? "), kHyvId);
    // Two lines in one packet must be answered in order: the identification first, then the three
    // bytes of the error query, which also shows that the queries before it raised no error.
    client.send("id?\rer?\r");
    QCOMPARE(client.read(kId.size() + 3), kId + "0\n\r");
    client.sendLine("ZCLS");
    // This goodbye uses carriage return before line feed, the reverse of the order in the other
    // replies, and the comparison holds the simulator to it.
    QCOMPARE(client.read(12), QByteArray("\r\nBye Bye \r\n"));
    QVERIFY(client.waitForDisconnected());
}

void TestEcholite::threeWrongPasswords()
{
    Msq100Simulator server(0);
    SimulatorClient client(server.port());
    QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    for (const QByteArray &password : {QByteArray(""), QByteArray("VUMPT"), QByteArray("x")}) {
        client.sendLine("vumpt");
        QCOMPARE(client.read(12), QByteArray("\n\rPassword: "));
        client.sendLine(password);
        // After the third failure no new name prompt comes, so nothing is read in the last round;
        // the goodbye is read behind the loop.
        if (password != "x")
            QCOMPARE(client.read(kNamePrompt.size()), kNamePrompt);
    }
    QCOMPARE(client.read(12), QByteArray("Bye Bye \n\r\n\r"));
    QVERIFY(client.waitForDisconnected());
}

void TestEcholite::scripts_data()
{
    QTest::addColumn<Script>("script");

    // The counts follow from a range of 1 to 300 AMU: 2991 is 299 steps of ten points plus one,
    // and 300 is one point for each whole mass.
    QTest::newRow("fresh session")
        << Script {{"ap?", "2991\n\r"},     {"hp?", "300\n\r"}, {"sp?", "0.100000\n\r"},
                   {"st?", "0.010000\n\r"}, {"er?", "0\n\r"},   {"sc?", "1\n\r"},
                   {"fl?", "1.000000\n\r"}, {"di?", "115\n\r"}, {"tp?", kTotal}};
    // Reading er? leaves the error in place, while reading ec? returns the code and clears it: 1,
    // then 1, then 0. Each later unknown line must therefore set it anew.
    QTest::newRow("unknown names")
        << Script {{"FL 1.0", ""}, {"er?", "1\n\r"}, {"ec?", "1\n\r"}, {"er?", "0\n\r"},
                   {"xx", ""},     {"ec?", "1\n\r"}, {"a:b c", ""},    {"ec?", "1\n\r"},
                   {"xa 1", ""},   {"ec?", "1\n\r"}, {"ZMOD 1", ""},   {"ec?", "1\n\r"}};
    QTest::newRow("ignored lines")
        << Script {{"fl:1", ""}, {"ZMOD?", ""}, {"SYStem:LOG?", ""}, {"er?", "0\n\r"}};
    // A setting without a number gives code 2. Setting the first mass to 50 with the last at 40
    // gives code 64, and the first mass stays at 1.
    QTest::newRow("refused settings")
        << Script {{"fl", ""},   {"ec?", "2\n\r"}, {"ds", ""},        {"ec?", "2\n\r"},
                   {"mf40", ""}, {"mi50", ""},     {"ec?", "64\n\r"}, {"mi?", "1\n\r"}};
    QTest::newRow("star defaults") << Script {
        {"ds 1", ""}, {"ds*", ""}, {"ds?", "0.000000\n\r"}, {"di*", ""}, {"di?", "115\n\r"}};
    QTest::newRow("emission") << Script {
        {"fl1.5", "0\n\r"}, {"fl?", "1.500000\n\r"}, {"fl9", "0\n\r"}, {"fl?", "9.000000\n\r"}};
    // With the multiplier on, the reading is four zero bytes; it is not left out, so the client
    // still gets its four bytes. Switching the multiplier off brings the old value back.
    QTest::newRow("multiplier zeroes the total pressure") << Script {
        {"hv1000", "0\n\r"}, {"tp?", QByteArray(4, '\0')}, {"hv0", "0\n\r"}, {"tp?", kTotal}};
    // After an unknown line cl still answers 0, yet ec? goes on to report code 1: the answer
    // clears the status but not the code. The ca line, sent after a fresh error, answers 1.
    QTest::newRow("electrometer clears the status byte")
        << Script {{"xx", ""}, {"cl", "0\n\r"}, {"ec?", "1\n\r"}, {"xx", ""}, {"ca", "1\n\r"}};
    // If sc2 or mr0 started a measurement, its binary values would arrive in front of the answer
    // to the query behind it.
    QTest::newRow("scan settings other than 1 only store")
        << Script {{"sc2", ""}, {"sc?", "2\n\r"}, {"mr0", ""}, {"mr?", "0\n\r"}};
    QTest::newRow("no mirrors") << Script {{"nf 7", ""}, {"nf?", "7\n\r"}, {"SCAN:RATE?", ""}};
}

void TestEcholite::scripts()
{
    QFETCH(Script, script);
    start();
    for (const Step &step : script) {
        m_client->sendLine(step.line);
        if (!step.reply.isEmpty())
            QCOMPARE(m_client->read(step.reply.size()), step.reply);
    }
    // Closing barrier: the read takes everything up to the first terminator, so a stray reply to
    // one of the lines with an empty expectation would show up here instead of the identification.
    m_client->sendLine("id?");
    QCOMPARE(m_client->readUntil("\n\r"), kId);
}

void TestEcholite::scanOf50Amu()
{
    start();
    SimulatorClient &client = *m_client;
    client.sendLine("mf50");
    client.sendLine("nf 7"); // 4 ms per analog point, 20 ms per histogram point
    QElapsedTimer clock;
    clock.start();
    client.sendLine("sc1");
    // The range 1 to 50 AMU at ten points each gives 49 * 10 + 1 = 491 values, and the total
    // pressure makes 492. At 4 ms each they cannot be complete before 1968 ms.
    const QByteArray analog = client.read(4 * 492);
    QCOMPARE(analog.size(), 4 * 492);
    QVERIFY(clock.elapsed() >= 492 * 4);
    for (int j : {0, 1, 270, 490}) // every second entry: 1.0, 1.1, ... 50.0 AMU
        QCOMPARE(analog.mid(4 * j, 4), pointAt(2 * j));
    QCOMPARE(analog.right(4), kTotal);

    client.sendLine("hs1");
    // A histogram sends one value per whole mass, 50 here, and then the total pressure. Mass 1
    // sits at offset 0 and mass 50 at offset 196.
    const QByteArray histogram = client.read(4 * 51);
    for (int mass = 1; mass <= 50; ++mass)
        QCOMPARE(histogram.mid(4 * (mass - 1), 4), point(mass));
    QCOMPARE(histogram.right(4), kTotal);
    QCOMPARE(client.query("er?"), QByteArray("0\n\r"));
    QVERIFY(client.drain(30).isEmpty());
}

void TestEcholite::lateWakeUpIsCaughtUp_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("finalMass");
    QTest::addColumn<int>("values"); // points and the total pressure
    QTest::addColumn<int>("pointMs");
    // nf 5: 7 ms before each analog point, 35 ms before each histogram point.
    QTest::newRow("analog") << QByteArray("sc1") << QByteArray("mf20") << 192 << 7;
    QTest::newRow("histogram") << QByteArray("hs1") << QByteArray("mf40") << 41 << 35;
}

// The simulator keeps its own clock, as the instrument does: a wake-up that
// comes late sends every value that fell due meanwhile at once, and the scan
// ends when it would have ended, rather than each later value coming one
// point time after the late one.
void TestEcholite::lateWakeUpIsCaughtUp()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, finalMass);
    QFETCH(int, values);
    QFETCH(int, pointMs);
    start();
    SimulatorClient &client = *m_client;
    client.sendLine(finalMass);
    client.sendLine("nf 5");
    // The answer shows that both settings were taken without an error before the scan starts; a
    // refused one would change the number of values or their timing.
    QCOMPARE(client.query("er?"), QByteArray("0\n\r"));
    client.sendLine(line);
    // Having the first value in hand proves that the scan is under way before the thread is
    // blocked; otherwise the pause would merely delay its start.
    QCOMPARE(client.read(4).size(), 4);
    // The simulator runs on this thread: holding the thread for the scan's
    // whole time stands in for a machine too busy to wake it.
    QThread::msleep(values * pointMs);
    QElapsedTimer clock;
    clock.start();
    const QByteArray rest = client.read(4 * (values - 1));
    QCOMPARE(rest.size(), 4 * (values - 1));
    QCOMPARE(rest.right(4), kTotal);
    // Paced value after value, the rest would take at least one point time
    // each from the late wake-up on; due already, it comes in one go.
    const qint64 pacedMs = qint64(values - 2) * pointMs;
    // In the analog row 190 * 7 = 1330 ms would be needed at the normal pace, so the rest has to
    // arrive in under 665 ms. Half leaves room for a slow machine yet still tells the two
    // behaviours apart.
    QVERIFY2(clock.elapsed() < pacedMs / 2,
             qPrintable(QStringLiteral("%1 ms for what takes %2 ms paced")
                            .arg(clock.elapsed())
                            .arg(pacedMs)));
    QVERIFY(client.drain(30).isEmpty());
}

// The table ends at 101 AMU, while the default scan goes on to 300. Point 1000 is 101 AMU, the
// 1990 points behind it must read zero, and the total pressure closes the 2992 values.
void TestEcholite::defaultScanRunsPastTheTable()
{
    start();
    SimulatorClient &client = *m_client;
    client.sendLine("nf 100");
    client.sendLine("sc1");
    const QByteArray data = client.read(4 * 2992);
    QCOMPARE(data.size(), 4 * 2992);
    QCOMPARE(data.mid(4 * 1000, 4), point(101));
    QCOMPARE(data.mid(4 * 1001, 4 * 1990), QByteArray(4 * 1990, '\0'));
    QCOMPARE(data.right(4), kTotal);
}

void TestEcholite::singleReading()
{
    start();
    SimulatorClient &client = *m_client;
    QElapsedTimer clock;
    clock.start();
    client.sendLine("mr28");
    const QByteArray bytes = client.read(4);
    QVERIFY2(clock.elapsed() >= leastElapsedAfterWait(40),
             qPrintable(QString::number(clock.elapsed())));
    // The base comes to about 104010. The reading carries a random deviation, so it is compared
    // within 0.99 percent, roughly 1030 either way.
    const double base = double(sim::toInt32(1.0401e-07 * 0.1 * 1e13));
    const double reading = qFromLittleEndian<qint32>(bytes.constData());
    QVERIFY(std::fabs(reading - base) <= base * 0.0099);
    // A mass beyond the table still answers with four bytes, all zero. Mass 0 takes no reading, so
    // the identification must be the very next thing to arrive.
    client.sendLine("mr150");
    QCOMPARE(client.read(4), QByteArray(4, '\0'));
    client.sendLine("mr0");
    QCOMPARE(client.query("id?"), kId);
}

void TestEcholite::degasKeepsAnsweringOtherLines()
{
    ThreadedServer server([] {
        auto *simulator = new Msq100Simulator(0);
        // 2 x 6 s: 1.5 s, long enough for a loaded machine to send the
        // next lines within it.
        simulator->profile().timeScale = 0.125;
        return simulator;
    });
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    QElapsedTimer clock;
    clock.start();
    client.sendLine("dg2");
    // Gives the degas line time to be taken on its own, so that the queries arrive while its wait
    // is running and not in the same packet.
    QTest::qWait(50);
    // Both answered before the degas's own "0": the wait holds no other line.
    QCOMPARE(client.query("id?"), kId);
    QCOMPARE(client.query("dg?"), QByteArray("3\n\r")); // stored only after the wait
    QCOMPARE(client.read(3), QByteArray("0\n\r"));
    QVERIFY2(clock.elapsed() >= leastElapsedAfterWait(1500),
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(client.query("dg?"), QByteArray("2\n\r"));
}

void TestEcholite::waitingFloodKeepsOtherSessionsServed()
{
    ThreadedServer server([] {
        auto *simulator = new Msq100Simulator(0);
        simulator->profile().timeScale = 0.1;
        return simulator;
    });
    // The sessions are Echolab's: a shorter flood shows that they serve
    // Echolite the same way.
    floodWithWaitingSettings(server.port(), kId, 4000);
}

// A query of three characters earns a reply of 25 bytes, so for a client that sends without
// reading, unsent output would pile up much faster than its input.
void TestEcholite::unreadRepliesStayBounded()
{
    Msq100Simulator server(0);
    floodWithUnreadQueries(server, "id?", kId, 100000);
}

void TestEcholite::sessionLimitsFromTheEnvironment()
{
    // Both limits are read while the server is constructed, so the variables can go again at once
    // and do not reach other tests.
    qputenv(sim::maxSessionsVariable, "1");
    qputenv(sim::loginTimeoutVariable, "1");
    Msq100Simulator server(0);
    qunsetenv(sim::maxSessionsVariable);
    qunsetenv(sim::loginTimeoutVariable);

    QElapsedTimer clock;
    clock.start();
    SimulatorClient first(server.port());
    // Reading the prompt makes sure that the first client holds the only session before the second
    // one connects. The second then gets a goodbye and no prompt.
    QCOMPARE(first.read(kNamePrompt.size()), kNamePrompt);
    SimulatorClient second(server.port());
    QVERIFY(second.waitForDisconnected());
    QCOMPARE(second.drain(20), QByteArray("Bye Bye"));
    // The first client never logs in, so the timeout of one second ends its session. The clock was
    // started before it connected, which makes 1000 ms a sound lower bound.
    QVERIFY(first.waitForDisconnected(10000));
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestEcholite)
#include "tst_echolite.moc"
