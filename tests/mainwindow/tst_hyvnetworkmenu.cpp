// The HYV menu's network set-up against the simulator program in HYV mode:
// offered and opened, with the analyzer's values, while the analyzer is on
// a serial line (a pty that socat joins to the simulator's port); neither
// offered nor opened while it is reached over TCP.
#include "ConnectedWindow.h"

#include "common/EcholabRun.h"
#include "common/PtyPair.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "mainwindow/MainWindowForm.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestHyvNetworkMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void offeredOnSerialLinkOnly_data();
    void offeredOnSerialLinkOnly();
};

void TestHyvNetworkMenu::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestHyvNetworkMenu::cleanup()
{
    if (QTest::currentTestFailed())
        printRecentMessages();
}

void TestHyvNetworkMenu::offeredOnSerialLinkOnly_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("serial line") << true;
    QTest::newRow("TCP") << false;
}

void TestHyvNetworkMenu::offeredOnSerialLinkOnly()
{
    QFETCH(bool, serial);
    if (serial && QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    START_ECHOLAB_OR_SKIP(echolab, QStringLiteral("--hyv"));

    const QByteArray name(sim::echolab::hyvLoginName);
    const QByteArray password = sim::echolab::hyvLoginPassword();
    std::unique_ptr<PtyToTcp> pty;
    auto *record = new ConnectionTarget(SW::CommDevice_HYV);
    if (serial) {
        pty = std::make_unique<PtyToTcp>(818);
        QTRY_VERIFY_WITH_TIMEOUT(pty->ready(), 10000);
        // The serial line of an analyzer needs no login; the simulator's port does.
        QVERIFY(pty->logIn(name, password));
        record->type = ConnectionTarget::Serial;
        record->target = pty->path();
        record->baudRate = 28800;
    } else {
        record->type = ConnectionTarget::TcpIp;
        record->target = QStringLiteral("127.0.0.1");
        record->userName = QString::fromLatin1(name);
        record->password = QString::fromLatin1(password);
    }

    ConnectedWindow session(true);
    QVERIFY(session.started());
    MainWindow *window = session.window.get();
    DeviceProxy *proxy = window->deviceProxy();
    ConnectionManager *manager = window->connectionManager();
    manager->addConnection(record);
    QSignalSpy status(proxy, &DeviceManager::hyvFullStatusReady);
    QVERIFY(manager->connectTarget(record));
    QVERIFY(status.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(record->status, int(Connected), 10000);

    MainWindowForm &ui = *window->form();
    Q_EMIT ui.menuHYV->aboutToShow();
    QCOMPARE(ui.actionSetupHyvEthernet->isVisible(), serial);

    // The dialog, when it opens, is read once its fields are filled, then cancelled.
    QStringList shown;
    DialogAnswerer answerer(QStringLiteral("HyvIpSetupDialog"), [&shown](QWidget *dialog) {
        const auto texts = [dialog] {
            QStringList values;
            for (const char *edit : {"ipEdit", "subnetEdit", "gatewayEdit", "usernameEdit"})
                values << dialog->findChild<QLineEdit *>(QLatin1String(edit))->text();
            return values;
        };
        shown = QTest::qWaitFor([&] { return !texts().contains(QString()); }, 20000)
                    ? texts()
                    : QStringList{QStringLiteral("not filled in time")};
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QSignalSpy sent(proxy, &DeviceManager::sent);
    // The entry's command refuses by itself over TCP, even when reached hidden.
    ui.actionSetupHyvEthernet->trigger();
    if (serial) {
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(shown, (QStringList{QString::fromLatin1(sim::echolab::defaultIpAddress),
                                     QString::fromLatin1(sim::echolab::defaultNetmask),
                                     QString::fromLatin1(sim::echolab::defaultGateway),
                                     QString::fromLatin1(name)}));
    } else {
        QCOMPARE(answerer.answered(), 0);
    }
    // Cancelled or never opened: no network setting was sent.
    for (const QList<QVariant> &arguments : std::as_const(sent)) {
        const QByteArray line = arguments.at(0).toByteArray();
        for (const char *set : {"ZPIP ", "ZPSM ", "ZPGW ", "ZPNM ", "ZPPW "})
            QVERIFY2(!line.startsWith(set), line.constData());
    }
    proxy->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!proxy->isHyvConnected(), 10000);
}

QTEST_MAIN(TestHyvNetworkMenu)
#include "tst_hyvnetworkmenu.moc"
