// The run start checks and the execution of a run's steps.

#include "scan/ConfigurationManager.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/SharedHelpers.h"
#include "instrument/Device.h"
#include "instrument/DeviceParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaZ20Params.h"
#include "scan/PeakTuneCfg.h"
#include "scan/RunDataFile.h"
#include "scan/RunHooks.h"
#include "scan/Schedule.h"
#include "scan/StepLimits.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

enum : int {
    TotalPressureId = 1000,
    RtdId = 1100,
    GpioId = 1500,
};

enum : int { CheckMass = 1, CheckDetector = 2, CheckValidity = 4, CheckScripts = 8 };

// Keeps the user's last tick for turning the filament on, so that the next run's question opens
// with the same choice.
bool s_turnOnFilamentChoice = true;

// A scan step counts by its detector setting, a control step by whether its script turns the CEM
// on; any other class, or a null pointer, gives false.
bool usesCem(const BaseCfg *cfg)
{
    if (auto *scan = qobject_cast<const ScanCfg *>(cfg))
        return scan->detector() == 1;
    if (auto *control = qobject_cast<const ControlCfg *>(cfg))
        return control->turnsCemOn();
    return false;
}

// The result is false however the box is closed, so that a failed check can show its message and
// refuse the run in one return statement.
bool critical(QWidget *parent, const QString &title, const QString &text)
{
    Prompts::Confirmation box;
    box.icon = QMessageBox::Critical;
    box.title = title;
    box.text = text;
    Prompts::confirm(parent, box);
    return false;
}

// A warning with Continue, Cancel and a check box; false on Cancel.
bool askToContinue(QWidget *parent, const QString &title, const QString &text,
                   const QString &checkBoxText, bool &checked)
{
    Prompts::Confirmation box;
    box.title = title;
    box.text = text;
    box.acceptText = QObject::tr("Continue");
    box.checkBoxText = checkBoxText;
    box.checked = checked;
    const bool accepted = Prompts::confirm(parent, box);
    checked = box.checked;
    return accepted;
}

bool isPeakTuneCfg(const BaseCfg *cfg)
{
    return qobject_cast<const PeakTuneCfg *>(cfg) != nullptr;
}

// An id missing from the map counts as off.
bool optionOn(const QMap<int, int> &options, int id)
{
    return options.value(id, 0) != 0;
}

} // namespace

// The result is never below 1 ms, so a small scale cannot turn a polling pause into no pause: 100
// ms at a scale of 0.001 rounds to 0 and is raised to 1.
int ConfigurationManager::scaledMs(int milliseconds) const
{
    return std::max(1, int(std::lround(milliseconds * m_timeScale)));
}

// Without a registry nothing is stored and no change is announced.
void ConfigurationManager::setQueryOption(int signalId, int option)
{
    if (!m_registry)
        return;
    m_registry->setSsQueryOpt(signalId, option);
    Q_EMIT ssQueryOptsChanged();
}

// False means the user cancelled and the run must not start. The tick takes effect only together
// with Continue; it stores 0 for the signal, and the run then goes on without that query.
bool ConfigurationManager::offerToDisableQuery(int signalId, const QString &title,
                                               const QString &text, const QString &checkBoxText)
{
    bool disable = false;
    if (!askToContinue(parentWidget(), title, text, checkBoxText, disable))
        return false;
    if (disable)
        setQueryOption(signalId, 0);
    return true;
}

// ---------------------------------------------------------------- run start

