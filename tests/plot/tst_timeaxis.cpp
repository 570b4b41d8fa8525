/*
 * Checks the conversion of seconds to and from texts, the labels of a time axis and the engines
 * that place its ticks, for elapsed and for local time. The text tests call TimeUtility directly.
 * Label tests first give a TimeScaleDraw a division, because its width decides the format, and the
 * reports of that format are collected by painting into an image. The engine tests reach protected
 * step and alignment rules through small subclasses. Local time needs a reference date, which draw
 * and engine take by pointer.
 */
#include "TimeScaleDraw.h"
#include "TimeScaleEngines.h"
#include "TimeUtility.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>

namespace {

// Opens the step rules and the alignment of the engines.
class ElapsedEngine : public ElapsedTimeScaleEngine
{
public:
    using ElapsedTimeScaleEngine::align;
    using ElapsedTimeScaleEngine::calcMajorStepSize;
    using ElapsedTimeScaleEngine::calcMinorStepSize;
};

// Opens the alignment alone, which localAlignment compares with that of the elapsed engine.
class LocalEngine : public LocalTimeScaleEngine
{
public:
    using LocalTimeScaleEngine::align;
};

// The width of the division picks the format, so it has to be set before the label is asked for:
// 86400 reads 24:00 on a range of 172800 and 1d on 432000. No ticks are needed for that.
QString labelOn(TimeScaleDraw &draw, double range, double value)
{
    draw.setScaleDiv(QwtScaleDiv(0.0, range));
    return draw.label(value).text();
}

// Draws a scale from lower to upper with the given major ticks, as the axis does.
void drawScale(TimeScaleDraw &draw, double lower, double upper, const QList<double> &majors)
{
    // Qwt takes the tick lists in the order minor, medium, major, so the first two are empty.
    draw.setScaleDiv(QwtScaleDiv(lower, upper, QList<double>(), QList<double>(), majors));
    draw.setLength(400);
    // The picture is thrown away; what counts is that drawing makes the draw settle and report its
    // label format.
    QImage image(500, 60, QImage::Format_RGB32);
    QPainter painter(&image);
    draw.draw(&painter, QPalette());
}

// A full hour, so ticks on multiples of ten minutes from here are also round clock times.
const QDateTime reference(QDate(2024, 5, 1), QTime(10, 0, 0));

} // namespace

class TestTimeAxis : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeText_data();
    void timeText();
    void splitSeconds();
    void elapsedTableTexts_data();
    void elapsedTableTexts();
    void timesBeyondTheTexts_data();
    void timesBeyondTheTexts();
    void parseTimeText_data();
    void parseTimeText();
    void formatTexts();
    void elapsedLabels_data();
    void elapsedLabels();
    void localLabels_data();
    void localLabels();
    void localLabelsNeedReference();
    void labelFormatReports();
    void localLabelFormatReports();
    void majorSteps_data();
    void majorSteps();
    void minorSteps_data();
    void minorSteps();
    void divisionStaysNonNegative();
    void localAlignment();
};

void TestTimeAxis::timeText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("hourWidth");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hours") << 3725.0 << 2 << 0 << "01:02:05";
    // The width is a minimum filled up with zeros; longer hours are not cut, as the ten-digit ones
    // in timesBeyondTheTexts show.
    QTest::newRow("wide hours") << 3725.0 << 3 << 0 << "001:02:05";
    QTest::newRow("decimals") << 61.25 << 2 << 2 << "00:01:01.25";
    // Hours run on past 24 here; it is elapsedTableText that turns them into days.
    QTest::newRow("beyond a day") << 90000.0 << 2 << 0 << "25:00:00";
    // Rounded before the split: the seconds carry into minutes and hours.
    QTest::newRow("carry to minute") << 119.6 << 2 << 0 << "00:02:00";
    QTest::newRow("carry to hour") << 3599.5 << 2 << 0 << "01:00:00";
    // With two decimals 59.996 rounds to 60.00, which has to become a full minute.
    QTest::newRow("carry of decimals") << 59.996 << 2 << 2 << "00:01:00.00";
}

