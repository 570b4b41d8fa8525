/*
 * Checks the composition plot through its public calls: curves built from a fit's series, the
 * switch between percentages and partial pressures, colours, mouse selection, auto scroll, text
 * export and view settings. A local fixture builds series with predictable numbers and passes
 * their lists to the plot by pointer, so a test can change a list and ask the plot to read it
 * again. A widget with a run flag acts as the plot's parent where the behaviour depends on a run.
 * Tests with pixels or scrolling show that widget first, and dialogs are answered by an installed
 * runner instead of a user.
 */
#include "AnalysisManager.h"
#include "AnalysisRunState.h"
#include "CompvstPlot.h"

#include "common/ScanPlotFixtures.h"

#include "scan/Schedule.h"
#include "scan/ViewConfig.h"
#include "scanplots/PlotDataBuffer.h"

#include "ColorUtility.h"
#include "DialogHooks.h"
#include "PlotDefaults.h"

#include <QDialog>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

#include <memory>

namespace {

// The analysis dock's answer, reduced to a flag.
class RunStateHolder : public QWidget, public AnalysisRunState
{
public:
    // The plot asks this on demand, so a test can flip the flag between two clicks without telling
    // the plot.
    bool isRunInProgress() const override { return running; }
    bool running = false;
};

// Opens the mouse handling to the test.
class ClickablePlot : public CompvstPlot
{
public:
    using CompvstPlot::CompvstPlot;
    using CompvstPlot::editCurveAttributes;
    using CompvstPlot::onMouseLeftClicked;
    QwtPlotMarker *selectionMarker() const { return m_selectionMarker; }
};

// Series of a fit: each with percentages and partial pressures over times.
struct Fit
{
    // Values encode their position: gas g at point i has 10 * (g + 1) + i percent and 1e-9 * (g +
    // 1) + i * 1e-11 of pressure, at time 10 * i. Gas1 at point 2 therefore holds 22 percent at 20
    // s, and a mixed-up gas, list or index shows in the number.
    explicit Fit(int gases, int points)
    {
        for (int g = 0; g < gases; ++g) {
            auto *one = new CompvstSeries;
            one->name = QStringLiteral("Gas%1").arg(g);
            for (int i = 0; i < points; ++i) {
                one->percentages << 10.0 * (g + 1) + i;
                one->partialPressures << 1e-9 * (g + 1) + i * 1e-11;
            }
            series << one;
        }
        for (int i = 0; i < points; ++i)
            times << 10.0 * i;
    }
    // The fit owns its series; the plot only gets the list of pointers.
    ~Fit() { qDeleteAll(series); }

    QList<CompvstSeries *> series;
    // One time list is shared by all series, so a test that adds a time must also add a value to
    // the list being drawn.
    QList<double> times;
};

PlotDataCurve *curveAt(CompvstPlot &plot, int index)
{
    // Gives null for a curve of another type, and the index must be within the list; callers use
    // the result unchecked.
    return dynamic_cast<PlotDataCurve *>(plot.curves().at(index));
}

} // namespace

class TestCompvstPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test, also after a failed one, so a runner installed by one test cannot
    // answer the dialogs of the next.
    void cleanup() { Graphora::setDialogRunner({}); }

    void identityAndTitles()
    {
        auto cfg = analogCfg(1, 50, 10);
        SpectrumStepData step(0, cfg.get(), nullptr);
        CompvstPlot plot(&step);
        QCOMPARE(plot.rtti(), 610);
        QCOMPARE(plot.plotName(), QStringLiteral("Composition"));
        QCOMPARE(plot.title().text(), QStringLiteral("Composition vs. Time"));
        QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Composition (%)"));
        QVERIFY(plot.legend());
    }

    void dataOptionSwapsTheLists()
    {
        auto cfg = analogCfg(1, 50, 10);
        SpectrumStepData step(0, cfg.get(), nullptr);
        CompvstPlot plot(&step);
        Fit fit(2, 3);
        plot.setSeries(fit.series, &fit.times);
        QCOMPARE(plot.curves().size(), 2);
        QSignalSpy spy(&plot, &CompvstPlot::dataOptionChanged);
        // Option 3 is not accepted: no signal is emitted.
        plot.setDataOption(3);
        QCOMPARE(spy.size(), 0);
        plot.setDataOption(1);
        // Repeating the current option is silent too, which is why two calls give one signal.
        plot.setDataOption(1);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Composition (Torr)"));
        PlotDataCurve *second = curveAt(plot, 1);
        // Compares addresses, not contents: the curve must read the series' own list rather than a
        // copy.
        QCOMPARE(second->ySource, &fit.series.at(1)->partialPressures);
        // Gas1 at point 2: 1e-9 * 2 + 2 * 1e-11.
        QCOMPARE(second->yBuffer.at(2), 2e-9 + 2e-11);
        // The attribute holds the address of the list that is not drawn, here the percentages, so
        // that the two lists trade places on a switch.
        QCOMPARE(second->attribute(CompvstPlot::OtherListAttribute).value<const void *>(),
                 static_cast<const void *>(&fit.series.at(1)->percentages));
        plot.setDataOption(0);
        QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Composition (%)"));
        // The curve pointer was taken before switching back, so the swap has to change the
        // existing curves and not rebuild them. The value is 10 * 2 + 2.
        QCOMPARE(second->yBuffer.at(2), 22.0);
        QCOMPARE(spy.size(), 2);
    }

    void colourChain()
    {
        CompvstPlot plot(nullptr);
        Fit fit(3, 2);
        // Set before the series are handed over, since a series' own colour has to win over the
        // automatic one when its curve is made.
        fit.series[2]->attributes.lineColor = QColor(1, 2, 3);
        plot.setSeries(fit.series, &fit.times);
        const QColor first = plot.curves().at(0)->pen().color();
        QCOMPARE(first, PlotDefault::ChartColor);
        // Without a colour of its own, the second curve takes the complement of the first one's
        // colour.
        QCOMPARE(plot.curves().at(1)->pen().color(), ColorUtility::getComplementColor(first));
        QCOMPARE(plot.curves().at(2)->pen().color(), QColor(1, 2, 3));
        // The series is found by name, and its existing curve is recoloured at once.
        plot.setSeriesColor(QStringLiteral("Gas1"), Qt::darkGreen);
        QCOMPARE(plot.curves().at(1)->pen().color(), QColor(Qt::darkGreen));
    }

    void curveAttributesReported()
    {
        ClickablePlot plot(nullptr);
        Fit fit(1, 2);
        plot.setSeries(fit.series, &fit.times);
        QSignalSpy spy(&plot, &CompvstPlot::curveAttributesChanged);
        // The runner's return value stands for the user's button, so no dialog waits for input. A
        // rejected dialog must report nothing.
        Graphora::setDialogRunner([](QDialog *) { return int(QDialog::Rejected); });
        QVERIFY(!plot.editCurveAttributes(plot.curves().first()));
        QCOMPARE(spy.size(), 0);
        Graphora::setDialogRunner([](QDialog *) { return int(QDialog::Accepted); });
        QVERIFY(plot.editCurveAttributes(plot.curves().first()));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Gas0"));
        // The accepted dialog was left unedited, so the reported colour must equal the one the
        // curve already has.
        const auto attrs = spy.at(0).at(1).value<KvbQtPlot::CurveAttributes>();
        QCOMPARE(attrs.lineColor, plot.curves().first()->pen().color());
    }

    void noSelectionDuringARun()
    {
        RunStateHolder holder;
        auto *plot = new ClickablePlot(nullptr, &holder);
        auto *layout = new QVBoxLayout(&holder);
        // Adding the plot to the layout makes the holder its parent, which later deletes it; hence
        // the plain new above.
        layout->addWidget(plot);
        holder.resize(600, 400);
        holder.show();
        // The canvas has its real size only once the window is shown, and the pixel position below
        // depends on it.
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        Fit fit(1, 5);
        plot->setSeries(fit.series, &fit.times);
        // Brings the axis scales up to date with the new data before a time is turned into a
        // pixel.
        plot->replot();
        QSignalSpy selected(plot, &CurvePlot::sampleSelected);
        // Time 20 is the third of 0, 10, 20, 30, 40, so the click must select index 2. The height
        // of 10 pixels is arbitrary, as the expected scan follows from the time alone.
        const QPointF at(plot->transform(QwtPlot::xBottom, 20.0), 10.0);
        QMouseEvent click(QEvent::MouseButtonPress, at, plot->canvas()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);

        holder.running = true;
        QVERIFY(plot->isRunInProgress());
        plot->onMouseLeftClicked(&click);
        QVERIFY(!plot->selectionMarker()->isVisible());
        // Leaves time for a late signal, so that the count of zero is not merely checked too
        // early.
        QTest::qWait(50);
        QCOMPARE(selected.size(), 0);

        holder.running = false;
        plot->onMouseLeftClicked(&click);
        // The selection may be reported after the click handler has returned, so the count is
        // polled for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(selected.size(), 1, 5000);
        QCOMPARE(selected.at(0).at(0).toInt(), 2);
        QVERIFY(plot->selectionMarker()->label().text().startsWith("Selected scan at\r\n"));
    }

    void autoScrollAtNinetyFivePercent()
    {
        RunStateHolder holder;
        auto *plot = new CompvstPlot(nullptr, &holder);
        auto *layout = new QVBoxLayout(&holder);
        layout->addWidget(plot);
        holder.resize(600, 400);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        holder.running = true;
        plot->setAutoScroll(true);
        Fit fit(1, 1);
        plot->setSeries(fit.series, &fit.times);
        // A span of 300 puts the 95 percent mark at 285 while the axis starts at 0.
        plot->setAxisScale(QwtPlot::xBottom, 0, 300);
        plot->updateData();
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.0);
        // Both lists grow in place and updateData() picks the new point up through the stored
        // pointers. At 200 it is still short of 285, so the axis must not move.
        fit.times << 200.0;
        fit.series[0]->percentages << 50.0;
        plot->updateData();
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.0);
        // 290 lies beyond 285, so this point has to scroll the axis.
        fit.times << 290.0;
        fit.series[0]->percentages << 50.0;
        plot->updateData();
        const QwtScaleDiv &div = plot->axisScaleDiv(QwtPlot::xBottom);
        QVERIFY2(div.lowerBound() > 0.0, qPrintable(QString::number(div.lowerBound())));
        // Scrolling shifts the axis and keeps its span.
        QCOMPARE(div.upperBound() - div.lowerBound(), 300.0);
        // The newest point must be back at or before the mark: 290 - 285 means a lower bound of at
        // least 5. The small term absorbs rounding.
        QVERIFY(290.0 <= div.lowerBound() + 0.95 * 300.0 + 1e-9);
    }

    void exportElapsedTime()
    {
        auto cfg = analogCfg(1, 50, 10);
        SpectrumStepData step(0, cfg.get(), nullptr);
        CompvstPlot plot(&step);
        Fit fit(3, 2);
        plot.setSeries(fit.series, &fit.times);
        // A hidden curve is left out of the export, so Gas1 has no column below.
        plot.curves().at(1)->setVisible(false);
        // A shorter curve leaves its cell empty.
        fit.series[0]->percentages.removeLast();
        // Sets the sources again and refreshes the samples, so the curve takes in the shortened
        // list.
        curveAt(plot, 0)->setDataSources(&fit.times, &fit.series[0]->percentages);
        curveAt(plot, 0)->updateSamples();

        const QStringList lines = plot.textDataLines();
        // Builds an expected line: each cell gets a comma, is right-aligned to 25 characters and
        // followed by two spaces. Cutting three characters at the end removes the last cell's
        // comma and spaces.
        const auto row = [](const QStringList &cells) {
            QString line;
            for (const QString &c : cells)
                line += QStringLiteral("%1  ").arg(c + ",", 25);
            return line.left(line.size() - 3);
        };
        QCOMPARE(lines.at(0), QStringLiteral("Composition vs. Time Data"));
        // The rule is as long as the title above it, 25 characters.
        QCOMPARE(lines.at(1), QString(25, '-'));
        QCOMPARE(lines.at(3), row({"Elapsed Time (s)", "Gas0 (%)", "Gas2 (%)"}));
        QCOMPARE(lines.at(4), row({"0.000", "10.00", "30.00"}));
        // Gas0 has no second value, yet its cell keeps its width so that Gas2 with 30 + 1 stays in
        // its own column.
        QCOMPARE(lines.at(5), row({"10.000", "", "31.00"}));
        QCOMPARE(lines.size(), 6);

        plot.setDataOption(1);
        QCOMPARE(plot.textDataLines().at(3),
                 row({"Elapsed Time (s)", "Gas0 (Torr)", "Gas2 (Torr)"}));
        // Pressures are written with an exponent and four decimals, percentages with two fixed
        // decimals.
        QCOMPARE(plot.textDataLines().at(4), row({"0.000", "1.0000e-09", "3.0000e-09"}));
    }

    void exportLocalTime()
    {
        Schedule schedule;
        // Local times are this start plus the elapsed seconds, so a fixed start makes the output
        // predictable.
        schedule.setScanStartTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)));
        auto cfg = analogCfg(1, 50, 10);
        SpectrumStepData step(0, cfg.get(), &schedule);
        CompvstPlot plot(&step);
        plot.setTimeFormat(2);
        Fit fit(1, 2);
        // Chosen between two milliseconds: 1.2345 s must come out as 01.234, not 01.235.
        fit.times[1] = 1.2345;
        plot.setSeries(fit.series, &fit.times);
        const QStringList lines = plot.textDataLines();
        QVERIFY(lines.at(3).contains("Local Time,"));
        // The stamp and its comma take 24 characters, so one leading space is expected.
        QVERIFY(lines.at(4).startsWith(QStringLiteral("%1").arg("2026-05-01 10:00:00.000,", 25)));
        QVERIFY(lines.at(5).startsWith(QStringLiteral("%1").arg("2026-05-01 10:00:01.234,", 25)));
    }

    void viewCfgAppliedQuietly()
    {
        CompvstPlot plot(nullptr);
        CompvstPlotViewCfg cfg;
        cfg.setDataOption(1);
        QSignalSpy spy(&plot, &CompvstPlot::dataOptionChanged);
        // Applying stored settings changes the option without the signal that setDataOption()
        // emits.
        plot.applyViewCfg(cfg);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(plot.dataOption(), 1);
    }
};

QTEST_MAIN(TestCompvstPlot)
#include "tst_compvstplot.moc"
