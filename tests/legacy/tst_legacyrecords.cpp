// The head, units and spectral configuration records: a written stream read
// member by member and stored again byte for byte, and each record's rules.

#include "LegacyWriter.h"
#include "RecordFields.h"

#include "AnalogData.h"
#include "Archive.h"
#include "Head.h"
#include "MfcConstants.h"
#include "ProgramSettings.h"
#include "Profile.h"
#include "Units.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace LegacyTest;

namespace {
// Gives the index of the first byte that differs, 2 for "abc" and "abd". If one array begins with
// the other, it gives the shorter length, and for equal arrays their length.
qsizetype firstDifference(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return n;
}

// A stream of one head (index 2), one units record (index 4) and, when given,
// one spectral configuration.
QByteArray recordStream(const QList<Field> &head, const QList<Field> &units,
                        const QList<Field> &analog = {})
{
    // The order fixes the indices, since each class and each object takes the next number. The
    // units record refers back to the head, so the head has to come first.
    StreamWriter w;
    w.beginObject("CHead");
    w.fields(head);
    w.beginObject("CUnits");
    w.fields(units);
    // With an empty list not even a class header is written, so the stream ends after the units
    // record.
    if (!analog.isEmpty()) {
        w.beginObject("CAnalogData");
        w.fields(analog);
    }
    return w.bytes;
}

// These must agree with the order of writing in recordStream: the head class is 1, the head 2, the
// units class 3 and the units record 4.
constexpr quint32 headIndex = 2;
constexpr quint32 unitsIndex = 4;

// Keeps the archive together with the records read from it. The pointers stay null until read has
// got that far, so after an exception the later ones are still null.
struct ReadRecords
{
    explicit ReadRecords(const QByteArray &bytes) : ar(bytes) { }
    CArchive ar;
    CHead *head = nullptr;
    CUnits *units = nullptr;
    CAnalogData *analog = nullptr;

    // Reads in the order in which recordStream writes. Pass true only for a stream that holds a
    // spectral configuration; otherwise the third read runs past the end and throws.
    void read(bool withAnalog)
    {
        head = static_cast<CHead *>(ar.ReadObject(&CHead::runtimeClass));
        units = static_cast<CUnits *>(ar.ReadObject(&CUnits::runtimeClass));
        if (withAnalog)
            analog = static_cast<CAnalogData *>(ar.ReadObject(&CAnalogData::runtimeClass));
    }
};

// Gives whole numbers and floats alike as double, so one column of expected values serves all
// rows. Widening a float is exact, and the rows write double(1e-5f) to match it; a plain 1e-5
// would be a slightly different number.
double headMember(CHead *h, const QByteArray &member)
{
    if (member == "totPresSensFactor")
        return h->totPresSensFactor;
    if (member == "partPresSensFactor")
        return h->partPresSensFactor;
    if (member == "operatingMode")
        return h->operatingMode;
    if (member == "ecuType")
        return h->ecuType;
    if (member == "simulatedFloat")
        return h->simulatedFloat;
    if (member == "simulatedInt")
        return h->simulatedInt;
    if (member == "comPortNumber")
        return h->comPortNumber;
    // A wrong member name in a row is a mistake in the test itself and ends the run, so that it
    // cannot pass as some default value.
    qFatal("unknown member");
}
} // namespace

class TestLegacyRecords : public QObject
{
    Q_OBJECT

private slots:
    void streamReadsAndStoresExactly();

    void headLoadRules_data();
    void headLoadRules();
    void newHeadStoredAndRead();
    void scanTimes_data();
    void scanTimes();
    void sensitivityLimits_data();
    void sensitivityLimits();
    void massAndResolutionLimits_data();
    void massAndResolutionLimits();
    void statusText();
    void simulatedHeadProfile_data();
    void simulatedHeadProfile();
    void headException();

    void unitsLoadRepairs_data();
    void unitsLoadRepairs();
    void unitsHeadReference_data();
    void unitsHeadReference();
    void unitChanges_data();
    void unitChanges();
    void unitsTextAndScaleFactors();
    void unitsConversions();

    void analogDefaults_data();
    void analogDefaults();
    void massAxisTicks_data();
    void massAxisTicks();
    void analogLoadNormalisations_data();
    void analogLoadNormalisations();
    void analogTextCuts_data();
    void analogTextCuts();
    void analogUnitsChangedAndScanTime();
    void analogClone();
    void analogCemFlags_data();
    void analogCemFlags();
};

// Covers a plain head, a simulated head, one units record and five configurations in one stream:
// each is compared member by member, then all are stored and compared byte by byte.
void TestLegacyRecords::streamReadsAndStoresExactly()
{
    const SampleStream s = sampleStream();
    CArchive ar(s.bytes);
    auto *head = dynamic_cast<CHead *>(ar.ReadObject(&CHead::runtimeClass));
    // Asking for a CHead accepts a class derived from it, so the simulated head is read through
    // the same call; the dynamic_cast shows which class was really created.
    auto *dummy = dynamic_cast<CRGADummyHead *>(ar.ReadObject(&CHead::runtimeClass));
    auto *units = dynamic_cast<CUnits *>(ar.ReadObject(&CUnits::runtimeClass));
    QVERIFY(head && dummy && units);
    // The first object must be a plain head. The cast alone would not show that, as a simulated
    // head passes it too.
    QCOMPARE(head->GetRuntimeClass(), &CHead::runtimeClass);
    QList<CAnalogData *> analog;
    for (int i = 0; i < 5; ++i) {
        analog << dynamic_cast<CAnalogData *>(ar.ReadObject(&CAnalogData::runtimeClass));
        QVERIFY(analog.last());
    }
    // Bytes left over would mean that some record reads fewer members than were written.
    QCOMPARE(ar.bytesLeft(), 0);

    // The stream names an object by its index and memory by its address. This list translates
    // between them so that reference members can be compared with the numbers written.
    const ObjectIndices indices = {{head, s.headIndex}, {dummy, s.dummyHeadIndex}, {units, s.unitsIndex}};
    compareFields(fieldsOf(*head), s.head, "head");
    compareFields(fieldsOf(*dummy), s.dummyHead, "simulated head");
    compareFields(fieldsOf(*units, indices), s.units, "units");
    for (int i = 0; i < 5; ++i)
        compareFields(fieldsOf(*analog[i], indices), s.analog[i], "spectral configuration");
    // A failure within compareFields returns from that helper only. Without this check the test
    // would go on and add a less telling message about stored bytes.
    if (QTest::currentTestFailed())
        return;
    // The configurations share the one units record and head.
    QCOMPARE(units->head, head);
    for (CAnalogData *a : analog) {
        QCOMPARE(a->units, units);
        QCOMPARE(a->head, head);
    }

    // The objects must be stored in the order in which they were read: an object gets its index
    // when it is first written, and another order would change the references and so the bytes.
    CArchive out;
    out.WriteObject(head);
    out.WriteObject(dummy);
    out.WriteObject(units);
    for (CAnalogData *a : analog)
        out.WriteObject(a);
    QVERIFY2(out.storedBytes() == s.bytes,
             qPrintable(QStringLiteral("stored bytes differ from byte %1 (%2 stored, %3 written)")
                            .arg(firstDifference(out.storedBytes(), s.bytes))
                            .arg(out.storedBytes().size())
                            .arg(s.bytes.size())));
}

