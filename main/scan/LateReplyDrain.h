#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QIODevice;

// After a reply timed out, that reply may still come, a second or a minute
// later. Until the link is known to be in step again, every byte that
// arrives is taken as a late reply's: read here, logged (masked) and dropped,
// while no driver may write, so that it is never read as the reply to
// another command. The link is in step once the instrument has answered a
// marker: a query whose reply can be told from any other (its identity).
// The link keeps its bytes in order, so every late byte comes before that
// reply. Each marker sent counts: the drain ends with the reply to the last
// one. A marker the instrument never received is never answered: once a
// marker's reply has come and the link then stays quiet for a moment, the
// markers still outstanding are taken as lost.
class LateReplyDrain : public QObject
{
    Q_OBJECT

public:
    explicit LateReplyDrain(QObject *parent = nullptr);

    // Starts dropping what comes, or goes on dropping, after the time-out of
    // the reply awaited under key (secret: the reply may hold a login or
    // password, and what is dropped is logged masked).
    void start(const QByteArray &key, bool secret);
    void stop();
    bool isActive() const { return m_active; }
    // A marker went out: reply is the line that answers it.
    void markerSent(const QByteArray &reply);
    // The wait for the last marker's reply has ended without it; the reply
    // may still come, and is counted then.
    void markerTimedOut() { m_markerAwaited = false; }
    // A marker was sent and its wait is running.
    bool awaitsMarker() const { return m_active && m_markerAwaited; }
    // Whether another marker may go out: none is awaited, and no marker's
    // reply has just come (the link answers; what remains is a quiet moment).
    bool needsMarker() const { return m_active && !m_markerAwaited && !m_quiet.isActive(); }
    // Markers sent whose reply has not come.
    int outstandingMarkers() const { return m_markers; }
    const QByteArray &key() const { return m_key; }
    // Reads and drops what port holds, up to and with the marker's reply.
    void take(QIODevice *port);
    // How long the link must stay quiet after a marker's reply before the
    // markers still outstanding are taken as lost.
    void setQuietMs(int milliseconds) { m_quiet.setInterval(milliseconds); }
    int quietMs() const { return m_quiet.interval(); }

Q_SIGNALS:
    // The link is in step: drivers may write again.
    void ended();
    // A marker's reply came while others are outstanding: the link answers,
    // and is in step once it has been quiet for a moment.
    void markerAnswered();

private:
    void finish(const char *why);
    void logDropped(const QByteArray &bytes);

    bool m_active = false;
    bool m_markerAwaited = false;
    int m_markers = 0;
    QByteArray m_markerReply;
    // The unfinished line that may still turn out to be the marker's reply.
    QByteArray m_line;
    QTimer m_quiet;
    QByteArray m_key;
    bool m_secret = false;
    qint64 m_dropped = 0;
};
