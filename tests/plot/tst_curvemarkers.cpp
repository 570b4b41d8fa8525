/*
 * Checks how a plot turns a pixel, a key press or a sample index into marker positions, label
 * texts and a reported selection. A typical test builds a Fixture, adds curves, places the markers
 * with displayMarkers() and reads them back. Calls such as refreshMarkers() and shiftMarkers()
 * start from where the markers stand, so they must be placed first. A selection moves its marker
 * at once but reports the sample only when the event loop runs, which is why the tests wait on a
 * signal spy. Keyboard and window state come from replaceable queries.
 */
#include "DialogHooks.h"
#include "TestCurvePlot.h"

#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <qwt_symbol.h>

#include <cmath>

namespace {

// Separates the lines of plain labels; labels in the legend style use <br> instead.
const QString CrLf = QStringLiteral("\r\n");

// A shown plot with fixed scales, so that pixels map to known values.
struct Fixture
{
    // The axis title becomes the prefix of the x line in every expected label. Showing and
    // replotting come last, so that size and scales are settled before pixelOf() asks for a
    // position.
    explicit Fixture(double xMax = 10.0)
    {
        plot.resize(640, 400);
        plot.setAxisTitle(QwtAxis::XBottom, QStringLiteral("Mass (AMU)"));
        plot.setAxisScale(QwtAxis::XBottom, 0.0, xMax);
        plot.setAxisScale(QwtAxis::YLeft, 0.0, 5.0);
        plot.show();
        plot.replot();
    }
    // Rounding moves the position by up to half a pixel. Samples one unit apart are many pixels
    // apart here, so the nearest one stays the same.
    int pixelOf(double x) const { return int(std::lround(plot.transform(QwtAxis::XBottom, x))); }
    QString dataLabel() const { return plot.dataMarker()->label().text(); }
    int dataAlignment() const { return int(plot.dataMarker()->labelAlignment()); }
    // Sends the move straight to the canvas, so no real pointer is needed. As in any Qt move
    // event, the button is NoButton and the held ones are passed in buttons.
    void moveMouse(int x, Qt::MouseButtons buttons)
    {
        const QPointF local(x, 100);
        QMouseEvent move(QEvent::MouseMove, local, plot.canvas()->mapToGlobal(local),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(plot.canvas(), &move);
    }

    TestCurvePlot plot;
};

// The marker follows the mouse only in an active window and reads the
// modifiers from the window system; tests answer both.
struct InputAnswers
{
    // The defaults, no modifier and an active window, are the state in which the markers follow
    // the mouse. Both answers are captured by value, so they do not depend on the arguments living
    // on.
    explicit InputAnswers(Qt::KeyboardModifiers held = Qt::NoModifier, bool active = true)
    {
        Graphora::setModifiersQuery([held] { return held; });
        Graphora::setActiveWindowQuery([active] { return active; });
    }
    // Empty queries end the override, also when a failed check leaves the test early.
    ~InputAnswers()
    {
        Graphora::setModifiersQuery({});
        Graphora::setActiveWindowQuery({});
    }
};

} // namespace

class TestCurveMarkers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and data row. The C locale fixes the decimal
    // point, so texts such as "28.00" match on any machine.
    void init() { QLocale::setDefault(QLocale::c()); }
    void labelLines_data();
    void labelLines();
    void trailingLabels();
    void sortByValue();
    void titleHoldingSeparator();
    void flipsLeftNearRightEdge();
    void emptyAndHiddenCurves();
    void hiddenMarkersAndLabels();
    void sampleAtOriginIsMarked();
    void mouseTracking_data();
    void mouseTracking();
    void shiftMarkers_data();
    void shiftMarkers();
    void refreshAndAlign();

    void clickSelectsNearer_data();
    void clickSelectsNearer();
    void selectPointThatIsNoSample();
    void displaySelectionMarker();
    void selectWithKey();
    void pendingSelectionDroppedWithPlot();
    void clearSelection();
};

