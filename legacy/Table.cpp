/*
 * Holds the settings of up to ten gas entries with their schedule and chart axes, reads and writes
 * them through an archive, and derives the scan time and axis ranges from them. Users' choices sit
 * in entries; UpdateActiveTableEntries packs the switched-on ones into activeEntries, the list
 * that the scan time, lowest speed and alarm scaling work on. The units and head objects are
 * shared pointers that this code never deletes. SetDependentVariables has to follow any change to
 * the active count, units label or pressure axis, because it refreshes the values copied or
 * computed from them.
 */
#include "Table.h"

#include "Head.h"
#include "MfcConstants.h"
#include "ProgramSettings.h"
#include "TesselGlobal.h"
#include "Units.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TESSEL_IMPLEMENT_SERIAL(CTableData, CObject, 1)
TESSEL_IMPLEMENT_SERIAL(CTable, CObject, 1)

namespace {
constexpr qint32 traceColourDefaults[10] = {4, 1, 2, 3, 0, 9, 8, 13, 14, 5};
constexpr qint32 chartSettings4Defaults[25] = {4, 3, 3, 1, 3, 2, 0, 0, 3, 2, 0, 0, 0,
                                               0, 1, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0};

// The source may fill its whole array without a terminator, so strnlen stops at size and never
// reads past the end.
void copyText(char *to, const char *from, int size)
{
    setText(to, size, QByteArrayView(from, qsizetype(strnlen(from, size_t(size)))));
}

// The size n is deduced from both arrays, so copying between fields of different lengths does not
// compile.
template<int n>
void copyText(char (&to)[n], const char (&from)[n])
{
    copyText(to, from, n);
}

// Both limits count as inside the range, and a value outside is replaced by otherwise, not moved
// to the nearest limit. With 0, 100 and 10, a value of 100 stays but 250 becomes 10.
qint32 keptIn(qint32 value, qint32 low, qint32 high, qint32 otherwise)
{
    return value < low || value > high ? otherwise : value;
}
} // namespace

CTableData::CTableData() = default;

CTableData::CTableData(CUnits *units)
    : units(units)
{
}

CTableData::~CTableData() = default;

// One sequence of exchanges serves both loading and storing, so the order of these lines is the
// record layout; moving, adding or dropping one makes existing records unreadable. Only a load
// goes on to the repairs at the end.
void CTableData::Serialize(CArchive &ar)
{
    ar.exchange(entryNumber);
    ar.exchange(mass);
    ar.exchangeText(gasName);
    ar.exchange(noiseFloor);
    ar.exchange(onFlag);
    ar.exchange(factor);
    ar.exchange(cemFlag);
    ar.exchange(alarmExtremeLow);
    ar.exchange(alarmLow);
    ar.exchange(alarmHigh);
    ar.exchange(alarmExtremeHigh);
    ar.exchangeText(lowText);
    ar.exchangeText(extremeLowText);
    ar.exchangeText(highText);
    ar.exchangeText(extremeHighText);
    ar.exchangeText(normalText);
    ar.exchangeArray(stateFlags);
    ar.exchangeObject(units);
    ar.exchange(spareValue1);
    ar.exchange(spareValue2);
    ar.exchange(spareValue3);
    ar.exchange(massOffset);
    ar.exchange(spareValue4);
    ar.exchange(spareLevel1);
    ar.exchangeArray(spareLevels);
    ar.exchangeArray(texts);
    if (!ar.IsLoading())
        return;
    // Values read from a record are brought back into range before use. For example, a massOffset
    // of 30 becomes 0, while 25 is kept.
    spareValue1 = keptIn(spareValue1, 0, 100, 10);
    spareValue2 = keptIn(spareValue2, 0, 1, 0);
    spareValue3 = keptIn(spareValue3, 0, 1, 0);
    massOffset = keptIn(massOffset, 0, 25, 0);
    // The level just read is discarded for this constant, yet it still has to be exchanged above
    // to keep the stream in step.
    spareLevel1 = 1.0e-6f;
}

