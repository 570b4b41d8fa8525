#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QUdpSocket;

namespace SICP {

// One device as a discovery reply describes it.
struct SicpParameters
{
    quint16 version = 1;
    quint16 deviceType = 0;
    qint32 serialNumber = 0;
    QString deviceName;
    QString macAddress;
    QString ipAddress;
    QString subnetMask;
    QString gateway;
    QString reservedAddress;
    QString firmwareVersion;
    quint16 status = 0;
    int resetLogin = 0;
};

// Device type codes of a discovery reply.
enum DeviceTypeCode : quint16 {
    Hyv = 1,
    HyvLt = 2,
    Qrn = 4,
    Msq120 = 8,
    Msq220 = 16,
    Msq320 = 32,
    Csq120 = 64,
    Csq220 = 128,
    Csq320 = 256
};

// Status bits of a reply, and the one the program sets itself.
enum StatusBits : quint16 {
    StatusOccupied = 0x1,
    StatusReadyForSetup = 0x2,
    StatusDhcpRunning = 0x4,
    StatusDhcpObtained = 0x8,
    StatusDhcpFailed = 0x10,
    StatusIpConflict = 0x20,
    StatusOutOfSubnet = 0x4000
};

// The bytes of a reply the parser reads; shorter datagrams are dropped.
inline constexpr int kReplyBytesRead = 64;

// A reply datagram as a record, before the subnet rule; none when the
// datagram is too short or its protocol or command word is wrong.
std::optional<SicpParameters> parseReply(const QByteArray &datagram);
// A device that reports status 0 from an address in none of the subnets
// ("address/mask" texts) is out of subnet.
void applySubnetRule(SicpParameters &parameters, const QStringList &subnets);
// The 100-byte configuration request for a record.
QByteArray configurationRequest(const SicpParameters &record, bool useDhcp);

} // namespace SICP

Q_DECLARE_METATYPE(SICP::SicpParameters)

// The codes of series Z20 RGAs, which are reached directly.
const QList<int> &sicpZ20DeviceTypes();

// Finds the maker's Ethernet devices by UDP broadcast and configures their
// addresses. Every datagram arriving on its port counts as a reply.
class SicpComm : public QObject
{
    Q_OBJECT

public:
    using SubnetProvider = std::function<QStringList()>;

    explicit SicpComm(QObject *parent = nullptr);
    ~SicpComm() override;

    void search(quint16 port);
    void configure(const SICP::SicpParameters &record, bool useDhcp);
    quint16 localPort() const { return m_localPort; }

    // Where requests go, for the whole process. The default is the broadcast
    // address on every broadcasting interface, at the port the caller names;
    // a unicast address is sent to once, directly, at the port given here.
    // The environment variable VAPOMON_SICP_DESTINATION ("address:port")
    // sets the first value, so that sandboxes never broadcast.
    static void setDestination(const QHostAddress &address, quint16 port);
    static QHostAddress destinationAddress();
    static quint16 destinationPort();
    // The local subnets the subnet rule tests against (default localSubnets).
    static void setSubnetProvider(SubnetProvider provider);

public Q_SLOTS:
    void processDatagram();

Q_SIGNALS:
    void rgaClassFound(SICP::SicpParameters parameters);

private:
    void send(const QByteArray &bytes, quint16 port, bool perInterface);

    QUdpSocket *m_socket = nullptr;
    quint16 m_localPort = 0;
};