// Each row changes one stored number in an otherwise valid head and names one member to look at.
// Rows that must fail leave the member empty.
void TestLegacyRecords::headLoadRules_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint32>("stored");
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("fails");

    // A head of version 4 gets fixed factors, 1e-5 for total and 1e-4 for partial pressure,
    // whatever it stored. From version 5 on the stored factor counts, here 2.5e-6.
    QTest::newRow("version 4 replaces the factors: total")
        << QByteArray("CHead") << QByteArray("versionNumber") << 4 << QByteArray("totPresSensFactor")
        << double(1e-5f) << false;
    QTest::newRow("version 4 replaces the factors: partial")
        << QByteArray("CHead") << QByteArray("versionNumber") << 4 << QByteArray("partPresSensFactor")
        << double(1e-4f) << false;
    QTest::newRow("version 5 keeps the stored factor")
        << QByteArray("CHead") << QByteArray("versionNumber") << 5 << QByteArray("totPresSensFactor")
        << double(2.5e-6f) << false;
    // A bad operating mode is repaired to 4 and a bad control-unit type to 0, without an error. A
    // bad port of the simulated head, further below, makes the whole read fail instead.
    QTest::newRow("operating mode 7 becomes 4") << QByteArray("CHead") << QByteArray("operatingMode")
                                                << 7 << QByteArray("operatingMode") << 4.0 << false;
    QTest::newRow("operating mode -1 becomes 4") << QByteArray("CHead") << QByteArray("operatingMode")
                                                 << -1 << QByteArray("operatingMode") << 4.0 << false;
    QTest::newRow("operating mode 0 kept") << QByteArray("CHead") << QByteArray("operatingMode") << 0
                                           << QByteArray("operatingMode") << 0.0 << false;
    QTest::newRow("control-unit type 3 becomes 0") << QByteArray("CHead") << QByteArray("ecuType") << 3
                                                   << QByteArray("ecuType") << 0.0 << false;
    QTest::newRow("control-unit type 2 kept") << QByteArray("CHead") << QByteArray("ecuType") << 2
                                              << QByteArray("ecuType") << 2.0 << false;
    QTest::newRow("simulated head, port 9 reads")
        << QByteArray("CRGADummyHead") << QByteArray("port") << 9 << QByteArray("comPortNumber") << 9.0
        << false;
    QTest::newRow("simulated head, port 10 fails")
        << QByteArray("CRGADummyHead") << QByteArray("port") << 10 << QByteArray() << 0.0 << true;
    // The port is compared as an unsigned number, so -1 becomes a very large value and a single
    // upper bound of 9 refuses it as well.
    QTest::newRow("simulated head, port -1 fails (unsigned)")
        << QByteArray("CRGADummyHead") << QByteArray("port") << -1 << QByteArray() << 0.0 << true;
    // The simulated head has its own version rule: below version 4 its two extra values are set to
    // 0, while version 4 keeps the stored -42.
    QTest::newRow("simulated head, version 3 clears its float")
        << QByteArray("CRGADummyHead") << QByteArray("versionNumber") << 3
        << QByteArray("simulatedFloat") << 0.0 << false;
    QTest::newRow("simulated head, version 3 clears its integer")
        << QByteArray("CRGADummyHead") << QByteArray("versionNumber") << 3
        << QByteArray("simulatedInt") << 0.0 << false;
    QTest::newRow("simulated head, version 4 keeps its integer")
        << QByteArray("CRGADummyHead") << QByteArray("versionNumber") << 4
        << QByteArray("simulatedInt") << -42.0 << false;
    QTest::newRow("simulated head, mode 9 becomes 4")
        << QByteArray("CRGADummyHead") << QByteArray("operatingMode") << 9
        << QByteArray("operatingMode") << 4.0 << false;
}

void TestLegacyRecords::headLoadRules()
{
    QFETCH(QByteArray, className);
    QFETCH(QByteArray, field);
    QFETCH(qint32, stored);
    QFETCH(QByteArray, member);
    QFETCH(double, expected);
    QFETCH(bool, fails);

    QList<Field> image = className == "CHead" ? headImage() : dummyHeadImage();
    // One field is replaced and the others keep their valid values, so a failure can come from
    // this field alone.
    setField(image, field.constData(), i32("", stored));
    StreamWriter w;
    w.beginObject(className);
    w.fields(image);

    CArchive ar(w.bytes);
    if (fails) {
        // The expected class is CHead for both kinds of head, as in a real document, where either
        // may stand in the head's place.
        try {
            ar.ReadObject(&CHead::runtimeClass);
            QFAIL("the read did not fail");
        } catch (const CArchiveException &e) {
            QCOMPARE(e.cause(), CArchiveException::BadIndex);
            // The class header takes three 16-bit values and the name: 6 + 13 = 19 for
            // CRGADummyHead. The offset thus points to the start of the port, not behind it.
            QCOMPARE(e.offset(), 2 + 2 + 2 + className.size()); // the simulated head's first item
        }
        return;
    }
    auto *head = static_cast<CHead *>(ar.ReadObject(&CHead::runtimeClass));
    QCOMPARE(headMember(head, member), expected);
}

void TestLegacyRecords::newHeadStoredAndRead()
{
    // A new head has control-unit type 3, which reads back as 0; its CEM-on
    // flag goes into the saved CEM state.
    CHead head;
    head.cemOn = 1;
    CArchive out;
    // Storing is not free of side effects: it copies the CEM-on flag into the saved state of the
    // object being written, as the next line checks.
    out.WriteObject(&head);
    QCOMPARE(head.savedCemState, 1);
    CArchive in(out.storedBytes());
    auto *read = static_cast<CHead *>(in.ReadObject(&CHead::runtimeClass));
    // The round trip is not exact for a new head, because the load rule for control-unit types
    // applies to files the program has written itself.
    QCOMPARE(read->ecuType, 0);
    QCOMPARE(read->versionNumber, 5);
    QCOMPARE(read->savedCemState, 1);
    QCOMPARE(read->operatingMode, 4);
}

