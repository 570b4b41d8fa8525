// The menus: what each entry starts, which entries are enabled, and how each
// menu recomputes its texts and checks when it is about to be shown. The
// enabled states follow the connection, the run, peak tuning and the control
// panel as they change, so that a disabled entry's shortcut does nothing
// either; each menu's refresh applies the same rules again.

#include "MainWindow.h"

#include "MainWindowForm.h"
#include "SideBar.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "core/SwEnums.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "foundation/SharedHelpers.h"
#include "hyv/HyvParams.h"
#include "hyvpanels/HyvPlotDock.h"
#include "hyvpanels/HyvStatusPane.h"
#include "instrument/RgaZ20Params.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBox>

#include <algorithm>

namespace {

// Compared with rgaSeries() to open the I/O setup, the electronics calibration and most of the
// advanced entries; on another series these stay disabled even when the instrument is connected
// and idle.
constexpr int kSeriesZ20 = 120;
constexpr int kModelFamilyLt = 40;
constexpr int kNoSensor = 255;

// Sets one state on a whole group of entries. The pointers are used unchecked, so each entry
// listed must exist. A submenu is passed as its menuAction(), since disabling that greys out the
// submenu's title in the parent menu.
void enable(std::initializer_list<QAction *> actions, bool enabled)
{
    for (QAction *action : actions)
        action->setEnabled(enabled);
}

// Membership test for the analyzer's numeric states; the rules below use it mostly in the
// negative, listing the states in which an entry must stay disabled.
bool isOneOf(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// What the HYV menu's rules read of the analyzer; without a parameter set,
// an analyzer that is off and reports nothing.
struct HyvReadings
{
    // These defaults matter when there is no parameter set: mode 1 and interlock 0 together fail
    // the rules for Start, Sleep, Stop and Bake, so none of the four is enabled before the
    // analyzer has reported.
    int mode = 1;
    int interlock = 0;
    int turbo = 0;
    int bake = 0;
    int heater = 0;
    // The analyzer's value for a sensor that is not connected, on both.
    bool noSampleTemps = false;
};

// Takes one snapshot, so that all rules of a refresh judge the same values. Called anew on each
// update rather than kept, because the parameter set may be absent at one call and present at the
// next.
HyvReadings readHyv(const DeviceProxy &proxy)
{
    HyvReadings readings;
    if (const HyvParams *params = proxy.hyvParams()) {
        readings.mode = params->systemMode();
        readings.interlock = params->pressureInterlockState();
        readings.turbo = params->tpState();
        readings.bake = params->systemBakeState();
        readings.heater = params->heaterState();
        // Both sensors must read 255 to count as absent. With 255 and 40 the flag stays false, and
        // the heater entries remain available for the one sensor that answers.
        readings.noSampleTemps = params->sampleLineTemp() == kNoSensor && params->capillaryTemp() == kNoSensor;
    }
    return readings;
}

// Sets all four texts together. A QAction derives its icon text and tool tip from its text only
// until they are set explicitly; after that, changing the text alone would leave the old wording
// in tool bars and tips.
void setTexts(QAction *action, const QString &text, const QString &icon)
{
    action->setText(text);
    action->setIconText(text);
    action->setToolTip(text);
    action->setStatusTip(text);
    action->setIcon(QIcon(icon));
}

} // namespace

// Wires each menu to its refresh and the plain commands to their receivers. The side bar and the
// configuration accordion must already exist, because they are receivers here and a connection to
// a null object is not made. Call it once: a second call would make each command run twice per
// click.
void MainWindow::makeMenuConnections()
{
    MainWindowForm &ui = *m_ui;
    connect(ui.menuFile, &QMenu::aboutToShow, this, &MainWindow::setMenuFile);
    connect(ui.menuProbe, &QMenu::aboutToShow, this, &MainWindow::setMenuProbe);
    connect(ui.menuECU, &QMenu::aboutToShow, this, &MainWindow::setMenuECU);
    // The advanced submenu has a refresh of its own, run when the submenu itself opens and not
    // with its parent; setMenuECU only sets its title.
    connect(ui.menuEcuAdvanced, &QMenu::aboutToShow, this, &MainWindow::setMenuECUAdvanced);
    connect(ui.menuScan, &QMenu::aboutToShow, this, &MainWindow::setMenuScan);
    if (ArgvParser::isHyv())
        connect(ui.menuHYV, &QMenu::aboutToShow, this, &MainWindow::setMenuHYV);
    connect(ui.menuView, &QMenu::aboutToShow, this, &MainWindow::setMenuView);
    connect(ui.menuUtililies, &QMenu::aboutToShow, this, &MainWindow::setMenuUtilities);
    connect(ui.menuHelp, &QMenu::aboutToShow, this, &MainWindow::setMenuHelp);

    connect(ui.actionExit, &QAction::triggered, this, &QWidget::close);
    connect(ui.actionConnect, &QAction::triggered, this, &MainWindow::openConnections);
    connect(ui.actionDisconnect, &QAction::triggered, this, &MainWindow::disconnectDevice);
    // Filament, CEM and run commands go straight to the side bar's slots. The texts, icons and
    // enabled states of the run entries come back from it through onSideBarButtonChanged and
    // onSideBarButtonStateChanged.
    connect(ui.actionToggleFilament, &QAction::triggered, m_sideBar, &SideBar::toggleFilament);
    connect(ui.actionToggleCem, &QAction::triggered, m_sideBar, &SideBar::toggleCem);
    connect(ui.actionRun, &QAction::triggered, m_sideBar, &SideBar::run);
    connect(ui.actionRunOnce, &QAction::triggered, m_sideBar, &SideBar::runOnce);
    connect(ui.actionStopScan, &QAction::triggered, m_sideBar, &SideBar::stop);
    connect(ui.actionEndScan, &QAction::triggered, m_sideBar, &SideBar::end);
    connect(ui.actionInsertCfgBelow, &QAction::triggered, m_configurationAccordion,
            &ConfigurationAccordion::insertTabBelow);
    connect(ui.actionDuplicateCfg, &QAction::triggered, m_configurationAccordion,
            &ConfigurationAccordion::duplicateTab);
    connect(ui.actionMoveUpCfg, &QAction::triggered, m_configurationAccordion,
            &ConfigurationAccordion::shiftTabUp);
    connect(ui.actionMoveDownCfg, &QAction::triggered, m_configurationAccordion,
            &ConfigurationAccordion::shiftTabDown);
    connect(ui.actionRemoveCfg, &QAction::triggered, m_configurationAccordion,
            &ConfigurationAccordion::removeCurrentTab);
}

// Appends a submenu to the main menu chosen by position in the array below. A null menu, an index
// outside 0 to 6 or a main menu that does not exist is ignored without a message.
void MainWindow::addSubMenu(int index, QMenu *menu)
{
    // The order is a contract with the callers: index 0 is the File menu, 4 the Probe menu, 6 the
    // HYV menu. It differs from the order in makeMenuConnections, so sorting one to match the
    // other would send submenus to the wrong place.
    QMenu *const mains[] = {m_ui->menuFile,      m_ui->menuScan,  m_ui->menuView, m_ui->menuUtililies,
                            m_ui->menuProbe,     m_ui->menuECU,   m_ui->menuHYV};
    if (!menu || index < 0 || index >= int(std::size(mains)) || !mains[index])
        return;
    mains[index]->addMenu(menu);
}

// Names the action the click would take, not the present state. The device's active minimum is the
// threshold and counts as on: with a minimum of 0.5, a current of 0.5 offers to turn the filament
// off and 0.4 offers to turn it on. Whether the entry is enabled is decided in enableProbeEntries.
void MainWindow::setFilamentMenuItemName(double emissionCurrent)
{
    m_ui->actionToggleFilament->setText(emissionCurrent >= m_deviceProxy->activeMinEmissionCurrent()
                                            ? tr("Turn Off &Filament")
                                            : tr("Turn On &Filament"));
}

// Same rule as for the filament with the comparison turned round: a voltage equal to the active
// minimum already counts as on, so the entry then offers to turn the CEM off.
void MainWindow::setCemMenuItemName(int cemVoltage)
{
    m_ui->actionToggleCem->setText(cemVoltage < m_deviceProxy->activeMinCemVoltage() ? tr("Turn On CE&M")
                                                                                       : tr("Turn Off CE&M"));
}

// Mirrors a side bar button onto its menu entry, so that both show the same icon and wording.
void MainWindow::onSideBarButtonChanged(int buttonId, QIcon icon, QString buttonText)
{
    // The button ids 0 to 3 index this array directly: run, run once, stop, end.
    // onSideBarButtonStateChanged holds the same list; a change of order or length has to be made
    // in both, together with their range checks.
    QAction *const runActions[] = {m_ui->actionRun, m_ui->actionRunOnce, m_ui->actionStopScan,
                                   m_ui->actionEndScan};
    if (buttonId < 0 || buttonId > 3)
        return;
    runActions[buttonId]->setIcon(icon);
    // An empty text means that only the icon changed; the entry keeps the wording it has.
    if (!buttonText.isEmpty())
        runActions[buttonId]->setText(buttonText);
}

// Ids 0 to 3 enable or disable the run entries. Id 4 is different: its flag is a check state,
// shown as the tick of the audible alarm entry, and leaves that entry's enabled state to
// enableUtilitiesEntries. Other ids are ignored.
void MainWindow::onSideBarButtonStateChanged(int buttonId, bool enabled)
{
    QAction *const runActions[] = {m_ui->actionRun, m_ui->actionRunOnce, m_ui->actionStopScan,
                                   m_ui->actionEndScan};
    if (buttonId >= 0 && buttonId <= 3)
        runActions[buttonId]->setEnabled(enabled);
    else if (buttonId == 4)
        m_ui->actionEnableAudibleAlarm->setChecked(enabled);
}

// ---------------------------------------------------------------- what enables the entries

bool MainWindow::isRgaIdle() const
{
    // The base condition for most rules below: an RGA is connected and no run is in progress. A
    // connected HYV alone does not satisfy it.
    return m_deviceProxy->isRgaConnected() && !isRunInProgress();
}

bool MainWindow::isPeakTuningOn() const
{
    // The entry's own tick serves as the state of peak tuning, so whatever unticks the entry also
    // releases the rules that depend on it.
    return m_ui->actionPeakTuning->isChecked();
}

bool MainWindow::canLoadConfiguration() const
{
    return isRgaIdle() && !isPeakTuningOn();
}

// Needs an idle RGA, the control panel not hidden, the accordion as the current tab, a step other
// than the schedule selected in it, and no peak tab. Switching tabs or steps changes the answer,
// which is why connectEntryStates listens to both widgets.
bool MainWindow::canEditSteps() const
{
    // The panel's own visibility, not the screen's: a window about to be
    // shown already holds its entries' states.
    return isRgaIdle() && m_ui->tabWidget->isVisibleTo(this)
           && m_ui->tabWidget->currentWidget() == m_configurationAccordion
           && m_configurationAccordion->currentTabTitle() != ConfigurationAccordion::scheduleTabTitle()
           && !hasPeakTab();
}

// Peak tuning blocks this through the presence of its tab, not through the entry's tick as in
// canLoadConfiguration. The plots ask the same function through MainWindowPlotHost, so their
// entries agree with the menu's.
bool MainWindow::canSetUpAuxiliarySignals() const
{
    return isRgaIdle() && !hasPeakTab();
}

// Also asked by the plots through MainWindowPlotHost. Keep the rule here rather than in the menu
// code, or the two places could offer different things.
bool MainWindow::canSetUpIO() const
{
    return isRgaIdle() && m_deviceProxy->rgaSeries() == kSeriesZ20;
}

// The reverse of the usual condition: available only while no RGA is connected.
bool MainWindow::canSetUpRgaEthernet() const
{
    return !m_deviceProxy->isRgaConnected();
}

// Each signal leads to the same full recomputation, so no signal has to carry what changed and a
// repeated one does no harm. Call this after the proxy, the managers, the tab widget and the
// accordion exist.
void MainWindow::connectEntryStates()
{
    // The slot takes no arguments, so Qt drops whatever the signals carry; that lets signals of
    // different signatures share it.
    const auto update = &MainWindow::updateEntryStates;
    connect(m_deviceProxy, &DeviceManager::connected, this, update);
    connect(m_deviceProxy, &DeviceManager::disconnected, this, update);
    connect(m_deviceProxy, &DeviceManager::rgaFullStatusReady, this, update);
    connect(m_deviceProxy, &DeviceManager::rgaParamValueChanged, this, update);
    connect(m_deviceProxy, &DeviceManager::hyvFullStatusReady, this, update);
    connect(m_deviceProxy, &DeviceManager::hyvParamValueChanged, this, update);
    connect(m_connectionManager, &ConnectionManager::rgaConnected, this, update);
    connect(m_connectionManager, &ConnectionManager::rgaDisconnected, this, update);
    connect(m_connectionManager, &ConnectionManager::hyvConnected, this, update);
    connect(m_connectionManager, &ConnectionManager::hyvDisconnected, this, update);
    connect(m_connectionManager, &ConnectionManager::error, this, update);
    connect(m_configurationManager, &ConfigurationManager::runStateChanged, this, update);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, update);
    connect(m_configurationAccordion->toolBox(), &QToolBox::currentChanged, this, update);
    // Sets the states once for the start, before any of the signals has come.
    updateEntryStates();
}

