#pragma once

#include "PlotAttributes.h"

#include <QList>
#include <QPointF>

class QwtPlot;
class QwtPlotCurve;

// The steps every live trend takes on a new sample, shared by the run
// trends and the HYV trends.

// Appends what their sources gained to the data curves among them; returns
// the last sample of the last curve that has one, (0, 0) when none has.
QPointF appendNewCurveSamples(const QList<QwtPlotCurve *> &curves);

// Keeps the newest time t in view on the bottom axis: with the markers at
// the series end and t under the marker label (markerWidth pixels at the
// right edge), the axis moves so that t stays left of the label (and the
// plot is redrawn now when asked); otherwise once t passes 95 % of the span.
void scrollTimeAxisTo(QwtPlot &plot, double t, bool markersAtEnd, double markerWidth,
                      bool replotAtMarkerEdge);

// Clamps the data curves among them to their floor for a log axis, or not.
void prepareCurvesForLogScale(const QList<QwtPlotCurve *> &curves, bool on);

// The line and symbol a curve is drawn with, as the curve settings dialog
// left them; what the trends store back into their view or preferences.
KvbQtPlot::CurveAttributes drawnCurveAttributes(const QwtPlotCurve &curve);
