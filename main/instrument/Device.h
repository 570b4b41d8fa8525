#pragma once

#include "core/LinkCodes.h"

#include <QByteArray>
#include <QObject>

class QIODevice;

// The integer code of an error report; texts in errorText().
using MsgCode = int;

// Base of every instrument driver: the slot of the shared port, its kind,
// whether this driver holds the port, and the signals of link sharing.
class Device : public QObject
{
    Q_OBJECT

public:
    enum PortType { OtherPort = 0, SerialPortType = 1, TcpPortType = 2 };

    // port is the address of the link owner's current-port pointer.
    Device(QIODevice **port, QObject *parent = nullptr);

    virtual int rtti() const { return 1; }

    // Waits while the event loop runs, in slices of at most 10 ms.
    static void delay(int milliseconds);

    // Every text reply of the instruments ends within this many bytes (a few
    // KB beyond the longest one); a longer one is a fault of the link.
    static constexpr int maxTextReplyBytes = 8192;
    // The index of the line end of the text reply at the head of buffer, or -1
    // while it is incomplete. A reply that runs past maxTextReplyBytes is
    // dropped up to its line end, however late that comes (dropping carries
    // this across calls); that is logged with the awaited key, and overlong
    // set, once for it.
    static qsizetype textReplyEnd(QByteArray &buffer, bool &dropping, const QByteArray &awaited,
                                  bool &overlong);

    // Reads and handles what the port holds for this driver.
    virtual void processReply() {}

    int portType() const { return m_portType; }
    bool holdsPort() const { return m_holdsPort; }
    void setHoldsPort(bool holds) { m_holdsPort = holds; }

Q_SIGNALS:
    void waitingReply(QByteArray cmd);
    void replyProcessed(QByteArray cmd = QByteArray());
    void reqReadWrite(bool bulkRW = false);
    void releaseBulkRW();
    // Bytes read past this driver's last awaited reply. On a link shared by
    // two drivers they may be the other one's reply: the link owner then
    // takes them back (taken) for the driver whose reply is due.
    void unclaimedBytes(const QByteArray &bytes, bool &taken);
    // The line watched under ticket (watchLine of the driver) is answered:
    // the last reply it brought has been read, or it awaited none.
    void lineAnswered(quint64 ticket);

protected:
    QIODevice *port() const { return m_port ? *m_port : nullptr; }
    // Offers bytes nobody of this driver waits for to the link; clears them
    // and returns true when another driver's reply is due.
    bool handOnUnclaimedBytes(QByteArray &buffer);

private:
    QIODevice **m_port;
    int m_portType = OtherPort;
    bool m_holdsPort = true;
};
