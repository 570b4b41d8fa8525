#pragma once

#include <QString>

// Log files that no other user can read, redirect or plant: a folder of the
// user's own that only the user may enter, and files made new in it.
namespace PrivateLogFile {

// Makes the folder when it is missing (mode 0700). True when it is a real
// folder, not a link, that belongs to this user; only the user may then enter
// it (a wider mode is narrowed to 0700).
bool makePrivateFolder(const QString &path);

// Creates the file new, for the user alone (mode 0600): never through a link
// and never onto a file that is already there. The open descriptor, or -1.
int createNewFile(const QString &path);

} // namespace PrivateLogFile
