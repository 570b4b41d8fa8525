// Prints what the user-defined signals dock costs per cycle: 20 signals over
// a one-day run (86,400 cycles) in a 1200 x 800 dock; for the last 1,000
// cycles the dock's update (both tables' latest values, the plot's updateData
// and an immediate replot, called directly) against a plain Qwt plot of the
// plot's size whose 20 curves draw the same arrays as raw samples with the
// same pens, replotted per frame, in the same run; and the ratio. The target
// is a ratio of at most 0.5.

#include "uds/UdsCfg.h"
#include "uds/UdsData.h"
#include "uds/UdsDataManager.h"
#include "uds/UdsDock.h"
#include "uds/UdsPlot.h"
#include "uds/UdsTablePanel.h"

#include "scan/ConfigurationManager.h"
#include "scan/ScanDataManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>

#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int Signals = 20;
constexpr int Cycles = 86400;
constexpr int Measured = 1000;

void appendCycle(UdsGroupData &group, int cycle)
{
    int s = 0;
    for (UdsData *data : group.signalMap()) {
        data->appendValue((s + 1) * (1.0 + 0.2 * std::sin(cycle * 0.001 + s)));
        data->appendTime(double(cycle));
        ++s;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    ScanDataManager scanData(nullptr, nullptr, nullptr);
    UdsDataManager manager(&scanData);
    auto *group = new UdsGroupData(1000);
    manager.insertSigGroup(1000, group);
    for (int s = 0; s < Signals; ++s) {
        auto *cfg = new UdsCfg;
        cfg->id = 5001 + s;
        cfg->name = QStringLiteral("Signal%1").arg(s + 1);
        cfg->alignment = s < Signals / 2 ? 1 : 2;
        cfg->setMathExpr(QStringLiteral("1"));
        group->insertSignal(cfg->id, new UdsData(cfg, nullptr));
    }
    for (int c = 0; c < Cycles - Measured; ++c)
        appendCycle(*group, c);

    ConfigurationManager cfgs(nullptr, nullptr);
    QMainWindow window;
    window.resize(1200, 800);
    auto *dock = new UdsDock(1000, &cfgs, &manager, nullptr, &window);
    window.setCentralWidget(dock);
    window.show();
    QCoreApplication::processEvents();
    UdsPlot *plot = dock->plot();
    const double span = Cycles + 1.0;
    plot->setAxisScale(QwtPlot::xBottom, 0.0, span);
    plot->updateData();
    plot->replot();

    QwtPlot plain;
    plain.resize(plot->size());
    plain.setAxisScale(QwtPlot::xBottom, 0.0, span);
    plain.enableAxis(QwtPlot::yRight);
    QList<QwtPlotCurve *> plainCurves;
    for (QwtPlotCurve *item : plot->curves() + plot->rightCurves()) {
        auto *curve = new QwtPlotCurve(item->title());
        curve->setPen(item->pen());
        curve->setYAxis(item->yAxis());
        curve->attach(&plain);
        plainCurves.append(curve);
    }
    const auto bindPlain = [&] {
        int i = 0;
        for (const UdsData *data : group->signalMap()) {
            plainCurves.at(i++)->setRawSamples(
                data->times().constData(), data->values().constData(), int(data->values().size()));
        }
    };
    bindPlain();
    plain.show();
    plain.replot();

    QElapsedTimer timer;
    qint64 dockNs = 0;
    qint64 plainNs = 0;
    for (int c = Cycles - Measured; c < Cycles; ++c) {
        appendCycle(*group, c);
        // Interleaved, so that both see the same machine load.
        timer.start();
        dock->leftTable()->showLatest();
        dock->rightTable()->showLatest();
        plot->updateData();
        plot->replot();
        dockNs += timer.nsecsElapsed();

        timer.start();
        bindPlain();
        plain.replot();
        plainNs += timer.nsecsElapsed();
    }

    const double dockMs = dockNs / 1e6 / Measured;
    const double plainMs = plainNs / 1e6 / Measured;
    std::printf("signals dock: %d signals x %d cycles, last %d measured\n", Signals, Cycles,
                Measured);
    std::printf("UdsDock  %.2f ms per cycle\n", dockMs);
    std::printf("QwtPlot  %.2f ms per cycle\n", plainMs);
    std::printf("ratio    %.2f (target at most 0.5)\n", dockMs / plainMs);
    return 0;
}
