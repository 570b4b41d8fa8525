/*
 * Runs a SICP discovery search, lists each reply as a table row, and opens the address setup,
 * login change or connection test for the selected row. search() empties the cells and sends the
 * query; replies arrive through onRgaClassFound, which fills the rows from the top. The table is
 * the only store of the results: raw numbers sit in item data roles beside the shown texts, and
 * the click slots read them back from the current row. onRowSelected decides from the stored
 * status which of the three buttons work.
 */
#include "NetworkSetupDialog.h"

#include "connections/ConnectionTestDialog.h"
#include "connections/IPSetupDialog.h"
#include "connections/RemoteModifyDialog.h"
#include "connections/SicpDatagram.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "foundation/SharedHelpers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The address of a device that has none yet.
const QString kUnconfiguredAddress = QStringLiteral("0.0.0.0");
const QString kSeparator = QStringLiteral(" / ");

// Holds the one provider that all instances of the dialog share. As a function-local static it is
// built on first use, and the reference returned lets setAdapterTextsProvider replace it in place.
// A replacement affects dialogs constructed afterwards, since the texts are read once, in the
// constructor.
NetworkSetupDialog::AdapterTextsProvider &adapterTextsProvider()
{
    static NetworkSetupDialog::AdapterTextsProvider provider = [] { return localAdapterAddresses(kSeparator); };
    return provider;
}

// Compares whole values rather than testing single bits. DHCP obtained passes alone or together
// with DHCP running, but running without obtained does not, and one further bit on any of these
// makes the device unavailable.
bool isAvailableStatus(int status)
{
    return status == 0 || status == SICP::StatusDhcpObtained
           || status == (SICP::StatusDhcpObtained | SICP::StatusDhcpRunning);
}

} // namespace

NetworkSetupDialog::NetworkSetupDialog(DeviceProxy *proxy, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_sicp(new SicpComm(this))
{
    // Must come first: the connections below need the widgets, and the table's selection model
    // exists only once the table does.
    setupForm();
    connect(m_searchButton, &QPushButton::clicked, this, &NetworkSetupDialog::search);
    // Connected before the search() at the end of the constructor, so that no reply to that first
    // search is missed.
    connect(m_sicp, &SicpComm::rgaClassFound, this, &NetworkSetupDialog::onRgaClassFound);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NetworkSetupDialog::onRowSelected);
    connect(m_setupButton, &QPushButton::clicked, this, &NetworkSetupDialog::onSetupClicked);
    connect(m_modifyButton, &QPushButton::clicked, this, &NetworkSetupDialog::onModifyClicked);
    connect(m_testButton, &QPushButton::clicked, this, &NetworkSetupDialog::onTestClicked);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &NetworkSetupDialog::onButtonBoxClicked);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::EthernetSetupTools);
    fillLocalInfo();
    search();
    m_table->setFocus();
}

NetworkSetupDialog::~NetworkSetupDialog() = default;

// An empty function restores the default instead of being stored, because fillLocalInfo calls the
// provider without testing it, and calling an empty std::function throws.
void NetworkSetupDialog::setAdapterTextsProvider(AdapterTextsProvider provider)
{
    adapterTextsProvider() = provider ? std::move(provider)
                                      : AdapterTextsProvider([] { return localAdapterAddresses(kSeparator); });
}

