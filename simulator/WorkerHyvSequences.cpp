/*
 * Plays the timed behaviour of pumps, valves, gauges, heaters and bake on the shared value table.
 * A component setter reads its argument, drops or refuses a request that does not fit the present
 * state, marks the change in ZBCT and usually schedules one-shot steps, which write a transition
 * state and later the final one. Heaters and bake run repeating named timers instead, whose ticks
 * ramp temperatures from tables and count down the bake time. Delays pass through the profile's
 * time scale, and stopHyvTimers ends pending steps and ramps together.
 */
#include "HyvReplyTexts.h"
#include "SimulatorWait.h"
#include "Worker.h"

#include <QTimer>

#include <algorithm>

namespace sim {

namespace {

// Bits of the components-changed word "ZBCT".
enum ChangedBit {
    // Changes are or-ed into the word, so several can stand at once: bypass pump and bypass valve
    // together read 0x0021.
    BypassPumpChanged = 0x0001,
    RoughingPumpChanged = 0x0002,
    RoughingPumpIdleChanged = 0x0004,
    TurboPumpChanged = 0x0008,
    TurboPumpIdleChanged = 0x0010,
    BypassValveChanged = 0x0020,
    SampleValveChanged = 0x0040,
    RgaChanged = 0x0080,
    IonGaugeChanged = 0x0100,
    VentValveChanged = 0x0200,
    HeatersChanged = 0x0400,
    BakeChanged = 0x0800
};

// Component states.
enum State {
    Off = 0,
    On = 1,
    Second = 2,
    // The transition codes differ from Off, On and Second, so an interlock that tests for Off or
    // On does not match a component still in transition.
    TurningOn = 3,
    GaugeTurningOn = 4,
    TurningOff = 6,
    TurningSecond = 8
};

// System modes the sequences test or enter.
enum Mode { ModeReady = 6, ModeLeakTest = 10, ModeBake = 12, ModeManual = 13 };

// The names are the timers' object names, by which restartNamedTimer and stopHyvTimers find them
// among the worker's children. A further named timer must also join the list in stopHyvTimers, or
// it would outlive the stop.
const QString kHeatersOnTimer = QStringLiteral("HeatersOnTimer");
const QString kHeatersOffTimer = QStringLiteral("HeatersOffTimer");
const QString kBakeOnTimer = QStringLiteral("BakeOnTimer");
const QString kBakeOffTimer = QStringLiteral("BakeOffTimer");

// The rise and fall figures in the ramp tables are per tick, so a changed interval changes how
// fast temperatures move.
constexpr qint64 kHeaterTickMs = 1000;
// Tied to kTicksPerMinute: 12 ticks of 5000 ms make the 60000 ms of one counted minute.
constexpr qint64 kBakeTickMs = 5000;
// The ion gauge's switch-on ends after its emission has settled.
constexpr qint64 kIonGaugeOnMs = 4000;
// The bake count-down loses one minute every twelve ticks of five seconds.
constexpr int kTicksPerMinute = 12;

HyvPreset writes(std::initializer_list<QPair<QString, int>> entries)
{
    return HyvPreset(entries);
}

} // namespace

// Returns true only for a decimal integer that differs from the component's current value and is
// in the accepted list. Any other argument is dropped by the callers without an error or a changed
// bit. The parsed number is stored in either case, so callers must not use it after false.
bool Worker::takeHyvRequest(const char *name, const QString &argument, QList<int> accepted,
                            int *requested) const
{
    bool read = false;
    *requested = argument.toInt(&read, 10);
    return read && *requested != hyvInt(name) && accepted.contains(*requested);
}

// Runs the step once after the scaled delay, then announces it with hyvStepTaken. Steps are
// independent timers counted from the moment of scheduling, so a sequence is built by scheduling
// all its steps at once with growing delays.
void Worker::scheduleHyvStep(qint64 milliseconds, std::function<void()> step)
{
    if (m_ended)
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer, step = std::move(step)] {
        // The timer leaves the list before the step runs, so that stopHyvTimers cannot delete it a
        // second time. It goes through deleteLater because its own signal is still being delivered
        // here.
        m_hyvSteps.removeOne(timer);
        timer->deleteLater();
        if (m_ended)
            return;
        step();
        emit hyvStepTaken();
    });
    m_hyvSteps.append(timer);
    timer->start(int(m_profile.scaled(milliseconds)));
}

void Worker::scheduleHyvWrites(qint64 milliseconds, const HyvPreset &entries)
{
    // The entries are captured by copy, since the caller's list is a temporary that is gone when
    // the timer fires. Values computed for them are therefore fixed at scheduling time.
    scheduleHyvStep(milliseconds, [this, entries] { applyHyvPreset(entries); });
}

