/*
 * Carries edits of the mass table over to the step data and the view configuration: checking a row
 * adds a derived curve to the spectrum, unchecking removes it, and names and factors go into
 * viewCfg when there is one. While checked rows are sorted first, massRowMap has to change
 * together with the table, because it tells which mass index a row shows. A sort moves rows, so
 * mass, title and factor are read from a row before it. scanMode decides which of the edits and
 * menu actions are available.
 */
#include "MassTablePanel.h"

#include "prefalarms/AlarmDialog.h"
#include "ScanViewHost.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewConfig.h"

#include <QAction>
#include <QTableWidget>

namespace {
constexpr double commonGasTolerance = 0.3;
constexpr int maxMassId = 320;

// Without a host the name is empty, which the callers take as "no common gas at this mass".
QString hostGasNameAt(int mass)
{
    ScanViewHost *host = ScanViewHost::instance();
    return host ? host->commonGasNameAt(mass, commonGasTolerance) : QString();
}
} // namespace

// The name cell wins; an unnamed row gets a title such as "Mass 28". The row must still be at its
// place, so callers ask before they sort.
QString MassTablePanel::curveTitle(int row) const
{
    const QTableWidgetItem *name = massTableWidget->item(row, 2);
    if (name && !name->text().isEmpty())
        return name->text();
    return tr("Mass %L1").arg(rowMass(row));
}

QColor MassTablePanel::nextColor()
{
    // Each colour is derived from the one handed out before, the first from the default chart
    // colour, so the result depends on how many were taken.
    lastColor = ColorUtility::getComplementColor(lastColor.isValid() ? lastColor
                                                                     : PlotDefault::ChartColor);
    return lastColor;
}

void MassTablePanel::sortPinned()
{
    // Puts the table in the order of TableIntItem::operator<. Call it after massRowMap has been
    // updated, so that both describe the same rows again.
    massTableWidget->sortItems(0, Qt::AscendingOrder);
    // The sort may have moved the current row, so the selection is cleared and the current cell
    // goes to the top.
    massTableWidget->setCurrentCell(0, 0, QItemSelectionModel::Clear);
}

