/*
 * Checks functions that turn numeric codes into display texts and back, along with unit
 * conversions, error messages, status bits and the header lines of text files. The larger groups
 * are table driven: a function ending in _data fills the rows, and Qt Test runs the function of
 * the same name without that ending once per row. Converters of the same shape travel in the rows
 * as std::function values, so one comparison serves many of them. Where a log message belongs to
 * the expected result, it is announced before the call that causes it.
 */
#include "core/ConnectionTarget.h"
#include "foundation/EnumTexts.h"
#include "SuiteConfig.h"

#include <QTimeZone>
#include <QtTest>

#include <functional>

class TestEnumTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codeTexts_data();
    void codeTexts();
    void fromTexts_data();
    void fromTexts();
    void pressureUnits();
    void conversions();
    void errorTexts_data();
    void errorTexts();
    void unknownErrorLogs();
    void statusCodes();
    void ethernetStatus_data();
    void ethernetStatus();
    void sicpNames();
    void constantsAndSmallTexts();
    void headerNamesTheTimeZoneOnce();
    void createdLineInEachLocale_data();
    void createdLineInEachLocale();
};

using IntText = std::function<QString(int)>;
// Qt Test keeps row values by meta type, so this std::function type has to be declared before it
// can be a column and be fetched again.
Q_DECLARE_METATYPE(IntText)

void TestEnumTexts::codeTexts_data()
{
    QTest::addColumn<IntText>("function");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // A row value must have exactly the column's type, so a bare function name has to become an
    // IntText first. These two are converted once because several rows use them.
    const IntText cis = cisIonizerModeText;
    const IntText state = connectionStateText;
    QTest::newRow("averaging 1") << IntText(averagingFunctionText) << 1 << "Exponential";
    // The answer to a code without a text differs by function: this one gives an empty text, while
    // the CIS rows below give "N/A" with the code in brackets, also for negative codes.
    QTest::newRow("averaging 2") << IntText(averagingFunctionText) << 2 << "";
    QTest::newRow("CIS 2") << cis << 2 << "RGA mode";
    QTest::newRow("CIS 7") << cis << 7 << "N/A (7)";
    QTest::newRow("CIS -1") << cis << -1 << "N/A (-1)";
    QTest::newRow("state 2") << state << 2 << "Error";
    // Code 3 is a gap between the named states 2 and 4, so a check against a highest code would
    // not be enough.
    QTest::newRow("state 3") << state << 3 << "";
    QTest::newRow("state 4") << state << 4 << "New";
    QTest::newRow("state 6") << state << 6 << "Unavailable";
    QTest::newRow("connection 0") << IntText(connectionTypeText) << 0 << "TCPIP";
    QTest::newRow("connection 2") << IntText(connectionTypeText) << 2 << "";
    QTest::newRow("device 2") << IntText(deviceTypeText) << 2 << "HYV";
    QTest::newRow("trigger 3") << IntText(hwTriggerModeText) << 3 << "Falling Edge";
    QTest::newRow("leak unit 1") << IntText(leakTestUnitText) << 1 << "Leak Rate";
    QTest::newRow("RGA group 6") << IntText(rgaParamGroupText) << 6 << "Status/Errors";
    QTest::newRow("RGA group 7") << IntText(rgaParamGroupText) << 7 << "";
    QTest::newRow("HYV group 3") << IntText(hyvParamGroupText) << 3 << "Errors/Warnings";
    // RTD codes may be negative, and -4 has a text of its own, so a negative value can't be taken
    // as unknown here.
    QTest::newRow("RTD -4") << IntText(rtdStateText) << -4 << "Sense wire(s) swapped polarity";
    QTest::newRow("RTD 3") << IntText(rtdStateText) << 3 << "3 wire connected with sense -";
    QTest::newRow("RTD 5") << IntText(rtdStateText) << 5 << "";
    QTest::newRow("scan mode 5") << IntText(scanModeText) << 5 << "Hardware Control";
    QTest::newRow("scan mode 0") << IntText(scanModeText) << 0 << "";
    QTest::newRow("schedule 2") << IntText(scheduleModeText) << 2 << "Unknown";
    QTest::newRow("time unit 2") << IntText(timeUnitText) << 2 << "Hour";
    QTest::newRow("enabled") << IntText([](int v) { return enabledText(v); }) << 1 << "Enabled";
    QTest::newRow("off") << IntText([](int v) { return onOffText(v); }) << 0 << "Off";
    QTest::newRow("yes") << IntText([](int v) { return yesNoText(v); }) << 1 << "Yes";
}

