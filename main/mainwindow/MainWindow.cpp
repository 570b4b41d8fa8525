#include "MainWindow.h"
#include "SuiteConfig.h"
#include "MainWindowPlotHost.h"

#include "DataFileAccess.h"
#include "MainWindowForm.h"
#include "NumberFields.h"
#include "ProgramLauncher.h"
#include "SideBar.h"
#include "ToolDialogs.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "docks/DockManager.h"
#include "docks/TerminalDock.h"
#include "foundation/AdvancedIni.h"
#include "foundation/ArgvParser.h"
#include "foundation/FollowedPreference.h"
#include "foundation/HelpMapper.h"
#include "foundation/KeychainSecretStore.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "foundation/SettingsFile.h"
#include "foundation/RegistryManager.h"
#include "foundation/ScreenFit.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SmallWidgets.h"
#include "foundation/ValueTexts.h"
#include "gaslibrary/CommonGasesEditor.h"
#include "gaslibrary/GasLibrary.h"
#include "gaslibrary/MassLibDock.h"
#include "gaslibrary/MassLibEditor.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvFileManager.h"
#include "hyvpanels/HyvPlotDock.h"
#include "hyvpanels/HyvStatusPane.h"
#include "instrument/RgaZ20.h"
#include "prefalarms/AlarmHost.h"
#include "prefalarms/AlarmPlayer.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunHooks.h"
#include "scan/ScanDataManager.h"
#include "statusio/StatusManager.h"
#include "statusio/StatusPane.h"
#include "uds/UdsDataManager.h"
#include "uds/UdsDock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {
MainWindow *s_mainWindow = nullptr;
const QString kHomePage = QStringLiteral("https://www.velmora.com");
} // namespace

QString scanSettingsTabTitle()
{
    return MainWindow::tr("Scan Settings");
}

QString statusTabTitle()
{
    return MainWindow::tr("Status");
}

QString hyvTabTitle()
{
    return MainWindow::tr("HYV");
}

QString peakTuningTabTitle()
{
    return MainWindow::tr("Peak Tuning");
}

const QMap<double, QString> &defaultCommonGases()
{
    return CommonGasesEditor::defaultGases();
}

int tabWidgetMinimumWidth(int availableWidth)
{
    return std::clamp(int(availableWidth * 0.08), 220, 300);
}

