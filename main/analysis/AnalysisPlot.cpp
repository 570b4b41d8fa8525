/*
 * Draws one analysed spectrum in two ways on the same axes: the measured scan, as a curve or as
 * bars, and the computed shares of the gases as stacked bars. showScanAsBars and showScanAsCurve
 * give the data to one scan item and take it from the other; the readout, the gas labels and the
 * text export then ask the curve first and fall back on the bars. The step data supplies unit,
 * mass range and detector, while preferences, the settings dialog and a saved view set the look.
 * Step data and preferences may both be null.
 */
#include "AnalysisPlot.h"
#include "AnalysisViewSupport.h"

#include "scanplots/PlotDataBuffer.h"
#include "scanplots/PlotPrefAppliers.h"
#include "scanplots/ScanPlotHost.h"
#include "scanplots/ScanPlotTables.h"
#include "scanplots/SpectrumPlotShared.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "instrument/RgaParams.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/ViewConfig.h"
#include "scan/ViewFileManager.h"

#include "NumberText.h"
#include "PeakLabel.h"
#include "PlotDefaults.h"
#include "PlotSettingsDialog.h"
#include "SampleSearch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>

#include <qwt_column_symbol.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_multi_barchart.h>

#include <algorithm>
#include <cmath>

using namespace AnalysisViewSupport;
using namespace SpectrumPlotShared;

namespace {

// In AMU, for looking up gases on a curve; bars are looked up with a tolerance of 0.
constexpr double AnalogGasTolerance = 0.3;
// Of 255, so that what lies behind a scan bar still shows through.
constexpr int BarAlpha = 200;
// The detector id that a detector name outside the detector table gets.
constexpr int UnknownDetector = 2;

// A function and not a constant, so that the text is translated at the time of the call, when a
// translator can be installed.
QString analysisPlotTitle()
{
    return QCoreApplication::translate("AnalysisPlot", "Analysis Plot");
}

QString scanSignalTitle()
{
    return QCoreApplication::translate("AnalysisPlot", "Scan Signal");
}

// Null for missing step data, for a step of another type and for a spectrum step without a mass
// range, so callers need to test only this one pointer.
const MassRangeCfg *rangeCfgOf(const BaseStepData *stepData)
{
    const auto *spectrum = qobject_cast<const SpectrumStepData *>(stepData);
    return spectrum ? spectrum->massRangeCfg() : nullptr;
}

void removeTrailingComma(QString &line)
{
    static const QRegularExpression trailing(QStringLiteral(",\\s*$"));
    line.remove(trailing);
}

} // namespace

AnalysisPlot::AnalysisPlot(BaseStepData *stepData, QWidget *parent)
    : MultiBarPlot(parent)
    , m_stepData(stepData)
    , m_penWidth(PlotDefault::PenSize)
{
    setSubTitle(analysisPlotTitle());
    QwtText plotTitle = title();
    plotTitle.setText(shownSubTitle());
    setTitle(plotTitle);

    int options
        = (customPlotOptions() & ~BarChartBaselineOption) | ChartColorOption | PeakLabelOption;
    setCustomPlotOptions(options);
    updateLineWidthOption();
    setContextMenuItems(contextMenuItems() | PeakLabelItem | ScanDataItem | ComputedDataItem);

    QwtText xTitle = m_defaultAxisTitle;
    xTitle.setText(ScanPlotText::massAmu());
    setAxisTitle(QwtPlot::xBottom, xTitle);
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    setAxisAutoScale(QwtPlot::xBottom);
    setAxisAutoScale(QwtPlot::yLeft);

    barChart()->setStyle(QwtPlotMultiBarChart::Stacked);
    // The stack starts at the smallest value a logarithmic axis is given here, since such an axis
    // cannot reach zero.
    barChart()->setBaseline(minLogValue);
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    m_scanCurve = new PlotDataCurve(scanSignalTitle());
    // Keeps Qwt from thinning out the points of a dense scan while it draws them.
    m_scanCurve->setPaintAttribute(QwtPlotCurve::FilterPointsAggressive, false);
    m_scanCurve->setPen(PlotDefault::ChartColor, m_penWidth, Qt::SolidLine);
    m_scanCurve->floor = minLogValue;
    m_scanCurve->attach(this);

    m_scanBars = new PlotDataBarChart(scanSignalTitle());
    setUpSpectrumBarChart(m_scanBars, minLogValue, minLogValue, chartColor());
    setScanBarColor(chartColor());
    m_scanBars->attach(this);

    // Compares the z values of all three data items, so the curve and the scan bars must exist by
    // now.
    updateItemOrder();

    // The scan marker starts with the look of the data marker, or in red when there is none.
    const QPen markerPen = m_dataMarker ? m_dataMarker->linePen() : QPen(Qt::red);
    m_scanMarker = createMarker(markerPen.color(), markerPen.width(), false, QwtPlotMarker::VLine);
    m_scanMarker->hide();

    ScanPlotHost *host = ScanPlotHost::instance();
    m_preferences = host ? host->preferences() : nullptr;
    // Comes after the items are made, because the setters it leads to change the curve, the scan
    // bars and the scan marker.
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);

    if (m_stepData)
        connect(m_stepData, &BaseStepData::dataUnitChanged, this, &AnalysisPlot::onDataUnitChanged);
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &AnalysisPlot::applyPlotPrefs);
    if (host)
        connect(host, &ScanPlotHost::commonGasesUpdated, this, &AnalysisPlot::refreshPeakLabels);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::AnalysisPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::AnalysisPlot);
}

