/*
 * Pins the command tables of the four HYV families, 10, 40, 60 and 80, and the functions that work
 * on them. The first tests count and compare the rows: how many each family has, which keys it
 * lacks, and that a shared key means the same everywhere. The later ones follow a command line
 * through splitCommand() and checkCommand(), and a reply value through checkReplyValue(). The last
 * tests tie the two directions together: queryText() makes a query line from a key, and queryKey()
 * finds the key again from the split line. The figures depend on each other, so a row added to a
 * table usually changes the census, the missing keys and the total of 71.
 */
#include "hyv/HyvCommandSet.h"

#include <QtTest>

#include <algorithm>

// The slots use only static functions of HyvCommandSet and keep nothing between them, so each can
// be run alone. A slot ending in _data fills the rows for the test of the same name, and its
// column names and types must match what that test fetches.
class TestHyvCommandTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void census_data();
    void census();
    void missingKeys_data();
    void missingKeys();
    void sharedKeysAgree();
    void orderAndDescriptions();
    void entries_data();
    void entries();
    void commandChecks_data();
    void commandChecks();
    void splitKeepsArgumentCase();
    void splitLines_data();
    void splitLines();
    void replyChecks_data();
    void replyChecks();
    void queryKeys_data();
    void queryKeys();
    void perChannelKeysRoundTrip();
};

