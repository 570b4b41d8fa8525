/*
 * Shows a table of events that can switch an output, with limits and hysteresis where an event has
 * them, and carries it between the parameter set and the device proxy. Output kind 1 means the
 * relay and 0 the GPIO. Limits live as numbers in data roles on the Limits cells, in the unit
 * shown, and the cell text is made from them; hysteresis and idle time live in the text itself.
 * Limits are edited in a dialog, the other numbers in the cell, where validateChangedItem checks
 * them. The cells store no unit, so the preferred pressure unit must stay the same between
 * loadSettings and applySettings.
 */
#include "DigitalConditionalOutput.h"

#include "LimitEditor.h"

#include "NumberText.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/SmallWidgets.h"
#include "instrument/RgaZ20Params.h"
#include "scan/ScanDataManager.h"
#include "scanplots/ScanPlotHost.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLocale>
#include <QMetaEnum>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

// settingOfRow passes limitNotSet straight on to the proxy for a limit that is off, so the two
// markers must be the same number.
static_assert(limitNotSet == ioLimitOff, "the editor and the facade mark an off limit alike");

namespace {

// EventRole sits on the Event cell, the other three on the Limits cell. An invalid variant under
// LowRole or HighRole means that the limit is off, which keeps 0 usable as a real limit.
constexpr int EventRole = Qt::UserRole + 1;
constexpr int MassRole = Qt::UserRole + 2;
constexpr int LowRole = Qt::UserRole + 3;
constexpr int HighRole = Qt::UserRole + 4;

constexpr int ampUnit = 4;
// Mass reading limits are stored as multiples of this many amperes: 250000 means 2.5e-11 A.
constexpr double ionCurrentUnit = 1e-16;

// One event's limits as the instrument holds them.
struct EventLimits
{
    bool lowOn = false;
    double low = 0.0;
    bool highOn = false;
    double high = 0.0;
    double hysteresis = 0.0;
};

// Values come back as stored, without unit conversion; loadLimits scales them. An event without
// limits of this kind returns with both limits off and zeros. p must not be null.
EventLimits readLimits(const RgaZ20Params *p, bool relay, int event)
{
    EventLimits l;
    switch (event) {
    case 16:
        l.lowOn = relay ? p->isRelayVinLoLimitEnabled() : p->isGpioVinLoLimitEnabled();
        l.low = relay ? p->relayVinLoLimit() : p->gpioVinLoLimit();
        l.highOn = relay ? p->isRelayVinHiLimitEnabled() : p->isGpioVinHiLimitEnabled();
        l.high = relay ? p->relayVinHiLimit() : p->gpioVinHiLimit();
        l.hysteresis = relay ? p->relayVinHysteresis() : p->gpioVinHysteresis();
        break;
    case 32:
        l.lowOn = relay ? p->isRelayIinLoLimitEnabled() : p->isGpioIinLoLimitEnabled();
        l.low = relay ? p->relayIinLoLimit() : p->gpioIinLoLimit();
        l.highOn = relay ? p->isRelayIinHiLimitEnabled() : p->isGpioIinHiLimitEnabled();
        l.high = relay ? p->relayIinHiLimit() : p->gpioIinHiLimit();
        l.hysteresis = relay ? p->relayIinHysteresis() : p->gpioIinHysteresis();
        break;
    case 64:
        l.lowOn
            = relay ? p->isRelayMassReadingLoLimitEnabled() : p->isGpioMassReadingLoLimitEnabled();
        l.low = relay ? p->relayMassReadingLoLimit() : p->gpioMassReadingLoLimit();
        l.highOn
            = relay ? p->isRelayMassReadingHiLimitEnabled() : p->isGpioMassReadingHiLimitEnabled();
        l.high = relay ? p->relayMassReadingHiLimit() : p->gpioMassReadingHiLimit();
        l.hysteresis = relay ? p->relayMassReadingHysteresis() : p->gpioMassReadingHysteresis();
        break;
    default:
        break;
    }
    return l;
}

QString numberText(double value)
{
    return NumberText::fieldText(value, 'g', 6);
}

// Turns "600 Seconds" into "600" whatever the case of the word, and leaves a bare number as it is.
QString withoutSeconds(QString text)
{
    return text.remove(QStringLiteral("seconds"), Qt::CaseInsensitive).trimmed();
}

} // namespace