// With a vertical alignment all lines gather at the data marker, and AlignRight is added to the
// given flag. A legend switches the text to rich text with a square in the curve's colour, blue
// being #0000ff.
void TestCurveMarkers::labelLines_data()
{
    QTest::addColumn<bool>("legend");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("wantAlignment");

    const QString plain = "Mass (AMU): 28.00" + CrLf + "Intensity: 0.5000";
    const QString rich = "Mass (AMU): 28.00<br><font color=\"#0000ff\">&#9632; </font>"
                         "Intensity: 0.5000";
    QTest::newRow("top") << false << int(Qt::AlignTop) << plain << int(Qt::AlignTop | Qt::AlignRight);
    QTest::newRow("middle") << false << int(Qt::AlignVCenter) << plain
                            << int(Qt::AlignVCenter | Qt::AlignRight);
    QTest::newRow("bottom") << false << int(Qt::AlignBottom) << plain
                            << int(Qt::AlignBottom | Qt::AlignRight);
    QTest::newRow("top, legend") << true << int(Qt::AlignTop) << rich
                                 << int(Qt::AlignTop | Qt::AlignRight);
}

// The samples lie at x 27, 28 and 29, hence the axis up to 40. The middle one gives "28.00" with
// two decimals and "0.5000" with four.
void TestCurveMarkers::labelLines()
{
    QFETCH(bool, legend);
    QFETCH(int, alignment);
    Fixture f(40.0);
    if (legend)
        f.plot.enableLegend(QwtPlot::RightLegend);
    f.plot.setMarkerLabelAlignment(alignment);
    f.plot.addCurve("Intensity", pointsOf({0.1, 0.5, 0.2}, 27.0), Qt::blue);
    f.plot.displayMarkers(f.pixelOf(28.0), QPointF(28.0, 0.5));
    QTEST(f.dataLabel(), "text");
    QTEST(f.dataAlignment(), "wantAlignment");
    QVERIFY(f.plot.dataMarker()->isVisible());
    QCOMPARE(f.plot.dataMarker()->xValue(), 28.0);
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(28.0, 0.5));
    // The text sits at the data marker, so the curve's own marker carries none.
    QVERIFY(f.plot.seriesMarkers().at(0)->label().isEmpty());
}

// With AlignRight each curve's marker carries its own line and the data marker keeps just the x
// line, placed top right.
void TestCurveMarkers::trailingLabels()
{
    Fixture f;
    f.plot.setMarkerLabelAlignment(Qt::AlignRight);
    f.plot.addCurve("A", pointsOf({1, 2, 3}), Qt::red);
    f.plot.addCurve("B", pointsOf({4, 3, 2}), Qt::blue);
    // The pixel decides, not the point: (0, 0) is passed, yet the markers go to x 1, where A is 2
    // and B is 3.
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(0.0, 0.0));
    QCOMPARE(f.dataLabel(), QStringLiteral("Mass (AMU): 1.00"));
    QCOMPARE(f.dataAlignment(), int(Qt::AlignTop | Qt::AlignRight));
    // The marker at index i belongs to the curve added as number i.
    QCOMPARE(f.plot.seriesMarkers().at(0)->label().text(), QStringLiteral("A: 2.0000"));
    QCOMPARE(f.plot.seriesMarkers().at(1)->label().text(), QStringLiteral("B: 3.0000"));
    QCOMPARE(int(f.plot.seriesMarkers().at(1)->labelAlignment()), int(Qt::AlignRight));
}

// Larger values come first and equal ones keep the curve order: B and C both have 3, so B stays
// before C, and A with 1 is last.
void TestCurveMarkers::sortByValue()
{
    Fixture f;
    f.plot.setMarkerLabelSortOption(Graphora::SortByValue);
    f.plot.addCurve("A", pointsOf({0, 1}));
    f.plot.addCurve("B", pointsOf({0, 3}));
    f.plot.addCurve("C", pointsOf({0, 3}));
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(1.0, 1.0));
    QCOMPARE(f.dataLabel(), QStringList({"Mass (AMU): 1.00", "B: 3.0000", "C: 3.0000",
                                         "A: 1.0000"})
                                .join(CrLf));

    // Default keeps the curve order.
    f.plot.setMarkerLabelSortOption(Graphora::SortDefault);
    // A changed sort option shows up with the next displayMarkers() call.
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(1.0, 1.0));
    QCOMPARE(f.dataLabel(), QStringList({"Mass (AMU): 1.00", "A: 1.0000", "B: 3.0000",
                                         "C: 3.0000"})
                                .join(CrLf));
}

