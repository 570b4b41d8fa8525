#pragma once

#include "Archive.h"

#include <QList>

// The instrument head record of a legacy document: the analyzer head the
// document was made for, its fixed timing table and sensitivity limits. Its
// version number is the version of the whole file.
class TESSEL_EXPORT CHead : public CObject
{
    TESSEL_DECLARE_SERIAL(CHead)

public:
    CHead();
    ~CHead() override;
    void Serialize(CArchive &ar) override;

    virtual int GetHeadIsPresentFlag();
    // Writes the head's state as text into buffer, at most size - 1 characters
    // and a terminator; returns 1 (0 when nothing could be written).
    virtual int GetHeadStatusText(char *buffer, int size);
    virtual int GetECUtype();
    virtual float GetPartPresSensFact();

    // Scan durations in seconds from the timing table; each returns 1.
    int ComputeAnalogScanTime(float *result, int startMass, int stopMass, int noiseFloor,
                              int pointsPerAmu);
    int ComputeHistogramScanTime(float *result, int startMass, int stopMass, int noiseFloor);
    int ComputeSinglePointScanTime(float *result, int noiseFloor);

    // Whether a sensitivity factor is too high, or too low, for this head.
    int IsSensitivityHigh(int selector, float factor);
    int IsSensitivityLow(int selector, float factor);

    int GetMinHeadMass();
    int GetMinPointsPerAmu();
    int GetMaxPointsPerAmu();
    int GetMaxHeadMass() { return maxHeadMass; }

    void ReadPresets();
    void WritePresets() { }

    // Raises CRgaException(code) when exception reporting is on.
    void Exception(int code);

    float GetPresetFilamentCurrent() { return filamentCurrent; }
    void PresetFilamentCurrent(float value) { filamentCurrent = value; }
    int GetPresetCemVoltage() { return cemVoltage; }
    void PresetCemVoltage(int value) { cemVoltage = value; }
    int GetCemGainMass() { return cemGainMass; }
    void SetCemGainMass(int value) { cemGainMass = value; }
    float GetTotPresSensFactor() { return totPresSensFactor; }
    float GetCemGain() { return cemGain; }
    int GetDefaultElectronEnergy() { return defaultElectronEnergy; }
    float GetDefaultEmissionCurrent() { return defaultEmissionCurrent; }
    int GetDefaultFocusVoltage() { return defaultFocusVoltage; }
    int GetDefaultIonizer() { return defaultIonizer; }
    float GetDefaultTotPressSF() { return defaultTotPressSF; }
    float GetDefaultPartPressSF() { return defaultPartPressSF; }
    int &GetPresetIonEnergy(int i) { return presetIonEnergy[i]; }
    int &GetPresetElectronEnergy(int i) { return presetElectronEnergy[i]; }
    int &GetPresetFocusVoltage(int i) { return presetFocusVoltage[i]; }
    float &GetPresetEmissionCurrrent(int i) { return presetEmissionCurrent[i]; }
    int GetFilamentIsOnFlag() { return filamentOn; }
    int GetSingleFilamentFlag() { return singleFilament; }
    int GetNoFilamentFlag() { return noFilament; }
    int GetCemIsOnFlag() { return cemOn; }
    int GetCemIsPresentFlag() { return cemPresent; }
    int GetComPortNumber() { return comPortNumber; }
    unsigned GetPortNumber() { return unsigned(comPortNumber); }
    int GetOperatingMode() { return operatingMode; }
    void SetOperatingMode(int mode) { operatingMode = mode; }
    void SetFilamentWarningOff(int value) { filamentWarningOff = value; }
    int GetFilamentOffWarning() { return filamentWarningOff; }
    long GetVersionNumber() { return versionNumber; }
    void KeepSilence(int value) { keepSilence = value; }
    void EnableReset(int value) { resetEnabled = value; }
    void SetCallBackMessage(unsigned value) { callBackMessage = value; }

