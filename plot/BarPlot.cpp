/*
 * Draws bar charts over one shared baseline and lets markers follow the pointer from bar to bar.
 * The chart list and m_seriesMarkers run in parallel: entry i of one belongs to entry i of the
 * other, and a chart added without a marker has a null entry, so adding and removing must treat
 * both lists alike. Mouse moves reach displayMarkers through eventFilter with the point (0, 0),
 * which means a search by pixel, while shiftMarkers steps from a marker's present x and passes the
 * sample it found. Both then ask for a replot, since displayMarkers itself only sets positions and
 * labels.
 */
#include "BarPlot.h"

#include "DialogHooks.h"
#include "MarkerLabelLines.h"
#include "PlotSettingsDialog.h"
#include "SampleSearch.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>

#include <qwt_column_symbol.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_marker.h>

#include <algorithm>
#include <cmath>

using namespace Graphora::Internal;

namespace {

// The colour a chart shows in marker labels; a chart without a column
// symbol draws in the default chart colour.
QColor barChartColor(const QwtPlotBarChart *chart)
{
    // The Button role is the one setBarChartColor fills through QPalette(color), so the label gets
    // back the very colour that was set there.
    const QwtColumnSymbol *symbol = chart->symbol();
    return symbol ? symbol->palette().color(QPalette::Button) : PlotDefault::ChartColor;
}

bool isOrigin(const QPointF &point)
{
    // An exact comparison is enough, because eventFilter passes literal zeros.
    return point.x() == 0.0 && point.y() == 0.0;
}

} // namespace

BarPlot::BarPlot(QWidget *parent)
    : VoidPlot(parent)
{
    // The option is added to those the base class has already set, which stay in force.
    setCustomPlotOptions(customPlotOptions() | BarChartBaselineOption);
}

BarPlot::~BarPlot()
{
    qDeleteAll(m_barCharts); // a Qwt item detaches itself when deleted
    m_barCharts.clear();
}

int BarPlot::rtti() const
{
    return 2;
}

// Charts

void BarPlot::appendBarChart(QwtPlotBarChart *chart, bool withMarker)
{
    m_barCharts.append(chart);
    chart->attach(this);
    // The marker is created without a line of its own and takes only colour and width from the
    // data marker's pen.
    QwtPlotMarker *marker = nullptr;
    if (withMarker) {
        const QPen pen = m_dataMarker->linePen();
        marker = createMarker(pen.color(), pen.width(), true, QwtPlotMarker::NoLine);
    }
    // Appended even when null; leaving the entry out would shift the markers of all later charts
    // by one.
    m_seriesMarkers.append(marker);
}

void BarPlot::takeBarChartAt(int index)
{
    // The index must be valid; removeBarChart checks it and removeBarCharts passes 0 only while
    // the list has entries. The chart leaves the list before it is deleted, so the list never
    // holds a dangling pointer, and the marker with the same index follows.
    QwtPlotBarChart *chart = m_barCharts.takeAt(index);
    chart->detach();
    delete chart;
    deleteSeriesMarker(index);
    if (m_seriesMarkers.isEmpty())
        m_dataMarker->hide();
}

void BarPlot::removeBarChart(int index)
{
    if (index >= 0 && index < m_barCharts.size())
        takeBarChartAt(index);
}

void BarPlot::removeBarCharts()
{
    while (!m_barCharts.isEmpty())
        takeBarChartAt(0);
}

bool BarPlot::isAnyBarChartVisible() const
{
    return std::any_of(m_barCharts.cbegin(), m_barCharts.cend(),
                       [](const QwtPlotBarChart *chart) { return chart->isVisible(); });
}

int BarPlot::visibleSampleCount() const
{
    // Hidden charts count as nothing, so a result of 0 tells eventFilter that there is no bar to
    // mark.
    int count = 0;
    for (const QwtPlotBarChart *chart : m_barCharts) {
        if (chart->isVisible())
            count += int(chart->dataSize());
    }
    return count;
}

void BarPlot::setBarChartColor(int index, const QColor &color)
{
    if (index < 0 || index >= m_barCharts.size())
        return;
    QwtPlotBarChart *chart = m_barCharts.at(index);
    // The chart hands out its symbol as const, so a colour change needs a new one. The frame is
    // copied from the old symbol before setSymbol, which takes over the new symbol and deletes the
    // old.
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setPalette(QPalette(color));
    if (const QwtColumnSymbol *old = chart->symbol()) {
        symbol->setFrameStyle(old->frameStyle());
        symbol->setLineWidth(old->lineWidth());
    } else {
        symbol->setFrameStyle(QwtColumnSymbol::Plain);
        symbol->setLineWidth(PlotDefault::BarLineWidth);
    }
    chart->setSymbol(symbol);
}

