/*
 * Searches for devices over UDP and sends them address settings. Requests leave through send,
 * which takes the destination from a value shared by the whole process and chooses between one
 * direct datagram and broadcasts. Replies arrive on the same socket, whose readyRead signal runs
 * processDatagram. There a datagram passes parseReply and then applySubnetRule before the record
 * goes out as rgaClassFound. parseReply and configurationRequest use the same field offsets, so a
 * change to one offset affects both directions.
 */
#include "SicpComm.h"

#include "connections/SicpDatagram.h"
#include "foundation/SharedHelpers.h"

#include <QDebug>
#include <QMutex>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtEndian>

namespace SICP {

namespace {

// Offsets within the 100-byte datagram.
constexpr int kSerialAt = 10;
constexpr int kMacAt = 14;
constexpr int kStatusAt = 20;
constexpr int kNameAt = 22;
constexpr int kNameSize = 16;
// Four IPv4 addresses of 4 bytes each start here and fill bytes 38 to 53, right up to the firmware
// text at 54.
constexpr int kAddressesAt = 38;
constexpr int kFirmwareAt = 54;
constexpr int kFirmwareSize = 6;
constexpr int kResetAt = 60;
const QByteArray kResetLogin("\x01\x01\x01\xff", 4);
// The explicit length keeps the three NUL bytes; without it the array would end after the first
// byte.
const QByteArray kKeepLogin("\xff\x00\x00\x00", 4);

// A NUL-terminated text that ends at its field's end at the latest.
QString fieldText(const QByteArray &bytes, int at, int size)
{
    QByteArray field = bytes.mid(at, size);
    const qsizetype nul = field.indexOf('\0');
    // A text that fills its field has no NUL and is taken whole.
    if (nul >= 0)
        field.truncate(nul);
    return QString::fromUtf8(field);
}

QString addressText(const QByteArray &bytes, int at)
{
    // Bytes go through quint8 because char may be signed: 192 would otherwise print as -64.
    QStringList groups;
    for (int i = 0; i < 4; ++i)
        groups << QString::number(quint8(bytes.at(at + i)));
    return groups.join(QLatin1Char('.'));
}

// Groups of a text, each read in the base and kept to its low 8 bits;
// missing or unreadable groups give 0.
QByteArray groupBytes(const QString &text, QChar separator, int base, int count)
{
    const QStringList groups = text.split(separator);
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count && i < groups.size(); ++i) {
        bool ok = false;
        // In base 10, "300" parses and is cut to 44, while "abc" fails and leaves the 0 from the
        // fill.
        const uint value = groups.at(i).toUInt(&ok, base);
        if (ok)
            bytes[i] = char(value & 0xff);
    }
    return bytes;
}

} // namespace

std::optional<SicpParameters> parseReply(const QByteArray &datagram)
{
    // The last field read is the 4 bytes at offset 60, which is why 64 bytes are enough.
    if (datagram.size() < kReplyBytesRead)
        return std::nullopt;
    const auto header = SicpDatagram::fromBytes(datagram);
    if (!header || !header->isSearchReply())
        return std::nullopt;
    // Zero-filled to the full size: every field below lies inside it.
    const QByteArray bytes = datagram.left(kDatagramSize) + QByteArray(kDatagramSize, '\0');
    SicpParameters parameters;
    parameters.deviceType = header->deviceType;
    parameters.serialNumber = qFromBigEndian<qint32>(bytes.constData() + kSerialAt);
    QStringList mac;
    // Two padded hex digits per byte, so 10 becomes "0a" and the text keeps its fixed width.
    for (int i = 0; i < 6; ++i)
        mac << QStringLiteral("%1").arg(quint8(bytes.at(kMacAt + i)), 2, 16, QLatin1Char('0'));
    parameters.macAddress = mac.join(QLatin1Char(':'));
    parameters.status = qFromBigEndian<quint16>(bytes.constData() + kStatusAt);
    parameters.deviceName = fieldText(bytes, kNameAt, kNameSize);
    parameters.ipAddress = addressText(bytes, kAddressesAt);
    parameters.subnetMask = addressText(bytes, kAddressesAt + 4);
    parameters.gateway = addressText(bytes, kAddressesAt + 8);
    parameters.reservedAddress = addressText(bytes, kAddressesAt + 12);
    parameters.firmwareVersion = fieldText(bytes, kFirmwareAt, kFirmwareSize);
    // Only an exact match of all four bytes gives 1, the value that configurationRequest turns
    // back into the same bytes.
    parameters.resetLogin = bytes.mid(kResetAt, 4) == kResetLogin ? 1 : 0;
    return parameters;
}

