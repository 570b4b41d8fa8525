/*
 * Moves the plot settings between a Preferences object and the controls on the Plots page's tabs.
 * A panel builds its form, prepares the ranges and lists it needs, loads, and then connects its
 * signals; after that the controls hold the edits until savePreferences copies them out. The
 * dialog gives all panels the same working copy, and PreferenceChoices has the pages saved after
 * each edit it notices, so a save runs far more often than OK or Apply. The panels write separate
 * members of the plot group, so their saving order does not matter.
 */
#include "PrefPlotPanel.h"

#include "foundation/ArgvParser.h"
#include "foundation/ColorFontButtons.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/SmallWidgets.h"

#include "PlotDefaults.h"

#include "ui_PrefPlotAxisPanel.h"
#include "ui_PrefPlotDataLabelPanel.h"
#include "ui_PrefPlotGeneralPanel.h"
#include "ui_PrefPlotHyvPanel.h"
#include "ui_PrefPlotPanel.h"

#include <QSignalBlocker>

namespace {

// Rekeys an enum-keyed text table by the enum's integer value, so that tables of different enum
// types can go through the same combo helpers as QMap<int, QString>. QMap sorts by key, so the
// result runs from the lowest code to the highest, whatever order the texts were declared in.
template<typename Key> QMap<int, QString> byInt(const QMap<Key, QString> &texts)
{
    QMap<int, QString> result;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        result.insert(static_cast<int>(it.key()), it.value());
    return result;
}

const QMap<int, QString> &alignmentNames()
{
    // Built on the first call and kept until the program ends. The callers can therefore hold the
    // reference, and the source table is not read while this file's own statics are being
    // initialised.
    static const QMap<int, QString> names = byInt(Graphora::MarkerLabelAlignments);
    return names;
}

const QMap<int, QString> &sortOptionNames()
{
    static const QMap<int, QString> names = byInt(Graphora::MarkerLabelSortOptions);
    return names;
}

} // namespace

// ---------------------------------------------------------------------------

PrefPlotGeneralPanel::PrefPlotGeneralPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefPlotGeneralPanel)
    , m_prefs(prefs)
{
    // Creates the widgets, so it has to come before anything that takes a pointer out of m_ui.
    m_ui->setupUi(this);
    m_title = {m_ui->titleFontButton, m_ui->titleColorToolButton};
    // The range is set before loading because a spin box clamps setValue to its range. A stored
    // width outside the limits shows as the nearest limit, and the next save writes that limit
    // back.
    m_ui->chartLineWidthSpinBox->setRange(PlotDefault::MinPenSize, PlotDefault::MaxPenSize);
    // The entries must exist before loadPreferences selects one of them.
    fillCombo(m_ui->zoomComboBox, zoomTypeNames);
    m_ui->barChartBaseLineInfoButton->setToolTip(
        tr("The baseline value affects the direction of the bar.\r\nThe bar displays upward if "
           "the data value is greater than\r\nthe baseline and downward if it is less than the "
           "baseline."));
    m_ui->barChartBaseLineInfoButton->installEventFilter(new IconButtonWatcher(this));
    // Bound to its line edit before loadPreferences, which sets the baseline through this wrapper
    // and not through the widget.
    m_baseline = NumberEdit(m_ui->barChartBaselineEdit, -1e-5, 1e-5, 20);
    loadPreferences();

    // The panel connects to clicked before PreferenceChoices does, and Qt runs slots in the order
    // they were connected. The chooser thus runs before the choices are compared, and the
    // comparison sees the new font or colour.
    connect(m_ui->titleFontButton, &QAbstractButton::clicked, this,
            &PrefPlotGeneralPanel::onTitleFontButtonClicked);
    connect(m_ui->titleColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotGeneralPanel::onTitleColorButtonClicked);
    connect(m_ui->canvasColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotGeneralPanel::onCanvasColorButtonClicked);
    connect(m_ui->majorGridColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotGeneralPanel::onMajorGridColorButtonClicked);
    connect(m_ui->minorGridColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotGeneralPanel::onMinorGridColorButtonClicked);
    connect(m_ui->chartColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotGeneralPanel::onChartColorButtonClicked);
}

