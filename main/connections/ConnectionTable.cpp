/*
 * Shows the saved and found connections of one device type as rows and lets the user search, edit,
 * add and delete them. populate fills the rows at construction and refresh renews them; both start
 * searches, whose answers come back as signals and are written into the matching rows. A row is
 * tied to its record by the target text alone, looked up afresh with rowOf and savedRecord. The
 * status cell may say Searching or Available while the record keeps its own status, which decides
 * what the user may do. Connect, disconnect and Echolab requests leave as signals.
 */
#include "ConnectionTable.h"

#include "connections/ConnectionManager.h"
#include "connections/ConnectionUi.h"
#include "connections/DeviceModifyDialog.h"
#include "connections/EthernetDialog.h"
#include "connections/SerialSearch.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "foundation/SharedHelpers.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

const QString kLocalHost = QStringLiteral("127.0.0.1");
constexpr char kTerminator = 13;
constexpr int kLeastRows = 4;

// Handed to the searches as a pair with searchPattern, so a change for one device type has to be
// considered in both.
QByteArray searchQuery(int deviceType)
{
    return deviceType == SW::CommDevice_HYV ? QByteArrayLiteral("ZQID?") : QByteArrayLiteral("id?");
}

QByteArray searchPattern(int deviceType)
{
    return deviceType == SW::CommDevice_HYV ? QByteArrayLiteral("KVB_HYV")
                                            : QByteArrayLiteral("KVBMSQ|KVBCSQ");
}

QString virtualName()
{
    return ConnectionTable::tr("Virtual");
}

} // namespace

// Cells cannot be edited in place; changes go through dialogs. Italics mark a device that was
// found but is not saved.
ConnectionTableItem::ConnectionTableItem(const QString &text, int status)
    : QTableWidgetItem(text)
    , m_status(status)
{
    setFlags(flags() & ~Qt::ItemIsEditable);
    setTextAlignment(Qt::AlignCenter);
    if (status == New) {
        QFont f = font();
        f.setItalic(true);
        setFont(f);
    }
}

// Repeats the text as a tooltip, so that it can be read in a narrow column; an Error cell may be
// given a fuller one afterwards. A status without a case here gets no icon.
ConnectionTableItem::ConnectionTableItem(int status)
    : ConnectionTableItem(statusText(status), status)
{
    setToolTip(text());
    switch (status) {
    case Connected:
        setIcon(QIcon(QStringLiteral(":/images/connected.png")));
        break;
    case Disconnected:
    case Available:
        setIcon(QIcon(QStringLiteral(":/images/disconnected.png")));
        break;
    case Error:
        setIcon(QIcon(QStringLiteral(":/images/warning.png")));
        break;
    case New:
        setIcon(QIcon(QStringLiteral(":/images/new.png")));
        break;
    case Unavailable:
        setIcon(QIcon(QStringLiteral(":/images/circled-x-red.png")));
        break;
    case Searching:
        setIcon(QIcon(QStringLiteral(":/images/search-dimgray.png")));
        break;
    default:
        break;
    }
}

ConnectionTableItem::~ConnectionTableItem() = default;

// Uses the shared state text where a case allows it. connectedRow depends on this for Connected,
// as it finds its row by comparing that text.
QString ConnectionTableItem::statusText(int status)
{
    switch (status) {
    case Connected:
    case Disconnected:
    case Error:
    case Available:
    case Unavailable:
        return connectionStateText(status);
    case New:
        return ConnectionTable::tr("New Device");
    case Searching:
        return ConnectionTable::tr("Searching...");
    default:
        return ConnectionTable::tr("Unknown");
    }
}

