/*
 * Copies a step's growing value lists into buffers of drawable samples and feeds them to Qwt as
 * curves or bar charts. Values pass through transform() once, when they are read, while track()
 * and checkXOrder() keep the y range and the x order up to date so that bounds and drawing can
 * take short cuts. New source values arrive through appendNew(); a changed factor or clamp needs
 * rebuild(), because samples already read keep their old form. A curve looks into the buffer
 * through a window, whereas a bar chart gets a copy of the points.
 */
#include "PlotDataBuffer.h"

#include "FiniteBounds.h"
#include "PixelColumnPolyline.h"
#include "PlotTitleLength.h"

#include <qwt_clipper.h>
#include <qwt_legend_data.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>
#include <qwt_series_data.h>
#include <qwt_text.h>

#include <QPainter>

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
    // Only the y side starts over; x samples and scale factor stay, and the next appendNew() reads
    // the new source from index 0.
    ySource = y;
    yBuffer.clear();
    yMin = yMax = 0.0;
    m_nonFiniteY = false;
}

void PlotDataBuffer::clear()
{
    xBuffer.clear();
    yBuffer.clear();
    yMin = yMax = 0.0;
    m_nonFiniteY = false;
    checkXOrder();
}

double PlotDataBuffer::transform(double v) const
{
    // The mark is compared with the raw value, before scaling could change it. The floor comes
    // last and so applies to the scaled value: with factor 2 and floor 1e-18, a raw -3 becomes -6
    // and then 1e-18. A NaN passes through qMax() unchanged and stays a gap.
    if (v == noValueMark)
        return std::numeric_limits<double>::quiet_NaN();
    double y = scaleFactor != 1.0 ? v * scaleFactor : v;
    if (clampToFloor)
        y = qMax(y, floor);
    return y;
}