AnalysisPlot::~AnalysisPlot()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(canvas());
    if (m_scanMarker) {
        m_scanMarker->detach();
        delete m_scanMarker;
    }
    // The labels are plot items and go with the plot.
    m_peakLabels.clear();
}

int AnalysisPlot::rtti() const
{
    return Rtti;
}

QString AnalysisPlot::plotName() const
{
    return QStringLiteral("Analysis");
}

void AnalysisPlot::updateLineWidthOption()
{
    int options = customPlotOptions();
    const int mode = m_stepData ? m_stepData->dataMode() : 0;
    // Mode 1 offers the line width in the settings and mode 2 takes it away; in any other mode the
    // option stays as it was.
    if (mode == 1)
        options |= LineChartWidthOption;
    else if (mode == 2)
        options &= ~LineChartWidthOption;
    setCustomPlotOptions(options);
}

void AnalysisPlot::setScanBarColor(const QColor &color)
{
    QColor barColor = color;
    barColor.setAlpha(BarAlpha);
    // A new symbol is made for each colour because the chart takes ownership of the one it is
    // given and deletes the one before.
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Plain);
    symbol->setPalette(QPalette(barColor));
    symbol->setLineWidth(PlotDefault::BarLineWidth);
    m_scanBars->setSymbol(symbol);
}

void AnalysisPlot::zoomFullScale()
{
    // Full scale is the whole mass range of the step, but for the intensity whatever the data
    // needs.
    setAxisScale(QwtPlot::xBottom, m_startMass, m_stopMass);
    setAxisAutoScale(QwtPlot::yLeft);
    replot();
}

void AnalysisPlot::clear()
{
    hideAllMarkers();
    m_scanMarker->hide();
    // The source is taken away first and the samples are updated after it, so that the item ends
    // up empty. The computed bars and the mass range are left alone.
    m_scanCurve->setDataSources(nullptr, nullptr);
    m_scanCurve->updateSamples();
    m_scanBars->setDataSources(nullptr, nullptr);
    m_scanBars->updateSamples();
    removePeakLabels();
    QwtText plotTitle = title();
    plotTitle.setText(shownSubTitle());
    setTitle(plotTitle);
    // -1 stands for no scan.
    m_scanNumber = -1;
    replot();
}

void AnalysisPlot::setScanNumber(int number)
{
    m_scanNumber = number;
    QwtText plotTitle = title();
    // Numbers of 0 and below give the plain title. %L2 writes the number in the user's locale, so
    // 1234 may appear as 1,234.
    plotTitle.setText(number > 0 ? tr("%1 (Scan %L2)").arg(shownSubTitle()).arg(number)
                                 : shownSubTitle());
    setTitle(plotTitle);
}

void AnalysisPlot::setMassRange(int startMass, int stopMass)
{
    // An unchanged range returns before the axis is set, so a zoom the user has made lasts from
    // scan to scan.
    if (startMass == m_startMass && stopMass == m_stopMass)
        return;
    m_startMass = startMass;
    m_stopMass = stopMass;
    setAxisScale(QwtPlot::xBottom, startMass, stopMass);
}

void AnalysisPlot::showScanAsBars(const QList<double> *masses, const QList<double> *values)
{
    m_scanMarker->hide();
    // The curve must be emptied, because labelCommonGases and displayMarkers ask it first and
    // would go on reading the old scan.
    m_scanCurve->setDataSources(nullptr, nullptr);
    m_scanCurve->updateSamples();
    m_scanBars->setDataSources(masses, values);
    m_scanBars->prepareDataForLogScale(isLogScale());
    // Labels and readout search the samples, so both come after the data is in place, and one
    // replot at the end shows everything.
    labelCommonGases();
    markerBarValue();
    replot();
}