void NetworkSetupDialog::setupForm()
{
    setObjectName(QStringLiteral("NetworkSetupDialog"));
    resize(1010, 383);
    setMinimumSize(500, 150);
    setWindowIcon(QIcon(QStringLiteral(":/images/network.png")));
    setWindowTitle(tr("RGA/QRN Ethernet Setup Tools"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));

    auto *tools = new QHBoxLayout;
    tools->setObjectName(QStringLiteral("horizontalLayout_3"));
    const auto button = [this](const char *name, const QString &text, const char *icon, const QString &tip) {
        auto *pushButton = new QPushButton(text, this);
        pushButton->setObjectName(QLatin1String(name));
        if (icon)
            pushButton->setIcon(QIcon(QLatin1String(icon)));
        pushButton->setToolTip(tip);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one of them while the focus is elsewhere, such as in the table.
        pushButton->setAutoDefault(false);
        return pushButton;
    };
    m_searchButton = button("searchButton", tr("Search"), ":/images/search-dimgray.png", QString());
    m_searchButton->setDefault(false);
    m_setupButton = button("setupButton", tr("Set Up IP..."), ":/images/gear-dimgray.png",
                           tr("Set up IP address or reset login"));
    m_modifyButton = button("modifyButton", tr("Modify Login..."), ":/images/edit-dimgray.png",
                            tr("Modify device name or login credentials"));
    m_testButton = button("testButton", tr("Test Connection..."), nullptr, tr("Run a connection test to the device"));
    tools->addWidget(m_searchButton);
    tools->addStretch();
    tools->addWidget(m_setupButton);
    tools->addWidget(m_modifyButton);
    tools->addWidget(m_testButton);
    // Nothing is selected yet; onRowSelected turns these on to suit the status of the chosen row.
    m_setupButton->setEnabled(false);
    m_modifyButton->setEnabled(false);
    m_testButton->setEnabled(false);
    outer->addLayout(tools);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("S/N"), tr("MAC"), tr("IP"), tr("Subnet"), tr("Gateway"),
                                        tr("Status"), tr("Device"), tr("Firmware")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next widget instead of stepping through the cells, which
    // the tab order set at the end of this method relies on.
    m_table->setTabKeyNavigation(false);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setDefaultSectionSize(100);
    // These six get 150 pixels, S/N and Device keep the default 100, and Firmware, being last,
    // stretches over any width left.
    for (const int column : {NameColumn, MacColumn, IpColumn, SubnetColumn, GatewayColumn, StatusColumn})
        m_table->setColumnWidth(column, 150);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    outer->addWidget(m_table);

    auto *local = new QHBoxLayout;
    local->setObjectName(QStringLiteral("horizontalLayout_2"));
    local->setSpacing(8);
    auto *localLabel = new QLabel(tr("Local Computer:"), this);
    localLabel->setObjectName(QStringLiteral("localComputerLabel"));
    localLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_localInfo = new QLabel(this);
    m_localInfo->setObjectName(QStringLiteral("localInfo"));
    m_localInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    local->addWidget(localLabel);
    local->addWidget(m_localInfo);
    local->addStretch();
    outer->addLayout(local);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // A button with ResetRole makes the box emit neither accepted nor rejected, so its click is
    // picked out in onButtonBoxClicked by comparing this pointer.
    m_connectRgaButton = m_buttonBox->addButton(tr("Connect RGA..."), QDialogButtonBox::ResetRole);
    m_connectRgaButton->setIcon(QIcon(QStringLiteral(":images/connection.png")));
    outer->addWidget(m_buttonBox);

    setTabOrder(m_searchButton, m_table);
    setTabOrder(m_table, m_setupButton);
    setTabOrder(m_setupButton, m_modifyButton);
    setTabOrder(m_modifyButton, m_testButton);
}

void NetworkSetupDialog::fillLocalInfo()
{
    // The first pair of parentheses fetches the shared provider, the second runs it.
    const QStringList adapters = adapterTextsProvider()();
    if (adapters.isEmpty()) {
        m_localInfo->setText(tr("N/A"));
        return;
    }
    const QString header = tr("IP Address") + kSeparator + tr("Subnet Mask") + kSeparator + tr("Gateway");
    // One line for the header and one for each adapter, so two adapters give three lines. The
    // header uses the same separator as the default adapter texts, which keeps the order of the
    // parts readable.
    m_localInfo->setText((QStringList {header} + adapters).join(QLatin1Char('\n')));
}

// Returns an empty string for a cell without an item, which is the state search() leaves behind.
// Callers therefore treat a missing cell and an empty text alike.
QString NetworkSetupDialog::cellText(int row, int column) const
{
    const QTableWidgetItem *cell = m_table->item(row, column);
    return cell ? cell->text() : QString();
}

// Keeps the row count and deletes only the items. After a search that found three devices, a new
// one with two replies fills rows 0 and 1 and leaves row 2 blank.
void NetworkSetupDialog::search()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The rows stay: replies fill them again from the top.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // takeItem hands ownership to the caller, hence the delete; deleting the null it returns
        // for an empty cell does nothing.
        for (int column = 0; column < m_table->columnCount(); ++column)
            delete m_table->takeItem(row, column);
    }
    // Removing items does not change the selection, so onRowSelected is not called and the buttons
    // have to be turned off here.
    m_setupButton->setEnabled(false);
    m_modifyButton->setEnabled(false);
    m_testButton->setEnabled(false);
    m_sicp->search(SICP::kDevicePort);
    QApplication::restoreOverrideCursor();
}

// Takes the first row whose MAC cell is empty, or appends one when there is none. The MAC text is
// thus the mark of a row in use. Rows are not matched by address, so a reply never updates the row
// of an earlier one.
void NetworkSetupDialog::onRgaClassFound(SICP::SicpParameters parameters)
{
    int row = 0;
    while (row < m_table->rowCount() && !cellText(row, MacColumn).isEmpty())
        ++row;
    if (row == m_table->rowCount())
        m_table->insertRow(row);
    const bool bold = parameters.status & SICP::StatusReadyForSetup;
    // Builds one centred cell, bold for a device that is ready for setup. A role of -1 means text
    // only; otherwise the raw value is stored too, so later slots need not parse the text. The
    // table owns the item after setItem.
    const auto put = [&](int column, const QString &text, int role = -1, const QVariant &data = {}) {
        auto *cell = new QTableWidgetItem(text);
        cell->setTextAlignment(Qt::AlignCenter);
        if (bold) {
            QFont font = cell->font();
            font.setWeight(QFont::Bold);
            cell->setFont(font);
        }
        if (role >= 0)
            cell->setData(role, data);
        m_table->setItem(row, column, cell);
    };
    put(NameColumn, parameters.deviceName);
    put(SerialColumn, QString::number(parameters.serialNumber), SerialRole, parameters.serialNumber);
    put(MacColumn, parameters.macAddress);
    put(IpColumn, parameters.ipAddress);
    put(SubnetColumn, parameters.subnetMask);
    put(GatewayColumn, parameters.gateway);
    put(StatusColumn, ethernetStatusText(parameters.status), StatusRole, int(parameters.status));
    // Stored as int and narrowed again by the readers. The low 16 bits survive either way: 65535
    // reads back as 65535 through quint16 and as -1 through qint16.
    put(DeviceColumn, sicpDeviceTypeName(qint16(parameters.deviceType)), DeviceTypeRole, int(parameters.deviceType));
    put(FirmwareColumn, parameters.firmwareVersion);
}

