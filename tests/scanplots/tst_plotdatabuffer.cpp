/*
 * Checks the buffers that sit between growing source lists and Qwt's curves and bar charts:
 * clamping, scaling, the choice of drawn samples, bounds and painting. The lists stay with the
 * test and the buffers point to them, so the lists must outlive the buffers. Growth is taken in by
 * appendNew(), or by updateSamples() on a curve or chart, while rebuild() reads again from the
 * start with the current factor. For bounds and for painted pixels, Qwt's own result is the
 * reference to match.
 */
#include "scanplots/PlotDataBuffer.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <qwt_painter.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_series_data.h>

#include <cmath>
#include <limits>

#include <cmath>
#include <limits>

class TestPlotDataBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clampToFloor_data();
    void clampToFloor();
    void scalingFactorRebuilds();
    void curveDrawsCommonLength();
    void scaleToMaximumTakesEffectOnRebuild();
    void unboundBufferStaysEmpty();
    void setDataSourcesKeepsClamp();
    void appendNewReadsOnlyTheGrowth();
    void curveNeverReadsPastAClearedBuffer();
    void barChartPoints();
    void nonFiniteSamplesStayOutOfScaling_data();
    void nonFiniteSamplesStayOutOfScaling();
    void visibleRangeNarrowsToCanvas();
    void boundsMatchQwt_data();
    void boundsMatchQwt();
    void denseCurveDrawsAsQwtDrewEverySample_data();
    void denseCurveDrawsAsQwtDrewEverySample();
    void attributes();
};

namespace {

// Qwt's own bounds of the finite samples from..from+count-1.
QRectF qwtBounds(const QList<double> &x, const QList<double> &y, int from, int count)
{
    QVector<QPointF> points;
    for (int i = from; i < from + count; ++i) {
        // A pair is dropped when either coordinate is not finite. With no pair left, Qwt returns
        // an invalid rectangle of negative height, and the curve has to give the same one.
        if (std::isfinite(x.at(i)) && std::isfinite(y.at(i)))
            points.append(QPointF(x.at(i), y.at(i)));
    }
    return QwtPointSeriesData(points).boundingRect();
}

// A noisy walk with a few one-sample spikes: what a long trend looks like.
QList<double> walk(int count, quint32 seed)
{
    // A fixed seed gives the same walk in each run, so a failing picture can be reproduced.
    QRandomGenerator random(seed);
    QList<double> values;
    double v = 50.0;
    for (int i = 0; i < count; ++i) {
        v += random.bounded(2.0) - 1.0;
        // The 40 is added to the stored value and not to v, so the walk falls back at the next
        // sample. Spikes land on 17, 9990, 19963 and so on; a reduction that drops even one of
        // these samples loses a tall line.
        values.append(i % 9973 == 17 ? v + 40.0 : v);
    }
    return values;
}

} // namespace

void TestPlotDataBuffer::clampToFloor_data()
{
    QTest::addColumn<bool>("clamp");
    QTest::addColumn<QList<double>>("expected");
    // 0 and -3 have no logarithm and become the floor 1e-18; 2 lies above the floor and passes
    // unchanged.
    QTest::newRow("clamped") << true << QList<double> {1e-18, 1e-18, 2.0};
    QTest::newRow("unclamped") << false << QList<double> {0.0, -3.0, 2.0};
}

void TestPlotDataBuffer::clampToFloor()
{
    QFETCH(bool, clamp);
    QFETCH(QList<double>, expected);
    const QList<double> x = {1, 2, 3};
    const QList<double> y = {0.0, -3.0, 2.0};
    PlotDataBuffer buffer(&x, &y);
    buffer.clampToFloor = clamp;
    buffer.appendNew();
    QCOMPARE(buffer.yBuffer, expected);
    // The minimum is taken from the stored values, so it is the floor when clamping is on and the
    // raw -3 when it is off.
    QCOMPARE(buffer.yMin, clamp ? 1e-18 : -3.0);
    QCOMPARE(buffer.yMax, 2.0);
}

void TestPlotDataBuffer::scalingFactorRebuilds()
{
    const QList<double> x = {1, 2, 3};
    const QList<double> y = {1, 3, 5};
    PlotDataCurve curve(QStringLiteral("c"), &x, &y);
    curve.updateSamples();
    // No updateSamples() follows: setScalingFactor() itself has to redo the values already read,
    // 1, 3, 5 to 2, 6, 10, together with their range. Assigning scaleFactor directly doesn't do
    // that, as later tests show.
    curve.setScalingFactor(2);
    QCOMPARE(curve.yBuffer, (QList<double> {2, 6, 10}));
    QCOMPARE(curve.yMin, 2.0);
    QCOMPARE(curve.yMax, 10.0);
    QCOMPARE(curve.dataSize(), size_t(3));
    QCOMPARE(curve.sample(2), QPointF(3, 10));
}

