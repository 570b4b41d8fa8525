#include "foundation/SystemMemory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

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

// The values of a file of "key value" lines.
QHash<QByteArray, qint64> keyedValues(const QByteArray &text)
{
    QHash<QByteArray, qint64> values;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const qint64 value = fields.value(1).toLongLong(&ok);
        if (ok)
            values.insert(fields.at(0), value);
    }
    return values;
}

// The memory the system can give without ending a process: the available
// memory and the free swap of /proc/meminfo; -1 when it tells none.
qint64 systemAvailable(const QString &meminfo)
{
    // "MemAvailable:   123456 kB"
    const QHash<QByteArray, qint64> values = keyedValues(fileText(meminfo));
    const qint64 available = values.value("MemAvailable:", -1);
    if (available < 0)
        return -1;
    return (available + qMax<qint64>(0, values.value("SwapFree:"))) * 1024;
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

// The files of one cgroup version, and the keys of its memory.stat that
// tell the group's page cache: the file pages on the kernel's lists, of
// which the dirty ones and those being written back cannot be dropped at
// once. Pages of tmpfs and shared memory are counted with the anonymous
// pages (they can only go to swap), never on the file lists.
struct CgroupVersion
{
    QString hierarchy; // below the mount
    const char *limit;
    const char *usage;
    QByteArray activeFile;
    QByteArray inactiveFile;
    QByteArray dirty;
    QByteArray writeback;
};

const CgroupVersion cgroupV1 {QStringLiteral("/memory"), "memory.limit_in_bytes",
                              "memory.usage_in_bytes",   "total_active_file",
                              "total_inactive_file",     "total_dirty",
                              "total_writeback"};
const CgroupVersion cgroupV2 {QString(),       "memory.max", "memory.current", "active_file",
                              "inactive_file", "file_dirty", "file_writeback"};

// A v1 group without a limit shows the largest count of pages; v2 "max".
constexpr qint64 noLimitFrom = qint64(1) << 62;

// The group's page cache that the kernel drops for a reader before it
// ends a process, as its memory.stat tells it (hierarchical in both
// versions, as the usage is).
qint64 reclaimableFilePages(const QString &folder, const CgroupVersion &version)
{
    const QHash<QByteArray, qint64> stat
        = keyedValues(fileText(folder + QStringLiteral("/memory.stat")));
    const auto pages = [&stat](const QByteArray &key) { return qMax<qint64>(0, stat.value(key)); };
    return qMax<qint64>(0,
                        pages(version.activeFile) + pages(version.inactiveFile)
                            - pages(version.dirty) - pages(version.writeback));
}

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
    const qint64 used = qMax<qint64>(0, usage - reclaimableFilePages(folder, version));
    return qMax<qint64>(0, limit - used);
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
    const CgroupVersion *version = nullptr;
    for (const QByteArray &line : fileText(from.cgroupList).split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const QString groupPath
            = QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2));
        if (fields.at(1).split(',').contains("memory")) {
            path = groupPath;
            version = &cgroupV1;
            break;
        }
        if (fields.at(0) == "0" && fields.at(1).isEmpty()) {
            path = groupPath;
            version = &cgroupV2;
        }
    }
    if (!version || path.isEmpty())
        return -1;
    // A group outside the root of the process's cgroup namespace is named
    // from that root ("/../sib"): where it lies in what the mount shows
    // cannot be told, nor which groups are above it.
    QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    if (names.contains(QStringLiteral("..")))
        return -1;
    // A group above may be capped tighter. Groups the mount does not show
    // (a container sees its own group as the mount's top) are passed over.
    const QString top = QDir::cleanPath(from.cgroupMount + version->hierarchy);
    qint64 room = -1;
    while (true) {
        const qint64 own = groupRoom(
            QDir::cleanPath(top + QLatin1Char('/') + names.join(QLatin1Char('/'))), *version);
        if (own >= 0)
            room = room < 0 ? own : qMin(room, own);
        if (names.isEmpty())
            break;
        names.removeLast();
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
