/*
 * Drives an RGA over a port with two-letter text commands and turns its replies into stored
 * parameters and typed signals. The setters and requests mostly just queue a line; once sent,
 * sendCommand notes in m_awaited which answers are due. processReply matches the incoming bytes to
 * that list strictly in sending order, so both sides must stay in step. Each complete answer goes
 * out through replyAvailable to onReplyAvailable, which checks it, stores it in m_params and
 * announces changes. Bad or overdue answers lead to resetAndRetry, which puts a reset and the
 * failed command at the head of m_pending. Scans pause the pump and stream binary values into
 * m_scanBuffer until the expected count is reached or the activity goes idle.
 */
#include "instrument/RgaV00.h"

#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaV00Params.h"
#include "instrument/StatusEnums.h"
#include "instrument/V00Mnemonics.h"

#include <QDebug>
#include <QIODevice>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace V00Cmd;

namespace {

// Status bit to error-byte mnemonic, in ascending bit order.
const QList<QPair<int, QByteArray>> &errorByteMnemonics()
{
    // The bits add up to 123, the largest status value validateReply accepts; bit 4 has no entry.
    static const QList<QPair<int, QByteArray>> list
        = {{1, ec}, {2, ef}, {8, em}, {16, eq}, {32, ed}, {64, ep}};
    return list;
}

int statusBitOf(const QByteArray &errorMnemonic)
{
    for (const auto &[bit, mnemonic] : errorByteMnemonics()) {
        if (mnemonic == errorMnemonic)
            return bit;
    }
    // Zero matches no status bit, so an unknown mnemonic triggers none of the bit-dependent steps
    // in handleStatusReply.
    return 0;
}

// The separator keeps bytes apart in the log: 0x0a 0xff prints as "0a:ff".
QByteArray hexBytes(const QByteArray &bytes)
{
    return bytes.toHex(':');
}

} // namespace

// The model name picks the command table: names starting with "CSQ" get a different one. The lists
// below sort mnemonics by how their replies are handled, and m_fullStatusList also fixes the order
// in which requestFullStatus asks.
RgaV00::RgaV00(const QString &model, QIODevice **port, int &rgaMode, QObject *parent)
    : RgaDevice(model, port, commandTableFor(model.startsWith(QLatin1String("CSQ"))), rgaMode,
                parent)
    , m_binaryReplies({mr, tp, sc, hs})
    , m_statusList({er, ec, ef, em, eq, ed, ep})
    , m_factoryTuneList({di, ds, ri, rs})
    , m_fullStatusList({er, fl, hv, V00Cmd::id, ee, ie, mf, mg,  mi,  mo,  mv,  nf, sa,
                        vf, sp, st, rs,         ri, ds, di, xv1, xv2, xv3, xv4, ce})
{
    // onReplyAvailable drops a reply whose mnemonic has no key here, so the keys must be in place
    // before the first bytes are handled.
    m_params = new RgaV00Params(this);
    m_params->addKeys(commandTableKeys(&m_table));
    m_filamentOnEmission = m_table.value(fl).defaultValue;
    // The port may still be null at construction; then no readyRead connection is made here.
    if (QIODevice *device = this->port())
        connect(device, &QIODevice::readyRead, this, &RgaV00::processReply);
    // The driver listens to its own signal. On the same thread the slot runs inside the emit, so
    // processReply may find its queues changed when the emit returns.
    connect(this, &RgaDevice::replyAvailable, this, &RgaV00::onReplyAvailable);
}

bool RgaV00::isCisHead() const
{
    return isCisId(id());
}

// Drops received bytes only; the list of awaited answers stays as it is.
void RgaV00::clearReplyBuffer()
{
    m_replyBuffer.clear();
}

void RgaV00::clearCommandQueues()
{
    RgaDevice::clearCommandQueues();
    // Bytes left over would otherwise be taken for the answer to the next command.
    m_replyBuffer.clear();
}

// Records nothing as awaited: a caller that expects an answer has to add it to m_awaited itself.
void RgaV00::write(const QByteArray &bytes)
{
    writeToPort(bytes);
    qDebug() << "Sent" << bytes;
}

// Sends a query directly, bypassing the pending queue. sendCommand uses it to read a setting back
// right after writing it.
void RgaV00::writeQuery(const QByteArray &mnemonic)
{
    m_awaited.append(mnemonic);
    writeToPort(mnemonic + "?\r");
    qDebug() << "Sent" << mnemonic + "?\r"
             << "sentQueryCmdQ =" << m_awaited.join(',');
    emit waitingReply(mnemonic);
    emit sent(mnemonic + '?');
}

void RgaV00::refuse(const QByteArray &cmd)
{
    emit error(LinkError::InvalidCommand, QString::fromLatin1(maskedLine(cmd.trimmed())));
}

// Splits a line into lower-case parts: " MI10" gives "mi" and "10", while "mi?" gives "mi" as a
// query. An empty mnemonic marks a line that could not be split.
void RgaV00::splitCommand(const QByteArray &cmd, QByteArray &mnemonic, QByteArray &argument,
                          bool &isQuery)
{
    const QByteArray text = cmd.trimmed().toLower();
    mnemonic.clear();
    argument.clear();
    const int question = int(text.indexOf('?'));
    // A question mark in first place has no mnemonic before it and does not make a query.
    isQuery = question > 0;
    if (isQuery) {
        mnemonic = text.left(question).trimmed();
        return;
    }
    // Names with a colon, such as the "xv:" keys, are storage keys and not lines that can be set.
    if (text.contains(':') || text.size() < 2) {
        qCritical() << "Invalid command" << maskedLine(cmd);
        return;
    }
    mnemonic = text.left(2);
    argument = text.mid(2).trimmed();
}

