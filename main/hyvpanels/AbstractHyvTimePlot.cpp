/*
 * Draws the measurement history as curves over time, keeps title, markers and selection in step
 * with it, and writes it out as a text table. A curve is tied to its history series by the id
 * stored under MeasIdKey, which preferences, visibility lists and the table all use to find it.
 * New data enters through updateData(), which calls rebuildCurves() to append samples, scroll and
 * move the end markers, then renews the title. Selecting samples and live reading exclude each
 * other: while isReadActive() holds, clicks and keys select nothing and a visible selection marker
 * is cleared.
 */
#include "AbstractHyvTimePlot.h"

#include "HyvDataManager.h"
#include "HyvMeasData.h"
#include "HyvMeasIds.h"
#include "HyvTextExport.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "scan/ViewFileManager.h"
#include "scanplots/AbstractPvsTPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/PlotPrefAppliers.h"
#include "scanplots/TrendFollow.h"
#include "scanplots/TrendMarkers.h"

#include "NumberText.h"
#include "PlotSettingsDialog.h"
#include "TimeUtility.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

namespace {

const QString timeStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

PlotDataCurve *asDataCurve(QwtPlotCurve *curve)
{
    return dynamic_cast<PlotDataCurve *>(curve);
}

// Gives 0 for a curve that is no PlotDataCurve or has no id attribute, so callers take only ids
// above 0 as real measurements.
int measIdOf(const QwtPlotCurve *curve)
{
    const auto *data = dynamic_cast<const PlotDataCurve *>(curve);
    const QVariant id = data ? data->attribute(AbstractHyvTimePlot::MeasIdKey) : QVariant();
    return id.isValid() ? id.toInt() : 0;
}

// QPen comparison includes cap and join style. Building pens here both for new curves and for
// preference changes lets applyCurvesPrefs() recognize an unchanged pen.
QPen attributesPen(const KvbQtPlot::CurveAttributes &attributes)
{
    QPen pen(attributes.lineColor, attributes.lineWidth, Qt::PenStyle(attributes.lineStyle),
             Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

} // namespace

AbstractHyvTimePlot::AbstractHyvTimePlot(HyvMeasData *history, Preferences *preferences,
                                         QWidget *parent)
    : TimeCurvePlot(parent)
    , m_preferences(preferences)
    , m_history(history)
{
    setCustomPlotOptions((customPlotOptions() & ~ChartColorOption) | ApplyLineWidthOption);
    setContextMenuItems(contextMenuItems() | MeasTableItem);
    enableLegend(QwtPlot::BottomLegend);
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);
    if (m_history)
        setReferenceTime(&m_history->startTime());
    // The signals connected below report later changes only, so the present preferences are
    // applied once by hand.
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);

    if (m_preferences) {
        connect(m_preferences, &Preferences::plotChanged, this,
                &AbstractHyvTimePlot::applyPlotPrefs);
        // Qt calls slots in the order of their connection, so the plot preferences are applied
        // before those of the curves.
        connect(m_preferences, &Preferences::plotChanged, this,
                &AbstractHyvTimePlot::applyCurvesPrefs);
    }
    connect(this, &CurvePlot::sampleSelected, this, &AbstractHyvTimePlot::onSampleSelected);
    if (m_history)
        connect(m_history, &HyvMeasData::startTimeUpdated, this, &TimeCurvePlot::setReferenceTime);
}

AbstractHyvTimePlot::~AbstractHyvTimePlot() = default;

// Preferences

void AbstractHyvTimePlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    // The Y scale and the peak labels are masked out, so a preference change leaves these two
    // alone.
    followPlotPrefs(*this, m_followedPrefs, prefs,
                    PlotPrefAll & ~(PlotPrefYScale | PlotPrefPeakLabel));
}

void AbstractHyvTimePlot::reapplyPlotPrefs()
{
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);
}

