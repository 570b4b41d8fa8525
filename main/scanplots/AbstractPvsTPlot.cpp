/*
 * Plots the signals of one scan step against time, with pressures or ion currents on the left axis
 * and auxiliary signals on the right. The left curves are kept by the base class; the right ones
 * are kept here in m_secondaryCurves, with a marker for each at the same index in
 * m_secondaryMarkers. Requests to add or remove an auxiliary curve arrive as signals of the step
 * data, and curves are then found again by the signal id stored on them. Each change to the right
 * curves ends in updateRightAxis, because the first of them decides the axis title. The step data,
 * the host and the preferences may each be null, and most methods test for that before using them.
 */
#include "AbstractPvsTPlot.h"

#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "PlotTitleLength.h"
#include "RightAxisTools.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"
#include "TrendFollow.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "foundation/ToolTipText.h"
#include "instrument/RgaZ20Params.h"
#include "scan/ScanDataManager.h"
#include "scan/StepData.h"

#include "PlotSettingsDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <qwt_legend.h>
#include <qwt_legend_data.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <algorithm>

namespace {

// The dataUnit() value at which the left axis is titled as an ion current instead of a partial
// pressure.
constexpr int AmpereUnit = 4;

// Gives null for a null curve and for one of another class, so callers test the result or pass it
// to signalId, which accepts null.
PlotDataCurve *asDataCurve(QwtPlotCurve *curve)
{
    return dynamic_cast<PlotDataCurve *>(curve);
}

// The signal id of a data curve; 0 when it has none.
int signalId(const PlotDataCurve *curve)
{
    // As 0 also stands for a missing id, code that looks for a given id tests the attribute with
    // isValid() before comparing; otherwise a search for 0 would match curves without an id.
    const QVariant id = curve ? curve->attribute(PlotDataCurve::SignalIdKey) : QVariant();
    return id.isValid() ? id.toInt() : 0;
}

// Each attribute falls back on its own, so a request may set the colour and leave the rest open. A
// lineStyle of -1 gives the default style, but 0 is taken as a real choice (Qt::NoPen, no line); a
// lineWidth of 0 gives defaultWidth.
QPen curvePen(const KvbQtPlot::CurveAttributes &attributes, int defaultWidth,
              const QColor &defaultColor)
{
    QPen pen;
    pen.setStyle(
        Qt::PenStyle(attributes.lineStyle >= 0 ? attributes.lineStyle : PlotDefault::PenStyle));
    pen.setWidth(attributes.lineWidth >= 1 ? attributes.lineWidth : defaultWidth);
    pen.setColor(attributes.lineColor.isValid() ? attributes.lineColor : defaultColor);
    return pen;
}

} // namespace

AbstractPvsTPlot::AbstractPvsTPlot(BaseStepData *stepData, bool withLegend, QWidget *parent)
    : TimeCurvePlot(parent)
    , m_stepData(stepData)
{
    // The masks change single bits and keep the other options the base class has set: the chart
    // colour option is taken out and the line width option is added.
    setCustomPlotOptions((customPlotOptions() & ~ChartColorOption) | ApplyLineWidthOption);
    setContextMenuItems(contextMenuItems() | SelectTextDataToClipboardItem
                        | SelectTextDataToFileItem | MassTableItem | SsTableItem);

    // m_stepData is already set by the initialiser list, so the title can name its unit. A virtual
    // call made in a constructor does not reach a subclass, so a subclass with its own title has
    // to set it itself.
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    setAxisAutoScale(QwtPlot::yRight);

    m_rightZoomPicker = RightAxisTools::createZoomPicker(this);
    m_rightPanner = RightAxisTools::createPanner(this);

    if (withLegend)
        enableLegend(QwtPlot::BottomLegend);
    // A logarithmic axis cannot start at zero or below, so only a positive minimum is passed on.
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    ScanPlotHost *host = ScanPlotHost::instance();
    // Without a host there are no preferences; the pointer then stays null and the later uses skip
    // their work.
    m_preferences = host ? host->preferences() : nullptr;
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);

    connect(m_rightZoomPicker, qOverload<const QRectF &>(&QwtPlotPicker::selected), this,
            &AbstractPvsTPlot::yRightZoomInBox);
    // A plot without step data is allowed. It gets no unit, scaling or chart requests, and the
    // methods that add curves return without adding one.
    if (m_stepData) {
        connect(m_stepData, &BaseStepData::dataUnitChanged, this,
                &AbstractPvsTPlot::changeDataUnit);
        connect(m_stepData, &BaseStepData::scalingFactorChanged, this,
                &AbstractPvsTPlot::changeDataScalingFactor);
        connect(m_stepData, &BaseStepData::ssChartAddRequested, this,
                &AbstractPvsTPlot::onSsChartAddRequested);
        connect(m_stepData, &BaseStepData::ssChartRemoveRequested, this,
                &AbstractPvsTPlot::onSsChartRemoveRequested);
    }
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &AbstractPvsTPlot::applyPlotPrefs);
}

