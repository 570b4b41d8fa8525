/*
 * Carries preference values into a plot through the plot's own setters and calls as few of them as
 * it can. followPlotPrefs stores the new record and hands the one it replaces to
 * applyPlotPrefGroups, which picks groups by bit mask and passes each applier its part of both
 * records. An applier compares the two parts setting by setting, and a null earlier part counts as
 * everything changed. Where a setter takes a whole text or format, the applier reads the plot's
 * present one, alters the changed fields and writes it back, so the other fields stay as they are
 * on the plot.
 */
#include "PlotPrefAppliers.h"

#include "BarPlot.h"
#include "CurvePlot.h"
#include "TimeCurvePlot.h"
#include "VoidPlot.h"

#include <qwt_text.h>

#include <functional>

namespace {

// A setting is applied the first time and whenever it differs from the one
// followed before.
template<typename Record, typename Setting>
bool settingChanged(const Record *before, const Record &now, Setting setting)
{
    // The null test comes first, so the earlier record is read only if there is one. std::invoke
    // lets the setting be a pointer to member or a lambda, which the nested settings need.
    return !before || std::invoke(setting, *before) != std::invoke(setting, now);
}

// Null stays null, so that an applier without an earlier record applies its whole group. Otherwise
// the pointer leads into the caller's record and is good only as long as that record lives.
template<typename Part> const Part *followedPart(const Pref::Plot *before, Part Pref::Plot::*part)
{
    return before ? &(before->*part) : nullptr;
}

} // namespace

void applyPlotTitlePrefs(VoidPlot &plot, const Pref::TextFormat &title,
                         const Pref::TextFormat *before)
{
    // The title as set, without the count a plot adds to it: only its look
    // changes.
    QwtText text = plot.plotTitle();
    bool changedLook = false;
    // Two conditions: the preference changed, and the title does not look that way yet. If the
    // colour preference goes from black to red on a title already red, nothing is set. Font and
    // colour share one text, so the title is written back at most once.
    if (settingChanged(before, title, &Pref::TextFormat::font) && text.font() != title.font) {
        text.setFont(title.font);
        changedLook = true;
    }
    if (settingChanged(before, title, &Pref::TextFormat::color) && text.color() != title.color) {
        text.setColor(title.color);
        changedLook = true;
    }
    if (changedLook)
        plot.setPlotTitle(text);
}

void applyPlotCanvasPrefs(VoidPlot &plot, const Pref::Canvas &canvas, const Pref::Canvas *before)
{
    // The comparison is with the earlier record, not with the plot: a background the user chose on
    // the plot survives when only a grid colour changed in the preferences.
    if (settingChanged(before, canvas, &Pref::Canvas::background))
        plot.setCanvasBgColor(canvas.background);
    if (settingChanged(before, canvas, &Pref::Canvas::majorGrid))
        plot.setMajorGridColor(canvas.majorGrid);
    if (settingChanged(before, canvas, &Pref::Canvas::minorGrid))
        plot.setMinorGridColor(canvas.minorGrid);
}

void applyPlotChartsPrefs(VoidPlot &plot, const Pref::Charts &charts, const Pref::Charts *before)
{
    // The colour goes to every plot, the line width only to curve plots and the baseline only to
    // bar plots.
    if (settingChanged(before, charts, &Pref::Charts::chartColor))
        plot.setChartColor(charts.chartColor);
    if (auto *curvePlot = qobject_cast<CurvePlot *>(&plot)) {
        if (settingChanged(before, charts, &Pref::Charts::lineWidth)) {
            // The width has to be handed over first, because applyPenWidthToAll takes no width of
            // its own.
            curvePlot->updatePenWidth(charts.lineWidth);
            curvePlot->applyPenWidthToAll();
        }
    } else if (auto *barPlot = qobject_cast<BarPlot *>(&plot)) {
        if (settingChanged(before, charts, &Pref::Charts::barChartBaseline))
            barPlot->updateBarChartBaseline(charts.barChartBaseline);
    }
}

void applyPlotZoomTypePref(VoidPlot &plot, int zoomType)
{
    // Drag zoom is type 1; the bool counts as 0 or 1 in the comparison, so a plot already in the
    // wanted mode is not switched again.
    if (int(plot.isDragZoom()) != zoomType)
        plot.setDragZoom(zoomType == 1);
}

void applyPlotTimeFormatPref(VoidPlot &plot, int timeFormat)
{
    auto *timePlot = qobject_cast<TimeCurvePlot *>(&plot);
    if (!timePlot)
        return;
    // The present format is set only if it differs, but the default below is set every time, even
    // when the plot already shows the wanted format.
    if (timePlot->timeFormat() != timeFormat)
        timePlot->setTimeFormat(timeFormat);
    timePlot->setDefaultTimeFormat(timeFormat);
}

