#pragma once

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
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

// A pty that socat joins to a loopback TCP port (a simulator's); it stays
// joined when the test closes the pty, so a login done through it holds.
class PtyToTcp
{
public:
    explicit PtyToTcp(quint16 port)
    {
        m_path = m_dir.filePath(QStringLiteral("tty"));
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("socat")),
                        {QStringLiteral("pty,raw,echo=0,link=%1,ignoreeof").arg(m_path),
                         QStringLiteral("tcp:127.0.0.1:%1").arg(port)});
        m_process.waitForStarted();
    }
    ~PtyToTcp()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }
    bool ready() const { return QFileInfo::exists(m_path); }
    QString path() const { return m_path; }

    // Logs in once through the pty and closes it.
    bool logIn(const QByteArray &name, const QByteArray &password)
    {
        QSerialPort port(m_path);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        QByteArray seen;
        const auto awaitText = [&](const QByteArray &text) {
            QElapsedTimer clock;
            clock.start();
            while (!seen.contains(text) && clock.elapsed() < 10000) {
                port.waitForReadyRead(50);
                seen += port.readAll();
            }
            const bool found = seen.contains(text);
            seen.clear();
            return found;
        };
        const auto send = [&](const QByteArray &bytes) {
            port.write(bytes);
            port.waitForBytesWritten(1000);
        };
        if (!awaitText("Name: "))
            return false;
        send(name + '\r');
        if (!awaitText("Password: "))
            return false;
        send(password + '\r');
        return awaitText("Welcome");
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_path;
};
