/*
 * Runs the advanced settings loader against real files on disk and checks the global variables it
 * fills and the messages it logs. Each test starts from init(), which puts the globals back to
 * their defaults, deletes the settings folder and diverts Qt's messages into a list. A test then
 * either lets ensureAdvancedIni() copy a default file or writes its own with writeIni(), and calls
 * loadAdvancedIni() with the predicate that decides which auxiliary commands are numeric queries.
 * Results are read back from the globals, while messagesContaining() picks the log lines to
 * compare.
 */
#include "foundation/AdvancedIni.h"
#include "instrument/RgaZ20.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/AppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A Qt message handler is a plain function without a user pointer, so the captured text has to
// live outside the test object. init() empties the list, which lets tests count messages exactly.
QStringList s_messages;

// Keeps the text alone, without type or origin, and forwards nothing, so captured messages do not
// show up in the test output.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_messages << message;
}

// The match is case-sensitive, and the tests depend on it: "AuxCmd" finds the warnings about the
// command but not the "auxCmd = " part of the configuration line. Hits come back in order of
// arrival.
QStringList messagesContaining(const QString &text)
{
    QStringList found;
    for (const QString &message : std::as_const(s_messages)) {
        if (message.contains(text))
            found << message;
    }
    return found;
}

} // namespace

// The advanced settings file: first-run copy, every key with its limits and
// default, the auxiliary command's checks and the configuration log line.
class TestAdvancedIni : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunCopiesTheDefaultFile();
    void existingFileIsNeverOverwritten();
    void missingDefaultFileWarns();
    void noFileKeepsEveryDefault();
    void keysAreReadWithTheirLimits_data();
    void keysAreReadWithTheirLimits();
    void auxCommandChecks_data();
    void auxCommandChecks();
    void shippedFileHoldsTheDefaults();

private:
    void writeIni(const QByteArray &text);
    QVariant valueOf(const QString &name) const;

    // Handler that was active before init(); cleanup() puts it back.
    QtMessageHandler m_previous = nullptr;
};

void TestAdvancedIni::initTestCase()
{
    // Qt derives per-application settings and data locations from these two names, so they are set
    // once, before any test asks for a path.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
}

// The loader works on globals that outlive a test, so whatever one data row changed must be undone
// here before the next row runs.
void TestAdvancedIni::init()
{
    // Built-in defaults, as at program start.
    searchConnectionTimeout = 5000;
    ethernetCommTimeout = 25000;
    serialCommTimeout = 25000;
    minLogValue = 1e-18;
    cemTuningMinIonCurrent = 1e-13;
    detectorWarningOnRun = true;
    tpQueryWarningOnRun = true;
    logLevel = 3;
    launchMode = NormalLaunch;
    devMode = false;
    auxCmd.clear();
    auxCmdText.clear();
    // Removes the whole folder holding the settings file, not just the file. The first-run tests
    // need the file to be absent, and the copy then has to cope with a missing folder too.
    QDir(QFileInfo(advancedIniPath()).absolutePath()).removeRecursively();
    s_messages.clear();
    // Installed after the list is emptied, so a test sees only messages logged from here on.
    m_previous = qInstallMessageHandler(captureMessages);
}

// Only logLevel is reset here; the other globals wait for the next init().
void TestAdvancedIni::cleanup()
{
    qInstallMessageHandler(m_previous);
    logLevel = 3;
}

// Replaces the settings file with the given text and makes sure the next load really reads it.
void TestAdvancedIni::writeIni(const QByteArray &text)
{
    const QString path = advancedIniPath();
    // init() has removed the folder, and opening a file for writing does not create its parents.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    // The bytes must reach the file before its time is set; a later write on close would put the
    // modification time back to the present.
    file.flush();
    // The settings store re-reads a file only when its size or time changed.
    static int rewrite = 0;
    // The counter moves each file one second further ahead: the first call stamps now + 1 s, the
    // second now + 2 s. Without it, two rows written in quick succession with equal length, such
    // as LogLevel=4 and LogLevel=9, could look like the same file.
    file.setFileTime(QDateTime::currentDateTime().addSecs(++rewrite),
                     QFileDevice::FileModificationTime);
}

