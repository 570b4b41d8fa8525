/*
 * Builds the dock of one signal group and passes events between its tool bar, plot, two tables and
 * the data manager. The constructor creates the notes panel, the other widgets and the menus, and
 * makes the remaining connections last, as these need pointers set before. During a run the
 * manager's signals reset the views, show the newest cycle and append text to the auto-save file;
 * between runs the plot and the tool bar choose the cycle through updateDataAt. Curves read the
 * group's lists, so loading a view's signals or deleting the content resets the plot before it
 * touches the group.
 */
#include "UdsDock.h"

#include "UdsCfg.h"
#include "UdsData.h"
#include "UdsDataManager.h"
#include "UdsPlot.h"
#include "UdsTablePanel.h"

#include "uds/UdsPlotToolBar.h"
#include "scanviews/ToolBarRow.h"

#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "foundation/SmallWidgets.h"
#include "scan/ConfigurationManager.h"
#include "scan/RunFileSource.h"
#include "scanplots/ScanPlotTables.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Put in front of the window title while data are captured. The trailing space belongs to the
// mark, so removing the mark restores the title exactly.
const QString capturingMark = QStringLiteral("\u25B6 ");
// Names a dynamic property kept on the dock itself. While it is unset, property() gives an invalid
// QVariant that reads as false, so the next auto-save starts with the header.
const char *headerWrittenProperty = "AutoSaveHeaderWritten";
// Set at the first failed write: the run's text is no longer written.
const char *failedProperty = "AutoSaveFailed";
// Holds whether the notes show when a dock is built; hideUseNotesPanel stores the opposite of the
// "Do not show" box here.
const QString notesKey = QStringLiteral("Notification/ShowUdsUseNotes");
// Lowest id that fromJson leaves as it is.
constexpr int FirstSignalId = 5001;

// Reads the id as a whole number and gives 0 for a missing, non-numeric or fractional one. So 5003
// gives 5003, while 5003.5 and the string "5003" both give 0, which fromJson treats as too low and
// renumbers.
int jsonId(const QJsonObject &object)
{
    const QJsonValue v = object.value(QStringLiteral("id"));
    const double d = v.toDouble();
    return v.isDouble() && d == double(int(d)) ? int(d) : 0;
}

} // namespace

