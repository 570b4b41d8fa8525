/*
 * Picks the file that a save writes to and, when that is not the library's own file, guards the
 * overwrite and tells the user afterwards. The target is fixed at construction; a caller asks
 * mayWrite() before writing and calls announce() once the gases are written.
 */
#include "LibrarySaveTarget.h"

#include "GasLibViewSupport.h"
#include "GasLibrary.h"
#include "foundation/Preferences.h"
#include "foundation/WholeFile.h"

#include <QFileInfo>

LibrarySaveTarget::LibrarySaveTarget(const QString &libraryPath)
    : m_libraryPath(libraryPath)
    , m_path(GasLibrary::libraryFileBeside(libraryPath))
{
}

bool LibrarySaveTarget::mayWrite(QWidget *parent) const
{
    // Saving under the library's own path needs no question; only a file that already exists
    // beside a legacy library does.
    if (!movesOffLegacyFile() || !QFileInfo::exists(m_path))
        return true;
    return GasLibViews::confirm(parent, tr("Overwrite"),
                                tr("%1 already exists. Do you want to overwrite it?").arg(m_path));
}

bool LibrarySaveTarget::pointPreferencesAtNewFile() const
{
    Preferences *prefs = GasLibViews::preferences();
    if (!prefs)
        return false;
    const QString named = GasLibViews::libraryFilePath(prefs->rgaData.gasLibFile);
    // Preferences that name another file are left alone. Comparing absolute paths settles the
    // plain case before sameFile() is asked.
    if (named != QFileInfo(m_libraryPath).absoluteFilePath()
        && !WholeFile::sameFile(named, m_libraryPath))
        return false;
    prefs->rgaData.gasLibFile = m_path;
    // Stored before the signal goes out, so that a slot reading the preferences finds the new
    // path.
    prefs->saveData();
    // The library's views turn to the new file as after a change in the
    // preferences dialog.
    Q_EMIT prefs->libFileChanged(m_path);
    return true;
}

void LibrarySaveTarget::announce(QWidget *parent) const
{
    // Runs first because its result picks the closing sentence of the message.
    const bool followed = pointPreferencesAtNewFile();
    QString text = tr("The legacy gas library '%1' cannot hold every field of the gases: they "
                      "were saved as '%2', and '%1' was left as it was.")
                       .arg(m_libraryPath, m_path);
    text += QLatin1Char('\n');
    if (followed)
        text += tr("The preferences now name '%1' as the gas library file.").arg(m_path);
    else
        text += GasLibViews::preferencesNameLibraryNote();
    GasLibViews::information(parent, tr("Information"), text);
}
