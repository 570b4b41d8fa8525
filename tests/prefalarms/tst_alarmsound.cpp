/*
 * Runs the looping alarm player and the tone beeper on threads of the global pool and checks what
 * they would play from recorded logs. Where a recorder is used with a player it is created first,
 * so it is destroyed only after the RunningPlayer has stopped the loop. The loop has its own
 * thread, so checks poll the log with a timeout, and letting further passes go by shows that
 * something did not happen. cleanup() waits for the pool after each test, so a leftover loop is
 * noticed before the next one starts.
 */
#include "AlarmTestSupport.h"

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {
// Two distinct stand-ins for boxes: the player only counts and compares them.
AnnunciatorBox *const boxA = reinterpret_cast<AnnunciatorBox *>(quintptr(0x1000));
AnnunciatorBox *const boxB = reinterpret_cast<AnnunciatorBox *>(quintptr(0x2000));

// A started player whose owner slot shows when it is gone.
struct RunningPlayer
{
    explicit RunningPlayer(const QString &file)
        : player(new AlarmPlayer(file, 95))
        , slot(player)
    {
        // Set before the start, so that a player that ends early already has its owner's pointer
        // to clear.
        player->setOwnerSlot(&slot);
        QThreadPool::globalInstance()->start(player);
    }
    // Waits for the player to go also after a failed check, when the test
    // macros no longer wait; one still there forgets this slot.
    ~RunningPlayer()
    {
        // A null slot means the player is already gone, as at the end of stopEndsLoopQuickly(),
        // and there is nothing left to stop.
        if (!slot)
            return;
        slot->stop();
        // The player is deleted on the application's thread, so events must be processed while
        // waiting; a plain blocking wait would hold up that deletion.
        QDeadlineTimer deadline(10000);
        while (slot && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The slot dies with this struct, so a late player would otherwise write through a
        // dangling pointer.
        if (slot)
            slot->setOwnerSlot(nullptr);
    }
    // Declared before slot, whose initialiser reads it. It keeps its value after the player is
    // gone, so test slot, not this, for whether the player still exists.
    AlarmPlayer *player;
    AlarmPlayer *slot;
};

} // namespace

// Waits for n more passes of the loop.
#define WAIT_PASSES(log, n)                                                                        \
    do {                                                                                           \
        const int target_ = (log).passes + (n);                                                    \
        QTRY_VERIFY_WITH_TIMEOUT((log).passes >= target_, 10000);                                  \
    } while (false)

class TestAlarmSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { QVERIFY(QThreadPool::globalInstance()->waitForDone(30000)); }
    void twoBoxesInAlarm();
    void repeatedAlarmEndsOnce();
    void muteAndUnmuteWithinAPass();
    void clearAlarmsKeepsLooping();
    void unplayableFileNeverPlays();
    void waveFileChanges();
    void stopEndsLoopQuickly();
    void withoutAudioOutput();
    void beepToneThenSilence();
    void beepIdleOnZero();
    void beepWithoutOutputTakesItsTime();

private:
    QTemporaryDir dir;
    QString first;
    QString second;
};

// Creates the two files that the player is given by path. Four bytes are enough, because the tests
// need the files to exist and compare only their paths.
void TestAlarmSound::initTestCase()
{
    QVERIFY(dir.isValid());
    first = dir.filePath(QStringLiteral("first.wav"));
    second = dir.filePath(QStringLiteral("second.wav"));
    for (const QString &path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
}

void TestAlarmSound::twoBoxesInAlarm()
{
    RecordedSound sound;
    RunningPlayer p(first);
    p.player->setAlarm(boxA, true);
    p.player->setAlarm(boxB, true);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.isPlaying(), 10000);
    QCOMPARE(sound.log.sources(), QStringList {first});

    p.player->setAlarm(boxA, false);
    // Three further passes give the loop the chance to stop wrongly while boxB is still in alarm.
    WAIT_PASSES(sound.log, 3);
    QVERIFY(sound.log.isPlaying());
    QCOMPARE(sound.log.count(QStringLiteral("stop")), 0);

    p.player->setAlarm(boxB, false);
    QTRY_VERIFY_WITH_TIMEOUT(!sound.log.isPlaying(), 10000);
}

