/*
 * Shows a histogram step as two bar charts, the displayed scan and the scan before it, and moves
 * one marker over both as if they were a single spectrum. The constructor prepares the baseline,
 * axes and log minimum, then creates, styles and appends the charts and passes them to
 * finishSetUp(). Marker moves end in displayMarkers(), which asks curveAt() for the chart to
 * search; a keyboard step first picks its target bar in shiftMarkers(). Colour and log scale
 * changes go to the base plot first, then to the spectrum's own parts.
 */
#include "HistogramPlot.h"

#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/AdvancedSettings.h"

#include "ColorUtility.h"
#include "PeakLabel.h"
#include "SampleSearch.h"

#include <qwt_plot_marker.h>

#include <cmath>

using namespace Graphora::Internal;
using namespace SpectrumPlotShared;

namespace {

// A peak takes the name of a common gas at exactly its mass; no shared bar:
// the previous scan starts after the last measured one.
const SpectrumStepKind Histogram {.plotName = "Histogram",
                                  .scanName = ScanPlotText::histogramScan,
                                  .xMargin = histogramXMargin,
                                  .dataMode = 2,
                                  .massDecimals = 0,
                                  .gasTolerance = 0.0,
                                  .sweepOverlap = 0};

} // namespace

HistogramPlot::HistogramPlot(SpectrumStepData *scanData, QWidget *parent)
    : HistogramStepPlot(scanData, parent, Histogram)
{
    setCustomPlotOptions(customPlotOptions() | PeakLabelOption);
    setUpSpectrumBaseline(*this);
    setUpSpectrumAxes(*this, subTitle(), m_defaultAxisTitle, defaultAxisTitle(QwtPlot::yLeft), 1,
                      100);
    // Has to come before the charts are set up: both take logScaleMinY() as an argument and would
    // otherwise get the earlier minimum.
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    auto *intensity = new PlotDataBarChart(ScanPlotText::intensity());
    auto *previous = new PlotDataBarChart(ScanPlotText::previousIntensity());
    setUpSpectrumBarChart(intensity, barChartBaseline(), logScaleMinY(), chartColor());
    setUpSpectrumBarChart(previous, barChartBaseline(), logScaleMinY(),
                          ColorUtility::getLighterColor(chartColor()));
    appendBarChart(intensity, true);
    appendBarChart(previous, false);
    finishSetUp(intensity, previous, HelpMapper::HelpId::HistogramPlot);
}

void HistogramPlot::toggleLogScale(bool on)
{
    BarPlot::toggleLogScale(on);
    setBaselineMinForLog(*this, on);
}

void HistogramPlot::setChartColor(const QColor &color)
{
    BarPlot::setChartColor(color);
    setSpectrumColumnColor(m_intensity, color);
    setSpectrumColumnColor(m_previous, ColorUtility::getLighterColor(color));
    replotLater();
}

// Markers

PlotDataBarChart *HistogramPlot::curveAt(double x, int direction) const
{
    // When only one scan has bars, that scan is used wherever x lies; null means that neither has
    // any.
    if (m_intensity->dataSize() == 0)
        return m_previous->dataSize() == 0 ? nullptr : m_previous;
    if (m_previous->dataSize() == 0 || staysOnDisplayedScan(x, direction))
        return m_intensity;
    return m_previous;
}

void HistogramPlot::displayMarkers(int x, const QPointF &point)
{
    if (!canMarkSample())
        return;
    // A null point means that only the pixel column is known, so the axis position is worked out
    // from it; otherwise the point's own x is used.
    const double markX = point.isNull() ? invTransform(QwtPlot::xBottom, x) : point.x();
    PlotDataBarChart *chart = curveAt(markX, 4);
    const int index
        = chart ? findNearestSampleIndex(chart->data(), markX, EstimateFromSpacing) : -1;
    markSample(index < 0 ? std::nullopt : std::optional(chart->sample(index)));
}

void HistogramPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    PlotDataBarChart *chart = curveAt(x, direction);
    QPointF sample;
    const bool stepped = chart && chart->dataSize() > 0 && x > 0;
    // Example: the measured bars end at mass 20 and the previous scan's begin at 21. A left step
    // from 21 finds nothing lower in the previous chart and returns 21 again, so the marker goes
    // to the measured bar at 20.
    if (stepped) {
        sample = steppedSpectrumSample(chart->data(), x, direction);
        // Stepping left off the previous scan's first bar reaches the last
        // measured bar.
        if ((direction == ShiftLeft || direction == ShiftFirst) && chart == m_previous
            && fuzzyEqualPoints(sample, seriesMarker->value()) && m_intensity->dataSize() > 0)
            sample = m_intensity->sample(int(m_intensity->dataSize()) - 1);
    }
    // Without a step the sample is still null, which makes displayMarkers() work from the returned
    // pixel position instead.
    displayMarkers(movePointerToStep(*this, stepped, sample), sample);
    replotLater();
}

// Peak labels

void HistogramPlot::createPeakLabels()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const int n = int(m_intensity->dataSize());
    if (!isPeakLabelVisible() || n == 0 || !host)
        return;
    // Only bars of the displayed scan get labels; those of the previous scan are left unnamed.
    for (int k = 0; k < n; ++k) {
        const QPointF sample = m_intensity->sample(k);
        const QString name = host->commonGasNameAt(sample.x(), m_kind.gasTolerance);
        if (name.isEmpty())
            continue;
        auto *label = new PeakLabel(name, getPeakLabelFormat());
        label->setValue(sample);
        label->setUserData(0, int(sample.x()));
        label->attach(this);
        m_peakLabels.add(label);
    }
}