bool ConfigurationManager::initiateRun()
{
    // Passed to the signal as a variable so that a directly connected slot can clear it before the
    // emit returns; the run then ends here without a message.
    bool continued = true;
    Q_EMIT fileSaveRequested(continued);
    if (!continued)
        return false;

    // Only the first problem found is reported: each later check runs while errMsg is still empty.
    QString errMsg;
    const QMap<int, int> options = ssQueryOpts();
    if (m_deviceProxy) {
        // The identity is requested ahead of validateCfgs, which takes the supported mass range
        // from rgaId(). The RTD status is requested only when its query is on, for checkRtdQuery
        // to read further down.
        m_deviceProxy->reqRgaId();
        if (optionOn(options, RtdId))
            m_deviceProxy->reqRtdStatus();
    }
    Q_EMIT preScanCheckRequested(errMsg);
    if (errMsg.isEmpty())
        errMsg = validateCfgs(m_cfgs, m_deviceProxy,
                              CheckMass | CheckDetector | CheckValidity | CheckScripts);
    if (errMsg.isEmpty() && m_deviceProxy && m_deviceProxy->rgaSeries() != SW::RgaSeries_Z20
        && m_schedule->mode() == ScheduleMode_HardwareTriggered)
        errMsg = tr("Hardware Triggered mode is not available for ") + m_deviceProxy->rgaId();
    // Each step has a slot in the data file's index; a file of more steps
    // could not be opened again.
    if (errMsg.isEmpty() && m_cfgs.size() > maxRunSteps)
        errMsg = tr("A run can hold at most %1 steps; this one has %2. Its data file could not be "
                    "opened again.")
                     .arg(maxRunSteps)
                     .arg(m_cfgs.size());
    if (!errMsg.isEmpty())
        return critical(parentWidget(), tr("Error"), errMsg);

    // The order matters to the user, since each check may open its own box and the first refusal
    // skips the rest. The filament comes first and may take several seconds to answer.
    if (!checkFilament() || !checkCemVoltage() || !checkBackgroundFiles())
        return false;
    if (m_cfgs.isEmpty())
        return false;

    // The first step in the list, even a disabled one, decides which questions follow. Peak tuning
    // skips them all, a leak test gets only the detector check, and other runs get the total
    // pressure, detector, GPIO and RTD checks in that order.
    const BaseCfg *first = m_cfgs.first();
    if (!isPeakTuneCfg(first)) {
        const bool leakTest = first->mode() == ScanMode_LeakTest;
        bool warned = false;
        if (!leakTest && !checkTotalPressureQuery(&warned))
            return false;
        // The total pressure warning already speaks of the CEM, so a user who has just answered it
        // is not asked about the detector as well.
        if ((leakTest || !warned) && !checkDetectorSettings())
            return false;
        if (!leakTest && (!checkGpioQuery() || !checkRtdQuery()))
            return false;
        // The options are read again instead of using the copy taken at the start, because the
        // questions above may just have set this one to 0.
        if (ssQueryOpts().value(TotalPressureId, 0) == 1 && m_deviceProxy)
            m_deviceProxy->enableTotalPressure(true);
    }

    m_schedule->setScanStartTime(QDateTime::currentDateTimeUtc());
    // Becomes the index of the first enabled step, while m_enabledStepCount becomes the length of
    // a cycle. With step 0 disabled and steps 1 and 2 enabled, the run starts at index 1 and a
    // cycle has 2 steps.
    m_currentStep = -1;
    m_enabledStepCount = 0;
    for (int i = 0; i < m_cfgs.size(); ++i) {
        BaseCfg *cfg = m_cfgs.at(i);
        cfg->reset();
        if (cfg->isDisabled())
            continue;
        if (m_currentStep < 0)
            m_currentStep = i;
        ++m_enabledStepCount;
    }
    // A negative value makes startScanStep send the first scan step's parameters with the forced
    // flag.
    m_lastSentStep = -1;
    // Zero tells onNextActionDue to start m_currentStep itself instead of moving on to the step
    // after it.
    m_stepsRun = 0;
    m_stepsDoneInCycle = 0;
    Q_EMIT runInitiated();
    qInfo().noquote() << "*********** Run started ***********";
    return true;
}

