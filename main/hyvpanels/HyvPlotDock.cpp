/*
 * Builds the HYV dock and carries changes between its navigation bar, two trend plots and table. A
 * sample picked in a plot or stepped to from the bar passes through syncSelectedSample, which
 * stores the index and hands it to the other views, while fresh samples enter through onMeasAvail
 * and move the selection to the newest one. Table visibility is held in three places, the splitter
 * widths, the menu action and the plots' own actions, so a change in one is copied to the others.
 * Slots use sender() to leave out the plot a change came from, and menu actions are set with their
 * signals blocked where their slot must not run again.
 */
#include "HyvPlotDock.h"

#include "AbstractHyvTimePlot.h"
#include "HyvDataManager.h"
#include "HyvMeasIds.h"
#include "HyvMeasTablePanel.h"

#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "foundation/SmallWidgets.h"
#include "hyv/HyvCommandSet.h"
#include "hyvpanels/HyvNavPanel.h"
#include "instrument/InstrumentIdentity.h"

#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Marks the window title during capture. setDataCapturingSymbol looks for exactly this text to
// decide whether to add it or cut it off again.
const QString capturePrefix = QStringLiteral("\u25B6 ");
// Limits in pixels for the gap between the navigation bar and the tool area.
constexpr int minTopSpacing = 40;
constexpr int maxTopSpacing = 500;

// Sets the check mark without emitting toggled, for callers that do the slot's work themselves or
// are already inside it. A null action is ignored.
void setCheckedQuietly(QAction *action, bool checked)
{
    if (!action)
        return;
    const QSignalBlocker blocker(action);
    action->setChecked(checked);
}
} // namespace

