/*
 * Runs RemoteModifyDialog against a scripted adapter on a loopback port. Session ties the adapter,
 * the DeviceProxy and the dialog together. A test usually calls logIn, which fills the login
 * fields, clicks the button and lets the adapter send its first prompt, and then loggedIn, which
 * waits for the settings to arrive. After that it edits fields, applies, logs out or breaks the
 * link, and checks the widgets, the message box and the set commands the peer recorded.
 */
#include "common/ScriptedPeer.h"
#include "common/WidgetShots.h"
#include "connections/RemoteModifyDialog.h"
#include "core/LinkCodes.h"
#include "foundation/EnumTexts.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The responder adds a carriage return to this reply, while the device ID label must show it
// without one.
const QByteArray kAdapterId = "KVB_QRN,S/N:4711,V.1.02";
// Goes both into the dialog and into sicpDeviceTypeName for the expected error texts, so the two
// have to stay the same value.
constexpr qint16 kAdapterType = 4;

// A QRN adapter on a loopback port: the text login, its identification and
// its three stored settings, which set commands change.
class ScriptedAdapter
{
public:
    ScriptedAdapter()
    {
        // The first line received counts as the user name and gets the password prompt whatever it
        // holds; the second is checked as the password; later ones are commands.
        peer.setResponder([this](const QByteArray &line) -> QByteArray {
            if (m_step == 0) {
                ++m_step;
                return "\n\rPassword: ";
            }
            // The step advances after a wrong password too, so the adapter offers no second
            // attempt.
            if (m_step == 1) {
                ++m_step;
                return line == "s3cret" ? QByteArray("\n\r\n\rWelcome to the adapter \n\r\n\r")
                                        : QByteArray("\n\rBye\n\r");
            }
            if (line == "ZQID?")
                return kAdapterId + '\r';
            // The first four characters are the key: "ZPDN?" is answered with "Lab adapter" and a
            // carriage return. An unknown key gives an empty value, so just the carriage return.
            if (line.endsWith('?'))
                return settings.value(line.left(4)) + '\r';
            // The size test comes first because at() needs a valid index. "ZPDN @Bench 3" has the
            // blank at 4 and the @ at 5, so "Bench 3" is stored under ZPDN.
            if (line.size() > 5 && line.at(4) == ' ' && line.at(5) == '@')
                settings.insert(line.left(4), line.mid(6));
            return {};
        });
    }

    // Greets the link once it has connected.
    bool greet()
    {
        // Waiting here keeps the event loop running, which the dialog's connection needs because
        // it lives in the same thread.
        if (!QTest::qWaitFor([this] { return peer.connected(); }, 10000))
            return false;
        // The adapter speaks first. The responder only reacts to received lines, so this prompt
        // has to be sent from outside it.
        peer.send("\n\rName: ");
        return true;
    }

    ScriptedPeer peer;
    // Keyed by the four-character command. The login compares with a fixed password, so changing
    // ZPPW here does not change what the login accepts.
    QMap<QByteArray, QByteArray> settings{
        {"ZPDN", "Lab adapter"}, {"ZPNM", "vumpt"}, {"ZPPW", "s3cret"}};

private:
    // 0 awaits the user name, 1 the password, 2 commands. It never returns to 0, so one adapter
    // serves one login and a second login needs a new Session.
    int m_step = 0;
};

// The set commands the adapter has received, in order.
QByteArrayList setLines(const ScriptedPeer &peer)
{
    QByteArrayList lines;
    // The @ marks a set command. The login lines and queries pass through the same buffer, so a
    // test must not log in with a name or password containing @.
    for (const QByteArray &line : peer.received.split('\r'))
        if (line.contains('@'))
            lines << line;
    return lines;
}