// Returns an empty string when all requested checks pass, otherwise one line or more for the user.
// Having no enabled step, or an ID without a known mass range, ends the check at once; the other
// failures are collected over the whole list and reported together. The checks argument is a sum
// of the Check flags.
QString ConfigurationManager::validateCfgs(const QList<BaseCfg *> &cfgs, DeviceProxy *proxy,
                                           int checks)
{
    bool anyEnabled = false;
    for (const BaseCfg *cfg : cfgs)
        anyEnabled = anyEnabled || !cfg->isDisabled();
    if (!anyEnabled)
        return tr("No scan steps available.");

    const QString id = proxy ? proxy->rgaId() : QString();
    const bool hasCem = proxy && proxy->isCemInstalled();
    const int massRange = massRangeFromRgaId(id);
    if (!isValidRgaId(id) || massRange < 0)
        return tr("Failed to get supported mass from ID %1.").arg(id);

    bool massFailed = false, detectorFailed = false, validityFailed = false, scriptFailed = false;
    bool unstorable = false;
    QStringList refusedLines;
    // Disabled steps are not skipped here, so a disabled step with a bad mass, detector or script
    // also stops the run.
    for (const BaseCfg *cfg : cfgs) {
        if (checks & CheckMass) {
            // A data file that held a mass beyond its own limit would be
            // refused when opened again.
            if (!cfg->fitsMaxMass(massRange))
                massFailed = true;
            else if (!StepLimits::holdsMasses(*cfg))
                unstorable = true;
        }
        if ((checks & CheckDetector) && !detectorFailed)
            detectorFailed = !cfg->fitsDetector(hasCem);
        if ((checks & CheckValidity) && !validityFailed) {
            if (auto *scan = qobject_cast<const ScanCfg *>(cfg))
                validityFailed = !scan->isValid();
        }
        // Every script is verified, so that the log names each bad line.
        if (checks & CheckScripts) {
            // The call stands to the left of the || on purpose: with scriptFailed first,
            // short-circuiting would skip every script after the first bad one, and its lines
            // would be missing from refusedLines.
            if (auto *control = qobject_cast<const ControlCfg *>(cfg))
                scriptFailed = !proxy->verifyControlScript(control->script(), &refusedLines)
                    || scriptFailed;
        }
    }
    QStringList texts;
    if (massFailed)
        texts << tr("Configured mass exceeds RGA's supported mass.");
    if (unstorable)
        texts << tr("Configured mass exceeds the %1 AMU a data file holds.")
                     .arg(StepLimits::highestMass);
    if (detectorFailed)
        texts << tr("Electron Multiplier (CEM) option is not installed.");
    if (validityFailed)
        texts << tr("Invalid mass setting. The Stop Mass must be greater than the Start Mass; "
                    "PvsT must have at least one gas.");
    if (scriptFailed) {
        texts << tr("Some commands in hardware control steps are not supported in this system. "
                    "See log file for more information (menu View > View Logs).");
        // The box names the lines too, so that the user need not search the log.
        constexpr int namedAtMost = 5;
        // With 8 refused lines the box names the first 5 and then says that there are 3 more.
        texts << refusedLines.mid(0, namedAtMost);
        if (refusedLines.size() > namedAtMost)
            texts << tr("… and %n more.", nullptr, int(refusedLines.size() - namedAtMost));
    }
    return texts.join(QStringLiteral("\r\n"));
}

// Judges the filament by its emission current: -1 or less means no status yet, at least the active
// minimum means on, and anything between means off. Returns true when the run may go on, which
// includes a filament left off by the user's choice or with the warning disabled.
bool ConfigurationManager::checkFilament()
{
    QWidget *window = Prompts::window();
    if (!window || !m_deviceProxy)
        return false;
    const double minimum = m_deviceProxy->activeMinEmissionCurrent();
    double current = m_deviceProxy->electronEmissionCurrent();
    QElapsedTimer clock;
    clock.start();
    const int limit = scaledMs(10000);
    // Polls every 100 ms for at most 10 s, both scaled, because the current may not have been
    // reported yet when the run is started.
    while (current <= -1.0 && clock.elapsed() < limit) {
        delay(qint64(scaledMs(100)), {});
        current = m_deviceProxy->electronEmissionCurrent();
    }
    if (current <= -1.0)
        return critical(parentWidget(), tr("Error"),
                        tr("Failed to get the filament status. Please toggle the filament and try "
                           "again."));
    // Over a serial port the filament is switched on again even though its current is already high
    // enough.
    if (current >= minimum) {
        if (m_deviceProxy->portType() == Device::SerialPortType)
            m_deviceProxy->setFilamentOn(true);
        return true;
    }
    // Without a registry or preferences the user is warned, as if the preference were set.
    const bool warn = !m_registry || !m_registry->preferences()
        || m_registry->preferences()->alert.warnIfFilamentOffWhenScan;
    if (!warn)
        return true;
    bool turnOn = s_turnOnFilamentChoice;
    if (!askToContinue(parentWidget(), tr("Filament Off"),
                       tr("The filament is off. Do you want to continue?"), tr("Turn On Filament"),
                       turnOn))
        return false;
    // Reached only after Continue, so cancelling leaves the remembered choice as it was.
    s_turnOnFilamentChoice = turnOn;
    if (!turnOn)
        return true;
    RunHooks::setFilamentOn(true);
    // Allows 100 polls of a scaled 100 ms, about 10 s at a scale of 1, for the current to reach
    // the minimum. On failure the run is refused with a log entry only, without a box.
    for (int i = 0; i < 100; ++i) {
        delay(qint64(scaledMs(100)), {});
        if (m_deviceProxy->electronEmissionCurrent() >= minimum)
            return true;
    }
    qCritical().noquote() << "Filament failed to power on";
    return false;
}