AbstractPvsTPlot::~AbstractPvsTPlot()
{
    // Items attached to the plot go with it.
    m_secondaryCurves.clear();
    m_secondaryMarkers.clear();
}

// Preferences

void AbstractPvsTPlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    // Every preference group but the peak label is followed; the mask takes that one bit out of
    // the full set.
    followPlotPrefs(*this, m_followedPrefs, prefs, PlotPrefAll & ~PlotPrefPeakLabel);
}

void AbstractPvsTPlot::reapplyPlotPrefs()
{
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);
}

// Titles and units

QwtText AbstractPvsTPlot::defaultAxisTitle(int axis) const
{
    // Starts from the base class's title and replaces the text alone, so any font or colour that
    // title carries is kept.
    QwtText title = TimeCurvePlot::defaultAxisTitle(axis);
    if (axis == QwtPlot::yLeft) {
        const bool amps = m_stepData && m_stepData->dataUnit() == AmpereUnit;
        title.setText(QStringLiteral("%1 (%2)").arg(
            amps ? ScanPlotText::ionCurrent() : ScanPlotText::partialPressure(),
            m_stepData ? m_stepData->dataUnitName() : QString()));
    } else if (axis == QwtPlot::yRight) {
        title.setText(rightAxisTitleText());
    }
    return title;
}

QString AbstractPvsTPlot::rightAxisTitleText() const
{
    return rightAxisTitle(true);
}

// An analog input's name and unit from a file may be of any length: the
// title shows each of them as long as the I/O set-up takes (cut), so that it
// never wraps into columns that narrow the canvas; else whole.
QString AbstractPvsTPlot::rightAxisTitle(bool cut) const
{
    if (m_secondaryCurves.isEmpty())
        return QString();
    // The curve added first names the axis for all of them: with a temperature curve added before
    // a voltage curve, the axis shows the temperature title until the temperature curve is
    // removed.
    const int id = signalId(asDataCurve(m_secondaryCurves.first()));
    switch (id) {
    case AuxSignal_RtdTemperature:
    case AuxSignal_FlangeTemperature:
        if (!auxCmdText.isEmpty())
            return tr("Intensity");
        return tr("Temperature (%1)").arg(QStringLiteral("°C"));
    case AuxSignal_AnalogInVoltage:
    case AuxSignal_AnalogInCurrent: {
        QString label = analogInputLabel(id);
        const AnalogInMap *map = !m_stepData  ? nullptr
            : id == AuxSignal_AnalogInVoltage ? m_stepData->analogInVoltageMap()
                                              : m_stepData->analogInCurrentMap();
        // Without an enabled map the label gives way to a generic word, while the unit is still
        // used. With the unit "V", an enabled input labelled "Gauge" reads "Gauge (V)" and a
        // disabled one reads "Voltage (V)"; with an empty unit the brackets are dropped.
        if (!map || !map->enabled)
            label = id == AuxSignal_AnalogInVoltage ? tr("Voltage") : tr("Current");
        QString unit = analogInputUnit(id);
        if (cut) {
            label = PlotTitleLength::shown(label);
            unit = PlotTitleLength::shown(unit);
        }
        return unit.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(label, unit);
    }
    case AuxSignal_GpioInput:
        return tr("Binary");
    default:
        return QString();
    }
}

