/*
 * Keeps a list of curves that the plot owns, with a marker entry for each appended curve, and
 * edits their pens and symbols. The curve list in d and m_seriesMarkers run in parallel by index,
 * with null for a curve without a marker, so appending and removing change both. The plot also
 * stores one common pen width, which reaches the curves only through applyPenWidthToAll. The
 * settings dialog is filled from that width and hands it back, with the choice whether to apply it
 * to the curves.
 */
#include "CurvePlot.h"

#include "CurvePlotPrivate.h"
#include "MarkerLabelLines.h"
#include "PlotSettingsDialog.h"

#include <QLocale>

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

CurvePlot::CurvePlot(QWidget *parent)
    : VoidPlot(parent)
    , d(std::make_unique<Private>())
{
    setCustomPlotOptions(customPlotOptions() | LineChartWidthOption);
    // A separate vertical line in its own colour, as wide as the data marker's line; it does not
    // enter m_seriesMarkers in this constructor.
    m_selectionMarker = createMarker(PlotDefault::SelectionMarkerColor,
                                     m_dataMarker->linePen().width(), false, QwtPlotMarker::VLine);
}

CurvePlot::~CurvePlot()
{
    qDeleteAll(d->curveList); // a Qwt item detaches itself when deleted
    d->curveList.clear();
}

int CurvePlot::rtti() const
{
    return 1;
}

// Curves

void CurvePlot::appendCurve(QwtPlotCurve *curve, bool withMarker)
{
    d->curveList.append(curve);
    curve->attach(this);
    QwtPlotMarker *marker = nullptr;
    if (withMarker) {
        const QPen pen = m_dataMarker->linePen();
        marker = createMarker(pen.color(), pen.width(), true, QwtPlotMarker::NoLine);
    }
    // A null entry keeps the later markers at the index of their curves.
    m_seriesMarkers.append(marker);
}

void CurvePlot::takeCurveAt(int index)
{
    // The index must be valid, which the callers ensure. The curve leaves the list before it is
    // deleted, and the marker entry at the same index has to go with it.
    QwtPlotCurve *curve = d->curveList.takeAt(index);
    curve->detach();
    delete curve;
    deleteSeriesMarker(index);
    if (m_seriesMarkers.isEmpty())
        m_dataMarker->hide();
}

void CurvePlot::removeCurve(int index)
{
    if (index >= 0 && index < d->curveList.size())
        takeCurveAt(index);
}

void CurvePlot::removeCurve(QwtPlotCurve *curve)
{
    // A curve that is not in the list gives -1 and is neither detached nor deleted.
    const int index = d->curveList.indexOf(curve);
    if (index >= 0)
        takeCurveAt(index);
}

void CurvePlot::removeCurves()
{
    while (!d->curveList.isEmpty())
        takeCurveAt(0);
}

QList<QwtPlotCurve *> &CurvePlot::curves()
{
    // Callers get the list itself. Adding or removing through this reference does not touch
    // m_seriesMarkers, which must stay aligned with it.
    return d->curveList;
}

const QList<QwtPlotCurve *> &CurvePlot::curves() const
{
    return d->curveList;
}

bool CurvePlot::isListed(const QwtPlotCurve *curve) const
{
    // Only addresses are compared and the curve is not accessed, so the question may be asked even
    // for a curve already deleted.
    return std::find(d->curveList.cbegin(), d->curveList.cend(), curve) != d->curveList.cend();
}

bool CurvePlot::isAnyCurveVisible() const
{
    return std::any_of(d->curveList.cbegin(), d->curveList.cend(),
                       [](const QwtPlotCurve *curve) { return curve->isVisible(); });
}

// Line width

int CurvePlot::penWidth() const
{
    return d->curvePenWidth;
}

void CurvePlot::setPenWidth(int width)
{
    // Stores the width silently; updatePenWidth is the way that also emits the signal.
    d->curvePenWidth = width;
}

void CurvePlot::updatePenWidth(int width)
{
    if (width == d->curvePenWidth)
        return;
    d->curvePenWidth = width;
    Q_EMIT penWidthChanged(width);
}

void CurvePlot::applyPenWidthToAll()
{
    for (QwtPlotCurve *curve : std::as_const(d->curveList)) {
        // The curve's own pen is the starting point, so its colour and line style survive the new
        // width.
        QPen pen = curve->pen();
        pen.setWidth(d->curvePenWidth);
        curve->setPen(pen);
    }
}

