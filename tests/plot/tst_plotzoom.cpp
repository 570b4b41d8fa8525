/*
 * Sends synthetic mouse, wheel and picker input to a plot and checks how the axis ranges respond;
 * it also covers the log scale switch, its lower limit and the tick label settings. Tests that
 * zoom or pan start from the known ranges set by prepare(), derive pixel positions from the canvas
 * size, deliver the input and read the result with range(). Between input and reading comes
 * updateAxes(), because Qwt stores a new scale at once but rebuilds the scale division only then.
 * Every test builds its own plot, so no state passes from one to the next.
 */
#include "TestPlot.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <qwt_plot_grid.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>

#include <cmath>

namespace {

// A laid-out plot with fixed scales: x 0..100, y-left 0..10, y-right 0..1.
void prepare(TestPlot &plot)
{
    plot.resize(600, 400);
    plot.setAxisScale(QwtAxis::XBottom, 0, 100);
    plot.setAxisScale(QwtAxis::YLeft, 0, 10);
    plot.enableAxis(QwtAxis::YRight);
    plot.setAxisScale(QwtAxis::YRight, 0, 1);
    plot.replot();
    // The plot is not shown here, so the layout is computed by hand; canvas sizes and
    // pixel-to-value maps depend on it.
    plot.updateLayout();
}

QPair<double, double> range(const QwtPlot &plot, int axis)
{
    // The division holds the bounds last applied, so a range set since the last updateAxes() or
    // replot() does not show here yet.
    const QwtScaleDiv &division = plot.axisScaleDiv(axis);
    return {division.lowerBound(), division.upperBound()};
}

// Sends one press and one move straight to the canvas, with no release, so the button still counts
// as held when the ranges are read.
void rightDrag(TestPlot &plot, QPoint from, QPoint to,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *canvas = plot.canvas();
    QMouseEvent press(QEvent::MouseButtonPress, from, canvas->mapToGlobal(QPointF(from)),
                      Qt::RightButton, Qt::RightButton, modifiers);
    QCoreApplication::sendEvent(canvas, &press);
    // A move is caused by no button, hence NoButton first; the held right button goes in the
    // second argument, the button state.
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::RightButton, modifiers);
    QCoreApplication::sendEvent(canvas, &move);
    plot.updateAxes();
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for its
// namesake, which then runs once per row.
class TestPlotZoom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logScaleToggle();
    void dragZoomTurnsBoxZoomOff();
    void dragZoom_data();
    void dragZoom();
    void dragZoomOnLogAxisFromZero();
    void zoomBox_data();
    void zoomBox();
    void fullScaleLeavesYRight();
    void logScaleMinimum();
    void tickLabels();
    void panWithLeftButton();
    void wheelZoomsAllAxes();
};

void TestPlotZoom::logScaleToggle()
{
    TestPlot plot;
    QSignalSpy spy(&plot, &VoidPlot::logScaleToggled);
    plot.setLogScale(true);
    QCOMPARE(spy.count(), 1);
    // The cast gives null for any other engine, so it tells a log axis from a linear one.
    QVERIFY(dynamic_cast<const QwtLogScaleEngine *>(plot.axisScaleEngine(QwtAxis::YLeft)));
    QCOMPARE(plot.axisMaxMinor(QwtAxis::YLeft), 9);
    QVERIFY(plot.axisAutoScale(QwtAxis::YLeft));
    QVERIFY(plot.replots >= 1); // redraws at once
    plot.setLogScale(false);
    QCOMPARE(spy.count(), 2);
    QVERIFY(!dynamic_cast<const QwtLogScaleEngine *>(plot.axisScaleEngine(QwtAxis::YLeft)));
    QCOMPARE(plot.axisMaxMinor(QwtAxis::YLeft), 5);
}

