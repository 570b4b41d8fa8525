/*
 * Checks the command language of the RGA simulator, from its vocabulary and line parser up to
 * whole conversations over a local connection. The first tests use the tables and the parser
 * directly; the others log in to an RgaSimulator and compare replies, error registers, mirrored
 * settings and the command log. Replies to one session arrive in order, so a query with a known
 * answer serves as a barrier behind lines that should say nothing. Settings may take effect only
 * after a wait, which the tests scale through the profile's timeScale.
 */
#include "common/MessageCapture.h"
#include "common/SimulatorClient.h"
#include "common/ThreadedServer.h"
#include "common/WaitBounds.h"

#include "simulator/LineParser.h"
#include "simulator/RgaSimulator.h"
#include "simulator/Worker.h"

#include <QtTest>

using sim::EcholabVariant;
using sim::RgaSimulator;

namespace {

// A line, or several joined by carriage returns into one packet, and the exact bytes expected for
// it. An empty reply is not waited for.
struct Step
{
    QByteArray line;
    QByteArray reply;
};
using Script = QList<Step>;

const QByteArray kId = "KVBMSQ320VER0.00SN99999\n\r";
// Differs from the standard identification in a single letter, so the answer to id? shows which
// variant is running.
const QByteArray kCisId = "KVBCSQ320VER0.00SN99999\n\r";

// Runs lines one by one; each reply must arrive whole before the next line.
void runScript(SimulatorClient &client, const Script &script)
{
    for (const Step &step : script) {
        client.sendLine(step.line);
        if (!step.reply.isEmpty())
            QCOMPARE(client.read(step.reply.size()), step.reply);
    }
    // A stray answer to an earlier line would shift the next comparison, but one to the last line
    // would go unnoticed without this check.
    QVERIFY(client.nothingPending());
}

} // namespace

Q_DECLARE_METATYPE(Script)

class TestEcholabCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietSimulatorConsole(); }

    void vocabularyShape();
    void variantTrimming_data();
    void variantTrimming();

    void parser_data();
    void parser();

    void freshSessionQueries_data();
    void freshSessionQueries();

    void scripts_data();
    void scripts();
    void queryAfterAnElapsedWait();

    void computedReadingsWalk_data();
    void computedReadingsWalk();
    void gpioLevel_data();
    void gpioLevel();

    void waitKeepsServingLines();
    void linesFollowTheLatestWait();
    void sessionsKeepTheirOwnValues();
    void commandLogKeepsTheLastRecords();
    void commandLogMasksThePassword();
    void commandLogMasksTheAnalyzerPassword_data();
    void commandLogMasksTheAnalyzerPassword();
};

// Pins the size and grouping of the untrimmed vocabulary, so that an entry lost or added by
// accident shows up. Of the 345 names 50 begin with a small letter and 70 with Z, which leaves 225
// others.
void TestEcholabCommands::vocabularyShape()
{
    const sim::CommandVocabulary vocabulary = sim::echolabVocabulary();
    const auto &entries = vocabulary.table.entries();
    QCOMPARE(entries.size(), 345);
    int shortNames = 0;
    int hyvNames = 0;
    QStringList replying;
    QStringList fourth;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().at(0).isLower())
            ++shortNames;
        else if (it.key().startsWith(QLatin1Char('Z')))
            ++hyvNames;
        if (it.value().repliesStatus)
            replying << it.key();
        if (it.value().fourthFlag)
            fourth << it.key();
    }
    QCOMPARE(shortNames, 50);
    QCOMPARE(hyvNames, 70);
    // The list can be compared without sorting because the table iterates in key order. These are
    // the settings that answer with the status byte.
    QCOMPARE(replying, (QStringList {"ca", "cl", "dg", "ee", "fl", "hv", "ie", "in", "vf"}));
    QCOMPARE(fourth.size(), 15);
    QCOMPARE(entries.firstKey(), QStringLiteral("*IDN"));
    // The order is by character code: the colon sorts before the small t, so SYS:BUILD:DATE comes
    // first. That matters where a short form could fit several names.
    QVERIFY(QStringLiteral("SYS:BUILD:DATE") < QStringLiteral("SYStem:LOG"));
    QCOMPARE(vocabulary.aliases.size(), 24);
    QCOMPARE(vocabulary.noArgumentCommands.size(), 21);
    QCOMPARE(vocabulary.aliasOfTreeName("CEM:VOLT"), QStringLiteral("hv"));

    const sim::CommandSpec flt = vocabulary.table.spec("DDS:FREQuency");
    // This is the largest single-precision float, written as a double.
    QCOMPARE(flt.max, 3.4028234663852886e38);
    // Looking up an unknown name yields a spec whose fields are zero, neither settable nor
    // queryable.
    const sim::CommandSpec absent = vocabulary.table.spec("nothing");
    QCOMPARE(absent.settable + absent.queryable + absent.defaultValue, 0.0);
}