// Resets the entry's settings but leaves entryNumber and units alone, so the owner must set those
// itself, as CTable does.
void CTableData::SetDefaults()
{
    mass = 1;
    gasName[0] = '\0';
    // Clearing the whole array, not just its first byte, leaves no remains of a longer earlier
    // name behind the terminator.
    std::memset(gasName, 0, sizeof gasName);
    noiseFloor = 3;
    onFlag = 0;
    factor = 1.0f;
    cemFlag = 0;
    alarmExtremeLow = 0.0f;
    alarmLow = 1.0e-5f;
    alarmHigh = 2.5e-4f;
    alarmExtremeHigh = 3.8e-4f;
    setText(lowText, "LOW      ");
    setText(extremeLowText, "EXTREME LOW");
    setText(highText, "HIGH");
    setText(extremeHighText, "EXTREME HIGH");
    setText(normalText, "NORMAL     ");
    const qint32 flags[5] = {0, 1, 1, 1, 1};
    std::memcpy(stateFlags, flags, sizeof stateFlags);
    spareValue1 = 10;
    spareValue2 = 0;
    spareValue3 = 0;
    massOffset = 0;
    spareLevel1 = 1.0e-6f;
}

// Copies the units pointer, not the units object. The target keeps its own massOffset,
// spareValue4, spareLevels and texts; Clone resets the same four members, so the two lists must be
// kept in agreement.
CTableData &CTableData::operator=(const CTableData &other)
{
    if (this == &other)
        return *this;
    entryNumber = other.entryNumber;
    mass = other.mass;
    copyText(gasName, other.gasName);
    noiseFloor = other.noiseFloor;
    onFlag = other.onFlag;
    factor = other.factor;
    cemFlag = other.cemFlag;
    alarmExtremeLow = other.alarmExtremeLow;
    alarmLow = other.alarmLow;
    alarmHigh = other.alarmHigh;
    alarmExtremeHigh = other.alarmExtremeHigh;
    copyText(lowText, other.lowText);
    copyText(extremeLowText, other.extremeLowText);
    copyText(highText, other.highText);
    copyText(extremeHighText, other.extremeHighText);
    copyText(normalText, other.normalText);
    std::memcpy(stateFlags, other.stateFlags, sizeof stateFlags);
    spareValue1 = other.spareValue1;
    spareValue2 = other.spareValue2;
    spareValue3 = other.spareValue3;
    spareLevel1 = other.spareLevel1;
    units = other.units;
    return *this;
}

// Multiplies the alarm levels in place, so they must be in Torr beforehand, and a second call
// scales them again. With a factor of 1.33322, an alarmHigh of 2.5e-4 becomes about 3.33e-4.
// Without units nothing changes.
void CTableData::UnitsChanged()
{
    if (!units)
        return;
    const float f = units->GetTorrToPartialUnitsFactor();
    for (float *v : {&alarmExtremeLow, &alarmLow, &alarmHigh, &alarmExtremeHigh, &spareLevel1})
        *v *= f;
}

// Leaves units and head null; a load through exchangeMembers then has to supply both, or it
// reports a failure.
CTable::CTable()
    : fileVersion(ProgramSettings::instance().defaultFileVersion)
{
}

// Sets the four RGA limits and the default trace colours here because SetDefaults does not touch
// them; it even takes its trace colours from the array filled below. The other settings stay zero
// until SetDefaults or a load.
CTable::CTable(CUnits *units, CHead *head)
    : units(units)
    , rgaMaxPressure(1.0e12f)
    , rgaMinPressure(-0.01f)
    , rgaMinTime(1.0f)
    , rgaMaxTime(1000.0f)
    , head(head)
    , fileVersion(ProgramSettings::instance().defaultFileVersion)
{
    // Each entry holds the units pointer itself, since CTableData::UnitsChanged scales through its
    // own pointer and not the table's.
    for (int i = 0; i < entryCount; ++i) {
        activeEntries[i].units = units;
        entries[i].units = units;
    }
    std::memcpy(defaultTraceColours, traceColourDefaults, sizeof defaultTraceColours);
}