// Flips the check mark of a mass cell and adds or removes its curve. Only modes 1 and 2 and column
// 0 react.
void MassTablePanel::toggleMassSelection(int row, int column)
{
    if ((scanMode != 1 && scanMode != 2) || column != 0)
        return;
    QTableWidgetItem *item = massTableWidget->item(row, 0);
    if (!item)
        return;
    const bool checked = item->checkState() != Qt::Checked;
    {
        // Keeps the table from reporting the new check state as a cell change.
        const QSignalBlocker blocker(massTableWidget);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    auto *spectrum = qobject_cast<SpectrumStepData *>(stepData);
    if (!spectrum)
        return;
    const int mass = rowMass(row);
    KvbQtPlot::CurveAttributes attributes;
    if (checked) {
        const QString title = curveTitle(row);
        // A colour stored for this mass is used again; a new one is drawn only when there is none.
        if (viewCfg && viewCfg->massCfgs().contains(mass))
            attributes = viewCfg->massCfgs().value(mass).curveAttrs;
        if (!attributes.lineColor.isValid())
            attributes.lineColor = nextColor();
        // Read together with the title before the sort below, after which row may show another
        // mass.
        const double factor = rowFactor(row);
        if (TableIntItem::isCheckedFirst()) {
            massRowMap.pin(row);
            sortPinned();
        }
        spectrum->addDerivedPvst(mass, title, factor, attributes);
    } else {
        if (TableIntItem::isCheckedFirst()) {
            // With checked rows on top, the row of a checked mass is its position among the pinned
            // ones, which is what unpin() expects.
            massRowMap.unpin(row);
            sortPinned();
        }
        spectrum->removeDerivedPvst(mass);
    }
    fitColumns(massTableWidget);
    if (viewCfg)
        viewCfg->setMassChecked(mass, checked, attributes);
}

// Checks a row with the given record and, unlike toggleMassSelection(), never unchecks it and
// leaves viewCfg to the caller. Does nothing unless the step data is a spectrum.
void MassTablePanel::checkMassRow(int row, const MassTableRowCfg &record)
{
    auto *spectrum = qobject_cast<SpectrumStepData *>(stepData);
    QTableWidgetItem *item = massTableWidget->item(row, 0);
    if (!spectrum || !item)
        return;
    const int mass = rowMass(row);
    const double factor = rowFactor(row);
    KvbQtPlot::CurveAttributes attributes = record.curveAttrs;
    QString title;
    {
        const QSignalBlocker blocker(massTableWidget);
        item->setCheckState(Qt::Checked);
        title = curveTitle(row);
        if (!attributes.lineColor.isValid())
            attributes.lineColor = nextColor();
        if (TableIntItem::isCheckedFirst()) {
            // A row that is pinned already stays where it is, since pin() ignores it.
            massRowMap.pin(row);
            sortPinned();
        }
    }
    // Removed first, so that a mass already checked has its curve replaced instead of added a
    // second time.
    spectrum->removeDerivedPvst(mass);
    spectrum->addDerivedPvst(mass, title, factor, attributes);
}

void MassTablePanel::storeCurveAttributes(int mass, const KvbQtPlot::CurveAttributes &attributes)
{
    if (viewCfg)
        viewCfg->setCurveAttributes(mass, attributes);
}

void MassTablePanel::onHeaderClicked(int index)
{
    if ((scanMode != 1 && scanMode != 2) || index != 0)
        return;
    if (!TableIntItem::isCheckedFirst()) {
        TableIntItem::setCheckedFirst(true);
        // Going down the rows needs no sort in between: pinning a row shifts only the rows above
        // it, so the map still matches the table for the rows to come.
        for (int row = 0; row < massTableWidget->rowCount(); ++row) {
            const QTableWidgetItem *item = massTableWidget->item(row, 0);
            if (item && item->checkState() == Qt::Checked)
                massRowMap.pin(row);
        }
    } else {
        TableIntItem::setCheckedFirst(false);
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(stepData))
            massRowMap.reset(spectrum->startMass(), spectrum->stopMass());
    }
    sortPinned();
}

void MassTablePanel::onCellChanged(int row, int column)
{
    const int mass = rowMass(row);
    if (column == 2) {
        // A typed name gets its room as one read from a file does.
        fitColumns(massTableWidget);
        if (mass <= 0 || !viewCfg)
            return;
        const QString name = massTableWidget->item(row, 2)->text();
        // A known mass takes even an empty name, which clears the old one; an unknown mass gets a
        // record only for a name that is not empty.
        if (viewCfg->massCfgs().contains(mass))
            viewCfg->setMassName(mass, name);
        else if (!name.isEmpty())
            viewCfg->setMassCfg(mass, MassTableRowCfg(name));
    } else if (column == 3) {
        if (mass < 1)
            return;
        const double factor = rowFactor(row);
        {
            // The cell keeps the factor as the number it shows. A text equal in
            // number counts as unchanged to the item: clear it first.
            const QSignalBlocker blocker(massTableWidget);
            massTableWidget->item(row, 3)->setData(Qt::EditRole, QVariant());
            massTableWidget->item(row, 3)->setData(Qt::EditRole, factor);
        }
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(stepData)) {
            // Rows may be out of mass order, so the value is looked up by index: with the masses
            // starting at 1 and mass 28 pinned on top, row 0 gives index 27. Indices from
            // shownCount on are left alone.
            const int index = massRowMap.indexAt(row);
            if (index >= 0 && index < shownCount) {
                const QList<double> &values = spectrum->integerMassValues();
                const double v = index < values.size() ? values.at(index) : 0.0;
                const QSignalBlocker blocker(massTableWidget);
                // Always scaled from the raw value and not from the cell, so repeated edits do not
                // multiply: 2e-9 with factor 10 shows 2e-8, and with factor 5 after that 1e-8.
                setValueCell(row, v * factor);
            }
        } else if (auto *pvst = qobject_cast<PvstStepData *>(stepData)) {
            // Here the row is used directly as the series number, and the newest sample is shown.
            const PvstSeries *series
                = row < pvst->massSeriesCount() ? pvst->massSeries(row) : nullptr;
            if (series && !series->values.isEmpty()) {
                const QSignalBlocker blocker(massTableWidget);
                setValueCell(row, series->values.last() * factor);
            }
        }
        if (stepData)
            emit stepData->scalingFactorChanged(mass, factor);
        if (!viewCfg)
            return;
        if (viewCfg->massCfgs().contains(mass))
            viewCfg->setScalingFactor(mass, factor);
        else if (factor != 1.0)
            viewCfg->setMassCfg(mass, MassTableRowCfg(factor));
    }
}

