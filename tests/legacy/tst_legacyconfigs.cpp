// The leak-test and table configurations: streams read member by member and
// stored again byte for byte, and each record's rules.

#include "LegacyWriter.h"
#include "RecordFields.h"

#include "Head.h"
#include "LeakData.h"
#include "MfcConstants.h"
#include "Table.h"
#include "TesselGlobal.h"
#include "Units.h"

#include <QtTest>

#include <cmath>

using namespace LegacyTest;

namespace {
// Each class takes an index at its first use and each object takes the next one: the CHead class
// is 1, the head 2, the CUnits class 3, the units 4. Index 0 is the null reference. Both constants
// hold only while streams begin with the head and then the units.
constexpr quint32 headIndex = 2;
constexpr quint32 unitsIndex = 4;

// Searches from the back because a table's image repeats names such as units and spareValue1: the
// entries' fields come first, the table's own last. A forward search would hit the first entry
// instead.
void setLastField(QList<Field> &fields, const char *name, const Field &value)
{
    for (qsizetype i = fields.size() - 1; i >= 0; --i) {
        if (qstrcmp(fields[i].name, name) == 0) {
            fields[i] = value;
            // The replacement values are built with an empty name and the assignment above has
            // just copied it. Without the name put back, a second call for the same field would
            // not find it.
            fields[i].name = name;
            return;
        }
    }
    // Ends the whole run, so a misspelt field name in a data row cannot pass as an unchanged
    // image.
    qFatal("no field %s", name);
}

// A head (index 2), units (index 4) and one configuration of the class.
QByteArray configStream(const QByteArray &className, const QList<Field> &config)
{
    // The order of the three objects fixes their indices. The configuration comes last because its
    // image refers back to indices 2 and 4, which must exist by then.
    StreamWriter w;
    w.beginObject("CHead");
    w.fields(headImage());
    w.beginObject("CUnits");
    w.fields(unitsImage(headIndex));
    w.beginObject(className);
    w.fields(config);
    return w.bytes;
}

// Reads what configStream wrote, in the same order. The head and units are read for their place in
// the archive's index table; callers reach them through the record's own head and units pointers.
// Exceptions from the read pass through to the caller.
template<typename Record>
Record *readConfig(CArchive &ar)
{
    ar.ReadObject(&CHead::runtimeClass);
    ar.ReadObject(&CUnits::runtimeClass);
    return static_cast<Record *>(ar.ReadObject(&Record::runtimeClass));
}

// The head and units a configuration needs when it is built in memory and not read from a stream.
// Tests declare it before the configuration, so it is destroyed after it.
struct NewDocumentRecords
{
    // Must stay above units, which is constructed with its address: members are initialised in
    // order of declaration.
    CHead head;
    CUnits units{&head};
    NewDocumentRecords() { units.SetDefaults(); }
};

// Asks the head for the scan time of one point at noise floor nf. The scan time tests take their
// expected values from here, so they follow the head's timing table and need no copied numbers.
float singlePoint(CHead &head, int nf)
{
    float t = 0.0f;
    head.ComputeSinglePointScanTime(&t, nf);
    return t;
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. Each test builds its own records or stream, so none depends on what
// another left behind.
class TestLegacyConfigs : public QObject
{
    Q_OBJECT

private slots:
    void configsReadAndStoreExactly();

    void leakDefaults();
    void leakLoadRules_data();
    void leakLoadRules();
    void leakScanTime_data();
    void leakScanTime();
    void leakTimeAxis_data();
    void leakTimeAxis();
    void leakUnitsChanged();

    void tableDefaults();
    void tableLoadRules_data();
    void tableLoadRules();
    void tableScanTime_data();
    void tableScanTime();
    void lowestSpeed_data();
    void lowestSpeed();
    void updateActiveEntries();
    void tableTimeAxis_data();
    void tableTimeAxis();
    void tableUnitsChanged();
    void tableCopies();
};

// Reads a table and a leak configuration from one stream, compares them with the images, then
// stores them again. With the leak data directly behind the table, a table read that takes a byte
// too many or too few also spoils the record after it.
void TestLegacyConfigs::configsReadAndStoreExactly()
{
    StreamWriter w;
    w.beginObject("CHead");
    w.fields(headImage());
    w.beginObject("CUnits");
    w.fields(unitsImage(headIndex));
    w.beginObject("CTable");
    const QList<Field> table = tableImage(unitsIndex, headIndex);
    w.fields(table);
    w.beginObject("CLeakData");
    const QList<Field> leak = leakImage(unitsIndex, headIndex);
    w.fields(leak);

    CArchive in(w.bytes);
    auto *head = static_cast<CHead *>(in.ReadObject(&CHead::runtimeClass));
    auto *units = static_cast<CUnits *>(in.ReadObject(&CUnits::runtimeClass));
    auto *t = static_cast<CTable *>(in.ReadObject(&CTable::runtimeClass));
    auto *l = static_cast<CLeakData *>(in.ReadObject(&CLeakData::runtimeClass));
    // Nothing may be left over: a field skipped at the very end would otherwise go unnoticed.
    QCOMPARE(in.bytesLeft(), 0);
    // Maps the pointers in the records to stream indices, so that a head or units member can be
    // compared with the reference number in the image.
    const ObjectIndices indices = {{head, headIndex}, {units, unitsIndex}};
    compareFields(fieldsOf(*t, indices), table, "table");
    compareFields(fieldsOf(*l, indices), leak, "leak");
    // A failed check inside a helper only leaves that helper. Without this test the function would
    // go on to store records already known to be wrong.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QByteArray(l->gasLabel), QByteArray("Helium-3 isotope (4)"));

    // Stored in the order they were read, so classes and objects get the same indices again. Any
    // other order would change the reference numbers and with them the bytes.
    CArchive out;
    out.WriteObject(head);
    out.WriteObject(units);
    out.WriteObject(t);
    out.WriteObject(l);
    // Compared before the contents because a mismatch here prints both sizes, while the QVERIFY
    // below can only say that the bytes differ.
    QCOMPARE(out.storedBytes().size(), w.bytes.size());
    QVERIFY(out.storedBytes() == w.bytes);
}

// Checks two stages: what the constructor alone sets, namely the pressure and time limits and an
// empty sound file, and then what SetDefaults fills in. The pressures are in Torr, the unit the
// new document starts with.
void TestLegacyConfigs::leakDefaults()
{
    NewDocumentRecords doc;
    CLeakData leak(&doc.units, &doc.head);
    QCOMPARE(leak.GetRGAMaxPressure(), 1.0e12f);
    QCOMPARE(leak.GetRGAMinPressure(), -0.01f);
    QCOMPARE(leak.GetRGAMaxTime(), 1);
    QVERIFY(leak.alarmSoundFile.isEmpty());
    leak.SetDefaults();
    QCOMPARE(leak.mass, 4);
    QCOMPARE(QByteArray(leak.gasName), QByteArray("Helium"));
    QCOMPARE(QByteArray(leak.gasLabel), QByteArray("Helium (4)"));
    QCOMPARE(leak.scheduleMode, MFC::SCH_CONTINUOUS);
    QCOMPARE(leak.alarmExtremeLow, 0.0f);
    QCOMPARE(leak.alarmLow, 5.0e-7f);
    QCOMPARE(leak.alarmHigh, 5.0e-6f);
    QCOMPARE(leak.alarmExtremeHigh, 8.0e-6f);
    QCOMPARE(leak.audioReference, 1.0e-7f);
    QCOMPARE(QByteArray(leak.pressureAxisTitle), QByteArray("Torr"));
    QCOMPARE(leak.pressureAxisStep, 1.0e-6f);
    QCOMPARE(leak.timeAxisMax, 600.0f);
    QCOMPARE(leak.alarmSoundFile, CString("Alarm.wav"));
    QCOMPARE(leak.storedFlag, 1);
    QCOMPARE(leak.textStyles[1].styleValue, 0xD3D3D3);
    QCOMPARE(leak.textStyle4Word, quint16(1));
    QCOMPARE(leak.chartSettings3[14], 1);
    // 1e30 lies far above the extreme high limit of 8.0e-6 and -1 below the extreme low limit of
    // 0; the expected result is 0 for both.
    QCOMPARE(leak.TestAlarms(1e30f), 0);
    QCOMPARE(leak.TestAlarms(-1.0f), 0);
}

// Each row puts one value into an otherwise valid image. "stored" goes into the stream, "expected"
// is what the record holds after the read, and cause is the exception's cause when the read must
// fail. The fields carry no name, since the test sets them by the name in the first column.
void TestLegacyConfigs::leakLoadRules_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<Field>("stored");
    QTest::addColumn<Field>("expected");
    QTest::addColumn<int>("cause"); // -1: reads

    // The text in the stream is read but not kept: the title comes from the label of the units
    // object, which is mbar in the units image.
    QTest::newRow("stored pressure axis title replaced by the units label")
        << QByteArray("pressureAxisTitle") << text("", "Pascal of old") << text("", "mbar") << -1;
    // The stored 7.0 gives way to a tenth of the axis range. With the image's limits that is
    // (2.0e-5 - 1.0e-9) / 10 = 1.9999e-6.
    QTest::newRow("pressure axis step recomputed") << QByteArray("pressureAxisStep")
                                                   << f32("", 7.0f)
                                                   << f32("", (2.0e-5f - 1.0e-9f) / 10.0f) << -1;
    // The text is cut, but all 30 characters must still be taken from the stream, or the fields
    // behind it would be misread and fail the comparison.
    QTest::newRow("gas name of 30 keeps 24") << QByteArray("gasName") << text("", QByteArray(30, 'n'))
                                             << text("", QByteArray(24, 'n')) << -1;
    QTest::newRow("chart title of 120 keeps 99") << QByteArray("chartTitle")
                                                 << text("", QByteArray(120, 'c'))
                                                 << text("", QByteArray(99, 'c')) << -1;
    // The read does not limit the noise floor. That happens when the scan time is computed, where
    // leakScanTime shows 1000 treated as 7.
    QTest::newRow("noise floor 40 kept as read") << QByteArray("noiseFloor") << i32("", 40)
                                                 << i32("", 40) << -1;
    // A leak configuration cannot be read without its units or its head. The expected field in
    // these failing rows is a filler, as the test returns before using it.
    QTest::newRow("null units") << QByteArray("units") << ref("", 0) << ref("", 0)
                                << int(CArchiveException::MissingObject);
    QTest::newRow("null head") << QByteArray("head") << ref("", 0) << ref("", 0)
                               << int(CArchiveException::MissingObject);
    // Index 4 is a valid object but of the wrong class, so the cause is BadClass and not
    // MissingObject.
    QTest::newRow("units where the head belongs") << QByteArray("head") << ref("", unitsIndex)
                                                  << ref("", 0) << int(CArchiveException::BadClass);
}

// Changes one field of the image, reads it, and expects either the given exception cause or a
// record that matches the image in all other fields.
void TestLegacyConfigs::leakLoadRules()
{
    QFETCH(QByteArray, field);
    QFETCH(Field, stored);
    QFETCH(Field, expected);
    QFETCH(int, cause);
    QList<Field> leak = leakImage(unitsIndex, headIndex);
    setField(leak, field.constData(), stored);
    CArchive ar(configStream("CLeakData", leak));
    if (cause >= 0) {
        try {
            readConfig<CLeakData>(ar);
            QFAIL("the read did not fail");
        } catch (const CArchiveException &e) {
            QCOMPARE(int(e.cause()), cause);
        }
        return;
    }
    CLeakData *l = readConfig<CLeakData>(ar);
    // Reuses the image that was stored and changes only the field under test, so the comparison
    // also proves that its neighbours came through unaltered.
    setField(leak, field.constData(), expected);
    compareFields(fieldsOf(*l, {{l->head, headIndex}, {l->units, unitsIndex}}), leak, "leak");
}

// In timed mode the interval may not be shorter than one scan, and the sample period is touched
// only when the interval had to be raised. In the other two modes the interval stays as set and
// the sample period becomes the scan time.
void TestLegacyConfigs::leakScanTime_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("interval");
    QTest::addColumn<int>("noiseFloor");
    QTest::addColumn<float>("expectedInterval");
    QTest::addColumn<bool>("sampleIsScanTime");