MainWindow::MainWindow(int &argc, char **argv, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(new MainWindowForm)
{
    s_mainWindow = this;
    m_programPath = ProgramLauncher::programPath(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString());
    qRegisterMetaType<ConnectionStatus>();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VAPOMON_VERSION));
    ArgvParser::instance()->parse(argc, argv);
    // Names the launcher entry (packaging/*.desktop) that the desktop shows
    // the windows under; the HYV mode has one of its own.
    QGuiApplication::setDesktopFileName(ArgvParser::isHyv()
                                            ? QStringLiteral("com.velmora.vapomon.hyv")
                                            : QStringLiteral("com.velmora.vapomon"));

    // Every window of the program, dialogs and boxes included, comes on the
    // screen by one rule.
    placeWindowsOnScreen();
    m_ui->setupUi(this);
    // Docks and contents that ask for more room than the screen has are
    // squeezed rather than make the window taller or wider than the screen.
    keepLeastSizeOnScreen(this);
    m_ui->tabWidget->setFocusPolicy(Qt::StrongFocus);
    m_ui->centralWidget->setMaximumWidth(m_centralWidgetMaxWidth);
    m_ui->mainToolBar->hide();
    setContextMenuPolicy(Qt::NoContextMenu);
    QApplication::setWindowIcon(QIcon(ArgvParser::isHyv() ? QStringLiteral(":images/hyv.png")
                                                          : QStringLiteral(":images/analog-scan.png")));
    setWindowTitle(applicationTitle());
    ensureAdvancedIni();
    loadAdvancedIni(&RgaZ20::isNumericQuery);

    m_contextHelp = new ContextHelp(this);
    m_helpMapper = new HelpMapper(this, QApplication::instance());
    m_commonGases = new QMap<double, QString>;
    m_progressDialog = new ProgressDialog(this);
    m_toolDialogs = std::make_unique<ToolDialogs>();
    m_deviceProxy = new DeviceProxy(this);
    Prompts::setWindow(this);
    RunHooks::setFilamentSwitch([this](bool on) { setFilamentOn(on); });
    m_registryManager = new RegistryManager(
        std::make_unique<KeychainSecretStore>(QCoreApplication::applicationName()), this);
    m_preferences = m_registryManager->preferences();
    SettingsFile::setUnsavedTeller(
        [this](const QString &file, const QString &reason) { tellUnsavedSettings(file, reason); });
    m_connectionManager = new ConnectionManager(this, m_deviceProxy, m_registryManager);
    m_configurationManager = new ConfigurationManager(m_deviceProxy, m_registryManager, this);
    // Before the scan data manager: at a run's start the status manager takes
    // the live run before the run file's header is written from it.
    m_statusManager = new StatusManager(m_deviceProxy, m_connectionManager, m_configurationManager, this);
    m_scanDataManager = new ScanDataManager(m_deviceProxy, m_configurationManager, m_preferences, this);
    m_scanDataManager->setStatusManager(m_statusManager);
    // The scan plots and scan views reach the window's services through their host.
    auto *plotHost = new MainWindowPlotHost(this);
    ScanPlotHost::setInstance(plotHost);
    ScanViewHost::setInstance(plotHost);
    AlarmHost::setInstance(plotHost);
    m_dockManager = new DockManager(m_scanDataManager, this);
    installDockHost();
    m_fileManager = new FileManager(m_connectionManager, m_statusManager, m_registryManager,
                                    m_scanDataManager, m_dockManager, this);
    m_configurationManager->setFileManager(m_fileManager);
    m_statusManager->setFileManager(m_fileManager);
    connectFileManager();

    m_sideBar = new SideBar(m_deviceProxy, m_connectionManager, m_configurationManager, m_preferences, this);
    if (auto *box = qobject_cast<QHBoxLayout *>(m_ui->centralWidget->layout()))
        box->insertWidget(0, m_sideBar, 0, Qt::Alignment());
    else
        qCritical() << "Internal: Failed to attach sidebar to centralWidget";

    m_ui->tabWidget->clear();
    delete m_ui->tab;
    m_ui->tab = nullptr;
    m_configurationAccordion = new ConfigurationAccordion(m_connectionManager, m_configurationManager, this);
    m_ui->tabWidget->addTab(m_configurationAccordion, QIcon(QStringLiteral(":/images/level-control.png")),
                            scanSettingsTabTitle());
    m_statusPane = new StatusPane(m_statusManager, this);
    m_ui->tabWidget->addTab(m_statusPane, QIcon(QStringLiteral(":/images/status.png")), statusTabTitle());
    // Items opened, steps changed and values shown alter what the panel needs.
    m_configurationAccordion->widget()->installEventFilter(this);
    m_statusPane->installEventFilter(this);
    m_scanDataManager->onCfgsUpdated();
    if (ArgvParser::isHyv()) {
        m_hyvDataManager = new HyvDataManager(m_deviceProxy, m_preferences, this);
        m_hyvStatusPane = new HyvStatusPane(m_deviceProxy, m_configurationManager, this);
        // Taller than a laptop's screen leaves the panel: the tab scrolls.
        auto *hyvPage = new VerticalScrollArea(this);
        hyvPage->setWidget(m_hyvStatusPane);
        m_ui->tabWidget->addTab(hyvPage, hyvTabTitle());
        // Rows shown or state texts changed alter what the tab needs.
        m_hyvStatusPane->installEventFilter(this);
        selectTab(hyvTabTitle());
        m_hyvPlotDock = new HyvPlotDock(m_hyvDataManager, m_connectionManager, this);
        m_hyvPlotDock->setVisible(false);
        m_ui->menuView->addMenu(m_hyvPlotDock->viewMenu());
        connect(m_hyvPlotDock, &HyvPlotDock::dockShowed, this, &MainWindow::onHyvPlotDockShowed);
        connect(m_hyvPlotDock, &HyvPlotDock::closed, this, &MainWindow::onHyvPlotDockClosed);
        QPointer<HyvPlotDock> dock = m_hyvPlotDock;
        QTimer::singleShot(0, this, [this, dock] {
            if (!dock)
                return;
            addRightDockWidget(dock);
            dock->setVisible(true);
        });
        m_hyvFileManager = new HyvFileManager(m_statusManager, m_hyvDataManager, m_hyvPlotDock, this);
        m_statusManager->setHyvFileManager(m_hyvFileManager);
    }
    m_udsDataManager = new UdsDataManager(m_scanDataManager, m_hyvDataManager, this);

    if (m_registryManager->contains(QStringLiteral("Scan/StopScanOnErrors")))
        m_stopScanOnErrors = m_registryManager->value(QStringLiteral("Scan/StopScanOnErrors"), true).toBool();
    m_ui->actionstopOnErrors->setChecked(m_stopScanOnErrors);
    m_ui->actionEnableAudibleAlarm->setChecked(m_preferences->alarms.enableAudible);
    m_ui->menuHYV->menuAction()->setVisible(ArgvParser::isHyv());
    m_ui->actionHelpIndex->setShortcut(QKeySequence::HelpContents);
    HelpMapper::setHelpId(m_sideBar, HelpMapper::HelpId::RgaControlBar);
    // The window's style sheet is the program's (ProgramStyle.h), set once
    // by main() when the window is built: each sheet set makes every widget
    // of the window take its style anew.

    if (m_registryManager->contains(QStringLiteral("MainWindow/Geometry"))) {
        const QRect stored = m_registryManager->value(QStringLiteral("MainWindow/Geometry")).toRect();
        if (stored.isValid())
            setGeometry(stored);
    }
    if (m_registryManager->contains(QStringLiteral("MainWindow/Maximized"))
        && m_registryManager->value(QStringLiteral("MainWindow/Maximized")).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
    GasLibrary::installDefaultFile();
    loadCommonGases();
    makeConnections();
    makeToolConnections();

    m_centralRestoreTimer = new QTimer(this);
    m_centralRestoreTimer->setSingleShot(true);
    m_centralRestoreTimer->setInterval(1500);
    connect(m_centralRestoreTimer, &QTimer::timeout, this, &MainWindow::restoreCentralWidgetDefaultSize);

    const QString geometryOption = ArgvParser::geometry();
    if (!geometryOption.isEmpty()) {
        const QVariant value = variantFromGeometryText(geometryOption);
        if (value.isValid() && value.typeId() == QMetaType::QRect && value.toRect().isValid()) {
            setGeometry(value.toRect());
            setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowActive);
        }
    }
    limitTabWidgetWidth();
    armStartUp();
    logPlatform();
}

