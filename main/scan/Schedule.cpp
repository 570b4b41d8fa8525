/*
 * Decides when the measurement cycles of a run start, and carries the timing settings to and from
 * JSON and binary run data. A run begins with run or runOnce, which emit nextActionDue. The
 * receiver reports each cycle through onCycleStarted and onCycleEnded, and after the end
 * decideAfterCycle chooses between expiring, pausing, starting again, waiting for the interval
 * timer and stopping. The cycle count, the cycle clock and the running, waiting, pause and end
 * flags are shared by these methods, so a cycle's start must be reported before its end.
 */
#include "scan/Schedule.h"

#include "foundation/EnumTexts.h"
#include "scan/RunDataFile.h"

#include <QDataStream>
#include <QDebug>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A cycle count per trigger below one would divide by zero; it means one.
int validHwCycles(int cycles)
{
    return cycles < 1 ? 1 : cycles;
}

// Milliseconds are kept but no time zone, so a start time reads back as local time. Writing and
// reading must use the same format.
const QString isoFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

} // namespace

Schedule::Schedule(QObject *parent)
    : QObject(parent)
{
    // The cycle grid should not drift by the coarse timer's 5 %.
    m_intervalTimer.setTimerType(Qt::PreciseTimer);
    // The timer repeats, so one start in run lays a fixed grid over the whole run; timeouts that
    // fall within a cycle are ignored by onIntervalTimer.
    connect(&m_intervalTimer, &QTimer::timeout, this, &Schedule::onIntervalTimer);
}

Schedule::Schedule(const Schedule &other, QObject *parent)
    : Schedule(parent)
{
    copySettings(other);
}

Schedule::~Schedule() = default;

// Copies settings and the scan start time only. The running flags, cycle count, clock, timer and
// time scale stay the target's own, so copying from a running schedule does not start this one.
void Schedule::copySettings(const Schedule &other)
{
    m_mode = other.m_mode;
    m_tInterval = other.m_tInterval;
    m_tIntervalUnit = other.m_tIntervalUnit;
    m_tEnableNCycles = other.m_tEnableNCycles;
    m_tNCycles = other.m_tNCycles;
    m_tIntervalSeconds = other.m_tIntervalSeconds;
    m_hwTriggerMode = other.m_hwTriggerMode;
    m_hwTimeout = other.m_hwTimeout;
    m_hwTimeoutUnit = other.m_hwTimeoutUnit;
    m_hwInterval = other.m_hwInterval;
    m_hwIntervalUnit = other.m_hwIntervalUnit;
    m_hwIntervalSeconds = other.m_hwIntervalSeconds;
    m_hwNCycles = other.m_hwNCycles;
    m_scanStartTime = other.m_scanStartTime;
}

void Schedule::copyFrom(const Schedule *other)
{
    if (other && other != this)
        copySettings(*other);
}

// Clears the mode and the time-triggered settings; the hardware-trigger settings, the scan start
// time and the state of a run are left as they are.
void Schedule::reset()
{
    m_mode = ScheduleMode_None;
    m_tInterval = 0;
    m_tIntervalUnit = TimeUnit_Second;
    m_tIntervalSeconds = 0;
    m_tEnableNCycles = false;
    m_tNCycles = 1;
}

QString Schedule::modeName() const
{
    return scheduleModeText(m_mode);
}

QString Schedule::t_intervalUnitName() const
{
    return timeUnitText(m_tIntervalUnit);
}

QString Schedule::hw_triggerModeName() const
{
    return hwTriggerModeText(m_hwTriggerMode);
}

QString Schedule::hw_timeoutUnitName() const
{
    return timeUnitText(m_hwTimeoutUnit);
}

QString Schedule::hw_intervalUnitName() const
{
    return timeUnitText(m_hwIntervalUnit);
}

// Computed on demand, unlike the two intervals, whose seconds are stored by their setters. The
// product is taken in 64 bits and clamped, so a huge timeout saturates instead of overflowing.
int Schedule::hwTimeoutSeconds() const
{
    const qint64 seconds = qint64(m_hwTimeout) * timeUnitSeconds(m_hwTimeoutUnit);
    return int(std::clamp<qint64>(seconds, INT_MIN, INT_MAX));
}

// ---------------------------------------------------------------- setters

namespace {

// Interval in seconds, clamped to the int range: 5 of a 60-second unit give 300.
int product(int value, int unit)
{
    return int(std::clamp<qint64>(qint64(value) * timeUnitSeconds(unit), INT_MIN, INT_MAX));
}

} // namespace

void Schedule::setMode(int mode)
{
    m_mode = mode;
}

