/*
 * Turns the panel's two tables into a text report and offers it through the clipboard, a file and
 * the context menu. exportLines() joins three blocks in a fixed order: the step's header, the mass
 * table and the auxiliary signals. Table values come from the numbers kept in the cells under
 * ValueRole, not from the shown text, so the report is not bound to the digits on screen. The copy
 * and file commands use the same lines, and the context menu picks its entries by the table under
 * the pointer.
 */
#include "MassTablePanel.h"

#include "ScanViewHost.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewFileManager.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include <utility>

namespace {
constexpr int fieldWidth = 25;

// Sets each text right-aligned in a column of 25 characters, with two spaces between columns:
// "Mass," gets 20 spaces in front. A longer text is not cut and pushes the rest of its line to the
// right.
QString fields(const QStringList &texts)
{
    QString line;
    for (const QString &text : texts) {
        // Even an empty first text is padded to 25 spaces, so the line counts as filled and the
        // second column still gets its separator.
        if (!line.isEmpty())
            line += QStringLiteral("  ");
        line += QStringLiteral("%1").arg(text, fieldWidth);
    }
    return line;
}

// Gives null as soon as one link from the host to the parameters is missing, so the caller has a
// single pointer to check.
RgaParams *hostRgaParams()
{
    ScanViewHost *host = ScanViewHost::instance();
    StatusState *status = host ? host->statusManager() : nullptr;
    return status ? status->rgaParams() : nullptr;
}
} // namespace