    CHead head;
    const float t3 = singlePoint(head, 3); // about 0.25 s
    // 0.2 s is less than the scan time of about 0.25 s, so both interval and sample period become
    // the scan time. In the next row 1.0 s is long enough and neither changes.
    QTest::newRow("timed, interval 0.2 raised") << MFC::SCH_TIMED << 0.2f << 3 << t3 << true;
    QTest::newRow("timed, interval 1.0 kept") << MFC::SCH_TIMED << 1.0f << 3 << 1.0f << false;
    QTest::newRow("continuous") << MFC::SCH_CONTINUOUS << 0.2f << 3 << 0.2f << true;
    QTest::newRow("single") << MFC::SCH_SINGLE << 9.0f << 0 << 9.0f << true;
}

void TestLegacyConfigs::leakScanTime()
{
    QFETCH(int, mode);
    QFETCH(float, interval);
    QFETCH(int, noiseFloor);
    QFETCH(float, expectedInterval);
    QFETCH(bool, sampleIsScanTime);
    NewDocumentRecords doc;
    CLeakData leak(&doc.units, &doc.head);
    leak.SetDefaults();
    leak.scheduleMode = mode;
    leak.interval = interval;
    leak.noiseFloor = noiseFloor;
    // A value no scan time here comes to, so a sample period still at 42 shows it was not written.
    leak.samplePeriod = 42.0f;
    QCOMPARE(leak.ComputeSingleScanTime(), 1);
    const float t = singlePoint(doc.head, noiseFloor);
    QCOMPARE(leak.singleScanTime, t);
    QCOMPARE(leak.interval, expectedInterval);
    QCOMPARE(leak.samplePeriod, sampleIsScanTime ? t : 42.0f);

    // A noise floor beyond the timing table counts as the last one.
    leak.noiseFloor = 1000;
    leak.ComputeSingleScanTime();
    QCOMPARE(leak.singleScanTime, singlePoint(doc.head, 7));
}

