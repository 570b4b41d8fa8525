/*
 * Feeds a Qwt chart of grouped bars and keeps one vertical marker, the first entry of
 * m_seriesMarkers, on one of its groups. The full update sets symbols, titles and data and then
 * refreshes the marker; the two shorter updates replace only the data or one bar's colour. Pointer
 * moves, marker shifts and refreshes all end in displayMarkers, which picks a group, builds its
 * label and places the marker. It does nothing while m_seriesMarkers is empty, so a full update
 * with values in its first group has to come first. Group lookups wrap the chart's own data in a
 * short-lived point series.
 */
#include "MultiBarPlot.h"

#include "ColorUtility.h"
#include "DialogHooks.h"
#include "FiniteBounds.h"
#include "MarkerLabelLines.h"
#include "MarkerMoves.h"
#include "PlotSettingsDialog.h"
#include "SampleSearch.h"

#include <QMouseEvent>

#include <qwt_column_symbol.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_multi_barchart.h>

#include <cmath>

using namespace Graphora::Internal;

namespace {

// The groups' values as x of a point series, so that the sample searches of
// the curves find groups too.
class GroupPositions : public QwtSeriesData<QPointF>
{
public:
    // Borrows the groups and copies nothing, so an object must not outlive the chart's current
    // data; the lookups below build one per call on the stack.
    explicit GroupPositions(const QwtSeriesData<QwtSetSample> *groups)
        : m_groups(groups)
    {
    }
    // Null groups count as an empty series, which keeps searches from reaching sample(), where the
    // pointer is used unchecked.
    size_t size() const override { return m_groups ? m_groups->size() : 0; }
    QPointF sample(size_t i) const override { return QPointF(m_groups->sample(i).value, 0.0); }
    QRectF boundingRect() const override { return QRectF(); }

private:
    const QwtSeriesData<QwtSetSample> *m_groups;
};

// The chart's symbol of bar index, or null.
const QwtColumnSymbol *columnSymbol(const QwtPlotMultiBarChart *chart, int index)
{
    return chart->symbol(index);
}

} // namespace

MultiBarPlot::MultiBarPlot(QWidget *parent)
    : VoidPlot(parent)
{
    setCustomPlotOptions((customPlotOptions() & ~ChartColorOption) | BarChartBaselineOption);
    m_barChart = new QwtPlotMultiBarChart(QStringLiteral("MultiBarChart"));
    m_barChart->setBaseline(m_baseline);
    m_barChart->setLayoutPolicy(QwtPlotAbstractBarChart::ScaleSamplesToAxes);
    m_barChart->attach(this);
}

MultiBarPlot::~MultiBarPlot()
{
    // Must happen here: once detached, the chart is no longer among the items that the QwtPlot
    // base deletes in its own destructor.
    delete m_barChart; // detaches itself
}

int MultiBarPlot::rtti() const
{
    return 5;
}

// Groups

int MultiBarPlot::groupCount() const
{
    return int(m_barChart->dataSize());
}

// The index must lie in 0 to groupCount() - 1; callers check the count or clamp first.
QwtSetSample MultiBarPlot::groupAt(int index) const
{
    return m_barChart->sample(index);
}

int MultiBarPlot::findGroupIndex(double value) const
{
    const GroupPositions positions(m_barChart->data());
    return findSampleIndex(&positions, value);
}

int MultiBarPlot::findNearestGroupIndex(double value) const
{
    const GroupPositions positions(m_barChart->data());
    return findNearestSampleIndex(&positions, value, BinarySearch);
}

QwtSetSample MultiBarPlot::getFirstSetSample()
{
    // Without groups the result has an empty set, which displayMarkers takes as a request to go by
    // pixel.
    return groupCount() > 0 ? groupAt(0) : QwtSetSample();
}

QwtSetSample MultiBarPlot::getLastSetSample()
{
    return groupCount() > 0 ? groupAt(groupCount() - 1) : QwtSetSample();
}

// Updates

void MultiBarPlot::updateMultiBarChart(QList<QwtSetSample> *samples, const QList<QColor> &colors,
                                       const QList<QwtText> &titles)
{
    if (!samples)
        return;
    // The first group alone decides how many bars get a symbol. No groups, or a first group
    // without values, gives 0 and removes the series markers.
    const int n = samples->isEmpty() ? 0 : int(samples->first().set.size());
    if (n == 0) {
        deleteSeriesMarkers();
    } else {
        // With three values per group and two colours, bars 0 and 1 take the given colours and bar
        // 2 takes preset colour 2.
        for (int i = 0; i < n; ++i) {
            const QColor color
                = i < colors.size() ? colors.at(i) : ColorUtility::getPresetComplementColor(i);
            auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
            symbol->setPalette(QPalette(color));
            symbol->setLineWidth(0);
            symbol->setFrameStyle(QwtColumnSymbol::Plain);
            // The chart owns the symbol from here on and deletes the one it held for this bar.
            m_barChart->setSymbol(i, symbol);
        }
        // Later updates reuse the existing marker, so its position survives and refreshMarkers can
        // find its group again.
        if (m_seriesMarkers.isEmpty()) {
            const QPen pen = m_dataMarker->linePen();
            m_seriesMarkers.append(
                createMarker(pen.color(), pen.width(), false, QwtPlotMarker::VLine));
        }
    }
    m_barChart->setBarTitles(titles);
    // The chart takes over the new series and deletes the previous one; the caller keeps its list.
    // This has to precede refreshMarkers, which looks the marker's x up in the new groups.
    m_barChart->setData(
        new FiniteSetSeries(QVector<QwtSetSample>(samples->cbegin(), samples->cend())));
    refreshMarkers();
    replot();
}

