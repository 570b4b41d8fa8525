#include "scan/LateReplyDrain.h"

#include <QDebug>
#include <QIODevice>

#include <algorithm>

namespace {

// A late scan may bring kilobytes: the log shows their beginning.
constexpr qsizetype kLoggedBytes = 64;

} // namespace

LateReplyDrain::LateReplyDrain(QObject *parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(1000);
    // Quiet means quiet for the whole moment, never a little less.
    m_quiet.setTimerType(Qt::PreciseTimer);
    connect(&m_quiet, &QTimer::timeout, this, [this] { finish(true); });
}

void LateReplyDrain::start(const QByteArray &key, bool secret, int longestMs)
{
    m_key = key;
    m_secret = secret;
    m_dropped = 0;
    m_deadline.setRemainingTime(std::max(longestMs, m_quiet.interval()));
    m_quiet.start();
    qDebug() << "Waiting for the link to fall quiet after the time-out of" << m_key;
}

void LateReplyDrain::stop()
{
    m_quiet.stop();
}

void LateReplyDrain::take(QIODevice *port)
{
    if (!isActive() || !port)
        return;
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return;
    m_dropped += bytes.size();
    const QByteArray head = bytes.left(kLoggedBytes);
    qWarning() << "Late reply to" << m_key << "dropped:"
               << (m_secret ? QByteArray(head.size(), '*') : head)
               << (bytes.size() > head.size() ? "..." : "") << bytes.size() << "bytes";
    if (m_deadline.hasExpired())
        finish(false);
    else
        m_quiet.start();
}

void LateReplyDrain::finish(bool quiet)
{
    m_quiet.stop();
    if (quiet)
        qInfo() << "The link is quiet after the time-out of" << m_key << "(" << m_dropped
                << "late bytes dropped)";
    else
        qWarning() << "The link did not fall quiet after the time-out of" << m_key << "("
                   << m_dropped << "late bytes dropped); it goes on";
    emit ended();
}
