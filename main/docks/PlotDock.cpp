/*
 * Shows one step as a main plot above a lower widget, with a mass table at the right and a tool
 * bar on top. The step's data mode picks the widgets: createPlots makes them at construction and
 * again when replaceTable finds that the mode has changed, so setStepData has to run before
 * replaceTable. New scans reach the widgets through initializeViews and updateViews. The menu
 * actions hold what is shown; plot options, splitter drags and preferences set the actions, and
 * the toggle methods bring the splitters into line. viewCfgs keeps the order mass table, main
 * plot, lower widget.
 */
#include "PlotDock.h"

#include "DockHost.h"
#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "scanviews/ToolBarRow.h"
#include "prefalarms/AnnunciatorPane.h"
#include "prefalarms/LeakTestAlarmPane.h"

#include "foundation/Preferences.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanplots/HistogramPlot.h"
#include "scanplots/PvstPlot.h"

#include <QAction>
#include <QDebug>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include <climits>

namespace {
// INT_MAX against 0 gives the first widget of a splitter all the room and folds the second away,
// whatever the splitter's real size. A second widget that is not collapsible keeps its minimum
// size instead.
const QList<int> collapsedSizes {INT_MAX, 0};
constexpr int annunciatorTypeId = 10200;
constexpr int leakTestAlarmTypeId = 10300;
constexpr int massTableTypeId = 10100;
constexpr int minTopSpacing = 40;
constexpr int maxTopSpacing = 500;
constexpr int minPlotHeightForToolBar = 50;

// Calls f for the upper widget, then the lower one. A widget that is no VoidPlot, such as an alarm
// pane, is skipped, so callers have to address those panes themselves.
template<typename F> void forEachPlot(QSplitter *splitter, F f)
{
    for (int i = 0; i < splitter->count() && i < 2; ++i) {
        if (auto *plot = qobject_cast<VoidPlot *>(splitter->widget(i)))
            f(plot);
    }
}
} // namespace

PlotDock::PlotDock(ScanDataManager *scanDataManager, BaseStepData *stepData, QWidget *parent)
    : BaseDock(parent)
    , showThisText(tr("Show This"))
    , scanDataManager(scanDataManager)
    , stepData(stepData)
    , preferences(scanDataManager ? scanDataManager->preferences() : nullptr)
{
    hSplitter = new QSplitter(Qt::Horizontal, this);
    topLayout = new QHBoxLayout;
    topLayout->setSpacing(minTopSpacing);
    QHBoxLayout *menuRow = createMenuButton();
    toolBar = new RgaPlotToolBar(scanDataManager, stepData, nullptr);
    toolBar->hide();
    // The tool bar goes in before the menu row because setTopControlsSpacing reads the menu row as
    // item 1 of this layout.
    topLayout->addWidget(toolBar);
    topLayout->addLayout(menuRow);
    topLayout->setContentsMargins(0, 0, 0, 0);

    auto *container = new QWidget(this);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(new ToolBarRow(topLayout, minTopSpacing, container));
    layout->addWidget(hSplitter);
    setWidget(container);
    vSplitter = new QSplitter(Qt::Vertical, hSplitter);
    hSplitter->addWidget(vSplitter);

    updateTitle();
    if (stepData) {
        // The unit in which the alarm thresholds are held now. setStepData compares it with the
        // unit of the next step, and the kept connection lets it drop this step's signal without
        // using the step's pointer.
        heldThresholdUnit = stepData->dataUnit();
        unitConnection = connect(stepData, &BaseStepData::dataUnitChanged, this,
                                 &PlotDock::convertAlarmThresholds);
    }

    // The mass table's settings have to be the first entry: createPlots appends after them, which
    // gives the main plot index 1 and the lower widget index 2. The table itself is widget 1 of
    // hSplitter, the place where replaceTable looks for it.
    auto *massCfg = new MassTableViewCfg(this);
    viewCfgs.append(massCfg);
    massTable = createMassTablePanel(massCfg);
    hSplitter->addWidget(massTable);
    hSplitter->setSizes(collapsedSizes);
    hSplitter->setStretchFactor(0, 4);
    hSplitter->setStretchFactor(1, 1);

    createPlots(massCfg);
    applyReferenceTime();

    const bool disabled = stepData && stepData->isDisabled();
    if (disabled)
        hide();
    setEnabled(!disabled);

    // The signals report later changes only, so the present preferences are applied once by hand.
    if (preferences) {
        applyLayoutPreferences(preferences->layout);
        applyPlotPreferences(preferences->plot);
        applyAlarmPreferences(preferences->alarms);
        connect(preferences, &Preferences::layoutChanged, this, &PlotDock::applyLayoutPreferences);
        connect(preferences, &Preferences::alarmsChanged, this, &PlotDock::applyAlarmPreferences);
        connect(preferences, &Preferences::plotChanged, this, &PlotDock::applyPlotPreferences);
    }

    connect(hSplitter, &QSplitter::splitterMoved, this, &PlotDock::onHSplitterMoved);
    connect(vSplitter, &QSplitter::splitterMoved, this, &PlotDock::onVSplitterMoved);
    connect(this, &QDockWidget::topLevelChanged, this, &PlotDock::showMinMaxButton);
    connect(toolBar, &RgaPlotToolBar::fullScaleRequested, this, &PlotDock::zoomFullScale);
    connect(toolBar, &RgaPlotToolBar::loadCustomScaleRequested, this, &PlotDock::loadCustomScale);
    connect(toolBar, &RgaPlotToolBar::editCustomScaleRequested, this, &PlotDock::editCustomScale);
    connect(toolBar, &RgaPlotToolBar::logScaleRequested, this, &PlotDock::toggleLogScale);
    connect(toolBar, &RgaPlotToolBar::showMarkerLabelRequested, this, &PlotDock::toggleMarkerLabel);
    // The preferences' layout is no change of the user's.
    viewChanged = false;
}