// The signals are connected before populate runs, because populate already starts the searches and
// asks a connected instrument for its id.
ConnectionTable::ConnectionTable(int deviceType, DeviceProxy *proxy, ConnectionManager *manager,
                                 RegistryManager *registry, QWidget *parent)
    : QTableWidget(parent)
    , m_deviceType(deviceType)
    , m_proxy(proxy)
    , m_manager(manager)
    , m_registry(registry)
{
    m_serialSearch = new SerialSearch(this);
    m_sicpComm = new SicpComm(this);
    m_tcpSearch = new TcpSearch(this);
    setupTable();

    connect(this, &QTableWidget::cellDoubleClicked, this, &ConnectionTable::onCellDoubleClicked);
    if (m_proxy) {
        // Both id signals end in one slot, which parses by this table's device type and looks for
        // a connected record of that type.
        connect(m_proxy, &DeviceManager::rgaIdAvailable, this, &ConnectionTable::onIdAvailable);
        connect(m_proxy, &DeviceManager::hyvIdAvail, this, &ConnectionTable::onIdAvailable);
        connect(m_proxy, &DeviceManager::rgaDeviceNameAvailable, this,
                &ConnectionTable::onDeviceNameAvailable);
        connect(m_proxy, &DeviceManager::error, this, &ConnectionTable::onDeviceError);
    }
    connect(m_serialSearch, &SerialSearch::serialDeviceFound, this, &ConnectionTable::onSerialDeviceFound);
    connect(m_sicpComm, &SicpComm::rgaClassFound, this, &ConnectionTable::onUdpRgaFound);
    connect(m_tcpSearch, &TcpSearch::searchResponse, this, &ConnectionTable::onTcpSearchResponse);

    populate();
    createActions();
    HelpMapper::setHelpId(this, m_deviceType == SW::CommDevice_HYV ? HelpMapper::HelpId::HyvConnection
                                                                   : HelpMapper::HelpId::RgaConnection);
}

ConnectionTable::~ConnectionTable()
{
    HelpMapper::removeHelpId(this);
}

void ConnectionTable::setupTable()
{
    // Starts with blank rows; topUpRows restores this minimum after removals.
    setRowCount(kLeastRows);
    setColumnCount(5);
    setHorizontalHeaderLabels({tr("Target"), tr("Name"), tr("S/N"), tr("Model"), tr("Status")});
    setStyleSheet(QStringLiteral("QTableWidget::item { padding-left: 10px; padding-right: 10px; }"));
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // No column is sorted until the user picks one, so rows stay where they
    // are written.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setWordWrap(false);
    horizontalHeader()->setVisible(true);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSortIndicatorShown(true);
    verticalHeader()->setVisible(false);
}

// The actions belong to the table and not to the menu, so they outlive the menu that
// contextMenuEvent builds each time. Edit and Add share one slot, which tells the two cases apart
// by whether the row has a saved record.
void ConnectionTable::createActions()
{
    const QString device = deviceTypeText(m_deviceType);
    const auto make = [this](const char *name, const QString &text, const QString &tip) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(tip);
        return action;
    };
    m_connectAct = make("connectAct", tr("Connect"), tr("Connect to the selected ") + device);
    connect(m_connectAct, &QAction::triggered, this, &ConnectionTable::connectRequested);
    m_disconnectAct = make("disconnectAct", tr("Disconnect"), tr("Disconnect from the selected ") + device);
    connect(m_disconnectAct, &QAction::triggered, this, &ConnectionTable::disconnectRequested);
    m_editAct = make("editAct", tr("Edit..."), tr("Edit connection information"));
    connect(m_editAct, &QAction::triggered, this, &ConnectionTable::editConnection);
    m_addAct = make("addAct", tr("Add..."), tr("Configure the connection to ") + device);
    connect(m_addAct, &QAction::triggered, this, &ConnectionTable::editConnection);
    m_deleteAct = make("deleteAct", tr("Delete"), tr("Delete the connection"));
    connect(m_deleteAct, &QAction::triggered, this, &ConnectionTable::deleteConnection);
    m_modLoginAct = make("modLoginAct", tr("Change Ethernet Login..."), tr("Edit login credential"));
    connect(m_modLoginAct, &QAction::triggered, this, &ConnectionTable::modifyRgaLogin);
    m_modDevNameAct = make("modDevNameAct", tr("Change Device Name..."), tr("Edit device name"));
    connect(m_modDevNameAct, &QAction::triggered, this, &ConnectionTable::modifyRgaName);
    m_startVirtualAct = make("startVirtualAct", tr("Start Echolab"),
                             tr("Start the Echolab at IP address 127.0.0.1 (local host), port 818"));
    connect(m_startVirtualAct, &QAction::triggered, this, &ConnectionTable::startEcholab);
    m_stopVirtualAct = make("stopVirtualAct", tr("Shut Down Echolab"),
                            tr("Stop the Echolab running at IP address 127.0.0.1 (local host)"));
    connect(m_stopVirtualAct, &QAction::triggered, this, &ConnectionTable::stopEcholab);
    // Made for a HYV table alone, so contextMenuEvent tests the pointer before it adds the action.
    if (m_deviceType == SW::CommDevice_HYV) {
        m_setupHyvEthAct = make("setupHyvEthAct", tr("Set Up HYV Ethernet..."), tr("Edit Ethernet settings on HYV"));
        connect(m_setupHyvEthAct, &QAction::triggered, this, &ConnectionTable::setupHyvEthernet);
    }
}

