/*
 * Moves values between preference records and the widgets that show them, with no state beyond the
 * widget pointers. Combo boxes are matched by text rather than by index, so the same table must be
 * used to fill a combo, select in it and read it back.
 */
#include "PrefControls.h"

#include "DoubleValidator.h"
#include "NumberText.h"
#include "foundation/ColorFontButtons.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

void TextFormatControls::load(const QFont &font, const QColor &color) const
{
    setButtonFont(fontButton, font, withSize);
    setButtonColor(colorButton, color);
}

void TextFormatControls::save(Pref::TextFormat &format) const
{
    format.font = font();
    format.color = color();
}

QFont TextFormatControls::font() const
{
    return buttonFont(fontButton);
}

QColor TextFormatControls::color() const
{
    return buttonColor(colorButton);
}

NumberEdit::NumberEdit(QLineEdit *edit, double bottom, double top, int decimals)
    : m_edit(edit)
{
    // The edit is the validator's parent and so deletes it; NumberEdit itself owns nothing and can
    // be copied freely.
    edit->setValidator(new DoubleValidator(bottom, top, decimals, edit));
}

void NumberEdit::setValue(double value, int precision) const
{
    m_edit->setText(NumberText::fieldText(value, 'g', precision));
}

double NumberEdit::value() const
{
    bool ok = false;
    const double number = NumberText::toDouble(m_edit->text(), &ok);
    return ok ? number : 0.0;
}

void fillCombo(QComboBox *combo, const QMap<int, QString> &texts)
{
    combo->clear();
    combo->addItems(texts.values());
}

void selectComboText(QComboBox *combo, const QMap<int, QString> &texts, int code,
                     const QString &fallbackText)
{
    const QString text = texts.value(code, fallbackText);
    // An empty text is not searched for, so an unknown code without a fallback leaves the
    // selection alone.
    const int index = text.isEmpty() ? -1 : combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

int comboCode(const QComboBox *combo, const QMap<int, QString> &texts, int fallback)
{
    const QString text = combo->currentText();
    // A combo index is not a code: with the table {0: a, 5: b}, the second entry has index 1, and
    // only the search by text gives 5.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.value() == text)
            return it.key();
    }
    return fallback;
}