// The span is sample period times points: 0.1 * 600 = 60 s and 4 * 600 = 2400 s. It chooses the
// format: 0 for milliseconds, 1 for hh:mm:ss, 2 for hh:mm.
void TestLegacyConfigs::leakTimeAxis_data()
{
    QTest::addColumn<float>("samplePeriod");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("format");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("60 s") << 0.1f << 600 << 1 << 60.0f << QByteArray("time (hh:mm:ss)");
    QTest::newRow("2400 s") << 4.0f << 600 << 2 << 2400.0f << QByteArray("time (hh:mm)");
    // 0.1 * 5 is 0.5 s. In the millisecond format the maximum is given in milliseconds too, hence
    // 500.
    QTest::newRow("0.5 s") << 0.1f << 5 << 0 << 500.0f << QByteArray("time (milliseconds)");
    // 3.3325 * 600 = 1999.5. The fraction is dropped, not rounded, so the maximum is 1999.
    QTest::newRow("1999.5 s") << 3.3325f << 600 << 1 << 1999.0f << QByteArray("time (hh:mm:ss)");
}

void TestLegacyConfigs::leakTimeAxis()
{
    QFETCH(float, samplePeriod);
    QFETCH(int, points);
    QFETCH(int, format);
    QFETCH(float, maximum);
    QFETCH(QByteArray, title);
    NewDocumentRecords doc;
    CLeakData leak(&doc.units, &doc.head);
    leak.SetDefaults();
    // Timed with a long interval: the scan time keeps the sample period.
    leak.scheduleMode = MFC::SCH_TIMED;
    // Longer than a scan, as in the "interval 1.0 kept" row of leakScanTime_data. In continuous or
    // single mode the scan time would replace the sample period set by the row.
    leak.interval = 100.0f;
    leak.samplePeriod = samplePeriod;
    leak.timeAxisPoints = points;
    // Any value but 0 would do; it makes the reset to 0 checked below visible.
    leak.timeAxisSetting = 5;
    leak.ConfigureTimeAxis();
    QCOMPARE(leak.timeFormat, format);
    QCOMPARE(leak.timeAxisMin, 0.0f);
    QCOMPARE(leak.timeAxisMax, maximum);
    QCOMPARE(leak.timeAxisStep, maximum / 10.0f);
    QCOMPARE(QByteArray(leak.timeAxisTitle), title);
    QCOMPARE(leak.timeAxisSetting, 0);
}

