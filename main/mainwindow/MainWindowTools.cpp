// The tool docks and panes the window opens on demand: the gas library dock
// and editor, the command terminal, the user-defined signals dock and the
// peak tuning pane. Each lives until it is destroyed; its destroyed signal
// clears the window's pointer so that the next command makes a new one.

#include "MainWindow.h"

#include "MainWindowForm.h"
#include "docks/DockManager.h"
#include "gaslibrary/MassLibDock.h"
#include "gaslibrary/MassLibEditor.h"
#include "docks/TerminalDock.h"
#include "servicetools/PeakTunePane.h"
#include "foundation/Preferences.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/Schedule.h"
#include "uds/UdsData.h"
#include "uds/UdsDataManager.h"
#include "uds/UdsDock.h"
#include "foundation/SuiteFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {
// Names the one signal group that createUdsDock makes and hands to the dock, and that
// onFileDataAvailable recomputes; these places must agree on the id.
constexpr int kUdsGroupId = 1000;
}

TerminalDock *MainWindow::terminalDock() const
{
    return m_terminalDock;
}

MassLibDock *MainWindow::massLibDock() const
{
    return m_massLibDock;
}

MassLibEditor *MainWindow::massLibEditor() const
{
    return m_massLibEditor;
}

UdsDock *MainWindow::udsDock() const
{
    return m_udsDock;
}

// Wires the checkable tools through toggled and the plain commands through triggered. With
// toggled, a setChecked(false) made by the code also runs the slot, which the destroyed handlers
// and the peak tuning pane's close request depend on.
void MainWindow::makeToolConnections()
{
    MainWindowForm &ui = *m_ui;
    connect(ui.actionOpen, &QAction::triggered, this, &MainWindow::openFile);
    connect(ui.actionLoadCfg, &QAction::triggered, this, &MainWindow::loadConfig);
    connect(ui.actionSaveAs, &QAction::triggered, this, &MainWindow::saveFileAs);
    connect(ui.menuRecentCfgs, &QMenu::aboutToShow, this, &MainWindow::loadRecentCfgFiles);
    connect(ui.actionMassLib, &QAction::toggled, this, &MainWindow::toggleMassLib);
    connect(ui.actionMassLibEditor, &QAction::triggered, this, &MainWindow::toggleMassLibEditor);
    connect(ui.actionTerminal, &QAction::toggled, this, &MainWindow::toggleTerminal);
    connect(ui.actionSetupUds, &QAction::triggered, this, &MainWindow::openUdsDock);
    connect(ui.actionPeakTuning, &QAction::toggled, this, &MainWindow::togglePeakTuning);
    connect(m_fileManager, &FileManager::dataAvailable, this, &MainWindow::onFileDataAvailable);
}

// Checking shows the existing dock or makes one; unchecking closes it. When the dock is destroyed,
// its handler unchecks the action and so comes back here with false and no dock, which does
// nothing.
void MainWindow::toggleMassLib(bool checked)
{
    if (!checked) {
        if (m_massLibDock)
            m_massLibDock->close();
        return;
    }
    if (m_massLibDock) {
        m_massLibDock->show();
    } else {
        m_massLibDock = new MassLibDock(this);
        addRightDockWidget(m_massLibDock);
        connect(m_massLibDock, &QObject::destroyed, this, &MainWindow::onMassLibDestroyed);
    }
    // The raise waits for the next turn of the event loop, after the dock has been added or shown.
    // The guarded pointer turns null if the dock is deleted in between.
    const QPointer<MassLibDock> dock = m_massLibDock;
    QTimer::singleShot(0, this, [dock] {
        if (dock)
            dock->raise();
    });
}

void MainWindow::onMassLibDestroyed()
{
    // Cleared before the action is unchecked: that emits toggled and re-enters
    // toggleMassLib(false), which must find no dock left to close.
    m_massLibDock = nullptr;
    if (m_ui)
        m_ui->actionMassLib->setChecked(false);
    updateEmptyDockVisibility();
}

void MainWindow::toggleMassLibEditor()
{
    // Never closes the editor in spite of its name. A second command only brings the existing
    // editor back, and a minimized one has to be restored first because raise alone leaves it
    // minimized.
    if (m_massLibEditor) {
        if (m_massLibEditor->isMinimized())
            m_massLibEditor->showNormal();
        m_massLibEditor->raise();
        return;
    }
    // The library path is resolved from the preferences at the moment an editor is made.
    m_massLibEditor = new MassLibEditor(SuiteFiles::dataFile(m_preferences->rgaData.gasLibFile), this);
    // Never docked into the window.
    m_massLibEditor->setFloating(true);
    m_massLibEditor->show();
    connect(m_massLibEditor, &QObject::destroyed, this, &MainWindow::onMassLibEditorDestroyed);
}

void MainWindow::onMassLibEditorDestroyed()
{
    m_massLibEditor = nullptr;
}

void MainWindow::toggleTerminal(bool checked)
{
    if (!checked) {
        if (m_terminalDock)
            m_terminalDock->close();
        return;
    }
    if (m_terminalDock) {
        m_terminalDock->show();
        return;
    }
    m_terminalDock = new TerminalDock(m_deviceProxy, this);
    // The terminal gets a query instead of a value, so that it learns the run state of the moment
    // it asks.
    m_terminalDock->setRunningQuery([this] { return isRunInProgress(); });
    addDockWidget(Qt::RightDockWidgetArea, m_terminalDock);
    connect(m_terminalDock, &QObject::destroyed, this, &MainWindow::onTerminalDestroyed);
}

