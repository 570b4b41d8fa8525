/*
 * Tests the schedule as a store of settings and as the clock of a run. The first tests read and
 * write its JSON form and read the older binary form. The others start a run and follow its
 * signals: the schedule says when a cycle is due, and the other side must answer with
 * onCycleStarted and later onCycleEnded before the schedule waits, goes on or finishes. A small
 * driver gives those answers and notes each signal with its time. These tests run in real time, so
 * their limits leave some room for late or early timers.
 */
#include "scan/FileManager.h"
#include "scan/Schedule.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <climits>

namespace {

// Text that does not parse gives an empty object without an error, so a slip in a literal shows up
// as missing keys in the test that uses it.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Stands in for the run controller: each nextActionDue starts a cycle that
// ends after the given time, and every signal is noted with its time.
class CycleDriver : public QObject
{
public:
    CycleDriver(Schedule *schedule, int cycleMs)
        : m_schedule(schedule)
        , cycleMs(cycleMs)
    {
        // Times count from here, so a test that calls run() right after building the driver can
        // read them as time since the start of the run.
        clock.start();
        const auto note = [this](const char *name) { events << Event {name, clock.elapsed()}; };
        connect(schedule, &Schedule::nextActionDue, this, [this, note] {
            note("due");
            // Called inside the signal, so the first cycle is already active when run() returns;
            // endDuringCycleLetsItFinish depends on this.
            m_schedule->onCycleStarted();
            // The driver is the timer's context object, so a cycle still open when the driver is
            // destroyed does not call back into it.
            QTimer::singleShot(this->cycleMs, this, [this, note] {
                note("end");
                m_schedule->onCycleEnded();
            });
        });
        connect(schedule, &Schedule::intervalWaitStarted, this, [note] { note("waitStarted"); });
        connect(schedule, &Schedule::intervalWaitEnded, this, [note] { note("waitEnded"); });
        connect(schedule, &Schedule::runExpired, this, [note] { note("expired"); });
        connect(schedule, &Schedule::runStopped, this, [note] { note("stopped"); });
        connect(schedule, &Schedule::paused, this, [note] { note("paused"); });
        connect(schedule, &Schedule::pausing, this, [note] { note("pausing"); });
    }

    struct Event
    {
        QByteArray name;
        qint64 at;
    };

    QByteArrayList names() const
    {
        QByteArrayList list;
        for (const Event &event : events)
            list << event.name;
        return list;
    }
    QList<qint64> times(const QByteArray &name) const
    {
        QList<qint64> list;
        for (const Event &event : events) {
            if (event.name == name)
                list << event.at;
        }
        return list;
    }
    // A run finishes with one of two signals: expired when it has done its cycles, stopped when it
    // was told to end.
    bool ended() const { return names().contains("expired") || names().contains("stopped"); }

    Schedule *m_schedule;
    int cycleMs;
    QElapsedTimer clock;
    QList<Event> events;
};

} // namespace

class tst_Schedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jsonRead_data();
    void jsonRead();
    void jsonWriteKeepsToCurrentKeys();
    void legacyStream_data();
    void legacyStream();
    void hwCyclesBelowOneCountAsOne();
    void longIntervalsClampTheTimer();
    void intervalGridWithWaitSignals();
    void lateCycleFollowedAtOnce();
    void runOnceExpiresAfterOneCycle_data();
    void runOnceExpiresAfterOneCycle();
    void endWhileWaiting();
    void endDuringCycleLetsItFinish();
    void pauseWhileWaiting();
    void triggerCycles();
};

