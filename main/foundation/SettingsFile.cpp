#include "foundation/SettingsFile.h"

#include "foundation/SettingsLock.h"
#include "foundation/WholeFile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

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
const QString kSettingsLock = QStringLiteral(".lock");
// A save takes milliseconds; a longer wait means the other one hangs. The
// user waits this long at most once for one action.
constexpr std::chrono::milliseconds kSaveLockWait {5000};

} // namespace

struct SettingsFile::Action::State
{
    bool waited = false;
    QString failure;
    QString file;
};

namespace {

// The action the saves of this thread belong to now (the GUI thread's).
thread_local SettingsFile::Action::State *g_action = nullptr;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Whether anything, a dangling link too, stands at path.
bool standsAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name beside file that no file has and no save of this process gave
// before: QSettings keeps what it read of a file by its name for the whole
// process, so a name given again could show an earlier save's values.
QString savingName(const QString &file)
{
    static QMutex guard;
    static QSet<QString> given;
    const QMutexLocker locked(&guard);
    const QString digits = QStringLiteral("0123456789abcdef");
    for (;;) {
        QString name = file + kSavingMark;
        for (int i = 0; i < kSavingNameLength; ++i)
            name += digits.at(QRandomGenerator::global()->bounded(int(digits.size())));
        if (given.contains(name) || standsAt(name))
            continue;
        given.insert(name);
        return name;
    }
}

// A copy of file under a saving name of store, with the file's permissions.
QString copyBeside(const QString &file, const QString &store, QString *error)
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
    QFile copy(savingName(store));
    // flush() tells whether the buffered bytes reached the disk.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || copy.write(bytes) != bytes.size()
        || !copy.flush()) {
        setError(error, copy.errorString());
        if (copy.isOpen())
            copy.remove();
        return QString();
    }
    copy.setPermissions(source.permissions());
    return copy.fileName();
}

