/*
 * Shows an analog spectrum as two curves: the scan being displayed, and a lighter one with the
 * previous scan. Marker code first asks curveAt() which of the two holds the data at a given x,
 * then looks up a sample in that curve only, so both display and stepping depend on its choice.
 * Pens, log floor and clamping have to stay in step on both curves, which is why colour and width
 * changes go through the overrides here. Peak labels are worked out from the displayed scan alone.
 */
#include "AnalogPlot.h"

#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Preferences.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include "ColorUtility.h"
#include "PeakLabel.h"
#include "SampleSearch.h"

#include <qwt_plot_marker.h>

#include <cmath>

using namespace Graphora::Internal;
using namespace SpectrumPlotShared;

namespace {

// The two curves meet at the point where the sweep stands.
const SpectrumStepKind Analog {.plotName = "Analog",
                               .scanName = ScanPlotText::analogScan,
                               .xMargin = analogXMargin,
                               .dataMode = 1,
                               .massDecimals = 2,
                               .gasTolerance = 0.3,
                               .sweepOverlap = 1};

} // namespace

AnalogPlot::AnalogPlot(SpectrumStepData *scanData, QWidget *parent)
    : AnalogStepPlot(scanData, parent, Analog)
{
    setCustomPlotOptions((customPlotOptions() & ~ApplyLineWidthOption) | PeakLabelOption);
    setUpSpectrumAxes(*this, subTitle(), m_defaultAxisTitle, defaultAxisTitle(QwtPlot::yLeft), 0,
                      100);
    // Has to come before the curves are built, since each one copies logScaleMinY() as its floor.
    // A minimum of zero or less is passed over because a log axis cannot show it.
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    auto *intensity = new PlotDataCurve(ScanPlotText::intensity());
    auto *previous = new PlotDataCurve(ScanPlotText::previousIntensity());
    for (PlotDataCurve *curve : {intensity, previous}) {
        const QColor color
            = curve == intensity ? chartColor() : ColorUtility::getLighterColor(chartColor());
        curve->setPen(color, penWidth(), Qt::SolidLine);
        curve->floor = logScaleMinY();
        // Qwt's aggressive filter thins out points that share a pixel column; it is turned off for
        // both curves.
        curve->setPaintAttribute(QwtPlotCurve::FilterPointsAggressive, false);
    }
    appendCurve(intensity, true);
    appendCurve(previous, false);
    finishSetUp(intensity, previous, HelpMapper::HelpId::AnalogPlot);
}

void AnalogPlot::initializeData()
{
    AnalogStepPlot::initializeData();
    // A log axis chosen before the scan came in must clamp its curves too.
    if (m_scanData && m_intensity->clampToFloor != isLogScale()) {
        prepareDataForLogScale(isLogScale());
        if (isLogScale())
            setAxisLogScaleEngine(QwtPlot::yLeft);
    }
}

void AnalogPlot::reapplyPlotPrefs()
{
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);
}

void AnalogPlot::setChartColor(const QColor &color)
{
    CurvePlot::setChartColor(color);
    // Same colour rule as in the constructor: the previous scan takes a lighter shade of the chart
    // colour, so the two stay distinguishable after a change.
    m_intensity->setPen(color, penWidth(), Qt::SolidLine);
    m_previous->setPen(ColorUtility::getLighterColor(color), penWidth(), Qt::SolidLine);
    replotLater();
}

void AnalogPlot::updatePenWidth(int width)
{
    CurvePlot::updatePenWidth(width);
    applyPenWidthToAll();
}

// Markers

PlotDataCurve *AnalogPlot::curveAt(double x, int direction) const
{
    // With no displayed points the previous scan is the only candidate, and null comes back if
    // that is empty too. Otherwise the displayed scan wins when both sizes are equal, when there
    // is no previous data, or when staysOnDisplayedScan() accepts x for this direction; what is
    // left falls to the previous scan.
    const size_t shown = m_intensity->dataSize();
    const size_t rest = m_previous->dataSize();
    if (shown == 0)
        return rest == 0 ? nullptr : m_previous;
    if (shown == rest || rest == 0 || staysOnDisplayedScan(x, direction))
        return m_intensity;
    return m_previous;
}

void AnalogPlot::displayMarkers(int pos, const QPointF &point)
{
    if (!canMarkSample())
        return;
    // A null point, (0, 0), means that no sample was handed in, and x is then taken from the pixel
    // position instead.
    const bool given = !point.isNull();
    const double x = given ? point.x() : invTransform(QwtPlot::xBottom, pos);
    PlotDataCurve *curve = curveAt(x, 4);
    QPointF sample;
    if (curve) {
        // An exact match on the given x is tried first; the nearest sample serves when there is
        // none or when only a pixel position is known.
        int index = given ? findSampleIndex(curve->data(), point.x()) : -1;
        if (index < 0)
            index = findNearestSampleIndex(curve->data(), x, EstimateFromSpacing);
        if (index >= 0)
            sample = curve->sample(size_t(index));
    }
    // A missing sample reads as (0, 0), which marks nothing.
    markSample(sample.isNull() ? std::nullopt : std::optional(sample), x);
}

void AnalogPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    PlotDataCurve *curve = curveAt(x, direction);
    QPointF sample;
    // Stepping needs a curve with data and a marker right of zero. Otherwise sample stays null,
    // and displayMarkers() falls back on the pixel position that movePointerToStep() returns.
    const bool stepped = curve && curve->dataSize() > 0 && x > 0;
    if (stepped) {
        sample = steppedSpectrumSample(curve->data(), x, direction);
    }
    displayMarkers(movePointerToStep(*this, stepped, sample), sample);
    replotLater();
}

// Peak labels

void AnalogPlot::createPeakLabels()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const MassRangeCfg *cfg = m_scanData ? m_scanData->massRangeCfg() : nullptr;
    const int n = int(m_intensity->dataSize());
    if (!isPeakLabelVisible() || n == 0 || !cfg || !host)
        return;
    const int ppa = cfg->pointsPerAmu();
    // A step below 1 would keep the loop below from advancing.
    if (ppa < 1)
        return;
    // Search half-width in samples, 0.3 of a mass unit rounded to nearest: 10 points per unit give
    // int(3.5) = 3, 4 points give int(1.7) = 1.
    const int h = int(ppa * 0.3 + 0.5);
    const QwtSeriesData<QPointF> *series = m_intensity->data();
    for (int k = 0; k < n; k += ppa) {
        const double mass = series->sample(size_t(k)).x();
        const int peak = findPeakSampleIndex(series, k, h);
        if (peak < 0)
            continue;
        // The gas is looked up at the mass of sample k, while the label sits on the peak found
        // around it, so a slightly shifted peak still gets its name.
        const QString name = host->commonGasNameAt(mass, m_kind.gasTolerance);
        if (name.isEmpty())
            continue;
        auto *label = new PeakLabel(name, getPeakLabelFormat());
        label->setValue(series->sample(size_t(peak)));
        label->setUserData(0, int(mass));
        label->attach(this);
        m_peakLabels.add(label);
    }
}