// Gives the number by which a set command is range-checked and by which sendCommand picks its
// case; the text sent to the device is still the original argument.
double RgaV00::setValue(const QByteArray &mnemonic, const QByteArray &argument,
                        const CmdInfo &info) const
{
    bool isNumber = false;
    const double parsed = argument.toDouble(&isNumber);
    // "*" is no number, so the table default stands in for it and the range test can pass.
    if (m_factoryTuneList.contains(mnemonic) && argument == "*")
        return info.defaultValue;
    if (noArgumentCommands().contains(mnemonic))
        return 0;
    // Below every range: a text that is no number fails the range test.
    return isNumber ? parsed : std::numeric_limits<int>::min();
}

// Adds the range test to the checks of the base class. An earlier verdict is kept, since only a
// set command accepted so far is tested.
CommandCheck RgaV00::checkLine(const QByteArray &line)
{
    CommandCheck check = RgaDevice::checkLine(line);
    if (check.accepted() && !check.isQuery
        && !check.info.inRange(setValue(check.mnemonic, check.argument, check.info)))
        check.verdict = CommandCheck::BadSetArguments;
    return check;
}

void RgaV00::sendCommand(const QByteArray &cmd)
{
    // Off line, the command is dropped with a log entry and no error signal.
    if (linkState() != LoggedIn) {
        qDebug() << "Communication is not ready.";
        return;
    }
    const CommandCheck check = checkLine(cmd);
    const QByteArray &mnemonic = check.mnemonic;
    const QByteArray &argument = check.argument;
    if (check.verdict == CommandCheck::NotSupported) {
        qCritical() << "Command" << maskedLine(cmd) << "is not supported";
        refuse(cmd);
        return;
    }
    // validateReply and retryOnCommTimeout resend this line when its answer is bad or missing, so
    // it is kept in full.
    m_lastSent = cmd;
    if (!check.accepted()) {
        if (check.verdict == CommandCheck::NotQueryable)
            qCritical() << "Invalid query command:" << mnemonic;
        else if (check.verdict == CommandCheck::NotSettable)
            qCritical() << "Invalid set command" << mnemonic << argument;
        else
            qCritical() << "Invalid parameter for" << mnemonic << argument;
        refuse(cmd);
        return;
    }
    const CmdInfo &info = check.info;

    // The mnemonic is listed before the write, so an answer can never arrive unannounced.
    if (check.isQuery) {
        m_awaited.append(mnemonic);
        write(mnemonic + "?\r");
        emit waitingReply(mnemonic);
        emit sent(mnemonic + '?');
    } else {
        const double value = setValue(mnemonic, argument, info);
        QByteArray awaited;
        if (info.answersOnSet) {
            // The status that ends a degas comes unasked, minutes later. It is therefore announced
            // through waitingReply but not put in m_awaited, and handleUnexpectedBytes picks it
            // up.
            if (mnemonic == dg) {
                if (value != 0) {
                    setActivity(Degassing);
                    qDebug() << "Degassing started.";
                    awaited = er;
                } else if (activity() == Degassing) {
                    // A stop ends the activity at once without waiting for the device, so the
                    // finishing signals are emitted here.
                    setActivity(Idle);
                    qDebug() << "Degas stopped.";
                    emit degasFinished();
                    emit replyProcessed(QByteArray(er));
                    // Commands held back while degassing may go now.
                    if (!m_pending.isEmpty())
                        startPump();
                }
            } else if (mnemonic == cl) {
                // Works like a degas: the closing status byte is taken by handleUnexpectedBytes,
                // not matched through m_awaited.
                setActivity(ElectrometerCalibration);
                qDebug() << "Detector calibration started.";
                awaited = er;
            } else if (info.answersWithStatus) {
                // These commands are answered by a status byte, so the answer is handled as if er
                // had been queried.
                awaited = er;
                m_awaited.append(awaited);
            } else if (mnemonic == sc || mnemonic == hs) {
                // The answer to a scan command is the data stream itself. The activity is set
                // before the write because consumeScanData treats an idle state as an abort.
                awaited = mnemonic;
                m_awaited.append(awaited);
                setActivity(mnemonic == sc ? AnalogScan : HistogramScan);
            } else if ((mnemonic == mr && value == 0) || mnemonic == ml) {
                // nothing is awaited
            } else {
                // For example, mr28 waits for an mr reading, whereas mr0 above waits for nothing.
                awaited = mnemonic;
                m_awaited.append(awaited);
            }
        }
        write(mnemonic + argument + '\r');
        if (!awaited.isEmpty())
            emit waitingReply(awaited);
        emit sent(mnemonic + argument);
        // Reading the value back makes the stored parameter follow what the device really took:
        // mi10 is followed by mi?. xv is left out because its meaning depends on the address in
        // xa, and setCisParameter queues that query itself.
        if (info.queryable && mnemonic != xv)
            writeQuery(mnemonic);
    }

    // A running timer is not restarted, so sending more commands does not extend the wait for an
    // earlier answer.
    if (!m_awaited.isEmpty() && m_commTimer && !m_commTimer->isActive())
        m_commTimer->start();
    restartLinkTimers();
}