void TestPlotZoom::dragZoomTurnsBoxZoomOff()
{
    TestPlot plot;
    auto *picker = plot.canvas()->findChild<QwtPlotPicker *>();
    // findChild() returns null when there is no such child; QVERIFY then leaves the test before
    // the pointer is used.
    QVERIFY(picker);
    QVERIFY(picker->isEnabled());
    QSignalSpy spy(&plot, &VoidPlot::dragZoomToggled);
    plot.setDragZoom(true);
    QVERIFY(!picker->isEnabled());
    plot.setDragZoom(false);
    QVERIFY(picker->isEnabled());
    QCOMPARE(spy.count(), 2);
}

// dxFraction is a share of the canvas width, positive to the right. From a width of 100, a drag of
// 0.5 leaves 1 and a drag of -0.1 gives 200.
void TestPlotZoom::dragZoom_data()
{
    QTest::addColumn<double>("dxFraction");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("expectedWidth"); // of the x range, the press point at x = 50
    QTest::addColumn<bool>("yRightScaled");
    QTest::newRow("half right: 1 % left") << 0.5 << int(Qt::NoModifier) << 1.0 << false;
    QTest::newRow("a tenth left: doubled") << -0.1 << int(Qt::NoModifier) << 200.0 << false;
    QTest::newRow("shift: nothing") << 0.5 << int(Qt::ShiftModifier) << 100.0 << false;
    QTest::newRow("control: y-right") << 0.5 << int(Qt::ControlModifier) << 1.0 << true;
}

void TestPlotZoom::dragZoom()
{
    QFETCH(double, dxFraction);
    QFETCH(int, modifiers);
    QFETCH(double, expectedWidth);
    QFETCH(bool, yRightScaled);
    TestPlot plot;
    prepare(plot);
    plot.setDragZoom(true);
    // Pressing where x = 50 is drawn, not at half the canvas width, keeps the press point right
    // even if the scale has margins.
    const int pressX = qRound(plot.transform(QwtAxis::XBottom, 50.0));
    const QPoint press(pressX, plot.canvas()->height() / 2);
    // The 40 pixels upwards give the y axes something to react to in every row, so an unchanged y
    // axis is due to the modifier.
    const QPoint to(pressX + qRound(dxFraction * plot.canvas()->width()), press.y() - 40);
    rightDrag(plot, press, to, Qt::KeyboardModifiers(modifiers));

    const auto [x1, x2] = range(plot, QwtAxis::XBottom);
    // The 2 % margin absorbs rounding to whole pixels: 0.02 for a width of 1, 4 for a width of
    // 200.
    QVERIFY2(std::abs((x2 - x1) - expectedWidth) < expectedWidth * 0.02,
             qPrintable(QStringLiteral("%1 .. %2").arg(x1).arg(x2)));
    const bool yRightChanged = range(plot, QwtAxis::YRight) != qMakePair(0.0, 1.0);
    QCOMPARE(yRightChanged, yRightScaled);
    const bool yLeftChanged = range(plot, QwtAxis::YLeft) != qMakePair(0.0, 10.0);
    // y-left follows the drag only without a modifier: Shift stops all three axes, Control hands
    // the vertical part to y-right.
    QCOMPARE(yLeftChanged, modifiers == int(Qt::NoModifier));
}

void TestPlotZoom::dragZoomOnLogAxisFromZero()
{
    TestPlot plot;
    prepare(plot);
    plot.setLogScale(true);
    // Must follow setLogScale(), which turns autoscaling on for this axis; a fixed range set
    // earlier would be lost.
    plot.setAxisScale(QwtAxis::YLeft, 0.0, 1e-5); // a saved lower bound of 0
    plot.updateAxes();
    plot.setDragZoom(true);
    const QPoint press(plot.canvas()->width() / 2, plot.canvas()->height() / 2);
    rightDrag(plot, press, press + QPoint(0, -plot.canvas()->height() / 10));
    const auto [y1, y2] = range(plot, QwtAxis::YLeft);
    // The logarithm of 0 is minus infinity, so computing from the old bound could give NaN or
    // infinity. An infinite bound would pass the test for > 0 alone, hence isfinite().
    QVERIFY(std::isfinite(y1) && y1 > 0.0);
    QVERIFY(y2 < 1e-5);
}

