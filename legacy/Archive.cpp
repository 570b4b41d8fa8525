/*
 * Turns records into a little-endian byte stream and back through one set of exchange calls, whose
 * direction is fixed when the archive is constructed. Scalars, texts and counts end in take() or
 * put(), which check that direction and move m_pos. ReadObject and WriteObject number classes and
 * objects in one shared sequence starting at 1, so that a later tag can refer back to either; both
 * sides must hand out those numbers in the same order. Failures are thrown as CArchiveException
 * with a byte offset, and loaded objects stay in m_made until takeObjects or adopt hands them
 * over.
 */
#include "Archive.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
// Tags of the object form.
constexpr quint16 nullTag = 0x0000;
// A set top bit marks a known class with a new object behind it; a plain number is a back
// reference. Index 0x7FFF has no short form: it announces a 32-bit tag, and with the class bit
// added it would read as 0xFFFF, the new-class tag.
constexpr quint16 newClassTag = 0xFFFF;
constexpr quint16 classTag = 0x8000;
constexpr quint16 bigObjectTag = 0x7FFF;
constexpr quint32 bigClassTag = 0x80000000u;
// Keeps the indexes of a loaded stream below the class bit of a 32-bit tag.
constexpr quint32 maxMapCount = 0x3FFFFFFEu;
// A stored class name this long or longer is refused before it is read.
constexpr quint16 maxClassNameLength = 64;

// Text length prefixes.
constexpr quint8 longTextByte = 0xFF;
// Both markers are taken out of the 16-bit length range, so a text of 0xFFFE characters or more
// needs the 32-bit length.
constexpr quint16 wideTextMarker = 0xFFFE;
constexpr quint16 hugeTextMarker = 0xFFFF;
// Object-array count prefix.
constexpr quint16 bigCountMarker = 0xFFFF;

template<typename T>
T fromLittle(const char *p)
{
    // Copied bytewise because p can stand at any offset in the stream and need not be aligned for
    // T.
    T value;
    std::memcpy(&value, p, sizeof value);
    return qFromLittleEndian(value);
}
} // namespace

// Zeroing the whole buffer first guarantees a terminator and leaves no old characters behind the
// new text. A 12-character text in a buffer of 10 keeps 9. The text must not point into the
// buffer, since it would be cleared before the copy.
void setText(char *buffer, int size, QByteArrayView text)
{
    if (size <= 0)
        return;
    const qsizetype n = std::min<qsizetype>(text.size(), size - 1);
    std::memset(buffer, 0, size_t(size));
    std::memcpy(buffer, text.data(), size_t(n));
}

// Walks the base chain comparing addresses, not names. A class counts as derived from itself, and
// a null argument gives false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass *other) const
{
    for (const CRuntimeClass *c = this; c; c = c->base) {
        if (c == other)
            return true;
    }
    return false;
}

// The null base ends the walk in IsDerivedFrom; the null create means that a plain CObject has no
// factory.
const CRuntimeClass CObject::runtimeClass = {"CObject", 0xFFFF, nullptr, nullptr};

const CRuntimeClass *CObject::GetRuntimeClass() const
{
    return &runtimeClass;
}

CObject::~CObject() = default;

void CObject::Serialize(CArchive &) { }

