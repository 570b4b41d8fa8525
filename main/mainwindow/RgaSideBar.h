#pragma once

#include "foundation/PrefRecords.h"
#include "instrument/Device.h"

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QString>

class ConfigurationManager;
class ConnectionManager;
class DeviceProxy;
class IconButtonWatcher;
class Preferences;
class ProgressDialog;
class QLabel;
class QMovie;
class QPushButton;
class QTimer;

// The run column of the side bar: Run (Pause, Resume during a run), Run
// Once, Stop and End, the filament, CEM and alarm indicators and the alarm
// mute button. It drives runs through the configuration manager, switches
// the filament and the CEM, and switches both off after a configured idle
// time. Every change of a button's icon or enabled state is signalled so
// that the Scan menu can mirror it.
class RgaSideBar : public QFrame
{
    Q_OBJECT

public:
    // Button ids of the signals.
    enum ButtonId { RunButton = 0, RunOnceButton = 1, StopButton = 2, EndButton = 3, AlarmAudioButton = 4 };
    enum RunState {
        NotConnected = 0,
        Ready = 1,
        RunRequested = 2,
        RunOnceRequested = 3,
        Running = 4,
        Pausing = 5,
        Paused = 6,
        Ending = 7,
        Stopping = 8
    };

    RgaSideBar(DeviceProxy *proxy, ConnectionManager *connections, ConfigurationManager *configurations,
               Preferences *preferences, QWidget *parent);
    ~RgaSideBar() override;

    int runState() const { return m_runState; }
    bool isRunBlocked() const { return m_runBlocked; }
    int alarmSourceCount() const { return int(m_alarmSources.size()); }
    QTimer *idleCheckTimer() const { return m_idleCheckTimer; }
    QTimer *filamentOffTimer() const { return m_filamentOffTimer; }
    QTimer *cemOffTimer() const { return m_cemOffTimer; }
    ProgressDialog *progressDialog() const { return m_progressDialog; }
    // Shortens every wait of the panel (idle check, switch-off countdowns,
    // switching delays) by the factor; tests only.
    void setTimeScale(double scale);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void buttonChanged(int buttonId, QIcon icon, QString buttonText = QString(), QString toolTip = QString());
    void buttonStateChanged(int buttonId, bool enabled);

public Q_SLOTS:
    void run();
    void runOnce();
    void stop();
    void end();
    void toggleFilament();
    void toggleCem();
    void powerOffCem();
    void powerOffFilament();
    // The source is the object whose signal reported the state.
    void setAlarmStatus(bool triggered, const QObject *source);
    void setAlarmAudioIcon(bool audioEnabled);

private Q_SLOTS:
    void onRgaConnected();
    void onHyvConnected() {}
    void onDeviceDisconnected();
    void onConnectionError();
    void onDeviceError(MsgCode code, const QString &text);
    void onScheduleUpdated();
    void onRunInitiated();
    void onRunEnded();
    void onCycleStarted();
    void onCycleEnded();
    void onRunClicked();
    void onRunOnceClicked();
    void onStopClicked();
    void onEndClicked();
    void onAlarmAudioClicked();
    void setLedStatus(QPushButton *button, double value, double minActiveThreshold);
    void setFilamentStatus(double emissionCurrent);
    void setCemStatus(int value);
    void queryRgaStatus();
    void checkIdleness();
    void applyPreferences(Pref::IdleModeSchedule sch);

private:
    void buildForm();
    void makeConnections();
    void setConnectedAppearance(bool on);
    void setReadyAppearance();
    void setRunTips(const QString &text);
    void updateAlarmIndicator(bool lit, bool force);
    void startRunRequest(RunState waiting, void (ConfigurationManager::*request)());
    void startSwitchProgress(const QString &text, int seconds, bool reportTimeout);
    int scaled(int milliseconds) const;

    DeviceProxy *m_proxy = nullptr;
    ConnectionManager *m_connections = nullptr;
    ConfigurationManager *m_configurations = nullptr;
    Preferences *m_preferences = nullptr;

    int m_runState = NotConnected;
    bool m_cycleInProgress = false;
    bool m_runBlocked = false;
    bool m_filamentSwitchingOff = false;
    bool m_cemSwitchingOff = false;
    QList<const QObject *> m_alarmSources;
    double m_timeScale = 1.0;

    QPushButton *m_run = nullptr;
    QPushButton *m_runOnce = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_end = nullptr;
    QLabel *m_filamentLabel = nullptr;
    QPushButton *m_filament = nullptr;
    QLabel *m_cemLabel = nullptr;
    QPushButton *m_cem = nullptr;
    QLabel *m_alarmLabel = nullptr;
    QPushButton *m_alarm = nullptr;
    QPushButton *m_alarmAudio = nullptr;

    ProgressDialog *m_progressDialog = nullptr;
    QMovie *m_endingAnimation = nullptr;
    QMovie *m_pausingAnimation = nullptr;
    QMovie *m_resumeAnimation = nullptr;
    QTimer *m_idleCheckTimer = nullptr;
    QTimer *m_filamentOffTimer = nullptr;
    QTimer *m_cemOffTimer = nullptr;
    IconButtonWatcher *m_iconWatcher = nullptr;

    // Translated once at construction.
    QString m_startScanning;
    QString m_pauseScanning;
    QString m_pausing;
    QString m_resumeScanning;
    QString m_runOnceTip;
    QString m_endTip;
    QString m_runText;
    QString m_pauseText;
    QString m_resumeText;
};
