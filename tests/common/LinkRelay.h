#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

// A relay on a free loopback port between the program's link and an
// instrument (an in-process simulator on target), in a thread of its own so
// that it passes bytes on while the program's thread is busy, as a switch
// does. It forwards both ways until told otherwise. Silent, it forwards
// nothing and drops what either end sends, the connection left open, as a
// switch that stops forwarding. Holding, it keeps what the instrument sends
// until released, and then passes it on in order. One connection at a time.
class LinkRelay : public QThread
{
    Q_OBJECT

public:
    explicit LinkRelay(quint16 target)
        : m_target(target)
    {
        start();
        m_ready.acquire();
    }
    ~LinkRelay() override
    {
        quit();
        wait();
    }

    quint16 port() const { return m_port; }
    // The connection as the program names it: "127.0.0.1:<port>".
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }
    // Holds what the instrument sends from the moment the program sends a
    // line holding trigger (the line itself goes on), and lets it through
    // delayMs after the program sends bytes holding releaseOn.
    void holdFrom(const QByteArray &trigger, const QByteArray &releaseOn, int delayMs)
    {
        const QMutexLocker lock(&m_mutex);
        m_trigger = trigger;
        m_releaseOn = releaseOn;
        m_releaseDelayMs = delayMs;
    }
    bool isHolding() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_holding;
    }
    // What was held back and passed on at release.
    QByteArray held() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_held;
    }

Q_SIGNALS:
    void holdingStarted();
    void released();

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        QPointer<QTcpSocket> program;
        QPointer<QTcpSocket> instrument;
        QTimer release;
        release.setSingleShot(true);
        const auto closeBoth = [&] {
            for (QTcpSocket *socket : {program.data(), instrument.data()}) {
                if (socket) {
                    socket->disconnect();
                    socket->abort();
                    socket->deleteLater();
                }
            }
            program = nullptr;
            instrument = nullptr;
        };
        connect(&release, &QTimer::timeout, &server, [&] {
            {
                const QMutexLocker lock(&m_mutex);
                m_holding = false;
                if (program)
                    program->write(m_held);
            }
            emit released();
        });
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            if (program) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            program = socket;
            instrument = new QTcpSocket(&server);
            connect(program, &QTcpSocket::readyRead, &server, [&] {
                const QByteArray bytes = program->readAll();
                if (m_silent)
                    return;
                bool started = false;
                {
                    const QMutexLocker lock(&m_mutex);
                    if (!m_trigger.isEmpty() && bytes.contains(m_trigger)) {
                        m_trigger.clear();
                        m_holding = started = true;
                    }
                    if (m_holding && !m_releaseOn.isEmpty() && bytes.contains(m_releaseOn)) {
                        m_releaseOn.clear();
                        release.start(m_releaseDelayMs);
                    }
                }
                instrument->write(bytes);
                if (started)
                    emit holdingStarted();
            });
            connect(instrument, &QTcpSocket::readyRead, &server, [&] {
                const QByteArray bytes = instrument->readAll();
                if (m_silent)
                    return;
                const QMutexLocker lock(&m_mutex);
                if (m_holding)
                    m_held += bytes;
                else
                    program->write(bytes);
            });
            connect(program, &QTcpSocket::disconnected, &server, closeBoth);
            connect(instrument, &QTcpSocket::disconnected, &server, closeBoth);
            instrument->connectToHost(QHostAddress::LocalHost, m_target);
        });
        m_ready.release();
        exec();
        closeBoth();
    }

private:
    const quint16 m_target;
    quint16 m_port = 0;
    QSemaphore m_ready;
    std::atomic<bool> m_silent = false;
    mutable QMutex m_mutex;
    QByteArray m_trigger;
    QByteArray m_releaseOn;
    int m_releaseDelayMs = 0;
    bool m_holding = false;
    QByteArray m_held;
};