ConnectionTarget *ConnectionTable::savedRecord(const QString &target) const
{
    return m_manager ? m_manager->connectionByKindAndTarget(m_deviceType, target) : nullptr;
}

// An empty result stands for a blank cell, a missing one or an index out of range, so callers can
// pass currentRow() even when it is -1.
QString ConnectionTable::targetAt(int row) const
{
    const QTableWidgetItem *cell = (row >= 0 && row < rowCount()) ? item(row, TargetColumn) : nullptr;
    return cell ? cell->text() : QString();
}

int ConnectionTable::connectedRow() const
{
    return rowOf(connectionStateText(Connected));
}

// Compares the whole text of each cell, row by row, and returns the first match or -1. Callers
// look a row up again after writing it, since sorting may have moved it.
int ConnectionTable::rowOf(const QString &text) const
{
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            const QTableWidgetItem *cell = item(row, column);
            if (cell && cell->text() == text)
                return row;
        }
    }
    return -1;
}

// Checks the rows above the last one; if none is free, it hands out the last and adds a blank row
// below it. With 4 rows and targets in rows 0 to 2, the loop finds nothing, a fifth row is
// inserted and 3 is returned. A call can therefore change the row count.
int ConnectionTable::firstEmptyRow()
{
    for (int row = 0; row < rowCount() - 1; ++row) {
        if (targetAt(row).isEmpty())
            return row;
    }
    const int last = rowCount() - 1;
    insertRow(rowCount());
    return last;
}

// An index out of range is ignored, which lets callers pass on the -1 of a failed rowOf. The font
// is set anew each time, so a row shown in italics as an unsaved find turns upright once it is
// written as a saved one.
void ConnectionTable::setCellText(int row, int column, const QString &text, bool italic)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    QTableWidgetItem *cell = item(row, column);
    QFont f = font();
    f.setItalic(italic);
    if (cell) {
        // The pointer stays with its item even if the new text makes a sorted table move the row,
        // so the font reaches the same cell.
        cell->setText(text);
        cell->setFont(f);
        return;
    }
    cell = new ConnectionTableItem(text, Unlisted);
    cell->setFont(f);
    setItem(row, column, cell);
}

// Puts in a new item instead of changing the old one, so that icon, font and tooltip all follow
// the status and an earlier error tooltip disappears. The table deletes the item it replaces.
void ConnectionTable::setStatus(int row, int column, int status)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    setItem(row, column, new ConnectionTableItem(status));
}

// The model cell is left blank for the caller or a later answer to fill, and a serial number of 0
// shows as blank. The row can move during the call, so a caller that goes on writing should find
// it again by its target.
void ConnectionTable::setRow(int row, const ConnectionTarget *record, bool italic)
{
    if (!record)
        return;
    setCellText(row, NameColumn, record->target == kLocalHost ? virtualName() : record->deviceName, italic);
    setCellText(row, SerialColumn, record->serialNumber > 0 ? QString::number(record->serialNumber) : QString(),
                italic);
    setCellText(row, ModelColumn, QString(), italic);
    setStatus(row, StatusColumn, record->status);
    // The target last: a table sorted by it moves the row only once it is whole.
    setCellText(row, TargetColumn, record->target, italic);
}

void ConnectionTable::topUpRows()
{
    while (rowCount() < kLeastRows)
        insertRow(rowCount());
}

// The policy is switched on just long enough for adjustSize to take the size from the cells. Back
// at AdjustIgnored, later changes to the cells do not resize the widget.
void ConnectionTable::fitToContents()
{
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    resizeColumnsToContents();
    adjustSize();
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
}

// The device type picks the parser, and the version it also yields is dropped. False means that
// the id was not understood, so the callers then use neither string as it stands.
bool ConnectionTable::parseId(const QString &id, QString &model, QString &serial) const
{
    QString version;
    return m_deviceType == SW::CommDevice_HYV ? parseHyvId(id, model, serial, version)
                                              : parseRgaId(id, model, serial, version);
}

TcpProbe ConnectionTable::probeFor(const ConnectionTarget *record) const
{
    TcpProbe probe;
    probe.host = record->target;
    // The record keeps its port as text; text that is not a number becomes 0 here.
    probe.port = quint16(record->port.toUInt());
    probe.userName = record->userName;
    probe.password = record->password;
    probe.query = searchQuery(m_deviceType);
    probe.expected = searchPattern(m_deviceType);
    return probe;
}

