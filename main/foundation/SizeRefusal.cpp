/*
 * Compares the memory a load needs with the memory available and words the refusal. An empty
 * result is the go-ahead. The overload without a figure measures at the moment of the call and
 * hands over to the other, which decides on whatever figure it is given.
 */
#include "foundation/SizeRefusal.h"

#include "foundation/SystemMemory.h"

#include <QCoreApplication>
#include <QDir>

QString SizeRefusal::fileNamed(const QString &path)
{
    return path.isEmpty() ? QCoreApplication::translate("SizeRefusal", "The run data")
                          : QCoreApplication::translate("SizeRefusal", "The file %1")
                                .arg(QDir::toNativeSeparators(path));
}

QString SizeRefusal::problem(const Load &load, qint64 available)
{
    // An exact fit passes, and a negative figure means there is no bound.
    if (available < 0 || load.needed <= available)
        return QString();
    const QString file = fileNamed(load.path);
    const QString size = SystemMemory::sizeText(load.fileSize);
    const QString needed = SystemMemory::sizeText(load.needed);
    const QString left = SystemMemory::sizeText(available);
    if (load.contents.isEmpty())
        return QCoreApplication::translate("SizeRefusal",
                                           "%1 is %2: reading and showing it can need up to %3 "
                                           "of memory, but this program can take only %4 more.")
            .arg(file, size, needed, left);
    // All markers are filled in one pass, so a file name containing "%2" stays as it is.
    return QCoreApplication::translate("SizeRefusal",
                                       "%1 is %2 and holds %3: reading and showing them needs "
                                       "about %4 of memory, but this program can take only %5 "
                                       "more.")
        .arg(file, size, load.contents, needed, left);
}

QString SizeRefusal::problem(const Load &load)
{
    return problem(load, SystemMemory::available());
}
