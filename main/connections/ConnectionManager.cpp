/*
 * Keeps the connection records in step with the instrument link. connectTarget marks one record as
 * connecting and hands the request to the proxy; the proxy's later signals find that record by
 * device type and status, change its status and are passed on to listeners. The connect and
 * disconnect signals name no target, so the status is what ties an answer to its request, and two
 * records of one device type must not be connecting together. The list holds pointers shared with
 * the registry, so a removal takes a record out of both lists before deleting it.
 */
#include "ConnectionManager.h"

#include "core/ConnectionTarget.h"
#include "core/LinkCodes.h"
#include "core/SwEnums.h"
#include "foundation/EnumTexts.h"
#include "foundation/RegistryManager.h"
#include "scan/DeviceProxy.h"

#include <QDebug>
#include <QTimer>

namespace {
constexpr quint16 kInstrumentPort = 818;
const QString kSimulatorAddress = QStringLiteral("127.0.0.1");
} // namespace

ConnectionManager::ConnectionManager(QObject *parent, DeviceProxy *proxy, RegistryManager *registry)
    : ConnectionEvents(parent)
    , m_proxy(proxy)
    , m_registry(registry)
{
    // Copies the list but not the records: both lists point to the same objects, so a status or
    // name set through one is seen through the other.
    if (m_registry)
        m_connections = m_registry->connections;
    // The settings store never keeps the local simulator's record, so that it
    // is listed at every start with its own login; made anew, it is no change
    // of this window's saved connections.
    const ConnectionTarget *simulator = addSimulatorConnection();
    if (m_registry)
        m_registry->keepConnectionAsLoaded(simulator);
    // Without a proxy the list can still be read and edited, but no link events arrive and
    // connectTarget returns false.
    if (!proxy)
        return;
    connect(proxy, &DeviceProxy::rgaConnected, this, &ConnectionManager::onRgaConnected);
    connect(proxy, &DeviceProxy::rgaDisconnected, this, &ConnectionManager::onRgaDisconnected);
    connect(proxy, &DeviceProxy::hyvConnected, this, &ConnectionManager::onHyvConnected);
    connect(proxy, &DeviceProxy::hyvDisconnected, this, &ConnectionManager::onHyvDisconnected);
    // The slot is overloaded, so the two-argument form has to be picked by hand.
    connect(proxy, &DeviceManager::error, this,
            qOverload<MsgCode, QString>(&ConnectionManager::onConnectError));
    connect(proxy, &DeviceManager::rgaIdAvailable, this, &ConnectionManager::onRgaIdAvailable);
    connect(proxy, &DeviceManager::rgaDeviceNameAvailable, this,
            &ConnectionManager::onRgaDeviceNameAvailable);
}

// The records belong to the settings store.
ConnectionManager::~ConnectionManager()
{
    m_connections.clear();
}

ConnectionTarget *ConnectionManager::connectionById(int status) const
{
    for (ConnectionTarget *record : m_connections) {
        if (record->status == status)
            return record;
    }
    return nullptr;
}

ConnectionTarget *ConnectionManager::connectionByTarget(const QString &target) const
{
    for (ConnectionTarget *record : m_connections) {
        if (record->target == target)
            return record;
    }
    return nullptr;
}

// The id here is the status: with Connecting it finds the record whose login is under way, with
// Connected the one in use. The first match in list order wins, and null means there is none.
ConnectionTarget *ConnectionManager::connectionByKindAndId(int deviceType, int status) const
{
    for (ConnectionTarget *record : m_connections) {
        if (record->deviceType == deviceType && record->status == status)
            return record;
    }
    return nullptr;
}

ConnectionTarget *ConnectionManager::connectionByKindAndTarget(int deviceType,
                                                               const QString &target) const
{
    for (ConnectionTarget *record : m_connections) {
        if (record->deviceType == deviceType && record->target == target)
            return record;
    }
    return nullptr;
}

// Device type and target together are the key. On success both lists hold the same pointer. A
// refusal is silent, so a caller has to look the key up and compare pointers to learn whether it
// still owns the record.
void ConnectionManager::addConnection(ConnectionTarget *record)
{
    if (!record || connectionByKindAndTarget(record->deviceType, record->target))
        return;
    m_connections.append(record);
    if (m_registry)
        m_registry->connections.append(record);
}

