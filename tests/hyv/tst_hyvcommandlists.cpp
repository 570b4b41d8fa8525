/*
 * Pins the key lists HyvCommandSet offers for its model families: the full status sweep, the
 * status and component lists, the parameter sub-groups, the restricted commands, the change
 * signals and the measurements. Several of them are a fixed list cut down to the keys that a
 * family's command table holds, so the expected data states both what stays and what falls out. A
 * key is a mnemonic, followed by a colon and a channel number where one quantity has several
 * channels, as in ZQAD:3. The tests share no state and may run in any order.
 */
#include "foundation/EnumTexts.h"
#include "hyv/HyvCommandSet.h"

#include <QtTest>

#include <algorithm>

// Opens the driver's own lists to the test.
struct DriverLists : HyvCommandSet
{
    using HyvCommandSet::changeSignals;
    using HyvCommandSet::componentCmds;
    using HyvCommandSet::fullStatusCmds;
    using HyvCommandSet::statusCmds;
    using HyvCommandSet::uncheckedReplyCmds;
};

// Qt Test pairs a slot with the one of the same name plus _data: it runs the data slot to fill a
// table, then the test slot once per row. Rename both together, or the test finds no data to
// fetch.
class TestHyvCommandLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullStatus_data();
    void fullStatus();
    void fullStatusQueriesOfLt();
    void statusAndComponents_data();
    void statusAndComponents();
    void subGroups_data();
    void subGroups();
    void allSubGroups();
    void restrictedCommands();
    void changeSignalsAndUncheckedReplies();
    void measurements_data();
    void measurements();
};

// The skipped keys stand in the order of the driver's list, since the test gathers them in that
// order. Count and skipped keys add up to the 32 keys of that list: 28 + 4, 20 + 12, 26 + 6 and 28
// + 4.
void TestHyvCommandLists::fullStatus_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArrayList>("skipped");
    QTest::newRow("plain") << 10 << 28 << QByteArrayList {"ZCMC", "ZPCR", "ZCIE", "ZQIL"};
    QTest::newRow("LT") << 40 << 20
                        << QByteArrayList {"ZQAD:2", "ZQTA", "ZQTB", "ZQTC", "ZQTD", "ZCBP",
                                           "ZCMI",   "ZCHT", "ZCMC", "ZPCR", "ZCIE", "ZQIL"};
    QTest::newRow("HT") << 60 << 26
                        << QByteArrayList {"ZCBV", "ZCSV", "ZCMI", "ZPAS", "ZCMC", "ZPCR"};
    QTest::newRow("PM") << 80 << 28 << QByteArrayList {"ZCBP", "ZPAS", "ZCIE", "ZQIL"};
    // A number without a family gives an empty sweep, so the whole list counts as skipped.
    QTest::newRow("no family") << 0 << 0 << DriverLists::fullStatusCmds();
}

void TestHyvCommandLists::fullStatus()
{
    QFETCH(int, family);
    QFETCH(int, count);
    QFETCH(QByteArrayList, skipped);
    const QByteArrayList keys = HyvCommandSet::fullStatusKeys(family);
    QCOMPARE(keys.size(), count);
    // Collecting what the sweep lacks, rather than comparing only sizes, makes a failure name the
    // key that was lost or wrongly kept.
    QByteArrayList actualSkipped;
    for (const QByteArray &key : DriverLists::fullStatusCmds()) {
        if (!keys.contains(key))
            actualSkipped << key;
    }
    QCOMPARE(actualSkipped, skipped);
    QCOMPARE(DriverLists::fullStatusCmds().size(), 32);
    // The sweep is empty for a number without a family, and first() and last() must not be called
    // on an empty list.
    if (count) {
        QCOMPARE(keys.first(), QByteArray("ZMOD"));
        QCOMPARE(keys.last(), QByteArray("ZBST")); // the reply that completes the sweep
    }
}

// Checks the query lines made from the keys: ZMOD becomes ZMOD?, while a channel key such as
// ZQAD:3 becomes ZQAD? 3. LT has no ZQAD:2, so channel 3 follows channel 0 directly.
void TestHyvCommandLists::fullStatusQueriesOfLt()
{
    QByteArrayList lines;
    for (const QByteArray &key : HyvCommandSet::fullStatusKeys(40))
        lines << HyvCommandSet::queryText(key);
    QCOMPARE(lines,
             (QByteArrayList {"ZMOD?", "ZQID?", "ZPBA?", "ZQAD? 0", "ZQAD? 3", "ZQHZ?", "ZQCU?",
                              "ZQTT?", "ZCRP?", "ZCTP?", "ZCBV?",   "ZCSV?",   "ZCRG?", "ZCIG?",
                              "ZPFL?", "ZCVV?", "ZPAV?", "ZPAS?",   "ZCPC?",   "ZBST?"}));
}

