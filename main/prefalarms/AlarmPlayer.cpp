#include "AlarmPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMutexLocker>
#include <QUrl>

#include <memory>

AlarmPlayer::AlarmPlayer(const QString &filePath, int volume)
    : m_filePath(filePath)
    , m_volume(volume)
{
    // The window only stops the player; the pool deletes it when its loop ends.
}

AlarmPlayer::~AlarmPlayer() = default;

void AlarmPlayer::run()
{
    // The media backends of Qt 6.4 crash without an audio device.
    std::unique_ptr<QMediaPlayer> player;
    std::unique_ptr<QAudioOutput> output;
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        player = std::make_unique<QMediaPlayer>();
        output = std::make_unique<QAudioOutput>();
        output->setVolume(qBound(0, m_volume, 100) / 100.0f);
        player->setAudioOutput(output.get());
        player->setSource(QUrl::fromLocalFile(file()));
        m_hasPlayer = true;
    }
    QMutexLocker lock(&m_mutex);
    while (!m_stopped) {
        if (player) {
            lock.unlock();
            QEventLoop().processEvents(QEventLoop::AllEvents, 50);
            if (!m_playing && player->playbackState() == QMediaPlayer::PlayingState)
                player->stop();
            lock.relock();
            m_wake.wait(&m_mutex, 200);
        } else {
            m_wake.wait(&m_mutex);
        }
    }
    lock.unlock();
    if (player)
        player->stop();
}

void AlarmPlayer::setFile(const QString &filePath)
{
    if (!QFileInfo::exists(filePath))
        return;
    QMutexLocker lock(&m_mutex);
    m_filePath = filePath;
}

QString AlarmPlayer::file() const
{
    QMutexLocker lock(&m_mutex);
    return m_filePath;
}

void AlarmPlayer::clearAlarms()
{
    QMutexLocker lock(&m_mutex);
    m_playing = false;
    m_wake.wakeAll();
}

void AlarmPlayer::stop()
{
    QMutexLocker lock(&m_mutex);
    m_playing = false;
    m_stopped = true;
    m_wake.wakeAll();
}
