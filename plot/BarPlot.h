#pragma once

#include "VoidPlot.h"

#include <QList>
#include <QPointF>

class QwtPlotBarChart;

// The bar plot: an ordered list of bar charts the plot owns, one baseline
// for all of them inside an allowed range, a colour per chart, and markers
// that snap to bars: a dot on the bar nearest to the pointer in every chart,
// the data marker at its x, and a label with the x and every chart's value.
//
// The slots added here follow VoidPlot's; the program's plots override them
// by position. Append, never reorder.
class GRAPHORA_EXPORT BarPlot : public VoidPlot
{
    Q_OBJECT

public:
    explicit BarPlot(QWidget *parent = nullptr);
    ~BarPlot() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    int rtti() const override;

protected:
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void saveFromPlotSettingDialog(const PlotSettingsDialog &dialog) override;

protected Q_SLOTS:
    void togglePlotItem(const QVariant &itemInfo, bool on, int index) override;

public Q_SLOTS:
    // 1
    // Emits the baseline in force whenever value differs from it, also when
    // value was out of range and so left it unchanged.
    virtual void updateBarChartBaseline(double value);

protected Q_SLOTS:
    // 2-3
    virtual int markerLabelWidth(const QString &text);
    // point (0, 0) asks for the bars nearest to pixel x.
    virtual void displayMarkers(int x, const QPointF &point);

Q_SIGNALS:
    void barChartBaseLineChanged(double baseline);

public:
    // The plot takes the chart; it keeps its own baseline until the next
    // setBarChartBaseLine.
    void appendBarChart(QwtPlotBarChart *chart, bool withMarker);
    void removeBarChart(int index);
    void removeBarCharts();
    QList<QwtPlotBarChart *> barCharts() const { return m_barCharts; }
    bool isAnyBarChartVisible() const;

    void setBarChartColor(int index, const QColor &color);

    // Out-of-range values are ignored; no signal, no redraw.
    void setBarChartBaseLine(double value);
    double barChartBaseline() const { return m_baseline; }
    void setDefaultBarChartBaseLine(double value) { m_defaultBaseline = value; }
    double defaultBarChartBaseLine() const { return m_defaultBaseline; }
    void setBarChartBaseLineMin(double value) { m_baselineMin = value; }
    double barChartBaseLineMin() const { return m_baselineMin; }
    void setBarChartBaseLineMax(double value) { m_baselineMax = value; }
    double barChartBaseLineMax() const { return m_baselineMax; }

private:
    void takeBarChartAt(int index);
    int visibleSampleCount() const;

    QList<QwtPlotBarChart *> m_barCharts;
    double m_baseline = PlotDefault::BarChartBaseline;
    double m_defaultBaseline = PlotDefault::BarChartBaseline;
    double m_baselineMin = PlotDefault::BarChartBaselineMin;
    double m_baselineMax = PlotDefault::BarChartBaselineMax;
};