PlotDock::~PlotDock()
{
    qDeleteAll(viewCfgs);
    viewCfgs.clear();
    qDebug() << this << windowTitle() << "is deleted. Parent =" << parent();
}

AnalysisDock *PlotDock::analysisDockWidget() const
{
    return analysisDock.data();
}

// Null as long as createPlots has placed no plot. The callers pass the result through
// qobject_cast, which accepts null, so their actions then do nothing.
QWidget *PlotDock::mainWidget() const
{
    return vSplitter->count() > 0 ? vSplitter->widget(0) : nullptr;
}

QWidget *PlotDock::lowerWidget() const
{
    return vSplitter->count() > 1 ? vSplitter->widget(1) : nullptr;
}

// Plots report their own rtti, the panes get the constants above, and null or an unknown widget
// gives -1. shownMode and the plot view settings build on these numbers.
int PlotDock::widgetTypeId(const QWidget *widget)
{
    if (!widget)
        return -1;
    if (qobject_cast<const AnalogPlot *>(widget) || qobject_cast<const HistogramPlot *>(widget)
        || qobject_cast<const DerivedPvstPlot *>(widget) || qobject_cast<const PvstPlot *>(widget))
        return static_cast<const VoidPlot *>(widget)->rtti();
    if (qobject_cast<const AnnunciatorPane *>(widget))
        return annunciatorTypeId;
    if (qobject_cast<const LeakTestAlarmPane *>(widget))
        return leakTestAlarmTypeId;
    if (qobject_cast<const MassTablePanel *>(widget))
        return massTableTypeId;
    return -1;
}

