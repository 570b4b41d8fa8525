/*
 * Keeps one dock per step and turns the scan data manager's signals into calls on those docks. The
 * list of docks runs parallel to the steps, so a step index from a signal is also a dock index;
 * insertions, removals and swaps must keep it so. Placement goes through the registered DockHost,
 * and without one the docks exist but stay unplaced. During peak tuning a single tuning dock
 * replaces the run docks, whose view settings are kept as JSON until restoreSavedViews puts them
 * back. The same JSON form serves to load and save views.
 */
#include "DockManager.h"

#include "BaseDock.h"
#include "DockHost.h"
#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "PeakTunePlotDock.h"
#include "PlotDock.h"

#include "foundation/ArgvParser.h"
#include "scan/ScanDataManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString dockWidgetsKey = QStringLiteral("dockWidgets");
// Widths asked of the window when no stored one applies; the layout grants only what fits.
constexpr int runDockDefaultWidth = 10000;
constexpr int peakTuneDockDefaultWidth = 2000;
constexpr int viewMenuIndex = 2;
constexpr int logoDelayMs = 5000;
constexpr int hyvRaiseDelayMs = 5;
} // namespace

DockManager::DockManager(ScanDataManager *scanDataManager, QObject *parent)
    : FileViewHost(parent)
    , scanDataManager(scanDataManager)
{
    // Without a scan data manager nothing drives the docks, and the methods that use it check for
    // null.
    if (!scanDataManager)
        return;
    auto *s = scanDataManager;
    connect(s, &ScanDataManager::stepsCreated, this, &DockManager::createDocks);
    connect(s, &ScanDataManager::stepsReset, this, &DockManager::resetDocksContent);
    connect(s, &ScanDataManager::stepUpdated, this, &DockManager::updateDock);
    connect(s, &ScanDataManager::stepInserted, this, &DockManager::insertDock);
    connect(s, &ScanDataManager::stepRemoved, this, &DockManager::removeDock);
    connect(s, &ScanDataManager::stepsSwapped, this, &DockManager::swapDocks);
    connect(s, &ScanDataManager::peakTuneStepsCreated, this, &DockManager::createPeakTuneDock);
    connect(s, &ScanDataManager::runInitiated, this, &DockManager::onRunInitiated);
    connect(s, &ScanDataManager::scanStarted, this, &DockManager::onScanStarted);
    connect(s, &ScanDataManager::stepStarted, this, &DockManager::onStepStarted);
    connect(s, &ScanDataManager::stepEnded, this, &DockManager::onStepEnded);
    connect(s, &ScanDataManager::runEnded, this, &DockManager::onRunEnded);
    connect(s, &ScanDataManager::spectrumDataAvailable, this,
            &DockManager::onSpectrumDataAvailable);
    connect(s, &ScanDataManager::pvstDataAvailable, this, &DockManager::onPvstDataAvailable);
    connect(s, &ScanDataManager::fileDataAvailable, this, &DockManager::onFileDataAvailable);
    connect(s, &ScanDataManager::runStepsGivenBack, this, &DockManager::onRunStepsGivenBack);
}

// A dock the window holds goes with the window; a hardware-control dock,
// and every dock when there is no window, has no parent to take it.
DockManager::~DockManager()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock && !dock->parent()) {
            // Otherwise the deletion would call onDockDestroyed, which works on the list being
            // walked here.
            disconnect(dock, nullptr, this, nullptr);
            delete dock.data();
        }
    }
}

PeakTunePlotDock *DockManager::peakTuneDock() const
{
    return peakTuneDockPtr.data();
}

QDockWidget *DockManager::emptyDock() const
{
    return emptyDockPtr.data();
}

BaseDock *DockManager::liveDock(int index) const
{
    // Null for an index outside the list and also for a dock that has been deleted meanwhile, so
    // callers need just one check.
    if (index < 0 || index >= dockList.size())
        return nullptr;
    return dockList.at(index).data();
}

BaseDock *DockManager::createDock(BaseStepData *step)
{
    if (!step)
        return nullptr;
    BaseDock *dock = nullptr;
    // Data mode 0 is a hardware-control step, which has nothing to plot; any other mode gets a
    // plot dock.
    if (step->dataMode() != 0)
        dock = new PlotDock(scanDataManager, step, nullptr);
    else
        dock = new HwControlDock(step, nullptr);
    qDebug() << dock << "is created";
    connect(dock, &QDockWidget::topLevelChanged, this, &DockManager::reviewDockDisplay);
    connect(dock, &BaseDock::closed, this, &DockManager::onDockClosed);
    connect(dock, &QObject::destroyed, this, &DockManager::onDockDestroyed);
    return dock;
}

