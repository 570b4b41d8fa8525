/*
 * Holds the command tables of RgaV00 and RgaZ20 and the QRN table to fixed totals, sample rows and
 * limits. Where a slot has a partner ending in _data, that partner fills the rows and the slot
 * runs once for each, often choosing its table by the flags v00 and cis. census() catches a row
 * added or lost anywhere, entries() and ranges() look at single rows, and the remaining tests
 * cover the groups, restricted lists and aliases that refer to those rows. The groups are shared
 * by the whole process, so a test that switches one has to switch it back.
 */
#include "instrument/CommandTable.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaZ20.h"

#include <QtTest>

// Qt Test runs the slots in the order of their declaration. ionizerGroupFollowsHead() comes after
// all tests that read the groups and leaves the ionizer group in its standard form.
class TestCommandTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void census_data();
    void census();
    void v00AllCommands();
    void v00Categories();
    void z20Categories();
    void entries_data();
    void entries();
    void ranges_data();
    void ranges();
    void canonicalMnemonic_data();
    void canonicalMnemonic();
    void restrictedAndAliases();
    void restrictedCommandsAreRows();
    void legacyAliasPairs_data();
    void legacyAliasPairs();
    void ionizerGroupFollowsHead();
};

// Totals over one table. A row adds to at most one of the three syntax counters and to at most one
// of the three access counters, while described is counted independently of both.
struct Census
{
    int rows = 0;
    int appended = 0;
    int tree = 0;
    int zStyle = 0;
    int settableAndQueryable = 0;
    int queryOnly = 0;
    int setOnly = 0;
    int described = 0;
};

// Adds each condition as 0 or 1. A row neither settable nor queryable would raise rows but none of
// the access counters, so their sum would fall short of rows.
static Census countRows(const CommandTable &table)
{
    Census c;
    for (const CmdInfo &info : table) {
        ++c.rows;
        c.appended += info.syntax == CmdInfo::Appended;
        c.tree += info.syntax == CmdInfo::TreeBlank;
        c.zStyle += info.syntax == CmdInfo::ZBlank;
        c.settableAndQueryable += info.settable && info.queryable;
        c.queryOnly += !info.settable && info.queryable;
        c.setOnly += info.settable && !info.queryable;
        c.described += !info.description.isEmpty();
    }
    return c;
}

void TestCommandTables::census_data()
{
    // An index into the array in census(), so rows here and entries there must keep the same
    // order.
    QTest::addColumn<int>("table");
    // In each row below, the syntax counts and the access counts both add up to the number of
    // rows. For the first, 32 + 380 + 13 and 217 + 168 + 40 each make 425. A changed table needs
    // all the affected figures adjusted together.
    QTest::addColumn<QList<int>>("expected");
    // rows, appended, tree, Z, S/Q, Q, S, described
    QTest::newRow("Z20 standard") << 0 << QList<int> {425, 32, 380, 13, 217, 168, 40, 158};
    // One row more than the standard table is a net figure. The standard table has tp, sp and
    // PRESsure:TOTAL and this one does not, so at least four rows are found only here.
    QTest::newRow("Z20 CIS") << 1 << QList<int> {426, 31, 382, 13, 221, 166, 39, 157};
    QTest::newRow("V00 standard") << 2 << QList<int> {38, 38, 0, 0, 18, 12, 8, 38};
    QTest::newRow("V00 CIS") << 3 << QList<int> {41, 41, 0, 0, 19, 15, 7, 41};
    QTest::newRow("QRN") << 4 << QList<int> {5, 0, 0, 5, 3, 2, 0, 5};
}