void AnalysisPlot::showScanAsCurve(const QList<double> *masses, const QList<double> *values)
{
    m_scanMarker->hide();
    // The bars are emptied so that the two forms of a scan are never drawn over each other.
    m_scanBars->setDataSources(nullptr, nullptr);
    m_scanBars->updateSamples();
    m_scanCurve->setDataSources(masses, values);
    m_scanCurve->prepareDataForLogScale(isLogScale());
    // The labels sit on the peaks of the new curve, which must therefore be filled already.
    labelCommonGases();
    markerBarValue();
    replot();
}

void AnalysisPlot::setDataFrontViewOption(int option)
{
    if (option != ScanDataInFront && option != ComputedDataInFront)
        return;
    if (option != m_frontViewOption) {
        m_frontViewOption = option;
        updateItemOrder();
    }
    // Sent even when the option is unchanged; only an unknown option is dropped without a signal.
    Q_EMIT dataFrontViewOptionChanged(m_frontViewOption);
}

void AnalysisPlot::updateItemOrder()
{
    // Qwt draws items in ascending z, so the highest lies on top. With the stack at 30, scan data
    // in front puts curve and bars at 31, and computed data in front then lifts the stack to 32.
    // Equal values count as the wrong order, and nothing moves if the order is already right.
    const double zc = m_scanCurve->z();
    const double zb = m_scanBars->z();
    const double zs = barChart()->z();
    if (m_frontViewOption == ScanDataInFront) {
        if (zs >= zc || zs >= zb) {
            m_scanCurve->setZ(zs + 1);
            m_scanBars->setZ(zs + 1);
            replot();
        }
    } else if (zc >= zs || zb >= zs) {
        barChart()->setZ(std::max(zc, zb) + 1);
        replot();
    }
}

void AnalysisPlot::setPenWidth(int width)
{
    // An unchanged width causes neither a replot nor a signal.
    if (width == m_penWidth)
        return;
    m_penWidth = width;
    // The pen is copied and changed, which keeps its colour and style.
    QPen pen = m_scanCurve->pen();
    pen.setWidth(width);
    m_scanCurve->setPen(pen);
    replotLater();
    Q_EMIT penWidthChanged(width);
}

void AnalysisPlot::setChartColor(const QColor &color)
{
    MultiBarPlot::setChartColor(color);
    // The curve gets the colour as it is, while setScanBarColor makes it partly transparent for
    // the bars.
    m_scanCurve->setPen(color, m_penWidth, Qt::SolidLine);
    setScanBarColor(color);
    replotLater();
}

void AnalysisPlot::setMarkersWidth(int width)
{
    MultiBarPlot::setMarkersWidth(width);
    setMarkerWidth(m_scanMarker, width);
}

void AnalysisPlot::setMarkersColor(const QColor &color)
{
    MultiBarPlot::setMarkersColor(color);
    setMarkerColor(m_scanMarker, color);
}

// A detector outside the detector table has no preferred lower bound.
void AnalysisPlot::setAxisLogScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft) {
        MultiBarPlot::setAxisLogScaleEngine(axis);
        return;
    }
    // Only the left axis has a bound that depends on the detector; other axes are left to the base
    // class.
    const MassRangeCfg *cfg = rangeCfgOf(m_stepData);
    const double lower
        = cfg && cfg->detector() == UnknownDetector ? 0.0 : logScaleLowerBound(cfg, m_preferences);
    setBoundLogScaleEngine(*this, axis, lower);
}

QwtText AnalysisPlot::defaultPlotTitle() const
{
    QwtText text = MultiBarPlot::defaultPlotTitle();
    text.setText(analysisPlotTitle());
    return text;
}

QwtText AnalysisPlot::defaultAxisTitle(int axis) const
{
    // Without step data the unit code is -1 and the unit name is empty.
    return spectrumAxisTitle(MultiBarPlot::defaultAxisTitle(axis), axis,
                             m_stepData ? m_stepData->dataUnit() : -1,
                             m_stepData ? m_stepData->dataUnitName() : QString());
}

void AnalysisPlot::prepareDataForLogScale(bool on)
{
    MultiBarPlot::prepareDataForLogScale(on);
    // Both scan items are told, since either of them may be the one that holds the scan when the
    // scale is switched.
    m_scanCurve->prepareDataForLogScale(on);
    m_scanBars->prepareDataForLogScale(on);
}

void AnalysisPlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void AnalysisPlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

QString AnalysisPlot::axisValueText(int axis, double value) const
{
    // Masses are read out without decimals, so 27.8 shows as 28.
    if (axis == QwtPlot::xBottom)
        return tr("Mass: %L1").arg(value, 0, 'f', 0);
    return MultiBarPlot::axisValueText(axis, value);
}

void AnalysisPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    // The data mode may have changed since the last call, so the options are brought up to date
    // before the base class fills the dialog.
    updateLineWidthOption();
    MultiBarPlot::loadToPlotSettingDialog(dialog);
    dialog.setLineChartWidth(m_penWidth);
    dialog.setPeakLabelGroupName(ScanPlotText::labelCommonGases());
    dialog.setPeakLabelDescription(QString());
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void AnalysisPlot::saveFromPlotSettingDialog(const PlotSettingsDialog &dialog)
{
    MultiBarPlot::saveFromPlotSettingDialog(dialog);
    // setPenWidth ignores an equal value, so a dialog accepted without changes sends no
    // penWidthChanged.
    setPenWidth(dialog.lineChartWidth());
}

void AnalysisPlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    // Stores the new preferences and returns the ones followed until now, or nothing on the first
    // call, when before is null and the line width is set in any case.
    const std::optional<Pref::Plot> followed = m_followedPrefs.replace(prefs);
    const Pref::Plot *before = followed ? &*followed : nullptr;
    applyPlotPrefGroups(*this, prefs,
                        PlotPrefTitle | PlotPrefCanvas | PlotPrefCharts | PlotPrefZoomType, before);
    // The line width of the scan curve comes between the zoom type and the axes.
    if (!before || before->charts.lineWidth != prefs.charts.lineWidth)
        setPenWidth(prefs.charts.lineWidth);
    applyPlotPrefGroups(*this, prefs,
                        PlotPrefAxes | PlotPrefYScale | PlotPrefMarker | PlotPrefMarkerLabel
                            | PlotPrefPeakLabel,
                        before);
}

void AnalysisPlot::onDataUnitChanged(int, int)
{
    // The arguments are not needed, as the title reads the new unit from the step data. The steps
    // after it renew what depends on the values: the log-scale data, the height of the labels and
    // the readout.
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    prepareDataForLogScale(isLogScale());
    labelCommonGases();
    markerBarValue();
    replotLater();
}

void AnalysisPlot::showItem(const QVariant &itemInfo, bool on, int)
{
    if (QwtPlotItem *item = infoToItem(itemInfo))
        item->setVisible(on);
    replot();
}

void AnalysisPlot::keyPressEvent(QKeyEvent *event)
{
    // Ctrl must be the only modifier; Ctrl with Shift goes to the base class like a plain key.
    if (event->modifiers() != Qt::ControlModifier) {
        MultiBarPlot::keyPressEvent(event);
        return;
    }
    // A result of 0 means that the key asks for no step, and nothing is emitted.
    if (const int step = scanStepOfKey(event->key()))
        Q_EMIT nextScanRequested(step);
}

// Actions and menu

void AnalysisPlot::createActions()
{
    MultiBarPlot::createActions();
    const int items = contextMenuItems();
    // The base class must have run, since it is its action that gets the wording for common gases
    // here.
    if ((items & PeakLabelItem) && m_peakLabelAct) {
        m_peakLabelAct->setText(ScanPlotText::labelCommonGases());
        m_peakLabelAct->setStatusTip(ScanPlotText::labelCommonGasesTip());
    }
    // An action is made only when it is wanted and missing, so a repeated call neither doubles it
    // nor connects it twice. The action is passed as a reference to the member pointer, which is
    // how a new one gets stored.
    const auto update
        = [this](bool wanted, QAction *&action, const QString &text, const char *name, int option) {
              if (wanted && !action) {
                  action = new QAction(text, this);
                  action->setObjectName(QLatin1String(name));
                  connect(action, &QAction::triggered, this,
                          [this, option] { setDataFrontViewOption(option); });
              } else if (!wanted && action) {
                  removeAction(action);
              }
          };
    update(items & ScanDataItem, m_scanDataAction, tr("Scan Data"), "scanDataAct", ScanDataInFront);
    update(items & ComputedDataItem, m_computedDataAction, tr("Computed Data"), "computedDataAct",
           ComputedDataInFront);
}

void AnalysisPlot::appendContextMenu(QMenu &menu)
{
    // The submenu offers a choice between two items, so it appears only when both actions exist.
    if (!m_scanDataAction || !m_computedDataAction)
        return;
    menu.addSeparator();
    QMenu *front = menu.addMenu(tr("Bring to Front"));
    front->addAction(m_scanDataAction);
    front->addAction(m_computedDataAction);
}

// Readout

bool AnalysisPlot::scanHasSamples() const
{
    return m_scanCurve->dataSize() > 0 || m_scanBars->dataSize() > 0;
}

