#pragma once

#include "foundation/PrefRecords.h"
#include "scan/ViewConfig.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

class QFont;
struct PvstSeries;

// What an alarm display shows; the first four are alarms.
enum class AlarmState { HighHigh, High, LowLow, Low, Normal, NoValue, NotSet };

inline bool isAlarmState(AlarmState state)
{
    return state == AlarmState::HighHigh || state == AlarmState::High || state == AlarmState::LowLow
        || state == AlarmState::Low;
}

struct AlarmLook
{
    QColor background;
    QString text;
};
AlarmLook alarmLook(AlarmState state, const Pref::Alarms &alarms);
// The status text of "not set", drawn in grey where the display has a status.
QString alarmsNotSetText();

// The thresholds of a mass when the configuration is a mass table's and
// lists the mass; null otherwise.
const AlarmThresholds *thresholdsOf(const WidgetViewCfg *cfg, int mass);
// Whether one of the first count values is set (greater than -1).
bool anyThresholdSet(const AlarmThresholds *thresholds, int count);
// The first crossed threshold, strictly, in the order high-high, high,
// low-low, low; Normal when none is crossed.
AlarmState crossedThreshold(double value, const AlarmThresholds &thresholds);
// The value of the scan at index, or the latest one when the index is out of
// range, times factor. The series must hold a value.
double shownValue(const PvstSeries &series, int index, double factor);
// The shared default locale's scientific form with two decimals.
QString alarmValueText(double value);

// The leak-test tone of a value at or above the audible reference: pitch
// from 392 Hz at the reference up to 2093 Hz at the upper bound, length
// from 200 ms down to 50 ms. 0 Hz for 0 ms when the range is empty.
struct LeakTone
{
    int frequency = 0;
    int duration = 0;
    bool operator==(const LeakTone &) const = default;
};
LeakTone leakTone(double value, const AlarmThresholds &thresholds);

// The largest point size from start (but at least least) whose text fits in
// area.height() / 5 by area.width() / 2, never below least.
int fittedPointSize(const QFont &font, const QString &text, int least, QSize area);
