/*
 * Groundwork shared by the instrument drivers: tells the kind of port once at construction, offers
 * unawaited bytes to the link by signal, and finds the end of a text reply.
 */
#include "instrument/Device.h"

#include "foundation/SharedHelpers.h"

#include <QDebug>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

Device::Device(QIODevice **port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    QIODevice *current = this->port();
    if (qobject_cast<QTcpSocket *>(current))
        m_portType = TcpPortType;
    else if (qobject_cast<QSerialPort *>(current))
        m_portType = SerialPortType;
    else
        qCritical() << "Unrecognized ioDevice type" << current;
}

bool Device::handOnUnclaimedBytes(QByteArray &buffer)
{
    if (buffer.isEmpty())
        return false;
    // The slot answers through this reference, so it must run during the emit; with no receiver it
    // stays false and the buffer is kept.
    bool taken = false;
    emit unclaimedBytes(buffer, taken);
    if (taken)
        buffer.clear();
    return taken;
}

void Device::delay(int milliseconds)
{
    ::delay(milliseconds);
}

qsizetype Device::textReplyEnd(QByteArray &buffer, bool &dropping, const QByteArray &awaited,
                               bool &overlong)
{
    overlong = false;
    for (;;) {
        const qsizetype end = buffer.indexOf('\r');
        if (dropping) {
            if (end < 0) {
                buffer.clear();
                return -1;
            }
            buffer.remove(0, end + 1);
            dropping = false;
            continue;
        }
        // The line end is not counted: 8192 bytes before it pass, 8193 do not. After an overrun
        // the loop goes on to the next reply, so one call can set overlong and still return an
        // end.
        if (end >= 0 ? end <= maxTextReplyBytes : buffer.size() <= maxTextReplyBytes)
            return end;
        qCritical() << "Reply without line end after" << maxTextReplyBytes << "bytes for" << awaited
                    << ". Reply dropped.";
        overlong = true;
        dropping = true;
    }
}
