#include "common/DialogAnswerer.h"
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/MessageCapture.h"
#include "common/SimulatorProcess.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "connections/DeviceModifyDialog.h"
#include "core/ConnectionTarget.h"
#include "foundation/EnumTexts.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

QString statusOf(const ConnectionTable *table, const QString &target)
{
    const int row = table->rowOf(target);
    const QTableWidgetItem *item = row >= 0 ? table->item(row, ConnectionTable::StatusColumn) : nullptr;
    return item ? item->text() : QString();
}

QString visibleBoxText(QWidget *parent)
{
    const QList<QMessageBox *> boxes = parent->findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes) {
        if (box->isVisible())
            return box->text();
    }
    return QString();
}

// The commands written since the spy started, as lines without terminator.
QList<QByteArray> sentLines(const QSignalSpy &spy)
{
    QList<QByteArray> lines;
    for (const QList<QVariant> &arguments : spy)
        lines << arguments.at(0).toByteArray().trimmed();
    return lines;
}

bool hasLineStarting(const QList<QByteArray> &lines, const QByteArray &start)
{
    for (const QByteArray &line : lines) {
        if (line.startsWith(start))
            return true;
    }
    return false;
}

} // namespace

// The connect dialog against the simulator program: adding and connecting,
// the connected row, disconnecting, a refused login and a retry, and the
// device modify dialog over the open link.
class TestConnectDialogEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void addConnectDisconnect();
    void refusedLoginAndRetry();
    void deviceModifyDialog();
    void notConnectingBoxLeavesDialogUsable();

private:
    ConnectionTarget *localRecord(const QString &password);
    // Connects the saved local record straight through the manager.
    void connectLocal();
    // Sends a query and waits until it went out, so that every command
    // queued before it has gone out too.
    void flushCommands(QSignalSpy &sent);

    std::unique_ptr<SimulatorProcess> m_echolab;
    SecretVault m_vault;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<DeviceProxy> m_proxy;
    std::unique_ptr<ConnectionManager> m_manager;
};

void TestConnectDialogEndToEnd::initTestCase()
{
    qRegisterMetaType<ConnectionStatus>();
    setHyvMode(false);
}

void TestConnectDialogEndToEnd::cleanupTestCase()
{
    ArgvParser::destroyInstance();
}

void TestConnectDialogEndToEnd::init()
{
    QSettings().clear();
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    qDeleteAll(m_registry->connections);
    m_registry->connections.clear();
    m_proxy = std::make_unique<DeviceProxy>();
    m_manager = std::make_unique<ConnectionManager>(nullptr, m_proxy.get(), m_registry.get());
}

void TestConnectDialogEndToEnd::cleanup()
{
    if (m_proxy && m_proxy->isRgaConnected()) {
        QSignalSpy down(m_manager.get(), &ConnectionManager::rgaDisconnected);
        m_manager->disconnectDevice();
        down.wait(10000);
    }
    m_manager.reset();
    m_proxy.reset();
    m_registry.reset();
    m_echolab.reset();
}

// The simulator's record the manager made, with this password.
ConnectionTarget *TestConnectDialogEndToEnd::localRecord(const QString &password)
{
    ConnectionTarget *record = m_manager->addSimulatorConnection();
    record->password = password;
    return record;
}

void TestConnectDialogEndToEnd::connectLocal()
{
    ConnectionTarget *record = localRecord(QStringLiteral("vumpt"));
    QSignalSpy up(m_manager.get(), &ConnectionManager::rgaConnected);
    QSignalSpy fullStatus(m_proxy.get(), &DeviceManager::rgaFullStatusReady);
    QVERIFY(m_manager->connectTarget(record));
    QVERIFY(up.wait(20000));
    // The full status is asked for a little after the log-in; its queries must be through before the
    // dialogs' commands are counted.
    QTRY_VERIFY_WITH_TIMEOUT(!fullStatus.isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_proxy->rgaParams() && m_proxy->pendingRgaCommandCount() == 0, 20000);
}

void TestConnectDialogEndToEnd::flushCommands(QSignalSpy &sent)
{
    // Commands leave in order, so once our own ID query is on the wire everything queued before it is too.
    // Others send ID queries as well: the queue must also be empty, so that one of theirs does not end
    // the wait early.
    const auto idQueries = [&sent] { return sentLines(sent).count("ID?"); };
    const qsizetype before = idQueries();
    m_proxy->reqRgaId();
    QTRY_VERIFY_WITH_TIMEOUT(idQueries() > before && m_proxy->pendingRgaCommandCount() == 0, 10000);
}

