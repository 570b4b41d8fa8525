// The real simulator program driven from the main window: started, connected
// to through its saved record, refused while it listens, stopped and
// removed, stopped by closing the window; and in HYV mode the analyzer put
// to sleep and woken from the HYV menu while the side panel follows it.
#include "ConnectedWindow.h"

#include "common/EndToEndFixture.h"
#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "hyv/HyvMnemonics.h"
#include "hyv/HyvParams.h"
#include "mainwindow/HyvSideBar.h"
#include "mainwindow/SideBar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QtTest>

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");

// Whether the simulator holds the port, tested by binding it.
bool listening()
{
    return !instrumentPortFree();
}

// Whether the simulator the window started accepts connections: it prints
// its banner once it listens. Probing the port instead would race with it: a
// probe bind can make its own start fail, and a probe connection takes its one
// session, which on a loaded machine it may still hold when the window
// connects, which is then turned away.
bool accepting(QProcess *simulator)
{
    for (const auto channel : {QProcess::StandardOutput, QProcess::StandardError}) {
        simulator->setReadChannel(channel);
        if (simulator->peek(1 << 20).contains("(Close this console when done)"))
            return true;
    }
    return false;
}

// The messages of the connection attempt, for a failure's report.
QString recentMessages(const MessageCapture &capture)
{
    QStringList lines;
    for (const auto &message : capture.messages())
        lines << message.second;
    return lines.mid(std::max(0, int(lines.size()) - 60)).join(QLatin1Char('\n'));
}

} // namespace

class TestEcholabControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void startConnectStop();
    void closingTheWindowStopsIt();
    void portLeftFreeForTheSimulator();
    void missingProgram();
    void hyvSleepAndWake();
};

void TestEcholabControl::initTestCase()
{
    quietSimulatorConsole();
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
}

void TestEcholabControl::cleanupTestCase()
{
    MainWindow::setEcholabProgramPath(QString());
}

void TestEcholabControl::startConnectStop()
{
    ConnectedWindow session;
    QVERIFY(session.started());
    MainWindow *window = session.window.get();
    ConnectionManager *connections = window->connectionManager();
    MessageCapture capture;

    window->startEcholab();
    QVERIFY(window->simulatorProcess());
    QVERIFY(connections->connectionByKindAndTarget(SW::CommDevice_RGA, kLocal));
    QTRY_VERIFY_WITH_TIMEOUT(accepting(window->simulatorProcess()), 20000);
    QVERIFY(listening());
    QVERIFY(session.boxes().isEmpty());

    // While it listens a second start is refused.
    window->startEcholab();
    QList<QMessageBox *> boxes = session.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("Echolab"));
    QCOMPARE(boxes.first()->text(),
             QStringLiteral("IP address 127.0.0.1:818 is already in use. Another Echolab may have "
                            "already started."));
    session.closeBoxes();

    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(
        connections->connectionByKindAndTarget(SW::CommDevice_RGA, kLocal)));
    QVERIFY2(QTest::qWaitFor([&] { return !connected.isEmpty(); }, 20000), qPrintable(recentMessages(capture)));
    QCOMPARE(connected.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressDialog()->isRunning(), 30000);

    window->stopEcholab();
    QVERIFY(!connections->isRgaConnected());
    QVERIFY(!connections->connectionByKindAndTarget(SW::CommDevice_RGA, kLocal));
    QCOMPARE(window->simulatorProcess()->state(), QProcess::NotRunning);
    QVERIFY(capture.contains(QtInfoMsg, QStringLiteral("Echolab stopped")));
    QVERIFY(!capture.contains(QtCriticalMsg, QStringLiteral("Echolab Error:")));
    QTRY_VERIFY_WITH_TIMEOUT(!listening(), 10000);

    // The next start adds the record again.
    window->startEcholab();
    QVERIFY(connections->connectionByKindAndTarget(SW::CommDevice_RGA, kLocal));
    window->stopEcholab();
    QCOMPARE(window->simulatorProcess()->state(), QProcess::NotRunning);
}

void TestEcholabControl::closingTheWindowStopsIt()
{
    ConnectedWindow session;
    QVERIFY(session.started());
    MainWindow *window = session.window.get();
    window->startEcholab();
    QTRY_VERIFY_WITH_TIMEOUT(accepting(window->simulatorProcess()), 20000);
    QPointer<QProcess> process = window->simulatorProcess();
    QVERIFY(window->close());
    QVERIFY(!process || process->state() == QProcess::NotRunning);
    QTRY_VERIFY_WITH_TIMEOUT(!listening(), 10000);
}

// The window tests the port before it starts the simulator, and lets it go
// before the simulator may bind it: on a busy machine the new process can
// reach its own bind before the window runs again, and it then stayed up
// without listening.
void TestEcholabControl::portLeftFreeForTheSimulator()
{
    ConnectedWindow session;
    QVERIFY(session.started());
    MainWindow *window = session.window.get();
    // A first start of a missing program makes the window's process object.
    MainWindow::setEcholabProgramPath(
        QDir::temp().filePath(QStringLiteral("no-such-folder/echolab")));
    window->startEcholab();
    MainWindow::setEcholabProgramPath(QString());
    session.closeBoxes();
    QVERIFY(window->simulatorProcess());

    QList<bool> freeAtStart;
    const QMetaObject::Connection watch
        = connect(window->simulatorProcess(), &QProcess::stateChanged, this,
                  [&](QProcess::ProcessState state) {
                      if (state == QProcess::Starting)
                          freeAtStart << instrumentPortFree();
                  });
    window->startEcholab();
    disconnect(watch);
    QCOMPARE(freeAtStart, QList<bool> {true});
    QTRY_VERIFY_WITH_TIMEOUT(accepting(window->simulatorProcess()), 20000);
    window->stopEcholab();
    QCOMPARE(window->simulatorProcess()->state(), QProcess::NotRunning);
    QTRY_VERIFY_WITH_TIMEOUT(!listening(), 10000);
}

