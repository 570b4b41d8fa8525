/*
 * Checks how a MassData record is filled from library JSON, from old pipe-separated text lines and
 * from JCAMP-DX files, how it is written back to JSON, and how its fragment lists are edited and
 * scaled. The table-driven tests pair a _data function, which supplies inputs and expected fields,
 * with a test that runs one call on a fresh record and compares the result. The readers differ in
 * what they leave behind: library JSON sorts the masses and sets the principal mass, an old text
 * line keeps its own order and leaves the principal mass at 0, and a JCAMP-DX file also leaves the
 * percent map empty. Log texts are looked up through a MessageCapture created before the call that
 * logs.
 */
#include "GasLibFixtures.h"
#include "common/MessageCapture.h"
#include "gaslibrary/MassData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

#include <cmath>

using IntList = QList<int>;
using DoubleList = QList<double>;
using NormalizedMap = QMap<int, double>;

namespace {

// Malformed JSON, or JSON whose top level is not an object, comes back as an empty object and
// raises no error. A typo in a test row therefore shows up as an entry without a title, not as a
// parse failure.
QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Fills the raw fields directly and leaves principalMass and normalized untouched until a method
// under test computes them. The first and last mass are taken from the ends of the list, so
// callers pass the masses in ascending order, with one intensity for each mass.
MassData withFragments(const IntList &masses, const DoubleList &intensities)
{
    MassData record;
    record.name = QStringLiteral("Test gas");
    record.masses = masses;
    record.intensities = intensities;
    record.fragmentCount = int(masses.size());
    record.firstMass = masses.isEmpty() ? 0 : masses.first();
    record.lastMass = masses.isEmpty() ? 0 : masses.last();
    return record;
}

} // namespace

// The alias is needed here because a macro argument is split at commas: QMap<int, double> written
// out would reach the macro as two arguments.
Q_DECLARE_METATYPE(NormalizedMap)

class TestMassData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void libraryEntries_data();
    void libraryEntries();
    void invalidEntriesKeepRestAndLog_data();
    void invalidEntriesKeepRestAndLog();
    void entryWritten_data();
    void entryWritten();
    void legacyLines_data();
    void legacyLines();
    void jcampDx_data();
    void jcampDx();
    void jcampDxMissingFileAndComment();
    void renormalizeAttenuates();
    void editingKeepsOrderAndRange();
    void normalizeIntensities_data();
    void normalizeIntensities();
    void hasPeakAt_data();
    void hasPeakAt();
    void copiesAreIndependent();
};

// Intensities in the JSON are whole millionths, so 250000 reads as 0.25. The normalized map holds
// percentages of the largest intensity, keyed by mass.
void TestMassData::libraryEntries_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<IntList>("masses");
    QTest::addColumn<DoubleList>("intensities");
    QTest::addColumn<int>("principal");
    QTest::addColumn<NormalizedMap>("normalized");

    // Mass 28 comes twice, first with 500000 and then with 250000. The second value replaces the
    // first, no second fragment is added, and the list comes out in ascending order although 28
    // was read first.
    QTest::newRow("repeated mass keeps the last")
        << QByteArray(R"({"title":"N2","spectrum":[{"m":28,"i":500000},{"m":14,"i":1000000},)"
                      R"({"m":28,"i":250000}]})")
        << IntList {14, 28} << DoubleList {1.0, 0.25} << 14
        << NormalizedMap {{14, 100.0}, {28, 25.0}};
    // Only the last two fragments survive. The others are not an object, lack a mass, have a mass
    // that is fractional or a string, or lie outside 1 to 1000. The limit itself, 1000, is
    // accepted. With 0.8 as the largest value, 0.4 becomes 0.4 / 0.8 * 100 = 50.
    QTest::newRow("skipped fragments")
        << QByteArray(R"({"title":"X","spectrum":[5,{},{"m":0,"i":1},{"m":-3,"i":1},{"i":7},)"
                      R"({"m":2.5,"i":9},{"m":"4","i":9},{"m":1001,"i":1000000},)"
                      R"({"m":1000,"i":400000},{"m":3,"i":800000}]})")
        << IntList {3, 1000} << DoubleList {0.8, 0.4} << 3
        << NormalizedMap {{3, 100.0}, {1000, 50.0}};
    // A bad intensity does not drop the fragment as a bad mass does. Masses 2 and 4 stay in the
    // list with 0, and 0.5 is not rounded to a millionth.
    QTest::newRow("intensity missing or not integral reads 0")
        << QByteArray(R"({"title":"X","spectrum":[{"m":2},{"m":4,"i":0.5},{"m":6,"i":1000000}]})")
        << IntList {2, 4, 6} << DoubleList {0.0, 0.0, 1.0} << 6
        << NormalizedMap {{2, 0.0}, {4, 0.0}, {6, 100.0}};
    // Both peaks are equal, and 4 wins because it stands first in the JSON, even though 2 comes
    // first in the sorted list. Picking the principal peak after sorting would give 2.
    QTest::newRow("first of the largest wins")
        << QByteArray(R"({"title":"X","spectrum":[{"m":4,"i":1000000},{"m":2,"i":1000000}]})")
        << IntList {2, 4} << DoubleList {1.0, 1.0} << 4 << NormalizedMap {{2, 100.0}, {4, 100.0}};
    // With a largest value of 0 there is nothing to divide by: the principal mass stays 0 and the
    // percentage is 0, not NaN.
    QTest::newRow("no positive intensity")
        << QByteArray(R"({"title":"X","spectrum":[{"m":2,"i":0}]})") << IntList {2}
        << DoubleList {0.0} << 0 << NormalizedMap {{2, 0.0}};
}

