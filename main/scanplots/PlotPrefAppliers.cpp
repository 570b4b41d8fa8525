#include "PlotPrefAppliers.h"

#include "BarPlot.h"
#include "CurvePlot.h"
#include "TimeCurvePlot.h"
#include "VoidPlot.h"

#include <qwt_text.h>

void applyPlotTitlePrefs(VoidPlot &plot, const Pref::TextFormat &title)
{
    // The title as set, without the count a plot adds to it: only its look
    // changes.
    QwtText text = plot.plotTitle();
    bool changed = false;
    if (text.font() != title.font) {
        text.setFont(title.font);
        changed = true;
    }
    if (text.color() != title.color) {
        text.setColor(title.color);
        changed = true;
    }
    if (changed)
        plot.setPlotTitle(text);
}

void applyPlotCanvasPrefs(VoidPlot &plot, const Pref::Canvas &canvas)
{
    plot.setCanvasBgColor(canvas.background);
    plot.setMajorGridColor(canvas.majorGrid);
    plot.setMinorGridColor(canvas.minorGrid);
}

void applyPlotChartsPrefs(VoidPlot &plot, const Pref::Charts &charts)
{
    plot.setChartColor(charts.chartColor);
    if (auto *curvePlot = qobject_cast<CurvePlot *>(&plot)) {
        curvePlot->updatePenWidth(charts.lineWidth);
        curvePlot->applyPenWidthToAll();
    } else if (auto *barPlot = qobject_cast<BarPlot *>(&plot)) {
        barPlot->updateBarChartBaseline(charts.barChartBaseline);
    }
}

void applyPlotZoomTypePref(VoidPlot &plot, int zoomType)
{
    if (int(plot.isDragZoom()) != zoomType)
        plot.setDragZoom(zoomType == 1);
}

void applyPlotTimeFormatPref(VoidPlot &plot, int timeFormat)
{
    auto *timePlot = qobject_cast<TimeCurvePlot *>(&plot);
    if (!timePlot)
        return;
    if (timePlot->timeFormat() != timeFormat)
        timePlot->setTimeFormat(timeFormat);
    timePlot->setDefaultTimeFormat(timeFormat);
}

void applyPlotAxesPrefs(VoidPlot &plot, const Pref::Axes &axes)
{
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight}) {
        QwtText title = plot.axisTitle(axis);
        title.setFont(axes.title.font);
        title.setColor(axes.title.color);
        plot.setAxisCustomTitle(axis, title);
        plot.setTickLabel(axis, axes.tickLabel);
    }
}

void applyPlotScalePref(VoidPlot &plot, const Pref::YScale &yScale)
{
    if (int(plot.isLogScale()) != yScale.scale)
        plot.setLogScale(yScale.scale == 1);
    if (plot.isLogScale())
        plot.setAxisLogScaleEngine(QwtPlot::yLeft);
}

void applyPlotMarkerPrefs(VoidPlot &plot, const Pref::Marker &marker)
{
    plot.setMarkerVisible(marker.show);
    plot.setMarkersWidth(marker.width);
    plot.setMarkersColor(marker.color);
    plot.setMoveMarkerKeyModifier(marker.moveMarkerOpt == 1 ? int(Qt::ControlModifier) : 0);
}

void applyPlotMarkerLabelPrefs(VoidPlot &plot, const Pref::MarkerLabel &markerLabel)
{
    plot.setMarkerLabelVisible(markerLabel.show);
    QwtText format;
    format.setFont(markerLabel.text.font);
    format.setColor(markerLabel.text.color);
    plot.setMarkerLabelFontColor(format);
    plot.setMarkerLabelBgColor(markerLabel.background);
    plot.setMarkerLabelAlignment(markerLabel.alignment);
    plot.setMarkerLabelSortOption(markerLabel.sortOption);
}

void applyPlotPeakLabelPrefs(VoidPlot &plot, const Pref::PeakLabel &peakLabel)
{
    if (plot.isPeakLabelVisible() != peakLabel.show)
        plot.setPeakLabelVisible(peakLabel.show);
    plot.setPeakLabelFormat(peakLabel.format);
}

void applyPlotPrefGroups(VoidPlot &plot, const Pref::Plot &prefs, int groups)
{
    if (groups & PlotPrefTitle)
        applyPlotTitlePrefs(plot, prefs.title);
    if (groups & PlotPrefCanvas)
        applyPlotCanvasPrefs(plot, prefs.canvas);
    if (groups & PlotPrefCharts)
        applyPlotChartsPrefs(plot, prefs.charts);
    if (groups & PlotPrefZoomType)
        applyPlotZoomTypePref(plot, prefs.zoomType);
    if (groups & PlotPrefTimeFormat)
        applyPlotTimeFormatPref(plot, prefs.timeFormat);
    if (groups & PlotPrefAxes)
        applyPlotAxesPrefs(plot, prefs.axes);
    if (groups & PlotPrefYScale)
        applyPlotScalePref(plot, prefs.yLeft);
    if (groups & PlotPrefMarker)
        applyPlotMarkerPrefs(plot, prefs.marker);
    if (groups & PlotPrefMarkerLabel)
        applyPlotMarkerLabelPrefs(plot, prefs.markerLabel);
    if (groups & PlotPrefPeakLabel)
        applyPlotPeakLabelPrefs(plot, prefs.peakLabel);
}
