#pragma once

#include "foundation/PrefRecords.h"

class VoidPlot;

// The plot preferences applied to a plot group by group, each through the
// plot's own setters (virtual ones run the plot's own version).
void applyPlotTitlePrefs(VoidPlot &plot, const Pref::TextFormat &title);
void applyPlotCanvasPrefs(VoidPlot &plot, const Pref::Canvas &canvas);
void applyPlotChartsPrefs(VoidPlot &plot, const Pref::Charts &charts);
void applyPlotZoomTypePref(VoidPlot &plot, int zoomType);
void applyPlotAxesPrefs(VoidPlot &plot, const Pref::Axes &axes);
void applyPlotScalePref(VoidPlot &plot, const Pref::YScale &yScale);
void applyPlotMarkerPrefs(VoidPlot &plot, const Pref::Marker &marker);
void applyPlotMarkerLabelPrefs(VoidPlot &plot, const Pref::MarkerLabel &markerLabel);
void applyPlotPeakLabelPrefs(VoidPlot &plot, const Pref::PeakLabel &peakLabel);

// Only time plots have a time format; every other plot is left alone.
void applyPlotTimeFormatPref(VoidPlot &plot, int timeFormat);

// The groups in the order a plot applies them.
enum PlotPrefGroup {
    PlotPrefTitle = 0x1,
    PlotPrefCanvas = 0x2,
    PlotPrefCharts = 0x4,
    PlotPrefZoomType = 0x8,
    PlotPrefTimeFormat = 0x10,
    PlotPrefAxes = 0x20,
    PlotPrefYScale = 0x40,
    PlotPrefMarker = 0x80,
    PlotPrefMarkerLabel = 0x100,
    PlotPrefPeakLabel = 0x200,
    PlotPrefAll = 0x3ff,
};

// Applies the chosen groups in the fixed order title, canvas, charts, zoom
// type, time format, axes, y scale, marker, marker label, peak labels.
void applyPlotPrefGroups(VoidPlot &plot, const Pref::Plot &prefs, int groups);
