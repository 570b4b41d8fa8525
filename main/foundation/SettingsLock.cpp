#include "foundation/SettingsLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

// A save writes its pid into the lock right after making it: a lock without
// one, this old, that no process holds open, was left by a save killed in
// between.
constexpr auto kUnnamedLockAge = 1s;
// The process of another machine cannot be asked after: its lock counts as
// abandoned at the age QLockFile gives up on a lock by default.
constexpr auto kForeignLockAge = 30s;
// The longest pause between two tries while a live owner holds the lock.
constexpr auto kLongestPause = 500ms;

enum class PathEntry { Missing, File, Folder, Link, Fifo, Socket, Device, Other };

// What stands at path, asked of the path itself: nothing there is opened,
// since opening a named pipe waits for a writer that never comes.
PathEntry entryAt(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathEntry::Missing : PathEntry::Other;
    if (S_ISLNK(info.st_mode))
        return PathEntry::Link;
    if (S_ISDIR(info.st_mode))
        return PathEntry::Folder;
    if (S_ISFIFO(info.st_mode))
        return PathEntry::Fifo;
    if (S_ISSOCK(info.st_mode))
        return PathEntry::Socket;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return PathEntry::Device;
    return S_ISREG(info.st_mode) ? PathEntry::File : PathEntry::Other;
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        return PathEntry::Link;
    if (!info.exists())
        return PathEntry::Missing;
    if (info.isDir())
        return PathEntry::Folder;
    return info.isFile() ? PathEntry::File : PathEntry::Other;
#endif
}

// Why the lock cannot stand at path, naming what stands there; empty when it
// is a lock file or nothing.
QString unusableEntry(PathEntry entry, const QString &shown);

// Pauses the calling thread; the GUI thread goes on painting and running its
// timers meanwhile, while the user's input waits for the end of the pause.
void pauseFor(std::chrono::milliseconds pause)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::msleep(static_cast<unsigned long>(pause.count()));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const qint64 left = pause.count() - clock.elapsed();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 10)));
    }
}

std::chrono::milliseconds ageOf(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return std::chrono::milliseconds(qAbs(modified.msecsTo(QDateTime::currentDateTime())));
}

// Whether a process holds the lock file as its lock: QLockFile keeps an
// flock on it for as long as it holds the lock. A file that cannot be opened
// cannot be told free, and is never taken away.
bool isHeldOpen(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
#else
    Q_UNUSED(path)
    return true;
#endif
}

// Whether the lock file at path, which lock failed to take, was left by a
// process that is gone. A lock of a process of this machine that is gone
// QLockFile clears itself.
bool isAbandoned(const QString &path, const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    if (lock.getLockInfo(&pid, &host, nullptr))
        return !host.isEmpty() && host != QSysInfo::machineHostName() && ageOf(path) > kForeignLockAge;
    return ageOf(path) >= kUnnamedLockAge && !isHeldOpen(path);
}

bool removeIfAbandoned(const QString &path, QLockFile &lock)
{
    if (!isAbandoned(path, lock))
        return false;
    // One remover at a time: a second one would remove the lock the first
    // took after it.
    QLockFile removing(path + QStringLiteral(".rmlock"));
    return removing.tryLock(0) && isAbandoned(path, lock) && lock.removeStaleLockFile();
}

QString lockText(const char *text)
{
    return QCoreApplication::translate("SettingsLock", text);
}

// Why the lock file at path cannot be opened to be read, as a message goes
// on; empty when it can, or when it went meanwhile. Such a file tells
// neither its owner nor whether one holds it.
QString unreadableReason(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return QString();
    }
    const int error = errno;
    if (error == ENOENT)
        return QString();
    if (error == EACCES || error == EPERM)
        return lockText("permission denied");
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (!reason.isEmpty())
        reason[0] = reason.at(0).toLower();
    return reason;
#else
    Q_UNUSED(path)
    return QString();
#endif
}

QString unusableEntry(PathEntry entry, const QString &shown)
{
    switch (entry) {
    case PathEntry::Folder:
        return lockText("its save lock %1 is a folder, not a lock file").arg(shown);
    case PathEntry::Link:
        return lockText("its save lock %1 is a symbolic link, not a lock file").arg(shown);
    case PathEntry::Fifo:
        return lockText("its save lock %1 is a named pipe, not a lock file").arg(shown);
    case PathEntry::Socket:
        return lockText("its save lock %1 is a socket, not a lock file").arg(shown);
    case PathEntry::Device:
        return lockText("its save lock %1 is a device, not a lock file").arg(shown);
    case PathEntry::Other:
        return lockText("its save lock %1 is not a file").arg(shown);
    case PathEntry::File:
    case PathEntry::Missing:
        break;
    }
    return QString();
}

} // namespace

SettingsLock::SettingsLock(const QString &path)
    : m_path(path)
    , m_lock(path)
{
    // A live owner keeps its lock however long it takes; by default QLockFile
    // would take it away after 30 s.
    m_lock.setStaleLockTime(0);
}

bool SettingsLock::tryLock(std::chrono::milliseconds wait)
{
    m_failure = Failure::None;
    m_problem.clear();
    const QDeadlineTimer deadline(wait);
    std::chrono::milliseconds pause = 10ms;
    for (;;) {
        const QString shown = QDir::toNativeSeparators(m_path);
        // QLockFile reads what it finds at the path: only a lock file, or
        // nothing, may be left to it.
        const PathEntry entry = entryAt(m_path);
        const QString unusable = unusableEntry(entry, shown);
        if (!unusable.isEmpty()) {
            m_failure = Failure::Unusable;
            m_problem = unusable;
            return false;
        }
        if (m_lock.tryLock(0))
            return true;
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_failure = Failure::NotMade;
            return false;
        }
        if (entryAt(m_path) == PathEntry::File) {
            // No owner to wait for can be known: told at once, not as a holder.
            const QString unreadable = unreadableReason(m_path);
            if (!unreadable.isEmpty()) {
                m_failure = Failure::Unreadable;
                m_problem = lockText("its save lock %1 cannot be read: %2").arg(shown, unreadable);
                return false;
            }
            if (removeIfAbandoned(m_path, m_lock))
                continue;
        }
        if (deadline.hasExpired()) {
            m_failure = Failure::Held;
            m_problem = lockText("%1 still held its save lock %2 after %3 s")
                            .arg(heldBy(), shown)
                            .arg(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
            return false;
        }
        pause = std::min({pause, kLongestPause,
                          std::chrono::milliseconds(deadline.remainingTime())});
        pauseFor(pause);
        pause *= 2;
    }
}

QString SettingsLock::heldBy() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!m_lock.getLockInfo(&pid, &host, &program))
        return lockText("another process");
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        return program.isEmpty() ? lockText("a process on %1 (pid %2)").arg(host).arg(pid)
                                 : lockText("a process on %1 (%2, pid %3)").arg(host, program).arg(pid);
    }
    return program.isEmpty() ? lockText("another process (pid %1)").arg(pid)
                             : lockText("another process (%1, pid %2)").arg(program).arg(pid);
}

bool SettingsLock::isLockFileOrNothing(const QString &path)
{
    const PathEntry entry = entryAt(path);
    return entry == PathEntry::File || entry == PathEntry::Missing;
}

bool SettingsLock::clearAbandoned(const QString &path)
{
    if (entryAt(path) != PathEntry::File)
        return false;
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    // QLockFile clears a lock whose process is gone before it takes it.
    if (lock.tryLock(0)) {
        lock.unlock();
        return true;
    }
    return lock.error() == QLockFile::LockFailedError && removeIfAbandoned(path, lock);
}
