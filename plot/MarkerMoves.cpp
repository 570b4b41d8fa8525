/*
 * Converts marker steps from x values to canvas pixels, moves the mouse pointer and switches
 * markers by item. stepTarget() takes the sample from steppedSample() and its pixel from
 * stepPixel(); movePointerToPixel() limits a pixel to the canvas width.
 */
#include "MarkerMoves.h"


#include <QCursor>
#include <QFontMetrics>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_text.h>

#include <cmath>

namespace Graphora::Internal {

int stepPixel(const QwtPlot &plot, double x)
{
    const int pixel = int(std::lround(plot.transform(QwtAxis::XBottom, x)));
    return pixel < 0 ? 1 : pixel;
}

QPointF stepTarget(const QwtPlot &plot, const PointSeries *series, double x, int direction,
                   int &pixel)
{
    // Set before the checks so that the early return leaves a defined pixel.
    pixel = 1;
    const int n = series ? int(series->size()) : 0;
    if (!series || x < 0.0 || n <= 0)
        return QPointF(0.0, 0.0);
    const QPointF target = steppedSample(series, x, direction);
    pixel = stepPixel(plot, target.x());
    return target;
}

int movePointerToPixel(QwtPlot &plot, int pixel)
{
    QWidget *canvas = plot.canvas();
    if (pixel > canvas->width())
        pixel = canvas->width();
    QCursor::setPos(canvas->mapToGlobal(QPoint(pixel, canvas->height())));
    plot.setCursor(plot.cursor());
    return pixel;
}

void setItemMarkerVisible(const QwtPlot &plot, int rtti, const QList<QwtPlotMarker *> &markers,
                          const QVariant &itemInfo, bool on)
{
    const QwtPlotItemList items = plot.itemList(rtti);
    for (int i = 0; i < items.size(); ++i) {
        if (plot.itemToInfo(items.at(i)) != itemInfo)
            continue;
        // The index counts all items of this rtti, and a shorter marker list or a null entry
        // changes nothing.
        if (i < markers.size()) {
            if (QwtPlotMarker *marker = markers.at(i))
                marker->setVisible(on);
        }
        break;
    }
}

int markerLabelTextWidth(const QwtText &format, const QString &text)
{
    const QFontMetrics metrics(format.font());
    // The border counts on both sides, cut to whole pixels first: a width of 1.5 adds 2.
    return metrics.boundingRect(text).width() + 2 * int(format.borderPen().widthF());
}

} // namespace Graphora::Internal
