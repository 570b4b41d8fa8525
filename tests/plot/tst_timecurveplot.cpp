/*
 * Checks a Qwt time plot whose x axis reads as elapsed time in format 1 and as local time in
 * format 2. A subclass opens up protected members and counts marker alignments, so the slots can
 * call handlers directly. The axis title takes its time pattern from the labels, so tests of the
 * title or tick texts draw the plot first. Values at the cursor need the scale built with
 * updateAxes() instead, because their precision follows the axis range. The slots share no plot.
 */
#include "TimeCurvePlot.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

class TestTimePlot : public TimeCurvePlot
{
public:
    using TimeCurvePlot::axisValueText;
    using TimeCurvePlot::customPlotOptions;
    using TimeCurvePlot::keyPressEvent;
    using TimeCurvePlot::selectSample;

    QwtPlotMarker *selectionMarker() const { return m_selectionMarker; }

    void alignMarkers() override
    {
        // Counts the call and still forwards it, so the base aligns as usual while a test can tell
        // whether a key press came this way.
        ++aligned;
        TimeCurvePlot::alignMarkers();
    }
    int aligned = 0;

    QString xTitle() const { return axisTitle(QwtPlot::xBottom).text(); }
    // Draws the plot once, as a window would.
    void draw()
    {
        // replot() brings the scales up to date, and grab() then paints into a pixmap, so the
        // labels are made without showing a window.
        replot();
        grab();
    }
    QStringList tickLabels() const
    {
        QStringList labels;
        const QwtScaleDraw *draw = axisScaleDraw(QwtPlot::xBottom);
        // Asks the scale draw for the text of each major tick, in tick order; a tick without text
        // gives an empty entry, not a shorter list.
        for (double tick : axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick))
            labels << draw->label(tick).text();
        return labels;
    }
};

class TimeCurvePlotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void titleFollowsLabels_data();
    void titleFollowsLabels();
    void onlyKnownFormats();
    void updateTimeFormatReportsChanges();
    void localTimeNeedsReference();
    void referenceStaysOneObject();
    void elapsedValueText_data();
    void elapsedValueText();
    void localValueText();
    void defaultAxisTitle();
    void controlEscapeOnlyAligns();
};

void TimeCurvePlotTest::construction()
{
    TestTimePlot plot;
    QCOMPARE(plot.rtti(), 3);
    QCOMPARE(plot.timeFormat(), 1);
    QCOMPARE(plot.defaultTimeFormat(), 1);
    // Masks with 0x240 = 0x200 | 0x40, so both bits must be set while the others stay free.
    QCOMPARE(plot.customPlotOptions() & 0x240, 0x240);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), 300.0);
    QVERIFY(!plot.referenceTime());
}

void TimeCurvePlotTest::titleFollowsLabels_data()
{
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("title");
    // The pattern changes between these two ranges: 300 s gets by with minutes, 270 s also needs
    // seconds.
    QTest::newRow("300 s") << 300.0 << "Elapsed Time (hh:mm)";
    QTest::newRow("270 s") << 270.0 << "Elapsed Time (hh:mm:ss)";
}

void TimeCurvePlotTest::titleFollowsLabels()
{
    QFETCH(double, upper);
    QFETCH(QString, title);
    TestTimePlot plot;
    plot.resize(800, 500);
    plot.setAxisScale(QwtPlot::xBottom, 0.0, upper);
    // Setting the scale does not add a pattern; the title stays plain until the first draw.
    QCOMPARE(plot.xTitle(), QStringLiteral("Elapsed Time"));
    plot.draw();
    QCOMPARE(plot.xTitle(), title);
    // The same format again leaves the title alone; a switch drops the pattern.
    plot.setTimeFormat(1);
    QCOMPARE(plot.xTitle(), QStringLiteral("Elapsed Time"));
}

