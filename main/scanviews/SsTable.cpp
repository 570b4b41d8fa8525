/*
 * Fills the auxiliary signal table and turns its check marks into curve requests. rebuildSsRows
 * makes a row for each entry of ssNames, so buildSsNames has to run first, and tags both cells
 * with the signal id; later lookups go by that id, not by row number. A toggle runs from
 * toggleSSSelection, which first clears conflicting signals, through requestSsChart to the step
 * data and the view settings. updateSsValues writes one cycle's readings into the value column. In
 * scan mode 4 the table is hidden and the methods that would change it return early.
 */
#include "MassTablePanel.h"

#include "ScanViewHost.h"

#include "NumberText.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "foundation/ToolTipText.h"
#include "scan/ScanDataManager.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"

#include <QFontMetricsF>
#include <QSplitter>
#include <QTableWidget>

#include <algorithm>
#include <climits>

namespace {
// Gives the signals that must be unchecked when this one is checked. The two temperatures do not
// exclude each other and can be shown together; total pressure falls to the default and excludes
// nothing. The lists mirror each other, and they must: only the list of the signal being checked
// is consulted, so a one-sided entry would work in one order of clicks and not in the other.
const QList<int> &exclusionGroup(int id)
{
    static const QList<int> none;
    static const QList<int> temperatures {AuxSignal_AnalogInVoltage, AuxSignal_AnalogInCurrent,
                                          AuxSignal_GpioInput};
    static const QList<int> voltage {AuxSignal_AnalogInCurrent, AuxSignal_GpioInput,
                                     AuxSignal_RtdTemperature, AuxSignal_FlangeTemperature};
    static const QList<int> current {AuxSignal_AnalogInVoltage, AuxSignal_GpioInput,
                                     AuxSignal_RtdTemperature, AuxSignal_FlangeTemperature};
    static const QList<int> gpio {AuxSignal_AnalogInVoltage, AuxSignal_AnalogInCurrent,
                                  AuxSignal_RtdTemperature, AuxSignal_FlangeTemperature};
    switch (id) {
    case AuxSignal_RtdTemperature:
    case AuxSignal_FlangeTemperature:
        return temperatures;
    case AuxSignal_AnalogInVoltage:
        return voltage;
    case AuxSignal_AnalogInCurrent:
        return current;
    case AuxSignal_GpioInput:
        return gpio;
    default:
        return none;
    }
}

QColor defaultSignalColor(int id)
{
    switch (id) {
    case AuxSignal_RtdTemperature:
        return Qt::red;
    case AuxSignal_FlangeTemperature:
        return Qt::darkRed;
    case AuxSignal_AnalogInVoltage:
        return Qt::cyan;
    case AuxSignal_AnalogInCurrent:
        return Qt::magenta;
    case AuxSignal_GpioInput:
        return Qt::darkGreen;
    default:
        return Qt::black;
    }
}

QString auxReadingText(double v)
{
    // Zero and values from 0.001 up get four significant digits; the rest, negative ones included,
    // get an exponent with two decimals. So 12.3456 takes the first form, while 0.0005 and -5 take
    // the second.
    return v == 0.0 || v >= 0.001 ? NumberText::format(v, 'g', 4) : NumberText::format(v, 'e', 2);
}
} // namespace

QString MassTablePanel::totalPressureName() const
{
    return QStringLiteral("%1 (%2)").arg(tr("Total Pressure"),
                                         pressureUnitName(stepData ? stepData->dataUnit() : 0));
}

void MassTablePanel::buildSsNames()
{
    // The map is sorted by key, so the rows come in ascending order of signal id, whatever the
    // order of the inserts here.
    ssNames.clear();
    ssNames.insert(AuxSignal_TotalPressure, totalPressureName());
    const QString celsius = QStringLiteral(" (%1)").arg(QStringLiteral("°C"));
    ssNames.insert(AuxSignal_RtdTemperature, tr("RTD Temperature") + celsius);
    // A non-empty auxCmdText takes over the flange temperature's row under its own name, without
    // the Celsius unit; updateSsValues then switches that row to exponent form.
    ssNames.insert(AuxSignal_FlangeTemperature,
                   auxCmdText.isEmpty() ? tr("Flange Temperature") + celsius : auxCmdText);
    ssNames.insert(AuxSignal_AnalogInVoltage,
                   QStringLiteral("%1 (%2)").arg(tr("Analog Input Voltage"), QStringLiteral("V")));
    ssNames.insert(AuxSignal_AnalogInCurrent,
                   QStringLiteral("%1 (%2)").arg(tr("Analog Input Current"), QStringLiteral("mA")));
    ssNames.insert(AuxSignal_GpioInput, tr("GPIO Input"));
}

QString MassTablePanel::ssRowName(int id) const
{
    // The two analog names are asked from the step data each time, so a changed mapping can be
    // shown without rebuilding ssNames.
    if (stepData && id == AuxSignal_AnalogInVoltage)
        return stepData->analogInVoltageLabel(true);
    if (stepData && id == AuxSignal_AnalogInCurrent)
        return stepData->analogInCurrentLabel(true);
    return ssNames.value(id);
}

