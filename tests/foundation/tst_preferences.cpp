/*
 * Tests how preference records get their defaults, are copied, reset and compared, and how they
 * travel to and from a settings store. Each test that needs a store makes its own INI file in a
 * temporary directory, fills it either with raw keys or through the save functions, and then reads
 * it into a Preferences object. The stored version steers the reading: without it, or at 0, keys
 * of an older layout serve as fallbacks, and at 1 they are ignored. HYV mode is a global switch
 * that decides whether the HYV data group takes part, so it is set before any load or save that
 * depends on it.
 */
#include "common/HyvMode.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"

#include "PlotDefaults.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One colour for each of the nine curve ids, in ascending id order. The order matters, since
// expected values below refer to a colour by its position.
const QList<QRgb> kPresetColors = {
    qRgb(100, 160, 235), qRgb(235, 152, 100), qRgb(206, 100, 235),
    qRgb(194, 181, 43),  qRgb(90, 237, 105),  qRgb(237, 95, 90),
    qRgb(189, 102, 255), qRgb(70, 204, 191),  qRgb(237, 168, 90),
};

QColor preset(int index)
{
    // The index must lie in 0 to 8, because at() does not accept a position outside the list.
    return QColor(kPresetColors.at(index));
}

QColor curveColor(const Preferences &prefs, int id)
{
    // value() gives a null pointer for an id that isn't in the map, and it is dereferenced at
    // once, so only existing curve ids may be passed.
    return prefs.plot.hyvCharts.value(id)->attributes.lineColor;
}

// The fields the read rules are checked on, by name.
QVariant field(const Preferences &p, const QString &name)
{
    // A table row can hold only values, so it names a field and this map finds the reader for it.
    // The map is built once, on the first call. The RGA unit is cast to int so that it compares
    // with the plain numbers in the rows.
    static const QMap<QString, std::function<QVariant(const Preferences &)>> fields = {
        {"version", [](const Preferences &p) { return QVariant(p.version); }},
        {"zoomType", [](const Preferences &p) { return QVariant(p.plot.zoomType); }},
        {"timeFormat", [](const Preferences &p) { return QVariant(p.plot.timeFormat); }},
        {"yScale", [](const Preferences &p) { return QVariant(p.plot.yLeft.scale); }},
        {"lowerYFc", [](const Preferences &p) { return QVariant(p.plot.yLeft.lowerYFc); }},
        {"moveMarkerOpt",
         [](const Preferences &p) { return QVariant(p.plot.marker.moveMarkerOpt); }},
        {"markerWidth", [](const Preferences &p) { return QVariant(p.plot.marker.width); }},
        {"alignment", [](const Preferences &p) { return QVariant(p.plot.markerLabel.alignment); }},
        {"sortOption",
         [](const Preferences &p) { return QVariant(p.plot.markerLabel.sortOption); }},
        {"lineWidth", [](const Preferences &p) { return QVariant(p.plot.charts.lineWidth); }},
        {"baseline", [](const Preferences &p) { return QVariant(p.plot.charts.barChartBaseline); }},
        {"titleColor", [](const Preferences &p) { return QVariant(p.plot.title.color); }},
        {"axisTitleColor", [](const Preferences &p) { return QVariant(p.plot.axes.title.color); }},
        {"tickRotation",
         [](const Preferences &p) { return QVariant(p.plot.axes.tickLabel.rotation); }},
        {"showToolBar", [](const Preferences &p) { return QVariant(p.plot.showToolBar); }},
        {"showPeakLabels", [](const Preferences &p) { return QVariant(p.plot.peakLabel.show); }},
        {"showMassTable", [](const Preferences &p) { return QVariant(p.layout.showMassTable); }},
        {"showHyvMeasTable",
         [](const Preferences &p) { return QVariant(p.layout.showHyvMeasTable); }},
        {"warnFilamentOff",
         [](const Preferences &p) { return QVariant(p.alert.warnIfFilamentOffWhenScan); }},
        {"highColor", [](const Preferences &p) { return QVariant(p.alarms.high.color); }},
        {"lowLowMessage", [](const Preferences &p) { return QVariant(p.alarms.lowLow.message); }},
        {"dataFolder", [](const Preferences &p) { return QVariant(p.rgaData.fileLocation); }},
        {"gasLibFile", [](const Preferences &p) { return QVariant(p.rgaData.gasLibFile); }},
        {"saveEveryNScan",
         [](const Preferences &p) { return QVariant(p.rgaData.autoSave.saveEveryNScan); }},
        {"fileNameOption",
         [](const Preferences &p) { return QVariant(p.rgaData.autoSave.fileNameOption); }},
        {"rgaUnit", [](const Preferences &p) { return QVariant(int(p.rgaData.pressureUnit)); }},
        {"hyvUnit", [](const Preferences &p) { return QVariant(p.hyvData.pressureUnit); }},
        {"hyvFolder", [](const Preferences &p) { return QVariant(p.hyvData.fileLocation); }},
        {"readInterval", [](const Preferences &p) { return QVariant(p.hyvData.readInterval); }},
        {"filamentOff",
         [](const Preferences &p) { return QVariant(p.idleModeSchedule.filamentOffAfterMinutes); }},
        {"cemOff",
         [](const Preferences &p) { return QVariant(p.idleModeSchedule.cemOffAfterMinutes); }},
        {"curve2000", [](const Preferences &p) { return QVariant(curveColor(p, 2000)); }},
        {"curve2010", [](const Preferences &p) { return QVariant(curveColor(p, 2010)); }},
        {"curve2100", [](const Preferences &p) { return QVariant(curveColor(p, 2100)); }},
        {"curve2140", [](const Preferences &p) { return QVariant(curveColor(p, 2140)); }},
        {"curve2100Shown",
         [](const Preferences &p) { return QVariant(p.plot.hyvCharts.value(2100)->shown); }},
        {"curve2100Width",
         [](const Preferences &p) {
             return QVariant(p.plot.hyvCharts.value(2100)->attributes.lineWidth);
         }},
    };
    // Catches a misspelt field name in a debug build. Without it the lookup would return an empty
    // function, and calling that throws.
    Q_ASSERT(fields.contains(name));
    return fields.value(name)(p);
}

