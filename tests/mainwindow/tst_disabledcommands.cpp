// A command whose menu entry is disabled does nothing from any road: the
// entries follow the connection, the run, peak tuning and the control panel
// as these change, without a menu being opened, so their shortcuts do
// nothing either; and the other roads to the same commands (the recent list,
// the mass table, the leak test's tuning button) are refused alike.
#include "ConnectedWindow.h"

#include "cfgeditors/EditorHooks.h"
#include "common/QuietMessages.h"
#include "common/RecordingLauncher.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/RegistryManager.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/ScanViewHost.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QTableWidget>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The tool dialogs the other roads open, noted and rejected at once.
class NotingDialogs : public AnsweringDialogs
{
public:
    NotingDialogs() { rejected = QString(); }

    // Returns at once as if the user had cancelled, so no modal loop holds up the test, and leaves
    // its name in the list that the tests compare.
    int leakRateTuning(DeviceProxy *, ConfigurationManager *, RegistryManager *, QWidget *) override
    {
        opened << QStringLiteral("leakRateTuning");
        return QDialog::Rejected;
    }
    // The tab goes into the note because two roads end in this one dialog: "ioSetup 0" comes from
    // the auxiliary-signal set-up and "ioSetup 1" from the I/O set-up.
    int ioSetup(DeviceProxy *, QMap<int, int> &, AnalogInMap &, AnalogInMap &, int tab, QWidget *) override
    {
        opened << QStringLiteral("ioSetup %1").arg(tab);
        return QDialog::Rejected;
    }
};

// The situations in which the entries are compared with the table. StatusTab and PanelHidden are
// variants of the idle state that differ in what the window shows, not in the connection.
enum class State { Disconnected, Idle, StatusTab, PanelHidden, PeakTuning, Running, Ended };

// Serves the failure texts only. The switch has no default, so a compiler that checks enum
// switches can point out a state added without a name.
const char *stateName(State state)
{
    switch (state) {
    case State::Disconnected: return "disconnected";
    case State::Idle: return "connected and idle";
    case State::StatusTab: return "Status tab current";
    case State::PanelHidden: return "control panel hidden";
    case State::PeakTuning: return "peak tuning";
    case State::Running: return "run in progress";
    case State::Ended: return "run ended";
    }
    // Reached only by a value outside the enum.
    return "?";
}

// One state may have several rules, usually one for the enabled and one for the disabled entries.
// An entry that no rule of a state names is not checked in that state.
struct Rule
{
    State state;
    QStringList actions;
    bool enabled;
};

// Entries that change together: off without a connection, on when idle, off during a run and on
// again after it. The PeakTuning rules do not use the list, since actionPeakTuning and
// actionIonizerSettings stay enabled there.
const QStringList kProbeEcuEntries {
    "actionIonizerSettings", "actionPeakTuning",      "actionToggleFilament",    "actionToggleCem",
    "actionLeakRateTuning",  "actionSensitivityTuning", "actionCalibrateDetector", "actionCalibrateElectronics",
    "actionSetupIO",         "actionStatusRefresh",   "actionReset",             "actionAutoScanOffset",
    "actionDetectorAutoCal", "actionSetupServiceLED", "actionEnableEventStatus", "actionResetHW"};
// menuMoveCfg names a submenu and not an action; entry() resolves both kinds.
const QStringList kStepEntries {"actionInsertCfgBelow", "actionDuplicateCfg", "menuMoveCfg", "actionRemoveCfg"};

