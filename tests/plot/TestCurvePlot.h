/*
 * Gives tests a curve plot whose protected members can be called directly, and a short way to fill
 * it. Using declarations republish the inherited functions, while the marker accessors hand out
 * the pointers the plot itself holds. addCurve() takes points such as pointsOf() builds, and the
 * overridden replot() counts redraws before passing them on.
 */
#pragma once

#include "CurvePlot.h"

#include <QList>
#include <QPointF>
#include <QVector>

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

// Opens the protected parts of the curve plot to the tests.
class TestCurvePlot : public CurvePlot
{
public:
    using CurvePlot::alignMarkers;
    using CurvePlot::axisValueText;
    using CurvePlot::clearSelectionMarker;
    using CurvePlot::customPlotOptions;
    using CurvePlot::CurvePlot;
    using CurvePlot::displayMarkers;
    using CurvePlot::displaySelectionMarker;
    using CurvePlot::editCurveAttributes;
    using CurvePlot::editPlotSetting;
    using CurvePlot::isAnyCurveVisible;
    using CurvePlot::isSeriesMarkerAtEnd;
    using CurvePlot::markerLabelWidth;
    using CurvePlot::refreshMarkers;
    using CurvePlot::selectSample;
    using CurvePlot::selectSampleWithKey;
    using CurvePlot::setLegend;
    using CurvePlot::shiftMarkers;
    using CurvePlot::sortMarkerItems;
    using CurvePlot::togglePlotItem;

    QwtPlotMarker *dataMarker() const { return m_dataMarker; }
    QwtPlotMarker *selectionMarker() const { return m_selectionMarker; }
    const QList<QwtPlotMarker *> &seriesMarkers() const { return m_seriesMarkers; }

    void replot() override
    {
        // As replot() is virtual, redraws that the base class asks for through it are counted too.
        ++replots;
        CurvePlot::replot();
    }
    int replots = 0;

    // A curve titled title over the points, appended with a series marker.
    QwtPlotCurve *addCurve(const QString &title, const QVector<QPointF> &points,
                           const QColor &color = Qt::blue, bool withMarker = true)
    {
        auto *curve = new QwtPlotCurve(title);
        curve->setSamples(points);
        curve->setPen(color, 2);
        // Samples and pen are set first, so appendCurve() already finds the curve in its colour.
        appendCurve(curve, withMarker);
        return curve;
    }
};

// Points (x, y) for x = 0, 1, ... with the given y values.
inline QVector<QPointF> pointsOf(const QList<double> &ys, double firstX = 0.0, double step = 1.0)
{
    QVector<QPointF> points;
    // With ys {4, 5}, firstX 10 and step 0.5 this gives (10, 4) and (10.5, 5); an empty list gives
    // no points.
    for (int i = 0; i < ys.size(); ++i)
        points.append(QPointF(firstX + i * step, ys.at(i)));
    return points;
}
