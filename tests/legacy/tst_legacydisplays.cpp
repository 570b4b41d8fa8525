// Display objects and the gas library: what each display reads by kind, the
// data the main program takes from them, and hostile streams refused.

#include "LegacyWriter.h"
#include "RecordFields.h"

#include "AnalogData.h"
#include "Display.h"
#include "Head.h"
#include "LeakData.h"
#include "Library.h"
#include "ProgramSettings.h"
#include "Table.h"
#include "Units.h"

#include <QtTest>

#include <cstring>

using namespace LegacyTest;

namespace {
// The records a display refers to: head, units, an analog, a histogram and a
// library configuration, a table of three active entries and a leak-test
// configuration.
struct Prefix
{
    // The writer stays open after construction, so a test appends its own display records to the
    // stream that already holds the referred objects.
    StreamWriter w;
    // These are the indices beginObject returns. Later records point back at the objects through
    // them, as in ref("config", p.table).
    quint32 head = 0, units = 0, analog = 0, bar = 0, lib = 0, table = 0, leak = 0;
    // Must equal the number of beginObject calls in the constructor: Read loops up to it before a
    // test asks for its display, and hostileStreams_data derives its read counts from it.
    static constexpr int objects = 7;

    // The parameters change configuration fields that decide how many values a display record
    // holds, so a test passing one must write a matching number of values after the configuration.
    explicit Prefix(qint32 libStopMass = 150, qint32 analogPoints = 20, qint32 libPoints = 150)
    {
        head = w.beginObject("CHead");
        w.fields(headImage());
        units = w.beginObject("CUnits");
        w.fields(unitsImage(head));
        analog = w.beginObject("CAnalogData");
        QList<Field> a = analogImage(0, 0, units, head);
        setField(a, "dataPoints", i32("", analogPoints));
        w.fields(a);
        bar = w.beginObject("CAnalogData");
        QList<Field> b = analogImage(1, 2, units, head);
        // Tests that append a CBarDisplay write 22 values to match this.
        setField(b, "dataPoints", i32("", 22));
        w.fields(b);
        lib = w.beginObject("CAnalogData");
        QList<Field> l = analogImage(7, 4, units, head);
        setField(l, "dataPoints", i32("", libPoints));
        setField(l, "stopMass", i32("", libStopMass));
        setField(l, "chartTitle", text("", "Library"));
        setField(l, "libraryTitle", text("", ""));
        w.fields(l);
        table = w.beginObject("CTable");
        w.fields(tableImage(units, head));
        leak = w.beginObject("CLeakData");
        QList<Field> k = leakImage(units, head);
        // With 2.0 between points, four leak readings without stored times fall at 0, 2, 4 and 6,
        // which leakTimesAndUnits expects.
        setField(k, "interval", f32("", 2.0f));
        w.fields(k);
    }
};

struct Read
{
    // Reads just the seven prefix objects and leaves the archive in front of the first display. A
    // test can then alter a configuration, for example its version number, before next() reads the
    // display that depends on it.
    explicit Read(const QByteArray &bytes) : ar(bytes)
    {
        for (int i = 0; i < Prefix::objects; ++i)
            objects.push_back(ar.ReadObject(nullptr));
    }
    // The accessors cast by position without a check, so the indices must follow the order in
    // which Prefix writes its objects: units second, library configuration fifth, table sixth,
    // leak configuration seventh.
    CUnits *units() const { return static_cast<CUnits *>(objects[1]); }
    CAnalogData *lib() const { return static_cast<CAnalogData *>(objects[4]); }
    CTable *table() const { return static_cast<CTable *>(objects[5]); }
    CLeakData *leak() const { return static_cast<CLeakData *>(objects[6]); }
    // Reads one more object from where the archive stands, so calls must come in the order the
    // records were written. T may be a base class: displayAttributes reads seven kinds of display
    // as CDisplay.
    template<typename T>
    T *next()
    {
        CObject *o = ar.ReadObject(nullptr);
        auto *t = dynamic_cast<T *>(o);
        // A null object or another class ends the whole test program here, because the callers use
        // the pointer without a check.
        if (!t)
            qFatal("not the display expected");
        return t;
    }
    CArchive ar;
    std::vector<CObject *> objects;
};

// Builds n consecutive float fields; values(3, 1.0f) writes 1.0, 1.5 and 2.0.
QList<Field> values(int n, float first, float step = 0.5f)
{
    QList<Field> f;
    for (int i = 0; i < n; ++i)
        f << f32("value", first + float(i) * step);
    return f;
}

// Expected counterpart of values(). The sum and the scaling are done in float and widened to
// double last, so the rounding matches that of floats read from the stream. The scale serves
// displays that convert units while reading.
QList<double> doubles(int n, float first, float step = 0.5f, float scale = 1.0f)
{
    QList<double> d;
    for (int i = 0; i < n; ++i)
        d << double(scale * (first + float(i) * step));
    return d;
}

// Returns the exception raised within the first given number of top-level objects. A stream that
// reads without one ends the program, so a row cannot pass by being accepted.
CArchiveException failureOf(const QByteArray &bytes, int objects)
{
    CArchive ar(bytes);
    try {
        for (int i = 0; i < objects; ++i)
            ar.ReadObject(nullptr);
    } catch (const CArchiveException &e) {
        return e;
    }
    qFatal("the stream was read");
}

// The test's own view of the protected operations.
struct ProbeDisplay : CAnalogDisplay
{
    using CDisplay::DetermineLogRange;
    using CDisplay::GetScreenRes;
};

// The provider callback receives just two output pointers, so the size it should report has to
// reach it through these globals.
int screenWidthForTest = 0;
int screenHeightForTest = 0;
void testScreen(int *width, int *height)
{
    *width = screenWidthForTest;
    *height = screenHeightForTest;
}
} // namespace