// What each state enables, read without opening any menu.
const QList<Rule> &rules()
{
    // Built on the first call, when the two lists above, which are initialised at program start,
    // are certain to be filled.
    static const QList<Rule> table {
        {State::Disconnected, {"actionOpen", "actionPreferences", "actionSetupUds", "actionNetworkSetup",
                               "actionUpdateFirmware"}, true},
        {State::Disconnected, QStringList {"actionLoadCfg", "menuRecentCfgs", "actionDisconnect",
                                           "actionSetupSSReading", "actionEnablePressureReduction",
                                           "actionTerminal", "actionEnableAudibleAlarm", "actionstopOnErrors",
                                           "actionSchedule"} + kProbeEcuEntries + kStepEntries, false},
        {State::Idle, QStringList {"actionOpen", "actionPreferences", "actionLoadCfg", "menuRecentCfgs",
                                   "actionDisconnect", "actionSetupSSReading", "actionSetupUds",
                                   "actionEnablePressureReduction", "actionPressureReductionSettings",
                                   "actionTerminal", "actionSchedule"} + kProbeEcuEntries + kStepEntries, true},
        {State::Idle, {"actionNetworkSetup", "actionUpdateFirmware"}, false},
        // The step entries want the run editor in view.
        {State::StatusTab, kStepEntries, false},
        {State::StatusTab, {"actionLoadCfg", "actionSetupSSReading"}, true},
        {State::PanelHidden, kStepEntries, false},
        {State::PeakTuning, QStringList {"actionLoadCfg", "menuRecentCfgs", "actionSensitivityTuning",
                                         "actionSchedule", "actionConfiguration", "actionSetupSSReading",
                                         "actionSetupUds"} + kStepEntries, false},
        {State::PeakTuning, {"actionPeakTuning", "actionIonizerSettings", "actionOpen"}, true},
        {State::Running, QStringList {"actionOpen", "actionPreferences", "actionLoadCfg", "menuRecentCfgs",
                                      "actionSetupSSReading", "actionSetupUds", "actionEnablePressureReduction",
                                      "actionPressureReductionSettings", "actionDegas", "actionCemTuning"}
                            + kProbeEcuEntries + kStepEntries,
         false},
        {State::Running, {"actionDisconnect", "actionTerminal", "actionSchedule", "actionstopOnErrors"}, true},
        {State::Ended, QStringList {"actionOpen", "actionPreferences", "actionLoadCfg", "menuRecentCfgs",
                                    "actionSetupSSReading", "actionSetupUds", "actionEnablePressureReduction"}
                           + kProbeEcuEntries + kStepEntries, true},
    };
    return table;
}

// Finds an entry by object name, first among the actions and then among the menus. Null means that
// neither exists, which mismatches() counts as a failure, so a misspelt or renamed entry cannot
// pass unnoticed.
QAction *entry(const MainWindow *window, const QString &name)
{
    if (auto *action = window->findChild<QAction *>(name))
        return action;
    auto *menu = window->findChild<QMenu *>(name);
    // A submenu is enabled or disabled through the action that stands for it in its parent menu.
    return menu ? menu->menuAction() : nullptr;
}

} // namespace

class TestDisabledCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test function, as cleanup() does after each, so every test starts with a
    // fresh window that is not connected.
    void init();
    void cleanup();
    void entriesFollowTheStateUnopened();
    void shortcutsDuringARunDoNothing();
    void loadWithoutAnRgaDoesNothing();
    void otherRoadsDuringARunDoNothing();
    void massTableMenuFollowsTheEntries();
    void teardownUpdatesNoEntry();
    void hyvEntriesFollowTheAnalyzer();

private:
    // Valid only while m_session is set; a test that resets the session must not call it again
    // before making a new one.
    MainWindow *window() const { return m_session->window.get(); }
    // The entries whose enabled state differs from the rules of the state,
    // empty when every rule holds.
    QString mismatches(State state) const;
    // A configuration of two histogram steps in a file of its own.
    QString writeConfiguration();
    bool activateWindow();
    // The set-up entries of the first mass table's auxiliary-signal menu, each
    // with "on" or "off", or what went wrong.
    QString massTableSetUpEntries();

    std::unique_ptr<ConnectedWindow> m_session;
    // Holds the configurations written by the tests and is the window's file location, so it has
    // to outlast the session.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Not owned: the object belongs to the window once init() has handed it over, and the pointer
    // is dead when the session is reset.
    NotingDialogs *m_dialogs = nullptr;
    // Captions of the file dialogs asked for, in order; no real file dialog is shown.
    QStringList m_fileDialogs;
    // The path that the replaced file dialog returns. Empty is what a Qt file dialog gives when it
    // is cancelled.
    QString m_fileAnswer;
    // Titles of the questions put to the user. An empty list proves that a refused command asked
    // nothing.
    QStringList m_choices;
    QStringList m_errors;
    // The program's own modal dialogs, run through Prompts.
    QStringList m_dialogsRun;
    // The handler in place before the tests, put back by cleanupTestCase().
    QtMessageHandler m_previous = nullptr;
};

