// The run panel driving real runs on the simulator through the main window:
// the run state machine, its icons and animations, the Scan menu mirroring
// every change, the idle switch-off, the alarm indicator, the window title
// and closing with unsaved data or during a run.
#include "common/ChoiceAnswers.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "foundation/SharedHelpers.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/RgaSideBar.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// How the test answers every other choice box: go on without saving.
constexpr int kContinue = int(FileManager::UnsavedAnswer::Continue);

// Takes the button with the text in a choice box, noting the box's name.
ChoiceAnswers::Action clickButton(const QString &text, QStringList *seen = nullptr)
{
    // The list is held by pointer, so it must outlive the installed answer; without a list,
    // nothing is noted.
    return [text, seen](Prompts::Choice &box) {
        if (seen)
            seen->append(box.objectName);
        return buttonReading(box, text);
    };
}

// Stands for a plot dock's alarm pane.
class AlarmPane : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // Sent from separate objects, so the side bar can tell one source from another although the
    // signal carries just a flag.
    void alarmStatus(bool triggered);
};

} // namespace

// All tests share one window and one simulator and run in the order declared, with state passing
// from one to the next. The usual path is a click or menu action, a check of the panel's state
// within the same call, then waits on the manager's cycle signals, and waitForRunEnd() before
// anything else starts. The configuration name set by titleFollowsConfigurationFile is expected
// again after the disconnect, the file saved by closeWithUntitledData is released by
// closeDuringRun, and the last test connects anew. Reordering the slots breaks these links.
class TestRunPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void refusedRun();
    void runPauseDuringCycleResumeStop();
    void pauseBetweenCycles();
    void endAnimatesUntilTheRunEnds();
    void runOnceOnlyStops();
    void idleSwitchOff();
    void secondSwitchOffWaitsForTheFirst();
    void alarmIndicatorWithTwoSources();
    void titleFollowsConfigurationFile();
    void closeWithUntitledData();
    void closeDuringRun();
    void titleAfterDisconnect();
    void disconnectDuringRunAsks();

private:
    bool connectSimulator();
    void checkMenuMirrors();
    void waitForRunEnd();
    // Looks the button up by object name on each call. A name that does not exist gives null, and
    // the callers use the result unchecked.
    QPushButton *button(const char *name) const
    {
        return window()->sideBar()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    RgaSideBar *panel() const { return window()->sideBar()->runPanel(); }
    ConfigurationManager *manager() const { return window()->configurationManager(); }

    MainWindow *window() const { return m_endToEnd.window(); }

    EndToEndFixture m_endToEnd;
    // Confirmations shown so far, as "title: text"; refusedRun() empties the list before it
    // counts.
    QStringList m_questions;
    QtMessageHandler m_previous = nullptr;
    QTemporaryDir m_folder;
};

void TestRunPanel::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    QSettings().clear();
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH));

    QVERIFY(m_endToEnd.openWindow(QSize()));
    // Give the start-up dialog its turn before the connection.
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isStartingUp(), 10000);

    // Answers yes to every confirmation and keeps its wording. It stays installed for the whole
    // class, so no modal box can block a test.
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &question) {
        m_questions << question.title + QStringLiteral(": ") + question.text;
        return true;
    });
    manager()->setTimeScale(0.01);
    // Runs write the temporary data file; the question before each run goes on.
    window()->preferences()->rgaData.autoSave.enabled = false;
    // Default answer for choice boxes; tests that expect a particular box put a ChoiceAnswers in
    // front of it.
    Prompts::setChoiceBox([](QWidget *, Prompts::Choice &) { return kContinue; });
    QVERIFY(connectSimulator());
    QCOMPARE(panel()->runState(), int(RgaSideBar::Ready));

    // A short analog step keeps the cycles near a second.
    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(8);
    analog->setPointsPerAmu(10);
    analog->setScanRate(100.0);
    QList<BaseCfg *> cfgs {analog};
    manager()->setCfgs(cfgs);
    // The manager has its own steps by now; these originals belong to the test.
    qDeleteAll(cfgs);
    // With no interval between cycles the next one follows directly, which the pause tests rely on
    // to notice a cycle that should not start.
    manager()->schedule()->t_setInterval(0);
    // Without a cycle limit a run lasts until a test stops or ends it, so no test has to race
    // against its natural end.
    manager()->schedule()->t_setEnableNCycles(false);
    checkMenuMirrors();
}