// The group must already be in the manager under groupId, as the dock looks it up once and keeps
// the pointer. Preferences may be null: auto-save is then off and the tool bar follows no
// preference.
UdsDock::UdsDock(int groupId, ConfigurationManager *configurationManager, UdsDataManager *manager,
                 Preferences *preferences, QWidget *parent)
    : BaseDock(parent)
    , m_groupId(groupId)
    , m_configurationManager(configurationManager)
    , m_preferences(preferences)
    , m_manager(manager)
{
    // Checked in debug builds only. The code below uses both pointers and the group without a
    // further test, so the caller has to ensure them.
    Q_ASSERT(configurationManager && manager);
    m_group = m_manager->group(groupId);
    Q_ASSERT(m_group);

    setWindowTitle(tr("User-Defined Signals"));
    setObjectName(QStringLiteral("UdsDock"));

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    // Has to come before buildMenus, which connects the tips action straight to the notes panel.
    buildNotes(content);

    // Item 0 of this row is the tool bar and item 1 the controls widget. setTopControlsSpacing
    // reads item 1 by its index, so the order of adding must stay.
    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(40);
    m_topRow->setContentsMargins(0, 0, 10, 0);
    m_toolBar = new UdsPlotToolBar(m_manager, m_group, m_preferences, content);
    m_topRow->addWidget(m_toolBar);
    auto *controls = new QWidget(content);
    auto *controlsRow = new QHBoxLayout(controls);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    m_capturingLabel = new QLabel(controls);
    auto *movie
        = new QMovie(QStringLiteral(":images/animated-3dots-green.gif"), "GIF", m_capturingLabel);
    m_capturingLabel->setMovie(movie);
    m_capturingLabel->setToolTip(tr("Data capture is in progress"));
    // Its room stays when it hides, so that a run does not widen the row.
    if (movie->jumpToFrame(0))
        m_capturingLabel->setMinimumSize(movie->currentPixmap().size());
    QSizePolicy keepRoom = m_capturingLabel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_capturingLabel->setSizePolicy(keepRoom);
    m_capturingLabel->hide();
    m_contentMenu = new QMenu(tr("Content"), this);
    m_menuButton
        = new QPushButton(QIcon(QStringLiteral(":images/menu-dimgray.png")), QString(), controls);
    m_menuButton->setFlat(true);
    m_menuButton->setToolTip(tr("Menu"));
    m_menuButton->setMenu(m_contentMenu);
    m_menuButton->setStyleSheet(QStringLiteral(
        "QPushButton::menu-indicator{ image: none; }QPushButton { border-radius: 0; }"));
    m_menuButton->installEventFilter(new MenuButtonHoverWatcher(m_menuButton));
    connect(m_menuButton, &QPushButton::clicked, m_menuButton, &QPushButton::showMenu);
    controlsRow->addWidget(m_capturingLabel);
    controlsRow->addWidget(m_menuButton);
    m_topRow->addWidget(controls, 0, Qt::AlignRight);

    m_splitter = new QSplitter(Qt::Horizontal, content);
    m_plot = new UdsPlot(m_group, m_preferences, m_splitter);
    m_tablesWidget = new QWidget(m_splitter);
    m_leftTable = new UdsTablePanel(m_manager, m_group, 1, m_tablesWidget);
    m_leftTable->setTitle(tr("Left Y-Axis Signals"));
    m_rightTable = new UdsTablePanel(m_manager, m_group, 2, m_tablesWidget);
    m_rightTable->setTitle(tr("Right Y-Axis Signals"));
    m_rightTable->hideTimeLabel();
    // Adding the tables to this splitter makes it their parent in place of m_tablesWidget.
    auto *tableSplitter = new QSplitter(Qt::Vertical, m_tablesWidget);
    tableSplitter->addWidget(m_leftTable);
    tableSplitter->addWidget(m_rightTable);
    tableSplitter->setSizes({100, 100});
    auto *tablesLayout = new QVBoxLayout(m_tablesWidget);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->addWidget(tableSplitter);
    m_splitter->addWidget(m_plot);
    m_splitter->addWidget(m_tablesWidget);
    // The numbers are scaled to the real width, so the plot starts with four fifths of it. The
    // stretch factors then let the plot take most of the width gained when the dock grows.
    m_splitter->setSizes({800, 200});
    m_splitter->setStretchFactor(0, 10);
    m_splitter->setStretchFactor(1, 1);

    layout->addWidget(m_notesPanel, 1);
    // The room between the bar and the menu follows the table's width; the
    // dock never asks for it.
    layout->addWidget(new ToolBarRow(m_topRow, 40, content), 1);
    layout->addWidget(m_splitter, 10);
    setWidget(content);

    buildMenus();

    // A dock may be built in the middle of a run, when runInitiated has already gone out, so the
    // state is taken from the manager here.
    const bool running = m_manager->isRunning();
    m_capturingLabel->setVisible(running);
    m_leftTable->setRunning(running);
    m_rightTable->setRunning(running);
    m_tablesAction->setChecked(true);

    RegistryManager *registry = m_configurationManager->registry();
    // Without a registry the notes are shown; with one, the fallback passed for the key is false.
    const bool notes = !registry || registry->value(notesKey, false).toBool();
    // Set directly as well as through the action: the action is still unchecked, so
    // setChecked(false) would emit nothing and leave the panel visible.
    m_notesPanel->setVisible(notes);
    m_tipsAction->setChecked(notes);

    // The tool bar starts shown, whatever the preference: an OK that leaves
    // the preference as it is leaves the tool bar as its user or view set it.
    if (m_preferences)
        m_followedToolBar.follow(m_preferences->plot.showToolBar);
    makeConnections();
}

UdsDock::~UdsDock() = default;

