// The command terminal against the Echolab simulator: what is sent, what is
// refused before the wire, how replies and echoes are shown in both display
// choices, masked passwords and the typed-line history.
#include "common/QuietMessages.h"
#include "common/ThreadedServer.h"
#include "docks/TerminalDock.h"
#include "scan/DeviceProxy.h"
#include "foundation/AdvancedSettings.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

QStringList outputLines(const TerminalDock &dock)
{
    const QString text = dock.output()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void type(TerminalDock &dock, const QString &line)
{
    dock.commandLine()->setText(line);
    dock.sendCommand();
}

} // namespace

class TestTerminalDock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void userCommandsOnly();
    void queryAndReply();
    void refusedNeverSent_data();
    void refusedNeverSent();
    void invalidCommandAnswered();
    void baudSetOutsideNormalLaunch();
    void calibrationOnSeriesV00();
    void passwords();
    void replyTexts_data();
    void replyTexts();
    void repliesAreText();
    void history();

private:
    std::unique_ptr<TerminalDock> makeDock(int displayOption);

    // One simulator and link for the whole test.
    std::unique_ptr<ThreadedServer> m_simulator;
    std::unique_ptr<DeviceProxy> m_proxy;
    QtMessageHandler m_previous = nullptr;
};

namespace {
bool connectToSimulator(DeviceProxy &proxy, quint16 port)
{
    QSignalSpy ready(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()), QStringLiteral("127.0.0.1"), port,
                     SW::CommDevice_RGA);
    return ready.wait(30000)
           && QTest::qWaitFor([&proxy] { return proxy.pendingRgaCommandCount() == 0; }, 10000);
}

bool disconnectFromSimulator(DeviceProxy &proxy)
{
    proxy.disconnectDevice();
    return QTest::qWaitFor([&proxy] { return !proxy.isRgaConnected(); }, 10000);
}
} // namespace

void TestTerminalDock::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    m_simulator = std::make_unique<ThreadedServer>([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    QVERIFY(m_simulator->port() != 0);
    m_proxy = std::make_unique<DeviceProxy>();
    QVERIFY(connectToSimulator(*m_proxy, m_simulator->port()));
}

void TestTerminalDock::cleanupTestCase()
{
    QVERIFY(disconnectFromSimulator(*m_proxy));
    m_proxy.reset();
    m_simulator.reset();
    qInstallMessageHandler(m_previous);
}

void TestTerminalDock::init()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_proxy->pendingRgaCommandCount() == 0, 10000);
}

std::unique_ptr<TerminalDock> TestTerminalDock::makeDock(int displayOption)
{
    auto dock = std::make_unique<TerminalDock>(m_proxy.get(), nullptr);
    // The choice is shared by every terminal: set it explicitly.
    dock->findChild<QRadioButton *>(displayOption == 0 ? QStringLiteral("userCmdsRadioButton")
                                                       : QStringLiteral("allCmdsRadioButton"))
        ->setChecked(true);
    dock->setAttribute(Qt::WA_DeleteOnClose, false);
    dock->show();
    return dock;
}

// Connecting floods the link with the program's own queries; with "User's
// Commands Only" none of them shows, the user's query and its reply each once.
void TestTerminalDock::userCommandsOnly()
{
    // A link of its own, so that its connection traffic passes the terminal.
    ThreadedServer simulator([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    QVERIFY(simulator.port() != 0);
    DeviceProxy proxy;
    TerminalDock dock(&proxy, nullptr);
    dock.findChild<QRadioButton *>(QStringLiteral("userCmdsRadioButton"))->setChecked(true);
    dock.setAttribute(Qt::WA_DeleteOnClose, false);
    dock.show();
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QVERIFY(connectToSimulator(proxy, simulator.port()));
    QVERIFY(sent.size() > 5);
    QCOMPARE(outputLines(dock), QStringList());

    type(dock, QStringLiteral("SCAN:RATE?"));
    QTRY_COMPARE_WITH_TIMEOUT(outputLines(dock).size(), 2, 10000);
    const QStringList lines = outputLines(dock);
    QCOMPARE(lines.at(0), QStringLiteral("> SCAN:RATE?"));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("< SCAN:RATE = ")), qPrintable(lines.at(1)));
    // The program's own query of the same value is not shown.
    const qsizetype before = sent.size();
    proxy.sendTerminalCommand("SCAN:RATE?");
    QTRY_VERIFY_WITH_TIMEOUT(sent.size() > before && proxy.pendingRgaCommandCount() == 0, 10000);
    QCOMPARE(outputLines(dock).size(), 2);
    QVERIFY(disconnectFromSimulator(proxy));
}