// Lets a data row name the variable it checks. The map is rebuilt on each call and so holds the
// current values; an unlisted name gives an invalid QVariant, which shows a mistyped row as a
// mismatch.
QVariant TestAdvancedIni::valueOf(const QString &name) const
{
    const QMap<QString, QVariant> values = {
        {QStringLiteral("searchConnectionTimeout"), searchConnectionTimeout},
        {QStringLiteral("ethernetCommTimeout"), ethernetCommTimeout},
        {QStringLiteral("serialCommTimeout"), serialCommTimeout},
        {QStringLiteral("minLogValue"), minLogValue},
        {QStringLiteral("cemTuningMinIonCurrent"), cemTuningMinIonCurrent},
        {QStringLiteral("detectorWarningOnRun"), detectorWarningOnRun},
        {QStringLiteral("tpQueryWarningOnRun"), tpQueryWarningOnRun},
        {QStringLiteral("logLevel"), logLevel},
        {QStringLiteral("launchMode"), launchMode},
        {QStringLiteral("devMode"), devMode},
        {QStringLiteral("auxCmd"), auxCmd},
    };
    return values.value(name);
}

// The default file holds level 4 rather than the built-in 3, and the copy is compared byte for
// byte.
void TestAdvancedIni::firstRunCopiesTheDefaultFile()
{
    QTemporaryDir source;
    QFile shipped(source.filePath(QStringLiteral("rgacfg.ini")));
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.write("[Log]\nLogLevel=4\n");
    // Closing writes out the buffered text, so the copy below finds the full content.
    shipped.close();

    ensureAdvancedIni(source.path());
    QFile copy(advancedIniPath());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("[Log]\nLogLevel=4\n"));
    QVERIFY(messagesContaining(QStringLiteral("Failed to copy")).isEmpty());
}

// The two files carry different levels, 1 and 4, so the content that remains tells which of them
// won.
void TestAdvancedIni::existingFileIsNeverOverwritten()
{
    writeIni("[Log]\nLogLevel=1\n");
    QTemporaryDir source;
    QFile shipped(source.filePath(QStringLiteral("rgacfg.ini")));
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.write("[Log]\nLogLevel=4\n");
    shipped.close();

    ensureAdvancedIni(source.path());
    QFile kept(advancedIniPath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("[Log]\nLogLevel=1\n"));
}

// With nothing to copy, no settings file may appear, and exactly one warning must name both source
// and target.
void TestAdvancedIni::missingDefaultFileWarns()
{
    QTemporaryDir empty;
    ensureAdvancedIni(empty.path());
    QVERIFY(!QFileInfo::exists(advancedIniPath()));
    // Both paths are filled in by one arg() call, so a percent sign inside the first path is not
    // taken for a place marker.
    const QString expected
        = QStringLiteral("Failed to copy %1/rgacfg.ini to %2").arg(empty.path(), advancedIniPath());
    QCOMPARE(messagesContaining(QStringLiteral("Failed to copy")).size(), 1);
    QVERIFY2(messagesContaining(QStringLiteral("Failed to copy")).first().contains(expected),
             qPrintable(s_messages.join('\n')));
}