QJsonObject curveJson(int lineWidth, const QColor &color)
{
    // Starting from the defaults means the JSON describes a complete curve in which only width and
    // colour are special.
    KvbQtPlot::CurveAttributes attributes;
    attributes.setDefaults();
    attributes.lineWidth = lineWidth;
    attributes.lineColor = color;
    QJsonObject json;
    attributes.toJson(json);
    return json;
}

} // namespace

// The preference records and their storage under "Preferences": defaults,
// copies, resets, the read rules of every group, the older key layout as
// fallbacks, and the writers.
class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void freshObjectHoldsTheDefaults();
    void copyOwnsItsCurveEntries();
    void resetsReturnToTheDefaults();
    void curveMapsCompareByIdsAndShownFlags();
    void readRules_data();
    void readRules();
    void everyFieldSurvivesSaveAndLoad();
    void hyvDataOnlyInHyvMode();
    void groupSaveLeavesOpenGroupsAndWritesNoVersion();
    void fullSaveEndsTheMigration();

private:
    std::unique_ptr<QSettings> store(const QString &name);
    // Holds the INI files of all tests and is deleted with the test object. A settings object must
    // not outlive it, which the local unique_ptr in each test ensures.
    QTemporaryDir m_dir;
};

void TestPreferences::init()
{
    // Runs before each test function and each table row. Some tests end with HYV mode switched on,
    // and without this line the next one would inherit it.
    setHyvMode(false);
}

void TestPreferences::cleanup()
{
    // Drops the shared parser instance after each test, so that one created along the way is not
    // carried into the next.
    ArgvParser::destroyInstance();
}

std::unique_ptr<QSettings> TestPreferences::store(const QString &name)
{
    // The name decides the file: two calls with the same name would work on the same stored keys,
    // so each test and each row passes its own.
    return std::make_unique<QSettings>(m_dir.filePath(name + QStringLiteral(".ini")),
                                       QSettings::IniFormat);
}

void TestPreferences::freshObjectHoldsTheDefaults()
{
    // Without a settings object the record still holds usable defaults, and nothing has been
    // loaded.
    const Preferences prefs(nullptr);
    // -1 marks an object that has not been loaded. Loading from a store without a version gives 0,
    // and from a fully saved store 1.
    QCOMPARE(prefs.version, -1);
    QCOMPARE(prefs.layout, (Pref::Layout {false, false, false, true}));
    QVERIFY(prefs.alert.warnIfFilamentOffWhenScan);

    const Pref::Plot &plot = prefs.plot;
    QCOMPARE(plot.title.font.pointSize(), 14);
    QCOMPARE(plot.title.font.weight(), QFont::Bold);
    QCOMPARE(plot.title.color, QColor(Qt::black));
    QCOMPARE(plot.canvas.background, QColor(253, 253, 253));
    QCOMPARE(plot.canvas.majorGrid, QColor(200, 200, 200));
    QCOMPARE(plot.canvas.minorGrid, QColor(235, 235, 235));
    QCOMPARE(plot.charts.chartColor, QColor(100, 160, 235));
    QCOMPARE(plot.charts.lineWidth, 2);
    // QCOMPARE on doubles uses a relative tolerance, so even values as small as 1e-18 or 1e-11 are
    // really told apart from their neighbours.
    QCOMPARE(plot.charts.barChartBaseline, 1e-18);
    QVERIFY(plot.showToolBar);
    QCOMPARE(plot.zoomType, 0);
    QCOMPARE(plot.timeFormat, 1);
    QCOMPARE(plot.axes.title.font.pointSize(), 12);
    QCOMPARE(plot.axes.tickLabel.font.pointSize(), 10);
    QCOMPARE(plot.axes.tickLabel.color, QColor(Qt::black));
    QCOMPARE(plot.axes.tickLabel.rotation, 0);
    QCOMPARE(plot.yLeft.scale, 1);
    QCOMPARE(plot.yLeft.lowerYFc, 1e-11);
    QCOMPARE(plot.yLeft.lowerYCem, 1e-13);
    QVERIFY(plot.marker.show);
    QCOMPARE(plot.marker.width, 1);
    QCOMPARE(plot.marker.color, QColor(Qt::green));
    QCOMPARE(plot.marker.moveMarkerOpt, 0);
    QVERIFY(plot.markerLabel.show);
    QCOMPARE(plot.markerLabel.text.color, QColor(QStringLiteral("#404040")));
    QCOMPARE(plot.markerLabel.background, QColor(251, 255, 250));
    QCOMPARE(plot.markerLabel.alignment, 32);
    QCOMPARE(plot.markerLabel.sortOption, 0);
    QVERIFY(plot.peakLabel.show);
    QCOMPARE(plot.peakLabel.format.color(), QColor(QStringLiteral("#404040")));
    QCOMPARE(plot.peakLabel.format.textRotation(), -45);
    // The keys come back sorted, so the list also fixes the order in which loops over the map
    // visit the curves: four ids from 2000, then five from 2100.
    QCOMPARE(plot.hyvCharts.keys(),
             (QList<int> {2000, 2010, 2020, 2030, 2100, 2110, 2120, 2130, 2140}));
    // A fresh object gives all curves the same plain attributes. The differing preset colours come
    // in only with a reset or a load.
    KvbQtPlot::CurveAttributes defaults;
    defaults.setDefaults();
    for (const HyvCurvePrefs *curve : plot.hyvCharts) {
        QVERIFY(curve->shown);
        QCOMPARE(curve->attributes, defaults);
    }

    QCOMPARE(prefs.alarms.highHigh.message, QStringLiteral("Extremely high"));
    QCOMPARE(prefs.alarms.highHigh.color, QColor(255, 4, 0));
    QCOMPARE(prefs.alarms.lowLow.message, QStringLiteral("Extremely Low"));
    QCOMPARE(prefs.alarms.lowLow.color, QColor(16, 183, 255));
    QVERIFY(prefs.alarms.enableAudible);
    QCOMPARE(prefs.alarms.waveFile, QStringLiteral("audio/alarm.wav"));
    // Only the end of the path is checked, as the part before it depends on the user and the
    // machine.
    QVERIFY(prefs.rgaData.fileLocation.endsWith(QStringLiteral("/RGAData")));
    QVERIFY(prefs.rgaData.gasLibFile.endsWith(QStringLiteral("/gaslib.json")));
    QCOMPARE(prefs.rgaData.autoSave.userDefinedText, QStringLiteral("RGAScan"));
    QCOMPARE(prefs.rgaData.pressureUnit, PressureUnit_Torr);
    QVERIFY(prefs.hyvData.fileLocation.endsWith(QStringLiteral("/HYVData")));
    QCOMPARE(prefs.hyvData.readInterval, 10);
    QCOMPARE(prefs.idleModeSchedule, (Pref::IdleModeSchedule {false, 60, 60}));
    QCOMPARE(prefs.disconnectHwControl, Pref::DisconnectHwControl());
}