void MainWindow::onTerminalDestroyed()
{
    // Cleared first for the same reason as in onMassLibDestroyed: unchecking the action runs
    // toggleTerminal(false).
    m_terminalDock = nullptr;
    if (m_ui)
        m_ui->actionTerminal->setChecked(false);
    updateEmptyDockVisibility();
}

void MainWindow::createUdsDock()
{
    if (m_udsDock)
        return;
    // The group is made only when it is missing, so one already held by the data manager keeps its
    // contents when a new dock is created.
    if (!m_udsDataManager->group(kUdsGroupId))
        m_udsDataManager->insertSigGroup(kUdsGroupId, new UdsGroupData(kUdsGroupId));
    m_udsDock = new UdsDock(kUdsGroupId, m_configurationManager, m_udsDataManager, m_preferences, this);
    connect(m_udsDock, &UdsDock::showed, this, &MainWindow::onUdsDockShowed);
    connect(m_udsDock, &UdsDock::closed, this, &MainWindow::onUdsDockClosed);
    // User-Defined Signals stays enabled during a run while its dock exists.
    connect(m_udsDock, &QObject::destroyed, this, &MainWindow::updateEntryStates);
    if (m_ui && m_ui->menuView)
        m_ui->menuView->addMenu(m_udsDock->dockMenu());
    addRightDockWidget(m_udsDock);
    updateEntryStates();
}

void MainWindow::openUdsDock()
{
    if (m_udsDock) {
        // A dock without an area is no longer part of the window's layout, so it is added again
        // before it is shown.
        if (dockWidgetArea(m_udsDock) == Qt::NoDockWidgetArea)
            addRightDockWidget(m_udsDock);
        m_udsDock->show();
    } else {
        createUdsDock();
    }
    // Taken after both branches, so that a dock just created is raised as well as an old one.
    const QPointer<UdsDock> dock = m_udsDock;
    QTimer::singleShot(0, this, [dock] {
        if (dock)
            dock->raise();
    });
}

void MainWindow::onUdsDockShowed(bool checked)
{
    if (!checked)
        return;
    updateEmptyDockVisibility();
    // The dock is taken from sender(), so this works only as a slot called by the signal; after a
    // direct call the cast gives null and nothing is raised.
    if (auto *dock = qobject_cast<UdsDock *>(sender()))
        dock->raise();
}

void MainWindow::onUdsDockClosed()
{
    // The delay lets the dock finish closing before the visibility is worked out.
    QTimer::singleShot(100, this, &MainWindow::updateEmptyDockVisibility);
}

void MainWindow::onFileDataAvailable()
{
    if (!m_udsDock)
        return;
    // The loaded file's start time is the time base of its signals.
    Schedule *schedule = m_fileManager->schedule();
    // The start time goes in before the recompute, which has to work with the new time base;
    // without a schedule a null pointer is passed.
    m_udsDataManager->setScanStartTime(schedule ? &schedule->scanStartTime() : nullptr);
    m_udsDataManager->recomputeGroup(kUdsGroupId);
}

void MainWindow::togglePeakTuning(bool checked)
{
    QTabWidget *tabs = m_ui->tabWidget;
    if (checked) {
        // Saved before the tuning mode and its pane can change the layout.
        saveDockAreaSize();
        m_configurationManager->enterPeakTuning();
        // Made without a parent because insertTab hands the pane to the tab widget.
        auto *pane = new PeakTunePane(m_deviceProxy, m_configurationManager, nullptr);
        // One turn later, so that the pane's own signal has returned first.
        connect(pane, &PeakTunePane::closeRequested, this, [this] {
            // Unchecking the action emits toggled, which runs the closing branch below and there
            // removes this pane.
            QTimer::singleShot(0, this, [this] { m_ui->actionPeakTuning->setChecked(false); });
        });
        tabs->insertTab(0, pane, QIcon(QStringLiteral(":/images/peak-tuning.png")), peakTuningTabTitle());
        pane->installEventFilter(this);
        tabs->setCurrentIndex(0);
        const int settings = tabIndex(scanSettingsTabTitle());
        // The page is hidden and not removed, so the closing branch can still find it by its title
        // and show it again.
        if (settings >= 0)
            tabs->setTabVisible(settings, false);
    } else {
        const int peak = tabIndex(peakTuningTabTitle());
        if (peak >= 0) {
            QWidget *page = tabs->widget(peak);
            // removeTab takes the page out without deleting it, so it is deleted separately, once
            // control is back in the event loop.
            tabs->removeTab(peak);
            page->deleteLater();
        }
        const int settings = tabIndex(scanSettingsTabTitle());
        if (settings >= 0) {
            tabs->setTabVisible(settings, true);
            tabs->setCurrentIndex(settings);
        }
        // The pane is already out of the tabs here; the saved views come back last, after the
        // configuration manager has left the tuning mode.
        limitTabWidgetWidth();
        m_configurationManager->exitPeakTuning();
        if (m_dockManager)
            m_dockManager->restoreSavedViews();
    }
    updateEntryStates();
}
