/*
 * Derives colours by shifting hue, saturation and lightness in Qt's HSL form, and builds the
 * button that shows a colour. The functions are static and keep no state beyond a constant
 * palette.
 */
#include "ColorUtility.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QToolButton>

namespace {

// Keeps hue and alpha, moves lightness towards white and takes saturation off.
QColor paled(const QColor &color, double toWhite, double saturationOff)
{
    const int hue = color.hslHue();
    const int saturation = color.hslSaturation();
    const int lightness = color.lightness();
    // With 0.5 and 0.25, lightness 100 becomes 100 + 155 * 0.5, cut to 177, and saturation 200
    // becomes 150.
    return QColor::fromHsl(hue, int(saturation - saturation * saturationOff),
                           int(lightness + (255 - lightness) * toWhite), color.alpha());
}

} // namespace

ColorUtility::ColorUtility(QObject *parent)
    : QObject(parent)
{
}

QColor ColorUtility::getComplementColor(const QColor &color)
{
    // Hue 230 gives 267 and wraps to 12; hue 300 gives 337, wraps to 82 and so gets lightness 80.
    // A grey has hue -1, which becomes 36, but its saturation of 0 keeps it grey.
    int hue = color.hslHue() + 37;
    if (hue > 255)
        hue -= 255;
    const int lightness = hue >= 61 && hue <= 99 ? 80 : 100;
    return QColor::fromHsl(hue, color.hslSaturation(), lightness, color.alpha());
}

QString ColorUtility::getComplementColor(const QString &color)
{
    return getComplementColor(QColor(color)).name();
}

QColor ColorUtility::getLighterColor(const QColor &color)
{
    return paled(color, 0.5, 0.25);
}

QColor ColorUtility::getWashedOutColor(const QColor &color)
{
    return paled(color, 0.95, 0.75);
}

QColor ColorUtility::getPresetComplementColor(int index)
{
    static const QList<QColor> palette = {
        QColor(100, 160, 235), QColor(235, 152, 100), QColor(206, 100, 235), QColor(194, 181, 43),
        QColor(90, 237, 105),  QColor(237, 95, 90),   QColor(189, 102, 255), QColor(70, 204, 191),
        QColor(237, 168, 90),  QColor(250, 102, 250), QColor(122, 116, 114), QColor(214, 210, 86),
    };
    // Tested before the modulo, since the remainder of a negative number would be a negative list
    // index.
    if (index < 0)
        return QColor();
    return palette.at(index % palette.size());
}

QToolButton *ColorUtility::createColorButton(int size, const QColor &color)
{
    auto *button = new QToolButton;
    QPixmap swatch(size, size);
    swatch.fill(color);
    button->setIcon(QIcon(swatch));
    // The caption is also data: ColorTextEdit and CurveAttributesEditor read the colour back from
    // it.
    button->setText(color.name());
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}
