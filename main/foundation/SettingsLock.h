#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>

// The lock that the program's writes of one settings file take in turn: a
// lock file beside it. A lock whose owner is gone is cleared at once: by
// QLockFile when the lock names a process that no longer runs, here when its
// owner was killed before it wrote its name into it (a file without an owner
// that no process holds open). A live owner is waited for, however long it
// has held the lock, the GUI thread painting meanwhile. Anything else at the
// lock's path (a folder, a link, a named pipe, a socket, a device) was not
// made by a save: it is told at once, without being opened, and left as it is.
// So is a lock file that cannot be opened (its permissions taken away): it
// tells no owner and cannot be told free.
class SettingsLock
{
public:
    enum class Failure {
        None,
        Held,     // another process kept it
        Unusable, // the path holds something that is not a lock file
        Unreadable, // a lock file that cannot be opened: its owner cannot be known
        NotMade,  // the folder takes no new file (permissions, no room, not a folder)
    };

    explicit SettingsLock(const QString &path);

    // Takes the lock, waiting at most wait for a live owner.
    bool tryLock(std::chrono::milliseconds wait);
    Failure failure() const { return m_failure; }
    // Why the lock was not had, naming its path; empty for NotMade, whose
    // reason the system tells the writes that follow.
    QString problem() const { return m_problem; }

    // Whether path holds a plain file or nothing, asked without opening it.
    static bool isLockFileOrNothing(const QString &path);

    // Whether a lock file of a process that is gone stands at path; it is
    // then removed. Never waits.
    static bool clearAbandoned(const QString &path);

private:
    QString heldBy() const;

    QString m_path;
    QLockFile m_lock;
    Failure m_failure = Failure::None;
    QString m_problem;
};
