// The run side of the device facade: hardware-control scripts, scan starts,
// the hardware trigger, the readings before a step, the detector state and
// the stop.

#include "scan/DeviceProxy.h"

#include "foundation/ValueTexts.h"
#include "hyv/HyvDevice.h"
#include "hyv/HyvParams.h"
#include "instrument/DeviceParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaParams.h"
#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"
#include "scan/PollingWait.h"

#include <QDebug>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A prefix test that ignores case, so "IDLE 5", "idle 5" and "IDLE5" are all pauses. Callers read
// the seconds from position 4 on. They make this test before choosing a driver, so such a line is
// never sent to an instrument.
bool isIdleLine(const QString &line)
{
    return line.startsWith(QLatin1String("IDLE"), Qt::CaseInsensitive);
}

// Decided by the first letter alone, in either case. Verification and execution share this test,
// so both pick the same driver for a line while an HYV is connected.
bool isHyvLine(const QString &line)
{
    return line.startsWith(QLatin1Char('Z')) || line.startsWith(QLatin1Char('z'));
}

// A null request map and an id that is not in the map both count as not requested.
bool wants(const QueryRequests &requests, int id)
{
    return requests && requests->value(id, false);
}

// Takes a plain int so that it serves both m_rgaMode and the activity read back from a timer
// property.
bool isMultiMass(int activity)
{
    return activity == RgaDevice::PressureVsTime || activity == RgaDevice::LeakTest;
}

// A bound of a range as a script line writes it: the driver reads the
// number in the C form, whatever the user's locale.
QString boundText(double value)
{
    // Twelve significant digits without trailing zeros: 0.5 gives "0.5" and 250 gives "250".
    return QString::number(value, 'g', 12);
}

// What a numeric argument must be, with the bounds that are not open.
QString numberReason(const CmdInfo &info, bool wholeNumber)
{
    const QString kind = wholeNumber ? DeviceProxy::tr("a whole number")
                                     : DeviceProxy::tr("a number");
    // A bound at or beyond maxFloatBound counts as open and is left out of the text. With a
    // minimum of 0 and an open maximum the result reads "of at least 0".
    const bool low = info.minimum > -maxFloatBound;
    const bool high = info.maximum < maxFloatBound;
    if (low && high)
        return DeviceProxy::tr("Its value must be %1 from %2 to %3.")
            .arg(kind, boundText(info.minimum), boundText(info.maximum));
    if (low)
        return DeviceProxy::tr("Its value must be %1 of at least %2.")
            .arg(kind, boundText(info.minimum));
    if (high)
        return DeviceProxy::tr("Its value must be %1 of at most %2.")
            .arg(kind, boundText(info.maximum));
    return DeviceProxy::tr("Its value must be %1.").arg(kind);
}

// Why the driver refuses a line, told as what the line should hold.
// wholeNumbers: the driver reads an integer argument as a whole number (the
// series V00 driver reads every argument as a real number).
QString refusalReason(const CommandCheck &check, bool wholeNumbers)
{
    const CmdInfo &info = check.info;
    // Every verdict but BadSetArguments returns from this switch; only a setting with a bad
    // argument goes on to the argument types below.
    switch (check.verdict) {
    case CommandCheck::Accepted:
        return {};
    case CommandCheck::NotSupported:
        return DeviceProxy::tr("The instrument has no such command.");
    case CommandCheck::NotQueryable:
        return DeviceProxy::tr("The command cannot be queried.");
    case CommandCheck::NotSettable:
        return DeviceProxy::tr("The command can only be queried.");
    case CommandCheck::BadQueryArguments:
        return info.argumentType == CmdInfo::IndexAndValue
            ? DeviceProxy::tr("Its query needs an index.")
            : DeviceProxy::tr("Its query does not take that value.");
    case CommandCheck::BadSetArguments:
        break;
    }
    switch (info.argumentType) {
    case CmdInfo::Integer:
        return numberReason(info, wholeNumbers);
    case CmdInfo::Real:
        return numberReason(info, false);
    case CmdInfo::IndexAndValue:
        return DeviceProxy::tr("It needs at least two values separated by a comma.");
    case CmdInfo::Text:
        return DeviceProxy::tr("It needs a value.");
    case CmdInfo::None:
        return DeviceProxy::tr("It takes no value.");
    default:
        return DeviceProxy::tr("Its value is not accepted.");
    }
}

} // namespace

// ---------------------------------------------------------------- script verification

