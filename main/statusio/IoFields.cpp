/*
 * Builds and reads the small form pieces of the analog pages. Text goes through NumberText in both
 * directions, so that reading and rewriting a field follow the same number format. The row
 * builders return layouts without a parent, which the caller has to add to its own layout.
 */
#include "IoFields.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "foundation/SmallWidgets.h"
#include "instrument/RgaZ20Params.h"
#include "scan/DeviceProxy.h"

#include <QCoreApplication>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>

#include <algorithm>

namespace IoFields {

RgaZ20Params *z20Params(DeviceProxy *proxy)
{
    // qobject_cast gives null for a null pointer as well as for another class, so one test by the
    // caller covers both.
    return proxy ? qobject_cast<RgaZ20Params *>(proxy->rgaParams()) : nullptr;
}

QLineEdit *numberField(QWidget *parent, const char *name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    NumberFields::markAsNumberField(field);
    return field;
}

// A typed 0 and an unreadable text both come back as 0; a caller that must tell them apart has to
// check the field first.
double number(const QLineEdit *field)
{
    bool ok = false;
    const double value = NumberText::toDouble(field->text(), &ok);
    return ok ? value : 0.0;
}

void correct(QLineEdit *field, double low, double high, int decimals)
{
    const QLocale locale = NumberText::fieldLocale();
    // Rewriting it would turn what was typed into another number; Apply and
    // OK refuse it instead.
    if (NumberFields::holdsGroupSeparator(field->text(), locale))
        return;
    QDoubleValidator validator(low, high, decimals);
    validator.setLocale(locale);
    // validate() takes its text and position by reference and may change them, so it works on a
    // copy.
    QString text = field->text();
    int position = 0;
    if (validator.validate(text, position) == QValidator::Acceptable)
        return;
    bool ok = false;
    double value = locale.toDouble(field->text(), &ok);
    // With bounds 2 to 10, "12.5" becomes 10 and "1" becomes 2, while an empty field becomes 2;
    // with bounds -10 to 10 an empty field becomes 0. std::clamp needs low to be no greater than
    // high.
    value = ok ? std::clamp(value, low, high) : std::max(low, 0.0);
    field->setText(NumberText::format(locale, value, 'g', 6));
}

QHBoxLayout *minMaxRow(QWidget *parent, QLineEdit *min, QLineEdit *max)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new QLabel(QCoreApplication::translate("IoFields", "Minimum"), parent));
    row->addWidget(min);
    row->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(new QLabel(QCoreApplication::translate("IoFields", "Maximum"), parent));
    row->addWidget(max);
    return row;
}

QPushButton *scalingInfoButton(QWidget *parent)
{
    auto *info = new QPushButton(parent);
    info->setObjectName(QStringLiteral("scalingInfoButton"));
    info->setFlat(true);
    info->setIcon(QIcon(QStringLiteral(":/images/info-dimgray.png")));
    info->setToolTip(
        QCoreApplication::translate("IoFields", "The measurement quantity from minimum to maximum ")
        + QLatin1Char('\n')
        + QCoreApplication::translate("IoFields", "can be scaled linearly or logarithmically."));
    info->installEventFilter(new IconButtonWatcher(info));
    return info;
}

// Hands both new buttons back through the reference parameters. Radio buttons with the same parent
// exclude each other, so a second such row needs a parent of its own, or its choice would clear
// this one.
QHBoxLayout *scalingRow(QWidget *parent, QRadioButton *&linear, QRadioButton *&logarithmic)
{
    linear = new QRadioButton(QCoreApplication::translate("IoFields", "Linear"), parent);
    linear->setObjectName(QStringLiteral("linearRadioButton"));
    logarithmic = new QRadioButton(QCoreApplication::translate("IoFields", "Logarithmic"), parent);
    logarithmic->setObjectName(QStringLiteral("logarithmicRadioButton"));
    auto *row = new QHBoxLayout;
    row->addWidget(linear);
    row->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(logarithmic);
    row->addStretch();
    return row;
}

} // namespace IoFields
