#pragma once

#include "SampleSearch.h"

#include <QList>
#include <QPointF>

#include <qwt_plot_marker.h>

class QString;
class QVariant;
class QwtPlot;
class QwtText;

// What the plots with series markers share when the markers move: the
// step, the mouse pointer and the label size. Library-internal.
namespace Graphora::Internal {

// The first visible series whose marker stands right of 0, with that x;
// without one the last series looked at (x its marker's or 0).
template<typename Series>
const Series *markedSeries(const QList<Series *> &series, const QList<QwtPlotMarker *> &markers,
                           double &x);

// The sample a marker step from x lands on and its pixel: (0, 0) and pixel
// 1 when the series gives nothing to step on or the sample lies left of
// the canvas.
QPointF stepTarget(const QwtPlot &plot, const PointSeries *series, double x, int direction,
                   int &pixel);
// The pixel of x on the bottom axis; 1 left of the canvas.
int stepPixel(const QwtPlot &plot, double x);
// Moves the mouse pointer to the bottom of the canvas at pixel, at most the
// canvas width, and answers that pixel.
int movePointerToPixel(QwtPlot &plot, int pixel);

// Shows or hides the series marker of the item of rtti described by
// itemInfo, the markers standing in the order of the plot's items.
void setItemMarkerVisible(const QwtPlot &plot, int rtti, const QList<QwtPlotMarker *> &markers,
                          const QVariant &itemInfo, bool on);

// The width of text in the marker label's format, with its border.
int markerLabelTextWidth(const QwtText &format, const QString &text);

template<typename Series>
const Series *markedSeries(const QList<Series *> &series, const QList<QwtPlotMarker *> &markers,
                           double &x)
{
    const Series *reference = nullptr;
    x = 0.0;
    for (int i = 0; i < series.size(); ++i) {
        reference = series.at(i);
        const QwtPlotMarker *marker = i < markers.size() ? markers.at(i) : nullptr;
        if (!reference->isVisible() || !marker)
            continue;
        x = marker->xValue();
        if (x > 0.0)
            break;
    }
    return reference;
}

} // namespace Graphora::Internal
