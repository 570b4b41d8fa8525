#include "instrument/LineWatch.h"

#include <atomic>

namespace {

// Tickets are unique across the drivers of the process, so that a late
// answer of a driver that has gone can never pass for another's.
std::atomic<quint64> s_lastTicket {0};

} // namespace

quint64 LineWatch::watch(const QByteArray &line)
{
    clear();
    m_ticket = ++s_lastTicket;
    m_line = line;
    return m_ticket;
}

void LineWatch::clear()
{
    m_ticket = 0;
    m_line.clear();
    m_lastKey.clear();
    m_repliesLeft = 0;
    m_sent = false;
}

quint64 LineWatch::sent(const QByteArray &lastKey, qsizetype count)
{
    if (m_ticket == 0)
        return 0;
    if (count <= 0) {
        const quint64 answered = m_ticket;
        clear();
        return answered;
    }
    m_lastKey = lastKey;
    m_repliesLeft = count;
    m_sent = true;
    return 0;
}

quint64 LineWatch::replyRead(const QByteArray &key, bool resendQueued)
{
    if (m_ticket == 0 || !m_sent || key != m_lastKey)
        return 0;
    if (resendQueued) {
        m_sent = false;
        return 0;
    }
    if (--m_repliesLeft > 0)
        return 0;
    const quint64 answered = m_ticket;
    clear();
    return answered;
}
