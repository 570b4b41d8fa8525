#pragma once

#include <QByteArray>
#include <QtGlobal>

// The one command line a caller waits on (a line of a hardware-control
// script), as the driver that sends it follows it. Only the driver knows
// which of its replies belong to a line: a setting is read back under the
// indexed key of its index ("STATus:EVent:ENable:1"), answered by a status
// query, or not answered at all, and a line may be typed in any case or
// abbreviation. So the driver tells the caller, by the line's ticket, once
// the last reply the line brought has been read; the caller never matches
// reply keys against what was typed.
class LineWatch
{
public:
    // Watches line from its next send on, under a new ticket (never 0, never
    // given twice in the process); a line watched before is forgotten.
    quint64 watch(const QByteArray &line);
    void clear();

    quint64 ticket() const { return m_ticket; }
    const QByteArray &line() const { return m_line; }
    // Whether cmd, about to be written, is the watched line: its first send,
    // or a resend after a retry.
    bool watches(const QByteArray &cmd) const { return m_ticket != 0 && cmd == m_line; }

    // The watched line went out, and its last reply is the count-th one read
    // under lastKey from now on. Returns the ticket when the line awaits no
    // reply at all (count 0): it is answered with its send.
    quint64 sent(const QByteArray &lastKey, qsizetype count);
    // A reply was read under key; resendQueued tells that the line waits in
    // the queue to go again (its reply was bad or late, and it is retried),
    // so that its replies count from that send. Returns the ticket when this
    // was the line's last reply, else 0.
    quint64 replyRead(const QByteArray &key, bool resendQueued);

private:
    quint64 m_ticket = 0;
    QByteArray m_line;
    QByteArray m_lastKey;
    qsizetype m_repliesLeft = 0;
    bool m_sent = false;
};