void TestMassData::libraryEntries()
{
    QFETCH(QByteArray, json);
    QFETCH(IntList, masses);
    QFETCH(DoubleList, intensities);
    QFETCH(int, principal);
    QFETCH(NormalizedMap, normalized);

    MassData record;
    QCOMPARE(record.fromJson(parseObject(json)), 0);
    QCOMPARE(record.masses, masses);
    QCOMPARE(record.intensities, intensities);
    QCOMPARE(record.principalMass, principal);
    QCOMPARE(record.normalized, normalized);
    QCOMPARE(record.fragmentCount, masses.size());
    // Reading the ends needs a non-empty list, so a row without valid fragments belongs in the
    // invalid-entry test instead.
    QCOMPARE(record.firstMass, masses.first());
    QCOMPARE(record.lastMass, masses.last());
    // Absent keys take their defaults.
    QCOMPARE(record.mw, 0.0);
    QCOMPARE(record.senFactor, 1.0);
    QCOMPARE(record.prFactor, 1.0);
    QVERIFY(record.cas.isEmpty());
}

// The start of the warning also steers the test: rows expecting "Invalid" additionally check that
// the record's old comment survives.
void TestMassData::invalidEntriesKeepRestAndLog_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("warning");

    QTest::newRow("no title") << QByteArray(R"({"mw":4,"cas":"c","spectrum":[{"m":4,"i":1}]})")
                              << QStringLiteral("Invalid library species");
    QTest::newRow("empty title") << QByteArray(
        R"({"title":"","cas":"c","spectrum":[{"m":4,"i":1}]})")
                                 << QStringLiteral("Invalid library species");
    QTest::newRow("no spectrum") << QByteArray(R"({"title":"He","cas":"c"})")
                                 << QStringLiteral("Empty library spectrum");
    // Masses 0 and 2000 are both out of range, so a spectrum that is present but has no usable
    // fragment is reported like a missing one.
    QTest::newRow("only invalid fragments")
        << QByteArray(R"({"title":"He","spectrum":[{"m":0,"i":1},{"m":2000,"i":1}]})")
        << QStringLiteral("Empty library spectrum");
}

void TestMassData::invalidEntriesKeepRestAndLog()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, warning);

    // The capture has to exist before fromJson runs, because the warning is logged during that
    // call. The lookups below are static and do not mention the object.
    MessageCapture capture;
    MassData record;
    // A value set beforehand makes it visible whether a rejected entry overwrites the record.
    record.comment = QStringLiteral("before");
    QCOMPARE(record.fromJson(parseObject(json)), 204);
    QVERIFY(MessageCapture::contains(QtWarningMsg, warning));
    // The entry's JSON follows the text in the log.
    QVERIFY(MessageCapture::contains(QtWarningMsg, QStringLiteral("\"spectrum\""))
            || !json.contains("spectrum"));
    if (warning.startsWith(QLatin1String("Invalid")))
        QCOMPARE(record.comment, QStringLiteral("before"));
}