// Value and unit may be set in either order, since each setter recomputes the seconds from both.
// Code that changes either field directly must keep m_tIntervalSeconds in step, as the run control
// reads only the seconds.
void Schedule::t_setInterval(int interval)
{
    if (interval == m_tInterval)
        return;
    m_tInterval = interval;
    m_tIntervalSeconds = product(m_tInterval, m_tIntervalUnit);
}

void Schedule::t_setIntervalUnit(int unit)
{
    if (unit == m_tIntervalUnit)
        return;
    m_tIntervalUnit = unit;
    m_tIntervalSeconds = product(m_tInterval, m_tIntervalUnit);
}

void Schedule::t_setIntervalUnit(const QString &unit)
{
    t_setIntervalUnit(timeUnitFromText(unit));
}

void Schedule::t_setEnableNCycles(bool enabled)
{
    m_tEnableNCycles = enabled;
}

void Schedule::t_setNCycles(int cycles)
{
    m_tNCycles = cycles;
}

void Schedule::hw_setMode(int mode)
{
    m_hwTriggerMode = mode;
}

void Schedule::hw_setMode(const QString &mode)
{
    m_hwTriggerMode = hwTriggerModeFromText(mode);
}

void Schedule::hw_setTimeout(int timeout)
{
    m_hwTimeout = timeout;
}

void Schedule::hw_setTimeoutUnit(int unit)
{
    m_hwTimeoutUnit = unit;
}

void Schedule::hw_setTimeoutUnit(const QString &unit)
{
    m_hwTimeoutUnit = timeUnitFromText(unit);
}

void Schedule::hw_setInterval(int interval)
{
    if (interval == m_hwInterval)
        return;
    m_hwInterval = interval;
    m_hwIntervalSeconds = product(m_hwInterval, m_hwIntervalUnit);
}

void Schedule::hw_setIntervalUnit(int unit)
{
    if (unit == m_hwIntervalUnit)
        return;
    m_hwIntervalUnit = unit;
    m_hwIntervalSeconds = product(m_hwInterval, m_hwIntervalUnit);
}

void Schedule::hw_setIntervalUnit(const QString &unit)
{
    hw_setIntervalUnit(timeUnitFromText(unit));
}

// Counts below one are stored as one, which the modulo in decideAfterCycle and isTriggerCycle
// relies on.
void Schedule::hw_setNCycles(int cycles)
{
    m_hwNCycles = validHwCycles(cycles);
}

// ---------------------------------------------------------------- run control

qint64 Schedule::scaledMs(int seconds) const
{
    return qint64(std::llround(double(seconds) * 1000.0 * m_timeScale));
}

// INT_MAX milliseconds are about 24.8 days. Starting a timer that already runs restarts its
// interval from now.
void Schedule::startIntervalTimer(int seconds)
{
    // Timers take an int of milliseconds; longer intervals wait the longest
    // a timer can.
    m_intervalTimer.start(int(std::min<qint64>(scaledMs(seconds), INT_MAX)));
}

// The signal goes out from the event loop, after the caller has returned, so receivers do not act
// on the end of a run while the cycle's end is still being handled.
void Schedule::emitQueued(void (Schedule::*signal)())
{
    QTimer::singleShot(0, this, signal);
}

void Schedule::startRun(int maxCycles)
{
    m_running = true;
    m_cycleActive = false;
    m_pauseRequested = false;
    m_endRequested = false;
    m_waitingInterval = false;
    m_maxCycles = maxCycles;
    m_cycleCount = 0;
}

// startRun has to come first because it resets the limit to -1, meaning none. The timer starts
// before the first cycle is requested, so the grid counts from the start of the run. A limit of
// zero or less also means no limit.
void Schedule::run()
{
    startRun(-1);
    if (m_mode == ScheduleMode_TimeTriggered) {
        if (m_tEnableNCycles)
            m_maxCycles = m_tNCycles;
        if (m_tIntervalSeconds > 0)
            startIntervalTimer(m_tIntervalSeconds);
    }
    Q_EMIT nextActionDue();
}

void Schedule::runOnce()
{
    startRun(1);
    Q_EMIT nextActionDue();
}

// The clock restarts here, so the interval is compared with the time since the cycle's start, not
// its end.
void Schedule::onCycleStarted()
{
    ++m_cycleCount;
    qInfo().noquote() << "Cycle count =" << m_cycleCount;
    m_cycleActive = true;
    m_cycleClock.restart();
}

void Schedule::onCycleEnded()
{
    decideAfterCycle();
}

