/*
 * Checks the free helper functions for addresses, version numbers, pressure units, titles, ports,
 * waiting and network adapters against fixed expectations. The table-driven tests come in pairs:
 * the _data slot fills the rows, and the slot of the same name runs once for each row, where QTEST
 * compares the result with the named column. The title and folder tests change names held by the
 * application object, and the title test also the shared ArgvParser instance, so they set up what
 * they read. The adapter list is read from the machine itself and checked for its form alone.
 */
#include "foundation/ArgvParser.h"
#include "foundation/LocalAdapters.h"
#include "foundation/SharedHelpers.h"
#include "SuiteConfig.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <QtTest>

#include <ctime>

class TestSharedHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ipAddressValidity_data();
    void ipAddressValidity();
    void ipAddressNormalisation_data();
    void ipAddressNormalisation();
    void versionNumbers_data();
    void versionNumbers();
    void nearlyEqualDecimals();
    void pressureFactors_data();
    void pressureFactors();
    void titleCase_data();
    void titleCase();
    void titles();
    void appDataFolderUsesMakerInitials();
    void randomPortRange();
    void delayLastsItsTimeAndServesEvents();
    void defaultGatewayFromRouteTable();
    void adapterListFormat();
    void adapterTexts();
};

void TestSharedHelpers::initTestCase()
{
    // Makes the C locale the default, so that text made through a default QLocale does not vary
    // with the machine's regional settings.
    QLocale::setDefault(QLocale::c());
}

void TestSharedHelpers::ipAddressValidity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "192.168.1.20" << true;
    QTest::newRow("octet above 255") << "999.1.1.1" << false;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("empty") << "" << false;
    // The text is judged as it stands: a blank at the end makes it invalid instead of being
    // trimmed away.
    QTest::newRow("trailing blank") << "10.0.0.1 " << false;
}

void TestSharedHelpers::ipAddressValidity()
{
    QFETCH(QString, text);
    QTEST(isValidIpAddress(text), "valid");
}

// Leading zeros go from a valid address, while a text that is no address comes back exactly as
// given, its trailing blank included, so a caller cannot take the result for proof of validity.
void TestSharedHelpers::ipAddressNormalisation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("leading zeros") << "192.168.001.010" << "192.168.1.10";
    QTest::newRow("out of range unchanged") << "256.1.1.1" << "256.1.1.1";
    QTest::newRow("trailing blank unchanged") << "10.0.0.1 " << "10.0.0.1 ";
}

void TestSharedHelpers::ipAddressNormalisation()
{
    QFETCH(QString, text);
    QTEST(normalizeIpAddress(text), "normalised");
}

void TestSharedHelpers::versionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    // The major part counts 256 and the minor part is added below it: "1.07" gives 1 * 256 + 7 =
    // 263, and "2.10" gives 2 * 256 + 10 = 522.
    QTest::newRow("1.07") << "1.07" << 263;
    QTest::newRow("2.10") << "2.10" << 522;
    // Anything but two parts yields 0, while a minor part that is no number counts as 0 and leaves
    // the major part standing, as "1.x" shows with 256.
    QTest::newRow("three parts") << "1.2.3" << 0;
    QTest::newRow("one part") << "3" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("minor not a number") << "1.x" << 256;
    // The parts are joined with a bitwise or, not a sum: 256 | 300 is 300, as bit 8 is set in
    // both, where adding would give 556. Versions with a minor part above 255 therefore do not
    // sort properly.
    QTest::newRow("minor above 255 runs into major") << "1.300" << (256 | 300);
}

void TestSharedHelpers::versionNumbers()
{
    QFETCH(QString, text);
    QTEST(versionNumber(text), "number");
}

void TestSharedHelpers::nearlyEqualDecimals()
{
    // At three decimals a difference of 0.0004 counts as equal and one of 0.002 does not.
    QVERIFY(nearlyEqual(1.0, 1.0004, 3));
    QVERIFY(!nearlyEqual(1.0, 1.002, 3));
}