bool CObject::IsKindOf(const CRuntimeClass *cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

const char *CArchiveException::causeText(Cause cause)
{
    switch (cause) {
    case EndOfFile:
        return "end of file";
    case BadClass:
        return "bad class";
    case BadSchema:
        return "bad schema";
    case BadIndex:
        return "bad index";
    case BadCount:
        return "bad count";
    case MissingObject:
        return "missing object";
    case WideString:
        return "wide text";
    case TooDeep:
        return "objects nested too deep";
    case NotLoading:
        return "read from a storing archive";
    case NotStoring:
        return "write to a loading archive";
    }
    return "unknown cause";
}

CArchiveException::CArchiveException(Cause cause, qint64 offset, const QString &fileName)
    : m_cause(cause)
    , m_offset(offset)
    , m_fileName(fileName)
{
    // The message is built here and kept as bytes, because what() is noexcept and returns a
    // pointer that has to live as long as the exception.
    QString text = QStringLiteral("%1 at byte %2").arg(QLatin1String(causeText(cause))).arg(offset);
    if (!fileName.isEmpty())
        text = fileName + QStringLiteral(": ") + text;
    m_text = text.toUtf8();
}

CArchive::CArchive(const QByteArray &bytes, const QString &fileName)
    : m_loading(true)
    , m_fileName(fileName)
    , m_bytes(bytes)
{
}

CArchive::CArchive()
    : m_loading(false)
{
}

// The order is forced by hand because std::vector does not promise in which order it destroys its
// elements.
CArchive::~CArchive()
{
    // Owners before what they may refer to: newest first.
    while (!m_made.empty())
        m_made.pop_back();
}

void CArchive::fail(CArchiveException::Cause cause) const
{
    // Reports where the stream stands now. Callers that have already read past the faulty item
    // pass its start to the other overload.
    fail(cause, m_pos);
}

void CArchive::fail(CArchiveException::Cause cause, qint64 offset) const
{
    throw CArchiveException(cause, offset, m_fileName);
}

void CArchive::requireLoading() const
{
    if (!m_loading)
        fail(CArchiveException::NotLoading);
}

void CArchive::requireStoring() const
{
    if (m_loading)
        fail(CArchiveException::NotStoring);
}

// Returns a pointer into m_bytes without copying. The position moves only after the check, so a
// failed read leaves m_pos at the start of the item.
const char *CArchive::take(qint64 size)
{
    requireLoading();
    if (size < 0 || size > bytesLeft())
        fail(CArchiveException::EndOfFile);
    const char *p = m_bytes.constData() + m_pos;
    m_pos += size;
    return p;
}

void CArchive::put(const void *data, qint64 size)
{
    requireStoring();
    m_bytes.append(static_cast<const char *>(data), size);
    // Keeping the position at the end makes offset() the number of bytes stored so far and
    // bytesLeft() zero.
    m_pos = m_bytes.size();
}

// Storing converts into a copy, so the caller's value stays in host byte order.
#define TESSEL_EXCHANGE_SCALAR(Type)                                                               \
    void CArchive::exchange(Type &value)                                                           \
    {                                                                                              \
        if (m_loading) {                                                                           \
            value = fromLittle<Type>(take(sizeof(Type)));                                          \
        } else {                                                                                   \
            const Type little = qToLittleEndian(value);                                            \
            put(&little, sizeof little);                                                           \
        }                                                                                          \
    }

TESSEL_EXCHANGE_SCALAR(qint32)
TESSEL_EXCHANGE_SCALAR(quint32)
TESSEL_EXCHANGE_SCALAR(qint64)
TESSEL_EXCHANGE_SCALAR(quint16)
TESSEL_EXCHANGE_SCALAR(quint8)

void CArchive::exchange(float &value)
{
    // The value travels as its bit pattern, so NaN payloads and negative zero are kept. When
    // storing, the copy back changes nothing, because exchange leaves bits as it was.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    exchange(bits);
    std::memcpy(&value, &bits, sizeof bits);
}

void CArchive::exchange(double &value)
{
    qint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    exchange(bits);
    std::memcpy(&value, &bits, sizeof bits);
}

void CArchive::exchangeFloats(float *values, qint64 count)
{
    if (count <= 0)
        return;
    constexpr qint64 width = sizeof(float);
    if (m_loading) {
        // A run the bytes cannot hold fails where its first missing value
        // starts, as reading value by value would.
        const qint64 whole = bytesLeft() / width;
        // With 10 bytes left and a count of 3, whole is 2 and the error points at m_pos + 8.
        // Checking before the multiplication below also bounds count * width.
        if (count > whole)
            fail(CArchiveException::EndOfFile, m_pos + whole * width);
        qFromLittleEndian<quint32>(take(count * width), count, values);
        return;
    }
    // Converts straight into the grown byte array instead of going through put(), so m_pos has to
    // be brought up to date here.
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + count * width);
    qToLittleEndian<quint32>(values, count, m_bytes.data() + start);
    m_pos = m_bytes.size();
}

