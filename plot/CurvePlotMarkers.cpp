/*
 * Places one marker per curve and the shared data marker on samples, and builds their labels.
 * Mouse moves, arrow keys, a refresh and the selection marker each work out a pixel and a sample
 * and end in displayMarkers, which does the placing. The markers run parallel to the curve list by
 * index, and a null marker means that its curve is left alone. markerAtSeriesEnd is worked out on
 * each placing and cleared when the markers are hidden.
 */
#include "CurvePlot.h"

#include "CurvePlotPrivate.h"
#include "DialogHooks.h"
#include "MarkerLabelLines.h"
#include "SampleSearch.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <algorithm>
#include <cmath>

using namespace Graphora::Internal;

namespace {

bool isOrigin(const QPointF &point)
{
    return point.x() == 0.0 && point.y() == 0.0;
}

} // namespace

void CurvePlot::displayMarkers(int pos, const QPointF &point)
{
    // Cleared before the precheck, so that an early return cannot leave the flag of an earlier
    // placing.
    d->markerAtSeriesEnd = false;
    if (!displayMarkersPrecheck())
        return;

    const Graphora::MarkerLabelSortOption sortOption = markerLabelSortOption();
    const int alignment = markerLabelAlignment();
    const bool trailing = alignment == Qt::AlignRight;
    const bool sortByValue = sortOption == Graphora::SortByValue;
    int side = Qt::AlignRight;
    MarkerLabelLines labels(plotLegend() != nullptr);
    int shown = 0;
    int lastShown = -1;
    double lastX = -1.0;

    for (int i = 0; i < d->curveList.size() && i < m_seriesMarkers.size(); ++i) {
        QwtPlotMarker *marker = m_seriesMarkers.at(i);
        if (!marker)
            continue;
        QwtPlotCurve *curve = d->curveList.at(i);
        const PointSeries *series = curve->data();
        marker->setLabel(QwtText());
        if (curve->dataSize() == 0) {
            marker->hide();
            continue;
        }
        marker->setVisible(curve->isVisible());
        // Counts every curve that has samples and a marker, hidden ones included; only the
        // marker's visibility follows the curve.
        ++shown;
        lastShown = i;

        // (0, 0) asks for the samples nearest to the pixel; inside, a miss is
        // index -1, so a real sample at (0, 0) is marked too.
        const int index = isOrigin(point)
            ? findNearestSampleIndex(series, invTransform(QwtAxis::XBottom, pos), BinarySearch)
            : findSampleIndex(series, point.x());
        if (index < 0)
            continue;
        const QPointF sample = series->sample(index);
        marker->setValue(sample);
        // Taken only from curves whose sample was found; the comparison with the data marker's x
        // after the loop needs it.
        lastX = series->sample(int(series->size()) - 1).x();

        if (!isMarkerLabelVisible())
            continue;
        // The first counted curve alone picks the side, so all labels open the same way. On a
        // canvas 600 wide with a widest label of 120, a sample at pixel 480 keeps the right side
        // and one at 481 turns to the left.
        if (shown == 1
            && int(transform(QwtAxis::XBottom, sample.x()))
                > canvas()->width() - markerLabelWidth(QString()))
            side = Qt::AlignLeft;
        const QString line = labels.line(curve, axisValueText(QwtAxis::YLeft, sample.y()));
        if (trailing) {
            m_markerLabel.setText(line);
            marker->setLabel(m_markerLabel);
            marker->setLabelAlignment(Qt::Alignment(side | Qt::AlignRight));
        } else if (marker->isVisible()) {
            labels.append(curve, sample.y(), line, sortByValue);
        }
    }

    m_dataMarker->setLabel(QwtText());
    if (shown == 0 || lastShown == -1) {
        m_dataMarker->hide();
        return;
    }
    // The header stands at the marker of the last counted curve, even if that curve had no match
    // this time and its marker kept its earlier place.
    const double x = m_seriesMarkers.at(lastShown)->xValue();
    m_dataMarker->setValue(x, 0.0);
    // Exact comparison works here: when the marker is on the last sample, both values were copied
    // from that same sample.
    d->markerAtSeriesEnd = x == lastX;
    if (!isMarkerLabelVisible())
        return;

    QString text = axisValueText(QwtAxis::XBottom, x);
    if (trailing) {
        // The header alone: each curve's line stands at its own dot.
    } else if (sortByValue) {
        text += labels.sortedByValue();
    } else {
        QList<QString> lines = labels.splitLines();
        sortMarkerItems(labels.byCurve(), lines);
        text += labels.joined(lines);
    }
    m_markerLabel.setText(text);
    m_dataMarker->setLabel(m_markerLabel);
    m_dataMarker->setLabelAlignment(
        Qt::Alignment((trailing ? int(Qt::AlignTop) : alignment) | side));
}

// With a text, measures that text. With an empty one, and labels switched on, it measures the
// longest line a label could need, built from the last sample of each visible curve and the x
// header. Longest means most characters, not most pixels. The border pen is added once for each
// side.
int CurvePlot::markerLabelWidth(const QString &text)
{
    QString measured = text;
    if (measured.isEmpty() && isMarkerLabelVisible()) {
        // Stands in for a header value when no visible curve has samples.
        double x = 444.444;
        for (const QwtPlotItem *item : itemList(QwtPlotItem::Rtti_PlotCurve)) {
            const auto *curve = static_cast<const QwtPlotCurve *>(item);
            if (!curve->isVisible() || curve->dataSize() == 0)
                continue;
            const QPointF last = curve->sample(int(curve->dataSize()) - 1);
            x = last.x();
            const QString line
                = QStringLiteral("M %1: %2")
                      .arg(curve->title().text(), axisValueText(curve->yAxis(), last.y()));
            if (line.size() > measured.size())
                measured = line;
        }
        const QString header = axisValueText(QwtAxis::XBottom, x);
        if (header.size() > measured.size())
            measured = header;
    }
    const QFontMetrics metrics(m_markerLabel.font());
    return metrics.boundingRect(measured).width() + 2 * int(m_markerLabel.borderPen().widthF());
}