// Both the constructor and replaceTable make their table here, so a replaced table has the same
// connections as the first one. It is made without a parent; the splitter takes ownership when the
// table is inserted.
MassTablePanel *PlotDock::createMassTablePanel(MassTableViewCfg *cfg)
{
    auto *table = new MassTablePanel(stepData, cfg, nullptr);
    connect(this, &PlotDock::timeFormatChanged, table, &MassTablePanel::setTimeFormat);
    connect(table, &MassTablePanel::resized, this, &PlotDock::setTopControlsSpacing);
    connect(table, &MassTablePanel::ssTableShowed, this, &PlotDock::setSSTableCheckState);
    connect(table, &MassTablePanel::alarmThresholdsChanged, this, &PlotDock::updateAnnunciators);
    return table;
}

void PlotDock::connectTablePlotOptions(QWidget *plot)
{
    if (auto *p = qobject_cast<AnalogPlot *>(plot)) {
        connect(p, &AnalogPlot::massTableOptionToggled, this, &PlotDock::setMassTableOption);
        connect(p, &AnalogPlot::ssTableOptionToggled, this, &PlotDock::setSSTableOption);
    } else if (auto *p = qobject_cast<HistogramPlot *>(plot)) {
        connect(p, &HistogramPlot::massTableOptionToggled, this, &PlotDock::setMassTableOption);
        connect(p, &HistogramPlot::ssTableOptionToggled, this, &PlotDock::setSSTableOption);
    } else if (auto *p = qobject_cast<AbstractPvsTPlot *>(plot)) {
        connect(p, &AbstractPvsTPlot::massTableOptionToggled, this, &PlotDock::setMassTableOption);
        connect(p, &AbstractPvsTPlot::ssTableOptionToggled, this, &PlotDock::setSSTableOption);
    }
}

// Appends the settings before tracking starts, because trackPlotSettings gets the index of the new
// entry: with the mass table's entry alone in the list, the main plot gets index 2 - 1 = 1.
void PlotDock::appendPlotViewCfg(VoidPlot *plot)
{
    auto *cfg = new PlotViewCfg(widgetTypeId(plot), this);
    if (preferences)
        cfg->applyFonts(preferences->plot);
    viewCfgs.append(cfg);
    trackPlotSettings(plot, int(viewCfgs.size()) - 1);
}

