/*
 * Builds a fresh analysis plot in each test, feeds it a scan through showScanAsCurve or
 * showScanAsBars and computed gas bars through updateMultiBarChart, then reads titles, stacking
 * order, labels, markers and export lines back. Tests that need a step wrap a locally owned
 * configuration in a SpectrumStepData and hand its address to the plot, so configuration, step and
 * plot are declared in that order and destroyed in reverse. Where a StandInHost appears, it is
 * created before the plot and supplies gas names or preferences. The tests share no plot, but a
 * default locale set by one stays set for the next.
 */
#include "AnalysisPlot.h"

#include "common/ScanPlotFixtures.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Preferences.h"
#include "scan/ViewConfig.h"
#include "scanplots/PlotDataBuffer.h"

#include "PeakLabel.h"
#include "ScaleEngines.h"

#include <QSignalSpy>
#include <QtTest>

#include <qwt_plot_marker.h>
#include <qwt_plot_multi_barchart.h>

#include <memory>

namespace {

// The caller owns the configuration. SpectrumStepData is given the bare pointer from get(), so the
// returned unique_ptr has to stay in scope as long as the step and the plot built on it.
std::unique_ptr<MassRangeCfg> histogramCfg(int start, int stop)
{
    auto cfg = std::make_unique<MassRangeCfg>(2, nullptr);
    cfg->setStartMass(start);
    cfg->setStopMass(stop);
    return cfg;
}

// An analog scan of 10 points per AMU from mass 1 with one peak of height
// top at the given sample index.
void peakScan(QList<double> &x, QList<double> &y, int count, int peakIndex, double top)
{
    x.clear();
    y.clear();
    for (int i = 0; i < count; ++i) {
        // Mass m sits at index (m - 1) * 10: index 270 gives 1.0 + 270 * 0.1 = 28.0.
        x << 1.0 + i * 0.1;
        // A peakIndex outside 0 to count - 1 yields a flat scan. The baseline is small but not
        // zero, so a reading taken from it can be told from no reading.
        y << (i == peakIndex ? top : 1e-12);
    }
}

// Cells right-aligned in 25 characters, each with its comma; the last comma
// goes.
QString exportRow(const QStringList &cells)
{
    QString line;
    for (const QString &cell : cells)
        line += QStringLiteral("%1").arg(cell + QLatin1Char(','), 25);
    // The cell "0" becomes "0," behind 23 spaces. Dropping the final comma leaves the last cell 24
    // characters wide and the others 25. A cell longer than 24 characters is not cut but widens
    // the line.
    line.chop(1);
    return line;
}

// Opens the marker readout to the test.
class ReadoutPlot : public AnalysisPlot
{
public:
    using AnalysisPlot::AnalysisPlot;
    using AnalysisPlot::displayMarkers;
    // The list is a copy taken at the call, while the pointers in it are the plot's own markers.
    QList<QwtPlotMarker *> seriesMarkers() const { return m_seriesMarkers; }
};

} // namespace

