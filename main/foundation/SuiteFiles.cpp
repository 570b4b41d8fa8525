/*
 * Turns the name of a shipped file or helper program into a full path by trying a list of folders
 * in order and taking the first hit. A lookup that finds nothing still gives a path, so callers
 * must be ready for a file that is not there. The application object must exist first, since the
 * search starts from the program's own folder.
 */
#include "SuiteFiles.h"

#include "SuiteConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The name of the suite's folder under every XDG data folder.
const QString kDataSubfolder = QStringLiteral("vapomon");

QString besideProgram(const QString &relativePath)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + relativePath;
}

QString firstExisting(const QStringList &folders, const QString &relativePath)
{
    for (const QString &folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + relativePath;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

QString installedFolder(const char *fromBin)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QString::fromUtf8(fromBin));
}
} // namespace

namespace SuiteFiles {

QStringList dataFolders()
{
    QStringList folders {QCoreApplication::applicationDirPath(),
                         installedFolder(VAPOMON_DATA_FROM_BIN)};
    const QStringList xdg = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &folder : xdg)
        folders.append(QDir::cleanPath(folder + QLatin1Char('/') + kDataSubfolder));
    // Cleaned paths compare equal as text: with the programs in /usr/bin, ../share/vapomon and the
    // XDG folder /usr/share both give /usr/share/vapomon. The first of equals stays, so the search
    // order holds.
    folders.removeDuplicates();
    return folders;
}

QString dataFile(const QString &relativePath)
{
    if (QDir::isAbsolutePath(relativePath))
        return relativePath;
    const QString found = firstExisting(dataFolders(), relativePath);
    return found.isEmpty() ? besideProgram(relativePath) : found;
}

QString program(const QString &name)
{
    const QString found = firstExisting(
        {QCoreApplication::applicationDirPath(), installedFolder(VAPOMON_LIBEXEC_FROM_BIN)}, name);
    return found.isEmpty() ? besideProgram(name) : found;
}

} // namespace SuiteFiles
