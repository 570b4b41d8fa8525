/*
 * Checks the small analog and histogram preview plots against a mass range and a scan: how many
 * points they draw, how mouse and keyboard select a value, and what their titles say. A case
 * builds a configuration and a scan with the helpers, hands plain pointers to a plot, and reads
 * back curves, markers and recorded signals. Input events are delivered synchronously, so their
 * effect can be checked on the next line. Modifier keys and window activity come from replaceable
 * global queries, which are set only for the length of a block.
 */
#include "common/ScanPlotFixtures.h"

#include "scanplots/PlotDataBuffer.h"
#include "scanplots/PreviewPlots.h"

#include "DialogHooks.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <qwt_plot_marker.h>

#include <cmath>

namespace {

// The selection line follows the mouse only in an active window and reads
// the modifiers from the window system; tests answer both.
struct InputAnswers
{
    // The modifiers are captured by value, because the query runs after this constructor has
    // returned.
    explicit InputAnswers(Qt::KeyboardModifiers held)
    {
        Graphora::setModifiersQuery([held] { return held; });
        Graphora::setActiveWindowQuery([] { return true; });
    }
    // Empty functions take the answers out again, so a later case does not inherit a held Shift.
    // Instances must not be nested: the inner one would clear the outer one's answers as well.
    ~InputAnswers()
    {
        Graphora::setModifiersQuery({});
        Graphora::setActiveWindowQuery({});
    }
};

// scanOf(4, 1.0) holds 1, 2, 3, 4. With a start mass of 1 and one point per AMU, each value
// therefore equals its mass.
SpectrumScan scanOf(int n, double base)
{
    SpectrumScan scan;
    scan.time = 0;
    for (int i = 0; i < n; ++i)
        scan.values.append(base + i);
    return scan;
}

// Both end masses count: 1 to 50 with 10 points per AMU makes 49 * 10 + 1 = 491 masses.
std::unique_ptr<MassRangeCfg> rangeCfg(int mode, int start, int stop, int ppa)
{
    auto cfg = std::make_unique<MassRangeCfg>(mode, nullptr);
    cfg->setStartMass(start);
    cfg->setStopMass(stop);
    cfg->setPointsPerAmu(ppa);
    return cfg;
}

void sendMouseMove(QWidget *canvas, const QPointF &at)
{
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
}

void sendKey(QWidget *plot, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(plot, &press);
}

// The first series marker of a preview, through the marker the plot keeps
// on its canvas items.
QwtPlotMarker *seriesMarker(QwtPlot &plot)
{
    // Filtering by the marker type is what makes the static cast valid. The line style then tells
    // the series marker (cross) from the selection line (horizontal).
    for (QwtPlotItem *item : plot.itemList(QwtPlotItem::Rtti_PlotMarker)) {
        auto *marker = static_cast<QwtPlotMarker *>(item);
        if (marker->lineStyle() == QwtPlotMarker::Cross)
            return marker;
    }
    return nullptr;
}

QwtPlotMarker *selectionLine(QwtPlot &plot)
{
    for (QwtPlotItem *item : plot.itemList(QwtPlotItem::Rtti_PlotMarker)) {
        auto *marker = static_cast<QwtPlotMarker *>(item);
        if (marker->lineStyle() == QwtPlotMarker::HLine)
            return marker;
    }
    return nullptr;
}

} // namespace

class TestPreviewPlots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each case and data row, which undoes the locale that scanTitles() leaves behind.
    void init() { QLocale::setDefault(QLocale::c()); }
    void massesFromTheConfiguration();
    void fewerValuesDrawFewerPoints();
    void shiftMovesTheSelectionLine_data();
    void shiftMovesTheSelectionLine();
    void returnSelectsTheMarkedSample_data();
    void returnSelectsTheMarkedSample();
    void scanTitles();
};