// The plot dock's menu goes into the View menu and the dock to the right side.
void DockManager::placePlotDock(BaseDock *dock)
{
    // A hardware-control dock fails this cast and stays without a parent, which is why the
    // destructor and takeOutAndDelete delete it themselves.
    auto *plotDock = qobject_cast<PlotDock *>(dock);
    if (!plotDock)
        return;
    // Connected before the dock is placed, so that a signal sent during the placement is not
    // missed.
    connect(plotDock, &PlotDock::dockShowed, this, &DockManager::onPlotDockShowed);
    if (DockHost *host = DockHost::instance()) {
        host->addSubMenu(viewMenuIndex, plotDock->dockMenu());
        host->addRightDockWidget(plotDock);
    }
}

void DockManager::createDocks()
{
    // The old docks go first, and the review then brings up the placeholder, which the first new
    // plot dock can take over.
    removeDocks();
    reviewDockDisplay();
    if (scanDataManager) {
        // A copy of the list, so the walk does not depend on the manager's own list while events
        // are processed below.
        const QList<BaseStepData *> steps = scanDataManager->steps();
        for (BaseStepData *step : steps) {
            BaseDock *dock = createDock(step);
            if (!dock)
                continue;
            if (qobject_cast<PlotDock *>(dock)) {
                placePlotDock(dock);
                // Lets the window's layout settle before the next dock is
                // tabified; user input waits, so no click edits the steps
                // being walked here.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            // Appended in step order, hardware-control docks included, since the position must
            // equal the step index. A dock joins the list after it was placed, so it is never its
            // own anchor.
            dockList.append(dock);
            if (dock->isVisible() && emptyDockPtr && emptyDockPtr->isVisible())
                emptyDockPtr->hide();
        }
    }
    // Looked at once more from the event loop, when the pending layout and show events have had
    // their turn.
    QTimer::singleShot(0, this, &DockManager::reviewDockDisplay);
    if (dockList.isEmpty())
        return;
    // The pointer is null if the dock was deleted while events were processed.
    BaseDock *first = dockList.first().data();
    if (!first)
        return;
    if (DockHost *host = DockHost::instance()) {
        // With the control panel on screen and a stored size of 640 by 400 the width is 640; with
        // the panel hidden, or no valid size stored, it is 10000.
        int width = runDockDefaultWidth;
        if (host->isTabWidgetVisible()) {
            if (const auto size = host->storedDockPlotSize(); size && size->isValid())
                width = size->width();
        }
        host->window()->resizeDocks({first}, {width}, Qt::Horizontal);
    }
    first->raise();
}

void DockManager::takeOutAndDelete(BaseDock *dock)
{
    if (!dock)
        return;
    DockHost *host = DockHost::instance();
    // The analysis dock is reached through its plot dock, so it must go before the plot dock does.
    if (auto *plotDock = qobject_cast<PlotDock *>(dock)) {
        if (AnalysisDock *analysis = plotDock->analysisDockWidget(); analysis && host)
            host->removeAndDeleteDockWidget(analysis);
    }
    // A dock of the window leaves its layout and is deleted, one without a parent is just deleted,
    // and one with another parent is left to that parent.
    if (host && dock->parent() == host->window())
        host->removeAndDeleteDockWidget(dock);
    else if (!dock->parent())
        delete dock;
}

// Without a window the docks were never placed and have no parent: they
// go too, or the next steps' docks would join docks whose step data are
// already deleted.
void DockManager::removeDocks()
{
    // Each entry leaves the list before its dock is deleted, so whatever the deletion sets off
    // does not meet it there.
    while (!dockList.isEmpty())
        takeOutAndDelete(dockList.takeFirst().data());
    if (peakTuneDockPtr && DockHost::instance())
        DockHost::instance()->removeAndDeleteDockWidget(peakTuneDockPtr.data());
}

void DockManager::makeEmptyDock()
{
    auto *dock = new QDockWidget();
    // Must equal the name DockHost compares with; otherwise the placeholder would count as a
    // visible dock and keep itself from being shown.
    dock->setObjectName(QStringLiteral("emptyDock"));
    dock->setAllowedAreas(Qt::RightDockWidgetArea);
    // The user can neither close, move nor float the placeholder; only the code shows and hides
    // it.
    dock->setFeatures(dock->features()
                      & ~(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                          | QDockWidget::DockWidgetFloatable));
    auto *container = new QWidget(dock);
    auto *layout = new QVBoxLayout(container);
    auto *label = new QLabel(container);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    dock->setWidget(container);
    emptyDockPtr = dock;
    // The label is the timer's context, so the call is dropped if the label is deleted within the
    // five seconds.
    QTimer::singleShot(logoDelayMs, label, [label] {
        const QPixmap logo(QStringLiteral(":images/KVB-logo-lightergray.png"));
        // The aspect ratio is kept within 300 by 300: a picture of 600 by 300 would become 300 by
        // 150.
        label->setPixmap(logo.scaled(300, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
}

void DockManager::reviewDockDisplay()
{
    DockHost *host = DockHost::instance();
    if (!host)
        return;
    // The placeholder and the other docks exclude each other. It is built on first need and
    // afterwards only hidden and shown again.
    if (host->visibleRightDockWidget()) {
        if (emptyDockPtr && emptyDockPtr->isVisible())
            emptyDockPtr->hide();
        return;
    }
    if (emptyDockPtr) {
        emptyDockPtr->show();
        return;
    }
    makeEmptyDock();
    host->window()->addDockWidget(Qt::RightDockWidgetArea, emptyDockPtr.data());
}

void DockManager::raiseRgaPlotDocks()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        // A dock tabbed behind another still reports itself visible, but its visible region is
        // empty. A dock that passes this test is really on screen, and nothing needs raising.
        if (dock && dock->isVisible() && !dock->visibleRegion().isEmpty() && !dock->isFloating())
            return;
    }
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock && dock->isVisible() && !dock->isFloating()) {
            DockHost *host = DockHost::instance();
            QMainWindow *window = host ? host->window() : nullptr;
            // The window's signals are held back during the raise; the former state is put back
            // afterwards, so a block set by a caller stays in force.
            const bool blocked = window ? window->blockSignals(true) : false;
            dock->raise();
            if (window)
                window->blockSignals(blocked);
            return;
        }
    }
}

void DockManager::updateDock(int index, int oldMode, int newMode)
{
    // The kind of dock changes only between mode 0 and the others. From 1 to 2, or with an
    // unchanged mode, the dock is kept and refreshed; from 0 to 1 or 1 to 0 it must be of another
    // class and is replaced.
    if (oldMode == newMode || (oldMode != 0 && newMode != 0)) {
        BaseDock *dock = liveDock(index);
        if (!dock)
            return;
        if (auto *plotDock = qobject_cast<PlotDock *>(dock))
            plotDock->setStepData(scanDataManager ? scanDataManager->stepData(index) : nullptr);
        dock->replaceTable(true);
        reviewDockDisplay();
        return;
    }
    // Removing and inserting at the same index leaves the other docks at their steps' positions.
    removeDock(index);
    insertDock(index);
    // The new hardware-control dock is never shown, so a plot dock has to come to the front. The
    // delay lets the zero timer started by insertDock go first.
    if (newMode == 0 && ArgvParser::isHyv())
        QTimer::singleShot(hyvRaiseDelayMs, this, &DockManager::raiseRgaPlotDocks);
}

void DockManager::resetDocksContent()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock)
            dock->replaceTable(true);
    }
    // The tuning dock is not in the list of run docks and needs its own call.
    if (peakTuneDockPtr)
        peakTuneDockPtr->resetPlots(true);
}