void TestTerminalDock::queryAndReply()
{
    auto dock = makeDock(1);
    dock->output()->clear();
    type(*dock, QStringLiteral("ETHernet:TIMEOUT?"));
    // With all commands shown, the program's own traffic may come between.
    const auto replyLine = [&dock] {
        for (const QString &line : outputLines(*dock)) {
            if (line.startsWith(QStringLiteral("< ETHernet:TIMEOUT = ")))
                return line;
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!replyLine().isEmpty(), 10000);
    QVERIFY(outputLines(*dock).contains(QStringLiteral("> ETHernet:TIMEOUT?")));
    bool isNumber = false;
    replyLine().mid(21).toInt(&isNumber);
    QVERIFY2(isNumber, qPrintable(replyLine()));
    const QString shots = qEnvironmentVariable("TERMINAL_SHOTS");
    if (!shots.isEmpty()) {
        type(*dock, QStringLiteral("SCAN:ANAlog"));
        QVERIFY(dock->grab().save(QDir(shots).filePath(QStringLiteral("terminal.png"))));
    }
    QVERIFY(dock->commandLine()->text().isEmpty());
}

// Refused lines never reach the link: the refusal stands in for a reply.
void TestTerminalDock::refusedNeverSent_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reply");
    QTest::newRow("analog scan") << "SCAN:ANAlog" << "< SCAN:ANAlog = Not allowed";
    QTest::newRow("analog scan, lower case") << "scan:analog" << "< scan:analog = Not allowed";
    QTest::newRow("histogram, short form") << "SCAN:HIST" << "< SCAN:HIST = Not allowed";
    QTest::newRow("degas") << "DEGAS:START" << "< DEGAS:START = Not allowed";
    QTest::newRow("factory setup") << "SETUP:DEFault" << "< SETUP:DEFault = Not allowed";
    QTest::newRow("calibration on series Z20") << "CL" << "< CL = Not allowed";
    QTest::newRow("baud set") << "BAUD:SERIAL 2" << "< BAUD:SERIAL 2 = Restricted";
}

void TestTerminalDock::refusedNeverSent()
{
    QFETCH(QString, line);
    QFETCH(QString, reply);
    auto dock = makeDock(0);
    QSignalSpy sent(m_proxy.get(), &DeviceManager::sent);

    type(*dock, line);
    // Its query still goes out: only the set is restricted.
    type(*dock, QStringLiteral("BAUD:SERIAL?"));
    QTRY_VERIFY_WITH_TIMEOUT(outputLines(*dock).contains(QStringLiteral("> BAUD:SERIAL?")), 10000);

    QCOMPARE(outputLines(*dock).first(), reply);
    for (const QList<QVariant> &signal : sent) {
        const QByteArray bytes = signal.first().toByteArray().toUpper();
        QVERIFY2(!bytes.startsWith(line.toLatin1().toUpper()), bytes.constData());
    }
}

// A line the command table does not know is still sent; the driver's error
// stands in for its reply.
void TestTerminalDock::invalidCommandAnswered()
{
    auto dock = makeDock(0);
    type(*dock, QStringLiteral("FOO:BAR?"));
    QTRY_COMPARE_WITH_TIMEOUT(outputLines(*dock), QStringList {QStringLiteral("< FOO:BAR? = Invalid")}, 10000);
}

// The baud setting is restricted only in the normal launch mode.
void TestTerminalDock::baudSetOutsideNormalLaunch()
{
    const int normal = launchMode;
    launchMode = AdvancedLaunch;
    const auto restore = qScopeGuard([normal] { launchMode = normal; });
    auto dock = makeDock(1);
    QSignalSpy sent(m_proxy.get(), &DeviceManager::sent);
    type(*dock, QStringLiteral("BAUD:SERIAL 0"));
    QTRY_VERIFY_WITH_TIMEOUT(outputLines(*dock).contains(QStringLiteral("> BAUD:SERIAL 0")), 10000);
    QVERIFY(!outputLines(*dock).contains(QStringLiteral("< BAUD:SERIAL 0 = Restricted")));
}

// On series V00 "cl" is the user's to send, except while a run is in progress.
void TestTerminalDock::calibrationOnSeriesV00()
{
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(simulator.port() != 0);
    DeviceProxy proxy;
    QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
    proxy.connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()), QStringLiteral("127.0.0.1"),
                     simulator.port(), SW::CommDevice_RGA);
    QVERIFY(connected.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(proxy.pendingRgaCommandCount() == 0, 20000);
    TerminalDock dock(&proxy, nullptr);
    dock.setAttribute(Qt::WA_DeleteOnClose, false);
    dock.show();
    QVERIFY(!dock.notAllowedCommands().contains("cl"));
    bool running = true;
    dock.setRunningQuery([&running] { return running; });
    QSignalSpy sent(&proxy, &DeviceManager::sent);

    type(dock, QStringLiteral("cl"));
    QVERIFY(outputLines(dock).contains(QStringLiteral("< cl = Restricted (scan in progress)")));
    running = false;
    type(dock, QStringLiteral("cl"));
    QTRY_VERIFY_WITH_TIMEOUT(outputLines(dock).contains(QStringLiteral("> cl")), 10000);
    QCOMPARE(std::count_if(sent.cbegin(), sent.cend(),
                           [](const QList<QVariant> &signal) { return signal.first().toByteArray().startsWith("cl"); }),
             1);
    QVERIFY(disconnectFromSimulator(proxy));
}

