#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

// A program's children as /proc shows them, for tests of what a program
// leaves running after it ends.

// The process id of a running child of parent with that command name, or 0.
inline qint64 childNamed(qint64 parent, const QByteArray &name)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const qsizetype nameStart = line.indexOf('(');
        const qsizetype nameEnd = line.lastIndexOf(')');
        if (nameStart < 0 || nameEnd < nameStart)
            continue;
        const QList<QByteArray> rest = line.mid(nameEnd + 2).split(' ');
        if (line.mid(nameStart + 1, nameEnd - nameStart - 1) == name && rest.size() > 1
            && rest.at(0) != "Z" && rest.at(1).toLongLong() == parent)
            return pid;
    }
    return 0;
}

// Whether the process runs: it exists and is not a zombie waiting to be reaped.
inline bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}
