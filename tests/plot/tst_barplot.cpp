/*
 * Checks the bar plot and its time variant through what they report: baselines, marker positions,
 * label texts and signals. Fixture lets a test turn a value into a pixel, hand it to
 * displayMarkers() or a synthetic mouse move, and read the result back from the markers.
 * displayMarkers() is driven in two ways: with a pixel and a null point, or with pixel 0 and a
 * point that then decides the position. Tests with a _data() function run once per row.
 */
#include "PlotSettingsDialog.h"
#include "TestBarPlot.h"
#include "TimeBarPlot.h"

#include <QAction>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <qwt_scale_draw.h>

#include <cmath>

namespace {

// A shown plot with fixed scales, so that pixels map to known values.
struct Fixture
{
    explicit Fixture(double xMax = 10.0)
    {
        plot.resize(640, 400);
        plot.setAxisTitle(QwtAxis::XBottom, QStringLiteral("Mass (AMU)"));
        plot.setAxisScale(QwtAxis::XBottom, 0.0, xMax);
        plot.setAxisScale(QwtAxis::YLeft, 0.0, 5.0);
        plot.show();
        // transform() reads the scale divisions, which replot() brings up to date with the scales
        // set above.
        plot.replot();
    }
    // Rounding to a whole pixel can miss x by a fraction; the tests rely on the plot picking the
    // bar near it.
    int pixelOf(double x) const { return int(std::lround(plot.transform(QwtAxis::XBottom, x))); }
    QString dataLabel() const { return plot.dataMarker()->label().text(); }
    QString dotLabel(int i) const { return plot.seriesMarkers().at(i)->label().text(); }
    void moveMouse(int x, Qt::MouseButtons buttons)
    {
        // y is fixed because the tests pick bars by x. sendEvent() delivers at once, so the
        // markers can be read right after the call.
        const QPointF local(x, 100);
        QMouseEvent move(QEvent::MouseMove, local, plot.canvas()->mapToGlobal(local), Qt::NoButton,
                         buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot.canvas(), &move);
    }

    TestBarPlot plot;
};

class EditableBarPlot : public TestBarPlot
{
public:
    using TestBarPlot::editPlotSetting;
};

} // namespace

class TestBarPlotCase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and data row; the C locale keeps decimal points in the expected texts
    // whatever the machine's setting.
    void init() { QLocale::setDefault(QLocale::c()); }
    void newPlot();
    void baselineRange();
    void updateBaseline_data();
    void updateBaseline();
    void valueTexts_data();
    void valueTexts();
    void chartsOutOfRange();
    void blockLabel();
    void trailingLabelsFlipLeft();
    void barAtOriginIsMarked();
    void chartWithoutSymbol();
    void followsMouse();
    void shiftMarkers_data();
    void shiftMarkers();
    void legendToggleHidesDot();
    void baselineThroughDialog();
    void timeBarPlot();
    void timeBarPlotDialog();
    void timeBarPlotScreenshot();
};

void TestBarPlotCase::newPlot()
{
    TestBarPlot plot;
    QCOMPARE(plot.rtti(), 2);
    QVERIFY(plot.customPlotOptions() & VoidPlot::BarChartBaselineOption);
    QCOMPARE(plot.barChartBaseline(), 0.0);
    QCOMPARE(plot.defaultBarChartBaseLine(), 0.0);
    // This narrow default range is why other tests use baselines of a few 1e-06 or widen the
    // maximum first.
    QCOMPARE(plot.barChartBaseLineMin(), -1e-05);
    QCOMPARE(plot.barChartBaseLineMax(), 1e-05);
    QVERIFY(plot.barCharts().isEmpty());
    QVERIFY(!plot.isAnyBarChartVisible());
}

void TestBarPlotCase::baselineRange()
{
    TestBarPlot plot;
    QwtPlotBarChart *a = plot.addChart("A", barsOf({1, 2}));
    QwtPlotBarChart *b = plot.addChart("B", barsOf({3, 4}));
    // 2.0 lies above the default maximum of 1e-05, so it is refused; once the maximum is 5, the
    // same call reaches both charts.
    plot.setBarChartBaseLine(2.0);
    QCOMPARE(plot.barChartBaseline(), 0.0);
    QCOMPARE(a->baseline(), 0.0);

    plot.setBarChartBaseLineMax(5.0);
    plot.setBarChartBaseLine(2.0);
    QCOMPARE(plot.barChartBaseline(), 2.0);
    QCOMPARE(a->baseline(), 2.0);
    QCOMPARE(b->baseline(), 2.0);

    // A later chart keeps its own baseline until the next change.
    auto *c = new QwtPlotBarChart("C");
    c->setBaseline(0.5);
    plot.appendBarChart(c, false);
    QCOMPARE(c->baseline(), 0.5);
    plot.setBarChartBaseLine(1.0);
    QCOMPARE(c->baseline(), 1.0);
}

