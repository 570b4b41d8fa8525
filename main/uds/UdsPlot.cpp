/*
 * Plots the signals of a UdsGroupData against time, each as a PlotDataCurve that carries its
 * signal's id as an attribute. Left-axis curves live in the base class's list, right-axis curves
 * in m_rightCurves with a marker at the same index in m_rightMarkers, so most overrides let the
 * base handle the left side and then do the same for the right. New data arrives through
 * updateData, which refreshes the curves' samples and the count in the title. Changes to the view
 * reach m_viewCfg through signals, and fromJson applies saved settings with those signals blocked.
 * m_modified covers the changes m_viewCfg does not see, such as added or removed curves.
 */
#include "UdsPlot.h"

#include "UdsCfg.h"
#include "UdsData.h"

#include "analysis/AnalysisViewSupport.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/RightAxisTools.h"
#include "scanplots/TrendFollow.h"
#include "scanplots/TrendMarkers.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "scan/ViewConfig.h"

#include "ColorUtility.h"
#include "NumberText.h"
#include "PlotDefaults.h"
#include "PlotSettingsDialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QMouseEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>

#include <algorithm>
#include <cmath>

namespace {

QString udsPlotTitle()
{
    return QCoreApplication::translate("UdsPlot", "User-Defined Signal vs. Time");
}

QString intensityText()
{
    return QCoreApplication::translate("UdsPlot", "Intensity");
}

// A cycle without a value (a gap in its curve) reads as the missing-value
// mark, as in the signal tables.
QString valueText(double value)
{
    return NumberText::format(std::isnan(value) ? udsMissingValue : value, 'g', 5);
}

// -1 marks a curve that is not a PlotDataCurve and so has no signal id.
int idOf(const QwtPlotCurve *curve)
{
    const auto *data = dynamic_cast<const PlotDataCurve *>(curve);
    return data ? data->attribute(UdsPlot::IdAttribute).toInt() : -1;
}

// Returns the place in the given list, not the id; -1 when no curve there carries the id.
int indexOfId(const QList<QwtPlotCurve *> &curves, int id)
{
    for (int i = 0; i < curves.size(); ++i) {
        if (idOf(curves.at(i)) == id)
            return i;
    }
    return -1;
}

} // namespace

UdsPlot::UdsPlot(UdsGroupData *group, Preferences *prefs, QWidget *parent)
    : TimeCurvePlot(parent)
    , m_group(group)
    , m_preferences(prefs)
{
    m_viewCfg = new PlotViewCfg(Rtti, this);

    setSubTitle(udsPlotTitle());
    QwtText plotTitle = title();
    plotTitle.setText(shownSubTitle());
    setTitle(plotTitle);

    setCustomPlotOptions((customPlotOptions() & ~ChartColorOption) | ApplyLineWidthOption);

    for (int axis : {int(QwtPlot::yLeft), int(QwtPlot::yRight)})
        setAxisTitle(axis, defaultAxisTitle(axis));
    setAxisAutoScale(QwtPlot::yRight);

    m_zoomPicker = RightAxisTools::createZoomPicker(this);
    m_panner = RightAxisTools::createPanner(this);

    enableLegend(QwtPlot::BottomLegend);
    // A logarithmic axis cannot start at zero or below, so only a positive minimum is taken over.
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);
    if (m_group && m_group->scanStartTime())
        setReferenceTime(m_group->scanStartTime());

    connect(m_zoomPicker, qOverload<const QRectF &>(&QwtPlotPicker::selected), this,
            &UdsPlot::yRightZoomInBox);
    connect(this, &CurvePlot::sampleSelected, this, &UdsPlot::onSampleSelected);
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &UdsPlot::applyPlotPrefs);
    // Connected after the titles and preferences are applied, so signals sent while setting these
    // defaults do not reach m_viewCfg.
    connectViewCfg();
    HelpMapper::setHelpId(this, HelpMapper::HelpId::Uds);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::Uds);
}

UdsPlot::~UdsPlot()
{
    // Runs while the QwtPlot base still exists, so the canvas is valid. Deleting a QwtPlotItem
    // detaches it from the plot, which keeps Qwt from deleting the right-axis items a second time.
    disconnect(m_zoomPicker, nullptr, this, nullptr);
    qDeleteAll(m_rightMarkers);
    qDeleteAll(m_rightCurves);
    m_rightMarkers.clear();
    m_rightCurves.clear();
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(canvas());
}

