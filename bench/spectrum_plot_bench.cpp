// Prints what drawing a live analog spectrum costs: 8,001 points (320 AMU at
// 25 points per AMU) arriving in batches of 100, the analog plot updated per
// batch with peak labels on, against a plain Qwt plot whose two curves get
// the same points and are replotted per batch, and the ratio of the two.
// Exits with status 1 when the ratio exceeds 1.5.

#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/ScanPlotHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <qwt_plot_curve.h>

#include <cmath>
#include <cstdio>

namespace {

// Points that arrive between two updates; both plots are fed in the same steps, so their times per
// batch compare directly.
constexpr int Batch = 100;
constexpr int Rounds = 3;

// Common gases for the peak labels.
class BenchHost : public ScanPlotHost
{
public:
    QWidget *dialogParent() const override { return nullptr; }
    Preferences *preferences() const override { return nullptr; }
    RgaParams *rgaParams() const override { return nullptr; }
    QSharedPointer<QMap<int, int>> ssQueryOpts() const override { return {}; }
    QString lastDataFileLocation() const override { return QStringLiteral("."); }
    // Returns the lightest gas within the tolerance, not the nearest, because the map runs in
    // ascending mass. Both limits are inclusive: mass 17 with tolerance 1 gives "O" at 16, not
    // "H2O" at 18. Without a match the name is empty.
    QString commonGasNameAt(double mass, double tolerance) const override
    {
        for (auto it = gases.cbegin(); it != gases.cend(); ++it) {
            if (mass - tolerance <= it.key() && it.key() <= mass + tolerance)
                return it.value();
        }
        return QString();
    }
    const QMap<double, QString> gases
        = {{2, "H2"},  {4, "He"},  {14, "N"},   {16, "O"},  {18, "H2O"}, {28, "N2"},
           {32, "O2"}, {40, "Ar"}, {44, "CO2"}, {84, "Kr"}, {132, "Xe"}, {200, "Hg"}};
};

// A spectrum with peaks at the whole masses, different per scan.
ICVector spectrum(int points, int ppa, int scan)
{
    ICVector v(points);
    for (int i = 0; i < points; ++i) {
        // The distance to the nearest whole mass shapes the peak. At 25 points per AMU, i = 25 has
        // d = 0 and the full height, while i = 37 has offset 0.48, d = 2.88 and almost nothing
        // left.
        const double offset = double(i % ppa) / ppa;
        const double d = qMin(offset, 1.0 - offset) * 6.0;
        // The height cycles through factors 1 to 7 from mass to mass, and each scan number adds
        // 0.1 % of the base height, so successive scans differ slightly.
        v[i] = float((1e-9 + 1e-12 * scan) * std::exp(-d * d) * (1 + (i / ppa) % 7));
    }
    return v;
}

// A window that is not exposed does not paint, and its drawing would be missing from the times.
// The wait gives up after 10 s without reporting it.
void waitExposed(QWidget &widget)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000 && !(widget.windowHandle() && widget.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the QApplication is made, which picks its platform plugin then; a platform chosen
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchHost host;
    ScanPlotHost::setInstance(&host);

    MassRangeCfg cfg(1, nullptr);
    cfg.setStartMass(1);
    // 320 AMU at 25 points and one end point make the 8,001 points checked below.
    cfg.setStopMass(321);
    cfg.setPointsPerAmu(25);
    SpectrumStepData step(0, &cfg, nullptr);
    const int points = step.pointsPerScan();
    if (points != 8001) {
        std::printf("unexpected point count %d\n", points);
        return 2;
    }
    const QList<double> &masses = step.pointAxis();

    AnalogPlot analogPlot(&step);
    analogPlot.setPeakLabelVisible(true);
    QwtPlot plainPlot;
    // An attached curve belongs to its plot, which deletes it, so neither curve is deleted here.
    auto *current = new QwtPlotCurve(QStringLiteral("Intensity"));
    auto *previous = new QwtPlotCurve(QStringLiteral("Previous Intensity"));
    // The same pens, so that both draw the same lines.
    current->setPen(analogPlot.intensityCurve()->pen());
    previous->setPen(analogPlot.previousCurve()->pen());
    current->attach(&plainPlot);
    previous->attach(&plainPlot);
    // Equal sizes make both plots cover the same number of pixels.
    for (QwtPlot *plot : {static_cast<QwtPlot *>(&analogPlot), &plainPlot}) {
        plot->resize(1200, 700);
        plot->show();
        waitExposed(*plot);
    }

    // A complete first scan lies under every sweep.
    ICVector previousScan = spectrum(points, 25, 0);
    step.onStepStarted();
    step.onScanStarted(0);
    step.onScanFinished(&previousScan);
    step.onStepEnded();
    analogPlot.initializeData();
    analogPlot.updateData();

    double analogMs = 0.0;
    double plainMs = 0.0;
    int batches = 0;
    QElapsedTimer clock;
    for (int round = 1; round <= Rounds; ++round) {
        const ICVector scan = spectrum(points, 25, round);

        step.onStepStarted();
        step.onScanStarted(round * 1000);
        // Clearing the plot for the new sweep happens before the clock starts, so only the batches
        // are timed.
        analogPlot.reset(false);
        analogPlot.initializeData();
        clock.start();
        // The bound lets a last, partial batch through: n runs from 100 to 8,100, which is 81
        // batches, and the last one is cut to 8,001 and brings a single point.
        for (int n = Batch; n < points + Batch; n += Batch) {
            // Holds the scan from its first point up to now, not just the newest batch.
            const ICVector arrived = scan.mid(0, qMin(n, points));
            step.appendNewPoints(&arrived);
            analogPlot.updateData();
            // Paint events that the update posted are handled here, inside the timed span; the
            // plain plot's loop does the same.
            QCoreApplication::processEvents();
            ++batches;
        }
        analogMs += double(clock.nsecsElapsed()) / 1e6;
        step.onStepEnded();

        clock.start();
        for (int n = Batch; n < points + Batch; n += Batch) {
            const int k = qMin(n, points);
            QVector<QPointF> now;
            QVector<QPointF> before;
            now.reserve(k);
            // The old scan keeps the points from k - 1 on, so both curves share the point where
            // they meet. For k = 100 that is 99 to 8,000, or 7,902 points.
            before.reserve(points - k + 1);
            for (int i = 0; i < k; ++i)
                now.append(QPointF(masses.at(i), scan.at(i)));
            for (int i = k - 1; i < points; ++i)
                before.append(QPointF(masses.at(i), previousScan.at(i)));
            current->setSamples(now);
            previous->setSamples(before);
            plainPlot.replot();
            QCoreApplication::processEvents();
        }
        plainMs += double(clock.nsecsElapsed()) / 1e6;
        // The sweep just drawn becomes the plain plot's background in the next round.
        previousScan = scan;
    }
    // The counter ran over all rounds: 243 / 3 = 81 batches in a round, the divisor for the mean
    // times below.
    batches /= Rounds;
    const double analog = analogMs / Rounds / batches;
    const double plain = plainMs / Rounds / batches;
    const double ratio = analog / plain;
    std::printf("analog plot, update with peak labels: %.3f ms per batch of %d points\n", analog,
                Batch);
    std::printf("plain Qwt plot, two curves replotted: %.3f ms per batch\n", plain);
    std::printf("ratio: %.3f (target at most 1.5)\n", ratio);
    ScanPlotHost::setInstance(nullptr);
    return ratio <= 1.5 ? 0 : 1;
}
