/*
 * Runs the signals dock inside a real, shown main window, with no device and no real scan. DockRig
 * builds the preferences, the signal group with its manager, and the file manager, then hands them
 * to a dock, and the tests play the part of a run by emitting the manager's signals by hand. A
 * simulated cycle puts values and times into the group first, then emits dataUpdated and
 * cycleEnded, so the dock finds finished data when it reacts. The tests then read the result from
 * the dock's widgets, from files in a temporary folder, from the view JSON or from the clipboard.
 * Signals carry ids from 5001 up, and alignment 1 is the left axis and table, 2 the right.
 */
#include "uds/UdsDock.h"
#include "uds/UdsPlot.h"
#include "uds/UdsTablePanel.h"

#include "uds/UdsPlotToolBar.h"

#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"

#include "NumberText.h"

#include "UdsViewFixtures.h"
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/MessageCapture.h"
#include "common/PreferencesOk.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <qwt_scale_div.h>

namespace {

// A signal group, a run controller with settings and a file manager, and a
// shown main window with the dock in its right area.
struct DockRig
{
    // With withRegistry false the configuration manager gets a null registry, while the dock is
    // still given valid preferences in makeDock(). That separates "no place to store settings"
    // from "no preferences".
    explicit DockRig(bool withRegistry = true)
        : registry(std::make_unique<MemorySecretStore>(&vault))
        , f(registry.preferences())
        , cfgs(nullptr, withRegistry ? &registry : nullptr)
    {
        cfgs.setFileManager(&files);
        window.resize(1200, 800);
        window.setCentralWidget(new QWidget);
        window.show();
    }

    // The window becomes the dock's parent and so its owner; the dock member is a plain pointer to
    // the latest one. A test that wants a second dock deletes the first before calling this again.
    UdsDock *makeDock()
    {
        dock = new UdsDock(1000, &cfgs, &f.manager, registry.preferences(), &window);
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->show();
        return dock;
    }

    // A dock of signal A whose run data file (made here, empty) is dataFile,
    // with the given auto-save switches.
    UdsDock *autoSavingDock(const QString &dataFile, bool enabled = true, bool udsText = true)
    {
        // Opening for writing creates the file, and the temporary QFile closes it at the end of
        // the statement, which leaves an empty file on disk.
        QFile(dataFile).open(QIODevice::WriteOnly);
        Pref::DataAutoSave &prefs = registry.preferences()->rgaData.autoSave;
        prefs.enabled = enabled;
        prefs.udsTextEnabled = udsText;
        // The switches, the file name and the signal are all in place before the dock is built, so
        // a test has only to start a run.
        files.setDataFileName(dataFile);
        f.addSignal(5001, 1, QStringLiteral("A"));
        return makeDock();
    }

    // n cycles reported as the manager reports them.
    void cycles(int n)
    {
        // A value is the signal's id plus a tenth for each value already there, so it tells both
        // signal and cycle: the fifth value of signal 5002 is 5002 + 4 / 10 = 5002.4. Times step
        // by 10 from 0. Because both come from the current sizes, clearing the group starts the
        // sequence again.
        for (int i = 0; i < n; ++i) {
            for (UdsData *data : f.group->signalMap()) {
                data->appendValue(data->id() + data->values().size() / 10.0);
                data->appendTime(10.0 * data->times().size());
            }
            Q_EMIT f.manager.dataUpdated();
            Q_EMIT f.manager.cycleEnded();
        }
    }

    // The order of these members matters. Each is built from those above it: the registry needs
    // the vault, and the fixture and the configuration manager need the registry. Destruction runs
    // the other way, so the window takes its dock down while the manager, group and preferences
    // the dock points to still exist.
    SecretVault vault;
    RegistryManager registry;
    UdsGroupFixture f;
    ConfigurationManager cfgs;
    FileManager files;
    QMainWindow window;
    UdsDock *dock = nullptr;
};

// Separators become "-", so one list comparison checks the texts, their order and the grouping of
// a menu.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// The signals dock: notes, menus, tables and splitter, cycle stepping, run
// start and end, auto-save, the view and its modified state.
class TestUdsDock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test, in the order declared here. A slot whose name ends
    // in _data is not a test itself: it supplies the rows for the slot of the same name.
    void notesAndHide();
    void notesWithoutSettings();
    void menuTexts();
    void toolBarAction();
    void preferencesOkKeepsToolBarAndTimeFormat_data();
    void preferencesOkKeepsToolBarAndTimeFormat();
    void tablesActionFollowsSplitter();
    void stepping_data();
    void stepping();
    void navigationCountsCyclesReadWhileHidden();
    void runStartAndEnd();
    void autoSaveOneHeaderPerRun();
    void autoSaveSkipsUntitledAndOff_data();
    void autoSaveSkipsUntitledAndOff();
    void autoSaveFailureIsToldOnce();
    void viewRoundTrip();
    void viewRenumbersLowIds();
    void emptyViewWritesNothing();
    void viewModified();
    void movedSignalRedrawnOnOtherAxis();
    void removedCurveLeavesBeforeData();
    void failedCycleIsAGap();
};