void TimeCurvePlotTest::onlyKnownFormats()
{
    TestTimePlot plot;
    plot.resize(800, 500);
    plot.draw();
    const QString title = plot.xTitle();
    const QwtScaleEngine *engine = plot.axisScaleEngine(QwtPlot::xBottom);
    // Tries values on both sides of the known formats 1 and 2. A refused format must leave the
    // scale engine in place too, hence the pointer comparison.
    for (int format : {0, 3, -1}) {
        plot.setTimeFormat(format);
        QCOMPARE(plot.timeFormat(), 1);
        QCOMPARE(plot.xTitle(), title);
        QCOMPARE(plot.axisScaleEngine(QwtPlot::xBottom), engine);
    }
}

void TimeCurvePlotTest::updateTimeFormatReportsChanges()
{
    TestTimePlot plot;
    QSignalSpy spy(&plot, &TimeCurvePlot::timeFormatChanged);
    // Format 1 is already in force, so asking for it again emits nothing.
    plot.updateTimeFormat(1);
    QCOMPARE(spy.count(), 0);
    plot.updateTimeFormat(2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(plot.timeFormat(), 2);
    plot.setTimeFormat(1); // the preferences' road: silent
    QCOMPARE(spy.count(), 1);
}

void TimeCurvePlotTest::localTimeNeedsReference()
{
    TestTimePlot plot;
    plot.resize(800, 500);
    plot.setTimeFormat(2);
    plot.draw();
    QVERIFY(plot.xTitle().startsWith(QStringLiteral("Local Time")));
    // Without this check an empty tick list would let the loop below pass having looked at
    // nothing.
    QVERIFY(!plot.tickLabels().isEmpty());
    for (const QString &label : plot.tickLabels())
        QVERIFY2(label.isEmpty(), qPrintable(label));
    QCOMPARE(plot.xTitle(), QStringLiteral("Local Time"));

    // With the default range of 300 s the axis runs from 09:26 to 09:31, so some label must
    // contain "09:".
    const QDateTime reference(QDate(2026, 3, 14), QTime(9, 26, 0));
    plot.setReferenceTime(&reference);
    plot.draw();
    const QStringList labels = plot.tickLabels();
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                        [](const QString &l) { return l.contains(QStringLiteral("09:")); }));
    QVERIFY2(plot.xTitle().startsWith(QStringLiteral("Local Time (")), qPrintable(plot.xTitle()));
}

void TimeCurvePlotTest::referenceStaysOneObject()
{
    TestTimePlot plot;
    const QDateTime first(QDate(2026, 1, 1), QTime(8, 0));
    const QDateTime second(QDate(2026, 1, 2), QTime(8, 0));
    plot.setReferenceTime(&first);
    // The plot keeps a copy at an address of its own. A later reference is written into that same
    // object, so a pointer obtained earlier shows the new time.
    const QDateTime *stored = plot.referenceTime();
    QVERIFY(stored && stored != &first);
    plot.setReferenceTime(&second);
    QCOMPARE(plot.referenceTime(), stored);
    QCOMPARE(*plot.referenceTime(), second);
    // A default-constructed QDateTime is invalid and clears the reference, just as a null pointer
    // does.
    const QDateTime invalid;
    plot.setReferenceTime(&invalid);
    QVERIFY(!plot.referenceTime());
    plot.setReferenceTime(&first);
    plot.setReferenceTime(nullptr);
    QVERIFY(!plot.referenceTime());
}

void TimeCurvePlotTest::elapsedValueText_data()
{
    QTest::addColumn<double>("range");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("exactly a day") << 3600.0 << 86400.0 << "1d 00:00:00";
    // 93784.25 s is 86400 + 2 * 3600 + 3 * 60 + 4.25, and the 2 s range brings in the
    // milliseconds.
    QTest::newRow("day, fine range") << 2.0 << 93784.25 << "1d 02:03:04.250";
    QTest::newRow("day, coarse range") << 3600.0 << 93784.25 << "1d 02:03:04";
    // 119.6 s is rounded to 120 before it is split; splitting first would leave 1 minute and 59.6
    // seconds, which rounds to 60 seconds.
    QTest::newRow("rounds before the split") << 3600.0 << 119.6 << "00:02:00";
    QTest::newRow("millis round up") << 2.0 << 59.9996 << "00:01:00.000";
    // Zero has no milliseconds even in the fine range, unlike the row above.
    QTest::newRow("zero") << 2.0 << 0.0 << "00:00:00";
    QTest::newRow("negative") << 3600.0 << -1.0 << "";
}