void TestEnumTexts::codeTexts()
{
    QFETCH(IntText, function);
    QFETCH(int, code);
    QFETCH(QString, text);
    // On a mismatch Qt Test reports the row's name, which is why the rows name both the function
    // group and the code.
    QCOMPARE(function(code), text);
}

using TextInt = std::function<int(const QString &)>;
// The reverse direction needs its own declaration, since a std::function with another signature is
// another type.
Q_DECLARE_METATYPE(TextInt)

void TestEnumTexts::fromTexts_data()
{
    QTest::addColumn<TextInt>("function");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    QTest::newRow("serial") << TextInt(connectionTypeFromText) << "Serial" << 1;
    // Matching is case-sensitive: "Serial" gives 1, but "serial" gives 2, the code for which
    // connectionTypeText has an empty text.
    QTest::newRow("connection none") << TextInt(connectionTypeFromText) << "serial" << 2;
    QTest::newRow("rising") << TextInt(hwTriggerModeFromText) << "Rising Edge" << 2;
    QTest::newRow("falling") << TextInt(hwTriggerModeFromText) << "Falling Edge" << 3;
    // Each parser has its own answer for an unknown text: -1 here, 6 for scan modes and 3 for time
    // units. Callers can't test for one common value.
    QTest::newRow("trigger none") << TextInt(hwTriggerModeFromText) << "Edge" << -1;
    QTest::newRow("leak test") << TextInt(scanModeFromText) << "Leak Test" << 4;
    QTest::newRow("scan none") << TextInt(scanModeFromText) << "Analogue" << 6;
    QTest::newRow("minute") << TextInt(timeUnitFromText) << "Minute" << 1;
    QTest::newRow("unit none") << TextInt(timeUnitFromText) << "Day" << 3;
    QTest::newRow("hour seconds") << TextInt(timeUnitSecondsFromText) << "Hour" << 3600;
    QTest::newRow("seconds none") << TextInt(timeUnitSecondsFromText) << "" << 0;
}

void TestEnumTexts::fromTexts()
{
    QFETCH(TextInt, function);
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(function(text), code);
}

void TestEnumTexts::pressureUnits()
{
    const QStringList names = {"Torr", "mTorr", "bar", "mbar", "Amp", "Pascal"};
    // Keys and names are compared in the same order, so the name at position n belongs to code n.
    QCOMPARE(pressureUnitNames.keys(), QList<int>({0, 1, 2, 3, 4, 5}));
    QCOMPARE(pressureUnitNames.values(), names);
    QCOMPARE(pressureUnitName(3), QStringLiteral("mbar"));
    // The lookup function departs from the table at code 4: the table holds "Amp", but the
    // function answers "Torr". Code 7 is not in the table and gives an empty name.
    QCOMPARE(pressureUnitName(4), QStringLiteral("Torr"));
    QCOMPARE(pressureUnitName(5), QStringLiteral("Pascal"));
    QCOMPARE(pressureUnitName(7), QString());

    // Parsing is not the inverse of the name table. "Pa" and "Amps" are accepted as 5 and 4, while
    // the table's own "Pascal" and "Amp" give -1, as does "torr" in lower case.
    const QList<QPair<QString, int>> parses
        = {{"Torr", 0}, {"mTorr", 1},   {"bar", 2},  {"mbar", 3}, {"Pa", 5},
           {"Amps", 4}, {"Pascal", -1}, {"Amp", -1}, {"torr", -1}};
    for (const auto &[text, code] : parses)
        QCOMPARE(pressureUnitFromText(text), code);
}

void TestEnumTexts::conversions()
{
    QCOMPARE(timeUnitSeconds(0), 1);
    QCOMPARE(timeUnitSeconds(1), 60);
    QCOMPARE(timeUnitSeconds(2), 3600);
    // A unit code without a length gives 0 seconds, so a caller that divides by the result has to
    // check it first.
    QCOMPARE(timeUnitSeconds(5), 0);
    // The position in the list is the configuration type: type 1 must give activity 2 and type 4
    // activity 5. Types 0, 5 and 6 give 0, as does the negative type below.
    const QList<int> activities = {0, 2, 3, 4, 5, 0, 0};
    for (int type = 0; type < activities.size(); ++type)
        QCOMPARE(rgaActivityForCfgType(type), activities.at(type));
    QCOMPARE(rgaActivityForCfgType(-1), 0);
}

