/*
 * Drives the main window's menus through their own signals and compares each entry's enabled
 * state, visibility and text with what the state of the moment calls for. Entries are brought up
 * to date when a menu emits aboutToShow, so a test changes something, emits that signal and only
 * then reads the actions. Each test gets a window of its own from the shared fixture, which also
 * runs the simulator for the one test that needs a connected RGA. The run entries are the
 * exception: they follow the side bar's signals at once, and opening the Scan menu must leave them
 * alone.
 */
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/WaitDialog.h"
#include "hyvpanels/HyvStatusPane.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/Schedule.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include "common/EndToEndFixture.h"

#include <memory>

namespace {

// Drops everything below fatal. A fatal message is printed here because an installed handler
// replaces Qt's own output, and Qt aborts right after the handler returns.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Opens every menu the way the user does, so the refresh runs through the
// menus' own signals.
void showAll(const MainWindowForm &ui)
{
    // The advanced sub-menu is listed by itself because emitting its parent's signal does not open
    // it. menuHYV is not in this list, so its refresh is not run here.
    for (QMenu *menu : {ui.menuFile, ui.menuProbe, ui.menuECU, ui.menuEcuAdvanced, ui.menuScan, ui.menuView,
                        ui.menuUtililies, ui.menuHelp})
        Q_EMIT menu->aboutToShow();
}

// Keeps the menu's order, so comparing the result checks both which entries are enabled and how
// they are arranged. A sub-menu is named after its QMenu, and whether it counts depends on its own
// entry, not on what it holds.
QStringList enabledNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *action : actions) {
        if (!action->isSeparator() && action->isEnabled())
            names << (action->menu() ? action->menu()->objectName() : action->objectName());
    }
    return names;
}

// Entry counts in a fixed order: File 0, Scan 1, View 2, Utilities 3, Probe 4, ECU 5, HYV 6, Help
// 7. The "grown" column of addSubMenu_data points into this list, so reordering it breaks those
// rows.
QList<int> menuSizes(const MainWindowForm &ui)
{
    QList<int> sizes;
    for (QMenu *menu : {ui.menuFile, ui.menuScan, ui.menuView, ui.menuUtililies, ui.menuProbe, ui.menuECU,
                        ui.menuHYV, ui.menuHelp})
        sizes << int(menu->actions().size());
    return sizes;
}

} // namespace

// The menus' refresh rules from the state at the moment a menu opens, the
// run entries following the side bar, and sub-menus added by others.
class TestMainWindowMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the four set-up and clean-up slots by name: the TestCase pair runs once, init
    // and cleanup run around each test function and again for each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void nothingConnected();
    void viewText();
    void addSubMenu_data();
    void addSubMenu();
    void sideBarDrivesRunEntries();
    void connectedToEcholab();
    void exitFromTheWaitBox();

private:
    // Valid between init and cleanup only, since the fixture opens and closes the window there.
    MainWindow *window() const { return m_endToEnd.window(); }

    EndToEndFixture m_endToEnd;
    QtMessageHandler m_previous = nullptr;
};

void TestMainWindowMenus::initTestCase()
{
    m_previous = qInstallMessageHandler(quietMessages);
}

void TestMainWindowMenus::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestMainWindowMenus::init()
{
    // A failed check here makes Qt Test skip the test function, so the tests can use window()
    // without checking it.
    QVERIFY(m_endToEnd.openWindow(QSize()));
}

void TestMainWindowMenus::cleanup()
{
    // Runs after failed and skipped tests as well, and after tests that never started the
    // simulator. The window goes first, while a simulator it is connected to still answers.
    m_endToEnd.closeWindow();
    m_endToEnd.stopSimulator();
}

