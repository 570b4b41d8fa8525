// Prints what the plot dock adds to drawing a spectrum: one updateViews of
// an analog dock of 1-320 AMU at 25 points per AMU (its analog plot, its
// derived plot, table and tool bar) against AnalogPlot::updateData alone on
// the same step data, and their ratio; then how long createDocks takes for
// a run of 20 steps. Exits with status 1 when the ratio exceeds 2.

#include "docks/DockHost.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "scan/ConfigurationManager.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scanplots/AnalogPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace {

constexpr int Rounds = 200;
constexpr int RunSteps = 20;

// A spectrum with peaks at the whole masses.
ICVector spectrum(int points, int ppa)
{
    ICVector v(points);
    for (int i = 0; i < points; ++i) {
        const double offset = double(i % ppa) / ppa;
        const double d = qMin(offset, 1.0 - offset) * 6.0;
        v[i] = float(1e-9 * std::exp(-d * d) * (1 + (i / ppa) % 7));
    }
    return v;
}

void waitExposed(QWidget &widget)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000 && !(widget.windowHandle() && widget.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void setSteps(ConfigurationManager &cfgs, int count)
{
    QList<BaseCfg *> list;
    for (int i = 0; i < count; ++i) {
        auto *cfg = qobject_cast<MassRangeCfg *>(cfgs.createCfg(1));
        cfg->setStartMass(1);
        cfg->setStopMass(320);
        cfg->setPointsPerAmu(25);
        list.append(cfg);
    }
    cfgs.setCfgs(list);
    qDeleteAll(list);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The docks' debug lines would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));

    ConfigurationManager cfgs(nullptr, nullptr);
    ScanDataManager data(nullptr, &cfgs, nullptr);
    QMainWindow window;
    DockManager manager(&data, nullptr);
    DockHost host(&window, &manager);
    DockHost::setInstance(&host);
    window.resize(1400, 800);
    window.setCentralWidget(new QWidget);
    window.show();
    waitExposed(window);

    setSteps(cfgs, 1);
    Q_EMIT cfgs.cfgsUpdated();
    auto *step = qobject_cast<SpectrumStepData *>(data.stepData(0));
    auto *dock = qobject_cast<PlotDock *>(manager.docks().value(0).data());
    if (!step || !dock) {
        std::printf("no analog dock\n");
        return 2;
    }
    const int points = step->pointsPerScan();
    const ICVector scan = spectrum(points, 25);
    step->onStepStarted();
    step->onScanStarted(0);
    step->onScanFinished(&scan);
    step->onStepEnded();
    Q_EMIT data.scanStarted(0);
    QCoreApplication::processEvents();

    // The plot alone, as large as the dock's.
    AnalogPlot plot(step);
    plot.resize(dock->mainWidget()->size());
    plot.show();
    waitExposed(plot);
    plot.initializeData();

    QElapsedTimer clock;
    double dockMs = 0.0;
    double plotMs = 0.0;
    for (int i = 0; i < Rounds; ++i) {
        clock.start();
        dock->updateViews();
        QCoreApplication::processEvents();
        dockMs += double(clock.nsecsElapsed()) / 1e6;

        clock.start();
        plot.updateData();
        QCoreApplication::processEvents();
        plotMs += double(clock.nsecsElapsed()) / 1e6;
    }
    const double perDock = dockMs / Rounds;
    const double perPlot = plotMs / Rounds;
    const double ratio = perDock / perPlot;
    std::printf("analog dock, updateViews of %d points: %.3f ms\n", points, perDock);
    std::printf("analog plot alone, updateData: %.3f ms\n", perPlot);
    std::printf("ratio: %.3f (target at most 2)\n", ratio);

    setSteps(cfgs, RunSteps);
    data.createSteps();
    clock.start();
    manager.createDocks();
    const double createMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("createDocks for %d analog steps: %.1f ms (%d docks)\n", RunSteps, createMs,
                int(manager.docks().size()));
    DockHost::setInstance(nullptr);
    return ratio <= 2.0 ? 0 : 1;
}