void TestCommandTables::census()
{
    QFETCH(int, table);
    QFETCH(QList<int>, expected);
    // Holds addresses, so no table is copied, and commandTableKeys() below is given the very
    // tables that were counted.
    const CommandTable *tables[]
        = {&RgaZ20::commandTableFor(false), &RgaZ20::commandTableFor(true),
           &RgaV00::commandTableFor(false), &RgaV00::commandTableFor(true), &qrnCommandTable()};
    const Census c = countRows(*tables[table]);
    // Same order as the expected column, since the lists are compared position by position.
    const QList<int> actual
        = {c.rows,      c.appended, c.tree,     c.zStyle, c.settableAndQueryable,
           c.queryOnly, c.setOnly,  c.described};
    QCOMPARE(actual, expected);
    // The helper must give the keys in the table's own order, not merely the same set.
    QCOMPARE(commandTableKeys(tables[table]), tables[table]->keys());
    // A null table is allowed and yields no keys.
    QVERIFY(commandTableKeys(nullptr).isEmpty());
}

void TestCommandTables::v00AllCommands()
{
    // The list is not tied to one head: it holds sp and st, which the CIS table lacks, beside
    // xv:1, which the standard table lacks. A caller must still look a mnemonic up in the table in
    // use.
    const QByteArrayList expected
        = {"id", "mi", "mf", "sa", "nf", "xv:5", "ee",   "ie",   "vf",   "fl",   "hv",
           "mg", "mv", "mo", "ce", "sp", "st",   "xv:1", "xv:2", "xv:3", "xv:4", "rs",
           "ri", "ds", "di", "er", "ec", "em",   "eq",   "ed",   "ep",   "ef"};
    QCOMPARE(RgaV00::allCommands(), expected);
    // Table keys that belong to no group stay out.
    for (const char *key :
         {"ap", "ca", "cl", "dg", "hp", "hs", "in", "ml", "mr", "sc", "tp", "xa", "xv"})
        QVERIFY2(!expected.contains(key), key);
    // Equal addresses show that both calls hand out one shared list instead of building a new one.
    QCOMPARE(&RgaV00::allCommands(), &RgaV00::allCommands());
}

void TestCommandTables::v00Categories()
{
    // A category without commands gives an empty list, not an error. Number 5 is empty although 6
    // is filled, so a loop over categories must not stop at the first empty one.
    QCOMPARE(RgaV00::commandsInCategory(5), QByteArrayList());
    QCOMPARE(RgaV00::commandsInCategory(9), QByteArrayList());
    // These seven also end the joined list in v00AllCommands(), in the same order.
    QCOMPARE(RgaV00::commandsInCategory(6),
             QByteArrayList({"er", "ec", "em", "eq", "ed", "ep", "ef"}));
    // Both mnemonics stand in the restricted list below as well, so the two lists overlap.
    QCOMPARE(RgaV00::noArgumentCommands(), QByteArrayList({"cl", "ca"}));
    QCOMPARE(RgaV00::restrictedCommands(),
             QByteArrayList({"ca", "cl", "dg", "hs", "in", "ml", "sc"}));
}

void TestCommandTables::z20Categories()
{
    const QByteArrayList all = RgaZ20::allCommands();
    // One addend for each group, 47 mnemonics in all. The 1 is category 5, whose single entry is
    // checked below. Growing a group means changing its addend here.
    QCOMPARE(all.size(), 5 + 4 + 6 + 5 + 15 + 1 + 11);
    QCOMPARE(all.first(), QByteArray("ID"));
    QCOMPARE(all.last(), QByteArray("STATus:EVent:9"));
    QCOMPARE(RgaZ20::commandsInCategory(5), QByteArrayList({"RTD:STATUS"}));
    // A number far outside the groups is answered with an empty list.
    QCOMPARE(RgaZ20::commandsInCategory(42), QByteArrayList());
    // Every grouped mnemonic is a row of one table or the other.
    for (const QByteArray &key : all)
        QVERIFY2(RgaZ20::commandTableFor(false).contains(key)
                     || RgaZ20::commandTableFor(true).contains(key),
                 key.constData());
}

