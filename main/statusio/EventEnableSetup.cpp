/*
 * Edits the event enable masks in a dialog, one register at a time. The combo box index selects
 * the register, loadTable() rebuilds the rows from its mask, and toggleEnableBit() writes a
 * changed check box straight into m_masks, so edits survive a switch to another register. Nothing
 * is sent to the instrument here; enableMasks() hands over the result. Rejecting the dialog does
 * not restore the masks, so the dialog's result code decides whether they count.
 */
#include "EventEnableSetup.h"

#include "StatusBitTable.h"

#include "foundation/HelpMapper.h"
#include "instrument/StatusEnums.h"
#include "instrument/StatusTexts.h"
#include "scan/DeviceProxy.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMetaEnum>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Items of the bit column carry their register and bit number, because the row number differs from
// the bit number as soon as a register mask has gaps.
constexpr int RegisterRole = Qt::UserRole + 1;
constexpr int BitRole = Qt::UserRole + 2;

// Limits the required bits to those the register mask contains, which are the ones that get a row.
// Required bits 0x05 with a register mask of 0x04 give 0x04.
int requiredShownBits(int regIndex)
{
    return z20RequiredEventEnables.value(regIndex) & z20RegisterMask(regIndex);
}

} // namespace

EventEnableSetup::EventEnableSetup(DeviceProxy *proxy, const QList<int> &enableMasks,
                                   QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_masks(enableMasks)
{
    // What is shown checked and locked is what is sent, also when the list
    // given lacked a required bit.
    const int registers = QMetaEnum::fromType<FW::RgaZ20::GlobalStatus>().keyCount();
    // Pads a short list with zeros, since the next loop indexes m_masks directly. Surplus entries
    // of a longer list stay untouched.
    while (m_masks.size() < registers)
        m_masks << 0;
    for (int i = 0; i < registers; ++i)
        m_masks[i] |= requiredShownBits(i);

    setupForm();
    // Called directly because the combo box is not connected yet: filling it in setupForm()
    // already made index 0 current without loading anything.
    loadTable(0);
    // Runs once control is back in the event loop. Eight rows of 30 pixels, for example, give a
    // height of 340.
    QTimer::singleShot(0, this,
                       [this] { resize(450, m_table->rowCount() * m_table->rowHeight(0) + 100); });

    connect(m_comboBox, &QComboBox::currentIndexChanged, this, &EventEnableSetup::loadTable);
    connect(m_table, &QTableWidget::itemChanged, this, &EventEnableSetup::toggleEnableBit);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QDialog::reject);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::EventStatusSetup);
}

EventEnableSetup::~EventEnableSetup()
{
    HelpMapper::removeHelpId(this);
}

void EventEnableSetup::setupForm()
{
    setObjectName(QStringLiteral("EventEnableSetup"));
    auto *registerRow = new QHBoxLayout;
    registerRow->addWidget(new QLabel(tr("Event Status Register"), this));
    m_comboBox = new QComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("registerComboBox"));
    registerRow->addWidget(m_comboBox);

    auto *note = new QLabel(tr("Check a bit checkbox to enable the event assertion in the Status "
                               "Summary when the event occurs. Some events are required being "
                               "enabled and some are optional."),
                            this);
    note->setWordWrap(true);
    note->setEnabled(false);
    const QMetaEnum columns = QMetaEnum::fromType<Column>();
    m_table = makeStatusBitTable(this, columns.keyCount(), QT_TR_NOOP("Bit"), QT_TR_NOOP("Event"));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                       Qt::Horizontal, this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(9);
    layout->addLayout(registerRow);
    layout->addWidget(note);
    layout->addWidget(m_table);
    layout->addWidget(m_buttonBox);
    setWindowTitle(tr("Event Status Setup"));
    setWindowIcon(QIcon(QStringLiteral(":images/electronics.png")));

    const QMetaEnum keys = QMetaEnum::fromType<FW::RgaZ20::GlobalStatus>();
    // Items go in by key order, so the combo box index is also the index into m_masks.
    for (int i = 0; i < keys.keyCount(); ++i)
        m_comboBox->addItem(QStringLiteral("%1 - %2").arg(i).arg(QString::fromLatin1(keys.key(i))));

    setTabOrder(m_comboBox, m_table);
    setTabOrder(m_table, m_buttonBox);
}

void EventEnableSetup::loadTable(int regIndex)
{
    // The combo box reports -1 when it has no current item.
    if (regIndex < 0)
        return;
    // Filling the table can emit itemChanged; while this flag is set, toggleEnableBit() ignores
    // it, so building rows does not count as editing.
    m_loading = true;
    const int all = z20RegisterMask(regIndex);
    const int enabled = m_masks.value(regIndex);
    const int required = z20RequiredEventEnables.value(regIndex);
    m_table->clearContents();
    m_table->setRowCount(0);
    int rows = 0;
    // Stops once no higher bit is left: a mask of 0x14 gives rows for bits 2 and 4 and ends at i =
    // 5. The limit of 31 keeps the shift out of the sign bit.
    for (int i = 0; i < 31 && (all >> i) != 0; ++i) {
        const int bit = 1 << i;
        if (!(all & bit))
            continue;
        m_table->insertRow(rows);
        auto *bitItem = new QTableWidgetItem(QLocale().toString(i));
        bitItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Qt::ItemFlags flags = (bitItem->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable;
        bitItem->setData(RegisterRole, regIndex);
        bitItem->setData(BitRole, i);
        // A required bit is shown disabled, so the user cannot clear it; the constructor has
        // already set it in m_masks.
        if (required & bit) {
            bitItem->setCheckState(Qt::Checked);
            flags &= ~Qt::ItemIsEnabled;
        } else {
            bitItem->setCheckState((enabled & bit) ? Qt::Checked : Qt::Unchecked);
        }
        bitItem->setFlags(flags);
        m_table->setItem(rows, Col_Bit, bitItem);
        auto *nameItem = new QTableWidgetItem(z20RegisterTextAt(regIndex, bit));
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(rows, Col_Name, nameItem);
        ++rows;
    }
    m_table->setRowCount(rows);
    fitStatusBitColumns(m_table);
    m_loading = false;
}

void EventEnableSetup::toggleEnableBit(QTableWidgetItem *item)
{
    if (m_loading || !item || item->column() != Col_Bit)
        return;
    const int reg = item->data(RegisterRole).toInt();
    const int bit = item->data(BitRole).toInt();
    if (reg < 0 || reg >= m_masks.size())
        return;
    // Only the one bit changes: clearing bit 2 of 0x05 leaves 0x01.
    if (item->checkState() != Qt::Unchecked)
        m_masks[reg] |= 1 << bit;
    else
        m_masks[reg] &= ~(1 << bit);
}
