#pragma once

#include "BarPlot.h"
#include "CurvePlot.h"
#include "PlotDataBuffer.h"
#include "SpectrumMarkerPlot.h"

#include <QList>
#include <QPointF>
#include <QPointer>

class MassRangeCfg;
class Preferences;
class ScanPreviewTools;
struct SpectrumScan;

// What sets the analog and the histogram preview apart beyond their series;
// each preview's own constant.
struct ScanPreviewKind
{
    // The title, translated.
    const QString &(*scanName)();
    // The margin left of the first mass on the x axis.
    double (*xMargin)(double start, double stop);
    // Decimals of the masses in the marker texts, and whether the title and
    // the marker texts group digits the locale's way.
    int massDecimals;
    bool groupDigits;
};

// Single-scan previews for the gas library's spectrum import: one stored
// scan against its masses as "Intensity", with the data marker, a horizontal
// selection line (moved by the mouse with Shift held) and the selection
// signal, and the scan-navigation keys. No step data, previous scan, peak
// labels or exports.
//
// What the analog and the histogram preview do alike on their plot base
// (CurvePlot or BarPlot) over their series. Plot, the preview itself,
// declares the signals sampleSelected(QPointF) and nextScanRequested(int),
// draws its series and reads the marker; the template has no signal or slot
// of its own, which a Qt class template cannot have.
template<typename Plot, typename PlotBase, typename Series>
class ScanPreviewPlot : public SpectrumMarkerPlot<PlotBase>
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void zoomFullScale() override;
    void setAxisLogScaleEngine(int axis) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    void setScan(const SpectrumScan *scan);
    void setScanTitle(int scanIndex, int scanCount);
    // (0, 0) hides the line.
    void setSelectionMarker(const QPointF &point);

    const QList<double> &masses() const;

protected:
    // The configuration stays the caller's. Sets the title; the preview goes
    // on with its base's options, its axes, its selection line and its
    // series, then calls finishSetUp.
    ScanPreviewPlot(const MassRangeCfg *configuration, int dataUnit, QWidget *parent,
                    const ScanPreviewKind &kind);
    // Draws scan (the caller's) on the series (owned through the base's
    // series list) over the configuration's masses and applies the
    // preferences.
    void finishSetUp(Series *intensity, const SpectrumScan *scan,
                     const MassRangeCfg *configuration);

    void keyPressEvent(QKeyEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;

    Series *m_intensity = nullptr;

private:
    const ScanPreviewKind m_kind;
    ScanPreviewTools *m_tools = nullptr;
    QPointer<Preferences> m_preferences;
};

class LiteAnalogPlot : public ScanPreviewPlot<LiteAnalogPlot, CurvePlot, PlotDataCurve>
{
    Q_OBJECT

public:
    // The scan and the configuration stay the caller's.
    LiteAnalogPlot(const SpectrumScan *scan, const MassRangeCfg *configuration, int dataUnit,
                   QWidget *parent = nullptr);

    void setChartColor(const QColor &color) override;

    PlotDataCurve *intensityCurve() const { return m_intensity; }

Q_SIGNALS:
    void sampleSelected(const QPointF &point);
    void nextScanRequested(int step);

protected:
    void displayMarkers(int pos, const QPointF &point) override;
};

class LiteHistogramPlot : public ScanPreviewPlot<LiteHistogramPlot, BarPlot, PlotDataBarChart>
{
    Q_OBJECT

public:
    // The scan and the configuration stay the caller's.
    LiteHistogramPlot(const SpectrumScan *scan, const MassRangeCfg *configuration, int dataUnit,
                      QWidget *parent = nullptr);

    void setChartColor(const QColor &color) override;

    PlotDataBarChart *intensityChart() const { return m_intensity; }

Q_SIGNALS:
    void sampleSelected(const QPointF &point);
    void nextScanRequested(int step);

protected:
    void displayMarkers(int x, const QPointF &point) override;

protected Q_SLOTS:
    void toggleLogScale(bool on) override;
};

extern template class ScanPreviewPlot<LiteAnalogPlot, CurvePlot, PlotDataCurve>;
extern template class ScanPreviewPlot<LiteHistogramPlot, BarPlot, PlotDataBarChart>;
