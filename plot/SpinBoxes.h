#pragma once

#include "GraphoraGlobal.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

// Whether the number between the box's prefix and suffix holds the locale's
// group separator; prefix and suffix may hold that character themselves.
GRAPHORA_EXPORT bool holdsGroupSeparator(const QAbstractSpinBox *box, QStringView input,
                                         const QString &prefix, const QString &suffix);

// Spin boxes that take numbers as number fields do (NumberText::fieldLocale):
// the locale's form without a group separator. Qt's own drop a typed
// separator and so read a German "1.5" as 15; these refuse it.
template<typename Box> class FieldSpinBox : public Box
{
public:
    explicit FieldSpinBox(QWidget *parent = nullptr)
        : Box(parent)
    {
    }

protected:
    QValidator::State validate(QString &input, int &pos) const override
    {
        if (holdsGroupSeparator(this, input, this->prefix(), this->suffix()))
            return QValidator::Invalid;
        return Box::validate(input, pos);
    }
};

using SpinBox = FieldSpinBox<QSpinBox>;
using DoubleSpinBox = FieldSpinBox<QDoubleSpinBox>;
