#pragma once

#include "BarPlot.h"
#include "PlotDataBuffer.h"
#include "SpectrumStepPlot.h"

class HistogramPlot;
using HistogramStepPlot
    = SpectrumStepPlot<HistogramPlot, BarPlot, PlotDataBarChart, QwtPlotBarChart>;

// The spectrum of a histogram-scan step, one bar per nominal mass: the
// displayed scan as "Intensity", beyond its last bar the rest of the
// previous complete scan as "Previous Intensity", peak labels at the common
// gases' exact masses, scan navigation with Ctrl and the arrow keys, and text
// exports.
class HistogramPlot : public HistogramStepPlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 300;

    HistogramPlot(SpectrumStepData *scanData, QWidget *parent = nullptr);

    void setChartColor(const QColor &color) override;

    PlotDataBarChart *intensityChart() const { return m_intensity; }
    PlotDataBarChart *previousChart() const { return m_previous; }

Q_SIGNALS:
    void massTableOptionToggled(bool on);
    void ssTableOptionToggled(bool on);
    void nextScanRequested(int step);

protected Q_SLOTS:
    // A log axis lifts the lowest baseline the bars may have.
    void toggleLogScale(bool on) override;

protected:
    void createPeakLabels() override;
    void displayMarkers(int x, const QPointF &point) override;
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;

private:
    PlotDataBarChart *curveAt(double x, int direction) const;
};

extern template class SpectrumStepPlot<HistogramPlot, BarPlot, PlotDataBarChart, QwtPlotBarChart>;