// Other ids, and a plot without step data, get the fallback text, so the result is not tied to a
// curve being shown.
QString AbstractPvsTPlot::analogInputLabel(int id) const
{
    if (m_stepData && id == AuxSignal_AnalogInVoltage)
        return m_stepData->analogInVoltageLabel(false);
    if (m_stepData && id == AuxSignal_AnalogInCurrent)
        return m_stepData->analogInCurrentLabel(false);
    return tr("Unknown Analog Input");
}

QString AbstractPvsTPlot::analogInputUnit(int id) const
{
    if (m_stepData && id == AuxSignal_AnalogInVoltage)
        return m_stepData->analogInVoltageUnit();
    if (m_stepData && id == AuxSignal_AnalogInCurrent)
        return m_stepData->analogInCurrentUnit();
    return QString();
}

// When auxCmdText is set, the flange temperature signal goes by that text as its name and has no
// unit. Total pressure takes the unit of the step data, and ids not listed here give an empty
// string.
QString AbstractPvsTPlot::auxUnitText(int id) const
{
    switch (id) {
    case AuxSignal_RtdTemperature:
        return QString::fromLatin1(ScanPlotText::temperatureUnit);
    case AuxSignal_FlangeTemperature:
        return auxCmdText.isEmpty() ? QString::fromLatin1(ScanPlotText::temperatureUnit)
                                    : QString();
    case AuxSignal_AnalogInVoltage:
    case AuxSignal_AnalogInCurrent:
        return analogInputUnit(id);
    case AuxSignal_TotalPressure:
        return m_stepData ? m_stepData->dataUnitName() : QString();
    default:
        return QString();
    }
}

// auxCmdText, when set, takes the place of the flange temperature's name, as it does for the title
// of a newly added curve.
QString AbstractPvsTPlot::auxName(int id) const
{
    if (id == AuxSignal_FlangeTemperature && !auxCmdText.isEmpty())
        return auxCmdText;
    if (id == AuxSignal_AnalogInVoltage || id == AuxSignal_AnalogInCurrent)
        return analogInputLabel(id);
    return AuxSignals::name(id);
}

// Edits the title in place, so words the user has put there survive a change between pressure
// units: with units named Torr and mbar, "Chamber (Torr)" becomes "Chamber (mbar)". The brackets
// belong to the searched text, so that a short unit name is not replaced inside a word.
void AbstractPvsTPlot::changeDataUnit(int oldUnit, int newUnit)
{
    const QString oldText = QStringLiteral("(%1)").arg(pressureUnitNames.value(oldUnit));
    const QString newText = QStringLiteral("(%1)").arg(pressureUnitNames.value(newUnit));
    QwtText title = axisTitle(QwtPlot::yLeft);
    QString text = title.text();
    text.replace(oldText, newText, Qt::CaseSensitive);
    // Coming from amperes, the title is rebuilt only if it still holds the ion current wording;
    // another title keeps its words and has just the unit replaced.
    if (oldUnit == AmpereUnit && text.contains(ScanPlotText::ionCurrent()))
        text = QStringLiteral("%1 %2").arg(ScanPlotText::partialPressure(), newText);
    // Going to amperes replaces the whole title, whatever it said before.
    if (newUnit == AmpereUnit)
        text = QStringLiteral("%1 %2").arg(ScanPlotText::ionCurrent(), newText);
    title.setText(text);
    setAxisTitle(QwtPlot::yLeft, title);
    // Passing the current state repeats the preparation without switching the scale. It runs
    // before the markers and the replot, so both see its result.
    prepareDataForLogScale(isLogScale());
    refreshMarkers();
    replot();
}

// A curve's signal id is compared with the mass, and the first match ends the search. Only the
// base class's curves are looked at, so the right axis curves keep their scaling.
void AbstractPvsTPlot::changeDataScalingFactor(int mass, double scalingFactor)
{
    for (QwtPlotCurve *curve : std::as_const(curves())) {
        PlotDataCurve *data = asDataCurve(curve);
        if (data && data->attribute(PlotDataCurve::SignalIdKey).isValid()
            && signalId(data) == mass) {
            data->setScalingFactor(scalingFactor);
            break;
        }
    }
    replot();
}

