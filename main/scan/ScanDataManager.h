#pragma once

#include "scan/StepData.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class BaseCfg;
class ConfigurationManager;
class DeviceProxy;
class FileManager;
class Preferences;
class QDataStream;
class QIODevice;
class RgaParams;
class Schedule;
class StatusState;

// Owns the step-data objects of the run, one per step of the followed
// configuration list, feeds them the run and scan events in the chosen
// pressure unit and reads and writes their per-cycle records.
class ScanDataManager : public QObject
{
    Q_OBJECT

public:
    ScanDataManager(DeviceProxy *device, ConfigurationManager *cfgManager, Preferences *prefs,
                    QObject *parent = nullptr);
    ~ScanDataManager() override;

    // The status views' manager: the source of the shown RGA parameter set
    // for unit changes. Given by the main window.
    void setStatusManager(StatusState *status);
    void setFileManager(FileManager *fileManager) { m_fileManager = fileManager; }

    // Makes the step-data objects; createStepData unless replaced (tests
    // count what the readers of the steps ask).
    using StepFactory = std::function<BaseStepData *(int index, BaseCfg *cfg,
                                                     const Schedule *schedule, QObject *parent)>;
    void setStepFactory(StepFactory factory) { m_stepFactory = std::move(factory); }

    Preferences *preferences() const { return m_prefs; }
    DeviceProxy *device() const { return m_device; }
    int stepCount() const { return int(m_steps.size()); }
    BaseStepData *stepData(int index) const;
    const QList<BaseStepData *> &steps() const { return m_steps; }
    bool hasData() const;
    bool isRunning() const;
    QDateTime runStartTime() const;
    FileManager *fileManager() const;
    int enabledDataStepCount() const;
    void setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap);
    int dataUnit() const { return m_dataUnit; }
    int cycleCount() const { return m_cycleCount; }
    // Whether the step data are those the last run measured into (also when
    // given back after peak tuning), not built anew since.
    bool holdsRunSteps() const { return m_holdsRunSteps; }
    int currentStepIndex() const { return m_currentStep; }

    // Set by the file manager when a data file is opened.
    void setFollowedCfgs(const QList<BaseCfg *> *cfgs) { m_cfgs = cfgs; }
    // Follows the run controller's steps, schedule and analog-input maps
    // again, and builds their step data.
    void followRunSteps();
    // The step list the data follow: the live configuration or a shown file's.
    const QList<BaseCfg *> *followedCfgs() const;
    void setFollowedSchedule(Schedule *schedule) { m_schedule = schedule; }
    void setCycleCount(int count) { m_cycleCount = count; }
    // Step data for a file's steps, built as the followed steps' are but not
    // shown yet, so that the file is read before anything shown changes.
    // They are the caller's until takeFileSteps takes them.
    QList<BaseStepData *> makeFileSteps(const QList<BaseCfg *> &cfgs, const Schedule *schedule,
                                        AnalogInMap *vinMap, AnalogInMap *iinMap);
    // Takes a file read into such step data: follows its steps, schedule
    // and analog-input maps, and the shown step data go. The caller
    // announces them (stepsCreated) once the file's header is announced.
    void takeFileSteps(const QList<BaseCfg *> *cfgs, Schedule *schedule, AnalogInMap *vinMap,
                       AnalogInMap *iinMap, const QList<BaseStepData *> &steps);

    static double ionCurrentConversionFactor(double sensitivity, int unit, bool totalPressure,
                                             const DeviceProxy *device = nullptr);
    static double conversionFactor(int toUnit, int fromUnit, double sensitivity);
    double conversionFactorFromShownRga(int toUnit, int fromUnit) const;
    // Whether conversionFactorFromShownRga has a factor for these units:
    // ion currents and pressures convert only with a sensitivity.
    bool convertibleWithShownRga(int toUnit, int fromUnit) const;
    void convertToUnit(int unit);
    // The run the step data set aside for peak tuning came from is no longer
    // the window's (let go on a connection, a file taken in its place): they
    // do not come back.
    void dropRunStepsAside();

    void resetSteps();
    void createSteps();

    // The latest cycle as one record; nothing is written when a step lacks
    // its complete latest scan.
    void writeLatestRunDataToFile(QDataStream &out, QList<qint64> &partSizes);
    int readRunDataRecord(int fileVersion, QDataStream &in, const RgaParams *fileParams,
                          int fileUnit);
    // Records of an earlier single-scan file (the device positioned after
    // its header) and a legacy document's values, into step data of a file
    // not shown yet (makeFileSteps): the values are converted with the
    // file's own parameter set, and the first scan's time stamp becomes the
    // given schedule's run start time.
    int readLegacyScans(QIODevice *device, int scanCount, int pointsPerScan, int fileUnit,
                        BaseStepData *step, Schedule *schedule, const RgaParams *fileParams) const;
    int fillSpectrum(BaseStepData *step, const QList<double> &values,
                     const RgaParams *fileParams) const;
    int fillPvst(BaseStepData *step, const QList<QList<double>> &values,
                 const QList<double> &times, const RgaParams *fileParams) const;