void TestTimeAxis::timeText()
{
    QFETCH(double, seconds);
    QFETCH(int, hourWidth);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(TimeUtility::secondsToTimeText(seconds, hourWidth, decimals), expected);
}

void TestTimeAxis::splitSeconds()
{
    // Starting from -1 reveals an output that the call leaves unset.
    int hours = -1;
    int minutes = -1;
    double seconds = -1.0;
    // The split itself does not round: 59.9 stays below a minute. Rounding is left to the
    // functions that write texts.
    TimeUtility::secondsToTime(59.9, hours, minutes, seconds);
    QCOMPARE(hours, 0);
    QCOMPARE(minutes, 0);
    QCOMPARE(seconds, 59.9);
    TimeUtility::secondsToTime(3600.0, hours, minutes, seconds);
    QCOMPARE(hours, 1);
    QCOMPARE(minutes, 0);
    QCOMPARE(seconds, 0.0);
    // A negative time is not split but stays whole in the seconds.
    TimeUtility::secondsToTime(-5.0, hours, minutes, seconds);
    QCOMPARE(hours, 0);
    QCOMPARE(minutes, 0);
    QCOMPARE(seconds, -5.0);
}

void TestTimeAxis::elapsedTableTexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0.0 << "00:00:00";
    QTest::newRow("rounded down") << 59.4 << "00:00:59";
    // Rounded before the split: the seconds carry, never read 60.
    QTest::newRow("carry to minute") << 59.6 << "00:01:00";
    QTest::newRow("carry to hour") << 3599.5 << "01:00:00";
    QTest::newRow("carry to a day") << 86399.5 << "24:00:00";
    // Days begin with the 25th full hour: 89999.7 rounds to 90000, which is 25 hours and reads 1d
    // 01:00:00, while 88200 in the next row is 24.5 hours and still reads 24:30:00.
    QTest::newRow("carry to the 25th hour") << 89999.7 << "1d 01:00:00";
    QTest::newRow("in the 25th hour") << 88200.0 << "24:30:00";
    QTest::newRow("two days") << 2 * 86400.0 + 3723.0 << "2d 01:02:03";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QString();
}

void TestTimeAxis::elapsedTableTexts()
{
    QFETCH(double, seconds);
    QTEST(TimeUtility::elapsedTableText(seconds), "text");
}

void TestTimeAxis::timesBeyondTheTexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("hours");
    QTest::addColumn<double>("secs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");

    const double inf = std::numeric_limits<double>::infinity();
    // The largest int as hours, 2147483647 * 3600 = 7730941129200 seconds. Longer times are held
    // to this value before the split, so the hours cannot overflow.
    const double most = TimeUtility::MaxSeconds;
    const QString longest = QStringLiteral("2147483647:00:00");
    // 2147483647 hours are 89478485 days, or 2147483640 hours, and 7 hours more.
    const QString day = QStringLiteral("89478485d 07:00");
    QTest::newRow("largest whole hours") << most << 2147483647 << 0.0 << longest << day;
    QTest::newRow("an hour beyond") << most + 3600.0 << 2147483647 << 0.0 << longest << day;
    QTest::newRow("1e13") << 1e13 << 2147483647 << 0.0 << longest << day;
    QTest::newRow("1e300") << 1e300 << 2147483647 << 0.0 << longest << day;
    QTest::newRow("largest double")
        << std::numeric_limits<double>::max() << 2147483647 << 0.0 << longest << day;
    // The split still gives the capped hours for infinity, but the texts stay empty, so they must
    // look at the original value.
    QTest::newRow("infinity") << inf << 2147483647 << 0.0 << QString() << QString();
    // Negative times are capped at the same size, and being unsplit they show as bare seconds. An
    // elapsed axis gives them no label.
    QTest::newRow("-1e300") << -1e300 << 0 << -most << "00:00:-7730941129200" << QString();
    QTest::newRow("-infinity") << -inf << 0 << -most << QString() << QString();
    QTest::newRow("NaN") << std::nan("") << 0 << std::nan("") << QString() << QString();
}

