/*
 * Checks the datagrams of SicpComm in both directions: replies are parsed from hand-written bytes,
 * and requests are caught by a UDP socket on the loopback address and compared byte for byte. One
 * reply, kReply, is the base that withBytes alters at fixed offsets, while hexBytes pads short
 * texts to the datagram size. The destination and the subnet provider are static settings of
 * SicpComm, so they outlast the object they were set for: a test that sends sets its own
 * destination first, and subnetRule takes its provider out again after use.
 */
#include "common/QuietMessages.h"
#include "connections/SicpComm.h"
#include "connections/SicpDatagram.h"
#include "simulator/RgaUdpSimulator.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <set>

namespace {

// 100 bytes from spaced hex; unlisted bytes at the end are zero.
QByteArray hexBytes(const char *hex, int size = SICP::kDatagramSize)
{
    // fromHex skips characters that are not hex digits, so the spaces in the texts only group the
    // fields for the reader.
    QByteArray bytes = QByteArray::fromHex(hex);
    // A text already longer than size is kept whole: qMax turns the negative difference into 0
    // bytes of padding.
    bytes.append(qMax(0, size - int(bytes.size())), '\0');
    return bytes;
}

// A well-formed reply: MSQ220 S/N 4660, MAC 00:0a:bc:de:f0:01, status 8,
// name "Lab RGA", 192.168.1.20 / 255.255.255.0 / 192.168.1.1 / 10.0.0.9,
// firmware "1.23".
const char kReply[] = "4b564200 0001 0010 0002"
                      "00001234 000abcdef001 0008"
                      "4c6162205247410000000000 00000000"
                      "c0a80114 ffffff00 c0a80101 0a000009"
                      "312e32330000 ffffffff";

// Works on its own copy, so the caller's reply stays unchanged for the next row. As many bytes go
// out as come in, which keeps the later fields at their offsets as long as the replacement ends
// within the array.
QByteArray withBytes(QByteArray bytes, int at, const QByteArray &replacement)
{
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
}

} // namespace

class TestSicpComm : public QObject
{
    Q_OBJECT

private slots:
    void parseReply_data();
    void parseReply();
    void subnetRule_data();
    void subnetRule();
    void configurationRequest_data();
    void configurationRequest();
    void searchAgainstResponder();
    void ownersDrawDifferentPorts();
};

void TestSicpComm::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("resetLogin");

    // Offsets in this reply: protocol word 4, message word 8, MAC 14, status 20, name 22, IP
    // address 38, firmware 54, login reset 60.
    const QByteArray reply = hexBytes(kReply);
    const QString mac = QStringLiteral("00:0a:bc:de:f0:01");
    QTest::newRow("whole reply") << reply << true << "Lab RGA" << "1.23" << mac << 0;
    // The login reset field takes bytes 60 to 63, so 64 bytes are the least that hold all the
    // fields; the row with 63 is refused.
    QTest::newRow("64 bytes are enough") << reply.left(64) << true << "Lab RGA" << "1.23" << mac << 0;
    QTest::newRow("longer than 100 bytes") << reply + QByteArray(40, 'x') << true << "Lab RGA" << "1.23" << mac
                                           << 0;
    QTest::newRow("63 bytes dropped") << reply.left(63) << false << "" << "" << "" << 0;
    QTest::newRow("header only dropped") << reply.left(10) << false << "" << "" << "" << 0;
    QTest::newRow("protocol word 2") << withBytes(reply, 4, QByteArray::fromHex("0002")) << false << "" << ""
                                     << "" << 0;
    QTest::newRow("search request word") << withBytes(reply, 8, QByteArray::fromHex("0001")) << false << "" << ""
                                         << "" << 0;
    QTest::newRow("configure word") << withBytes(reply, 8, QByteArray::fromHex("0003")) << false << "" << ""
                                    << "" << 0;
    // Texts without a NUL end with their own field, not in the next one.
    QTest::newRow("name fills its field") << withBytes(reply, 22, QByteArray("ABCDEFGHIJKLMNOP")) << true
                                          << "ABCDEFGHIJKLMNOP" << "1.23" << mac << 0;
    QTest::newRow("firmware fills its field") << withBytes(reply, 54, QByteArray("V1.2.3")) << true << "Lab RGA"
                                              << "V1.2.3" << mac << 0;
    // The length 7 is given so that the closing NUL is copied too. The six bytes of the name alone
    // would leave the last letter of "Lab RGA" standing behind them.
    QTest::newRow("UTF-8 name") << withBytes(reply, 22, QByteArray("R\xc3\xa4ume\0", 7)) << true
                                << QString::fromUtf8("R\xc3\xa4ume") << "1.23" << mac << 0;
    // Bytes of 0x80 and above must not be sign-extended when they are printed, and 01 and 02 keep
    // their leading zero.
    QTest::newRow("MAC with high bytes") << withBytes(reply, 14, QByteArray::fromHex("ff0102a0b0c0")) << true
                                         << "Lab RGA" << "1.23" << "ff:01:02:a0:b0:c0" << 0;
    // Only the exact bytes 01 01 01 ff read as 1 here; the ff ff ff ff of the base reply and the
    // 01 01 01 00 of the next row both read as 0.
    QTest::newRow("login reset") << withBytes(reply, 60, QByteArray::fromHex("010101ff")) << true << "Lab RGA"
                                 << "1.23" << mac << 1;
    QTest::newRow("nearly login reset") << withBytes(reply, 60, QByteArray::fromHex("01010100")) << true
                                        << "Lab RGA" << "1.23" << mac << 0;
}