// Recomputes the entries of every group from the current state. The groups read their conditions
// afresh and do not build on each other, so their order is free.
void MainWindow::updateEntryStates()
{
    // The teardown lets go of every sender of this update before the form
    // goes; a call later is a sender it missed.
    if (!m_ui) {
        qCritical() << "MainWindow: entry states updated after the window's teardown";
        return;
    }
    enableFileEntries();
    enableProbeEntries();
    enableEcuEntries();
    enableEcuAdvancedEntries();
    enableScanEntries();
    // Outside HYV mode the HYV entries are neither recomputed here nor refreshed on opening, since
    // makeMenuConnections leaves that menu unconnected under the same condition.
    if (ArgvParser::isHyv())
        enableHyvEntries();
    enableUtilitiesEntries();
}

void MainWindow::enableFileEntries()
{
    MainWindowForm &ui = *m_ui;
    // Either link is enough, so a window with only an HYV connected can still disconnect.
    ui.actionDisconnect->setEnabled(m_deviceProxy->isRgaConnected() || m_deviceProxy->isHyvConnected());
    // These two need no instrument, only that no run is in progress; a file can thus be opened
    // while disconnected.
    enable({ui.actionOpen, ui.actionPreferences}, !isRunInProgress());
    enable({ui.actionLoadCfg, ui.menuRecentCfgs->menuAction()}, canLoadConfiguration());
}