// Runs on each readyRead. A partial answer stays in m_replyBuffer with m_currentReply still set,
// and the next call carries on from there.
void RgaV00::processReply()
{
    restartLinkTimers();
    QIODevice *device = port();
    // Returns before reading, so bytes that arrive while another driver holds the port stay in the
    // device.
    if (linkState() != LoggedIn || !holdsPort() || !device)
        return;
    m_replyBuffer += device->readAll();
    // Called once more for bytes the analyzer's driver handed back on the
    // shared link after this driver had read them already: nothing new.
    if (m_replyBuffer.isEmpty() && m_currentReply.isEmpty() && m_awaited.isEmpty())
        return;

    if (m_currentReply.isEmpty() && m_awaited.isEmpty()) {
        handleUnexpectedBytes();
        return;
    }

    while (!m_currentReply.isEmpty() || !m_awaited.isEmpty()) {
        if (m_currentReply.isEmpty()) {
            // Answers carry no name of their own; the oldest awaited mnemonic is what tells the
            // bytes apart.
            m_currentReply = m_awaited.takeFirst();
            // Done only when the mnemonic leaves the queue, so the buffer is reset once per scan
            // and not on each chunk.
            if (m_currentReply == sc || m_currentReply == hs)
                startScanStream();
        }
        // A copy, because slots run by the emits below can clear or replace m_currentReply.
        const QByteArray current = m_currentReply;
        if (current == mr || current == tp) {
            // Raw readings are exactly four bytes with no terminator, and any byte value may occur
            // in them, so only the length marks the end.
            if (m_replyBuffer.size() < 4)
                break;
            const QByteArray reading = m_replyBuffer.left(4);
            m_replyBuffer.remove(0, 4);
            emit replyAvailable(current, reading);
            emit replyProcessed(current);
            // Cleared only if it is still this answer; a retry started inside the emit may already
            // have reset it.
            if (m_currentReply == current)
                m_currentReply.clear();
        } else if (current == sc || current == hs) {
            // False means the scan still expects data, so the rest waits for the next readyRead.
            if (!consumeScanData())
                return;
        } else {
            const int end = int(textReplyEnd());
            if (end < 0) {
                qDebug() << "replyBuffer =" << m_replyBuffer;
                break;
            }
            const QByteArray value = m_replyBuffer.left(end).trimmed();
            // The point counts are checked before they are passed on, because they decide how many
            // bytes belong to the coming scan.
            const bool sized
                = (current != ap && current != hp) || acceptPointsReply(current, value);
            if (m_commTimer)
                m_commTimer->start();
            // The extra one removes the terminator along with the text.
            m_replyBuffer.remove(0, end + 1);
            if (sized)
                emit replyAvailable(current, value);
            emit replyProcessed(current);
            if (m_currentReply == current)
                m_currentReply.clear();
            // Comes after m_currentReply is cleared, since it may start the pump and send the next
            // command.
            if (!sized)
                discardRequestedScan(current);
        }
        if (m_awaited.isEmpty()) {
            // The timer stops only when no answer is open, neither a partly received one nor a
            // queued one.
            if (m_currentReply.isEmpty() && m_commTimer)
                m_commTimer->stop();
            break;
        }
    }
    // Behind an analyzer the rest may be the analyzer's reply.
    if (m_currentReply.isEmpty() && m_awaited.isEmpty())
        handOnUnclaimedBytes(m_replyBuffer);
}

// Sorts out bytes that arrive while nothing is awaited: the end of a degas or calibration,
// leftovers of an aborted scan, or a real mismatch.
void RgaV00::handleUnexpectedBytes()
{
    const int mode = activity();
    if (mode == Degassing || mode == ElectrometerCalibration) {
        // The unasked status byte that ends degassing or calibration.
        const int end = int(m_replyBuffer.indexOf('\r'));
        if (end < 0)
            return;
        const QByteArray status = m_replyBuffer.left(end).trimmed();
        // Idle is set before the signals and the pump, so whatever they trigger sees the finished
        // state.
        setActivity(Idle);
        if (mode == Degassing)
            qDebug() << "Degas finished - reply =" << m_replyBuffer;
        else
            qDebug() << "Detector calibration finished - reply =" << m_replyBuffer;
        m_replyBuffer.clear();
        if (mode == Degassing)
            emit degasFinished();
        else
            emit electrometerCalFinished();
        // Feeds the status through the normal path, so its error bits are followed up just like
        // those of a queried er.
        emit replyAvailable(QByteArray(er), status);
        emit replyProcessed(QByteArray(er));
        // Commands queued meanwhile go out now.
        if (!m_pending.isEmpty())
            startPump();
        return;
    }
    // The stop sequence of an aborted scan leaves data behind that nobody awaits; during the
    // cleanup this is expected and is not reported as an error.
    if (m_abortCleanup->isActive()) {
        qDebug() << "Scan aborting in progress. ReplyBuffer =" << m_replyBuffer;
        return;
    }
    qDebug() << "Command Queue Empty Error. Clearing receiving buffer."
             << "Mode =" << mode << "Last scan type =" << m_lastScanType
             << "Reply_buffer =" << m_replyBuffer;
    emit error(LinkError::UnexpectedData, QString());
    m_replyBuffer.clear();
    m_droppingReply = false;
    if (m_commTimer)
        m_commTimer->stop();
    emitReplyProcessedLater(3000);
}

// Turns a point count into m_expectedScanPoints; false means the count is unusable and the scan
// must not run with it.
bool RgaV00::acceptPointsReply(const QByteArray &mnemonic, const QByteArray &value)
{
    int count = 0;
    // Checked before it sizes the buffer or takes part in any arithmetic.
    if (!readScanCount(value, sa, count)) {
        qWarning() << "Invalid scan size" << mnemonic << "=" << value
                   << "largest =" << largestScanCount(sa);
        return false;
    }
    if (count < 1)
        qDebug() << "Received" << mnemonic << "=" << value << "RawBuffer =" << m_replyBuffer
                 << "scanDataSize =" << count;
    // The stream carries one value more than the points: a count of 100 gives 101 values, or 404
    // bytes.
    m_expectedScanPoints = count + 1;
    return true;
}

