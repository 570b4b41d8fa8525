/*
 * Checks how an analog input's raw reading is mapped to a scaled value, and how the map's settings
 * are copied, compared and stored as JSON or in QSettings. Tables of rows drive the defaults,
 * mapping, inequality and partial JSON tests, and enabledMap builds the object that several tests
 * start from. Copies and round trips are judged with operator!=, so the inequality test is the
 * ground the others stand on. Each test makes its own objects, and the settings test writes to a
 * file in a temporary directory.
 */
#include "core/AnalogInMap.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestAnalogInMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsByType_data();
    void defaultsByType();
    void mapping_data();
    void mapping();
    void copyAndAssignmentTakeEveryField();
    void inequality_data();
    void inequality();
    void jsonKeysInOrder();
    void jsonReadsPresentKeysOnly_data();
    void jsonReadsPresentKeysOnly();
    void settingsRoundTripAndPartialGroup();
};

namespace {

// An aggregate, so callers can pass one braced list in this order: {1, 4, 20, 1e-6, 1e-2} is
// method 1, input 4 to 20, mapped to 1e-6 to 1e-2.
struct Limits
{
    int method;
    double inMin, inMax, toMin, toMax;
};

AnalogInMap enabledMap(int type, const Limits &l)
{
    AnalogInMap map(type);
    map.enabled = true;
    map.scalingMethod = l.method;
    map.inputMin = l.inMin;
    map.inputMax = l.inMax;
    map.maptoMin = l.toMin;
    map.maptoMax = l.toMax;
    return map;
}

} // namespace

void TestAnalogInMap::defaultsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("top");
    QTest::newRow("voltage") << 0 << 12.0;
    QTest::newRow("current") << 1 << 24.0;
    // Type 5 is neither input: the limits fall back to 12, yet the object still reports type 5.
    QTest::newRow("other type takes the voltage defaults") << 5 << 12.0;
}

void TestAnalogInMap::defaultsByType()
{
    QFETCH(int, type);
    QFETCH(double, top);
    const AnalogInMap map(type);
    QCOMPARE(map.type, type);
    QVERIFY(!map.enabled);
    // QCOMPARE on doubles uses a relative tolerance, which shrinks to nothing against 0.0, so only
    // an exact zero passes.
    QCOMPARE(map.inputMin, 0.0);
    QCOMPARE(map.inputMax, top);
    QCOMPARE(map.maptoMin, 0.0);
    QCOMPARE(map.maptoMax, top);
    QCOMPARE(map.scalingMethod, 0);
    QVERIFY(map.measName.isEmpty() && map.unit.isEmpty());
}

void TestAnalogInMap::mapping_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("method");
    QTest::addColumn<QList<double>>("limits"); // inMin, inMax, toMin, toMax
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("expected");

    QTest::newRow("new current map, enabled: identity over 0-24 mA")
        << 1 << true << 0 << QList<double> {0, 24, 0, 24} << 12.0 << 12.0;
    // Applied, these limits would give 100 + (7.5 - 1) * 100 = 750, so 7.5 shows they were not
    // used.
    QTest::newRow("disabled returns the reading whatever the limits")
        << 0 << false << 0 << QList<double> {1, 2, 100, 200} << 7.5 << 7.5;
    QTest::newRow("linear") << 0 << true << 0 << QList<double> {0, 10, 0, 1000} << 2.5 << 250.0;
    // 12 lies above inputMax 10 and gives 120, not a value clamped to maptoMax 100.
    QTest::newRow("linear extrapolates above") << 0 << true << 0 << QList<double> {0, 10, 0, 100}
                                               << 12.0 << 120.0;
    // The input span is 5 - 5 = 0, and dividing by it would give infinity; the reading comes back
    // instead.
    QTest::newRow("linear with equal input limits keeps the reading")
        << 0 << true << 0 << QList<double> {5, 5, 0, 100} << 7.0 << 7.0;
    // Interpolation runs over the exponents: halfway between -9 and -3 is -6. A linear map would
    // give about 5e-4.
    QTest::newRow("log midpoint") << 0 << true << 1 << QList<double> {0, 10, 1e-9, 1e-3} << 5.0
                                  << 1e-6;
    QTest::newRow("log lower end") << 0 << true << 1 << QList<double> {0, 10, 1e-9, 1e-3} << 0.0
                                   << 1e-9;
    // Zero has no logarithm, so 1e-20 stands in for a target minimum of 0.
    QTest::newRow("log with maptoMin 0 starts at 1e-20")
        << 0 << true << 1 << QList<double> {0, 10, 0, 1e-10} << 0.0 << 1e-20;
    // With 1e-20 as the start, the exponents run from -20 to -10, and half of the input range
    // gives -15.
    QTest::newRow("log with maptoMin 0, midpoint")
        << 0 << true << 1 << QList<double> {0, 10, 0, 1e-10} << 5.0 << 1e-15;
    QTest::newRow("unknown scaling method keeps the reading")
        << 0 << true << 7 << QList<double> {0, 10, 0, 100} << 3.0 << 3.0;
}

