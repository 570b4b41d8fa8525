/*
 * Builds a user-defined signal plot on a small signal group and checks what a user would see:
 * curves on two axes, scales, marker texts, titles, pens, saved view and gaps. The tests create
 * the group fixture first and the plot on it second, so the plot is destroyed while its group
 * still exists. Curves are added by signal id, and the results are read back from the curve lists,
 * the axis scales and the marker labels. Tests that drag the mouse or show a readout expose the
 * window first, because pixel positions count only on a laid-out canvas. The missing-value test
 * carries one signal through bounds, scale, readout, document export and a pixel check of the
 * drawn line.
 */
#include "uds/UdsPlot.h"

#include "scanplots/PlotDataBuffer.h"

#include "UdsViewFixtures.h"

#include "ColorUtility.h"
#include "NumberText.h"
#include "PlotDefaults.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

namespace {

// Opens the plot's protected steps to the test.
class Plot : public UdsPlot
{
public:
    using CurvePlot::displaySelectionMarker;
    using UdsPlot::displayMarkers;
    using UdsPlot::sortMarkerItems;
    using UdsPlot::UdsPlot;
    // Reads the protected marker of the base class, whose label text the readout tests compare.
    QwtPlotMarker *dataMarker() const { return m_dataMarker; }
};

// An index past the end gives null from value(), and the cast passes null on or returns it for a
// curve of another type. The tests dereference the result directly, so the curve has to have been
// added before.
const PlotDataCurve *curveOf(const QList<QwtPlotCurve *> &curves, int index)
{
    return dynamic_cast<const PlotDataCurve *>(curves.value(index));
}

// Reports the scale division the axis has now. Qwt brings a changed scale into the division in
// updateAxes, which replot() calls, so callers replot before they compare ranges.
QPair<double, double> range(const QwtPlot &plot, int axis)
{
    const QwtScaleDiv &div = plot.axisScaleDiv(axis);
    return {div.lowerBound(), div.upperBound()};
}

// Drags with Ctrl and a button over the canvas from a to b.
void ctrlDrag(QWidget *canvas, Qt::MouseButton button, const QPoint &a, const QPoint &b)
{
    QTest::mousePress(canvas, button, Qt::ControlModifier, a);
    // QTest::mouseMove takes neither buttons nor modifiers, so the move is built by hand to carry
    // the held button and Ctrl.
    QMouseEvent move(QEvent::MouseMove, QPointF(b), canvas->mapToGlobal(QPointF(b)), button, button,
                     Qt::ControlModifier);
    // sendEvent delivers at once, which keeps the order press, move, release; a posted event could
    // arrive after the release.
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, button, Qt::ControlModifier, b);
}

} // namespace

// The signal plot: curves by alignment, the right axis, log clamping, the
// right-axis zoom box and panning, marker labels, titles and the view.
class TestUdsPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void curvesByAlignment();
    void logClampsLeftOnly();
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row it added.
    void rightZoomBox_data();
    void rightZoomBox();
    void pannerSparesLeftAxis();
    void markerLabelLinesById();
    void rightReadoutEscapesNames();
    void titleCounts();
    void pensChainWithoutOwnColours();
    void fromJsonRestoresView();
    void missingValuesAreGaps_data();
    void missingValuesAreGaps();
};

// Alignment 1 puts a curve on the left axis and 2 on the right. The right axis depends on curves,
// not on signals: the group holds signal 5002 from the start, yet the axis stays off until its
// curve is added.
void TestUdsPlot::curvesByAlignment()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("L"));
    f.addSignal(5002, 2, QStringLiteral("R"));
    f.fill(3);
    Plot plot(f.group, nullptr);
    QVERIFY(!plot.axisEnabled(QwtPlot::yRight));
    plot.addCurve(5002);
    QVERIFY(plot.axisEnabled(QwtPlot::yRight));
    QCOMPARE(plot.axisTitle(QwtPlot::yRight).text(), QStringLiteral("Intensity"));
    plot.addCurve(5001);
    // Neither a second addition of 5001 nor an id the group does not know, 4711, may add a curve,
    // so each side still holds one.
    plot.addCurve(5001);
    plot.addCurve(4711);
    QCOMPARE(plot.curves().size(), 1);
    QCOMPARE(plot.rightCurves().size(), 1);
    QCOMPARE(plot.rightMarkers().size(), 1);
    QCOMPARE(curveOf(plot.curves(), 0)->attribute(UdsPlot::IdAttribute).toInt(), 5001);
    QCOMPARE(plot.rightCurves().first()->yAxis(), int(QwtPlot::yRight));
    QCOMPARE(plot.rightCurves().first()->dataSize(), size_t(3));
    QVERIFY(plot.isModified());

    QList<int> ids;
    // The ids come out as 5001, 5002 although 5002 was added first.
    plot.curveIds(ids);
    QCOMPARE(ids, QList<int>({5001, 5002}));

    // With the last right curve its marker goes too, and the axis is switched off again.
    plot.removeCurve(5002);
    QVERIFY(!plot.axisEnabled(QwtPlot::yRight));
    QVERIFY(plot.rightMarkers().isEmpty());
}

