/*
 * Plots derived pressures against time and lets the user pick scans from them for analysis.
 * Signals from the step data add and remove curves, and refresh() then brings samples, scrolling
 * and markers up to date before one replot. A selection is either the selection marker, for one
 * scan, or a rubber band, for a range; setting one clears the other, and neither can be started by
 * the user during a run. exportScansToAnalysis() turns the selection into sample indexes and sends
 * them to the step data by signal.
 */
#include "DerivedPvstPlot.h"

#include "PlotDataBuffer.h"
#include "ScanPlotTables.h"

#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include "ColorUtility.h"
#include "SampleSearch.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTimer>

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>

#include <cmath>

using namespace Graphora::Internal;

namespace {

// Gives null for a curve of another class, so callers must test the result before using the signal
// id or scale factor.
PlotDataCurve *asDataCurve(QwtPlotCurve *curve)
{
    return dynamic_cast<PlotDataCurve *>(curve);
}

} // namespace

DerivedPvstPlot::DerivedPvstPlot(SpectrumStepData *stepData, QWidget *parent)
    : AbstractPvsTPlot(stepData, true, parent)
    , m_spectrumData(stepData)
{
    setSubTitle(ScanPlotText::derivedPvst());
    QwtText plotTitle = title();
    plotTitle.setText(subTitle());
    setTitle(plotTitle);

    m_scansPicker
        = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPlotPicker::RectRubberBand,
                            QwtPicker::AlwaysOff, canvas());
    m_scansPicker->setStateMachine(new QwtPickerDragRectMachine());
    m_scansPicker->setRubberBandPen(QPen(PlotDefault::AltPickerRubberBandPenColor));
    // A band is dragged with Shift and the right button, which leaves the plain left click to
    // onMouseLeftClicked().
    m_scansPicker->setMousePattern(QwtEventPattern::MouseSelect1, Qt::RightButton,
                                   Qt::ShiftModifier);
    // Key_unknown takes the place of Qwt's default select key, Return, so that the keyboard cannot
    // start a drag; keyPressEvent() uses Return to clear the band.
    m_scansPicker->setKeyPattern(QwtEventPattern::KeySelect1, Qt::Key_unknown, Qt::NoModifier);
    m_scansPicker->setEnabled(true);

    m_bandRubber = new QRubberBand(QRubberBand::Rectangle, canvas());
    QPalette palette = m_bandRubber->palette();
    palette.setBrush(QPalette::All, QPalette::Highlight,
                     QBrush(PlotDefault::SelectionMarkerLabelBgColor));
    m_bandRubber->setPalette(palette);
    m_bandRubber->setGeometry(QRect());

    // createActions() makes the analysis action only while this flag is set.
    setContextMenuItems(contextMenuItems() | AnalyzeScanItem);

    connect(m_scansPicker, qOverload<const QRectF &>(&QwtPlotPicker::selected), this,
            &DerivedPvstPlot::displaySelectedBand);
    // Qwt emits this as soon as a drag puts down its first point, so the selection marker goes
    // before the band is complete.
    connect(m_scansPicker, &QwtPicker::appended, this,
            [this](const QPoint &) { onScansPickerAppended(QPointF()); });
    if (m_spectrumData) {
        connect(m_spectrumData, &SpectrumStepData::derivedPvstAppended, this,
                &DerivedPvstPlot::onDerivedPvstAppended);
        connect(m_spectrumData, &SpectrumStepData::derivedPvstRemoved, this,
                &DerivedPvstPlot::onDerivedPvstRemoved);
        connect(m_spectrumData, &BaseStepData::displaySelectionRequested, this,
                &DerivedPvstPlot::onDisplaySelectionMarkerRequested);
        // Selection runs both ways: a sample picked here goes to the step data, whose
        // displaySelectionRequested moves the marker through onDisplaySelectionMarkerRequested().
        connect(this, &CurvePlot::sampleSelected, m_spectrumData,
                &SpectrumStepData::selectScanSpectrumData);
        connect(this, &DerivedPvstPlot::analysisScansSelected, m_spectrumData,
                &SpectrumStepData::analysisScansSelected);
    }
    HelpMapper::setHelpId(this, HelpMapper::HelpId::DerivedPvstPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::DerivedPvstPlot);
}

DerivedPvstPlot::~DerivedPvstPlot()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(canvas());
}

