/*
 * Keeps the settings of an analog, bargraph or library scan chart, gives them defaults and moves
 * them to and from an archive. SetDefaults picks the mass range from the head and graph type, then
 * has SetDependentVariables derive the point counts, the pressure step and the mass ticks. Code
 * that changes the range, the points per amu or the pressure limits must call
 * SetDependentVariables again. Loading does not: derived values are taken from the archive as
 * stored. Units and head may both be null.
 */
#include "AnalogData.h"

#include "Head.h"
#include "MfcConstants.h"
#include "ProgramSettings.h"
#include "Units.h"

#include <cmath>
#include <cstring>

TESSEL_IMPLEMENT_SERIAL(CAnalogData, CObject, 1)

namespace {
// The control-unit type whose heads scan from mass 0 at high resolution.
constexpr int highResolutionEcu = 2;

// SetDefaults copies this using the size of the member array, so the two must keep the same
// length.
constexpr qint32 defaultChartSettings4[24] = {3, 3, 1, 3, 2, 0, 0, 3, 2, 0, 0, 0,
                                              0, 0, 3, 2, 0, 0, 3, 2, 0, 0, 0, 0};

// Subtracts as unsigned so that extreme limits wrap instead of overflowing a signed int, which is
// undefined: -2147483648 minus 1 gives 2147483647.
qint32 wrapSub(qint32 a, qint32 b)
{
    return qint32(quint32(a) - quint32(b));
}
} // namespace

CAnalogData::CAnalogData()
    : fileVersion(ProgramSettings::instance().defaultFileVersion)
{
}

// Does not call SetDefaults, so the mass range, titles and the initialized mark are still to be
// set by the caller.
CAnalogData::CAnalogData(int graphType, CUnits *units, CHead *head)
    : units(units)
    , graphType(graphType)
    , rgaMaxPressure(1.0e12f)
    , rgaMinPressure(-1.0e12f)
    , head(head)
    , fileVersion(ProgramSettings::instance().defaultFileVersion)
{
    // These are copies taken now; a later change to the head does not reach them. Type 2 gives 0
    // in headNotEcuType2, other types give 1.
    if (head) {
        headNotEcuType2 = head->ecuType != highResolutionEcu ? 1 : 0;
        headMaxMass = head->maxHeadMass;
    }
}

CAnalogData::~CAnalogData() = default;

void CAnalogData::Serialize(CArchive &ar)
{
    if (ar.IsStoring())
        StoringRgaFile(ar);
    else
        ReadingRgaFile(ar);
}

void CAnalogData::StoringRgaFile(CArchive &ar)
{
    // exchangeMembers follows the archive's own direction, so without this check a loading archive
    // would overwrite the record here.
    if (ar.IsLoading())
        ar.fail(CArchiveException::NotStoring);
    exchangeMembers(ar);
}

void CAnalogData::ReadingRgaFile(CArchive &ar)
{
    if (ar.IsStoring())
        ar.fail(CArchiveException::NotLoading);
    exchangeMembers(ar);
    // Only an exact 1 counts as initialized, while the display flags accept any non-zero value: a
    // stored 2 becomes 0 here but 1 in the two below.
    initialized = initialized == 1 ? 1 : 0;
    displayFlag1 = displayFlag1 != 0 ? 1 : 0;
    displayFlag2 = displayFlag2 != 0 ? 1 : 0;
}

