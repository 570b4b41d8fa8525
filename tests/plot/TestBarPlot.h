#pragma once

#include "BarPlot.h"
#include "DialogHooks.h"

#include <QList>
#include <QPointF>
#include <QVector>

#include <qwt_column_symbol.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_marker.h>

// Opens the protected parts of the bar plot to the tests.
class TestBarPlot : public BarPlot
{
public:
    using BarPlot::axisValueText;
    using BarPlot::BarPlot;
    using BarPlot::contextMenuItems;
    using BarPlot::customPlotOptions;
    using BarPlot::displayMarkers;
    using BarPlot::loadToPlotSettingDialog;
    using BarPlot::markerLabelWidth;
    using BarPlot::saveFromPlotSettingDialog;
    using BarPlot::shiftMarkers;
    using BarPlot::togglePlotItem;

    QwtPlotMarker *dataMarker() const { return m_dataMarker; }
    const QList<QwtPlotMarker *> &seriesMarkers() const { return m_seriesMarkers; }

    // A chart titled title over the points, in colour, with a series marker.
    QwtPlotBarChart *addChart(const QString &title, const QVector<QPointF> &points,
                              const QColor &color = Qt::blue, bool withMarker = true)
    {
        auto *chart = new QwtPlotBarChart(title);
        chart->setSamples(points);
        appendBarChart(chart, withMarker);
        if (color.isValid())
            setBarChartColor(int(barCharts().size()) - 1, color);
        return chart;
    }
};

// The marker follows the mouse only in an active window and reads the
// modifiers from the window system; tests answer both.
struct InputAnswers
{
    explicit InputAnswers(Qt::KeyboardModifiers held = Qt::NoModifier, bool active = true)
    {
        Graphora::setModifiersQuery([held] { return held; });
        Graphora::setActiveWindowQuery([active] { return active; });
    }
    ~InputAnswers()
    {
        Graphora::setModifiersQuery({});
        Graphora::setActiveWindowQuery({});
    }
};

// Points (x, y) for x = firstX, firstX + 1, ... with the given y values.
inline QVector<QPointF> barsOf(const QList<double> &ys, double firstX = 0.0)
{
    QVector<QPointF> points;
    for (int i = 0; i < ys.size(); ++i)
        points.append(QPointF(firstX + i, ys.at(i)));
    return points;
}
