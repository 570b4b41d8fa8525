#include "foundation/SystemMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// The memory the system can give without ending a process: the available
// memory and the free swap of /proc/meminfo; -1 when it tells none.
qint64 systemAvailable()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 available = -1;
    qint64 swapFree = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // "MemAvailable:   123456 kB"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields.at(0) == "MemAvailable:")
            available = fields.at(1).toLongLong() * 1024;
        else if (fields.at(0) == "SwapFree:")
            swapFree = fields.at(1).toLongLong() * 1024;
    }
    return available < 0 ? -1 : available + swapFree;
}

// The address space left under the process's limit; -1 without a limit.
qint64 addressSpaceLeft()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    // The first field of statm: the pages of address space in use.
    qint64 used = 0;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly))
        used = statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
    return qMax<qint64>(0, qint64(limit.rlim_cur) - used);
}
#endif

} // namespace

qint64 SystemMemory::available()
{
#ifdef Q_OS_LINUX
    const qint64 memory = systemAvailable();
    const qint64 address = addressSpaceLeft();
    if (memory < 0 || address < 0)
        return qMax(memory, address);
    return qMin(memory, address);
#else
    return -1;
#endif
}

void SystemMemory::preferLargePages(void *block, qint64 bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr largePage = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(block) + largePage - 1) & ~(largePage - 1);
    const quintptr end = (quintptr(block) + quintptr(bytes)) & ~(largePage - 1);
    if (block && bytes > 0 && end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(block)
    Q_UNUSED(bytes)
#endif
}
