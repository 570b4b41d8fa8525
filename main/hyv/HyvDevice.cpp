/*
 * Drives an HYV analyzer over a line-based link on which replies are matched to queries by order
 * alone. queueCommand writes at once on an idle link and otherwise leaves the line to a timer that
 * empties the queue when no reply is open; sendCommand checks the line, writes it and records the
 * expected reply. processReply pairs incoming text with the oldest open query, and the value is
 * then checked, acted on, stored and announced by signals. Replies in turn schedule further
 * queries, so changing states are followed until they settle. The queues and the awaited key are
 * shared by sending and receiving.
 */
#include "hyv/HyvDevice.h"

#include "hyv/HyvErrorTexts.h"
#include "hyv/HyvMnemonics.h"
#include "hyv/HyvParams.h"
#include "instrument/RgaDevice.h"

#include <QDebug>
#include <QIODevice>
#include <QMetaObject>
#include <QTimer>

#include <climits>

using namespace HyvCmd;

namespace {

// The values of zmod that the code below acts on; by its table row zmod ranges from 1 to 13.
constexpr int SystemModeOff = 1;
constexpr int SystemModeStart = 3;
constexpr int SystemModeStop = 4;
constexpr int SystemModeReady = 6;
constexpr int SystemModeSleep = 7;
constexpr int SystemModeLeakTest = 10;
constexpr int SystemModeBake = 12;
// Bit 15 of the zbst value: 32769 (0x8001) reports a fault, 1 does not.
constexpr int ComponentFault = 0x8000;

// Values in which a component is still changing, by key.
const QHash<QByteArray, QList<int>> &transitionStates()
{
    // The same number means different things under different keys, 2 for instance is passing for
    // zcrg but settled for zcig. A key or value missing here counts as settled.
    static const QHash<QByteArray, QList<int>> states = {
        {zmod, {3, 4, 7, 10, 11}},
        {zcrg, {2, 3, 4, 6, 7, 8, 9}},
        {zcbp, {3, 4, 6, 7}},
        {zcrp, {3, 4, 6, 7, 8, 9}},
        {zctp, {3, 4, 5, 6, 7, 8, 9, 10}},
        {zcbv, {3, 4, 6, 7}},
        {zcsv, {3, 4, 6, 7}},
        {zcvv, {1}},
        {zcig, {3, 4, 5, 6, 7, 8, 9}},
        {zcht, {3, 4, 5, 6, 7, 9}},
        {zmbk, {3, 4, 6, 7}},
    };
    return states;
}

bool inTransition(const QByteArray &key, int value)
{
    return transitionStates().value(key).contains(value);
}

// Mode commands and component commands are answered late by the analyzer:
// their error code and read-back wait a second.
bool isSlowCommand(const QByteArray &mnemonic)
{
    return mnemonic.startsWith("ZC") || mnemonic.startsWith("ZM");
}

bool isModeCommand(const QByteArray &mnemonic)
{
    // zmlt also begins with ZM and is slow, but it is no mode command here: it starts no poll
    // sequence and gets the usual error query.
    return mnemonic == zmst || mnemonic == zmsp || mnemonic == zmsl || mnemonic == zmbk;
}

QByteArray firstPart(const QByteArray &arguments)
{
    return arguments.split(',').first().trimmed();
}

} // namespace

// The parameter store gets the keys of the family's table before a reply can arrive, since
// acceptReplyValue drops a reply whose key the store does not hold.
HyvDevice::HyvDevice(QIODevice **port, int family, QObject *parent)
    : Device(port, parent)
    , m_family(family)
    , m_table(cmdTable(family))
{
    m_params = new HyvParams(family, this);
    m_params->addKeys(commandTableKeys(&m_table));

    m_pumpTimer = new QTimer(this);
    m_pumpTimer->setInterval(20);
    connect(m_pumpTimer, &QTimer::timeout, this, &HyvDevice::onPeriodicSendCmd);
    // Only a TCP link gets the heartbeat, so the other uses of m_heartbeatTimer test for null.
    if (portType() == TcpPortType) {
        m_heartbeatTimer = new QTimer(this);
        m_heartbeatTimer->setInterval(20000);
        connect(m_heartbeatTimer, &QTimer::timeout, this, &HyvDevice::onHeartBeatTimeout);
        m_heartbeatTimer->start();
    }
    if (QIODevice *io = this->port())
        connect(io, &QIODevice::readyRead, this, &HyvDevice::processReply);
    connect(this, &Device::replyProcessed, this, &HyvDevice::onReplyRead);
}

HyvDevice::~HyvDevice() = default;

int HyvDevice::sampleHeaterLimit() const
{
    return m_family == HtFamily ? 220 : 100;
}

void HyvDevice::after(int milliseconds, const std::function<void()> &action)
{
    QTimer::singleShot(qRound(milliseconds * m_timeScale), this, action);
}

void HyvDevice::queryKeyLater(const QByteArray &key, int milliseconds)
{
    // Each key has one timer, made on first use and kept, so repeated requests for a key merge
    // into one query. The reference writes the new timer straight into the map.
    QTimer *&timer = m_followUps[key];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, key] {
            const qsizetype colon = key.indexOf(':');
            if (colon < 0)
                queueQueryOnEmptyQ(key);
            else
                queueQueryOnEmptyQ(key.left(colon), key.mid(colon + 1));
        });
    }
    // A pending query that is due sooner stands: restarting it could put it
    // off for ever.
    const int delay = qRound(milliseconds * m_timeScale);
    // With 1500 ms left, a request for 10000 changes nothing; with 9000 left, a request for 2000
    // restarts the timer at 2000.
    if (timer->isActive() && timer->remainingTime() <= delay)
        return;
    timer->start(delay);
}

// ---- Sending -------------------------------------------------------------