void TestSharedHelpers::pressureFactors_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("factor");
    // The factor turns a value in the source unit into the target unit, and the target comes
    // first: 1 Torr times 133.3223684 is the value in Pa.
    QTest::newRow("Pa from Torr") << 5 << 0 << 133.3223684;
    QTest::newRow("Torr from mbar") << 0 << 3 << 0.7500616827;
    // QTEST compares doubles with a relative tolerance of about 1e-12, so this row holds the
    // helper to the rounded constant; the fuller 1 / 760 = 0.00131578947 would fail.
    QTest::newRow("atm from Torr, seven digits") << 6 << 0 << 0.001315789;
    QTest::newRow("mTorr from atm") << 1 << 6 << 760000.0;
    QTest::newRow("bar from Pa") << 2 << 5 << 1e-5;
    // Amperes are no pressure, so a conversion to or from them, like one with an unknown code,
    // gives 1.0 and leaves the value as it is.
    QTest::newRow("amperes have no factor") << 4 << 0 << 1.0;
    QTest::newRow("from amperes") << 0 << 4 << 1.0;
    QTest::newRow("unknown code") << 9 << 3 << 1.0;
    QTest::newRow("equal codes") << 3 << 3 << 1.0;
}

void TestSharedHelpers::pressureFactors()
{
    QFETCH(int, target);
    QFETCH(int, source);
    QTEST(pressureConversionFactor(target, source), "factor");
}

void TestSharedHelpers::titleCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // Blanks at the ends go and runs between words shrink to one. "the" is capitalised here as the
    // first word, while "of" inside the title stays small.
    QTest::newRow("blanks around") << "  the   rate of  change  " << "The Rate of Change";
    QTest::newRow("small word keeps capitals") << "a tale OF two cities" << "A Tale OF Two Cities";
    QTest::newRow("last word capitalised") << "over the top" << "Over the Top";
    QTest::newRow("single small word") << "of" << "Of";
    // Just the first letter of a word is raised and the others are left alone, so "pH" becomes
    // "PH" and not "Ph".
    QTest::newRow("rest of word unchanged") << "pH value" << "PH Value";
    QTest::newRow("empty") << "" << "";
}

void TestSharedHelpers::titleCase()
{
    QFETCH(QString, text);
    QTEST(toTitleCase(text), "title");
}

void TestSharedHelpers::titles()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    // The parser is one shared instance. It is dropped first so that no earlier options colour the
    // plain title, and again at the end so that --hyv does not reach later tests.
    ArgvParser::destroyInstance();
    QCOMPARE(applicationTitle(), QStringLiteral("KVB Vapomon"));
    QCOMPARE(applicationVersionText(), QStringLiteral("KVB Vapomon " VAPOMON_VERSION));
    char program[] = "vapomon";
    char hyv[] = "--hyv";
    char *argv[] = {program, hyv};
    ArgvParser::instance()->parse(2, argv);
    // The option alone changes the title: the application name is still "Vapomon" at this point.
    QCOMPARE(applicationTitle(), QStringLiteral("KVB Hyvmon"));
    ArgvParser::destroyInstance();
}

void TestSharedHelpers::appDataFolderUsesMakerInitials()
{
    // The organisation name is set to something other than the folder's "KVB", so the test fails
    // if the path is built from it.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    const QString folder = appDataDir();
    QVERIFY2(folder.endsWith(QStringLiteral("/KVB/Vapomon")), qPrintable(folder));
    QVERIFY(!folder.contains(QStringLiteral("Velmora")));
}

void TestSharedHelpers::randomPortRange()
{
    for (int i = 0; i < 200; ++i) {
        const quint16 port = randomDynamicPort();
        // Both bounds are included; 65535, the last port of the dynamic range, is left out. The
        // draws are random, so 200 of them make a wrong bound likely to show but do not prove the
        // range.
        QVERIFY(port >= 49152 && port <= 65534);
    }
}

