// When and on which spectra the analysis dock fits: live after each pass of
// its step, over stored scans, again after the gases changed; navigation
// among the analysed scans; the choice and reload of the gases.

#include "AnalysisDock.h"

#include "AnalysisManager.h"
#include "AnalysisPlot.h"
#include "AnalysisSelectionDialogs.h"
#include "CompositionTable.h"
#include "CompvstPlot.h"

#include "AnalysisPlotToolBar.h"
#include "foundation/Prompts.h"
#include "gaslibrary/GasLibViewSupport.h"
#include "gaslibrary/GasLibrary.h"
#include "instrument/RgaParams.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/ScanPlotHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <optional>

namespace {

// The wait cursor for the length of a scope.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so these may nest, as when finishGasChange calls
    // importScans under the cursor of selectGases. Each push needs exactly one pop, which is why
    // copying is ruled out below.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// ---------------------------------------------------------------- fitting

void AnalysisDock::refreshComposition()
{
    // Fits whatever setData last stored in m_analysis, then brings the table and the bars into
    // line with it. It adds no time point and no log row; the callers that extend the series do
    // that afterwards. The fit has to come first, since the table and bars show its results.
    m_analysis->compute();
    m_analysis->computeBarSamples();
    m_compTable->updateRows();
    m_analysisPlot->setMassRange(m_analysis->rangeLow(), m_analysis->rangeHigh());
    QList<QwtSetSample> bars = m_analysis->barSamples();
    m_analysisPlot->updateMultiBarChart(&bars, m_analysis->gasColors(), m_analysis->gasTitles());
}

QList<double> AnalysisDock::wholeMassValues(int index) const
{
    QList<double> values;
    if (m_stepData)
        m_stepData->integerMassValuesAt(index, values);
    return values;
}

void AnalysisDock::drawScan(int index)
{
    const auto scan = m_stepData ? m_stepData->scanAt(index) : std::nullopt;
    if (!scan)
        return;
    // Kept in members, not locals, because the plot goes on reading these lists after this method
    // returns.
    m_shownAxis = m_stepData->pointAxis();
    m_shownValues = scan->values;
    if (m_stepData->dataMode() == 1)
        m_analysisPlot->showScanAsCurve(&m_shownAxis, &m_shownValues);
    else if (m_stepData->dataMode() == 2)
        m_analysisPlot->showScanAsBars(&m_shownAxis, &m_shownValues);
    else
        return;
    // The plot counts scans from 1 and the step from 0: index 4 is shown as scan 5. The navigation
    // slots take 1 off again to find the scan shown.
    m_analysisPlot->setScanNumber(index + 1);
}

// Fits one stored scan and adds it to the series. Only the last scan of a range refreshes the
// table and plots; the ones before it are merely computed, which spares a redraw per scan. A scan
// without values returns before anything is changed, so the previous scan's data and fit stay in
// m_analysis.
bool AnalysisDock::importScan(int index, bool last)
{
    const QList<double> values = wholeMassValues(index);
    if (values.isEmpty())
        return false;
    m_analysis->setData(m_stepData->masses(), values);
    m_analysis->setDataUnit(m_stepData->dataUnit());
    if (last) {
        refreshComposition();
    } else {
        // Keeps m_analysis from signalling its intermediate fits. The blocker ends with this
        // scope, so appendTimePoint below is not silenced.
        const QSignalBlocker blocker(m_analysis);
        m_analysis->compute();
    }
    const qsizetype before = m_analysis->times().size();
    m_analysis->appendTimePoint(m_stepData->timeAt(index));
    // m_analysedScans must stay parallel to times(), as navigation uses one offset for both. The
    // scan is noted only if a time point was really added.
    if (m_analysis->times().size() > before)
        m_analysedScans.append(index);
    m_currentScan = index;
    // The path is tested as well as the box: a log that failed to start has already been given up,
    // and no rows are tried for it.
    if (m_logAutoSaveBox->isChecked() && !m_logFilePath.isEmpty())
        appendLogRow(m_logFilePath, index);
    if (last) {
        drawScan(index);
        m_compvstPlot->setReferenceTime(m_stepData->scanStartTime());
        m_compvstPlot->updateData();
    }
    return true;
}

// Replaces the whole series with the fits of the scans first to last, both included. A negative
// first does nothing, a negative last means the single scan first, and a reversed pair is swapped:
// (7, 3) imports 3 to 7.
void AnalysisDock::importScans(int first, int last)
{
    if (first < 0 || !m_stepData)
        return;
    if (last < 0)
        last = first;
    if (last < first)
        std::swap(first, last);
    m_firstImportedScan = first;
    const WaitCursor wait;
    m_analysis->clearResults();
    m_analysedScans.clear();
    m_compvstPlot->clear();
    if (m_logAutoSaveBox->isChecked()) {
        // An import starts a new automatic log of its own. The path is set before the file is
        // written so that reportFailedLog can recognise it as the automatic one.
        m_logFilePath = newLogFilePath();
        startLogFile(m_logFilePath, true);
    } else {
        m_logFilePath.clear();
    }
    int lastImported = -1;
    for (int index = first; index <= last; ++index) {
        if (importScan(index, index == last))
            lastImported = index;
    }
    // A missing last scan: the views show the last one that was there.
    if (lastImported >= 0 && lastImported != last) {
        // Scans up to lastImported were fitted without a redraw. For a range of 0 to 9 where only
        // 0 to 7 are stored, the refresh due at 9 never happened; m_analysis still holds the data
        // of scan 7, so it is shown here.
        refreshComposition();
        drawScan(lastImported);
        m_compvstPlot->setReferenceTime(m_stepData->scanStartTime());
        m_compvstPlot->updateData();
    }
    m_toolBar->setCycleCount(0);
    refreshToolBar();
}

// Fits the scan a pass has just completed and adds it to the running series. Unlike importScans it
// clears nothing, so the curves grow by a point per pass, and the log by a row.
void AnalysisDock::updateWithLiveScan(int index)
{
    if (!m_stepData || index >= m_stepData->cycleCount())
        return;
    m_currentScan = index;
    if (m_firstImportedScan < 0)
        m_firstImportedScan = index;
    QList<double> values = wholeMassValues(index);
    // When the step has no whole-mass values stored for this index, its current ones are used
    // instead.
    if (values.isEmpty())
        values = m_stepData->integerMassValues();
    m_analysis->setData(m_stepData->masses(), values);
    m_analysis->setDataUnit(m_stepData->dataUnit());
    refreshComposition();
    const qsizetype before = m_analysis->times().size();
    m_analysis->appendTimePoint(m_stepData->timeAt(index));
    if (m_analysis->times().size() > before)
        m_analysedScans.append(index);
    m_compvstPlot->setReferenceTime(m_stepData->scanStartTime());
    m_compvstPlot->updateData();
    // Without a single time point there is no series, so the next live scan may again set where it
    // begins.
    if (m_analysis->times().isEmpty())
        m_firstImportedScan = -1;
    drawScan(index);
    if (m_logAutoSaveBox->isChecked() && !m_logFilePath.isEmpty())
        appendLogRow(m_logFilePath, index);
}

void AnalysisDock::onStepEnded(int stepIndex)
{
    if (!m_autoUpdateBox->isChecked() || !m_stepData || stepIndex != m_stepData->stepIndex())
        return;
    // The newest scan is the last one stored: after 5 cycles its index is 4. With no cycle there
    // is nothing to fit.
    const int n = m_stepData->cycleCount();
    if (n - 1 < 0)
        return;
    if (m_firstImportedScan < 0)
        m_firstImportedScan = n - 1;
    updateWithLiveScan(n - 1);
    refreshToolBar();
}

// ---------------------------------------------------------------- run events

void AnalysisDock::clearSeries()
{
    m_analysis->clearResults();
    m_analysedScans.clear();
    // The refresh has to precede the plot's clear(), since it hands the plot bars again.
    refreshComposition();
    m_analysisPlot->clear();
    m_compvstPlot->clear();
    // With -1 reimportScans has nothing to repeat, and the next live scan sets the start of a new
    // series. The open log file and m_currentScan are left as they are.
    m_firstImportedScan = -1;
}

void AnalysisDock::resetScanData()
{
    clearSeries();
}

void AnalysisDock::resetForNewStep()
{
    updateTitle();
    resetScanData();
    m_toolBar->setCycleCount(0);
}

void AnalysisDock::setSelectScansEnabled(bool on)
{
    m_selectScansButton->setEnabled(on);
    m_selectScansAction->setEnabled(on);
}

void AnalysisDock::onRunInitiated()
{
    toggleLiveScanIndicator(m_autoUpdateBox->isChecked() && isStepEnabled());
    // Scans cannot be chosen by hand while a run adds its own; onRunEnded allows it again.
    setSelectScansEnabled(false);
    if (m_logAutoSaveBox->isChecked()) {
        m_logFilePath = newLogFilePath();
        // Only the header is written, as the run has no scan yet; updateWithLiveScan adds the
        // rows.
        startLogFile(m_logFilePath, true);
    } else {
        m_logFilePath.clear();
    }
    m_toolBar->setCycleCount(0);
}

void AnalysisDock::onRunEnded()
{
    toggleLiveScanIndicator(false);
    setSelectScansEnabled(true);
    // Put off to the next turn of the event loop, because refreshToolBar asks isRunning() and the
    // run's end may still be being handled at this point.
    QTimer::singleShot(0, this, &AnalysisDock::refreshToolBar);
}

void AnalysisDock::refreshToolBar()
{
    // A bar shown during a run or before any analysis was disabled then.
    m_toolBar->setEnabled(!m_analysis->times().isEmpty() && !isRunning());
    m_toolBar->refreshNavigation();
}

void AnalysisDock::onScanDataAutoUpdateCheckBoxToggled(bool on)
{
    if (on && isRunning()) {
        // Switching on in the middle of a run drops the series shown, so the new one begins with
        // the next pass. Switching off keeps the series and only stops it growing, as onStepEnded
        // checks the box.
        clearSeries();
        toggleLiveScanIndicator(isStepEnabled());
    } else if (!on) {
        toggleLiveScanIndicator(false);
    }
    m_viewCfg->setScanDataAutoUpdate(on);
}

void AnalysisDock::updateMassRange()
{
    // Without a host or instrument parameters the highest mass stays as it was.
    if (ScanPlotHost *host = ScanPlotHost::instance(); host && host->rgaParams())
        m_analysis->setMaxMass(host->rgaParams()->massRange());
}

void AnalysisDock::onRgaFullStatusReady()
{
    updateMassRange();
    m_autoUpdateBox->setEnabled(true);
}

void AnalysisDock::onRgaDisconnected()
{
    m_autoUpdateBox->setEnabled(false);
}

void AnalysisDock::onFileDataAvailable()
{
    updateMassRange();
    m_autoUpdateBox->setEnabled(false);
}

void AnalysisDock::onDataUnitChanged(int, int)
{
    // Noted before the results are dropped below, so the hint appears only if there was something
    // to import again.
    const bool hadData = !m_analysis->masses().isEmpty() && !m_analysis->intensities().isEmpty();
    // The fit's pressures are in the old unit: the table, the bars and the
    // fragments show none until the scans are fitted again.
    m_analysis->forgetFitResults();
    m_compTable->closeFragmentsDialog();
    clearSeries();
    if (hadData) {
        // The dock is the timer's context object, so Qt drops the call if the dock is destroyed
        // within that second.
        QTimer::singleShot(1000, this, [this] {
            showHint(tr("<p style='white-space: nowrap; font-size: 11pt;'>Data unit has been changed. Please "
                        "re-import the scan data for analysis.</p>"));
        });
    }
}

// ---------------------------------------------------------------- choosing scans

void AnalysisDock::selectScanDataRange()
{
    ScanSelectionDialog dialog(m_stepData, this);
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    const auto [from, to] = dialog.selectedRange();
    // The dialog counts scans from 1 and importScans from 0: scans 3 to 8 become indices 2 to 7. A
    // bound of 0 or less imports nothing.
    if (from > 0 && to > 0) {
        m_firstImportedScan = -1;
        importScans(from - 1, to - 1);
    }
}

void AnalysisDock::onAnalysisScansSelected(int first, int last)
{
    m_firstImportedScan = -1;
    importScans(first, last);
}

QPair<int, int> AnalysisDock::analysedRange() const
{
    // The second value tells whether there is a series: without one it is -1, while the first
    // still carries m_firstImportedScan. reimportScans and onSensitivityFactorModified therefore
    // test the last scan before importing.
    if (m_analysedScans.isEmpty())
        return {m_firstImportedScan, -1};
    return {m_analysedScans.first(), m_analysedScans.last()};
}

void AnalysisDock::reimportScans()
{
    // Does nothing during a run, where the live scans own the series. Otherwise every stored scan
    // between the first and last analysed is fitted again, including ones in between that were not
    // in the series.
    if (isRunning() || m_firstImportedScan < 0)
        return;
    const auto [first, last] = analysedRange();
    if (last >= 0)
        importScans(first, last);
}

// ---------------------------------------------------------------- navigation

void AnalysisDock::selectScan(int offset)
{
    // The offset is a place in the series, not a scan index: in a series of scans 4, 5 and 6,
    // offset 1 is scan 5. The scan is fitted again for display only, with no new time point or log
    // row.
    if (offset < 0 || offset >= m_analysedScans.size() || !m_stepData)
        return;
    const int index = m_analysedScans.at(offset);
    const QList<double> values = wholeMassValues(index);
    if (values.isEmpty())
        return;
    m_analysis->setData(m_stepData->masses(), values);
    m_analysis->setDataUnit(m_stepData->dataUnit());
    refreshComposition();
    drawScan(index);
    // This makes the selected scan the one that "Save As" writes.
    m_currentScan = index;
}

void AnalysisDock::moveToSeriesOffset(int offset)
{
    selectScan(offset);
    m_compvstPlot->onDisplaySelectionMarkerRequested(offset);
}

void AnalysisDock::onNavForward(int n)
{
    const int count = int(m_analysedScans.size());
    if (count <= 0)
        return;
    // Turns the scan number on the plot back into an index; a plot showing no scan gives -1, which
    // is not in the series.
    const int shown = qMax(m_analysisPlot->scanNumber(), 0) - 1;
    // In a series of scans 4, 5 and 6 with scan 5 shown, a step of 1 goes to offset 2, and a step
    // of 5 is held there too. If the scan shown is not in the series, indexOf gives -1 and a step
    // of 1 lands on the first scan.
    moveToSeriesOffset(qBound(0, int(m_analysedScans.indexOf(shown)) + n, count - 1));
}

void AnalysisDock::onNavBackward(int n)
{
    const int count = int(m_analysedScans.size());
    if (count <= 0)
        return;
    const int shown = qMax(m_analysisPlot->scanNumber(), 0) - 1;
    const int at = int(m_analysedScans.indexOf(shown));
    // A shown scan outside the series counts as the first one, so going back from it ends at
    // offset 0.
    moveToSeriesOffset(qBound(0, (at < 0 ? 0 : at) - n, count - 1));
}

void AnalysisDock::onNavJumpedTo(int index)
{
    // Takes a scan index and has to find its place in the series; the message below adds 1 to give
    // the number the user sees.
    const int offset = int(m_analysedScans.indexOf(index));
    if (offset >= 0) {
        moveToSeriesOffset(offset);
        return;
    }
    GasLibViews::critical(this, tr("Error"), tr("Scan %1 was not imported for analysis").arg(index + 1));
}

// ---------------------------------------------------------------- gases

QPair<int, int> AnalysisDock::rangeAfterGasChange()
{
    // Has to be called before the gas change empties m_analysedScans, from which both branches
    // work. During a run whose series ends at scan 4, the new series is set to begin at 5, and
    // (-1, -1) tells finishGasChange not to import.
    if (isRunning()) {
        // The next pass of the step starts the new series.
        if (!m_analysedScans.isEmpty())
            m_firstImportedScan = m_analysedScans.last() + 1;
        return {-1, -1};
    }
    return analysedRange();
}

void AnalysisDock::finishGasChange(const QPair<int, int> &range)
{
    // An import fits the scans with the new gases and starts its own log. Without one, the data at
    // hand are fitted again and the open log gets a new table and column header, since its columns
    // have changed.
    if (range.first >= 0 || range.second >= 0) {
        importScans(range.first, range.second);
    } else {
        refreshComposition();
        appendLogBlock();
    }
}

void AnalysisDock::selectGases()
{
    // Held in an optional so that the wait cursor can be taken away while the dialog waits for the
    // user and put back for the work after it.
    std::optional<WaitCursor> wait(std::in_place);
    GasSelectionDialog dialog(tr("Select Gases for Analysis"), this);
    dialog.setCheckedGases(m_analysis->gases());
    wait.reset();
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    wait.emplace();
    const QPair<int, int> range = rangeAfterGasChange();
    const QList<MassData *> chosen = dialog.checkedSpecies();

    CompTableViewCfg *tableCfg = m_viewCfg->compTableViewCfg();
    // A copy of the view's gas entries, taken before they are cleared, so that gases chosen again
    // keep their factor, colour and curve attributes.
    QList<GasViewCfg> taken = tableCfg->gases();
    m_compTable->closeFragmentsDialog();
    tableCfg->clear();
    // The curves read the series that clearGases deletes.
    m_compvstPlot->reset(true);
    m_analysis->clearGases();
    m_analysedScans.clear();
    for (const MassData *species : chosen) {
        // The stored factor and colour go into a copy, which leaves the library's entry as it is.
        MassData copy = *species;
        GasViewCfg entry;
        entry.title = species->name;
        for (qsizetype i = 0; i < taken.size(); ++i) {
            if (taken.at(i).title == species->name) {
                // Each old entry is used up by its first match. A factor of 0 or less means none
                // is stored, so the library's own stays in force; reloadGases writes -1 for that
                // purpose.
                entry = taken.takeAt(i);
                if (entry.sensitivityFactor > 0.0)
                    copy.senFactor = entry.sensitivityFactor;
                if (entry.curveAttrs.lineColor.isValid())
                    copy.color = entry.curveAttrs.lineColor;
                break;
            }
        }
        tableCfg->addGas(entry);
        m_analysis->addGas(copy, entry.curveAttrs);
    }
    m_compvstPlot->setSeries(m_analysis->series(), &m_analysis->times());
    finishGasChange(range);
}

void AnalysisDock::reloadGases()
{
    const QString text = (isRunning() ? tr("Reload will discard changes to sensitivity factors and clear live "
                                           "composition data. ")
                                      : tr("Reload will discard changes to sensitivity factors. "))
        + tr("Do you want to continue?");
    if (!GasLibViews::confirm(this, tr("Reload from Gas Library"), text))
        return;
    std::optional<WaitCursor> wait(std::in_place);
    const QString path = GasLibViews::libraryFilePath();
    GasLibrary library(path);
    // The library is read before anything is cleared, so a failed load leaves the gases, the
    // series and the view untouched.
    if (library.load() < 0) {
        wait.reset();
        GasLibViews::critical(this, tr("Error"), tr("Failed to open file '%1'").arg(path));
        return;
    }
    const QPair<int, int> range = rangeAfterGasChange();
    m_compTable->closeFragmentsDialog();
    m_compvstPlot->reset(true);
    m_analysis->clearGases();
    m_analysedScans.clear();
    CompTableViewCfg *tableCfg = m_viewCfg->compTableViewCfg();
    QStringList gone;
    const QList<GasViewCfg> entries = tableCfg->gases();
    for (const GasViewCfg &entry : entries) {
        const MassData *species = library.findSpecies(entry.title);
        if (!species) {
            // A gas the library no longer has is left out of the analysis here and taken out of
            // the view after the loop.
            gone << entry.title;
            continue;
        }
        MassData copy = *species;
        if (entry.curveAttrs.lineColor.isValid())
            copy.color = entry.curveAttrs.lineColor;
        // Forgets the user's factor, so the library's applies now and when the gas is next chosen;
        // the colour and curve attributes are kept.
        tableCfg->setSensitivityFactor(entry.title, -1.0);
        m_analysis->addGas(copy, entry.curveAttrs);
    }
    for (const QString &title : std::as_const(gone))
        tableCfg->removeGas(title);
    m_compvstPlot->setSeries(m_analysis->series(), &m_analysis->times());
    finishGasChange(range);
}

void AnalysisDock::resetInput()
{
    for (QLineEdit *edit : findChildren<QLineEdit *>(QStringLiteral("searchBox")))
        edit->clear();
    m_compTable->closeFragmentsDialog();
    // The curve plot lets go of its series before clearGases deletes them, the same order as in
    // selectGases and reloadGases.
    m_compvstPlot->reset(true);
    m_analysis->clearGases();
    m_analysis->clearResults();
    m_analysedScans.clear();
    refreshComposition();
    m_analysisPlot->clear();
    updateMassRange();
}

void AnalysisDock::onSensitivityFactorModified()
{
    // The view takes the factors of all gases, not just the changed one. During a run the earlier
    // points stay as fitted and the log gets a new table for the rows to come; otherwise the whole
    // series is fitted again.
    CompTableViewCfg *tableCfg = m_viewCfg->compTableViewCfg();
    for (const MassData &gas : m_analysis->gases())
        tableCfg->setSensitivityFactor(gas.name, gas.senFactor);
    if (isRunning()) {
        appendLogBlock();
        return;
    }
    const auto [first, last] = analysedRange();
    if (m_firstImportedScan >= 0 && last >= 0)
        importScans(first, last);
}

void AnalysisDock::onColorModified(const QString &title, const QColor &color)
{
    const int i = m_analysis->indexOfGas(title);
    MassData *gas = m_analysis->gasAt(i);
    // An unchanged colour ends here, which also stops a change from being passed round again.
    if (!gas || !color.isValid() || color == gas->color)
        return;
    gas->color = color;
    // value() gives null for an index outside the list, so a gas without a series is passed over.
    if (CompvstSeries *series = m_analysis->series().value(i))
        series->attributes.lineColor = color;
    m_analysisPlot->updateMultiBarChart(i, color);
    m_compvstPlot->setSeriesColor(title, color);
    m_viewCfg->compTableViewCfg()->setGasColor(title, color);
}

void AnalysisDock::storeSeriesAttributes(const QString &title, const KvbQtPlot::CurveAttributes &attributes)
{
    const int i = m_analysis->indexOfGas(title);
    MassData *gas = m_analysis->gasAt(i);
    if (!gas)
        return;
    const QColor color = attributes.lineColor;
    // A new colour is passed on to the bars, the table and the view; the curve plot is not told,
    // unlike in onColorModified. The attributes are stored below even if the colour is the same,
    // as others may have changed.
    if (color.isValid() && color != gas->color) {
        gas->color = color;
        m_analysisPlot->updateMultiBarChart(i, color);
        m_compTable->setGasColor(title, color);
        m_viewCfg->compTableViewCfg()->setGasColor(title, color);
    }
    m_viewCfg->compTableViewCfg()->setCurveAttributes(title, attributes);
}
