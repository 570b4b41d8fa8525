/*
 * Each fieldsOf overload flattens one record into a list of Field values, and a pointer to another
 * object becomes its stream index through the ObjectIndices the caller supplies. A test hands such
 * a list and an expected list to compareFields, which matches them by position. setField adjusts
 * one expected value beforehand. The order of the appends is therefore the real content here:
 * moving, adding or dropping one shifts every later position. Names play no part in equality, so
 * several members may share one.
 */
#pragma once

// The members of the library's records in stream order, as writer fields, so
// that what the library read can be compared with what the writer wrote.

#include "LegacyWriter.h"

#include "AnalogData.h"
#include "Head.h"
#include "LeakData.h"
#include "Table.h"
#include "Units.h"

#include <QHash>
#include <QTest>

#include <cstring>

namespace LegacyTest {

// Stream indices of the objects a record refers to.
using ObjectIndices = QHash<const void *, quint32>;

// Null maps to 0, the index the writer uses for a null reference. An object absent from the hash
// maps to 0xFFFFFFFF instead, so a pointer to something unexpected can't pass for null. The lookup
// is by address, so the caller must enter the objects that were read before it flattens a record
// that refers to them.
inline quint32 indexOf(const ObjectIndices &indices, const void *object)
{
    return object ? indices.value(object, 0xFFFFFFFFu) : 0;
}

// Takes the bytes up to the first NUL, or the whole buffer when there is none, so a completely
// filled array is not read past its end. Bytes behind the terminator are dropped and never
// compared: an 8-byte buffer holding "Torr", NUL and three leftover bytes gives the 4 bytes
// "Torr".
inline QByteArray fixedText(const char *buffer, size_t size)
{
    return QByteArray(buffer, qsizetype(strnlen(buffer, size)));
}

// Six common integers come first, then four members that depend on the runtime class, then the
// common floats and texts.
inline QList<Field> fieldsOf(const CHead &h)
{
    QList<Field> f = {i32("port", h.comPortNumber),     i32("cemGainMass", h.cemGainMass),
                      i32("savedCemState", h.savedCemState), i32("operatingMode", h.operatingMode),
                      i32("ecuType", h.ecuType),        i32("versionNumber", h.versionNumber)};
    // The test is for exactly this class; a class derived from it would take the other branch.
    // Both branches add four fields, so a wrong choice does not show in the list's size. It shows
    // at index 6, the first field after the six integers, where one branch has a float and the
    // other an integer.
    if (h.GetRuntimeClass() == &CRGADummyHead::runtimeClass) {
        f << f32("simulatedFloat", h.simulatedFloat) << i32("simulatedInt", h.simulatedInt)
          << f32("simulatedFloat1", h.simulatedFloats[0]) << f32("simulatedFloat2", h.simulatedFloats[1]);
    } else {
        f << i32("storedInt1", h.storedInts[0]) << i32("storedInt2", h.storedInts[1])
          << f32("totPresSensFactor", h.totPresSensFactor)
          << f32("partPresSensFactor", h.partPresSensFactor);
    }
    // From here both kinds of head have the same layout again, starting at index 10.
    f << f32("storedFloat1", h.storedFloats[0]) << f32("storedFloat2", h.storedFloats[1])
      << f32("storedFloat3", h.storedFloats[2]);
    for (const CString &t : h.texts)
        f << text("text", t);
    return f;
}

// Gives a flat list of 23 fields with the head reference at index 6. Char arrays go through
// fixedText, while userName and the three texts are passed on directly.
inline QList<Field> fieldsOf(const CUnits &u, const ObjectIndices &indices)
{
    return {
        text("unitsLabel", fixedText(u.unitsLabel, sizeof u.unitsLabel)),
        i32("unitsTotalType", u.unitsTotalType),
        f32("rawDataScaleFactor", u.rawDataScaleFactor),
        f32("backToTorrFactor", u.backToTorrFactor),
        f32("torrToTotalUnitsFactor", u.torrToTotalUnitsFactor),
        f32("totalScaleFactor", u.totalScaleFactor),
        ref("head", indexOf(indices, u.head)),
        f32("spareLevel", u.spareLevel),
        i32("pressRedOn", u.pressRedOn),
        i32("ppmReference", u.ppmReference),
        i32("autoTracking", u.autoTracking),
        i32("unitsPartialType", u.unitsPartialType),
        i32("spareValue", u.spareValue),
        f32("pressRedFactor", u.pressRedFactor),
        f32("userFactor", u.userFactor),
        f32("ppmTotal", u.ppmTotal),
        f32("ppmFullScale", u.ppmFullScale),
        f32("torrToPartialUnitsFactor", u.torrToPartialUnitsFactor),
        text("userName", u.userName),
        text("totalUnitsText", fixedText(u.totalUnitsText, sizeof u.totalUnitsText)),
        text("text1", u.texts[0]),
        text("text2", u.texts[1]),
        text("text3", u.texts[2]),
    };
}

// The units reference opens the record, but the head reference comes only near the end, after
// headMaxMass. Arrays are expanded in place, one field per element, so changing an array's length
// in the record moves all that follows.
inline QList<Field> fieldsOf(const CAnalogData &a, const ObjectIndices &indices)
{
    QList<Field> f = {
        ref("units", indexOf(indices, a.units)),
        i32("graphType", a.graphType),
        i32("dataPoints", a.dataPoints),
        i32("startMass", a.startMass),
        i32("stopMass", a.stopMass),
        f32("pressureAxisMax", a.pressureAxisMax),
        f32("pressureAxisMin", a.pressureAxisMin),
        i32("noiseFloor", a.noiseFloor),
        i32("cemFlag", a.cemFlag),
        i32("axisScale", a.axisScale),
        i32("pointsPerAmu", a.pointsPerAmu),
        f32("factor", a.factor),
        i32("optionValue", a.optionValue),
    };
    for (qint32 v : a.valueList)
        f << i32("valueList", v);
    f << text("name", a.name) << i32("nameValue", a.nameValue)
      << f32("singleScanTime", a.singleScanTime) << i32("numberOfScans", a.numberOfScans)
      << i32("scheduleMode", a.scheduleMode) << i32("scheduleOption", a.scheduleOption)
      << f32("interval", a.interval) << i32("intervalUnit", a.intervalUnit)
      << i32("chartColour2", a.chartColour2);
    // Five styles of four fields each, plus two extra fields, make 22 in all.
    for (int s = 0; s < 5; ++s) {
        const CAnalogData::TextStyle &style = a.textStyles[s];
        f << text("faceName", fixedText(style.faceName, sizeof style.faceName))
          << i32("size", style.size) << i32("styleFlag", style.styleFlag)
          << i32("styleValue", style.styleValue);
        // The index counts from 0, so 1 is the second style. Its extra 16-bit word and integer sit
        // between the second and third styles, not after the loop.
        if (s == 1)
            f << u16("textStyle2Word", a.textStyle2Word) << i32("textStyle2Value", a.textStyle2Value);
    }
    f << text("massAxisTitle", fixedText(a.massAxisTitle, sizeof a.massAxisTitle))
      << text("pressureAxisTitle", fixedText(a.pressureAxisTitle, sizeof a.pressureAxisTitle))
      << text("chartTitle", fixedText(a.chartTitle, sizeof a.chartTitle));
    // Pairs are interleaved: first and second of one pair, then first and second of the next, not
    // all firsts followed by all seconds.
    for (const auto &pair : a.valuePairs)
        f << i32("pairFirst", pair[0]) << i32("pairSecond", pair[1]);
    f << i32("chartSetting1", a.chartSetting1) << i32("chartSetting2", a.chartSetting2)
      << f32("pressureAxisStep", a.pressureAxisStep) << i32("chartSetting3", a.chartSetting3)
      << f32("massAxisStep", a.massAxisStep) << i32("massAxisMinorTicks", a.massAxisMinorTicks);
    for (qint32 v : a.chartSettings4)
        f << i32("chartSettings4", v);
    // The numbers in the names don't give the order: chartColour2 was already added before the
    // text styles, while chartColour1 comes only here and chartColour3 a few fields later.
    f << i32("chartColour1", a.chartColour1) << i32("chartSetting5", a.chartSetting5)
      << i32("bufferPoints", a.bufferPoints)
      << text("libraryTitle", fixedText(a.libraryTitle, sizeof a.libraryTitle))
      << f32("chartFactor", a.chartFactor) << i32("chartColour3", a.chartColour3)
      << i32("chartSetting6", a.chartSetting6) << i32("chartSetting7", a.chartSetting7)
      << i32("totalPressureFlag", a.totalPressureFlag) << f32("rgaMaxPressure", a.rgaMaxPressure)
      << f32("rgaMinPressure", a.rgaMinPressure) << i32("headNotEcuType2", a.headNotEcuType2)
      << i32("headMaxMass", a.headMaxMass) << ref("head", indexOf(indices, a.head))
      << i32("chartSetting8", a.chartSetting8) << i32("chartSetting9", a.chartSetting9)
      << f32("pressureLevel", a.pressureLevel) << i32("chartSetting10", a.chartSetting10)
      << i32("initialized", a.initialized) << i32("displayFlag1", a.displayFlag1)
      << i32("displayFlag2", a.displayFlag2) << i32("spareValue1", a.spareValue1)
      << i32("spareValue2", a.spareValue2);
    for (float v : a.spareLevels)
        f << f32("spareLevel", v);
    for (const CString &t : a.texts)
        f << text("text", t);
    return f;
}

// The leak and table overloads append this result with <<, which adds the four elements to their
// list, so the outcome stays flat. The spectral overload writes the same four out in its own loop.
inline QList<Field> fieldsOf(const TextStyle &style)
{
    return {text("faceName", fixedText(style.faceName, sizeof style.faceName)),
            i32("size", style.size), i32("styleFlag", style.styleFlag),
            i32("styleValue", style.styleValue)};
}

// The member name serves both as the field's name and as the buffer. It must be a real char array:
// for a pointer, sizeof would give the pointer's size and cut the text there.
#define TESSEL_TEXT(record, member) text(#member, fixedText(record.member, sizeof record.member))

// Here both references stand at the front, units before head, unlike the spectral record, which
// keeps its head for the end.
inline QList<Field> fieldsOf(const CLeakData &l, const ObjectIndices &indices)
{
    QList<Field> f = {ref("units", indexOf(indices, l.units)), ref("head", indexOf(indices, l.head)),
                      i32("mass", l.mass), TESSEL_TEXT(l, gasName), i32("noiseFloor", l.noiseFloor),
                      f32("factor", l.factor), i32("cemFlag", l.cemFlag),
                      i32("axisScale", l.axisScale), f32("pressureAxisMax", l.pressureAxisMax),
                      f32("pressureAxisMin", l.pressureAxisMin), i32("scheduleMode", l.scheduleMode),
                      i32("scheduleOption", l.scheduleOption), f32("interval", l.interval),
                      i32("intervalUnit", l.intervalUnit), f32("singleScanTime", l.singleScanTime),
                      f32("samplePeriod", l.samplePeriod), i32("timeAxisPoints", l.timeAxisPoints),
                      f32("alarmExtremeLow", l.alarmExtremeLow), f32("alarmLow", l.alarmLow),
                      f32("alarmHigh", l.alarmHigh), f32("alarmExtremeHigh", l.alarmExtremeHigh),
                      f32("audioReference", l.audioReference), TESSEL_TEXT(l, lowText),
                      TESSEL_TEXT(l, extremeLowText), TESSEL_TEXT(l, highText),
                      TESSEL_TEXT(l, extremeHighText), TESSEL_TEXT(l, normalText)};
    for (qint32 v : l.stateFlags)
        f << i32("stateFlags", v);
    f << f32("timeAxisMin", l.timeAxisMin) << f32("timeAxisMax", l.timeAxisMax);
    // Each array is written out whole before the next one starts. The braced list of pointers
    // compiles only while all four arrays have the same type, length included; if one changes, it
    // needs a loop of its own.
    for (const auto *list : {&l.stateValues, &l.valueList1, &l.valueList2, &l.valueList3})
        for (qint32 v : *list)
            f << i32("stateValuesAndLists", v);
    for (qint32 v : l.traceValues)
        f << i32("traceValues", v);
    // Seven styles and the two extra fields behind the fourth (index 3) give 7 x 4 + 2 = 30
    // fields.
    for (int s = 0; s < 7; ++s) {
        f << fieldsOf(l.textStyles[s]);
        if (s == 3)
            f << u16("textStyle4Word", l.textStyle4Word) << i32("textStyle4Value", l.textStyle4Value);
    }
    f << TESSEL_TEXT(l, timeAxisTitle) << TESSEL_TEXT(l, pressureAxisTitle) << TESSEL_TEXT(l, chartTitle);
    for (qint32 v : l.chartSettings1)
        f << i32("chartSettings1", v);
    f << f32("pressureAxisStep", l.pressureAxisStep) << i32("chartSetting2", l.chartSetting2)
      << f32("timeAxisStep", l.timeAxisStep);
    for (qint32 v : l.chartSettings3)
        f << i32("chartSettings3", v);
    // The settings run 7, 4, 5, 8 and, after chartFactor, 6. Sorting them by number would break
    // the match with the written order.
    f << i32("timeFormat", l.timeFormat) << i32("timeAxisSetting", l.timeAxisSetting)
      << i32("chartSetting7", l.chartSetting7) << i32("chartSetting4", l.chartSetting4)
      << i32("chartSetting5", l.chartSetting5) << i32("chartSetting8", l.chartSetting8)
      << f32("chartFactor", l.chartFactor) << i32("chartSetting6", l.chartSetting6)
      << f32("rgaMaxPressure", l.rgaMaxPressure) << f32("rgaMinPressure", l.rgaMinPressure)
      << i32("rgaMinTime", l.rgaMinTime) << i32("rgaMaxTime", l.rgaMaxTime)
      << f32("level1", l.level1) << f32("level2", l.level2) << i32("levelFlag", l.levelFlag)
      << i32("levelValue1", l.levelValue1) << i32("levelValue2", l.levelValue2)
      << text("alarmSoundFile", l.alarmSoundFile) << i32("storedFlag", l.storedFlag);
    for (qint32 v : l.spareValues)
        f << i32("spareValues", v);
    for (float v : l.spareLevels)
        f << f32("spareLevels", v);
    for (const CString &t : l.texts)
        f << text("texts", t);
    return f;
}

// A row of the table; the CTable overload calls it for both of its groups of entries.
inline QList<Field> fieldsOf(const CTableData &e, const ObjectIndices &indices)
{
    QList<Field> f = {i32("entryNumber", e.entryNumber), i32("mass", e.mass), TESSEL_TEXT(e, gasName),
                      i32("noiseFloor", e.noiseFloor), i32("onFlag", e.onFlag),
                      f32("factor", e.factor), i32("cemFlag", e.cemFlag),
                      f32("alarmExtremeLow", e.alarmExtremeLow), f32("alarmLow", e.alarmLow),
                      f32("alarmHigh", e.alarmHigh), f32("alarmExtremeHigh", e.alarmExtremeHigh),
                      TESSEL_TEXT(e, lowText), TESSEL_TEXT(e, extremeLowText), TESSEL_TEXT(e, highText),
                      TESSEL_TEXT(e, extremeHighText), TESSEL_TEXT(e, normalText)};
    for (qint32 v : e.stateFlags)
        f << i32("stateFlags", v);
    // The units reference sits inside the row, after the state flags, so each row carries its own
    // besides the one the table holds.
    f << ref("units", indexOf(indices, e.units)) << i32("spareValue1", e.spareValue1)
      << i32("spareValue2", e.spareValue2) << i32("spareValue3", e.spareValue3)
      << i32("massOffset", e.massOffset) << i32("spareValue4", e.spareValue4)
      << f32("spareLevel1", e.spareLevel1);
    for (float v : e.spareLevels)
        f << f32("spareLevels", v);
    for (const CString &t : e.texts)
        f << text("texts", t);
    return f;
}

inline QList<Field> fieldsOf(const CTable &t, const ObjectIndices &indices)
{
    QList<Field> f;
    // The active entries come before the full set, as complete rows. The loop goes by the
    // container's own size and not by activeEntryCount, which is just another field after both
    // groups, so a container of unexpected length shows up as a different list size.
    for (const CTableData &e : t.activeEntries)
        f << fieldsOf(e, indices);
    for (const CTableData &e : t.entries)
        f << fieldsOf(e, indices);
    f << ref("units", indexOf(indices, t.units)) << i32("activeEntryCount", t.activeEntryCount)
      << i32("axisScale", t.axisScale) << f32("pressureAxisMax", t.pressureAxisMax)
      << f32("pressureAxisMin", t.pressureAxisMin) << f32("timeAxisMin", t.timeAxisMin)
      << f32("timeAxisMax", t.timeAxisMax) << f32("singleScanTime", t.singleScanTime)
      << i32("numberOfScans", t.numberOfScans) << i32("scheduleMode", t.scheduleMode)
      << i32("scheduleOption", t.scheduleOption) << f32("interval", t.interval)
      << i32("intervalUnit", t.intervalUnit) << f32("samplePeriod", t.samplePeriod)
      << i32("timeAxisPoints", t.timeAxisPoints) << i32("backgroundDataMode", t.backgroundDataMode)
      << i32("chartColour1", t.chartColour1);
    // The nine styles come in three runs, indices 0 to 3, 4 to 5 and 6 to 8, with titles, colours
    // and settings between them. The extra word follows the sixth style, and chartSetting2 comes
    // straight after it.
    for (int s = 0; s < 4; ++s)
        f << fieldsOf(t.textStyles[s]);
    f << TESSEL_TEXT(t, tableTitle) << TESSEL_TEXT(t, trendTitle) << TESSEL_TEXT(t, annunciatorTitle)
      << i32("chartColour2", t.chartColour2) << i32("chartColour3", t.chartColour3)
      << i32("chartSetting1", t.chartSetting1) << fieldsOf(t.textStyles[4]) << fieldsOf(t.textStyles[5])
      << u16("textStyle6Word", t.textStyle6Word) << i32("chartSetting2", t.chartSetting2);
    for (int s = 6; s < 9; ++s)
        f << fieldsOf(t.textStyles[s]);
    f << TESSEL_TEXT(t, timeAxisTitle) << TESSEL_TEXT(t, pressureAxisTitle) << TESSEL_TEXT(t, note1);
    // As in the leak record, one array follows another in full, and the three must share one type
    // for the braced list to compile.
    for (const auto *list : {&t.traceColours, &t.traceList2, &t.traceList3})
        for (qint32 v : *list)
            f << i32("traceLists", v);
    f << f32("pressureAxisStep", t.pressureAxisStep);
    for (qint32 v : t.chartSettings3)
        f << i32("chartSettings3", v);
    f << f32("timeAxisStep", t.timeAxisStep);
    for (qint32 v : t.chartSettings4)
        f << i32("chartSettings4", v);
    f << i32("timeFormat", t.timeFormat) << i32("timeAxisSetting", t.timeAxisSetting)
      << i32("entryCountCopy", t.entryCountCopy) << i32("chartSetting5", t.chartSetting5)
      << f32("chartFactor", t.chartFactor) << i32("chartSetting6", t.chartSetting6)
      << TESSEL_TEXT(t, note2);
    for (qint32 v : t.chartSettings7)
        f << i32("chartSettings7", v);
    for (qint32 v : t.traceValues)
        f << i32("traceValues", v);
    for (qint32 v : t.chartSettings8)
        f << i32("chartSettings8", v);
    f << i32("cemEntryCount", t.cemEntryCount) << i32("totalPressureFlag", t.totalPressureFlag);
    for (qint32 v : t.defaultTraceColours)
        f << i32("defaultTraceColours", v);
    // The two times are floats here, whereas the leak record has integers under the same names.
    // The kind is part of a Field's equality, so swapping f32 for i32 fails the comparison even
    // when the stored value is 0.
    f << f32("rgaMaxPressure", t.rgaMaxPressure) << f32("rgaMinPressure", t.rgaMinPressure)
      << f32("rgaMinTime", t.rgaMinTime) << f32("rgaMaxTime", t.rgaMaxTime)
      << ref("head", indexOf(indices, t.head));
    for (qint32 v : t.chartSettings9)
        f << i32("chartSettings9", v);
    f << text("alarmSoundFile", t.alarmSoundFile);
    for (qint32 v : t.spareValues)
        f << i32("spareValue", v);
    f << f32("spareLevel1", t.spareLevel1);
    for (float v : t.spareLevels)
        f << f32("spareLevels", v);
    for (const CString &x : t.texts)
        f << text("texts", x);
    return f;
}

#undef TESSEL_TEXT

// Member by member, naming the first that differs.
inline void compareFields(const QList<Field> &actual, const QList<Field> &expected, const char *record)
{
    // The sizes must agree first, because the loop runs to the size of actual and indexes expected
    // with it. A failed check returns from this function only; the calling test carries on unless
    // it looks at QTest::currentTestFailed().
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // Equality covers kind, value and text but not the name. The value is an integer, so a NaN
        // held by its bits equals itself, and negative zero differs from zero.
        QVERIFY2(actual[i] == expected[i],
                 qPrintable(QStringLiteral("%1 member %2: read %3, written %4")
                                .arg(QLatin1String(record))
                                .arg(i)
                                .arg(actual[i].toString(), expected[i].toString())));
    }
}

// Sets the first field of that name.
inline void setField(QList<Field> &fields, const char *name, const Field &value)
{
    // Later fields of the same name stay as they are: in a table's list, "mass" reaches only the
    // first active entry's row.
    for (Field &f : fields) {
        if (qstrcmp(f.name, name) == 0) {
            // Assigning the whole Field would also replace its name, so the old one is put back,
            // and the caller may build the value under any name.
            const char *keep = f.name;
            f = value;
            f.name = keep;
            return;
        }
    }
    // A misspelt name ends the test program at once; otherwise the list would stay unchanged and
    // the test would compare something other than it meant to.
    qFatal("no field %s", name);
}

} // namespace LegacyTest
