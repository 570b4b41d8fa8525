#include "foundation/SettingsFile.h"

#include "foundation/WholeFile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The names a save gives the store's bytes beside it: the store's name, this
// mark and eight letters or digits. Only a save makes them, and only while it
// holds the save lock.
const QString kSavingMark = QStringLiteral(".saving-");
constexpr int kSavingNameLength = 8;
// Held by the program's saves of one store, one at a time; QSettings keeps
// its own lock (the store's name and ".lock") only while it writes.
const QString kSaveLock = QStringLiteral(".saving.lock");
// A save takes milliseconds; a longer wait means the other one hangs.
constexpr int kSaveLockWaitMs = 10000;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString savingName(const QString &file)
{
    QString letters;
    const QString digits = QStringLiteral("0123456789abcdef");
    for (int i = 0; i < kSavingNameLength; ++i)
        letters += digits.at(QRandomGenerator::global()->bounded(int(digits.size())));
    return file + kSavingMark + letters;
}

// A copy of file beside it, under a name that did not exist, with the file's
// permissions, so that it can take the file's place again.
QString copyBeside(const QString &file, QString *error)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        setError(error, source.errorString());
        return QString();
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        setError(error, source.errorString());
        return QString();
    }
    QTemporaryFile copy(file + kSavingMark + QString(kSavingNameLength, QLatin1Char('X')));
    // flush() tells whether the buffered bytes reached the disk.
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        setError(error, copy.errorString());
        return QString();
    }
    copy.setPermissions(source.permissions());
    copy.setAutoRemove(false);
    return copy.fileName();
}