void TestBarPlotCase::updateBaseline_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QList<double>>("emitted");
    QTest::addColumn<double>("after");
    // The signal's expected arguments: none if the value is already set, 5e-06 once accepted, and
    // 0 for the refused 1.0, which tells a listener the value that still holds.
    QTest::newRow("current value") << 0.0 << QList<double>() << 0.0;
    QTest::newRow("in range") << 5e-06 << QList<double>({5e-06}) << 5e-06;
    QTest::newRow("out of range") << 1.0 << QList<double>({0.0}) << 0.0;
}

void TestBarPlotCase::updateBaseline()
{
    QFETCH(double, value);
    QFETCH(QList<double>, emitted);
    TestBarPlot plot;
    QSignalSpy spy(&plot, &BarPlot::barChartBaseLineChanged);
    plot.updateBarChartBaseline(value);
    QList<double> got;
    for (const QList<QVariant> &args : std::as_const(spy))
        got.append(args.at(0).toDouble());
    QCOMPARE(got, emitted);
    QTEST(plot.barChartBaseline(), "after");
}

void TestBarPlotCase::valueTexts_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // On the y axes zero and 1234.5 get four fixed decimals, while 0.0005 and also -3 get
    // scientific form. The bottom axis puts its title in front; the top axis gives six significant
    // digits alone.
    QTest::newRow("zero") << int(QwtAxis::YLeft) << 0.0 << "0.0000";
    QTest::newRow("small") << int(QwtAxis::YLeft) << 0.0005 << "5.00e-04";
    QTest::newRow("negative") << int(QwtAxis::YRight) << -3.0 << "-3.00e+00";
    QTest::newRow("large") << int(QwtAxis::YLeft) << 1234.5 << "1234.5000";
    QTest::newRow("mass") << int(QwtAxis::XBottom) << 28.0 << "Mass (AMU): 28";
    QTest::newRow("top axis") << int(QwtAxis::XTop) << 0.1234567 << "0.123457";
}

void TestBarPlotCase::valueTexts()
{
    QFETCH(int, axis);
    QFETCH(double, value);
    TestBarPlot plot;
    plot.setAxisTitle(QwtAxis::XBottom, QStringLiteral("Mass (AMU)"));
    QTEST(plot.axisValueText(axis, value), "text");
}

void TestBarPlotCase::chartsOutOfRange()
{
    TestBarPlot plot;
    QwtPlotBarChart *chart = plot.addChart("A", barsOf({1, 2}), Qt::red);
    // With one chart only index 0 exists, so removing -1 or 1 must do nothing, and neither must
    // colouring 1.
    plot.removeBarChart(-1);
    plot.removeBarChart(1);
    QCOMPARE(plot.barCharts().size(), 1);
    plot.setBarChartColor(1, Qt::green);
    QCOMPARE(chart->symbol()->palette().color(QPalette::Button), QColor(Qt::red));

    // Shown by hand, so that the final check proves that removing the last chart hides it.
    plot.dataMarker()->show();
    plot.removeBarChart(0);
    QVERIFY(plot.barCharts().isEmpty());
    QVERIFY(plot.seriesMarkers().isEmpty());
    QVERIFY(!plot.dataMarker()->isVisible());
}