// The samples -1 and 0 have no logarithm. On the left axis they must be replaced by something
// positive, while the right axis stays linear and keeps its raw values.
void TestUdsPlot::logClampsLeftOnly()
{
    UdsGroupFixture f;
    for (int id : {5001, 5002}) {
        UdsData *data = f.addSignal(id, id == 5001 ? 1 : 2, QStringLiteral("S"));
        for (double v : {-1.0, 0.0, 2.0}) {
            data->appendValue(v);
            // The number of times stored so far is the next time, so the three samples lie at 0, 1
            // and 2.
            data->appendTime(data->times().size());
        }
    }
    Plot plot(f.group, nullptr);
    plot.addCurve(5001);
    plot.addCurve(5002);
    // The scale changes after the curves were added, so buffers already filled have to be clamped
    // as well.
    plot.setLogScale(true);
    const PlotDataCurve *left = curveOf(plot.curves(), 0);
    const PlotDataCurve *right = curveOf(plot.rightCurves(), 0);
    // Just the sign of the replacement is pinned, not its size; the sample 2 needs no clamping and
    // must come through unchanged.
    QVERIFY(left->yBuffer.at(0) > 0.0);
    QVERIFY(left->yBuffer.at(1) > 0.0);
    QCOMPARE(left->yBuffer.at(2), 2.0);
    QCOMPARE(right->yBuffer, QList<double>({-1.0, 0.0, 2.0}));

    // A curve added while the axis is logarithmic clamps on the left only.
    plot.removeCurve(5001);
    plot.removeCurve(5002);
    plot.addCurve(5002);
    plot.addCurve(5001);
    QVERIFY(curveOf(plot.curves(), 0)->yBuffer.at(0) > 0.0);
    QCOMPARE(curveOf(plot.rightCurves(), 0)->yBuffer.at(0), -1.0);
}

// Each small box fails in one direction alone: 8 px high with the accepted width of 50, or 9 px
// wide with the accepted height of 40. The last row has an accepted size but is refused because
// drag zoom is on.
void TestUdsPlot::rightZoomBox_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("dragZoom");
    QTest::addColumn<bool>("zooms");
    QTest::newRow("50 x 40") << QSize(50, 40) << false << true;
    QTest::newRow("8 high") << QSize(50, 8) << false << false;
    QTest::newRow("9 wide") << QSize(9, 40) << false << false;
    QTest::newRow("drag zoom on") << QSize(50, 40) << true << false;
}