// A second name beside file for its bytes as they are now: a hard link, which
// needs no room on the disk, or a copy where the file cannot be linked (a file
// system without links, a file mounted in its place). The name is one that
// did not exist. Empty, with the reason, when neither could be made.
QString keepBeside(const QString &file, QString *error)
{
#ifdef Q_OS_UNIX
    const QByteArray target = QFile::encodeName(file);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = savingName(file);
        // link() never replaces an existing file.
        if (::link(target.constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
#endif
    return copyBeside(file, error);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether two names hold one file, or the second a copy of the first's bytes.
bool sameBytes(const QString &kept, const QString &file)
{
    if (WholeFile::sameFile(kept, file))
        return true;
    const QFileInfo keptInfo(kept);
    return keptInfo.size() == QFileInfo(file).size() && fileBytes(kept) == fileBytes(file);
}

QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

// Whether a value read from the file is the one that was written. The file
// gives numbers and truth values back as texts, a list of them as a list of
// texts (one item as a text, none as an invalid value); every other type
// comes back as it went (a NaN in it equal only by its bytes).
bool readAsWritten(const QVariant &written, const QVariant &read)
{
    const int type = written.typeId();
    if (type == QMetaType::QStringList
        || (type == QMetaType::QVariantList && written.toList().size() != 1)) {
        const int readType = read.typeId();
        QVariantList items;
        if (readType == QMetaType::QStringList || readType == QMetaType::QVariantList)
            items = read.toList();
        else if (read.isValid())
            items.append(read);
        const QVariantList writtenItems = written.toList();
        return items.size() == writtenItems.size()
            && std::equal(writtenItems.cbegin(), writtenItems.cend(), items.cbegin(),
                          readAsWritten);
    }
    if (read.typeId() == type)
        return read == written || streamed(read) == streamed(written);
    return read.typeId() == QMetaType::QString && written.canConvert<QString>()
        && read.toString() == written.toString();
}

// Whether the file written holds every key and value of settings, and no
// other key. It is read under a second name of its own: settings objects of
// one process share what they hold of a path, and one more on the store's
// path would show settings' own values, not the file's.
bool holdsAll(QSettings &settings, const QString &written)
{
    QSettings read(written, settings.format());
    if (!settings.group().isEmpty())
        read.beginGroup(settings.group());
    // The keys of this file only, not those of the organisation's or the
    // system's files.
    const bool fallbacks = settings.fallbacksEnabled();
    settings.setFallbacksEnabled(false);
    const QStringList keys = settings.allKeys();
    const bool same = keys == read.allKeys()
        && std::all_of(keys.cbegin(), keys.cend(), [&](const QString &key) {
               return readAsWritten(settings.value(key), read.value(key));
           });
    settings.setFallbacksEnabled(fallbacks);
    return same;
}

// After a save that failed: the store gets back the bytes kept, unless it
// still holds them (the sync stopped before it replaced the file) or another
// process saved it since (its file stands). written names the file the sync
// made, empty when it made none or it could not be named; kept goes.
void putBack(const QString &kept, const QString &written, bool synced, const QString &path,
             const QString &file)
{
    const bool ours = written.isEmpty() ? synced : sameBytes(written, file);
    if (kept.isEmpty()) {
        // No store before: a cut one this save made goes again.
        if (ours && QFileInfo(file).isFile() && !QFileInfo(path).isSymLink())
            QFile::remove(file);
        return;
    }
    if (!ours || sameBytes(kept, file)) {
        QFile::remove(kept);
        return;
    }
    // rename() replaces the cut file in one step and needs no room.
    if (std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(file).constData())
        != 0) {
        qCritical().noquote() << QStringLiteral(
                                     "The settings file %1 could not be restored (%2); its "
                                     "previous content is in %3")
                                     .arg(file, QString::fromLocal8Bit(std::strerror(errno)), kept);
    }
}

// Removes what saves killed half-way left beside file; the caller holds the
// save lock, so that no save running now loses its names.
void removeSavingNames(const QString &file)
{
    const QFileInfo info(file);
    const QRegularExpression savingName(
        QStringLiteral("^%1[A-Za-z0-9]{%2}$")
            .arg(QRegularExpression::escape(info.fileName() + kSavingMark))
            .arg(kSavingNameLength));
    const QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (savingName.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

// A lock file whose process was killed goes when the lock is taken again.
void removeStaleLock(const QString &lockFile)
{
    QLockFile lock(lockFile);
    if (lock.tryLock(0))
        lock.unlock();
}

// Why the file cannot be replaced, as QSettings replaces it, when a file is
// mounted in its place; empty otherwise.
QString mountedProblem(const QString &file)
{
#if defined(Q_OS_LINUX) && defined(STATX_ATTR_MOUNT_ROOT)
    struct statx info = {};
    if (::statx(AT_FDCWD, QFile::encodeName(file).constData(), 0, STATX_BASIC_STATS, &info) == 0
        && (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
        return QCoreApplication::translate("SettingsFile",
                                           "a file mounted in its place cannot be replaced (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(EBUSY)));
    }
#else
    Q_UNUSED(file)
#endif
    return QString();
}

// The store's file itself: through a symbolic link QSettings replaces the
// file that it leads to.
QString storeFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : path;
}

} // namespace

bool SettingsFile::syncWhole(QSettings &settings, QString *error)
{
    const QString path = settings.fileName();
    const QString file = storeFile(path);
    // The folder as QSettings makes it, so that the lock can be taken.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // One save of the store at a time: each merges what the one before it
    // wrote and checks its own file, never another's.
    QLockFile saving(file + kSaveLock);
    if (!saving.tryLock(kSaveLockWaitMs)) {
        if (saving.error() == QLockFile::LockFailedError)
            setError(error, QCoreApplication::translate("SettingsFile",
                                                        "another process kept saving it"));
        return false;
    }
    removeSavingNames(file);

    QString kept;
    if (QFileInfo(file).isFile()) {
        kept = keepBeside(file, error);
        // Without its old bytes kept, the file is not put at risk.
        if (kept.isEmpty())
            return false;
    }
    settings.sync();
    const bool synced = settings.status() == QSettings::NoError;
    QString written;
    if (synced && QFileInfo(file).isFile()) {
        // The file this save wrote, named at once, before any other process
        // could write the store again.
        written = keepBeside(file, error);
        if (!written.isEmpty() && holdsAll(settings, written)) {
            QFile::remove(written);
            if (!kept.isEmpty())
                QFile::remove(kept);
            return true;
        }
    }
    {
        // No QSettings of any process writes the store while it is put back.
        QLockFile writing(path + QStringLiteral(".lock"));
        writing.tryLock(kSaveLockWaitMs);
        putBack(kept, written, synced, path, file);
    }
    if (!written.isEmpty())
        QFile::remove(written);
    if (!synced) {
        const QString mounted = mountedProblem(file);
        if (!mounted.isEmpty())
            setError(error, mounted);
    }
    return false;
}

void SettingsFile::removeLeftovers(const QString &path)
{
    const QString file = storeFile(path);
    if (!QFileInfo(file).absoluteDir().exists())
        return;
    QLockFile saving(file + kSaveLock);
    if (!saving.tryLock(0))
        return;
    removeSavingNames(file);
    removeStaleLock(path + QStringLiteral(".lock"));
    removeStaleLock(path + QStringLiteral(".lock.rmlock"));
}