void HyvDevice::queueCommand(const QByteArray &line)
{
    // Writes at once only if nothing is open or queued, or the line would overtake earlier ones.
    // The signal asks for the port; a listener that grants it during the emit makes holdsPort()
    // true right after. Otherwise the line waits in the queue and the pump asks again.
    if (m_awaitedKey.isEmpty() && m_sentQueries.isEmpty() && m_sendQueue.isEmpty()) {
        if (!holdsPort())
            emit reqReadWrite(m_bulkFlag);
        if (holdsPort()) {
            sendCommand(line);
            return;
        }
    }
    m_sendQueue.append(line);
    if (!m_pumpTimer->isActive())
        m_pumpTimer->start();
}

// Does nothing if the same query is already queued, open on the link or having its reply read.
// Periodic polls use it so that a slow analyzer does not pile up equal queries.
void HyvDevice::queueQueryOnEmptyQ(const QByteArray &mnemonic, const QByteArray &arguments)
{
    QByteArray text = mnemonic + '?';
    if (!arguments.isEmpty())
        text += ' ' + arguments;
    if (m_sentQueries.contains(mnemonic) || m_sendQueue.contains(text) || m_awaitedKey == mnemonic)
        return;
    // Per-channel keys are pending under their own name.
    const QByteArray key = queryKey(mnemonic, arguments);
    if (key != mnemonic && (m_sentQueries.contains(key) || m_awaitedKey == key))
        return;
    queueCommand(text);
}

// Runs every 20 ms while lines wait and sends at most one per call. Without the port it asks again
// at each tick.
void HyvDevice::onPeriodicSendCmd()
{
    if (m_sendQueue.isEmpty()) {
        m_pumpTimer->stop();
        return;
    }
    // Waits until all open replies are in, because a reply is matched to its query by order alone.
    if (!m_sentQueries.isEmpty() || !m_awaitedKey.isEmpty())
        return;
    if (!holdsPort()) {
        emit reqReadWrite(m_bulkFlag);
        if (!holdsPort())
            return;
    }
    sendCommand(m_sendQueue.takeFirst());
}

void HyvDevice::resendLastCmd()
{
    if (m_lastSentCmd.isEmpty() || m_sendQueue.contains(m_lastSentCmd))
        return;
    m_sendQueue.prepend(m_lastSentCmd);
    if (!m_pumpTimer->isActive())
        m_pumpTimer->start();
}

void HyvDevice::writeLine(const QByteArray &text)
{
    if (QIODevice *io = port())
        io->write(text + '\r');
}

void HyvDevice::refuse(const QByteArray &line)
{
    // A refused line is never answered: its refusal ends the wait.
    if (m_lineWatch.watches(line))
        m_lineWatch.clear();
    emit error(LinkError::InvalidCommand, QString::fromLatin1(maskedLine(line.trimmed())));
}

void HyvDevice::sendCommand(const QByteArray &line)
{
    if (m_linkState != LoggedIn) {
        qDebug() << "Communication is not ready.";
        return;
    }
    const Command command = splitCommand(line);
    const QByteArray shown = maskedLine(line.trimmed());
    const auto entry = m_table.constFind(command.mnemonic);
    if (command.mnemonic.isEmpty() || entry == m_table.cend()) {
        qCritical() << "Command" << shown << "is not supported.";
        refuse(line);
        return;
    }
    m_lastSentCmd = line;

    const Verdict verdict = checkLine(line).verdict;
    if (verdict != Accepted) {
        switch (verdict) {
        case NotQueryable:
            qCritical() << "Invalid query command:" << shown;
            break;
        case BadQueryArguments:
            qCritical() << "Invalid query parameters:" << shown;
            break;
        case NotSettable:
            qCritical() << "Invalid set command" << command.mnemonic
                        << maskedArgument(command.mnemonic, command.arguments);
            break;
        default:
            qCritical() << "Invalid parameters for" << command.mnemonic
                        << maskedArgument(command.mnemonic, command.arguments);
            break;
        }
        refuse(line);
        return;
    }

    if (command.isQuery) {
        QByteArray text = command.mnemonic + '?';
        if (!command.arguments.isEmpty() && entry->argumentType != CmdInfo::None)
            text += ' ' + command.arguments;
        const QByteArray key = queryKey(command.mnemonic, command.arguments);
        // m_sentQueries and m_sentLines must grow and shrink together: processReply takes the
        // first of both, and the stored text is what a retry sends again.
        m_sentQueries.append(key);
        m_sentLines.append(text);
        writeLine(text);
        qDebug() << "Sent" << text << "sentQueryCmdQ" << m_sentQueries.join(',');
        emit sent(text);
        emit waitingReply(key);
        followWatchedLine(line, key);
    } else {
        const QByteArray text = command.mnemonic + ' ' + command.arguments;
        writeLine(text);
        const QByteArray logged = maskedLine(text);
        qDebug() << "Sent" << logged;
        emit sent(logged);

        // The setting's last reply: its read-back, else its error code. The
        // read-back, and a slow component's error code, are queued later:
        // the line's wait counts from then, so that a poll of the same key
        // answered meanwhile does not end it.
        const quint64 ticket = m_lineWatch.watches(line) ? m_lineWatch.ticket() : 0;
        // A set that cannot be read back ends with its error code, if one is asked for below. A
        // mode command, or a set during a full-status sweep, gets no such query, and its watched
        // line then counts as answered once it is written.
        const bool slow = isSlowCommand(command.mnemonic);
        const bool errorCodeLast
            = !entry->queryable && m_fullStatusMarker.isEmpty() && !isModeCommand(command.mnemonic);
        if (!entry->queryable && !(errorCodeLast && slow))
            followWatchedLine(line, errorCodeLast ? QByteArray(zerr) : QByteArray());

        if (m_fullStatusMarker.isEmpty()) {
            if (isModeCommand(command.mnemonic)) {
                startSequence(command.mnemonic, command.arguments);
            } else if (slow) {
                const quint64 errorTicket = errorCodeLast ? ticket : 0;
                after(1000, [this, errorTicket] {
                    queueLineQuery(errorTicket, QByteArray(zerr) + '?', zerr);
                });
            } else {
                // Written right behind the set instead of through the queue, so no other line can
                // come between them and the error code belongs to this set.
                const QByteArray query = QByteArray(zerr) + '?';
                m_sentQueries.append(zerr);
                m_sentLines.append(query);
                writeLine(query);
                qDebug() << "Sent" << query << "sentQueryCmdQ =" << m_sentQueries.join(',');
                emit sent(query);
                emit waitingReply(zerr);
            }
        }
        // Reads the setting back, so that the stored value is the analyzer's own and not the one
        // sent. "ZPTH 3, 150" is followed by "ZPTH? 3", filed under "ZPTH:3".
        if (entry->queryable) {
            QByteArray readBack = command.mnemonic + '?';
            if (entry->argumentType == CmdInfo::IndexAndValue)
                readBack += ' ' + firstPart(command.arguments);
            const QByteArray key = queryKey(command.mnemonic,
                                            entry->argumentType == CmdInfo::IndexAndValue
                                                ? firstPart(command.arguments)
                                                : QByteArray());
            // For a slow command this falls 10 ms behind the error query, so the error code is
            // asked first. Even 0 waits for the event loop, until this function has returned.
            after(slow ? 1010 : 0,
                  [this, ticket, readBack, key] { queueLineQuery(ticket, readBack, key); });
        }
    }

    // Left alone when already running, since it then times an older open query.
    if (!m_sentQueries.isEmpty() && m_queryTimer && !m_queryTimer->isActive())
        m_queryTimer->start();
    if (m_heartbeatTimer && m_heartbeatTimer->isActive())
        m_heartbeatTimer->start();
}

