/*
 * Answers questions about a series Z20 RGA from values stored under text mnemonics, behind the
 * interface that RgaParams sets for its subclasses. The inline getters show the path: a helper
 * puts a branch prefix before a suffix, and valueAsBool(), valueAsInt() or valueAsDouble() reads
 * the entry under that key, with a default given for the numbers. The digital I/O line and the
 * relay have parallel groups of limits that differ in the prefix alone. Getters are const, while
 * the clear functions change the set.
 */
#pragma once

#include "instrument/RgaParams.h"

// Parameter set of a series Z20 RGA, keyed by its tree mnemonics. The
// instrument's address and logins never go into JSON.
class RgaZ20Params : public RgaParams
{
    Q_OBJECT

public:
    explicit RgaZ20Params(QObject *parent = nullptr);

    // Identifies the concrete class without a dynamic cast: compare rtti() with RgaZ20Params::Rtti
    // before casting down from RgaParams. The number must differ from that of every other
    // RgaParams subclass.
    static constexpr int Rtti = 102;
    int rtti() const override { return Rtti; }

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
    // Answered as a constant with no mnemonic looked up, so it is 1 whatever the set holds.
    int ceValue() const override { return 1; }
    int singleMassReading() const override;
    double totalPressure() const override;
    double ppSensitivity() const override;
    double tpSensitivity() const override;
    double tpSensitivityOffset() const override;
    // The mnemonics number these parameters from 1 to 5. The fifth also has a getter of its own,
    // which returns an int where this one returns a double.
    double cisParameter(int index) const override;
    int cisParameter5() const override;
    // Of the parameter functions declared here, the five clear functions alone are non-const, so
    // code holding a const RgaZ20Params can read values but not clear them.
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

    double iinOverpressureThreshold() const;
    bool isIinOverpressureEnabled() const;
    double iinLoop() const;
    double iinValue() const;
    bool isIoutEnabled() const;
    double ioutManual() const;
    int ioutSelection() const;
    double vinOverpressureThreshold() const;
    bool isVinOverpressureEnabled() const;
    double vinValue() const;
    bool isVoutEnabled() const;
    double voutManual() const;
    int voutSelection() const;
    int autoScanOffset() const;
    // Check the direction before using gpioValue() as a flag: its -1 for an output line would
    // convert to true.
    int gpioDirection() const;
    // -1 while the line is an output.
    int gpioValue() const;
    double gpioThreshold() const;
    int gpioEventEnable() const;
    int gpioForce() const;
    int relayEventEnable() const;
    int relayForce() const;
    bool isElectrometerAutoCalEnabled() const;
    int scanFilter() const;
    int globalStatus() const;
    double tuneFwhmWidth() const;

    // Limits of the digital I/O line.
    bool isGpioVinHiLimitEnabled() const { return valueAsBool(gpioLimit("VINput:HI:ENable")); }
    // Reads the key "GPIO:LIMits:VINput:HI:VALue", with 0.0 as the default. A result of 0.0 may
    // therefore be a real limit or a missing entry, so look at the matching enable flag as well.
    double gpioVinHiLimit() const { return valueAsDouble(gpioLimit("VINput:HI:VALue"), 0.0); }
    bool isGpioVinLoLimitEnabled() const { return valueAsBool(gpioLimit("VINput:LO:ENable")); }
    double gpioVinLoLimit() const { return valueAsDouble(gpioLimit("VINput:LO:VALue"), 0.0); }
    // One hysteresis serves both the HI and the LO limit of the input voltage; the current and
    // mass groups follow the same pattern.
    double gpioVinHysteresis() const { return valueAsDouble(gpioLimit("VINput:HYSTEResis"), 0.0); }
    bool isGpioIinHiLimitEnabled() const { return valueAsBool(gpioLimit("IINput:HI:ENable")); }
    double gpioIinHiLimit() const { return valueAsDouble(gpioLimit("IINput:HI:VALue"), 0.0); }
    bool isGpioIinLoLimitEnabled() const { return valueAsBool(gpioLimit("IINput:LO:ENable")); }
    double gpioIinLoLimit() const { return valueAsDouble(gpioLimit("IINput:LO:VALue"), 0.0); }
    double gpioIinHysteresis() const { return valueAsDouble(gpioLimit("IINput:HYSTEResis"), 0.0); }
    // Defaults to mass 1, not 0. The HI and LO limits and the hysteresis below sit in the same
    // MASSreading branch as this mass.
    int gpioMassReadingAmu() const { return valueAsInt(gpioLimit("MASSreading:AMU"), 1); }
    bool isGpioMassReadingHiLimitEnabled() const
    {
        return valueAsBool(gpioLimit("MASSreading:HI:ENable"));
    }
    double gpioMassReadingHiLimit() const
    {
        return valueAsDouble(gpioLimit("MASSreading:HI:VALue"), 0.0);
    }
    bool isGpioMassReadingLoLimitEnabled() const
    {
        return valueAsBool(gpioLimit("MASSreading:LO:ENable"));
    }
    double gpioMassReadingLoLimit() const
    {
        return valueAsDouble(gpioLimit("MASSreading:LO:VALue"), 0.0);
    }
    double gpioMassReadingHysteresis() const
    {
        return valueAsDouble(gpioLimit("MASSreading:HYSTEResis"), 0.0);
    }
    // Has no enable flag beside it, unlike the HI and LO limits. The default is 60, so a missing
    // entry does not read as an idle limit of zero.
    int gpioCommIdleLimit() const { return valueAsInt(gpioLimit("COMM:IDLE"), 60); }