void TestEcholabCommands::variantTrimming_data()
{
    QTest::addColumn<bool>("cis");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Each variant drops what it does not offer from the 345 names: 23 for the standard one and 13
    // for the other. The counts guard the rest of the table, the lists a few typical names.
    QTest::newRow("standard") << false << 322 << QStringList {"dg", "PRESsure:TOTAL", "ZMOD"}
                              << QStringList {"xa", "xv:10", "CIS:PARAMeter:3"};
    QTest::newRow("cis") << true << 332 << QStringList {"xv:8", "CIS:PARAMeter", "ZMOD"}
                         << QStringList {"dg", "tp", "DEGAS:TIME", "PRESsure:TOTAL:ENable"};
}

void TestEcholabCommands::variantTrimming()
{
    QFETCH(bool, cis);
    QFETCH(int, size);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // The first flag selects the hyv mode and stays off here; only the second one varies between
    // the rows.
    const auto profile = sim::echolabProfile(EcholabVariant {false, cis});
    QCOMPARE(profile->vocabulary.table.size(), size);
    for (const QString &name : present)
        QVERIFY2(profile->vocabulary.table.contains(name), qPrintable(name));
    for (const QString &name : absent)
        QVERIFY2(!profile->vocabulary.table.contains(name), qPrintable(name));
    QVERIFY(profile->z20Model);
    QVERIFY(!profile->v00Model);
}

void TestEcholabCommands::parser_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("isQuery");

    // The capital letters of a table name form its short keyword, so FIL:EMIS and
    // FILament:EMISsion lead to the same entry, in either case.
    QTest::newRow("short keywords") << QByteArray("FIL:EMIS 1.5") << "FILament:EMISsion"
                                    << "1.5" << false;
    QTest::newRow("long keywords") << QByteArray("FILament:EMISsion 1.5") << "FILament:EMISsion"
                                   << "1.5" << false;
    QTest::newRow("lower case") << QByteArray("fil:emis 1.5") << "FILament:EMISsion"
                                << "1.5" << false;
    QTest::newRow("tree query") << QByteArray("SCAN:MASS:INIT?") << "SCAN:MASS:INITial"
                                << "" << true;
    QTest::newRow("hyv query with argument") << QByteArray("ZQAD? 3") << "ZQAD"
                                             << "3" << true;
    QTest::newRow("hyv lower case") << QByteArray("zpth?") << "ZPTH"
                                    << "" << true;
    QTest::newRow("hyv bare") << QByteArray("zmst") << "ZMST"
                              << "" << false;
    // A two-letter name may carry its argument without a blank: fl1.0 splits into fl and 1.0.
    QTest::newRow("appended argument") << QByteArray("fl1.0") << "fl"
                                       << "1.0" << false;
    QTest::newRow("appended, upper case") << QByteArray("FL1.0") << "fl"
                                          << "1.0" << false;
    QTest::newRow("mass reading") << QByteArray("mr28") << "mr"
                                  << "28" << false;
    QTest::newRow("blank argument") << QByteArray("fl 1.0") << "fl"
                                    << "1.0" << false;
    QTest::newRow("blank, upper case") << QByteArray("FL 1.0") << "fl"
                                       << "1.0" << false;
    QTest::newRow("hyv argument list") << QByteArray("ZPTB 1, 120") << "ZPTB"
                                       << "1, 120" << false;
    QTest::newRow("indexed setting") << QByteArray("STATUS:EV:EN 3,255") << "STATUS:EVent:ENable"
                                     << "3,255" << false;
    // The query mark is still recognized when no name is found. Later stages need it, since an
    // unresolved query is ignored while an unresolved setting counts as an error.
    QTest::newRow("indexed name") << QByteArray("xv:3?") << ""
                                  << "" << true;
    QTest::newRow("log") << QByteArray("SYStem:LOG?") << "SYStem:LOG"
                         << "" << true;
    QTest::newRow("log, lower case") << QByteArray("system:log?") << "SYStem:LOG"
                                     << "" << true;
    // Although SYStem:LOG exists, its short form finds nothing: the search settles on the first
    // name that fits SYS and does not come back for a later one.
    QTest::newRow("first match decides") << QByteArray("SYS:LOG?") << ""
                                         << "" << true;
    QTest::newRow("calibration short form") << QByteArray("CAL:SAVE") << ""
                                            << "" << false;
    // Without a colon the line is not taken for a tree name. Its first two letters give the short
    // name in, and all that follows becomes the argument.
    QTest::newRow("keyword without colon") << QByteArray("INITialize") << "in"
                                           << "ITialize" << false;
    // An inner node of the tree is returned under its own name although it is no command; it is
    // the session that then reports it as unknown.
    QTest::newRow("partial path") << QByteArray("SCAN:MASS") << "SCAN:MASS"
                                  << "" << false;
    QTest::newRow("unknown tree") << QByteArray("FOO:BAR?") << ""
                                  << "" << true;
    QTest::newRow("unresolved with argument") << QByteArray("FOO:BAR 1") << ""
                                              << "1" << false;
    QTest::newRow("one character") << QByteArray("x") << ""
                                   << "" << false;
    QTest::newRow("trimmed") << QByteArray("  id? \t") << "id"
                             << "" << true;
}