void TestHyvCommandLists::statusAndComponents_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArrayList>("statusSkipped");
    QTest::addColumn<QByteArrayList>("components");
    // The plain family holds every component, so the driver's own unfiltered list serves as the
    // expectation here.
    QTest::newRow("plain") << 10 << QByteArrayList {"ZCMC", "ZPCR"} << DriverLists::componentCmds();
    QTest::newRow("LT") << 40 << QByteArrayList {"ZCBP", "ZCMI", "ZCHT", "ZCMC", "ZPCR"}
                        << QByteArrayList {"ZCRP", "ZCTP", "ZCBV", "ZCSV", "ZCVV", "ZCIG", "ZCRG"};
    QTest::newRow("HT") << 60 << QByteArrayList {"ZCBV", "ZCSV", "ZCMI", "ZPAS", "ZCMC", "ZPCR"}
                        << QByteArrayList {"ZCBP", "ZCRP", "ZCTP", "ZCVV", "ZCIG", "ZCRG", "ZCHT"};
    QTest::newRow("PM") << 80 << QByteArrayList {"ZCBP", "ZPAS"}
                        << QByteArrayList {"ZCRP", "ZCTP", "ZCBV", "ZCSV",
                                           "ZCVV", "ZCIG", "ZCRG", "ZCHT"};
}

void TestHyvCommandLists::statusAndComponents()
{
    QFETCH(int, family);
    QFETCH(QByteArrayList, statusSkipped);
    QFETCH(QByteArrayList, components);
    const CommandTable &table = HyvCommandSet::cmdTable(family);
    // keysHeldBy() keeps the keys found in the table and leaves them in the order of the list
    // passed in. The comparison of the components below relies on that order.
    const QByteArrayList status = HyvCommandSet::keysHeldBy(table, DriverLists::statusCmds());
    QCOMPARE(DriverLists::statusCmds().size(), 18);
    // The size tells how many keys fell out and the loop tells which: for LT, 18 - 5 leaves 13.
    // Neither check alone would notice one key dropped in place of another.
    QCOMPARE(status.size(), 18 - statusSkipped.size());
    for (const QByteArray &key : statusSkipped)
        QVERIFY2(!status.contains(key), key.constData());
    QCOMPARE(HyvCommandSet::keysHeldBy(table, DriverLists::componentCmds()), components);
}

void TestHyvCommandLists::subGroups_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArrayList>("keys");
    QTest::newRow("general") << 0 << "General" << QByteArrayList {"ZQID", "ZPBA", "ZMOD"};
    QTest::newRow("components") << 1 << "Components"
                                << QByteArrayList {"ZCSV", "ZCBV", "ZCBP", "ZCRP", "ZCTP",
                                                   "ZCRG", "ZCIG", "ZPFL", "ZCPC"};
    QTest::newRow("options") << 2 << "Options"
                             << QByteArrayList {"ZCMI", "ZCBV", "ZCIG", "ZPFL", "ZCVV",
                                                "ZCHT", "ZPAV", "ZPAS", "ZCMC", "ZPCR"};
    QTest::newRow("errors") << 3 << "Errors/Warnings" << QByteArrayList {"ZERR"};
    // Group numbers on either side of 0 to 3 give an empty list and an empty name instead of an
    // error.
    QTest::newRow("beyond") << 4 << QString() << QByteArrayList();
    QTest::newRow("negative") << -1 << QString() << QByteArrayList();
}

void TestHyvCommandLists::subGroups()
{
    QFETCH(int, group);
    QFETCH(QString, name);
    QFETCH(QByteArrayList, keys);
    QCOMPARE(HyvCommandSet::statusSubGroupCmds(group), keys);
    // The name comes from a separate function that takes the same group number, so a new or moved
    // group has to be changed in both places.
    QCOMPARE(hyvParamGroupText(group), name);
}

void TestHyvCommandLists::allSubGroups()
{
    const QByteArrayList all = HyvCommandSet::allStatusSubGroupCmds();
    // The groups are joined without removing duplicates: 3 + 9 + 10 + 1 keys make 23, though only
    // 20 differ. The three shared keys belong to both the components and the options.
    QCOMPARE(all.size(), 23);
    QCOMPARE(all.first(), QByteArray("ZQID"));
    QCOMPARE(all.last(), QByteArray("ZERR"));
    for (const char *shared : {"ZCBV", "ZCIG", "ZPFL"})
        QCOMPARE(all.count(shared), 2);
}

void TestHyvCommandLists::restrictedCommands()
{
    QCOMPARE(HyvCommandSet::restrictedCmds(),
             (QByteArrayList {"ZMST", "ZMSP", "ZMSL", "ZMLT", "ZMBK", "ZPDF"}));
    // A script line is refused on its mnemonic, whatever it asks.
    for (const char *line : {"ZMST", "zmsl", "ZMBK 1", "ZMLT?"}) {
        // splitCommand() returns the bare mnemonic in upper case, without value or question mark.
        // That is why zmsl and ZMLT? are found in a list of plain upper-case mnemonics.
        const QByteArray mnemonic = HyvCommandSet::splitCommand(line).mnemonic;
        QVERIFY2(HyvCommandSet::restrictedCmds().contains(mnemonic), line);
    }
    QVERIFY(
        !HyvCommandSet::restrictedCmds().contains(HyvCommandSet::splitCommand("ZMOD?").mnemonic));
}

