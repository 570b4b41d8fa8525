/*
 * Holds the leak test configuration: it exchanges the settings with an archive, fills in defaults
 * and derives the scan time, time axis and labels. Loading runs exchangeMembers and then
 * SetDependentVariables, which rebuilds what depends on the units, gas and pressure limits.
 * ConfigureTimeAxis first has ComputeSingleScanTime ask the head for a scan duration, then sizes
 * the axis from the resulting sample period. The units and head pointers are shared by these
 * steps, and a load reports an error if either is null.
 */
#include "LeakData.h"

#include "Head.h"
#include "MfcConstants.h"
#include "ProgramSettings.h"
#include "Units.h"

#include <QString>

#include <cmath>
#include <cstring>

TESSEL_IMPLEMENT_SERIAL(CLeakData, CObject, 1)

namespace {
// SetDefaults copies sizeof chartSettings3 bytes from here, so the element count must match that
// member.
constexpr qint32 defaultChartSettings3[25] = {4, 3, 3, 1, 3, 2, 0, 0, 3, 2, 0, 0, 0,
                                              0, 1, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0};
} // namespace

CLeakData::CLeakData()
    : fileVersion(ProgramSettings::instance().defaultFileVersion)
{
}

// These four range values are set here and not by SetDefaults, which neither constructor calls.
CLeakData::CLeakData(CUnits *units, CHead *head)
    : units(units)
    , head(head)
    , rgaMaxPressure(1.0e12f)
    , rgaMinPressure(-0.01f)
    , rgaMinTime(0)
    , rgaMaxTime(1)
    , fileVersion(ProgramSettings::instance().defaultFileVersion)
{
}

CLeakData::~CLeakData() = default;

void CLeakData::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        StoringRgaFile(ar);
    } else {
        ReadingRgaFile(ar);
        // Runs after the whole record is read, because it replaces the stored pressure axis title
        // and step and builds the gas label, which is not in the stream.
        SetDependentVariables();
    }
}

void CLeakData::StoringRgaFile(CArchive &ar)
{
    exchangeMembers(ar);
}

void CLeakData::ReadingRgaFile(CArchive &ar)
{
    exchangeMembers(ar);
}

// One list serves both directions, so reading and writing cannot drift apart. The order and types
// are the file layout: inserting, removing or moving an exchange makes existing files read wrongly
// from that point on.
void CLeakData::exchangeMembers(CArchive &ar)
{
    // The offset is noted before each pointer is read, so a missing object is reported where its
    // entry begins and not after it.
    const qint64 unitsOffset = ar.offset();
    ar.exchangeObject(units);
    const qint64 headOffset = ar.offset();
    ar.exchangeObject(head);
    // The title, the gas label and the scan time are made from these.
    if (ar.IsLoading() && !units)
        ar.fail(CArchiveException::MissingObject, unitsOffset);
    if (ar.IsLoading() && !head)
        ar.fail(CArchiveException::MissingObject, headOffset);
    ar.exchange(mass);
    ar.exchangeText(gasName);
    ar.exchange(noiseFloor);
    ar.exchange(factor);
    ar.exchange(cemFlag);
    ar.exchange(axisScale);
    ar.exchange(pressureAxisMax);
    ar.exchange(pressureAxisMin);
    ar.exchange(scheduleMode);
    ar.exchange(scheduleOption);
    ar.exchange(interval);
    ar.exchange(intervalUnit);
    ar.exchange(singleScanTime);
    ar.exchange(samplePeriod);
    ar.exchange(timeAxisPoints);
    ar.exchange(alarmExtremeLow);
    ar.exchange(alarmLow);
    ar.exchange(alarmHigh);
    ar.exchange(alarmExtremeHigh);
    ar.exchange(audioReference);
    ar.exchangeText(lowText);
    ar.exchangeText(extremeLowText);
    ar.exchangeText(highText);
    ar.exchangeText(extremeHighText);
    ar.exchangeText(normalText);
    ar.exchangeArray(stateFlags);
    ar.exchange(timeAxisMin);
    ar.exchange(timeAxisMax);
    ar.exchangeArray(stateValues);
    ar.exchangeArray(valueList1);
    ar.exchangeArray(valueList2);
    ar.exchangeArray(valueList3);
    ar.exchangeArray(traceValues);
    for (int i = 0; i < 7; ++i) {
        textStyles[i].exchange(ar);
        // The fourth style carries two extra values directly behind it, ahead of the fifth style.
        if (i == 3) {
            ar.exchange(textStyle4Word);
            ar.exchange(textStyle4Value);
        }
    }
    ar.exchangeText(timeAxisTitle);
    ar.exchangeText(pressureAxisTitle);
    ar.exchangeText(chartTitle);
    ar.exchangeArray(chartSettings1);
    ar.exchange(pressureAxisStep);
    ar.exchange(chartSetting2);
    ar.exchange(timeAxisStep);
    ar.exchangeArray(chartSettings3);
    ar.exchange(timeFormat);
    ar.exchange(timeAxisSetting);
    ar.exchange(chartSetting7);
    ar.exchange(chartSetting4);
    ar.exchange(chartSetting5);
    ar.exchange(chartSetting8);
    ar.exchange(chartFactor);
    ar.exchange(chartSetting6);
    ar.exchange(rgaMaxPressure);
    ar.exchange(rgaMinPressure);
    ar.exchange(rgaMinTime);
    ar.exchange(rgaMaxTime);
    ar.exchange(level1);
    ar.exchange(level2);
    ar.exchange(levelFlag);
    ar.exchange(levelValue1);
    ar.exchange(levelValue2);
    ar.exchange(alarmSoundFile);
    ar.exchange(storedFlag);
    ar.exchangeArray(spareValues);
    ar.exchangeArray(spareLevels);
    ar.exchangeArray(texts);
}

