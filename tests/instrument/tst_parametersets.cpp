/*
 * Checks the parameter sets that hold an instrument's values as bytes under their command
 * mnemonics, and the masking that keeps logins and passwords out of shown lines. Values enter a
 * set through insertValue, setValues or fromJson, and leave through typed getters, toJson or the
 * settings report, with a fixed fallback where nothing usable is stored. The masking tests run
 * over literal lines and over the drivers' own command tables, whose secret and reach flags are
 * compared with lists written out here. Most tests build their own set, but the probe key also
 * depends on the global auxCmd, which its test must clear again.
 */
#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "hyv/HyvCommandSet.h"
#include "instrument/CommandTable.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"

#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>

#include <limits>

namespace {
// The IDs steer the getters: the fourth letter after KV, M or C, separates standard from CIS
// instruments, and the mass range carries the series. A changed letter or range here moves rows
// below to another branch of the code under test.
const QByteArray v00Id = "KVBMSQ100VER1.07SN12345";
const QByteArray v00CisId = "KVBCSQ100VER1.07SN12345";
const QByteArray z20Id = "KVBMSQ320VER2.10SN00042";
const QByteArray z20CisId = "KVBCSQ120VER2.10SN00042";

using ValueMap = QMap<QByteArray, QByteArray>;

// Builds a raw reading as the sets store it: four bytes, lowest first, whatever the byte order of
// the host. 5000 is 0x1388 and becomes 88 13 00 00.
QByteArray littleEndian(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
} // namespace

// Lets the table pointer travel through a test column. The columns hold just the address, so a
// table has to outlive the data slot that adds the row.
Q_DECLARE_METATYPE(const CommandTable *)

class TestParameterSets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedReads_data();
    void typedReads();
    void setAndInsert();
    void jsonRoundTrip();
    void jsonLeavesOutEmptyExcludedAndBinary();
    void z20JsonKeepsSecretsOut();
    void linesMasked_data();
    void linesMasked();
    void textBeyondLatin1Masked();
    void tablesMaskTheirSecretsOnly_data();
    void tablesMaskTheirSecretsOnly();
    void refusedArgumentsMasked_data();
    void refusedArgumentsMasked();
    void scriptTextMasked();
    void tablesMarkReachChangingCommands_data();
    void tablesMarkReachChangingCommands();
    void fromJsonKeepsOthers();
    void v00Accessors_data();
    void v00Accessors();
    void v00ShortRawReadings();
    void v00Stores();
    void z20Accessors_data();
    void z20Accessors();
    void z20ClearsAndProbeKey();
    void z20IoAccessors_data();
    void z20IoAccessors();
    void statusErrorTexts_data();
    void statusErrorTexts();
    void settingsReport_data();
    void settingsReport();
    void cisModeSettings();
};

// The fallbacks -7 and -7.5 used by the test occur in no row as stored values, so seeing one
// proves that the read was refused. The integer read takes no real number, not even "1.0", and the
// boolean read is true just for "1", so "42" and "1.0" are both false.
void TestParameterSets::typedReads_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<bool>("asBool");

    QTest::newRow("integer") << QByteArray("42") << true << 42 << 42.0 << false;
    QTest::newRow("one") << QByteArray("1") << true << 1 << 1.0 << true;
    QTest::newRow("one as real") << QByteArray("1.0") << true << -7 << 1.0 << false;
    QTest::newRow("real") << QByteArray("1.5") << true << -7 << 1.5 << false;
    QTest::newRow("empty") << QByteArray() << true << -7 << -7.5 << false;
    QTest::newRow("text") << QByteArray("abc") << true << -7 << -7.5 << false;
    QTest::newRow("absent") << QByteArray() << false << -7 << -7.5 << false;
    // Not a number and infinity parse as doubles but are no reading.
    QTest::newRow("nan") << QByteArray("nan") << true << -7 << -7.5 << false;
    QTest::newRow("inf") << QByteArray("inf") << true << -7 << -7.5 << false;
    QTest::newRow("-inf") << QByteArray("-inf") << true << -7 << -7.5 << false;
}

// The key is inserted only when the row says so. This separates a key held with an empty value
// from a key not held at all: both read as the fallbacks, but contains must tell them apart.
void TestParameterSets::typedReads()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, present);
    QFETCH(int, asInt);
    QFETCH(double, asDouble);
    QFETCH(bool, asBool);
    DeviceParams params;
    if (present)
        params.insertValue("k", stored);
    QCOMPARE(params.contains("k"), present);
    QCOMPARE(params.valueAsInt("k", -7), asInt);
    QCOMPARE(params.valueAsDouble("k", -7.5), asDouble);
    QCOMPARE(params.valueAsBool("k"), asBool);
    QCOMPARE(params.valueAsString("k"), QString::fromUtf8(stored));
}

// Covers the two ways of writing. setValue and setIntValue change a key the set already holds and
// drop the value for any other, while insertValue and setValues add the key when it is missing.
void TestParameterSets::setAndInsert()
{
    DeviceParams params;
    params.addKeys({"a", "b"});
    params.setValue("c", "1");
    QVERIFY(!params.contains("c"));
    params.setValue("a", "12");
    params.setIntValue("b", 7);
    params.setIntValue("c", 7);
    QCOMPARE(params.value("a"), QByteArray("12"));
    QCOMPARE(params.value("b"), QByteArray("7"));
    QVERIFY(!params.contains("c"));
    params.insertValue("b", "07");
    params.setIntValue("b", 7); // reads as 7 already: kept as it stands
    QCOMPARE(params.value("b"), QByteArray("07"));
    // Unlike setValue, the bulk call takes the unknown key "d" in. It also overwrites "b" without
    // comparing numbers, so the "07" kept above is gone.
    params.setValues({{"b", "x"}, {"d", "y"}});
    QCOMPARE(params.value("d"), QByteArray("y"));
    // Clearing empties a value but keeps its key, and clearing an unknown key does not create it:
    // "zz" is missing from the key list compared below. The list comes out sorted because the
    // values are held in a map ordered by key.
    params.clearValue("b");
    params.clearValue("zz");
    QVERIFY(params.contains("b"));
    QVERIFY(params.value("b").isEmpty());
    params.clearValues();
    QCOMPARE(params.values().keys(), QByteArrayList({"a", "b", "d"}));
    params.addKeys({"a"});
    QVERIFY(params.value("a").isEmpty());
    // The plain set answers 1 here, while the V00 and Z20 sets write 101 and 102 as "rtti" into
    // their JSON.
    QCOMPARE(params.rtti(), 1);
}

// Saves a V00 set, loads it into an empty one and saves that again. The two JSON objects must
// match, so loading has to add the missing keys by itself.
void TestParameterSets::jsonRoundTrip()
{
    RgaV00Params params;
    // The keys have to be added first, since setValue ignores a key the set does not hold. Without
    // this line the four values below would be lost and the JSON would hold nothing but "rtti".
    params.addKeys(commandTableKeys(&RgaV00::commandTableFor(false)));
    params.setValue("id", v00Id);
    params.setValue("fl", "1.00");
    params.setValue("ee", "70");
    params.setValue("sp", "0.000123457");

    QJsonObject json;
    params.toJson(json, false);
    QCOMPARE(json.value("rtti").toInt(), 101);
    // Four filled values and "rtti" make five; the keys without a value are left out while the
    // second argument is false.
    QCOMPARE(json.size(), 5);
    QCOMPARE(json.value("fl").toString(), QStringLiteral("1.00"));

    RgaV00Params restored;
    restored.fromJson(json);
    for (const char *key : {"id", "fl", "ee", "sp"})
        QCOMPARE(restored.value(key), params.value(key));
    QJsonObject again;
    restored.toJson(again, false);
    QCOMPARE(again, json);

    QJsonObject all;
    params.toJson(all, true);
    // With empty values included there are 38 keys and "rtti". Adding a command to the V00 table
    // or excluding one from the JSON can change this count.
    QCOMPARE(all.size(), 38 + 1);
    QCOMPARE(all.value("hv").toString(), QString());
}

void TestParameterSets::jsonLeavesOutEmptyExcludedAndBinary()
{
    RgaV00Params params;
    QJsonObject fresh;
    params.toJson(fresh, false);
    // A fresh set still writes its type number, so the smallest JSON is one entry and not an empty
    // object.
    QCOMPARE(fresh, QJsonObject({{"rtti", 101}}));

    // Raw readings are no text: left out, never cut short at a NUL.
    params.insertValue("mr", littleEndian(0x00120034));
    // The other reading has a zero as its second byte, as 0x00120034 is stored as 34 00 12 00.
    // This one holds bytes that are not valid UTF-8, so both ways in which raw data fails as text
    // are covered.
    params.insertValue("tp", QByteArray("\xff\xfe\x01\x02", 4));
    // A stored value that happens to be named "rtti" must not replace the type number: the JSON
    // below still says 101 and not 5.
    params.insertValue("rtti", "5");
    params.insertValue("vf", "90");
    QJsonObject json;
    params.toJson(json, true);
    QVERIFY(!json.contains("mr"));
    QVERIFY(!json.contains("tp"));
    QCOMPARE(json.value("vf").toString(), QStringLiteral("90"));
    QCOMPARE(json.value("rtti").toInt(), 101);

    // Text beyond ASCII survives the round trip.
    RgaZ20Params z20;
    z20.insertValue("ETHernet:NAME", QStringLiteral("Kammer Süd").toUtf8());
    QJsonObject named;
    z20.toJson(named, false);
    RgaZ20Params back;
    back.fromJson(named);
    QCOMPARE(back.deviceName(), QStringLiteral("Kammer Süd"));
}