void TestSicpComm::parseReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    const std::optional<SICP::SicpParameters> parsed = SICP::parseReply(datagram);
    QCOMPARE(parsed.has_value(), accepted);
    // A refused datagram leaves the optional empty, and reading the fields through it would be
    // undefined behaviour.
    if (!accepted)
        return;
    QTEST(parsed->deviceName, "name");
    QTEST(parsed->firmwareVersion, "firmware");
    QTEST(parsed->macAddress, "mac");
    QTEST(parsed->resetLogin, "resetLogin");
    QCOMPARE(parsed->version, quint16(1));
    QCOMPARE(parsed->deviceType, quint16(16));
    // The four serial number bytes are in network order: 00 00 12 34 is 0x1234, or 4660.
    QCOMPARE(parsed->serialNumber, 0x1234);
    QCOMPARE(parsed->status, quint16(8));
    QCOMPARE(parsed->ipAddress, QStringLiteral("192.168.1.20"));
    QCOMPARE(parsed->subnetMask, QStringLiteral("255.255.255.0"));
    QCOMPARE(parsed->gateway, QStringLiteral("192.168.1.1"));
    QCOMPARE(parsed->reservedAddress, QStringLiteral("10.0.0.9"));
}

void TestSicpComm::subnetRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("subnets");
    QTest::addColumn<int>("expected");

    const QStringList lan {QStringLiteral("192.168.1.5/255.255.255.0")};
    QTest::newRow("inside") << "192.168.1.77" << 0 << lan << 0;
    QTest::newRow("link-local outside") << "169.254.3.4" << 0 << lan << 0x4000;
    // The address is outside, yet status 8 comes back as it was: the rule replaces a status of 0
    // and leaves this one alone.
    QTest::newRow("only status 0 is tested") << "169.254.3.4" << 8 << lan << 8;
    QTest::newRow("no local subnet") << "192.168.1.77" << 0 << QStringList() << 0x4000;
    QTest::newRow("second subnet")
        << "10.1.2.3" << 0 << QStringList {lan.first(), QStringLiteral("10.1.0.1/255.255.0.0")} << 0;
    QTest::newRow("unconfigured device") << "0.0.0.0" << 0 << lan << 0x4000;
}

void TestSicpComm::subnetRule()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(QStringList, subnets);
    SICP::SicpParameters parameters;
    parameters.ipAddress = address;
    parameters.status = quint16(status);
    SICP::applySubnetRule(parameters, subnets);
    QTEST(int(parameters.status), "expected");

    // The same through the socket, with the subnet list injected.
    QUdpSocket device;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    SicpComm comm;
    // The lambda holds its own copy of the list, so it does not depend on the lifetime of the
    // fetched one.
    SicpComm::setSubnetProvider([subnets] { return subnets; });
    QSignalSpy found(&comm, &SicpComm::rgaClassFound);
    QByteArray reply = hexBytes(kReply);
    // The rows use only the statuses 0 and 8, and these are the two byte pairs written here; a row
    // with another status needs its own bytes.
    reply.replace(20, 2, QByteArray::fromHex(status == 8 ? "0008" : "0000"));
    // The row's address replaces bytes 38 to 41, one group each. It must have four numeric groups,
    // since groups.at(i) asserts on a missing one.
    const QStringList groups = address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        reply[38 + i] = char(groups.at(i).toInt());
    // No search comes before this: a datagram that reaches the port of comm is enough to make it
    // report a device.
    device.writeDatagram(reply, QHostAddress::LocalHost, comm.localPort());
    QVERIFY(found.wait(10000));
    SicpComm::setSubnetProvider({});
    QTEST(int(found.at(0).at(0).value<SICP::SicpParameters>().status), "expected");
}