PrefPlotGeneralPanel::~PrefPlotGeneralPanel()
{
    // Frees only the struct of pointers; the widgets themselves are children of this frame and go
    // with it.
    delete m_ui;
}

void PrefPlotGeneralPanel::loadPreferences()
{
    const Pref::Plot &plot = m_prefs->plot;
    m_title.load(plot.title);
    setButtonColor(m_ui->canvasColorToolButton, plot.canvas.background);
    setButtonColor(m_ui->majorGridColorToolButton, plot.canvas.majorGrid);
    setButtonColor(m_ui->minorGridColorToolButton, plot.canvas.minorGrid);
    setButtonColor(m_ui->chartColorToolButton, plot.charts.chartColor);
    m_ui->chartLineWidthSpinBox->setValue(plot.charts.lineWidth);
    // The baseline passes through a text field, so the number read back may differ from the one
    // stored. PreferenceChoices saves the pages once before it takes its first snapshot, so that
    // such a difference does not count as an edit.
    m_baseline.setValue(plot.charts.barChartBaseline, 4);
    m_ui->showToolbarCheckBox->setChecked(plot.showToolBar);
    selectComboText(m_ui->zoomComboBox, zoomTypeNames, plot.zoomType);
    // A format that is neither elapsed nor local leaves both buttons as they were; savePreferences
    // then stores local time unless the elapsed button is checked.
    if (plot.timeFormat == SW::TimeFormat_Elapsed)
        m_ui->elapsedTimeRadioButton->setChecked(true);
    else if (plot.timeFormat == SW::TimeFormat_Local)
        m_ui->localTimeRadioButton->setChecked(true);
}

void PrefPlotGeneralPanel::savePreferences()
{
    Pref::Plot &plot = m_prefs->plot;
    // Reads the font and colour back from the two title buttons, which is where the choosers left
    // them.
    m_title.save(plot.title);
    plot.canvas.background = buttonColor(m_ui->canvasColorToolButton);
    plot.canvas.majorGrid = buttonColor(m_ui->majorGridColorToolButton);
    plot.canvas.minorGrid = buttonColor(m_ui->minorGridColorToolButton);
    plot.charts.chartColor = buttonColor(m_ui->chartColorToolButton);
    plot.charts.lineWidth = m_ui->chartLineWidthSpinBox->value();
    plot.charts.barChartBaseline = m_baseline.value();
    plot.showToolBar = m_ui->showToolbarCheckBox->isChecked();
    // Uses the same table that filled the combo, so the stored code and the text on show come from
    // one place.
    plot.zoomType = comboCode(m_ui->zoomComboBox, zoomTypeNames, SW::BoxZoom);
    plot.timeFormat
        = m_ui->elapsedTimeRadioButton->isChecked() ? SW::TimeFormat_Elapsed : SW::TimeFormat_Local;
}

void PrefPlotGeneralPanel::onTitleFontButtonClicked()
{
    // Changes the button only; the preference follows when savePreferences next reads it through
    // m_title.
    chooseButtonFont(m_ui->titleFontButton, true);
}

void PrefPlotGeneralPanel::onTitleColorButtonClicked()
{
    chooseButtonColor(m_ui->titleColorToolButton);
}

void PrefPlotGeneralPanel::onCanvasColorButtonClicked()
{
    chooseButtonColor(m_ui->canvasColorToolButton);
}

void PrefPlotGeneralPanel::onMajorGridColorButtonClicked()
{
    chooseButtonColor(m_ui->majorGridColorToolButton);
}

void PrefPlotGeneralPanel::onMinorGridColorButtonClicked()
{
    chooseButtonColor(m_ui->minorGridColorToolButton);
}

void PrefPlotGeneralPanel::onChartColorButtonClicked()
{
    chooseButtonColor(m_ui->chartColorToolButton);
}

// ---------------------------------------------------------------------------