// An analog scan has (stop - start) * points per AMU + 1 points, 991 for masses 1 to 100 at 10. A
// histogram has one value for each mass, both ends included.
void TestLegacyRecords::scanTimes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("noiseFloor");
    QTest::addColumn<int>("pointsPerAmu");
    QTest::addColumn<float>("expected");
    // Rows giving the formula are compared exactly, in single precision; the
    // rows with worked-out seconds to four decimals.

    QTest::newRow("analog 1-100 nf 0 10 ppa") << "analog" << 1 << 100 << 0 << 10 << 200.9376f;
    // Worked out: 49 * 25 + 1 = 1226 points at 135 / 25 + 0.5 = 5.9 each make 7233.4; with 136
    // added, divided by 675 and 0.002 added, that is about 10.92 seconds.
    QTest::newRow("analog 1-50 nf 3 25 ppa")
        << "analog" << 1 << 50 << 3 << 25
        << (float(49 * 25 + 1) * (135.0f / 25.0f + 0.5f) + 135.0f + 1.0f) / 675.0f + 0.002f;
    QTest::newRow("histogram 1-100 nf 0") << "histogram" << 1 << 100 << 0 << 0 << 481.7778f;
    // Ten masses at 17 * 1.2 + 7 * 1.2 = 28.8 each make 288, and 288 / 675 is about 0.427 seconds.
    QTest::newRow("histogram 1-10 nf 7")
        << "histogram" << 1 << 10 << 7 << 0 << (17.0f * 1.2f + 7.0f * 1.2f) * 10.0f / 675.0f;
    QTest::newRow("single point nf 0") << "single" << 0 << 0 << 0 << 0 << 2.4107f;
    // A noise floor outside 0..7 is clamped before it indexes the table.
    QTest::newRow("single point nf 8 as 7")
        << "single" << 0 << 0 << 8 << 0 << (7.0f * (7.0f / 10.0f + 0.5f) + 3.5f + 1.0f) / 675.0f + 0.004f;
    QTest::newRow("single point nf 1000000 as 7")
        << "single" << 0 << 0 << 1000000 << 0 << (7.0f * (7.0f / 10.0f + 0.5f) + 3.5f + 1.0f) / 675.0f + 0.004f;
    QTest::newRow("histogram nf -5 as nf 0") << "histogram" << 1 << 100 << -5 << 0 << 481.7778f;
    // Masses 1 to 2 at 10 points each are 11 points, so 11 * 1.2 + 8 = 21.2; divided by 675 plus
    // 0.002 that is about 0.033 seconds.
    QTest::newRow("analog nf 12 as 7")
        << "analog" << 1 << 2 << 12 << 10
        << (11.0f * (7.0f / 10.0f + 0.5f) + 7.0f + 1.0f) / 675.0f + 0.002f;
}

void TestLegacyRecords::scanTimes()
{
    QFETCH(QString, kind);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(int, noiseFloor);
    QFETCH(int, pointsPerAmu);
    QFETCH(float, expected);

    CHead head;
    // No scan time is negative, so the start value of -1 shows up if the function returns 1
    // without writing a result.
    float result = -1.0f;
    int rc = 0;
    if (kind == "analog")
        rc = head.ComputeAnalogScanTime(&result, start, stop, noiseFloor, pointsPerAmu);
    else if (kind == "histogram")
        rc = head.ComputeHistogramScanTime(&result, start, stop, noiseFloor);
    else
        rc = head.ComputeSinglePointScanTime(&result, noiseFloor);
    QCOMPARE(rc, 1);
    // The name of the row chooses the comparison: a name containing "nf 0" has a rounded figure
    // and skips the exact check. This includes the row "histogram nf -5 as nf 0". Keep to this
    // pattern when adding or renaming rows.
    const bool rounded = QByteArray(QTest::currentDataTag()).contains("nf 0");
    if (!rounded)
        QVERIFY2(result == expected, qPrintable(QString::number(result, 'g', 9)));
    // The tolerance is 0.0001 seconds up to one second and relative above that, about 0.02 seconds
    // for the 200.9376 second scan.
    QVERIFY2(std::fabs(result - expected) < 1e-4f * std::max(1.0f, expected),
             qPrintable(QStringLiteral("%1 s, expected %2 s").arg(result, 0, 'g', 9).arg(expected, 0, 'g', 9)));
}

// The limits depend on the control-unit type and, by type, on the selector or the operating mode.
// Both comparisons are strict, so a factor exactly on a limit is neither high nor low.
void TestLegacyRecords::sensitivityLimits_data()
{
    QTest::addColumn<int>("ecuType");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selector");
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");

    QTest::newRow("type 0, sel 0, at the high limit (strict)") << 0 << 4 << 0 << 0.0003f << 0 << 0;
    QTest::newRow("type 0, sel 0, above") << 0 << 4 << 0 << 0.00031f << 1 << 0;
    QTest::newRow("type 0, sel 0, below low") << 0 << 4 << 0 << 9e-6f << 0 << 1;
    QTest::newRow("type 0, sel 0, at the low limit") << 0 << 4 << 0 << 1e-5f << 0 << 0;
    QTest::newRow("type 2, sel 1, above") << 2 << 0 << 1 << 1.1e-4f << 1 << 0;
    QTest::newRow("type 2, sel 1, below") << 2 << 0 << 1 << 1e-7f << 0 << 1;
    // A selector without limits of its own has 0 for both, so any positive factor counts as high
    // and any negative one as low. Control-unit type 3 in the last row behaves the same way.
    QTest::newRow("type 0, sel 5, limits 0") << 0 << 0 << 5 << 1e-9f << 1 << 0;
    QTest::newRow("type 0, sel 5, negative") << 0 << 0 << 5 << -1e-9f << 0 << 1;
    // For type 1 the mode matters: the factor 2e-5 is too high in mode 1 but within the limits in
    // mode 3, with the same selector.
    QTest::newRow("type 1, mode 1") << 1 << 1 << 0 << 2e-5f << 1 << 0;
    QTest::newRow("type 1, mode 0 low") << 1 << 0 << 0 << 5e-8f << 0 << 1;
    QTest::newRow("type 1, mode 3") << 1 << 3 << 0 << 2e-5f << 0 << 0;
    QTest::newRow("type 1, mode 4 low") << 1 << 4 << 0 << 5e-7f << 0 << 1;
    QTest::newRow("type 3, limits 0") << 3 << 0 << 0 << 1e-9f << 1 << 0;
}

void TestLegacyRecords::sensitivityLimits()
{
    QFETCH(int, ecuType);
    QFETCH(int, mode);
    QFETCH(int, selector);
    QFETCH(float, factor);
    QFETCH(int, high);
    QFETCH(int, low);
    CHead head;
    // Both members are set directly, which skips the load rules; this is how type 3 can be tested,
    // as a loaded head would have it turned into 0.
    head.ecuType = ecuType;
    head.operatingMode = mode;
    QCOMPARE(head.IsSensitivityHigh(selector, factor), high);
    QCOMPARE(head.IsSensitivityLow(selector, factor), low);
}