void TestRunPanel::cleanupTestCase()
{
    // The window is missing if initTestCase was skipped or failed early, and a test that failed
    // halfway may leave a run behind.
    if (window() && manager()->runState() != ConfigurationManager::RunState::Idle) {
        manager()->stop();
        waitForRunEnd();
    }
    m_endToEnd.closeWindow();
    Prompts::setConfirmationBox({});
    Prompts::setChoiceBox({});
    Prompts::setSaveFileDialog({});
    qInstallMessageHandler(m_previous);
}

// The Scan menu shows what the panel's four buttons show.
void TestRunPanel::checkMenuMirrors()
{
    // Compares just whether action and button are enabled; icons and texts are checked in the
    // tests where they change.
    const MainWindowForm &ui = *window()->form();
    const QList<QPair<QAction *, QPushButton *>> pairs {{ui.actionRun, button("run")},
                                                        {ui.actionRunOnce, button("runOnce")},
                                                        {ui.actionStopScan, button("stop")},
                                                        {ui.actionEndScan, button("end")}};
    for (const auto &[action, pushButton] : pairs)
        QVERIFY2(action->isEnabled() == pushButton->isEnabled(), qPrintable(action->objectName()));
}

// Connects the window to the simulator; true once the instrument's status
// has been read.
bool TestRunPanel::connectSimulator()
{
    ConnectionManager *connections = window()->connectionManager();
    // Set up before connecting so that a signal sent during the call is counted as well.
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    if (!connections->connectTarget(connections->addSimulatorConnection()))
        return false;
    DeviceProxy *proxy = window()->deviceProxy();
    // The second wait begins after the first has succeeded. Being connected is not enough, as the
    // parameters are still read through queued commands.
    return QTest::qWaitFor([&connected] { return connected.size() == 1; }, 20000)
        && QTest::qWaitFor(
               [this, proxy] {
                   // All three must hold at once: parameters present, command queue empty and
                   // progress dialog gone.
                   return proxy->rgaParams() && proxy->pendingRgaCommandCount() == 0
                       && !window()->progressDialog()->isRunning();
               },
               30000);
}

void TestRunPanel::waitForRunEnd()
{
    // Goes through the layers in order: the manager becomes idle, then the panel shows Ready, then
    // the instrument's queue runs dry. A timeout marks the test failed but returns only from here,
    // so the caller still goes on.
    QTRY_VERIFY_WITH_TIMEOUT(manager()->runState() == ConfigurationManager::RunState::Idle, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(panel()->runState(), int(RgaSideBar::Ready), 5000);
    // The stop's own commands finish before the next run asks for the RGA.
    DeviceProxy *proxy = window()->deviceProxy();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->pendingRgaCommandCount() <= 0 && !proxy->isStopping() && proxy->rgaMode() == 0,
                             20000);
}

