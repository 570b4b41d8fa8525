// The HYV side panel's mode display and the HYV menu's confirmed commands:
// titles, questions, the commands sent on Ok, nothing on Cancel, and the
// sample heaters left alone while they change state.
// Under Xvfb, HYV_PANEL_SHOTS=<folder> keeps a picture of the panel per mode.
#include "ConnectedWindow.h"

#include "common/FakeSecretStores.h"
#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "common/RecordingLauncher.h"
#include "common/ScriptedRga.h"
#include "connections/ConnectionManager.h"
#include "foundation/RegistryManager.h"
#include "hyv/HyvMnemonics.h"
#include "hyv/HyvParams.h"
#include "mainwindow/HyvSideBar.h"
#include "mainwindow/SideBar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QtTest>

namespace {

// QIcon has no comparison by content, so both icons are drawn at the same size and their pixels
// compared.
bool sameImage(const QIcon &icon, const QString &path)
{
    return icon.pixmap(28, 28).toImage() == QIcon(path).pixmap(28, 28).toImage();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the last ones rely on it:
// confirmedCommands() creates the shared session, setUpDialogs() uses it and
// heatersInTransitionAskNothing() ends it. Moving a slot can break the others.
class TestHyvCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sidePanelModes_data();
    void sidePanelModes();
    void sidePanelClearedOnDisconnect();
    void newWindowArguments_data();
    void newWindowArguments();
    void newWindowThatFailsIsShown();
    void confirmedCommands_data();
    void confirmedCommands();
    void setUpDialogs();
    void heatersInTransitionAskNothing();

private:
    // Empty until the first confirmedCommands() row; the window and its simulator connection are
    // then kept across rows, so a row must leave no connections or answers behind.
    std::unique_ptr<ConnectedWindow> m_hyvSession;
    QtMessageHandler m_previous = nullptr;
};

void TestHyvCommands::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestHyvCommands::cleanupTestCase()
{
    // The window goes first, so that whatever it logs while closing still passes through the quiet
    // handler.
    m_hyvSession.reset();
    qInstallMessageHandler(m_previous);
}

// An empty icon column marks an animated mode and selects the branch in sidePanelModes(). Only
// those rows have a tool tip; the others expect both tool tips to be empty.
void TestHyvCommands::sidePanelModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("toolTip");

    // Animated modes show the word of the mode the analyzer was last read in.
    QTest::newRow("1 off") << 1 << "(Off)"
                           << ":images/led-off.png"
                           << "";
    // Modes 2, 5 and 9 have no word of their own: the label is blank and the lamp looks the same
    // as for off.
    QTest::newRow("2 unknown") << 2 << ""
                               << ":images/led-off.png"
                               << "";
    QTest::newRow("3 starting") << 3 << "(Starting)"
                                << ""
                                << "Starting";
    QTest::newRow("4 stopping") << 4 << "(Stopping)"
                                << ""
                                << "Stopping";
    QTest::newRow("5 unknown") << 5 << ""
                               << ":images/led-off.png"
                               << "";
    QTest::newRow("6 ready") << 6 << "(Ready)"
                             << ":images/led-on.png"
                             << "";
    QTest::newRow("7 going to sleep") << 7 << "(Transition)"
                                      << ""
                                      << "Transition";
    QTest::newRow("8 idle") << 8 << "(Sleep)"
                            << ":images/led-idle.png"
                            << "";
    QTest::newRow("9 unknown") << 9 << ""
                               << ":images/led-off.png"
                               << "";
    QTest::newRow("10 leak test") << 10 << "(LeakTest)"
                                  << ""
                                  << "LeakTest";
    QTest::newRow("11 bake coming on") << 11 << "(Transition)"
                                       << ""
                                       << "Transition";
    QTest::newRow("12 baking") << 12 << "(Baking)"
                               << ":images/led-orange.png"
                               << "";
    QTest::newRow("13 manual") << 13 << "(Manual)"
                               << ":images/led-na.png"
                               << "";
}