// The first three columns select a table and a key, and the others say what entries() must find
// there. The rows are samples, chosen so that heads, syntaxes and odd limits each appear.
void TestCommandTables::entries_data()
{
    QTest::addColumn<bool>("v00");
    QTest::addColumn<bool>("cis");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("flags"); // s q a w: settable, queryable, answers, with status
    // In the rows below syntax is 0 for the two-letter mnemonics, 1 for the colon trees and 2 for
    // ZPTO.
    QTest::addColumn<QList<int>>("types"); // argument, reply, syntax
    // The default need not lie between the limits: V00 mf and ETHernet:TELemetry:RATE both have a
    // minimum of 1 and a default of 0.
    QTest::addColumn<QList<double>>("limits"); // min, max, default
    QTest::addColumn<QString>("description");

    // Read by position, "s-aw" means that ca can be set but not queried, answers a set, and does
    // so with status.
    QTest::newRow("V00 ca") << true << false << QByteArray("ca") << true << "s-aw"
                            << QList<int> {3, 0, 0} << QList<double> {0, 0, 0} << "Calibrate All";
    QTest::newRow("V00 mr") << true << false << QByteArray("mr") << true << "s-a-"
                            << QList<int> {0, 0, 0} << QList<double> {0, 300, 0}
                            << "Single Mass Measurement";
    // Can only be set and gives no answer to it, unlike mr above, which is also set only but
    // answers.
    QTest::newRow("V00 ml") << true << false << QByteArray("ml") << true << "s---"
                            << QList<int> {1, 3, 0} << QList<double> {0, 300, 0} << "Mass Lock";
    QTest::newRow("V00 mf default below minimum")
        << true << false << QByteArray("mf") << true << "sq--" << QList<int> {0, 0, 0}
        << QList<double> {1, 300, 0} << "Final Mass (AMU)";
    // The CIS head stops at 1, while ranges_data() has the standard table accept 3.5 for the same
    // mnemonic.
    QTest::newRow("V00 CIS fl") << true << true << QByteArray("fl") << true << "sqaw"
                                << QList<int> {1, 1, 0} << QList<double> {0, 1, 0.05}
                                << "Electron Emission Current (mA)";
    // The limits run from 0 to 150 although the description calls the voltage negative, so the
    // sign is not part of them.
    QTest::newRow("V00 CIS vf") << true << true << QByteArray("vf") << true << "sqaw"
                                << QList<int> {0, 0, 0} << QList<double> {0, 150, 40}
                                << "Focus Plate Voltage (V, negative)";
    QTest::newRow("V00 CIS xv:1") << true << true << QByteArray("xv:1") << true << "-q--"
                                  << QList<int> {1, 1, 0} << QList<double> {0, 99999.9999, 0}
                                  << "CIS-70 Mode Sensitivity (uA/Torr)";
    // Keys that must be missing. Their expected values are those of an empty CmdInfo: no flags,
    // zeros and no description.
    for (const char *key : {"sp", "st", "tp", "dg"})
        QTest::newRow(qPrintable(QStringLiteral("V00 CIS lacks %1").arg(key)))
            << true << true << QByteArray(key) << false << "----" << QList<int> {0, 0, 0}
            << QList<double> {0, 0, 0} << QString();
    for (const char *key : {"xa", "xv:1"})
        QTest::newRow(qPrintable(QStringLiteral("V00 standard lacks %1").arg(key)))
            << true << false << QByteArray(key) << false << "----" << QList<int> {0, 0, 0}
            << QList<double> {0, 0, 0} << QString();

    QTest::newRow("Z20 ee legacy")
        << false << false << QByteArray("ee") << true << "sqaw" << QList<int> {0, 0, 0}
        << QList<double> {12, 148, 70} << "Electron Energy";
    QTest::newRow("Z20 mr legacy")
        << false << false << QByteArray("mr") << true << "s-a-" << QList<int> {0, 0, 0}
        << QList<double> {0, 320, 0} << "Single Mass Measurement";
    QTest::newRow("Z20 telemetry rate")
        << false << false << QByteArray("ETHernet:TELemetry:RATE") << true << "sq--"
        << QList<int> {0, 0, 1} << QList<double> {1, 2147483647, 0} << "UDP Telemetry Update Rate";
    QTest::newRow("Z20 scan offset FC")
        << false << false << QByteArray("SCAN:OFFSET:FC") << true << "sq--" << QList<int> {1, 1, 1}
        << QList<double> {-maxFloatBound, maxFloatBound, 0} << "Scan Offset (Faraday Cup)";
    QTest::newRow("Z20 event row")
        << false << false << QByteArray("STATus:EVent:4") << true << "-q--" << QList<int> {0, 0, 1}
        << QList<double> {0, 65535, 0} << "Auxiliary I/O";
    QTest::newRow("Z20 condition row")
        << false << true << QByteArray("STATus:CONDition:9") << true << "-q--"
        << QList<int> {0, 0, 1} << QList<double> {0, 65535, 0} << "(Cond) Overpressure";
    QTest::newRow("Z20 enable row")
        << false << false << QByteArray("STATus:EVent:ENable:0") << true << "-q--"
        << QList<int> {0, 0, 1} << QList<double> {0, 65535, 0} << "Communications Enable";
    QTest::newRow("Z20 service mask")
        << false << false << QByteArray("STATus:GLOBal:SERVicemask") << true << "sq--"
        << QList<int> {0, 0, 1} << QList<double> {0, 65535, 482} << QString();
    QTest::newRow("Z20 ZPTO") << false << false << QByteArray("ZPTO") << true << "sq--"
                              << QList<int> {0, 0, 2} << QList<double> {3, 1800, 30}
                              << "TCP/IP Connection Timeout";
    // The default equals the upper bound, so a check that excluded the maximum would refuse the
    // row's own default.
    QTest::newRow("Z20 relay high limit")
        << false << false << QByteArray("RELAY:LIMits:MASSreading:HI:VALue") << true << "sq--"
        << QList<int> {1, 1, 1} << QList<double> {-maxFloatBound, maxFloatBound, maxFloatBound}
        << QString();
    // A narrow range of 4 to 8 on this head. ranges_data() sends 12 to both heads: it is refused
    // here and accepted by the standard table.
    QTest::newRow("Z20 CIS ion energy")
        << false << true << QByteArray("IONIZER:ION:VOLT") << true << "sq--" << QList<int> {1, 1, 1}
        << QList<double> {4, 8, 8} << "Ion Energy (eV)";
    // The same key is a row of both tables with different contents: 1 to 9 with default 7 here, 1
    // to 3 with default 1 in the next row. Taking the table of the wrong head would give wrong
    // limits without any lookup failing.
    QTest::newRow("Z20 CIS chassis model")
        << false << true << QByteArray("$INSTrument:CHASSIS:MODEL") << true << "s---"
        << QList<int> {4, 3, 1} << QList<double> {1, 9, 7} << QString();
    QTest::newRow("Z20 standard chassis model")
        << false << false << QByteArray("$INSTrument:CHASSIS:MODEL") << true << "s---"
        << QList<int> {4, 3, 1} << QList<double> {1, 3, 1} << QString();
    // Here xv takes either sign, whereas V00 CIS xv:1 above starts at 0 and can only be queried.
    QTest::newRow("Z20 CIS xv") << false << true << QByteArray("xv") << true << "sq--"
                                << QList<int> {1, 1, 0}
                                << QList<double> {-99999.9999, 99999.9999, 0} << "Parameter Value";
    QTest::newRow("Z20 CIS parameter 5")
        << false << true << QByteArray("CIS:PARAMeter:5") << true << "sq--" << QList<int> {4, 1, 1}
        << QList<double> {0, 3, 0} << "Ionizer Mode";
    // sp, tp and PRESsure:TOTAL take part in the legacy aliases, so those aliases have no rows to
    // lead to on a CIS head.
    for (const char *key : {"PRESsure:TOTAL", "DEGAS:START", "sp", "tp"})
        QTest::newRow(qPrintable(QStringLiteral("Z20 CIS lacks %1").arg(key)))
            << false << true << QByteArray(key) << false << "----" << QList<int> {0, 0, 0}
            << QList<double> {0, 0, 0} << QString();
    // ca is missing here and yet stands in the restricted list, which restrictedCommandsAreRows()
    // allows for by name.
    for (const char *key : {"xv", "CIS:PARAMeter:5", "ca", "IDLE"})
        QTest::newRow(qPrintable(QStringLiteral("Z20 standard lacks %1").arg(key)))
            << false << false << QByteArray(key) << false << "----" << QList<int> {0, 0, 0}
            << QList<double> {0, 0, 0} << QString();
}