void TestLegacyRecords::massAndResolutionLimits_data()
{
    QTest::addColumn<int>("ecuType");
    QTest::addColumn<int>("minMass");
    QTest::addColumn<int>("minPpa");
    QTest::addColumn<int>("maxPpa");
    QTest::newRow("type 0") << 0 << 1 << 10 << 25;
    QTest::newRow("type 1") << 1 << 1 << 10 << 25;
    // Type 2 multiplies the usual limits by the head's resolution multiplier: 10 * 35 = 350 and 25
    // * 35 = 875. It is also the one type whose masses start at 0.
    QTest::newRow("type 2, multiplier 35") << 2 << 0 << 350 << 875;
}

void TestLegacyRecords::massAndResolutionLimits()
{
    QFETCH(int, ecuType);
    QFETCH(int, minMass);
    QFETCH(int, minPpa);
    QFETCH(int, maxPpa);
    CHead head;
    head.ecuType = ecuType;
    QCOMPARE(head.GetMinHeadMass(), minMass);
    QCOMPARE(head.GetMinPointsPerAmu(), minPpa);
    QCOMPARE(head.GetMaxPointsPerAmu(), maxPpa);
}

void TestLegacyRecords::statusText()
{
    // The blanks before the line ends are part of the text and not regular: the focus voltage line
    // has one, the CEM voltage line has none. Other programs may read this text, so do not tidy
    // it.
    const QByteArray full = "Focus Voltage, 90, Volts \nIon Energy, HIGH \nElectron Energy, 70, eV \n"
                            "CEM Voltage, 1000, Volts\nCEM Gain, 1.00E+06 \nSensitivity Factor, "
                            "1.00E-04 \nFilament Current, 1.00, mAmps\n";
    CHead head;
    char buffer[300];
    QCOMPARE(head.GetHeadStatusText(buffer, sizeof buffer), 1);
    QCOMPARE(QByteArray(buffer), full);

    head.ionEnergyHigh = 0;
    CRGADummyHead dummy;
    // The simulated head writes the same lines with its own gain and sensitivity. It overwrites
    // the buffer, so the plain head is asked again below for its changed ion energy.
    QCOMPARE(dummy.GetHeadStatusText(buffer, sizeof buffer), 1);
    QVERIFY(QByteArray(buffer).contains("CEM Gain, 5.00E+01 \nSensitivity Factor, 1.01E-04"));
    QCOMPARE(head.GetHeadStatusText(buffer, sizeof buffer), 1);
    QVERIFY(QByteArray(buffer).contains("\nIon Energy, LOW \n"));

    // A short buffer gets size - 1 characters and the terminator, nothing beyond.
    char small[16];
    std::memset(small, '#', sizeof small);
    // With a size of 10 there is room for the 9 characters of "Focus Vol" and the terminator. The
    // return value is 1 even though the text was cut, so it does not tell a caller that something
    // is lost.
    QCOMPARE(head.GetHeadStatusText(small, 10), 1);
    QCOMPARE(QByteArray(small), QByteArray("Focus Vol"));
    QCOMPARE(small[10], '#');
    char one = '#';
    // Room for one character holds the terminator alone and still counts as success.
    QCOMPARE(head.GetHeadStatusText(&one, 1), 1);
    QCOMPARE(one, '\0');
    // With a size of 0 not even a terminator fits: the function returns 0 and writes nothing, so
    // the F from the earlier call is still there.
    QCOMPARE(head.GetHeadStatusText(small, 0), 0);
    QCOMPARE(small[0], 'F');
}

void TestLegacyRecords::simulatedHeadProfile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("multiplier");

    QTest::newRow("no profile") << QByteArray() << 1 << 1 << 35;
    QTest::newRow("port 5, resolution set")
        << QByteArray("[Last Port Used]\nCom Port=5\n[Debug]\nHRQI=2\nHRQS=40\n") << 5 << 2 << 40;
    // The profile allows ports up to 15 and replaces others by 1, while a stored simulated head is
    // refused above 9. The two limits are separate rules.
    QTest::newRow("port 15 kept") << QByteArray("[Last Port Used]\nCom Port=15\n") << 15 << 1 << 35;
    QTest::newRow("port 16 becomes 1") << QByteArray("[Last Port Used]\nCom Port=16\n") << 1 << 1 << 35;
    QTest::newRow("negative port becomes 1") << QByteArray("[Last Port Used]\nCom Port=-3\n") << 1 << 1 << 35;
    // A 0 for either resolution value leaves the default, 1 for the factor and 35 for the
    // multiplier, so a present key is no guarantee that its value is used.
    QTest::newRow("zero resolution values ignored")
        << QByteArray("[Debug]\nHRQI=0\nHRQS=0\n") << 1 << 1 << 35;
}

void TestLegacyRecords::simulatedHeadProfile()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QFETCH(int, factor);
    QFETCH(int, multiplier);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tessel.ini"));
    // Without profile text no file is created, so the row "no profile" tests a path that leads to
    // nothing.
    if (!ini.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    // The name is shared by the whole process and read in the constructor of the simulated head.
    // It must be set just before and cleared right after, or later tests would build their heads
    // from this file.
    Tessel::setProfileFileName(path);
    CRGADummyHead head;
    Tessel::setProfileFileName(QString());
    QCOMPARE(head.comPortNumber, port);
    QCOMPARE(head.highResFactor, factor);
    QCOMPARE(head.highResMultiplier, multiplier);
    // The simulated head's own start values.
    QCOMPARE(head.cemVoltage, 20);
    QCOMPARE(head.totPresSensFactor, 0.02f);
    QCOMPARE(head.partPresSensFactor, 0.0001009f);
    QCOMPARE(head.maxHeadMass, 200);
    QCOMPARE(head.cemOn, 1);
    QCOMPARE(head.cemPresent, 1);
    QCOMPARE(head.simulatedFloat, 0.1f);
}

void TestLegacyRecords::headException()
{
    CHead head;
    // The call must simply return here; an exception at this point would leave the test function
    // and fail it.
    head.Exception(7); // reporting off: nothing happens
    // The flag belongs to the single head, so another head in the same program can still be
    // silent.
    head.exceptionReporting = 1;
    try {
        head.Exception(7);
        QFAIL("no exception");
    } catch (const CRgaException &e) {
        QCOMPARE(e.code(), 7);
    }
}

