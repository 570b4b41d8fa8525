/*
 * Builds test streams in the layout of MFC's CArchive: little-endian numbers, length-prefixed
 * texts, and objects introduced by a class tag. The image functions describe a record as a list of
 * named fields, and StreamWriter turns such a list into bytes, so a test can hold the expected
 * values beside the stream. sampleStream(), recordsStream() and documentStream() join the records
 * into whole streams. An object's number comes from beginObject() and is passed on to later
 * records that refer to it, so an object has to be written before its first reference.
 */
#include "LegacyWriter.h"

#include <cstring>

namespace LegacyTest {

namespace {
// Copies the representation instead of converting the value, so signs, denormals and NaN payloads
// are kept; 1.0f gives 0x3F800000.
quint32 bitsOf(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The exponent bits are all ones and the mantissa is not zero. A NaN is unequal even to itself, so
// only a comparison of bits can show that it came through unchanged.
constexpr quint32 nanWithPayload = 0x7FC12345u;
// Compares equal to 0.0f, so a lost sign shows only in the bits.
constexpr quint32 negativeZero = 0x80000000u;
// The smallest float above zero, which becomes 0 if denormals are flushed.
constexpr quint32 smallestDenormal = 0x00000001u;
constexpr quint32 positiveInfinity = 0x7F800000u;
} // namespace

// Shows floats as eight hex digits rather than as a decimal, so that two NaNs or the two zeros can
// be told apart in a message.
QString Field::toString() const
{
    switch (kind) {
    case I32:
        return QStringLiteral("%1 = %2").arg(QLatin1String(name)).arg(value);
    case U16:
        return QStringLiteral("%1 = %2 (u16)").arg(QLatin1String(name)).arg(value);
    case F32:
        return QStringLiteral("%1 = float bits 0x%2").arg(QLatin1String(name)).arg(value, 8, 16, QLatin1Char('0'));
    // Latin-1 maps each byte to one character, so a byte such as 0xE9 is shown and not rejected as
    // bad UTF-8.
    case Text:
        return QStringLiteral("%1 = \"%2\"").arg(QLatin1String(name), QString::fromLatin1(text));
    case Ref:
        return QStringLiteral("%1 = object %2").arg(QLatin1String(name)).arg(value);
    }
    return QString();
}

Field i32(const char *name, qint32 v)
{
    return {name, Field::I32, v, {}};
}

Field u16(const char *name, quint16 v)
{
    return {name, Field::U16, v, {}};
}

// Kept as bits from here on; the stream and toString() do not convert the value back to a float.
Field f32(const char *name, float v)
{
    return {name, Field::F32, bitsOf(v), {}};
}

// For values that are awkward to write as a float literal, such as a NaN with a given payload.
Field f32bits(const char *name, quint32 bits)
{
    return {name, Field::F32, bits, {}};
}

Field text(const char *name, const QByteArray &t)
{
    return {name, Field::Text, 0, t};
}

// Takes the number returned by beginObject(); 0 stands for no object.
Field ref(const char *name, quint32 objectIndex)
{
    return {name, Field::Ref, objectIndex, {}};
}

void StreamWriter::u8(quint8 v)
{
    bytes.append(char(v));
}

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void StreamWriter::u16(quint16 v)
{
    u8(quint8(v & 0xFF));
    u8(quint8(v >> 8));
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void StreamWriter::u32(quint32 v)
{
    u16(quint16(v & 0xFFFF));
    u16(quint16(v >> 16));
}

// Writes the length and then the bytes, without a terminator. Up to 254 the length takes one byte;
// from 255 an FF announces 16 bits, and from 65534 a further FFFF announces 32 bits. A text of 300
// bytes starts with FF 2C 01.
void StreamWriter::text(const QByteArray &t)
{
    const quint32 n = quint32(t.size());
    if (n < 0xFF) {
        // 0xFF itself is the escape, so a length of 255 already needs the longer form.
        u8(quint8(n));
    } else if (n < 0xFFFE) {
        // The limit is 0xFFFE and not 0xFFFF because CArchive uses FFFE in this place to mark a
        // Unicode string.
        u8(0xFF);
        u16(quint16(n));
    } else {
        u8(0xFF);
        u16(0xFFFF);
        u32(n);
    }
    bytes.append(t);
}

// The element count of a collection. 65535 is the escape value, so that count already takes the
// long form, FFFF followed by 32 bits.
void StreamWriter::count(quint32 n)
{
    if (n < 0xFFFF) {
        u16(quint16(n));
    } else {
        u16(0xFFFF);
        u32(n);
    }
}

// The top bit tells a class from an object: class 1 is 0x8001, object 2 is 0x0002. From 0x7FFF on,
// that value is written as an escape and 32 bits follow, with the flag in bit 31. A short tag for
// class 0x7FFF would be 0xFFFF, which already announces a new class.
void StreamWriter::indexTag(quint32 index, bool isClass)
{
    if (index < 0x7FFF) {
        u16(quint16(isClass ? 0x8000 | index : index));
    } else {
        u16(0x7FFF);
        u32(isClass ? 0x80000000u | index : index);
    }
}

// Classes and objects share one numbering. Counting from 0, a first CHead makes its class 1 and
// its object 2, a new class after it gets 3 and its object 4, and a second CHead then takes just
// 5. Returns the object's number for use in ref(). The caller must write the object's fields next,
// as nothing marks where they begin or end.
quint32 StreamWriter::beginObject(const QByteArray &className, quint16 schema)
{
    const auto known = m_classIndex.constFind(className);
    if (known != m_classIndex.constEnd()) {
        indexTag(*known, true);
    } else {
        // The first object of a class carries the class description: the FFFF tag, the schema, and
        // the name with a 16-bit length. Later objects name the class by its number alone.
        u16(0xFFFF);
        u16(schema);
        u16(quint16(className.size()));
        bytes.append(className);
        // The class takes its number before the object does, the order in which a reader meets
        // them.
        m_classIndex.insert(className, ++m_count);
    }
    return ++m_count;
}

// Writes just the tag; the object's fields are not repeated.
void StreamWriter::reference(quint32 objectIndex)
{
    indexTag(objectIndex, false);
}

// Writes values without names or types, so the order, the kinds and the number of the fields are
// the layout. One field too many or too few shifts what follows.
void StreamWriter::fields(const QList<Field> &list)
{
    for (const Field &f : list) {
        switch (f.kind) {
        // Both are four bytes. The cast keeps the bit pattern of a negative integer, so -42 is
        // written as 0xFFFFFFD6.
        case Field::I32:
        case Field::F32:
            u32(quint32(f.value));
            break;
        case Field::U16:
            u16(quint16(f.value));
            break;
        case Field::Text:
            text(f.text);
            break;
        case Field::Ref:
            // No object has the number 0, so it is free to mean a null pointer, which has a tag of
            // its own.
            if (f.value == 0)
                nullTag();
            else
                reference(quint32(f.value));
            break;
        }
    }
}

// documentStream() replaces versionNumber by its position, 5, so the order of the first entries
// matters there too. The texts cover an empty one, one of 300 bytes that needs the longer length,
// control characters, and bytes outside ASCII.
QList<Field> headImage()
{
    return {
        i32("port", 3),
        i32("cemGainMass", 44),
        i32("savedCemState", 0),
        i32("operatingMode", 2),
        i32("ecuType", 1),
        i32("versionNumber", 7),
        i32("storedInt1", 123456),
        i32("storedInt2", -98765),
        f32("totPresSensFactor", 2.5e-6f),
        f32("partPresSensFactor", 3.75e-5f),
        f32bits("storedFloat1", nanWithPayload),
        f32bits("storedFloat2", negativeZero),
        f32bits("storedFloat3", smallestDenormal),
        text("text1", "alpha"),
        text("text2", ""),
        text("text3", QByteArray(300, 'h')),
        text("text4", "tab\tand\nnewline"),
        text("text5", "\xE9t\xE9"),
    };
}

// Starts with the same six fields as headImage() but with other values, then carries its simulated
// values where the other has two stored integers and the sensitivity factors.
QList<Field> dummyHeadImage()
{
    return {
        i32("port", 9),
        i32("cemGainMass", 18),
        i32("savedCemState", 1),
        i32("operatingMode", 0),
        i32("ecuType", 2),
        i32("versionNumber", 6),
        f32("simulatedFloat", 0.125f),
        i32("simulatedInt", -42),
        f32("simulatedFloat1", 1046.9376f),
        f32("simulatedFloat2", -10.24f),
        f32("storedFloat1", 1e-30f),
        f32bits("storedFloat2", positiveInfinity),
        f32("storedFloat3", -3.5f),
        text("text1", "sim1"),
        text("text2", "sim2"),
        text("text3", "sim3"),
        text("text4", ""),
        text("text5", "sim5"),
    };
}

// The head is referred to from the middle of the record, between the factors, so the field after
// it tests that the reference was read at its right size.
QList<Field> unitsImage(quint32 headIndex)
{
    return {
        text("unitsLabel", "mbar"),
        i32("unitsTotalType", 2),
        f32("rawDataScaleFactor", 1.5e-12f),
        f32("backToTorrFactor", 0.750064f),
        f32("torrToTotalUnitsFactor", 1.33322f),
        f32("totalScaleFactor", 2.0e-11f),
        ref("head", headIndex),
        f32bits("spareLevel", nanWithPayload),
        i32("pressRedOn", 1),
        i32("ppmReference", 44),
        i32("autoTracking", 1),
        i32("unitsPartialType", 0),
        i32("spareValue", -7),
        f32("pressRedFactor", 1.0f),
        f32("userFactor", 2.5f),
        f32("ppmTotal", 0.001f),
        f32("ppmFullScale", 5e5f),
        f32("torrToPartialUnitsFactor", 1.33322f),
        text("userName", "myunit"),
        text("totalUnitsText", "mbar"),
        text("text1", "u1"),
        text("text2", ""),
        text("text3", "u3"),
    };
}

// The variant, 0 to 4 in the callers here, shifts many of the values, so that records exchanged
// with each other can be noticed. Callers replace dataPoints by its position, 2, so nothing may be
// inserted before it.
QList<Field> analogImage(qint32 graphType, int variant, quint32 unitsIndex, quint32 headIndex)
{
    const qint32 v = variant;
    QList<Field> f = {
        ref("units", unitsIndex),
        i32("graphType", graphType),
        i32("dataPoints", 641 + v),
        i32("startMass", 1 + v),
        i32("stopMass", 65 + v),
        f32("pressureAxisMax", 1e-5f * float(v + 1)),
        f32("pressureAxisMin", 1e-10f),
        i32("noiseFloor", v),
        i32("cemFlag", v & 1),
        i32("axisScale", 1 + v),
        i32("pointsPerAmu", 10 + v),
        f32("factor", 1.0f + 0.5f * float(v)),
        i32("optionValue", 1),
    };
    // Slot 4 holds -1 in each variant; the others count up from v * 100, so variant 2 has 200 to
    // 203, -1, then 205 to 209.
    for (int k = 0; k < 10; ++k)
        f << i32("valueList", k == 4 ? -1 : v * 100 + k);
    f << text("name", v == 0 ? "LOW" : v == 1 ? "HIGH" : "") << i32("nameValue", v == 0 ? 4 : 84)
      << f32("singleScanTime", 3.0f) << i32("numberOfScans", 2 + v) << i32("scheduleMode", v % 4)
      << i32("scheduleOption", v) << f32("interval", 60.5f + float(v))
      << i32("intervalUnit", v % 3) << i32("chartColour2", 0xD3D3D3);
    // Five text styles of four fields each. Only the second is followed by a 16-bit word and one
    // more value, and that word puts the fields after it off a four-byte boundary.
    for (int s = 0; s < 5; ++s) {
        f << text("faceName", s == 2 ? "Courier New" : "Arial") << i32("size", 8 + s)
          << i32("styleFlag", s & 1) << i32("styleValue", 11 - s);
        if (s == 1)
            f << u16("textStyle2Word", 0xBEEF) << i32("textStyle2Value", -2);
    }
    // Variant 4 carries long titles of 49 and 99 bytes, still short enough for a one-byte length.
    f << text("massAxisTitle", v == 4 ? QByteArray(49, 'm') : QByteArray("mass"))
      << text("pressureAxisTitle", "mbar")
      << text("chartTitle", v == 4 ? QByteArray(99, 'c') : "Analog Scan " + QByteArray::number(v));
    for (int p = 0; p < 3; ++p)
        f << i32("pairFirst", 12 - p) << i32("pairSecond", p + v);
    f << i32("chartSetting1", 1) << i32("chartSetting2", 2) << f32("pressureAxisStep", 9.9999e-7f)
      << i32("chartSetting3", 4) << f32("massAxisStep", 3.0f) << i32("massAxisMinorTicks", 2);
    // Gives values from 0 to 4 that change from one slot to the next: variant 0 starts 0, 2, 4, 1,
    // 3.
    for (int k = 0; k < 24; ++k)
        f << i32("chartSettings4", (k * 7 + v) % 5);
    // bufferPoints falls with the variant while dataPoints rises, so variant 2 has 639 against 643
    // and a mix-up of the two shows. text4 has 300 bytes or more and so takes the longer length in
    // each variant.
    f << i32("chartColour1", 0x588D63) << i32("chartSetting5", 4) << i32("bufferPoints", 641 - v)
      << text("libraryTitle", v == 4 ? QByteArray(49, 'l') : "lib " + QByteArray::number(v))
      << f32("chartFactor", 0.33f) << i32("chartColour3", 0xFF0000 >> v)
      << i32("chartSetting6", 14) << i32("chartSetting7", 1) << i32("totalPressureFlag", v & 1)
      << f32("rgaMaxPressure", 1.0e12f) << f32("rgaMinPressure", -1.0e12f)
      << i32("headNotEcuType2", 1) << i32("headMaxMass", 100 + v) << ref("head", headIndex)
      << i32("chartSetting8", -v) << i32("chartSetting9", 5) << f32("pressureLevel", 9.0e-6f)
      << i32("chartSetting10", 9) << i32("initialized", 1) << i32("displayFlag1", v & 1)
      << i32("displayFlag2", 1) << i32("spareValue1", -1) << i32("spareValue2", 77 + v)
      << f32bits("spareLevel1", nanWithPayload) << f32bits("spareLevel2", negativeZero)
      << f32bits("spareLevel3", smallestDenormal) << f32bits("spareLevel4", positiveInfinity)
      << f32("spareLevel5", float(v)) << text("text1", "") << text("text2", "t2")
      << text("text3", "t3") << text("text4", QByteArray(300 + v, 'x')) << text("text5", "t5");
    return f;
}

// Keeps the field lists beside the bytes they produced. The head comes first because the units and
// the analog records refer to it, and the units come before the analog records for the same
// reason.
SampleStream sampleStream()
{
    SampleStream s;
    StreamWriter w;
    s.headIndex = w.beginObject("CHead");
    s.head = headImage();
    w.fields(s.head);
    s.dummyHeadIndex = w.beginObject("CRGADummyHead");
    s.dummyHead = dummyHeadImage();
    w.fields(s.dummyHead);
    s.unitsIndex = w.beginObject("CUnits");
    s.units = unitsImage(s.headIndex);
    w.fields(s.units);
    // One graph type per analog record. The two other stream functions use the same five, and
    // their displays rely on which record has which place.
    const qint32 graphTypes[] = {0, 0, 1, 1, 7};
    for (int i = 0; i < 5; ++i) {
        w.beginObject("CAnalogData");
        // The record is written from the stored list itself, so the expected values and the bytes
        // cannot drift apart.
        s.analog << analogImage(graphTypes[i], i, s.unitsIndex, s.headIndex);
        w.fields(s.analog.last());
    }
    s.bytes = w.bytes;
    return s;
}

// The arithmetic makes neighbouring styles differ: style 4 with variant 2 gives "Times New Roman",
// size 13, flag 2 and value 23.
QList<Field> textStyleFields(int style, int variant)
{
    return {text("faceName", style % 3 == 0 ? "Arial" : "Times New Roman"),
            i32("size", 7 + style + variant), i32("styleFlag", (style + variant) & 3),
            i32("styleValue", 11 + style * 3)};
}

// Refers to both units and head in its first two fields, so both must already be in the stream.
QList<Field> leakImage(quint32 unitsIndex, quint32 headIndex)
{
    QList<Field> f = {ref("units", unitsIndex), ref("head", headIndex), i32("mass", 4),
                      text("gasName", "Helium-3 isotope"), i32("noiseFloor", 5),
                      f32("factor", 1.25f), i32("cemFlag", 1), i32("axisScale", 2),
                      f32("pressureAxisMax", 2.0e-5f), f32("pressureAxisMin", 1.0e-9f),
                      i32("scheduleMode", 2), i32("scheduleOption", 3), f32("interval", 2.5f),
                      i32("intervalUnit", 1), f32("singleScanTime", 0.25f),
                      f32("samplePeriod", 0.3f), i32("timeAxisPoints", 600),
                      f32("alarmExtremeLow", 1e-9f), f32("alarmLow", 5.0e-7f),
                      f32("alarmHigh", 5.0e-6f), f32("alarmExtremeHigh", 8.0e-6f),
                      f32("audioReference", 1.0e-7f), text("lowText", "LOW"),
                      text("extremeLowText", "EXTREME LOW"), text("highText", "HIGH"),
                      text("extremeHighText", "EXTREME HIGH"), text("normalText", "NORMAL")};
    for (int i = 0; i < 5; ++i)
        f << i32("stateFlags", i == 0 ? 0 : 1);
    f << f32("timeAxisMin", 0.0f) << f32("timeAxisMax", 600.0f);
    // Runs from -7 to 50, so the list holds negative as well as positive values.
    for (int i = 0; i < 20; ++i)
        f << i32("stateValuesAndLists", i * 3 - 7);
    for (int i = 0; i < 8; ++i)
        f << i32("traceValues", 12 - i);
    // Here the extra word and value follow the fourth of seven styles, a different place than in
    // the analog record.
    for (int s = 0; s < 7; ++s) {
        f << textStyleFields(s, 1);
        if (s == 3)
            f << u16("textStyle4Word", 7) << i32("textStyle4Value", -9);
    }
    f << text("timeAxisTitle", "time (hh:mm:ss)") << text("pressureAxisTitle", "mbar")
      << text("chartTitle", "Leak Test of the flange");
    for (int i = 0; i < 5; ++i)
        f << i32("chartSettings1", i + 4);
    // The pressure step is a tenth of the axis range given above, about 2.0e-6; a change of the
    // limits there belongs here as well.
    f << f32("pressureAxisStep", (2.0e-5f - 1.0e-9f) / 10.0f) << i32("chartSetting2", 4)
      << f32("timeAxisStep", 60.0f);
    for (int i = 0; i < 25; ++i)
        f << i32("chartSettings3", (i * 5) % 7);
    f << i32("timeFormat", 1) << i32("timeAxisSetting", 0) << i32("chartSetting7", 0x588D63)
      << i32("chartSetting4", 4) << i32("chartSetting5", 1) << i32("chartSetting8", 512000)
      << f32bits("chartFactor", nanWithPayload) << i32("chartSetting6", -3)
      << f32("rgaMaxPressure", 1.0e12f) << f32("rgaMinPressure", -0.01f) << i32("rgaMinTime", 0)
      << i32("rgaMaxTime", 1) << f32("level1", 1.0e-4f) << f32("level2", 1.0e-7f)
      << i32("levelFlag", 1) << i32("levelValue1", 5) << i32("levelValue2", 6)
      << text("alarmSoundFile", "sounds/Alarm.wav") << i32("storedFlag", 1);
    for (int i = 0; i < 4; ++i)
        f << i32("spareValues", i + 100);
    for (int i = 0; i < 5; ++i)
        f << f32("spareLevels", float(i) * 0.5f);
    // The third text has 260 bytes and needs the longer length, FF 04 01, between neighbours with
    // a one-byte length.
    for (int i = 0; i < 5; ++i)
        f << text("texts", i == 2 ? QByteArray(260, 'k') : "leak " + QByteArray::number(i));
    return f;
}

// Adds 20 for the entries outside the active block, so the two blocks of ten differ: masses 10 to
// 19 in one and 30 to 39 in the other. entryNumber runs from 1 to 10 in both.
QList<Field> tableEntryImage(int entry, bool active, quint32 unitsIndex)
{
    const int k = entry + (active ? 0 : 20);
    QList<Field> f = {
        i32("entryNumber", entry + 1),
        i32("mass", 10 + k),
        text("gasName", "gas " + QByteArray::number(k)),
        i32("noiseFloor", k % 8),
        i32("onFlag", entry < 3 ? 1 : 0),
        f32("factor", 1.0f + float(k)),
        i32("cemFlag", k & 1),
        f32("alarmExtremeLow", 1e-10f * float(k + 1)),
        f32("alarmLow", 1.0e-5f),
        f32("alarmHigh", 2.5e-4f),
        f32("alarmExtremeHigh", 3.8e-4f + float(k) * 1e-6f),
        text("lowText", "LOW      "),
        text("extremeLowText", "EXTREME LOW"),
        text("highText", "HIGH"),
        text("extremeHighText", "EXTREME HIGH"),
        text("normalText", "NORMAL     "),
    };
    for (int i = 0; i < 5; ++i)
        f << i32("stateFlags", (i + k) & 1);
    // k % 26 keeps massOffset between 0 and 25; k = 29, the largest used here, gives 3.
    f << ref("units", unitsIndex) << i32("spareValue1", 10 + k) << i32("spareValue2", k & 1)
      << i32("spareValue3", (k >> 1) & 1) << i32("massOffset", k % 26) << i32("spareValue4", -k)
      << f32("spareLevel1", 1.0e-6f);
    for (int i = 0; i < 4; ++i)
        f << f32("spareLevels", float(i + k));
    // One of the five texts is filled and its place moves with k: for k = 23 it is the fourth.
    for (int i = 0; i < 5; ++i)
        f << text("texts", i == k % 5 ? "entry text " + QByteArray::number(k) : QByteArray());
    return f;
}

// Writes twenty entries whatever activeCount is; the count goes only into activeEntryCount here
// and into entryCountCopy further down, so a test that changes one on its own makes them disagree.
QList<Field> tableImage(quint32 unitsIndex, quint32 headIndex, qint32 activeCount)
{
    QList<Field> f;
    for (int i = 0; i < 10; ++i)
        f << tableEntryImage(i, true, unitsIndex);
    for (int i = 0; i < 10; ++i)
        f << tableEntryImage(i, false, unitsIndex);
    f << ref("units", unitsIndex) << i32("activeEntryCount", activeCount) << i32("axisScale", 2)
      << f32("pressureAxisMax", 1.0e-5f) << f32("pressureAxisMin", 0.0f)
      << f32("timeAxisMin", 0.0f) << f32("timeAxisMax", 301.0f) << f32("singleScanTime", 1.0f)
      << i32("numberOfScans", 7) << i32("scheduleMode", 3) << i32("scheduleOption", 1)
      << f32("interval", 2.5f) << i32("intervalUnit", 2) << f32("samplePeriod", 1.5f)
      << i32("timeAxisPoints", 301) << i32("backgroundDataMode", 1)
      << i32("chartColour1", 0xD3D3D3);
    // The nine styles are not in one run: four here, two among the settings that follow, with a
    // 16-bit word after the sixth, and three after that.
    for (int s = 0; s < 4; ++s)
        f << textStyleFields(s, 2);
    f << text("tableTitle", "Table Scan") << text("trendTitle", "P vs T Scan")
      << text("annunciatorTitle", "Annunciator Panel") << i32("chartColour2", 0x588D63)
      << i32("chartColour3", 0xD3D3D3) << i32("chartSetting1", 4) << textStyleFields(4, 2)
      << textStyleFields(5, 2) << u16("textStyle6Word", 0xFFFE) << i32("chartSetting2", 1);
    for (int s = 6; s < 9; ++s)
        f << textStyleFields(s, 2);
    f << text("timeAxisTitle", "Time") << text("pressureAxisTitle", "mbar")
      << text("note1", "Trend of the chamber");
    // The first ten values repeat, 0, 3, 6, 9, 12 and again from 0; the other twenty equal their
    // position.
    for (int i = 0; i < 30; ++i)
        f << i32("traceLists", i < 10 ? (i * 3) % 15 : i);
    f << f32("pressureAxisStep", 1.0e-6f);
    for (int i = 0; i < 3; ++i)
        f << i32("chartSettings3", i + 1);
    f << f32("timeAxisStep", 30.1f);
    for (int i = 0; i < 25; ++i)
        f << i32("chartSettings4", (i * 7) % 5);
    f << i32("timeFormat", 1) << i32("timeAxisSetting", 0) << i32("entryCountCopy", activeCount)
      << i32("chartSetting5", 512000) << f32("chartFactor", 0.5f) << i32("chartSetting6", 0)
      << text("note2", "second note");
    for (int i = 0; i < 3; ++i)
        f << i32("chartSettings7", -i);
    for (int i = 0; i < 8; ++i)
        f << i32("traceValues", i * 2);
    for (int i = 0; i < 3; ++i)
        f << i32("chartSettings8", i * 3);
    f << i32("cemEntryCount", 1) << i32("totalPressureFlag", 1);
    const qint32 colours[10] = {4, 1, 2, 3, 0, 9, 8, 13, 14, 5};
    for (qint32 c : colours)
        f << i32("defaultTraceColours", c);
    f << f32("rgaMaxPressure", 1.0e12f) << f32("rgaMinPressure", -0.01f)
      << f32("rgaMinTime", 1.0f) << f32("rgaMaxTime", 1000.0f) << ref("head", headIndex);
    for (int i = 0; i < 3; ++i)
        f << i32("chartSettings9", 0);
    f << text("alarmSoundFile", "/opt/tessel/lib/Alarm.wav") << i32("spareValue1", 1)
      << i32("spareValue2", 50) << i32("spareValue3", 1) << i32("spareValue4", 12)
      << i32("spareValue5", 3) << f32("spareLevel1", 1.0e-6f);
    // Goes through the bits because a negative zero has to stand among ordinary floats, here in
    // the second place.
    for (int i = 0; i < 4; ++i)
        f << f32bits("spareLevels", i == 1 ? negativeZero : bitsOf(float(i)));
    for (int i = 0; i < 5; ++i)
        f << text("texts", "table text " + QByteArray::number(i));
    return f;
}

// The closing fields that the display records share. Both child references are null, as only the
// split display has halves, and it writes them itself.
QList<Field> displayPart(qint32 dataValid)
{
    return {ref("firstChild", 0), ref("secondChild", 0), i32("screenWidth", 800),
            i32("screenHeight", 517), i32("graphPosition", 1), i32("dataValid", dataValid)};
}

// Variant 1 has a name of 400 bytes, which takes the longer length FF 90 01, and variant 2 has a
// NaN as its second factor.
QList<Field> gasImage(int variant)
{
    QList<Field> f = {text("name", variant == 1 ? QByteArray(400, 'g') : "gas " + QByteArray::number(variant)),
                      i32("value", variant), f32("factor1", 0.5f * float(variant)),
                      f32bits("factor2", variant == 2 ? nanWithPayload : bitsOf(2.0f))};
    for (int i = 0; i < 10; ++i)
        f << i32("integerTable", i * variant);
    for (int i = 0; i < 10; ++i)
        f << f32("valueTable", float(i) / float(variant + 1));
    f << i32("setting", -variant);
    return f;
}

// What follows the gases in a library record. A displayIndex of 0 writes a null reference, needed
// where the display comes later in the stream.
QList<Field> libraryTail(quint32 configIndex, quint32 displayIndex)
{
    QList<Field> f = {ref("config", configIndex), ref("display", displayIndex)};
    for (int i = 0; i < 15; ++i)
        f << i32("valuesAndList", i - 5);
    // The spectrum has a fixed 300 values, however many points the configuration names; the eighth
    // is the smallest denormal.
    for (int i = 0; i < 300; ++i)
        f << f32bits("spectrum", i == 7 ? smallestDenormal : bitsOf(float(i) * 1e-9f));
    for (int i = 0; i < 5; ++i)
        f << i32("values2", i * 11);
    for (int i = 0; i < 5; ++i)
        f << f32("levels", float(i) + 0.25f);
    for (int i = 0; i < 5; ++i)
        f << text("texts", i == 4 ? "library" : "");
    return f;
}

namespace {
// Appends n values in steps of 0.5: three from 1.0 give 1.0, 1.5 and 2.0. With n at 0 the list
// stays as it was.
void floats(QList<Field> &f, int n, float first)
{
    for (int i = 0; i < n; ++i)
        f << f32("value", first + float(i) * 0.5f);
}
} // namespace

// The fields that end each scan record. The schema text is itself part of the record and decides
// whether the averaging fields follow.
QList<Field> scanBase(quint32 displayIndex, quint32 headIndex, const QByteArray &schema,
                      const QByteArray &timeStamp)
{
    QList<Field> f = {ref("display", displayIndex), ref("head", headIndex), f32("firstStoredFloat", 1.0f),
                      i32("storedInt", 3), i32("storedInt", -4), i32("storedInt", 5),
                      text("logFileName", "C:\\logs\\run.ana")};
    for (int i = 0; i < 10; ++i)
        f << f32("storedFloat", float(i) * 0.125f);
    f << text("timeStamp", timeStamp) << text("storedText", "a") << text("storedText", "")
      << text("storedText", "c") << text("schema", schema);
    // Six more integers for this schema alone; any other text ends the record at the schema.
    if (schema == "SCHEMA2")
        f << i32("averageEnabled", 1) << i32("resetAccumulatorRequest", 0) << i32("averageLimit", 20)
          << i32("expN", 7) << i32("atLimitAction", 2) << i32("averageMode", 2);
    return f;
}

namespace {
// Numbers of the objects already written, which the display and the scan refer to instead of
// writing them again.
struct DocumentIndices
{
    quint32 head, units, analog[5], table, leak;
};

// Writes one display and returns its number. The values per class must match the dataPoints of the
// configuration it refers to, as documentStream() sets them: 20 for analog[0], 22 for analog[2]
// and 150 for analog[4]. A class without a branch gets just the shared display part.
quint32 writeDisplay(StreamWriter &w, const QByteArray &cls, const DocumentIndices &x,
                     const DocumentOptions &o)
{
    const quint32 index = w.beginObject(cls);
    QList<Field> f;
    if (cls == "CAnalogDisplay") {
        f = {ref("config", x.analog[0]), i32("count", 0)};
        for (int i = 0; i < 20; ++i)
            f << f32("value", float(i));
    } else if (cls == "CBarDisplay") {
        f = {ref("config", x.analog[2])};
        for (int i = 0; i < 22; ++i)
            f << f32("value", float(i));
    } else if (cls == "CLibDisplay") {
        f = {ref("config", x.analog[4])};
        for (int i = 0; i < 150; ++i)
            f << f32("value", float(i));
    } else if (cls == "CLeakDisplay") {
        f = {ref("config", x.leak), i32("n", 0)};
    } else if (cls == "CPvsTDisplay") {
        f = {ref("config", x.table), i32("n", o.trendPoints)};
        // One row of points per active entry and then one row of times: two entries with three
        // points give nine floats. With no points, neither is written.
        if (o.trendPoints > 0) {
            for (int k = 0; k < o.activeEntries; ++k)
                floats(f, o.trendPoints, float(k + 1));
            floats(f, o.trendPoints, 0.0f); // times
        }
    } else if (cls == "CPanelDisplay" || cls == "CTableDisplay") {
        f = {ref("config", x.table)};
        for (int i = 0; i < 10; ++i)
            f << f32("value", float(i));
    } else if (cls == "CSplitDisplay") {
        // The halves are complete objects nested in the split display, in the order the options
        // choose. They are not split themselves, so the recursion ends after one level.
        writeDisplay(w, o.analogHalfFirst ? "CAnalogDisplay" : "CPvsTDisplay", x, o);
        writeDisplay(w, o.analogHalfFirst ? "CPvsTDisplay" : "CAnalogDisplay", x, o);
        // The halves take the place of the two child references, so the rest of the display part
        // is written by hand and displayPart() is skipped by the early return.
        w.fields({i32("screenWidth", 0), i32("screenHeight", 0), i32("graphPosition", 0),
                  i32("dataValid", 1)});
        return index;
    }
    w.fields(f + displayPart());
    return index;
}

// Each branch writes what its class adds; the base fields come last for all of them and refer to
// the display by number.
void writeScan(StreamWriter &w, const QByteArray &cls, const DocumentIndices &x, quint32 display)
{
    w.beginObject(cls);
    if (cls == "CAnalogScan" || cls == "CHistogramScan") {
        w.fields({ref("config", cls == "CAnalogScan" ? x.analog[0] : x.analog[2])});
    } else if (cls == "CLeakScans") {
        w.fields({ref("leak", x.leak)});
        // The audio object is nested here and has no fields of its own, so its tag is all that is
        // written.
        w.beginObject("CAudio");
    } else if (cls == "CPanelScans" || cls == "CTableScans") {
        w.fields({ref("table", x.table)});
        for (int i = 0; i < 10; ++i)
            w.fields({i32("entryValue", i * i)});
        w.fields({i32("scanSetting", 9)});
    } else if (cls == "CPvsTScans") {
        w.fields({ref("table", x.table), i32("scanSetting1", 8)});
        for (int i = 0; i < 10; ++i)
            w.fields({i32("entryValue", -i)});
        w.fields({i32("scanSetting2", 6)});
    } else if (cls == "CSplitScan") {
        w.fields({i32("splitMode", 0)});
        // Each half ends with its own base fields and refers to the same display; the split scan's
        // base fields follow after both.
        writeScan(w, "CPvsTScans", x, display);
        writeScan(w, "CAnalogScan", x, display);
        w.fields({i32("firstGraphType", 3), i32("secondGraphType", 0)});
    }
    w.fields(scanBase(display, x.head));
}
} // namespace

// Finds a field to change by name, because many names repeat: occurrence 2 of "faceName" is the
// third text style. Returns null when there are fewer. The pointer leads into the list and is lost
// once the list grows.
Field *fieldOf(QList<Field> &record, const QByteArray &name, int occurrence)
{
    for (Field &field : record) {
        // The counter goes down only on a matching name, since the right side is evaluated only
        // then.
        if (name == field.name && occurrence-- == 0)
            return &field;
    }
    return nullptr;
}

// Writes a whole document: head, units, five analog records, table, leak data, loose values,
// library, display, scan and settings. The edit callbacks can change a record just before it is
// written, to build damaged or unusual documents.
DocumentStream documentStream(const DocumentOptions &o)
{
    DocumentStream d;
    StreamWriter w;
    DocumentIndices x {};
    x.head = w.beginObject("CHead");
    QList<Field> head = headImage();
    // Position 5 is versionNumber in headImage(); the two must be changed together.
    head[5] = i32("versionNumber", o.headVersion);
    w.fields(head);
    x.units = w.beginObject("CUnits");
    w.fields(unitsImage(x.head));
    const qint32 graphTypes[] = {0, 0, 1, 1, 7};
    for (int i = 0; i < 5; ++i) {
        x.analog[i] = w.beginObject("CAnalogData");
        QList<Field> a = analogImage(graphTypes[i], i, x.units, x.head);
        // Gives 20 to 23 points and 150 for the last record, the numbers of values writeDisplay()
        // relies on.
        a[2] = i32("dataPoints", i == 4 ? 150 : 20 + i);
        // Runs after the replacement above, so the callback's values win. It receives the record's
        // index to tell the five apart.
        if (o.editAnalog)
            o.editAnalog(i, a);
        w.fields(a);
    }
    x.table = w.beginObject("CTable");
    QList<Field> table = tableImage(x.units, x.head, o.activeEntries);
    if (o.editTable)
        o.editTable(table);
    w.fields(table);
    x.leak = w.beginObject("CLeakData");
    QList<Field> leak = leakImage(x.units, x.head);
    if (o.editLeak)
        o.editLeak(leak);
    w.fields(leak);
    // These values stand between the objects without a tag, so just their position identifies
    // them.
    w.fields({i32("firstValue", 17), i32("graphType1", o.graphTypes[0]),
              i32("graphType2", o.graphTypes[1])});
    for (int i = 0; i < 12; ++i)
        w.fields({i32("flag", i & 1)});
    w.fields({i32("value", 50), i32("value", 3), i32("value", 1), i32("value", 0),
              f32("float", 0.5f), f32("float", -0.5f), i32("value", 1), i32("value", 2),
              i32("value", 3)});
    w.beginObject("CLibrary");
    // The count must equal the number of gas objects that follow, here one.
    w.count(1);
    w.beginObject("CGas");
    w.fields(gasImage(1));
    // The display is written after the library, so it has no number yet and the reference is null.
    w.fields(libraryTail(x.analog[4], 0));
    // Marks where the display's tag begins, so a test can cut or change the stream at that point;
    // scanOffset does the same for the scan.
    d.displayOffset = w.bytes.size();
    if (o.nullDisplay)
        w.nullTag();
    else
        d.displayIndex = writeDisplay(w, o.displayClass, x, o);
    d.scanOffset = w.bytes.size();
    if (o.scanClass.isEmpty())
        w.nullTag();
    else
        writeScan(w, o.scanClass, x, d.displayIndex);
    for (qint32 v : o.settings)
        w.fields({i32("settings", v)});
    for (int i = 0; i < 5; ++i)
        w.fields({f32("settingsFloat", float(i))});
    for (int i = 0; i < 5; ++i)
        w.fields({text("settingsText", "setting " + QByteArray::number(i))});
    d.bytes = w.bytes;
    return d;
}

// Writes the records one after another without the loose values of a document, so a reader can
// take them object by object. The configurations come first because the displays and the library
// refer to them.
RecordsStream recordsStream()
{
    RecordsStream r;
    StreamWriter w;
    r.headIndex = w.beginObject("CHead");
    w.fields(headImage());
    r.unitsIndex = w.beginObject("CUnits");
    w.fields(unitsImage(r.headIndex));
    const qint32 graphTypes[] = {0, 0, 1, 1, 7};
    for (int i = 0; i < 5; ++i) {
        r.analogIndex[i] = w.beginObject("CAnalogData");
        QList<Field> a = analogImage(graphTypes[i], i, r.unitsIndex, r.headIndex);
        // Small spectra; the library one within its display's 300 values.
        a[2] = i32("dataPoints", i == 4 ? 150 : 20 + i);
        w.fields(a);
    }
    r.tableIndex = w.beginObject("CTable");
    r.table = tableImage(r.unitsIndex, r.headIndex);
    w.fields(r.table);
    r.leakIndex = w.beginObject("CLeakData");
    r.leak = leakImage(r.unitsIndex, r.headIndex);
    w.fields(r.leak);
    // One head, one units, five analog records, one table and one leak record.
    r.objectCount = 9;

    QList<Field> f;
    w.beginObject("CAnalogDisplay"); // count 0: the configuration's 20 values
    f = {ref("config", r.analogIndex[0]), i32("count", 0)};
    floats(f, 20, 1.0f);
    w.fields(f + displayPart());
    w.beginObject("CBarDisplay");
    f = {ref("config", r.analogIndex[2])};
    floats(f, 22, 2.0f);
    w.fields(f + displayPart());
    // The number is kept because the library at the end refers back to this display, which a
    // document cannot do in its order.
    const quint32 libDisplayIndex = w.beginObject("CLibDisplay");
    f = {ref("config", r.analogIndex[4])};
    floats(f, 150, 3.0f);
    w.fields(f + displayPart());
    w.beginObject("CLeakDisplay");
    w.fields(QList<Field>{ref("config", r.leakIndex), i32("n", 0)} + displayPart(0));
    w.beginObject("CPanelDisplay");
    f = {ref("config", r.tableIndex)};
    floats(f, 10, 4.0f);
    w.fields(f + displayPart());
    w.beginObject("CTableDisplay");
    f = {ref("config", r.tableIndex)};
    floats(f, 10, 5.0f);
    w.fields(f + displayPart());
    w.beginObject("CPvsTDisplay");
    w.fields(QList<Field>{ref("config", r.tableIndex), i32("n", 0)} + displayPart());
    // The split display: its halves are whole objects in its display part.
    w.beginObject("CSplitDisplay");
    w.beginObject("CPvsTDisplay");
    w.fields(QList<Field>{ref("config", r.tableIndex), i32("n", 0)} + displayPart());
    w.beginObject("CAnalogDisplay");
    f = {ref("config", r.analogIndex[1]), i32("count", 0)};
    // 21 values to match dataPoints of analog record 1, set to 20 + 1 above.
    floats(f, 21, 6.0f);
    w.fields(f + displayPart());
    w.fields({i32("screenWidth", 1024), i32("screenHeight", 685), i32("graphPosition", 0),
              i32("dataValid", 1)});
    w.beginObject("CAudio");
    w.beginObject("CLibrary");
    w.count(3);
    // Variants 0 to 2, so the long name and the NaN factor both occur; the lists are kept for
    // comparison.
    for (int g = 0; g < 3; ++g) {
        w.beginObject("CGas");
        r.gases << gasImage(g);
        w.fields(r.gases.last());
    }
    w.fields(libraryTail(r.analogIndex[4], libDisplayIndex));
    // Eight displays, the audio object and the library. The halves of the split display and the
    // three gases are read inside their owners and are not counted.
    r.objectCount += 10;
    r.bytes = w.bytes;
    return r;
}

} // namespace LegacyTest