void TestBarPlotCase::blockLabel()
{
    Fixture f;
    f.plot.enableLegend(QwtPlot::RightLegend);
    f.plot.addChart("A<1>", barsOf({1, 2, 3}), Qt::red);
    f.plot.addChart("B", barsOf({4, 3, 2}), Qt::blue);
    f.plot.addChart("empty", {}, Qt::green);
    // x 1.2 snaps to the bars at x 1. The chart without samples has no bar to mark, so its marker
    // is hidden and it gets no line in the label.
    f.plot.displayMarkers(f.pixelOf(1.2), QPointF(0.0, 0.0));
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(1.0, 2.0));
    QCOMPARE(f.plot.seriesMarkers().at(1)->value(), QPointF(1.0, 3.0));
    QVERIFY(!f.plot.seriesMarkers().at(2)->isVisible());
    // With a legend the label is rich text, so the first title has to be escaped to show as typed,
    // and a square in the chart's colour leads its line.
    QCOMPARE(f.dataLabel(),
             QStringLiteral("Mass (AMU): 1<br><font color=\"#ff0000\">&#9632; </font>A&lt;1&gt;: "
                            "2.0000<br><font color=\"#0000ff\">&#9632; </font>B: 3.0000"));
    QCOMPARE(int(f.plot.dataMarker()->labelAlignment()), int(Qt::AlignTop | Qt::AlignRight));
    QVERIFY(f.dotLabel(0).isEmpty());

    // Without a legend: plain lines.
    f.plot.disableLegend();
    // The point is not null, so it sets x to 2 and pixel 0 does not count.
    f.plot.displayMarkers(0, QPointF(2.0, 3.0));
    QCOMPARE(f.dataLabel(), QStringLiteral("Mass (AMU): 2\r\nA<1>: 3.0000\r\nB: 2.0000"));
}

void TestBarPlotCase::trailingLabelsFlipLeft()
{
    Fixture f;
    f.plot.setMarkerLabelAlignment(Qt::AlignRight);
    // Eleven bars at x 0 to 10: the last stands at the right end of the scale, where a label to
    // its right would have no room.
    f.plot.addChart("A", barsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), Qt::red);
    f.plot.addChart("B", barsOf({4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1}), Qt::blue);
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(0.0, 0.0));
    QCOMPARE(f.dataLabel(), QStringLiteral("Mass (AMU): 1"));
    QCOMPARE(int(f.plot.dataMarker()->labelAlignment()), int(Qt::AlignTop | Qt::AlignRight));
    QCOMPARE(f.dotLabel(0), QStringLiteral("A: 2.0000"));
    QCOMPARE(f.dotLabel(1), QStringLiteral("B: 3.0000"));
    QCOMPARE(int(f.plot.seriesMarkers().at(1)->labelAlignment()), int(Qt::AlignRight));

    f.plot.displayMarkers(f.pixelOf(10.0), QPointF(0.0, 0.0));
    QCOMPARE(int(f.plot.dataMarker()->labelAlignment()), int(Qt::AlignTop | Qt::AlignLeft));
    // The data marker swaps right for left, but the series markers gain AlignLeft on top of the
    // AlignRight set above, so both flags are expected.
    QCOMPARE(int(f.plot.seriesMarkers().at(0)->labelAlignment()),
             int(Qt::AlignLeft | Qt::AlignRight));
    QCOMPARE(int(f.plot.seriesMarkers().at(1)->labelAlignment()),
             int(Qt::AlignLeft | Qt::AlignRight));
}

void TestBarPlotCase::barAtOriginIsMarked()
{
    Fixture f;
    f.plot.addChart("A", {QPointF(0.0, 0.0), QPointF(1.0, 2.0)});
    // Moves off the origin first, so that the return to x 0 is a real change. The bar (0, 0)
    // equals a null QPointF and must still count as a hit.
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(0.0, 0.0));
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(1.0, 2.0));
    f.plot.displayMarkers(f.pixelOf(0.0), QPointF(0.0, 0.0));
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(0.0, 0.0));
    QCOMPARE(f.dataLabel(), QStringLiteral("Mass (AMU): 0\r\nA: 0.0000"));
}

void TestBarPlotCase::chartWithoutSymbol()
{
    Fixture f;
    f.plot.enableLegend(QwtPlot::RightLegend);
    // An invalid colour makes addChart() skip setBarChartColor(), so the label falls back on the
    // default chart colour. The legend is needed, as plain labels carry no colour.
    f.plot.addChart("A", barsOf({1, 2}), QColor());
    f.plot.displayMarkers(0, QPointF(1.0, 2.0));
    QVERIFY(f.dataLabel().contains(PlotDefault::ChartColor.name()));
}

