/*
 * Runs a two-cycle analog step through the run engine against the simulator and checks that the
 * plot ends up with a full scan, the previous scan beneath it and labels on the expected gases.
 * ScanDataManager turns the session's data into step data, and driveAsTheDock passes it on to the
 * plot in batches. The drive and the spy must be connected before the run starts, and the checks
 * wait for its end.
 */
#include "common/ScanPlotFixtures.h"

#include "common/EcholabSession.h"
#include "common/SimulatorProcess.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"

#include "PeakLabel.h"

#include <QSignalSpy>
#include <QtTest>

// An analog step of the run engine against the simulator program, drawn
// the way the step's dock drives the plot.
class TestAnalogPlotEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liveScanIsDrawnWithPeakLabels();
};

void TestAnalogPlotEndToEnd::liveScanIsDrawnWithPeakLabels()
{
    START_ECHOLAB_OR_SKIP(echolab);
    EcholabSession session;
    QVERIFY(session.connected());
    ConfigurationManager &manager = *session.manager;
    QWidget &window = session.window;

    setRunSteps(manager, {spectrumStepCfg(1, 1, 100, 10)}, 2);

    ScanDataManager data(&session.proxy, &manager, nullptr);
    // The step data is made from the configurations, so this has to come before stepData(0) is
    // asked for.
    data.onCfgsUpdated();
    auto *step = qobject_cast<SpectrumStepData *>(data.stepData(0));
    QVERIFY(step);

    StandInHost host;
    host.gases = runGases();
    AnalogPlot plot(step, &window);
    plot.resize(900, 600);
    plot.setPeakLabelVisible(true);
    window.resize(900, 600);
    window.show();

    int batches = 0;
    driveAsTheDock(data, plot, batches);
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    manager.run();
    // Runs the event loop for up to two minutes, which lets the data arrive while the test waits.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    // A last update, so that the checks do not depend on whether the final batch was drawn before
    // the run ended.
    plot.updateData();

    // Masses 1 to 100 at 10 points per AMU give 99 * 10 + 1 = 991 points, and index 990 is mass
    // 100.
    QCOMPARE(step->pointsPerScan(), 991);
    QVERIFY(batches >= 2);
    QCOMPARE(plot.intensityCurve()->dataSize(), size_t(991));
    QCOMPARE(plot.intensityCurve()->sample(990).x(), 100.0);
    QCOMPARE(plot.intensityCurve()->sample(990).y(), step->shownScan()->values.at(990));
    // The first complete scan lies under the second.
    QCOMPARE(plot.previousCurve()->xSampleCount(), 991);

    QStringList labels;
    for (const PeakLabel *label : plot.peakLabels())
        labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("N2")) && labels.contains(QStringLiteral("H2O")),
             qPrintable(labels.join(QLatin1Char(','))));
    // A label may sit up to 0.3 AMU from its gas mass, which is three points at this resolution.
    for (const PeakLabel *label : plot.peakLabels())
        QVERIFY(qAbs(label->xValue() - label->userData(0).toInt()) <= 0.3);

    const QString shots = qEnvironmentVariable("SCANPLOT_SHOTS");
    // Pictures are written just when the variable names a folder. A failed save then fails the
    // test.
    if (!shots.isEmpty()) {
        plot.replot();
        QVERIFY(plot.grab().save(shots + QStringLiteral("/analog-linear.png")));
        plot.setLogScale(true);
        plot.replot();
        QVERIFY(plot.grab().save(shots + QStringLiteral("/analog-log.png")));
    }
}

QTEST_MAIN(TestAnalogPlotEndToEnd)
#include "tst_analogplotendtoend.moc"
