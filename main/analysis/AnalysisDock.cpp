// The analysis dock's widgets, menu, docking and saved view.

#include "AnalysisDock.h"

#include "AnalysisLog.h"
#include "AnalysisManager.h"
#include "AnalysisPlot.h"
#include "CompositionTable.h"
#include "CompvstPlot.h"

#include "AnalysisPlotToolBar.h"
#include "scanviews/ToolBarRow.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "foundation/SmallWidgets.h"
#include "gaslibrary/GasLibViewSupport.h"
#include "gaslibrary/GasLibrary.h"
#include "instrument/RgaParams.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/ScanPlotHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include <climits>

namespace {

// QT_TRANSLATE_NOOP only marks the text for translation; the lookup happens in showOperationHints
// through tr(). The context given here must stay equal to the class name, or tr() will not find
// the translation.
const char *const operationHints
    = QT_TRANSLATE_NOOP("AnalysisDock",
                        "<p style='white-space: nowrap; font-size: 11pt;'><b>Analysis Operation Hints:</b><br>1. "
                        "Select gases for analysis (from the menu <img src=':images/menu-dimgray.png' width='20' "
                        "height='20'>)<br>2. Enable live scan auto update, or manually select scans.</p>");

} // namespace

// Builds in order of dependency: the analysis comes first because the tool bar and the composition
// table take it, the menu comes before the button that opens it, and connectSignals runs once all
// the widgets exist. Both data pointers may be null as far as this class's own calls go, which
// test them before use.
AnalysisDock::AnalysisDock(ScanDataManager *scanDataManager, SpectrumStepData *stepData, QWidget *parent)
    : QDockWidget(parent)
    , m_scanDataManager(scanDataManager)
    , m_stepData(stepData)
{
    setObjectName(QStringLiteral("analysisDock"));
    setWindowIcon(QApplication::windowIcon());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setAllowedAreas(Qt::RightDockWidgetArea);
    if (scanDataManager)
        m_preferences = scanDataManager->preferences();

    m_analysis = new AnalysisManager(this);
    if (ScanPlotHost *host = ScanPlotHost::instance(); host && host->rgaParams())
        m_analysis->setMaxMass(host->rgaParams()->massRange());

    m_toolBar = new AnalysisPlotToolBar(m_analysis, scanDataManager, stepData);
    // Hidden to match m_navPanelAction, which starts unchecked. Checking the action is what shows
    // the bar.
    m_toolBar->hide();
    buildMenu();
    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(40);
    m_topRow->setContentsMargins(0, 0, 0, 0);
    m_topRow->addWidget(m_toolBar);
    // The menu row has to stay the second item of m_topRow, because setTopControlsSpacing reads
    // its width with itemAt(1).
    m_topRow->addWidget(buildMenuRow());

    m_plotSplitter = new QSplitter(Qt::Vertical);
    m_plotSplitter->setObjectName(QStringLiteral("plotPanelVSplitter"));
    m_analysisPlot = new AnalysisPlot(stepData, m_plotSplitter);
    m_compvstPlot = new CompvstPlot(stepData, m_plotSplitter);
    m_plotSplitter->addWidget(m_analysisPlot);
    m_plotSplitter->addWidget(m_compvstPlot);
    // A size of 0 collapses the composition plot and gives all the height to the analysis plot.
    // The rest of the class takes a lower size of 0 to mean that the plot is hidden.
    m_plotSplitter->setSizes({INT_MAX, 0});

    m_rightPanel = buildRightPanel();
    m_mainSplitter = new QSplitter(Qt::Horizontal);
    m_mainSplitter->addWidget(m_plotSplitter);
    m_mainSplitter->addWidget(m_rightPanel);
    // Extra width goes to the plots when the dock grows, while the right panel keeps its own.
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 0);

    auto *main = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(2, 2, 2, 2);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(new ToolBarRow(m_topRow, 40));
    mainLayout->addWidget(m_mainSplitter);
    setWidget(main);

    updateTitle();
    m_viewCfg = new AnalysisViewCfg(this);
    // Connected before the preference is applied, so that setChecked(true) runs toggleNavPanel,
    // which shows the bar and records the choice in m_viewCfg. A false preference changes nothing
    // and sends no signal, because the action is already unchecked.
    connect(m_navPanelAction, &QAction::toggled, this, &AnalysisDock::toggleNavPanel);
    if (m_preferences)
        m_navPanelAction->setChecked(m_preferences->plot.showToolBar);
    connectSignals();
    updateLiveIndicator();

    setFocusPolicy(Qt::StrongFocus);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::CompositionAnalysis);
    HelpMapper::setHelpId(m_rightPanel, HelpMapper::HelpId::CompositionAnalysis);
    // With the dock as receiver, the call is dropped if the dock is destroyed within this second.
    // Gases restored by fromJson in the meantime suppress the hint.
    QTimer::singleShot(1000, this, &AnalysisDock::showOperationHints);
}