// A line separator inside a title makes three text lines out of two curves. Both parts of that
// title must stay together, although "2" alone would sort before "Alpha".
void TestCurveMarkers::titleHoldingSeparator()
{
    Fixture f;
    f.plot.addCurve("Zeta" + CrLf + "2", pointsOf({0, 1}));
    f.plot.addCurve("Alpha", pointsOf({0, 2}));
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(1.0, 1.0));
    // More lines than curves: whole lines, ordered by title.
    QCOMPARE(f.dataLabel(), QStringList({"Mass (AMU): 1.00", "Alpha: 2.0000", "Zeta",
                                         "2: 1.0000"})
                                .join(CrLf));

    // In the legend style a title is escaped, markup and all.
    Fixture g;
    // The legend changes the label style of the whole plot, so this part uses a fresh one.
    g.plot.enableLegend(QwtPlot::RightLegend);
    g.plot.addCurve("<b>N2</b> & co", pointsOf({0, 1}), Qt::red);
    g.plot.displayMarkers(g.pixelOf(1.0), QPointF(1.0, 1.0));
    QCOMPARE(g.dataLabel(), QStringLiteral("Mass (AMU): 1.00<br><font color=\"#ff0000\">&#9632; "
                                           "</font>&lt;b&gt;N2&lt;/b&gt; &amp; co: 1.0000"));
}

// The samples lie at x 2, 6 and 10 on an axis that ends at 10. At 2 there is room to the right of
// the line; at 10 the label has to go left, and the marker is on the last sample.
void TestCurveMarkers::flipsLeftNearRightEdge()
{
    Fixture f;
    f.plot.addCurve("A", pointsOf({1, 2, 3}, 2.0, 4.0));
    f.plot.displayMarkers(f.pixelOf(2.0), QPointF(2.0, 1.0));
    QCOMPARE(f.dataAlignment(), int(Qt::AlignTop | Qt::AlignRight));
    f.plot.displayMarkers(f.pixelOf(10.0), QPointF(10.0, 3.0));
    QCOMPARE(f.dataAlignment(), int(Qt::AlignTop | Qt::AlignLeft));
    QVERIFY(f.plot.isSeriesMarkerAtEnd());
}

// A has samples at x 0 and 1, the hidden curve at 3, 4 and 5. Pointing at 1 therefore gives A's
// value at 1 under an x line that reads 3.00.
void TestCurveMarkers::emptyAndHiddenCurves()
{
    Fixture f;
    QwtPlotCurve *a = f.plot.addCurve("A", pointsOf({1, 2}));
    f.plot.addCurve("Empty", {});
    QwtPlotCurve *hidden = f.plot.addCurve("Hidden", pointsOf({5, 6, 7}, 3.0));
    hidden->hide();
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(0.0, 0.0));
    QCOMPARE(f.dataLabel(), "Mass (AMU): 3.00" + CrLf + "A: 2.0000");
    QVERIFY(!f.plot.seriesMarkers().at(1)->isVisible());
    QVERIFY(!f.plot.seriesMarkers().at(2)->isVisible());
    // The hidden curve still places the data marker: it is the last counted.
    QCOMPARE(f.plot.seriesMarkers().at(2)->xValue(), 3.0);
    QCOMPARE(f.plot.dataMarker()->xValue(), 3.0);
    // A's marker is on its last sample, but the hidden curve's is on its first, and the answer is
    // false.
    QVERIFY(!f.plot.isSeriesMarkerAtEnd());
    QVERIFY(a->isVisible());
}

// With lines and labels both off, displayMarkers() hides the data marker and leaves its position
// and text as they were.
void TestCurveMarkers::hiddenMarkersAndLabels()
{
    Fixture f;
    f.plot.addCurve("A", pointsOf({1, 2}));
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(0.0, 0.0));
    QVERIFY(f.plot.isSeriesMarkerAtEnd());
    const QString before = f.dataLabel();
    f.plot.setMarkerVisible(false);
    f.plot.setMarkerLabelVisible(false);
    f.plot.displayMarkers(f.pixelOf(0.0), QPointF(0.0, 0.0));
    // The end state is still renewed while markers are off: pixel 0 belongs to the first sample,
    // so it turns false.
    QVERIFY(!f.plot.isSeriesMarkerAtEnd());
    QVERIFY(!f.plot.dataMarker()->isVisible());
    QCOMPARE(f.plot.dataMarker()->xValue(), 1.0);
    QCOMPARE(f.dataLabel(), before);

    // Labels without lines: the line goes transparent, the label stays.
    f.plot.setMarkerLabelVisible(true);
    f.plot.displayMarkers(f.pixelOf(0.0), QPointF(0.0, 0.0));
    QVERIFY(f.plot.dataMarker()->isVisible());
    QCOMPARE(f.plot.dataMarker()->linePen().color().alpha(), 0);
    QCOMPARE(f.dataLabel(), "Mass (AMU): 0.00" + CrLf + "A: 1.0000");
}

