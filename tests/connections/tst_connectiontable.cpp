/*
 * Puts a ConnectionTable or a whole ConnectDialog on top of a registry, proxy and manager built
 * from records the test chooses, then compares the rows with the manager's records and the
 * settings store. Search results are supplied by emitting the signals of the table's own serial,
 * TCP and SICP searchers, whose effect on the cells is read right after the emit. Dialogs and
 * menus that block are handled by a DialogAnswerer, which has to be created before the call that
 * opens them. Settings and secrets are emptied before each test, and makeManager() has to run
 * before a table or dialog is built.
 */
#include "common/DialogAnswerer.h"
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/QuietMessages.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "connections/SerialSearch.h"
#include "connections/SicpComm.h"
#include "connections/TcpSearch.h"
#include "core/ConnectionTarget.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// An id that parseRgaId() accepts. Tests work out the expected model and serial number from it
// with the program's own parsing functions.
const QString kRgaId = QStringLiteral("KVBMSQ320VER0.00SN99999");

// Returns an unowned record. It is meant for the list given to makeManager(), which hands it to
// the registry.
ConnectionTarget *savedTcp(int deviceType, const QString &target)
{
    auto *record = new ConnectionTarget(deviceType);
    record->target = target;
    record->port = ConnectionTarget::defaultPort();
    return record;
}

// A negative row, which a failed rowOf() gives, and a cell without an item both yield an empty
// string, so a wrong lookup shows as a failed comparison rather than a crash. A check that a cell
// is empty therefore proves something only when the row is known to exist.
QString cell(const ConnectionTable *table, int row, int column)
{
    const QTableWidgetItem *item = row >= 0 ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

// The table pads itself with empty rows, so rowCount() does not tell how many connections it
// shows. A row counts as filled when it has a target.
int filledRows(const ConnectionTable *table)
{
    int filled = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        filled += table->targetAt(row).isEmpty() ? 0 : 1;
    return filled;
}

// Builds a discovery reply as the network search would report it. Fields not set here keep the
// defaults of SicpParameters.
SICP::SicpParameters sicpReply(const QString &address, quint16 deviceType, const QString &name, int serial)
{
    SICP::SicpParameters reply;
    reply.ipAddress = address;
    reply.deviceType = deviceType;
    reply.deviceName = name;
    reply.serialNumber = serial;
    return reply;
}

} // namespace

// The connect dialog and its connection table without an instrument: the
// empty dialog in both modes, adding a connection and storing it, and the
// merging of what the searches report into the rows.
class TestConnectionTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void emptyDialog_data();
    void emptyDialog();
    void addedConnectionIsStored();
    void addressShownAsWritten_data();
    void addressShownAsWritten();
    void connectRefusals_data();
    void connectRefusals();
    void serialFinds();
    void tcpAnswers();
    void sicpFinds();
    void refreshDropsSerialRows();
    void deleteKeepsFourRows();
    void contextMenu_data();
    void contextMenu();
    void returnKey();

private:
    // Takes over the given records: they go into the registry's list and must not be deleted by
    // the test.
    void makeManager(const QList<ConnectionTarget *> &records);

    // Stands before the registry because the registry's secret store points to it. It lives as
    // long as the test object, so init() has to empty it.
    SecretVault m_vault;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<DeviceProxy> m_proxy;
    std::unique_ptr<ConnectionManager> m_manager;
};

void TestConnectionTable::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    qRegisterMetaType<ConnectionStatus>();
}

void TestConnectionTable::cleanupTestCase()
{
    // The parser is a singleton shared by the tests, so it is destroyed once at the end and not
    // after each test.
    ArgvParser::destroyInstance();
}

void TestConnectionTable::init()
{
    // A test may have switched to HYV mode, as the second row of emptyDialog() does, so the mode
    // is set back before each one.
    setHyvMode(false);
    // Has to happen before makeManager() constructs a registry on the settings, or entries saved
    // by an earlier test could turn up in this one.
    QSettings().clear();
    // Assigning an empty vault clears the secrets but keeps the object's address, which is what
    // makeManager() hands to the secret store.
    m_vault = SecretVault();
}

