#pragma once

#include "instrument/DeviceParams.h"

// Parameter set of an RGA: the named accessors that each series answers
// from its own mnemonics.
class RgaParams : public DeviceParams
{
    Q_OBJECT

public:
    explicit RgaParams(QObject *parent = nullptr);

    static constexpr int Rtti = 100;
    int rtti() const override { return Rtti; }
    void settingsReport(QStringList &lines) const override;

    virtual QString id() const = 0;
    virtual int massRange() const = 0;
    virtual int initialMass() const = 0;
    virtual int finalMass() const = 0;
    virtual int stepsPerAmu() const = 0;
    virtual int noiseFloor() const { return -1; }
    virtual double scanRate() const { return -1.0; }
    virtual int electronEnergy() const = 0;
    virtual double emissionCurrent() const = 0;
    virtual int ionEnergy() const = 0;
    virtual int focusVoltage() const = 0;
    virtual int cemVoltage() const = 0;
    virtual int cemStoredVoltage() const = 0;
    virtual double cemStoredGain() const = 0;
    virtual int cemStoredMass() const = 0;
    virtual bool cemOption() const = 0;
    virtual double dcOffset() const = 0;
    virtual double dcSlope() const = 0;
    virtual double rfOffset() const = 0;
    virtual double rfSlope() const = 0;
    virtual int ceValue() const = 0;
    // The raw single-mass reading, a little-endian 32-bit ion current.
    virtual int singleMassReading() const = 0;
    virtual double totalPressure() const = 0;
    virtual double ppSensitivity() const = 0;
    virtual double tpSensitivity() const = 0;
    virtual double tpSensitivityOffset() const { return 0.0; }
    virtual double cisParameter(int index) const = 0;
    virtual int cisParameter5() const = 0;
    virtual void clearQmfTuning() = 0;
    virtual void clearTotalPressure() = 0;
    virtual void clearReadings() { }
    virtual void storePpSensitivity(double) { }
    virtual void storeTpSensitivity(double) { }
    virtual void clearTemperatures() { }
    virtual void clearIoReadings() { }
    virtual QString deviceName() const { return QString(); }
    virtual int rtdStatus() const { return 0; }
    virtual double rtdTemperature() const { return -1000.0; }
    virtual double probeTemperature() const { return -1000.0; }
    virtual bool triggerScanEnabled() const { return false; }
    virtual int triggerScanMode() const { return 0; }
    virtual bool softwareTriggerEnabled() const { return false; }
    virtual int softwareTriggerMode() const { return 0; }
    virtual int softwareTriggerState() const { return 0; }
    virtual bool softwareTriggerFired() const { return false; }
    // The keys of a status or error register value, joined by "|".
    virtual QString statusErrorTexts(const QByteArray &mnemonic, int value) const = 0;
    // The ionizer settings of a closed-ion-source mode (3: the present ones).
    virtual void cisModeSettings(int mode, int &electronEnergy, int &ionEnergy, int &focusVoltage,
                                 double &emissionCurrent) const;

    QString rtdStatusText() const;

protected:
    bool isCisHead() const;
    // The first four bytes of a raw reading; false when there are fewer.
    bool rawReading(const QByteArray &mnemonic, qint32 &reading) const;
    double cisSensitivity() const;
    static int cisModeFrom(double storedValue);
};