void TestPreferences::copyOwnsItsCurveEntries()
{
    Preferences live(nullptr);
    // A width unlike the default of 2 shows that the copy takes over the values instead of
    // building fresh entries.
    live.plot.hyvCharts.value(2030)->attributes.lineWidth = 7;
    auto *copy = new Preferences(live);
    QCOMPARE(copy->plot.hyvCharts.size(), 9);
    QCOMPARE(copy->settings, nullptr);
    // The map holds pointers, so copying it plainly would leave both objects with the same
    // entries, and a change in one would show in the other.
    for (int id : copy->plot.hyvCharts.keys())
        QVERIFY(copy->plot.hyvCharts.value(id) != live.plot.hyvCharts.value(id));
    QCOMPARE(copy->plot.hyvCharts.value(2030)->attributes.lineWidth, 7);

    // Changing the copy must leave the original at width 7 and shown, which proves that the
    // entries are separate in content and not just in address.
    copy->plot.hyvCharts.value(2030)->attributes.lineWidth = 3;
    copy->plot.hyvCharts.value(2030)->shown = false;
    QCOMPARE(live.plot.hyvCharts.value(2030)->attributes.lineWidth, 7);
    QVERIFY(live.plot.hyvCharts.value(2030)->shown);

    // Assigning back, as the dialog does, copies the entries again.
    live.plot = copy->plot;
    // The copy is deleted before the original is examined, so entries merely borrowed from it
    // would be dangling by now.
    delete copy;
    QCOMPARE(live.plot.hyvCharts.value(2030)->attributes.lineWidth, 3);
    QVERIFY(!live.plot.hyvCharts.value(2030)->shown);
}

void TestPreferences::resetsReturnToTheDefaults()
{
    Pref::Plot plot;
    // Values away from the defaults are set first, since otherwise a reset that did nothing would
    // pass.
    plot.zoomType = 1;
    plot.marker.width = 9;
    for (HyvCurvePrefs *curve : plot.hyvCharts) {
        curve->shown = false;
        curve->attributes.lineColor = Qt::red;
        curve->attributes.lineWidth = 5;
    }
    plot.reset();
    // This equality does not look at curve attributes, as curveMapsCompareByIdsAndShownFlags
    // shows. It holds although the reset curves now carry preset colours and a fresh Plot does
    // not, so the loop below checks the attributes itself.
    QCOMPARE(plot, Pref::Plot());
    // Counts along with the map's ascending ids: curve 2000 gets preset 0, 2010 gets preset 1, and
    // so on up to 2140 with preset 8.
    int index = 0;
    for (const HyvCurvePrefs *curve : plot.hyvCharts) {
        QVERIFY(curve->shown);
        QCOMPARE(curve->attributes.lineWidth, 2);
        QCOMPARE(curve->attributes.lineColor, preset(index++));
    }

    Pref::HyvData hyv;
    hyv.fileLocation = QStringLiteral("/elsewhere");
    hyv.readEnabled = false;
    hyv.readInterval = 99;
    hyv.textDataAutoSave = hyv.binaryDataAutoSave = true;
    hyv.pressureUnit = 6;
    hyv.reset();
    QCOMPARE(hyv, Pref::HyvData());

    Pref::Alarms alarms;
    alarms.high.message = QStringLiteral("Up");
    alarms.enableAudible = false;
    alarms.reset();
    QCOMPARE(alarms, Pref::Alarms());
    Pref::RgaData data;
    data.autoSave.saveEveryNScan = 4;
    data.pressureUnit = PressureUnit_Pa;
    data.reset();
    QCOMPARE(data, Pref::RgaData());
}

