#include "DockStandIns.h"

#include "scan/ViewConfig.h"

AnnunciatorPane::AnnunciatorPane(PvstStepData *, MassTableViewCfg *, QWidget *parent)
    : QWidget(parent)
{
}

LeakTestAlarmPane::LeakTestAlarmPane(PvstStepData *, MassTableViewCfg *, QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(40);
}

AnalysisDock::AnalysisDock(ScanDataManager *, SpectrumStepData *, QWidget *parent)
    : QDockWidget(parent)
{
}

PeakTunePlotDock::PeakTunePlotDock(const QList<BaseStepData *> &, QWidget *parent)
    : BaseDock(parent)
{
    setWindowTitle(tr("Peak Tuning"));
}