void MultiBarPlot::updateMultiBarChart(QList<QwtSetSample> *samples)
{
    if (!samples)
        return;
    m_barChart->setData(
        new FiniteSetSeries(QVector<QwtSetSample>(samples->cbegin(), samples->cend())));
    replot();
}

// The index names a bar within every group, not a group, and is checked against the size of the
// first group.
void MultiBarPlot::updateMultiBarChart(int index, const QColor &color)
{
    if (groupCount() == 0)
        return;
    const int n = int(groupAt(0).set.size());
    if (index < 0 || index >= n)
        return;
    const QwtColumnSymbol *old = columnSymbol(m_barChart, index);
    if (!old)
        return;
    // The chart hands out its symbol as const, so a recoloured replacement is built. Style, frame
    // and line width are read first because setSymbol deletes the old symbol.
    auto *symbol = new QwtColumnSymbol(old->style());
    symbol->setFrameStyle(old->frameStyle());
    symbol->setLineWidth(old->lineWidth());
    symbol->setPalette(QPalette(color));
    m_barChart->setSymbol(index, symbol);
    replot();
}

// Baseline

void MultiBarPlot::setBarChartBaseLine(double value)
{
    // Both limits are themselves allowed values.
    if (value < m_baselineMin || value > m_baselineMax)
        return;
    m_baseline = value;
    m_barChart->setBaseline(value);
}

QString MultiBarPlot::axisValueText(int axis, double value) const
{
    return barAxisValueText(axisTitle(QwtAxis::XBottom).text(), axis, value);
}

void MultiBarPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    VoidPlot::loadToPlotSettingDialog(dialog);
    dialog.setBarChartBaselineRange(m_baselineMin, m_baselineMax);
    dialog.setBarChartBaseline(m_baseline);
}

void MultiBarPlot::saveFromPlotSettingDialog(const PlotSettingsDialog &dialog)
{
    VoidPlot::saveFromPlotSettingDialog(dialog);
    const double value = dialog.barChartBaseline();
    // An unchanged baseline ends here, so confirming the dialog without touching it emits no
    // signal.
    if (value == m_baseline)
        return;
    setBarChartBaseLine(value);
    Q_EMIT multiBarChartBaseLineChanged(m_baseline);
}

void MultiBarPlot::togglePlotItem(const QVariant &itemInfo, bool on, int index)
{
    setItemMarkerVisible(*this, QwtPlotItem::Rtti_PlotMultiBarChart, m_seriesMarkers, itemInfo, on);
    VoidPlot::togglePlotItem(itemInfo, on, index);
}

// Marker

void MultiBarPlot::displayMarkers(int x, const QwtSetSample &sample)
{
    if (!displayMarkersPrecheck() || m_seriesMarkers.isEmpty())
        return;
    QwtPlotMarker *marker = m_seriesMarkers.first();
    // Cleared before the lookup, so that when no group is found the marker shows no outdated
    // label.
    marker->setLabel(QwtText());

    const int found = sample.set.isEmpty()
        ? findNearestGroupIndex(invTransform(QwtAxis::XBottom, x))
        : findGroupIndex(sample.value);
    if (found < 0)
        return;
    const QwtSetSample group = groupAt(found);

    QString text;
    if (isMarkerLabelVisible()) {
        text = axisValueText(QwtAxis::XBottom, group.value);
        const QList<QwtText> titles = m_barChart->barTitles();
        for (int i = 0; i < group.set.size(); ++i) {
            const QwtColumnSymbol *symbol = columnSymbol(m_barChart, i);
            const double value = group.set.at(i);
            // A bar without a symbol has no colour for its line and is skipped. The negated test
            // also drops NaN, which a plain "value <= 0.0" would let through.
            if (!symbol || (m_hideZeroValueMarkerLabel && !(value > 0.0)))
                continue;
            const QString title = i < titles.size() ? titles.at(i).text() : QString();
            text += markerLabelSeparator(true)
                + markerLabelLine(true, symbol->palette().color(QPalette::Button), title,
                                  axisValueText(QwtAxis::YLeft, value));
        }
    }

    int alignment = markerLabelAlignment();
    // The horizontal side is chosen separately below, so a right alignment is turned into a
    // vertical one.
    if (alignment == Qt::AlignRight)
        alignment = Qt::AlignTop;
    // The label goes right of the line while it fits. On a canvas 800 pixels wide with a label of
    // 150, a group at pixel 650 still gets it on the right, one at 651 on the left.
    const int side = int(transform(QwtAxis::XBottom, group.value))
            <= canvas()->width() - markerLabelWidth(QString())
        ? Qt::AlignRight
        : Qt::AlignLeft;
    m_markerLabel.setText(text);
    marker->setLabel(m_markerLabel);
    marker->setValue(group.value, 0.0);
    marker->setLabelAlignment(Qt::Alignment(side | alignment));
}