// A mapped analog input's name and unit are the user's: its row shows them
// no wider than the table's own names, whole in the tool tip, so that they
// never widen the table and its window.
void MassTablePanel::showSsRowName(QTableWidgetItem *item) const
{
    const QString name = ssRowName(item->data(SignalIdRole).toInt());
    const QFontMetricsF metrics(ssTableWidget->font());
    // The limit is the widest entry of ssNames in the table's font. If that is 150 pixels, a
    // mapped name of 200 is cut to fit 150 and the tool tip holds it whole. A name that fits
    // clears the tool tip, so that no earlier one lingers.
    qreal width = 0;
    for (const QString &own : ssNames)
        width = std::max(width, metrics.horizontalAdvance(own));
    const QString shown = metrics.elidedText(name, Qt::ElideRight, width);
    item->setText(shown);
    item->setToolTip(shown == name ? QString() : ToolTipText::readable(name));
}

bool MassTablePanel::isSsUsable(int id, const SSQueryMapSharedPointer &options, bool isRgaZ20) const
{
    // An id missing from the options reads as 0 and so counts as off. When isRgaZ20 is false,
    // total pressure is the only signal that can be usable.
    return options && options->value(id) != 0 && (isRgaZ20 || id == AuxSignal_TotalPressure);
}

QTableWidgetItem *MassTablePanel::ssItemById(int id, int column) const
{
    for (int row = 0; row < ssTableWidget->rowCount(); ++row) {
        QTableWidgetItem *item = ssTableWidget->item(row, column);
        if (item && item->data(SignalIdRole).toInt() == id)
            return item;
    }
    return nullptr;
}

void MassTablePanel::rebuildSsRows()
{
    // The handle gets no width either, so that no grip is left below the mass table.
    if (scanMode == 4) {
        ssTableWidget->hide();
        splitterWidget->setHandleWidth(0);
        return;
    }
    // This deletes the old items, so item pointers obtained before a rebuild must not be used
    // after it.
    ssTableWidget->clearContents();
    ssTableWidget->setRowCount(int(ssNames.size()));
    SSQueryMapSharedPointer options;
    bool isRgaZ20 = false;
    ScanViewHost *host = ScanViewHost::instance();
    // Without a host, a status manager or device parameters the options stay null, and isSsUsable
    // then disables every row.
    if (StatusState *status = host ? host->statusManager() : nullptr;
        status && status->rgaParams()) {
        options = status->ssQueryOpts();
        isRgaZ20 = status->isRgaZ20();
    }
    int row = 0;
    for (auto it = ssNames.cbegin(); it != ssNames.cend(); ++it, ++row) {
        const bool usable = isSsUsable(it.key(), options, isRgaZ20);
        auto *name = new QTableWidgetItem;
        name->setData(SignalIdRole, it.key());
        showSsRowName(name);
        name->setCheckState(Qt::Unchecked);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto *value = new QTableWidgetItem(QString());
        value->setData(SignalIdRole, it.key());
        value->setTextAlignment(Qt::AlignCenter);
        for (QTableWidgetItem *item : {name, value}) {
            // The flags leave out user checking and editing: a click does not flip the mark by
            // itself, so toggleSSSelection stays the one place that changes it along with the
            // curve.
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (!usable)
                flags &= ~Qt::ItemIsEnabled;
            item->setFlags(flags);
        }
        ssTableWidget->setItem(row, 0, name);
        ssTableWidget->setItem(row, 1, value);
    }
    ssTableWidget->resizeRowsToContents();
}

void MassTablePanel::enableSecondarySignals(bool isRgaZ20, SSQueryMapSharedPointer options)
{
    if (!options || scanMode == 4)
        return;
    // Only signals listed in the options are looked at; rows of other ids keep their state.
    for (auto it = options->cbegin(); it != options->cend(); ++it) {
        const bool usable = isSsUsable(it.key(), options, isRgaZ20);
        QTableWidgetItem *name = ssItemById(it.key(), 0);
        QTableWidgetItem *value = ssItemById(it.key(), 1);
        if (!name || !value)
            continue;
        // This has to come before the enabled flag is cleared, because toggleSSSelection ignores a
        // disabled item and the curve would stay in the plot.
        if (!usable && name->checkState() == Qt::Checked)
            toggleSSSelection(name);
        for (QTableWidgetItem *item : {name, value}) {
            if (usable) {
                item->setFlags(item->flags() | Qt::ItemIsEnabled);
            } else {
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
                item->setSelected(false);
            }
        }
        if (!usable)
            value->setText(QString());
    }
}

void MassTablePanel::toggleSSSelection(QTableWidgetItem *item)
{
    if (!item || item->column() != 0 || !(item->flags() & Qt::ItemIsEnabled) || scanMode == 4)
        return;
    const bool checked = item->checkState() != Qt::Checked;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    const int id = item->data(SignalIdRole).toInt();
    if (checked) {
        // The nested call unchecks, so it skips this loop and the recursion ends one level down.
        // Checking the voltage while both temperatures are checked sends two removals and then the
        // addition, so conflicting curves are gone before the new one arrives.
        for (int other : exclusionGroup(id)) {
            QTableWidgetItem *otherItem = ssItemById(other, 0);
            if (otherItem && otherItem->checkState() == Qt::Checked)
                toggleSSSelection(otherItem);
        }
    }
    requestSsChart(id, checked);
}