// Preferences and history come from the data manager, so without one both are null and the dock
// still builds, with the table shown and the tool bar marked as shown.
HyvPlotDock::HyvPlotDock(HyvDataManager *dataManager, ConnectionManager *connections,
                         QWidget *parent)
    : BaseDock(parent)
    , m_dataManager(dataManager)
    , m_history(dataManager ? dataManager->measData() : nullptr)
    , m_preferences(dataManager ? dataManager->preferences() : nullptr)
    , m_connections(connections)
{
    setObjectName(QStringLiteral("hyvPlotDock"));
    setWindowTitle(tr("HYV"));

    // The widgets are made without a parent; the layouts and splitters adopt them once they are
    // placed in the content widget, which setWidget hands to the dock.
    m_navPanel = new HyvNavPanel(m_dataManager);
    m_topLayout = new QHBoxLayout;
    m_topLayout->setContentsMargins(0, 0, 0, 0);
    m_topLayout->addWidget(m_navPanel);
    // Has to run before buildToolArea, which attaches m_contentMenu to the menu button.
    buildMenus();
    auto *toolArea = new QHBoxLayout;
    toolArea->setContentsMargins(0, 0, 0, 0);
    toolArea->addWidget(buildToolArea(), 0, Qt::AlignRight);
    toolArea->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_topLayout->addLayout(toolArea);

    m_table = new HyvMeasTablePanel(m_history, m_preferences);
    m_pvst = new HyvPvstPlot(m_history, m_preferences);
    m_tvst = new HyvTvstPlot(m_history, m_preferences);
    m_vSplitter = new QSplitter(Qt::Vertical);
    m_vSplitter->addWidget(m_pvst);
    m_vSplitter->addWidget(m_tvst);
    m_hSplitter = new QSplitter(Qt::Horizontal);
    m_hSplitter->addWidget(m_vSplitter);
    m_hSplitter->addWidget(m_table);
    // Extra width is shared 4 to 1 in favour of the plots, starting from 900 to 300.
    m_hSplitter->setStretchFactor(0, 4);
    m_hSplitter->setStretchFactor(1, 1);
    m_hSplitter->setSizes({900, 300});

    auto *content = new QWidget;
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(0);
    box->addLayout(m_topLayout);
    box->addWidget(m_hSplitter);
    setWidget(content);

    connect(m_navPanel, &BaseNavPanel::forward, this, &HyvPlotDock::moveSelectionForward);
    connect(m_navPanel, &BaseNavPanel::backward, this, &HyvPlotDock::moveSelectionBackward);
    connect(m_navPanel, &BaseNavPanel::jumpedTo, this, &HyvPlotDock::jumpSelectionTo);
    connect(m_navPanel, &HyvNavPanel::fullScaleRequested, this, &HyvPlotDock::syncFullScale);
    connect(m_table, &HyvMeasTablePanel::resized, this, &HyvPlotDock::setTopControlsSpacing);
    connect(m_table, &HyvMeasTablePanel::itemChecked, this, &HyvPlotDock::addCurveToPlot);
    connect(m_table, &HyvMeasTablePanel::itemUnchecked, this, &HyvPlotDock::removeCurveFromPlot);
    // Both plots are wired alike; the casts give the list one common element type.
    for (AbstractHyvTimePlot *plot :
         {static_cast<AbstractHyvTimePlot *>(m_pvst), static_cast<AbstractHyvTimePlot *>(m_tvst)}) {
        connect(plot, &CurvePlot::sampleSelected, this, &HyvPlotDock::syncSelectedSample);
        connect(plot, &TimeCurvePlot::timeFormatChanged, this, &HyvPlotDock::syncTimeFormat);
        connect(plot, &AbstractHyvTimePlot::measTableOptToggled, this,
                &HyvPlotDock::syncMeasTableOption);
    }
    if (m_dataManager) {
        connect(m_dataManager, &HyvDataManager::measReqAterConnect, this,
                &HyvPlotDock::onMeasReqAfterConnect);
        connect(m_dataManager, &HyvDataManager::measAvail, this, &HyvPlotDock::onMeasAvail);
    }
    connect(this, &QDockWidget::topLevelChanged, this, &HyvPlotDock::showMinMaxButton);
    connect(m_hSplitter, &QSplitter::splitterMoved, this, &HyvPlotDock::onHSplitterMoved);
    if (m_connections) {
        connect(m_connections, &ConnectionManager::hyvConnected, this,
                &HyvPlotDock::onHyvConnected);
        connect(m_connections, &ConnectionManager::hyvDisconnected, this,
                &HyvPlotDock::onHyvDisconnected);
    }
    if (m_preferences) {
        connect(m_preferences, &Preferences::layoutChanged, this,
                &HyvPlotDock::applyLayoutPreferences);
        connect(m_preferences, &Preferences::plotChanged, this, &HyvPlotDock::applyPlotPreferences);
        connect(m_preferences, &Preferences::hyvDataChanged, this,
                &HyvPlotDock::applyDataPreferences);
    }

    m_captureLabel->hide();
    const bool showTable = !m_preferences || m_preferences->layout.showHyvMeasTable;
    if (showTable)
        m_hSplitter->setSizes({900, 300});
    else
        m_hSplitter->setSizes({100});
    // The plots' marks follow the width the splitter really gave the table, whereas the menu
    // action below follows the preference.
    const bool tableShown = m_hSplitter->sizes().value(1) > 0;
    m_pvst->setMeasTableActionChecked(tableShown);
    m_tvst->setMeasTableActionChecked(tableShown);
    setCheckedQuietly(m_showTableAct, showTable);
    if (m_preferences) {
        // Noting the start value here lets a later signal with the same value pass without
        // touching what the user has changed since.
        m_followedTableShown.follow(showTable);
        // Comes after the connections above, so that rows checked here reach the plots through
        // itemChecked.
        applyPlotPreferences(m_preferences->plot);
        m_followedReading.follow(m_preferences->hyvData.readEnabled);
        // Set quietly because enableDataQuery is called directly below. That call is needed for
        // false as well: the action starts unchecked, so setting it to false would emit nothing
        // and the data manager would not be told.
        setCheckedQuietly(m_readAct, m_preferences->hyvData.readEnabled);
        enableDataQuery(m_preferences->hyvData.readEnabled);
    } else {
        setCheckedQuietly(m_showToolbarAct, true);
    }
}

// The dock is the parent and so owns the action; the tip serves as both tool tip and status tip.
QAction *HyvPlotDock::makeAction(const QString &text, const QString &tip, bool checkable)
{
    auto *action = new QAction(text, this);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    action->setCheckable(checkable);
    return action;
}