// Qt Test calls a slot ending in _data before the slot of the same name and then runs that slot
// once for each row added. The column names and types must match the QFETCH lines.
class TestLegacyDisplays : public QObject
{
    Q_OBJECT

private slots:
    void recordsReadAndStoreExactly();
    void analogCounts_data();
    void analogCounts();
    void libraryValues_data();
    void libraryValues();
    void leakTimesAndUnits_data();
    void leakTimesAndUnits();
    void trendReadsAndUpdatesItsTable_data();
    void trendReadsAndUpdatesItsTable();
    void currentValues();
    void splitHalves();
    void displayAttributes();
    void determineLogRange_data();
    void determineLogRange();
    void screenResolution_data();
    void screenResolution();
    void libraryDropsOtherDisplays();
    void hostileStreams_data();
    void hostileStreams();
};

void TestLegacyDisplays::recordsReadAndStoreExactly()
{
    const RecordsStream r = recordsStream();
    CArchive in(r.bytes);
    std::vector<CObject *> objects;
    for (int i = 0; i < r.objectCount; ++i)
        objects.push_back(in.ReadObject(nullptr));
    // Checked before the contents: a record that reads too few or too many bytes shifts what
    // follows it.
    QCOMPARE(in.bytesLeft(), 0);

    // The order is that of the stream, and the indices used below (3, 6, 11, 16 and 18) rely on
    // it. Nested records, such as the halves of the split display, are not in this list.
    const char *classes[] = {"CHead",        "CUnits",        "CAnalogData",   "CAnalogData",
                             "CAnalogData",  "CAnalogData",   "CAnalogData",   "CTable",
                             "CLeakData",    "CAnalogDisplay", "CBarDisplay",  "CLibDisplay",
                             "CLeakDisplay", "CPanelDisplay", "CTableDisplay", "CPvsTDisplay",
                             "CSplitDisplay", "CAudio",       "CLibrary"};
    QCOMPARE(objects.size(), std::size(classes));
    for (size_t i = 0; i < objects.size(); ++i)
        QCOMPARE(objects[i]->GetRuntimeClass()->name, classes[i]);

    // The cast is sound because the loop above has just matched the class name at index 16.
    auto *split = static_cast<CSplitDisplay *>(objects[16]);
    QVERIFY(dynamic_cast<CPvsTDisplay *>(split->firstChild));
    QVERIFY(dynamic_cast<CAnalogDisplay *>(split->secondChild));
    QCOMPARE(split->screenWidth, 1024);
    // A pointer comparison: the nested display's reference must lead to the very object read
    // earlier, not to an equal one.
    QCOMPARE(static_cast<CAnalogDisplay *>(split->secondChild)->config, objects[3]);

    auto *library = static_cast<CLibrary *>(objects[18]);
    QCOMPARE(library->gases.size(), 3);
    // Each gas is turned back into a field list in record order (name, value, both factors, both
    // tables, setting) and compared with the image it was written from. The order of the appends
    // therefore matters.
    for (int g = 0; g < 3; ++g) {
        const CGas &gas = *library->gases[g];
        QList<Field> f = {text("name", gas.name), i32("value", gas.value),
                          f32("factor1", gas.factor1), f32("factor2", gas.factor2)};
        for (qint32 v : gas.integerTable)
            f << i32("integerTable", v);
        for (float v : gas.valueTable)
            f << f32("valueTable", v);
        f << i32("setting", gas.setting);
        QCOMPARE(f, r.gases[g]);
    }
    // The library's configuration is the document's, not a copy.
    QCOMPARE(library->config, objects[6]);
    QCOMPARE(library->display, objects[11]);
    QCOMPARE(library->spectrum[299], 299 * 1e-9f);

    // Writing the top-level objects in the order they were read lets the back references come out
    // the same, which the byte comparison needs.
    CArchive out;
    for (CObject *o : objects)
        out.WriteObject(o);
    // The size is compared first because a failure then prints two numbers, while the QVERIFY
    // below reports only that the bytes differ.
    QCOMPARE(out.storedBytes().size(), r.bytes.size());
    QVERIFY(out.storedBytes() == r.bytes);
}

