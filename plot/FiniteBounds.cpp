/*
 * Computes bounding rectangles from finite samples only and caches them in the two series classes.
 * The free functions start from a rectangle of negative width, which stands for "nothing found
 * yet", and feed it point by point to include. The classes use the same sign on their cached
 * rectangle to decide whether to compute it.
 */
#include "FiniteBounds.h"

#include <cmath>

namespace {

// Grows the bounds by one finite point; the first one sets them.
void include(QRectF &bounds, double x, double y)
{
    // Both coordinates must be finite; a point with a usable x but a NaN y does not widen x
    // either.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (bounds.width() < 0.0) {
        bounds = QRectF(x, y, 0.0, 0.0);
        return;
    }
    // Moving one edge leaves the opposite one in place. Top holds the smallest y: (2, 5) followed
    // by (-1, 7) gives left -1, right 2, top 5, bottom 7.
    bounds.setLeft(qMin(bounds.left(), x));
    bounds.setRight(qMax(bounds.right(), x));
    bounds.setTop(qMin(bounds.top(), y));
    bounds.setBottom(qMax(bounds.bottom(), y));
}

const QRectF kNoBounds(1.0, 1.0, -2.0, -2.0);

} // namespace

QRectF Graphora::finiteBoundingRect(const QwtSeriesData<QPointF> &series, size_t from, size_t to)
{
    QRectF bounds = kNoBounds;
    const size_t size = series.size();
    // Must come before the clamp below, because size - 1 would wrap around for an empty series.
    if (size == 0)
        return bounds;
    // The range includes its last index. The default of size_t(-1) becomes size - 1 here, which
    // also keeps ++i from wrapping; a from beyond to yields no bounds.
    to = qMin(to, size - 1);
    for (size_t i = from; i <= to; ++i) {
        const QPointF point = series.sample(i);
        include(bounds, point.x(), point.y());
    }
    return bounds;
}

QRectF Graphora::finiteBoundingRect(const QwtSeriesData<QwtSetSample> &series)
{
    QRectF bounds = kNoBounds;
    for (size_t i = 0; i < series.size(); ++i) {
        const QwtSetSample sample = series.sample(i);
        // Values are tested one by one, so a NaN in a set drops that value and not its neighbours,
        // while a group value that is not finite drops the whole group.
        for (double value : sample.set)
            include(bounds, sample.value, value);
    }
    return bounds;
}

FinitePointSeries::FinitePointSeries(const QVector<QPointF> &samples)
    : QwtPointSeriesData(samples)
{
}

QRectF FinitePointSeries::boundingRect() const
{
    // A series without finite samples keeps a negative width and is scanned again at the next
    // call.
    if (cachedBoundingRect.width() < 0.0)
        cachedBoundingRect = Graphora::finiteBoundingRect(*this);
    return cachedBoundingRect;
}

FiniteSetSeries::FiniteSetSeries(const QVector<QwtSetSample> &samples)
    : QwtSetSeriesData(samples)
{
}

QRectF FiniteSetSeries::boundingRect() const
{
    if (cachedBoundingRect.width() < 0.0)
        cachedBoundingRect = Graphora::finiteBoundingRect(*this);
    return cachedBoundingRect;
}
