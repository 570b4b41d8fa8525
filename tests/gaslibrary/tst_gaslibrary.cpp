/*
 * Checks how a gas library is loaded, saved, merged and edited, working on real files in a
 * temporary folder. Most tests write a small input file, load it into a GasLibrary and compare the
 * gas names, the return value and the logged messages. Loading replaces the gases only if the file
 * yields at least one, while the imports append to what is there and rename on a name conflict.
 * Loads and saves return a number of gases or -1; the library and legacy imports return 0 or an
 * error code and give the number through a reference. The test functions share one folder, so a
 * case that needs a missing file removes it first.
 */
#include "GasLibFixtures.h"
#include "common/MessageCapture.h"
#include "foundation/SharedHelpers.h"
#include "gaslibrary/GasLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Replaces the whole content. The file is closed, and so flushed, when the function returns. A
// failed open marks the test as failed but returns only from this helper.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives an empty array for a missing file as well as for an empty one, so a test that must tell
// them apart also asks QFileInfo.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in library order, so one comparison checks the number, the order and the naming of the
// gases.
QStringList names(const GasLibrary &library)
{
    QStringList result;
    for (const MassData *record : library.species())
        result.append(record->name);
    return result;
}

// A library file as input for most tests. Argon lists mass 40 before 20 to show that fragments are
// sorted on loading, and several fields are left out to show their defaults. Intensities are
// stored in millionths: 72000 stands for 0.072.
const QByteArray twoSpecies
    = R"({"species":[{"cas":"7727-37-9","formula":"N2","mw":28.014,"spectrum":[{"i":72000,"m":14},)"
      R"({"i":1000000,"m":28}],"title":"Nitrogen"},{"cmt":"noble","formula":"Ar","spectrum":)"
      R"([{"i":1000000,"m":40},{"i":146000,"m":20}],"title":"Argon"}],"version":1})";

} // namespace

class TestGasLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void saveIsCompactSortedUtf8();
    void saveFailureKeepsOldFile();
    void legacyFileNeverRewritten();
    void loadResults_data();
    void loadResults();
    void legacyTextChosenByFileName();
    void fileWithoutGasesKeepsTheLibrary_data();
    void fileWithoutGasesKeepsTheLibrary();
    void mergeRenamesAndComments();
    void mergeFailures_data();
    void mergeFailures();
    void legacyImport();
    void legacyImportFailures_data();
    void legacyImportFailures();
    void jcampDxImport();
    void principalMasses();
    void duplicateRemoveAndNames();
    void normalizeAll();
    void defaultFileInstalledOnce();

private:
    // One folder for the whole test object. Files of earlier tests stay in it, and names such as
    // in.json are overwritten by each test that uses them.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

// A failure here makes QtTest skip the test function that would follow.
void TestGasLibrary::init()
{
    QVERIFY(m_dir.isValid());
}