// Times too long for the texts read as the longest one, or have no text at
// all; never an overflow and never hundreds of digits.
void TestTimeAxis::timesBeyondTheTexts()
{
    QFETCH(double, seconds);
    QFETCH(double, secs);
    int hours = -1;
    int minutes = -1;
    double split = -1.0;
    TimeUtility::secondsToTime(seconds, hours, minutes, split);
    QTEST(hours, "hours");
    QCOMPARE(minutes, 0);
    // NaN does not equal itself, so it is asked for by isnan.
    if (std::isnan(secs))
        QVERIFY(std::isnan(split));
    else
        QCOMPARE(split, secs);
    QTEST(TimeUtility::secondsToTimeText(seconds, 2, 0), "text");
    // Uncapped, 1e300 would write about 300 digits.
    QVERIFY(TimeUtility::secondsToTimeText(seconds, 3, 3).size() <= 32);

    // The axis labels of a day's range.
    TimeScaleDraw draw;
    // A range of 1e5 seconds is above one day and below five, where labels show days with hours
    // and minutes.
    QTEST(labelOn(draw, 1e5, seconds), "label");
    draw.setTimeFormat(TimeUtility::LocalDateTime, &reference);
    const QString local = labelOn(draw, 1e5, seconds);
    QVERIFY2(local.size() <= 24, qPrintable(local));
    // A finite time keeps a local label even when it is negative, unlike on the elapsed axis;
    // infinity and NaN have none.
    QCOMPARE(local.isEmpty(), !std::isfinite(seconds));
}

void TestTimeAxis::parseTimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("seconds");
    // Parts count from the right: one is seconds, two are minutes and seconds, three add hours.
    // Since parts have no upper limit of 59, 1:75 gives 60 + 75 = 135.
    QTest::newRow("seconds") << "90" << true << 90;
    QTest::newRow("minutes") << "1:30" << true << 90;
    QTest::newRow("hours") << "0:1:30" << true << 90;
    QTest::newRow("unlimited parts") << "1:75" << true << 135;
    QTest::newRow("dialog mask") << "025:00:00" << true << 90000;
    // On failure the expected value is the -7 the test starts with, which means the result must be
    // left untouched.
    QTest::newRow("four parts") << "1:2:3:4" << false << -7;
    QTest::newRow("not a number") << "1:x" << false << -7;
    QTest::newRow("empty part") << "12:" << false << -7;
    QTest::newRow("empty mask") << "::" << false << -7;
    // Beyond the result's range instead of wrapping around.
    QTest::newRow("too large") << "999999999:0:0" << false << -7;
}

void TestTimeAxis::parseTimeText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, seconds);
    // A value no row parses to, so a write on failure would be noticed.
    int result = -7;
    QCOMPARE(TimeUtility::timeTextToSeconds(text, result), ok);
    QCOMPARE(result, seconds);
}

void TestTimeAxis::formatTexts()
{
    QCOMPARE(TimeUtility::timeFormatText(1), QStringLiteral("Elapsed time"));
    QCOMPARE(TimeUtility::timeFormatText(2), QStringLiteral("Local date/time"));
    // An unknown number gives an empty text, and an unknown text gives -1. The lookup minds upper
    // and lower case, as the last check shows.
    QVERIFY(TimeUtility::timeFormatText(0).isEmpty());
    QCOMPARE(TimeUtility::timeFormatFromText(QStringLiteral("Elapsed time")), 1);
    QCOMPARE(TimeUtility::timeFormatFromText(QStringLiteral("Local date/time")), 2);
    QCOMPARE(TimeUtility::timeFormatFromText(QStringLiteral("elapsed time")), -1);
}

