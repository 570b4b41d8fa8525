/*
 * Shows the instrument connections in a table and lets the user connect, disconnect and edit them.
 * One table is created, for RGA or HYV depending on the program's arguments; the other pointer
 * stays null, so shared code has to check it. A selected row leads to updateButtons, which sets
 * the buttons from the manager's record of that target. Connecting and disconnecting start the
 * progress dialog and pass the work to the manager, whose signals, or a device error, later stop
 * the progress and update or close the dialog.
 */
#include "ConnectDialog.h"

#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "connections/ConnectionUi.h"
#include "core/ConnectionTarget.h"
#include "foundation/ArgvParser.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "foundation/TableWidths.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Read in the constructor and written in closeEvent, so the dialog reopens at its last size.
const QString kSizeKey = QStringLiteral("Connection/Size");
}

ConnectDialog::ConnectDialog(DeviceProxy *proxy, ConnectionManager *manager, RegistryManager *registry,
                             QWidget *parent)
    : QDialog(parent)
    , m_connectText(tr("Connect"))
    , m_disconnectText(tr(" Disconnect "))
    , m_proxy(proxy)
    , m_manager(manager)
    , m_registry(registry)
{
    // The order matters: createTables uses the tab widget and buttons made by setupForm, and
    // makeConnections connects to the tables made by createTables.
    setupForm();
    m_progress = new ProgressDialog(this);
    createTables();
    makeConnections();
    resize(sizeHint());
    // The stored size replaces the size hint only if it converts to a QSize with no negative side.
    // fitToRows then enlarges it where the table needs more room.
    if (m_registry && m_registry->contains(kSizeKey)) {
        const QVariant stored = m_registry->value(kSizeKey);
        if (stored.canConvert<QSize>() && stored.toSize().isValid())
            resize(stored.toSize());
    }
    // Measured once here for the rows already present; the connection below repeats it whenever a
    // column changes width.
    fitToRows();
    // A row's cells change while the dialog is open: a connected row's
    // status, a found instrument's model.
    if (ConnectionTable *table = currentTable())
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this] { QTimer::singleShot(0, this, &ConnectDialog::fitToRows); });
    const HelpMapper::HelpId topic = ArgvParser::isHyv() ? HelpMapper::HelpId::HyvConnection
                                                         : HelpMapper::HelpId::RgaConnection;
    HelpMapper::setHelpId(this, topic);
    HelpMapper::installHelpEventFilter(this, topic);
}

// Grows the dialog, side by side, to what the table needs. With columns 600 wide and margins of 9,
// the needed width is 600 + 9 + 9 + 40 = 658. With a dialog hint of 400, a table hint of 192 and
// rows of 250, the needed height is 400 - 192 + 250 = 458. A dialog of 700 by 400 therefore
// becomes 700 by 458.
void ConnectDialog::fitToRows()
{
    ConnectionTable *table = currentTable();
    if (!table)
        return;
    const QMargins margins = layout()->contentsMargins();
    // The tab widget's frame around the table.
    const int frame = 40;
    const int neededWidth = fullColumnsWidth(table) + margins.left() + margins.right() + frame;
    // The height at which no row is cut off: column header, all rows, and the table's frame at top
    // and bottom.
    const int rows = table->horizontalHeader()->sizeHint().height()
        + table->verticalHeader()->length() + 2 * table->frameWidth();
    // The dialog's hint less the table's hint leaves the height of everything around the table,
    // such as the button rows and spacing.
    const int neededHeight = sizeHint().height() - table->sizeHint().height() + rows;
    if (width() < neededWidth || height() < neededHeight)
        resize(std::max(width(), neededWidth), std::max(height(), neededHeight));
}

