/*
 * Moves a run step's plot through its recorded cycles and passes the scale tools' clicks on as
 * signals. An arrow click goes through arrowStep, which checks the step and the run, limits the
 * target and hands it to selectCycle; that selects the cycle in the step data and announces it
 * from there. Nothing moves while a run is in progress or without usable step data. The offline
 * bar hands null for manager and step, so it bypasses these paths and only asks its owner to move.
 */
#include "RgaPlotToolBar.h"

#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QToolButton>

RgaPlotToolBar::RgaPlotToolBar(ScanDataManager *manager, BaseStepData *step, QWidget *parent)
    : BaseNavPanel(parent)
    , scanDataManager(manager)
    , stepData(step)
{
    tools.build(this);
    BaseNavPanel::reset();
    tools.resetChecks(this);
    editScaleAction = PlotScaleTools::makeEditScaleAction(this);
    connect(editScaleAction, &QAction::triggered, this, &RgaPlotToolBar::editCustomScaleRequested);
    tools.applyPreferences(manager ? manager->preferences() : nullptr);

    connect(tools.fullScaleButton, &QToolButton::clicked, this,
            &RgaPlotToolBar::fullScaleRequested);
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
    tools.setLogScaleChecked(on);
}

void RgaPlotToolBar::setMarkerLabelChecked(bool on)
{
    tools.setMarkerLabelChecked(on);
}

void RgaPlotToolBar::reset()
{
    BaseNavPanel::reset();
    tools.resetChecks(this);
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
    // A negative count leaves the shown total as it was, but still disables navigation below.
    const int count = stepData->cycleCount();
    if (count >= 0)
        setCycleCount(count);
    setNavigationDisabled(count < 1 || isRunning());
}

void RgaPlotToolBar::refreshNavigationAfterRun()
{
    // Without step data this disables the bar, where refreshNavigation leaves it unchanged.
    // isRunning is left out on purpose of the caller's timing: it may still be true here.
    const int count = hasStepData() ? stepData->cycleCount() : 0;
    if (count >= 1)
        setCycleCount(count);
    setNavigationDisabled(count < 1);
}

void RgaPlotToolBar::jumpTo()
{
    if (hasStepData() && !isRunning())
        BaseNavPanel::jumpTo();
}

int RgaPlotToolBar::skipForArrow()
{
    int n = skipCount();
    // The corrected skip is also written back to the field, so the bar shows the step that is
    // really taken.
    if (n < 1) {
        setSkipCount(1);
        n = 1;
    }
    return n;
}

void RgaPlotToolBar::onLeftClicked()
{
    if (const int n = arrowStep(false))
        emit backward(n);
}

void RgaPlotToolBar::onRightClicked()
{
    if (const int n = arrowStep(true))
        emit forward(n);
}

int RgaPlotToolBar::arrowStep(bool forwards)
{
    if (!hasStepData() || isRunning())
        return 0;
    const int count = stepData->cycleCount();
    if (count < 1 || !skipTextAccepted())
        return 0;
    const int n = skipForArrow();
    const int current = stepData->currentCycle();
    // With no current cycle, either arrow leads to the last one. With 10 cycles, current 7 and a
    // skip of 5, forwards stops at 9 and backwards reaches 2. The return value stays 5 even where
    // the move was cut short.
    int target = count - 1;
    if (current >= 0)
        target = forwards ? (current + n >= count ? count - 1 : current + n) : qMax(current - n, 0);
    selectCycle(target);
    return n;
}

void RgaPlotToolBar::moveBy(int n)
{
    if (!hasStepData() || isRunning() || n == 0)
        return;
    const int count = stepData->cycleCount();
    if (count < 1)
        return;
    // A target outside the data is pulled to the nearest end: current 8 plus 5 in 10 cycles
    // selects 9.
    selectCycle(qBound(0, stepData->currentCycle() + n, count - 1));
}

void RgaPlotToolBar::selectCycle(int index)
{
    if (!hasStepData())
        return;
    // The two step types have their own selection calls; the signal below goes out whatever the
    // type.
    if (auto *spectrum = qobject_cast<SpectrumStepData *>(stepData))
        spectrum->selectScanSpectrumData(index);
    else if (auto *pvst = qobject_cast<PvstStepData *>(stepData))
        pvst->selectPvstScanData(index);
    emit stepData->displaySelectionRequested(index);
}

void RgaPlotToolBar::attachCustomScaleContextMenu()
{
    tools.popUpCustomScaleMenu(this, editScaleAction,
                               [this](QMenu &menu) { emit loadCustomScaleRequested(menu); });
}

OfflinePlotToolBar::OfflinePlotToolBar(int cycleCount, QWidget *parent)
    : RgaPlotToolBar(nullptr, nullptr, parent)
{
    // The total is set once here, because this class overrides refreshNavigation to do nothing.
    setCycleCount(cycleCount);
    setNavigationDisabled(cycleCount <= 0);
}

void OfflinePlotToolBar::moveBy(int n)
{
    if (cycleCount() <= 0 || n == 0)
        return;
    // The direction is in the signal, so the count is made positive: moveBy(-3) emits backward(3).
    if (n > 0)
        emit forward(n);
    else
        emit backward(-n);
}

void OfflinePlotToolBar::jumpTo()
{
    // Goes straight to BaseNavPanel, since the parent's version refuses to jump without step data.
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