void TestDisabledCommands::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestDisabledCommands::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestDisabledCommands::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_session = std::make_unique<ConnectedWindow>();
    QVERIFY(m_session->started());
    // Set before any test connects or starts a run, so that run files land in the temporary
    // folder.
    window()->preferences()->rgaData.fileLocation = m_folder->path();
    auto dialogs = std::make_unique<NotingDialogs>();
    // Taken before the move, which leaves the local unique_ptr empty.
    m_dialogs = dialogs.get();
    window()->setToolDialogs(std::move(dialogs));
    // The handlers installed from here on capture this test object and replace prompts that would
    // otherwise wait for a user. Each notes what was asked before it answers.
    Prompts::setOpenFileDialog([this](QWidget *, const QString &caption, const QString &, const QString &) {
        m_fileDialogs << caption;
        return m_fileAnswer;
    });
    Prompts::setChoiceBox([this](QWidget *, Prompts::Choice &box) {
        m_choices << box.title;
        return ConnectedWindow::kChoiceAnswer;
    });
    Prompts::setCriticalMessage(
        [this](QWidget *, const QString &title, const QString &text) { m_errors << title + ": " + text; });
    // The dialog is never executed; its class name is noted and the caller sees it as cancelled.
    Prompts::setDialogRunner([this](QDialog *dialog) {
        m_dialogsRun << QString::fromLatin1(dialog->metaObject()->className());
        return int(QDialog::Rejected);
    });
}

void TestDisabledCommands::cleanup()
{
    // Comes before the session is reset, so that the output ends with the messages of the failed
    // test and not with those of the closing window.
    if (QTest::currentTestFailed())
        printRecentMessages();
    // The window goes first, while its folder still exists and the prompt handlers are in place: a
    // file may still be open there, and a prompt raised on closing is still answered.
    m_session.reset();
    m_folder.reset();
    Prompts::setOpenFileDialog({});
    Prompts::setCriticalMessage({});
    Prompts::setDialogRunner({});
    // One test object serves all test functions, so notes left here would show up in the next
    // test's comparisons.
    m_fileDialogs.clear();
    m_fileAnswer.clear();
    m_choices.clear();
    m_errors.clear();
    m_dialogsRun.clear();
}

// Gathers every deviation instead of stopping at the first, so one failed comparison names them
// all. The text tells the state found, not the one wanted: if actionOpen were enabled during a
// run, it would read "run in progress: actionOpen enabled". An entry that is not found is reported
// in the same way.
QString TestDisabledCommands::mismatches(State state) const
{
    QStringList wrong;
    for (const Rule &rule : rules()) {
        if (rule.state != state)
            continue;
        for (const QString &name : rule.actions) {
            const QAction *action = entry(window(), name);
            if (!action || action->isEnabled() != rule.enabled)
                wrong << QStringLiteral("%1: %2 %3").arg(stateName(state), name,
                                                          rule.enabled ? "disabled" : "enabled");
        }
    }
    return wrong.join(QStringLiteral("; "));
}

// Gives the path of the file, or an empty string if writing failed. The file has a header without
// scan data, which is enough for loading a configuration.
QString TestDisabledCommands::writeConfiguration()
{
    const QString path = m_folder->filePath(QStringLiteral("two-steps.rgadata"));
    // The steps have no parent, so they are deleted by hand below. That is possible before the
    // file is written, because by then the header holds their JSON form and no longer needs the
    // objects.
    auto *first = new MassRangeCfg(2, nullptr);
    auto *second = new MassRangeCfg(2, nullptr);
    const QList<BaseCfg *> steps {first, second};
    const QJsonObject header {{"connection", QJsonObject {{"deviceName", "rga"}}},
                              {"schedule", QJsonObject()},
                              {"cfgs", writeStepList(steps)},
                              {"dataUnit", 0}};
    qDeleteAll(steps);
    return RunDataFileWriter::writeHeaderOnly(path, header) ? path : QString();
}

