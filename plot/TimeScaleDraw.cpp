/*
 * Turns seconds into tick labels whose detail follows the width of the axis, from milliseconds up
 * to weeks. Qwt asks label for the text of a tick and caches the result, so a change of format or
 * reference has to empty that cache. After drawing, the labels of the last ticks are read back
 * with regular expressions to name the pattern in use, so a new label form needs its counterpart
 * in formatOf or reportLabelFormat. The reference is borrowed and must outlive its use here.
 */
#include "TimeScaleDraw.h"

#include "TimeUtility.h"

#include <QDateTime>
#include <QRegularExpression>

#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <cmath>

namespace {

// In seconds, 5 and 42 times 86400: from the first range on elapsed labels drop the clock time,
// from the second they count weeks.
constexpr double FiveDays = 432000.0;
constexpr double SixWeeks = 3628800.0;

QString formatOf(const QString &sample)
{
    // The patterns are not anchored and the shortest also matches inside 01:02:03, so the finest
    // form has to be tried first.
    static const QRegularExpression withMillis(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d"));
    static const QRegularExpression withSeconds(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    static const QRegularExpression withMinutes(QStringLiteral("\\d\\d:\\d\\d"));
    if (withMillis.match(sample).hasMatch())
        return QStringLiteral("hh:mm:ss.fff");
    if (withSeconds.match(sample).hasMatch())
        return QStringLiteral("hh:mm:ss");
    if (withMinutes.match(sample).hasMatch())
        return QStringLiteral("hh:mm");
    return QString();
}

} // namespace

TimeScaleDraw::TimeScaleDraw()
    : m_labelFormat(std::make_unique<QString>())
{
}

TimeScaleDraw::~TimeScaleDraw() = default;

void TimeScaleDraw::setTimeFormat(int format, const QDateTime *reference)
{
    m_timeFormat = format;
    // A null reference leaves the earlier one in place; only setReferenceTime can clear it.
    if (format == TimeUtility::LocalDateTime && reference)
        m_reference = reference;
    invalidateCache();
}

void TimeScaleDraw::setReferenceTime(const QDateTime *reference)
{
    m_reference = reference;
    invalidateCache();
}

QwtText TimeScaleDraw::label(double value) const
{
    const double range = scaleDiv().range();
    if (m_timeFormat == TimeUtility::LocalDateTime)
        return QwtText(localLabel(value, range));
    return QwtText(elapsedLabel(value, range));
}

QString TimeScaleDraw::elapsedLabel(double value, double range) const
{
    if (value < 0.0 || !std::isfinite(value))
        return QString();
    const double magnitude = std::abs(value);
    const bool millis = magnitude > 1e-12 && range < 4.0;
    const int decimals = millis ? 3 : 0;
    const int width = millis ? 6 : 2;

    // Rounded to the decimals shown before the split, so that the seconds
    // carry into the minutes instead of reading 60.
    const double scale = millis ? 1000.0 : 1.0;
    int hours;
    int minutes;
    double seconds;
    TimeUtility::secondsToTime(std::round(magnitude * scale) / scale, hours, minutes, seconds);

    int days = 0;
    // Below a five-day range an exact 24 h stays 24:00, while 25 h becomes 1 day and 1 hour, shown
    // as 1d 01:00.
    if (hours > 24 || (hours == 24 && minutes > 0 && seconds > 0.0)
        || (hours == 24 && range >= FiveDays)) {
        days = hours / 24;
        hours %= 24;
    }

    QString label;
    // From five days up the label starts empty, so a tick at 0 gets no text and the base class
    // leaves it out.
    if (range < FiveDays) {
        label = QStringLiteral("%1:%2")
                    .arg(hours, 2, 10, QLatin1Char('0'))
                    .arg(minutes, 2, 10, QLatin1Char('0'));
        if (range < 300.0)
            label += QStringLiteral(":%1").arg(seconds, width, 'f', decimals, QLatin1Char('0'));
    }
    if (days > 0) {
        if (label == QLatin1String("00:00"))
            label = tr("%1d").arg(days);
        else
            label
                = tr("%1d%2").arg(days).arg(label.isEmpty() ? QString() : QLatin1Char(' ') + label);
        // The division drops odd days: 14 days read 2w, but 10 days read 1w, so ticks should sit
        // on multiples of seven days.
        if (range >= SixWeeks)
            label = tr("%1w").arg(days / 7);
    }
    return label;
}

QString TimeScaleDraw::localLabel(double value, double range) const
{
    if (!m_reference || !m_reference->isValid() || !std::isfinite(value))
        return QString();
    // Unlike elapsed time, values before the reference get a label; the bound comes before the
    // conversion to integer milliseconds.
    const double bounded = qBound(-TimeUtility::MaxSeconds, value, TimeUtility::MaxSeconds);
    const QDateTime time = m_reference->addMSecs(qint64(bounded * 1000.0));
    if (range < 4.0)
        return time.toString(QStringLiteral("hh:mm:ss.zzz"));
    if (range < 11.0)
        return time.toString(QStringLiteral("hh:mm:ss"));
    if (range < 300.0)
        return time.toString(QStringLiteral(" hh:mm:ss\nyyyy-MM-dd"));
    if (range < FiveDays)
        return time.toString(QStringLiteral("   hh:mm\nyyyy-MM-dd"));
    return time.toString(QStringLiteral("yyyy-MM-dd"));
}

void TimeScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    SpacedLabelScaleDraw::draw(painter, palette);
    reportLabelFormat();
}

void TimeScaleDraw::reportLabelFormat() const
{
    const QwtScaleDiv &division = scaleDiv();
    const QList<double> ticks = division.ticks(QwtScaleDiv::MajorTick);
    QStringList samples;
    // Starts from the end because later ticks carry the day count: an axis of 0 to 2 days ends in
    // 1d 18:00 and 2d, and the bare 2d needs its neighbour to yield "day hh:mm".
    for (qsizetype i = ticks.size() - 1; i >= 0 && samples.size() < 2; --i) {
        if (division.contains(ticks.at(i)))
            samples.append(label(ticks.at(i)).text());
    }
    const QString first = samples.value(0);
    const QString second = samples.value(1);

    QString format = formatOf(first);
    if (m_timeFormat == TimeUtility::LocalDateTime) {
        static const QRegularExpression date(QStringLiteral("\\d\\d\\d\\d-\\d\\d-\\d\\d"));
        if (date.match(first).hasMatch())
            format += QStringLiteral(" YYYY-MM-DD");
    } else {
        static const QRegularExpression day(QStringLiteral("\\d+d"));
        static const QRegularExpression week(QStringLiteral("\\d+w"));
        if (day.match(first).hasMatch()) {
            if (!format.isEmpty()) {
                format.prepend(QStringLiteral("day "));
            } else {
                const QString secondFormat = formatOf(second);
                format = secondFormat.isEmpty() ? QStringLiteral("day")
                                                : QStringLiteral("day ") + secondFormat;
            }
        } else if (week.match(first).hasMatch()) {
            format = QStringLiteral("week");
        }
    }
    format = format.trimmed();
    if (format == *m_labelFormat)
        return;
    *m_labelFormat = format;
    // The new format is recorded before the signal, so a redraw caused by a slot finds nothing
    // changed and the cycle ends.
    Q_EMIT const_cast<TimeScaleDraw *>(this)->labelFormatChanged(format);
}