// Reached only after 20 seconds without traffic, since sending and receiving restart the timer. No
// reply is registered for the bare line feed.
void HyvDevice::onHeartBeatTimeout()
{
    if (m_linkState != LoggedIn)
        return;
    if (QIODevice *io = port())
        io->write("\n");
}

// The returned ticket comes back in lineAnswered once the line's last reply is in. A refused line
// gets no such signal: refuse() ends the wait and emits error() instead.
quint64 HyvDevice::watchLine(const QByteArray &line)
{
    return m_lineWatch.watch(line.trimmed());
}

// An empty lastKey means that there is no reply to wait for; the signal then follows from the
// event loop and not from within sendCommand.
void HyvDevice::followWatchedLine(const QByteArray &line, const QByteArray &lastKey)
{
    if (!m_lineWatch.watches(line))
        return;
    // The analyzer answers one line at a time, so the first reply under
    // that key from now on is the line's.
    if (const quint64 ticket = m_lineWatch.sent(lastKey, lastKey.isEmpty() ? 0 : 1))
        QTimer::singleShot(0, this, [this, ticket] { emit lineAnswered(ticket); });
}

void HyvDevice::queueLineQuery(quint64 ticket, const QByteArray &query, const QByteArray &key)
{
    // The analyzer answers in the order asked: the line's reply is the one
    // under key after every one already due under it.
    if (ticket != 0 && ticket == m_lineWatch.ticket()) {
        // Say one query for the key is open and one more is queued: due is 2, and the line's reply
        // is the third. A key whose reply is being read has already left m_sentQueries, so it is
        // counted apart.
        qsizetype due = m_sentQueries.count(key) + (m_awaitedKey == key ? 1 : 0);
        for (const QByteArray &queued : std::as_const(m_sendQueue)) {
            const Command command = splitCommand(queued);
            if (command.isQuery && queryKey(command.mnemonic, command.arguments) == key)
                ++due;
        }
        m_lineWatch.sent(key, due + 1);
    }
    queueCommand(query);
}

void HyvDevice::onReplyRead(const QByteArray &key)
{
    if (const quint64 ticket = m_lineWatch.replyRead(key, false))
        emit lineAnswered(ticket);
}

// ---- Receiving -----------------------------------------------------------

bool HyvDevice::waitsFor(const QByteArray &key) const
{
    return m_awaitedKey == key || m_sentQueries.contains(key);
}

QByteArray HyvDevice::shownBuffer() const
{
    // The reply to a login or password query never reaches a log.
    for (const QByteArray &key : {zppw, zpnm}) {
        if (waitsFor(key))
            return maskedReply(key, m_rxBuffer);
    }
    return m_rxBuffer;
}

