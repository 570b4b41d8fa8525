/*
 * Feeds series with infinities and NaN to the bounding-rectangle code and to two kinds of plot,
 * and checks the result against the finite samples. The first tests compare rectangles directly,
 * for points and for sets. The later ones attach data to a plot, let it autoscale and read the
 * left axis back, so they also cover the way from the series through Qwt's scale engine.
 */
#include "FiniteBounds.h"
#include "MultiBarPlot.h"

#include <QTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <limits>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Sample i gets x = i + 1, so {2, inf, 3} becomes (1, 2), (2, inf), (3, 3). The finite points span
// x 1 to 3 and y 2 to 3, hence the expected QRectF(1, 2, 2, 1).
QVector<QPointF> points(const QList<double> &y)
{
    QVector<QPointF> samples;
    for (int i = 0; i < y.size(); ++i)
        samples.append(QPointF(i + 1, y.at(i)));
    return samples;
}

} // namespace

// Autoscaling over series that hold infinities or NaN: the scale is made for
// the finite samples alone.
class TestFiniteBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pointBounds_data();
    void pointBounds();
    void partialRangeAndSets();
    void curveScaleFollowsFiniteSamples_data();
    void curveScaleFollowsFiniteSamples();
    void groupedBarsScaleFollowsFiniteValues();
};

void TestFiniteBounds::pointBounds_data()
{
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("finite") << QList<double> {2, 5, 3} << QRectF(1, 2, 2, 3);
    QTest::newRow("infinity") << QList<double> {2, kInf, 3} << QRectF(1, 2, 2, 1);
    // A refused sample loses its x as well: the rectangle starts at x = 2, not 1.
    QTest::newRow("minus infinity first") << QList<double> {-kInf, 5, 3} << QRectF(2, 3, 1, 2);
    QTest::newRow("NaN last") << QList<double> {2, 5, kNan} << QRectF(1, 2, 1, 3);
    QTest::newRow("one finite") << QList<double> {kNan, 4, kInf} << QRectF(2, 4, 0, 0);
    // Negative width and height mark a rectangle without bounds, unlike the zero size of a single
    // finite point in the row above.
    QTest::newRow("none finite") << QList<double> {kNan, kInf, -kInf} << QRectF(1, 1, -2, -2);
    QTest::newRow("empty") << QList<double> {} << QRectF(1, 1, -2, -2);
}

void TestFiniteBounds::pointBounds()
{
    QFETCH(QList<double>, y);
    QFETCH(QRectF, expected);
    const FinitePointSeries series(points(y));
    QCOMPARE(series.boundingRect(), expected);
    QCOMPARE(Graphora::finiteBoundingRect(series), expected);
}

void TestFiniteBounds::partialRangeAndSets()
{
    const FinitePointSeries series(points({9, 2, kInf, 3, 7}));
    // Both indices are inclusive: samples 1 to 3 are (2, 2), (3, inf) and (4, 3). In the next
    // check the end index 99 stops at the last sample, (5, 7).
    QCOMPARE(Graphora::finiteBoundingRect(series, 1, 3), QRectF(2, 2, 2, 1));
    QCOMPARE(Graphora::finiteBoundingRect(series, 3, 99), QRectF(4, 3, 1, 4));

    // Only 2 at x = 1 and -1 at x = 2 count. The empty set adds no x, and the 100 is dropped
    // because its own x is infinite.
    const FiniteSetSeries sets({QwtSetSample(1, {2, kInf}), QwtSetSample(2, {kNan, -1}),
                                QwtSetSample(3, {}), QwtSetSample(kInf, {100})});
    QCOMPARE(sets.boundingRect(), QRectF(1, -1, 1, 3));
}

void TestFiniteBounds::curveScaleFollowsFiniteSamples_data()
{
    QTest::addColumn<QList<double>>("y");
    QTest::newRow("infinity") << QList<double> {2, kInf, 3, 4};
    QTest::newRow("minus infinity") << QList<double> {2, 3, -kInf, 4};
    QTest::newRow("NaN first") << QList<double> {kNan, 2, 3, 4};
}

void TestFiniteBounds::curveScaleFollowsFiniteSamples()
{
    QFETCH(QList<double>, y);
    QwtPlot plot;
    plot.setAxisAutoScale(QwtAxis::YLeft);
    auto *curve = new QwtPlotCurve;
    // The curve takes ownership of the series, and the plot deletes its attached curve.
    curve->setData(new FinitePointSeries(points(y)));
    curve->attach(&plot);
    plot.replot();
    const QwtScaleDiv &scale = plot.axisScaleDiv(QwtAxis::YLeft);
    // The finite values run from 2 to 4; one unit of room on each side lets the scale engine round
    // outwards to its steps.
    QVERIFY2(scale.lowerBound() <= 2 && scale.lowerBound() >= 1,
             qPrintable(QString::number(scale.lowerBound())));
    QVERIFY2(scale.upperBound() >= 4 && scale.upperBound() <= 5,
             qPrintable(QString::number(scale.upperBound())));
}

void TestFiniteBounds::groupedBarsScaleFollowsFiniteValues()
{
    MultiBarPlot plot;
    plot.resize(640, 400);
    QList<QwtSetSample> samples {QwtSetSample(1, {2, kInf}), QwtSetSample(2, {kNan, 40}),
                                 QwtSetSample(3, {-kInf, 10})};
    plot.updateMultiBarChart(&samples, {Qt::red, Qt::blue}, {QwtText("A"), QwtText("B")});
    plot.zoomFullScale();
    const QwtScaleDiv &scale = plot.axisScaleDiv(QwtAxis::YLeft);
    QVERIFY2(std::isfinite(scale.upperBound()) && scale.upperBound() >= 40
                 && scale.upperBound() <= 50,
             qPrintable(QString::number(scale.upperBound())));
    QVERIFY2(scale.lowerBound() <= 2 && scale.lowerBound() >= -1,
             qPrintable(QString::number(scale.lowerBound())));

    // The highest value falls from 40 to 6, so a scale still held from the earlier data would fail
    // the limit of 10.
    samples = {QwtSetSample(1, {5, 6})};
    plot.updateMultiBarChart(&samples);
    plot.replot();
    QVERIFY(plot.axisScaleDiv(QwtAxis::YLeft).upperBound() <= 10);
}

QTEST_MAIN(TestFiniteBounds)
#include "tst_finitebounds.moc"
