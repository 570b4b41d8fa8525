#pragma once

#include "core/ScanRecords.h"
#include "instrument/CommandTable.h"
#include "instrument/Device.h"
#include "instrument/LineWatch.h"

#include <QByteArrayList>
#include <QList>

class QTimer;
class RgaParams;

// The RGA's current activity: 0 idle, 1 degassing, 2 analog scan,
// 3 histogram scan, 4 pressure versus time, 5 leak test, 7 electrometer
// calibration, 8 hardware-control script.
using RgaMode = int;

// Base of the RGA drivers: the command queue with its 20 ms send pump, the
// awaited replies, the keep-alive timers, the scan buffer and the generic
// set and query operations built from the command table.
class RgaDevice : public Device
{
    Q_OBJECT

public:
    enum Activity {
        Idle = 0,
        Degassing = 1,
        AnalogScan = 2,
        HistogramScan = 3,
        PressureVsTime = 4,
        LeakTest = 5,
        ElectrometerCalibration = 7,
        HardwareControl = 8
    };

    RgaDevice(const QString &model, QIODevice **port, const CommandTable &table, int &rgaMode,
              QObject *parent = nullptr);
    ~RgaDevice() override;

    int rtti() const override { return 10; }

    void queueCommand(const QByteArray &cmd);
    // Watches line, queued next with queueCommand, until the driver has read
    // the last reply it brings, whatever key that reply comes under:
    // lineAnswered(ticket) then tells it. A line the driver refuses is never
    // answered (its refusal is the error report).
    quint64 watchLine(const QByteArray &line);
    void queueSetCommandBool(const QByteArray &mnemonic, bool value);
    void queueSetCommandInt(const QByteArray &mnemonic, int value);
    void queueSetCommandDouble(const QByteArray &mnemonic, double value, char format,
                               int precision);
    void queueSetCommandIntInt(const QByteArray &mnemonic, int first, int second);
    void queueSetCommandIntDouble(const QByteArray &mnemonic, int index, double value, char format,
                                  int precision);
    void queueSetCommandBytes(const QByteArray &mnemonic, const QByteArray &text);
    void clearPendingCommands();

    void setFilamentOn(bool on);
    void setFilamentOnEmissionCurrent(double milliAmps);
    double filamentOnEmissionCurrent() const { return m_filamentOnEmission; }

    void setCommTimer(QTimer *timer);
    QTimer *commTimer() const { return m_commTimer; }
    int commTimeoutMs() const { return m_commTimeoutMs; }

    bool isScanBusy() const;
    bool portReady() const;
    static int cisSensitivityParameter(int ionizerMode);
    void emitReplyProcessedLater(int milliseconds);
    // Whether a command line is one of the calibration commands, recognised
    // by its mnemonic whatever its case or argument.
    bool isCalibrationCommand(const QByteArray &line);

    int linkState() const { return m_linkState; }
    void setLinkState(int state) { m_linkState = state; }
    const QByteArrayList &pendingCommands() const { return m_pending; }
    const QByteArrayList &awaitedReplies() const { return m_awaited; }
    // The command written last, as written; an unanswered one is this.
    const QByteArray &lastSent() const { return m_lastSent; }
    int pendingCommandCount() const { return int(m_pending.size() + m_awaited.size()); }
    RgaParams *params() const { return m_params; }
    const CommandTable &commandTable() const { return m_table; }
    QString model() const { return m_model; }
    const ICVector *scanBuffer() const { return m_scanBuffer; }
    int initTimeoutCount() const { return m_initTimeouts; }

