#pragma once

#include "foundation/PrefRecords.h"

#include <QMap>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;

// Small editors the preference pages share: each shows one kind of record in
// a page's own controls and reads it back.

// A font button and a colour button showing one text look.
struct TextFormatControls
{
    QAbstractButton *fontButton = nullptr;
    QAbstractButton *colorButton = nullptr;
    bool withSize = true;

    void load(const QFont &font, const QColor &color) const;
    void load(const Pref::TextFormat &format) const { load(format.font, format.color); }
    void save(Pref::TextFormat &format) const;
    QFont font() const;
    QColor color() const;
};

// A number edit that formats, validates and parses as number fields do
// (NumberText::fieldLocale), so that what it shows is what its validator
// accepts and what saving reads back.
class NumberEdit
{
public:
    NumberEdit() = default;
    NumberEdit(QLineEdit *edit, double bottom, double top, int decimals);

    void setValue(double value, int precision) const;
    // 0 when the text is empty or no number.
    double value() const;

private:
    QLineEdit *m_edit = nullptr;
};

// Combo boxes filled from a code-to-text table, listed in code order.
void fillCombo(QComboBox *combo, const QMap<int, QString> &texts);
// Selects the code's text; a code without a text selects fallbackText, or
// leaves the combo as it is when that is empty too.
void selectComboText(QComboBox *combo, const QMap<int, QString> &texts, int code,
                     const QString &fallbackText = QString());
// The first code in code order whose text is the combo's, else fallback.
int comboCode(const QComboBox *combo, const QMap<int, QString> &texts, int fallback);
