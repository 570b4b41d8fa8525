/*
 * Plays the alarm sound from a worker thread for as long as at least one alarm stands. run()
 * enters a polling loop that owns the sound object; other threads only change shared state, namely
 * the alarm list and file path under the mutex and the stop flags, and the loop picks the changes
 * up on its next pass. Once the loop ends, the player queues its own deletion on the application's
 * thread.
 */
#include "AlarmPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <exception>

AlarmSound::~AlarmSound() = default;

namespace {

// Qt Multimedia's player with its audio output.
class MediaSound : public AlarmSound
{
public:
    explicit MediaSound(int volume)
    {
        m_output.setVolume(float(volume));
        m_player.setAudioOutput(&m_output);
    }
    ~MediaSound() override { m_player.stop(); }

    // The output keeps its volume within 0..1: 95 reads back as 1.
    int volume() const override { return qRound(m_output.volume()); }
    void setVolume(int volume) override { m_output.setVolume(float(volume)); }
    void setSource(const QString &path) override { m_player.setSource(QUrl::fromLocalFile(path)); }
    bool isPlayable() const override
    {
        return m_player.hasAudio() && m_player.error() == QMediaPlayer::NoError;
    }
    bool isPlaying() const override
    {
        return m_player.playbackState() == QMediaPlayer::PlayingState;
    }
    bool isStopped() const override
    {
        return m_player.playbackState() == QMediaPlayer::StoppedState;
    }
    void play() override { m_player.play(); }
    void stop() override { m_player.stop(); }

private:
    // Declared before the player so that it is destroyed after it; the player uses this output
    // until its own end.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

AlarmPlayer::SoundFactory soundFactory;

std::unique_ptr<AlarmSound> makeSound(int volume)
{
    // The factory is not given the volume; the loop compares and sets it on its first pass.
    if (soundFactory)
        return soundFactory();
    if (QMediaDevices::audioOutputs().isEmpty()) {
        qWarning() << "No audio output: the alarm sound stays silent";
        return nullptr;
    }
    return std::make_unique<MediaSound>(volume);
}

} // namespace

// A full pool only causes a warning: start() still queues the worker, which then waits for a free
// thread.
void startOnGlobalPool(QRunnable *worker)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->activeThreadCount() >= pool->maxThreadCount())
        qWarning().noquote() << QStringLiteral("Reached max thread count (%1/%2)")
                                    .arg(pool->activeThreadCount())
                                    .arg(pool->maxThreadCount());
    pool->start(worker);
}

AlarmPlayer::AlarmPlayer(const QString &waveFile, int volume)
    : m_waveFile(waveFile)
    , m_volume(volume)
{
    // Deleted on the application's thread once the loop has ended, so that
    // its owner never sees a deleted player.
    setAutoDelete(false);
}

AlarmPlayer::~AlarmPlayer()
{
    // Clears the owner's pointer only if it still refers to this player, so a successor stored
    // there survives.
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
    QMutexLocker lock(&m_mutex);
    m_alarms.clear();
    qDebug() << "AlarmPlayer" << static_cast<void *>(this) << "deleted on thread"
             << QThread::currentThread();
}

void AlarmPlayer::setSoundFactory(SoundFactory factory)
{
    soundFactory = std::move(factory);
}

void AlarmPlayer::run()
{
    try {
        // An exception must not leave run() on a pool thread; after one, the player still reaches
        // the clean-up below.
        loop();
    } catch (const std::exception &e) {
        qDebug() << "Exception from"
                 << "AlarmPlayer::run" << e.what();
    } catch (...) {
        qDebug() << "Exception from"
                 << "AlarmPlayer::run";
    }
    m_stop = true;
    // Must stay last: once the deletion is queued, the object may vanish at any moment.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { delete this; }, Qt::QueuedConnection);
}

void AlarmPlayer::loop()
{
    // Created here rather than in the constructor so that the sound lives on the thread that runs
    // the loop. Null means silence, but the loop still runs and obeys stop().
    std::unique_ptr<AlarmSound> sound = makeSound(m_volume);
    QString source = waveFile();
    if (sound && QFileInfo::exists(source))
        sound->setSource(source);
    while (!m_stop) {
        if (sound) {
            if (sound->volume() != m_volume)
                sound->setVolume(m_volume);
            const QString path = waveFile();
            if (path != source) {
                sound->setSource(path);
                source = path;
            }
            // Reads and clears the request in one step, so one arriving meanwhile is kept for the
            // next pass. The sound halts for this pass even if alarms stand, and can start again
            // on the next.
            const bool stopAsked = m_stopPlayback.exchange(false);
            if (!stopAsked && m_enabled && alarmCount() > 0) {
                // A sound that has played to its end is started again while an alarm stands.
                if (sound->isPlayable() && !sound->isPlaying())
                    sound->play();
            } else if (!sound->isStopped()) {
                sound->stop();
            }
        }
        // A pool thread has no running event loop, so events for objects living on it are handled
        // here.
        QEventLoop events;
        events.processEvents(QEventLoop::ExcludeUserInputEvents, 100);
        nap(100);
    }
    // The playback is stopped here, on the thread that made it.
    if (sound && !sound->isStopped())
        sound->stop();
}

void AlarmPlayer::nap(int ms) const
{
    // Sleeps in steps of 10 ms so that a stop request need not wait for the whole nap.
    for (int slept = 0; slept < ms && !m_stop; slept += 10)
        QThread::msleep(10);
}

void AlarmPlayer::setAlarm(AnnunciatorBox *box, bool triggered)
{
    QMutexLocker lock(&m_mutex);
    // Repeated triggers add the box again, but one reset removes every entry: three triggers and
    // one reset leave a count of 0.
    if (triggered)
        m_alarms.append(box);
    else
        m_alarms.removeAll(box);
}

void AlarmPlayer::clearAlarms()
{
    QMutexLocker lock(&m_mutex);
    m_alarms.clear();
    // Silences the sound but keeps the loop running, unlike stop().
    m_stopPlayback = true;
}

// Only asks: it returns before the loop has ended.
void AlarmPlayer::stop()
{
    m_stopPlayback = true;
    m_stop = true;
}

void AlarmPlayer::setWaveFile(const QString &path)
{
    // A missing file keeps the previous sound; the disk is checked before the mutex is taken.
    if (!QFileInfo::exists(path))
        return;
    QMutexLocker lock(&m_mutex);
    m_waveFile = path;
}

QString AlarmPlayer::waveFile() const
{
    QMutexLocker lock(&m_mutex);
    return m_waveFile;
}

int AlarmPlayer::alarmCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_alarms.size());
}