// From Torr to mtorr every pressure checked here grows by 1000 while the interval and the time
// axis stay. The units must change first, because UnitsChanged works with the factor they hold at
// the time of the call.
void TestLegacyConfigs::leakUnitsChanged()
{
    NewDocumentRecords doc;
    CLeakData leak(&doc.units, &doc.head);
    leak.SetDefaults();
    doc.units.ChangeUnits("mtorr");
    leak.UnitsChanged();
    QCOMPARE(leak.alarmLow, 5.0e-7f * 1000.0f);
    QCOMPARE(leak.audioReference, 1.0e-7f * 1000.0f);
    QCOMPARE(leak.pressureAxisMax, 1.0e-5f * 1000.0f);
    QCOMPARE(leak.pressureAxisStep, 1.0e-6f * 1000.0f);
    QCOMPARE(leak.GetRGAMaxPressure(), 1.0e12f * 1000.0f);
    QCOMPARE(leak.GetRGAMinPressure(), -0.01f * 1000.0f);
    QCOMPARE(leak.interval, 1.0f);
    QCOMPARE(leak.timeAxisMax, 600.0f);
    QCOMPARE(QByteArray(leak.pressureAxisTitle), QByteArray("Torr"));
}

// As with the leak data, the first checks cover the constructor and the rest SetDefaults. The
// constructor already links the entries to the units and fills the default trace colours.
void TestLegacyConfigs::tableDefaults()
{
    NewDocumentRecords doc;
    CTable table(&doc.units, &doc.head);
    QCOMPARE(table.GetRGAMinTime(), 1.0f);
    QCOMPARE(table.GetRGAMaxTime(), 1000.0f);
    QCOMPARE(table.entries[7].units, &doc.units);
    // The call hands out a pointer to the table's own array and not a copy, which the comparison
    // of addresses checks. The caller must not free it or use it after the table is gone.
    int *colours = nullptr;
    table.GetDefaultTraceColors(&colours);
    QCOMPARE(colours, table.defaultTraceColours);
    QCOMPARE(colours[9], 5);
    table.SetDefaults();

    QCOMPARE(table.activeEntryCount, 1);
    const CTableData &first = table.activeEntries[0];
    QCOMPARE(first.entryNumber, 1);
    QCOMPARE(first.mass, 28);
    QCOMPARE(QByteArray(first.gasName), QByteArray("Nitrogen"));
    QCOMPARE(first.noiseFloor, 3);
    QCOMPARE(first.onFlag, 1);
    QCOMPARE(first.cemFlag, 0);
    QCOMPARE(first.alarmExtremeLow, 0.0f);
    QCOMPARE(first.alarmLow, 1.0e-5f);
    QCOMPARE(first.alarmHigh, 2.5e-4f);
    QCOMPARE(first.alarmExtremeHigh, 3.8e-4f);
    QCOMPARE(QByteArray(first.lowText), QByteArray("LOW      "));
    QCOMPARE(table.GetLowestSpeed(), 3);
    QCOMPARE(QByteArray(table.entries[0].gasName), QByteArray("Nitrogen"));
    // Entry numbers count from 1, so the entry at index 4 is number 5.
    QCOMPARE(table.entries[4].entryNumber, 5);
    // Slots beyond activeEntryCount still hold defined values: mass 1 and switched off.
    QCOMPARE(table.activeEntries[4].mass, 1);
    QCOMPARE(table.activeEntries[4].onFlag, 0);
    QCOMPARE(table.timeAxisMax, 301.0f);
    QCOMPARE(table.entryCountCopy, 1);
    QCOMPARE(QByteArray(table.pressureAxisTitle), QByteArray("Torr"));
    QCOMPARE(table.pressureAxisStep, 1.0e-6f);
    QCOMPARE(table.traceColours[2], 2);
    QCOMPARE(table.spareValues[3], 8);
    QCOMPARE(QByteArray(table.annunciatorTitle), QByteArray("Annunciator Panel"));

    // The sound file lies beside the library's own file.
    const QString own = Tessel::libraryFilePath();
    QVERIFY(own.contains(QLatin1String("tessel")));
    // Keeps the path up to and including its last slash: /opt/lib/libtessel.so would give
    // /opt/lib/Alarm.wav.
    const QString expected = own.left(own.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String("Alarm.wav");
    // The full path is compared only if the library's path has at most 100 characters. For a
    // longer one the check below still covers the ending.
    if (own.size() <= 100)
        QCOMPARE(QString::fromLocal8Bit(table.alarmSoundFile), expected);
    QVERIFY(table.alarmSoundFile.endsWith("/Alarm.wav"));
}

// Most rows show a value outside its range replaced by a fixed one, or a text cut to its length.
// The column own tells apart members that exist in both the entries and the table, such as
// spareValue2, where an entry falls back to 0 and the table to 10.
void TestLegacyConfigs::tableLoadRules_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("own"); // the table's own member, not the first entry's
    QTest::addColumn<Field>("stored");
    QTest::addColumn<Field>("expected");
    QTest::addColumn<int>("cause"); // -1: reads

    QTest::newRow("entry spare value 1 of 250") << QByteArray("spareValue1") << false << i32("", 250)
                                                << i32("", 10) << -1;
    QTest::newRow("entry spare value 2 of 2") << QByteArray("spareValue2") << false << i32("", 2)
                                              << i32("", 0) << -1;
    QTest::newRow("mass offset 30") << QByteArray("massOffset") << false << i32("", 30) << i32("", 0) << -1;
    // Paired with the row above: 25 is still accepted, while 30 falls back to 0 and not to the
    // nearest limit.
    QTest::newRow("mass offset 25 kept") << QByteArray("massOffset") << false << i32("", 25)
                                         << i32("", 25) << -1;
    QTest::newRow("entry spare level 1") << QByteArray("spareLevel1") << false << f32("", 3.0f)
                                         << f32("", 1.0e-6f) << -1;
    // An entry's gas name keeps 29 characters, unlike the leak data's, which keeps 24.
    QTest::newRow("gas name of 40 keeps 29") << QByteArray("gasName") << false
                                             << text("", QByteArray(40, 'g'))
                                             << text("", QByteArray(29, 'g')) << -1;
    QTest::newRow("state text of 30 keeps 24") << QByteArray("highText") << false
                                               << text("", QByteArray(30, 'h'))
                                               << text("", QByteArray(24, 'h')) << -1;
    QTest::newRow("note 2 of 60 keeps 29") << QByteArray("note2") << true
                                           << text("", QByteArray(60, 'o'))
                                           << text("", QByteArray(29, 'o')) << -1;
    QTest::newRow("note 1 of 150 keeps 99") << QByteArray("note1") << true
                                            << text("", QByteArray(150, 'o'))
                                            << text("", QByteArray(99, 'o')) << -1;
    QTest::newRow("table spare value 4 of 1") << QByteArray("spareValue4") << true << i32("", 1)
                                              << i32("", 8) << -1;
    QTest::newRow("table spare value 5 of 5") << QByteArray("spareValue5") << true << i32("", 5)
                                              << i32("", 1) << -1;
    QTest::newRow("table spare value 2 of 101") << QByteArray("spareValue2") << true << i32("", 101)
                                                << i32("", 10) << -1;
    QTest::newRow("table spare level 1") << QByteArray("spareLevel1") << true << f32("", -2.0f)
                                         << f32("", 1.0e-6f) << -1;
    // The active list has ten slots, so 0 and 10 are the outermost valid counts. The next rows, 11
    // and -1, make the read fail with BadCount instead of being replaced like other values, as the
    // count says how many slots are in use.
    QTest::newRow("active entry count 10 reads") << QByteArray("activeEntryCount") << true
                                                 << i32("", 10) << i32("", 10) << -1;
    QTest::newRow("active entry count 0 reads") << QByteArray("activeEntryCount") << true
                                                << i32("", 0) << i32("", 0) << -1;
    QTest::newRow("active entry count 11 fails") << QByteArray("activeEntryCount") << true
                                                 << i32("", 11) << Field() << int(CArchiveException::BadCount);
    QTest::newRow("active entry count -1 fails") << QByteArray("activeEntryCount") << true
                                                 << i32("", -1) << Field() << int(CArchiveException::BadCount);
    QTest::newRow("null units") << QByteArray("units") << true << ref("", 0) << Field()
                                << int(CArchiveException::MissingObject);
    QTest::newRow("null head") << QByteArray("head") << true << ref("", 0) << Field()
                               << int(CArchiveException::MissingObject);
    // Only the table's own units are required. A null reference in an entry is read and stays
    // null.
    QTest::newRow("an entry's units may be null") << QByteArray("units") << false << ref("", 0)
                                                  << ref("", 0) << -1;
}