PrefPlotAxisPanel::PrefPlotAxisPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefPlotAxisPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    // Each of these pairs a font button with a colour button, so that load and save treat the two
    // as one text format.
    m_title = {m_ui->titleFontButton, m_ui->titleColorToolButton};
    m_tickLabel = {m_ui->tickLabelFontButton, m_ui->tickLabelColorToolButton};
    // Set before loading, as a stored rotation outside the limits would otherwise be clamped to
    // the form's own range.
    m_ui->tickLabelRotationSpinBox->setRange(PlotDefault::AxisLabelRotationMin,
                                             PlotDefault::AxisLabelRotationMax);
    m_lowerFc = NumberEdit(m_ui->yLeftLowerBoundFCLineEdit, -0.1, 1e10, 30);
    m_lowerCem = NumberEdit(m_ui->yLeftLowerBoundCEMLineEdit, -0.1, 1e10, 30);
    loadPreferences();

    connect(m_ui->titleFontButton, &QAbstractButton::clicked, this,
            &PrefPlotAxisPanel::onTitleFontButtonClicked);
    connect(m_ui->titleColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotAxisPanel::onTitleColorButtonClicked);
    connect(m_ui->tickLabelFontButton, &QAbstractButton::clicked, this,
            &PrefPlotAxisPanel::onTickLabelFontButtonClicked);
    connect(m_ui->tickLabelColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotAxisPanel::onTickLabelColorButtonClicked);
}

PrefPlotAxisPanel::~PrefPlotAxisPanel()
{
    delete m_ui;
}

void PrefPlotAxisPanel::loadPreferences()
{
    const Pref::Plot &plot = m_prefs->plot;
    m_title.load(plot.axes.title);
    // Font and colour are passed one by one because the tick label also carries a rotation, which
    // has its own spin box; the title above is loaded as a whole.
    m_tickLabel.load(plot.axes.tickLabel.font, plot.axes.tickLabel.color);
    m_ui->tickLabelRotationSpinBox->setValue(plot.axes.tickLabel.rotation);
    // Any other scale value leaves the radio buttons untouched, and a save then stores linear
    // unless the log button is checked.
    if (plot.yLeft.scale == SW::Log)
        m_ui->logRadioButton->setChecked(true);
    else if (plot.yLeft.scale == SW::Linear)
        m_ui->linearRadioButton->setChecked(true);
    m_lowerFc.setValue(plot.yLeft.lowerYFc, 6);
    m_lowerCem.setValue(plot.yLeft.lowerYCem, 6);
}

void PrefPlotAxisPanel::savePreferences()
{
    Pref::Plot &plot = m_prefs->plot;
    m_title.save(plot.axes.title);
    plot.axes.tickLabel.font = m_tickLabel.font();
    plot.axes.tickLabel.color = m_tickLabel.color();
    plot.axes.tickLabel.rotation = m_ui->tickLabelRotationSpinBox->value();
    plot.yLeft.scale = m_ui->logRadioButton->isChecked() ? SW::Log : SW::Linear;
    // The Faraday-cup and CEM fields are kept as two separate bounds; both are saved whichever
    // scale is selected.
    plot.yLeft.lowerYFc = m_lowerFc.value();
    plot.yLeft.lowerYCem = m_lowerCem.value();
}

void PrefPlotAxisPanel::onTitleFontButtonClicked()
{
    chooseButtonFont(m_ui->titleFontButton, true);
}

void PrefPlotAxisPanel::onTitleColorButtonClicked()
{
    chooseButtonColor(m_ui->titleColorToolButton);
}

void PrefPlotAxisPanel::onTickLabelFontButtonClicked()
{
    chooseButtonFont(m_ui->tickLabelFontButton, true);
}

void PrefPlotAxisPanel::onTickLabelColorButtonClicked()
{
    chooseButtonColor(m_ui->tickLabelColorToolButton);
}

// ---------------------------------------------------------------------------

