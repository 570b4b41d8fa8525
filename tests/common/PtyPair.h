#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Two connected pseudo terminals made by socat: the program under test opens
// one end, the test plays the instrument on the other.
class PtyPair
{
public:
    PtyPair()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            return;
        m_ours = m_dir.filePath(QStringLiteral("link"));
        m_theirs = m_dir.filePath(QStringLiteral("instrument"));
        m_process.start(socat,
                        {QStringLiteral("pty,raw,echo=0,link=") + m_ours,
                         QStringLiteral("pty,raw,echo=0,link=") + m_theirs});
        m_process.waitForStarted();
    }
    ~PtyPair()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }
    bool ready() const { return QFileInfo::exists(m_ours) && QFileInfo::exists(m_theirs); }
    QString ours() const { return m_ours; }
    QString theirs() const { return m_theirs; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_ours;
    QString m_theirs;
};