// Withdraws the scan queued behind a bad point count and, if the scan is still wanted and retries
// remain, queues both commands again.
void RgaV00::discardRequestedScan(const QByteArray &pointsMnemonic)
{
    const bool analog = pointsMnemonic == ap;
    const QByteArray scanCommand = QByteArray(analog ? sc : hs) + '1';
    const RgaMode mode = analog ? AnalogScan : HistogramScan;
    m_pending.removeAll(scanCommand);
    emit scanDiscarded(mode);
    // Without the matching activity nobody is running this scan, so it is dropped for good.
    if (activity() != mode) {
        qWarning() << "Invalid scan size. Scan is discarded:" << scanCommand;
        resetScanRetries();
        return;
    }
    if (!mayRetryScan(scanCommand))
        return;
    qWarning() << "Invalid scan size. Scan is discarded and retried:" << scanCommand;
    // Two prepends reverse the order, so the point query goes out first and the scan follows it.
    m_pending.prepend(scanCommand);
    m_pending.prepend(pointsMnemonic + '?');
    startPump();
}

// Readies the shared buffer and counters for a new scan. m_expectedScanPoints must already hold
// the count from the ap or hp reply.
void RgaV00::startScanStream()
{
    m_pointsReceived = 0;
    m_scanBuffer->clear();
    emit replyAvailable(m_currentReply, QByteArray::number(m_expectedScanPoints));
    m_scanInProgress = true;
    // No command may go out while data streams in, because its answer would mix with the scan
    // values; consumeScanData restarts the pump at the end.
    m_pump->stop();
    m_lastScanType = m_currentReply == sc ? AnalogScan : HistogramScan;
    m_scanMode = m_lastScanType;
    emit scanStarted(m_scanBuffer, m_lastScanType);
}

// Moves whole four-byte values from the reply buffer into the scan. Returns false while more are
// due, true once the scan is complete or aborted.
bool RgaV00::consumeScanData()
{
    // Only the values the scan still expects; later bytes are the next reply.
    const int missing = std::max(0, m_expectedScanPoints - m_pointsReceived);
    const int available = int(m_replyBuffer.size() / 4);
    // With 101 expected, 98 received and 20 bytes at hand, 3 values are missing and 5 available:
    // 12 bytes are taken and 8 stay for the next reply.
    const int count = std::min(missing, available);
    const char *data = m_replyBuffer.constData();
    for (int i = 0; i < count; ++i)
        m_scanBuffer->append(float(qFromLittleEndian<qint32>(data + 4 * i)));
    m_replyBuffer.remove(0, 4 * count);
    m_pointsReceived += count;

    if (m_pointsReceived < m_expectedScanPoints && activity() != Idle) {
        // Restarting on each chunk makes the timeout measure silence on the line and not the
        // length of the scan.
        if (m_commTimer)
            m_commTimer->start();
        return false;
    }

    // Copied first, since the calls and signals below can start new work that overwrites the
    // members.
    const QByteArray mnemonic = m_currentReply;
    const int scanType = m_lastScanType;
    m_currentReply.clear();
    if (m_pointsReceived >= m_expectedScanPoints) {
        m_scanInProgress = false;
        resetScanRetries();
        onGoodReply();
        // The activity must be idle before the pump and the listeners run, so a new scan can be
        // started from scanFinished.
        setActivity(Idle);
        startPump();
        emit scanFinished(m_scanBuffer, scanType);
        emit replyProcessed(mnemonic);
    } else {
        // Reached when the activity went idle before all values came in. Both commands go in one
        // write, and the er answer is not listed as awaited; handleUnexpectedBytes tolerates it
        // while the cleanup timer runs.
        const QByteArray stop = QByteArray(mr0) + '\r' + er + "?\r";
        writeToPort(stop);
        qDebug() << "Aborting scan...Sent" << stop;
        emit sent(stop);
        if (m_commTimer)
            m_commTimer->start();
        // Hands the aborted mnemonic to whoever handles the timer, because m_currentReply is
        // already empty by then.
        m_abortCleanup->setProperty("abortedCmd", mnemonic);
        m_abortCleanup->start();
        emit scanAborted(m_scanBuffer, scanType);
    }
    m_lastScanType = 0;
    return true;
}

// Checks, stores and announces one complete answer. The order matters: listeners of the change
// signals can already read the new value from m_params.
void RgaV00::onReplyAvailable(QByteArray cmd, QByteArray value)
{
    const bool raw = cmd == mr || cmd == tp;
    qDebug() << "Received" << cmd << (raw ? hexBytes(value) : value);
    if (!m_params || !m_params->contains(cmd))
        return;

    if (raw) {
        if (value.size() < 4)
            return;
        const qint32 reading = qFromLittleEndian<qint32>(value.constData());
        const float current = float(reading);
        qDebug() << "ionCurrent" << reading << hexBytes(value) << current;
        if (cmd == mr) {
            // In these modes each reading is one point of a running series. It goes into the scan
            // buffer and is not stored as a parameter, and the last one expected ends the series.
            if (activity() == PressureVsTime || activity() == LeakTest) {
                ++m_multiMassReceived;
                m_scanBuffer->append(current);
                if (m_multiMassReceived >= m_multiMassExpected) {
                    const int mode = activity();
                    setActivity(Idle);
                    emit scanFinished(m_scanBuffer, mode);
                }
                return;
            }
            emit singleMassIonCurrentAvailable(current);
        } else {
            emit totalPressureIonCurrentAvailable(double(current));
        }
    }

    if (!validateReply(cmd, value))
        return;

    if (cmd == V00Cmd::id)
        emit idAvailable(QString::fromLatin1(value));
    // Forgetting the old status makes a repeated error count as a change below, so it is handled
    // and reported every time.
    if (m_statusList.contains(cmd))
        m_params->clearValue(cmd);
    if (cmd == xv) {
        // An xv answer does not say which parameter it belongs to; the address last stored for xa
        // decides.
        const int address = m_params->valueAsInt(xa, 0);
        if (address >= 1 && address <= 10) {
            const QByteArray key = QByteArray("xv:") + QByteArray::number(address);
            if (m_params->contains(key) && m_params->value(key) != value) {
                m_params->setValue(key, value);
                emit paramValueChanged(key, value);
                const double real = value.toDouble();
                if (key == xv4)
                    emit ppSensitivityChanged(real);
                else if (key == xv5)
                    emit cisIonizerModeChanged(int(real + 0.5));
            }
        }
    }

    // An unchanged value is not announced again, which keeps periodic queries quiet.
    if (m_params->value(cmd) != value) {
        m_params->setValue(cmd, value);
        emit paramValueChanged(cmd, value);
        if (m_statusList.contains(cmd))
            handleStatusReply(cmd, value.toInt());
        emitParameterSignal(cmd, value);
    }

    // The marker names the last query of a full status request. Answers come in order, so the
    // earlier ones have been handled by now.
    if (!m_fullStatusMarker.isEmpty() && m_fullStatusMarker == cmd) {
        m_fullStatusMarker.clear();
        emit fullStatusReady();
    }
}