void HyvDevice::processReply()
{
    if (m_heartbeatTimer && m_heartbeatTimer->isActive())
        m_heartbeatTimer->start();
    QIODevice *io = port();
    // Without the port the bytes are left unread, as they may belong to another user of it.
    if (m_linkState != LoggedIn || !holdsPort() || !io)
        return;
    m_rxBuffer += io->readAll();

    // Noted before the loop, which empties the lists it is taken from; the code below still has to
    // know whether these bytes could belong to a query.
    const bool awaited = !m_awaitedKey.isEmpty() || !m_sentQueries.isEmpty();
    // One call may bring several replies or only part of one. Each round takes one complete reply;
    // a partial one stays in m_rxBuffer, and its key in m_awaitedKey, until more bytes arrive.
    while (!m_awaitedKey.isEmpty() || !m_sentQueries.isEmpty()) {
        if (m_awaitedKey.isEmpty()) {
            m_awaitedKey = m_sentQueries.takeFirst();
            m_awaitedLine = m_sentLines.isEmpty() ? QByteArray() : m_sentLines.takeFirst();
        }
        bool overlong = false;
        const qsizetype end = textReplyEnd(m_rxBuffer, m_droppingReply, m_awaitedKey, overlong);
        if (overlong)
            emit error(LinkError::UnexpectedData, QString());
        if (end < 0) {
            qDebug() << "replyBuffer =" << shownBuffer();
            return;
        }
        const QByteArray reply = m_rxBuffer.left(end).trimmed();
        m_rxBuffer.remove(0, end + 1);
        if (m_queryTimer)
            m_queryTimer->start();
        // The key stays awaited while the handlers run, so a query they ask for goes to the queue
        // instead of the link, and acceptReplyValue still finds the line to repeat. Listeners of
        // replyAvailable get the password masked, while onReplyAvailable needs the real text.
        const QByteArray key = m_awaitedKey;
        emit replyAvailable(key, key == zppw ? maskedReply(key, reply) : reply);
        onReplyAvailable(key, reply);
        emit replyProcessed(key);
        m_awaitedKey.clear();
        m_awaitedLine.clear();
        if (m_sentQueries.isEmpty()) {
            if (m_queryTimer)
                m_queryTimer->stop();
            break;
        }
    }

    // On the shared link the rest may be the RGA's reply.
    if (awaited && m_awaitedKey.isEmpty() && !m_rxBuffer.trimmed().isEmpty()
        && handOnUnclaimedBytes(m_rxBuffer)) {
        m_droppingReply = false;
        return;
    }
    // Bytes nobody asked for would otherwise be read as the next reply.
    if (m_rxBuffer.trimmed().isEmpty() && awaited) {
        m_rxBuffer.clear();
        return;
    }
    if (m_rxBuffer.isEmpty())
        return;
    // The late reply to a login or password query that timed out may arrive here, so the bytes are
    // logged once as asterisks.
    if (m_secretQueryLost) {
        m_secretQueryLost = false;
        qDebug() << "Unexpected reply:" << QByteArray(m_rxBuffer.size(), '*');
    } else {
        qDebug() << "Unexpected reply:" << m_rxBuffer << "Hex =" << m_rxBuffer.toHex(':');
    }
    if (m_rxBuffer == QByteArray(2, '\0'))
        qDebug() << "Clear replyBuffer of" << m_rxBuffer.toHex(':');
    m_rxBuffer.clear();
    m_droppingReply = false;
    if (!awaited)
        emit replyProcessed(QByteArray());
}

// True only for a value that may be acted on and stored. A bad one is asked for again from the
// front of the queue until the count for its key exceeds maxReplyRetries; then it is dropped and
// its batch ended, so that a sweep does not wait for it for ever.
bool HyvDevice::acceptReplyValue(const QByteArray &key, const QByteArray &value)
{
    if (!m_params->contains(key))
        return false;
    switch (checkReplyValue(m_table, key, value)) {
    case UnknownKey:
        return false;
    case Unchecked:
        return true;
    case Disregarded:
        qDebug() << "Received value" << value << "for" << key << ". Value is disregarded.";
        return false;
    case GoodValue:
        // A good value of another key leaves the count alone, or replies read between two retries
        // would keep resetting it.
        if (key == m_retryKey) {
            m_retryKey.clear();
            m_retryCount = 0;
        }
        m_retriesSpentReported = false;
        return true;
    case BadValue:
        break;
    }

    if (key != m_retryKey) {
        m_retryKey = key;
        m_retryCount = 0;
    }
    if (++m_retryCount > maxReplyRetries) {
        qCritical() << "Reached" << maxReplyRetries << "retries. Invalid value" << value
                    << "for cmd:" << key << "is dropped.";
        m_retryKey.clear();
        m_retryCount = 0;
        endBatchOf(key, false);
        // The user hears of it once until a value is good again.
        if (!m_retriesSpentReported) {
            m_retriesSpentReported = true;
            emit error(LinkError::RetriesSpent, QStringLiteral("HYV"));
        }
        return false;
    }
    qDebug() << "Received invalid value for cmd:" << value << key << ". Command is retried.";
    // Ask the very query this reply answers again.
    const QByteArray line = m_awaitedLine.isEmpty() ? m_lastSentCmd : m_awaitedLine;
    if (!line.isEmpty() && !m_sendQueue.contains(line)) {
        m_sendQueue.prepend(line);
        if (!m_pumpTimer->isActive())
            m_pumpTimer->start();
    }
    return false;
}

// Acts on each accepted reply first and only then on a change of value, so polls go on while a
// value stays the same. During reactToReply the store still holds the old value of this key.
void HyvDevice::onReplyAvailable(const QByteArray &key, const QByteArray &value)
{
    qDebug() << "Received" << key << maskedReply(key, value);
    if (!acceptReplyValue(key, value))
        return;
    bool ok = false;
    int number = value.toInt(&ok, 10);
    if (!ok)
        number = INT_MIN;

    reactToReply(key, value, number);

    if (m_params->value(key) != value) {
        m_params->setValue(key, value);
        emit paramValueChanged(key, key == zppw ? maskedReply(key, value) : value);
        if (key == zmod) {
            emit systemModeChanged(number);
            reactToModeChange(number);
        }
        const QByteArray signal = changeSignals().value(key);
        if (!signal.isEmpty())
            QMetaObject::invokeMethod(this, signal.constData(), Qt::DirectConnection,
                                      Q_ARG(int, number));
        // Enabling the interlock starts the poll of its input, which reactToReply then keeps going
        // every 5 seconds. A full-status sweep asks for zqil anyway.
        if (key == zcie && number == 1 && m_fullStatusMarker.isEmpty())
            after(5000, [this] { reqUserInterlockStateOnEmptyQ(); });
        if (componentCmds().contains(key))
            after(2000, [this] { reqSystemModeOnEmptyQ(); });
    }
    // Comes last, so that the final value of a batch is stored before the batch is reported.
    endBatchOf(key, true);
}

// A batch ends with the reply to its last key. A full-status sweep is reported even if that value
// was dropped, while an incomplete measurement set only emits releaseBulkRW.
void HyvDevice::endBatchOf(const QByteArray &key, bool completed)
{
    if (!m_fullStatusMarker.isEmpty() && m_fullStatusMarker == key) {
        m_fullStatusMarker.clear();
        emit fullStatusReady();
        return;
    }
    if (!m_bulkMeasMarker.isEmpty() && m_bulkMeasMarker == key) {
        m_bulkMeasMarker.clear();
        emit releaseBulkRW();
        // A dropped last value leaves the set incomplete: it is not reported.
        if (completed)
            emit bulkMeasAvail();
        m_bulkFlag = false;
    }
}