// Starts a repeating timer after removing both the one of the same name and its opposite, so
// heating and cooling of one kind never tick side by side.
void Worker::restartNamedTimer(const QString &name, const QString &opposite, qint64 intervalMs,
                               void (Worker::*tick)())
{
    // A timer made again replaces the one of its name, so ticks never add up.
    const QList<QTimer *> timers = findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTimer *timer : timers) {
        if (timer->objectName() == name || timer->objectName() == opposite) {
            timer->stop();
            delete timer;
        }
    }
    auto *timer = new QTimer(this);
    timer->setObjectName(name);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, tick);
    // Connected after the tick, so with direct connections hyvStepTaken is emitted once the tick's
    // values are in place.
    connect(timer, &QTimer::timeout, this, &Worker::hyvStepTaken);
    // A shortened time scale must not make a repeating timer spin.
    timer->start(int(std::max<qint64>(1, m_profile.scaled(intervalMs))));
}

// Deletes the timers at once, which also discards the steps they hold. Values stay as they are, so
// a component caught halfway keeps its transition state.
void Worker::stopHyvTimers()
{
    qDeleteAll(m_hyvSteps);
    m_hyvSteps.clear();
    for (const QString &name : {kHeatersOnTimer, kHeatersOffTimer, kBakeOnTimer, kBakeOffTimer})
        qDeleteAll(findChildren<QTimer *>(name, Qt::FindDirectChildrenOnly));
}

// Switching on writes 3 at 500 ms and 1 at 5000 ms; switching off writes 6 and then 0 at the same
// times. The pump may not stop while the bypass valve is open, nor start during bake.
void Worker::setBypassPumpState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCBP", argument, {Off, On}, &to))
        return;
    if (to == Off && hyvInt("ZCBV") == On)
        return pushHyvError(HyvBypassValveOpen);
    if (to == On && hyvInt("ZMOD") == ModeBake)
        return pushHyvError(HyvSystemBakeOn);
    orBits(QStringLiteral("ZBCT"), BypassPumpChanged);
    scheduleHyvWrites(500, writes({{"ZCBP", to == On ? TurningOn : TurningOff}}));
    scheduleHyvWrites(5000, writes({{"ZCBP", to}}));
}

// Opening needs a bypass pump that is not Off, and closing is refused while the sample valve
// behind it is open. Only the first failing check reports its error.
void Worker::setBypassValveState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCBV", argument, {Off, On}, &to))
        return;
    if (to == On && hyvInt("ZMOD") == ModeBake)
        return pushHyvError(HyvSystemBakeOn);
    if (to == On && hyvInt("ZCBP") == Off)
        return pushHyvError(HyvBypassPumpOff);
    if (to == Off && hyvInt("ZCSV") == On)
        return pushHyvError(HyvSampleValveOpen);
    orBits(QStringLiteral("ZBCT"), BypassValveChanged);
    scheduleHyvWrites(500, writes({{"ZCBV", to == On ? TurningOn : TurningOff}}));
    scheduleHyvWrites(2500, writes({{"ZCBV", to}}));
}

// Takes three targets: Off is refused while the turbo pump is at On or Second, and both running
// states are refused while the bypass or the sample valve is open.
void Worker::setRoughingPumpState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCRP", argument, {Off, On, Second}, &to))
        return;
    const int turbo = hyvInt("ZCTP");
    if (to == Off && (turbo == On || turbo == Second))
        return pushHyvError(HyvTurboPumpRunning);
    if (to != Off && hyvInt("ZCBV") == On)
        return pushHyvError(HyvBypassValveOpen);
    if (to != Off && hyvInt("ZCSV") == On)
        return pushHyvError(HyvSampleValveOpen);
    orBits(QStringLiteral("ZBCT"), to == Second ? RoughingPumpIdleChanged : RoughingPumpChanged);
    const int transition = to == On ? TurningOn : to == Second ? TurningSecond : TurningOff;
    scheduleHyvWrites(500, writes({{"ZCRP", transition}}));
    scheduleHyvWrites(5000, writes({{"ZCRP", to}}));
}