// Maps a stored reply to its typed signal. Both conversions are tried up front, and each branch
// uses the one that fits its signal.
void RgaV00::emitParameterSignal(const QByteArray &cmd, const QByteArray &value)
{
    const double real = value.toDouble();
    const int integer = value.toInt();
    if (cmd == fl)
        emit electronEmissionCurrentChanged(real);
    else if (cmd == ee)
        emit electronEnergyChanged(integer);
    else if (cmd == vf)
        emit focusPlateVoltageChanged(integer);
    else if (cmd == ie)
        emit ionEnergyChanged(m_params->ionEnergy());
    else if (cmd == hv)
        emit cemVoltageChanged(integer);
    else if (cmd == mg)
        emit cemStoredGainChanged(real);
    else if (cmd == ri)
        emit rfInterceptChanged(real);
    else if (cmd == rs)
        emit rfSlopeChanged(real);
    else if (cmd == di)
        emit dcInterceptChanged(integer);
    else if (cmd == ds)
        emit dcSlopeChanged(real);
    else if (cmd == sp)
        emit ppSensitivityChanged(real);
    else if (cmd == st)
        emit tpSensitivityChanged(real);
}

// Decides whether an answer may be stored. An unusable one starts a reset and retry, so the caller
// must stop working on it.
bool RgaV00::validateReply(const QByteArray &cmd, const QByteArray &value)
{
    // Once another command has been sent, the retry count of the old one no longer applies.
    if (m_lastSent != in0 && m_lastSent != m_retriedCommand)
        m_retriedCommand.clear();
    // Raw bytes have no text form to test.
    if (m_binaryReplies.contains(cmd))
        return true;
    const CmdInfo info = m_table.value(cmd);
    if (!info.queryable) {
        qDebug() << "Received value" << value << "for" << cmd << ". Value Ignored.";
        return false;
    }

    bool ok = false;
    if (cmd == V00Cmd::id) {
        ok = isValidRgaId(QString::fromLatin1(value));
    } else if (cmd == er) {
        const int status = value.toInt(&ok, 10);
        // 123 is the sum of all error bits: 1 + 2 + 8 + 16 + 32 + 64.
        ok = ok && status >= 0 && status <= 123;
    } else if (cmd == mv && (!m_params || !m_params->cemOption())) {
        // Without the CEM option, whatever comes back for mv is accepted, so it does not trigger
        // retries.
        ok = true;
    } else if (info.replyType == CmdInfo::Real) {
        // "inf" and "nan" parse as numbers, hence the extra test for a finite value.
        ok = std::isfinite(value.toDouble(&ok)) && ok;
    } else if (info.replyType == CmdInfo::Integer) {
        value.toInt(&ok, 10);
    } else {
        ok = true;
    }
    if (ok) {
        // The status byte that answers a reset says nothing of the query
        // that failed: it does not show the link working.
        if (m_lastSent != in0)
            onGoodReply();
        return true;
    }

    qCritical() << "Received invalid value" << value << "for" << cmd;
    qDebug() << "Reply buffer dump:" << m_replyBuffer << "Hex =" << hexBytes(m_replyBuffer);
    // Counts only failures of the same command. The first three bad answers each cause a retry;
    // the fourth is reported.
    const int retries = m_retriedCommand.isEmpty() ? 0 : m_invalidRetries;
    m_invalidRetries = retries + 1;
    if (retries < 3) {
        // Copied because the reset started below can replace m_lastSent.
        const QByteArray command = m_lastSent;
        resetAndRetry(command);
        m_retriedCommand = command;
    } else {
        reportRetriesSpent();
    }
    return false;
}

// Drops everything half received or awaited, then lets a reset go out ahead of the command. With
// queued set, the command is already in m_pending and is not added twice.
void RgaV00::resetAndRetry(const QByteArray &command, bool queued)
{
    m_replyBuffer.clear();
    m_droppingReply = false;
    m_awaited.clear();
    m_currentReply.clear();
    qInfo() << "Resets RGA buffer with command" << in0 << "and retry" << maskedLine(command);
    // The command goes in first and the reset is put before it, giving in0 and then the command.
    if (!queued && !command.isEmpty())
        m_pending.prepend(command);
    // A reset retried before it went out is sent once.
    if (m_pending.value(0) != in0)
        m_pending.prepend(QByteArray(in0));
    startPump();
}

