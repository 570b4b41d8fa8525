/*
 * Keeps a choice on the button itself, the colour as its text and the font as a string in a
 * dynamic property, so a page needs no field of its own for it. The choose functions read that
 * state back as the dialog's starting value and write it only when the user accepts.
 * findTopLevelWidget stands apart and searches the application's windows.
 */
#include "foundation/ColorFontButtons.h"

#include "foundation/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QVariant>

namespace {

const char fontProperty[] = "fontString";

} // namespace

void setButtonColor(QAbstractButton *button, const QColor &color)
{
    if (!button || !color.isValid())
        return;
    const int side = button->height();
    QPixmap swatch(side, side);
    swatch.fill(color);
    button->setIcon(QIcon(swatch));
    // This text is the stored colour that buttonColor parses. HexRgb drops the alpha, so a half
    // transparent red reads back as the opaque "#ff0000".
    button->setText(color.name(QColor::HexRgb));
}

QColor buttonColor(const QAbstractButton *button)
{
    if (!button || button->text().isEmpty())
        return QColor();
    return QColor(button->text());
}

void chooseButtonColor(QAbstractButton *button)
{
    if (!button)
        return;
    QColor initial(button->text());
    if (!initial.isValid())
        initial = Qt::white;
    const QColor chosen = Prompts::getColor(initial, button);
    if (chosen.isValid())
        setButtonColor(button, chosen);
}

void setButtonFont(QAbstractButton *button, const QFont &font, bool withSize)
{
    if (!button)
        return;
    button->setText(withSize
                        ? QStringLiteral("%1 (size %2)").arg(font.family()).arg(font.pointSize())
                        : font.family());
    // The button previews the font at its own point size, so a 40 point choice does not swell it;
    // the property keeps the chosen size, even when the text leaves it out.
    QFont shown = font;
    shown.setPointSize(button->font().pointSize());
    button->setFont(shown);
    button->setProperty(fontProperty, font.toString());
}

QFont buttonFont(const QWidget *widget)
{
    // Stays the application's default font when nothing was stored.
    QFont font;
    if (widget) {
        const QString text = widget->property(fontProperty).toString();
        if (!text.isEmpty())
            font.fromString(text);
    }
    return font;
}

void chooseButtonFont(QAbstractButton *button, bool withSize)
{
    if (!button)
        return;
    bool ok = false;
    const QFont chosen = Prompts::getFont(ok, buttonFont(button), button);
    if (ok)
        setButtonFont(button, chosen, withSize);
}

QWidget *findTopLevelWidget(const char *className)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        // Matches subclasses too, by meta-object name; the first match wins.
        if (widget->inherits(className))
            return widget;
    }
    return nullptr;
}
