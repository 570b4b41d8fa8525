#pragma once

#include "IonizerDialogBase.h"

#include <memory>

class QDoubleSpinBox;
class QSpinBox;
class QWidget;

// The four ionizer settings of an RGA with an open ion source, within the
// connected instrument's command-table limits. OK sends only what changed.
class IonizerSettingsDialog : public IonizerDialogBase
{
    Q_OBJECT

public:
    IonizerSettingsDialog(DeviceProxy *proxy, RegistryManager *registry, QWidget *parent = nullptr);
    ~IonizerSettingsDialog() override;

public Q_SLOTS:
    void save();
    void setDefault();
    void onElectronEmissionCurrentBoxValueChanged(double value);

private:
    struct Form
    {
        QSpinBox *electronEnergyBox = nullptr;
        QSpinBox *focusVoltageBox = nullptr;
        QDoubleSpinBox *electronEmissionCurrentBox = nullptr;
        QLabel *flWarning = nullptr;
        QSpinBox *ionEnergyBox = nullptr;
        QLabel *saveReminderLabel = nullptr;
        QDialogButtonBox *buttonBox = nullptr;
    };

    void setupForm();

    std::unique_ptr<Form> m_ui;
};