void TestEcholabCommands::parser()
{
    QFETCH(QByteArray, line);
    const auto profile = sim::echolabProfile(EcholabVariant {});
    const sim::LineParser parser(profile->vocabulary.table, sim::LineDialect::Full);
    const sim::LineParser::Result result = parser.parse(line);
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH of their own.
    QTEST(result.name, "name");
    QTEST(result.argument, "argument");
    QTEST(result.isQuery, "isQuery");
}

void TestEcholabCommands::freshSessionQueries_data()
{
    QTest::addColumn<bool>("cis");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");

    // The line doubles as the row's name, so a failure report shows at once which query went
    // wrong.
    const auto row = [](const char *line, const QByteArray &reply, bool cis = false) {
        QTest::newRow(line) << cis << QByteArray(line) << reply;
    };
    row("id?", kId);
    row("*IDN?", kId);
    row("INST:ID?", kId);
    row("mi?", "1\n\r");
    row("mf?", "300\n\r");
    row("sa?", "10\n\r");
    row("nf?", "4\n\r");
    row("ap?", "2991\n\r");
    row("hp?", "300\n\r");
    // Tree names and short names keep separate counts. Here the final mass is 100, so 99 * 10 + 1
    // = 991, while ap? works with 300 and answers 2991.
    row("SCAN:ANAlog:POINTS?", "991\n\r");
    row("SCAN:HISTogram:POINTS?", "100\n\r");
    row("fl?", "1.000000\n\r");
    row("st?", "0.010000\n\r");
    row("er?", "0\n\r");
    row("ca?", "0\n\r");
    row("sc?", "1\n\r");
    row("hs?", "1\n\r");
    row("di?", "115\n\r");
    // The short query answers with four raw bytes and no terminator, the little-endian form of
    // 500000; the tree query below gives the same number as text.
    row("tp?", QByteArray("\x20\xa1\x07\x00", 4));
    row("PRESsure:TOTAL?", "500000.000000\n\r");
    row("QMF:RF:OFFSET?", "-2.417900\n\r");
    row("DDS:FREQ?", "5354800.000000\n\r");
    row("ELECtrometer:TEMPerature?", "25.000000\n\r");
    row("RTD:STATUS?", "2\n\r");
    row("SCAN:TUNE:RESULTS:DEBUG?", "Error Fitting\n\r");
    row("ETHernet:PASSWORD?", "vumpt\n\r");
    row("ETH:IP?", "127.0.0.1\n\r");
    row("ETH:GATEWAY?", "10.0.0.1\n\r");
    row("PIRANI:FIT?", "0.51\n\r");
    row("PIRANI:FIT? 1", "1.23\n\r");
    row("PIRANI:FIT? 2", "0.84\n\r");
    // Indexes 0, 1 and 2 have one coefficient each; the index 7 brings all three in one reply.
    row("PIRANI:FIT? 7", "0.5,1.25,2.31\n\r");
    row("STATUS:GLOBAL?", "0\n\r");
    row("STATUS:CONDition? 4", "0\n\r");
    row("STATUS:EVent? 12", "0\n\r");
    row("STATUS:DEFAULTMASK?", "0\n\r");
    // Names that this variant lacks and names that do not resolve bring no reply at all.
    row("xv:8?", "");
    row("CIS:PARAMeter? 3", "");
    row("FOO:BAR?", "");
    row("SCAN:SINGLE 5", "");
    QTest::newRow("cis id?") << true << QByteArray("id?") << kCisId;
    QTest::newRow("cis xv?") << true << QByteArray("xv?") << QByteArray("0.000000\n\r");
    QTest::newRow("cis xv:2?") << true << QByteArray("xv:2?") << QByteArray("100.000000\n\r");
    QTest::newRow("cis CIS:PARAM? 2")
        << true << QByteArray("CIS:PARAM? 2") << QByteArray("100.000000\n\r");
    // An index beyond the stored parameters still answers, with zero.
    QTest::newRow("cis CIS:PARAM? 15")
        << true << QByteArray("CIS:PARAM? 15") << QByteArray("0.000000\n\r");
    QTest::newRow("cis dg?") << true << QByteArray("dg?") << QByteArray();
}

void TestEcholabCommands::freshSessionQueries()
{
    QFETCH(bool, cis);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);

    RgaSimulator server(0, EcholabVariant {false, cis});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    client.sendLine(line);
    // An empty reply cannot be waited for, so a query with a fixed answer follows. Whatever stands
    // in front of that answer is the reply to the tested line, and for silent lines it must be
    // nothing.
    client.sendLine("SYS:BUILD:DATE?");
    const QByteArray barrier = "Apr 24 2026\n\r";
    QByteArray received = client.readUntil(barrier);
    QVERIFY(received.endsWith(barrier));
    received.chop(barrier.size());
    QCOMPARE(received, reply);
}

