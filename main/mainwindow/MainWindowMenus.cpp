// The menus: what each entry starts and how each menu recomputes its entries
// when it is about to be shown. Nothing here follows the instrument live.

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
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

constexpr int kSeriesZ20 = 120;
constexpr int kModelFamilyLt = 40;
constexpr int kNoSensor = 255;

void enable(std::initializer_list<QAction *> actions, bool enabled)
{
    for (QAction *action : actions)
        action->setEnabled(enabled);
}

void setTexts(QAction *action, const QString &text, const QString &icon)
{
    action->setText(text);
    action->setIconText(text);
    action->setToolTip(text);
    action->setStatusTip(text);
    action->setIcon(QIcon(icon));
}

} // namespace

void MainWindow::makeMenuConnections()
{
    MainWindowForm &ui = *m_ui;
    connect(ui.menuFile, &QMenu::aboutToShow, this, &MainWindow::setMenuFile);
    connect(ui.menuProbe, &QMenu::aboutToShow, this, &MainWindow::setMenuProbe);
    connect(ui.menuECU, &QMenu::aboutToShow, this, &MainWindow::setMenuECU);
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

void MainWindow::addSubMenu(int index, QMenu *menu)
{
    QMenu *const mains[] = {m_ui->menuFile,      m_ui->menuScan,  m_ui->menuView, m_ui->menuUtililies,
                            m_ui->menuProbe,     m_ui->menuECU,   m_ui->menuHYV};
    if (!menu || index < 0 || index >= int(std::size(mains)) || !mains[index])
        return;
    mains[index]->addMenu(menu);
}

void MainWindow::setFilamentMenuItemName(double emissionCurrent)
{
    m_ui->actionToggleFilament->setText(emissionCurrent >= m_deviceProxy->activeMinEmissionCurrent()
                                            ? tr("Turn Off &Filament")
                                            : tr("Turn On &Filament"));
}

void MainWindow::setCemMenuItemName(int cemVoltage)
{
    m_ui->actionToggleCem->setText(cemVoltage < m_deviceProxy->activeMinCemVoltage() ? tr("Turn On CE&M")
                                                                                       : tr("Turn Off CE&M"));
}

void MainWindow::onSideBarButtonChanged(int buttonId, QIcon icon, QString buttonText)
{
    QAction *const runActions[] = {m_ui->actionRun, m_ui->actionRunOnce, m_ui->actionStopScan,
                                   m_ui->actionEndScan};
    if (buttonId < 0 || buttonId > 3)
        return;
    runActions[buttonId]->setIcon(icon);
    if (!buttonText.isEmpty())
        runActions[buttonId]->setText(buttonText);
}

void MainWindow::onSideBarButtonStateChanged(int buttonId, bool enabled)
{
    QAction *const runActions[] = {m_ui->actionRun, m_ui->actionRunOnce, m_ui->actionStopScan,
                                   m_ui->actionEndScan};
    if (buttonId >= 0 && buttonId <= 3)
        runActions[buttonId]->setEnabled(enabled);
    else if (buttonId == 4)
        m_ui->actionEnableAudibleAlarm->setChecked(enabled);
}

void MainWindow::setMenuFile()
{
    MainWindowForm &ui = *m_ui;
    const bool hyv = ArgvParser::isHyv();
    const QString device = hyv ? tr("HYV") : QStringLiteral("RGA");
    ui.actionConnect->setText(tr("Connect ") + device + QStringLiteral("..."));
    ui.actionDisconnect->setText(tr("Disconnect ") + device);
    if (hyv)
        ui.menuEcholab->menuAction()->setVisible(false);
    const bool running = isRunInProgress();
    const bool rgaReady = m_deviceProxy->isRgaConnected();
    ui.actionDisconnect->setEnabled(rgaReady || m_deviceProxy->isHyvConnected());
    enable({ui.actionOpen, ui.actionPreferences}, !running);
    const bool canLoad = rgaReady && !running && !ui.actionPeakTuning->isChecked();
    enable({ui.actionLoadCfg, ui.menuRecentCfgs->menuAction()}, canLoad);
}

void MainWindow::setMenuProbe()
{
    MainWindowForm &ui = *m_ui;
    const bool ready = m_deviceProxy->isRgaConnected() && !isRunInProgress();
    const bool tuningOff = !ui.actionPeakTuning->isChecked();
    enable({ui.actionIonizerSettings, ui.actionPeakTuning, ui.actionToggleFilament, ui.actionToggleCem,
            ui.actionLeakRateTuning},
           ready);
    ui.actionSensitivityTuning->setEnabled(ready && tuningOff);
    ui.actionDegas->setEnabled(ready && tuningOff && !m_deviceProxy->isCis());
    ui.actionCemTuning->setEnabled(ready && tuningOff && m_deviceProxy->isCemInstalled());
}

void MainWindow::setMenuECU()
{
    MainWindowForm &ui = *m_ui;
    const bool ready = m_deviceProxy->isRgaConnected() && !isRunInProgress();
    const bool z20 = m_deviceProxy->rgaSeries() == kSeriesZ20;
    enable({ui.actionCalibrateDetector, ui.actionStatusRefresh, ui.actionReset}, ready);
    enable({ui.actionCalibrateElectronics, ui.actionSetupIO}, ready && z20);
    const QString suffix = z20 ? QString() : QStringLiteral(" (MSQ120 Series Only)");
    ui.actionSetupIO->setText(tr("Set Up I/&O...") + suffix);
    ui.menuEcuAdvanced->setTitle(tr("Advanced") + suffix);
}

void MainWindow::setMenuECUAdvanced()
{
    MainWindowForm &ui = *m_ui;
    const bool rgaReady = m_deviceProxy->isRgaConnected();
    const bool z20Ready = rgaReady && !isRunInProgress() && m_deviceProxy->rgaSeries() == kSeriesZ20;
    const auto *params = dynamic_cast<const RgaZ20Params *>(m_deviceProxy->rgaParams());
    ui.actionAutoScanOffset->setEnabled(z20Ready);
    ui.actionDetectorAutoCal->setEnabled(z20Ready);
    {
        // Showing the state must not send it back to the instrument.
        const QSignalBlocker offset(ui.actionAutoScanOffset);
        const QSignalBlocker autoCal(ui.actionDetectorAutoCal);
        ui.actionAutoScanOffset->setChecked(params && params->autoScanOffset() == 1);
        ui.actionDetectorAutoCal->setChecked(params && params->isElectrometerAutoCalEnabled());
    }
    enable({ui.actionSetupServiceLED, ui.actionEnableEventStatus, ui.actionResetHW}, z20Ready);
    ui.actionUpdateFirmware->setEnabled(!rgaReady);
    ui.actionUpdateFirmware->setVisible((launchMode == AdvancedLaunch || launchMode == DevLaunch)
                                        && !ArgvParser::isHyv());
}

void MainWindow::setMenuScan()
{
    MainWindowForm &ui = *m_ui;
    const bool rgaReady = m_deviceProxy->isRgaConnected();
    const bool running = isRunInProgress();
    const bool peakTab = hasPeakTab();
    ui.actionstopOnErrors->setEnabled(rgaReady);
    enable({ui.actionSchedule, ui.actionConfiguration}, rgaReady && !peakTab);
    const bool onAccordion = ui.tabWidget->currentWidget() == m_configurationAccordion;
    const bool editable = rgaReady && !running && isTabWidgetVisible() && onAccordion
                          && m_configurationAccordion->currentTabTitle() != ConfigurationAccordion::scheduleTabTitle()
                          && !peakTab;
    enable({ui.actionInsertCfgBelow, ui.actionDuplicateCfg, ui.actionRemoveCfg, ui.menuMoveCfg->menuAction()},
           editable);
    ui.actionSetupSSReading->setEnabled(rgaReady && !peakTab && !running);
    const bool udsDockExists = udsDock() != nullptr;
    ui.actionSetupUds->setEnabled(!peakTab && (!running || udsDockExists));
}

void MainWindow::setMenuHYV()
{
    MainWindowForm &ui = *m_ui;
    const bool ready = m_deviceProxy->isHyvConnected();
    const int family = m_deviceProxy->hyvModelType();
    const HyvParams *params = m_deviceProxy->hyvParams();
    const int mode = params ? params->systemMode() : 1;
    const int interlock = params ? params->pressureInterlockState() : 0;
    const int turbo = params ? params->tpState() : 0;
    const int bake = params ? params->systemBakeState() : 0;
    const int heater = params ? params->heaterState() : 0;
    const int lineTemp = params ? params->sampleLineTemp() : -1;
    const int capillaryTemp = params ? params->capillaryTemp() : -1;
    const bool noSampleTemps = lineTemp == kNoSensor && capillaryTemp == kNoSensor;
    const auto in = [](int value, std::initializer_list<int> set) {
        return std::find(set.begin(), set.end(), value) != set.end();
    };

    ui.actionStartHyv->setEnabled(ready && !in(mode, {3, 6, 10, 12}) && interlock == 1);
    ui.actionSleepHyv->setEnabled(ready && !in(mode, {1, 7, 8, 10, 12}) && in(turbo, {1, 2}));
    ui.actionStopHyv->setEnabled(ready && !in(mode, {1, 4}));

    const bool heaters = family != kModelFamilyLt;
    for (QAction *action : {ui.actionBakeHyv, ui.actionToggleHyvSampleHeaters, ui.actionBakeSettings,
                            ui.actionSampleHeaterSettings})
        action->setVisible(heaters);
    if (heaters) {
        if (mode == 12)
            setTexts(ui.actionBakeHyv, tr("Turn Off System Bake"), QStringLiteral(":/images/heating-off.png"));
        else
            setTexts(ui.actionBakeHyv, tr("Turn On System Bake"), QStringLiteral(":/images/heating-on.png"));
        ui.actionBakeHyv->setEnabled(ready && !in(mode, {10, 11}) && !in(bake, {3, 4, 6, 7}) && interlock == 1);
        if (heater == 2)
            setTexts(ui.actionToggleHyvSampleHeaters, tr("Turn Off Sample Heaters"),
                     QStringLiteral(":/images/hi-heating-off.png"));
        else
            setTexts(ui.actionToggleHyvSampleHeaters, tr("Turn On Sample Heaters"),
                     QStringLiteral(":/images/hi-heating-on.png"));
        ui.actionToggleHyvSampleHeaters->setEnabled(ready && !in(mode, {3, 4, 7, 11, 12})
                                                    && !in(heater, {1, 3, 4, 5, 6, 7, 9}) && !noSampleTemps);
        ui.actionBakeSettings->setEnabled(ready);
        ui.actionSampleHeaterSettings->setEnabled(ready && !noSampleTemps);
    }

    ui.actionReadHyvMeas->setEnabled(ready);
    ui.actionReadHyvMeas->setChecked(m_hyvPlotDock && m_hyvPlotDock->isReadMeasChecked());
    ui.actionEnableAutoVentValve->setEnabled(ready);
    if (params)
        ui.actionEnableAutoVentValve->setChecked(params->autoVentValve() == 1);
    const bool sampleValve = family == 10 || family == kModelFamilyLt;
    ui.actionEnableAutoSampleValve->setVisible(sampleValve);
    ui.actionEnableAutoSampleValve->setEnabled(ready);
    if (sampleValve && params)
        ui.actionEnableAutoSampleValve->setChecked(params->autoSampleValve() == 1);

    const ConnectionTarget *link = m_connectionManager->connectionByKindAndId(SW::CommDevice_HYV, Connected);
    ui.actionSetupHyvEthernet->setVisible(ready && link && link->type == ConnectionTarget::Serial);
    ui.actionRefreshHyvStatus->setEnabled(ready);
}

void MainWindow::setMenuView()
{
    const QString verb = isTabWidgetVisible() ? tr("Hide") : tr("Show");
    const QString first = hasPeakTab() ? peakTuningTabTitle() : scanSettingsTabTitle();
    m_ui->actionToggleControlPanel->setText(verb + QStringLiteral(" %1 && %2 Panels").arg(first, statusTabTitle()));
    m_ui->actionShowHyv->setVisible(ArgvParser::isHyv());
}

void MainWindow::setMenuUtilities()
{
    MainWindowForm &ui = *m_ui;
    const bool rgaReady = m_deviceProxy->isRgaConnected();
    const bool running = isRunInProgress();
    ui.actionEnablePressureReduction->setChecked(m_configurationManager->isPressureReductionEnabled());
    enable({ui.actionEnablePressureReduction, ui.actionPressureReductionSettings}, rgaReady && !running);
    ui.actionEnableAudibleAlarm->setEnabled(rgaReady);
    ui.actionNetworkSetup->setVisible(!ArgvParser::isHyv());
    ui.actionNetworkSetup->setEnabled(!rgaReady);
    ui.actionTerminal->setEnabled(m_deviceProxy->isHyvConnected() || rgaReady);
    const QString terminal = ArgvParser::isHyv() ? tr("RGA/HYV &Terminal (advanced mode)")
                                                 : tr("RGA &Terminal (advanced mode)");
    if (ui.actionTerminal->text() != terminal)
        ui.actionTerminal->setText(terminal);
}

void MainWindow::setMenuHelp()
{
    m_ui->actionAboutVapomon->setText(tr("About ") + applicationTitle());
}
