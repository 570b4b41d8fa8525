/*
 * Checks the dialogs that find network devices and set their addresses over UDP. IPSetupDialog is
 * followed from its input checks through the request it sends to the replies it gets;
 * NetworkSetupDialog is checked for its table, its buttons and what it hands to the dialogs it
 * opens. The far end is the Device helper or RgaUdpSimulator on a loopback port, while table tests
 * emit rgaClassFound on the dialog's SicpComm and need no traffic. Destination, providers and
 * dialog runner are settings outside the dialogs: they must be in place before a dialog uses them,
 * and a test that changes a provider or runner puts it back.
 */
#include "common/QuietMessages.h"
#include "connections/IPSetupDialog.h"
#include "connections/NetworkSetupDialog.h"
#include "connections/RemoteModifyDialog.h"
#include "connections/SicpDatagram.h"
#include "foundation/Prompts.h"
#include "simulator/RgaUdpSimulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Ties replies to the dialog's target: a reply with another MAC address is ignored.
const QString kMac = QStringLiteral("00:1a:2b:3c:4d:5e");

// A device on a loopback port that answers the dialog's requests.
class Device
{
public:
    Device()
    {
        // Port 0 lets the system pick a free port, so the bind has to come before localPort() is
        // read. The destination set next is not undone when this object goes, so a test that looks
        // at the traffic creates its Device before the dialog.
        m_socket.bind(QHostAddress::LocalHost, 0);
        SicpComm::setDestination(QHostAddress::LocalHost, m_socket.localPort());
    }
    // The next datagram the program sent; remembers where it came from.
    // The program's events run meanwhile.
    QByteArray next(int timeoutMs = 10000)
    {
        // A time-out gives an empty array, which then fails the caller's comparison.
        if (!QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs))
            return {};
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        // reply() sends to this port, so next() must have taken a datagram before the first reply.
        m_programPort = quint16(datagram.senderPort());
        return datagram.data();
    }
    // True when nothing arrives for the whole time. A datagram still unread from earlier makes it
    // false at once, and the datagram stays in the queue.
    bool quiet(int ms = 200)
    {
        return !QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, ms);
    }
    // Builds the answer from a configuration request and patches it in place. Type and serial
    // number equal those of fillTarget(), and the mask and gateway are the ones the DHCP test
    // later finds in the edits.
    void reply(const QString &mac, const QString &ip, quint16 status)
    {
        SICP::SicpParameters device;
        device.deviceType = SICP::Msq220;
        device.serialNumber = 4711;
        device.macAddress = mac;
        device.ipAddress = ip;
        device.subnetMask = QStringLiteral("255.255.255.0");
        device.gateway = QStringLiteral("192.168.1.1");
        QByteArray bytes = SICP::configurationRequest(device, false);
        // Two bytes replace two, so later offsets stay valid. The explicit length is needed
        // because the first byte is zero and would otherwise end the string.
        bytes.replace(8, 2, QByteArray("\0\2", 2));
        // The status goes in high byte first: 32 becomes 0 and 32, and 0x4000 would become 0x40
        // and 0.
        bytes[20] = char(status >> 8);
        bytes[21] = char(status & 0xff);
        m_socket.writeDatagram(bytes, QHostAddress::LocalHost, m_programPort);
    }

private:
    QUdpSocket m_socket;
    quint16 m_programPort = 0;
};

QMessageBox *messageBox(QWidget *parent)
{
    // Takes the last box among the children, or null if there is none, so the same call also
    // serves to show that no error came up.
    const QList<QMessageBox *> boxes = parent->findChildren<QMessageBox *>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

QString progress(const IPSetupDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("progressLabel"))->text();
}

// Type, serial number and MAC address must all be set, or Apply ends in one of the error boxes
// listed in inputChecks_data(). The values match what Device::reply() answers with.
void fillTarget(IPSetupDialog &dialog)
{
    dialog.deviceType = SICP::Msq220;
    dialog.serialNumber = 4711;
    dialog.macAddress = kMac;
    dialog.deviceName = QStringLiteral("Lab RGA");
}