// A setting that waits and the query behind it go in one packet: a query that
// arrives on its own during the wait is answered at once, before the new value.
void TestEcholabCommands::scripts_data()
{
    QTest::addColumn<bool>("cis");
    QTest::addColumn<Script>("script");

    // There are two ways to the error state. Reading ec? clears its code and with it er?, while
    // STATUS:EVent? clears the event register that STATUS:GLOBAL? sums up; leaving out the index
    // means register 0.
    QTest::newRow("unknown command sets and reads clear the error bits")
        << false
        << Script {{"qq", ""},
                   {"er?", "1\n\r"},
                   {"ec?", "1\n\r"},
                   {"er?", "0\n\r"},
                   {"ec?", "0\n\r"},
                   {"qq", ""},
                   {"STATUS:GLOBAL?", "1\n\r"},
                   {"STATUS:EVent? 0", "1\n\r"},
                   {"STATUS:EVent?", "0\n\r"},
                   {"STATUS:GLOBAL?", "0\n\r"}};
    // The code and the event register are cleared separately: after ec? has read 1, STATUS:EVent?
    // still has its own 1 to report.
    QTest::newRow("hyv command outside hyv mode is unknown")
        << false << Script {{"ZQID?", ""}, {"ec?", "1\n\r"}, {"STATUS:EVent?", "1\n\r"}};
    QTest::newRow("partial path is unknown")
        << false << Script {{"SCAN:MASS", ""}, {"er?", "1\n\r"}};
    // Unlike the partial path above, these queries yield no name at all, and such a query is
    // dropped without setting an error.
    QTest::newRow("unresolved query sets nothing")
        << false << Script {{"FOO:BAR?", ""}, {"SYS:LOG?", ""}, {"er?", "0\n\r"}};
    // The parser still finds dg, but the variant's table no longer holds it, so it counts as
    // unknown even when queried.
    QTest::newRow("removed command is unknown")
        << true << Script {{"dg?", ""}, {"ec?", "1\n\r"}, {"id?", kCisId}};

    // The two-letter setting answers with the status byte, and the value can be read back under
    // its tree name as well.
    QTest::newRow("emission answers the status byte")
        << false
        << Script {
               {"fl 1.5", "0\n\r"}, {"fl?", "1.500000\n\r"}, {"IONIZER:EMISsion?", "1.500000\n\r"}};
    // Code 2 stands for a missing number. Reading the event register first leaves er? at 1, as er?
    // follows the code that ec? clears. The old emission of 1.0 stays.
    QTest::newRow("setting without a number")
        << false << Script {{"fl", ""},       {"STATUS:EVent?", "2\n\r"}, {"er?", "1\n\r"},
                            {"ec?", "2\n\r"}, {"er?", "0\n\r"},           {"fl?", "1.000000\n\r"}};
    QTest::newRow("fraction for an integer command")
        << false << Script {{"hv 1000.5", ""}, {"ec?", "2\n\r"}, {"hv?", "0\n\r"}};
    // The tree form sends no status byte, so the first reply holds only the value read back; hv
    // answers 0 when it is done. Either name updates the other.
    QTest::newRow("multiplier mirrors both ways")
        << false
        << Script {{"CEM:VOLT 1200\rCEM:VOLT?", "1200.000000\n\r"},
                   {"hv?", "1200\n\r"},
                   {"hv 1000", "0\n\r"},
                   {"CEM:VOLT?", "1000.000000\n\r"}};
    // The tree range ends at 100, so a start at 150 is refused with code 64 and the old value
    // stays. This error does not reach the event register. A start at 100 leaves a single
    // histogram point.
    QTest::newRow("tree mass range refused") << false
                                             << Script {{"SCAN:MASS:INIT 150", ""},
                                                        {"er?", "1\n\r"},
                                                        {"ec?", "64\n\r"},
                                                        {"STATUS:EVent?", "0\n\r"},
                                                        {"SCAN:MASS:INIT?", "1\n\r"},
                                                        {"SCAN:MASS:INIT 100", ""},
                                                        {"SCAN:MASS:INIT?", "100\n\r"},
                                                        {"SCAN:HIST:POINTS?", "1\n\r"},
                                                        {"er?", "0\n\r"}};
    QTest::newRow("short mass range refused")
        << false << Script {{"mf40", ""}, {"mi50", ""}, {"ec?", "64\n\r"}, {"mi?", "1\n\r"}};
    // Only the counts of the name family that was used are worked out anew: 199 * 10 + 1 = 1991
    // and 200. The final mass is mirrored to mf, yet ap? and hp? keep the values for 300.
    QTest::newRow("final mass derives the tree counts") << false
                                                        << Script {{"SCAN:MASS:FINAL 200", ""},
                                                                   {"SCAN:ANA:POINTS?", "1991\n\r"},
                                                                   {"SCAN:HIST:POINTS?", "200\n\r"},
                                                                   {"mf?", "200\n\r"},
                                                                   {"ap?", "2991\n\r"},
                                                                   {"hp?", "300\n\r"}};
    // The opposite direction: a start at 5 gives 295 * 10 + 1 = 2951 and 296 for the short names,
    // while the tree count remains at 991.
    QTest::newRow("initial mass derives the short counts")
        << false
        << Script {{"mi5", ""},
                   {"ap?", "2951\n\r"},
                   {"hp?", "296\n\r"},
                   {"SCAN:MASS:INIT?", "5\n\r"},
                   {"SCAN:ANA:POINTS?", "991\n\r"}};
    // The number is copied as it is, without changing units; only the fraction is lost on the way
    // to the integer setting, so 5.4 becomes 5.
    QTest::newRow("rate mirrors without conversion") << false
                                                     << Script {{"SCAN:RATE 5.4", ""},
                                                                {"nf?", "5\n\r"},
                                                                {"nf 7", ""},
                                                                {"SCAN:RATE?", "7.000000\n\r"}};
    // A star is accepted with or without a blank before it and is mirrored like an ordinary value.
    // Any other text in place of a number gives code 2.
    QTest::newRow("star takes the default")
        << false
        << Script {{"ds *", ""},    {"ds?", "0.000000\n\r"}, {"QMF:DC:SLOPE?", "0.000000\n\r"},
                   {"di*", ""},     {"di?", "115\n\r"},      {"ds x", ""},
                   {"ec?", "2\n\r"}};
    // Reading an enable register does not clear it, hence the repeated queries. Indexes such as 12
    // and -4 hold values of their own without raising an error, and a value sent without an index
    // lands under -1, not under 0.
    QTest::newRow("event enable registers")
        << false << Script {{"STATUS:EVent:ENable 3,255", ""}, {"STATUS:EV:EN? 3", "255\n\r"},
                            {"STATUS:EV:EN? 3", "255\n\r"},    {"STATUS:EV:EN? 2", "0\n\r"},
                            {"STATUS:EVent:ENable 12,7", ""},  {"ec?", "0\n\r"},
                            {"STATUS:EV:EN? 12", "7\n\r"},     {"STATUS:EV:EN? 12", "7\n\r"},
                            {"STATUS:EVent:ENable -4,6", ""},  {"STATUS:EV:EN? -4", "6\n\r"},
                            {"STATUS:EVent:ENable 9", ""},     {"STATUS:EV:EN?", "0\n\r"},
                            {"STATUS:EV:EN? -1", "9\n\r"},     {"STATUS:EVent? 15", "0\n\r"},
                            {"STATUS:COND? 40", "0\n\r"},      {"er?", "0\n\r"}};
    // Setting something that is known but read-only is passed over in silence, unlike an unknown
    // name, which would make er? answer 1.
    QTest::newRow("not settable is ignored")
        << false
        << Script {
               {"er 5", ""}, {"id 5", ""}, {"SCAN:ANAlog 1", ""}, {"er?", "0\n\r"}, {"id?", kId}};
    // Numbers and the counts derived from them return to their defaults, but the text setting
    // survives. Its name also shows that just one leading @ is removed.
    QTest::newRow("setup default resets numbers only")
        << false
        << Script {{"mi 5", ""},          {"SCAN:RATE 10", ""},      {"ETHernet:NAME @@lab", ""},
                   {"SETUP:DEFault", ""}, {"mi?", "1\n\r"},          {"SCAN:RATE?", "5.000000\n\r"},
                   {"ap?", "2991\n\r"},   {"ETH:NAME?", "@lab\n\r"}, {"id?", kId}};
    // Starting the degas sets the tree value of the multiplier to zero without mirroring it, so
    // hv? still answers 1200.
    QTest::newRow("degas") << false
                           << Script {{"hv 1200", "0\n\r"},        {"DEGAS:START", ""},
                                      {"DEGAS:RUNNING?", "1\n\r"}, {"CEM:VOLT?", "0.000000\n\r"},
                                      {"hv?", "1200\n\r"},         {"DEGAS:STOP", ""},
                                      {"DEGAS:RUNNING?", "0\n\r"}};
    // A valid calibration zeroes the emission under both tree names, while the two-letter fl keeps
    // its value of 1.
    QTest::newRow("calibrate") << false << Script {{"CALIBRATE x", ""},
                                                   {"ec?", "2\n\r"},
                                                   {"CALIBRATE 1", ""},
                                                   {"IONIZER:EMISsion?", "0.000000\n\r"},
                                                   {"FIL:EMIS?", "0.000000\n\r"},
                                                   {"fl?", "1.000000\n\r"}};
    // The replies carry the pending error as 1 and do not clear it, as er? confirms afterwards. On
    // the simulator of the MSQ100 series cl answers 0 in the same situation.
    QTest::newRow("electrometer answers at once on this series")
        << false << Script {{"qq", ""}, {"cl", "1\n\r"}, {"ca", "1\n\r"}, {"er?", "1\n\r"}};
    // Loading the factory values replaces the tree setting but is not mirrored: rs? still shows
    // the 1 it received from the setting before.
    QTest::newRow("factory tune") << false
                                  << Script {{"QMF:RF:SLOPE 1", ""},
                                             {"CALibration:FACTORY:TUNE:LOAD", ""},
                                             {"QMF:RF:SLOPE?", "0.551700\n\r"},
                                             {"rs?", "1.000000\n\r"}};
    // The binary reading stops at the highest 32-bit value, while integers sent as text fall to
    // the lowest. The fraction is cut off before the range counts: 2147483647.9 still fits as
    // 2147483647, but 2147483648 does not.
    QTest::newRow("integers outside the 32-bit range answer the lowest value")
        << false
        << Script {{"st 1000000", ""},
                   {"tp?", QByteArray("\xff\xff\xff\x7f", 4)},
                   {"CEM:VOLT 3e9\rhv?", "-2147483648\n\r"},
                   {"CEM:VOLT -3e9\rhv?", "-2147483648\n\r"},
                   {"CEM:VOLT 1e300\rhv?", "-2147483648\n\r"},
                   {"CEM:VOLT 2147483647.9\rhv?", "2147483647\n\r"},
                   {"CEM:VOLT -2147483648.9\rhv?", "-2147483648\n\r"},
                   {"CEM:VOLT 2147483648\rhv?", "-2147483648\n\r"},
                   {"CEM:VOLT -1234.9\rhv?", "-1234\n\r"}};
    QTest::newRow("short total pressure keeps its value with the multiplier on")
        << false << Script {{"hv 1000", "0\n\r"}, {"tp?", QByteArray("\x20\xa1\x07\x00", 4)}};
    // The three lines share a packet so that the query stays behind the multiplier's wait.
    // Multiplier and gain raise the reading from 500000 to 1000000000; disabling the measurement
    // gives zero.
    QTest::newRow("pressure follows the multiplier")
        << false
        << Script {{"CEM:VOLT 1\rCEM:STORED:GAIN 2\rPRES:TOTAL?", "1000000000.000000\n\r"},
                   {"PRES:TOTAL:EN 0", ""},
                   {"PRES:TOTAL?", "0.000000\n\r"}};
    // The leading @ is dropped for the network name but kept for the tuning table, so the two must
    // not share one treatment of text.
    QTest::newRow("text settings") << false
                                   << Script {{"ETHernet:NAME @x", ""},
                                              {"ETH:NAME?", "x\n\r"},
                                              {"QMF:TUNE:TABLE @a b", ""},
                                              {"QMF:TUNE:TABLE?", "@a b\n\r"}};
    // The xa setting chooses which parameter xv refers to. A read through xv? does not repeat
    // itself: the second one answers 0. A write through xv leaves the choice at 3.
    QTest::newRow("cis parameters and their twins")
        << true
        << Script {{"CIS:PARAMeter 2,150.5", ""},
                   {"CIS:PARAM? 2", "150.500000\n\r"},
                   {"xa 2", ""},
                   {"xv?", "150.500000\n\r"},
                   {"xv?", "0.000000\n\r"},
                   {"xa 3", ""},
                   {"xv 42.5", ""},
                   {"CIS:PARAMeter? 3", "42.500000\n\r"},
                   {"xa?", "3.000000\n\r"}};
    // Without an index and a comma the setting is refused with code 2, in the event register and
    // in ec? alike. A query with an unreadable index is reported in the event register too.
    QTest::newRow("malformed cis parameter") << true
                                             << Script {{"CIS:PARAMeter 150.5", ""},
                                                        {"STATUS:EVent?", "2\n\r"},
                                                        {"ec?", "2\n\r"},
                                                        {"CIS:PARAMeter? x", ""},
                                                        {"STATUS:EVent?", "2\n\r"}};
    // Indexes outside the ten slots, negative ones included, are stored and read back one by one
    // without an error. Index 10, never set, reads 0, so they do not spill into each other.
    QTest::newRow("cis parameters beyond the ten slots")
        << true << Script {{"CIS:PARAMeter 15,2.5", ""},      {"CIS:PARAM? 15", "2.500000\n\r"},
                           {"CIS:PARAMeter 11,5", ""},        {"CIS:PARAM? 11", "5.000000\n\r"},
                           {"CIS:PARAMeter -3,1.25", ""},     {"CIS:PARAM? -3", "1.250000\n\r"},
                           {"CIS:PARAM? 10", "0.000000\n\r"}, {"ec?", "0\n\r"},
                           {"STATUS:EVent?", "0\n\r"}};
}

