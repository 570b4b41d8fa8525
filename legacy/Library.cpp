/*
 * Streams the gas library record and its gas entries. Each Serialize handles loading and storing
 * with one sequence of calls, so that sequence is the file layout and must not be reordered. The
 * library owns its gases, which it deletes before a reload and on destruction, while the
 * configuration and display are plain references.
 */
#include "Library.h"

#include "AnalogData.h"
#include "Display.h"

TESSEL_IMPLEMENT_SERIAL(CGas, CObject, 1)
TESSEL_IMPLEMENT_SERIAL(CLibrary, CObject, 1)

CGas::CGas() = default;

CGas::~CGas() = default;

void CGas::Serialize(CArchive &ar)
{
    ar.exchange(name);
    ar.exchange(value);
    ar.exchange(factor1);
    ar.exchange(factor2);
    ar.exchangeArray(integerTable);
    ar.exchangeArray(valueTable);
    ar.exchange(setting);
}

CLibrary::CLibrary() = default;

CLibrary::~CLibrary()
{
    qDeleteAll(gases);
    gases.clear();
}

void CLibrary::Serialize(CArchive &ar)
{
    if (ar.IsLoading()) {
        qDeleteAll(gases);
        gases.clear();
        // Each entry takes at least its two-byte tag.
        const quint32 count = ar.ReadCount(2);
        for (quint32 i = 0; i < count; ++i) {
            const qint64 offset = ar.offset();
            CObject *gas = ar.ReadObject(&CGas::runtimeClass);
            // An entry belongs to the library: only a gas made here may fill it.
            if (gas && !ar.lastObjectWasNew())
                ar.fail(CArchiveException::BadIndex, offset);
            // Ownership moves from the archive to the list entry by entry, so the destructor frees
            // those already taken if a later read throws. Null entries are kept, which preserves
            // positions and the stored count.
            gases.append(gas ? static_cast<CGas *>(ar.adopt(gas).release()) : nullptr);
        }
    } else {
        ar.WriteCount(quint32(gases.size()));
        for (CGas *gas : std::as_const(gases))
            ar.WriteObject(gas);
    }
    ar.exchangeObject(config);
    if (ar.IsLoading()) {
        // No class is demanded on loading; the kind is tested when storing.
        display = ar.ReadObject(nullptr);
    } else {
        // Only a library display is kept with the library.
        if (display && !display->IsKindOf(&CLibDisplay::runtimeClass))
            display = nullptr;
        ar.WriteObject(display);
    }
    ar.exchangeArray(values1);
    ar.exchangeArray(list);
    ar.exchangeArray(spectrum);
    ar.exchangeArray(values2);
    ar.exchangeArray(levels);
    ar.exchangeArray(texts);
}