// Ties the turbo pump to the system mode: leaving On takes the system from ready to manual, and
// reaching On brings it back to ready.
void Worker::setTurboPumpState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCTP", argument, {Off, On, Second}, &to))
        return;
    const int mode = hyvInt("ZMOD");
    // The RGA and the ion gauge depend on the turbo pump, so it can be switched off only once
    // neither is On.
    if (to == Off && hyvInt("ZCRG") == On)
        return pushHyvError(HyvRgaOn);
    if (to == Off && hyvInt("ZCIG") == On)
        return pushHyvError(HyvIgOn);
    if (to == Off && mode == ModeBake)
        return pushHyvError(HyvSystemBakeOn);
    if (to != Off && hyvInt("ZCRP") == Off)
        return pushHyvError(HyvRoughingPumpOff);
    if (to == Second && mode == ModeBake)
        return pushHyvError(HyvSystemBakeOn);
    orBits(QStringLiteral("ZBCT"), to == Second ? TurboPumpIdleChanged : TurboPumpChanged);
    // Which steps run depends on the mode when the command arrived.
    if (mode == ModeReady && to != On) {
        // Ready mode is given up in the same step that shows the transition, so the system does
        // not read as ready while the pump slows down. Combinations outside the two branches only
        // record the changed bit.
        scheduleHyvWrites(
            500, writes({{"ZMOD", ModeManual}, {"ZCTP", to == Off ? TurningOff : TurningSecond}}));
        scheduleHyvWrites(10000, writes({{"ZCTP", to}}));
    } else if (mode == ModeManual && to == On) {
        scheduleHyvWrites(500, writes({{"ZCTP", TurningOn}}));
        scheduleHyvWrites(4000, writes({{"ZMOD", ModeReady}, {"ZCTP", On}}));
    }
}

// Follows the turbo pump's pattern: off moves ready to manual after 500 ms, and on returns manual
// to ready after 8000 ms. In leak test mode both directions are refused.
void Worker::setRgaState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCRG", argument, {Off, On}, &to))
        return;
    const int mode = hyvInt("ZMOD");
    if (mode == ModeLeakTest)
        return pushHyvError(HyvLeakTestOn);
    if (to == On && hyvInt("ZCTP") == Off)
        return pushHyvError(HyvTurboNotReady);
    if (to == On && mode == ModeBake)
        return pushHyvError(HyvSystemBakeOn);
    orBits(QStringLiteral("ZBCT"), RgaChanged);
    if (mode == ModeReady && to == Off) {
        scheduleHyvWrites(500, writes({{"ZMOD", ModeManual}, {"ZCRG", TurningOff}}));
        scheduleHyvWrites(4000, writes({{"ZCRG", Off}}));
    } else if (mode == ModeManual && to == On) {
        scheduleHyvWrites(500, writes({{"ZCRG", TurningOn}}));
        scheduleHyvWrites(8000, writes({{"ZMOD", ModeReady}, {"ZCRG", On}}));
    }
}

void Worker::setIgState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCIG", argument, {Off, On, Second}, &to))
        return;
    if (to != Off && hyvInt("ZCTP") == Off)
        return pushHyvError(HyvTurboNotReady);
    orBits(QStringLiteral("ZBCT"), IonGaugeChanged);
    if (to == Off) {
        // Switching off has no transition: the value changes before the handler returns.
        m_values.insert(QStringLiteral("ZCIG"), Off);
    } else if (to == Second) {
        // The timed state ends in the state the gauge had before.
        scheduleHyvWrites(500, writes({{"ZCIG", Second}}));
        // The present state is read now, not when the timer fires; by then the first step has
        // written Second and the gauge would stay there. A gauge at 1 goes to 2 at 500 ms and back
        // to 1 at 120000 ms.
        scheduleHyvWrites(120000, writes({{"ZCIG", hyvInt("ZCIG")}}));
    } else {
        scheduleHyvWrites(500, writes({{"ZCIG", GaugeTurningOn}}));
        scheduleHyvWrites(kIonGaugeOnMs, writes({{"ZCIG", On}}));
    }
}

void Worker::setVentValveState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCVV", argument, {Off, On}, &to))
        return;
    if (to == On && hyvInt("ZCRP") == On)
        return pushHyvError(HyvRoughingPumpOn);
    orBits(QStringLiteral("ZBCT"), VentValveChanged);
    if (to == Off) {
        m_values.insert(QStringLiteral("ZCVV"), Off);
        return;
    }
    // The vent valve closes by itself.
    scheduleHyvWrites(200, writes({{"ZCVV", On}}));
    // Both delays count from the command, so the valve reads open for 107200 - 200 = 107000 ms
    // before scaling.
    scheduleHyvWrites(107200, writes({{"ZCVV", Off}}));
}