void TestPreferences::curveMapsCompareByIdsAndShownFlags()
{
    Pref::Plot a;
    Pref::Plot b;
    // A different line colour leaves two plots equal, while a different shown flag does not. Code
    // that must notice changed curve attributes has to compare them separately, as the round-trip
    // test does.
    b.hyvCharts.value(2110)->attributes.lineColor = Qt::red;
    QVERIFY(a == b);
    b.hyvCharts.value(2110)->shown = false;
    QVERIFY(!(a == b));
}

void TestPreferences::readRules_data()
{
    // Each row lists the raw keys to store, the name of a field in the map above, and the value
    // this field must have after loading.
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // Adds version 1, which marks the present layout. The map is taken by value because the key is
    // added to the caller's data.
    const auto v1 = [](QVariantMap keys) {
        keys.insert(QStringLiteral("Preferences/Version"), 1);
        return keys;
    };
    const auto key = [](const char *path, const QVariant &value) {
        return QVariantMap {{QStringLiteral("Preferences/") + QLatin1String(path), value}};
    };
    // Builds a store from several keys. No version is added, so such a row reads as the older
    // layout unless it lists one itself.
    const auto keys = [](std::initializer_list<std::pair<const char *, QVariant>> list) {
        QVariantMap map;
        for (const auto &[path, value] : list)
            map.insert(QStringLiteral("Preferences/") + QLatin1String(path), value);
        return map;
    };

    // A missing version counts as 0, not as the -1 of an object never loaded. The rows that follow
    // show that defaults hold and that curves with nothing stored get the presets in id order.
    QTest::newRow("empty store: version 0") << QVariantMap() << "version" << QVariant(0);
    QTest::newRow("empty store: zoom default") << QVariantMap() << "zoomType" << QVariant(0);
    QTest::newRow("empty store: first curve preset 0")
        << QVariantMap() << "curve2000" << QVariant(preset(0));
    QTest::newRow("empty store: last curve preset 8")
        << QVariantMap() << "curve2140" << QVariant(preset(8));

    // A choice outside its valid range is ignored and the default stays: zoom type 5 gives 0, time
    // format 3 gives 1. The accepted values beside them show that the key itself is read.
    QTest::newRow("zoom type 5 ignored")
        << v1(key("Plots/ZoomType", 5)) << "zoomType" << QVariant(0);
    QTest::newRow("zoom type 1") << v1(key("Plots/ZoomType", 1)) << "zoomType" << QVariant(1);
    // In the present layout the zoom type is a number. The text form counts only under the older
    // key, as the legacy rows show.
    QTest::newRow("zoom type text ignored")
        << v1(key("Plots/ZoomType", "Drag Zoom")) << "zoomType" << QVariant(0);
    QTest::newRow("time format 3 ignored")
        << v1(key("Plots/TimeFormat", 3)) << "timeFormat" << QVariant(1);
    QTest::newRow("time format 2") << v1(key("Plots/TimeFormat", 2)) << "timeFormat" << QVariant(2);
    QTest::newRow("y scale 2 ignored")
        << v1(key("Plots/YLeft/Scale", 2)) << "yScale" << QVariant(1);
    QTest::newRow("y scale 0") << v1(key("Plots/YLeft/Scale", 0)) << "yScale" << QVariant(0);
    QTest::newRow("move option 2 ignored")
        << v1(key("Plots/Marker/MoveMarkerOpt", 2)) << "moveMarkerOpt" << QVariant(0);
    // Alignment is checked against a list of values and not a range: 4 is refused although it lies
    // below the accepted 32 and 128.
    QTest::newRow("alignment not in the list")
        << v1(key("Plots/MarkerLabel/Alignment", 4)) << "alignment" << QVariant(32);
    QTest::newRow("alignment middle")
        << v1(key("Plots/MarkerLabel/Alignment", 128)) << "alignment" << QVariant(128);
    QTest::newRow("sort option 2 ignored")
        << v1(key("Plots/MarkerLabel/SortOpt", 2)) << "sortOption" << QVariant(0);
    QTest::newRow("file-name option 3 ignored")
        << v1(key("Data/DataAutoSave/FileNameOption", 3)) << "fileNameOption" << QVariant(0);
    QTest::newRow("file-name option 2")
        << v1(key("Data/DataAutoSave/FileNameOption", 2)) << "fileNameOption" << QVariant(2);
    // Negative angles are valid, so this field must not get the lower limit that widths have.
    QTest::newRow("tick label rotation")
        << v1(key("Plots/Axes/TickLabel/Rotation", -30)) << "tickRotation" << QVariant(-30);

    // The scan interval never comes out below 1: 0, -3 and the unreadable "x" all give 1, while 5
    // is kept.
    QTest::newRow("save every 0 scans")
        << v1(key("Data/DataAutoSave/SaveEveryNScan", 0)) << "saveEveryNScan" << QVariant(1);
    QTest::newRow("save every -3 scans")
        << v1(key("Data/DataAutoSave/SaveEveryNScan", -3)) << "saveEveryNScan" << QVariant(1);
    QTest::newRow("save every x scans")
        << v1(key("Data/DataAutoSave/SaveEveryNScan", "x")) << "saveEveryNScan" << QVariant(1);
    QTest::newRow("save every 5 scans")
        << v1(key("Data/DataAutoSave/SaveEveryNScan", 5)) << "saveEveryNScan" << QVariant(5);
    // A width must be at least 1 to count. A stored 0 leaves the default of 2 here, and -1 leaves
    // the marker at its default of 1.
    QTest::newRow("line width 0 ignored")
        << v1(key("Plots/Charts/LineWidth", 0)) << "lineWidth" << QVariant(2);
    QTest::newRow("marker width -1 ignored")
        << v1(key("Plots/Marker/MarkerWidth", -1)) << "markerWidth" << QVariant(1);
    // Minutes follow another rule than widths: text that is no number becomes 0 and replaces the
    // default of 60.
    QTest::newRow("filament minutes unconvertible read as 0")
        << v1(key("Maintenance/IdleModeSchedule/FilamentOffAfterMinutes", "soon")) << "filamentOff"
        << QVariant(0);

    // Units are stored by name. The reader takes "Amp" as 4, and a name it doesn't know, including
    // one in the wrong case, gives 0, the Torr unit.
    QTest::newRow("unit mbar") << v1(key("Data/Units/Pressure", "mbar")) << "rgaUnit"
                               << QVariant(3);
    QTest::newRow("unit Amp") << v1(key("Data/Units/Pressure", "Amp")) << "rgaUnit" << QVariant(4);
    QTest::newRow("unit psi unknown")
        << v1(key("Data/Units/Pressure", "psi")) << "rgaUnit" << QVariant(0);
    // "atm" is a unit for HYV data only, where it has the number 6, so the two groups can't share
    // one list of names.
    QTest::newRow("unit atm is no RGA unit")
        << v1(key("Data/Units/Pressure", "atm")) << "rgaUnit" << QVariant(0);
    QTest::newRow("unit names are case-sensitive")
        << v1(key("Data/Units/Pressure", "MBAR")) << "rgaUnit" << QVariant(0);

    // With no version stored, the older key is consulted and its text is translated: "Drag Zoom"
    // becomes zoom type 1.
    QTest::newRow("legacy zoom style")
        << key("General/Plots/ZoomStyle", "Drag Zoom") << "zoomType" << QVariant(1);
    // The new key wins because it is present, not because of its value: its 0 equals the default
    // and still beats the older "Drag Zoom".
    QTest::newRow("legacy zoom style under a new key")
        << keys({{"Version", 0}, {"General/Plots/ZoomStyle", "Drag Zoom"}, {"Plots/ZoomType", 0}})
        << "zoomType" << QVariant(0);
    // At version 1 the same older key has no effect, which is what lets a full save end the
    // migration while leaving old keys in place.
    QTest::newRow("legacy keys not read at version 1")
        << v1(key("General/Plots/ZoomStyle", "Drag Zoom")) << "zoomType" << QVariant(0);
    QTest::newRow("legacy baseline")
        << key("General/Plots/BarChartBaseline", 0.5) << "baseline" << QVariant(0.5);
    QTest::newRow("legacy lower y FC")
        << key("General/Plots/LowerY_FC", 1e-9) << "lowerYFc" << QVariant(1e-9);
    // A new key counts only if it can be read. "low" is no number, so the older 1e-9 is used and
    // not the default of 1e-11.
    QTest::newRow("legacy lower y FC under an unreadable new key")
        << keys({{"General/Plots/LowerY_FC", 1e-9}, {"Plots/YLeft/LowerY_FC", "low"}}) << "lowerYFc"
        << QVariant(1e-9);
    QTest::newRow("legacy title colour")
        << key("General/Plots/Title/Color", "#ff0000") << "titleColor" << QVariant(QColor(Qt::red));
    // The older layout's colour is only a fallback: a present colour wins.
    QTest::newRow("legacy title colour under a new one")
        << keys({{"General/Plots/Title/Color", "#ff0000"}, {"Plots/Title/TextColor", "#0000ff"}})
        << "titleColor" << QVariant(QColor(Qt::blue));
    // This older name lies within the present layout, so unlike the General/Plots keys it is still
    // read at version 1.
    QTest::newRow("title colour under its older key name")
        << v1(key("Plots/Title/Color", "#00ff00")) << "titleColor" << QVariant(QColor(Qt::green));
    // The older layout had a colour for each axis, the present one has a single colour. With both
    // stored the y axis decides; with x alone, as in the next row, its colour is taken.
    QTest::newRow("legacy axis colours: y wins") << keys(
        {{"General/Plots/XAxis/Color", "#ff0000"}, {"General/Plots/YAxis/Color", "#0000ff"}})
                                                 << "axisTitleColor" << QVariant(QColor(Qt::blue));
    QTest::newRow("legacy x axis colour") << key("General/Plots/XAxis/Color", "#ff0000")
                                          << "axisTitleColor" << QVariant(QColor(Qt::red));
    QTest::newRow("legacy axis colour under a new one") << keys(
        {{"General/Plots/XAxis/Color", "#ff0000"}, {"Plots/Axes/Title/TextColor", "#00ff00"}})
                                                        << "axisTitleColor"
                                                        << QVariant(QColor(Qt::green));
    // The older name differs from the field it feeds: hiding the scan navigation turns off
    // showToolBar.
    QTest::newRow("legacy scan navigation")
        << key("General/Views/ShowScanNav", false) << "showToolBar" << QVariant(false);
    QTest::newRow("legacy mass table")
        << key("General/Views/ShowMassTable", true) << "showMassTable" << QVariant(true);
    QTest::newRow("legacy peak labels")
        << key("General/Plots/ShowPeakLabels", false) << "showPeakLabels" << QVariant(false);
    QTest::newRow("legacy filament warning")
        << key("Scan/WarnIfFilamentOffWhenScan", false) << "warnFilamentOff" << QVariant(false);
    QTest::newRow("legacy data folder") << key("Data/DataAutoSave/FileLocation", "/old/data")
                                        << "dataFolder" << QVariant("/old/data");
    // The older option was stored as text and is translated to the number used now, here 2.
    QTest::newRow("legacy file-name option")
        << key("Data/DataAutoSave/FnameOption", "UserDefined+Timestamp") << "fileNameOption"
        << QVariant(2);
    QTest::newRow("legacy time units") << key("Data/Units/Time", 2) << "timeFormat" << QVariant(2);
    QTest::newRow("legacy idle minutes")
        << key("Maintenance/IdleModeSchedule/TurnOffFilamentAndCemAfterNMinutes", 30)
        << "filamentOff" << QVariant(30);
    // A 0 under the older key is ignored and the default of 60 stays, whereas the present minutes
    // key can yield 0.
    QTest::newRow("legacy idle minutes 0 ignored")
        << key("Maintenance/IdleModeSchedule/TurnOffCemOnlyAfterNMinutes", 0) << "cemOff"
        << QVariant(60);

    QTest::newRow("alarm colour") << v1(key("Alarms/High/Color", "#112233")) << "highColor"
                                  << QVariant(QColor(0x11, 0x22, 0x33));
    // A text that is no colour leaves the default in place, so the field still holds a valid
    // colour.
    QTest::newRow("invalid alarm colour ignored")
        << v1(key("Alarms/High/Color", "no colour")) << "highColor" << QVariant(QColor(255, 85, 0));
    QTest::newRow("alarm message")
        << v1(key("Alarms/LowLow/Message", "Too low")) << "lowLowMessage" << QVariant("Too low");
    // An empty name does not replace the default. The expected value is taken from a fresh record
    // because the path depends on the machine.
    QTest::newRow("empty gas library file ignored")
        << v1(key("Data/GasLibrary/FileName", "")) << "gasLibFile"
        << QVariant(Pref::RgaData().gasLibFile);
    // init() has switched HYV mode off, so the stored folder must be passed over and the default
    // kept.
    QTest::newRow("HYV data not read outside HYV mode")
        << v1(key("HyvData/DataLogging/FileLocation", "/hyv")) << "hyvFolder"
        << QVariant(Pref::HyvData().fileLocation);

    // Only curves 2000 and 2100 have a stored group here, and only 2100 has attributes. This
    // separates three cases: stored attributes, a group without them, and no group at all.
    const QVariantMap someCurves
        = keys({{"Version", 1},
                {"Plots/HyvCharts/2000/Showed", true},
                {"Plots/HyvCharts/2100/Showed", false},
                {"Plots/HyvCharts/2100/CurveAttrs", curveJson(4, QColor(Qt::magenta))}});
    // A group is present but without attributes, so the curve counts as stored: it keeps the
    // default chart colour and uses up no preset.
    QTest::newRow("stored curve keeps its colour")
        << someCurves << "curve2000" << QVariant(QColor(PlotDefault::ChartColor));
    QTest::newRow("stored curve attributes")
        << someCurves << "curve2100" << QVariant(QColor(Qt::magenta));
    QTest::newRow("stored curve width") << someCurves << "curve2100Width" << QVariant(4);
    QTest::newRow("stored curve hidden") << someCurves << "curve2100Shown" << QVariant(false);
    // Presets are dealt out only to curves without a group, counting just those. 2010 gets preset
    // 0, 2020 and 2030 get 1 and 2, and after skipping 2100 the curves 2110 to 2140 get 3 to 6.
    QTest::newRow("first curve without a group: preset 0")
        << someCurves << "curve2010" << QVariant(preset(0));
    QTest::newRow("last curve without a group: preset 6")
        << someCurves << "curve2140" << QVariant(preset(6));
}

