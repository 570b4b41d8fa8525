#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <algorithm>

// A test client of a simulator on the loopback address: sends lines and
// compares what comes back byte for byte.
class SimulatorClient
{
public:
    explicit SimulatorClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(5000);
    }

    QTcpSocket &socket() { return m_socket; }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    void sendLine(const QByteArray &line) { send(line + '\r'); }

    // Waits until at least `count` bytes arrived and takes exactly that many.
    QByteArray read(int count, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        m_buffer += m_socket.readAll();
        while (m_buffer.size() < count && clock.elapsed() < timeoutMs) {
            waitForBytes(timeoutMs - clock.elapsed());
            m_buffer += m_socket.readAll();
        }
        const QByteArray taken = m_buffer.left(count);
        m_buffer.remove(0, taken.size());
        return taken;
    }

    // Waits until `text` has arrived and takes everything up to its end.
    QByteArray readUntil(const QByteArray &text, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        m_buffer += m_socket.readAll();
        while (!m_buffer.contains(text) && clock.elapsed() < timeoutMs) {
            waitForBytes(timeoutMs - clock.elapsed());
            m_buffer += m_socket.readAll();
        }
        const qsizetype at = m_buffer.indexOf(text);
        if (at < 0)
            return QByteArray();
        const QByteArray taken = m_buffer.left(at + text.size());
        m_buffer.remove(0, taken.size());
        return taken;
    }

    // Everything that arrives within the given time.
    QByteArray drain(int ms = 50)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            waitForBytes(ms - clock.elapsed());
            m_buffer += m_socket.readAll();
        }
        const QByteArray taken = m_buffer;
        m_buffer.clear();
        return taken;
    }

    // A query and its whole text answer.
    QByteArray query(const QByteArray &line)
    {
        sendLine(line);
        return readUntil("\n\r");
    }

    // Proves that nothing else was sent before: the answer of a harmless
    // query comes next.
    bool nothingPending()
    {
        sendLine("SYS:BUILD:DATE?");
        return readUntil("\n\r") == "Apr 24 2026\n\r";
    }

    bool waitForDisconnected(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (isConnected() && clock.elapsed() < timeoutMs) {
            waitForBytes(timeoutMs - clock.elapsed());
            m_buffer += m_socket.readAll();
        }
        m_buffer += m_socket.readAll();
        return !isConnected();
    }

    bool login(const QByteArray &name = "vumpt", const QByteArray &password = "vumpt")
    {
        if (readUntil("Name: ").isEmpty())
            return false;
        sendLine(name);
        if (readUntil("Password: ").isEmpty())
            return false;
        sendLine(password);
        return !readUntil("Simulator! \n\r\n\r").isEmpty();
    }

private:
    // Serves the thread's events (an in-process simulator's among them)
    // until bytes arrive, the link closes or the time is up. It sleeps
    // meanwhile: a client that polls in a loop takes the core that a
    // simulator thread beside it needs on a loaded machine.
    void waitForBytes(qint64 ms)
    {
        if (m_socket.bytesAvailable() > 0)
            return;
        QEventLoop loop;
        QObject::connect(&m_socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(std::clamp<qint64>(ms, 0, 3600 * 1000)), &loop, &QEventLoop::quit);
        loop.exec();
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};
