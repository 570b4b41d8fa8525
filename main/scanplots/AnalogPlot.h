#pragma once

#include "CurvePlot.h"
#include "PlotDataBuffer.h"
#include "SpectrumStepPlot.h"

class AnalogPlot;
using AnalogStepPlot = SpectrumStepPlot<AnalogPlot, CurvePlot, PlotDataCurve, QwtPlotCurve>;

// The spectrum of an analog-scan step: the displayed scan as "Intensity",
// ahead of its last point the rest of the previous complete scan as
// "Previous Intensity", peak labels on the common gases, scan navigation
// with Ctrl and the arrow keys, and text exports.
class AnalogPlot : public AnalogStepPlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 200;

    AnalogPlot(SpectrumStepData *scanData, QWidget *parent = nullptr);

    void initializeData() override;
    void setChartColor(const QColor &color) override;
    void updatePenWidth(int width) override;

    PlotDataCurve *intensityCurve() const { return m_intensity; }
    PlotDataCurve *previousCurve() const { return m_previous; }

Q_SIGNALS:
    void massTableOptionToggled(bool on);
    void ssTableOptionToggled(bool on);
    void nextScanRequested(int step);

protected:
    void createPeakLabels() override;
    void displayMarkers(int pos, const QPointF &point) override;
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    virtual void reapplyPlotPrefs();

private:
    PlotDataCurve *curveAt(double x, int direction) const;
};

extern template class SpectrumStepPlot<AnalogPlot, CurvePlot, PlotDataCurve, QwtPlotCurve>;
