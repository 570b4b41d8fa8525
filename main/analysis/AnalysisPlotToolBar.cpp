/*
 * Turns a move through the analysis results into a forward or backward signal, and lets it through
 * only while the analysis has times and the scan manager is not running.
 */
#include "AnalysisPlotToolBar.h"

#include "AnalysisManager.h"
#include "scan/ScanDataManager.h"

AnalysisPlotToolBar::AnalysisPlotToolBar(AnalysisManager *analysis, ScanDataManager *manager,
                                         BaseStepData *step, QWidget *parent)
    : RgaPlotToolBar(manager, step, parent)
    , analysisScanDataManager(manager)
    , analysisManager(analysis)
{
}

bool AnalysisPlotToolBar::hasAnalysisData() const
{
    return analysisManager && !analysisManager->times().isEmpty();
}

void AnalysisPlotToolBar::refreshNavigation()
{
    RgaPlotToolBar::refreshNavigation();
    // Set after the base class has refreshed, so that this condition has the last word.
    setNavigationDisabled(
        !(hasAnalysisData() && analysisScanDataManager && !analysisScanDataManager->isRunning()));
}

void AnalysisPlotToolBar::moveBy(int n)
{
    if (!hasAnalysisData() || !analysisScanDataManager || analysisScanDataManager->isRunning()
        || n == 0)
        return;
    // Both signals carry a positive count: moveBy(-3) emits backward(3).
    if (n > 0)
        emit forward(n);
    else
        emit backward(-n);
}

void AnalysisPlotToolBar::selectCycle(int)
{
}