QLineEdit *edit(QWidget &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(name));
}

void apply(IPSetupDialog &dialog)
{
    // Goes through the real button; click() on a disabled button does nothing, so a test would
    // notice if Apply were not available.
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Apply)->click();
}

} // namespace

class TestNetworkSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void ipSetupForm();
    void inputChecks_data();
    void inputChecks();
    void staticAcknowledgement_data();
    void staticAcknowledgement();
    void dhcpPollsUntilSuccess();
    void dhcpFailureEndsInTimeout();
    void networkTableAgainstResponder();
    void tableRows_data();
    void tableRows();
    void searchRefillsFromTheTop();
    void localComputerBox();
    void setupHandsOverTheRow();
    void modifyHandsOverTheAdapter();
};

void TestNetworkSetup::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    // A fixed address and mask keep the results independent of the computer the test runs on.
    SicpComm::setSubnetProvider([] { return QStringList {QStringLiteral("192.168.1.5/255.255.255.0")}; });
    NetworkSetupDialog::setAdapterTextsProvider(
        [] { return QStringList {QStringLiteral("192.168.1.5 / 255.255.255.0 / 192.168.1.1")}; });
}

void TestNetworkSetup::cleanup()
{
    // IPSetupDialog sets an override cursor while it waits for the device. The test's dialogs are
    // destroyed by now, so a cursor left here means that a wait was not ended properly. Checked
    // after every data row too.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestNetworkSetup::ipSetupForm()
{
    IPSetupDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("IP Setup"));
    auto *dhcp = dialog.findChild<QRadioButton *>(QStringLiteral("dhcpRadioButton"));
    auto *fixed = dialog.findChild<QRadioButton *>(QStringLiteral("staticIpRadioButton"));
    auto *group = dialog.findChild<QGroupBox *>(QStringLiteral("staticIpGroupBox"));
    auto *reset = dialog.findChild<QCheckBox *>(QStringLiteral("resetCredsCheckBox"));
    QVERIFY(fixed->isChecked());
    QVERIFY(group->isEnabled());
    QVERIFY(reset->isEnabled());
    QVERIFY(progress(dialog).isEmpty());
    // The dialog itself is not shown, so isVisible() would be false for any child. isHidden()
    // tells whether this box was hidden on purpose.
    QVERIFY(dialog.findChild<QGroupBox *>(QStringLiteral("devSettingsGroupBox"))->isHidden());
    QCOMPARE(edit(dialog, "ipEdit")->placeholderText(), QStringLiteral("192.168.177.129"));

    // Ticked before switching to DHCP, to show that the switch clears the box as well as disabling
    // it.
    reset->setChecked(true);
    dhcp->setChecked(true);
    QVERIFY(!group->isEnabled());
    QVERIFY(!reset->isEnabled());
    QVERIFY(!reset->isChecked());
    fixed->setChecked(true);
    QVERIFY(group->isEnabled());
    QVERIFY(reset->isEnabled());
}

void TestNetworkSetup::inputChecks_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("message");

    // Each row repairs one more field and leaves those after it bad, so the message must name the
    // first bad one. The rows together fix the order: address, mask, gateway, device type, serial
    // number, MAC address.
    QTest::newRow("address first") << "192.168" << "255" << "1." << 0 << 0 << "" << "Invalid IP address";
    QTest::newRow("then the mask") << "192.168.1.20" << "255" << "1." << 0 << 0 << "" << "Invalid subnet mask";
    QTest::newRow("then the gateway") << "192.168.1.20" << "255.255.255.0" << "1." << 0 << 0 << ""
                                      << "Invalid gateway address";
    QTest::newRow("then the device") << "192.168.1.20" << "255.255.255.0" << "192.168.1.1" << 0 << 0 << ""
                                     << "Unknown device";
    QTest::newRow("then the serial number") << "192.168.1.20" << "255.255.255.0" << "192.168.1.1" << 16 << 0
                                            << "" << "Invalid serial number";
    QTest::newRow("then the MAC") << "192.168.1.20" << "255.255.255.0" << "192.168.1.1" << 16 << 5 << ""
                                  << "Invalid MAC address";
}