// The keys of m_eventCaptions are single bits of the enable mask, and their ascending order is the
// order of the rows. buildTable must run before the connections, as it creates m_table and
// m_numbers.
DigitalConditionalOutput::DigitalConditionalOutput(int outputKind, DeviceProxy *proxy,
                                                   QWidget *parent)
    : QGroupBox(tr("Conditional Output"), parent)
    , m_outputKind(outputKind)
    , m_proxy(proxy)
    , m_eventCaptions {
          {1, tr("Service LED On")},
          {2, tr("Pressure LED On")},
          {4, tr("Filament Emission On")},
          {8, tr("Filament Emission Off")},
          {16, tr("Analog Input Voltage Beyond Limit")},
          {32, tr("Analog Input Current Beyond Limit")},
          {64, tr("Mass Reading Beyond Limit")},
          {128, tr("Communications Idle Beyond Limit")},
          {256, tr("RGA Reset")},
          {512, tr("Electrometer ADC Overflow")},
          {1024, tr("Scan Sync Pulse")},
      }
{
    setObjectName(outputKind == 0 ? QStringLiteral("gpioConditionalOutput")
                                  : QStringLiteral("relayConditionalOutput"));
    buildTable();
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &DigitalConditionalOutput::editCell);
    connect(m_table, &QTableWidget::itemChanged, this,
            &DigitalConditionalOutput::validateChangedItem);
    connect(m_table, &QTableWidget::itemActivated, this,
            &DigitalConditionalOutput::keepTextBeforeEditing);
    connect(m_table, &QTableWidget::itemDoubleClicked, this,
            &DigitalConditionalOutput::keepTextBeforeEditing);
    // An idle time left unchanged, given up or refused in its editor
    // changes no item: it gets its unit back all the same.
    connect(m_numbers, &QAbstractItemDelegate::closeEditor, this, [this] {
        // In practice this concerns the idle row: for the Limits cells of other rows
        // validateChangedItem does nothing.
        QTableWidgetItem *item = m_table->currentItem();
        if (item && item->column() == Col_Limits
            && !item->text().endsWith(QStringLiteral("Seconds"), Qt::CaseInsensitive))
            validateChangedItem(item);
    });
    // Editing also starts from the keyboard on the current item, without an
    // activation: its text then is the one to restore.
    connect(m_table, &QTableWidget::currentItemChanged, this,
            &DigitalConditionalOutput::keepTextBeforeEditing);
}

void DigitalConditionalOutput::buildTable()
{
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("eventTable"));
    m_table->setFrameShape(QFrame::StyledPanel);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setTabKeyNavigation(false);
    m_table->setRowCount(0);
    // The cells edited in place take numbers: a text that is none of them
    // is refused in a box when its editor closes, the cell keeping its text.
    m_numbers = new NumberTextDelegate(
        [this](const QModelIndex &index) { return numbersOf(index.row(), index.column()); },
        Qt::Horizontal, m_table);
    m_table->setItemDelegateForColumn(Col_Limits, m_numbers);
    m_table->setItemDelegateForColumn(Col_Hysteresis, m_numbers);

    // The column count follows the Column enum, so a new key there needs a header label here as
    // well.
    const QMetaEnum columns = QMetaEnum::fromType<Column>();
    m_table->setColumnCount(columns.keyCount());
    m_table->setHorizontalHeaderLabels({tr("Event"), tr("Limits"), tr("Hysteresis")});

    QHeaderView *vertical = m_table->verticalHeader();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(16);
    vertical->setSectionResizeMode(QHeaderView::ResizeToContents);
    vertical->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);

    {
        const QSignalBlocker blocker(m_table);
        for (auto it = m_eventCaptions.cbegin(); it != m_eventCaptions.cend(); ++it) {
            const int event = it.key();
            const int row = m_table->rowCount();
            m_table->insertRow(row);
            auto *eventItem = new QTableWidgetItem(it.value());
            eventItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            eventItem->setFlags((eventItem->flags() | Qt::ItemIsUserCheckable)
                                & ~Qt::ItemIsEditable);
            eventItem->setCheckState(Qt::Unchecked);
            eventItem->setData(EventRole, event);
            m_table->setItem(row, Col_Event, eventItem);

            auto *limitsItem = new QTableWidgetItem;
            limitsItem->setTextAlignment(Qt::AlignCenter);
            // The idle time of event 128 is the one limit typed into the cell itself; the others
            // are edited in the dialog opened by editCell.
            if (event != 128)
                limitsItem->setFlags(limitsItem->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, Col_Limits, limitsItem);

            auto *hysteresisItem = new QTableWidgetItem;
            hysteresisItem->setTextAlignment(Qt::AlignCenter);
            if (!m_hysteresisEvents.contains(event))
                hysteresisItem->setFlags(hysteresisItem->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, Col_Hysteresis, hysteresisItem);
        }
    }

    QHeaderView *horizontal = m_table->horizontalHeader();
    // Stretching is off while the columns are measured, so that the last one is sized by its
    // content too.
    horizontal->setStretchLastSection(false);
    m_table->resizeColumnsToContents();
    horizontal->setStretchLastSection(true);
    m_table->setColumnWidth(Col_Limits, 200);
    m_table->resizeRowsToContents();
    // Tall enough for all rows without scrolling: with a header of 24 pixels and eleven rows of 20
    // it is 24 + 4 + 220 = 248.
    int height = horizontal->height() + 4;
    for (int row = 0; row < m_table->rowCount(); ++row)
        height += m_table->rowHeight(row);
    m_table->setMinimumHeight(height);
}