bool DeviceProxy::verifyControlScript(const QString &script, QStringList *refusals)
{
    // Checking goes on after a refused line, so one pass collects the refusals of the whole
    // script; a single one makes the result false.
    bool valid = true;
    const auto fail = [&valid, refusals](const QString &text) {
        qCritical().noquote() << text;
        if (refusals)
            refusals->append(text);
        valid = false;
    };
    // A line the driver would refuse, with why.
    const auto refused = [&fail](const QString &line, const char *model,
                                 const CommandCheck &check, bool wholeNumbers) {
        fail(QStringLiteral("Command %1 is not supported in this system. Check command syntax "
                            "and %2 model. %3")
                 .arg(line, QLatin1String(model), refusalReason(check, wholeNumbers)));
    };
    // Neither known to the table nor allowed as a query or a setting.
    const auto unknown = [](const CommandCheck &check) {
        // These verdicts are told before the restricted list is looked at, and argument faults
        // after it. A restricted command with a bad value is therefore reported as restricted.
        return check.verdict == CommandCheck::NotSupported
            || check.verdict == CommandCheck::NotQueryable
            || check.verdict == CommandCheck::NotSettable;
    };
    const QStringList parts = script.split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        const QString line = part.trimmed();
        // Blank lines and "#" lines are skipped here only. execHwControlCmds has no such test, so
        // the lines handed to a run must already be free of them.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // What the texts name: the line, a secret in it masked.
        const QString shown = maskedLine(line);
        if (isIdleLine(line)) {
            bool ok = false;
            // "IDLE 2.5" gives 2.5. A bare "IDLE" leaves an empty text, which is no number, and is
            // refused just as a negative pause is.
            const double seconds = line.mid(4).trimmed().toDouble(&ok);
            if (!ok || seconds < 0)
                fail(QStringLiteral("Invalid command ") + shown);
            continue;
        }
        // Each line is checked as its driver will send it: the command, its
        // argument's type and range, and its parts.
        if (isHyvLine(line)) {
            HyvDevice *hyv = hyvDriver();
            if (!hyv) {
                fail(QStringLiteral("HYV is not connected to run command ") + shown);
                continue;
            }
            const CommandCheck check = hyv->checkLine(line.toLatin1());
            if (unknown(check)) {
                refused(shown, "HYV", check, true);
                continue;
            }
            if (HyvDevice::restrictedCmds().contains(check.mnemonic)) {
                fail(QStringLiteral("Command %1 is restricted.").arg(shown));
                continue;
            }
            // Only a setting has a channel to check. Text that is no whole number reads as 0 and
            // fails the lower bound. Channel 12 passes on family 10, whose limit is 16, and fails
            // on family 80, whose limit is 8; for other families this test sets no upper limit.
            if (check.mnemonic == "ZCMI" && !check.isQuery) {
                const int channel = line.mid(4).trimmed().toInt();
                const int family = hyv->family();
                const bool inRange = channel >= 1 && !(family == 10 && channel > 16)
                    && !(family == 80 && channel > 8);
                if (!inRange) {
                    fail(QStringLiteral("Specified inlet channel is out of range in command: %1. "
                                        "Check the channel value and HYV model.")
                             .arg(shown));
                    continue;
                }
            }
            // Only argument faults are left at this point, since the unknown commands were told
            // above.
            if (!check.accepted())
                refused(shown, "HYV", check, true);
            continue;
        }
        if (!m_rga) {
            fail(QStringLiteral("RGA is not connected to run command ") + shown);
            continue;
        }
        const CommandCheck check = m_rga->checkLine(line.toLatin1());
        // Chooses the wording for an integer argument: "a whole number", or "a number" for series
        // V00.
        const bool wholeNumbers = rgaSeries() != SW::RgaSeries_V00;
        if (unknown(check)) {
            refused(shown, "RGA", check, wholeNumbers);
            continue;
        }
        if (m_rga->restrictedCmds().contains(check.mnemonic)) {
            fail(QStringLiteral("Command %1 is restricted.").arg(shown));
            continue;
        }
        RgaParams *p = params();
        // Applies to queries as well as settings. Without a parameter set the option cannot be
        // confirmed, so the line is refused then too.
        if ((check.mnemonic == "CEM:VOLT" || check.mnemonic == "hv") && !(p && p->cemOption())) {
            fail(QStringLiteral("Electron Multiplier (CEM) option is not installed. Command %1 is "
                                "invalid.")
                     .arg(shown));
            continue;
        }
        if (!check.accepted())
            refused(shown, "RGA", check, wholeNumbers);
    }
    return valid;
}

// ---------------------------------------------------------------- script execution

bool DeviceProxy::startHardwareControl(const QStringList &lines, bool hwTriggered,
                                       int triggerMode, int timeoutMs)
{
    if (!m_rga) {
        qCritical() << "RGA is not available.";
        return false;
    }
    // Both tests are needed: stopScans sets the mode to Idle at once, while the queue of the
    // stopped run may still be draining on its timer.
    if (m_rgaMode != RgaDevice::Idle || isStopping()) {
        qWarning() << "Attempting to start hardware control when RGA not idle. Action aborted.";
        return false;
    }
    // A new number makes the callbacks of earlier runs stale; they compare the number they
    // captured with m_run and give up.
    ++m_run;
    // Must be set before the first line runs, because execHwControlCmds returns at once in any
    // other mode.
    m_rgaMode = RgaDevice::HardwareControl;
    if (rgaSeries() == SW::RgaSeries_V00)
        m_rga->queryId();
    m_rga->queryStatus();
    // An expiry left over from an earlier trigger would otherwise be able to report a time-out in
    // this run.
    m_hwTriggerTimeoutTimer->stop();
    if (!hwTriggered) {
        runHwControlCmds(lines);
        return true;
    }
    armHwTrigger(RgaDevice::HardwareControl, {}, lines, triggerMode, timeoutMs);
    return true;
}

