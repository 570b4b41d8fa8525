#pragma once

// The members of the library's records in stream order, as writer fields, so
// that what the library read can be compared with what the writer wrote.

#include "LegacyWriter.h"

#include "AnalogData.h"
#include "Head.h"
#include "Units.h"

#include <QHash>

#include <cstring>

namespace LegacyTest {

// Stream indices of the objects a record refers to.
using ObjectIndices = QHash<const void *, quint32>;

inline quint32 indexOf(const ObjectIndices &indices, const void *object)
{
    return object ? indices.value(object, 0xFFFFFFFFu) : 0;
}

inline QByteArray fixedText(const char *buffer, size_t size)
{
    return QByteArray(buffer, qsizetype(strnlen(buffer, size)));
}

inline QList<Field> fieldsOf(const CHead &h)
{
    QList<Field> f = {i32("port", h.comPortNumber),     i32("cemGainMass", h.cemGainMass),
                      i32("savedCemState", h.savedCemState), i32("operatingMode", h.operatingMode),
                      i32("ecuType", h.ecuType),        i32("versionNumber", h.versionNumber)};
    if (h.GetRuntimeClass() == &CRGADummyHead::runtimeClass) {
        f << f32("simulatedFloat", h.simulatedFloat) << i32("simulatedInt", h.simulatedInt)
          << f32("simulatedFloat1", h.simulatedFloats[0]) << f32("simulatedFloat2", h.simulatedFloats[1]);
    } else {
        f << i32("storedInt1", h.storedInts[0]) << i32("storedInt2", h.storedInts[1])
          << f32("totPresSensFactor", h.totPresSensFactor)
          << f32("partPresSensFactor", h.partPresSensFactor);
    }
    f << f32("storedFloat1", h.storedFloats[0]) << f32("storedFloat2", h.storedFloats[1])
      << f32("storedFloat3", h.storedFloats[2]);
    for (const CString &t : h.texts)
        f << text("text", t);
    return f;
}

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
    for (int s = 0; s < 5; ++s) {
        const CAnalogData::TextStyle &style = a.textStyles[s];
        f << text("faceName", fixedText(style.faceName, sizeof style.faceName))
          << i32("size", style.size) << i32("styleFlag", style.styleFlag)
          << i32("styleValue", style.styleValue);
        if (s == 1)
            f << u16("textStyle2Word", a.textStyle2Word) << i32("textStyle2Value", a.textStyle2Value);
    }
    f << text("massAxisTitle", fixedText(a.massAxisTitle, sizeof a.massAxisTitle))
      << text("pressureAxisTitle", fixedText(a.pressureAxisTitle, sizeof a.pressureAxisTitle))
      << text("chartTitle", fixedText(a.chartTitle, sizeof a.chartTitle));
    for (const auto &pair : a.valuePairs)
        f << i32("pairFirst", pair[0]) << i32("pairSecond", pair[1]);
    f << i32("chartSetting1", a.chartSetting1) << i32("chartSetting2", a.chartSetting2)
      << f32("pressureAxisStep", a.pressureAxisStep) << i32("chartSetting3", a.chartSetting3)
      << f32("massAxisStep", a.massAxisStep) << i32("massAxisMinorTicks", a.massAxisMinorTicks);
    for (qint32 v : a.chartSettings4)
        f << i32("chartSettings4", v);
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

// Sets the first field of that name.
inline void setField(QList<Field> &fields, const char *name, const Field &value)
{
    for (Field &f : fields) {
        if (qstrcmp(f.name, name) == 0) {
            const char *keep = f.name;
            f = value;
            f.name = keep;
            return;
        }
    }
    qFatal("no field %s", name);
}

} // namespace LegacyTest