// Name and type must both match a widget below the dialog; findChild gives null otherwise, and the
// callers use the pointer at once.
template<typename T>
T *child(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// Member order matters: destruction runs backwards, so the dialog goes before the proxy it points
// to, and both go before the adapter.
struct Session
{
    ScriptedAdapter adapter;
    DeviceProxy proxy;
    RemoteModifyDialog dialog{&proxy};

    // True means that the adapter was reached and sent its prompt, not that the login succeeded; a
    // wrong password gives true as well.
    bool logIn(const QString &password = QStringLiteral("s3cret"))
    {
        // The address has to come before the click, since the login button is disabled without one
        // and a disabled button ignores click().
        dialog.setTarget(QStringLiteral("127.0.0.1"));
        dialog.deviceType = kAdapterType;
        dialog.setPort(adapter.peer.port());
        dialog.show();
        child<QLineEdit>(dialog, "loginUsernameEdit")->setText(QStringLiteral("vumpt"));
        child<QLineEdit>(dialog, "loginPwdEdit")->setText(password);
        child<QPushButton>(dialog, "loginButton")->click();
        return adapter.greet();
    }

    // Waits for all three fields, so a test starts editing only when every setting has arrived.
    // The adapter's settings must therefore not be empty, or this runs out its 20 seconds and
    // returns false.
    bool loggedIn()
    {
        return QTest::qWaitFor(
            [this] {
                return !child<QLineEdit>(dialog, "pwdEdit")->text().isEmpty()
                    && !child<QLineEdit>(dialog, "usernameEdit")->text().isEmpty()
                    && !child<QLineEdit>(dialog, "deviceNameEdit")->text().isEmpty();
            },
            20000);
    }

    // Looks once, without waiting. A caller that expects the state to arrive later has to poll it,
    // as the logout test does.
    bool loggedOut()
    {
        return child<QPushButton>(dialog, "loginButton")->text() == QStringLiteral("Login")
            && !child<QGroupBox>(dialog, "settingsGroupBox")->isEnabled()
            && child<QLineEdit>(dialog, "deviceNameEdit")->text().isEmpty()
            && child<QLineEdit>(dialog, "usernameEdit")->text().isEmpty()
            && child<QLineEdit>(dialog, "pwdEdit")->text().isEmpty()
            && child<QLabel>(dialog, "deviceIdlabel")->text() == QStringLiteral("Device ID: ");
    }
};

// Null means that no message box exists below the dialog, which the tests use as proof that
// nothing was reported.
QMessageBox *box(QDialog &dialog)
{
    return dialog.findChild<QMessageBox *>();
}

} // namespace

// Every test builds its own dialog and proxy, so no login or edited field carries over to the next
// row or test.
class TestRemoteModify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleFollowsTheAddress_data();
    void titleFollowsTheAddress();
    void loginFillsTheSettings();
    void applySendsChangedSettings_data();
    void applySendsChangedSettings();
    void logoutAndCloseEndTheLink();
    void wrongPasswordReturnsToLoggedOut();
    void refusesUnfitLogin();
    void linkErrorsWhileLoggedIn_data();
    void linkErrorsWhileLoggedIn();
};

void TestRemoteModify::titleFollowsTheAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("loginEnabled");
    QTest::newRow("no address") << QString() << "Modify Login" << false;
    QTest::newRow("address") << "192.168.1.10" << "Modify Login (192.168.1.10)" << true;
}

void TestRemoteModify::titleFollowsTheAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(bool, loginEnabled);
    DeviceProxy proxy;
    RemoteModifyDialog dialog(&proxy);
    dialog.setTarget(address);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(child<QPushButton>(dialog, "loginButton")->isEnabled(), loginEnabled);
    // An address alone must not open the settings, only the login.
    QVERIFY(!child<QGroupBox>(dialog, "settingsGroupBox")->isEnabled());
}

