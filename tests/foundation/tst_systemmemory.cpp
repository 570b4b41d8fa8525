#include "foundation/SystemMemory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/resource.h>

// The memory a process can still take: what the system has available and
// the room its memory control groups leave, read from files laid out here
// as the kernel shows them (cgroup v1 and v2). The figures are asked of a
// child process, so that a check that never returns fails instead of
// holding the test.
class TestSystemMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupRoom_data();
    void groupRoom();

private:
    bool put(const QString &relative, const QByteArray &content);
    // The group room and the available memory a process sees with these
    // sources; false when it did not tell them in time.
    static bool figuresOfChild(const SystemMemory::Sources &sources, qint64 *room,
                               qint64 *available);

    QTemporaryDir m_dir;
};

namespace {

constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 GiB = qint64(1) << 30;

QByteArray number(qint64 value)
{
    return QByteArray::number(value) + '\n';
}

// A file below the stand-in cgroup mount: "<folder>/<file>=<content>".
using GroupFiles = QList<QPair<QString, QByteArray>>;

} // namespace

bool TestSystemMemory::put(const QString &relative, const QByteArray &content)
{
    const QString path = m_dir.filePath(relative);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void TestSystemMemory::groupRoom_data()
{
    QTest::addColumn<QByteArray>("membership"); // /proc/self/cgroup
    QTest::addColumn<GroupFiles>("files"); // below the mount
    QTest::addColumn<qint64>("room"); // -1: no limit
    QTest::addColumn<qint64>("available"); // with 8 GiB of system memory

    const QByteArray v2 = "0::/user.slice/session-2.scope\n";
    QTest::newRow("v2: a session capped at 3 GiB")
        << v2
        << GroupFiles {{"user.slice/session-2.scope/memory.max", number(3 * GiB)},
                       {"user.slice/session-2.scope/memory.current", number(GiB)},
                       {"user.slice/session-2.scope/memory.stat",
                        "anon 805306368\nfile 268435456\ninactive_file 268435456\n"}}
        << 2 * GiB + 256 * MiB << 2 * GiB + 256 * MiB;
    QTest::newRow("v2: no cap") << v2
                                << GroupFiles {{"user.slice/session-2.scope/memory.max", "max\n"},
                                               {"user.slice/session-2.scope/memory.current",
                                                number(GiB)},
                                               {"user.slice/memory.max", "max\n"},
                                               {"user.slice/memory.current", number(2 * GiB)}}
                                << qint64(-1) << 8 * GiB;
    QTest::newRow("v2: the slice above capped tighter")
        << v2
        << GroupFiles {{"user.slice/session-2.scope/memory.max", number(6 * GiB)},
                       {"user.slice/session-2.scope/memory.current", number(GiB)},
                       {"user.slice/memory.max", number(2 * GiB)},
                       {"user.slice/memory.current", number(1536 * MiB)}}
        << 512 * MiB << 512 * MiB;
    QTest::newRow("v2: more used than the cap")
        << v2
        << GroupFiles {{"user.slice/session-2.scope/memory.max", number(GiB)},
                       {"user.slice/session-2.scope/memory.current", number(2 * GiB)}}
        << qint64(0) << qint64(0);
    // The kernel drops clean page cache, active or not, before it ends a
    // process of the group; dirty pages and those being written back must
    // reach the disk first, and tmpfs pages can only go to swap.
    const QString session = QStringLiteral("user.slice/session-2.scope/");
    // A 1 GiB session that uses 900 MiB, with what its memory.stat tells.
    const auto sessionUsing = [&session](const QByteArray &stat) {
        return GroupFiles {{session + "memory.max", number(GiB)},
                           {session + "memory.current", number(900 * MiB)},
                           {session + "memory.stat", stat}};
    };
    QTest::newRow("v2: a file read twice, its pages active")
        << v2
        << sessionUsing("anon 209715200\nfile 734003200\nactive_file 524288000\n"
                        "inactive_file 209715200\nfile_dirty 0\nfile_writeback 0\n")
        << 824 * MiB << 824 * MiB;
    QTest::newRow("v2: dirty pages and pages being written")
        << v2
        << sessionUsing("anon 209715200\nfile 734003200\nactive_file 524288000\n"
                        "inactive_file 209715200\nfile_dirty 100663296\nfile_writeback 33554432\n")
        << 696 * MiB << 696 * MiB;
    QTest::newRow("v2: tmpfs pages")
        << v2
        << sessionUsing("anon 209715200\nfile 734003200\nshmem 314572800\n"
                        "active_anon 419430400\nactive_file 314572800\ninactive_file 104857600\n")
        << 524 * MiB << 524 * MiB;
    // Moved out of its cgroup namespace's root after it was made (nsenter,
    // some container run-times): the group is named from that root, which
    // the mount does not show, so no group of the mount is known to hold it.
    QTest::newRow("v2: a sibling of the namespace's root")
        << QByteArray("0::/../sib\n")
        << GroupFiles {{"memory.max", number(GiB)},
                       {"memory.current", number(256 * MiB)},
                       {"sib/memory.max", number(512 * MiB)},
                       {"sib/memory.current", number(256 * MiB)}}
        << qint64(-1) << 8 * GiB;

    // Hybrid: the memory controller on v1, the rest on v2.
    const QByteArray v1 = "9:name=systemd:/\n4:memory:/lab/capped\n1:cpu,cpuacct:/\n0::/\n";
    QTest::newRow("v1: a group capped at 3 GiB")
        << v1
        << GroupFiles {{"memory/lab/capped/memory.limit_in_bytes", number(3 * GiB)},
                       {"memory/lab/capped/memory.usage_in_bytes", number(2 * GiB)},
                       {"memory/lab/capped/memory.stat",
                        "cache 536870912\ninactive_file 1024\ntotal_inactive_file 536870912\n"},
                       {"memory/lab/memory.limit_in_bytes", number(9223372036854771712)},
                       {"memory/memory.limit_in_bytes", number(9223372036854771712)},
                       {"memory/memory.usage_in_bytes", number(20 * GiB)}}
        << 1536 * MiB << 1536 * MiB;
    QTest::newRow("v1: no cap")
        << v1
        << GroupFiles {{"memory/lab/capped/memory.limit_in_bytes", number(9223372036854771712)},
                       {"memory/lab/capped/memory.usage_in_bytes", number(2 * GiB)}}
        << qint64(-1) << 8 * GiB;
    // A container sees its own group as the top of the mount, whatever the
    // path the list names.
    QTest::newRow("v1: a container's group at the mount")
        << QByteArray("4:memory:/docker/4f2a\n")
        << GroupFiles {{"memory/memory.limit_in_bytes", number(GiB)},
                       {"memory/memory.usage_in_bytes", number(256 * MiB)}}
        << 768 * MiB << 768 * MiB;
    // A 2 GiB group that uses 1600 MiB, with what its memory.stat tells.
    const auto labUsing = [](const QByteArray &stat) {
        return GroupFiles {{"memory/lab/memory.limit_in_bytes", number(2 * GiB)},
                           {"memory/lab/memory.usage_in_bytes", number(1600 * MiB)},
                           {"memory/lab/memory.stat", stat}};
    };
    const QByteArray inLab = "4:memory:/lab\n0::/\n";
    QTest::newRow("v1: a file read twice, its pages active")
        << inLab
        << labUsing("cache 0\nactive_file 0\ntotal_cache 1604321280\ntotal_rss 73400320\n"
                    "total_shmem 0\ntotal_dirty 0\ntotal_writeback 0\n"
                    "total_inactive_file 62914560\ntotal_active_file 1541406720\n")
        << 1978 * MiB << 1978 * MiB;
    QTest::newRow("v1: dirty pages and pages being written")
        << inLab
        << labUsing("total_cache 1604321280\ntotal_dirty 209715200\ntotal_writeback 52428800\n"
                    "total_inactive_file 62914560\ntotal_active_file 1541406720\n")
        << 1728 * MiB << 1728 * MiB;
    QTest::newRow("v1: tmpfs pages")
        << inLab
        << labUsing("total_cache 838860800\ntotal_shmem 314572800\n"
                    "total_inactive_file 104857600\ntotal_active_file 419430400\n")
        << 948 * MiB << 948 * MiB;
    QTest::newRow("v1: two levels above the namespace's root")
        << QByteArray("4:memory:/../../sib\n0::/\n")
        << GroupFiles {{"memory/memory.limit_in_bytes", number(GiB)},
                       {"memory/memory.usage_in_bytes", number(256 * MiB)},
                       {"memory/sib/memory.limit_in_bytes", number(512 * MiB)}}
        << qint64(-1) << 8 * GiB;
    QTest::newRow("no memory controller listed")
        << QByteArray("1:cpu:/\n") << GroupFiles {} << qint64(-1) << 8 * GiB;
}

void TestSystemMemory::groupRoom()
{
    QFETCH(QByteArray, membership);
    QFETCH(GroupFiles, files);
    QFETCH(qint64, room);
    QFETCH(qint64, available);
    const QString tag = QString::fromLatin1(QByteArray(QTest::currentDataTag()).toHex());
    QVERIFY(put(tag + "/cgroup", membership));
    QVERIFY(put(tag + "/meminfo",
                "MemTotal: 16777216 kB\nMemFree: 1048576 kB\n"
                "MemAvailable: 7340032 kB\nSwapTotal: 1048576 kB\n"
                "SwapFree: 1048576 kB\n"));
    for (const auto &[relative, content] : files)
        QVERIFY(put(tag + "/fs/" + relative, content));
    SystemMemory::Sources sources;
    sources.meminfo = m_dir.filePath(tag + "/meminfo");
    sources.cgroupList = m_dir.filePath(tag + "/cgroup");
    sources.cgroupMount = m_dir.filePath(tag + "/fs");
    qint64 told = 0;
    qint64 least = 0;
    QVERIFY(figuresOfChild(sources, &told, &least));

    QCOMPARE(told, room);
    // The least of the system's memory (7 GiB and 1 GiB of swap), the
    // groups' room and the address space left.
    rlimit address {};
    QVERIFY(getrlimit(RLIMIT_AS, &address) == 0);
    if (address.rlim_cur == RLIM_INFINITY)
        QCOMPARE(least, available);
    else
        QVERIFY(least <= available);
}

bool TestSystemMemory::figuresOfChild(const SystemMemory::Sources &sources, qint64 *room,
                                      qint64 *available)
{
    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--figures"), sources.meminfo, sources.cgroupList, sources.cgroupMount});
    // Far beyond what reading a few small files takes on a loaded machine.
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(10000);
        qWarning("The memory check did not return within 30 s");
        return false;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
    bool roomRead = false;
    bool availableRead = false;
    *room = figures.value(0).toLongLong(&roomRead);
    *available = figures.value(1).toLongLong(&availableRead);
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && roomRead
        && availableRead;
}

int main(int argc, char **argv)
{
    // Child mode: the figures with the given sources, "<room> <available>".
    if (argc == 5 && qstrcmp(argv[1], "--figures") == 0) {
        SystemMemory::Sources sources;
        sources.meminfo = QString::fromLocal8Bit(argv[2]);
        sources.cgroupList = QString::fromLocal8Bit(argv[3]);
        sources.cgroupMount = QString::fromLocal8Bit(argv[4]);
        SystemMemory::setSources(sources);
        const qint64 room = SystemMemory::cgroupRoom();
        std::printf("%lld %lld\n", static_cast<long long>(room),
                    static_cast<long long>(SystemMemory::available()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestSystemMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemmemory.moc"