AnalysisDock::~AnalysisDock()
{
    HelpMapper::removeHelpId(this);
    // The help ids are removed while these pointers are still valid, since the right panel and the
    // table in it are destroyed along with widget() below.
    HelpMapper::removeHelpId(m_rightPanel);
    HelpMapper::removeHelpId(m_compTable);
    qDebug().noquote() << windowTitle() << "is deleted. Parent:" << parent();
    // The views read the analysis's lists: they go first.
    delete widget();
}

void AnalysisDock::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setToolTipsVisible(true);
    m_dockAction = m_menu->addAction(tr("Undock"), this, &AnalysisDock::setDocking);
    m_menu->addSeparator();
    // The two checkable entries act through toggled rather than triggered, so fromJson and the
    // splitter can drive them with setChecked and get the same effect as a click.
    m_navPanelAction = m_menu->addAction(tr("Show Analysis Plot Toolbar"));
    m_navPanelAction->setCheckable(true);
    m_navPanelAction->setToolTip(tr("Show/hide the plot toolbar"));
    m_navPanelAction->setStatusTip(m_navPanelAction->toolTip());
    m_compPlotAction = m_menu->addAction(tr("Show Composition vs. Time Plot"));
    m_compPlotAction->setCheckable(true);
    m_compPlotAction->setToolTip(tr("Show/hide the Composition vs. Time plot"));
    m_compPlotAction->setStatusTip(m_compPlotAction->toolTip());
    m_menu->addSeparator();
    m_selectGasesAction = m_menu->addAction(QIcon(QStringLiteral(":images/gear-dimgray.png")),
                                            tr("Select Gases for Analysis..."), this, &AnalysisDock::selectGases);
    m_selectGasesAction->setToolTip(tr("Select expected gases in the vacuum system"));
    m_selectGasesAction->setStatusTip(m_selectGasesAction->toolTip());
    m_selectScansAction = m_menu->addAction(tr("Select Scans..."), this, &AnalysisDock::selectScanDataRange);
    m_selectScansAction->setToolTip(tr("Select scans for analysis"));
    m_selectScansAction->setStatusTip(m_selectScansAction->toolTip());
    connect(m_menu, &QMenu::aboutToShow, this, &AnalysisDock::aboutToShowMenu);
}

QWidget *AnalysisDock::buildMenuRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuButton = new QPushButton(row);
    m_menuButton->setFlat(true);
    m_menuButton->setIcon(QIcon(QStringLiteral(":/images/menu-dimgray.png")));
    m_menuButton->setToolTip(tr("Menu"));
    m_menuButton->setStyleSheet(
        QStringLiteral("QPushButton::menu-indicator{ image: none; }QPushButton { border-radius: 0; }"));
    m_menuButton->installEventFilter(new MenuButtonHoverWatcher(m_menuButton));
    m_menuButton->setMenu(m_menu);
    connect(m_menuButton, &QPushButton::clicked, m_menuButton, &QPushButton::showMenu);
    layout->addStretch(1);
    layout->addWidget(m_menuButton);
    layout->addItem(new QSpacerItem(10, 10));
    return row;
}