void TestMainWindowMenus::nothingConnected()
{
    const MainWindowForm &ui = *window()->form();
    // Must come before the first comparison: the texts and states below are those set when the
    // menus open.
    showAll(ui);
    QCOMPARE(ui.actionConnect->text(), QStringLiteral("Connect RGA..."));
    QCOMPARE(ui.actionDisconnect->text(), QStringLiteral("Disconnect RGA"));
    QCOMPARE(enabledNames(ui.menuFile->actions()),
             QStringList({"actionNewRga", "actionConnect", "menuEcholab", "actionOpen", "actionSaveAs",
                          "actionPreferences", "actionExit"}));
    QCOMPARE(enabledNames(ui.menuProbe->actions()), QStringList());
    QCOMPARE(ui.actionSetupIO->text(), QStringLiteral("Set Up I/&O... (MSQ120 Series Only)"));
    QCOMPARE(ui.menuEcuAdvanced->title(), QStringLiteral("Advanced (MSQ120 Series Only)"));
    // The sub-menu's entry stays enabled although nothing inside it is, as the next check on its
    // own actions shows.
    QCOMPARE(enabledNames(ui.menuECU->actions()), QStringList({"menuEcuAdvanced"}));
    // Firmware updates are offered in the advanced and dev launch modes only;
    // a hidden action also reads as disabled.
    QCOMPARE(enabledNames(ui.menuEcuAdvanced->actions()), QStringList());
    QVERIFY(!ui.actionUpdateFirmware->isVisible());
    // launchMode is global, so it is raised for this single refresh and put back before the next
    // check. A failing QCOMPARE returns from the function at once and would otherwise leave the
    // advanced mode on for later tests. The comparison still sees the advanced result because no
    // refresh runs in between.
    launchMode = AdvancedLaunch;
    Q_EMIT ui.menuEcuAdvanced->aboutToShow();
    launchMode = NormalLaunch;
    QCOMPARE(enabledNames(ui.menuEcuAdvanced->actions()), QStringList({"actionUpdateFirmware"}));
    QCOMPARE(enabledNames(ui.menuScan->actions()), QStringList({"actionSetupUds"}));
    QCOMPARE(enabledNames(ui.menuUtililies->actions()),
             QStringList({"actionMassLib", "actionMassLibEditor", "actionEditCommonGases", "actionNetworkSetup"}));
    QVERIFY(ui.actionNetworkSetup->isVisible());
    QCOMPARE(ui.actionTerminal->text(), QStringLiteral("RGA &Terminal (advanced mode)"));
    QCOMPARE(ui.actionAboutVapomon->text(), QStringLiteral("About KVB Vapomon"));
    QCOMPARE(ui.menuUtililies->title(), QStringLiteral("&Utilities"));
}

void TestMainWindowMenus::viewText()
{
    const MainWindowForm &ui = *window()->form();
    Q_EMIT ui.menuView->aboutToShow();
    // The doubled ampersand is how Qt writes a literal one in an action's text; a single one would
    // mark a shortcut letter.
    QCOMPARE(ui.actionToggleControlPanel->text(), QStringLiteral("Hide Scan Settings && Status Panels"));
    QVERIFY(!ui.actionShowHyv->isVisible());
    ui.actionToggleControlPanel->trigger();
    QVERIFY(!window()->isTabWidgetVisible());
    // The panel is hidden already, but the entry's text changes only when the View menu opens
    // again.
    Q_EMIT ui.menuView->aboutToShow();
    QCOMPARE(ui.actionToggleControlPanel->text(), QStringLiteral("Show Scan Settings && Status Panels"));
    // Show Status brings the panel back on its tab.
    ui.actionShowStatus->trigger();
    QVERIFY(window()->isTabWidgetVisible());
    QCOMPARE(ui.tabWidget->tabText(ui.tabWidget->currentIndex()), QStringLiteral("Status"));
    // The peak tuning tab names the panel.
    ui.tabWidget->insertTab(0, new QWidget, QStringLiteral("Peak Tuning"));
    Q_EMIT ui.menuView->aboutToShow();
    QCOMPARE(ui.actionToggleControlPanel->text(), QStringLiteral("Hide Peak Tuning && Status Panels"));
}

void TestMainWindowMenus::addSubMenu_data()
{
    // "index" is what addSubMenu is given, "grown" the menu expected to gain one entry. In these
    // rows 0, 2 and 6 agree with the order of menuSizes, but 7 does not: Help stands there, yet
    // index 7 must add nothing, just like -1.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("grown"); // position in menuSizes, -1 for none
    QTest::newRow("-1") << -1 << -1;
    QTest::newRow("7") << 7 << -1;
    QTest::newRow("View") << 2 << 2;
    QTest::newRow("HYV") << 6 << 6;
    QTest::newRow("File") << 0 << 0;
}

