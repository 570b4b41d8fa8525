#pragma once

// A writer of legacy document streams for the tests, made from
// legacy/FORMAT.md alone; it shares no code with the library.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

namespace LegacyTest {

// One stored member: an integer, a float by its bits, a text or an object
// reference (the object's stream index, 0 for null).
struct Field
{
    enum Kind { I32, U16, F32, Text, Ref };
    const char *name = "";
    Kind kind = I32;
    qint64 value = 0;
    QByteArray text;

    bool operator==(const Field &other) const
    {
        return kind == other.kind && value == other.value && text == other.text;
    }
    QString toString() const;
};

Field i32(const char *name, qint32 v);
Field u16(const char *name, quint16 v);
Field f32(const char *name, float v);
Field f32bits(const char *name, quint32 bits);
Field text(const char *name, const QByteArray &t);
Field ref(const char *name, quint32 objectIndex);

class StreamWriter
{
public:
    void u8(quint8 v);
    void u16(quint16 v);
    void u32(quint32 v);
    void i32(qint32 v) { u32(quint32(v)); }
    void text(const QByteArray &t);
    void count(quint32 n);
    void nullTag() { u16(0); }
    // Starts an object of the class: the new-class form the first time, a class
    // reference later. Returns the index the object takes.
    quint32 beginObject(const QByteArray &className, quint16 schema = 1);
    void reference(quint32 objectIndex);
    void fields(const QList<Field> &list);

    QByteArray bytes;

private:
    void indexTag(quint32 index, bool isClass);
    QHash<QByteArray, quint32> m_classIndex;
    quint32 m_count = 0;
};

// Record images with a distinct value in every member; floats include a NaN
// with payload, a negative zero and a denormal where the record keeps them.
QList<Field> headImage();
QList<Field> dummyHeadImage();
QList<Field> unitsImage(quint32 headIndex);
// A spectral configuration of the graph type; variant makes its values differ.
QList<Field> analogImage(qint32 graphType, int variant, quint32 unitsIndex, quint32 headIndex);

// Part 2 records.
QList<Field> textStyleFields(int style, int variant);
QList<Field> leakImage(quint32 unitsIndex, quint32 headIndex);
QList<Field> tableEntryImage(int entry, bool active, quint32 unitsIndex);
// activeCount goes into the stream as it is, valid or not.
QList<Field> tableImage(quint32 unitsIndex, quint32 headIndex, qint32 activeCount = 3);
// The display part that ends every display, without halves.
QList<Field> displayPart(qint32 dataValid = 1);
QList<Field> gasImage(int variant);
// The library's members after its gas array.
QList<Field> libraryTail(quint32 configIndex, quint32 displayIndex);

// A head, a simulated head, a units record bound to the head and five
// spectral configurations (graph types 0, 0, 1, 1, 7) referring back to the
// units and the head.
struct SampleStream
{
    QByteArray bytes;
    QList<Field> head;
    QList<Field> dummyHead;
    QList<Field> units;
    QList<QList<Field>> analog;
    // Stream indices of the objects.
    quint32 headIndex = 0;
    quint32 dummyHeadIndex = 0;
    quint32 unitsIndex = 0;
};
SampleStream sampleStream();

// Every record of a document before its scan object, each display class as an
// object of its own, a split display whose halves are a trend and an analog
// display, a CAudio and a library of three gases whose spectral
// configuration is a back reference. Leak-test and trend displays hold no
// points (storing writes the points they show, 0 after reading).
struct RecordsStream
{
    QByteArray bytes;
    QList<Field> table;
    QList<Field> leak;
    QList<QList<Field>> gases;
    quint32 headIndex = 0;
    quint32 unitsIndex = 0;
    quint32 analogIndex[5] = {};
    quint32 tableIndex = 0;
    quint32 leakIndex = 0;
    int objectCount = 0; // top-level objects in the stream
};
RecordsStream recordsStream();

// The scan base part that ends every scan object.
QList<Field> scanBase(quint32 displayIndex, quint32 headIndex, const QByteArray &schema = "SCHEMA2",
                      const QByteArray &timeStamp = "Jan 05, 2009  10:31:02 AM");

// A whole document: every record, the document values, a library, the
// display object of the class given (a split display has a trend and an
// analog half) and the scan object of the class given (a split scan has a
// trend and an analog child), then the settings block.
struct DocumentOptions
{
    QByteArray displayClass = "CAnalogDisplay";
    QByteArray scanClass = "CAnalogScan";
    qint32 headVersion = 7;
    qint32 graphTypes[2] = {0, 8};
    qint32 settings[6] = {28, 5, 3, 2, 0, 0};
    bool nullDisplay = false;
    // The table's active entries, and the points of each entry (then the
    // times) that a trend display holds.
    qint32 activeEntries = 3;
    qint32 trendPoints = 0;
    // A split display's analog half before its trend half.
    bool analogHalfFirst = false;
    // Changes to the records' images before they are written: the spectral
    // configuration of the index (0-4), the table and the leak test.
    std::function<void(int index, QList<Field> &record)> editAnalog;
    std::function<void(QList<Field> &record)> editTable;
    std::function<void(QList<Field> &record)> editLeak;
};
// The member of the name in a record image, its occurrence counted from 0
// (the table's rows repeat theirs); null when there is none.
Field *fieldOf(QList<Field> &record, const QByteArray &name, int occurrence = 0);
struct DocumentStream
{
    QByteArray bytes;
    qint64 displayOffset = 0; // where the display object starts
    qint64 scanOffset = 0;    // where the scan object starts
    quint32 displayIndex = 0;
};
DocumentStream documentStream(const DocumentOptions &options = {});

} // namespace LegacyTest

Q_DECLARE_METATYPE(LegacyTest::Field)
