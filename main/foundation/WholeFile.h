#pragma once

#include <QByteArray>
#include <QString>

// Files saved as a whole (view files, text exports and auto-saves, the gas
// library, configurations, logs written at once). The bytes go to a new file
// beside the target and replace it only once all of them are on disk, so a
// failed write (a full disk) leaves the old file as it was and no empty or
// cut file behind.
namespace WholeFile {

// False with the system's reason in error when the file could not be
// written whole; the target is then unchanged.
bool save(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace WholeFile