void TestPlotDataBuffer::curveDrawsCommonLength()
{
    QList<double> x, y;
    // Ten x values but only nine y values, as when x has been written and its y is still to come.
    // Only complete pairs may be drawn.
    for (int i = 0; i < 10; ++i)
        x << i;
    for (int i = 0; i < 9; ++i)
        y << i * 10;
    PlotDataCurve curve(QStringLiteral("c"), &x, &y);
    QVERIFY(curve.testPaintAttribute(QwtPlotCurve::FilterPointsAggressive));
    curve.updateSamples();
    QCOMPARE(curve.dataSize(), size_t(9));
    // Starting at 4 leaves the indices 4 to 8, five samples, and sample(0) is then source index 4,
    // the point (4, 40).
    curve.setSamplesFrom(4);
    QCOMPARE(curve.dataSize(), size_t(5));
    QCOMPARE(curve.sample(0), QPointF(4, 40));
    // A start at the common length 9, or beyond it at 12, has to give zero samples; 9 - 12 must
    // not turn into a huge unsigned count.
    curve.setSamplesFrom(9);
    QCOMPARE(curve.dataSize(), size_t(0));
    curve.setSamplesFrom(12);
    QCOMPARE(curve.dataSize(), size_t(0));
    QCOMPARE(curve.ySamplesFrom(4), 5);
    QCOMPARE(curve.ySamplesFrom(12), 0);
    // Index 10 is one past the last x, so the answer is a null pointer; index 8 is the last y and
    // still valid.
    QVERIFY(curve.xData(10) == nullptr);
    QCOMPARE(*curve.yData(8), 80.0);
}

void TestPlotDataBuffer::scaleToMaximumTakesEffectOnRebuild()
{
    const QList<double> x = {1, 2, 3};
    const QList<double> y = {2, 4, 5};
    PlotDataBuffer buffer(&x, &y);
    buffer.appendNew();
    // The factor is target over maximum, 100 / 5 = 20. It is only stored here: the values stay 2,
    // 4, 5 until rebuild() applies it.
    buffer.scaleToMaximum(100);
    QCOMPARE(buffer.yBuffer, (QList<double> {2, 4, 5}));
    QCOMPARE(buffer.scaleFactor, 20.0);
    buffer.rebuild();
    QCOMPARE(buffer.yBuffer, (QList<double> {40, 80, 100}));

    // A buffer that has not read its whole source is left alone.
    const QList<double> longer = {2, 4, 5, 7};
    // The new source has four values and the buffer holds three, so the known maximum may be out
    // of date and the factor stays at 20.
    buffer.ySource = &longer;
    buffer.scaleToMaximum(1);
    QCOMPARE(buffer.scaleFactor, 20.0);
}

void TestPlotDataBuffer::unboundBufferStaysEmpty()
{
    // None of these calls may touch the null sources; each has to leave the curve empty.
    PlotDataCurve curve(QStringLiteral("c"));
    curve.rebuild();
    curve.appendNew();
    curve.updateSamples();
    QCOMPARE(curve.xSampleCount(), 0);
    QCOMPARE(curve.ySampleCount(), 0);
    QCOMPARE(curve.dataSize(), size_t(0));
    const QList<double> x = {1, 2};
    // With just one source there are no pairs to form, so even the x values that could be read
    // stay out.
    curve.xSource = &x;
    curve.rebuild(); // still no y source
    QCOMPARE(curve.xSampleCount(), 0);
}

void TestPlotDataBuffer::setDataSourcesKeepsClamp()
{
    const QList<double> x = {1, 2};
    QList<double> y = {-1.0};
    PlotDataCurve curve(QStringLiteral("c"));
    curve.prepareDataForLogScale(true);
    // Set to a value other than 1 so that the reset shows: new sources put the factor back to 1
    // but keep the clamp, which was set up for the axis scale.
    curve.scaleFactor = 3.0;
    curve.setDataSources(&x, &y);
    QVERIFY(curve.clampToFloor);
    QCOMPARE(curve.scaleFactor, 1.0);
    curve.updateSamples();
    // The first value was clamped on the first read and this one is clamped as growth, so both
    // ways of reading honour the setting.
    y << 0.0;
    curve.updateSamples();
    QCOMPARE(curve.yBuffer, (QList<double> {1e-18, 1e-18}));
}