CTable::~CTable() = default;

// Loops use this in place of the raw count, because activeEntryCount is a public member that may
// hold anything: 12 gives 10 and -1 gives 0.
int CTable::activeCount() const
{
    return std::clamp(activeEntryCount, 0, entryCount);
}

// Both entry lists come before the table's own members, active entries first, and each list is
// stored in full whatever the active count is.
void CTable::Serialize(CArchive &ar)
{
    for (CTableData &entry : activeEntries)
        entry.Serialize(ar);
    for (CTableData &entry : entries)
        entry.Serialize(ar);
    if (ar.IsStoring())
        StoringRgaFile(ar);
    else
        ReadingRgaFile(ar);
}

void CTable::StoringRgaFile(CArchive &ar)
{
    exchangeMembers(ar);
}

// The range repairs run only after the whole record is read. A spareValues[3] of 25, for instance,
// falls back to 8, while 2 and 20 are both accepted.
void CTable::ReadingRgaFile(CArchive &ar)
{
    exchangeMembers(ar);
    spareValues[0] = keptIn(spareValues[0], 0, 1, 0);
    spareValues[1] = keptIn(spareValues[1], 0, 100, 10);
    spareValues[2] = keptIn(spareValues[2], 0, 1, 0);
    spareValues[3] = keptIn(spareValues[3], 2, 20, 8);
    spareValues[4] = keptIn(spareValues[4], 0, 4, 1);
    spareLevel1 = 1.0e-6f;
}

// Shared by storing and loading, so the two directions cannot drift apart. The order of the lines
// is the stream format and must not change.
void CTable::exchangeMembers(CArchive &ar)
{
    // Taken before the exchange, so that a failure reports where the field begins and not where
    // reading stopped.
    const qint64 unitsOffset = ar.offset();
    ar.exchangeObject(units);
    if (ar.IsLoading() && !units)
        ar.fail(CArchiveException::MissingObject, unitsOffset);
    const qint64 countOffset = ar.offset();
    ar.exchange(activeEntryCount);
    // Every walk over the active entries trusts this count.
    if (ar.IsLoading() && (activeEntryCount < 0 || activeEntryCount > entryCount))
        ar.fail(CArchiveException::BadCount, countOffset);
    ar.exchange(axisScale);
    ar.exchange(pressureAxisMax);
    ar.exchange(pressureAxisMin);
    ar.exchange(timeAxisMin);
    ar.exchange(timeAxisMax);
    ar.exchange(singleScanTime);
    ar.exchange(numberOfScans);
    ar.exchange(scheduleMode);
    ar.exchange(scheduleOption);
    ar.exchange(interval);
    ar.exchange(intervalUnit);
    ar.exchange(samplePeriod);
    ar.exchange(timeAxisPoints);
    ar.exchange(backgroundDataMode);
    ar.exchange(chartColour1);
    for (int i = 0; i < 4; ++i)
        textStyles[i].exchange(ar);
    ar.exchangeText(tableTitle);
    ar.exchangeText(trendTitle);
    ar.exchangeText(annunciatorTitle);
    ar.exchange(chartColour2);
    ar.exchange(chartColour3);
    ar.exchange(chartSetting1);
    // The nine styles are not contiguous in the stream: titles and chart settings lie between the
    // first four, the next two and the last three. Joining the loops would shift every field after
    // them.
    textStyles[4].exchange(ar);
    textStyles[5].exchange(ar);
    ar.exchange(textStyle6Word);
    ar.exchange(chartSetting2);
    for (int i = 6; i < 9; ++i)
        textStyles[i].exchange(ar);
    ar.exchangeText(timeAxisTitle);
    ar.exchangeText(pressureAxisTitle);
    ar.exchangeText(note1);
    ar.exchangeArray(traceColours);
    ar.exchangeArray(traceList2);
    ar.exchangeArray(traceList3);
    ar.exchange(pressureAxisStep);
    ar.exchangeArray(chartSettings3);
    ar.exchange(timeAxisStep);
    ar.exchangeArray(chartSettings4);
    ar.exchange(timeFormat);
    ar.exchange(timeAxisSetting);
    ar.exchange(entryCountCopy);
    ar.exchange(chartSetting5);
    ar.exchange(chartFactor);
    ar.exchange(chartSetting6);
    ar.exchangeText(note2);
    ar.exchangeArray(chartSettings7);
    ar.exchangeArray(traceValues);
    ar.exchangeArray(chartSettings8);
    ar.exchange(cemEntryCount);
    ar.exchange(totalPressureFlag);
    ar.exchangeArray(defaultTraceColours);
    ar.exchange(rgaMaxPressure);
    ar.exchange(rgaMinPressure);
    ar.exchange(rgaMinTime);
    ar.exchange(rgaMaxTime);
    const qint64 headOffset = ar.offset();
    ar.exchangeObject(head);
    if (ar.IsLoading() && !head)
        ar.fail(CArchiveException::MissingObject, headOffset);
    ar.exchangeArray(chartSettings9);
    ar.exchange(alarmSoundFile);
    ar.exchangeArray(spareValues);
    ar.exchange(spareLevel1);
    ar.exchangeArray(spareLevels);
    ar.exchangeArray(texts);
}

