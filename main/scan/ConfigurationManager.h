#pragma once

#include "core/SwEnums.h"
#include "scan/DeviceProxy.h"
#include "scan/StepConfig.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AnalogInMap;
class RegistryManager;
class RunFileSource;
class Schedule;
class WaitDialog;
class QWidget;

// Owns the run: the step list and the schedule. Edits the list for the step
// editors, takes over loaded configurations, switches to peak tuning, keeps
// the pressure reduction per instrument, checks a run before it starts and
// executes its steps cycle after cycle through the device facade.
class ConfigurationManager : public QObject
{
    Q_OBJECT

public:
    // Idle: no run. Running: steps are chained. Halted: a scan was aborted;
    // the schedule still counts the run until stop.
    enum class RunState { Idle, Running, Halted };

    ConfigurationManager(DeviceProxy *proxy, RegistryManager *registry, QObject *parent = nullptr);
    ~ConfigurationManager() override;

    void setFileManager(RunFileSource *fileManager);
    RunFileSource *fileManager() const { return m_fileManager; }
    RegistryManager *registry() const { return m_registry; }
    // Shortens the filament waits of the run start (tests).
    void setTimeScale(double scale) { m_timeScale = scale; }

    const QList<BaseCfg *> &cfgs() const { return m_cfgs; }
    Schedule *schedule() const { return m_schedule; }
    int currentStep() const { return m_currentStep; }
    bool isRunning() const { return m_state == RunState::Running; }
    RunState runState() const { return m_state; }
    bool isPressureReductionEnabled() const { return m_pressureReductionEnabled; }
    double pressureReductionFactor() const { return m_pressureReductionFactor; }
    QMap<int, int> ssQueryOpts() const;
    AnalogInMap *analogInVoltageMap() const;
    AnalogInMap *analogInCurrentMap() const;
    WaitDialog *waitDialog() const { return m_waitDialog; }

    BaseCfg *createCfg(int mode);
    void insertNewCfg(int index, int mode);
    void insertCfgCopy(int index, const BaseCfg *source);
    void removeCfg(int index);
    void swapCfgs(int i, int j);
    void changeCfgMode(int index, int newMode);
    void notifyCfgUpdated(int index);
    void setCfgs(const QList<BaseCfg *> &cfgs);
    void resetCfgs();
    void applyRgaModelToCfg(int index);

    void enterPeakTuning();
    void exitPeakTuning();
    void setPeakTuningMode(int mode);

    void setPressureReductionEnabled(bool enabled);
    void setPressureReductionFactor(double factor);
    void setPressureReduction(bool enabled, double factor);

    // Run start.
    bool initiateRun();
    // Texts of the failed tests joined by "\r\n"; checks: 1 mass range,
    // 2 detector, 4 validity, 8 control scripts.
    static QString validateCfgs(const QList<BaseCfg *> &cfgs, DeviceProxy *proxy, int checks);
    bool checkFilament();
    bool checkCemVoltage();
    bool checkBackgroundFiles();
    bool checkTotalPressureQuery(bool *warned);
    bool checkDetectorSettings();
    bool checkGpioQuery();
    bool checkRtdQuery();

    // Step execution.
    void startScanStep(bool hwTriggered, int triggerMode, int timeoutMs);
    void startControlStep(bool hwTriggered, int triggerMode, int timeoutMs);
    void sendMassRangeParams(MassRangeCfg *cfg, bool forced);
    void sendMultiMassParams(MultiMassCfg *cfg, bool forced);
    QueryRequests ssQueryRequests() const;

    // The most steps a run may have: the data file's index holds no more.
    static constexpr int maxRunSteps = 32;

Q_SIGNALS:
    void fileSaveRequested(bool &continued);
    void preScanCheckRequested(QString &errMsg);
    void runInitiated();
    void runEnded();
    // runState() has changed; emitted after the change, so that a receiver
    // reads the new state (runInitiated and runEnded come before it).
    void runStateChanged();
    void cycleStarted();
    void cycleEnded();
    void stepStarted(int index);
    void stepEnded(int index);
    void cfgsUpdated();
    void scheduleUpdated();
    void peakTuneCfgsUpdated(int tuneMode);
    void rgaModelChanged(int massRange);
    void cfgUpdated(int index, int oldMode, int newMode);
    void cfgInserted(int index);
    void cfgRemoved(int index);
    void cfgsRestored();
    void cfgsSwapped(int i, int j);
    void pressureReductionUpdated(bool enabled, double reductionFactor);
    void ssQueryOptsChanged();
    void analogInMapChanged(SW::AnalogSig sig, AnalogInMap *map);

public Q_SLOTS:
    void loadFromFile();
    void updateCfgsRgaModel(const QString &rgaId);
    void updatePeakTuningDetector(int cemVolts);
    void onRgaConnected(const QString &id);
    void loadPressureReduction(const QString &rgaId);
    void resetPressureReduction();

    void run();
    void runOnce();
    void pause(bool on);
    void end();
    void stop();
    void onRunExpired();
    void onRunStopped();
    void onScanAborted();
    void onNextActionDue();
    void onScanFinished();
    void onHwControlFinished();
    void onHwTriggerFired();

    void showIntervalWaitDialog();
    void showHwTriggerWaitDialog();
    void showPausingWaitDialog();
    void hideWaitDialog();

private:
    void connectSignals();
    void disconnectSignals();
    BaseCfg *cloneCfg(const BaseCfg *source) const;
    // Takes the step over, or deletes it when the index is invalid.
    void insertCfg(int index, BaseCfg *cfg);
    void announce(std::function<void()> emitter);
    void buildPeakTuneCfgs(int mode);
    QList<int> autoTuneMasses() const;
    void saveAutoTuneMasses(const QList<BaseCfg *> &cfgs);
    QString pressureReductionKey(const QString &rgaId, const char *word) const;
    void setQueryOption(int signalId, int option);
    // Asks to continue with a query that cannot give a value; the check box
    // switches the query off. False on Cancel.
    bool offerToDisableQuery(int signalId, const QString &title, const QString &text,
                             const QString &checkBoxText);
    void showWaitDialog(const QString &text);
    QWidget *parentWidget() const;
    int scaledMs(int milliseconds) const;
    // Ends the run from inside a step start, with the reason in the log.
    void abortRun(const QString &reason);
    void setRunState(RunState state);
    void stepFinished(bool scanStep);

    QList<BaseCfg *> m_cfgs;
    Schedule *m_schedule = nullptr;
    QList<BaseCfg *> m_backupCfgs;
    Schedule *m_backupSchedule = nullptr;
    int m_currentStep = -1;
    int m_lastSentStep = -1;
    quint32 m_stepsRun = 0;
    quint32 m_stepsDoneInCycle = 0;
    int m_enabledStepCount = 0;
    DeviceProxy *m_deviceProxy = nullptr;
    RegistryManager *m_registry = nullptr;
    RunFileSource *m_fileManager = nullptr;
    QList<MassScanParams> m_massScanParams;
    ScanParams m_scanParams;
    QStringList m_controlCommands;
    bool m_pressureReductionEnabled = false;
    double m_pressureReductionFactor = 1.0;
    RunState m_state = RunState::Idle;
    WaitDialog *m_waitDialog = nullptr;
    QList<QMetaObject::Connection> m_connections;
    double m_timeScale = 1.0;
};