// Returns without results: they come later, in no fixed order, through onUdpRgaFound,
// onSerialDeviceFound and onTcpSearchResponse. The SICP search runs for an RGA table alone, and
// the TCP search is given just these probes.
void ConnectionTable::startSearches(const QList<TcpProbe> &probes)
{
    if (m_deviceType == SW::CommDevice_RGA)
        m_sicpComm->search(818);
    m_serialSearch->search(searchQuery(m_deviceType), searchPattern(m_deviceType), kTerminator);
    m_tcpSearch->search(probes);
}

// Gives a row to connected records and to saved Ethernet ones, which are marked as searching and
// probed unless connected. A serial record that is not connected gets no row yet;
// onSerialDeviceFound adds one if the device answers.
void ConnectionTable::populate()
{
    QList<TcpProbe> probes;
    QMap<QString, int> baudRates;
    if (m_manager) {
        const QList<ConnectionTarget *> records = m_manager->connections();
        for (ConnectionTarget *record : records) {
            if (record->deviceType != m_deviceType)
                continue;
            const bool connected = record->status == Connected;
            if (record->type == ConnectionTarget::Serial) {
                baudRates.insert(record->target, record->baudRate);
                if (!connected) {
                    // Marks the record as not found so far. onSerialDeviceFound turns it to
                    // Disconnected, and refresh removes the records still in this state.
                    record->status = Unlisted;
                    continue;
                }
            } else if (!connected) {
                probes << probeFor(record);
            }
            setRow(firstEmptyRow(), record, false);
            // Looked up again, because writing the target can move the row in a sorted table.
            const int row = rowOf(record->target);
            if (!connected) {
                setStatus(row, StatusColumn, Searching);
                continue;
            }
            const bool hyv = m_deviceType == SW::CommDevice_HYV;
            if (m_proxy) {
                setCellText(row, ModelColumn, hyv ? m_proxy->hyvModel() : m_proxy->rgaModel(), false);
                if (record->type == ConnectionTarget::Serial)
                    setCellText(row, NameColumn, hyv ? QString() : m_proxy->rgaDeviceName(), false);
                // The answer comes to onIdAvailable, which fills in the model and, if its cell is
                // blank, the serial number.
                if (hyv)
                    m_proxy->reqHyvId();
                else
                    m_proxy->reqRgaId();
            }
            const QString target = record->target;
            // Put off until control is back in the event loop, after the constructor. The lambda
            // keeps a copy of the target and looks the row up then, since record and row may have
            // changed in between.
            QTimer::singleShot(0, this, [this, target] {
                setFocus();
                const int connectedAt = rowOf(target);
                if (connectedAt >= 0)
                    selectRow(connectedAt);
            });
        }
    }
    fitToContents();
    // Set before startSearches, so that the serial search has the saved rates from its beginning.
    m_serialSearch->knownBaudRates = baudRates;
    startSearches(probes);
}

// Searches again from the present state. Saved Ethernet rows stay and go back to Searching, and a
// connected row is left as it is. Rows of unsaved finds and of unconnected serial devices are
// taken out and come back if a search finds them again.
void ConnectionTable::refresh()
{
    QList<TcpProbe> probes;
    if (m_manager) {
        const QList<ConnectionTarget *> records = m_manager->connections();
        for (ConnectionTarget *record : records) {
            if (record->deviceType != m_deviceType || record->type == ConnectionTarget::Serial
                || record->status == Connected)
                continue;
            const int row = rowOf(record->target);
            setStatus(row, StatusColumn, Searching);
            setCellText(row, ModelColumn, QString(), false);
            probes << probeFor(record);
        }
        // Drops the serial records that have not been found since populate. One found earlier is
        // Disconnected by now, so its record stays, although its row goes until the next find.
        m_manager->removeSerialConnections(m_deviceType, {Unlisted});
    }
    // Goes from the bottom up, so that removing a row does not shift those still to be checked.
    for (int row = rowCount() - 1; row >= 0; --row) {
        const QString target = targetAt(row);
        if (target.isEmpty())
            continue;
        const ConnectionTarget *record = savedRecord(target);
        if (!record || (record->type == ConnectionTarget::Serial && record->status != Connected))
            removeRow(row);
    }
    topUpRows();
    // Set before the searches start: from now on onUdpRgaFound also lists devices that have no
    // saved record.
    m_showUnsavedFinds = true;
    startSearches(probes);
}