void Schedule::decideAfterCycle()
{
    m_cycleActive = false;
    // Checked before the pause, so a pause requested during the last allowed cycle does not hold
    // the run: it expires.
    if (m_maxCycles > 0 && m_cycleCount >= m_maxCycles) {
        m_intervalTimer.stop();
        emitQueued(&Schedule::runExpired);
        return;
    }
    if (m_pauseRequested) {
        Q_EMIT paused();
        return;
    }
    // With an interval of 10 s, a cycle of 4 s is not due at its end and waits for the timer; one
    // of 12 s has missed the timeout at 10 s and is due at once. A count of zero occurs when a
    // pause is lifted before the first cycle, which then starts without waiting.
    bool due = false;
    const qint64 elapsed = m_cycleClock.isValid() ? m_cycleClock.elapsed() : 0;
    if (m_mode == ScheduleMode_TimeTriggered) {
        due = m_cycleCount == 0 || elapsed >= scaledMs(m_tIntervalSeconds);
    } else if (m_mode == ScheduleMode_HardwareTriggered) {
        // With three cycles per trigger, the next cycle is due at once after cycles 3 and 6, where
        // isTriggerCycle holds. After the others it is due only once the hardware interval has
        // passed.
        due = m_cycleCount == 0 || (m_cycleCount > 0 && m_cycleCount % m_hwNCycles == 0)
            || elapsed >= scaledMs(m_hwIntervalSeconds);
    }
    if (m_running && due) {
        // A pause asked for before the queued start is delivered holds the
        // next cycle, as it does between cycles.
        QTimer::singleShot(0, this, [this] {
            if (m_pauseRequested && !m_cycleActive) {
                Q_EMIT paused();
                return;
            }
            Q_EMIT nextActionDue();
        });
        return;
    }
    if (m_running && !m_endRequested) {
        m_waitingInterval = true;
        Q_EMIT intervalWaitStarted();
        return;
    }
    // Reached after end, which clears m_running but lets the active cycle finish; runStopped then
    // follows from here.
    m_intervalTimer.stop();
    emitQueued(&Schedule::runStopped);
}

// Only a timeout during a wait starts a cycle. The flag is cleared before the signals, so a
// receiver already sees the wait as over.
void Schedule::onIntervalTimer()
{
    if (!m_waitingInterval || !m_running)
        return;
    m_waitingInterval = false;
    Q_EMIT intervalWaitEnded();
    Q_EMIT nextActionDue();
}

bool Schedule::isTriggerCycle() const
{
    return m_mode == ScheduleMode_HardwareTriggered && m_cycleCount % m_hwNCycles == 0;
}

// The trigger becomes the new origin of the interval: both the clock and the timer count from it.
// In this mode run starts no timer, so the timer depends on this call.
void Schedule::onTriggerFired()
{
    if (m_mode != ScheduleMode_HardwareTriggered)
        return;
    m_cycleClock.restart();
    if (m_running && !m_endRequested && m_hwIntervalSeconds > 0)
        startIntervalTimer(m_hwIntervalSeconds);
}

// Pausing between cycles ends the wait but leaves the timer running, so the grid is kept. During a
// cycle only pausing is emitted; paused follows from decideAfterCycle when the cycle ends.
// Resuming between cycles makes that decision again, and a start or stop it chooses is queued and
// so comes after resumed.
void Schedule::pause(bool on)
{
    if (on) {
        m_pauseRequested = true;
        if (m_waitingInterval) {
            m_waitingInterval = false;
            Q_EMIT intervalWaitEnded();
        }
        if (m_cycleActive)
            Q_EMIT pausing();
        return;
    }
    m_pauseRequested = false;
    if (!m_cycleActive)
        decideAfterCycle();
    Q_EMIT resumed();
}

// Stops at once and emits runStopped directly, without waiting for an active cycle, whereas end
// lets that cycle finish.
void Schedule::stop()
{
    m_running = false;
    m_intervalTimer.stop();
    Q_EMIT runStopped();
}

// Clearing the pause request matters: otherwise decideAfterCycle would emit paused instead of
// finishing the run.
void Schedule::end()
{
    m_pauseRequested = false;
    m_endRequested = true;
    m_running = false;
    m_waitingInterval = false;
    m_intervalTimer.stop();
    if (!m_cycleActive)
        emitQueued(&Schedule::runStopped);
}

// ---------------------------------------------------------------- persistence

