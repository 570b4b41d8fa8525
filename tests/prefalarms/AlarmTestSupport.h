#pragma once

#include "foundation/Preferences.h"
#include "prefalarms/AlarmHost.h"
#include "prefalarms/AlarmPlayer.h"
#include "prefalarms/AnnunciatorBox.h"
#include "prefalarms/LeakTestAlarmPane.h"
#include "prefalarms/WinBeep.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

// The side bar's indicator as the displays see it: who reported what.
class AlarmStatusRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QPair<const QObject *, bool>> reports;
    bool lastOf(const QObject *source) const
    {
        for (auto it = reports.crbegin(); it != reports.crend(); ++it) {
            if (it->first == source)
                return it->second;
        }
        return false;
    }

public Q_SLOTS:
    void setAlarmStatus(bool triggered) { reports.append({sender(), triggered}); }
};

// The program around the alarm displays, reduced to what a test sets.
class TestAlarmHost : public AlarmHost
{
public:
    TestAlarmHost() { AlarmHost::setInstance(this); }
    ~TestAlarmHost() override { AlarmHost::setInstance(nullptr); }

    Preferences *preferences() const override { return prefs.get(); }
    bool isRunInProgress() const override { return running; }
    bool isAudibleAlarmEnabled() const override { return audible; }
    AlarmPlayer *alarmPlayer() const override { return player; }
    void connectAlarmStatus(AnnunciatorBox *box) override
    {
        QObject::connect(box, &AnnunciatorBox::alarmStatus, &indicator,
                         &AlarmStatusRecorder::setAlarmStatus);
    }
    void connectAlarmStatus(LeakTestAlarmPane *pane) override
    {
        QObject::connect(pane, &LeakTestAlarmPane::alarmStatus, &indicator,
                         &AlarmStatusRecorder::setAlarmStatus);
    }

    std::unique_ptr<Preferences> prefs = std::make_unique<Preferences>(nullptr);
    bool running = false;
    bool audible = true;
    AlarmPlayer *player = nullptr;
    AlarmStatusRecorder indicator;
};

// A pressure-versus-time (3) or leak-test (4) step of the masses, with its
// mass-table view configuration.
struct AlarmStep
{
    explicit AlarmStep(const QList<int> &masses, int mode = 3, const QList<int> &disabled = {})
    {
        cfg = std::make_unique<MultiMassCfg>(mode, nullptr);
        QList<int> seen;
        for (int mass : masses) {
            auto *gas = new SingleMassCfg;
            gas->setMass(mass);
            // A mass listed again needs its own name to count as another entry.
            gas->setName(QStringLiteral("G%1").arg(mass)
                         + QString(seen.count(mass), QLatin1Char('\'')));
            seen << mass;
            gas->setDisabled(disabled.contains(mass));
            cfg->addGas(gas);
        }
        step = std::make_unique<PvstStepData>(0, cfg.get(), &schedule);
    }

    void cycle(const QList<double> &values)
    {
        step->appendRecord(qint64(step->cycleCount()) * 1000, values);
    }
    void setThresholds(int mass, const AlarmThresholds &thresholds)
    {
        view.setMassCfg(mass, MassTableRowCfg(thresholds));
    }

    Schedule schedule;
    std::unique_ptr<MultiMassCfg> cfg;
    std::unique_ptr<PvstStepData> step;
    MassTableViewCfg view;
};

// The sound of a player, recording what its loop does, with the time of each
// change from the test's clock.
struct SoundLog
{
    struct Entry
    {
        QString what;
        qint64 at;
        int pass;
    };
    QMutex mutex;
    QList<Entry> entries;
    QElapsedTimer clock;
    std::atomic<bool> playable {true};
    bool playing = false;
    // The loop asks for the volume once a pass.
    std::atomic<int> passes {0};