// Peak tuning keeps its own entry and the filament, CEM, ionizer and leak rate entries enabled;
// the entry has to stay available so that the user can untick it. Only the other tunings and degas
// are withheld meanwhile.
void MainWindow::enableProbeEntries()
{
    MainWindowForm &ui = *m_ui;
    const bool ready = isRgaIdle();
    const bool tuningOff = !isPeakTuningOn();
    enable({ui.actionIonizerSettings, ui.actionPeakTuning, ui.actionToggleFilament, ui.actionToggleCem,
            ui.actionLeakRateTuning},
           ready);
    ui.actionSensitivityTuning->setEnabled(ready && tuningOff);
    // Degas has a further exclusion, isCis(), and CEM tuning a further requirement,
    // isCemInstalled(); both are asked at each update, so they follow the instrument connected at
    // the time.
    ui.actionDegas->setEnabled(ready && tuningOff && !m_deviceProxy->isCis());
    ui.actionCemTuning->setEnabled(ready && tuningOff && m_deviceProxy->isCemInstalled());
}

void MainWindow::enableEcuEntries()
{
    MainWindowForm &ui = *m_ui;
    // These need only an idle RGA of any series, whereas the two entries of the next statement
    // also need series 120.
    enable({ui.actionCalibrateDetector, ui.actionStatusRefresh, ui.actionReset}, isRgaIdle());
    enable({ui.actionCalibrateElectronics, ui.actionSetupIO}, canSetUpIO());
}

