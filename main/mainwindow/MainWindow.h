#pragma once

#include <QIcon>
#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "instrument/Device.h"

class ConfigurationAccordion;
class ConfigurationManager;
class ConnectionManager;
class ContextHelp;
class DeviceProxy;
class DockHost;
class DockManager;
class FileManager;
class HelpMapper;
class HyvDataManager;
class HyvFileManager;
class HyvPlotDock;
class HyvStatusPane;
class Preferences;
class ProgressDialog;
class QDockWidget;
class QMenu;
class QTimer;
class RegistryManager;
class ScanDataManager;
class SideBar;
class StatusManager;
class StatusPane;
class UdsDataManager;
class AlarmPlayer;
class QProcess;
class ToolDialogs;
class DataFileAccess;
class MassLibDock;
class MassLibEditor;
class TerminalDock;
class UdsDock;
struct MainWindowForm;

// Titles of the control panel's tabs; tabs are found by their text.
QString scanSettingsTabTitle();
QString statusTabTitle();
QString hyvTabTitle();
QString peakTuningTabTitle();

// The default common-gas table: mass -> name.
const QMap<double, QString> &defaultCommonGases();

// The tab widget's least width on a screen of the given available width.
int tabWidgetMinimumWidth(int availableWidth);

// The program's one main window. It sets the application identity, reads the
// command line, creates every long-lived object in a fixed order and hands
// each the objects it needs.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(int &argc, char **argv, QWidget *parent = nullptr);
    ~MainWindow() override;

    static MainWindow *instance();

    // Switches the filament when its present state differs.
    void setFilamentOn(bool on);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Before a command replaces the scan data: true to go on.
    bool confirmDiscardUntitledData();
    // The closing question about unsaved scan data; true to close.
    bool confirmExitWithUnsavedData(const QString &intro);
    // The device facade announced a filament switch: the flag stays set
    // until 30 s after the last switch.
    void onTogglingFilament(bool on);
    bool isFilamentToggling() const { return m_filamentToggling; }
    void showHyvWelcomeNote();
    void startAlarmPlayer();
    // Before a run: the alarm sound exists only for runs with a
    // pressure-versus-time step.
    void onPreScan();
    void applyAlarmAudioFilePreferences(const QString &waveFile);
    AlarmPlayer *alarmPlayer() const { return m_alarmPlayer; }
    // Appends the hint texts that belong to a device status code.
    static void appendErrorHints(uint code, QString &text);
    // The right dock area: its size, storing it, and giving its docks a width.
    QSize dockAreaSize() const;
    void saveDockAreaSize();
    void setRightDockWidth(int width);

    // Callbacks of message boxes with a "do not show again" check box; they
    // act only when the box was accepted with its check box ticked.
    // Stores true in the settings cache under the box's object name.
    static void rememberCheckBoxChoice(QObject *box);
    // Silences the instrument status code named by the box's object name.
    static void rememberSuppressedCode(QObject *box);

    // Status codes whose box the user silenced; kept until the program ends.
    static inline QList<unsigned int> suppressedNotificationCodes;
    // Prompts silenced until the program ends (1: the unsaved-data question).
    static inline QList<int> suppressedSessionPrompts;

    // The name of the first common gas within mass +- tolerance (both edges
    // inside), or empty.
    QString commonGasNameAt(double mass, double tolerance) const;
    const QMap<double, QString> &commonGases() const { return *m_commonGases; }
    bool isAudibleAlarmEnabled() const;
    bool isTabWidgetVisible() const;
    bool isRunInProgress() const;
    // The rules of the two set-up entries, which the mass tables' menus share.
    bool canSetUpAuxiliarySignals() const;
    bool canSetUpIO() const;
    QString lastDataFileLocation() const;
    // The preferences' gas-library file; a relative path is taken from the
    // program's folder.
    QString gasLibFilePath() const;
    // Opens the leak-rate tuning exactly as its menu entry does.
    void triggerLeakRateTuning();
    void setLastDataFileLocation(const QString &filePath);
    // Reads a data file into this window by the ending of its name: run data,
    // or a document or single-scan file of the earlier software. 0, 2 when
    // the user cancelled, else the code whose message was shown.
    int loadDataFile(const QString &path);
    // The data files behind the file commands; tests hand in a double.
    void setDataFileAccess(std::unique_ptr<DataFileAccess> access);
    // Index of the first control-panel tab with exactly this text; -1 when none.
    int tabIndex(const QString &title) const;
    TerminalDock *terminalDock() const;
    MassLibDock *massLibDock() const;
    MassLibEditor *massLibEditor() const;
    UdsDock *udsDock() const;
    void selectTab(const QString &title);
    // Appends a sub-menu to a main menu: 0 File, 1 Scan, 2 View, 3 Utilities,
    // 4 Probe, 5 ECU, 6 HYV; other indexes do nothing. Not taken over.
    void addSubMenu(int index, QMenu *menu);

    // Dock placement on the right side (MainWindowDocks.cpp).
    QDockWidget *visibleRightDockWidget() const;
    void addRightDockWidget(QDockWidget *dock);
    void removeAndDeleteDockWidget(QDockWidget *dock);
    void updateEmptyDockVisibility();

    // The modal tool dialogs the commands open; replaceable by tests.
    ToolDialogs *toolDialogs() const { return m_toolDialogs.get(); }
    void setToolDialogs(std::unique_ptr<ToolDialogs> dialogs);
    // Shortens the command waits (sensitivity-tuning polls, the simulator's
    // stop) for tests; 1 is real time.
    void setCommandTimeScale(double scale) { m_commandTimeScale = scale; }
    // The simulator's program beside this program; tests may name another.
    static QString echolabProgramPath();
    static void setEcholabProgramPath(const QString &path) { s_echolabProgramPath = path; }
    QProcess *simulatorProcess() const { return m_simulatorProcess; }

    // Instrument commands that other subsystems call.
    void openIOSetupTab(int tab);
    // Status reports of the instrument, by severity.
    void notifyV00Status(const QString &info);
    void notifyZ20Status(const QString &info);
    void showRgaError(const QString &text, uint code, bool stop);
    void showRgaCriticalError(const QString &text, uint code);
    void showRgaWarning(const QString &text, uint code);
    void askFilamentOverpressureBypass(const QString &message, uint code);
    // The event-enable register values last set on a series Z20 RGA.
    static inline QList<int> eventEnableValues {12704, 51198, 15, 1, 65, 141, 224, 31, 33007, 39};

    MainWindowForm *form() const { return m_ui; }
    DeviceProxy *deviceProxy() const { return m_deviceProxy; }
    RegistryManager *registryManager() const { return m_registryManager; }
    Preferences *preferences() const { return m_preferences; }
    ConnectionManager *connectionManager() const { return m_connectionManager; }
    ConfigurationManager *configurationManager() const { return m_configurationManager; }
    ScanDataManager *scanDataManager() const { return m_scanDataManager; }
    UdsDataManager *udsDataManager() const { return m_udsDataManager; }
    HyvDataManager *hyvDataManager() const { return m_hyvDataManager; }
    StatusManager *statusManager() const { return m_statusManager; }
    DockManager *dockManager() const { return m_dockManager; }
    FileManager *fileManager() const { return m_fileManager; }
    HyvFileManager *hyvFileManager() const { return m_hyvFileManager; }
    SideBar *sideBar() const { return m_sideBar; }
    ConfigurationAccordion *configurationAccordion() const { return m_configurationAccordion; }
    StatusPane *statusPane() const { return m_statusPane; }
    HyvStatusPane *hyvStatusPane() const { return m_hyvStatusPane; }
    HyvPlotDock *hyvPlotDock() const { return m_hyvPlotDock; }
    ProgressDialog *progressDialog() const { return m_progressDialog; }
    // The program file that new windows of this program start from.
    QString programPath() const { return m_programPath; }
    bool isStartingUp() const { return m_startingUp; }
    bool stopScanOnErrors() const { return m_stopScanOnErrors; }