// Tests one connection again, for instance after an edit, and leaves the other rows alone. The
// record's type decides between a TCP probe and a search of its serial port.
void ConnectionTable::probe(int row, const ConnectionTarget *record)
{
    if (!record || row < 0 || row >= rowCount() || record->deviceType != m_deviceType)
        return;
    setStatus(row, StatusColumn, Searching);
    setCellText(row, ModelColumn, QString(), false);
    if (record->type == ConnectionTarget::TcpIp)
        m_tcpSearch->search({probeFor(record)});
    else
        m_serialSearch->searchPort(record->target, searchQuery(m_deviceType), searchPattern(m_deviceType),
                                   kTerminator);
}

// A known record takes over the baud rate and name just found; an unknown port gets a new record
// in the manager without the user being asked. Neither case sets m_modified.
void ConnectionTable::onSerialDeviceFound(QString portName, int baud, QString id, QString deviceName)
{
    qDebug() << "Found" << portName << "Baud rate =" << baud << "ID =" << id << "Device name =" << deviceName;
    if (!m_manager)
        return;
    ConnectionTarget *record = savedRecord(portName);
    int row = -1;
    if (record) {
        record->baudRate = baud;
        record->deviceName = deviceName;
        // A live connection keeps its row as it is; the link's own signals update that.
        if (record->status == Connected)
            return;
        // Takes the record out of the Unlisted state, so that refresh no longer removes it and the
        // menu can offer Connect.
        record->status = Disconnected;
        row = rowOf(portName);
        if (row < 0)
            row = firstEmptyRow();
    } else {
        // addConnection can refuse a record without saying so. The unique_ptr therefore keeps it
        // until savedRecord returns this very pointer, and frees it otherwise; after release the
        // manager's list holds it.
        auto found = std::make_unique<ConnectionTarget>(m_deviceType, portName, baud);
        found->deviceName = deviceName;
        m_manager->addConnection(found.get());
        record = savedRecord(portName);
        if (record != found.get()) {
            qDebug() << "ConnectionTable::onSerialDeviceFound" << "Failed to add" << portName << id;
            return;
        }
        found.release();
        row = firstEmptyRow();
    }
    setRow(row, record, false);
    row = rowOf(portName);
    QString model;
    QString serial;
    if (parseId(id, model, serial)) {
        record->model = model;
        // A serial that is not a whole number still appears in the cell, while the record keeps
        // the number it had.
        bool isNumber = false;
        const int number = serial.toInt(&isNumber);
        if (isNumber)
            record->serialNumber = number;
        setCellText(row, ModelColumn, model, false);
        setCellText(row, SerialColumn, serial, false);
        resizeColumnToContents(SerialColumn);
    }
    // Available goes into the cell alone. The record's own status is not changed, because the
    // Connect action asks for Disconnected there.
    if (record->status != Connected)
        setStatus(row, StatusColumn, Available);
}

// Writes the answer to a TCP probe into the row, but leaves the record's status alone. The info
// text is read as an instrument id when the status is Available and shown as a tooltip when it is
// Error.
void ConnectionTable::onTcpSearchResponse(QString ipAddr, ConnectionStatus status, QString info)
{
    qDebug() << ipAddr << connectionStateText(status) << info;
    const ConnectionTarget *record = savedRecord(ipAddr);
    // An answer can arrive after the record was deleted or connected, and must not overwrite the
    // row then.
    if (!record || record->status == Connected)
        return;
    const int row = rowOf(ipAddr);
    if (row < 0)
        return;
    setStatus(row, StatusColumn, status);
    resizeColumnToContents(StatusColumn);
    if (!info.isEmpty()) {
        if (status == Available) {
            QString model;
            QString serial;
            if (parseId(info, model, serial)) {
                auto *saved = const_cast<ConnectionTarget *>(record);
                saved->model = model;
                bool isNumber = false;
                const int number = serial.toInt(&isNumber);
                if (isNumber)
                    saved->serialNumber = number;
            } else {
                // Blanks both, so that an id that cannot be parsed leaves no model or serial from
                // an earlier answer in the row.
                model.clear();
                serial.clear();
            }
            setCellText(row, ModelColumn, model, false);
            setCellText(row, SerialColumn, serial, false);
            resizeColumnToContents(SerialColumn);
            if (ipAddr == kLocalHost)
                setCellText(row, NameColumn, virtualName(), false);
        } else if (status == Error) {
            // Has to follow setStatus, which has just put in a new item with the plain status text
            // as its tooltip.
            if (QTableWidgetItem *cell = item(row, StatusColumn))
                cell->setToolTip(ConnectionUi::plainToolTip(info));
        }
    }
    // Sent for the selected row alone; answers for other rows show in the table without a signal.
    if (row == currentRow())
        Q_EMIT targetUpdated(SW::CommDevice(m_deviceType), ipAddr);
}