// Passes the value on by the key's own signal, changed or not, and decides what to ask next and
// when. Most waits go through queryKeyLater, which merges them per key.
void HyvDevice::reactToReply(const QByteArray &key, const QByteArray &value, int number)
{
    if (key == zmod) {
        emit systemModeAvail(number);
        // The mode poll renews itself with every reply: after 2 seconds in modes 3, 4, 7, 10 and
        // 11, after 10 seconds in the others.
        queryKeyLater(zmod, inTransition(zmod, number) ? 2000 : 10000);
    } else if (key == zbst) {
        emit componentStateBitsAvail(number);
        // With the fault bit set, the error code is fetched and the bits are asked for again after
        // 250 ms, which repeats as long as the bit stays set.
        if (number & ComponentFault) {
            reqErrorCodeOnEmptyQ();
            queryKeyLater(zbst, 250);
        } else {
            reqComponentsChangedBitsOnEmptyQ();
        }
    } else if (key == zerr) {
        // 126 ("Too many Errors") is a hardware fault like 61 to 125.
        if (number >= 0 && number <= 126)
            emit error(LinkError::HyvError, QString::fromLatin1(value));
        // Codes from 61 are also logged with their text, and the states are asked for again after
        // 3 seconds. Lower codes are only passed on by the signal.
        if (number >= 61 && number <= 126) {
            qCritical().noquote() << QStringLiteral("%1 (%2)").arg(number).arg(
                hyvErrorTexts().value(number));
            after(3000, [this] { reqSysModeAndComponentStates(); });
        }
    } else if (key == zcsv || key == zcbv) {
        if (key == zcsv)
            emit svStateAvail(number);
        else
            emit bvStateAvail(number);
        // With zpas on, a moving sample valve also has the bypass valve asked for, and a moving
        // bypass valve the bypass pump.
        if (inTransition(key, number)) {
            queryKeyLater(key, 2000);
            if (m_params->valueIsOne(zpas))
                queryKeyLater(key == zcsv ? zcbv : zcbp, 2000);
        }
    } else if (key == zcig) {
        emit igStateAvail(number);
        if (inTransition(key, number))
            queryKeyLater(zcig, 2000);
        else if (number == 2) {
            queryKeyLater(zbst, 5000);
            queryKeyLater(zcig, 5005);
        }
    } else if (key == zqil) {
        // With the interlock enabled, a value other than 0 is asked for again after 5 seconds, and
        // 0 starts the shutdown poll. The flag keeps a second 0 from starting another chain beside
        // the running one.
        if (m_params->valueIsOne(zcie)) {
            if (number != 0)
                queryKeyLater(zqil, 5000);
            else if (!m_emergencyPollRunning) {
                m_emergencyPollRunning = true;
                m_emergencyPolls = 0;
                after(1000, [this] { reqEmergencyShutdownStates(); });
            }
        }
    } else if (key == zqid) {
        emit idAvail(QString::fromLatin1(value));
    } else if (key == zpip) {
        emit ipAddrAvail(value);
    } else if (key == zpsm) {
        emit subnetMaskAvail(value);
    } else if (key == zpgw) {
        emit gatewayAvail(value);
    } else if (key == zpnm) {
        emit usernameAvail(value);
    } else if (key == zppw) {
        emit passwordAvail(value);
    } else {
        using StateSignal = void (HyvDevice::*)(int);
        static const QHash<QByteArray, StateSignal> states = {
            {zcrg, &HyvDevice::rgaStateAvail},    {zcbp, &HyvDevice::bpStateAvail},
            {zcrp, &HyvDevice::rpStateAvail},     {zctp, &HyvDevice::tpStateAvail},
            {zcht, &HyvDevice::heaterStateAvail}, {zmbk, &HyvDevice::systemBakeStateAvail},
            {zcvv, &HyvDevice::vvStateAvail},
        };
        const auto state = states.constFind(key);
        if (state == states.cend())
            return;
        emit(this->*state.value())(number);
        if (inTransition(key, number))
            queryKeyLater(key, 2000);
    }
}

// Runs only when the stored mode changes, not on each poll of the mode.
void HyvDevice::reactToModeChange(int mode)
{
    switch (mode) {
    case SystemModeReady:
        if (!m_params->isRgaOn())
            reqRgaStateOnEmptyQ();
        break;
    case SystemModeLeakTest:
        reqRgaStateOnEmptyQ();
        break;
    case SystemModeOff:
        after(1000, [this] {
            reqComponentStateBitsOnEmptyQ();
            queryIndvComponentStates();
        });
        break;
    default:
        break;
    }
}

QByteArray HyvDevice::awaitedLine() const
{
    if (!m_awaitedKey.isEmpty())
        return m_awaitedLine;
    return m_sentLines.value(0);
}

// Gives up all open queries at once, because replies are matched by order and a missing one would
// shift the later ones to wrong keys. Queued lines go too, unless the query that stayed unanswered
// is the RGA's id: the queue and a running measurement set are then kept.
void HyvDevice::onQueryTimeout()
{
    const QByteArray key = !m_awaitedKey.isEmpty()
        ? m_awaitedKey
        : (m_sentQueries.isEmpty() ? QByteArray() : m_sentQueries.first());
    // Has to be read before the lists are cleared; processReply uses it to hide a late reply.
    m_secretQueryLost = waitsFor(zppw) || waitsFor(zpnm);
    m_awaitedKey.clear();
    m_awaitedLine.clear();
    m_sentQueries.clear();
    m_sentLines.clear();
    m_rxBuffer.clear();
    m_droppingReply = false;
    if (key == id)
        return;
    m_sendQueue.clear();
    if (!m_bulkMeasMarker.isEmpty() || m_bulkFlag) {
        m_bulkMeasMarker.clear();
        m_bulkFlag = false;
        emit releaseBulkRW();
    }
}