void TestEnumTexts::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString info = QStringLiteral("RGA");
    QTest::newRow("0") << 0 << "OK";
    QTest::newRow("2") << 2 << "User Abort";
    QTest::newRow("3") << 3 << "Hardware trigger timeout has expired.";
    QTest::newRow("4") << 4 << "Hardware trigger error";
    QTest::newRow("5") << 5 << "Failed to get RGA ID.";
    QTest::newRow("6") << 6 << "RGA ID does not match the original.";
    QTest::newRow("101") << 101 << "Failed to connect to RGA. Connection is refused.";
    QTest::newRow("102") << 102 << "Failed to connect to RGA. Host is closed.";
    QTest::newRow("103") << 103 << "Failed to connect to RGA. Host is not found.";
    QTest::newRow("104") << 104 << "Failed to connect to RGA. Unknown socket error.";
    QTest::newRow("105") << 105 << "Failed to disconnect from RGA.";
    QTest::newRow("106") << 106 << "Serial port error (RGA).";
    QTest::newRow("107") << 107 << "Failed to connect to RGA. Connection timed out.";
    QTest::newRow("108") << 108 << "Failed to log in to RGA. Please check username and password.";
    QTest::newRow("109") << 109
                         << "Failed to communicate to RGA. Please check if RGA is operational.";
    QTest::newRow("110") << 110 << "Invalid command";
    // Codes 112 and 113 share one text, so the message alone doesn't tell which of them occurred.
    QTest::newRow("112") << 112 << "Failed to communicate to RGA. Communication timed out.";
    QTest::newRow("113") << 113 << "Failed to communicate to RGA. Communication timed out.";
    QTest::newRow("114") << 114 << "Failed to communicate to RGA. Unexpected data received.";
    QTest::newRow("115") << 115 << "No driver for the instrument RGA.";
    // Code 9 puts the info text straight into the message. Two particular info values are checked
    // in unknownErrorLogs.
    QTest::newRow("9") << 9 << "HYV error RGA.";
    QTest::newRow("200") << 200 << "File does not exist.";
    QTest::newRow("201") << 201 << "Failed to open file.";
    QTest::newRow("202") << 202 << "Invalid data file";
    QTest::newRow("203") << 203 << "Invalid file version error.";
    // Code 204 has no row after this one because it has no text; unknownErrorLogs expects it to be
    // reported as unknown.
    QTest::newRow("205") << 205 << "Corrupted file error.";
    QTest::newRow("206") << 206 << "No data in the file.";
    QTest::newRow("207") << 207 << "No configurations in the file.";
    QTest::newRow("208") << 208 << "No RGA parameters in the file.";
    QTest::newRow("209") << 209 << "Unsupported file";
    QTest::newRow("210") << 210 << "Unsupported operation";
    QTest::newRow("211") << 211 << "Failed to create the file's data objects.";
    QTest::newRow("212") << 212 << "Not enough memory to read the file.";
}

void TestEnumTexts::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The same info text goes with every code. Messages that name the instrument show it, while
    // others, such as those from 200 on, leave it out.
    QCOMPARE(errorText(code, QStringLiteral("RGA")), text);
}

void TestEnumTexts::unknownErrorLogs()
{
    // These codes lie in the gaps of the table above or outside it: 111 sits between 110 and 112,
    // 204 between 203 and 205, and -3 is below zero.
    for (int code : {1, 111, 116, 204, 213, -3}) {
        // The expected message must be registered before the call that logs it. Qt Test fails the
        // function if the message never arrives, so this line checks the logging as well as
        // silencing it.
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable(QStringLiteral("Unknown error. Code = %1").arg(code)));
        QCOMPARE(errorText(code, QStringLiteral("x")),
                 QStringLiteral("Unknown Error %1").arg(code));
    }
    // The link's embedded-RGA ID time-out travels as analyzer error 1000.
    QCOMPARE(errorText(9, QStringLiteral("1000")),
             QStringLiteral("Failed to get the ID of the embedded RGA. Communication timed out."));
    // Any other number as info follows the ordinary pattern, which shows that the special text
    // above depends on the info value and not on code 9 alone.
    QCOMPARE(errorText(9, QStringLiteral("12")), QStringLiteral("HYV error 12."));
    // An info text holding a placeholder is taken as it stands.
    QCOMPARE(errorText(109, QStringLiteral("%1")),
             QStringLiteral("Failed to communicate to %1. Please check if %1 is operational."));
}

