#pragma once

#include <qwt_plot_marker.h>

// Library-internal.
namespace Graphora::Internal {

// A plot marker whose label is moved into the canvas where its alignment
// would put part of it beyond an edge (a wide label beside a marker near
// the canvas's left edge, or on a narrow canvas), instead of being cut.
class InsideCanvasMarker : public QwtPlotMarker
{
public:
    // Where the label is drawn, its padding included, in canvas pixels.
    QRectF labelRect(const QRectF &canvasRect, const QPointF &pos, const QFont &font) const;

protected:
    void drawLabel(QPainter *painter, const QRectF &canvasRect, const QPointF &pos) const override;

private:
    // The label's place as the base class aligns it, padding included.
    QRectF alignedLabelRect(const QRectF &canvasRect, const QPointF &pos, const QFont &font) const;
};

} // namespace Graphora::Internal