void TestNetworkSetup::inputChecks()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    Device device;
    IPSetupDialog dialog;
    dialog.setIpAddress(ip);
    dialog.setSubnetMask(mask);
    dialog.setGateway(gateway);
    QFETCH(int, type);
    QFETCH(int, serial);
    QFETCH(QString, mac);
    dialog.deviceType = quint16(type);
    dialog.serialNumber = serial;
    dialog.macAddress = mac;
    // The error box is there as soon as the click returns, so no wait is needed, and the box does
    // not block the caller.
    apply(dialog);
    QMessageBox *box = messageBox(&dialog);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QTEST(box->text(), "message");
    // Refused input must not reach the network, and the empty progress text shows that the dialog
    // never got as far as "Applying...".
    QVERIFY(device.quiet());
    QVERIFY(progress(dialog).isEmpty());
}

void TestNetworkSetup::staticAcknowledgement_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("success") << "192.168.1.20" << "192.168.1.20" << 0 << "Static IP is successfully set.";
    // The entered and the answered address differ as text but name the same host, so they must be
    // compared as decimal groups: 001 is 1 and 020 is 20.
    QTest::newRow("leading zeros") << "192.168.001.020" << "192.168.1.20" << 0 << "Static IP is successfully set.";
    QTest::newRow("out of subnet") << "10.0.1.2" << "10.0.1.2" << 0 << "Static IP is successfully set.";
    QTest::newRow("conflict") << "192.168.1.20" << "192.168.1.20" << 32 << "IP conflict!!";
    // An unlisted status ends the wait but leaves the progress text as it was.
    QTest::newRow("other status") << "192.168.1.20" << "192.168.1.20" << 1 << "Applying...";
    QTest::newRow("mismatch") << "192.168.1.20" << "192.168.1.99" << 0 << "Failed to set 192.168.1.20";
}

void TestNetworkSetup::staticAcknowledgement()
{
    QFETCH(QString, entered);
    QFETCH(QString, answered);
    QFETCH(int, status);
    Device device;
    IPSetupDialog dialog;
    // The scale shortens the dialog's own times: 1.8 s at 0.02 means a full wait of 90 s.
    dialog.setTimeScale(0.02); // 1.8 s
    fillTarget(dialog);
    dialog.setIpAddress(entered);
    dialog.setSubnetMask(QStringLiteral("255.255.255.0"));
    dialog.setGateway(QStringLiteral("192.168.1.1"));
    dialog.findChild<QCheckBox *>(QStringLiteral("resetCredsCheckBox"))->setChecked(true);
    apply(dialog);
    QCOMPARE(progress(dialog), QStringLiteral("Applying..."));
    // Text and cursor change within the click, before any reply can be handled.
    QVERIFY(QApplication::overrideCursor());
    // Also records the program's port, without which the replies below would have nowhere to go.
    const QByteArray request = device.next();
    QCOMPARE(request.size(), 100);
    QCOMPARE(request.mid(8, 2), QByteArray("\0\3", 2));
    QCOMPARE(request.mid(60, 4), QByteArray("\1\1\1\xff", 4));
    // The name starts at byte 22 and is closed by a zero byte: seven letters and the terminator
    // make the eight bytes compared.
    QCOMPARE(request.mid(22, 8), QByteArray("Lab RGA\0", 8));

    // Another device's reply changes nothing.
    device.reply(QStringLiteral("00:1a:2b:3c:4d:5f"), answered, quint16(status));
    // A reply that must have no effect gives nothing to wait for, so the test lets events run for
    // a moment and looks again.
    QTest::qWait(100);
    QCOMPARE(progress(dialog), QStringLiteral("Applying..."));
    device.reply(kMac, answered, quint16(status));
    // The cursor and not the text is watched, because the "other status" row keeps the text
    // "Applying..." even after the reply is handled.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 10000);
    QTEST(progress(dialog), "text");
    // The time-out was stopped.
    QTest::qWait(2000);
    QVERIFY(!messageBox(&dialog));
}