void TestEnumTexts::statusCodes()
{
    // The first argument goes into the upper 16 bits and the second into the lower: 16 * 65536 + 5
    // = 1048581. The factors are unsigned because QCOMPARE wants the same type on both sides.
    QCOMPARE(makeStatusCode(16, 5), 16u * 65536u + 5u);
    // Both results come back through reference arguments. Starting at 0 makes the test fail if the
    // call leaves either one unset.
    uint bit = 0;
    int value = 0;
    splitStatusCode(makeStatusCode(512, 33), bit, value);
    QCOMPARE(bit, 512u);
    QCOMPARE(value, 33);
    // Bit positions are listed from the lowest up: 5 is binary 101, so bits 0 and 2 are set. The
    // last case reaches bit 31, which needs an unsigned value.
    QCOMPARE(setBitsText(5), QStringLiteral("0|2"));
    QCOMPARE(setBitsText(0), QString());
    QCOMPARE(setBitsText(0x80000001u), QStringLiteral("0|31"));
}

void TestEnumTexts::ethernetStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Available";
    QTest::newRow("4") << 4 << "DHCP Running";
    // Bits 8 and 16 win over bit 4: 12 is 8 + 4 and reads like 8 alone, and 20 is 16 + 4 and reads
    // like 16 alone.
    QTest::newRow("8") << 8 << "Available (DHCP)";
    QTest::newRow("12") << 12 << "Available (DHCP)";
    QTest::newRow("16") << 16 << "DHCP Failed";
    QTest::newRow("20") << 20 << "DHCP Failed";
    QTest::newRow("32") << 32 << "IP Conflict";
    QTest::newRow("64") << 64 << "Invalid Length";
    QTest::newRow("0x4000") << 0x4000 << "Out of Subnet";
    // The two lowest bits decide before the others. 5 is 4 + 1 and gives "Occupied" instead of
    // "DHCP Running"; 3 is 2 + 1 and gives "Ready for Setup", so bit 2 also wins over bit 1.
    QTest::newRow("5") << 5 << "Occupied";
    QTest::newRow("6") << 6 << "Ready for Setup";
    QTest::newRow("3") << 3 << "Ready for Setup";
    // 32 + 4 has no text, although 32 and 4 each have one alone. With 0x4001 below, the lowest bit
    // again wins over the higher one.
    QTest::newRow("36") << 36 << "";
    QTest::newRow("0x4001") << 0x4001 << "Occupied";
}

void TestEnumTexts::ethernetStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    // The column is an int so that rows can use plain literals; the narrowing to 16 bits happens
    // here, and 0x4001 still fits.
    QCOMPARE(ethernetStatusText(quint16(status)), text);
}

void TestEnumTexts::sicpNames()
{
    // The types are single bits from 1 to 256, one name each. A sum such as 3 is not split into
    // its parts but counts as unknown.
    const QList<QPair<int, QString>> names
        = {{1, "HYV"},     {2, "HYVLT"},   {4, "QRN"},      {8, "MSQ120"},  {16, "MSQ220"},
           {32, "MSQ320"}, {64, "CSQ120"}, {128, "CSQ220"}, {256, "CSQ320"}};
    for (const auto &[type, name] : names)
        QCOMPARE(sicpDeviceTypeName(qint16(type)), name);
    QTest::ignoreMessage(QtDebugMsg, "Unknown SICP Device Type 3");
    QCOMPARE(sicpDeviceTypeName(3), QStringLiteral("Unknown"));
    // A negative type is logged as its unsigned 16-bit value, so -1 shows up as 65535.
    QTest::ignoreMessage(QtDebugMsg, "Unknown SICP Device Type 65535");
    QCOMPARE(sicpDeviceTypeName(-1), QStringLiteral("Unknown"));
}