void TestAnalogInMap::mapping()
{
    QFETCH(int, type);
    QFETCH(bool, enabled);
    QFETCH(int, method);
    QFETCH(QList<double>, limits);
    QFETCH(double, raw);
    QFETCH(double, expected);
    AnalogInMap map = enabledMap(type, {method, limits[0], limits[1], limits[2], limits[3]});
    // enabledMap has just switched the map on, so the row's flag must be set after it.
    map.enabled = enabled;
    const double value = AnalogInMap::map(&map, raw);
    QVERIFY(std::isfinite(value));
    // The tolerance is relative because expected values run from 1e-20 to 250: for 1e-20 it allows
    // an error of about 1e-29, where a fixed bound would accept almost anything. The added 1e-300
    // keeps the bound above zero for an expected 0.
    QVERIFY2(std::abs(value - expected) <= 1e-9 * std::abs(expected) + 1e-300,
             qPrintable(QString::number(value, 'g', 17)));
    // Without a map the reading passes through unchanged.
    QCOMPARE(AnalogInMap::map(nullptr, raw), raw);
}

void TestAnalogInMap::copyAndAssignmentTakeEveryField()
{
    // Each field gets a value that differs from its default, so one left out of the copy makes
    // operator!= report a difference.
    AnalogInMap source = enabledMap(1, {1, 4, 20, 1e-6, 1e-2});
    source.measName = QStringLiteral("Flow");
    source.unit = QStringLiteral("sccm");
    // Must be declared before the copy. Locals are destroyed in reverse order, so the copy leaves
    // its parent first; the other way round, the parent would delete an object on the stack.
    QObject parent;
    const AnalogInMap copy(source, &parent);
    QVERIFY(!(copy != source));
    QCOMPARE(copy.parent(), &parent);

    // Starts as type 0, so the check for type 1 shows that assignment replaces the type too.
    AnalogInMap assigned(0);
    assigned = source;
    QVERIFY(!(assigned != source));
    QCOMPARE(assigned.type, 1);
    assigned = assigned;
    QVERIFY(!(assigned != source));
}

void TestAnalogInMap::inequality_data()
{
    // The text picks the branch in inequality() that alters a field. A text without a branch
    // leaves both objects equal, so a misspelt row that expects true fails.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("different");
    QTest::newRow("equal fields") << QString() << false;
    QTest::newRow("type") << "type" << true;
    QTest::newRow("enabled") << "enabled" << true;
    QTest::newRow("inputMin") << "inputMin" << true;
    QTest::newRow("maptoMax") << "maptoMax" << true;
    QTest::newRow("scaling method") << "scalingMethod" << true;
    QTest::newRow("name") << "measName" << true;
    QTest::newRow("unit text") << "unit" << true;
    // Both objects get NaN in the same field, and NaN is unequal even to itself, so they count as
    // different.
    QTest::newRow("a limit that is not a number") << "nan" << true;
}

void TestAnalogInMap::inequality()
{
    QFETCH(QString, field);
    QFETCH(bool, different);
    AnalogInMap a = enabledMap(0, {0, 0, 10, 0, 100});
    AnalogInMap b(a);
    if (field == QLatin1String("type"))
        b.type = 1;
    else if (field == QLatin1String("enabled"))
        b.enabled = false;
    else if (field == QLatin1String("inputMin"))
        b.inputMin = 0.5;
    else if (field == QLatin1String("maptoMax"))
        b.maptoMax = 99;
    else if (field == QLatin1String("scalingMethod"))
        b.scalingMethod = 1;
    else if (field == QLatin1String("measName"))
        b.measName = QStringLiteral("P");
    else if (field == QLatin1String("unit"))
        b.unit = QStringLiteral("mbar");
    else if (field == QLatin1String("nan"))
        a.inputMax = b.inputMax = std::numeric_limits<double>::quiet_NaN();
    QCOMPARE(a != b, different);
    QCOMPARE(b != a, different);
}

