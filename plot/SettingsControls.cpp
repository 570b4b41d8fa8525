/*
 * Carries a QwtText's text, font and colour between a plot and the controls that edit it. The font
 * travels as a string in a button property and the colour as the button's text. Both directions
 * compare before most writes, so untouched parts stay as they were.
 */
#include "SettingsControls.h"

#include "GuiHelper.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QVariant>

namespace Graphora::Internal {

namespace {
const char *const FontProperty = "fontString";
}

QwtText titleFromControls(const QwtText &current, const QLineEdit *edit,
                          const QAbstractButton *fontButton, const QAbstractButton *colorButton)
{
    QwtText title = current;
    // Setting an unchanged text would still reset its format to AutoText.
    if (edit->text() != title.text())
        title.setText(edit->text(), QwtText::AutoText);
    const QString font = fontButton->property(FontProperty).toString();
    // QwtText::setFont also marks the text as having its own font, so an unchanged one is left
    // alone.
    if (!font.isEmpty() && font != title.font().toString()) {
        QFont parsed;
        parsed.fromString(font);
        title.setFont(parsed);
    }
    const QString color = colorButton->text();
    // name() leaves out alpha, so a title whose colour was not edited keeps its transparency.
    if (!color.isEmpty() && color != title.color().name())
        title.setColor(QColor(color));
    return title;
}

void showTitle(const QwtText &title, QLineEdit *edit, QAbstractButton *fontButton,
               QAbstractButton *colorButton)
{
    // QLineEdit::setText moves the cursor and clears the undo history even when the text is the
    // same.
    if (edit->text() != title.text())
        edit->setText(title.text());
    showLabel(title, fontButton, colorButton);
}

QwtText labelFromButtons(const QAbstractButton *fontButton, const QAbstractButton *colorButton)
{
    QwtText label;
    QFont font;
    const QString stored = fontButton->property(FontProperty).toString();
    if (!stored.isEmpty())
        font.fromString(stored);
    label.setFont(font);
    if (!colorButton->text().isEmpty())
        label.setColor(QColor(colorButton->text()));
    return label;
}

void showLabel(const QwtText &label, QAbstractButton *fontButton, QAbstractButton *colorButton)
{
    if (fontButton->property(FontProperty).toString() != label.font().toString())
        GuiHelper::setButtonFont(fontButton, label.font());
    GuiHelper::setButtonColor(colorButton, label.color());
}

} // namespace Graphora::Internal