PrefPlotDataLabelPanel::PrefPlotDataLabelPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefPlotDataLabelPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    m_markerLabel = {m_ui->markerLabelFontButton, m_ui->markerLabelColorToolButton};
    // The controls named commonGas edit the peakLabel preferences, here and in load and save.
    m_peakLabel = {m_ui->commonGasFontButton, m_ui->commonGasColorToolButton};
    m_ui->markerWidthSpinBox->setRange(PlotDefault::MinMarkerWidth, PlotDefault::MaxMarkerWidth);
    // Shares the limits of the axis tick labels, so changing those constants changes what this
    // field accepts too.
    m_ui->commonGasRotationSpinBox->setRange(PlotDefault::AxisLabelRotationMin,
                                             PlotDefault::AxisLabelRotationMax);
    // The three lists are filled before loading. Each table is used again to select an entry and
    // to turn the selection back into a code, so all three uses must name the same table.
    fillCombo(m_ui->markerMoveMethodComboBox, moveMarkerOptionNames);
    fillCombo(m_ui->markerLabelAlignmentComboBox, alignmentNames());
    fillCombo(m_ui->markerLabelSortComboBox, sortOptionNames());
    loadPreferences();

    connect(m_ui->markerColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotDataLabelPanel::onMarkerColorButtonClicked);
    connect(m_ui->markerLabelFontButton, &QAbstractButton::clicked, this,
            &PrefPlotDataLabelPanel::onMarkerLabelFontButtonClicked);
    connect(m_ui->markerLabelColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotDataLabelPanel::onMarkerLabelColorButtonClicked);
    connect(m_ui->markerLabelBgColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotDataLabelPanel::onMarkerLabelBgColorButtonClicked);
    connect(m_ui->commonGasFontButton, &QAbstractButton::clicked, this,
            &PrefPlotDataLabelPanel::onCommonGasLabelFontButtonClicked);
    connect(m_ui->commonGasColorToolButton, &QAbstractButton::clicked, this,
            &PrefPlotDataLabelPanel::onCommonGasLabelColorButtonClicked);
}

PrefPlotDataLabelPanel::~PrefPlotDataLabelPanel()
{
    delete m_ui;
}

void PrefPlotDataLabelPanel::loadPreferences()
{
    const Pref::Plot &plot = m_prefs->plot;
    m_ui->markerGroupBox->setChecked(plot.marker.show);
    m_ui->markerWidthSpinBox->setValue(plot.marker.width);
    setButtonColor(m_ui->markerColorToolButton, plot.marker.color);
    // first() is the text of the lowest key, the same entry whose code savePreferences passes as
    // firstKey(). Both calls need a table with at least one entry.
    selectComboText(m_ui->markerMoveMethodComboBox, moveMarkerOptionNames,
                    plot.marker.moveMarkerOpt, moveMarkerOptionNames.first());

    m_ui->markerLabelGroupBox->setChecked(plot.markerLabel.show);
    m_markerLabel.load(plot.markerLabel.text);
    setButtonColor(m_ui->markerLabelBgColorToolButton, plot.markerLabel.background);
    selectComboText(m_ui->markerLabelAlignmentComboBox, alignmentNames(),
                    plot.markerLabel.alignment);
    selectComboText(m_ui->markerLabelSortComboBox, sortOptionNames(), plot.markerLabel.sortOption);

    // The group's check mark is the show flag itself. The label's font, colour and rotation are
    // loaded and saved whether it is set or not, so hiding the labels does not lose their format.
    m_ui->commonGasGroupBox->setChecked(plot.peakLabel.show);
    const PeakLabelFormat &peak = plot.peakLabel.format;
    m_peakLabel.load(peak.font(), peak.color());
    m_ui->commonGasRotationSpinBox->setValue(peak.textRotation());
}

