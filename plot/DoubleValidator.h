#pragma once

#include "GraphoraGlobal.h"
#include "NumberFields.h"

// A number validator whose fixup replaces input that is not acceptable by a
// number within the range: no number or above the top gives the top, below
// the bottom gives the bottom. It accepts the form of number fields
// (NumberText::fieldLocale of the locale when made); a text holding a group
// separator stays as typed (FieldValidator).
class GRAPHORA_EXPORT DoubleValidator : public FieldValidator
{
    Q_OBJECT

public:
    DoubleValidator(double bottom, double top, int decimals, QObject *parent);
    explicit DoubleValidator(QObject *parent = nullptr);

    void fixup(QString &input) const override;
};