// One direction only, from plot to configuration. The way back is fromJson, which blocks the
// plot's signals so that applying a setting does not record it again.
void UdsPlot::connectViewCfg()
{
    PlotViewCfg *cfg = m_viewCfg;
    connect(this, &VoidPlot::logScaleToggled, cfg, &PlotViewCfg::setLogScale);
    connect(this, &VoidPlot::dragZoomToggled, cfg, &PlotViewCfg::setDragZoom);
    connect(this, &VoidPlot::autoScrollToggled, cfg, &PlotViewCfg::setAutoScroll);
    connect(this, &VoidPlot::plotTitleChanged, cfg, &PlotViewCfg::setPlotTitle);
    connect(this, &VoidPlot::axisTitleChanged, cfg, &PlotViewCfg::setAxisTitle);
    connect(this, &VoidPlot::tickLabelChanged, cfg, &PlotViewCfg::setTickLabel);
    connect(this, &VoidPlot::canvasBgColorChanged, cfg, &PlotViewCfg::setCanvasColor);
    connect(this, &VoidPlot::majorGridColorChanged, cfg, &PlotViewCfg::setMajorGridColor);
    connect(this, &VoidPlot::minorGridColorChanged, cfg, &PlotViewCfg::setMinorGridColor);
    connect(this, &CurvePlot::penWidthChanged, cfg, &PlotViewCfg::setPenWidth);
    connect(this, &TimeCurvePlot::timeFormatChanged, cfg, &PlotViewCfg::setTimeFormat);
    connect(this, &VoidPlot::markerVisibleToggled, cfg, &PlotViewCfg::setMarkerVisible);
    connect(this, &VoidPlot::markerWidthChanged, cfg, &PlotViewCfg::setMarkerWidth);
    connect(this, &VoidPlot::markerColorChanged, cfg, &PlotViewCfg::setMarkerColor);
    connect(this, &VoidPlot::markerLabelVisibleToggled, cfg, &PlotViewCfg::setMarkerLabelVisible);
    connect(this, &VoidPlot::markerLabelAlignmentChanged, cfg,
            &PlotViewCfg::setMarkerLabelAlignment);
    connect(this, &VoidPlot::markerLabelSortOptionChanged, cfg,
            &PlotViewCfg::setMarkerLabelSortOption);
    connect(this, &VoidPlot::markerLabelFontColorChanged, cfg,
            &PlotViewCfg::setMarkerLabelFontColor);
    connect(this, &VoidPlot::markerLabelBgColorChanged, cfg, &PlotViewCfg::setMarkerLabelBgColor);
}

int UdsPlot::rtti() const
{
    return Rtti;
}

QString UdsPlot::plotName() const
{
    return QStringLiteral("Uds");
}

QwtText UdsPlot::defaultPlotTitle() const
{
    QwtText text = TimeCurvePlot::defaultPlotTitle();
    text.setText(udsPlotTitle());
    return text;
}

// Keeps the base title's font and other attributes and replaces the text of the two value axes
// only; the time axis keeps its base title.
QwtText UdsPlot::defaultAxisTitle(int axis) const
{
    QwtText text = TimeCurvePlot::defaultAxisTitle(axis);
    if (axis == QwtPlot::yLeft || axis == QwtPlot::yRight)
        text.setText(intensityText());
    return text;
}

void UdsPlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    AnalysisViewSupport::applyTimePlotPrefs(*this, m_followedPrefs, prefs);
}

// Without a group the plot counts as not running, so samples can be selected.
bool UdsPlot::isRunning() const
{
    return m_group && m_group->isRunning();
}

// Curves