// The length prefix grows with the text: 200 characters take one length byte, 300 take 0xFF and a
// 16-bit length, and 70000 take 0xFF, 0xFFFF and a 32-bit length.
void CArchive::exchange(CString &text)
{
    if (m_loading) {
        quint8 shortLength;
        exchange(shortLength);
        quint32 length = shortLength;
        if (shortLength == longTextByte) {
            const qint64 markerOffset = m_pos;
            quint16 mediumLength;
            exchange(mediumLength);
            length = mediumLength;
            if (mediumLength == wideTextMarker)
                fail(CArchiveException::WideString, markerOffset);
            if (mediumLength == hugeTextMarker)
                exchange(length);
        }
        // take() checks the length against the bytes left before the copy.
        const char *p = take(length);
        // This constructor makes a deep copy, so the text can outlive the archive's bytes.
        text = QByteArray(p, length);
        return;
    }
    const qint64 length = text.size();
    if (length < longTextByte) {
        quint8 b = quint8(length);
        exchange(b);
    } else {
        quint8 b = longTextByte;
        exchange(b);
        if (length < wideTextMarker) {
            quint16 w = quint16(length);
            exchange(w);
        } else {
            quint16 w = hugeTextMarker;
            exchange(w);
            quint32 d = quint32(length);
            exchange(d);
        }
    }
    put(text.constData(), length);
}

void CArchive::exchangeText(char *buffer, int size)
{
    if (size <= 0)
        return;
    if (m_loading) {
        CString text;
        exchange(text);
        setText(buffer, size, text);
        return;
    }
    // The bounded search lets an array without a terminator be stored at its full size. Characters
    // after the first null are not stored.
    CString text(buffer, qsizetype(strnlen(buffer, size_t(size))));
    exchange(text);
}

quint32 CArchive::ReadCount(qint64 minBytesEach)
{
    const qint64 countOffset = m_pos;
    quint16 shortCount;
    exchange(shortCount);
    quint32 count = shortCount;
    if (shortCount == bigCountMarker)
        exchange(count);
    // Dividing avoids an overflow in count times size: with 3000 bytes left and 4 bytes each, 750
    // passes and 751 fails. A minBytesEach of 0 turns the check off.
    if (minBytesEach > 0 && qint64(count) > bytesLeft() / minBytesEach)
        fail(CArchiveException::BadCount, countOffset);
    return count;
}

void CArchive::WriteCount(quint32 count)
{
    // A count of exactly 0xFFFF takes the long form too, because its short form would be read as
    // the marker.
    if (count < bigCountMarker) {
        quint16 w = quint16(count);
        exchange(w);
    } else {
        quint16 w = bigCountMarker;
        exchange(w);
        exchange(count);
    }
}

const CRuntimeClass *CArchive::readNewClass(qint64 tagOffset)
{
    quint16 schema;
    exchange(schema);
    quint16 nameLength;
    exchange(nameLength);
    if (nameLength >= maxClassNameLength)
        fail(CArchiveException::BadClass, tagOffset);
    const char *name = take(nameLength);
    const CRuntimeClass *cls = CRuntimeClass::FromName(QByteArrayView(name, nameLength));
    if (!cls)
        fail(CArchiveException::BadClass, tagOffset);
    if (cls->schema != schema)
        fail(CArchiveException::BadSchema, tagOffset);
    // The class takes its number before the object behind it does, matching the order of the
    // inserts in WriteObject.
    addLoadEntry({cls, nullptr, false}, tagOffset);
    return cls;
}

void CArchive::addLoadEntry(const LoadEntry &entry, qint64 tagOffset)
{
    if (m_loadTable.size() >= maxMapCount)
        fail(CArchiveException::BadIndex, tagOffset);
    m_loadTable.push_back(entry);
}