// Uses the same condition as canSetUpIO for the settings. The firmware update goes the other way:
// it is enabled only while no RGA is connected, so it is never available together with them.
void MainWindow::enableEcuAdvancedEntries()
{
    MainWindowForm &ui = *m_ui;
    const bool z20Ready = isRgaIdle() && m_deviceProxy->rgaSeries() == kSeriesZ20;
    enable({ui.actionAutoScanOffset, ui.actionDetectorAutoCal, ui.actionSetupServiceLED,
            ui.actionEnableEventStatus, ui.actionResetHW},
           z20Ready);
    ui.actionUpdateFirmware->setEnabled(!m_deviceProxy->isRgaConnected());
}

void MainWindow::enableScanEntries()
{
    MainWindowForm &ui = *m_ui;
    const bool rgaReady = m_deviceProxy->isRgaConnected();
    const bool peakTab = hasPeakTab();
    // Needs only the connection, so it can be switched during a run as well. The schedule and
    // configuration entries also stay enabled during a run, and only a peak tab disables them.
    ui.actionstopOnErrors->setEnabled(rgaReady);
    enable({ui.actionSchedule, ui.actionConfiguration}, rgaReady && !peakTab);
    // The move submenu is disabled as a whole through its menu action, so its up and down entries
    // need no rule of their own here.
    enable({ui.actionInsertCfgBelow, ui.actionDuplicateCfg, ui.actionRemoveCfg, ui.menuMoveCfg->menuAction()},
           canEditSteps());
    ui.actionSetupSSReading->setEnabled(canSetUpAuxiliarySignals());
    // Needs no connection. While a run is in progress it is enabled only if a UDS dock already
    // exists: idle without a dock gives true, running without one false, running with one true. A
    // peak tab rules it out in each case.
    ui.actionSetupUds->setEnabled(!peakTab && (!isRunInProgress() || udsDock() != nullptr));
}