void TestPreferences::readRules()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    // The row's tag becomes the file name, so tags must differ or one row would read the keys of
    // another.
    auto settings = store(QString::fromLatin1(QTest::currentDataTag()));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        settings->setValue(it.key(), it.value());
    settings->sync();

    Preferences prefs(settings.get());
    prefs.loadAll();
    // The leading :: is needed because the fetched variable named field hides the function of the
    // same name.
    QCOMPARE(::field(prefs, field), expected);
    // Loading works through nested groups. One left open would put the caller's later reads and
    // writes under the wrong path.
    QCOMPARE(settings->group(), QString());
}

// Every field written by saveAll reads back as the same value.
void TestPreferences::everyFieldSurvivesSaveAndLoad()
{
    // The HYV group is written and read only in this mode. Without it the HYV comparison at the
    // end would fail.
    setHyvMode(true);
    auto settings = store(QStringLiteral("roundtrip"));
    Preferences saved(settings.get());
    // Fields are set away from their defaults, here each layout flag inverted, so that a field
    // left out of saving or loading shows up as a difference.
    saved.layout = {true, true, true, false};
    saved.alert.warnIfFilamentOffWhenScan = false;
    Pref::Plot &plot = saved.plot;
    plot.title.font = QFont(QStringLiteral("Serif"), 17);
    plot.title.color = Qt::darkRed;
    plot.canvas = {Qt::yellow, Qt::gray, Qt::lightGray};
    plot.charts = {Qt::darkBlue, 3, 2.5e-12};
    plot.showToolBar = false;
    plot.zoomType = 1;
    plot.timeFormat = 2;
    plot.axes.title = {QFont(QStringLiteral("Mono"), 9), Qt::darkGreen};
    plot.axes.tickLabel.font = QFont(QStringLiteral("Sans"), 8);
    plot.axes.tickLabel.color = Qt::cyan;
    plot.axes.tickLabel.rotation = 45;
    plot.yLeft = {0, 1e-10, 1e-12};
    plot.marker = {false, 4, Qt::blue, 1};
    plot.markerLabel = {false, {QFont(QStringLiteral("Sans"), 11), Qt::red}, Qt::white, 2, 1};
    plot.peakLabel.show = false;
    plot.peakLabel.format = PeakLabelFormat(QFont(QStringLiteral("Sans"), 13), Qt::magenta, 30);
    plot.hyvCharts.value(2120)->shown = false;
    plot.hyvCharts.value(2120)->attributes.lineWidth = 6;
    plot.hyvCharts.value(2120)->attributes.symbolColor = Qt::darkCyan;
    saved.alarms.highHigh = {QStringLiteral("Very high"), QColor(1, 2, 3)};
    saved.alarms.low = {QStringLiteral("Lowish"), QColor(4, 5, 6)};
    saved.alarms.font = QFont(QStringLiteral("Sans"), 20);
    saved.alarms.enableAudible = false;
    saved.alarms.waveFile = QStringLiteral("/sounds/bell.wav");
    saved.rgaData.fileLocation = QStringLiteral("/data/rga");
    saved.rgaData.autoSave
        = {false, 3, 1, QStringLiteral("Run"), true, true, true, true, true, true};
    saved.rgaData.gasLibFile = QStringLiteral("/data/lib.json");
    saved.rgaData.pressureUnit = PressureUnit_Amps;
    saved.hyvData.fileLocation = QStringLiteral("/data/hyv");
    saved.hyvData.readEnabled = false;
    saved.hyvData.readInterval = 30;
    saved.hyvData.textDataAutoSave = saved.hyvData.binaryDataAutoSave = true;
    saved.hyvData.pressureUnit = 6;
    saved.idleModeSchedule = {true, 15, 25};
    saved.disconnectHwControl = {true, true, true, true};
    saved.saveAll(*settings);
    settings->sync();
    // The unit is stored under its table name "Amp" and not under the "Amps" of the enum name, so
    // the reader has to accept that spelling.
    QCOMPARE(settings->value(QStringLiteral("Preferences/Data/Units/Pressure")).toString(),
             QStringLiteral("Amp"));

    // A second object starts from the defaults, so whatever matches the saved one must have come
    // from the store.
    Preferences loaded(settings.get());
    loaded.loadAll();
    QCOMPARE(loaded.version, 1);
    QCOMPARE(loaded.layout, saved.layout);
    QCOMPARE(loaded.alert, saved.alert);
    QCOMPARE(loaded.plot, saved.plot);
    // Comparing the plots covers only curve ids and shown flags, so width, colours and the other
    // attributes need this loop.
    for (int id : Pref::hyvCurveIds)
        QCOMPARE(loaded.plot.hyvCharts.value(id)->attributes,
                 saved.plot.hyvCharts.value(id)->attributes);
    QCOMPARE(loaded.alarms, saved.alarms);
    QCOMPARE(loaded.rgaData, saved.rgaData);
    QCOMPARE(loaded.hyvData, saved.hyvData);
    QCOMPARE(loaded.idleModeSchedule, saved.idleModeSchedule);
    QCOMPARE(loaded.disconnectHwControl, saved.disconnectHwControl);
}