// Fewer than one point per AMU gives a window of the centre point only.
int AnalysisPlot::peakHalfWidth() const
{
    const MassRangeCfg *cfg = rangeCfgOf(m_stepData);
    // The window reaches 0.3 AMU to either side, rounded to whole points: 10 points per AMU give
    // int(3.5) = 3, and 1 point gives int(0.8) = 0. Without a range it is 0 too.
    return cfg ? std::max(0, int(cfg->pointsPerAmu() * 0.3 + 0.5)) : 0;
}

QPointF AnalysisPlot::peakNear(int index) const
{
    const int count = m_scanCurve->xSampleCount();
    // The point is read as an x and y pair, so an empty curve or columns of unequal length give
    // the default point, which displayMarkers takes for nothing found.
    if (count == 0 || count != m_scanCurve->ySampleCount())
        return {};
    // The search is centred on the given index, so the result may lie up to peakHalfWidth points
    // beside it.
    const int peak = findPeakSampleIndex(m_scanCurve->data(), index, peakHalfWidth());
    return peak < 0 ? QPointF() : m_scanCurve->sample(size_t(peak));
}

void AnalysisPlot::displayMarkers(int x, const QwtSetSample &sample)
{
    // The base class goes first, because the scan marker takes its mass from the first series
    // marker.
    MultiBarPlot::displayMarkers(x, sample);
    if (!(isMarkerVisible() || isMarkerLabelVisible()) || m_seriesMarkers.isEmpty()
        || !scanHasSamples()) {
        m_scanMarker->hide();
        return;
    }
    // When only the labels are switched on, the marker is shown without its line, so that it can
    // still carry a label. The old label is cleared in both cases.
    setMarkerAttrs(m_scanMarker,
                   isMarkerVisible() ? MarkerShow | MarkerLineShow | MarkerLabelClear
                                     : MarkerShow | MarkerLineHide | MarkerLabelClear);

    QwtPlotMarker *first = m_seriesMarkers.first();
    const double mass = first->xValue();
    QPointF point;
    QColor color;
    // On a curve the readout moves from the sample at the marker to the peak around it; a bar is
    // read as it stands.
    if (m_scanCurve->dataSize() > 0) {
        const int index = Graphora::Internal::findSampleIndex(m_scanCurve->data(), mass);
        if (index >= 0)
            point = peakNear(index);
        color = m_scanCurve->pen().color();
    } else {
        const int index = Graphora::Internal::findSampleIndex(m_scanBars->data(), mass);
        if (index >= 0)
            point = m_scanBars->sample(size_t(index));
        if (const QwtColumnSymbol *symbol = m_scanBars->symbol())
            color = symbol->palette().color(QPalette::Button);
    }

    QString text;
    // A default point means that no sample was found. The text then stays empty and the marker is
    // hidden below.
    if (point != QPointF()) {
        m_scanMarker->setValue(point);
        // The text is rich text with a square in the colour of the scan, hence the escaping of the
        // title.
        text = QStringLiteral("<font color=\"%1\">%2 </font>%3: %4")
                   .arg(color.name(), PlotDefault::HTML::SquareChar,
                        scanSignalTitle().toHtmlEscaped(), NumberText::format(point.y(), 'e', 2));
    }
    if (text.isEmpty()) {
        m_scanMarker->hide();
        return;
    }
    // With alignment to the right the scan value gets a label of its own; otherwise it becomes one
    // more line in the label of the first series marker, provided that label has text.
    if (markerLabelAlignment() == Qt::AlignRight) {
        QwtText label = m_markerLabel;
        label.setText(text);
        m_scanMarker->setLabel(label);
        m_scanMarker->setLabelAlignment(Qt::AlignRight | (first->labelAlignment() & Qt::AlignLeft));
    } else if (!first->label().isEmpty()) {
        QwtText label = first->label();
        label.setText(label.text() + QStringLiteral("<br>") + text);
        first->setLabel(label);
    }
}

void AnalysisPlot::markerBarValue()
{
    // Without a marker, or with one at mass 0 or below, there is no readout to renew.
    if (m_seriesMarkers.isEmpty() || m_seriesMarkers.first()->xValue() <= 0.0)
        return;
    // Repeats the readout at the mass where the marker already stands, after the data beneath it
    // has changed. displayMarkers expects a canvas position, so the mass is turned back into a
    // pixel, rounded and kept at 1 or more.
    const double pixel = transform(QwtPlot::xBottom, m_seriesMarkers.first()->xValue());
    displayMarkers(std::max(1, int(std::lround(pixel))), QwtSetSample());
}