// The kept text is what validateChangedItem puts back after a refused entry. The item is null when
// the table no longer has a current one.
void DigitalConditionalOutput::keepTextBeforeEditing(QTableWidgetItem *item)
{
    if (item)
        m_textBeforeEditing = item->text();
}

int DigitalConditionalOutput::preferredUnit() const
{
    const ScanPlotHost *host = ScanPlotHost::instance();
    const Preferences *preferences = host ? host->preferences() : nullptr;
    return preferences ? int(preferences->rgaData.pressureUnit) : 0;
}

// Events other than 16 and 32 get the preferred pressure unit, which suits the mass reading of
// event 64.
QString DigitalConditionalOutput::limitUnitText(int event) const
{
    if (event == 16)
        return tr("Volt");
    if (event == 32)
        return tr("mA");
    return pressureUnitNames.value(preferredUnit());
}

// Joins two steps: stored units to amperes, then amperes to the preferred pressure unit at the
// instrument's sensitivity. The preference is read anew on each call.
double DigitalConditionalOutput::storedToShownFactor(const RgaZ20Params *params) const
{
    return ionCurrentUnit
        * ScanDataManager::conversionFactor(preferredUnit(), ampUnit, params->ppSensitivity());
}

// Builds the text from the roles alone, so they must be set before. A low limit of 1 with the high
// one off reads "[1, N/A] Volt" for event 16.
void DigitalConditionalOutput::showLimits(int row, const QString &prefix, const QString &unit)
{
    QTableWidgetItem *item = m_table->item(row, Col_Limits);
    const auto text = [item](int role) {
        const QVariant value = item->data(role);
        return value.isValid() ? numberText(value.toDouble()) : tr("N/A");
    };
    item->setText(QStringLiteral("%1[%2, %3] %4").arg(prefix, text(LowRole), text(HighRole), unit));
}

// Must run with the table's signals blocked, as loadSettings does: a text such as "600 Seconds" is
// not a typed number and must not reach validateChangedItem. toShown applies to event 64 alone;
// volts and milliamperes are shown as stored.
void DigitalConditionalOutput::loadLimits(int row, const RgaZ20Params *params, double toShown)
{
    const bool relay = m_outputKind == 1;
    const int event = m_table->item(row, Col_Event)->data(EventRole).toInt();
    QTableWidgetItem *limits = m_table->item(row, Col_Limits);
    if (event == 128) {
        const int idle = relay ? params->relayCommIdleLimit() : params->gpioCommIdleLimit();
        limits->setText(tr("%1 Seconds").arg(idle));
        return;
    }
    const EventLimits l = readLimits(params, relay, event);
    const double factor = event == 64 ? toShown : 1.0;
    QString prefix;
    if (event == 64) {
        const int mass = relay ? params->relayMassReadingAmu() : params->gpioMassReadingAmu();
        limits->setData(MassRole, mass);
        prefix = tr("Mass %1, ").arg(mass);
    }
    limits->setData(LowRole, l.lowOn ? QVariant(l.low * factor) : QVariant());
    limits->setData(HighRole, l.highOn ? QVariant(l.high * factor) : QVariant());
    showLimits(row, prefix, limitUnitText(event));
    // The hysteresis is a difference in the same unit as the limits, so it takes the same factor.
    m_table->item(row, Col_Hysteresis)->setText(numberText(l.hysteresis * factor));
}