void TestHyvCommandLists::changeSignalsAndUncheckedReplies()
{
    // The whole map is compared, so a signal added, removed or renamed in the driver fails here
    // until this list follows.
    const QMap<QByteArray, QByteArray> expected = {
        {"ZCBP", "bpStateChanged"},
        {"ZCRP", "rpStateChanged"},
        {"ZCTP", "tpStateChanged"},
        {"ZCBV", "bvStateChanged"},
        {"ZCSV", "svStateChanged"},
        {"ZCRG", "rgaStateChanged"},
        {"ZCIG", "igStateChanged"},
        {"ZCVV", "vvStateChanged"},
        {"ZCHT", "heaterStateChanged"},
        {"ZPAV", "autoVvStateChanged"},
        {"ZPAS", "autoSvStateChanged"},
        {"ZPFL", "igFilamentChanged"},
        {"ZCMI", "inletChannelChanged"},
        {"ZMBK", "systemBakeStateChanged"},
        {"ZCPC", "pressureInterlockStateChanged"},
        {"ZPCR", "extCMPressureLimitChanged"},
        {"ZCMC", "msvSafetyInterlockStateChanged"},
        {"ZQBR", "remainingBakeTimeChanged"},
    };
    QCOMPARE(DriverLists::changeSignals(), expected);
    QVERIFY(!DriverLists::changeSignals().contains("ZMOD"));

    QCOMPARE(DriverLists::uncheckedReplyCmds(),
             (QByteArrayList {"ZQFV", "ZQMC", "ZPIP", "ZPSM", "ZPGW", "ZPNM", "ZPPW", "ZEDS"}));
    // They are the text replies other than the two identifications.
    const CommandTable &table = HyvCommandSet::cmdTable(10);
    // The table is walked in key order, which leaves the gathered texts sorted. The driver's list
    // has an order of its own, so a copy of it is sorted before the two are compared.
    QByteArrayList texts;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it->replyType == CmdInfo::Text && it.key() != "ZQID" && it.key() != "ID")
            texts << it.key();
    }
    QByteArrayList unchecked = DriverLists::uncheckedReplyCmds();
    std::sort(unchecked.begin(), unchecked.end());
    QCOMPARE(texts, unchecked);
}

void TestHyvCommandLists::measurements_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QByteArrayList>("keys");
    // The keys follow the ids of their row one by one. ZQAD:2 comes first here under id 2000, but
    // third for PM, where it has id 2030.
    const QByteArrayList tenKeys
        = {"ZQAD:2", "ZQAD:0", "ZQAD:3", "ZQTT", "ZQTA", "ZQTB", "ZQTC", "ZQTD", "ZQHZ", "ZQCU"};
    QTest::newRow("plain") << 10 << QList<int> {2000, 2010, 2020, 2100, 2110,
                                                2120, 2130, 2140, 2200, 2300}
                           << tenKeys;
    QTest::newRow("LT") << 40 << QList<int> {2010, 2020, 2100, 2200, 2300}
                        << QByteArrayList {"ZQAD:0", "ZQAD:3", "ZQTT", "ZQHZ", "ZQCU"};
    QTest::newRow("HT") << 60
                        << QList<int> {2000, 2010, 2020, 2100, 2110, 2120, 2130, 2140, 2200, 2300}
                        << tenKeys;
    QTest::newRow("PM") << 80
                        << QList<int> {2010, 2020, 2030, 2100, 2110, 2120, 2130, 2140, 2200, 2300}
                        << QByteArrayList {"ZQAD:0", "ZQAD:3", "ZQAD:2", "ZQTT", "ZQTA",
                                           "ZQTB",   "ZQTC",   "ZQTD",   "ZQHZ", "ZQCU"};
    QTest::newRow("no family") << 20 << QList<int>() << QByteArrayList();
}

void TestHyvCommandLists::measurements()
{
    QFETCH(int, family);
    QFETCH(QList<int>, ids);
    QFETCH(QByteArrayList, keys);
    QCOMPARE(HyvCommandSet::measIds(family), ids);
    const CommandTable &table = HyvCommandSet::cmdTable(family);
    QByteArrayList actualKeys;
    for (int id : ids) {
        // An id without an entry yields an empty key, which the table check below then rejects.
        const QByteArray key = HyvCommandSet::measCmds().value(id);
        actualKeys << key;
        // Every measured key can be queried on that model.
        QVERIFY2(table.contains(key) && table.value(key).queryable, key.constData());
    }
    QCOMPARE(actualKeys, keys);
    // The 11 ids are the ten of the plain family plus 2030, which PM uses for ZQAD:2 in place of
    // 2000.
    QCOMPARE(HyvCommandSet::measCmds().size(), 11);
    // Compares addresses, not contents: both functions must hand out the same map, so the two
    // cannot drift apart.
    QCOMPARE(&hyvMeasMnemonics(), &HyvCommandSet::measCmds());
}

// The guiless main creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestHyvCommandLists)
#include "tst_hyvcommandlists.moc"