// Saved settings must carry no login, password or network address, whether empty values are
// written or not. The device name is stored in the same branch of commands and has to stay, so the
// exclusion works on single keys and not on the whole branch.
void TestParameterSets::z20JsonKeepsSecretsOut()
{
    RgaZ20Params params;
    // setValue drops values for unknown keys, so without the table's keys the set would stay empty
    // and the checks for missing entries would pass without testing anything.
    params.addKeys(commandTableKeys(&RgaZ20::commandTableFor(false)));
    params.setValue("ETHernet:IP", "192.168.1.10");
    params.setValue("ETHernet:LOGIN", "admin");
    params.setValue("ETHernet:PASSWORD", "secret");
    params.setValue("ZPNM", "admin");
    params.setValue("ZPPW", "secret");
    params.setValue("ETHernet:NAME", "chamber");
    for (bool includeEmpty : {false, true}) {
        QJsonObject json;
        params.toJson(json, includeEmpty);
        for (const char *key :
             {"ETHernet:IP", "ETHernet:LOGIN", "ETHernet:PASSWORD", "ZPNM", "ZPPW"})
            QVERIFY2(!json.contains(key), key);
        QCOMPARE(json.value("ETHernet:NAME").toString(), QStringLiteral("chamber"));
        QCOMPARE(json.value("rtti").toInt(), 102);
        // Searches the whole written text as well, which would also find the password under a key
        // that the list above does not name.
        QVERIFY(!QJsonDocument(json).toJson().contains("secret"));
    }
    QVERIFY(params.excludedKeys().contains("ETHernet:IP"));
}

// Each row gives a typed line and what may be shown of it. A masked character becomes one star, so
// line and shown text have the same length: the ten characters of "Wz9-secret" turn into ten
// stars. Names, blanks, tabs and leading colons in front of the value stay as typed.
void TestParameterSets::linesMasked_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("shown");
    // Each secret in the spellings a user may type for it.
    QTest::newRow("password set") << QByteArray("ETHernet:PASSWORD Wz9-secret")
                                  << QByteArray("ETHernet:PASSWORD **********");
    QTest::newRow("password, short and lower case")
        << QByteArray("eth:password Wz9") << QByteArray("eth:password ***");
    QTest::newRow("login set") << QByteArray("ETHernet:LOGIN admin")
                               << QByteArray("ETHernet:LOGIN *****");
    QTest::newRow("login, long form")
        << QByteArray("ETHERNET:login admin") << QByteArray("ETHERNET:login *****");
    QTest::newRow("login, three letters a level")
        << QByteArray("ETH:LOG userX9") << QByteArray("ETH:LOG ******");
    QTest::newRow("login, beginnings of the long forms")
        << QByteArray("ETHern:LOGI userX9") << QByteArray("ETHern:LOGI ******");
    QTest::newRow("password, four letters")
        << QByteArray("ETH:PASS Wz9") << QByteArray("ETH:PASS ***");
    QTest::newRow("leading colon, a tab before the value")
        << QByteArray(":eth:pass\tWz9") << QByteArray(":eth:pass\t***");
    QTest::newRow("analyzer password") << QByteArray("ZPPW Wz9") << QByteArray("ZPPW ***");
    QTest::newRow("analyzer login") << QByteArray("zpnm admin") << QByteArray("zpnm *****");
    // The @ belongs to the value, so seven stars stand for "@s3cret".
    QTest::newRow("adapter password with its @")
        << QByteArray("ZPPW @s3cret") << QByteArray("ZPPW *******");
    QTest::newRow("value without a blank") << QByteArray("ZPNMadmin") << QByteArray("ZPNM*****");
    // A query mark inside the value does not make the line a query. The mark counts only right
    // behind the name, and even then a value following it is masked, as the next row shows.
    QTest::newRow("value holding a query mark") << QByteArray("ZPPW a?b") << QByteArray("ZPPW ***");
    QTest::newRow("query given a value")
        << QByteArray("ETHernet:PASSWORD? Wz9") << QByteArray("ETHernet:PASSWORD? ***");
    // The value run into the name: everything after the shortest name the
    // line begins with, which may be part of the value.
    QTest::newRow("value run into the name")
        << QByteArray("ETHernet:PASSWORDWz9") << QByteArray("ETHernet:PAS********");
    // LOG is the shortest form of LOGIN and stays; the six letters after it are masked. In the row
    // before, PASSWORDWz9 has eleven letters, of which PAS stays and eight become stars, so part
    // of the name is given up rather than part of the value shown.
    QTest::newRow("value run into three letters")
        << QByteArray("ETH:LOGuserX9") << QByteArray("ETH:LOG******");
    // Nothing secret: as it is.
    QTest::newRow("password query")
        << QByteArray("ETHernet:PASSWORD?") << QByteArray("ETHernet:PASSWORD?");
    // A query or a bare name carries no value, so there is nothing to hide and the line must come
    // back unchanged.
    QTest::newRow("login query, three letters") << QByteArray("ETH:LOG?") << QByteArray("ETH:LOG?");
    QTest::newRow("login query") << QByteArray("ZPNM?") << QByteArray("ZPNM?");
    QTest::newRow("bare mnemonic") << QByteArray("ZPPW") << QByteArray("ZPPW");
    QTest::newRow("device name") << QByteArray("ETHernet:NAME lab")
                                 << QByteArray("ETHernet:NAME lab");
    // PASCALBOX begins with PAS, the three-letter form of PASSWORD. It stands in the value of a
    // command that is not secret, so it must not start a mask.
    QTest::newRow("device name holding a secret's letters")
        << QByteArray("ETHernet:NAME PASCALBOX") << QByteArray("ETHernet:NAME PASCALBOX");
    QTest::newRow("sample valve") << QByteArray("ZPAS 1") << QByteArray("ZPAS 1");
    QTest::newRow("sample valve query") << QByteArray("ZPAS?") << QByteArray("ZPAS?");
    // ZPP is the beginning of ZPPW and is masked when a blank follows. Two rows down, "zppu1"
    // stays, because its first four letters are the code of the pressure unit and not a password
    // cut short.
    QTest::newRow("analyzer password cut to three letters")
        << QByteArray("ZPP userX9") << QByteArray("ZPP ******");
    QTest::newRow("analyzer login cut, a tab") << QByteArray("zpn\tadmin")
                                               << QByteArray("zpn\t*****");
    QTest::newRow("analyzer login cut, value run in")
        << QByteArray("ZPNadmin") << QByteArray("ZPN*****");
    QTest::newRow("pressure unit, value without a blank")
        << QByteArray("zppu1") << QByteArray("zppu1");
    QTest::newRow("analyzer setting") << QByteArray("ZPTH 2,80") << QByteArray("ZPTH 2,80");
    QTest::newRow("series V00 line") << QByteArray("ee65") << QByteArray("ee65");
    // A line that names no command of any table: masked where it names a
    // secret but for one misspelt level.
    QTest::newRow("password misspelt") << QByteArray("ETHernet:PSASWORD se:cr")
                                       << QByteArray("ETHernet:PSASWORD *****");
    // One level is misspelt and the other still names the secret, which is enough. In the row
    // before it is the last level that is wrong, and the colon inside the value "se:cr" is masked
    // with the rest.
    QTest::newRow("branch misspelt") << QByteArray("ETHrenet:PASSWORD Wz9")
                                     << QByteArray("ETHrenet:PASSWORD ***");
    // A line no table takes is masked from the first word after one that
    // names a secret, whatever separates the words and whatever the earlier
    // levels hold: slips a user makes in typing a secret.
    QTest::newRow("no command, the word after a secret's name")
        << QByteArray("SYStem:NOPE LOGIN PASSWORD") << QByteArray("SYStem:NOPE LOGIN ********");
    // The blank splits the command into two words, so no table takes the line. PASSWORD still
    // counts as a secret's name, and the six characters of the word after it become stars.
    QTest::newRow("a blank for the colon")
        << QByteArray("ETHernet PASSWORD userX9") << QByteArray("ETHernet PASSWORD ******");
    QTest::newRow("a doubled colon") << QByteArray("ETH::PASS userX9")
                                     << QByteArray("ETH::PASS ******");
    QTest::newRow("two leading colons") << QByteArray("::ETH:PASS userX9")
                                        << QByteArray("::ETH:PASS ******");
    QTest::newRow("a leading colon and a blank")
        << QByteArray(": ETH:PASS userX9") << QByteArray(": ETH:PASS ******");
    QTest::newRow("first level misspelt, long")
        << QByteArray("EHTernet:PASSWORD Wz9") << QByteArray("EHTernet:PASSWORD ***");
    QTest::newRow("first level misspelt, short")
        << QByteArray("EHT:LOGIN userX9") << QByteArray("EHT:LOGIN ******");
    QTest::newRow("first level misspelt in its first letters")
        << QByteArray("ETernet:LOGIN userX9") << QByteArray("ETernet:LOGIN ******");
    QTest::newRow("tabs between the words, lower case")
        << QByteArray("eth\tpassw\tWz9") << QByteArray("eth\tpassw\t***");
    QTest::newRow("first level left out") << QByteArray("LOGIN userX9")
                                          << QByteArray("LOGIN ******");
    // After an unknown first level the colon behind PASS is taken as a separator like a blank, so
    // what follows is treated as the value and not as one more level of the name.
    QTest::newRow("value after a colon") << QByteArray("EHT:PASS:Wz9")
                                         << QByteArray("EHT:PASS:***");
    // Here the full name stays and three stars follow, unlike the correctly spelt
    // ETHernet:PASSWORDWz9 above, which is masked from the shortest name on. The two kinds of line
    // follow different rules, so both need a row.
    QTest::newRow("value run into the name, first level misspelt")
        << QByteArray("EHT:PASSWORDWz9") << QByteArray("EHT:PASSWORD***");
    QTest::newRow("analyzer code after a word")
        << QByteArray("SET ZPPW Wz9") << QByteArray("SET ZPPW ***");
    QTest::newRow("analyzer code cut, after a leading colon")
        << QByteArray(": zpn admin") << QByteArray(": zpn *****");
    // Misspelling alone hides nothing: a query without a value stays as typed. In the next row a
    // value follows the query mark and is masked.
    QTest::newRow("misspelt query") << QByteArray("EHT:PASS?") << QByteArray("EHT:PASS?");
    QTest::newRow("misspelt query given a value")
        << QByteArray("EHT:PASS? Wz9") << QByteArray("EHT:PASS? ***");
    // A command a table takes whose value runs on into a secret's command.
    QTest::newRow("secret after a semicolon")
        << QByteArray("SCAN:RATE 5;ETHernet:PASSWORD Wz9")
        << QByteArray("SCAN:RATE 5;ETHernet:PASSWORD ***");
    // The first command is known and its value is no secret, but the text after the semicolon is
    // looked at as well, including a misspelt level and a blank in place of the colon. The rate in
    // front stays readable.
    QTest::newRow("misspelt secret after a semicolon")
        << QByteArray("SCAN:RATE 5;EHT LOGIN userX9") << QByteArray("SCAN:RATE 5;EHT LOGIN ******");
    QTest::newRow("secret named in full after a blank")
        << QByteArray("SCAN:RATE 5 ETH:PASS Wz9") << QByteArray("SCAN:RATE 5 ETH:PASS ***");
    QTest::newRow("analyzer setting running on into its password")
        << QByteArray("ZPAS 1;ZPPW Wz9") << QByteArray("ZPAS 1;ZPPW ***");
    // PASSWORD is the value of the device name here, and no word follows it that could be a
    // secret, so the line stays whole.
    QTest::newRow("device name that is a secret's name")
        << QByteArray("ETHernet:NAME PASSWORD") << QByteArray("ETHernet:NAME PASSWORD");
    QTest::newRow("device name with leading colons")
        << QByteArray(":: ETHernet:NAME PASCALBOX") << QByteArray(":: ETHernet:NAME PASCALBOX");
}