void UdsPlot::addCurve(int id)
{
    // An id is drawn at most once, on whichever axis it already is, so repeated calls change
    // nothing.
    if (!m_group || indexOfId(curves(), id) >= 0 || indexOfId(m_rightCurves, id) >= 0)
        return;
    UdsData *data = m_group->data(id);
    if (!data || !data->cfg()) {
        qDebug() << "UdsPlot::addCurve"
                 << "Unknown id" << id;
        return;
    }
    const UdsCfg *cfg = data->cfg();
    // Alignment 1 means the left axis; any other value puts the curve on the right.
    const bool left = cfg->alignment == 1;
    auto *curve = new PlotDataCurve(QString());
    // A user's name is never read as markup.
    curve->setTitle(QwtText(cfg->name, QwtText::PlainText));
    // The curve gets the addresses of the signal's own lists. refreshCurves later calls
    // updateSamples without passing data again, so the UdsData has to stay alive as long as the
    // curve.
    curve->setDataSources(&data->times(), &data->values());
    // A cycle whose value could not be computed is drawn as a gap.
    curve->noValueMark = udsMissingValue;
    // Only left curves are clamped, matching prepareDataForLogScale, which prepares the left list
    // alone. Set before updateSamples so that the first samples already follow it.
    curve->clampToFloor = left && isLogScale();
    curve->floor = logScaleMinY();
    curve->updateSamples();

    const KvbQtPlot::CurveAttributes &attrs = cfg->curveAttrs;
    QColor color = attrs.lineColor;
    // Without a saved colour, the first left curve decides: none yet gives the default colour,
    // otherwise the complement of the last left curve's colour is used, also for a curve on the
    // right.
    if (!color.isValid()) {
        color = curves().isEmpty()
            ? PlotDefault::ChartColor
            : ColorUtility::getComplementColor(curves().last()->pen().color());
    }
    // A width below 1 or a negative style counts as not set. Style 0 is a real choice, Qt::NoPen,
    // and is kept.
    curve->setPen(color, attrs.lineWidth >= 1 ? attrs.lineWidth : penWidth(),
                  Qt::PenStyle(attrs.lineStyle >= 0 ? attrs.lineStyle : PlotDefault::PenStyle));
    curve->setSymbol(createSymbol(attrs));
    // Every later lookup by id goes through this attribute, including the check for duplicates
    // above.
    curve->setAttribute(IdAttribute, id);

    if (left) {
        appendCurve(curve, true);
    } else {
        curve->setYAxis(QwtPlot::yRight);
        m_rightCurves.append(curve);
        curve->attach(this);
        // The marker takes the look of the shared data marker and is appended together with its
        // curve: index i in both lists must mean the same signal, because removeCurve and the
        // readouts pair them that way.
        const QPen markerPen = m_dataMarker->linePen();
        QwtPlotMarker *marker = createMarker(markerPen.color(), markerPen.width(), true, 0);
        marker->setYAxis(QwtPlot::yRight);
        m_rightMarkers.append(marker);
        updateRightAxis();
    }
    refreshCurves();
    setLegend(curve);
    m_modified = true;
}

void UdsPlot::removeCurve(int id)
{
    const int left = indexOfId(curves(), id);
    // The base method takes an index into the left list, whereas this one takes a signal id, hence
    // the lookup first.
    if (left >= 0)
        CurvePlot::removeCurve(left);
    const int right = indexOfId(m_rightCurves, id);
    if (right >= 0) {
        QwtPlotCurve *curve = m_rightCurves.takeAt(right);
        curve->detach();
        delete curve;
        // Taken at the same index as the curve, so the pairs after it still match.
        if (right < m_rightMarkers.size()) {
            QwtPlotMarker *marker = m_rightMarkers.takeAt(right);
            marker->detach();
            delete marker;
        }
        updateRightAxis();
    }
    if (!isAnyCurveVisible())
        clearSelectionMarker();
    refreshCurves();
    m_modified = true;
}

void UdsPlot::refreshCurve(int id)
{
    QwtPlotCurve *item = nullptr;
    if (const int i = indexOfId(curves(), id); i >= 0)
        item = curves().at(i);
    else if (const int j = indexOfId(m_rightCurves, id); j >= 0)
        item = m_rightCurves.at(j);
    // An id without a curve leaves item null; the cast then gives null too, and only the redraw
    // below runs.
    if (auto *curve = dynamic_cast<PlotDataCurve *>(item)) {
        curve->scaleFactor = 1.0;
        curve->rebuild();
        curve->updateSamples();
    }
    if (!isAnyCurveVisible())
        clearSelectionMarker();
    refreshCurves();
}

