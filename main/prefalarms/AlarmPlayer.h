#pragma once

#include <QMutex>
#include <QRunnable>
#include <QString>
#include <QWaitCondition>

#include <atomic>

// The alarm sound: a runnable that lives on a thread of the global pool
// until stopped. Without an audio output it makes no media player, so that
// headless machines never load one.
class AlarmPlayer : public QRunnable
{
public:
    AlarmPlayer(const QString &filePath, int volume);
    ~AlarmPlayer() override;

    void run() override;

    // Ignored when the file does not exist.
    void setFile(const QString &filePath);
    QString file() const;
    int volume() const { return m_volume; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Forgets the active alarms and stops playing; the loop goes on.
    void clearAlarms();
    // Stops playing and ends the loop.
    void stop();
    bool isStopped() const { return m_stopped; }
    bool isPlaying() const { return m_playing; }
    bool hasPlayer() const { return m_hasPlayer; }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QString m_filePath;
    const int m_volume;
    std::atomic<bool> m_enabled {true};
    std::atomic<bool> m_stopped {false};
    std::atomic<bool> m_playing {false};
    std::atomic<bool> m_hasPlayer {false};
};