// A line is shown with nothing of a login or password in it, in whichever
// spelling it was typed, and every other line as it is.
void TestParameterSets::linesMasked()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, shown);
    QCOMPARE(maskedLine(line), shown);
    // The byte and the text version have to agree on each row; the rows hold plain Latin-1, so the
    // conversion loses nothing.
    QCOMPARE(maskedLine(QString::fromLatin1(line)), QString::fromLatin1(shown));
    // Masking what is shown changes nothing more.
    QCOMPARE(maskedLine(shown), shown);
}

// A script line is text: a character beyond Latin-1 in a secret is masked
// as any other, and one in another line is kept.
void TestParameterSets::textBeyondLatin1Masked()
{
    // Stars count characters and not encoded bytes. The two characters give two stars, though they
    // take six bytes in UTF-8; a version that first converted the text to bytes would give another
    // length.
    QCOMPARE(maskedLine(QStringLiteral("ETHernet:PASSWORD \u65e5\u672c")),
             QStringLiteral("ETHernet:PASSWORD **"));
    QCOMPARE(maskedLine(QStringLiteral("ETH:LOG \u65e5")), QStringLiteral("ETH:LOG *"));
    QCOMPARE(maskedLine(QStringLiteral("ETHernet:NAME \u65e5\u672c")),
             QStringLiteral("ETHernet:NAME \u65e5\u672c"));
}

namespace {

// Every spelling of a level of a colon tree a user may type: its long and
// short form and each beginning of its long form of three letters or more.
QByteArrayList levelSpellings(const QByteArray &level)
{
    QByteArrayList spellings {level};
    // Beginnings run from three letters up to one less than the full level, which is already in
    // the list. PASSWORD gives PAS to PASSWOR, five spellings, and ZPPW gives just ZPP. A level of
    // three letters or fewer adds none.
    for (qsizetype n = 3; n < level.size(); ++n)
        spellings << level.left(n);
    // The short form is often one of the beginnings already, so it is added only when missing, to
    // avoid checking the same spelling twice.
    if (!spellings.contains(shortMnemonic(level)))
        spellings << shortMnemonic(level);
    return spellings;
}

// Every command word a user may type for a secret, in any case, with and
// without a leading colon.
QByteArrayList secretWords(const QByteArray &mnemonic, int syntax)
{
    // Starts with one empty word, so that the first level is taken as it stands and later levels
    // are joined with a colon. An empty list would leave the loops nothing to extend and give no
    // words at all.
    QByteArrayList words {QByteArray()};
    if (syntax == CmdInfo::TreeBlank) {
        // Each pass combines the words built so far with the spellings of the next level. ETHernet
        // and PASSWORD have six spellings each from their beginnings and long forms, so together
        // they give at least 36 words.
        for (const QByteArray &level : mnemonic.split(':')) {
            QByteArrayList longer;
            for (const QByteArray &word : std::as_const(words)) {
                for (const QByteArray &spelling : levelSpellings(level))
                    longer << (word.isEmpty() ? spelling : word + ':' + spelling);
            }
            // Replaced only after the inner loops are done, as they still walk over the old list.
            words = longer;
        }
    } else {
        words = levelSpellings(mnemonic);
    }
    QByteArrayList all;
    for (const QByteArray &word : std::as_const(words)) {
        for (const QByteArray &cased : {word, word.toLower(), word.toUpper()}) {
            // Names already in capitals come out the same from toUpper, so repeats are skipped.
            // Looking for the form without a colon is enough, since both forms are added together.
            if (!all.contains(cased))
                all << cased << ':' + cased;
        }
    }
    return all;
}

} // namespace

void TestParameterSets::tablesMaskTheirSecretsOnly_data()
{
    QTest::addColumn<const CommandTable *>("table");
    // The logins and passwords of the RGA's network port, of the adapter
    // and of the analyzer.
    QTest::addColumn<QByteArrayList>("expected");
    // The V00 tables are expected to hold no secret at all. For them the test still runs over the
    // other commands and proves that nothing is masked by mistake.
    const QByteArrayList none;
    const QByteArrayList rga {"ETHernet:LOGIN", "ETHernet:PASSWORD", "ZPNM", "ZPPW"};
    const QByteArrayList analyzer {"ZPNM", "ZPPW"};
    QTest::newRow("V00") << &RgaV00::commandTableFor(false) << none;
    QTest::newRow("V00 closed ion source") << &RgaV00::commandTableFor(true) << none;
    QTest::newRow("Z20") << &RgaZ20::commandTableFor(false) << rga;
    QTest::newRow("Z20 closed ion source") << &RgaZ20::commandTableFor(true) << rga;
    QTest::newRow("QRN") << &qrnCommandTable() << analyzer;
    // The rows take the address of the table each call refers to, so these tables must stay alive
    // and in place until the test slot has walked through them.
    QTest::newRow("HYV") << &HyvCommandSet::cmdTable(HyvCommandSet::PlainFamily) << analyzer;
    QTest::newRow("HYV LT") << &HyvCommandSet::cmdTable(HyvCommandSet::LtFamily) << analyzer;
    QTest::newRow("HYV HT") << &HyvCommandSet::cmdTable(HyvCommandSet::HtFamily) << analyzer;
    QTest::newRow("HYV PM") << &HyvCommandSet::cmdTable(HyvCommandSet::PmFamily) << analyzer;
}

