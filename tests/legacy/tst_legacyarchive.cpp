// The archive layer: tags, texts and counts as the format gives them, and
// damaged or hostile streams failing with the cause and byte offset.

#include "LegacyWriter.h"

#include "AnalogData.h"
#include "Archive.h"
#include "Head.h"
#include "ProgramSettings.h"
#include "Units.h"

#include <QtTest>

#include <cstring>
#include <vector>

using namespace LegacyTest;

namespace {
// Takes ints so that values such as 0xFF can be listed without a narrowing error; each is cast to
// char, which keeps its low eight bits.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The tag and class name of a new class.
QByteArray newClass(const QByteArray &name, quint16 schema = 1)
{
    // Written field by field so that a test can give a schema or a name no valid stream has. CHead
    // gives FFFF, the schema, 0005 and five letters, 11 bytes in all; several expected offsets are
    // computed from this size.
    StreamWriter w;
    w.u16(0xFFFF);
    w.u16(schema);
    w.u16(quint16(name.size()));
    w.bytes.append(name);
    return w.bytes;
}

// A new head's members as the library stores them.
QByteArray defaultHeadMembers()
{
    // Stores one head in a fresh archive and strips the new-class tag by its length, 11 bytes for
    // CHead. What remains comes from the library itself, so a test using it checks the tags around
    // the members, not the members' layout.
    CArchive one;
    CHead h;
    one.WriteObject(&h);
    return one.storedBytes().mid(newClass("CHead").size());
}

QByteArray headMembers()
{
    // Unlike defaultHeadMembers(), these bytes come from the test's field list through
    // StreamWriter, without the library's storing code.
    StreamWriter w;
    w.fields(headImage());
    return w.bytes;
}

// Reads objects until the bytes end; returns the archive error met.
CArchiveException readAll(const QByteArray &bytes, const CRuntimeClass *expected)
{
    // The file name given here has to match the "probe.rga: " prefix that hostileStreams() looks
    // for in the message.
    CArchive ar(bytes, QStringLiteral("probe.rga"));
    try {
        // The loop has no normal exit: it relies on ReadObject throwing once the bytes run out, so
        // even an undamaged stream ends in an EndOfFile error. A null expected class lets an
        // object of any known class through.
        while (true)
            ar.ReadObject(expected);
    } catch (const CArchiveException &e) {
        // Returned by value, because the archive and the caught exception both end with this
        // function.
        return e;
    }
}
} // namespace

// Expected bytes come from literals or from StreamWriter, so the library's storing is compared
// with a second source before its own output is read back. QtTest runs the slots in the order
// declared and calls a test once for each row of the slot with the same name and _data.
class TestLegacyArchive : public QObject
{
    Q_OBJECT

private slots:
    void programSettingsStartValues();
    void textLengthForms_data();
    void textLengthForms();
    void countForms_data();
    void countForms();
    void floatRuns_data();
    void floatRuns();
    void objectTagsAndIndices();
    void bigIndices();
    void derivedClassAccepted();
    void hostileStreams_data();
    void hostileStreams();
    void everyPrefixFails();
    void wrongDirection();
    void objectsBelongToTheArchive();
};

void TestLegacyArchive::programSettingsStartValues()
{
    // A reference to the one shared instance, not a copy: these checks hold only while nothing
    // earlier in the process has changed the settings. As the first slot declared, this test runs
    // before the others.
    ProgramSettings &s = ProgramSettings::instance();
    QCOMPARE(&s, &ProgramSettings::instance());
    QCOMPARE(s.firstValue, 1);
    QCOMPARE(s.firstPath, CString("C:\\"));
    QCOMPARE(s.secondPath, CString("C:\\"));
    QCOMPARE(s.secondValue, 0);
    QCOMPARE(s.thirdValue, 1);
    QCOMPARE(s.defaultFileVersion, 0);
    QCOMPARE(s.lastFileVersion, 0);
    QCOMPARE(s.fourthValue, 1);
    QVERIFY(s.softwareVersion.isEmpty());
    QCOMPARE(s.fifthValue, 0);
    QCOMPARE(s.sixthValue, 0);
    // New configurations take their file version from it.
    CAnalogData a;
    QCOMPARE(a.fileVersion, s.defaultFileVersion);
}