void TestConnectDialogEndToEnd::addConnectDisconnect()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH));
    // Added by hand, as after the simulator's own record went with a stop.
    m_manager->removeConnection(SW::CommDevice_RGA, QStringLiteral("127.0.0.1"));

    bool sawConnecting = false;
    {
        ConnectDialog dialog(m_proxy.get(), m_manager.get(), m_registry.get());
        DialogAnswerer ethernet(QStringLiteral("EthernetDialog"), [](QWidget *box) {
            QTest::keyClicks(box->findChild<QLineEdit *>(QStringLiteral("ipEdit")), QStringLiteral("127.0.0.1"));
            box->findChild<QLineEdit *>(QStringLiteral("userEdit"))->setText(QStringLiteral("vumpt"));
            box->findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->setText(QStringLiteral("vumpt"));
            button(box, "okBtn")->click();
        });
        DialogAnswerer connect(QStringLiteral("ConnectDialog"), [&](QWidget *shown) {
            auto *self = static_cast<ConnectDialog *>(shown);
            button(self, "editButton")->click();
            ConnectionTable *table = self->rgaTable();
            table->selectRow(table->rowOf(QStringLiteral("127.0.0.1")));
            QPushButton *connectButton = button(self, "connectButton");
            QCOMPARE(connectButton->text(), QStringLiteral("Connect"));
            QVERIFY(connectButton->isEnabled());
            connectButton->click();
            sawConnecting = self->progressDialog()->isRunning()
                            && self->progressDialog()->progressBar()->format().startsWith(QStringLiteral("Connecting"));
        });
        QTimer::singleShot(60000, &dialog, &QDialog::reject);
        // The dialog closes itself once the instrument has connected.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(ethernet.answered(), 1);
    }
    QVERIFY(sawConnecting);
    QVERIFY(m_proxy->isRgaConnected());
    const ConnectionTarget *record = m_manager->connectionById(Connected);
    QVERIFY(record);
    QCOMPARE(record->target, QStringLiteral("127.0.0.1"));

    // Reopened: the connected row, its model, and the disconnect road.
    ConnectDialog dialog(m_proxy.get(), m_manager.get(), m_registry.get());
    dialog.show();
    ConnectionTable *table = dialog.rgaTable();
    const int row = table->rowOf(QStringLiteral("127.0.0.1"));
    QCOMPARE(statusOf(table, QStringLiteral("127.0.0.1")), QStringLiteral("Connected"));
    // The table asks for the identification again and shows its model.
    const QString model = rgaModelFromId(m_manager->rgaId());
    QVERIFY(!model.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(table->item(row, ConnectionTable::ModelColumn)->text(), model, 10000);
    QCOMPARE(table->connectedRow(), row);
    QPushButton *connectButton = button(&dialog, "connectButton");
    QTRY_COMPARE_WITH_TIMEOUT(table->currentRow(), row, 5000);
    QCOMPARE(connectButton->text(), QStringLiteral(" Disconnect "));
    QVERIFY(connectButton->isEnabled());
    QVERIFY(!button(&dialog, "editButton")->isEnabled());
    QCOMPARE(button(&dialog, "editButton")->text(), QStringLiteral("Edit..."));

    QSignalSpy beforeDisconnect(&dialog, &ConnectDialog::controlHwOnDisconnectRequested);
    connectButton->click();
    QCOMPARE(beforeDisconnect.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(table, QStringLiteral("127.0.0.1")), QStringLiteral("Disconnected"), 10000);
    QCOMPARE(connectButton->text(), QStringLiteral("Connect"));
    QVERIFY(!dialog.progressDialog()->isRunning());
    QVERIFY(dialog.isVisible());
}

void TestConnectDialogEndToEnd::refusedLoginAndRetry()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH));
    ConnectionTarget *record = localRecord(QStringLiteral("wrong"));

    ConnectDialog dialog(m_proxy.get(), m_manager.get(), m_registry.get());
    dialog.show();
    ConnectionTable *table = dialog.rgaTable();
    table->selectRow(table->rowOf(QStringLiteral("127.0.0.1")));
    QPushButton *connectButton = button(&dialog, "connectButton");
    QVERIFY(connectButton->isEnabled());
    connectButton->click();
    QCOMPARE(record->status, int(Connecting));
    const QString refused = errorText(108, QStringLiteral("instrument"));
    QTRY_VERIFY_WITH_TIMEOUT(visibleBoxText(&dialog).startsWith(refused), 20000);
    QVERIFY(!dialog.progressDialog()->isRunning());
    // A refused login leaves the record connecting until the next attempt.
    QCOMPARE(record->status, int(Connecting));

    for (QMessageBox *box : dialog.findChildren<QMessageBox *>())
        box->close();
    QTRY_VERIFY_WITH_TIMEOUT(visibleBoxText(&dialog).isEmpty(), 5000);
    MessageCapture capture;
    connectButton->click();
    QVERIFY(capture.contains(QtDebugMsg, QStringLiteral("Clear a timed-out connection.")));
    QCOMPARE(record->status, int(Connecting));
    QVERIFY(dialog.progressDialog()->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(visibleBoxText(&dialog).startsWith(refused), 20000);
}