void TestLegacyDisplays::analogCounts_data()
{
    QTest::addColumn<qint32>("dataPoints");
    QTest::addColumn<qint32>("count");
    // The number of floats the record holds: the count when it is not 0, otherwise the
    // configuration's data points. With 20 data points, a count of 30 gives 30 values and a count
    // of 0 gives 20.
    QTest::addColumn<int>("values");
    QTest::newRow("count as data points") << 20 << 20 << 20;
    QTest::newRow("count above data points") << 20 << 30 << 30;
    QTest::newRow("count 0") << 20 << 0 << 20;
    QTest::newRow("no data points") << 0 << 0 << 0;
    // A negative number of data points does no harm as long as the record has its own count, here
    // 3.
    QTest::newRow("negative data points") << -5 << 3 << 3;
}

void TestLegacyDisplays::analogCounts()
{
    QFETCH(qint32, dataPoints);
    QFETCH(qint32, count);
    QFETCH(int, values);
    Prefix p(150, dataPoints);
    p.w.beginObject("CAnalogDisplay");
    // The :: is needed because the fetched variable named values hides the helper function of that
    // name.
    p.w.fields(QList<Field>{ref("config", p.analog), i32("count", count)} + ::values(values, 1.0f)
               + displayPart());
    p.w.beginObject("CBarDisplay");
    p.w.fields(QList<Field>{ref("config", p.bar)} + ::values(22, 7.0f) + displayPart());
    Read r(p.w.bytes);
    auto *analog = r.next<CAnalogDisplay>();
    auto *bar = r.next<CBarDisplay>(); // the stream stayed in step
    QCOMPARE(r.ar.bytesLeft(), 0);
    // The count is kept as read, so a 0 stays 0 although 20 values were taken from the stream.
    // Storing the record again depends on this.
    QCOMPARE(analog->storedCount, count);
    // The 99.0 must be gone afterwards: GetSpectralData replaces the list instead of adding to it.
    QList<double> data = {99.0};
    analog->GetSpectralData(data, 0);
    QCOMPARE(data, doubles(values, 1.0f));
    // An analog display has one graph, and graph index 1 yields the same values as index 0.
    QCOMPARE(analog->GetSpectralData(1), data);
    // The current value is the first one held, or 0 when the record has none.
    QCOMPARE(analog->CurrentData(), values > 0 ? 1.0f : 0.0f);
    QCOMPARE(analog->GetPointsInTimeGraph(), 0);
    QCOMPARE(analog->GetDataIsValid(), 1);
    QCOMPARE(bar->GetSpectralData(0), doubles(22, 7.0f));
    QCOMPARE(bar->CurrentData(), 7.0f);
    QCOMPARE(bar->GetAxisScale(), bar->config->axisScale);
}

void TestLegacyDisplays::libraryValues_data()
{
    QTest::addColumn<qint32>("stopMass");
    QTest::addColumn<qint32>("dataPoints");
    // The values handed out are limited by the stop mass and by the 300 the display can hold: 400
    // gives 300, while 10000 stored values with a stop mass of 150 give 150.
    QTest::addColumn<int>("expected");
    QTest::newRow("stop mass 150") << 150 << 150 << 150;
    QTest::newRow("stop mass 400") << 400 << 400 << 300;
    // Values beyond the 300 held are read and dropped; the stream stays in step.
    QTest::newRow("10000 stored values") << 150 << 10000 << 150;
}

void TestLegacyDisplays::libraryValues()
{
    QFETCH(qint32, stopMass);
    QFETCH(qint32, dataPoints);
    QFETCH(int, expected);
    Prefix p(stopMass, 20, dataPoints);
    p.w.beginObject("CLibDisplay");
    // The argument of displayPart ends up in dataValid, so the 7 checked below shows that the
    // fields behind the values were read from the right place.
    p.w.fields(QList<Field>{ref("config", p.lib)} + values(dataPoints, 0.25f, 0.25f) + displayPart(7));
    // This record has no fields and serves as a marker. It is found only if the display took
    // exactly dataPoints values, including those it does not keep.
    p.w.beginObject("CAudio");
    Read r(p.w.bytes);
    auto *lib = r.next<CLibDisplay>();
    QCOMPARE(lib->dataValid, 7);
    r.next<CAudio>();
    QCOMPARE(r.ar.bytesLeft(), 0);
    QList<double> data;
    lib->GetSpectralData(data, 0);
    QCOMPARE(data, doubles(expected, 0.25f, 0.25f));
    // The extra element is a guard. CopyData may fill maxValues floats, and the -1 behind them
    // must survive.
    float copy[CLibDisplay::maxValues + 1];
    copy[CLibDisplay::maxValues] = -1.0f;
    QCOMPARE(lib->CopyData(copy), 1);
    QCOMPARE(copy[CLibDisplay::maxValues], -1.0f);
    QCOMPARE(lib->GetAxisScale(), lib->config->axisScale);
}

void TestLegacyDisplays::leakTimesAndUnits_data()
{
    // The version belongs to the leak configuration and decides whether the display record carries
    // times after its readings.
    QTest::addColumn<int>("fileVersion");
    QTest::addColumn<QList<double>>("times");
    QTest::newRow("version 1: times from the interval") << 1 << QList<double>{0.0, 2.0, 4.0, 6.0};
    QTest::newRow("version 2: stored times") << 2 << QList<double>{0.5, 1.5, 2.5, 3.5};
}

