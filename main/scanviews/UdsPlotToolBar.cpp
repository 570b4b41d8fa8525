/*
 * Offers navigation and scale tools for the plots of one UDS group. The arrows only emit the
 * number of cycles to move; the bar does not select a cycle for them itself. refreshNavigation
 * takes the total from the group data and locks the bar when there is no data or a run is in
 * progress. Scale clicks and check boxes are passed on as signals.
 */
#include "UdsPlotToolBar.h"

#include "uds/UdsData.h"
#include "uds/UdsDataManager.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

UdsPlotToolBar::UdsPlotToolBar(UdsDataManager *manager, UdsGroupData *group,
                               Preferences *preferences, QWidget *parent)
    : BaseNavPanel(parent)
    , udsDataManager(manager)
    , groupData(group)
    , preferences(preferences)
{
    tools.build(this);
    // The defaults are set before the connections below exist, so building the bar sends no scale
    // request.
    UdsPlotToolBar::reset();
    editScaleAction = new QAction(tr("Edit Scale..."), this);
    editScaleAction->setObjectName(QStringLiteral("editCustomScaleAct"));
    editScaleAction->setStatusTip(tr("Edit custom scale"));
    connect(editScaleAction, &QAction::triggered, this, &UdsPlotToolBar::editCustomScaleRequested);
    tools.applyPreferences(preferences);

    connect(tools.fullScaleButton, &QToolButton::clicked, this, &UdsPlotToolBar::fullScaleRequested);
    connect(tools.customScaleButton, &QToolButton::clicked, this,
            &UdsPlotToolBar::attachCustomScaleContextMenu);
    connect(tools.logScaleBox, &QCheckBox::toggled, this, &UdsPlotToolBar::logScaleRequested);
    connect(tools.markerLabelBox, &QCheckBox::toggled, this,
            &UdsPlotToolBar::showMarkerLabelRequested);
}

void UdsPlotToolBar::setLogScaleChecked(bool on)
{
    // Blocking the box lets the owner match it to the plot without logScaleRequested coming back.
    const QSignalBlocker blocker(tools.logScaleBox);
    tools.logScaleBox->setChecked(on);
}

void UdsPlotToolBar::setMarkerLabelChecked(bool on)
{
    const QSignalBlocker blocker(tools.markerLabelBox);
    tools.markerLabelBox->setChecked(on);
}

void UdsPlotToolBar::reset()
{
    BaseNavPanel::reset();
    // Here the bar itself is blocked, not the boxes: they still emit toggled, but the requests
    // connected to it are not sent on. Signals of BaseNavPanel::reset above are unaffected.
    const QSignalBlocker blocker(this);
    tools.logScaleBox->setChecked(false);
    tools.markerLabelBox->setChecked(true);
}

bool UdsPlotToolBar::isRunning() const
{
    return udsDataManager && udsDataManager->isRunning();
}

void UdsPlotToolBar::refreshNavigation()
{
    if (!udsDataManager || !groupData)
        return;
    const int count = groupData->dataCount();
    // A negative count keeps the old total on show, while the line below still disables the bar.
    if (count >= 0)
        setCycleCount(count);
    setNavigationDisabled(count <= 0 || isRunning());
}

void UdsPlotToolBar::jumpTo()
{
    if (udsDataManager && groupData && !isRunning())
        BaseNavPanel::jumpTo();
}

int UdsPlotToolBar::arrowSkip()
{
    // Zero tells both arrow slots to emit nothing.
    if (!udsDataManager || isRunning() || !groupData || groupData->dataCount() <= 0)
        return 0;
    int n = skipCount();
    // A skip of 0 becomes 1, in the field as well as in the signal.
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

void UdsPlotToolBar::attachCustomScaleContextMenu()
{
    // popup returns at once, so the menu lives on the heap and deletes itself when closed. The
    // edit action belongs to the bar and outlives each menu.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(editScaleAction);
    // Receivers add their entries to the menu during this call, so it has to come before the menu
    // is shown.
    emit loadCustomScaleRequested(*menu);
    const QToolButton *button = tools.customScaleButton;
    // The menu opens at the button's centre: a button of 24 by 20 gives an offset of 12 and 10.
    menu->popup(button->mapToGlobal(QPoint(0, 0))
                + QPoint(button->width() / 2, button->height() / 2));
}
