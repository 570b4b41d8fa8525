/*
 * Drives the grouped-bar plot through its data, marker, colour and baseline calls and reads the
 * results back from the plot's own items. In most tests updateMultiBarChart fills the chart and
 * brings the marker into being, displayMarkers puts that marker on a group and writes its label,
 * and shiftMarkers moves it on from there. A subclass opens the protected members these steps
 * need, and a fixture supplies a shown plot with fixed scales, so that results do not hang on
 * autoscaling.
 */
#include "DialogHooks.h"
#include "MultiBarPlot.h"
#include "PlotSettingsDialog.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <qwt_column_symbol.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_multi_barchart.h>

#include <cmath>

namespace {

// Opens the protected parts of the grouped-bar plot to the tests.
class TestMultiBarPlot : public MultiBarPlot
{
public:
    using MultiBarPlot::customPlotOptions;
    using MultiBarPlot::displayMarkers;
    using MultiBarPlot::getLastSetSample;
    using MultiBarPlot::loadToPlotSettingDialog;
    using MultiBarPlot::MultiBarPlot;
    using MultiBarPlot::saveFromPlotSettingDialog;
    using MultiBarPlot::shiftMarkers;

    const QList<QwtPlotMarker *> &seriesMarkers() const { return m_seriesMarkers; }
    // value(0) yields null for an empty list, so a plot without a marker gives an empty string
    // instead of an index error.
    QString label() const
    {
        return m_seriesMarkers.value(0) ? m_seriesMarkers[0]->label().text() : QString();
    }
    // The cast to const selects the read-only overload of symbol(). An index without a symbol
    // gives an invalid QColor, which the tests can tell from a real colour with isValid().
    QColor barColor(int i) const
    {
        const QwtColumnSymbol *symbol
            = static_cast<const QwtPlotMultiBarChart *>(barChart())->symbol(i);
        return symbol ? symbol->palette().color(QPalette::Button) : QColor();
    }
};

// Group i stands at firstX + i: {{1, 2, 3}, {4, 5, 6}} gives groups at x = 1 and x = 2 with three
// bars each.
QList<QwtSetSample> groups(const QList<QList<double>> &values, double firstX = 1.0)
{
    QList<QwtSetSample> samples;
    for (int i = 0; i < values.size(); ++i)
        samples.append(
            QwtSetSample(firstX + i, QVector<double>(values.at(i).cbegin(), values.at(i).cend())));
    return samples;
}

// Colours and titles are matched to bars by position, so the order of both lists must agree with
// the order of the values in a group.
const QList<QColor> Colors = {Qt::red, Qt::green, Qt::blue};
const QList<QwtText> Titles = {QwtText("A"), QwtText("B"), QwtText("C")};

struct Fixture
{
    Fixture()
    {
        plot.resize(640, 400);
        plot.setAxisTitle(QwtAxis::XBottom, QStringLiteral("Gas"));
        // Setting a scale by hand switches off autoscaling for that axis, so samples added later
        // leave the positions alone.
        plot.setAxisScale(QwtAxis::XBottom, 0.0, 10.0);
        plot.setAxisScale(QwtAxis::YLeft, -2.0, 10.0);
        plot.show();
        plot.replot();
    }
    int pixelOf(double x) const { return int(std::lround(plot.transform(QwtAxis::XBottom, x))); }
    TestMultiBarPlot plot;
};

} // namespace

class TestMultiBarPlotCase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The marker labels hold decimal numbers, and the
    // expected texts are written with the C locale's point.
    void init() { QLocale::setDefault(QLocale::c()); }
    void newPlot();
    void markerLifetime();
    void hideZeroValues_data();
    void hideZeroValues();
    void shortColourAndTitleLists();
    void recolourBar();
    void baselineFromDialog();
    void shiftMarkers_data();
    void shiftMarkers();
    void screenshot();
};

void TestMultiBarPlotCase::newPlot()
{
    TestMultiBarPlot plot;
    QCOMPARE(plot.rtti(), 5);
    QVERIFY(!(plot.customPlotOptions() & VoidPlot::ChartColorOption));
    QVERIFY(plot.customPlotOptions() & VoidPlot::BarChartBaselineOption);
    QCOMPARE(plot.barChart()->title().text(), QStringLiteral("MultiBarChart"));
    QCOMPARE(plot.barChart()->layoutPolicy(), QwtPlotAbstractBarChart::ScaleSamplesToAxes);
    QCOMPARE(plot.getLastSetSample().value, 0.0);
    QVERIFY(plot.getLastSetSample().set.isEmpty());
    // 2.0 is outside the range a new plot accepts: it is refused, not cut to the limit, and the
    // baseline stays 0. The value 5e-06 is accepted and reaches the chart.
    plot.setBarChartBaseLine(2.0);
    QCOMPARE(plot.barChartBaseline(), 0.0);
    plot.setBarChartBaseLine(5e-06);
    QCOMPARE(plot.barChart()->baseline(), 5e-06);
}