// With ZPAS at 0 only the sample valve moves, and it needs the bypass valve open beforehand. With
// ZPAS at 1 the sequence also drives the bypass pump and valve.
void Worker::setSampleValveState(const QString &argument)
{
    int to = 0;
    if (!takeHyvRequest("ZCSV", argument, {Off, On}, &to))
        return;
    const int automatic = hyvInt("ZPAS");
    const int bypassValve = hyvInt("ZCBV");
    const int bypassPump = hyvInt("ZCBP");
    if (to == On && bypassValve == Off && automatic == 0)
        return pushHyvError(HyvBypassValveClosed);
    if (to == On && hyvInt("ZMOD") == ModeBake)
        return pushHyvError(HyvSystemBakeOn);
    orBits(QStringLiteral("ZBCT"), SampleValveChanged);

    HyvPreset first;
    if (automatic == 0) {
        first = writes({{"ZCSV", to == On ? TurningOn : TurningOff}});
    } else if (to == On) {
        // The automatic sample valve opens the bypass line first.
        if (bypassPump != On)
            first.append({QStringLiteral("ZCBP"), TurningOn});
        // A part already at its target is left out, so it does not show a transition it does not
        // make. If both are On the first step has nothing to write.
        if (bypassValve != On)
            first.append({QStringLiteral("ZCBV"), TurningOn});
    } else {
        first.append({QStringLiteral("ZCSV"), TurningOff});
        if (bypassValve != Off)
            first.append({QStringLiteral("ZCBV"), TurningOff});
        if (bypassPump != Off)
            first.append({QStringLiteral("ZCBP"), TurningOff});
    }
    scheduleHyvWrites(500, first);
    // Ends the manual sequence. ZPAS is read again when the step fires, so a switch to automatic
    // in between leaves the valve to the other steps.
    scheduleHyvStep(2500, [this, to] {
        if (hyvInt("ZPAS") == 0)
            m_values.insert(QStringLiteral("ZCSV"), to);
    });
    if (automatic != 1)
        return;
    if (to == On) {
        // The bypass line reads open at 6000 ms before the sample valve starts to turn at 6500 ms;
        // the last step then sets it On at 8500 ms.
        scheduleHyvWrites(6000, writes({{"ZCBP", On}, {"ZCBV", On}}));
        scheduleHyvWrites(6500, writes({{"ZCSV", TurningOn}}));
    } else {
        scheduleHyvWrites(6000, writes({{"ZCSV", Off}, {"ZCBV", Off}, {"ZCBP", Off}}));
    }
    scheduleHyvWrites(8500, writes({{"ZCSV", to}}));
}

// Accepts any integer other than the current one, but only 0 and 2 change the heater state and its
// timer; other values that pass the checks just set the changed bit. ZCHT changes at once while
// the temperatures follow tick by tick.
void Worker::setHeaterState(const QString &argument)
{
    bool read = false;
    const int to = argument.toInt(&read, 10);
    const int current = hyvInt("ZCHT");
    if (!read || to == current)
        return;
    if (current == 0 && hyvInt("ZMOD") == ModeBake)
        return pushHyvError(HyvSystemBakeOn);
    if (current == 1 && hyvInt("ZCTP") == Off)
        return pushHyvError(HyvTurboNotReady);
    orBits(QStringLiteral("ZBCT"), HeatersChanged);
    if (to == 0) {
        restartNamedTimer(kHeatersOffTimer, kHeatersOnTimer, kHeaterTickMs,
                          &Worker::heatersOffTick);
        m_values.insert(QStringLiteral("ZCHT"), 0);
    } else if (to == 2) {
        restartNamedTimer(kHeatersOnTimer, kHeatersOffTimer, kHeaterTickMs, &Worker::heatersOnTick);
        m_values.insert(QStringLiteral("ZCHT"), 2);
    }
}

// The present state is not compared, so a repeated request applies its preset again and restarts
// the count and the timer.
void Worker::setSystemBakeMode(const QString &argument)
{
    bool read = false;
    const int to = argument.toInt(&read, 10);
    if (!read || (to != 0 && to != 1))
        return;
    orBits(QStringLiteral("ZBCT"), BakeChanged);
    if (to == 1) {
        applyHyvPreset(m_profile.vocabulary.hyvBakePreset);
        // ZPBT times 60 gives the minutes countDownBake works on: 8 becomes 480. The product is
        // formed in 64 bits so that a large ZPBT cannot overflow an int.
        m_values.insert(QStringLiteral("ZQBR"), double(qint64(hyvInt("ZPBT")) * 60));
        // Starting the count from zero gives the first minute its full twelve ticks.
        m_bakeOnTicks = 0;
        restartNamedTimer(kBakeOnTimer, kBakeOffTimer, kBakeTickMs, &Worker::bakeOnTick);
    } else {
        applyHyvPreset(m_profile.vocabulary.hyvStartPreset);
        m_bakeOffTicks = 0;
        restartNamedTimer(kBakeOffTimer, kBakeOnTimer, kBakeTickMs, &Worker::bakeOffTick);
        m_values.insert(QStringLiteral("ZCHT"), 0);
    }
}