void MassTablePanel::onCellDoubleClicked(int row, int column)
{
    const QTableWidgetItem *item = massTableWidget->item(row, column);
    // On an editable cell the double click belongs to the cell editor.
    if (item && (item->flags() & Qt::ItemIsEditable))
        return;
    if (scanMode == 3 || scanMode == 4)
        editAlarmThresholds();
}

void MassTablePanel::applyRowCfg(int id, const MassTableRowCfg &cfg)
{
    // Ids above maxMassId do not name a mass but an item found by ssItemById(); of its record only
    // the check mark is applied.
    if (id > maxMassId) {
        if (cfg.checked) {
            QTableWidgetItem *item = ssItemById(id, 0);
            // The call toggles, so it must be skipped for an item that is already checked.
            if (item && item->checkState() != Qt::Checked)
                toggleSSSelection(item);
        }
        return;
    }
    for (int row = 0; row < massTableWidget->rowCount(); ++row) {
        if (rowMass(row) != id)
            continue;
        if ((scanMode == 1 || scanMode == 2) && !cfg.name.isEmpty()) {
            // The name comes from the record, so the table does not report it as an edit.
            const QSignalBlocker blocker(massTableWidget);
            massTableWidget->item(row, 2)->setText(cfg.name);
        }
        // Factors outside 0.01 to 100 leave the cell as it is. The write is not blocked, so the
        // table reports it like a typed factor.
        if (cfg.scalingFactor >= 0.01 && cfg.scalingFactor <= 100)
            massTableWidget->item(row, 3)->setData(Qt::EditRole, cfg.scalingFactor);
        // Comes after name and factor, because the curve takes its title and scaling from those
        // cells.
        if (cfg.checked)
            checkMassRow(row, cfg);
        // Needed beyond saving time: checking may have sorted the table, so the rows no longer
        // match this loop.
        break;
    }
    fitColumns(massTableWidget);
}

void MassTablePanel::selectCommonGases()
{
    for (int row = 0; row < massTableWidget->rowCount(); ++row) {
        const int mass = rowMass(row);
        if (mass <= 0)
            continue;
        const QString name = hostGasNameAt(mass);
        if (name.isEmpty())
            continue;
        // Written before checkMassRow(), which takes the curve title from this cell.
        massTableWidget->item(row, 2)->setText(name);
        MassTableRowCfg record(name);
        record.checked = true;
        // A pinned row moves up; the rows after it keep their places.
        checkMassRow(row, record);
        if (viewCfg) {
            viewCfg->setMassName(mass, name);
            viewCfg->setMassChecked(mass, true);
        }
    }
    fitColumns(massTableWidget);
}