void UdsPlot::rebuildCurves(bool loaded)
{
    removeCurves();
    if (m_group) {
        for (auto it = m_group->signalMap().cbegin(); it != m_group->signalMap().cend(); ++it) {
            const UdsCfg *cfg = it.value()->cfg();
            if (cfg && cfg->selected)
                addCurve(it.key());
        }
    }
    // addCurve sets m_modified for each curve, so a rebuild that only shows loaded data has to
    // clear it afterwards.
    if (loaded)
        m_modified = false;
}

void UdsPlot::updateRightAxis()
{
    RightAxisTools::updateAxis(*this, !m_rightCurves.isEmpty());
}

void UdsPlot::refreshCurves()
{
    PlotDataCurve *reference = nullptr;
    // The right list comes first, so the reference ends up as the last left curve and is a right
    // one only when the left has none. It supplies the time for scrolling and the point for the
    // markers.
    for (const QList<QwtPlotCurve *> *list : {&m_rightCurves, &curves()}) {
        for (QwtPlotCurve *item : *list) {
            if (auto *curve = dynamic_cast<PlotDataCurve *>(item)) {
                curve->updateSamples();
                reference = curve;
            }
        }
    }
    QPointF last;
    if (reference && reference->dataSize() > 0)
        last = reference->sample(reference->dataSize() - 1);

    // xBuffer.last() needs at least one element, which the sample count check guarantees.
    if (isAutoScroll() && isRunning() && reference && reference->xSampleCount() > 0)
        scrollTimeAxisTo(*this, reference->xBuffer.last(), isSeriesMarkerAtEnd(),
                         markerLabelWidth(QString()), true);
    // A default QPointF stands for "no sample", so an empty reference curve shows no markers.
    if (isSeriesMarkerAtEnd() && last != QPointF())
        displayMarkers(canvas()->width(), last);
    replot();
}

void UdsPlot::updateData()
{
    const int n = m_group && !m_group->signalMap().isEmpty() ? m_group->dataCount() : 0;
    // A selected sample is dropped as soon as data comes in during a run, and the title goes back
    // from the position to the plain count.
    if (m_selectionMarker->isVisible() && isRunning())
        clearSelectionMarker();
    refreshCurves();
    applyTitleRule(-1, n);
    replotLater();
}

void UdsPlot::reset(bool)
{
    removeCurves();
    // Curves and markers are taken from the end of both lists, which keeps the remaining pairs
    // aligned. updateRightAxis follows each removal and sees an empty list after the last one.
    while (!m_rightCurves.isEmpty()) {
        QwtPlotCurve *curve = m_rightCurves.takeLast();
        curve->detach();
        delete curve;
        if (!m_rightMarkers.isEmpty()) {
            QwtPlotMarker *marker = m_rightMarkers.takeLast();
            marker->detach();
            delete marker;
        }
        updateRightAxis();
    }
    m_selectedIndex = -1;
    hideAllMarkers();
    m_selectionMarker->hide();
    setInitialXInterval();
    updateData();
    updateLayout();
}

// Title and selection

void UdsPlot::applyTitleRule(int index, int count)
{
    QString text = shownSubTitle();
    if (index >= 0 && count > 0)
        text += QStringLiteral(" (%L1/%L2)").arg(index + 1).arg(count);
    else if (index < 0 && count > 0)
        text += QStringLiteral(" (%L1)").arg(count);
    QwtText shown = title();
    // Updates during a run call this often; an unchanged text leaves the title alone.
    if (shown.text() != text) {
        shown.setText(text);
        setTitle(shown);
    }
}

void UdsPlot::setPlotTitle(const QwtText &text)
{
    TimeCurvePlot::setPlotTitle(text);
    const int n = m_group ? m_group->dataCount() : 0;
    // Adds the position or count again, since the base has just set the title from the given text.
    applyTitleRule(m_selectedIndex, n);
}

// Takes the first left curve, else the first right one. With no curve the result is 0, and
// applyTitleRule then leaves out the position.
int UdsPlot::firstCurveSampleCount() const
{
    if (!curves().isEmpty())
        return int(curves().first()->dataSize());
    if (!m_rightCurves.isEmpty())
        return int(m_rightCurves.first()->dataSize());
    return 0;
}

void UdsPlot::onSampleSelected(int index)
{
    m_selectedIndex = index;
    applyTitleRule(index, firstCurveSampleCount());
}

