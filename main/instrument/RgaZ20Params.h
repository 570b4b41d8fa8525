#pragma once

#include "instrument/RgaParams.h"

// Parameter set of a series Z20 RGA, keyed by its tree mnemonics. The
// instrument's address and logins never go into JSON.
class RgaZ20Params : public RgaParams
{
    Q_OBJECT

public:
    explicit RgaZ20Params(QObject *parent = nullptr);

    int rtti() const override { return 102; }

    QString id() const override;
    int massRange() const override;
    int initialMass() const override;
    int finalMass() const override;
    int stepsPerAmu() const override;
    double scanRate() const override;
    int electronEnergy() const override;
    double emissionCurrent() const override;
    int ionEnergy() const override;
    int focusVoltage() const override;
    int cemVoltage() const override;
    int cemStoredVoltage() const override;
    double cemStoredGain() const override;
    int cemStoredMass() const override;
    bool cemOption() const override;
    double dcOffset() const override;
    double dcSlope() const override;
    double rfOffset() const override;
    double rfSlope() const override;
    int ceValue() const override { return 1; }
    int singleMassReading() const override;
    double totalPressure() const override;
    double ppSensitivity() const override;
    double tpSensitivity() const override;
    double tpSensitivityOffset() const override;
    double cisParameter(int index) const override;
    int cisParameter5() const override;
    void clearQmfTuning() override;
    void clearTotalPressure() override;
    void clearReadings() override;
    void clearTemperatures() override;
    void clearIoReadings() override;
    QString deviceName() const override;
    int rtdStatus() const override;
    double rtdTemperature() const override;
    double probeTemperature() const override;
    bool triggerScanEnabled() const override;
    int triggerScanMode() const override;
    bool softwareTriggerEnabled() const override;
    int softwareTriggerMode() const override;
    int softwareTriggerState() const override;
    bool softwareTriggerFired() const override;
    QString statusErrorTexts(const QByteArray &mnemonic, int value) const override;

    // The key of the flange-temperature reading: the auxiliary command when
    // it is set and held, else "ADC:TEMP:PROBE".
    QByteArray probeKey() const;

private:
    int truncatedDouble(const QByteArray &mnemonic, double defaultValue) const;
};