// The expected interval is in seconds, whatever unit the JSON uses. The limit is compared in time
// mode alone and the timeout in hardware mode alone, so the entry for the other mode is just a
// filler.
void tst_Schedule::jsonRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("intervalSeconds");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<int>("hwTimeout");

    // 2 hours are 2 * 3600 = 7200 seconds.
    QTest::newRow("legacy time keys") << QByteArray(
        R"({"mode": 0, "timeUnit": "Hour", "interval": 2, "nScan": 5, "nScanEnabled": true})")
                                      << 0 << 7200 << 5 << true << 1;
    QTest::newRow("legacy loop keys") << QByteArray(
        R"({"mode": 0, "intervalUnit": "Minute", "interval": 3, "nLoops": 4, "enableNLoops": true})")
                                      << 0 << 180 << 4 << true << 1;
    // Old and new names of each setting contradict each other here: Second against Hour, 2 cycles
    // against 7, and false against true. The new name must win each time, also where its value is
    // false.
    QTest::newRow("current time keys win over legacy")
        << QByteArray(R"({"mode": 0, "intervalUnit": "Second", "timeUnit": "Hour", "interval": 9,
                          "nCycles": 2, "nScan": 7, "enableNCycles": false, "nScanEnabled": true})")
        << 0 << 9 << 2 << false << 1;
    // The missing cycle count reads as 0, not as the 3 that a new schedule starts with.
    QTest::newRow("unknown unit counts no seconds")
        << QByteArray(R"({"mode": 0, "intervalUnit": "Fortnight", "interval": 9})") << 0 << 0 << 0
        << false << 1;
    QTest::newRow("hardware without timeout")
        << QByteArray(R"({"mode": 1, "interval": 5, "intervalUnit": "Minute", "nCycles": 3})") << 1
        << 300 << 3 << false << 1;
    // The missing interval reads as 0, and the old nLoops name is understood in hardware mode too.
    QTest::newRow("hardware with timeout")
        << QByteArray(R"({"mode": 1, "timeout": 4, "timeoutUnit": "Minute", "nLoops": 2})") << 1
        << 0 << 2 << false << 4;
}

void tst_Schedule::jsonRead()
{
    QFETCH(QByteArray, json);
    QFETCH(int, mode);
    QFETCH(int, intervalSeconds);
    QFETCH(int, cycles);
    QFETCH(bool, limit);
    QFETCH(int, hwTimeout);

    Schedule schedule;
    schedule.fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(schedule.mode(), mode);
    if (mode == 0) {
        QCOMPARE(schedule.t_intervalSeconds(), intervalSeconds);
        QCOMPARE(schedule.t_nCycles(), cycles);
        QCOMPARE(schedule.t_enableNCycles(), limit);
    } else {
        QCOMPARE(schedule.hw_intervalSeconds(), intervalSeconds);
        QCOMPARE(schedule.hw_nCycles(), cycles);
        QCOMPARE(schedule.hw_timeout(), hwTimeout);
        // The other mode's settings keep their defaults.
        QCOMPARE(schedule.t_nCycles(), 3);
    }
    // None of the rows has a start time, and that must give an invalid date, not some default
    // moment.
    QVERIFY(!schedule.scanStartTime().isValid());
}

void tst_Schedule::jsonWriteKeepsToCurrentKeys()
{
    Schedule timed;
    timed.fromJson(object(R"({"mode": 0, "timeUnit": "Minute", "interval": 5, "nScan": 10,
                              "nScanEnabled": true})"));
    // The time is in UTC but is written without a zone mark. The copy at the end can equal it
    // everywhere only if the reader takes the text as UTC as well.
    timed.setScanStartTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC));
    QJsonObject json;
    timed.toJson(json);
    // Whole objects are compared, so an old key written alongside the new ones would fail the
    // test.
    QCOMPARE(json, object(R"({"mode": 0, "interval": 5, "intervalUnit": "Minute", "nCycles": 10,
                              "enableNCycles": true, "scanStartTime": "2026-03-04T05:06:07.089"})"));

    Schedule triggered;
    triggered.setMode(1);
    triggered.hw_setMode(QStringLiteral("Falling Edge"));
    triggered.hw_setInterval(30);
    triggered.hw_setNCycles(2);
    QJsonObject hwJson;
    triggered.toJson(hwJson);
    // The timeout of 1 hour was never set and comes from the defaults, and an unset start time is
    // written as an empty string.
    QCOMPARE(hwJson, object(R"({"mode": 1, "hwTriggerMode": 3, "timeout": 1, "timeoutUnit": "Hour",
                                "interval": 30, "intervalUnit": "Second", "nCycles": 2,
                                "scanStartTime": ""})"));

    // A copy reads back what was written.
    Schedule copy;
    copy.fromJson(json);
    QCOMPARE(copy.t_intervalSeconds(), 300);
    QCOMPARE(copy.scanStartTime(), timed.scanStartTime());
}