Q_SIGNALS:
    void runInitiated();
    void runEnded();
    void cycleEnded();
    void stepStarted(int index);
    void stepEnded(int index);
    void scanStarted(int index);
    void scanFinished(int index);
    void scanAborted(int index);
    void spectrumDataAvailable(int index);
    void pvstDataAvailable(int index);
    void fileDataAvailable();
    void stepsCreated();
    void stepUpdated(int index, int oldMode, int newMode);
    void stepInserted(int index);
    void stepRemoved(int index);
    void stepsSwapped(int a, int b);
    void peakTuneStepsCreated();
    void stepsReset();
    // After stepsCreated: the run's step data came back after peak tuning,
    // with the scans they held.
    void runStepsGivenBack();

public Q_SLOTS:
    void onRunInitiated();
    void onRunEnded();
    void onStepStarted(int index);
    void onStepEnded(int index);
    void onCycleEnded();
    void onScanStarted(ICVector *raw, int activity);
    void onScanFinished(ICVector *raw, int activity);
    void onScanAborted(ICVector *raw, int activity);
    void onScanDiscarded(int activity);
    void onUpdateTimerTimeout();
    void onCfgUpdated(int index, int oldMode, int newMode);
    void onCfgsUpdated();
    void onCfgInserted(int index);
    void onCfgRemoved(int index);
    void onCfgsSwapped(int a, int b);
    void onPeakTuneCfgsUpdated();
    void onCfgsRestored();
    void onUnitChanged(int previous, int unit);
    void updateIonCurrentConversionFactors();
    void updatePpIonCurrentConversionFactors(double sensitivity);
    void updateTpIonCurrentConversionFactors(double sensitivity);
    void updateTpOffset(double offset);
    void onAutoTuneResultsAvailable(const QByteArray &results);
    void onCisIonizerModeChanged(int mode);

private:
    void connectSignals();
    BaseStepData *makeStep(int index, BaseCfg *cfg, const Schedule *schedule);
    void applyStepFactors(BaseStepData *step);
    void renumberSteps();
    int managerStep() const;
    static int expectedActivity(const BaseStepData *step);
    RgaParams *shownRgaParams() const;
    // The unit that stored data of the from unit are shown in and the factor
    // that brings them there: the data unit where the sensitivity of the
    // parameter set (the file's or the shown RGA's) allows the conversion,
    // else their own unit unchanged.
    struct StoredDataUnit
    {
        int unit;
        double factor;
    };
    StoredDataUnit storedDataUnit(int fromUnit, const RgaParams *params) const;
    // Peak tuning shows steps of its own: the run's step data wait aside,
    // with their scans, and come back with the run's steps when no run was
    // made meanwhile and the unit is still theirs.
    void setRunStepsAside();
    bool giveRunStepsBack();

    QList<BaseStepData *> m_steps;
    QList<BaseStepData *> m_runStepsAside;
    int m_cycleCountAside = 0;
    // The step data are those the last run measured into (also when given
    // back after peak tuning), not built anew since.
    bool m_holdsRunSteps = false;
    QTimer m_liveTimer;
    QElapsedTimer m_runClock;
    DeviceProxy *m_device = nullptr;
    const ICVector *m_raw = nullptr;
    QPointer<ConfigurationManager> m_cfgManager;
    const QList<BaseCfg *> *m_cfgs = nullptr;
    Schedule *m_schedule = nullptr;
    Preferences *m_prefs = nullptr;
    int m_dataUnit = 0;
    int m_currentStep = -1;
    int m_cycleCount = 0;
    QPointer<AnalogInMap> m_vinMap;
    QPointer<AnalogInMap> m_iinMap;
    QPointer<StatusState> m_status;
    FileManager *m_fileManager = nullptr;
    StepFactory m_stepFactory;
};

// The JSON header of a run data file, from the status manager's copy of the
// run settings; the values are stored in dataUnit.
QJsonObject runFileHeader(const StatusState &status, int dataUnit);