int DerivedPvstPlot::rtti() const
{
    return Rtti;
}

QString DerivedPvstPlot::plotName() const
{
    return QStringLiteral("DerivedPvsT");
}

QwtText DerivedPvstPlot::defaultPlotTitle() const
{
    QwtText title = AbstractPvsTPlot::defaultPlotTitle();
    title.setText(tr("Derived Pressure vs. Time"));
    return title;
}

void DerivedPvstPlot::emitFirstCurveAddedLater()
{
    // Callers test for an empty plot before they add the curve. The zero timer delays the signal
    // until control returns to the event loop, when the curve is already in place, and drops it if
    // the plot is destroyed first.
    QTimer::singleShot(0, this, &DerivedPvstPlot::firstCurveAdded);
}

// Takes the last series in the derived data as the new one, so the series must be stored before
// the signal is emitted.
void DerivedPvstPlot::onDerivedPvstAppended(double scalingFactor,
                                            const KvbQtPlot::CurveAttributes &attributes)
{
    if (!m_spectrumData || m_spectrumData->derivedData().series.isEmpty())
        return;
    if (curves().isEmpty())
        emitFirstCurveAddedLater();
    const MultiPvstData &derived = m_spectrumData->derivedData();
    const PvstSeries *series = derived.series.last();
    // The curve is given the addresses of the step's times and values, not a list of its own.
    auto *curve = new PlotDataCurve(series->name, &derived.times, &series->values);
    // Clamp, floor and scale factor are set ahead of updateSamples(), so the first samples are
    // already built with them.
    curve->clampToFloor = isLogScale();
    curve->floor = logScaleMinY();
    curve->scaleFactor = scalingFactor;
    curve->updateSamples();

    // Without a valid colour the first curve gets the chart colour and a later one the complement
    // of the curve before it. This must run before appendCurve(), or last() would be the new curve
    // itself.
    QColor color = attributes.lineColor;
    if (!color.isValid())
        color = curves().isEmpty()
            ? PlotDefault::ChartColor
            : ColorUtility::getComplementColor(curves().last()->pen().color());
    QPen pen;
    // Style 0 is accepted as given, and only a negative one means unset; for the width, anything
    // below 1 means unset.
    pen.setStyle(
        Qt::PenStyle(attributes.lineStyle >= 0 ? attributes.lineStyle : PlotDefault::PenStyle));
    pen.setWidth(attributes.lineWidth >= 1 ? attributes.lineWidth : penWidth());
    pen.setColor(color);
    curve->setPen(pen);
    curve->setSymbol(createSymbol(attributes));
    // textDataHeader() reads this id back to match the curve with the requested masses.
    curve->setAttribute(PlotDataCurve::SignalIdKey, series->mass);
    appendCurve(curve, true);
    setLegend(curve);
    refresh();
}

void DerivedPvstPlot::onDerivedPvstRemoved(int mass, const QString &title)
{
    removeCurveById(mass, title);
    // Hidden curves do not count: once no visible curve is left, a band or marker would have
    // nothing to refer to.
    if (!isAnyCurveVisible()) {
        clearBand();
        clearSelectionMarker();
    }
    refresh();
}

void DerivedPvstPlot::onSsChartAddRequested(int id, const KvbQtPlot::CurveAttributes &attributes)
{
    // Both lists are checked before the base class adds anything, because afterwards the plot
    // would no longer look empty.
    if (curves().isEmpty() && secondaryCurves().isEmpty())
        emitFirstCurveAddedLater();
    AbstractPvsTPlot::onSsChartAddRequested(id, attributes);
}

void DerivedPvstPlot::onSsChartRemoveRequested(int id)
{
    AbstractPvsTPlot::onSsChartRemoveRequested(id);
    // Total pressure is drawn among the primary curves on the left axis, so removing it can leave
    // no curve to select from. Other auxiliary signals do not affect the selection.
    if (id == AuxSignal_TotalPressure && !isAnyCurveVisible()) {
        clearBand();
        clearSelectionMarker();
    }
}

void DerivedPvstPlot::onDisplaySelectionMarkerRequested(int sampleIndex)
{
    // A negative x means that no sample is marked; a request from the step data moves an existing
    // marker but does not create one.
    if (m_selectionMarker->xValue() >= 0.0) {
        displaySelectionMarker(sampleIndex);
        replot();
    }
}

// Band