void TestUdsDock::notesAndHide()
{
    DockRig rig;
    UdsDock *dock = rig.makeDock();
    // isVisibleTo(dock) tells whether the panel would show if the dock did, so the check does not
    // depend on the window having reached the screen.
    QVERIFY(!dock->notesPanel()->isVisibleTo(dock));
    QVERIFY(!dock->tipsAction()->isChecked());
    dock->tipsAction()->setChecked(true);
    QVERIFY(dock->notesPanel()->isVisibleTo(dock));
    QCOMPARE(dock->hideButton()->text(), QStringLiteral(" Hide "));
    // Hide must do three things at once: close the panel, uncheck the menu action and store the
    // choice. With the box left unticked the stored value is true, which is what the second dock
    // below starts from.
    dock->hideButton()->click();
    QVERIFY(!dock->notesPanel()->isVisibleTo(dock));
    QVERIFY(!dock->tipsAction()->isChecked());
    QCOMPARE(rig.registry.value(QStringLiteral("Notification/ShowUdsUseNotes")), QVariant(true));

    // The next dock shows them; ticking the box stores false.
    delete dock;
    dock = rig.makeDock();
    QVERIFY(dock->notesPanel()->isVisibleTo(dock));
    dock->doNotShowBox()->setChecked(true);
    dock->hideButton()->click();
    QCOMPARE(rig.registry.value(QStringLiteral("Notification/ShowUdsUseNotes")), QVariant(false));
}

void TestUdsDock::notesWithoutSettings()
{
    DockRig rig(false);
    UdsDock *dock = rig.makeDock();
    // With no registry to ask, the notes are shown. Hide must still close them although there is
    // nowhere to store the choice.
    QVERIFY(dock->notesPanel()->isVisibleTo(dock));
    QVERIFY(dock->tipsAction()->isChecked());
    dock->hideButton()->click();
    QVERIFY(!dock->notesPanel()->isVisibleTo(dock));
}

void TestUdsDock::menuTexts()
{
    DockRig rig;
    UdsDock *dock = rig.makeDock();
    QCOMPARE(dock->objectName(), QStringLiteral("UdsDock"));
    QCOMPARE(dock->dockMenu()->title(), QStringLiteral("User-Defined Signals"));
    QCOMPARE(
        actionTexts(dock->dockMenu()),
        QStringList({QStringLiteral("Show This"), QStringLiteral("-"), QStringLiteral("Content")}));
    QCOMPARE(actionTexts(dock->contentMenu()),
             QStringList({QStringLiteral("Dock/Undock"), QStringLiteral("-"),
                          QStringLiteral("Show Toolbar"), QStringLiteral("Show Tables"),
                          QStringLiteral("-"), QStringLiteral("Show getting started tips")}));
    // The text of the dock action depends on whether the dock floats and is refreshed just before
    // the menu opens. No menu is opened here, so the refresh is called by hand after each change
    // of state.
    dock->aboutToShowMenu();
    QCOMPARE(dock->dockAction()->text(), QStringLiteral("Undock"));
    QCOMPARE(dock->dockAction()->toolTip(), QStringLiteral("Detach from the main window"));
    dock->setFloating(true);
    dock->aboutToShowMenu();
    QCOMPARE(dock->dockAction()->text(), QStringLiteral("Dock"));
    QCOMPARE(dock->dockAction()->statusTip(), QStringLiteral("Dock to the main window"));

    QSignalSpy showed(dock, &UdsDock::showed);
    // The dock is already shown at this point; triggering its menu entry must still give exactly
    // one showed signal.
    dock->toggleViewAction()->trigger();
    QCOMPARE(showed.size(), 1);
}