void HyvPlotDock::buildMenus()
{
    m_dockAct = makeAction(QStringLiteral("Dock/Undock"), QString(), false);
    connect(m_dockAct, &QAction::triggered, this, &BaseDock::setDocking);
    m_showToolbarAct = makeAction(tr("Show Toolbar"), tr("Show/hide the toolbar"), true);
    // toggled also fires when code changes the mark, unlike triggered, so setChecked on this
    // action is enough to run the slot.
    connect(m_showToolbarAct, &QAction::toggled, this, &HyvPlotDock::toggleNavPanel);
    m_showTableAct = makeAction(tr("Show Table"), tr("Show/hide table"), true);
    connect(m_showTableAct, &QAction::toggled, this, &HyvPlotDock::syncMeasTableOption);
    m_readAct
        = makeAction(tr("Read HYV Measurements"), tr("Enable/disable reading measurements"), true);
    connect(m_readAct, &QAction::toggled, this, &HyvPlotDock::enableDataQuery);

    m_contentMenu = new QMenu(tr("Content"), this);
    m_contentMenu->setToolTipsVisible(true);
    m_contentMenu->addAction(m_dockAct);
    m_contentMenu->addSeparator();
    m_contentMenu->addAction(m_showToolbarAct);
    m_contentMenu->addAction(m_showTableAct);
    m_contentMenu->addSeparator();
    m_contentMenu->addAction(m_readAct);
    connect(m_contentMenu, &QMenu::aboutToShow, this, &HyvPlotDock::aboutToShowMenu);

    QAction *toggle = toggleViewAction();
    // The submenu takes the toggle action's text, the dock's title, before the action is renamed
    // on the next line.
    m_viewMenu = new QMenu(toggle->text(), this);
    toggle->setText(tr("Show This"));
    m_viewMenu->addAction(toggle);
    m_viewMenu->addSeparator();
    m_viewMenu->addMenu(m_contentMenu);
    // triggered reports the user's use of the action, not a change of visibility made by code.
    connect(toggle, &QAction::triggered, this, &HyvPlotDock::dockShowed);
}

QWidget *HyvPlotDock::buildToolArea()
{
    m_toolWidget = new QWidget;
    auto *row = new QHBoxLayout(m_toolWidget);
    row->setContentsMargins(0, 0, 0, 0);
    m_captureLabel = new QLabel;
    // The label is the movie's parent and deletes it, so it has to exist first.
    m_captureMovie = new QMovie(QStringLiteral(":images/animated-3dots-green.gif"),
                                QByteArrayLiteral("GIF"), m_captureLabel);
    m_captureLabel->setMovie(m_captureMovie);
    m_captureLabel->setToolTip(tr("Data capture is in progress"));
    m_captureLabel->hide();
    m_menuButton = new QPushButton(QIcon(QStringLiteral(":images/menu-dimgray.png")), QString());
    m_menuButton->setFlat(true);
    m_menuButton->setToolTip(tr("Menu"));
    m_menuButton->setStyleSheet(QStringLiteral(
        "QPushButton::menu-indicator{ image: none; }QPushButton { border-radius: 0; }"));
    m_menuButton->installEventFilter(new MenuButtonHoverWatcher(m_menuButton));
    m_menuButton->setMenu(m_contentMenu);
    connect(m_menuButton, &QPushButton::clicked, m_menuButton, &QPushButton::showMenu);
    row->addWidget(m_captureLabel);
    row->addWidget(m_menuButton);
    return m_toolWidget;
}

bool HyvPlotDock::isReadMeasChecked() const
{
    return m_readAct && m_readAct->isChecked();
}

// Reading and connection

void HyvPlotDock::toggleReadMeas(bool enabled)
{
    // Goes through toggled to enableDataQuery. When the mark already has this value, nothing is
    // emitted and nothing happens.
    m_readAct->setChecked(enabled);
}

// Passes the wish to the data manager even without a connection; only the capture mark also needs
// a connected HYV.
void HyvPlotDock::enableDataQuery(bool on)
{
    setDataCapturingSymbol(on && m_connections && m_connections->isHyvConnected());
    if (m_dataManager)
        m_dataManager->setReadEnabled(on);
    m_navPanel->refreshNavigation();
}