void AbstractHyvTimePlot::applyCurvesPrefs()
{
    if (!m_preferences)
        return;
    for (QwtPlotCurve *curve : std::as_const(curves())) {
        // The table holds pointers, and value() gives null for an id without an entry; such a
        // curve keeps its present look.
        const HyvCurvePrefs *entry = m_preferences->plot.hyvCharts.value(measIdOf(curve));
        if (!entry)
            continue;
        const KvbQtPlot::CurveAttributes &a = entry->attributes;
        const QPen pen = attributesPen(a);
        if (curve->pen() != pen)
            curve->setPen(pen);
        // The curve takes ownership of the new symbol and deletes its former one, so a symbol must
        // not be shared between curves.
        curve->setSymbol(new QwtSymbol(QwtSymbol::Style(a.symbolStyle), QBrush(a.symbolColor),
                                       QPen(a.symbolColor), QSize(a.symbolWidth, a.symbolWidth)));
    }
    replotLater();
}

// Reading state

bool AbstractHyvTimePlot::isReadActive() const
{
    // Relies on the history being a QObject child of the HyvDataManager. With another parent, or
    // with no history, the plot counts as not reading.
    const auto *manager = m_history ? qobject_cast<HyvDataManager *>(m_history->parent()) : nullptr;
    return manager && manager->isReadActive();
}

// Curves

PlotDataCurve *AbstractHyvTimePlot::findCurve(int measId) const
{
    for (QwtPlotCurve *curve : curves()) {
        // The cast is tested too because measIdOf() gives 0 for foreign curves, which a search for
        // id 0 would otherwise match.
        if (measIdOf(curve) == measId && asDataCurve(curve))
            return asDataCurve(curve);
    }
    return nullptr;
}

// Does nothing if the id already has a curve, so repeated requests cannot draw a measurement
// twice. Saved attributes replace the defaults only where the preferences hold an entry for the
// id.
void AbstractHyvTimePlot::addCurveOnReq(int measId)
{
    if (!m_history || findCurve(measId))
        return;
    auto *curve = new PlotDataCurve(hyvMeasNames.value(measId), m_history->times(),
                                    m_history->series(measId));
    curve->clampToFloor = isLogScale();
    curve->floor = logScaleMinY();
    curve->updateSamples();
    KvbQtPlot::CurveAttributes attributes;
    attributes.setDefaults();
    if (m_preferences) {
        if (const HyvCurvePrefs *entry = m_preferences->plot.hyvCharts.value(measId);
            entry && entry->attributes != attributes)
            attributes = entry->attributes;
    }
    curve->setPen(attributesPen(attributes));
    curve->setSymbol(createSymbol(attributes));
    // Without this attribute findCurve() would miss the curve, and a second request would add a
    // duplicate.
    curve->setAttribute(MeasIdKey, measId);
    appendCurve(curve, true);
    setLegend(curve);
    rebuildCurves();
    replotLater();
}

void AbstractHyvTimePlot::removeCurveOnReq(int measId)
{
    PlotDataCurve *curve = findCurve(measId);
    if (!curve)
        return;
    removeCurve(curve);
    // A selection has nothing to point at once no curve is visible.
    if (!isAnyCurveVisible())
        clearSelectionMarker();
    rebuildCurves();
    replotLater();
}

void AbstractHyvTimePlot::rebuildCurves()
{
    // The returned point is the place for the end markers; (0, 0) is taken to mean that there is
    // none.
    const QPointF last = appendNewCurveSamples(curves());
    // The sample count is tested before timeAt(-1), which asks for the newest sample and needs at
    // least one.
    if (isAutoScroll() && isReadActive() && m_history && m_history->sampleCount() > 0)
        scrollTimeAxisTo(*this, m_history->timeAt(-1), isSeriesMarkerAtEnd(),
                         markerLabelWidth(QString()), true);
    if (isSeriesMarkerAtEnd() && last != QPointF(0.0, 0.0))
        displayMarkers(canvas()->contentsRect().right(), last);
}

void AbstractHyvTimePlot::updateData()
{
    if (!m_history)
        return;
    if (m_selectionMarker->isVisible() && isReadActive())
        clearSelectionMarker();
    rebuildCurves();
    // Index -1 makes the title show the total alone, without a selected position.
    updateTitle(-1, m_history->sampleCount());
    replotLater();
}