// Only the base class's curves are prepared, as the right axis stays linear when the left one
// turns logarithmic.
void AbstractPvsTPlot::prepareDataForLogScale(bool on)
{
    TimeCurvePlot::prepareDataForLogScale(on);
    prepareCurvesForLogScale(curves(), on);
}

// Right axis

void AbstractPvsTPlot::setRightAxisEnabled(bool on)
{
    // The axis and its two mouse tools are switched together, so that the picker and the panner do
    // not act on an axis that is hidden.
    enableAxis(QwtPlot::yRight, on);
    m_rightZoomPicker->setEnabled(on);
    m_rightPanner->setEnabled(on);
}

// Must run after each change to m_secondaryCurves: the list decides whether the axis is needed,
// and its first entry decides the title.
void AbstractPvsTPlot::updateRightAxis()
{
    RightAxisTools::updateAxis(*this, !m_secondaryCurves.isEmpty());
    QString toolTip;
    if (!m_secondaryCurves.isEmpty()) {
        // Recomputed on every change: the first curve decides, and it may
        // differ from the one the axis was shown for.
        QwtText title = axisTitle(QwtPlot::yRight);
        const QString text = rightAxisTitleText();
        // The title is set only when its text differs, which spares the axis a needless update.
        if (title.text() != text) {
            title.setText(text);
            setAxisTitle(QwtPlot::yRight, title);
        }
        // The tool tip is filled only when the title on the axis was cut. Otherwise it stays
        // empty, and setting it below clears one left from an earlier curve.
        const QString whole = rightAxisTitle(false);
        if (whole != text)
            toolTip = ToolTipText::readable(whole);
    }
    axisWidget(QwtPlot::yRight)->setToolTip(toolTip);
}

// A replot is requested only if the zoom reports that it took effect.
void AbstractPvsTPlot::yRightZoomInBox(const QRectF &rect)
{
    if (RightAxisTools::zoomInBox(*this, rect))
        replotLater();
}

void AbstractPvsTPlot::zoomFullScale()
{
    // Undoes a zoom made through yRightZoomInBox, before the base class resets the axes it
    // handles.
    setAxisAutoScale(QwtPlot::yRight);
    TimeCurvePlot::zoomFullScale();
}

void AbstractPvsTPlot::toggleDragZoom(bool on)
{
    // The picker of the right axis gets the opposite state of the drag zoom, so that one mouse
    // drag does not drive both.
    m_rightZoomPicker->setEnabled(!on);
    TimeCurvePlot::toggleDragZoom(on);
}

// Curves

bool AbstractPvsTPlot::isRunning() const
{
    if (!m_stepData)
        return false;
    // The state is read from the step data's QObject parent. If that is not a ScanDataManager, the
    // cast gives null and the plot counts as not running.
    const auto *manager = qobject_cast<const ScanDataManager *>(m_stepData->parent());
    return manager && manager->isRunning();
}

// Searches the left curves first, then the right ones, and returns the first match or null. An
// empty title matches any title; a given one must match exactly along with the id.
QwtPlotCurve *AbstractPvsTPlot::findCurve(int id, const QString &title) const
{
    const auto matches = [&](QwtPlotCurve *curve) {
        const PlotDataCurve *data = asDataCurve(curve);
        return data && data->attribute(PlotDataCurve::SignalIdKey).isValid() && signalId(data) == id
            && (title.isEmpty() || curve->title().text() == title);
    };
    for (QwtPlotCurve *curve : curves()) {
        if (matches(curve))
            return curve;
    }
    for (QwtPlotCurve *curve : m_secondaryCurves) {
        if (matches(curve))
            return curve;
    }
    return nullptr;
}