void TestRemoteModify::loginFillsTheSettings()
{
    Session session;
    QVERIFY(session.logIn());
    QVERIFY(session.loggedIn());
    RemoteModifyDialog &dialog = session.dialog;
    QCOMPARE(child<QLabel>(dialog, "deviceIdlabel")->text(),
             QStringLiteral("Device ID: ") + QString::fromLatin1(kAdapterId));
    QCOMPARE(child<QPushButton>(dialog, "loginButton")->text(), QStringLiteral("Logout"));
    QCOMPARE(child<QLineEdit>(dialog, "deviceNameEdit")->text(), QStringLiteral("Lab adapter"));
    QCOMPARE(child<QLineEdit>(dialog, "usernameEdit")->text(), QStringLiteral("vumpt"));
    // The clear password, not the driver's mask of the reply.
    QCOMPARE(child<QLineEdit>(dialog, "pwdEdit")->text(), QStringLiteral("s3cret"));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(keepWidgetShot("NETWORK_DIALOG_SHOTS", &dialog, QStringLiteral("remote-modify.png")));

    // Nothing was edited, so applying must neither send a command nor show a box.
    dialog.applySettings();
    // The absence of a command cannot be waited for, so a stray one gets this time to reach the
    // peer before the comparison.
    QTest::qWait(200);
    QCOMPARE(setLines(session.adapter.peer), QByteArrayList{});
    QVERIFY(!box(dialog));
}

// Each accepted row changes one field and expects exactly one command, so resending the unchanged
// settings would fail. The refused rows expect no command at all, but still a message.
void TestRemoteModify::applySendsChangedSettings_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QString>("message");
    const QString applied = QStringLiteral("New settings were applied.");
    QTest::newRow("device name") << "deviceNameEdit" << "Bench 3" << QByteArrayList{"ZPDN @Bench 3"}
                                 << applied;
    QTest::newRow("user name") << "usernameEdit" << "operator" << QByteArrayList{"ZPNM @operator"}
                               << applied;
    QTest::newRow("password") << "pwdEdit" << "n3w" << QByteArrayList{"ZPPW @n3w"} << applied;
    // A tab lies within Latin-1 but is not printable; the next row has letters above U+00FF, so
    // the two rows cover both halves of the rule.
    QTest::newRow("control character in the name")
        << "deviceNameEdit" << "Bench\t3" << QByteArrayList{}
        << "The device name may hold printable Latin-1 characters only.";
    QTest::newRow("user name beyond Latin-1")
        << "usernameEdit" << QString::fromUtf8("\u043e\u043f") << QByteArrayList{}
        << "The user name may hold printable Latin-1 characters only.";
}

void TestRemoteModify::applySendsChangedSettings()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QByteArrayList, sent);
    QFETCH(QString, message);
    Session session;
    QVERIFY(session.logIn());
    QVERIFY(session.loggedIn());
    session.dialog.findChild<QLineEdit *>(field)->setText(text);
    session.dialog.applySettings();
    QTRY_VERIFY_WITH_TIMEOUT(box(session.dialog), 10000);
    QCOMPARE(box(session.dialog)->text(), message);
    // The box does not show that the peer has read the command yet, so the count is polled first.
    // The pause after it then lets surplus commands show up in the exact comparison.
    if (!sent.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(setLines(session.adapter.peer).size(), sent.size(), 10000);
    QTest::qWait(200);
    QCOMPARE(setLines(session.adapter.peer), sent);
    // Applied or refused, the settings must leave the login standing.
    QCOMPARE(child<QPushButton>(session.dialog, "loginButton")->text(), QStringLiteral("Logout"));
}

