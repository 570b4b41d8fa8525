/*
 * Checks the bar chart version of the scan plot: which bars come from which scan, how markers move
 * between them, the baseline on linear and logarithmic axes, labels and exports. Scans are ramps
 * at one point per AMU, so a bar's value gives away both its mass and its scan. The Scanning state
 * feeds a complete scan and then a second one of chosen length, in the order the plot needs to
 * keep the first as the previous scan. Markers are placed through pixels as well as plot
 * coordinates, so that state also shows the plot.
 */
#include "common/ScanPlotFixtures.h"

#include "foundation/Prompts.h"
#include "scanplots/HistogramPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/ScanPlotTables.h"

#include "DialogHooks.h"
#include "PeakLabel.h"

#include <QDir>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

#include <cmath>

// Reaches the operations the keys, the mouse and the log-scale action drive.
class OpenHistogramPlot : public HistogramPlot
{
public:
    using HistogramPlot::displayMarkers;
    using HistogramPlot::HistogramPlot;
    using HistogramPlot::shiftMarkers;
    using HistogramPlot::toggleLogScale;
    // Needs a series marker to exist, since value(0) gives null for an empty container; call
    // displayMarkers first.
    QPointF markerValue() const { return m_seriesMarkers.value(0)->value(); }
};

namespace {

// At one point per AMU the number of bars is stop - start + 1, and bar i stands at mass start + i:
// 100 bars for 1-100.
std::unique_ptr<MassRangeCfg> histogramCfg(int start, int stop)
{
    auto cfg = std::make_unique<MassRangeCfg>(2, nullptr);
    cfg->setStartMass(start);
    cfg->setStopMass(stop);
    cfg->setPointsPerAmu(1);
    return cfg;
}

// A 1-100 AMU histogram step: one complete scan (values 1 ... 100), then a
// scan that has measured 30 bars (values 5000 ...).
struct Scanning
{
    // The argument is the number of bars the second scan has measured, out of 100. With 30, masses
    // 1 to 30 show 5000 to 5029 and masses 31 to 100 keep the first scan's 31 to 100.
    explicit Scanning(int measured = 30)
        : cfg(histogramCfg(1, 100))
        , step(0, cfg.get(), nullptr)
        , plot(&step)
    {
        plot.resize(800, 500);
        plot.show();
        runCycle(step, rampScan(100, 1.0f), 1000);
        plot.initializeData();
        plot.updateData();
        step.onStepStarted();
        step.onScanStarted(5000);
        plot.reset(false);
        plot.initializeData();
        const ICVector partial = rampScan(measured, 5000.0f);
        step.appendNewPoints(&partial);
        plot.updateData();
    }
    // Turns a mass into the nearest whole pixel, as a mouse position would be. The plot is 800
    // pixels wide for 99 AMU, so a bar spans several pixels and the rounding does not reach the
    // next one.
    int pixelOf(double x) const { return int(std::lround(plot.transform(QwtPlot::xBottom, x))); }

    std::unique_ptr<MassRangeCfg> cfg;
    SpectrumStepData step;
    OpenHistogramPlot plot;
};

} // namespace

class TestHistogramPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function. The C locale keeps number texts the same on
    // machines with other regional settings.
    void init() { QLocale::setDefault(QLocale::c()); }
    void identity();
    void scanInProgress();
    void fullScaleWithoutMargin();
    void logScaleBaseline_data();
    void logScaleBaseline();
    void peakLabelsAtExactMasses();
    void leftFromThePreviousPartReachesTheLastBar();
    void markerReadsTheNearestBar();
    void exports();
};

void TestHistogramPlot::identity()
{
    auto cfg = histogramCfg(1, 100);
    SpectrumStepData step(0, cfg.get(), nullptr);
    HistogramPlot plot(&step);
    QCOMPARE(plot.rtti(), 300);
    QCOMPARE(plot.plotName(), QStringLiteral("Histogram"));
    QCOMPARE(plot.title().text(), QStringLiteral("Histogram Scan"));
    // The tolerance of QCOMPARE is relative, so a baseline of 1e-18 is really told apart from
    // zero.
    QCOMPARE(plot.barChartBaseline(), 1e-18);
    QCOMPARE(plot.defaultBarChartBaseLine(), 1e-18);
    QCOMPARE(plot.barChartBaseLineMin(), -1e-05);
    QCOMPARE(plot.intensityChart()->title().text(), QStringLiteral("Intensity"));
    QCOMPARE(plot.previousChart()->title().text(), QStringLiteral("Previous Intensity"));
    QCOMPARE(plot.intensityChart()->baseline(), 1e-18);
    QVERIFY(plot.findChild<QAction *>(QStringLiteral("massTableAct")));
    QCOMPARE(plot.findChild<QAction *>(QStringLiteral("peakLabelAct"))->text(),
             QStringLiteral("Label Common Gases"));
}

