#include "PreviewPlots.h"

#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"
#include "SpectrumPlotShared.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include "DialogHooks.h"
#include "PlotSettingsDialog.h"
#include "SampleSearch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>

#include <cmath>

using namespace Graphora::Internal;
using namespace SpectrumPlotShared;

namespace {

// The preview applies every group but the time format and the peak labels.
constexpr int PreviewPrefGroups = PlotPrefTitle | PlotPrefCanvas | PlotPrefCharts | PlotPrefZoomType
    | PlotPrefAxes | PlotPrefYScale | PlotPrefMarker | PlotPrefMarkerLabel;

constexpr double LogBaselineMin = 1e-100;
constexpr double DefaultBaseline = 1e-18;

// The scan's x values: start + i / ppa up to the stop mass.
QList<double> massesOf(const MassRangeCfg *cfg)
{
    QList<double> masses;
    if (!cfg || cfg->pointsPerAmu() < 1)
        return masses;
    const int ppa = cfg->pointsPerAmu();
    const int n = (cfg->stopMass() - cfg->startMass()) * ppa + 1;
    masses.reserve(qMax(n, 0));
    for (int i = 0; i < n; ++i)
        masses.append(cfg->startMass() + i * (1.0 / ppa));
    return masses;
}

const QList<double> *valuesOf(const SpectrumScan *scan)
{
    return scan ? &scan->values : nullptr;
}

Preferences *hostPreferences()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    return host ? host->preferences() : nullptr;
}

// Title, axis titles, ticks and fonts of a preview; the title one size up.
void setUpPreviewAxes(VoidPlot &plot, const QwtText &defaultAxisTitle, double xFrom, double xTo)
{
    const int p = QApplication::font().pointSize();
    QwtText plotTitle = plot.title();
    QFont titleFont = plotTitle.font();
    titleFont.setPointSize(p + 2);
    plotTitle.setFont(titleFont);
    plotTitle.setText(plot.subTitle());
    plot.setTitle(plotTitle);

    QwtText xTitle = defaultAxisTitle;
    xTitle.setText(ScanPlotText::massAmu());
    plot.setAxisTitle(QwtPlot::xBottom, xTitle);
    plot.setAxisTitle(QwtPlot::yLeft, plot.defaultAxisTitle(QwtPlot::yLeft));
    plot.setAxisMaxMajor(QwtPlot::xBottom, 20);
    plot.setAxisScale(QwtPlot::xBottom, xFrom, xTo);
    plot.setAxisAutoScale(QwtPlot::yLeft);
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) {
        QFont font = plot.axisFont(axis);
        font.setPointSize(p);
        plot.setAxisFont(axis, font);
    }
}

void setLabelPointSize(QwtText &label)
{
    QFont font = label.font();
    font.setPointSize(QApplication::font().pointSize());
    label.setFont(font);
}

void setTitleText(QwtPlot &plot, const QString &text)
{
    QwtText t = plot.title();
    t.setText(text);
    plot.setTitle(t);
}

double previewLogLower(const MassRangeCfg *cfg, const Preferences *preferences)
{
    return cfg && cfg->detector() == 2 ? 0.0 : logScaleLowerBound(cfg, preferences);
}

void moveSelectionLine(QwtPlotMarker *marker, const QPointF &point)
{
    if (!marker)
        return;
    if (point.isNull()) {
        marker->hide();
        return;
    }
    marker->setValue(point);
    marker->show();
}

// A mouse event on the canvas while the program has the active window.
const QMouseEvent *canvasMouseEvent(const QWidget *canvas, QObject *watched, QEvent *event)
{
    if (watched != canvas || !Graphora::hasActiveWindow())
        return nullptr;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent *>(event);
    default:
        return nullptr;
    }
}

// The marked sample to select, or nullopt when nothing is marked.
bool markedSample(const QList<QwtPlotMarker *> &seriesMarkers, QPointF &point)
{
    const QwtPlotMarker *marker = seriesMarkers.value(0);
    if (!marker || !marker->isVisible() || marker->xValue() <= 0)
        return false;
    point = marker->value();
    return true;
}

