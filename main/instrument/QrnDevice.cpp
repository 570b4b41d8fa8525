/*
 * Sends command lines to the QRN adapter and pairs the replies with the queries that caused them.
 * A line goes out at once when the driver is idle and holds the port; otherwise it waits in
 * m_sendQueue, which a timer empties one line at a time. sendCommand checks the line against the
 * command table and appends a mnemonic to m_sentQueries for each reply it expects. processReply
 * takes these in the same order, so the list must match what the adapter answers. A time-out or a
 * reset drops queue, expected replies and received bytes together.
 */
#include "instrument/QrnDevice.h"

#include "instrument/QrnMnemonics.h"
#include "instrument/QrnParams.h"

#include <QDebug>
#include <QIODevice>
#include <QTimer>

#include <algorithm>
#include <cctype>

using namespace QrnCmd;

namespace {

// A "?" asks only after a bare mnemonic (at most four letters or digits);
// in a name or password being set it is part of the value.
bool marksQuery(const QByteArray &text, qsizetype mark)
{
    // Rules out both a line without "?" (-1) and one that starts with it. "ZPNM?" is a query,
    // "ZPDN@BOX?" is not: the eight characters before its mark are more than a mnemonic.
    if (mark <= 0)
        return false;
    const QByteArray head = text.left(mark).trimmed();
    if (head.isEmpty() || head.size() > 4)
        return false;
    return std::all_of(head.cbegin(), head.cend(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

} // namespace

QrnDevice::QrnDevice(QIODevice **port, QObject *parent)
    : Device(port, parent)
    , m_table(&qrnCommandTable())
    , m_params(new QrnParams(this))
    , m_pumpTimer(new QTimer(this))
    // The password is left out: it is read only when the network dialog asks.
    , m_paramCmds({zqid, zpdn, zpnm})
{
    // setValue ignores a mnemonic the set does not hold, so without these keys no reply would be
    // stored.
    m_params->addKeys(commandTableKeys(m_table));
    m_pumpTimer->setInterval(20);
    connect(m_pumpTimer, &QTimer::timeout, this, &QrnDevice::onPeriodicSendCmd);
    if (QIODevice *device = this->port())
        connect(device, &QIODevice::readyRead, this, &QrnDevice::processReply);
}

void QrnDevice::splitCommand(const QByteArray &line, QByteArray &mnemonic, QByteArray &arguments,
                             bool &isQuery)
{
    const QByteArray text = line.trimmed();
    mnemonic.clear();
    arguments.clear();
    const qsizetype question = text.indexOf('?');
    isQuery = marksQuery(text, question);
    if (isQuery) {
        mnemonic = text.left(question).trimmed();
        return;
    }
    // A set needs at least the four characters of its mnemonic: "zpdn@BOX1" becomes "ZPDN" and
    // "@BOX1".
    if (!(text.startsWith('Z') || text.startsWith('z')) || text.size() < 4) {
        qCritical() << "Invalid command" << maskedLine(text);
        return;
    }
    mnemonic = text.left(4).toUpper();
    arguments = text.mid(4).trimmed();
}

void QrnDevice::queueCommand(const QByteArray &line)
{
    // Skips the queue only when it is empty and no reply is due, so that lines keep their order.
    // The port is tested again after the request because a directly connected owner may grant it
    // during the emit.
    if (!awaitsReply() && m_sendQueue.isEmpty()) {
        if (!holdsPort())
            emit reqReadWrite(false);
        if (holdsPort()) {
            sendCommand(line);
            return;
        }
    }
    m_sendQueue.append(line);
    startPump();
}

void QrnDevice::startPump()
{
    if (!m_pumpTimer->isActive())
        m_pumpTimer->start();
}

void QrnDevice::onPeriodicSendCmd()
{
    if (m_sendQueue.isEmpty()) {
        m_pumpTimer->stop();
        return;
    }
    if (awaitsReply())
        return;
    // The line stays in the queue until the port is held; a refused request is repeated at the
    // next tick.
    if (!holdsPort()) {
        emit reqReadWrite(false);
        if (!holdsPort())
            return;
    }
    sendCommand(m_sendQueue.takeFirst());
}

void QrnDevice::queryParams()
{
    for (const QByteArray &key : std::as_const(m_paramCmds)) {
        if (m_table->value(key).queryable)
            queueCommand(key + '?');
    }
}

void QrnDevice::queryQrnId()
{
    queueCommand(QByteArray(zqid) + '?');
}

void QrnDevice::queryRgaId()
{
    queueCommand(QByteArray(id) + '?');
}

void QrnDevice::queryPassword()
{
    queueCommand(QByteArray(zppw) + '?');
}

void QrnDevice::setDeviceName(const QString &name)
{
    // The "@" goes out as part of the argument. It also makes the text before a "?" in the name
    // longer than four characters, so splitCommand still sees a set.
    queueCommand(QByteArray(zpdn) + '@' + name.toLatin1());
}

void QrnDevice::setUsername(const QString &name)
{
    queueCommand(QByteArray(zpnm) + '@' + name.toLatin1());
}

void QrnDevice::setPassword(const QString &password)
{
    queueCommand(QByteArray(zppw) + '@' + password.toLatin1());
}

void QrnDevice::refuse(const QByteArray &line)
{
    emit error(LinkError::InvalidCommand, QString::fromLatin1(maskedLine(line.trimmed())));
}

void QrnDevice::write(const QByteArray &text)
{
    if (QIODevice *device = port())
        device->write(text + '\r');
}

void QrnDevice::sendCommand(const QByteArray &line)
{
    // A line that comes up for sending before login is dropped, not kept for later.
    if (m_linkState != LoggedIn) {
        qDebug() << "Communication is not ready.";
        return;
    }
    QByteArray mnemonic;
    QByteArray arguments;
    bool isQuery = false;
    splitCommand(line, mnemonic, arguments, isQuery);
    if (!m_table->contains(mnemonic)) {
        qCritical() << "Command" << mnemonic << "not found in QRN command set.";
        refuse(line);
        return;
    }
    const CmdInfo info = m_table->value(mnemonic);

    if (isQuery) {
        if (!info.queryable) {
            qCritical() << "Invalid query command:" << mnemonic;
            refuse(line);
            return;
        }
        const QByteArray text = mnemonic + '?';
        m_sentQueries.append(mnemonic);
        write(text);
        qDebug() << "Sent" << text;
        emit sent(text);
    } else {
        if (!info.settable) {
            qCritical() << "Invalid set command" << mnemonic << maskedArgument(mnemonic, arguments);
            return;
        }
        // A set can bring two replies, its own answer and that of the read-back below. Both are
        // then expected under the same mnemonic, and the read-back, stored last, gives the value
        // that stays in m_params.
        if (info.answersOnSet)
            m_sentQueries.append(mnemonic);
        QByteArray text;
        if (info.syntax == CmdInfo::Appended) {
            text = mnemonic + arguments;
        } else {
            if (info.syntax != CmdInfo::ZBlank)
                qCritical() << "Unknown command type for" << mnemonic;
            text = mnemonic + ' ' + arguments;
        }
        write(text);
        const QByteArray shown = maskedLine(text);
        qDebug() << "Sent" << shown;
        emit sent(shown);
        if (info.queryable) {
            const QByteArray query = mnemonic + '?';
            m_sentQueries.append(mnemonic);
            write(query);
            qDebug() << "Sent" << query << "sentQueryCmdQ =" << m_sentQueries.join(',');
            emit sent(query);
        }
    }

    // A timer that already runs is left alone here; processReply restarts it with each reply,
    // which gives the next one the full interval.
    if (!m_sentQueries.isEmpty() && m_queryTimer && !m_queryTimer->isActive())
        m_queryTimer->start();
}

void QrnDevice::processReply()
{
    QIODevice *device = port();
    if (m_linkState != LoggedIn || !holdsPort() || !device)
        return;
    m_rxBuffer += device->readAll();

    while (awaitsReply()) {
        // The key stays in m_awaitedKey while its reply is incomplete, so a reply split over
        // several readyRead signals goes on where it stopped.
        if (m_awaitedKey.isEmpty())
            m_awaitedKey = m_sentQueries.takeFirst();
        bool overlong = false;
        const qsizetype end = textReplyEnd(m_rxBuffer, m_droppingReply, m_awaitedKey, overlong);
        if (overlong)
            emit error(LinkError::UnexpectedData, QString());
        if (end < 0) {
            qDebug() << "replyBuffer =" << maskedReply(m_awaitedKey, m_rxBuffer);
            return;
        }
        // Kept as a copy because buffer and awaited key are cleared before the signals go out. A
        // slot that queues a new command then finds the driver ready for it.
        const QByteArray key = m_awaitedKey;
        const QByteArray reply = m_rxBuffer.left(end).trimmed();
        if (m_queryTimer)
            m_queryTimer->start();
        m_params->setValue(key, reply);
        m_rxBuffer.remove(0, end + 1);
        m_awaitedKey.clear();
        if (key == zppw) {
            emit replyAvailable(key, maskedReply(key, reply));
            emit passwordAvailable(QString::fromLatin1(reply));
        } else {
            emit replyAvailable(key, reply);
        }
    }
    // Nothing more is awaited: the timer must not fire on an answered query.
    if (m_queryTimer)
        m_queryTimer->stop();
    if (!m_rxBuffer.isEmpty()) {
        // Bytes nobody asked for would be read as the next reply.
        qDebug() << "Unexpected reply:"
                 << (m_passwordQueryLost ? QByteArray(m_rxBuffer.size(), '*') : m_rxBuffer);
        m_passwordQueryLost = false;
        m_rxBuffer.clear();
        m_droppingReply = false;
    }
}

void QrnDevice::reset()
{
    m_linkState = LinkIdle;
    m_passwordQueryLost = false;
    m_rxBuffer.clear();
    m_droppingReply = false;
    m_awaitedKey.clear();
    m_sendQueue.clear();
    m_sentQueries.clear();
    m_pumpTimer->stop();
}

void QrnDevice::onQueryTimeout()
{
    // Has to be worked out before the keys are cleared below. Unlike reset(), the link state is
    // kept, so new commands can follow at once.
    m_passwordQueryLost = isSecretMnemonic(m_awaitedKey)
        || std::any_of(m_sentQueries.cbegin(), m_sentQueries.cend(), isSecretMnemonic);
    m_rxBuffer.clear();
    m_droppingReply = false;
    m_awaitedKey.clear();
    m_sendQueue.clear();
    m_sentQueries.clear();
    m_pumpTimer->stop();
}