// Works like leakLoadRules, with the choice between the table's member and the first entry's
// added. The same choice has to be made for the stored and the expected value, or they would land
// in different fields.
void TestLegacyConfigs::tableLoadRules()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, own);
    QFETCH(Field, stored);
    QFETCH(Field, expected);
    QFETCH(int, cause);
    QList<Field> table = tableImage(unitsIndex, headIndex);
    if (own)
        setLastField(table, field.constData(), stored);
    else
        setField(table, field.constData(), stored);
    CArchive ar(configStream("CTable", table));
    if (cause >= 0) {
        try {
            readConfig<CTable>(ar);
            QFAIL("the read did not fail");
        } catch (const CArchiveException &e) {
            QCOMPARE(int(e.cause()), cause);
        }
        return;
    }
    CTable *t = readConfig<CTable>(ar);
    if (own)
        setLastField(table, field.constData(), expected);
    else
        setField(table, field.constData(), expected);
    compareFields(fieldsOf(*t, {{t->head, headIndex}, {t->units, unitsIndex}}), table, "table");
}

// The scan times of the active entries are added up and the result is a whole number of seconds
// above the sum. One entry at noise floor 3 takes about 0.25 s and gives 1.
void TestLegacyConfigs::tableScanTime_data()
{
    QTest::addColumn<QList<int>>("noiseFloors");
    QTest::addColumn<QList<int>>("cemFlags");
    QTest::addColumn<float>("expected");
    QTest::newRow("one entry at noise floor 3") << QList<int>{3} << QList<int>{0} << 1.0f;
    // An empty list sums to 0, and the expected result is 2, not 0 or 1.
    QTest::newRow("no entries: 0 is whole") << QList<int>{} << QList<int>{} << 2.0f;
    // A sum just short of a whole second skips that second: 1.963 gives 3. The next row, 8 *
    // 0.2506 = 2.005, is just past 2 and also gives 3.
    QTest::newRow("four at noise floor 2: 1.963 is near 2")
        << QList<int>{2, 2, 2, 2} << QList<int>{0, 0, 0, 0} << 3.0f;
    QTest::newRow("eight at noise floor 3: 2.005") << QList<int>(8, 3) << QList<int>(8, 0) << 3.0f;
    // 2 * 0.25 + 0.75 = 1.25, which gives 2. Without the extra time for the change of CEM flag the
    // sum would be 0.5 and the result 1.
    QTest::newRow("two with differing CEM flags add 0.75")
        << QList<int>{3, 3} << QList<int>{0, 1} << 2.0f;
    QTest::newRow("noise floor 50 as 7") << QList<int>{50} << QList<int>{1} << 1.0f;
}

