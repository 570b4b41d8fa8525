#include "foundation/SystemMemory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

QMutex sourcesLock;

SystemMemory::Sources &currentSources()
{
    static SystemMemory::Sources sources;
    return sources;
}

#ifdef Q_OS_LINUX
QByteArray fileText(const QString &path)
{
    QFile file(path);
    // The files of /proc and /sys tell no size: read to their end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value after "key" in a file of "key value" lines; -1 when missing.
qint64 keyedValue(const QByteArray &text, QByteArrayView key)
{
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields.at(0) == key) {
            bool ok = false;
            const qint64 value = fields.at(1).toLongLong(&ok);
            return ok ? value : -1;
        }
    }
    return -1;
}

// The memory the system can give without ending a process: the available
// memory and the free swap of /proc/meminfo; -1 when it tells none.
qint64 systemAvailable(const QString &meminfo)
{
    const QByteArray text = fileText(meminfo);
    // "MemAvailable:   123456 kB"
    const qint64 available = keyedValue(text, "MemAvailable:");
    if (available < 0)
        return -1;
    return (available + qMax<qint64>(0, keyedValue(text, "SwapFree:"))) * 1024;
}

// The address space left under the process's limit; -1 without a limit.
qint64 addressSpaceLeft(const QString &statm)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    // The first field of statm: the pages of address space in use.
    const qint64 used
        = fileText(statm).split(' ').value(0).toLongLong() * qint64(sysconf(_SC_PAGESIZE));
    return qMax<qint64>(0, qint64(limit.rlim_cur) - used);
}

// The files of one cgroup version: the limit, the usage and the key of the
// file pages in memory.stat that the system drops before it ends a process.
struct CgroupVersion
{
    QString hierarchy; // below the mount
    const char *limit;
    const char *usage;
    QByteArrayView droppable;
};

// A v1 group without a limit shows the largest count of pages; v2 "max".
constexpr qint64 noLimitFrom = qint64(1) << 62;

qint64 groupRoom(const QString &folder, const CgroupVersion &version)
{
    bool ok = false;
    const qint64 limit = fileText(folder + QLatin1Char('/') + QLatin1String(version.limit))
                             .trimmed()
                             .toLongLong(&ok);
    if (!ok || limit < 0 || limit >= noLimitFrom)
        return -1;
    const qint64 usage
        = fileText(folder + QLatin1Char('/') + QLatin1String(version.usage)).trimmed().toLongLong();
    const qint64 droppable = qMax<qint64>(
        0, keyedValue(fileText(folder + QStringLiteral("/memory.stat")), version.droppable));
    return qMax<qint64>(0, limit - qMax<qint64>(0, usage - droppable));
}
#endif

} // namespace

QString SystemMemory::sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

void SystemMemory::setSources(const Sources &sources)
{
    const QMutexLocker lock(&sourcesLock);
    currentSources() = sources;
}

SystemMemory::Sources SystemMemory::sources()
{
    const QMutexLocker lock(&sourcesLock);
    return currentSources();
}

qint64 SystemMemory::cgroupRoom()
{
#ifdef Q_OS_LINUX
    const Sources from = sources();
    // "4:memory:/user.slice" (v1, the memory controller among others) or
    // "0::/user.slice" (v2, all controllers in one hierarchy).
    QString path;
    CgroupVersion version;
    for (const QByteArray &line : fileText(from.cgroupList).split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const QString groupPath
            = QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2));
        if (fields.at(1).split(',').contains("memory")) {
            path = groupPath;
            version = {QStringLiteral("/memory"), "memory.limit_in_bytes", "memory.usage_in_bytes",
                       "total_inactive_file"};
            break;
        }
        if (fields.at(0) == "0" && fields.at(1).isEmpty()) {
            path = groupPath;
            version = {QString(), "memory.max", "memory.current", "inactive_file"};
        }
    }
    if (path.isEmpty())
        return -1;
    // A group above may be capped tighter. Groups the mount does not show
    // (a container sees its own group as the mount's top) are passed over.
    const QString top = QDir::cleanPath(from.cgroupMount + version.hierarchy);
    qint64 room = -1;
    for (QString group = QDir::cleanPath(QStringLiteral("/") + path);;
         group = QDir::cleanPath(group + QStringLiteral("/.."))) {
        const qint64 own = groupRoom(QDir::cleanPath(top + group), version);
        if (own >= 0)
            room = room < 0 ? own : qMin(room, own);
        if (group == QStringLiteral("/"))
            break;
    }
    return room;
#else
    return -1;
#endif
}

qint64 SystemMemory::available()
{
#ifdef Q_OS_LINUX
    const Sources from = sources();
    qint64 least = -1;
    for (const qint64 bound :
         {systemAvailable(from.meminfo), addressSpaceLeft(from.statm), cgroupRoom()}) {
        if (bound >= 0)
            least = least < 0 ? bound : qMin(least, bound);
    }
    return least;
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
