#include "DockStandIns.h"

#include "scan/ViewConfig.h"

#include <QCloseEvent>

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
    setObjectName(QStringLiteral("analysisDock"));
}

void AnalysisDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    Q_EMIT closed();
}
