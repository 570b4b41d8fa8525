#pragma once

#include "core/SwEnums.h"
#include "instrument/CommandTable.h"
#include "instrument/RgaDevice.h"

#include <QByteArrayList>
#include <QMap>

// Driver of the series V00 RGAs: the two-letter command protocol with its
// text and binary replies, status and error bytes, scans and parameters.
class RgaV00 : public RgaDevice
{
    Q_OBJECT

public:
    RgaV00(const QString &model, QIODevice **port, int &rgaMode, QObject *parent = nullptr);

    int rtti() const override { return SW::RgaSeries_V00; }

    // The closed-ion-source table when cis is set, else the standard table.
    static const CommandTable &commandTableFor(bool cis);
    // The mnemonics of one parameter group (0 to 6); an unknown group gets
    // an empty list, which is kept.
    static QByteArrayList commandsInCategory(int group);
    // Every group's list joined in ascending group order, built on first use.
    static const QByteArrayList &allCommands();
    // Commands a hardware-control script may not use.
    static const QByteArrayList &restrictedCommands();
    // Commands sent without parsing an argument.
    static const QByteArrayList &noArgumentCommands();

    void clearReplyBuffer() override;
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
    void setEmissionCurrent(double milliAmps) override;
    void setCemVoltage(int volts) override;
    void setCemStoredGain(double gain) override;
    void setCemStoredVoltage(int volts) override;
    void setElectronEnergy(int eV) override;
    void setFocusVoltage(int volts) override;
    void setIonEnergy(int eV) override;
    void startDegas(int minutes) override;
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
    void requestFullStatus() override;
    void queryId() override;
    void queryTotalPressure() override;
    void queryStatus() override;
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

    bool validateReply(const QByteArray &cmd, const QByteArray &value);
    // Resets the instrument and sends command again (queued: it waits in
    // the queue already).
    void resetAndRetry(const QByteArray &command, bool queued = false);
    void handleStatusReply(const QByteArray &cmd, int value);
    void queryCisParameter(int n);
    void setCisParameter(int n, double value);

protected Q_SLOTS:
    void processReply() override;
    void onReplyAvailable(QByteArray cmd, QByteArray value);

protected:
    bool sendableWhileDegassing(const QByteArray &cmd) const override { return cmd == "dg0"; }

private:
    // The number a set line stands for, as its range is checked.
    double setValue(const QByteArray &mnemonic, const QByteArray &argument,
                    const CmdInfo &info) const;
    void write(const QByteArray &bytes);
    void writeQuery(const QByteArray &mnemonic);
    void refuse(const QByteArray &cmd);
    bool isCisHead() const;
    void handleUnexpectedBytes();
    // Reads a points reply into the scan size; false when it cannot size the scan.
    bool acceptPointsReply(const QByteArray &mnemonic, const QByteArray &value);
    void discardRequestedScan(const QByteArray &pointsMnemonic);
    void startScanStream();
    // Takes the scan values in the buffer; false while more are expected.
    bool consumeScanData();
    void emitParameterSignal(const QByteArray &cmd, const QByteArray &value);

    QByteArrayList m_binaryReplies;
    QByteArrayList m_statusList;
    QByteArrayList m_factoryTuneList;
    QByteArrayList m_fullStatusList;
    int m_lastScanType = 0;
    int m_pointsReceived = 0;
    int m_invalidRetries = 0;
    QByteArray m_retriedCommand;
};