void TestEnumTexts::constantsAndSmallTexts()
{
    QCOMPARE(auxSignalColors.value(1500), QColor(Qt::darkGreen));
    QCOMPARE(auxSignalColors.value(1000), QColor(Qt::black));
    QCOMPARE(auxSignalColors.value(5000), QColor(Qt::darkCyan));
    // The colours belong to exact keys, not to ranges: 1600 and 5001 lie close to present keys but
    // must be absent.
    QVERIFY(!auxSignalColors.contains(1600));
    QVERIFY(!auxSignalColors.contains(5001));
    QVERIFY(timeTriggeredHelpText.startsWith(QLatin1String("In Time Triggered mode")));
    QVERIFY(timeTriggeredHelpText.contains(QLatin1String("triggerred interval")));
    QVERIFY(hwTriggeredHelpText.endsWith(QLatin1String("to a large value.")));

    // The name is set before the header is built, so that a header drawing on the application name
    // meets the expected first line.
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    const QStringList header = textFileHeader();
    QCOMPARE(header.size(), 2);
    QCOMPARE(header.at(0), QStringLiteral("KVB Vapomon " VAPOMON_VERSION " - Residual Gas Analyzer Software"));
    QVERIFY(header.at(1).startsWith(QLatin1String("Document created on, ")));
    QVERIFY(!header.at(1).contains(QLatin1Char('\n')));

    QCOMPARE(parenthesized(QStringLiteral("mbar")), QStringLiteral("(mbar)"));
    // The lower-case letters are dropped while capitals, colons and a leading $ stay: TRIGger
    // becomes TRIG. A text of lower-case letters only leaves nothing.
    QCOMPARE(shortMnemonic("TRIGger:SCAN:MODE"), QByteArray("TRIG:SCAN:MODE"));
    QCOMPARE(shortMnemonic("$INSTrument:CHASSIS:MODEL"), QByteArray("$INST:CHASSIS:MODEL"));
    QCOMPARE(shortMnemonic("fl"), QByteArray());
}

void TestEnumTexts::headerNamesTheTimeZoneOnce()
{
    const QString line = textFileHeader().value(1);
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    // An empty abbreviation has to be ruled out first, because the checks for its place and its
    // number would then say nothing about the zone.
    QVERIFY(!zone.isEmpty());
    QVERIFY2(line.endsWith(QStringLiteral(", ") + zone), qPrintable(line));
    QVERIFY2(line.count(zone) == 1, qPrintable(line));
}

void TestEnumTexts::createdLineInEachLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("zone");
    // The zone's place in the long format: at the end, and (zh_CN) before the time.
    QTest::newRow("C, UTC") << "C" << QByteArray("UTC");
    // Locale and zone are paired across countries as well, so the result can't rest on a locale
    // being used in its home zone.
    QTest::newRow("en_US, Berlin") << "en_US" << QByteArray("Europe/Berlin");
    QTest::newRow("de_DE, New York") << "de_DE" << QByteArray("America/New_York");
    QTest::newRow("zh_CN, UTC") << "zh_CN" << QByteArray("UTC");
    QTest::newRow("fi_FI, Helsinki") << "fi_FI" << QByteArray("Europe/Helsinki");
}

void TestEnumTexts::createdLineInEachLocale()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, zone);
    const QLocale shown(locale);
    const QTimeZone timeZone(zone);
    // Zone data comes from the platform. Without this check a missing zone would show up later as
    // a puzzling text difference.
    QVERIFY(timeZone.isValid());
    // A fixed moment keeps the row independent of the clock and of the machine's own zone.
    const QDateTime moment(QDate(2026, 12, 16), QTime(14, 51, 28), timeZone);
    const QString abbreviation = moment.timeZoneAbbreviation();
    const QString line = documentCreatedLine(shown, moment);

    const QString start = QStringLiteral("Document created on, ");
    const QString end = QStringLiteral(", ") + abbreviation;
    // Both ends are checked first because the cut further down relies on their lengths to isolate
    // the date and time.
    QVERIFY2(line.startsWith(start) && line.endsWith(end), qPrintable(line));
    QVERIFY2(line.count(abbreviation) == 1, qPrintable(line));
    // The rest is the locale's long date and time, its zone left out.
    QString expected = shown.toString(moment, QLocale::LongFormat);
    // Taking the abbreviation out can leave a double blank in the middle or a blank at the end,
    // hence simplified() on both sides of the last comparison.
    expected.remove(abbreviation);
    const QString dateAndTime = line.mid(start.size(), line.size() - start.size() - end.size());
    // simplified() would hide blanks left at the edges of the produced line, so these are checked
    // separately before it is applied.
    QCOMPARE(dateAndTime, dateAndTime.trimmed());
    QCOMPARE(dateAndTime.simplified(), expected.simplified());
}

// Only a core application is created; the tests use QColor as a plain value and need no window
// system.
QTEST_GUILESS_MAIN(TestEnumTexts)
#include "tst_enumtexts.moc"