// Every key of the four families.
static QByteArrayList allKeys()
{
    QByteArrayList keys;
    for (int family : {10, 40, 60, 80})
        keys << HyvCommandSet::cmdTable(family).keys();
    // std::unique drops only neighbouring duplicates, so the keys must be sorted first. The 67 +
    // 45 + 65 + 64 = 241 keys of the four tables shrink to 71 this way.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

void TestHyvCommandTables::census_data()
{
    // The seven figures stand in the order in which the test counts them. The second to fourth
    // split the first without overlap: 40 + 23 + 4 = 67 for the plain family. The last equals the
    // first, so a row without a description fails.
    QTest::addColumn<int>("family");
    QTest::addColumn<QList<int>>("expected");
    // rows, set and query, query only, set only, indexed, short form, described
    QTest::newRow("plain") << 10 << QList<int> {67, 40, 23, 4, 4, 1, 67};
    QTest::newRow("LT") << 40 << QList<int> {45, 24, 17, 4, 2, 1, 45};
    QTest::newRow("HT") << 60 << QList<int> {65, 37, 24, 4, 4, 1, 65};
    QTest::newRow("PM") << 80 << QList<int> {64, 37, 23, 4, 4, 1, 64};
    // Both a negative number and one that is merely close to a family yield an empty table, so
    // callers need no check before looking up a key.
    QTest::newRow("unknown suffix") << -1 << QList<int> {0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("no family") << 41 << QList<int> {0, 0, 0, 0, 0, 0, 0};
}

void TestHyvCommandTables::census()
{
    QFETCH(int, family);
    QFETCH(QList<int>, expected);
    // Starts as seven zeros; the bool conditions below then add 0 or 1 for each row.
    QList<int> actual(7, 0);
    for (const CmdInfo &info : HyvCommandSet::cmdTable(family)) {
        ++actual[0];
        actual[1] += info.settable && info.queryable;
        actual[2] += !info.settable && info.queryable;
        actual[3] += info.settable && !info.queryable;
        actual[4] += info.argumentType == CmdInfo::IndexAndValue;
        actual[5] += info.syntax == CmdInfo::Appended;
        actual[6] += !info.description.isEmpty();
        // No HYV row uses real values or the two RGA flags.
        QVERIFY(info.argumentType != CmdInfo::Real && info.replyType != CmdInfo::Real);
        QVERIFY(!info.answersOnSet && !info.answersWithStatus);
    }
    QCOMPARE(actual, expected);
    // A family has measurements exactly when it has a command table.
    QCOMPARE(HyvCommandSet::measIds(family).isEmpty(), expected.first() == 0);
}

void TestHyvCommandTables::missingKeys_data()
{
    // The keys stand in byte order, since the test walks the sorted list of all keys. A mnemonic
    // therefore comes before its own channel keys: ZPTB, ZPTB:0, ZPTB:1, then ZPTH.
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArrayList>("missing");
    QTest::newRow("plain") << 10 << QByteArrayList {"ZCIE", "ZCMC", "ZPCR", "ZQIL"};
    QTest::newRow("LT") << 40
                        << QByteArrayList {"ZCBP",   "ZCHT",   "ZCIE", "ZCMC",   "ZCMI",   "ZMBK",
                                           "ZMLT",   "ZPBO",   "ZPBT", "ZPCR",   "ZPLM",   "ZPTB",
                                           "ZPTB:0", "ZPTB:1", "ZPTH", "ZPTH:0", "ZPTH:1", "ZPTH:2",
                                           "ZPTH:3", "ZQAD:2", "ZQBR", "ZQIL",   "ZQTA",   "ZQTB",
                                           "ZQTC",   "ZQTD"};
    QTest::newRow("HT") << 60 << QByteArrayList {"ZCBV", "ZCMC", "ZCMI", "ZCSV", "ZPAS", "ZPCR"};
    QTest::newRow("PM") << 80
                        << QByteArrayList {"ZCBP", "ZCIE", "ZMLT", "ZPAS", "ZPBO", "ZPLM", "ZQIL"};
}

void TestHyvCommandTables::missingKeys()
{
    QFETCH(int, family);
    QFETCH(QByteArrayList, missing);
    const CommandTable &table = HyvCommandSet::cmdTable(family);
    QByteArrayList actual;
    // The reference is the union of the four tables, so a key that disappears from all of them
    // would not show up as missing here. The total checked at the end catches that case.
    for (const QByteArray &key : allKeys()) {
        if (!table.contains(key))
            actual << key;
    }
    QCOMPARE(actual, missing);
    // Ties this test to the census: 71 less the 26 keys LT lacks leaves its 45 rows, and 71 less
    // 4, 6 and 7 leaves 67, 65 and 64.
    QCOMPARE(allKeys().size(), 71);
}

// A key means the same in every family; only the PM model renames its valves.
void TestHyvCommandTables::sharedKeysAgree()
{
    const CommandTable &plain = HyvCommandSet::cmdTable(10);
    for (int family : {40, 60, 80}) {
        const CommandTable &table = HyvCommandSet::cmdTable(family);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // The keys the plain model lacks belong to one family each.
            if (!plain.contains(it.key()))
                continue;
            // The plain family is the yardstick. Comparing each of the others with it also proves
            // that they agree among themselves on the keys it holds.
            const CmdInfo reference = plain.value(it.key());
            const CmdInfo &info = it.value();
            const QByteArray where = it.key() + " in family " + QByteArray::number(family);
            // Everything that decides how a command is checked or a reply is read must be equal.
            // The description is left to the next check because it may differ for two valves.
            QVERIFY2(
                info.minimum == reference.minimum && info.maximum == reference.maximum
                    && info.defaultValue == reference.defaultValue
                    && info.settable == reference.settable && info.queryable == reference.queryable
                    && info.argumentType == reference.argumentType
                    && info.replyType == reference.replyType && info.syntax == reference.syntax,
                where.constData());
            // The two exempted descriptions are pinned by name after the loop, so the exemption
            // cannot hide a wrong text.
            if (family != 80 || (it.key() != "ZCSV" && it.key() != "ZCBV"))
                QVERIFY2(info.description == reference.description, where.constData());
        }
    }
    QCOMPARE(HyvCommandSet::cmdTable(80).value("ZCSV").description,
             QStringLiteral("Single-line sample valve"));
    QCOMPARE(HyvCommandSet::cmdTable(80).value("ZCBV").description,
             QStringLiteral("Multi-line sample valve"));
    QCOMPARE(HyvCommandSet::cmdTable(10).value("ZCSV").description, QStringLiteral("Sample valve"));
    QCOMPARE(HyvCommandSet::cmdTable(40).value("ZCBV").description, QStringLiteral("Bypass valve"));
}

void TestHyvCommandTables::orderAndDescriptions()
{
    // Keys come out in byte order. ID sorts before anything that starts with Z, and a channel key
    // follows its mnemonic directly because the longer text sorts after its own beginning.
    const QByteArrayList keys = HyvCommandSet::cmdTable(10).keys();
    QCOMPARE(keys.first(), QByteArray("ID"));
    QCOMPARE(keys.at(keys.indexOf("ZQAD") + 1), QByteArray("ZQAD:0"));
    QCOMPARE(keys.last(), QByteArray("ZQTT"));
    // The same table object on every call: callers may keep a pointer.
    QCOMPARE(&HyvCommandSet::cmdTable(60), &HyvCommandSet::cmdTable(60));
    // An absent key reads as the all-zero entry.
    const CmdInfo absent = HyvCommandSet::cmdTable(40).value("ZPTH");
    QVERIFY(!absent.settable && !absent.queryable && absent.description.isEmpty());
    QCOMPARE(absent.maximum, 0.0);
}

void TestHyvCommandTables::entries_data()
{
    // The values are taken from the plain family. sharedKeysAgree() carries them over to the other
    // families wherever those hold the same key.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QList<int>>("flags"); // settable, queryable, argument, reply, syntax
    QTest::addColumn<QList<double>>("limits"); // minimum, maximum, default

    // The flags column holds plain integers, so the enumerator is stored as an int before it goes
    // into the lists.
    const int Z = CmdInfo::ZBlank;
    QTest::newRow("start") << QByteArray("ZMST") << "Start" << QList<int> {1, 0, 3, 3, Z}
                           << QList<double> {0, 0, 0};
    QTest::newRow("mode") << QByteArray("ZMOD") << "Sytem mode" << QList<int> {0, 1, 3, 0, Z}
                          << QList<double> {1, 13, 1};
    QTest::newRow("bake") << QByteArray("ZMBK") << "Sytem bake mode" << QList<int> {1, 1, 0, 0, Z}
                          << QList<double> {0, 1, 0};
    QTest::newRow("inlet") << QByteArray("ZCMI") << "Multiple inlet channel"
                           << QList<int> {1, 1, 0, 0, Z} << QList<double> {0, 17, 0};
    // The limits belong to the value read, not to the channel number; the upper one is the largest
    // 32-bit int.
    QTest::newRow("pressure") << QByteArray("ZQAD") << "Pressure" << QList<int> {0, 1, 4, 0, Z}
                              << QList<double> {0, 2147483647, 0};
    QTest::newRow("IG channel") << QByteArray("ZQAD:3") << "IG pressure (pTorr)"
                                << QList<int> {0, 1, 0, 0, Z} << QList<double> {0, 2147483647, 0};
    QTest::newRow("turbo temperature")
        << QByteArray("ZQTT") << "Turbo pump temperature (C)" << QList<int> {0, 1, 3, 0, Z}
        << QList<double> {-1000, 1000, 0};
    QTest::newRow("error message") << QByteArray("ZEDS") << "Error message"
                                   << QList<int> {0, 1, 4, 2, Z} << QList<double> {0, 126, 0};
    // The limits of a text row are all zero and set no bound on the text.
    QTest::newRow("password") << QByteArray("ZPPW") << "TCP/IP password"
                              << QList<int> {1, 1, 2, 2, Z} << QList<double> {0, 0, 0};
    QTest::newRow("time-out") << QByteArray("ZPTO") << "TCP/IP connection timeout"
                              << QList<int> {1, 1, 0, 0, Z} << QList<double> {3, 1800, 120};
    QTest::newRow("leak mass") << QByteArray("ZPLM") << "Leak test mass (AMU)"
                               << QList<int> {1, 1, 0, 0, Z} << QList<double> {1, 320, 4};
    QTest::newRow("idle power") << QByteArray("ZPRI") << "Bypass pump idle-power"
                                << QList<int> {1, 1, 0, 0, Z} << QList<double> {0, 100, 45};
    QTest::newRow("sample heater")
        << QByteArray("ZPTH:2") << "Sample temperature (sample line heater) (C)"
        << QList<int> {1, 1, 3, 0, Z} << QList<double> {0, 0, 0};
    // The one row of its table with the Appended syntax, which the census counts as the short
    // form.
    QTest::newRow("RGA ID") << QByteArray("ID") << "RGA ID"
                            << QList<int> {0, 1, 3, 2, CmdInfo::Appended}
                            << QList<double> {0, 0, 0};
}

void TestHyvCommandTables::entries()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, description);
    QFETCH(QList<int>, flags);
    QFETCH(QList<double>, limits);
    const CommandTable &table = HyvCommandSet::cmdTable(10);
    // value() would return an all-zero entry for an absent key, so a missing row is reported here
    // and not as a puzzling difference further down.
    QVERIFY(table.contains(key));
    const CmdInfo info = table.value(key);
    QCOMPARE(info.description, description);
    // The bool and enum members turn into ints in the order given beside the flags column. The
    // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE((QList<int> {info.settable, info.queryable, info.argumentType, info.replyType,
                          info.syntax}),
             flags);
    QCOMPARE((QList<double> {info.minimum, info.maximum, info.defaultValue}), limits);
}