// Resets the settings but leaves units, head and the rga ranges alone. The alarm levels rise in
// order from 0 through 5e-7 and 5e-6 to 8e-6, all below the axis maximum of 1e-5.
void CLeakData::SetDefaults()
{
    mass = 4;
    setText(gasName, "Helium");
    noiseFloor = 3;
    factor = 1.0f;
    cemFlag = 0;
    axisScale = 0;
    pressureAxisMax = 1.0e-5f;
    pressureAxisMin = 0.0f;
    scheduleMode = MFC::SCH_CONTINUOUS;
    scheduleOption = 0;
    interval = 1.0f;
    intervalUnit = MFC::SCH_TIME_SECONDS;
    singleScanTime = 0.1f;
    samplePeriod = 0.1f;
    timeAxisPoints = 600;
    alarmExtremeLow = 0.0f;
    alarmLow = 5.0e-7f;
    alarmHigh = 5.0e-6f;
    alarmExtremeHigh = 8.0e-6f;
    audioReference = 1.0e-7f;
    setText(lowText, "LOW");
    setText(extremeLowText, "EXTREME LOW");
    setText(highText, "HIGH");
    setText(extremeHighText, "EXTREME HIGH");
    setText(normalText, "NORMAL");
    const qint32 flags[5] = {0, 1, 1, 1, 1};
    // Each of these copies takes its size from the destination, so the local array must have as
    // many elements as the member.
    std::memcpy(stateFlags, flags, sizeof stateFlags);
    timeAxisMin = 0.0f;
    // Relies on timeAxisPoints being set above, which makes the initial maximum 600.
    // ConfigureTimeAxis later replaces it with a span computed from the sample period.
    timeAxisMax = float(timeAxisPoints);
    const qint32 values[5] = {0, 4, 1, 12, 9};
    std::memcpy(stateValues, values, sizeof stateValues);
    std::memset(valueList1, 0, sizeof valueList1);
    std::memset(valueList2, 0, sizeof valueList2);
    std::memset(valueList3, 0, sizeof valueList3);
    const qint32 traces[8] = {0, 4, 1, 12, 9, 12, 12, 12};
    std::memcpy(traceValues, traces, sizeof traceValues);
    const TextStyle styles[7] = {{"Arial", 9, 1, 0},  {"Arial", 9, 1, 0xD3D3D3},
                                 {"Arial", 7, 0, 11}, {"Arial", 8, 1, 11},
                                 {"Arial", 10, 0, 11}, {"Arial", 10, 1, 11},
                                 {"Arial", 10, 1, 1}};
    std::memcpy(textStyles, styles, sizeof textStyles);
    textStyle4Word = 1;
    textStyle4Value = 1;
    setText(timeAxisTitle, "time");
    setText(chartTitle, "Leak Test");
    const qint32 settings1[5] = {4, 0, 0, 1, 1};
    std::memcpy(chartSettings1, settings1, sizeof chartSettings1);
    chartSetting2 = 4;
    std::memcpy(chartSettings3, defaultChartSettings3, sizeof chartSettings3);
    timeFormat = 4;
    timeAxisSetting = 0;
    chartSetting7 = 0x588D63;
    chartSetting4 = 4;
    chartSetting5 = 1;
    chartSetting8 = 512000;
    chartFactor = 0.5f;
    chartSetting6 = 0;
    level1 = 1.0e-4f;
    level2 = 1.0e-7f;
    levelFlag = 1;
    levelValue1 = 0;
    levelValue2 = 0;
    alarmSoundFile = "Alarm.wav";
    std::memset(spareValues, 0, sizeof spareValues);
    std::memset(spareLevels, 0, sizeof spareLevels);
    // Needs the gas name, mass and pressure limits assigned above; with these defaults it yields
    // the label "Helium (4)" and an axis step of 1e-6.
    SetDependentVariables();
    storedFlag = 1;
}

