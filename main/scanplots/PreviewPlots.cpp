/*
 * Shows one stored scan as a curve or as bars, with a data marker and a selection line. A shared
 * template does the work common to both, and a tools object handles the scan, the canvas events
 * and the keys, whose results leave through the preview's own signals. Construction runs in a
 * fixed order: the template's constructor makes the tools and the subtitle, the preview sets up
 * axes, selection line and series, and finishSetUp binds the data and applies the preferences
 * last. Mouse positions and key steps both end in displayMarkers, which picks a sample and passes
 * it to markSample.
 */
#include "PreviewPlots.h"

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

#include <type_traits>

using namespace Graphora::Internal;
using namespace SpectrumPlotShared;

namespace {

// The preview applies every group but the time format and the peak labels.
constexpr int PreviewPrefGroups = PlotPrefTitle | PlotPrefCanvas | PlotPrefCharts | PlotPrefZoomType
    | PlotPrefAxes | PlotPrefYScale | PlotPrefMarker | PlotPrefMarkerLabel;

// Null when there is no plot host; callers test for it and then go on without preferences.
Preferences *hostPreferences()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    return host ? host->preferences() : nullptr;
}

// Title, axis titles, ticks and fonts of a preview; the title one size up.
void setUpPreviewAxes(VoidPlot &plot, const QwtText &defaultAxisTitle, double xFrom, double xTo)
{
    // All sizes follow the application font: at 9 points the axes get 9 and the title 11.
    const int p = QApplication::font().pointSize();
    setUpSpectrumAxes(plot, plot.subTitle(), defaultAxisTitle,
                      plot.defaultAxisTitle(QwtPlot::yLeft), xFrom, xTo);
    // The title is a copy, so it has to be set again after its font changed. Only the size is
    // altered; family and weight stay.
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

// Changes the size alone and leaves the label's other font properties as they are.
void setLabelPointSize(QwtText &label)
{
    QFont font = label.font();
    font.setPointSize(QApplication::font().pointSize());
    label.setFont(font);
}

} // namespace

// What the previews share