void TestMainWindowMenus::addSubMenu()
{
    QFETCH(int, index);
    QFETCH(int, grown);
    const MainWindowForm &ui = *window()->form();
    // Counted before the call, so the test does not depend on how many entries the menus start
    // with. In the "View" row only expected[2] goes up by one, which also catches a sub-menu
    // landing in a wrong menu.
    QList<int> expected = menuSizes(ui);
    if (grown >= 0)
        ++expected[grown];
    // Lives on the stack and is destroyed before cleanup closes the window; its entry leaves the
    // window's menu with it.
    QMenu extra(QStringLiteral("Dock"));
    window()->addSubMenu(index, &extra);
    QCOMPARE(menuSizes(ui), expected);
    // A null menu is ignored even with an index that is valid, so View must not grow a second
    // time.
    window()->addSubMenu(2, nullptr);
    QCOMPARE(menuSizes(ui), expected);
}

void TestMainWindowMenus::sideBarDrivesRunEntries()
{
    const MainWindowForm &ui = *window()->form();
    SideBar *bar = window()->sideBar();
    QVERIFY(!ui.actionRun->isEnabled());
    const QIcon pause(QStringLiteral(":/images/stop.png"));
    // The first argument picks the entry: 0 is Run, 1 Run Once, 2 Stop, 3 Stop at the End, and 4
    // the audible alarm. Copies of a QIcon share their cache key, which is how the check below
    // recognises the icon.
    Q_EMIT bar->buttonChanged(0, pause, QStringLiteral("&Pause"), QStringLiteral("tip"));
    QCOMPARE(ui.actionRun->text(), QStringLiteral("&Pause"));
    QCOMPARE(ui.actionRun->icon().cacheKey(), pause.cacheKey());
    QCOMPARE(ui.actionRun->toolTip(), QStringLiteral("Run")); // the tool tip is not passed on
    // An empty text keeps the entry's text.
    Q_EMIT bar->buttonChanged(3, QIcon(), QString(), QString());
    QCOMPARE(ui.actionEndScan->text(), QStringLiteral("Stop at the &End"));
    Q_EMIT bar->buttonChanged(5, pause, QStringLiteral("x"), QString());

    // Run's own state, index 0, is never sent, so it has to stay disabled while its two neighbours
    // are switched on.
    Q_EMIT bar->buttonStateChanged(1, true);
    Q_EMIT bar->buttonStateChanged(2, true);
    QVERIFY(ui.actionRunOnce->isEnabled());
    QVERIFY(ui.actionStopScan->isEnabled());
    QVERIFY(!ui.actionRun->isEnabled());
    Q_EMIT bar->buttonStateChanged(2, false);
    QVERIFY(!ui.actionStopScan->isEnabled());

    // Read instead of assumed, so the test works whichever way the alarm starts. Index 4 flips it;
    // index 5 then sends the old value, which would flip it back if 5 were taken for the alarm.
    const bool audible = ui.actionEnableAudibleAlarm->isChecked();
    Q_EMIT bar->buttonStateChanged(4, !audible);
    QCOMPARE(window()->isAudibleAlarmEnabled(), !audible);
    Q_EMIT bar->buttonStateChanged(5, audible);
    QCOMPARE(window()->isAudibleAlarmEnabled(), !audible);
    // The run entries are not the menu's to change.
    Q_EMIT ui.menuScan->aboutToShow();
    // No RGA is connected here, so a refresh that did touch Run Once would have disabled it.
    QVERIFY(ui.actionRunOnce->isEnabled());
}