// Shortcuts reach only the active window. The request is repeated at every poll, as a window
// system may ignore or delay a single one; false means that 10 seconds were not enough.
bool TestDisabledCommands::activateWindow()
{
    return QTest::qWaitFor([this] {
        if (QApplication::activeWindow() != window())
            window()->activateWindow();
        return QApplication::activeWindow() == window();
    }, 10000);
}

// The entries of every menu are read as they are, no menu ever opened.
void TestDisabledCommands::entriesFollowTheStateUnopened()
{
    QCOMPARE(mismatches(State::Disconnected), QString());

    QVERIFY(m_session->connectSimulator());
    // The entries may change a little after the connection itself is reported. One entry turning
    // enabled is taken as the sign that the update is done, and the whole table is then compared
    // at once.
    QTRY_VERIFY_WITH_TIMEOUT(window()->form()->actionLoadCfg->isEnabled(), 10000);
    QCOMPARE(mismatches(State::Idle), QString());

    window()->selectTab(QStringLiteral("Status"));
    QCOMPARE(mismatches(State::StatusTab), QString());
    // Back on the tab of the run editor first, so that the hidden panel alone can account for the
    // disabled step entries in the next comparison.
    window()->selectTab(QStringLiteral("Scan Settings"));
    window()->form()->actionToggleControlPanel->trigger();
    QVERIFY(!window()->isTabWidgetVisible());
    QCOMPARE(mismatches(State::PanelHidden), QString());
    window()->form()->actionToggleControlPanel->trigger();
    // The way back matters as much: entries disabled by the hidden panel have to be enabled again
    // without a new connection.
    QCOMPARE(mismatches(State::Idle), QString());

    // setChecked() emits toggled but not triggered, so the entries have to follow the mode's check
    // state and not a click.
    window()->form()->actionPeakTuning->setChecked(true);
    QCOMPARE(mismatches(State::PeakTuning), QString());
    window()->form()->actionPeakTuning->setChecked(false);
    QCOMPARE(mismatches(State::Idle), QString());

    QVERIFY(m_session->startRun());
    // Compared before the dock is made, because the Running rules want actionSetupUds disabled and
    // the dock changes just that.
    QCOMPARE(mismatches(State::Running), QString());
    // Its dock made, User-Defined Signals is at hand during the run too.
    window()->createUdsDock();
    // Checked singly: from here on the Running rules no longer hold as a whole.
    QVERIFY(window()->form()->actionSetupUds->isEnabled());
    // A run that ends by itself at the end of its cycle.
    window()->configurationManager()->end();
    QVERIFY(m_session->waitForIdle());
    QCOMPARE(mismatches(State::Ended), QString());

    window()->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->deviceProxy()->isRgaConnected(), 10000);
    // Closes the circle: after a run and a disconnection the entries must be as they were at the
    // start.
    QCOMPARE(mismatches(State::Disconnected), QString());
}

