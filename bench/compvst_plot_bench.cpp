// Prints what redrawing a long composition series costs: 20 gases over
// 100,000 analysis times in a 1200 x 800 composition-versus-time plot, one
// new time per frame (updateData and an immediate replot),
// against a plain Qwt plot of the same size whose 20 curves draw the same
// arrays as raw samples with the same pens, in the same run; and the ratio.
// The target is a ratio of at most 0.5.

#include "analysis/AnalysisManager.h"
#include "analysis/CompvstPlot.h"

#include <QApplication>
#include <QElapsedTimer>

#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int Gases = 20;
constexpr int Times = 100000;
constexpr int Frames = 60;

// Stands for a fit: each gas's share and pressure at one time.
void fitAt(AnalysisManager &manager, int t)
{
    for (int g = 0; g < Gases; ++g) {
        MassData *gas = manager.gasAt(g);
        gas->percentage = 5.0 * (1.0 + 0.2 * std::sin(t * 0.001 + g));
        gas->partialPressure = 1e-9 * (g + 1) * (1.0 + 0.1 * std::cos(t * 0.002 + g));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    AnalysisManager manager;
    for (int g = 0; g < Gases; ++g) {
        MassData gas;
        gas.name = QStringLiteral("Gas%1").arg(g + 1);
        gas.addFragment(g + 2, 100.0);
        manager.addGas(gas, KvbQtPlot::CurveAttributes());
    }
    for (int t = 0; t < Times; ++t) {
        fitAt(manager, t);
        manager.appendTimePoint(t);
    }

    CompvstPlot plot(nullptr);
    plot.resize(1200, 800);
    plot.show();
    plot.setSeries(manager.series(), &manager.times());
    const double span = Times + Frames;
    plot.setAxisScale(QwtPlot::xBottom, 0.0, span);
    plot.updateData();
    plot.replot();

    QwtPlot plain;
    plain.resize(1200, 800);
    plain.setAxisScale(QwtPlot::xBottom, 0.0, span);
    QList<QwtPlotCurve *> plainCurves;
    for (int g = 0; g < Gases; ++g) {
        const QwtPlotCurve *model = plot.curves().at(g);
        auto *curve = new QwtPlotCurve(model->title());
        curve->setPen(model->pen());
        if (const QwtSymbol *symbol = model->symbol())
            curve->setSymbol(
                new QwtSymbol(symbol->style(), symbol->brush(), symbol->pen(), symbol->size()));
        curve->attach(&plain);
        plainCurves.append(curve);
    }
    const auto bindPlain = [&] {
        const QList<double> &x = manager.times();
        for (int g = 0; g < Gases; ++g) {
            const QList<double> &y = manager.series().at(g)->percentages;
            plainCurves.at(g)->setRawSamples(x.constData(), y.constData(), int(y.size()));
        }
    };
    bindPlain();
    plain.show();
    plain.replot();

    QElapsedTimer timer;
    qint64 plotNs = 0;
    qint64 plainNs = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        const int t = Times + frame;
        fitAt(manager, t);
        manager.appendTimePoint(t); // the data both plots draw
        // Interleaved, so that both see the same machine load.
        timer.start();
        plot.updateData();
        plot.replot();
        plotNs += timer.nsecsElapsed();

        timer.start();
        bindPlain();
        plain.replot();
        plainNs += timer.nsecsElapsed();
    }

    const double plotMs = plotNs / 1e6 / Frames;
    const double plainMs = plainNs / 1e6 / Frames;
    std::printf("composition plot: %d gases x %d times, %d frames\n", Gases, Times, Frames);
    std::printf("CompvstPlot %.2f ms per frame\n", plotMs);
    std::printf("QwtPlot     %.2f ms per frame\n", plainMs);
    std::printf("ratio       %.2f (target at most 0.5)\n", plotMs / plainMs);
    return 0;
}
