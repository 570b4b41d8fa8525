#pragma once

#include "core/LinkCodes.h"
#include "core/ScanRecords.h"
#include "scan/DeviceManager.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

class HyvParams;
class PollingWait;
class QTimer;
class RgaParams;

// One limit of the digital I/O line or the relay of series Z20.
struct IoLimitSetting
{
    enum Kind { AnalogVoltageIn = 16, AnalogCurrentIn = 32, MassReading = 64, CommIdle = 128 };
    int kind = 0;
    bool eventEnabled = false;
    double highValue = 0.0;
    double lowValue = 0.0;
    double hysteresis = 0.0;
    int idleSeconds = 0;
    int mass = 0;
};

// A high or low limit of this value is off.
inline constexpr double ioLimitOff = 2.2250738585072014e-308;

// The one object through which the program reaches the instruments: tells
// what connected, answers cached RGA values with defaults, forwards settings
// to the drivers, switches CEM and filament and waits for them on timers,
// verifies and runs hardware-control scripts and starts and stops scans.
class DeviceProxy : public DeviceManager
{
    Q_OBJECT

public:
    explicit DeviceProxy(QObject *parent = nullptr);
    ~DeviceProxy() override;

    // Scales the waits for the CEM, the filament and a draining queue, and
    // the idle lines of scripts (tests shorten them).
    void setTimeScale(double scale) { m_timeScale = scale; }

    // Identity.
    // The RGA's series (SW::RgaSeries); RgaSeries_None without an RGA.
    int rgaSeries() const;
    QString rgaId() const;
    QString rgaModel() const;
    bool isCis() const;
    RgaParams *rgaParams() const;
    int maxMass() const;
    QString hyvId() const;
    QString hyvModel() const;
    int hyvModelType() const;
    HyvParams *hyvParams() const;
    bool isHyvFullStatusPending() const;
    QString qrnDeviceName() const;
    QString qrnPassword() const;
    QString qrnUsername() const;

    // Cached RGA values.
    int activeMinCemVoltage() const;
    double activeMinEmissionCurrent() const;
    int calibrationEnabled() const;
    double calValue() const;
    double cemStoredGain() const;
    int cemStoredMass() const;
    int cemStoredVoltage() const;
    int cemVoltage() const;
    bool isCemOn() const;
    bool isCemInstalled() const;
    int cisIonizerMode() const;
    double cisParameter(int index) const;
    double electronEmissionCurrent() const;
    int electronEnergy() const;
    int focusPlateVoltage() const;
    int ionEnergy() const;
    int noiseFloor() const;
    double scanRate() const;
    int singleMass() const;
    double totalPressure() const;
    double ppSensitivity() const;
    double tpSensitivity() const;
    double tpSensitivityOffset() const;
    QString rgaDeviceName() const;
    int rtdStatus() const;
    int scanFilterEnabled() const;
    double storedEmissionCurrent() const;
    double tuneFwhmWidth() const;
    double filamentOnEmissionCurrent() const;
    void getRfDcTuning(double &rfIntercept, double &rfSlope, double &dcIntercept,
                       double &dcSlope) const;
    QByteArrayList calibrationCommands() const;
    // Whether the RGA's parameter set holds an instrument error.
    bool rgaReportsError() const;

    // Command-table limits.
    double electronEmissionCurrentMin() const;
    double electronEmissionCurrentMax() const;
    double electronEmissionCurrentDefault() const;
    int electronEnergyMin() const;
    int electronEnergyMax() const;
    int electronEnergyDefault() const;
    int ionEnergyMin() const;
    int ionEnergyMax() const;
    int focusPlateVoltageMin() const;
    int focusPlateVoltageMax() const;
    int focusPlateVoltageDefault() const;
    double ppSensitivityMin() const;
    double ppSensitivityMax() const;
    double tpSensitivityMin() const;
    double tpSensitivityMax() const;
    double rfInterceptMin() const;
    double rfInterceptMax() const;
    double rfSlopeMin() const;
    double rfSlopeMax() const;
    double dcInterceptMin() const;
    double dcInterceptMax() const;
    double dcSlopeMin() const;
    double dcSlopeMax() const;