// Lengths sit on both sides of each change of form. One byte serves up to 254; 0xFF and a 16-bit
// length up to 65533; beyond that 0xFF, 0xFFFF and a 32-bit length. 65534 already needs the long
// form, because FFFE in the 16-bit place marks wide text, as the "wide text" row of
// hostileStreams_data() shows. 70000 is 0x11170, hence 70 11 01 00.
void TestLegacyArchive::textLengthForms_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("empty") << 0 << bytesOf({0x00});
    QTest::newRow("254") << 254 << bytesOf({0xFE});
    QTest::newRow("255") << 255 << bytesOf({0xFF, 0xFF, 0x00});
    QTest::newRow("65533") << 65533 << bytesOf({0xFF, 0xFD, 0xFF});
    QTest::newRow("65534") << 65534 << bytesOf({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00});
    QTest::newRow("70000") << 70000 << bytesOf({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00});
}

void TestLegacyArchive::textLengthForms()
{
    QFETCH(int, length);
    QFETCH(QByteArray, prefix);
    CString text(length, 'q');
    CArchive out;
    out.exchange(text);
    // Three steps: the library's bytes against the literal prefix, StreamWriter's against the
    // library's, then a read back that must use up every byte. The middle step matters to the
    // other tests, which take StreamWriter's streams as their reference.
    QCOMPARE(out.storedBytes(), prefix + text);

    StreamWriter w;
    w.text(text);
    QCOMPARE(w.bytes, out.storedBytes());

    CArchive in(out.storedBytes());
    CString read;
    in.exchange(read);
    QCOMPARE(read, text);
    QCOMPARE(in.bytesLeft(), 0);
}

void TestLegacyArchive::countForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("minBytesEach");
    QTest::addColumn<qint64>("count"); // -1: fails with bad count

    // The count is checked against the bytes after it: three elements of one byte fit exactly in
    // the three that follow. In the row of 4-byte elements, two need 8 bytes and only 7 are there,
    // so the count is refused before an element is read.
    QTest::newRow("short") << bytesOf({0x03, 0x00, 1, 2, 3}) << 1 << qint64(3);
    QTest::newRow("big form") << bytesOf({0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 1, 2}) << 1 << qint64(2);
    QTest::newRow("more than the bytes hold") << bytesOf({0x04, 0x00, 1, 2, 3}) << 1 << qint64(-1);
    QTest::newRow("elements of 4 bytes") << bytesOf({0x02, 0x00, 1, 2, 3, 4, 5, 6, 7}) << 4 << qint64(-1);
    // The high bit is set here, so a count held in a signed 32-bit value would turn negative and
    // could pass a plain "not more than" test.
    QTest::newRow("2^31 in the big form")
        << bytesOf({0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 1, 2, 3, 4}) << 1 << qint64(-1);
    QTest::newRow("0xFFFFFFFF") << bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) << 1 << qint64(-1);
}

void TestLegacyArchive::countForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, minBytesEach);
    QFETCH(qint64, count);
    CArchive in(bytes);
    if (count < 0) {
        try {
            in.ReadCount(minBytesEach);
            QFAIL("the count was accepted");
        } catch (const CArchiveException &e) {
            QCOMPARE(e.cause(), CArchiveException::BadCount);
            // The error points at the start of the count, even in the big form, where six bytes
            // have been read by then.
            QCOMPARE(e.offset(), 0);
        }
        return;
    }
    QCOMPARE(qint64(in.ReadCount(minBytesEach)), count);

    // Compared with StreamWriter's bytes rather than the row's, since the "big form" row spells 2
    // in six bytes and that spelling need not be what is written.
    CArchive out;
    out.WriteCount(quint32(count));
    StreamWriter w;
    w.count(quint32(count));
    QCOMPARE(out.storedBytes(), w.bytes);
}

void TestLegacyArchive::floatRuns_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("extraBytes"); // stream bytes beyond a leading i32 and the floats
    QTest::newRow("run of 6, stream ends with it") << 6 << 0;
    QTest::newRow("run of 6, more follows") << 6 << 5;
    QTest::newRow("run of 6, the last value 2 bytes short") << 6 << -2;
    QTest::newRow("run of 6, 3 values short") << 6 << -12;
    QTest::newRow("empty run") << 0 << 0;
}