    // Members; the stored ones are marked.
    qint64 firstValue = 0;
    float filamentCurrent = 1.0f; // mA
    qint32 cemVoltage = 1000;     // V
    qint32 cemGainMass = 28;      // stored
    float totPresSensFactor = 1e-5f;  // stored
    float partPresSensFactor = 1e-4f; // stored
    float cemGain = 1e6f;
    qint32 savedCemState = 0; // stored, the CEM-on flag when serialised
    qint32 focusVoltage = 90;
    qint32 electronEnergy = 70;
    qint32 ionEnergyHigh = 1;
    qint32 defaultElectronEnergy = 70;
    float defaultEmissionCurrent = 1.0f;
    qint32 defaultFocusVoltage = 90;
    qint32 defaultIonizer = 1;
    float defaultTotPressSF = 0.01f;
    float defaultPartPressSF = 0.1f;
    int presetIonEnergy[4] = {0, 0, 0, 0};
    int presetElectronEnergy[4] = {0, 0, 0, 0};
    int presetFocusVoltage[4] = {0, 0, 0, 0};
    float presetEmissionCurrent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    qint32 timing[12] = {1350, 675, 270, 135, 85, 30, 15, 7, 2, 10, 7, 2};
    qint32 filamentOn = 0;
    qint32 singleFilament = 0;
    qint32 noFilament = 0;
    qint32 cemOn = 0;
    qint32 cemPresent = 0;
    qint32 maxHeadMass = 100;  // amu
    qint32 comPortNumber = 0;  // stored
    qint32 operatingMode = 4;  // stored, 0..4
    qint32 filamentWarningOff = 1;
    qint32 exceptionReporting = 0;
    qint32 headPresent = 0;
    float simulatedFloat = 0.0f; // stored by the simulated head only
    qint32 simulatedInt = 0;     // stored by the simulated head only
    qint32 ecuType = 3;          // stored, 0..2 after reading
    qint32 highResFactor = 1;
    qint32 highResMultiplier = 35;
    qint32 versionNumber = 5; // stored, the file version
    qint32 storedInts[2] = {0, 0};                 // stored by CHead
    float simulatedFloats[2] = {0.0f, 0.0f};       // stored by the simulated head only
    float storedFloats[3] = {0.0f, 0.0f, 0.0f};    // stored by both forms
    CString texts[5];                              // stored
    qint32 keepSilence = 1;
    qint32 resetEnabled = 1;
    qint64 spareValues[2] = {0, 0};
    quint32 callBackMessage = 0;

protected:
    // Items 1 to 6 of both stream forms.
    void exchangeLeadingItems(CArchive &ar);
    // Operating mode and control-unit type back into their ranges.
    void repairRanges();
    // The element of the timing table for a noise floor, clamped to 0..7.
    int timingFor(int noiseFloor) const;
};

// The same class under the name the main program knows it by.
using CRGAHead = CHead;

// A simulated head, with its own stream form.
class TESSEL_EXPORT CRGADummyHead : public CHead
{
    TESSEL_DECLARE_SERIAL(CRGADummyHead)

public:
    CRGADummyHead();
    ~CRGADummyHead() override;
    void Serialize(CArchive &ar) override;
    int GetHeadStatusText(char *buffer, int size) override;

    // The simulator's own values, neither read nor written otherwise.
    qint32 dummyInts1[3] = {1, 65, 10};
    float dummyFloats1[3] = {1046.9376f, -10.24f, -0.07f};
    qint32 dummyInt2 = 125;
    qint64 dummyLong = 1;
    qint32 dummyInts3[5] = {641, 70, 641, 0, 10};
    float dummyFloats2[2] = {1e-5f, 1e-5f};
    qint32 dummyInts4[3] = {1, -1, 1};
    QList<qint32> pending;
    qint32 dummyLast = 0;
};

// Raised by CHead::Exception when the head reports exceptions.
class TESSEL_EXPORT CRgaException : public CException
{
public:
    explicit CRgaException(int code) : m_code(code) { }
    int code() const { return m_code; }
    const char *what() const noexcept override { return "head exception"; }

private:
    int m_code;
};