    // The driver's operations, in the order the link owner and the device
    // facade rely on.
    virtual void clearReplyBuffer() { }
    virtual void applyId(const QByteArray &) { }
    virtual void sendStartupSettings() { }
    virtual void beginScan(RgaMode mode, int count);
    virtual void discardScan();
    virtual void sendStopNow() { }
    virtual void stopScanNow() { }
    virtual void clearCommandQueues();
    virtual bool retryOnCommTimeout() { return false; }
    virtual void resetCommunication();
    virtual QString id() const;
    virtual int maxMass() = 0;
    virtual QByteArrayList scanCommands() const = 0;
    virtual QByteArrayList calibrationCommands() const = 0;
    virtual void setInitialMass(int mass) = 0;
    virtual void setFinalMass(int mass) = 0;
    virtual void setStepsPerAmu(int steps) = 0;
    virtual void setScanRate(int) { }
    virtual void setScanRateValue(double) { }
    virtual void setEmissionCurrent(double milliAmps) = 0;
    virtual void setCemVoltage(int volts) = 0;
    virtual void setCemStoredGain(double gain) = 0;
    virtual void setCemStoredVoltage(int volts) = 0;
    virtual void setElectronEnergy(int eV) = 0;
    virtual void setFocusVoltage(int volts) = 0;
    virtual void setIonEnergy(int eV) = 0;
    virtual void startDegas(int minutes) = 0;
    virtual void stopDegas() = 0;
    virtual void calibrateElectrometer() = 0;
    virtual void setDcOffset(double value) = 0;
    virtual void setDcSlope(double value) = 0;
    virtual void setRfOffset(double value) = 0;
    virtual void setRfSlope(double value) = 0;
    virtual void loadFactoryTune() = 0;
    virtual void setPpSensitivity(double sensitivity) = 0;
    virtual void setTpSensitivity(double sensitivity) = 0;
    virtual void setTotalPressureEnabled() = 0;
    virtual void requestTotalPressure() = 0;
    virtual void measureSingleMass(int mass) = 0;
    virtual void startAnalogScan() = 0;
    virtual void startHistogramScan() = 0;
    virtual void initialize(int level) = 0;
    virtual void stopSingleMass() = 0;
    virtual void setCisParameter5(int mode) = 0;
    virtual void applyInitialSettings() { }
    virtual void setCisInitialSettings();
    virtual void startTriggeredAnalogScan(int triggerMode, int waitMs);
    virtual void startTriggeredHistogramScan(int triggerMode, int waitMs);
    virtual void disableTriggers() { }
    virtual void disableTriggerScan() { }
    virtual void armSoftwareTrigger() { }
    virtual void resetSoftwareTrigger() { }
    virtual void setFilamentControl(double) { }
    virtual void setCemStoredMass(int) { }
    virtual void sendIndexedQuery(const QByteArray &mnemonic, int index);
    virtual void sendQueryCommand(const QByteArray &mnemonic);
    virtual void requestFullStatus() = 0;
    virtual void queryId() = 0;
    virtual void queryTotalPressure() = 0;
    virtual void queryStatus() = 0;
    virtual void queryTriggerFired() { }
    virtual void queryTriggerState() { }
    virtual void requestIoSettings() { }
    virtual void queryCemStoredMass() { }
    virtual void queryFilamentControl() { }
    virtual double emissionCurrentMin() = 0;
    virtual double emissionCurrentMax() = 0;
    virtual double emissionCurrentDefault() = 0;
    virtual int electronEnergyMin() = 0;
    virtual int electronEnergyMax() = 0;
    virtual int electronEnergyDefault() = 0;
    virtual int ionEnergyMin() = 0;
    virtual int ionEnergyMax() = 0;
    virtual int focusVoltageMin() = 0;
    virtual int focusVoltageMax() = 0;
    virtual int focusVoltageDefault() = 0;
    virtual double ppSensitivityMin() = 0;
    virtual double ppSensitivityMax() = 0;
    virtual double tpSensitivityMin() = 0;
    virtual double tpSensitivityMax() = 0;
    virtual double rfOffsetMin() = 0;
    virtual double rfOffsetMax() = 0;
    virtual double rfSlopeMin() = 0;
    virtual double rfSlopeMax() = 0;
    virtual double dcOffsetMin() = 0;
    virtual double dcOffsetMax() = 0;
    virtual double dcSlopeMin() = 0;
    virtual double dcSlopeMax() = 0;
    virtual bool validateCommand(const QByteArray &cmd, QByteArray &mnemonic, bool &isQuery);
    // The checks sendCommand makes before it writes a line: whether the
    // driver would send the line or refuse it, and why. Logs nothing of its
    // own beyond what splitCommand logs.
    virtual CommandCheck checkLine(const QByteArray &line);
    virtual void splitCommand(const QByteArray &cmd, QByteArray &mnemonic, QByteArray &argument,
                              bool &isQuery);
    virtual QByteArrayList restrictedCmds() const { return {}; }
    virtual void sendCommand(const QByteArray &cmd) = 0;

Q_SIGNALS:
    void error(MsgCode code, QString info = QString());
    void sent(QByteArray s);
    void eventStatus(int reg, int value);
    void conditionStatus(int reg, int value);
    void electrometerCalFinished();
    void degasFinished();
    void scanStarted(ICVector *scanData, RgaMode mode);
    void scanFinished(ICVector *scanData, RgaMode mode);
    void scanAborted(ICVector *scanData, RgaMode mode);
    void scanDiscarded(RgaMode mode);
    void replyAvailable(QByteArray cmd, QByteArray reply);
    void paramValueChanged(QByteArray cmd, QByteArray reply);
    void fullStatusReady();
    void electronEmissionCurrentChanged(double milliAmps);
    void electronEnergyChanged(int eV);
    void focusPlateVoltageChanged(int volts);
    void ionEnergyChanged(int eV);
    void cemVoltageChanged(int volts);
    void cemStoredGainChanged(double gain);
    void cemStoredMassChanged(int mass);
    void idAvailable(QString id);
    void singleMassIonCurrentAvailable(float current);
    void totalPressureIonCurrentAvailable(double current);
    void rfInterceptChanged(double value);
    void rfSlopeChanged(double value);
    void dcInterceptChanged(double value);
    void dcSlopeChanged(double value);
    void ppSensitivityChanged(double value);
    void tpSensitivityChanged(double value);
    void cisIonizerModeChanged(int mode);
    void deviceNameAvailable(QString name);
    void ethUsernameAvailable(QString name);
    void ethPasswordAvailable(QString password);
    void hwTriggerFired();
    void ioSettingStatusReady();
    void analogOutputQueryAvailable(QByteArray cmd, double value);
    void serviceLEDEnableAvailable(int enabled);
    void tuneFwhmWidthAvailable(double width);
    void scanFilterAvailable(int enabled);
    void autoTuneResultsAvailable(QByteArray results);
    void tpSensitivityOffsetChanged(double offset);

protected Q_SLOTS:
    virtual void cleanAbortedScan();

private Q_SLOTS:
    void onReplyRead(const QByteArray &key);
    void onHeartBeatTimeout();
    void onIOUnlockTimeout();
    void onPeriodicSendCmd();
    void onTriggerScanTimeout();

protected:
    int activity() const { return m_rgaMode; }
    void setActivity(int mode) { m_rgaMode = mode; }
    // Writes bytes straight to the port, past the queue.
    void writeToPort(const QByteArray &bytes);
    // Restarts the keep-alive timers after traffic.
    void restartLinkTimers();
    void startPump();
    // Whether the pump may hand the head of the queue over while degassing.
    virtual bool sendableWhileDegassing(const QByteArray &) const { return false; }
    // The line end of the awaited text reply in the reply buffer, or -1; an
    // overlong reply is dropped with an error (Device::textReplyEnd).
    qsizetype textReplyEnd();
    // The largest point count a spectrum scan can announce: the instrument's
    // whole mass range at its finest steps per AMU (stepsMnemonic's maximum);
    // the end value comes on top of it.
    int largestScanCount(const char *stepsMnemonic) const;
    // Reads an announced point count; false unless it is a whole number from
    // 0 to the largest count.
    bool readScanCount(const QByteArray &reply, const char *stepsMnemonic, int &count) const;
    // Counts a failed attempt of the requested spectrum scan (bad count, bad
    // values, time-out). True while it may be retried; once its retries are
    // spent the scan is given up: activity idle and, when reportError, an
    // error (a time-out is reported by the link owner).
    bool mayRetryScan(const QByteArray &scanQuery, bool reportError = true);
    // A new or finished scan starts the count of failed attempts afresh.
    void resetScanRetries() { m_scanRetries = 0; }
    // The command a retry after the link's time-out is sent again for: the
    // line that timed out, also while the status query of its reset waits
    // ahead of it. Empty when no such retry is under way.
    const QByteArray &timedOutCommand() const { return m_timedOutCommand; }
    // Counts a time-out of the query command, to be retried. True while it
    // may be; once its retries are spent it is given up: dropped from the
    // queue, and false (the link owner reports the time-out). The count
    // goes on over the status queries of its resets and starts afresh for
    // another command or once the command was answered.
    bool mayRetryTimedOutQuery(const QByteArray &command);
    // The retry of a timed-out scan is under way for scanQuery.
    void noteTimedOutScan(const QByteArray &scanQuery);
    // A query or scan whose retries are spent: the error report that tells
    // the user, sent once until a good reply shows the link working again.
    void reportRetriesSpent();
    void onGoodReply() { m_retriesSpentReported = false; }
    // Forgets the replies awaited. Should one to a login or password query
    // come late, it is taken for bytes nobody asked for or for the next
    // reply: what the driver logs of it then is masked (shownReply).
    void dropAwaitedReplies();
    // A reply's bytes under key as a log line may show them.
    QByteArray shownReply(const QByteArray &key, const QByteArray &bytes) const;

