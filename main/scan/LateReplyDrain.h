#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

class QIODevice;

// After a reply timed out on the link two drivers share, that reply may
// still come. Until the link has been quiet for a moment, every byte that
// arrives is taken as that late reply's: read here, logged (masked) and
// dropped, while no driver may write, so that it is never read as the reply
// to another driver's command. The wait is bounded: once the longest wait
// has passed the link goes on, quiet or not.
class LateReplyDrain : public QObject
{
    Q_OBJECT

public:
    explicit LateReplyDrain(QObject *parent = nullptr);

    // Starts a drain for the reply awaited under key (secret: the reply may
    // hold a login or password), for at most longestMs.
    void start(const QByteArray &key, bool secret, int longestMs);
    void stop();
    bool isActive() const { return m_quiet.isActive(); }
    // Reads and drops what port holds, as bytes of the late reply.
    void take(QIODevice *port);
    // How long the link must stay quiet before the drain ends.
    void setQuietMs(int milliseconds) { m_quiet.setInterval(milliseconds); }
    int quietMs() const { return m_quiet.interval(); }

Q_SIGNALS:
    // The drain is over: drivers may write again.
    void ended();

private:
    // quiet: the link fell quiet; else the longest wait has passed.
    void finish(bool quiet);

    QTimer m_quiet;
    QDeadlineTimer m_deadline;
    QByteArray m_key;
    bool m_secret = false;
    qint64 m_dropped = 0;
};
