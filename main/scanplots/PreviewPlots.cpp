#include "PreviewPlots.h"

#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"
#include "ScanPreviewTools.h"
#include "SpectrumPlotShared.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Preferences.h"
#include "scan/StepConfig.h"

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

Preferences *hostPreferences()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    return host ? host->preferences() : nullptr;
}

// Title, axis titles, ticks and fonts of a preview; the title one size up.
void setUpPreviewAxes(VoidPlot &plot, const QwtText &defaultAxisTitle, double xFrom, double xTo)
{
    const int p = QApplication::font().pointSize();
    setUpSpectrumAxes(plot, plot.subTitle(), defaultAxisTitle,
                      plot.defaultAxisTitle(QwtPlot::yLeft), xFrom, xTo);
    QwtText plotTitle = plot.title();
    QFont titleFont = plotTitle.font();
    titleFont.setPointSize(p + 2);
    plotTitle.setFont(titleFont);
    plot.setTitle(plotTitle);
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

} // namespace

// Analog preview

LiteAnalogPlot::LiteAnalogPlot(const SpectrumScan *scan, const MassRangeCfg *configuration,
                               int dataUnit, QWidget *parent)
    : CurvePlot(parent)
    , m_tools(ScanPreviewTools::attach(this, configuration, dataUnit))
{
    connect(m_tools, &ScanPreviewTools::selectionLineMoved, this, [this] { replotLater(); });
    m_tools->setMarkers([this] { return m_selectionMarker; },
                        [this] { return m_seriesMarkers.value(0); });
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

    if (configuration) {
        const double start = configuration->startMass();
        const double stop = configuration->stopMass();
        setAxisScale(QwtPlot::xBottom, start - analogXMargin(start, stop), stop);
    }
    m_tools->bindIntensity(m_intensityCurve, scan);

    m_preferences = hostPreferences();
    if (m_preferences)
        applyPlotPrefGroups(*this, m_preferences->plot, PreviewPrefGroups);
}

LiteAnalogPlot::~LiteAnalogPlot() = default;

const QList<double> &LiteAnalogPlot::masses() const
{
    return m_tools->masses();
}

void LiteAnalogPlot::setScan(const SpectrumScan *scan)
{
    m_tools->setScan(scan);
}

void LiteAnalogPlot::setScanTitle(int scanIndex, int scanCount)
{
    setTitleText(*this, scanTitleText(subTitle(), scanIndex, scanCount, true));
}

void LiteAnalogPlot::setSelectionMarker(const QPointF &point)
{
    m_tools->moveSelectionLine(point);
}

bool LiteAnalogPlot::eventFilter(QObject *watched, QEvent *event)
{
    CurvePlot::eventFilter(watched, event);
    m_tools->handleCanvasEvent(watched, event,
                               [this](QMouseEvent *mouse) { return isMouseLeftClicked(mouse); });
    return false;
}

void LiteAnalogPlot::keyPressEvent(QKeyEvent *event)
{
    if (!m_tools->handleKey(event))
        CurvePlot::keyPressEvent(event);
}

void LiteAnalogPlot::zoomFullScale()
{
    const auto [a, b] = massSpan(*m_intensityCurve);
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
        setBoundLogScaleEngine(*this, axis, m_tools->logScaleLowerBound(m_preferences));
}

QwtText LiteAnalogPlot::defaultPlotTitle() const
{
    QwtText t = m_defaultPlotTitle;
    t.setText(ScanPlotText::analogScan());
    return t;
}

QwtText LiteAnalogPlot::defaultAxisTitle(int axis) const
{
    return spectrumAxisTitle(m_defaultAxisTitle, axis, m_tools->dataUnit(),
                             m_tools->dataUnitName());
}

void LiteAnalogPlot::prepareDataForLogScale(bool on)
{
    CurvePlot::prepareDataForLogScale(on);
    m_intensityCurve->prepareDataForLogScale(on);
}

QString LiteAnalogPlot::axisValueText(int axis, double value) const
{
    const QString text = spectrumAxisValueText(axis, value, 2, m_tools->dataUnitName(), true);
    return text.isNull() ? CurvePlot::axisValueText(axis, value) : text;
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
        side = markerLabelSide(*this, sample.x(), markerLabelWidth(valueText));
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
    , m_tools(ScanPreviewTools::attach(this, configuration, dataUnit))
{
    connect(m_tools, &ScanPreviewTools::selectionLineMoved, this, [this] { replotLater(); });
    m_tools->setMarkers([this] { return m_selectionMarker; },
                        [this] { return m_seriesMarkers.value(0); });
    setSubTitle(ScanPlotText::histogramScan());
    setUpSpectrumBaseline(*this);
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

    if (configuration)
        setAxisScale(QwtPlot::xBottom, configuration->startMass(), configuration->stopMass());
    m_tools->bindIntensity(m_intensityChart, scan);

    m_preferences = hostPreferences();
    if (m_preferences)
        applyPlotPrefGroups(*this, m_preferences->plot, PreviewPrefGroups);
}

LiteHistogramPlot::~LiteHistogramPlot() = default;

const QList<double> &LiteHistogramPlot::masses() const
{
    return m_tools->masses();
}

void LiteHistogramPlot::setScan(const SpectrumScan *scan)
{
    m_tools->setScan(scan);
}

void LiteHistogramPlot::setScanTitle(int scanIndex, int scanCount)
{
    setTitleText(*this, scanTitleText(subTitle(), scanIndex, scanCount, false));
}

void LiteHistogramPlot::setSelectionMarker(const QPointF &point)
{
    m_tools->moveSelectionLine(point);
}

bool LiteHistogramPlot::eventFilter(QObject *watched, QEvent *event)
{
    BarPlot::eventFilter(watched, event);
    m_tools->handleCanvasEvent(watched, event,
                               [this](QMouseEvent *mouse) { return isMouseLeftClicked(mouse); });
    return false;
}

void LiteHistogramPlot::keyPressEvent(QKeyEvent *event)
{
    if (!m_tools->handleKey(event))
        BarPlot::keyPressEvent(event);
}

void LiteHistogramPlot::zoomFullScale()
{
    const auto [a, b] = massSpan(*m_intensityChart);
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
        setBoundLogScaleEngine(*this, axis, m_tools->logScaleLowerBound(m_preferences));
}

QwtText LiteHistogramPlot::defaultPlotTitle() const
{
    QwtText t = m_defaultPlotTitle;
    t.setText(ScanPlotText::histogramScan());
    return t;
}

QwtText LiteHistogramPlot::defaultAxisTitle(int axis) const
{
    return spectrumAxisTitle(m_defaultAxisTitle, axis, m_tools->dataUnit(),
                             m_tools->dataUnitName());
}

void LiteHistogramPlot::prepareDataForLogScale(bool on)
{
    BarPlot::prepareDataForLogScale(on);
    m_intensityChart->prepareDataForLogScale(on);
    raiseBaselineForLog(*this);
}

void LiteHistogramPlot::toggleLogScale(bool on)
{
    BarPlot::toggleLogScale(on);
    setBaselineMinForLog(*this, on);
}

QString LiteHistogramPlot::axisValueText(int axis, double value) const
{
    const QString text = spectrumAxisValueText(axis, value, 0, m_tools->dataUnitName(), false);
    return text.isNull() ? BarPlot::axisValueText(axis, value) : text;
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
        side = markerLabelSide(*this, sample.x(), markerLabelWidth(valueText));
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