// Each row gives one field as stored and as expected after loading. Bad values are repaired
// without an error, so a document with a damaged units record can still be opened.
void TestLegacyRecords::unitsLoadRepairs_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<Field>("stored");
    QTest::addColumn<Field>("expected");

    QTest::newRow("pressure reduction factor 2.5 reads as 1.0")
        << QByteArray("pressRedFactor") << f32("", 2.5f) << f32("", 1.0f);
    QTest::newRow("pressure reduction on 1 kept") << QByteArray("pressRedOn") << i32("", 1) << i32("", 1);
    // Only 0 and 1 are valid for this switch. Other numbers become 0 and not 1, so it does not
    // follow the usual rule that anything but zero means on.
    QTest::newRow("pressure reduction on 7 becomes 0") << QByteArray("pressRedOn") << i32("", 7) << i32("", 0);
    QTest::newRow("pressure reduction on -1 becomes 0") << QByteArray("pressRedOn") << i32("", -1) << i32("", 0);
    // The factor must be above 0 and not too large: 1e20 is kept and 1e30 is replaced by 1. A zero
    // here would otherwise end up as a divisor in the factor back to Torr.
    QTest::newRow("partial factor 0 becomes 1") << QByteArray("torrToPartialUnitsFactor") << f32("", 0.0f)
                                                << f32("", 1.0f);
    QTest::newRow("partial factor -3 becomes 1") << QByteArray("torrToPartialUnitsFactor") << f32("", -3.0f)
                                                 << f32("", 1.0f);
    QTest::newRow("partial factor 1e30 becomes 1")
        << QByteArray("torrToPartialUnitsFactor") << f32("", 1e30f) << f32("", 1.0f);
    // NaN is given by its bits. Each ordered comparison with NaN is false, so a check written as
    // "replace if too small or too large" would let it through.
    QTest::newRow("partial factor NaN becomes 1")
        << QByteArray("torrToPartialUnitsFactor") << f32bits("", 0x7FC00000u) << f32("", 1.0f);
    QTest::newRow("partial factor 1e20 kept") << QByteArray("torrToPartialUnitsFactor") << f32("", 1e20f)
                                              << f32("", 1e20f);
    // The labels hold nine characters and a terminator; longer texts are cut, and the rest of the
    // record must still be read from the right place.
    QTest::newRow("label of twelve characters keeps nine")
        << QByteArray("unitsLabel") << text("", "abcdefghijkl") << text("", "abcdefghi");
    QTest::newRow("total units text of ten characters keeps nine")
        << QByteArray("totalUnitsText") << text("", "0123456789") << text("", "012345678");
}

void TestLegacyRecords::unitsLoadRepairs()
{
    QFETCH(QByteArray, field);
    QFETCH(Field, stored);
    QFETCH(Field, expected);

    QList<Field> units = unitsImage(headIndex);
    setField(units, field.constData(), stored);
    ReadRecords r(recordStream(headImage(), units));
    r.read(false);
    QList<Field> read = fieldsOf(*r.units, {{r.head, headIndex}});
    // The list that was written now becomes the expected result, with the one field exchanged.
    // Comparing all fields shows that the repair changed nothing else.
    setField(units, field.constData(), expected);
    compareFields(read, units, "units");
}

void TestLegacyRecords::unitsHeadReference_data()
{
    QTest::addColumn<Field>("headField");
    QTest::addColumn<int>("cause");
    // Index 0 is the null tag; 4 is the units record itself, still being read;
    // 3 is the units class, not an object; 9 does not exist.
    QTest::newRow("null head") << ref("", 0) << int(CArchiveException::MissingObject);
    QTest::newRow("the units itself") << ref("", unitsIndex) << int(CArchiveException::BadIndex);
    QTest::newRow("a class index") << ref("", 3) << int(CArchiveException::BadIndex);
    QTest::newRow("no such object") << ref("", 9) << int(CArchiveException::BadIndex);
}

void TestLegacyRecords::unitsHeadReference()
{
    QFETCH(Field, headField);
    QFETCH(int, cause);
    QList<Field> units = unitsImage(headIndex);
    // The head image stays valid and the reference alone is replaced, so the cause reported must
    // come from resolving it.
    setField(units, "head", headField);
    ReadRecords r(recordStream(headImage(), units));
    try {
        r.read(false);
        QFAIL("the read did not fail");
    } catch (const CArchiveException &e) {
        // A null reference is a missing object, while the three others are bad indices; the reader
        // keeps the two cases apart.
        QCOMPARE(int(e.cause()), cause);
    }
}

void TestLegacyRecords::unitChanges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<float>("ppmTotal");
    QTest::addColumn<int>("totalType");
    QTest::addColumn<int>("partialType");
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<float>("partialFactor");

    QTest::newRow("MTORR") << QByteArray("MTORR") << 1.0f << 1 << 0 << QByteArray("mTorr") << 1000.0f;
    QTest::newRow("torr") << QByteArray("torr") << 1.0f << 0 << 0 << QByteArray("Torr") << 1.0f;
    QTest::newRow("Mbar") << QByteArray("Mbar") << 1.0f << 2 << 0 << QByteArray("mbar") << 1.33322f;
    QTest::newRow("bar") << QByteArray("bar") << 1.0f << 3 << 0 << QByteArray("bar") << 0.00133322f;
    // The factor for Amps is not a constant of the units: 3.75e-5 is the partial pressure factor
    // stored in the head.
    QTest::newRow("amps takes the head's partial factor")
        << QByteArray("amps") << 1.0f << 4 << 0 << QByteArray("Amps") << 3.75e-5f;
    QTest::newRow("pascal") << QByteArray("Pascal") << 1.0f << 5 << 0 << QByteArray("Pa") << 133.322f;
    // Just the full word Pascal is recognised. The short form Pa shows the same label but is a
    // user unit, with the factor 2.5 in place of 133.322.
    QTest::newRow("Pa is a user unit") << QByteArray("Pa") << 1.0f << 6 << 0 << QByteArray("Pa") << 2.5f;
    QTest::newRow("long user unit cut to nine")
        << QByteArray("furlongs-of-mercury") << 1.0f << 6 << 0 << QByteArray("furlongs-") << 2.5f;
    // For ppm the factor is one million divided by the total: 1e6 / 1e-6 = 1e12. The type for
    // total pressure stays at the stored 2, because a share of the total has no unit for the total
    // itself.
    QTest::newRow("ppm keeps the total type")
        << QByteArray("ppm") << 1.0e-6f << 2 << 1 << QByteArray("ppm") << 1.0e12f;
}

void TestLegacyRecords::unitChanges()
{
    QFETCH(QByteArray, text);
    QFETCH(float, ppmTotal);
    QFETCH(int, totalType);
    QFETCH(int, partialType);
    QFETCH(QByteArray, label);
    QFETCH(float, partialFactor);

    ReadRecords r(recordStream(headImage(), unitsImage(headIndex)));
    r.read(false);
    CUnits &u = *r.units;
    // The total has to be set before the change of units, which computes the ppm factor from it.
    u.SetPPMTotal(ppmTotal);
    QCOMPARE(u.ChangeUnits(text), 1);
    QCOMPARE(u.GetUnitsTotalType(), totalType);
    QCOMPARE(u.GetUnitsPartialType(), partialType);
    QCOMPARE(QByteArray(u.unitsLabel), label);
    // The error is taken relative to the expected factor, as the factors run from 3.75e-5 to 1e12
    // and one absolute tolerance would not suit them all.
    QVERIFY2(std::fabs(u.GetTorrToPartialUnitsFactor() / partialFactor - 1.0f) < 1e-6f,
             qPrintable(QString::number(u.GetTorrToPartialUnitsFactor(), 'g', 9)));
    QCOMPARE(u.GetBackToTorrFactor() * u.GetTorrToPartialUnitsFactor(), 1.0f);
    // With an absolute unit the total text follows the label. With ppm it does not, so that row is
    // left out.
    if (partialType == 0)
        QCOMPARE(QByteArray(u.totalUnitsText), label);
}

