// Prints what one mouse move over a curve plot costs: the data marker placed
// over 20 curves of 1,000,000 samples each and the replot it asks for, against
// a plain Qwt plot replotting the same curves, and the ratio of the two.
// Exits with status 1 when the ratio exceeds 1.2.

#include "CurvePlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int CurveCount = 20;
constexpr int SampleCount = 1000000;
constexpr int Moves = 20;

// One curve's samples, shared by both plots without copying.
class SharedSeries : public QwtSeriesData<QPointF>
{
public:
    explicit SharedSeries(std::shared_ptr<const std::vector<QPointF>> points)
        : m_points(std::move(points))
    {
    }
    size_t size() const override { return m_points->size(); }
    QPointF sample(size_t i) const override { return (*m_points)[i]; }
    QRectF boundingRect() const override
    {
        // The base class starts with a negative width, which marks the rectangle as not yet
        // computed. The first call walks all the samples and later ones return the stored result.
        if (cachedBoundingRect.width() < 0.0)
            cachedBoundingRect = qwtBoundingRect(*this);
        return cachedBoundingRect;
    }

private:
    std::shared_ptr<const std::vector<QPointF>> m_points;
};

QwtPlotCurve *curveOver(const std::shared_ptr<const std::vector<QPointF>> &points, int index)
{
    auto *curve = new QwtPlotCurve(QStringLiteral("Curve %1").arg(index + 1));
    // The curve takes ownership of the series object, while the samples stay shared through its
    // pointer.
    curve->setData(new SharedSeries(points));
    curve->setPen(QColor::fromHsv(index * 360 / CurveCount, 200, 220), 2);
    curve->setPaintAttribute(QwtPlotCurve::FilterPointsAggressive, true);
    return curve;
}

// Makes displayMarkers callable from main, which drives it directly instead of sending mouse
// events.
class BenchPlot : public CurvePlot
{
public:
    using CurvePlot::displayMarkers;
};

// Averages over Moves calls, passing the index so that each call can pick another position.
double millisecondsPerMove(const std::function<void(int)> &move)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Moves; ++i)
        move(i);
    return double(clock.nsecsElapsed()) / 1e6 / Moves;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is picked when QApplication is constructed, so the default has to be in place
    // before that; a value already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<std::shared_ptr<const std::vector<QPointF>>> data;
    for (int c = 0; c < CurveCount; ++c) {
        auto points = std::make_shared<std::vector<QPointF>>(SampleCount);
        for (int i = 0; i < SampleCount; ++i)
            (*points)[i] = QPointF(i * 0.001, 1.0 + c + std::sin(i * 1e-4 * (c + 1)));
        data.push_back(points);
    }

    BenchPlot curvePlot;
    QwtPlot plainPlot;
    for (QwtPlot *plot : {static_cast<QwtPlot *>(&curvePlot), &plainPlot}) {
        plot->resize(1200, 700);
        plot->setAxisScale(QwtAxis::XBottom, 0.0, SampleCount * 0.001);
        // Curve c swings between c and c + 2, so the last one peaks at 21 and stays below the
        // upper limit of 22.
        plot->setAxisScale(QwtAxis::YLeft, 0.0, CurveCount + 2.0);
    }
    for (int c = 0; c < CurveCount; ++c) {
        curvePlot.appendCurve(curveOver(data[c], c), true);
        // A plot item is attached to one plot at a time, so the second plot gets its own curve
        // over the same samples.
        curveOver(data[c], c)->attach(&plainPlot);
    }
    curvePlot.show();
    plainPlot.show();
    // A replot paints only what is exposed.
    QElapsedTimer wait;
    wait.start();
    // The wait ends after about ten seconds at the latest, exposed or not.
    while (wait.elapsed() < 10000
           && !(curvePlot.windowHandle() && curvePlot.windowHandle()->isExposed()
                && plainPlot.windowHandle() && plainPlot.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One untimed replot each keeps first-time work out of the figures.
    curvePlot.replot();
    plainPlot.replot();
    QCoreApplication::processEvents();

    const int width = curvePlot.canvas()->width();
    // Steps of 37 pixels, wrapped to stay 20 pixels inside both edges: move 0 lands at 20, move 1
    // at 57. The canvas must be wider than 40 pixels for the modulus to be positive.
    const auto pixel = [width](int i) { return 20 + (i * 37) % (width - 40); };
    // Alternated, so that both meet the same machine load.
    double marker = 0.0;
    double plain = 0.0;
    for (int round = 0; round < 3; ++round) {
        marker += millisecondsPerMove([&](int i) {
            curvePlot.displayMarkers(pixel(i), QPointF(0.0, 0.0));
            curvePlot.replot();
            QCoreApplication::processEvents(); // the paint the replot scheduled
        });
        plain += millisecondsPerMove([&](int) {
            plainPlot.replot();
            QCoreApplication::processEvents();
        });
    }
    // Each round added an average per move, so dividing by the three rounds gives the overall
    // average.
    marker /= 3;
    plain /= 3;
    const double ratio = marker / plain;
    std::printf("curve plot, marker and replot: %.2f ms per move\n", marker);
    std::printf("plain Qwt plot replot:         %.2f ms per move\n", plain);
    std::printf("ratio: %.3f (target at most 1.2)\n", ratio);
    return ratio <= 1.2 ? 0 : 1;
}
