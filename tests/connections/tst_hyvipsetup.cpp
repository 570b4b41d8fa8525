/*
 * Runs the HYV Ethernet set-up dialog against a simulated analyzer reached over loopback TCP. A
 * test logs in through ConnectedAnalyzer, opens the dialog on the same proxy, lets the replies
 * fill the edits, then types and calls save(). The outcome is read from the dialog (result,
 * visibility, message box) and from the lines the proxy reports through its sent signal. Where
 * only set commands matter, the spy on that signal is created after the edits have filled. HYV
 * mode is switched on before the first test and off after the last.
 */
#include "common/HyvMode.h"
#include "common/ThreadedServer.h"
#include "connections/HyvIpSetupDialog.h"
#include "core/LinkCodes.h"
#include "scan/DeviceProxy.h"
#include "simulator/RgaSimulator.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Edits = QMap<QString, QString>; // edit object name -> typed text

// A facade logged in to an HYV analyzer simulator on a thread of its own.
struct ConnectedAnalyzer
{
    // Declared before the proxy, so the proxy is destroyed first and the server outlives it. The
    // pointer also lets a test drop the server early to cut the link while the proxy lives on.
    std::unique_ptr<ThreadedServer> server = std::make_unique<ThreadedServer>(
        [] { return new sim::RgaSimulator(0, sim::EcholabVariant{true, false}); });
    DeviceProxy proxy;

    bool connect()
    {
        // The spy has to exist before connectTcp(), or an early status could be missed. The first
        // full status counts as being connected; false means none came within 30 s.
        QSignalSpy status(&proxy, &DeviceManager::hyvFullStatusReady);
        proxy.connectTcp(QString::fromLatin1(sim::echolab::hyvLoginName),
                         QString::fromLatin1(sim::echolab::hyvLoginPassword()),
                         QStringLiteral("127.0.0.1"), server->port(), SW::CommDevice_HYV);
        return QTest::qWaitFor([&] { return !status.isEmpty(); }, 30000);
    }
};

QLineEdit *edit(QDialog &dialog, const QString &name)
{
    // Gives null for an unknown object name, and the callers dereference the result directly, so
    // the names must match those in the dialog.
    return dialog.findChild<QLineEdit *>(name);
}

bool filled(QDialog &dialog)
{
    // Only the password edit is watched; it stands for the whole set of replies.
    return QTest::qWaitFor(
        [&] { return !edit(dialog, QStringLiteral("passwordEdit"))->text().isEmpty(); }, 20000);
}

// The set commands (not queries) among the lines the facade sent, by mnemonic.
QStringList setCommands(const QSignalSpy &sent)
{
    QStringList mnemonics;
    for (const QList<QVariant> &arguments : sent) {
        const QByteArray line = arguments.at(0).toByteArray();
        if (line.startsWith("ZP") && !line.contains('?'))
            mnemonics << QString::fromLatin1(line.left(4));
    }
    return mnemonics;
}

void type(QDialog &dialog, const Edits &edits)
{
    // The map iterates by key, gatewayEdit first and usernameEdit last, whatever order a row
    // lists. The order of the commands sent therefore comes from the dialog, not from the typing.
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        QLineEdit *field = edit(dialog, it.key());
        // An edit as the user makes it (textEdited), control characters included.
        field->selectAll();
        // With everything selected, insert() replaces the old text; an empty value just clears the
        // edit, as the empty gateway rows need.
        field->insert(it.value());
    }
}

} // namespace

// Each data row builds its own analyzer, so a user name or password set by one row cannot affect
// the login of the next.
class TestHyvIpSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setHyvMode(true); }
    void cleanupTestCase() { setHyvMode(false); }
    void fieldsFilledFromTheAnalyzer();
    void sendsOnlyChangedFields_data();
    void sendsOnlyChangedFields();
    void refusesBadInput_data();
    void refusesBadInput();
    void lateReplyKeepsTypedText();
    void closesOnSeriousErrorOrLostLink();
};

void TestHyvIpSetup::fieldsFilledFromTheAnalyzer()
{
    ConnectedAnalyzer analyzer;
    QVERIFY(analyzer.connect());
    // Created before the dialog, so that the queries sent on opening are recorded as well.
    QSignalSpy sent(&analyzer.proxy, &DeviceManager::sent);
    HyvIpSetupDialog dialog(&analyzer.proxy);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("HYV Ethernet Setup"));
    QVERIFY(filled(dialog));
    QTRY_COMPARE_WITH_TIMEOUT(edit(dialog, "ipEdit")->text(),
                              QString::fromLatin1(sim::echolab::defaultIpAddress), 20000);
    QCOMPARE(edit(dialog, "subnetEdit")->text(), QString::fromLatin1(sim::echolab::defaultNetmask));
    QCOMPARE(edit(dialog, "gatewayEdit")->text(), QString::fromLatin1(sim::echolab::defaultGateway));
    QCOMPARE(edit(dialog, "usernameEdit")->text(), QString::fromLatin1(sim::echolab::hyvLoginName));
    QCOMPARE(edit(dialog, "passwordEdit")->text(),
             QString::fromLatin1(sim::echolab::hyvLoginPassword()));
    QCOMPARE(edit(dialog, "passwordEdit")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    for (const char *query : {"ZPIP?", "ZPSM?", "ZPGW?", "ZPNM?", "ZPPW?"})
        QVERIFY2(std::any_of(sent.cbegin(), sent.cend(),
                             [&](const QList<QVariant> &a) { return a.at(0).toByteArray() == query; }),
                 query);
}