// Baseline

void BarPlot::setBarChartBaseLine(double value)
{
    // Both limits are themselves allowed values.
    if (value < m_baselineMin || value > m_baselineMax)
        return;
    m_baseline = value;
    for (QwtPlotBarChart *chart : std::as_const(m_barCharts))
        chart->setBaseline(value);
}

void BarPlot::updateBarChartBaseline(double value)
{
    if (value == m_baseline)
        return;
    setBarChartBaseLine(value);
    Q_EMIT barChartBaseLineChanged(m_baseline);
}

// Value texts of the marker labels

QString BarPlot::axisValueText(int axis, double value) const
{
    // The title of the bottom axis is passed whichever axis is asked for.
    return barAxisValueText(axisTitle(QwtAxis::XBottom).text(), axis, value);
}

// Settings exchange

void BarPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    VoidPlot::loadToPlotSettingDialog(dialog);
    // The range is handed over ahead of the two values it limits.
    dialog.setBarChartBaselineRange(m_baselineMin, m_baselineMax);
    dialog.setDefaultBarChartBaseline(m_defaultBaseline);
    dialog.setBarChartBaseline(m_baseline);
}

void BarPlot::saveFromPlotSettingDialog(const PlotSettingsDialog &dialog)
{
    VoidPlot::saveFromPlotSettingDialog(dialog);
    // Taking this way instead of setBarChartBaseLine emits the signal, but only if the dialog's
    // value differs from the one in force.
    updateBarChartBaseline(dialog.barChartBaseline());
}

// Legend check boxes

void BarPlot::togglePlotItem(const QVariant &itemInfo, bool on, int index)
{
    // The position in Qwt's item list serves as the marker index, so that list has to be in the
    // order in which the charts were appended.
    const QwtPlotItemList charts = itemList(QwtPlotItem::Rtti_PlotBarChart);
    for (int i = 0; i < charts.size(); ++i) {
        if (itemToInfo(charts.at(i)) != itemInfo)
            continue;
        if (i < m_seriesMarkers.size()) {
            if (QwtPlotMarker *marker = m_seriesMarkers.at(i))
                marker->setVisible(on);
        }
        break;
    }
    VoidPlot::togglePlotItem(itemInfo, on, index);
}

// Markers

void BarPlot::displayMarkers(int x, const QPointF &point)
{
    if (!displayMarkersPrecheck())
        return;

    // Labels stand to the right of the line unless the first chart with data finds too little room
    // there.
    int side = Qt::AlignRight;
    const int alignment = markerLabelAlignment();
    const bool trailing = alignment == Qt::AlignRight;
    const bool withLegend = plotLegend() != nullptr;
    const QString separator = markerLabelSeparator(withLegend);
    QString collected;
    int withData = 0;
    int lastWithData = -1;

    for (int i = 0; i < m_barCharts.size() && i < m_seriesMarkers.size(); ++i) {
        QwtPlotMarker *marker = m_seriesMarkers.at(i);
        if (!marker)
            continue;
        const QwtPlotBarChart *chart = m_barCharts.at(i);
        // The old label goes first, so a chart that finds no sample or has its text collected
        // below does not keep stale text.
        marker->setLabel(QwtText());
        if (chart->dataSize() == 0) {
            marker->hide();
            continue;
        }
        // A hidden chart still gets its marker moved below, so togglePlotItem can show it again by
        // visibility alone.
        marker->setVisible(chart->isVisible());
        ++withData;
        lastWithData = i;

        // A miss is index -1, so a real bar at (0, 0) is marked too.
        const PointSeries *series = chart->data();
        const int found = isOrigin(point)
            ? findNearestSampleIndex(series, invTransform(QwtAxis::XBottom, x), BinarySearch)
            : findSampleIndex(series, point.x());
        if (found < 0)
            continue;
        const QPointF sample = series->sample(size_t(found));
        marker->setValue(sample);

        if (!isMarkerLabelVisible())
            continue;
        // Only the first chart with data decides the side, so all labels stay on one side. With a
        // canvas 600 wide and an estimated label width of 150, a sample at pixel 451 turns the
        // labels to the left, one at 450 does not.
        if (withData == 1
            && int(transform(QwtAxis::XBottom, sample.x()))
                > canvas()->width() - markerLabelWidth(QString()))
            side = Qt::AlignLeft;
        const QString line
            = markerLabelLine(withLegend, barChartColor(chart), chart->title().text(),
                              axisValueText(QwtAxis::YLeft, sample.y()));
        // With right alignment each marker carries its own line of text. Otherwise the lines of
        // the visible markers are collected for the data marker's single label.
        if (trailing) {
            m_markerLabel.setText(line);
            marker->setLabel(m_markerLabel);
            marker->setLabelAlignment(Qt::Alignment(side | Qt::AlignRight));
        } else if (marker->isVisible()) {
            collected += separator + line;
        }
    }

    if (withData == 0) {
        m_dataMarker->hide();
        return;
    }
    // lastWithData is a valid index here, since withData is above 0. If that chart had no matching
    // sample, its marker still holds its earlier x.
    const double markerX = m_seriesMarkers.at(lastWithData)->xValue();
    m_dataMarker->setValue(markerX, 0.0);
    if (!isMarkerLabelVisible()) {
        m_dataMarker->setLabel(QwtText());
        return;
    }
    QString text = axisValueText(QwtAxis::XBottom, markerX);
    int flags = Qt::AlignTop | side;
    if (!trailing) {
        text += collected;
        flags = alignment | side;
    }
    m_markerLabel.setText(text);
    m_dataMarker->setLabel(m_markerLabel);
    m_dataMarker->setLabelAlignment(Qt::Alignment(flags));
}