// Creates the panel and its controls but places it nowhere; the constructor adds it to the layout,
// and makeConnections connects the hide button.
void UdsDock::buildNotes(QWidget *parent)
{
    m_notesPanel = new QFrame(parent);
    m_notesPanel->setFrameShape(QFrame::StyledPanel);
    m_notesPanel->setFrameShadow(QFrame::Raised);
    // Without this a child widget does not paint its own background, and the Window colour set
    // below would not show.
    m_notesPanel->setAutoFillBackground(true);
    QPalette palette = m_notesPanel->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(QStringLiteral("#fffee6")));
    m_notesPanel->setPalette(palette);

    // Joined with line breaks into one label, so the empty string leaves a blank line under the
    // heading.
    const QStringList lines = {
        tr("Getting started:"),
        QString(),
        tr("- Click the (+) icon below a table to define and add a signal. Choose the table where "
           "the signal should reside. Signals are plotted on either the left Y-axis or the right "
           "Y-axis."),
        tr("- Check/uncheck the checkbox next to a signal name to add it to (or remove it from) "
           "the plot."),
        tr("- Right-click to open the context menu for more plot and table options."),
        tr("- To auto-save the text data, refer to menu File > Preferences > Data > Auto-save."),
        tr("(See the online help for more information)"),
    };
    auto *notes = new QLabel(lines.join(QLatin1Char('\n')), m_notesPanel);
    notes->setWordWrap(true);
    m_doNotShowBox = new QCheckBox(tr("Do not show this again"), m_notesPanel);
    m_hideButton = new QPushButton(tr(" Hide "), m_notesPanel);
    auto *row = new QHBoxLayout;
    row->setSpacing(40);
    // Takes the free width and so pushes the box and the button to the end of the row.
    row->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_doNotShowBox);
    row->addWidget(m_hideButton);
    auto *column = new QVBoxLayout(m_notesPanel);
    column->addWidget(notes);
    column->addLayout(row);
}

// Fills the content menu behind the menu button and builds the dock menu, which holds the content
// menu as a submenu. Both m_contentMenu and m_notesPanel must exist by now.
void UdsDock::buildMenus()
{
    m_dockAction = new QAction(tr("Dock/Undock"), this);
    connect(m_dockAction, &QAction::triggered, this, &BaseDock::setDocking);
    const auto checkable = [this](const QString &text, const QString &tip) {
        auto *action = new QAction(text, this);
        action->setToolTip(tip);
        action->setStatusTip(tip);
        action->setCheckable(true);
        return action;
    };
    m_toolBarAction = checkable(tr("Show Toolbar"), tr("Show/hide the toolbar"));
    m_tablesAction = checkable(tr("Show Tables"), tr("Show/hide tables"));
    m_tipsAction = checkable(tr("Show getting started tips"),
                             tr("Show/hide brief instructions on how to get started"));
    // toggled fires for user clicks and for setChecked alike, so the constructor, fromJson and a
    // changed preference can drive the views through these actions.
    connect(m_toolBarAction, &QAction::toggled, this, &UdsDock::showPlotToolBar);
    connect(m_tablesAction, &QAction::toggled, this, &UdsDock::showTables);
    connect(m_tipsAction, &QAction::toggled, m_notesPanel, &QWidget::setVisible);

    // QMenu does not show the tool tips of its actions unless told to.
    m_contentMenu->setToolTipsVisible(true);
    m_contentMenu->addAction(m_dockAction);
    m_contentMenu->addSeparator();
    m_contentMenu->addAction(m_toolBarAction);
    m_contentMenu->addAction(m_tablesAction);
    m_contentMenu->addSeparator();
    m_contentMenu->addAction(m_tipsAction);
    connect(m_contentMenu, &QMenu::aboutToShow, this, &UdsDock::aboutToShowMenu);

    // The dock's own show/hide action carries the window title as its text. That text becomes the
    // dock menu's title, so it has to be read before the action is renamed.
    QAction *showThis = toggleViewAction();
    m_dockMenu = new QMenu(showThis->text(), this);
    showThis->setText(tr("Show This"));
    m_dockMenu->addAction(showThis);
    m_dockMenu->addSeparator();
    m_dockMenu->addMenu(m_contentMenu);
    // triggered, unlike toggled, follows activation by the user and not changes of visibility made
    // by code.
    connect(showThis, &QAction::triggered, this, &UdsDock::showed);
}

