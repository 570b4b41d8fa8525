/*
 * Queues command lines for an RGA, sends them one after the other and keeps the state of replies,
 * retries and scans. queueCommand sends through dispatch when the driver is idle, else the line
 * goes to m_pending, from which the pump timer takes it. m_awaited holds the keys of replies still
 * due and m_currentReply the one being read; while either is set, nothing queued goes out.
 * replyProcessed leads to onReplyRead, which settles the watched line and the time-out count.
 * Scans block the pump, so whatever ends one has to start it again.
 */
#include "instrument/RgaDevice.h"

#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaParams.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>

RgaDevice::RgaDevice(const QString &model, QIODevice **port, const CommandTable &table,
                     int &rgaMode, QObject *parent)
    : Device(port, parent)
    , m_table(table)
    , m_model(model)
    , m_rgaMode(rgaMode)
    , m_scanBuffer(new ICVector(8000, 0.0f))
    , m_pump(new QTimer(this))
    , m_abortCleanup(new QTimer(this))
    , m_triggerScan(new QTimer(this))
{
    m_pump->setInterval(20);
    m_abortCleanup->setInterval(500);
    connect(m_abortCleanup, &QTimer::timeout, this, &RgaDevice::cleanAbortedScan);
    // The release after unexpected bytes frees the link of a driver that
    // awaits nothing; a wait begun since is a genuine one and must keep its
    // place in the link's queue.
    connect(this, &Device::waitingReply, this, [this] {
        if (m_delayedRelease)
            m_delayedRelease->stop();
    });

    // Each of these two timers exists for one port type only, so m_heartbeat and m_ioUnlock have
    // to be tested before use.
    if (portType() == TcpPortType) {
        m_heartbeat = new QTimer(this);
        m_heartbeat->setInterval(20000);
        connect(m_heartbeat, &QTimer::timeout, this, &RgaDevice::onHeartBeatTimeout);
        m_heartbeat->start();
    } else if (portType() == SerialPortType) {
        m_ioUnlock = new QTimer(this);
        m_ioUnlock->setInterval(100);
        connect(m_ioUnlock, &QTimer::timeout, this, &RgaDevice::onIOUnlockTimeout);
    }

    connect(m_pump, &QTimer::timeout, this, &RgaDevice::onPeriodicSendCmd);
    connect(this, &Device::replyProcessed, this, &RgaDevice::onReplyRead);

    m_triggerScan->setSingleShot(true);
    connect(m_triggerScan, &QTimer::timeout, this, &RgaDevice::onTriggerScanTimeout);
}

RgaDevice::~RgaDevice()
{
    // The timers are children of this object and go with it; the parameter set and the scan buffer
    // are deleted by hand.
    delete m_params;
    delete m_scanBuffer;
}

bool RgaDevice::dropInitializationAfterRetries(const QByteArray &cmd) const
{
    // Only the two exact spellings of the initialization are dropped, and only once m_initTimeouts
    // has reached the limit. The check runs when a line is queued and again when it leaves the
    // queue, since the count may have risen in between.
    if (m_initTimeouts < m_retryLimit || (cmd != "in0" && cmd != "INITialize 0"))
        return false;
    qDebug() << "Reached" << m_initTimeouts << cmd << "retries.";
    return true;
}

void RgaDevice::queueCommand(const QByteArray &cmd)
{
    if (dropInitializationAfterRetries(cmd))
        return;
    // A direct send needs an idle driver: no reply being read or due, no scan, and no earlier line
    // waiting that this one would overtake.
    if (m_currentReply.isEmpty() && m_awaited.isEmpty() && m_pending.isEmpty()
        && !m_scanInProgress) {
        if (!holdsPort())
            emit reqReadWrite(false);
        if (holdsPort()) {
            dispatch(cmd);
            return;
        }
    }
    startPump();
    m_pending.append(cmd);
}

quint64 RgaDevice::watchLine(const QByteArray &line)
{
    return m_lineWatch.watch(line);
}

