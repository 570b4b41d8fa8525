#pragma once

#include <QWidget>

#include <memory>

class DeviceProxy;
class DigitalConditionalOutput;
class DigitalManualOutput;
class DigitalOutputChoice;

// The I/O setup page of the relay: forced by hand or driven by events.
class RelaySetup : public QWidget
{
    Q_OBJECT

public:
    explicit RelaySetup(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~RelaySetup() override;

    void loadSettings();
    void applySettings();

    DigitalManualOutput *manualOutput() const;
    DigitalConditionalOutput *conditionalOutput() const;

public Q_SLOTS:
    void toggleOutputGroup(bool outCondtChecked);

private:
    DeviceProxy *m_proxy;
    std::unique_ptr<DigitalOutputChoice> m_output;
};