void TestHyvCommandTables::commandChecks_data()
{
    // The literals in the rows are wrapped in QByteArray because Qt Test stores a bare string
    // literal as a QString, which would not match this column.
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("verdict");

    // The verdict column is declared as int, so the enumerators are converted first; streamed as
    // they are, they would have the wrong type for it.
    const int ok = HyvCommandSet::Accepted;
    const int unsupported = HyvCommandSet::NotSupported;
    const int badSet = HyvCommandSet::BadSetArguments;
    const int badQuery = HyvCommandSet::BadQueryArguments;

    QTest::newRow("settable") << 10 << QByteArray("ZCBP 1") << ok;
    QTest::newRow("settable, no blank") << 10 << QByteArray("ZCBP1") << ok;
    QTest::newRow("lower case") << 10 << QByteArray(" zcbp 7 ") << ok;
    // The upper limit belongs to the range: 7 passes in the row before and 8 fails here.
    QTest::newRow("above the range") << 10 << QByteArray("ZCBP 8") << badSet;
    QTest::newRow("not a number") << 10 << QByteArray("ZCBP on") << badSet;
    QTest::newRow("no value") << 10 << QByteArray("ZCBP") << badSet;
    // 3 lies within the row's limits of 1 to 13. The verdict shows that a key which cannot be set
    // is refused as such, whatever its value.
    QTest::newRow("not settable") << 10 << QByteArray("ZMOD 3") << int(HyvCommandSet::NotSettable);
    QTest::newRow("query-only ZQ key")
        << 10 << QByteArray("ZQHZ 1") << int(HyvCommandSet::NotSettable);
    QTest::newRow("query") << 10 << QByteArray("ZMOD?") << ok;
    QTest::newRow("query with a value") << 10 << QByteArray("ZCBP? 1") << badQuery;
    // Only 0 can be sent for this key, so the pair of rows pins a range whose upper limit is also
    // 0.
    QTest::newRow("leak test 0") << 10 << QByteArray("ZMLT 0") << ok;
    QTest::newRow("leak test 1") << 10 << QByteArray("ZMLT 1") << badSet;
    QTest::newRow("inlet 17") << 80 << QByteArray("ZCMI 17") << ok;
    QTest::newRow("inlet 18") << 80 << QByteArray("ZCMI 18") << badSet;
    // One below the minimum of 3, the counterpart to the rows that exceed a maximum.
    QTest::newRow("time-out below") << 10 << QByteArray("ZPTO 2") << badSet;
    QTest::newRow("start") << 10 << QByteArray("ZMST") << ok;
    // A command without an argument is refused when one is given, just as a command that needs a
    // value is refused without it.
    QTest::newRow("start with a value") << 10 << QByteArray("ZMST 1") << badSet;
    QTest::newRow("query of start")
        << 10 << QByteArray("ZMST?") << int(HyvCommandSet::NotQueryable);
    QTest::newRow("text") << 10 << QByteArray("ZPNM Operator") << ok;
    QTest::newRow("empty text") << 10 << QByteArray("ZPNM") << badSet;
    // An indexed set command needs the index, a comma and the value. With 80 alone there is no
    // telling which channel is meant, so the next row is refused.
    QTest::newRow("set-point with index") << 10 << QByteArray("ZPTH 2, 80") << ok;
    QTest::newRow("set-point without index") << 10 << QByteArray("ZPTH 80") << badSet;
    QTest::newRow("channel query") << 10 << QByteArray("ZPTH? 3") << ok;
    // ZQAD is in the table and can be queried, but its query must name a channel; the verdict is
    // therefore about the arguments and not about the key.
    QTest::newRow("channel query without index") << 10 << QByteArray("ZQAD?") << badQuery;
    QTest::newRow("RGA ID") << 10 << QByteArray("ID?") << ok;
    QTest::newRow("RGA ID, lower case") << 10 << QByteArray("id?") << ok;
    QTest::newRow("not a Z line") << 10 << QByteArray("XYZ1") << unsupported;
    // Three characters cannot make up a Z mnemonic, which has four.
    QTest::newRow("too short") << 10 << QByteArray("ZCB") << unsupported;
    QTest::newRow("unknown mnemonic") << 10 << QByteArray("ZZZZ 1") << unsupported;
    // These lines suit other families but name keys the LT table lacks. The same mnemonic can pass
    // for one family and fail for another, so a line must be checked against the table of the
    // connected model.
    QTest::newRow("LT bake") << 40 << QByteArray("ZMBK 1") << unsupported;
    QTest::newRow("LT heaters") << 40 << QByteArray("ZCHT 1") << unsupported;
    QTest::newRow("LT bake time") << 40 << QByteArray("ZPBT 2") << unsupported;
    QTest::newRow("LT bake set-point") << 40 << QByteArray("ZPTB 0, 100") << unsupported;
    QTest::newRow("LT sample set-point") << 40 << QByteArray("ZPTH 2, 80") << unsupported;
    QTest::newRow("HT sample valve") << 60 << QByteArray("ZCSV 1") << unsupported;
    QTest::newRow("HT interlock input") << 60 << QByteArray("ZCIE 1") << ok;
    // With an empty table every command is unsupported, queries included.
    QTest::newRow("no family, query") << -1 << QByteArray("ZMOD?") << unsupported;
    QTest::newRow("no family, set") << -1 << QByteArray("ZCRP 1") << unsupported;
}