// The stored voltage matters only if some step uses the CEM; disabled steps count as well. A
// missing device passes here because checkFilament has already refused it.
bool ConfigurationManager::checkCemVoltage()
{
    bool needed = false;
    for (const BaseCfg *cfg : std::as_const(m_cfgs))
        needed = needed || usesCem(cfg);
    if (!needed || !m_deviceProxy
        || m_deviceProxy->cemStoredVoltage() >= m_deviceProxy->activeMinCemVoltage())
        return true;
    return critical(parentWidget(), tr("CEM Voltage Too Low"),
                    tr("CEM stored voltage is too low. CEM tuning must be performed before using "
                       "CEM."));
}

// Only enabled scan steps with background mode on are checked, each against its own file. The
// first mismatch ends the check, so the box names one file even if several are wrong.
bool ConfigurationManager::checkBackgroundFiles()
{
    for (const BaseCfg *cfg : std::as_const(m_cfgs)) {
        auto *scan = qobject_cast<const ScanCfg *>(cfg);
        if (!scan || scan->isDisabled() || !scan->isBgModeEnabled())
            continue;
        if (m_fileManager && RunDataFileReader::verifyBackgroundFile(scan->bgDataPath(), scan))
            continue;
        return critical(parentWidget(), tr("Error"),
                        tr("Failed to verify scan configuration and data from background data file "
                           "%1. Configuration from file must match current configuration.")
                            .arg(scan->bgDataPath()));
    }
    return true;
}

// Asks when the total pressure query, which needs the CEM off, meets a cycle that begins with the
// CEM in use. The optional warned argument tells initiateRun that the question was raised,
// whatever the answer.
bool ConfigurationManager::checkTotalPressureQuery(bool *warned)
{
    if (warned)
        *warned = false;
    if (m_cfgs.isEmpty() || !optionOn(ssQueryOpts(), TotalPressureId))
        return true;
    bool cemUsed = false;
    for (const BaseCfg *cfg : std::as_const(m_cfgs)) {
        if (cfg->isDisabled())
            continue;
        // The first enabled measuring step settles the question, and later ones are not looked at:
        // detector 0 followed by detector 1 gives no warning. A control step ahead of it counts
        // only if it turns the CEM on; otherwise the search goes on.
        if (scanModes.contains(cfg->mode()) && qobject_cast<const ScanCfg *>(cfg)) {
            cemUsed = usesCem(cfg);
            break;
        }
        if (auto *control = qobject_cast<const ControlCfg *>(cfg);
            control && control->turnsCemOn()) {
            cemUsed = true;
            break;
        }
    }
    const bool warn = cemUsed && tpQueryWarningOnRun;
    if (warned)
        *warned = warn;
    if (!warn)
        return true;
    return offerToDisableQuery(
        TotalPressureId, tr("Attention"),
        tr("Total pressure query (at the beginning of each cycle) requires turning off CEM but the "
           "first scan step is configured to use CEM. This setup might result in toggling CEM "
           "frequently."),
        tr("Disable Total Pressure Query"));
}