void TestLegacyDisplays::leakTimesAndUnits()
{
    QFETCH(int, fileVersion);
    QFETCH(QList<double>, times);
    Prefix p;
    p.w.beginObject("CLeakDisplay");
    QList<Field> f = {ref("config", p.leak), i32("n", 4)};
    // The readings are 0.001, 0.002, 0.003 and 0.004. From version 2 on, four times from 0.5 to
    // 3.5 follow them.
    f << values(4, 1.0e-3f, 1.0e-3f);
    if (fileVersion >= 2)
        f << values(4, 0.5f, 1.0f);
    p.w.fields(f + displayPart());
    Read r(p.w.bytes);
    // Must come after Read has loaded the configuration and before next() reads the display, which
    // looks at the version to decide whether times follow.
    r.leak()->SetVersionNumber(fileVersion);
    auto *leak = r.next<CLeakDisplay>();
    QCOMPARE(r.ar.bytesLeft(), 0);
    QCOMPARE(leak->storedCount, 4);
    QCOMPARE(leak->GetBufSize(), 4);
    // Stored in the shown unit (mbar here), held in Torr.
    const float factor = r.units()->GetTorrToPartialUnitsFactor();
    // Dividing first and then multiplying repeats the order of the float operations, since another
    // order could round differently.
    QCOMPARE(leak->GetBufData(1), (1.0f / factor) * 2.0e-3f);
    // An index beyond the four readings gives 0 instead of reading outside the buffer.
    QCOMPARE(leak->GetBufData(9), 0.0f);
    // The two lists are treated differently: the readings are added as a second series behind the
    // 42.0, while the times are replaced and the 99.0 disappears.
    QList<QList<double>> series = {{42.0}};
    QList<double> t = {99.0};
    leak->GetTimeSeriesData(series, t, 0);
    QCOMPARE(series.size(), 2);
    QCOMPARE(series[1].size(), 4);
    QCOMPARE(series[1][3], double((1.0f / factor) * 4.0e-3f));
    QCOMPARE(t, times);
    QCOMPARE(leak->GetBufTimeData(3), float(times[3]));
    QCOMPARE(leak->GetAxisScale(), r.leak()->axisScale);
}

void TestLegacyDisplays::trendReadsAndUpdatesItsTable_data()
{
    QTest::addColumn<int>("fileVersion");
    QTest::addColumn<int>("lastFileVersion");
    // Says whether the record holds times. A table version of 3 reads them and 2 does not,
    // whatever the last file version is. Versions 0 and 1001 defer to the last file version: 5 and
    // 4 read times, 2 does not.
    QTest::addColumn<bool>("timesStored");
    QTest::newRow("version 3 reads times") << 3 << 0 << true;
    QTest::newRow("version 2 makes them") << 2 << 5 << false;
    QTest::newRow("version 0: the last file version 5 decides") << 0 << 5 << true;
    QTest::newRow("version 0: the last file version 2 decides") << 0 << 2 << false;
    QTest::newRow("version 1001: the last file version decides") << 1001 << 4 << true;
}

void TestLegacyDisplays::trendReadsAndUpdatesItsTable()
{
    QFETCH(int, fileVersion);
    QFETCH(int, lastFileVersion);
    QFETCH(bool, timesStored);
    constexpr int n = 400; // above the table's 301 time axis points
    Prefix p;
    p.w.beginObject("CPvsTDisplay");
    QList<Field> f = {ref("config", p.table), i32("n", n)};
    // One run of n values for each of the table's three active entries. The runs start at 0, 1 and
    // 2, so a mix-up between series would show.
    for (int k = 0; k < 3; ++k)
        f << values(n, float(k), 1.0e-3f);
    if (timesStored)
        f << values(n, 10.0f, 3.0f);
    p.w.fields(f + displayPart());

    // This setting is shared by the whole program and has to be in place before the display is
    // read, because the reader consults it for versions 0 and 1001.
    ProgramSettings::instance().lastFileVersion = lastFileVersion;
    Read r(p.w.bytes);
    r.table()->SetVersionNumber(fileVersion);
    auto *trend = r.next<CPvsTDisplay>();
    // Reset ahead of the first QCOMPARE, which returns from the function on failure and would
    // otherwise leave the setting changed for later tests.
    ProgramSettings::instance().lastFileVersion = 0;
    QCOMPARE(r.ar.bytesLeft(), 0);

    const float factor = r.units()->GetTorrToPartialUnitsFactor();
    QList<QList<double>> series;
    QList<double> times;
    trend->GetTimeSeriesData(series, times, 0);
    QCOMPARE(series.size(), 3);
    // The third run starts at 2.0 and comes back divided by the unit factor, so the pressures are
    // held in Torr as in the leak display.
    QCOMPARE(series[2], doubles(n, 2.0f, 1.0e-3f, 1.0f / factor));
    const float interval = r.table()->interval;
    // With stored times the last point lies at 10 + 399 * 3 = 1207. Without them, point i lies at
    // i times the table's interval, so the last is at 399 intervals.
    const float lastTime = timesStored ? 10.0f + float(n - 1) * 3.0f : float(n - 1) * interval;
    QCOMPARE(times.size(), n);
    QCOMPARE(times.last(), double(lastTime));

    CTable *table = r.table();
    // The display changes the configuration it refers to: the table now counts 400 axis points,
    // and its time range follows the data.
    QCOMPARE(table->timeAxisPoints, n);
    QCOMPARE(table->timeAxisMin, 0.0f);
    QCOMPARE(table->GetRGAMinTime(), 0.0f);
    QCOMPARE(table->GetRGAMaxTime(), lastTime);
    // The axis ends at the later of n whole intervals and the last time. With made-up times that
    // is 400 intervals, one more than the last point at 399.
    QCOMPARE(table->timeAxisMax, std::max(float(n) * interval, lastTime));
    trend->UpdateLocals();
    // 400 points have 399 gaps between them, hence n - 1.
    QCOMPARE(trend->timeStep, (table->timeAxisMax - table->timeAxisMin) / float(n - 1));
}

