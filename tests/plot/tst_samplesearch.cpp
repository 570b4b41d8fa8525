/*
 * Checks looking up a sample by its x value in a point series, exactly or by nearest distance, and
 * stepping from an index to its neighbours. Both tests are table-driven: a row gives the x values,
 * seriesAt() turns them into a series, and the results are compared with the row's expectations.
 * An index of -1 stands for no result.
 */
#include "SampleSearch.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Graphora::Internal;

namespace {

QwtPointSeriesData seriesAt(const QList<double> &xs)
{
    QVector<QPointF> points;
    // The y value 10x + 1 makes the sample at x = 0 the point (0, 1), distinct from the (0, 0)
    // expected for an empty series.
    for (double x : xs)
        points.append(QPointF(x, 10.0 * x + 1.0));
    return QwtPointSeriesData(points);
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestSampleSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data();
    void search();
    void steps_data();
    void steps();
};

void TestSampleSearch::search_data()
{
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("exact");
    QTest::addColumn<int>("estimate"); // nearest, mode 0
    QTest::addColumn<int>("halving");  // nearest, mode 1

    const QList<double> even {0, 1, 2, 3};
    QTest::newRow("on a sample") << even << 2.0 << 2 << 2 << 2;
    // 2.5 is equally far from 2 and 3; both modes must settle the tie towards the higher index.
    QTest::newRow("midpoint goes up") << even << 2.5 << -1 << 3 << 3;
    QTest::newRow("below midpoint") << even << 2.4 << -1 << 2 << 2;
    QTest::newRow("estimate rounds half up") << even << 1.49 << -1 << 1 << 1;
    // Outside the series the nearest search stops at the end sample, while the exact search finds
    // nothing.
    QTest::newRow("left of the series") << even << -7.0 << -1 << 0 << 0;
    QTest::newRow("right of the series") << even << 10.0 << -1 << 3 << 3;
    // NaN equals nothing and has no nearest sample, so all three searches give -1.
    QTest::newRow("NaN") << even << NaN << -1 << -1 << -1;
    QTest::newRow("uneven spacing") << QList<double> {0, 1, 10} << 9.0 << -1 << 2 << 2;
    // 4 is 3 away from the sample at 1 and 6 away from the one at 10, so index 1 is nearest.
    QTest::newRow("uneven, estimate misses") << QList<double> {0, 1, 10} << 4.0 << -1 << 1 << 1;
    QTest::newRow("one sample, on it") << QList<double> {5} << 5.0 << 0 << 0 << 0;
    // The modes differ here: one sample has no spacing to estimate from, but halving still returns
    // it.
    QTest::newRow("one sample, beside it") << QList<double> {5} << 5.1 << -1 << -1 << 0;
    QTest::newRow("empty") << QList<double> {} << 1.0 << -1 << -1 << -1;
    // With equal x values the spacing is 0 and the estimate gives -1; the exact search lands on
    // the middle sample, halving on the first.
    QTest::newRow("equal ends") << QList<double> {2, 2, 2} << 2.0 << 1 << -1 << 0;
    QTest::newRow("long series")
        << [] {
               QList<double> xs;
               for (int i = 0; i < 1001; ++i)
                   xs.append(i * 0.5);
               return xs;
           }()
        << 123.26 << -1 << 247 << 247;
}

void TestSampleSearch::search()
{
    QFETCH(QList<double>, xs);
    QFETCH(double, x);
    QFETCH(int, exact);
    QFETCH(int, estimate);
    QFETCH(int, halving);
    const QwtPointSeriesData series = seriesAt(xs);
    QCOMPARE(findSampleIndex(&series, x), exact);
    QCOMPARE(findNearestSampleIndex(&series, x, EstimateFromSpacing), estimate);
    QCOMPARE(findNearestSampleIndex(&series, x, BinarySearch), halving);
    // Modes other than 0 and 1 must give -1 whatever the series holds.
    QCOMPARE(findNearestSampleIndex(&series, x, 2), -1);
    QCOMPARE(findNearestSampleIndex(&series, x, -1), -1);
}

void TestSampleSearch::steps_data()
{
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("next");
    QTest::addColumn<QPointF>("previous");

    const QList<double> even {0, 1, 2, 3};
    QTest::newRow("inside") << even << 1 << QPointF(2, 21) << QPointF(0, 1);
    QTest::newRow("at the last") << even << 3 << QPointF(3, 31) << QPointF(2, 21);
    QTest::newRow("at the first") << even << 0 << QPointF(1, 11) << QPointF(0, 1);
    // An index outside the series is brought to the nearer end without a further step, so both
    // directions return the same sample.
    QTest::newRow("far below") << even << -5 << QPointF(0, 1) << QPointF(0, 1);
    QTest::newRow("far above") << even << 40 << QPointF(3, 31) << QPointF(3, 31);
    QTest::newRow("one sample") << QList<double> {5} << 0 << QPointF(5, 51) << QPointF(5, 51);
    QTest::newRow("empty") << QList<double> {} << 0 << QPointF(0, 0) << QPointF(0, 0);
}

void TestSampleSearch::steps()
{
    QFETCH(QList<double>, xs);
    QFETCH(int, index);
    QFETCH(QPointF, next);
    QFETCH(QPointF, previous);
    const QwtPointSeriesData series = seriesAt(xs);
    QCOMPARE(nextSample(&series, index), next);
    QCOMPARE(previousSample(&series, index), previous);
}

// The searches touch only data, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestSampleSearch)
#include "tst_samplesearch.moc"
