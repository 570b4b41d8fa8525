#pragma once

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QWidget;

// The "Scan Settings" of both tuning sub-panes: the series V00 scan-rate
// choices for a V00 model, a free rate for a series Z20 model.
struct PeakTuneScanRate
{
    // Builds the group with both widgets, the choices filled, rate 1 AMU/s.
    QGroupBox *createGroup(QWidget *parent);
    // Shows the widget of the model's series; true for series Z20.
    bool showFor(int modelNumber) const;
    // Selects the choice nearest to the rate without a signal.
    void selectNearest(double rate) const;
    // Shows the rate of the choice without a signal; -1 for no choice.
    double showChoice(int index) const;

    QComboBox *comboBox = nullptr;
    QDoubleSpinBox *spinBox = nullptr;
};
