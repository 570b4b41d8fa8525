#pragma once

#include "core/SwEnums.h"
#include "instrument/CommandTable.h"
#include "instrument/RgaDevice.h"

#include <QByteArrayList>
#include <QMap>

// Driver of the series Z20 RGAs: the colon-separated command tree with its
// text and binary replies matched by order, scans, triggers, the status
// registers and the settings operations. The static part is the series'
// command vocabulary, usable without a driver.
class RgaZ20 : public RgaDevice
{
    Q_OBJECT

public:
    RgaZ20(const QString &model, QIODevice **port, int &rgaMode, QObject *parent = nullptr);
    ~RgaZ20() override;

    int rtti() const override { return SW::RgaSeries_Z20; }

    // The closed-ion-source table when cis is set, else the standard table.
    static const CommandTable &commandTableFor(bool cis);
    // A numeric query of the standard head: what the advanced settings may
    // name as the auxiliary command.
    static bool isNumericQuery(const QByteArray &mnemonic);
    // The mnemonics of one parameter group (0 to 6); an unknown group gets
    // an empty list, which is kept.
    static QByteArrayList commandsInCategory(int group);
    // Every group's list joined in ascending group order, built on first use;
    // later edits of the groups do not reach it.
    static const QByteArrayList &allCommands();
    // Commands a hardware-control script may not use.
    static const QByteArrayList &restrictedCommands();
    // Series V00 mnemonics and the tree rows read back after a set of them.
    static const QMap<QByteArray, QByteArray> &legacyAliases();
    // The stored emission-current row is no parameter of a closed-ion-source
    // head: drops it from group 2 for such a head, restores it otherwise.
    static void updateIonizerGroup(bool cisHead);
    // The table key a typed mnemonic stands for (levels in long or short
    // form, any case; anything after a blank is ignored); empty when some
    // level matches no key.
    static QByteArray canonicalMnemonic(const QByteArray &typed, const CommandTable &table);
    // The table's spelling of the level after `prefix` (resolved levels
    // joined by ":") that a typed word names in long or short form, any
    // case; the first match in key order wins, empty when none matches.
    static QByteArray resolveKeyword(const QByteArray &prefix, const QByteArray &word,
                                     const CommandTable &table);
    static QByteArray canonicalMnemonic(const QByteArray &typed)
    {
        return canonicalMnemonic(typed, commandTableFor(false));
    }
    // The key a register query is answered under: "STATus:EVent:3" for an
    // indexed register mnemonic with an index 0 to 9, else the mnemonic.
    static QByteArray registerKey(const QByteArray &mnemonic, const QByteArray &argument);
    // "CIS:PARAMeter:n" for an index 1 to 10, else the mnemonic.
    static QByteArray cisParameterKey(const QByteArray &mnemonic, const QByteArray &argument);
    // The key a query of the mnemonic with that argument is answered under.
    static QByteArray replyKey(const QByteArray &mnemonic, const QByteArray &argument);

    QByteArray resolveMnemonic(const QByteArray &text) const;

    void clearReplyBuffer() override;
    void applyId(const QByteArray &identity) override;
    void sendStartupSettings() override;
    void sendStopNow() override;
    void stopScanNow() override;
    void clearCommandQueues() override;
    bool retryOnCommTimeout() override;
    int maxMass() override;
    QByteArrayList scanCommands() const override;
    QByteArrayList calibrationCommands() const override;
    void setInitialMass(int mass) override;
    void setFinalMass(int mass) override;
    void setStepsPerAmu(int steps) override;
    void setScanRate(int index) override;
    void setScanRateValue(double rate) override;
    void setEmissionCurrent(double milliAmps) override;
    void setCemVoltage(int volts) override;
    void setCemStoredGain(double gain) override;
    void setCemStoredVoltage(int volts) override;
    void setElectronEnergy(int eV) override;
    void setFocusVoltage(int volts) override;
    void setIonEnergy(int eV) override;
    void startDegas(int seconds) override;
    void stopDegas() override;
    void calibrateElectrometer() override;
    void setDcOffset(double value) override;
    void setDcSlope(double value) override;
    void setRfOffset(double value) override;
    void setRfSlope(double value) override;
    void loadFactoryTune() override;
    void setPpSensitivity(double sensitivity) override;
    void setTpSensitivity(double sensitivity) override;
    void setTotalPressureEnabled() override;
    void requestTotalPressure() override;
    void measureSingleMass(int mass) override;
    void startAnalogScan() override;
    void startHistogramScan() override;
    void initialize(int level) override;
    void stopSingleMass() override;
    void setCisParameter5(int mode) override;
    void applyInitialSettings() override;
    void startTriggeredAnalogScan(int triggerMode, int waitMs) override;
    void startTriggeredHistogramScan(int triggerMode, int waitMs) override;
    void disableTriggers() override;
    void disableTriggerScan() override;
    void armSoftwareTrigger() override;
    void resetSoftwareTrigger() override;
    void setFilamentControl(double milliAmps) override;
    void setCemStoredMass(int mass) override;
    void requestFullStatus() override;
    void queryId() override;
    void queryTotalPressure() override;
    void queryStatus() override;
    void queryTriggerFired() override;
    void queryTriggerState() override;
    void requestIoSettings() override;
    void queryCemStoredMass() override;
    void queryFilamentControl() override;
    double emissionCurrentMin() override;
    double emissionCurrentMax() override;
    double emissionCurrentDefault() override;
    int electronEnergyMin() override;
    int electronEnergyMax() override;
    int electronEnergyDefault() override;
    int ionEnergyMin() override;
    int ionEnergyMax() override;
    int focusVoltageMin() override;
    int focusVoltageMax() override;
    int focusVoltageDefault() override;
    double ppSensitivityMin() override;
    double ppSensitivityMax() override;
    double tpSensitivityMin() override;
    double tpSensitivityMax() override;
    double rfOffsetMin() override;
    double rfOffsetMax() override;
    double rfSlopeMin() override;
    double rfSlopeMax() override;
    double dcOffsetMin() override;
    double dcOffsetMax() override;
    double dcSlopeMin() override;
    double dcSlopeMax() override;
    void splitCommand(const QByteArray &cmd, QByteArray &mnemonic, QByteArray &argument,
                      bool &isQuery) override;
    CommandCheck checkLine(const QByteArray &line) override;
    QByteArrayList restrictedCmds() const override { return restrictedCommands(); }
    void sendCommand(const QByteArray &cmd) override;