void TestGasLibrary::saveIsCompactSortedUtf8()
{
    GasLibrary library(path(QStringLiteral("two.json")));
    // An empty library is saved as a valid file and gives 0, which is not the failure value -1.
    QCOMPARE(library.save(), 0);
    QCOMPARE(readFile(library.filePath()), QByteArray(R"({"species":[],"version":1})"));

    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);
    MassData *argon = library.speciesAt(1);
    // The name is trimmed on saving, while the comment below keeps its outer spaces.
    argon->name = QStringLiteral(" Argon ");
    argon->comment = QStringLiteral(" Düse ");
    argon->senFactor = 1.29;
    argon->prFactor = 0.5;
    // Index 0 is mass 20 because loading sorted the fragments. 0.1460004 times a million is
    // 146000.4, which is written as the whole number 146000.
    argon->intensities[0] = 0.1460004;
    QCOMPARE(library.save(), 2);
    // The exact bytes expected: keys in alphabetical order, no white space, fragments by rising
    // mass. Fields missing from the input are written with their defaults, an empty text, a
    // molecular weight of 0 and factors of 1.
    const QByteArray expected
        = R"({"species":[{"cas":"7727-37-9","cmt":"","formula":"N2","mw":28.014,"prFactor":1,)"
          R"("senFactor":1,"spectrum":[{"i":72000,"m":14},{"i":1000000,"m":28}],"title":"Nitrogen"},)"
          R"({"cas":"","cmt":" Düse ","formula":"Ar","mw":0,"prFactor":0.5,"senFactor":1.29,)"
          R"("spectrum":[{"i":146000,"m":20},{"i":1000000,"m":40}],"title":"Argon"}],"version":1})";
    QCOMPARE(readFile(library.filePath()), expected);

    // What was saved loads back unchanged.
    GasLibrary again(library.filePath());
    QCOMPARE(again.load(), 2);
    QCOMPARE(again.speciesAt(1)->comment, QStringLiteral(" Düse "));
    // A second save of the loaded gases must give the same bytes, so neither the rounding nor the
    // defaults drift from one save to the next.
    QCOMPARE(again.save(path(QStringLiteral("again.json"))), 2);
    QCOMPARE(readFile(path(QStringLiteral("again.json"))), expected);
}

void TestGasLibrary::saveFailureKeepsOldFile()
{
    GasLibrary library;
    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);
    // The parent folders do not exist, and the save reports this with -1.
    QCOMPARE(library.save(path(QStringLiteral("missing/folder/gaslib.json"))), -1);
    // A folder in the file's place cannot be replaced: the folder stays.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken.json/inner")));
    QCOMPARE(library.save(path(QStringLiteral("taken.json"))), -1);
    QVERIFY(QFileInfo(path(QStringLiteral("taken.json/inner"))).isDir());
}

// The library form never goes under a legacy library's name, where it
// would no longer read: that save fails and the legacy file keeps its bytes.
void TestGasLibrary::legacyFileNeverRewritten()
{
    const QByteArray legacyLines = "Neon|7440-01-9|Ne|20.18|2|300|20,1000000|22,102000\n";
    writeFile(path(QStringLiteral("gas.data")), legacyLines);
    GasLibrary library(path(QStringLiteral("gas.data")));
    QCOMPARE(library.load(), 1);
    // A change worth saving, in a field the legacy lines have no place for.
    library.speciesAt(0)->comment = QStringLiteral("a field of the library form only");
    {
        MessageCapture capture;
        QCOMPARE(library.save(), -1);
        // The name alone decides: the save is refused even though no such file exists yet, and
        // none is created.
        QCOMPARE(library.save(path(QStringLiteral("other.data"))), -1);
    }
    QCOMPARE(readFile(path(QStringLiteral("gas.data"))), legacyLines);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("other.data"))));

    // Under a library name the same gases save normally, and the comment survives the reload.
    QCOMPARE(library.save(path(QStringLiteral("gas.json"))), 1);
    GasLibrary saved(path(QStringLiteral("gas.json")));
    QCOMPARE(saved.load(), 1);
    QCOMPARE(saved.speciesAt(0)->comment, QStringLiteral("a field of the library form only"));
}

// A result of -1 stands for a file that cannot be opened or parsed, 0 for one that parses but is
// not a usable library. The exists column is needed because a missing and an empty file both have
// empty content here.
void TestGasLibrary::loadResults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << QByteArray() << false << -1
                             << QStringLiteral("Failed to open file");
    QTest::newRow("empty file") << QByteArray() << true << -1
                                << QStringLiteral("Failed to parse file");
    QTest::newRow("invalid JSON") << QByteArray("{\"species\":[") << true << -1
                                  << QStringLiteral("Details:");
    QTest::newRow("empty object") << QByteArray("{}") << true << 0 << QStringLiteral("empty");
    // The entry itself is complete, so it is the version that makes the file unusable.
    QTest::newRow("version 0") << QByteArray(
        R"({"species":[{"title":"X","spectrum":[{"m":1,"i":1}]}],)"
        R"("version":0})") << true
                               << 0 << QStringLiteral("invalid version");
    QTest::newRow("no version") << QByteArray(R"({"species":[]})") << true << 0
                                << QStringLiteral("invalid version");
}