// Fills the two places of vSplitter for the step's mode: 1 and 2 need spectrum data and get a
// derived plot below, 3 and 4 need pressure-over-time data and get an alarm pane below. With any
// other mode, or step data of another type, main stays null and the method returns before it
// touches the splitter or viewCfgs.
void PlotDock::createPlots(MassTableViewCfg *massCfg)
{
    const int mode = stepData ? stepData->dataMode() : 0;
    QWidget *main = nullptr;
    QWidget *lower = nullptr;
    if (mode == 1 || mode == 2) {
        auto *data = qobject_cast<SpectrumStepData *>(stepData);
        if (data) {
            if (mode == 1)
                main = new AnalogPlot(data, this);
            else
                main = new HistogramPlot(data, this);
            lower = new DerivedPvstPlot(data, this);
        }
    } else if (mode == 3 || mode == 4) {
        auto *data = qobject_cast<PvstStepData *>(stepData);
        if (data) {
            if (mode == 3) {
                main = new PvstPlot(data, this);
                lower = new AnnunciatorPane(data, massCfg, this);
            } else {
                main = new LeaktestPlot(data, this);
                lower = new LeakTestAlarmPane(data, massCfg, this);
            }
        }
    }
    if (!main) {
        qDebug() << "Unsupported scanMode" << (stepData ? stepData->modeName() : QString());
        return;
    }

    if (vSplitter->count() > 0) {
        // replaceWidget hands the old widget back without a parent, so it has to be deleted here.
        // deleteLater leaves it alive until control is back in the event loop, in case one of its
        // own signals led here.
        if (QWidget *old = vSplitter->replaceWidget(0, main))
            old->deleteLater();
    } else {
        vSplitter->addWidget(main);
    }
    vSplitter->setCollapsible(0, true);
    auto *mainPlot = static_cast<VoidPlot *>(main);
    if (auto *p = qobject_cast<AnalogPlot *>(main))
        connect(p, &AnalogPlot::nextScanRequested, toolBar, &RgaPlotToolBar::moveBy);
    else if (auto *p = qobject_cast<HistogramPlot *>(main))
        connect(p, &HistogramPlot::nextScanRequested, toolBar, &RgaPlotToolBar::moveBy);
    connectTablePlotOptions(main);
    connect(mainPlot, &VoidPlot::logScaleToggled, toolBar, &RgaPlotToolBar::setLogScaleChecked);
    connect(mainPlot, &VoidPlot::markerLabelVisibleToggled, toolBar,
            &RgaPlotToolBar::setMarkerLabelChecked);
    appendPlotViewCfg(mainPlot);

    if (vSplitter->count() > 1) {
        if (QWidget *old = vSplitter->replaceWidget(1, lower))
            old->deleteLater();
    } else {
        vSplitter->addWidget(lower);
    }
    vSplitter->setCollapsible(1, true);
    if (mode == 4) {
        // The alarm pane of mode 4 cannot be folded away: the collapsed sizes set at the end leave
        // it at its minimum height, and extra height goes to the plot above.
        vSplitter->setCollapsible(1, false);
        vSplitter->setStretchFactor(0, 1);
        vSplitter->setStretchFactor(1, 0);
    }
    if (auto *derived = qobject_cast<DerivedPvstPlot *>(lower)) {
        connect(derived, &DerivedPvstPlot::firstCurveAdded, this,
                &PlotDock::showDerivedPvstPlotPanel);
        connect(derived, &DerivedPvstPlot::analysisScansSelected, this,
                &PlotDock::activateAnalysisDock);
        connectTablePlotOptions(derived);
    }
    if (auto *plot = qobject_cast<VoidPlot *>(lower)) {
        connect(plot, &VoidPlot::logScaleToggled, toolBar, &RgaPlotToolBar::setLogScaleChecked);
        connect(plot, &VoidPlot::markerLabelVisibleToggled, toolBar,
                &RgaPlotToolBar::setMarkerLabelChecked);
        appendPlotViewCfg(plot);
    } else if (widgetTypeId(lower) == annunciatorTypeId) {
        viewCfgs.append(new AnnunciatorViewCfg(this));
        connectAnnunciator(static_cast<AnnunciatorPane *>(lower), int(viewCfgs.size()) - 1);
    } else {
        // An entry without settings still takes index 2, so the list has the same three places in
        // every mode.
        viewCfgs.append(new WidgetViewCfg(WidgetViewCfg::NoSettingsRtti, this));
    }
    vSplitter->setSizes(collapsedSizes);
}

// The mode the widgets were built for, read back from the main plot, since the step may have
// changed its mode meanwhile. Without a known main plot it gives 6, which equals none of the modes
// 1 to 4, so replaceTable then rebuilds.
int PlotDock::shownMode() const
{
    switch (widgetTypeId(mainWidget())) {
    case AnalogPlot::Rtti:
        return 1;
    case HistogramPlot::Rtti:
        return 2;
    case PvstPlot::Rtti:
        return 3;
    case LeaktestPlot::Rtti:
        return 4;
    default:
        return 6;
    }
}