// Loading without a file must leave all globals as init() set them, and still log which path was
// read and what the settings are.
void TestAdvancedIni::noFileKeepsEveryDefault()
{
    loadAdvancedIni(&RgaZ20::isNumericQuery);
    QCOMPARE(searchConnectionTimeout, 5000);
    QCOMPARE(ethernetCommTimeout, 25000);
    QCOMPARE(serialCommTimeout, 25000);
    QCOMPARE(minLogValue, 1e-18);
    QCOMPARE(cemTuningMinIonCurrent, 1e-13);
    QVERIFY(detectorWarningOnRun);
    QVERIFY(tpQueryWarningOnRun);
    QCOMPARE(logLevel, 3);
    QCOMPARE(launchMode, int(NormalLaunch));
    QVERIFY(!devMode);
    QVERIFY(auxCmd.isEmpty());
    QVERIFY(auxCmdText.isEmpty());

    QCOMPARE(messagesContaining(QStringLiteral("Reading")),
             QStringList(QStringLiteral("Reading \"%1\"").arg(advancedIniPath())));
    // The whole line is compared, including the spaces before the commas, so a new or reordered
    // setting in the log line also needs a change here and in shippedFileHoldsTheDefaults().
    QCOMPARE(messagesContaining(QStringLiteral("Config INI:")),
             QStringList(QStringLiteral(
                 "Config INI: searchConnectionTimeout = 5000 , ethernetCommTimeout = 25000 , "
                 "serialCommTimeout = 25000 , minLogValue = 1e-18 , cemTuningMinIonCurrent = 1e-13 "
                 ", detectorWarningOnRun = true , tpQueryWarningOnRun = true , launchMode = 0 , "
                 "logLevel = 3 , auxCmd = \"\" .")));
    // An absent key gives no warning even though the launch mode is normal. A key that is present
    // but empty does; see auxCommandChecks_data().
    QVERIFY(messagesContaining(QStringLiteral("AuxCmd")).isEmpty());
}

// Each row is a small settings file, the variable to look at and the value it must have after
// loading.
void TestAdvancedIni::keysAreReadWithTheirLimits_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    // The expected value travels as a QVariant, so a single column serves integers, doubles,
    // booleans and byte arrays.
    auto row = [](const char *tag, const char *ini, const char *name, QVariant expected) {
        QTest::newRow(tag) << QByteArray(ini) << QString::fromLatin1(name) << expected;
    };
    row("search in range", "[Ethernet]\nSearchConnectionTimeout=2500\n", "searchConnectionTimeout",
        2500);
    // The range is 1000 to 60000 and values outside it move to the nearer end: 500 becomes 1000,
    // 90000 becomes 60000.
    row("search too low", "[Ethernet]\nSearchConnectionTimeout=500\n", "searchConnectionTimeout",
        1000);
    row("search too high", "[Ethernet]\nSearchConnectionTimeout=90000\n", "searchConnectionTimeout",
        60000);
    // Unreadable text ends at the lower limit, 1000, as a zero would; it does not fall back to the
    // default of 5000.
    row("search not a number", "[Ethernet]\nSearchConnectionTimeout=soon\n",
        "searchConnectionTimeout", 1000);
    row("ethernet too low", "[Ethernet]\nEthernetCommTimeout=9999\n", "ethernetCommTimeout", 10000);
    // The Ethernet limit is 180000, so 90000 passes here, while the search and serial timeouts cut
    // the same number to 60000.
    row("ethernet 90000 stays", "[Ethernet]\nEthernetCommTimeout=90000\n", "ethernetCommTimeout",
        90000);
    row("ethernet too high", "[Ethernet]\nEthernetCommTimeout=200000\n", "ethernetCommTimeout",
        180000);
    row("serial too high", "[Serial]\nSerialCommTimeout=90000\n", "serialCommTimeout", 60000);
    row("serial too low", "[Serial]\nSerialCommTimeout=1\n", "serialCommTimeout", 10000);
    row("serial in range", "[Serial]\nSerialCommTimeout=12000\n", "serialCommTimeout", 12000);
    // The range is 1e-100 to 1e-5. Unreadable text again lands on the lower end, not on the
    // default 1e-18.
    row("min log too low", "[Data]\nMinLogValue=1e-120\n", "minLogValue", 1e-100);
    row("min log too high", "[Data]\nMinLogValue=0.001\n", "minLogValue", 1e-5);
    row("min log in range", "[Data]\nMinLogValue=1e-14\n", "minLogValue", 1e-14);
    row("min log unreadable", "[Data]\nMinLogValue=tiny\n", "minLogValue", 1e-100);
    // This setting has no upper limit that 5 would hit, and unreadable text becomes 0.0 because no
    // lower limit lifts it.
    row("cem current unbounded", "[Tuning]\nCEMTuningMinIonCurrent=5\n", "cemTuningMinIonCurrent",
        5.0);
    row("cem current unreadable", "[Tuning]\nCEMTuningMinIonCurrent=x\n", "cemTuningMinIonCurrent",
        0.0);
    row("detector warning off", "[Notification]\nDetectorWarningOnRun=false\n",
        "detectorWarningOnRun", false);
    row("tp warning off", "[Notification]\nTPQueryWarningOnRun=false\n", "tpQueryWarningOnRun",
        false);
    row("tp warning on", "[Notification]\nTPQueryWarningOnRun=true\n", "tpQueryWarningOnRun", true);
    row("log level debug", "[Log]\nLogLevel=4\n", "logLevel", 4);
    // There is no cap at 4: the value 9 is stored as it stands.
    row("log level 9 kept", "[Log]\nLogLevel=9\n", "logLevel", 9);
    // Levels below 1 are not moved to the nearest valid level but replaced by the default: 0 and
    // -2 both give 3, while 1 is kept.
    row("log level 0", "[Log]\nLogLevel=0\n", "logLevel", 3);
    row("log level negative", "[Log]\nLogLevel=-2\n", "logLevel", 3);
    row("log level unreadable", "[Log]\nLogLevel=loud\n", "logLevel", 3);
    row("log level 1", "[Log]\nLogLevel=1\n", "logLevel", 1);
    // The mode word is compared without regard to case, and an unknown word means normal mode.
    row("launch advanced mixed case", "[Launch]\nMode=AdVanced\n", "launchMode", 1);
    row("launch normal", "[Launch]\nMode=Normal\n", "launchMode", 0);
    row("launch unknown word", "[Launch]\nMode=expert\n", "launchMode", 0);
    row("launch dev capitals", "[Launch]\nMode=DEV\n", "launchMode", 2);
    // A row checks one variable, so the dev launch appears twice: once for launchMode and once for
    // the devMode flag that follows from it.
    row("dev mode from launch", "[Launch]\nMode=DEV\n", "devMode", true);
    row("no dev mode when advanced", "[Launch]\nMode=advanced\n", "devMode", false);
    row("absent aux command", "[Launch]\nMode=dev\n", "auxCmd", QByteArray());
}