MainWindow::~MainWindow()
{
    // The dock manager, the tool docks, the facade with its managers and the
    // control panel's tabs go with the window's children, after this part of
    // the window is gone: what they report on their way out must not reach it.
    for (QObject *part :
         {static_cast<QObject *>(m_dockManager), static_cast<QObject *>(m_terminalDock),
          static_cast<QObject *>(m_massLibDock), static_cast<QObject *>(m_massLibEditor),
          static_cast<QObject *>(m_udsDock.data()), static_cast<QObject *>(m_deviceProxy),
          static_cast<QObject *>(m_connectionManager), static_cast<QObject *>(m_configurationManager),
          static_cast<QObject *>(m_ui ? m_ui->tabWidget : nullptr),
          static_cast<QObject *>(m_configurationAccordion ? m_configurationAccordion->toolBox() : nullptr)})
        if (part)
            disconnect(part, nullptr, this, nullptr);
    releaseDockHost();
    // Teardown code that asks for the window finds none.
    AlarmHost::setInstance(nullptr);
    if (m_alarmPlayer) {
        m_alarmPlayer->setOwnerSlot(nullptr);
        m_alarmPlayer->stop();
    }
    if (s_mainWindow == this) {
        s_mainWindow = nullptr;
        Prompts::setWindow(nullptr);
        SettingsFile::setUnsavedTeller({});
        RunHooks::setFilamentSwitch({});
    }
    delete m_ui;
    m_ui = nullptr;
    delete m_commonGases;
    m_commonGases = nullptr;
    ArgvParser::destroyInstance();
    qDebug() << "MainWindow being deleted on thread" << QThread::currentThread();
}

