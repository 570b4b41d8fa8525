/*
 * Drives the cycle arrows and scale tools of a signal plot without touching the plot itself: each
 * click ends in a signal for the owner to act on. The number of cycles comes from the signal
 * group, and the manager tells whether a scan is running. While it runs, or while the group has no
 * data, the arrows and the jump stay without effect.
 */
#include "UdsPlotToolBar.h"

#include "UdsData.h"
#include "UdsDataManager.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QToolButton>

UdsPlotToolBar::UdsPlotToolBar(UdsDataManager *manager, UdsGroupData *group,
                               Preferences *preferences, QWidget *parent)
    : BaseNavPanel(parent)
    , udsDataManager(manager)
    , groupData(group)
    , preferences(preferences)
{
    tools.build(this);
    // Has to follow build(), since the reset also works on the tool check boxes. The class name is
    // spelled out because virtual dispatch does not reach a derived class from a constructor.
    UdsPlotToolBar::reset();
    editScaleAction = PlotScaleTools::makeEditScaleAction(this);
    connect(editScaleAction, &QAction::triggered, this, &UdsPlotToolBar::editCustomScaleRequested);
    tools.applyPreferences(preferences);

    connect(tools.fullScaleButton, &QToolButton::clicked, this,
            &UdsPlotToolBar::fullScaleRequested);
    connect(tools.customScaleButton, &QToolButton::clicked, this,
            &UdsPlotToolBar::attachCustomScaleContextMenu);
    connect(tools.logScaleBox, &QCheckBox::toggled, this, &UdsPlotToolBar::logScaleRequested);
    connect(tools.markerLabelBox, &QCheckBox::toggled, this,
            &UdsPlotToolBar::showMarkerLabelRequested);
}

void UdsPlotToolBar::setLogScaleChecked(bool on)
{
    tools.setLogScaleChecked(on);
}

void UdsPlotToolBar::setMarkerLabelChecked(bool on)
{
    tools.setMarkerLabelChecked(on);
}

void UdsPlotToolBar::reset()
{
    BaseNavPanel::reset();
    tools.resetChecks(this);
}

bool UdsPlotToolBar::isRunning() const
{
    return udsDataManager && udsDataManager->isRunning();
}

// A negative count leaves the cycle count as it was but still disables navigation, as does a count
// of 0 or a running scan.
void UdsPlotToolBar::refreshNavigation()
{
    if (!udsDataManager || !groupData)
        return;
    const int count = groupData->dataCount();
    if (count >= 0)
        setCycleCount(count);
    setNavigationDisabled(count <= 0 || isRunning());
}

void UdsPlotToolBar::showEvent(QShowEvent *event)
{
    // The dock counts cycles only into a bar that shows: a file read while
    // the dock was hidden (or not yet shown) is counted here.
    refreshNavigation();
    BaseNavPanel::showEvent(event);
}

void UdsPlotToolBar::jumpTo()
{
    if (udsDataManager && groupData && !isRunning())
        BaseNavPanel::jumpTo();
}

int UdsPlotToolBar::arrowSkip()
{
    if (!udsDataManager || isRunning() || !groupData || groupData->dataCount() <= 0
        || !skipTextAccepted())
        return 0;
    // A step of 0 would go nowhere and a negative one would go against the arrow, so both become
    // 1.
    int n = skipCount();
    if (n <= 0) {
        setSkipCount(1);
        n = 1;
    }
    return n;
}

void UdsPlotToolBar::onLeftClicked()
{
    if (const int n = arrowSkip())
        emit backward(n);
}

void UdsPlotToolBar::onRightClicked()
{
    if (const int n = arrowSkip())
        emit forward(n);
}

// The menu travels by reference, so a slot has to fill it during the emit itself; a queued
// connection would come too late.
void UdsPlotToolBar::attachCustomScaleContextMenu()
{
    tools.popUpCustomScaleMenu(this, editScaleAction,
                               [this](QMenu &menu) { emit loadCustomScaleRequested(menu); });
}