void DockManager::onRunInitiated()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock) {
            // Clears each dock for the new run before its auto-save state is reset; the tuning
            // dock has plots to reset but no auto-save here.
            dock->replaceTable(false);
            dock->resetAutoSave();
        }
    }
    if (peakTuneDockPtr)
        peakTuneDockPtr->resetPlots(false);
    reviewDockDisplay();
}

void DockManager::insertDock(int index)
{
    BaseStepData *step = scanDataManager ? scanDataManager->stepData(index) : nullptr;
    if (!step)
        return;
    BaseDock *dock = createDock(step);
    if (!dock)
        return;
    placePlotDock(dock);
    // The bounds turn an index beyond the end into an append: index 7 with three docks becomes 3.
    // The insertion follows the placement, so the new dock is tabified with one that was there
    // before.
    dockList.insert(qBound(0, index, int(dockList.size())), dock);
    // The steps behind the new one have moved up a number, so their titles are out of date as
    // well.
    adjustDockTitles();
    // The dock may be deleted before the timer fires, for instance by a quick removal of the step;
    // the guard is then null.
    QPointer<BaseDock> guarded(dock);
    QTimer::singleShot(0, this, [this, guarded] {
        // The new dock, shown by now, gets its tab when the window lays the
        // docks out.
        if (DockHost *host = DockHost::instance();
            host && host->window() && host->window()->layout())
            host->window()->layout()->activate();
        // Sorting needs the new dock's tab to exist, so it follows the layout's activation. The
        // raise comes last, so that the new dock ends up in front.
        orderDockTabs();
        reviewDockDisplay();
        if (guarded && guarded->isVisible())
            guarded->raise();
    });
}