void TestPlotZoom::zoomBox_data()
{
    QTest::addColumn<int>("widthPixels");
    QTest::addColumn<bool>("zooms");
    QTest::newRow("9 px") << 9 << false;
    QTest::newRow("10 px") << 10 << true;
}

// Emits the picker's signal directly, with a rectangle in axis values. The box is always 50 pixels
// high, so its width alone decides whether it zooms; 10 pixels is the first width that does.
void TestPlotZoom::zoomBox()
{
    QFETCH(int, widthPixels);
    QFETCH(bool, zooms);
    TestPlot plot;
    prepare(plot);
    auto *picker = plot.canvas()->findChild<QwtPlotPicker *>();
    const double x1 = plot.invTransform(QwtAxis::XBottom, 100);
    const double x2 = plot.invTransform(QwtAxis::XBottom, 100 + widthPixels);
    const double y1 = plot.invTransform(QwtAxis::YLeft, 100);
    // Pixel 150 lies below pixel 100, so y2 is less than y1 and the rectangle has a negative
    // height.
    const double y2 = plot.invTransform(QwtAxis::YLeft, 150);
    Q_EMIT picker->selected(QRectF(QPointF(x1, y1), QPointF(x2, y2)));
    plot.updateAxes();
    QCOMPARE(range(plot, QwtAxis::XBottom) != qMakePair(0.0, 100.0), zooms);
    if (zooms) {
        QCOMPARE(range(plot, QwtAxis::XBottom).first, x1);
        // prepare() has already asked for one replot, so the zoom must bring another. QTRY_VERIFY
        // runs the event loop while it waits, which lets a deferred redraw count.
        QTRY_VERIFY(plot.replots >= 2);
    }
}

void TestPlotZoom::fullScaleLeavesYRight()
{
    TestPlot plot;
    prepare(plot);
    plot.zoomFullScale();
    QVERIFY(plot.axisAutoScale(QwtAxis::XBottom));
    QVERIFY(plot.axisAutoScale(QwtAxis::YLeft));
    QVERIFY(!plot.axisAutoScale(QwtAxis::YRight));
    QCOMPARE(range(plot, QwtAxis::YRight), qMakePair(0.0, 1.0));
}

// The using-declarations make the two inherited members public, so the test can call them from
// outside the class.
class MinPlot : public TestPlot
{
public:
    using VoidPlot::logScaleMinY;
    using VoidPlot::setLogScaleMinY;
};

void TestPlotZoom::logScaleMinimum()
{
    MinPlot plot;
    QCOMPARE(plot.logScaleMinY(), 1e-20);
    // Neither 0 nor -1 has a logarithm; both are ignored and the earlier minimum stays.
    plot.setLogScaleMinY(0);
    plot.setLogScaleMinY(-1);
    // QCOMPARE compares doubles by relative difference, so even at this size 0 would not pass for
    // 1e-20.
    QCOMPARE(plot.logScaleMinY(), 1e-20);
    plot.setLogScaleMinY(1e-14);
    QCOMPARE(plot.logScaleMinY(), 1e-14);
}

void TestPlotZoom::tickLabels()
{
    TestPlot plot;
    QSignalSpy spy(&plot, &VoidPlot::tickLabelChanged);
    TickLabelFormat format = plot.tickLabel(QwtAxis::YLeft);
    QCOMPARE(format.rotation, 0);
    // Setting the format already in force emits no signal.
    plot.setTickLabel(QwtAxis::YLeft, format);
    QCOMPARE(spy.count(), 0);

    format.color = Qt::darkRed;
    format.rotation = 91; // out of range: colour taken, rotation not
    plot.setTickLabel(QwtAxis::YLeft, format);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(plot.tickLabel(QwtAxis::YLeft).color, QColor(Qt::darkRed));
    QCOMPARE(plot.tickLabel(QwtAxis::YLeft).rotation, 0);

    // The colour is still dark red, so the rotation is the only change and must emit the signal by
    // itself.
    format.rotation = -45;
    plot.setTickLabel(QwtAxis::YLeft, format);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(plot.tickLabel(QwtAxis::YLeft).rotation, -45);
}