void PrefPlotDataLabelPanel::savePreferences()
{
    Pref::Plot &plot = m_prefs->plot;
    plot.marker.show = m_ui->markerGroupBox->isChecked();
    plot.marker.width = m_ui->markerWidthSpinBox->value();
    plot.marker.color = buttonColor(m_ui->markerColorToolButton);
    // The lowest code in the table goes along as the last argument, matching the text given when
    // loading; the alignment and sort order below do the same with their own tables.
    plot.marker.moveMarkerOpt = comboCode(m_ui->markerMoveMethodComboBox, moveMarkerOptionNames,
                                          moveMarkerOptionNames.firstKey());

    plot.markerLabel.show = m_ui->markerLabelGroupBox->isChecked();
    m_markerLabel.save(plot.markerLabel.text);
    plot.markerLabel.background = buttonColor(m_ui->markerLabelBgColorToolButton);
    plot.markerLabel.alignment = comboCode(m_ui->markerLabelAlignmentComboBox, alignmentNames(),
                                           alignmentNames().firstKey());
    plot.markerLabel.sortOption
        = comboCode(m_ui->markerLabelSortComboBox, sortOptionNames(), sortOptionNames().firstKey());

    plot.peakLabel.show = m_ui->commonGasGroupBox->isChecked();
    // Edits the stored format in place through its setters, so whatever else it holds besides
    // font, colour and rotation is kept.
    PeakLabelFormat &peak = plot.peakLabel.format;
    peak.setFont(m_peakLabel.font());
    peak.setColor(m_peakLabel.color());
    peak.setTextRotation(m_ui->commonGasRotationSpinBox->value());
}

void PrefPlotDataLabelPanel::onMarkerColorButtonClicked()
{
    chooseButtonColor(m_ui->markerColorToolButton);
}

void PrefPlotDataLabelPanel::onMarkerLabelFontButtonClicked()
{
    chooseButtonFont(m_ui->markerLabelFontButton, true);
}

void PrefPlotDataLabelPanel::onMarkerLabelColorButtonClicked()
{
    chooseButtonColor(m_ui->markerLabelColorToolButton);
}

void PrefPlotDataLabelPanel::onMarkerLabelBgColorButtonClicked()
{
    chooseButtonColor(m_ui->markerLabelBgColorToolButton);
}

void PrefPlotDataLabelPanel::onCommonGasLabelFontButtonClicked()
{
    chooseButtonFont(m_ui->commonGasFontButton, true);
}

void PrefPlotDataLabelPanel::onCommonGasLabelColorButtonClicked()
{
    chooseButtonColor(m_ui->commonGasColorToolButton);
}

// ---------------------------------------------------------------------------

PrefPlotHyvPanel::PrefPlotHyvPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefPlotHyvPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    // The spacer asks for a height of 1 pixel but expands, so it takes up spare height without
    // forcing the page to be taller.
    m_ui->verticalSpacer->changeSize(20, 1, QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Loads before the group signals are connected; later loads rely on the signal blocker in
    // loadPreferences instead.
    loadPreferences();
    connect(m_ui->pressureChartsGroupBox, &QGroupBox::toggled, this,
            &PrefPlotHyvPanel::onPressureChartsGroupToggled);
    connect(m_ui->temperatureChartsGroupBox, &QGroupBox::toggled, this,
            &PrefPlotHyvPanel::onTemperatureChartsGroupToggled);
}

PrefPlotHyvPanel::~PrefPlotHyvPanel()
{
    delete m_ui;
}

// Ties the keys of plot.hyvCharts to their check boxes, and is the one place to extend for a
// further chart. A key without an entry here is passed over by load and save alike, so its shown
// flag stays as it is. The map is built anew on each call and does not own the boxes.
QMap<int, QCheckBox *> PrefPlotHyvPanel::boxes() const
{
    return {
        {2000, m_ui->bypassLinePressureCheckBox}, {2010, m_ui->roughingLinePressureCheckBox},
        {2020, m_ui->chamberPressureCheckBox},    {2030, m_ui->extCmPressureCheckBox},
        {2100, m_ui->turboPumpTempCheckBox},      {2110, m_ui->elbowTempCheckBox},
        {2120, m_ui->chamberTempCheckBox},        {2130, m_ui->sampleInletTempCheckBox},
        {2140, m_ui->capillaryTempCheckBox},
    };
}