// The library is filled first, so that each case also shows that a load without success leaves the
// old gases in place.
void TestGasLibrary::loadResults()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, result);
    QFETCH(QString, message);

    GasLibrary library;
    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);

    const QString file = path(QStringLiteral("case.json"));
    // Removes what an earlier row wrote, or the missing-file case could find a file.
    QFile::remove(file);
    if (exists)
        writeFile(file, content);
    // Created right before the load, so the message looked for comes from the file under test.
    MessageCapture capture;
    QCOMPARE(library.load(file), result);
    QVERIFY(MessageCapture::contains(QtCriticalMsg, message));
    QCOMPARE(names(library), (QStringList {QStringLiteral("Nitrogen"), QStringLiteral("Argon")}));
}

void TestGasLibrary::legacyTextChosenByFileName()
{
    // Fields are separated by bars; the fifth is the number of fragments and the sixth the
    // sensitivity in thousandths. The N2 line announces 2 fragments but has one, so it is dropped
    // like the short line, and two of the four lines become gases.
    const QByteArray legacyLines = "H2|1333-74-0|H2|2.016|1|1000|2,1000000\n"
                                   "short line\n"
                                   "N2|7727-37-9|N2|28.01|2|1000|28,1000000\n"
                                   "Neon|7440-01-9|Ne|20.18|2|300|20,1000000|22,102000\n";
    writeFile(path(QStringLiteral("gas.data")), legacyLines);
    GasLibrary library;
    QCOMPARE(library.load(path(QStringLiteral("gas.data"))), 2);
    QCOMPARE(names(library), (QStringList {QStringLiteral("H2"), QStringLiteral("Neon")}));
    // 300 thousandths.
    QCOMPARE(library.speciesAt(1)->senFactor, 0.3);

    // A folder named lib.database says nothing about the file inside.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("lib.database")));
    writeFile(path(QStringLiteral("lib.database/gaslib.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("lib.database/gaslib.json"))), 2);

    // "*.dat" is not the legacy text form.
    writeFile(path(QStringLiteral("gas.dat")), legacyLines);
    // Read as JSON, the legacy lines do not parse, and the two gases loaded before stay.
    QCOMPARE(library.load(path(QStringLiteral("gas.dat"))), -1);
    QCOMPARE(library.count(), 2);
    QCOMPARE(library.load(path(QStringLiteral("absent.data"))), -1);
    QCOMPARE(library.count(), 2);
}

// Each file can be opened and read but yields no gas: lines with too few fields, no lines at all,
// 3 fragments announced with 1 given, an entry without a name or fragments, and an empty list.
void TestGasLibrary::fileWithoutGasesKeepsTheLibrary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("legacy text, no line a gas")
        << "gas.data" << QByteArray("not a gas line of any library\nshort\n");
    QTest::newRow("legacy text, empty") << "gas.data" << QByteArray();
    QTest::newRow("legacy text, fragments miscounted")
        << "gas.data" << QByteArray("N2|7727-37-9|N2|28.01|3|1000|28,1000000\n");
    QTest::newRow("library file, no valid entry")
        << "gas.json" << QByteArray(R"({"species":[{"title":"","spectrum":[]}],"version":1})");
    QTest::newRow("library file, no entry")
        << "gas.json" << QByteArray(R"({"species":[],"version":1})");
}

// A file that opens but gives no gas leaves the library's gases in place,
// so that a later save cannot write the library empty.
void TestGasLibrary::fileWithoutGasesKeepsTheLibrary()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    GasLibrary library;
    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);

    writeFile(path(name), content);
    // The result is 0 and not -1, so a caller can tell a file without gases from one that could
    // not be read.
    QCOMPARE(library.load(path(name)), 0);
    QCOMPARE(names(library), (QStringList {QStringLiteral("Nitrogen"), QStringLiteral("Argon")}));
    QCOMPARE(library.save(path(QStringLiteral("out.json"))), 2);
}

