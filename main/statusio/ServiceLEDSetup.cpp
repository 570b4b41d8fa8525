/*
 * Edits a bit mask through a table of check boxes, one row for each key of the GlobalStatus enum.
 * The mask is requested on opening, arrives in onEnableMaskAvailable() and is then kept in step
 * with the boxes by toggleEnableBit(). OK sends m_mask itself and does not read the table again,
 * so every change of a box has to pass through that slot.
 */
#include "ServiceLEDSetup.h"

#include "StatusBitTable.h"

#include "foundation/HelpMapper.h"
#include "instrument/StatusEnums.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QMetaEnum>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Each check box item carries its bit number under this role, so the slots depend neither on the
// row nor on the displayed text.
constexpr int BitRole = Qt::UserRole + 1;
}

ServiceLEDSetup::ServiceLEDSetup(DeviceProxy *proxy, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
{
    // The table is filled before itemChanged is connected, so the first check states do not reach
    // toggleEnableBit().
    setupForm();
    // Waits for the event loop, then fits the height to the rows: 8 rows of 30 pixels would give 8
    // * 30 + 150 = 390.
    QTimer::singleShot(0, this,
                       [this] { resize(400, m_table->rowCount() * m_table->rowHeight(0) + 150); });
    m_proxy->reqServiceLEDEnable();

    connect(m_table, &QTableWidget::itemChanged, this, &ServiceLEDSetup::toggleEnableBit);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ServiceLEDSetup::applyAndClose);
    connect(m_proxy, &DeviceManager::serviceLEDEnableAvailable, this,
            &ServiceLEDSetup::onEnableMaskAvailable);
    connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QDialog::reject);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::ServiceLEDSetup);
}

ServiceLEDSetup::~ServiceLEDSetup()
{
    HelpMapper::removeHelpId(this);
}

void ServiceLEDSetup::setupForm()
{
    setObjectName(QStringLiteral("ServiceLEDSetup"));
    auto *note = new QLabel(tr("Check a bit checkbox to enable the Service LED on the RGA's back "
                               "panel to lit when the Global Status bit is asserted."),
                            this);
    note->setWordWrap(true);
    note->setEnabled(false);
    const QMetaEnum columns = QMetaEnum::fromType<Column>();
    m_table
        = makeStatusBitTable(this, columns.keyCount(), QT_TR_NOOP("Bit"), QT_TR_NOOP("Subsystem"));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                       Qt::Horizontal, this);
    // Enabled once the instrument's mask has arrived.
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(9);
    layout->addWidget(note);
    layout->addWidget(m_table);
    layout->addWidget(m_buttonBox);
    setWindowTitle(tr("Service LED Setup"));
    setWindowIcon(QIcon(QStringLiteral(":images/electronics.png")));

    // The index of a key serves as its bit number: the key at index 3 stands for 1 << 3 = 8. The
    // order of the enum must therefore follow the bits of the mask.
    const QMetaEnum keys = QMetaEnum::fromType<FW::RgaZ20::GlobalStatus>();
    m_table->setRowCount(keys.keyCount());
    for (int i = 0; i < keys.keyCount(); ++i) {
        auto *bitItem = new QTableWidgetItem(QLocale().toString(i));
        bitItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The box can be ticked, but the bit number beside it cannot be edited.
        bitItem->setFlags((bitItem->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        bitItem->setData(BitRole, i);
        bitItem->setCheckState((m_mask & (1 << i)) ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(i, Col_Bit, bitItem);
        auto *nameItem = new QTableWidgetItem(QString::fromLatin1(keys.key(i)));
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(i, Col_Name, nameItem);
    }
    fitStatusBitColumns(m_table);
}

void ServiceLEDSetup::onEnableMaskAvailable(int mask)
{
    // Stored before the boxes change, because setCheckState() emits itemChanged and
    // toggleEnableBit() then works on m_mask. With mask 5 the boxes 0 and 2 are ticked, and the
    // slot only writes back bits that already match.
    m_mask = mask;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, Col_Bit);
        const int bit = item->data(BitRole).toInt();
        item->setCheckState((mask & (1 << bit)) ? Qt::Checked : Qt::Unchecked);
    }
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

// Also called for changes in the name column, which are ignored. Only the item's own bit changes:
// from mask 5, ticking bit 1 gives 7 and clearing bit 0 then gives 6. Bits without a row keep the
// value the instrument sent.
void ServiceLEDSetup::toggleEnableBit(QTableWidgetItem *item)
{
    if (!item || item->column() != Col_Bit)
        return;
    const int bit = item->data(BitRole).toInt();
    if (item->checkState() != Qt::Unchecked)
        m_mask |= 1 << bit;
    else
        m_mask &= ~(1 << bit);
}

void ServiceLEDSetup::applyAndClose()
{
    // OK pressed by key or by a caller while the mask is still unknown.
    if (!m_buttonBox->button(QDialogButtonBox::Ok)->isEnabled())
        return;
    m_proxy->setServiceLEDEnable(m_mask);
    accept();
}