void AbstractHyvTimePlot::reset(bool removeCurves)
{
    if (removeCurves) {
        // The loop ends only because removeCurve() takes the curve out of curves(); an override
        // has to keep that.
        while (!curves().isEmpty())
            removeCurve(curves().last());
    } else {
        for (QwtPlotCurve *curve : std::as_const(curves())) {
            if (PlotDataCurve *data = asDataCurve(curve)) {
                data->clear();
                data->updateSamples();
            }
        }
    }
    // The index and the markers are cleared before updateData(), so nothing from the old samples
    // is left when the plot is rebuilt.
    m_selectedIndex = -1;
    hideAllMarkers();
    m_selectionMarker->hide();
    setInitialXInterval();
    updateData();
    updateLayout();
}

void AbstractHyvTimePlot::zoomFullScale()
{
    // An empty history gets the default range. So does one whose newest sample is not later than
    // XTimeMin, as the axis would otherwise have no width.
    const double upper = m_history && m_history->sampleCount() > 0 ? m_history->timeAt(-1)
                                                                   : PlotDefault::XTimeUpper;
    setAxisScale(QwtPlot::xBottom, PlotDefault::XTimeMin,
                 upper > PlotDefault::XTimeMin ? upper : PlotDefault::XTimeUpper);
    setAxisAutoScale(QwtPlot::yLeft);
    replot();
}

QList<int> AbstractHyvTimePlot::visibleCurveIds() const
{
    QList<int> ids;
    for (const QwtPlotCurve *curve : curves()) {
        const int id = measIdOf(curve);
        if (curve->isVisible() && id > 0)
            ids.append(id);
    }
    return ids;
}

void AbstractHyvTimePlot::prepareDataForLogScale(bool on)
{
    TimeCurvePlot::prepareDataForLogScale(on);
    for (QwtPlotCurve *curve : std::as_const(curves())) {
        if (PlotDataCurve *data = asDataCurve(curve)) {
            // The floor is set first, so that the curve is prepared with the floor of the present
            // scale.
            data->floor = logScaleMinY();
            data->prepareDataForLogScale(on);
        }
    }
}

// Titles

void AbstractHyvTimePlot::setPlotTitle(const QwtText &newTitle)
{
    TimeCurvePlot::setPlotTitle(newTitle);
    // The new title comes without a count, so the suffix is added again for the current selection.
    updateTitle(m_selectedIndex, m_history ? m_history->sampleCount() : 0);
}

// The title proper is the sub-title; the count is added to what it shows.
void AbstractHyvTimePlot::updateTitle(int index, int count)
{
    // With 50 samples, index -1 adds " (50)" and index 4 adds " (5/50)", as indexes start at 0 and
    // the shown position at 1. With no samples nothing is added. The L in the place markers
    // formats the numbers by locale.
    QString text = shownSubTitle();
    if (index < 0 && count > 0)
        text += QStringLiteral(" (%L1)").arg(count);
    else if (index >= 0 && count > 0)
        text += QStringLiteral(" (%L1/%L2)").arg(index + 1).arg(count);
    // Changing a copy of the present title keeps its font and color; only the text is replaced.
    QwtText shown = title();
    shown.setText(text);
    setTitle(shown);
}

QString AbstractHyvTimePlot::dataUnit() const
{
    return QString();
}

// Selection

void AbstractHyvTimePlot::onSampleSelected(int index)
{
    m_selectedIndex = index;
    updateTitle(index, curves().isEmpty() ? 0 : int(curves().first()->dataSize()));
}

void AbstractHyvTimePlot::selectSampleByIndex(int index)
{
    if (curves().isEmpty())
        return;
    // Zero passes this test, so a marker that hideAllMarkers() put back to the origin can be shown
    // again; a negative position blocks it.
    if (m_selectionMarker->xValue() >= 0.0)
        displaySelectionMarker(index);
    m_selectedIndex = index;
    updateTitle(index, int(curves().first()->dataSize()));
    replotLater();
}