void TestLegacyArchive::floatRuns()
{
    QFETCH(int, count);
    QFETCH(int, extraBytes);
    // Special values go through bit for bit: NaN with payload, -0, a denormal.
    const quint32 pattern[] = {0x7FC12345u, 0x80000000u, 0x00000001u,
                               0x3F800000u, 0xFF800000u, 0xC2F6E979u};
    // Filled by memcpy from the bit patterns: a conversion from a number would lose the NaN
    // payload that the test wants to see again.
    std::vector<float> values(static_cast<size_t>(count));
    StreamWriter w;
    // The leading integer makes the run start at byte 4, so an offset counted from the run instead
    // of from the stream shows up as wrong.
    w.i32(-7);
    for (int i = 0; i < count; ++i) {
        std::memcpy(&values[size_t(i)], &pattern[i % 6], sizeof(float));
        w.u32(pattern[i % 6]);
    }

    CArchive out;
    qint32 lead = -7;
    out.exchange(lead);
    out.exchangeFloats(values.data(), count);
    QCOMPARE(out.storedBytes(), w.bytes);

    QByteArray stream = w.bytes;
    if (extraBytes >= 0)
        stream.append(QByteArray(extraBytes, '\x5A'));
    else
        stream.chop(-extraBytes);
    CArchive in(stream);
    in.exchange(lead);
    std::vector<float> read(static_cast<size_t>(count), 0.0f);
    if (extraBytes < 0) {
        // Start of the first float that is not whole, as the division drops a partial one. Two
        // bytes short leaves 26: 4 + 22 / 4 * 4 = 24. Twelve short leaves 16: 4 + 12 / 4 * 4 = 16,
        // the end of the stream.
        const qint64 firstMissing = 4 + (stream.size() - 4) / 4 * 4;
        try {
            in.exchangeFloats(read.data(), count);
            QFAIL("a run longer than the bytes was read");
        } catch (const CArchiveException &e) {
            QCOMPARE(e.cause(), CArchiveException::EndOfFile);
            QCOMPARE(e.offset(), firstMissing);
        }
        return;
    }
    in.exchangeFloats(read.data(), count);
    QCOMPARE(in.bytesLeft(), extraBytes);
    // Bit for bit (NaN); an empty run has no storage to compare.
    QVERIFY(count == 0
            || std::memcmp(read.data(), values.data(), size_t(count) * sizeof(float)) == 0);
}

void TestLegacyArchive::objectTagsAndIndices()
{
    // New class, same object again, another object of a known class, null.
    CHead first;
    CHead second;
    CArchive out;
    out.WriteObject(&first);
    out.WriteObject(&first);
    out.WriteObject(&second);
    out.WriteObject(nullptr);

    const QByteArray members = defaultHeadMembers();
    // Classes and objects share one numbering from 1: the class CHead is 1, the first head 2. The
    // repeated head is therefore the tag 0002, the second head the class reference 8001 followed
    // by its members, and null the tag 0000.
    const QByteArray expected = newClass("CHead") + members + bytesOf({0x02, 0x00})
        + bytesOf({0x01, 0x80}) + members + bytesOf({0x00, 0x00});
    QCOMPARE(out.storedBytes(), expected);

    CArchive in(out.storedBytes());
    CObject *a = in.ReadObject(&CHead::runtimeClass);
    QVERIFY(in.lastObjectWasNew());
    CObject *b = in.ReadObject(&CHead::runtimeClass);
    QVERIFY(!in.lastObjectWasNew());
    CObject *c = in.ReadObject(&CHead::runtimeClass);
    QVERIFY(in.lastObjectWasNew());
    QCOMPARE(in.ReadObject(&CHead::runtimeClass), nullptr);
    // A back reference must give the very same object, not an equal copy; the links between
    // records depend on this identity.
    QCOMPARE(a, b);
    QVERIFY(c != a);
    QCOMPARE(in.bytesLeft(), 0);
}