// Entered directly for an untriggered run and from onHwTriggerPollTimeout once the trigger has
// fired. The state of the last line has to be cleared before the first new one, since
// execHwControlCmds does nothing while m_waitingReplyCmd is set.
void DeviceProxy::runHwControlCmds(const QStringList &lines)
{
    forgetToldSilence();
    m_hwControlCmds = lines;
    m_waitingReplyCmd.clear();
    m_scriptLine.clear();
    m_scriptTicket = 0;
    m_scriptReplyTimer->stop();
    m_scriptStallReported = false;
    execHwControlCmds();
}

// The line is taken by value because callers pass m_scriptLine itself, which is cleared here
// before the text is used. The mode stays HardwareControl and the remaining lines stay in the
// list, so the run counts as busy until stopScans.
void DeviceProxy::reportStalledScript(QString line, const char *reason, const QString &why)
{
    // Nothing continues the script now: no reply, refusal or time-out of
    // this line is awaited any more.
    m_waitingReplyCmd.clear();
    m_scriptLine.clear();
    m_scriptTicket = 0;
    m_scriptReplyTimer->stop();
    if (m_scriptStallReported)
        return;
    // Set before the signals go out, so a run tells one stall at most. runHwControlCmds and
    // stopScans reset it.
    m_scriptStallReported = true;
    // Masked before the text reaches the log or a signal, as a line may hold a password.
    line = maskedLine(line);
    qCritical().noquote() << reason << line << why;
    emit scriptStalled(line, why);
    emit error(ScanError::ScriptStalled, line);
}

// Runs one line per call. The next call comes from processHwControlCmdReply when the pause is over
// or the driver has reported the line answered, so two lines are never in progress together.
void DeviceProxy::execHwControlCmds()
{
    if (m_rgaMode != RgaDevice::HardwareControl)
        return;
    qDebug() << "DeviceProxy::execHwControlCmds"
             << "m_waitingReplyCmd =" << m_waitingReplyCmd;
    if (!m_waitingReplyCmd.isEmpty())
        return;
    // The list is empty and no reply is awaited, so the script is done. The mode turns Idle before
    // the signal, which lets a directly connected slot start the next run.
    if (m_hwControlCmds.isEmpty()) {
        m_rgaMode = RgaDevice::Idle;
        emit hwControlFinished();
        return;
    }
    // Checked before each line, pauses included. The line is only looked at with first(), not
    // taken, so it stays at the head of the list.
    if (isRgaConnected() && rgaReportsError()) {
        // Paused with its lines kept until the run is stopped.
        reportStalledScript(m_hwControlCmds.first(),
                            "Script paused on an instrument error before command",
                            tr("The RGA reports an error, so the command was not sent."));
        return;
    }
    const QString line = m_hwControlCmds.takeFirst();
    if (isIdleLine(line)) {
        // This marker stands in for a reply key; onRgaIdleTimerTimeout passes the same word to end
        // the wait.
        m_waitingReplyCmd = "IDLE";
        bool ok = false;
        double seconds = line.mid(4).trimmed().toDouble(&ok);
        // An unchecked negative pause must not hold the script for ever.
        if (!ok || seconds < 0)
            seconds = 0;
        qDebug() << "IDLE for" << seconds << "seconds";
        // "IDLE 2.5" becomes 2500 ms before scaling. The reply timer is not started for a pause,
        // so a pause may last longer than the link's time-out.
        m_idleTimer->start(scaled(int(seconds * 1000)));
        return;
    }
    HyvDevice *hyv = hyvDriver();
    // Without a connected HYV a line beginning with Z goes on to the RGA branch, whereas
    // verifyControlScript refuses it.
    if (hyv && isHyvLine(line)) {
        m_waitingReplyCmd = line.left(4).toLatin1();
        awaitScriptReply(line);
        // The ticket is stored and the signal connected before the line is sent. An answer or
        // refusal that comes during the send then already finds the line it belongs to.
        awaitAnswerFrom(hyv, hyv->watchLine(line.toLatin1()));
        hyv->sendScriptCmd(line.toLatin1());
        return;
    }
    if (m_rga) {
        QByteArray mnemonic, argument;
        bool isQuery = false;
        m_rga->splitCommand(line.toLatin1(), mnemonic, argument, isQuery);
        m_waitingReplyCmd = mnemonic;
        awaitScriptReply(line);
        qDebug().noquote() << "Execute cmd:" << maskedLine(line);
        // Same order as for the HYV: watch first, queue second, so that no answer can slip past
        // between the two.
        awaitAnswerFrom(m_rga, m_rga->watchLine(line.toLatin1()));
        m_rga->queueCommand(line.toLatin1());
        return;
    }
    // Stopped here until the run is stopped.
    reportStalledScript(line, "No instruments to execute command",
                        tr("No instrument is connected to run it."));
}