// A second name for the bytes of file as they are now, a saving name of
// store (by default the file itself): a hard link, which needs no room on the
// disk, or a copy where the file cannot be linked (a file system without
// links, a file mounted in its place). Empty, with the reason, when neither
// could be made.
QString keepBeside(const QString &file, QString *error, const QString &store = QString())
{
    const QString namedAfter = store.isEmpty() ? file : store;
#ifdef Q_OS_UNIX
    const QByteArray target = QFile::encodeName(file);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = savingName(namedAfter);
        // link() never replaces an existing file.
        if (::link(target.constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
#endif
    return copyBeside(file, namedAfter, error);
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

// Removes what saves killed half-way left beside file; the caller holds the
// save lock, so that no save running now loses its names.
void removeSavingNames(const QString &file)
{
    const QFileInfo info(file);
    // With what QSettings writing through such a name puts beside it: its
    // temporary file and its lock.
    const QRegularExpression savingName(
        QStringLiteral("^%1[A-Za-z0-9]{%2}(\\..+)?$")
            .arg(QRegularExpression::escape(info.fileName() + kSavingMark))
            .arg(kSavingNameLength));
    const QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (savingName.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

// Whether a save killed half-way left anything beside file (at path, the
// name QSettings writes through): its names of the file, the save lock or
// QSettings' own lock files.
bool hasLeftovers(const QString &file, const QString &path)
{
    const QFileInfo info(file);
    const QString savingPrefix = info.fileName() + kSavingMark;
    const QDir folder = info.dir();
    const QStringList names = folder.entryList({info.fileName() + QStringLiteral(".*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    const bool besideFile = std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
        return name.startsWith(savingPrefix) || name == info.fileName() + kSaveLock
            || name.startsWith(info.fileName() + kSettingsLock);
    });
    // Through a link the store's own lock files lie beside the link.
    return besideFile
        || (QFileInfo(path).isSymLink()
            && (QFileInfo::exists(path + kSettingsLock)
                || QFileInfo::exists(path + kSettingsLock + QStringLiteral(".rmlock"))));
}

// Takes lock, waiting for a live owner unless the action this save belongs
// to waited in vain already. Otherwise what the save comes to, with the
// reason in error.
std::optional<SettingsFile::Result> refused(SettingsLock &lock, QString *error)
{
    const bool waited = g_action && g_action->waited;
    if (lock.tryLock(waited ? std::chrono::milliseconds::zero() : kSaveLockWait))
        return std::nullopt;
    if (g_action && lock.failure() == SettingsLock::Failure::Held)
        g_action->waited = true;
    // The writes that follow would fail alike: the store's write problem is
    // the reason to tell.
    if (lock.failure() == SettingsLock::Failure::NotMade)
        return SettingsFile::Result::NotSaved;
    setError(error, lock.problem());
    return SettingsFile::Result::LockNotHad;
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

// Makes settings read file as it stands. QSettings tells a changed file only
// by its size and modification time, to the millisecond: another save that
// replaced it within the millisecond it was read, at the same size, would go
// unseen and lose its values under this one's. The file's time moves past
// every earlier version's first, so that no two versions share one.
void readAsItStands(QSettings &settings, const QString &file)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(file);
    struct stat info = {};
    if (::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        using namespace std::chrono;
        const auto modified = seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec);
        const auto now = system_clock::now().time_since_epoch();
        const auto moved = std::max(duration_cast<nanoseconds>(now),
                                    duration_cast<nanoseconds>(
                                        floor<milliseconds>(modified) + milliseconds(1)));
        struct timespec times[2] = {};
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(duration_cast<seconds>(moved).count());
        times[1].tv_nsec = long((moved - duration_cast<seconds>(moved)).count());
        // Not the file's owner: QSettings' own test stands alone.
        ::utimensat(AT_FDCWD, name.constData(), times, 0);
    }
#else
    Q_UNUSED(file)
#endif
    settings.sync();
}

// The folder part of a path as the system reads it, without folding "..":
// behind a link ".." leads out of the folder the link leads to.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString systemReason(int error)
{
    return SettingsFile::causeText(QString::fromLocal8Bit(std::strerror(error)));
}

// The file a save of the store at path writes, or why none can be written.
struct StoreFile
{
    QString file;
    QString problem;
};

StoreFile storeFile(const QString &path)
{
#ifdef Q_OS_UNIX
    // As many links as the system follows in one path before it gives up.
    constexpr int kMaxLinks = 40;
    QString current = path;
    int links = 0;
    for (;; ++links) {
        const QByteArray name = QFile::encodeName(current);
        struct stat info = {};
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        if (links == kMaxLinks)
            return {QString(), systemReason(ELOOP)};
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t size = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (size < 0)
            return {QString(), systemReason(errno)};
        if (size >= target.size())
            return {QString(), systemReason(ENAMETOOLONG)};
        target.truncate(size);
        const QString text = QFile::decodeName(target);
        // A relative target is read from the link's own folder.
        current = text.startsWith(QLatin1Char('/')) ? text
                                                    : folderOf(current) + QLatin1Char('/') + text;
    }
    if (links == 0)
        return {path, QString()};
    // The folder as the system finds it, so that the set of files a save
    // keeps beside the store has one name, however the links spell it.
    const QString folder = folderOf(current);
    char *real = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!real) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return {QString(),
                    QCoreApplication::translate(
                        "SettingsFile", "its link leads into the folder %1, which does not exist")
                        .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)))};
        }
        return {QString(), systemReason(error)};
    }
    QString resolved = QFile::decodeName(real);
    std::free(real);
    if (!resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return {resolved + current.mid(current.lastIndexOf(QLatin1Char('/')) + 1), QString()};
#else
    const QFileInfo info(path);
    if (!info.isSymLink())
        return {path, QString()};
    const QString target = info.symLinkTarget();
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        return {QString(),
                QCoreApplication::translate(
                    "SettingsFile", "its link leads into the folder %1, which does not exist")
                    .arg(QDir::toNativeSeparators(folder))};
    }
    return {target, QString()};
#endif
}

SettingsFile::Result saveUnderLock(QSettings &settings, const SettingsFile::Write &write,
                                   const SettingsFile::Steps &steps, QString *error);

// Why the store at path could not be written, in the system's words. QSettings
// keeps no reason, so its steps are taken again without touching the store:
// the file opened for writing (or one made in its folder), then a new file of
// the store's size written beside it and thrown away. Empty when all succeed.
QString storeWriteProblem(const QString &path, qint64 size)
{
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return file.errorString();
    } else {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QTemporaryFile file(path);
        if (!file.open())
            return file.errorString();
    }
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return copy.errorString();
    const QByteArray block(64 * 1024, ' ');
    for (qint64 done = 0; done < size;) {
        const qint64 written
            = copy.write(block.constData(), qMin<qint64>(block.size(), size - done));
        if (written <= 0)
            return copy.errorString();
        done += written;
    }
    copy.cancelWriting();
    return QString();
}

} // namespace

