#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// The instrument's end of a loopback link: records every byte the driver
// writes and answers what the test scripts.
class ScriptedPeer : public QObject
{
    Q_OBJECT

public:
    using Responder = std::function<QByteArray(const QByteArray &line)>;

    ScriptedPeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, &ScriptedPeer::onReadyRead);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return m_socket != nullptr; }
    QByteArray received;

    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    // Hangs up, as an instrument does after a refused login.
    void hangUp()
    {
        if (m_socket)
            m_socket->disconnectFromHost();
    }
    // Answers each line ending in a carriage return; an empty answer sends nothing.
    void setResponder(Responder responder) { m_responder = std::move(responder); }

private:
    void onReadyRead()
    {
        const QByteArray bytes = m_socket->readAll();
        received += bytes;
        if (!m_responder)
            return;
        m_lineBuffer += bytes;
        int end;
        while ((end = int(m_lineBuffer.indexOf('\r'))) >= 0) {
            const QByteArray line = m_lineBuffer.left(end);
            m_lineBuffer.remove(0, end + 1);
            const QByteArray answer = m_responder(line);
            if (!answer.isEmpty())
                send(answer);
        }
    }

    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_lineBuffer;
    Responder m_responder;
};
