#pragma once

#include "VoidPlot.h"

#include <QList>
#include <QMenu>

#include <qwt_plot_marker.h>

// Opens the protected parts of the plot base to the tests and records the
// hooks it calls.
class TestPlot : public VoidPlot
{
public:
    using VoidPlot::contextMenuItems;
    using VoidPlot::createMarker;
    using VoidPlot::customPlotOptions;
    using VoidPlot::deleteSeriesMarker;
    using VoidPlot::deleteSeriesMarkers;
    using VoidPlot::displayMarkersPrecheck;
    using VoidPlot::editPlotSetting;
    using VoidPlot::isMouseLeftClicked;
    using VoidPlot::mousePressPosition;
    using VoidPlot::replotLater;
    using VoidPlot::setContextMenuItems;
    using VoidPlot::setCustomPlotOptions;
    using VoidPlot::setMarkerAttrs;
    using VoidPlot::setMarkerColor;
    using VoidPlot::setMarkerWidth;
    using VoidPlot::VoidPlot;

    QwtPlotMarker *dataMarker() const { return m_dataMarker; }
    QList<QwtPlotMarker *> &seriesMarkers() { return m_seriesMarkers; }
    const QwtText &markerLabelFormat() const { return m_markerLabel; }
    QAction *logScaleAction() const { return m_logScaleAct; }
    QAction *peakLabelAction() const { return m_peakLabelAct; }
    QAction *autoScrollAction() const { return m_autoScrollAct; }
    void setTimeScaleType() { m_customScaleXType = CustomScale::TimeScale; }

    // Adds a series marker the way the data plots do.
    QwtPlotMarker *addSeriesMarker(const QColor &color, bool withSymbol = true)
    {
        QwtPlotMarker *marker = createMarker(color, 1, withSymbol, QwtPlotMarker::NoLine);
        m_seriesMarkers.append(marker);
        return marker;
    }

    void replot() override
    {
        ++replots;
        VoidPlot::replot();
    }

    int replots = 0;
    QList<int> shifts;

    // A bit of the subclass range, with its own entry at the end of the menu.
    static constexpr int SubclassItem = 0x10000;

protected:
    void shiftMarkers(VoidPlot::ShiftDirection direction) override { shifts.append(direction); }
    void appendContextMenu(QMenu &menu) override
    {
        if (contextMenuItems() & SubclassItem)
            menu.addAction(QStringLiteral("Subclass Entry"));
    }
};