void TestRunPanel::refusedRun()
{
    // Stays empty to the end: a run refused within the click must not make the buttons flicker.
    QSignalSpy changes(panel(), &RgaSideBar::buttonChanged);
    // QIcon gives a new cache key when its contents change, so equal keys mean that the icon was
    // left alone.
    const qint64 runIcon = button("run")->icon().cacheKey();
    QList<int> states;
    // The checks refuse the run within the click: 1, 2, 1.
    auto refuse = connect(manager(), &ConfigurationManager::preScanCheckRequested, this, [&](QString &errMsg) {
        states << panel()->runState();
        errMsg = QStringLiteral("refused here");
    });
    m_questions.clear();
    button("run")->click();
    // Left connected, this would refuse the runs of all later tests.
    disconnect(refuse);
    QCOMPARE(states, QList<int>({int(RgaSideBar::RunRequested)}));
    QCOMPARE(panel()->runState(), int(RgaSideBar::Ready));
    // One question, carrying the reason, tells the user; a second box would mean that the refusal
    // is reported twice.
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_questions.first().contains(QStringLiteral("refused here")));
    QCOMPARE(button("run")->icon().cacheKey(), runIcon);
    QVERIFY(changes.isEmpty());
    QCOMPARE(window()->form()->actionRun->text(), QStringLiteral("&Run"));
    checkMenuMirrors();
}

// Takes one run through Running, Pausing, Paused, Running and Stopping. The same button starts,
// pauses and resumes, and the menu's text and icon have to follow at each change.
void TestRunPanel::runPauseDuringCycleResumeStop()
{
    const MainWindowForm &ui = *window()->form();
    QSignalSpy cycleStarted(manager(), &ConfigurationManager::cycleStarted);
    QSignalSpy cycleEnded(manager(), &ConfigurationManager::cycleEnded);
    ui.actionRun->trigger();
    // Read without waiting: the state has to change within the trigger itself.
    QCOMPARE(panel()->runState(), int(RgaSideBar::Running));
    QVERIFY(button("run")->isEnabled());
    QVERIFY(!button("runOnce")->isEnabled());
    QVERIFY(button("stop")->isEnabled());
    QVERIFY(button("end")->isEnabled());
    QCOMPARE(ui.actionRun->text(), QStringLiteral("&Pause"));
    // Equal cache keys show that the menu carries the button's own icon, not one that merely looks
    // alike.
    QCOMPARE(ui.actionRun->icon().cacheKey(), button("run")->icon().cacheKey());
    QCOMPARE(button("run")->toolTip(), QStringLiteral("Pause scanning at the end of the cycle"));
    checkMenuMirrors();

    // Pause while a cycle runs: pausing until the cycle's end, then paused.
    QTRY_VERIFY_WITH_TIMEOUT(!cycleStarted.isEmpty(), 20000);
    // Noted so that a cycle ending just as the button is pressed can be told apart below.
    const int endedBefore = int(cycleEnded.size());
    button("run")->click();
    // If the count went from 2 to 3 during the click, the panel may have skipped Pausing and be
    // Paused already; the checks in here apply when the cycle is still running.
    if (cycleEnded.size() == endedBefore) {
        QCOMPARE(panel()->runState(), int(RgaSideBar::Pausing));
        QCOMPARE(button("run")->toolTip(), QStringLiteral("Pausing"));
        // The animation's frames become the button's icon.
        const qint64 first = button("run")->icon().cacheKey();
        QTRY_VERIFY_WITH_TIMEOUT(button("run")->icon().cacheKey() != first, 5000);
    }
    // The menu offers to resume during Pausing as well as in Paused, so this holds on either path.
    QCOMPARE(ui.actionRun->text(), QStringLiteral("Res&ume"));
    QTRY_COMPARE_WITH_TIMEOUT(panel()->runState(), int(RgaSideBar::Paused), 20000);
    QCOMPARE(button("run")->toolTip(), QStringLiteral("Resume scanning"));
    // Paused: no further cycle starts.
    const int started = int(cycleStarted.size());
    // The next cycle would follow without an interval, so this stretch without a start shows that
    // the pause holds.
    QTest::qWait(300);
    QCOMPARE(int(cycleStarted.size()), started);

    button("run")->click();
    QCOMPARE(panel()->runState(), int(RgaSideBar::Running));
    QCOMPARE(ui.actionRun->text(), QStringLiteral("&Pause"));
    QCOMPARE(ui.actionRun->icon().cacheKey(), button("run")->icon().cacheKey());
    QTRY_VERIFY_WITH_TIMEOUT(cycleStarted.size() > started, 20000);

    // Created before the stop so that an end coming within the trigger is seen.
    QSignalSpy runEnded(manager(), &ConfigurationManager::runEnded);
    ui.actionStopScan->trigger();
    // A stop may be finished by the time the trigger returns, so either the state in between or
    // the end of the run is accepted.
    QVERIFY(panel()->runState() == RgaSideBar::Stopping || !runEnded.isEmpty());
    waitForRunEnd();
    QCOMPARE(ui.actionRun->text(), QStringLiteral("&Run"));
    QCOMPARE(ui.actionRun->icon().cacheKey(), button("run")->icon().cacheKey());
    QCOMPARE(button("run")->toolTip(), QStringLiteral("Start scanning"));
    QVERIFY(button("run")->isEnabled());
    QVERIFY(button("runOnce")->isEnabled());
    QVERIFY(!button("stop")->isEnabled());
    QVERIFY(!button("end")->isEnabled());
    checkMenuMirrors();
}