void TestLegacyConfigs::tableScanTime()
{
    QFETCH(QList<int>, noiseFloors);
    QFETCH(QList<int>, cemFlags);
    QFETCH(float, expected);
    NewDocumentRecords doc;
    CTable table(&doc.units, &doc.head);
    table.SetDefaults();
    // The count must follow the row, since SetDefaults leaves it at 1. A row may hold at most ten
    // entries, the size of the active list.
    table.activeEntryCount = int(noiseFloors.size());
    for (int i = 0; i < noiseFloors.size(); ++i) {
        table.activeEntries[i].noiseFloor = noiseFloors[i];
        table.activeEntries[i].cemFlag = cemFlags[i];
        table.activeEntries[i].onFlag = 0; // not consulted
    }
    QCOMPARE(table.ComputeSingleScanTime(), 1);
    QCOMPARE(table.singleScanTime, expected);
    QCOMPARE(table.samplePeriod, expected);
}

// The result is the smallest noise floor among entries that are switched on and lie within the
// active count; 999 means there is none.
void TestLegacyConfigs::lowestSpeed_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("noiseFloors");
    QTest::addColumn<QList<int>>("onFlags");
    QTest::addColumn<int>("expected");
    QTest::newRow("none active") << 0 << QList<int>{2} << QList<int>{1} << 999;
    QTest::newRow("all off") << 2 << QList<int>{2, 4} << QList<int>{0, 0} << 999;
    // The 1 is smaller but belongs to an entry that is off, so the choice is between 5 and 4.
    QTest::newRow("smallest of those on") << 3 << QList<int>{5, 1, 4} << QList<int>{1, 0, 1} << 4;
    QTest::newRow("entries beyond the count ignored") << 1 << QList<int>{6, 0} << QList<int>{1, 1} << 6;
}