void TimeCurvePlotTest::elapsedValueText()
{
    QFETCH(double, range);
    QFETCH(double, value);
    QFETCH(QString, text);
    TestTimePlot plot;
    plot.setAxisScale(QwtPlot::xBottom, 0.0, range);
    // setAxisScale() just stores the bounds; updateAxes() builds the scale division from them.
    plot.updateAxes();
    QCOMPARE(plot.axisValueText(QwtPlot::xBottom, value), text);
}

void TimeCurvePlotTest::localValueText()
{
    TestTimePlot plot;
    plot.setTimeFormat(2);
    plot.setAxisScale(QwtPlot::xBottom, 0.0, 3600.0);
    plot.updateAxes();
    QCOMPARE(plot.axisValueText(QwtPlot::xBottom, 10.0), QString());
    const QDateTime reference(QDate(2026, 3, 14), QTime(9, 26, 0));
    plot.setReferenceTime(&reference);
    // 09:26:00 plus 65.5 s is 09:27:05.5; the hour-wide range drops the half second and does not
    // round it up.
    QCOMPARE(plot.axisValueText(QwtPlot::xBottom, 65.5), QStringLiteral("2026-03-14 09:27:05"));
    QCOMPARE(plot.axisValueText(QwtPlot::xBottom, -1.0), QString());
    plot.setAxisScale(QwtPlot::xBottom, 0.0, 2.0);
    plot.updateAxes();
    QCOMPARE(plot.axisValueText(QwtPlot::xBottom, 1.25), QStringLiteral("2026-03-14 09:26:01.250"));
}

void TimeCurvePlotTest::defaultAxisTitle()
{
    TestTimePlot plot;
    QCOMPARE(plot.defaultAxisTitle(QwtPlot::xBottom).text(), QStringLiteral("Elapsed Time"));
    // The default title follows the default format, not the format in force.
    plot.setDefaultTimeFormat(2);
    QCOMPARE(plot.defaultAxisTitle(QwtPlot::xBottom).text(), QStringLiteral("Local Time"));
    QCOMPARE(plot.timeFormat(), 1); // the default alone changes nothing else
}

void TimeCurvePlotTest::controlEscapeOnlyAligns()
{
    TestTimePlot plot;
    plot.resize(800, 500);
    auto *curve = new QwtPlotCurve(QStringLiteral("N2"));
    curve->setSamples(QVector<QPointF> {{10.0, 1.0}, {20.0, 2.0}, {30.0, 3.0}});
    plot.appendCurve(curve, true);
    plot.draw();
    // The pixel comes from transform(), which depends on the axis scale and the canvas size, so
    // the plot is drawn before.
    plot.selectSample(int(plot.transform(QwtPlot::xBottom, 20.0)), QPointF(20.0, 2.0));
    QVERIFY(plot.selectionMarker()->isVisible());

    QKeyEvent controlEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier);
    plot.keyPressEvent(&controlEscape);
    QCOMPARE(plot.aligned, 1);
    QVERIFY(plot.selectionMarker()->isVisible());

    // Plain Escape hides the marker and does not align, so the count stays at 1 from the key press
    // before.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    plot.keyPressEvent(&escape);
    QCOMPARE(plot.aligned, 1);
    QVERIFY(!plot.selectionMarker()->isVisible());
}

QTEST_MAIN(TimeCurvePlotTest)
#include "tst_timecurveplot.moc"