namespace {

// One temperature channel's behaviour per tick. The strings are keys of the value table; rise and
// fall are amounts per tick, and cooling ends at floor.
struct Ramp
{
    const char *temperature;
    const char *setpoint; // nullptr: cooling only
    double rise;
    double fall;
    double floor;
    // Leaves the channel untouched while its value is 255 or more.
    bool below255Only;
};

// Applied once per 1000 ms tick: ZQTA at 30 with a set point of 150 gains 0.3 a tick and arrives
// after 400 ticks.
const Ramp kHeatersOn[] = {{"ZQTA", "ZPTH:0", 0.3, 0.2, 30, false},
                           {"ZQTB", "ZPTH:1", 0.1, 0.1, 31, false},
                           {"ZQTC", "ZPTH:2", 0.15, 0.2, 29, true},
                           {"ZQTD", "ZPTH:3", 0.22, 0.21, 29, true}};
const Ramp kHeatersOff[] = {{"ZQTA", nullptr, 0, 0.2, 30, false},
                            {"ZQTB", nullptr, 0, 0.1, 31, false},
                            {"ZQTC", nullptr, 0, 0.25, 29, true},
                            {"ZQTD", nullptr, 0, 0.25, 29, true}};
// Bake moves only ZQTA and ZQTB, in larger amounts because its ticks are 5000 ms apart.
const Ramp kBakeOn[]
    = {{"ZQTA", "ZPTB:0", 0.55, 0.45, 30, false}, {"ZQTB", "ZPTB:1", 0.3, 0.27, 31, false}};
const Ramp kBakeOff[]
    = {{"ZQTA", nullptr, 0, 0.4, 30, false}, {"ZQTB", nullptr, 0, 0.3, 31, false}};

// Moves one temperature a tick toward its set point, or cools it toward its
// floor when the set point is off.
double rampedTemperature(double temperature, double setpoint, const Ramp &ramp)
{
    // The minimum ends the rise exactly on the set point: 99.9 with a rise of 0.3 and a set point
    // of 100 gives 100, not 100.2.
    if (ramp.setpoint && toInt32(setpoint) != 0)
        return std::min(temperature + ramp.rise, setpoint);
    // The floor also lifts lower values: 30.1 less 0.2 gives 30 on ZQTA, and so does a channel at
    // 0.
    return std::max(temperature - ramp.fall, ramp.floor);
}

// Applies one tick of ramps in their order, each from its channel's value.
void applyRamps(QMap<QString, double> &values, const Ramp *begin, const Ramp *end)
{
    for (const Ramp *ramp = begin; ramp != end; ++ramp) {
        const QString name = QLatin1String(ramp->temperature);
        const double temperature = values.value(name);
        if (ramp->below255Only && toInt32(temperature) >= 255)
            continue;
        // Set points are read afresh on every tick, so a changed one takes effect at the next tick
        // without restarting the timer.
        const double setpoint = ramp->setpoint ? values.value(QLatin1String(ramp->setpoint)) : 0;
        values.insert(name, rampedTemperature(temperature, setpoint, *ramp));
    }
}

// The remaining bake time loses one minute every twelve ticks until it is 0.
void countDownBake(QMap<QString, double> &values, int &ticks)
{
    const QString name = QStringLiteral("ZQBR");
    const qint32 remaining = toInt32(values.value(name));
    if (remaining <= 0)
        return;
    // The counter moves only while time remains. On the twelfth tick 12 % 12 is 0 and 480 becomes
    // 479.
    if (++ticks % kTicksPerMinute == 0)
        values.insert(name, remaining - 1);
}

} // namespace

void Worker::heatersOnTick()
{
    applyRamps(m_values, std::begin(kHeatersOn), std::end(kHeatersOn));
}

void Worker::heatersOffTick()
{
    applyRamps(m_values, std::begin(kHeatersOff), std::end(kHeatersOff));
}

void Worker::bakeOnTick()
{
    countDownBake(m_values, m_bakeOnTicks);
    applyRamps(m_values, std::begin(kBakeOn), std::end(kBakeOn));
}

void Worker::bakeOffTick()
{
    // Remaining time still runs down while cooling, on a counter separate from that of bakeOnTick.
    countDownBake(m_values, m_bakeOffTicks);
    applyRamps(m_values, std::begin(kBakeOff), std::end(kBakeOff));
}

} // namespace sim