void TestNetworkSetup::dhcpPollsUntilSuccess()
{
    Device device;
    IPSetupDialog dialog;
    dialog.setTimeScale(0.05); // 4.5 s, polls every 50 ms
    fillTarget(dialog);
    // Would be refused as a static address; with DHCP chosen it must not matter.
    dialog.setIpAddress(QStringLiteral("1.2"));
    dialog.findChild<QRadioButton *>(QStringLiteral("dhcpRadioButton"))->setChecked(true);
    apply(dialog);
    QVERIFY(!messageBox(&dialog)); // the static texts are not checked
    const QByteArray request = device.next();
    // The DHCP request has 0 and 4 here, where the static one above has 0 and 3.
    QCOMPARE(request.mid(8, 2), QByteArray("\0\4", 2));
    QCOMPARE(request.mid(38, 4), QByteArray("\1\2\0\0", 4));
    QCOMPARE(request.mid(60, 4), QByteArray("\xff\0\0\0", 4));

    device.reply(kMac, QStringLiteral("0.0.0.0"), 4);
    QTRY_COMPARE_WITH_TIMEOUT(progress(dialog), QStringLiteral("DHCP is in progress..."), 10000);
    // One search a poll interval later.
    QCOMPARE(device.next(), SICP::SicpDatagram::searchRequest().toBytes());
    // Still in progress, so the dialog has to search again instead of stopping after one answer.
    device.reply(kMac, QStringLiteral("0.0.0.0"), 4);
    QCOMPARE(device.next(), SICP::SicpDatagram::searchRequest().toBytes());
    // Status 12 is 8 plus 4. The 4 alone meant in progress; with the 8 added the address counts as
    // obtained, and address, mask and gateway are copied from the reply into the edits.
    device.reply(kMac, QStringLiteral("192.168.1.33"), 12);
    QTRY_COMPARE_WITH_TIMEOUT(progress(dialog), QStringLiteral("DHCP is successful."), 10000);
    QCOMPARE(edit(dialog, "ipEdit")->text(), QStringLiteral("192.168.1.33"));
    QCOMPARE(edit(dialog, "subnetEdit")->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(edit(dialog, "gatewayEdit")->text(), QStringLiteral("192.168.1.1"));
    QVERIFY(!QApplication::overrideCursor());
    // Six poll intervals of 50 ms without a datagram show that the polling has stopped.
    QVERIFY(device.quiet(300)); // no more polling
}

void TestNetworkSetup::dhcpFailureEndsInTimeout()
{
    Device device;
    IPSetupDialog dialog;
    dialog.setTimeScale(0.03); // 2.7 s
    fillTarget(dialog);
    dialog.findChild<QRadioButton *>(QStringLiteral("dhcpRadioButton"))->setChecked(true);
    apply(dialog);
    // The request's content is of no interest here, but it must be taken so that reply() knows the
    // port.
    device.next();
    // Status 20 changes the text but does not end the wait: the cursor stays until the scaled 2.7
    // s run out and the time-out box appears.
    device.reply(kMac, QStringLiteral("0.0.0.0"), 20);
    QTRY_COMPARE_WITH_TIMEOUT(progress(dialog), QStringLiteral("DHCP failed!"), 10000);
    QVERIFY(QApplication::overrideCursor()); // still waiting
    QTRY_VERIFY_WITH_TIMEOUT(messageBox(&dialog), 10000);
    QMessageBox *box = messageBox(&dialog);
    QCOMPARE(box->windowTitle(), QStringLiteral("Timeout"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->text(), QStringLiteral("No acknowledgements is received from the device. Please try again later."));
    QVERIFY(!QApplication::overrideCursor());
}

void TestNetworkSetup::networkTableAgainstResponder()
{
    // Declared before the dialog, so it is there when the dialog searches on opening and is
    // destroyed after it.
    sim::RgaUdpSimulator responder(QHostAddress::LocalHost, 0);
    QVERIFY(responder.port() != 0);
    SicpComm::setDestination(QHostAddress::LocalHost, responder.port());
    NetworkSetupDialog dialog(nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("RGA/QRN Ethernet Setup Tools"));
    QTableWidget *table = dialog.table();
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, 10000);
    // Time for a second answer to show up as an extra row.
    QTest::qWait(200);
    QCOMPARE(table->rowCount(), 1);
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(0, column)->text();
    // One text per column, so the list has to follow the table's column order. Nothing can be done
    // with such a device, and all three buttons stay disabled even with its row selected.
    QCOMPARE(texts, (QStringList {"", "0", "00:00:00:00:00:00", "0.0.0.0", "0.0.0.0", "0.0.0.0", "Out of Subnet",
                                  "Unknown", ""}));
    table->selectRow(0);
    for (const char *name : {"setupButton", "modifyButton", "testButton"})
        QVERIFY2(!dialog.findChild<QPushButton *>(QLatin1String(name))->isEnabled(), name);

    // Runs only when SCREENSHOT_DIR is set. It adds a device that is ready for set-up by calling
    // the signal directly, and the pauses let the windows paint before they are grabbed.
    if (qEnvironmentVariableIsSet("SCREENSHOT_DIR")) {
        table->clearSelection();
        dialog.sicpComm()->rgaClassFound([] {
            SICP::SicpParameters ready;
            ready.deviceType = SICP::Qrn;
            ready.serialNumber = 30125;
            ready.deviceName = QStringLiteral("Adapter");
            ready.macAddress = kMac;
            ready.ipAddress = QStringLiteral("0.0.0.0");
            ready.status = SICP::StatusReadyForSetup;
            ready.firmwareVersion = QStringLiteral("1.07");
            return ready;
        }());
        QTest::qWait(300);
        dialog.grab().save(qEnvironmentVariable("SCREENSHOT_DIR") + QStringLiteral("/networksetup.png"));
        IPSetupDialog setup;
        setup.show();
        QTest::qWait(300);
        setup.grab().save(qEnvironmentVariable("SCREENSHOT_DIR") + QStringLiteral("/ipsetup.png"));
    }
}

void TestNetworkSetup::tableRows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("setup");
    QTest::addColumn<bool>("modifyAndTest");

    QTest::newRow("available") << 0 << "Available" << false << false << true;
    QTest::newRow("DHCP obtained") << 8 << "Available (DHCP)" << false << false << true;
    // The status is made of bits: 12 is 8 plus 4, and the obtained address wins over the running
    // request.
    QTest::newRow("DHCP running and obtained") << 12 << "Available (DHCP)" << false << false << true;
    QTest::newRow("DHCP running") << 4 << "DHCP Running" << false << false << false;
    QTest::newRow("occupied") << 1 << "Occupied" << false << false << false;
    QTest::newRow("ready for setup") << 2 << "Ready for Setup" << true << true << false;
    // 3 is 2 plus 1; ready for set-up wins over occupied, in the text and in the buttons alike.
    QTest::newRow("ready and occupied") << 3 << "Ready for Setup" << true << true << false;
    QTest::newRow("out of subnet") << 0x4000 << "Out of Subnet" << false << false << false;
}