// Ties the tables to the plot, the plot and the tool bar to the cycle selection, and the manager
// to the views. Some of the slots use sender() to tell who called, so connecting them through a
// lambda or another object would change what they do.
void UdsDock::makeConnections()
{
    connect(m_hideButton, &QPushButton::clicked, this, &UdsDock::hideUseNotesPanel);
    // Both tables sit in one vertical splitter and share its width, so the left one's size is
    // enough for the row's spacing.
    connect(m_leftTable, &TablePanel::resized, this, &UdsDock::setTopControlsSpacing);
    for (UdsTablePanel *table : {m_leftTable, m_rightTable}) {
        connect(table, &TablePanel::itemChecked, this, &UdsDock::addCurveToPlot);
        connect(table, &TablePanel::itemUnchecked, this, &UdsDock::removeCurveFromPlot);
        connect(table, &UdsTablePanel::sigAdded, this, &UdsDock::onSigAdded);
        connect(table, &UdsTablePanel::sigRemoved, this, &UdsDock::onSigRemoved);
        connect(table, &UdsTablePanel::sigEdited, this, &UdsDock::refreshPlotCurve);
        connect(table, &UdsTablePanel::sigMoved, this, &UdsDock::moveSigBtwTables);
        connect(table, &UdsTablePanel::sigDataRefreshed, this, &UdsDock::refreshPlotCurve);
    }
    connect(m_plot, &CurvePlot::sampleSelected, this, &UdsDock::updateDataAt);
    connect(m_plot, &TimeCurvePlot::timeFormatChanged, this, &UdsDock::updateTimeFormat);
    connect(m_plot, &VoidPlot::logScaleToggled, m_toolBar, &UdsPlotToolBar::setLogScaleChecked);
    connect(m_toolBar, &BaseNavPanel::forward, this, &UdsDock::moveSelectionForward);
    connect(m_toolBar, &BaseNavPanel::backward, this, &UdsDock::moveSelectionBackward);
    connect(m_toolBar, &BaseNavPanel::jumpedTo, this, &UdsDock::jumpSelectionTo);
    connect(m_toolBar, &UdsPlotToolBar::fullScaleRequested, m_plot, &UdsPlot::zoomFullScale);
    connect(m_toolBar, &UdsPlotToolBar::loadCustomScaleRequested, m_plot,
            &VoidPlot::loadCustomScaleMenu);
    connect(m_toolBar, &UdsPlotToolBar::editCustomScaleRequested, m_plot,
            &VoidPlot::editCustomScale);
    connect(m_toolBar, &UdsPlotToolBar::logScaleRequested, m_plot, &VoidPlot::setLogScale);
    connect(m_toolBar, &UdsPlotToolBar::showMarkerLabelRequested, m_plot,
            &VoidPlot::setMarkerLabelVisible);
    connect(this, &QDockWidget::topLevelChanged, this, &UdsDock::showMinMaxButton);
    connect(m_splitter, &QSplitter::splitterMoved, this, &UdsDock::onHSplitterMoved);
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &UdsDock::applyPlotPreferences);
    connect(m_manager, &UdsDataManager::runInitiated, this, &UdsDock::onRunInitiated);
    connect(m_manager, &UdsDataManager::runEnded, this, &UdsDock::onRunEnded);
    connect(m_manager, &UdsDataManager::cycleEnded, this, &UdsDock::onCycleEnded);
    connect(m_manager, &UdsDataManager::dataUpdated, this, &UdsDock::onDataUpdated);
    connect(m_manager, &UdsDataManager::dataCleared, this, &UdsDock::onDataCleared);
    connect(m_manager, &UdsDataManager::scanStartTimeUpdated, this,
            &UdsDock::onScanStartTimeUpdated);
}

// View

void UdsDock::toJson(QJsonObject &json) const
{
    // A group without signals adds no keys, not even groupId, and leaves the object as it was
    // passed in.
    if (m_group->signalMap().isEmpty())
        return;
    json.insert(QStringLiteral("groupId"), m_groupId);
    QJsonArray signalArray;
    m_group->toJson(signalArray);
    if (!signalArray.isEmpty())
        json.insert(QStringLiteral("signals"), signalArray);
    // Leaves the key out when the part wrote nothing; fromJson tests for the key to tell the two
    // cases apart.
    const auto insertObject = [&json](const QString &key, const QJsonObject &object) {
        if (!object.isEmpty())
            json.insert(key, object);
    };
    QJsonObject left;
    m_leftTable->toJson(left);
    insertObject(QStringLiteral("yLeftTable"), left);
    QJsonObject right;
    m_rightTable->toJson(right);
    insertObject(QStringLiteral("yRightTable"), right);
    QJsonObject plot;
    m_plot->toJson(plot);
    insertObject(QStringLiteral("tPlot"), plot);
    json.insert(QStringLiteral("showToolbar"), m_toolBarAction->isChecked());
    json.insert(QStringLiteral("showTable"), m_tablesAction->isChecked());
}