void TestHyvCommands::sidePanelModes()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(QString, toolTip);

    OpenProxy proxy;
    proxy.installHyv(10);
    // Without a connection manager nothing can report a connection, so the panel stays disabled,
    // yet it still follows the mode signal of the proxy.
    HyvSideBar panel(&proxy, nullptr, nullptr);
    QVERIFY(!panel.isEnabled());
    QCOMPARE(panel.modeLabel()->text(), QString());
    // Stored before the signal goes out, because the animated modes take their word from the
    // stored value and not only from the signal's argument.
    proxy.hyvParams()->setValue(HyvCmd::zmod, QByteArray::number(mode));
    Q_EMIT proxy.hyvSystemModeAvail(mode);
    if (icon.isEmpty()) {
        QCOMPARE(panel.animation()->state(), QMovie::Running);
        // The animation runs at once, but its texts may come later, so this waits for the tool
        // tip. The checks after it handle no events, so the movie cannot move to another frame
        // between the wait and the picture comparison.
        QTRY_COMPARE_WITH_TIMEOUT(panel.ledButton()->toolTip(), toolTip, 10000);
        QCOMPARE(panel.modeLabel()->toolTip(), toolTip);
        QCOMPARE(panel.modeLabel()->text(), text);
        QVERIFY(panel.ledButton()->icon().pixmap(28, 28).toImage()
                == panel.animation()->currentPixmap().toImage());
    } else {
        QCOMPARE(panel.animation()->state(), QMovie::NotRunning);
        QVERIFY(sameImage(panel.ledButton()->icon(), icon));
        QCOMPARE(panel.modeLabel()->text(), text);
        QCOMPARE(panel.ledButton()->toolTip(), QString());
        QCOMPARE(panel.modeLabel()->toolTip(), QString());
    }
    const QString shots = qEnvironmentVariable("HYV_PANEL_SHOTS");
    if (!shots.isEmpty()) {
        // Enabled only for the picture, which would otherwise show the panel greyed out.
        panel.setEnabled(true);
        panel.grab().save(QDir(shots).filePath(QStringLiteral("hyv-panel-%1.png").arg(mode)));
    }
}

// Disconnecting blanks the texts and disables the panel, while an error disables it and keeps the
// last text. The manager's signals are emitted by hand, so no analyzer or simulator is needed.
void TestHyvCommands::sidePanelClearedOnDisconnect()
{
    OpenProxy proxy;
    proxy.installHyv(10);
    // The objects are declared in order of use: the store points to the vault, the manager to the
    // registry and the panel to the manager. They are destroyed in reverse, so none outlives what
    // it points to.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    ConnectionManager connections(nullptr, &proxy, &registry);
    HyvSideBar panel(&proxy, &connections, nullptr);
    Q_EMIT connections.hyvConnected(QStringLiteral("KVB_HYV"));
    QVERIFY(panel.isEnabled());
    // Mode 7 is an animated one, so there is a word, two tool tips and a running movie to look at
    // after the disconnection.
    proxy.hyvParams()->setValue(HyvCmd::zmod, "7");
    Q_EMIT proxy.hyvSystemModeAvail(7);
    QTRY_COMPARE_WITH_TIMEOUT(panel.ledButton()->toolTip(), QStringLiteral("Transition"), 10000);

    Q_EMIT connections.hyvDisconnected();
    QVERIFY(!panel.isEnabled());
    QCOMPARE(panel.modeLabel()->text(), QString());
    QCOMPARE(panel.modeLabel()->toolTip(), QString());
    QCOMPARE(panel.ledButton()->toolTip(), QString());
    // The animation goes on until the next mode report, which stops it.
    QCOMPARE(panel.animation()->state(), QMovie::Running);
    Q_EMIT proxy.hyvSystemModeAvail(1);
    QCOMPARE(panel.animation()->state(), QMovie::NotRunning);

    // A connection error only disables it.
    Q_EMIT connections.hyvConnected(QStringLiteral("KVB_HYV"));
    // Gives the label a text that has to survive the error below.
    Q_EMIT proxy.hyvSystemModeAvail(6);
    Q_EMIT connections.error(QStringLiteral("lost"));
    QVERIFY(!panel.isEnabled());
    QCOMPARE(panel.modeLabel()->text(), QStringLiteral("(Ready)"));
}

void TestHyvCommands::newWindowArguments_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("RGA") << false << QStringList();
    QTest::newRow("HYV") << true << QStringList {"--hyv"};
}

void TestHyvCommands::newWindowArguments()
{
    QFETCH(bool, hyv);
    QFETCH(QStringList, after);
    ConnectedWindow session(hyv);
    QVERIFY(session.started());
    // A known corner makes the expected numbers fixed: 100 + 40 gives 140 and 50 + 40 gives 90 in
    // the argument below. The size is read back from the window, since it depends on the layout.
    session.window->setGeometry(QRect(QPoint(100, 50), session.window->size()));
    // The new window opens 40 pixels right and down, as large as this one.
    const QRect frame = session.window->geometry();
    // Makes sure the window really took the position before the arguments are worked out from it.
    QCOMPARE(frame.topLeft(), QPoint(100, 50));
    // This is the text form in which QSettings writes a QRect: left, top, width and height, parted
    // by spaces.
    const QStringList arguments = QStringList {QStringLiteral("-g=@Rect(140 90 %1 %2)")
                                                   .arg(frame.width())
                                                   .arg(frame.height())}
        + after;
    const QString shots = qEnvironmentVariable("HYV_PANEL_SHOTS");
    if (hyv && !shots.isEmpty())
        session.window->grab().save(QDir(shots).filePath(QStringLiteral("hyv-window.png")));
    // Has to exist before startNewApp(), so that the start is recorded.
    RecordingLauncher launcher;
    session.window->startNewApp();
    QCOMPARE(launcher.starts.size(), 1);
    QCOMPARE(launcher.starts.first().program, session.window->programPath());
    QCOMPARE(launcher.starts.first().arguments, arguments);
}

