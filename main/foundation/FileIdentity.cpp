#include "foundation/FileIdentity.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif

#ifdef Q_OS_LINUX
namespace {

// File systems on which the kernel itself sets a file's change time at
// every change of the file, which no program can set back: local disks and
// memory. Any other tells what its server or daemon reports, which may be
// nothing, a constant, a stale cached value or the modification time (that
// a program sets back at will), and FAT keeps none: their files are known
// unchanged only by reading them. ramfs stamps files at the clock's tick
// only, so that a write made within a few milliseconds of the last look
// leaves the time as it was; it is read like an unknown one. Some of these
// do the same in some forms (ext2 and ext3, ext4 with small inodes, an
// overlay over ramfs), which only a write tells (see the run file writer).
bool keepsChangeTimes(const struct statfs &fileSystem)
{
    switch (quint32(fileSystem.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case 0x2FC12FC1: // ZFS
    case 0xCA451A4E: // bcachefs
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: // a container's: its upper layer sets them
        return true;
    default:
        return false;
    }
}

// What statx and statfs told of one file; the change time counts only where
// the file system keeps one and told it: statx says whether it did, and a
// time of 0 is none.
struct Look
{
    struct statx file = {};
    struct statfs fileSystem = {};
    bool fileSystemKnown = false;

    bool changeTimeKnown() const
    {
        return fileSystemKnown && keepsChangeTimes(fileSystem) && (file.stx_mask & STATX_CTIME)
            && changeTime() != 0;
    }
    qint64 changeTime() const
    {
        return qint64(file.stx_ctime.tv_sec) * 1000000000 + qint64(file.stx_ctime.tv_nsec);
    }
};

constexpr unsigned lookedFor = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_CTIME;

} // namespace

FileIdentity FileIdentity::ofPath(const QString &path)
{
    if (path.isEmpty())
        return FileIdentity();
    const QByteArray name = QFile::encodeName(path);
    Look look;
    if (::statx(AT_FDCWD, name.constData(), 0, lookedFor, &look.file) != 0)
        return FileIdentity();
    look.fileSystemKnown = ::statfs(name.constData(), &look.fileSystem) == 0;
    return FileIdentity(true, quint64(makedev(look.file.stx_dev_major, look.file.stx_dev_minor)),
                        quint64(look.file.stx_ino), qint64(look.file.stx_size),
                        look.changeTimeKnown(), look.changeTime());
}

FileIdentity FileIdentity::ofOpenFile(const QFileDevice &file)
{
    if (!file.isOpen() || file.handle() < 0)
        return FileIdentity();
    Look look;
    if (::statx(file.handle(), "", AT_EMPTY_PATH, lookedFor, &look.file) != 0)
        return FileIdentity();
    look.fileSystemKnown = ::fstatfs(file.handle(), &look.fileSystem) == 0;
    return FileIdentity(true, quint64(makedev(look.file.stx_dev_major, look.file.stx_dev_minor)),
                        quint64(look.file.stx_ino), qint64(look.file.stx_size),
                        look.changeTimeKnown(), look.changeTime());
}

#elif defined(Q_OS_UNIX)

namespace {

// Elsewhere a change time of 0 is the only sign of one not kept.
qint64 changeTime(const struct stat &info)
{
#ifdef Q_OS_DARWIN
    const struct timespec &changed = info.st_ctimespec;
#else
    const struct timespec &changed = info.st_ctim;
#endif
    return qint64(changed.tv_sec) * 1000000000 + qint64(changed.tv_nsec);
}

} // namespace

FileIdentity FileIdentity::ofPath(const QString &path)
{
    if (path.isEmpty())
        return FileIdentity();
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileIdentity();
    const qint64 changed = changeTime(info);
    return FileIdentity(true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        changed != 0, changed);
}

FileIdentity FileIdentity::ofOpenFile(const QFileDevice &file)
{
    if (!file.isOpen())
        return FileIdentity();
    struct stat info = {};
    if (file.handle() < 0 || ::fstat(file.handle(), &info) != 0)
        return FileIdentity();
    const qint64 changed = changeTime(info);
    return FileIdentity(true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        changed != 0, changed);
}

#else

FileIdentity FileIdentity::ofPath(const QString &path)
{
    if (path.isEmpty())
        return FileIdentity();
    const QFileInfo info(path);
    return info.exists() ? FileIdentity(false, 0, 0, info.size(), false, 0) : FileIdentity();
}

FileIdentity FileIdentity::ofOpenFile(const QFileDevice &file)
{
    if (!file.isOpen())
        return FileIdentity();
    return FileIdentity(false, 0, 0, file.size(), false, 0);
}

#endif

bool FileIdentity::isOtherThan(const FileIdentity &other) const
{
    return m_known && other.m_known && (m_device != other.m_device || m_inode != other.m_inode);
}

bool FileIdentity::isUnchangedSince(const FileIdentity &earlier) const
{
    return m_known && earlier.m_known && m_changeKnown && earlier.m_changeKnown
        && m_device == earlier.m_device && m_inode == earlier.m_inode
        && m_size == earlier.m_size && m_changed == earlier.m_changed;
}

bool FileIdentity::changeTimeMovedSince(const FileIdentity &earlier) const
{
    return m_known && earlier.m_known && m_changeKnown && earlier.m_changeKnown
        && m_device == earlier.m_device && m_inode == earlier.m_inode
        && m_changed != earlier.m_changed;
}