// Takes the link back to idle: open and queued lines, stored values and batch markers go, and the
// pump and follow-up timers stop. The stopped timers stay in m_followUps for reuse.
void HyvDevice::reset()
{
    m_lineWatch.clear();
    m_linkState = LinkIdle;
    m_awaitedKey.clear();
    m_awaitedLine.clear();
    m_sentQueries.clear();
    m_sentLines.clear();
    m_sendQueue.clear();
    m_rxBuffer.clear();
    m_droppingReply = false;
    m_params->clearValues();
    m_bulkMeasMarker.clear();
    m_fullStatusMarker.clear();
    m_bulkFlag = false;
    m_secretQueryLost = false;
    m_pumpTimer->stop();
    for (QTimer *timer : std::as_const(m_followUps))
        timer->stop();
}

// ---- Script lines and the built-in RGA -----------------------------------

void HyvDevice::sendScriptCmd(QByteArray line)
{
    // A first letter Z selects the analyzer; any other line goes to the built-in RGA, or nowhere
    // if none is set.
    line = line.trimmed();
    if (line.startsWith('Z') || line.startsWith('z')) {
        queueCommand(line);
        return;
    }
    if (m_embeddedRga)
        m_embeddedRga->queueCommand(line);
}

CommandCheck HyvDevice::checkLine(const QByteArray &line) const
{
    const Command command = splitCommand(line);
    CommandCheck check;
    check.mnemonic = command.mnemonic;
    check.argument = command.arguments;
    check.isQuery = command.isQuery;
    check.info = m_table.value(command.mnemonic);
    check.verdict = checkCommand(m_table, command);
    // Leak-test mode is never switched on by a line of its own.
    if (check.accepted() && !command.isQuery && command.mnemonic == zmlt
        && command.arguments.toInt() == 1)
        check.verdict = BadSetArguments;
    return check;
}

// Tests only the mnemonic and the direction, not the arguments: "ZCBP 99" passes here but not in
// checkLine. mnemonic and isQuery are filled in even when the result is false.
bool HyvDevice::isValidScriptCmd(const QByteArray &line, QByteArray &mnemonic, bool &isQuery) const
{
    const Command command = splitCommand(line);
    mnemonic = command.mnemonic;
    isQuery = command.isQuery;
    const auto entry = m_table.constFind(command.mnemonic);
    if (command.mnemonic.isEmpty() || entry == m_table.cend())
        return false;
    return isQuery ? entry->queryable : entry->settable;
}

void HyvDevice::setEmbeddedRga(RgaDevice *rga)
{
    m_embeddedRga = rga;
}

void HyvDevice::reqEmbeddedRgaId()
{
    queueQueryOnEmptyQ(id);
}

// ---- Batches -------------------------------------------------------------

void HyvDevice::reqFullStatus()
{
    // Stays empty while the lines are queued and is then set to the last key, zbst for each
    // family, whose reply emits fullStatusReady. Until that reply, sendCommand starts no error
    // queries or mode sequences.
    m_fullStatusMarker.clear();
    QByteArray last;
    for (const QByteArray &key : fullStatusKeys(m_family)) {
        queueCommand(queryText(key));
        last = key;
    }
    m_fullStatusMarker = last;
}

void HyvDevice::reqBulkMeas()
{
    m_bulkMeasMarker.clear();
    // Set before the first line is queued, since queueCommand passes it on when it asks for the
    // port.
    m_bulkFlag = true;
    const QList<int> ids = measIds(m_family);
    QByteArray last;
    for (auto it = measCmds().cbegin(); it != measCmds().cend(); ++it) {
        if (!ids.contains(it.key()))
            continue;
        queueCommand(queryText(it.value()));
        last = it.value();
    }
    m_bulkMeasMarker = last;
}

void HyvDevice::reqId()
{
    queueCommand(QByteArray(zqid) + '?');
}

void HyvDevice::reqEthernetInfo()
{
    for (const char *key : {zpip, zpsm, zpgw, zpnm, zppw})
        queueCommand(QByteArray(key) + '?');
}

// Keys the model lacks are left out and pending ones are not asked twice, so repeated calls do not
// fill the queue.
void HyvDevice::reqStatus()
{
    for (const QByteArray &key : keysHeldBy(m_table, statusCmds()))
        queueQueryOnEmptyQ(key);
}

void HyvDevice::reqBakeParams()
{
    queueCommand(QByteArray(zpbt) + '?');
    queueCommand(QByteArray(zptb) + "? 0");
    queueCommand(QByteArray(zptb) + "? 1");
}

void HyvDevice::reqSampleTemps()
{
    for (int channel = 0; channel <= 3; ++channel)
        queueCommand(QByteArray(zpth) + "? " + QByteArray::number(channel));
}

// ---- Query requests ------------------------------------------------------