    // Limits of the relay.
    bool isRelayVinHiLimitEnabled() const { return valueAsBool(relayLimit("VINput:HI:ENable")); }
    // Same suffix as the GPIO getter but another branch: the key is
    // "RELAY:LIMits:VINput:HI:VALue". A change to a suffix's spelling has to be made in both
    // groups.
    double relayVinHiLimit() const { return valueAsDouble(relayLimit("VINput:HI:VALue"), 0.0); }
    bool isRelayVinLoLimitEnabled() const { return valueAsBool(relayLimit("VINput:LO:ENable")); }
    double relayVinLoLimit() const { return valueAsDouble(relayLimit("VINput:LO:VALue"), 0.0); }
    double relayVinHysteresis() const
    {
        return valueAsDouble(relayLimit("VINput:HYSTEResis"), 0.0);
    }
    bool isRelayIinHiLimitEnabled() const { return valueAsBool(relayLimit("IINput:HI:ENable")); }
    double relayIinHiLimit() const { return valueAsDouble(relayLimit("IINput:HI:VALue"), 0.0); }
    bool isRelayIinLoLimitEnabled() const { return valueAsBool(relayLimit("IINput:LO:ENable")); }
    double relayIinLoLimit() const { return valueAsDouble(relayLimit("IINput:LO:VALue"), 0.0); }
    double relayIinHysteresis() const
    {
        return valueAsDouble(relayLimit("IINput:HYSTEResis"), 0.0);
    }
    // Stored apart from the GPIO mass, so the relay and the I/O line can each watch a different
    // one.
    int relayMassReadingAmu() const { return valueAsInt(relayLimit("MASSreading:AMU"), 1); }
    bool isRelayMassReadingHiLimitEnabled() const
    {
        return valueAsBool(relayLimit("MASSreading:HI:ENable"));
    }
    double relayMassReadingHiLimit() const
    {
        return valueAsDouble(relayLimit("MASSreading:HI:VALue"), 0.0);
    }
    bool isRelayMassReadingLoLimitEnabled() const
    {
        return valueAsBool(relayLimit("MASSreading:LO:ENable"));
    }
    double relayMassReadingLoLimit() const
    {
        return valueAsDouble(relayLimit("MASSreading:LO:VALue"), 0.0);
    }
    double relayMassReadingHysteresis() const
    {
        return valueAsDouble(relayLimit("MASSreading:HYSTEResis"), 0.0);
    }
    int relayCommIdleLimit() const { return valueAsInt(relayLimit("COMM:IDLE"), 60); }

private:
    // The prefix already ends with a colon, so a suffix must start without one. It must also be a
    // zero-terminated string, as the literals passed above are.
    static QByteArray gpioLimit(const char *suffix) { return QByteArray("GPIO:LIMits:") + suffix; }
    static QByteArray relayLimit(const char *suffix)
    {
        return QByteArray("RELAY:LIMits:") + suffix;
    }
    // The default is a double but the result is an int, so a fraction cannot survive the call. Use
    // valueAsDouble() where the fraction matters.
    int truncatedDouble(const QByteArray &mnemonic, double defaultValue) const;
};
