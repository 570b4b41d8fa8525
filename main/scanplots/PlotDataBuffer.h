#pragma once

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <limits>

#include <qwt_plot_barchart.h>
#include <qwt_plot_curve.h>

class QwtScaleMap;

// Samples drawn straight from a step's value lists. The sources belong to
// the step data; the buffer keeps its own x and y samples, appended as the
// sources grow, every y value scaled and, on a log axis, raised to a floor.
class PlotDataBuffer
{
public:
    PlotDataBuffer() = default;
    PlotDataBuffer(const QList<double> *x, const QList<double> *y);

    // Empties the buffers and resets the scaling; the clamp stays.
    void setDataSources(const QList<double> *x, const QList<double> *y);
    void setYSource(const QList<double> *y);
    void clear();
    // Re-reads both sources from the start; nothing unless both are bound.
    void rebuild();
    // Reads only what the sources gained since the last call.
    void appendNew();
    // Sets the factor that brings the largest raw value to target; the new
    // factor shows after the next rebuild().
    void scaleToMaximum(double target);

    double *xData();
    double *yData();
    double *xData(int i);
    double *yData(int i);
    int xSampleCount() const { return int(xBuffer.size()); }
    int ySampleCount() const { return int(yBuffer.size()); }
    int ySamplesFrom(int from) const;
    // Both buffers' common length: what a curve can draw.
    int commonSampleCount() const { return qMin(xSampleCount(), ySampleCount()); }
    // True while every x read so far is at least the one before it.
    bool xAscending() const { return m_xAscending; }
    // True when a y sample read so far is infinite or NaN.
    bool hasNonFiniteY() const { return m_nonFiniteY; }
    // The bounds of the samples from..from+count-1 whose x and y are both
    // finite: from the ends of an ascending x and the tracked y limits when
    // the window is the whole buffer and every value is finite, else from a
    // scan of the window alone.
    QRectF sampleBounds(int from, int count) const;

    const QList<double> *xSource = nullptr;
    const QList<double> *ySource = nullptr;
    QList<double> xBuffer;
    QList<double> yBuffer;
    // The range of the finite y samples (NaN while none of them is finite).
    double yMin = 0.0;
    double yMax = 0.0;
    bool clampToFloor = false;
    double floor = 1e-18;
    double scaleFactor = 1.0;
    // A source value that stands for no value: kept as NaN, a gap in the
    // curve and in its bounds. NaN (the default) marks nothing.
    double noValueMark = std::numeric_limits<double>::quiet_NaN();

protected:
    double transform(double v) const;
    void track(qsizetype index, double y);

private:
    void checkXOrder();

    qsizetype m_xCheckedCount = 0;
    bool m_xAscending = true;
    bool m_nonFiniteY = false; // among the tracked y values
};

// A curve over a PlotDataBuffer. Qwt reads the buffer through a series
// adapter that never holds a pointer into it, so growing or clearing the
// buffer can never leave the curve reading freed memory.
class PlotDataCurve : public QwtPlotCurve, public PlotDataBuffer
{
public:
    // The attribute key of the signal id the curve draws (a mass or an
    // auxiliary id).
    static constexpr int SignalIdKey = 1100;

    explicit PlotDataCurve(const QString &title);
    PlotDataCurve(const QString &title, const QList<double> *x, const QList<double> *y);
    ~PlotDataCurve() override;

    QVariant attribute(int key) const { return attributes.value(key); }
    void setAttribute(int key, const QVariant &value) { attributes.insert(key, value); }

    void updateSamples();
    void setSamplesFrom(int from);
    void setScalingFactor(double factor);
    void prepareDataForLogScale(bool on);
    void prepareDataForLogScale(bool on, int from);

    // The legend shows a title from a file no longer than the longest name
    // typed for a curve (an analog input's measurement name), "…" where it
    // is cut; exports and readouts keep the title whole.
    QList<QwtLegendData> legendData() const override;

    // Narrows from..to to the samples that lie inside the canvas's x range.
    virtual void visibleRange(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int &from, int &to);

    QMap<int, QVariant> attributes;

protected:
    // A sample without a finite value is a gap: the line ends before it and
    // starts again after it.
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;
    // Draws only what the canvas's pixel columns can show when the curve
    // holds many more samples than the canvas has columns.
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    void showRange(int from, int count);
};

// A bar chart over a PlotDataBuffer; its bars are rebuilt as points.
class PlotDataBarChart : public QwtPlotBarChart, public PlotDataBuffer
{
public:
    explicit PlotDataBarChart(const QString &title);
    ~PlotDataBarChart() override;

    void updateSamples();
    void setSamplesFrom(int from);
    void prepareDataForLogScale(bool on);
    void prepareDataForLogScale(bool on, int from);
};