void applyPlotAxesPrefs(VoidPlot &plot, const Pref::Axes &axes, const Pref::Axes *before)
{
    // Settings nested two levels deep cannot be named by one pointer to member, hence the lambdas.
    // The five answers hold for all axes, so they are worked out once before the loop.
    const bool titleFont
        = settingChanged(before, axes, [](const Pref::Axes &a) { return a.title.font; });
    const bool titleColor
        = settingChanged(before, axes, [](const Pref::Axes &a) { return a.title.color; });
    const bool tickFont
        = settingChanged(before, axes, [](const Pref::Axes &a) { return a.tickLabel.font; });
    const bool tickColor
        = settingChanged(before, axes, [](const Pref::Axes &a) { return a.tickLabel.color; });
    const bool tickRotation
        = settingChanged(before, axes, [](const Pref::Axes &a) { return a.tickLabel.rotation; });
    // The top axis is not covered by these preferences.
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight}) {
        if (titleFont || titleColor) {
            // Starting from the axis's own title keeps its text, and its font when only the colour
            // changed.
            QwtText title = plot.axisTitle(axis);
            if (titleFont)
                title.setFont(axes.title.font);
            if (titleColor)
                title.setColor(axes.title.color);
            plot.setAxisCustomTitle(axis, title);
        }
        if (tickFont || tickColor || tickRotation) {
            // Each axis starts from its own format: a rotation set on the left axis alone stays
            // there when just the tick colour changed.
            TickLabelFormat format = plot.tickLabel(axis);
            if (tickFont)
                format.font = axes.tickLabel.font;
            if (tickColor)
                format.color = axes.tickLabel.color;
            if (tickRotation)
                format.rotation = axes.tickLabel.rotation;
            plot.setTickLabel(axis, format);
        }
    }
}

void applyPlotScalePref(VoidPlot &plot, const Pref::YScale &yScale, const Pref::YScale *before)
{
    // Scale 1 is logarithmic. A change from 0 to 1 calls nothing here if the user has already
    // switched the plot to log. The engine test below must come after this switch, since it asks
    // for the state the switch leaves; it compares the whole record, so a new bound reaches a log
    // axis even when the scale type stayed the same.
    if (settingChanged(before, yScale, &Pref::YScale::scale)
        && int(plot.isLogScale()) != yScale.scale)
        plot.setLogScale(yScale.scale == 1);
    // The engine carries the lower bounds of a log axis.
    if ((!before || *before != yScale) && plot.isLogScale())
        plot.setAxisLogScaleEngine(QwtPlot::yLeft);
}

void applyPlotMarkerPrefs(VoidPlot &plot, const Pref::Marker &marker, const Pref::Marker *before)
{
    if (settingChanged(before, marker, &Pref::Marker::show))
        plot.setMarkerVisible(marker.show);
    if (settingChanged(before, marker, &Pref::Marker::width))
        plot.setMarkersWidth(marker.width);
    if (settingChanged(before, marker, &Pref::Marker::color))
        plot.setMarkersColor(marker.color);
    // Option 1 asks for the Control key while moving the marker; other values pass 0, no modifier.
    if (settingChanged(before, marker, &Pref::Marker::moveMarkerOpt))
        plot.setMoveMarkerKeyModifier(marker.moveMarkerOpt == 1 ? int(Qt::ControlModifier) : 0);
}

void applyPlotMarkerLabelPrefs(VoidPlot &plot, const Pref::MarkerLabel &markerLabel,
                               const Pref::MarkerLabel *before)
{
    if (settingChanged(before, markerLabel, &Pref::MarkerLabel::show))
        plot.setMarkerLabelVisible(markerLabel.show);
    const bool font = settingChanged(before, markerLabel,
                                     [](const Pref::MarkerLabel &m) { return m.text.font; });
    const bool color = settingChanged(before, markerLabel,
                                      [](const Pref::MarkerLabel &m) { return m.text.color; });
    // Font and colour travel in one QwtText, so the plot's current one is fetched first and the
    // part that did not change goes back as it was.
    if (font || color) {
        QwtText format = plot.markerLabelFontColor();
        if (font)
            format.setFont(markerLabel.text.font);
        if (color)
            format.setColor(markerLabel.text.color);
        plot.setMarkerLabelFontColor(format);
    }
    if (settingChanged(before, markerLabel, &Pref::MarkerLabel::background))
        plot.setMarkerLabelBgColor(markerLabel.background);
    if (settingChanged(before, markerLabel, &Pref::MarkerLabel::alignment))
        plot.setMarkerLabelAlignment(markerLabel.alignment);
    if (settingChanged(before, markerLabel, &Pref::MarkerLabel::sortOption))
        plot.setMarkerLabelSortOption(markerLabel.sortOption);
}

