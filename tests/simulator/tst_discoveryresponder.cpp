/*
 * Checks the layout of the discovery datagrams and the UDP responder that answers search requests
 * with them. The layout tests work on byte arrays alone, while the responder tests send real
 * datagrams over the loopback address from Searcher sockets. Responder and searchers share one
 * thread, so a request is handled only once Searcher::receive() runs the event loop.
 */
#include "connections/SicpDatagram.h"
#include "simulator/RgaUdpSimulator.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

using SICP::SicpDatagram;
using sim::RgaUdpSimulator;

namespace {

// Builds binary data from numbers and characters mixed. A string literal would not do, as it would
// end at the first zero byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// Ten header bytes: a marker of four, then three big-endian words for protocol (1), device type
// (4) and command (1, a search).
const QByteArray kSearchRequest = bytes({'K', 'V', 'B', 0, 0, 1, 0, 4, 0, 1});

// A full datagram of 100 bytes: the ten header bytes with device type 0 and command 2, then a body
// of 90 zeros.
QByteArray expectedReply()
{
    QByteArray reply = bytes({'K', 'V', 'B', 0, 0, 1, 0, 0, 0, 2});
    reply.append(90, '\0');
    return reply;
}

// A searcher on the loopback address with a port of its own.
class Searcher
{
public:
    // Port 0 gives each searcher a free port of its own, so replies to one never reach another.
    Searcher() { m_socket.bind(QHostAddress::LocalHost, 0); }

    void send(const QByteArray &datagram, quint16 port)
    {
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
    }

    // Every datagram that arrives within the time given, once `count` have come.
    QList<QNetworkDatagram> receive(int count, int settleMs = 100)
    {
        QList<QNetworkDatagram> received;
        QElapsedTimer clock;
        clock.start();
        // Ten seconds are the upper limit for a reply that never comes; the caller then gets a
        // shorter list and fails on its size instead of hanging.
        while (clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            while (m_socket.hasPendingDatagrams())
                received.append(m_socket.receiveDatagram());
            if (received.size() >= count)
                break;
        }
        // Anything more that was on its way.
        QTest::qWait(settleMs);
        while (m_socket.hasPendingDatagrams())
            received.append(m_socket.receiveDatagram());
        return received;
    }

    quint16 port() const { return m_socket.localPort(); }

private:
    QUdpSocket m_socket;
};

} // namespace

class TestDiscoveryResponder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datagramLayout_data();
    void datagramLayout();
    void shortDatagramsAreNotDatagrams();

    void answersSearchRequests_data();
    void answersSearchRequests();
    void ignoresOtherDatagrams_data();
    void ignoresOtherDatagrams();
    void answersEveryQueuedRequest();
    void takenPortLeavesItUnbound();
};

void TestDiscoveryResponder::datagramLayout_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("command");

    QTest::newRow("search request") << kSearchRequest << 1 << 4 << 1;
    QTest::newRow("search reply") << expectedReply() << 1 << 0 << 2;
    // The device type bytes 0x01 0x00 must read as 256; with the byte order reversed they would
    // give 1. The body is filled with a nonzero byte to show that it survives the round trip.
    QByteArray configuration = bytes({'K', 'V', 'B', 0, 0, 1, 0x01, 0x00, 0, 3});
    configuration.append(90, '\x5a');
    QTest::newRow("configuration, big-endian words") << configuration << 1 << 256 << 3;
}

void TestDiscoveryResponder::datagramLayout()
{
    QFETCH(QByteArray, wire);
    const auto datagram = SicpDatagram::fromBytes(wire);
    QVERIFY(datagram);
    QTEST(int(datagram->protocol), "protocol");
    QTEST(int(datagram->deviceType), "deviceType");
    QTEST(int(datagram->command), "command");
    QCOMPARE(datagram->body.size(), 90);
    // The search request comes back as its ten bytes although its body reads as 90 zeros, whereas
    // the other rows come back at their full 100 bytes.
    QCOMPARE(datagram->toBytes(), wire);

    // What the searchers and the responder build.
    QCOMPARE(SicpDatagram::searchRequest().toBytes(), kSearchRequest);
    QCOMPARE(SicpDatagram::searchReply(0).toBytes(), expectedReply());
}

