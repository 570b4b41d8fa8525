// The main window's instrument commands and tool dialogs: service
// procedures, set-up dialogs, status refresh and resets, switches that go
// straight to the instrument, pressure reduction, common gases and the alarm
// sound.
#include "MainWindow.h"

#include "AboutDialog.h"
#include "CheckUpdateDialog.h"
#include "MainWindowForm.h"
#include "SideBar.h"
#include "ToolDialogs.h"
#include "connections/ConnectionManager.h"
#include "connections/NetworkSetupDialog.h"
#include "core/AnalogInMap.h"
#include "foundation/Alert.h"
#include "foundation/AppLog.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SmallWidgets.h"
#include "prefalarms/PreferencesDialog.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "servicetools/RgaFwUpdateDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStatusBar>

#include <cmath>

namespace {

// The rgaSeries() value the commands below test for. It opens the electronics calibration and the
// reset to defaults, decides whether an accepted I/O set-up stores its analog input maps, and
// picks the command text quoted in the reset question.
constexpr int kSeriesZ20 = 120;

// A modal question with Ok and Cancel, Cancel the default; true for Ok.
bool askOkCancel(QWidget *parent, QMessageBox::Icon icon, const QString &objectName,
                 const QString &title, const QString &text)
{
    Prompts::Choice box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    // The order matters: defaultButton and the value choose() returns are both indexes into this
    // list, so Ok has to stay at 0 and Cancel at 1. Any answer but 0 counts as a refusal.
    box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    box.defaultButton = 1;
    box.objectName = objectName;
    return Prompts::choose(parent, box) == 0;
}

} // namespace

// Takes over ownership of the dialogs. A null pointer is ignored and the present set stays,
// because the slots below call through m_toolDialogs without testing it.
void MainWindow::setToolDialogs(std::unique_ptr<ToolDialogs> dialogs)
{
    if (dialogs)
        m_toolDialogs = std::move(dialogs);
}