// Builds the scrollable side panel: composition table, scan controls and the collapsible log
// options. It is returned without a parent, and the main splitter takes ownership when the
// constructor adds it.
QScrollArea *AnalysisDock::buildRightPanel()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 9, 12, 9);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new QLabel(tr("Computed Composition"), panel), 0, Qt::AlignLeft);
    m_liveIndicator = new QLabel(panel);
    // QLabel::setMovie does not take ownership, so the label is made the movie's parent to have
    // them destroyed together.
    auto *movie = new QMovie(QStringLiteral(":images/animated-3dots-green.gif"), "GIF", m_liveIndicator);
    m_liveIndicator->setMovie(movie);
    m_liveIndicator->setToolTip(tr("Live scan analysis is in progress"));
    m_liveIndicator->hide();
    header->addWidget(m_liveIndicator);
    header->addStretch(1);
    layout->addLayout(header);
    m_compTable = new CompositionTable(m_analysis, panel);
    layout->addWidget(m_compTable);
    layout->addItem(new QSpacerItem(16, 16));

    auto *scanGroup = new QGroupBox(tr("Scan Data"), panel);
    auto *scanLayout = new QVBoxLayout(scanGroup);
    m_autoUpdateBox = new QCheckBox(tr("Auto Update with Live Scans"), scanGroup);
    m_autoUpdateBox->setChecked(true);
    auto *device = m_scanDataManager ? m_scanDataManager->device() : nullptr;
    // The box starts checked but can be clicked only with a connected instrument. Code that reads
    // isChecked therefore sees auto update as on even while the box is disabled.
    m_autoUpdateBox->setEnabled(device && device->isRgaConnected());
    m_selectScansButton = new QPushButton(tr("Select Scans..."), scanGroup);
    scanLayout->addWidget(m_autoUpdateBox);
    scanLayout->addWidget(m_selectScansButton, 0, Qt::AlignLeft);
    layout->addWidget(scanGroup);
    layout->addItem(new QSpacerItem(16, 16));

    auto *options = new QHBoxLayout;
    options->setSpacing(0);
    m_moreButton = new QToolButton(panel);
    m_moreButton->setText(tr("More Options"));
    m_moreButton->setAutoRaise(true);
    m_moreButton->setArrowType(Qt::RightArrow);
    m_moreButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_resetButton = new QPushButton(QIcon(QStringLiteral(":images/reset.png")), tr("Reset"), panel);
    m_resetButton->setToolTip(tr("Clear all data and start over"));
    m_resetButton->setStatusTip(m_resetButton->toolTip());
    options->addWidget(m_moreButton);
    options->addStretch(1);
    options->addWidget(m_resetButton);
    layout->addLayout(options);

    m_optionsWidget = new QWidget(panel);
    auto *optionsLayout = new QVBoxLayout(m_optionsWidget);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(16);
    auto *line = new QFrame(m_optionsWidget);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    optionsLayout->addWidget(line);
    optionsLayout->addWidget(buildLogControls(m_optionsWidget));
    m_optionsWidget->hide();
    layout->addWidget(m_optionsWidget);
    layout->addStretch(1);

    scroll->setWidget(panel);
    // The zero timer puts the fit off until control returns to the event loop, so the width is
    // measured after the header has finished its change and not in the middle of it.
    connect(m_compTable->table()->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { QTimer::singleShot(0, this, &AnalysisDock::fitRightPanel); });
    // Moving the main splitter resizes this panel too, so the watcher keeps the top row's spacing
    // in step with the splitter as well as with the window.
    auto *watcher = new ResizeWatcher(scroll);
    scroll->installEventFilter(watcher);
    connect(watcher, &ResizeWatcher::resized, this, &AnalysisDock::setTopControlsSpacing);
    return scroll;
}