void TestHyvCommandTables::commandChecks()
{
    QFETCH(int, family);
    QFETCH(QByteArray, line);
    QFETCH(int, verdict);
    // Splitting needs no family; the table comes into play only in the check that follows.
    const HyvCommandSet::Command command = HyvCommandSet::splitCommand(line);
    QCOMPARE(int(HyvCommandSet::checkCommand(HyvCommandSet::cmdTable(family), command)), verdict);
}

void TestHyvCommandTables::splitKeepsArgumentCase()
{
    // The mnemonic is raised to upper case and the outer blanks go, but the argument keeps its
    // case, because it may be a password or a name.
    HyvCommandSet::Command command = HyvCommandSet::splitCommand(" zppw Secret1 ");
    QCOMPARE(command.mnemonic, QByteArray("ZPPW"));
    QCOMPARE(command.arguments, QByteArray("Secret1"));
    QVERIFY(!command.isQuery);

    // Blanks before and after the question mark are dropped, so the channel arrives as a bare 2.
    command = HyvCommandSet::splitCommand("zqad ? 2");
    QCOMPARE(command.mnemonic, QByteArray("ZQAD"));
    QCOMPARE(command.arguments, QByteArray("2"));
    QVERIFY(command.isQuery);

    // Must come before the call that logs the message. Qt Test also fails the test if the expected
    // message never appears, so this line checks the log output as well.
    QTest::ignoreMessage(QtCriticalMsg, "Invalid command \"?ZMOD\"");
    command = HyvCommandSet::splitCommand("?ZMOD");
    QVERIFY(command.mnemonic.isEmpty() && command.arguments.isEmpty());
}