void TestConnectionTable::cleanup()
{
    // The manager and the proxy must go before the registry, in the reverse of the order in which
    // makeManager() creates them.
    m_manager.reset();
    m_proxy.reset();
    m_registry.reset();
}

void TestConnectionTable::makeManager(const QList<ConnectionTarget *> &records)
{
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    // Frees what the registry put in its list at construction; the assignment below replaces the
    // pointers.
    qDeleteAll(m_registry->connections);
    m_registry->connections = records;
    m_proxy = std::make_unique<DeviceProxy>();
    m_manager = std::make_unique<ConnectionManager>(nullptr, m_proxy.get(), m_registry.get());
    // The rows are the test's own, as after a stop removed the simulator's.
    m_manager->removeConnection(SW::CommDevice_RGA, QStringLiteral("127.0.0.1"));
}

void TestConnectionTable::emptyDialog_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::newRow("RGA") << false;
    QTest::newRow("HYV") << true;
}

void TestConnectionTable::emptyDialog()
{
    QFETCH(bool, hyv);
    // The mode has to be set before the dialog is built, because it decides which of the two
    // tables the dialog creates.
    setHyvMode(hyv);
    makeManager({});
    ConnectDialog dialog(m_proxy.get(), m_manager.get(), m_registry.get());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connections"));
    ConnectionTable *table = hyv ? dialog.hyvTable() : dialog.rgaTable();
    QVERIFY(table);
    // The table for the other mode must not exist, so its getter returns null.
    QVERIFY(!(hyv ? dialog.rgaTable() : dialog.hyvTable()));
    QCOMPARE(table->deviceType(), hyv ? int(SW::CommDevice_HYV) : int(SW::CommDevice_RGA));
    QCOMPARE(table->objectName(), hyv ? QStringLiteral("HYV") : QStringLiteral("RGA"));
    // With no records the table still shows four rows, all of them empty.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(filledRows(table), 0);
    QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("Status"));

    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QCOMPARE(tabs->count(), 1);
    QVERIFY(!tabs->tabBar()->isVisible());
    auto *edit = dialog.findChild<QPushButton *>(QStringLiteral("editButton"));
    auto *connect = dialog.findChild<QPushButton *>(QStringLiteral("connectButton"));
    QCOMPARE(edit->text(), QStringLiteral("Add..."));
    QVERIFY(edit->isEnabled());
    QCOMPARE(connect->text(), QStringLiteral("Connect"));
    QVERIFY(!connect->isEnabled());
    // The network setup button belongs to RGA mode, so it is hidden exactly when hyv is true.
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("setupNetworkButton"))->isHidden(), hyv);

    // Selecting an empty row keeps it so.
    table->selectRow(1);
    QCOMPARE(edit->text(), QStringLiteral("Add..."));
    QVERIFY(!connect->isEnabled());

    dialog.resize(640, 330);
    dialog.close();
    // Closing stores the window size even though no connection changed. The check below shows that
    // the connections themselves are written only after a change.
    QCOMPARE(m_registry->value(QStringLiteral("Connection/Size")).toSize(), QSize(640, 330));
    // Nothing changed: the saved connections were not written.
    QVERIFY(!QSettings().contains(QStringLiteral("Connection/Connections/size")));
}