void TestLegacyConfigs::lowestSpeed()
{
    QFETCH(int, count);
    QFETCH(QList<int>, noiseFloors);
    QFETCH(QList<int>, onFlags);
    QFETCH(int, expected);
    NewDocumentRecords doc;
    CTable table(&doc.units, &doc.head);
    table.SetDefaults();
    table.activeEntryCount = count;
    // Runs over the row's list and not up to count, so slots beyond the count get values too. They
    // have to be ignored by GetLowestSpeed.
    for (int i = 0; i < noiseFloors.size(); ++i) {
        table.activeEntries[i].noiseFloor = noiseFloors[i];
        table.activeEntries[i].onFlag = onFlags[i];
    }
    QCOMPARE(table.GetLowestSpeed(), expected);
}

// The array entries is the full table of ten; activeEntries holds the ones switched on, packed to
// the front in table order. UpdateActiveTableEntries rebuilds the second from the first and
// recounts both totals.
void TestLegacyConfigs::updateActiveEntries()
{
    NewDocumentRecords doc;
    CTable table(&doc.units, &doc.head);
    table.SetDefaults();
    // SetDefaults leaves the first entry on, which would add a fourth active entry.
    for (CTableData &e : table.entries)
        e.onFlag = 0;
    // Indices 1, 4 and 8 carry the entry numbers 2, 5 and 9 and must arrive in slots 0, 1 and 2.
    for (int i : {1, 4, 8}) {
        table.entries[i].onFlag = 1;
        table.entries[i].mass = 100 + i;
        table.entries[i].massOffset = 9;
    }
    table.entries[4].cemFlag = 1;
    // A leftover in a slot the rebuild does not fill. It has to be switched off, which the loop at
    // the end checks for slots 3 to 9.
    table.activeEntries[6].onFlag = 1;
    table.UpdateActiveTableEntries();
    QCOMPARE(table.activeEntryCount, 3);
    QCOMPARE(table.cemEntryCount, 1);
    QCOMPARE(table.activeEntries[0].entryNumber, 2);
    QCOMPARE(table.activeEntries[1].entryNumber, 5);
    QCOMPARE(table.activeEntries[2].entryNumber, 9);
    QCOMPARE(table.activeEntries[2].mass, 108);
    // The assignment leaves the mass offset alone.
    QCOMPARE(table.activeEntries[2].massOffset, 0);
    for (int i = 3; i < 10; ++i)
        QCOMPARE(table.activeEntries[i].onFlag, 0);
}

// Here the span is the period times one less than the points: 8 * 300 = 2400 s. The present
// maximum is an input as well, so rows that give 0 let the computed span through.
void TestLegacyConfigs::tableTimeAxis_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("interval");
    QTest::addColumn<float>("samplePeriod");
    QTest::addColumn<int>("points");
    QTest::addColumn<float>("presentMaximum");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("pointsAfter");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<QByteArray>("title");
    // 0.01 * 300 = 3 s, shown as 3000 milliseconds.
    QTest::newRow("3 s") << MFC::SCH_CONTINUOUS << 1.0f << 0.01f << 301 << 301.0f << 0 << 301 << 3000.0f
                         << QByteArray("Time (milliseconds)");
    // With a period of 12 s the points drop from 301 to 11, so the axis ends at 12 * 10 = 120 s. A
    // period of 8 s, two rows down, keeps all 301.
    QTest::newRow("period 12: 11 points") << MFC::SCH_CONTINUOUS << 1.0f << 12.0f << 301 << 0.0f << 1
                                          << 11 << 120.0f << QByteArray("Time (hh:mm:ss)");
    // 1.0 * 300 = 300 s is less than the 500 already shown, and the axis is not shortened.
    QTest::newRow("span below the present maximum") << MFC::SCH_CONTINUOUS << 1.0f << 1.0f << 301
                                                    << 500.0f << 1 << 301 << 500.0f
                                                    << QByteArray("Time (hh:mm:ss)");
    QTest::newRow("2400 s") << MFC::SCH_CONTINUOUS << 1.0f << 8.0f << 301 << 0.0f << 2 << 301
                            << 2400.0f << QByteArray("Time (hh:mm)");
    // In timed mode the interval counts: 2.0 * 300 = 600. The sample period of 0.5 would have
    // given 150.
    QTest::newRow("timed takes the interval") << MFC::SCH_TIMED << 2.0f << 0.5f << 301 << 0.0f << 1
                                              << 301 << 600.0f << QByteArray("Time (hh:mm:ss)");
}

