#pragma once

#include "IonizerDialogBase.h"

#include <QList>

#include <memory>

class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

// The ionizer of an RGA with a closed ion source: one of three preset modes,
// shown side by side, or the user-defined mode with its own values.
class CisIonizerSettingsDialog : public IonizerDialogBase
{
    Q_OBJECT

public:
    CisIonizerSettingsDialog(DeviceProxy *proxy, RegistryManager *registry,
                             QWidget *parent = nullptr);
    ~CisIonizerSettingsDialog() override;

public Q_SLOTS:
    void save();
    void restoreDefaults();
    void onUserFLSpinBoxValueChanged(double value);
    void onModeSelected();

private:
    // The value labels of one preset column.
    struct PresetColumn
    {
        QLabel *ee = nullptr;
        QLabel *vf = nullptr;
        QLabel *fl = nullptr;
        QLabel *ie = nullptr;
    };
    struct Form
    {
        QRadioButton *cis70RadioButton = nullptr;
        QRadioButton *cis35RadioButton = nullptr;
        QRadioButton *rgaRadioButton = nullptr;
        QRadioButton *userRadioButton = nullptr;
        PresetColumn presets[3];
        QSpinBox *userEEspinBox = nullptr;
        QSpinBox *userVFspinBox = nullptr;
        QDoubleSpinBox *userFLSpinBox = nullptr;
        QLabel *userFLWarning = nullptr;
        QSpinBox *userIEspinBox = nullptr;
        QLabel *saveReminderLabel = nullptr;
        QDialogButtonBox *buttonBox = nullptr;
    };

    void setupForm();
    QList<QRadioButton *> modeButtons() const;
    void selectMode(int mode);
    void enableColumns(int mode);
    void fillPresetColumns();

    std::unique_ptr<Form> m_ui;
};