void PlotDataBuffer::track(qsizetype index, double y)
{
    // Index 0 starts a new range, so callers must pass samples in order from 0. For NaN, 5, 3 the
    // limits begin as NaN, become 5 and 5, then 3 and 5, and the non-finite flag remains set.
    if (index == 0)
        m_nonFiniteY = false;
    // An infinity or NaN has no place on a scale.
    if (!std::isfinite(y)) {
        m_nonFiniteY = true;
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

void PlotDataBuffer::checkXOrder()
{
    // A shorter buffer means that it was emptied, so the earlier verdict no longer holds.
    // Replacing x by a list of equal or greater length without clear() would go unnoticed here.
    if (xBuffer.size() < m_xCheckedCount) {
        m_xCheckedCount = 0;
        m_xAscending = true;
    }
    const double *x = xBuffer.constData();
    // Starts at the first unchecked sample and compares it with its predecessor, so the seam
    // between old and new samples is covered too. Once the order is broken, the loop does not run
    // again until the buffer shrinks.
    for (qsizetype k = qMax<qsizetype>(m_xCheckedCount, 1); m_xAscending && k < xBuffer.size(); ++k)
        m_xAscending = x[k] >= x[k - 1]; // false for a NaN too
    m_xCheckedCount = xBuffer.size();
}

QRectF PlotDataBuffer::sampleBounds(int from, int count) const
{
    const QRectF none(1.0, 1.0, -2.0, -2.0); // what Qwt returns for no samples
    if (from < 0 || count <= 0 || from + count > commonSampleCount())
        return none;
    const double *x = xBuffer.constData() + from;
    const double *y = yBuffer.constData() + from;
    // An ascending x with finite ends holds finite values only.
    const bool allFinite
        = m_xAscending && std::isfinite(x[0]) && std::isfinite(x[count - 1]) && !m_nonFiniteY;
    // The tracked limits cover every y sample, even those that have no x yet. With 5 y and 3 x
    // values a window of 3 must therefore be scanned, or the two unmatched values would widen the
    // bounds.
    if (allFinite && from == 0 && count == ySampleCount())
        return QRectF(x[0], yMin, x[count - 1] - x[0], yMax - yMin);
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double left = infinity;
    double right = -infinity;
    double bottom = infinity;
    double top = -infinity;
    if (allFinite) {
        left = x[0];
        right = x[count - 1];
        for (int k = 0; k < count; ++k) {
            bottom = std::min(bottom, y[k]);
            top = std::max(top, y[k]);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
                continue;
            left = std::min(left, x[k]);
            right = std::max(right, x[k]);
            bottom = std::min(bottom, y[k]);
            top = std::max(top, y[k]);
        }
        // The limits are still the starting infinities: no sample in the window had both values
        // finite.
        if (left > right)
            return none;
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

void PlotDataBuffer::rebuild()
{
    if (!xSource || !ySource)
        return;
    // Clearing first resets the x order check and the y limits, so that both are worked out afresh
    // from the re-read samples.
    clear();
    xBuffer = *xSource;
    checkXOrder();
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
        checkXOrder();
    }
    // x and y grow independently and may differ in length for a while; commonSampleCount() keeps
    // the surplus out of the drawing.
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
    // The small start value keeps the division below defined when no raw value is positive.
    // Otherwise the largest finite raw value decides: a target of 100 and a maximum of 4 give a
    // factor of 25. The samples written in this loop still use the previous factor.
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
    // Non-const access detaches a list shared with the source, so writing through the pointer
    // changes the buffer alone. The pointer holds only until the buffer is next changed in size.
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
        // Counted anew on each call: if the buffer was cleared or shortened after the window was
        // set, the size drops, down to 0, instead of pointing past the end.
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
        // A negative width is Qwt's sign for bounds not yet computed. Once valid they are kept for
        // the life of this series, so changed samples need a new series, which showRange()
        // creates.
        if (cachedBoundingRect.width() < 0.0)
            cachedBoundingRect = m_buffer->sampleBounds(m_from, int(size()));
        return cachedBoundingRect;
    }

    int from() const { return m_from; }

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
    // Installs an empty window at once, so data() is never null; samples appear with the first
    // updateSamples() or setSamplesFrom().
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

QList<QwtLegendData> PlotDataCurve::legendData() const
{
    QList<QwtLegendData> list = QwtPlotCurve::legendData();
    for (QwtLegendData &data : list) {
        QwtText title = data.title();
        // Only the text of this copy is shortened; the curve's own title and the copy's other text
        // attributes stay.
        title.setText(PlotTitleLength::shown(title.text()));
        data.setValue(QwtLegendData::TitleRole, QVariant::fromValue(title));
    }
    return list;
}

void PlotDataCurve::showRange(int from, int count)
{
    // The curve takes ownership of the new series and deletes the one before it.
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
    // The factor is applied when values are read, so all of them are read again. The update that
    // follows shows the whole buffer, even if a later start was set before.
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

void PlotDataCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, int from, int to) const
{
    const QwtSeriesData<QPointF> &series = *data();
    if (to < 0)
        to = int(series.size()) - 1;
    if (!hasNonFiniteY()) {
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    const auto drawable = [&series](int i) {
        const QPointF p = series.sample(size_t(i));
        return std::isfinite(p.x()) && std::isfinite(p.y());
    };
    // Each run of finite samples is drawn on its own. With a NaN at index 3 of 0..5, Qwt gets 0..2
    // and then 4..5, and no line crosses the gap.
    for (int first = from; first <= to; ++first) {
        if (!drawable(first))
            continue;
        int last = first;
        while (last < to && drawable(last + 1))
            ++last;
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, first, last);
        first = last;
    }
}

// Index of the sample at the pixel edge, or of the last sample left of it.
static int edgeIndex(const QwtSeriesData<QPointF> &series, const QwtScaleMap &xMap, double edge,
                     int from, int to)
{
    // Samples before low lie left of the edge and those after high lie right of it, which holds
    // only if pixels ascend with the index. For pixels 0, 10, 20, 30 and edge 25 the search ends
    // with high at 2, the sample at 20.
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
    // If every sample lies right of the edge, high ends one before from and is raised back to it.
    return qMax(high, from);
}

// Narrows from..to to the samples at or inside the canvas's x edges.
static void narrowToCanvas(const QwtSeriesData<QPointF> &series, const QwtScaleMap &xMap,
                           const QRectF &canvasRect, int &from, int &to)
{
    const int last = int(series.size()) - 1;
    if (last < 0 || from > to)
        return;
    to = qMin(to, last);
    // Keeps the last sample left of the canvas, so the line that enters from there is still drawn.
    from = qMax(from, edgeIndex(series, xMap, canvasRect.left(), qMax(from, 0), to));
    to = qMin(to, edgeIndex(series, xMap, canvasRect.right(), from, to));
}

void PlotDataCurve::visibleRange(const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                 const QRectF &canvasRect, int &from, int &to)
{
    Q_UNUSED(yMap)
    narrowToCanvas(*data(), xMap, canvasRect, from, to);
}

void PlotDataCurve::drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, int from, int to) const
{
    // Fewer samples than about four per pixel column gain nothing; a fitted
    // or filled curve, an unordered x or a painter that does not round to
    // pixels (vector export) gets every sample.
    const auto *series = dynamic_cast<const BufferSeries *>(data());
    // A canvas 800 pixels wide sets the limit at 4 * 801 = 3204 samples; the reduction starts with
    // 3205.
    const bool manySamples = to - from + 1 > 4 * (int(canvasRect.width()) + 1);
    if (!series || !manySamples || testCurveAttribute(Fitted) || brush().style() != Qt::NoBrush
        || !xAscending() || !mapGrowsWithValue(xMap) || !QwtPainter::roundingAlignment(painter)) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    int first = from;
    int last = to;
    narrowToCanvas(*series, xMap, canvasRect, first, last);
    last = qMin(last + 1, to); // the line that leaves the canvas on the right
    // Indices count from the start of the window, while the buffer pointers count from sample 0,
    // so the pointers are moved forward by the window's start.
    const int offset = series->from();
    QPolygonF points = pixelColumnPolyline(xBuffer.constData() + offset,
                                           yBuffer.constData() + offset, first, last, xMap, yMap);
    if (testPaintAttribute(ClipPolygons)) {
        const qreal penWidth = QwtPainter::effectivePenWidth(painter->pen());
        // The margin of one pen width keeps strokes along the canvas border from being cut or
        // showing the clip edge.
        const QRectF clip = canvasRect.adjusted(-penWidth, -penWidth, penWidth, penWidth);
        points = QwtClipper::clippedPolygonF(clip, points, false);
    }
    QwtPainter::drawPolyline(painter, points);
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
    // The points are copied, so samples appended later show only after another call. A start at or
    // beyond the end leaves the chart empty.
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
    // Unlike the overload without a start index, this keeps the bars before it out of the chart.
    setSamplesFrom(from);
}