// Gives a table with one active entry, nitrogen at mass 28, and both entry lists alike. The units
// pointer should be set beforehand, because the pressure axis title is taken from it near the end.
void CTable::SetDefaults()
{
    activeEntryCount = 1;
    axisScale = 0;
    pressureAxisMax = 1.0e-5f;
    pressureAxisMin = 0.0f;
    singleScanTime = 1.0f;
    numberOfScans = 2;
    scheduleMode = MFC::SCH_CONTINUOUS;
    scheduleOption = 0;
    interval = 1.0f;
    intervalUnit = MFC::SCH_TIME_SECONDS;
    samplePeriod = 1.0f;
    timeAxisPoints = 301;

    // Entry numbers start at 1 and are set here because the entry's own SetDefaults leaves them
    // alone. The assignment then carries number, settings and units pointer over to the second
    // list.
    for (int i = 0; i < entryCount; ++i) {
        activeEntries[i].entryNumber = i + 1;
        activeEntries[i].SetDefaults();
        entries[i] = activeEntries[i];
    }
    // The first entry is switched on in both lists, which matches the activeEntryCount of 1 set
    // above; a later UpdateActiveTableEntries gives the same result.
    for (CTableData *entry : {&activeEntries[0], &entries[0]}) {
        entry->mass = 28;
        setText(entry->gasName, "Nitrogen");
        entry->onFlag = 1;
    }

    cemEntryCount = 0;
    backgroundDataMode = 1;
    chartColour1 = 0xD3D3D3;
    const TextStyle styles[9] = {{"Arial", 10, 1, 0}, {"Arial", 10, 5, 0},  {"Arial", 10, 3, 1},
                                 {"Arial", 10, 3, 1}, {"Arial", 7, 0, 11},  {"Arial", 8, 1, 14},
                                 {"Arial", 10, 0, 11}, {"Arial", 10, 1, 14}, {"Arial", 9, 1, 0}};
    std::memcpy(textStyles, styles, sizeof textStyles);
    setText(tableTitle, "Table Scan");
    setText(trendTitle, "P vs T Scan");
    setText(annunciatorTitle, "Annunciator Panel");
    chartColour2 = 0x588D63;
    chartColour3 = 0xD3D3D3;
    chartSetting1 = 4;
    textStyle6Word = 1;
    chartSetting2 = 1;
    setText(timeAxisTitle, "Time");
    setText(note1, "");
    timeAxisMin = 0.0f;
    timeAxisMax = float(timeAxisPoints);
    std::memcpy(traceColours, defaultTraceColours, sizeof traceColours);
    std::memset(traceList2, 0, sizeof traceList2);
    std::memset(traceList3, 0, sizeof traceList3);
    const qint32 settings3[3] = {4, 1, 1};
    std::memcpy(chartSettings3, settings3, sizeof chartSettings3);
    timeAxisStep = 10.0f;
    std::memcpy(chartSettings4, chartSettings4Defaults, sizeof chartSettings4);
    timeFormat = 4;
    timeAxisSetting = 0;
    chartSetting5 = 512000;
    chartFactor = 0.5f;
    chartSetting6 = 0;
    setText(note2, "");
    const qint32 traces[8] = {0, 4, 1, 12, 9, 12, 12, 12};
    std::memcpy(traceValues, traces, sizeof traceValues);
    const qint32 settings8[3] = {0, 3, 0};
    std::memcpy(chartSettings8, settings8, sizeof chartSettings8);
    totalPressureFlag = 0;
    std::memset(chartSettings9, 0, sizeof chartSettings9);

    // The sound file lies beside the library's own file.
    const QByteArray ownPath = Tessel::libraryFilePath().toLocal8Bit().left(100);
    const qsizetype slash = ownPath.lastIndexOf('/');
    // The directory is kept with its slash, so "/a/b.so" gives "/a/Alarm.wav". When no slash is
    // found, the bare file name is used.
    alarmSoundFile = (slash < 0 ? QByteArray() : ownPath.left(slash + 1)) + "Alarm.wav";

    // Has to come after the active count and pressure limits are set. With limits of 0 and 1.0e-5
    // it yields an axis step of 1.0e-6.
    SetDependentVariables();
    const qint32 spares[5] = {0, 10, 0, 8, 1};
    std::memcpy(spareValues, spares, sizeof spareValues);
    spareLevel1 = 1.0e-6f;
}