// Ctrl+L and Ctrl+O during a run: no question, no file dialog, the run keeps
// its configuration and its file, which goes on growing; after Stop both
// shortcuts work again.
void TestDisabledCommands::shortcutsDuringARunDoNothing()
{
    // In place before Ctrl+O is pressed, so that a program started by it would be found in
    // launcher.starts.
    RecordingLauncher launcher;
    // A file that really can be loaded: if Ctrl+L got through, the steps would change and the
    // comparison below would catch it. An empty answer would hide that.
    m_fileAnswer = writeConfiguration();
    QVERIFY(!m_fileAnswer.isEmpty());
    QVERIFY(m_session->connectSimulator());
    QVERIFY(m_session->startRun());
    ScanDataManager *data = window()->scanDataManager();
    // Lets the run complete a few cycles first, so that its file has content and its steps are in
    // use when the keys are pressed.
    QVERIFY(QTest::qWaitFor([data] { return data->cycleCount() >= 3; }, 180000));
    const QString runFile = window()->fileManager()->currentDataFileName();
    // A list of pointers, so the later comparison is one of identity: steps replaced by new
    // objects with equal settings would count as a change too.
    const QList<BaseCfg *> steps = window()->configurationManager()->cfgs();
    QVERIFY(activateWindow());

    QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);

    // Joined into one string so that a failure prints everything that was asked, not just a
    // differing length or element.
    QCOMPARE(m_fileDialogs.join(QStringLiteral(", ")), QString());
    QCOMPARE(m_choices.join(QStringLiteral(", ")), QString());
    QVERIFY(launcher.starts.isEmpty());
    QVERIFY(window()->isRunInProgress());
    QCOMPARE(window()->configurationManager()->cfgs(), steps);
    QCOMPARE(window()->fileManager()->currentDataFileName(), runFile);
    // Counted from the moment after the key presses: with 3 cycles done, the test waits for the
    // fifth. This shows that the run goes on and was not merely still marked as running.
    const int cycles = data->cycleCount();
    const qint64 size = QFileInfo(runFile).size();
    QVERIFY(QTest::qWaitFor([&] { return data->cycleCount() >= cycles + 2; }, 180000));
    // Given time of its own, because the file's size on disk may lag behind the cycle count.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(runFile).size() > size, 10000);

    window()->configurationManager()->stop();
    QVERIFY(m_session->waitForIdle());
    QVERIFY(activateWindow());
    // Now the dialogs are expected, but nothing is to be loaded; the captions alone show that the
    // shortcuts work, in the order of the keys.
    m_fileAnswer.clear();
    QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_fileDialogs, QStringList({"Load Scan Configuration", "Open Scan Data"}));
}

// Without an RGA neither Ctrl+L nor an entry of the recent list loads
// anything, nor asks about the file.
void TestDisabledCommands::loadWithoutAnRgaDoesNothing()
{
    m_fileAnswer = writeConfiguration();
    // Adding the file changes the stored list only; loadRecentCfgFiles() brings it into the menu
    // from which the action is taken.
    RegistryManager::addRecentCfgFile(m_fileAnswer);
    window()->loadRecentCfgFiles();
    // value(0) gives null for an empty menu, where an index would be out of range; the check after
    // it turns that into a plain failure.
    QAction *recent = window()->form()->menuRecentCfgs->actions().value(0);
    QVERIFY(recent);
    const QList<BaseCfg *> steps = window()->configurationManager()->cfgs();
    QVERIFY(activateWindow());

    QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
    // Triggered directly and not through its menu, whose entry is disabled without a connection.
    // The refusal therefore has to hold for the single file too.
    recent->trigger();

    QCOMPARE(m_fileDialogs.join(QStringLiteral(", ")), QString());
    QCOMPARE(m_choices.join(QStringLiteral(", ")), QString());
    // The refusal is silent: no error message appears either.
    QCOMPARE(m_errors.join(QStringLiteral(", ")), QString());
    QCOMPARE(window()->configurationManager()->cfgs(), steps);
}

// The recent list filled before the run, the mass table's set-up entries and
// the leak test's tuning button reach commands whose entries a run disables.
void TestDisabledCommands::otherRoadsDuringARunDoNothing()
{
    const QString configuration = writeConfiguration();
    RegistryManager::addRecentCfgFile(configuration);
    QVERIFY(m_session->connectSimulator());
    // Filled while the window is idle, because the run disables the menu. The action is kept
    // across the start of the run, like a list that was filled earlier.
    window()->loadRecentCfgFiles();
    QAction *recent = window()->form()->menuRecentCfgs->actions().value(0);
    QVERIFY(recent);
    QVERIFY(m_session->startRun());
    const QList<BaseCfg *> steps = window()->configurationManager()->cfgs();

    // None of these four goes through the menu entry of its command, so a disabled entry alone
    // would not stop them.
    recent->trigger();
    ScanViewHost::instance()->openSSQuerySetup();
    ScanViewHost::instance()->openIOSetup();
    EditorHooks::triggerLeakRateTuning();

    QCOMPARE(m_choices.join(QStringLiteral(", ")), QString());
    // Both lists are needed: some dialogs open through the window's tool dialogs, others through
    // the Prompts runner.
    QCOMPARE((m_dialogs->opened + m_dialogsRun).join(QStringLiteral(", ")), QString());
    QVERIFY(window()->isRunInProgress());
    QCOMPARE(window()->configurationManager()->cfgs(), steps);

    // Once the run is over the same roads lead to their commands again.
    window()->configurationManager()->stop();
    QVERIFY(m_session->waitForIdle());
    ScanViewHost::instance()->openSSQuerySetup();
    ScanViewHost::instance()->openIOSetup();
    EditorHooks::triggerLeakRateTuning();
    // The same calls that did nothing during the run now arrive, each once and in order. This also
    // shows that the empty lists above came from the refusal and not from roads that lead nowhere.
    QCOMPARE(m_dialogs->opened, QStringList({"ioSetup 0", "ioSetup 1", "leakRateTuning"}));
}