void TestGasLibrary::mergeRenamesAndComments()
{
    GasLibrary library;
    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);
    // Two entries clash with the Argon already loaded, one has no title and Helium is new. Version
    // 2 is accepted as well.
    writeFile(
        path(QStringLiteral("merge.json")),
        R"({"version":2,"species":[{"title":"Argon","cmt":"first","spectrum":[{"m":40,"i":1}]},)"
        R"({"title":"","spectrum":[{"m":4,"i":1}]},)"
        R"({"title":"Argon","spectrum":[{"m":40,"i":1}]},)"
        R"({"title":"Helium","spectrum":[{"m":4,"i":1000000}]}]})");

    MessageCapture capture;
    int count = -1;
    // The return value is an error code, 0 for success; the number of gases added comes back in
    // count. The entry without a title is skipped, so 3 of the 4 are added.
    QCOMPARE(library.importLibrary(path(QStringLiteral("merge.json")), count), 0);
    QCOMPARE(count, 3);
    // Names are checked against the gases added so far too: the first Argon of the file becomes
    // copy 1, so the second becomes copy 2.
    QCOMPARE(names(library),
             (QStringList {"Nitrogen", "Argon", "Argon copy 1", "Argon copy 2", "Helium"}));
    // The entry's own comment comes first, then the time of the import, then the note on the new
    // name. The time varies, so only its form is matched.
    static const QRegularExpression renamed(
        QStringLiteral("^first Imported on \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\. Renamed "
                       "due to name conflict\\.$"));
    QVERIFY2(renamed.match(library.speciesAt(2)->comment).hasMatch(),
             qPrintable(library.speciesAt(2)->comment));
    // Helium had no comment, so its text starts with the space that separates the two parts.
    QVERIFY(library.speciesAt(4)->comment.startsWith(QLatin1String(" Imported on ")));
    QVERIFY(!library.speciesAt(4)->comment.contains(QLatin1String("Renamed")));
    QVERIFY(MessageCapture::contains(
        QtInfoMsg,
        QStringLiteral("Library import: there exists a chemical species with a "
                       "same name. Argon is renamed to Argon copy 2")));
    QVERIFY(MessageCapture::contains(QtWarningMsg, QStringLiteral("Invalid library species")));
}

// Each way to fail has its own code, so a caller can tell a file that will not open from bad JSON,
// an empty object and a bad version.
void TestGasLibrary::mergeFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("code");

    QTest::newRow("missing") << QByteArray() << false << 201;
    QTest::newRow("not JSON") << QByteArray("species") << true << 204;
    QTest::newRow("empty object") << QByteArray("{}") << true << 206;
    QTest::newRow("version 0") << QByteArray(R"({"version":0,"species":[]})") << true << 203;
}

void TestGasLibrary::mergeFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, code);

    const QString file = path(QStringLiteral("merge-case.json"));
    QFile::remove(file);
    if (exists)
        writeFile(file, content);
    GasLibrary library;
    // Starts at -1, so the 0 checked below shows that the import sets the count on failure too.
    int count = -1;
    QCOMPARE(library.importLibrary(file, count), code);
    QCOMPARE(count, 0);
    QCOMPARE(library.count(), 0);
}

