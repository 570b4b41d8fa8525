#include "scan/LateReplyDrain.h"

#include <QDebug>
#include <QIODevice>

namespace {

// A late scan may bring kilobytes: the log shows their beginning.
constexpr qsizetype kLoggedBytes = 64;
// Of a line without end, only its tail can still end as the marker's reply.
constexpr qsizetype kKeptLineBytes = 512;

} // namespace

LateReplyDrain::LateReplyDrain(QObject *parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(1000);
    // Quiet means quiet for the whole moment, never a little less.
    m_quiet.setTimerType(Qt::PreciseTimer);
    connect(&m_quiet, &QTimer::timeout, this,
            [this] { finish("the markers still outstanding were lost"); });
}

void LateReplyDrain::start(const QByteArray &key, bool secret)
{
    if (m_active) {
        // One drain for the whole silence; a secret once awaited stays masked.
        m_secret = m_secret || secret;
        return;
    }
    m_active = true;
    m_key = key;
    m_secret = secret;
    m_dropped = 0;
    m_line.clear();
    qInfo() << "Dropping what comes after the time-out of" << m_key
            << "until the instrument answers its identity query";
}

void LateReplyDrain::stop()
{
    m_quiet.stop();
    m_active = false;
    m_markerAwaited = false;
    m_markers = 0;
    m_line.clear();
}

void LateReplyDrain::markerSent(const QByteArray &reply)
{
    m_markerReply = reply;
    m_markerAwaited = true;
    ++m_markers;
    // The instrument answers it after everything it owes: not quiet yet.
    m_quiet.stop();
}

void LateReplyDrain::take(QIODevice *port)
{
    if (!m_active || !port)
        return;
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return;
    logDropped(bytes);
    if (m_markers == 0 || m_markerReply.isEmpty()) {
        m_line = (m_line + bytes).right(kKeptLineBytes);
        return;
    }
    QByteArray data = m_line + bytes;
    qsizetype start = 0;
    bool answered = false;
    for (qsizetype end; (end = data.indexOf('\r', start)) >= 0; start = end + 1) {
        // A scan's values may run into the line: what ends the line counts.
        if (!data.mid(start, end - start).trimmed().endsWith(m_markerReply))
            continue;
        answered = true;
        m_markerAwaited = false;
        if (--m_markers == 0) {
            finish("the instrument answered its identity query");
            return;
        }
    }
    m_line = data.mid(start).right(kKeptLineBytes);
    // A marker's reply came: the others come at once behind it, or never.
    if (answered || m_quiet.isActive())
        m_quiet.start();
    if (answered)
        emit markerAnswered();
}

void LateReplyDrain::finish(const char *why)
{
    const int lost = m_markers;
    stop();
    qInfo().nospace() << "The link is in step again after the time-out of " << m_key << ": " << why
                      << " (" << m_dropped << " late bytes dropped"
                      << (lost > 0 ? qPrintable(QStringLiteral(", %1 markers lost").arg(lost)) : "")
                      << ")";
    emit ended();
}

void LateReplyDrain::logDropped(const QByteArray &bytes)
{
    m_dropped += bytes.size();
    const QByteArray head = bytes.left(kLoggedBytes);
    qWarning() << "Late reply to" << m_key << "dropped:"
               << (m_secret ? QByteArray(head.size(), '*') : head)
               << (bytes.size() > head.size() ? "..." : "") << bytes.size() << "bytes";
}