void DockManager::removeDock(int index)
{
    if (index < 0 || index >= dockList.size())
        return;
    // Out of the list before the deletion, so the titles are renewed for the remaining docks only.
    takeOutAndDelete(dockList.takeAt(index).data());
    adjustDockTitles();
    reviewDockDisplay();
}

void DockManager::swapDocks(int first, int second)
{
    const int count = int(dockList.size());
    if (first < 0 || first >= count || second < 0 || second >= count)
        return;
    // Only the list is swapped here; the docks' places in the window follow in orderDockTabs.
    dockList.swapItemsAt(first, second);
    adjustDockTitles();
    orderDockTabs();
    // After the swap, position second holds the dock that was at first: with docks A and B,
    // swapping 0 and 1 raises A.
    if (BaseDock *dock = liveDock(second))
        dock->raise();
}

void DockManager::createPeakTuneDock()
{
    // The run's docks are kept once: a change of tuning mode builds the
    // tuning dock again, over no run docks.
    if (!savedDockViews) {
        savedDockViews = std::make_unique<QJsonArray>();
        // Must come before removeDocks, which deletes the docks these settings are read from.
        collectViewCfgs(*savedDockViews);
    }
    removeDocks();
    DockHost *host = DockHost::instance();
    if (!host || !scanDataManager)
        return;
    // Asked before the tuning dock is registered, because visibleRightDockWidget returns the
    // registered tuning dock first and would give the new dock itself as its anchor.
    QDockWidget *anchor = host->visibleRightDockWidget();
    // The dock gets the address of the manager's own step list, not a copy, so that list must
    // outlive its use by the dock.
    auto *dock = new PeakTunePlotDock(&scanDataManager->steps(), nullptr);
    peakTuneDockPtr = dock;
    QMainWindow *window = host->window();
    if (anchor) {
        window->tabifyDockWidget(anchor, dock);
    } else {
        if (emptyDockPtr && emptyDockPtr->isVisible())
            emptyDockPtr->hide();
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    // A valid stored size replaces the default of 2000 here whether or not the control panel is on
    // screen, unlike in createDocks.
    int width = peakTuneDockDefaultWidth;
    if (const auto size = host->storedDockPlotSize(); size && size->isValid())
        width = size->width();
    window->resizeDocks({dock}, {width}, Qt::Horizontal);
    QTimer::singleShot(0, this, [this] {
        // The tuning dock may have been replaced or removed before the timer fires.
        if (peakTuneDockPtr)
            peakTuneDockPtr->raise();
    });
}

void DockManager::onPlotDockShowed(bool shown)
{
    if (!shown)
        return;
    reviewDockDisplay();
    // The sender is known only while a signal is being delivered; a direct call finds none and
    // raises nothing.
    if (auto *dock = qobject_cast<PlotDock *>(sender()))
        dock->raise();
}

void DockManager::onDockClosed()
{
    // Left to the event loop, so that the close event is fully handled before the placeholder
    // changes the layout.
    QTimer::singleShot(0, this, &DockManager::reviewDockDisplay);
}

void DockManager::onDockDestroyed(QObject *dock)
{
    if (!dock)
        return;
    for (int i = 0; i < dockList.size(); ++i) {
        if (static_cast<QObject *>(dockList.at(i).data()) == dock) {
            dockList.removeAt(i);
            qDebug() << this << dockList << "excludes" << dock << "from its list.";
            return;
        }
    }
}

void DockManager::adjustDockTitles()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock)
            dock->updateTitle();
    }
}

