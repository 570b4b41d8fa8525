#include "FwRga.h"

#include "FwException.h"

#include <QDebug>
#include <QIODevice>
#include <QSerialPort>
#include <QThread>
#include <QtEndian>

namespace {

QByteArray bigEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A reply shorter than its header is no acknowledgement.
bool acknowledged(const QByteArray &reply)
{
    return reply.size() >= 4 && qFromBigEndian<quint16>(reply.constData() + 2) == FwRga::Acknowledged;
}

} // namespace

FwRga::FwRga(QIODevice *device, const QString &portName, int timeoutMs)
    : m_device(device)
    , m_portName(portName)
    , m_timeoutMs(timeoutMs)
{
    if (!m_device)
        throw FwException(QStringLiteral("Invalid serial port"));
}

FwRga::~FwRga()
{
    qDebug() << "Delete FwRga" << static_cast<const void *>(this);
}

QString FwRga::addressText(quint32 address)
{
    return QStringLiteral("0x%1").arg(address, 8, 16, QLatin1Char('0'));
}

QByteArray FwRga::addressBlock(quint32 address, int length)
{
    return bigEndian32(address) + bigEndian16(quint16(length));
}

void FwRga::writePacket(quint16 command, const QByteArray &payload)
{
    if (payload.size() > 0xFFFF - 4)
        qWarning() << "FwRga::writePacket" << "data length exceeds ushort limit";
    writeRaw(bigEndian16(quint16(payload.size() + 4)) + bigEndian16(command) + payload);
}

void FwRga::writeRaw(const QByteArray &bytes)
{
    m_device->write(bytes);
    while (m_device->bytesToWrite() > 0) {
        if (!m_device->waitForBytesWritten(m_timeoutMs)) {
            qCritical() << "Failed to write to" << m_portName << m_device->errorString();
            throw FwException(QStringLiteral("Write timeout"));
        }
    }
}

QByteArray FwRga::readBytes(int count)
{
    QByteArray bytes;
    bytes.reserve(count);
    for (int round = 0; round < m_timeoutMs / ReadPollMs && bytes.size() < count; ++round) {
        // Bytes already buffered are taken without waiting for more.
        if (m_device->bytesAvailable() <= 0)
            m_device->waitForReadyRead(ReadPollMs);
        bytes += m_device->read(count - bytes.size());
    }
    if (bytes.size() < count)
        throw FwException(QStringLiteral("Read timeout"));
    return bytes;
}

QByteArray FwRga::readPacket()
{
    QByteArray packet = readBytes(2);
    const quint16 length = qFromBigEndian<quint16>(packet.constData());
    if (length > 3)
        packet += readBytes(length - 2);
    return packet;
}

void FwRga::enterBootloader()
{
    writeRaw(QByteArrayLiteral("SYSTEM:BOOTLOADER\r"));
    if (auto *port = qobject_cast<QSerialPort *>(m_device))
        port->flush();
    QThread::msleep(m_bootloaderWaitMs);
}

QByteArray FwRga::request(quint16 command, const QByteArray &payload, const QString &failure)
{
    writePacket(command, payload);
    QByteArray reply = readPacket();
    if (!acknowledged(reply))
        throw FwException(failure);
    return reply;
}

void FwRga::refuseBootloaderArea(quint32 address, const QString &failure) const
{
    if (address < FirstFlashAddress)
        throw FwException(failure);
}

qint8 FwRga::version()
{
    writePacket(Version, {});
    const QByteArray reply = readPacket();
    if (reply.size() != 5)
        throw FwException(QStringLiteral("Invalid version packet"));
    return qint8(reply.at(4));
}

void FwRga::writeRam(quint32 address, const QByteArray &data)
{
    const QString failure = QStringLiteral("Write failed at ") + addressText(address);
    refuseBootloaderArea(address, failure);
    request(WriteRam, addressBlock(address, int(data.size())) + data, failure);
}

void FwRga::eraseSector(quint32 address)
{
    const QString failure = QStringLiteral("Erase failed at ") + addressText(address);
    refuseBootloaderArea(address, failure);
    request(EraseSector, bigEndian32(address), failure);
}

void FwRga::executeAt(quint32 address)
{
    request(ExecuteAt, bigEndian32(address),
            QStringLiteral("Execute failed at ") + addressText(address));
}

void FwRga::resetDevice()
{
    request(ResetDevice, {}, QStringLiteral("Reset failed"));
}

void FwRga::initImage(const QByteArray &header)
{
    request(InitImage, addressBlock(0, 16) + header, QStringLiteral("Init failed"));
}

void FwRga::writeFlash(quint32 address, const QByteArray &data)
{
    const QString failure = QStringLiteral("Write failed at ") + addressText(address);
    refuseBootloaderArea(address, failure);
    request(WriteFlash, addressBlock(address, int(data.size())) + data, failure);
}

QByteArray FwRga::verifyFlash(quint32 address, const QByteArray &data)
{
    const QString failure = QStringLiteral("Verify failed at ") + addressText(address);
    refuseBootloaderArea(address, failure);
    return request(VerifyFlash, addressBlock(address, int(data.size())) + data, failure).mid(8);
}