SettingsFile::Result SettingsFile::save(QSettings &settings, const Write &write, QString *error,
                                        const Steps &steps)
{
    QString problem;
    const Result result = saveUnderLock(settings, write, steps, &problem);
    if (result == Result::NotSaved && problem.isEmpty()) {
        // The text the store would have is not known here: the old file's
        // size, and at least a generous block, stands in for it.
        const QString file = fileOf(settings.fileName());
        if (!file.isEmpty())
            problem = storeWriteProblem(file, qMax<qint64>(QFileInfo(file).size(), 64 * 1024));
    }
    if (result != Result::Saved && g_action && g_action->failure.isEmpty()) {
        g_action->failure = problem.isEmpty()
            ? QCoreApplication::translate("SettingsFile", "the system gave no reason")
            : problem;
        g_action->file = settings.fileName();
    }
    setError(error, problem);
    return result;
}

namespace {

SettingsFile::Result saveUnderLock(QSettings &settings, const SettingsFile::Write &write,
                                   const SettingsFile::Steps &steps, QString *error)
{
    using Result = SettingsFile::Result;
    using Settled = SettingsFile::Settled;
    const QString path = settings.fileName();
    // Through a link the file it leads to is written, and the link stays: a
    // rename onto the link's own name would put a plain file in its place.
    const StoreFile store = storeFile(path);
    if (store.file.isEmpty()) {
        setError(error, store.problem);
        return Result::Refused;
    }
    const QString file = store.file;
    // A folder where the file goes, or where its link leads, takes no file:
    // said of the store as the user named it.
    if (QFileInfo(file).isDir()) {
        setError(
            error,
            QFileInfo(path).isSymLink()
                ? QCoreApplication::translate("SettingsFile", "its link leads to the folder %1")
                      .arg(QDir::toNativeSeparators(QDir::cleanPath(file)))
                : QCoreApplication::translate("SettingsFile", "it is a folder"));
        return Result::Refused;
    }
    // The folder as QSettings makes it, so that the lock can be taken; a
    // link's folder exists already.
    QDir().mkpath(folderOf(file));
    // One write of the store at a time: each merges what the one before it
    // wrote and checks its own file, never another's.
    SettingsLock saving(file + kSaveLock);
    if (const auto refusal = refused(saving, error))
        return *refusal;
    removeSavingNames(file);
    if (standsAt(path + kSettingsLock)) {
        // QSettings takes a lock of its own while it writes and waits for it
        // without end: one that a killed write left goes first.
        SettingsLock writing(path + kSettingsLock);
        if (const auto refusal = refused(writing, error))
            return *refusal;
    }

    // The new file is made under a name of its own, from the store's bytes
    // as they stand, and takes the store's place only once whole. The
    // values go into a settings object of this save alone: one of the
    // store's would keep what it could not write for its next sync, which
    // runs outside the lock (a posted update, a destructor).
    const bool stored = QFileInfo(file).isFile();
    const QString made = stored ? keepBeside(file, error) : savingName(file);
    // Without its old bytes to start from, the file is not put at risk.
    if (made.isEmpty())
        return Result::NotSaved;
    const auto settle = [&](Settled settled) {
        if (steps.settled)
            steps.settled(settled);
    };
    const auto notSaved = [&](const QString &problem) {
        if (!problem.isEmpty())
            setError(error, problem);
        QFile::remove(made);
        settle(Settled::LeftAsItWas);
        return Result::NotSaved;
    };
    bool whole = false;
    bool empty = false;
    {
        QSettings writer(made, settings.format());
        if (write)
            write(writer);
        writer.sync();
        if (writer.status() == QSettings::NoError) {
            empty = writer.allKeys().isEmpty();
            if (QFileInfo(made).isFile()) {
                // Read back under a name of its own: settings objects of one
                // path share what they hold of it.
                const QString written = keepBeside(made, error, file);
                whole = !written.isEmpty() && holdsAll(writer, written);
                if (!written.isEmpty())
                    QFile::remove(written);
            }
        }
    }
    // Nothing to write where nothing stands: the store stays as it is.
    if (!stored && !whole && empty && !standsAt(made)) {
        settle(Settled::OnDisk);
        return Result::Saved;
    }
    if (!whole)
        return notSaved(QString());
    if (steps.beforeReplace && !steps.beforeReplace(error))
        return notSaved(QString());
    if (stored && sameBytes(made, file)) {
        // The save changed nothing: the file stands as it was.
        QFile::remove(made);
    } else if (std::rename(QFile::encodeName(made).constData(), QFile::encodeName(file).constData())
               != 0) {
        const QString problem = QString::fromLocal8Bit(std::strerror(errno));
        const QString mounted = mountedProblem(file);
        return notSaved(mounted.isEmpty() ? problem : mounted);
    }
    // The folder's new entry reaches the disk before anything that counts on
    // it is done: the secrets of logins the new file names no more go only
    // then, so that a power loss cannot bring the old file back without them.
    // A save that changed nothing syncs too: an earlier one may not have.
    QString unsynced;
    const bool onDisk = SettingsFile::syncFolder(file, &unsynced);
    if (!onDisk) {
        qWarning().noquote() << QStringLiteral("The folder of the settings file %1 could not be "
                                               "synced to the disk: %2")
                                    .arg(QDir::toNativeSeparators(file), unsynced);
    }
    readAsItStands(settings, file);
    settle(onDisk ? Settled::OnDisk : Settled::NotYetOnDisk);
    return Result::Saved;
}

} // namespace