// An HYV data folder set in HYV mode survives a run without it.
void TestPreferences::hyvDataOnlyInHyvMode()
{
    auto settings = store(QStringLiteral("hyv"));
    setHyvMode(true);
    Preferences hyvRun(settings.get());
    hyvRun.hyvData.fileLocation = QStringLiteral("/hyv/logs");
    hyvRun.hyvData.pressureUnit = 6;
    hyvRun.saveAll(*settings);
    // The HYV unit 6 is written by name too. This is the value that must still be there after the
    // run without HYV mode.
    QCOMPARE(settings->value(QStringLiteral("Preferences/HyvData/Units/Pressure")).toString(),
             QStringLiteral("atm"));

    setHyvMode(false);
    Preferences plainRun(settings.get());
    plainRun.loadAll();
    // Nothing is loaded for HYV outside its mode, so this object holds defaults. Writing them in
    // the full save that follows would overwrite the stored folder and unit.
    QCOMPARE(plainRun.hyvData, Pref::HyvData());
    plainRun.saveAll(*settings);

    setHyvMode(true);
    Preferences nextHyvRun(settings.get());
    nextHyvRun.loadAll();
    QCOMPARE(nextHyvRun.hyvData.fileLocation, QStringLiteral("/hyv/logs"));
    QCOMPARE(nextHyvRun.hyvData.pressureUnit, 6);
}