void TestSharedHelpers::delayLastsItsTimeAndServesEvents()
{
    // Nothing to wait for: returns before serving any event (a time bound
    // would fail on a loaded machine).
    bool served = false;
    // A timer of 0 ms fires at the next pass of the event loop, so it tells whether a wait served
    // events. It stays pending through the two empty waits and is then served by delay(50), which
    // the last check of this part relies on.
    QTimer::singleShot(0, this, [&served] { served = true; });
    delay(0);
    delay(-5);
    QVERIFY(!served);

    QElapsedTimer clock;
    clock.start();
    delay(50);
    QVERIFY(clock.elapsed() >= 50);
    QVERIFY2(served, "events are served while waiting");

    // A wait that is told to stop ends early.
    int asked = 0;
    clock.restart();
    // The function is asked whether to go on waiting. It answers true twice and false the third
    // time, so asked ends at exactly 3, well before the five seconds are over.
    delay(qint64(5000), [&asked] { return ++asked < 3; });
    QCOMPARE(asked, 3);
    QVERIFY(clock.elapsed() < 4000);

    // A long wait with nothing to do sleeps rather than spins, and ends on time.
    const std::clock_t cpuBefore = std::clock();
    clock.restart();
    delay(250);
    const qint64 waited = clock.elapsed();
    // std::clock counts processor time, not elapsed time: a loop spinning for 250 ms would use
    // about 250 ms of it, far above the limit of 100.
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    QVERIFY(waited >= 250);
    QVERIFY2(waited < 2000, qPrintable(QString::number(waited)));
    QVERIFY2(cpuMs < 100, qPrintable(QStringLiteral("CPU time %1 ms").arg(cpuMs)));
}

void TestSharedHelpers::defaultGatewayFromRouteTable()
{
    const QByteArray table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    // Addresses in the table are hexadecimal with the lowest byte first: 0101A8C0 is read from its
    // end as C0 A8 01 01, which is 192.168.1.1. The heading and the row for the local subnet,
    // whose destination is not zero, must give no entry.
    const auto gateways = defaultGatewaysFromRouteTable(table);
    QCOMPARE(gateways.size(), 1);
    QCOMPARE(gateways.first().first, QStringLiteral("eth0"));
    QCOMPARE(gateways.first().second, QStringLiteral("192.168.1.1"));
}

void TestSharedHelpers::adapterListFormat()
{
    const QStringList list = localAdapterAddresses(QStringLiteral(" / "));
    for (const QString &entry : list) {
        const QStringList parts = entry.split(QStringLiteral(" / "));
        // Stops the test before parts.at(0) is reached if an entry does not split into address,
        // mask and gateway. A machine without adapters gives an empty list, which passes.
        QCOMPARE(parts.size(), 3);
        QVERIFY(isValidIpAddress(parts.at(0)));
        QVERIFY(parts.at(0) != QStringLiteral("0.0.0.0"));
    }
    for (const QString &subnet : localSubnets())
        QVERIFY(!subnet.startsWith(QStringLiteral("127.0.0.1/")));
}

void TestSharedHelpers::adapterTexts()
{
    const QList<LocalAdapter> adapters {
        {QStringLiteral("eth0"), QStringLiteral("192.168.1.20"), QStringLiteral("255.255.255.0"),
         QStringLiteral("192.168.1.1")},
        {QStringLiteral("eth1"), QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"),
         QStringLiteral("0.0.0.0")},
        {QStringLiteral("wlan0"), QStringLiteral("10.0.0.7"), QStringLiteral("255.0.0.0"),
         QStringLiteral("0.0.0.0")},
    };
    QCOMPARE(adapterAddressTexts(adapters, QStringLiteral(" / ")),
             (QStringList {QStringLiteral("192.168.1.20 / 255.255.255.0 / 192.168.1.1"),
                           QStringLiteral("10.0.0.7 / 255.0.0.0 / 0.0.0.0")}));
    QCOMPARE(adapterAddressTexts({}, QStringLiteral(" / ")), QStringList());
}

// Runs with a QCoreApplication and no display, which is enough for the timers and names used here.
QTEST_GUILESS_MAIN(TestSharedHelpers)
#include "tst_sharedhelpers.moc"