namespace {

SettingsFile::UnsavedTeller &unsavedTeller()
{
    static SettingsFile::UnsavedTeller teller;
    return teller;
}

} // namespace

QString SettingsFile::causeText(const QString &reason)
{
    QString cause = reason;
    if (cause.size() > 1 && cause.at(0).isUpper() && cause.at(1).isLower())
        cause[0] = cause.at(0).toLower();
    return cause;
}

QString SettingsFile::fileOf(const QString &path, QString *error)
{
    const StoreFile store = storeFile(path);
    if (store.file.isEmpty())
        setError(error, store.problem);
    return store.file;
}

bool SettingsFile::syncFolder(const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    const int folder = ::open(QFile::encodeName(folderOf(path)).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int result = 0;
    do
        result = ::fsync(folder);
    while (result != 0 && errno == EINTR);
    const int reason = errno;
    ::close(folder);
    // Some systems keep no folder to sync and refuse the request itself.
    if (result != 0 && reason != EINVAL && reason != EBADF) {
        setError(error, QString::fromLocal8Bit(std::strerror(reason)));
        return false;
    }
#else
    Q_UNUSED(path)
    Q_UNUSED(error)
#endif
    return true;
}

void SettingsFile::setUnsavedTeller(UnsavedTeller teller)
{
    unsavedTeller() = std::move(teller);
}

bool SettingsFile::saveNow(QSettings &settings, const Write &write, const Steps &steps)
{
    QString problem;
    if (save(settings, write, &problem, steps) == Result::Saved)
        return true;
    qWarning().noquote() << QStringLiteral("The settings file %1 was not written: %2")
                                .arg(QDir::toNativeSeparators(settings.fileName()),
                                     problem.isEmpty() ? QStringLiteral("the system gave no reason")
                                                       : problem);
    const QCoreApplication *application = QCoreApplication::instance();
    if (!g_action && unsavedTeller() && application
        && QThread::currentThread() == application->thread()) {
        unsavedTeller()(settings.fileName(),
                        problem.isEmpty() ? QCoreApplication::translate(
                                                "SettingsFile", "the system gave no reason")
                                          : problem);
    }
    return false;
}

SettingsFile::Action::Action()
    : m_state(std::make_unique<State>())
{
    // The saves of an action within another count as the outer one's.
    if (!g_action)
        g_action = m_state.get();
}

SettingsFile::Action::~Action()
{
    if (g_action == m_state.get())
        g_action = nullptr;
}

QString SettingsFile::Action::failure() const
{
    return m_state->failure;
}

QString SettingsFile::Action::file() const
{
    return m_state->file;
}

bool SettingsFile::underLock(const QString &path, const std::function<void()> &work)
{
    const QString file = fileOf(path);
    if (file.isEmpty())
        return false;
    SettingsLock saving(file + kSaveLock);
    if (!saving.tryLock(std::chrono::milliseconds::zero()))
        return false;
    work();
    return true;
}

void SettingsFile::removeLeftovers(const QString &path)
{
    const QString file = fileOf(path);
    // Most starts find nothing: they only read the folder's names.
    if (file.isEmpty() || !hasLeftovers(file, path))
        return;
    SettingsLock saving(file + kSaveLock);
    if (!saving.tryLock(std::chrono::milliseconds::zero()))
        return;
    removeSavingNames(file);
    SettingsLock::clearAbandoned(path + kSettingsLock);
    SettingsLock::clearAbandoned(path + kSettingsLock + QStringLiteral(".rmlock"));
}