void TestTimeAxis::elapsedLabels_data()
{
    QTest::addColumn<double>("range");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("seconds") << 120.0 << 90.0 << "00:01:30";
    // Ranges below 4 seconds show milliseconds; zero is the exception and goes without them.
    QTest::newRow("milliseconds") << 3.0 << 1.5 << "00:00:01.500";
    QTest::newRow("zero below 4 s") << 3.0 << 0.0 << "00:00:00";
    QTest::newRow("minutes") << 600.0 << 300.0 << "00:05";
    QTest::newRow("24 h below 5 days") << 172800.0 << 86400.0 << "24:00";
    QTest::newRow("24 h on 5 days") << 432000.0 << 86400.0 << "1d";
    // 24:30:00 is the last time written in hours. One second later the label changes to days, and
    // as this range shows no seconds, 88201 reads 1d 00:30.
    QTest::newRow("24:30:00") << 1000.0 << 88200.0 << "24:30";
    QTest::newRow("24:30:01") << 1000.0 << 88201.0 << "1d 00:30";
    QTest::newRow("day and hour") << 172800.0 << 90000.0 << "1d 01:00";
    // Three full days leave no hours over, so the time of day is dropped although the range would
    // show it.
    QTest::newRow("whole days") << 300000.0 << 259200.0 << "3d";
    QTest::newRow("days only") << 1209600.0 << 172800.0 << "2d";
    QTest::newRow("weeks") << 4000000.0 << 1209600.0 << "2w";
    // On a range of six weeks the label counts full weeks, so three days give 0w; less than one
    // day gives no label at all.
    QTest::newRow("days on weeks") << 3628800.0 << 259200.0 << "0w";
    QTest::newRow("below a day on weeks") << 3628800.0 << 3600.0 << "";
    QTest::newRow("negative") << 120.0 << -30.0 << "";
    // Rounded before the split, as the time texts.
    QTest::newRow("carry") << 120.0 << 119.6 << "00:02:00";
    QTest::newRow("carry of milliseconds") << 3.0 << 59.9996 << "00:01:00.000";
}

void TestTimeAxis::elapsedLabels()
{
    QFETCH(double, range);
    QFETCH(double, value);
    QFETCH(QString, expected);
    TimeScaleDraw draw;
    QCOMPARE(labelOn(draw, range, value), expected);
}

void TestTimeAxis::localLabels_data()
{
    QTest::addColumn<double>("range");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("milliseconds") << 2.0 << 1.25 << "10:00:01.250";
    QTest::newRow("seconds") << 10.0 << 5.0 << "10:00:05";
    // The leading blanks and the line break belong to the label and are compared exactly.
    QTest::newRow("seconds and date") << 120.0 << 60.0 << " 10:01:00\n2024-05-01";
    QTest::newRow("minutes and date") << 3600.0 << 900.0 << "   10:15\n2024-05-01";
    QTest::newRow("date") << 432000.0 << 86400.0 << "2024-05-02";
    // Negative values are valid here: they lie before the reference, which an elapsed label could
    // not express.
    QTest::newRow("before the reference") << 10.0 << -5.0 << "09:59:55";
}

void TestTimeAxis::localLabels()
{
    QFETCH(double, range);
    QFETCH(double, value);
    QFETCH(QString, expected);
    TimeScaleDraw draw;
    draw.setTimeFormat(2, &reference);
    QCOMPARE(labelOn(draw, range, value), expected);
}

void TestTimeAxis::localLabelsNeedReference()
{
    TimeScaleDraw draw;
    // The reference comes only with the local format.
    draw.setTimeFormat(1, &reference);
    // The pointer passed with the elapsed format above is not kept, so the local format still
    // lacks a reference and the label stays empty.
    draw.setTimeFormat(2);
    QVERIFY(labelOn(draw, 10.0, 5.0).isEmpty());
    const QDateTime invalid;
    // An invalid date counts as no reference.
    draw.setReferenceTime(&invalid);
    QVERIFY(labelOn(draw, 10.0, 5.0).isEmpty());
    draw.setReferenceTime(&reference);
    QCOMPARE(labelOn(draw, 10.0, 5.0), QStringLiteral("10:00:05"));
    draw.setReferenceTime(nullptr);
    QVERIFY(labelOn(draw, 10.0, 5.0).isEmpty());
}

