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
// goes again) and error, when the system gave a reason, says why.
bool syncWhole(QSettings &settings, QString *error = nullptr);

} // namespace SettingsFile
