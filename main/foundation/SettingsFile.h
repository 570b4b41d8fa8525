#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSettings;

// Writing a settings object to its file so that the file either holds all of
// it or stays as it was. QSettings alone does not: it writes through a buffer,
// misses a write that fails when the buffer is flushed (a full disk), puts the
// cut file in place of the old one and reports no error.
namespace SettingsFile {

enum class Result {
    Saved,
    // Nothing was written: the save lock was not had.
    LockNotHad,
    // The file could not be written whole and keeps its old bytes.
    NotSaved,
};

// Puts the values of write into settings and syncs it, keeping the old file
// under a second name meanwhile, and reads the new file back. Every write of
// the store takes turns under one save lock, each merging what the one before
// wrote; write runs only once the lock is had and settings has read the file
// as it stands, so that no value of it waits outside the lock for a later
// sync and the keys it does not set keep what the file holds. Saved when the file holds every key and
// value of settings; LockNotHad when another process kept the lock or its
// path holds no lock file, nothing written; NotSaved when the file could not
// be written, after which it gets its old bytes back (a file the sync made
// goes again). error says why, for NotSaved when the system gave a reason. A
// save never puts its old bytes back over another one's file, and leaves
// nothing beside the file.
Result save(QSettings &settings, const std::function<void()> &write, QString *error = nullptr);

// A save while the program runs (a value the user set, a list changed). What
// it could not write stays where it came from for the quit's save; a warning
// in the log says why, and the teller, when one is set, tells the user unless
// the save belongs to an action (whose owner tells).
bool saveNow(QSettings &settings, const std::function<void()> &write);

// Told of a save of the GUI thread outside any action that left the store as
// it was: file names the store, reason says why.
using UnsavedTeller = std::function<void(const QString &file, const QString &reason)>;
void setUnsavedTeller(UnsavedTeller teller);

// The saves of one user action (a dialog's OK writes several groups): the
// action waits for a held save lock at most once, and tells once why a save
// failed. Saves outside any action each wait on their own.
class Action
{
public:
    Action();
    ~Action();
    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;

    // Why the first save of the action that failed did, empty when all
    // saved; file names the store it left as it was.
    QString failure() const;
    QString file() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Removes what a save killed half-way left beside the settings file at path:
// its second names of the file and the lock files of the dead process.
void removeLeftovers(const QString &path);

} // namespace SettingsFile