void TestHyvCommandTables::splitLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("mnemonic");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<bool>("isQuery");

    // A mnemonic starting with Z is four characters long, so the argument may follow without a
    // blank.
    QTest::newRow("set without blank")
        << QByteArray("ZCBP1") << QByteArray("ZCBP") << QByteArray("1") << false;
    QTest::newRow("set without argument")
        << QByteArray(" ZMST ") << QByteArray("ZMST") << QByteArray() << false;
    QTest::newRow("query") << QByteArray("zmod?") << QByteArray("ZMOD") << QByteArray() << true;
    QTest::newRow("indexed query without blank")
        << QByteArray("zptb?1") << QByteArray("ZPTB") << QByteArray("1") << true;
    // ID is shorter than the Z mnemonics and still has to be recognised by its two letters.
    QTest::newRow("built-in RGA query")
        << QByteArray("ID?") << QByteArray("ID") << QByteArray() << true;
    // A question mark makes a query only where it directly follows the mnemonic, apart from
    // blanks. Further on it is part of the argument and has to survive unchanged.
    QTest::newRow("question mark in a name")
        << QByteArray("ZPNM ab?c") << QByteArray("ZPNM") << QByteArray("ab?c") << false;
    QTest::newRow("question marks in a password")
        << QByteArray("zppw Pass?word?") << QByteArray("ZPPW") << QByteArray("Pass?word?") << false;
    // The hardest case: no blank marks the end of the mnemonic and the argument ends in a question
    // mark. Cutting after four characters gives ZPPW and ab?, which is a set command.
    QTest::newRow("password without blank")
        << QByteArray("ZPPWab?") << QByteArray("ZPPW") << QByteArray("ab?") << false;
}