void TestNetworkSetup::tableRows()
{
    QFETCH(int, status);
    NetworkSetupDialog dialog(nullptr);
    SICP::SicpParameters found;
    found.deviceType = SICP::Csq120;
    found.serialNumber = 812;
    found.deviceName = QStringLiteral("Cell 4");
    found.macAddress = kMac;
    found.ipAddress = QStringLiteral("192.168.1.40");
    found.subnetMask = QStringLiteral("255.255.255.0");
    found.gateway = QStringLiteral("192.168.1.1");
    found.firmwareVersion = QStringLiteral("2.01");
    found.status = quint16(status);
    // Emitting the signal fills the row at once. No events are processed before the count is
    // taken, so an answer from the network could not add a row.
    Q_EMIT dialog.sicpComm()->rgaClassFound(found);
    QTableWidget *table = dialog.table();
    QCOMPARE(table->rowCount(), 1);
    QTEST(table->item(0, NetworkSetupDialog::StatusColumn)->text(), "text");
    // The raw number is kept beside the text, so the status can be read back without parsing what
    // the cell displays.
    QCOMPARE(table->item(0, NetworkSetupDialog::StatusColumn)->data(NetworkSetupDialog::StatusRole).toInt(), status);
    QCOMPARE(table->item(0, NetworkSetupDialog::SerialColumn)->data(NetworkSetupDialog::SerialRole).toInt(), 812);
    QCOMPARE(table->item(0, NetworkSetupDialog::DeviceColumn)->text(), QStringLiteral("CSQ120"));
    QCOMPARE(table->item(0, NetworkSetupDialog::DeviceColumn)->data(NetworkSetupDialog::DeviceTypeRole).toInt(), 64);
    QCOMPARE(table->item(0, NetworkSetupDialog::FirmwareColumn)->text(), QStringLiteral("2.01"));
    QCOMPARE(table->item(0, NetworkSetupDialog::NameColumn)->textAlignment(), int(Qt::AlignCenter));
    QFETCH(bool, bold);
    // Bold applies to the whole row, not just to the status cell.
    for (int column = 0; column < table->columnCount(); ++column)
        QCOMPARE(table->item(0, column)->font().bold(), bold);

    table->selectRow(0);
    QTEST(dialog.findChild<QPushButton *>(QStringLiteral("setupButton"))->isEnabled(), "setup");
    QTEST(dialog.findChild<QPushButton *>(QStringLiteral("modifyButton"))->isEnabled(), "modifyAndTest");
    QTEST(dialog.findChild<QPushButton *>(QStringLiteral("testButton"))->isEnabled(), "modifyAndTest");
}

