#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

// Files saved as a whole (view files, text exports and auto-saves, the gas
// library, configurations, logs written at once, data files saved under a
// new name). The bytes go to a new file beside the target and replace it
// only once all of them are on disk, so a failed write (a full disk) leaves
// the old file as it was and no empty or cut file behind.
namespace WholeFile {

// False with the system's reason in error when the file could not be
// written whole; the target is then unchanged.
bool save(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Writes a file as save() does, its bytes written by writer on the new file,
// open for writing; false from writer (with a reason) leaves the target as it
// was.
using Writer = std::function<bool(QFileDevice &file, QString *error)>;
bool write(const QString &path, const Writer &writer, QString *error = nullptr);

// Called on the whole copy, open for writing, before it replaces the target;
// false (with a reason) cancels the copy.
using CopyFinisher = std::function<bool(QFileDevice &copy, QString *error)>;

// Told as a long copy goes on: the bytes copied of the source's size.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Copies source over target as save() writes: the old target stays until the
// copy is whole. Source and target must be different files (see sameFile).
bool copy(const QString &source, const QString &target, QString *error = nullptr,
          const CopyFinisher &finish = {}, const Progress &progress = {});

// Gives source the name target, replacing a target file in one step where
// both lie on one file system, else by a whole copy after which the source
// is removed. Source and target must be different files.
bool move(const QString &source, const QString &target, QString *error = nullptr,
          const Progress &progress = {});

// Adds bytes to the end of the file (made when missing) all or nothing: when
// not every byte reaches the disk the file is cut back to its old end, so an
// appended log keeps ending in a whole line, and a file made for the bytes
// is removed again. opened tells whether the file could be opened at all.
bool append(const QString &path, const QByteArray &bytes, QString *error = nullptr,
            bool *opened = nullptr);

// Whether two paths name one existing file, however each is spelt (relative
// or absolute, through links, with doubled separators, or hard links).
bool sameFile(const QString &first, const QString &second);

} // namespace WholeFile
