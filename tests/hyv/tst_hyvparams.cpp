/*
 * Checks the HYV error texts and the parameter store HyvParams without a device or a link. The
 * error tests pin down the text table, the lookup for codes outside it and the ranges that count
 * as hardware errors. The getter test runs one set of steps over a table of keys and member
 * function pointers, so a new getter needs only a new row. The last two tests cover values with a
 * meaning of their own and what is left out of the JSON.
 */
#include "hyv/HyvErrorTexts.h"
#include "hyv/HyvParams.h"

#include <QJsonObject>
#include <QtTest>

class TestHyvParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void errorTextCensus();
    void errorTexts_data();
    void errorTexts();
    void hardwareErrors_data();
    void hardwareErrors();
    void getters_data();
    void getters();
    void rgaOnAndId();
    void loginStaysOutOfJson();
};

void TestHyvParams::errorTextCensus()
{
    const QMap<int, QString> &texts = hyvErrorTexts();
    // QMap keys are unique, so 126 entries between a first key of 1 and a last key of 126 mean
    // that no code is skipped.
    QCOMPARE(texts.size(), 126);
    QCOMPARE(texts.firstKey(), 1);
    QCOMPARE(texts.lastKey(), 126);
    // QMap iterates in ascending key order, so the expected list has to be ascending too. It holds
    // 33 codes, which leaves 93 with a text.
    QList<int> empty;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (it.value().isEmpty())
            empty << it.key();
    const QList<int> expected
        = {2,  3,  4,  5,  6,  7,  8,  21, 54,  55,  56,  57,  58,  59,  60,  68, 69,
           70, 71, 72, 75, 79, 83, 84, 91, 106, 107, 108, 121, 122, 123, 124, 125};
    QCOMPARE(empty, expected);
    // Two codes share each of these texts, so a code cannot be recovered from its text.
    QCOMPARE(texts.keys(QStringLiteral("RGA OFF")), QList<int>({28, 44}));
    QCOMPARE(texts.keys(QStringLiteral("Leak Test ON")), QList<int>({29, 47}));
}

void TestHyvParams::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // Code 0 has no entry in the table, whose first key is 1, yet it yields a text of its own.
    QTest::newRow("none pending") << 0 << QStringLiteral("No errors");
    QTest::newRow("first") << 1 << QStringLiteral("Set OK");
    QTest::newRow("empty entry") << 2 << QString();
    QTest::newRow("communication") << 20 << QStringLiteral("Not a number");
    QTest::newRow("warning") << 53 << QStringLiteral("Fac. Default Loaded");
    QTest::newRow("first hardware") << 61 << QStringLiteral("Heater initialize");
    QTest::newRow("gauge") << 73 << QStringLiteral("No IG detected");
    QTest::newRow("last turbo") << 120 << QStringLiteral("TP soft start");
    QTest::newRow("last") << 126 << QStringLiteral("Too many Errors");
    // A code outside the table gives an empty string, the same as a blank entry such as 2, so the
    // result does not tell the two apart.
    QTest::newRow("beyond") << 127 << QString();
    QTest::newRow("negative") << -1 << QString();
}

void TestHyvParams::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(HyvParams::errorText(code), text);
}

void TestHyvParams::hardwareErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("hardware");

    // The values sit on the edges of the range: 60 and 121 are just outside 61 to 120. Code 126
    // counts as hardware again although 121, 122 and 125 do not.
    for (int code : {0, 1, 60, 121, 122, 125, 127, -1})
        QTest::addRow("%d", code) << code << false;
    for (int code : {61, 90, 120, 126})
        QTest::addRow("%d", code) << code << true;
}

void TestHyvParams::hardwareErrors()
{
    QFETCH(int, code);
    QFETCH(bool, hardware);
    QCOMPARE(HyvParams::isHardwareError(code), hardware);
}

using Getter = int (HyvParams::*)() const;
// Lets QtTest carry a member function pointer in a data column; it has to come before the first
// use of addColumn with this type.
Q_DECLARE_METATYPE(Getter)

