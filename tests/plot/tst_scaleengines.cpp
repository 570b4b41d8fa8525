/*
 * Runs scale engines on given ranges and checks the bounds and steps they come up with. The linear
 * rows compare a bounded engine with a plain QwtLinearScaleEngine that gets the clamped range, so
 * Qwt itself supplies the expected step. The log and positive tests check floor, ceiling and
 * shifted intervals against numbers. autoScale rewrites the bounds passed to it, which is why the
 * tests hand it local copies.
 */
#include "ScaleEngines.h"

#include <QTest>

#include <qwt_transform.h>

class TestScaleEngines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundLinear_data();
    void boundLinear();
    void boundLog();
    void positiveLinear_data();
    void positiveLinear();
};

// The engine answers as the plain linear engine would for the clamped bounds.
void TestScaleEngines::boundLinear_data()
{
    QTest::addColumn<double>("floor");
    QTest::addColumn<double>("ceiling");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<double>("clamped1");
    QTest::addColumn<double>("clamped2");
    QTest::newRow("both clamped") << 0.0 << 10.0 << -5.0 << 20.0 << 0.0 << 10.0;
    QTest::newRow("inside") << 0.0 << 10.0 << 2.0 << 8.0 << 2.0 << 8.0;
    // The floor acts on the lower value and the ceiling on the upper one: 5 lies above the ceiling
    // 3 and yet stays, while 8 drops to 3, so the expected pair is reversed.
    QTest::newRow("above ceiling, as they are") << -100.0 << 3.0 << 5.0 << 8.0 << 5.0 << 3.0;
    QTest::newRow("defaults") << -2147483648.0 << 1.7976931348623157e308 << -5.0 << 20.0 << -5.0
                              << 20.0;
}

void TestScaleEngines::boundLinear()
{
    QFETCH(double, floor);
    QFETCH(double, ceiling);
    QFETCH(double, x1);
    QFETCH(double, x2);
    QFETCH(double, clamped1);
    QFETCH(double, clamped2);

    const BoundLinearScaleEngine engine(floor, ceiling);
    double a = x1, b = x2, step = 0.0;
    engine.autoScale(8, a, b, step);
    const QwtLinearScaleEngine plain(10);
    double c = clamped1, d = clamped2, plainStep = 0.0;
    plain.autoScale(8, c, d, plainStep);
    QCOMPARE(a, c);
    QCOMPARE(b, d);
    QCOMPARE(step, plainStep);

    // An explicitly set scale keeps its bounds.
    const QwtScaleDiv division = engine.divideScale(-5.0, 20.0, 8, 5);
    QCOMPARE(division.lowerBound(), -5.0);
    QCOMPARE(division.upperBound(), 20.0);
}

void TestScaleEngines::boundLog()
{
    const BoundLinearScaleEngine defaults;
    QCOMPARE(defaults.floor(), -2147483648.0);

    BoundLogScaleEngine engine(1e-14);
    QCOMPARE(engine.floor(), 1e-14);
    double x1 = 1e-20, x2 = 1e-5, step = 0.0;
    engine.autoScale(12, x1, x2, step);
    // The lower end has to rise from 1e-20 to the floor. The factor leaves a thousandth for
    // rounding on the way through logarithms.
    QVERIFY(x1 >= 1e-14 * 0.999);
    QVERIFY(x2 >= 1e-5);

    const BoundLogScaleEngine lowest;
    QCOMPARE(lowest.floor(), QwtLogTransform::LogMin);
    const BoundLogScaleEngine negative(-3.0);
    QCOMPARE(negative.floor(), QwtLogTransform::LogMin);

    engine.setFloor(0.0); // the setter stores what it is given
    QCOMPARE(engine.floor(), 0.0);
    engine.setCeiling(1e-6);
    double y1 = 1e-9, y2 = 1e-3;
    engine.autoScale(12, y1, y2, step);
    QVERIFY(y2 <= 1e-6 * 1.001);
}

void TestScaleEngines::positiveLinear_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    // The interval moves up by 10 and keeps its width of 60.
    QTest::newRow("negative start shifts") << -10.0 << 50.0 << 0.0 << 60.0;
    QTest::newRow("positive stays") << 5.0 << 50.0 << 5.0 << 50.0;
}

void TestScaleEngines::positiveLinear()
{
    QFETCH(double, x1);
    QFETCH(double, x2);
    QFETCH(double, lower);
    QFETCH(double, upper);
    const PositiveLinearScaleEngine engine;
    const QwtScaleDiv division = engine.divideScale(x1, x2, 10, 5);
    QCOMPARE(division.lowerBound(), lower);
    QCOMPARE(division.upperBound(), upper);
    double a = x1, b = x2, step = 0.0;
    engine.autoScale(10, a, b, step);
    // Autoscaling may round outwards, so the bounds are limits here rather than exact values.
    QVERIFY(a >= 0.0);
    QVERIFY(b >= upper);
}

QTEST_MAIN(TestScaleEngines)
#include "tst_scaleengines.moc"
