#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

// The instrument's bootloader protocol on its USB serial port. Every packet
// is a big-endian length (counting itself), a command or reply code and a
// payload; every request waits for one reply. Works on any open device, so
// that tests and ptys can stand in for a listed serial port. Failures throw
// FwException.
class FwRga
{
public:
    // The codes of the protocol; the program uses Version and up.
    enum Command : quint16 {
        Nop = 0,
        Acknowledged = 1,
        Version = 2,
        Unused3 = 3,
        WriteRam = 4,
        EraseSector = 5,
        ExecuteAt = 6,
        ResetDevice = 7,
        InitImage = 8,
        WriteFlash = 9,
        VerifyFlash = 10,
    };

    // The first 4 KiB of flash hold the bootloader itself.
    static constexpr quint32 FirstFlashAddress = 0x1000;
    static constexpr int DefaultTimeoutMs = 1000;
    static constexpr int ReadPollMs = 50;
    static constexpr int BootloaderWaitMs = 500;

    // The device is not owned; portName only names it in the log.
    FwRga(QIODevice *device, const QString &portName = QString(), int timeoutMs = DefaultTimeoutMs);
    ~FwRga();
    FwRga(const FwRga &) = delete;
    FwRga &operator=(const FwRga &) = delete;

    // Time the instrument gets to switch into its bootloader.
    void setBootloaderWait(int ms) { m_bootloaderWaitMs = ms; }

    // The payload is the concatenation of its parts.
    void writePacket(quint16 command, QByteArrayView payload, QByteArrayView more = {});
    void writeRaw(const QByteArray &bytes);
    QByteArray readBytes(int count);
    QByteArray readPacket();

    void enterBootloader();
    qint8 version();
    void writeRam(quint32 address, QByteArrayView data);
    void eraseSector(quint32 address);
    void executeAt(quint32 address);
    void resetDevice();
    void initImage(const QByteArray &header);
    void writeFlash(quint32 address, QByteArrayView data);
    QByteArray verifyFlash(quint32 address, QByteArrayView data);

    static QString addressText(quint32 address);

private:
    // Sends one request and returns the reply, or throws failure when the
    // instrument did not acknowledge it.
    // The failure text is only made when needed: it is failure, followed by
    // the address when one is given.
    QByteArray request(quint16 command, QByteArrayView payload, QByteArrayView more,
                       const char *failure, std::optional<quint32> address = std::nullopt);
    static void refuseBootloaderArea(quint32 address, const char *failure);
    [[noreturn]] static void fail(const char *failure, std::optional<quint32> address);

    QIODevice *m_device;
    QString m_portName;
    int m_timeoutMs;
    int m_bootloaderWaitMs = BootloaderWaitMs;
};
