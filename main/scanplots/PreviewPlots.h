#pragma once

#include "BarPlot.h"
#include "CurvePlot.h"

#include <QList>
#include <QPointF>
#include <QPointer>

class MassRangeCfg;
class PlotDataBarChart;
class PlotDataCurve;
class Preferences;
class ScanPreviewTools;
struct SpectrumScan;

// Single-scan previews for the gas library's spectrum import: one stored
// scan against its masses as "Intensity", with the data marker, a horizontal
// selection line (moved by the mouse with Shift held) and the selection
// signal, and the scan-navigation keys. No step data, previous scan, peak
// labels or exports.

class LiteAnalogPlot : public CurvePlot
{
    Q_OBJECT

public:
    // The scan and the configuration stay the caller's.
    LiteAnalogPlot(const SpectrumScan *scan, const MassRangeCfg *configuration, int dataUnit,
                   QWidget *parent = nullptr);
    ~LiteAnalogPlot() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void zoomFullScale() override;
    void setChartColor(const QColor &color) override;
    void setAxisLogScaleEngine(int axis) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    void setScan(const SpectrumScan *scan);
    void setScanTitle(int scanIndex, int scanCount);
    // (0, 0) hides the line.
    void setSelectionMarker(const QPointF &point);

    const QList<double> &masses() const;
    PlotDataCurve *intensityCurve() const { return m_intensityCurve; }

Q_SIGNALS:
    void sampleSelected(const QPointF &point);
    void nextScanRequested(int step);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void displayMarkers(int pos, const QPointF &point) override;

private:
    ScanPreviewTools *m_tools = nullptr;
    PlotDataCurve *m_intensityCurve = nullptr;
    QPointer<Preferences> m_preferences;
};

class LiteHistogramPlot : public BarPlot
{
    Q_OBJECT

public:
    // The scan and the configuration stay the caller's.
    LiteHistogramPlot(const SpectrumScan *scan, const MassRangeCfg *configuration, int dataUnit,
                      QWidget *parent = nullptr);
    ~LiteHistogramPlot() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void zoomFullScale() override;
    void setChartColor(const QColor &color) override;
    void setAxisLogScaleEngine(int axis) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    void setScan(const SpectrumScan *scan);
    void setScanTitle(int scanIndex, int scanCount);
    // (0, 0) hides the line.
    void setSelectionMarker(const QPointF &point);

    const QList<double> &masses() const;
    PlotDataBarChart *intensityChart() const { return m_intensityChart; }

Q_SIGNALS:
    void sampleSelected(const QPointF &point);
    void nextScanRequested(int step);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void displayMarkers(int x, const QPointF &point) override;

protected Q_SLOTS:
    void toggleLogScale(bool on) override;

private:
    ScanPreviewTools *m_tools = nullptr;
    PlotDataBarChart *m_intensityChart = nullptr;
    QPointer<Preferences> m_preferences;
};