// The pressure axis is split into ten steps. Without units the previous axis title stays in place.
void CTable::SetDependentVariables()
{
    entryCountCopy = activeEntryCount;
    if (units)
        setText(pressureAxisTitle, units->labelText());
    pressureAxisStep = (pressureAxisMax - pressureAxisMin) / 10.0f;
}

// Scales the pressure axis and pressure limits in place and then both entry lists, so the stored
// values must be in Torr when it is called. The time limits are no pressures and stay as they are.
void CTable::UnitsChanged()
{
    if (units) {
        const float f = units->GetTorrToPartialUnitsFactor();
        for (float *v : {&pressureAxisMax, &pressureAxisMin, &pressureAxisStep, &rgaMaxPressure,
                         &rgaMinPressure})
            *v *= f;
    }
    for (CTableData &entry : activeEntries)
        entry.UnitsChanged();
    for (CTableData &entry : entries)
        entry.UnitsChanged();
}

// Rebuilds the active list from scratch, keeping the order of entries. If only the second and
// fifth are on, they land in slots 0 and 1 with entryNumber 2 and 5, and the count becomes 2.
void CTable::UpdateActiveTableEntries()
{
    int active = 0;
    cemEntryCount = 0;
    for (int i = 0; i < entryCount; ++i) {
        if (!entries[i].onFlag)
            continue;
        activeEntries[active] = entries[i];
        // Records the position in entries, counted from 1, so an active entry can be traced back
        // after packing.
        activeEntries[active].entryNumber = i + 1;
        if (activeEntries[active].cemFlag)
            ++cemEntryCount;
        ++active;
    }
    activeEntryCount = active;
    // Slots past the count keep their old contents but are switched off, so no stale entry looks
    // active.
    for (int i = active; i < entryCount; ++i)
        activeEntries[i].onFlag = 0;
}