void DeviceProxy::awaitScriptReply(const QString &line)
{
    // Kept as typed, since onScriptLineRefused compares the driver's text with it. A line counts
    // as awaiting its reply as long as this is not empty.
    m_scriptLine = line;
    m_scriptReplyTimer->start(commTimeout());
}

// The wait ends on the driver's word, not on a reply key: only the driver
// knows under which key, if any, the last reply to a line comes (the indexed
// key of a register, a status query after a setting, a read-back).
void DeviceProxy::awaitAnswerFrom(Device *driver, quint64 ticket)
{
    // 0 means that no answer is awaited. The connection outlives the line and is made anew for
    // each one; the unique type keeps it single, so a ticket is not delivered several times.
    m_scriptTicket = ticket;
    connect(driver, &Device::lineAnswered, this, &DeviceProxy::onScriptLineAnswered,
            Qt::UniqueConnection);
}

void DeviceProxy::onScriptLineAnswered(quint64 ticket)
{
    // A line of a script stopped or replaced meanwhile continues nothing.
    if (ticket == 0 || ticket != m_scriptTicket || m_rgaMode != RgaDevice::HardwareControl)
        return;
    // Cleared first, so the same ticket told twice continues the script once. The awaited key is
    // then passed back as the reply key, which makes the comparison in processHwControlCmdReply
    // succeed.
    m_scriptTicket = 0;
    processHwControlCmdReply(m_waitingReplyCmd, QByteArray());
}

void DeviceProxy::onScriptLineRefused(MsgCode code, const QString &info)
{
    // Other errors, and refusals told while no script line is awaited, do not concern the script.
    if (code != LinkError::InvalidCommand || m_scriptLine.isEmpty()
        || m_rgaMode != RgaDevice::HardwareControl)
        return;
    // The drivers name a refused line as typed, a secret masked.
    const QByteArray line = m_scriptLine.toLatin1();
    // Accepts the line as typed or in its masked form. A refusal of some other command sent
    // meanwhile matches neither and leaves the script waiting.
    if (info != m_scriptLine && info.toLatin1() != maskedLine(line))
        return;
    CommandCheck check;
    bool wholeNumbers = true;
    // The signal carries no reason, so the line is checked again with the same driver that got it.
    // If that check accepts the line, only the general sentence is told.
    if (HyvDevice *hyv = hyvDriver(); hyv && isHyvLine(m_scriptLine)) {
        check = hyv->checkLine(line);
    } else if (m_rga) {
        check = m_rga->checkLine(line);
        wholeNumbers = rgaSeries() != SW::RgaSeries_V00;
    }
    QString why = tr("The instrument's driver refused it.");
    if (!check.accepted())
        why += QLatin1Char(' ') + refusalReason(check, wholeNumbers);
    reportStalledScript(m_scriptLine, "Script stopped on a refused command", why);
}

void DeviceProxy::onScriptReplyTimeout()
{
    if (m_scriptLine.isEmpty() || m_rgaMode != RgaDevice::HardwareControl)
        return;
    // Read before the report, because reportStalledScript sets the flag and the test below would
    // then always be false.
    const bool told = !m_scriptStallReported;
    reportStalledScript(m_scriptLine, "Script stopped on an unanswered command",
                        tr("No reply to it came within the link's time-out of %1 s.")
                            .arg(QLocale().toString(m_scriptReplyTimer->interval() / 1000.0)));
    // The link's own time-outs of the same silence, a moment later, would
    // only say it again, whether the run was stopped meanwhile or not.
    if (told)
        m_silenceTold = true;
}

// The link gave up waiting before the script's own bound ended (the two
// end together, in either order): the script tells its line, once.
bool DeviceProxy::tellTimeOutAsWaitFailure()
{
    // False while no script line awaits a reply. Reporting the stall clears m_scriptLine, so
    // whichever of the two time-outs comes second finds nothing left to tell.
    if (m_scriptLine.isEmpty() || m_rgaMode != RgaDevice::HardwareControl)
        return false;
    onScriptReplyTimeout();
    return true;
}