void TestLegacyArchive::bigIndices()
{
    // Enough heads to push the next indices past 0x7FFE: then a units record
    // (new class, big index), a second one (big class reference) whose head is
    // a big back reference.
    constexpr int headCount = 0x7FFF;
    // The heads stay allocated until storing is over. The archive tells a repeated object from a
    // new one, so each head has to be a distinct live object; one freed early could have its
    // address taken by the next.
    std::vector<std::unique_ptr<CHead>> heads;
    CArchive out;
    for (int i = 0; i < headCount; ++i) {
        heads.push_back(std::make_unique<CHead>());
        out.WriteObject(heads.back().get());
    }
    CHead *last = heads.back().get();
    CUnits units1(last);
    CUnits units2(last);
    units1.SetDefaults();
    units2.SetDefaults();
    out.WriteObject(&units1);
    out.WriteObject(&units2);
    out.WriteObject(last);

    StreamWriter w;
    const QByteArray head = defaultHeadMembers();
    quint32 lastIndex = 0;
    for (int i = 0; i < headCount; ++i) {
        lastIndex = w.beginObject("CHead");
        w.bytes.append(head);
    }
    // The class takes index 1 and the heads 2 to 0x8000, so the last index is one more than the
    // number of heads. The units class is then 0x8001 and the two units 0x8002 and 0x8003.
    QCOMPARE(lastIndex, quint32(headCount + 1));
    const qsizetype unitsStart = w.bytes.size();
    QCOMPARE(out.storedBytes().left(unitsStart), w.bytes);
    const quint32 unitsClassIndex = lastIndex + 1;
    // No members are added after these two calls: from here the writer serves only to confirm the
    // numbering, and its bytes are not compared again.
    QCOMPARE(w.beginObject("CUnits"), unitsClassIndex + 1);
    QCOMPARE(w.beginObject("CUnits"), unitsClassIndex + 2);
    // New class tag for units1 (below 0x7FFF only as the name form), then the
    // big class reference 0x7FFF, 0x80000000 | index for units2.
    StreamWriter bigClass;
    bigClass.u16(0x7FFF);
    bigClass.u32(0x80000000u | unitsClassIndex);
    // Strictly after unitsStart, since the new-class tag of units1 stands there. The bytes sought
    // are FF 7F 01 80 00 80.
    QVERIFY(out.storedBytes().indexOf(bigClass.bytes, unitsStart) > unitsStart);
    StreamWriter bigRef;
    bigRef.u16(0x7FFF);
    bigRef.u32(lastIndex);
    // The end of the stream is the last head stored once more: 7FFF and the plain index 0x8000,
    // the high bit clear because it names an object, not a class.
    QVERIFY(out.storedBytes().endsWith(bigRef.bytes));

    CArchive in(out.storedBytes());
    std::vector<CObject *> read;
    for (int i = 0; i < headCount; ++i)
        read.push_back(in.ReadObject(&CHead::runtimeClass));
    auto *u1 = static_cast<CUnits *>(in.ReadObject(&CUnits::runtimeClass));
    auto *u2 = static_cast<CUnits *>(in.ReadObject(&CUnits::runtimeClass));
    QVERIFY(in.lastObjectWasNew());
    QCOMPARE(in.ReadObject(&CHead::runtimeClass), read.back());
    QVERIFY(!in.lastObjectWasNew());
    // Pointer comparison: both units must link to the head already read through its big index.
    QCOMPARE(u1->head, read.back());
    QCOMPARE(u2->head, read.back());
    QCOMPARE(in.bytesLeft(), 0);
}

void TestLegacyArchive::derivedClassAccepted()
{
    StreamWriter w;
    w.beginObject("CRGADummyHead");
    w.fields(dummyHeadImage());
    CArchive in(w.bytes);
    // Asking for the base class accepts a derived record, and the object made is of the class
    // named in the stream. The reverse, a plain head where CRGADummyHead is asked for, is a row of
    // hostileStreams_data().
    CObject *head = in.ReadObject(&CHead::runtimeClass);
    QVERIFY(head);
    QCOMPARE(head->GetRuntimeClass(), &CRGADummyHead::runtimeClass);
    QVERIFY(head->IsKindOf(&CHead::runtimeClass));
}