enum class PreviewKey { None, Select, Base };

// What a key press does in a preview: a scan step (step set), a selection,
// or the base's key handling.
PreviewKey previewKey(const QKeyEvent *event, int &step)
{
    step = 0;
    if (event->modifiers() == Qt::ControlModifier) {
        step = scanStepOfKey(event->key());
        return PreviewKey::None;
    }
    if (event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return PreviewKey::Select;
    return PreviewKey::Base;
}

} // namespace

// Analog preview

LiteAnalogPlot::LiteAnalogPlot(const SpectrumScan *scan, const MassRangeCfg *configuration,
                               int dataUnit, QWidget *parent)
    : CurvePlot(parent)
    , m_scan(scan)
    , m_configuration(configuration)
    , m_dataUnit(dataUnit)
{
    setSubTitle(ScanPlotText::analogScan());
    setCustomPlotOptions(customPlotOptions() & ~ApplyLineWidthOption);
    setUpPreviewAxes(*this, m_defaultAxisTitle, 0, 100);
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    m_selectionMarker->setLineStyle(QwtPlotMarker::HLine);
    m_selectionMarker->hide();

    m_intensityCurve = new PlotDataCurve(ScanPlotText::intensity());
    m_intensityCurve->setPen(chartColor(), penWidth(), Qt::SolidLine);
    m_intensityCurve->floor = logScaleMinY();
    appendCurve(m_intensityCurve, true);
    m_seriesMarkers.first()->setLineStyle(QwtPlotMarker::Cross);
    setLabelPointSize(m_markerLabel);

    m_masses = massesOf(configuration);
    if (configuration) {
        const double start = configuration->startMass();
        const double stop = configuration->stopMass();
        setAxisScale(QwtPlot::xBottom, start - analogXMargin(start, stop), stop);
    }
    m_intensityCurve->setDataSources(&m_masses, valuesOf(scan));
    m_intensityCurve->rebuild();
    m_intensityCurve->updateSamples();

    m_preferences = hostPreferences();
    if (m_preferences)
        applyPlotPrefGroups(*this, m_preferences->plot, PreviewPrefGroups);
}

LiteAnalogPlot::~LiteAnalogPlot() = default;

void LiteAnalogPlot::setScan(const SpectrumScan *scan)
{
    m_scan = scan;
    m_intensityCurve->setYSource(valuesOf(scan));
    m_intensityCurve->rebuild();
    m_intensityCurve->updateSamples();
    replot();
}

void LiteAnalogPlot::setScanTitle(int scanIndex, int scanCount)
{
    setTitleText(*this, scanTitleText(subTitle(), scanIndex, scanCount, true));
}

void LiteAnalogPlot::setSelectionMarker(const QPointF &point)
{
    if (!m_selectionMarker)
        return;
    moveSelectionLine(m_selectionMarker, point);
    replotLater();
}

void LiteAnalogPlot::selectMarkedSample()
{
    QPointF point;
    if (!markedSample(m_seriesMarkers, point))
        return;
    if (m_selectionMarker) {
        moveSelectionLine(m_selectionMarker, point);
        replotLater();
    }
    Q_EMIT sampleSelected(point);
}

bool LiteAnalogPlot::eventFilter(QObject *watched, QEvent *event)
{
    CurvePlot::eventFilter(watched, event);
    const QMouseEvent *mouse = canvasMouseEvent(canvas(), watched, event);
    if (!mouse)
        return false;
    if (Graphora::queryKeyboardModifiers() == Qt::ShiftModifier) {
        const QPointF point(0.0, invTransform(QwtPlot::yLeft, mouse->position().y()));
        setSelectionMarker(point);
        replotLater();
        Q_EMIT sampleSelected(point);
    }
    if (isMouseLeftClicked(const_cast<QMouseEvent *>(mouse)))
        selectMarkedSample();
    return false;
}