// Drags a box with Ctrl and the right button and checks that the time axis and the right axis take
// it, or that both stay as they were when the box is too small.
void TestUdsPlot::rightZoomBox()
{
    QFETCH(QSize, box);
    QFETCH(bool, dragZoom);
    QFETCH(bool, zooms);
    UdsGroupFixture f;
    f.addSignal(5001, 2, QStringLiteral("R"));
    f.fill(20);
    Plot plot(f.group, nullptr);
    plot.resize(600, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.addCurve(5001);
    plot.toggleDragZoom(dragZoom);
    plot.replot();
    // The ranges before the drag; they are what a refused box has to leave in place.
    const auto bottom = range(plot, QwtPlot::xBottom);
    const auto right = range(plot, QwtPlot::yRight);

    QWidget *canvas = plot.canvas();
    const QPoint a(100, 100);
    const QPoint b = a + QPoint(box.width(), box.height());
    // The edges are turned into times before the drag, since the zoom changes the scale and the
    // same pixels would then stand for other times. For the 50 x 40 box they are pixels 100 and
    // 150.
    const double x0 = plot.invTransform(QwtPlot::xBottom, a.x());
    const double x1 = plot.invTransform(QwtPlot::xBottom, b.x());
    ctrlDrag(canvas, Qt::RightButton, a, b);
    plot.replot();
    if (zooms) {
        // The time axis must end exactly at the box's edges; for the right axis a change is
        // enough.
        QCOMPARE(range(plot, QwtPlot::xBottom).first, x0);
        QCOMPARE(range(plot, QwtPlot::xBottom).second, x1);
        QVERIFY(range(plot, QwtPlot::yRight) != right);
    } else if (dragZoom) {
        // The drag belongs to the plot's own drag zoom; no rectangle is taken.
        QVERIFY(!plot.rightZoomPicker()->isEnabled());
        // Switching drag zoom off has to give the rectangle back to the right-axis picker.
        plot.toggleDragZoom(false);
        QVERIFY(plot.rightZoomPicker()->isEnabled());
    } else {
        QCOMPARE(range(plot, QwtPlot::xBottom), bottom);
        QCOMPARE(range(plot, QwtPlot::yRight), right);
    }
}

// Panning with Ctrl and the left button moves the time axis and the right axis and must leave the
// left scale as it was.
void TestUdsPlot::pannerSparesLeftAxis()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("L"));
    f.addSignal(5002, 2, QStringLiteral("R"));
    f.fill(20);
    Plot plot(f.group, nullptr);
    plot.resize(600, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.addCurve(5001);
    plot.addCurve(5002);
    plot.replot();
    QVERIFY(!plot.rightPanner()->isAxisEnabled(QwtPlot::yLeft));
    const auto left = range(plot, QwtPlot::yLeft);
    const auto right = range(plot, QwtPlot::yRight);
    const auto bottom = range(plot, QwtPlot::xBottom);
    // The drag below runs 300 px to the left and 40 px down, so it has a part along both
    // directions. A left axis that took part in the panning would show a changed range.
    QSignalSpy panned(plot.rightPanner(), &QwtPanner::panned);
    // Leftwards: the time axis does not go below zero.
    ctrlDrag(plot.canvas(), Qt::LeftButton, QPoint(400, 200), QPoint(100, 240));
    // Keeps the event loop running until the panner has reported once, for 10 s at most; the
    // ranges are compared after that report.
    QTRY_COMPARE_WITH_TIMEOUT(panned.size(), 1, 10000);
    QCOMPARE(range(plot, QwtPlot::yLeft), left);
    QVERIFY(range(plot, QwtPlot::yRight) != right);
    QVERIFY(range(plot, QwtPlot::xBottom) != bottom);
}

// The label lists its lines by signal id, whatever the order in which the curves were added.
void TestUdsPlot::markerLabelLinesById()
{
    UdsGroupFixture f;
    for (int id : {5003, 5001, 5002})
        f.addSignal(id, 1, QStringLiteral("S%1").arg(id));
    f.fill(2);
    Plot plot(f.group, nullptr);
    for (int id : {5003, 5001, 5002})
        plot.addCurve(id);
    // The map is keyed by curve pointer, so its own order follows memory addresses. Lines taken
    // from it unsorted could change from run to run.
    QMultiMap<QwtPlotCurve *, QString> items;
    for (QwtPlotCurve *curve : plot.curves())
        items.insert(curve, curve->title().text());
    QList<QString> lines;
    plot.sortMarkerItems(items, lines);
    QCOMPARE(lines,
             QList<QString>(
                 {QStringLiteral("S5001"), QStringLiteral("S5002"), QStringLiteral("S5003")}));
}