void UdsPlot::selectSampleByIndex(int index)
{
    if (curves().isEmpty() && m_rightCurves.isEmpty())
        return;
    // The marker moves only if it stands at a non-negative time; the index and the title follow in
    // either case.
    if (m_selectionMarker->xValue() >= 0)
        CurvePlot::displaySelectionMarker(index);
    m_selectedIndex = index;
    applyTitleRule(index, firstCurveSampleCount());
    replotLater();
}

void UdsPlot::onMouseLeftClicked(QMouseEvent *event)
{
    // Samples can be picked only while no run is active and something is visible; otherwise a
    // click hides the marker.
    if (isAnyCurveVisible() && !isRunning())
        selectSample(int(event->position().x()));
    else
        m_selectionMarker->hide();
}

void UdsPlot::selectSampleWithKey()
{
    if (!isRunning())
        TimeCurvePlot::selectSampleWithKey();
}

void UdsPlot::displaySelectionMarker(int pos, const QPointF &point)
{
    // The base writes the label first, and the prefix is then put in front of it.
    TimeCurvePlot::displaySelectionMarker(pos, point);
    TrendMarkers::prefixSelectionLabel(m_selectionMarker, m_selectionMarkerLabel,
                                       tr("Selected data at\r\n"));
}

// The base checks the left list only. Without the right one, hiding the last left curve would
// clear a selection that still belongs to visible right curves.
bool UdsPlot::isAnyCurveVisible() const
{
    if (CurvePlot::isAnyCurveVisible())
        return true;
    return std::any_of(m_rightCurves.cbegin(), m_rightCurves.cend(),
                       [](const QwtPlotCurve *curve) { return curve->isVisible(); });
}

// Axes, zoom and markers

void UdsPlot::zoomFullScale()
{
    setAxisAutoScale(QwtPlot::yRight);
    TimeCurvePlot::zoomFullScale();
}

void UdsPlot::toggleDragZoom(bool on)
{
    // The zoom picker is off while drag zoom is on, so one drag is not taken by both.
    m_zoomPicker->setEnabled(!on);
    TimeCurvePlot::toggleDragZoom(on);
}

void UdsPlot::yRightZoomInBox(const QRectF &rect)
{
    if (RightAxisTools::zoomInBox(*this, rect))
        replotLater();
}

void UdsPlot::togglePlotItem(const QVariant &info, bool on, int index)
{
    // Curves and markers go in together because the helper has to find the marker that belongs to
    // the toggled curve.
    RightAxisTools::setCurveMarkerVisible(*this, m_rightCurves, m_rightMarkers, info, on);
    TimeCurvePlot::togglePlotItem(info, on, index);
}

void UdsPlot::setMarkersWidth(int width)
{
    TimeCurvePlot::setMarkersWidth(width);
    // The base does not know the right markers, so they get the width here. std::as_const keeps
    // the loop from detaching the shared list.
    for (QwtPlotMarker *marker : std::as_const(m_rightMarkers))
        setMarkerWidth(marker, width);
}

void UdsPlot::setMarkersColor(const QColor &color)
{
    TimeCurvePlot::setMarkersColor(color);
    for (QwtPlotMarker *marker : std::as_const(m_rightMarkers))
        setMarkerColor(marker, color);
}

void UdsPlot::prepareDataForLogScale(bool on)
{
    prepareCurvesForLogScale(curves(), on);
}

void UdsPlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void UdsPlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

// Both value axes go through valueText, so a gap reads as the missing-value mark here just as in
// the marker labels.
QString UdsPlot::axisValueText(int axis, double value) const
{
    if (axis == QwtPlot::yLeft || axis == QwtPlot::yRight)
        return valueText(value);
    return TimeCurvePlot::axisValueText(axis, value);
}

void UdsPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    TimeCurvePlot::loadToPlotSettingDialog(dialog);
    dialog.setApplyLineWidthToAll(true);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void UdsPlot::sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                              QList<QString> &lines)
{
    TrendMarkers::sortLinesBySignal(items, lines, idOf);
}