void TestTimeAxis::labelFormatReports()
{
    TimeScaleDraw draw;
    QSignalSpy spy(&draw, &TimeScaleDraw::labelFormatChanged);

    // Nothing to report before any format was shown.
    drawScale(draw, -100.0, -10.0, {-90.0, -60.0});
    QCOMPARE(spy.count(), 0);

    drawScale(draw, 0.0, 299.0, {0.0, 240.0, 270.0});
    // The same scale drawn again shows the same format and must not report it a second time.
    drawScale(draw, 0.0, 299.0, {0.0, 240.0, 270.0});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("hh:mm:ss"));

    // A tick the division does not contain is skipped.
    drawScale(draw, 0.0, 100000.0, {86400.0, 97200.0, 120000.0});
    // The report follows 97200, which is 27 hours and reads 1d 03:00. The tick at 86400 would read
    // 24:00, and 120000 lies beyond the upper bound.
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("day hh:mm"));

    // Days alone take the format of the next tick.
    drawScale(draw, 0.0, 300000.0, {216000.0, 259200.0});
    // 259200 is 3d and tells nothing of the hours, so 216000 with 2d 12:00 decides. That is the
    // format already reported, and the count stays at 2.
    QCOMPARE(spy.count(), 2);
    drawScale(draw, 0.0, 1209600.0, {86400.0, 172800.0});
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("day"));

    // These ticks are five and six full weeks.
    drawScale(draw, 0.0, 4000000.0, {3024000.0, 3628800.0});
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("week"));
    QCOMPARE(draw.labelFormat(), QStringLiteral("week"));

    // Ticks without a time after a shown format: one empty report.
    drawScale(draw, -100.0, -10.0, {-90.0, -60.0});
    drawScale(draw, -100.0, -10.0, {-90.0, -60.0});
    // The five are hh:mm:ss, day hh:mm, day, week and the empty one; the repeated empty drawing
    // adds none.
    QCOMPARE(spy.count(), 5);
    QVERIFY(spy.last().at(0).toString().isEmpty());
}

void TestTimeAxis::localLabelFormatReports()
{
    TimeScaleDraw draw;
    draw.setTimeFormat(2, &reference);
    QSignalSpy spy(&draw, &TimeScaleDraw::labelFormatChanged);
    drawScale(draw, 0.0, 120.0, {60.0, 900.0 - 780.0});
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("hh:mm:ss YYYY-MM-DD"));
    drawScale(draw, 0.0, 500000.0, {86400.0});
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("YYYY-MM-DD"));
    drawScale(draw, 0.0, 2.0, {1.25});
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("hh:mm:ss.fff"));
    // Three drawings in three different formats give one report each.
    QCOMPARE(spy.count(), 3);
}

void TestTimeAxis::majorSteps_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("step");
    // A width of zero still gets a usable step, the smallest in these rows.
    QTest::newRow("0") << 0.0 << 0.2;
    QTest::newRow("2") << 2.0 << 0.5;
    // The step is the first that leaves fewer than ten steps: 299 / 30 is just below 10, but 300 /
    // 30 is exactly 10 and moves on to 60.
    QTest::newRow("299") << 299.0 << 30.0;
    QTest::newRow("300") << 300.0 << 60.0;
    QTest::newRow("one day") << 86400.0 << 10800.0;
    // Two weeks is the step for widths however large; with 1e300 the number of steps then no
    // longer keeps to the ten asked for.
    QTest::newRow("huge") << 1e300 << 1209600.0;
}

void TestTimeAxis::majorSteps()
{
    QFETCH(double, width);
    QFETCH(double, step);
    ElapsedEngine engine;
    QCOMPARE(engine.calcMajorStepSize(width, 10, 10), step);
}

void TestTimeAxis::minorSteps_data()
{
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    // Steps up to an hour fall into quarters here: 0.1 / 4 = 0.025 and 3600 / 4 = 900. A week
    // falls into its seven days although 5 is passed as the limit.
    QTest::newRow("below the table") << 0.1 << 0.025;
    QTest::newRow("1 min") << 60.0 << 15.0;
    QTest::newRow("1 h") << 3600.0 << 900.0;
    QTest::newRow("7 days") << 604800.0 << 86400.0;
    // A minor step equal to the major one means no subdivision.
    QTest::newRow("above the table") << 2000000.0 << 2000000.0;
}