// Follows up a changed status: er leads to queries for the error bytes it names, and an error byte
// is reported and followed by fresh readings.
void RgaV00::handleStatusReply(const QByteArray &cmd, int value)
{
    if (cmd == er) {
        if (value <= 0) {
            // No error bit is set, so all error bytes are known to be zero without asking; only
            // those that change are announced.
            for (const auto &[bit, mnemonic] : errorByteMnemonics()) {
                Q_UNUSED(bit)
                if (m_params->value(mnemonic) != "0") {
                    m_params->setValue(mnemonic, "0");
                    emit paramValueChanged(mnemonic, "0");
                }
            }
            return;
        }
        qWarning().noquote()
            << QStringLiteral("Received Status Error Byte = 0x%1").arg(value, 0, 16);
        for (const auto &[bit, mnemonic] : errorByteMnemonics()) {
            if (!(value & bit))
                continue;
            const QByteArray query = mnemonic + '?';
            // With commands waiting, the queries jump the queue. Each is put in front of the last,
            // so a status of 34 asks ed before ef.
            if (!m_pending.isEmpty()) {
                m_pending.prepend(query);
                qDebug() << "PendingCmdQ" << m_pending.join(',');
            } else {
                queueCommand(query);
            }
        }
        return;
    }
    if (value <= 0)
        return;
    const int bit = statusBitOf(cmd);
    const QMetaEnum statusBits = statusEnum(FW::RgaV00::staticMetaObject, "StatusErrorByte");
    qWarning().noquote() << "Received error byte" << statusBits.valueToKey(bit)
                         << QStringLiteral("value = 0x%1").arg(value, 0, 16);
    // Packs both numbers into one code: bit 8 with value 2 gives 8 * 65536 + 2 = 524290.
    emit error(LinkError::V00Status, QString::number(qint64(bit) * 65536 + value));
    // After these errors the stored CEM voltage, and below it the emission current, may no longer
    // be true, so they are read again.
    if (bit == 8 || bit == 32 || bit == 64)
        sendQueryCommand(hv);
    if (bit == 2 || bit == 32 || bit == 64)
        sendQueryCommand(fl);
}

// Returns true when a retry has been queued, and false when the caller has to treat the timeout as
// final.
bool RgaV00::retryOnCommTimeout()
{
    if (activity() == Idle) {
        qDebug() << "System is in idle. Aborting retry on CommTimeout";
        return false;
    }
    QByteArray mnemonic;
    QByteArray argument;
    bool isQuery = false;
    splitCommand(m_lastSent, mnemonic, argument, isQuery);
    if (m_lastSent.isEmpty() || mnemonic.isEmpty() || !m_table.contains(mnemonic)) {
        qDebug() << "Last command is not available" << m_currentReply << maskedLine(m_lastSent);
        return false;
    }
    // The reset went unanswered, or the link's check that it is in step
    // before the reset goes out: the command retried, still queued behind
    // them, failed once more. A reset of its own is tried once.
    const bool resetUnanswered = !timedOutCommand().isEmpty()
        && (mnemonic == in || m_pending.contains(timedOutCommand()));
    if (mnemonic == in && !resetUnanswered) {
        qWarning() << maskedLine(m_lastSent) << "is already sent. No more attempts.";
        ++m_initTimeouts;
        return false;
    }
    m_initTimeouts = 0;
    // When the reset itself got no answer, the command to retry is the one that timed out before
    // it, not the last line sent.
    const QByteArray failed = resetUnanswered ? timedOutCommand() : m_lastSent;
    if (resetUnanswered)
        splitCommand(failed, mnemonic, argument, isQuery);
    // Clears bytes and awaited answers, so that a late reply is not matched to a later command.
    const auto giveUp = [this] {
        m_replyBuffer.clear();
        m_awaited.clear();
        m_currentReply.clear();
        return false;
    };
    if (mnemonic == sc || mnemonic == hs) {
        qWarning() << "Communication timeout on" << maskedLine(m_lastSent);
        // If the reset went unanswered, the scan was already discarded on the first timeout and
        // must not be announced twice.
        if (!resetUnanswered) {
            qDebug() << "Scan data point received" << m_scanBuffer->size() << "/"
                     << m_expectedScanPoints;
            emit scanDiscarded(mnemonic == sc ? AnalogScan : HistogramScan);
            m_scanInProgress = false;
        }
        if (!mayRetryScan(failed, false))
            return giveUp();
        noteTimedOutScan(failed);
        // After an unanswered reset the command is still waiting in m_pending, which the second
        // argument says.
        resetAndRetry(failed, resetUnanswered);
        return true;
    }
    // Only queries and readings are repeated here; other commands fall through to the end without
    // a retry.
    if (mnemonic == mr || m_table.value(mnemonic).queryable) {
        qWarning() << "Communication timeout on" << maskedLine(m_lastSent);
        if (!mayRetryTimedOutQuery(failed))
            return giveUp();
        resetAndRetry(failed, resetUnanswered);
        return true;
    }
    qWarning() << "Communication timeout on" << maskedLine(m_lastSent)
               << ". Retry is not attempted.";
    return false;
}

// Writes the stop straight to the port, past the queue, then forgets all awaited answers and
// received bytes.
void RgaV00::sendStopNow()
{
    const QByteArray stop = QByteArray(mr0) + '\r' + er + "?\r";
    write(stop);
    emit sent(stop);
    m_awaited.clear();
    m_replyBuffer.clear();
}

void RgaV00::stopScanNow()
{
    // Covers a scan that was sent but has not begun streaming. Once it streams it sits in
    // m_currentReply, and consumeScanData ends it when the activity goes idle.
    if (m_awaited.contains(sc) || m_awaited.contains(hs))
        sendStopNow();
}

void RgaV00::stopSingleMass()
{
    write(QByteArray(mr0) + '\r');
    emit sent(QByteArray(mr0));
}

// Reads the mass from characters 7 to 9 of the identity: "ABCDEF200" gives 200. A shorter or
// unreadable identity falls back to 100.
int RgaV00::maxMass()
{
    const QString identity = id();
    bool ok = false;
    const int mass = identity.left(9).right(3).toInt(&ok);
    if (ok && identity.size() >= 9)
        return mass;
    qWarning() << "Unable to determine available Max Mass for device" << identity
               << ". Using Max Mass" << 100;
    return 100;
}

QByteArrayList RgaV00::scanCommands() const
{
    return {sc, hs, mr};
}

QByteArrayList RgaV00::calibrationCommands() const
{
    return {cl, ca};
}