void TestCommandTables::entries()
{
    QFETCH(bool, v00);
    QFETCH(bool, cis);
    QFETCH(QByteArray, key);
    QFETCH(bool, present);
    QFETCH(QString, flags);
    QFETCH(QList<int>, types);
    QFETCH(QList<double>, limits);
    QFETCH(QString, description);

    // Bound by reference, because the tables run to hundreds of rows and are only read here.
    const CommandTable &table = v00 ? RgaV00::commandTableFor(cis) : RgaZ20::commandTableFor(cis);
    QCOMPARE(table.contains(key), present);
    // For a missing key value() returns a default CmdInfo, so the absent rows pass through the
    // same comparisons as the present ones.
    const CmdInfo info = table.value(key);
    // The flags are taken by position, so each string in entries_data() must have four characters,
    // with a dash for a flag that is off.
    QCOMPARE(info.settable, flags.at(0) == QLatin1Char('s'));
    QCOMPARE(info.queryable, flags.at(1) == QLatin1Char('q'));
    QCOMPARE(info.answersOnSet, flags.at(2) == QLatin1Char('a'));
    QCOMPARE(info.answersWithStatus, flags.at(3) == QLatin1Char('w'));
    // Braces bring the fields into the order of the columns: argument, reply, syntax, and then
    // minimum, maximum, default.
    QCOMPARE(QList<int>({info.argumentType, info.replyType, info.syntax}), types);
    QCOMPARE(QList<double>({info.minimum, info.maximum, info.defaultValue}), limits);
    QCOMPARE(info.description, description);
}