void TestHyvCommandTables::splitLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, mnemonic);
    QFETCH(QByteArray, arguments);
    QFETCH(bool, isQuery);

    const HyvCommandSet::Command command = HyvCommandSet::splitCommand(line);
    QCOMPARE(command.mnemonic, mnemonic);
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.isQuery, isQuery);
}

void TestHyvCommandTables::replyChecks_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("check");

    const int good = HyvCommandSet::GoodValue;
    const int bad = HyvCommandSet::BadValue;
    const int unchecked = HyvCommandSet::Unchecked;
    QTest::newRow("integer") << 10 << QByteArray("ZCBP") << QByteArray("3") << good;
    // The whole value has to be a number; leading digits followed by a letter do not count.
    QTest::newRow("not a number") << 10 << QByteArray("ZCBP") << QByteArray("3a") << bad;
    QTest::newRow("negative") << 10 << QByteArray("ZCBP") << QByteArray("-1") << bad;
    // Negative values are judged by the limits of the row: -12 lies within -1000 to 1000, while
    // the row before has no room for -1.
    QTest::newRow("temperature below zero")
        << 10 << QByteArray("ZQTT") << QByteArray("-12") << good;
    QTest::newRow("below a signed range") << 10 << QByteArray("ZQTA") << QByteArray("-1001") << bad;
    QTest::newRow("empty") << 10 << QByteArray("ZMOD") << QByteArray() << bad;
    QTest::newRow("channel") << 10 << QByteArray("ZQAD:3") << QByteArray("2147483647") << good;
    // One more than the largest 32-bit int. It has to be reported as bad rather than wrap round to
    // a negative number or be cut to the limit.
    QTest::newRow("beyond int") << 10 << QByteArray("ZQAD:3") << QByteArray("2147483648") << bad;
    // Identification replies are texts too, but their form is checked: the next row cuts the
    // serial number and version away and is bad.
    QTest::newRow("HYV ID") << 40 << QByteArray("ZQID")
                            << QByteArray("KVB_HYV_LT100,S/N:99999,V.0.000") << good;
    QTest::newRow("bad HYV ID") << 40 << QByteArray("ZQID") << QByteArray("KVB_HYV") << bad;
    QTest::newRow("RGA ID") << 10 << QByteArray("ID") << QByteArray("KVBMSQ100VER0.00SN99999")
                            << good;
    QTest::newRow("bad RGA ID") << 10 << QByteArray("ID") << QByteArray("hello") << bad;
    QTest::newRow("firmware") << 10 << QByteArray("ZQFV") << QByteArray("any text") << unchecked;
    // An empty value passes without a verdict for a text such as this, while the empty reply to
    // ZMOD above is bad because a number is expected.
    QTest::newRow("password") << 10 << QByteArray("ZPPW") << QByteArray() << unchecked;
    QTest::newRow("error message") << 10 << QByteArray("ZEDS") << QByteArray("Fault") << unchecked;
    QTest::newRow("serial number") << 10 << QByteArray("ZQSN") << QByteArray("12") << good;
    // The key is known but has no query, so its reply is set aside and not judged, even though 0
    // would be a valid number.
    QTest::newRow("set-only") << 10 << QByteArray("ZMST") << QByteArray("0")
                              << int(HyvCommandSet::Disregarded);
    // Differs from the row above: LT has no ZQTA at all, so there is no entry to judge the value
    // by.
    QTest::newRow("key of another family")
        << 40 << QByteArray("ZQTA") << QByteArray("20") << int(HyvCommandSet::UnknownKey);
}

