// The network dialogs against the simulator program on the instrument port:
// the HYV network set-up reads, checks and sends through a real analyzer
// session and closes when the analyzer fails or goes away; the connection
// test reports a refused login.
// Under Xvfb, NETWORK_DIALOG_SHOTS=<folder> keeps a picture of each dialog.
#include "ConnectionTestOutput.h"

#include "common/QuietMessages.h"
#include "common/SimulatorProcess.h"
#include "common/WidgetShots.h"
#include "connections/ConnectionTestDialog.h"
#include "connections/HyvIpSetupDialog.h"
#include "core/LinkCodes.h"
#include "foundation/EnumTexts.h"
#include "hyv/HyvDevice.h"
#include "scan/DeviceProxy.h"
#include "simulator/RgaSimulator.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Edits = QList<QPair<QString, QString>>; // edit object name, typed text

const char kShots[] = "NETWORK_DIALOG_SHOTS";
// The order matters: fieldTexts() returns the texts in it, and the list of reported values in the
// set-up test is compared with them position by position.
const QStringList kFieldEdits{"ipEdit", "subnetEdit", "gatewayEdit", "usernameEdit",
                              "passwordEdit"};

// An edit not yet filled gives an empty string, which equals QString(). Waiting until the list no
// longer contains QString() therefore means waiting for all five replies.
QStringList fieldTexts(QDialog &dialog)
{
    QStringList texts;
    for (const QString &name : kFieldEdits)
        texts << dialog.findChild<QLineEdit *>(name)->text();
    return texts;
}

// As the user types: the edit's textEdited follows.
void type(QDialog &dialog, const Edits &edits)
{
    // The pairs are typed in the order written, since this is a list and not a map.
    for (const auto &[name, text] : edits) {
        auto *edit = dialog.findChild<QLineEdit *>(name);
        edit->selectAll();
        edit->insert(text);
    }
}

QByteArrayList sentLines(const QSignalSpy &sent)
{
    QByteArrayList lines;
    for (const QList<QVariant> &arguments : sent)
        lines << arguments.at(0).toByteArray();
    return lines;
}

// The network set commands among the sent lines, by mnemonic.
QStringList networkSets(const QSignalSpy &sent)
{
    QStringList mnemonics;
    for (const QByteArray &line : sentLines(sent)) {
        if (line.startsWith("ZP") && line.size() > 4 && line.at(4) == ' ')
            mnemonics << QString::fromLatin1(line.left(4));
    }
    return mnemonics;
}

} // namespace

// Each test starts the simulator program it needs and keeps it in m_echolab, while the DeviceProxy
// is a local of the test. The proxy is thus gone before cleanup() ends the program, unless a test
// ends it earlier to break the link.
class TestNetworkDialogsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void hyvSetUpReadsChecksAndSends();
    void hyvSetUpClosesOnSeriousErrorOrLostLink();
    void connectionTestWrongPassword_data();
    void connectionTestWrongPassword();

private:
    bool connectHyv(DeviceProxy &proxy);

    std::unique_ptr<SimulatorProcess> m_echolab;
};

void TestNetworkDialogsEndToEnd::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestNetworkDialogsEndToEnd::cleanup()
{
    // A failed check returns from the test function at once, so the recent messages are printed
    // and the simulator is ended here, where control arrives after every test and data row.
    // Resetting an empty pointer does nothing.
    if (QTest::currentTestFailed())
        printRecentMessages();
    m_echolab.reset();
}

bool TestNetworkDialogsEndToEnd::connectHyv(DeviceProxy &proxy)
{
    // Watching starts before the connection does, so the first status cannot slip by. The port is
    // fixed, so one simulator must have gone before the next can listen on it.
    QSignalSpy status(&proxy, &DeviceManager::hyvFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::hyvLoginName),
                     QString::fromLatin1(sim::echolab::hyvLoginPassword()),
                     QStringLiteral("127.0.0.1"), 818, SW::CommDevice_HYV);
    return QTest::qWaitFor([&] { return !status.isEmpty(); }, 30000);
}

void TestNetworkDialogsEndToEnd::hyvSetUpReadsChecksAndSends()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH),
                                    QStringLiteral("--hyv"));
    DeviceProxy proxy;
    QVERIFY(connectHyv(proxy));
    // In place before the dialog opens, as its queries are checked below.
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    HyvIpSetupDialog dialog(&proxy);
    dialog.show();
    const QStringList reported{QString::fromLatin1(sim::echolab::defaultIpAddress),
                               QString::fromLatin1(sim::echolab::defaultNetmask),
                               QString::fromLatin1(sim::echolab::defaultGateway),
                               QString::fromLatin1(sim::echolab::hyvLoginName),
                               QString::fromLatin1(sim::echolab::hyvLoginPassword())};
    // All five texts are compared together until they match, so the order in which the replies
    // arrive does not matter.
    QTRY_COMPARE_WITH_TIMEOUT(fieldTexts(dialog), reported, 20000);
    for (const QByteArray query : {"ZPIP?", "ZPSM?", "ZPGW?", "ZPNM?", "ZPPW?"})
        QVERIFY2(sentLines(sent).contains(query), query.constData());
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(keepWidgetShot(kShots, &dialog, QStringLiteral("hyv-network-setup.png")));

    // The addresses are checked in order; each refusal keeps the dialog open.
    const QList<QPair<Edits, QString>> refusals{
        {{{"ipEdit", "192.168.1.1000"}, {"subnetEdit", "255.255.x.0"}, {"gatewayEdit", ""}},
         "Invalid IP address."},
        {{{"ipEdit", reported.at(0)}}, "Invalid subnet mask."},
        {{{"subnetEdit", reported.at(1)}}, "Invalid default gateway."}};
    // Each step repairs one field and leaves the others as they stand. First all three are bad and
    // the address is reported; with the address restored the mask is reported, then the empty
    // gateway.
    for (const auto &[edits, message] : refusals) {
        type(dialog, edits);
        dialog.save();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QMessageBox *>(), 10000);
        auto *box = dialog.findChild<QMessageBox *>();
        QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
        QCOMPARE(box->text(), message);
        // Without this, the search in the next round could find the old box and read its text
        // instead of the new one.
        delete box;
        QVERIFY(dialog.isVisible());
    }
    QCOMPARE(networkSets(sent), QStringList{});

    // The gateway retyped differently and a new password: only those two go out.
    type(dialog, {{"gatewayEdit", "10.0.0.254"}, {"passwordEdit", "n3w-secret"}});
    // Address and mask were put back to the reported values by the refusal steps, so they count as
    // unchanged. The gateway was still empty from the first step until it was typed just now.
    dialog.save();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The parentheses keep the comma inside the braces from being read as a separator of macro
    // arguments.
    QTRY_COMPARE_WITH_TIMEOUT(networkSets(sent), (QStringList{"ZPGW", "ZPPW"}), 10000);
    QVERIFY(sentLines(sent).contains("ZPGW 10.0.0.254"));
    // Room for a stray command to show.
    QTest::qWait(300);
    QCOMPARE(networkSets(sent), (QStringList{"ZPGW", "ZPPW"}));
}

