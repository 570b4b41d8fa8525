/*
 * Plots the masses of a step against time and specialises that plot for leak tests. Construction
 * and reset build the curves from the step's series; updateData then refreshes the samples,
 * scrolls during a run, rewrites the title and requests a repaint. A selected sample is signalled
 * to both the plot and the step data, and the step data can in turn ask the plot to show a
 * selection. The leak-test class reuses this path and replaces titles, units and options, and it
 * must repeat some constructor work because virtual calls in a base constructor do not reach it.
 */
#include "PvstPlot.h"

#include "PlotDataBuffer.h"
#include "ScanPlotTables.h"

#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include "ColorUtility.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

namespace {

// Compared with dataUnit(); in a leak test it decides between the ion current and partial pressure
// titles.
constexpr int AmpereUnit = 4;
constexpr int PvstMode = 3;
constexpr int LeakTestMode = 4;
constexpr int LeakRateUnit = 1;

PlotDataCurve *asDataCurve(QwtPlotCurve *curve)
{
    return dynamic_cast<PlotDataCurve *>(curve);
}

// Changes a copy of the present title, so its font, colour and other text attributes survive when
// only the wording changes.
void setWidgetTitle(QwtPlot &plot, const QString &text)
{
    QwtText title = plot.title();
    title.setText(text);
    plot.setTitle(title);
}

} // namespace

PvstPlot::PvstPlot(PvstStepData *stepData, QWidget *parent)
    : AbstractPvsTPlot(stepData, true, parent)
    , m_pvstData(stepData)
{
    setSubTitle(ScanPlotText::pvstScan());
    setWidgetTitle(*this, subTitle());
    createCurves();
    connect(this, &CurvePlot::sampleSelected, this, &PvstPlot::onSampleSelected);
    // Step data may be null; the plot then has no curves and none of these connections.
    if (m_pvstData) {
        connect(this, &CurvePlot::sampleSelected, m_pvstData, &PvstStepData::selectPvstScanData);
        connect(m_pvstData, &BaseStepData::displaySelectionRequested, this,
                &PvstPlot::onDisplaySelectionMarkerRequested);
    }
    HelpMapper::setHelpId(this, HelpMapper::HelpId::PvstPlot);
    // The canvas is a widget of its own, so it is registered separately, and the destructor
    // removes both entries while the canvas still exists.
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::PvstPlot);
}

PvstPlot::~PvstPlot()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(canvas());
}

int PvstPlot::rtti() const
{
    return Rtti;
}

QString PvstPlot::plotName() const
{
    return QStringLiteral("PvsT");
}

double PvstPlot::defaultTimeSpan() const
{
    return PlotDefault::XTimeUpper;
}

QwtText PvstPlot::defaultPlotTitle() const
{
    return QwtText(ScanPlotText::pvstScan());
}

// Only appends curves, so on a reset the old ones must be gone before it runs. Without step data,
// a suitable mode, a time list or a mass configuration it leaves the plot as it is.
void PvstPlot::createCurves()
{
    if (!m_pvstData || !isPvstMode(m_pvstData->dataMode()) || !m_pvstData->times()
        || !m_pvstData->multiMassCfg())
        return;
    QColor color = PlotDefault::ChartColor;
    int k = 0;
    for (const SingleMassCfg *entry : m_pvstData->multiMassCfg()->gases()) {
        // Disabled masses have no series: they use no index.
        if (entry->isDisabled())
            continue;
        // The index counts enabled masses only: with three gases and the second disabled, the
        // third reads series 1. A null series still uses up its index.
        const PvstSeries *series = m_pvstData->massSeries(k++);
        if (!series)
            continue;
        auto *curve = new PlotDataCurve(series->name);
        curve->setDataSources(m_pvstData->times(), &series->values);
        curve->setAttribute(PlotDataCurve::SignalIdKey, series->mass);
        // Set on creation because the log scale may already be on when reset rebuilds the curves.
        curve->clampToFloor = isLogScale();
        curve->floor = logScaleMinY();
        curve->setPen(color, penWidth(), Qt::PenStyle(PlotDefault::PenStyle));
        // The curve takes ownership of the symbol, so it is not deleted here.
        curve->setSymbol(new QwtSymbol(QwtSymbol::Style(PlotDefault::SymbolStyle),
                                       QBrush(PlotDefault::SymbolColor),
                                       QPen(PlotDefault::SymbolColor), PlotDefault::SymbolSize));
        appendCurve(curve, true);
        setLegend(curve);
        // Each colour derives from the one before it; skipped masses do not advance the sequence.
        color = ColorUtility::getComplementColor(color);
    }
}

int PvstPlot::firstCurveSampleCount() const
{
    return curves().isEmpty() ? 0 : int(curves().first()->dataSize());
}

int PvstPlot::cycleTimeCount() const
{
    return m_pvstData && m_pvstData->times() ? int(m_pvstData->times()->size()) : 0;
}