void TestDiscoveryResponder::shortDatagramsAreNotDatagrams()
{
    // Nine bytes are one short of the header, so there is no command to read and the result is
    // empty.
    QVERIFY(!SicpDatagram::fromBytes(kSearchRequest.left(9)));
    QVERIFY(!SicpDatagram::fromBytes(QByteArray()));

    // A longer one is cut at 100 bytes; missing body bytes read 0.
    const auto longOne = SicpDatagram::fromBytes(expectedReply() + QByteArray(20, '\x7f'));
    QVERIFY(longOne);
    QCOMPARE(longOne->body, QByteArray(90, '\0'));
    const auto headerOnly = SicpDatagram::fromBytes(kSearchRequest);
    QVERIFY(headerOnly && headerOnly->isSearchRequest());
    QCOMPARE(headerOnly->body, QByteArray(90, '\0'));
}

void TestDiscoveryResponder::answersSearchRequests_data()
{
    QTest::addColumn<QByteArray>("request");

    // The marker, the device type and surplus bytes do not matter to the responder: each row has
    // protocol 1 and command 1, and the reply must be identical for all of them.
    QTest::newRow("search request") << kSearchRequest;
    QTest::newRow("other marker") << bytes({'X', 'Y', 'Z', 9, 0, 1, 0, 4, 0, 1});
    QTest::newRow("other device type") << bytes({'K', 'V', 'B', 0, 0, 1, 0x12, 0x34, 0, 1});
    QTest::newRow("120 bytes") << kSearchRequest + QByteArray(110, '\x01');
}

void TestDiscoveryResponder::answersSearchRequests()
{
    QFETCH(QByteArray, request);
    RgaUdpSimulator responder(QHostAddress::LocalHost, 0);
    QVERIFY(responder.port() != 0);
    QCOMPARE(responder.address(), QHostAddress(QHostAddress::LocalHost));
    Searcher searcher;
    searcher.send(request, responder.port());

    const QList<QNetworkDatagram> replies = searcher.receive(1);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().data(), expectedReply());
    QCOMPARE(replies.first().senderPort(), int(responder.port()));
}

void TestDiscoveryResponder::ignoresOtherDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");

    QTest::newRow("protocol word 2") << bytes({'K', 'V', 'B', 0, 0, 2, 0, 4, 0, 1});
    // These bytes read as 0x0100, which is 256 and not protocol 1.
    QTest::newRow("protocol word in the wrong byte") << bytes({'K', 'V', 'B', 0, 1, 0, 0, 4, 0, 1});
    QTest::newRow("configuration") << bytes({'K', 'V', 'B', 0, 0, 1, 0, 4, 0, 3});
    QTest::newRow("dhcp configuration") << bytes({'K', 'V', 'B', 0, 0, 1, 0, 4, 0, 4});
    // Leaving replies unanswered keeps two responders from answering each other without end.
    QTest::newRow("a reply") << expectedReply();
    QTest::newRow("9 bytes") << kSearchRequest.left(9);
    QTest::newRow("empty") << QByteArray();
}

void TestDiscoveryResponder::ignoresOtherDatagrams()
{
    QFETCH(QByteArray, datagram);
    RgaUdpSimulator responder(QHostAddress::LocalHost, 0);
    Searcher searcher;
    searcher.send(datagram, responder.port());
    // Handled in order: one reply, to the request behind it, and no other.
    searcher.send(kSearchRequest, responder.port());
    const QList<QNetworkDatagram> replies = searcher.receive(1);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().data(), expectedReply());
}

void TestDiscoveryResponder::answersEveryQueuedRequest()
{
    RgaUdpSimulator responder(QHostAddress::LocalHost, 0);
    Searcher first;
    Searcher second;
    // Queued before the responder's handler runs.
    first.send(kSearchRequest, responder.port());
    second.send(kSearchRequest, responder.port());
    first.send(kSearchRequest, responder.port());

    QCOMPARE(first.receive(2).size(), 2);
    // The second searcher's reply arrived while the first was waiting; its socket kept it until
    // this call.
    QCOMPARE(second.receive(1).size(), 1);
}

void TestDiscoveryResponder::takenPortLeavesItUnbound()
{
    QUdpSocket occupant;
    QVERIFY(occupant.bind(QHostAddress::LocalHost, 0));
    // The occupant stays bound for the whole test, so the responder's own bind must fail; port 0
    // is how it reports that.
    RgaUdpSimulator responder(QHostAddress::LocalHost, occupant.localPort());
    QCOMPARE(responder.port(), quint16(0));
}

QTEST_GUILESS_MAIN(TestDiscoveryResponder)
#include "tst_discoveryresponder.moc"