// Values on and just beyond the limits. Both ends belong to the range: SCAN:RATE accepts 0.08 and
// 260.4 and refuses 0.079 and 260.5.
void TestCommandTables::ranges_data()
{
    QTest::addColumn<bool>("v00");
    QTest::addColumn<bool>("cis");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("scan rate at maximum")
        << false << false << QByteArray("SCAN:RATE") << 260.4 << true;
    QTest::newRow("scan rate above") << false << false << QByteArray("SCAN:RATE") << 260.5 << false;
    QTest::newRow("scan rate at minimum")
        << false << false << QByteArray("SCAN:RATE") << 0.08 << true;
    QTest::newRow("scan rate below") << false << false << QByteArray("SCAN:RATE") << 0.079 << false;
    // The next three rows show that acceptance depends on the head as well as the mnemonic.
    QTest::newRow("ion energy 12 standard")
        << false << false << QByteArray("IONIZER:ION:VOLT") << 12.0 << true;
    QTest::newRow("ion energy 12 CIS")
        << false << true << QByteArray("IONIZER:ION:VOLT") << 12.0 << false;
    QTest::newRow("ion energy 8 CIS")
        << false << true << QByteArray("IONIZER:ION:VOLT") << 8.0 << true;
    // The default of this row is 0 and its minimum is 1, so inRange() judges by the limits alone
    // and makes no exception for the default.
    QTest::newRow("telemetry rate default")
        << false << false << QByteArray("ETHernet:TELemetry:RATE") << 0.0 << false;
    // Close to the most negative value a float can hold, and it must still be accepted.
    QTest::newRow("scan offset huge")
        << false << false << QByteArray("SCAN:OFFSET:CEM") << -3.4e38 << true;
    QTest::newRow("V00 fl 3.5 standard") << true << false << QByteArray("fl") << 3.5 << true;
    // The CIS limits for fl are 0 to 1, so 3.5 fails here while both ends pass in the two rows
    // below.
    QTest::newRow("V00 fl 3.5 CIS") << true << true << QByteArray("fl") << 3.5 << false;
    QTest::newRow("V00 fl 1 CIS") << true << true << QByteArray("fl") << 1.0 << true;
    QTest::newRow("V00 fl 0 CIS") << true << true << QByteArray("fl") << 0.0 << true;
    // A range on both sides of zero, from -2.55 to 2.55, with both ends accepted.
    QTest::newRow("V00 ds low bound") << true << false << QByteArray("ds") << -2.55 << true;
    QTest::newRow("V00 ds high bound") << true << false << QByteArray("ds") << 2.55 << true;
    QTest::newRow("V00 ds above") << true << false << QByteArray("ds") << 2.56 << false;
    // Refused although 0 is the stored default of mf, since its minimum is 1.
    QTest::newRow("V00 mf 0") << true << false << QByteArray("mf") << 0.0 << false;
    QTest::newRow("V00 mf 300") << true << false << QByteArray("mf") << 300.0 << true;
    QTest::newRow("V00 mf 301") << true << false << QByteArray("mf") << 301.0 << false;
}