// A change the user made (common gases, connections, the recent list, a
// custom scale) that its save could not write: said once for the action that
// made it, once the action is back in the event loop.
void MainWindow::tellUnsavedSettings(const QString &file, const QString &reason)
{
    if (m_unsavedSettingsTold)
        return;
    m_unsavedSettingsTold = true;
    const QString text = tr("The change was not saved: the settings file %1 was left as it was, "
                            "because %2.")
                             .arg(QDir::toNativeSeparators(file), SettingsFile::causeText(reason));
    QTimer::singleShot(0, this, [this, text] {
        m_unsavedSettingsTold = false;
        Prompts::critical(this, tr("Error"), text);
    });
}

MainWindow *MainWindow::instance()
{
    return s_mainWindow;
}

void MainWindow::setFilamentOn(bool on)
{
    // Without a reading the configured on-current tells the state.
    double current = m_deviceProxy->electronEmissionCurrent();
    if (current < 0)
        current = m_deviceProxy->filamentOnEmissionCurrent();
    const bool isOff = current == 0;
    // The same switching sequence as the user's filament button.
    if (on == isOff)
        m_sideBar->toggleFilament();
}

void MainWindow::limitTabWidgetWidth()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !m_ui)
        return;
    int width = tabWidgetMinimumWidth(screen->availableGeometry().width());
    // Every page's fields, rows and columns need their own width: narrower,
    // they would be cut or drawn over each other. The panel takes the widest.
    QTabWidget *tabs = m_ui->tabWidget;
    int widestPage = 0;
    for (int i = 0; i < tabs->count(); ++i)
        widestPage = std::max(widestPage, tabs->widget(i)->minimumSizeHint().width());
    const int frame = std::max(0, tabs->minimumSizeHint().width() - widestPage);
    m_ui->tabWidget->setMinimumWidth(std::max(width, widestPage + frame));
}

void MainWindow::armStartUp()
{
    const QString file = ArgvParser::file();
    static const QStringList dataSuffixes {QStringLiteral("ana"), QStringLiteral("rga"), QStringLiteral("rgadata"),
                                           QStringLiteral("hst")};
    if (dataSuffixes.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive)) {
        QTimer::singleShot(0, this, [this, file] { openStartUpFileOnceShown(file, 0); });
    } else {
        m_connectAfterShow = true;
    }
    m_welcomeNoteAfterShow = ArgvParser::isHyv();
}

// The connect dialog follows the window by half a second and the HYV welcome
// note by a second and a half, both counted from when the window is shown: a
// slow start puts neither before the window, nor the note under the dialog.
// The dialog does not come at all once the user has closed the window again,
// nor while a close is under way (a failed save's message open over it).
void MainWindow::armStartUpConnections()
{
    if (m_welcomeNoteAfterShow) {
        m_welcomeNoteAfterShow = false;
        QTimer::singleShot(1500, this, &MainWindow::showHyvWelcomeNote);
    }
    if (!m_connectAfterShow)
        return;
    m_connectAfterShow = false;
    QTimer::singleShot(500, this, [this] {
        if (isVisible() && !m_closing)
            openConnections();
        m_startingUp = false;
    });
}