// Through the window system, as the user drags: the left button pans x and
// y-left, never y-right, and never below 0 on x.
void TestPlotZoom::panWithLeftButton()
{
    TestPlot plot;
    prepare(plot);
    // Starting at 50 leaves room to pan: the first drag ends near 25, clear of the stop at 0.
    plot.setAxisScale(QwtAxis::XBottom, 50, 150);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    // The window handle exists only once the native window has been created, so this must come
    // after show().
    QWindow *window = plot.windowHandle();
    const QWidget *canvas = plot.canvas();
    const QPoint from = canvas->mapTo(&plot, QPoint(canvas->width() / 2, canvas->height() / 2));
    const double xPerPixel = 100.0 / canvas->width();
    const double yPerPixel = 10.0 / canvas->height();

    // A quarter of the width to the right and a fifth of the height down.
    const QPoint by(canvas->width() / 4, canvas->height() / 5);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(window, from + by / 2);
    QTest::mouseMove(window, from + by);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + by);
    plot.updateAxes();
    // A quarter of the width is about 25 units, so the lower bound falls from 50 to about 25.
    QVERIFY(qAbs(range(plot, QwtAxis::XBottom).first - (50 - by.x() * xPerPixel)) < 1.0);
    // Pixels count downwards, so dragging down raises the range: a fifth of 10 moves the lower
    // bound from 0 to about 2.
    QVERIFY(qAbs(range(plot, QwtAxis::YLeft).first - by.y() * yPerPixel) < 0.2);
    QCOMPARE(range(plot, QwtAxis::YRight), qMakePair(0.0, 1.0));

    // Further right than the data begin: the x axis stops at 0.
    const QPoint far(canvas->width() * 2 / 3, 0);
    // Starting left of the centre keeps the drag on the canvas, from 1/6 to 5/6 of its width. It
    // covers about 67 units, which from 25 would lead to about -42 without the stop.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from - far / 2);
    QTest::mouseMove(window, from);
    QTest::mouseMove(window, from + far / 2);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + far / 2);
    plot.updateAxes();
    QCOMPARE(range(plot, QwtAxis::XBottom).first, 0.0);
}

void TestPlotZoom::wheelZoomsAllAxes()
{
    TestPlot plot;
    prepare(plot);
    QWidget *canvas = plot.canvas();
    const QPointF centre(canvas->width() / 2.0, canvas->height() / 2.0);
    // An angle delta of 120 is one notch of a common wheel, 15 degrees in eighths; the minus sign
    // means towards the user.
    QWheelEvent wheel(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    plot.updateAxes();
    for (int axis : {QwtAxis::XBottom, QwtAxis::YLeft, QwtAxis::YRight}) {
        const auto [lower, upper] = range(plot, axis);
        // With the pointer in the centre both ends move inwards, so the lower bound must leave 0.
        QVERIFY2(lower > 0.0, qPrintable(QString::number(axis)));
        const double full = axis == QwtAxis::XBottom ? 100.0 : axis == QwtAxis::YLeft ? 10.0 : 1.0;
        QVERIFY2(upper - lower < full, qPrintable(QString::number(axis)));
    }

    // A press and release of the middle button zooms nothing: only the wheel does.
    const QPair<double, double> before = range(plot, QwtAxis::XBottom);
    QTest::mousePress(canvas, Qt::MiddleButton, Qt::NoModifier, centre.toPoint());
    QTest::mouseMove(canvas, centre.toPoint() + QPoint(0, 40));
    QTest::mouseRelease(canvas, Qt::MiddleButton, Qt::NoModifier, centre.toPoint() + QPoint(0, 40));
    plot.updateAxes();
    QCOMPARE(range(plot, QwtAxis::XBottom), before);
}

// Creates a QApplication, which widgets need. The moc file is included below because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestPlotZoom)
#include "tst_plotzoom.moc"
