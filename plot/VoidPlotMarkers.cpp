/*
 * Creates, styles and removes the plot's markers and keeps the settings of their labels.
 * Single-marker helpers change the line and symbol of one marker, and the plot-wide setters apply
 * them across the series markers and, as needed, the data marker. The data marker's pen also
 * serves as the record of the current width and colour. A line is hidden by making its pen
 * transparent, not by removing its style, so the code that recolours or shows lines must respect
 * an alpha of 0. Most setters ignore an unchanged value and emit their signal after storing a new
 * one.
 */
#include "VoidPlot.h"

#include "InsideCanvasMarker.h"

#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <algorithm>

namespace {

// Side of a series marker's dot for a marker line width: 8 at width 1.
QSize markerSymbolSize(int width)
{
    // The dot is a fixed amount larger than the line: with 8 at width 1 the excess is 7, so width
    // 3 gives a side of 10.
    const int side = width + PlotDefault::SymbolWidth - PlotDefault::MarkerWidth;
    return QSize(side, side);
}

// Changes only the alpha, so the colour, width and dash style of the line survive being hidden.
void setLineAlpha(QwtPlotMarker *marker, int alpha)
{
    QPen pen = marker->linePen();
    QColor color = pen.color();
    color.setAlpha(alpha);
    pen.setColor(color);
    marker->setLinePen(pen);
}

// A marker without a line style does not count as hidden: it has no line to bring back.
bool isLineHidden(const QwtPlotMarker *marker)
{
    return marker->lineStyle() != QwtPlotMarker::NoLine && marker->linePen().color().alpha() == 0;
}

// The marker must have a symbol. Brush, pen and size are carried over even to NoSymbol, so showing
// the symbol again restores its look. The marker owns its symbol and deletes the old one in
// setSymbol, so old must not be used after that.
void replaceSymbolStyle(QwtPlotMarker *marker, QwtSymbol::Style style)
{
    const QwtSymbol *old = marker->symbol();
    marker->setSymbol(new QwtSymbol(style, old->brush(), old->pen(), old->size()));
}

// Compared as integers: an arbitrary integer need not be a value of the enum.
template<typename Key> bool isKeyOf(const QMap<Key, QString> &map, int value)
{
    const QList<Key> keys = map.keys();
    return std::any_of(keys.cbegin(), keys.cend(), [value](Key key) { return int(key) == value; });
}

} // namespace

// Returns a marker that is attached to the plot but hidden; the caller shows it once it has a
// place.
QwtPlotMarker *VoidPlot::createMarker(const QColor &color, int width, bool withSymbol,
                                      int lineStyle)
{
    // An alpha of 0 is the mark of a hidden line, so a fully transparent colour is made opaque
    // here; (255, 0, 0, 0) becomes (255, 0, 0, 255). Partial transparency is kept.
    QColor markerColor = color;
    if (markerColor.alpha() == 0)
        markerColor.setAlpha(255);

    auto *marker = new Graphora::Internal::InsideCanvasMarker;
    marker->hide();
    // A line style outside these three becomes NoLine, and the helpers below then skip their line
    // steps for this marker.
    const bool knownStyle = lineStyle == QwtPlotMarker::HLine || lineStyle == QwtPlotMarker::VLine
        || lineStyle == QwtPlotMarker::Cross;
    marker->setLineStyle(knownStyle ? QwtPlotMarker::LineStyle(lineStyle) : QwtPlotMarker::NoLine);
    marker->setLabelAlignment(Qt::AlignRight);
    marker->setSpacing(15);
    marker->setLinePen(QPen(markerColor, width));
    if (withSymbol) {
        marker->setSymbol(new QwtSymbol(PlotDefault::MarkerSymbolStyle, QBrush(markerColor),
                                        QPen(markerColor), markerSymbolSize(width)));
    }
    marker->attach(this);
    return marker;
}

// An index out of range is ignored. Later markers move down by one, so after deleting index 1 of
// three the former index 2 is found at 1.
void VoidPlot::deleteSeriesMarker(int index)
{
    if (index < 0 || index >= m_seriesMarkers.size())
        return;
    // Taken out of the list before it is deleted, so the list never holds a dangling pointer. Null
    // entries are allowed.
    QwtPlotMarker *marker = m_seriesMarkers.takeAt(index);
    if (marker) {
        marker->detach();
        delete marker;
    }
}

void VoidPlot::deleteSeriesMarkers()
{
    while (!m_seriesMarkers.isEmpty()) {
        QwtPlotMarker *marker = m_seriesMarkers.takeFirst();
        if (marker) {
            marker->detach();
            delete marker;
        }
    }
    // The data marker is only hidden, since its pen and label still hold the current settings.
    m_dataMarker->hide();
}