// Each entry combines the connection with a list of modes in which it must not be offered, and
// some with the state of one part. For example mode 1 with interlock 1 and turbo 2 enables Start,
// but neither Sleep nor Stop, because both of those exclude mode 1.
void MainWindow::enableHyvEntries()
{
    MainWindowForm &ui = *m_ui;
    const HyvReadings hyv = readHyv(*m_deviceProxy);
    const bool ready = m_deviceProxy->isHyvConnected();
    ui.actionStartHyv->setEnabled(ready && !isOneOf(hyv.mode, {3, 6, 10, 12}) && hyv.interlock == 1);
    ui.actionSleepHyv->setEnabled(ready && !isOneOf(hyv.mode, {1, 7, 8, 10, 12}) && isOneOf(hyv.turbo, {1, 2}));
    ui.actionStopHyv->setEnabled(ready && !isOneOf(hyv.mode, {1, 4}));
    // Mode 12 is deliberately absent from the excluded modes: setMenuHYV then words this entry as
    // turning the bake off, and the user must still be able to click it. The interlock must be 1
    // for that too.
    ui.actionBakeHyv->setEnabled(ready && !isOneOf(hyv.mode, {10, 11}) && !isOneOf(hyv.bake, {3, 4, 6, 7})
                                 && hyv.interlock == 1);
    // Of the heater states 0 to 9 only 0, 2 and 8 pass. State 2 has to, since it is the one in
    // which setMenuHYV offers to turn the heaters off.
    ui.actionToggleHyvSampleHeaters->setEnabled(ready && !isOneOf(hyv.mode, {3, 4, 7, 11, 12})
                                                && !isOneOf(hyv.heater, {1, 3, 4, 5, 6, 7, 9}) && !hyv.noSampleTemps);
    ui.actionBakeSettings->setEnabled(ready);
    // The settings stay open in any mode or heater state, but not when both sensors are missing.
    ui.actionSampleHeaterSettings->setEnabled(ready && !hyv.noSampleTemps);
    enable({ui.actionReadHyvMeas, ui.actionEnableAutoVentValve, ui.actionEnableAutoSampleValve,
            ui.actionRefreshHyvStatus},
           ready);
}