void TestTimeAxis::minorSteps()
{
    QFETCH(double, major);
    QFETCH(double, minor);
    ElapsedEngine engine;
    QCOMPARE(engine.calcMinorStepSize(major, 5, 10), minor);
}

void TestTimeAxis::divisionStaysNonNegative()
{
    ElapsedTimeScaleEngine engine;
    double x1 = -10.0;
    double x2 = 90.0;
    double step = 0.0;
    engine.autoScale(10, x1, x2, step);
    // The range moves up by 10 as a whole, from -10 to 90 to 0 to 100, instead of losing its
    // negative part.
    QCOMPARE(x1, 0.0);
    QCOMPARE(x2, 100.0);
    QCOMPARE(step, 10.0);

    // Shifted by 30 this is 0 to 300, whose step is 60 as in the row for 300 above.
    const QwtScaleDiv division = engine.divideScale(-30.0, 270.0, 10, 5);
    QCOMPARE(division.lowerBound(), 0.0);
    QCOMPARE(division.upperBound(), 300.0);
    QCOMPARE(division.ticks(QwtScaleDiv::MajorTick),
             QList<double>({0.0, 60.0, 120.0, 180.0, 240.0, 300.0}));
    // One minute in quarters.
    const QList<double> minor
        = division.ticks(QwtScaleDiv::MinorTick) + division.ticks(QwtScaleDiv::MediumTick);
    // Five intervals with three ticks each. Qwt files the middle one as a medium tick, so both
    // lists are needed to find them all.
    QCOMPARE(minor.size(), 5 * 3);
    QVERIFY(minor.contains(15.0) && minor.contains(45.0) && minor.contains(285.0));
}

void TestTimeAxis::localAlignment()
{
    LocalEngine engine;
    ElapsedEngine plain;
    const QwtInterval interval(35.0, 1790.0);
    // Without a reference the local engine has no clock to follow and aligns as the elapsed one
    // does.
    QCOMPARE(engine.align(interval, 600.0), plain.align(interval, 600.0));

    // On a multiple of the step the clock ticks are the plain ones.
    engine.setReferenceTime(&reference);
    QCOMPARE(engine.align(interval, 600.0), plain.align(interval, 600.0));

    // 10:07: ticks on 10:10, 10:15, ... of the clock.
    const QDateTime sevenPast(QDate(2024, 5, 1), QTime(10, 7, 0));
    engine.setReferenceTime(&sevenPast);
    const QwtScaleDiv division = engine.divideScale(0.0, 1200.0, 10, 0, 300.0);
    // 10:07 plus 180 seconds is 10:10, and 480 seconds make it 10:15. The step of 300 is passed
    // in, so the step rules play no part.
    QCOMPARE(division.ticks(QwtScaleDiv::MajorTick), QList<double>({180.0, 480.0, 780.0, 1080.0}));
    const QwtInterval aligned = engine.align(QwtInterval(0.0, 1200.0), 300.0);
    // Aligning rounds outwards on the clock: the start goes from 10:07 back to 10:05, which is
    // -120, and the end from 10:27 on to 10:30, which is 1380.
    QCOMPARE(aligned.minValue(), -120.0);
    QCOMPARE(aligned.maxValue(), 1380.0);

    // Below a second the offset counts milliseconds.
    const QDateTime fraction(QDate(2024, 5, 1), QTime(10, 0, 0, 300));
    engine.setReferenceTime(&fraction);
    const QwtInterval fine = engine.align(QwtInterval(0.0, 1.0), 0.2);
    // An offset of 0.3 seconds leaves 0.1 over a step of 0.2, so the lower bound lands at -0.1.
    // Both sides are moved by 1 because qFuzzyCompare is relative and unsuited to values near
    // zero.
    QVERIFY(qFuzzyCompare(fine.minValue() + 1.0, 1.0 - 0.1));
}

QTEST_MAIN(TestTimeAxis)
#include "tst_timeaxis.moc"