template<typename Plot, typename PlotBase, typename Series>
ScanPreviewPlot<Plot, PlotBase, Series>::ScanPreviewPlot(const MassRangeCfg *configuration,
                                                         int dataUnit, QWidget *parent,
                                                         const ScanPreviewKind &kind)
    : SpectrumMarkerPlot<PlotBase>(parent)
    , m_kind(kind)
    , m_tools(new ScanPreviewTools(this, configuration, dataUnit))
{
    QObject::connect(m_tools, &ScanPreviewTools::selectionLineMoved, this,
                     [this] { this->replotLater(); });
    // The markers are passed as functions to be asked later, not as pointers: the histogram
    // preview creates its selection marker only after this constructor has run. value(0) gives
    // null while there is no series marker.
    m_tools->setMarkers([this] { return this->m_selectionMarker; },
                        [this] { return this->m_seriesMarkers.value(0); });
    // The subtitle keeps the bare scan name, from which setUpPreviewAxes and setScanTitle build
    // the title.
    this->setSubTitle(m_kind.scanName());
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::finishSetUp(Series *intensity,
                                                          const SpectrumScan *scan,
                                                          const MassRangeCfg *configuration)
{
    // The signals belong to the preview class itself. The cast holds because this runs from the
    // body of that class's constructor, when the object already is a Plot; in the template's
    // constructor it would be too early.
    auto *plot = static_cast<Plot *>(this);
    QObject::connect(m_tools, &ScanPreviewTools::sampleSelected, plot, &Plot::sampleSelected);
    QObject::connect(m_tools, &ScanPreviewTools::nextScanRequested, plot, &Plot::nextScanRequested);
    // Must be set before the preferences are applied: setChartColor and prepareDataForLogScale use
    // the series without a null test.
    m_intensity = intensity;
    this->m_seriesMarkers.first()->setLineStyle(QwtPlotMarker::Cross);
    setLabelPointSize(this->m_markerLabel);

    // The margin widens the axis on the left only: with masses 1 to 100 and a margin of 0.5 it
    // runs from 0.5 to 100. Without a configuration the range given to setUpPreviewAxes is not
    // replaced here.
    if (configuration) {
        const double start = configuration->startMass();
        const double stop = configuration->stopMass();
        this->setAxisScale(QwtPlot::xBottom, start - m_kind.xMargin(start, stop), stop);
    }
    m_tools->bindIntensity(intensity, scan);

    // Stored before the groups are applied, since the y scale group can reach
    // setAxisLogScaleEngine, which takes its lower bound from these preferences. No earlier record
    // is passed, so each chosen group is applied in full.
    m_preferences = hostPreferences();
    if (m_preferences)
        applyPlotPrefGroups(*this, m_preferences->plot, PreviewPrefGroups);
}

template<typename Plot, typename PlotBase, typename Series>
const QList<double> &ScanPreviewPlot<Plot, PlotBase, Series>::masses() const
{
    return m_tools->masses();
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::setScan(const SpectrumScan *scan)
{
    m_tools->setScan(scan);
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::setScanTitle(int scanIndex, int scanCount)
{
    // Built from the subtitle and not from the title shown, so the numbering of an earlier scan
    // does not pile up.
    setTitleText(*this, scanTitleText(this->subTitle(), scanIndex, scanCount, m_kind.groupDigits));
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::setSelectionMarker(const QPointF &point)
{
    m_tools->moveSelectionLine(point);
}

template<typename Plot, typename PlotBase, typename Series>
bool ScanPreviewPlot<Plot, PlotBase, Series>::eventFilter(QObject *watched, QEvent *event)
{
    // The base sees the event first and its answer is dropped. Returning false at the end lets the
    // canvas handle the event as well, whatever the tools did with it.
    PlotBase::eventFilter(watched, event);
    m_tools->handleCanvasEvent(
        watched, event, [this](QMouseEvent *mouse) { return this->isMouseLeftClicked(mouse); });
    return false;
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::keyPressEvent(QKeyEvent *event)
{
    // A key the tools take does not reach the base; all others keep their usual effect.
    if (!m_tools->handleKey(event))
        PlotBase::keyPressEvent(event);
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::zoomFullScale()
{
    // Full scale follows the masses of the series, not the configured range, with the same left
    // margin as at the start. The y axis is left to scale itself.
    const auto [a, b] = massSpan(*m_intensity);
    this->setAxisScale(QwtPlot::xBottom, a - m_kind.xMargin(a, b), b);
    this->setAxisAutoScale(QwtPlot::yLeft);
    this->replot();
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::setAxisLogScaleEngine(int axis)
{
    // Only the left axis has a lower bound from the tools and the preferences; other axes get the
    // base's engine.
    if (axis != QwtPlot::yLeft)
        PlotBase::setAxisLogScaleEngine(axis);
    else
        setBoundLogScaleEngine(*this, axis, m_tools->logScaleLowerBound(m_preferences));
}

template<typename Plot, typename PlotBase, typename Series>
QwtText ScanPreviewPlot<Plot, PlotBase, Series>::defaultPlotTitle() const
{
    // Only the text is replaced, so the default title's font and colour stay.
    QwtText t = this->m_defaultPlotTitle;
    t.setText(m_kind.scanName());
    return t;
}

template<typename Plot, typename PlotBase, typename Series>
QwtText ScanPreviewPlot<Plot, PlotBase, Series>::defaultAxisTitle(int axis) const
{
    return spectrumAxisTitle(this->m_defaultAxisTitle, axis, m_tools->dataUnit(),
                             m_tools->dataUnitName());
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::prepareDataForLogScale(bool on)
{
    // The base prepares first, then the series. The baseline step is compiled for bar plots only,
    // as a curve plot has no baseline to raise.
    PlotBase::prepareDataForLogScale(on);
    m_intensity->prepareDataForLogScale(on);
    // Bars keep their baseline where a log axis can show it.
    if constexpr (std::is_base_of_v<BarPlot, PlotBase>)
        raiseBaselineForLog(*this);
}

template<typename Plot, typename PlotBase, typename Series>
QString ScanPreviewPlot<Plot, PlotBase, Series>::axisValueText(int axis, double value) const
{
    const QString text = spectrumAxisValueText(axis, value, m_kind.massDecimals,
                                               m_tools->dataUnitName(), m_kind.groupDigits);
    // A null text means the shared function has no wording for this axis, and the base's is used.
    // An empty but non-null text would be shown as it is.
    return text.isNull() ? PlotBase::axisValueText(axis, value) : text;
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    // The base fills the dialog first; the preferences then add their defaults, if they still
    // exist.
    PlotBase::loadToPlotSettingDialog(dialog);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

template<typename Plot, typename PlotBase, typename Series>
void ScanPreviewPlot<Plot, PlotBase, Series>::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = this->m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    QPointF sample;
    // A step needs data and a marker already on a mass above 0. Otherwise the sample stays (0, 0),
    // which displayMarkers reads as no point given, and it goes by the position from
    // movePointerToStep instead.
    const bool stepped = m_intensity->dataSize() > 0 && x > 0;
    if (stepped)
        sample = steppedSpectrumSample(m_intensity->data(), x, direction);
    this->displayMarkers(movePointerToStep(*this, stepped, sample), sample);
    // displayMarkers does not ask for a redraw itself, so it is requested here.
    this->replotLater();
}

// The template's members are defined in this file and the header declares these instances extern,
// so a further preview needs its own line here.
template class ScanPreviewPlot<LiteAnalogPlot, CurvePlot, PlotDataCurve>;
template class ScanPreviewPlot<LiteHistogramPlot, BarPlot, PlotDataBarChart>;

// Analog preview

namespace {

// Masses are written with two decimals, such as 28.01, where the histogram preview writes whole
// ones.
const ScanPreviewKind AnalogPreview {.scanName = ScanPlotText::analogScan,
                                     .xMargin = analogXMargin,
                                     .massDecimals = 2,
                                     .groupDigits = true};

} // namespace

LiteAnalogPlot::LiteAnalogPlot(const SpectrumScan *scan, const MassRangeCfg *configuration,
                               int dataUnit, QWidget *parent)
    : ScanPreviewPlot(configuration, dataUnit, parent, AnalogPreview)
{
    // Clears this one option and keeps the others the base has set.
    setCustomPlotOptions(customPlotOptions() & ~ApplyLineWidthOption);
    setUpPreviewAxes(*this, m_defaultAxisTitle, 0, 100);
    // A log axis cannot show zero or less, so only a positive minimum is taken over. It has to be
    // set before the series reads logScaleMinY as its floor.
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    // The curve base already has a selection marker, which only needs its line style; it stays
    // hidden until a selection is set.
    m_selectionMarker->setLineStyle(QwtPlotMarker::HLine);
    m_selectionMarker->hide();

    auto *intensity = new PlotDataCurve(ScanPlotText::intensity());
    intensity->setPen(chartColor(), penWidth(), Qt::SolidLine);
    intensity->floor = logScaleMinY();
    // From here the base's series list owns the curve; finishSetUp comes last because it needs the
    // series in place.
    appendCurve(intensity, true);
    finishSetUp(intensity, scan, configuration);
}

void LiteAnalogPlot::setChartColor(const QColor &color)
{
    CurvePlot::setChartColor(color);
    // The pen is set as a whole, so the current width is passed along to keep it.
    m_intensity->setPen(color, penWidth(), Qt::SolidLine);
    replotLater();
}

void LiteAnalogPlot::displayMarkers(int pos, const QPointF &point)
{
    if (!canMarkSample())
        return;
    // A point of (0, 0) means none was given, and the mass is then read from the pixel position.
    const bool given = !point.isNull();
    const double x = given ? point.x() : invTransform(QwtPlot::xBottom, pos);
    const QwtSeriesData<QPointF> *series = m_intensity->data();
    // A given point is looked up by its own mass first. If that finds no sample, or no point was
    // given, the nearest one is taken; for (28, 5) both searches start from mass 28.
    int index = given ? findSampleIndex(series, point.x()) : -1;
    if (index < 0)
        index = findNearestSampleIndex(series, x, EstimateFromSpacing);
    // Without a sample, as with an index of -1, markSample gets an empty optional and still learns
    // the mass asked for.
    markSample(index < 0 ? std::nullopt : std::optional(series->sample(size_t(index))), x);
}

// Histogram preview

namespace {

// Without digit grouping, unlike the histogram plot of a step.
const ScanPreviewKind HistogramPreview {.scanName = ScanPlotText::histogramScan,
                                        .xMargin = histogramXMargin,
                                        .massDecimals = 0,
                                        .groupDigits = false};

} // namespace

LiteHistogramPlot::LiteHistogramPlot(const SpectrumScan *scan, const MassRangeCfg *configuration,
                                     int dataUnit, QWidget *parent)
    : ScanPreviewPlot(configuration, dataUnit, parent, HistogramPreview)
{
    // The baseline comes first, because setUpSpectrumBarChart below is given barChartBaseline().
    setUpSpectrumBaseline(*this);
    setUpPreviewAxes(*this, m_defaultAxisTitle, 1, 100);
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    // Unlike the curve preview, this one creates its selection line itself, as wide as the data
    // marker's line. It must exist before finishSetUp hands control to the tools.
    m_selectionMarker = createMarker(PlotDefault::SelectionMarkerColor,
                                     m_dataMarker->linePen().width(), false, QwtPlotMarker::HLine);
    m_selectionMarker->hide();

    auto *intensity = new PlotDataBarChart(ScanPlotText::intensity());
    setUpSpectrumBarChart(intensity, barChartBaseline(), logScaleMinY(), chartColor());
    appendBarChart(intensity, true);
    finishSetUp(intensity, scan, configuration);
}

void LiteHistogramPlot::setChartColor(const QColor &color)
{
    // The base takes the colour first; the columns are then coloured separately, and one later
    // redraw shows both.
    BarPlot::setChartColor(color);
    setSpectrumColumnColor(m_intensity, color);
    replotLater();
}

void LiteHistogramPlot::toggleLogScale(bool on)
{
    // The base switches the scale first, then the baseline's minimum is set to suit the new state.
    BarPlot::toggleLogScale(on);
    setBaselineMinForLog(*this, on);
}

void LiteHistogramPlot::displayMarkers(int x, const QPointF &point)
{
    if (!canMarkSample())
        return;
    // The point decides if there is one, else the pixel position. Both go through the
    // nearest-sample search, without the exact lookup the curve preview tries first.
    const double markX = point.isNull() ? invTransform(QwtPlot::xBottom, x) : point.x();
    const QwtSeriesData<QPointF> *series = m_intensity->data();
    const int index = findNearestSampleIndex(series, markX, EstimateFromSpacing);
    // An index below 0 becomes an empty optional, so the series is not read at a wrapped-around
    // size_t index.
    markSample(index < 0 ? std::nullopt : std::optional(series->sample(size_t(index))));
}
