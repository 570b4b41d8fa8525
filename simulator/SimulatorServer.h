#pragma once

#include "SimulatorProfile.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace sim {

class Worker;

// Listens on the loopback address and gives every accepted connection a
// session of its own. The simulators differ only in the profile they serve
// and the banner they print.
class SimulatorServer : public QObject
{
    Q_OBJECT

public:
    ~SimulatorServer() override;

    bool isListening() const;
    quint16 port() const;
    QList<Worker *> workers() const { return m_workers; }
    SimulatorProfile &profile() { return *m_profile; }

protected:
    SimulatorServer(std::unique_ptr<SimulatorProfile> profile, QObject *parent);

    // Listens and prints the banner, or the failure messages. `bannerLines`
    // receives the address and port as %1 and %2 in its first line.
    void start(quint16 port, const QStringList &bannerLines);
    virtual Worker *createWorker(QTcpSocket *socket);

private slots:
    void onNewConnection();
    void onDisconnected();

private:
    std::unique_ptr<SimulatorProfile> m_profile;
    QTcpServer *m_server = nullptr;
    QList<Worker *> m_workers;
};

// The banner text: every line that holds text ends with one blank, except the last.
QString bannerText(const QStringList &lines);

} // namespace sim