// Unlike selectSampleByIndex(), this leaves m_selectedIndex as it is and replots at once instead
// of later.
void AbstractHyvTimePlot::onDisplaySelectionMarkerRequested(int index)
{
    if (m_selectionMarker->xValue() >= 0.0)
        displaySelectionMarker(index);
    updateTitle(index, curves().isEmpty() ? 0 : int(curves().first()->dataSize()));
    replot();
}

void AbstractHyvTimePlot::onMouseLeftClicked(QMouseEvent *event)
{
    // Samples keep arriving while reading, so a click then only hides the marker.
    if (!isAnyCurveVisible() || isReadActive()) {
        m_selectionMarker->hide();
        replotLater();
        return;
    }
    selectSample(int(event->position().x()));
}

void AbstractHyvTimePlot::selectSampleWithKey()
{
    if (!isReadActive())
        TimeCurvePlot::selectSampleWithKey();
}

void AbstractHyvTimePlot::displaySelectionMarker(int pos, const QPointF &point)
{
    TimeCurvePlot::displaySelectionMarker(pos, point);
    // The base call comes first because its label is the text extended here; an empty label stays
    // empty and gets no prefix.
    QwtText label = m_selectionMarker->label();
    if (!label.text().isEmpty()) {
        label.setText(QStringLiteral("Selected measurements\r\nat ") + label.text());
        m_selectionMarker->setLabel(label);
    }
}

// Markers

void AbstractHyvTimePlot::hideAllMarkers()
{
    TimeCurvePlot::hideAllMarkers();
    for (QwtPlotMarker *marker : std::as_const(m_seriesMarkers)) {
        // Entries in the series marker list can be null, hence the test. The positions go back to
        // the origin because other code here reads xValue() and not only the visibility.
        if (marker)
            marker->setValue(0.0, 0.0);
    }
    m_dataMarker->setValue(0.0, 0.0);
    m_selectionMarker->setValue(0.0, 0.0);
}

void AbstractHyvTimePlot::sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                                          QList<QString> &lines)
{
    TrendMarkers::sortLinesBySignal(items, lines, measIdOf);
}

QString AbstractHyvTimePlot::axisValueText(int axis, double value) const
{
    if (axis == QwtPlot::yLeft)
        return NumberText::format(value, 'g', 3);
    return TimeCurvePlot::axisValueText(axis, value);
}

// Dialogs and menu

void AbstractHyvTimePlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    TimeCurvePlot::loadToPlotSettingDialog(dialog);
    dialog.setApplyLineWidthToAll(true);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void AbstractHyvTimePlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void AbstractHyvTimePlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

void AbstractHyvTimePlot::createActions()
{
    TimeCurvePlot::createActions();
    // The menu item bit decides whether the action exists, so m_measTableAct may still be null
    // after this call. Repeated calls keep an existing action and do not connect it twice.
    if (!(contextMenuItems() & MeasTableItem)) {
        removeAction(m_measTableAct);
        return;
    }
    if (m_measTableAct)
        return;
    m_measTableAct = new QAction(tr("Show Measurement Table"), this);
    m_measTableAct->setObjectName(QStringLiteral("measTableAct"));
    m_measTableAct->setCheckable(true);
    connect(m_measTableAct, &QAction::toggled, this, &AbstractHyvTimePlot::measTableOptToggled);
}

void AbstractHyvTimePlot::appendContextMenu(QMenu &menu)
{
    if (!m_measTableAct)
        return;
    menu.addSeparator();
    menu.addAction(m_measTableAct);
}

void AbstractHyvTimePlot::setMeasTableActionChecked(bool checked)
{
    if (!m_measTableAct)
        createActions();
    // createActions() makes no action when MeasTableItem is off, so the pointer is tested again.
    if (!m_measTableAct)
        return;
    const QSignalBlocker blocker(m_measTableAct);
    m_measTableAct->setChecked(checked);
}