void HyvPlotDock::onMeasReqAfterConnect()
{
    setDataCapturingSymbol(m_connections && m_connections->isHyvConnected());
    if (m_dataManager)
        m_dataManager->setReadEnabled(true);
    m_navPanel->refreshNavigation();
}

// May be called repeatedly with the same value: the title "HYV" gets the prefix once, a second
// call finds it there, and hiding removes just the prefix and leaves "HYV".
void HyvPlotDock::setDataCapturingSymbol(bool visible)
{
    if (visible)
        m_captureMovie->start();
    else
        m_captureMovie->stop();
    m_captureLabel->setVisible(visible);
    // The mark takes part of the width, so the gap is worked out again after its visibility has
    // changed.
    setTopControlsSpacing();
    QString title = windowTitle();
    if (visible && !title.startsWith(capturePrefix))
        setWindowTitle(capturePrefix + title);
    else if (!visible && title.startsWith(capturePrefix))
        setWindowTitle(title.mid(capturePrefix.size()));
}

// Clears the mark only; the read action and the data manager's read switch keep their state.
void HyvPlotDock::onHyvDisconnected()
{
    setDataCapturingSymbol(false);
}

// Prepares the views for the connected model. Rows and curves are told whether the family differs
// from the last connected one: with the start value 10, a first connection to family 10 counts as
// unchanged and one to family 80 as changed.
void HyvPlotDock::onHyvConnected(const QString &hyvId)
{
    // Must be set before rows are checked below, since addCurveToPlot filters by it.
    m_modelFamily = hyvModelTypeFromId(hyvId);
    const bool changed = m_modelFamily != s_lastModelFamily;
    m_navPanel->clearNavigation();
    // Back to no selection, as an index into the earlier samples means nothing now.
    m_lastIndex = -1;
    m_table->setModelFamily(m_modelFamily);
    m_table->resetRows(changed);
    m_pvst->reset(changed);
    m_tvst->reset(changed);
    // After a change of family the marks are taken from the preferences again. With the same
    // family this is skipped, so the user's own choice of rows is not overwritten here.
    if (changed && m_preferences) {
        const QMap<int, HyvCurvePrefs *> &charts = m_preferences->plot.hyvCharts;
        for (auto it = charts.cbegin(); it != charts.cend(); ++it)
            m_table->setMeasItemChecked(it.key(), it.value()->shown);
    }
    s_lastModelFamily = m_modelFamily;
}

void HyvPlotDock::onMeasAvail()
{
    // Selects the newest sample; an empty history gives 0 - 1 = -1, the value for no selection.
    m_lastIndex = m_history ? m_history->sampleCount() - 1 : -1;
    // A hidden bar is left alone, because toggleNavPanel refreshes it when it is shown again.
    if (m_navPanel->isVisible())
        m_navPanel->refreshNavigation();
    m_table->showLatest();
    m_pvst->updateData();
    m_tvst->updateData();
}

// Curves

AbstractHyvTimePlot *HyvPlotDock::plotOf(int measId) const
{
    // An id found in neither list belongs to no plot; callers have to check for null.
    if (hyvPressureMeasIds.contains(measId))
        return m_pvst;
    if (hyvTemperatureMeasIds.contains(measId))
        return m_tvst;
    return nullptr;
}

void HyvPlotDock::addCurveToPlot(int measId)
{
    // For these families an id missing from the command set is dropped. Any other family value
    // skips this test and leaves the decision to plotOf.
    static const QList<int> families = {10, 40, 60, 80};
    if (families.contains(m_modelFamily) && !HyvCommandSet::measIds(m_modelFamily).contains(measId))
        return;
    if (AbstractHyvTimePlot *plot = plotOf(measId))
        plot->addCurveOnReq(measId);
}

// Not filtered by family, so a curve can still be removed when the present family does not measure
// it.
void HyvPlotDock::removeCurveFromPlot(int measId)
{
    if (AbstractHyvTimePlot *plot = plotOf(measId))
        plot->removeCurveOnReq(measId);
}

// Selection