void TestAdvancedIni::keysAreReadWithTheirLimits()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);

    writeIni(ini);
    loadAdvancedIni(&RgaZ20::isNumericQuery);
    const QVariant actual = valueOf(name);
    // Doubles go through the QCOMPARE overload with a relative tolerance. An expected 0.0 is still
    // matched only by zero.
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(actual.toDouble(), expected.toDouble());
    else
        QCOMPARE(actual, expected);
    // One load writes exactly one configuration line, whatever the file holds.
    QCOMPARE(messagesContaining(QStringLiteral("Config INI:")).size(), 1);
    QVERIFY(messagesContaining(QStringLiteral("AuxCmd")).isEmpty());
}

// An empty warning column means that no message about the command may appear; otherwise the text
// must be the only one.
void TestAdvancedIni::auxCommandChecks_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("warning");

    // A command is accepted when the launch mode is advanced or dev and the predicate knows it as
    // a numeric query.
    QTest::newRow("numeric query in advanced mode")
        << QByteArray("[Launch]\nMode=advanced\n[Data]\nAuxCmd=TEMPerature:FLANGE\n")
        << QByteArray("TEMPerature:FLANGE") << QString();
    QTest::newRow("integer query in dev mode")
        << QByteArray("[Launch]\nMode=dev\n[Data]\nAuxCmd=ETHernet:TIMEOUT\n")
        << QByteArray("ETHernet:TIMEOUT") << QString();
    QTest::newRow("launch mode absent")
        << QByteArray("[Data]\nAuxCmd=TEMPerature:FLANGE\n") << QByteArray()
        << QStringLiteral("AuxCmd \"TEMPerature:FLANGE\" is not applicable in normal launch mode");
    QTest::newRow("normal launch mode")
        << QByteArray("[Launch]\nMode=normal\n[Data]\nAuxCmd=TEMPerature:FLANGE\n") << QByteArray()
        << QStringLiteral("AuxCmd \"TEMPerature:FLANGE\" is not applicable in normal launch mode");
    // The launch mode is checked before the content: in normal mode the mere presence of the key
    // is reported, even with nothing after it. In advanced mode the same empty entry passes
    // silently.
    QTest::newRow("empty entry in normal mode")
        << QByteArray("[Data]\nAuxCmd=\n") << QByteArray()
        << QStringLiteral("AuxCmd \"\" is not applicable in normal launch mode");
    QTest::newRow("empty entry in advanced mode")
        << QByteArray("[Launch]\nMode=advanced\n[Data]\nAuxCmd=\n") << QByteArray() << QString();
    QTest::newRow("text reply") << QByteArray("[Launch]\nMode=advanced\n[Data]\nAuxCmd=ID\n")
                                << QByteArray()
                                << QStringLiteral("\"ID\" is not supported as an AuxCmd.");
    QTest::newRow("not queryable")
        << QByteArray("[Launch]\nMode=advanced\n[Data]\nAuxCmd=INITialize\n") << QByteArray()
        << QStringLiteral("\"INITialize\" is not supported as an AuxCmd.");
    QTest::newRow("unknown mnemonic")
        << QByteArray("[Launch]\nMode=advanced\n[Data]\nAuxCmd=NO:SUCH\n") << QByteArray()
        << QStringLiteral("\"NO:SUCH\" is not supported as an AuxCmd.");
    // The command must be spelled as the full mnemonic. TEMPerature:FLANGE is accepted above, its
    // short form is refused.
    QTest::newRow("short form is no key")
        << QByteArray("[Launch]\nMode=advanced\n[Data]\nAuxCmd=TEMP:FLANGE\n") << QByteArray()
        << QStringLiteral("\"TEMP:FLANGE\" is not supported as an AuxCmd.");
}