// Each pair of flags is independent, and a pair with neither flag set leaves that part alone. If
// both flags of a pair are given, Hide wins.
void VoidPlot::setMarkerAttrs(QwtPlotMarker *marker, int attrs)
{
    if (!marker)
        return;
    if (attrs & MarkerHide)
        marker->hide();
    else if (attrs & MarkerShow)
        marker->show();

    if (marker->lineStyle() != QwtPlotMarker::NoLine) {
        if (attrs & MarkerLineHide)
            setLineAlpha(marker, 0);
        else if (attrs & MarkerLineShow)
            setLineAlpha(marker, 255);
    }

    if (marker->symbol()) {
        if (attrs & MarkerSymbolHide)
            replaceSymbolStyle(marker, QwtSymbol::NoSymbol);
        else if (attrs & MarkerSymbolShow)
            replaceSymbolStyle(marker, PlotDefault::MarkerSymbolStyle);
    }

    // Only the text goes; font, colour and background stay with the label.
    if (attrs & MarkerLabelClear) {
        QwtText label = marker->label();
        label.setText(QString());
        marker->setLabel(label);
    }
}

// Covers the series markers and the data marker; the selection marker is left as it is.
void VoidPlot::setAllMarkersAttrs(int attrs)
{
    for (QwtPlotMarker *marker : std::as_const(m_seriesMarkers))
        setMarkerAttrs(marker, attrs);
    if (m_dataMarker)
        setMarkerAttrs(m_dataMarker, attrs);
}

void VoidPlot::hideAllMarkers()
{
    setAllMarkersAttrs(MarkerHide);
}

// Brings the markers in line with the two visibility flags and returns false when neither lines
// nor labels are wanted.
bool VoidPlot::displayMarkersPrecheck()
{
    if (!m_markerVisible && !m_markerLabelVisible) {
        hideAllMarkers();
        return false;
    }
    // A hidden marker draws no label either, so when only labels are wanted the marker is shown
    // with a transparent line: MarkerShow | MarkerLineHide, 0x02 | 0x04 = 0x06.
    setAllMarkersAttrs(m_markerVisible ? (MarkerShow | MarkerLineShow)
                                       : (MarkerShow | MarkerLineHide));
    return true;
}

void VoidPlot::setMarkerVisible(bool on)
{
    if (on == m_markerVisible)
        return;
    // Must be stored before the precheck, which reads the flag.
    m_markerVisible = on;
    displayMarkersPrecheck();
    Q_EMIT markerVisibleToggled(on);
    replotLater();
}

void VoidPlot::setMarkerLabelVisible(bool on)
{
    if (on == m_markerLabelVisible)
        return;
    m_markerLabelVisible = on;
    displayMarkersPrecheck();
    Q_EMIT markerLabelVisibleToggled(on);
    replotLater();
}

// Width changes both parts: the line's pen and, through markerSymbolSize, the dot. A null marker
// is ignored.
void VoidPlot::setMarkerWidth(QwtPlotMarker *marker, int width)
{
    if (!marker)
        return;
    if (marker->lineStyle() != QwtPlotMarker::NoLine) {
        QPen pen = marker->linePen();
        pen.setWidth(width);
        marker->setLinePen(pen);
    }
    if (const QwtSymbol *old = marker->symbol()) {
        marker->setSymbol(
            new QwtSymbol(old->style(), old->brush(), old->pen(), markerSymbolSize(width)));
    }
}

void VoidPlot::setMarkerColor(QwtPlotMarker *marker, const QColor &color)
{
    if (!marker)
        return;
    if (marker->lineStyle() != QwtPlotMarker::NoLine) {
        // A line hidden while only the labels are wanted stays hidden.
        QColor lineColor = color;
        if (isLineHidden(marker))
            lineColor.setAlpha(0);
        QPen pen = marker->linePen();
        pen.setColor(lineColor);
        marker->setLinePen(pen);
    }
    if (const QwtSymbol *old = marker->symbol())
        marker->setSymbol(new QwtSymbol(old->style(), QBrush(color), QPen(color), old->size()));
}

void VoidPlot::setMarkersWidth(int width)
{
    // The data marker's pen stands for the width of all markers; if it already matches, nothing is
    // changed or emitted.
    if (m_dataMarker->linePen().width() == width)
        return;
    QPen pen = m_dataMarker->linePen();
    pen.setWidth(width);
    m_dataMarker->setLinePen(pen);
    for (QwtPlotMarker *marker : std::as_const(m_seriesMarkers))
        setMarkerWidth(marker, width);
    setMarkerWidth(m_selectionMarker, width);
    Q_EMIT markerWidthChanged(width);
}

