/*
 * Runs ConnectionTestDialog against a scripted device on a loopback port and compares the coloured
 * lines it prints, the button's caption and the state of the link. A test builds the device, a
 * DeviceProxy and the dialog, then startTest fills in the fields and clicks the button. The device
 * speaks first, so a login moves on only after greet sends the name prompt. From there the
 * responder answers line by line, and the RGA queries it received are counted as a check apart
 * from the printed text.
 */
#include "ConnectionTestOutput.h"

#include "common/ScriptedPeer.h"
#include "common/WidgetShots.h"
#include "connections/ConnectionTestDialog.h"
#include "core/LinkCodes.h"
#include "foundation/EnumTexts.h"
#include "scan/DeviceProxy.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QByteArray kAdapterId = "KVB_QRN,S/N:4711,V.1.02";
const QByteArray kRgaId = "KVBMSQ320VER0.00SN99999";

// A device on a loopback port: the text login, then answers to the link's
// identification, the adapter's own queries and the RGA identification.
class ScriptedDevice
{
public:
    // The responder captures this, so the object has to stay where it was built for as long as the
    // peer can call it.
    explicit ScriptedDevice(QByteArray deviceId, QByteArrayList rgaIds = {kRgaId})
        : m_deviceId(std::move(deviceId))
        , m_rgaIds(std::move(rgaIds))
    {
        peer.setResponder([this](const QByteArray &line) -> QByteArray {
            // Login goes by the order of lines, not their content: the first line counts as the
            // user name, whatever it says, and the second as the password.
            if (m_step == 0) {
                ++m_step;
                return "\n\rPassword: ";
            }
            if (m_step == 1) {
                ++m_step;
                return line == "s3cret" ? QByteArray("\n\r\n\rWelcome to the device \n\r\n\r")
                                        : QByteArray("\n\rBye\n\r");
            }
            if (line == "ZQID?")
                return m_deviceId + '\r';
            if (line == "id?") {
                // An empty list leaves the query without an ID, which keeps a test run waiting for
                // its answer.
                if (m_rgaIds.isEmpty())
                    return {};
                return (m_rgaIds.size() > 1 ? m_rgaIds.takeFirst() : m_rgaIds.first()) + '\r';
            }
            return "x\r";
        });
    }

    // Sends the name prompt once the dialog has connected, or gives up after 10 seconds. Being
    // separate from startTest, it lets a test act while the connection stands but the login has
    // not begun.
    bool greet()
    {
        if (!QTest::qWaitFor([this] { return peer.connected(); }, 10000))
            return false;
        peer.send("\n\rName: ");
        return true;
    }

    int idQueries() const { return int(peer.received.count("id?\r")); }

    ScriptedPeer peer;

private:
    QByteArray m_deviceId;
    QByteArrayList m_rgaIds;
    // 0 while the user name is awaited, 1 for the password, 2 once queries are answered. It never
    // goes back, so a device serves a single login.
    int m_step = 0;
};

// Clicks and returns without waiting for the login; the caller goes on with greet. The fields are
// found by object name, so renaming them in the dialog breaks this lookup.
void startTest(ConnectionTestDialog &dialog, ScriptedDevice &device, quint16 type,
               const QString &password = QStringLiteral("s3cret"))
{
    dialog.setTargetAddress(QStringLiteral("127.0.0.1"));
    dialog.setPort(device.peer.port());
    dialog.deviceType = type;
    dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(QStringLiteral("vumpt"));
    dialog.findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->setText(password);
    dialog.show();
    connectionTestButton(dialog)->click();
}

} // namespace

class TestConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void targetAddress();
    void runsTheTest_data();
    void runsTheTest();
    void stopEndsALoginStillUnderWay();
    void refusesUnfitLogin_data();
    void refusesUnfitLogin();
    void closingClosesTheLink();
};