void CurvePlot::sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                                QList<QString> &lines)
{
    // Equal counts mean that the lines already match the items one to one, and they stay as they
    // are. With 3 items and 2 lines, the list is rebuilt from the items.
    if (lines.size() == items.size())
        return;
    // The map is ordered by curve pointer, which means nothing to a reader, so the lines are put
    // in order of curve title. Equal titles keep the map's order.
    QList<std::pair<QString, QString>> byTitle;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        byTitle.append({it.key()->title().text(), it.value()});
    std::stable_sort(byTitle.begin(), byTitle.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    lines.clear();
    for (const auto &entry : std::as_const(byTitle))
        lines.append(entry.second);
}

// Places the markers again at the x they already have, for instance after the axis scale changed.
// The x comes from the first visible marker and the sample from the first visible curve with data;
// these need not share an index.
void CurvePlot::refreshMarkers()
{
    if (m_seriesMarkers.isEmpty() || d->curveList.isEmpty())
        return;
    const auto marker = std::find_if(m_seriesMarkers.cbegin(), m_seriesMarkers.cend(),
                                     [](const QwtPlotMarker *m) { return m && m->isVisible(); });
    if (marker == m_seriesMarkers.cend())
        return;
    const auto curve
        = std::find_if(d->curveList.cbegin(), d->curveList.cend(),
                       [](const QwtPlotCurve *c) { return c->isVisible() && c->dataSize() > 0; });
    if (curve == d->curveList.cend())
        return;
    const int index = findSampleIndex((*curve)->data(), (*marker)->xValue());
    if (index < 0)
        return;
    const QPointF sample = (*curve)->sample(index);
    // The pixel matters only for a sample at (0, 0), which displayMarkers takes as a request to
    // search by pixel.
    displayMarkers(int(std::lround(transform(QwtAxis::XBottom, sample.x()))), sample);
}

// Brings the data markers to the x of the visible selection marker. If the first curve has no
// sample there, (0, 0) is passed and the search runs from the pixel of x = 0.
void CurvePlot::alignMarkers()
{
    if (!m_selectionMarker->isVisible() || d->curveList.isEmpty()
        || d->curveList.first()->dataSize() == 0)
        return;
    const double x = m_selectionMarker->xValue();
    if (x < 0.0)
        return;
    const QwtPlotCurve *first = d->curveList.first();
    const int index = findSampleIndex(first->data(), x);
    const QPointF sample = index >= 0 ? first->sample(index) : QPointF(0.0, 0.0);
    displayMarkers(int(std::lround(transform(QwtAxis::XBottom, sample.x()))), sample);
}

void CurvePlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    const QwtPlotCurve *reference = nullptr;
    double x = 0.0;
    for (int i = 0; i < d->curveList.size(); ++i) {
        // Assigned before the checks, so if no visible marker has an x above 0 the last curve of
        // the list serves as reference.
        reference = d->curveList.at(i);
        const QwtPlotMarker *marker = i < m_seriesMarkers.size() ? m_seriesMarkers.at(i) : nullptr;
        if (!reference->isVisible() || !marker)
            continue;
        x = marker->xValue();
        if (x > 0.0)
            break;
    }

    int pos = 1;
    QPointF target(0.0, 0.0);
    const PointSeries *series = reference ? reference->data() : nullptr;
    const int n = series ? int(series->size()) : 0;
    if (series && x >= 0.0 && n > 0) {
        target = steppedSample(series, x, direction);
        pos = int(std::lround(transform(QwtAxis::XBottom, target.x())));
        if (pos < 0)
            pos = 1;
    }
    // Limits where the mouse cursor goes: pixel 640 on a canvas 600 wide becomes 600. The markers
    // still go to the target sample, unless that is (0, 0).
    if (pos > canvas()->width())
        pos = canvas()->width();

    QCursor::setPos(canvas()->mapToGlobal(QPoint(pos, canvas()->height())));
    setCursor(cursor());
    displayMarkers(pos, target);
    replot();
}

bool CurvePlot::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter runs first and its result is dropped; returning false lets the canvas
    // receive the event as well.
    VoidPlot::eventFilter(watched, event);
    if (watched != canvas() || event->type() != QEvent::MouseMove)
        return false;
    if (!Graphora::hasActiveWindow())
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->buttons() == Qt::NoButton) {
        // The modifiers must match exactly: an additional key held down stops the markers from
        // following.
        if (int(Graphora::queryKeyboardModifiers()) == moveMarkerKeyModifier())
            displayMarkers(int(mouse->position().x()), QPointF(0.0, 0.0));
    } else {
        // A pan or a box zoom is under way: the labels would only be in the way.
        setAllMarkersAttrs(MarkerLabelClear);
    }
    replotLater();
    return false;
}

void CurvePlot::hideAllMarkers()
{
    VoidPlot::hideAllMarkers();
    d->markerAtSeriesEnd = false;
}

void CurvePlot::setAllMarkersAttrs(int attrs)
{
    // A bit test, as attrs may combine several flags; without MarkerHide the markers stay in place
    // and the flag stays valid.
    if (attrs & MarkerHide)
        d->markerAtSeriesEnd = false;
    VoidPlot::setAllMarkersAttrs(attrs);
}

bool CurvePlot::isSeriesMarkerAtEnd() const
{
    return d->markerAtSeriesEnd;
}
