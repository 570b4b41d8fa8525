#include "foundation/FileIdentity.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

FileIdentity FileIdentity::ofPath(const QString &path)
{
    if (path.isEmpty())
        return FileIdentity();
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileIdentity();
    return FileIdentity(true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size));
#else
    const QFileInfo info(path);
    return info.exists() ? FileIdentity(false, 0, 0, info.size()) : FileIdentity();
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
    return FileIdentity(true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size));
#else
    return FileIdentity(false, 0, 0, file.size());
#endif
}

bool FileIdentity::isOtherThan(const FileIdentity &other) const
{
    return m_known && other.m_known && (m_device != other.m_device || m_inode != other.m_inode);
}
