#include "PlotDataBuffer.h"

#include "FiniteBounds.h"

#include <qwt_scale_map.h>
#include <qwt_series_data.h>

#include <algorithm>
#include <cmath>
#include <limits>

PlotDataBuffer::PlotDataBuffer(const QList<double> *x, const QList<double> *y)
    : xSource(x)
    , ySource(y)
{
}

void PlotDataBuffer::setDataSources(const QList<double> *x, const QList<double> *y)
{
    xSource = x;
    ySource = y;
    clear();
    scaleFactor = 1.0;
}

void PlotDataBuffer::setYSource(const QList<double> *y)
{
    ySource = y;
    yBuffer.clear();
    yMin = yMax = 0.0;
}

void PlotDataBuffer::clear()
{
    xBuffer.clear();
    yBuffer.clear();
    yMin = yMax = 0.0;
}

double PlotDataBuffer::transform(double v) const
{
    double y = scaleFactor != 1.0 ? v * scaleFactor : v;
    if (clampToFloor)
        y = qMax(y, floor);
    return y;
}

void PlotDataBuffer::track(qsizetype index, double y)
{
    // An infinity or NaN has no place on a scale.
    if (!std::isfinite(y)) {
        if (index == 0)
            yMin = yMax = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    if (index == 0 || std::isnan(yMin)) {
        yMin = yMax = y;
    } else {
        yMin = qMin(yMin, y);
        yMax = qMax(yMax, y);
    }
}

void PlotDataBuffer::rebuild()
{
    if (!xSource || !ySource)
        return;
    clear();
    xBuffer = *xSource;
    yBuffer.reserve(ySource->size());
    for (qsizetype i = 0; i < ySource->size(); ++i) {
        const double y = transform(ySource->at(i));
        yBuffer.append(y);
        track(i, y);
    }
}

void PlotDataBuffer::appendNew()
{
    if (xSource && xSource->size() > xBuffer.size()) {
        if (xBuffer.isEmpty())
            xBuffer = *xSource; // shares the list until either side changes
        else
            xBuffer.append(xSource->mid(xBuffer.size()));
    }
    if (ySource) {
        for (qsizetype i = yBuffer.size(); i < ySource->size(); ++i) {
            const double y = transform(ySource->at(i));
            yBuffer.append(y);
            track(i, y);
        }
    }
}

void PlotDataBuffer::scaleToMaximum(double target)
{
    if (!ySource || ySource->size() != yBuffer.size())
        return;
    double m = 1e-18;
    for (qsizetype i = 0; i < ySource->size(); ++i) {
        const double raw = ySource->at(i);
        const double y = transform(raw);
        yBuffer[i] = y;
        track(i, y);
        if (std::isfinite(raw))
            m = qMax(m, raw);
    }
    scaleFactor = target / m;
}

double *PlotDataBuffer::xData()
{
    return xBuffer.data();
}

double *PlotDataBuffer::yData()
{
    return yBuffer.data();
}

double *PlotDataBuffer::xData(int i)
{
    return i >= 0 && i < xBuffer.size() ? xBuffer.data() + i : nullptr;
}

double *PlotDataBuffer::yData(int i)
{
    return i >= 0 && i < yBuffer.size() ? yBuffer.data() + i : nullptr;
}

int PlotDataBuffer::ySamplesFrom(int from) const
{
    return from > ySampleCount() ? 0 : ySampleCount() - from;
}

namespace {

// A window of a buffer as Qwt's series. It reads the buffer by index on every
// access and never reaches past what the buffer holds now.
class BufferSeries : public QwtSeriesData<QPointF>
{
public:
    BufferSeries(const PlotDataBuffer *buffer, int from, int count)
        : m_buffer(buffer)
        , m_from(from)
        , m_count(count)
    {
    }

    size_t size() const override
    {
        const int n = qMin(m_count, m_buffer->commonSampleCount() - m_from);
        return n > 0 ? size_t(n) : 0;
    }

    QPointF sample(size_t i) const override
    {
        const qsizetype k = m_from + qsizetype(i);
        return QPointF(m_buffer->xBuffer.at(k), m_buffer->yBuffer.at(k));
    }

    QRectF boundingRect() const override
    {
        if (cachedBoundingRect.width() < 0.0)
            cachedBoundingRect = Graphora::finiteBoundingRect(*this);
        return cachedBoundingRect;
    }

private:
    const PlotDataBuffer *m_buffer;
    int m_from;
    int m_count;
};

} // namespace

PlotDataCurve::PlotDataCurve(const QString &title)
    : QwtPlotCurve(title)
{
    setPaintAttribute(FilterPointsAggressive, true);
    showRange(0, 0);
}

PlotDataCurve::PlotDataCurve(const QString &title, const QList<double> *x, const QList<double> *y)
    : QwtPlotCurve(title)
    , PlotDataBuffer(x, y)
{
    setPaintAttribute(FilterPointsAggressive, true);
    showRange(0, 0);
}

PlotDataCurve::~PlotDataCurve() = default;

void PlotDataCurve::showRange(int from, int count)
{
    setData(new BufferSeries(this, from, count));
}

void PlotDataCurve::updateSamples()
{
    appendNew();
    showRange(0, commonSampleCount());
}

void PlotDataCurve::setSamplesFrom(int from)
{
    const int n = commonSampleCount();
    if (ySampleCount() > 0 && from >= 0 && from < n)
        showRange(from, n - from);
    else
        showRange(0, 0);
}

void PlotDataCurve::setScalingFactor(double factor)
{
    scaleFactor = factor;
    rebuild();
    updateSamples();
}

void PlotDataCurve::prepareDataForLogScale(bool on)
{
    clampToFloor = on;
    rebuild();
    updateSamples();
}

void PlotDataCurve::prepareDataForLogScale(bool on, int from)
{
    clampToFloor = on;
    rebuild();
    setSamplesFrom(from);
}

// Index of the sample at the pixel edge, or of the last sample left of it.
static int edgeIndex(const QwtSeriesData<QPointF> &series, const QwtScaleMap &xMap, double edge,
                     int from, int to)
{
    int low = from;
    int high = to;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const double pixel = xMap.transform(series.sample(size_t(mid)).x());
        if (pixel == edge)
            return mid;
        if (pixel < edge)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return qMax(high, from);
}

void PlotDataCurve::visibleRange(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                 const QRectF &canvasRect, int &from, int &to)
{
    Q_UNUSED(yMap)
    const QwtSeriesData<QPointF> *series = data();
    const int last = int(series->size()) - 1;
    if (last < 0 || from > to)
        return;
    to = qMin(to, last);
    from = qMax(from, edgeIndex(*series, xMap, canvasRect.left(), qMax(from, 0), to));
    to = qMin(to, edgeIndex(*series, xMap, canvasRect.right(), from, to));
}

PlotDataBarChart::PlotDataBarChart(const QString &title)
    : QwtPlotBarChart(title)
{
}

PlotDataBarChart::~PlotDataBarChart() = default;

void PlotDataBarChart::updateSamples()
{
    appendNew();
    setSamplesFrom(0);
}

void PlotDataBarChart::setSamplesFrom(int from)
{
    const int n = commonSampleCount();
    QVector<QPointF> points;
    if (n > 0 && from >= 0 && from < n) {
        points.reserve(n - from);
        for (int i = from; i < n; ++i)
            points.append(QPointF(xBuffer.at(i), yBuffer.at(i)));
    }
    setData(new FinitePointSeries(points));
}

void PlotDataBarChart::prepareDataForLogScale(bool on)
{
    clampToFloor = on;
    rebuild();
    updateSamples();
}

void PlotDataBarChart::prepareDataForLogScale(bool on, int from)
{
    clampToFloor = on;
    rebuild();
    setSamplesFrom(from);
}