int BarPlot::markerLabelWidth(const QString &text)
{
    // An empty text asks for an estimate: the longest of the last sample's line in each visible
    // chart and a header line. Length is compared in characters, and only the winner is measured
    // in pixels, with the label's border added on both sides.
    QString measured = text;
    if (measured.isEmpty()) {
        for (const QwtPlotBarChart *chart : std::as_const(m_barCharts)) {
            if (!chart->isVisible() || chart->dataSize() == 0)
                continue;
            const QPointF last = chart->sample(int(chart->dataSize()) - 1);
            const QString line
                = QStringLiteral("M %1: %2")
                      .arg(chart->title().text(), axisValueText(QwtAxis::YLeft, last.y()));
            if (line.size() > measured.size())
                measured = line;
        }
        const QString header = axisValueText(QwtAxis::XBottom, 444.444);
        if (header.size() > measured.size())
            measured = header;
    }
    const QFontMetrics metrics(m_markerLabel.font());
    return metrics.boundingRect(measured).width() + 2 * int(m_markerLabel.borderPen().widthF());
}

void BarPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    const QwtPlotBarChart *reference = nullptr;
    double x = 0.0;
    for (int i = 0; i < m_barCharts.size(); ++i) {
        reference = m_barCharts.at(i);
        const QwtPlotMarker *marker = i < m_seriesMarkers.size() ? m_seriesMarkers.at(i) : nullptr;
        if (!reference->isVisible() || !marker)
            continue;
        x = marker->xValue();
        if (x > 0.0)
            break;
    }

    // Without a sample to step to, pos 1 and the target (0, 0) remain, and displayMarkers then
    // looks for the bars nearest to that pixel.
    int pos = 1;
    QPointF target(0.0, 0.0);
    const PointSeries *series = reference ? reference->data() : nullptr;
    const int n = series ? int(series->size()) : 0;
    if (series && x >= 0.0 && n > 0) {
        // A sample scrolled out of view keeps the pointer on the canvas: with a width of 600,
        // pixel 640 becomes 600 and pixel -20 becomes 1.
        target = steppedSample(series, x, direction);
        pos = int(std::lround(transform(QwtAxis::XBottom, target.x())));
        if (pos < 0)
            pos = 1;
    }
    if (pos > canvas()->width())
        pos = canvas()->width();

    QCursor::setPos(canvas()->mapToGlobal(QPoint(pos, canvas()->height())));
    setCursor(cursor());
    // The sample itself is passed, not just its pixel, because rounding to a pixel could pick a
    // neighbour where bars are dense.
    displayMarkers(pos, target);
    replotLater();
}

bool BarPlot::eventFilter(QObject *watched, QEvent *event)
{
    // The base class sees each event first, and its result is not used. This filter returns false
    // on all paths, so the canvas still receives the event.
    VoidPlot::eventFilter(watched, event);
    if (watched != canvas() || event->type() != QEvent::MouseMove)
        return false;
    if (!Graphora::hasActiveWindow() || visibleSampleCount() == 0)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->buttons() == Qt::NoButton) {
        // The modifiers must match exactly; a further modifier key held down as well leaves the
        // markers where they are.
        if (int(Graphora::queryKeyboardModifiers()) == moveMarkerKeyModifier())
            displayMarkers(int(mouse->position().x()), QPointF(0.0, 0.0));
    } else {
        // A pan or a box zoom is under way: the labels would only be in the way.
        setAllMarkersAttrs(MarkerLabelClear);
    }
    replotLater();
    return false;
}