// Compares each enabled measuring step with the present CEM state, where a missing device counts
// as CEM off. The user may continue despite differences; false is returned only on Cancel.
bool ConfigurationManager::checkDetectorSettings()
{
    if (m_cfgs.isEmpty())
        return true;
    const bool cemOff = !m_deviceProxy || !m_deviceProxy->isCemOn();
    int counted = 0;
    QList<int> positions;
    for (int i = 0; i < m_cfgs.size(); ++i) {
        auto *scan = qobject_cast<const ScanCfg *>(m_cfgs.at(i));
        if (!scan || scan->isDisabled() || !scanModes.contains(scan->mode()))
            continue;
        ++counted;
        // Detector 0 belongs with the CEM off and any other value with it on. With the CEM off, a
        // step with detector 1 compares false with true and is listed, by its position counted
        // from 1.
        if ((scan->detector() == 0) != cemOff)
            positions << i + 1;
    }
    if (counted == 0 || positions.isEmpty() || !detectorWarningOnRun)
        return true;
    // Names the differing steps only when the list has more than one: positions 2 and 4 give " of
    // step #2, #4".
    QString suffix;
    if (m_cfgs.size() > 1) {
        suffix = tr(" of step");
        for (int i = 0; i < positions.size(); ++i)
            suffix += QStringLiteral(" #%1%2")
                          .arg(positions.at(i))
                          .arg(i + 1 < positions.size() ? QStringLiteral(",") : QString());
    }
    bool dontShow = false;
    if (!askToContinue(parentWidget(), tr("Attention"),
                       tr("Detector settings%1 are different from the current CEM status. Please "
                          "make sure the detector settings are set as intended.")
                           .arg(suffix),
                       tr("Do not show this message again."), dontShow))
        return false;
    // Set only after Continue; ticking the box and then cancelling keeps the warning.
    if (dontShow)
        detectorWarningOnRun = false;
    return true;
}

// The question arises only on the Z20 series, with the query on and a GPIO direction of 1. All
// other cases pass, including parameters that are not of the Z20 type.
bool ConfigurationManager::checkGpioQuery()
{
    if (!m_registry || !m_deviceProxy || m_deviceProxy->rgaSeries() != SW::RgaSeries_Z20
        || !optionOn(ssQueryOpts(), GpioId))
        return true;
    auto *params = dynamic_cast<RgaZ20Params *>(m_deviceProxy->rgaParams());
    if (!params || params->gpioDirection() != 1)
        return true;
    return offerToDisableQuery(
        GpioId, tr("GPIO Input Query"),
        tr("GPIO Input query is enabled but GPIO is not configured as an input."),
        tr("Disable GPIO Input Query"));
}

bool ConfigurationManager::checkRtdQuery()
{
    if (!m_registry || !m_deviceProxy || m_deviceProxy->rgaSeries() != SW::RgaSeries_Z20
        || !optionOn(ssQueryOpts(), RtdId))
        return true;
    // States 1 to 4 pass without a question; any other value is shown to the user as the reason.
    const int status = m_deviceProxy->rtdStatus();
    if (status >= 1 && status <= 4)
        return true;
    return offerToDisableQuery(
        RtdId, tr("RTD Not Available"),
        tr("RTD query is enabled but RTD is not available. Reason: %1.").arg(rtdStateText(status)),
        tr("Disable RTD Query"));
}

// ---------------------------------------------------------------- step execution