void TestNetworkDialogsEndToEnd::hyvSetUpClosesOnSeriousErrorOrLostLink()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH),
                                    QStringLiteral("--hyv"));
    DeviceProxy proxy;
    QVERIFY(connectHyv(proxy));
    {
        HyvIpSetupDialog dialog(&proxy);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!fieldTexts(dialog).contains(QString()), 20000);
        // A name the analyzer refuses as a parameter: a minor error, the dialog stays.
        QSignalSpy errors(&proxy, &DeviceManager::error);
        // Sent past the dialog, straight through the proxy. It has the form of a set command, so
        // networkSets() would count it; the spy used for the lost link is created later for that
        // reason.
        proxy.sendTerminalCommand("ZPNM operator");
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(errors.cbegin(), errors.cend(),
                                             [](const QList<QVariant> &a) {
                                                 return a.at(0).toInt() == LinkError::HyvError;
                                             }),
                                 20000);
        // Leaves time for the dialog to react to the error before it is found still open.
        QTest::qWait(100);
        QVERIFY(dialog.isVisible());
        // A hardware fault as the driver reports it ends the set-up.
        auto *hyv = proxy.findChild<HyvDevice *>();
        QVERIFY(hyv);
        // Emitted on the driver object inside the proxy, so the error has to travel through the
        // proxy to reach the dialog. The wait allows for delivery by the event loop.
        Q_EMIT hyv->error(LinkError::HyvError, QStringLiteral("61"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    HyvIpSetupDialog dialog(&proxy);
    dialog.show();
    // The second dialog fills over the same session, which shows that the emitted error closed
    // only the first dialog and not the link.
    QTRY_VERIFY_WITH_TIMEOUT(!fieldTexts(dialog).contains(QString()), 20000);
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    m_echolab.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30000);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Being closed by a lost link must not save anything.
    QCOMPARE(networkSets(sent), QStringList{});
}

void TestNetworkDialogsEndToEnd::connectionTestWrongPassword_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("type");
    // The user name fits the simulated device in both rows, so the password typed in the test is
    // the only thing wrong. The type number picks the device name expected in the error text.
    QTest::newRow("series Z20 RGA") << QStringList{} << QString::fromLatin1(sim::echolab::rgaLoginName)
                                    << 32;
    QTest::newRow("HYV analyzer") << QStringList{"--hyv"}
                                  << QString::fromLatin1(sim::echolab::hyvLoginName) << 1;
}

void TestNetworkDialogsEndToEnd::connectionTestWrongPassword()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, userName);
    QFETCH(int, type);
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH), arguments);
    DeviceProxy proxy;
    ConnectionTestDialog dialog(&proxy);
    dialog.setTargetAddress(QStringLiteral("127.0.0.1"));
    dialog.setDeviceInfo(QStringLiteral("%1, Name: Virtual, S/N: 99999").arg(sicpDeviceTypeName(qint16(type))));
    dialog.deviceType = quint16(type);
    dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(userName);
    dialog.findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->setText(QStringLiteral("guess"));
    dialog.show();
    connectionTestButton(dialog)->click();
    const QStringList expected
        = kConnectionTestStart
          + QStringList{"red: " + errorText(LinkError::LoginRefused, sicpDeviceTypeName(qint16(type)))};
    // First the number of lines, then the button's return to "Run Test" marks the end of the run.
    // The texts are compared only after a further pause, so an extra line would make the lists
    // differ.
    QTRY_COMPARE_WITH_TIMEOUT(connectionTestOutput(dialog).size(), expected.size(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(connectionTestButton(dialog)->text(), QStringLiteral("Run Test"), 10000);
    // Room for a late line (a closing or a second error) to show.
    QTest::qWait(500);
    QCOMPARE(connectionTestOutput(dialog), expected);
    QVERIFY(!proxy.isQrnConnected());
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The type number keeps the pictures of the two rows apart: connection-test-refused-32.png and
    // connection-test-refused-1.png.
    QVERIFY(keepWidgetShot(kShots, &dialog,
                           QStringLiteral("connection-test-refused-%1.png").arg(type)));
}

QTEST_MAIN(TestNetworkDialogsEndToEnd)
#include "tst_networkdialogsendtoend.moc"