void TestLegacyDisplays::currentValues()
{
    Prefix p;
    p.w.beginObject("CTableDisplay");
    // The record always carries ten values here, although the table has just three active entries.
    p.w.fields(QList<Field>{ref("config", p.table)} + values(10, 1.0f) + displayPart());
    p.w.beginObject("CPanelDisplay");
    p.w.fields(QList<Field>{ref("config", p.table)} + values(10, 2.0f) + displayPart());
    Read r(p.w.bytes);
    auto *table = r.next<CTableDisplay>();
    auto *panel = r.next<CPanelDisplay>();
    QList<QList<double>> series;
    QList<double> times;
    table->GetTimeSeriesData(series, times, 0);
    // One series of a single value for each active entry, taken from the front of the ten. Unlike
    // the trend's pressures, the values come back as stored, without a unit factor.
    QCOMPARE(series, (QList<QList<double>>{{1.0}, {1.5}, {2.0}}));
    QCOMPARE(times, QList<double>{0.0});
    // Every call appends.
    table->GetTimeSeriesData(series, times, 0);
    QCOMPARE(series.size(), 6);
    QCOMPARE(times, (QList<double>{0.0, 0.0}));
    series.clear();
    times.clear();
    // Graph index 1 still returns the panel's values; these displays do not choose a series by
    // index.
    panel->GetTimeSeriesData(series, times, 1);
    QCOMPARE(series, (QList<QList<double>>{{2.0}, {2.5}, {3.0}}));
    QCOMPARE(table->IsTotalPressureOn(), 1);

    // Ten active entries at most, and no more series than values.
    r.table()->activeEntryCount = 10;
    series.clear();
    panel->GetTimeSeriesData(series, times, 0);
    QCOMPARE(series.size(), 10);
}

void TestLegacyDisplays::splitHalves()
{
    Prefix p;
    // The halves are written inline, directly after the split's own header. The fields of the
    // split follow only when both halves are complete.
    p.w.beginObject("CSplitDisplay");
    p.w.beginObject("CPvsTDisplay");
    // Six values are two points for each of the table's three active entries.
    p.w.fields(QList<Field>{ref("config", p.table), i32("n", 2)} + values(6, 1.0f)
               + displayPart(0));
    p.w.beginObject("CAnalogDisplay");
    p.w.fields(QList<Field>{ref("config", p.analog), i32("count", 0)} + values(20, 5.0f)
               + displayPart(1));
    // The split's own dataValid is 0 and so is the trend's, which leaves the analog half as the
    // source of the 1 expected from GetDataIsValid.
    p.w.fields({i32("screenWidth", 0), i32("screenHeight", 0), i32("graphPosition", 0),
                i32("dataValid", 0)});
    Read r(p.w.bytes);
    auto *split = r.next<CSplitDisplay>();
    QCOMPARE(r.ar.bytesLeft(), 0);

    QList<QList<double>> series;
    QList<double> times;
    split->GetTimeSeriesData(series, times, 0);
    QCOMPARE(series.size(), 3);
    QCOMPARE(times.size(), 2);
    series.clear();
    times.clear();
    // Index 1 names the analog half, which has no time series, and -1 and 2 name no half. In these
    // cases the lists must stay as they were.
    split->GetTimeSeriesData(series, times, 1);
    split->GetTimeSeriesData(series, times, -1);
    split->GetTimeSeriesData(series, times, 2);
    QVERIFY(series.isEmpty() && times.isEmpty());

    QList<double> data = {42.0};
    // The trend half has no spectrum and -1 names no half, so the 42.0 stays. Index 1 then
    // replaces it with the analog half's 20 values.
    split->GetSpectralData(data, 0);
    split->GetSpectralData(data, -1);
    QCOMPARE(data, QList<double>{42.0});
    split->GetSpectralData(data, 1);
    QCOMPARE(data, doubles(20, 5.0f));
    // The overload that returns a list gives an empty one for a split, even for the index whose
    // data the other overload has just filled in.
    QVERIFY(split->GetSpectralData(1).isEmpty());

    QCOMPARE(split->GetGraphType(0), 8);
    QCOMPARE(split->GetGraphType(5), 8);
    QCOMPARE(split->GetDataIsValid(), 1); // the second half's
    QCOMPARE(split->GetPointsInTimeGraph(), 0);
    // The axis scale comes from the first half's configuration, whereas the validity above comes
    // from the second.
    QCOMPARE(split->GetAxisScale(), r.table()->axisScale);
    QCOMPARE(split->UpdateDisplay(), 1);
    split->UpdateLocals();
    // Attributes come from the half a graph index names.
    CDisplayAttributes first;
    split->GetDisplayAttrs(first, 0);
    QCOMPARE(QByteArray(first.title), QByteArray("Trend of the chamber"));
    QCOMPARE(int(first.trendFlag), 1);
    CDisplayAttributes second;
    split->GetDisplayAttrs(second, 1);
    QCOMPARE(QByteArray(second.title), QByteArray("Analog Scan 0"));
    QCOMPARE(int(second.trendFlag), 0);
    CDisplayAttributes none;
    // An index that names no half leaves the attributes as constructed.
    split->GetDisplayAttrs(none, 2);
    split->GetDisplayAttrs(none, -1);
    QCOMPARE(none.title[0], '\0');

    auto *analog = static_cast<CAnalogDisplay *>(split->secondChild);
    // The split's update calls reach its halves: 20 points span the mass range with 19 steps.
    QCOMPARE(analog->massStep, float(analog->config->stopMass - analog->config->startMass) / 19.0f);
}