void LiteAnalogPlot::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    switch (previewKey(event, step)) {
    case PreviewKey::None:
        if (step != 0)
            Q_EMIT nextScanRequested(step);
        break;
    case PreviewKey::Select:
        selectMarkedSample();
        break;
    case PreviewKey::Base:
        CurvePlot::keyPressEvent(event);
        break;
    }
}

void LiteAnalogPlot::zoomFullScale()
{
    double a = 1.0;
    double b = 100.0;
    if (m_intensityCurve->xSampleCount() > 0) {
        a = m_intensityCurve->xBuffer.first();
        b = m_intensityCurve->xBuffer.last();
    }
    setAxisScale(QwtPlot::xBottom, a - analogXMargin(a, b), b);
    setAxisAutoScale(QwtPlot::yLeft);
    replot();
}

void LiteAnalogPlot::setChartColor(const QColor &color)
{
    CurvePlot::setChartColor(color);
    m_intensityCurve->setPen(color, penWidth(), Qt::SolidLine);
    replotLater();
}

void LiteAnalogPlot::setAxisLogScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft)
        CurvePlot::setAxisLogScaleEngine(axis);
    else
        setBoundLogScaleEngine(*this, axis, previewLogLower(m_configuration, m_preferences));
}

QwtText LiteAnalogPlot::defaultPlotTitle() const
{
    QwtText t = m_defaultPlotTitle;
    t.setText(ScanPlotText::analogScan());
    return t;
}

QwtText LiteAnalogPlot::defaultAxisTitle(int axis) const
{
    return spectrumAxisTitle(m_defaultAxisTitle, axis, m_dataUnit,
                             pressureUnitNames.value(m_dataUnit));
}

void LiteAnalogPlot::prepareDataForLogScale(bool on)
{
    CurvePlot::prepareDataForLogScale(on);
    m_intensityCurve->prepareDataForLogScale(on);
}

QString LiteAnalogPlot::axisValueText(int axis, double value) const
{
    if (axis == QwtPlot::xBottom)
        return QStringLiteral("%L1 AMU").arg(value, 0, 'f', 2);
    if (axis == QwtPlot::yLeft)
        return QStringLiteral("%L1 %2")
            .arg(value, 0, 'e', 2)
            .arg(pressureUnitNames.value(m_dataUnit));
    return CurvePlot::axisValueText(axis, value);
}

void LiteAnalogPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    CurvePlot::loadToPlotSettingDialog(dialog);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void LiteAnalogPlot::displayMarkers(int pos, const QPointF &point)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!displayMarkersPrecheck() || !seriesMarker)
        return;
    const bool given = !point.isNull();
    const double x = given ? point.x() : invTransform(QwtPlot::xBottom, pos);
    const QwtSeriesData<QPointF> *series = m_intensityCurve->data();
    int index = given ? findSampleIndex(series, point.x()) : -1;
    if (index < 0)
        index = findNearestSampleIndex(series, x, EstimateFromSpacing);
    if (index < 0) {
        m_dataMarker->hide();
        seriesMarker->hide();
        return;
    }
    const QPointF sample = series->sample(size_t(index));
    QString massText;
    QString valueText;
    int side = Qt::AlignRight;
    if (isMarkerLabelVisible()) {
        massText = axisValueText(QwtPlot::xBottom, x);
        valueText = axisValueText(QwtPlot::yLeft, sample.y());
        if (int(transform(QwtPlot::xBottom, sample.x()))
            > canvas()->width() - markerLabelWidth(valueText))
            side = Qt::AlignLeft;
    }
    placeSpectrumMarkers(m_dataMarker, seriesMarker, sample, m_markerLabel, markerLabelAlignment(),
                         side, massText, valueText);
}

void LiteAnalogPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    QPointF sample;
    const bool stepped = m_intensityCurve->dataSize() > 0 && x > 0;
    if (stepped) {
        sample = steppedSpectrumSample(m_intensityCurve->data(), x, direction);
    }
    displayMarkers(movePointerToStep(*this, stepped, sample), sample);
    replotLater();
}

