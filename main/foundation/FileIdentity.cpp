#include "foundation/FileIdentity.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#ifdef Q_OS_UNIX
namespace {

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
#endif

FileIdentity FileIdentity::ofPath(const QString &path)
{
    if (path.isEmpty())
        return FileIdentity();
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileIdentity();
    return FileIdentity(true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        changeTime(info));
#else
    const QFileInfo info(path);
    return info.exists() ? FileIdentity(false, 0, 0, info.size(), 0) : FileIdentity();
#endif
}

FileIdentity FileIdentity::ofOpenFile(const QFileDevice &file)
{
    if (!file.isOpen())
        return FileIdentity();
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (file.handle() < 0 || ::fstat(file.handle(), &info) != 0)
        return FileIdentity();
    return FileIdentity(true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        changeTime(info));
#else
    return FileIdentity(false, 0, 0, file.size(), 0);
#endif
}

bool FileIdentity::isOtherThan(const FileIdentity &other) const
{
    return m_known && other.m_known && (m_device != other.m_device || m_inode != other.m_inode);
}

bool FileIdentity::isUnchangedSince(const FileIdentity &earlier) const
{
    return m_known && earlier.m_known && m_device == earlier.m_device && m_inode == earlier.m_inode
        && m_size == earlier.m_size && m_changed == earlier.m_changed;
}