void TestConnectionTable::addedConnectionIsStored()
{
    makeManager({});
    ConnectDialog dialog(m_proxy.get(), m_manager.get(), m_registry.get());
    dialog.show();
    // Has to be in place before the button is clicked: the click does not return until the dialog
    // it opens has been closed.
    DialogAnswerer answer(QStringLiteral("EthernetDialog"), [](QWidget *ethernet) {
        QTest::keyClicks(ethernet->findChild<QLineEdit *>(QStringLiteral("ipEdit")), QStringLiteral("127.000.0.1"));
        // The spaces around the name must be trimmed; the record is checked for "vumpt" without
        // them.
        ethernet->findChild<QLineEdit *>(QStringLiteral("userEdit"))->setText(QStringLiteral(" vumpt "));
        ethernet->findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->setText(QStringLiteral("Secret#1"));
        ethernet->findChild<QPushButton *>(QStringLiteral("okBtn"))->click();
    });
    dialog.findChild<QPushButton *>(QStringLiteral("editButton"))->click();
    QCOMPARE(answer.answered(), 1);

    ConnectionTable *table = dialog.rgaTable();
    QCOMPARE(table->targetAt(0), QStringLiteral("127.0.0.1"));
    QCOMPARE(cell(table, 0, ConnectionTable::NameColumn), QStringLiteral("Virtual"));
    // Until the searches land, a saved Ethernet row keeps searching.
    QCOMPARE(cell(table, 0, ConnectionTable::StatusColumn), QStringLiteral("Searching..."));
    QVERIFY(table->modified());
    const ConnectionTarget *record = m_manager->connectionByKindAndTarget(SW::CommDevice_RGA, QStringLiteral("127.0.0.1"));
    QVERIFY(record);
    QCOMPARE(record->userName, QStringLiteral("vumpt"));
    // The cell says "Searching..." while the record is Disconnected. The status column also shows
    // the progress of the search, so it is not a plain copy of the record's status.
    QCOMPARE(record->status, int(Disconnected));

    // Closing the dialog writes the connections to the settings, because the table is marked as
    // modified.
    dialog.close();
    QSettings store;
    // beginReadArray() returns the number of stored entries, so 1 means that the new connection
    // alone was saved.
    QCOMPARE(store.beginReadArray(QStringLiteral("Connection/Connections")), 1);
    store.setArrayIndex(0);
    QCOMPARE(store.value(QStringLiteral("Type")).toString(), QStringLiteral("TCPIP"));
    QCOMPARE(store.value(QStringLiteral("Device")).toInt(), 1);
    QCOMPARE(store.value(QStringLiteral("Target")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(store.value(QStringLiteral("Port")).toString(), QStringLiteral("818"));
    QCOMPARE(store.value(QStringLiteral("UserName")).toString(), QStringLiteral("vumpt"));
    store.endArray();
    // Brings the settings file and memory into step before the file is read directly below.
    store.sync();
    // The password went to the secret store, in clear nowhere in the settings file.
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Shows that the right file was read and that it holds the connection. Without this, the two
    // negative checks that follow would also pass on an empty file.
    QVERIFY(stored.contains("127.0.0.1"));
    QVERIFY(!stored.contains("Secret#1"));
    // Base64 would hide the password from the plain search above without protecting it, so that
    // form is ruled out as well.
    QVERIFY(!stored.contains(QByteArray("Secret#1").toBase64()));
    QVERIFY(m_vault.secrets.values().contains(QStringLiteral("Secret#1")));
}

void TestConnectionTable::addressShownAsWritten_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("saved"); // empty: added on an empty row, the address typed
    QTest::newRow("HYV, added") << int(SW::CommDevice_HYV) << QString();
    QTest::newRow("HYV, edited") << int(SW::CommDevice_HYV) << QStringLiteral("127.0.0.1");
    QTest::newRow("RGA, added") << int(SW::CommDevice_RGA) << QString();
    QTest::newRow("RGA, edited") << int(SW::CommDevice_RGA) << QStringLiteral("127.0.10.5");
}

// The Ethernet dialog of either table shows the address as written, without
// room for the digits its groups leave out, and copies it so.
void TestConnectionTable::addressShownAsWritten()
{
    QFETCH(int, deviceType);
    QFETCH(QString, saved);
    // In the rows that add a connection this address is typed; in the rows that edit one it is the
    // saved address, which the dialog should already show.
    const QString address = saved.isEmpty() ? QStringLiteral("127.0.0.1") : saved;
    QList<ConnectionTarget *> records;
    if (!saved.isEmpty())
        records << savedTcp(deviceType, saved);
    makeManager(records);
    ConnectionTable table(deviceType, m_proxy.get(), m_manager.get(), m_registry.get());
    table.show();
    table.selectRow(saved.isEmpty() ? table.firstEmptyRow() : table.rowOf(saved));
    // The two widths start out different, so the comparison at the end fails if the dialog does
    // not open and the lambda does not run.
    int shownWidth = -1;
    int writtenWidth = -2;
    QStringList copied; // by the key, by the context menu
    DialogAnswerer answer(QStringLiteral("EthernetDialog"), [&](QWidget *dialog) {
        auto *ip = dialog->findChild<QLineEdit *>(QStringLiteral("ipEdit"));
        if (saved.isEmpty())
            QTest::keyClicks(ip, address);
        shownWidth = ip->fontMetrics().horizontalAdvance(ip->displayText());
        writtenWidth = ip->fontMetrics().horizontalAdvance(address);
        ip->selectAll();
        QTest::keySequence(ip, QKeySequence::Copy);
        copied << QGuiApplication::clipboard()->text();
        // Emptied so that the second copy cannot pass on text left over from the first.
        QGuiApplication::clipboard()->clear();
        // A second answerer inside the first: the context menu opens while the Ethernet dialog is
        // still up, and it blocks in the same way.
        DialogAnswerer copy(QStringLiteral("addressMenu"), [](QWidget *menu) {
            for (QAction *action : menu->actions()) {
                // Only the start is compared, because the text of a menu action may go on with its
                // shortcut after a tab.
                if (action->text().startsWith(QStringLiteral("&Copy")))
                    action->trigger();
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), ip->mapToGlobal(QPoint(5, 5)));
        // Delivers the event directly. The call returns once the menu has been closed by the
        // answerer, so the clipboard can be read next.
        QApplication::sendEvent(ip, &event);
        copied << QGuiApplication::clipboard()->text();
        // Rejected, so that the test leaves the connections as they were. The cast relies on the
        // widget with this object name being a QDialog.
        static_cast<QDialog *>(dialog)->reject();
    });
    table.editConnection();
    QCOMPARE(answer.answered(), 1);
    QCOMPARE(shownWidth, writtenWidth);
    QCOMPARE(copied, QStringList({address, address}));
}

// Each row is a reason to stop before the link is touched. The two statuses belong to the record
// to be connected (status) and to the other saved one (otherStatus); an empty message means that
// no box may appear.
void TestConnectionTable::connectRefusals_data()
{
    QTest::addColumn<bool>("saveCancelled");
    QTest::addColumn<int>("otherStatus");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("save question cancelled") << true << int(Disconnected) << int(Disconnected) << QString();
    QTest::newRow("another one connected")
        << false << int(Connected) << int(Disconnected)
        << "RGA 127.0.10.6 is being connected. Please disconnect it before connecting to another device.";
    // Available is not accepted as a starting point for a connection; the record is expected to be
    // Disconnected, as in the other two rows.
    QTest::newRow("not ready") << false << int(Disconnected) << int(Available)
                               << "Instrument is not ready to connect.";
}

void TestConnectionTable::connectRefusals()
{
    QFETCH(bool, saveCancelled);
    QFETCH(int, otherStatus);
    QFETCH(int, status);
    QFETCH(QString, message);

    makeManager({savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.5")),
                 savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.6"))});
    ConnectionTarget *record = m_manager->connectionByTarget(QStringLiteral("127.0.10.5"));
    ConnectDialog dialog(m_proxy.get(), m_manager.get(), m_registry.get());
    dialog.show();
    // Set after the dialog has been built and shown, so that nothing it does to the records while
    // loading them can replace these values.
    record->status = status;
    m_manager->connectionByTarget(QStringLiteral("127.0.10.6"))->status = otherStatus;
    // The signal passes a bool by reference and the slot answers through it. That works because
    // sender and receiver are in the same thread, so the slot runs inside the emit.
    connect(&dialog, &ConnectDialog::fileSaveRequested, this,
            [saveCancelled](bool &continued) { continued = !saveCancelled; });
    ConnectionTable *table = dialog.rgaTable();
    table->selectRow(table->rowOf(QStringLiteral("127.0.10.5")));
    dialog.connectDevice();

    // Nothing went to the link.
    QCOMPARE(record->status, status);
    QVERIFY(!dialog.progressDialog()->isRunning());
    QString shown;
    // connectDevice() has returned while the box is still open, so it is found among the dialog's
    // children and needs no answerer. Title and text are joined with a bar, for example
    // "Error|Instrument is not ready to connect."
    for (QMessageBox *box : dialog.findChildren<QMessageBox *>()) {
        if (box->isVisible())
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
    }
    QCOMPARE(shown, message.isEmpty() ? QString() : QStringLiteral("Error|") + message);
}

void TestConnectionTable::serialFinds()
{
    // Saved with 38400 baud, so that the different rate reported below can be seen to replace it.
    auto *saved = new ConnectionTarget(SW::CommDevice_RGA, QStringLiteral("ttyS7"), 38400);
    makeManager({saved});
    ConnectionTable table(SW::CommDevice_RGA, m_proxy.get(), m_manager.get(), m_registry.get());
    // A saved serial connection waits for the search to find it.
    QCOMPARE(filledRows(&table), 0);
    // The table itself marks a saved serial record as Unlisted and hides it, because the port may
    // not be present now.
    QCOMPARE(saved->status, int(Unlisted));
    // The saved rate is handed to the search under the port's name, as the rate already known for
    // it.
    QCOMPARE(table.serialSearch()->knownBaudRates.value(QStringLiteral("ttyS7")), 38400);

    QString model;
    QString serial;
    QString version;
    QVERIFY(parseRgaId(kRgaId, model, serial, version));
    // The port answers at 115200 with a valid id. The row appears, and the record moves from
    // Unlisted to Disconnected and takes over rate, model and serial number.
    Q_EMIT table.serialSearch()->serialDeviceFound(QStringLiteral("ttyS7"), 115200, kRgaId, QStringLiteral("Lab"));
    int row = table.rowOf(QStringLiteral("ttyS7"));
    QVERIFY(row >= 0);
    QCOMPARE(cell(&table, row, ConnectionTable::StatusColumn), QStringLiteral("Available"));
    QCOMPARE(cell(&table, row, ConnectionTable::ModelColumn), model);
    QCOMPARE(cell(&table, row, ConnectionTable::SerialColumn), serial);
    QCOMPARE(cell(&table, row, ConnectionTable::NameColumn), QStringLiteral("Lab"));
    QCOMPARE(saved->status, int(Disconnected));
    QCOMPARE(saved->baudRate, 115200);
    QCOMPARE(saved->model, model);
    QCOMPARE(saved->serialNumber, serial.toInt());

    // An unsaved port becomes a saved connection at once, without marking the table changed.
    Q_EMIT table.serialSearch()->serialDeviceFound(QStringLiteral("ttyS8"), 28800, QStringLiteral("garbage"),
                                                   QString());
    row = table.rowOf(QStringLiteral("ttyS8"));
    QVERIFY(row >= 0);
    QCOMPARE(cell(&table, row, ConnectionTable::StatusColumn), QStringLiteral("Available"));
    QVERIFY(cell(&table, row, ConnectionTable::ModelColumn).isEmpty());
    const ConnectionTarget *added = m_manager->connectionByKindAndTarget(SW::CommDevice_RGA, QStringLiteral("ttyS8"));
    QVERIFY(added);
    QCOMPARE(added->type, int(ConnectionTarget::Serial));
    QCOMPARE(added->baudRate, 28800);
    // contains() expects the list's own non-const pointer type. The cast serves the comparison and
    // nothing is changed through it.
    QVERIFY(m_registry->connections.contains(const_cast<ConnectionTarget *>(added)));
    QVERIFY(!table.modified());
}

void TestConnectionTable::tcpAnswers()
{
    makeManager({savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.5")),
                 savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.6"))});
    ConnectionTable table(SW::CommDevice_RGA, m_proxy.get(), m_manager.get(), m_registry.get());
    QSignalSpy updated(&table, &ConnectionTable::targetUpdated);
    const int first = table.rowOf(QStringLiteral("127.0.10.5"));
    const int second = table.rowOf(QStringLiteral("127.0.10.6"));
    QCOMPARE(cell(&table, first, ConnectionTable::StatusColumn), QStringLiteral("Searching..."));
    QCOMPARE(cell(&table, second, ConnectionTable::StatusColumn), QStringLiteral("Searching..."));
    // Makes the second row current. Whether targetUpdated is emitted depends on this, which is why
    // the first answer goes to the other row.
    table.selectRow(second);

    // Another row than the current one: only its cells change.
    Q_EMIT table.tcpSearch()->searchResponse(QStringLiteral("127.0.10.5"), Available, kRgaId);
    QCOMPARE(cell(&table, first, ConnectionTable::StatusColumn), QStringLiteral("Available"));
    QCOMPARE(cell(&table, first, ConnectionTable::ModelColumn), rgaModelFromId(kRgaId));
    QCOMPARE(cell(&table, second, ConnectionTable::StatusColumn), QStringLiteral("Searching..."));
    // The cell reads Available, yet the record stays Disconnected: what the search finds is shown
    // in the row and not written to the record's status.
    QCOMPARE(m_manager->connectionByTarget(QStringLiteral("127.0.10.5"))->status, int(Disconnected));
    QCOMPARE(updated.size(), 0);

    // The current row: the dialog is told; the reason is the cell's tool tip, as plain text.
    Q_EMIT table.tcpSearch()->searchResponse(QStringLiteral("127.0.10.6"), Error, QStringLiteral("<b>Host</b> down"));
    QCOMPARE(cell(&table, second, ConnectionTable::StatusColumn), QStringLiteral("Error"));
    const QString tip = table.item(second, ConnectionTable::StatusColumn)->toolTip();
    QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;Host&lt;/b&gt; down")), qPrintable(tip));
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated.at(0).at(0).value<SW::CommDevice>(), SW::CommDevice_RGA);
    QCOMPARE(updated.at(0).at(1).toString(), QStringLiteral("127.0.10.6"));

    // An unsaved address and a connected record change nothing.
    m_manager->connectionByTarget(QStringLiteral("127.0.10.5"))->status = Connected;
    // The first record is Connected, so an answer of Unavailable must not overwrite its cell,
    // which keeps the "Available" from before.
    Q_EMIT table.tcpSearch()->searchResponse(QStringLiteral("127.0.10.5"), Unavailable, QString());
    Q_EMIT table.tcpSearch()->searchResponse(QStringLiteral("127.0.10.8"), Available, kRgaId);
    QCOMPARE(cell(&table, first, ConnectionTable::StatusColumn), QStringLiteral("Available"));
    // A TCP answer for an address without a saved row adds no row, and rowOf() reports -1.
    QCOMPARE(table.rowOf(QStringLiteral("127.0.10.8")), -1);
    QCOMPARE(updated.size(), 1);
}

void TestConnectionTable::sicpFinds()
{
    makeManager({savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.5")),
                 savedTcp(SW::CommDevice_HYV, QStringLiteral("127.0.10.9"))});
    ConnectionTable table(SW::CommDevice_RGA, m_proxy.get(), m_manager.get(), m_registry.get());
    // The address is saved, but for an HYV device. In the RGA table it still counts as unsaved.
    const SICP::SicpParameters unsaved = sicpReply(QStringLiteral("127.0.10.9"), SICP::Msq320, QStringLiteral("New one"), 42);

    // Unsaved finds get a row only after a refresh.
    Q_EMIT table.sicpComm()->rgaClassFound(unsaved);
    QCOMPARE(table.rowOf(QStringLiteral("127.0.10.9")), -1);
    // Refreshing switches showUnsavedFinds() on, so the same reply that was ignored above now gets
    // a row.
    table.refresh();
    QVERIFY(table.showUnsavedFinds());
    Q_EMIT table.sicpComm()->rgaClassFound(unsaved);
    const int row = table.rowOf(QStringLiteral("127.0.10.9"));
    QVERIFY(row >= 0);
    QCOMPARE(cell(&table, row, ConnectionTable::StatusColumn), QStringLiteral("New Device"));
    // Italics set an unsaved find apart from saved connections, in the status, target and model
    // cells alike.
    QVERIFY(table.item(row, ConnectionTable::StatusColumn)->font().italic());
    QVERIFY(table.item(row, ConnectionTable::TargetColumn)->font().italic());
    QCOMPARE(cell(&table, row, ConnectionTable::ModelColumn), QStringLiteral("MSQ320"));
    QVERIFY(table.item(row, ConnectionTable::ModelColumn)->font().italic());
    QCOMPARE(cell(&table, row, ConnectionTable::SerialColumn), QStringLiteral("42"));
    // Not a saved connection of the RGA table.
    QVERIFY(!m_manager->connectionByKindAndTarget(SW::CommDevice_RGA, QStringLiteral("127.0.10.9")));

    // A saved record learns the reported name and number.
    Q_EMIT table.sicpComm()->rgaClassFound(sicpReply(QStringLiteral("127.0.10.5"), SICP::Qrn, QStringLiteral("Adapter"), 7));
    const int savedRow = table.rowOf(QStringLiteral("127.0.10.5"));
    QCOMPARE(cell(&table, savedRow, ConnectionTable::NameColumn), QStringLiteral("Adapter"));
    QCOMPARE(cell(&table, savedRow, ConnectionTable::SerialColumn), QStringLiteral("7"));
    QVERIFY(cell(&table, savedRow, ConnectionTable::ModelColumn).isEmpty());
    QCOMPARE(m_manager->connectionByKindAndTarget(SW::CommDevice_RGA, QStringLiteral("127.0.10.5"))->serialNumber, 7);

    // The HYV table ignores discovery replies.
    ConnectionTable hyvTable(SW::CommDevice_HYV, m_proxy.get(), m_manager.get(), m_registry.get());
    // Refreshed first, because unsaved finds are ignored before a refresh in the RGA table too.
    // Without it, the check would not show that the HYV table behaves differently.
    hyvTable.refresh();
    const int hyvRows = filledRows(&hyvTable);
    Q_EMIT hyvTable.sicpComm()->rgaClassFound(sicpReply(QStringLiteral("127.0.10.3"), SICP::Hyv, QStringLiteral("H"), 3));
    QCOMPARE(filledRows(&hyvTable), hyvRows);
    QCOMPARE(hyvTable.rowOf(QStringLiteral("127.0.10.3")), -1);
}

void TestConnectionTable::refreshDropsSerialRows()
{
    makeManager({savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.5")),
                 new ConnectionTarget(SW::CommDevice_RGA, QStringLiteral("ttyS1"), 28800)});
    ConnectionTable table(SW::CommDevice_RGA, m_proxy.get(), m_manager.get(), m_registry.get());
    // ttyS2 gets both a row and a record. ttyS1 is saved but has not been found, so it has a
    // record without a row.
    Q_EMIT table.serialSearch()->serialDeviceFound(QStringLiteral("ttyS2"), 28800, kRgaId, QString());
    Q_EMIT table.tcpSearch()->searchResponse(QStringLiteral("127.0.10.5"), Available, kRgaId);
    QCOMPARE(filledRows(&table), 2);

    table.refresh();
    // Serial rows go until found again; records never found again are deleted.
    QCOMPARE(table.rowOf(QStringLiteral("ttyS2")), -1);
    QVERIFY(m_manager->connectionByTarget(QStringLiteral("ttyS2")));
    QVERIFY(!m_manager->connectionByTarget(QStringLiteral("ttyS1")));
    QCOMPARE(m_registry->connections.size(), 2);
    const int row = table.rowOf(QStringLiteral("127.0.10.5"));
    // The earlier answer had filled in the status and the model. The refresh takes the row back to
    // searching and empties the model.
    QCOMPARE(cell(&table, row, ConnectionTable::StatusColumn), QStringLiteral("Searching..."));
    QVERIFY(cell(&table, row, ConnectionTable::ModelColumn).isEmpty());
    QVERIFY(table.rowCount() >= 4);
}

void TestConnectionTable::deleteKeepsFourRows()
{
    QList<ConnectionTarget *> records;
    for (int i = 1; i <= 5; ++i)
        records << savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.%1").arg(i));
    makeManager(records);
    ConnectionTable table(SW::CommDevice_RGA, m_proxy.get(), m_manager.get(), m_registry.get());
    QCOMPARE(filledRows(&table), 5);
    // A spare empty row stays at the end.
    QCOMPARE(table.rowCount(), 6);
    QVERIFY(table.targetAt(5).isEmpty());

    for (int i = 1; i <= 5; ++i) {
        // The row is looked up again on each pass, because a deletion moves the rows below it.
        table.selectRow(table.rowOf(QStringLiteral("127.0.10.%1").arg(i)));
        table.deleteConnection();
        QVERIFY(table.rowCount() >= 4);
    }
    QCOMPARE(filledRows(&table), 0);
    // The table started with six rows, five filled and one spare, and shrinks no further than
    // four.
    QCOMPARE(table.rowCount(), 4);
    QVERIFY(m_manager->connections().isEmpty());
    QVERIFY(m_registry->connections.isEmpty());
    QVERIFY(table.modified());

    // An empty row: nothing to delete.
    table.selectRow(0);
    table.deleteConnection();
    QCOMPARE(table.rowCount(), 4);
}

// The entries are listed in menu order and the comparison is exact, so adding, renaming or moving
// a menu entry means changing these lists. A serial row can be connected and deleted but not
// edited.
void TestConnectionTable::contextMenu_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("entries"); // text, "+" enabled or "-" disabled

    QTest::newRow("saved") << QStringLiteral("127.0.10.5")
                           << QStringList {"Connect+", "Edit...+", "Add...-", "Delete+", "Echolab+"};
    QTest::newRow("empty row") << QString() << QStringList {"Connect-", "Edit...-", "Add...+", "Delete-", "Echolab+"};
    QTest::newRow("serial") << QStringLiteral("ttyS2")
                            << QStringList {"Connect+", "Edit...-", "Add...-", "Delete+", "Echolab+"};
}

void TestConnectionTable::contextMenu()
{
    QFETCH(QString, target);
    QFETCH(QStringList, entries);
    makeManager({savedTcp(SW::CommDevice_RGA, QStringLiteral("127.0.10.5"))});
    ConnectionTable table(SW::CommDevice_RGA, m_proxy.get(), m_manager.get(), m_registry.get());
    Q_EMIT table.serialSearch()->serialDeviceFound(QStringLiteral("ttyS2"), 28800, kRgaId, QString());
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Two rows are filled, the saved address and ttyS2, and the table has at least four, so row 3
    // is an empty one.
    table.selectRow(target.isEmpty() ? 3 : table.rowOf(target));

    QStringList shown;
    DialogAnswerer answer(QStringLiteral("contextMenu"), [&shown](QWidget *menu) {
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                shown << action->text() + (action->isEnabled() ? QLatin1Char('+') : QLatin1Char('-'));
        }
        menu->close();
    });
    // The event goes to the same point for all three data rows, yet the expected entries differ.
    // They have to follow the selected row, not the one under the mouse.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), table.mapToGlobal(QPoint(5, 5)));
    // Sent to the viewport, where a scroll area receives its mouse input. The call returns after
    // the answerer has closed the menu, so the collected entries are complete.
    QApplication::sendEvent(table.viewport(), &event);
    QCOMPARE(answer.answered(), 1);
    QCOMPARE(shown, entries);
}

void TestConnectionTable::returnKey()
{
    makeManager({});
    ConnectionTable table(SW::CommDevice_RGA, m_proxy.get(), m_manager.get(), m_registry.get());
    Q_EMIT table.serialSearch()->serialDeviceFound(QStringLiteral("ttyS2"), 28800, kRgaId, QString());
    table.show();
    // Counts how often the Ethernet dialog opens, so that "did not open" can be checked as well as
    // "opened once".
    int opened = 0;
    DialogAnswerer answer(QStringLiteral("EthernetDialog"), [&opened](QWidget *dialog) {
        ++opened;
        static_cast<QDialog *>(dialog)->reject();
    });
    // A serial row cannot be edited.
    table.selectRow(table.rowOf(QStringLiteral("ttyS2")));
    // Return on the ttyS2 row must open nothing; the answerer stays ready for the second key
    // press.
    QTest::keyClick(&table, Qt::Key_Return);
    QCOMPARE(opened, 0);
    // An empty row opens the dialog for a new connection; cancelled, nothing is added.
    table.selectRow(2);
    QTest::keyClick(&table, Qt::Key_Return);
    QCOMPARE(opened, 1);
    // The one record is ttyS2 from the search. Neither finding it nor cancelling the dialog marks
    // the table as modified.
    QCOMPARE(m_manager->connections().size(), 1);
    QVERIFY(!table.modified());
}

// Widgets, menus and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(TestConnectionTable)
#include "tst_connectiontable.moc"
