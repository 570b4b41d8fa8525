#pragma once

#include "GraphoraGlobal.h"

#include <QList>

#include <qwt_scale_draw.h>

class QFont;

// A scale draw whose tick labels never run together. Where the labels of
// neighbouring major ticks would come closer than a blank at the axis's
// length and in the font it paints with, only every second, third ... label
// is written: the smallest step at which they keep apart, on the ticks that
// are whole multiples of the wider step (0, 200, 400 rather than 100, 300).
// Tick marks, and the labels of an axis where they all fit, stay as Qwt
// draws them.
class GRAPHORA_EXPORT SpacedLabelScaleDraw : public QwtScaleDraw
{
public:
    void draw(QPainter *painter, const QPalette &palette) const override;

private:
    // The major ticks that carry a label text, in their order along the axis.
    QList<double> labelledTicks(const QFont &font) const;
    // Those of them whose labels are written with this font.
    QList<double> shownLabels(const QList<double> &labelled, const QFont &font) const;
};