void TestConnectDialogEndToEnd::deviceModifyDialog()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH));
    connectLocal();
    QSignalSpy sent(m_proxy.get(), &DeviceManager::sent);

    {
        // OK without a change sends nothing.
        DeviceModifyDialog dialog(0, m_proxy.get());
        dialog.show();
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("loginContainer"))->isHidden());
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("devNameEdit"));
        QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("Virtual"), 10000);
        sent.clear();
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        flushCommands(sent);
        QVERIFY2(!hasLineStarting(sentLines(sent), "ETHernet:NAME"), sentLines(sent).join(" | ").constData());
    }
    {
        // A cleared name is sent as "@" and nothing after it.
        DeviceModifyDialog dialog(0, m_proxy.get());
        dialog.show();
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("devNameEdit"));
        QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("Virtual"), 10000);
        sent.clear();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        flushCommands(sent);
        const QList<QByteArray> lines = sentLines(sent);
        QVERIFY2(lines.contains("ETHernet:NAME @") || lines.contains("ETHernet:NAME@"),
                 lines.join(" | ").constData());
    }
    {
        // A name typed before the reply arrives stays, and is sent.
        DeviceModifyDialog dialog(0, m_proxy.get());
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("devNameEdit"));
        QTest::keyClicks(name, QStringLiteral("Bench"));
        dialog.show();
        sent.clear();
        QSignalSpy reply(m_proxy.get(), &DeviceManager::rgaDeviceNameAvailable);
        QVERIFY(reply.wait(10000));
        QCOMPARE(name->text(), QStringLiteral("Bench"));
        // A line feed cannot end the command early: refused with a message, nothing sent.
        name->setText(QStringLiteral("Bench\nid?"));
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!visibleBoxText(&dialog).isEmpty());
        name->setText(QStringLiteral("Bench"));
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        flushCommands(sent);
        QVERIFY2(sentLines(sent).contains("ETHernet:NAME @Bench"), sentLines(sent).join(" | ").constData());
    }
    {
        // A changed password alone: only the password command, masked.
        DeviceModifyDialog dialog(1, m_proxy.get());
        dialog.show();
        QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("devNameContainer"))->isHidden());
        auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("usernameEdit"));
        auto *pwd = dialog.findChild<QLineEdit *>(QStringLiteral("pwdEdit"));
        QCOMPARE(pwd->echoMode(), QLineEdit::PasswordEchoOnEdit);
        QTRY_COMPARE_WITH_TIMEOUT(user->text(), QStringLiteral("vumpt"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!pwd->text().isEmpty(), 10000);
        sent.clear();
        pwd->setText(QStringLiteral("Fresh#2"));
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        flushCommands(sent);
        const QList<QByteArray> lines = sentLines(sent);
        QVERIFY2(hasLineStarting(lines, "ETHernet:PASSWORD"), lines.join(" | ").constData());
        QVERIFY(!hasLineStarting(lines, "ETHernet:LOGIN"));
        QVERIFY(!lines.join(' ').contains("Fresh#2"));
    }
}

// While one instrument is connected, a double-click on another saved row
// warns without blocking the dialog: a click on a row still selects it.
void TestConnectDialogEndToEnd::notConnectingBoxLeavesDialogUsable()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH));
    auto *other = new ConnectionTarget(SW::CommDevice_RGA);
    other->target = QStringLiteral("127.0.0.2");
    other->port = ConnectionTarget::defaultPort();
    m_manager->addConnection(other);
    connectLocal();

    ConnectDialog dialog(m_proxy.get(), m_manager.get(), m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ConnectionTable *table = dialog.rgaTable();
    const auto rowCentre = [table](const QString &target) {
        return table
            ->visualItemRect(table->item(table->rowOf(target), ConnectionTable::TargetColumn))
            .center();
    };
    Q_EMIT table->cellDoubleClicked(table->rowOf(QStringLiteral("127.0.0.2")),
                                    ConnectionTable::TargetColumn);
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = dialog.findChild<QMessageBox *>()) && box->isVisible(), 10000);
    QCOMPARE(box->windowTitle(), QStringLiteral("Not Connecting"));
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());

    // A click as the window system delivers it, so a modal box would stop it.
    const QPoint connected
        = table->viewport()->mapTo(&dialog, rowCentre(QStringLiteral("127.0.0.1")));
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, connected);
    QTRY_COMPARE_WITH_TIMEOUT(table->currentRow(), table->rowOf(QStringLiteral("127.0.0.1")), 5000);
    QCOMPARE(box->windowTitle(), QStringLiteral("Not Connecting"));
    box->button(QMessageBox::Ok)->click();
}

QTEST_MAIN(TestConnectDialogEndToEnd)
#include "tst_connectdialogendtoend.moc"