// The only way from one line to the next. The key is compared without regard to case, and one that
// does not match leaves the wait as it is. The reply text is not used.
void DeviceProxy::processHwControlCmdReply(QByteArray command, QByteArray)
{
    if (m_waitingReplyCmd.isEmpty()
        || QString::fromLatin1(m_waitingReplyCmd)
                .compare(QString::fromLatin1(command), Qt::CaseInsensitive)
            != 0)
        return;
    qDebug() << "DeviceProxy::processHwControlCmdReply" << command;
    m_waitingReplyCmd.clear();
    m_scriptLine.clear();
    m_scriptTicket = 0;
    m_scriptReplyTimer->stop();
    // The next line starts from the event loop, not from inside the driver's signal, so a long
    // script does not nest calls. If the run is stopped before then, execHwControlCmds sees the
    // changed mode and returns.
    QTimer::singleShot(0, this, &DeviceProxy::execHwControlCmds);
}

void DeviceProxy::onRgaIdleTimerTimeout()
{
    // After a stop the awaited key is empty, so a late timer tick does nothing.
    processHwControlCmdReply("IDLE", QByteArray());
}

// ---------------------------------------------------------------- scans

bool DeviceProxy::startScan(RgaMode activity, const QueryRequests &requests, bool hwTriggered,
                            int triggerMode, int timeoutMs)
{
    if (!m_rga) {
        qCritical() << "[Attempting to start a scan when] RGA is not available.";
        return false;
    }
    if (m_rgaMode != RgaDevice::Idle || isStopping()) {
        qWarning() << "Attempting to start scan when RGA not idle. Action aborted.";
        return false;
    }
    // The callbacks below capture this number by value; it is how they recognise that their run
    // has been stopped or replaced.
    const int run = ++m_run;
    forgetToldSilence();
    m_rgaMode = activity;
    // A leak test leaves out these queries, just as startMultiMassScan leaves out its readings
    // before a step.
    if (activity != RgaDevice::LeakTest) {
        if (rgaSeries() == SW::RgaSeries_V00)
            m_rga->queryId();
        m_rga->queryStatus();
    }
    // A spectrum starts in a chain: the readings are asked for, the CEM is switched off for the
    // total pressure, then set for the detector, and then the scan begins. Each link may wait on a
    // timer, so true can be returned well before the scan starts.
    if (activity == RgaDevice::AnalogScan || activity == RgaDevice::HistogramScan) {
        reqTemperatures(requests);
        reqIoReadings(requests);
        reqStepTotalPressure(requests, [this, run, activity, hwTriggered, triggerMode, timeoutMs] {
            // Without this test a stale callback would switch the CEM in the middle of a newer
            // run.
            if (run != m_run)
                return;
            setCemForDetector(m_detector, [this, run, activity, hwTriggered, triggerMode,
                                           timeoutMs] {
                startSpectrumScan(run, activity, hwTriggered, triggerMode, timeoutMs);
            });
        });
        return true;
    }
    if (isMultiMass(activity)) {
        m_hwTriggerTimeoutTimer->stop();
        if (hwTriggered)
            armHwTrigger(activity, requests, {}, triggerMode, timeoutMs);
        else
            startMultiMassScan(activity, requests);
    }
    return true;
}

void DeviceProxy::startSpectrumScan(int run, RgaMode activity, bool hwTriggered, int triggerMode,
                                    int timeoutMs)
{
    // Stopped, or another step began, while the detector settled.
    if (run != m_run || m_rgaMode != activity || !m_rga)
        return;
    // The driver gets the trigger mode and the time-out itself here; the poll timer of
    // armHwTrigger is not used for spectra.
    if (hwTriggered) {
        if (activity == RgaDevice::AnalogScan)
            m_rga->startTriggeredAnalogScan(triggerMode, timeoutMs);
        else
            m_rga->startTriggeredHistogramScan(triggerMode, timeoutMs);
        return;
    }
    m_rga->disableTriggers();
    if (activity == RgaDevice::AnalogScan)
        m_rga->startAnalogScan();
    else
        m_rga->startHistogramScan();
}

// Parks what is to run after the trigger as dynamic properties of the poll timer.
// onHwTriggerPollTimeout reads them back, runs the activity and removes them.
void DeviceProxy::armHwTrigger(int activity, const QueryRequests &requests,
                               const QStringList &lines, int triggerMode, int timeoutMs)
{
    auto *z20 = qobject_cast<RgaZ20 *>(m_rga);
    if (!z20) {
        emit error(ScanError::Unsupported, tr("This RGA does not support Hardware Trigger"));
        return;
    }
    if (!z20->enableHwTrigger(triggerMode))
        return;
    if (!m_rga)
        return;
    // Asks for both trigger values now, so that the first poll has answers to look at.
    m_rga->queryTriggerFired();
    m_rga->queryTriggerState();
    m_hwTriggerPollTimer->setProperty("rgaMode", activity);
    // Only the data of this activity is stored: the lines for a script, the request map for mass
    // measurements. A null map is stored as an empty one, which requests nothing.
    if (activity == RgaDevice::HardwareControl)
        m_hwTriggerPollTimer->setProperty("cfgPtr", lines);
    else
        m_hwTriggerPollTimer->setProperty(
            "ssQueryReqs", variantMapFromIntBoolMap(requests ? *requests : QMap<int, bool>()));
    m_hwTriggerPollTimer->start();
    // Bounds the whole wait, while the poll timer is started again after each pass without a
    // trigger.
    m_hwTriggerTimeoutTimer->start(timeoutMs);
}

