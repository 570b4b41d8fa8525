// The main window's reactions to the instrument: firmware check, status-read
// progress, tabs, the live configuration, the per-instrument emission
// current, the window title, the alarm sound and the filament-switch flag.
#include "MainWindow.h"

#include "MainWindowForm.h"
#include "PlainMessageBox.h"
#include "SideBar.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "core/LinkCodes.h"
#include "foundation/Alert.h"
#include "foundation/ArgvParser.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "foundation/SharedHelpers.h"
#include "instrument/InstrumentIdentity.h"
#include "prefalarms/AlarmPlayer.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"
#include "scan/StepConfig.h"
#include "statusio/StatusManager.h"
#include "foundation/SuiteFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Series Z20 firmware up to 1.99 is known to this program.
const int kFirstKnownFirmware = 256;
// 355 is 256 + 99, which matches 1.99 when the major number is counted in steps of 256. On that
// scale 2.0 would be 512 and lies above the limit.
const int kLastKnownFirmware = 355;

// Builds one settings key per instrument, so that the currents of two instruments do not overwrite
// each other: serial 123 gives "SN123/EmissionCurrent".
QString emissionCurrentKey(const QString &serial)
{
    return QStringLiteral("SN") + serial + QStringLiteral("/") + QStringLiteral("EmissionCurrent");
}

} // namespace

// Must run once, after the form and the managers used here exist. The connections are not marked
// unique, so a second call would make each slot run twice per signal.
void MainWindow::connectInstrumentReactions()
{
    connect(m_deviceProxy, &DeviceManager::rgaFullStatusReady, this, &MainWindow::onRgaFullStatusReady);
    connect(m_deviceProxy, &DeviceManager::hyvFullStatusReady, this, &MainWindow::onHyvFullStatusReady);
    connect(m_deviceProxy, &DeviceManager::rgaDeviceNameAvailable, this, &MainWindow::updateWindowTitle);
    connect(m_deviceProxy, &DeviceProxy::togglingFilament, this, &MainWindow::onTogglingFilament);
    connect(m_connectionManager, &ConnectionManager::rgaConnected, this, &MainWindow::onRgaConnected);
    connect(m_connectionManager, &ConnectionManager::rgaDisconnected, this, &MainWindow::onRgaDisconnected);
    connect(m_connectionManager, &ConnectionManager::hyvConnected, this, &MainWindow::onHyvConnected);
    connect(m_connectionManager, &ConnectionManager::hyvDisconnected, this, &MainWindow::onHyvDisconnected);
    connect(m_configurationManager, &ConfigurationManager::runEnded, this, &MainWindow::onRunEnded);
    connect(m_configurationManager, &ConfigurationManager::cfgUpdated, this, &MainWindow::onScanSettingsModified);
    connect(m_configurationManager, &ConfigurationManager::cfgInserted, this, &MainWindow::onScanSettingsModified);
    connect(m_configurationManager, &ConfigurationManager::cfgRemoved, this, &MainWindow::onScanSettingsModified);
    connect(m_configurationManager, &ConfigurationManager::cfgsSwapped, this, &MainWindow::onScanSettingsModified);
    // Peak tuning removes the file name from the title, whereas the four configuration signals
    // above only mark it as modified.
    connect(m_configurationManager, &ConfigurationManager::peakTuneCfgsUpdated, this,
            &MainWindow::clearConfigFileInWindowTitle);
    connect(m_scanDataManager, &ScanDataManager::fileDataAvailable, this, &MainWindow::enableOnlyStatusTab);
    connect(m_ui->actionEnableAudibleAlarm, &QAction::toggled, this, &MainWindow::setAlarmAudio);
    connect(m_configurationManager, &ConfigurationManager::preScanCheckRequested, this,
            &MainWindow::onPreScan);
    connect(m_preferences, &Preferences::alarmAudioFileChanged, this,
            &MainWindow::applyAlarmAudioFilePreferences);
    connect(m_ui->actionConfiguration, &QAction::triggered, this, &MainWindow::showConfigurationPanel);
    connect(m_ui->actionSchedule, &QAction::triggered, this, &MainWindow::showSchedulePanel);
}