void applyPlotPeakLabelPrefs(VoidPlot &plot, const Pref::PeakLabel &peakLabel,
                             const Pref::PeakLabel *before)
{
    // Visibility is also checked against the plot, so labels already in the wanted state are not
    // switched again.
    if (settingChanged(before, peakLabel, &Pref::PeakLabel::show)
        && plot.isPeakLabelVisible() != peakLabel.show)
        plot.setPeakLabelVisible(peakLabel.show);
    const PeakLabelFormat &now = peakLabel.format;
    const bool font = settingChanged(before, peakLabel,
                                     [](const Pref::PeakLabel &p) { return p.format.font(); });
    const bool color = settingChanged(before, peakLabel,
                                      [](const Pref::PeakLabel &p) { return p.format.color(); });
    const bool rotation = settingChanged(
        before, peakLabel, [](const Pref::PeakLabel &p) { return p.format.textRotation(); });
    // With none of the three changed the plot's format is not written at all, which leaves the
    // user's own format in place.
    if (!font && !color && !rotation)
        return;
    // Only font, colour and rotation are copied over; whatever else the plot's format holds is
    // kept.
    PeakLabelFormat format = plot.getPeakLabelFormat();
    if (font)
        format.setFont(now.font());
    if (color)
        format.setColor(now.color());
    if (rotation)
        format.setTextRotation(now.textRotation());
    plot.setPeakLabelFormat(format);
}

// The mask is tested bit by bit: 0x28 runs zoom type (0x8) and axes (0x20) only. The redraw at the
// end depends on the whole record, so a change outside the chosen groups queues one too. Without
// an earlier record no redraw is queued here. The plot is the context of the queued call, which Qt
// drops if the plot is destroyed first.
void applyPlotPrefGroups(VoidPlot &plot, const Pref::Plot &prefs, int groups,
                         const Pref::Plot *before)
{
    if (groups & PlotPrefTitle)
        applyPlotTitlePrefs(plot, prefs.title, followedPart(before, &Pref::Plot::title));
    if (groups & PlotPrefCanvas)
        applyPlotCanvasPrefs(plot, prefs.canvas, followedPart(before, &Pref::Plot::canvas));
    if (groups & PlotPrefCharts)
        applyPlotChartsPrefs(plot, prefs.charts, followedPart(before, &Pref::Plot::charts));
    // The zoom type and time format appliers take no earlier record, so the comparison happens
    // here. It keeps a zoom mode chosen on the plot when other preferences change.
    if ((groups & PlotPrefZoomType) && settingChanged(before, prefs, &Pref::Plot::zoomType))
        applyPlotZoomTypePref(plot, prefs.zoomType);
    if ((groups & PlotPrefTimeFormat) && settingChanged(before, prefs, &Pref::Plot::timeFormat))
        applyPlotTimeFormatPref(plot, prefs.timeFormat);
    if (groups & PlotPrefAxes)
        applyPlotAxesPrefs(plot, prefs.axes, followedPart(before, &Pref::Plot::axes));
    if (groups & PlotPrefYScale)
        applyPlotScalePref(plot, prefs.yLeft, followedPart(before, &Pref::Plot::yLeft));
    if (groups & PlotPrefMarker)
        applyPlotMarkerPrefs(plot, prefs.marker, followedPart(before, &Pref::Plot::marker));
    if (groups & PlotPrefMarkerLabel)
        applyPlotMarkerLabelPrefs(plot, prefs.markerLabel,
                                  followedPart(before, &Pref::Plot::markerLabel));
    if (groups & PlotPrefPeakLabel)
        applyPlotPeakLabelPrefs(plot, prefs.peakLabel,
                                followedPart(before, &Pref::Plot::peakLabel));
    // The setters leave the redraw to the plot (a line width or a colour
    // alone would show only at the next one).
    if (before && !(*before == prefs))
        QMetaObject::invokeMethod(&plot, [&plot] { plot.replot(); }, Qt::QueuedConnection);
}

void followPlotPrefs(VoidPlot &plot, FollowedPreference<Pref::Plot> &followed,
                     const Pref::Plot &prefs, int groups)
{
    // The replaced record is held in a local, because the appliers get pointers into it until the
    // call below returns. It is empty the first time, which becomes the null that applies
    // everything.
    const std::optional<Pref::Plot> before = followed.replace(prefs);
    applyPlotPrefGroups(plot, prefs, groups, before ? &*before : nullptr);
}
