#pragma once

#include "Archive.h"
#include "TextStyle.h"

class CHead;
class CUnits;

// The leak-test configuration of a legacy document: the one mass a leak test
// follows, its schedule and alarms, and the leak-test chart settings. The main
// program reads mass, gas name, noise floor, CEM flag, schedule and alarms.
class TESSEL_EXPORT CLeakData : public CObject
{
    TESSEL_DECLARE_SERIAL(CLeakData)

public:
    CLeakData(CUnits *units, CHead *head);
    ~CLeakData() override;
    void Serialize(CArchive &ar) override;

    void SetDefaults();
    void UnitsChanged();
    int ComputeSingleScanTime();
    void ConfigureTimeAxis();
    void StopAudio() { audioPlaying = 0; }
    int TestAlarms(float) { return 0; }
    float GetRGAMaxPressure() { return rgaMaxPressure; }
    float GetRGAMinPressure() { return rgaMinPressure; }
    int GetRGAMinTime() { return rgaMinTime; }
    int GetRGAMaxTime() { return rgaMaxTime; }
    void SetHead(CHead *value) { head = value; }
    void SetVersionNumber(int version) { fileVersion = version; }

    // Members in stream order.
    CUnits *units = nullptr; // the document's units record, not owned
    CHead *head = nullptr;   // the document's head, not owned
    qint32 mass = 0;
    char gasName[25] = {};
    qint32 noiseFloor = 0;
    float factor = 0.0f;
    qint32 cemFlag = 0;
    qint32 axisScale = 0;
    float pressureAxisMax = 0.0f;
    float pressureAxisMin = 0.0f;
    qint32 scheduleMode = 0;
    qint32 scheduleOption = 0;
    float interval = 0.0f;
    qint32 intervalUnit = 0;
    float singleScanTime = 0.0f;
    float samplePeriod = 0.0f;
    qint32 timeAxisPoints = 0;
    float alarmExtremeLow = 0.0f;
    float alarmLow = 0.0f;
    float alarmHigh = 0.0f;
    float alarmExtremeHigh = 0.0f;
    float audioReference = 0.0f;
    char lowText[25] = {};
    char extremeLowText[25] = {};
    char highText[25] = {};
    char extremeHighText[25] = {};
    char normalText[25] = {};
    qint32 stateFlags[5] = {};
    float timeAxisMin = 0.0f;
    float timeAxisMax = 0.0f;
    qint32 stateValues[5] = {};
    qint32 valueList1[5] = {};
    qint32 valueList2[5] = {};
    qint32 valueList3[5] = {};
    qint32 traceValues[8] = {};
    TextStyle textStyles[7] = {};
    quint16 textStyle4Word = 0; // stored after text style 4
    qint32 textStyle4Value = 0; // stored after text style 4
    char timeAxisTitle[50] = {};
    char pressureAxisTitle[50] = {};
    char chartTitle[100] = {};
    qint32 chartSettings1[5] = {};
    float pressureAxisStep = 0.0f;
    qint32 chartSetting2 = 0;
    float timeAxisStep = 0.0f;
    qint32 chartSettings3[25] = {};
    qint32 timeFormat = 0;
    qint32 timeAxisSetting = 0;
    qint32 chartSetting7 = 0;
    qint32 chartSetting4 = 0;
    qint32 chartSetting5 = 0;
    qint32 chartSetting8 = 0;
    float chartFactor = 0.0f;
    qint32 chartSetting6 = 0;
    float rgaMaxPressure = 0.0f;
    float rgaMinPressure = 0.0f;
    qint32 rgaMinTime = 0;
    qint32 rgaMaxTime = 0;
    float level1 = 0.0f;
    float level2 = 0.0f;
    qint32 levelFlag = 0;
    qint32 levelValue1 = 0;
    qint32 levelValue2 = 0;
    CString alarmSoundFile;
    qint32 storedFlag = 0;
    qint32 spareValues[4] = {};
    float spareLevels[5] = {};
    CString texts[5];

    // Not in the stream.
    char gasLabel[40] = {};
    qint32 fileVersion = 0;
    qint32 audioPlaying = 0;

private:
    CLeakData();
    void StoringRgaFile(CArchive &ar);
    void ReadingRgaFile(CArchive &ar);
    void exchangeMembers(CArchive &ar);
    void SetDependentVariables();
};