void TestPlotDataBuffer::appendNewReadsOnlyTheGrowth()
{
    QList<double> x = {1, 2};
    QList<double> y = {1, 2};
    PlotDataBuffer buffer(&x, &y);
    buffer.appendNew();
    buffer.scaleFactor = 10.0; // shows only from the next value on
    x << 3;
    y << 3;
    buffer.appendNew();
    QCOMPARE(buffer.xBuffer, (QList<double> {1, 2, 3}));
    // Only the new 3 is multiplied by 10. A second read of the whole source would have given 10,
    // 20, 30.
    QCOMPARE(buffer.yBuffer, (QList<double> {1, 2, 30}));
    QCOMPARE(buffer.yMax, 30.0);
}

void TestPlotDataBuffer::curveNeverReadsPastAClearedBuffer()
{
    QList<double> x, y;
    for (int i = 0; i < 1000; ++i) {
        x << i;
        y << i;
    }
    PlotDataCurve curve(QStringLiteral("c"), &x, &y);
    curve.updateSamples();
    QCOMPARE(curve.dataSize(), size_t(1000));
    // The number of samples Qwt asks for has to follow the buffer. If it stayed at 1000 after
    // clear(), the next paint would read past the end of an empty list.
    curve.clear(); // without handing the samples over again
    QCOMPARE(curve.dataSize(), size_t(0));
    curve.updateSamples();
    // The sources are emptied after they were read, then bound again; the 1000 samples from before
    // must not survive setDataSources().
    x.clear();
    y.clear();
    curve.setDataSources(&x, &y);
    QCOMPARE(curve.dataSize(), size_t(0));
}

void TestPlotDataBuffer::barChartPoints()
{
    const QList<double> x = {1, 2, 3};
    // The third x has no y, so two bars are drawn.
    const QList<double> y = {4, 5};
    PlotDataBarChart chart(QStringLiteral("b"));
    chart.setDataSources(&x, &y);
    chart.updateSamples();
    QCOMPARE(chart.dataSize(), size_t(2));
    QCOMPARE(chart.sample(1), QPointF(2, 5));
    chart.setSamplesFrom(1);
    QCOMPARE(chart.dataSize(), size_t(1));
    chart.setSamplesFrom(2);
    QCOMPARE(chart.dataSize(), size_t(0));
    // After a start at 2 nothing was left to draw. Changing the scale mode brings the chart back
    // to its first sample, so both bars count again.
    chart.prepareDataForLogScale(true);
    QCOMPARE(chart.dataSize(), size_t(2));
}

void TestPlotDataBuffer::nonFiniteSamplesStayOutOfScaling_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("infinity") << QList<double> {2, inf, 4} << 2.0 << 4.0;
    QTest::newRow("minus infinity first") << QList<double> {-inf, 3, 4} << 3.0 << 4.0;
    QTest::newRow("NaN first") << QList<double> {nan, 4, 3} << 3.0 << 4.0;
    QTest::newRow("NaN last") << QList<double> {1, 4, nan} << 1.0 << 4.0;
    // A NaN for low and high marks the row in which no sample is finite; the test reads its
    // expectations from that.
    QTest::newRow("none finite") << QList<double> {nan, inf} << nan << nan;
}

// Samples that are infinite or NaN stay in the buffers (the indices keep
// their cycles) but take no part in any range or bounds.
void TestPlotDataBuffer::nonFiniteSamplesStayOutOfScaling()
{
    QFETCH(QList<double>, y);
    QFETCH(double, low);
    QFETCH(double, high);
    QList<double> x;
    for (int i = 0; i < y.size(); ++i)
        x << i + 1;
    const bool some = !std::isnan(low);

    PlotDataCurve curve(QStringLiteral("c"), &x, &y);
    curve.updateSamples();
    QCOMPARE(curve.ySampleCount(), int(y.size()));
    QCOMPARE(std::isnan(curve.yMin), !some);
    if (some) {
        QCOMPARE(curve.yMin, low);
        QCOMPARE(curve.yMax, high);
        // The rectangle is in data coordinates, so top() is the smaller y and bottom() the larger
        // one.
        QCOMPARE(curve.boundingRect().top(), low);
        QCOMPARE(curve.boundingRect().bottom(), high);
    } else {
        // A negative height is how Qwt marks invalid bounds, which its autoscaling then leaves
        // out.
        QVERIFY(curve.boundingRect().height() < 0);
    }
    curve.scaleToMaximum(1.0);
    // With a maximum of 4 the factor is 0.25. With no finite sample the floor takes the maximum's
    // place, 1 / 1e-18 = 1e18, which avoids a division by zero or NaN.
    QCOMPARE(curve.scaleFactor, some ? 1.0 / high : 1e18);

    PlotDataBarChart chart(QStringLiteral("b"));
    chart.setDataSources(&x, &y);
    chart.updateSamples();
    QCOMPARE(chart.dataSize(), size_t(y.size()));
    if (some) {
        QCOMPARE(chart.data()->boundingRect().top(), low);
        QCOMPARE(chart.data()->boundingRect().bottom(), high);
    } else {
        QVERIFY(chart.data()->boundingRect().height() < 0);
    }
}