void TestLegacyRecords::unitsTextAndScaleFactors()
{
    CHead head;
    CUnits units(&head);
    units.SetDefaults();
    QCOMPARE(QByteArray(units.unitsLabel), QByteArray("Torr"));
    QCOMPARE(QByteArray(units.totalUnitsText), QByteArray("Torr"));
    QCOMPARE(units.GetPPMReference(), 40);
    QCOMPARE(units.userName, CString("-"));
    QCOMPARE(units.GetTorrToPartialUnitsFactor(), 1.0f);
    // The raw scale is 1e-16 divided by the sensitivity of the head: 1e-16 / 1e-4 = 1e-12 for
    // partial and 1e-16 / 1e-5 = 1e-11 for total pressure.
    QCOMPARE(units.GetRawDataScalFctr(), 1.0e-16f / 1e-4f);
    QCOMPARE(units.GetTotalScaleFactor(), 1.0e-16f / 1e-5f);

    // Auto-tracking adds the star in SetUnitsVariables but not in SetUnitsText.
    units.SetUnitsPartialType(2);
    units.autoTracking = 1;
    units.SetUnitsVariables();
    QCOMPARE(QByteArray(units.unitsLabel), QByteArray("ppm*"));
    QCOMPARE(units.IsAutoTracking(), 1);
    QCOMPARE(units.IsRelative(), 1);
    // The given text has no effect while the partial type is a relative one: the label is ppm and
    // not "ignored".
    units.SetUnitsText("ignored");
    QCOMPARE(QByteArray(units.unitsLabel), QByteArray("ppm"));

    // A zero total factor gives a total scale factor of 0; a zero partial factor
    // falls back to the head's default.
    head.totPresSensFactor = 0.0f;
    head.partPresSensFactor = 0.0f;
    // The units record holds its own copies of the sensitivities, so this call is needed after a
    // change in the head before the scale factors are right.
    units.UpdateRawDataScalFactor();
    QCOMPARE(units.GetTotalScaleFactor(), 0.0f);
    QCOMPARE(units.totalSensitivity, 0.01f);
    QCOMPARE(units.partialSensitivity, 0.1f);
    QCOMPARE(units.GetRawDataScalFctr(), 1.0e-16f / 0.1f);

    // An empty stored total units text resets what was read.
    QList<Field> image = unitsImage(headIndex);
    // The other three fields get values that differ from the defaults, so that the reset to 0, 40
    // and "-" below can be told from values that were simply kept.
    setField(image, "totalUnitsText", text("", ""));
    setField(image, "unitsPartialType", i32("", 1));
    setField(image, "ppmReference", i32("", 12));
    setField(image, "userName", text("", "gone"));
    ReadRecords r(recordStream(headImage(), image));
    r.read(false);
    QCOMPARE(r.units->GetUnitsPartialType(), 0);
    QCOMPARE(r.units->userName, CString("-"));
    QCOMPARE(r.units->GetPPMReference(), 40);
    QCOMPARE(r.units->GetPPMTotal(), 1.0f);
    QCOMPARE(QByteArray(r.units->totalUnitsText), QByteArray("mbar")); // from the stored code 2
    QCOMPARE(r.units->GetTorrToTotalUnitsFactor(), 1.33322f);
    QCOMPARE(r.units->GetTorrToPartialUnitsFactor(), 1.33322f);
}

// The conversions work in place on the caller's value: 2 Torr becomes 2000 mTorr, goes back to 2
// and becomes 2000 again.
void TestLegacyRecords::unitsConversions()
{
    CHead head;
    CUnits units(&head);
    units.SetDefaults();
    units.ChangeUnits("mtorr");
    float v = 2.0f;
    units.ConvertToPartialUnits(&v);
    QCOMPARE(v, 2000.0f);
    units.ConvertToTorr(&v);
    QCOMPARE(v, 2.0f);
    units.ConvertToTotalUnits(&v);
    QCOMPARE(v, 2000.0f);
    units.SetPPMTotal(0.5f);
    units.ChangeUnits("ppm");
    // This getter differs from GetPPMReference by one letter's case and is another function: it
    // gives a computed pressure, here 0.5, while the other gives a whole number such as 40.
    QCOMPARE(units.GetPPMreference(), 1000.0f * (0.5f / 1000.0f));
}

// Data points follow from the range: (65 - 1) * 10 + 1 = 641, or 6 * 350 + 1 = 2101 for
// control-unit type 2. Histogram and library have one point per mass, and their buffer holds a
// single point.
void TestLegacyRecords::analogDefaults_data()
{
    QTest::addColumn<int>("graphType");
    QTest::addColumn<int>("ecuType");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("ppa");
    QTest::addColumn<int>("dataPoints");
    QTest::addColumn<int>("bufferPoints");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<float>("massStep");
    QTest::addColumn<int>("minorTicks");
    QTest::addColumn<int>("colour3");
    QTest::addColumn<int>("setting6");
    QTest::addColumn<int>("setting10");
    QTest::addColumn<float>("pressureLevel");
    QTest::addColumn<float>("chartFactor");

    QTest::newRow("analog") << 0 << 0 << 1 << 65 << 10 << 641 << 641 << QByteArray("Analog Scan")
                            << 3.0f << 2 << 0 << 14 << 0 << 0.0f << 0.0f;
    QTest::newRow("analog, control-unit type 2") << 0 << 2 << 0 << 6 << 350 << 2101 << 2101
                                                 << QByteArray("Analog Scan") << 1.0f << 9 << 0
                                                 << 14 << 0 << 0.0f << 0.0f;
    QTest::newRow("histogram") << 1 << 1 << 1 << 65 << 1 << 65 << 1 << QByteArray("Bargraph Scan")
                               << 3.0f << 2 << 16711680 << 0 << 9 << 0.0f << 0.33f;
    QTest::newRow("histogram, control-unit type 2") << 1 << 2 << 0 << 6 << 1 << 7 << 1
                                                    << QByteArray("Bargraph Scan") << 1.0f << 9
                                                    << 16711680 << 0 << 9 << 0.0f << 0.33f;
    // The library graph starts from masses 1 to 150 for both control-unit types, so its two rows
    // agree in every column but the type.
    QTest::newRow("library") << 7 << 0 << 1 << 150 << 1 << 150 << 1 << QByteArray("Library") << 7.0f
                             << 6 << 255 << 0 << 0 << 9.0e-6f << 0.33f;
    QTest::newRow("library, control-unit type 2") << 7 << 2 << 1 << 150 << 1 << 150 << 1
                                                  << QByteArray("Library") << 7.0f << 6 << 255 << 0
                                                  << 0 << 9.0e-6f << 0.33f;
}