// A binary search that needs the samples in ascending order of mass and finds exact matches only,
// with -1 for none. For mass 28 among samples 0 to 100 it tries 50, 24, 37, 30, 27 and 28.
int AnalysisPlot::findSetSampleIndex(double mass) const
{
    const QwtSeriesData<QwtSetSample> *series = barChart()->data();
    int low = 0;
    int high = int(series->size()) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const double value = series->sample(size_t(mid)).value;
        if (value == mass)
            return mid;
        if (value < mass)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

QwtSetSample AnalysisPlot::getFirstSetSample()
{
    // The first sample is the one at the start of the step's mass range, not the first in the
    // series, which may begin below it.
    const int index = findSetSampleIndex(m_startMass);
    return index < 0 ? QwtSetSample() : barChart()->sample(index);
}

QwtSetSample AnalysisPlot::getLastSetSample()
{
    // A range that ends beyond the last bar gives an empty sample.
    const int index = findSetSampleIndex(m_stopMass);
    return index < 0 ? QwtSetSample() : barChart()->sample(index);
}

// Common-gas labels

void AnalysisPlot::labelCommonGases()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const MassRangeCfg *cfg = rangeCfgOf(m_stepData);
    // Without a mass range the spacing of the points is unknown, and without a host there are no
    // gas names to look up.
    if (!isPeakLabelVisible() || !cfg || !host)
        return;
    const auto makeLabel = [this](const QString &name, const QPointF &point, double mass) {
        auto *label = new PeakLabel(name, getPeakLabelFormat());
        label->setValue(point);
        // The whole mass is the key by which addPeakLabel recognises a label and refreshPeakLabels
        // looks its name up again.
        label->setUserData(0, int(mass));
        label->attach(this);
        // addPeakLabel takes the label over and may delete it, so it must not be used after this
        // call.
        addPeakLabel(label);
    };
    if (m_scanCurve->dataSize() > 0) {
        // Fewer than one point per AMU would never advance: no labels.
        const int ppa = cfg->pointsPerAmu();
        if (ppa < 1)
            return;
        const QwtSeriesData<QPointF> *series = m_scanCurve->data();
        const int count = int(series->size());
        const int h = peakHalfWidth();
        // Moves on by one AMU at a time: at 10 points per AMU from mass 1, samples 0, 10 and 20
        // are masses 1, 2 and 3, and each is searched 3 points to either side.
        for (int c = 0; c < count; c += ppa) {
            const double mass = series->sample(size_t(c)).x();
            const int peak = findPeakSampleIndex(series, c, h);
            if (peak < 0)
                continue;
            // The name belongs to the mass at the centre of the window, while the label is placed
            // on the peak, which may lie beside it.
            const QString name = host->commonGasNameAt(mass, AnalogGasTolerance);
            if (!name.isEmpty())
                makeLabel(name, series->sample(size_t(peak)), mass);
        }
    } else if (m_scanBars->dataSize() > 0) {
        const QwtSeriesData<QPointF> *series = m_scanBars->data();
        for (size_t i = 0; i < series->size(); ++i) {
            const QPointF point = series->sample(i);
            // A bar stands for one mass, so its position must match without tolerance and there is
            // no peak to search for.
            const QString name = host->commonGasNameAt(point.x(), 0.0);
            if (!name.isEmpty())
                makeLabel(name, point, point.x());
        }
    }
}

void AnalysisPlot::addPeakLabel(PeakLabel *label)
{
    const QVariant mass = label->userData(0);
    // A label without a mass could not be found again and one without text shows nothing, so
    // neither is kept.
    if (!mass.isValid() || label->text().isEmpty()) {
        label->detach();
        delete label;
        return;
    }
    for (qsizetype i = 0; i < m_peakLabels.size(); ++i) {
        PeakLabel *old = m_peakLabels.at(i);
        // A label of the same mass and text gives way to the new one, so labelling scan after scan
        // moves a label with its peak and does not pile up copies. Labels that differ in text may
        // share a mass.
        if (old->userData(0) == mass && old->text() == label->text()) {
            old->detach();
            m_peakLabels.removeAt(i);
            delete old;
            break;
        }
    }
    m_peakLabels.append(label);
}

