#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QtEndian>

#include <functional>
#include <optional>

// The instrument's side of the firmware bootloader protocol: takes the bytes
// the link writes, records each request and makes the reply. By default it
// acknowledges everything and reports the version set; a test's answer
// function may replace any reply (an empty one is silence).
class BootloaderScript
{
public:
    struct Request
    {
        quint16 command = 0; // 0 for the text that enters the bootloader
        QByteArray packet;
        quint32 address = 0;
        QByteArray data; // after the address block, for writes and verifies
    };
    using Answer = std::function<std::optional<QByteArray>(const Request &)>;

    static QByteArray packet(quint16 code, const QByteArray &payload = {})
    {
        QByteArray bytes(4, '\0');
        qToBigEndian(quint16(payload.size() + 4), bytes.data());
        qToBigEndian(code, bytes.data() + 2);
        return bytes + payload;
    }

    qint8 version = 100;
    // Off: answers without keeping the bytes and requests it was given.
    bool recording = true;
    Answer answer;
    QByteArray received;
    QList<Request> requests;
    int opened = 0;
    int closed = 0;

    // Returns the reply to whatever whole requests the bytes complete.
    QByteArray feed(const QByteArray &bytes)
    {
        if (recording)
            received += bytes;
        m_buffer += bytes;
        QByteArray replies;
        for (;;) {
            Request request;
            if (m_buffer.startsWith("SYSTEM:")) {
                const qsizetype end = m_buffer.indexOf('\r');
                if (end < 0)
                    break;
                request.packet = m_buffer.left(end + 1);
            } else if (m_buffer.size() >= 4) {
                const quint16 length = qFromBigEndian<quint16>(m_buffer.constData());
                if (m_buffer.size() < length)
                    break;
                request.packet = m_buffer.left(length);
                request.command = qFromBigEndian<quint16>(m_buffer.constData() + 2);
                if (length >= 8)
                    request.address = qFromBigEndian<quint32>(m_buffer.constData() + 4);
                if (length >= 10)
                    request.data = request.packet.mid(10);
            } else {
                break;
            }
            m_buffer.remove(0, request.packet.size());
            if (recording)
                requests.append(request);
            std::optional<QByteArray> reply = answer ? answer(request) : std::nullopt;
            if (!reply)
                reply = defaultReply(request);
            replies += *reply;
        }
        return replies;
    }

    QList<Request> requestsOf(quint16 command) const
    {
        QList<Request> found;
        for (const Request &request : requests)
            if (request.command == command)
                found.append(request);
        return found;
    }

private:
    QByteArray defaultReply(const Request &request) const
    {
        if (request.command == 0)
            return {};
        if (request.command == 2)
            return packet(1, QByteArray(1, char(version)));
        return packet(1);
    }

    QByteArray m_buffer;
};

// An open device whose far end is a BootloaderScript answering at once, for
// the jobs' port opener. Lives on the job's thread; the script outlives it.
class BootloaderDevice : public QIODevice
{
public:
    explicit BootloaderDevice(BootloaderScript *script)
        : m_script(script)
    {
        ++m_script->opened;
        QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    ~BootloaderDevice() override { close(); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_pending.size() + QIODevice::bytesAvailable();
    }
    bool waitForReadyRead(int) override { return !m_pending.isEmpty(); }
    bool waitForBytesWritten(int) override { return true; }
    void close() override
    {
        if (isOpen())
            ++m_script->closed;
        QIODevice::close();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_pending.size());
        memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        m_pending += m_script->feed(QByteArray(data, size));
        return size;
    }

private:
    BootloaderScript *m_script;
    QByteArray m_pending;
};