// Every command of every series' table, as the drivers' tables mark it: a
// secret set in any spelling keeps no character of its value, in a log line
// or a reply; every other command with a value, whatever letters the value
// holds, and every query, is shown as it stands.
void TestParameterSets::tablesMaskTheirSecretsOnly()
{
    QFETCH(const CommandTable *, table);
    QFETCH(QByteArrayList, expected);
    // The second value holds a blank, a colon and a query mark, the characters that separate
    // words, levels and queries. It would show a mask that stops at one of them.
    const QByteArrayList values {"userX9", "a b:c?d"};
    // These values look like secrets but belong to other commands: PASCALBOX starts with a short
    // form of PASSWORD, and the last one spells out both names. A command known to the table must
    // still show them unchanged.
    const QByteArrayList otherValues {"1", "PASCALBOX", "pw:LOGIN PASSWORD?"};
    // Every line shown wrongly, as "line => shown". A line whose value is a
    // secret keeps no character of it; any other line is shown as it is.
    QByteArrayList wrong;
    // An empty second argument means that the line must come back unchanged. Otherwise the length
    // must stay the same and the line must end in at least as many stars as the value has
    // characters. More stars are accepted, because a value run into the name also costs letters of
    // the name, as in ETHernet:PASSWORDuserX9.
    const auto check = [&wrong](const QByteArray &line, const QByteArray &secretValue) {
        const QByteArray shown = maskedLine(line);
        const bool right = secretValue.isEmpty()
            ? shown == line
            : shown.size() == line.size() && shown.endsWith(QByteArray(secretValue.size(), '*'));
        // Failures are collected and not checked at once, since a QVERIFY inside the lambda would
        // leave just the lambda, and the test would go on. Tabs are written as \t so that they can
        // be seen in the message.
        if (!right)
            wrong << QByteArray(line + " => " + shown).replace('\t', "\\t");
    };
    QSet<QByteArray> secrets;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const QByteArray &mnemonic = it.key();
        // The function that looks up a mnemonic and the flag in the table must agree in both
        // directions, for secret commands and for the others.
        QCOMPARE(isSecretMnemonic(mnemonic), it->secret);
        // The reply to a secret's query must differ from the value, and any other reply must equal
        // it. This is checked apart from the lines because a reply comes without the command word.
        QCOMPARE(maskedReply(mnemonic, "userX9") == "userX9", !it->secret);
        if (it->secret) {
            secrets.insert(mnemonic);
            for (const QByteArray &word : secretWords(mnemonic, it->syntax)) {
                check(word + '?', {});
                // A code cut short takes its value after a blank or a tab:
                // with nothing between, a driver reads the code's letters
                // ("ZPPuserX9" is the unit's code, "ZPPU").
                const bool cutCode = it->syntax != CmdInfo::TreeBlank
                    && word.size() - int(word.startsWith(':')) < mnemonic.size();
                // With an empty gap the value follows the name directly. This is still checked for
                // tree commands and for codes written in full, but skipped for cut codes.
                for (const char *gap : {" ", "\t", ""}) {
                    if (cutCode && !*gap)
                        continue;
                    for (const QByteArray &value : values)
                        check(word + gap + value, value);
                }
            }
            // Secret commands are done here. The part below expects unchanged lines and would
            // report each of them as wrong.
            continue;
        }
        // As the table writes it and in lower case, after a blank or a tab,
        // and a code's value also without either.
        const bool tree = it->syntax == CmdInfo::TreeBlank;
        for (const QByteArray &word : {mnemonic, mnemonic.toLower()}) {
            check(word + '?', {});
            for (const char *gap : {" ", "\t", ""}) {
                // Without a gap the value would merge with the last level of the name and make
                // another word, so the line would no longer be a set of this command.
                if (tree && !*gap)
                    continue;
                for (const QByteArray &value : otherValues)
                    check(word + gap + value, {});
            }
        }
    }
    // All of them in one message: a failure's own text is cut short.
    if (!wrong.isEmpty())
        qInfo().noquote() << "Shown wrongly:\n" + wrong.join('\n');
    // The message gives just the count, as the lines themselves were logged above. qPrintable
    // points into a temporary string that lives until this statement ends.
    QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + " lines shown wrongly"));
    // Compares the marked commands with the list written out by hand. The checks in the loop take
    // the flag from the table itself, so a flag missing there would escape them if the lookup
    // agreed with it.
    QCOMPARE(secrets, QSet<QByteArray>(expected.cbegin(), expected.cend()));
}

void TestParameterSets::refusedArgumentsMasked_data()
{
    QTest::addColumn<QByteArray>("mnemonic");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("shown");
    // The blank inside the value is masked too, which gives three stars for "a b". The mnemonic
    // arrives separately here, so it alone decides that the whole argument is secret.
    QTest::newRow("a secret's") << QByteArray("ETHernet:PASSWORD") << QByteArray("a b")
                                << QByteArray("***");
    QTest::newRow("running on into a password")
        << QByteArray("SCAN:RATE") << QByteArray("5;ETHernet:PASSWORD Wz9")
        << QByteArray("5;ETHernet:PASSWORD ***");
    QTest::newRow("running on into a misspelt login")
        << QByteArray("SCAN:RATE") << QByteArray("5;EHT:LOGIN userX9")
        << QByteArray("5;EHT:LOGIN ******");
    QTest::newRow("analyzer code running on into its password")
        << QByteArray("ZPAS") << QByteArray("x;zppw Wz9") << QByteArray("x;zppw ***");
    // Both words are names of secrets, but they are the value of the device name, so they stay. In
    // a line that no table takes, the second word would be masked.
    QTest::newRow("a secret's name alone") << QByteArray("ETHernet:NAME")
                                           << QByteArray("PASSWORD LOGIN")
                                           << QByteArray("PASSWORD LOGIN");
    QTest::newRow("no secret") << QByteArray("SCAN:RATE") << QByteArray("fast")
                               << QByteArray("fast");
}

// A refused command's argument is logged beside its mnemonic: a secret's
// keeps no character, and another's from where it runs on into a secret's
// command.
void TestParameterSets::refusedArgumentsMasked()
{
    QFETCH(QByteArray, mnemonic);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, shown);
    QCOMPARE(maskedArgument(mnemonic, argument), shown);
}

// A script is shown line by line as each line is logged, its line ends and
// comments kept in place.
void TestParameterSets::scriptTextMasked()
{
    // Mixes Windows and Unix line ends, an empty line, a comment and a line with a blank in place
    // of the colon. Joining the lines again with one kind of line end would change the script and
    // fail the comparison.
    const QString script = QStringLiteral(
        "# net\r\nETHernet:PASSWORD Wz9\r\nETHernet:LOGIN userX9\neth:password Wz9\n"
        "ETH PASS userX9\nETHernet:NAME PASCALBOX\n\nIDLE 2\n");
    QCOMPARE(maskedLines(script),
             QStringLiteral("# net\r\nETHernet:PASSWORD ***\r\nETHernet:LOGIN ******\n"
                            "eth:password ***\nETH PASS ******\nETHernet:NAME PASCALBOX\n\n"
                            "IDLE 2\n"));
    // An empty script must give an empty text and not, for example, a single line end.
    QCOMPARE(maskedLines(QString()), QString());
}

void TestParameterSets::tablesMarkReachChangingCommands_data()
{
    QTest::addColumn<const CommandTable *>("table");
    // The commands whose set changes how the instrument is reached.
    QTest::addColumn<QByteArrayList>("expected");
    const QByteArrayList rga {"ETHernet:IP",      "ETHernet:LOGIN",   "ETHernet:PASSWORD",
                              "ETHernet:NAME",    "ETHernet:GATEWAY", "ETHernet:NETMASK",
                              "ETHernet:DNS",     "ETHernet:CONFIG",  "ETHernet:DHCP:ENable",
                              "ZPIP",             "ZPSM",             "ZPGW",
                              "ZPNM",             "ZPPW",             "ZPDN"};
    const QByteArrayList analyzer {"ZPIP", "ZPSM", "ZPGW", "ZPNM", "ZPPW"};
    QTest::newRow("V00") << &RgaV00::commandTableFor(false) << QByteArrayList();
    QTest::newRow("V00 closed ion source") << &RgaV00::commandTableFor(true) << QByteArrayList();
    QTest::newRow("Z20") << &RgaZ20::commandTableFor(false) << rga;
    QTest::newRow("Z20 closed ion source") << &RgaZ20::commandTableFor(true) << rga;
    // The QRN table marks ZPDN but none of the three codes ZPIP, ZPSM and ZPGW, while the HYV
    // tables mark those three and not ZPDN. The lists differ on purpose and cannot be shared.
    QTest::newRow("QRN") << &qrnCommandTable() << QByteArrayList {"ZPNM", "ZPPW", "ZPDN"};
    QTest::newRow("HYV") << &HyvCommandSet::cmdTable(HyvCommandSet::PlainFamily) << analyzer;
    QTest::newRow("HYV LT") << &HyvCommandSet::cmdTable(HyvCommandSet::LtFamily) << analyzer;
    QTest::newRow("HYV HT") << &HyvCommandSet::cmdTable(HyvCommandSet::HtFamily) << analyzer;
    QTest::newRow("HYV PM") << &HyvCommandSet::cmdTable(HyvCommandSet::PmFamily) << analyzer;
}

