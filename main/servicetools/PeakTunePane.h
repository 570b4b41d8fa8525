#pragma once

#include <QFrame>
#include <QString>

class AutoPeakTunePane;
class ConfigurationManager;
class DeviceProxy;
class ManualPeakTunePane;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The peak-tuning panel beside the peak-tune plots: chooses manual or
// automatic tuning and hosts the sub-pane of that mode, remembers the RGA's
// tuning values at the start so that Reset can put them back, restores the
// factory tuning on request and follows the run.
class PeakTunePane : public QFrame
{
    Q_OBJECT

public:
    PeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations,
                 QWidget *parent = nullptr);
    ~PeakTunePane() override;

    ManualPeakTunePane *manualPane() const { return m_manualPane; }
    AutoPeakTunePane *autoPane() const { return m_autoPane; }
    // The RF intercept, RF slope, DC intercept and DC slope remembered for
    // Reset; -1000 while not known.
    double initialRi() const { return m_initialRi; }
    double initialRs() const { return m_initialRs; }
    double initialDi() const { return m_initialDi; }
    double initialDs() const { return m_initialDs; }
    bool isFactoryResetPending() const { return m_factoryResetPending; }

    // Attempts of loadInitialTuning before the error box, and their spacing.
    static constexpr int MaxLoadAttempts = 40;
    static constexpr int LoadRetryMs = 250;

Q_SIGNALS:
    void closeRequested();

public Q_SLOTS:
    void reset();
    void factoryReset();
    void onRIChanged(double value);
    void onRSChanged(double value);
    void onDIChanged(double value);
    void onDSChanged(double value);
    void onPreScan(QString &errMsg);
    void onRgaConnected();
    void onRgaDisconnected();
    void onRunInitiated();
    void onRunEnded();
    void onTuneModeChanged();
    void onSettingsModified();

private:
    void setupForm();
    void loadInitialTuning();
    void updateModePane();
    void onTuningReported(double remembered, double value);
    void setControlsEnabled(bool enabled);
    QWidget *modePane() const;

    DeviceProxy *m_proxy;
    ConfigurationManager *m_configurations;
    ManualPeakTunePane *m_manualPane = nullptr;
    AutoPeakTunePane *m_autoPane = nullptr;
    double m_initialRi = -1000.0;
    double m_initialRs = -1000.0;
    double m_initialDi = -1000.0;
    double m_initialDs = -1000.0;
    bool m_factoryResetPending = false;
    bool m_waitCursor = false;
    QTimer *m_loadTimer = nullptr;

    QLabel *m_peakTuningLabel = nullptr;
    QToolButton *m_xButton = nullptr;
    QGroupBox *m_tuneModeGroupBox = nullptr;
    QRadioButton *m_manualTuneRadioButton = nullptr;
    QRadioButton *m_autoTuneRadioButton = nullptr;
    QVBoxLayout *m_tuneSettingsLayout = nullptr;
    QWidget *m_resetButtonContainer = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_factoryResetButton = nullptr;
    QPushButton *m_closeButton = nullptr;

    // Consecutive failed attempts of loadInitialTuning, shared by all panes.
    static int s_failedLoads;
};
