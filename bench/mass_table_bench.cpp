// Prints what the mass table costs during a live scan: a spectrum step of
// 1-320 AMU at 10 points per AMU is fed in 100 chunks, with refresh() and the
// repaint after each (the greyed values of the previous scan overwritten as
// they arrive), over several scans with three masses checked and checked-first
// ordering on; then one scan selection of a stored scan. The feed runs a few
// times and each chunk keeps its fastest time, so that another process taking
// the processor does not count as the table's cost. Prints the worst refresh
// and the selection; exits with status 1 when either exceeds 15 ms, a tenth
// and a half of the scan data manager's 100 ms live interval.

#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/ViewConfig.h"
#include "scanviews/MassTablePanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int Chunks = 100;
constexpr int Scans = 5;
constexpr int Rounds = 5;
constexpr double LimitMs = 15.0;

ICVector spectrum(int points, int ppa, int scan)
{
    ICVector v(points);
    for (int i = 0; i < points; ++i) {
        const double offset = double(i % ppa) / ppa;
        const double d = qMin(offset, 1.0 - offset) * 6.0;
        v[i] = float(1e-9 * std::exp(-d * d) * (1 + (i / ppa + scan) % 7));
    }
    return v;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    MassRangeCfg cfg(1, nullptr);
    cfg.setStartMass(1);
    cfg.setStopMass(320);
    cfg.setPointsPerAmu(10);

    std::vector<double> refreshMs(Scans * Chunks, std::numeric_limits<double>::max());
    double selectionMs = std::numeric_limits<double>::max();
    QElapsedTimer timer;
    for (int round = 0; round < Rounds; ++round) {
        Schedule schedule;
        SpectrumStepData step(0, &cfg, &schedule);
        MassTableViewCfg viewCfg;
        MassTablePanel panel(&step, &viewCfg);
        panel.resize(420, 900);
        panel.show();
        QCoreApplication::processEvents();
        for (int mass : {18, 28, 44})
            panel.toggleMassSelection(mass - 1, 0);
        if (!TableIntItem::isCheckedFirst())
            panel.onHeaderClicked(0);

        const int points = step.pointsPerScan();
        step.onStepStarted();
        for (int scan = 0; scan < Scans; ++scan) {
            const ICVector raw = spectrum(points, 10, scan);
            step.onScanStarted(scan * 10000);
            panel.markIntensitiesStale();
            for (int chunk = 1; chunk <= Chunks; ++chunk) {
                const ICVector part = raw.mid(0, qsizetype(points) * chunk / Chunks);
                step.appendNewPoints(&part);
                timer.start();
                panel.refresh();
                QCoreApplication::processEvents();
                double &best = refreshMs[scan * Chunks + chunk - 1];
                best = qMin(best, elapsedMs(timer));
            }
            step.onStepEnded();
        }
        timer.start();
        step.selectScanSpectrumData(Scans / 2);
        QCoreApplication::processEvents();
        selectionMs = qMin(selectionMs, elapsedMs(timer));
    }

    double worst = 0.0;
    for (double ms : refreshMs)
        worst = qMax(worst, ms);
    std::printf("mass table, 320 AMU in %d chunks over %d scans (best of %d rounds): "
                "worst refresh %.3f ms, scan selection %.3f ms (limit %.1f ms)\n",
                Chunks, Scans, Rounds, worst, selectionMs, LimitMs);
    return worst <= LimitMs && selectionMs <= LimitMs ? 0 : 1;
}