// Repeating an alarm adds an entry per call, so three calls count 3, while a single end removes
// all entries of that box and the count falls straight to 0.
void TestAlarmSound::repeatedAlarmEndsOnce()
{
    RecordedSound sound;
    RunningPlayer p(first);
    for (int i = 0; i < 3; ++i)
        p.player->setAlarm(boxA, true);
    QCOMPARE(p.player->alarmCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.isPlaying(), 10000);
    p.player->setAlarm(boxA, false);
    QCOMPARE(p.player->alarmCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!sound.log.isPlaying(), 10000);
}

void TestAlarmSound::muteAndUnmuteWithinAPass()
{
    RecordedSound sound;
    RunningPlayer p(first);
    p.player->setAlarm(boxA, true);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.isPlaying(), 10000);

    // The pass is noted before the change to bound the reaction: if it is 12, the stop must be
    // logged by pass 14. Muting leaves the alarm entry in place, which is why enabling again plays
    // without a new setAlarm().
    int pass = sound.log.passes;
    p.player->setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.firstAfter(QStringLiteral("stop"), pass), 10000);
    QVERIFY(sound.log.firstAfter(QStringLiteral("stop"), pass)->pass <= pass + 2);
    QCOMPARE(p.player->alarmCount(), 1);

    // Noted afresh, so that the search starts at the unmuting and not at the first play of the
    // test.
    pass = sound.log.passes;
    p.player->setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.firstAfter(QStringLiteral("play"), pass), 10000);
    QVERIFY(sound.log.firstAfter(QStringLiteral("play"), pass)->pass <= pass + 2);
}

// Clearing the alarms silences the player but does not end its loop, unlike stop(): passes go on
// and the slot stays set.
void TestAlarmSound::clearAlarmsKeepsLooping()
{
    RecordedSound sound;
    RunningPlayer p(first);
    p.player->setAlarm(boxA, true);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.isPlaying(), 10000);
    p.player->clearAlarms();
    QCOMPARE(p.player->alarmCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!sound.log.isPlaying(), 10000);
    WAIT_PASSES(sound.log, 2);
    QVERIFY(p.slot);
    // A new alarm plays again.
    p.player->setAlarm(boxB, true);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.isPlaying(), 10000);
}

void TestAlarmSound::unplayableFileNeverPlays()
{
    RecordedSound sound;
    // Set before the player starts, so the loop never sees the recorder as playable.
    sound.log.playable = false;
    RunningPlayer p(dir.filePath(QStringLiteral("missing.wav")));
    p.player->setAlarm(boxA, true);
    WAIT_PASSES(sound.log, 3);
    QCOMPARE(sound.log.count(QStringLiteral("play")), 0);
    // A file that does not exist is never handed to the sound.
    QVERIFY(sound.log.sources().isEmpty());
}

void TestAlarmSound::waveFileChanges()
{
    RecordedSound sound;
    RunningPlayer p(first);
    // The first pass has to take up the first file before the change; otherwise the list of
    // sources might begin with the second.
    WAIT_PASSES(sound.log, 1);
    p.player->setWaveFile(dir.filePath(QStringLiteral("missing.wav")));
    QCOMPARE(p.player->waveFile(), first);
    p.player->setWaveFile(second);
    QCOMPARE(p.player->waveFile(), second);
    QTRY_COMPARE_WITH_TIMEOUT(sound.log.sources(), (QStringList {first, second}), 10000);
    // Two more passes show that a source is handed over once per change, not once per pass.
    WAIT_PASSES(sound.log, 2);
    QCOMPARE(sound.log.sources(), (QStringList {first, second}));
}