// The marker label is rich text, so a signal name with markup in it has to be escaped there, while
// legend and title take the same name as plain text.
void TestUdsPlot::rightReadoutEscapesNames()
{
    // Fixes the decimal point, on which the expected text "5002.2" depends.
    LocaleScope c(QLocale::c());
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("L"));
    // The name holds tags and also an entity, so escaping the angle brackets alone would not pass:
    // "&amp;" has to become "&amp;amp;".
    f.addSignal(5002, 2, QStringLiteral("<b>R&amp;</b>"));
    f.fill(5);
    Plot plot(f.group, nullptr);
    plot.resize(600, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.addCurve(5001);
    plot.addCurve(5002);
    plot.setMarkerVisible(true);
    plot.setMarkerLabelVisible(true);
    plot.setMarkerLabelAlignment(Qt::AlignLeft);
    plot.replot();
    const QPointF sample = plot.rightCurves().first()->sample(2);
    // The readout is asked for by canvas pixel, so the time of sample 2 is first transformed to
    // its x position. That sample's value is 5002.2.
    plot.displayMarkers(int(plot.transform(QwtPlot::xBottom, sample.x())), sample);
    const QString label = plot.dataMarker()->label().text();
    QVERIFY2(label.contains(QStringLiteral("&lt;b&gt;R&amp;amp;&lt;/b&gt;: 5002.2")),
             qPrintable(label));
    // Legends and titles show the name as typed.
    const QFont font = plot.font();
    const QString name = QStringLiteral("<b>R&amp;</b>");
    // Equal text sizes show that the title is laid out as plain text, with its tags visible.
    QCOMPARE(plot.rightCurves().first()->title().textSize(font),
             QwtText(name, QwtText::PlainText).textSize(font));
    // Confirms that size can tell the two apart: rich text swallows the tags and comes out at
    // another size. Without this the comparison above would prove nothing.
    QVERIFY(QwtText(name, QwtText::RichText).textSize(font)
            != QwtText(name, QwtText::PlainText).textSize(font));
}

// The title carries the number of cycles, and the selected cycle in front of it while one is
// shown. A plot without curves has no count at all.
void TestUdsPlot::titleCounts()
{
    UdsGroupFixture f;
    Plot empty(f.group, nullptr);
    empty.updateData();
    QCOMPARE(empty.title().text(), QStringLiteral("User-Defined Signal vs. Time"));

    f.addSignal(5001, 1, QStringLiteral("L"));
    f.fill(12);
    Plot plot(f.group, nullptr);
    plot.addCurve(5001);
    plot.updateData();
    QCOMPARE(plot.title().text(), QStringLiteral("User-Defined Signal vs. Time (12)"));
    // Index 3 is the fourth cycle, so the zero-based index appears as 4 in "(4/12)".
    plot.selectSampleByIndex(3);
    QCOMPARE(plot.title().text(), QStringLiteral("User-Defined Signal vs. Time (4/12)"));
    QCOMPARE(plot.selectedIndex(), 3);
    // New data brings the title back to the plain count but must not drop the selection, which
    // stays at index 3.
    plot.updateData();
    QCOMPARE(plot.title().text(), QStringLiteral("User-Defined Signal vs. Time (12)"));
    QCOMPARE(plot.selectedIndex(), 3);
    // A full reset clears both the selection, back to -1, and the curves.
    plot.reset(true);
    QCOMPARE(plot.selectedIndex(), -1);
    QVERIFY(plot.curves().isEmpty());
}

// A signal without a colour of its own gets the default if it comes first, or else the complement
// of the curve before it. The third signal has its own colour, and that one wins over the chain.
void TestUdsPlot::pensChainWithoutOwnColours()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("A"));
    f.addSignal(5002, 1, QStringLiteral("B"));
    f.addSignal(5003, 1, QStringLiteral("C"))->cfg()->curveAttrs.lineColor = Qt::magenta;
    Plot plot(f.group, nullptr);
    for (int id : {5001, 5002, 5003})
        plot.addCurve(id);
    const QColor first = plot.curves().at(0)->pen().color();
    QCOMPARE(first, PlotDefault::ChartColor);
    QCOMPARE(plot.curves().at(1)->pen().color(), ColorUtility::getComplementColor(first));
    QCOMPARE(plot.curves().at(2)->pen().color(), QColor(Qt::magenta));
}