QWidget *AnalysisDock::buildLogControls(QWidget *parent)
{
    auto *group = new QGroupBox(tr("Log Save"), parent);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(tr("Directory"), group), 0, 0);
    auto *dirRow = new QHBoxLayout;
    // Without preferences the log directory falls back to the process's current directory.
    m_logDirEdit = new QLineEdit(m_preferences ? m_preferences->rgaData.fileLocation : QStringLiteral("."), group);
    auto *browse = new QToolButton(group);
    browse->setText(QStringLiteral("..."));
    browse->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dirRow->addWidget(m_logDirEdit);
    dirRow->addWidget(browse);
    grid->addLayout(dirRow, 0, 1);
    grid->addWidget(new QLabel(tr("File Name"), group), 1, 0);
    auto *nameRow = new QHBoxLayout;
    m_logPrefixEdit = new QLineEdit(QStringLiteral("Analysis"), group);
    nameRow->addWidget(m_logPrefixEdit);
    nameRow->addWidget(new QLabel(tr("+ Timestamp"), group));
    grid->addLayout(nameRow, 1, 1);
    auto *saveRow = new QHBoxLayout;
    m_logAutoSaveBox = new QCheckBox(tr("Enable Auto Save"), group);
    m_logAutoSaveBox->setToolTip(tr("Auto save occurs when scan data is captured"));
    m_saveAsButton = new QPushButton(tr("Save As..."), group);
    saveRow->addWidget(m_logAutoSaveBox);
    saveRow->addStretch(1);
    saveRow->addWidget(m_saveAsButton);
    grid->addLayout(saveRow, 2, 1);

    connect(browse, &QToolButton::clicked, this, &AnalysisDock::onSaveLocationButtonClicked);
    // editingFinished comes on Enter or loss of focus, not on each keystroke and not on setText.
    // The texts that fromJson puts into these fields therefore do not run the slots.
    connect(m_logDirEdit, &QLineEdit::editingFinished, this, &AnalysisDock::onLogLocationEdited);
    connect(m_logPrefixEdit, &QLineEdit::editingFinished, this, &AnalysisDock::onLogFilePrefixEdited);
    connect(m_logAutoSaveBox, &QCheckBox::toggled, this, &AnalysisDock::onLogAutoSaveCheckBoxToggled);
    connect(m_saveAsButton, &QPushButton::clicked, this, &AnalysisDock::onSaveAsButtonClicked);
    return group;
}