// Wires the actions to their slots. A plain connect() adds a further connection each time it runs,
// so a second call would make one click run its slot twice.
void MainWindow::makeCommandConnections()
{
    MainWindowForm &ui = *m_ui;
    connect(ui.actionDegas, &QAction::triggered, this, &MainWindow::degas);
    connect(ui.actionCalibrateDetector, &QAction::triggered, this, &MainWindow::calibrateDetector);
    connect(ui.actionCemTuning, &QAction::triggered, this, &MainWindow::tuneCem);
    connect(ui.actionSensitivityTuning, &QAction::triggered, this, &MainWindow::tuneSensitivity);
    connect(ui.actionLeakRateTuning, &QAction::triggered, this, &MainWindow::tuneLeakRate);
    connect(ui.actionCalibrateElectronics, &QAction::triggered, this,
            &MainWindow::openElectronicsCalibration);
    connect(ui.actionIonizerSettings, &QAction::triggered, this, &MainWindow::openIonizerSettings);
    connect(ui.actionSetupIO, &QAction::triggered, this, &MainWindow::openIOSetup);
    connect(ui.actionSetupSSReading, &QAction::triggered, this, &MainWindow::openSSQuerySetup);
    connect(ui.actionSetupServiceLED, &QAction::triggered, this, &MainWindow::openServiceLEDSetup);
    connect(ui.actionEnableEventStatus, &QAction::triggered, this,
            &MainWindow::openEventEnableSetup);
    connect(ui.actionNetworkSetup, &QAction::triggered, this, &MainWindow::openRgaEthernetSetup);
    connect(ui.actionPreferences, &QAction::triggered, this, &MainWindow::openPreferences);
    connect(ui.actionLogFile, &QAction::triggered, this, &MainWindow::openLogFile);
    connect(ui.actionUpdateFirmware, &QAction::triggered, this, &MainWindow::updateRgaFirmware);
    connect(ui.actionStatusRefresh, &QAction::triggered, this, &MainWindow::refreshRgaStatus);
    connect(ui.actionReset, &QAction::triggered, this, &MainWindow::resetRgaComm);
    connect(ui.actionResetHW, &QAction::triggered, this, &MainWindow::resetRgaHw);
    // The switches use toggled(), which also fires when code changes the check mark, not just on a
    // click. Code that only wants to show a state has to block the action's signals, as
    // editPressureReductionSettings() does.
    connect(ui.actionAutoScanOffset, &QAction::toggled, this, &MainWindow::enableAutoScanOffset);
    connect(ui.actionDetectorAutoCal, &QAction::toggled, this, &MainWindow::enableDetectorAutoCal);
    connect(ui.actionstopOnErrors, &QAction::toggled, this, &MainWindow::setStopScanOnErrors);
    connect(ui.actionEnablePressureReduction, &QAction::toggled, this,
            &MainWindow::togglePressureReduction);
    connect(ui.actionPressureReductionSettings, &QAction::triggered, this,
            &MainWindow::editPressureReductionSettings);
    connect(ui.actionEditCommonGases, &QAction::triggered, this, &MainWindow::editCommonGases);
    connect(ui.actionQuickHelp, &QAction::triggered, this, &MainWindow::showQuickHelp);
    connect(ui.actionCheckUpdates, &QAction::triggered, this, [this] {
        CheckUpdateDialog dialog(this);
        Prompts::execDialog(&dialog);
    });
    connect(ui.actionAboutVapomon, &QAction::triggered, this, [this] {
        AboutDialog dialog(this);
        Prompts::execDialog(&dialog);
    });

    connect(ui.actionNewRga, &QAction::triggered, this, &MainWindow::startNewApp);
    connect(ui.actionStartEcholab, &QAction::triggered, this, &MainWindow::startEcholab);
    connect(ui.actionStopEcholab, &QAction::triggered, this, &MainWindow::stopEcholab);

    if (ArgvParser::isHyv()) {
        connect(ui.actionStartHyv, &QAction::triggered, this, &MainWindow::startHyv);
        connect(ui.actionStopHyv, &QAction::triggered, this, &MainWindow::stopHyv);
        connect(ui.actionSleepHyv, &QAction::triggered, this, &MainWindow::turnHyvIdle);
        connect(ui.actionBakeHyv, &QAction::triggered, this, &MainWindow::toggleHyvSystemBake);
        connect(ui.actionToggleHyvSampleHeaters, &QAction::triggered, this,
                &MainWindow::toggleHyvSampleHeaters);
        connect(ui.actionBakeSettings, &QAction::triggered, this, &MainWindow::openHyvBakeSettings);
        connect(ui.actionSampleHeaterSettings, &QAction::triggered, this,
                &MainWindow::openHyvHeaterSettings);
        connect(ui.actionRefreshHyvStatus, &QAction::triggered, this,
                &MainWindow::refreshHyvStatus);
        connect(ui.actionEnableAutoVentValve, &QAction::toggled, this,
                &MainWindow::enableAutoVentValve);
        connect(ui.actionEnableAutoSampleValve, &QAction::toggled, this,
                &MainWindow::enableAutoSampleValve);
        connect(ui.actionSetupHyvEthernet, &QAction::triggered, this,
                &MainWindow::openHyvEthernetSetup);
    }

    connect(m_deviceProxy, &DeviceManager::error, this, &MainWindow::onDeviceError);
    connect(m_deviceProxy, &DeviceProxy::scriptStalled, this, &MainWindow::onScriptStalled);
    connect(m_connectionManager, &ConnectionManager::error, this, &MainWindow::onConnectionError);
}

// Waits, then tests, so done() is first asked after one interval, even if the condition holds
// already. With 30 polls of 500 ms at a time scale of 1 it gives up after about 15 seconds. False
// means the condition was not seen; zero polls give false without asking.
bool MainWindow::pollUntil(const std::function<bool()> &done, int polls, int intervalMs)
{
    // The floor of 1 ms keeps a small time scale from rounding to no wait at all: a scale of
    // 0.0001 turns 500 ms into 0.05, which rounds to 0 and is raised to 1.
    const int interval = std::max(1, int(std::lround(intervalMs * m_commandTimeScale)));
    for (int i = 0; i < polls; ++i) {
        delay(interval);
        if (done())
            return true;
    }
    return false;
}

void MainWindow::degas()
{
    // The connection is tested first, so the mode is asked for only when an RGA is there. Any mode
    // but 0 refuses the procedure, as it does for the CEM tuning.
    if (!m_deviceProxy->isRgaConnected() || m_deviceProxy->rgaMode() != 0) {
        Alert::critical(this, tr("Error"), tr("RGA is not available for degassing."));
        return;
    }
    m_toolDialogs->degas(m_deviceProxy, this);
}

void MainWindow::calibrateDetector()
{
    m_toolDialogs->detectorCalibration(m_deviceProxy, 1, this);
}

