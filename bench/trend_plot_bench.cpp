// Prints what redrawing a long live trend costs: 20 mass curves of 100,000
// cycles each in a 1200 x 800 pressure-versus-time plot, one new cycle on
// every curve per frame, updateData() and an immediate replot, against a
// plain Qwt plot of the same size whose 20 curves draw the same arrays as
// raw samples with the same pens, in the same run; and the ratio of the two.
// The target is a ratio of at most 0.5 and under 16 ms per frame.

#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/PvstPlot.h"

#include <QApplication>
#include <QElapsedTimer>

#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int Curves = 20;
constexpr int Samples = 100000;
constexpr int Frames = 60;

double value(int curve, int cycle)
{
    return 1e-9 * (curve + 1) * (1.0 + 0.2 * std::sin(cycle * 0.001 + curve));
}

QList<double> cycleValues(int cycle)
{
    QList<double> values;
    values.reserve(Curves);
    for (int c = 0; c < Curves; ++c)
        values.append(value(c, cycle));
    return values;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    MultiMassCfg cfg(3, nullptr);
    for (int c = 0; c < Curves; ++c) {
        auto *gas = new SingleMassCfg;
        gas->setMass(c + 1);
        gas->setName(QStringLiteral("M%1").arg(c + 1));
        cfg.addGas(gas);
    }
    PvstStepData step(0, &cfg, nullptr);
    step.reserveCycles(Samples + Frames);
    for (int i = 0; i < Samples; ++i)
        step.appendRecord(qint64(i) * 1000, cycleValues(i));

    PvstPlot plot(&step);
    plot.resize(1200, 800);
    plot.show();
    const double span = Samples + Frames;
    plot.setAxisScale(QwtPlot::xBottom, 0.0, span);
    plot.updateData();
    plot.replot();

    // The plain plot draws the step's own arrays.
    QwtPlot plain;
    plain.resize(1200, 800);
    plain.setAxisScale(QwtPlot::xBottom, 0.0, span);
    QList<QwtPlotCurve *> plainCurves;
    for (int c = 0; c < Curves; ++c) {
        const QwtPlotCurve *model = plot.curves().at(c);
        auto *curve = new QwtPlotCurve(model->title());
        curve->setPen(model->pen());
        if (const QwtSymbol *symbol = model->symbol())
            curve->setSymbol(
                new QwtSymbol(symbol->style(), symbol->brush(), symbol->pen(), symbol->size()));
        curve->attach(&plain);
        plainCurves.append(curve);
    }
    const auto bindPlain = [&] {
        const QList<double> &x = *step.times();
        for (int c = 0; c < Curves; ++c) {
            const QList<double> &y = step.massSeries(c)->values;
            plainCurves.at(c)->setRawSamples(x.constData(), y.constData(), int(y.size()));
        }
    };
    bindPlain();
    plain.show();
    plain.replot();

    int cycle = Samples;
    QElapsedTimer timer;
    qint64 trendNs = 0;
    qint64 plainNs = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        // Interleaved, so that both see the same machine load.
        step.appendRecord(qint64(cycle) * 1000, cycleValues(cycle));
        ++cycle;
        timer.start();
        plot.updateData();
        plot.replot();
        trendNs += timer.nsecsElapsed();

        timer.start();
        bindPlain();
        plain.replot();
        plainNs += timer.nsecsElapsed();
    }

    const double trendMs = trendNs / 1e6 / Frames;
    const double plainMs = plainNs / 1e6 / Frames;
    std::printf("trend plot: %d curves x %d samples, %d frames\n", Curves, Samples, Frames);
    std::printf("PvstPlot  %.2f ms per frame\n", trendMs);
    std::printf("QwtPlot   %.2f ms per frame\n", plainMs);
    std::printf("ratio     %.2f (target at most 0.5, and under 16 ms per frame)\n",
                trendMs / plainMs);
    std::printf("samples drawn per curve: %d\n", int(plot.curves().first()->dataSize()));
    return 0;
}