// A mass outside 1 to maxMass is ignored without a message.
void RgaV00::setInitialMass(int mass)
{
    if (mass >= 1 && mass <= maxMass())
        queueSetCommandInt(mi, mass);
}

void RgaV00::setFinalMass(int mass)
{
    if (mass >= 1 && mass <= maxMass())
        queueSetCommandInt(mf, mass);
}

void RgaV00::setStepsPerAmu(int steps)
{
    if (m_table.value(sa).inRange(steps))
        queueSetCommandInt(sa, steps);
}

// Not checked here; an index out of range is refused by checkLine when the command is sent.
void RgaV00::setScanRate(int index)
{
    queueSetCommandInt(nf, index);
}

void RgaV00::setEmissionCurrent(double milliAmps)
{
    queueSetCommandDouble(fl, milliAmps, 'f', 2);
}

void RgaV00::setCemVoltage(int volts)
{
    queueSetCommandInt(hv, volts);
}

// Checked before queueing, so the warning shows the value asked for and not its rounded text.
void RgaV00::setCemStoredGain(double gain)
{
    if (!m_table.value(mg).inRange(gain)) {
        qWarning() << "CEM stored gain out of bound" << gain << ". Command is not sent.";
        return;
    }
    queueSetCommandDouble(mg, gain, 'f', 4);
}

void RgaV00::setCemStoredVoltage(int volts)
{
    if (!m_table.value(mv).inRange(volts)) {
        qWarning() << "CEM stored bias voltage out of bound" << volts << ". Command is not sent.";
        return;
    }
    queueSetCommandInt(mv, volts);
}

void RgaV00::setElectronEnergy(int eV)
{
    if (m_table.value(ee).inRange(eV))
        queueSetCommandInt(ee, eV);
}

void RgaV00::setFocusVoltage(int volts)
{
    if (m_table.value(vf).inRange(volts))
        queueSetCommandInt(vf, volts);
}

// The device knows two settings only, sent as 0 and 1. A CIS head maps 4 to 0 and 8 to 1, other
// heads map 8 to 0 and 12 to 1; other energies send nothing.
void RgaV00::setIonEnergy(int eV)
{
    if (eV == ionEnergyMin())
        queueSetCommandInt(ie, 0);
    else if (eV == ionEnergyMax())
        queueSetCommandInt(ie, 1);
}

void RgaV00::startDegas(int minutes)
{
    const int maximum = int(m_table.value(dg).maximum);
    // The lower bound of 1 keeps a start from becoming dg0, which is the stop command. The inner
    // max keeps the bounds in order, as std::clamp requires, even if the table maximum is 0.
    queueSetCommandInt(dg, std::clamp(minutes, 1, std::max(1, maximum)));
}

void RgaV00::stopDegas()
{
    if (!m_table.value(dg).settable)
        return;
    const QByteArray stop = QByteArray(dg) + '0';
    // With nothing queued, awaited or streaming, the normal queue sends the stop without delay.
    if (m_pending.isEmpty() && m_awaited.isEmpty() && m_currentReply.isEmpty()
        && !m_scanInProgress) {
        queueCommand(stop);
        return;
    }
    // Ahead of everything: the pump lets it through while degassing.
    m_pending.removeAll(stop);
    m_pending.prepend(stop);
    startPump();
}

void RgaV00::calibrateElectrometer()
{
    queueCommand(cl);
}

void RgaV00::setDcOffset(double value)
{
    // The fraction is cut off toward zero, so 1.7 is sent as 1.
    queueSetCommandInt(di, int(value));
}

void RgaV00::setDcSlope(double value)
{
    queueSetCommandDouble(ds, value, 'f', 4);
}

void RgaV00::setRfOffset(double value)
{
    queueSetCommandDouble(ri, value, 'f', 4);
}

void RgaV00::setRfSlope(double value)
{
    queueSetCommandDouble(rs, value, 'f', 4);
}

// Queues each tuning command with "*", which setValue replaces by the table default for the range
// check.
void RgaV00::loadFactoryTune()
{
    for (const QByteArray &mnemonic : std::as_const(m_factoryTuneList))
        queueCommand(mnemonic + '*');
}

void RgaV00::setPpSensitivity(double sensitivity)
{
    if (isCisHead()) {
        // A CIS head keeps one sensitivity per ionizer mode, so the present mode selects the
        // parameter address. The stored value is a thousand times larger: 0.1 is written as 100.
        const int parameter = cisSensitivityParameter(m_params->cisParameter5());
        setCisParameter(parameter, sensitivity * 1000.0);
        return;
    }
    queueSetCommandDouble(sp, sensitivity, 'f', 4);
}

void RgaV00::setTpSensitivity(double sensitivity)
{
    queueSetCommandDouble(st, sensitivity, 'f', 4);
}

void RgaV00::setTotalPressureEnabled()
{
    queueCommand(QByteArray(tp) + '1');
}

void RgaV00::requestTotalPressure()
{
    setTotalPressureEnabled();
}

void RgaV00::queryTotalPressure()
{
    // A CIS head is not asked for the total pressure.
    if (!isCisHead())
        queueCommand(QByteArray(tp) + '?');
}

// Pass a mass above zero: mr0 is the stop form and brings no reading.
void RgaV00::measureSingleMass(int mass)
{
    queueCommand(QByteArray(mr) + QByteArray::number(mass));
}

// Needs the activity set to AnalogScan beforehand; otherwise nothing is sent.
void RgaV00::startAnalogScan()
{
    if (activity() != AnalogScan)
        return;
    resetScanRetries();
    // The point count must arrive before the scan starts, because it tells consumeScanData how
    // many values to take.
    queueCommand(QByteArray(ap) + '?');
    queueCommand(QByteArray(sc) + '1');
}