void TestCommandTables::ranges()
{
    QFETCH(bool, v00);
    QFETCH(bool, cis);
    QFETCH(QByteArray, key);
    QFETCH(double, value);
    QFETCH(bool, accepted);
    const CommandTable &table = v00 ? RgaV00::commandTableFor(cis) : RgaZ20::commandTableFor(cis);
    // Checked first, because a misspelt key would give a default CmdInfo with zero limits, and a
    // row that expects a refusal could then pass for the wrong reason.
    QVERIFY(table.contains(key));
    QCOMPARE(table.value(key).inRange(value), accepted);
}

// The table spells each level with its short form in capitals. A typed level may be that short
// form or the whole word, in either case: "stat" and "status" both fit STATus. The result is the
// table's own spelling, or empty when nothing fits.
void TestCommandTables::canonicalMnemonic_data()
{
    QTest::addColumn<bool>("cis");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("short lower case")
        << false << QByteArray("stat:ev:0") << QByteArray("STATus:EVent:0");
    QTest::newRow("long form") << false << QByteArray("SCAN:MASS:INITial")
                               << QByteArray("SCAN:MASS:INITial");
    // Forms can be mixed within one mnemonic: two whole levels are followed by INIT, the short
    // form of INITial.
    QTest::newRow("mixed forms") << false << QByteArray("scan:mass:init")
                                 << QByteArray("SCAN:MASS:INITial");
    // The argument after the blank is cut off before matching and does not come back in the
    // result.
    QTest::newRow("with argument")
        << false << QByteArray("ETH:TIMEOUT 600") << QByteArray("ETHernet:TIMEOUT");
    QTest::newRow("short with digits")
        << false << QByteArray("eth:phyreg") << QByteArray("ETHernet:PHYREGisters");
    QTest::newRow("dollar level") << false << QByteArray("$inst:chassis:save")
                                  << QByteArray("$INSTrument:CHASSIS:SAVE");
    // The short form can be a single letter, as C is for Cquadratic.
    QTest::newRow("lower-case level")
        << false << QByteArray("DEBUG:RF:C") << QByteArray("DEBUG:RF:Cquadratic");
    // A mnemonic without levels also ignores case and comes back in lower case, because the table
    // spells it so.
    QTest::newRow("legacy") << false << QByteArray("FL") << QByteArray("fl");
    QTest::newRow("Z command") << false << QByteArray("zpto") << QByteArray("ZPTO");
    // Stops at SCAN:MASS and is not extended to a longer key such as SCAN:MASS:INITial.
    QTest::newRow("prefix only") << false << QByteArray("SCAN:MASS") << QByteArray("SCAN:MASS");
    // Begins with a valid level but has letters left over. A level must match as a whole, so this
    // gives nothing.
    QTest::newRow("unknown level") << false << QByteArray("SCAN:MASSES") << QByteArray();
    // An empty level is not skipped, otherwise this would turn into SCAN:RATE.
    QTest::newRow("empty level") << false << QByteArray("SCAN::RATE") << QByteArray();
    QTest::newRow("empty") << false << QByteArray("") << QByteArray();
    QTest::newRow("CIS parameter in CIS")
        << true << QByteArray("cis:param:5") << QByteArray("CIS:PARAMeter:5");
    // The same text resolves in the row above, so the answer depends on the table passed in.
    QTest::newRow("CIS parameter in standard")
        << false << QByteArray("cis:param:5") << QByteArray();
    // The number has to be kept exactly, as parameters 1 and 5 are separate keys.
    QTest::newRow("numbered not partial")
        << true << QByteArray("CIS:PARAM:1") << QByteArray("CIS:PARAMeter:1");
}