// Leaves the table as it is when the parameter set is of another kind or not there.
void DigitalConditionalOutput::loadSettings()
{
    const auto *params = qobject_cast<const RgaZ20Params *>(m_proxy->rgaParams());
    if (!params)
        return;
    const double toShown = storedToShownFactor(params);
    // An event owns one bit of the mask: 72 = 64 + 8 checks Mass Reading Beyond Limit and Filament
    // Emission Off.
    const int mask = m_outputKind == 1 ? params->relayEventEnable() : params->gpioEventEnable();
    {
        const QSignalBlocker blocker(m_table);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            QTableWidgetItem *eventItem = m_table->item(row, Col_Event);
            const int event = eventItem->data(EventRole).toInt();
            eventItem->setCheckState((mask & event) ? Qt::Checked : Qt::Unchecked);
            if (m_limitEvents.contains(event))
                loadLimits(row, params, toShown);
        }
        // Captions measured before the table was first shown may come short.
        m_table->resizeColumnToContents(Col_Event);
        m_table->resizeColumnToContents(Col_Limits);
    }
}

// A double click opens the limit dialog for events with hysteresis and prepares the in-place
// editor for the idle time. Other events have no limits to edit.
void DigitalConditionalOutput::editCell(int row, int column)
{
    if (column != Col_Limits)
        return;
    const int event = m_table->item(row, Col_Event)->data(EventRole).toInt();
    QTableWidgetItem *item = m_table->item(row, Col_Limits);
    if (event == 128) {
        // The in-place editor the double click opens takes the bare number.
        const QSignalBlocker blocker(m_table);
        // The text with its unit has already been kept by keepTextBeforeEditing, so a refused
        // entry can bring it back.
        item->setText(withoutSeconds(item->text()));
        return;
    }
    if (!m_hysteresisEvents.contains(event))
        return;

    LimitEditor editor(tr("Limits"), m_table);
    const QString unit = limitUnitText(event);
    if (event == 64) {
        const QVariant mass = item->data(MassRole);
        editor.setMass(mass.isValid() ? mass.toInt() : m_defaultMass);
        editor.setValueRange(-1.0, 1.0);
    }
    // The dialog knows an off limit as limitNotSet and the cell as an invalid variant; this and
    // the setData calls for LowRole and HighRole below translate between them.
    const auto limitOf = [item](int role) {
        const QVariant value = item->data(role);
        return value.isValid() ? value.toDouble() : limitNotSet;
    };
    editor.setLimits(limitOf(LowRole), limitOf(HighRole));
    editor.setLimitLabels(tr("Minimum (%1)").arg(unit), tr("Maximum (%1)").arg(unit));
    if (Prompts::execDialog(&editor) != QDialog::Accepted)
        return;

    double low = editor.minimumValue();
    double high = editor.maximumValue();
    // Limits entered the wrong way round are put in order, so 5 and 2 become 2 and 5. An off limit
    // is left out of the comparison, or its marker could be swapped to the other side.
    if (low != limitNotSet && high != limitNotSet && low > high)
        std::swap(low, high);
    // These calls raise itemChanged, but validateChangedItem acts on a Limits cell for event 128
    // alone, so no blocker is needed.
    item->setData(LowRole, low != limitNotSet ? QVariant(low) : QVariant());
    item->setData(HighRole, high != limitNotSet ? QVariant(high) : QVariant());
    QString prefix;
    if (event == 64) {
        item->setData(MassRole, editor.mass());
        prefix = tr("Mass %L1, ").arg(editor.mass());
    }
    showLimits(row, prefix, unit);
    m_table->resizeColumnToContents(Col_Limits);
}

CellNumbers DigitalConditionalOutput::numbersOf(int row, int column) const
{
    const QTableWidgetItem *eventItem = m_table->item(row, Col_Event);
    const int event = eventItem ? eventItem->data(EventRole).toInt() : 0;
    if (column == Col_Limits)
        return {0.0, 999999.0, 20}; // the idle time in seconds
    // Hysteresis may reach 0.1 for mass readings, which are small pressures, and 100 for the other
    // events.
    return {0.0, event == 64 ? 0.1 : 100.0, 20};
}