Q_SIGNALS:
    void commonGasesUpdated();

public Q_SLOTS:
    // Menu refresh, each on its menu's aboutToShow.
    void setMenuFile();
    void setMenuProbe();
    void setMenuECU();
    void setMenuECUAdvanced();
    void setMenuScan();
    void setMenuHYV();
    void setMenuView();
    void setMenuUtilities();
    void setMenuHelp();
    void setFilamentMenuItemName(double emissionCurrent);
    void setCemMenuItemName(int cemVoltage);
    void onSideBarButtonChanged(int buttonId, QIcon icon, QString buttonText);
    void onSideBarButtonStateChanged(int buttonId, bool enabled);
    void showHideControlPanel();
    // The connect dialog and the disconnect road (MainWindowConnections.cpp).
    void openConnections();
    void disconnectDevice();
    void controlHwOnDisconnect();
    // Points the status manager at the live instrument and run configuration,
    // from which the run file's header is written.
    void restoreCentralWidgetDefaultSize();
    void showConfigurationPanel();
    void showSchedulePanel();
    void enableOnlyStatusTab();
    // Before a run or a connection: offers to save the last run's data when
    // they exist only in the temporary file; Save As... and Cancel stop the
    // caller. A named file gets its changed views saved.
    void saveFileOnRequest(bool &continued);
    // Rewrites the open data file under its own name; false when it failed.
    bool saveCurrentFile();
    // Saves the run data under a name the user chooses; true when saved.
    bool saveFileAs();
    void setAlarmAudio(bool on);
    // Reactions to the instrument and the window title.
    void onRgaConnected();
    void onRgaDisconnected();
    void onRgaFullStatusReady();
    void onRgaIdMismatched(const QString &id);
    void onHyvConnected();
    void onHyvDisconnected();
    void onHyvFullStatusReady();
    void onRunEnded();
    void onScanSettingsModified();
    void updateWindowTitle();
    void setConfigFileInWindowTitle(const QString &fileName = QString());
    void setConfigFileInWindowTitle(bool modified);
    void clearConfigFileInWindowTitle();
    // The control panel's tabs and the dock tabs follow each other.
    void onTabBarChanged(int index);
    void onTabifiedDockWidgetActivated(QDockWidget *dock);
    void onHyvPlotDockShowed(bool checked);
    void onHyvPlotDockClosed();
    // Data files and configurations (MainWindowFiles.cpp).
    void openFile();
    void loadConfig();
    void loadRecentConfig();
    void loadRecentCfgFiles();
    void loadViewData(QJsonObject view);
    void saveViewData(QJsonObject &view);
    // Tool docks and panes (MainWindowTools.cpp).
    void toggleMassLib(bool checked);
    void onMassLibDestroyed();
    void toggleMassLibEditor();
    void onMassLibEditorDestroyed();
    void toggleTerminal(bool checked);
    void onTerminalDestroyed();
    void createUdsDock();
    void openUdsDock();
    void onUdsDockShowed(bool checked);
    void onUdsDockClosed();
    void onFileDataAvailable();
    void togglePeakTuning(bool checked);

    // Instrument commands and tool dialogs.
    void degas();
    void calibrateDetector();
    void tuneCem();
    void tuneSensitivity();
    void tuneLeakRate();
    void openElectronicsCalibration();
    void openIonizerSettings();
    void openIOSetup();
    void openSSQuerySetup();
    void openServiceLEDSetup();
    void openEventEnableSetup();
    void openRgaEthernetSetup();
    void openPreferences();
    void openLogFile();
    void updateRgaFirmware();
    void refreshRgaStatus();
    void resetRgaComm();
    void resetRgaHw();
    void enableAutoScanOffset(bool enabled);
    void enableDetectorAutoCal(bool enabled);
    void setStopScanOnErrors(bool on);
    void togglePressureReduction(bool enabled);
    void editPressureReductionSettings();
    void editCommonGases();
    void showQuickHelp();
    // HYV commands.
    void startHyv();
    void stopHyv();
    void turnHyvIdle();
    void toggleHyvSystemBake();
    void toggleHyvSampleHeaters();
    void openHyvBakeSettings();
    void openHyvHeaterSettings();
    void refreshHyvStatus();
    void enableAutoVentValve(bool enabled);
    void enableAutoSampleValve(bool enabled);
    void openHyvEthernetSetup();
    // Instrument errors and status notices.
    void onDeviceError(MsgCode code, QString info);
    void onConnectionError(QString msg);
    void onScriptStalled(const QString &line, const QString &why);
    // The simulator and a further window.
    void startEcholab();
    void stopEcholab();
    void onEcholabError(int err);
    void startNewApp();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void connectFileManager();
    void installDockHost();
    void releaseDockHost();
    void loadCommonGases();
    void makeConnections();
    void makeMenuConnections();
    void makeEditorConnections();
    void limitTabWidgetWidth();
    void tellUnsavedSettings(const QString &file, const QString &reason);
    // A page of the control panel, or what a scrolling page shows.
    bool isTabPage(const QObject *object) const;
    void armStartUp();
    void armStartUpConnections();
    void openStartUpFileOnceShown(const QString &file, int waitedMs);
    void logPlatform() const;
    void connectInstrumentReactions();
    void makeCommandConnections();
    // The confirmed HYV commands: refused during a scan, else asked.
    void confirmHyvCommand(const QString &title, const QString &question, const std::function<void()> &command);
    // Waits in slices until done() or the scaled bound; true when done.
    bool pollUntil(const std::function<bool()> &done, int polls, int intervalMs);
    bool hasMessageBox(uint code) const;
    bool isPanelShown() const;
    // Shows the panel on its "Scan Settings" tab; false when there is none.
    bool showScanSettingsTab();
    int storedCentralWidth(int fallback) const;
    QString currentDataFileBaseName() const;
    // The scan data live only in the temporary file of this window's run.
    bool holdsUntitledRun() const;
    // Scan data no named file holds: an untitled run, or cycles its file
    // could not take.
    bool holdsUnsavedData() const;
    // The parent of a command's questions and boxes: the modal dialog whose
    // command it is (the connections dialog asks to save before it
    // connects), else this window. Under a modal dialog a box would take no
    // input.
    QWidget *boxParent();
    bool hasUnsavedViewChanges() const;
    bool hasPeakTab() const;
    // The terms of the menus' rules, each computed here only: the entries'
    // enabled states and the commands reached by other roads read them.
    bool isRgaIdle() const;
    bool isPeakTuningOn() const;
    bool canLoadConfiguration() const;
    bool canEditSteps() const;
    bool canSetUpRgaEthernet() const;
    // Keeps the enabled state of every menu entry that a rule disables
    // current whenever a state the rules read changes.
    void connectEntryStates();
    void updateEntryStates();
    void enableFileEntries();
    void enableProbeEntries();
    void enableEcuEntries();
    void enableEcuAdvancedEntries();
    void enableScanEntries();
    void enableHyvEntries();
    void enableUtilitiesEntries();
    void loadConfigFrom(const QString &path, bool fromDialog);
    void makeToolConnections();

    const int m_centralWidgetMaxWidth = 1000;
    MainWindowForm *m_ui = nullptr;
    ContextHelp *m_contextHelp = nullptr;
    HelpMapper *m_helpMapper = nullptr;
    QMap<double, QString> *m_commonGases = nullptr;
    ProgressDialog *m_progressDialog = nullptr;
    DeviceProxy *m_deviceProxy = nullptr;
    RegistryManager *m_registryManager = nullptr;
    Preferences *m_preferences = nullptr;
    ConnectionManager *m_connectionManager = nullptr;
    ConfigurationManager *m_configurationManager = nullptr;
    ScanDataManager *m_scanDataManager = nullptr;
    UdsDataManager *m_udsDataManager = nullptr;
    HyvDataManager *m_hyvDataManager = nullptr;
    StatusManager *m_statusManager = nullptr;
    DockManager *m_dockManager = nullptr;
    DockHost *m_dockHost = nullptr;
    FileManager *m_fileManager = nullptr;
    HyvFileManager *m_hyvFileManager = nullptr;
    SideBar *m_sideBar = nullptr;
    ConfigurationAccordion *m_configurationAccordion = nullptr;
    StatusPane *m_statusPane = nullptr;
    HyvStatusPane *m_hyvStatusPane = nullptr;
    HyvPlotDock *m_hyvPlotDock = nullptr;
    std::unique_ptr<DataFileAccess> m_dataFiles;
    QPointer<MassLibDock> m_massLibDock;
    QPointer<MassLibEditor> m_massLibEditor;
    QPointer<TerminalDock> m_terminalDock;
    QPointer<UdsDock> m_udsDock;
    QString m_programPath;
    bool m_startingUp = true;
    // The first show fitted the window into the screen.
    bool m_connectAfterShow = false;
    // A close is being handled (its questions or a failed save's message
    // may be open): nothing the start-up planned opens over it.
    bool m_closing = false;
    // A message of a save that failed waits for the event loop.
    bool m_unsavedSettingsTold = false;
    bool m_welcomeNoteAfterShow = false;
    QTimer *m_centralRestoreTimer = nullptr;
    bool m_stopScanOnErrors = true;
    // The link's silence (LinkSilence::number) that a box told already.
    quint64 m_toldSilence = 0;
    AlarmPlayer *m_alarmPlayer = nullptr;
    bool m_filamentToggling = false;
    QTimer *m_filamentToggleTimer = nullptr;
    std::unique_ptr<ToolDialogs> m_toolDialogs;
    double m_commandTimeScale = 1.0;
    QProcess *m_simulatorProcess = nullptr;
    static inline QString s_echolabProgramPath;
};