// Every outcome is a text, failures included, so the caller's comparison prints what went wrong.
// It can be called repeatedly within a test, as it brings the table into view only where needed.
QString TestDisabledCommands::massTableSetUpEntries()
{
    // Without a dock, or with a first dock of another kind, the cast gives null and the function
    // reports "no mass table".
    auto *dock = qobject_cast<PlotDock *>(window()->dockManager()->docks().value(0).data());
    MassTablePanel *panel = dock ? dock->massTablePanel() : nullptr;
    if (!panel)
        return QStringLiteral("no mass table");
    // Triggering switches the table over, so a second call without this check would hide it again.
    if (!dock->massTableAction()->isChecked())
        dock->massTableAction()->trigger();
    panel->showSsTable(true);
    QTableWidget *table = panel->ssTable();
    // The click position is worked out from the viewport's size, so the table must be laid out
    // first; the 40 pixels rule out one that is visible but has no real size yet.
    if (!QTest::qWaitFor([table] { return table->isVisible() && table->width() > 40 && table->height() > 40; },
                         10000))
        return QStringLiteral("no auxiliary-signal table");
    // A right click in the table's last row, which it passes on to the panel.
    QWidget *viewport = table->viewport();
    // Five pixels above the lower edge: in a viewport 100 high the click lands at y = 95.
    const QPoint pos(10, viewport->height() - 5);
    QString shown = QStringLiteral("no menu");
    // Queued before the click, because the menu holds up sendEvent() until it is closed. The timer
    // fires inside the menu's own event loop, reads the entries and closes the menu, which lets
    // the call return with the text filled in.
    QTimer::singleShot(0, panel, [&shown] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QStringList entries;
            for (const QAction *action : menu->actions()) {
                // Other entries of the menu are left out, so the result reads, for example, "Set
                // Up Auxiliary Signals... on, Set Up I/O... on".
                if (action->text().startsWith(QStringLiteral("Set Up")))
                    entries << action->text() + (action->isEnabled() ? " on" : " off");
            }
            shown = entries.join(QStringLiteral(", "));
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    return shown;
}

// The mass table's menu enables the two set-up entries as the main window's
// menus do: not without an RGA, nor during a run.
void TestDisabledCommands::massTableMenuFollowsTheEntries()
{
    const MainWindowForm &ui = *window()->form();
    // Builds the text that massTableSetUpEntries() should return. If the window's own two entries
    // are not in the wanted state, it gives a sentence that no menu reading can equal, so one
    // comparison covers both places. The single arg() fills both %1 marks.
    const auto expected = [&ui](bool on) {
        // The menus' entries themselves agree.
        return ui.actionSetupSSReading->isEnabled() == on && ui.actionSetupIO->isEnabled() == on
            ? QStringLiteral("Set Up Auxiliary Signals... %1, Set Up I/O... %1").arg(on ? "on" : "off")
            : QStringLiteral("the window's entries are not %1").arg(on ? "on" : "off");
    };
    // The table belongs to the first dock, which may appear only some time after the window has
    // started.
    QTRY_VERIFY_WITH_TIMEOUT(!window()->dockManager()->docks().isEmpty(), 10000);
    QCOMPARE(massTableSetUpEntries(), expected(false));

    QVERIFY(m_session->connectSimulator());
    QTRY_VERIFY_WITH_TIMEOUT(ui.actionSetupIO->isEnabled(), 10000);
    QCOMPARE(massTableSetUpEntries(), expected(true));

    QVERIFY(m_session->startRun());
    QCOMPARE(massTableSetUpEntries(), expected(false));
    window()->configurationManager()->stop();
    QVERIFY(m_session->waitForIdle());

    window()->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->deviceProxy()->isRgaConnected(), 10000);
    QCOMPARE(massTableSetUpEntries(), expected(false));
}