void MainWindow::enableUtilitiesEntries()
{
    MainWindowForm &ui = *m_ui;
    const bool rgaReady = m_deviceProxy->isRgaConnected();
    // Pressure reduction can be changed only between runs, while the alarm below needs just the
    // connection and can be switched during one.
    enable({ui.actionEnablePressureReduction, ui.actionPressureReductionSettings}, isRgaIdle());
    ui.actionEnableAudibleAlarm->setEnabled(rgaReady);
    ui.actionNetworkSetup->setEnabled(canSetUpRgaEthernet());
    // One link of either kind is enough for the terminal.
    ui.actionTerminal->setEnabled(m_deviceProxy->isHyvConnected() || rgaReady);
}

// ---------------------------------------------------------------- refresh when a menu opens

void MainWindow::setMenuFile()
{
    MainWindowForm &ui = *m_ui;
    const bool hyv = ArgvParser::isHyv();
    // The device name follows the mode the program was started in, not what is connected at the
    // moment.
    const QString device = hyv ? tr("HYV") : QStringLiteral("RGA");
    ui.actionConnect->setText(tr("Connect ") + device + QStringLiteral("..."));
    ui.actionDisconnect->setText(tr("Disconnect ") + device);
    if (hyv)
        ui.menuEcholab->menuAction()->setVisible(false);
    enableFileEntries();
}

// Only the enabled states are refreshed. The filament and CEM wording is kept current by
// setFilamentMenuItemName and setCemMenuItemName.
void MainWindow::setMenuProbe()
{
    enableProbeEntries();
}

void MainWindow::setMenuECU()
{
    MainWindowForm &ui = *m_ui;
    enableEcuEntries();
    // On any series other than 120 the suffix tells the user why the entry is disabled. The full
    // text is built anew on each opening, so the suffix neither piles up nor remains after an
    // instrument of series 120 is connected.
    const QString suffix = m_deviceProxy->rgaSeries() == kSeriesZ20 ? QString()
                                                                     : QStringLiteral(" (MSQ120 Series Only)");
    ui.actionSetupIO->setText(tr("Set Up I/&O...") + suffix);
    ui.menuEcuAdvanced->setTitle(tr("Advanced") + suffix);
}

void MainWindow::setMenuECUAdvanced()
{
    MainWindowForm &ui = *m_ui;
    enableEcuAdvancedEntries();
    // Gives null both without a parameter set and for another kind of instrument; the two ticks
    // below are then cleared instead of keeping those of an earlier instrument.
    const auto *params = dynamic_cast<const RgaZ20Params *>(m_deviceProxy->rgaParams());
    {
        // Showing the state must not send it back to the instrument.
        const QSignalBlocker offset(ui.actionAutoScanOffset);
        const QSignalBlocker autoCal(ui.actionDetectorAutoCal);
        ui.actionAutoScanOffset->setChecked(params && params->autoScanOffset() == 1);
        ui.actionDetectorAutoCal->setChecked(params && params->isElectrometerAutoCalEnabled());
    }
    // Visibility depends on how the program was launched, the enabled state on the connection;
    // both must allow the entry before it can be used.
    ui.actionUpdateFirmware->setVisible((launchMode == AdvancedLaunch || launchMode == DevLaunch)
                                        && !ArgvParser::isHyv());
}

void MainWindow::setMenuScan()
{
    enableScanEntries();
}