// Also called for check boxes and for cells written by editCell; neither branch matches then.
// Signals are blocked around setText, which would otherwise call this slot again.
void DigitalConditionalOutput::validateChangedItem(QTableWidgetItem *item)
{
    if (!item)
        return;
    const int event = m_table->item(item->row(), Col_Event)->data(EventRole).toInt();
    const bool taken = numbersOf(item->row(), item->column()).takes(item->text());
    if (item->column() == Col_Hysteresis && m_hysteresisEvents.contains(event)) {
        if (!taken) {
            const QSignalBlocker blocker(m_table);
            item->setText(m_textBeforeEditing);
        }
        return;
    }
    if (item->column() == Col_Limits && event == 128) {
        const QSignalBlocker blocker(m_table);
        if (taken) {
            const double seconds = NumberText::toDouble(item->text());
            // Fractions are cut and 60 is the least: 90.7 gives 90 Seconds, 45 gives 60 Seconds.
            item->setText(tr("%1 Seconds").arg(std::max(60, int(std::trunc(seconds)))));
        } else {
            item->setText(m_textBeforeEditing);
        }
    }
}

// Reverse of loadLimits for one row. Limits are taken from the roles at full precision, not from
// the six digits in the text. Fields that do not apply to the event keep the starting values set
// here.
ConditionalEventSetting DigitalConditionalOutput::settingOfRow(int row, const RgaZ20Params *params,
                                                               double toStored) const
{
    const QTableWidgetItem *eventItem = m_table->item(row, Col_Event);
    const QTableWidgetItem *limits = m_table->item(row, Col_Limits);
    ConditionalEventSetting setting;
    setting.kind = eventItem->data(EventRole).toInt();
    setting.eventEnabled = eventItem->checkState() == Qt::Checked;
    setting.highValue = limitNotSet;
    setting.lowValue = limitNotSet;
    setting.hysteresis = 0.0;
    setting.idleSeconds = std::numeric_limits<int>::min();
    setting.mass = 0;

    const int event = setting.kind;
    if (event == 128) {
        bool ok = false;
        const int seconds = withoutSeconds(limits->text()).toInt(&ok, 10);
        // The minimum is applied again because a loaded value does not pass through
        // validateChangedItem. Text without a whole number also gives 60.
        setting.idleSeconds = ok ? std::max(60, seconds) : 60;
    } else if (m_hysteresisEvents.contains(event)) {
        const double factor = event == 64 ? toStored : 1.0;
        if (event == 64) {
            // Without a mass of its own the row keeps the instrument's, so
            // that no mass outside 1..320 is ever sent.
            const QVariant mass = limits->data(MassRole);
            setting.mass = mass.isValid() ? mass.toInt()
                                          : (m_outputKind == 1 ? params->relayMassReadingAmu()
                                                               : params->gpioMassReadingAmu());
        }
        const QVariant low = limits->data(LowRole);
        const QVariant high = limits->data(HighRole);
        // The marker for an off limit must not be multiplied, so the factor is applied to limits
        // that are on.
        if (low.isValid())
            setting.lowValue = low.toDouble() * factor;
        if (high.isValid())
            setting.highValue = high.toDouble() * factor;
        bool ok = false;
        // The hysteresis has no role and is read from the text, so a loaded one goes back with the
        // six digits shown; unreadable text counts as 0.
        const double hysteresis
            = NumberText::toDouble(m_table->item(row, Col_Hysteresis)->text(), &ok);
        setting.hysteresis = ok ? hysteresis * factor : 0.0;
    }
    return setting;
}

void DigitalConditionalOutput::applySettings()
{
    const auto *params = qobject_cast<const RgaZ20Params *>(m_proxy->rgaParams());
    if (!params)
        return;
    // The inverse of storedToShownFactor, with the units swapped and a division by 1e-16: a limit
    // worth 2.5e-11 A goes out as 250000.
    const double toStored
        = ScanDataManager::conversionFactor(ampUnit, preferredUnit(), params->ppSensitivity())
        / ionCurrentUnit;
    QList<ConditionalEventSetting> settings;
    // Rows that are not checked are sent too, with eventEnabled false, so that switching an event
    // off reaches the proxy.
    for (int row = 0; row < m_table->rowCount(); ++row)
        settings << settingOfRow(row, params, toStored);
    if (m_outputKind == 1) {
        m_proxy->setRelayForce(-1);
        m_proxy->setRelayLimits(settings);
    } else {
        m_proxy->setGpioForce(-1);
        m_proxy->setGpioLimits(settings);
    }
}