    // Queries to the RGA.
    void reqRgaId();
    void reqRgaStatus();
    void reqRgaFullStatus();
    void reqTotalPressure();
    void reqCemVoltage();
    void reqElectronEmissionCurrent();
    void reqIonizerSettings();
    void reqRfDcTuning();
    void reqCemStoredMass();
    void reqIoSettings();
    void reqDegasRunning();
    void reqRtdStatus();
    void reqScanFilter();
    void reqServiceLEDEnable();
    void reqTuneFwhmWidth();
    void reqAutoTuneResults();
    void reqRgaDeviceName();
    void reqRgaEthLogin();
    void reqAnalogIoutManual();
    void reqAnalogVoutManual();
    void reqAnalogIoutMass();
    void reqAnalogVoutMass();
    void reqAnalogIoutMinMax();
    void reqAnalogVoutMinMax();
    void reqAnalogIoutSelection(int n);
    void reqAnalogVoutSelection(int n);
    void reqEventStatus(int reg);
    void reqCalValue(int index);

    // Commands that only forward to the RGA driver.
    void calibrateDetector();
    void startDegas(int duration);
    void stopDegas();
    void initialize(int level);
    void measureSingleMass(int mass);
    void stopSingleMass();
    void stopMeasurement();
    void enableTotalPressure(bool on);
    void clearReadings();
    void loadFactoryTuning();
    void setCemVoltage(int volts);
    void setCemStoredVoltage(int volts);
    void setCemStoredGain(double gain);
    void setCemStoredMass(int mass);
    void setElectronEnergy(int eV);
    void setFocusPlateVoltage(int volts);
    void setIonEnergy(int eV);
    void setCisIonizerMode(int mode);
    void setPpSensitivity(double sensitivity);
    void setTpSensitivity(double sensitivity);
    void setNoiseFloor(int index);
    void setScanRateValue(double rate);
    void setFilamentOnEmissionCurrent(double milliAmps);

    // Operations with rules of their own.
    void setCemOn(bool on);
    void setFilamentOn(bool on);
    // Switch off and follow the instrument until it reports the state, or
    // until the time allowed has passed; done runs at the end either way.
    void turnOffCemAndWait(std::function<void()> done = {});
    void turnOffFilamentAndWait(std::function<void()> done = {});
    void setStoredEmissionCurrent(double milliAmps);
    void setPeakPositionShift(double mass1, double mass2, double shift1, double shift2);
    void setPeakWidthShift(double mass1, double mass2, double shift1, double shift2);
    void setRfDcTuning(double rfIntercept, double rfSlope, double dcIntercept, double dcSlope);
    bool validateCommand(const QByteArray &line, QByteArray &mnemonic, bool &isQuery) const;

    // Settings of series Z20 only.
    void runCalibrationProcedure(int n);
    void setPiraniInterlockEnabled(bool enabled);
    void setDetectorAutoCalEnabled(bool enabled);
    void setAutoScanOffsetEnabled(int enabled);
    void setScanFilterEnabled(int enabled);
    void setServiceLEDEnable(int mask);
    void setEventEnable(int reg, int mask);
    void setAutoTuneEnabled(bool enabled);
    void setTuneFwhmWidth(double width);
    void setTuneTable(const QList<int> &masses);
    void setTpSensitivityOffset(double offset);
    void setRgaDeviceName(const QString &name);
    void setRgaEthUsername(const QString &name);
    void setRgaEthPassword(const QString &password);
    void resetRgaToDefaults();
    void setAnalogIoutEnabled(bool enabled);
    void setAnalogVoutEnabled(bool enabled);
    void setAnalogIoutManual(double milliAmps);
    void setAnalogVoutManual(double volts);
    void setAnalogIoutMinMax(double min, double max);
    void setAnalogVoutMinMax(double min, double max);
    void setAnalogIoutMass(int mass);
    void setAnalogVoutMass(int mass);
    void setAnalogIoutSelection(int n);
    void setAnalogVoutSelection(int n);
    void setAnalogIoutSelectionLog(int n, bool log);
    void setAnalogVoutSelectionLog(int n, bool log);
    void setAnalogIoutSelectionRange(int n, double min, double max);
    void setAnalogVoutSelectionRange(int n, double min, double max);
    void setAnalogIinLoop(double value);
    void setAnalogIinOverpressureEnabled(bool enabled);
    void setAnalogVinOverpressureEnabled(bool enabled);
    void setAnalogIinOverpressureThreshold(double threshold);
    void setAnalogVinOverpressureThreshold(double threshold);
    void setGpioDirection(bool output);
    void setGpioThreshold(double threshold);
    void setGpioForce(int value);
    void setRelayForce(int value);
    void setGpioLimits(const QList<IoLimitSetting> &limits);
    void setRelayLimits(const QList<IoLimitSetting> &limits);

