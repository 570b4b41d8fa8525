#include "SpacedLabelScaleDraw.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>

#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>
#include <qwt_transform.h>

#include <algorithm>
#include <cmath>

namespace {

// Where a label lies along the axis, in pixels.
struct LabelSpan
{
    double from;
    double to;
};

double distance(const LabelSpan &a, const LabelSpan &b)
{
    return std::max(b.from - a.to, a.from - b.to);
}

// The first of every stride-th tick that sits on a whole multiple of stride
// steps, the steps measured where the scale is even (logarithms on a log
// axis); the first tick when none does.
qsizetype roundPhase(const QList<double> &positions, qsizetype stride)
{
    const qsizetype count = positions.size();
    if (stride == 1 || count < 2)
        return 0;
    const double step = (positions.last() - positions.first()) / double(count - 1);
    if (step == 0.0)
        return 0;
    for (qsizetype phase = 0; phase < stride && phase < count; ++phase) {
        const double multiple = positions.at(phase) / (step * double(stride));
        if (std::abs(multiple - std::round(multiple)) < 1e-6)
            return phase;
    }
    return 0;
}

bool keptApart(const QList<LabelSpan> &spans, qsizetype phase, qsizetype stride, double gap)
{
    for (qsizetype i = phase + stride; i < spans.size(); i += stride) {
        if (distance(spans.at(i - stride), spans.at(i)) < gap)
            return false;
    }
    return true;
}

// Digits side by side read as one number without a blank between them; a
// label's box is tight around its digits, so stacked labels need it too.
double labelGap(const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
}

} // namespace

void SpacedLabelScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    if (!hasComponent(Labels)) {
        QwtScaleDraw::draw(painter, palette);
        return;
    }
    const QFont font = painter->font();
    const QList<double> labelled = labelledTicks(font);
    const QList<double> shown = shownLabels(labelled, font);
    if (shown.size() == labelled.size()) {
        QwtScaleDraw::draw(painter, palette);
        return;
    }

    // Qwt writes the label of every major tick: let it draw the ticks and
    // the backbone only, and write the labels kept as it would.
    auto *self = const_cast<SpacedLabelScaleDraw *>(this);
    self->enableComponent(Labels, false);
    QwtScaleDraw::draw(painter, palette);
    self->enableComponent(Labels, true);

    painter->save();
    painter->setPen(palette.color(QPalette::Text));
    for (double value : shown)
        drawLabel(painter, value);
    painter->restore();
}

QList<double> SpacedLabelScaleDraw::labelledTicks(const QFont &font) const
{
    const QwtScaleDiv &division = scaleDiv();
    QList<double> ticks;
    for (double value : division.ticks(QwtScaleDiv::MajorTick)) {
        if (division.contains(value) && !tickLabel(font, value).isEmpty())
            ticks.append(value);
    }
    return ticks;
}

QList<double> SpacedLabelScaleDraw::shownLabels(const QList<double> &labelled,
                                               const QFont &font) const
{
    const QwtTransform *transform = scaleMap().transformation();
    QList<LabelSpan> spans;
    QList<double> positions;
    for (double value : labelled) {
        const QRect rect = boundingLabelRect(font, value);
        if (orientation() == Qt::Horizontal)
            spans.append({double(rect.left()), double(rect.left() + rect.width())});
        else
            spans.append({double(rect.top()), double(rect.top() + rect.height())});
        positions.append(transform ? transform->transform(value) : value);
    }

    const double gap = labelGap(font);
    for (qsizetype stride = 1; stride <= labelled.size(); ++stride) {
        const qsizetype phase = roundPhase(positions, stride);
        if (!keptApart(spans, phase, stride, gap))
            continue;
        QList<double> shown;
        for (qsizetype i = phase; i < labelled.size(); i += stride)
            shown.append(labelled.at(i));
        return shown;
    }
    return {};
}
