/*
 * Turns a measured value and a mass's thresholds into what the alarm displays show: a state, its
 * colour and text, and for leak tests a tone. The functions keep no state between calls. They
 * share one layout of the threshold list: high-high, high, low, low-low and audible reference at
 * indexes 0 to 4, with -1 or less meaning unset.
 */
#include "AlarmRules.h"

#include "NumberText.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>

AlarmLook alarmLook(AlarmState state, const Pref::Alarms &alarms)
{
    switch (state) {
    case AlarmState::HighHigh:
        return {alarms.highHigh.color, alarms.highHigh.message};
    case AlarmState::High:
        return {alarms.high.color, alarms.high.message};
    case AlarmState::LowLow:
        return {alarms.lowLow.color, alarms.lowLow.message};
    case AlarmState::Low:
        return {alarms.low.color, alarms.low.message};
    case AlarmState::Normal:
        return {QColor(QStringLiteral("#1dd102")),
                QCoreApplication::translate("AlarmRules", "Normal")};
    case AlarmState::NoValue:
        return {Qt::white, QCoreApplication::translate("AlarmRules", "Alarm Not Available")};
    case AlarmState::NotSet:
        break;
    }
    return {Qt::white, alarmsNotSetText()};
}

QString alarmsNotSetText()
{
    return QCoreApplication::translate("AlarmRules", "Alarms not set");
}

const AlarmThresholds *thresholdsOf(const WidgetViewCfg *cfg, int mass)
{
    if (!cfg || !cfg->isMassTableViewCfg())
        return nullptr;
    const auto &rows = static_cast<const MassTableViewCfg *>(cfg)->massCfgs();
    const auto row = rows.constFind(mass);
    return row == rows.constEnd() ? nullptr : &row->alarmThresholds;
}

bool anyThresholdSet(const AlarmThresholds *thresholds, int count)
{
    if (!thresholds)
        return false;
    // The count lets a caller leave the audible reference out: 5 includes index 4, 4 stops before
    // it. A shorter list ends the loop early.
    for (int i = 0; i < count && i < thresholds->size(); ++i) {
        if (thresholds->at(i) > -1)
            return true;
    }
    return false;
}

AlarmState crossedThreshold(double value, const AlarmThresholds &t)
{
    auto at = [&t](int i) { return i < t.size() ? t.at(i) : -1.0; };
    // The outer limit is tested before the inner one, or a value past both would get the milder
    // state. With 10 and 5 at indexes 0 and 1 and no low limits, 12 gives HighHigh, 7 gives High
    // and exactly 5 gives Normal.
    if (at(0) > -1 && value > at(0))
        return AlarmState::HighHigh;
    if (at(1) > -1 && value > at(1))
        return AlarmState::High;
    if (at(3) > -1 && value < at(3))
        return AlarmState::LowLow;
    if (at(2) > -1 && value < at(2))
        return AlarmState::Low;
    return AlarmState::Normal;
}

double shownValue(const PvstSeries &series, int index, double factor)
{
    const double value = index >= 0 && index < series.values.size() ? series.values.at(index)
                                                                    : series.values.last();
    return value * factor;
}

QString alarmValueText(double value)
{
    return NumberText::format(value, 'e', 2);
}

LeakTone leakTone(double value, const AlarmThresholds &t)
{
    const double ref = t.value(4, -1.0);
    double upper = 1000.0 * ref;
    if (t.value(0, -1.0) > ref)
        upper = t.value(0);
    else if (t.value(1, -1.0) > ref)
        upper = t.value(1);
    const double range = upper - ref;
    // A reference of 0 with no higher limit gives an upper bound of 0 too, so this also prevents a
    // division by zero below.
    if (!(range > 0))
        return {};
    // Capping at the upper bound holds the tone at 2093 Hz and 50 ms beyond it. With reference 100
    // and high-high 300, a value of 200 gives 1242 Hz for 125 ms.
    const double w = std::min(value, upper) - ref;
    return {int(w * 1701.0 / range + 392.0), int(200.0 - w * 150.0 / range)};
}

int fittedPointSize(const QFont &font, const QString &text, int least, QSize area)
{
    QFont probe(font);
    auto fits = [&](int size) {
        probe.setPointSize(size);
        const QRect box = QFontMetrics(probe).boundingRect(QRect(), Qt::AlignCenter, text);
        return box.height() <= area.height() / 5 && box.width() <= area.width() / 2;
    };
    int size = std::max(font.pointSize(), least);
    if (text.isEmpty())
        return size;
    // Bounded so that an empty or huge area cannot spin for long.
    while (size < 400 && fits(size))
        ++size;
    // Growth stops one size past the last fit, so this loop steps back; it also shrinks a starting
    // size that was too large.
    while (size > least && !fits(size))
        --size;
    return size;
}