void DeviceProxy::setCfgs(const QList<MassScanParams> *entries, bool)
{
    if (!m_rga)
        return;
    // Only the pointer is kept. The list must stay alive and unchanged until measureMasses has
    // gone through it, which can be after a trigger and two CEM waits.
    m_massEntries = entries;
    // The first entry decides the detector for the whole set; measureMasses does not look at the
    // detector of the others.
    if (entries && !entries->isEmpty())
        m_detector = entries->first().detector;
}

void DeviceProxy::startMultiMassScan(RgaMode activity, const QueryRequests &requests)
{
    if (!m_rga)
        return;
    // Takes the current number without raising it, since this continues a run that startScan has
    // already counted, at once or after the trigger.
    const int run = m_run;
    const auto measure = [this, run, activity] {
        if (run != m_run)
            return;
        setCemForDetector(m_detector, [this, run, activity] { measureMasses(run, activity); });
    };
    if (activity == RgaDevice::LeakTest) {
        measure();
        return;
    }
    reqTemperatures(requests);
    reqIoReadings(requests);
    reqStepTotalPressure(requests, measure);
}

// Sends the whole set to the driver in one go. A setting is sent only when it differs from the
// last one: with a noise floor of 3 on the instrument and entries of 3, 3 and 5, it is sent once,
// before the third mass.
void DeviceProxy::measureMasses(int run, RgaMode activity)
{
    if (run != m_run || !m_rga || !isMultiMass(m_rgaMode))
        return;
    const int count = m_massEntries ? int(m_massEntries->size()) : 0;
    m_rga->beginScan(activity, count);
    // Without a parameter set -1 stands for unknown, so the first entry with a valid setting
    // differs from it and is sent.
    RgaParams *p = params();
    int noiseFloor = p ? p->noiseFloor() : -1;
    double rate = p ? p->scanRate() : -1.0;
    const bool z20 = isZ20();
    for (int i = 0; i < count; ++i) {
        // Tested on each round, as the run may end or the RGA go away during the driver calls of
        // the round before.
        if (!m_rga || !isMultiMass(m_rgaMode))
            return;
        const MassScanParams &entry = m_massEntries->at(i);
        if (z20) {
            if (entry.scanRate > 0 && !qFuzzyCompare(entry.scanRate, rate)) {
                m_rga->setScanRateValue(entry.scanRate);
                rate = entry.scanRate;
            }
        } else if (entry.noiseFloor >= 0 && entry.noiseFloor != noiseFloor) {
            m_rga->setScanRate(entry.noiseFloor);
            noiseFloor = entry.noiseFloor;
        }
        // Comes after the setting of this entry, so the mass is measured with its own rate or
        // noise floor.
        m_rga->measureSingleMass(entry.mass);
    }
}

void DeviceProxy::applyScanParams(const ScanParams &p, bool force)
{
    RgaParams *params = this->params();
    if (!m_rga || !params)
        return;
    if (rgaSeries() == SW::RgaSeries_V00)
        m_rga->queryId();
    // Read once before anything is sent, so the choice of order and the comparison in setFinal use
    // the same value.
    const int finalMass = params->finalMass();
    const auto setInitial = [&] {
        if (p.startMass != params->initialMass() || force)
            m_rga->setInitialMass(p.startMass);
    };
    const auto setFinal = [&] {
        if (p.stopMass != finalMass || force)
            m_rga->setFinalMass(p.stopMass);
    };
    // The initial mass must never pass the final one.
    if (p.startMass < finalMass) {
        // From 60 to 100 down to 1 to 50: 1 is below 100, so the initial mass goes first and the
        // range passes through 1 to 100. The other order would give 60 to 50 for a moment.
        setInitial();
        setFinal();
    } else {
        // From 1 to 50 up to 60 to 100: 60 is not below 50, so the final mass goes first and the
        // range passes through 1 to 100.
        setFinal();
        setInitial();
    }
    if (p.stepsPerAmu != params->stepsPerAmu() || force)
        m_rga->setStepsPerAmu(p.stepsPerAmu);
    if (isZ20()) {
        if (p.scanRate > 0 && (!qFuzzyCompare(p.scanRate, params->scanRate()) || force))
            m_rga->setScanRateValue(p.scanRate);
    } else {
        // Series other than Z20 take the rate as a noise floor index. A negative index means the
        // rate has none, and nothing is sent, even with force.
        const int index = noiseFloorFromScanRate(p.scanRate);
        if (index >= 0 && (index != params->noiseFloor() || force))
            m_rga->setScanRate(index);
    }
    m_detector = p.detector;
}