void TestPreferences::groupSaveLeavesOpenGroupsAndWritesNoVersion()
{
    auto settings = store(QStringLiteral("groups"));
    Preferences prefs(settings.get());
    prefs.plot.zoomType = 1;
    prefs.idleModeSchedule.cemOffAfterMinutes = 5;
    settings->beginGroup(QStringLiteral("Connection"));
    settings->beginWriteArray(QStringLiteral("Connections"));
    // An array in QSettings counts from 1 in its key paths, so index 0 appears as "Connections/1"
    // in the group name checked below.
    settings->setArrayIndex(0);
    // Saves while the caller is inside a group and an array. Keys written relative to that
    // position would end up under Connection/Connections/1 and not at the top level.
    prefs.savePlots();
    // The keys land under "Preferences"; the open groups stay the caller's.
    QCOMPARE(settings->group(), QStringLiteral("Connection/Connections/1"));
    // One more group is opened inside the array, so the remaining group saves are tried from a
    // deeper position.
    settings->beginGroup(QStringLiteral("MainWindow"));
    prefs.saveMaintenance();
    prefs.saveGeneral();
    prefs.saveAlarms();
    prefs.saveData();
    QCOMPARE(settings->group(), QStringLiteral("Connection/Connections/1/MainWindow"));

    // A separate object on the same file has no open group, so its key paths start at the root.
    // QSettings objects on one file in the same process see each other's changes at once, so no
    // sync() is needed.
    const QSettings written(settings->fileName(), settings->format());
    QCOMPARE(written.value(QStringLiteral("Preferences/Plots/ZoomType")).toInt(), 1);
    QCOMPARE(written.value(
                 QStringLiteral("Preferences/Maintenance/IdleModeSchedule/CemOffAfterMinutes")),
             QVariant(5));
    // Writing version 1 here would switch off the older keys for groups that have not been saved
    // in the present layout yet.
    QVERIFY(!written.contains(QStringLiteral("Preferences/Version")));
    const QStringList keys = written.allKeys();
    // Looks at the whole store, so a key that landed in one of the caller's open groups is found
    // wherever it went.
    for (const QString &key : keys)
        QVERIFY2(key.startsWith(QStringLiteral("Preferences/")), qPrintable(key));
    QVERIFY(
        written.contains(QStringLiteral("Preferences/General/Alerts/WarnIfFilamentOffWhenScan")));
    QVERIFY(written.contains(QStringLiteral("Preferences/Alarms/LowLow/Color")));
    QVERIFY(written.contains(QStringLiteral("Preferences/Data/GasLibrary/FileName")));
}