void TestHyvCommands::newWindowThatFailsIsShown()
{
    ConnectedWindow session;
    QVERIFY(session.started());
    RecordingLauncher launcher;
    // Makes the launcher report a failed start, which must lead to one critical box and one log
    // entry with the arguments.
    launcher.startResult = false;
    MessageCapture capture;
    session.window->startNewApp();
    QCOMPARE(launcher.starts.size(), 1);
    QCOMPARE(session.boxes().size(), 1);
    QCOMPARE(session.boxes().first()->icon(), QMessageBox::Critical);
    bool logged = false;
    // Other messages may be logged as well, so any critical one that holds the geometry argument
    // is enough.
    for (const auto &message : capture.messages())
        logged = logged
            || (message.first == QtCriticalMsg
                && message.second.contains(QStringLiteral("-g=@Rect(")));
    QVERIFY(logged);
}

// The mode and heaters columns are the state written into the parameters before the slot is
// called; -1 stands for a mode that was not read. An empty last column means that no command may
// be sent.
void TestHyvCommands::confirmedCommands_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("heaters");
    QTest::addColumn<QMessageBox::StandardButton>("reply");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("start, mode not read")
        << "startHyv" << -1 << 0 << QMessageBox::Cancel
        << "HYV - Start: Do you want to start up the system?" << QByteArray();
    // The same slot asks a different question by mode: with 8 it offers to wake the system, with
    // -1 to start it.
    QTest::newRow("wake from idle")
        << "startHyv" << 8 << 0 << QMessageBox::Ok
        << "HYV - Wake: Do you want to wake up the system?" << QByteArray("ZMST");
    QTest::newRow("shutdown") << "stopHyv" << 6 << 0 << QMessageBox::Ok
                              << "HYV - Shutdown: Shutdown will turn off RGA and other components. "
                                 "Do you want to continue?"
                              << QByteArray("ZMSP");
    QTest::newRow("sleep") << "turnHyvIdle" << 6 << 0 << QMessageBox::Ok
                           << "HYV - Sleep Mode: Sleep mode will turn off RGA and put HYV to idle "
                              "state. Do you want to continue?"
                           << QByteArray("ZMSL");
    // A mode that was not read counts as not baking, so the toggle offers to turn the bake on and
    // sends 1. Mode 12 in the next row makes it offer to turn it off and send 0.
    QTest::newRow("bake on, mode not read") << "toggleHyvSystemBake" << -1 << 0 << QMessageBox::Ok
                                            << "HYV - System Bake: RGA is turned off in the baking "
                                               "process. Do you want to turn on system bake?"
                                            << QByteArray("ZMBK 1");
    QTest::newRow("bake off") << "toggleHyvSystemBake" << 12 << 0 << QMessageBox::Ok
                              << "HYV - System Bake: Do you want to turn off system bake?"
                              << QByteArray("ZMBK 0");
    QTest::newRow("bake, cancelled")
        << "toggleHyvSystemBake" << 12 << 0 << QMessageBox::Cancel
        << "HYV - System Bake: Do you want to turn off system bake?" << QByteArray();
    // The toggle sends the opposite of the stored state: 0 leads to "ZCHT 2", and 2 leads to "ZCHT
    // 0".
    QTest::newRow("heaters on") << "toggleHyvSampleHeaters" << 6 << 0 << QMessageBox::Ok
                                << "HYV - Sample Heaters: Do you want to turn on sample heaters?"
                                << QByteArray("ZCHT 2");
    QTest::newRow("heaters off") << "toggleHyvSampleHeaters" << 6 << 2 << QMessageBox::Ok
                                 << "HYV - Sample Heaters: Do you want to turn off sample heaters?"
                                 << QByteArray("ZCHT 0");
}