void TestLegacyArchive::hostileStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected"); // class name read for, empty: any
    QTest::addColumn<int>("cause");
    QTest::addColumn<qint64>("offset");

    // A complete head that reads without error, so a row that starts with it fails in what
    // follows. It uses index 1 for its class and 2 for itself, which makes the next new class 3
    // and its object 4.
    const QByteArray head = newClass("CHead") + headMembers();
    const qint64 afterHead = head.size();

    // Rule for the offsets below: a bad class, schema or index is reported at the start of the tag
    // concerned, while an end of file is reported where the value that could not be read whole
    // begins.
    QTest::newRow("empty") << QByteArray() << QByteArray("CHead") << int(CArchiveException::EndOfFile)
                           << qint64(0);
    QTest::newRow("one byte of a tag") << bytesOf({0xFF}) << QByteArray("CHead")
                                       << int(CArchiveException::EndOfFile) << qint64(0);
    QTest::newRow("unknown class") << newClass("CFoo") << QByteArray() << int(CArchiveException::BadClass)
                                   << qint64(0);
    QTest::newRow("the base class is not a record") << newClass("CObject") << QByteArray()
                                                    << int(CArchiveException::BadClass) << qint64(0);
    QTest::newRow("class name of 64 characters")
        << newClass("CHead" + QByteArray(59, 'x')) << QByteArray() << int(CArchiveException::BadClass)
        << qint64(0);
    // BadClass at 0 and not EndOfFile at 6: the length itself is refused, before the name is read.
    QTest::newRow("class name length 0xFFFF, few bytes")
        << bytesOf({0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 'C'}) << QByteArray()
        << int(CArchiveException::BadClass) << qint64(0);
    QTest::newRow("class name cut short") << bytesOf({0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'C', 'H'})
                                          << QByteArray() << int(CArchiveException::EndOfFile)
                                          << qint64(6);
    QTest::newRow("schema 2") << newClass("CHead", 2) + headMembers() << QByteArray("CHead")
                              << int(CArchiveException::BadSchema) << qint64(0);
    QTest::newRow("schema 0") << newClass("CUnits", 0) << QByteArray()
                              << int(CArchiveException::BadSchema) << qint64(0);
    // No members follow the tag, yet the cause is BadClass and not EndOfFile: the class is
    // compared with the expected one before any member is read.
    QTest::newRow("units where a head is expected")
        << newClass("CUnits") << QByteArray("CHead") << int(CArchiveException::BadClass) << qint64(0);
    QTest::newRow("head where a simulated head is expected")
        << head << QByteArray("CRGADummyHead") << int(CArchiveException::BadClass) << qint64(0);
    QTest::newRow("back reference into an empty table")
        << bytesOf({0x01, 0x00}) << QByteArray() << int(CArchiveException::BadIndex) << qint64(0);
    QTest::newRow("class reference into an empty table")
        << bytesOf({0x01, 0x80}) << QByteArray() << int(CArchiveException::BadIndex) << qint64(0);
    QTest::newRow("class reference 0") << bytesOf({0x00, 0x80}) << QByteArray()
                                       << int(CArchiveException::BadIndex) << qint64(0);
    QTest::newRow("big class index beyond the table")
        << bytesOf({0xFF, 0x7F, 0x05, 0x00, 0x00, 0x80}) << QByteArray()
        << int(CArchiveException::BadIndex) << qint64(0);
    // The short tag 0 means a null object, but index 0 in the big form is an error.
    QTest::newRow("big object index 0") << bytesOf({0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00}) << QByteArray()
                                        << int(CArchiveException::BadIndex) << qint64(0);
    QTest::newRow("big object index 0x7FFFFFFF")
        << bytesOf({0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}) << QByteArray()
        << int(CArchiveException::BadIndex) << qint64(0);
    QTest::newRow("big tag cut short") << bytesOf({0xFF, 0x7F, 0x01}) << QByteArray()
                                       << int(CArchiveException::EndOfFile) << qint64(2);
    // Index 1 is the class CHead and index 2 the head. This row and the next swap the two kinds,
    // so an index within the table must also be of the kind the tag asks for.
    QTest::newRow("object reference to a class") << head + bytesOf({0x01, 0x00}) << QByteArray()
                                                 << int(CArchiveException::BadIndex) << afterHead;
    QTest::newRow("class reference to an object") << head + bytesOf({0x02, 0x80}) << QByteArray()
                                                  << int(CArchiveException::BadIndex) << afterHead;
    {
        StreamWriter w;
        w.beginObject("CHead");
        w.fields(headImage());
        w.beginObject("CUnits");
        w.fields(unitsImage(2));
        // The second units record starts here. Its 2-byte class reference and 25 bytes of members
        // come before its head reference, which names index 4, the first units record: a valid
        // object of the wrong class.
        const qint64 second = w.bytes.size();
        w.beginObject("CUnits");
        w.fields(unitsImage(4));
        QTest::newRow("back reference of the wrong class")
            << w.bytes << QByteArray() << int(CArchiveException::BadClass) << second + 2 + 25;
    }
    // 25 bytes stand before the head's tag: 5 of text, 4 zeros and 16 more zeros. Index 4 would be
    // the units record still being read; it fails as a bad index, where a finished units record
    // fails as a bad class.
    QTest::newRow("units with a back reference to itself")
        << head + newClass("CUnits") + bytesOf({'\4', 'T', 'o', 'r', 'r', 0, 0, 0, 0})
               + QByteArray(16, '\0') + bytesOf({0x04, 0x00})
        << QByteArray() << int(CArchiveException::BadIndex) << afterHead + newClass("CUnits").size() + 25;
    // The tag 8003 refers to the known class CUnits and so announces a new units record in the
    // place of the head.
    QTest::newRow("units whose head is a units record")
        << head + newClass("CUnits") + bytesOf({'\4', 'T', 'o', 'r', 'r', 0, 0, 0, 0})
               + QByteArray(16, '\0') + bytesOf({0x03, 0x80})
        << QByteArray() << int(CArchiveException::BadClass) << afterHead + newClass("CUnits").size() + 25;
    QTest::newRow("units without a head")
        << head + newClass("CUnits") + bytesOf({'\4', 'T', 'o', 'r', 'r', 0, 0, 0, 0})
               + QByteArray(16, '\0') + bytesOf({0x00, 0x00})
        << QByteArray() << int(CArchiveException::MissingObject)
        << afterHead + newClass("CUnits").size() + 25;
    // The head's first 13 members take 4 bytes each, so its first text starts at 11 + 52 = 63. The
    // error points one byte further, at the FFFE mark behind the leading 0xFF.
    QTest::newRow("wide text") << newClass("CHead") + headMembers().left(13 * 4)
            + bytesOf({0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0})
                               << QByteArray("CHead") << int(CArchiveException::WideString)
                               << qint64(newClass("CHead").size() + 13 * 4 + 1);
    // The length 0xFFFFFFF0 would be negative as a signed 32-bit number. The offset lies past the
    // 7-byte prefix, where the text itself should begin.
    QTest::newRow("text longer than the bytes left")
        << newClass("CHead") + headMembers().left(13 * 4) + bytesOf({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a'})
        << QByteArray("CHead") << int(CArchiveException::EndOfFile)
        << qint64(newClass("CHead").size() + 13 * 4 + 7);
    // The port is the first member, so its error lies directly behind the tag: 6 + 13 = 19 bytes
    // for this class name. All the other fields keep their usual values.
    QTest::newRow("simulated head on port 10")
        << [] {
               StreamWriter w;
               w.beginObject("CRGADummyHead");
               QList<Field> f = dummyHeadImage();
               f[0] = i32("port", 10);
               w.fields(f);
               return w.bytes;
           }()
        << QByteArray("CHead") << int(CArchiveException::BadIndex)
        << qint64(newClass("CRGADummyHead").size());
}

void TestLegacyArchive::hostileStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QFETCH(int, cause);
    QFETCH(qint64, offset);
    const CRuntimeClass *cls = expected.isEmpty() ? nullptr : CRuntimeClass::FromName(expected);
    // Without this check, a misspelt class name in a row would give a null class, which means
    // "any", and the row would test something else.
    QVERIFY(expected.isEmpty() || cls);
    const CArchiveException e = readAll(bytes, cls);
    QCOMPARE(e.cause(), CArchiveException::Cause(cause));
    QCOMPARE(e.offset(), offset);
    const QString text = QString::fromUtf8(e.what());
    // The message must open with the file name and close with the cause and offset; what stands
    // between them is left open.
    QVERIFY2(text.startsWith(QStringLiteral("probe.rga: ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("%1 at byte %2")
                               .arg(QLatin1String(CArchiveException::causeText(e.cause())))
                               .arg(offset)),
             qPrintable(text));
}

void TestLegacyArchive::everyPrefixFails()
{
    const SampleStream s = sampleStream();
    // Runs from the empty stream to one lacking just its last byte. The reads below take the whole
    // sample in its order, two heads, a units record and five analog records, so each cut must
    // stop one of them.
    for (qsizetype cut = 0; cut < s.bytes.size(); ++cut) {
        CArchive ar(s.bytes.left(cut));
        try {
            ar.ReadObject(&CHead::runtimeClass);
            ar.ReadObject(&CHead::runtimeClass);
            ar.ReadObject(&CUnits::runtimeClass);
            for (int i = 0; i < 5; ++i)
                ar.ReadObject(&CAnalogData::runtimeClass);
            QFAIL(qPrintable(QStringLiteral("the stream cut at byte %1 was read").arg(cut)));
        } catch (const CArchiveException &e) {
            // The offset may lie before the cut, because a value cut in the middle is reported at
            // its start, but it can never lie beyond it.
            QVERIFY2(e.cause() == CArchiveException::EndOfFile && e.offset() <= cut,
                     qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(QLatin1String(e.what()))));
            QVERIFY(QByteArray(e.what()).endsWith("end of file at byte " + QByteArray::number(e.offset())));
        }
    }
}