// Restores what toJson wrote: the group gets its signals first, then the tables are filled, then
// the plot. Without a signals array the group keeps the signals it has, while the tables and the
// plot are reset in any case. The result is 0 whatever was read.
int UdsDock::fromJson(const QJsonObject &json)
{
    if (json.contains(QStringLiteral("signals"))) {
        QJsonArray signalArray = json.value(QStringLiteral("signals")).toArray();
        // The tables and the plot tell user signals by ids above 5000; older
        // or hand-made views may hold others.
        int nextId = FirstSignalId - 1;
        // The first pass finds the highest id in use, starting from 5000, so that a new id cannot
        // meet one that stands later in the array. For the ids 3, 5004 and 7 it ends at 5004, and
        // the second pass turns 3 into 5005 and 7 into 5006.
        for (const QJsonValue &v : std::as_const(signalArray))
            nextId = std::max(nextId, jsonId(v.toObject()));
        for (qsizetype i = 0; i < signalArray.size(); ++i) {
            QJsonObject object = signalArray.at(i).toObject();
            const int id = jsonId(object);
            // A missing or unreadable id arrives here as 0 and is renumbered too.
            if (id >= FirstSignalId)
                continue;
            ++nextId;
            qWarning() << "UdsDock::fromJson"
                       << "Signal id" << id << "below" << FirstSignalId << "renumbered to"
                       << nextId;
            // toObject gave a copy, so the changed object has to be put back into the array.
            object.insert(QStringLiteral("id"), nextId);
            signalArray.replace(i, object);
        }
        // The plot lets go of the curves before the signals they read go.
        m_plot->reset(true);
        m_group->fromJson(signalArray);
    }
    m_leftTable->reset(true);
    m_rightTable->reset(true);
    m_plot->reset(true);
    if (json.contains(QStringLiteral("yLeftTable")))
        m_leftTable->fromJson(json.value(QStringLiteral("yLeftTable")).toObject());
    if (json.contains(QStringLiteral("yRightTable")))
        m_rightTable->fromJson(json.value(QStringLiteral("yRightTable")).toObject());
    // The plot's settings are written only once the user changed one; without
    // them the selected signals are still drawn.
    if (json.contains(QStringLiteral("tPlot")))
        m_plot->fromJson(json.value(QStringLiteral("tPlot")).toObject());
    else
        m_plot->rebuildCurves(true);
    // Read back from the plot after loading, so that the buttons show its real state whichever
    // branch ran above.
    m_toolBar->setLogScaleChecked(m_plot->isLogScale());
    m_toolBar->setMarkerLabelChecked(m_plot->isMarkerLabelVisible());
    // A value that is not a boolean counts as true.
    const auto flag = [&json](const QString &key) {
        const QJsonValue v = json.value(key);
        return v.isBool() ? v.toBool() : true;
    };
    // A missing key leaves the action as it is; a present one reaches the view through the
    // action's toggled signal.
    if (json.contains(QStringLiteral("showToolbar")))
        m_toolBarAction->setChecked(flag(QStringLiteral("showToolbar")));
    if (json.contains(QStringLiteral("showTable")))
        m_tablesAction->setChecked(flag(QStringLiteral("showTable")));
    return 0;
}

// True when either table or the plot reports a change. The show/hide states that toJson also
// writes are not asked for.
bool UdsDock::isViewModified() const
{
    return m_leftTable->isModified() || m_rightTable->isModified() || m_plot->isModified();
}

// With deleteSignals the signals go as well as their data; without it they stay defined and only
// the data are cleared. The tables and the plot get the same flag for their own reset.
void UdsDock::resetContent(bool deleteSignals)
{
    if (deleteSignals) {
        // The plot's curves read the signals' lists: they go first.
        m_plot->reset(true);
        m_group->deleteAll();
    } else {
        m_group->clearData();
    }
    m_leftTable->reset(deleteSignals);
    m_rightTable->reset(deleteSignals);
    m_plot->reset(deleteSignals);
}