void AbstractPvsTPlot::removeCurveById(int id, const QString &title)
{
    QwtPlotCurve *curve = findCurve(id, title);
    if (!curve)
        return;
    // The two kinds of curve have different owners: those in curves() are removed by the base
    // class, the others here together with their marker. The pointer must not be used afterwards.
    if (curves().contains(curve))
        removeCurve(curve);
    else
        removeSecondaryCurve(curve);
}

// Deletes the curve and the marker at the same index, so the two lists stay in step: removing
// entry 0 of two moves the other curve and its marker to index 0 together. A curve that is not in
// the list is left alone.
void AbstractPvsTPlot::removeSecondaryCurve(QwtPlotCurve *curve)
{
    const int i = int(m_secondaryCurves.indexOf(curve));
    if (i >= 0) {
        m_secondaryCurves.removeAt(i);
        curve->detach();
        delete curve;
        if (i < m_secondaryMarkers.size()) {
            QwtPlotMarker *marker = m_secondaryMarkers.takeAt(i);
            marker->detach();
            delete marker;
        }
    }
    // Comes after the removal, so that the title follows the curve which is now first, or the axis
    // learns that none is left.
    updateRightAxis();
}

// Rereads the series of the right axis curves. updatePrimarySamples does the matching work for the
// left ones, so a new cycle needs both.
void AbstractPvsTPlot::updateSecondaryCurves()
{
    for (QwtPlotCurve *curve : std::as_const(m_secondaryCurves)) {
        if (PlotDataCurve *data = asDataCurve(curve))
            data->updateSamples();
    }
}

// Picks the series that belongs to the id and passes its address on. The curve reads it again at
// each updateSamples(), so the step data must outlive the curve. Total pressure shares the unit of
// the left axis and goes there; the other signals go to the right axis. An id not listed adds
// nothing.
void AbstractPvsTPlot::onSsChartAddRequested(int id, const KvbQtPlot::CurveAttributes &attributes)
{
    if (m_stepData) {
        switch (id) {
        case AuxSignal_TotalPressure:
            addTotalPressureCurve(attributes);
            break;
        case AuxSignal_RtdTemperature:
            addSecondaryCurve(id, ScanPlotText::rtdTemperature(), &m_stepData->rtdTemperatures(),
                              attributes);
            break;
        case AuxSignal_FlangeTemperature:
            addSecondaryCurve(id,
                              auxCmdText.isEmpty() ? ScanPlotText::flangeTemperature() : auxCmdText,
                              &m_stepData->flangeTemperatures(), attributes);
            break;
        case AuxSignal_AnalogInVoltage:
            addSecondaryCurve(id, AuxSignals::name(id), &m_stepData->analogInVoltages(),
                              attributes);
            break;
        case AuxSignal_AnalogInCurrent:
            addSecondaryCurve(id, AuxSignals::name(id), &m_stepData->analogInCurrents(),
                              attributes);
            break;
        case AuxSignal_GpioInput:
            addSecondaryCurve(id, ScanPlotText::gpioInput(), &m_stepData->gpioInputs(), attributes);
            break;
        default:
            break;
        }
    }
    replotLater();
}

void AbstractPvsTPlot::onSsChartRemoveRequested(int id)
{
    // Mass curves have ids as well; this test keeps a request with such an id from removing one of
    // them.
    if (!AuxSignals::all().contains(id))
        return;
    // The empty title matters: an analog input's curve may bear a measurement name instead of the
    // signal's own name.
    removeCurveById(id, QString());
    replotLater();
}

void AbstractPvsTPlot::setLegend(QwtPlotCurve *curve)
{
    TimeCurvePlot::setLegend(curve);
    // The base class has to create the entry first. There is none when the plot was built without
    // a legend, and then no tool tip is set.
    QWidget *entry = plotLegend() ? plotLegend()->legendWidget(itemToInfo(curve)) : nullptr;
    if (!entry)
        return;
    // The entry shows a long title cut short: its tool tip has it whole.
    entry->setToolTip(PlotTitleLength::toolTip(curve->title().text()));
}

