/*
 * Splits a number of seconds into hours, minutes and seconds, prints such times as text and reads
 * them back. Both printing methods round first and then go through secondsToTime(), so a carry
 * reaches the minutes and hours. The format names are looked up in the translation in use, in both
 * directions.
 */
#include "TimeUtility.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

TimeUtility::TimeUtility() = default;

void TimeUtility::secondsToTime(double seconds, int &hours, int &minutes, double &secs)
{
    hours = 0;
    minutes = 0;
    secs = 0.0;
    if (!std::isnan(seconds))
        seconds = std::clamp(seconds, -MaxSeconds, MaxSeconds);
    // NaN fails the comparison and would otherwise end in a conversion to int, which has no
    // defined result for it.
    if (seconds < 60.0 || std::isnan(seconds)) {
        secs = seconds;
    } else if (seconds / 60.0 < 60.0) {
        minutes = int(seconds / 60.0);
        secs = seconds - minutes * 60.0;
    } else {
        // 3725.5 s gives 1 hour; the 125.5 s left give 2 minutes and 5.5 s.
        hours = int(seconds / 3600.0);
        minutes = int((seconds - hours * 3600.0) / 60.0);
        secs = seconds - hours * 3600.0 - minutes * 60.0;
    }
}

QString TimeUtility::secondsToTimeText(double seconds, int hourWidth, int decimals)
{
    if (!std::isfinite(seconds))
        return QString();
    // Rounded first, so that 59.6 s never reads as 60 seconds of a minute.
    const double scale = std::pow(10.0, std::max(decimals, 0));
    const double bounded = std::clamp(seconds, -MaxSeconds, MaxSeconds);
    const double rounded = std::round(bounded * scale) / scale;
    int hours;
    int minutes;
    double secs;
    secondsToTime(rounded, hours, minutes, secs);
    // The width counts two digits, the point and the decimals: 5.5 s with one decimal is 4 wide
    // and reads 05.5.
    return QStringLiteral("%1:%2:%3")
        .arg(hours, hourWidth, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, decimals < 1 ? 2 : decimals + 3, 'f', decimals, QLatin1Char('0'));
}

QString TimeUtility::elapsedTableText(double seconds)
{
    if (!std::isfinite(seconds))
        return QString();
    const double rounded = std::round(std::clamp(seconds, -MaxSeconds, MaxSeconds));
    int hours;
    int minutes;
    double secs;
    secondsToTime(rounded, hours, minutes, secs);
    // 172800 s is 48 hours: days is 2 and nothing remains, so it reads 2d 00:00:00.
    const int days = hours > 24 ? hours / 24 : 0;
    const QString text = secondsToTimeText(rounded - days * 86400.0, 2, 0);
    return days > 0 ? QStringLiteral("%1d ").arg(days) + text : text;
}

bool TimeUtility::timeTextToSeconds(const QString &text, int &seconds)
{
    // Empty parts are kept so that 1::5 and an empty text fail in toInt() instead of passing as a
    // shorter time.
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.isEmpty() || parts.size() > 3)
        return false;
    // Summed wide, so that large parts are refused instead of wrapping.
    qint64 total = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok)
            return false;
        total = total * 60 + value;
        if (total > std::numeric_limits<int>::max() || total < std::numeric_limits<int>::min())
            return false;
    }
    seconds = int(total);
    return true;
}

QString TimeUtility::timeFormatText(int format)
{
    switch (format) {
    case ElapsedTime:
        return tr("Elapsed time");
    case LocalDateTime:
        return tr("Local date/time");
    default:
        return QString();
    }
}

int TimeUtility::timeFormatFromText(const QString &text)
{
    if (text == tr("Elapsed time"))
        return ElapsedTime;
    if (text == tr("Local date/time"))
        return LocalDateTime;
    return -1;
}