// Wires data, tool bar, plots, configuration and controls together. It must run once only, after
// the widgets, the menu actions and m_viewCfg exist: a second call would make each slot run twice
// per signal.
void AnalysisDock::connectSignals()
{
    if (ScanDataManager *data = m_scanDataManager) {
        connect(data, &ScanDataManager::stepsCreated, this, &AnalysisDock::resetScanData);
        connect(data, &ScanDataManager::runInitiated, this, &AnalysisDock::onRunInitiated);
        connect(data, &ScanDataManager::runEnded, this, &AnalysisDock::onRunEnded);
        connect(data, &ScanDataManager::stepEnded, this, &AnalysisDock::onStepEnded);
        connect(data, &ScanDataManager::fileDataAvailable, this, &AnalysisDock::onFileDataAvailable);
        // The device is looked up once, here, so its signals are connected only if the manager
        // already has one when the dock is built.
        if (DeviceProxy *device = data->device()) {
            connect(device, &DeviceManager::rgaFullStatusReady, this, &AnalysisDock::onRgaFullStatusReady);
            connect(device, &DeviceProxy::rgaDisconnected, this, &AnalysisDock::onRgaDisconnected);
        }
    }
    if (SpectrumStepData *step = m_stepData) {
        connect(step, &BaseStepData::dataUnitChanged, this, &AnalysisDock::onDataUnitChanged);
        connect(step, &SpectrumStepData::analysisScansSelected, this, &AnalysisDock::onAnalysisScansSelected);
    }
    connect(this, &QDockWidget::topLevelChanged, this, &AnalysisDock::onFloatingChanged);
    connect(m_plotSplitter, &QSplitter::splitterMoved, this, &AnalysisDock::onVSplitterMoved);
    connect(m_compPlotAction, &QAction::toggled, this, &AnalysisDock::showCompPlot);

    connect(m_toolBar, &BaseNavPanel::jumpedTo, this, &AnalysisDock::onNavJumpedTo);
    connect(m_toolBar, &BaseNavPanel::forward, this, &AnalysisDock::onNavForward);
    connect(m_toolBar, &BaseNavPanel::backward, this, &AnalysisDock::onNavBackward);
    connect(m_toolBar, &RgaPlotToolBar::fullScaleRequested, m_analysisPlot, &VoidPlot::zoomFullScale);
    connect(m_toolBar, &RgaPlotToolBar::editCustomScaleRequested, m_analysisPlot, &VoidPlot::editCustomScale);
    connect(m_toolBar, &RgaPlotToolBar::loadCustomScaleRequested, m_analysisPlot, &VoidPlot::loadCustomScaleMenu);
    connect(m_toolBar, &RgaPlotToolBar::logScaleRequested, m_analysisPlot, &VoidPlot::setLogScale);
    connect(m_toolBar, &RgaPlotToolBar::showMarkerLabelRequested, m_analysisPlot, &VoidPlot::setMarkerLabelVisible);
    // The return path of the log scale and marker label switches: the tool bar asks the plot for a
    // change, and the plot reports its state back, so a change made on the plot itself also
    // reaches the buttons.
    connect(m_analysisPlot, &VoidPlot::logScaleToggled, m_toolBar, &RgaPlotToolBar::setLogScaleChecked);
    connect(m_analysisPlot, &VoidPlot::markerLabelVisibleToggled, m_toolBar, &RgaPlotToolBar::setMarkerLabelChecked);
    connect(m_analysisPlot, &AnalysisPlot::nextScanRequested, m_toolBar, &RgaPlotToolBar::moveBy);

    // bindPlotViewCfg covers the settings shared by both plots. Settings that belong to one kind
    // of plot, such as the front view or the time format, are connected separately next to it.
    bindPlotViewCfg(m_analysisPlot, m_viewCfg->analysisPlotViewCfg());
    connect(m_analysisPlot, &AnalysisPlot::penWidthChanged, m_viewCfg->analysisPlotViewCfg(), &PlotViewCfg::setPenWidth);
    connect(m_analysisPlot, &AnalysisPlot::dataFrontViewOptionChanged, m_viewCfg->analysisPlotViewCfg(),
            &AnalysisPlotViewCfg::setFrontViewOption);
    bindPlotViewCfg(m_compvstPlot, m_viewCfg->compvstPlotViewCfg());
    connect(m_compvstPlot, &CurvePlot::penWidthChanged, m_viewCfg->compvstPlotViewCfg(), &PlotViewCfg::setPenWidth);
    connect(m_compvstPlot, &TimeCurvePlot::timeFormatChanged, m_viewCfg->compvstPlotViewCfg(),
            &PlotViewCfg::setTimeFormat);
    connect(m_compvstPlot, &CompvstPlot::dataOptionChanged, m_viewCfg->compvstPlotViewCfg(),
            &CompvstPlotViewCfg::setDataOption);

    connect(m_compTable, &CompositionTable::calculationRequested, this, &AnalysisDock::refreshComposition);
    connect(m_compTable, &CompositionTable::selectGasesRequested, this, &AnalysisDock::selectGases);
    connect(m_compTable, &CompositionTable::sensitivityFactorsChanged, this,
            &AnalysisDock::onSensitivityFactorModified);
    connect(m_compTable, &CompositionTable::colorChanged, this, &AnalysisDock::onColorModified);
    connect(m_compTable, &CompositionTable::reloadLibraryRequested, this, &AnalysisDock::reloadGases);
    connect(m_compvstPlot, &CurvePlot::sampleSelected, this, &AnalysisDock::selectScan);
    connect(m_compvstPlot, &CompvstPlot::curveAttributesChanged, this, &AnalysisDock::storeSeriesAttributes);

    connect(m_autoUpdateBox, &QCheckBox::toggled, this, &AnalysisDock::onScanDataAutoUpdateCheckBoxToggled);
    connect(m_selectScansButton, &QPushButton::clicked, this, &AnalysisDock::selectScanDataRange);
    connect(m_resetButton, &QPushButton::clicked, this, &AnalysisDock::resetInput);
    connect(m_moreButton, &QToolButton::clicked, this, &AnalysisDock::showAdditionalControls);
}

