/*
 * Passes what plots, scan views and alarms ask for on to the main window, so that they depend on
 * the host interfaces and not on the window class. Nearly all calls are plain forwards that read
 * the window's present state and keep no copy. The status manager and the side bar may be absent,
 * and the calls that reach through them check for that. The window must outlive this object, which
 * holds only a pointer to it.
 */
#include "MainWindowPlotHost.h"

#include "MainWindow.h"

#include "SideBar.h"

#include "prefalarms/AnnunciatorBox.h"
#include "prefalarms/LeakTestAlarmPane.h"
#include "scanplots/PlotTitleLength.h"
#include "statusio/StatusManager.h"

MainWindowPlotHost::MainWindowPlotHost(MainWindow *window)
    : ScanPlotHost(window)
    , m_window(window)
{
    // Joins signal to signal: plots listen to the host alone and still hear of a change made in
    // the window.
    connect(window, &MainWindow::commonGasesUpdated, this, &ScanPlotHost::commonGasesUpdated);
    // Names of any length from files and users show cut short in the plots'
    // titles, whole in their tool tips.
    PlotTitleLength::install();
}

QWidget *MainWindowPlotHost::dialogParent() const
{
    return m_window;
}

Preferences *MainWindowPlotHost::preferences() const
{
    return m_window->preferences();
}

RgaParams *MainWindowPlotHost::rgaParams() const
{
    // Null while there is no status manager, so callers must check the result and ask again later
    // rather than keep it.
    return m_window->statusManager() ? m_window->statusManager()->rgaParams() : nullptr;
}

QSharedPointer<QMap<int, int>> MainWindowPlotHost::ssQueryOpts() const
{
    // Without a status manager the shared pointer itself is null, not an empty map; test it before
    // use.
    return m_window->statusManager() ? m_window->statusManager()->ssQueryOpts()
                                     : QSharedPointer<QMap<int, int>>();
}

QString MainWindowPlotHost::lastDataFileLocation() const
{
    return m_window->lastDataFileLocation();
}

QString MainWindowPlotHost::commonGasNameAt(double mass, double tolerance) const
{
    return m_window->commonGasNameAt(mass, tolerance);
}

StatusState *MainWindowPlotHost::statusManager() const
{
    return m_window->statusManager();
}

bool MainWindowPlotHost::isRunInProgress() const
{
    return m_window->isRunInProgress();
}

bool MainWindowPlotHost::canSetUpAuxiliarySignals() const
{
    return m_window->canSetUpAuxiliarySignals();
}

bool MainWindowPlotHost::canSetUpIO() const
{
    return m_window->canSetUpIO();
}

void MainWindowPlotHost::openSSQuerySetup()
{
    m_window->openSSQuerySetup();
}

void MainWindowPlotHost::openIOSetup()
{
    m_window->openIOSetup();
}

bool MainWindowPlotHost::isAudibleAlarmEnabled() const
{
    return m_window->isAudibleAlarmEnabled();
}

AlarmPlayer *MainWindowPlotHost::alarmPlayer() const
{
    return m_window->alarmPlayer();
}

void MainWindowPlotHost::connectAlarmStatus(AnnunciatorBox *box)
{
    // Without a side bar no connection is made, and none is made up later. Each call adds one
    // connection, so connect a box once or its status arrives twice.
    if (m_window->sideBar())
        connect(box, &AnnunciatorBox::alarmStatus, m_window->sideBar(), &SideBar::setAlarmStatus);
}

void MainWindowPlotHost::connectAlarmStatus(LeakTestAlarmPane *pane)
{
    if (m_window->sideBar())
        connect(pane, &LeakTestAlarmPane::alarmStatus, m_window->sideBar(),
                &SideBar::setAlarmStatus);
}