void AnalysisPlot::refreshPeakLabels()
{
    // Renames or removes the labels already there after the gas list or the format has changed. It
    // adds none and leaves their positions alone.
    if (!isPeakLabelVisible())
        return;
    ScanPlotHost *host = ScanPlotHost::instance();
    // The same choice as in labelCommonGases, so that a label is judged by the rule that made it.
    const double tolerance = m_scanCurve->dataSize() > 0 ? AnalogGasTolerance : 0.0;
    QList<int> gone;
    for (qsizetype i = 0; i < m_peakLabels.size(); ++i) {
        PeakLabel *label = m_peakLabels.at(i);
        if (label->format() != getPeakLabelFormat())
            label->setFormat(getPeakLabelFormat());
        const QVariant mass = label->userData(0);
        if (!mass.isValid())
            continue;
        // Without a host each name is empty, and every label that has a mass is removed.
        const QString name = host ? host->commonGasNameAt(mass.toInt(), tolerance) : QString();
        if (name.isEmpty())
            gone << int(i);
        else if (name != label->text())
            label->setText(name);
    }
    // Removal runs from the back so that the remaining indices stay right: with 1 and 3 to go,
    // taking 3 first leaves 1 where it was.
    for (auto it = gone.crbegin(); it != gone.crend(); ++it) {
        PeakLabel *label = m_peakLabels.takeAt(*it);
        label->detach();
        delete label;
    }
    replotLater();
}

void AnalysisPlot::updatePeakLabels(const PeakLabelFormat &)
{
    // The format passed in is not needed, as refreshPeakLabels asks for the current one itself.
    refreshPeakLabels();
}

void AnalysisPlot::removePeakLabels()
{
    // Each label is detached and deleted before the list is cleared, as the list holds plain
    // pointers.
    for (PeakLabel *label : std::as_const(m_peakLabels)) {
        label->detach();
        delete label;
    }
    m_peakLabels.clear();
}

void AnalysisPlot::togglePeakLabels(bool on)
{
    // The base class comes first, because labelCommonGases does nothing unless the labels already
    // count as visible.
    MultiBarPlot::togglePeakLabels(on);
    if (on)
        labelCommonGases();
    else
        removePeakLabels();
    replotLater();
}

// Text export

void AnalysisPlot::textDataHeader(QStringList &lines) const
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const RgaParams *params = host ? host->rgaParams() : nullptr;
    lines << textFileHeader();
    lines << tr("RGA ID, %1").arg(params ? params->id() : tr("N/A"));
    lines << QString() << QString();
    // The step block is written only for a mass-range step, so m_stepData cannot be null inside
    // it.
    if (const MassRangeCfg *cfg = rangeCfgOf(m_stepData)) {
        // Cannot fail here, since rangeCfgOf has just made the same cast to reach the
        // configuration.
        const auto *spectrum = qobject_cast<const SpectrumStepData *>(m_stepData);
        lines << tr("Step Number, %1").arg(m_stepData->stepIndex() + 1);
        lines << tr("Scan Mode, %1").arg(m_stepData->modeName());
        lines << tr("Number of Data Points, %1").arg(spectrum->pointsPerScan());
        lines << tr("Start Mass, %1, AMU").arg(cfg->startMass());
        lines << tr("Stop Mass, %1, AMU").arg(cfg->stopMass());
        lines << tr("Points Per AMU, %1").arg(cfg->pointsPerAmu());
        lines << tr("Scan Rate, %1, AMU/s").arg(QString::number(cfg->scanRate(), 'f', 2));
        lines << tr("Detector, %1").arg(cfg->detectorName());
    }
    if (params) {
        params->settingsReport(lines);
        lines << QString() << QString();
    }
}

void AnalysisPlot::scanDataLines(QStringList &lines) const
{
    // The curve if it has points, otherwise the bars, which may be empty too. The casts give both
    // branches of the choice their common type.
    const PlotDataBuffer *buffer = m_scanCurve->xSampleCount() > 0
        ? static_cast<const PlotDataBuffer *>(m_scanCurve)
        : static_cast<const PlotDataBuffer *>(m_scanBars);
    const int count = buffer->xSampleCount();
    // Rows pair the two columns by index, so columns of unequal length are not written at all.
    if (count == 0 || count != buffer->ySampleCount())
        return;
    const QString title = tr("%1 Scan Data").arg(m_stepData ? m_stepData->modeName() : QString());
    lines << title << QString(title.size(), QLatin1Char('-')) << QString();
    // The comma is part of the 25-character field, which keeps the separators in one column.
    lines << QStringLiteral("%1%2")
                 .arg(axisTitle(QwtPlot::xBottom).text() + QLatin1Char(','), 25)
                 .arg(axisTitle(QwtPlot::yLeft).text(), 25);
    for (int i = 0; i < count; ++i)
        lines << spectrumTextRow(buffer->xBuffer.at(i), buffer->yBuffer.at(i));
    lines << QString() << QString();
}