void CTable::ConfigureTimeAxis()
{
    // The timed interval must replace the sample period first, since the point count and span
    // below are worked out from it.
    if (scheduleMode == MFC::SCH_TIMED)
        samplePeriod = interval;
    if (samplePeriod >= 10.0f)
        timeAxisPoints = 11;
    timeAxisMin = 0.0f;
    timeAxisSetting = 0;
    // There is one interval fewer than there are points: 301 points at 1 second span 300 seconds
    // and get the hh:mm:ss format.
    const float span = float(timeAxisPoints - 1) * samplePeriod;
    const char *title;
    if (span < 5.0f) {
        timeFormat = 0;
        // Short spans are shown in milliseconds, so 301 points at 0.01 seconds give a maximum of
        // 3000.
        timeAxisMax = span * 1000.0f;
        title = "Time (milliseconds)";
    } else {
        if (span < 2000.0f) {
            timeFormat = 1;
            title = "Time (hh:mm:ss)";
        } else {
            timeFormat = 2;
            title = "Time (hh:mm)";
        }
        // In the formats with hours the maximum is only ever raised, so a wider axis already set
        // is kept.
        if (span > timeAxisMax)
            timeAxisMax = span;
    }
    setText(timeAxisTitle, title);
    timeAxisStep = (timeAxisMax - timeAxisMin) / 10.0f;
}

// Adds up the head's time for each active entry, rounds the sum up to whole seconds and stores it
// as both scan time and sample period. The return value is 1 in either case and tells nothing
// about success.
int CTable::ComputeSingleScanTime()
{
    // Without a head there is no timing table to compute from.
    if (!head)
        return 1;
    float sum = 0.0f;
    int switches = 0;
    const int count = activeCount();
    for (int i = 0; i < count; ++i) {
        float t = 0.0f;
        head->ComputeSinglePointScanTime(&t, activeEntries[i].noiseFloor);
        sum += t;
        if (activeEntries[i].cemFlag != activeEntries[0].cemFlag)
            ++switches;
    }
    // The extra time is added once, however many entries use another detector than the first;
    // flags of 0, 1, 1 count two but still add 0.75.
    if (switches > 0)
        sum += 0.75f;
    double total = sum;
    // Keeps some room between the sum and the rounded time. A sum of 2.5 gives 3, but 2.95 lies
    // within 0.08 of 3, so it is raised to 3.95 and gives 4.
    if (std::ceil(total) - total < 0.08)
        total += 1.0;
    const float result = float(std::trunc(total + 1.0));
    singleScanTime = result;
    samplePeriod = result;
    return 1;
}

// Finds the smallest noiseFloor among the active entries that are switched on, and returns 999 if
// there are none.
int CTable::GetLowestSpeed()
{
    int lowest = 999;
    bool found = false;
    const int count = activeCount();
    for (int i = 0; i < count; ++i) {
        if (activeEntries[i].onFlag && (!found || activeEntries[i].noiseFloor < lowest)) {
            lowest = activeEntries[i].noiseFloor;
            found = true;
        }
    }
    return lowest;
}

// Takes over only the units pointer, scan schedule, axis scale and active entries. The entries
// list, axis limits, titles, chart settings and head of the target remain its own.
CTable &CTable::operator=(const CTable &other)
{
    if (this == &other)
        return *this;
    units = other.units;
    activeEntryCount = other.activeEntryCount;
    axisScale = other.axisScale;
    singleScanTime = other.singleScanTime;
    numberOfScans = other.numberOfScans;
    scheduleMode = other.scheduleMode;
    scheduleOption = other.scheduleOption;
    interval = other.interval;
    intervalUnit = other.intervalUnit;
    samplePeriod = other.samplePeriod;
    for (int i = 0; i < entryCount; ++i)
        activeEntries[i] = other.activeEntries[i];
    return *this;
}

CTable *CTable::Clone()
{
    // Uses the copy constructor because the assignment operator covers only part of the members.
    auto *copy = new CTable(*this);
    copy->fileVersion = ProgramSettings::instance().defaultFileVersion;
    // The entries are copied as their assignment copies them: what it leaves
    // out keeps a new entry's values.
    for (CTableData *list : {copy->activeEntries, copy->entries}) {
        for (int i = 0; i < entryCount; ++i) {
            CTableData &entry = list[i];
            entry.massOffset = 0;
            entry.spareValue4 = 0;
            std::memset(entry.spareLevels, 0, sizeof entry.spareLevels);
            for (CString &t : entry.texts)
                t.clear();
        }
    }
    return copy;
}