// For a saved device this updates the record and the row but not the status, which is left to the
// TCP probe. An unsaved one is listed in italics as a new device.
void ConnectionTable::onUdpRgaFound(SICP::SicpParameters parameters)
{
    if (m_deviceType != SW::CommDevice_RGA)
        return;
    qDebug() << "UDP Found:" << parameters.ipAddress << "; status =" << parameters.status
             << "; name =" << parameters.deviceName << "; serial =" << parameters.serialNumber;
    const bool z20 = sicpZ20DeviceTypes().contains(parameters.deviceType);
    ConnectionTarget *record = m_manager ? m_manager->connectionByKindAndTarget(SW::CommDevice_RGA,
                                                                                parameters.ipAddress)
                                         : nullptr;
    if (record) {
        record->deviceName = parameters.deviceName;
        record->serialNumber = parameters.serialNumber;
        const int row = rowOf(parameters.ipAddress);
        if (row < 0)
            return;
        setCellText(row, NameColumn, parameters.deviceName, false);
        if (z20)
            setCellText(row, ModelColumn, sicpDeviceTypeName(qint16(parameters.deviceType)), false);
        // For a connected Qrn the cell keeps the serial number it shows, though the record has
        // taken the announced one.
        if (!(parameters.deviceType == SICP::Qrn && record->status == Connected))
            setCellText(row, SerialColumn, QString::number(parameters.serialNumber), false);
        resizeColumnToContents(NameColumn);
        resizeColumnToContents(SerialColumn);
        return;
    }
    // Before the first refresh, devices without a saved record are passed over.
    if (!m_showUnsavedFinds)
        return;
    // A temporary record that serves just to fill the row. Nothing reaches the manager until the
    // user adds the device, when editConnectionAt reads the values back from the cells.
    ConnectionTarget found(SW::CommDevice_RGA);
    found.type = ConnectionTarget::TcpIp;
    found.target = parameters.ipAddress;
    found.deviceName = parameters.deviceName;
    found.serialNumber = parameters.serialNumber;
    found.status = New;
    setRow(firstEmptyRow(), &found, true);
    if (z20)
        setCellText(rowOf(found.target), ModelColumn, sicpDeviceTypeName(qint16(parameters.deviceType)), true);
}

// The id comes without a target, so the connected record of this device type gives the row. An id
// that arrives before a record is marked as connected is ignored.
void ConnectionTable::onIdAvailable(QString id)
{
    if (!m_manager)
        return;
    const ConnectionTarget *record = m_manager->connectionByKindAndId(m_deviceType, Connected);
    if (!record)
        return;
    QString model;
    QString serial;
    if (parseId(id, model, serial)) {
        const int row = rowOf(record->target);
        setCellText(row, ModelColumn, model, false);
        const QTableWidgetItem *serialCell = row >= 0 ? item(row, SerialColumn) : nullptr;
        // A serial number already shown, for instance from a UDP answer, is kept.
        if (!serialCell || serialCell->text().isEmpty()) {
            setCellText(row, SerialColumn, serial, false);
            resizeColumnToContents(SerialColumn);
        }
    }
    resizeColumnToContents(StatusColumn);
}

void ConnectionTable::onDeviceNameAvailable(QString devName)
{
    const ConnectionTarget *record
        = m_manager ? m_manager->connectionByKindAndId(m_deviceType, Connected) : nullptr;
    if (record)
        setCellText(rowOf(record->target), NameColumn, devName, false);
}

// The error comes without a target, so the selected row is the one marked; with no selection
// nothing happens. Codes other than these two are ignored here.
void ConnectionTable::onDeviceError(MsgCode code, QString info)
{
    if (code != 104 && code != 109)
        return;
    const int row = currentRow();
    if (row < 0)
        return;
    setStatus(row, StatusColumn, Error);
    QString tip = errorText(code, QStringLiteral("instrument"));
    if (!info.isEmpty())
        tip += QStringLiteral(" - ") + info;
    item(row, StatusColumn)->setToolTip(ConnectionUi::plainToolTip(tip));
}