void TestUdsDock::toolBarAction()
{
    DockRig rig;
    UdsDock *dock = rig.makeDock();
    // The action starts unchecked although the tool bar is visible. Unchecking it straight away
    // would change nothing and emit no toggled signal, so it is checked first and then unchecked
    // to hide the bar.
    QVERIFY(!dock->toolBarAction()->isChecked());
    QVERIFY(dock->toolBar()->isVisibleTo(dock));
    dock->toolBarAction()->setChecked(true);
    dock->toolBarAction()->setChecked(false);
    QVERIFY(!dock->toolBar()->isVisibleTo(dock));
    // A change of the preference reaches the tool bar.
    Pref::Plot prefs;
    // The bar is already hidden here, so this step shows no difference on screen. It makes false
    // the last applied preference, so that the true that follows is a real change, which must
    // bring back the bar and check the action.
    prefs.showToolBar = false;
    dock->applyPlotPreferences(prefs);
    QVERIFY(!dock->toolBar()->isVisibleTo(dock));
    prefs.showToolBar = true;
    dock->applyPlotPreferences(prefs);
    QVERIFY(dock->toolBar()->isVisibleTo(dock));
    QVERIFY(dock->toolBarAction()->isChecked());
}

// The user hides the tool bar and shows local times on the plot: an OK that
// leaves those preferences as they were leaves the tool bar hidden and the
// plot and tables on local times.
void TestUdsDock::preferencesOkKeepsToolBarAndTimeFormat_data()
{
    // One row for each unrelated edit, with the edit itself as the data, so a failure names the
    // edit that disturbed the dock.
    QTest::addColumn<PreferencesEdit>("edit");
    for (const auto &[name, edit] : unrelatedPreferencesOks())
        QTest::newRow(qPrintable(name)) << edit;
}

void TestUdsDock::preferencesOkKeepsToolBarAndTimeFormat()
{
    QFETCH(PreferencesEdit, edit);
    setHyvMode(false);
    DockRig rig;
    rig.f.addSignal(5001, 1, QStringLiteral("A"));
    UdsDock *dock = rig.makeDock();
    // The starting format is pinned first: if the plot already began on local times, the checks
    // after the OK would prove nothing.
    QCOMPARE(dock->plot()->timeFormat(), int(SW::TimeFormat_Elapsed));
    dock->toolBarAction()->setChecked(true);
    dock->toolBarAction()->setChecked(false);
    // The format is changed through the plot, and the table must follow it. This is a choice made
    // in the view and not in the preferences, which is why an OK could wrongly put it back.
    dock->plot()->updateTimeFormat(SW::TimeFormat_Local);
    QCOMPARE(dock->leftTable()->timeFormat(), int(SW::TimeFormat_Local));

    acceptPreferences(rig.registry, edit);
    QVERIFY(!dock->toolBarAction()->isChecked());
    QVERIFY(!dock->toolBar()->isVisibleTo(dock));
    QCOMPARE(dock->plot()->timeFormat(), int(SW::TimeFormat_Local));
    QCOMPARE(dock->leftTable()->timeFormat(), int(SW::TimeFormat_Local));
    QCOMPARE(dock->rightTable()->timeFormat(), int(SW::TimeFormat_Local));
}