void TestEcholabCommands::scripts()
{
    QFETCH(bool, cis);
    QFETCH(Script, script);
    RgaSimulator server(0, EcholabVariant {false, cis});
    // Shrinks the waits to a hundredth, so that switching the multiplier on takes about 30 ms
    // instead of 3 s. Every row gets a fresh server and so starts from the default values.
    server.profile().timeScale = 0.01;
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    runScript(client, script);
}

// A query that arrives once a setting's wait has run out reads the new value,
// even when the session's thread was too busy to end the wait on time.
void TestEcholabCommands::queryAfterAnElapsedWait()
{
    RgaSimulator server(0, EcholabVariant {false, false});
    server.profile().timeScale = 10; // the emission wait takes 100 ms
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    client.sendLine("fl 1.5");
    QByteArray received = client.drain(30); // taken and waiting (on a slow machine perhaps done)
    client.sendLine("fl?");
    // Keep the thread busy beyond the wait: the query and the wait's timer
    // are both ready when the event loop runs again.
    QThread::msleep(300);
    // Appending to what was drained earlier makes the test independent of timing: whether the
    // status reply came before or after the pause, the joined bytes must be the same.
    received += client.readUntil("1.500000\n\r");
    QCOMPARE(received, QByteArray("0\n\r1.500000\n\r"));
}