void HyvPlotDock::syncSelectedSample(int index)
{
    // While reading is active, onMeasAvail keeps the selection on the newest sample, so a choice
    // made by hand is ignored.
    if (m_dataManager && m_dataManager->isReadActive())
        return;
    m_lastIndex = index;
    // The plot that raised the signal already shows the sample. When the call comes from the
    // navigation bar, the sender is neither plot and both are updated.
    const QObject *from = sender();
    if (from != m_pvst)
        m_pvst->selectSampleByIndex(index);
    if (from != m_tvst)
        m_tvst->selectSampleByIndex(index);
    m_table->updateDataAt(index);
}

void HyvPlotDock::moveSelectionForward(int steps)
{
    const int count = m_history ? m_history->sampleCount() : 0;
    if (count == 0)
        return;
    // Without a selection the step starts at the newest sample and stays there. With 100 samples,
    // index 97 and 5 steps, 102 is cut to 99.
    const int current = m_lastIndex >= 0 ? m_lastIndex : count - 1;
    syncSelectedSample(std::min(current + steps, count - 1));
}

void HyvPlotDock::moveSelectionBackward(int steps)
{
    const int count = m_history ? m_history->sampleCount() : 0;
    if (count == 0)
        return;
    // Without a selection the step starts at the first sample.
    const int current = m_lastIndex >= 0 ? m_lastIndex : 0;
    // Index 3 less 5 steps gives -2 and becomes 0. The upper bound catches an index beyond the
    // present history: 80 less 1 with 50 samples becomes 49.
    syncSelectedSample(std::min(std::max(current - steps, 0), count - 1));
}

void HyvPlotDock::jumpSelectionTo(int cycleIndex)
{
    const int count = m_history ? m_history->sampleCount() : 0;
    if (count == 0)
        return;
    // The empty case has to be gone by now, as std::clamp requires an upper bound not below the
    // lower one and -1 would be.
    syncSelectedSample(std::clamp(cycleIndex, 0, count - 1));
}

// The table takes the format of whichever plot changed last; the other plot takes it only while
// the bar's sync option is on.
void HyvPlotDock::syncTimeFormat(int formatId)
{
    const QObject *from = sender();
    if (m_navPanel->isSyncPlots()) {
        if (from != m_pvst)
            m_pvst->setTimeFormat(formatId);
        if (from != m_tvst)
            m_tvst->setTimeFormat(formatId);
    }
    m_table->setTimeFormat(formatId);
}

void HyvPlotDock::syncFullScale()
{
    // Zooming the plots together is tied to the sync option; without it the request does nothing
    // here.
    if (!m_navPanel->isSyncPlots())
        return;
    const QObject *from = sender();
    if (from != m_pvst)
        m_pvst->zoomFullScale();
    if (from != m_tvst)
        m_tvst->zoomFullScale();
}

// Table visibility

void HyvPlotDock::setPlotTableActionsChecked(bool checked, const QObject *except)
{
    if (except != m_pvst)
        m_pvst->setMeasTableActionChecked(checked);
    if (except != m_tvst)
        m_tvst->setMeasTableActionChecked(checked);
}

// Called by the menu action or by either plot. The source already shows the new state, so only the
// others are marked, and the menu action quietly, since its toggled signal would enter this slot
// again.
void HyvPlotDock::syncMeasTableOption(bool showingTable)
{
    const QObject *from = sender();
    if (from == m_showTableAct) {
        setPlotTableActionsChecked(showingTable, nullptr);
    } else {
        setPlotTableActionsChecked(showingTable, from);
        setCheckedQuietly(m_showTableAct, showingTable);
    }
    // Sizes change only when the table's visibility really differs. A table the user has dragged
    // to 500 keeps that width when it is shown again.
    const int width = m_hSplitter->sizes().value(1);
    if (showingTable && width == 0)
        m_hSplitter->setSizes({900, 300});
    else if (!showingTable && width > 0)
        m_hSplitter->setSizes({100});
}

void HyvPlotDock::onHSplitterMoved(int, int)
{
    // Dragging the handle until the table has no width counts as hiding it, so the marks follow
    // the width.
    const bool shown = m_hSplitter->sizes().value(1) > 0;
    setCheckedQuietly(m_showTableAct, shown);
    setPlotTableActionsChecked(shown, nullptr);
    setTopControlsSpacing();
}