void ConfigurationManager::onNextActionDue()
{
    // The call comes from a timer, so the run may have been stopped or paused since it was set; a
    // late call must not start a step.
    if (m_state != RunState::Running || m_cfgs.isEmpty())
        return;
    if (m_stepsRun != 0) {
        // At most once round the list: a list whose steps were all disabled
        // during the run has nothing left to start.
        int next = m_currentStep;
        bool found = false;
        // Going round the full length of the list brings the search back to the current step last,
        // so a run with a single enabled step finds that step again. With 3 steps, index 2 current
        // and step 0 disabled, it tries 0 and settles on 1.
        for (int tries = 0; tries < m_cfgs.size(); ++tries) {
            next = (next + 1) % m_cfgs.size();
            if (!m_cfgs.at(next)->isDisabled()) {
                found = true;
                break;
            }
        }
        if (!found) {
            abortRun(QStringLiteral("No enabled step left to run. Stop run."));
            return;
        }
        m_currentStep = next;
    }
    if (m_currentStep < 0 || m_currentStep >= m_cfgs.size()) {
        abortRun(QStringLiteral("No enabled step to run. Stop run."));
        return;
    }

    // stepFinished puts the count back to 0 after a cycle's last step, so 0 here means that this
    // step opens a new cycle. The old readings are cleared before the cycle is announced.
    if (m_stepsDoneInCycle == 0) {
        if (m_deviceProxy)
            m_deviceProxy->clearReadings();
        if (m_schedule->mode() == ScheduleMode_HardwareTriggered) {
            // Only the first enabled step can wait for the trigger. The flag is written in every
            // cycle, also when false, so that a step which waited in one cycle does not wait again
            // in a cycle without a trigger.
            for (BaseCfg *cfg : std::as_const(m_cfgs)) {
                if (!cfg->isDisabled()) {
                    cfg->setWaitsForTrigger(m_schedule->isTriggerCycle());
                    break;
                }
            }
        }
        m_schedule->onCycleStarted();
        Q_EMIT cycleStarted();
        qDebug().noquote() << "Cycle started";
    }

    Q_EMIT stepStarted(m_currentStep);
    qDebug().noquote() << "Step" << m_currentStep + 1 << "started";

    BaseCfg *cfg = m_cfgs.at(m_currentStep);
    const bool hwTriggered = cfg->waitsForTrigger();
    // Passed on for steps that do not wait for a trigger; the timeout is one hour in milliseconds.
    int triggerMode = 1;
    int timeoutMs = 3600000;
    if (hwTriggered) {
        triggerMode = m_schedule->hw_triggerMode();
        // Multiplied in 64 bits and then capped, because long timeouts overflow an int: 3,000,000
        // s would be 3,000,000,000 ms, above INT_MAX of 2,147,483,647.
        timeoutMs = int(std::min<qint64>(qint64(m_schedule->hwTimeoutSeconds()) * 1000, INT_MAX));
        showHwTriggerWaitDialog();
    }
    if (qobject_cast<ScanCfg *>(cfg))
        startScanStep(hwTriggered, triggerMode, timeoutMs);
    else if (qobject_cast<ControlCfg *>(cfg))
        startControlStep(hwTriggered, triggerMode, timeoutMs);
}

// Sends the step's parameters if needed, then starts the scan together with its status queries.
// The end of the scan comes back later through onScanFinished.
void ConfigurationManager::startScanStep(bool hwTriggered, int triggerMode, int timeoutMs)
{
    if (m_cfgs.isEmpty()) {
        qDebug().noquote() << "Configurations are empty. Nothing to send to RGA.";
        return;
    }
    if (m_currentStep < 0 || m_currentStep >= m_cfgs.size())
        return;
    BaseCfg *cfg = m_cfgs.at(m_currentStep);
    // Parameters go out only when the scan step differs from the last one sent, so a run that
    // repeats a single scan step sends them once. The first sending of a run is forced.
    if (m_currentStep != m_lastSentStep) {
        const bool forced = m_lastSentStep < 0;
        m_lastSentStep = m_currentStep;
        if (massRangeModes.contains(cfg->mode())) {
            if (auto *range = qobject_cast<MassRangeCfg *>(cfg))
                sendMassRangeParams(range, forced);
        } else if (multiMassModes.contains(cfg->mode())) {
            if (auto *multi = qobject_cast<MultiMassCfg *>(cfg))
                sendMultiMassParams(multi, forced);
        }
    }
    // Peak tuning and leak tests run with an empty set of requests, whatever queries the user has
    // enabled.
    QueryRequests requests;
    if (isPeakTuneCfg(cfg) || cfg->mode() == ScanMode_LeakTest)
        requests = QueryRequests::create();
    else
        requests = ssQueryRequests();
    const bool started = m_deviceProxy
        && m_deviceProxy->startScan(rgaActivityForCfgType(cfg->mode()), requests, hwTriggered,
                                    triggerMode, timeoutMs);
    // The next step is timed from stepFinished, so a scan that never started would leave the run
    // waiting for an end that does not come; it is aborted instead.
    if (!started)
        abortRun(QStringLiteral("Step %1 could not start: no RGA connected or the RGA is busy. "
                                "Stop run.")
                     .arg(m_currentStep + 1));
}