// Here (0, 0) is a real sample and must not be taken for "no point". The markers go to x 1 first,
// so that arriving at 0 is a change and not just their starting value.
void TestCurveMarkers::sampleAtOriginIsMarked()
{
    Fixture f;
    f.plot.addCurve("A", {QPointF(0, 0), QPointF(1, 2), QPointF(2, 4)});
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(1.0, 2.0));
    f.plot.displayMarkers(f.pixelOf(0.0), QPointF(0.0, 0.0));
    QCOMPARE(f.plot.seriesMarkers().at(0)->value(), QPointF(0, 0));
    QCOMPARE(f.dataLabel(), "Mass (AMU): 0.00" + CrLf + "A: 0.0000");

    // The Enter key selects that sample too.
    QSignalSpy spy(&f.plot, &CurvePlot::sampleSelected);
    f.plot.selectSampleWithKey();
    // Returns as soon as the signal arrives; 5000 ms is only the upper limit.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(f.plot.selectionMarker()->xValue(), 0.0);
}

// Each row changes one condition of "follows". A wanted x of 3 is the sample nearest to the mouse
// at 3.1, while 1 means the markers stayed where they were first placed.
void TestCurveMarkers::mouseTracking_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<double>("wantX");
    QTest::addColumn<bool>("labelsEmpty");

    QTest::newRow("follows") << int(Qt::NoModifier) << true << int(Qt::NoButton) << 3.0 << false;
    QTest::newRow("other modifier stays")
        << int(Qt::ShiftModifier) << true << int(Qt::NoButton) << 1.0 << false;
    QTest::newRow("inactive stays") << int(Qt::NoModifier) << false << int(Qt::NoButton) << 1.0
                                    << false;
    QTest::newRow("button empties labels")
        << int(Qt::NoModifier) << true << int(Qt::LeftButton) << 1.0 << true;
}

void TestCurveMarkers::mouseTracking()
{
    QFETCH(int, held);
    QFETCH(bool, active);
    QFETCH(int, buttons);
    QFETCH(double, wantX);
    QFETCH(bool, labelsEmpty);
    // Created before the plot and so destroyed after it: the answers hold for the plot's whole
    // life.
    const InputAnswers answers(Qt::KeyboardModifiers(held), active);
    Fixture f;
    f.plot.setMarkerLabelAlignment(Qt::AlignRight); // labels on every marker
    f.plot.addCurve("A", pointsOf({1, 2, 3, 4}));
    f.plot.addCurve("B", pointsOf({4, 3, 2, 1}));
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(0.0, 0.0));
    // Read after displayMarkers(), so that only replots caused by the mouse move count.
    const int replots = f.plot.replots;

    f.moveMouse(f.pixelOf(3.1), Qt::MouseButtons(buttons));
    QCOMPARE(f.plot.dataMarker()->xValue(), wantX);
    QCOMPARE(f.plot.seriesMarkers().at(1)->xValue(), wantX);
    QCOMPARE(f.dataLabel().isEmpty(), labelsEmpty);
    QCOMPARE(f.plot.seriesMarkers().at(0)->label().isEmpty(), labelsEmpty);
    QCOMPARE(f.plot.seriesMarkers().at(1)->label().isEmpty(), labelsEmpty);
    // The replot may come later from the event loop, hence the polling. It is expected in each row
    // with an active window, even when the markers stay.
    if (active)
        QTRY_VERIFY_WITH_TIMEOUT(f.plot.replots > replots, 5000);
}

// The samples lie at x 0 to 9. A step counts from the sample nearest to the marker: 4.7 is nearest
// to 5, so left gives 4 and right gives 6, not 5. At either end the marker stays put.
void TestCurveMarkers::shiftMarkers_data()
{
    QTest::addColumn<double>("startX");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("wantX");
    QTest::addColumn<bool>("atEnd");

    QTest::newRow("right from inside") << 2.0 << int(VoidPlot::ShiftRight) << 3.0 << false;
    QTest::newRow("left from inside") << 2.0 << int(VoidPlot::ShiftLeft) << 1.0 << false;
    QTest::newRow("right at the last") << 9.0 << int(VoidPlot::ShiftRight) << 9.0 << true;
    QTest::newRow("left at the first") << 0.0 << int(VoidPlot::ShiftLeft) << 0.0 << false;
    QTest::newRow("left between, nearer 5") << 4.7 << int(VoidPlot::ShiftLeft) << 4.0 << false;
    QTest::newRow("right between, nearer 5") << 4.7 << int(VoidPlot::ShiftRight) << 6.0 << false;
    QTest::newRow("last") << 2.0 << int(VoidPlot::ShiftLast) << 9.0 << true;
    QTest::newRow("first") << 5.0 << int(VoidPlot::ShiftFirst) << 0.0 << false;
}