// Tables to plot

void UdsDock::addCurveToPlot(int id)
{
    // An id without a configuration in the group is logged and never reaches the plot.
    if (m_group->cfg(id))
        m_plot->addCurve(id);
    else
        qCritical() << "UdsDock::addCurveToPlot"
                    << "Invalid id" << id;
}

void UdsDock::removeCurveFromPlot(int id)
{
    m_plot->removeCurve(id);
}

void UdsDock::refreshPlotCurve(int id)
{
    m_plot->refreshCurve(id);
}

void UdsDock::onSigAdded(int)
{
    m_toolBar->refreshNavigation();
}

void UdsDock::onSigRemoved(int id)
{
    m_toolBar->refreshNavigation();
    m_plot->removeCurve(id);
}

// Hands a signal to the other table. The sender decides the direction: a signal sent by the left
// table goes to the right one, and the reverse.
void UdsDock::moveSigBtwTables(int id)
{
    const UdsCfg *cfg = m_group->cfg(id);
    if (!cfg)
        return;
    if (sender() == m_leftTable)
        m_rightTable->addExistingSig(id);
    else if (sender() == m_rightTable)
        m_leftTable->addExistingSig(id);
    // The curve is taken out and added again so that the plot builds it anew after the move. An
    // unselected signal needs no change in the plot.
    if (cfg->selected) {
        m_plot->removeCurve(id);
        addCurveToPlot(id);
    }
}

// Cycle selection

void UdsDock::updateDataAt(int index)
{
    // During a run the views follow the newest cycle through onDataUpdated, so choosing a cycle in
    // the plot or the tool bar has no effect.
    if (m_configurationManager->isRunning())
        return;
    m_selectedIndex = index;
    // A sample picked in the plot is not sent back to it. For moves from the tool bar, sender() is
    // the tool bar, and the plot is told here.
    if (sender() != m_plot)
        m_plot->selectSampleByIndex(index);
    m_leftTable->updateDataAt(index);
    m_rightTable->updateDataAt(index);
}

// Moves towards the newest cycle and stops at the last. With 10 cycles, index 7 and 5 steps, next
// is 12 and becomes 9. With nothing selected the start is the last cycle, so the result is 9 as
// well.
void UdsDock::moveSelectionForward(int steps)
{
    const int n = m_group->dataCount();
    if (n == 0)
        return;
    if (m_selectedIndex == -1)
        m_selectedIndex = n - 1;
    const int next = m_selectedIndex + steps;
    updateDataAt(next < n ? next : n - 1);
}

// Moves towards the first cycle and stops at 0: from index 3, 5 steps give -2, which becomes 0.
// The outer min brings an index beyond the cycles now held back to the last one: with 4 cycles,
// index 20 and 1 step, 19 becomes 3.
void UdsDock::moveSelectionBackward(int steps)
{
    const int n = m_group->dataCount();
    if (n == 0)
        return;
    if (m_selectedIndex == -1)
        m_selectedIndex = 0;
    updateDataAt(std::min(std::max(m_selectedIndex - steps, 0), n - 1));
}

void UdsDock::jumpSelectionTo(int cycleIndex)
{
    const int n = m_group->dataCount();
    // Also needed for std::clamp, whose upper bound would be -1, below the lower one, and that is
    // undefined. With 10 cycles, 25 becomes 9 and -3 becomes 0.
    if (n == 0)
        return;
    updateDataAt(std::clamp(cycleIndex, 0, n - 1));
}

// Keeps the plot and both tables on one time format. When the plot made the change, only the
// tables have to follow.
void UdsDock::updateTimeFormat(int formatId)
{
    if (sender() != m_plot)
        m_plot->setTimeFormat(formatId);
    m_leftTable->setTimeFormat(formatId);
    m_rightTable->setTimeFormat(formatId);
}

// Run