void TestAlarmSound::stopEndsLoopQuickly()
{
    RecordedSound sound;
    RunningPlayer p(first);
    AlarmPlayer *player = p.player;
    player->setAlarm(boxA, true);
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.isPlaying(), 10000);

    // Read before stop(), so that the measured time covers the whole delay until the sound is
    // deleted, which must stay below 200 ms.
    const qint64 stopped = sound.log.clock.elapsed();
    player->stop();
    QTRY_VERIFY_WITH_TIMEOUT(sound.log.count(QStringLiteral("deleted")) == 1, 10000);
    QVERIFY(!sound.log.isPlaying());
    const auto end = sound.log.firstAfter(QStringLiteral("deleted"), -1);
    QVERIFY2(end->at - stopped < 200, qPrintable(QString::number(end->at - stopped)));
    // The player itself goes on the application's thread, clearing its owner's pointer.
    QTRY_VERIFY_WITH_TIMEOUT(!p.slot, 10000);
}

void TestAlarmSound::withoutAudioOutput()
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        QSKIP("this machine has an audio output");
    // Lives outside the block below, so that warnings given while the player shuts down are
    // counted too.
    MessageCounter warnings(QStringLiteral("No audio output"));
    {
        RunningPlayer p(first);
        p.player->setAlarm(boxA, true);
        QTRY_COMPARE_WITH_TIMEOUT(warnings.count(), 1, 10000);
        // The loop goes on, silent, and warns no more.
        QTRY_VERIFY_WITH_TIMEOUT(p.player->alarmCount() == 1 && warnings.count() == 1, 10000);
        p.player->clearAlarms();
    }
    QCOMPARE(warnings.count(), 1);
}

// The gate holds a tone until it is released, which makes the moments "while sounding" and "during
// the silence" reachable without guessing at times. A tone is followed by a silence of its own
// length: after 120 ms of sound the next may start 120 ms later, with 2 ms allowed for rounding.
void TestAlarmSound::beepToneThenSilence()
{
    BeepLog beeps;
    beeps.gated = true;
    auto *beep = new WinBeep;
    QThreadPool::globalInstance()->start(beep);
    beep->setTone(440, 120);
    QTRY_COMPARE_WITH_TIMEOUT(beeps.size(), 1, 10000);
    // Set while the first sounds: dropped.
    beep->setTone(880, 30);
    beeps.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(beeps.at(0).end >= 0, 10000);
    // Zero shows that no tone is pending, so the next setTone() is accepted.
    QCOMPARE(beep->frequency(), 0);
    // Set during the silence: sounded after it.
    beep->setTone(660, 40);
    beeps.gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(beeps.size(), 2, 10000);
    QCOMPARE(beeps.at(0).frequency, 440);
    QCOMPARE(beeps.at(1).frequency, 660);
    QVERIFY(beeps.at(0).end - beeps.at(0).at >= 120);
    QVERIFY2(beeps.at(1).at - beeps.at(0).end >= 120 - 2,
             qPrintable(QString::number(beeps.at(1).at - beeps.at(0).end)));
    beep->stop();
}

// A zero frequency or a zero duration neither sounds nor occupies the beeper, so the 500 Hz tone
// set right after them is the first one recorded.
void TestAlarmSound::beepIdleOnZero()
{
    BeepLog beeps;
    auto *beep = new WinBeep;
    QThreadPool::globalInstance()->start(beep);
    beep->setTone(0, 100);
    beep->setTone(300, 0);
    beep->setTone(500, 20);
    QTRY_COMPARE_WITH_TIMEOUT(beeps.size(), 1, 10000);
    QCOMPARE(beeps.at(0).frequency, 500);
    beep->stop();
}

// Calls playTone() directly with no recorder in place; it must still hold its caller for the 60 ms
// of the tone.
void TestAlarmSound::beepWithoutOutputTakesItsTime()
{
    QElapsedTimer clock;
    clock.start();
    playTone(1000, 60);
    QVERIFY(clock.elapsed() >= 60);
}

QTEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
