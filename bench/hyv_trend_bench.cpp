// Prints what the HYV trends cost over a long history: 100,000 family-10
// samples, the pressure and temperature plots at 1200 x 400 each with their
// 8 curves; per new sample updateData() and an immediate replot of both,
// against two plain Qwt plots of the same size whose 8 curves draw the same
// arrays as raw samples with the same pens, in the same run; the ratio of
// the two (target at most 0.5), then the time of a pressure unit change and
// of the pressure plot's text table over the whole history.

#include "hyvpanels/AbstractHyvTimePlot.h"
#include "hyvpanels/HyvMeasData.h"

#include <QApplication>
#include <QElapsedTimer>

#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int Samples = 100000;
constexpr int Frames = 60;
// The order matters: curves are added to the HYV plots in this order, and bind() later pairs plain
// curve c with the id at position c.
const QList<int> pressureIds = {2000, 2010, 2020};
const QList<int> temperatureIds = {2100, 2110, 2120, 2130, 2140};
const QList<int> familyIds = {2000, 2010, 2020, 2100, 2110, 2120, 2130, 2140, 2200, 2300};

void appendSample(HyvMeasData &history, int i)
{
    const double wave = std::sin(i * 0.001);
    for (int id : familyIds) {
        double value = 0.0;
        // Tested before the range below, which 2020 also falls into: there it would get about 1e-3
        // * 30 = 0.03 instead of 1e-8. For comparison, 2000 comes out near 0.01 and 2120 swings
        // around 30 by up to 10.
        if (id == 2020)
            value = 1e-8 * (1.0 + 0.2 * wave);
        else if (id < 2100)
            value = 1e-3 * (id - 1990) * (1.0 + 0.2 * wave);
        else if (id < 2200)
            value = 20.0 + (id - 2100) * 0.5 + 10.0 * wave;
        else
            value = 60.0 + wave;
        history.appendValue(id, value);
    }
    history.appendTime(i * 1000.0);
}

struct PlainPair
{
    QwtPlot plot;
    QList<QwtPlotCurve *> curves;
    QList<int> ids;
};

// Copies the curves the model has at the time of the call, so they must have been added before.
// Keeps the order of model.curves() in plain.curves, which bind() indexes by position.
void mirror(PlainPair &plain, const AbstractHyvTimePlot &model, double span)
{
    plain.plot.resize(1200, 400);
    plain.plot.setAxisScale(QwtPlot::xBottom, 0.0, span);
    for (const QwtPlotCurve *source : model.curves()) {
        auto *curve = new QwtPlotCurve(source->title());
        curve->setPen(source->pen());
        // A Qwt curve deletes the symbol it is given, so each plain curve needs its own copy;
        // sharing the pointer would delete it twice.
        if (const QwtSymbol *symbol = source->symbol())
            curve->setSymbol(
                new QwtSymbol(symbol->style(), symbol->brush(), symbol->pen(), symbol->size()));
        curve->attach(&plain.plot);
        plain.curves.append(curve);
    }
}

// setRawSamples() keeps the pointers without copying, so this must be called again after each
// appended sample: a growing list may move its storage, and the old size would leave out the new
// point.
void bind(PlainPair &plain, const HyvMeasData &history, const QList<int> &ids)
{
    const QList<double> &x = *history.times();
    for (int c = 0; c < ids.size(); ++c) {
        const QList<double> &y = *history.series(ids.at(c));
        plain.curves.at(c)->setRawSamples(x.constData(), y.constData(), int(y.size()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication is constructed, as that is when Qt picks its platform
    // plugin; a value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    HyvMeasData history;
    history.setConnection(QStringLiteral("KVB_HYV,S/N:1,V.1.00"), QDateTime::currentDateTimeUtc());
    for (int i = 0; i < Samples; ++i)
        appendSample(history, i);

    HyvPvstPlot pressures(&history, nullptr);
    HyvTvstPlot temperatures(&history, nullptr);
    for (int id : pressureIds)
        pressures.addCurveOnReq(id);
    for (int id : temperatureIds)
        temperatures.addCurveOnReq(id);
    const double span = Samples + Frames;
    for (AbstractHyvTimePlot *plot : {static_cast<AbstractHyvTimePlot *>(&pressures),
                                      static_cast<AbstractHyvTimePlot *>(&temperatures)}) {
        plot->resize(1200, 400);
        plot->show();
        plot->setAxisScale(QwtPlot::xBottom, 0.0, span);
        // Drawn once ahead of the timed frames, so the first pass over the 100,000 stored samples
        // is not counted in them.
        plot->updateData();
        plot->replot();
    }

    // Declared after history and so destroyed before it, while the arrays its curves point into
    // still exist.
    PlainPair plainPressures;
    PlainPair plainTemperatures;
    mirror(plainPressures, pressures, span);
    mirror(plainTemperatures, temperatures, span);
    bind(plainPressures, history, pressureIds);
    bind(plainTemperatures, history, temperatureIds);
    plainPressures.plot.show();
    plainTemperatures.plot.show();
    plainPressures.plot.replot();
    plainTemperatures.plot.replot();

    QElapsedTimer timer;
    qint64 hyvNs = 0;
    qint64 plainNs = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        // Interleaved, so that both see the same machine load.
        appendSample(history, Samples + frame);
        // Started after the append, so the cost of storing the sample falls on neither side.
        timer.start();
        pressures.updateData();
        temperatures.updateData();
        pressures.replot();
        temperatures.replot();
        hyvNs += timer.nsecsElapsed();

        timer.start();
        bind(plainPressures, history, pressureIds);
        bind(plainTemperatures, history, temperatureIds);
        plainPressures.plot.replot();
        plainTemperatures.plot.replot();
        plainNs += timer.nsecsElapsed();
    }

    timer.start();
    history.setPressureUnit(3);
    pressures.replot();
    const double unitMs = timer.nsecsElapsed() / 1e6;

    timer.start();
    QStringList lines;
    pressures.textDataTable(pressureIds, lines);
    const double tableMs = timer.nsecsElapsed() / 1e6;

    // Nanoseconds to milliseconds, then per frame: a total of 120,000,000 ns gives 120 ms, or 2 ms
    // per new sample for both plots together.
    const double hyvMs = hyvNs / 1e6 / Frames;
    const double plainMs = plainNs / 1e6 / Frames;
    std::printf("HYV trends: 2 plots, 8 curves x %d samples, %d new samples\n", Samples, Frames);
    std::printf("HYV plots  %.2f ms per sample\n", hyvMs);
    std::printf("QwtPlots   %.2f ms per sample\n", plainMs);
    std::printf("ratio      %.2f (target at most 0.5)\n", hyvMs / plainMs);
    std::printf("unit change (Torr to mbar, replot)  %.1f ms\n", unitMs);
    std::printf("text table (%lld lines)  %.1f ms\n", static_cast<long long>(lines.size()),
                tableMs);
    // The ratio is only reported; missing the target does not change the exit status.
    return 0;
}