void TestCurveMarkers::shiftMarkers()
{
    QFETCH(double, startX);
    QFETCH(int, direction);
    Fixture f;
    f.plot.addCurve("A", pointsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Places the marker directly; the start sample is found from its x, and the y of 0 matches
    // none of the samples used here.
    f.plot.seriesMarkers().at(0)->setValue(startX, 0.0);
    const int replots = f.plot.replots;
    f.plot.shiftMarkers(VoidPlot::ShiftDirection(direction));
    QTEST(f.plot.seriesMarkers().at(0)->xValue(), "wantX");
    QTEST(f.plot.dataMarker()->xValue(), "wantX");
    QTEST(f.plot.isSeriesMarkerAtEnd(), "atEnd");
    // One replot, done before the call returns.
    QCOMPARE(f.plot.replots, replots + 1);
}

// Swaps the samples under standing markers: the refresh keeps x 1 and reads the new value 6.
// Aligning then moves the markers to the selected sample, x 2 with value 7.
void TestCurveMarkers::refreshAndAlign()
{
    Fixture f;
    QwtPlotCurve *a = f.plot.addCurve("A", pointsOf({1, 2, 3}));
    f.plot.displayMarkers(f.pixelOf(1.0), QPointF(0.0, 0.0));
    a->setSamples(pointsOf({5, 6, 7}));
    f.plot.refreshMarkers();
    QCOMPARE(f.dataLabel(), "Mass (AMU): 1.00" + CrLf + "A: 6.0000");

    // Without a selection the markers must stay where they are.
    f.plot.alignMarkers(); // no selection yet
    QCOMPARE(f.plot.dataMarker()->xValue(), 1.0);
    f.plot.displaySelectionMarker(2);
    f.plot.alignMarkers();
    QCOMPARE(f.plot.dataMarker()->xValue(), 2.0);
    QCOMPARE(f.dataLabel(), "Mass (AMU): 2.00" + CrLf + "A: 7.0000");
}

void TestCurveMarkers::clickSelectsNearer_data()
{
    QTest::addColumn<double>("offset"); // in pixels right of sample 4
    QTest::addColumn<int>("index");

    QTest::newRow("nearer the left") << 0.4 << 4;
    QTest::newRow("nearer the right") << 0.6 << 5;
    QTest::newRow("tie goes to the later") << 0.5 << 5;
}

void TestCurveMarkers::clickSelectsNearer()
{
    QFETCH(double, offset);
    QFETCH(int, index);
    Fixture f;
    // Samples on whole pixels 0, 10, 20, ... so a click hits a known x.
    QVector<QPointF> points;
    // Sample i is placed at pixel 100 + 10 * i, so sample 4 is at 140 and sample 5 at 150.
    for (int i = 0; i < 10; ++i)
        points.append(QPointF(f.plot.invTransform(QwtAxis::XBottom, 100 + 10 * i), i));
    // The offset is used as a share of the 10-pixel step: 0.4 gives pixel 144, 0.5 gives 145 and
    // 0.6 gives 146.
    const int pos = 140 + int(std::lround(offset * 10));
    if (offset == 0.5) {
        // Sample 5 moved so that the clicked x is exactly the midpoint.
        points[5].setX(2 * f.plot.invTransform(QwtAxis::XBottom, pos) - points[4].x());
        QCOMPARE((points[4].x() + points[5].x()) / 2, f.plot.invTransform(QwtAxis::XBottom, pos));
    }
    f.plot.addCurve("A", points);

    QSignalSpy spy(&f.plot, &CurvePlot::sampleSelected);
    const int replots = f.plot.replots;
    f.plot.selectSample(pos);
    QCOMPARE(spy.count(), 0); // only once the event loop ran
    QCOMPARE(f.plot.replots, replots + 1);
    QVERIFY(f.plot.selectionMarker()->isVisible());
    QCOMPARE(f.plot.selectionMarker()->xValue(), points[index].x());
    QCOMPARE(int(f.plot.selectionMarker()->labelAlignment()), 66);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), index);

    // Near the right edge the label goes left of the line.
    f.plot.selectSample(f.plot.canvas()->width() - 2);
    QCOMPARE(int(f.plot.selectionMarker()->labelAlignment()), 65);
    QCOMPARE(f.plot.selectionMarker()->xValue(), points.last().x());
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(1).at(0).toInt(), 9);
}