// Sets the actions from the record of the selected row. With no selection or a blank row there is
// no record, so Add is on while Connect, Edit and Delete are off.
void ConnectionTable::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->pos().y() < 0 || event->pos().y() > height())
        return;
    const QString target = targetAt(currentRow());
    const ConnectionTarget *record = savedRecord(target);
    const bool connected = record && record->status == Connected;
    const bool serial = record && record->type == ConnectionTarget::Serial;

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("contextMenu"));
    menu.setToolTipsVisible(true);
    if (connected) {
        menu.addAction(m_disconnectAct);
    } else {
        menu.addAction(m_connectAct);
        // isConnected covers both device types, so a connected HYV also turns off Connect in the
        // RGA table.
        m_connectAct->setEnabled(record && !(m_manager && m_manager->isConnected())
                                 && record->status == Disconnected);
    }
    menu.addSeparator();
    menu.addAction(m_editAct);
    // Serial records are left out, because the editor behind this action is the Ethernet dialog.
    m_editAct->setEnabled(record && !connected && !serial);
    menu.addAction(m_addAct);
    // On for a blank row, and for a found device without a saved record if its target is a valid
    // IP address.
    m_addAct->setEnabled(target.isEmpty() || (!record && isValidIpAddress(target)));
    menu.addAction(m_deleteAct);
    m_deleteAct->setEnabled(record && !connected);
    if (m_deviceType == SW::CommDevice_RGA) {
        if (serial && connected && m_proxy && m_proxy->rgaSeries() == SW::RgaSeries_Z20) {
            menu.addSeparator();
            QMenu *modify = menu.addMenu(tr("Modify RGA"));
            modify->setToolTipsVisible(true);
            modify->addAction(m_modLoginAct);
            modify->addAction(m_modDevNameAct);
        }
        menu.addSeparator();
        QMenu *echolab = menu.addMenu(tr("Echolab"));
        echolab->setToolTipsVisible(true);
        echolab->addAction(m_startVirtualAct);
        echolab->addAction(m_stopVirtualAct);
    } else if (serial && connected && m_setupHyvEthAct) {
        menu.addSeparator();
        menu.addAction(m_setupHyvEthAct);
    }
    menu.exec(event->globalPos());
}

// Enter opens the editor and does not connect. Both keys use the same methods as the menu, with
// their checks, so a connected record is neither edited nor deleted from here.
void ConnectionTable::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        editConnectionAt(currentRow());
        return;
    case Qt::Key_Delete:
        deleteConnection();
        return;
    default:
        QTableWidget::keyPressEvent(event);
    }
}

// A row without a saved record, blank or newly found, opens the editor. A connected one does
// nothing, and any other asks for a connection unless an instrument is already in use.
void ConnectionTable::onCellDoubleClicked(int row, int)
{
    const ConnectionTarget *record = savedRecord(targetAt(row));
    if (!record) {
        editConnectionAt(row);
        return;
    }
    if (record->status == Connected)
        return;
    if (m_proxy && (m_proxy->isRgaConnected() || m_proxy->isHyvConnected())) {
        QMessageBox *box = Alert::createMessageBox(
            this, tr("Not Connecting"), tr("Another instrument is currently connected. Disconnect it then try again."));
        box->setIcon(QMessageBox::Warning);
        if (record->type == ConnectionTarget::TcpIp) {
            QPushButton *edit = box->addButton(tr(" Edit Connection "), QMessageBox::ActionRole);
            // The box is modeless and outlives this call, so the button keeps the target text and
            // finds the row when it is clicked. If the row is gone by then, rowOf gives -1 and
            // editConnectionAt returns.
            const QString target = record->target;
            connect(edit, &QPushButton::clicked, this, [this, target] { editConnectionAt(rowOf(target)); });
        }
        box->button(QMessageBox::Ok)->setFocus();
        Alert::showModeless(box);
        return;
    }
    // Carries no row; the double click has already made this one current.
    Q_EMIT connectRequested();
}

// Serves both Edit and Add. With nothing selected it falls back to the last row.
void ConnectionTable::editConnection()
{
    const int row = currentRow();
    editConnectionAt(row >= 0 ? row : rowCount() - 1);
}