namespace {
// A Qt message handler is a plain function and cannot capture anything, so its findings are kept
// outside the test class.
QStringList lateUpdates;
void noteLateUpdates(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Goes by the wording of the critical message, so a change to that text has to be made here as
    // well, or the test would pass without checking anything. Other messages are dropped while
    // this handler is installed.
    if (type == QtCriticalMsg && message.contains(QStringLiteral("after the window's teardown")))
        lateUpdates << message;
}
} // namespace

// A window closed while connected, its User-Defined Signals dock open: what
// its parts report on their way out reaches no entry rule of the window.
void TestDisabledCommands::teardownUpdatesNoEntry()
{
    QVERIFY(m_session->connectSimulator());
    window()->openUdsDock();
    QVERIFY(window()->udsDock());
    // Leaves the run editor, so the window closes with another tab current and the signals dock
    // open.
    window()->selectTab(QStringLiteral("Status"));
    lateUpdates.clear();
    // Installed just around the destruction, so that only messages from the teardown are
    // collected.
    const QtMessageHandler previous = qInstallMessageHandler(noteLateUpdates);
    // Destroys the window while the device is still connected. window() must not be used after
    // this; cleanup() copes with the empty session.
    m_session.reset();
    qInstallMessageHandler(previous);
    QCOMPARE(lateUpdates.join(QStringLiteral("; ")), QString());
}

// The HYV menu's entries follow the analyzer's link, no menu opened.
void TestDisabledCommands::hyvEntriesFollowTheAnalyzer()
{
    // The session made by init() is of the other kind, so it is closed before one is made with the
    // analyzer switched on. The tool dialogs went with the old window, hence the cleared pointer;
    // the Prompts handlers still apply.
    m_session.reset();
    m_dialogs = nullptr;
    m_session = std::make_unique<ConnectedWindow>(true);
    QVERIFY(m_session->started());
    const MainWindowForm &ui = *window()->form();
    // Entries that want nothing but the analyzer's link.
    const QList<QAction *> linked {ui.actionBakeSettings, ui.actionReadHyvMeas, ui.actionEnableAutoVentValve,
                                   ui.actionRefreshHyvStatus};
    // Names come in the order of the list above, so the expected string has to keep that order.
    // The waiting comparisons call this again at each poll, and on a timeout they show which
    // entries are enabled.
    const auto enabledNames = [&linked] {
        QStringList names;
        for (const QAction *action : linked) {
            if (action->isEnabled())
                names << action->objectName();
        }
        return names.join(QStringLiteral(", "));
    };
    // All four must be off before the link exists; otherwise the wait below would prove nothing.
    QCOMPARE(enabledNames(), QString());

    QVERIFY(m_session->connectHyvSimulator());
    QVERIFY(window()->deviceProxy()->hyvParams());
    QTRY_COMPARE_WITH_TIMEOUT(enabledNames(),
                              QStringLiteral("actionBakeSettings, actionReadHyvMeas, actionEnableAutoVentValve, "
                                             "actionRefreshHyvStatus"),
                              10000);

    window()->deviceProxy()->disconnectDevice();
    // Losing the link has to disable all four again, not just the first to be noticed.
    QTRY_COMPARE_WITH_TIMEOUT(enabledNames(), QString(), 10000);
}

QTEST_MAIN(TestDisabledCommands)
#include "tst_disabledcommands.moc"
