#pragma once

#include "foundation/SystemMemory.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// While this lives, the memory checks of the process see only the room
// given: the system's available memory reads as that many bytes (whole
// kilobytes), without swap and without a memory control group. The
// process's address-space limit still counts.
class MemoryRoom
{
public:
    explicit MemoryRoom(qint64 bytes)
        : m_before(SystemMemory::sources())
    {
        SystemMemory::Sources sources;
        sources.meminfo = m_dir.filePath(QStringLiteral("meminfo"));
        sources.cgroupList = m_dir.filePath(QStringLiteral("no-cgroup"));
        QFile meminfo(sources.meminfo);
        m_ready = meminfo.open(QIODevice::WriteOnly)
            && meminfo.write(
                   QStringLiteral("MemTotal: %1 kB\nMemAvailable: %1 kB\nSwapFree: 0 kB\n")
                       .arg(bytes / 1024)
                       .toLatin1())
                > 0;
        SystemMemory::setSources(sources);
    }
    ~MemoryRoom() { SystemMemory::setSources(m_before); }
    MemoryRoom(const MemoryRoom &) = delete;
    MemoryRoom &operator=(const MemoryRoom &) = delete;

    // False when the stand-in file could not be written; the test should fail.
    bool isReady() const { return m_ready; }

private:
    SystemMemory::Sources m_before;
    QTemporaryDir m_dir;
    bool m_ready = false;
};