// One list serves both directions, so reading and writing cannot drift apart. Its order and the
// member types are the file format: adding, dropping or moving a line shifts everything after it
// and makes existing files unreadable.
void CAnalogData::exchangeMembers(CArchive &ar)
{
    ar.exchangeObject(units);
    ar.exchange(graphType);
    ar.exchange(dataPoints);
    ar.exchange(startMass);
    ar.exchange(stopMass);
    ar.exchange(pressureAxisMax);
    ar.exchange(pressureAxisMin);
    ar.exchange(noiseFloor);
    ar.exchange(cemFlag);
    ar.exchange(axisScale);
    ar.exchange(pointsPerAmu);
    ar.exchange(factor);
    ar.exchange(optionValue);
    ar.exchangeArray(valueList);
    ar.exchange(name);
    ar.exchange(nameValue);
    ar.exchange(singleScanTime);
    ar.exchange(numberOfScans);
    ar.exchange(scheduleMode);
    ar.exchange(scheduleOption);
    ar.exchange(interval);
    ar.exchange(intervalUnit);
    ar.exchange(chartColour2);
    for (int i = 0; i < 5; ++i) {
        textStyles[i].exchange(ar);
        // Two extra values sit in the stream between the second and third text styles.
        if (i == 1) {
            ar.exchange(textStyle2Word);
            ar.exchange(textStyle2Value);
        }
    }
    ar.exchangeText(massAxisTitle);
    ar.exchangeText(pressureAxisTitle);
    ar.exchangeText(chartTitle);
    for (auto &pair : valuePairs)
        ar.exchangeArray(pair);
    ar.exchange(chartSetting1);
    ar.exchange(chartSetting2);
    ar.exchange(pressureAxisStep);
    ar.exchange(chartSetting3);
    ar.exchange(massAxisStep);
    ar.exchange(massAxisMinorTicks);
    ar.exchangeArray(chartSettings4);
    ar.exchange(chartColour1);
    ar.exchange(chartSetting5);
    ar.exchange(bufferPoints);
    ar.exchangeText(libraryTitle);
    ar.exchange(chartFactor);
    ar.exchange(chartColour3);
    ar.exchange(chartSetting6);
    ar.exchange(chartSetting7);
    ar.exchange(totalPressureFlag);
    ar.exchange(rgaMaxPressure);
    ar.exchange(rgaMinPressure);
    ar.exchange(headNotEcuType2);
    ar.exchange(headMaxMass);
    ar.exchangeObject(head);
    ar.exchange(chartSetting8);
    ar.exchange(chartSetting9);
    ar.exchange(pressureLevel);
    ar.exchange(chartSetting10);
    ar.exchange(initialized);
    ar.exchange(displayFlag1);
    ar.exchange(displayFlag2);
    ar.exchange(spareValue1);
    ar.exchange(spareValue2);
    ar.exchangeArray(spareLevels);
    ar.exchangeArray(texts);
}

// Needs graphType set beforehand. Members not named here, such as name and texts, keep their
// values.
void CAnalogData::SetDefaults()
{
    // Stored unscaled whatever the units are; UnitsChanged is what multiplies them.
    pressureAxisMax = 1.0e-5f;
    pressureAxisMin = 1.0e-10f;
    noiseFloor = 2;
    cemFlag = 0;
    axisScale = 1;
    factor = 1.0f;
    optionValue = 1;
    valueList[4] = -1;
    numberOfScans = 2;
    scheduleMode = MFC::SCH_CONTINUOUS;
    scheduleOption = 0;
    interval = 60.0f;
    intervalUnit = MFC::SCH_TIME_SECONDS;
    chartColour2 = 0xD3D3D3;
    const TextStyle styles[5] = {{"Arial", 8, 1, 11},
                                 {"Arial", 8, 1, 11},
                                 {"Arial", 8, 0, 11},
                                 {"Arial", 8, 1, 11},
                                 {"Arial", 10, 1, 1}};
    std::memcpy(textStyles, styles, sizeof textStyles);
    textStyle2Word = 1;
    textStyle2Value = 1;
    setText(massAxisTitle, "mass");
    valuePairs[0][0] = 12;
    valuePairs[1][0] = 1;
    valuePairs[2][0] = 0;
    chartSetting1 = 1;
    chartSetting2 = 1;
    chartSetting3 = 4;
    chartSetting5 = 4;
    chartSetting7 = 1;
    chartSetting8 = 0;
    chartSetting9 = 0;
    std::memcpy(chartSettings4, defaultChartSettings4, sizeof chartSettings4);
    chartColour1 = 0x588D63;
    totalPressureFlag = 0;

    // Without a head the record is set up as for an ordinary one.
    if (head && head->GetECUtype() == highResolutionEcu) {
        // With 350 points per amu, masses 0 to 6 make 2101 points; the ordinary 1 to 65 at 10 make
        // 641.
        startMass = 0;
        stopMass = 6;
        pointsPerAmu = 350;
    } else {
        startMass = 1;
        stopMass = 65;
        pointsPerAmu = 10;
    }

    // Runs after the head's choice because it overrides it: a bargraph keeps the range but drops
    // to one point per amu, and a library replaces both.
    switch (graphType) {
    case MFC::GTYPE_ANALOG:
        chartSetting6 = 14;
        setText(chartTitle, "Analog Scan");
        break;
    case MFC::GTYPE_HISTOGRAM:
        pointsPerAmu = 1;
        setText(chartTitle, "Bargraph Scan");
        chartFactor = 0.33f;
        chartColour3 = 0xFF0000;
        chartSetting10 = 9;
        break;
    case MFC::GTYPE_LIBRARY:
        pressureLevel = 9.0e-6f;
        startMass = 1;
        stopMass = 150;
        pointsPerAmu = 1;
        chartFactor = 0.33f;
        chartColour3 = 0x0000FF;
        setText(chartTitle, "Library");
        setText(libraryTitle, "");
        break;
    default:
        break;
    }

    // Must follow the range and graph type choices above, since it computes from them.
    SetDependentVariables();
    initialized = 1;
}