void TestAdvancedIni::auxCommandChecks()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, expected);
    QFETCH(QString, warning);

    writeIni(ini);
    loadAdvancedIni(&RgaZ20::isNumericQuery);
    QCOMPARE(auxCmd, expected);
    // The command is kept twice, as bytes and as text, and both must agree; after a refusal both
    // are empty.
    QCOMPARE(auxCmdText, QString::fromUtf8(expected));
    const QStringList warnings = messagesContaining(QStringLiteral("AuxCmd"));
    if (warning.isEmpty())
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    else
        QCOMPARE(warnings, QStringList(warning));
    const QStringList config = messagesContaining(QStringLiteral("Config INI:"));
    QCOMPARE(config.size(), 1);
    // The configuration line shows the command after the checks, so a refused one is logged as an
    // empty string.
    QVERIFY(config.first().endsWith(
        QStringLiteral(", auxCmd = \"%1\" .").arg(QString::fromUtf8(expected))));
}

// Ties the shipped file to the built-in defaults: loading it must log the same line as loading no
// file at all. Changing a default therefore means changing both.
void TestAdvancedIni::shippedFileHoldsTheDefaults()
{
    // The file next to the program (the tests share the program's folder).
    ensureAdvancedIni();
    // On failure the captured messages are printed, since they hold the reason why the copy was
    // not made.
    QVERIFY2(QFileInfo::exists(advancedIniPath()), qPrintable(s_messages.join('\n')));
    loadAdvancedIni(&RgaZ20::isNumericQuery);
    QCOMPARE(messagesContaining(QStringLiteral("Config INI:")),
             QStringList(QStringLiteral(
                 "Config INI: searchConnectionTimeout = 5000 , ethernetCommTimeout = 25000 , "
                 "serialCommTimeout = 25000 , minLogValue = 1e-18 , cemTuningMinIonCurrent = 1e-13 "
                 ", detectorWarningOnRun = true , tpQueryWarningOnRun = true , launchMode = 0 , "
                 "logLevel = 3 , auxCmd = \"\" .")));
    // The auxiliary command is only described, so a normal start warns of nothing.
    QVERIFY(messagesContaining(QStringLiteral("AuxCmd")).isEmpty());
}

// The test class is declared in a source file, so its generated meta-object code has to be
// included below it.
QTEST_MAIN(TestAdvancedIni)
#include "tst_advancedini.moc"