void TestRemoteModify::logoutAndCloseEndTheLink()
{
    {
        Session session;
        QVERIFY(session.logIn());
        QVERIFY(session.loggedIn());
        child<QPushButton>(session.dialog, "loginButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(session.loggedOut(), 10000);
        QVERIFY(!session.proxy.isQrnConnected());
    }
    // The block above has destroyed the first session, so this one starts with an adapter that
    // again expects a user name.
    Session session;
    QVERIFY(session.logIn());
    QVERIFY(session.loggedIn());
    child<QDialogButtonBox>(session.dialog, "buttonBox")->button(QDialogButtonBox::Close)->click();
    QVERIFY(!session.dialog.isVisible());
    QCOMPARE(session.dialog.result(), int(QDialog::Rejected));
    // The dialog closes at once, but the link may take longer to end, hence the wait here and not
    // on the two checks before.
    QTRY_VERIFY_WITH_TIMEOUT(!session.proxy.isQrnConnected(), 10000);
}

void TestRemoteModify::wrongPasswordReturnsToLoggedOut()
{
    Session session;
    QVERIFY(session.logIn(QStringLiteral("wrong")));
    QTRY_VERIFY_WITH_TIMEOUT(box(session.dialog), 20000);
    QCOMPARE(box(session.dialog)->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box(session.dialog)->text(),
             errorText(LinkError::LoginRefused, sicpDeviceTypeName(kAdapterType)));
    // Not polled: the dialog must already be reset by the time its message box can be found.
    QVERIFY(session.loggedOut());
}

void TestRemoteModify::refusesUnfitLogin()
{
    Session session;
    // The steps of logIn are repeated without greet, which would wait 10 seconds for a connection
    // that must not come.
    session.dialog.setTarget(QStringLiteral("127.0.0.1"));
    session.dialog.setPort(session.adapter.peer.port());
    child<QLineEdit>(session.dialog, "loginUsernameEdit")->setText(QStringLiteral("vumpt"));
    // 0x7f is the delete character, a control character although it lies in the ASCII range.
    child<QLineEdit>(session.dialog, "loginPwdEdit")->setText(QStringLiteral("s3cret\x7f"));
    child<QPushButton>(session.dialog, "loginButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(box(session.dialog), 10000);
    QCOMPARE(box(session.dialog)->text(),
             QStringLiteral("The password may hold printable Latin-1 characters only."));
    // Gives a wrongly started connection time to reach the peer before its absence is checked.
    QTest::qWait(300);
    QVERIFY(!session.adapter.peer.connected());
    QVERIFY(session.loggedOut());
}

void TestRemoteModify::linkErrorsWhileLoggedIn_data()
{
    QTest::addColumn<int>("code"); // 0: the adapter hangs up
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("message"); // empty: no box, still logged in
    const QString adapter = sicpDeviceTypeName(kAdapterType);
    QTest::newRow("adapter hangs up")
        << 0 << QString() << errorText(LinkError::RemoteHostClosed, adapter);
    QTest::newRow("communication time-out")
        << int(LinkError::BusyTimeout) << "127.0.0.1"
        << errorText(LinkError::BusyTimeout, adapter) + " - 127.0.0.1";
    // An error outside the link's own failures must leave the login and the filled fields
    // untouched.
    QTest::newRow("not a connection error") << int(LinkError::IdMismatch) << "KVB" << QString();
}

void TestRemoteModify::linkErrorsWhileLoggedIn()
{
    QFETCH(int, code);
    QFETCH(QString, info);
    QFETCH(QString, message);
    Session session;
    QVERIFY(session.logIn());
    QVERIFY(session.loggedIn());
    // Code 0 breaks the real connection; other codes are raised as the proxy's signal, so the
    // dialog's reaction is tested without provoking the fault itself.
    if (code == 0)
        session.adapter.peer.hangUp();
    else
        Q_EMIT session.proxy.error(code, info);
    if (message.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(!box(session.dialog));
        QCOMPARE(child<QPushButton>(session.dialog, "loginButton")->text(), QStringLiteral("Logout"));
        QCOMPARE(child<QLineEdit>(session.dialog, "deviceNameEdit")->text(), QStringLiteral("Lab adapter"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(box(session.dialog), 20000);
    QCOMPARE(box(session.dialog)->text(), message);
    QVERIFY(session.loggedOut());
}

QTEST_MAIN(TestRemoteModify)
#include "tst_remotemodify.moc"