// Carries changes one way, from the plot to its configuration, so that saving needs no query of
// the plot. The opposite way is applyViewCfg, called from fromJson. A new setting common to both
// plots needs a connection here, or user changes to it will not be recorded.
void AnalysisDock::bindPlotViewCfg(VoidPlot *plot, PlotViewCfg *cfg)
{
    connect(plot, &VoidPlot::logScaleToggled, cfg, &PlotViewCfg::setLogScale);
    connect(plot, &VoidPlot::dragZoomToggled, cfg, &PlotViewCfg::setDragZoom);
    connect(plot, &VoidPlot::peakLabelVisibilityToggled, cfg, &PlotViewCfg::setPeakLabelVisible);
    connect(plot, &VoidPlot::peakLabelFormatChanged, cfg, &PlotViewCfg::setPeakLabelFormat);
    connect(plot, &VoidPlot::autoScrollToggled, cfg, &PlotViewCfg::setAutoScroll);
    connect(plot, &VoidPlot::plotTitleChanged, cfg, &PlotViewCfg::setPlotTitle);
    connect(plot, &VoidPlot::axisTitleChanged, cfg, &PlotViewCfg::setAxisTitle);
    connect(plot, &VoidPlot::tickLabelChanged, cfg, &PlotViewCfg::setTickLabel);
    connect(plot, &VoidPlot::canvasBgColorChanged, cfg, &PlotViewCfg::setCanvasColor);
    connect(plot, &VoidPlot::majorGridColorChanged, cfg, &PlotViewCfg::setMajorGridColor);
    connect(plot, &VoidPlot::minorGridColorChanged, cfg, &PlotViewCfg::setMinorGridColor);
    connect(plot, &VoidPlot::chartColorChanged, cfg, &PlotViewCfg::setChartColor);
    connect(plot, &VoidPlot::markerVisibleToggled, cfg, &PlotViewCfg::setMarkerVisible);
    connect(plot, &VoidPlot::markerWidthChanged, cfg, &PlotViewCfg::setMarkerWidth);
    connect(plot, &VoidPlot::markerColorChanged, cfg, &PlotViewCfg::setMarkerColor);
    connect(plot, &VoidPlot::markerLabelVisibleToggled, cfg, &PlotViewCfg::setMarkerLabelVisible);
    connect(plot, &VoidPlot::markerLabelAlignmentChanged, cfg, &PlotViewCfg::setMarkerLabelAlignment);
    connect(plot, &VoidPlot::markerLabelSortOptionChanged, cfg, &PlotViewCfg::setMarkerLabelSortOption);
    connect(plot, &VoidPlot::markerLabelFontColorChanged, cfg, &PlotViewCfg::setMarkerLabelFontColor);
    connect(plot, &VoidPlot::markerLabelBgColorChanged, cfg, &PlotViewCfg::setMarkerLabelBgColor);
}

void AnalysisDock::updateTitle()
{
    if (!m_stepData)
        return;
    // The step index counts from 0 and the title from 1, so index 0 gives a title starting with "1
    // - ".
    setWindowTitle(tr("%1 - %2 Analysis").arg(m_stepData->stepIndex() + 1).arg(m_stepData->modeName()));
}

bool AnalysisDock::isRunning() const
{
    return m_scanDataManager && m_scanDataManager->isRunning();
}

bool AnalysisDock::isStepEnabled() const
{
    return m_stepData && !m_stepData->isDisabled();
}

// closed is sent after the base class has handled the event, whether or not the event was
// accepted.
void AnalysisDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    Q_EMIT closed();
}

// Sets the first entry from the dock's present state each time the menu opens. The text is
// therefore right however the dock was moved, by this menu or by dragging its title bar.
void AnalysisDock::aboutToShowMenu()
{
    if (isFloating()) {
        m_dockAction->setText(tr("Dock"));
        m_dockAction->setToolTip(tr("Dock to the main window"));
        m_dockAction->setIcon(QIcon(QStringLiteral(":/images/dock-left.png")));
    } else {
        m_dockAction->setText(tr("Undock"));
        m_dockAction->setToolTip(tr("Detach from the main window"));
        m_dockAction->setIcon(QIcon(QStringLiteral(":/images/undock.png")));
    }
    m_dockAction->setStatusTip(m_dockAction->toolTip());
}

void AnalysisDock::setDocking()
{
    // Read before setFloating changes it. Only a dock that has just returned to the main window is
    // raised, which brings it to the front if it shares its place with other docks as tabs.
    const bool wasFloating = isFloating();
    setFloating(!wasFloating);
    if (wasFloating)
        raise();
}

void AnalysisDock::onFloatingChanged(bool floating)
{
    if (floating) {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        // Changing the window flags hides a widget, so without this call the dock would vanish the
        // moment it is detached.
        show();
    }
    // The plot dock tells the main window about its placeholder.
}

void AnalysisDock::toggleNavPanel(bool on)
{
    m_toolBar->setVisible(on);
    // Visible and enabled are separate matters: with no scan times yet, or during a run, the bar
    // can be shown but does not respond.
    m_toolBar->setEnabled(!m_analysis->times().isEmpty() && !isRunning());
    if (m_viewCfg)
        m_viewCfg->setShowNavPanel(on);
}