void TestHyvCommands::confirmedCommands()
{
    QFETCH(QString, slot);
    QFETCH(int, mode);
    QFETCH(int, heaters);
    QFETCH(QMessageBox::StandardButton, reply);
    QFETCH(QString, question);
    QFETCH(QByteArray, sent);

    // Only the first row to run builds the window and connects the simulator; later rows find the
    // pointer set.
    if (!m_hyvSession) {
        m_hyvSession = std::make_unique<ConnectedWindow>(true);
        QVERIFY(m_hyvSession->started());
        QVERIFY(m_hyvSession->connectHyvSimulator());
    }
    MainWindow *window = m_hyvSession->window.get();
    DeviceProxy *proxy = window->deviceProxy();
    QVERIFY(window->sideBar()->hyvPanel());
    // Nothing waits in the analyzer's queue before the command.
    QTRY_VERIFY_WITH_TIMEOUT(proxy->waitingReplyQueue().isEmpty(), 20000);
    QByteArrayList lines;
    // Trimming drops the line end, so an entry can be compared with the bare command. The lambda
    // refers to the local list while the proxy lives on in the shared session, which is why the
    // connection is ended at the bottom.
    QMetaObject::Connection recording
        = connect(proxy, &DeviceManager::sent, this,
                  [&lines](const QByteArray &line) { lines << line.trimmed(); });
    QStringList questions;
    ChoiceAnswers answers(ConnectedWindow::kChoiceAnswer);
    // Title and text are joined with a colon to match the question column, and the row's reply
    // picks the button.
    answers.on(QStringLiteral("HyvCommandQuestion"), [&](Prompts::Choice &box) {
        questions << box.title + QStringLiteral(": ") + box.text;
        return standardButton(box, reply);
    });
    HyvParams *params = proxy->hyvParams();
    QVERIFY(params);
    // Written after the wait for the queue and right before the call, with no event handling
    // between, so that the slot finds the row's values.
    params->setValue(HyvCmd::zmod, QByteArray::number(mode));
    params->setValue(HyvCmd::zcht, QByteArray::number(heaters));
    // The call is direct because both objects live in this thread, so the question has been asked
    // and answered when it returns. A misspelt slot name makes it return false.
    QVERIFY(QMetaObject::invokeMethod(window, slot.toLatin1().constData()));
    QCOMPARE(questions, QStringList {question});
    if (sent.isEmpty()) {
        // Gives a command that should not be sent time to show up before the list is examined.
        QTest::qWait(300);
        QVERIFY(!lines.contains(sent));
        // The analyzer's own status queries (ZMOD?) may come meanwhile; no command does.
        for (const QByteArray &line : lines) {
            // A line with a question mark is a query and passes. Without one, a line such as "ZMBK
            // 0" or "ZCHT 2" fails the row.
            const bool command = !line.contains('?');
            QVERIFY2(!command || (!line.startsWith("ZM") && !line.startsWith("ZCHT ")),
                     line.constData());
        }
    } else {
        // Sending goes through the queue and needs the event loop, so the command may appear some
        // time after the slot has returned.
        QTRY_VERIFY_WITH_TIMEOUT(lines.contains(sent), 10000);
    }
    disconnect(recording);
}

void TestHyvCommands::setUpDialogs()
{
    // Fails when this test is run alone, since the session comes from confirmedCommands().
    QVERIFY(m_hyvSession);
    MainWindow *window = m_hyvSession->window.get();
    auto dialogs = std::make_unique<AnsweringDialogs>();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; the window
    // owns the object from then on.
    AnsweringDialogs *opened = dialogs.get();
    window->setToolDialogs(std::move(dialogs));
    window->openHyvBakeSettings();
    // The network set-up is for analyzers on a serial line only.
    window->openHyvEthernetSetup();
    // Only one entry is expected, because the simulator is not on a serial line and the second
    // call must open nothing.
    QCOMPARE(opened->opened, QStringList {"hyvBakeSettings"});
}

void TestHyvCommands::heatersInTransitionAskNothing()
{
    // A window of its own, not yet connected to an analyzer, which is the state the first half
    // needs.
    ConnectedWindow session(true);
    QVERIFY(session.started());
    MainWindow *window = session.window.get();
    // Without the analyzer's parameters the two toggles do nothing at all.
    window->toggleHyvSystemBake();
    window->toggleHyvSampleHeaters();
    QVERIFY(session.boxes().isEmpty());

    // Ends the shared session before this window connects to a simulator; no later test needs it.
    m_hyvSession.reset();
    QVERIFY(session.connectHyvSimulator());
    HyvParams *params = window->deviceProxy()->hyvParams();
    QVERIFY(params);
    MessageCapture capture;
    // None of these states is 0 or 2, the settled values used in confirmedCommands(), so the
    // toggle must neither ask nor send anything but log a warning.
    for (int state : {1, 3, 9}) {
        params->setValue(HyvCmd::zcht, QByteArray::number(state));
        // Created anew for each state, so the count of questions starts from zero.
        ChoiceAnswers answers(ConnectedWindow::kChoiceAnswer);
        window->toggleHyvSampleHeaters();
        QCOMPARE(answers.asked(QStringLiteral("HyvCommandQuestion")), 0);
    }
    // Proves that the warning came at least once over the three states, not once for each.
    QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("Sample heaters are not ready.")));
}

QTEST_MAIN(TestHyvCommands)
#include "tst_hyvcommands.moc"