void TestLegacyDisplays::displayAttributes()
{
    CDisplayAttributes blank;
    QCOMPARE(blank.title[0], '\0');
    QCOMPARE(int(blank.leakFlag), 0);

    Prefix p;
    p.w.beginObject("CLibDisplay");
    p.w.fields(QList<Field>{ref("config", p.lib)} + values(150, 0.0f) + displayPart());
    p.w.beginObject("CLeakDisplay");
    p.w.fields(QList<Field>{ref("config", p.leak), i32("n", 0)} + displayPart());
    p.w.beginObject("CPvsTDisplay");
    p.w.fields(QList<Field>{ref("config", p.table), i32("n", 0)} + displayPart());
    p.w.beginObject("CPanelDisplay");
    p.w.fields(QList<Field>{ref("config", p.table)} + values(10, 0.0f) + displayPart());
    p.w.beginObject("CTableDisplay");
    p.w.fields(QList<Field>{ref("config", p.table)} + values(10, 0.0f) + displayPart());
    p.w.beginObject("CAnalogDisplay");
    p.w.fields(QList<Field>{ref("config", p.analog), i32("count", 0)} + values(20, 0.0f)
               + displayPart());
    p.w.beginObject("CBarDisplay");
    p.w.fields(QList<Field>{ref("config", p.bar)} + values(22, 0.0f) + displayPart());
    Read r(p.w.bytes);

    struct Expected
    {
        QByteArray title;
        int table, panel, trend, leak;
    };
    // The rows must stay in the order in which the records are written above, since the loop pairs
    // them by position.
    const Expected expected[] = {
        {"Library - ", 0, 0, 0, 0},
        {"Leak Test of the flange", 0, 0, 0, 1},
        {"Trend of the chamber", 0, 0, 1, 0},
        {"untouched", 0, 1, 0, 0},
        {"untouched", 1, 0, 0, 0},
        {"Analog Scan 0", 0, 0, 0, 0},
        {"Analog Scan 2", 0, 0, 0, 0},
    };
    for (const Expected &e : expected) {
        CDisplay *display = r.next<CDisplay>();
        CDisplayAttributes attrs;
        // A known title beforehand tells a display that leaves the title alone from one that sets
        // it. Panel and table displays set just their flag.
        std::strcpy(attrs.title, "untouched");
        display->GetDisplayAttrs(attrs, 0);
        QCOMPARE(QByteArray(attrs.title), e.title);
        QCOMPARE(int(attrs.tableFlag), e.table);
        QCOMPARE(int(attrs.panelFlag), e.panel);
        QCOMPARE(int(attrs.trendFlag), e.trend);
        QCOMPARE(int(attrs.leakFlag), e.leak);
        QCOMPARE(attrs.text1[0], '\0');
        CDisplayAttributes copy;
        copy = attrs;
        // Comparing raw memory covers the whole structure, including members the checks above do
        // not name.
        QCOMPARE(std::memcmp(&copy, &attrs, sizeof attrs), 0);
    }
}

void TestLegacyDisplays::determineLogRange_data()
{
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::addColumn<int>("minExponent");
    QTest::addColumn<int>("result");
    QTest::addColumn<float>("rangeLow");
    QTest::addColumn<float>("rangeHigh");
    // The low value 2e-9 lies under the minimum 1e-8 and is raised to it; the high value 3e-6 goes
    // up to the next power of ten, 1e-5.
    QTest::newRow("raised to the minimum") << 2.0e-9f << 3.0e-6f << -8 << 1 << 1.0e-8f << 1.0e-5f;
    // A low value of 0 has no logarithm, so the range starts six decades below the rounded high:
    // 1e-5 becomes 1e-11. In the next row the minimum of 1e-8 then wins.
    QTest::newRow("low 0: six decades") << 0.0f << 3.0e-6f << -12 << 1 << 1.0e-11f << 1.0e-5f;
    QTest::newRow("low 0, raised") << 0.0f << 3.0e-6f << -8 << 1 << 1.0e-8f << 1.0e-5f;
    // Without a usable high value the result is 0 and both outputs keep the -1 they held before
    // the call.
    QTest::newRow("high 0") << 1.0e-9f << 0.0f << -8 << 0 << -1.0f << -1.0f;
    QTest::newRow("high infinite") << 1.0e-9f << std::numeric_limits<float>::infinity() << -8 << 0
                                   << -1.0f << -1.0f;
}