void TestMultiBarPlotCase::markerLifetime()
{
    Fixture f;
    auto samples = groups({{1, 2, 3}, {4, 5, 6}});
    f.plot.updateMultiBarChart(&samples, Colors, Titles);
    // One marker serves the whole chart, not one for each group or bar: two groups of three values
    // still give a single marker.
    QCOMPARE(f.plot.seriesMarkers().size(), 1);
    QwtPlotMarker *marker = f.plot.seriesMarkers().first();
    QCOMPARE(marker->lineStyle(), QwtPlotMarker::VLine);
    QCOMPARE(f.plot.barColor(2), QColor(Qt::blue));

    f.plot.updateMultiBarChart(&samples, Colors, Titles);
    QCOMPARE(f.plot.seriesMarkers().size(), 1);
    // The same pointer must come back, so an update with new data keeps the marker rather than
    // building another.
    QCOMPARE(f.plot.seriesMarkers().first(), marker);

    // Null and empty differ: a null list leaves the marker in place, while an empty list below
    // removes it.
    f.plot.updateMultiBarChart(nullptr, Colors, Titles);
    QCOMPARE(f.plot.seriesMarkers().size(), 1);

    QList<QwtSetSample> none;
    f.plot.updateMultiBarChart(&none, Colors, Titles);
    QVERIFY(f.plot.seriesMarkers().isEmpty());
}

void TestMultiBarPlotCase::hideZeroValues_data()
{
    QTest::addColumn<bool>("hide");
    QTest::addColumn<QString>("label");
    // A label is the axis title with the group's x, then one line for each bar with a square in
    // the bar's colour. The negative value is written in exponent form, the others with four
    // decimals.
    const QString header = QStringLiteral("Gas: 10");
    const QString a = QStringLiteral("<br><font color=\"#ff0000\">&#9632; </font>A: 5.0000");
    const QString b = QStringLiteral("<br><font color=\"#00ff00\">&#9632; </font>B: 0.0000");
    const QString c = QStringLiteral("<br><font color=\"#0000ff\">&#9632; </font>C: -1.00e+00");
    // Hiding drops the negative value along with the zero, so only A remains.
    QTest::newRow("hidden") << true << header + a;
    QTest::newRow("shown") << false << header + a + b + c;
}

void TestMultiBarPlotCase::hideZeroValues()
{
    QFETCH(bool, hide);
    Fixture f;
    // On the fixture's scale of 0 to 10 the group at x = 10 would lie on the right edge. With 0 to
    // 40 it lies a quarter of the way across, and the label is expected to the right of the line.
    f.plot.setAxisScale(QwtAxis::XBottom, 0.0, 40.0);
    auto samples = groups({{5.0, 0.0, -1.0}}, 10.0);
    f.plot.updateMultiBarChart(&samples, Colors, Titles);
    f.plot.setHideZeroValueMarkerLabel(hide);
    f.plot.displayMarkers(0, samples.first());
    QTEST(f.plot.label(), "label");
    QCOMPARE(f.plot.seriesMarkers().first()->xValue(), 10.0);
    QCOMPARE(int(f.plot.seriesMarkers().first()->labelAlignment()),
             int(Qt::AlignTop | Qt::AlignRight));
}

// Fewer colours or titles than values: preset colours and empty titles,
// escaped where given.
void TestMultiBarPlotCase::shortColourAndTitleLists()
{
    Fixture f;
    auto samples = groups({{1, 2, 3}});
    f.plot.updateMultiBarChart(&samples, {Qt::red}, {QwtText("<a>")});
    QCOMPARE(f.plot.barColor(0), QColor(Qt::red));
    // Bars 1 and 2 were given no colour; a valid one here shows that each still received a symbol.
    QVERIFY(f.plot.barColor(1).isValid());
    QVERIFY(f.plot.barColor(2).isValid());
    f.plot.setHideZeroValueMarkerLabel(false);
    f.plot.displayMarkers(0, samples.first());
    const QString label = f.plot.label();
    QVERIFY(label.contains(QStringLiteral("&lt;a&gt;: 1.0000")));
    // The third bar has no title, so its colon follows the closing font tag directly.
    QVERIFY(label.contains(QStringLiteral("</font>: 3.0000")));
}

void TestMultiBarPlotCase::recolourBar()
{
    Fixture f;
    f.plot.updateMultiBarChart(2, Qt::yellow); // empty chart
    auto samples = groups({{1, 2}});
    f.plot.updateMultiBarChart(&samples, {Qt::red, Qt::green}, Titles);
    // The chart has two bars, with indices 0 and 1. Both 2 and -1 miss them and must change
    // nothing, which the two comparisons below confirm before index 1 is recoloured.
    f.plot.updateMultiBarChart(2, Qt::yellow);
    f.plot.updateMultiBarChart(-1, Qt::yellow);
    QCOMPARE(f.plot.barColor(0), QColor(Qt::red));
    QCOMPARE(f.plot.barColor(1), QColor(Qt::green));
    f.plot.updateMultiBarChart(1, Qt::yellow);
    QCOMPARE(f.plot.barColor(1), QColor(Qt::yellow));
}