void TestRunPanel::pauseBetweenCycles()
{
    QSignalSpy cycleStarted(manager(), &ConfigurationManager::cycleStarted);
    button("run")->click();
    QCOMPARE(panel()->runState(), int(RgaSideBar::Running));
    // Pressed right after a cycle ended: straight to paused.
    QList<int> states;
    // Runs inside the signal, at the one moment when a cycle is over and the next has not begun.
    // After the first cycle it does nothing, as another call of run() would resume the run.
    auto between = connect(manager(), &ConfigurationManager::cycleEnded, this, [&] {
        if (!states.isEmpty())
            return;
        panel()->run();
        states << panel()->runState();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty(), 20000);
    // The resumed run below ends further cycles, which must not press the button again.
    disconnect(between);
    QCOMPARE(states.first(), int(RgaSideBar::Paused));
    QCOMPARE(window()->form()->actionRun->text(), QStringLiteral("Res&ume"));
    QCOMPARE(button("run")->toolTip(), QStringLiteral("Resume scanning"));
    const int started = int(cycleStarted.size());
    QTest::qWait(300);
    QCOMPARE(int(cycleStarted.size()), started);
    checkMenuMirrors();
    // The same call that paused now resumes, since its effect depends on the current state.
    panel()->run();
    QCOMPARE(panel()->runState(), int(RgaSideBar::Running));
    QTRY_VERIFY_WITH_TIMEOUT(cycleStarted.size() > started, 20000);
    panel()->stop();
    waitForRunEnd();
}

void TestRunPanel::endAnimatesUntilTheRunEnds()
{
    const MainWindowForm &ui = *window()->form();
    QSignalSpy cycleStarted(manager(), &ConfigurationManager::cycleStarted);
    QSignalSpy cycleEnded(manager(), &ConfigurationManager::cycleEnded);
    button("run")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!cycleStarted.isEmpty(), 20000);
    // The still icon, taken before the animation starts, for comparison with the menu's icon
    // below.
    const qint64 endIcon = button("end")->icon().cacheKey();
    ui.actionEndScan->trigger();
    // The cycle may finish while the action is being handled; then there is no Ending state left
    // to look at.
    if (manager()->runState() != ConfigurationManager::RunState::Idle) {
        QCOMPARE(panel()->runState(), int(RgaSideBar::Ending));
        QVERIFY(!button("run")->isEnabled());
        QVERIFY(!ui.actionRun->isEnabled());
        QVERIFY(ui.actionEndScan->icon().cacheKey() != endIcon);
        const qint64 frame = button("end")->icon().cacheKey();
        // The run can end before another frame is shown, so reaching Idle is accepted as well.
        QTRY_VERIFY_WITH_TIMEOUT(manager()->runState() == ConfigurationManager::RunState::Idle
                                     || button("end")->icon().cacheKey() != frame,
                                 5000);
    }
    waitForRunEnd();
    // The run ends at the cycle's end, not at once.
    QVERIFY(!cycleEnded.isEmpty());
    // After the run both must be back on a common icon; a menu left on an animation frame would
    // differ.
    QCOMPARE(ui.actionEndScan->icon().cacheKey(), button("end")->icon().cacheKey());
    QVERIFY(!button("end")->isEnabled());
    checkMenuMirrors();
}