void CAnalogData::SetDependentVariables()
{
    // The extra 1 counts both end points. Other graph types than the three below leave
    // bufferPoints as it was.
    dataPoints = qint32(quint32(wrapSub(stopMass, startMass)) * quint32(pointsPerAmu) + 1u);
    if (graphType == MFC::GTYPE_ANALOG)
        bufferPoints = dataPoints;
    else if (graphType == MFC::GTYPE_HISTOGRAM || graphType == MFC::GTYPE_LIBRARY)
        bufferPoints = 1;
    // A linear tenth of the range: the default limits give about 1e-6.
    pressureAxisStep = (pressureAxisMax - pressureAxisMin) / 10.0f;
    // Without units the title stays as it is.
    if (units)
        setText(pressureAxisTitle, units->labelText());
    SetXAxisTicks();
}

// Counts masses with both ends included. Masses 1 to 65 give 65, and 65 / 20 cut to 3 means a step
// of 3 with 2 minor ticks. Reversed limits give a span of zero or less and take the first branch.
void CAnalogData::SetXAxisTicks()
{
    const qint32 span = qint32(quint32(wrapSub(stopMass, startMass)) + 1u);
    const double whole = std::trunc(double(float(span) / 20.0f));
    if (span <= 11) {
        massAxisStep = 1.0f;
        massAxisMinorTicks = 9;
    } else if (span < 30) {
        // Spans from 12 to 19 would cut to a step of 0, so the step is fixed here. From 30 up the
        // quotient is at least 1.
        massAxisStep = 1.0f;
        massAxisMinorTicks = 0;
    } else {
        massAxisStep = float(whole);
        massAxisMinorTicks = qint32(whole) - 1;
    }
}

// Scales in place, so each call multiplies again: with a factor of 100, 1e-5 becomes 1e-3 and then
// 0.1. The axis title is left to SetDependentVariables.
void CAnalogData::UnitsChanged()
{
    if (!units)
        return;
    const float f = units->GetTorrToPartialUnitsFactor();
    pressureAxisMax *= f;
    pressureAxisMin *= f;
    pressureAxisStep *= f;
    pressureLevel *= f;
}

// The scan time is a fixed 3, not worked out from the mass range. An interval of 1 is raised to 3,
// while 60 stays.
int CAnalogData::ComputeSingleScanTime()
{
    singleScanTime = 3.0f;
    if (interval < 3.0f)
        interval = 3.0f;
    return 1;
}

CAnalogData *CAnalogData::Clone()
{
    auto *copy = new CAnalogData;
    // Saved because the assignment below overwrites it: the clone keeps the program's default file
    // version, not the source's, and its scanFileVersion is cleared. The caller owns the returned
    // object.
    const qint32 ownFileVersion = copy->fileVersion;
    *copy = *this;
    copy->fileVersion = ownFileVersion;
    std::memset(copy->scanFileVersion, 0, sizeof copy->scanFileVersion);
    return copy;
}

// No head, or any answer from it other than 1, counts as 0.
int CAnalogData::GetCemIsPresentFlag()
{
    return head && head->GetCemIsPresentFlag() == 1 ? 1 : 0;
}

// Asks the head at each call and does not look at the stored cemFlag.
int CAnalogData::GetCemIsOnFlag()
{
    return head && head->GetCemIsOnFlag() == 1 ? 1 : 0;
}