void AbstractPvsTPlot::addTotalPressureCurve(const KvbQtPlot::CurveAttributes &attributes)
{
    // A repeated request adds no second curve; the attributes it carries are then ignored.
    if (findCurve(AuxSignal_TotalPressure, ScanPlotText::totalPressure()) || !m_stepData)
        return;
    auto *curve = new PlotDataCurve(ScanPlotText::totalPressure(), m_stepData->times(),
                                    &m_stepData->totalPressures());
    // The floor has to be set before updateSamples(), so that the first samples are already built
    // for the current scale.
    curve->clampToFloor = isLogScale();
    curve->floor = logScaleMinY();
    curve->updateSamples();
    curve->setPen(curvePen(attributes, penWidth(), Qt::black));
    curve->setSymbol(createSymbol(attributes));
    // This id is what later lookups go by. Without it the curve could not be removed by id, and a
    // repeated request would add a duplicate.
    curve->setAttribute(PlotDataCurve::SignalIdKey, int(AuxSignal_TotalPressure));
    appendCurve(curve, true);
    setLegend(curve);
}

void AbstractPvsTPlot::addSecondaryCurve(int id, const QString &name, const QList<double> *series,
                                         const KvbQtPlot::CurveAttributes &attributes)
{
    // Looks for the id under any title, because the title may be replaced below and would then not
    // match the name passed in.
    if (findCurve(id, QString()) || !m_stepData)
        return;
    QString title = name;
    if (id == AuxSignal_AnalogInVoltage || id == AuxSignal_AnalogInCurrent) {
        const AnalogInMap *map = id == AuxSignal_AnalogInVoltage ? m_stepData->analogInVoltageMap()
                                                                 : m_stepData->analogInCurrentMap();
        // An enabled input with the measurement name "Gauge" gives a curve titled "Gauge"; if the
        // map is missing or disabled, or the name is empty, the passed name stays.
        if (map && map->enabled && !map->measName.isEmpty())
            title = map->measName;
    }
    // The right axis is linear: no floor.
    auto *curve = new PlotDataCurve(title, m_stepData->times(), series);
    curve->updateSamples();
    curve->setPen(curvePen(attributes, penWidth(), Qt::darkGray));
    curve->setSymbol(createSymbol(attributes));
    curve->setAttribute(PlotDataCurve::SignalIdKey, id);
    curve->setYAxis(QwtPlot::yRight);
    m_secondaryCurves.append(curve);
    curve->attach(this);

    // The new marker takes its colour and width from the data marker. It is appended in the same
    // call as its curve, which keeps the indices of the two lists equal.
    const QPen markerPen = m_dataMarker->linePen();
    QwtPlotMarker *marker
        = createMarker(markerPen.color(), markerPen.width(), true, QwtPlotMarker::NoLine);
    marker->setYAxis(QwtPlot::yRight);
    m_secondaryMarkers.append(marker);

    // Both lists are complete by now; updateRightAxis reads the first curve for its title.
    updateRightAxis();
    setLegend(curve);
}

bool AbstractPvsTPlot::editCurveAttributes(QwtPlotCurve *curve)
{
    const bool accepted = TimeCurvePlot::editCurveAttributes(curve);
    PlotDataCurve *data = asDataCurve(curve);
    if (!accepted || !data || !m_stepData)
        return accepted;
    // Sends out what the curve is drawn with after the dialog was accepted. The signal is emitted
    // on the step data, so whoever listens there learns of the change without knowing this plot.
    const KvbQtPlot::CurveAttributes attributes = drawnCurveAttributes(*curve);
    Q_EMIT m_stepData->curveAttributesChanged(signalId(data), attributes);
    return accepted;
}

// The argument is ignored. Curves go before the markers are hidden, and the time axis returns to
// its initial interval last.
void AbstractPvsTPlot::reset(bool)
{
    removeCurves();
    // Taking the last curve each time leaves the indices of the remaining pairs unchanged. Each
    // removal shortens the list by one, so the loop ends.
    while (!m_secondaryCurves.isEmpty())
        removeSecondaryCurve(m_secondaryCurves.last());
    hideAllMarkers();
    m_selectionMarker->hide();
    setInitialXInterval();
}

