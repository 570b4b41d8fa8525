#pragma once

#include "GraphoraGlobal.h"

#include <QPointF>

#include <qwt_series_data.h>

// Searches over a curve's samples, which are ordered by ascending x (spectra by
// mass, trends by time). Each reads the series only through size() and
// sample(i), so long series are never copied. The program's scan plots find
// their samples with the library's own searches.
namespace Graphora::Internal {

using PointSeries = QwtSeriesData<QPointF>;

enum NearestMode { EstimateFromSpacing = 0, BinarySearch = 1 };

// Index of a sample whose x equals x exactly, or -1 (NaN never matches).
GRAPHORA_EXPORT int findSampleIndex(const PointSeries *series, double x);
// Index of the sample nearest to x by the mode, or -1. EstimateFromSpacing is
// exact only for equally spaced samples; BinarySearch sends a value on the
// midpoint to the upper sample.
GRAPHORA_EXPORT int findNearestSampleIndex(const PointSeries *series, double x, int mode);
// The neighbouring sample, clamped to the series; (0, 0) for an empty series.
GRAPHORA_EXPORT QPointF nextSample(const PointSeries *series, int index);
GRAPHORA_EXPORT QPointF previousSample(const PointSeries *series, int index);
// The sample a marker step from x lands on: direction 0 or 1 the previous or
// next of an exact match, else of the nearest sample (BinarySearch); 2 and 3
// the first and last sample. (0, 0) for an empty series or another direction.
GRAPHORA_EXPORT QPointF steppedSample(const PointSeries *series, double x, int direction);

} // namespace Graphora::Internal
