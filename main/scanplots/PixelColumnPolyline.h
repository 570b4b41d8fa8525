#pragma once

#include <QPolygonF>

class QwtScaleMap;

// The polyline of a series with ascending x, reduced to what a painter that
// rounds to whole pixels can show: in each pixel column the first, lowest,
// highest and last point. The column's vertical stroke and the lines to its
// neighbours stay as they were, so a trend of any length costs its width in
// pixels instead of its sample count. Points come out rounded to pixels.
// Needs an x map that grows with x; returns nothing for an empty range.
QPolygonF pixelColumnPolyline(const double *x, const double *y, int from, int to,
                              const QwtScaleMap &xMap, const QwtScaleMap &yMap);

// True when x grows with the pixel: what pixelColumnPolyline() needs.
bool mapGrowsWithValue(const QwtScaleMap &map);
