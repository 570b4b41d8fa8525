#pragma once

class DeviceProxy;
class DigitalConditionalOutput;
class DigitalManualOutput;
class QBoxLayout;
class QRadioButton;
class QWidget;

// What the GPIO and relay pages share for one digital output: the framed
// row "Output Option" with "Manual Control" and "Conditional Output", and
// the two groups it chooses between.
class DigitalOutputChoice
{
public:
    // Adds the row and both groups to the layout; kind 0 is the GPIO
    // output, 1 the relay.
    DigitalOutputChoice(int outputKind, DeviceProxy *proxy, QWidget *parent, QBoxLayout *layout);

    // Shows the conditional or the manual group.
    void showGroup(bool conditional);
    // The instrument's force value: -1 chooses the conditional output and
    // leaves the manual buttons as they are.
    void load(int force);
    void apply();

    QRadioButton *manualButton = nullptr;
    QRadioButton *conditionalButton = nullptr;
    DigitalManualOutput *manual = nullptr;
    DigitalConditionalOutput *conditional = nullptr;
};