// Histogram preview

LiteHistogramPlot::LiteHistogramPlot(const SpectrumScan *scan, const MassRangeCfg *configuration,
                                     int dataUnit, QWidget *parent)
    : BarPlot(parent)
    , m_scan(scan)
    , m_configuration(configuration)
    , m_dataUnit(dataUnit)
{
    setSubTitle(ScanPlotText::histogramScan());
    setBarChartBaseLineMin(PlotDefault::BarChartBaselineMin);
    setBarChartBaseLineMax(PlotDefault::BarChartBaselineMax);
    setDefaultBarChartBaseLine(DefaultBaseline);
    setBarChartBaseLine(DefaultBaseline);
    setUpPreviewAxes(*this, m_defaultAxisTitle, 1, 100);
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    m_selectionMarker = createMarker(PlotDefault::SelectionMarkerColor,
                                     m_dataMarker->linePen().width(), false, QwtPlotMarker::HLine);
    m_selectionMarker->hide();

    m_intensityChart = new PlotDataBarChart(ScanPlotText::intensity());
    setUpSpectrumBarChart(m_intensityChart, barChartBaseline(), logScaleMinY(), chartColor());
    appendBarChart(m_intensityChart, true);
    m_seriesMarkers.first()->setLineStyle(QwtPlotMarker::Cross);
    setLabelPointSize(m_markerLabel);

    m_masses = massesOf(configuration);
    if (configuration)
        setAxisScale(QwtPlot::xBottom, configuration->startMass(), configuration->stopMass());
    m_intensityChart->setDataSources(&m_masses, valuesOf(scan));
    m_intensityChart->rebuild();
    m_intensityChart->updateSamples();

    m_preferences = hostPreferences();
    if (m_preferences)
        applyPlotPrefGroups(*this, m_preferences->plot, PreviewPrefGroups);
}

LiteHistogramPlot::~LiteHistogramPlot() = default;

void LiteHistogramPlot::setScan(const SpectrumScan *scan)
{
    m_scan = scan;
    m_intensityChart->setYSource(valuesOf(scan));
    m_intensityChart->rebuild();
    m_intensityChart->updateSamples();
    replot();
}

void LiteHistogramPlot::setScanTitle(int scanIndex, int scanCount)
{
    setTitleText(*this, scanTitleText(subTitle(), scanIndex, scanCount, false));
}

void LiteHistogramPlot::setSelectionMarker(const QPointF &point)
{
    if (!m_selectionMarker)
        return;
    moveSelectionLine(m_selectionMarker, point);
    replotLater();
}

void LiteHistogramPlot::selectMarkedSample()
{
    QPointF point;
    if (!markedSample(m_seriesMarkers, point))
        return;
    if (m_selectionMarker) {
        moveSelectionLine(m_selectionMarker, point);
        replotLater();
    }
    Q_EMIT sampleSelected(point);
}

bool LiteHistogramPlot::eventFilter(QObject *watched, QEvent *event)
{
    BarPlot::eventFilter(watched, event);
    const QMouseEvent *mouse = canvasMouseEvent(canvas(), watched, event);
    if (!mouse)
        return false;
    if (Graphora::queryKeyboardModifiers() == Qt::ShiftModifier) {
        const QPointF point(0.0, invTransform(QwtPlot::yLeft, mouse->position().y()));
        setSelectionMarker(point);
        replotLater();
        Q_EMIT sampleSelected(point);
    }
    if (isMouseLeftClicked(const_cast<QMouseEvent *>(mouse)))
        selectMarkedSample();
    return false;
}

void LiteHistogramPlot::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    switch (previewKey(event, step)) {
    case PreviewKey::None:
        if (step != 0)
            Q_EMIT nextScanRequested(step);
        break;
    case PreviewKey::Select:
        selectMarkedSample();
        break;
    case PreviewKey::Base:
        BarPlot::keyPressEvent(event);
        break;
    }
}