void RgaDevice::dispatch(const QByteArray &cmd)
{
    if (!m_lineWatch.watches(cmd)) {
        sendCommand(cmd);
        return;
    }
    // sendCommand returns nothing, so the write counter tells whether the line went out:
    // writeToPort raises it with each call.
    const quint64 writes = m_writes;
    sendCommand(cmd);
    if (m_writes == writes) {
        // Refused, or held back to go in its turn.
        if (!m_pending.contains(cmd))
            m_lineWatch.clear();
        return;
    }
    // Nothing else goes out while a line's replies are awaited, so the
    // replies awaited now are the line's, in the order they come: its last
    // is the last awaited, or the one being read when the short waits
    // between long lines let the others in already.
    const QByteArray lastKey = m_awaited.isEmpty() ? m_currentReply : m_awaited.last();
    // Counts how often the last key is still to come. With "A", "B", "B" awaited the line is done
    // at the second "B"; with "B" being read and one more "B" awaited the count is also 2. No key
    // at all gives 0, and the line counts as answered by its send.
    const qsizetype count
        = lastKey.isEmpty() ? 0 : m_awaited.count(lastKey) + (m_currentReply == lastKey ? 1 : 0);
    if (const quint64 ticket = m_lineWatch.sent(lastKey, count)) {
        // Told from the event loop, as a reply would be.
        QTimer::singleShot(0, this, [this, ticket] { emit lineAnswered(ticket); });
    }
}

void RgaDevice::onReplyRead(const QByteArray &key)
{
    // The command retried after a time-out was answered: the link works.
    if (!key.isEmpty() && !m_timedOutCommand.isEmpty() && m_lastSent == m_timedOutCommand)
        forgetTimedOutCommand();
    // A line retried after a bad or missing reply waits for its next send.
    const bool resend = m_lineWatch.ticket() != 0 && m_pending.contains(m_lineWatch.line());
    if (const quint64 ticket = m_lineWatch.replyRead(key, resend))
        emit lineAnswered(ticket);
}

void RgaDevice::startPump()
{
    if (!m_pump->isActive())
        m_pump->start();
}

void RgaDevice::onPeriodicSendCmd()
{
    // Degassing holds the queue back unless its first line may be sent meanwhile.
    const bool degassing = activity() == Degassing
        && !(m_pending.size() && sendableWhileDegassing(m_pending.first()));
    // Stopping here means the pump does not resume by itself when the scan or degassing ends;
    // startPump has to be called then.
    if (m_scanInProgress || degassing || m_pending.isEmpty()) {
        m_pump->stop();
        return;
    }
    if (!m_awaited.isEmpty() || !m_currentReply.isEmpty())
        return;
    if (!holdsPort()) {
        emit reqReadWrite(false);
        if (!holdsPort())
            return;
    }
    // Taken only after the port is held, so a refused request leaves the line first in the queue.
    const QByteArray cmd = m_pending.takeFirst();
    if (!dropInitializationAfterRetries(cmd))
        dispatch(cmd);
}

// Builds the line in the form the table gives: with TreeBlank syntax "INITialize" and "0" make
// "INITialize 0", with Appended syntax "in" and "0" make "in0". Two values are taken only by
// TreeBlank commands. False means that nothing was queued.
bool RgaDevice::queueSetCommandText(const QByteArray &mnemonic, const QByteArray &argument,
                                    bool twoValues)
{
    const CmdInfo info = m_table.value(mnemonic);
    if (!info.settable)
        return false;
    if (info.syntax == CmdInfo::TreeBlank) {
        queueCommand(mnemonic + ' ' + argument);
        return true;
    }
    if (info.syntax == CmdInfo::Appended && !twoValues) {
        queueCommand(mnemonic + argument);
        return true;
    }
    return false;
}

void RgaDevice::queueSetCommandBool(const QByteArray &mnemonic, bool value)
{
    queueSetCommandText(mnemonic, value ? "1" : "0", false);
}

void RgaDevice::queueSetCommandInt(const QByteArray &mnemonic, int value)
{
    queueSetCommandText(mnemonic, QByteArray::number(value), false);
}

void RgaDevice::queueSetCommandDouble(const QByteArray &mnemonic, double value, char format,
                                      int precision)
{
    queueSetCommandText(mnemonic, QByteArray::number(value, format, precision), false);
}