// The file is read once the window is on the screen and drawn: a window
// shown is exposed and painted in one go, so neither it nor the message of a
// refused file stands unpainted while a large file is read. A window that
// the screen does not expose in time is not waited for.
void MainWindow::openStartUpFileOnceShown(const QString &file, int waitedMs)
{
    constexpr int pollMs = 20;
    constexpr int longestWaitMs = 3000;
    const bool waiting = isVisible() && !(windowHandle() && windowHandle()->isExposed());
    if (waiting && waitedMs < longestWaitMs) {
        QTimer::singleShot(pollMs, this, [this, file, waitedMs] {
            openStartUpFileOnceShown(file, waitedMs + pollMs);
        });
        return;
    }
    loadDataFile(file);
    m_startingUp = false;
    selectTab(statusTabTitle());
    if (ArgvParser::isHyv())
        m_dockManager->raiseRgaPlotDocks();
}

void MainWindow::logPlatform() const
{
    qInfo() << "OS:" << QSysInfo::productType() << QSysInfo::productVersion() << "Kernel:"
            << QSysInfo::kernelType() << QSysInfo::kernelVersion() << "Current arch:"
            << QSysInfo::currentCpuArchitecture() << "Build arch:" << QSysInfo::buildAbi();
    const QLocale locale;
    qInfo() << "Locale:" << QLocale::territoryToString(locale.territory())
            << QLocale::languageToString(locale.language()) << locale.decimalPoint()
            << locale.exponential() << locale.dateFormat(QLocale::ShortFormat)
            << locale.dateTimeFormat(QLocale::ShortFormat) << QDateTime::currentDateTime().timeSpec();
    qInfo() << "App version:" << VAPOMON_VERSION;
}

void MainWindow::loadCommonGases()
{
    if (m_registryManager->contains(QStringLiteral("MassLib/CommonGases"))) {
        const QVariantMap stored = m_registryManager->value(QStringLiteral("MassLib/CommonGases")).toMap();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            m_commonGases->insert(it.key().toDouble(), it.value().toString());
    }
    if (m_commonGases->isEmpty())
        *m_commonGases = defaultCommonGases();
}

QString MainWindow::commonGasNameAt(double mass, double tolerance) const
{
    for (auto it = m_commonGases->cbegin(); it != m_commonGases->cend(); ++it) {
        if (mass - tolerance <= it.key() && it.key() <= mass + tolerance)
            return it.value();
    }
    return QString();
}

bool MainWindow::isAudibleAlarmEnabled() const
{
    return m_ui->actionEnableAudibleAlarm->isChecked();
}

bool MainWindow::isTabWidgetVisible() const
{
    return m_ui->tabWidget->isVisible();
}

bool MainWindow::isRunInProgress() const
{
    return m_configurationManager
           && m_configurationManager->runState() != ConfigurationManager::RunState::Idle;
}

QString MainWindow::lastDataFileLocation() const
{
    if (!m_registryManager || !m_preferences)
        return QString();
    const QString key = QStringLiteral("File/LastDataFileOpenLocation");
    if (m_registryManager->contains(key))
        return m_registryManager->value(key).toString();
    return m_preferences->rgaData.fileLocation;
}

void MainWindow::setLastDataFileLocation(const QString &filePath)
{
    if (m_registryManager)
        m_registryManager->setValue(QStringLiteral("File/LastDataFileOpenLocation"),
                                    QFileInfo(filePath).absolutePath());
}

int MainWindow::tabIndex(const QString &title) const
{
    for (int i = 0; i < m_ui->tabWidget->count(); ++i) {
        if (m_ui->tabWidget->tabText(i) == title)
            return i;
    }
    return -1;
}

void MainWindow::selectTab(const QString &title)
{
    const int index = tabIndex(title);
    if (index >= 0)
        m_ui->tabWidget->setCurrentIndex(index);
}

