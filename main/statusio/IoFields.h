#pragma once

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Pieces the analog input and output pages share: number fields written in
// the default locale, their minimum/maximum rows and the scaling hint.
namespace IoFields {

// The field's trimmed text as a locale number; 0 when it is none.
double number(const QLineEdit *field);

// Leaves a text the double validator with these bounds accepts; rewrites
// any other as the clamped number ('g', 6 digits), or as the larger of low
// and 0 when it is no number.
void correct(QLineEdit *field, double low, double high, int decimals);

// "Minimum" min, a 20-pixel gap, "Maximum" max.
QHBoxLayout *minMaxRow(QWidget *parent, QLineEdit *min, QLineEdit *max);

// The information icon that explains linear and logarithmic scaling.
QPushButton *scalingInfoButton(QWidget *parent);

} // namespace IoFields