void ConfigurationManager::sendMassRangeParams(MassRangeCfg *cfg, bool forced)
{
    m_scanParams.startMass = cfg->startMass();
    m_scanParams.stopMass = cfg->stopMass();
    m_scanParams.stepsPerAmu = cfg->pointsPerAmu();
    m_scanParams.scanRate = cfg->scanRate();
    m_scanParams.detector = cfg->detector();
    qDebug().noquote() << "Scan parameters: mi =" << cfg->startMass() << ", mf =" << cfg->stopMass()
                       << ", sa =" << cfg->pointsPerAmu() << ", scanRate =" << cfg->scanRate()
                       << ", detector =" << ScanCfg::detectorNames().value(cfg->detector())
                       << ", forced RGA update =" << forced;
    if (m_deviceProxy)
        m_deviceProxy->applyScanParams(m_scanParams, forced);
}

// Rebuilds m_massScanParams from the enabled gases and passes its address to the device, which is
// why the list is a member and not a local. All gases share the step's detector but keep their own
// scan rates.
void ConfigurationManager::sendMultiMassParams(MultiMassCfg *cfg, bool forced)
{
    m_massScanParams.clear();
    const bool v00Model
        = cfg->rgaModel() == 100 || cfg->rgaModel() == 200 || cfg->rgaModel() == 300;
    for (const SingleMassCfg *gas : cfg->gases()) {
        // Skipped gases leave no gap, so positions in the sent list can differ from those in the
        // step: with the second of three gases disabled, the third is sent as the second.
        if (gas->isDisabled())
            continue;
        MassScanParams params;
        params.name = gas->name();
        params.mass = gas->mass();
        params.scanRate = gas->scanRate();
        // Models 100, 200 and 300 take a noise floor derived from the scan rate; for other models
        // -1 is sent.
        params.noiseFloor = v00Model ? noiseFloorFromScanRate(gas->scanRate()) : -1;
        params.detector = cfg->detector();
        m_massScanParams << params;
    }
    if (m_deviceProxy)
        m_deviceProxy->setCfgs(&m_massScanParams, forced);
}

// Maps every known query id to whether it is to run with this scan. Queries go out once per cycle,
// with its first measuring step, and only for options whose value is exactly 1.
QueryRequests ConfigurationManager::ssQueryRequests() const
{
    auto requests = QueryRequests::create();
    if (!m_registry)
        return requests;
    int firstMeasuring = -1;
    for (int i = 0; i < m_cfgs.size(); ++i) {
        const BaseCfg *cfg = m_cfgs.at(i);
        if (!cfg->isDisabled() && scanModes.contains(cfg->mode())) {
            firstMeasuring = i;
            break;
        }
    }
    // The count alone is not enough when a cycle opens with a control step: the first scan then
    // starts with one step already done. With a control step at 0 and scans at 1 and 2, step 1
    // carries the queries and step 2 does not.
    const bool cycleStart = m_stepsDoneInCycle == 0 || m_currentStep == firstMeasuring;
    const QMap<int, int> options = ssQueryOpts();
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        requests->insert(it.key(), it.value() == 1 && cycleStart);
    return requests;
}