// Prepares the window for a newly connected RGA: it checks the firmware, starts the wait for the
// status, opens the tabs and points the scan data back at the live configuration. The progress
// started here is ended by onRgaFullStatusReady.
void MainWindow::onRgaConnected()
{
    QString model;
    QString serial;
    QString version;
    parseRgaId(m_connectionManager->rgaId(), model, serial, version);
    // Matches a digit directly followed by 20 anywhere in the model, such as 120. Other models
    // skip the version check.
    if (model.contains(QRegularExpression(QStringLiteral("\\d20")))) {
        const int number = versionNumber(version);
        qDebug() << "Firmware version" << version << "hex" << QString::number(number, 16);
        if (number >= kFirstKnownFirmware && number > kLastKnownFirmware) {
            // The zero timer delays the warning until control is back in the event loop, so the
            // rest of this method runs first. The timer has no context object, so the QPointer is
            // what detects that the window was destroyed in between.
            QPointer<MainWindow> window(this);
            QTimer::singleShot(0, [window, version] {
                if (window)
                    Alert::warning(window, tr("Update Notification"),
                                   tr("Please update the software to work with this RGA (firmware version %1).")
                                       .arg(version));
            });
        }
    }

    // The dialog is shared with the HYV status read, so its timeout text is set before each start.
    m_progressDialog->showTimeoutMessage = true;
    m_progressDialog->timeoutMessage
        = tr("Failed to get full RGA status. Please check the connection and try again.");
    m_progressDialog->start(tr("Reading RGA status"), 20);
    updateWindowTitle();

    QTabWidget *tabs = m_ui->tabWidget;
    for (int i = 0; i < tabs->count(); ++i) {
        // The enabled state has to be tested before the line below enables the tab. A scan
        // settings tab that was disabled is brought to the front; one that was already enabled
        // leaves the user's current tab alone.
        if (tabs->tabText(i) == scanSettingsTabTitle() && !tabs->isTabEnabled(i))
            tabs->setCurrentIndex(i);
        tabs->setTabEnabled(i, true);
    }
    // The loop enabled the HYV tab as well, so with no HYV connected the user is moved off it if
    // it is the current one.
    if (!m_connectionManager->isHyvConnected() && tabs->tabText(tabs->currentIndex()) == hyvTabTitle())
        selectTab(scanSettingsTabTitle());

    m_scanDataManager->setAnalogInMaps(m_configurationManager->analogInVoltageMap(),
                                       m_configurationManager->analogInCurrentMap());
    const QList<BaseCfg *> *followed = m_scanDataManager->followedCfgs();
    const QList<BaseCfg *> &live = m_configurationManager->cfgs();
    // The lists count as the same when their first entries are the same object, not merely equal
    // in content. If either list is empty or missing, the scan data is linked again in the other
    // branch.
    if (followed && !followed->isEmpty() && !live.isEmpty() && followed->first() == live.first()) {
        m_scanDataManager->resetSteps();
    } else {
        // A shown data file had pointed the scan data at its own steps.
        m_scanDataManager->setFollowedCfgs(&m_configurationManager->cfgs());
        m_scanDataManager->setFollowedSchedule(m_configurationManager->schedule());
        // Comes last because the list and the schedule must both be in place before the scan data
        // is told of the change.
        m_scanDataManager->onCfgsUpdated();
    }
}

void MainWindow::onRgaDisconnected()
{
    updateWindowTitle();
    if (m_alarmPlayer)
        m_alarmPlayer->clearAlarms();
}