    // The HYV analyzer.
    void reqHyvId();
    void hyvAutoStart();
    void hyvAutoStop();
    void hyvAutoSleep();
    void setSystemBakeMode(int mode);
    void setSystemBakeTime(int hours);
    void setRgaState(int state);
    void setBypassPumpState(int state);
    void setRoughingPumpState(int state);
    void setTurboPumpState(int state);
    void setBypassValveState(int state);
    void setSampleValveState(int state);
    void setVentValveState(int state);
    void setIgState(int state);
    void setIgFilament(int filament);
    void setMsvSafetyInterlock(int state);
    void setInletChannel(int channel);
    void setExtCMPressureRange(int range);
    void setHeaterState(int state);
    // A checked set command of the analyzer's table; nothing without a driver.
    void sendHyvSetCmd(const QByteArray &mnemonic, int value);
    void setBakeTempElbow(int celsius);
    void setBakeTempChamber(int celsius);
    void setSampleTempElbow(int celsius);
    void setSampleTempChamber(int celsius);
    void setSampleTempSampleLine(int celsius);
    void setSampleTempCapillary(int celsius);
    void setHyvIpAddress(const QString &address);
    void setHyvSubnetMask(const QString &mask);
    void setHyvGateway(const QString &gateway);
    void setHyvUsername(const QString &name);
    void setHyvPassword(const QString &password);
    int hyvSystemMode() const;
    int systemBakeTime() const;
    int remainingBakeTime() const;
    int bakeTempElbow() const;
    int bakeTempChamber() const;
    int sampleTempElbow() const;
    int sampleTempChamber() const;
    int sampleTempSampleLine() const;
    int sampleTempCapillary() const;

    // The QRN adapter.
    void reqQrnId();
    void reqQrnRgaId();
    void setQrnDeviceName(const QString &name);
    void setQrnUsername(const QString &name);
    void setQrnPassword(const QString &password);
    // The answer is relayed masked; qrnPassword() then holds it in the clear.
    void reqQrnPassword();

    // Runs of steps. The start operations return false when they refuse
    // (no RGA, RGA busy), so that the caller can end the run.
    // Each line the run would refuse is logged and, with refusals, listed.
    bool verifyControlScript(const QString &script, QStringList *refusals = nullptr);
    bool startHardwareControl(const QStringList &lines, bool hwTriggered, int triggerMode,
                              int timeoutMs);
    void runHwControlCmds(const QStringList &lines);
    bool startScan(RgaMode activity, const QueryRequests &requests, bool hwTriggered,
                   int triggerMode, int timeoutMs);
    void setCfgs(const QList<MassScanParams> *entries, bool forced = false);
    void applyScanParams(const ScanParams &p, bool force);
    void startMultiMassScan(RgaMode activity, const QueryRequests &requests);
    // Returns the facade to idle at once; the instrument's queue is left to
    // drain on a timer and scansStopped follows.
    void stopScans();
    bool isStopping() const;

    void reqTemperatures(const QueryRequests &requests);
    void reqIoReadings(const QueryRequests &requests);
    // The total pressure is read with the CEM off; done runs once it is asked
    // for, or given up.
    void reqStepTotalPressure(const QueryRequests &requests, std::function<void()> done = {});
    // Puts the CEM into the state the detector needs; done runs once the
    // instrument reports it, or the wait is given up.
    void setCemForDetector(int detector, std::function<void()> done = {});