void tst_Schedule::legacyStream_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("intervalSeconds");
    QTest::newRow("3: double interval truncated") << 3 << 7 << 7;
    QTest::newRow("4: unit text") << 4 << 2 << 120;
    QTest::newRow("7: one more int") << 7 << 2 << 120;
}

void tst_Schedule::legacyStream()
{
    QFETCH(int, version);
    QFETCH(int, interval);
    QFETCH(int, intervalSeconds);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        if (version == 3) {
            out << qint32(0) << 7.9 << qint32(6);
        } else {
            out << qint32(0) << qint32(2) << QStringLiteral("Minute") << qint32(6);
            if (version >= 7)
                out << qint32(99);
        }
        // This known number exposes a reader that takes too few or too many bytes, because it
        // would then no longer be read back intact.
        out << qint32(0x5eed); // what follows the schedule in the header
    }
    QDataStream in(bytes);
    // The stream operator has no version parameter, so the version is set through a static
    // function. It outlives this test and is therefore put back to -1 at the end.
    FileManager::setDataFileVersion(version);
    Schedule schedule;
    // The old stream has no such flag, so the reader must leave it alone; set to true beforehand,
    // it would show a reset.
    schedule.t_setEnableNCycles(true);
    in >> schedule;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(schedule.mode(), 0);
    QCOMPARE(schedule.t_interval(), interval);
    QCOMPARE(schedule.t_intervalSeconds(), intervalSeconds);
    QCOMPARE(schedule.t_nCycles(), 6);
    QCOMPARE(schedule.t_enableNCycles(), true);
    qint32 next = 0;
    in >> next;
    QCOMPARE(next, 0x5eed);
    FileManager::setDataFileVersion(-1);
}

void tst_Schedule::hwCyclesBelowOneCountAsOne()
{
    Schedule schedule;
    schedule.hw_setNCycles(0);
    QCOMPARE(schedule.hw_nCycles(), 1);
    schedule.hw_setNCycles(-4);
    QCOMPARE(schedule.hw_nCycles(), 1);
    // The lower limit must hold for values read from JSON as well as for those given to the
    // setter.
    schedule.fromJson(object(R"({"mode": 1, "nCycles": 0})"));
    QCOMPARE(schedule.hw_nCycles(), 1);

    // Every cycle of such a run waits for the trigger, without dividing by zero.
    schedule.run();
    // With one cycle per group each cycle is the first of its group, so each one is a trigger
    // cycle.
    for (int cycle = 0; cycle < 3; ++cycle) {
        QVERIFY(schedule.isTriggerCycle());
        schedule.onCycleStarted();
        schedule.onCycleEnded();
    }
    schedule.stop();
}

void tst_Schedule::longIntervalsClampTheTimer()
{
    Schedule schedule;
    // 600 * 3600 = 2,160,000 seconds still fit an int, but the 2,160,000,000 milliseconds pass its
    // limit of 2,147,483,647.
    schedule.t_setInterval(600);
    schedule.t_setIntervalUnit(QStringLiteral("Hour"));
    QCOMPARE(schedule.t_intervalSeconds(), 2160000);
    schedule.hw_setTimeout(INT_MAX);
    schedule.hw_setTimeoutUnit(2);
    QCOMPARE(schedule.hwTimeoutSeconds(), INT_MAX);

    // 600 hours are more milliseconds than an int holds: the timer waits the
    // longest it can instead of a wrapped, negative time.
    QSignalSpy due(&schedule, &Schedule::nextActionDue);
    schedule.run();
    // The first cycle is due within run() itself, before any interval has passed.
    QCOMPARE(due.size(), 1);
    QVERIFY(schedule.intervalTimerActive());
    QCOMPARE(schedule.intervalTimerMs(), INT_MAX);
    // No driver is attached, so the test reports the cycle itself. Until the cycle has ended the
    // schedule is not waiting for the interval.
    schedule.onCycleStarted();
    schedule.onCycleEnded();
    QVERIFY(schedule.isWaitingInterval());
    schedule.stop();
}

