#pragma once

#include "instrument/Device.h"
#include "scan/ConnectionEvents.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ConnectionTarget;
class DeviceProxy;
class RegistryManager;

// The live list of saved connections (shared with the settings store) and the
// road of every connect and disconnect request to the instrument link. It
// turns the facade's connection events into the records' status and
// re-emits them (ConnectionEvents) one event-loop turn later, when every
// record is up to date.
class ConnectionManager : public ConnectionEvents
{
    Q_OBJECT

public:
    ConnectionManager(QObject *parent, DeviceProxy *proxy, RegistryManager *registry);
    ~ConnectionManager() override;

    virtual ConnectionTarget *connectionById(int status) const;
    virtual ConnectionTarget *connectionByTarget(const QString &target) const;
    virtual ConnectionTarget *connectionByKindAndId(int deviceType, int status) const;
    virtual ConnectionTarget *connectionByKindAndTarget(int deviceType, const QString &target) const;

    QList<ConnectionTarget *> &connections() { return m_connections; }

    // A second record for the same device type and target is not added; the
    // caller keeps it then.
    void addConnection(ConnectionTarget *record);
    // The local simulator's RGA record, made at construction and again after
    // a removal.
    ConnectionTarget *addSimulatorConnection();
    // Removes and deletes the matching records, except a connected one.
    void removeConnection(int deviceType, const QString &target);
    void removeSerialConnections(int deviceType, const QList<int> &statuses);
    // Drops the settings store's entries for the record's device and target.
    void removeFromStore(const ConnectionTarget *record);

    bool connectTarget(const ConnectionTarget *record);
    void disconnectDevice();

    bool isRgaConnected() const;
    bool isHyvConnected() const;
    bool isConnected() const;
    QString connectedLabel() const;

    QString rgaId() const { return m_rgaId; }

public Q_SLOTS:
    void onRgaConnected(QString rgaId);
    void onRgaDisconnected();
    void onConnectError(MsgCode code, QString optional);
    void onConnectError(MsgCode code);
    void onRgaIdAvailable(QString rgaId);
    void onRgaDeviceNameAvailable(QString devName);
    void onHyvConnected(QString hyvId);
    void onHyvDisconnected();

private:
    void removeRecord(ConnectionTarget *record);

    QList<ConnectionTarget *> m_connections;
    QString m_rgaId;
    QPointer<DeviceProxy> m_proxy;
    RegistryManager *m_registry = nullptr;
};