// Same order as the analog scan, with hp giving the count for hs; the activity must already be
// HistogramScan.
void RgaV00::startHistogramScan()
{
    if (activity() != HistogramScan)
        return;
    resetScanRetries();
    queueCommand(QByteArray(hp) + '?');
    queueCommand(QByteArray(hs) + '1');
}

void RgaV00::initialize(int level)
{
    queueSetCommandInt(in, level);
}

void RgaV00::setCisParameter5(int mode)
{
    setCisParameter(5, mode);
}

void RgaV00::queryCisParameter(int n)
{
    if (n < 1 || n > 10) {
        qWarning() << "Invalid CIS parameter address" << n;
        return;
    }
    // The address has to precede the query: it selects the parameter, and onReplyAvailable files
    // the answer under it.
    queueSetCommandInt(xa, n);
    queueCommand(QByteArray(xv) + '?');
}

// Selects the address, writes the value with six significant digits, then reads it back so that
// the stored copy follows the device.
void RgaV00::setCisParameter(int n, double value)
{
    if (n < 1 || n > 10) {
        qWarning() << "Invalid CIS parameter address" << n;
        return;
    }
    queueSetCommandInt(xa, n);
    queueSetCommandDouble(xv, value, 'g', 6);
    queryCisParameter(n);
}

// Waits for a running full status request by looking again every 250 ms, so that the settings are
// applied to known values.
void RgaV00::applyInitialSettings()
{
    if (m_fullStatusMarker.isEmpty()) {
        setCisInitialSettings();
        return;
    }
    QTimer::singleShot(250, this, &RgaV00::applyInitialSettings);
}

void RgaV00::requestFullStatus()
{
    m_fullStatusMarker.clear();
    QByteArray last;
    for (const QByteArray &mnemonic : std::as_const(m_fullStatusList)) {
        // The list covers several command tables; mnemonics this model lacks are skipped.
        if (!m_table.contains(mnemonic))
            continue;
        if (mnemonic.contains("xv") && mnemonic.contains(':')) {
            // The address is the number after the colon: "xv:4" queries parameter 4.
            queryCisParameter(mnemonic.mid(mnemonic.lastIndexOf(':') + 1).toInt());
            last = xv;
        } else if (m_table.value(mnemonic).queryable) {
            queueCommand(mnemonic + '?');
            last = mnemonic;
        }
    }
    // Holds the last mnemonic actually queried. If none was, it stays empty and
    // applyInitialSettings goes ahead at once.
    m_fullStatusMarker = last;
}

void RgaV00::queryId()
{
    queueCommand(QByteArray(V00Cmd::id) + '?');
}

void RgaV00::queryStatus()
{
    queueCommand(QByteArray(er) + '?');
}

double RgaV00::emissionCurrentMin()
{
    return entryLimit(fl, &CmdInfo::minimum);
}
double RgaV00::emissionCurrentMax()
{
    return entryLimit(fl, &CmdInfo::maximum);
}
double RgaV00::emissionCurrentDefault()
{
    return entryLimit(fl, &CmdInfo::defaultValue);
}
int RgaV00::electronEnergyMin()
{
    return int(entryLimit(ee, &CmdInfo::minimum));
}
int RgaV00::electronEnergyMax()
{
    return int(entryLimit(ee, &CmdInfo::maximum));
}
int RgaV00::electronEnergyDefault()
{
    return int(entryLimit(ee, &CmdInfo::defaultValue));
}
// Fixed numbers and not table limits, because the ie command itself takes only 0 or 1.
int RgaV00::ionEnergyMin()
{
    return isCisHead() ? 4 : 8;
}
int RgaV00::ionEnergyMax()
{
    return isCisHead() ? 8 : 12;
}
int RgaV00::focusVoltageMin()
{
    return int(entryLimit(vf, &CmdInfo::minimum));
}
int RgaV00::focusVoltageMax()
{
    return int(entryLimit(vf, &CmdInfo::maximum));
}
int RgaV00::focusVoltageDefault()
{
    return int(entryLimit(vf, &CmdInfo::defaultValue));
}

// Models with xv4 keep the sensitivity a thousand times larger, so the table limit is scaled back
// to the unit setPpSensitivity takes.
double RgaV00::ppSensitivityMin()
{
    return m_table.contains(xv4) ? entryLimit(xv4, &CmdInfo::minimum) * 0.001
                                 : entryLimit(sp, &CmdInfo::minimum);
}

double RgaV00::ppSensitivityMax()
{
    return m_table.contains(xv4) ? entryLimit(xv4, &CmdInfo::maximum) * 0.001
                                 : entryLimit(sp, &CmdInfo::maximum);
}

double RgaV00::tpSensitivityMin()
{
    return entryLimit(st, &CmdInfo::minimum);
}
double RgaV00::tpSensitivityMax()
{
    return entryLimit(st, &CmdInfo::maximum);
}
double RgaV00::rfOffsetMin()
{
    return entryLimit(ri, &CmdInfo::minimum);
}
double RgaV00::rfOffsetMax()
{
    return entryLimit(ri, &CmdInfo::maximum);
}
double RgaV00::rfSlopeMin()
{
    return entryLimit(rs, &CmdInfo::minimum);
}
double RgaV00::rfSlopeMax()
{
    return entryLimit(rs, &CmdInfo::maximum);
}
double RgaV00::dcOffsetMin()
{
    return entryLimit(di, &CmdInfo::minimum);
}
double RgaV00::dcOffsetMax()
{
    return entryLimit(di, &CmdInfo::maximum);
}

// A mass range of 200 or more has its own slope limits of plus and minus 1.275; smaller ranges use
// the table.
double RgaV00::dcSlopeMin()
{
    return massRangeFromRgaId(id()) >= 200 ? -1.275 : entryLimit(ds, &CmdInfo::minimum);
}

double RgaV00::dcSlopeMax()
{
    return massRangeFromRgaId(id()) >= 200 ? 1.275 : entryLimit(ds, &CmdInfo::maximum);
}