void TestGasLibrary::legacyImport()
{
    GasLibrary library;
    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);
    // Five records announced, four present: a water record, an Argon whose
    // masses line holds 0 and a non-number, a line without quotes (skipped
    // alone) and a record without masses.
    writeFile(path(QStringLiteral("old.dat")),
              "5\n"
              "  \"Water \"\"vapour\" (H2O)\n"
              "18 17 16\n"
              "100 23 1\n"
              "\"Argon\"\n"
              "0 28 x 32\n"
              "1 2 3\n"
              "no quotes here\n"
              "\"Empty\"\n"
              "0 x 1500\n"
              "5\n");
    MessageCapture capture;
    int count = -1;
    // Returns an error code like the other import; count has the 2 records that had usable masses.
    QCOMPARE(library.importLegacyLibrary(path(QStringLiteral("old.dat")), count), 0);
    QCOMPARE(count, 2);
    // The name is taken from within the quotes: the doubled quotes inside disappear and the text
    // after the last one is ignored.
    QCOMPARE(names(library), (QStringList {"Nitrogen", "Argon", "Water vapour", "Argon copy 1"}));

    const MassData *water = library.speciesAt(2);
    // Masses and intensities are sorted together, so 18 keeps its 100 although it moves from first
    // to last place.
    QCOMPARE(water->masses, (QList<int> {16, 17, 18}));
    QCOMPARE(water->intensities, (QList<double> {1, 23, 100}));
    // The principal mass is the one with the highest intensity, here 100 at mass 18.
    QCOMPARE(water->principalMass, 18);
    QCOMPARE(water->fragmentCount, 3);
    QCOMPARE(water->firstMass, 16);
    QCOMPARE(water->lastMass, 18);
    QVERIFY(water->comment.startsWith(QLatin1String("From legacy library. Imported on ")));

    const MassData *argon = library.speciesAt(3);
    // The 0 and the x are dropped before the intensities are assigned, so the first intensity goes
    // to 28 and the second to 32. The third is left over.
    QCOMPARE(argon->masses, (QList<int> {28, 32}));
    QCOMPARE(argon->intensities, (QList<double> {1, 2}));
    QVERIFY(argon->comment.endsWith(QLatin1String(". Renamed due to name conflict.")));
    QVERIFY(MessageCapture::contains(
        QtInfoMsg, QStringLiteral("Legacy library import: there exists a chemical species")));
    QVERIFY(MessageCapture::contains(QtWarningMsg, QStringLiteral("No intensity values for")));
}

// A missing file has a code of its own. A first line that gives no positive number of records, or
// no line at all, ends in the same code, even when a record follows.
void TestGasLibrary::legacyImportFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("code");

    QTest::newRow("missing") << QByteArray() << false << 200;
    QTest::newRow("count 0") << QByteArray("0\n\"A\"\n1\n1\n") << true << 206;
    QTest::newRow("count not a number") << QByteArray("many\n\"A\"\n1\n1\n") << true << 206;
    QTest::newRow("empty file") << QByteArray() << true << 206;
}

void TestGasLibrary::legacyImportFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, code);

    const QString file = path(QStringLiteral("case.dat"));
    QFile::remove(file);
    if (exists)
        writeFile(file, content);
    GasLibrary library;
    // Starts at -1 so that the expected 0 must come from the import.
    int count = -1;
    QCOMPARE(library.importLegacyLibrary(file, count), code);
    QCOMPARE(count, 0);
    QCOMPARE(library.count(), 0);
}

