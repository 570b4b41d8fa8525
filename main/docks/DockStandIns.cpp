#include "DockStandIns.h"

#include "scan/ViewConfig.h"

AnalysisDock::AnalysisDock(ScanDataManager *, SpectrumStepData *, QWidget *parent)
    : QDockWidget(parent)
{
}

PeakTunePlotDock::PeakTunePlotDock(const QList<BaseStepData *> &, QWidget *parent)
    : BaseDock(parent)
{
    setWindowTitle(tr("Peak Tuning"));
}