void TestEcholabCommands::computedReadingsWalk_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<double>("firstNear");
    QTest::addColumn<double>("maxStep"); // 0: answers are independent draws
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    // Wide enough to switch the range check off for readings that may wander freely.
    const double any = 1e9;
    QTest::newRow("rtd temperature")
        << QByteArray() << QByteArray("RTD:TEMPerature") << 25.0 << 1.0 << -any << any;
    QTest::newRow("hv board temperature")
        << QByteArray() << QByteArray("ADC:TEMP:HV") << 28.0 << 1.0 << -any << any;
    QTest::newRow("cpu temperature")
        << QByteArray() << QByteArray("TEMPerature:CPU") << 27.0 << 1.0 << -any << any;
    // Draws do not depend on each other, so the step is 0 and the band is what gets checked; 502.5
    // is its middle.
    QTest::newRow("grid current") << QByteArray() << QByteArray("ADC:GRID:CURRent") << 502.5 << 0.0
                                  << 500.0 << 504.995;
    QTest::newRow("voltage input")
        << QByteArray() << QByteArray("VINput:VALue") << 12.0 << 1.0 << -any << any;
    QTest::newRow("current input")
        << QByteArray() << QByteArray("IINput:VALue") << 60.0 << 1.0 << -any << any;
    // Setting a negative value puts the input below zero, so the first answer must already lie
    // near 10 and not near -5.
    QTest::newRow("voltage input restarts from 10")
        << QByteArray("VINput:VALue -5") << QByteArray("VINput:VALue") << 10.0 << 1.0 << -any
        << any;
}

