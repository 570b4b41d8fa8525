#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A relay on a free loopback port between the program's link and an
// instrument (an in-process simulator on target): it forwards both ways
// until told otherwise. Silent, it forwards nothing and drops what either
// end sends, the connection left open, as a switch that stops forwarding.
// Holding, it keeps what the instrument sends until released, and then
// passes it on in order. One connection at a time, in this thread.
class LinkRelay : public QObject
{
    Q_OBJECT

public:
    explicit LinkRelay(quint16 target)
        : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LinkRelay::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    ~LinkRelay() override
    {
        // The sockets' own close must not call back into a relay that goes.
        for (QTcpSocket *socket : {m_client.data(), m_instrument.data()}) {
            if (socket)
                socket->disconnect(this);
        }
    }

    quint16 port() const { return m_server.serverPort(); }
    // The connection text the program names: "127.0.0.1:<port>".
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }
    // Holds what the instrument sends from the moment the program sends a
    // line holding trigger (the line itself goes on).
    void holdFrom(const QByteArray &trigger) { m_trigger = trigger; }
    bool isHolding() const { return m_holding; }
    // What was held back, passed on at release.
    QByteArray held() const { return m_held; }
    void release()
    {
        m_holding = false;
        if (m_client && !m_held.isEmpty())
            m_client->write(m_held);
    }

Q_SIGNALS:
    // The program sent these bytes (also while silent, when they are dropped).
    void programSent(const QByteArray &bytes);
    void holdingStarted();

private:
    void accept()
    {
        QTcpSocket *client = m_server.nextPendingConnection();
        if (m_client) {
            client->abort();
            client->deleteLater();
            return;
        }
        m_client = client;
        m_instrument = new QTcpSocket(this);
        connect(m_client, &QTcpSocket::readyRead, this, &LinkRelay::fromProgram);
        connect(m_instrument, &QTcpSocket::readyRead, this, &LinkRelay::fromInstrument);
        connect(m_client, &QTcpSocket::disconnected, this, &LinkRelay::closeBoth);
        connect(m_instrument, &QTcpSocket::disconnected, this, &LinkRelay::closeBoth);
        m_instrument->connectToHost(QHostAddress::LocalHost, m_target);
    }
    void fromProgram()
    {
        const QByteArray bytes = m_client->readAll();
        emit programSent(bytes);
        if (m_silent)
            return;
        if (!m_trigger.isEmpty() && bytes.contains(m_trigger)) {
            m_trigger.clear();
            m_holding = true;
            emit holdingStarted();
        }
        m_instrument->write(bytes);
    }
    void fromInstrument()
    {
        const QByteArray bytes = m_instrument->readAll();
        if (m_silent)
            return;
        if (m_holding)
            m_held += bytes;
        else
            m_client->write(bytes);
    }
    void closeBoth()
    {
        for (QTcpSocket *socket : {m_client.data(), m_instrument.data()}) {
            if (socket) {
                socket->disconnect(this);
                socket->abort();
                socket->deleteLater();
            }
        }
        m_client.clear();
        m_instrument.clear();
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_instrument;
    quint16 m_target;
    bool m_silent = false;
    bool m_holding = false;
    QByteArray m_trigger;
    QByteArray m_held;
};