QRect DerivedPvstPlot::bandGeometry() const
{
    return m_bandRubber->geometry();
}

bool DerivedPvstPlot::hasBand() const
{
    // clearBand() leaves an empty rectangle of width 0, which fails the width test as well as the
    // visibility test.
    return m_bandRubber->isVisible() && m_bandRubber->geometry().width() >= 1;
}

void DerivedPvstPlot::clearBand()
{
    m_bandRubber->setGeometry(QRect());
    m_bandRubber->hide();
}

void DerivedPvstPlot::displaySelectedBand(const QRectF &rect)
{
    // A null rectangle has neither width nor height, as after a click without a drag. One with
    // width but no height passes, which Ctrl+A relies on.
    if (rect.isNull() || !isAnyCurveVisible() || isRunning())
        return;
    // Only the horizontal range counts; the band spans the full canvas height. Edges are rounded
    // to whole pixels, so 120.6 becomes 121, and normalized() puts them in order if they come out
    // reversed.
    const int x1 = int(transform(QwtPlot::xBottom, rect.left()) + 0.5);
    const int x2 = int(transform(QwtPlot::xBottom, rect.right()) + 0.5);
    m_bandRubber->setGeometry(QRect(QPoint(x1, 0), QPoint(x2, canvas()->height())).normalized());
    m_bandRubber->show();
    clearSelectionMarker();
}

void DerivedPvstPlot::onScansPickerAppended(const QPointF &)
{
    clearSelectionMarker();
}

void DerivedPvstPlot::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier
        && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        clearBand();
    } else if (key == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        // Ctrl+A takes the time range of the first visible curve that has data. The extra 1.0
        // keeps the rectangle from being null with a single sample: at 7.3 both ends round to 7,
        // and the band runs from 7 to 8.
        for (QwtPlotCurve *curve : std::as_const(curves())) {
            if (!curve->isVisible() || curve->dataSize() == 0)
                continue;
            const double t0 = std::round(curve->sample(0).x());
            const double t1 = std::round(curve->sample(int(curve->dataSize()) - 1).x());
            displaySelectedBand(QRectF(QPointF(t0, 0.0), QPointF(t1 + 1.0, 0.0)));
            break;
        }
    }
    // The base class gets the event in every case, including the keys handled above.
    AbstractPvsTPlot::keyPressEvent(event);
}

void DerivedPvstPlot::onMouseLeftClicked(QMouseEvent *event)
{
    // A click drops the band even during a run; only the new selection needs a visible curve and a
    // finished run.
    clearBand();
    if (isAnyCurveVisible() && !isRunning())
        selectSample(int(event->position().x()));
}

bool DerivedPvstPlot::hasSelection() const
{
    return (m_selectionMarker->isVisible() && m_selectionMarker->xValue() >= 0.0) || hasBand();
}

void DerivedPvstPlot::exportScansToAnalysis()
{
    if (curves().isEmpty())
        return;
    const QwtPlotCurve *first = curves().first();
    // The marker takes precedence over the band. It stands for one scan, sent with -1 as the upper
    // index, and nothing is sent if its x matches no sample.
    if (m_selectionMarker->isVisible() && m_selectionMarker->xValue() >= 0.0) {
        const int index = findSampleIndex(first->data(), m_selectionMarker->xValue());
        if (index >= 0)
            Q_EMIT analysisScansSelected(index, -1);
        return;
    }
    if (!hasBand()) {
        Prompts::Confirmation warning;
        warning.title = tr("Warning");
        warning.text = tr("No scans is exported to Scan Analysis");
        Prompts::confirm(this, warning);
        return;
    }
    // The band is held in pixels, so its edges are converted back to times and each snaps to the
    // nearest sample. With samples at 0, 10, 20 and 30, a band from 12 to 27 gives indexes 1 and
    // 3, and one from 12 to 14 gives 1 twice. The binary search needs the times in ascending
    // order.
    const QRect band = m_bandRubber->geometry();
    const double left = invTransform(QwtPlot::xBottom, band.left());
    const double right = invTransform(QwtPlot::xBottom, band.right());
    const int lower = findNearestSampleIndex(first->data(), left, BinarySearch);
    const int upper = findNearestSampleIndex(first->data(), right, BinarySearch);
    Q_EMIT analysisScansSelected(lower, upper);
}