void TestCommandTables::canonicalMnemonic()
{
    QFETCH(bool, cis);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, key);
    // The table is handed in by the caller, so the function itself needs no knowledge of the head.
    QCOMPARE(RgaZ20::canonicalMnemonic(typed, RgaZ20::commandTableFor(cis)), key);
}

void TestCommandTables::restrictedAndAliases()
{
    const QByteArrayList &restricted = RgaZ20::restrictedCommands();
    // Size and both ends are fixed, so an entry added or dropped shows up here even if its
    // spelling is valid.
    QCOMPARE(restricted.size(), 48);
    QCOMPARE(restricted.first(), QByteArray("ca"));
    QCOMPARE(restricted.last(), QByteArray("$INSTrument:CHASSIS:SAVE"));
    // Listed without being rows.
    QVERIFY(restricted.contains("hs"));
    QVERIFY(!RgaZ20::commandTableFor(false).contains("hs"));
    QVERIFY(!RgaZ20::commandTableFor(true).contains("hs"));

    const auto &aliases = RgaZ20::legacyAliases();
    // The same number as the pairs in legacyAliasPairs_data(). Together the two tests leave no
    // room for an alias that is not listed there.
    QCOMPARE(aliases.size(), 24);
    QCOMPARE(aliases.value("nf"), QByteArray("SCAN:RATE"));
    QCOMPARE(aliases.value("in"), QByteArray("INITialize"));
    // Old and new name must both be rows, but only of the standard table: the CIS table has
    // neither tp nor its target PRESsure:TOTAL.
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        QVERIFY2(RgaZ20::commandTableFor(false).contains(it.key()), it.key().constData());
        QVERIFY2(RgaZ20::commandTableFor(false).contains(it.value()), it.value().constData());
    }
}

// A script check compares exact bytes, so a misspelt entry would let its
// command through: apart from the series V00 commands the Z20 tables lack,
// every restricted mnemonic is a row of the standard table.
void TestCommandTables::restrictedCommandsAreRows()
{
    // The exceptions are named one by one, so any other mnemonic without a row counts as a
    // misspelling.
    const QByteArrayList notRows {"ca", "cl", "dg", "hs", "sc"};
    const CommandTable &standard = RgaZ20::commandTableFor(false);
    for (const QByteArray &mnemonic : RgaZ20::restrictedCommands()) {
        // Works in both directions: it fails for an unlisted mnemonic without a row, and also when
        // one of the five exceptions becomes a row and should leave the list.
        QCOMPARE(standard.contains(mnemonic), !notRows.contains(mnemonic));
        // Each mnemonic may be listed only once, so that removing an entry really removes the
        // restriction.
        QCOMPARE(RgaZ20::restrictedCommands().count(mnemonic), 1);
    }
    // For V00 there are no exceptions: every restricted mnemonic must be in the standard table.
    // The CIS table would not do, as it lacks dg.
    for (const QByteArray &mnemonic : RgaV00::restrictedCommands())
        QVERIFY2(RgaV00::commandTableFor(false).contains(mnemonic), mnemonic.constData());
}

