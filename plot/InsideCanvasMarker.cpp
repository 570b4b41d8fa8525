/*
 * Works out where the base class would put a horizontal label and draws it shifted into the
 * canvas. alignedLabelRect() repeats the base placement, labelRect() moves that rectangle with
 * shiftInto() on each axis, and drawLabel() turns the difference into a translation for
 * QwtPlotMarker::drawLabel. The repeated placement has to agree with the base class, or the shift
 * is computed from a wrong rectangle.
 */
#include "InsideCanvasMarker.h"

#include <QPainter>

#include <qwt_symbol.h>
#include <qwt_text.h>

#include <algorithm>

namespace Graphora::Internal {

namespace {

// How far a range must move to lie inside [low, high]; a range longer than
// that starts at low.
qreal shiftInto(qreal from, qreal to, qreal low, qreal high)
{
    // Tested first, because a range that is too long would cross an edge whichever way it moved.
    // Otherwise [-12, 48] in [0, 200] gives 12 and [180, 230] gives -30.
    if (to - from >= high - low)
        return low - from;
    if (from < low)
        return low - from;
    if (to > high)
        return high - to;
    return 0.0;
}

} // namespace

QRectF InsideCanvasMarker::alignedLabelRect(const QRectF &canvasRect, const QPointF &pos,
                                            const QFont &font) const
{
    // The placement of QwtPlotMarker::drawLabel for a horizontal label.
    Qt::Alignment align = labelAlignment();
    QPointF at = pos;
    QSizeF symbolOffset(0.0, 0.0);
    switch (lineStyle()) {
    case QwtPlotMarker::VLine:
        if (labelAlignment() & Qt::AlignTop) {
            at.setY(canvasRect.top());
            // The flip puts the label below the top edge, since AlignBottom places it under the
            // point.
            align = (align & ~Qt::AlignTop) | Qt::AlignBottom;
        } else if (labelAlignment() & Qt::AlignBottom) {
            at.setY(canvasRect.bottom() - 1);
            align = (align & ~Qt::AlignBottom) | Qt::AlignTop;
        } else {
            at.setY(canvasRect.center().y());
        }
        break;
    case QwtPlotMarker::HLine:
        if (labelAlignment() & Qt::AlignLeft) {
            at.setX(canvasRect.left());
            align = (align & ~Qt::AlignLeft) | Qt::AlignRight;
        } else if (labelAlignment() & Qt::AlignRight) {
            at.setX(canvasRect.right() - 1);
            align = (align & ~Qt::AlignRight) | Qt::AlignLeft;
        } else {
            at.setX(canvasRect.center().x());
        }
        break;
    default:
        // A symbol keeps the label away by half its size plus half a pixel: 8 by 8 gives 4.5 each
        // way.
        if (symbol() && symbol()->style() != QwtSymbol::NoSymbol)
            symbolOffset = (symbol()->size() + QSizeF(1.0, 1.0)) / 2.0;
        break;
    }

    qreal halfPen = linePen().widthF() / 2.0;
    // A pen of width 0 is cosmetic and still draws one pixel wide.
    if (halfPen == 0.0)
        halfPen = 0.5;
    const qreal xOffset = std::max(halfPen, symbolOffset.width()) + spacing();
    const qreal yOffset = std::max(halfPen, symbolOffset.height()) + spacing();
    const QSizeF size = label().textSize(font);

    // With x 10, offset 6.5 and a borderless label 60 wide, AlignLeft gives a left edge of -56.5,
    // which labelRect() moves by 56.5 on a canvas starting at 0.
    if (align & Qt::AlignLeft)
        at.rx() -= xOffset + size.width();
    else if (align & Qt::AlignRight)
        at.rx() += xOffset;
    else
        at.rx() -= size.width() / 2.0;
    if (align & Qt::AlignTop)
        at.ry() -= yOffset + size.height();
    else if (align & Qt::AlignBottom)
        at.ry() += yOffset;
    else
        at.ry() -= size.height() / 2.0;

    // A label's border is drawn centred on its edge.
    const QPen border = label().borderPen();
    const qreal pad = border.style() == Qt::NoPen ? 0.0 : border.widthF() / 2.0;
    return QRectF(at, size).adjusted(-pad, -pad, pad, pad);
}

QRectF InsideCanvasMarker::labelRect(const QRectF &canvasRect, const QPointF &pos,
                                     const QFont &font) const
{
    const QRectF aligned = alignedLabelRect(canvasRect, pos, font);
    return aligned.translated(
        shiftInto(aligned.left(), aligned.right(), canvasRect.left(), canvasRect.right()),
        shiftInto(aligned.top(), aligned.bottom(), canvasRect.top(), canvasRect.bottom()));
}

void InsideCanvasMarker::drawLabel(QPainter *painter, const QRectF &canvasRect,
                                   const QPointF &pos) const
{
    // Only horizontal text is measured here, so rotated labels stay where the base class puts
    // them.
    if (label().isEmpty() || labelOrientation() != Qt::Horizontal) {
        QwtPlotMarker::drawLabel(painter, canvasRect, pos);
        return;
    }
    const QRectF aligned = alignedLabelRect(canvasRect, pos, painter->font());
    // Both corners include the border padding, so it cancels out of the difference.
    const QPointF shift = labelRect(canvasRect, pos, painter->font()).topLeft() - aligned.topLeft();
    // Moving both moves the label wherever the base class takes its place from.
    QwtPlotMarker::drawLabel(painter, canvasRect.translated(shift), pos + shift);
}

} // namespace Graphora::Internal