void NetworkSetupDialog::onRowSelected()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    const QTableWidgetItem *statusCell = m_table->item(row, StatusColumn);
    const int status = statusCell ? statusCell->data(StatusRole).toInt() : 0;
    if (!statusCell) {
        // An emptied row offers nothing.
        m_setupButton->setEnabled(false);
        m_modifyButton->setEnabled(false);
        m_testButton->setEnabled(false);
        return;
    }
    // Setup and the other two buttons exclude each other. An available device can be modified and
    // tested; any other can only be set up, and only if its ready-for-setup bit is set. With
    // neither, all three stay off.
    const bool available = isAvailableStatus(status);
    m_setupButton->setEnabled(!available && (status & SICP::StatusReadyForSetup));
    m_modifyButton->setEnabled(available);
    m_testButton->setEnabled(available);
}

// Copies the selected row into the setup dialog before showing it. Missing items and empty mask,
// gateway, MAC or name texts are skipped, so the dialog keeps its own initial values for them.
void NetworkSetupDialog::onSetupClicked()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_table->rowCount())
        return;
    IPSetupDialog dialog(this);
    if (const QTableWidgetItem *device = m_table->item(row, DeviceColumn))
        dialog.deviceType = quint16(device->data(DeviceTypeRole).toInt());
    if (const QTableWidgetItem *serial = m_table->item(row, SerialColumn))
        dialog.serialNumber = serial->data(SerialRole).toInt();
    if (const QString mac = cellText(row, MacColumn); !mac.isEmpty())
        dialog.macAddress = mac;
    // The all-zero address is not passed on, so a device without an address does not prefill the
    // field with it.
    if (const QString ip = cellText(row, IpColumn); ip != kUnconfiguredAddress)
        dialog.setIpAddress(ip);
    if (const QString subnet = cellText(row, SubnetColumn); !subnet.isEmpty())
        dialog.setSubnetMask(subnet);
    if (const QString gateway = cellText(row, GatewayColumn); !gateway.isEmpty())
        dialog.setGateway(gateway);
    if (const QString name = cellText(row, NameColumn); !name.isEmpty())
        dialog.deviceName = name;
    Prompts::execDialog(&dialog);
    // Searches again however the dialog ended, without looking at its result.
    search();
}

void NetworkSetupDialog::onModifyClicked()
{
    const int row = m_table->currentRow();
    // The row may still be current after search() has emptied it, so the item is checked as well
    // as the row number.
    if (row < 0 || !m_table->item(row, IpColumn))
        return;
    RemoteModifyDialog dialog(m_proxy, this);
    dialog.setTarget(cellText(row, IpColumn));
    if (const QTableWidgetItem *device = m_table->item(row, DeviceColumn))
        dialog.deviceType = qint16(device->data(DeviceTypeRole).toInt());
    Prompts::execDialog(&dialog);
    // Searched again once the device has had time to take the new settings.
    QTimer::singleShot(1000, this, &NetworkSetupDialog::search);
}

void NetworkSetupDialog::onTestClicked()
{
    const int row = m_table->currentRow();
    if (row < 0 || !m_table->item(row, IpColumn))
        return;
    ConnectionTestDialog dialog(m_proxy, this);
    dialog.setTargetAddress(cellText(row, IpColumn));
    const QTableWidgetItem *device = m_table->item(row, DeviceColumn);
    const int type = device ? device->data(DeviceTypeRole).toInt() : 0;
    // The three-argument arg() replaces all the places in one pass, so a device name that itself
    // contains "%3" is shown as it is.
    dialog.setDeviceInfo(QStringLiteral("%1, Name: %2, S/N: %3")
                             .arg(sicpDeviceTypeName(qint16(type)), cellText(row, NameColumn),
                                  cellText(row, SerialColumn)));
    dialog.deviceType = quint16(type);
    Prompts::execDialog(&dialog);
}

// The box emits clicked for Close too; that button is left to the rejected connection.
void NetworkSetupDialog::onButtonBoxClicked(QAbstractButton *button)
{
    if (button != m_connectRgaButton)
        return;
    // The opener connects this queued: its connection dialog opens after this one has closed.
    Q_EMIT connectRgaRequested();
    close();
}