void PrefPlotHyvPanel::loadPreferences()
{
    const QMap<int, QCheckBox *> byId = boxes();
    const auto &charts = m_prefs->plot.hyvCharts;
    for (auto it = charts.cbegin(); it != charts.cend(); ++it) {
        // value() gives a null pointer for a key that has no box, which skips that chart.
        if (QCheckBox *box = byId.value(it.key()))
            box->setChecked(it.value()->shown);
    }
    // The groups follow their boxes here; their slots would set every box alike.
    const auto anyChecked = [](QGroupBox *group) {
        // Searches nested widgets too. A group without any ticked box, or without boxes at all,
        // yields false.
        const QList<QCheckBox *> children = group->findChildren<QCheckBox *>();
        return std::any_of(children.cbegin(), children.cend(),
                           [](const QCheckBox *box) { return box->isChecked(); });
    };
    for (QGroupBox *group : {m_ui->pressureChartsGroupBox, m_ui->temperatureChartsGroupBox}) {
        // Lives for one pass of the loop. With one box of four ticked, the group has to be on; if
        // it was off before, an unblocked change would emit toggled(true) and tick the other
        // three.
        const QSignalBlocker blocker(group);
        group->setChecked(anyChecked(group));
    }
}

// Stores the boxes only. A group's own check mark is not kept, since loading derives it from the
// boxes.
void PrefPlotHyvPanel::savePreferences()
{
    const QMap<int, QCheckBox *> byId = boxes();
    auto &charts = m_prefs->plot.hyvCharts;
    for (auto it = charts.begin(); it != charts.end(); ++it) {
        if (const QCheckBox *box = byId.value(it.key()))
            it.value()->shown = box->isChecked();
    }
}

// Overwrites the individual choices: with two of four boxes ticked, switching the group off and on
// again leaves all four ticked. Clicking a single box does not change the group in return.
void PrefPlotHyvPanel::onPressureChartsGroupToggled(bool on)
{
    for (QCheckBox *box : m_ui->pressureChartsGroupBox->findChildren<QCheckBox *>())
        box->setChecked(on);
}

void PrefPlotHyvPanel::onTemperatureChartsGroupToggled(bool on)
{
    for (QCheckBox *box : m_ui->temperatureChartsGroupBox->findChildren<QCheckBox *>())
        box->setChecked(on);
}

// ---------------------------------------------------------------------------

PrefPlotPanel::PrefPlotPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefPlotPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    for (QWidget *placeholder : {m_ui->generalTab, m_ui->axesTab, m_ui->dataLabelTab}) {
        // The index is looked up anew because each removal shifts the tabs behind it. removeTab
        // takes the page out without deleting it, hence the delete that follows.
        m_ui->tabWidget->removeTab(m_ui->tabWidget->indexOf(placeholder));
        delete placeholder;
    }
    // Each panel loads its own controls while being constructed, so this page needs no load step
    // of its own. Qt's parent ownership deletes the panels.
    m_general = new PrefPlotGeneralPanel(prefs, this);
    m_axes = new PrefPlotAxisPanel(prefs, this);
    m_dataLabels = new PrefPlotDataLabelPanel(prefs, this);
    m_ui->tabWidget->addTab(m_general, tr("General"));
    m_ui->tabWidget->addTab(m_axes, tr("Axes"));
    m_ui->tabWidget->addTab(m_dataLabels, tr("Data Labels"));
    // Outside HYV mode m_hyv stays null, which save and restore test before using it.
    if (ArgvParser::isHyv()) {
        m_hyv = new PrefPlotHyvPanel(prefs, this);
        m_ui->tabWidget->addTab(m_hyv, tr("HYV"));
    }
}

PrefPlotPanel::~PrefPlotPanel()
{
    delete m_ui;
}

void PrefPlotPanel::savePreferences()
{
    m_general->savePreferences();
    m_axes->savePreferences();
    m_dataLabels->savePreferences();
    if (m_hyv)
        m_hyv->savePreferences();
}

void PrefPlotPanel::restoreDefaults()
{
    // Acts on the object the panels share; the dialog hands the plot group on to the live
    // preferences in applyChanges.
    m_prefs->plot.reset();
    m_general->loadPreferences();
    m_axes->loadPreferences();
    m_dataLabels->loadPreferences();
    if (m_hyv)
        m_hyv->loadPreferences();
}