void TestRunPanel::runOnceOnlyStops()
{
    QSignalSpy cycleEnded(manager(), &ConfigurationManager::cycleEnded);
    QSignalSpy states(panel(), &RgaSideBar::buttonStateChanged);
    // Run once is neither paused nor ended early: the single cycle completes or is stopped, so
    // stop is the one button left enabled.
    window()->form()->actionRunOnce->trigger();
    QCOMPARE(panel()->runState(), int(RgaSideBar::Running));
    QVERIFY(!button("run")->isEnabled());
    QVERIFY(!button("runOnce")->isEnabled());
    QVERIFY(button("stop")->isEnabled());
    QVERIFY(!button("end")->isEnabled());
    checkMenuMirrors();
    // Run while disabled does nothing.
    window()->sideBar()->run();
    QCOMPARE(panel()->runState(), int(RgaSideBar::Running));
    waitForRunEnd();
    // One cycle, although the schedule sets no limit.
    QCOMPARE(cycleEnded.size(), 1);
    QVERIFY(button("run")->isEnabled());
    QVERIFY(button("runOnce")->isEnabled());
    QVERIFY(!button("stop")->isEnabled());
    checkMenuMirrors();
    QVERIFY(!states.isEmpty());
}

void TestRunPanel::idleSwitchOff()
{
    Preferences *preferences = window()->preferences();
    // Enabled, with ten minutes for the filament and five for the CEM, as the two intervals below
    // show.
    preferences->idleModeSchedule = {true, 10, 5};
    // 0.0005 is 1/2000: five minutes, 300000 ms, become 150 ms, and ten minutes become 300 ms.
    panel()->setTimeScale(0.0005);
    QTimer *cemOff = panel()->cemOffTimer();
    QTimer *filamentOff = panel()->filamentOffTimer();
    // Stops countdowns from earlier idle time, so that active timers below must have been armed
    // with the new schedule.
    cemOff->stop();
    filamentOff->stop();
    // Armed at the first idle check with the schedule's minutes.
    QTRY_VERIFY_WITH_TIMEOUT(cemOff->isActive() && filamentOff->isActive(), 5000);
    QCOMPARE(cemOff->interval(), 5 * 60000 / 2000);
    QCOMPARE(filamentOff->interval(), 10 * 60000 / 2000);
    // Later checks leave the countdown running.
    const int left = filamentOff->remainingTime();
    QTest::qWait(40);
    QVERIFY(filamentOff->isActive());
    QVERIFY(filamentOff->remainingTime() < left);

    // A run start cancels both.
    button("runOnce")->click();
    // Asked straight after the click: the start itself has to cancel the timers, or the filament
    // could go off during a run.
    QVERIFY(!cemOff->isActive());
    QVERIFY(!filamentOff->isActive());
    waitForRunEnd();
    // The panel is idle again and may have armed the timers anew, so the schedule is switched off
    // and the next check has to stop them.
    preferences->idleModeSchedule.enabled = false;
    QTRY_VERIFY_WITH_TIMEOUT(!cemOff->isActive() && !filamentOff->isActive(), 5000);
    panel()->setTimeScale(1.0);
}