// Turns the script into a list of commands and hands them to the device as one job; its end comes
// back through onHwControlFinished.
void ConfigurationManager::startControlStep(bool hwTriggered, int triggerMode, int timeoutMs)
{
    if (m_cfgs.isEmpty() || m_currentStep < 0 || m_currentStep >= m_cfgs.size())
        return;
    BaseCfg *cfg = m_cfgs.at(m_currentStep);
    auto *control = qobject_cast<ControlCfg *>(cfg);
    // Both the mode and the class must say hardware control. On a mismatch no command is sent and
    // the schedule is stopped.
    if (cfg->mode() != ScanMode_HardwareControl || !control) {
        qCritical().noquote() << "Unexpected" << cfg->modeName() << "step at index" << m_currentStep
                              << "Stop run.";
        RunHooks::setBusyCursor(true);
        m_schedule->stop();
        return;
    }
    m_controlCommands.clear();
    const QStringList lines = control->script().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Blank lines and lines starting with # are dropped after trimming, so an indented # also
        // marks a comment.
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            m_controlCommands << trimmed;
    }
    // The log gets each line as maskedLine returns it, while the device gets the commands
    // unchanged. New log output should use this list, not m_controlCommands.
    QStringList shown;
    for (const QString &line : std::as_const(m_controlCommands))
        shown << maskedLine(line);
    qDebug().noquote() << "Hw control parameters:"
                       << "Commands =" << shown.join(QLatin1Char(';')) << ", hwTriggered"
                       << hwTriggered;
    const bool started = m_deviceProxy
        && m_deviceProxy->startHardwareControl(m_controlCommands, hwTriggered, triggerMode,
                                               timeoutMs);
    if (!started)
        abortRun(QStringLiteral("Step %1 could not start: no RGA connected or the RGA is busy. "
                                "Stop run.")
                     .arg(m_currentStep + 1));
}

void ConfigurationManager::onScanFinished()
{
    stepFinished(true);
}

void ConfigurationManager::onHwControlFinished()
{
    stepFinished(false);
}

// Common end of both kinds of step: counts it, announces it, and then times either the end of the
// cycle or the next step. The flag only changes the timing and the order of the log lines.
void ConfigurationManager::stepFinished(bool scanStep)
{
    if (m_currentStep < 0)
        return;
    ++m_stepsRun;
    // Copied because a scan's end is announced later from the event loop, when m_currentStep may
    // have changed.
    const int index = m_currentStep;
    ++m_stepsDoneInCycle;
    // With 3 enabled steps the third finish makes 3 >= 3; the count returns to 0 and the next step
    // to start opens a new cycle.
    const bool cycleDone = m_stepsDoneInCycle >= quint32(m_enabledStepCount);
    if (cycleDone)
        m_stepsDoneInCycle = 0;
    const int delayMs = scanStep ? 2 : 1;
    // The cycle's end and the next step are timed from the step's announced end, so that the
    // step data hold the finished scan before a record is written or another scan begins,
    // however late the event loop comes back.
    const auto afterStepEnded = [this, scanStep, cycleDone, delayMs] {
        // After a cycle's last step only cycleEnded is sent, and no next step is timed here.
        // Within a cycle the next step is timed only while the run is still running, and
        // onNextActionDue checks the state again when the timer fires.
        if (cycleDone) {
            QTimer::singleShot(delayMs, this, [this, scanStep] {
                Q_EMIT cycleEnded();
                if (scanStep)
                    qDebug().noquote() << "Cycle ended";
            });
            if (!scanStep)
                qDebug().noquote() << "Cycle ended";
        } else if (m_state == RunState::Running) {
            QTimer::singleShot(delayMs, this, &ConfigurationManager::onNextActionDue);
        }
    };
    if (scanStep) {
        // The zero timer lets the handler that reported the end return to the event loop before
        // the step is announced. With this as context, the timer does nothing once the manager is
        // destroyed.
        QTimer::singleShot(0, this, [this, index, afterStepEnded] {
            qDebug().noquote() << "Step" << index + 1 << "ended";
            Q_EMIT stepEnded(index);
            afterStepEnded();
        });
    } else {
        Q_EMIT stepEnded(index);
        qDebug().noquote() << "Step" << index + 1 << "ended";
        afterStepEnded();
    }
}

void ConfigurationManager::onHwTriggerFired()
{
    hideWaitDialog();
    m_schedule->onTriggerFired();
}