void AnalysisDock::showCompPlot(bool on)
{
    if (on) {
        // Equal shares are given only when the plot is collapsed. Dragging the splitter open also
        // ends up here through the action's toggled signal, and a lower pane already at 30 pixels
        // must keep the size the user is giving it.
        if (m_plotSplitter->sizes().value(1) == 0)
            m_plotSplitter->setSizes({100, 100});
    } else {
        m_plotSplitter->setSizes({INT_MAX, 0});
    }
    m_viewCfg->setShowCompositionPlot(on);
}

void AnalysisDock::onVSplitterMoved(int, int)
{
    const QList<int> sizes = m_plotSplitter->sizes();
    // The bar goes away when the analysis plot is 50 pixels high or less and returns from 51 on.
    // The action stays checked meanwhile, so the user's choice survives the drag.
    m_toolBar->setVisible(m_navPanelAction->isChecked() && sizes.value(0) > 50);
    // Keeps the menu entry true to the splitter: dragging the lower pane to 0 unchecks it, and
    // opening the pane checks it. The change then passes through showCompPlot, which stores it in
    // the configuration.
    m_compPlotAction->setChecked(sizes.value(sizes.size() - 1) > 0);
}

void AnalysisDock::fitRightPanel()
{
    // Room for the vertical scroll bar is reserved even when it is not showing, so that its
    // appearance does not cut into the contents. Contents of 300 pixels, no frame and a bar of 16
    // give a minimum of 316.
    const int needed = m_rightPanel->widget()->minimumSizeHint().width()
        + 2 * m_rightPanel->frameWidth() + m_rightPanel->verticalScrollBar()->sizeHint().width();
    m_rightPanel->setMinimumWidth(needed);
}

int AnalysisDock::topControlsSpacing() const
{
    return m_topRow->spacing();
}

void AnalysisDock::setTopControlsSpacing()
{
    const int panel = m_mainSplitter->sizes().value(1);
    // Beside a plot narrower than the tool bar, the tool bar keeps its width
    // over the panel's side rather than asking the dock, and so the window,
    // for more.
    const int room = m_mainSplitter->width() - m_toolBar->sizeHint().width()
        - m_topRow->itemAt(1)->minimumSize().width();
    // The gap follows the panel's width less the menu button, is cut to the room left in the row,
    // and stays within 40 to 500. With a panel of 320, a button of 30 and a room of 460 it is 290.
    // A wider tool bar that leaves a room of 160 makes it 160, and a room of 10 still gives 40.
    m_topRow->setSpacing(qBound(40, std::min(panel - m_menuButton->width(), room), 500));
}

void AnalysisDock::showAdditionalControls()
{
    // The arrow itself is the state: right means folded, down means open. It has to change
    // together with the visibility, or the next click would act on the wrong state.
    const bool show = m_moreButton->arrowType() == Qt::RightArrow;
    m_optionsWidget->setVisible(show);
    m_moreButton->setArrowType(show ? Qt::DownArrow : Qt::RightArrow);
}

void AnalysisDock::toggleLiveScanIndicator(bool on)
{
    // The movie is stopped as well as hidden, so it does not go on running timers unseen. The
    // label's visibility is set even if there is no movie.
    if (QMovie *movie = m_liveIndicator->movie()) {
        if (on)
            movie->start();
        else
            movie->stop();
    }
    m_liveIndicator->setVisible(on);
}

void AnalysisDock::updateLiveIndicator()
{
    // All three conditions must hold, and none of them is watched here, so this has to be called
    // again after a change to the run, the check box or the step.
    toggleLiveScanIndicator(isRunning() && m_autoUpdateBox->isChecked() && isStepEnabled());
}

void AnalysisDock::showHint(const QString &text)
{
    // The tip appears 10 pixels below the dock's top left corner for up to 20 seconds. The empty
    // rectangle means that it is not tied to an area the mouse must stay in.
    QToolTip::showText(mapToGlobal(QPoint(0, 10)), text, this, QRect(), 20000);
}

void AnalysisDock::showOperationHints()
{
    if (m_analysis->gases().isEmpty())
        showHint(tr(operationHints));
}

// ---------------------------------------------------------------- saved view

void AnalysisDock::toJson(QJsonObject &dockJson) const
{
    // Nothing is gathered from the widgets here: their signals have already carried the changes
    // into m_viewCfg.
    m_viewCfg->toJson(dockJson);
}