namespace {
// What tells the tabs of a group apart: the toolkit keeps each dock's address
// as its tab's data, and the dock's title as the tab's text.
QVariant tabKey(const QTabBar *bar, int tab)
{
    // The address is preferred because two docks can bear the same title; the text serves only for
    // a tab without data.
    const QVariant data = bar->tabData(tab);
    return data.isValid() ? data : QVariant(bar->tabText(tab));
}

int tabOfDock(const QTabBar *bar, const QDockWidget *dock)
{
    const auto address = qulonglong(quintptr(dock));
    for (int tab = 0; tab < bar->count(); ++tab) {
        if (bar->tabData(tab).isValid() && bar->tabData(tab).toULongLong() == address)
            return tab;
    }
    // The titles are compared only after every tab has failed the address test, so a tab of equal
    // title cannot win over the dock's own.
    for (int tab = 0; tab < bar->count(); ++tab) {
        if (bar->tabText(tab) == dock->windowTitle())
            return tab;
    }
    // The dock has no tab in this bar; orderDockTabs then passes it over.
    return -1;
}
} // namespace

// A dock joins its tab group at the end, and a swap of two steps leaves
// their tabs where they were: without this the tabs would read 1 | 3 | 2.
// The run docks take the places they already hold, in step order; other
// docks in the group keep theirs.
void DockManager::orderDockTabs()
{
    DockHost *host = DockHost::instance();
    if (!host || !host->window())
        return;
    // Only tab bars that belong directly to the window are taken, so those inside the docks'
    // contents are left alone.
    const QList<QTabBar *> bars
        = host->window()->findChildren<QTabBar *>(Qt::FindDirectChildrenOnly);
    for (QTabBar *bar : bars) {
        QList<QVariant> keys;
        for (int tab = 0; tab < bar->count(); ++tab)
            keys << tabKey(bar, tab);
        QList<QVariant> runKeys;
        QList<int> places;
        for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
            const int tab = dock ? tabOfDock(bar, dock) : -1;
            if (tab < 0)
                continue;
            // runKeys and places grow together, one entry per run dock found: runKeys stays in
            // step order, while places is sorted below.
            runKeys << keys.at(tab);
            places << tab;
        }
        // With tabs 1, X, 3, 2 the run docks 1, 2 and 3 sit at places 0, 3 and 2. Sorted to 0, 2,
        // 3 and filled in step order, they give 1, X, 2, 3, and X keeps its place.
        std::sort(places.begin(), places.end());
        QList<QVariant> wanted = keys;
        for (int i = 0; i < places.size(); ++i)
            wanted[places.at(i)] = runKeys.at(i);
        // Each tab is fetched from behind the ones already in place, one
        // neighbour at a time: the window follows a tab's move into its own
        // list of docks, which also holds hidden ones, soundly only so.
        for (int tab = 0; tab < wanted.size(); ++tab) {
            // The search starts at tab, as the places before it are settled. In 1, X, 3, 2 the key
            // 2 is wanted at place 2 and found at 3, so a single move does it.
            const int from = int(keys.indexOf(wanted.at(tab), tab));
            for (int at = from; at > tab; --at) {
                bar->moveTab(at, at - 1);
                // keys must mirror the bar after each move, or the next search would give a wrong
                // place.
                keys.swapItemsAt(at, at - 1);
            }
        }
    }
}

void DockManager::onScanStarted(int index)
{
    // While there is a tuning dock, the index belongs to the tuning steps and must not reach the
    // run docks.
    if (peakTuneDockPtr) {
        peakTuneDockPtr->onScanStarted(index);
        return;
    }
    if (BaseDock *dock = liveDock(index))
        dock->initializeViews();
}

void DockManager::onStepStarted(int index)
{
    if (BaseDock *dock = liveDock(index))
        dock->setRunningMark(true);
}

void DockManager::onStepEnded(int index)
{
    BaseDock *dock = liveDock(index);
    if (!dock)
        return;
    dock->autoSave();
    // With a single dock the mark stays on when its step ends and goes only in onRunEnded.
    if (dockList.size() > 1)
        dock->setRunningMark(false);
}

void DockManager::onRunEnded()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock) {
            // Clears the marks of all docks, including that of a single dock, which onStepEnded
            // leaves on.
            dock->setRunningMark(false);
            dock->updateControls();
        }
    }
}

void DockManager::onSpectrumDataAvailable(int index)
{
    if (peakTuneDockPtr) {
        peakTuneDockPtr->onSpectrumDataAvailable(index);
        return;
    }
    if (BaseDock *dock = liveDock(index))
        dock->updateViews();
}

void DockManager::onPvstDataAvailable(int index)
{
    if (BaseDock *dock = liveDock(index))
        dock->updateViews();
}

void DockManager::onFileDataAvailable()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock) {
            // The views are set up before the data are drawn into them, and the view settings are
            // applied last, over the finished views.
            dock->initializeViews();
            dock->updateViews();
            dock->applyViewCfg();
        }
    }
}