// Every command of every table, as the table marks it: a set of a command
// that changes how the instrument is reached, as the table writes it, in
// lower case or cut short, is told; its query and every other command's set
// or query are not.
void TestParameterSets::tablesMarkReachChangingCommands()
{
    QFETCH(const CommandTable *, table);
    QFETCH(QByteArrayList, expected);
    QByteArrayList wrong;
    // Takes the expected answer as a flag, so the same helper serves sets and queries, and gathers
    // the failures for one message at the end.
    const auto check = [&wrong](const QByteArray &line, bool told) {
        if (changesReach(QString::fromLatin1(line)) != told)
            wrong << line + (told ? " not told" : " told");
    };
    QSet<QByteArray> marked;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const QByteArray &mnemonic = it.key();
        // Collected from the table's flag and compared with the expected list at the end. The loop
        // itself would accept a forgotten flag if changesReach agreed with the table.
        if (it->reach)
            marked.insert(mnemonic);
        const bool tree = it->syntax == CmdInfo::TreeBlank;
        QByteArrayList words {mnemonic, mnemonic.toLower(), ':' + mnemonic};
        // Only tree commands have a short form made of the short forms of their levels; the codes
        // are tried as written, in lower case and with a leading colon.
        if (tree)
            words << shortMnemonic(mnemonic);
        for (const QByteArray &word : std::as_const(words)) {
            check(word + '?', false);
            // A blank in front of the query mark must not turn the query into a set with "?" as
            // its value.
            check(word + " ?", false);
            check(word + " 10.0.0.1", it->reach);
            // A tab separates name and value just as a blank does. The value itself does not
            // matter: whether a line is told depends on the command and on its being a set.
            check(word + "\t1", it->reach);
        }
    }
    if (!wrong.isEmpty())
        qInfo().noquote() << "Told wrongly:\n" + wrong.join('\n');
    QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + " lines told wrongly"));
    QCOMPARE(marked, QSet<QByteArray>(expected.cbegin(), expected.cend()));
}

void TestParameterSets::fromJsonKeepsOthers()
{
    RgaV00Params params;
    params.insertValue("hv", "1200");
    params.insertValue("ee", "70");
    // Loading merges into the set: "hv" is not in the JSON and keeps 1200, "ee" is replaced, and
    // "fl" is new and gets added. The number 1.5 is not converted to "1.5" but leaves an empty
    // value, so values have to be saved as strings.
    params.fromJson(QJsonObject({{"ee", "40"}, {"fl", 1.5}, {"rtti", 101}}));
    QCOMPARE(params.value("hv"), QByteArray("1200"));
    QCOMPARE(params.value("ee"), QByteArray("40"));
    QVERIFY(params.contains("fl"));
    QVERIFY(params.value("fl").isEmpty()); // a number is no text
}

using Accessor = std::function<QVariant(const RgaParams &)>;
// Wraps getters of different return types as functions giving a QVariant, so that one test can
// call any of them and compare the result with a single column.
Q_DECLARE_METATYPE(Accessor)

void TestParameterSets::v00Accessors_data()
{
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<Accessor>("accessor");
    QTest::addColumn<QVariant>("expected");

    using Map = QMap<QByteArray, QByteArray>;
    // The getters are called through the base class, as code that does not know the series would
    // do. The same calls are used again for the Z20 set, where several have to answer differently.
    auto a = [](auto f) { return Accessor([f](const RgaParams &p) { return QVariant(f(p)); }); };
    const auto scanRate = a([](const RgaParams &p) { return p.scanRate(); });
    const auto ionEnergy = a([](const RgaParams &p) { return p.ionEnergy(); });
    const auto massRange = a([](const RgaParams &p) { return p.massRange(); });

    // The stored number is an index into the eight scan rates, so 4 gives 7.94. Anything outside 0
    // to 7, as well as a missing or unreadable value, gives -1.
    QTest::newRow("nf 4") << Map {{"nf", "4"}} << scanRate << QVariant(7.94);
    QTest::newRow("nf 0") << Map {{"nf", "0"}} << scanRate << QVariant(0.5);
    QTest::newRow("nf 7") << Map {{"nf", "7"}} << scanRate << QVariant(66.67);
    QTest::newRow("nf 8") << Map {{"nf", "8"}} << scanRate << QVariant(-1.0);
    QTest::newRow("nf -1") << Map {{"nf", "-1"}} << scanRate << QVariant(-1.0);
    QTest::newRow("nf missing") << Map {} << scanRate << QVariant(-1.0);
    QTest::newRow("nf text") << Map {{"nf", "fast"}} << scanRate << QVariant(-1.0);
    // On a V00 the stored value is a switch and its meaning depends on the ID: 1 and 0 stand for
    // 12 and 8 on a standard instrument, and for 8 and 4 on a CIS. The -3 further down comes back
    // as it is, not as the fallback -1.
    QTest::newRow("ie 1 standard") << Map {{"ie", "1"}, {"id", v00Id}} << ionEnergy << QVariant(12);
    QTest::newRow("ie 0 standard") << Map {{"ie", "0"}, {"id", v00Id}} << ionEnergy << QVariant(8);
    QTest::newRow("ie 1 CIS") << Map {{"ie", "1"}, {"id", v00CisId}} << ionEnergy << QVariant(8);
    QTest::newRow("ie 0 CIS") << Map {{"ie", "0"}, {"id", v00CisId}} << ionEnergy << QVariant(4);
    QTest::newRow("ie missing") << Map {} << ionEnergy << QVariant(-1);
    QTest::newRow("ie -3") << Map {{"ie", "-3"}} << ionEnergy << QVariant(-3);
    QTest::newRow("ie text") << Map {{"ie", "on"}} << ionEnergy << QVariant(-1);
    QTest::newRow("mass range") << Map {{"id", "KVBMSQ200VER1.07SN1"}} << massRange
                                << QVariant(200);
    // An ID that cannot be read gives the smallest V00 range, 100, so callers get a range they can
    // scan and not a negative number.
    QTest::newRow("mass range unknown") << Map {{"id", "junk"}} << massRange << QVariant(100);
    QTest::newRow("hv missing") << Map {} << a([](const RgaParams &p) { return p.cemVoltage(); })
                                << QVariant(0);
    QTest::newRow("hv empty") << Map {{"hv", ""}}
                              << a([](const RgaParams &p) { return p.cemVoltage(); })
                              << QVariant(0);
    // Missing, empty and unreadable voltages all read as 0, not as -1 like the ion energy.
    QTest::newRow("hv text") << Map {{"hv", "high"}}
                             << a([](const RgaParams &p) { return p.cemVoltage(); }) << QVariant(0);
    QTest::newRow("hv 1400") << Map {{"hv", "1400"}}
                             << a([](const RgaParams &p) { return p.cemVoltage(); })
                             << QVariant(1400);
    QTest::newRow("mo 1") << Map {{"mo", "1"}}
                          << a([](const RgaParams &p) { return p.cemOption(); }) << QVariant(true);
    QTest::newRow("mo 2") << Map {{"mo", "2"}}
                          << a([](const RgaParams &p) { return p.cemOption(); }) << QVariant(false);
    // The offset is read as a whole number and then returned as a double: 115 gives 115.0, but
    // 12.5 is refused and gives the fallback -1000. The slope below accepts the same 12.5.
    QTest::newRow("di 12.5") << Map {{"di", "12.5"}}
                             << a([](const RgaParams &p) { return p.dcOffset(); })
                             << QVariant(-1000.0);
    QTest::newRow("di 115") << Map {{"di", "115"}}
                            << a([](const RgaParams &p) { return p.dcOffset(); })
                            << QVariant(115.0);
    QTest::newRow("ds 12.5") << Map {{"ds", "12.5"}}
                             << a([](const RgaParams &p) { return p.dcSlope(); }) << QVariant(12.5);
    // On a CIS instrument the mode in xv:5 chooses the parameter one above it: mode 1 reads xv:2,
    // and 250 thousandths give 0.25. The value in "sp" is ignored here, while the standard
    // instrument in the next row ignores the CIS values and uses "sp".
    QTest::newRow("CIS sensitivity")
        << Map {{"id", v00CisId}, {"xv:5", "1"}, {"xv:2", "250"}, {"sp", "9"}}
        << a([](const RgaParams &p) { return p.ppSensitivity(); }) << QVariant(0.25);
    QTest::newRow("standard sensitivity")
        << Map {{"id", v00Id}, {"xv:5", "1"}, {"xv:2", "250"}, {"sp", "9"}}
        << a([](const RgaParams &p) { return p.ppSensitivity(); }) << QVariant(9.0);
    // The mode is rounded to the nearest whole number and then limited to 0 to 3: 2.5 becomes 3,
    // 1.49 becomes 1, -4 becomes 0 and 7 becomes 3.
    QTest::newRow("cis mode 2.5") << Map {{"xv:5", "2.5"}}
                                  << a([](const RgaParams &p) { return p.cisParameter5(); })
                                  << QVariant(3);
    QTest::newRow("cis mode 1.49")
        << Map {{"xv:5", "1.49"}} << a([](const RgaParams &p) { return p.cisParameter5(); })
        << QVariant(1);
    QTest::newRow("cis mode -4") << Map {{"xv:5", "-4"}}
                                 << a([](const RgaParams &p) { return p.cisParameter5(); })
                                 << QVariant(0);
    QTest::newRow("cis mode 7") << Map {{"xv:5", "7"}}
                                << a([](const RgaParams &p) { return p.cisParameter5(); })
                                << QVariant(3);
    // An index without a parameter of its own falls back to the first one, so 9 reads xv:1, and
    // 1500 becomes 1.5.
    QTest::newRow("cis parameter index 9")
        << Map {{"xv:1", "1500"}} << a([](const RgaParams &p) { return p.cisParameter(9); })
        << QVariant(1.5);
    // A V00 set pays no attention to this key: the stored 40 is passed over for the fixed mass 28.
    QTest::newRow("stored mass") << Map {{"CEM:STORED:MASS", "40"}}
                                 << a([](const RgaParams &p) { return p.cemStoredMass(); })
                                 << QVariant(28);
    // The reading is signed, so negative numbers are real results. That is why a missing reading
    // gives the smallest int in the next row, and not -1 or 0.
    QTest::newRow("single mass") << Map {{"mr", littleEndian(-123456)}}
                                 << a([](const RgaParams &p) { return p.singleMassReading(); })
                                 << QVariant(-123456);
    QTest::newRow("single mass empty")
        << Map {{"mr", ""}} << a([](const RgaParams &p) { return p.singleMassReading(); })
        << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("total pressure")
        << Map {{"tp", littleEndian(5000)}}
        << a([](const RgaParams &p) { return p.totalPressure(); }) << QVariant(5000.0);
    // A pressure of 0 or a small negative one can be a reading, so the fallback lies far outside,
    // at -1000000.
    QTest::newRow("total pressure empty")
        << Map {} << a([](const RgaParams &p) { return p.totalPressure(); })
        << QVariant(-1000000.0);
    QTest::newRow("focus") << Map {{"vf", "90"}}
                           << a([](const RgaParams &p) { return p.focusVoltage(); })
                           << QVariant(90);
    QTest::newRow("initial mass") << Map {{"mi", "x"}}
                                  << a([](const RgaParams &p) { return p.initialMass(); })
                                  << QVariant(-1);
    QTest::newRow("ce") << Map {{"ce", "1"}} << a([](const RgaParams &p) { return p.ceValue(); })
                        << QVariant(1);
    // With nothing stored a V00 answers 0 here, whereas the Z20 set answers the smallest int for
    // the same call.
    QTest::newRow("rtd") << Map {} << a([](const RgaParams &p) { return p.rtdStatus(); })
                         << QVariant(0);
    QTest::newRow("probe") << Map {} << a([](const RgaParams &p) { return p.probeTemperature(); })
                           << QVariant(-1000.0);
}

