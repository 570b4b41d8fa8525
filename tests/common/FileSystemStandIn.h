#pragma once

#include <QString>

// Stands in, for the files of one folder, for a file system that keeps no
// change time of its own, as some network and FUSE mounts: what stat, fstat,
// statx, statfs and fstatfs tell of those files is changed to what such a file
// system tells. The test program that uses it defines those functions itself
// (FileSystemStandIn.cpp among its sources, not in a library), so that the
// program's own code sees them; Qt's own looks are left as they are.
namespace FileSystemStandIn {

enum class Kind {
    // The folder's own file system, as it is.
    None,
    // Every change time 0.
    ZeroChangeTimes,
    // A change time that never moves, which statx says it does not have.
    UntoldChangeTimes,
    // A FUSE mount that gives the modification time, which a program sets
    // back at will, as the change time.
    ModificationTimeAsChangeTime,
    // ramfs, which moves the change time only at its clock's tick: a write
    // within the tick of the last leaves it where it was. The stand-in's
    // tick is long, so that no write of a test crosses one by chance.
    RamfsChangeTimesAtATick,
    // The same on a disk's file system of a type whose other forms move
    // the change time at every write (ext2 and ext3 through the ext4
    // driver, ext4 with small inodes).
    DiskChangeTimesAtATick,
};

// Until the next call; Kind::None ends it.
void set(const QString &folder, Kind kind);

// Ends what set began when it goes.
struct Scope
{
    Scope(const QString &folder, Kind kind) { set(folder, kind); }
    ~Scope() { set(QString(), Kind::None); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace FileSystemStandIn
