#pragma once

#include "TesselGlobal.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

// The object archive of the earlier software's documents, our own small layer:
// scalars, texts, object-array counts and serialisable objects with class tags
// and back references, in the byte form that legacy/FORMAT.md describes.

// The 8-bit text type of the records.
using CString = QByteArray;

class CObject;
class CArchive;

// Sets a fixed character array to text, cut to size - 1 characters.
TESSEL_EXPORT void setText(char *buffer, int size, QByteArrayView text);
template<int n>
void setText(char (&buffer)[n], QByteArrayView text)
{
    setText(buffer, n, text);
}

// Identity of a record class: its stored name, schema number, base class and
// how to make a new one when a stream names it.
struct TESSEL_EXPORT CRuntimeClass
{
    const char *name;
    quint16 schema;
    const CRuntimeClass *base;
    CObject *(*create)();

    bool IsDerivedFrom(const CRuntimeClass *other) const;

    // The record class of the format stored under this name, or null. Only
    // the format's own record classes can be made from a stream.
    static const CRuntimeClass *FromName(QByteArrayView storedName);
};

class TESSEL_EXPORT CObject
{
public:
    virtual const CRuntimeClass *GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive &ar);
    virtual void AssertValid() const { }
    virtual void Dump() const { }

    bool IsKindOf(const CRuntimeClass *cls) const;

    static const CRuntimeClass runtimeClass;
};

// Declares the run-time class and dynamic creation of a record class.
#define TESSEL_DECLARE_SERIAL(Class)                                                               \
public:                                                                                            \
    static const CRuntimeClass runtimeClass;                                                       \
    static CObject *CreateObject();                                                                \
    const CRuntimeClass *GetRuntimeClass() const override;

#define TESSEL_IMPLEMENT_SERIAL(Class, Base, schemaNumber)                                         \
    CObject *Class::CreateObject()                                                                 \
    {                                                                                              \
        return new Class;                                                                          \
    }                                                                                              \
    const CRuntimeClass Class::runtimeClass = {#Class, schemaNumber, &Base::runtimeClass,          \
                                               &Class::CreateObject};                              \
    const CRuntimeClass *Class::GetRuntimeClass() const                                            \
    {                                                                                              \
        return &runtimeClass;                                                                      \
    }

class TESSEL_EXPORT CException : public std::exception
{
};

// A failure of the archive: the cause and the byte offset where it was met.
class TESSEL_EXPORT CArchiveException : public CException
{
public:
    enum Cause {
        EndOfFile,     // a read past the end of the bytes
        BadClass,      // unknown class name, or not the expected class
        BadSchema,     // a schema number other than the class's
        BadIndex,      // a reference to no object or class, or a bad value
        BadCount,      // a count larger than the bytes left
        MissingObject, // a null reference where an object is required
        WideString,    // a text in the wide form, which records never hold
        TooDeep,       // objects nested beyond the limit
        NotLoading,    // a read from a storing archive
        NotStoring     // a write to a loading archive
    };

    CArchiveException(Cause cause, qint64 offset, const QString &fileName);

    Cause cause() const { return m_cause; }
    qint64 offset() const { return m_offset; }
    QString fileName() const { return m_fileName; }
    static const char *causeText(Cause cause);
    const char *what() const noexcept override { return m_text.constData(); }

private:
    Cause m_cause;
    qint64 m_offset;
    QString m_fileName;
    QByteArray m_text;
};

class TESSEL_EXPORT CArchive
{
public:
    // A loading archive over the bytes of a file; fileName names it in errors.
    explicit CArchive(const QByteArray &bytes, const QString &fileName = QString());
    // A storing archive that collects its bytes (storedBytes).
    CArchive();
    ~CArchive();
    CArchive(const CArchive &) = delete;
    CArchive &operator=(const CArchive &) = delete;

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    QString fileName() const { return m_fileName; }
    qint64 offset() const { return m_pos; }
    qint64 bytesLeft() const { return m_bytes.size() - m_pos; }
    const QByteArray &storedBytes() const { return m_bytes; }

    [[noreturn]] void fail(CArchiveException::Cause cause) const;
    [[noreturn]] void fail(CArchiveException::Cause cause, qint64 offset) const;

    // One member in either direction: read when loading, written when storing.
    void exchange(qint32 &value);
    void exchange(quint32 &value);
    void exchange(qint64 &value);
    void exchange(quint16 &value);
    void exchange(quint8 &value);
    void exchange(float &value);
    void exchange(double &value);
    void exchange(CString &text);
    // count floats in a row, in either direction, with one bounds check for
    // the whole run: the displays' long value lists.
    void exchangeFloats(float *values, qint64 count);
    // A fixed character array of size bytes, stored as a text of its characters
    // and cut to size - 1 characters on loading.
    void exchangeText(char *buffer, int size);
    template<typename T, int n>
    void exchangeText(T (&buffer)[n])
    {
        exchangeText(buffer, n);
    }
    template<typename T, int n>
    void exchangeArray(T (&values)[n])
    {
        for (T &v : values)
            exchange(v);
    }

    // An object reference. Loading accepts the null tag, a back reference or a
    // new object whose class is expected (or derived from it; a null expected
    // class takes any record class).
    CObject *ReadObject(const CRuntimeClass *expected);
    void WriteObject(CObject *object);
    template<typename T>
    void exchangeObject(T *&object)
    {
        if (m_loading)
            object = static_cast<T *>(ReadObject(&T::runtimeClass));
        else
            WriteObject(object);
    }
    // Whether the last object read was made by that read (not a reference).
    bool lastObjectWasNew() const { return m_lastObjectNew; }

    // An object-array count; minBytesEach is the least that one element takes,
    // so that a count the bytes left cannot hold fails before any allocation.
    quint32 ReadCount(qint64 minBytesEach);
    void WriteCount(quint32 count);

    // Objects made while loading belong to the archive until taken; what is
    // not taken is deleted with the archive.
    std::vector<std::unique_ptr<CObject>> takeObjects();
    // Takes one object out of the archive's keeping, for an owning member.
    std::unique_ptr<CObject> adopt(CObject *object);

    // Deepest nesting of objects inside objects that a stream may hold.
    static constexpr int maxDepth = 16;

private:
    struct LoadEntry
    {
        const CRuntimeClass *cls = nullptr; // set for a class entry
        CObject *object = nullptr;          // set for an object entry
        bool complete = false;              // the object's own members are read
    };

    const char *take(qint64 size);
    void put(const void *data, qint64 size);
    void requireLoading() const;
    void requireStoring() const;
    quint32 readTag(bool *isClass, qint64 *tagOffset);
    const CRuntimeClass *readNewClass(qint64 tagOffset);
    void addLoadEntry(const LoadEntry &entry, qint64 tagOffset);
    void writeIndexTag(quint32 index, bool isClass);

    bool m_loading;
    QString m_fileName;
    QByteArray m_bytes;
    qint64 m_pos = 0;
    int m_depth = 0;
    bool m_lastObjectNew = false;
    std::vector<LoadEntry> m_loadTable;
    std::vector<std::unique_ptr<CObject>> m_made;
    QHash<const void *, quint32> m_storeMap;
};