void RgaDevice::queueSetCommandIntInt(const QByteArray &mnemonic, int first, int second)
{
    queueSetCommandText(mnemonic, QByteArray::number(first) + ',' + QByteArray::number(second),
                        true);
}

void RgaDevice::queueSetCommandIntDouble(const QByteArray &mnemonic, int index, double value,
                                         char format, int precision)
{
    // Index 3 and value 1.5 with format 'f' and precision 2 make "3,1.50"; the decimal sign is a
    // point in any locale, so it cannot be confused with the comma.
    queueSetCommandText(
        mnemonic, QByteArray::number(index) + ',' + QByteArray::number(value, format, precision),
        true);
}

void RgaDevice::queueSetCommandBytes(const QByteArray &mnemonic, const QByteArray &text)
{
    // Passing true for twoValues keeps free text away from Appended commands, where it would run
    // into the mnemonic.
    if (m_table.value(mnemonic).argumentType == CmdInfo::Text)
        queueSetCommandText(mnemonic, text, true);
}

void RgaDevice::clearPendingCommands()
{
    // Replies already due stay awaited; only lines not yet sent are dropped.
    m_pending.clear();
}

void RgaDevice::setFilamentOn(bool on)
{
    setEmissionCurrent(on ? m_filamentOnEmission : 0.0);
}

void RgaDevice::setFilamentOnEmissionCurrent(double milliAmps)
{
    // The lower limit itself is excluded, the upper one allowed. A valid value is remembered for
    // the next setFilamentOn and sent right away only when the stored emission current shows the
    // filament burning; an invalid one leaves the old value in place.
    if (milliAmps > emissionCurrentMin() && milliAmps <= emissionCurrentMax()) {
        m_filamentOnEmission = milliAmps;
        if (m_params && m_params->emissionCurrent() > 0)
            setEmissionCurrent(milliAmps);
        return;
    }
    qWarning().noquote() << QStringLiteral("Electron emission current for filament 'ON' state is "
                                           "out of range. Value %1 is disregarded.")
                                .arg(milliAmps);
}

void RgaDevice::setCommTimer(QTimer *timer)
{
    m_commTimer = timer;
    if (timer)
        m_commTimeoutMs = timer->interval();
}

bool RgaDevice::isScanBusy() const
{
    // The second test covers a scan command whose reply is being read while the flag is not set.
    return m_scanInProgress || scanCommands().contains(m_currentReply);
}

bool RgaDevice::portReady() const
{
    QIODevice *device = port();
    if (!device || !device->isOpen())
        return false;
    // Open is not enough: a socket must also be valid and a serial port free of errors. A device
    // of another kind is never ready.
    if (auto *socket = qobject_cast<QTcpSocket *>(device))
        return socket->isValid();
    if (auto *serial = qobject_cast<QSerialPort *>(device))
        return serial->error() == QSerialPort::NoError;
    return false;
}

int RgaDevice::cisSensitivityParameter(int ionizerMode)
{
    // Modes 0 to 3 map to parameters 1 to 4, which leaves 0 to mean no such mode.
    return ionizerMode >= 0 && ionizerMode <= 3 ? ionizerMode + 1 : 0;
}

void RgaDevice::emitReplyProcessedLater(int milliseconds)
{
    // One timer serves all calls, so a new call restarts the wait instead of adding a second
    // release. The constructor stops it as soon as a new reply is awaited.
    if (!m_delayedRelease) {
        m_delayedRelease = new QTimer(this);
        m_delayedRelease->setSingleShot(true);
        connect(m_delayedRelease, &QTimer::timeout, this,
                [this] { emit replyProcessed(QByteArray()); });
    }
    m_delayedRelease->start(milliseconds);
}

bool RgaDevice::isCalibrationCommand(const QByteArray &line)
{
    QByteArray mnemonic;
    QByteArray argument;
    bool isQuery = false;
    splitCommand(line, mnemonic, argument, isQuery);
    return !isQuery && !mnemonic.isEmpty() && calibrationCommands().contains(mnemonic);
}