void MainWindow::tuneCem()
{
    if (!m_deviceProxy->isRgaConnected() || m_deviceProxy->rgaMode() != 0) {
        Alert::critical(this, tr("Error"), tr("RGA is not available for CEM tuning."));
        return;
    }
    bool calibrate = true;
    if (m_toolDialogs->calibrationOption(tr("CEM Tuning"), calibrate, this) != QDialog::Accepted)
        return;
    // The calibration opens only if chosen, and leaving it unaccepted drops the tuning too. With
    // the option declined, the test stops at the flag and the tuning follows at once.
    if (calibrate
        && m_toolDialogs->detectorCalibration(m_deviceProxy, 0, this) != QDialog::Accepted)
        return;
    m_toolDialogs->cemTuning(m_deviceProxy, this);
}

// Brings the instrument to the state the tuning needs, CEM off and filament on, asking before each
// change, and then offers the same calibration choice as tuneCem(). A change already made stays in
// place when the user cancels at a later step.
void MainWindow::tuneSensitivity()
{
    const QString title = tr("Sensitivity Tuning");
    DeviceProxy *proxy = m_deviceProxy;
    if (proxy->cemVoltage() != 0) {
        if (!askOkCancel(this, QMessageBox::Question, QStringLiteral("CemOffQuestion"), title,
                         tr("The CEM must be turned off for this procedure. Do you want to turn "
                            "off the CEM and "
                            "continue?")))
            return;
        // This is a toggle, so it may run only after the voltage was seen to be other than 0. The
        // switch takes time, hence the polling until the voltage reads 0.
        m_sideBar->toggleCem();
        if (!pollUntil([proxy] { return proxy->cemVoltage() == 0; }, 30, 500)) {
            Alert::warning(this, tr("CEM"),
                           tr("It takes too long to turn off the CEM. Please retry later."));
            return;
        }
    }
    double current = proxy->electronEmissionCurrent();
    // A negative reading is not taken as a current: the proxy's filament-on value stands in for
    // it. A reading of -1 with a filament-on value of 1 passes without a question, while a reading
    // of exactly 0 leads to one.
    if (current < 0)
        current = proxy->filamentOnEmissionCurrent();
    if (current == 0) {
        if (!askOkCancel(this, QMessageBox::Question, QStringLiteral("FilamentOnQuestion"), title,
                         tr("The filament must be turned on for this procedure. Do you want to "
                            "turn on the filament "
                            "and continue?")))
            return;
        m_sideBar->toggleFilament();
        // Here only a reading above 0 ends the wait, so a negative one, which the check above
        // would replace, keeps the polling going until the time is up.
        if (!pollUntil([proxy] { return proxy->electronEmissionCurrent() > 0; }, 30, 500)) {
            Alert::warning(this, tr("Filament"),
                           tr("It takes too long to turn on the filament. Please retry later."));
            return;
        }
    }
    bool calibrate = true;
    if (m_toolDialogs->calibrationOption(title, calibrate, this) != QDialog::Accepted)
        return;
    if (calibrate
        && m_toolDialogs->detectorCalibration(m_deviceProxy, 0, this) != QDialog::Accepted)
        return;
    m_toolDialogs->sensitivityTuning(m_deviceProxy, this);
}

void MainWindow::tuneLeakRate()
{
    // Also reached from the run editor, whose hook triggers the same menu action.
    m_toolDialogs->leakRateTuning(m_deviceProxy, m_configurationManager, m_registryManager, this);
}


void MainWindow::openElectronicsCalibration()
{
    if (m_deviceProxy->isRgaConnected() && m_deviceProxy->rgaSeries() == kSeriesZ20)
        m_toolDialogs->electronicsCalibration(m_deviceProxy, this);
}

void MainWindow::openIonizerSettings()
{
    m_toolDialogs->ionizerSettings(m_deviceProxy, m_registryManager, m_deviceProxy->isCis(), this);
}

// Also reached from the mass tables, whose docks stay in reach during a run.
void MainWindow::openIOSetup()
{
    if (canSetUpIO())
        openIOSetupTab(1);
}

void MainWindow::openSSQuerySetup()
{
    // The same dialog as for openIOSetup(), opened at tab 0 instead of 1 and behind a different
    // check.
    if (canSetUpAuxiliarySignals())
        openIOSetupTab(0);
}

