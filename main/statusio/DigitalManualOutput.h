#pragma once

#include <QGroupBox>

class DeviceProxy;
class QRadioButton;

// "Manual Control": the two states the GPIO output (kind 0: "Low", "High")
// or the relay (kind 1: "De-energized (Off)", "Energized (On)") is forced
// to, as force values 0 and 1.
class DigitalManualOutput : public QGroupBox
{
    Q_OBJECT

public:
    DigitalManualOutput(int outputKind, DeviceProxy *proxy, QWidget *parent = nullptr);

    // 0 checks the first state, 1 the second; other values change nothing.
    void setForceState(int force);
    void applySettings();

    QRadioButton *firstButton() const { return m_first; }
    QRadioButton *secondButton() const { return m_second; }

private:
    const int m_outputKind;
    DeviceProxy *m_proxy;
    QRadioButton *m_first = nullptr;
    QRadioButton *m_second = nullptr;
};
