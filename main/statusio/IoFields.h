#pragma once

class DeviceProxy;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class RgaZ20Params;

// Pieces the analog input and output pages share: number fields written in
// the default locale, their minimum/maximum rows and the scaling hint.
namespace IoFields {

// The connected RGA's series Z20 parameter set; null for another series or
// none.
RgaZ20Params *z20Params(DeviceProxy *proxy);

// An empty single-line field for a number, with that object name; a number
// field to the checks of NumberFields.
QLineEdit *numberField(QWidget *parent, const char *name);

// The field's text as a number field reads it (NumberText::toDouble); 0
// when it is none.
double number(const QLineEdit *field);

// Leaves a text the double validator with these bounds accepts, and one that
// holds a group separator (refused where the page is applied); rewrites any
// other as the clamped number ('g', 6 digits), or as the larger of low and 0
// when it is no number.
void correct(QLineEdit *field, double low, double high, int decimals);

// "Minimum" min, a 20-pixel gap, "Maximum" max.
QHBoxLayout *minMaxRow(QWidget *parent, QLineEdit *min, QLineEdit *max);

// The information icon that explains linear and logarithmic scaling.
QPushButton *scalingInfoButton(QWidget *parent);

// The buttons "Linear" and "Logarithmic", 20 pixels apart, neither checked.
QHBoxLayout *scalingRow(QWidget *parent, QRadioButton *&linear, QRadioButton *&logarithmic);

} // namespace IoFields
