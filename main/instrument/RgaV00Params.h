#pragma once

#include "instrument/RgaParams.h"

// Parameter set of a series V00 RGA, keyed by its two-letter mnemonics.
class RgaV00Params : public RgaParams
{
    Q_OBJECT

public:
    explicit RgaV00Params(QObject *parent = nullptr);

    static constexpr int Rtti = 101;
    int rtti() const override { return Rtti; }

    QString id() const override;
    int massRange() const override;
    int initialMass() const override;
    int finalMass() const override;
    int stepsPerAmu() const override;
    int noiseFloor() const override;
    double scanRate() const override;
    int electronEnergy() const override;
    double emissionCurrent() const override;
    int ionEnergy() const override;
    int focusVoltage() const override;
    int cemVoltage() const override;
    int cemStoredVoltage() const override;
    double cemStoredGain() const override;
    int cemStoredMass() const override { return 28; }
    bool cemOption() const override;
    double dcOffset() const override;
    double dcSlope() const override;
    double rfOffset() const override;
    double rfSlope() const override;
    int ceValue() const override;
    int singleMassReading() const override;
    double totalPressure() const override;
    double ppSensitivity() const override;
    double tpSensitivity() const override;
    double cisParameter(int index) const override;
    int cisParameter5() const override;
    void clearQmfTuning() override;
    void clearTotalPressure() override;
    void clearReadings() override;
    void storePpSensitivity(double sensitivity) override;
    void storeTpSensitivity(double sensitivity) override;
    QString statusErrorTexts(const QByteArray &mnemonic, int value) const override;

    int statusErrorByte() const;
    int rs232ErrorByte() const;
};