void TestAnalogInMap::jsonKeysInOrder()
{
    AnalogInMap map = enabledMap(1, {1, 4, 20, 0, 1000});
    map.measName = QStringLiteral("Flow");
    map.unit = QStringLiteral("sccm");
    QJsonObject json;
    map.toJson(json);
    // QJsonObject keeps its keys sorted, so this order does not depend on the order in which
    // toJson adds them.
    QCOMPARE(json.keys(), QStringList({"enabled", "inputMax", "inputMin", "maptoMax", "maptoMin",
                                       "measName", "unit"}));
    // Exactly the seven keys with their values, as the data-file header holds them.
    QCOMPARE(QJsonDocument(json).toJson(QJsonDocument::Compact),
             QByteArray(R"({"enabled":true,"inputMax":20,"inputMin":4,"maptoMax":1000,)"
                        R"("maptoMin":0,"measName":"Flow","unit":"sccm"})"));
    // The type is not among the JSON keys, so the reader has to be constructed with the right one.
    AnalogInMap back(1);
    back.fromJson(json);
    QCOMPARE(back.scalingMethod, 0); // not part of the JSON form
    back.scalingMethod = 1;
    QVERIFY(!(back != map));
}

void TestAnalogInMap::jsonReadsPresentKeysOnly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("inputMax");
    QTest::addColumn<QString>("unit");
    QTest::newRow("empty object keeps the defaults") << QByteArray("{}") << false << 24.0 << "";
    QTest::newRow("without unit the unit stays empty")
        << QByteArray(R"({"enabled":true,"measName":"Flow"})") << true << 24.0 << "";
    // QJsonValue does not convert between types: "20" is a string and reads as 0. As the key is
    // present, that 0 replaces the default 24.
    QTest::newRow("wrong types read as false, 0, empty")
        << QByteArray(R"({"enabled":"yes","inputMax":"20","unit":5})") << false << 0.0 << "";
    QTest::newRow("all present") << QByteArray(R"({"enabled":true,"inputMax":20,"unit":"mbar"})")
                                 << true << 20.0 << "mbar";
}

void TestAnalogInMap::jsonReadsPresentKeysOnly()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, enabled);
    QFETCH(double, inputMax);
    QFETCH(QString, unit);
    AnalogInMap map(1);
    map.fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(map.enabled, enabled);
    QCOMPARE(map.inputMax, inputMax);
    QCOMPARE(map.unit, unit);
    // No row supplies maptoMax, so it must keep the default of a type 1 map.
    QCOMPARE(map.maptoMax, 24.0);
}

void TestAnalogInMap::settingsRoundTripAndPartialGroup()
{
    // Declared before the store, so the directory is removed only after QSettings has written its
    // file and gone.
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    AnalogInMap saved = enabledMap(0, {1, 1, 5, 1e-9, 1e-3});
    saved.measName = QStringLiteral("Pirani");
    saved.unit = QStringLiteral("Torr");
    saved.saveSettings(&store);
    QCOMPARE(store.childGroups(), QStringList({"AuxiliarySignal"}));
    store.beginGroup(QStringLiteral("AuxiliarySignal/AnalogVin"));
    // The group name stands for the type, which leaves eight of the nine fields as keys. Unlike
    // the JSON form, the settings include the scaling method.
    QCOMPARE(store.childKeys().size(), 8);
    store.endGroup();
    AnalogInMap loaded(0);
    loaded.loadSettings(&store);
    QVERIFY(!(loaded != saved));

    // A group holding only "Enabled" (and a key of no field) leaves the rest.
    store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/Enabled"), true);
    store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/enabled"), false);
    AnalogInMap current(1);
    // Set before loading, to show that a missing key keeps the current value instead of clearing
    // it.
    current.unit = QStringLiteral("sccm");
    current.loadSettings(&store);
    QVERIFY(current.enabled);
    QCOMPARE(current.inputMax, 24.0);
    QCOMPARE(current.unit, QStringLiteral("sccm"));

    // Stored longer than the fields take (an earlier version): cut as they
    // would cut it, so that a data file can hold it.
    const QString longName(AnalogInMap::maxTextLength + 1, QLatin1Char('N'));
    store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/MeasName"), longName);
    store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/Unit"), longName);
    current.loadSettings(&store);
    QCOMPARE(current.measName, longName.left(AnalogInMap::maxTextLength));
    QCOMPARE(current.unit, longName.left(AnalogInMap::maxTextLength));
    // Counted in characters: an emoji counts one and is never halved.
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    // This emoji takes two UTF-16 units in a QString, so a cut at maxTextLength units would keep
    // only half as many characters as the limit allows.
    store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/MeasName"),
                   emoji.repeated(AnalogInMap::maxTextLength + 1));
    current.loadSettings(&store);
    QCOMPARE(current.measName, emoji.repeated(AnalogInMap::maxTextLength));

    // A type of neither input reads and writes nothing.
    AnalogInMap other(2);
    other.saveSettings(&store);
    other.loadSettings(&store);
    QCOMPARE(store.childGroups(), QStringList({"AuxiliarySignal"}));
    QVERIFY(!other.enabled);
}

// No widgets are used, so a core application without a display is enough. The .moc include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAnalogInMap)
#include "tst_analoginmap.moc"