void TestConnectionTest::targetAddress()
{
    DeviceProxy proxy;
    ConnectionTestDialog empty(&proxy);
    empty.setTargetAddress(QString());
    QVERIFY(!connectionTestButton(empty)->isEnabled());
    QCOMPARE(empty.windowTitle(), QStringLiteral("Connection Test"));
    ConnectionTestDialog dialog(&proxy);
    dialog.setTargetAddress(QStringLiteral("192.168.1.10"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connection Test (192.168.1.10)"));
    QVERIFY(connectionTestButton(dialog)->isEnabled());
}

// Each row holds the complete expected output, with the colour in front of each line, and the
// number of "id?" queries the device should have seen.
void TestConnectionTest::runsTheTest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("deviceId");
    QTest::addColumn<QByteArrayList>("rgaIds");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("idQueries");

    // The common ending once a valid RGA ID arrives. "Disconnected." comes last because the dialog
    // closes the link itself when the test is over.
    const QStringList rgaFound{"black: id?", "black: " + kRgaId, "green: Successfully connected to RGA",
                               "black: Disconnected."};
    // Type 4 identifies the adapter before the RGA: four lines up to "connected to QRN" and the
    // four of rgaFound, so eight after the start lines. The type 16 rows go straight from
    // "Success" to "id?".
    QTest::newRow("adapter")
        << 4 << kAdapterId << QByteArrayList{kRgaId} << "s3cret"
        << kConnectionTestStart + QStringList{"green: Success", "black: ZQID?", "black: " + kAdapterId,
                                "green: Successfully connected to QRN"} + rgaFound
        << 1;
    // A reply is shown as it came, never read as markup.
    const QByteArray markedId = "<b>KVB_QRN</b>&amp;<br>";
    QTest::newRow("adapter ID with markup")
        << 4 << markedId << QByteArrayList{kRgaId} << "s3cret"
        << kConnectionTestStart + QStringList{"green: Success", "black: ZQID?", "black: " + markedId,
                                "green: Successfully connected to QRN"} + rgaFound
        << 1;
    QTest::newRow("series Z20 RGA")
        << 16 << QByteArray("KVB Z20 RGA") << QByteArrayList{kRgaId} << "s3cret"
        << kConnectionTestStart + QStringList{"green: Success"} + rgaFound << 1;
    // Closed at once; the closing of a login that never went further is not printed.
    QTest::newRow("HYV analyzer") << 1 << QByteArray("KVB_HYV,S/N:1,V.1") << QByteArrayList{}
                                  << "s3cret"
                                  << kConnectionTestStart + QStringList{"green: Success"}
                                  << 0;
    // Two bad answers, then a good one: repeats stop at the first valid ID.
    QTest::newRow("RGA ID after repeats")
        << 16 << QByteArray("KVB Z20 RGA") << QByteArrayList{"??", "KVB", kRgaId} << "s3cret"
        << kConnectionTestStart
               + QStringList{"green: Success", "black: id?", "black: ??", "black: id?", "black: KVB"}
               + rgaFound
        << 3;
    QStringList gaveUp = kConnectionTestStart + QStringList{"green: Success"};
    // Four attempts print a query and an answer each, so with "Success" and the two closing lines
    // this makes eleven lines after the start.
    for (int i = 0; i < 4; ++i)
        gaveUp << "black: id?" << "black: junk";
    gaveUp << "red: Failed to get a valid RGA's ID" << "black: Disconnected.";
    QTest::newRow("no valid RGA ID") << 16 << QByteArray("KVB Z20 RGA") << QByteArrayList{"junk"}
                                     << "s3cret" << gaveUp << 4;
    // The refusal text comes from errorText, so a change of wording there does not break the row.
    // No "Disconnected." line follows a refused login.
    QTest::newRow("wrong password")
        << 4 << kAdapterId << QByteArrayList{kRgaId} << "wrong"
        << kConnectionTestStart
               + QStringList{"red: "
                             + errorText(LinkError::LoginRefused, sicpDeviceTypeName(4))}
        << 0;
}

void TestConnectionTest::runsTheTest()
{
    QFETCH(int, type);
    QFETCH(QByteArray, deviceId);
    QFETCH(QByteArrayList, rgaIds);
    QFETCH(QString, password);
    QFETCH(QStringList, expected);
    QFETCH(int, idQueries);
    ScriptedDevice device(deviceId, rgaIds);
    DeviceProxy proxy;
    ConnectionTestDialog dialog(&proxy);
    startTest(dialog, device, quint16(type), password);
    // The device has not sent its name prompt yet, so the run is certain to be still under way
    // here.
    QCOMPARE(connectionTestButton(dialog)->text(), QStringLiteral("Stop"));
    QVERIFY(device.greet());
    QTRY_COMPARE_WITH_TIMEOUT(connectionTestOutput(dialog).size(), expected.size(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isQrnConnected(), 10000);
    // The line count was reached earlier; this pause gives a surplus line time to appear, and the
    // full comparison below would then fail.
    QTest::qWait(300);
    QCOMPARE(connectionTestOutput(dialog), expected);
    QCOMPARE(connectionTestButton(dialog)->text(), QStringLiteral("Run Test"));
    QCOMPARE(device.idQueries(), idQueries);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The tag becomes part of a file name: "HYV analyzer" gives connection-test-HYV-analyzer.png.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QVERIFY(keepWidgetShot("NETWORK_DIALOG_SHOTS", &dialog, QStringLiteral("connection-test-%1.png").arg(tag)));
}

void TestConnectionTest::stopEndsALoginStillUnderWay()
{
    ScriptedDevice device(kAdapterId);
    DeviceProxy proxy;
    QSignalSpy connected(&proxy, &DeviceProxy::qrnConnected);
    QSignalSpy disconnected(&proxy, &DeviceProxy::qrnDisconnected);
    ConnectionTestDialog dialog(&proxy);
    startTest(dialog, device, 4);
    QVERIFY(QTest::qWaitFor([&] { return device.peer.connected(); }, 10000));
    // The second click on the same button stops the run, before the device has asked for a name.
    connectionTestButton(dialog)->click();
    QCOMPARE(connectionTestButton(dialog)->text(), QStringLiteral("Run Test"));
    // The login finishes after the stop: the link is closed, no query follows.
    QVERIFY(device.greet());
    // The link also counts as not connected before the login, so waiting for the signal first
    // makes the next check mean a link that was opened and then closed.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isQrnConnected(), 10000);
    QTest::qWait(300);
    QCOMPARE(connectionTestOutput(dialog), kConnectionTestStart + QStringList{"black: Disconnected."});
    QCOMPARE(device.idQueries(), 0);
}

// The empty list has to be passed explicitly, since leaving it out would give the device kRgaId
// and the test would finish by itself.
void TestConnectionTest::closingClosesTheLink()
{
    // The RGA never answers, so the test is still waiting when the dialog closes.
    ScriptedDevice device(kAdapterId, {});
    DeviceProxy proxy;
    ConnectionTestDialog dialog(&proxy);
    startTest(dialog, device, 4);
    QVERIFY(device.greet());
    // One "id?" received means that login and adapter identification are behind, so the link is up
    // when the dialog is closed.
    QTRY_COMPARE_WITH_TIMEOUT(device.idQueries(), 1, 20000);
    QVERIFY(proxy.isQrnConnected());
    dialog.close();
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isQrnConnected(), 10000);
    QCOMPARE(connectionTestButton(dialog)->text(), QStringLiteral("Run Test"));
}

// The first name is U+043E U+043F, above Latin-1's last character U+00FF. The password's carriage
// return is within Latin-1 but not printable, and as it ends a line on this link, the rest would
// go out as a line of its own.
void TestConnectionTest::refusesUnfitLogin_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("user name beyond Latin-1")
        << QString::fromUtf8("\u043e\u043f") << "s3cret"
        << "The user name may hold printable Latin-1 characters only.";
    QTest::newRow("password with a line end")
        << "vumpt" << "s3cret\rZPPW @x" << "The password may hold printable Latin-1 characters only.";
}

void TestConnectionTest::refusesUnfitLogin()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, message);
    ScriptedDevice device(kAdapterId);
    DeviceProxy proxy;
    ConnectionTestDialog dialog(&proxy);
    dialog.setTargetAddress(QStringLiteral("127.0.0.1"));
    dialog.setPort(device.peer.port());
    dialog.deviceType = 4;
    dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(userName);
    dialog.findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->setText(password);
    connectionTestButton(dialog)->click();
    // The error is the only line: the start lines are missing because the run is refused before it
    // begins.
    QCOMPARE(connectionTestOutput(dialog), QStringList{"red: " + message});
    QCOMPARE(connectionTestButton(dialog)->text(), QStringLiteral("Run Test"));
    // Nothing went out: the device never saw a connection.
    QTest::qWait(300);
    QVERIFY(!device.peer.connected());
}

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestConnectionTest)
#include "tst_connectiontest.moc"
