/*
 * Drives real runs of the run engine against the simulator program on port 818 and checks what the
 * plots make of them. Each test configures the manager, has ScanDataManager build the step data,
 * ties a plot to the manager's signals and then starts the run. During the run, runInitiated
 * resets the plot and pvstDataAvailable feeds it cycle by cycle; the main checks follow once
 * runEnded has arrived. A port that is in use skips a test instead of failing it.
 */
#include "TrendPlotFixtures.h"

#include "common/EcholabSession.h"
#include "common/SimulatorProcess.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scanplots/PlotDataBuffer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

namespace {

// The caller owns the result; both tests delete it right after setCfgs.
MultiMassCfg *massesCfg(int mode, const QList<std::pair<int, QString>> &masses)
{
    auto *cfg = new MultiMassCfg(mode, nullptr);
    for (const auto &[mass, name] : masses) {
        auto *gas = new SingleMassCfg;
        gas->setMass(mass);
        gas->setName(name);
        gas->setScanRate(50.0);
        cfg->addGas(gas);
    }
    return cfg;
}

} // namespace

// Pressure-versus-time and leak-test steps of the run engine against the
// simulator program, drawn the way the step's dock drives the plot.
class TestTrendPlotEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pvstRunIsDrawnPerCycle();
    void leakTestRun();
};