void HyvDevice::reqSystemMode()
{
    // In this group a plain request always queues its query, while the OnEmptyQ form drops it if
    // the same one is already pending. The repeating polls use the second form.
    queueCommand(QByteArray(zmod) + '?');
}
void HyvDevice::reqSystemModeOnEmptyQ()
{
    queueQueryOnEmptyQ(zmod);
}
void HyvDevice::reqRgaState()
{
    queueCommand(QByteArray(zcrg) + '?');
}
void HyvDevice::reqRgaStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcrg);
}
void HyvDevice::reqComponentStateBits()
{
    queueCommand(QByteArray(zbst) + '?');
}
void HyvDevice::reqComponentStateBitsOnEmptyQ()
{
    queueQueryOnEmptyQ(zbst);
}
void HyvDevice::reqComponentsChangedBits()
{
    queueCommand(QByteArray(zbct) + '?');
}
void HyvDevice::reqComponentsChangedBitsOnEmptyQ()
{
    queueQueryOnEmptyQ(zbct);
}
void HyvDevice::reqErrorCode()
{
    queueCommand(QByteArray(zerr) + '?');
}
void HyvDevice::reqErrorCodeOnEmptyQ()
{
    queueQueryOnEmptyQ(zerr);
}
void HyvDevice::reqBpState()
{
    queueCommand(QByteArray(zcbp) + '?');
}
void HyvDevice::reqBpStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcbp);
}
void HyvDevice::reqRpState()
{
    queueCommand(QByteArray(zcrp) + '?');
}
void HyvDevice::reqRpStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcrp);
}
void HyvDevice::reqTpState()
{
    queueCommand(QByteArray(zctp) + '?');
}
void HyvDevice::reqTpStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zctp);
}
void HyvDevice::reqBvState()
{
    queueCommand(QByteArray(zcbv) + '?');
}
void HyvDevice::reqBvStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcbv);
}
void HyvDevice::reqSvState()
{
    queueCommand(QByteArray(zcsv) + '?');
}
void HyvDevice::reqSvStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcsv);
}
void HyvDevice::reqVvState()
{
    queueCommand(QByteArray(zcvv) + '?');
}
void HyvDevice::reqVvStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcvv);
}
void HyvDevice::reqIgState()
{
    queueCommand(QByteArray(zcig) + '?');
}
void HyvDevice::reqIgStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcig);
}
void HyvDevice::reqHeaterState()
{
    queueCommand(QByteArray(zcht) + '?');
}
void HyvDevice::reqHeaterStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zcht);
}
void HyvDevice::reqSystemBakeState()
{
    queueCommand(QByteArray(zmbk) + '?');
}
void HyvDevice::reqSystemBakeStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zmbk);
}
void HyvDevice::reqUserInterlockStateOnEmptyQ()
{
    queueQueryOnEmptyQ(zqil);
}
// Drops the query if one is pending, like the OnEmptyQ functions, though its name does not say so.
void HyvDevice::reqRemainingBakeTime()
{
    queueQueryOnEmptyQ(zqbr);
}

void HyvDevice::queryIndvComponentStates()
{
    for (const QByteArray &key : keysHeldBy(m_table, componentCmds()))
        queueQueryOnEmptyQ(key);
}

void HyvDevice::reqSysModeAndComponentStates()
{
    queryIndvComponentStates();
    reqSystemModeOnEmptyQ();
    reqComponentStateBitsOnEmptyQ();
}

// ---- Setters -------------------------------------------------------------

void HyvDevice::sendSetCmd(const QByteArray &mnemonic, int value, int index)
{
    // Chooses the form of the line by the table: "ZCBP 1" for a plain value, "ZPTH 3, 150" for a
    // channel key. Without a channel, or for a key the model cannot set, nothing is sent and no
    // error is raised.
    const auto entry = m_table.constFind(mnemonic);
    if (entry == m_table.cend() || !entry->settable)
        return;
    if (entry->argumentType != CmdInfo::IndexAndValue) {
        queueCommand(mnemonic + ' ' + QByteArray::number(value));
        return;
    }
    if (index < 0)
        return;
    queueCommand(QStringLiteral("%1 %2, %3")
                     .arg(QString::fromLatin1(mnemonic))
                     .arg(index)
                     .arg(value)
                     .toLatin1());
}

void HyvDevice::sendStringSetCmd(const QByteArray &mnemonic, const QByteArray &text)
{
    const auto entry = m_table.constFind(mnemonic);
    if (entry == m_table.cend() || !entry->settable || entry->argumentType != CmdInfo::Text)
        return;
    queueCommand(mnemonic + ' ' + text);
}

// Ignores a value out of range, in contrast to setClamped, which pulls it to the nearest limit.
void HyvDevice::setInRange(const QByteArray &mnemonic, int value, int lowest, int highest)
{
    if (value < lowest || value > highest)
        return;
    sendSetCmd(mnemonic, value);
}

// The table's range also covers states a component only passes through, such as 3 and 4 for zcbp,
// so highest holds callers to the states that can be asked for. If the line goes out at once, the
// refresh at 1500 ms falls behind its error query and read-back at about 1000.
void HyvDevice::setComponent(const QByteArray &mnemonic, int value, int highest)
{
    if (value < 0 || value > highest)
        return;
    sendSetCmd(mnemonic, value);
    after(1500, [this] { reqSysModeAndComponentStates(); });
}

// 150 for the elbow heater is sent as 120. index is the channel; zpbt has none and passes -1.
void HyvDevice::setClamped(const QByteArray &mnemonic, int value, int lowest, int highest,
                           int index)
{
    sendSetCmd(mnemonic, qBound(lowest, value, highest), index);
}

void HyvDevice::setBpState(int state)
{
    setComponent(zcbp, state, 1);
}
void HyvDevice::setBvState(int state)
{
    setComponent(zcbv, state, 1);
}
void HyvDevice::setSvState(int state)
{
    setComponent(zcsv, state, 1);
}
void HyvDevice::setVvState(int state)
{
    setComponent(zcvv, state, 1);
}
void HyvDevice::setRgaState(int state)
{
    setComponent(zcrg, state, 1);
}
void HyvDevice::setRpState(int state)
{
    setComponent(zcrp, state, 2);
}
void HyvDevice::setTpState(int state)
{
    setComponent(zctp, state, 2);
}
void HyvDevice::setHeaterState(int state)
{
    setComponent(zcht, state, 2);
}

void HyvDevice::setIgState(int state)
{
    if (state < 0 || state > 2)
        return;
    setComponent(zcig, state, 2);
    // The gauge's degas takes three minutes.
    if (state == 2)
        after(182000, [this] { reqIgState(); });
}