void VoidPlot::setMarkersColor(const QColor &color)
{
    // Compared without the alpha that hides the line while only labels show.
    QColor current = m_dataMarker->linePen().color();
    // With a hidden red line (255, 0, 0, 0) and a request for (255, 0, 0, 255), the borrowed alpha
    // makes the two equal, so no change is reported.
    if (isLineHidden(m_dataMarker))
        current.setAlpha(color.alpha());
    if (current == color)
        return;
    setMarkerColor(m_dataMarker, color);
    for (QwtPlotMarker *marker : std::as_const(m_seriesMarkers))
        setMarkerColor(marker, color);
    Q_EMIT markerColorChanged(color);
}

QwtText VoidPlot::markerLabelFontColor() const
{
    QwtText format;
    format.setFont(m_markerLabel.font());
    format.setColor(m_markerLabel.color());
    return format;
}

// Font and colour are compared separately, and the text in format is not used. The data marker's
// label and m_markerLabel are updated together, and one signal covers both changes.
void VoidPlot::setMarkerLabelFontColor(const QwtText &format)
{
    QwtText label = m_dataMarker->label();
    bool changed = false;
    if (format.font() != m_markerLabel.font()) {
        label.setFont(format.font());
        m_markerLabel.setFont(format.font());
        changed = true;
    }
    // An invalid colour means no colour was given, and the present one is kept.
    if (format.color().isValid() && format.color() != m_markerLabel.color()) {
        label.setColor(format.color());
        m_markerLabel.setColor(format.color());
        changed = true;
    }
    if (!changed)
        return;
    m_dataMarker->setLabel(label);
    Q_EMIT markerLabelFontColorChanged(m_markerLabel);
}

void VoidPlot::setMarkerLabelBgColor(const QColor &color)
{
    if (m_markerLabel.backgroundBrush().color() == color)
        return;
    m_markerLabel.setBackgroundBrush(QBrush(color));
    // The wide border has the background's colour, so it reads as padding around the text.
    m_markerLabel.setBorderPen(QPen(color, 10.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    Q_EMIT markerLabelBgColorChanged(color);
}

// The field is a plain int, so it is checked before the cast; a value that is not in the map gives
// the map's first key.
Qt::AlignmentFlag VoidPlot::markerLabelAlignment() const
{
    if (isKeyOf(Graphora::MarkerLabelAlignments, m_markerLabelAlignment))
        return Qt::AlignmentFlag(m_markerLabelAlignment);
    return Graphora::MarkerLabelAlignments.firstKey();
}

// Values missing from the map are dropped silently, so listeners receive only listed alignments.
void VoidPlot::setMarkerLabelAlignment(int alignment)
{
    if (!isKeyOf(Graphora::MarkerLabelAlignments, alignment) || alignment == m_markerLabelAlignment)
        return;
    m_markerLabelAlignment = alignment;
    Q_EMIT markerLabelAlignmentChanged(alignment);
}

Graphora::MarkerLabelSortOption VoidPlot::markerLabelSortOption() const
{
    if (isKeyOf(Graphora::MarkerLabelSortOptions, m_markerLabelSortOption))
        return Graphora::MarkerLabelSortOption(m_markerLabelSortOption);
    return Graphora::SortDefault;
}

void VoidPlot::setMarkerLabelSortOption(int option)
{
    if (!isKeyOf(Graphora::MarkerLabelSortOptions, option) || option == m_markerLabelSortOption)
        return;
    m_markerLabelSortOption = option;
    Q_EMIT markerLabelSortOptionChanged(option);
}

// Accepts no modifier or exactly one of the three; a combination such as Shift with Ctrl leaves
// the old value in place.
void VoidPlot::setMoveMarkerKeyModifier(int modifier)
{
    if (modifier == Qt::NoModifier || modifier == Qt::ShiftModifier
        || modifier == Qt::ControlModifier || modifier == Qt::AltModifier)
        m_moveMarkerKeyModifier = modifier;
}

void VoidPlot::setPeakLabelFormat(const PeakLabelFormat &format)
{
    // An equal format stops here, so a listener that sets the same format back starts no loop.
    if (format == m_peakLabelFormat)
        return;
    m_peakLabelFormat = format;
    // Runs after the format is stored and before the signal, so listeners find the labels already
    // updated.
    updatePeakLabels(m_peakLabelFormat);
    Q_EMIT peakLabelFormatChanged(m_peakLabelFormat);
}