void RgaDevice::beginScan(RgaMode mode, int count)
{
    // The counters and the buffer are reset before scanStarted because receivers get the driver's
    // own buffer, not a copy. The mode is kept for discardScan.
    m_multiMassExpected = count;
    m_multiMassReceived = 0;
    m_scanBuffer->clear();
    m_scanMode = mode;
    emit scanStarted(m_scanBuffer, mode);
}

void RgaDevice::discardScan()
{
    setActivity(Idle);
    if (m_scanInProgress) {
        // Receivers file the partial data under the scan's own mode.
        emit scanAborted(m_scanBuffer, m_scanMode);
        // Cleared only after the signal, so that a command queued by a receiver of scanAborted
        // waits in m_pending instead of going out in the middle of the clean-up.
        m_scanInProgress = false;
    }
}

// Empties queues, retry count and scan state but keeps the link state and the parameter values,
// which resetCommunication clears as well.
void RgaDevice::clearCommandQueues()
{
    m_lineWatch.clear();
    forgetTimedOutCommand();
    m_scanInProgress = false;
    m_droppingReply = false;
    dropAwaitedReplies();
    m_pending.clear();
}

void RgaDevice::dropAwaitedReplies()
{
    // Must run before the keys are cleared. Once set, the flag survives further calls, since the
    // late answer to a dropped secret query may still arrive.
    m_secretReplyLost = m_secretReplyLost || isSecretMnemonic(m_currentReply)
        || std::any_of(m_awaited.cbegin(), m_awaited.cend(), isSecretMnemonic);
    m_currentReply.clear();
    m_awaited.clear();
}

QByteArray RgaDevice::shownReply(const QByteArray &key, const QByteArray &bytes) const
{
    // After a secret reply was lost, the key no longer tells what the bytes are, so all of them
    // are masked.
    return m_secretReplyLost ? QByteArray(bytes.size(), '*') : maskedReply(key, bytes);
}

void RgaDevice::resetCommunication()
{
    m_lineWatch.clear();
    setActivity(Idle);
    m_linkState = LinkIdle;
    m_scanInProgress = false;
    m_droppingReply = false;
    m_scanRetries = 0;
    forgetTimedOutCommand();
    m_currentReply.clear();
    m_awaited.clear();
    // The bytes of the old connection no longer matter, so replies may be shown under their keys
    // again.
    m_secretReplyLost = false;
    m_pending.clear();
    if (m_params)
        m_params->clearValues();
    m_abortCleanup->stop();
    if (m_heartbeat)
        m_heartbeat->stop();
}

QString RgaDevice::id() const
{
    return m_params ? m_params->id() : QString();
}

void RgaDevice::setCisInitialSettings()
{
    if (!isCisId(id()) || !m_params)
        return;
    qDebug() << "RgaDevice::setCisInitialSettings";
    const int electron = m_params->electronEnergy();
    const int ion = m_params->ionEnergy();
    const int focus = m_params->focusVoltage();
    const double emission = m_params->emissionCurrent();
    // 3 stands for settings that match none of the presets 0 to 2.
    int found = 3;
    for (int mode : {0, 1, 2}) {
        int presetElectron = 0, presetIon = 0, presetFocus = 0;
        double presetEmission = 0.0;
        m_params->cisModeSettings(mode, presetElectron, presetIon, presetFocus, presetEmission);
        // The three voltages and energies must match exactly, the emission only within the
        // tolerance: a preset of 0.2 accepts 0.205 in modes 0 and 1, and 0.25 in mode 2 alone. The
        // first match wins.
        const double tolerance = mode == 2 ? 0.1 : 0.01;
        if (presetElectron == electron && presetIon == ion && presetFocus == focus
            && std::abs(presetEmission - emission) <= tolerance) {
            found = mode;
            break;
        }
    }
    setCisParameter5(found);
}

void RgaDevice::startTriggeredAnalogScan(int, int)
{
    emit error(LinkError::UnsupportedOperation, tr("This RGA does not support trigger-scan"));
}

void RgaDevice::startTriggeredHistogramScan(int, int)
{
    emit error(LinkError::UnsupportedOperation, tr("This RGA does not support trigger-scan"));
}