// Fits the tool area's start to the table's left edge. A table of 300 with a capture mark of 20
// and a tool area of 30 gives 250; a collapsed table gives a negative value, raised to 40.
int HyvPlotDock::topControlsSpacing() const
{
    // isHidden looks at the label's own flag, so the result also holds while the dock itself is
    // not on screen.
    const int capture = m_captureLabel->isHidden() ? 0 : m_captureLabel->width();
    const int spacing = m_table->width() - capture - m_toolWidget->width();
    return std::clamp(spacing, minTopSpacing, maxTopSpacing);
}

void HyvPlotDock::setTopControlsSpacing()
{
    m_topLayout->setSpacing(topControlsSpacing());
}

// The refresh makes up for the updates onMeasAvail skipped while the bar was hidden.
void HyvPlotDock::toggleNavPanel(bool on)
{
    m_navPanel->setVisible(on);
    if (on)
        m_navPanel->refreshNavigation();
}

void HyvPlotDock::showMinMaxButton(bool floating)
{
    if (!floating)
        return;
    // Gives the floating dock the frame buttons of a normal window. Changing the flags hides a
    // widget, hence the show() that follows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    show();
}

// The dock action's text, tip and icon depend on whether the dock floats, so they are set each
// time the menu opens.
void HyvPlotDock::aboutToShowMenu()
{
    const QString text = isFloating() ? tr("Dock") : tr("Undock");
    const QString tip
        = isFloating() ? tr("Dock to the main window") : tr("Detach from the main window");
    m_dockAct->setText(text);
    m_dockAct->setToolTip(tip);
    m_dockAct->setStatusTip(tip);
    m_dockAct->setIcon(QIcon(isFloating() ? QStringLiteral(":/images/dock-left.png")
                                          : QStringLiteral(":/images/undock.png")));
    m_readAct->setEnabled(m_connections && m_connections->isHyvConnected());
}

void HyvPlotDock::focusInEvent(QFocusEvent *event)
{
    BaseDock::focusInEvent(event);
    if (event->reason() != Qt::TabFocusReason)
        return;
    // Hands Tab focus to the first plot that has any width; focus gained in another way stays with
    // the dock.
    for (int i = 0; i < m_vSplitter->count(); ++i) {
        if (m_vSplitter->widget(i)->width() > 0) {
            m_vSplitter->widget(i)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Preferences. OK and Apply signal every group, changed or not: the dock
// follows only the settings that changed, so the rows, table, tool bar and
// reading its user chose stay.

void HyvPlotDock::applyDataPreferences(const Pref::HyvData &data)
{
    // follow stands first so that the new value is recorded even when the action already agrees
    // with it.
    if (!m_followedReading.follow(data.readEnabled) || m_readAct->isChecked() == data.readEnabled)
        return;
    setCheckedQuietly(m_readAct, data.readEnabled);
    enableDataQuery(data.readEnabled);
}

void HyvPlotDock::applyLayoutPreferences(const Pref::Layout &layout)
{
    // Not set quietly: toggled runs syncMeasTableOption, which moves the splitter and marks the
    // plots.
    if (m_followedTableShown.follow(layout.showHyvMeasTable))
        m_showTableAct->setChecked(layout.showHyvMeasTable);
}

void HyvPlotDock::applyPlotPreferences(const Pref::Plot &plot)
{
    if (m_followedToolBar.follow(plot.showToolBar)) {
        m_showToolbarAct->setChecked(plot.showToolBar);
        // Needed besides setChecked, which emits nothing when the mark does not change. At the
        // start the action is unchecked, so a preference of false hides the bar only through this
        // call.
        toggleNavPanel(plot.showToolBar);
    }
    for (auto it = plot.hyvCharts.cbegin(); it != plot.hyvCharts.cend(); ++it) {
        // The map creates an entry the first time an id is seen, so each curve is followed by
        // itself.
        if (m_followedCurves[it.key()].follow(it.value()->shown))
            m_table->setMeasItemChecked(it.key(), it.value()->shown);
    }
}
