#pragma once

#include <QWidget>

class DeviceProxy;
class DigitalConditionalOutput;
class DigitalManualOutput;
class QRadioButton;

// The I/O setup page of the relay: forced by hand or driven by events.
class RelaySetup : public QWidget
{
    Q_OBJECT

public:
    explicit RelaySetup(DeviceProxy *proxy, QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

    DigitalManualOutput *manualOutput() const { return m_manual; }
    DigitalConditionalOutput *conditionalOutput() const { return m_conditional; }

public Q_SLOTS:
    void toggleOutputGroup(bool outCondtChecked);

private:
    DeviceProxy *m_proxy;
    QRadioButton *m_manualButton = nullptr;
    QRadioButton *m_conditionalButton = nullptr;
    DigitalManualOutput *m_manual = nullptr;
    DigitalConditionalOutput *m_conditional = nullptr;
};