void TestUdsDock::tablesActionFollowsSplitter()
{
    DockRig rig;
    UdsDock *dock = rig.makeDock();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QVERIFY(dock->tablesAction()->isChecked());
    QSplitter *splitter = dock->splitter();
    // The splitter has real widths only after the window is laid out, so the test waits for a
    // positive one before it moves anything.
    QTRY_VERIFY_WITH_TIMEOUT(dock->leftTable()->width() > 0, 10000);

    // Dragging the handle to the right edge hides the tables.
    splitter->setSizes({splitter->width(), 0});
    // QSplitter::setSizes() does not emit splitterMoved, which comes from a user's drag, so the
    // slot is called directly. Index 1 is the handle in front of the second widget, the side that
    // holds the tables.
    dock->onHSplitterMoved(splitter->width(), 1);
    QCOMPARE(dock->leftTable()->width(), 0);
    QVERIFY(!dock->tablesAction()->isChecked());
    QCOMPARE(splitter->sizes().at(1), 0);

    dock->tablesAction()->setChecked(true);
    // Checking the action after a collapse must give the tables some width again. A size of 0
    // remembered from the drag would leave them hidden with the action checked.
    QVERIFY(splitter->sizes().at(1) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(dock->leftTable()->width() > 0, 10000);
    dock->tablesAction()->setChecked(false);
    QCOMPARE(splitter->sizes().at(1), 0);
}

void TestUdsDock::stepping_data()
{
    // The rows assume five cycles, so valid indexes run from 0 to 4, and -1 means nothing is
    // selected. Moves are clamped at the ends: 3 + 5 = 8 becomes 4, and 2 - 5 = -3 becomes 0. From
    // no selection, forward goes to the last cycle and backward to the first, whatever the number
    // of steps.
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("index");
    QTest::newRow("forward from none: the last") << "forward" << -1 << 1 << 4;
    QTest::newRow("backward from none: the first") << "backward" << -1 << 2 << 0;
    QTest::newRow("forward within") << "forward" << 1 << 2 << 3;
    QTest::newRow("forward past the end") << "forward" << 3 << 5 << 4;
    QTest::newRow("backward past the start") << "backward" << 2 << 5 << 0;
    QTest::newRow("jump beyond") << "jump" << -1 << 99 << 4;
    QTest::newRow("jump below") << "jump" << -1 << -3 << 0;
}

void TestUdsDock::stepping()
{
    QFETCH(QString, move);
    QFETCH(int, from);
    QFETCH(int, steps);
    QFETCH(int, index);
    DockRig rig;
    rig.f.addSignal(5001, 1, QStringLiteral("A"));
    rig.f.fill(5);
    UdsDock *dock = rig.makeDock();
    // For -1 no update is made at all, so the dock keeps its initial state. The check after it
    // proves that this state is "none selected", even though the group already holds data.
    if (from >= 0)
        dock->updateDataAt(from);
    QCOMPARE(dock->selectedIndex(), from);
    if (move == QLatin1String("forward"))
        dock->moveSelectionForward(steps);
    else if (move == QLatin1String("backward"))
        dock->moveSelectionBackward(steps);
    else
        dock->jumpSelectionTo(steps);
    QCOMPARE(dock->selectedIndex(), index);
    QCOMPARE(dock->leftTable()->selectedIndex(), index);
    // The value shown must belong to the chosen cycle: index 3 gives 5001.3. Five significant
    // digits are just enough to keep the tenth that tells the cycles apart.
    QCOMPARE(dock->leftTable()->table()->item(0, 1)->text(),
             QLocale().toString(5001 + index / 10.0, 'g', 5));
}

// A file's signals are computed while the dock is not on screen yet; once it
// shows, its navigation counts their cycles.
void TestUdsDock::navigationCountsCyclesReadWhileHidden()
{
    DockRig rig;
    rig.f.addSignal(5001, 1, QStringLiteral("A"));
    UdsDock *dock = rig.makeDock();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // The dock is shown and exposed first and hidden afterwards, so what is tested is data that
    // arrives during a hidden spell. No cycleEnded is emitted, as there is no run: dataUpdated
    // alone must be enough.
    dock->hide();
    rig.f.fill(5);
    Q_EMIT rig.f.manager.dataUpdated();
    dock->show();
    QTRY_VERIFY(dock->toolBar()->isVisible());
    QCOMPARE(dock->toolBar()->cycleCount(), 5);
    QVERIFY(dock->toolBar()->navigation()->isEnabled());
    // The field counts cycles from 1 and the selection from 0, so "3" selects index 2.
    dock->toolBar()->gotoField()->setText(QStringLiteral("3"));
    dock->toolBar()->jumpTo();
    QCOMPARE(dock->selectedIndex(), 2);
}

void TestUdsDock::runStartAndEnd()
{
    DockRig rig;
    rig.f.addSignal(5001, 1, QStringLiteral("A"));
    rig.f.addSignal(5002, 2, QStringLiteral("B"), false);
    UdsDock *dock = rig.makeDock();
    // The spies are set up before the start so that they catch the signals sent while the
    // selection is drawn again. A is selected and on the left, B is unselected and on the right,
    // so each table is checked for a different signal.
    QSignalSpy checked(dock->leftTable(), &TablePanel::itemChecked);
    QSignalSpy unchecked(dock->rightTable(), &TablePanel::itemUnchecked);
    Q_EMIT rig.f.manager.runInitiated();
    QCOMPARE(dock->windowTitle(), QStringLiteral("\u25B6 User-Defined Signals"));
    QVERIFY(dock->capturingLabel()->isVisibleTo(dock));
    QVERIFY(dock->leftTable()->isRunning());
    QVERIFY(dock->rightTable()->isRunning());
    QVERIFY(!dock->leftTable()->addButton()->isEnabled());
    // property() gives an invalid QVariant for a dynamic property that is not set. The mark must
    // be absent after a start, as a mark left from an earlier run would stand for a header the new
    // run has not written.
    QVERIFY(!dock->property("AutoSaveHeaderWritten").isValid());
    // The selection is drawn again for the new run.
    QVERIFY(checked.contains(QVariantList {5001}));
    QVERIFY(unchecked.contains(QVariantList {5002}));
    QCOMPARE(dock->plot()->curves().size(), 1);

    rig.cycles(3);
    // During a run the selection follows the newest cycle: after three cycles it is index 2, which
    // the plot title below shows as 3.
    QCOMPARE(dock->selectedIndex(), 2);
    // When the variable names a folder, a picture of the window is saved there. The tips are
    // opened for the picture and closed again before the checks go on.
    const QString keep = qEnvironmentVariable("VAPOMON_TEST_KEEP");
    if (!keep.isEmpty()) {
        dock->toolBarAction()->setChecked(true);
        dock->tipsAction()->setChecked(true);
        QVERIFY(rig.window.grab().save(QDir(keep).filePath(QStringLiteral("udsdock-running.png"))));
        dock->tipsAction()->setChecked(false);
    }
    QCOMPARE(dock->plot()->title().text(), QStringLiteral("User-Defined Signal vs. Time (3)"));

    // A second start does not stack the mark.
    dock->setDataCapturing(true);
    QCOMPARE(dock->windowTitle(), QStringLiteral("\u25B6 User-Defined Signals"));
    Q_EMIT rig.f.manager.runEnded();
    QCOMPARE(dock->windowTitle(), QStringLiteral("User-Defined Signals"));
    QVERIFY(!dock->capturingLabel()->isVisibleTo(dock));
    QVERIFY(!dock->leftTable()->isRunning());
    QVERIFY(dock->leftTable()->addButton()->isEnabled());
    QVERIFY(dock->toolBar()->navigation()->isEnabled());
}

void TestUdsDock::autoSaveOneHeaderPerRun()
{
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("run1.rgadata"));
    QFile(dataFile).open(QIODevice::WriteOnly);
    DockRig rig;
    Pref::DataAutoSave &prefs = rig.registry.preferences()->rgaData.autoSave;
    prefs.enabled = true;
    prefs.udsTextEnabled = true;
    rig.files.setDataFileName(dataFile);
    rig.f.addSignal(5001, 1, QStringLiteral("A"));
    rig.f.addSignal(5002, 2, QStringLiteral("B"));
    UdsDock *dock = rig.makeDock();
    // Waits with the event loop running until the right curve exists, so that both signals are
    // drawn before the run starts.
    QTRY_COMPARE_WITH_TIMEOUT(dock->plot()->rightCurves().size(), 1, 10000);
    Q_EMIT rig.f.manager.runInitiated();
    rig.cycles(5);
    const QString text = dir.filePath(QStringLiteral("run1-Uds.txt"));
    QStringList lines = nonEmptyLines(text);
    QCOMPARE(lines.count(QStringLiteral("User-Defined Signal vs. Time Data")), 1);
    // The last term is the rows, one for each cycle, and the other 10 lines do not depend on the
    // number of cycles. Both signals share a row, so five cycles give 15 lines, not 20. The last
    // line ends with B's fifth value, 5002.4.
    QCOMPARE(lines.size(), 2 + 5 + 3 + 5);
    QVERIFY(lines.last().endsWith(QStringLiteral("5002.4")));

    // A new run writes the header anew.
    rig.f.group->clearData();
    Q_EMIT rig.f.manager.runInitiated();
    rig.cycles(1);
    lines = nonEmptyLines(text);
    QCOMPARE(lines.count(QStringLiteral("User-Defined Signal vs. Time Data")), 1);
    QCOMPARE(lines.size(), 2 + 5 + 3 + 1);
}

