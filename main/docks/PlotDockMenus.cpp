/*
 * Builds the dock's actions and its two menus, and keeps their texts and the window title in step
 * with the dock's state. buildMenus() is the centre: it creates the actions that are missing,
 * drops those that don't suit the step's data mode, and refills the content menu from what is
 * left. The action pointers are the shared state, since a null pointer means that the entry is
 * left out. The content menu is used twice, under the menu button and as a submenu of the dock
 * menu, so one refill serves both. Texts that depend on floating are set just before the menu
 * opens.
 */
#include "PlotDock.h"

#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"

#include "foundation/SmallWidgets.h"
#include "scan/StepData.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>

namespace {
// A black right-pointing triangle and a blank in front of the title.
const QString runningMark = QStringLiteral("\u25B6 ");
} // namespace

// The dock is the parent and so owns the action. That lets the action outlive a clearing of the
// menu it is shown in. Connecting it is left to the caller.
QAction *PlotDock::makeAction(const QString &text, const QString &tip, bool checkable)
{
    auto *action = new QAction(text, this);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    action->setCheckable(checkable);
    return action;
}

// Takes the pointer by reference so that the member itself becomes null, which is what
// buildMenus() and the create methods test. Deleting a QAction also removes it from the menus
// showing it.
void PlotDock::dropAction(QAction *&action)
{
    if (!action)
        return;
    action->disconnect();
    delete action;
    action = nullptr;
}

// The menus must be built first, because the button is given contentMenuPtr. The returned row has
// no parent yet, so the caller has to add it to a layout.
QHBoxLayout *PlotDock::createMenuButton()
{
    buildMenus();
    menuButton = new QPushButton(QIcon(QStringLiteral(":images/menu-dimgray.png")), QString());
    menuButton->setFlat(true);
    menuButton->setToolTip(tr("Menu"));
    menuButton->setMenu(contentMenuPtr);
    menuButton->setStyleSheet(QStringLiteral(
        "QPushButton::menu-indicator{ image: none; }QPushButton { border-radius: 0; }"));
    menuButton->installEventFilter(new MenuButtonHoverWatcher(menuButton));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(menuButton, 0, Qt::AlignRight);
    row->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    connect(menuButton, &QPushButton::clicked, menuButton, &QPushButton::showMenu);
    return row;
}

// Each action is created only if its pointer is null, so repeated calls keep the checked state and
// don't connect a slot twice. The actions that belong to the time modes are dropped at the end.
void PlotDock::createSpectrumActions()
{
    if (!showDerivedPlotAction) {
        showDerivedPlotAction = makeAction(
            tr("Show Derived PvsT Plot"), tr("Show/hide the Derived Pressure vs. Time plot"), true);
        connect(showDerivedPlotAction, &QAction::toggled, this, &PlotDock::toggleDerivedPvstPlot);
    }
    if (!showAnalysisAction) {
        showAnalysisAction = makeAction(tr("Show Scan Analysis"),
                                        tr("Open/close the scan analysis control"), true);
        connect(showAnalysisAction, &QAction::toggled, this, &PlotDock::toggleAnalysisDock);
    }
    if (!averagingActionPtr) {
        averagingActionPtr = makeAction(tr("Apply Data Averaging..."),
                                        tr("Apply averaging to offline data"), false);
        // Stays disabled until applyViewCfg() finds at least one cycle in the step data.
        averagingActionPtr->setEnabled(false);
        connect(averagingActionPtr, &QAction::triggered, this, &PlotDock::applyAverage);
    }
    dropAction(showAnnunciatorAction);
    dropAction(alarmSetupAction);
}

// Counterpart of createSpectrumActions() for modes 3 and 4. Mode 3 gets the annunciator action and
// the other mode the alarm setup, and each branch drops the other's action, so the two are not
// offered together.
void PlotDock::createPvstActions()
{
    dropAction(showDerivedPlotAction);
    dropAction(averagingActionPtr);
    dropAction(showAnalysisAction);
    const int mode = stepData ? stepData->dataMode() : 0;
    if (mode == 3) {
        if (!showAnnunciatorAction) {
            showAnnunciatorAction
                = makeAction(tr("Show Annunciators"), tr("Show/hide the Annunciator panel"), true);
            connect(showAnnunciatorAction, &QAction::toggled, this,
                    &PlotDock::toggleAnnunciatorPanel);
        }
        dropAction(alarmSetupAction);
    } else {
        if (!alarmSetupAction) {
            alarmSetupAction
                = makeAction(tr("Set up Alarms..."), tr("Open the alarm setup dialog box"), false);
            alarmSetupAction->setIcon(QIcon(QStringLiteral(":/images/alarm-dimgray.png")));
            connect(alarmSetupAction, &QAction::triggered, this, &PlotDock::openAlarmSetup);
        }
        dropAction(showAnnunciatorAction);
    }
}

