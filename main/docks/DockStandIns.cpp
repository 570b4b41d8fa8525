#include "DockStandIns.h"

#include "scan/ViewConfig.h"

#include <QResizeEvent>

MassTablePanel::MassTablePanel(BaseStepData *, MassTableViewCfg *, QWidget *parent)
    : QWidget(parent)
{
}

void MassTablePanel::showSsTable(bool show)
{
    if (ssTableShown == show)
        return;
    ssTableShown = show;
    Q_EMIT ssTableShowed(show);
}

void MassTablePanel::applyRowCfg(int mass, const MassTableRowCfg &)
{
    appliedRows.append(mass);
}

void MassTablePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

RgaPlotToolBar::RgaPlotToolBar(ScanDataManager *, BaseStepData *step, QWidget *parent)
    : QWidget(parent)
    , stepData(step)
{
}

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