// A store of the older layout keeps its fallbacks until a full save has
// written the present layout; a group save alone does not end the migration.
void TestPreferences::fullSaveEndsTheMigration()
{
    auto settings = store(QStringLiteral("migration"));
    // The colour is stored as a QColor value here, while the table rows use text such as
    // "#ff0000"; both forms must be readable.
    settings->setValue(QStringLiteral("Preferences/General/Plots/Title/Color"), QColor(Qt::red));
    settings->setValue(QStringLiteral("Preferences/General/Plots/ZoomStyle"),
                       QStringLiteral("Drag Zoom"));

    Preferences first(settings.get());
    first.loadAll();
    QCOMPARE(first.version, 0);
    QCOMPARE(first.plot.title.color, QColor(Qt::red));
    // Values found under older keys are also kept in the legacy record, where zoom type 1 stands
    // for the stored "Drag Zoom".
    QCOMPARE(first.legacy.zoomType, 1);
    first.plot.title.color = Qt::blue;
    // 0 is the default, yet it must be written out: if the save skipped it, the next load would
    // fall back to "Drag Zoom" and give 1.
    first.plot.zoomType = 0;
    first.savePlots();

    Preferences second(settings.get());
    second.loadAll();
    // The group save has left the store at version 0, so older keys still apply wherever no new
    // key exists. Title colour and zoom type already come from the new keys.
    QCOMPARE(second.version, 0);
    QCOMPARE(second.plot.title.color, QColor(Qt::blue));
    QCOMPARE(second.plot.zoomType, 0);
    second.saveAll(*settings);
    // The full save writes version 1 to the store but leaves the object's own number as it was
    // loaded. Only a new load shows the change.
    QCOMPARE(second.version, 0);

    // Without the new plot keys, red and "Drag Zoom" could come only from the older ones. Getting
    // black and 0 below proves that these are no longer consulted.
    settings->remove(QStringLiteral("Preferences/Plots"));
    Preferences third(settings.get());
    third.loadAll();
    QCOMPARE(third.version, 1);
    // -1 and an invalid colour mean that no older value was found, which keeps them apart from a
    // real zoom type 0 or a stored black.
    QCOMPARE(third.legacy.zoomType, -1);
    QVERIFY(!third.legacy.titleColor.isValid());
    QCOMPARE(third.plot.zoomType, 0);
    QCOMPARE(third.plot.title.color, QColor(Qt::black));
    // The older keys are left as they were.
    QVERIFY(settings->contains(QStringLiteral("Preferences/General/Plots/ZoomStyle")));
}

// Fonts are part of the records and QFont needs a GUI application, so the main function without
// one would not do here.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