    // Waits until the software trigger is enabled and armed; false with an
    // error report when the instrument does not get there in about 20 s.
    bool enableHwTrigger(int softwareTriggerMode);
    void handleStatusRegister(const QByteArray &key, int value);
    void queryEventEnables();
    bool validateReply(const QByteArray &key, const QByteArray &value);
    // Clears the instrument's buffers and asks command again after the
    // status query; queued: command still waits in the queue behind it.
    void resetBufferAndRetry(const QByteArray &command, bool queued = false);

    QByteArray eventEnableMarker() const { return m_eventEnableMarker; }
    QByteArray startupMarker() const { return m_startupMarker; }
    QByteArray fullStatusMarker() const { return m_fullStatusMarker; }
    QByteArray ioSettingsMarker() const { return m_ioSettingsMarker; }
    bool fullStatusQueued() const { return m_fullStatusQueued; }
    QByteArray awaitedKey() const { return m_currentReply; }
    int scanDataSize() const { return m_expectedScanPoints; }
    // Polls of the trigger waits; tests shorten them.
    void setTriggerPollLimit(int polls) { m_triggerPollLimit = polls; }

public Q_SLOTS:
    void processReply() override;
    void onReplyAvailable(QByteArray cmd, QByteArray value);

private:
    void write(const QByteArray &bytes);
    // Writes a follow-up query straight behind a set.
    void writeFollowUpQuery(const QByteArray &key, const QByteArray &query);
    void refuse(const QByteArray &cmd);
    bool isCisHead() const;
    bool isSpectrumScan(const QByteArray &key) const
    {
        return m_spectrumScanCommands.contains(key);
    }
    void startScanStream();
    // Takes the scan values in the buffer; false while more are expected.
    bool consumeScanData();
    // Reads a points reply into the scan size; false when it cannot size the scan.
    bool acceptPointsReply(const QByteArray &key, const QByteArray &reply);
    // The count the present scan settings give; -1 when they are not all known.
    int configuredScanCount(const QByteArray &pointsKey) const;
    void discardRequestedScan(const QByteArray &pointsKey);
    // Logs an invalid reply and retries its command up to three times.
    void rejectReply(const QByteArray &key, const QByteArray &value);
    // Drops a complete scan whose values are not all finite, and retries it.
    void discardBadScan(const QByteArray &key, int scanType);
    void emitChangeSignal(const QByteArray &key, const QByteArray &value);
    void startTriggeredScan(RgaMode mode, int triggerMode, int waitMs);
    bool waitForTriggerState(bool arming);
    void queueQueryUnlessPending(const QByteArray &mnemonic);
    QByteArray queryLine(const QByteArray &mnemonic) const;

    QByteArrayList m_fullStatusCommands;
    QByteArrayList m_spectrumScanCommands;
    QByteArrayList m_scanPointsCommands;
    QByteArrayList m_qmfTuneCommands;
    QByteArrayList m_textReplyCommands;
    QByteArrayList m_ioSettingsCommands;
    QByteArrayList m_analogOutputCommands;
    QByteArrayList m_eventRegisterCommands;
    QByteArrayList m_conditionRegisterCommands;
    QByteArrayList m_statusCommands;
    QByteArrayList m_indexedRegisterCommands;
    QByteArrayList m_cisParameterCommands;
    QByteArray m_eventEnableMarker;
    QByteArray m_startupMarker;
    QByteArray m_ioSettingsMarker;
    bool m_fullStatusQueued = false;

    int m_lastScanType = 0;
    int m_receivedValueCount = 0;
    int m_invalidReplyRetries = 0;
    QByteArray m_lastInvalidReplyCmd;
    int m_triggerPollLimit = 1000;
    bool m_sending = false;
};