void TestMainWindowMenus::connectedToEcholab()
{
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH));

    ConnectionManager *connections = window()->connectionManager();
    // The spy is set up before connecting, so the signal cannot come too early to be counted.
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    DeviceProxy *proxy = window()->deviceProxy();
    // Being connected is not enough: the entries also depend on what the RGA has reported. The
    // wait ends when the parameters exist, no command is pending and the series reads 120.
    QTRY_VERIFY_WITH_TIMEOUT(proxy->rgaParams() && proxy->pendingRgaCommandCount() == 0
                                 && proxy->rgaSeries() == 120,
                             20000);

    const MainWindowForm &ui = *window()->form();
    showAll(ui);
    QVERIFY(ui.actionDisconnect->isEnabled());
    QVERIFY(ui.actionLoadCfg->isEnabled());
    QVERIFY(ui.menuRecentCfgs->menuAction()->isEnabled());
    for (QAction *action : {ui.actionIonizerSettings, ui.actionPeakTuning, ui.actionToggleFilament,
                            ui.actionToggleCem, ui.actionLeakRateTuning, ui.actionSensitivityTuning})
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    // These two depend on the hardware the simulator reports, so they are compared with the
    // proxy's answer, not with a fixed value.
    QCOMPARE(ui.actionDegas->isEnabled(), !proxy->isCis());
    QCOMPARE(ui.actionCemTuning->isEnabled(), proxy->isCemInstalled());
    // With a series 120 RGA connected, the note about the series, seen in nothingConnected, is
    // gone from both texts.
    QCOMPARE(ui.actionSetupIO->text(), QStringLiteral("Set Up I/&O..."));
    QCOMPARE(ui.menuEcuAdvanced->title(), QStringLiteral("Advanced"));
    QCOMPARE(enabledNames(ui.menuECU->actions()),
             QStringList({"actionCalibrateDetector", "actionCalibrateElectronics", "actionSetupIO",
                          "menuEcuAdvanced", "actionStatusRefresh", "actionReset"}));
    QCOMPARE(enabledNames(ui.menuEcuAdvanced->actions()),
             QStringList({"actionAutoScanOffset", "actionDetectorAutoCal", "actionSetupServiceLED",
                          "actionEnableEventStatus", "actionResetHW"}));
    // The run panel offers Run and Run Once once the RGA is ready.
    QCOMPARE(enabledNames(ui.menuScan->actions()),
             QStringList({"actionRun", "actionRunOnce", "actionstopOnErrors", "actionSchedule", "actionConfiguration",
                          "actionInsertCfgBelow", "actionDuplicateCfg", "menuMoveCfg", "actionRemoveCfg",
                          "actionSetupSSReading", "actionSetupUds"}));
    QVERIFY(!ui.actionNetworkSetup->isEnabled());
    QVERIFY(ui.actionTerminal->isEnabled());
    QVERIFY(ui.actionEnableAudibleAlarm->isEnabled());
    QVERIFY(ui.actionEnablePressureReduction->isEnabled());

    // The step entries want the accordion's page current.
    window()->selectTab(QStringLiteral("Status"));
    Q_EMIT ui.menuScan->aboutToShow();
    QVERIFY(!ui.actionInsertCfgBelow->isEnabled());
    QVERIFY(ui.actionSchedule->isEnabled());
    window()->selectTab(QStringLiteral("Scan Settings"));

    // Peak tuning on.
    ui.actionPeakTuning->setChecked(true);
    // setChecked emits toggled but not triggered. The tab is added by hand, in front of the others
    // as in viewText.
    ui.tabWidget->insertTab(0, new QWidget, QStringLiteral("Peak Tuning"));
    showAll(ui);
    for (QAction *action : {ui.actionLoadCfg, ui.actionSensitivityTuning, ui.actionCemTuning, ui.actionDegas,
                            ui.actionSchedule, ui.actionConfiguration, ui.actionInsertCfgBelow,
                            ui.actionSetupSSReading, ui.actionSetupUds})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    // Stays enabled while the others are blocked, so that tuning can be switched off again.
    QVERIFY(ui.actionPeakTuning->isEnabled());

    QSignalSpy disconnected(connections, &ConnectionManager::rgaDisconnected);
    connections->disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
    showAll(ui);
    QVERIFY(!ui.actionDisconnect->isEnabled());
    QVERIFY(ui.actionNetworkSetup->isEnabled());
}

// The box that waits for a time trigger is a window of its own, above the
// main window; Ctrl+Q in it quits as it does in the main window.
void TestMainWindowMenus::exitFromTheWaitBox()
{
    ConfigurationManager *manager = window()->configurationManager();
    // Emitted by hand, with no schedule running. The box has to exist as soon as the emit returns,
    // because its pointer is read on the next line.
    Q_EMIT manager->schedule()->intervalWaitStarted();
    WaitDialog *box = manager->waitDialog();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // Qt matches a window's shortcuts against the active window, so the key is sent only after the
    // box has become active.
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QSignalSpy exit(window()->form()->actionExit, &QAction::triggered);
    QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
    // Exactly one: the key must reach the main window's Exit action, and must not trigger it
    // twice.
    QCOMPARE(exit.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isVisible(), 10000);
}

QTEST_MAIN(TestMainWindowMenus)
#include "tst_mainwindowmenus.moc"