CObject *CArchive::ReadObject(const CRuntimeClass *expected)
{
    requireLoading();
    // Cleared first so that a null tag or a back reference reports false.
    m_lastObjectNew = false;
    const qint64 tagOffset = m_pos;
    quint16 tag;
    exchange(tag);
    if (tag == nullTag)
        return nullptr;

    const CRuntimeClass *cls = nullptr;
    if (tag == newClassTag) {
        cls = readNewClass(tagOffset);
    } else {
        // For example, 0x8003 names class entry 3 and 0x0005 names object entry 5.
        quint32 index = tag & ~classTag;
        bool isClass = tag & classTag;
        if (tag == bigObjectTag) {
            quint32 bigTag;
            exchange(bigTag);
            index = bigTag & ~bigClassTag;
            isClass = bigTag & bigClassTag;
        }
        if (index == 0 || index > m_loadTable.size())
            fail(CArchiveException::BadIndex, tagOffset);
        const LoadEntry &entry = m_loadTable[index - 1];
        if (isClass) {
            if (!entry.cls)
                fail(CArchiveException::BadIndex, tagOffset);
            cls = entry.cls;
        } else {
            // A reference to an object whose own members are still being read
            // would hand out a half-made record.
            if (!entry.object || !entry.complete)
                fail(CArchiveException::BadIndex, tagOffset);
            // An object entry has no cls, so the check asks the object itself.
            if (expected && !entry.object->IsKindOf(expected))
                fail(CArchiveException::BadClass, tagOffset);
            return entry.object;
        }
    }

    if (expected && !cls->IsDerivedFrom(expected))
        fail(CArchiveException::BadClass, tagOffset);
    // Bounds the recursion through Serialize: 16 objects may be open at once, and a new one inside
    // the sixteenth fails.
    if (m_depth >= maxDepth)
        fail(CArchiveException::TooDeep, tagOffset);

    CObject *object = cls->create();
    // Ownership is recorded before the members are read, so an exception in Serialize does not
    // leak the object.
    m_made.emplace_back(object);
    addLoadEntry({nullptr, object, false}, tagOffset);
    // An index is kept rather than a reference, because nested reads can grow the table and move
    // its entries.
    const size_t entryIndex = m_loadTable.size() - 1;

    // Lowers the depth again even when Serialize throws.
    struct DepthGuard
    {
        int &depth;
        explicit DepthGuard(int &d) : depth(++d) { }
        ~DepthGuard() { --depth; }
    } guard(m_depth);
    object->Serialize(*this);

    m_loadTable[entryIndex].complete = true;
    // Set after Serialize, since nested reads change this flag as well.
    m_lastObjectNew = true;
    return object;
}

void CArchive::writeIndexTag(quint32 index, bool isClass)
{
    // Index 40000 is stored as 0x7FFF followed by the 32-bit value 0x9C40.
    if (index < bigObjectTag) {
        quint16 tag = quint16(isClass ? (classTag | index) : index);
        exchange(tag);
    } else {
        quint16 tag = bigObjectTag;
        exchange(tag);
        quint32 bigTag = isClass ? (bigClassTag | index) : index;
        exchange(bigTag);
    }
}

void CArchive::WriteObject(CObject *object)
{
    requireStoring();
    if (!object) {
        quint16 tag = nullTag;
        exchange(tag);
        return;
    }
    // Identity is the address. Objects must stay alive until storing ends, or a new object at a
    // reused address would be written as a back reference.
    if (const auto it = m_storeMap.constFind(object); it != m_storeMap.constEnd()) {
        writeIndexTag(*it, false);
        return;
    }
    const CRuntimeClass *cls = object->GetRuntimeClass();
    if (const auto it = m_storeMap.constFind(cls); it != m_storeMap.constEnd()) {
        writeIndexTag(*it, true);
    } else {
        quint16 tag = newClassTag;
        exchange(tag);
        quint16 schema = cls->schema;
        exchange(schema);
        const quint16 nameLength = quint16(std::strlen(cls->name));
        quint16 n = nameLength;
        exchange(n);
        put(cls->name, nameLength);
        m_storeMap.insert(cls, quint32(m_storeMap.size() + 1));
    }
    // Numbered before its members are stored, as in ReadObject, so nested objects get the same
    // numbers on both sides.
    m_storeMap.insert(object, quint32(m_storeMap.size() + 1));
    object->Serialize(*this);
}

// The load table keeps plain pointers to these objects, so they must stay alive while more is read
// from this archive.
std::vector<std::unique_ptr<CObject>> CArchive::takeObjects()
{
    return std::exchange(m_made, {});
}

std::unique_ptr<CObject> CArchive::adopt(CObject *object)
{
    // Searches from the newest end, where an object that was just read is close by. Null is
    // returned when the archive does not hold the object.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
        if (it->get() == object) {
            std::unique_ptr<CObject> taken = std::move(*it);
            // base() of a reverse iterator points one past its element, so the next one's base is
            // the element itself.
            m_made.erase(std::next(it).base());
            return taken;
        }
    }
    return nullptr;
}
