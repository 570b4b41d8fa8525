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
    return reply.size() >= 4
        && qFromBigEndian<quint16>(reply.constData() + 2) == FwRga::Acknowledged;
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
    // Made for every chunk's status line, so without QString::arg.
    static constexpr char digits[] = "0123456789abcdef";
    QString text(10, QLatin1Char('0'));
    text[1] = QLatin1Char('x');
    for (int i = 9; i >= 2; --i, address >>= 4)
        text[i] = QLatin1Char(digits[address & 0xF]);
    return text;
}

QByteArray FwRga::addressBlock(quint32 address, int length)
{
    return bigEndian32(address) + bigEndian16(quint16(length));
}

void FwRga::writePacket(quint16 command, QByteArrayView payload, QByteArrayView more)
{
    const qsizetype payloadSize = payload.size() + more.size();
    if (payloadSize > 0xFFFF - 4)
        qWarning() << "FwRga::writePacket"
                   << "data length exceeds ushort limit";
    QByteArray packet;
    packet.reserve(4 + payloadSize);
    packet.append(bigEndian16(quint16(payloadSize + 4)))
        .append(bigEndian16(command))
        .append(payload)
        .append(more);
    writeRaw(packet);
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
    for (int round = 0; round < m_timeoutMs / ReadPollMs && bytes.size() < count; ++round) {
        // Bytes already buffered are taken without waiting for more.
        if (m_device->bytesAvailable() <= 0)
            m_device->waitForReadyRead(ReadPollMs);
        if (bytes.isEmpty())
            bytes = m_device->read(count);
        else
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

QByteArray FwRga::request(quint16 command, QByteArrayView payload, QByteArrayView more,
                          const char *failure, std::optional<quint32> address)
{
    writePacket(command, payload, more);
    QByteArray reply = readPacket();
    if (!acknowledged(reply))
        fail(failure, address);
    return reply;
}

void FwRga::fail(const char *failure, std::optional<quint32> address)
{
    QString text = QString::fromLatin1(failure);
    if (address)
        text += QLatin1Char(' ') + addressText(*address);
    throw FwException(text);
}

void FwRga::refuseBootloaderArea(quint32 address, const char *failure)
{
    if (address < FirstFlashAddress)
        fail(failure, address);
}

qint8 FwRga::version()
{
    writePacket(Version, {});
    const QByteArray reply = readPacket();
    if (reply.size() != 5)
        throw FwException(QStringLiteral("Invalid version packet"));
    return qint8(reply.at(4));
}

void FwRga::writeRam(quint32 address, QByteArrayView data)
{
    refuseBootloaderArea(address, "Write failed at");
    request(WriteRam, addressBlock(address, int(data.size())), data, "Write failed at", address);
}

void FwRga::eraseSector(quint32 address)
{
    refuseBootloaderArea(address, "Erase failed at");
    request(EraseSector, bigEndian32(address), {}, "Erase failed at", address);
}

void FwRga::executeAt(quint32 address)
{
    request(ExecuteAt, bigEndian32(address), {}, "Execute failed at", address);
}

void FwRga::resetDevice()
{
    request(ResetDevice, {}, {}, "Reset failed");
}

void FwRga::initImage(const QByteArray &header)
{
    request(InitImage, addressBlock(0, 16), header, "Init failed");
}

void FwRga::writeFlash(quint32 address, QByteArrayView data)
{
    refuseBootloaderArea(address, "Write failed at");
    request(WriteFlash, addressBlock(address, int(data.size())), data, "Write failed at", address);
}

QByteArray FwRga::verifyFlash(quint32 address, QByteArrayView data)
{
    refuseBootloaderArea(address, "Verify failed at");
    return request(VerifyFlash, addressBlock(address, int(data.size())), data, "Verify failed at",
                   address)
        .mid(8);
}