void TestPlotDataBuffer::visibleRangeNarrowsToCanvas()
{
    QList<double> x, y;
    for (int i = 0; i <= 100; ++i) {
        x << i;
        y << 1;
    }
    PlotDataCurve curve(QStringLiteral("c"), &x, &y);
    curve.updateSamples();
    QwtScaleMap xMap;
    xMap.setScaleInterval(0, 100);
    xMap.setPaintInterval(0, 1000); // 10 pixels per sample
    int from = 0;
    int to = 100;
    // The rectangle spans the pixels 200 to 505, which is x from 20 to 50.5. The range is narrowed
    // in place, so from and to are both input and result.
    curve.visibleRange(xMap, QwtScaleMap(), QRectF(200, 0, 305, 10), from, to);
    QCOMPARE(from, 20); // on the edge
    QCOMPARE(to, 50); // the last sample left of 505
    // A range already inside the canvas must stay as it is: narrowing may shrink it but never
    // widen it to 20..50.
    from = 30;
    to = 40;
    curve.visibleRange(xMap, QwtScaleMap(), QRectF(200, 0, 305, 10), from, to);
    QCOMPARE(from, 30);
    QCOMPARE(to, 40);
}

void TestPlotDataBuffer::boundsMatchQwt_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<int>("from"); // -1: updateSamples()
    QTest::newRow("whole") << QList<double> {1, 2, 3, 4} << QList<double> {5, -2, 7, 1} << -1;
    // Starting at index 2 leaves y 7 and 1, so the 9 and the -2 before it must not count.
    QTest::newRow("partial") << QList<double> {1, 2, 3, 4} << QList<double> {9, -2, 7, 1} << 2;
    // The 100 has no x yet and stays out of the first bounds. It gets its x when the test adds a
    // sample.
    QTest::newRow("y ahead of x") << QList<double> {1, 2, 3} << QList<double> {5, -2, 7, 100} << -1;
    // With x out of order, the first and last x, 3 and 2, are not the limits; those are 1 and 4.
    QTest::newRow("x unordered") << QList<double> {3, 1, 4, 2} << QList<double> {5, -2, 7, 1} << -1;
    QTest::newRow("x with equal steps")
        << QList<double> {1, 1, 2, 2} << QList<double> {0, 3, 1, 2} << -1;
    QTest::newRow("non-finite y") << QList<double> {1, 2, 3, 4} << QList<double> {nan, 5, inf, 2}
                                  << -1;
    // The last x is NaN, so its y of 99 has to go as well, although it is finite itself.
    QTest::newRow("non-finite x end")
        << QList<double> {1, 2, 3, nan} << QList<double> {4, 5, 6, 99} << -1;
    QTest::newRow("nothing finite") << QList<double> {1, 2} << QList<double> {nan, inf} << -1;
}

void TestPlotDataBuffer::boundsMatchQwt()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(int, from);
    PlotDataCurve curve(QStringLiteral("c"), &x, &y);
    curve.updateSamples();
    if (from >= 0)
        curve.setSamplesFrom(from);
    const int first = qMax(from, 0);
    const QRectF expected = qwtBounds(x, y, first, int(curve.dataSize()));
    QCOMPARE(curve.boundingRect(), expected);

    // Still right once the sources grow by a sample.
    x << x.size() + 10.0;
    // Lower than every y before it, so bounds kept from the first call would show wherever this
    // value has an x.
    y << -50.0;
    // This also returns the start to 0, so the expected bounds cover all samples even in the row
    // that began at 2.
    curve.updateSamples();
    QCOMPARE(curve.boundingRect(), qwtBounds(x, y, 0, int(curve.dataSize())));
}