ConnectDialog::~ConnectDialog()
{
    HelpMapper::removeHelpId(this);
    // Both kinds are handled, whichever table was shown. The manager is a plain pointer, so it
    // must outlive this dialog.
    if (m_manager) {
        m_manager->removeSerialConnections(SW::CommDevice_RGA, {Unlisted});
        m_manager->removeSerialConnections(SW::CommDevice_HYV, {Unlisted});
    }
    // The progress dialog is also a child of this one; deleting it here takes it off the child
    // list, so it is not deleted twice.
    delete m_progress;
}

void ConnectDialog::setupForm()
{
    setObjectName(QStringLiteral("ConnectDialog"));
    setWindowTitle(tr("Connections"));
    setWindowIcon(QIcon(QStringLiteral(":/images/connection.png")));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_3"));
    top->setSpacing(9);
    m_refreshBtn = new QPushButton(QIcon(QStringLiteral(":/images/refresh.png")), tr("Refresh"), this);
    m_refreshBtn->setObjectName(QStringLiteral("refreshBtn"));
    top->addWidget(m_refreshBtn);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_setupNetworkButton
        = new QPushButton(QIcon(QStringLiteral(":/images/network.png")), tr("Set Up RGA Ethernet..."), this);
    m_setupNetworkButton->setObjectName(QStringLiteral("setupNetworkButton"));
    m_setupNetworkButton->setToolTip(tr("Open Ethernet Setup Tools"));
    top->addWidget(m_setupNetworkButton);
    layout->addLayout(top);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // The two empty pages only fill the tab widget until createTables replaces them.
    auto *dummy1 = new QWidget;
    dummy1->setObjectName(QStringLiteral("dummyTab1"));
    m_tabWidget->addTab(dummy1, tr("RGA"));
    auto *dummy2 = new QWidget;
    dummy2->setObjectName(QStringLiteral("dummyTab2"));
    m_tabWidget->addTab(dummy2, tr("HYV"));
    m_tabWidget->setCurrentIndex(0);
    layout->addWidget(m_tabWidget);

    auto *middle = new QHBoxLayout;
    middle->setObjectName(QStringLiteral("horizontalLayout_2"));
    middle->setSpacing(9);
    m_editButton = new QPushButton(tr("Add..."), this);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setWhatsThis(tr("Click to add a new connection"));
    middle->addWidget(m_editButton);
    middle->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(middle);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(12);
    bottom->addItem(new QSpacerItem(30, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_connectButton = new QPushButton(m_connectText, this);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    bottom->addWidget(m_connectButton);
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setDefault(true);
    bottom->addWidget(m_closeButton);
    layout->addLayout(bottom);
}

void ConnectDialog::createTables()
{
    // removeTab takes a page out without deleting it, hence the explicit delete. Index 0 is used
    // each time because the remaining pages move down.
    while (m_tabWidget->count() > 0) {
        QWidget *page = m_tabWidget->widget(0);
        m_tabWidget->removeTab(0);
        delete page;
    }
    if (ArgvParser::isHyv()) {
        m_hyvTable = new ConnectionTable(SW::CommDevice_HYV, m_proxy, m_manager, m_registry, this);
        m_hyvTable->setObjectName(QStringLiteral("HYV"));
        m_tabWidget->addTab(m_hyvTable, tr("HYV"));
        // Hidden in HYV mode, where makeConnections also leaves its click unconnected.
        m_setupNetworkButton->hide();
    } else {
        m_rgaTable = new ConnectionTable(SW::CommDevice_RGA, m_proxy, m_manager, m_registry, this);
        m_rgaTable->setObjectName(QStringLiteral("RGA"));
        m_tabWidget->addTab(m_rgaTable, tr("RGA"));
    }
    // With a single page there is nothing to switch between.
    m_tabWidget->tabBar()->hide();
    // Connect stays disabled until updateButtons finds a record for a selected row.
    m_connectButton->setEnabled(false);
}

void ConnectDialog::makeConnections()
{
    connect(m_refreshBtn, &QPushButton::clicked, this, &ConnectDialog::onRefreshClicked);
    connect(m_editButton, &QPushButton::clicked, this, &ConnectDialog::doConnectionEdit);
    connect(m_connectButton, &QPushButton::clicked, this, &ConnectDialog::onConnectClicked);
    // close passes through closeEvent, which saves the size and any changed connections.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    // One of the two is null, depending on the mode.
    for (ConnectionTable *table : {m_rgaTable, m_hyvTable}) {
        if (!table)
            continue;
        connect(table, &QTableWidget::itemSelectionChanged, this, &ConnectDialog::onItemSelectionChanged);
        connect(table, &QTableWidget::cellClicked, this, &ConnectDialog::onTableCellClicked);
        connect(table, &ConnectionTable::targetUpdated, this, &ConnectDialog::onTargetUpdated);
        connect(table, &ConnectionTable::connectRequested, this, &ConnectDialog::connectDevice);
        connect(table, &ConnectionTable::disconnectRequested, this, &ConnectDialog::disconnectDevice);
    }
    if (m_rgaTable) {
        connect(m_rgaTable, &ConnectionTable::startEcholabRequested, this, &ConnectDialog::startEcholabRequested);
        connect(m_rgaTable, &ConnectionTable::stopEcholabRequested, this, &ConnectDialog::stopEcholabRequested);
        connect(m_setupNetworkButton, &QPushButton::clicked, this, &ConnectDialog::onSetupNetworkButtonClicked);
    }
    if (m_hyvTable)
        connect(m_hyvTable, &ConnectionTable::setupHyvEthernetRequested, this,
                &ConnectDialog::onSetupHyvEthernetRequested);
    if (m_proxy)
        connect(m_proxy, &DeviceManager::error, this, &ConnectDialog::onDeviceError);
    if (m_manager) {
        connect(m_manager, &ConnectionManager::rgaConnected, this, &ConnectDialog::onDeviceConnected);
        connect(m_manager, &ConnectionManager::hyvConnected, this, &ConnectDialog::onDeviceConnected);
        connect(m_manager, &ConnectionManager::rgaDisconnected, this, &ConnectDialog::onRgaDisconnected);
        connect(m_manager, &ConnectionManager::hyvDisconnected, this, &ConnectDialog::onHyvDisconnected);
    }
}

ConnectionTable *ConnectDialog::currentTable() const
{
    return qobject_cast<ConnectionTable *>(m_tabWidget->currentWidget());
}

// Sets the buttons for one of three cases: no record for the target, a record that is not
// connected, or a connected one. The status comes from the manager, not from the table's cells, so
// the manager's record must be up to date before this is called. The Connect button's caption is
// more than a label: onConnectClicked reads it to choose the action.
void ConnectDialog::updateButtons(int deviceType, const QString &target)
{
    const ConnectionTarget *record
        = m_manager ? m_manager->connectionByKindAndTarget(deviceType, target) : nullptr;
    if (!record) {
        m_editButton->setText(tr("Add..."));
        m_editButton->setEnabled(true);
        m_connectButton->setText(m_connectText);
        m_connectButton->setEnabled(false);
    } else if (record->status != Connected) {
        m_editButton->setText(tr("Edit..."));
        // Serial connections cannot be edited. Connect is offered only while the manager has no
        // connection, so with another instrument connected a non-serial row shows Edit enabled and
        // Connect disabled.
        m_editButton->setEnabled(record->type != ConnectionTarget::Serial);
        m_connectButton->setText(m_connectText);
        m_connectButton->setEnabled(!m_manager->isConnected());
    } else {
        m_editButton->setText(tr("Edit..."));
        m_editButton->setEnabled(false);
        m_connectButton->setText(m_disconnectText);
        m_connectButton->setEnabled(true);
    }
    // This depends on either kind of instrument being connected, not on the row, so it is set in
    // all three cases.
    m_setupNetworkButton->setEnabled(!(m_manager && (m_manager->isRgaConnected() || m_manager->isHyvConnected())));
}

void ConnectDialog::onItemSelectionChanged()
{
    // The table is found from the signal's sender, so the slot works only when a table's signal
    // calls it; a direct call finds no sender and returns.
    auto *table = qobject_cast<ConnectionTable *>(sender());
    if (!table || (table != m_rgaTable && table != m_hyvTable))
        return;
    updateButtons(table->deviceType(), table->targetAt(table->currentRow()));
}

// Complements onItemSelectionChanged: clicking the row that is already selected changes no
// selection but still refreshes the buttons.
void ConnectDialog::onTableCellClicked(int row, int)
{
    auto *table = qobject_cast<ConnectionTable *>(sender());
    if (!table || (table != m_rgaTable && table != m_hyvTable))
        return;
    updateButtons(table->deviceType(), table->targetAt(row));
}

void ConnectDialog::onTargetUpdated(SW::CommDevice deviceType, QString target)
{
    updateButtons(deviceType, target);
}

// Looks for the ConfigurationManager among the children of the parent's top-level window. With no
// parent, or no such child, the answer is that no run is in progress.
bool ConnectDialog::isRunInProgress() const
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const auto *runs = owner ? owner->findChild<ConfigurationManager *>() : nullptr;
    return runs && runs->runState() != ConfigurationManager::RunState::Idle;
}

void ConnectDialog::stopRun()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (auto *runs = owner ? owner->findChild<ConfigurationManager *>() : nullptr)
        runs->stop();
}

