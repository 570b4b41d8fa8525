/*
 * Plays pending tones from a polling loop that runs until the stop flag is set. The setter packs
 * frequency and duration into one atomic word, which the loop reads once per pass, so it can't
 * pair the frequency of one tone with the duration of another. A pending tone goes to the
 * installed beep function or, when that is empty, to the sine player. The word is cleared after
 * the sound, and a sleep of the same length follows.
 */
#include "WinBeep.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QThread>

#include <cmath>
#include <numbers>

namespace {
// Shared by all workers; empty selects playTone.
WinBeep::BeepFunction beepFunction;

// The casts to quint32 keep a negative duration from spilling into the frequency half.
quint64 packTone(int frequency, int duration)
{
    return (quint64(quint32(frequency)) << 32) | quint32(duration);
}
} // namespace

void playTone(int frequency, int duration)
{
    QElapsedTimer clock;
    clock.start();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // 200 ms gives 44100 * 200 / 1000 = 8820 samples, two bytes each.
        const qsizetype count = qsizetype(format.sampleRate()) * duration / 1000;
        QByteArray samples(count * 2, Qt::Uninitialized);
        auto *data = reinterpret_cast<qint16 *>(samples.data());
        const double step = 2.0 * std::numbers::pi * frequency / format.sampleRate();
        for (qsizetype i = 0; i < count; ++i)
            data[i] = qint16(std::sin(step * double(i)) * 12000.0);
        QBuffer buffer(&samples);
        buffer.open(QIODevice::ReadOnly);
        QAudioSink sink(device, format);
        sink.start(&buffer);
        // Ends early on a sink error; the wait below then fills up the remaining time.
        while (clock.elapsed() < duration && sink.error() == QAudio::NoError) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        sink.stop();
    }
    // Without an output, or one that failed, the call still takes its time.
    const qint64 left = duration - clock.elapsed();
    if (left > 0)
        QThread::msleep(quint64(left));
}

WinBeep::WinBeep() = default;

WinBeep::~WinBeep()
{
    qDebug() << static_cast<void *>(this) << "deleted on" << QThread::currentThread();
}

void WinBeep::setBeepFunction(BeepFunction beep)
{
    beepFunction = std::move(beep);
}

void WinBeep::setTone(int frequency, int duration)
{
    m_tone = packTone(frequency, duration);
}

int WinBeep::frequency() const
{
    return int(quint32(m_tone.load() >> 32));
}

int WinBeep::duration() const
{
    return int(quint32(m_tone.load()));
}

void WinBeep::run()
{
    qDebug() << static_cast<void *>(this) << "WinBeep::run" << QThread::currentThread();
    while (!m_stop) {
        const quint64 tone = m_tone.load();
        const int frequency = int(quint32(tone >> 32));
        const int duration = int(quint32(tone));
        if (frequency != 0 && duration != 0) {
            if (beepFunction)
                beepFunction(frequency, duration);
            else
                playTone(frequency, duration);
            // A tone set while this one sounded is dropped.
            m_tone = 0;
            QThread::msleep(quint64(duration));
        } else {
            // With nothing pending, a new tone or a stop is noticed after about 10 ms.
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
}