// Brings the dock in line with its step before new data. If the mode is unchanged, the widgets are
// kept and only reset; otherwise table, plots, menus and view settings are made anew and the old
// settings carried over. For example, a step going from mode 1 to 2 swaps its AnalogPlot for a
// HistogramPlot.
void PlotDock::replaceTable(bool flag)
{
    // A missing step counts as mode 0 and leaves at the check below, so the code after it may use
    // stepData without testing for null.
    const int mode = stepData ? stepData->dataMode() : 0;
    if (mode < 1 || mode > 4)
        return;
    const int oldMode = shownMode();
    if (oldMode == mode) {
        forEachPlot(vSplitter, [flag](VoidPlot *plot) { plot->reset(flag); });
        if (auto *pane = qobject_cast<AnnunciatorPane *>(lowerWidget()))
            pane->rebuildBoxes();
        if (massTable)
            massTable->reset(flag);
        toolBar->clearNavigation();
        // The reset leaves no scans to average; updateControls enables the action again once the
        // step has at least one cycle.
        if (averagingActionPtr)
            averagingActionPtr->setEnabled(false);
        if (MassTableViewCfg *cfg = massTableViewCfg()) {
            applyMassTableViewCfg(cfg);
            applyCurveAttributes(cfg);
        }
    } else {
        toolBar->setStepData(stepData);
        toolBar->reset();
        const QList<int> sizes = hSplitter->sizes();
        // The old settings are set aside and the list emptied first, so the new entries start
        // again at index 0. The old objects have to live until carryOverViewCfgs has read them.
        QList<WidgetViewCfg *> old = viewCfgs;
        viewCfgs.clear();
        auto *massCfg = new MassTableViewCfg(this);
        viewCfgs.append(massCfg);
        MassTablePanel *table = createMassTablePanel(massCfg);
        if (massTable && hSplitter->indexOf(massTable) == 1) {
            QWidget *replaced = hSplitter->replaceWidget(1, table);
            if (replaced == massTable) {
                massTable->deleteLater();
                massTable = table;
            } else {
                qCritical() << "Failed to replace table in hSplitter" << hSplitter;
                delete table;
                massTable = qobject_cast<MassTablePanel *>(hSplitter->widget(1));
            }
        } else {
            hSplitter->addWidget(table);
            massTable = table;
            hSplitter->setSizes(sizes);
        }
        hSplitter->setStretchFactor(0, 4);
        hSplitter->setStretchFactor(1, 1);
        createPlots(massCfg);
        // Only the derived plot of modes 1 and 2 opens the analysis dock, so it has no place
        // beside a mode 3 or 4 step.
        if ((mode == 3 || mode == 4) && analysisDock) {
            if (DockHost *host = DockHost::instance())
                host->removeAndDeleteDockWidget(analysisDock.data());
        }
        // The menus are rebuilt before the toggles below, which read the check states of the menu
        // actions and bring the new widgets in line with them.
        buildMenus();
        const bool spectrumToSpectrum = (oldMode == 1 || oldMode == 2) && (mode == 1 || mode == 2);
        if (spectrumToSpectrum && showDerivedPlotAction && showDerivedPlotAction->isChecked())
            toggleDerivedPvstPlot(true);
        toggleMassTable(showMassTableAction->isChecked());
        toggleSSTable(showSsTableAction->isChecked());
        toggleNavigationPanel(showToolBarAction->isChecked());
        if (showAnnunciatorAction && preferences)
            showAnnunciatorAction->setChecked(preferences->layout.showAnnunciator);
        if (!old.isEmpty()) {
            // The order matters: carry the old settings over, apply the result to the new widgets,
            // and only then delete the old objects.
            carryOverViewCfgs(old);
            applyViewCfg();
            qDeleteAll(old);
        }
    }
    if (analysisDock)
        analysisDock->resetForNewStep();
    applyReferenceTime();
    updateTitle();
    const bool enabled = !stepData->isDisabled();
    // A dock hidden for a disabled step is added to the host again before it is shown, once its
    // step is enabled.
    if (isHidden() && enabled) {
        if (DockHost *host = DockHost::instance())
            host->addRightDockWidget(this);
    }
    setVisible(enabled);
    setEnabled(enabled);
}

// Gives the time plots and the mass table one common zero point: the start of the run or, when the
// step has no valid one, the present time in UTC. Each plot gets its reference before the initial
// interval is set.
void PlotDock::applyReferenceTime()
{
    QDateTime reference = stepData ? stepData->runStartTime() : QDateTime();
    if (reference.isNull() || !reference.isValid())
        reference = QDateTime::currentDateTimeUtc();
    forEachPlot(vSplitter, [&reference](VoidPlot *plot) {
        if (auto *timePlot = qobject_cast<TimeCurvePlot *>(plot)) {
            timePlot->setReferenceTime(&reference);
            timePlot->setInitialXInterval();
        }
    });
    if (massTable)
        massTable->setStartTime(&reference);
}

