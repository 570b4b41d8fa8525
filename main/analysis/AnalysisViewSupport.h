#pragma once

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include "PlotAttributes.h"

#include <QString>

class QwtPlotCurve;
class VoidPlot;

// The saved view settings that the analysis plots apply alike, in the order
// the plots apply them.
namespace AnalysisViewSupport {

// A saved title becomes the sub-title, shown in place of the old one and
// keeping what follows it (the scan number); then the saved font and colour.
void applySavedTitle(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs);
// Titles and tick labels of the bottom and the left axis.
void applySavedAxes(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs);
// Canvas background and grid colours, each when valid.
void applySavedCanvas(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs);
// Markers, then marker labels.
void applySavedMarkers(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs);

// The plot preferences of the time plots over analysis results: title,
// canvas, charts, zoom type, time format, axes, y scale, markers and marker
// labels, in this order; after the first time only what changed since the
// plot followed them last.
void applyTimePlotPrefs(VoidPlot &plot, FollowedPreference<Pref::Plot> &followed,
                        const Pref::Plot &prefs);
// A curve's line and symbol as the user set them in the curve dialog.
KvbQtPlot::CurveAttributes curveAttributesOf(const QwtPlotCurve &curve);

} // namespace AnalysisViewSupport
