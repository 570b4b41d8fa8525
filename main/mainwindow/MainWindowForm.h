/*
 * Gathers the pointers to the main window's widgets, menus and actions in one plain struct, so
 * that the window's code can reach them as members. They start as null, so setupUi has to run
 * before code follows one of them. After that the struct only hands them out: the window's methods
 * connect to the signals of the actions and work on the tab widget through these pointers.
 */
#pragma once

// Forward declarations are enough here because the struct holds nothing but pointers. A source
// file that calls into one of these classes must include its Qt header itself, as
// MainWindowInstrument.cpp does with QTabWidget.
class QAction;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

// The main window's form: menu bar, actions, the central tab area with its
// hide button, tool bar and status bar. Built once on the window, which owns
// every widget and action through Qt parenthood; each is reachable by its
// object name.
struct MainWindowForm
{
    // The struct has no destructor and frees nothing. Destroying it leaves the widgets with the
    // window, while destroying the window leaves these pointers dangling, so they must not be used
    // after the window is gone.
    void setupUi(QMainWindow *window);

    QWidget *centralWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    // The instrument code finds a page by comparing its tab text with a title function, not by a
    // fixed index. A changed tab title therefore has to stay equal to what that function returns.
    QTabWidget *tabWidget = nullptr;
    QWidget *tab = nullptr;
    QWidget *showHideContainer = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QToolButton *showHideButton = nullptr;
    QMenuBar *menuBar = nullptr;
    QToolBar *mainToolBar = nullptr;
    QStatusBar *statusBar = nullptr;

    QMenu *menuFile = nullptr;
    QMenu *menuEcholab = nullptr;
    QMenu *menuRecentCfgs = nullptr;
    QMenu *menuProbe = nullptr;
    QMenu *menuECU = nullptr;
    QMenu *menuEcuAdvanced = nullptr;
    QMenu *menuScan = nullptr;
    QMenu *menuMoveCfg = nullptr;
    QMenu *menuHYV = nullptr;
    QMenu *menuView = nullptr;
    QMenu *menuUtililies = nullptr;
    QMenu *menuHelp = nullptr;

    // File
    QAction *actionNewRga = nullptr;
    QAction *actionConnect = nullptr;
    QAction *actionDisconnect = nullptr;
    QAction *actionStartEcholab = nullptr;
    QAction *actionStopEcholab = nullptr;
    QAction *actionOpen = nullptr;
    QAction *actionLoadCfg = nullptr;
    QAction *actionSaveAs = nullptr;
    QAction *actionPreferences = nullptr;
    QAction *actionExit = nullptr;
    // Probe
    QAction *actionToggleFilament = nullptr;
    QAction *actionToggleCem = nullptr;
    QAction *actionIonizerSettings = nullptr;
    QAction *actionPeakTuning = nullptr;
    QAction *actionSensitivityTuning = nullptr;
    QAction *actionCemTuning = nullptr;
    QAction *actionLeakRateTuning = nullptr;
    QAction *actionDegas = nullptr;
    // ECU
    QAction *actionCalibrateDetector = nullptr;
    QAction *actionCalibrateElectronics = nullptr;
    QAction *actionSetupIO = nullptr;
    QAction *actionStatusRefresh = nullptr;
    QAction *actionReset = nullptr;
    QAction *actionAutoScanOffset = nullptr;
    QAction *actionDetectorAutoCal = nullptr;
    QAction *actionSetupServiceLED = nullptr;
    QAction *actionEnableEventStatus = nullptr;
    QAction *actionResetHW = nullptr;
    QAction *actionUpdateFirmware = nullptr;
    // Scan
    QAction *actionRun = nullptr;
    QAction *actionRunOnce = nullptr;
    QAction *actionStopScan = nullptr;
    QAction *actionEndScan = nullptr;
    QAction *actionstopOnErrors = nullptr;
    // This action and actionConfiguration are connected through triggered, which a user's click or
    // trigger() emits but setChecked() does not.
    QAction *actionSchedule = nullptr;
    QAction *actionConfiguration = nullptr;
    QAction *actionInsertCfgBelow = nullptr;
    QAction *actionDuplicateCfg = nullptr;
    QAction *actionMoveUpCfg = nullptr;
    QAction *actionMoveDownCfg = nullptr;
    QAction *actionRemoveCfg = nullptr;
    QAction *actionSetupSSReading = nullptr;
    QAction *actionSetupUds = nullptr;
    // HYV
    QAction *actionStartHyv = nullptr;
    QAction *actionSleepHyv = nullptr;
    QAction *actionStopHyv = nullptr;
    QAction *actionBakeHyv = nullptr;
    QAction *actionBakeSettings = nullptr;
    QAction *actionToggleHyvSampleHeaters = nullptr;
    QAction *actionSampleHeaterSettings = nullptr;
    QAction *actionReadHyvMeas = nullptr;
    QAction *actionEnableAutoSampleValve = nullptr;
    QAction *actionEnableAutoVentValve = nullptr;
    QAction *actionSetupHyvEthernet = nullptr;
    QAction *actionRefreshHyvStatus = nullptr;
    // View
    QAction *actionToggleControlPanel = nullptr;
    QAction *actionShowStatus = nullptr;
    QAction *actionShowHyv = nullptr;
    QAction *actionLogFile = nullptr;
    // Utilities
    QAction *actionMassLib = nullptr;
    QAction *actionMassLibEditor = nullptr;
    QAction *actionEditCommonGases = nullptr;
    // Connected through toggled, so a change of the check state made in code also reaches
    // MainWindow::setAlarmAudio, just as a click does.
    QAction *actionEnableAudibleAlarm = nullptr;
    QAction *actionEnablePressureReduction = nullptr;
    QAction *actionPressureReductionSettings = nullptr;
    QAction *actionNetworkSetup = nullptr;
    QAction *actionTerminal = nullptr;
    // Help
    QAction *actionHelpIndex = nullptr;
    QAction *actionQuickHelp = nullptr;
    QAction *actionKvbHome = nullptr;
    QAction *actionCheckUpdates = nullptr;
    QAction *actionAboutVapomon = nullptr;
};