void ConnectDialog::onConnectClicked()
{
    // The comparison is exact, including the spaces around the disconnect caption, so captions
    // must be set from the same two members.
    const QString text = m_connectButton->text();
    if (text == m_connectText) {
        connectDevice();
    } else if (text == m_disconnectText) {
        // Disconnecting during a run needs the user's consent; a refusal leaves both the run and
        // the connection as they are. The run is stopped first, before the connection under it is
        // dropped.
        if (isRunInProgress()) {
            if (!ConnectionUi::confirmDisconnectDuringRun(this))
                return;
            stopRun();
        }
        disconnectDevice();
    } else {
        qDebug() << "ERROR: Unexpected connectButton text:" << text;
    }
}

void ConnectDialog::connectDevice()
{
    bool continued = true;
    // A listener can cancel by setting the flag to false through the reference. It is read
    // straight after the emit, so the listener must be connected directly, not queued. With no
    // listener it stays true and connecting goes on.
    Q_EMIT fileSaveRequested(continued);
    if (!continued || !m_manager)
        return;
    // One connection at a time: an instrument that is already connected ends the attempt here with
    // a message.
    if (const ConnectionTarget *connected = m_manager->connectionById(Connected)) {
        ConnectionUi::plainCritical(
            this, tr("Error"),
            tr("%1 %2 is being connected. Please disconnect it before connecting to another device.")
                .arg(connected->deviceTypeText(), connected->target));
        return;
    }
    ConnectionTable *table = currentTable();
    const QString target = table ? table->targetAt(table->currentRow()) : QString();
    if (target.isEmpty()) {
        qDebug() << "ConnectDialog::connectDevice" << "No target found. Connect should have been disabled.";
        return;
    }
    ConnectionTarget *record = m_manager->connectionByKindAndTarget(table->deviceType(), target);
    // A record still marked as connecting comes from an attempt that never finished. Resetting it
    // lets the next test pass, so the user can try again.
    if (record && record->status == Connecting) {
        qDebug() << "Clear a timed-out connection.";
        record->status = Disconnected;
    }
    if (record && record->status == Disconnected) {
        // The progress starts before the manager is called, so a result signalled during that call
        // still finds it running and can stop it.
        m_progress->start(tr("Connecting"), 45);
        m_manager->connectTarget(record);
        return;
    }
    // Reached when the manager has no record for the target or its status is neither disconnected
    // nor connecting.
    ConnectionUi::plainCritical(this, tr("Error"), tr("Instrument is not ready to connect."));
}