void TestLegacyDisplays::determineLogRange()
{
    QFETCH(float, low);
    QFETCH(float, high);
    QFETCH(int, minExponent);
    QFETCH(int, result);
    QFETCH(float, rangeLow);
    QFETCH(float, rangeHigh);
    ProbeDisplay display;
    float a = -1.0f;
    float b = -1.0f;
    QCOMPARE(display.DetermineLogRange(low, high, &a, &b, minExponent), result);
    QCOMPARE(a, rangeLow);
    QCOMPARE(b, rangeHigh);
}

void TestLegacyDisplays::screenResolution_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");
    QTest::newRow("no provider") << 0 << 0 << 800 << 517;
    // The width passes through unchanged, while the height shrinks in one of two ways. 1080
    // becomes 864 and 767 becomes 613, which is 80 percent with the fraction dropped; 768 becomes
    // 685 and 480 becomes 397, which is 83 less.
    QTest::newRow("1920 x 1080") << 1920 << 1080 << 1920 << 864;
    QTest::newRow("1024 x 768") << 1024 << 768 << 1024 << 685;
    QTest::newRow("640 x 480") << 640 << 480 << 640 << 397;
    QTest::newRow("1366 x 767") << 1366 << 767 << 1366 << 613;
}

void TestLegacyDisplays::screenResolution()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);
    screenWidthForTest = width;
    screenHeightForTest = height;
    // A width of 0 stands for the row without a provider, where the display falls back to 800 x
    // 517.
    Tessel::setScreenSizeProvider(width ? &testScreen : nullptr);
    ProbeDisplay display;
    display.GetScreenRes();
    // The provider is shared state, so it is removed before a failing QCOMPARE can leave the
    // function.
    Tessel::setScreenSizeProvider(nullptr);
    QCOMPARE(display.screenWidth, screenWidth);
    QCOMPARE(display.screenHeight, screenHeight);
}

void TestLegacyDisplays::libraryDropsOtherDisplays()
{
    const RecordsStream r = recordsStream();
    CArchive in(r.bytes);
    std::vector<CObject *> objects;
    for (int i = 0; i < r.objectCount; ++i)
        objects.push_back(in.ReadObject(nullptr));
    auto *library = static_cast<CLibrary *>(objects.back());
    library->display = objects[12]; // the leak-test display
    CArchive out;
    // Storing the library is what clears its display pointer, because a leak-test display is not a
    // CLibDisplay.
    for (CObject *o : objects)
        out.WriteObject(o);
    QCOMPARE(library->display, nullptr);
    // The null reference takes as many bytes as the back reference it replaces, so the size stays
    // and only the content differs.
    QCOMPARE(out.storedBytes().size(), r.bytes.size());
    QVERIFY(out.storedBytes() != r.bytes);
}