// Moves the dock to another step without touching its widgets; a null step is ignored and the old
// one kept.
void PlotDock::setStepData(BaseStepData *step)
{
    if (!step)
        return;
    // The thresholds follow the data they are compared with; the step data
    // left may be gone already.
    if (step != stepData) {
        // Disconnecting by the stored handle needs no access to the old step. Left connected, a
        // unit change there would convert thresholds that now belong to the new step.
        disconnect(unitConnection);
        unitConnection = connect(step, &BaseStepData::dataUnitChanged, this,
                                 &PlotDock::convertAlarmThresholds);
    }
    stepData = step;
    // With thresholds held in unit 0 and a new step in unit 2, this converts from 0 to 2, and 2
    // becomes the held unit. A negative held unit means there is nothing to convert from.
    if (heldThresholdUnit >= 0 && heldThresholdUnit != step->dataUnit())
        convertAlarmThresholds(heldThresholdUnit, step->dataUnit());
    heldThresholdUnit = step->dataUnit();
}

void PlotDock::initializeViews()
{
    const int mode = stepData ? stepData->dataMode() : 0;
    if (mode < 1 || mode > 4)
        return;
    forEachPlot(vSplitter, [](VoidPlot *plot) { plot->initializeData(); });
    if (massTable)
        massTable->markIntensitiesStale();
}

void PlotDock::updateViews()
{
    forEachPlot(vSplitter, [](VoidPlot *plot) { plot->updateData(); });
    // forEachPlot passes over the alarm panes, so the lower widget is updated here when it is one
    // of them.
    if (auto *pane = qobject_cast<LeakTestAlarmPane *>(lowerWidget()))
        pane->updateData();
    else if (auto *pane = qobject_cast<AnnunciatorPane *>(lowerWidget()))
        pane->updateData();
    if (massTable)
        massTable->refresh();
    toolBar->refreshNavigation();
}

// Brings the controls in line with the cycles the step holds; without a step the count is 0 and
// averaging stays off.
void PlotDock::updateControls()
{
    const int cycles = stepData ? stepData->cycleCount() : 0;
    toolBar->refreshNavigationAfterRun();
    if (averagingActionPtr)
        averagingActionPtr->setEnabled(cycles >= 1);
}


void PlotDock::showMinMaxButton(bool floating)
{
    if (!floating)
        return;
    // Qt hides a widget when its window flags change, so without the show call below the dock
    // would vanish on being floated. Docking again needs nothing here.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    show();
}

// Opens the lower half when the derived plot gets its first curve, unless it is open already.
void PlotDock::showDerivedPvstPlotPanel()
{
    if (vSplitter->count() == 2 && vSplitter->sizes().at(1) <= 1)
        vSplitter->setSizes({100, 100});
    if (showDerivedPlotAction) {
        // With its signals blocked the action only displays the new state: no toggle runs, and the
        // view does not count as changed by the user.
        const QSignalBlocker blocker(showDerivedPlotAction);
        showDerivedPlotAction->setChecked(true);
    }
}

void PlotDock::toggleDerivedPvstPlot(bool visible)
{
    toggleLowerHalfWidget(visible, {100, 100});
    viewChanged = true;
}

void PlotDock::toggleAnnunciatorPanel(bool visible)
{
    toggleLowerHalfWidget(visible, {900, 300});
    viewChanged = true;
}

// The sizes are used only when the lower widget is folded, at 1 pixel or less, so a split the user
// has set stays. They act as weights: {900, 300} in a height of 800 gives about 600 and 200.
void PlotDock::toggleLowerHalfWidget(bool visible, const QList<int> &sizes)
{
    if (vSplitter->count() < 2)
        return;
    if (visible) {
        if (vSplitter->sizes().at(1) <= 1)
            vSplitter->setSizes(sizes);
    } else {
        vSplitter->setSizes(collapsedSizes);
    }
}