void applySubnetRule(SicpParameters &parameters, const QStringList &subnets)
{
    // Any status bit the device set itself takes precedence over the subnet rule.
    if (parameters.status != 0)
        return;
    const QHostAddress address(parameters.ipAddress);
    // A text that is no address skips the search and ends as out of subnet, as does an empty
    // subnet list.
    if (!address.isNull()) {
        for (const QString &subnet : subnets) {
            if (address.isInSubnet(QHostAddress::parseSubnet(subnet))) {
                qDebug() << parameters.ipAddress << "is in subnet" << subnet;
                return;
            }
        }
    }
    parameters.status = StatusOutOfSubnet;
}

QByteArray configurationRequest(const SicpParameters &record, bool useDhcp)
{
    SicpDatagram datagram;
    datagram.deviceType = record.deviceType;
    // The flag changes the command word only; the addresses are written in both cases.
    datagram.command = useDhcp ? ConfigureDhcp : ConfigureStatic;
    QByteArray body(kDatagramSize - kHeaderSize, '\0');
    // Offsets count from the start of the datagram, so the 10 header bytes are subtracted: the
    // name at 22 goes to body byte 12. Replacing as many bytes as are inserted keeps the body at
    // 90.
    const auto place = [&body](int at, const QByteArray &bytes) {
        body.replace(at - kHeaderSize, bytes.size(), bytes);
    };
    char serial[4];
    qToBigEndian(record.serialNumber, serial);
    place(kSerialAt, QByteArray(serial, 4));
    // At most 15 characters, one byte each in Latin-1, so the 16th byte of the field stays 0 and
    // ends the text.
    place(kNameAt, record.deviceName.toLatin1().left(kNameSize - 1));
    place(kMacAt, groupBytes(record.macAddress, QLatin1Char(':'), 16, 6));
    const QString addresses[] = {record.ipAddress, record.subnetMask, record.gateway, record.reservedAddress};
    for (int i = 0; i < 4; ++i)
        place(kAddressesAt + 4 * i, groupBytes(addresses[i], QLatin1Char('.'), 10, 4));
    place(kResetAt, record.resetLogin == 1 ? kResetLogin : kKeepLogin);
    datagram.body = body;
    return datagram.toBytes();
}

} // namespace SICP

namespace {

// These come on top of the first attempt, so up to four ports are tried.
constexpr int kBindRetries = 3;

struct Destination
{
    QHostAddress address {QHostAddress::Broadcast};
    quint16 port = 0; // 0: the port the caller names
};

QMutex destinationMutex;

// Callers hold destinationMutex for as long as they use the reference. The environment variable is
// read once, on the first call.
Destination &destination()
{
    static Destination value = [] {
        Destination initial;
        const QString text = qEnvironmentVariable("VAPOMON_SICP_DESTINATION");
        // The last colon separates the port, so an address that contains colons itself stays
        // whole.
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            const QHostAddress address(text.left(colon));
            bool ok = false;
            const uint port = text.mid(colon + 1).toUInt(&ok);
            // Both parts must be valid, or the broadcast default stays complete; a port of 0 or
            // above 65535 rejects the address too.
            if (!address.isNull() && ok && port > 0 && port <= 0xffff) {
                initial.address = address;
                initial.port = quint16(port);
            }
        }
        return initial;
    }();
    return value;
}

SicpComm::SubnetProvider &subnetProvider()
{
    static SicpComm::SubnetProvider provider = [] { return localSubnets(); };
    return provider;
}

} // namespace

const QList<int> &sicpZ20DeviceTypes()
{
    static const QList<int> types {SICP::Msq120, SICP::Msq220, SICP::Msq320,
                                   SICP::Csq120, SICP::Csq220, SICP::Csq320};
    return types;
}