void TestHyvParams::getters_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<int>("missing");

    const struct
    {
        // A number after the colon picks one value of a key that has several, as in ZPTH:0 to
        // ZPTH:3. The key also serves as the row's name.
        const char *key;
        Getter getter;
        // What the getter returns without a usable value: 0 for ZCIE, ZQBR, ZQTC and ZQTD, and -1
        // for the other rows.
        int missing;
    } rows[] = {
        {"ZMOD", &HyvParams::systemMode, -1},
        {"ZCRG", &HyvParams::rgaState, -1},
        {"ZCBP", &HyvParams::bpState, -1},
        {"ZCRP", &HyvParams::rpState, -1},
        {"ZCTP", &HyvParams::tpState, -1},
        {"ZCBV", &HyvParams::bvState, -1},
        {"ZCSV", &HyvParams::svState, -1},
        {"ZCVV", &HyvParams::vvState, -1},
        {"ZCIG", &HyvParams::igState, -1},
        {"ZPFL", &HyvParams::igFilament, -1},
        {"ZCHT", &HyvParams::heaterState, -1},
        {"ZCPC", &HyvParams::pressureInterlockState, -1},
        {"ZCMC", &HyvParams::msvSafetyInterlockState, -1},
        {"ZCMI", &HyvParams::inletChannel, -1},
        {"ZCIE", &HyvParams::userInterlockEnabled, 0},
        {"ZPAV", &HyvParams::autoVentValve, -1},
        {"ZPAS", &HyvParams::autoSampleValve, -1},
        {"ZPCR", &HyvParams::extCMPressureRange, -1},
        {"ZMBK", &HyvParams::systemBakeState, -1},
        {"ZPBT", &HyvParams::systemBakeTime, -1},
        {"ZQBR", &HyvParams::remainingBakeTime, 0},
        {"ZPTB:0", &HyvParams::bakeTempElbow, -1},
        {"ZPTB:1", &HyvParams::bakeTempChamber, -1},
        {"ZPTH:0", &HyvParams::sampleTempElbow, -1},
        {"ZPTH:1", &HyvParams::sampleTempChamber, -1},
        {"ZPTH:2", &HyvParams::sampleTempSampleLine, -1},
        {"ZPTH:3", &HyvParams::sampleTempCapillary, -1},
        {"ZQTC", &HyvParams::sampleLineTemp, 0},
        {"ZQTD", &HyvParams::capillaryTemp, 0},
    };
    for (const auto &row : rows)
        QTest::newRow(row.key) << QByteArray(row.key) << row.getter << row.missing;
}

// Takes one key through the states a value can have: key unknown, key known but empty, number,
// text that is no number, and cleared.
void TestHyvParams::getters()
{
    QFETCH(QByteArray, key);
    QFETCH(Getter, getter);
    QFETCH(int, missing);

    HyvParams params(10);
    QCOMPARE((params.*getter)(), missing);
    params.addKeys({key});
    QCOMPARE((params.*getter)(), missing);
    params.setValue(key, "12");
    QCOMPARE((params.*getter)(), 12);
    // Negative numbers are passed on as they are, so a stored -1 would look like a missing value
    // for most getters.
    params.setValue(key, "-7");
    QCOMPARE((params.*getter)(), -7);
    params.setValue(key, "on");
    QCOMPARE((params.*getter)(), missing);
    // A readable value is stored first, so that the clearing has something to remove; the "on"
    // before it reads as missing anyway.
    params.setValue(key, "3");
    params.clearValues();
    QCOMPARE((params.*getter)(), missing);
}

// The rtti is 300 for family 60 here and for family 10 in the JSON test, so it does not identify
// the family.
void TestHyvParams::rgaOnAndId()
{
    HyvParams params(60);
    QCOMPARE(params.rtti(), 300);
    QCOMPARE(params.family(), 60);
    QCOMPARE(params.isRgaOn(), false);
    QCOMPARE(params.id(), QString());
    params.addKeys({"ZCRG", "ZQID"});
    // Only state 1 counts as on; another non-zero state such as 3 does not.
    params.setValue("ZCRG", "3");
    QCOMPARE(params.isRgaOn(), false);
    params.setValue("ZCRG", "1");
    QCOMPARE(params.isRgaOn(), true);
    params.setValue("ZQID", "KVB_HYV_HT100,S/N:12345,V.1.000");
    QCOMPARE(params.id(), QStringLiteral("KVB_HYV_HT100,S/N:12345,V.1.000"));
}

void TestHyvParams::loginStaysOutOfJson()
{
    HyvParams params(10);
    params.addKeys({"ZPNM", "ZPPW", "ZPIP"});
    params.setValue("ZPNM", "admin");
    params.setValue("ZPPW", "Secret1");
    params.setValue("ZPIP", "10.0.0.5");
    QJsonObject json;
    params.toJson(json, true);
    QCOMPARE(json.value("rtti").toInt(), 300);
    // This value is set in the same way as the login name and password. Its presence shows that
    // the two were left out on purpose and that the output is not simply empty.
    QCOMPARE(json.value("ZPIP").toString(), QStringLiteral("10.0.0.5"));
    QVERIFY(!json.contains("ZPNM"));
    QVERIFY(!json.contains("ZPPW"));
}

QTEST_GUILESS_MAIN(TestHyvParams)
#include "tst_hyvparams.moc"
