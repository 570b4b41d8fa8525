#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "connections/ConnectionTarget.h"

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

// Probes saved Ethernet connections, one task per probe; every probe ends in
// one searchResponse. Idle for now: nothing is probed and nothing reported.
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