// Gives the dialog copies of the stored settings and writes them back only if it is accepted, so
// cancelling leaves the registry as it was.
void MainWindow::openIOSetupTab(int tab)
{
    QMap<int, int> options = m_registryManager->ssQueryOpts();
    AnalogInMap voltage(SW::Analog_V);
    AnalogInMap current(SW::Analog_I);
    if (m_registryManager->analogVinMap())
        voltage.copyFrom(*m_registryManager->analogVinMap());
    if (m_registryManager->analogIinMap())
        current.copyFrom(*m_registryManager->analogIinMap());
    if (m_toolDialogs->ioSetup(m_deviceProxy, options, voltage, current, tab, this)
        != QDialog::Accepted)
        return;
    m_registryManager->setSsQueryOpts(options);
    // The query options are stored for any instrument, the analog input maps only while a Z20 is
    // connected. The test follows the dialog, so it reflects the connection at that moment.
    if (m_deviceProxy->isRgaConnected() && m_deviceProxy->rgaSeries() == kSeriesZ20) {
        m_registryManager->setAnalogInMap(SW::Analog_V, &voltage);
        m_registryManager->setAnalogInMap(SW::Analog_I, &current);
    }
}

void MainWindow::openServiceLEDSetup()
{
    m_toolDialogs->serviceLedSetup(m_deviceProxy, this);
}

void MainWindow::openEventEnableSetup()
{
    // A copy, so that the dialog's edits can be compared with the last known values afterwards and
    // a cancel changes nothing.
    QList<int> values = eventEnableValues;
    if (m_toolDialogs->eventEnableSetup(m_deviceProxy, values, this) != QDialog::Accepted)
        return;
    // Only the registers that changed go to the instrument.
    for (int i = 0; i < eventEnableValues.size() && i < values.size(); ++i) {
        // With old values 0, 4, 8 and new ones 0, 5, 8 only index 1 is sent. The loop ends at the
        // shorter list, so extra entries in either are left alone.
        if (values.at(i) == eventEnableValues.at(i))
            continue;
        m_deviceProxy->setEventEnable(i, values.at(i));
        // Keeps the list in step with what was sent, as the next comparison is made against it.
        eventEnableValues[i] = values.at(i);
    }
}

void MainWindow::openRgaEthernetSetup()
{
    if (!canSetUpRgaEthernet())
        return;
    // The dialog is a child of the window, so it is deleted with the window if that goes while the
    // dialog runs. The QPointer then turns null and the delete below does nothing, where a plain
    // pointer would be freed twice.
    QPointer<NetworkSetupDialog> dialog = new NetworkSetupDialog(m_deviceProxy, this);
    // Queued: the connection dialog opens once this one has closed.
    connect(dialog, &NetworkSetupDialog::connectRgaRequested, this, &MainWindow::openConnections,
            Qt::QueuedConnection);
    Prompts::execDialog(dialog);
    delete dialog;
}

void MainWindow::openPreferences()
{
    QPointer<PreferencesDialog> dialog = new PreferencesDialog(m_registryManager, this);
    Prompts::execDialog(dialog);
    delete dialog;
}

void MainWindow::openLogFile()
{
    if (logFileName.isEmpty()) {
        Alert::critical(this, tr("Error"), tr("Failed to find the log file."));
        return;
    }
    Prompts::openLocalFile(this, logFileName, tr("View Logs"),
                           tr("No application is set up to open the log file %1.").arg(logFileName));
}

void MainWindow::updateRgaFirmware()
{
    RgaFwUpdateDialog dialog(this);
    Prompts::execDialog(&dialog);
}

void MainWindow::refreshRgaStatus()
{
    if (isRunInProgress())
        return;
    // One progress dialog serves the refresh and both resets, so each command sets the flag and
    // the text before start(); otherwise it would run with those of the command before it.
    m_progressDialog->showTimeoutMessage = true;
    m_progressDialog->timeoutMessage
        = tr("Failed to get full RGA status. Please check the connection and try again.");
    m_progressDialog->start(tr("Reading RGA status"), 20);
    m_deviceProxy->reqRgaFullStatus();
}

void MainWindow::resetRgaComm()
{
    const bool z20 = m_deviceProxy->isRgaConnected() && m_deviceProxy->rgaSeries() == kSeriesZ20;
    // Only the wording of the question. The sending is done by initialize(0) below, so the two
    // have to be kept in step. Without a connection the text is "IN0".
    const QString command = z20 ? QStringLiteral("INIT 0") : QStringLiteral("IN0");
    if (!askOkCancel(
            this, QMessageBox::Question, QStringLiteral("ResetCommBox"), tr("Reset"),
            tr("Do you want to reset RGA's communications? Command \"%1\" will be sent to the RGA.")
                .arg(command)))
        return;
    m_deviceProxy->initialize(0);
    m_progressDialog->showTimeoutMessage = false;
    m_progressDialog->timeoutMessage = tr("Reset RGA");
    m_progressDialog->start(tr("Resetting..."), 10);
    statusBar()->showMessage(tr("Resetting..."), 10000);
}