// Computed readings: temperatures and analog inputs walk by less than one unit
// per query from their start; the grid current is a fresh draw in its band.
void TestEcholabCommands::computedReadingsWalk()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, name);
    QFETCH(double, firstNear);
    QFETCH(double, maxStep);
    QFETCH(double, low);
    QFETCH(double, high);

    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    if (!setup.isEmpty())
        client.sendLine(setup);

    double previous = firstNear;
    for (int i = 0; i < 200; ++i) {
        const QByteArray reply = client.query(name + '?');
        QVERIFY2(reply.endsWith("\n\r"), reply.constData());
        QCOMPARE(reply.count('.'), 1);
        // Counted from the point: the point itself, six decimals and two terminator bytes make
        // nine.
        QCOMPARE(reply.size() - reply.indexOf('.'), 9); // six decimals and the terminator
        bool ok = false;
        const double value = reply.chopped(2).toDouble(&ok);
        QVERIFY(ok);
        QVERIFY2(value >= low && value <= high, reply.constData());
        // An analog input that has walked to 0 or below starts again from 10.
        const bool input = name.endsWith("INput:VALue");
        // Mirrors the simulator's rule for both inputs, whose names share this ending. Without it
        // the jump from zero or below back to 10 would look like too large a step.
        const double from = input && previous <= 0 ? 10.0 : previous;
        // Walking values are checked on each round against the answer before. For independent
        // draws only the first is compared, within 2.5 of the middle of the band.
        if (maxStep > 0 || i == 0) {
            const double bound = maxStep > 0 ? maxStep : 2.5;
            QVERIFY2(qAbs(value - from) < bound, reply.constData());
        }
        previous = value;
    }
}

void TestEcholabCommands::gpioLevel_data()
{
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<QSet<QByteArray>>("levels");

    QTest::newRow("input draws both levels")
        << QByteArray("GPIO:DIRection 0") << QSet<QByteArray> {"0\n\r", "1\n\r"};
    QTest::newRow("output reads 0") << QByteArray("GPIO:DIRection 1") << QSet<QByteArray> {"0\n\r"};
}

void TestEcholabCommands::gpioLevel()
{
    QFETCH(QByteArray, direction);
    QFETCH(QSet<QByteArray>, levels);

    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    client.sendLine(direction);
    QSet<QByteArray> seen;
    // With even odds, the chance of missing one of the two levels in 100 draws is 2 to the power
    // of -99. For an output a single 1 among the answers is enough to fail.
    for (int i = 0; i < 100; ++i)
        seen.insert(client.query("GPIO:VALue?"));
    QCOMPARE(seen, levels);
}

void TestEcholabCommands::waitKeepsServingLines()
{
    ThreadedServer server([] {
        auto *simulator = new RgaSimulator(0, EcholabVariant {});
        // Multiplier on: 1.5 s, long enough for a loaded machine to send
        // the next line within it.
        simulator->profile().timeScale = 0.5;
        return simulator;
    });
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    QElapsedTimer clock;
    clock.start();
    client.sendLine("hv 1000");
    QTest::qWait(50); // a line of its own, not behind the setting in one packet
    // Answered during the wait with the old value; a session held by the wait
    // would send the setting's "0" first and then "1000".
    QCOMPARE(client.query("hv?"), QByteArray("0\n\r"));
    QCOMPARE(client.read(3), QByteArray("0\n\r"));
    QVERIFY2(clock.elapsed() >= leastElapsedAfterWait(1500),
             qPrintable(QString::number(clock.elapsed())));
    // The new value becomes visible only once the status reply has been sent, the counterpart to
    // the old value read during the wait.
    QCOMPARE(client.query("hv?"), QByteArray("1000\n\r"));
}