// ---------------------------------------------------------------- readings before a step

void DeviceProxy::reqTemperatures(const QueryRequests &requests)
{
    auto *p = qobject_cast<RgaZ20Params *>(params());
    if (!isZ20() || !p)
        return;
    // The cached value is dropped before the query, so a reading from an earlier step cannot pass
    // for the new one.
    if (wants(requests, 1200)) {
        const QByteArray key = p->probeKey();
        if (p->contains(key))
            p->clearValue(key);
        m_rga->sendQueryCommand(key);
    }
    if (wants(requests, 1100)) {
        if (p->contains("RTD:TEMPerature"))
            p->clearValue("RTD:TEMPerature");
        m_rga->sendQueryCommand("RTD:TEMPerature");
    }
}

void DeviceProxy::reqIoReadings(const QueryRequests &requests)
{
    RgaParams *p = params();
    if (!isZ20() || !p)
        return;
    // Pairs each request id with the key that is both queried and cleared in the cache.
    static const QList<QPair<int, QByteArray>> readings {
        {1500, "GPIO:VALue"}, {1400, "IINput:VALue"}, {1300, "VINput:VALue"}};
    for (const auto &[id, key] : readings) {
        if (!wants(requests, id))
            continue;
        if (p->contains(key))
            p->clearValue(key);
        m_rga->sendQueryCommand(key);
    }
}

void DeviceProxy::reqStepTotalPressure(const QueryRequests &requests, std::function<void()> done)
{
    // An empty std::function throws when called, so it is tested here once for all the exits
    // below.
    const auto finish = [done] {
        if (done)
            done();
    };
    RgaParams *p = params();
    if (!m_rga || !p || !wants(requests, 1000)) {
        finish();
        return;
    }
    // Cleared before the series is checked, so no old pressure remains even where no new one is
    // asked for.
    p->clearTotalPressure();
    const int series = rgaSeries();
    if (series != SW::RgaSeries_V00 && series != SW::RgaSeries_Z20) {
        finish();
        return;
    }
    setCemForDetector(0, [this, finish] {
        RgaParams *p = params();
        // Also reached when the wait was given up. A CEM that still has voltage gets no pressure
        // query, but the step goes on. The test is stricter than the wait, which already ends
        // below the minimum active voltage.
        if (m_rga && p && p->cemVoltage() == 0)
            m_rga->queryTotalPressure();
        finish();
    });
}

// Detector 1 needs the CEM on, 0 needs it off. The callback runs before this returns if nothing
// has to change, otherwise from the polling wait. It gets no word of success, so a caller that
// depends on the state must look at the voltage itself.
void DeviceProxy::setCemForDetector(int detector, std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    RgaParams *p = params();
    if (!isRgaConnected() || !p) {
        finish();
        return;
    }
    // stopScans sets the detector to 2, so arriving here with the mode Idle is the normal trace of
    // a stop. The callback still runs, which is why callers compare the run number.
    if (detector >= 2) {
        if (m_rgaMode == RgaDevice::Idle)
            qDebug() << "Run might have been stopped. Abort toggling CEM.";
        else
            qCritical() << "Internal: toggling CEM with an unknown detector type.";
        finish();
        return;
    }
    const int min = activeMinCemVoltage();
    const bool on = detector == 1;
    // Looks up the parameter set on each call, because it may be gone by the time a later pass
    // asks. On means at least the minimum active voltage, off means below it, so a small remaining
    // voltage counts as off.
    const auto reached = [this, min, on] {
        RgaParams *p = params();
        return p && (on ? p->cemVoltage() >= min : p->cemVoltage() < min);
    };
    if (reached()) {
        finish();
        return;
    }
    m_rga->setCemVoltage(on ? p->cemStoredVoltage() : 0);
    const int passes = waitPasses(50);
    // Each pass compares the cached voltage with the goal. The wait is given up when the RGA is
    // gone, the passes are used up, the run is stopped or the instrument reports an error.
    m_cemWait->start(scaled(50), [this, on, passes, reached, finish](int pass) {
        if (m_rga && reached()) {
            finish();
            return PollingWait::Finish;
        }
        bool goOn = m_rga && pass < passes;
        if (goOn && on)
            qDebug() << "Waiting for CEM to turn on...";
        if (goOn && m_rgaMode == RgaDevice::Idle) {
            qDebug() << "Run is stopped. Abort toggling CEM.";
            goOn = false;
        }
        if (goOn && rgaReportsError())
            goOn = false;
        if (goOn)
            return PollingWait::Continue;
        // After a stop, giving up is expected and not logged as a failure.
        if (m_rgaMode != RgaDevice::Idle)
            qCritical() << "Failed to toggle CEM to" << (on ? "ON" : "OFF");
        finish();
        return PollingWait::Finish;
    });
}

// ---------------------------------------------------------------- hardware trigger

