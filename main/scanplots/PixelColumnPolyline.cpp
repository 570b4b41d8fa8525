#include "PixelColumnPolyline.h"

#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

namespace {

// Rounded as Qwt rounds the points of a painter that aligns to pixels.
double pixel(const QwtScaleMap &map, double value)
{
    return std::round(map.transform(value));
}

// One past the last index from i on whose sample still lies in column c.
// Gallops, then bisects: a column holds one sample or thousands.
int columnEnd(const double *x, int i, int to, double c, const QwtScaleMap &xMap)
{
    int inside = i;
    int step = 1;
    int beyond = i + 1;
    while (beyond <= to && pixel(xMap, x[beyond]) <= c) {
        inside = beyond;
        step *= 2;
        beyond = inside + step;
    }
    beyond = std::min(beyond, to + 1);
    while (beyond - inside > 1) {
        const int mid = inside + (beyond - inside) / 2;
        if (pixel(xMap, x[mid]) <= c)
            inside = mid;
        else
            beyond = mid;
    }
    return beyond;
}

} // namespace

bool mapGrowsWithValue(const QwtScaleMap &map)
{
    return (map.p2() - map.p1()) * (map.s2() - map.s1()) > 0.0;
}

QPolygonF pixelColumnPolyline(const double *x, const double *y, int from, int to,
                              const QwtScaleMap &xMap, const QwtScaleMap &yMap)
{
    QPolygonF points;
    if (!x || !y || from < 0 || from > to)
        return points;
    const int columns = int(std::abs(xMap.pDist())) + 2;
    points.reserve(std::min(to - from + 1, 4 * columns));
    const auto add = [&points](double px, double py) {
        const QPointF point(px, py);
        if (points.isEmpty() || points.constLast() != point)
            points.append(point);
    };
    for (int i = from; i <= to;) {
        const double c = pixel(xMap, x[i]);
        const int end = columnEnd(x, i, to, c, xMap);
        double lowest = y[i];
        double highest = y[i];
        for (int k = i + 1; k < end; ++k) {
            lowest = std::min(lowest, y[k]);
            highest = std::max(highest, y[k]);
        }
        // Enter at the first point, go to the extreme away from the last
        // point, then to the other extreme, and leave at the last point.
        const double first = pixel(yMap, y[i]);
        const double last = pixel(yMap, y[end - 1]);
        const double a = pixel(yMap, lowest);
        const double b = pixel(yMap, highest);
        const double away = last > first ? std::min(a, b) : std::max(a, b);
        const double toward = last > first ? std::max(a, b) : std::min(a, b);
        add(c, first);
        add(c, away);
        add(c, toward);
        add(c, last);
        i = end;
    }
    return points;
}
