#pragma once

#include <QString>
#include <QtGlobal>

// What the system tells of the memory this process can still take, so that a
// large read can be refused before it runs out of memory halfway.
namespace SystemMemory {

// Bytes the process can still allocate and fill: the least of the address
// space left under its limit (RLIMIT_AS), the room left in its memory
// control groups (a container's or a session's cap), and the memory the
// system can give without ending a process (its available memory and free
// swap). -1 when the system tells none of them.
qint64 available();

// The room left under the memory limits of the control groups that hold
// this process, its own and every group above it (cgroup v1 or v2): the
// least of each limit less what the group uses, the page cache the kernel
// drops for a reader (file pages neither dirty nor being written back) not
// counted as used. -1 when no group has a limit, or when the process's
// group lies outside its cgroup namespace, where no group can be found.
qint64 cgroupRoom();

// Bytes as the messages about memory give them ("8.0 GB"), in the
// user's language.
QString sizeText(qint64 bytes);

// The files the figures are read from. The defaults are the system's; a
// test points them at files of its own.
struct Sources
{
    QString meminfo = QStringLiteral("/proc/meminfo");
    QString statm = QStringLiteral("/proc/self/statm");
    // Which groups hold the process: "<id>:<controllers>:<path>" lines.
    QString cgroupList = QStringLiteral("/proc/self/cgroup");
    // Where the groups are mounted: the v1 memory hierarchy in "memory"
    // below it, the v2 hierarchy on it.
    QString cgroupMount = QStringLiteral("/sys/fs/cgroup");
};
void setSources(const Sources &sources);
Sources sources();

// Asks the system to back the block with large pages where it can: a large
// block filled at once then takes far fewer page faults. Only whole large
// pages inside the block are affected; nothing happens where the system
// has no such pages.
void preferLargePages(void *block, qint64 bytes);

} // namespace SystemMemory
