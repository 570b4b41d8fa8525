/*
 * Puts the selection marker on a sample and reports the choice through sampleSelected. A selection
 * comes from a pixel or from the data markers by key; both show the marker, replot and queue the
 * signal, in that order. The displaySelectionMarker overloads only move the marker, with neither
 * replot nor signal. Reported indexes refer to the first curve.
 */
#include "CurvePlot.h"

#include "CurvePlotPrivate.h"
#include "SampleSearch.h"

#include <QTimer>

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <cmath>

using namespace Graphora::Internal;

void CurvePlot::displaySelectionMarker(int index)
{
    if (d->curveList.isEmpty() || index < 0 || index >= int(d->curveList.first()->dataSize()))
        return;
    const QPointF sample = d->curveList.first()->sample(index);
    displaySelectionMarker(int(transform(QwtAxis::XBottom, sample.x())), sample);
}

// The point sets the marker's place, while pos only picks the label side. With a canvas of 600 and
// a label 80 wide, pos 520 puts the label on the right and 521 on the left.
void CurvePlot::displaySelectionMarker(int pos, const QPointF &point)
{
    m_selectionMarker->show();
    m_selectionMarker->setValue(point);
    const QString text = axisValueText(QwtAxis::XBottom, point.x());
    m_selectionMarkerLabel.setText(text);
    m_selectionMarker->setLabel(m_selectionMarkerLabel);
    const int side = pos <= canvas()->width() - markerLabelWidth(text) ? int(Qt::AlignRight)
                                                                       : int(Qt::AlignLeft);
    m_selectionMarker->setLabelAlignment(Qt::Alignment(int(Qt::AlignBottom) | side));
}

void CurvePlot::clearSelectionMarker()
{
    // Only hides the marker, and no signal goes out; alignMarkers tests this visibility before it
    // uses the old x.
    m_selectionMarker->hide();
    replotLater();
}

void CurvePlot::selectSample(int pos)
{
    if (d->curveList.isEmpty())
        return;
    const QwtPlotCurve *first = d->curveList.first();
    const int index = findNearestSampleIndex(first->data(), invTransform(QwtAxis::XBottom, pos),
                                             BinarySearch);
    // No sample found: marker, plot and receivers are left as they were.
    if (index < 0)
        return;
    displaySelectionMarker(pos, first->sample(index));
    replot();
    emitSampleSelectedLater(index);
}

void CurvePlot::selectSample(int pos, const QPointF &point)
{
    if (d->curveList.isEmpty())
        return;
    // The point may come from another curve, so its x is looked up in the first one. The marker is
    // shown at the point whatever the result, and a miss is reported as a negative index.
    const int index = findSampleIndex(d->curveList.first()->data(), point.x());
    displaySelectionMarker(pos, point);
    replot();
    emitSampleSelectedLater(index);
}

void CurvePlot::selectSampleWithKey()
{
    if (!isAnyCurveVisible())
        return;
    for (int i = 0; i < d->curveList.size() && i < m_seriesMarkers.size(); ++i) {
        const QwtPlotCurve *curve = d->curveList.at(i);
        const QwtPlotMarker *marker = m_seriesMarkers.at(i);
        // The first visible curve whose marker has an x of 0 or more decides; later curves are not
        // tried, even if the lookup below fails.
        if (!curve->isVisible() || !marker || marker->xValue() < 0.0)
            continue;
        // Not found is index -1, so a real sample at (0, 0) can be selected.
        const int index = findSampleIndex(curve->data(), marker->xValue());
        if (index < 0)
            return;
        const QPointF sample = curve->sample(index);
        selectSample(int(std::lround(transform(QwtAxis::XBottom, sample.x()))), sample);
        return;
    }
}

void CurvePlot::emitSampleSelectedLater(int index)
{
    // After the caller returns, so that a receiver may rebuild the curves; the
    // plot as context drops the emission should the plot go first.
    QTimer::singleShot(0, this, [this, index] { Q_EMIT sampleSelected(index); });
}
