/*
 * Frames the bootloader's commands as packets, writes them to the device and waits for the reply
 * to each. The command methods mostly go through request(), which chains writePacket(),
 * readPacket() and the acknowledgement test; version() reads its reply itself. Calls block the
 * calling thread, and one exchange ends before the next begins, so replies need no matching to
 * commands. Timeouts, refusals and malformed replies all surface as FwException.
 */
#include "FwRga.h"

#include "FwException.h"

#include <QDebug>
#include <QIODevice>
#include <QSerialPort>
#include <QThread>
#include <QtEndian>

#include <cstring>

namespace {

// Address fields on the stack: every chunk needs one.
struct Address
{
    explicit Address(quint32 address) { qToBigEndian(address, bytes); }
    operator QByteArrayView() const { return QByteArrayView(bytes, sizeof bytes); }
    char bytes[4];
};

// Four bytes of address, then two of length, both big-endian: 0x1000 with 1024 bytes gives 00 00
// 10 00 04 00. The length must fit 16 bits. The view points into the object, so a temporary serves
// only for the duration of the call it is passed to.
struct AddressBlock
{
    AddressBlock(quint32 address, qsizetype length)
    {
        qToBigEndian(address, bytes);
        qToBigEndian(quint16(length), bytes + 4);
    }
    operator QByteArrayView() const { return QByteArrayView(bytes, sizeof bytes); }
    char bytes[6];
};

// A reply shorter than its header is no acknowledgement.
bool acknowledged(const QByteArray &reply)
{
    // The size test must come first: readPacket() can return just two bytes, and the code is read
    // at offset 2.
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
    // Filled from the right, one hexadecimal digit per four bits, so 0x1000 gives "0x00001000".
    QString text(10, QLatin1Char('0'));
    text[1] = QLatin1Char('x');
    for (int i = 9; i >= 2; --i, address >>= 4)
        text[i] = QLatin1Char(digits[address & 0xF]);
    return text;
}

void FwRga::writePacket(quint16 command, QByteArrayView payload, QByteArrayView more)
{
    const qsizetype payloadSize = payload.size() + more.size();
    if (payloadSize > 0xFFFF - 4)
        qWarning() << "FwRga::writePacket"
                   << "data length exceeds ushort limit";
    // Left uninitialized because the header and the two parts together overwrite every byte.
    QByteArray packet(4 + payloadSize, Qt::Uninitialized);
    char *out = packet.data();
    // The length counts the 4 header bytes: an erase with its 4-byte address is sent as length 8.
    qToBigEndian(quint16(payloadSize + 4), out);
    qToBigEndian(command, out + 2);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!payload.isEmpty())
        memcpy(out + 4, payload.data(), size_t(payload.size()));
    if (!more.isEmpty())
        memcpy(out + 4 + payload.size(), more.data(), size_t(more.size()));
    writeRaw(packet);
}

void FwRga::writeRaw(const QByteArray &bytes)
{
    m_device->write(bytes);
    // The timeout applies to each wait, not to the whole write, so a long packet may take longer
    // as long as it advances.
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
    // The default 1000 ms allows 20 rounds of up to 50 ms each. A timeout below 50 ms allows none,
    // and the read fails at once.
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
    // The length includes the two bytes already read: for a 5-byte version reply, 3 more follow. A
    // length of 3 or less returns the two bytes alone, which the callers reject as too short.
    if (length > 3)
        packet += readBytes(length - 2);
    return packet;
}

// Sent as plain text, not as a packet, and no reply is read; the fixed sleep is all that keeps the
// first packet from going out during the switch-over.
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

// Runs before anything is sent: 0xFFF throws, 0x1000 passes, and so do RAM addresses such as
// 0x20000000.
void FwRga::refuseBootloaderArea(quint32 address, const char *failure)
{
    if (address < FirstFlashAddress)
        fail(failure, address);
}

qint8 FwRga::version()
{
    writePacket(Version, {});
    const QByteArray reply = readPacket();
    // Only the size is checked here, not the reply code. The fifth byte is read as signed, so
    // values above 127 come out negative.
    if (reply.size() != 5)
        throw FwException(QStringLiteral("Invalid version packet"));
    return qint8(reply.at(4));
}

void FwRga::writeRam(quint32 address, QByteArrayView data)
{
    refuseBootloaderArea(address, "Write failed at");
    request(WriteRam, AddressBlock(address, data.size()), data, "Write failed at", address);
}

void FwRga::eraseSector(quint32 address)
{
    refuseBootloaderArea(address, "Erase failed at");
    request(EraseSector, Address(address), {}, "Erase failed at", address);
}

void FwRga::executeAt(quint32 address)
{
    request(ExecuteAt, Address(address), {}, "Execute failed at", address);
}

void FwRga::resetDevice()
{
    request(ResetDevice, {}, {}, "Reset failed");
}

void FwRga::initImage(const QByteArray &header)
{
    // The length field is fixed at 16, so the header must be exactly that long, as loadFwImage()
    // cuts it.
    request(InitImage, AddressBlock(0, 16), header, "Init failed");
}

void FwRga::writeFlash(quint32 address, QByteArrayView data)
{
    refuseBootloaderArea(address, "Write failed at");
    request(WriteFlash, AddressBlock(address, data.size()), data, "Write failed at", address);
}

QByteArray FwRga::verifyFlash(quint32 address, QByteArrayView data)
{
    refuseBootloaderArea(address, "Verify failed at");
    // Drops the first 8 bytes of the acknowledged reply; the result is empty when nothing follows
    // them.
    return request(VerifyFlash, AddressBlock(address, data.size()), data, "Verify failed at",
                   address)
        .mid(8);
}
