#pragma once

#include "Archive.h"
#include "TextStyle.h"

class CHead;
class CUnits;

// One entry of the table configuration: a gas at one mass with its noise
// floor, detector and alarm levels.
class TESSEL_EXPORT CTableData : public CObject
{
    TESSEL_DECLARE_SERIAL(CTableData)

public:
    CTableData();
    explicit CTableData(CUnits *units);
    CTableData(const CTableData &) = default;
    ~CTableData() override;
    void Serialize(CArchive &ar) override;
    void SetDefaults();
    CTableData &operator=(const CTableData &other);
    void UnitsChanged();

    qint32 entryNumber = 0;
    qint32 mass = 0;
    char gasName[30] = {};
    qint32 noiseFloor = 0;
    qint32 onFlag = 0;
    float factor = 0.0f;
    qint32 cemFlag = 0;
    float alarmExtremeLow = 0.0f;
    float alarmLow = 0.0f;
    float alarmHigh = 0.0f;
    float alarmExtremeHigh = 0.0f;
    char lowText[25] = {};
    char extremeLowText[25] = {};
    char highText[25] = {};
    char extremeHighText[25] = {};
    char normalText[25] = {};
    qint32 stateFlags[5] = {};
    CUnits *units = nullptr; // the document's units record, not owned
    qint32 spareValue1 = 0;
    qint32 spareValue2 = 0;
    qint32 spareValue3 = 0;
    qint32 massOffset = 0; // hundredths of an AMU, 0..25
    qint32 spareValue4 = 0;
    float spareLevel1 = 0.0f;
    float spareLevels[4] = {};
    CString texts[5];
};

// The table configuration of the single-mass views (trend, table, panel):
// up to ten active entries, the schedule and the chart settings. The main
// program reads the active entries and the schedule.
class TESSEL_EXPORT CTable : public CObject
{
    TESSEL_DECLARE_SERIAL(CTable)

public:
    static constexpr int entryCount = 10;

    CTable(CUnits *units, CHead *head);
    ~CTable() override;
    void Serialize(CArchive &ar) override;

    void SetDefaults();
    void SetDependentVariables();
    void UnitsChanged();
    void UpdateActiveTableEntries();
    void ConfigureTimeAxis();
    int ComputeSingleScanTime();
    int GetLowestSpeed();
    CTable &operator=(const CTable &other);
    // A copy sharing units and head; it belongs to the caller.
    CTable *Clone();
    void GetDefaultTraceColors(int **colours) { *colours = defaultTraceColours; }
    float GetRGAMaxPressure() { return rgaMaxPressure; }
    float GetRGAMinPressure() { return rgaMinPressure; }
    float GetRGAMinTime() { return rgaMinTime; }
    float GetRGAMaxTime() { return rgaMaxTime; }
    void SetHead(CHead *value) { head = value; }
    CHead *GetHead() { return head; }
    void SetVersionNumber(int version) { fileVersion = version; }
    void StopAudio() { }
    int TestAlarms(int, float) { return 0; }

    // The active entry count bounded to the entries there are.
    int activeCount() const;

    CTableData activeEntries[entryCount];
    CTableData entries[entryCount];

    // The table's own members in stream order.
    CUnits *units = nullptr; // the document's units record, not owned
    qint32 activeEntryCount = 0;
    qint32 axisScale = 0;
    float pressureAxisMax = 0.0f;
    float pressureAxisMin = 0.0f;
    float timeAxisMin = 0.0f;
    float timeAxisMax = 0.0f;
    float singleScanTime = 0.0f;
    qint32 numberOfScans = 0;
    qint32 scheduleMode = 0;
    qint32 scheduleOption = 0;
    float interval = 0.0f;
    qint32 intervalUnit = 0;
    float samplePeriod = 0.0f;
    qint32 timeAxisPoints = 0;
    qint32 backgroundDataMode = 0;
    qint32 chartColour1 = 0;
    TextStyle textStyles[9] = {};
    char tableTitle[30] = {};
    char trendTitle[30] = {};
    char annunciatorTitle[30] = {};
    qint32 chartColour2 = 0;
    qint32 chartColour3 = 0;
    qint32 chartSetting1 = 0;
    quint16 textStyle6Word = 0;
    qint32 chartSetting2 = 0;
    char timeAxisTitle[50] = {};
    char pressureAxisTitle[50] = {};
    char note1[100] = {};
    qint32 traceColours[10] = {};
    qint32 traceList2[10] = {};
    qint32 traceList3[10] = {};
    float pressureAxisStep = 0.0f;
    qint32 chartSettings3[3] = {};
    float timeAxisStep = 0.0f;
    qint32 chartSettings4[25] = {};
    qint32 timeFormat = 0;
    qint32 timeAxisSetting = 0;
    qint32 entryCountCopy = 0;
    qint32 chartSetting5 = 0;
    float chartFactor = 0.0f;
    qint32 chartSetting6 = 0;
    char note2[30] = {};
    qint32 chartSettings7[3] = {};
    qint32 traceValues[8] = {};
    qint32 chartSettings8[3] = {};
    qint32 cemEntryCount = 0;
    qint32 totalPressureFlag = 0;
    qint32 defaultTraceColours[10] = {};
    float rgaMaxPressure = 0.0f;
    float rgaMinPressure = 0.0f;
    float rgaMinTime = 0.0f;
    float rgaMaxTime = 0.0f;
    CHead *head = nullptr; // the document's head, not owned
    qint32 chartSettings9[3] = {};
    CString alarmSoundFile;
    qint32 spareValues[5] = {};
    float spareLevel1 = 0.0f;
    float spareLevels[4] = {};
    CString texts[5];

    // Not in the stream.
    qint32 fileVersion = 0;

private:
    CTable();
    CTable(const CTable &) = default;
    void StoringRgaFile(CArchive &ar);
    void ReadingRgaFile(CArchive &ar);
    void exchangeMembers(CArchive &ar);
};
