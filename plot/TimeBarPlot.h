#pragma once

#include "BarPlot.h"

// A bar plot over time: x values are seconds, labelled on the bottom axis as
// clock-style time, with automatic scrolling and the time format among the
// settings.
class GRAPHORA_EXPORT TimeBarPlot : public BarPlot
{
    Q_OBJECT

public:
    explicit TimeBarPlot(QWidget *parent = nullptr);
    ~TimeBarPlot() override;

    int rtti() const override;

protected:
    QString axisValueText(int axis, double value) const override;
};