void TestNetworkSetup::searchRefillsFromTheTop()
{
    NetworkSetupDialog dialog(nullptr);
    SICP::SicpParameters found;
    for (int i = 0; i < 3; ++i) {
        found.macAddress = QStringLiteral("00:00:00:00:00:0%1").arg(i);
        found.serialNumber = i + 1;
        found.status = SICP::StatusReadyForSetup;
        Q_EMIT dialog.sicpComm()->rgaClassFound(found);
    }
    // A device answering twice fills two rows.
    Q_EMIT dialog.sicpComm()->rgaClassFound(found);
    QTableWidget *table = dialog.table();
    QCOMPARE(table->rowCount(), 4);
    table->selectRow(1);
    auto *setup = dialog.findChild<QPushButton *>(QStringLiteral("setupButton"));
    QVERIFY(setup->isEnabled());

    // A new search clears the selection and the cells but keeps the four rows, and answers then
    // fill them from row 0 down. Rows not reached yet have no items at all, hence the null checks
    // at the end.
    dialog.search();
    QVERIFY(!setup->isEnabled());
    QCOMPARE(table->rowCount(), 4);
    found.macAddress = kMac;
    found.status = 0;
    Q_EMIT dialog.sicpComm()->rgaClassFound(found);
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(0, NetworkSetupDialog::MacColumn)->text(), kMac);
    // Row 0 was bold before the search; the refilled cell must not inherit that.
    QCOMPARE(table->item(0, NetworkSetupDialog::MacColumn)->font().bold(), false);
    for (int row = 1; row < 4; ++row)
        QVERIFY(!table->item(row, NetworkSetupDialog::MacColumn));
}

void TestNetworkSetup::localComputerBox()
{
    {
        NetworkSetupDialog dialog(nullptr);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("localInfo"))->text(),
                 QStringLiteral("IP Address / Subnet Mask / Gateway\n192.168.1.5 / 255.255.255.0 / 192.168.1.1"));
    }
    // Set before the second dialog is created, as its label is checked straight after
    // construction. An empty list gives "N/A" instead of the heading and lines. The usual provider
    // is put back for the tests that follow.
    NetworkSetupDialog::setAdapterTextsProvider([] { return QStringList(); });
    NetworkSetupDialog dialog(nullptr);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("localInfo"))->text(), QStringLiteral("N/A"));
    NetworkSetupDialog::setAdapterTextsProvider(
        [] { return QStringList {QStringLiteral("192.168.1.5 / 255.255.255.0 / 192.168.1.1")}; });
}