// Returns the record already listed, if there is one, so repeated calls make no duplicate.
ConnectionTarget *ConnectionManager::addSimulatorConnection()
{
    if (ConnectionTarget *known = connectionByKindAndTarget(SW::CommDevice_RGA, kSimulatorAddress))
        return known;
    auto *record = new ConnectionTarget(SW::CommDevice_RGA);
    record->type = ConnectionTarget::TcpIp;
    record->target = kSimulatorAddress;
    record->port = ConnectionTarget::defaultPort();
    record->userName = QStringLiteral("vumpt");
    record->password = QStringLiteral("vumpt");
    record->status = Disconnected;
    addConnection(record);
    return record;
}

// The order matters: removeFromStore reads the record's device type and target, so the delete
// comes last.
void ConnectionManager::removeRecord(ConnectionTarget *record)
{
    m_connections.removeAll(record);
    removeFromStore(record);
    delete record;
}

void ConnectionManager::removeConnection(int deviceType, const QString &target)
{
    // Walks a copy, since removeRecord takes entries out of m_connections during the loop.
    const QList<ConnectionTarget *> records = m_connections;
    for (ConnectionTarget *record : records) {
        if (record->deviceType == deviceType && record->target == target
            && record->status != Connected)
            removeRecord(record);
    }
}

// Has no check of its own for a connected record, unlike removeConnection; the caller must leave
// Connected out of the statuses.
void ConnectionManager::removeSerialConnections(int deviceType, const QList<int> &statuses)
{
    const QList<ConnectionTarget *> records = m_connections;
    for (ConnectionTarget *record : records) {
        if (record->type == ConnectionTarget::Serial && record->deviceType == deviceType
            && statuses.contains(record->status))
            removeRecord(record);
    }
}

void ConnectionManager::removeFromStore(const ConnectionTarget *record)
{
    if (!m_registry || !record)
        return;
    // By value: the record may be a copy of the stored one.
    const int deviceType = record->deviceType;
    const QString target = record->target;
    m_registry->connections.removeIf([&](const ConnectionTarget *stored) {
        return stored->deviceType == deviceType && stored->target == target;
    });
}

// Changes the status of the saved record with the same key, but takes the login data from the
// record passed in. True means that the request was accepted, not that the link is up; the outcome
// comes later through onRgaConnected, onHyvConnected or onConnectError.
bool ConnectionManager::connectTarget(const ConnectionTarget *record)
{
    if (!record || !m_proxy)
        return false;
    ConnectionTarget *saved = connectionByKindAndTarget(record->deviceType, record->target);
    if (!saved) {
        qDebug() << "Error: Failed to connect to" << record->deviceTypeText() << record->target
                 << "is not found in connections.";
        return false;
    }
    // A record left connecting by a failed login (codes the link does not
    // turn back) must not be taken for this attempt's when the link answers.
    for (ConnectionTarget *other : std::as_const(m_connections)) {
        if (other != saved && other->deviceType == saved->deviceType
            && other->status == Connecting)
            other->status = Disconnected;
    }
    // Set before the proxy is called, because the connected handlers look for a record in this
    // state and an answer could come within the call.
    saved->status = Connecting;
    if (record->type == ConnectionTarget::TcpIp)
        m_proxy->connectTcp(record->userName, record->password, record->target, kInstrumentPort,
                            record->deviceType);
    else if (record->type == ConnectionTarget::Serial)
        m_proxy->connectSerial(record->target, record->baudRate, record->deviceType);
    return true;
}

void ConnectionManager::disconnectDevice()
{
    if (m_proxy)
        m_proxy->disconnectDevice();
}

bool ConnectionManager::isRgaConnected() const
{
    return m_proxy && m_proxy->isRgaConnected();
}

bool ConnectionManager::isHyvConnected() const
{
    return m_proxy && m_proxy->isHyvConnected();
}

bool ConnectionManager::isConnected() const
{
    return isRgaConnected() || isHyvConnected();
}