// In the date format the label holds date and time on two lines; a space in place of the break
// keeps the section title on one line. text() returns a copy, so the label itself does not change.
QString MassTablePanel::exportTimeText() const
{
    return timeLabelWidget->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QStringList MassTablePanel::headerLines() const
{
    QStringList lines;
    RgaParams *params = hostRgaParams();
    // Without parameters or a step the header stays empty, but the table sections are still
    // exported.
    if (!params || !stepData)
        return lines;
    lines << textFileHeader();
    lines << QStringLiteral("RGA ID, %1").arg(params->id());
    lines << QString() << QString();
    // The index starts at 0, the printed number at 1.
    lines << QStringLiteral("Step Number, %1").arg(stepData->stepIndex() + 1);
    lines << QStringLiteral("Scan Mode, %1").arg(stepData->modeName());
    // Null for a step of another kind, which is why the gas blocks test multi as well as scanMode.
    auto *multi = qobject_cast<MultiMassCfg *>(stepData->cfg());
    if (scanMode == 4 && multi) {
        lines << QStringLiteral("Leak Units, %1").arg(multi->leakUnitName());
        // The factor is listed under the same condition that makes massSectionLines() title the
        // values as leak rates.
        if (multi->leakUnit() == 1)
            lines << QStringLiteral("Leak Rate Factor, %1, L/s")
                         .arg(QString::number(multi->leakRateFactor(), 'g'));
    }
    if (auto *range = qobject_cast<MassRangeCfg *>(stepData->cfg());
        range && (scanMode == 1 || scanMode == 2)) {
        lines << QStringLiteral("Start Mass, %1, AMU").arg(range->startMass());
        lines << QStringLiteral("Stop Mass, %1, AMU").arg(range->stopMass());
        lines << QStringLiteral("Points Per AMU, %1").arg(range->pointsPerAmu());
        lines << QStringLiteral("Scan Rate, %1, AMU/s")
                     .arg(QString::number(range->scanRate(), 'f', 2));
        lines << QStringLiteral("Detector, %1").arg(range->detectorName());
    }
    params->settingsReport(lines);
    if (multi && (scanMode == 3 || scanMode == 4)) {
        lines << QStringLiteral("Detector, %1").arg(multi->detectorName());
        lines << QString() << QString();
        lines << fields(
            {QStringLiteral("Mass,"), QStringLiteral("Name,"), QStringLiteral("Scan Rate,")});
        for (const SingleMassCfg *gas : multi->gases()) {
            if (gas->isDisabled())
                continue;
            lines << fields({QString::number(gas->mass()) + QLatin1Char(','),
                             gas->name() + QLatin1Char(','),
                             QString::number(gas->scanRate(), 'f', 2) + QLatin1Char(',')});
        }
    }
    return lines;
}

QStringList MassTablePanel::massSectionLines() const
{
    QStringList lines;
    lines << tr("Mass Table").toUpper() + QStringLiteral(" DATA (%1)").arg(exportTimeText());
    lines << QString();
    QString quantity = QStringLiteral("Partial Pressure");
    QString unit = stepData ? stepData->dataUnitName() : QString();
    if (stepData && stepData->dataUnit() == 4)
        quantity = QStringLiteral("Ion Current");
    auto *multi = stepData ? qobject_cast<MultiMassCfg *>(stepData->cfg()) : nullptr;
    // Tested last, so that a leak rate wins over the ion current title. With a data unit named
    // Torr the column title becomes "Leak Rate (Torr*L/s),".
    if (scanMode == 4 && multi && multi->leakUnit() == 1) {
        quantity = QStringLiteral("Leak Rate");
        unit += QStringLiteral("*L/s");
    }
    lines << fields({QStringLiteral("Mass (AMU),"), QStringLiteral("%1 (%2),").arg(quantity, unit),
                     QStringLiteral("Name,"), QStringLiteral("Scaling Factor")});
    for (int row = 0; row < massTableWidget->rowCount(); ++row) {
        const QTableWidgetItem *value = massTableWidget->item(row, 1);
        // Greyed values belong to an earlier scan. Leaving them out means that an export during a
        // scan holds just the masses measured so far.
        if (!value || isStale(value))
            continue;
        const QVariant number = value->data(ValueRole);
        // A cell that never got a value, or was cleared by reset(), has no number under ValueRole
        // and gives no line.
        if (!number.isValid() || number.isNull())
            continue;
        const QTableWidgetItem *name = massTableWidget->item(row, 2);
        // The stored number already contains the scaling factor, so the factor is listed beside it
        // and must not be applied again. 1.23456e-6 is written as 1.2346e-06.
        lines << fields({QString::number(rowMass(row)) + QLatin1Char(','),
                         QString::number(number.toDouble(), 'e', 4) + QLatin1Char(','),
                         (name ? name->text() : QString()) + QLatin1Char(','),
                         QString::number(rowFactor(row), 'f', 2)});
    }
    return lines;
}

QStringList MassTablePanel::ssSectionLines() const
{
    QStringList lines;
    // Mode 4 has no auxiliary section, not even its title.
    if (scanMode == 4)
        return lines;
    lines << tr("Auxiliary Signal Table").toUpper()
            + QStringLiteral(" DATA (%1)").arg(exportTimeText());
    lines << QString();
    lines << fields({QStringLiteral("Name,"), QStringLiteral("Value")});
    const bool auxCmdSet = !auxCmdText.isEmpty();
    for (int row = 0; row < ssTableWidget->rowCount(); ++row) {
        const QTableWidgetItem *nameItem = ssTableWidget->item(row, 0);
        const QTableWidgetItem *valueItem = ssTableWidget->item(row, 1);
        if (!nameItem)
            continue;
        const int id = nameItem->data(SignalIdRole).toInt();
        // ssNames decides which signals exist for the report; a row with an id outside it is
        // skipped.
        if (!ssNames.contains(id))
            continue;
        QString value;
        const QVariant number = valueItem ? valueItem->data(ValueRole) : QVariant();
        bool ok = false;
        const double v = number.toDouble(&ok);
        // A missing, non-numeric or NaN reading leaves the value blank, but the signal keeps its
        // line.
        if (number.isValid() && ok && !std::isnan(v)) {
            switch (id) {
            case AuxSignal_TotalPressure:
                value = QString::number(v, 'e', 4);
                break;
            case AuxSignal_RtdTemperature:
                value = QString::number(v, 'f', 2);
                break;
            case AuxSignal_FlangeTemperature:
                value = auxCmdSet ? QString::number(v, 'g', 6) : QString::number(v, 'f', 2);
                break;
            case AuxSignal_GpioInput:
                value = QString::number(v, 'g', 0);
                break;
            default:
                value = QString::number(v, 'g', 6);
            }
        }
        lines << fields({ssRowName(id) + QLatin1Char(','), value});
    }
    return lines;
}

QStringList MassTablePanel::exportLines() const
{
    QStringList lines = headerLines();
    // The blank lines are added even around an empty block, so a mode 4 report ends with two of
    // them.
    lines << QString() << QString();
    lines << massSectionLines();
    lines << QString() << QString();
    lines << ssSectionLines();
    return lines;
}

void MassTablePanel::copyToClipboard()
{
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(exportLines().join(QStringLiteral("\r\n")));
}

void MassTablePanel::exportToFile()
{
    ViewFileManager::exportTextData(this, exportLines());
}

void MassTablePanel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("contextMenu"));
    bool hit = false;

    // The event position is relative to the panel and must be mapped into each table before it is
    // compared with that table's rectangle. The header strip does not count as a hit.
    const QPoint inMass = massTableWidget->mapFrom(this, event->pos());
    const int headerHeight = massTableWidget->horizontalHeader()->height();
    const bool inMassArea = massTableWidget->rect().contains(inMass) && inMass.y() > headerHeight;
    if (inMassArea) {
        hit = true;
        const int row = massTableWidget->currentRow();
        QAction *alarm = action(tr("Set up Alarms..."));
        // Alarms need a current row and a click no lower than the last row. With a header of 30
        // and ten rows of 16 the limit is 190, so a click at 200 in the blank space gets no alarm
        // entry.
        if (row >= 0 && massTableWidget->item(row, 0) && alarm) {
            int bottom = headerHeight;
            for (int r = 0; r < massTableWidget->rowCount(); ++r)
                bottom += massTableWidget->rowHeight(r);
            if (inMass.y() <= bottom)
                menu.addAction(alarm);
        }
    }
    const QPoint inSs = ssTableWidget->mapFrom(this, event->pos());
    // The splitter can collapse this table, so its height is tested as well as its visibility.
    if (ssTableWidget->isVisible() && ssTableWidget->height() > 1
        && ssTableWidget->rect().contains(inSs)
        && inSs.y() > ssTableWidget->horizontalHeader()->height()) {
        hit = true;
        // The same rules as the program's menu entries: without an idle RGA
        // the dialogs would not open.
        const ScanViewHost *host = ScanViewHost::instance();
        const std::pair<QString, bool> entries[] {
            {tr("Set Up Auxiliary Signals..."), host && host->canSetUpAuxiliarySignals()},
            {tr("Set Up I/O..."), host && host->canSetUpIO()}};
        for (const auto &[text, enabled] : entries) {
            // Entries are looked up by their translated text; one that is not found is left out.
            if (QAction *a = action(text)) {
                a->setEnabled(enabled);
                menu.addAction(a);
            }
        }
    }
    if (inMassArea) {
        for (const QString &text : {tr("Select Common Gases"), tr("Clear Common Gases")}) {
            if (QAction *a = action(text))
                menu.addAction(a);
        }
    }
    // A click on the time label or a table header opens no menu.
    if (!hit)
        return;
    menu.addSeparator();
    menu.addAction(action(tr("Copy Data to Clipboard")));
    menu.addAction(action(tr("Export Data to File...")));
    // exec() returns only when the menu is closed, so a local menu is enough. addAction() takes no
    // ownership of the actions, and they outlive it.
    menu.exec(event->globalPos());
}