void ConnectDialog::disconnectDevice()
{
    // Emitted before the manager is told to disconnect, so directly connected listeners run while
    // the connection is still up.
    Q_EMIT controlHwOnDisconnectRequested();
    m_progress->start(tr("Disconnecting"), 3);
    if (m_manager)
        m_manager->disconnectDevice();
}

void ConnectDialog::onDeviceConnected(QString)
{
    // Success ends the dialog. The progress is stopped first, and close still saves the size
    // through closeEvent.
    m_progress->stop();
    close();
}

void ConnectDialog::onDeviceError(MsgCode code, QString info)
{
    // Stopped before the codes are filtered, so even an error that is not reported here does not
    // leave the progress showing.
    m_progress->stop();
    if (!ConnectionUi::connectionErrorCodes().contains(code))
        return;
    // A connected link that stops answering is told by the main window, once
    // for one silence, whatever dialogs are open.
    if (code == LinkError::BusyTimeout || code == LinkError::IdleTimeout)
        return;
    QString message = errorText(code, QStringLiteral("instrument"));
    // The detail is added after a dash, giving "text - info". If both parts are empty no box is
    // shown.
    if (!info.isEmpty())
        message += QStringLiteral(" - ") + info;
    if (!message.isEmpty())
        ConnectionUi::plainCritical(this, tr("Error"), message);
}