void MainWindow::resetRgaHw()
{
    if (!m_deviceProxy->isRgaConnected() || m_deviceProxy->rgaSeries() != kSeriesZ20)
        return;
    if (!askOkCancel(
            this, QMessageBox::Warning, QStringLiteral("ResetSettingsBox"), tr("Reset Settings"),
            tr("Do you want to reset RGA to default settings? This action cannot be undone.")))
        return;
    m_deviceProxy->resetRgaToDefaults();
    m_progressDialog->showTimeoutMessage = false;
    m_progressDialog->timeoutMessage = tr("Reset RGA Settings");
    m_progressDialog->start(tr("Resetting..."), 2);
    QProgressBar *bar = m_progressDialog->progressBar();
    // The predicate holds while the progress dialog runs and its bar is short of its maximum, with
    // 10000 ms as the limit. The refresh has to come after this wait, since it restarts the same
    // dialog with a different text and length.
    delay(10000,
          [this, bar] { return m_progressDialog->isRunning() && bar->value() < bar->maximum(); });
    refreshRgaStatus();
}

void MainWindow::enableAutoScanOffset(bool enabled)
{
    m_deviceProxy->setAutoScanOffsetEnabled(enabled ? 1 : 0);
}

void MainWindow::enableDetectorAutoCal(bool enabled)
{
    m_deviceProxy->setDetectorAutoCalEnabled(enabled);
}

void MainWindow::setStopScanOnErrors(bool on)
{
    // Read directly when a hardware-control step stalls, so a change made during a run counts for
    // the next stalled step.
    m_stopScanOnErrors = on;
    m_registryManager->setValue(QStringLiteral("Scan/StopScanOnErrors"), on);
    qInfo() << "Set StopScanOnErrors to" << on;
}

void MainWindow::togglePressureReduction(bool enabled)
{
    if (m_configurationManager)
        m_configurationManager->setPressureReductionEnabled(enabled);
}

void MainWindow::editPressureReductionSettings()
{
    bool enabled = m_configurationManager->isPressureReductionEnabled();
    double factor = m_configurationManager->pressureReductionFactor();
    if (m_toolDialogs->pressureReduction(enabled, factor, this) != QDialog::Accepted)
        return;
    {
        // The dialog's result is applied once below, not again by the toggle.
        const QSignalBlocker blocker(m_ui->actionEnablePressureReduction);
        // Only brings the check mark into line. The inner braces end the blocking here, so later
        // clicks reach togglePressureReduction() again.
        m_ui->actionEnablePressureReduction->setChecked(enabled);
    }
    m_configurationManager->setPressureReduction(enabled, factor);
}

void MainWindow::editCommonGases()
{
    QMap<double, QString> gases = *m_commonGases;
    if (m_toolDialogs->commonGases(gases, this) != QDialog::Accepted)
        return;
    *m_commonGases = gases;
    // Keys keep the full mass, so that 28.0 and 28.4 stay two entries.
    QVariantMap stored;
    // With the default of six significant digits, 28.00611 and 28.00614 would both become
    // "28.0061" and the second would overwrite the first. The shortest exact form keeps them apart
    // and still writes 28.0 as "28".
    for (auto it = gases.cbegin(); it != gases.cend(); ++it)
        stored.insert(QString::number(it.key(), 'g', QLocale::FloatingPointShortest), it.value());
    const QString key = QStringLiteral("MassLib/CommonGases");
    m_registryManager->setValue(key, stored);
    m_registryManager->saveValue(key);
    // Sent last, when both the table in memory and the stored one are new, so a receiver that
    // reads either gets the edited gases.
    Q_EMIT commonGasesUpdated();
}


void MainWindow::showQuickHelp()
{
    // Shown without blocking the window, so it lives on the heap: closing it deletes it, and the
    // window as parent deletes one still open. Each call opens another viewer.
    auto *viewer = new ImageViewer(ArgvParser::isHyv()
                                       ? QStringLiteral(":images/hyv-ui-controls-quick-view.png")
                                       : QStringLiteral(":images/ui-controls-quick-view.png"),
                                   this);
    viewer->setWindowTitle(tr("Quick Help"));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
}