// Ends the wait begun in onRgaConnected. For one series it also settles the emission current for
// switching the filament on: a positive reading is applied and saved, otherwise the value last
// saved for this serial number is used.
void MainWindow::onRgaFullStatusReady()
{
    if (m_deviceProxy->rgaSeries() == SW::RgaSeries_V00) {
        const QString key = emissionCurrentKey(rgaSerialFromId(m_connectionManager->rgaId()));
        const double current = m_deviceProxy->electronEmissionCurrent();
        if (current > 0) {
            m_deviceProxy->setFilamentOnEmissionCurrent(current);
            // The device gets the full reading while the saved value is rounded to two decimals:
            // 1.23456 becomes 123.456, then 123, then 1.23.
            m_registryManager->setValue(key, std::round(current * 100.0) / 100.0);
        } else if (m_registryManager->contains(key)) {
            const double stored = m_registryManager->value(key).toDouble();
            // A saved value of zero, or text that does not convert to a number, is not passed on
            // to the device.
            if (stored > 0)
                m_deviceProxy->setFilamentOnEmissionCurrent(stored);
        }
    }
    m_progressDialog->stop();
    // Puts the general text back, so that a later user of the shared dialog does not report a
    // failed status read.
    m_progressDialog->timeoutMessage = tr("The request is timed out.");
}

// Stops a running scan before reporting, so that the run does not go on with an instrument whose
// ID differs from the original. The message box is modeless and does not hold up the caller.
void MainWindow::onRgaIdMismatched(const QString &id)
{
    if (m_deviceProxy->isRgaConnected() && isRunInProgress())
        m_configurationManager->stop();
    const QString message = tr("Current ID (%1) does not match the original (%2). Please reconnect and retry.")
                                .arg(id, m_deviceProxy->originalRgaId());
    // The record may be null; the log line then carries the message alone.
    const ConnectionTarget *record = m_connectionManager->connectionByKindAndId(1, 0);
    qCritical().noquote() << message << (record ? record->toString() : QString());
    Alert::showModeless(plainMessageBox(QMessageBox::Critical, this, tr("Error"), message));
}

void MainWindow::onHyvConnected()
{
    m_progressDialog->showTimeoutMessage = true;
    m_progressDialog->timeoutMessage
        = tr("Failed to get full HYV status. Please check the connection and try again.");
    m_progressDialog->start(tr("Reading HYV status"), 20);
    updateWindowTitle();
}

void MainWindow::onHyvDisconnected()
{
    updateWindowTitle();
}

void MainWindow::onHyvFullStatusReady()
{
    m_progressDialog->stop();
    m_progressDialog->timeoutMessage = tr("The request is timed out.");
}

// Drops the alarms of the finished run but keeps the player, which is stopped only by onPreScan.
void MainWindow::onRunEnded()
{
    if (m_alarmPlayer)
        m_alarmPlayer->clearAlarms();
}

void MainWindow::onScanSettingsModified()
{
    setConfigFileInWindowTitle(true);
}

// With a connection the title is built anew from the label and the application name, without a
// file part. Without one only the leading words are exchanged: "Connected to A - (x.cfg) - App"
// becomes "Disconnected from A - (x.cfg) - App", and a title lacking those words stays as it is.
void MainWindow::updateWindowTitle()
{
    const QString label = m_connectionManager->connectedLabel();
    QString title = windowTitle();
    if (label.isEmpty())
        title.replace(tr("Connected to"), tr("Disconnected from"));
    else
        title = tr("Connected to %1 - ").arg(label) + applicationTitle();
    setWindowTitle(title);
}