void ConnectDialog::onTableDisconnected(ConnectionTable *table, int deviceType)
{
    m_progress->stop();
    if (!table)
        return;
    // The row is kept in a local so that the status change and the button update concern the same
    // row. A negative row means the table shows no connection, and nothing needs updating.
    const int row = table->connectedRow();
    if (row < 0)
        return;
    table->setStatus(row, ConnectionTable::StatusColumn, Disconnected);
    updateButtons(deviceType, table->targetAt(row));
}

void ConnectDialog::onRgaDisconnected()
{
    onTableDisconnected(m_rgaTable, SW::CommDevice_RGA);
}

void ConnectDialog::onHyvDisconnected()
{
    onTableDisconnected(m_hyvTable, SW::CommDevice_HYV);
}

void ConnectDialog::onRefreshClicked()
{
    if (ConnectionTable *table = currentTable())
        table->refresh();
}

void ConnectDialog::doConnectionEdit()
{
    // One button serves for both adding and editing; whatever its caption, the table decides which
    // applies.
    if (ConnectionTable *table = currentTable())
        table->editConnection();
}

void ConnectDialog::closeAndRun(const char *windowSlot)
{
    // The lambda captures the window and a copy of the slot name but not this, so it still works
    // if the dialog has been deleted by then. The QPointer turns null if the window goes first,
    // and the call is then skipped.
    QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QByteArray slot(windowSlot);
    QTimer::singleShot(0, [owner, slot] {
        // The slot is looked up by name at run time, so it must be a slot or invokable method of
        // the window that takes no arguments. Renaming it there gives no compile error; the call
        // just fails.
        if (owner)
            QMetaObject::invokeMethod(owner, slot.constData());
    });
    close();
}

void ConnectDialog::onSetupNetworkButtonClicked()
{
    closeAndRun("openRgaEthernetSetup");
}

void ConnectDialog::onSetupHyvEthernetRequested()
{
    closeAndRun("openHyvEthernetSetup");
}

void ConnectDialog::closeEvent(QCloseEvent *event)
{
    if (m_registry) {
        // The connections are written only if a table reports a change, while the size is stored
        // at each close, including any growth made by fitToRows.
        if ((m_rgaTable && m_rgaTable->modified()) || (m_hyvTable && m_hyvTable->modified()))
            m_registry->saveConnections();
        m_registry->setValue(kSizeKey, size());
    }
    QDialog::closeEvent(event);
}