void TestHyvIpSetup::sendsOnlyChangedFields_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing changed") << Edits{} << QStringList{};
    QTest::newRow("gateway only") << Edits{{"gatewayEdit", "10.0.0.254"}} << QStringList{"ZPGW"};
    QTest::newRow("password only") << Edits{{"passwordEdit", "n3w-secret"}} << QStringList{"ZPPW"};
    // The edit is touched but ends up with the value the analyzer reported, so nothing may be
    // sent: the texts decide, not the act of typing.
    QTest::newRow("retyped same value")
        << Edits{{"subnetEdit", QString::fromLatin1(sim::echolab::defaultNetmask)}} << QStringList{};
    QTest::newRow("all five")
        << Edits{{"ipEdit", "192.168.1.5"}, {"subnetEdit", "255.255.0.0"},
                 {"gatewayEdit", "192.168.1.1"}, {"usernameEdit", "operator"},
                 {"passwordEdit", "p4ss"}}
        << QStringList{"ZPIP", "ZPSM", "ZPGW", "ZPNM", "ZPPW"};
}

void TestHyvIpSetup::sendsOnlyChangedFields()
{
    QFETCH(Edits, edits);
    QFETCH(QStringList, expected);
    ConnectedAnalyzer analyzer;
    QVERIFY(analyzer.connect());
    HyvIpSetupDialog dialog(&analyzer.proxy);
    QVERIFY(filled(dialog));
    type(dialog, edits);
    // Starting the spy here keeps the opening queries out of the record.
    QSignalSpy sent(&analyzer.proxy, &DeviceManager::sent);
    dialog.save();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // With nothing expected there is nothing to wait for, and the pause below is then the whole
    // check.
    if (!expected.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(setCommands(sent).size(), expected.size(), 10000);
    // Give stray commands the chance to show.
    QTest::qWait(200);
    QCOMPARE(setCommands(sent), expected);
}

void TestHyvIpSetup::refusesBadInput_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QString>("message");
    // Mask and gateway are both bad here. Rows that add a bad address must still report the
    // address, which proves it is checked first; this map alone must report the mask.
    const Edits badRest{{"subnetEdit", "255.255.x.0"}, {"gatewayEdit", ""}};
    Edits fourDigits = badRest;
    fourDigits.insert("ipEdit", "192.168.1.1000");
    QTest::newRow("address with four-digit group") << fourDigits << "Invalid IP address.";
    Edits letters = badRest;
    letters.insert("ipEdit", "192.168.one.1");
    QTest::newRow("address with letters") << letters << "Invalid IP address.";
    QTest::newRow("mask before gateway") << badRest << "Invalid subnet mask.";
    QTest::newRow("empty gateway") << Edits{{"gatewayEdit", ""}} << "Invalid default gateway.";
    QTest::newRow("user name beyond Latin-1")
        << Edits{{"usernameEdit", QString::fromUtf8("\u043e\u043f")}}
        << "The user name may hold printable Latin-1 characters only.";
    // The hex escape ends at the first character that is not a hex digit, so "\x01ss" is code 1
    // followed by "ss". A letter from a to f there would be taken into the escape.
    QTest::newRow("password with control character")
        << Edits{{"passwordEdit", "pa\x01ss"}} << "The password may hold printable Latin-1 characters only.";
}

void TestHyvIpSetup::refusesBadInput()
{
    QFETCH(Edits, edits);
    QFETCH(QString, message);
    ConnectedAnalyzer analyzer;
    QVERIFY(analyzer.connect());
    HyvIpSetupDialog dialog(&analyzer.proxy);
    // Shown so that isVisible() further down can tell an open dialog from a closed one.
    dialog.show();
    QVERIFY(filled(dialog));
    type(dialog, edits);
    QSignalSpy sent(&analyzer.proxy, &DeviceManager::sent);
    dialog.save();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QMessageBox *>(), 10000);
    auto *box = dialog.findChild<QMessageBox *>();
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->text(), message);
    QVERIFY(dialog.isVisible());
    QTest::qWait(200);
    QCOMPARE(setCommands(sent), QStringList{});
}

void TestHyvIpSetup::lateReplyKeepsTypedText()
{
    ConnectedAnalyzer analyzer;
    QVERIFY(analyzer.connect());
    HyvIpSetupDialog dialog(&analyzer.proxy);
    // Typed before any reply has been handled.
    QTest::keyClicks(edit(dialog, "ipEdit"), QStringLiteral("192.168.7.7"));
    QVERIFY(filled(dialog));
    // By now the analyzer's replies have been handled, yet the typed address must survive. It
    // differs from the reported one, so save() sends it and nothing else.
    QCOMPARE(edit(dialog, "ipEdit")->text(), QStringLiteral("192.168.7.7"));
    QSignalSpy sent(&analyzer.proxy, &DeviceManager::sent);
    dialog.save();
    QTRY_COMPARE_WITH_TIMEOUT(setCommands(sent), QStringList{"ZPIP"}, 10000);
}

void TestHyvIpSetup::closesOnSeriousErrorOrLostLink()
{
    ConnectedAnalyzer analyzer;
    QVERIFY(analyzer.connect());
    {
        HyvIpSetupDialog dialog(&analyzer.proxy);
        dialog.show();
        // Emitted on the proxy in the test's own thread, so the effect can be checked without
        // waiting. Code 60 leaves the dialog open, 61 closes it as rejected.
        Q_EMIT analyzer.proxy.error(LinkError::HyvError, QStringLiteral("60"));
        QVERIFY(dialog.isVisible());
        Q_EMIT analyzer.proxy.error(LinkError::HyvError, QStringLiteral("61"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    HyvIpSetupDialog dialog(&analyzer.proxy);
    dialog.show();
    QVERIFY(filled(dialog));
    // Destroys the server under a live session. The loss reaches the proxy through the event loop,
    // hence the wait.
    analyzer.server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30000);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestHyvIpSetup)
#include "tst_hyvipsetup.moc"
