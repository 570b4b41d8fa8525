// Recomputing user-defined signals over a day of pressure-versus-time data:
// the manager against a plain loop making the same step-data calls and
// computing the same expressions in C++.

#include "scan/ScanDataManager.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "uds/UdsCfg.h"
#include "uds/UdsData.h"
#include "uds/UdsDataManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>

namespace {

constexpr int cycles = 86400;
constexpr int masses = 20;
// Signal s pairs mass index s with the next one, so with 20 signals over 20 masses the last wraps
// round and pairs mass 40 with mass 2.
constexpr int signalCount = 20;

// Gives even masses, 2 for index 0 and 40 for index 19. They also serve as the ids by which the
// expression variables and the plain loop find a mass curve.
int massAt(int i)
{
    return 2 + 2 * i;
}

// Signal i: the normalised difference of two masses, scaled by a constant.
double expression(double a, double b, double k)
{
    // Must stay the same formula as the text given to setMathExpr in main, or the largest
    // difference printed at the end means nothing.
    return (a - b) / (a + b) * k;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    auto *cfg = new MultiMassCfg(3, nullptr);
    for (int i = 0; i < masses; ++i) {
        auto *gas = new SingleMassCfg;
        gas->setMass(massAt(i));
        cfg->addGas(gas);
    }
    QList<BaseCfg *> cfgs {cfg};
    ScanDataManager data(nullptr, nullptr, nullptr);
    data.setFollowedCfgs(&cfgs);
    data.createSteps();
    auto *step = qobject_cast<PvstStepData *>(data.stepData(0));
    step->reserveCycles(cycles);
    // Each value is a positive base times a factor between 0.5 and 1.5, so a + b is never zero and
    // the signals stay finite. At cycle 0, mass index 0 gets 1e-9.
    QList<double> values(masses);
    for (int c = 0; c < cycles; ++c) {
        for (int i = 0; i < masses; ++i)
            values[i] = 1e-9 * (1.0 + i) * (1.0 + 0.5 * std::sin(c * 0.001 + i));
        step->appendRecord(qint64(c) * 1000, values);
    }
    // The records went straight into the step, so the cycle count is set separately.
    data.setCycleCount(cycles);

    UdsDataManager manager(&data);
    auto *group = new UdsGroupData(1000);
    manager.insertSigGroup(1000, group);
    for (int s = 0; s < signalCount; ++s) {
        auto *signal = new UdsData;
        UdsCfg *def = signal->cfg();
        def->id = 5001 + s;
        def->setMathExpr(QStringLiteral("(a - b) / (a + b) * k"));
        auto *a = new UdsExprVar;
        a->varName = QStringLiteral("a");
        a->linkedId = massAt(s);
        auto *b = new UdsExprVar;
        b->varName = QStringLiteral("b");
        b->linkedId = massAt((s + 1) % masses);
        auto *k = new UdsExprVar;
        k->varName = QStringLiteral("k");
        k->varType = UdsExprVar::Constant;
        k->constValue = 1.0 + s;
        def->addExprVar(a);
        def->addExprVar(b);
        def->addExprVar(k);
        group->insertSignal(def->id, signal);
    }

    QElapsedTimer timer;
    // Filling the step and defining the signals stay outside the measured time.
    timer.start();
    manager.recomputeGroup(1000);
    const double managerMs = timer.nsecsElapsed() / 1e6;

    // The same calls and arithmetic, written out; the step is reached as the
    // manager reaches it.
    const BaseStepData *source = data.stepData(0);
    // No room is reserved in the inner lists, so the loop's time includes their growth. Times are
    // stored beside the values so that both appends are paid for.
    QList<QList<double>> plainValues(signalCount);
    QList<QList<double>> plainTimes(signalCount);
    timer.restart();
    for (int s = 0; s < signalCount; ++s) {
        const int ma = massAt(s);
        const int mb = massAt((s + 1) % masses);
        const double k = 1.0 + s;
        for (int c = 0; c < cycles; ++c) {
            const double t = source->timeAt(c);
            const double a = source->intensityById(ma, c);
            const double b = source->intensityById(mb, c);
            plainValues[s].append(expression(a, b, k));
            plainTimes[s].append(t);
        }
    }
    const double plainMs = timer.nsecsElapsed() / 1e6;

    // Compares every 997th cycle, from 0 to 85742, which makes 87 checks per signal. The result is
    // only printed and does not change the exit status.
    double worst = 0.0;
    for (int s = 0; s < signalCount; ++s) {
        const UdsData *signal = group->data(5001 + s);
        for (int c = 0; c < cycles; c += 997)
            worst = std::max(worst, std::abs(signal->valueAt(c) - plainValues[s][c]));
    }
    std::printf("uds_eval_bench: %d cycles x %d masses, %d signals\n", cycles, masses, signalCount);
    std::printf("  recomputeGroup: %.1f ms\n", managerMs);
    std::printf("  plain loop:     %.1f ms\n", plainMs);
    std::printf("  ratio:          %.2f (target at most 2)\n", managerMs / plainMs);
    std::printf("  largest difference: %g\n", worst);
    qDeleteAll(cfgs);
    return 0;
}