// Builds the target followed by the name, or the model if there is no name, and the serial number.
// COM3 with the name Lab and serial number 42 gives "COM3 (Lab, S/N 42)"; without name and model
// it gives "COM3 (S/N 42)", and with no serial number either just "COM3".
QString ConnectionManager::connectedLabel() const
{
    if (!isConnected())
        return QString();
    const ConnectionTarget *record = connectionById(Connected);
    // The proxy and the records are separate sources, so a live link does not prove that a record
    // is marked as connected.
    if (!record)
        return QString();
    QString label = record->target;
    const QString name = record->target == kSimulatorAddress ? tr("Virtual") : record->deviceName;
    QString extra = !name.isEmpty() ? name : record->model;
    if (record->serialNumber > 0) {
        extra += extra.isEmpty() ? QStringLiteral("S/N %1").arg(record->serialNumber)
                                 : QStringLiteral(", S/N %1").arg(record->serialNumber);
    }
    if (!extra.isEmpty())
        label += QStringLiteral(" (%1)").arg(extra);
    return label;
}

// The id is read from m_rgaId when the timer fires, so a newer one from onRgaIdAvailable is the
// one sent. The signal goes out even if no record was connecting.
void ConnectionManager::onRgaConnected(QString rgaId)
{
    if (ConnectionTarget *record = connectionByKindAndId(SW::CommDevice_RGA, Connecting))
        record->status = Connected;
    m_rgaId = rgaId;
    QTimer::singleShot(0, this, [this] { Q_EMIT rgaConnected(m_rgaId); });
}

// Without a connecting record this ends with no signal. The id travels as a copy in the lambda,
// because no member keeps it.
void ConnectionManager::onHyvConnected(QString hyvId)
{
    ConnectionTarget *record = connectionByKindAndId(SW::CommDevice_HYV, Connecting);
    if (!record)
        return;
    record->status = Connected;
    QTimer::singleShot(0, this, [this, hyvId] { Q_EMIT hyvConnected(hyvId); });
}

// The id is cleared at once, before the deferred signal goes out.
void ConnectionManager::onRgaDisconnected()
{
    if (ConnectionTarget *record = connectionByKindAndId(SW::CommDevice_RGA, Connected))
        record->status = Disconnected;
    m_rgaId.clear();
    QTimer::singleShot(0, this, [this] { Q_EMIT rgaDisconnected(); });
}

void ConnectionManager::onHyvDisconnected()
{
    if (ConnectionTarget *record = connectionByKindAndId(SW::CommDevice_HYV, Connected))
        record->status = Disconnected;
    QTimer::singleShot(0, this, [this] { Q_EMIT hyvDisconnected(); });
}

void ConnectionManager::onRgaIdAvailable(QString rgaId)
{
    m_rgaId = rgaId;
}

// A name equal to the stored one is dropped, so repeated answers cause no signal.
void ConnectionManager::onRgaDeviceNameAvailable(QString devName)
{
    if (!isRgaConnected())
        return;
    ConnectionTarget *record = connectionByKindAndId(SW::CommDevice_RGA, Connected);
    if (!record || record->deviceName == devName)
        return;
    record->deviceName = devName;
    Q_EMIT rgaDeviceNameChanged(devName);
}

void ConnectionManager::onConnectError(MsgCode code)
{
    onConnectError(code, QString());
}

// Codes not listed in the switch leave the records as they are, so a record that was connecting
// stays so until a later connectTarget call deals with it.
void ConnectionManager::onConnectError(MsgCode code, QString optional)
{
    QString message;
    switch (code) {
    case LinkError::ConnectionRefused:
    case LinkError::RemoteHostClosed:
    case LinkError::HostNotFound:
    case LinkError::SocketError:
    case LinkError::LoginIdFailed:
        message = errorText(code, QStringLiteral("instrument"));
        qCritical() << message << "-" << optional;
        break;
    case LinkError::SerialError:
        message = errorText(code, optional);
        qCritical() << message;
        break;
    default:
        return;
    }
    ConnectionTarget *record = nullptr;
    // The error names no target, so the first record that is connected or connecting, of either
    // device type, is taken as the one concerned. If there is none, the error is logged but not
    // passed on.
    for (ConnectionTarget *candidate : std::as_const(m_connections)) {
        if (candidate->status == Connected || candidate->status == Connecting) {
            record = candidate;
            break;
        }
    }
    if (!record)
        return;
    record->status = Disconnected;
    m_rgaId.clear();
    // Sent at once, unlike the connect and disconnect signals; the record's status is already up
    // to date here.
    Q_EMIT error(message);
}