void HyvDevice::setIgFilament(int filament)
{
    setInRange(zpfl, filament, 0, 1);
}
void HyvDevice::setMsvSafetyInterlock(int state)
{
    setInRange(zcmc, state, 0, 1);
}
void HyvDevice::setAutoSampleValve(int state)
{
    setInRange(zpas, state, 0, 1);
}
void HyvDevice::setAutoVentValve(int state)
{
    setInRange(zpav, state, 0, 1);
}
void HyvDevice::setInletChannel(int channel)
{
    setInRange(zcmi, channel, 1, 16);
}
void HyvDevice::setExtCMPressureRange(int range)
{
    setInRange(zpcr, range, 0, INT_MAX);
}
void HyvDevice::setSystemBakeMode(bool on)
{
    // The 1 or 0 in the line later tells startSequence which of the two bake polls to run.
    sendSetCmd(zmbk, on ? 1 : 0);
}
void HyvDevice::setSystemBakeTime(int hours)
{
    setClamped(zpbt, hours, 2, 100, -1);
}
void HyvDevice::setBakeTempElbow(int celsius)
{
    setClamped(zptb, celsius, 0, 120, 0);
}
void HyvDevice::setBakeTempChamber(int celsius)
{
    setClamped(zptb, celsius, 0, 120, 1);
}
void HyvDevice::setSampleTempElbow(int celsius)
{
    setClamped(zpth, celsius, 0, 120, 0);
}
void HyvDevice::setSampleTempChamber(int celsius)
{
    setClamped(zpth, celsius, 0, 120, 1);
}

void HyvDevice::setSampleTempSampleLine(int celsius)
{
    setClamped(zpth, celsius, 0, sampleHeaterLimit(), 2);
}

void HyvDevice::setSampleTempCapillary(int celsius)
{
    setClamped(zpth, celsius, 0, sampleHeaterLimit(), 3);
}

// ---- Mode commands and their sequences -----------------------------------

void HyvDevice::autoStart()
{
    // The poll sequence begins when sendCommand writes the line, not here, so the same line from
    // another caller gets it as well.
    queueCommand(zmst);
}
void HyvDevice::autoStop()
{
    queueCommand(zmsp);
}
void HyvDevice::autoSleep()
{
    queueCommand(zmsl);
}

// The mode is asked for after 1.5 seconds so that the first poll at 2 seconds can already judge
// the new one: the start poll goes on only in mode 3 and would end at once on an old value. A new
// mode command restarts the shared round count.
void HyvDevice::startSequence(const QByteArray &mnemonic, const QByteArray &arguments)
{
    m_seqCount = 0;
    after(1500, [this] { reqSystemMode(); });
    void (HyvDevice::*poll)() = nullptr;
    if (mnemonic == zmst)
        poll = &HyvDevice::reqAutoStartStates;
    else if (mnemonic == zmsp)
        poll = &HyvDevice::reqAutoStopStates;
    else if (mnemonic == zmsl)
        poll = &HyvDevice::reqAutoSleepStates;
    else if (mnemonic == zmbk)
        poll = arguments.toInt() == 1 ? &HyvDevice::reqSysBakeOnStates
                                      : &HyvDevice::reqSysBakeOffStates;
    if (poll)
        after(2000, [this, poll] { (this->*poll)(); });
}

// Asks for all states, then decides from the stored mode, which comes from the last zmod reply and
// not from a query just queued. While goesOn holds, the same member is called again every 2
// seconds.
void HyvDevice::pollSequence(void (HyvDevice::*poll)(), const std::function<bool(int)> &goesOn,
                             int limit, bool queryModeToo)
{
    queryIndvComponentStates();
    reqComponentStateBitsOnEmptyQ();
    if (queryModeToo)
        reqSystemModeOnEmptyQ();
    const int mode = m_params->valueAsInt(zmod, 0);
    if (!goesOn(mode))
        return;
    // With a limit of 240 the poll repeats for 240 rounds of 2 seconds, about 8 minutes; after
    // that it asks for the mode once more and stops.
    if (m_seqCount++ < limit) {
        after(2000, [this, poll] { (this->*poll)(); });
        return;
    }
    reqSystemMode();
}

void HyvDevice::reqAutoStartStates()
{
    pollSequence(
        &HyvDevice::reqAutoStartStates, [](int mode) { return mode == SystemModeStart; }, 240,
        false);
}

void HyvDevice::reqAutoStopStates()
{
    pollSequence(
        &HyvDevice::reqAutoStopStates, [](int mode) { return mode == SystemModeStop; }, 150, false);
}

void HyvDevice::reqAutoSleepStates()
{
    pollSequence(
        &HyvDevice::reqAutoSleepStates, [](int mode) { return mode == SystemModeSleep; }, 150,
        false);
}

// Waits for a mode to be reached, where the polls above wait for one to be left; 90 rounds are
// about 3 minutes.
void HyvDevice::reqSysBakeOnStates()
{
    pollSequence(
        &HyvDevice::reqSysBakeOnStates, [](int mode) { return mode != SystemModeBake; }, 90, false);
}

// Asks for the mode in each round itself, as the mode's own poll comes only every 10 seconds in a
// settled mode such as 12.
void HyvDevice::reqSysBakeOffStates()
{
    pollSequence(
        &HyvDevice::reqSysBakeOffStates, [](int mode) { return mode != SystemModeReady; }, 90,
        true);
}

// Repeats every 2 seconds until the mode is Off or maxEmergencyPolls is exceeded. Both ways out
// clear m_emergencyPollRunning, or a later interlock reply could not start the poll again.
void HyvDevice::reqEmergencyShutdownStates()
{
    reqSystemModeOnEmptyQ();
    queryIndvComponentStates();
    reqComponentStateBitsOnEmptyQ();
    if (m_params->valueAsInt(zmod, 0) == SystemModeOff) {
        m_emergencyPollRunning = false;
        return;
    }
    if (++m_emergencyPolls > maxEmergencyPolls) {
        qCritical() << "Emergency shutdown: the analyzer did not reach Off after"
                    << maxEmergencyPolls << "polls. Polling stopped.";
        m_emergencyPolls = 0;
        m_emergencyPollRunning = false;
        return;
    }
    after(2000, [this] { reqEmergencyShutdownStates(); });
}