// Each nested configuration is asked for its own flag besides the dock's, so a change in a plot or
// in the table alone is enough to count as unsaved.
bool AnalysisDock::hasUnsavedData() const
{
    return m_viewCfg->isModified() || m_viewCfg->analysisPlotViewCfg()->isModified()
        || m_viewCfg->compvstPlotViewCfg()->isModified() || m_viewCfg->compTableViewCfg()->isModified();
}

void AnalysisDock::markSaved()
{
    m_viewCfg->clearModified();
    m_compTable->disableApply();
}

// Restores a saved view in steps: the configuration first, then the gases with their saved
// overrides, the plots, and last the controls. Gases are looked up by title in the library file,
// and those not found there are left out without a message.
void AnalysisDock::fromJson(const QJsonObject &dockJson)
{
    m_viewCfg->fromJson(dockJson);

    // The fragments dialog shows a gas of the old list.
    m_compTable->closeFragmentsDialog();
    const QString path = GasLibViews::libraryFilePath();
    GasLibrary library(path);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int loaded = library.load();
    // Restored before any error box opens, so the box does not appear under a wait cursor. Each
    // setOverrideCursor needs exactly one restore.
    QApplication::restoreOverrideCursor();
    // A library that fails to load does not end the restore: each gas lookup below then yields
    // null and is skipped, while plots and controls still get their saved state.
    if (loaded < 0)
        GasLibViews::critical(this, tr("Error"), tr("Failed to open file '%1'").arg(path));
    bool added = false;
    for (const GasViewCfg &entry : m_viewCfg->compTableViewCfg()->gases()) {
        MassData *species = loaded < 0 ? nullptr : library.findSpecies(entry.title);
        if (!species)
            continue;
        // The overrides go into a copy, which leaves the library's own entry as it was loaded.
        MassData copy = *species;
        // A negative factor stands for no override: -1 keeps the library's value, while 0 and 0.8
        // both replace it. In the same way, an invalid colour below keeps the library's colour.
        if (entry.sensitivityFactor >= 0.0)
            copy.senFactor = entry.sensitivityFactor;
        if (entry.curveAttrs.lineColor.isValid())
            copy.color = entry.curveAttrs.lineColor;
        // The |= form calls addGas for every gas found. Writing added || addGas(...) would stop
        // adding after the first success.
        added |= m_analysis->addGas(copy, entry.curveAttrs);
    }
    if (added) {
        refreshComposition();
        // The plot is given the address of the times list, not a list of its own, which is one
        // reason the analysis must outlive the views.
        m_compvstPlot->setSeries(m_analysis->series(), &m_analysis->times());
        m_compTable->updateRows();
    }

    m_analysisPlot->applyViewCfg(*m_viewCfg->analysisPlotViewCfg());
    // Read back from the plot after the configuration is applied, so the buttons show the state
    // the plot is really in.
    m_toolBar->setLogScaleChecked(m_analysisPlot->isLogScale());
    m_toolBar->setMarkerLabelChecked(m_analysisPlot->isMarkerLabelVisible());
    m_compvstPlot->applyViewCfg(*m_viewCfg->compvstPlotViewCfg());

    // Copies first: each control's slot writes back into the configuration.
    const bool showNav = m_viewCfg->showNavPanel();
    const bool showComp = m_viewCfg->showCompositionPlot();
    const bool autoUpdate = m_viewCfg->scanDataAutoUpdate();
    const bool autoSave = m_viewCfg->logAutoSave();
    const QString prefix = m_viewCfg->logFilePrefix();
    const QString dir = m_viewCfg->logDir();
    // setChecked sends toggled only when the state changes, so a control that already has the
    // saved value does not run its slot.
    m_navPanelAction->setChecked(showNav);
    m_compPlotAction->setChecked(showComp);
    m_autoUpdateBox->setChecked(autoUpdate);
    m_logAutoSaveBox->setChecked(autoSave);
    // An empty prefix, or one that isPlainPrefix turns down, leaves the present text in the field.
    if (!prefix.isEmpty() && AnalysisLog::isPlainPrefix(prefix))
        m_logPrefixEdit->setText(prefix);
    // A saved directory may not exist on this computer; the field then keeps the directory it has.
    if (!dir.isEmpty() && QDir(dir).exists())
        m_logDirEdit->setText(dir);
    // Must come last: applying the saved state above can itself set the modified flags, and the
    // view would count as unsaved right after loading.
    markSaved();
}
