// Prints what labelling the automatic-tuning results costs: the peak-tune
// plot of a ten-mass step (4,381 points, 20 per AMU) updated and given the
// instrument's results, against the analog plot updated alone, on the same
// step data in the same run, and the ratio of the two. Exits with status 1
// when the ratio exceeds 1.2.

#include "scan/PeakTuneCfg.h"
#include "scan/SpectrumStepData.h"
#include "scanplots/AnalogPlot.h"
#include "servicetools/PeakTunePlot.h"

#include "PeakLabel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace {

// Each plot gets Rounds * Updates = 200 timed updates, which is the divisor of the means at the
// end.
constexpr int Updates = 40;
constexpr int Rounds = 5;

// Runs the event loop in slices of at most 50 ms until the native window is exposed. After 10 s it
// returns all the same, and the caller isn't told which of the two happened.
void waitExposed(QWidget &widget)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000 && !(widget.windowHandle() && widget.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Peaks on the whole masses, a little off on the tuned ones.
ICVector spectrum(const QList<double> &masses)
{
    ICVector v(masses.size());
    for (int i = 0; i < masses.size(); ++i) {
        const double offset = masses.at(i) - std::floor(masses.at(i));
        // Distance to the nearest whole mass, scaled: 20.05 and 19.95 both give 0.05 * 6 = 0.3, so
        // exp(-0.09) leaves about 91% of the peak height, while halfway between masses almost
        // nothing is left.
        const double d = std::min(offset, 1.0 - offset) * 6.0;
        v[i] = float(1e-9 * std::exp(-d * d) * (1 + i % 7));
    }
    return v;
}

// The position depends on the round, so the label values change from one round to the next: mass
// 20 in round 3 gets position 0.03 and width 0.5 + 0.01 * 6 = 0.56.
QByteArray results(const QList<int> &masses, int round)
{
    QStringList entries;
    for (int mass : masses)
        entries << QStringLiteral("{\"mass\":%1,\"position\":%2,\"width\":%3}")
                       .arg(mass)
                       .arg(0.01 * (round % 5))
                       .arg(0.5 + 0.01 * (mass % 7));
    return QStringLiteral("{\"results\":[%1]}").arg(entries.join(QLatin1Char(','))).toLatin1();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QList<int> masses {20, 40, 60, 80, 100, 120, 140, 160, 180, 206};
    PeakTuneCfg cfg(1, nullptr);
    cfg.setMasses(masses);
    SpectrumStepData step(0, &cfg, nullptr);
    // 219 AMU at 20 points each plus the end point make 4,381. Another count would make the
    // figures incomparable, so it ends with 2, apart from the 1 of a missed ratio.
    if (step.pointsPerScan() != 4381) {
        std::printf("unexpected point count %d\n", step.pointsPerScan());
        return 2;
    }
    const ICVector scan = spectrum(step.pointAxis());
    // One complete scan goes through the step's callbacks in order, before either plot is built on
    // the step.
    step.onStepStarted();
    step.onScanStarted(0);
    step.onScanFinished(&scan);
    step.onStepEnded();

    AnalogPlot analogPlot(&step);
    PeakTunePlot tunePlot(&step);
    // The cast gives both list entries one pointer type, which the braced list needs.
    for (AnalogPlot *plot : {&analogPlot, static_cast<AnalogPlot *>(&tunePlot)}) {
        plot->resize(1200, 700);
        plot->show();
        waitExposed(*plot);
        // Set up and updated once here, so first-time work stays out of the timed loops.
        plot->initializeData();
        plot->updateData();
    }

    double analogMs = 0.0;
    double tuneMs = 0.0;
    QElapsedTimer clock;
    // The plots take turns within each round, so a slow spell of the machine tends to hit both
    // sides of the ratio.
    for (int round = 0; round < Rounds; ++round) {
        clock.start();
        for (int i = 0; i < Updates; ++i) {
            analogPlot.updateData();
            // Inside the timing, so that events posted by the update are paid for here and not by
            // the other plot.
            QCoreApplication::processEvents();
        }
        analogMs += double(clock.nsecsElapsed()) / 1e6;

        // Built before the clock restarts, so making the JSON isn't counted against the labelled
        // plot.
        const QByteArray json = results(masses, round);
        clock.start();
        for (int i = 0; i < Updates; ++i) {
            tunePlot.updateData();
            tunePlot.updateAutoPeakLabels(json);
            QCoreApplication::processEvents();
        }
        tuneMs += double(clock.nsecsElapsed()) / 1e6;
    }
    // The labelled plot must show what the results say.
    int labelled = 0;
    // Guards against a good ratio earned by labels that were never filled in: all ten masses must
    // show text after the last round.
    for (const PeakLabel *label : tunePlot.tuneLabels())
        labelled += label->text().isEmpty() ? 0 : 1;
    if (labelled != masses.size()) {
        std::printf("only %d of %d labels show results\n", labelled, int(masses.size()));
        return 2;
    }

    const double analog = analogMs / (Rounds * Updates);
    const double tune = tuneMs / (Rounds * Updates);
    const double ratio = tune / analog;
    std::printf("analog plot, update alone: %.3f ms\n", analog);
    std::printf("peak-tune plot, update and results of %d masses: %.3f ms\n", int(masses.size()),
                tune);
    std::printf("ratio: %.3f (target at most 1.2)\n", ratio);
    return ratio <= 1.2 ? 0 : 1;
}
