/*
 * Writes fonts and colours into buttons and reads them back as the starting value of a chooser
 * dialog. The choose methods write through the matching set method, and only when the dialog
 * returns a choice.
 */
#include "GuiHelper.h"

#include "DialogHooks.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QVariant>

namespace {
const char *const FontProperty = "fontString";
}

GuiHelper::GuiHelper(QObject *parent)
    : QObject(parent)
{
}

void GuiHelper::setButtonFont(QAbstractButton *button, const QFont &font)
{
    if (!button)
        return;
    button->setText(QStringLiteral("%1 (size %2)").arg(font.family()).arg(font.pointSize()));
    // Only the size differs in the shown copy: an 18 point choice on a 9 point button is drawn at
    // 9, while the property keeps 18.
    QFont shown = font;
    shown.setPointSize(button->font().pointSize());
    button->setFont(shown);
    button->setProperty(FontProperty, font.toString());
}

void GuiHelper::chooseButtonFont(QAbstractButton *button)
{
    if (!button)
        return;
    QFont font;
    const QString stored = button->property(FontProperty).toString();
    if (!stored.isEmpty())
        font.fromString(stored);
    bool ok = false;
    const QFont chosen = Graphora::getFont(&ok, font, button, QString());
    if (ok)
        setButtonFont(button, chosen);
}

void GuiHelper::setButtonColor(QAbstractButton *button, const QColor &color)
{
    if (!button || !color.isValid())
        return;
    const int side = button->height();
    QPixmap swatch(side, side);
    swatch.fill(color);
    button->setIcon(QIcon(swatch));
    // name() gives #rrggbb without alpha, and chooseButtonColor() parses this text.
    button->setText(color.name());
}

void GuiHelper::chooseButtonColor(QAbstractButton *button)
{
    if (!button)
        return;
    QColor initial(button->text());
    // A text that names no colour starts the dialog at white.
    if (!initial.isValid())
        initial = Qt::white;
    const QColor chosen = Graphora::getColor(initial, button, QString());
    if (chosen.isValid())
        setButtonColor(button, chosen);
}
