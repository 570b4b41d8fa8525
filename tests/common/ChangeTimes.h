#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

// The times of a file as the system keeps them, to put the access and
// modification times back after a change as `touch -r` does. The change
// time cannot be set back by any program.
struct FileTimes
{
    struct stat info = {};
    bool read(const QString &path) { return ::stat(QFile::encodeName(path), &info) == 0; }
    bool putBack(const QString &path) const
    {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path), times, 0) == 0;
    }
};

// Waits until a write made now gets a later change time than the file's:
// kernels that stamp files at the clock's tick give a write in the same tick
// the same time (a few milliseconds at most).
inline bool waitPastChangeTime(const QString &path)
{
    FileTimes times;
    if (!times.read(path))
        return false;
    const auto past = [&times] {
        struct timespec now = {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        const struct timespec &changed = times.info.st_ctim;
        return now.tv_sec > changed.tv_sec
            || (now.tv_sec == changed.tv_sec && now.tv_nsec > changed.tv_nsec);
    };
    return QTest::qWaitFor(past, 2000);
}