    // A limit or default of the driver's command table (absent mnemonics give 0).
    double entryLimit(const char *mnemonic, double CmdInfo::*field) const
    {
        return m_table.value(mnemonic).*field;
    }

    const int m_retryLimit = 3;
    const CommandTable &m_table;
    RgaParams *m_params = nullptr;
    QString m_model;
    int &m_rgaMode;
    QByteArrayList m_pending;
    QByteArrayList m_awaited;
    QByteArray m_currentReply;
    // A login or password reply was awaited when the awaited replies were
    // dropped; cleared once the next reply or stray bytes were read.
    bool m_secretReplyLost = false;
    QByteArray m_lastSent;
    QByteArray m_fullStatusMarker;
    QByteArray m_replyBuffer;
    ICVector *m_scanBuffer = nullptr;
    int m_expectedScanPoints = 0;
    QTimer *m_pump = nullptr;
    QTimer *m_abortCleanup = nullptr;
    QTimer *m_heartbeat = nullptr;
    QTimer *m_ioUnlock = nullptr;
    QTimer *m_triggerScan = nullptr;
    int m_triggerWaitMs = -1;
    int m_commTimeoutMs = 25000;
    int m_initTimeouts = 0;
    bool m_scanInProgress = false;
    int m_multiMassExpected = 0;
    int m_multiMassReceived = 0;
    double m_filamentOnEmission = 0.0;
    int m_linkState = LinkIdle;
    QTimer *m_commTimer = nullptr;
    QTimer *m_delayedRelease = nullptr;
    // The activity of the scan that is streaming, reported when it is dropped.
    RgaMode m_scanMode = Idle;
    // The bytes of an overlong text reply are dropped up to its line end.
    bool m_droppingReply = false;
    // Failed attempts of the requested spectrum scan in a row.
    int m_scanRetries = 0;
    // The command retried after the link's time-out, and its time-outs in
    // a row (see mayRetryTimedOutQuery; a scan counts in m_scanRetries).
    QByteArray m_timedOutCommand;
    int m_timeOutRetries = 0;
    bool m_retriesSpentReported = false;
    // Writes to the port, counted: a line that went out was written.
    quint64 m_writes = 0;
    LineWatch m_lineWatch;

private:
    // Sends cmd, following it when it is the watched line.
    void dispatch(const QByteArray &cmd);
    bool dropInitializationAfterRetries(const QByteArray &cmd) const;
    void forgetTimedOutCommand();
    bool queueSetCommandText(const QByteArray &mnemonic, const QByteArray &argument,
                             bool twoValues);
};