void RgaDevice::sendIndexedQuery(const QByteArray &mnemonic, int index)
{
    const CmdInfo info = m_table.value(mnemonic);
    if (!info.queryable || info.syntax != CmdInfo::TreeBlank)
        return;
    // Index 1 of "STATus:EVent:ENable" is asked as "STATus:EVent:ENable? 1". The same text already
    // waiting in the queue is not added twice.
    const QByteArray text = mnemonic + "? " + QByteArray::number(index);
    if (!m_pending.contains(text))
        queueCommand(text);
}

void RgaDevice::sendQueryCommand(const QByteArray &mnemonic)
{
    if (!m_table.value(mnemonic).queryable)
        return;
    const QByteArray text = mnemonic + '?';
    // A query that is waiting or whose reply is still due will bring the value anyway, so repeated
    // calls do not fill the queue.
    if (!m_pending.contains(text) && !m_awaited.contains(mnemonic))
        queueCommand(text);
}

bool RgaDevice::validateCommand(const QByteArray &cmd, QByteArray &mnemonic, bool &isQuery)
{
    QByteArray argument;
    splitCommand(cmd, mnemonic, argument, isQuery);
    if (mnemonic.isEmpty() || !m_table.contains(mnemonic))
        return false;
    const CmdInfo info = m_table.value(mnemonic);
    return isQuery ? info.queryable : info.settable;
}

CommandCheck RgaDevice::checkLine(const QByteArray &line)
{
    CommandCheck check;
    splitCommand(line, check.mnemonic, check.argument, check.isQuery);
    // An unknown mnemonic returns with the verdict a new CommandCheck starts with; the cases below
    // tell a query from a set, so the caller learns which of the two was turned down.
    if (check.mnemonic.isEmpty() || !m_table.contains(check.mnemonic))
        return check;
    check.info = m_table.value(check.mnemonic);
    if (check.isQuery)
        check.verdict = check.info.queryable ? CommandCheck::Accepted : CommandCheck::NotQueryable;
    else
        check.verdict = check.info.settable ? CommandCheck::Accepted : CommandCheck::NotSettable;
    return check;
}

void RgaDevice::splitCommand(const QByteArray &, QByteArray &mnemonic, QByteArray &argument,
                             bool &isQuery)
{
    // Splits nothing. The empty mnemonic makes validateCommand and checkLine turn a line down and
    // isCalibrationCommand answer false.
    mnemonic.clear();
    argument.clear();
    isQuery = false;
}

void RgaDevice::cleanAbortedScan()
{
    // Runs every 500 ms until the rest of the aborted scan has ended with "\n\r". Going on earlier
    // would leave the remaining bytes to be read as the next command's reply.
    if (!m_replyBuffer.endsWith("\n\r"))
        return;
    const QByteArray command = m_abortCleanup->property("abortedCmd").toByteArray();
    qDebug() << "RgaDevice::cleanAbortedScan"
             << "Cmd =" << command;
    m_currentReply.clear();
    m_scanInProgress = false;
    m_replyBuffer.clear();
    if (m_commTimer)
        m_commTimer->stop();
    m_abortCleanup->stop();
    startPump();
    // Comes last, when the state is cleared and the pump runs, so that receivers find the driver
    // ready for the next command.
    emit replyProcessed(command);
}

qsizetype RgaDevice::textReplyEnd()
{
    bool overlong = false;
    const qsizetype end
        = Device::textReplyEnd(m_replyBuffer, m_droppingReply, m_currentReply, overlong);
    if (overlong)
        emit error(LinkError::UnexpectedData, QString());
    return end;
}

int RgaDevice::largestScanCount(const char *stepsMnemonic) const
{
    const int range = m_params ? m_params->massRange() : 0;
    const int steps = int(entryLimit(stepsMnemonic, &CmdInfo::maximum));
    // A mass range of 200 with at most 25 steps gives 5000. Without a known range the result is 0,
    // and readScanCount then accepts no count but 0.
    return range > 0 && steps > 0 ? range * steps : 0;
}