void TestLegacyRecords::analogDefaults()
{
    QFETCH(int, graphType);
    QFETCH(int, ecuType);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(int, ppa);
    QFETCH(int, dataPoints);
    QFETCH(int, bufferPoints);
    QFETCH(QByteArray, title);
    QFETCH(float, massStep);
    QFETCH(int, minorTicks);
    QFETCH(int, colour3);
    QFETCH(int, setting6);
    QFETCH(int, setting10);
    QFETCH(float, pressureLevel);
    QFETCH(float, chartFactor);

    CHead head;
    // The type must be set before the configuration is built, because the constructor already
    // derives headNotEcuType2 from it.
    head.ecuType = ecuType;
    CUnits units(&head);
    units.SetDefaults();
    CAnalogData a(graphType, &units, &head);
    // A new configuration is not marked as initialized; SetDefaults does that. The pressure limits
    // of plus and minus 1e12 are in place even before.
    QCOMPARE(a.IsInitialized(), 0);
    QCOMPARE(a.headNotEcuType2, ecuType == 2 ? 0 : 1);
    QCOMPARE(a.headMaxMass, 100);
    QCOMPARE(a.GetRGAMaxPressure(), 1.0e12f);
    QCOMPARE(a.GetRGAMinPressure(), -1.0e12f);
    a.SetDefaults();

    QCOMPARE(a.startMass, start);
    QCOMPARE(a.stopMass, stop);
    QCOMPARE(a.pointsPerAmu, ppa);
    QCOMPARE(a.dataPoints, dataPoints);
    QCOMPARE(a.bufferPoints, bufferPoints);
    QCOMPARE(QByteArray(a.chartTitle), title);
    QCOMPARE(a.massAxisStep, massStep);
    QCOMPARE(a.massAxisMinorTicks, minorTicks);
    QCOMPARE(a.chartColour3, colour3);
    QCOMPARE(a.chartSetting6, setting6);
    QCOMPARE(a.chartSetting10, setting10);
    QCOMPARE(a.pressureLevel, pressureLevel);
    QCOMPARE(a.chartFactor, chartFactor);
    // The axis has ten steps from 1e-10 to 1e-5. The exact expression is used because the result,
    // 9.9999e-7, is not quite 1e-6.
    QCOMPARE(a.pressureAxisStep, (1.0e-5f - 1.0e-10f) / 10.0f);
    QVERIFY(std::fabs(a.pressureAxisStep - 9.9999e-7f) < 1e-12f);
    QCOMPARE(QByteArray(a.pressureAxisTitle), QByteArray("Torr"));
    QCOMPARE(QByteArray(a.massAxisTitle), QByteArray("mass"));
    QCOMPARE(QByteArray(a.libraryTitle), QByteArray());
    QCOMPARE(a.IsInitialized(), 1);
    // The plain defaults every graph type shares.
    QCOMPARE(a.noiseFloor, 2);
    QCOMPARE(a.scheduleMode, MFC::SCH_CONTINUOUS);
    QCOMPARE(a.numberOfScans, 2);
    QCOMPARE(a.interval, 60.0f);
    QCOMPARE(a.valueList[4], -1);
    QCOMPARE(a.valueList[3], 0);
    QCOMPARE(a.chartColour1, 0x588D63);
    QCOMPARE(a.chartColour2, 0xD3D3D3);
    QCOMPARE(QByteArray(a.textStyles[4].faceName), QByteArray("Arial"));
    QCOMPARE(a.textStyles[4].size, 10);
    QCOMPARE(a.textStyles[2].styleFlag, 0);
    QCOMPARE(a.textStyle2Word, quint16(1));
    QCOMPARE(a.valuePairs[0][0], 12);
    QCOMPARE(a.valuePairs[1][0], 1);
    QCOMPARE(a.chartSettings4[2], 1);
    QCOMPARE(a.chartSettings4[19], 2);
}

// Below 12 masses the step is 1 with nine minor ticks. From 40 on the rows fit the span divided by
// 20, rounded down, with one minor tick fewer than the step: 65 gives 3 and 2, 150 gives 7 and 6.
void TestLegacyRecords::massAxisTicks_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<float>("step");
    QTest::addColumn<int>("minorTicks");
    QTest::newRow("11") << 11 << 1.0f << 9;
    QTest::newRow("12") << 12 << 1.0f << 0;
    QTest::newRow("29") << 29 << 1.0f << 0;
    QTest::newRow("30") << 30 << 1.0f << 0;
    QTest::newRow("40") << 40 << 2.0f << 1;
    QTest::newRow("65") << 65 << 3.0f << 2;
    QTest::newRow("150") << 150 << 7.0f << 6;
    // A range that ends before it starts must give the ticks of a short span, not a step of zero
    // or below.
    QTest::newRow("stop below start") << -20 << 1.0f << 9;
}

void TestLegacyRecords::massAxisTicks()
{
    QFETCH(int, span);
    QFETCH(float, step);
    QFETCH(int, minorTicks);
    CAnalogData a;
    a.startMass = 5;
    // Both ends count towards the span, hence the -1: from mass 5 a span of 65 ends at 69, and a
    // span of -20 ends at -16.
    a.stopMass = 5 + span - 1;
    a.SetXAxisTicks();
    QCOMPARE(a.massAxisStep, step);
    QCOMPARE(a.massAxisMinorTicks, minorTicks);
}

// The fields follow two different rules: for initialized just 1 means set, so -1 reads as 0, while
// for the two display flags any number but 0 reads as 1.
void TestLegacyRecords::analogLoadNormalisations_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint32>("stored");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("initialized 2 reads as 0") << QByteArray("initialized") << 2 << 0;
    QTest::newRow("initialized 1 kept") << QByteArray("initialized") << 1 << 1;
    QTest::newRow("initialized -1 reads as 0") << QByteArray("initialized") << -1 << 0;
    QTest::newRow("display flag 1 of -5 reads as 1") << QByteArray("displayFlag1") << -5 << 1;
    QTest::newRow("display flag 2 of 9 reads as 1") << QByteArray("displayFlag2") << 9 << 1;
    QTest::newRow("display flag 2 of 0 kept") << QByteArray("displayFlag2") << 0 << 0;
    // Nothing else is checked or recomputed: the main program checks.
    QTest::newRow("noise floor 12 kept") << QByteArray("noiseFloor") << 12 << 12;
    QTest::newRow("points per AMU 0 kept") << QByteArray("pointsPerAmu") << 0 << 0;
    // Even a negative count is handed on as stored, so code that uses dataPoints from a loaded
    // file has to check it before sizing a buffer.
    QTest::newRow("stored data points kept") << QByteArray("dataPoints") << -7 << -7;
}