// Saves the view of one plot and loads it into another on the same group. The curves follow the
// signals' selection, not the curves drawn before loading.
void TestUdsPlot::fromJsonRestoresView()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("L"));
    f.addSignal(5002, 2, QStringLiteral("R"));
    // The last argument leaves this signal unselected.
    f.addSignal(5003, 1, QStringLiteral("off"), false);
    f.fill(4);
    QJsonObject saved;
    {
        Plot plot(f.group, nullptr);
        plot.setLogScale(true);
        plot.setMarkersColor(Qt::red);
        QVERIFY(plot.isModified());
        // Saved before any curve was added, so the ids expected further down cannot come from
        // curves the first plot had drawn.
        plot.toJson(saved);
    }
    Plot plot(f.group, nullptr);
    QVERIFY(!plot.isModified());
    // Draws the unselected signal on purpose, so that loading has a curve to take away.
    plot.addCurve(5003);
    plot.fromJson(saved);
    QVERIFY(plot.isLogScale());
    // addCurve marks the plot as modified; loading a view clears the mark, since the plot then
    // matches what was saved.
    QVERIFY(!plot.isModified());
    QList<int> ids;
    plot.curveIds(ids);
    // The unselected signal's curve goes; the selected ones are drawn.
    QCOMPARE(ids, QList<int>({5001, 5002}));
    // The marker of the right curve is created in the second plot, so its red line shows that the
    // saved colour reaches new markers too.
    QCOMPARE(plot.rightMarkers().first()->linePen().color(), QColor(Qt::red));
}

void TestUdsPlot::missingValuesAreGaps_data()
{
    // Values with M for the missing-value mark; the bounds of the others.
    constexpr double M = udsMissingValue;
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("log");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("one failed cycle of five")
        << 1 << false << QList<double> {1, 2, M, 3, 2} << 1.0 << 3.0;
    QTest::newRow("first and last failed")
        << 1 << false << QList<double> {M, 2, 3, 1, M} << 1.0 << 3.0;
    // No two neighbouring cycles have values here, so there is no line to draw. The cycles fall on
    // columns 0, 133, 267 and 400, and columns 3 to 397 must stay blank.
    QTest::newRow("two failed in a row") << 1 << false << QList<double> {1, M, M, 3} << 1.0 << 3.0;
    QTest::newRow("right axis") << 2 << false << QList<double> {1, 2, M, 3, 2} << 1.0 << 3.0;
    QTest::newRow("logarithmic axis") << 1 << true << QList<double> {1, 2, M, 3, 2} << 1.0 << 3.0;
    // More cycles than pixel columns, a run of them failed.
    QList<double> many;
    QList<double> measured;
    // 2001 cycles over 400 pixel steps make five cycles a column. The failed run from 800 to 1199
    // leaves columns 163 to 237 blank, between the last value near column 160 and the next at 240.
    for (int i = 0; i < 2001; ++i) {
        const double value = 2.0 + std::sin(i / 50.0);
        many << (i >= 800 && i < 1200 ? M : value);
        // The expected bounds come from the measured values alone, so the mark cannot slip into
        // them.
        if (many.last() != M)
            measured << value;
    }
    const auto [lowest, highest] = std::minmax_element(measured.cbegin(), measured.cend());
    QTest::newRow("many cycles") << 1 << false << many << *lowest << *highest;
    // NaN bounds tell the test that there is nothing to measure, and it then expects invalid
    // bounds from the curve.
    QTest::newRow("every cycle failed")
        << 1 << false << QList<double> {M, M, M} << qQNaN() << qQNaN();
}

