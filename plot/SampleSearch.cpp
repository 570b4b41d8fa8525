/*
 * Finds samples by x in two ways: a binary search, shared by the exact and the nearest lookup, and
 * an estimate that assumes even spacing. Stepping builds on both lookups, trying the exact match
 * first and falling back to the nearest sample. Indexes are int, and -1 means not found.
 */
#include "SampleSearch.h"

#include <QtGlobal>

#include <cmath>

namespace Graphora::Internal {

namespace {

int seriesSize(const PointSeries *series)
{
    // A null series counts as empty, which spares the callers a check of their own.
    return series ? int(series->size()) : 0;
}

QPointF clampedSample(const PointSeries *series, int index)
{
    const int n = seriesSize(series);
    if (n == 0)
        return QPointF(0.0, 0.0);
    if (index <= 0)
        return series->sample(0);
    if (index >= n - 1)
        return series->sample(n - 1);
    return series->sample(index);
}

int estimateFromSpacing(const PointSeries *series, double x)
{
    const int n = seriesSize(series);
    if (n == 0)
        return -1;
    if (n == 1)
        return series->sample(0).x() == x ? 0 : -1;
    const double x0 = series->sample(0).x();
    const double x1 = series->sample(n - 1).x();
    // Equal ends give no spacing to estimate from, and NaN no position.
    if (x1 == x0 || std::isnan(x))
        return -1;
    // With 11 samples from 100 to 200, x = 134 gives t = 3.4 and index 3. The range tests below
    // come before the cast, since converting a double that does not fit an int is undefined.
    const double t = (x - x0) / (x1 - x0) * (n - 1);
    if (t < 0.0)
        return 0;
    if (t > n - 1)
        return n - 1;
    return int(t + 0.5);
}

// Halves low..high towards x: the index of an exact match, or -1 with low
// and high left on either side of x.
int halve(const PointSeries *series, double x, int &low, int &high)
{
    // Without a match the loop ends with low == high + 1, so high is the sample below x and low
    // the one above.
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const double midX = series->sample(mid).x();
        if (midX == x)
            return mid;
        // A NaN x fails this test each time, so high sinks to -1 while low stays 0.
        if (x > midX)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

int nearestByHalving(const PointSeries *series, double x)
{
    const int n = seriesSize(series);
    if (n == 0)
        return -1;
    // This test and the next answer for x at or beyond the ends, so that the halving ends with a
    // real neighbour on both sides.
    if (series->sample(0).x() >= x)
        return 0;
    if (x >= series->sample(n - 1).x())
        return n - 1;
    int low = 0;
    int high = n - 1;
    if (const int match = halve(series, x, low, high); match >= 0)
        return match;
    // NaN fails every comparison above and ends with low past the end.
    if (low >= n || high < 0)
        return -1;
    // Between samples at 10 and 20, x = 14 takes the lower one and x = 15 the upper.
    const double middle = (series->sample(high).x() + series->sample(low).x()) / 2.0;
    return middle > x ? high : low;
}

} // namespace

int findSampleIndex(const PointSeries *series, double x)
{
    int low = 0;
    int high = seriesSize(series) - 1;
    return halve(series, x, low, high);
}

int findNearestSampleIndex(const PointSeries *series, double x, int mode)
{
    switch (mode) {
    case EstimateFromSpacing:
        return estimateFromSpacing(series, x);
    case BinarySearch:
        return nearestByHalving(series, x);
    default:
        return -1;
    }
}

QPointF nextSample(const PointSeries *series, int index)
{
    return clampedSample(series, index + 1);
}

QPointF previousSample(const PointSeries *series, int index)
{
    return clampedSample(series, index - 1);
}

QPointF steppedSample(const PointSeries *series, double x, int direction)
{
    const int n = seriesSize(series);
    if (n == 0)
        return QPointF(0.0, 0.0);
    const int index = findSampleIndex(series, x);
    // For samples at 10, 20 and 30, x = 22 is nearest to 20, so direction 0 lands on 10 and
    // direction 1 on 30. The bounds also absorb the -1 found for NaN, which leads to the first
    // sample.
    const auto clamped = [series, n](int i) { return series->sample(qBound(0, i, n - 1)); };
    switch (direction) {
    case 0:
        return index >= 0 ? previousSample(series, index)
                          : clamped(findNearestSampleIndex(series, x, BinarySearch) - 1);
    case 1:
        return index >= 0 ? nextSample(series, index)
                          : clamped(findNearestSampleIndex(series, x, BinarySearch) + 1);
    case 2:
        return series->sample(0);
    case 3:
        return series->sample(n - 1);
    default:
        return QPointF(0.0, 0.0);
    }
}

} // namespace Graphora::Internal