    SoundLog() { clock.start(); }
    void add(const QString &what)
    {
        QMutexLocker lock(&mutex);
        entries.append({what, clock.elapsed(), passes.load()});
    }
    // The entry of that kind after the pass, or null.
    std::optional<Entry> firstAfter(const QString &what, int pass)
    {
        QMutexLocker lock(&mutex);
        for (const Entry &e : entries) {
            if (e.what == what && e.pass > pass)
                return e;
        }
        return std::nullopt;
    }
    bool isPlaying()
    {
        QMutexLocker lock(&mutex);
        return playing;
    }
    int count(const QString &what)
    {
        QMutexLocker lock(&mutex);
        int n = 0;
        for (const Entry &e : entries)
            n += e.what == what;
        return n;
    }
    QStringList sources()
    {
        QMutexLocker lock(&mutex);
        QStringList found;
        for (const Entry &e : entries) {
            if (e.what.startsWith(QLatin1String("source ")))
                found << e.what.mid(7);
        }
        return found;
    }
};

class RecordingSound : public AlarmSound
{
public:
    explicit RecordingSound(SoundLog *log)
        : m_log(log)
    {
    }
    ~RecordingSound() override { m_log->add(QStringLiteral("deleted")); }

    int volume() const override
    {
        ++m_log->passes;
        return m_volume;
    }
    void setVolume(int volume) override { m_volume = qMin(volume, 1); }
    void setSource(const QString &path) override { m_log->add(QStringLiteral("source ") + path); }
    bool isPlayable() const override { return m_log->playable; }
    bool isPlaying() const override { return m_log->isPlaying(); }
    bool isStopped() const override { return !m_log->isPlaying(); }
    void play() override
    {
        {
            QMutexLocker lock(&m_log->mutex);
            m_log->playing = true;
        }
        m_log->add(QStringLiteral("play"));
    }
    void stop() override
    {
        {
            QMutexLocker lock(&m_log->mutex);
            m_log->playing = false;
        }
        m_log->add(QStringLiteral("stop"));
    }

private:
    SoundLog *m_log;
    int m_volume = 0;
};

// Installs the recording sound for the test's life.
struct RecordedSound
{
    RecordedSound()
    {
        AlarmPlayer::setSoundFactory([this] { return std::make_unique<RecordingSound>(&log); });
    }
    // Declared before the players, so that they have been stopped.
    ~RecordedSound()
    {
        QThreadPool::globalInstance()->waitForDone(30000);
        AlarmPlayer::setSoundFactory({});
    }
    SoundLog log;
};

// The tones a beep worker sounds, with their start and end times. With a
// gate, each tone holds until the test releases it.
struct BeepLog
{
    struct Tone
    {
        int frequency;
        int duration;
        qint64 at;
        qint64 end = -1;
    };
    QMutex mutex;
    QList<Tone> tones;
    QElapsedTimer clock;
    std::atomic<bool> gated {false};
    QSemaphore gate;

    BeepLog()
    {
        clock.start();
        WinBeep::setBeepFunction([this](int frequency, int duration) {
            int index = 0;
            {
                QMutexLocker lock(&mutex);
                index = int(tones.size());
                tones.append({frequency, duration, clock.elapsed()});
            }
            if (gated)
                gate.acquire();
            playTone(frequency, duration);
            QMutexLocker lock(&mutex);
            tones[index].end = clock.elapsed();
        });
    }
    // Declared before the panes, so that their workers have been stopped.
    ~BeepLog()
    {
        gate.release(1000);
        QThreadPool::globalInstance()->waitForDone(30000);
        WinBeep::setBeepFunction({});
    }
    int size()
    {
        QMutexLocker lock(&mutex);
        return int(tones.size());
    }
    Tone at(int i)
    {
        QMutexLocker lock(&mutex);
        return tones.at(i);
    }
};

// Counts the messages holding a text, from any thread.
class MessageCounter
{
public:
    explicit MessageCounter(const QString &text)
    {
        s_text = text;
        s_count = 0;
        m_previous = qInstallMessageHandler(&MessageCounter::handler);
    }
    ~MessageCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&s_mutex);
        if (message.contains(s_text))
            ++s_count;
    }

    QtMessageHandler m_previous;
    static inline QMutex s_mutex;
    static inline QString s_text;
    static inline std::atomic<int> s_count {0};
};