void DockManager::onRunStepsGivenBack()
{
    // Drawn as a file's data are, the steps holding their scans already, with
    // the cycle navigation of a finished run.
    onFileDataAvailable();
    onRunEnded();
}

bool DockManager::hasUnsavedChanges() const
{
    // One dock with unsaved data is enough; entries whose dock is gone do not count.
    for (const QPointer<BaseDock> &dock : dockList) {
        if (dock && dock->hasUnsavedData())
            return true;
    }
    return false;
}

int DockManager::loadView(const QJsonObject &view, int fileUnit, const QString &viewFile)
{
    // 206 is the value of DataFile_NoData and the 0 below that of DataFile_Ok.
    if (!view.contains(dockWidgetsKey))
        return 206;
    applyViewCfgs(view.value(dockWidgetsKey).toArray(), fileUnit, viewFile);
    // Settings just read from a file are no change by the user, so hasUnsavedChanges should not
    // report them.
    markDocksSaved();
    return 0;
}

void DockManager::saveView(QJsonObject &view, int fileUnit)
{
    // While the tuning dock stands in for them, the run's docks are the
    // views kept when it came (thresholds in their own unit, named).
    if (peakTuneDockPtr && savedDockViews) {
        view.insert(dockWidgetsKey, *savedDockViews);
        return;
    }
    QJsonArray views;
    collectViewCfgs(views, fileUnit);
    view.insert(dockWidgetsKey, views);
    // The docks' settings are now in the caller's object, so they count as saved from here, before
    // the caller writes it anywhere.
    markDocksSaved();
}

void DockManager::applyFileDataUnit(int unit)
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (!dock)
            continue;
        // Only plot docks take the file's unit, and they take it before the view settings are
        // applied again.
        if (auto *plotDock = qobject_cast<PlotDock *>(dock.data()))
            plotDock->applyFileDataUnit(unit);
        dock->applyViewCfg();
    }
}

void DockManager::applyLegacyDisplayAttributes(int dockIndex, const CDisplayAttributes &record,
                                               int fileUnit)
{
    // A record for a dock that does not exist is passed over, as is one for a hardware-control
    // step.
    if (dockIndex < 0 || dockIndex >= dockList.size())
        return;
    if (auto *plotDock = qobject_cast<PlotDock *>(dockList.at(dockIndex).data()))
        plotDock->applyLegacyDisplayAttributes(0, record, fileUnit);
}

void DockManager::restoreSavedViews()
{
    // Kept for one tuning only.
    const std::unique_ptr<QJsonArray> kept = std::move(savedDockViews);
    // The move has emptied savedDockViews even when this returns, so the next tuning collects the
    // views afresh.
    if (!kept || kept->isEmpty())
        return;
    // The run docks must have been created again by now, since the views are matched to them by
    // count and position.
    applyViewCfgs(*kept);
    markDocksSaved();
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock)
            dock->applyViewCfg();
    }
}

void DockManager::applyViewCfgs(const QJsonArray &views, int fileUnit, const QString &viewFile)
{
    // View i belongs to dock i, so with unequal counts no pairing can be relied on: three views
    // for two docks change nothing.
    if (views.size() != dockList.size()) {
        qWarning() << "There's a discrepancy between the scan settings and the view configuration. "
                      "Custom view will be ignored";
        return;
    }
    for (int i = 0; i < dockList.size(); ++i) {
        auto *plotDock = qobject_cast<PlotDock *>(dockList.at(i).data());
        if (!plotDock)
            continue;
        const QJsonObject dock = views.at(i).toObject();
        // An empty object is what collectViewCfgs writes for a dock without a view, so the plot
        // dock keeps its present settings.
        if (!dock.isEmpty())
            plotDock->fromJson(dock, fileUnit, viewFile);
    }
}

void DockManager::collectViewCfgs(QJsonArray &views, int fileUnit) const
{
    for (const QPointer<BaseDock> &entry : dockList) {
        QJsonObject dock;
        if (auto *plotDock = qobject_cast<PlotDock *>(entry.data()))
            plotDock->toJson(dock, fileUnit);
        // Appended for each entry, even without a plot dock, to keep the positions: a plot, a
        // hardware-control and a plot step give three objects, the middle one empty.
        views.append(dock);
    }
}

void DockManager::markDocksSaved()
{
    for (const QPointer<BaseDock> &dock : std::as_const(dockList)) {
        if (dock)
            dock->markSaved();
    }
}