void TestRunPanel::secondSwitchOffWaitsForTheFirst()
{
    DeviceProxy *proxy = window()->deviceProxy();
    // The simulator reports a CEM installed, as the program reads it.
    QVERIFY(proxy->isCemInstalled());
    proxy->setFilamentOn(true);
    proxy->setCemOn(true);
    // Waits until the CEM is on and emission has reached its minimum, so that both are really
    // running when they are switched off.
    QTRY_VERIFY_WITH_TIMEOUT(proxy->isCemOn() && proxy->electronEmissionCurrent()
                                                     >= proxy->activeMinEmissionCurrent(),
                             20000);
    panel()->setTimeScale(0.02);
    QSignalSpy filament(proxy, &DeviceProxy::togglingFilament);
    QElapsedTimer clock;
    clock.start();
    // Called back to back: the second request has to wait until the first is done, so no filament
    // signal may have come by the next check.
    panel()->powerOffCem();
    panel()->powerOffFilament();
    QVERIFY(filament.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!filament.isEmpty(), 10000);
    // The CEM's switching-off flag lasts 8000 ms scaled.
    QVERIFY2(clock.elapsed() >= 8000 * 0.02 - 5, qPrintable(QString::number(clock.elapsed())));
    // The signal's argument is the state being switched to: false for off.
    QCOMPARE(filament.first().first().toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(!proxy->isCemOn(), 20000);
    // The time scale is put back after the progress dialog has finished, not in the middle of its
    // course.
    QTRY_VERIFY_WITH_TIMEOUT(!panel()->progressDialog()->isRunning(), 20000);
    panel()->setTimeScale(1.0);
}

// The indicator is lit as long as at least one source reports an alarm. It has to remember which
// sources do, since neither the latest report nor a plain count of reports would pass both halves
// of this test.
void TestRunPanel::alarmIndicatorWithTwoSources()
{
    SideBar *bar = window()->sideBar();
    QPushButton *alarm = button("alarm");
    AlarmPane first;
    AlarmPane second;
    connect(&first, &AlarmPane::alarmStatus, bar, &SideBar::setAlarmStatus);
    connect(&second, &AlarmPane::alarmStatus, bar, &SideBar::setAlarmStatus);
    const auto lit = [alarm] { return alarm->property("alarmTriggered").toBool(); };
    QVERIFY(!lit());
    emit first.alarmStatus(true);
    QVERIFY(lit());
    QCOMPARE(alarm->toolTip(), QStringLiteral("Scan data has triggered alarms"));
    emit second.alarmStatus(true);
    // One source clears while the other still reports, so the light must stay on.
    emit first.alarmStatus(false);
    QVERIFY(lit());
    emit second.alarmStatus(false);
    QVERIFY(!lit());
    QCOMPARE(alarm->toolTip(), QStringLiteral("No alarms"));
    // Repeated reports of one pane count once each; a clear removes them all.
    emit first.alarmStatus(true);
    emit first.alarmStatus(true);
    emit first.alarmStatus(false);
    QVERIFY(!lit());
}

void TestRunPanel::titleFollowsConfigurationFile()
{
    const QString label = window()->connectionManager()->connectedLabel();
    const QString app = applicationTitle();
    QCOMPARE(window()->windowTitle(), QStringLiteral("Connected to %1 - %2").arg(label, app));
    window()->setConfigFileInWindowTitle(QStringLiteral("first.rgadata"));
    QCOMPARE(window()->windowTitle(),
             QStringLiteral("Connected to %1 - (first.rgadata) - %2").arg(label, app));
    // A step edited marks the file once.
    manager()->notifyCfgUpdated(0);
    manager()->notifyCfgUpdated(0);
    // The mark may come a little after the notifications, hence the waiting form of the
    // comparison.
    QTRY_COMPARE(window()->windowTitle(),
                 QStringLiteral("Connected to %1 - (*first.rgadata) - %2").arg(label, app));
    // Gives a late second mark time to arrive; it would turn "*first.rgadata" into
    // "**first.rgadata".
    QTest::qWait(50);
    QCOMPARE(window()->windowTitle(),
             QStringLiteral("Connected to %1 - (*first.rgadata) - %2").arg(label, app));
    // A new file name drops the mark. The name stays set and is expected again in
    // titleAfterDisconnect().
    window()->setConfigFileInWindowTitle(QStringLiteral("second.rgadata"));
    QCOMPARE(window()->windowTitle(),
             QStringLiteral("Connected to %1 - (second.rgadata) - %2").arg(label, app));
}

// Tries four answers on one set of untitled data: cancel, save with the file dialog cancelled, a
// save that fails, and one that works. The first three must leave window and data as they were, or
// the next attempt would have nothing to ask about.
void TestRunPanel::closeWithUntitledData()
{
    button("runOnce")->click();
    waitForRunEnd();
    QVERIFY(window()->scanDataManager()->hasData());
    QVERIFY(QFileInfo(window()->fileManager()->currentDataFileName())
                .fileName()
                .startsWith("~rgaUntitled"));
    QStringList seen;

    // Cancel keeps the window.
    {
        // A fresh set of answers per block, so the count read by asked() starts anew.
        ChoiceAnswers answers(kContinue);
        answers.on(QStringLiteral("ExitUnsavedBox"), clickButton(QStringLiteral("Cancel"), &seen));
        QVERIFY(!window()->close());
        QCOMPARE(seen, QStringList({"ExitUnsavedBox"}));
        QVERIFY(window()->isVisible());
    }
    // A cancelled save keeps it too.
    Prompts::setSaveFileDialog([](QWidget *, const QString &, const QString &, const QString &,
                                  QString *) { return QString(); });
    {
        ChoiceAnswers answers(kContinue);
        // The button's text is matched with its blanks and the doubled ampersand, which is how Qt
        // writes a plain one.
        answers.on(QStringLiteral("ExitUnsavedBox"), clickButton(QStringLiteral(" Save && Exit ")));
        QVERIFY(!window()->close());
        QCOMPARE(answers.asked(QStringLiteral("ExitUnsavedBox")), 1);
        QVERIFY(window()->isVisible());
    }
    // A save that fails keeps it as well, with the error shown.
    Prompts::setSaveFileDialog(
        [](QWidget *, const QString &, const QString &, const QString &, QString *) {
            // The folder does not exist, so the file cannot be written and the save has to fail.
            return QStringLiteral("/nonexistent-folder/x/run.rgadata");
        });
    QStringList errors;
    Prompts::setCriticalMessage(
        [&errors](QWidget *, const QString &title, const QString &) { errors << title; });
    {
        ChoiceAnswers answers(kContinue);
        answers.on(QStringLiteral("ExitUnsavedBox"), clickButton(QStringLiteral(" Save && Exit ")));
        QVERIFY(!window()->close());
        QVERIFY(window()->isVisible());
    }
    // Exactly one message: a failed save is reported once, and the failure does not get lost in
    // the refused close.
    QCOMPARE(errors, QStringList({"Error"}));
    Prompts::setCriticalMessage({});

    // A save that succeeds closes the window.
    const QString saved = m_folder.filePath(QStringLiteral("saved.rgadata"));
    Prompts::setSaveFileDialog([saved](QWidget *, const QString &, const QString &, const QString &,
                                       QString *) { return saved; });
    {
        ChoiceAnswers answers(kContinue);
        answers.on(QStringLiteral("ExitUnsavedBox"), clickButton(QStringLiteral(" Save && Exit ")));
        QVERIFY(window()->close());
    }
    QVERIFY(QFileInfo::exists(saved));
    // The saved file is now the current one, so the data no longer count as untitled.
    QCOMPARE(window()->fileManager()->currentDataFileName(), saved);
    Prompts::setSaveFileDialog({});
    // Closing hid the window and did not delete it; the remaining tests use the same one.
    window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void TestRunPanel::closeDuringRun()
{
    // The saved file is released so that the run writes a new temporary one.
    window()->fileManager()->releaseSavedDataFile();
    QSignalSpy cycleEnded(manager(), &ConfigurationManager::cycleEnded);
    button("run")->click();
    // One finished cycle makes sure that there are unsaved data for the second box.
    QTRY_VERIFY_WITH_TIMEOUT(!cycleEnded.isEmpty(), 20000);
    QStringList seen;
    ChoiceAnswers answers(kContinue);
    answers.on(QStringLiteral("ExitRunningBox"), clickButton(QStringLiteral("Exit"), &seen));
    answers.on(QStringLiteral("ExitUnsavedBox"), clickButton(QStringLiteral("Cancel"), &seen));
    // Exit stops the run; the untitled data are still asked about.
    QVERIFY(!window()->close());
    // The order matters: the question about the run comes before the one about the data.
    QCOMPARE(seen, QStringList({"ExitRunningBox", "ExitUnsavedBox"}));
    // The run ends although the close was then cancelled: the answer to the first box has already
    // taken effect.
    waitForRunEnd();
    QVERIFY(window()->isVisible());
}

void TestRunPanel::titleAfterDisconnect()
{
    // Read while still connected, because the title after the disconnect has to name the device
    // that was left.
    const QString label = window()->connectionManager()->connectedLabel();
    QSignalSpy disconnected(window()->connectionManager(), &ConnectionManager::rgaDisconnected);
    window()->connectionManager()->disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
    QCOMPARE(window()->windowTitle(),
             QStringLiteral("Disconnected from %1 - (second.rgadata) - %2")
                 .arg(label, applicationTitle()));
    QCOMPARE(panel()->runState(), int(RgaSideBar::NotConnected));
    QVERIFY(!button("run")->isEnabled());
    QCOMPARE(window()->form()->actionRun->text(), QStringLiteral("&Run"));
    checkMenuMirrors();
}

// A disconnect during a run asks first: No keeps the run and the
// connection, Yes stops the run and disconnects.
void TestRunPanel::disconnectDuringRunAsks()
{
    // The previous test left the window disconnected.
    QVERIFY(connectSimulator());
    ConnectionManager *connections = window()->connectionManager();
    QSignalSpy cycleEnded(manager(), &ConfigurationManager::cycleEnded);
    button("run")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!cycleEnded.isEmpty(), 20000);

    QStringList asked;
    // Captured by reference, so changing it further down changes the answer without installing a
    // new one.
    QMessageBox::StandardButton reply = QMessageBox::No;
    ChoiceAnswers answers(kContinue);
    // The question has no name of its own.
    answers.on(QString(), [&](Prompts::Choice &box) {
        asked << box.title + QStringLiteral(": ") + box.text;
        return standardButton(box, reply);
    });
    const QString question
        = QStringLiteral("Disconnect: Scan is in progress. Do you want to disconnect?");
    window()->disconnectDevice();
    QCOMPARE(asked, QStringList {question});
    // After No, both the run and the connection must still be there, which is also what the second
    // attempt needs.
    QVERIFY(window()->isRunInProgress());
    QVERIFY(connections->isRgaConnected());

    reply = QMessageBox::Yes;
    QSignalSpy disconnected(connections, &ConnectionManager::rgaDisconnected);
    window()->disconnectDevice();
    // The second attempt asks once more, and once only: the earlier No is not remembered.
    QCOMPARE(asked, QStringList({question, question}));
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
    // The disconnect signal does not say that the manager has finished, so the end of the run is
    // awaited separately.
    QTRY_VERIFY_WITH_TIMEOUT(manager()->runState() == ConfigurationManager::RunState::Idle, 30000);
}

// AlarmPane and the test class both carry Q_OBJECT in this source file, so their moc output is
// included below.
QTEST_MAIN(TestRunPanel)
#include "tst_runpanel.moc"