void PlotDock::toggleNavigationPanel(bool show)
{
    toolBar->setVisible(show);
    // This can only switch navigation off, when there is no cycle to go to or a run is in
    // progress. Showing the tool bar does not switch it on again.
    const bool noCycle = !stepData || stepData->cycleCount() < 1;
    const bool running = scanDataManager && scanDataManager->isRunning();
    if (noCycle || running)
        toolBar->setNavigationDisabled(true);
    viewChanged = true;
}

void PlotDock::setTableOptionOnPlots(bool massTableOption, bool checked)
{
    for (int i = 0; i < vSplitter->count(); ++i) {
        QWidget *w = vSplitter->widget(i);
        if (auto *p = qobject_cast<AnalogPlot *>(w))
            massTableOption ? p->setMassTableOptionChecked(checked)
                            : p->setSsTableOptionChecked(checked);
        else if (auto *p = qobject_cast<HistogramPlot *>(w))
            massTableOption ? p->setMassTableOptionChecked(checked)
                            : p->setSsTableOptionChecked(checked);
        else if (auto *p = qobject_cast<AbstractPvsTPlot *>(w))
            massTableOption ? p->setMassTableOptionChecked(checked)
                            : p->setSsTableOptionChecked(checked);
    }
}

// Opens the table only from width 0, which keeps a width the user has chosen. Hiding it also
// unchecks the ss table action, as that table is part of the same panel.
void PlotDock::toggleMassTable(bool show)
{
    if (hSplitter->count() < 2)
        return;
    if (show) {
        if (massTable && massTable->width() == 0)
            hSplitter->setSizes({300, 100});
    } else {
        hSplitter->setSizes(collapsedSizes);
        if (showSsTableAction)
            showSsTableAction->setChecked(false);
    }
    setTableOptionOnPlots(true, show);
    viewChanged = true;
}

// A plot's option sets the menu action, not the table. QAction emits toggled only when its state
// changes, so an option that merely repeats the action's state ends here.
void PlotDock::setMassTableOption(bool checked)
{
    showMassTableAction->setChecked(checked);
}

void PlotDock::toggleSSTable(bool show)
{
    if (!massTable)
        return;
    // The ss table lies within the mass table panel, so the panel has to be open first.
    if (show)
        showMassTableAction->setChecked(true);
    massTable->showSsTable(show);
    setSSTableCheckState(show);
    viewChanged = true;
}

void PlotDock::setSSTableOption(bool checked)
{
    showSsTableAction->setChecked(checked);
}

// Follows the state the table reports. The action's signals are blocked so that the report does
// not start another toggle; the plots' options are updated even when the action was right already.
void PlotDock::setSSTableCheckState(bool checked)
{
    if (showSsTableAction && showSsTableAction->isChecked() != checked) {
        const QSignalBlocker blocker(showSsTableAction);
        showSsTableAction->setChecked(checked);
        viewChanged = true;
    }
    setTableOptionOnPlots(false, checked);
}

// Lines the menu button up with the mass table's edge by widening the gap between tool bar and
// menu row.
void PlotDock::setTopControlsSpacing()
{
    const int tableWidth = massTable ? massTable->width() : 0;
    // Beside a plot narrower than the tool bar, the tool bar keeps its width
    // over the table's side rather than asking the dock, and so the window,
    // for more.
    const int room = hSplitter->width() - toolBar->sizeHint().width()
        - topLayout->itemAt(1)->minimumSize().width();
    // With a table 300 wide, a button of 30 and a room of 370 the gap is 270. With a room of only
    // 20 it would be 20 and is raised to the minimum of 40; above 500 it is cut off.
    const int spacing = std::min(tableWidth - menuButton->width(), room);
    topLayout->setSpacing(qBound(minTopSpacing, spacing, maxTopSpacing));
}