// Line and symbol of one curve

void CurvePlot::setLineAttributes(int index, int style, int width, const QColor &color)
{
    if (index < 0 || index >= d->curveList.size())
        return;
    QwtPlotCurve *curve = d->curveList.at(index);
    // Arguments without a usable value leave that part of the pen alone: style -1, width 3 and an
    // invalid colour change only the width. Style 0 does count and means no line.
    QPen pen = curve->pen();
    if (style >= 0)
        pen.setStyle(Qt::PenStyle(style));
    if (width > 0)
        pen.setWidth(width);
    if (color.isValid())
        pen.setColor(color);
    curve->setPen(pen);
}

void CurvePlot::setSymbolAttributes(int index, int style, int size, const QColor &color)
{
    if (index < 0 || index >= d->curveList.size())
        return;
    QwtPlotCurve *curve = d->curveList.at(index);
    QwtSymbol *symbol = nullptr;
    // The curve gives its symbol out as const, so a changed copy replaces it. The copy has to be
    // made before setSymbol, which deletes the old symbol.
    if (const QwtSymbol *old = curve->symbol()) {
        symbol = new QwtSymbol(old->style(), old->brush(), old->pen(), old->size());
    } else {
        symbol = new QwtSymbol(QwtSymbol::Style(PlotDefault::SymbolStyle), QBrush(Qt::SolidPattern),
                               QPen(PlotDefault::SymbolColor), PlotDefault::SymbolSize);
    }
    if (style >= 0)
        symbol->setStyle(QwtSymbol::Style(style));
    if (size > 0)
        symbol->setSize(size, size);
    // The colour follows the style, because Qwt colours the brush of filled symbols but the pen of
    // symbols made of lines.
    if (color.isValid())
        symbol->setColor(color);
    curve->setSymbol(symbol);
}

QwtSymbol *CurvePlot::createSymbol(const KvbQtPlot::CurveAttributes &attrs) const
{
    // Fields that are not set fall back to the defaults, so the record may be partly filled. The
    // caller owns the new symbol until it gives it to a curve.
    const int style = attrs.symbolStyle >= 0 ? attrs.symbolStyle : PlotDefault::SymbolStyle;
    const int size = attrs.symbolWidth > 0 ? attrs.symbolWidth : PlotDefault::SymbolWidth;
    const QColor color = attrs.symbolColor.isValid() ? attrs.symbolColor : PlotDefault::SymbolColor;
    return new QwtSymbol(QwtSymbol::Style(style), QBrush(color), QPen(color), QSize(size, size));
}

// Value texts of the marker labels

QString CurvePlot::axisValueText(int axis, double value) const
{
    switch (axis) {
    case QwtAxis::XBottom:
        // The L in the pattern formats the number by the default locale: with the axis title Time,
        // 1234.5 reads "Time: 1,234.50" in an English one.
        return QStringLiteral("%1: %L2")
            .arg(axisTitle(QwtAxis::XBottom).text())
            .arg(value, 0, 'f', 2);
    case QwtAxis::YLeft:
    case QwtAxis::YRight:
        return markerYValueText(value);
    default:
        return VoidPlot::axisValueText(axis, value);
    }
}

// Settings exchange

void CurvePlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    VoidPlot::loadToPlotSettingDialog(dialog);
    dialog.setLineChartWidth(d->curvePenWidth);
}

void CurvePlot::saveFromPlotSettingDialog(const PlotSettingsDialog &dialog)
{
    VoidPlot::saveFromPlotSettingDialog(dialog);
    // The new width must be stored first, since applyPenWidthToAll reads it from d.
    updatePenWidth(dialog.lineChartWidth());
    if (dialog.isApplyLineWidthChecked())
        applyPenWidthToAll();
}

// Legend check boxes

void CurvePlot::togglePlotItem(const QVariant &itemInfo, bool on, int index)
{
    for (int i = 0; i < d->curveList.size(); ++i) {
        // The curve's position is also its marker's index; a position beyond the marker list is
        // skipped.
        if (itemToInfo(d->curveList.at(i)) != itemInfo || i >= m_seriesMarkers.size())
            continue;
        if (QwtPlotMarker *marker = m_seriesMarkers.at(i))
            marker->setVisible(on);
        break;
    }
    VoidPlot::togglePlotItem(itemInfo, on, index);
    // Comes last, after the base class has dealt with the item.
    refreshMarkers();
}