// Writing multiplies by a million and rounds to the nearest whole number: 0.0000004 gives 0.4 and
// becomes 0, while 0.0000005 gives 0.5 and becomes 1.
void TestMassData::entryWritten_data()
{
    QTest::addColumn<double>("intensity");
    QTest::addColumn<qint64>("millionths");

    QTest::newRow("one") << 1.0 << qint64(1000000);
    QTest::newRow("below half a millionth") << 0.0000004 << qint64(0);
    QTest::newRow("half a millionth") << 0.0000005 << qint64(1);
    QTest::newRow("a quarter") << 0.25 << qint64(250000);
}

void TestMassData::entryWritten()
{
    QFETCH(double, intensity);
    QFETCH(qint64, millionths);

    MassData record = withFragments({28}, {intensity});
    // The name and the CAS number are trimmed on writing, so a name of blanks is written as an
    // empty title. The comment keeps its blanks.
    record.name = QStringLiteral("   ");
    record.cas = QStringLiteral(" 7727-37-9 ");
    record.comment = QStringLiteral(" as is ");
    QJsonObject entry;
    record.toJson(entry);
    QCOMPARE(entry.value(QLatin1String("title")).toString(), QString());
    QCOMPARE(entry.value(QLatin1String("cas")).toString(), QStringLiteral("7727-37-9"));
    QCOMPARE(entry.value(QLatin1String("cmt")).toString(), QStringLiteral(" as is "));
    // A missing array or element turns into an empty object along this chain, so a wrong layout
    // ends in a failed comparison, not in a crash.
    const QJsonObject fragment = entry.value(QLatin1String("spectrum")).toArray().at(0).toObject();
    // The default of -1 separates a missing or fractional value from a 0 that was really written,
    // which the second row expects.
    QCOMPARE(fragment.value(QLatin1String("i")).toInteger(-1), millionths);
    QCOMPARE(fragment.value(QLatin1String("m")).toInt(), 28);

    // A title of blanks is not empty, so it reads back.
    MassData blank;
    QCOMPARE(blank.fromJson(parseObject(R"({"title":"  ","spectrum":[{"m":1,"i":5}]})")), 0);
    QCOMPARE(blank.name, QStringLiteral("  "));
}

// The fifth field is the number of fragments, the sixth the sensitivity factor in thousandths (500
// reads as 0.5), and the rest are "mass,millionths" pairs. A line that is refused leaves a
// fragment count of -1 and a factor of 1.
void TestMassData::legacyLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("fragmentCount");
    QTest::addColumn<IntList>("masses");
    QTest::addColumn<DoubleList>("intensities");
    QTest::addColumn<double>("senFactor");
    QTest::addColumn<NormalizedMap>("normalized");

    // This row and the next both have four fields. This one is also very short, while the next is
    // 31 characters long and so tests the field count by itself.
    QTest::newRow("19 bytes") << QStringLiteral("H2|1333-74-0|H2|2.0") << -1 << IntList {}
                              << DoubleList {} << 1.0 << NormalizedMap {};
    QTest::newRow("fewer than six fields")
        << QStringLiteral("Hydrogen gas|1333-74-0|H2|2.016") << -1 << IntList {} << DoubleList {}
        << 1.0 << NormalizedMap {};
    QTest::newRow("one fragment") << QStringLiteral("H2|1333-74-0|H2|2.016|1|1000|2,1000000") << 1
                                  << IntList {2} << DoubleList {1.0} << 1.0
                                  << NormalizedMap {{2, 100.0}};
    // Unlike library JSON, the lists keep the order 28, 14; only the normalized map is ordered by
    // mass. The blanks around the numbers do not disturb their reading.
    QTest::newRow("file order kept")
        << QStringLiteral(" Nitrogen | 7727-37-9 | N2 | 28.01 | 2 | 500 |28,1000000|14,250000") << 2
        << IntList {28, 14} << DoubleList {1.0, 0.25} << 0.5
        << NormalizedMap {{14, 25.0}, {28, 100.0}};
    // Two fragments are declared and one is listed. The declared count of 2 stays, although both
    // lists are empty, so fragmentCount need not equal the list size after this reader.
    QTest::newRow("count mismatch leaves no fragments")
        << QStringLiteral("N2|7727-37-9|N2|28.01|2|1000|28,1000000") << 2 << IntList {}
        << DoubleList {} << 1.0 << NormalizedMap {};
    QTest::newRow("fragment without comma")
        << QStringLiteral("N2|7727-37-9|N2|28.01|2|1000|28,500000|14") << 2 << IntList {28, 14}
        << DoubleList {0.5, 0.0} << 1.0 << NormalizedMap {{14, 0.0}, {28, 100.0}};
    // Both listed pairs match the declared 2, so the line is accepted. Mass 1200 is then dropped
    // and the count falls to 1.
    QTest::newRow("mass out of range skipped")
        << QStringLiteral("Xe|7440-63-3|Xe|131.29|2|2870|132,1000000|1200,500000") << 1
        << IntList {132} << DoubleList {1.0} << 2.87 << NormalizedMap {{132, 100.0}};
}