    int detector() const { return m_detector; }
    QStringList pendingScriptLines() const { return m_hwControlCmds; }
    QByteArray waitingReplyCmd() const { return m_waitingReplyCmd; }

Q_SIGNALS:
    void rgaConnected(QString id);
    void rgaDisconnected();
    void qrnConnected(QString id);
    void qrnDisconnected();
    void hyvConnected(QString id);
    void hyvDisconnected();
    void hwControlFinished();
    // The script stopped at a line and waits there until the run is
    // stopped: why tells the user what went wrong with the line. Followed
    // by error(ScanError::ScriptStalled, line).
    void scriptStalled(QString line, QString why);
    void togglingFilament(bool on);
    // The queue left by stopScans has drained or was cut off.
    void scansStopped();

public Q_SLOTS:
    void reqHyvErrorCode();
    void reqHyvSystemMode();
    void reqRgaState();
    void reqBypassPumpState();
    void reqRoughingPumpState();
    void reqTurboPumpState();
    void reqBypassValveState();
    void reqVentValveState();
    void reqRemainingBakeTime();
    void reqHyvMeas();
    void reqHyvStatus();
    void reqHyvBakeParams();
    void reqHyvSampleTemps();
    void reqHyvEthernetInfo();
    void classifyConnected(QString id);
    void classifyDisconnected(SW::CommDevice kind);
    void onRgaIdleTimerTimeout();
    void onHwTriggerPollTimeout();
    void onHwTriggerExpired();
    void execHwControlCmds();
    // Continues the script when command is the one its line waits for: the
    // end of an "IDLE" pause, or the driver's word that the line is answered.
    void processHwControlCmdReply(QByteArray command, QByteArray reply);

private:
    bool isZ20() const { return rgaSeries() == SW::RgaSeries_Z20; }
    RgaParams *params() const;
    void sendZ20Query(const char *mnemonic);
    void sendRgaQuery(const char *v00, const char *z20);
    void setZ20Bool(const char *mnemonic, bool value);
    void setZ20Int(const char *mnemonic, int value);
    void setZ20Double(const char *mnemonic, double value, int precision = 6);
    void setZ20Text(const char *mnemonic, const QString &text);
    void setPeakShift(const char *slopeCmd, const char *offsetCmd, double mass1, double mass2,
                      double shift1, double shift2);
    void setIoLimits(const QByteArray &prefix, const QList<IoLimitSetting> &limits);
    void armHwTrigger(int activity, const QueryRequests &requests, const QStringList &lines,
                      int triggerMode, int timeoutMs);
    void startSpectrumScan(int run, RgaMode activity, bool hwTriggered, int triggerMode,
                           int timeoutMs);
    void measureMasses(int run, RgaMode activity);
    // The script stops at line: logged with reason, told with why.
    void reportStalledScript(QString line, const char *reason, const QString &why);
    // The line went to a driver; its reply is awaited for the link's time-out.
    void awaitScriptReply(const QString &line);
    // The line went to driver, which tells under ticket when it is answered.
    void awaitAnswerFrom(Device *driver, quint64 ticket);
    void onScriptLineAnswered(quint64 ticket);
    void onScriptLineRefused(MsgCode code, const QString &info);
    void onScriptReplyTimeout();
    bool tellTimeOutAsWaitFailure() override;
    // Passes of a CEM or filament wait of the given slice.
    int waitPasses(int sliceMs) const;
    int scaled(int milliseconds) const;
    void onStopDrainPass();

    const QList<MassScanParams> *m_massEntries = nullptr;
    int m_detector = 2;
    QTimer *m_idleTimer = nullptr;
    QTimer *m_hwTriggerPollTimer = nullptr;
    QTimer *m_hwTriggerTimeoutTimer = nullptr;
    QStringList m_hwControlCmds;
    QByteArray m_waitingReplyCmd;
    // The script line whose reply is awaited, the driver's ticket for it
    // and the bound of that wait.
    QString m_scriptLine;
    quint64 m_scriptTicket = 0;
    QTimer *m_scriptReplyTimer = nullptr;

    // Counts run starts and stops, so that a wait that ends after a stop or
    // a new start continues nothing.
    int m_run = 0;
    bool m_scriptStallReported = false;
    PollingWait *m_cemWait = nullptr;
    PollingWait *m_cemOffWait = nullptr;
    PollingWait *m_filamentOffWait = nullptr;
    QTimer *m_stopDrainTimer = nullptr;
    int m_stopDrainPasses = 0;
    double m_timeScale = 1.0;
};