void TestSicpComm::configurationRequest_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("resetLogin");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QByteArray>("expected");

    // Serial number 12345 is 0x3039. Message word 3 asks for the static settings and 4, in the
    // next row, for DHCP; the login reset shows only in the last four bytes, ff000000 against
    // 010101ff.
    QTest::newRow("static")
        << "00:1a:2B:ff:10:0e" << "MyRga" << "192.168.1.20" << 0 << false
        << hexBytes("4b564200 0001 0010 0003 00003039 001a2bff100e 0000"
                    "4d79526761 0000000000000000000000"
                    "c0a80114 ffffff00 c0a80101 00000000 000000000000 ff000000");
    QTest::newRow("DHCP with login reset")
        << "00:1a:2b:ff:10:0e" << "MyRga" << "192.168.1.20" << 1 << true
        << hexBytes("4b564200 0001 0010 0004 00003039 001a2bff100e 0000"
                    "4d79526761 0000000000000000000000"
                    "c0a80114 ffffff00 c0a80101 00000000 000000000000 010101ff");
    // 15 Latin-1 bytes and a NUL; short and unreadable groups give zeros;
    // groups keep their low 8 bits.
    QTest::newRow("long name, short MAC, odd address")
        << "0a:zz:1ff" << "ABCDEFGHIJKLMNOPQRST" << "10.300.x" << 0 << false
        << hexBytes("4b564200 0001 0010 0003 00003039 0a00ff000000 0000"
                    "4142434445464748494a4b4c4d4e4f00"
                    "0a2c0000 ffffff00 c0a80101 00000000 000000000000 ff000000");
}

void TestSicpComm::configurationRequest()
{
    QFETCH(QString, mac);
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(int, resetLogin);
    QFETCH(bool, dhcp);
    QFETCH(QByteArray, expected);

    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    // The test's own socket plays the device, so the request can be read back.
    SicpComm::setDestination(QHostAddress::LocalHost, device.localPort());
    SicpComm comm;
    SICP::SicpParameters record;
    record.deviceType = 16;
    record.serialNumber = 12345;
    record.macAddress = mac;
    record.deviceName = name;
    record.ipAddress = ip;
    record.subnetMask = QStringLiteral("255.255.255.0");
    record.gateway = QStringLiteral("192.168.1.1");
    record.resetLogin = resetLogin;
    comm.configure(record, dhcp);
    QTRY_VERIFY_WITH_TIMEOUT(device.hasPendingDatagrams(), 10000);
    const QNetworkDatagram received = device.receiveDatagram();
    // Compared as spaced hex so that a failure shows readable bytes. The comparison also covers
    // the zeros up to the full datagram size.
    QCOMPARE(received.data().toHex(' '), expected.toHex(' '));
    // The request has to leave from the port comm listens on, as a device that answers the sender
    // would otherwise miss it.
    QCOMPARE(received.senderPort(), int(comm.localPort()));
    QVERIFY(!device.hasPendingDatagrams());
}

void TestSicpComm::searchAgainstResponder()
{
    // The sandbox never lets a request leave the machine.
    QCOMPARE(SicpComm::destinationAddress(), QHostAddress(QHostAddress::LocalHost));

    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    SicpComm::setDestination(QHostAddress::LocalHost, listener.localPort());
    SicpComm comm;
    // The listener has a port chosen by the system and still gets the request, so the destination
    // set above decides where it goes, not the port passed here.
    comm.search(SICP::kDevicePort);
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), 10000);
    QCOMPARE(listener.receiveDatagram().data(), QByteArray::fromHex("4b564200 0001 0004 0001"));

    sim::RgaUdpSimulator responder(QHostAddress::LocalHost, 0);
    QVERIFY(responder.port() != 0);
    // The same comm now sends to the simulator: a changed destination takes effect on the next
    // search of an existing object.
    SicpComm::setDestination(QHostAddress::LocalHost, responder.port());
    QSignalSpy found(&comm, &SicpComm::rgaClassFound);
    comm.search(SICP::kDevicePort);
    QVERIFY(found.wait(10000));
    // Waits a little longer so that a second report of the same reply would be counted below.
    QVERIFY(!found.wait(300));
    QCOMPARE(found.size(), 1);
    const auto reply = found.at(0).at(0).value<SICP::SicpParameters>();
    QCOMPARE(reply.deviceType, quint16(0));
    QCOMPARE(reply.macAddress, QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(reply.ipAddress, QStringLiteral("0.0.0.0"));
    QCOMPARE(reply.status, quint16(SICP::StatusOutOfSubnet));
}

void TestSicpComm::ownersDrawDifferentPorts()
{
    // Owners made within the same millisecond draw the same first port.
    std::vector<std::unique_ptr<SicpComm>> owners;
    // A set drops duplicates, so it reaches 20 entries only if no two owners share a port. The
    // owners stay alive in the vector; a destroyed one would free its port for the next.
    std::set<quint16> ports;
    for (int i = 0; i < 20; ++i) {
        owners.push_back(std::make_unique<SicpComm>());
        // 49152 is the start of the dynamic port range; quint16 bounds the other end at 65535.
        QVERIFY(owners.back()->localPort() >= 49152);
        ports.insert(owners.back()->localPort());
    }
    QCOMPARE(int(ports.size()), 20);
}

QTEST_GUILESS_MAIN(TestSicpComm)
#include "tst_sicpcomm.moc"