// A 200 ms cycle fits well into the 1 second interval, so a wait lies between cycles. After the
// third cycle the limit is reached, and expired follows its end with no further wait.
void tst_Schedule::intervalGridWithWaitSignals()
{
    Schedule schedule;
    schedule.t_setInterval(1);
    schedule.t_setEnableNCycles(true);
    schedule.t_setNCycles(3);
    CycleDriver driver(&schedule, 200);
    schedule.run();
    QTRY_VERIFY_WITH_TIMEOUT(driver.ended(), 20000);
    QCOMPARE(driver.names(),
             QByteArrayList({"due", "end", "waitStarted", "waitEnded", "due", "end", "waitStarted",
                             "waitEnded", "due", "end", "expired"}));
    // Cycles start on the grid begun at the run start, not a second after
    // the previous cycle's end.
    const QList<qint64> starts = driver.times("due");
    // The second and third starts are due at about 1000 and 2000 ms; the lower limits allow a
    // timer to be 100 ms early.
    QVERIFY2(starts.at(1) >= 900 && starts.at(2) >= 1900,
             qPrintable(QString::number(starts.at(2))));
    QVERIFY(starts.at(2) - starts.at(1) < 1600);
    QVERIFY(!schedule.isRunning() || schedule.cycleCount() == 3);
}

// The cycle takes 1300 ms, so the tick at 1000 ms falls inside it. The next cycle must start when
// this one ends, with no wait signals in between.
void tst_Schedule::lateCycleFollowedAtOnce()
{
    Schedule schedule;
    schedule.t_setInterval(1);
    schedule.t_setEnableNCycles(true);
    schedule.t_setNCycles(2);
    CycleDriver driver(&schedule, 1300);
    schedule.run();
    QTRY_VERIFY_WITH_TIMEOUT(driver.ended(), 20000);
    QCOMPARE(driver.names(), QByteArrayList({"due", "end", "due", "end", "expired"}));
    const QList<qint64> ends = driver.times("end");
    const QList<qint64> starts = driver.times("due");
    // Waiting for the next grid point at 2000 ms would leave a gap of about 700 ms, which this
    // limit rules out.
    QVERIFY(starts.at(1) - ends.at(0) < 500);
}

void tst_Schedule::runOnceExpiresAfterOneCycle_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("time") << 0;
    QTest::newRow("hardware") << 1;
}

// No cycle limit is set, and in hardware mode no trigger is ever reported, yet one cycle must run
// and the run then expire.
void tst_Schedule::runOnceExpiresAfterOneCycle()
{
    QFETCH(int, mode);
    Schedule schedule;
    schedule.setMode(mode);
    schedule.t_setInterval(1);
    CycleDriver driver(&schedule, 10);
    schedule.runOnce();
    QTRY_VERIFY_WITH_TIMEOUT(driver.ended(), 10000);
    QCOMPARE(driver.names(), QByteArrayList({"due", "end", "expired"}));
}

void tst_Schedule::endWhileWaiting()
{
    Schedule schedule;
    schedule.t_setInterval(1);
    CycleDriver driver(&schedule, 10);
    schedule.run();
    QTRY_VERIFY_WITH_TIMEOUT(schedule.isWaitingInterval(), 10000);
    // The spy is set up before end() so that it can show both that nothing is emitted within the
    // call and that the signal follows later.
    QSignalSpy stopped(&schedule, &Schedule::runStopped);
    schedule.end();
    QCOMPARE(stopped.size(), 0); // on the next pass of the event loop
    QVERIFY(stopped.wait(5000));
    // The interval tick no longer starts a cycle.
    QTest::qWait(1300);
    QCOMPARE(driver.names(), QByteArrayList({"due", "end", "waitStarted", "stopped"}));
}

