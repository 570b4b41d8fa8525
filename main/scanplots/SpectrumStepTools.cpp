/*
 * Holds the menu options and text exports that both step plots share, so that the plot template
 * only forwards to it. The shown scan's table takes a round trip: copyTable, exportTable and
 * saveTable use the callback given by the plot, whose default comes back to appendScanTable. The
 * object borrows the plot's items and scans and is deleted with the plot as its QObject child.
 */
#include "SpectrumStepTools.h"

#include "ScanPlotTables.h"
#include "SpectrumPlotItems.h"
#include "SpectrumPlotShared.h"

#include "foundation/Alert.h"
#include "foundation/Preferences.h"

#include "PlotSettingsDialog.h"
#include "VoidPlot.h"

#include <QCoreApplication>

using namespace SpectrumPlotShared;

SpectrumStepTools::SpectrumStepTools(VoidPlot *plot, SpectrumPlotItems *items,
                                     const SpectrumScanSeries *scans, Table table)
    : QObject(plot)
    , m_plot(plot)
    , m_items(items)
    , m_scans(scans)
    , m_table(std::move(table))
{
}

// The actions are kept in members so that a later call can find them again. The lambdas turn a
// toggle by the user into this object's signals, which the plot passes on.
void SpectrumStepTools::updateActions(bool massTable, bool ssTable, bool allTextData)
{
    updateOptionAction(this, massTable, m_massTableAction, ScanPlotText::showMassTable(),
                       "massTableAct", ScanPlotText::showMassTableTip(),
                       [this](bool on) { Q_EMIT massTableOptionToggled(on); });
    updateOptionAction(this, ssTable, m_ssTableAction, ScanPlotText::showSsTable(), "ssTableAct",
                       ScanPlotText::showSsTableTip(),
                       [this](bool on) { Q_EMIT ssTableOptionToggled(on); });
    updateAllTextDataAction(this, allTextData, m_allTextDataAction, [this] { exportAllScans(); });
}

void SpectrumStepTools::appendContextMenu(QMenu &menu) const
{
    appendScanPlotMenu(menu, m_massTableAction, m_ssTableAction, m_allTextDataAction);
}

void SpectrumStepTools::setMassTableOptionChecked(bool on)
{
    setCheckedQuietly(m_massTableAction, on);
}

void SpectrumStepTools::setSsTableOptionChecked(bool on)
{
    setCheckedQuietly(m_ssTableAction, on);
}

void SpectrumStepTools::loadPlotSettings(PlotSettingsDialog &dialog, Preferences *preferences)
{
    dialog.setPeakLabelGroupName(ScanPlotText::labelCommonGases());
    dialog.setPeakLabelDescription(QString());
    // Without preferences the dialog keeps what the base loaded.
    if (preferences)
        preferences->setPlotDialogDefaults(dialog);
}

// A subtitle "Scan" gives "Scan Data". The translation context and the leading space are part of
// the lookup key, so changing either loses the translation.
QString SpectrumStepTools::tableTitle() const
{
    return m_plot->subTitle() + QCoreApplication::translate("AnalogPlot", " Data");
}

void SpectrumStepTools::appendScanTable(QStringList &lines, int dataMode, int massDecimals) const
{
    // Tested before the header is written, so a step without such data leaves lines untouched
    // instead of adding a header with no rows.
    if (!m_scans->hasTableData(dataMode))
        return;
    m_items->textDataHeader(lines);
    m_scans->appendTextTable(lines, tableTitle(), spectrumColumnHeading(*m_plot), massDecimals);
}

void SpectrumStepTools::copyTable() const
{
    QStringList lines;
    m_table(lines);
    copyLinesToClipboard(lines);
}

void SpectrumStepTools::exportTable() const
{
    // The callback is handed over instead of finished lines, so the table is written by the plot's
    // own textDataTable here too.
    m_scans->exportToFile(m_plot, m_table);
}

bool SpectrumStepTools::saveTable(const QString &folder, bool withStepNumber, QString *error,
                                  QString *file) const
{
    return m_scans->saveToFolder(folder, m_plot->plotName(), withStepNumber, error, file, m_table);
}

void SpectrumStepTools::exportAllScans() const
{
    // The title, column heading and name match those of the single-scan exports. On failure the
    // reason is read from the items' errorText.
    if (!m_items->exportScanData(tableTitle(), spectrumColumnHeading(*m_plot), m_plot->plotName()))
        Alert::warning(m_plot, ScanPlotText::exportData(), m_items->errorText);
}
