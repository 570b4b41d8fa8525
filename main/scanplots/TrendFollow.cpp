/*
 * Keeps trend curves and their time axis up with incoming data and reads back how a curve is
 * drawn. The functions hold no state; a caller can pass the time of the point from
 * appendNewCurveSamples to scrollTimeAxisTo.
 */
#include "TrendFollow.h"

#include "PlotDataBuffer.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

QPointF appendNewCurveSamples(const QList<QwtPlotCurve *> &curves)
{
    QPointF last(0.0, 0.0);
    for (QwtPlotCurve *curve : curves) {
        auto *data = dynamic_cast<PlotDataCurve *>(curve);
        if (!data)
            continue;
        data->updateSamples();
        // The last curve in the list that has samples wins, not the latest time; with none the
        // result stays (0, 0).
        if (data->dataSize() > 0)
            last = data->sample(int(data->dataSize()) - 1);
    }
    return last;
}

void scrollTimeAxisTo(QwtPlot &plot, double t, bool markersAtEnd, double markerWidth,
                      bool replotAtMarkerEdge)
{
    const QwtScaleDiv &division = plot.axisScaleDiv(QwtPlot::xBottom);
    const double span = division.upperBound() - division.lowerBound();
    const double px = plot.transform(QwtPlot::xBottom, t);
    const double w = plot.canvas()->width();
    // The width test also keeps the division below from dividing by zero.
    if (markersAtEnd && px >= w - markerWidth && w > 0.0) {
        // The marker's label keeps its room at the right edge.
        const double lower = t - (w - markerWidth) / w * span;
        // With width 800, marker 80, span 100 and t = 95, lower is 5 and t lands at pixel 720.
        plot.setAxisScale(QwtPlot::xBottom, lower, lower + span);
        if (replotAtMarkerEdge)
            plot.replot();
    } else if (t >= division.lowerBound() + 0.95 * span) {
        // On an axis from 0 to 100, t = 97 moves it to 2 to 102.
        const double lower = t - 0.95 * span;
        plot.setAxisScale(QwtPlot::xBottom, lower, lower + span);
    }
}

void prepareCurvesForLogScale(const QList<QwtPlotCurve *> &curves, bool on)
{
    for (QwtPlotCurve *curve : curves) {
        if (auto *data = dynamic_cast<PlotDataCurve *>(curve))
            data->prepareDataForLogScale(on);
    }
}

KvbQtPlot::CurveAttributes drawnCurveAttributes(const QwtPlotCurve &curve)
{
    KvbQtPlot::CurveAttributes attributes;
    const QPen pen = curve.pen();
    attributes.lineStyle = int(pen.style());
    attributes.lineWidth = pen.width();
    attributes.lineColor = pen.color();
    // Without a symbol, its three fields keep their defaults.
    if (const QwtSymbol *symbol = curve.symbol()) {
        attributes.symbolStyle = int(symbol->style());
        attributes.symbolWidth = symbol->size().width();
        attributes.symbolColor = symbol->brush().color();
    }
    return attributes;
}