// Refreshes states first, then visibility, wording and ticks. The analyzer is read again after
// enableHyvEntries, because that function keeps its own snapshot.
void MainWindow::setMenuHYV()
{
    MainWindowForm &ui = *m_ui;
    enableHyvEntries();
    const bool ready = m_deviceProxy->isHyvConnected();
    const int family = m_deviceProxy->hyvModelType();
    const HyvParams *params = m_deviceProxy->hyvParams();
    const HyvReadings hyv = readHyv(*m_deviceProxy);

    // Family 40 shows no bake or sample heater entries; their texts are then left alone, as nobody
    // sees them.
    const bool heaters = family != kModelFamilyLt;
    for (QAction *action : {ui.actionBakeHyv, ui.actionToggleHyvSampleHeaters, ui.actionBakeSettings,
                            ui.actionSampleHeaterSettings})
        action->setVisible(heaters);
    if (heaters) {
        // The wording offers the opposite of the present state: only mode 12 reads as baking, so
        // in any other mode the entry offers to turn the bake on. The heaters below work the same
        // way with state 2.
        if (hyv.mode == 12)
            setTexts(ui.actionBakeHyv, tr("Turn Off System Bake"), QStringLiteral(":/images/heating-off.png"));
        else
            setTexts(ui.actionBakeHyv, tr("Turn On System Bake"), QStringLiteral(":/images/heating-on.png"));
        if (hyv.heater == 2)
            setTexts(ui.actionToggleHyvSampleHeaters, tr("Turn Off Sample Heaters"),
                     QStringLiteral(":/images/hi-heating-off.png"));
        else
            setTexts(ui.actionToggleHyvSampleHeaters, tr("Turn On Sample Heaters"),
                     QStringLiteral(":/images/hi-heating-on.png"));
    }

    // These checks run their toggled slots, which send the state to the
    // analyzer: they are set only here, as the user opens the menu.
    ui.actionReadHyvMeas->setChecked(m_hyvPlotDock && m_hyvPlotDock->isReadMeasChecked());
    // Without a parameter set the tick stays as it was. Clearing it would run the toggled slot and
    // send a state nobody chose.
    if (params)
        ui.actionEnableAutoVentValve->setChecked(params->autoVentValve() == 1);
    // Families 10 and 40 show this entry. So family 10 has it beside the heater entries, family 40
    // has it without them, and another family has the heaters only.
    const bool sampleValve = family == 10 || family == kModelFamilyLt;
    ui.actionEnableAutoSampleValve->setVisible(sampleValve);
    if (sampleValve && params)
        ui.actionEnableAutoSampleValve->setChecked(params->autoSampleValve() == 1);

    // The Ethernet setup shows only while the analyzer is connected over a serial line. The record
    // may be null, hence the check before its type is read.
    const ConnectionTarget *link = m_connectionManager->connectionByKindAndId(SW::CommDevice_HYV, Connected);
    ui.actionSetupHyvEthernet->setVisible(ready && link && link->type == ConnectionTarget::Serial);
}

// The entry names the panels it would show or hide, and its first name changes while a peak tab
// stands in for the scan settings.
void MainWindow::setMenuView()
{
    const QString verb = isTabWidgetVisible() ? tr("Hide") : tr("Show");
    const QString first = hasPeakTab() ? peakTuningTabTitle() : scanSettingsTabTitle();
    // The doubled ampersand shows as a single one in the menu; a lone one would be taken as the
    // mark of a shortcut letter.
    m_ui->actionToggleControlPanel->setText(verb + QStringLiteral(" %1 && %2 Panels").arg(first, statusTabTitle()));
    m_ui->actionShowHyv->setVisible(ArgvParser::isHyv());
}

void MainWindow::setMenuUtilities()
{
    MainWindowForm &ui = *m_ui;
    enableUtilitiesEntries();
    // Set without blocking: a check that differs runs its toggled slot.
    ui.actionEnablePressureReduction->setChecked(m_configurationManager->isPressureReductionEnabled());
    // Hidden in HYV mode whatever the connection; otherwise visible, and enabled by
    // canSetUpRgaEthernet.
    ui.actionNetworkSetup->setVisible(!ArgvParser::isHyv());
    const QString terminal = ArgvParser::isHyv() ? tr("RGA/HYV &Terminal (advanced mode)")
                                                 : tr("RGA &Terminal (advanced mode)");
    if (ui.actionTerminal->text() != terminal)
        ui.actionTerminal->setText(terminal);
}

void MainWindow::setMenuHelp()
{
    m_ui->actionAboutVapomon->setText(tr("About ") + applicationTitle());
}