void TestParameterSets::v00Accessors()
{
    QFETCH(ValueMap, stored);
    QFETCH(Accessor, accessor);
    QFETCH(QVariant, expected);
    RgaV00Params params;
    params.setValues(stored);
    QCOMPARE(accessor(params), expected);
}

// A raw reading needs four bytes. With two or three the getters return their fallbacks and do not
// build a number from part of the data; with more, the first four count and the rest is ignored.
void TestParameterSets::v00ShortRawReadings()
{
    RgaV00Params params;
    params.insertValue("mr", QByteArray("\x01\x02", 2));
    params.insertValue("tp", QByteArray("\x01\x02\x03", 3));
    QCOMPARE(params.singleMassReading(), std::numeric_limits<int>::min());
    QCOMPARE(params.totalPressure(), -1000000.0);
    params.insertValue("mr", littleEndian(7) + "tail");
    QCOMPARE(params.singleMassReading(), 7);
}

void TestParameterSets::v00Stores()
{
    RgaV00Params params;
    // Numbers are stored as text with six significant digits, so 0.000123456789 becomes
    // 0.000123457. The keys are added although the set is empty, unlike with setValue.
    params.storePpSensitivity(0.000123456789);
    params.storeTpSensitivity(12.5);
    QCOMPARE(params.value("sp"), QByteArray("0.000123457"));
    QCOMPARE(params.value("st"), QByteArray("12.5"));
    // On a V00 this creates the key "tp" with an empty value when it is missing; the Z20 set adds
    // no such key.
    params.clearTotalPressure();
    QVERIFY(params.contains("tp"));
    QCOMPARE(params.totalPressure(), -1000000.0);
    params.insertValue("tp", littleEndian(1));
    params.clearReadings();
    QVERIFY(params.value("tp").isEmpty());
    params.insertValue("di", "100");
    // Clearing the tuning empties "di", which is held, but does not add "rs", which is not.
    params.clearQmfTuning();
    QVERIFY(params.value("di").isEmpty());
    QVERIFY(!params.contains("rs"));
    params.insertValue("er", "3");
    QCOMPARE(params.statusErrorByte(), 3);
    // Nothing was stored for this byte, so it reads -1, which no byte from the instrument can be.
    QCOMPARE(params.rs232ErrorByte(), -1);
}

void TestParameterSets::z20Accessors_data()
{
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<Accessor>("accessor");
    QTest::addColumn<QVariant>("expected");

    using Map = QMap<QByteArray, QByteArray>;
    auto a = [](auto f) { return Accessor([f](const RgaParams &p) { return QVariant(f(p)); }); };
    const auto id = a([](const RgaParams &p) { return p.id(); });
    const auto massRange = a([](const RgaParams &p) { return p.massRange(); });

    const auto electronEnergy = a([](const RgaParams &p) { return p.electronEnergy(); });
    // Voltages are stored as real numbers and cut down to whole ones, not rounded: 70.4 gives 70
    // and, further down, 69.9 gives 69. Values with no place in an int, such as nan or 1e300, must
    // be caught before the conversion and give -1.
    QTest::newRow("electron energy")
        << Map {{"IONIZER:ELECTRON:VOLT", "70.4"}} << electronEnergy << QVariant(70);
    QTest::newRow("electron energy nan")
        << Map {{"IONIZER:ELECTRON:VOLT", "nan"}} << electronEnergy << QVariant(-1);
    QTest::newRow("electron energy beyond int")
        << Map {{"IONIZER:ELECTRON:VOLT", "1e300"}} << electronEnergy << QVariant(-1);
    // "ID" is used as soon as the set holds it, even when empty, so the filled "id" is not looked
    // at and the range falls back to 120. Just when "ID" is missing does "id" count, which gives
    // 320.
    QTest::newRow("ID over id") << Map {{"ID", ""}, {"id", z20Id}} << id << QVariant(QString());
    QTest::newRow("empty ID range")
        << Map {{"ID", ""}, {"id", z20Id}} << massRange << QVariant(120);
    QTest::newRow("id fallback") << Map {{"id", z20Id}} << massRange << QVariant(320);
    QTest::newRow("no id range") << Map {} << massRange << QVariant(120);
    QTest::newRow("electron 69.9")
        << Map {{"IONIZER:ELECTRON:VOLT", "69.9"}}
        << a([](const RgaParams &p) { return p.electronEnergy(); }) << QVariant(69);
    QTest::newRow("electron text")
        << Map {{"IONIZER:ELECTRON:VOLT", "hi"}}
        << a([](const RgaParams &p) { return p.electronEnergy(); }) << QVariant(-1);
    // The option is on for the text "1" alone; "1.0" is the same number but reads as off.
    QTest::newRow("CEM option 1.0")
        << Map {{"CEM:OPTION", "1.0"}} << a([](const RgaParams &p) { return p.cemOption(); })
        << QVariant(false);
    QTest::newRow("CEM option 1") << Map {{"CEM:OPTION", "1"}}
                                  << a([](const RgaParams &p) { return p.cemOption(); })
                                  << QVariant(true);
    // Follows the same rule as on a V00 under other keys: mode 2 reads parameter 3, and 4500
    // becomes 4.5.
    QTest::newRow("CIS sensitivity")
        << Map {{"ID", z20CisId}, {"CIS:PARAMeter:5", "2"}, {"CIS:PARAMeter:3", "4500"}}
        << a([](const RgaParams &p) { return p.ppSensitivity(); }) << QVariant(4.5);
    QTest::newRow("standard sensitivity")
        << Map {{"ID", z20Id}, {"PRESsure:SENSitivity:PARTIAL", "0.12"}}
        << a([](const RgaParams &p) { return p.ppSensitivity(); }) << QVariant(0.12);
    QTest::newRow("cis parameter 9")
        << Map {{"CIS:PARAMeter:1", "2000"}}
        << a([](const RgaParams &p) { return p.cisParameter(9); }) << QVariant(2.0);
    QTest::newRow("stored mass default")
        << Map {} << a([](const RgaParams &p) { return p.cemStoredMass(); }) << QVariant(28);
    QTest::newRow("ce") << Map {} << a([](const RgaParams &p) { return p.ceValue(); })
                        << QVariant(1);
    QTest::newRow("rtd status") << Map {} << a([](const RgaParams &p) { return p.rtdStatus(); })
                                << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("trigger mode") << Map {}
                                  << a([](const RgaParams &p) { return p.triggerScanMode(); })
                                  << QVariant(-1);
    QTest::newRow("trigger state")
        << Map {} << a([](const RgaParams &p) { return p.softwareTriggerState(); }) << QVariant(0);
    QTest::newRow("trigger fired")
        << Map {{"TRIGger:SOFTware:FIRED", "1"}}
        << a([](const RgaParams &p) { return p.softwareTriggerFired(); }) << QVariant(true);
    // The Z20 set keeps the total pressure as text, while its single mass reading below is raw
    // bytes like on a V00. The two must not be decoded the same way.
    QTest::newRow("total pressure")
        << Map {{"PRESsure:TOTAL", "1.5e-7"}}
        << a([](const RgaParams &p) { return p.totalPressure(); }) << QVariant(1.5e-7);
    QTest::newRow("no total pressure")
        << Map {} << a([](const RgaParams &p) { return p.totalPressure(); })
        << QVariant(-1000000.0);
    QTest::newRow("single") << Map {{"SCAN:SINGLE", littleEndian(99)}}
                            << a([](const RgaParams &p) { return p.singleMassReading(); })
                            << QVariant(99);
    QTest::newRow("single short") << Map {{"SCAN:SINGLE", "ab"}}
                                  << a([](const RgaParams &p) { return p.singleMassReading(); })
                                  << QVariant(std::numeric_limits<int>::min());
    // A stored "nf" means nothing to a Z20 set, which gives -1. Its scan rate is stored directly,
    // so 2.5 in the next row is the rate itself and not an index.
    QTest::newRow("noise floor") << Map {{"nf", "3"}}
                                 << a([](const RgaParams &p) { return p.noiseFloor(); })
                                 << QVariant(-1);
    QTest::newRow("scan rate") << Map {{"SCAN:RATE", "2.5"}}
                               << a([](const RgaParams &p) { return p.scanRate(); })
                               << QVariant(2.5);
    QTest::newRow("dc offset") << Map {} << a([](const RgaParams &p) { return p.dcOffset(); })
                               << QVariant(-1000.0);
    QTest::newRow("cem volt") << Map {{"CEM:VOLT", "1399.7"}}
                              << a([](const RgaParams &p) { return p.cemVoltage(); })
                              << QVariant(1399);
}