void TestUdsDock::autoSaveSkipsUntitledAndOff_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("udsText");
    // Each row has a single reason not to save. The untitled row has both switches on, so the file
    // name alone must stop it; the other two have a proper name and one switch off.
    QTest::newRow("untitled") << "~rgaUntitled3.rgadata" << true << true;
    QTest::newRow("auto-save off") << "run2.rgadata" << false << true;
    QTest::newRow("signal text off") << "run2.rgadata" << true << false;
}

void TestUdsDock::autoSaveSkipsUntitledAndOff()
{
    QFETCH(QString, fileName);
    QFETCH(bool, enabled);
    QFETCH(bool, udsText);
    QTemporaryDir dir;
    DockRig rig;
    UdsDock *dock = rig.autoSavingDock(dir.filePath(fileName), enabled, udsText);
    QTRY_COMPARE_WITH_TIMEOUT(dock->plot()->curves().size(), 1, 10000);
    Q_EMIT rig.f.manager.runInitiated();
    rig.cycles(2);
    // The data file made by the rig must be the sole file in the folder. Comparing the whole list
    // also catches a text file written under an unexpected name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {fileName});
}

void TestUdsDock::autoSaveFailureIsToldOnce()
{
    // The text file cannot be written (a folder stands in its place, as
    // good as a full disk): one box and one log line, then no more writes
    // this run; the next run writes again.
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("run1-Uds.txt"));
    // A folder with the text file's own name makes opening it for writing fail, and it can be
    // removed later to let the next run succeed.
    QVERIFY(QDir().mkpath(text));
    DockRig rig;
    UdsDock *dock = rig.autoSavingDock(dir.filePath(QStringLiteral("run1.rgadata")));
    QTRY_COMPARE_WITH_TIMEOUT(dock->plot()->curves().size(), 1, 10000);
    MessageCapture messages;
    Q_EMIT rig.f.manager.runInitiated();
    rig.cycles(3);
    // The box is looked up among the dock's children once all three cycles are done, so a box for
    // each failed cycle would be counted as three.
    const QList<QMessageBox *> boxes = dock->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->icon(), QMessageBox::Critical);
    QVERIFY2(boxes.first()->text().startsWith("Text auto-save failed to write "
                                              + QDir::toNativeSeparators(text)),
             qPrintable(boxes.first()->text()));
    int told = 0;
    for (const auto &message : MessageCapture::messages())
        told += message.first == QtCriticalMsg && message.second.startsWith("Text auto-save") ? 1
                                                                                              : 0;
    QCOMPARE(told, 1);
    // The box is deleted here so that the search at the end finds only boxes raised by the second
    // run.
    qDeleteAll(boxes);

    QVERIFY(QDir(text).removeRecursively());
    Q_EMIT rig.f.manager.runInitiated();
    rig.cycles(1);
    QVERIFY(QFileInfo(text).isFile());
    QVERIFY(dock->findChildren<QMessageBox *>().isEmpty());
}

