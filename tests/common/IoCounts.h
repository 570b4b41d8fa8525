#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A count the system keeps of the reads and writes of this process
// ("/proc/self/io") or of the calling thread ("/proc/thread-self/io"):
// field is one of its names with its colon ("rchar:", "syscw:"). -1 where
// the system keeps none (not Linux, no task accounting).
inline qint64 ioCount(const QString &counts, const QByteArray &field)
{
    QFile io(counts);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toLongLong();
    }
    return -1;
}