SicpComm::SicpComm(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    // Lets the record travel through queued connections, which store a copy of the argument.
    qRegisterMetaType<SICP::SicpParameters>();
    // Two owners made within the same moment draw the same port: try a few others.
    quint16 port = randomDynamicPort();
    bool bound = m_socket->bind(QHostAddress::AnyIPv4, port);
    for (int retry = 0; !bound && retry < kBindRetries; ++retry) {
        // The upper bound is exclusive, so this draws from 49152 to 65534.
        port = quint16(QRandomGenerator::global()->bounded(49152, 65535));
        bound = m_socket->bind(QHostAddress::AnyIPv4, port);
    }
    // When every attempt failed, m_localPort stays 0.
    if (bound)
        m_localPort = port;
    else
        qWarning() << "SICP socket could not bind a local port:" << m_socket->errorString();
    connect(m_socket, &QUdpSocket::readyRead, this, &SicpComm::processDatagram);
}

SicpComm::~SicpComm()
{
    // The socket is a child and is deleted later, by the base destructor, so its signals are cut
    // off before this object goes away.
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->close();
}

void SicpComm::setDestination(const QHostAddress &address, quint16 port)
{
    QMutexLocker lock(&destinationMutex);
    destination() = {address, port};
}

QHostAddress SicpComm::destinationAddress()
{
    QMutexLocker lock(&destinationMutex);
    return destination().address;
}

quint16 SicpComm::destinationPort()
{
    QMutexLocker lock(&destinationMutex);
    return destination().port;
}

void SicpComm::setSubnetProvider(SubnetProvider provider)
{
    // An empty function restores the default, so processDatagram always has something it can call.
    subnetProvider() = provider ? std::move(provider) : SubnetProvider([] { return localSubnets(); });
}

void SicpComm::send(const QByteArray &bytes, quint16 port, bool perInterface)
{
    const QHostAddress address = destinationAddress();
    const quint16 fixedPort = destinationPort();
    // With a fixed address the datagram goes out once, whatever perInterface says, and a fixed
    // port of 0 leaves the caller's port in use.
    if (address != QHostAddress(QHostAddress::Broadcast)) {
        m_socket->writeDatagram(bytes, address, fixedPort ? fixedPort : port);
        return;
    }
    if (fixedPort)
        port = fixedPort;
    QNetworkDatagram datagram(bytes, address, port);
    // Without an interface index the system chooses the way out.
    if (!perInterface) {
        m_socket->writeDatagram(datagram);
        return;
    }
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const auto flags = networkInterface.flags();
        // Only interfaces that are up and can broadcast are used, and loopback is left out.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanBroadcast)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        qDebug() << "Broadcast to Iface" << networkInterface.index() << networkInterface.type()
                 << networkInterface.name() << "Port" << port;
        // The index ties the datagram to this interface; the same object is reused, with only the
        // index changed for each round.
        datagram.setInterfaceIndex(uint(networkInterface.index()));
        m_socket->writeDatagram(datagram);
    }
}

void SicpComm::search(quint16 port)
{
    send(SICP::SicpDatagram::searchRequest().toBytes(), port, true);
}

void SicpComm::configure(const SICP::SicpParameters &record, bool useDhcp)
{
    // Goes to the device port as a single datagram, not one per interface.
    send(SICP::configurationRequest(record, useDhcp), SICP::kDevicePort, false);
}

void SicpComm::processDatagram()
{
    // Asked once per call, so all datagrams of this round are tested against the same subnets.
    const QStringList subnets = subnetProvider()();
    // Read until nothing is pending: readyRead is not emitted again for datagrams left waiting.
    while (m_socket->hasPendingDatagrams()) {
        // Bytes beyond the 100th are discarded here, before parsing.
        const QNetworkDatagram received = m_socket->receiveDatagram(SICP::kDatagramSize);
        std::optional<SICP::SicpParameters> parameters = SICP::parseReply(received.data());
        if (!parameters)
            continue;
        SICP::applySubnetRule(*parameters, subnets);
        qDebug() << "SCIP reply from" << parameters->ipAddress << "S/N =" << parameters->serialNumber
                 << "Device =" << parameters->deviceType << "Status =" << parameters->status;
        Q_EMIT rgaClassFound(*parameters);
    }
}
