/*
 * Builds the fixed parts of the main window: its actions, central tab area, menu bar, tool bar and
 * status bar. Small helpers create each action or menu and return it, so calls nest and end in a
 * member that the window's other code reaches later. Order matters in setupUi: the actions come
 * first, then the widgets and empty menus, and last the filling of the menus, which uses the
 * pointers set before. No signal is connected here, so an action does nothing until other code
 * listens to it. Qt parents own the objects, and the members only point to them.
 */
#include "MainWindowForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Holds the window once, so that the long list of calls in setupUi need not pass the parent each
// time.
struct ActionMaker
{
    // Borrowed, not owned. It becomes the parent of each action made, so it must not be null if Qt
    // is to delete the actions with the window.
    QMainWindow *window;

    // Icon and shortcut are optional, and a null pointer leaves that property untouched. As the
    // shortcut is the fourth argument, an action with a shortcut but no picture has to pass
    // nullptr in between, as actionNewRga does: no icon, but Ctrl+N. The text arrives already
    // translated; the other three are plain Latin-1 literals and are not translated.
    QAction *operator()(const char *name, const QString &text, const char *icon = nullptr,
                        const char *shortcut = nullptr) const
    {
        auto *action = new QAction(window);
        // The calls below pass the spelling of the member they fill. Qt finds objects by this
        // exact, case-sensitive name, so a renamed member and its string should change together.
        action->setObjectName(QString::fromLatin1(name));
        action->setText(text);
        // Paths starting with ":/" are read from Qt's resource system. A wrong path raises no
        // error here; the action merely shows no picture.
        if (icon)
            action->setIcon(QIcon(QString::fromLatin1(icon)));
        // The shortcut alone does not make a key work: Qt reacts to it only once the action has
        // been added to a widget, which the menu section of setupUi does.
        if (shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        return action;
    }
};

// Hands back the pointer it was given, so it can wrap a call of the maker. A checkable action
// flips its state with each trigger, before its triggered signal reaches the listeners.
QAction *checkable(QAction *action)
{
    action->setCheckable(true);
    return action;
}

// An empty text skips the setter and keeps Qt's default. For the tool tip that default is derived
// from the action's text: actionReset passes QString() and so shows its own name without the dots.
// The status tip has no such fallback and stays empty, as for actionRun. Like checkable, it
// returns the same action for nesting.
QAction *tips(QAction *action, const QString &toolTip, const QString &statusTip)
{
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    if (!statusTip.isEmpty())
        action->setStatusTip(statusTip);
    return action;
}

// The parent only settles ownership. A menu made here stays out of sight until its menuAction() is
// added to the menu bar or to another menu, so a new menu needs both steps.
QMenu *menu(QWidget *parent, const char *name, const QString &title)
{
    auto *result = new QMenu(parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setTitle(title);
    return result;
}

} // namespace

// Expects a valid window, used at once without a check, and is meant to run once per window: a
// second call would overwrite the member pointers while the first set of actions lived on as
// children of the window.
void MainWindowForm::setupUi(QMainWindow *window)
{
    // Looks the texts up in the translation context of QMainWindow, so translations filed under
    // another class name are not found for them.
    const auto tr = [](const char *text) { return QMainWindow::tr(text); };
    window->setObjectName(QStringLiteral("MainWindow"));
    // Size of the window without its frame; only a starting value that the user or later code can
    // change.
    window->resize(1280, 720);
    // Initial title. MainWindow replaces it with a file path and the application title once a data
    // file is opened.
    window->setWindowTitle(QStringLiteral("KVB Vapomon"));
    const ActionMaker make {window};

    // The six Ctrl shortcuts given in this block must stay distinct: Qt treats a key shared by two
    // enabled actions as ambiguous and triggers neither.
    actionNewRga = make("actionNewRga", tr("&New Window"), nullptr, "Ctrl+N");
    actionConnect = make("actionConnect", tr("Connect &Instrument..."), ":/images/connection.png", "Ctrl+G");
    actionDisconnect = make("actionDisconnect", tr("&Disconnect Instrument"), ":/images/disconnected.png");
    actionStartEcholab = make("actionStartEcholab", tr("Start Echolab"));
    actionStopEcholab = make("actionStopEcholab", tr("Shut Down Echolab"));
    actionOpen = make("actionOpen", tr("&Open Data File..."), nullptr, "Ctrl+O");
    actionLoadCfg = make("actionLoadCfg", tr("&Load Configuration..."), nullptr, "Ctrl+L");
    actionSaveAs = make("actionSaveAs", tr("&Save As..."), ":/images/save-as.png", "Ctrl+S");
    actionPreferences = make("actionPreferences", tr("&Preferences..."));
    // On macOS this role moves the entry into the application menu; on other platforms it stays in
    // the File menu where it is added below.
    actionPreferences->setMenuRole(QAction::PreferencesRole);
    actionExit = make("actionExit", tr("&Exit"), ":/images/exit.png", "Ctrl+Q");
    // Quits from the program's other windows as well, such as a wait box.
    actionExit->setShortcutContext(Qt::ApplicationShortcut);

    // Despite the word Toggle this action is not checkable, so a trigger flips no state in the
    // action itself. The same holds for the multiplier, sample heater and control panel toggles.
    actionToggleFilament = make("actionToggleFilament", tr("Toggle &Filament"), ":/images/filament-dimgray.png");
    actionToggleCem = make("actionToggleCem", tr("Toggle CE&M"), ":/images/cem.png");
    actionIonizerSettings = make("actionIonizerSettings", tr("&Ionizer Settings..."),
                                 ":/images/ionizer-settings.png");
    // Checkable although it opens something: the check mark can then follow whether it is open,
    // which the code handling it must keep in step.
    actionPeakTuning = checkable(make("actionPeakTuning", tr("&Peak Tuning..."), ":/images/peak-tuning.png"));
    actionSensitivityTuning = make("actionSensitivityTuning", tr("&Sensitivity Tuning..."));
    actionCemTuning = make("actionCemTuning", tr("C&EM Tuning..."));
    actionLeakRateTuning = make("actionLeakRateTuning", tr("&Leak Rate Tuning..."));
    actionDegas = make("actionDegas", tr("&Degas..."), ":/images/degas.png");

    actionCalibrateDetector = make("actionCalibrateDetector", tr("&Calibrate Detector"));
    actionCalibrateElectronics = make("actionCalibrateElectronics", tr("&Calibrate Electronics..."));
    actionSetupIO = make("actionSetupIO", tr("Set Up I/&O..."));
    actionStatusRefresh = tips(make("actionStatusRefresh", tr("&Read RGA Status"), ":/images/refresh.png"),
                               tr("Performs a full status read from the RGA"),
                               tr("Performs a full status read from the RGA"));
    actionReset = tips(make("actionReset", tr("Reset Communications..."), ":/images/reset.png"), QString(),
                       tr("RGA head will be initialized. All error flags and communication buffers will be "
                          "cleared."));
    actionAutoScanOffset = checkable(make("actionAutoScanOffset", tr("Enable Auto Scan &Offset")));
    actionDetectorAutoCal = checkable(make("actionDetectorAutoCal", tr("Enable Detector Auto &Calibration")));
    actionSetupServiceLED = make("actionSetupServiceLED", tr("Set Up Service LE&D..."));
    actionEnableEventStatus = make("actionEnableEventStatus", tr("Enable Event &Status..."));
    actionResetHW = make("actionResetHW", tr("Factory &Reset RGA Settings..."));
    actionUpdateFirmware = make("actionUpdateFirmware", tr("Update RGA Firmware..."));

    actionRun = tips(make("actionRun", tr("&Run"), ":/images/run.png"), tr("Run"), QString());
    actionRunOnce = make("actionRunOnce", tr("Run &Once"), ":/images/run-once.png");
    actionStopScan = make("actionStopScan", tr("&Stop Now"), ":/images/stop.png");
    actionEndScan = make("actionEndScan", tr("Stop at the &End"), ":/images/end.png");
    // These four start greyed out, and a disabled action ignores clicks. Nothing in this function
    // enables them, so that is left to the code that knows whether a run is possible. The loop
    // needs all four pointers, hence its place after their creation.
    for (QAction *run : {actionRun, actionRunOnce, actionStopScan, actionEndScan})
        run->setEnabled(false);
    // The lower-case s belongs to both the member and the object name; a lookup by name must spell
    // it the same way.
    actionstopOnErrors = checkable(make("actionstopOnErrors", tr("Stop on Errors")));
    actionSchedule = make("actionSchedule", tr("Show Trigger Setup"), ":/images/schedule.png");
    actionConfiguration = make("actionConfiguration", tr("Show Scan Settings"), ":/images/level-control.png");
    actionInsertCfgBelow = make("actionInsertCfgBelow", tr("Add &New Step"), ":/images/insert-below-dimgray.png");
    actionDuplicateCfg = make("actionDuplicateCfg", tr("&Duplicate Step"), ":/images/duplicate-dimgray.png");
    actionMoveUpCfg = make("actionMoveUpCfg", tr("Move Step &Up"), ":/images/shift-up-dimgray.png");
    actionMoveDownCfg = make("actionMoveDownCfg", tr("Move Step &Down"), ":/images/shift-down-dimgray.png");
    actionRemoveCfg = make("actionRemoveCfg", tr("Delete Current Step"), ":/images/x-red.png");
    actionSetupSSReading = make("actionSetupSSReading", tr("Set Up Auxiliary Signals..."));
    actionSetupUds = make("actionSetupUds", tr("User-Defined Signals..."));

    actionStartHyv = tips(make("actionStartHyv", tr("Start/Wake"), ":/images/circled-start.png"),
                          tr("Initiates auto START sequence"), tr("Initiates auto START sequence"));
    actionSleepHyv = tips(make("actionSleepHyv", tr("Sleep"), ":/images/moon.png"), tr("Initiates SLEEP mode"),
                          tr("Initiates SLEEP mode"));
    actionStopHyv = tips(make("actionStopHyv", tr("Shut Down"), ":/images/circled-stop.png"),
                         tr("Initiates auto STOP sequence"), tr("Initiates auto STOP sequence"));
    actionBakeHyv = tips(make("actionBakeHyv", tr("System Bake"), ":/images/heating-on.png"), tr("System Bake"),
                         QString());
    actionBakeSettings = make("actionBakeSettings", tr("System &Bake Settings..."));
    // The text names one direction only and the action holds no check state, so the wording is
    // right only while the heaters are off.
    actionToggleHyvSampleHeaters = tips(make("actionToggleHyvSampleHeaters", tr("Turn On Sample Heaters"),
                                             ":/images/hi-heating-on.png"),
                                        tr("Sample Heaters"), QString());
    actionSampleHeaterSettings = make("actionSampleHeaterSettings", tr("&Sample Heater Settings..."));
    // Read from the inside out: the maker creates the action, checkable marks it, tips adds both
    // texts, and the same pointer ends in the member. It starts unchecked, as do the other
    // checkable actions here.
    actionReadHyvMeas = tips(checkable(make("actionReadHyvMeas", tr("Read HYV Measurements"))),
                             tr("Read HYV measurements periodically"), tr("Read HYV measurements periodically"));
    actionEnableAutoSampleValve = tips(checkable(make("actionEnableAutoSampleValve", tr("Enable Auto Sample Valve"))),
                                       QString(), tr("Enable Auto Sample Valve"));
    actionEnableAutoVentValve = tips(checkable(make("actionEnableAutoVentValve", tr("Enable Auto Vent Valve"))),
                                     tr("Enable Auto Vent Valve"), tr("Enable Auto Vent Valve"));
    actionSetupHyvEthernet = make("actionSetupHyvEthernet", tr("Set Up HYV &Ethernet..."), ":/images/network.png");
    actionRefreshHyvStatus = tips(make("actionRefreshHyvStatus", tr("&Refresh Status"), ":/images/refresh.png"),
                                  tr("Refresh component status"), tr("Refresh component status"));

    actionToggleControlPanel = make("actionToggleControlPanel", tr("Show &Control Panel"));
    actionShowStatus = make("actionShowStatus", tr("Show &Status Panel"), ":/images/status.png");
    actionShowHyv = make("actionShowHyv", tr("Show &HYV Status/Control"));
    actionLogFile = make("actionLogFile", tr("View &Logs"));

    actionMassLib = checkable(make("actionMassLib", tr("&Gas Library..."), ":/images/chemistry-book.png"));
    actionMassLibEditor = make("actionMassLibEditor", tr("Edit Gas &Library..."));
    actionEditCommonGases = make("actionEditCommonGases", tr("Edit &Common Gases..."));
    actionEnableAudibleAlarm = checkable(make("actionEnableAudibleAlarm", tr("Enable Audible &Alarm")));
    actionEnablePressureReduction = checkable(make("actionEnablePressureReduction",
                                                   tr("Enable Pressure Reduction Scaling")));
    actionPressureReductionSettings = make("actionPressureReductionSettings", tr("Pressure Reduction Settings..."));
    actionNetworkSetup = make("actionNetworkSetup", tr("Set Up RGA &Ethernet..."), ":/images/network.png");
    actionTerminal = checkable(make("actionTerminal", tr("RGA &Terminal (advanced mode)"), ":/images/console.png"));

    actionHelpIndex = make("actionHelpIndex", tr("&Index"));
    actionQuickHelp = make("actionQuickHelp", tr("&Quick Help"), ":/images/ui-controls-quick-view-thumbnail.png");
    actionKvbHome = make("actionKvbHome", tr("&KVB Home Page"));
    actionCheckUpdates = make("actionCheckUpdates", tr("Check for Updates"));
    actionAboutVapomon = make("actionAboutVapomon", tr("&About KVB Vapomon"));

    // Central area: tab widget and the hide button beside it.
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    // Zero sets no minimum of its own, which leaves the lower limit to the layout and its
    // children.
    centralWidget->setMinimumSize(0, 0);
    // Passing the widget to the constructor also installs the layout on it, so no setLayout call
    // follows.
    horizontalLayout = new QHBoxLayout(centralWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(1);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    tabWidget = new QTabWidget(centralWidget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // Expanding in both directions lets the tabs take the spare width, while the button's
    // container beside them keeps to its size hint.
    tabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // With the layout's spacing of 1 and no margins, the central area cannot be squeezed below 250
    // + 1 + the width of the button's container while both are visible.
    tabWidget->setMinimumWidth(250);
    tabWidget->setTabPosition(QTabWidget::South);
    tabWidget->setElideMode(Qt::ElideRight);
    tabWidget->setMovable(false);
    // Created without a parent; addTab below takes it over, and from then on the tab widget
    // deletes it.
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    tabWidget->addTab(tab, tr("Tab 1"));
    horizontalLayout->addWidget(tabWidget);
    showHideContainer = new QWidget(centralWidget);
    showHideContainer->setObjectName(QStringLiteral("showHideContainer"));
    horizontalLayout_2 = new QHBoxLayout(showHideContainer);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    showHideButton = new QToolButton(showHideContainer);
    showHideButton->setObjectName(QStringLiteral("showHideButton"));
    // A click on the button leaves the keyboard focus where it was, for example in a field being
    // edited.
    showHideButton->setFocusPolicy(Qt::NoFocus);
    showHideButton->setAutoRaise(true);
    // Arrow, text and both tips describe the state with the panel shown. Code that hides the panel
    // has to change them together, or they contradict each other.
    showHideButton->setArrowType(Qt::LeftArrow);
    // Not drawn while the arrow is set and the button keeps its default icon-only style.
    showHideButton->setText(QStringLiteral("<"));
    showHideButton->setToolTip(tr("Hide panel"));
    showHideButton->setStatusTip(tr("Hide panel"));
    horizontalLayout_2->addWidget(showHideButton, 0, Qt::AlignTop);
    horizontalLayout->addWidget(showHideContainer, 0, Qt::AlignLeft);
    // The window takes ownership here and would delete a central widget set earlier.
    window->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuFile = menu(menuBar, "menuFile", tr("&File"));
    // The File menu owns this submenu and the next, but they appear in it only where their
    // menuAction() is added below.
    menuEcholab = menu(menuFile, "menuEcholab", tr("Echolab"));
    // Left empty here. MainWindow::loadRecentCfgFiles clears and refills it with at most 20
    // entries, the first nine with the digits 1 to 9 as access keys.
    menuRecentCfgs = menu(menuFile, "menuRecentCfgs", tr("&Recent Configurations"));
    menuProbe = menu(menuBar, "menuProbe", tr("&Probe"));
    menuECU = menu(menuBar, "menuECU", tr("&ECU"));
    menuEcuAdvanced = menu(menuECU, "menuEcuAdvanced", tr("&Advanced"));
    menuScan = menu(menuBar, "menuScan", tr("&Scan"));
    menuMoveCfg = menu(menuScan, "menuMoveCfg", tr("&Move Steps"));
    menuHYV = menu(menuBar, "menuHYV", tr("HYV"));
    menuView = menu(menuBar, "menuView", tr("&View"));
    // The spelling of member and object name agree; keep both when searching for it.
    menuUtililies = menu(menuBar, "menuUtililies", tr("&Utilities"));
    menuHelp = menu(menuBar, "menuHelp", tr("&Help"));
    window->setMenuBar(menuBar);

    mainToolBar = new QToolBar(window);
    // QMainWindow::saveState and restoreState recognise a tool bar by its object name, so changing
    // it loses the saved position. The bar gets no buttons in this function.
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);
    // Shows the status tips set above while the pointer rests on an action.
    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    // The order of this list is the order of the menus in the bar. Submenus are left out on
    // purpose of placement: they hang in their parent menus below.
    for (QMenu *top : {menuFile, menuProbe, menuECU, menuScan, menuHYV, menuView, menuUtililies, menuHelp})
        menuBar->addAction(top->menuAction());

    // From here on, the order of the calls is the order of the entries on screen. An action may
    // sit in several menus or bars at once, since adding it does not change its owner.
    menuFile->addAction(actionNewRga);
    menuFile->addSeparator();
    menuFile->addAction(actionConnect);
    menuFile->addAction(actionDisconnect);
    menuFile->addAction(menuEcholab->menuAction());
    menuEcholab->addAction(actionStartEcholab);
    menuEcholab->addAction(actionStopEcholab);
    menuFile->addSeparator();
    menuFile->addAction(actionOpen);
    menuFile->addAction(actionLoadCfg);
    menuFile->addAction(menuRecentCfgs->menuAction());
    menuFile->addSeparator();
    menuFile->addAction(actionSaveAs);
    menuFile->addSeparator();
    menuFile->addAction(actionPreferences);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);

    menuProbe->addAction(actionToggleFilament);
    menuProbe->addAction(actionToggleCem);
    menuProbe->addSeparator();
    menuProbe->addAction(actionIonizerSettings);
    menuProbe->addSeparator();
    menuProbe->addAction(actionPeakTuning);
    menuProbe->addAction(actionSensitivityTuning);
    menuProbe->addAction(actionCemTuning);
    menuProbe->addAction(actionLeakRateTuning);
    menuProbe->addSeparator();
    menuProbe->addAction(actionDegas);

    menuECU->addAction(actionCalibrateDetector);
    menuECU->addAction(actionCalibrateElectronics);
    menuECU->addSeparator();
    menuECU->addAction(actionSetupIO);
    menuECU->addSeparator();
    // Adds the submenu as a single entry. Its content may follow later, as it does below, because
    // the entry refers to the menu and not to a copy of its actions.
    menuECU->addAction(menuEcuAdvanced->menuAction());
    menuECU->addSeparator();
    menuECU->addAction(actionStatusRefresh);
    menuECU->addSeparator();
    menuECU->addAction(actionReset);
    menuEcuAdvanced->addAction(actionAutoScanOffset);
    menuEcuAdvanced->addSeparator();
    menuEcuAdvanced->addAction(actionDetectorAutoCal);
    menuEcuAdvanced->addSeparator();
    menuEcuAdvanced->addAction(actionSetupServiceLED);
    menuEcuAdvanced->addAction(actionEnableEventStatus);
    menuEcuAdvanced->addSeparator();
    menuEcuAdvanced->addAction(actionResetHW);
    menuEcuAdvanced->addAction(actionUpdateFirmware);

    menuScan->addAction(actionRun);
    menuScan->addAction(actionRunOnce);
    menuScan->addAction(actionStopScan);
    menuScan->addAction(actionEndScan);
    menuScan->addSeparator();
    menuScan->addAction(actionstopOnErrors);
    menuScan->addSeparator();
    menuScan->addAction(actionSchedule);
    menuScan->addSeparator();
    menuScan->addAction(actionConfiguration);
    menuScan->addAction(actionInsertCfgBelow);
    menuScan->addAction(actionDuplicateCfg);
    // The submenu takes its place between duplicating and deleting a step; the two calls after it
    // fill the submenu, not the Scan menu.
    menuScan->addAction(menuMoveCfg->menuAction());
    menuMoveCfg->addAction(actionMoveUpCfg);
    menuMoveCfg->addAction(actionMoveDownCfg);
    menuScan->addAction(actionRemoveCfg);
    menuScan->addSeparator();
    menuScan->addAction(actionSetupSSReading);
    menuScan->addAction(actionSetupUds);

    menuHYV->addAction(actionStartHyv);
    menuHYV->addAction(actionSleepHyv);
    menuHYV->addAction(actionStopHyv);
    menuHYV->addSeparator();
    menuHYV->addAction(actionBakeHyv);
    menuHYV->addAction(actionBakeSettings);
    menuHYV->addAction(actionToggleHyvSampleHeaters);
    menuHYV->addAction(actionSampleHeaterSettings);
    menuHYV->addSeparator();
    menuHYV->addAction(actionReadHyvMeas);
    menuHYV->addSeparator();
    menuHYV->addAction(actionEnableAutoSampleValve);
    menuHYV->addAction(actionEnableAutoVentValve);
    menuHYV->addSeparator();
    menuHYV->addAction(actionSetupHyvEthernet);
    menuHYV->addSeparator();
    menuHYV->addAction(actionRefreshHyvStatus);

    menuView->addAction(actionToggleControlPanel);
    menuView->addSeparator();
    menuView->addAction(actionShowStatus);
    menuView->addAction(actionShowHyv);
    menuView->addSeparator();
    menuView->addAction(actionLogFile);
    // Nothing follows it in this function. Qt by default hides a separator at the end of a menu,
    // so it shows only once other code appends entries, which it then sets apart.
    menuView->addSeparator();

    menuUtililies->addAction(actionMassLib);
    menuUtililies->addAction(actionMassLibEditor);
    menuUtililies->addSeparator();
    menuUtililies->addAction(actionEditCommonGases);
    menuUtililies->addSeparator();
    menuUtililies->addAction(actionEnableAudibleAlarm);
    menuUtililies->addSeparator();
    menuUtililies->addAction(actionEnablePressureReduction);
    menuUtililies->addAction(actionPressureReductionSettings);
    menuUtililies->addSeparator();
    menuUtililies->addAction(actionNetworkSetup);
    menuUtililies->addSeparator();
    menuUtililies->addAction(actionTerminal);

    menuHelp->addAction(actionHelpIndex);
    menuHelp->addAction(actionQuickHelp);
    menuHelp->addAction(actionKvbHome);
    menuHelp->addSeparator();
    menuHelp->addAction(actionCheckUpdates);
    menuHelp->addAction(actionAboutVapomon);
}