void TestUdsDock::viewRoundTrip()
{
    QJsonObject view;
    bool logScale = false;
    {
        DockRig rig;
        rig.f.addSignal(5001, 1, QStringLiteral("A"));
        rig.f.addSignal(5002, 2, QStringLiteral("B"), true, QStringLiteral("K"));
        UdsDock *dock = rig.makeDock();
        dock->toolBarAction()->setChecked(true);
        // The scale is set to the opposite of its default, and the tool bar action is checked
        // against its unchecked start. A dock that ignored the view would otherwise pass by
        // keeping its defaults.
        logScale = !dock->plot()->isLogScale();
        dock->plot()->setLogScale(logScale);
        dock->toJson(view);
    }
    QCOMPARE(view.value(QStringLiteral("groupId")).toInt(), 1000);
    QCOMPARE(view.value(QStringLiteral("signals")).toArray().size(), 2);
    QCOMPARE(
        view.value(QStringLiteral("yRightTable")).toObject().value(QStringLiteral("alignment")),
        QJsonValue(2));

    DockRig rig;
    // The second rig starts with a signal the view does not have. fromJson() must replace the
    // group's content, so 5009 has to be gone and not merged with 5001 and 5002.
    rig.f.addSignal(5009, 1, QStringLiteral("old"));
    UdsDock *dock = rig.makeDock();
    QCOMPARE(dock->fromJson(view), 0);
    QCOMPARE(rig.f.group->signalMap().keys(), QList<int>({5001, 5002}));
    QCOMPARE(dock->leftTable()->table()->item(0, 0)->text(), QStringLiteral("A"));
    QCOMPARE(dock->rightTable()->table()->item(0, 0)->text(), QStringLiteral("B (K)"));
    QCOMPARE(dock->plot()->isLogScale(), logScale);
    QCOMPARE(dock->toolBar()->scaleTools().logScaleBox->isChecked(), logScale);
    QVERIFY(dock->toolBarAction()->isChecked());
    QList<int> ids;
    dock->plot()->curveIds(ids);
    QCOMPARE(ids, QList<int>({5001, 5002}));
    // Loading sets many things that would count as edits if a user made them; a view just loaded
    // must still report itself as unmodified.
    QVERIFY(!dock->isViewModified());
}

