#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotPanner;
class QwtPlotPicker;
class QwtText;
class QVariant;
class VoidPlot;

// The right y axis that trend plots give curves of their own: a zoom box
// drawn with Ctrl and the right button, panning with Ctrl and the left button
// that leaves the left axis alone, the axis shown only while it has curves,
// and the marker readout of its curves.
namespace RightAxisTools {

// Both on the plot's canvas, enabled.
QwtPlotPicker *createZoomPicker(QwtPlot *plot);
QwtPlotPanner *createPanner(QwtPlot *plot);

// Hides the axis without curves; shows it, with the linear tick counts, when
// it gets its first.
void updateAxis(QwtPlot &plot, bool hasCurves);

// Zooms the bottom and right axes to the rectangle unless the axis is hidden
// or the rectangle is below 10 pixels either way; true when it zoomed.
bool zoomInBox(QwtPlot &plot, const QRectF &rect);

// What the readout needs of the plot's marker state.
struct Readout
{
    QwtPlot *plot = nullptr;
    QwtPlotMarker *dataMarker = nullptr;
    const QwtText *markerLabel = nullptr;
    bool markersVisible = false;
    bool labelsVisible = false;
    int labelAlignment = 0;
    bool withLegend = false;
    std::function<int(const QString &)> labelWidth;
    std::function<QString(double)> xText;
    std::function<QString(const QwtPlotCurve *, double)> valueText;
};

// Shows or hides the marker of the right curve whose legend item info is
// info; markers[i] belongs to curves[i].
void setCurveMarkerVisible(const QwtPlot &plot, const QList<QwtPlotCurve *> &curves,
                           const QList<QwtPlotMarker *> &markers, const QVariant &info, bool on);

// A readout of the plot's marker state: its data marker and marker label,
// their visibility, the label alignment and the legend; the texts and the
// label width are the caller's to add.
Readout markerReadout(VoidPlot &plot, QwtPlotMarker *dataMarker, const QwtText &markerLabel);

// Moves each right curve's marker to the sample at pos (point (0, 0)) or at
// point's x, and puts its line into its own label (right-aligned labels) or
// under the data marker's label. Names are escaped in the HTML lines.
void displayReadouts(const Readout &readout, const QList<QwtPlotCurve *> &curves,
                     const QList<QwtPlotMarker *> &markers, int pos, const QPointF &point);

} // namespace RightAxisTools