void tst_Schedule::endDuringCycleLetsItFinish()
{
    Schedule schedule;
    schedule.t_setInterval(1);
    CycleDriver driver(&schedule, 300);
    schedule.run();
    // Shows that end() really comes in the middle of the 300 ms cycle, without which the rest
    // would prove nothing.
    QVERIFY(schedule.isCycleActive());
    schedule.end();
    QTRY_VERIFY_WITH_TIMEOUT(driver.ended(), 10000);
    QCOMPARE(driver.names(), QByteArrayList({"due", "end", "stopped"}));
    // The stop must wait for the cycle's end at about 300 ms, with 20 ms allowed for timer
    // tolerance.
    QVERIFY(driver.times("stopped").first() >= 280);
}

void tst_Schedule::pauseWhileWaiting()
{
    Schedule schedule;
    schedule.t_setInterval(1);
    CycleDriver driver(&schedule, 10);
    schedule.run();
    QTRY_VERIFY_WITH_TIMEOUT(schedule.isWaitingInterval(), 10000);
    schedule.pause(true);
    // Pausing closes the wait at once, so whoever followed waitStarted gets its waitEnded. The
    // driver also notes pausing and paused, and neither is expected here.
    QCOMPARE(driver.names(), QByteArrayList({"due", "end", "waitStarted", "waitEnded"}));
    // Ticks while paused start nothing.
    QTest::qWait(1300);
    QCOMPARE(driver.names().size(), 4);
    // The interval has passed since the last cycle start: the next starts at once.
    QSignalSpy resumed(&schedule, &Schedule::resumed);
    schedule.pause(false);
    QCOMPARE(resumed.size(), 1);
    // The next cycle is awaited instead of checked at once, so it may also start from the event
    // loop.
    QTRY_COMPARE_WITH_TIMEOUT(driver.names().size(), 5, 10000);
    QCOMPARE(driver.names().last(), QByteArray("due"));
    schedule.stop();
}

void tst_Schedule::triggerCycles()
{
    // Cycle by cycle, as the controller sees it.
    Schedule counted;
    counted.setMode(1);
    counted.hw_setNCycles(3);
    counted.run();
    QList<int> waiting;
    // With groups of three the trigger cycles are the first of each group: 1, 4 and 7.
    for (int cycle = 1; cycle <= 7; ++cycle) {
        if (counted.isTriggerCycle())
            waiting << cycle;
        counted.onCycleStarted();
        counted.onCycleEnded();
    }
    QCOMPARE(waiting, QList<int>({1, 4, 7}));
    counted.stop();

    // After a trigger the group's cycles follow on the interval grid; the
    // group's last cycle is followed at once by a cycle waiting for the next
    // trigger.
    Schedule grouped;
    grouped.setMode(1);
    grouped.hw_setNCycles(2);
    grouped.hw_setInterval(1);
    CycleDriver groupDriver(&grouped, 10);
    groupDriver.events.clear();
    grouped.run();
    // The driver has already started the first cycle within run(), so the trigger arrives while
    // that cycle is active.
    grouped.onTriggerFired();
    QTRY_COMPARE_WITH_TIMEOUT(groupDriver.times("due").size(), 3, 10000);
    // Just the first six events are compared, because the third cycle may or may not have ended by
    // now.
    QCOMPARE(groupDriver.names().mid(0, 6),
             QByteArrayList({"due", "end", "waitStarted", "waitEnded", "due", "end"}));
    const QList<qint64> starts = groupDriver.times("due");
    // The second cycle keeps the 1 second interval from the first. The third opens a new group, so
    // it must come well before another second has passed.
    QVERIFY(starts.at(1) >= 900);
    QVERIFY(starts.at(2) - starts.at(1) < 500);
    grouped.stop();
}

// The timers need an event loop but no window system, so a core application is enough.
QTEST_GUILESS_MAIN(tst_Schedule)
#include "tst_schedule.moc"