// Call this again after changing the gas, the mass, the pressure limits or the units, since the
// results are kept as copies.
void CLeakData::SetDependentVariables()
{
    // Without units the stored title stays.
    if (units)
        setText(pressureAxisTitle, units->labelText());
    // Ten divisions over the pressure range.
    pressureAxisStep = (pressureAxisMax - pressureAxisMin) / 10.0f;
    const QByteArray label = QString::asprintf("%s (%i)", gasName, mass).toLatin1();
    setText(gasLabel, label);
}

// Multiplies the values in place, so they must be in Torr on entry, and a second call would scale
// them again. The step is scaled along with the limits and so stays a tenth of the range. The axis
// title is not touched here; SetDependentVariables sets it.
void CLeakData::UnitsChanged()
{
    if (!units)
        return;
    const float f = units->GetTorrToPartialUnitsFactor();
    for (float *v : {&pressureAxisMax, &pressureAxisMin, &pressureAxisStep, &alarmExtremeLow,
                     &alarmLow, &alarmHigh, &alarmExtremeHigh, &audioReference, &rgaMaxPressure,
                     &rgaMinPressure})
        *v *= f;
}

// Without a head the earlier scan time and sample period stay in force, and the result is 1 in
// either case.
int CLeakData::ComputeSingleScanTime()
{
    // Without a head there is no timing table to compute from.
    if (!head)
        return 1;
    float t = 0.0f;
    head->ComputeSinglePointScanTime(&t, noiseFloor);
    singleScanTime = t;
    // A timed schedule keeps its interval and sample period unless one scan takes longer than the
    // interval. With noise floor 0 a scan takes about 2.41, so an interval of 1.0 is raised to
    // 2.41, as is the sample period. Other modes sample as fast as the head can scan.
    if (scheduleMode == MFC::SCH_TIMED) {
        if (t > interval) {
            interval = t;
            samplePeriod = t;
        }
    } else {
        samplePeriod = t;
    }
    return 1;
}

// With the default 600 points, noise floor 3 and continuous mode, the sample period is about
// 0.2507, the span 150.4, the maximum 150 and the step 15, labelled in hh:mm:ss.
void CLeakData::ConfigureTimeAxis()
{
    // Must come first, because it may change the samplePeriod that the span is computed from.
    ComputeSingleScanTime();
    timeAxisMin = 0.0f;
    timeAxisSetting = 0;
    const float span = float(timeAxisPoints) * samplePeriod;
    const char *title;
    if (span < 1.0f) {
        timeFormat = 0;
        // Below one second the axis counts milliseconds: 20 points at about 0.0231 seconds span
        // 0.462, giving a maximum of 462.
        timeAxisMax = std::trunc(span * 1000.0f);
        title = "time (milliseconds)";
    } else {
        timeAxisMax = std::trunc(span);
        // Tests the untruncated span; exactly 2000 seconds already uses hh:mm. The axis maximum
        // remains in seconds for both formats.
        if (span < 2000.0f) {
            timeFormat = 1;
            title = "time (hh:mm:ss)";
        } else {
            timeFormat = 2;
            title = "time (hh:mm)";
        }
    }
    setText(timeAxisTitle, title);
    // Computed last, from the truncated maximum, so ten steps cover the axis exactly as shown and
    // not the raw span.
    timeAxisStep = (timeAxisMax - timeAxisMin) / 10.0f;
}
