/*
 * Listens on a UDP port and answers search requests with one prepared datagram, sent to the
 * requester alone; other datagrams are dropped without a reply. The constructors end in one that
 * binds the socket, and onReadyRead() does the rest from the event loop.
 */
#include "RgaUdpSimulator.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace sim {

RgaUdpSimulator::RgaUdpSimulator(quint16 port, QObject *parent)
    : RgaUdpSimulator(QHostAddress::Any, port, parent)
{
}

RgaUdpSimulator::RgaUdpSimulator(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket)
{
    m_socket->bind(address, port);
    connect(m_socket, &QUdpSocket::readyRead, this, &RgaUdpSimulator::onReadyRead);
}

RgaUdpSimulator::~RgaUdpSimulator()
{
    // The slot is cut off first, so that closing the socket cannot call into an object being
    // destroyed.
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->close();
    m_socket->deleteLater();
}

quint16 RgaUdpSimulator::port() const
{
    return m_socket->localPort();
}

QHostAddress RgaUdpSimulator::address() const
{
    return m_socket->localAddress();
}

void RgaUdpSimulator::onReadyRead()
{
    static const QByteArray reply = SICP::SicpDatagram::searchReply(0).toBytes();
    // Drains the queue, because readyRead is not emitted again for datagrams that arrive while one
    // is still pending.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram received = m_socket->receiveDatagram(SICP::kDatagramSize);
        const auto request = SICP::SicpDatagram::fromBytes(received.data());
        if (!request || !request->isSearchRequest())
            continue;
        // Straight back to the searcher: its own port, no broadcast.
        if (received.senderAddress().isNull() || received.senderPort() <= 0)
            continue;
        m_socket->writeDatagram(reply, received.senderAddress(), quint16(received.senderPort()));
    }
}

} // namespace sim