void TestMassData::legacyLines()
{
    QFETCH(QString, line);
    QFETCH(int, fragmentCount);
    QFETCH(IntList, masses);
    QFETCH(DoubleList, intensities);
    QFETCH(double, senFactor);
    QFETCH(NormalizedMap, normalized);

    QString text = line + QStringLiteral("\nnext line\n");
    // The stream reads from the string itself, so text must outlive it.
    QTextStream stream(&text);
    MassData record;
    record.readLegacyLine(stream);
    QCOMPARE(record.fragmentCount, fragmentCount);
    QCOMPARE(record.masses, masses);
    QCOMPARE(record.intensities, intensities);
    QCOMPARE(record.senFactor, senFactor);
    QCOMPARE(record.normalized, normalized);
    // The reader fills the percentages but not the principal mass, even when there is a clear
    // largest peak.
    QCOMPARE(record.principalMass, 0);
    // Exactly one line is consumed, also when it is refused; otherwise a caller reading line after
    // line would lose its place.
    QCOMPARE(stream.readLine(), QStringLiteral("next line"));
    if (!masses.isEmpty()) {
        // The list may be unsorted, as in the 28, 14 row, so its ends cannot stand for the lowest
        // and highest mass.
        QCOMPARE(record.firstMass, *std::min_element(masses.cbegin(), masses.cend()));
        QCOMPARE(record.lastMass, *std::max_element(masses.cbegin(), masses.cend()));
    }
}

// Code 0 means success. Intensities stay as the file gives them, such as 9999 for the largest
// peak, and are not scaled to 1.
void TestMassData::jcampDx_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("firstMass");
    QTest::addColumn<int>("lastMass");
    QTest::addColumn<int>("fragmentCount");
    QTest::addColumn<IntList>("masses");
    QTest::addColumn<DoubleList>("intensities");

    const IntList argonMasses {20, 36, 40};
    const DoubleList argonIntensities {1460, 33, 9999};
    QTest::newRow("peak table") << fixture("argon.jdx") << 0 << "ARGON" << 20 << 40 << 3
                                << argonMasses << argonIntensities;
    QTest::newRow("table ends at end of file")
        << fixture("noend.jdx") << 0 << "ARGON" << 20 << 40 << 3 << argonMasses << argonIntensities;
    // The first and last mass stay 0 here, yet the peak table is still read in full.
    QTest::newRow("decimal mass labels") << fixture("decimals.jdx") << 0 << "ARGON" << 0 << 0 << 3
                                         << argonMasses << argonIntensities;
    QTest::newRow("masses out of range skipped") << fixture("badmass.jdx") << 0 << "ARGON" << 20
                                                 << 40 << 3 << argonMasses << argonIntensities;
    QTest::newRow("title not found") << fixture("notfound.jdx") << 206 << QString() << 0 << 0 << 0
                                     << IntList {} << DoubleList {};
    // Code 205 drops the peaks but keeps what was read before them: the name, the mass range and
    // the point count remain in the record.
    QTest::newRow("more pairs than points") << fixture("badcount.jdx") << 205 << "ARGON" << 20 << 40
                                            << 3 << IntList {} << DoubleList {};
    QTest::newRow("semicolon pair") << fixture("semicolon.jdx") << 205 << "ARGON" << 20 << 40 << 3
                                    << IntList {} << DoubleList {};
    QTest::newRow("no point count") << fixture("nonpoints.jdx") << 205 << "ARGON" << 20 << 40 << 0
                                    << IntList {} << DoubleList {};
}