void TestLegacyDisplays::hostileStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("cause");

    // Counts the prefix objects and the one record under test. The exception may arise anywhere
    // inside that record, nested objects included.
    const int prefixAnd1 = Prefix::objects + 1;
    {
        Prefix p;
        p.w.beginObject("CLeakDisplay");
        // Read as a signed number, 2^31 is negative, and it must be refused before it is used as a
        // size.
        p.w.fields(QList<Field>{ref("config", p.leak), i32("n", qint32(0x80000000u))} + displayPart());
        QTest::newRow("leak count 2^31") << p.w.bytes << prefixAnd1 << int(CArchiveException::BadCount);
    }
    {
        Prefix p;
        p.w.beginObject("CLeakDisplay");
        // The count is a valid positive number, but the stream ends long before that many
        // readings; the limit is the data left.
        p.w.fields(QList<Field>{ref("config", p.leak), i32("n", 0x7FFFFFFF)} + displayPart());
        QTest::newRow("leak count beyond the file") << p.w.bytes << prefixAnd1
                                                    << int(CArchiveException::BadCount);
    }
    {
        Prefix p;
        p.w.beginObject("CPvsTDisplay");
        p.w.fields(QList<Field>{ref("config", p.table), i32("n", -1)} + displayPart());
        QTest::newRow("trend count -1") << p.w.bytes << prefixAnd1 << int(CArchiveException::BadCount);
    }
    {
        Prefix p;
        p.w.beginObject("CPvsTDisplay");
        p.w.fields(QList<Field>{ref("config", p.table), i32("n", 100000)} + displayPart());
        QTest::newRow("trend count beyond the file") << p.w.bytes << prefixAnd1
                                                     << int(CArchiveException::BadCount);
    }
    {
        Prefix p;
        p.w.beginObject("CPvsTDisplay");
        // Index 0 is the null reference. The trend needs its table to know how many series follow,
        // so even a count of 0 does not excuse its absence.
        p.w.fields(QList<Field>{ref("config", 0), i32("n", 0)} + displayPart());
        QTest::newRow("trend without a table") << p.w.bytes << prefixAnd1
                                               << int(CArchiveException::MissingObject);
    }
    {
        Prefix p;
        p.w.beginObject("CAnalogDisplay");
        // A negative count is refused rather than treated like 0, which would fall back to the
        // configuration's 20 data points.
        p.w.fields(QList<Field>{ref("config", p.analog), i32("count", -3)} + displayPart());
        QTest::newRow("analog count -3") << p.w.bytes << prefixAnd1 << int(CArchiveException::BadCount);
    }
    {
        // With a count of 0 the number of values comes from the configuration, so its data points
        // have to pass the same check against the data left.
        Prefix p(150, 1 << 30);
        p.w.beginObject("CAnalogDisplay");
        p.w.fields(QList<Field>{ref("config", p.analog), i32("count", 0)} + displayPart());
        QTest::newRow("data points beyond the file") << p.w.bytes << prefixAnd1
                                                     << int(CArchiveException::BadCount);
    }
    {
        Prefix p;
        // The argument is evaluated first: the split's header is written, and its own index then
        // follows as its first half.
        p.w.reference(p.w.beginObject("CSplitDisplay"));
        QTest::newRow("split half is the split being read") << p.w.bytes << prefixAnd1
                                                            << int(CArchiveException::BadIndex);
    }
    {
        Prefix p;
        p.w.beginObject("CSplitDisplay");
        // Here the outer split has a proper new record as its first half, and it is that inner
        // split which names itself.
        p.w.reference(p.w.beginObject("CSplitDisplay"));
        QTest::newRow("split half references itself") << p.w.bytes << prefixAnd1
                                                      << int(CArchiveException::BadIndex);
    }
    {
        Prefix p;
        p.w.beginObject("CSplitDisplay");
        p.w.reference(p.head);
        QTest::newRow("split half is a head") << p.w.bytes << prefixAnd1
                                              << int(CArchiveException::BadClass);
    }
    {
        Prefix p;
        p.w.beginObject("CSplitDisplay");
        // No fields follow the header, since the class alone must be enough to refuse the record.
        p.w.beginObject("CUnits");
        QTest::newRow("split half is a new units record") << p.w.bytes << prefixAnd1
                                                          << int(CArchiveException::BadClass);
    }
    {
        Prefix p;
        const quint32 analog = p.w.beginObject("CAnalogDisplay");
        p.w.fields(QList<Field>{ref("config", p.analog), i32("count", 0)} + values(20, 0.0f)
                   + displayPart());
        p.w.beginObject("CSplitDisplay");
        // The class is right this time, yet a half has to be a new record, not one that already
        // stands elsewhere in the document. Two reads follow the prefix, hence the extra 1 in the
        // row.
        p.w.reference(analog);
        QTest::newRow("split half is a display read before") << p.w.bytes << prefixAnd1 + 1
                                                              << int(CArchiveException::BadIndex);
    }
    {
        Prefix p;
        // Each header opens the first half of the split before it, so a single ReadObject call
        // recurses until the depth limit stops it.
        for (int depth = 0; depth < 40; ++depth)
            p.w.beginObject("CSplitDisplay");
        QTest::newRow("split displays nested 40 deep") << p.w.bytes << prefixAnd1
                                                       << int(CArchiveException::TooDeep);
    }
    {
        Prefix p;
        p.w.beginObject("CLibrary");
        p.w.count(0xFFFFFFF0u);
        QTest::newRow("gas count beyond the file") << p.w.bytes << prefixAnd1
                                                   << int(CArchiveException::BadCount);
    }
    {
        Prefix p;
        p.w.beginObject("CLibrary");
        p.w.count(2);
        // The list promises two gases, but the second entry points back at the first. Accepting it
        // would put the same object into the library twice.
        const quint32 gas = p.w.beginObject("CGas");
        p.w.fields(gasImage(0));
        p.w.reference(gas);
        QTest::newRow("gas entry read twice") << p.w.bytes << prefixAnd1
                                              << int(CArchiveException::BadIndex);
    }
    {
        Prefix p;
        p.w.beginObject("CLibrary");
        p.w.count(1);
        p.w.beginObject("CAudio");
        QTest::newRow("gas entry that is no gas") << p.w.bytes << prefixAnd1
                                                  << int(CArchiveException::BadClass);
    }
    {
        Prefix p;
        p.w.beginObject("CLibrary");
        // With no gases the configuration comes next, and there a back reference to the table has
        // the wrong class.
        p.w.count(0);
        p.w.reference(p.table);
        QTest::newRow("library configuration that is a table") << p.w.bytes << prefixAnd1
                                                               << int(CArchiveException::BadClass);
    }
}

void TestLegacyDisplays::hostileStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, objects);
    QFETCH(int, cause);
    const CArchiveException e = failureOf(bytes, objects);
    // The message is shown when the cause differs, which tells which check stopped the stream
    // instead.
    QVERIFY2(e.cause() == CArchiveException::Cause(cause), e.what());
}

QTEST_GUILESS_MAIN(TestLegacyDisplays)
#include "tst_legacydisplays.moc"
