/*
 * Draws one plain text at a position given in scale coordinates, turned around an origin that
 * depends on the angle. The format holds font, colour and rotation, but the QwtText repeats the
 * font and colour and the pen repeats the colour, so setColor, setFont and setFormat have to
 * update these copies together. Setters for anything drawn skip equal values and otherwise call
 * itemChanged, which tells the plot to refresh. draw maps the value to pixels anew on each call.
 */
#include "PeakLabel.h"

#include "PlotDefaults.h"

#include <QApplication>
#include <QDebug>
#include <QMap>
#include <QPaintEngine>
#include <QPainter>
#include <QSharedData>

#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <cmath>

namespace {

// Runs for each new Private, so a label starts from the application font of that moment; only the
// size is fixed.
QFont defaultLabelFont()
{
    QFont font = QApplication::font();
    font.setPointSize(10);
    return font;
}

} // namespace

struct PeakLabel::Private
{
    PeakLabelFormat format {defaultLabelFont(), PlotDefault::PeakLabelColor,
                            PlotDefault::PeakLabelRotation};
    QwtText text;
    QPen pen;
    QPointF value;
    // Shared between copies until either side changes it.
    QMap<int, QVariant> userData;
};

PeakLabel::PeakLabel(const QString &text)
    : d(std::make_unique<Private>())
{
    d->pen.setColor(d->format.color());
    d->text = QwtText(text, QwtText::PlainText);
    // Qwt draws items in increasing z order, so the label lies over items with a lower z.
    setZ(29.0);
}

PeakLabel::PeakLabel(const QString &text, const PeakLabelFormat &format)
    : PeakLabel(text)
{
    d->format = format;
    d->text.setFont(format.font());
    // An invalid colour stays in the format, while text and pen keep what the first constructor
    // gave them.
    if (format.color().isValid()) {
        d->text.setColor(format.color());
        d->pen.setColor(format.color());
    }
}

PeakLabel::PeakLabel(const QString &text, const QFont &font, const QColor &color, double rotation)
    : PeakLabel(text)
{
    d->format.setFont(font);
    d->format.setColor(color);
    // Cuts towards zero: 45.9 becomes 45 and -45.9 becomes -45.
    d->format.setTextRotation(int(std::trunc(rotation)));
    d->text.setFont(font);
    if (color.isValid()) {
        d->text.setColor(color);
        d->pen.setColor(color);
    }
}

PeakLabel::PeakLabel(const PeakLabel &other)
    : PeakLabel(QString())
{
    // Only the label's own state is copied. What QwtPlotItem holds, such as the attached plot,
    // starts as in a new label.
    d->format = other.d->format;
    d->text = other.d->text;
    d->pen = other.d->pen;
    d->value = other.d->value;
    d->userData = other.d->userData;
}

PeakLabel::~PeakLabel() = default;

int PeakLabel::rtti() const
{
    return Rtti;
}

const QColor &PeakLabel::color() const
{
    return d->format.color();
}

const QFont &PeakLabel::font() const
{
    return d->format.font();
}

const PeakLabelFormat &PeakLabel::format() const
{
    return d->format;
}

const QPen &PeakLabel::pen() const
{
    return d->pen;
}

QString PeakLabel::text() const
{
    return d->text.text();
}

double PeakLabel::textRotation() const
{
    return double(d->format.textRotation());
}

QVariant PeakLabel::userData(int role) const
{
    return d->userData.value(role);
}

QPointF PeakLabel::value() const
{
    return d->value;
}

double PeakLabel::xValue() const
{
    return d->value.x();
}

double PeakLabel::yValue() const
{
    return d->value.y();
}

void PeakLabel::setColor(const QColor &color)
{
    if (color == d->format.color())
        return;
    d->format.setColor(color);
    d->text.setColor(color);
    // A fresh pen drops any width or style given through setPen; setFormat only recolours the pen.
    setPen(QPen(color));
    itemChanged();
}

void PeakLabel::setFont(const QFont &font)
{
    if (font == d->format.font())
        return;
    d->format.setFont(font);
    d->text.setFont(font);
    itemChanged();
}

void PeakLabel::setFormat(const PeakLabelFormat &format)
{
    if (format == d->format)
        return;
    d->format = format;
    d->pen.setColor(format.color());
    d->text.setFont(format.font());
    d->text.setColor(format.color());
    itemChanged();
}

void PeakLabel::setPen(const QPen &pen)
{
    if (pen == d->pen)
        return;
    d->pen = pen;
    itemChanged();
}

void PeakLabel::setText(const QString &text)
{
    if (text == d->text.text())
        return;
    d->text.setText(text, QwtText::PlainText);
    itemChanged();
}

void PeakLabel::setTextRotation(double rotation)
{
    if (rotation == textRotation())
        return;
    d->format.setTextRotation(int(std::trunc(rotation)));
    itemChanged();
}

void PeakLabel::setValue(const QPointF &value)
{
    setValue(value.x(), value.y());
}

void PeakLabel::setValue(double x, double y)
{
    if (x == d->value.x() && y == d->value.y())
        return;
    d->value = QPointF(x, y);
    itemChanged();
}

void PeakLabel::setUserData(int role, const QVariant &value)
{
    // User data is not drawn, so no itemChanged is needed.
    d->userData.insert(role, value);
}

void PeakLabel::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect) const
{
    if (!painter || !painter->paintEngine()) {
        qCritical() << "Invalid painter or paintEngine"
                    << "PeakLabel::draw" << canvasRect << xMap.s1() << xMap.s2() << yMap.s1()
                    << yMap.s2();
        return;
    }
    const double px = xMap.transform(d->value.x());
    const double py = yMap.transform(d->value.y());
    const QSizeF size = d->text.textSize(d->format.font());
    const double w = size.width();
    const double h = size.height();
    const int r = d->format.textRotation();
    const double a = r * 3.141592653589793 / 180.0;

    // Take a point at pixel (100, 200) and a text 40 wide and 10 high. At 0 degrees the origin is
    // (100, 190), so the text's lower left corner is on the point. At -90 it is (95, 195) and the
    // text runs up, centred on x = 100.
    double ox = px;
    double oy = py - h;
    if (r == -90) {
        ox = px - h / 2;
        oy = py - h / 2;
    } else if (r == 90) {
        // With the same numbers the origin is (105, 155): the text runs down and ends at y = 195,
        // half its height above the point.
        ox = px + h / 2 - std::cos(a) * w;
        oy = py - h / 2 - std::sin(a) * w;
    } else if (r >= 1) {
        // Here the text's upper right corner lands at (px, py - h), so the text leads towards the
        // point from the left.
        ox = px - std::cos(a) * w;
        oy = py - h - std::sin(a) * w;
    }

    painter->save();
    painter->translate(ox, oy);
    painter->rotate(r);
    painter->setPen(d->pen);
    painter->setFont(d->format.font());
    // draw is const, so the border radius is changed on a copy.
    QwtText text = d->text;
    text.setBorderRadius(0);
    text.draw(painter, QRectF(0, 0, w, h));
    painter->restore();
}