bool MainWindow::hasPeakTab() const
{
    return tabIndex(peakTuningTabTitle()) >= 0;
}

void MainWindow::makeConnections()
{
    connect(m_sideBar, &SideBar::buttonChanged, this,
            [this](int id, const QIcon &icon, const QString &text, const QString &) {
                onSideBarButtonChanged(id, icon, text);
            });
    connect(m_sideBar, &SideBar::buttonStateChanged, this, &MainWindow::onSideBarButtonStateChanged);
    connect(m_sideBar, &SideBar::openConnectionsRequested, this, &MainWindow::openConnections);
    connect(m_sideBar, &SideBar::disconnectRequested, this, &MainWindow::disconnectDevice);
    connect(m_sideBar, &SideBar::helpRequested, this, &HelpMapper::showContextHelp);
    connect(m_deviceProxy, &DeviceManager::electronEmissionCurrentChanged, this,
            &MainWindow::setFilamentMenuItemName);
    connect(m_deviceProxy, &DeviceManager::cemVoltageChanged, this, &MainWindow::setCemMenuItemName);
    connect(m_dockManager, &QObject::destroyed, this, [this] { m_dockManager = nullptr; });
    // OK in the preferences signals the audible alarm whether it changed or
    // not: only a change overrides a mute the user set on the menu or the
    // side bar since.
    FollowedPreference<bool> audible;
    audible.follow(m_preferences->alarms.enableAudible);
    connect(m_preferences, &Preferences::audibleAlarmChanged, this, [this, audible](bool on) mutable {
        if (audible.follow(on))
            m_ui->actionEnableAudibleAlarm->setChecked(on);
    });
    connect(m_ui->showHideButton, &QToolButton::clicked, this, &MainWindow::showHideControlPanel);
    // A run editor's field that refuses its text is brought before the user
    // also while the user has the panel hidden.
    NumberFields::markAsFoldable(m_ui->tabWidget, m_ui->showHideButton);
    if (m_hyvPlotDock)
        connect(m_ui->actionReadHyvMeas, &QAction::toggled, m_hyvPlotDock, &HyvPlotDock::toggleReadMeas);

    connect(m_ui->actionToggleControlPanel, &QAction::triggered, this, &MainWindow::showHideControlPanel);
    const auto showTab = [this](const QString &title) {
        if (m_ui->tabWidget->isHidden())
            showHideControlPanel();
        selectTab(title);
    };
    connect(m_ui->actionShowStatus, &QAction::triggered, this, [showTab] { showTab(statusTabTitle()); });
    connect(m_ui->actionShowHyv, &QAction::triggered, this, [showTab] { showTab(hyvTabTitle()); });
    connect(m_ui->actionKvbHome, &QAction::triggered, this, [this] {
        Prompts::openAddress(
            this, QUrl(kHomePage), tr("KVB Home Page"),
            tr("No application is set up to open the home page %1.").arg(kHomePage));
    });
    connect(m_ui->actionHelpIndex, &QAction::triggered, this, &HelpMapper::showContextHelp);
    makeMenuConnections();
    connectInstrumentReactions();
    makeEditorConnections();
    makeCommandConnections();
    connectEntryStates();
}

namespace {
bool acceptedTicked(QObject *object)
{
    auto *box = qobject_cast<QMessageBox *>(object);
    return box && box->checkBox() && box->checkBox()->isChecked();
}
} // namespace

void MainWindow::rememberCheckBoxChoice(QObject *box)
{
    MainWindow *window = instance();
    if (!window || !acceptedTicked(box))
        return;
    window->m_registryManager->setValue(box->objectName(), true);
}

void MainWindow::rememberSuppressedCode(QObject *box)
{
    if (!acceptedTicked(box))
        return;
    bool ok = false;
    const unsigned int code = box->objectName().toUInt(&ok);
    if (ok && !suppressedNotificationCodes.contains(code))
        suppressedNotificationCodes.append(code);
}