void TestNetworkSetup::setupHandsOverTheRow()
{
    Device device;
    NetworkSetupDialog dialog(nullptr);
    // Takes the search sent on opening, so that the one read at the end can only come from after
    // the set-up dialog closed.
    QCOMPARE(device.next(), SICP::SicpDatagram::searchRequest().toBytes());
    SICP::SicpParameters found;
    found.deviceType = SICP::Qrn;
    found.serialNumber = 30125;
    found.deviceName = QStringLiteral("Adapter");
    found.macAddress = kMac;
    found.ipAddress = QStringLiteral("0.0.0.0");
    found.subnetMask = QStringLiteral("255.255.0.0");
    found.gateway = QStringLiteral("10.0.0.1");
    found.status = SICP::StatusReadyForSetup;
    Q_EMIT dialog.sicpComm()->rgaClassFound(found);
    dialog.table()->selectRow(0);

    QStringList handed;
    // The runner takes the place of running the dialog modally, so its fields can be read without
    // a user. Other dialogs still run as usual, and the result given back is that of a cancelled
    // dialog.
    Prompts::setDialogRunner([&](QDialog *shown) {
        auto *setup = qobject_cast<IPSetupDialog *>(shown);
        if (!setup)
            return shown->exec();
        handed << QString::number(setup->deviceType) << QString::number(setup->serialNumber)
               << setup->macAddress << setup->deviceName << edit(*setup, "ipEdit")->text()
               << edit(*setup, "subnetEdit")->text() << edit(*setup, "gatewayEdit")->text();
        return int(QDialog::Rejected);
    });
    dialog.findChild<QPushButton *>(QStringLiteral("setupButton"))->click();
    // The runner refers to local variables of this test and must be removed before they go out of
    // scope.
    Prompts::setDialogRunner({});
    QCOMPARE(handed, (QStringList {"4", "30125", kMac, "Adapter", "...", "255.255.0.0", "10.0.0.1"}));
    // Searched again at once.
    QVERIFY(!dialog.table()->item(0, NetworkSetupDialog::MacColumn));
    QCOMPARE(device.next(), SICP::SicpDatagram::searchRequest().toBytes());
}

void TestNetworkSetup::modifyHandsOverTheAdapter()
{
    Device device;
    NetworkSetupDialog dialog(nullptr);
    QCOMPARE(device.next(), SICP::SicpDatagram::searchRequest().toBytes());
    SICP::SicpParameters found;
    found.deviceType = SICP::Qrn;
    found.serialNumber = 30125;
    found.macAddress = kMac;
    found.ipAddress = QStringLiteral("192.168.1.10");
    found.status = 0;
    Q_EMIT dialog.sicpComm()->rgaClassFound(found);
    dialog.table()->selectRow(0);

    QStringList handed;
    // Here the title is read as well, since it carries the address of the selected row.
    Prompts::setDialogRunner([&](QDialog *shown) {
        auto *modify = qobject_cast<RemoteModifyDialog *>(shown);
        if (!modify)
            return shown->exec();
        handed << modify->windowTitle() << QString::number(modify->deviceType);
        return int(QDialog::Rejected);
    });
    dialog.findChild<QPushButton *>(QStringLiteral("modifyButton"))->click();
    Prompts::setDialogRunner({});
    QCOMPARE(handed, (QStringList {"Modify Login (192.168.1.10)", "4"}));
    // Searched again a second later.
    QVERIFY(dialog.table()->item(0, NetworkSetupDialog::MacColumn));
    QCOMPARE(device.next(20000), SICP::SicpDatagram::searchRequest().toBytes());
}

// The generated moc source is included after the class because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_MAIN(TestNetworkSetup)
#include "tst_networksetup.moc"