// QSplitter sends this signal for a dragged handle, not for setSizes, so the action learns here
// that the user has dragged the table open or shut.
void PlotDock::onHSplitterMoved(int, int)
{
    showMassTableAction->setChecked(massTable && massTable->width() > 0);
    setTopControlsSpacing();
}

void PlotDock::onVSplitterMoved(int, int)
{
    if (vSplitter->count() != 2)
        return;
    const QList<int> sizes = vSplitter->sizes();
    // The tool bar gives way when the main plot is nearly dragged shut: at a height of 50 it is
    // hidden, at 51 it is back, provided its action is checked. The action keeps its state
    // meanwhile.
    toolBar->setVisible(showToolBarAction->isChecked() && sizes.at(0) > minPlotHeightForToolBar);
    if (showDerivedPlotAction)
        showDerivedPlotAction->setChecked(sizes.at(1) > 0);
    if (showAnnunciatorAction)
        showAnnunciatorAction->setChecked(sizes.at(1) > 0);
}

// This and the four methods after it carry the tool bar's requests to the main plot only; the
// lower plot is left as it is.
void PlotDock::zoomFullScale()
{
    if (auto *plot = qobject_cast<VoidPlot *>(mainWidget()))
        plot->zoomFullScale();
}

void PlotDock::editCustomScale()
{
    if (auto *plot = qobject_cast<VoidPlot *>(mainWidget()))
        plot->editCustomScale();
}

void PlotDock::loadCustomScale(QMenu &menu)
{
    if (auto *plot = qobject_cast<VoidPlot *>(mainWidget()))
        plot->loadCustomScaleMenu(menu);
}

void PlotDock::toggleLogScale(bool on)
{
    if (auto *plot = qobject_cast<VoidPlot *>(mainWidget()))
        plot->setLogScale(on);
}

void PlotDock::toggleMarkerLabel(bool on)
{
    if (auto *plot = qobject_cast<VoidPlot *>(mainWidget()))
        plot->setMarkerLabelVisible(on);
}

// OK and Apply of the preferences signal every group, changed or not: a
// dock follows only the settings that changed, so the arrangement its view
// was given (a data file's view, the user's own) stays.
void PlotDock::applyLayoutPreferences(const Pref::Layout &layout)
{
    if (followedMassTable.follow(layout.showMassTable))
        showMassTableAction->setChecked(layout.showMassTable);
    // The ss table is checked only when its action is enabled; a preference to show it cannot
    // override a disabled action.
    if (followedSsTable.follow(layout.showSsTable))
        showSsTableAction->setChecked(layout.showSsTable && showSsTableAction->isEnabled());
    // The follow call stands first so that it also runs in a dock without an annunciator action.
    // When a mode change brings one, replaceTable sets it from the preferences.
    if (followedAnnunciator.follow(layout.showAnnunciator) && showAnnunciatorAction)
        showAnnunciatorAction->setChecked(layout.showAnnunciator);
}

void PlotDock::applyPlotPreferences(const Pref::Plot &plot)
{
    if (followedToolBar.follow(plot.showToolBar))
        showToolBarAction->setChecked(plot.showToolBar);
    // What is followed is whether the scale equals 1, not the number itself: a change from 0 to 2
    // is false both times and leaves the log scale as the user set it.
    if (followedLogScale.follow(plot.yLeft.scale == 1))
        toolBar->setLogScaleChecked(plot.yLeft.scale == 1);
    if (followedMarkerLabel.follow(plot.markerLabel.show))
        toolBar->setMarkerLabelChecked(plot.markerLabel.show);
}

void PlotDock::focusInEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::TabFocusReason) {
        // Goes from the bottom up: each setFocus takes the focus from the one before, so with two
        // plots the main plot ends up with it.
        for (int i = vSplitter->count() - 1; i >= 0; --i) {
            QWidget *w = vSplitter->widget(i);
            if (qobject_cast<VoidPlot *>(w) && w->width() > 0)
                w->setFocus(Qt::TabFocusReason);
        }
    }
    BaseDock::focusInEvent(event);
}