bool RgaDevice::readScanCount(const QByteArray &reply, const char *stepsMnemonic, int &count) const
{
    bool ok = false;
    // Parsed wider than int, so a huge number fails the range check instead of wrapping round.
    // count is written only on success.
    const qlonglong announced = reply.toLongLong(&ok, 10);
    if (!ok || announced < 0 || announced > largestScanCount(stepsMnemonic))
        return false;
    count = int(announced);
    return true;
}

bool RgaDevice::mayRetryScan(const QByteArray &scanQuery, bool reportError)
{
    // With a limit of 3 the first three failures may be retried and the fourth gives the scan up.
    if (++m_scanRetries <= m_retryLimit)
        return true;
    qCritical() << "Scan failed" << m_scanRetries
                << "times in a row. Scan is given up:" << scanQuery;
    m_scanRetries = 0;
    forgetTimedOutCommand();
    // The flag has to fall before startPump, or the pump would stop again at its first tick. Every
    // queued copy of the query goes too, so that the scan does not start anew.
    m_scanInProgress = false;
    m_pending.removeAll(scanQuery);
    setActivity(Idle);
    startPump();
    if (reportError)
        reportRetriesSpent();
    return false;
}

bool RgaDevice::mayRetryTimedOutQuery(const QByteArray &command)
{
    // The count belongs to one command; a time-out of a different one starts again from zero.
    if (command != m_timedOutCommand) {
        m_timedOutCommand = command;
        m_timeOutRetries = 0;
    }
    if (++m_timeOutRetries <= m_retryLimit)
        return true;
    qCritical() << "No reply to" << maskedLine(command.trimmed()) << "in" << m_timeOutRetries
                << "attempts. The command is given up.";
    m_pending.removeAll(command);
    forgetTimedOutCommand();
    return false;
}

void RgaDevice::noteTimedOutScan(const QByteArray &scanQuery)
{
    // The retries of a scan are counted in m_scanRetries; the command is noted here so that
    // onReplyRead can tell when it is answered.
    m_timedOutCommand = scanQuery;
    m_timeOutRetries = 0;
}

void RgaDevice::forgetTimedOutCommand()
{
    m_timedOutCommand.clear();
    m_timeOutRetries = 0;
}

void RgaDevice::reportRetriesSpent()
{
    // Raised once and then held back for as long as the flag stays set, however many commands run
    // out of retries.
    if (m_retriesSpentReported)
        return;
    m_retriesSpentReported = true;
    emit error(LinkError::RetriesSpent, QStringLiteral("RGA"));
}

void RgaDevice::onHeartBeatTimeout()
{
    const bool busy = !m_pending.isEmpty() || !m_awaited.isEmpty() || activity() != Idle;
    // A scan that waits for its trigger counts as busy but causes no traffic, so it still gets the
    // heartbeat.
    const bool triggerWaiting = activity() != Idle && m_triggerScan->isActive();
    if (busy && !triggerWaiting)
        return;
    if (m_linkState == LoggedIn)
        writeToPort("\n");
}

void RgaDevice::onIOUnlockTimeout()
{
    auto *serial = qobject_cast<QSerialPort *>(port());
    // Handles events for up to 10 ms in the middle of this slot, without user input. Other timers
    // and slots of the driver can run inside the call, so its state may have changed afterwards.
    if (serial && serial->isOpen() && activity() != Idle)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

void RgaDevice::onTriggerScanTimeout()
{
    sendStopNow();
    emit error(LinkError::TriggerTimeout, QString());
}

void RgaDevice::writeToPort(const QByteArray &bytes)
{
    // dispatch compares this counter to see whether a line went out, so command bytes have to be
    // written through here.
    ++m_writes;
    if (QIODevice *device = port())
        device->write(bytes);
}

void RgaDevice::restartLinkTimers()
{
    // A running heartbeat starts its 20 seconds afresh, because other traffic makes it needless
    // for now; one stopped by resetCommunication stays stopped.
    if (m_heartbeat && m_heartbeat->isActive())
        m_heartbeat->start();
    if (m_ioUnlock)
        m_ioUnlock->start();
}
