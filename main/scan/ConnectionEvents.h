#pragma once

#include <QObject>
#include <QString>

// What the connection list announces once every saved record is up to date
// after a connect or disconnect: the layers below the connection manager
// (the data files) follow these. The connection manager is the one source.
class ConnectionEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void rgaConnected(QString rgaId);
    void rgaDisconnected();
    void error(QString msg);
    void rgaDeviceNameChanged(QString name);
    void hyvConnected(QString hyvId);
    void hyvDisconnected();
};