// A point given by the caller is marked exactly where it is, without moving to a sample. The
// signal then carries -1, unless the point equals a sample, as (2, 3) does at index 2.
void TestCurveMarkers::selectPointThatIsNoSample()
{
    Fixture f;
    f.plot.addCurve("A", pointsOf({1, 2, 3}));
    QSignalSpy spy(&f.plot, &CurvePlot::sampleSelected);
    f.plot.selectSample(f.pixelOf(1.5), QPointF(1.5, 2.5));
    QCOMPARE(f.plot.selectionMarker()->value(), QPointF(1.5, 2.5));
    QCOMPARE(f.plot.selectionMarker()->label().text(), QStringLiteral("Mass (AMU): 1.50"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(0).at(0).toInt(), -1);

    f.plot.selectSample(f.pixelOf(2.0), QPointF(2.0, 3.0));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(1).at(0).toInt(), 2);
}

// With three samples, 3 and -1 lie just outside the valid indexes 0 to 2 and must leave the marker
// hidden.
void TestCurveMarkers::displaySelectionMarker()
{
    Fixture f;
    f.plot.addCurve("A", pointsOf({1, 2, 3}));
    QSignalSpy spy(&f.plot, &CurvePlot::sampleSelected);
    f.plot.displaySelectionMarker(3);
    f.plot.displaySelectionMarker(-1);
    QVERIFY(!f.plot.selectionMarker()->isVisible());
    f.plot.displaySelectionMarker(1);
    QVERIFY(f.plot.selectionMarker()->isVisible());
    QCOMPARE(f.plot.selectionMarker()->value(), QPointF(1, 2));
    // Gives a queued signal the chance to arrive: showing the marker by index must not report a
    // selection.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
}

// The key selects the point at which a visible curve's marker stands. Markers at a negative x, or
// curves that are all hidden, must select nothing.
void TestCurveMarkers::selectWithKey()
{
    Fixture f;
    QwtPlotCurve *a = f.plot.addCurve("A", pointsOf({1, 2, 3}));
    QwtPlotCurve *b = f.plot.addCurve("B", pointsOf({3, 2, 1}));
    QSignalSpy spy(&f.plot, &CurvePlot::sampleSelected);

    f.plot.seriesMarkers().at(0)->setValue(-1.0, 0.0);
    f.plot.seriesMarkers().at(1)->setValue(-1.0, 0.0);
    f.plot.selectSampleWithKey(); // every marker at a negative x
    a->hide();
    b->hide();
    f.plot.displayMarkers(f.pixelOf(2.0), QPointF(0.0, 0.0));
    f.plot.selectSampleWithKey(); // no visible curve
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
    QVERIFY(!f.plot.selectionMarker()->isVisible());

    b->show();
    // The markers are not placed again after B is shown: its marker was already moved to x 2 while
    // the curve was hidden. A stays hidden, so B's point (2, 1) is taken and not A's (2, 3).
    f.plot.selectSampleWithKey();
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(f.plot.selectionMarker()->value(), QPointF(2, 1));
}

// Deletes the plot while its selection signal is still waiting for the event loop. The signal must
// vanish with the plot, so the plot is on the heap and the receiver outlives it.
void TestCurveMarkers::pendingSelectionDroppedWithPlot()
{
    auto *plot = new TestCurvePlot;
    plot->addCurve("A", pointsOf({1, 2, 3}));
    QObject receiver;
    int received = 0;
    connect(plot, &CurvePlot::sampleSelected, &receiver, [&received] { ++received; });
    plot->selectSample(10, QPointF(1.0, 2.0));
    delete plot;
    QCoreApplication::processEvents();
    // A second pass runs whatever the first one may have queued.
    QCoreApplication::processEvents();
    QCOMPARE(received, 0);
}

// Clearing asks for a replot even when nothing was selected, and the polling allows for one that
// comes from the event loop.
void TestCurveMarkers::clearSelection()
{
    Fixture f;
    const int replots = f.plot.replots;
    f.plot.clearSelectionMarker();
    QVERIFY(!f.plot.selectionMarker()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(f.plot.replots > replots, 5000);
}

QTEST_MAIN(TestCurveMarkers)
#include "tst_curvemarkers.moc"