void TestUdsDock::viewRenumbersLowIds()
{
    const QJsonArray signalArray {
        QJsonObject {{QStringLiteral("id"), 5004}, {QStringLiteral("name"), QStringLiteral("D")}},
        QJsonObject {{QStringLiteral("id"), 12}, {QStringLiteral("name"), QStringLiteral("low")}},
        QJsonObject {},
        QJsonObject {},
    };
    DockRig rig;
    UdsDock *dock = rig.makeDock();
    dock->fromJson({{QStringLiteral("signals"), signalArray}});
    // A usable id is kept, and the others are numbered on from the highest: 12 becomes 5005 and
    // the two empty objects 5006 and 5007. The free ids below 5004 are not used.
    QCOMPARE(rig.f.group->signalMap().keys(), QList<int>({5004, 5005, 5006, 5007}));
    QCOMPARE(rig.f.group->cfg(5005)->name, QStringLiteral("low"));
    // The id is held twice, as the key in the group and in the signal's own settings, and both
    // must change together.
    QCOMPARE(rig.f.group->cfg(5005)->id, 5005);
    QList<int> ids;
    dock->plot()->curveIds(ids);
    QCOMPARE(ids, QList<int>({5004, 5005, 5006, 5007}));
    QCOMPARE(dock->leftTable()->table()->rowCount(), 5);
}

void TestUdsDock::emptyViewWritesNothing()
{
    DockRig rig;
    UdsDock *dock = rig.makeDock();
    QJsonObject view;
    dock->toJson(view);
    // With no signals the object stays fully empty, without even the group id.
    QVERIFY(view.isEmpty());
}

void TestUdsDock::viewModified()
{
    DockRig rig;
    rig.f.addSignal(5001, 1, QStringLiteral("A"));
    UdsDock *dock = rig.makeDock();
    QJsonObject view;
    dock->toJson(view);
    // Loading the dock's own view sets the state that later changes are measured against.
    dock->fromJson(view);
    QVERIFY(!dock->isViewModified());
    // The colour is set and its signal emitted by hand, so the check does not depend on the setter
    // announcing the change itself.
    dock->plot()->setMarkersColor(Qt::red);
    Q_EMIT dock->plot()->markerColorChanged(Qt::red);
    QVERIFY(dock->isViewModified());

    QJsonObject changed;
    dock->toJson(changed);
    QVERIFY(changed.contains(QStringLiteral("tPlot")));
    dock->fromJson(changed);
    QVERIFY(!dock->isViewModified());
    // moveSig() acts on the current row, so a cell has to be chosen first. Moving a signal to the
    // other table counts as a change of the view, just as a colour does.
    dock->leftTable()->table()->setCurrentCell(0, 0);
    dock->leftTable()->moveSig();
    QVERIFY(dock->isViewModified());
}

void TestUdsDock::movedSignalRedrawnOnOtherAxis()
{
    DockRig rig;
    rig.f.addSignal(5001, 1, QStringLiteral("A"));
    rig.f.addSignal(5002, 1, QStringLiteral("B"), false);
    UdsDock *dock = rig.makeDock();
    QTRY_COMPARE_WITH_TIMEOUT(dock->plot()->curves().size(), 1, 10000);
    UdsTablePanel *left = dock->leftTable();
    left->table()->setCurrentCell(0, 0);
    left->moveSig();
    QVERIFY(dock->plot()->curves().isEmpty());
    QCOMPARE(dock->plot()->rightCurves().size(), 1);
    QCOMPARE(dock->rightTable()->table()->item(0, 0)->text(), QStringLiteral("A"));
    // An unselected signal only changes tables.
    left->table()->setCurrentCell(0, 0);
    left->moveSig();
    QCOMPARE(dock->plot()->rightCurves().size(), 1);
    QCOMPARE(dock->rightTable()->table()->item(1, 0)->text(), QStringLiteral("B"));
}