void TestHyvCommandTables::replyChecks()
{
    QFETCH(int, family);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(int, check);
    QCOMPARE(int(HyvCommandSet::checkReplyValue(HyvCommandSet::cmdTable(family), key, value)),
             check);
}

void TestHyvCommandTables::queryKeys_data()
{
    // The key is the mnemonic plus colon and index if such a channel key exists, and the bare
    // mnemonic otherwise.
    QTest::addColumn<QByteArray>("mnemonic");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("Pirani") << QByteArray("ZQAD") << QByteArray("0") << QByteArray("ZQAD:0");
    // The channels of ZQAD are 0, 2 and 3. The gap at 1 shows that the index is matched against
    // the existing keys and not just against a range.
    QTest::newRow("channel 1 has no row")
        << QByteArray("ZQAD") << QByteArray("1") << QByteArray("ZQAD");
    QTest::newRow("IG") << QByteArray("ZQAD") << QByteArray("3") << QByteArray("ZQAD:3");
    QTest::newRow("bake chamber") << QByteArray("ZPTB") << QByteArray("1") << QByteArray("ZPTB:1");
    QTest::newRow("bake 2") << QByteArray("ZPTB") << QByteArray("2") << QByteArray("ZPTB");
    QTest::newRow("capillary") << QByteArray("ZPTH") << QByteArray("3") << QByteArray("ZPTH:3");
    QTest::newRow("sample 4") << QByteArray("ZPTH") << QByteArray("4") << QByteArray("ZPTH");
    // The index of ZEDS selects a message, not a channel with a row of its own, so it does not
    // become part of the key.
    QTest::newRow("error message") << QByteArray("ZEDS") << QByteArray("5") << QByteArray("ZEDS");
    QTest::newRow("no index") << QByteArray("ZQAD") << QByteArray() << QByteArray("ZQAD");
    QTest::newRow("plain") << QByteArray("ZMOD") << QByteArray() << QByteArray("ZMOD");
}

void TestHyvCommandTables::queryKeys()
{
    QFETCH(QByteArray, mnemonic);
    QFETCH(QByteArray, arguments);
    QFETCH(QByteArray, key);
    QCOMPARE(HyvCommandSet::queryKey(mnemonic, arguments), key);
}

// The query line of every per-channel key is answered under that key, and
// is a query the table accepts.
void TestHyvCommandTables::perChannelKeysRoundTrip()
{
    const CommandTable &table = HyvCommandSet::cmdTable(10);
    int channels = 0;
    for (const QByteArray &key : table.keys()) {
        // The way back for one key: ZQAD:2 becomes the line ZQAD? 2, is split into ZQAD and 2, and
        // is joined to ZQAD:2 again. If this broke, a reply would be filed under another key than
        // the one asked for.
        const QByteArray text = HyvCommandSet::queryText(key);
        const HyvCommandSet::Command command = HyvCommandSet::splitCommand(text);
        QCOMPARE(HyvCommandSet::queryKey(command.mnemonic, command.arguments), key);
        // Only channel keys are put to the check. Other keys may rightly fail it: ZMST cannot be
        // queried, and ZQAD without an index is refused.
        if (key.contains(':')) {
            ++channels;
            QCOMPARE(int(HyvCommandSet::checkCommand(table, command)),
                     int(HyvCommandSet::Accepted));
        }
    }
    // Three channels of ZQAD, two of ZPTB and four of ZPTH. The count also proves that the check
    // inside the loop was reached.
    QCOMPARE(channels, 9);
    QCOMPARE(HyvCommandSet::queryText("ZQAD:2"), QByteArray("ZQAD? 2"));
    QCOMPARE(HyvCommandSet::queryText("ZMOD"), QByteArray("ZMOD?"));
    QCOMPARE(HyvCommandSet::queryText("ID"), QByteArray("ID?"));
}

// Nothing here needs a window, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestHyvCommandTables)
#include "tst_hyvcommandtables.moc"