// While a scan runs, the key does nothing.
void AbstractPvsTPlot::selectSampleWithKey()
{
    if (!isRunning())
        TimeCurvePlot::selectSampleWithKey();
}

// Appends to both lists without clearing them, so callers pass empty ones. The primary ids come
// from the curves drawn, the secondary ones from the host's query options, whether or not a curve
// shows them.
void AbstractPvsTPlot::curveIds(QList<int> &primaryIds, QList<int> &secondaryIds)
{
    for (QwtPlotCurve *curve : std::as_const(curves())) {
        const int id = signalId(asDataCurve(curve));
        if (id > 0)
            primaryIds.append(id);
    }
    bool isZ20 = false;
    QSharedPointer<QMap<int, int>> options;
    queryableAuxIds(isZ20, options);
    if (!options)
        return;
    for (int id : AuxSignals::all()) {
        // QMap::value gives 0 for a missing key, so a signal that is not in the map is treated
        // like one that is switched off.
        if (options->value(id) == 0)
            continue;
        // Total pressure is accepted for any instrument, the other signals only for the Z20: with
        // total pressure and RTD temperature both switched on, another instrument yields total
        // pressure alone.
        if (id == AuxSignal_TotalPressure || isZ20)
            secondaryIds.append(id);
    }
}

// Without a host, isZ20 is false and options is null; curveIds then stops after the primary ids.
void AbstractPvsTPlot::queryableAuxIds(bool &isZ20, QSharedPointer<QMap<int, int>> &options) const
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const RgaParams *params = host ? host->rgaParams() : nullptr;
    isZ20 = params && params->rtti() == RgaZ20Params::Rtti;
    options = host ? host->ssQueryOpts() : nullptr;
}

// Actions and menu

void AbstractPvsTPlot::createActions()
{
    TimeCurvePlot::createActions();
    // Returns true only when it has just created the action. The callers connect on true alone, so
    // calling createActions again does not connect an action twice. If the menu bit is off, the
    // action is removed instead.
    const auto item = [this](int bit, QAction *&action, const QString &text, const char *objectName,
                             const QString &tip) -> bool {
        if (!(contextMenuItems() & bit)) {
            removeAction(action);
            return false;
        }
        if (action)
            return false;
        action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(objectName));
        action->setStatusTip(tip);
        return true;
    };
    if (item(SelectTextDataToClipboardItem, m_selectTextDataToClipboardAct,
             tr("Selective Text Data..."), "selectTextDataToClipboardAct",
             tr("Select data to copy to clipboard")))
        connect(m_selectTextDataToClipboardAct, &QAction::triggered, this,
                &AbstractPvsTPlot::selectTextDataToClipboard);
    if (item(SelectTextDataToFileItem, m_selectTextDataToFileAct, tr("Selective Text Data..."),
             "selectTextDataToFileAct", tr("Select data to export to file")))
        connect(m_selectTextDataToFileAct, &QAction::triggered, this,
                &AbstractPvsTPlot::selectTextDataToFile);
    if (item(MassTableItem, m_massTableAct, ScanPlotText::showMassTable(), "massTableAct",
             ScanPlotText::showMassTableTip())) {
        m_massTableAct->setCheckable(true);
        // toggled also fires when code changes the check mark, which is why the setters below go
        // through setCheckedQuietly.
        connect(m_massTableAct, &QAction::toggled, this, &AbstractPvsTPlot::massTableOptionToggled);
    }
    if (item(SsTableItem, m_ssTableAct, ScanPlotText::showSsTable(), "ssTableAct",
             ScanPlotText::showSsTableTip())) {
        m_ssTableAct->setCheckable(true);
        connect(m_ssTableAct, &QAction::toggled, this, &AbstractPvsTPlot::ssTableOptionToggled);
    }
}