void TestLegacyRecords::analogLoadNormalisations()
{
    QFETCH(QByteArray, field);
    QFETCH(qint32, stored);
    QFETCH(qint32, expected);
    QList<Field> analog = analogImage(0, 0, unitsIndex, headIndex);
    setField(analog, field.constData(), i32("", stored));
    ReadRecords r(recordStream(headImage(), unitsImage(headIndex), analog));
    r.read(true);
    const QList<Field> read = fieldsOf(*r.analog, {{r.head, headIndex}, {r.units, unitsIndex}});
    // The written image, with one field exchanged, is the expected result, so a change to a
    // neighbouring field fails the row too.
    setField(analog, field.constData(), i32("", expected));
    compareFields(read, analog, "spectral configuration");
}

// The titles and the face name have fixed room, one character of which goes to the terminator: 49,
// 99 and 29 are kept. The name is not limited and keeps all 400 characters.
void TestLegacyRecords::analogTextCuts_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("storedLength");
    QTest::addColumn<int>("keptLength");
    QTest::newRow("pressure axis title 60 keeps 49") << QByteArray("pressureAxisTitle") << 60 << 49;
    QTest::newRow("pressure axis title 49 kept") << QByteArray("pressureAxisTitle") << 49 << 49;
    QTest::newRow("mass axis title 50 keeps 49") << QByteArray("massAxisTitle") << 50 << 49;
    QTest::newRow("chart title 150 keeps 99") << QByteArray("chartTitle") << 150 << 99;
    QTest::newRow("library title 300 keeps 49") << QByteArray("libraryTitle") << 300 << 49;
    QTest::newRow("face name 40 keeps 29") << QByteArray("faceName") << 40 << 29;
    QTest::newRow("name of 400 kept whole") << QByteArray("name") << 400 << 400;
}

void TestLegacyRecords::analogTextCuts()
{
    QFETCH(QByteArray, field);
    QFETCH(int, storedLength);
    QFETCH(int, keptLength);
    QByteArray stored;
    // The letters run through the alphabet, so a text cut at the wrong end or moved by a character
    // differs from the expected one, which a row of equal letters would hide.
    for (int i = 0; i < storedLength; ++i)
        stored.append(char('a' + i % 26));
    QList<Field> analog = analogImage(0, 1, unitsIndex, headIndex);
    setField(analog, field.constData(), text("", stored));
    ReadRecords r(recordStream(headImage(), unitsImage(headIndex), analog));
    r.read(true);
    const QList<Field> read = fieldsOf(*r.analog, {{r.head, headIndex}, {r.units, unitsIndex}});
    // Comparing the whole record also shows that the characters cut off were still read from the
    // stream; otherwise the fields behind the text would be wrong.
    setField(analog, field.constData(), text("", stored.left(keptLength)));
    compareFields(read, analog, "spectral configuration");
}

void TestLegacyRecords::analogUnitsChangedAndScanTime()
{
    CHead head;
    CUnits units(&head);
    units.SetDefaults();
    CAnalogData a(MFC::GTYPE_LIBRARY, &units, &head);
    a.SetDefaults();
    units.ChangeUnits("mtorr");
    // The configuration does not notice a change of units by itself, so this call must follow each
    // one. It multiplies the pressure values by the ratio of the factors, here 1000, and leaves
    // masses, interval, limits and the axis title alone.
    a.UnitsChanged();
    QCOMPARE(a.pressureAxisMax, 1.0e-5f * 1000.0f);
    QCOMPARE(a.pressureAxisMin, 1.0e-10f * 1000.0f);
    QCOMPARE(a.pressureAxisStep, (1.0e-5f - 1.0e-10f) / 10.0f * 1000.0f);
    QCOMPARE(a.pressureLevel, 9.0e-6f * 1000.0f);
    QCOMPARE(a.interval, 60.0f);
    QCOMPARE(a.startMass, 1);
    QCOMPARE(QByteArray(a.pressureAxisTitle), QByteArray("Torr"));
    QCOMPARE(a.GetRGAMaxPressure(), 1.0e12f);

    QCOMPARE(a.ComputeSingleScanTime(), 1);
    // The interval is only ever raised: 60 seconds is longer than the 3 second scan and stays,
    // while 2 seconds below is too short and becomes 3.
    QCOMPARE(a.singleScanTime, 3.0f);
    QCOMPARE(a.interval, 60.0f);
    a.interval = 2.0f;
    a.ComputeSingleScanTime();
    QCOMPARE(a.interval, 3.0f);
}

void TestLegacyRecords::analogClone()
{
    ReadRecords r(recordStream(headImage(), unitsImage(headIndex), analogImage(7, 4, unitsIndex, headIndex)));
    r.read(true);
    // These three members are given unusual values to see which the clone takes over: the two
    // versions go back to their defaults, but internalValues is copied.
    r.analog->SetVersionNumber(7);
    r.analog->scanFileVersion[0] = 3;
    r.analog->internalValues[1] = 11;
    // The caller owns the clone. It is declared after r and so destroyed first, while the units
    // record and the head it points to still exist.
    std::unique_ptr<CAnalogData> copy(r.analog->Clone());
    const ObjectIndices indices = {{r.head, headIndex}, {r.units, unitsIndex}};
    compareFields(fieldsOf(*copy, indices), fieldsOf(*r.analog, indices), "clone");
    // The clone is not a deep copy: units and head are shared, so a change of units is seen by the
    // original and the clone.
    QCOMPARE(copy->units, r.units);
    QCOMPARE(copy->head, r.head);
    QCOMPARE(copy->fileVersion, ProgramSettings::instance().defaultFileVersion);
    QCOMPARE(copy->scanFileVersion[0], 0);
    QCOMPARE(copy->internalValues[1], 11);
}

// A flag is 1 only with a head whose member is exactly 1. Other values such as 2 or -1 count as
// not set, and without a head both flags are 0.
void TestLegacyRecords::analogCemFlags_data()
{
    QTest::addColumn<bool>("withHead");
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("on");
    QTest::addColumn<int>("presentFlag");
    QTest::addColumn<int>("onFlag");
    QTest::newRow("no head") << false << 1 << 1 << 0 << 0;
    QTest::newRow("both set") << true << 1 << 1 << 1 << 1;
    QTest::newRow("only exactly 1 counts") << true << 2 << -1 << 0 << 0;
    QTest::newRow("present, off") << true << 1 << 0 << 1 << 0;
}

void TestLegacyRecords::analogCemFlags()
{
    QFETCH(bool, withHead);
    QFETCH(int, present);
    QFETCH(int, on);
    QFETCH(int, presentFlag);
    QFETCH(int, onFlag);
    CHead head;
    head.cemPresent = present;
    head.cemOn = on;
    // Built without arguments the configuration has no head, which is the case the first row
    // tests.
    CAnalogData a;
    if (withHead)
        a.SetHead(&head);
    QCOMPARE(a.GetCemIsPresentFlag(), presentFlag);
    QCOMPARE(a.GetCemIsOnFlag(), onFlag);
}

// Supplies a main function with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestLegacyRecords)
#include "tst_legacyrecords.moc"
