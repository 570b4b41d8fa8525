#pragma once

#include "Archive.h"
#include "TextStyle.h"

class CHead;
class CUnits;

// The configuration record of a spectral scan (analog, histogram or library)
// with the earlier software's spectrum chart settings. The main program reads
// data points, masses, points per AMU, noise floor, CEM flag and the schedule.
class TESSEL_EXPORT CAnalogData : public CObject
{
    TESSEL_DECLARE_SERIAL(CAnalogData)

public:
    CAnalogData(int graphType, CUnits *units, CHead *head);
    CAnalogData();
    ~CAnalogData() override;
    void Serialize(CArchive &ar) override;
    void StoringRgaFile(CArchive &ar);
    void ReadingRgaFile(CArchive &ar);

    void SetDefaults();
    void SetDependentVariables();
    void SetXAxisTicks();
    void UnitsChanged();
    int ComputeSingleScanTime();
    // A copy sharing units and head; it belongs to the caller.
    CAnalogData *Clone();

    int GetCemIsPresentFlag();
    int GetCemIsOnFlag();
    float GetRGAMaxPressure() { return rgaMaxPressure; }
    float GetRGAMinPressure() { return rgaMinPressure; }
    CHead *GetHead() { return head; }
    void SetHead(CHead *value) { head = value; }
    void SetVersionNumber(int version) { fileVersion = version; }
    int IsInitialized() { return initialized; }
    void SetInitialized(int value) { initialized = value; }

    using TextStyle = ::TextStyle;

    // Members in stream order.
    CUnits *units = nullptr; // the document's units record, not owned
    qint32 graphType = 0;
    qint32 dataPoints = 0;
    qint32 startMass = 0;
    qint32 stopMass = 0;
    float pressureAxisMax = 0.0f;
    float pressureAxisMin = 0.0f;
    qint32 noiseFloor = 0;
    qint32 cemFlag = 0;
    qint32 axisScale = 0;
    qint32 pointsPerAmu = 0;
    float factor = 0.0f;
    qint32 optionValue = 0;
    qint32 valueList[10] = {};
    CString name;
    qint32 nameValue = 0;
    float singleScanTime = 0.0f;
    qint32 numberOfScans = 0;
    qint32 scheduleMode = 0;
    qint32 scheduleOption = 0;
    float interval = 0.0f;
    qint32 intervalUnit = 0;
    qint32 chartColour2 = 0;
    TextStyle textStyles[5] = {};
    quint16 textStyle2Word = 0; // stored after text style 2
    qint32 textStyle2Value = 0; // stored after text style 2
    char massAxisTitle[50] = {};
    char pressureAxisTitle[50] = {};
    char chartTitle[100] = {};
    qint32 valuePairs[3][2] = {};
    qint32 chartSetting1 = 0;
    qint32 chartSetting2 = 0;
    float pressureAxisStep = 0.0f;
    qint32 chartSetting3 = 0;
    float massAxisStep = 0.0f;
    qint32 massAxisMinorTicks = 0;
    qint32 chartSettings4[24] = {};
    qint32 chartColour1 = 0;
    qint32 chartSetting5 = 0;
    qint32 bufferPoints = 0;
    char libraryTitle[50] = {};
    float chartFactor = 0.0f;
    qint32 chartColour3 = 0;
    qint32 chartSetting6 = 0;
    qint32 chartSetting7 = 0;
    qint32 totalPressureFlag = 0;
    float rgaMaxPressure = 0.0f;
    float rgaMinPressure = 0.0f;
    qint32 headNotEcuType2 = 0;
    qint32 headMaxMass = 0;
    CHead *head = nullptr; // the document's head, not owned
    qint32 chartSetting8 = 0;
    qint32 chartSetting9 = 0;
    float pressureLevel = 0.0f;
    qint32 chartSetting10 = 0;
    qint32 initialized = 0;
    qint32 displayFlag1 = 0;
    qint32 displayFlag2 = 0;
    qint32 spareValue1 = 0;
    qint32 spareValue2 = 0;
    float spareLevels[5] = {};
    CString texts[5];

    // Not in the stream.
    qint32 fileVersion = 0;
    qint32 internalValues[2] = {};
    qint32 scanFileVersion[3] = {};

private:
    // The one stream layout, both directions.
    void exchangeMembers(CArchive &ar);
};
