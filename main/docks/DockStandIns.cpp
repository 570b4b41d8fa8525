/*
 * Gives the analysis dock a fixed object name and emits closed after the base close handling.
 */
#include "DockStandIns.h"

#include "scan/ViewConfig.h"

#include <QCloseEvent>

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