void MassTablePanel::requestSsChart(int id, bool shown)
{
    if (scanMode == 4 || !stepData)
        return;
    KvbQtPlot::CurveAttributes attributes;
    // Attributes saved in the view settings are reused; a signal with none, or with an invalid
    // colour, gets its default colour.
    if (shown) {
        if (viewCfg && viewCfg->massCfgs().contains(id))
            attributes = viewCfg->massCfgs().value(id).curveAttrs;
        if (!attributes.lineColor.isValid())
            attributes.lineColor = defaultSignalColor(id);
        stepData->requestSsChartAdd(id, attributes);
    } else {
        stepData->requestSsChartRemove(id);
    }
    // Auxiliary signals are recorded through the same call as masses, with the signal id in place
    // of the mass.
    if (viewCfg)
        viewCfg->setMassChecked(id, shown, attributes);
}

void MassTablePanel::updateSsValues(int cycleIndex)
{
    if (scanMode == 4 || !stepData)
        return;
    const bool auxCmdSet = !auxCmdText.isEmpty();
    // Text and number are stored apart: ValueRole holds the reading even where the text is left
    // blank for a missing value. An id without a row is skipped.
    auto setValue = [this](int id, double v, const QString &text) {
        if (QTableWidgetItem *item = ssItemById(id, 1)) {
            item->setText(text);
            item->setData(ValueRole, v);
        }
    };
    double tp = stepData->totalPressure(cycleIndex);
    // Only a positive total in data unit 4 is converted, with a factor that depends on the
    // device's tpSensitivity. Without a host or device parameters the value is shown as read.
    if (tp > 0 && stepData->dataUnit() == 4) {
        ScanViewHost *host = ScanViewHost::instance();
        StatusState *status = host ? host->statusManager() : nullptr;
        if (RgaParams *params = status ? status->rgaParams() : nullptr)
            tp *= ScanDataManager::conversionFactor(4, 0, params->tpSensitivity());
    }
    // A total of zero or less is shown as blank.
    setValue(AuxSignal_TotalPressure, tp, tp > 0 ? NumberText::format(tp, 'e', 2) : QString());
    const double rtd = stepData->rtdTemperature(cycleIndex);
    // A reading at or below missingAuxReading means there is none, and the cell is blanked instead
    // of showing the marker. The GPIO input is tested against a limit of its own.
    setValue(AuxSignal_RtdTemperature, rtd,
             rtd > missingAuxReading ? QLocale().toString(rtd, 'f', 2) : QString());
    const double flange = stepData->flangeTemperature(cycleIndex);
    setValue(AuxSignal_FlangeTemperature, flange,
             flange > missingAuxReading ? NumberText::format(flange, auxCmdSet ? 'e' : 'f', 2)
                                        : QString());
    const double vin = stepData->analogInVoltage(cycleIndex);
    setValue(AuxSignal_AnalogInVoltage, vin,
             vin > missingAuxReading ? auxReadingText(vin) : QString());
    const double iin = stepData->analogInCurrent(cycleIndex);
    setValue(AuxSignal_AnalogInCurrent, iin,
             iin > missingAuxReading ? auxReadingText(iin) : QString());
    const double gpio = stepData->gpioInput(cycleIndex);
    setValue(AuxSignal_GpioInput, gpio, gpio > missingGpioInput ? auxReadingText(gpio) : QString());
    // The widths depend on the texts, so the columns are fitted after the last value is written.
    fitColumns(ssTableWidget);
}

void MassTablePanel::updateAnalogInName(SW::AnalogSig signal, AnalogInMap *map)
{
    if (!map || scanMode == 4)
        return;
    int id = 0;
    // Only the two analog inputs can have mapped names; for another signal there is no row to
    // rename.
    if (signal == SW::Analog_V)
        id = AuxSignal_AnalogInVoltage;
    else if (signal == SW::Analog_I)
        id = AuxSignal_AnalogInCurrent;
    else
        return;
    if (QTableWidgetItem *item = ssItemById(id, 0))
        showSsRowName(item);
}

void MassTablePanel::showSsTable(bool show)
{
    if (scanMode == 4)
        return;
    const QList<int> sizes = splitterWidget->sizes();
    // The table counts as open when its pane has some height. Asking for the state it already has
    // changes nothing, which keeps a height the user has dragged.
    const bool open = sizes.size() > 1 && sizes.at(1) > 0;
    if (show && !open)
        splitterWidget->setSizes({400, 40});
    else if (!show && open)
        splitterWidget->setSizes({INT_MAX, 0});
}

void MassTablePanel::onVSplitterMoved(int, int)
{
    // A hidden table, or one in a window not yet shown, would otherwise be reported as closed by
    // the user.
    if (!ssTableWidget->isVisible())
        return;
    const QList<int> sizes = splitterWidget->sizes();
    emit ssTableShowed(sizes.size() > 1 && sizes.at(1) > 0);
}