void TestGasLibrary::jcampDxImport()
{
    GasLibrary library;
    MessageCapture capture;
    QString lastName;
    // The same gas twice with an unreadable file in between: the bad file is reported but does not
    // stop the ones after it, and the second argon meets the first under its name.
    const QStringList files {fixture("argon.jdx"), fixture("nonpoints.jdx"), fixture("argon.jdx")};
    // Returns the number of gases added, and lastName receives the final name of the last one,
    // after renaming. An attenuation constant of 0 leaves the intensities unchanged.
    QCOMPARE(library.importJcampDx(files, 0.0, lastName), 2);
    QCOMPARE(lastName, QStringLiteral("ARGON copy 1"));
    QCOMPARE(names(library), (QStringList {"ARGON", "ARGON copy 1"}));
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("Failed to read file")));
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("Corrupted file error.")));
    const MassData *argon = library.speciesAt(0);
    QCOMPARE(argon->principalMass, 40);
    QCOMPARE(argon->normalized.value(40), 100.0);
    // Normalized values are percentages of the strongest peak: 1460 of 9999 gives about 14.6.
    QCOMPARE(argon->normalized.value(20), 1460 * 100.0 / 9999);
    QVERIFY(
        library.speciesAt(1)->comment.endsWith(QLatin1String(". Renamed due to name conflict.")));
    QVERIFY(library.speciesAt(1)->comment.startsWith(QLatin1String("From JDX. Imported on ")));

    // Attenuation happens on import.
    GasLibrary attenuated;
    QCOMPARE(attenuated.importJcampDx({fixture("argon.jdx")}, 0.05, lastName), 1);
    // Each intensity is multiplied by exp(-mass * constant). For mass 20 and 0.05 the exponent is
    // -1, so 1460 falls to about 537.
    QCOMPARE(attenuated.speciesAt(0)->intensities.at(0), 1460 * std::exp(-20 * 0.05));
}

void TestGasLibrary::principalMasses()
{
    // One entry for each rule: a title that equals another entry's formula, a mass above the limit
    // of 100, an entry without a title, and a gas with both title and formula.
    writeFile(path(QStringLiteral("pm.json")),
              R"({"version":1,"species":[{"title":"N2","spectrum":[{"m":28,"i":1000000}]},)"
              R"({"title":"Xenon","formula":"Xe","spectrum":[{"m":131,"i":1000000}]},)"
              R"({"title":"","formula":"Q","spectrum":[{"m":3,"i":1000000}]},)"
              R"({"title":"Nitrogen","formula":"N2","spectrum":[{"m":14,"i":1000000}]}]})");
    QMap<QString, int> map {{QStringLiteral("kept"), 7}};
    GasLibrary::readPrincipalMasses(path(QStringLiteral("pm.json")), 100, map);
    // A gas is entered under its title and its formula, and a later entry overwrites an earlier
    // one: N2 is first 28 by title, then 14 by the formula of Nitrogen. Xenon with mass 131 and
    // the untitled entry add nothing, and keys already in the map stay.
    QCOMPARE(map, (QMap<QString, int> {{"kept", 7}, {"N2", 14}, {"Nitrogen", 14}}));

    MessageCapture capture;
    writeFile(path(QStringLiteral("bad.json")), "[1,");
    GasLibrary::readPrincipalMasses(path(QStringLiteral("bad.json")), 100, map);
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("Failed to parse JSON file")));
    GasLibrary::readPrincipalMasses(path(QStringLiteral("none.json")), 100, map);
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("Failed to open file")));
    // Neither of the two failed reads has touched the map.
    QCOMPARE(map.size(), 3);
}