// Takes one signal with failed cycles through each place where its values are used, from the
// curve's bounds to the pixels drawn. The mark must not act as a number in the scale, and no "nan"
// may reach a text.
void TestUdsPlot::missingValuesAreGaps()
{
    QFETCH(int, alignment);
    QFETCH(bool, log);
    QFETCH(QList<double>, values);
    QFETCH(double, low);
    QFETCH(double, high);
    UdsGroupFixture f;
    UdsData *data = f.addSignal(5001, alignment, QStringLiteral("S"));
    for (double v : values) {
        // The time goes in before the value: the count of values is then still the index of this
        // cycle, which gives 0, 10, 20 and so on.
        data->appendTime(10.0 * data->values().size());
        data->appendValue(v);
    }
    Plot plot(f.group, nullptr);
    plot.resize(600, 400);
    plot.setLogScale(log);
    plot.addCurve(5001);
    QwtPlotCurve *curve = alignment == 1 ? plot.curves().value(0) : plot.rightCurves().value(0);
    QVERIFY(curve);
    // A failed cycle remains a sample of the curve, so the indexes of curve and signal agree.
    QCOMPARE(int(curve->dataSize()), int(values.size()));

    // The scale takes the values that are there, never the mark.
    const QRectF bounds = curve->boundingRect();
    const int axis = alignment == 1 ? QwtPlot::yLeft : QwtPlot::yRight;
    plot.replot();
    const QPair<double, double> scale = range(plot, axis);
    QVERIFY2(scale.first > -1000.0, qPrintable(QString::number(scale.first)));
    if (qIsNaN(low)) {
        // Qwt tells undetermined bounds by a negative width or height.
        QVERIFY(bounds.width() < 0.0 || bounds.height() < 0.0);
    } else {
        // In these bounds y is a value, not a pixel, so top() is the smallest value and bottom()
        // the largest.
        QCOMPARE(bounds.top(), low);
        QCOMPARE(bounds.bottom(), high);
        QVERIFY(scale.first <= low && scale.second >= high);
        // Keeps the axis close to the data: with a largest value of 3 it may end at 6 at most.
        QVERIFY2(scale.second <= 2 * high, qPrintable(QString::number(scale.second)));
    }

    // The readout at the newest cycle names a missing value by its mark.
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.setMarkerVisible(true);
    plot.setMarkerLabelVisible(true);
    plot.displayMarkers(plot.canvas()->width() - 1, QPointF());
    // For a right-axis signal the label of its own marker is joined on, so the checks cover both
    // texts.
    const QString readout = plot.dataMarker()->label().text()
        + (alignment == 1 ? QString() : plot.rightMarkers().value(0)->label().text());
    QVERIFY2(!readout.contains(QStringLiteral("nan")), qPrintable(readout));
    if (values.last() == udsMissingValue)
        QVERIFY2(
            readout.contains(QStringLiteral(": ") + NumberText::format(udsMissingValue, 'g', 5)),
            qPrintable(readout));

    // So does a failed cycle selected.
    plot.displaySelectionMarker(int(values.indexOf(udsMissingValue)));

    // A plot exported as a document gets no point without a value either.
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("plot.svg"));
    QwtPlotRenderer().renderDocument(&plot, document, QStringLiteral("svg"), QSizeF(150, 100));
    QFile file(document);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    QVERIFY(!svg.isEmpty());
    QVERIFY2(!svg.contains("nan"), svg.mid(svg.indexOf("nan") - 40, 60).simplified().constData());

    // Drawn 400 pixels wide: ink in every column between two cycles that
    // have values, none in a column that only failed cycles reach.
    QImage image(401, 201, QImage::Format_RGB32);
    // 401 columns mapped from 0 to 400 put five cycles exactly on columns 0, 100, 200, 300 and
    // 400.
    image.fill(Qt::white);
    curve->setPen(Qt::black, 1);
    // Without symbols, ink comes from the line itself, and a dot cannot hide a missing segment.
    curve->setSymbol(nullptr);
    QwtScaleMap xMap;
    xMap.setPaintInterval(0, image.width() - 1);
    xMap.setScaleInterval(0.0, 10.0 * (values.size() - 1));
    QwtScaleMap yMap;
    // Pixel rows count downwards, so the interval is reversed: value 0 lies on row 200 and value 4
    // on row 0.
    yMap.setPaintInterval(image.height() - 1, 0);
    yMap.setScaleInterval(0.0, 4.0);
    {
        // The painter lives in its own block so that it has ended before the pixels are read.
        QPainter painter(&image);
        curve->draw(&painter, xMap, yMap, QRectF(image.rect()));
    }
    const auto column = [&xMap](int i) { return int(std::lround(xMap.transform(10.0 * i))); };
    const auto has = [&values](int i) { return values.at(i) != udsMissingValue; };
    for (int x = 0; x < image.width(); ++x) {
        bool between = false;
        bool near = false;
        for (int i = 0; i < values.size(); ++i) {
            // A column needs ink if it lies between two neighbouring cycles that both have a
            // value. For 1, 2, M, 3, 2 these are columns 0 to 100 and 300 to 400.
            between |= i + 1 < values.size() && has(i) && has(i + 1) && column(i) <= x
                && x <= column(i + 1);
            // Two pixels on either side of a value are left undecided, for the end of the line. In
            // the same example the strict gap is columns 103 to 297.
            near |= has(i) && qAbs(column(i) - x) <= 2;
        }
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (between)
            QVERIFY2(ink, qPrintable(QStringLiteral("no line in column %1").arg(x)));
        else if (!near)
            QVERIFY2(!ink, qPrintable(QStringLiteral("ink in column %1").arg(x)));
    }
}

// The test class sits in a .cpp file, so the moc output has to be included after it for its slots
// to be known.
QTEST_MAIN(TestUdsPlot)
#include "tst_udsplot.moc"
