#pragma once

#include "VoidPlot.h"

#include <QList>

#include <qwt_samples.h>

class QwtPlotMultiBarChart;

// The grouped-bar plot: one multi-bar chart whose samples are groups, bar i
// of every group sharing title i and colour i, a baseline inside an allowed
// range, and one vertical marker that snaps to the group nearest to the
// pointer and lists the group's values.
//
// The operations added here follow VoidPlot's; the program's plots override
// them by position. Append, never reorder.
class GRAPHORA_EXPORT MultiBarPlot : public VoidPlot
{
    Q_OBJECT

public:
    explicit MultiBarPlot(QWidget *parent = nullptr);
    ~MultiBarPlot() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    int rtti() const override;

protected:
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void saveFromPlotSettingDialog(const PlotSettingsDialog &dialog) override;

protected Q_SLOTS:
    void togglePlotItem(const QVariant &itemInfo, bool on, int index) override;

public:
    // 1-3
    virtual void updateMultiBarChart(int index, const QColor &color);
    virtual void updateMultiBarChart(QList<QwtSetSample> *samples);
    // One colour and one title per value of a group; missing colours come
    // from the preset palette and missing titles are empty.
    virtual void updateMultiBarChart(QList<QwtSetSample> *samples, const QList<QColor> &colors,
                                     const QList<QwtText> &titles);

protected:
    // 4-8
    virtual int markerLabelWidth(const QString &text);
    // A sample with values selects its group by value, else pixel x does.
    virtual void displayMarkers(int x, const QwtSetSample &sample);
    virtual void refreshMarkers();
    virtual QwtSetSample getFirstSetSample();
    virtual QwtSetSample getLastSetSample();

Q_SIGNALS:
    void multiBarChartBaseLineChanged(double baseline);

public:
    QwtPlotMultiBarChart *barChart() const { return m_barChart; }

    // Out-of-range values are ignored; no signal, no redraw.
    void setBarChartBaseLine(double value);
    double barChartBaseline() const { return m_baseline; }
    void setBarChartBaseLineMin(double value) { m_baselineMin = value; }
    double barChartBaseLineMin() const { return m_baselineMin; }
    void setBarChartBaseLineMax(double value) { m_baselineMax = value; }
    double barChartBaseLineMax() const { return m_baselineMax; }
    // Leaves bars of values not above 0 out of the marker label.
    void setHideZeroValueMarkerLabel(bool on) { m_hideZeroValueMarkerLabel = on; }
    bool isHideZeroValueMarkerLabel() const { return m_hideZeroValueMarkerLabel; }

private:
    int groupCount() const;
    QwtSetSample groupAt(int index) const;
    int findGroupIndex(double value) const;
    int findNearestGroupIndex(double value) const;
    int groupPixel(const QwtSetSample &group) const;

    QwtPlotMultiBarChart *m_barChart = nullptr;
    double m_baseline = PlotDefault::BarChartBaseline;
    double m_baselineMin = PlotDefault::BarChartBaselineMin;
    double m_baselineMax = PlotDefault::BarChartBaselineMax;
    bool m_hideZeroValueMarkerLabel = true;
};
