/*
 * Keeps the list of live sessions in step with their sockets. A connection within the profile's
 * limit gets a Worker that joins m_workers; when its socket disconnects, the worker leaves the
 * list, is ended, and is deleted once it is no longer busy. Connections are served only after
 * start() has succeeded in listening.
 */
#include "SimulatorServer.h"
#include "Worker.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtDebug>

namespace sim {

SimulatorServer::SimulatorServer(std::unique_ptr<SimulatorProfile> profile, QObject *parent)
    : QObject(parent)
    , m_profile(std::move(profile))
    , m_server(new QTcpServer)
{
}

SimulatorServer::~SimulatorServer()
{
    qInfo().noquote() << tr("Echolab stopped.");
    const QList<Worker *> workers = m_workers;
    // Emptied before any worker is torn down, so a disconnected signal arriving meanwhile finds no
    // entry in onDisconnected() and cannot end or delete a worker twice. The loop runs on the
    // copy.
    m_workers.clear();
    for (Worker *worker : workers) {
        worker->endSession();
        if (worker->isBusy()) {
            // Still inside one of its handlers: it goes once that returns.
            worker->setParent(nullptr);
            // The worker had to lose its parent first: the QObject destructor deletes remaining
            // children, busy or not.
            worker->deleteWhenIdle();
        } else {
            delete worker;
        }
    }
    m_server->close();
    m_server->deleteLater();
}

bool SimulatorServer::isListening() const
{
    return m_server->isListening();
}

quint16 SimulatorServer::port() const
{
    return m_server->serverPort();
}

void SimulatorServer::start(quint16 port, const QStringList &bannerLines)
{
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        qCritical().noquote() << tr("Echolab failed to start.") + QLatin1Char(' ')
                + m_server->errorString();
        if (m_server->serverError() == QAbstractSocket::AddressInUseError)
            qCritical().noquote() << tr("Another Echolab might have already started.");
        return;
    }
    QStringList lines = bannerLines;
    lines[0] = lines.at(0).arg(m_server->serverAddress().toString()).arg(m_server->serverPort());
    qInfo().noquote() << bannerText(lines);
    connect(m_server, &QTcpServer::newConnection, this, &SimulatorServer::onNewConnection);
}

Worker *SimulatorServer::createWorker(QTcpSocket *socket)
{
    return new Worker(socket, *m_profile, this);
}

void SimulatorServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_workers.size() >= m_profile->maxSessions) {
            // Full: the client learns so and is let go.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write("Bye Bye");
            socket->disconnectFromHost();
            continue;
        }
        Worker *worker = createWorker(socket);
        m_workers.append(worker);
        connect(socket, &QTcpSocket::disconnected, this, &SimulatorServer::onDisconnected);
    }
}

void SimulatorServer::onDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    for (qsizetype i = 0; i < m_workers.size(); ++i) {
        Worker *worker = m_workers.at(i);
        if (worker->socket() == socket) {
            // Leaving the list frees the slot for a new client at once, even if the worker has to
            // outlive this call.
            m_workers.removeAt(i);
            worker->endSession();
            worker->deleteWhenIdle();
            return;
        }
    }
}

QString bannerText(const QStringList &lines)
{
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const bool last = i == lines.size() - 1;
        // For example "A", "", "B" becomes "A \n\nB".
        out << (line.isEmpty() || last ? line : line + QLatin1Char(' '));
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace sim
