#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QStringList>

// A program started as a user starts it, and its children as /proc shows
// them, for tests of what a program leaves running after it ends.

// The environment of a program started offscreen in a home of its own (its
// XDG folders and TMPDIR "tmp" below it), with a helper library preloaded.
// Empty when a folder cannot be made.
inline QProcessEnvironment programEnvironment(const QString &home, const QString &preload)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    const QDir folder(home);
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), folder.filePath(QString::fromLatin1(name)));
    environment.insert(QStringLiteral("TMPDIR"), folder.filePath(QStringLiteral("tmp")));
    if (!folder.mkpath(QStringLiteral("tmp")))
        return QProcessEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), preload);
    const QString asanOptions = qEnvironmentVariable("ASAN_OPTIONS");
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asanOptions + (asanOptions.isEmpty() ? "" : ":")
                           + QStringLiteral("verify_asan_link_order=0"));
    return environment;
}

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