void TestParameterSets::z20Accessors()
{
    QFETCH(ValueMap, stored);
    QFETCH(Accessor, accessor);
    QFETCH(QVariant, expected);
    RgaZ20Params params;
    params.setValues(stored);
    QCOMPARE(accessor(params), expected);
}

using Z20Accessor = std::function<QVariant(const RgaZ20Params &)>;
// A second function type is needed because these getters belong to RgaZ20Params and cannot be
// called through the base class.
Q_DECLARE_METATYPE(Z20Accessor)

void TestParameterSets::z20IoAccessors_data()
{
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<Z20Accessor>("accessor");
    QTest::addColumn<QVariant>("expected");

    using Map = QMap<QByteArray, QByteArray>;
    auto a
        = [](auto f) { return Z20Accessor([f](const RgaZ20Params &p) { return QVariant(f(p)); }); };
    const auto gpioValue = a([](const RgaZ20Params &p) { return p.gpioValue(); });
    const int smallest = std::numeric_limits<int>::min();
    const double largest = std::numeric_limits<double>::max();

    const auto ionizerMode = a([](const RgaZ20Params &p) { return p.cisParameter5(); });
    // The rounding and the limits of 0 to 3 must be the same as in the V00 set.
    QTest::newRow("ionizer mode 2.5")
        << Map {{"CIS:PARAMeter:5", "2.5"}} << ionizerMode << QVariant(3);
    QTest::newRow("ionizer mode -4")
        << Map {{"CIS:PARAMeter:5", "-4"}} << ionizerMode << QVariant(0);
    QTest::newRow("ionizer mode 7") << Map {{"CIS:PARAMeter:5", "7"}} << ionizerMode << QVariant(3);
    QTest::newRow("ionizer mode 1.49")
        << Map {{"CIS:PARAMeter:5", "1.49"}} << ionizerMode << QVariant(1);
    // The pin's value counts just while the pin is an input, direction 0. As an output it reads -1
    // although a value is stored.
    QTest::newRow("gpio output hides value")
        << Map {{"GPIO:DIRection", "1"}, {"GPIO:VALue", "1"}} << gpioValue << QVariant(-1);
    QTest::newRow("gpio input value")
        << Map {{"GPIO:DIRection", "0"}, {"GPIO:VALue", "1"}} << gpioValue << QVariant(1);
    QTest::newRow("gpio no value") << Map {} << gpioValue << QVariant(-1);
    // Unset values have no common fallback: the manual output gives the largest double, the
    // selection -1, the threshold -1000 and the scan offset the smallest int. Code that tests for
    // "not set" has to know the one for its getter.
    QTest::newRow("iout manual unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.ioutManual(); }) << QVariant(largest);
    QTest::newRow("vout manual") << Map {{"VOUTput:MANual", "4.5"}}
                                 << a([](const RgaZ20Params &p) { return p.voutManual(); })
                                 << QVariant(4.5);
    QTest::newRow("vout selection unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.voutSelection(); }) << QVariant(-1);
    QTest::newRow("iin threshold unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.iinOverpressureThreshold(); })
        << QVariant(-1000.0);
    QTest::newRow("vin overpressure 1.0")
        << Map {{"VINput:OVERPRESSURE:ENable", "1.0"}}
        << a([](const RgaZ20Params &p) { return p.isVinOverpressureEnabled(); }) << QVariant(false);
    QTest::newRow("auto scan offset unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.autoScanOffset(); })
        << QVariant(smallest);
    QTest::newRow("scan filter unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.scanFilter(); }) << QVariant(smallest);
    QTest::newRow("global status unset")
        << Map {{"STATus:GLOBal", ""}} << a([](const RgaZ20Params &p) { return p.globalStatus(); })
        << QVariant(-1);
    QTest::newRow("tune width unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.tuneFwhmWidth(); })
        << QVariant(-1000.0);
    QTest::newRow("gpio force unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.gpioForce(); }) << QVariant(-1);
    // These two fall back to working values, mass 1 and a limit of 60, so a caller cannot tell
    // from the result whether anything was stored.
    QTest::newRow("relay mass amu unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.relayMassReadingAmu(); })
        << QVariant(1);
    QTest::newRow("gpio comm idle unset")
        << Map {} << a([](const RgaZ20Params &p) { return p.gpioCommIdleLimit(); }) << QVariant(60);
    QTest::newRow("relay vin hi enabled")
        << Map {{"RELAY:LIMits:VINput:HI:ENable", "1"}}
        << a([](const RgaZ20Params &p) { return p.isRelayVinHiLimitEnabled(); }) << QVariant(true);
    // Relay and GPIO have the same limits under separate keys, and switching on one must not show
    // up in the other.
    QTest::newRow("relay limit not gpio")
        << Map {{"RELAY:LIMits:VINput:HI:ENable", "1"}}
        << a([](const RgaZ20Params &p) { return p.isGpioVinHiLimitEnabled(); }) << QVariant(false);
    QTest::newRow("gpio iin lo value")
        << Map {{"GPIO:LIMits:IINput:LO:VALue", "2.5"}}
        << a([](const RgaZ20Params &p) { return p.gpioIinLoLimit(); }) << QVariant(2.5);
    QTest::newRow("relay mass hysteresis")
        << Map {{"RELAY:LIMits:MASSreading:HYSTEResis", "0.25"}}
        << a([](const RgaZ20Params &p) { return p.relayMassReadingHysteresis(); })
        << QVariant(0.25);
}

void TestParameterSets::z20IoAccessors()
{
    QFETCH(ValueMap, stored);
    QFETCH(Z20Accessor, accessor);
    QFETCH(QVariant, expected);
    RgaZ20Params params;
    params.setValues(stored);
    QCOMPARE(accessor(params), expected);
}

void TestParameterSets::z20ClearsAndProbeKey()
{
    RgaZ20Params params;
    // On an empty set this adds the temperature keys with empty values, so contains is true while
    // the getter still gives its fallback.
    params.clearTemperatures();
    QVERIFY(params.contains("ADC:TEMP:PROBE"));
    QVERIFY(params.contains("RTD:TEMPerature"));
    QCOMPARE(params.probeTemperature(), -1000.0);
    params.clearTotalPressure();
    QVERIFY(!params.contains("PRESsure:TOTAL"));
    // Of the readings, the analog inputs and the GPIO value get empty entries, whether they were
    // held before or not.
    params.clearReadings();
    for (const char *key : {"VINput:VALue", "IINput:VALue", "GPIO:VALue"})
        QVERIFY(params.contains(key));

    params.insertValue("ADC:TEMP:PROBE", "31");
    params.insertValue("TEMPerature:FLANGE", "44");
    // auxCmd is a global shared with the code under test. While it names a key the set holds, that
    // key becomes the probe key, so the temperature is 44 and not the 31 under ADC:TEMP:PROBE.
    auxCmd = "TEMPerature:FLANGE";
    QCOMPARE(params.probeKey(), QByteArray("TEMPerature:FLANGE"));
    QCOMPARE(params.probeTemperature(), 44.0);
    params.clearTemperatures();
    // Clearing follows the probe key in force at that moment: with auxCmd pointing elsewhere,
    // ADC:TEMP:PROBE keeps its 31.
    QCOMPARE(params.value("ADC:TEMP:PROBE"), QByteArray("31"));
    auxCmd = "TEMPerature:CPU"; // not held by the set
    QCOMPARE(params.probeTemperature(), 31.0);
    // Puts the global back to empty, since it outlives this set and would choose the probe key in
    // sets used later.
    auxCmd.clear();
}

void TestParameterSets::statusErrorTexts_data()
{
    QTest::addColumn<bool>("z20");
    QTest::addColumn<QByteArray>("mnemonic");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    // The value is a bit mask and the names of its set bits are joined with a bar: 3 has bits 0
    // and 1 set and gives two names, 128 is bit 7 alone. A bit without a name, as in "ep", and an
    // unknown mnemonic give an empty text.
    QTest::newRow("er 3") << false << QByteArray("er") << 3 << "FIL_ERR|RS232_ERR";
    QTest::newRow("em 128") << false << QByteArray("em") << 128 << "EM7_No_Electron_Multiplier";
    QTest::newRow("ep 1") << false << QByteArray("ep") << 1 << "";
    QTest::newRow("xx") << false << QByteArray("xx") << 3 << "";
    QTest::newRow("ec 5") << false << QByteArray("ec") << 5
                          << "Command_Too_Long|Bad_Command_Received";
    // 130 is 128 and 2, so two names appear. The number at the end of the mnemonic selects the
    // list of names; index 12 and the enable command have none and give an empty text.
    QTest::newRow("event 1") << true << QByteArray("STATus:EVent:1") << 130
                             << "No_Filament|Cannot_Set_Emission";
    QTest::newRow("condition 9") << true << QByteArray("STATus:CONDition:9") << 8
                                 << "Analog_Input_Voltage_Over_Limit";
    QTest::newRow("index 12") << true << QByteArray("STATus:EVent:12") << 1 << "";
    QTest::newRow("enable") << true << QByteArray("STATus:EVent:ENable") << 1 << "";
    QTest::newRow("global 0") << true << QByteArray("STATus:GLOBal") << 0 << "";
    QTest::newRow("global 6") << true << QByteArray("STATus:GLOBal") << 6 << "QMF|Filament";
    // The mnemonic is compared with its exact case, so the same value that gave two names in the
    // row before gives nothing here.
    QTest::newRow("global lower case") << true << QByteArray("status:global") << 6 << "";
}

void TestParameterSets::statusErrorTexts()
{
    QFETCH(bool, z20);
    QFETCH(QByteArray, mnemonic);
    QFETCH(int, value);
    QFETCH(QString, text);
    RgaV00Params v00;
    RgaZ20Params z;
    // The cast gives both branches a common type; the two sets are unrelated classes, and the
    // conditional would not compile without it. The result is a reference, so no set is copied.
    const RgaParams &params = z20 ? static_cast<const RgaParams &>(z) : v00;
    QCOMPARE(params.statusErrorTexts(mnemonic, value), text);
}

void TestParameterSets::settingsReport_data()
{
    QTest::addColumn<bool>("z20");
    QTest::addColumn<ValueMap>("stored");
    QTest::addColumn<QStringList>("lines");

    using Map = QMap<QByteArray, QByteArray>;
    // Without any values the report still has its full number of lines, filled with the getters'
    // fallbacks: -1 for the voltages and energies, 0 for the gain and the sensitivities.
    QTest::newRow("V00 nothing known")
        << false << Map {}
        << QStringList {"Focus Voltage, -1, V",
                        "Ion Energy, -1, eV",
                        "Electron Energy, -1, eV",
                        "CEM Voltage, 0, V",
                        "CEM Gain, 0",
                        "Partial Pressure Sensitivity Factor, 0, mA/Torr",
                        "Total Pressure Sensitivity Factor, 0, mA/Torr",
                        "Filament Current, -1.00, mA"};
    // The sensitivities are cut to four significant digits, so 0.123456 becomes 0.1235 and
    // 0.0212345 becomes 0.02123, while the gain keeps its seven. The current has two decimals, so
    // "1" is shown as 1.00. The ion energy is the decoded 12 and not the stored 1.
    QTest::newRow("V00 standard")
        << false << Map {{"id", v00Id},      {"vf", "90"},        {"ie", "1"},
                         {"ee", "70"},       {"hv", "1400"},      {"mg", "123.4567"},
                         {"sp", "0.123456"}, {"st", "0.0212345"}, {"fl", "1"}}
        << QStringList {"Focus Voltage, 90, V",
                        "Ion Energy, 12, eV",
                        "Electron Energy, 70, eV",
                        "CEM Voltage, 1400, V",
                        "CEM Gain, 123.4567",
                        "Partial Pressure Sensitivity Factor, 0.1235, mA/Torr",
                        "Total Pressure Sensitivity Factor, 0.02123, mA/Torr",
                        "Filament Current, 1.00, mA"};
    // A CIS instrument gets the ionizer mode as an extra first line and no line for the total
    // pressure. Mode 1 is shown as CIS35 and takes the sensitivity from parameter 2, where 250
    // gives 0.25.
    QTest::newRow("Z20 CIS") << true
                             << Map {{"ID", z20CisId},           {"CIS:PARAMeter:5", "1"},
                                     {"CIS:PARAMeter:2", "250"}, {"IONIZER:FOCUS:VOLT", "50"},
                                     {"IONIZER:ION:VOLT", "8"},  {"IONIZER:ELECTRON:VOLT", "35"},
                                     {"CEM:VOLT", "0"},          {"IONIZER:EMISsion", "0.05"}}
                             << QStringList {"Ionizer Mode, CIS35",
                                             "Focus Voltage, 50, V",
                                             "Ion Energy, 8, eV",
                                             "Electron Energy, 35, eV",
                                             "CEM Voltage, 0, V",
                                             "CEM Gain, 0",
                                             "Partial Pressure Sensitivity Factor, 0.25, mA/Torr",
                                             "Filament Current, 0.05, mA"};
}

void TestParameterSets::settingsReport()
{
    QFETCH(bool, z20);
    QFETCH(ValueMap, stored);
    QFETCH(QStringList, lines);
    RgaV00Params v00;
    RgaZ20Params z;
    RgaParams &params = z20 ? static_cast<RgaParams &>(z) : v00;
    params.setValues(stored);
    // The list starts with an entry of its own to show that the report is appended and does not
    // replace what the caller already collected.
    QStringList report = {"before"};
    params.settingsReport(report);
    QCOMPARE(report, QStringList {"before"} + lines);
}

void TestParameterSets::cisModeSettings()
{
    RgaZ20Params params;
    // These values differ from the fixed settings of modes 0 to 2, so it can be seen which modes
    // read the set and which do not.
    params.setValues({{"IONIZER:ELECTRON:VOLT", "60"},
                      {"IONIZER:ION:VOLT", "6"},
                      {"IONIZER:FOCUS:VOLT", "45"},
                      {"IONIZER:EMISsion", "0.2"}});
    // One entry per mode, with electron energy, ion energy, focus and emission. Modes 0 to 2 have
    // fixed settings, mode 3 returns the stored values, and mode 4 is out of range and gives
    // zeros.
    const QList<QList<double>> expected
        = {{70, 8, 50, 0.05}, {35, 8, 50, 0.05}, {70, 8, 50, 0.5}, {60, 6, 45, 0.2}, {0, 0, 0, 0}};
    for (int mode = 0; mode < expected.size(); ++mode) {
        // Starts from -5, which no mode returns, so an output that the call leaves unwritten would
        // fail the comparison, even for the zeros of mode 4.
        int electron = -5, ion = -5, focus = -5;
        double emission = -5;
        params.cisModeSettings(mode, electron, ion, focus, emission);
        QCOMPARE(QList<double>({double(electron), double(ion), double(focus), emission}),
                 expected.at(mode));
    }
}

// Runs the slots with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestParameterSets)
#include "tst_parametersets.moc"