void DeviceProxy::onHwTriggerPollTimeout()
{
    RgaParams *p = params();
    if (!isZ20() || !p || m_rgaMode == RgaDevice::Idle || !p->softwareTriggerEnabled())
        return;
    // Works on cached values: the queries sent here are answered by the time of a later pass, so
    // the timer is started again after them.
    if (!p->softwareTriggerFired()) {
        m_rga->queryTriggerFired();
        m_rga->queryTriggerState();
        m_hwTriggerPollTimer->start();
        return;
    }
    m_hwTriggerTimeoutTimer->stop();
    emit hwTriggerFired();
    // Read before the signal's consequences and the loop at the end, which removes the properties.
    const int activity = m_hwTriggerPollTimer->property("rgaMode").toInt();
    if (isMultiMass(activity)) {
        QMap<int, bool> requests;
        intBoolMapFromVariantMap(m_hwTriggerPollTimer->property("ssQueryReqs").toMap(), requests);
        startMultiMassScan(activity, QueryRequests::create(requests));
    } else if (activity == RgaDevice::HardwareControl) {
        const QVariant lines = m_hwTriggerPollTimer->property("cfgPtr");
        // A property that was not set comes back as an invalid QVariant, whereas a stored empty
        // list is valid and simply ends the script at once.
        if (lines.isValid())
            runHwControlCmds(lines.toStringList());
        else
            emit error(ScanError::HwTriggerError,
                       tr("Failed to retrieve hardware control configuration"));
    } else {
        qCritical() << "Invalid mode" << activity << "is encountered";
        emit error(ScanError::HwTriggerError, tr("Encountered Hardware Trigger error"));
    }
    // Setting an invalid QVariant removes a dynamic property, so nothing of this trigger is left
    // for the next one. The names are a copy, which allows removal during the loop.
    const QList<QByteArray> names = m_hwTriggerPollTimer->dynamicPropertyNames();
    for (const QByteArray &name : names)
        m_hwTriggerPollTimer->setProperty(name.constData(), QVariant());
}

void DeviceProxy::onHwTriggerExpired()
{
    m_hwTriggerPollTimer->stop();
    RgaParams *p = params();
    if (!m_rga)
        return;
    qDebug() << "idle =" << (m_rgaMode == RgaDevice::Idle);
    // Told only if a trigger was still awaited. The mode is not changed here, so the run counts as
    // busy until it is stopped.
    if (m_rgaMode != RgaDevice::Idle && p && p->softwareTriggerEnabled()
        && !p->softwareTriggerFired())
        emit error(ScanError::HwTriggerTimeout, QString());
}

// ---------------------------------------------------------------- stop

bool DeviceProxy::isStopping() const
{
    // The timer runs only between drain passes, so this is true from a stop with commands left in
    // the queue until the last pass.
    return m_stopDrainTimer->isActive();
}

void DeviceProxy::stopScans()
{
    if (!m_rga) {
        qCritical() << "[Attempting to stop scans when] RGA not available.";
        return;
    }
    // Raised before anything is cancelled, so a callback released by the steps below already finds
    // its run outdated.
    ++m_run;
    m_rga->clearPendingCommands();
    m_detector = 2;
    m_rgaMode = RgaDevice::Idle;
    m_idleTimer->stop();
    m_hwTriggerPollTimer->stop();
    m_hwTriggerTimeoutTimer->stop();
    m_cemWait->cancel();
    m_hwControlCmds.clear();
    m_waitingReplyCmd.clear();
    m_scriptLine.clear();
    m_scriptTicket = 0;
    m_scriptReplyTimer->stop();
    m_scriptStallReported = false;
    m_stopDrainPasses = 0;
    m_stopDrainTimer->stop();
    // The first pass runs directly. With an empty queue scansStopped is emitted before stopScans
    // returns, so listeners must be connected beforehand.
    onStopDrainPass();
}

void DeviceProxy::onStopDrainPass()
{
    if (!m_rga) {
        emit scansStopped();
        return;
    }
    // Each pass follows a wait: stop whatever scan is still streaming.
    if (m_stopDrainPasses > 0)
        m_rga->stopScanNow();
    // At most 20 waits of 500 ms, that is 10 s before scaling. The count starts at 0 and rises
    // with each wait, so the pass that finds it at 20 goes on to the forced stop.
    if (pendingRgaCommandCount() > 0 && m_stopDrainPasses < 20) {
        qDebug() << "Waiting for cmds in queue to finish...";
        ++m_stopDrainPasses;
        m_stopDrainTimer->start(scaled(500));
        return;
    }
    if (pendingRgaCommandCount() > 0) {
        qDebug() << "It takes too long waiting for cmds in queue to finish. Clear up queue/buffer.";
        m_rga->sendStopNow();
    }
    // Sent before the signal, so it goes to the driver ahead of whatever a listener starts on
    // scansStopped.
    if (rgaSeries() == SW::RgaSeries_V00)
        m_rga->initialize(0);
    emit scansStopped();
}