void TestBarPlotCase::followsMouse()
{
    Fixture f;
    f.plot.addChart("A", barsOf({1, 2, 3, 4}), Qt::red);
    {
        // The block limits the held Ctrl key to this move; the destructor clears both queries
        // before the next object sets its own.
        const InputAnswers answers(Qt::ControlModifier);
        f.moveMouse(f.pixelOf(2.0), Qt::NoButton);
        QCOMPARE(f.plot.seriesMarkers().at(0)->xValue(), 0.0); // modifier not the move modifier
    }
    const InputAnswers answers;
    f.moveMouse(f.pixelOf(2.0), Qt::NoButton);
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(2.0, 3.0));
    QVERIFY(!f.dataLabel().isEmpty());
    // With the left button held the label is emptied and the marker stays at x 2; the next move
    // without a button takes it to x 3.
    f.moveMouse(f.pixelOf(3.0), Qt::LeftButton);
    QVERIFY(f.dataLabel().isEmpty());
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(2.0, 3.0));
    f.moveMouse(f.pixelOf(3.0), Qt::NoButton);
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(3.0, 4.0));
    QVERIFY(!f.dataLabel().isEmpty());
}

void TestBarPlotCase::shiftMarkers_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPointF>("target");
    // The bars stand at x 1 to 5 with y = x + 1, so a step left from 3 gives (2, 3). A step right
    // from the last bar stays there.
    QTest::newRow("left") << 3.0 << int(VoidPlot::ShiftLeft) << QPointF(2.0, 3.0);
    QTest::newRow("right") << 3.0 << int(VoidPlot::ShiftRight) << QPointF(4.0, 5.0);
    QTest::newRow("right at end") << 5.0 << int(VoidPlot::ShiftRight) << QPointF(5.0, 6.0);
    QTest::newRow("first") << 3.0 << int(VoidPlot::ShiftFirst) << QPointF(1.0, 2.0);
    QTest::newRow("last") << 3.0 << int(VoidPlot::ShiftLast) << QPointF(5.0, 6.0);
    // Never shown: the marker stands at x 0 and steps from there.
    QTest::newRow("never shown, right") << -1.0 << int(VoidPlot::ShiftRight) << QPointF(2.0, 3.0);
    // Right ends on the second bar, x 2, while left ends on the first, x 1.
    QTest::newRow("never shown, left") << -1.0 << int(VoidPlot::ShiftLeft) << QPointF(1.0, 2.0);
}

void TestBarPlotCase::shiftMarkers()
{
    QFETCH(double, start);
    QFETCH(int, direction);
    Fixture f;
    f.plot.addChart("A", barsOf({2, 3, 4, 5, 6}, 1.0));
    // A start above 0 keeps the point from being null although its y is 0, so it decides the
    // position.
    if (start > 0)
        f.plot.displayMarkers(0, QPointF(start, 0.0));
    f.plot.shiftMarkers(VoidPlot::ShiftDirection(direction));
    QTEST(f.plot.seriesMarkers().at(0)->value(), "target");
}

void TestBarPlotCase::legendToggleHidesDot()
{
    Fixture f;
    QwtPlotBarChart *a = f.plot.addChart("A", barsOf({1, 2}));
    // B is added without a marker, yet C's is read at index 2: positions in the marker list follow
    // the charts.
    f.plot.addChart("B", barsOf({1, 2}), Qt::red, false);
    QwtPlotBarChart *c = f.plot.addChart("C", barsOf({1, 2}));
    f.plot.displayMarkers(0, QPointF(1.0, 0.0));
    f.plot.togglePlotItem(f.plot.itemToInfo(c), false, 0);
    QVERIFY(!c->isVisible());
    QVERIFY(!f.plot.seriesMarkers().at(2)->isVisible());
    QVERIFY(f.plot.seriesMarkers().at(0)->isVisible());
    f.plot.togglePlotItem(f.plot.itemToInfo(a), false, 0);
    QVERIFY(!f.plot.seriesMarkers().at(0)->isVisible());
}

void TestBarPlotCase::baselineThroughDialog()
{
    EditableBarPlot plot;
    // Default and current baseline differ, so the check shows that the dialog is given the current
    // one. Both lie within the default range.
    plot.setDefaultBarChartBaseLine(1e-06);
    plot.setBarChartBaseLine(2e-06);
    PlotSettingsDialog dialog(&plot);
    plot.loadToPlotSettingDialog(dialog);
    QCOMPARE(dialog.barChartBaseline(), 2e-06);

    QSignalSpy spy(&plot, &BarPlot::barChartBaseLineChanged);
    dialog.setBarChartBaseline(3e-06);
    plot.saveFromPlotSettingDialog(dialog);
    QCOMPARE(plot.barChartBaseline(), 3e-06);
    QCOMPARE(spy.size(), 1);
    // Saving the same value again is no change, so no second signal goes out.
    plot.saveFromPlotSettingDialog(dialog);
    QCOMPARE(spy.size(), 1);
}