void PvstPlot::updateData()
{
    if (!m_pvstData || !m_pvstData->times())
        return;
    updateSecondaryCurves();
    const QPointF lastSample = updatePrimarySamples();
    const QList<double> &times = *m_pvstData->times();
    // The empty check must come before times.last(), which needs at least one element.
    if (isAutoScroll() && isRunning() && !times.isEmpty())
        autoScrollTo(times.last(), true);
    followNewestSample(lastSample);
    // Passing -1 shows the plain cycle count, while m_selectedCycle keeps its value.
    updateTitle(-1, int(times.size()));
    replotLater();
}

void PvstPlot::updateTitle(int selected, int count)
{
    QString text = shownSubTitle();
    // The index is zero-based but shown from one: selected 4 of 20 gives " (5/20)", and -1 with 20
    // gives " (20)". A count of zero adds nothing. %L applies the locale's digit grouping.
    if (selected < 0 && count > 0)
        text += QStringLiteral(" (%L1)").arg(count);
    else if (selected >= 0 && count > 0)
        text += QStringLiteral(" (%L1/%L2)").arg(selected + 1).arg(count);
    setWidgetTitle(*this, text);
}

void PvstPlot::onSampleSelected(int index)
{
    m_selectedCycle = index;
    updateTitle(index, firstCurveSampleCount());
}

void PvstPlot::onDisplaySelectionMarkerRequested(int sampleIndex)
{
    // A negative x value means no selection is shown, so the marker is moved only if it already
    // stands on a sample; the title is updated either way.
    if (m_selectionMarker->xValue() >= 0.0)
        displaySelectionMarker(sampleIndex);
    updateTitle(sampleIndex, firstCurveSampleCount());
    replot();
}

void PvstPlot::onMouseLeftClicked(QMouseEvent *event)
{
    // While a run is going on or no curve is visible, a click clears the marker instead of
    // selecting a sample.
    if (!isAnyCurveVisible() || isRunning()) {
        m_selectionMarker->hide();
        return;
    }
    selectSample(int(event->position().x()));
}

void PvstPlot::onSsChartAddRequested(int id, const KvbQtPlot::CurveAttributes &attributes)
{
    // Without a time list the request is dropped, as a new curve would have no times to plot
    // against.
    if (m_pvstData && m_pvstData->times())
        AbstractPvsTPlot::onSsChartAddRequested(id, attributes);
}

void PvstPlot::reset(bool full)
{
    // The base reset comes first, then the curves are rebuilt and filled. The title set at the end
    // replaces the one with a count that updateData has just written.
    AbstractPvsTPlot::reset(full);
    m_selectedCycle = -1;
    createCurves();
    updateData();
    setWidgetTitle(*this, shownSubTitle());
    updateLayout();
}

void PvstPlot::setPlotTitle(const QwtText &title)
{
    AbstractPvsTPlot::setPlotTitle(title);
    // The base call sets the bare title, so the selection and count are added again.
    updateTitle(m_selectedCycle, cycleTimeCount());
}

void PvstPlot::setInitialXInterval()
{
    // defaultTimeSpan is virtual, so a leak test gets its 30 here once its own constructor is
    // running.
    setAxisScale(QwtPlot::xBottom, PlotDefault::XTimeMin, defaultTimeSpan());
}

void PvstPlot::zoomFullScale()
{
    if (!m_pvstData || !m_pvstData->times())
        return;
    setAxisAutoScale(QwtPlot::yLeft);
    setAxisAutoScale(QwtPlot::yRight);
    setAxisAutoScale(QwtPlot::xBottom);
    replot();
}

void PvstPlot::textDataHeader(const QList<int> &massIds, const QList<int> &auxIds,
                              QStringList &lines)
{
    const auto *cfg = m_pvstData ? m_pvstData->multiMassCfg() : nullptr;
    if (!cfg || !isPvstMode(m_pvstData->dataMode()))
        return;
    appendHeaderIntro(lines);
    if (m_pvstData->dataMode() == LeakTestMode) {
        lines << tr("Leak Units, %1").arg(cfg->leakUnitName());
        // The factor matters only for leak rates, so other leak units omit this line.
        if (cfg->leakUnit() == LeakRateUnit)
            lines << tr("Leak Rate Factor, %1, L/s")
                         .arg(QString::number(cfg->leakRateFactor(), 'g', 6));
    }
    appendInstrumentLines(cfg->detectorName(), auxIds, lines);

    // A plain function pointer that shortens the calls below; this works only while headerCell is
    // static.
    const auto cell = &AbstractPvsTPlot::headerCell;
    lines << QStringLiteral("%1  %2  %3  %4")
                 .arg(cell(tr("Mass,")), cell(tr("Name,")), cell(tr("Scan Rate,")),
                      cell(tr("Scaling Factor")));
    for (QwtPlotCurve *curve : curves()) {
        const PlotDataCurve *data = asDataCurve(curve);
        const int id = data ? data->attribute(PlotDataCurve::SignalIdKey).toInt() : 0;
        if (!data || !massIds.contains(id))
            continue;
        const QString title = curve->title().text();
        for (const SingleMassCfg *entry : cfg->gases()) {
            // Mass and name must both match, so two gases of the same mass keep their own scan
            // rates.
            if (entry->isDisabled() || entry->mass() != id || entry->name() != title)
                continue;
            // A negative scan rate gets no line, and the search still ends at this entry.
            if (entry->scanRate() >= 0.0)
                lines << QStringLiteral("%1  %2  %3  %4")
                             .arg(cell(QString::number(id) + QLatin1Char(',')),
                                  cell(title + QLatin1Char(',')),
                                  cell(QString::number(entry->scanRate(), 'f', 2)
                                       + QLatin1Char(',')),
                                  cell(QString::number(data->scaleFactor, 'f', 2)));
            break;
        }
    }
    lines << QString() << QString();
}

