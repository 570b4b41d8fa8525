#pragma once

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// The analyzer's end of a loopback link. Records every line the driver
// writes with the time it arrived, answers what the test scripts in the
// analyzer's reply form, and notes a query written while another one was
// still unanswered.
class HyvPeer : public QObject
{
    Q_OBJECT

public:
    // The value to answer a line with; an empty value answers nothing.
    using Responder = std::function<QByteArray(const QByteArray &line)>;

    HyvPeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, &HyvPeer::onReadyRead);
            if (!greeting.isEmpty())
                send(greeting);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
        clock.start();
    }

    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return m_socket != nullptr; }

    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void reply(const QByteArray &value) { send(value + "\n\r"); }
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    // The lines received since the test began, without their terminator.
    QByteArrayList lines;
    QList<qint64> times;
    QByteArray received;
    QByteArray greeting;
    QElapsedTimer clock;
    int overlappingQueries = 0;

    int count(const QByteArray &line) const { return int(lines.count(line)); }
    qint64 timeOf(const QByteArray &line, int occurrence = 0) const
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i) == line && occurrence-- == 0)
                return times.at(i);
        return -1;
    }

private:
    void onReadyRead()
    {
        const QByteArray bytes = m_socket->readAll();
        received += bytes;
        m_buffer += bytes;
        qsizetype end;
        while ((end = m_buffer.indexOf('\r')) >= 0) {
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            if (line.isEmpty())
                continue;
            lines << line;
            times << clock.elapsed();
            const bool query = line.contains('?');
            if (query && m_unanswered)
                ++overlappingQueries;
            const QByteArray answer = m_responder ? m_responder(line) : QByteArray();
            if (answer.isEmpty()) {
                m_unanswered = m_unanswered || query;
                continue;
            }
            m_unanswered = false;
            reply(answer);
        }
    }

    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
    Responder m_responder;
    bool m_unanswered = false;
};