void TestPreviewPlots::massesFromTheConfiguration()
{
    auto cfg = rangeCfg(1, 1, 50, 10);
    const SpectrumScan scan = scanOf(491, 1.0);
    LiteAnalogPlot plot(&scan, cfg.get(), 3);
    QCOMPARE(plot.masses().size(), 491);
    QCOMPARE(plot.masses().first(), 1.0);
    QCOMPARE(plot.masses().at(1), 1.1);
    QCOMPARE(plot.masses().last(), 50.0);
    QCOMPARE(plot.title().text(), QStringLiteral("Analog Scan"));
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Intensity (mbar)"));
    QCOMPARE(plot.rtti(), 1);

    // The same 491 values now meet a range of only 50 masses, which shows that masses() follows
    // the configuration and not the scan.
    auto hcfg = rangeCfg(2, 1, 50, 1);
    LiteHistogramPlot bars(&scan, hcfg.get(), 4);
    QCOMPARE(bars.masses().size(), 50);
    QCOMPARE(bars.rtti(), 2);
    QCOMPARE(bars.barChartBaseline(), 1e-18);
    QCOMPARE(bars.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Ion Current (Amp)"));
}

void TestPreviewPlots::fewerValuesDrawFewerPoints()
{
    // This range has 91 masses. The smaller of mass count and value count decides what is drawn:
    // 40 values give 40 points, and 91 give the whole range.
    auto cfg = rangeCfg(1, 1, 10, 10);
    const SpectrumScan shorter = scanOf(40, 1.0);
    LiteAnalogPlot plot(&shorter, cfg.get(), 3);
    QCOMPARE(plot.intensityCurve()->dataSize(), size_t(40));
    const SpectrumScan full = scanOf(91, 1.0);
    plot.setScan(&full);
    QCOMPARE(plot.intensityCurve()->dataSize(), size_t(91));

    // With 10 masses the limit works the other way round: 40 values still give 10 bars, while 4
    // values give 4.
    auto hcfg = rangeCfg(2, 1, 10, 1);
    LiteHistogramPlot bars(&shorter, hcfg.get(), 3);
    QCOMPARE(bars.intensityChart()->dataSize(), size_t(10));
    const SpectrumScan few = scanOf(4, 1.0);
    bars.setScan(&few);
    QCOMPARE(bars.intensityChart()->dataSize(), size_t(4));
}

void TestPreviewPlots::shiftMovesTheSelectionLine_data()
{
    QTest::addColumn<bool>("histogram");
    QTest::newRow("analog") << false;
    QTest::newRow("histogram") << true;
}

void TestPreviewPlots::shiftMovesTheSelectionLine()
{
    QFETCH(bool, histogram);
    auto cfg = rangeCfg(histogram ? 2 : 1, 1, 10, histogram ? 1 : 10);
    const SpectrumScan scan = scanOf(91, 1.0);
    std::unique_ptr<VoidPlot> plot;
    if (histogram)
        plot = std::make_unique<LiteHistogramPlot>(&scan, cfg.get(), 3);
    else
        plot = std::make_unique<LiteAnalogPlot>(&scan, cfg.get(), 3);
    // Size, a fixed scale and a replot come first, so that the pixel-to-value conversion below
    // uses the final layout.
    plot->resize(600, 400);
    plot->setAxisScale(QwtPlot::yLeft, 0.0, 100.0);
    plot->show();
    plot->replot();
    QSignalSpy spy(plot.get(), SIGNAL(sampleSelected(QPointF)));
    QwtPlotMarker *line = selectionLine(*plot);
    QVERIFY(line && !line->isVisible());
    // The expected value comes from the plot's own scale at pixel row 100, which keeps the check
    // independent of fonts and margins.
    const double y = plot->invTransform(QwtPlot::yLeft, 100);
    {
        const InputAnswers shift(Qt::ShiftModifier);
        sendMouseMove(plot->canvas(), QPointF(200, 100));
    }
    QCOMPARE(spy.size(), 1);
    const QPointF point = spy.at(0).at(0).toPointF();
    // The selection line is horizontal, so only y has a meaning and x is reported as 0.
    QCOMPARE(point.x(), 0.0);
    QCOMPARE(point.y(), y);
    QVERIFY(line->isVisible());
    QCOMPARE(line->yValue(), y);
    {
        // Without Shift the pointer may move on, here to row 150, but the line keeps its value and
        // no second signal is sent.
        const InputAnswers none(Qt::NoModifier);
        sendMouseMove(plot->canvas(), QPointF(220, 150));
    }
    QCOMPARE(spy.size(), 1);
    QCOMPARE(line->yValue(), y);
}

void TestPreviewPlots::returnSelectsTheMarkedSample_data()
{
    QTest::addColumn<bool>("histogram");
    QTest::newRow("analog") << false;
    QTest::newRow("histogram") << true;
}

void TestPreviewPlots::returnSelectsTheMarkedSample()
{
    QFETCH(bool, histogram);
    // One point per AMU for both plot kinds gives ten samples, (1, 1) to (10, 10).
    auto cfg = rangeCfg(histogram ? 2 : 1, 1, 10, 1);
    const SpectrumScan scan = scanOf(10, 1.0);
    std::unique_ptr<VoidPlot> plot;
    if (histogram)
        plot = std::make_unique<LiteHistogramPlot>(&scan, cfg.get(), 3);
    else
        plot = std::make_unique<LiteAnalogPlot>(&scan, cfg.get(), 3);
    plot->resize(600, 400);
    plot->show();
    plot->replot();
    QSignalSpy selected(plot.get(), SIGNAL(sampleSelected(QPointF)));
    QSignalSpy steps(plot.get(), SIGNAL(nextScanRequested(int)));

    sendKey(plot.get(), Qt::Key_Return, Qt::NoModifier); // nothing marked yet
    QCOMPARE(selected.size(), 0);
    sendKey(plot.get(), Qt::Key_End, Qt::NoModifier); // a new marker starts at the first sample
    // The second press moves the marker from the first sample to the last one.
    sendKey(plot.get(), Qt::Key_End, Qt::NoModifier);
    QwtPlotMarker *marker = seriesMarker(*plot);
    QVERIFY(marker && marker->isVisible());
    QCOMPARE(marker->value(), QPointF(10.0, 10.0));

    // Return with Control held must not select. The keypad's Enter does the same as Return.
    sendKey(plot.get(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(selected.size(), 0);
    sendKey(plot.get(), Qt::Key_Enter, Qt::NoModifier);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toPointF(), QPointF(10.0, 10.0));
    QCOMPARE(selectionLine(*plot)->value(), QPointF(10.0, 10.0));

    // With Control held, these keys request another scan by a signed step.
    sendKey(plot.get(), Qt::Key_Left, Qt::ControlModifier);
    sendKey(plot.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps.at(0).at(0).toInt(), -1);
    QCOMPARE(steps.at(1).at(0).toInt(), 1073741823);
}

void TestPreviewPlots::scanTitles()
{
    // Digit grouping shows only in a locale that has it. The analog title groups its numbers,
    // while the histogram title stays ungrouped in the same locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto cfg = rangeCfg(1, 1, 10, 1);
    LiteAnalogPlot analog(nullptr, cfg.get(), 3);
    // The scan index counts from zero and is shown plus one: 1233 becomes 1,234.
    analog.setScanTitle(1233, 5000);
    QCOMPARE(analog.title().text(), QStringLiteral("Analog Scan (1,234/5,000)"));
    LiteHistogramPlot bars(nullptr, cfg.get(), 3);
    bars.setScanTitle(1233, 5000);
    QCOMPARE(bars.title().text(), QStringLiteral("Histogram Scan (1234/5000)"));
    // A negative total drops the part after the slash.
    bars.setScanTitle(1233, -1);
    QCOMPARE(bars.title().text(), QStringLiteral("Histogram Scan (1234)"));
    QCOMPARE(bars.title().font().pointSize(), QApplication::font().pointSize() + 2);
}

QTEST_MAIN(TestPreviewPlots)
#include "tst_previewplots.moc"