void MassTablePanel::clearCommonGases()
{
    auto *spectrum = qobject_cast<SpectrumStepData *>(stepData);
    if (!spectrum)
        return;
    for (int row = 0; row < massTableWidget->rowCount(); ++row) {
        const int mass = rowMass(row);
        QTableWidgetItem *name = massTableWidget->item(row, 2);
        if (mass <= 0 || !name || name->text().isEmpty())
            continue;
        const QString gas = hostGasNameAt(mass);
        // Only a row that still carries the host's gas name is cleared; one the user renamed keeps
        // its name and its check mark.
        if (gas.isEmpty() || gas != name->text())
            continue;
        {
            const QSignalBlocker blocker(massTableWidget);
            massTableWidget->item(row, 0)->setCheckState(Qt::Unchecked);
        }
        name->setText(QString());
        if (TableIntItem::isCheckedFirst()) {
            const int pinnedAt = int(massRowMap.pinnedIndices().indexOf(massRowMap.indexAt(row)));
            massRowMap.unpin(pinnedAt);
        }
        spectrum->removeDerivedPvst(mass);
        if (viewCfg)
            viewCfg->setMassChecked(mass, false, KvbQtPlot::CurveAttributes());
    }
    if (TableIntItem::isCheckedFirst())
        sortPinned();
    fitColumns(massTableWidget);
}

void MassTablePanel::editAlarmThresholds()
{
    const int row = massTableWidget->currentRow();
    // No current row gives mass 0, which ends the call below.
    const int mass = row < 0 ? 0 : rowMass(row);
    if (mass <= 0 || !viewCfg)
        return;
    const QString name
        = massTableWidget->item(row, 2) ? massTableWidget->item(row, 2)->text() : QString();
    ScanViewHost *host = ScanViewHost::instance();
    // The signal goes out only when the edit reports success, so a cancelled one leaves listeners
    // alone.
    if (!AlarmDialog::editThresholds(viewCfg, mass, name, scanMode,
                                     host ? host->dialogParent() : this,
                                     stepData ? stepData->dataUnit() : -1))
        return;
    emit alarmThresholdsChanged(mass, name);
}

void MassTablePanel::openSSQuerySetup()
{
    if (ScanViewHost *host = ScanViewHost::instance())
        host->openSSQuerySetup();
}

void MassTablePanel::openIOSetup()
{
    if (ScanViewHost *host = ScanViewHost::instance())
        host->openIOSetup();
}

QAction *MassTablePanel::makeAction(const QString &text, void (MassTablePanel::*slot)())
{
    // The panel owns the action; the list keeps the order of creation and serves the lookup in
    // action().
    auto *action = new QAction(text, this);
    connect(action, &QAction::triggered, this, slot);
    actions.append(action);
    return action;
}

// Needs scanMode to be set already. A second call would append a second set of actions, as the
// list is not emptied.
void MassTablePanel::createActions()
{
    if (scanMode == 1 || scanMode == 2) {
        makeAction(tr("Select Common Gases"), &MassTablePanel::selectCommonGases);
        makeAction(tr("Clear Common Gases"), &MassTablePanel::clearCommonGases);
    }
    if (scanMode == 3 || scanMode == 4) {
        QAction *alarm = makeAction(tr("Set up Alarms..."), &MassTablePanel::editAlarmThresholds);
        alarm->setIcon(QIcon(QStringLiteral(":/images/alarm-dimgray.png")));
        alarm->setStatusTip(tr("Set alarm thresholds for the gas"));
    }
    makeAction(tr("Copy Data to Clipboard"), &MassTablePanel::copyToClipboard)
        ->setIcon(QIcon(QStringLiteral(":images/clipboard.png")));
    makeAction(tr("Export Data to File..."), &MassTablePanel::exportToFile)
        ->setIcon(QIcon(QStringLiteral(":images/file.png")));
    if (scanMode != 4) {
        makeAction(tr("Set Up Auxiliary Signals..."), &MassTablePanel::openSSQuerySetup);
        makeAction(tr("Set Up I/O..."), &MassTablePanel::openIOSetup);
    }
}

QAction *MassTablePanel::action(const QString &text) const
{
    // Compares the exact text, so callers have to pass the translated string; the first match
    // wins, and null means the current mode has no such action.
    for (QAction *a : actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}