void TestGasLibrary::duplicateRemoveAndNames()
{
    GasLibrary library;
    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);
    // A short name makes the copy names below easier to follow.
    library.speciesAt(0)->name = QStringLiteral("N2");

    // A copy goes directly behind its original, and the return value is its index. The second copy
    // of N2 therefore pushes the first one from index 1 to 2.
    QCOMPARE(library.duplicateSpecies(0), 1);
    QCOMPARE(library.duplicateSpecies(0), 1);
    QCOMPARE(library.duplicateSpecies(3), 4);
    // With five gases the highest index is 4; an index outside the range gives -1 and adds
    // nothing.
    QCOMPARE(library.duplicateSpecies(5), -1);
    QCOMPARE(library.duplicateSpecies(-1), -1);
    // The first duplicate is named "copy" without a number and the next one "copy 1", while a
    // renaming import starts at "copy 1".
    QCOMPARE(names(library), (QStringList {"N2", "N2 copy 1", "N2 copy", "Argon", "Argon copy"}));
    QCOMPARE(library.speciesAt(2)->masses, library.speciesAt(0)->masses);
    QCOMPARE(library.uniqueCopyName(QStringLiteral("N2")), QStringLiteral("N2 copy 2"));

    // The search respects case unless told otherwise.
    QCOMPARE(library.indexOf(QStringLiteral("argon")), -1);
    QCOMPARE(library.indexOf(QStringLiteral("argon"), Qt::CaseInsensitive), 3);
    QCOMPARE(library.findSpecies(QStringLiteral("Argon copy")), library.speciesAt(4));
    QVERIFY(!library.findSpecies(QStringLiteral("Neon")));
    QVERIFY(!library.speciesAt(5));

    // A removed record stays readable for the caller that just took it out.
    const MassData *removed = library.speciesAt(3);
    QVERIFY(library.removeSpecies(3));
    // Four gases are left after the removal, so index 4, valid a moment ago, is now out of range.
    QVERIFY(!library.removeSpecies(4));
    QVERIFY(!library.removeSpecies(-1));
    QCOMPARE(removed->name, QStringLiteral("Argon"));
    QCOMPARE(library.count(), 4);
}

void TestGasLibrary::normalizeAll()
{
    GasLibrary library;
    writeFile(path(QStringLiteral("in.json")), twoSpecies);
    QCOMPARE(library.load(path(QStringLiteral("in.json"))), 2);
    library.speciesAt(0)->intensities = {0.5, 2.0};
    // No intensity is above zero, so there is nothing to scale by and the values must stay as they
    // are.
    library.speciesAt(1)->intensities = {0.0, -1.0};
    library.normalizeAll();
    // Divided by the largest value, 2.0, the pair becomes 0.25 and 1.0.
    QCOMPARE(library.speciesAt(0)->intensities, (QList<double> {0.25, 1.0}));
    QCOMPARE(library.speciesAt(1)->intensities, (QList<double> {0.0, -1.0}));
    QCOMPARE(library.speciesAt(0)->principalMass, 28);
}

void TestGasLibrary::defaultFileInstalledOnce()
{
    const QString target = GasLibrary::defaultFilePath();
    QCOMPARE(target, appDataDir() + QStringLiteral("/gaslib.json"));
    QFile::remove(target);
    // The whole data folder goes too, so the installation has to create it before it can copy the
    // file. If the folder is already absent, nothing needs removing.
    QVERIFY(!QFileInfo::exists(appDataDir()) || QDir(appDataDir()).removeRecursively());

    GasLibrary::installDefaultFile();
    // The shipped file is expected next to the test program.
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/gaslib.json");
    QCOMPARE(readFile(target), readFile(shipped));

    // The shipped file is a library as the program writes it.
    GasLibrary library(target);
    QVERIFY(library.load() >= 10);
    QVERIFY(library.findSpecies(QStringLiteral("Nitrogen")));
    QCOMPARE(library.findSpecies(QStringLiteral("Nitrogen"))->principalMass, 28);
    // Loading and saving the shipped file must give identical bytes, so it has to be kept in the
    // exact form that save() writes, including key order and rounding.
    QCOMPARE(library.save(path(QStringLiteral("resaved.json"))), library.count());
    QCOMPARE(readFile(path(QStringLiteral("resaved.json"))), readFile(shipped));

    // The text is not even a library, which shows that an existing file is left alone whatever it
    // contains.
    writeFile(target, "edited by the user");
    GasLibrary::installDefaultFile();
    QCOMPARE(readFile(target), QByteArray("edited by the user"));
}

// Only a QCoreApplication is created, so these tests run without a display and must not use
// widgets.
QTEST_GUILESS_MAIN(TestGasLibrary)
#include "tst_gaslibrary.moc"