void TestEcholabCommands::linesFollowTheLatestWait()
{
    RgaSimulator server(0, EcholabVariant {});
    server.profile().timeScale = 0.1; // multiplier off: 200 ms, on: 300 ms
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    QElapsedTimer clock;
    clock.start();
    // The tree name starts a wait of 200 ms without promising a reply, so the nine bytes read
    // below belong to the second setting and its query alone.
    client.sendLine("CEM:VOLT 0");
    QTest::qWait(50);
    // The read-back stays behind its own setting, though the earlier wait ends first.
    client.send("hv 1000\rhv?\r");
    // The earlier wait ends at 200 ms and the later one at about 350 ms. Released at the first
    // end, hv? would still read the old value; here it must follow the status reply with 1000.
    QCOMPARE(client.read(9), QByteArray("0\n\r1000\n\r"));
    QVERIFY2(clock.elapsed() >= leastElapsedAfterWait(50 + 300),
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(client.query("CEM:VOLT?"), QByteArray("1000.000000\n\r"));
}

void TestEcholabCommands::sessionsKeepTheirOwnValues()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient a(server.port());
    SimulatorClient b(server.port());
    QVERIFY(a.login());
    QVERIFY(b.login());
    a.sendLine("mi 5");
    a.sendLine("qq");
    // The answer also proves that both lines of the first client were processed before the second
    // client asks, so its default values cannot be a matter of timing.
    QCOMPARE(a.query("mi?"), QByteArray("5\n\r"));
    QCOMPARE(b.query("mi?"), QByteArray("1\n\r"));
    QCOMPARE(b.query("er?"), QByteArray("0\n\r"));
}

void TestEcholabCommands::commandLogKeepsTheLastRecords()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    QByteArray lines;
    // The masses alternate between 1 and 2, both valid. Together with the log query this makes 150
    // lines, more than the log keeps, so at least the first 51 must have dropped out.
    for (int i = 0; i < 149; ++i)
        lines += "mi " + QByteArray::number(i % 2 + 1) + '\r';
    client.send(lines);
    const QByteArray log = client.query("SYStem:LOG?");
    const QList<QByteArray> records = log.chopped(2).split('\n');
    // Each record ends with a line feed, which is why the split yields an empty last piece. The
    // query itself is logged before it is answered and is the newest record.
    QCOMPARE(records.size(), 100); // 99 records and the empty piece after the last
    QVERIFY(records.at(98).endsWith("] SYStem:LOG?"));
    static const QRegularExpression shape(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] mi [12]$"));
    QVERIFY2(shape.match(QString::fromUtf8(records.first())).hasMatch(), records.first());
}

void TestEcholabCommands::commandLogMasksThePassword()
{
    RgaSimulator server(0, EcholabVariant {});
    SimulatorClient client(server.port());
    QVERIFY(client.login());
    client.sendLine("ETHernet:PASSWORD @s3cret");
    client.sendLine("ethernet:password t0p:s3cret");
    // The second line has a colon inside its argument and does not change the stored value, as
    // this answer shows. Its argument must still be masked in the log.
    QCOMPARE(client.query("ETHernet:PASSWORD?"), QByteArray("s3cret\n\r"));
    const QByteArray log = client.query("SYStem:LOG?");
    QVERIFY2(!log.contains("s3cret"), log);
    // The name stays as it was typed, and the whole argument gives way to eight asterisks whatever
    // its length.
    QVERIFY(log.contains("] ETHernet:PASSWORD ********\n"));
    QVERIFY(log.contains("] ethernet:password ********\n"));
}

void TestEcholabCommands::commandLogMasksTheAnalyzerPassword_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::newRow("analyzer") << true;
    // Masking must not depend on the command being known: a client may send the analyzer's line to
    // the wrong instrument, and the argument is just as private there.
    QTest::newRow("rga, where the line is unknown") << false;
}

void TestEcholabCommands::commandLogMasksTheAnalyzerPassword()
{
    QFETCH(bool, hyv);
    RgaSimulator server(0, EcholabVariant {hyv, false});
    SimulatorClient client(server.port());
    // The analyzer mode has its own account, so the login differs between the rows.
    QVERIFY(hyv ? client.login("TOLMEX", "TOLMEX") : client.login());
    client.sendLine("ZPPW s3cret");
    client.sendLine("zppw t0p s3cret");
    const QByteArray log = client.query("SYStem:LOG?");
    QVERIFY2(!log.contains("s3cret"), log);
    QVERIFY2(log.contains("] ZPPW ********\n"), log);
    // The argument of this line has two words; the line feed right after the asterisks shows that
    // both are gone.
    QVERIFY(log.contains("] zppw ********\n"));
}

QTEST_GUILESS_MAIN(TestEcholabCommands)
#include "tst_echolabcommands.moc"
