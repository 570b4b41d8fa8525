#pragma once

#include "GraphoraGlobal.h"

#include <qwt_samples.h>
#include <qwt_series_data.h>

#include <QPointF>
#include <QRectF>

// Bounds for autoscaling that leave out every sample with an infinite or NaN
// coordinate: one such value would stretch the scale out of all use, or void
// it, and the finite values would vanish. Invalid (negative width and height)
// when no sample is finite.
namespace Graphora {

GRAPHORA_EXPORT QRectF finiteBoundingRect(const QwtSeriesData<QPointF> &series, size_t from = 0,
                                          size_t to = size_t(-1));
GRAPHORA_EXPORT QRectF finiteBoundingRect(const QwtSeriesData<QwtSetSample> &series);

} // namespace Graphora

// Point samples whose bounds take the finite samples only.
class GRAPHORA_EXPORT FinitePointSeries : public QwtPointSeriesData
{
public:
    explicit FinitePointSeries(const QVector<QPointF> &samples = QVector<QPointF>());
    QRectF boundingRect() const override;
};

// Grouped samples (x: the group's value, y: its set) whose bounds take the
// finite values only.
class GRAPHORA_EXPORT FiniteSetSeries : public QwtSetSeriesData
{
public:
    explicit FiniteSetSeries(const QVector<QwtSetSample> &samples = QVector<QwtSetSample>());
    QRectF boundingRect() const override;
};
