#pragma once

#include "GraphoraGlobal.h"

#include <QObject>
#include <QString>

// Seconds as colon-separated time texts and back, and the names of the two
// time formats of the time plots (1 elapsed time, 2 local date and time).
class GRAPHORA_EXPORT TimeUtility : public QObject
{
    Q_OBJECT

public:
    enum TimeFormat { ElapsedTime = 1, LocalDateTime = 2 };

    TimeUtility();

    // The longest time, either way, that the time texts show: as many whole
    // hours as an int holds (about 245,000 years). Longer times are shown as
    // this long.
    static constexpr double MaxSeconds = 2147483647.0 * 3600.0;

    // Hours, minutes and seconds of a number of seconds; hours are not
    // limited to a day, seconds keep their fraction, and anything below a
    // minute (negative values too) stays in the seconds. Times beyond
    // MaxSeconds count as MaxSeconds; NaN stays in the seconds.
    static void secondsToTime(double seconds, int &hours, int &minutes, double &secs);
    // "hh:mm:ss" with hours of the given field width and seconds with the
    // given decimals. The seconds are rounded to those decimals before the
    // split, so 119.6 s reads 00:02:00. An infinite or NaN time has no text
    // (empty); a longer one than MaxSeconds reads as MaxSeconds.
    static QString secondsToTimeText(double seconds, int hourWidth, int decimals);
    // The elapsed time of the tables' time labels: whole seconds, rounded
    // before the split (59.6 s reads 00:01:00); up to 24 hours as hours
    // (24:30:00), from the 25th hour on with the days in front
    // (1d 01:00:00). An infinite or NaN time has no text.
    static QString elapsedTableText(double seconds);
    // Reads "s", "m:s" or "h:m:s" of whole numbers; the parts are not limited
    // (1:75 is 135 s). On failure returns false and leaves the result alone.
    static bool timeTextToSeconds(const QString &text, int &seconds);
    static QString timeFormatText(int format);
    static int timeFormatFromText(const QString &text);
};