void TestMultiBarPlotCase::baselineFromDialog()
{
    TestMultiBarPlot plot;
    plot.setBarChartBaseLine(1e-06);
    PlotSettingsDialog dialog(&plot);
    plot.loadToPlotSettingDialog(dialog);
    QCOMPARE(dialog.barChartBaseline(), 1e-06);

    QSignalSpy spy(&plot, &MultiBarPlot::multiBarChartBaseLineChanged);
    // The dialog still holds the value loaded from the plot, so saving it back sends no signal.
    plot.saveFromPlotSettingDialog(dialog);
    QCOMPARE(spy.size(), 0);
    plot.setBarChartBaseLineMax(1.0);
    // The dialog's range is widened so that it can take 5.0, far above the plot's maximum of 1e-05
    // at the time of saving. The plot then keeps 1e-06 and sends its signal once, carrying the
    // kept value and not the 5.0.
    dialog.setBarChartBaselineRange(-10.0, 10.0);
    dialog.setBarChartBaseline(5.0);
    plot.setBarChartBaseLineMax(1e-05);
    plot.saveFromPlotSettingDialog(dialog);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 1e-06);
    QCOMPARE(plot.barChartBaseline(), 1e-06);
}

void TestMultiBarPlotCase::shiftMarkers_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("target");
    QTest::newRow("left") << 3.0 << int(VoidPlot::ShiftLeft) << 2.0;
    QTest::newRow("right") << 3.0 << int(VoidPlot::ShiftRight) << 4.0;
    QTest::newRow("first") << 3.0 << int(VoidPlot::ShiftFirst) << 1.0;
    QTest::newRow("last") << 3.0 << int(VoidPlot::ShiftLast) << 5.0;
    // Never shown: pixel 1, so the group nearest to the left edge.
    QTest::newRow("never shown") << 0.0 << int(VoidPlot::ShiftRight) << 1.0;
}

void TestMultiBarPlotCase::shiftMarkers()
{
    QFETCH(double, start);
    QFETCH(int, direction);
    Fixture f;
    auto samples = groups({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    f.plot.updateMultiBarChart(&samples, Colors, Titles);
    // Groups start at x = 1, so the group at x sits at index x - 1: a start of 3.0 shows
    // samples.at(2). A start of 0 leaves the marker unshown.
    if (start > 0)
        f.plot.displayMarkers(0, samples.at(int(start) - 1));
    f.plot.shiftMarkers(VoidPlot::ShiftDirection(direction));
    QTEST(f.plot.seriesMarkers().first()->xValue(), "target");
}

// Three bars per group beside a legend of the bar titles; with
// SCANPLOT_SHOTS set, saved as a picture.
void TestMultiBarPlotCase::screenshot()
{
    TestMultiBarPlot plot;
    plot.resize(700, 400);
    plot.setAxisTitle(QwtAxis::XBottom, QStringLiteral("Gas"));
    // Groups stand at 1 to 5; half a unit at either end keeps the outer bars inside the canvas.
    plot.setAxisScale(QwtAxis::XBottom, 0.5, 5.5);
    plot.setAxisScale(QwtAxis::YLeft, 0.0, 10.0);
    // Qwt leaves a multi-bar chart out of the legend until asked.
    plot.barChart()->setItemAttribute(QwtPlotItem::Legend, true);
    plot.enableLegend(QwtPlot::RightLegend);
    auto samples = groups({{3, 5, 2}, {6, 4, 1}, {2, 7, 5}, {8, 3, 6}, {4, 6, 9}});
    plot.updateMultiBarChart(&samples, Colors,
                             {QwtText("Nitrogen"), QwtText("Oxygen"), QwtText("Argon")});
    plot.updateLegend(); // new bar titles do not reach the legend by themselves
    plot.show();
    plot.replot();
    plot.displayMarkers(0, samples.at(2));
    plot.replot();
    QCOMPARE(plot.label(),
             QStringLiteral("Gas: 3<br><font color=\"#ff0000\">&#9632; </font>Nitrogen: "
                            "2.0000<br><font color=\"#00ff00\">&#9632; </font>Oxygen: "
                            "7.0000<br><font color=\"#0000ff\">&#9632; </font>Argon: "
                            "5.0000"));
    // Without the variable the test ends after the label check. The directory must already exist,
    // as saving does not create it and a failed save fails the test.
    const QString shots = qEnvironmentVariable("SCANPLOT_SHOTS");
    if (!shots.isEmpty())
        QVERIFY(plot.grab().save(shots + QStringLiteral("/grouped-bars.png")));
}

QTEST_MAIN(TestMultiBarPlotCase)
#include "tst_multibarplot.moc"
