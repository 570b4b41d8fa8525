#include "foundation/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

constexpr qint64 copyChunk = 1 << 20;

// Writes every byte or reports why not. A short write is retried, so that
// the reason reported is the system's (no space left, file too large).
bool writeAll(QFileDevice &file, const char *data, qint64 size, QString *error)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 written = file.write(data + done, size - done);
        if (written <= 0) {
            if (error)
                *error = file.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

bool WholeFile::save(const QString &path, const QByteArray &bytes, QString *error)
{
    return write(
        path,
        [&bytes](QFileDevice &file, QString *why) {
            return writeAll(file, bytes.constData(), bytes.size(), why);
        },
        error);
}

bool WholeFile::write(const QString &path, const Writer &writer, QString *error)
{
    QSaveFile file(path);
    // Unbuffered: QSaveFile checks only its own writes, and a buffered one
    // that fails later, in the flush at commit, would still replace the old
    // file with what reached the disk (nothing, on a full disk).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, file.errorString());
        return false;
    }
    if (!writer(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool WholeFile::copy(const QString &source, const QString &target, QString *error,
                     const CopyFinisher &finish, const Progress &progress)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        setError(error, input.errorString());
        return false;
    }
    // A link keeps leading to the new file: QSaveFile writes where it leads.
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, output.errorString());
        return false;
    }
    QByteArray chunk;
    const qint64 total = input.size();
    qint64 done = 0;
    while (!input.atEnd()) {
        chunk = input.read(copyChunk);
        if (chunk.isEmpty()) {
            setError(error, input.errorString());
            output.cancelWriting();
            return false;
        }
        if (!writeAll(output, chunk.constData(), chunk.size(), error)) {
            output.cancelWriting();
            return false;
        }
        done += chunk.size();
        if (progress)
            progress(done, total);
    }
    if (finish && !finish(output, error)) {
        output.cancelWriting();
        return false;
    }
    if (!output.commit()) {
        setError(error, output.errorString());
        return false;
    }
    return true;
}

bool WholeFile::move(const QString &source, const QString &target, QString *error,
                     const Progress &progress)
{
    // rename() puts the file in place of a link; a link keeps leading to
    // the new file instead.
    const QFileInfo link(target);
    const QString destination
        = link.isSymLink() && link.exists() ? link.canonicalFilePath() : target;
    const QFileInfo old(destination);
    if (old.exists())
        QFile::setPermissions(source, old.permissions());
    // rename() replaces the old file in one step; QFile::rename would refuse
    // an existing target or copy it after removing it.
    if (std::rename(QFile::encodeName(source).constData(),
                    QFile::encodeName(destination).constData())
        == 0)
        return true;
    if (errno != EXDEV) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Another file system: copied whole, then the source goes.
    if (!copy(source, destination, error, {}, progress))
        return false;
    QFile::remove(source);
    return true;
}

bool WholeFile::append(const QString &path, const QByteArray &bytes, QString *error, bool *opened)
{
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    // Unbuffered: what fails is known at the write, before anything else
    // could be appended after the part that reached the disk.
    const bool open = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    if (opened)
        *opened = open;
    if (!open) {
        setError(error, file.errorString());
        return false;
    }
    const qint64 end = file.size();
    if (writeAll(file, bytes.constData(), bytes.size(), error))
        return true;
    if (existed)
        file.resize(end);
    else
        file.remove();
    return false;
}

bool WholeFile::sameFile(const QString &first, const QString &second)
{
    const QFileInfo a(first);
    const QFileInfo b(second);
    if (!a.exists() || !b.exists())
        return false;
    if (a.canonicalFilePath() == b.canonicalFilePath())
        return true;
#ifdef Q_OS_UNIX
    // Hard links: two names, one file.
    struct stat statA = {};
    struct stat statB = {};
    return ::stat(QFile::encodeName(first).constData(), &statA) == 0
        && ::stat(QFile::encodeName(second).constData(), &statB) == 0
        && statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
#else
    return false;
#endif
}
