/*
 * Runs one spectrum step against the simulator and checks what HistogramPlot shows once the run
 * has ended. The configuration manager starts the run, ScanDataManager gathers the incoming data
 * into the step, and driveAsTheDock() passes it on to the plot. The log scale is switched on
 * before the run, so the bars are built under the log clamp from the first batch. Bars, baseline
 * and peak labels are then read back from the plot.
 */
#include "common/ScanPlotFixtures.h"

#include "common/EcholabSession.h"
#include "common/SimulatorProcess.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scanplots/HistogramPlot.h"
#include "scanplots/PlotDataBuffer.h"

#include "PeakLabel.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>

#include <qwt_scale_engine.h>

// A histogram step of the run engine against the simulator program, drawn
// as bars on a log scale the way the step's dock drives the plot.
class TestHistogramPlotEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liveHistogramIsDrawnOnALogScale();
};

void TestHistogramPlotEndToEnd::liveHistogramIsDrawnOnALogScale()
{
    START_ECHOLAB_OR_SKIP(echolab);
    EcholabSession session;
    QVERIFY(session.connected());
    ConfigurationManager &manager = *session.manager;
    QWidget &window = session.window;

    setRunSteps(manager, {spectrumStepCfg(2, 1, 100, 1)}, 2);

    ScanDataManager data(&session.proxy, &manager, nullptr);
    data.onCfgsUpdated();
    auto *step = qobject_cast<SpectrumStepData *>(data.stepData(0));
    QVERIFY(step);
    QCOMPARE(step->dataMode(), 2);

    StandInHost host;
    host.gases = runGases();
    HistogramPlot plot(step, &window);
    plot.resize(900, 600);
    plot.setPeakLabelVisible(true);
    window.resize(900, 600);
    window.show();
    auto *logAction = plot.findChild<QAction *>(QStringLiteral("logScaleAct"));
    QVERIFY(logAction);
    // Triggering the action found by its object name takes the path of a user's click and not that
    // of a setter.
    logAction->trigger();
    QVERIFY(plot.isLogScale());

    int batches = 0;
    driveAsTheDock(data, plot, batches);
    // The spy must exist before run(), or an early runEnded would be missed; the wait below keeps
    // the event loop turning for up to 120 s.
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    manager.run();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    plot.updateData();

    QCOMPARE(step->pointsPerScan(), 100);
    QVERIFY(batches >= 1);
    const PlotDataBarChart *bars = plot.intensityChart();
    QCOMPARE(bars->dataSize(), size_t(100));
    // Bar i sits at x = i + 1, so the two ends and the count of 100 pin the x range to 1..100.
    QCOMPARE(bars->sample(0).x(), 1.0);
    QCOMPARE(bars->sample(99).x(), 100.0);
    for (size_t i = 0; i < bars->dataSize(); ++i)
        QVERIFY(bars->sample(i).y() >= plot.intensityChart()->floor);
    // Bars on a log axis can't start at 0, which has no logarithm, so they stand on this small
    // positive value.
    QCOMPARE(plot.barChartBaseline(), 1e-18);
    QVERIFY(dynamic_cast<const QwtLogScaleEngine *>(plot.axisScaleEngine(QwtPlot::yLeft)));

    QStringList labels;
    for (const PeakLabel *label : plot.peakLabels()) {
        labels << label->text();
        QCOMPARE(label->xValue(), double(label->userData(0).toInt()));
    }
    QVERIFY2(labels.contains(QStringLiteral("N2")) && labels.contains(QStringLiteral("H2O")),
             qPrintable(labels.join(QLatin1Char(','))));

    // The picture is written only when the environment variable names a folder; a normal run
    // leaves no file.
    const QString shots = qEnvironmentVariable("SCANPLOT_SHOTS");
    if (!shots.isEmpty()) {
        plot.replot();
        QVERIFY(plot.grab().save(shots + QStringLiteral("/histogram-log.png")));
    }
}

QTEST_MAIN(TestHistogramPlotEndToEnd)
#include "tst_histogramplotendtoend.moc"