bool AbstractHyvTimePlot::editCurveAttributes(QwtPlotCurve *curve)
{
    const bool accepted = TimeCurvePlot::editCurveAttributes(curve);
    const int id = measIdOf(curve);
    if (!accepted || id <= 0 || !m_preferences)
        return accepted;
    // The entry is owned by the preferences and changed in place below. An id without an entry
    // keeps its new look on this plot only.
    HyvCurvePrefs *entry = m_preferences->plot.hyvCharts.value(id);
    if (!entry)
        return accepted;
    const KvbQtPlot::CurveAttributes attributes = drawnCurveAttributes(*curve);
    if (entry->attributes != attributes)
        entry->attributes = attributes;
    return accepted;
}

// Text table

void AbstractHyvTimePlot::textDataTable(const QList<int> &measIds, QStringList &lines)
{
    // The history keeps the analyzer's ID and connection time after a
    // disconnection; without them it never held a connection's samples.
    if (!m_history || m_history->hyvId().isEmpty())
        return;
    const QDateTime &connected = m_history->connectionTime();
    lines << textFileHeader();
    lines << tr("HYV ID, %1").arg(m_history->hyvId());
    lines << tr("Connected at, %1")
                 .arg(connected.isValid() ? connected.toLocalTime().toString(timeStampFormat)
                                          : tr("N/A"));
    lines << QString() << QString();
    // The title proper, without the sample count it shows.
    const QString heading = subTitle() + tr(" Data");
    lines << heading << QString(heading.size(), QLatin1Char('-')) << QString();

    const bool localTime = timeFormat() == TimeUtility::LocalDateTime;
    QString unit = dataUnit();
    // Drops the degree sign, so a unit of "°C" is written as "C".
    unit.remove(QChar(0x00B0));
    QList<int> ids;
    QStringList cells {TrendText::field(localTime ? tr("Local Time") : tr("Elapsed Time (s)"))};
    for (const QwtPlotCurve *curve : curves()) {
        const int id = measIdOf(curve);
        if (!measIds.contains(id))
            continue;
        // The id and its heading are added together, so the values of each row below fall under
        // the right column.
        ids << id;
        cells << TrendText::field(QStringLiteral("%1 (%2)").arg(curve->title().text(), unit));
    }
    lines << TrendText::line(cells);
    // The column headings are already written, so a table without curves still has its head. The
    // return also protects curves().last() below from an empty list.
    if (measIds.isEmpty() || curves().isEmpty())
        return;
    const int rows = int(curves().last()->dataSize());
    const QDateTime start = m_history->startTime();
    for (int i = 0; i < rows; ++i) {
        // Sample times are seconds since the start time. For t = 12.3456 the local time is the
        // start plus 12346 ms, and the elapsed time reads "12.346". If the start time is not
        // valid, seconds are written.
        const double t = m_history->timeAt(i);
        cells = {TrendText::field(
            localTime && start.isValid()
                ? start.toLocalTime().addMSecs(qRound64(t * 1000.0)).toString(timeStampFormat)
                : QString::number(t, 'f', 3))};
        for (int id : std::as_const(ids)) {
            const double value = m_history->valueAt(id, i);
            // A missing value gives an empty cell rather than none, which keeps later columns in
            // place. Others get five significant digits: 1.23456e-7 becomes "1.2346e-07".
            cells << TrendText::field(isHyvMissingValue(value) ? QString()
                                                               : QString::number(value, 'g', 5));
        }
        lines << TrendText::line(cells);
    }
}

void AbstractHyvTimePlot::copyTextDataToClipboard()
{
    if (!hasHyvTextToWrite(m_history, this))
        return;
    QStringList lines;
    // With no visible curve this still copies the head of the table, whereas the file export stops
    // with a warning.
    textDataTable(visibleCurveIds(), lines);
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

void AbstractHyvTimePlot::exportTextDataToFile()
{
    const QList<int> ids = visibleCurveIds();
    if (ids.isEmpty()) {
        Alert::warning(this, tr("Export Chart"), tr("No charts are visible."));
        return;
    }
    if (!hasHyvTextToWrite(m_history, this))
        return;
    QStringList lines;
    textDataTable(ids, lines);
    ViewFileManager::exportTextData(this, lines);
}
