#include "RgaPlotToolBar.h"

#include "analysis/AnalysisManager.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

RgaPlotToolBar::RgaPlotToolBar(ScanDataManager *manager, BaseStepData *step, QWidget *parent)
    : BaseNavPanel(parent)
    , scanDataManager(manager)
    , stepData(step)
{
    tools.build(this);
    BaseNavPanel::reset();
    {
        const QSignalBlocker blocker(this);
        tools.logScaleBox->setChecked(false);
        tools.markerLabelBox->setChecked(true);
    }
    editScaleAction = new QAction(tr("Edit Scale..."), this);
    editScaleAction->setObjectName(QStringLiteral("editCustomScaleAct"));
    editScaleAction->setStatusTip(tr("Edit custom scale"));
    connect(editScaleAction, &QAction::triggered, this, &RgaPlotToolBar::editCustomScaleRequested);
    tools.applyPreferences(manager ? manager->preferences() : nullptr);

    connect(tools.fullScaleButton, &QToolButton::clicked, this, &RgaPlotToolBar::fullScaleRequested);
    connect(tools.customScaleButton, &QToolButton::clicked, this,
            &RgaPlotToolBar::attachCustomScaleContextMenu);
    connect(tools.logScaleBox, &QCheckBox::toggled, this, &RgaPlotToolBar::logScaleRequested);
    connect(tools.markerLabelBox, &QCheckBox::toggled, this,
            &RgaPlotToolBar::showMarkerLabelRequested);
}

void RgaPlotToolBar::setStepData(BaseStepData *step)
{
    stepData = step;
    refreshNavigation();
}

void RgaPlotToolBar::setLogScaleChecked(bool on)
{
    const QSignalBlocker blocker(tools.logScaleBox);
    tools.logScaleBox->setChecked(on);
}

void RgaPlotToolBar::setMarkerLabelChecked(bool on)
{
    const QSignalBlocker blocker(tools.markerLabelBox);
    tools.markerLabelBox->setChecked(on);
}

void RgaPlotToolBar::reset()
{
    BaseNavPanel::reset();
    const QSignalBlocker blocker(this);
    tools.logScaleBox->setChecked(false);
    tools.markerLabelBox->setChecked(true);
}

bool RgaPlotToolBar::hasStepData() const
{
    return scanDataManager && stepData && stepData->dataMode() >= 1 && stepData->dataMode() <= 4;
}

bool RgaPlotToolBar::isRunning() const
{
    return scanDataManager && scanDataManager->isRunning();
}

void RgaPlotToolBar::refreshNavigation()
{
    if (!hasStepData())
        return;
    const int count = stepData->cycleCount();
    if (count >= 0)
        setCycleCount(count);
    setNavigationDisabled(count < 1 || isRunning());
}

void RgaPlotToolBar::jumpTo()
{
    if (hasStepData() && !isRunning())
        BaseNavPanel::jumpTo();
}

int RgaPlotToolBar::skipForArrow()
{
    int n = skipCount();
    if (n < 1) {
        setSkipCount(1);
        n = 1;
    }
    return n;
}

void RgaPlotToolBar::onLeftClicked()
{
    if (!hasStepData() || isRunning())
        return;
    const int count = stepData->cycleCount();
    if (count < 1)
        return;
    const int n = skipForArrow();
    const int current = stepData->currentCycle();
    selectCycle(current < 0 ? count - 1 : qMax(current - n, 0));
    emit backward(n);
}

void RgaPlotToolBar::onRightClicked()
{
    if (!hasStepData() || isRunning())
        return;
    const int count = stepData->cycleCount();
    if (count < 1)
        return;
    const int n = skipForArrow();
    const int current = stepData->currentCycle();
    selectCycle(current < 0 || current + n >= count ? count - 1 : current + n);
    emit forward(n);
}

void RgaPlotToolBar::moveBy(int n)
{
    if (!hasStepData() || isRunning() || n == 0)
        return;
    const int count = stepData->cycleCount();
    if (count < 1)
        return;
    selectCycle(qBound(0, stepData->currentCycle() + n, count - 1));
}

void RgaPlotToolBar::selectCycle(int index)
{
    if (!hasStepData())
        return;
    if (auto *spectrum = qobject_cast<SpectrumStepData *>(stepData))
        spectrum->selectScanSpectrumData(index);
    else if (auto *pvst = qobject_cast<PvstStepData *>(stepData))
        pvst->selectPvstScanData(index);
    emit stepData->displaySelectionRequested(index);
}

void RgaPlotToolBar::attachCustomScaleContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(editScaleAction);
    emit loadCustomScaleRequested(*menu);
    const QToolButton *button = tools.customScaleButton;
    menu->popup(button->mapToGlobal(QPoint(0, 0))
                + QPoint(button->width() / 2, button->height() / 2));
}

AnalysisPlotToolBar::AnalysisPlotToolBar(AnalysisManager *analysis, ScanDataManager *manager,
                                         BaseStepData *step, QWidget *parent)
    : RgaPlotToolBar(manager, step, parent)
    , analysisScanDataManager(manager)
    , analysisManager(analysis)
{
}

bool AnalysisPlotToolBar::hasAnalysisData() const
{
    return analysisManager && !analysisManager->masses().isEmpty();
}

void AnalysisPlotToolBar::refreshNavigation()
{
    RgaPlotToolBar::refreshNavigation();
    setNavigationDisabled(!(hasAnalysisData() && analysisScanDataManager
                            && !analysisScanDataManager->isRunning()));
}

void AnalysisPlotToolBar::moveBy(int n)
{
    if (!hasAnalysisData() || !analysisScanDataManager || analysisScanDataManager->isRunning()
        || n == 0)
        return;
    if (n > 0)
        emit forward(n);
    else
        emit backward(-n);
}

void AnalysisPlotToolBar::selectCycle(int) {}

OfflinePlotToolBar::OfflinePlotToolBar(int cycleCount, QWidget *parent)
    : RgaPlotToolBar(nullptr, nullptr, parent)
{
    setCycleCount(cycleCount);
    setNavigationDisabled(cycleCount <= 0);
}

void OfflinePlotToolBar::moveBy(int n)
{
    if (cycleCount() <= 0 || n == 0)
        return;
    if (n > 0)
        emit forward(n);
    else
        emit backward(-n);
}

void OfflinePlotToolBar::jumpTo()
{
    BaseNavPanel::jumpTo();
}

void OfflinePlotToolBar::onLeftClicked()
{
    BaseNavPanel::onLeftClicked();
}

void OfflinePlotToolBar::onRightClicked()
{
    BaseNavPanel::onRightClicked();
}
