#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSettings;

// Writing a settings object's store to its file so that the file either holds
// all of it or stays as it was. QSettings alone does not: it writes through a
// buffer, misses a write that fails when the buffer is flushed (a full disk),
// puts the cut file in place of the old one and reports no error; and a value
// it could not write stays pending in every settings object of that file in
// the process, for the next one that syncs (a posted update, a destructor) to
// write outside any lock.
namespace SettingsFile {

enum class Result {
    Saved,
    // Nothing was written: the save lock was not had.
    LockNotHad,
    // Nothing was written: the store's path leads where no file can be
    // saved (a link into a folder that does not exist, links in a circle).
    Refused,
    // The file could not be written whole and keeps its old bytes.
    NotSaved,
};

// How a save that ran its values' write left the store: as it was, or
// holding the new file, with the folder's entries synced to the disk or not
// (the system refused the sync: a power loss may yet bring the old file back).
enum class Settled {
    LeftAsItWas,
    OnDisk,
    NotYetOnDisk,
};

// Puts the values into store: a settings object of the save's own on a copy
// of the file as it stands under the save lock, never one the program reads.
using Write = std::function<void(QSettings &store)>;

// What a save does besides its values, under its save lock: beforeReplace
// once the new file is whole and before it takes the store's place (false,
// with the reason in error, leaves the store as it was); settled once the
// store holds the new file, after its folder was synced, or was left as it
// was after write ran.
struct Steps
{
    std::function<bool(QString *error)> beforeReplace;
    std::function<void(Settled settled)> settled;
};

// The file a save of the store at path writes, and beside which its save
// lock, its saving names and the files kept with the store lie: path itself,
// or the file its symbolic links lead to (a link after another, a relative
// target read from its link's folder), whether that file exists yet or not.
// Empty, with the reason in error, when no file can be saved there: links
// that lead into a folder that does not exist, or that go round in a circle.
QString fileOf(const QString &path, QString *error = nullptr);

// Makes the entries of the folder of the file at path (a file renamed into
// it) reach the disk. False, with the system's reason, when the system
// refused; a file system that keeps no folder to sync counts as synced.
bool syncFolder(const QString &path, QString *error = nullptr);

// Writes the file of settings: every write of the store takes turns under
// one save lock, each merging what the one before wrote. write runs once the
// lock is had, on a settings object that holds the file as it stands, so the
// keys it does not set keep what the file holds; that object's file is read
// back and replaces the store only when it holds every key and value, and
// settings then reads it. Saved when the file holds every key and value;
// LockNotHad when another process kept the lock or its path holds no lock
// file, nothing written; NotSaved when the new file could not be written,
// the store keeping its bytes. error says why, for NotSaved when the system
// gave a reason; Refused, with the reason, when the store's path leads
// where no file can be saved (see fileOf), nothing written. Through a
// symbolic link the file it leads to is written and the link stays. Nothing
// is left beside the file, and no settings object of the program is left
// with a value to write.
Result save(QSettings &settings, const Write &write, QString *error = nullptr,
            const Steps &steps = {});

// A save while the program runs (a value the user set, a list changed). What
// it could not write stays where it came from for the quit's save; a warning
// in the log says why, and the teller, when one is set, tells the user unless
// the save belongs to an action (whose owner tells).
bool saveNow(QSettings &settings, const Write &write, const Steps &steps = {});

// Told of a save of the GUI thread outside any action that left the store as
// it was: file names the store, reason says why.
using UnsavedTeller = std::function<void(const QString &file, const QString &reason)>;
void setUnsavedTeller(UnsavedTeller teller);

// A reason as it reads after "because": the system's messages begin with a
// capital ("No space left on device"); an acronym ("I/O error") keeps it.
QString causeText(const QString &reason);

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

// Runs work under the save lock of the store at path when the lock is free
// now; false, without running it, when another process holds it.
bool underLock(const QString &path, const std::function<void()> &work);

// Removes what a save killed half-way left beside the settings file at path:
// its second names of the file and the lock files of the dead process.
void removeLeftovers(const QString &path);

} // namespace SettingsFile
