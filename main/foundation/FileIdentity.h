#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// Which file a name leads to, or an open file is: the file system's device
// and file number, and the size and change time it had when looked at. A file put in the
// place of another under the same name is told by what it is, not by its
// name; an open file stays the same file after its name was removed or
// given to another. Systems that do not number their files give identities
// that are not known, which tell no two files apart.
class FileIdentity
{
public:
    // No file.
    FileIdentity() = default;
    // The file the path leads to now (through links), of any kind (a folder
    // too); none when the path leads to nothing.
    static FileIdentity ofPath(const QString &path);
    // The file an open device reads and writes, whatever became of its name.
    static FileIdentity ofOpenFile(const QFileDevice &file);

    // Whether there was a file to look at.
    bool exists() const { return m_exists; }
    // The size of the file when it was looked at; -1 when there was none.
    qint64 size() const { return m_size; }
    // Whether the two are known to be two files. Unknown identities are
    // never told apart.
    bool isOtherThan(const FileIdentity &other) const;
    // Whether this is known to be the file earlier was, of the same size and
    // changed by nobody since: every write to a file, and every change of
    // its permissions or times, sets its change time, which no program can
    // set back. False whenever that is not known, as on a file system that
    // keeps no change time of its own or tells none (a time of 0): there
    // only reading the file tells.
    bool isUnchangedSince(const FileIdentity &earlier) const;
    // Whether this is known to be the file earlier was, with another change
    // time: something changed it between the two looks.
    bool changeTimeMovedSince(const FileIdentity &earlier) const;

private:
    FileIdentity(bool known, quint64 device, quint64 inode, qint64 size, bool changeKnown,
                 qint64 changed)
        : m_exists(true)
        , m_known(known)
        , m_changeKnown(known && changeKnown)
        , m_device(device)
        , m_inode(inode)
        , m_size(size)
        , m_changed(changed)
    {
    }

    bool m_exists = false;
    bool m_known = false;
    bool m_changeKnown = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    // The change time in nanoseconds since the epoch.
    qint64 m_changed = 0;
};