// Leak test

LeaktestPlot::LeaktestPlot(PvstStepData *stepData, QWidget *parent)
    : PvstPlot(stepData, parent)
{
    // The base constructor ran with PvstPlot's own overrides, so titles, time span and help ids
    // are set again from here on.
    setSubTitle(ScanPlotText::leakTest());
    setWidgetTitle(*this, subTitle());
    setRightAxisEnabled(false);
    // Clears just these flags and keeps the others the base class has set.
    setCustomPlotOptions(
        customPlotOptions()
        & ~(LineChartWidthOption | ApplyLineWidthOption | MarkerLabelSortingOption));
    setContextMenuItems(
        contextMenuItems()
        & ~(SelectTextDataToClipboardItem | SelectTextDataToFileItem | SsTableItem));
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    setInitialXInterval();
    HelpMapper::setHelpId(this, HelpMapper::HelpId::LeakTestPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::LeakTestPlot);
}

LeaktestPlot::~LeaktestPlot() = default;

int LeaktestPlot::rtti() const
{
    return Rtti;
}

QString LeaktestPlot::plotName() const
{
    return QStringLiteral("LeakTest");
}

double LeaktestPlot::defaultTimeSpan() const
{
    return 30.0;
}

QwtText LeaktestPlot::defaultPlotTitle() const
{
    return QwtText(ScanPlotText::leakTest());
}

QwtText LeaktestPlot::defaultAxisTitle(int axis) const
{
    // In any other mode this logs an error and returns an empty title, so callers get no wording
    // for the axis.
    if (!m_pvstData || m_pvstData->dataMode() != LeakTestMode) {
        qCritical().noquote() << "Incorrect mode"
                              << (m_pvstData ? m_pvstData->modeName() : QString())
                              << "for LeakTest";
        return QwtText();
    }
    const MultiMassCfg *cfg = m_pvstData->multiMassCfg();
    if (!cfg)
        return QwtText();
    // Starts from the base title to keep its style; axes other than the left one are returned
    // unchanged.
    QwtText title = PvstPlot::defaultAxisTitle(axis);
    if (axis == QwtPlot::yLeft) {
        const bool leakRate = cfg->leakUnit() == LeakRateUnit;
        // The leak rate is tested first, so it wins even if the data unit is ampere.
        const QString quantity = leakRate          ? ScanPlotText::leakRate()
            : m_pvstData->dataUnit() == AmpereUnit ? ScanPlotText::ionCurrent()
                                                   : ScanPlotText::partialPressure();
        QString unit = m_pvstData->dataUnitName();
        if (leakRate)
            unit += QStringLiteral("*L/s");
        title.setText(QStringLiteral("%1 (%2)").arg(quantity, unit));
    }
    return title;
}

void LeaktestPlot::changeDataUnit(int oldUnit, int newUnit)
{
    if (!m_pvstData || m_pvstData->dataMode() != LeakTestMode || !m_pvstData->multiMassCfg())
        return;
    if (m_pvstData->multiMassCfg()->leakUnit() != LeakRateUnit) {
        PvstPlot::changeDataUnit(oldUnit, newUnit);
        return;
    }
    QwtText title = axisTitle(QwtPlot::yLeft);
    QString text = title.text();
    // Replaces only the exact old unit in brackets with its suffix, so a title the user has
    // reworded without it stays as it is.
    text.replace(QStringLiteral("(%1*L/s)").arg(pressureUnitNames.value(oldUnit)),
                 QStringLiteral("(%1*L/s)").arg(pressureUnitNames.value(newUnit)));
    title.setText(text);
    setAxisTitle(QwtPlot::yLeft, title);
    // This branch does not call the base method, so it prepares the data for the scale and
    // repaints by itself.
    prepareDataForLogScale(isLogScale());
    replot();
}

void LeaktestPlot::curveIds(QList<int> &primaryIds, QList<int> &secondaryIds)
{
    PvstPlot::curveIds(primaryIds, secondaryIds);
    // Emptying the list keeps auxiliary columns out of the auto-saved file, since autoSaveStart
    // takes its ids from here.
    secondaryIds.clear();
}

void LeaktestPlot::reset(bool full)
{
    PvstPlot::reset(full);
    // Takes the present axis title and swaps only its text, so the style is kept while the wording
    // follows the current leak unit.
    QwtText title = axisTitle(QwtPlot::yLeft);
    title.setText(defaultAxisTitle(QwtPlot::yLeft).text());
    setAxisTitle(QwtPlot::yLeft, title);
}
