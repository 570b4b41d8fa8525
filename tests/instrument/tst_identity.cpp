/*
 * Checks the functions that read model, serial, mass range and series out of an instrument's ID
 * string, and those that turn baud and scan rates into indices and labels. A test with a _data
 * partner runs once per row: the data slot fills named columns, and the test slot fetches the
 * input and lets QTEST compare each result with the column it names. The tests share no state, so
 * their order does not matter. Unreadable IDs and indices out of range are expected to give an
 * empty string or -1.
 */
#include "instrument/InstrumentIdentity.h"

#include <QtTest>

class TestIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rgaIds_data();
    void rgaIds();
    void hyvIds_data();
    void hyvIds();
    void baudRates();
    void scanRates_data();
    void scanRates();
    void scanRateLabelTexts();
};

void TestIdentity::rgaIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("massRange");
    QTest::addColumn<bool>("cis");
    QTest::addColumn<bool>("v00");
    QTest::addColumn<bool>("z20");

    // The middle digit of the mass range tells the series: the 2 in 320 makes a Z20, the 0 in 100
    // a V00. A Z20 serial gets 120 put in front, so 99999 becomes 12099999, while a V00 serial
    // stays 99999.
    QTest::newRow("Z20") << "KVBMSQ320VER0.00SN99999" << true << "MSQ320" << "12099999" << 320
                         << false << false << true;
    QTest::newRow("Z20 CIS") << "KVBCSQ320VER0.00SN99999" << true << "CSQ320" << "12099999" << 320
                             << true << false << true;
    QTest::newRow("V00") << "KVBMSQ100VER0.00SN99999" << true << "MSQ100" << "99999" << 100
                         << false << true << false;
    QTest::newRow("V00 CIS 200") << "KVBCSQ200VER1.07SN123" << true << "CSQ200" << "123" << 200
                                 << true << true << false;
    QTest::newRow("trailing CR") << "KVBMSQ220VER2.10SN5\r" << true << "MSQ220" << "1205" << 220
                                 << false << false << true;
    // Bytes in front of the ID do not shift the mass range.
    QTest::newRow("leading bytes") << "\n> KVBMSQ120VER0.00SN7" << true << "MSQ120" << "1207" << 120
                                   << false << false << true;
    // A middle digit of 1 belongs to neither series, yet the ID is valid and its serial stays
    // without the prefix.
    QTest::newRow("middle digit 1") << "KVBMSQ110VER0.00SN1" << true << "MSQ110" << "1" << 110
                                    << false << false << false;
    // The series check does not depend on validity: without serial digits the other fields are
    // empty or -1, but isZ20Id still says true.
    QTest::newRow("no serial") << "KVBMSQ320VER0.00SN" << false << "" << "" << -1 << false
                               << false << true;
    QTest::newRow("version without digits after point")
        << "KVBMSQ320VER0.SN1" << false << "" << "" << -1 << false << false << true;
    QTest::newRow("empty") << "" << false << "" << "" << -1 << false << false << false;
}

void TestIdentity::rgaIds()
{
    QFETCH(QString, id);
    QTEST(isValidRgaId(id), "valid");
    QTEST(rgaModelFromId(id), "model");
    QTEST(rgaSerialFromId(id), "serial");
    QTEST(massRangeFromRgaId(id), "massRange");
    QTEST(isCisId(id), "cis");
    QTEST(isV00Id(id), "v00");
    QTEST(isZ20Id(id), "z20");
}

void TestIdentity::hyvIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("family");
    QTest::newRow("plain") << "KVB_HYV,S/N:99999,V.0.000" << true << "HYV" << 10;
    QTest::newRow("LT") << "KVB_HYV_LT100,S/N:99999,V.0.000" << true << "HYV_LT100" << 40;
    QTest::newRow("HT") << "KVB_HYV_HT200,S/N:99999,V.0.000" << true << "HYV_HT200" << 60;
    QTest::newRow("PM") << "KVB_HYV_PM,S/N:1,V.1.2" << true << "HYV_PM" << 80;
    // A suffix of no known family leaves the ID valid and the model readable; just the family
    // becomes -1. Digits right after HYV, as in the next row, still count as the plain family 10.
    QTest::newRow("other suffix") << "KVB_HYV_XX1,S/N:1,V.1.2" << true << "HYV_XX1" << -1;
    QTest::newRow("digits only") << "KVB_HYV200,S/N:1,V.1.2" << true << "HYV200" << 10;
    QTest::newRow("version without point") << "KVB_HYV,S/N:99999,V.0000" << false << "" << -1;
    QTest::newRow("an RGA ID") << "KVBMSQ320VER0.00SN99999" << false << "" << -1;
}

void TestIdentity::hyvIds()
{
    QFETCH(QString, id);
    QTEST(isValidHyvId(id), "valid");
    QTEST(hyvModelFromId(id), "model");
    QTEST(hyvModelTypeFromId(id), "family");
    QString model, serial, version;
    if (isValidHyvId(id)) {
        QVERIFY(parseHyvId(id, model, serial, version));
        QVERIFY(!serial.isEmpty());
        QVERIFY(version.contains(QLatin1Char('.')));
    }
}

void TestIdentity::baudRates()
{
    const QList<int> rga{28800, 38400, 57600, 115200};
    // The two lists differ from index 2 on, where the HYV side has no rate and must answer -1.
    const QList<int> hyv{28800, 38400, -1, -1};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rgaBaudRateFromIndex(i), rga.at(i));
        QCOMPARE(hyvBaudRateFromIndex(i), hyv.at(i));
    }
    QCOMPARE(rgaBaudRateFromIndex(-1), -1);
    QCOMPARE(rgaBaudRateFromIndex(4), -1);
    QCOMPARE(hyvBaudRateFromIndex(4), -1);
}

void TestIdentity::scanRates_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("index");
    // The nearest rate wins and a tie goes to the lower one: 0.75 lies midway between 0.5 and 1.0
    // and gives 0. Between 5 and 7.94 the middle is 6.47, so 6.0 gives 3 and 7.0 gives 4.
    QTest::newRow("below first") << 0.3 << 0;
    QTest::newRow("midpoint takes lower") << 0.75 << 0;
    QTest::newRow("just above midpoint") << 0.76 << 1;
    QTest::newRow("exact 22.22") << 22.22 << 5;
    QTest::newRow("exact last") << 66.67 << 7;
    QTest::newRow("above last") << 100.0 << 7;
    QTest::newRow("between 5 and 7.94") << 6.0 << 3;
    QTest::newRow("near 7.94") << 7.0 << 4;
}

void TestIdentity::scanRates()
{
    QFETCH(double, rate);
    QTEST(noiseFloorFromScanRate(rate), "index");
}

void TestIdentity::scanRateLabelTexts()
{
    // The rates as the user's locale writes them.
    const QLocale locale;
    // Each label joins the rate with two decimals and its index, such as "7.94 (NF 4)" where the
    // locale uses a decimal point.
    QStringList expected;
    const double rates[] = {0.5, 1.0, 2.5, 5.0, 7.94, 22.22, 33.33, 66.67};
    for (int i = 0; i < 8; ++i)
        expected << QStringLiteral("%1 (NF %2)").arg(locale.toString(rates[i], 'f', 2)).arg(i);
    QCOMPARE(scanRateLabels(), expected);
}

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