// A value column may be shorter than the bar titles: its cells stay empty.
void AnalysisPlot::fragmentsDataLines(QStringList &lines) const
{
    const QList<QwtText> titles = barChart()->barTitles();
    if (titles.isEmpty())
        return;
    // The unit is named only when a scan is shown; otherwise the brackets after each gas stay
    // empty.
    const bool withUnit = m_scanCurve->ySampleCount() > 0 || m_scanBars->ySampleCount() > 0;
    const QString unit = withUnit && m_stepData ? m_stepData->dataUnitName() : QString();
    const QString title = tr("Fragments Data");
    lines << title << QString(title.size(), QLatin1Char('-')) << QString();

    QString head = QStringLiteral("%1").arg(tr("Mass (AMU)") + QLatin1Char(','), 25);
    // Title and unit are filled in by one arg call, so a percent sign in a gas name is not taken
    // for a place to fill.
    for (const QwtText &barTitle : titles)
        head += QStringLiteral("%1").arg(QStringLiteral("%1 (%2),").arg(barTitle.text(), unit), 25);
    removeTrailingComma(head);
    lines << head;

    const QwtSeriesData<QwtSetSample> *series = barChart()->data();
    for (size_t i = 0; i < series->size(); ++i) {
        const QwtSetSample sample = series->sample(i);
        // The bars may cover more masses than the step scanned, and those outside its range are
        // left out.
        if (sample.value < m_startMass || sample.value > m_stopMass)
            continue;
        QString line = QStringLiteral("%1").arg(
            QString::number(sample.value, 'f', 2) + QLatin1Char(','), 25);
        for (double v : sample.set) {
            // Magnitudes up to 1e-12 are written in the short form, so that an empty share reads 0
            // or 1e-20; larger ones get four decimals, as in 1.2345e-08.
            const QString text
                = std::abs(v) <= 1e-12 ? QString::number(v, 'g', 6) : QString::number(v, 'e', 4);
            line += QStringLiteral("%1").arg(text + QLatin1Char(','), 25);
        }
        removeTrailingComma(line);
        lines << line;
    }
    lines << QString() << QString();
}

QStringList AnalysisPlot::textData() const
{
    QStringList lines;
    textDataHeader(lines);
    scanDataLines(lines);
    fragmentsDataLines(lines);
    return lines;
}

void AnalysisPlot::copyTextDataToClipboard()
{
    // Joining puts the line end between the lines only, so none follows the last one.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(textData().join(QStringLiteral("\r\n")));
}

void AnalysisPlot::exportTextDataToFile()
{
    const PlotDataBuffer *buffer = m_scanCurve->xSampleCount() > 0
        ? static_cast<const PlotDataBuffer *>(m_scanCurve)
        : static_cast<const PlotDataBuffer *>(m_scanBars);
    const bool hasScan = buffer->xSampleCount() > 0 && buffer->ySampleCount() > 0;
    // Either kind of data is enough for an export; the warning comes only when both are missing.
    if (hasScan || !barChart()->barTitles().isEmpty())
        ViewFileManager::exportTextData(this, textData());
    else
        Alert::warning(this, ScanPlotText::exportData(), ScanPlotText::notEnoughData());
}

// View configuration

void AnalysisPlot::applyViewCfg(const AnalysisPlotViewCfg &cfg)
{
    // Until the method returns, the setters called below send no penWidthChanged or
    // dataFrontViewOptionChanged from this plot.
    const QSignalBlocker blocker(this);
    const KvbQtPlot::PlotAttributes &attrs = cfg.attributes();
    applySavedTitle(*this, attrs);
    applySavedAxes(*this, attrs);
    // An invalid colour or format, a width of 0 or less and a negative switch all mean that the
    // saved view holds no such value, and the plot then keeps its own.
    if (attrs.chartColor.isValid())
        setChartColor(attrs.chartColor);
    if (attrs.penWidth > 0) {
        m_penWidth = attrs.penWidth;
        QPen pen = m_scanCurve->pen();
        pen.setWidth(m_penWidth);
        m_scanCurve->setPen(pen);
    }
    applySavedCanvas(*this, attrs);
    // Negative leaves the scale as it is, 0 makes it linear and any other value logarithmic.
    if (attrs.logScale >= 0)
        setLogScale(attrs.logScale != 0);
    if (attrs.dragZoom >= 0)
        setDragZoom(attrs.dragZoom != 0);
    applySavedMarkers(*this, attrs);
    if (attrs.peakLabelVisible >= 0)
        setPeakLabelVisible(attrs.peakLabelVisible != 0);
    if (attrs.peakLabelFormat.isValid())
        setPeakLabelFormat(attrs.peakLabelFormat);
    setDataFrontViewOption(cfg.frontViewOption());
}
