#pragma once

#include <QString>

class QSettings;

// Writing a settings object to its file so that the file either holds all of
// it or stays as it was. QSettings alone does not: it writes through a buffer,
// misses a write that fails when the buffer is flushed (a full disk), puts the
// cut file in place of the old one and reports no error.
namespace SettingsFile {

// Syncs settings, keeping the old file under a second name meanwhile, and
// reads the new file back. True when the file holds every key and value of
// settings; otherwise the file gets its old bytes back (a file the sync made
// goes again) and error, when the system gave a reason, says why. The saves
// of the program's processes take turns, each merging what the one before
// wrote; a save never puts its old bytes back over another one's file, and
// leaves nothing beside the file.
bool syncWhole(QSettings &settings, QString *error = nullptr);

// Removes what a save killed half-way left beside the settings file at path:
// its second names of the file and the lock files of the dead process.
void removeLeftovers(const QString &path);

} // namespace SettingsFile