// Edits the saved record of the row, or makes a new one if the row has none. Connected and serial
// records are refused, and nothing is changed before the dialog is accepted.
void ConnectionTable::editConnectionAt(int row)
{
    if (row < 0 || row >= rowCount() || !m_manager)
        return;
    const QString rowTarget = targetAt(row);
    ConnectionTarget *record = savedRecord(rowTarget);
    if (record && (record->status == Connected || record->type == ConnectionTarget::Serial))
        return;
    // Owns a new record until the manager has taken it, so cancelling the dialog frees it. It
    // stays empty for a saved record, which is how the code below tells the two cases apart.
    std::unique_ptr<ConnectionTarget> fresh;
    if (!record) {
        fresh = std::make_unique<ConnectionTarget>(m_deviceType);
        const auto text = [this, row](int column) {
            const QTableWidgetItem *cell = item(row, column);
            return cell ? cell->text() : QString();
        };
        fresh->target = rowTarget;
        fresh->deviceName = text(NameColumn);
        fresh->model = text(ModelColumn);
        // A blank or non-numeric cell gives 0, which setRow shows as blank again.
        fresh->serialNumber = text(SerialColumn).toInt();
        record = fresh.get();
    }
    // Kept to compare with after the dialog, so that m_modified is set just when the record
    // differs.
    const ConnectionTarget before(*record);
    EthernetDialog dialog(m_manager, record, 1, this);
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    record->type = ConnectionTarget::TcpIp;
    record->target = dialog.ipAddress();
    record->port = dialog.port();
    record->userName = dialog.userName();
    record->password = dialog.password();
    record->status = Disconnected;
    int at = row;
    if (!fresh) {
        setRow(row, record, false);
    } else {
        // A connection added from a blank row goes to the first free row and not to the one
        // selected, so that no gap is left above it.
        if (rowTarget.isEmpty())
            at = firstEmptyRow();
        setRow(at, record, false);
        m_manager->addConnection(fresh.get());
        // If the manager already has this target, it refuses the new record. Then fresh keeps it,
        // and it stays valid for the probe below until the function returns.
        if (savedRecord(record->target) == fresh.get())
            fresh.release();
    }
    if (*record != before)
        m_modified = true;
    probe(rowOf(record->target), record);
}

// Leaves a connected record alone, and a row without a saved one. The target is held as a copy,
// because removeConnection deletes the record it came from.
void ConnectionTable::deleteConnection()
{
    const int row = currentRow();
    const QString target = targetAt(row);
    const ConnectionTarget *record = savedRecord(target);
    if (!record || record->status == Connected)
        return;
    // m_manager cannot be null here, since savedRecord has returned a record.
    m_manager->removeConnection(m_deviceType, target);
    removeRow(row);
    topUpRows();
    m_modified = true;
}

// Uses the same dialog as modifyRgaName; the first argument, 1 here and 0 there, is what sets the
// two apart.
void ConnectionTable::modifyRgaLogin()
{
    if (m_deviceType != SW::CommDevice_RGA)
        return;
    DeviceModifyDialog dialog(1, m_proxy, this);
    Prompts::execDialog(&dialog);
}

void ConnectionTable::modifyRgaName()
{
    if (m_deviceType != SW::CommDevice_RGA)
        return;
    DeviceModifyDialog dialog(0, m_proxy, this);
    Prompts::execDialog(&dialog);
}

// Goes on only while a HYV is connected through a serial port, whatever the state was when the
// menu opened.
void ConnectionTable::setupHyvEthernet()
{
    if (m_deviceType != SW::CommDevice_HYV || !m_proxy || !m_proxy->isHyvConnected()
        || m_proxy->portType() != Device::SerialPortType)
        return;
    Q_EMIT setupHyvEthernetRequested();
}

// The record is looked up after the signal, so that a directly connected listener can add it
// first. A row is made and probed just when the record has none, for example after the user
// deleted it.
void ConnectionTable::startEcholab()
{
    if (m_deviceType != SW::CommDevice_RGA)
        return;
    Q_EMIT startEcholabRequested();
    const ConnectionTarget *record = savedRecord(kLocalHost);
    if (record && rowOf(kLocalHost) < 0) {
        setRow(firstEmptyRow(), record, false);
        probe(rowOf(kLocalHost), record);
    }
}

// The signal goes first here too: the row is removed if the record is gone afterwards, and stays
// while the connection is still saved.
void ConnectionTable::stopEcholab()
{
    if (m_deviceType != SW::CommDevice_RGA)
        return;
    Q_EMIT stopEcholabRequested();
    const int row = rowOf(kLocalHost);
    if (!savedRecord(kLocalHost) && row >= 0) {
        removeRow(row);
        topUpRows();
    }
}
