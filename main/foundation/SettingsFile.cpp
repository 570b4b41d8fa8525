#include "foundation/SettingsFile.h"

#include "foundation/WholeFile.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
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
    QTemporaryFile copy(file + QStringLiteral(".XXXXXX"));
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
// needs no room on the disk, or a copy where the file system has no links.
// The name is one that did not exist. Empty, with the reason, when neither
// could be made.
QString keepBeside(const QString &file, QString *error)
{
#ifdef Q_OS_UNIX
    const QByteArray target = QFile::encodeName(file);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral("%1.%2").arg(file).arg(
            QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // link() never replaces an existing file.
        if (::link(target.constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
#endif
    return copyBeside(file, error);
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

// Whether file holds every key and value of settings, and no other key. It
// is read under a second name: settings objects of one process share what
// they hold of a path, and one more on the same path would show settings'
// own values, not the file's.
bool holdsAll(QSettings &settings, const QString &file, QString *error)
{
    const QString second = keepBeside(file, error);
    if (second.isEmpty())
        return false;
    bool same = false;
    {
        QSettings read(second, settings.format());
        if (!settings.group().isEmpty())
            read.beginGroup(settings.group());
        // The keys of this file only, not those of the organisation's or the
        // system's files.
        const bool fallbacks = settings.fallbacksEnabled();
        settings.setFallbacksEnabled(false);
        const QStringList keys = settings.allKeys();
        same = keys == read.allKeys()
            && std::all_of(keys.cbegin(), keys.cend(), [&](const QString &key) {
                   return readAsWritten(settings.value(key), read.value(key));
               });
        settings.setFallbacksEnabled(fallbacks);
    }
    QFile::remove(second);
    return same;
}

// Gives file the bytes kept under the name kept again; kept is gone after.
void putBack(const QString &kept, const QString &file)
{
    // The sync failed before it replaced the file: kept is a link to it.
    if (WholeFile::sameFile(kept, file)) {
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

} // namespace

bool SettingsFile::syncWhole(QSettings &settings, QString *error)
{
    const QString path = settings.fileName();
    const QFileInfo info(path);
    // Through a symbolic link QSettings replaces the file that it leads to.
    const QString file = info.exists() ? info.canonicalFilePath() : path;
    QString kept;
    if (QFileInfo(file).isFile()) {
        kept = keepBeside(file, error);
        // Without its old bytes kept, the file is not put at risk.
        if (kept.isEmpty())
            return false;
    }
    settings.sync();
    const bool written = settings.status() == QSettings::NoError;
    if (written && holdsAll(settings, file, error)) {
        if (!kept.isEmpty())
            QFile::remove(kept);
        return true;
    }
    if (!kept.isEmpty())
        putBack(kept, file);
    else if (written && !QFileInfo(path).isSymLink())
        QFile::remove(file);
    return false;
}