void TestHistogramPlot::scanInProgress()
{
    Scanning s;
    const PlotDataBarChart *now = s.plot.intensityChart();
    const PlotDataBarChart *before = s.plot.previousChart();
    QCOMPARE(now->dataSize(), size_t(30));
    QCOMPARE(now->sample(0), QPointF(1.0, 5000.0));
    QCOMPARE(now->sample(29), QPointF(30.0, 5029.0));
    // Unlike the analog curves, the two charts share no bar: 30 measured and 70 previous make up
    // the 100. A shared mass would draw one bar over the other.
    QCOMPARE(before->dataSize(), size_t(70));
    QCOMPARE(before->sample(0), QPointF(31.0, 31.0));
    QCOMPARE(before->sample(69), QPointF(100.0, 100.0));
    s.plot.updateAxes();
    // The axis covers the configured masses although the scan has got no further than mass 30.
    QCOMPARE(s.plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), 1.0);
    QCOMPARE(s.plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), 100.0);
}

void TestHistogramPlot::fullScaleWithoutMargin()
{
    // Without a step there is no mass range to read, and full scale falls back to 1 to 100.
    HistogramPlot bare(nullptr);
    bare.zoomFullScale();
    QCOMPARE(bare.axisScaleDiv(QwtPlot::xBottom).lowerBound(), 1.0);
    QCOMPARE(bare.axisScaleDiv(QwtPlot::xBottom).upperBound(), 100.0);

    auto cfg = histogramCfg(10, 40);
    SpectrumStepData step(0, cfg.get(), nullptr);
    HistogramPlot plot(&step);
    // A narrower range is requested first, so full scale has to replace it with the step's own 10
    // to 40.
    plot.setAxisScale(QwtPlot::xBottom, 20.0, 30.0);
    plot.zoomFullScale();
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), 10.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), 40.0);
}

void TestHistogramPlot::logScaleBaseline_data()
{
    QTest::addColumn<double>("baseline");
    QTest::addColumn<double>("onLog");
    QTest::newRow("1e-18 stays") << 1e-18 << 1e-18;
    // A logarithmic axis cannot show zero or less, so such baselines are raised to the minimum of
    // 1e-100. The value 1e-18 is above that minimum and is kept.
    QTest::newRow("0 raised") << 0.0 << 1e-100;
    QTest::newRow("negative raised") << -1e-06 << 1e-100;
}

void TestHistogramPlot::logScaleBaseline()
{
    QFETCH(double, baseline);
    Scanning s;
    // Set while the axis is still linear, where the minimum is -1e-05; that is why 0 and -1e-06
    // are accepted here and get raised by the switch.
    s.plot.setBarChartBaseLine(baseline);
    s.plot.toggleLogScale(true);
    QTEST(s.plot.barChartBaseline(), "onLog");
    QTEST(s.plot.intensityChart()->baseline(), "onLog");
    QCOMPARE(s.plot.barChartBaseLineMin(), 1e-100);
    QVERIFY(s.plot.intensityChart()->clampToFloor);
    // While on, a baseline below the minimum is refused.
    s.plot.setBarChartBaseLine(0.0);
    // Refused means that the old value stays. The 1e-18 row shows it: raising the 0 to the minimum
    // would have given 1e-100.
    QTEST(s.plot.barChartBaseline(), "onLog");
    s.plot.toggleLogScale(false);
    QCOMPARE(s.plot.barChartBaseLineMin(), -1e-05);
    QVERIFY(!s.plot.intensityChart()->clampToFloor);
}

void TestHistogramPlot::peakLabelsAtExactMasses()
{
    StandInHost host;
    // Bars exist at whole masses, and a gas is labelled only where its mass meets one exactly. The
    // entry at 28.2 gets no label although there is a bar at 28.
    host.gases = {{18.0, QStringLiteral("H2O")},
                  {28.2, QStringLiteral("near CO")},
                  {44.0, QStringLiteral("CO2")}};
    auto cfg = histogramCfg(1, 50);
    SpectrumStepData step(0, cfg.get(), nullptr);
    HistogramPlot plot(&step);
    plot.setPeakLabelVisible(true);
    runCycle(step, rampScan(50, 1.0f), 1000);
    plot.initializeData();
    plot.updateData();
    QStringList names;
    for (const PeakLabel *label : plot.peakLabels()) {
        names.append(label->text());
        QCOMPARE(label->value().x(), double(label->userData(0).toInt()));
    }
    QCOMPARE(names, QStringList({"H2O", "CO2"}));
    QCOMPARE(plot.peakLabels().at(1)->value(), QPointF(44.0, 44.0));
}