void Schedule::toJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("mode"), m_mode);
    json.insert(QStringLiteral("scanStartTime"),
                m_scanStartTime.isValid() ? m_scanStartTime.toString(isoFormat) : QString());
    // Only the active mode's settings are written. Both modes share the keys interval,
    // intervalUnit and nCycles, so their meaning depends on mode.
    if (m_mode == ScheduleMode_TimeTriggered) {
        json.insert(QStringLiteral("interval"), m_tInterval);
        json.insert(QStringLiteral("intervalUnit"), timeUnitText(m_tIntervalUnit));
        json.insert(QStringLiteral("nCycles"), m_tNCycles);
        json.insert(QStringLiteral("enableNCycles"), m_tEnableNCycles);
    } else if (m_mode == ScheduleMode_HardwareTriggered) {
        json.insert(QStringLiteral("hwTriggerMode"), m_hwTriggerMode);
        json.insert(QStringLiteral("timeout"), m_hwTimeout);
        json.insert(QStringLiteral("timeoutUnit"), timeUnitText(m_hwTimeoutUnit));
        json.insert(QStringLiteral("interval"), m_hwInterval);
        json.insert(QStringLiteral("intervalUnit"), timeUnitText(m_hwIntervalUnit));
        json.insert(QStringLiteral("nCycles"), m_hwNCycles);
    }
}

// The mode is read first because it decides which settings the shared keys fill; those of the
// other mode keep their values. If nCycles is present, nLoops is not consulted, even when nCycles
// is zero.
void Schedule::fromJson(const QJsonObject &json)
{
    setMode(json.value(QStringLiteral("mode")).toInt(0));
    const int interval = json.value(QStringLiteral("interval")).toInt(0);
    QString unitText = json.value(QStringLiteral("intervalUnit")).toString();
    int cycles = 0;
    if (json.contains(QStringLiteral("nCycles")))
        cycles = json.value(QStringLiteral("nCycles")).toInt(0);
    else if (json.contains(QStringLiteral("nLoops")))
        cycles = json.value(QStringLiteral("nLoops")).toInt(0);

    if (m_mode == ScheduleMode_TimeTriggered) {
        t_setInterval(interval);
        if (unitText.isEmpty())
            unitText = json.value(QStringLiteral("timeUnit")).toString();
        t_setIntervalUnit(unitText);
        // A count of zero falls back to nScan, also when nCycles was present: nCycles 0 with nScan
        // 5 gives 5.
        if (cycles == 0 && json.contains(QStringLiteral("nScan")))
            cycles = json.value(QStringLiteral("nScan")).toInt(0);
        t_setNCycles(cycles);
        bool enabled = false;
        if (json.contains(QStringLiteral("enableNCycles")))
            enabled = json.value(QStringLiteral("enableNCycles")).toBool(false);
        else if (json.contains(QStringLiteral("enableNLoops")))
            enabled = json.value(QStringLiteral("enableNLoops")).toBool(false);
        else
            enabled = json.value(QStringLiteral("nScanEnabled")).toBool(false);
        t_setEnableNCycles(enabled);
    } else if (m_mode == ScheduleMode_HardwareTriggered) {
        hw_setMode(json.value(QStringLiteral("hwTriggerMode")).toInt(0));
        hw_setTimeout(json.value(QStringLiteral("timeout")).toInt(1));
        hw_setTimeoutUnit(json.value(QStringLiteral("timeoutUnit")).toString());
        hw_setInterval(interval);
        hw_setIntervalUnit(unitText);
        hw_setNCycles(cycles);
    }
    m_scanStartTime
        = QDateTime::fromString(json.value(QStringLiteral("scanStartTime")).toString(), isoFormat);
}

// The layout follows RunDataFile::formatVersion, which must be that of the stream before this is
// called. Below version 3 nothing is read. The stream status is checked before the setters, so a
// failed read leaves the schedule unchanged.
QDataStream &operator>>(QDataStream &in, Schedule &schedule)
{
    const int version = RunDataFile::formatVersion();
    if (version >= 4) {
        qint32 mode = 0, interval = 0, cycles = 0;
        QString unit;
        in >> mode >> interval >> unit >> cycles;
        // The extra integer is read and dropped to leave the stream at the next item.
        if (version >= 7) {
            qint32 unused = 0;
            in >> unused;
        }
        if (in.status() != QDataStream::Ok)
            return in;
        schedule.setMode(mode);
        schedule.t_setInterval(interval);
        schedule.t_setIntervalUnit(unit);
        schedule.t_setNCycles(cycles);
    } else if (version == 3) {
        qint32 mode = 0, cycles = 0;
        double interval = 0.0;
        in >> mode >> interval >> cycles;
        if (in.status() != QDataStream::Ok)
            return in;
        schedule.setMode(mode);
        // Fractions are cut off, so 2.9 becomes 2. Clamping comes before the cast because
        // converting an out-of-range double to int is undefined. This version carries no unit, so
        // the schedule's present one stays in force.
        schedule.t_setInterval(
            int(std::clamp(std::trunc(interval), double(INT_MIN), double(INT_MAX))));
        schedule.t_setNCycles(cycles);
    }
    return in;
}