void LiteHistogramPlot::zoomFullScale()
{
    double a = 1.0;
    double b = 100.0;
    if (m_intensityChart->xSampleCount() > 0) {
        a = m_intensityChart->xBuffer.first();
        b = m_intensityChart->xBuffer.last();
    }
    setAxisScale(QwtPlot::xBottom, a, b);
    setAxisAutoScale(QwtPlot::yLeft);
    replot();
}

void LiteHistogramPlot::setChartColor(const QColor &color)
{
    BarPlot::setChartColor(color);
    setSpectrumColumnColor(m_intensityChart, color);
    replotLater();
}

void LiteHistogramPlot::setAxisLogScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft)
        BarPlot::setAxisLogScaleEngine(axis);
    else
        setBoundLogScaleEngine(*this, axis, previewLogLower(m_configuration, m_preferences));
}

QwtText LiteHistogramPlot::defaultPlotTitle() const
{
    QwtText t = m_defaultPlotTitle;
    t.setText(ScanPlotText::histogramScan());
    return t;
}

QwtText LiteHistogramPlot::defaultAxisTitle(int axis) const
{
    return spectrumAxisTitle(m_defaultAxisTitle, axis, m_dataUnit,
                             pressureUnitNames.value(m_dataUnit));
}

void LiteHistogramPlot::prepareDataForLogScale(bool on)
{
    BarPlot::prepareDataForLogScale(on);
    m_intensityChart->prepareDataForLogScale(on);
    if (barChartBaseline() < LogBaselineMin)
        updateBarChartBaseline(LogBaselineMin);
}

void LiteHistogramPlot::toggleLogScale(bool on)
{
    BarPlot::toggleLogScale(on);
    setBarChartBaseLineMin(on ? LogBaselineMin : PlotDefault::BarChartBaselineMin);
}

QString LiteHistogramPlot::axisValueText(int axis, double value) const
{
    if (axis == QwtPlot::xBottom)
        return QStringLiteral("%1 AMU").arg(value, 0, 'f', 0);
    if (axis == QwtPlot::yLeft)
        return QStringLiteral("%1 %2")
            .arg(value, 0, 'e', 2)
            .arg(pressureUnitNames.value(m_dataUnit));
    return BarPlot::axisValueText(axis, value);
}

void LiteHistogramPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    BarPlot::loadToPlotSettingDialog(dialog);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void LiteHistogramPlot::displayMarkers(int x, const QPointF &point)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!displayMarkersPrecheck() || !seriesMarker)
        return;
    const double markX = point.isNull() ? invTransform(QwtPlot::xBottom, x) : point.x();
    const QwtSeriesData<QPointF> *series = m_intensityChart->data();
    const int index = findNearestSampleIndex(series, markX, EstimateFromSpacing);
    if (index < 0) {
        m_dataMarker->hide();
        seriesMarker->hide();
        return;
    }
    const QPointF sample = series->sample(size_t(index));
    QString massText;
    QString valueText;
    int side = Qt::AlignRight;
    if (isMarkerLabelVisible()) {
        massText = axisValueText(QwtPlot::xBottom, sample.x());
        valueText = axisValueText(QwtPlot::yLeft, sample.y());
        if (int(transform(QwtPlot::xBottom, sample.x()))
            > canvas()->width() - markerLabelWidth(valueText))
            side = Qt::AlignLeft;
    }
    placeSpectrumMarkers(m_dataMarker, seriesMarker, sample, m_markerLabel, markerLabelAlignment(),
                         side, massText, valueText);
}

void LiteHistogramPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    QPointF sample;
    const bool stepped = m_intensityChart->dataSize() > 0 && x > 0;
    if (stepped) {
        sample = steppedSpectrumSample(m_intensityChart->data(), x, direction);
    }
    displayMarkers(movePointerToStep(*this, stepped, sample), sample);
    replotLater();
}