void TestMassData::jcampDx()
{
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(int, firstMass);
    QFETCH(int, lastMass);
    QFETCH(int, fragmentCount);
    QFETCH(IntList, masses);
    QFETCH(DoubleList, intensities);

    MassData record;
    QCOMPARE(record.readJcampDx(file), code);
    QCOMPARE(record.name, name);
    QCOMPARE(record.firstMass, firstMass);
    QCOMPARE(record.lastMass, lastMass);
    QCOMPARE(record.fragmentCount, fragmentCount);
    QCOMPARE(record.masses, masses);
    QCOMPARE(record.intensities, intensities);
    if (code == 0) {
        // The later "##CAS" label wins; the scale and the principal peak are the caller's.
        QCOMPARE(record.cas, QStringLiteral("7440-37-1"));
        QCOMPARE(record.formula, QStringLiteral("Ar"));
        QCOMPARE(record.mw, 39.948);
        QCOMPARE(record.principalMass, 0);
        QVERIFY(record.normalized.isEmpty());
    }
}

void TestMassData::jcampDxMissingFileAndComment()
{
    MassData record;
    QCOMPARE(record.readJcampDx(fixture("absent.jdx")), 200);

    // The same record is used again after the failed call, so a missing file must not prevent a
    // later read.
    QCOMPARE(record.readJcampDx(fixture("oddlabels.jdx")), 0);
    QCOMPARE(record.name, QStringLiteral("NITROGEN"));
    QCOMPARE(record.formula, QString());
    QCOMPARE(record.mw, 0.0);
    // The import time changes with each run, so the comment is matched by its shape and not
    // compared with a fixed text.
    static const QRegularExpression comment(
        QStringLiteral("^From JDX\\. Imported on \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.$"));
    QVERIFY2(comment.match(record.comment).hasMatch(), qPrintable(record.comment));
}

// Each intensity is multiplied by exp(-factor * mass). With 0.02, mass 2 keeps exp(-0.04), about
// 0.961, and mass 28 keeps exp(-0.56), about 0.571. Two equal peaks thus become unequal: 2 is the
// principal mass, and 28 stands at about 59.5 percent.
void TestMassData::renormalizeAttenuates()
{
    MassData record = withFragments({2, 28}, {1.0, 1.0});
    record.renormalize(0.02);
    QCOMPARE(record.intensities, (DoubleList {std::exp(-0.04), std::exp(-0.56)}));
    QCOMPARE(record.principalMass, 2);
    QCOMPARE(record.normalized.value(2), 100.0);
    QCOMPARE(record.normalized.value(28), std::exp(-0.56) * 100.0 / std::exp(-0.04));

    MessageCapture capture;
    MassData empty;
    empty.renormalize(0.0);
    QCOMPARE(empty.principalMass, 0);
    QVERIFY(MessageCapture::contains(
        QtCriticalMsg, QStringLiteral("Pricipal mass peak intensity is not a positive value")));
}

void TestMassData::editingKeepsOrderAndRange()
{
    MassData record = withFragments({14, 28}, {0.1, 1.0});
    // A factor of 0 multiplies by exp(0) = 1, so the intensities stay as they are while the
    // principal mass and the percentages are computed.
    record.renormalize(0.0);

    // The new mass is inserted between 14 and 28, in both lists at the same index. Its 2.0 is now
    // the largest value, so 28 drops from 100 to 1.0 / 2.0 * 100 = 50 percent.
    record.addFragment(20, 2.0);
    QCOMPARE(record.masses, (IntList {14, 20, 28}));
    QCOMPARE(record.intensities, (DoubleList {0.1, 2.0, 1.0}));
    QCOMPARE(record.fragmentCount, 3);
    QCOMPARE(record.principalMass, 20);
    QCOMPARE(record.normalized.value(28), 50.0);

    record.addFragment(20, 9.0); // present: nothing changes, not even the intensity
    record.addFragment(44, 0.5);
    record.addFragment(2, 0.5);
    QCOMPARE(record.masses, (IntList {2, 14, 20, 28, 44}));
    QCOMPARE(record.intensities.at(2), 2.0);
    QCOMPARE(record.firstMass, 2);
    QCOMPARE(record.lastMass, 44);
    QCOMPARE(record.fragmentCount, 5);

    record.setFragmentIntensity(28, 4.0);
    // Setting the intensity of an absent mass adds no fragment. If it did, 8.0 would make 99 the
    // principal mass.
    record.setFragmentIntensity(99, 8.0);
    QCOMPARE(record.principalMass, 28);
    QCOMPARE(record.masses.size(), 5);

    // Removing an absent mass changes nothing. Removing 2 and 44, the two ends, pulls the range
    // back to 14 and 28.
    record.removeFragment(99);
    record.removeFragment(2);
    record.removeFragment(44);
    QCOMPARE(record.firstMass, 14);
    QCOMPARE(record.lastMass, 28);
    QCOMPARE(record.fragmentCount, 3);

    // The last removal leaves no peak to scale by. The record returns to zeros and an empty map,
    // and a critical message is logged.
    MessageCapture capture;
    record.removeFragment(14);
    record.removeFragment(20);
    record.removeFragment(28);
    QCOMPARE(record.fragmentCount, 0);
    QCOMPARE(record.firstMass, 0);
    QCOMPARE(record.lastMass, 0);
    QVERIFY(record.normalized.isEmpty());
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("not a positive value")));
}