void UdsDock::onRunInitiated()
{
    // One start time goes to both tables and the plot, so that they count from the same moment.
    const QDateTime *start = m_group->scanStartTime();
    setDataCapturing(true);
    for (UdsTablePanel *table : {m_leftTable, m_rightTable}) {
        table->setRunning(true);
        table->reset(false);
        table->setStartTime(start);
    }
    m_plot->reset(false);
    m_plot->setReferenceTime(start);
    // Comes after the tables and the plot have been reset, as a later reset could undo what the
    // reapplied selection brings back.
    m_leftTable->reapplySelection();
    m_rightTable->reapplySelection();
    // An invalid QVariant removes a dynamic property. The new run therefore writes its own header
    // and tries to write even if the last run had failed.
    setProperty(headerWrittenProperty, QVariant());
    setProperty(failedProperty, QVariant());
}

void UdsDock::onCycleEnded()
{
    // The preferences are read at each call, so switching auto-save on or off takes effect within
    // a run.
    autoSave();
}

void UdsDock::onDataUpdated()
{
    // Selects the newest cycle: 12 cycles give 11, and none gives -1, which stands for no
    // selection.
    m_selectedIndex = m_group->dataCount() - 1;
    // A hidden tool bar is skipped here and caught up by showPlotToolBar.
    if (m_toolBar->isVisible())
        m_toolBar->refreshNavigation();
    m_leftTable->showLatest();
    m_rightTable->showLatest();
    m_plot->updateData();
}

void UdsDock::onRunEnded()
{
    setDataCapturing(false);
    m_leftTable->setRunning(false);
    m_rightTable->setRunning(false);
    // Navigation opens again only if there is at least one cycle to move to.
    m_toolBar->setNavigationDisabled(m_group->dataCount() <= 0);
}

// Passes false, as resetContent does when the signals stay defined.
void UdsDock::onDataCleared()
{
    m_leftTable->reset(false);
    m_rightTable->reset(false);
    m_plot->reset(false);
}

void UdsDock::onScanStartTimeUpdated(const QDateTime *time)
{
    m_leftTable->setStartTime(time);
    m_rightTable->setStartTime(time);
    m_plot->setReferenceTime(time);
}

void UdsDock::setDataCapturing(bool on)
{
    if (QMovie *movie = m_capturingLabel->movie()) {
        if (on)
            movie->start();
        else
            movie->stop();
    }
    m_capturingLabel->setVisible(on);
    // The label's width counts only while it shows, so the spacing is worked out after the change.
    setTopControlsSpacing();
    setDataCapturingSymbol(on);
}

// Adds the mark only when it is missing and removes it only when present, so repeated calls with
// the same value leave the title alone.
void UdsDock::setDataCapturingSymbol(bool visible)
{
    QString title = windowTitle();
    if (visible && !title.contains(capturingMark))
        setWindowTitle(capturingMark + title);
    else if (!visible && title.contains(capturingMark))
        setWindowTitle(title.remove(capturingMark));
}

// Appends the plot's text to a file named after the run's data file and the plot. The base stays
// empty, and nothing is written, when either option is off, when there is no file source or while
// the run uses a temporary file.
void UdsDock::autoSave()
{
    QString base;
    const Pref::DataAutoSave *prefs = m_preferences ? &m_preferences->rgaData.autoSave : nullptr;
    if (prefs && prefs->enabled && prefs->udsTextEnabled) {
        if (const RunFileSource *files = m_configurationManager->fileManager())
            base = files->currentDataFileName();
        // Matches .rgadata at the end of the name, so with a plot named P the file run7.rgadata
        // leads to run7-P.txt.
        static const QRegularExpression extension(
            QStringLiteral("\\.%1$").arg(QStringLiteral("rgadata")));
        base.remove(extension);
        // The run's temporary file is named in its folder, not by its path.
        if (QFileInfo(base).fileName().startsWith(RunFileSource::temporaryMark()))
            base.clear();
    }
    if (base.isEmpty() || property(failedProperty).toBool())
        return;
    const QString file = QStringLiteral("%1-%2.txt").arg(base, m_plot->plotName());
    bool written = true;
    QString error;
    if (!property(headerWrittenProperty).toBool()) {
        written = m_plot->writeTextHeader(file, &error);
        // Set even when the header could not be written; the test below catches that failure.
        setProperty(headerWrittenProperty, true);
    }
    // A failed header skips the append. Either failure is reported once in a run, since
    // failedProperty makes the later calls return early.
    if (!written || !m_plot->appendTextData(file, &error)) {
        setProperty(failedProperty, true);
        ScanPlotFiles::reportFailedAutoSave(this, file, error);
    }
}

