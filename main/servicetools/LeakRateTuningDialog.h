#pragma once

#include "WaitCursor.h"

#include <QDialog>

class ConfigurationManager;
class DeviceProxy;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class RegistryManager;

// Finds the leak-rate factor (L/s) of the leak-test steps from ten partial
// pressure readings of a reference leak of known rate; OK hands it to the
// run's leak-test steps and keeps it as the default for new ones.
class LeakRateTuningDialog : public QDialog
{
    Q_OBJECT

public:
    LeakRateTuningDialog(DeviceProxy *proxy, ConfigurationManager *configurations,
                         RegistryManager *registry, QWidget *parent = nullptr);
    ~LeakRateTuningDialog() override;

public Q_SLOTS:
    void initMeasurePressure();
    void displayLeakRateFactor(float ionCurrent);
    void save();

private:
    void setupForm();
    void requestNextReading();

    const int m_readingsPerSeries = 10;
    DeviceProxy *m_proxy;
    ConfigurationManager *m_configurations;
    RegistryManager *m_registry;
    int m_requested = 0;
    int m_counted = 0;
    int m_skipped = 0;
    double m_sum = 0.0;
    WaitCursor m_waitCursor;
    QLineEdit *m_refLeakRateEdit = nullptr;
    QSpinBox *m_massBox = nullptr;
    QLineEdit *m_pressureEdit = nullptr;
    QPushButton *m_measureButton = nullptr;
    QLineEdit *m_factorEdit = nullptr;
    QLabel *m_scanCountLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