// The query's reply is shown as asterisks; a set is echoed by the driver
// with the password masked.
void TestTerminalDock::passwords()
{
    auto dock = makeDock(0);

    type(*dock, QStringLiteral("ETHernet:PASSWORD s3cret99"));
    QTRY_VERIFY_WITH_TIMEOUT(!outputLines(*dock).isEmpty(), 10000);
    QCOMPARE(outputLines(*dock).first(), QStringLiteral("> ETHernet:PASSWORD ********"));
    QVERIFY(!dock->output()->toPlainText().contains(QStringLiteral("s3cret99")));

    dock->output()->clear();
    type(*dock, QStringLiteral("ETHernet:PASSWORD?"));
    // The reply as the link reports it.
    Q_EMIT m_proxy->received("ETHernet:PASSWORD", "abcdefgh");
    QVERIFY(outputLines(*dock).contains(QStringLiteral("< ETHernet:PASSWORD = ********")));
    QVERIFY(!dock->output()->toPlainText().contains(QStringLiteral("abcdefgh")));
}

// How each kind of reply is written: streamed values as dots, binary
// readings as numbers in the locale, passwords as asterisks.
void TestTerminalDock::replyTexts_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    const auto littleEndian = [](auto value) {
        QByteArray bytes(sizeof(value), Qt::Uninitialized);
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    QTest::newRow("streamed number") << QByteArray("sc") << QByteArray("123456") << "< sc = ...";
    QTest::newRow("streamed text") << QByteArray("SCAN:HISTogram") << QByteArray("er") << "< SCAN:HISTogram = er";
    QTest::newRow("single reading") << QByteArray("SCAN:SINGLE") << littleEndian(float(1.5e-7f))
                                    // The locale's digits with a lower-case exponent letter.
                                    << "< SCAN:SINGLE = " + QLocale().toString(1.5e-7f, 'g', 6).toLower();
    QTest::newRow("mass reading") << QByteArray("mr") << littleEndian(qint32(-123456)) << "< mr = "
                                                                                         + QLocale().toString(-123456);
    QTest::newRow("HYV password") << QByteArray("ZPPW") << QByteArray("abc") << "< ZPPW = ***";
    QTest::newRow("several lines") << QByteArray("STATus?") << QByteArray("a\nb") << "< STATus? = \na\nb";
}

void TestTerminalDock::replyTexts()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    auto dock = makeDock(1);
    dock->output()->clear();
    Q_EMIT m_proxy->received(command, reply);
    QCOMPARE(dock->output()->toPlainText(), shown);
}

// Instrument bytes are shown as they are, never read as markup.
void TestTerminalDock::repliesAreText()
{
    auto dock = makeDock(1);
    Q_EMIT m_proxy->received("ETHernet:NAME", "<b>lab</b> &amp;");
    QCOMPARE(outputLines(*dock), QStringList {QStringLiteral("< ETHernet:NAME = <b>lab</b> &amp;")});
    Q_EMIT m_proxy->sent("ETHernet:NAME <i>x</i>");
    QCOMPARE(outputLines(*dock).last(), QStringLiteral("> ETHernet:NAME <i>x</i>"));
    // Hidden: neither shown nor taken from the pending replies.
    dock->hide();
    Q_EMIT m_proxy->received("ETHernet:NAME", "later");
    QCOMPARE(outputLines(*dock).size(), 2);
}

// One entry per distinct line, at most 20, browsed with Up and Down from
// the command line.
void TestTerminalDock::history()
{
    auto dock = makeDock(1);
    // Refused lines go into the history too, without touching the instrument.
    type(*dock, QStringLiteral("SCAN:ANAlog"));
    type(*dock, QStringLiteral("SCAN:ANAlog"));
    QCOMPARE(dock->history(), QByteArrayList {"SCAN:ANAlog"});
    for (int i = 0; i < 20; ++i)
        type(*dock, QStringLiteral("SC %1").arg(i));
    QCOMPARE(dock->history().size(), 20);
    QCOMPARE(dock->history().first(), QByteArray("SC 0"));
    // A single character is not sent to an RGA.
    type(*dock, QStringLiteral("x"));
    QCOMPARE(dock->history().last(), QByteArray("SC 19"));
    QCOMPARE(dock->commandLine()->text(), QStringLiteral("x"));

    dock->activateWindow();
    dock->commandLine()->setFocus();
    QTRY_VERIFY(dock->commandLine()->hasFocus());
    QTest::keyClick(dock->commandLine(), Qt::Key_Up);
    QCOMPARE(dock->commandLine()->text(), QStringLiteral("SC 19"));
    QTest::keyClick(dock->commandLine(), Qt::Key_Up);
    QCOMPARE(dock->commandLine()->text(), QStringLiteral("SC 18"));
    QTest::keyClick(dock->commandLine(), Qt::Key_Down);
    QCOMPARE(dock->commandLine()->text(), QStringLiteral("SC 19"));
    // Past the newest the line stays.
    QTest::keyClick(dock->commandLine(), Qt::Key_Down);
    QCOMPARE(dock->commandLine()->text(), QStringLiteral("SC 19"));
}

QTEST_MAIN(TestTerminalDock)
#include "tst_terminaldock.moc"
