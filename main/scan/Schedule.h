/*
 * Declares the object that holds a run's timing settings together with the state of the run in
 * progress. The settings come in a t_ group and an hw_ group, with the mode kept beside them as a
 * plain int. A run is driven through the slots, from run or runOnce through the cycle notices to
 * stop or end, and answers through signals that carry no arguments. The inline getters hand back
 * stored values and compute nothing.
 */
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class QDataStream;

// The mode travels as a plain int through setMode and mode(), so the compiler catches neither a
// number outside 0 to 2 nor a renumbered mode.
enum ScheduleMode {
    ScheduleMode_TimeTriggered = 0,
    ScheduleMode_HardwareTriggered = 1,
    ScheduleMode_None = 2
};
enum TimeUnit { TimeUnit_Second = 0, TimeUnit_Minute = 1, TimeUnit_Hour = 2, TimeUnit_Unknown = 3 };

// When the cycles of a run start and when the run is over. Knows nothing of
// steps: the run controller tells it of cycle starts and ends and follows
// its signals.
class Schedule : public QObject
{
    Q_OBJECT

public:
    explicit Schedule(QObject *parent = nullptr);
    // QObject cannot be copied, so this builds a new object with a parent of its own; the signal
    // connections of other do not come along.
    Schedule(const Schedule &other, QObject *parent = nullptr);
    ~Schedule() override;

    void copyFrom(const Schedule *other);
    void reset();

    int mode() const { return m_mode; }
    QString modeName() const;
    int t_interval() const { return m_tInterval; }
    int t_intervalUnit() const { return m_tIntervalUnit; }
    QString t_intervalUnitName() const;
    bool t_enableNCycles() const { return m_tEnableNCycles; }
    int t_nCycles() const { return m_tNCycles; }
    // Returned from a field of its own, not worked out from interval and unit here, so the three
    // must be changed together.
    int t_intervalSeconds() const { return m_tIntervalSeconds; }
    int hw_triggerMode() const { return m_hwTriggerMode; }
    QString hw_triggerModeName() const;
    int hw_timeout() const { return m_hwTimeout; }
    int hw_timeoutUnit() const { return m_hwTimeoutUnit; }
    QString hw_timeoutUnitName() const;
    int hw_interval() const { return m_hwInterval; }
    int hw_intervalUnit() const { return m_hwIntervalUnit; }
    QString hw_intervalUnitName() const;
    int hw_intervalSeconds() const { return m_hwIntervalSeconds; }
    int hw_nCycles() const { return m_hwNCycles; }
    int hwTimeoutSeconds() const;
    // A reference to the member: a later setScanStartTime shows through it, and it ends with the
    // schedule.
    const QDateTime &scanStartTime() const { return m_scanStartTime; }
    void setScanStartTime(const QDateTime &time) { m_scanStartTime = time; }

    bool isRunning() const { return m_running; }
    bool isCycleActive() const { return m_cycleActive; }
    bool isPauseRequested() const { return m_pauseRequested; }
    bool isEndRequested() const { return m_endRequested; }
    bool isWaitingInterval() const { return m_waitingInterval; }
    int cycleCount() const { return m_cycleCount; }
    int maxCycles() const { return m_maxCycles; }
    bool isTriggerCycle() const;
    bool intervalTimerActive() const { return m_intervalTimer.isActive(); }
    int intervalTimerMs() const { return m_intervalTimer.interval(); }
    void onTriggerFired();

    // Tests shorten the intervals; 1 is real time.
    void setTimeScale(double scale) { m_timeScale = scale; }

    void toJson(QJsonObject &json) const;
    void fromJson(const QJsonObject &json);
    // Old headers written as data streams; the layout follows the data
    // file's format version.
    friend QDataStream &operator>>(QDataStream &in, Schedule &schedule);

public Q_SLOTS:
    void setMode(int mode);
    void t_setInterval(int interval);
    // Overloaded by argument type, so a connect by member pointer needs qOverload to pick one.
    void t_setIntervalUnit(int unit);
    void t_setIntervalUnit(const QString &unit);
    void t_setEnableNCycles(bool enabled);
    void t_setNCycles(int cycles);
    void hw_setMode(int mode);
    void hw_setMode(const QString &mode);
    void hw_setTimeout(int timeout);
    void hw_setTimeoutUnit(int unit);
    void hw_setTimeoutUnit(const QString &unit);
    void hw_setInterval(int interval);
    void hw_setIntervalUnit(int unit);
    void hw_setIntervalUnit(const QString &unit);
    void hw_setNCycles(int cycles);

    void run();
    void runOnce();
    void pause(bool on);
    void stop();
    void end();
    void onCycleStarted();
    void onCycleEnded();
    void onIntervalTimer();

Q_SIGNALS:
    void nextActionDue();
    void runExpired();
    void runStopped();
    void intervalWaitStarted();
    void intervalWaitEnded();
    void pausing();
    void paused();
    void resumed();

private:
    void copySettings(const Schedule &other);
    void startRun(int maxCycles);
    void decideAfterCycle();
    void startIntervalTimer(int seconds);
    // 64 bits because long waits overflow an int in milliseconds: 600 hours are 2160000 s, or
    // 2160000000 ms, above the limit of 2147483647.
    qint64 scaledMs(int seconds) const;
    // Fits the signals above because they take no arguments; one given a parameter could no longer
    // be passed here.
    void emitQueued(void (Schedule::*signal)());

    int m_mode = ScheduleMode_TimeTriggered;
    int m_tInterval = 0;
    int m_tIntervalUnit = TimeUnit_Second;
    bool m_tEnableNCycles = false;
    int m_tNCycles = 3;
    int m_tIntervalSeconds = 0;
    int m_hwTriggerMode = 1;
    int m_hwTimeout = 1;
    int m_hwTimeoutUnit = TimeUnit_Hour;
    int m_hwInterval = 0;
    int m_hwIntervalUnit = TimeUnit_Second;
    int m_hwIntervalSeconds = 0;
    int m_hwNCycles = 1;
    QDateTime m_scanStartTime;

    bool m_running = false;
    bool m_cycleActive = false;
    bool m_pauseRequested = false;
    bool m_endRequested = false;
    bool m_waitingInterval = false;
    QTimer m_intervalTimer;
    QElapsedTimer m_cycleClock;
    int m_cycleCount = 0;
    // Starts at -1, which no count of cycles can equal, while 0 would match m_cycleCount before
    // the first cycle.
    int m_maxCycles = -1;
    double m_timeScale = 1.0;
};

Q_DECLARE_METATYPE(Schedule *)
