// The extras of spectrum steps: the step's scan analysis dock, made on
// demand beside this dock, and the averaging of its stored spectra, after
// which every view reloads.

#include "PlotDock.h"

#include "DockHost.h"
#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"

#include "cfgeditors/AvgSetupDialog.h"
#include "foundation/Alert.h"
#include "foundation/Prompts.h"
#include "scan/SpectrumStepData.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanviews/MassTablePanel.h"

#include <QAction>
#include <qwt_scale_div.h>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QSplitter>
#include <QTimer>

namespace {

// The averaging last chosen in any plot dock, for the next dialog.
struct AveragingChoice
{
    int function = -1;
    int scanCount = 3;
};
// Shared by all plot docks and kept only while the program runs.
AveragingChoice sharedAveraging;

} // namespace

void PlotDock::createAnalysisDock()
{
    DockHost *host = DockHost::instance();
    // The pointer clears itself when the dock is deleted elsewhere, so this test never sees a
    // dangling dock.
    if (host && analysisDock)
        host->removeAndDeleteDockWidget(analysisDock.data());
    analysisDock = new AnalysisDock(scanDataManager, qobject_cast<SpectrumStepData *>(stepData), this);
    if (host) {
        // Tabbing onto a hidden dock would hide the new one with it, so it then gets a place of
        // its own on the right.
        if (isVisible())
            host->window()->tabifyDockWidget(this, analysisDock);
        else
            host->addRightDockWidget(analysisDock);
    }
    connect(analysisDock, &AnalysisDock::closed, this, &PlotDock::onAnalysisDockClosed);
    // A dock floated or docked again changes what the placeholder covers.
    connect(analysisDock, &QDockWidget::topLevelChanged, this, [] {
        if (DockHost *host = DockHost::instance())
            host->updateEmptyDockVisibility();
    });
}

void PlotDock::toggleAnalysisDock(bool checked)
{
    if (checked) {
        // A dock that was closed but still exists is shown again with its content; a new one is
        // made only when none is left.
        if (analysisDock) {
            analysisDock->show();
            analysisDock->raise();
            if (analysisDock->isMinimized())
                analysisDock->showNormal();
        } else {
            createAnalysisDock();
            const QPointer<AnalysisDock> dock = analysisDock;
            // Raising waits for the next pass of the event loop, after the new dock has been laid
            // out. The guarded copy covers a dock deleted in the meantime.
            QTimer::singleShot(0, this, [dock] {
                if (dock)
                    dock->raise();
            });
        }
    } else if (analysisDock) {
        analysisDock->close();
    }
    viewChanged = true;
}

void PlotDock::onAnalysisDockClosed()
{
    if (showAnalysisAction) {
        // Without the blocker, unchecking would emit toggled and run the action's handlers for a
        // dock that is already closing.
        const QSignalBlocker blocker(showAnalysisAction);
        showAnalysisAction->setChecked(false);
    }
    // Deferred so that the placeholder is judged after the close has finished, when the dock no
    // longer counts as visible.
    QTimer::singleShot(0, this, [] {
        if (DockHost *host = DockHost::instance())
            host->updateEmptyDockVisibility();
    });
}

void PlotDock::activateAnalysisDock()
{
    if (!showAnalysisAction)
        return;
    // A checked action means the dock is open and only needs raising; otherwise the user is asked
    // first.
    if (showAnalysisAction->isChecked()) {
        const QPointer<AnalysisDock> dock = analysisDock;
        QTimer::singleShot(0, this, [dock] {
            if (dock)
                dock->raise();
        });
        return;
    }
    Prompts::Choice box;
    box.icon = QMessageBox::Question;
    box.title = tr("Open Analysis");
    box.text = tr("Scan Analysis is not opened. Do you want to open it?");
    box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    box.defaultButton = 0;
    box.objectName = QStringLiteral("OpenAnalysisBox");
    // Choice 0 is the Ok button, first in the list. Checking the action, not creating the dock
    // directly, keeps the menu's mark and the dock in step.
    if (Prompts::choose(this, box) == 0)
        showAnalysisAction->setChecked(true);
}

void PlotDock::applyAverage()
{
    AvgSetupDialog dialog(this);
    dialog.setAveragingFunction(sharedAveraging.function);
    dialog.setAveragingNScan(sharedAveraging.scanCount);
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    // Stored before the averaging runs, so the next dialog offers these values even if it fails; a
    // cancelled dialog leaves the earlier choice.
    sharedAveraging.function = dialog.averagingFunction();
    sharedAveraging.scanCount = dialog.averagingNScan();
    auto *spectrum = qobject_cast<SpectrumStepData *>(stepData);
    if (!spectrum)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!spectrum->applyAveraging(sharedAveraging.function, sharedAveraging.scanCount)) {
        // Override cursors stack, so each path restores the one set above. Here that comes before
        // the warning, which would otherwise appear under a wait cursor.
        QGuiApplication::restoreOverrideCursor();
        Alert::warning(this, tr("Warning"), tr("Failed to apply average. Please see logs for more information."));
        return;
    }
    // The dock's own views reload first, then the analysis dock takes in the averaged scans.
    reloadAfterAveraging();
    if (analysisDock)
        analysisDock->reimportScans();
    QGuiApplication::restoreOverrideCursor();
}

void PlotDock::reloadAfterAveraging()
{
    auto *spectrum = qobject_cast<SpectrumStepData *>(stepData);
    if (!spectrum)
        return;
    // Averaging can leave fewer cycles than before: if cycle 9 was shown and 4 remain, the last
    // one, 3, is chosen. It is read before the views are reset.
    int shown = spectrum->currentCycle();
    if (shown < 0 || shown >= spectrum->cycleCount())
        shown = spectrum->cycleCount() - 1;
    // The derived plot keeps its zoom across the reload.
    auto *derived = qobject_cast<DerivedPvstPlot *>(vSplitter->widget(1));
    // Both scales are copied before the reset, since rebuilding the views may change the axes.
    QwtScaleDiv xDiv;
    QwtScaleDiv yDiv;
    if (derived) {
        xDiv = derived->axisScaleDiv(QwtPlot::xBottom);
        yDiv = derived->axisScaleDiv(QwtPlot::yLeft);
    }
    if (massTable)
        massTable->reset(false);
    applyReferenceTime();
    initializeViews();
    updateViews();
    applyViewCfg();
    if (derived) {
        // An empty scale has range 0 and is not put back, so that axis keeps what the reload gave
        // it.
        if (xDiv.range() > 0)
            derived->setAxisScaleDiv(QwtPlot::xBottom, xDiv);
        if (yDiv.range() > 0)
            derived->setAxisScaleDiv(QwtPlot::yLeft, yDiv);
        derived->replot();
    }
    // Selecting the cycle comes last, when the rebuilt views are ready to show it.
    spectrum->selectScanSpectrumData(shown);
}