void UdsPlot::displayMarkers(int pos, const QPointF &point)
{
    TimeCurvePlot::displayMarkers(pos, point);
    RightAxisTools::Readout readout
        = RightAxisTools::markerReadout(*this, m_dataMarker, m_markerLabel);
    readout.labelWidth = [this](const QString &text) { return markerLabelWidth(text); };
    readout.xText = [this](double x) { return axisValueText(QwtPlot::xBottom, x); };
    readout.valueText = [](const QwtPlotCurve *, double y) { return valueText(y); };
    // Must come before the loop below: hiding markers is the last step, so nothing shows a marker
    // at a NaN value again.
    RightAxisTools::displayReadouts(readout, m_rightCurves, m_rightMarkers, pos, point);
    // A cycle without a value has no point to mark.
    for (const QList<QwtPlotMarker *> *markers : {&m_seriesMarkers, &m_rightMarkers}) {
        for (QwtPlotMarker *marker : *markers) {
            if (marker && std::isnan(marker->yValue()))
                marker->hide();
        }
    }
}

bool UdsPlot::editCurveAttributes(QwtPlotCurve *curve)
{
    // False means the base made no change, so nothing is announced or stored.
    if (!TimeCurvePlot::editCurveAttributes(curve))
        return false;
    if (!dynamic_cast<PlotDataCurve *>(curve))
        return true;
    const KvbQtPlot::CurveAttributes attrs = AnalysisViewSupport::curveAttributesOf(*curve);
    const int id = idOf(curve);
    // Sent before the new attributes are stored in the UdsCfg, so a directly connected slot must
    // use the arguments; the configuration still holds the old ones.
    Q_EMIT curveAttrsChanged(id, attrs);
    if (UdsCfg *cfg = m_group ? m_group->cfg(id) : nullptr)
        cfg->curveAttrs = attrs;
    m_modified = true;
    return true;
}

// View configuration

void UdsPlot::toJson(QJsonObject &json) const
{
    // Holds the view settings only. Which signals are drawn comes from UdsCfg::selected, which
    // rebuildCurves reads.
    m_viewCfg->toJson(json);
}

bool UdsPlot::isModified() const
{
    return m_modified || m_viewCfg->isModified();
}

void UdsPlot::fromJson(const QJsonObject &json)
{
    m_viewCfg->fromJson(json);
    const KvbQtPlot::PlotAttributes &attrs = m_viewCfg->attributes();
    {
        // The setters below would otherwise send their change signals to m_viewCfg, and loading
        // would look like an edit by the user.
        const QSignalBlocker blocker(this);
        AnalysisViewSupport::applySavedTitle(*this, attrs);
        AnalysisViewSupport::applySavedAxes(*this, attrs);
        setAxisCustomTitle(QwtPlot::yRight, attrs.axisTitleById(QwtPlot::yRight));
        setTickLabel(QwtPlot::yRight, attrs.tickLabelById(QwtPlot::yRight));
        AnalysisViewSupport::applySavedCanvas(*this, attrs);
        // A negative value means the setting was not saved and leaves the plot as it is; 0
        // switches off, anything above switches on.
        if (attrs.logScale >= 0)
            setLogScale(attrs.logScale != 0);
        if (attrs.dragZoom >= 0)
            setDragZoom(attrs.dragZoom != 0);
        if (attrs.autoScroll >= 0)
            setAutoScroll(attrs.autoScroll != 0);
        AnalysisViewSupport::applySavedMarkers(*this, attrs);
    }
    if (attrs.timeFormat > 0)
        updateTimeFormat(attrs.timeFormat);
    // Comes after the log scale is set, because addCurve reads isLogScale and logScaleMinY to
    // decide on clamping. The curves it adds set m_modified, which is why that is cleared last.
    rebuildCurves();
    m_modified = false;
}

// Appends to ids without clearing it, left curves before right ones. Ids below 5000 are left out,
// and so is the -1 of a curve without an id.
void UdsPlot::curveIds(QList<int> &ids) const
{
    for (const QList<QwtPlotCurve *> *list : {&curves(), &m_rightCurves}) {
        for (const QwtPlotCurve *curve : *list) {
            const int id = idOf(curve);
            if (id > 4999)
                ids.append(id);
        }
    }
}

// Same order and id limit as curveIds, but without hidden curves.
void UdsPlot::visibleCurveIds(QList<int> &ids) const
{
    for (const QList<QwtPlotCurve *> *list : {&curves(), &m_rightCurves}) {
        for (const QwtPlotCurve *curve : *list) {
            const int id = idOf(curve);
            if (id > 4999 && curve->isVisible())
                ids.append(id);
        }
    }
}
