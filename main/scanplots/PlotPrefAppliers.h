#pragma once

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

class VoidPlot;

// The plot preferences applied to a plot group by group, each through the
// plot's own setters (virtual ones run the plot's own version). Given the
// record the plot followed before, an applier sets only what differs from it
// (OK and Apply signal every group, changed or not), so what the user set on
// the plot stays; without one it applies the whole group.
void applyPlotTitlePrefs(VoidPlot &plot, const Pref::TextFormat &title,
                         const Pref::TextFormat *before = nullptr);
void applyPlotCanvasPrefs(VoidPlot &plot, const Pref::Canvas &canvas,
                          const Pref::Canvas *before = nullptr);
void applyPlotChartsPrefs(VoidPlot &plot, const Pref::Charts &charts,
                          const Pref::Charts *before = nullptr);
void applyPlotZoomTypePref(VoidPlot &plot, int zoomType);
void applyPlotAxesPrefs(VoidPlot &plot, const Pref::Axes &axes, const Pref::Axes *before = nullptr);
void applyPlotScalePref(VoidPlot &plot, const Pref::YScale &yScale,
                        const Pref::YScale *before = nullptr);
void applyPlotMarkerPrefs(VoidPlot &plot, const Pref::Marker &marker,
                          const Pref::Marker *before = nullptr);
void applyPlotMarkerLabelPrefs(VoidPlot &plot, const Pref::MarkerLabel &markerLabel,
                               const Pref::MarkerLabel *before = nullptr);
void applyPlotPeakLabelPrefs(VoidPlot &plot, const Pref::PeakLabel &peakLabel,
                             const Pref::PeakLabel *before = nullptr);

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
// type, time format, axes, y scale, marker, marker label, peak labels; with
// the record followed before, only the settings that differ from it.
void applyPlotPrefGroups(VoidPlot &plot, const Pref::Plot &prefs, int groups,
                         const Pref::Plot *before = nullptr);

// The chosen groups as a plot follows the preferences: all of them the first
// time, then only the settings changed since the plot last followed them.
void followPlotPrefs(VoidPlot &plot, FollowedPreference<Pref::Plot> &followed,
                     const Pref::Plot &prefs, int groups);
