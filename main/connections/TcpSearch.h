#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

#include "core/ConnectionTarget.h"

class QTcpSocket;

// One saved Ethernet connection to probe: log in, ask for the
// identification, report what came back.
struct TcpProbe
{
    QString host;
    quint16 port = 818;
    QString userName;
    QString password;
    QByteArray query = QByteArrayLiteral("id?");
    QByteArray expected = QByteArrayLiteral("KVBMSQ|KVBCSQ");
    QByteArray terminator = QByteArrayLiteral("\r");
};

// Probes saved Ethernet connections, one pool task per probe; every probe
// ends in one searchResponse, received on the GUI thread.
class TcpSearch : public QObject
{
    Q_OBJECT

public:
    explicit TcpSearch(QObject *parent = nullptr);
    ~TcpSearch() override;

    void search(const QList<TcpProbe> &probes);

Q_SIGNALS:
    void searchResponse(QString ipAddr, ConnectionStatus status, QString info);
};

// One probe on a pool thread: the text login of the instrument, the
// identification query and its answer.
class TcpSearchWorker : public QObject, public QRunnable
{
    Q_OBJECT

public:
    explicit TcpSearchWorker(const TcpProbe &probe);
    ~TcpSearchWorker() override;

    void run() override;

Q_SIGNALS:
    void searchResponse(QString ipAddr, ConnectionStatus status, QString info);

private:
    bool readUntil(QTcpSocket &socket, QByteArray &buffer, const QByteArray &pattern, const QByteArray &ending);
    bool send(QTcpSocket &socket, const QByteArray &bytes);

    QString m_host;
    quint16 m_port;
    QString m_userName;
    QString m_password;
    QByteArray m_query;
    QByteArray m_expected;
    QByteArray m_terminator;
    int m_connectTimeout;
    int m_ioTimeout;
    ConnectionStatus m_status = Unlisted; // no failure yet
};