void TestUdsDock::removedCurveLeavesBeforeData()
{
    DockRig rig;
    UdsData *data = rig.f.addSignal(5001, 1, QStringLiteral("A"));
    rig.f.fill(3);
    UdsDock *dock = rig.makeDock();
    QTRY_COMPARE_WITH_TIMEOUT(dock->plot()->curves().size(), 1, 10000);
    bool curveGoneFirst = false;
    // destroyed is emitted while the data object is being torn down, so the lambda sees the plot
    // at that very moment. The curve has to be gone by then; one that stayed would be left
    // pointing at data that no longer exists.
    connect(data, &QObject::destroyed, this,
            [&] { curveGoneFirst = dock->plot()->curves().isEmpty(); });
    dock->leftTable()->table()->setCurrentCell(0, 0);
    dock->leftTable()->removeSig();
    QVERIFY(!rig.f.group->data(5001));
    QVERIFY(curveGoneFirst);
    // A last draw after the removal, which would touch any curve still tied to the deleted data.
    dock->plot()->replot();
}

void TestUdsDock::failedCycleIsAGap()
{
    // 1/a over five cycles, a = 0 in the third: that cycle has no value.
    DockRig rig;
    const int aId = udsLinkedId(0, 28);
    // The signal is built by hand because it needs an expression. Its variable a is linked to aId,
    // the key under which evaluateAll() is given the inputs below.
    UdsData *data = udsSignal(5001, QStringLiteral("1/a"), {linkedVar(QStringLiteral("a"), aId)});
    data->cfg()->name = QStringLiteral("Inverse");
    data->cfg()->selected = true;
    rig.f.group->insertSignal(5001, data);
    UdsDock *dock = rig.makeDock();
    QTRY_COMPARE_WITH_TIMEOUT(dock->plot()->curves().size(), 1, 10000);
    for (double a : {1.0, 0.5, 0.0, 0.25, 1.0}) {
        // All signals are evaluated first and the time is added after. The failed cycle gets its
        // time as well, so values and times stay the same length and later cycles keep their
        // index.
        rig.f.group->evaluateAll({{aId, a}});
        rig.f.group->appendTime(10.0 * (data->times().size()));
        Q_EMIT rig.f.manager.dataUpdated();
        Q_EMIT rig.f.manager.cycleEnded();
    }
    // 1/1 = 1, 1/0.5 = 2, no value for 1/0, 1/0.25 = 4 and 1/1 = 1. The mark takes the place of
    // the missing value instead of shortening the list.
    QCOMPARE(data->values(), QList<double>({1.0, 2.0, udsMissingValue, 4.0, 1.0}));

    // The plot's scale holds the values, not the mark.
    UdsPlot *plot = dock->plot();
    plot->replot();
    const QwtScaleDiv &scale = plot->axisScaleDiv(QwtPlot::yLeft);
    // The real values run from 1 to 4. Had the mark, -99999, been counted, the lower bound would
    // lie far below 0.
    QVERIFY2(
        scale.lowerBound() >= 0.0 && scale.upperBound() <= 5.0,
        qPrintable(QStringLiteral("%1 to %2").arg(scale.lowerBound()).arg(scale.upperBound())));

    // The table shows the mark at that cycle, with the parser's warning.
    QTableWidgetItem *value = dock->leftTable()->table()->item(0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!value->icon().isNull(), 10000);
    // Index 2 is the failed cycle. The text is formatted for display while ValueRole holds the
    // plain number, so both are checked; moving on to index 3 must bring an ordinary value back
    // into the same item.
    dock->updateDataAt(2);
    QCOMPARE(value->text(), NumberText::format(udsMissingValue, 'g', 5));
    QCOMPARE(value->data(TablePanel::ValueRole).toDouble(), udsMissingValue);
    QVERIFY(dock->leftTable()->exportLines().last().endsWith(QStringLiteral("-99999")));
    dock->updateDataAt(3);
    QCOMPARE(value->text(), NumberText::format(4.0, 'g', 5));

    // The exports write the mark in its row.
    QGuiApplication::clipboard()->clear();
    plot->copyTextDataToClipboard();
    QStringList rows = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Drops everything up to the title and the three lines after it, leaving the data rows. The
    // count of five also shows that the failed cycle has its own row and that no empty line
    // follows the last.
    rows = rows.mid(rows.indexOf(QStringLiteral("User-Defined Signal vs. Time Data")) + 4);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(2).split(QLatin1Char(',')).value(1).trimmed(), QStringLiteral("-99999"));
    QCOMPARE(rows.at(3).split(QLatin1Char(',')).value(1).trimmed(), QStringLiteral("4"));
}

// QTEST_MAIN supplies the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUdsDock)
#include "tst_udsdock.moc"