void TestLegacyConfigs::tableTimeAxis()
{
    QFETCH(int, mode);
    QFETCH(float, interval);
    QFETCH(float, samplePeriod);
    QFETCH(int, points);
    QFETCH(float, presentMaximum);
    QFETCH(int, format);
    QFETCH(int, pointsAfter);
    QFETCH(float, maximum);
    QFETCH(QByteArray, title);
    NewDocumentRecords doc;
    CTable table(&doc.units, &doc.head);
    table.SetDefaults();
    table.scheduleMode = mode;
    table.interval = interval;
    table.samplePeriod = samplePeriod;
    table.timeAxisPoints = points;
    // Set after SetDefaults, which leaves 301 here; that would hide any computed span below it.
    table.timeAxisMax = presentMaximum;
    table.ConfigureTimeAxis();
    QCOMPARE(table.timeFormat, format);
    QCOMPARE(table.timeAxisPoints, pointsAfter);
    QCOMPARE(table.timeAxisMax, maximum);
    QCOMPARE(table.timeAxisStep, maximum / 10.0f);
    QCOMPARE(QByteArray(table.timeAxisTitle), title);
}

void TestLegacyConfigs::tableUnitsChanged()
{
    NewDocumentRecords doc;
    CTable table(&doc.units, &doc.head);
    table.SetDefaults();
    doc.units.ChangeUnits("mtorr");
    table.UnitsChanged();
    QCOMPARE(table.pressureAxisMax, 1.0e-2f);
    QCOMPARE(table.pressureAxisStep, 1.0e-3f);
    QCOMPARE(table.GetRGAMaxPressure(), 1.0e15f);
    QCOMPARE(table.activeEntries[0].alarmLow, 1.0e-2f);
    // Scaling reaches all ten entries of the table and not just those in use: 2.5e-4 * 1000 = 0.25
    // in the last, which is off.
    QCOMPARE(table.entries[9].alarmHigh, 2.5e-1f);
    QCOMPARE(table.entries[9].spareLevel1, 1.0e-3f);
    QCOMPARE(table.interval, 1.0f);
    // It only multiplies: twice is twice.
    table.UnitsChanged();
    // 1.0e-5 became 1.0e-2 and now 10. UnitsChanged must therefore be called exactly once for each
    // change of units.
    QCOMPARE(table.pressureAxisMax, 10.0f);
}

// Covers both ways to copy a table. Clone carries over the table's own members and both entry
// lists except for the fields named below; assignment to an existing table copies less and leaves
// its head in place.
void TestLegacyConfigs::tableCopies()
{
    CArchive ar(configStream("CTable", tableImage(unitsIndex, headIndex)));
    CTable *t = readConfig<CTable>(ar);
    // Any version other than 0 will do: it shows below that the clone starts at 0 and does not
    // take over the source's version.
    t->SetVersionNumber(9);
    std::unique_ptr<CTable> copy(t->Clone());
    const ObjectIndices indices = {{t->head, headIndex}, {t->units, unitsIndex}};
    QList<Field> expected = fieldsOf(*t, indices);
    // The entries' assignment does not carry mass offset, spare value 4,
    // spare levels 2 to 5 and the texts.
    for (CTableData *list : {t->activeEntries, t->entries}) {
        for (int i = 0; i < 10; ++i) {
            list[i].massOffset = 0;
            list[i].spareValue4 = 0;
            std::fill(std::begin(list[i].spareLevels), std::end(list[i].spareLevels), 0.0f);
            for (CString &x : list[i].texts)
                x.clear();
        }
    }
    expected = fieldsOf(*t, indices);
    // The index map knows only the source's head and units, so a match also means that the clone
    // points to the same two objects.
    compareFields(fieldsOf(*copy, indices), expected, "clone");
    QCOMPARE(copy->fileVersion, 0);
    QCOMPARE(copy->head, t->head);

    // A second set of records gives the target a head and units of its own, so it shows which
    // pointer the assignment replaces: units does change, head does not.
    NewDocumentRecords doc;
    CTable target(&doc.units, &doc.head);
    target.SetDefaults();
    target = *t;
    QCOMPARE(target.units, t->units);
    QCOMPARE(target.activeEntryCount, 3);
    QCOMPARE(target.interval, 2.5f);
    QCOMPARE(target.activeEntries[2].mass, 12);
    // 1 is the mass SetDefaults gave this entry, while the active list did take the source's
    // values.
    QCOMPARE(target.entries[2].mass, 1); // the entry table is not copied
    QCOMPARE(target.head, &doc.head);
    QCOMPARE(QByteArray(target.note1), QByteArray());
}

// Supplies a main without a GUI application. The moc file included after it is needed because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLegacyConfigs)
#include "tst_legacyconfigs.moc"
