#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// Which file a name leads to, or an open file is: the file system's device
// and file number, and the size it had when looked at. A file put in the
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

private:
    FileIdentity(bool known, quint64 device, quint64 inode, qint64 size)
        : m_exists(true)
        , m_known(known)
        , m_device(device)
        , m_inode(inode)
        , m_size(size)
    {
    }

    bool m_exists = false;
    bool m_known = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
};