void TestPlotDataBuffer::denseCurveDrawsAsQwtDrewEverySample_data()
{
    QTest::addColumn<double>("xFrom"); // the x scale, in samples
    QTest::addColumn<double>("xTo");
    QTest::addColumn<bool>("logY");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<bool>("plateaus");
    // 100000 samples on 640 columns are about 156 per column, so the reduction has much to leave
    // out.
    QTest::newRow("whole") << 0.0 << 100000.0 << false << 1 << false;
    QTest::newRow("zoomed into the middle") << 40000.0 << 43000.0 << false << 1 << false;
    QTest::newRow("log y") << 0.0 << 100000.0 << true << 1 << false;
    QTest::newRow("wide pen") << 0.0 << 100000.0 << false << 3 << false;
    // 300 samples on 640 columns are fewer than one per column; here the joining lines have to
    // come out right.
    QTest::newRow("few samples in view") << 50000.0 << 50300.0 << false << 1 << false;
    QTest::newRow("plateaus across columns") << 0.0 << 100000.0 << false << 1 << true;
}

// The reduced polyline must light the same pixels as Qwt's own filter does
// after mapping every sample, as the curve drew before. Qwt's splitting of
// long polylines is off here: where it cuts depends on the point count.
void TestPlotDataBuffer::denseCurveDrawsAsQwtDrewEverySample()
{
    QFETCH(double, xFrom);
    QFETCH(double, xTo);
    QFETCH(bool, logY);
    QFETCH(int, penWidth);
    QFETCH(bool, plateaus);
    QList<double> x;
    for (int i = 0; i < 100000; ++i)
        x << i;
    QList<double> y = walk(100000, 7);
    // Steps of 7000 samples cycle through 10, 30, 50, 70 and 90. Each is about 45 columns wide, so
    // whole columns hold one repeated value.
    if (plateaus) {
        for (int i = 0; i < y.size(); ++i)
            y[i] = 10.0 + (i / 7000) % 5 * 20.0;
    }
    PlotDataCurve curve(QStringLiteral("c"), &x, &y);
    curve.updateSamples();
    QwtPlotCurve every(QStringLiteral("every"));
    every.setPaintAttribute(QwtPlotCurve::FilterPointsAggressive, true);
    // Raw samples are not copied: x and y must stay alive and unchanged for as long as this curve
    // is drawn.
    every.setRawSamples(x.constData(), y.constData(), int(x.size()));
    const QPen pen(Qt::black, penWidth);
    curve.setPen(pen);
    every.setPen(pen);

    const QRectF canvas(0, 0, 640, 300);
    QwtScaleMap xMap;
    xMap.setScaleInterval(xFrom, xTo);
    xMap.setPaintInterval(canvas.left(), canvas.right());
    QwtScaleMap yMap;
    // The map takes ownership of the transformation and deletes it.
    if (logY)
        yMap.setTransformation(new QwtLogTransform);
    yMap.setScaleInterval(1.0, 120.0);
    // Pixel rows grow downwards, so the interval runs from the bottom to the top to put larger
    // values higher up.
    yMap.setPaintInterval(canvas.bottom(), canvas.top());
    // The splitting flag is global to Qwt. It is saved and put back before the comparison, because
    // a failing QCOMPARE leaves the function at once.
    const bool splitting = QwtPainter::polylineSplitting();
    QwtPainter::setPolylineSplitting(false);
    const auto render = [&](const QwtPlotCurve &item) {
        QImage image(canvas.size().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        item.draw(&painter, xMap, yMap, canvas);
        return image;
    };
    const QImage reduced = render(curve);
    const QImage full = render(every);
    QwtPainter::setPolylineSplitting(splitting);
    QCOMPARE(reduced, full);
}

void TestPlotDataBuffer::attributes()
{
    PlotDataCurve curve(QStringLiteral("c"));
    // An attribute that was never set reads as 0 through toInt(), so only isValid() tells it from
    // a stored 0.
    QVERIFY(!curve.attribute(1100).isValid());
    QCOMPARE(curve.attribute(1100).toInt(), 0);
    curve.setAttribute(1100, 28);
    QCOMPARE(curve.attribute(1100).toInt(), 28);
}

QTEST_MAIN(TestPlotDataBuffer)
#include "tst_plotdatabuffer.moc"