// Can be called again after a mode change. Actions and menus that still apply are reused, so
// pointers and connections held elsewhere in the dock stay valid.
void PlotDock::buildMenus()
{
    const int mode = stepData ? stepData->dataMode() : 0;
    // The mode is 0 without step data, so stepData is dereferenced here only when it is set.
    const QString toolBarText = (mode == 1 || mode == 2)
        ? tr("Show %1 Plot Toolbar").arg(stepData->modeName())
        : tr("Show Plot Toolbar");

    if (!dockUndockAction) {
        // The text is a placeholder; updateDockAction() replaces it when the menu is about to
        // open.
        dockUndockAction = makeAction(QStringLiteral("Dock/Undock"), QString(), false);
        connect(dockUndockAction, &QAction::triggered, this, &BaseDock::setDocking);
    }
    if (!showToolBarAction) {
        showToolBarAction = makeAction(toolBarText, tr("Show/hide the plot toolbar"), true);
        connect(showToolBarAction, &QAction::toggled, this, &PlotDock::toggleNavigationPanel);
    } else {
        showToolBarAction->setText(toolBarText);
    }
    if (!showMassTableAction) {
        const QString name = QStringLiteral("Mass Table");
        showMassTableAction = makeAction(QStringLiteral("Show ") + name,
                                         tr("Show/hide the ") + name.toLower(), true);
        connect(showMassTableAction, &QAction::toggled, this, &PlotDock::toggleMassTable);
    }
    if (!showSsTableAction) {
        const QString name = QStringLiteral("Auxiliary Signal Table");
        showSsTableAction = makeAction(QStringLiteral("Show ") + name,
                                       tr("Show/hide the ") + name.toLower(), true);
        connect(showSsTableAction, &QAction::toggled, this, &PlotDock::toggleSSTable);
    }
    if (mode == 4) {
        // If the action was checked, unchecking it emits toggled and so runs toggleSSTable(),
        // which wouldn't happen by disabling it alone.
        showSsTableAction->setChecked(false);
        showSsTableAction->setEnabled(false);
    } else {
        showSsTableAction->setEnabled(true);
    }

    if (mode == 1 || mode == 2)
        createSpectrumActions();
    else if (mode == 3 || mode == 4)
        createPvstActions();

    if (contentMenuPtr) {
        // Clearing deletes the separators, which the menu owns, but only detaches the actions,
        // which the dock owns.
        contentMenuPtr->clear();
    } else {
        contentMenuPtr = new QMenu(tr("Content"), this);
        contentMenuPtr->setToolTipsVisible(true);
        connect(contentMenuPtr, &QMenu::aboutToShow, this, &PlotDock::aboutToShowMenu);
    }
    QMenu *menu = contentMenuPtr;
    menu->addAction(dockUndockAction);
    menu->addSeparator();
    menu->addAction(showToolBarAction);
    if (showDerivedPlotAction)
        menu->addAction(showDerivedPlotAction);
    if (showAnnunciatorAction)
        menu->addAction(showAnnunciatorAction);
    if (showMassTableAction || showSsTableAction) {
        menu->addSeparator();
        menu->addAction(showMassTableAction);
        menu->addAction(showSsTableAction);
    }
    if (alarmSetupAction) {
        menu->addSeparator();
        menu->addAction(alarmSetupAction);
    }
    if (showAnalysisAction) {
        menu->addSeparator();
        menu->addAction(showAnalysisAction);
    }
    if (averagingActionPtr) {
        menu->addSeparator();
        menu->addAction(averagingActionPtr);
    }

    // Built once. The toggle action's text must be read for the menu title before it is
    // overwritten with showThisText. The toggle is added first, and updateTitle() relies on that
    // position.
    if (!dockMenuPtr) {
        QAction *toggle = toggleViewAction();
        dockMenuPtr = new QMenu(toggle->text(), this);
        toggle->setText(showThisText);
        dockMenuPtr->addAction(toggle);
        dockMenuPtr->addSeparator();
        dockMenuPtr->addMenu(contentMenuPtr);
        connect(toggle, &QAction::triggered, this, &PlotDock::dockShowed);
    }
}

// The dock can be floated or docked without this menu, so the entry is refreshed at each opening.
void PlotDock::aboutToShowMenu()
{
    updateDockAction();
}

// The action offers the opposite of the present state: a floating dock reads "Dock", a docked one
// "Undock".
void PlotDock::updateDockAction()
{
    if (isFloating()) {
        dockUndockAction->setText(tr("Dock"));
        dockUndockAction->setToolTip(tr("Dock to the main window"));
        dockUndockAction->setStatusTip(tr("Dock to the main window"));
        dockUndockAction->setIcon(QIcon(QStringLiteral(":/images/dock-left.png")));
    } else {
        dockUndockAction->setText(tr("Undock"));
        dockUndockAction->setToolTip(tr("Detach from the main window"));
        dockUndockAction->setStatusTip(tr("Detach from the main window"));
        dockUndockAction->setIcon(QIcon(QStringLiteral(":/images/undock.png")));
    }
}

// Setting the window title makes Qt rename the toggle action as well, so the text of the dock
// menu's first entry is put back afterwards.
void PlotDock::updateTitle()
{
    const QString title = stepDockTitle(stepData);
    setWindowTitle(title);
    if (dockMenuPtr) {
        dockMenuPtr->setTitle(title);
        const QList<QAction *> actions = dockMenuPtr->actions();
        if (!actions.isEmpty())
            actions.first()->setText(showThisText);
    }
    if (analysisDock)
        analysisDock->updateTitle();
}

void PlotDock::setRunningMark(bool running)
{
    QString title = windowTitle();
    if (running) {
        if (!title.contains(runningMark))
            setWindowTitle(runningMark + title);
    } else if (title.contains(runningMark)) {
        title.remove(runningMark);
        setWindowTitle(title);
    }
    // The title change renames the dock's toggle action; the View menu keeps
    // calling it "Show This".
    toggleViewAction()->setText(showThisText);
}