void DerivedPvstPlot::createActions()
{
    AbstractPvsTPlot::createActions();
    if (!(contextMenuItems() & AnalyzeScanItem)) {
        // The null test in the next branch keeps repeated calls from creating a second action.
        removeAction(m_analyzeScanAct);
    } else if (!m_analyzeScanAct) {
        m_analyzeScanAct = new QAction(tr("Analyze Selected Scan(s)"), this);
        m_analyzeScanAct->setObjectName(QStringLiteral("analyzeScanAct"));
        m_analyzeScanAct->setStatusTip(tr("Exporting selected scan(s) to Scan Analysis"));
        connect(m_analyzeScanAct, &QAction::triggered, this,
                &DerivedPvstPlot::exportScansToAnalysis);
    }
}

void DerivedPvstPlot::appendContextMenu(QMenu &menu)
{
    AbstractPvsTPlot::appendContextMenu(menu);
    if (!m_analyzeScanAct)
        return;
    menu.addSeparator();
    menu.addAction(m_analyzeScanAct);
    // Set each time the menu is built, because selection and run state change between openings.
    m_analyzeScanAct->setEnabled(hasSelection() && !isRunning());
}

// Refresh

void DerivedPvstPlot::refresh()
{
    // Samples come first, since scrolling and markers both work from the newest one. The false
    // passed to autoScrollTo() leaves the drawing to the single replot() at the end.
    const QPointF lastSample = updatePrimarySamples();
    if (isAutoScroll() && isRunning() && !curves().isEmpty() && curves().last()->dataSize() > 0) {
        const QwtPlotCurve *last = curves().last();
        autoScrollTo(last->sample(int(last->dataSize()) - 1).x(), false);
    }
    followNewestSample(lastSample);
    replot();
}

void DerivedPvstPlot::updateData()
{
    const int total = int(curves().size() + secondaryCurves().size());
    if (total == 0)
        return;
    const int rows = m_spectrumData ? int(m_spectrumData->derivedData().times.size()) : 0;
    // Work is skipped when neither the row count nor the number of curves has changed. Only one
    // count is stored per call: if rows go from 50 to 51 while curves go from 2 to 3, this call
    // stores 51, the next stores 3 and refreshes again, and the one after returns early.
    if (rows != m_lastRowCount) {
        m_lastRowCount = rows;
    } else if (total == m_lastCurveCount) {
        return;
    } else {
        m_lastCurveCount = total;
    }
    updateSecondaryCurves();
    refresh();
}

void DerivedPvstPlot::reset(bool full)
{
    AbstractPvsTPlot::reset(full);
    // The band goes because its pixel edges belong to the scale before the reset.
    clearBand();
    updateData();
    updateLayout();
}

void DerivedPvstPlot::textDataHeader(const QList<int> &massIds, const QList<int> &auxIds,
                                     QStringList &lines)
{
    const MassRangeCfg *cfg = m_spectrumData ? m_spectrumData->massRangeCfg() : nullptr;
    // Without a mass range or outside a spectrum mode, lines is left untouched.
    if (!cfg || !isSpectrumMode(m_spectrumData->dataMode()))
        return;
    appendHeaderIntro(lines);
    lines << tr("Scan Rate, %1, AMU/s").arg(QString::number(cfg->scanRate(), 'f', 2));
    appendInstrumentLines(cfg->detectorName(), auxIds, lines);

    const auto cell = &AbstractPvsTPlot::headerCell;
    lines << QStringLiteral("%1  %2  %3")
                 .arg(cell(tr("Mass,")), cell(tr("Name,")), cell(tr("Scaling Factor")));
    // Rows follow the order of the curves, not of massIds. A curve that is no PlotDataCurve, or
    // whose id was not asked for, is left out.
    for (QwtPlotCurve *curve : curves()) {
        const PlotDataCurve *data = asDataCurve(curve);
        const int id = data ? data->attribute(PlotDataCurve::SignalIdKey).toInt() : 0;
        if (!data || !massIds.contains(id))
            continue;
        lines << QStringLiteral("%1  %2  %3")
                     .arg(cell(QString::number(id) + QLatin1Char(',')),
                          cell(curve->title().text() + QLatin1Char(',')),
                          cell(QString::number(data->scaleFactor, 'f', 2)));
    }
    // Two empty lines close the header and set it apart from whatever is appended next.
    lines << QString() << QString();
}
