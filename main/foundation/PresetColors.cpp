/*
 * Looks a colour up in a fixed table by a wrapped index.
 */
#include "PresetColors.h"

QColor presetComplementColor(int index)
{
    static const QRgb colors[12] = {
        qRgb(100, 160, 235), qRgb(235, 152, 100), qRgb(206, 100, 235), qRgb(194, 181, 43),
        qRgb(90, 237, 105),  qRgb(237, 95, 90),   qRgb(189, 102, 255), qRgb(70, 204, 191),
        qRgb(237, 168, 90),  qRgb(250, 102, 250), qRgb(122, 116, 114), qRgb(214, 210, 86),
    };
    // The second remainder lifts negatives: -1 gives -1, then 11, the last colour.
    return QColor(colors[((index % 12) + 12) % 12]);
}
