#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstring>

// The settings store's save lock held by another process, as by a window
// stopped in its save: the test program itself, started again with
// --hold-lock <path> (a test's main answers it with holdLockOption), holds the
// lock until it is killed.
class SaveLockHolder
{
public:
    explicit SaveLockHolder(const QString &lockPath)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--hold-lock"), lockPath});
        QElapsedTimer started;
        started.start();
        while (!holds() && m_process.state() != QProcess::NotRunning && started.elapsed() < 30000)
            m_process.waitForReadyRead(100);
    }
    ~SaveLockHolder() { release(); }
    SaveLockHolder(const SaveLockHolder &) = delete;
    SaveLockHolder &operator=(const SaveLockHolder &) = delete;

    bool holds() { return m_process.peek(4).startsWith("held"); }
    qint64 processId() const { return m_process.processId(); }
    // Kills the holder; true once it has ended.
    bool release()
    {
        m_process.kill();
        return m_process.waitForFinished(30000) || m_process.state() == QProcess::NotRunning;
    }

    // In a test's main: the exit code of a holder run when the arguments ask
    // for one, -1 otherwise.
    static int holdLockOption(int argc, char **argv)
    {
        if (argc != 3 || std::strcmp(argv[1], "--hold-lock") != 0)
            return -1;
        const QString path = QFile::decodeName(argv[2]);
        // A store not written yet has no folder for its lock either.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QLockFile lock(path);
        if (!lock.tryLock(60000))
            return 2;
        std::printf("held\n");
        std::fflush(stdout);
        QThread::sleep(600);
        return 0;
    }

private:
    QProcess m_process;
};