void TestLegacyArchive::wrongDirection()
{
    // An archive made without bytes stores and one made with bytes loads; the two halves of this
    // test call the wrong side of each.
    CArchive out;
    qint32 v = 0;
    try {
        out.ReadObject(nullptr);
        QFAIL("read from a storing archive");
    } catch (const CArchiveException &e) {
        QCOMPARE(e.cause(), CArchiveException::NotLoading);
    }
    CAnalogData a;
    try {
        a.ReadingRgaFile(out);
        QFAIL("ReadingRgaFile on a storing archive");
    } catch (const CArchiveException &e) {
        QCOMPARE(e.cause(), CArchiveException::NotLoading);
    }
    // The refused calls must leave nothing behind in the storing archive.
    QVERIFY(out.storedBytes().isEmpty());

    CArchive in(QByteArray(8, '\0'));
    try {
        in.WriteObject(&a);
        QFAIL("write to a loading archive");
    } catch (const CArchiveException &e) {
        QCOMPARE(e.cause(), CArchiveException::NotStoring);
    }
    try {
        a.StoringRgaFile(in);
        QFAIL("StoringRgaFile on a loading archive");
    } catch (const CArchiveException &e) {
        QCOMPARE(e.cause(), CArchiveException::NotStoring);
    }
    // After the two refused writes the archive still reads: one 32-bit value moves it from 0 to
    // exactly 4, so the failed calls took no bytes.
    in.exchange(v);
    QCOMPARE(in.offset(), 4);
}

void TestLegacyArchive::objectsBelongToTheArchive()
{
    const SampleStream s = sampleStream();
    std::vector<std::unique_ptr<CObject>> taken;
    CObject *units = nullptr;
    {
        CArchive ar(s.bytes);
        ar.ReadObject(&CHead::runtimeClass);
        ar.ReadObject(&CHead::runtimeClass);
        units = ar.ReadObject(&CUnits::runtimeClass);
        // adopt() hands over one object and takeObjects() the rest. Three objects were read, so
        // two remain after the units record has been adopted, and a second adopt() of it gives
        // null.
        std::unique_ptr<CObject> own = ar.adopt(units);
        QCOMPARE(own.get(), units);
        QCOMPARE(ar.adopt(units), nullptr); // only once
        taken = ar.takeObjects();
        QCOMPARE(taken.size(), size_t(2));
        // Moved to the outer list before the block ends; otherwise own would delete the units
        // record and leave the raw pointer used below dangling.
        taken.push_back(std::move(own));
    }
    // The archive is gone; what was taken stays.
    QCOMPARE(static_cast<CUnits *>(units)->head, static_cast<CHead *>(taken[0].get()));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestLegacyArchive)
#include "tst_legacyarchive.moc"