void TestCommandTables::legacyAliasPairs_data()
{
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<QByteArray>("tree");
    // The whole alias table, 24 pairs, written out a second time so that a changed target is
    // noticed. A new alias needs a pair here and a new count in restrictedAndAliases().
    const QList<QPair<const char *, const char *>> pairs {{"vf", "IONIZER:FOCUS:VOLT"},
                                                          {"ee", "IONIZER:ELECTRON:VOLT"},
                                                          {"ie", "IONIZER:ION:VOLT"},
                                                          {"fl", "IONIZER:EMISsion"},
                                                          {"hv", "CEM:VOLT"},
                                                          {"mg", "CEM:STORED:GAIN"},
                                                          {"mv", "CEM:STORED:VOLTage"},
                                                          {"mo", "CEM:OPTION"},
                                                          {"mi", "SCAN:MASS:INITial"},
                                                          {"mf", "SCAN:MASS:FINAL"},
                                                          {"rs", "QMF:RF:SLOPE"},
                                                          {"ri", "QMF:RF:OFFSET"},
                                                          {"ml", "QMF:MASS:LOCK"},
                                                          {"nf", "SCAN:RATE"},
                                                          {"sa", "SCAN:RESolution"},
                                                          {"ap", "SCAN:ANAlog:POINTS"},
                                                          {"hp", "SCAN:HISTogram:POINTS"},
                                                          {"mr", "SCAN:SINGLE"},
                                                          {"tp", "PRESsure:TOTAL"},
                                                          {"sp", "PRESsure:SENSitivity:PARTIAL"},
                                                          {"st", "PRESsure:SENSitivity:TOTAL"},
                                                          {"di", "QMF:DC:OFFSET"},
                                                          {"ds", "QMF:DC:SLOPE"},
                                                          {"in", "INITialize"}};
    // The old mnemonic is also the row name, so a failure names the alias at fault.
    for (const auto &[legacy, tree] : pairs)
        QTest::newRow(legacy) << QByteArray(legacy) << QByteArray(tree);
}

// The tree row read back after a set of a series V00 mnemonic.
void TestCommandTables::legacyAliasPairs()
{
    QFETCH(QByteArray, legacy);
    QFETCH(QByteArray, tree);
    // An alias that is missing gives an empty value and fails here, as no expected target is
    // empty.
    QCOMPARE(RgaZ20::legacyAliases().value(legacy), tree);
}

void TestCommandTables::ionizerGroupFollowsHead()
{
    // Copied before the group changes. This also makes sure that the joined list has been built
    // when this test is run alone.
    const QByteArrayList allBefore = RgaZ20::allCommands();
    // For a CIS head the group starts with CIS:PARAMeter:5 and has no IONIZER:EMISsion:STORED.
    RgaZ20::updateIonizerGroup(true);
    QCOMPARE(RgaZ20::commandsInCategory(2),
             QByteArrayList({"CIS:PARAMeter:5", "IONIZER:ELECTRON:VOLT", "IONIZER:ION:VOLT",
                             "IONIZER:FOCUS:VOLT", "IONIZER:EMISsion"}));
    // Called twice on purpose: the second call must not add the stored emission entry again, which
    // the count below confirms. It also leaves the shared group in its standard form.
    RgaZ20::updateIonizerGroup(false);
    RgaZ20::updateIonizerGroup(false);
    QCOMPARE(RgaZ20::commandsInCategory(2).last(), QByteArray("IONIZER:EMISsion:STORED"));
    QCOMPARE(RgaZ20::commandsInCategory(2).count("IONIZER:EMISsion:STORED"), 1);
    // The joined list was built once and keeps its first form.
    QCOMPARE(RgaZ20::allCommands(), allBefore);
}

// Needs only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCommandTables)
#include "tst_commandtables.moc"