void TestHistogramPlot::leftFromThePreviousPartReachesTheLastBar()
{
    Scanning s;
    // The point is null here, so the pixel decides. Mass 31 is the first bar of the previous scan,
    // and one step left has to land on bar 30 of the current scan.
    s.plot.displayMarkers(s.pixelOf(31.0), QPointF(0.0, 0.0));
    QCOMPARE(s.plot.markerValue(), QPointF(31.0, 31.0));
    s.plot.shiftMarkers(VoidPlot::ShiftLeft);
    QCOMPARE(s.plot.markerValue(), QPointF(30.0, 5029.0));
    s.plot.shiftMarkers(VoidPlot::ShiftLeft);
    QCOMPARE(s.plot.markerValue(), QPointF(29.0, 5028.0));
    // Last first goes to the end of the scan the marker is on, here bar 30, and not straight to
    // mass 100.
    s.plot.shiftMarkers(VoidPlot::ShiftLast);
    QCOMPARE(s.plot.markerValue(), QPointF(30.0, 5029.0));
    // From the last measured bar, Last crosses to the previous scan.
    s.plot.shiftMarkers(VoidPlot::ShiftLast);
    QCOMPARE(s.plot.markerValue(), QPointF(100.0, 100.0));
    // First works the same way in reverse: from 100 to the start of the previous scan at 31, then
    // across the cut to bar 30, the nearest measured one, not to mass 1.
    s.plot.shiftMarkers(VoidPlot::ShiftFirst);
    QCOMPARE(s.plot.markerValue(), QPointF(31.0, 31.0));
    s.plot.shiftMarkers(VoidPlot::ShiftFirst);
    QCOMPARE(s.plot.markerValue(), QPointF(30.0, 5029.0));
}

void TestHistogramPlot::markerReadsTheNearestBar()
{
    Scanning s;
    s.plot.displayMarkers(s.pixelOf(12.3), QPointF(0.0, 0.0));
    // Mass 12.3 snaps to 12, whose value is 5000 + 11 = 5011.
    QCOMPARE(s.plot.markerValue(), QPointF(12.0, 5011.0));
    // A given point also reads the nearest bar.
    s.plot.displayMarkers(0, QPointF(49.6, 1.0));
    QCOMPARE(s.plot.markerValue(), QPointF(50.0, 50.0));
}

void TestHistogramPlot::exports()
{
    // The second scan has its 100 bars, but no end of scan is signalled, so it counts as the
    // current scan and not as a stored one. The first export therefore writes a single file, with
    // the values of the first scan.
    Scanning s(100);
    QTemporaryDir dir;
    Prompts::setFolderDialog(
        [&](QWidget *, const QString &, const QString &) { return dir.path(); });
    s.plot.findChild<QAction *>(QStringLiteral("allTextDataToFileAct"))->trigger();
    Prompts::setFolderDialog({});
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 1); // the one stored scan
    QVERIFY(files.at(0).startsWith(QStringLiteral("Histogram-")));
    QFile stored(dir.filePath(files.at(0)));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(stored.readAll()).contains(spectrumTextRow(1.0, 1.0)));

    // The current scan's table writes whole masses.
    s.plot.saveScanToFolder(dir.path(), true);
    const QStringList saved
        = QDir(dir.path()).entryList({QStringLiteral("Histogram-1-*")}, QDir::Files);
    // The pattern must match just the new file, so the stored scan's file may not begin with
    // "Histogram-1-".
    QCOMPARE(saved.size(), 1);
    QFile current(dir.filePath(saved.at(0)));
    QVERIFY(current.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(current.readAll());
    QVERIFY(text.contains(QStringLiteral("Histogram Scan Data")));
    QVERIFY(text.contains(spectrumTextRow(1.0, 5000.0, 0)));
    // Checks the expected row itself: with no decimals the mass "1," takes 2 of the column's 25
    // characters, after 23 spaces.
    QVERIFY(spectrumTextRow(1.0, 5000.0, 0).startsWith(QString(23, QLatin1Char(' ')) + "1,"));
}

QTEST_MAIN(TestHistogramPlot)
#include "tst_histogramplot.moc"