// Given text is measured as it is. Empty text asks for an estimate: the line with the most
// characters among the last group's values and the axis header. "M A: 12" with 7 characters wins
// over a header "100.5" with 5.
int MultiBarPlot::markerLabelWidth(const QString &text)
{
    QString measured = text;
    if (measured.isEmpty()) {
        double x = 444.444;
        if (m_barChart->isVisible() && groupCount() > 0) {
            const QwtSetSample last = groupAt(groupCount() - 1);
            const QList<QwtText> titles = m_barChart->barTitles();
            for (int i = 0; i < last.set.size(); ++i) {
                const QString line = QStringLiteral("M %1: %2")
                                         .arg(i < titles.size() ? titles.at(i).text() : QString(),
                                              axisValueText(QwtAxis::YLeft, last.set.at(i)));
                if (line.size() > measured.size())
                    measured = line;
            }
            x = last.value;
        }
        const QString header = axisValueText(QwtAxis::XBottom, x);
        if (header.size() > measured.size())
            measured = header;
    }
    return markerLabelTextWidth(m_markerLabel, measured);
}

int MultiBarPlot::groupPixel(const QwtSetSample &group) const
{
    // A group without values is placed at x 0, whatever its value.
    const double value = group.set.isEmpty() ? 0.0 : group.value;
    return int(std::lround(transform(QwtAxis::XBottom, value)));
}

void MultiBarPlot::refreshMarkers()
{
    QwtPlotMarker *marker = m_seriesMarkers.value(0);
    // A marker whose x is not above 0 counts as not yet placed and is left alone.
    if (!marker || groupCount() == 0 || !(marker->xValue() > 0.0))
        return;
    const int found = findGroupIndex(marker->xValue());
    // The marked group is gone from the new data: the line stays where it is, but loses its label.
    if (found < 0) {
        marker->setLabel(QwtText());
        return;
    }
    const QwtSetSample group = groupAt(found);
    const double value = group.value < 0.0 ? 0.0 : group.value;
    // The pixel is kept at 1 or more, so a group scrolled to -40 gives 1. It decides the group
    // only when that group has no values.
    const int pos = qMax(1, int(std::lround(transform(QwtAxis::XBottom, value))));
    displayMarkers(pos, group);
}

void MultiBarPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    const int n = groupCount();
    if (n == 0 || m_seriesMarkers.isEmpty() || !m_seriesMarkers.first())
        return;
    const double x = m_seriesMarkers.first()->xValue();
    int pos = 1;
    QwtSetSample target;
    // A marker not yet placed skips the stepping: pixel 1 and the empty target select the group
    // nearest the left edge, whatever the direction.
    if (x > 0.0) {
        const int found = findGroupIndex(x);
        // If the marker's x no longer matches a group, the step counts from the nearest one.
        const int nearest = found >= 0 ? found : findNearestGroupIndex(x);
        switch (direction) {
        case ShiftLeft:
            target = groupAt(qBound(0, nearest - 1, n - 1));
            break;
        case ShiftRight:
            // Steps stop at the ends. With 5 groups and the marker on index 4, a right shift gives
            // qBound(0, 5, 4) = 4, the same group.
            target = groupAt(qBound(0, nearest + 1, n - 1));
            break;
        case ShiftFirst:
            target = getFirstSetSample();
            break;
        case ShiftLast:
            target = getLastSetSample();
            break;
        }
        pos = groupPixel(target);
        if (pos < 0)
            pos = 1;
    }
    displayMarkers(movePointerToPixel(*this, pos), target);
    replotLater();
}

bool MultiBarPlot::eventFilter(QObject *watched, QEvent *event)
{
    // The base's result is dropped and false is returned on every path, so this filter never keeps
    // an event from the canvas.
    VoidPlot::eventFilter(watched, event);
    if (watched != canvas() || event->type() != QEvent::MouseMove)
        return false;
    if (!Graphora::hasActiveWindow() || !m_barChart->isVisible() || groupCount() == 0)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->buttons() == Qt::NoButton) {
        // The modifiers must match exactly; an additional key held down leaves the marker in
        // place. The empty sample makes displayMarkers go by the pointer's x.
        if (int(Graphora::queryKeyboardModifiers()) == moveMarkerKeyModifier())
            displayMarkers(int(mouse->position().x()), QwtSetSample());
    } else {
        // A pan or a box zoom is under way: the labels would only be in the way.
        setAllMarkersAttrs(MarkerLabelClear);
    }
    replotLater();
    return false;
}