// Qt Test calls the private slots one by one; a slot whose name ends in _data fills the table for
// its partner, which then runs once per row. The class has no members, so a test can be added or
// moved without regard to the others, except for the default locale, which is process-wide.
class TestAnalysisPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityAndTitles_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("yTitle");
        QTest::newRow("Torr") << 0 << "Intensity (Torr)";
        QTest::newRow("Amps") << 4 << "Ion Current (Amp)";
    }
    void identityAndTitles()
    {
        QFETCH(int, unit);
        QFETCH(QString, yTitle);
        auto cfg = analogCfg(1, 50, 10);
        SpectrumStepData step(0, cfg.get(), nullptr);
        // The unit goes in before the plot is built, because the axis title is compared without
        // any later update: the constructor itself has to take it from the step.
        step.setDataUnit(unit);
        AnalysisPlot plot(&step);
        QCOMPARE(plot.rtti(), 600);
        QCOMPARE(plot.plotName(), QStringLiteral("Analysis"));
        QCOMPARE(plot.title().text(), QStringLiteral("Analysis Plot"));
        QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Mass (AMU)"));
        QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), yTitle);
        QCOMPARE(plot.barChart()->style(), QwtPlotMultiBarChart::Stacked);
    }

    void titleByScanNumber_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        QTest::newRow("3") << 3 << "Analysis Plot (Scan 3)";
        QTest::newRow("1234") << 1234 << "Analysis Plot (Scan 1,234)";
        // Zero and negative numbers drop the suffix from the title, yet scanNumber() still returns
        // them as they were set.
        QTest::newRow("0") << 0 << "Analysis Plot";
        QTest::newRow("-1") << -1 << "Analysis Plot";
    }
    void titleByScanNumber()
    {
        QFETCH(int, number);
        QFETCH(QString, title);
        // The comma in "Scan 1,234" is the English group separator, so the result would otherwise
        // depend on the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English));
        AnalysisPlot plot(nullptr);
        plot.setScanNumber(number);
        QCOMPARE(plot.title().text(), title);
        QCOMPARE(plot.scanNumber(), number);
        // clear() must take back both halves of the state, the suffix in the title and the number,
        // which returns to -1.
        plot.clear();
        QCOMPARE(plot.title().text(), QStringLiteral("Analysis Plot"));
        QCOMPARE(plot.scanNumber(), -1);
    }

    void frontViewOrder()
    {
        AnalysisPlot plot(nullptr);
        QSignalSpy spy(&plot, &AnalysisPlot::dataFrontViewOptionChanged);
        // Without any option set, the scan curve and the scan bars both lie above the computed bar
        // chart, since Qwt draws items with a higher z later.
        QVERIFY(plot.scanCurve()->z() > plot.barChart()->z());
        QVERIFY(plot.scanBars()->z() > plot.barChart()->z());
        // A value other than 0 and 1 is ignored and not announced.
        plot.setDataFrontViewOption(2);
        QCOMPARE(spy.size(), 0);
        const double zc = plot.scanCurve()->z();
        // The scan is in front already, so the curve's z must not move, but the choice is still
        // announced. Listeners therefore get a signal for a repeated 0 as well.
        plot.setDataFrontViewOption(0);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(plot.scanCurve()->z(), zc);
        plot.setDataFrontViewOption(1);
        QVERIFY(plot.barChart()->z() > plot.scanCurve()->z());
        QVERIFY(plot.barChart()->z() > plot.scanBars()->z());
        QCOMPARE(spy.at(1).at(0).toInt(), 1);
        plot.setDataFrontViewOption(0);
        QVERIFY(plot.scanCurve()->z() > plot.barChart()->z());
    }

    void ctrlKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("step");
        QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << -1;
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << 1;
        // Home and End use the same signal as the arrows, with extreme steps of -2^30 and 2^30 -
        // 1. Adding either to a scan number from 0 to 2^30 still fits in a 32-bit int.
        QTest::newRow("home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << -1073741824;
        QTest::newRow("end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 1073741823;
        // A step of 0 in this table means that no signal is expected.
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier) << 0;
        // Control has to be the sole modifier: with Shift added, the same arrow key asks for no
        // scan.
        QTest::newRow("ctrl+shift+left")
            << int(Qt::Key_Left) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0;
    }
    void ctrlKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, step);
        AnalysisPlot plot(nullptr);
        QSignalSpy spy(&plot, &AnalysisPlot::nextScanRequested);
        QTest::keyClick(&plot, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.size(), step ? 1 : 0);
        if (step)
            QCOMPARE(spy.at(0).at(0).toInt(), step);
    }

    void logLowerBoundByDetector_data()
    {
        QTest::addColumn<int>("detector");
        QTest::addColumn<double>("lower");
        QTest::newRow("Faraday cup") << 0 << 1e-11;
        QTest::newRow("CEM") << 1 << 1e-13;
        QTest::newRow("unknown detector") << 2 << 0.0;
    }
    void logLowerBoundByDetector()
    {
        QFETCH(int, detector);
        QFETCH(double, lower);
        StandInHost host;
        Preferences prefs(nullptr);
        // The reset comes before the two bounds are set, so that it cannot undo them and stored
        // preferences have no influence on the test.
        prefs.plot.reset();
        prefs.plot.yLeft.lowerYFc = 1e-11;
        prefs.plot.yLeft.lowerYCem = 1e-13;
        host.prefs = &prefs;
        auto cfg = analogCfg(1, 10, 10);
        cfg->setDetector(detector);
        SpectrumStepData step(0, cfg.get(), nullptr);
        AnalysisPlot plot(&step);
        plot.setAxisLogScaleEngine(QwtPlot::yLeft);
        // The cast gives null unless the axis really carries the bounded engine, whose floor is
        // chosen by the detector: 0 takes lowerYFc, 1 takes lowerYCem and anything else gets 0.0.
        const auto *engine
            = dynamic_cast<const BoundLogScaleEngine *>(plot.axisScaleEngine(QwtPlot::yLeft));
        QVERIFY(engine);
        QCOMPARE(engine->floor(), lower);
        // A second request must leave the engine in place. Qwt deletes the old engine when a new
        // one is set, so pointers held elsewhere would go stale.
        plot.setAxisLogScaleEngine(QwtPlot::yLeft);
        QCOMPARE(plot.axisScaleEngine(QwtPlot::yLeft), engine);
    }

    // The peak three samples off the centre is found with 10 points per
    // AMU, but not four; one point per AMU looks at the centre only.
    void labelsInThePeakWindow_data()
    {
        QTest::addColumn<int>("ppa");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("onPeak");
        QTest::newRow("10 per AMU, 3 off") << 10 << 3 << true;
        QTest::newRow("10 per AMU, 4 off") << 10 << 4 << false;
        QTest::newRow("1 per AMU, centre") << 1 << 0 << true;
    }
    void labelsInThePeakWindow()
    {
        QFETCH(int, ppa);
        QFETCH(int, offset);
        QFETCH(bool, onPeak);
        StandInHost host;
        // With one known gas in the mass range, exactly one label can be expected.
        host.gases.insert(28.0, QStringLiteral("N2 or CO"));
        auto cfg = analogCfg(1, 50, ppa);
        SpectrumStepData step(0, cfg.get(), nullptr);
        AnalysisPlot plot(&step);
        plot.setPeakLabelVisible(true);
        QList<double> x;
        QList<double> y;
        const double spacing = 1.0 / ppa;
        for (int i = 0; i < 50 * ppa; ++i) {
            x << 1.0 + i * spacing;
            y << 1e-12;
        }
        // With 10 points per AMU the centre is index 270, mass 28.0; an offset of 3 puts the peak
        // at 28.3 and one of 4 at 28.4. With one point per AMU the centre is index 27, again mass
        // 28.
        const int centre = 27 * ppa;
        y[centre + offset] = 5e-9;
        plot.showScanAsCurve(&x, &y);
        QCOMPARE(plot.peakLabels().size(), 1);
        const PeakLabel *label = plot.peakLabels().first();
        QCOMPARE(label->text(), QStringLiteral("N2 or CO"));
        QCOMPARE(label->userData(0).toInt(), 28);
        // The label is there in either case; its height tells whether the peak was found. Outside
        // the window it stays at the baseline of 1e-12. Exact comparison works because the height
        // is a sample passed through unchanged.
        QCOMPARE(label->yValue() == 5e-9, onPeak);

        // The next scan replaces the label instead of adding one.
        plot.showScanAsCurve(&x, &y);
        QCOMPARE(plot.peakLabels().size(), 1);
        plot.togglePeakLabels(false);
        QVERIFY(plot.peakLabels().isEmpty());
    }

    // The readout takes the highest scan sample within the window around
    // the marker's mass, the same window the labels use.
    void readoutInThePeakWindow_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("onPeak");
        QTest::newRow("3 off") << 3 << true;
        QTest::newRow("4 off") << 4 << false;
    }
    void readoutInThePeakWindow()
    {
        QFETCH(int, offset);
        QFETCH(bool, onPeak);
        QLocale::setDefault(QLocale(QLocale::English));
        auto cfg = analogCfg(1, 50, 10);
        SpectrumStepData step(0, cfg.get(), nullptr);
        ReadoutPlot plot(&step);
        // The pixel position worked out below depends on the canvas size, so the plot gets a fixed
        // size and has to be on screen first.
        plot.resize(800, 500);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QList<QwtSetSample> bars;
        for (int m = 1; m <= 50; ++m)
            bars << QwtSetSample(m, {1e-10});
        plot.updateMultiBarChart(&bars, {Qt::red}, {QwtText(QStringLiteral("N2"))});
        plot.setMassRange(1, 50);
        QList<double> x;
        QList<double> y;
        // The 491 samples end at 1.0 + 490 * 0.1 = 50.0, the upper end of the mass range.
        peakScan(x, y, 491, 270 + offset, 5e-9);
        plot.showScanAsCurve(&x, &y);
        // transform() uses the current axis scales; replotting first brings them up to the new
        // mass range.
        plot.replot();
        // Truncation can put the pixel slightly left of mass 28. The marker must still report
        // exactly 28.0, the mass of the bar sample at index 27.
        const int pixel = int(plot.transform(QwtPlot::xBottom, 28.0));
        plot.displayMarkers(pixel, bars.at(27));
        QVERIFY(!plot.seriesMarkers().isEmpty());
        QCOMPARE(plot.seriesMarkers().first()->xValue(), 28.0);
        QVERIFY(plot.scanMarker()->isVisible());
        QCOMPARE(plot.scanMarker()->yValue() == 5e-9, onPeak);
        const QString label = plot.seriesMarkers().first()->label().text();
        QVERIFY2(label.contains(onPeak ? "Scan Signal: 5.00e-09" : "Scan Signal: 1.00e-12"),
                 qPrintable(label));
    }

    void noLabelsBelowOnePointPerAmu()
    {
        StandInHost host;
        // Mass 1 is among the samples and has a name, so the missing label can come only from the
        // 0 points per AMU.
        host.gases.insert(1.0, QStringLiteral("H"));
        auto cfg = analogCfg(1, 50, 0);
        SpectrumStepData step(0, cfg.get(), nullptr);
        AnalysisPlot plot(&step);
        plot.setPeakLabelVisible(true);
        QList<double> x {1.0, 2.0, 3.0};
        QList<double> y {1e-9, 2e-9, 1e-9};
        plot.showScanAsCurve(&x, &y);
        QVERIFY(plot.peakLabels().isEmpty());
        QCOMPARE(plot.peakHalfWidth(), 0);
    }

    void histogramLabelsAndNoLabelsWhenOff()
    {
        StandInHost host;
        host.gases.insert(28.0, QStringLiteral("N2 or CO"));
        host.gases.insert(32.0, QStringLiteral("O2"));
        auto cfg = histogramCfg(1, 50);
        SpectrumStepData step(0, cfg.get(), nullptr);
        AnalysisPlot plot(&step);
        QList<double> x;
        QList<double> y;
        for (int m = 1; m <= 50; ++m) {
            x << m;
            y << 1e-10;
        }
        plot.showScanAsBars(&x, &y);
        // Showing a scan while labels are off creates none; switching them on afterwards labels
        // the scan already shown, without a new one.
        QVERIFY(plot.peakLabels().isEmpty());
        plot.togglePeakLabels(true);
        QCOMPARE(plot.peakLabels().size(), 2);
        host.gases.remove(32.0);
        // The removal alone tells the plot nothing. The signal makes it rebuild its labels from
        // the host's gases, which leaves the one at mass 28.
        Q_EMIT host.commonGasesUpdated();
        QCOMPARE(plot.peakLabels().size(), 1);
    }

    void viewCfgAppliedQuietly()
    {
        AnalysisPlot plot(nullptr);
        // The number is set before the configuration is applied, so the saved title has to pick up
        // the suffix for scan 7 on its own.
        plot.setScanNumber(7);
        AnalysisPlotViewCfg cfg;
        QwtText savedTitle = plot.title();
        savedTitle.setText(QStringLiteral("Gas <mix>"));
        cfg.setPlotTitle(savedTitle);
        cfg.setPenWidth(5);
        cfg.setChartColor(QColor(10, 20, 30));
        cfg.setFrontViewOption(1);
        // The spies are in place before applyViewCfg, which must change the values without sending
        // the signals that a single setter would send.
        QSignalSpy front(&plot, &AnalysisPlot::dataFrontViewOptionChanged);
        QSignalSpy pen(&plot, &AnalysisPlot::penWidthChanged);
        QSignalSpy color(&plot, &VoidPlot::chartColorChanged);
        plot.applyViewCfg(cfg);
        QCOMPARE(front.size(), 0);
        QCOMPARE(pen.size(), 0);
        QCOMPARE(color.size(), 0);
        QCOMPARE(plot.dataFrontViewOption(), 1);
        QCOMPARE(plot.penWidth(), 5);
        QCOMPARE(plot.title().text(), QStringLiteral("Gas <mix> (Scan 7)"));
        // The suffix is kept apart from the base title: 8 replaces 7 instead of being appended to
        // "Gas <mix> (Scan 7)".
        plot.setScanNumber(8);
        QCOMPARE(plot.title().text(), QStringLiteral("Gas <mix> (Scan 8)"));
    }

    void exportBlocks()
    {
        auto cfg = analogCfg(1, 100, 1);
        SpectrumStepData step(0, cfg.get(), nullptr);
        AnalysisPlot plot(&step);
        plot.setMassRange(1, 100);
        // Mass 101 lies above the range set to 1 to 100, so its sample must not reach the export.
        QList<QwtSetSample> samples {QwtSetSample(28, {0.0, 2.5e-9}),
                                     QwtSetSample(100, {1e-13, 0.0}),
                                     QwtSetSample(101, {1.0, 1.0})};
        plot.updateMultiBarChart(&samples, {Qt::red, Qt::blue},
                                 {QwtText(QStringLiteral("N2")), QwtText(QStringLiteral("O2"))});

        // Computed data without a scan: the unit is empty.
        QStringList lines;
        plot.scanDataLines(lines);
        QVERIFY(lines.isEmpty());
        plot.fragmentsDataLines(lines);
        QCOMPARE(lines.at(0), QStringLiteral("Fragments Data"));
        QCOMPARE(lines.at(3), exportRow({"Mass (AMU)", "N2 ()", "O2 ()"}));
        QCOMPARE(lines.at(4), exportRow({"28.00", "0", "2.5000e-09"}));
        QCOMPARE(lines.at(5), exportRow({"100.00", "1e-13", "0"}));
        // The column heads are at index 3 and the two masses in range at 4 and 5; two more lines
        // close the block, making 8. A row for mass 101 would make 9.
        QCOMPARE(lines.size(), 8);

        QList<double> x {28.0, 29.0};
        QList<double> y {0.0, -3.2e-10};
        plot.showScanAsCurve(&x, &y);
        lines.clear();
        plot.scanDataLines(lines);
        // The last cell is padded to the full 25 characters here, one more than exportRow leaves,
        // so that helper does not fit this block.
        QCOMPARE(lines.at(3),
                 QStringLiteral("%1%2").arg("Mass (AMU),", 25).arg("Intensity (Torr)", 25));
        // A value that is not negative gets a blank where the minus sign would stand, which keeps
        // the digits of both rows in line.
        QCOMPARE(lines.at(4), QStringLiteral("%1%2").arg("28.00,", 25).arg(" 0.0000e+00", 25));
        QCOMPARE(lines.at(5), QStringLiteral("%1%2").arg("29.00,", 25).arg("-3.2000e-10", 25));
        lines.clear();
        plot.fragmentsDataLines(lines);
        QVERIFY(lines.at(3).contains("N2 (Torr),"));

        // Without a parameter set and with a configuration.
        lines.clear();
        plot.textDataHeader(lines);
        QVERIFY(lines.contains(QStringLiteral("RGA ID, N/A")));
        // The step was built with index 0; the header counts from 1.
        QVERIFY(lines.contains(QStringLiteral("Step Number, 1")));
        QVERIFY(lines.contains(QStringLiteral("Points Per AMU, 1")));

        // Counts that differ give no scan block.
        QList<double> shortY {1e-9};
        plot.showScanAsCurve(&x, &shortY);
        lines.clear();
        plot.scanDataLines(lines);
        QVERIFY(lines.isEmpty());
    }

    void headerWithoutConfiguration()
    {
        AnalysisPlot plot(nullptr);
        QStringList lines;
        plot.textDataHeader(lines);
        QVERIFY(lines.contains(QStringLiteral("RGA ID, N/A")));
        // Without a step the header still has its RGA ID line but must not invent a step number.
        for (const QString &line : std::as_const(lines))
            QVERIFY(!line.startsWith(QStringLiteral("Step Number")));
    }
};

QTEST_MAIN(TestAnalysisPlot)
#include "tst_analysisplot.moc"