// Sets, replaces or removes the file part in front of the application name. With x.cfg, "Connected
// to A - App" becomes "Connected to A - (x.cfg) - App"; a further call with y.cfg exchanges only
// the part in brackets, and an empty name shrinks "- (x.cfg) -" back to "-".
void MainWindow::setConfigFileInWindowTitle(const QString &fileName)
{
    QString title = windowTitle();
    const QString app = applicationTitle();
    // The application name is escaped so that characters such as a dot or a bracket in it are
    // matched literally.
    const QRegularExpression part(QStringLiteral(" (- \\(.+\\) -) ") + QRegularExpression::escape(app),
                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = part.match(title);
    const QString present = match.hasMatch() ? match.captured(1) : QString();
    if (fileName.isEmpty()) {
        if (!present.isEmpty())
            title.replace(present, QStringLiteral("-"));
    } else if (present.isEmpty()) {
        title.replace(app, QStringLiteral("(%1) - %2").arg(fileName, app));
    } else {
        title.replace(present, QStringLiteral("- (%1) -").arg(fileName));
    }
    setWindowTitle(title);
}

// Marks the shown file as modified by a leading star: (x.cfg) becomes (*x.cfg). A name that
// already has the star is left alone, so repeated edits add just one, and a title without a file
// part does not change. Passing false does not remove the star.
void MainWindow::setConfigFileInWindowTitle(bool modified)
{
    if (!modified)
        return;
    QString title = windowTitle();
    const QRegularExpression part(QStringLiteral(" (- \\((.+)\\) -) ")
                                      + QRegularExpression::escape(applicationTitle()),
                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = part.match(title);
    const QString name = match.hasMatch() ? match.captured(2) : QString();
    if (name.isEmpty() || name.startsWith(QLatin1Char('*')))
        return;
    title.replace(name, QStringLiteral("*") + name);
    setWindowTitle(title);
}

void MainWindow::clearConfigFileInWindowTitle()
{
    // The QString is spelled out to choose the file name overload. A bare string literal would
    // convert to bool and call the other one.
    setConfigFileInWindowTitle(QString());
}

// Adds advice to an error text for status codes that have some. Each hint needs both its bit and
// its register mask to match, so bit 0x10 with register 0x40 adds the first hint, while bit 0x10
// with register 0x08 adds none. Text already present is kept.
void MainWindow::appendErrorHints(uint code, QString &text)
{
    uint bit = 0;
    int registers = 0;
    splitStatusCode(code, bit, registers);
    if ((bit & 0x10) && (registers & 0x40))
        text += tr("Probe_HV_Disabled indicates that the RGA has detected the HV Enable pin on the back panel of "
                   "the instrument is below the threshold voltage and has disabled the high voltage components "
                   "inside the instrument. See the hardware manual for more information.");
    if ((bit & 0x20) && (registers & 0x08))
        text += tr("Detector_Latchup error normally can be corrected by power cycling the RGA instrument. See the "
                   "hardware manual for more information.");
    if ((bit & 0x200) && (registers & 0x04))
        text += tr("This error can be bypassed using INTERLOCK:PIRANI commands. See the hardware manual for "
                   "troubleshooting guidelines.");
}

// Keeps the flag set while the filament is switching. The end signal clears it at once; if that
// signal does not come, the timer clears it after 30 seconds.
void MainWindow::onTogglingFilament(bool on)
{
    m_filamentToggling = on;
    if (!on)
        return;
    // Created on first use and then reused, so its timeout is connected only once. The window is
    // its parent and deletes it.
    if (!m_filamentToggleTimer) {
        m_filamentToggleTimer = new QTimer(this);
        m_filamentToggleTimer->setSingleShot(true);
        m_filamentToggleTimer->setInterval(30000);
        connect(m_filamentToggleTimer, &QTimer::timeout, this, [this] { m_filamentToggling = false; });
    }
    // Starting a running timer begins the 30 seconds again, so a time left over from an earlier
    // switch cannot cut the new one short.
    m_filamentToggleTimer->start();
}

namespace {
// A relative sound file is one the suite ships.
QString alarmAudioPath(const QString &waveFile)
{
    return SuiteFiles::dataFile(waveFile);
}
} // namespace

// Decides before a scan whether alarm sound is needed: one pressure-versus-time step among the
// configurations is enough to start the player. With no such step, or with an empty list, a player
// that exists is stopped.
void MainWindow::onPreScan()
{
    const QList<BaseCfg *> &cfgs = m_configurationManager->cfgs();
    const bool pvst = std::any_of(cfgs.begin(), cfgs.end(), [](const BaseCfg *cfg) {
        return cfg->mode() == ScanMode_PressureVsTime;
    });
    if (pvst)
        startAlarmPlayer();
    else if (m_alarmPlayer)
        m_alarmPlayer->stop();
}

// A missing file is logged and the current player keeps its present sound. With no player there is
// nothing to update, because startAlarmPlayer reads the file from the preferences.
void MainWindow::applyAlarmAudioFilePreferences(const QString &waveFile)
{
    const QString path = alarmAudioPath(waveFile);
    if (!QFileInfo::exists(path))
        qCritical() << "Failed to find alarm audio file" << path;
    else if (m_alarmPlayer)
        m_alarmPlayer->setWaveFile(path);
}

void MainWindow::startAlarmPlayer()
{
    // An existing player is kept, so scans that follow one another do not create a second one.
    if (m_alarmPlayer)
        return;
    const QString path = alarmAudioPath(m_preferences->alarms.waveFile);
    if (!QFileInfo::exists(path)) {
        qCritical() << "Failed to find alarm audio file" << path;
        return;
    }
    m_alarmPlayer = new AlarmPlayer(path, 95);
    // The player receives the address of the member that points to it. Code here tests that member
    // for null before each use and should go on doing so.
    m_alarmPlayer->setOwnerSlot(&m_alarmPlayer);
    // The audible setting is applied before the player is handed to the pool, so it starts with
    // the user's choice in force.
    m_alarmPlayer->setEnabled(m_preferences->alarms.enableAudible);
    startOnGlobalPool(m_alarmPlayer);
}

// Switching the sound also clears the alarms when no run is in progress; during a run they are
// kept. The side bar icon follows the setting even when there is no player.
void MainWindow::setAlarmAudio(bool on)
{
    if (m_alarmPlayer) {
        m_alarmPlayer->setEnabled(on);
        if (!isRunInProgress())
            m_alarmPlayer->clearAlarms();
    }
    m_sideBar->setAlarmAudioIcon(on);
}

void MainWindow::showHyvWelcomeNote()
{
    const QString key = QStringLiteral("Notification/HideHyvNotesOnLaunch");
    // The note is skipped only if the key exists and is true; a missing or false value shows it.
    if (m_registryManager->contains(key) && m_registryManager->value(key).toBool())
        return;
    // While the instrument's status is read, the modal progress bar stands
    // over the note and holds it: the note waits for the bar.
    if (m_progressDialog->isRunning()) {
        // Runs the whole method again after half a second, and repeats this for as long as the
        // progress lasts. The window is the timer's context, so a pending retry is dropped if the
        // window is destroyed.
        QTimer::singleShot(500, this, &MainWindow::showHyvWelcomeNote);
        return;
    }
    // The check box gets the same key that is tested above, which links its choice to the next
    // launch.
    QMessageBox *note = Alert::createMessageBoxWithCheckBox(
        QMessageBox::Information, this, tr("Hyvmon -- An Extension of Vapomon"),
        tr("<big><b>Welcome to Hyvmon!<br><br>Hyvmon is a unique operating mode of Vapomon designed specifically "
           "to support HYV instruments.</big></b><br><br><b>Open menu Help > Quick Help to get familiar with "
           "the controls.</b>"),
        key, tr("Do not show this message again."), Qt::Unchecked, &MainWindow::rememberCheckBoxChoice);
    // Modal itself, it comes over the connect dialog that the start opened
    // and takes the clicks and keys first; the dialog waits until it is closed.
    note->setWindowModality(Qt::ApplicationModal);
    // Has to follow the modality call, since Qt does not apply a modality change to a window
    // already visible. It returns at once, without waiting for the note to be closed.
    note->show();
}