// Layout and menus

void UdsDock::showMinMaxButton(bool floating)
{
    if (!floating)
        return;
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // Changing the window flags hides the widget in Qt, so it has to be shown again.
    show();
}

// Set at each opening, because the dock can also be floated or docked by other means than this
// action.
void UdsDock::aboutToShowMenu()
{
    const bool floating = isFloating();
    const QString tip
        = floating ? tr("Dock to the main window") : tr("Detach from the main window");
    m_dockAction->setText(floating ? tr("Dock") : tr("Undock"));
    m_dockAction->setToolTip(tip);
    m_dockAction->setStatusTip(tip);
    m_dockAction->setIcon(QIcon(floating ? QStringLiteral(":/images/dock-left.png")
                                         : QStringLiteral(":/images/undock.png")));
}

void UdsDock::showPlotToolBar(bool visible)
{
    m_toolBar->setVisible(visible);
    m_toolBar->setNavigationDisabled(m_group->dataCount() <= 0 || m_manager->isRunning());
    // Brings in the cycles that arrived while the tool bar was hidden.
    if (visible)
        m_toolBar->refreshNavigation();
}

void UdsDock::showTables(bool visible)
{
    // The left table's width stands for the whole table pane, and 0 means collapsed. Sizes change
    // only when the wanted state differs from the present one, so a width chosen by dragging is
    // kept.
    const int width = m_leftTable->width();
    if (visible && width == 0)
        m_splitter->setSizes({800, 200});
    else if (!visible && width > 0)
        m_splitter->setSizes({100, 0});
}

void UdsDock::onHSplitterMoved(int, int)
{
    // Lets only the check mark follow the handle; otherwise toggled could call showTables in the
    // middle of a drag.
    const QSignalBlocker blocker(m_tablesAction);
    m_tablesAction->setChecked(m_leftTable->width() > 0);
}

// Sets the gap between the tool bar and the controls from the table's width. With a table of 300,
// the label hidden and a button of 30, spacing is 270. In a splitter of 900, with 600 for the bar,
// 30 for the controls and margins of 0 and 10, room is 260, so the gap becomes 260.
void UdsDock::setTopControlsSpacing()
{
    const int capturing = m_capturingLabel->isVisible() ? m_capturingLabel->width() : 0;
    const int spacing = m_leftTable->width() - capturing - m_menuButton->width();
    // Beside a narrow plot the bar keeps its width over the table's side.
    const QMargins margins = m_topRow->contentsMargins();
    const int room = m_splitter->width() - m_toolBar->sizeHint().width()
        - m_topRow->itemAt(1)->minimumSize().width() - margins.left() - margins.right();
    // In a narrow dock room can be negative; the clamp then gives 40, the spacing the row started
    // with.
    m_topRow->setSpacing(std::clamp(std::min(spacing, room), 40, 500));
}

void UdsDock::hideUseNotesPanel()
{
    // Hides the panel through the action's toggled signal, which keeps the menu's check mark in
    // step.
    m_tipsAction->setChecked(false);
    // A ticked box stores false. Hiding the notes from the menu stores nothing.
    if (RegistryManager *registry = m_configurationManager->registry())
        registry->setValue(notesKey, !m_doNotShowBox->isChecked());
}

void UdsDock::applyPlotPreferences(const Pref::Plot &prefs)
{
    // Going through the action changes the tool bar and the menu's check mark together.
    if (m_followedToolBar.follow(prefs.showToolBar))
        m_toolBarAction->setChecked(prefs.showToolBar);
}

void UdsDock::focusInEvent(QFocusEvent *event)
{
    // Focus that arrives by Tab is passed on to the plot, unless the plot has been squeezed to
    // zero width. Other reasons, such as a click, go to the base class alone.
    if (event->reason() == Qt::TabFocusReason && m_plot->width() > 0)
        m_plot->setFocus(Qt::TabFocusReason);
    BaseDock::focusInEvent(event);
}