void TestBarPlotCase::timeBarPlot()
{
    TimeBarPlot plot;
    QCOMPARE(plot.rtti(), 4);
    QCOMPARE(plot.axisTitle(QwtAxis::XBottom).text(), QStringLiteral("Time (hh:mm:ss)"));
    // Applies the preset scale of 0 to 300 seconds without the plot being shown.
    plot.updateAxes();
    QCOMPARE(plot.axisScaleDiv(QwtAxis::XBottom).lowerBound(), 0.0);
    QCOMPARE(plot.axisScaleDiv(QwtAxis::XBottom).upperBound(), 300.0);
    QVERIFY(plot.axisAutoScale(QwtAxis::YLeft));
    const QwtScaleDraw *draw = plot.axisScaleDraw(QwtAxis::XBottom);
    QCOMPARE(draw->label(120.0).text(), QStringLiteral("00:02")); // time, not 120

    struct Open : TimeBarPlot
    {
        using TimeBarPlot::axisValueText;
    };
    Open open;
    // 444.444 s is 7 min 24.444 s, given in whole seconds.
    QCOMPARE(open.axisValueText(QwtAxis::XBottom, 444.444), QStringLiteral("Time: 00:07:24"));
    QCOMPARE(open.axisValueText(QwtAxis::YLeft, 0.0005), QStringLiteral("5.00e-04"));

    QStringList actions;
    for (const QAction *action : plot.findChildren<QAction *>())
        actions.append(action->text());
    QVERIFY(actions.contains(QStringLiteral("Scroll Chart Automatically")));
}

void TestBarPlotCase::timeBarPlotDialog()
{
    struct Open : TimeBarPlot
    {
        using TimeBarPlot::editPlotSetting;
    };
    Open plot;
    QStringList hidden;
    Graphora::setDialogRunner([&](QDialog *dialog) {
        for (const char *name : {"barChartBaselineEdit", "timeGroupBox", "chartLineWidthSpinBox"}) {
            // isHidden() tells what was hidden on purpose; isVisible() would also be false for
            // widgets merely waiting for the dialog to be shown.
            if (dialog->findChild<QWidget *>(QString::fromLatin1(name))->isHidden())
                hidden.append(QString::fromLatin1(name));
        }
        return int(QDialog::Rejected);
    });
    plot.editPlotSetting();
    // Cleared before hidden goes out of scope, as the runner holds a reference to it.
    Graphora::setDialogRunner({});
    QCOMPARE(hidden, QStringList({"chartLineWidthSpinBox"}));
}

// Bars over five minutes, the marker label giving the time; with
// SCANPLOT_SHOTS set, saved as a picture.
void TestBarPlotCase::timeBarPlotScreenshot()
{
    struct Open : TimeBarPlot
    {
        using TimeBarPlot::displayMarkers;
        QwtPlotMarker *dataMarker() const { return m_dataMarker; }
    };
    Open plot;
    plot.resize(800, 450);
    auto *chart = new QwtPlotBarChart(QStringLiteral("Total Pressure"));
    QVector<QPointF> points;
    // Twenty bars centred in slots of 15 s, from 7.5 to 292.5 s. Bar 8 stands at 127.5 s, which
    // the label rounds to 00:02:08.
    for (int i = 0; i < 20; ++i)
        points.append(QPointF(15.0 * i + 7.5, 2e-6 + 1e-6 * std::sin(i / 3.0)));
    chart->setSamples(points);
    plot.appendBarChart(chart, true);
    plot.setBarChartColor(0, QColor(100, 160, 235));
    // The legend makes the label rich text, hence the break tag expected after the time.
    plot.enableLegend(QwtPlot::BottomLegend);
    plot.show();
    plot.replot();
    plot.displayMarkers(0, points.at(8));
    plot.replot();
    QVERIFY(plot.dataMarker()->label().text().startsWith(QStringLiteral("Time: 00:02:08<br>")));
    const QString shots = qEnvironmentVariable("SCANPLOT_SHOTS");
    if (!shots.isEmpty())
        QVERIFY(plot.grab().save(shots + QStringLiteral("/time-bars.png")));
}

QTEST_MAIN(TestBarPlotCase)
#include "tst_barplot.moc"
