#pragma once

#include <QWidget>

#include <memory>

class DeviceProxy;
class DigitalConditionalOutput;
class DigitalManualOutput;
class DigitalOutputChoice;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;

// The I/O setup page of the GPIO line: an input with the level of its
// comparator, or an output forced by hand or driven by events. Only the
// active choice is written.
class GPIOSetup : public QWidget
{
    Q_OBJECT

public:
    explicit GPIOSetup(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~GPIOSetup() override;

    void loadSettings();
    void applySettings();

    DigitalManualOutput *manualOutput() const;
    DigitalConditionalOutput *conditionalOutput() const;

public Q_SLOTS:
    void toggleInOutGroup(bool outputChecked);
    void toggleOutputGroup(bool outCondtChecked);

private:
    DeviceProxy *m_proxy;
    QRadioButton *m_inputButton = nullptr;
    QRadioButton *m_outputButton = nullptr;
    QGroupBox *m_inputGroup = nullptr;
    QDoubleSpinBox *m_levelSpinBox = nullptr;
    QGroupBox *m_outputGroup = nullptr;
    std::unique_ptr<DigitalOutputChoice> m_output;
};