void AbstractPvsTPlot::appendContextMenu(QMenu &menu)
{
    // The submenus are looked up by object name and must already be in the menu; if one is
    // missing, its action is left out. Both actions have the same text, and the submenu tells the
    // user which is which.
    if (m_selectTextDataToClipboardAct) {
        if (auto *sub = menu.findChild<QMenu *>(QStringLiteral("copyToClipboardMenu")))
            sub->addAction(m_selectTextDataToClipboardAct);
    }
    if (m_selectTextDataToFileAct) {
        if (auto *sub = menu.findChild<QMenu *>(QStringLiteral("exportToFileMenu")))
            sub->addAction(m_selectTextDataToFileAct);
    }
    // The separator is added only if at least one table action follows it.
    if (m_massTableAct || m_ssTableAct) {
        menu.addSeparator();
        if (m_massTableAct)
            menu.addAction(m_massTableAct);
        if (m_ssTableAct)
            menu.addAction(m_ssTableAct);
    }
}

// Changes the check mark without emitting toggled, so the slot that answers a user's click does
// not run. A null action is accepted, because the menu bits may leave it uncreated.
static void setCheckedQuietly(QAction *action, bool on)
{
    if (!action || action->isChecked() == on)
        return;
    const QSignalBlocker blocker(action);
    action->setChecked(on);
}

void AbstractPvsTPlot::setMassTableOptionChecked(bool on)
{
    setCheckedQuietly(m_massTableAct, on);
}

void AbstractPvsTPlot::setSsTableOptionChecked(bool on)
{
    setCheckedQuietly(m_ssTableAct, on);
}

// Dialogs

void AbstractPvsTPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    TimeCurvePlot::loadToPlotSettingDialog(dialog);
    // Set after the base class has filled the dialog, so that its values do not overwrite this
    // one.
    dialog.setApplyLineWidthToAll(true);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void AbstractPvsTPlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void AbstractPvsTPlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

// Cycle updates of the subclasses

QPointF AbstractPvsTPlot::updatePrimarySamples()
{
    return appendNewCurveSamples(curves());
}

void AbstractPvsTPlot::autoScrollTo(double t, bool replotAtMarkerEdge)
{
    scrollTimeAxisTo(*this, t, isSeriesMarkerAtEnd(), markerLabelWidth(QString()), replotAtMarkerEdge);
}

void AbstractPvsTPlot::followNewestSample(const QPointF &sample)
{
    // A sample of (0, 0) is taken to mean that there is no new one, and the markers stay where
    // they are. Otherwise they are shown at the right edge of the canvas with the sample's values.
    if (isSeriesMarkerAtEnd() && sample != QPointF(0.0, 0.0))
        displayMarkers(canvas()->contentsRect().right(), sample);
}

// Text header

void AbstractPvsTPlot::appendHeaderIntro(QStringList &lines) const
{
    // Needs step data, which is read without a test, whereas a missing host or missing instrument
    // parameters give "N/A" as the id.
    ScanPlotHost *host = ScanPlotHost::instance();
    const RgaParams *params = host ? host->rgaParams() : nullptr;
    lines << textFileHeader();
    lines << tr("RGA ID, %1").arg(params ? params->id() : tr("N/A"));
    lines << QString() << QString();
    // stepIndex() counts from 0 and the text from 1, so index 0 is written as step 1.
    lines << tr("Step Number, %1").arg(m_stepData->stepIndex() + 1);
    lines << tr("Scan Mode, %1").arg(m_stepData->modeName());
}

// The instrument's settings are listed only if its parameters are known, and the RTD line appears
// only if that signal is among auxIds. The two empty lines at the end set this block apart from
// what follows.
void AbstractPvsTPlot::appendInstrumentLines(const QString &detectorName, const QList<int> &auxIds,
                                             QStringList &lines) const
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const RgaParams *params = host ? host->rgaParams() : nullptr;
    lines << tr("Detector, %1").arg(detectorName);
    if (params)
        params->settingsReport(lines);
    if (auxIds.contains(AuxSignal_RtdTemperature))
        lines << tr("RTD Status, ") + (params ? params->rtdStatusText() : tr("N/A"));
    lines << QString() << QString();
}

QString AbstractPvsTPlot::headerCell(const QString &text)
{
    // A positive width pads on the left: "Time" gets 21 spaces before it. Text longer than 25
    // characters is not cut, so it pushes the following columns to the right.
    return QStringLiteral("%1").arg(text, 25);
}