void TestEcholabControl::missingProgram()
{
    ConnectedWindow session;
    QVERIFY(session.started());
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-folder/echolab"));
    const QList<ConnectionTarget *> listed = session.window->connectionManager()->connections();
    MainWindow::setEcholabProgramPath(missing);
    session.window->startEcholab();
    MainWindow::setEcholabProgramPath(QString());
    const QList<QMessageBox *> boxes = session.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Failed to find \"%1\"").arg(missing));
    // The list is as it was: the simulator's record made at start, nothing more.
    QCOMPARE(session.window->connectionManager()->connections(), listed);
}

void TestEcholabControl::hyvSleepAndWake()
{
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH), QStringLiteral("--hyv"));
    ConnectedWindow session(true);
    QVERIFY(session.started());
    MainWindow *window = session.window.get();
    DeviceProxy *proxy = window->deviceProxy();
    HyvSideBar *panel = window->sideBar()->hyvPanel();
    QVERIFY(panel);
    QLabel *word = panel->modeLabel();

    ConnectionManager *connections = window->connectionManager();
    auto *record = new ConnectionTarget(SW::CommDevice_HYV);
    record->type = ConnectionTarget::TcpIp;
    record->target = kLocal;
    record->port = QStringLiteral("818");
    record->userName = QString::fromLatin1(sim::echolab::hyvLoginName);
    record->password = QString::fromLatin1(sim::echolab::hyvLoginPassword());
    connections->addConnection(record);
    QSignalSpy status(proxy, &DeviceManager::hyvFullStatusReady);
    QVERIFY(connections->connectTarget(record));
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isEnabled(), 10000);

    QStringList questions;
    ChoiceAnswers answers(ConnectedWindow::kChoiceAnswer);
    answers.on(QStringLiteral("HyvCommandQuestion"), [&questions](Prompts::Choice &box) {
        questions << box.title;
        return standardButton(box, QMessageBox::Ok);
    });
    window->startHyv();
    QTRY_COMPARE_WITH_TIMEOUT(word->text(), QStringLiteral("(Ready)"), 30000);

    // With the built-in RGA scanning, every confirmed command is refused.
    QTRY_VERIFY_WITH_TIMEOUT(proxy->isRgaConnected() && proxy->rgaParams()
                                 && proxy->pendingRgaCommandCount() == 0,
                             30000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressDialog()->isRunning(), 30000);
    QVERIFY(session.startRun());
    QStringList refusals;
    answers.on(QStringLiteral("HyvCommandRefusal"), [&refusals](Prompts::Choice &box) {
        refusals << box.title + QStringLiteral(": ") + box.text;
        return standardButton(box, QMessageBox::Ok);
    });
    proxy->hyvParams()->setValue(HyvCmd::zcht, "0");
    QByteArrayList sent;
    QMetaObject::Connection recording
        = connect(proxy, &DeviceManager::sent, this,
                  [&sent](const QByteArray &line) { sent << line.trimmed(); });
    for (const char *slot :
         {"startHyv", "stopHyv", "turnHyvIdle", "toggleHyvSystemBake", "toggleHyvSampleHeaters"})
        QVERIFY(QMetaObject::invokeMethod(window, slot));
    const QString refusal
        = QStringLiteral(": RGA scan is in progress. Please stop the scan and try again.");
    QCOMPARE(refusals,
             (QStringList {"HYV - Start" + refusal, "HYV - Shutdown" + refusal,
                           "HYV - Sleep Mode" + refusal, "HYV - System Bake" + refusal,
                           "HYV - Sample Heaters" + refusal}));
    window->configurationManager()->stop();
    QVERIFY(session.waitForIdle());
    disconnect(recording);
    for (const QByteArray &line : sent)
        QVERIFY2(!line.startsWith("ZMS") && !line.startsWith("ZMBK") && !line.startsWith("ZCHT "),
                 line.constData());
    QCOMPARE(questions, QStringList {"HYV - Start"});

    QStringList seen;
    QMetaObject::Connection watch
        = connect(proxy, &DeviceManager::hyvSystemModeAvail, this, [&](int) {
              QTimer::singleShot(0, this, [&] {
                  if (seen.isEmpty() || seen.last() != word->text())
                      seen << word->text();
              });
          });
    window->turnHyvIdle();
    QTRY_COMPARE_WITH_TIMEOUT(word->text(), QStringLiteral("(Sleep)"), 30000);
    QVERIFY(!panel->animation() || panel->animation()->state() == QMovie::NotRunning);

    // Woken from idle, the question says so.
    window->startHyv();
    QTRY_COMPARE_WITH_TIMEOUT(word->text(), QStringLiteral("(Ready)"), 30000);
    disconnect(watch);
    QCOMPARE(questions, (QStringList {"HYV - Start", "HYV - Sleep Mode", "HYV - Wake"}));
    QVERIFY2(seen.contains(QStringLiteral("(Sleep)")), qPrintable(seen.join(QLatin1Char(','))));

    connections->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isEnabled(), 10000);
    QCOMPARE(word->text(), QString());
}

QTEST_MAIN(TestEcholabControl)
#include "tst_echolabcontrol.moc"