// Values are divided by the largest: 0.5, 2, 1 become 0.25, 1, 0.5. The smallest value is not
// subtracted when it is positive, or the equal pair would end at 0. Zeros stay zeros because there
// is nothing to divide by.
void TestMassData::normalizeIntensities_data()
{
    QTest::addColumn<DoubleList>("before");
    QTest::addColumn<DoubleList>("after");

    QTest::newRow("negative lifted to 0") << DoubleList {-1, 3} << DoubleList {0, 1};
    QTest::newRow("equal") << DoubleList {2, 2} << DoubleList {1, 1};
    QTest::newRow("zeros") << DoubleList {0, 0} << DoubleList {0, 0};
    QTest::newRow("scaled") << DoubleList {0.5, 2, 1} << DoubleList {0.25, 1, 0.5};
    QTest::newRow("none") << DoubleList {} << DoubleList {};
}

void TestMassData::normalizeIntensities()
{
    QFETCH(DoubleList, before);
    QFETCH(DoubleList, after);

    IntList masses;
    for (int i = 0; i < before.size(); ++i)
        masses.append(10 + i);
    MassData record = withFragments(masses, before);
    record.normalizeIntensities();
    QCOMPARE(record.intensities, after);
    // Comparing with 1.0 exactly works because the largest value is divided by itself. The rows of
    // zeros and of no values have no such peak and skip this check.
    if (!after.isEmpty() && after.contains(1.0))
        QCOMPARE(record.normalized.value(record.principalMass), 100.0);
}

void TestMassData::hasPeakAt_data()
{
    QTest::addColumn<double>("at28");
    QTest::addColumn<int>("mass");
    QTest::addColumn<bool>("peak");

    QTest::newRow("strong enough") << 0.9 << 28 << true;
    QTest::newRow("too weak") << 0.7 << 28 << false;
    QTest::newRow("not a fragment") << 0.9 << 29 << false;
    QTest::newRow("alone in its window") << 0.9 << 40 << true;
}

void TestMassData::hasPeakAt()
{
    QFETCH(double, at28);
    QFETCH(int, mass);
    QFETCH(bool, peak);

    MassData record = withFragments({26, 27, 28, 32, 40}, {0.1, 0.2, at28, 1.0, 5.0});
    QCOMPARE(record.hasPeakAt(mass, 6, 0.8), peak);

    MessageCapture capture;
    // Five masses now face four intensities. The answer must be false even in the rows where 28
    // was strong enough, and the mismatch is logged as critical.
    record.intensities.removeLast();
    QVERIFY(!record.hasPeakAt(28, 6, 0.8));
    QVERIFY(MessageCapture::contains(QtCriticalMsg,
                                     QStringLiteral("Intensities size not equal Masses size")));
}

void TestMassData::copiesAreIndependent()
{
    MassData record = withFragments({2}, {1.0});
    record.color = Qt::red;
    record.partialPressure = 3e-9;
    // Qt lists share their data after a copy until one side changes, so the edit below has to
    // detach the copy and leave the source with its single mass.
    MassData copy = record;
    QCOMPARE(copy.color, QColor(Qt::red));
    QCOMPARE(copy.partialPressure, 3e-9);
    copy.addFragment(4, 0.5);
    QCOMPARE(record.masses, IntList {2});
}

// QColor is a plain value type, so no GUI application is needed and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestMassData)
#include "tst_massdata.moc"
