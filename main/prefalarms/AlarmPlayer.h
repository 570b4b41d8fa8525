#pragma once

#include <QList>
#include <QMutex>
#include <QRunnable>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class AnnunciatorBox;

// Starts an alarm worker on the global pool; a full pool is only logged, the
// worker then waits in the pool's queue.
void startOnGlobalPool(QRunnable *worker);

// The sound the player loops, made on the loop's own thread and used only
// there. The program's plays a file through Qt Multimedia; tests record.
class AlarmSound
{
public:
    virtual ~AlarmSound();
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    virtual void setSource(const QString &path) = 0;
    // Has audio and reports no error.
    virtual bool isPlayable() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isStopped() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
};

// The alarm sound file, played over and over while an annunciator box is in
// alarm during a run. Runs on a thread of the global pool until stopped;
// when its loop has ended it is deleted on the application's thread, which
// also owns the pointer that its owner slot names.
class AlarmPlayer : public QRunnable
{
public:
    AlarmPlayer(const QString &waveFile, int volume);
    ~AlarmPlayer() override;

    void run() override;

    void setAlarm(AnnunciatorBox *box, bool triggered);
    // Forgets every alarm and stops the playback; the loop goes on.
    void clearAlarms();
    // Stops the playback and ends the loop.
    void stop();
    // Ignored when the file does not exist.
    void setWaveFile(const QString &path);
    QString waveFile() const;
    int volume() const { return m_volume; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isStopped() const { return m_stop; }
    int alarmCount() const;

    // The owner's pointer to this player; the destructor clears it when it
    // still points here. Read and written on the application's thread only.
    void setOwnerSlot(AlarmPlayer **slot) { m_ownerSlot = slot; }

    // Makes the sound on the loop's thread; null when nothing can sound.
    // An empty function restores the default, which makes none without an
    // audio output (the media backends crash there).
    using SoundFactory = std::function<std::unique_ptr<AlarmSound>()>;
    static void setSoundFactory(SoundFactory factory);

private:
    void loop();
    // Sleeps up to ms, returning early when stopped.
    void nap(int ms) const;

    mutable QMutex m_mutex;
    QList<AnnunciatorBox *> m_alarms;
    QString m_waveFile;
    const int m_volume;
    std::atomic<bool> m_enabled {true};
    std::atomic<bool> m_stop {false};
    // Set by clearAlarms: the loop stops the playback on its next pass.
    std::atomic<bool> m_stopPlayback {false};
    AlarmPlayer **m_ownerSlot = nullptr;
};