void TestTrendPlotEndToEnd::pvstRunIsDrawnPerCycle()
{
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    // The port can be taken between the check above and the start of the program, so portTaken()
    // is asked again before ready() counts as a failure.
    SimulatorProcess echolab(QStringLiteral(ECHOLAB_PATH));
    if (echolab.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab.ready(), echolab.output().constData());
    EcholabSession session;
    QVERIFY(session.connected());
    ConfigurationManager &manager = *session.manager;

    QList<BaseCfg *> cfgs {massesCfg(
        3, {{2, QStringLiteral("H2")}, {18, QStringLiteral("H2O")}, {28, QStringLiteral("N2")}})};
    manager.setCfgs(cfgs);
    // The list still holds the old addresses after this, so cfgs must not be read again.
    qDeleteAll(cfgs);
    manager.schedule()->t_setInterval(0);
    // A fixed number of cycles makes the run end by itself, which the wait for runEnded relies on.
    manager.schedule()->t_setEnableNCycles(true);
    manager.schedule()->t_setNCycles(6);

    ScanDataManager data(&session.proxy, &manager, nullptr);
    data.onCfgsUpdated();
    auto *step = qobject_cast<PvstStepData *>(data.stepData(0));
    QVERIFY(step);

    TrendHost host;
    host.queryAll();
    host.params = session.proxy.rgaParams();
    Open<PvstPlot> plot(step);
    plot.resize(1000, 640);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QCOMPARE(plot.curves().size(), 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autosave.txt"));
    int cycles = 0;
    int clicksIgnored = 0;
    // Both flags are and-ed in every cycle, so one bad cycle leaves them false. They are checked
    // after the run because a QVERIFY inside the lambda would return from the lambda alone and let
    // the test go on.
    bool newestInView = true;
    bool runningSeen = true;
    // As the dock: the step data were rebuilt for the run, so the plot
    // starts over and the auxiliary curves are asked for again.
    QObject::connect(&data, &ScanDataManager::runInitiated, &plot, [&] {
        plot.reset(true);
        step->requestSsChartAdd(1000, {});
        step->requestSsChartAdd(1100, {});
        plot.setAxisScale(QwtPlot::xBottom, 0.0, 0.5);
        plot.autoSaveStart(path);
    });
    QObject::connect(&data, &ScanDataManager::pvstDataAvailable, &plot, [&](int index) {
        if (index != 0)
            return;
        ++cycles;
        // The new cycle has to be in the plot before its row is saved and the axes are moved.
        plot.updateData();
        plot.autoSaveAppend(path);
        runningSeen = runningSeen && plot.isRunning();
        plot.updateAxes();
        const QwtScaleDiv x = plot.axisScaleDiv(QwtPlot::xBottom);
        const double t = step->times()->last();
        // The newest point must lie in the first 95 % of the time axis, with a little slack for
        // rounding: on the starting axis of 0 to 0.5 the limit is 0.4755.
        newestInView = newestInView && t <= x.lowerBound() + 0.951 * x.range();
        if (cycles == 2) {
            // A click while the run goes on selects nothing.
            const QPoint at(plot.canvas()->width() / 2, plot.canvas()->height() / 2);
            QTest::mouseClick(plot.canvas(), Qt::LeftButton, Qt::NoModifier, at);
            if (!plot.selectionMarker()->isVisible() && plot.selectedCycle() < 0)
                ++clicksIgnored;
        }
    });
    // The spy must exist before run(), or an early end would be missed.
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    manager.run();
    // The macro keeps the event loop turning while it waits, so the two handlers above run in
    // here.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    plot.updateData();

    const int n = step->cycleCount();
    QVERIFY2(n >= 6, qPrintable(QString::number(n)));
    QVERIFY(cycles >= 6);
    QCOMPARE(clicksIgnored, 1);
    QVERIFY(runningSeen);
    QVERIFY(newestInView);
    // A short span at the start, so that the run had to scroll it.
    QVERIFY(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound() > 0.0);
    QCOMPARE(plot.title().text(), QStringLiteral("Pressure vs. Time Scan (%1)").arg(n));
    // By now curves() holds the three masses and total pressure, signal 1000, which is drawn with
    // them; temperature, signal 1100, is among the secondary curves.
    for (QwtPlotCurve *curve : plot.curves())
        QCOMPARE(int(curve->dataSize()), n);
    QCOMPARE(int(plot.secondaryCurves().first()->dataSize()), n);
    QVERIFY(plot.axisEnabled(QwtPlot::yRight));
    QCOMPARE(plot.axisTitle(QwtPlot::yRight).text(), QStringLiteral("Temperature (°C)"));
    auto *n2 = dynamic_cast<PlotDataCurve *>(plot.curves().at(2));
    QCOMPARE(n2->yBuffer, step->massSeries(2)->values);

    // One auto-saved row per cycle after the header.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines
        = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A list search by expression has to match the whole line, hence the wildcards at both ends.
    const qsizetype heading
        = lines.indexOf(QRegularExpression(QStringLiteral(".*Elapsed Time \\(s\\),.*")));
    // This rejects -1 for no match and also asks for at least one line before the heading.
    QVERIFY(heading > 0);
    // With the heading at index 5 and six cycles the file has 12 lines: 12 - 5 - 1 = 6.
    QCOMPARE(lines.size() - heading - 1, cycles);
    QVERIFY(lines.at(heading).contains(QStringLiteral("Total Pressure (Torr),")));

    // Pictures are written when the variable names a folder. Zooming out changes the axes, so this
    // comes after the axis checks.
    const QString shots = qEnvironmentVariable("SCANPLOT_SHOTS");
    if (!shots.isEmpty()) {
        plot.zoomFullScale();
        plot.replot();
        QVERIFY(plot.grab().save(shots + QStringLiteral("/pvst.png")));
    }
}

// The same course with mode 4, which also yields a PvstStepData, one gas and four cycles.
void TestTrendPlotEndToEnd::leakTestRun()
{
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    SimulatorProcess echolab(QStringLiteral(ECHOLAB_PATH));
    if (echolab.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab.ready(), echolab.output().constData());
    EcholabSession session;
    QVERIFY(session.connected());
    ConfigurationManager &manager = *session.manager;

    QList<BaseCfg *> cfgs {massesCfg(4, {{4, QStringLiteral("He")}})};
    manager.setCfgs(cfgs);
    qDeleteAll(cfgs);
    manager.schedule()->t_setInterval(0);
    manager.schedule()->t_setEnableNCycles(true);
    manager.schedule()->t_setNCycles(4);

    ScanDataManager data(&session.proxy, &manager, nullptr);
    data.onCfgsUpdated();
    auto *step = qobject_cast<PvstStepData *>(data.stepData(0));
    QVERIFY(step);
    TrendHost host;
    host.queryAll();
    LeaktestPlot plot(step);
    plot.resize(1000, 640);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // No auxiliary signal has been asked for, so the right axis stays off.
    QVERIFY(!plot.axisEnabled(QwtPlot::yRight));
    QObject::connect(&data, &ScanDataManager::runInitiated, &plot, [&] { plot.reset(true); });
    QObject::connect(&data, &ScanDataManager::pvstDataAvailable, &plot, [&](int index) {
        if (index == 0)
            plot.updateData();
    });
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    manager.run();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    plot.updateData();
    QVERIFY(step->cycleCount() >= 4);
    QCOMPARE(int(plot.curves().first()->dataSize()), step->cycleCount());
    // The configuration sets no leak unit, so the axis shows a pressure and not a leak rate.
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Partial Pressure (Torr)"));

    const QString shots = qEnvironmentVariable("SCANPLOT_SHOTS");
    if (!shots.isEmpty()) {
        plot.zoomFullScale();
        plot.replot();
        QVERIFY(plot.grab().save(shots + QStringLiteral("/leaktest.png")));
    }
}

QTEST_MAIN(TestTrendPlotEndToEnd)
#include "tst_trendplotendtoend.moc"
