#include "uds/UdsPlot.h"

#include "scanplots/PlotDataBuffer.h"

#include "UdsViewFixtures.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"

#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>

namespace {

// Opens the plot's protected steps to the test.
class Plot : public UdsPlot
{
public:
    using UdsPlot::displayMarkers;
    using UdsPlot::sortMarkerItems;
    using UdsPlot::UdsPlot;
    QwtPlotMarker *dataMarker() const { return m_dataMarker; }
};

const PlotDataCurve *curveOf(const QList<QwtPlotCurve *> &curves, int index)
{
    return dynamic_cast<const PlotDataCurve *>(curves.value(index));
}

QPair<double, double> range(const QwtPlot &plot, int axis)
{
    const QwtScaleDiv &div = plot.axisScaleDiv(axis);
    return {div.lowerBound(), div.upperBound()};
}

// Drags with Ctrl and a button over the canvas from a to b.
void ctrlDrag(QWidget *canvas, Qt::MouseButton button, const QPoint &a, const QPoint &b)
{
    QTest::mousePress(canvas, button, Qt::ControlModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), canvas->mapToGlobal(QPointF(b)), button, button,
                     Qt::ControlModifier);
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
    void rightZoomBox_data();
    void rightZoomBox();
    void pannerSparesLeftAxis();
    void markerLabelLinesById();
    void rightReadoutEscapesNames();
    void titleCounts();
    void pensChainWithoutOwnColours();
    void fromJsonRestoresView();
};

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
    plot.curveIds(ids);
    QCOMPARE(ids, QList<int>({5001, 5002}));

    plot.removeCurve(5002);
    QVERIFY(!plot.axisEnabled(QwtPlot::yRight));
    QVERIFY(plot.rightMarkers().isEmpty());
}

void TestUdsPlot::logClampsLeftOnly()
{
    UdsGroupFixture f;
    for (int id : {5001, 5002}) {
        UdsData *data = f.addSignal(id, id == 5001 ? 1 : 2, QStringLiteral("S"));
        for (double v : {-1.0, 0.0, 2.0}) {
            data->appendValue(v);
            data->appendTime(data->times().size());
        }
    }
    Plot plot(f.group, nullptr);
    plot.addCurve(5001);
    plot.addCurve(5002);
    plot.setLogScale(true);
    const PlotDataCurve *left = curveOf(plot.curves(), 0);
    const PlotDataCurve *right = curveOf(plot.rightCurves(), 0);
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
    const auto bottom = range(plot, QwtPlot::xBottom);
    const auto right = range(plot, QwtPlot::yRight);

    QWidget *canvas = plot.canvas();
    const QPoint a(100, 100);
    const QPoint b = a + QPoint(box.width(), box.height());
    const double x0 = plot.invTransform(QwtPlot::xBottom, a.x());
    const double x1 = plot.invTransform(QwtPlot::xBottom, b.x());
    ctrlDrag(canvas, Qt::RightButton, a, b);
    plot.replot();
    if (zooms) {
        QCOMPARE(range(plot, QwtPlot::xBottom).first, x0);
        QCOMPARE(range(plot, QwtPlot::xBottom).second, x1);
        QVERIFY(range(plot, QwtPlot::yRight) != right);
    } else if (dragZoom) {
        // The drag belongs to the plot's own drag zoom; no rectangle is taken.
        QVERIFY(!plot.rightZoomPicker()->isEnabled());
        plot.toggleDragZoom(false);
        QVERIFY(plot.rightZoomPicker()->isEnabled());
    } else {
        QCOMPARE(range(plot, QwtPlot::xBottom), bottom);
        QCOMPARE(range(plot, QwtPlot::yRight), right);
    }
}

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
    QSignalSpy panned(plot.rightPanner(), &QwtPanner::panned);
    // Leftwards: the time axis does not go below zero.
    ctrlDrag(plot.canvas(), Qt::LeftButton, QPoint(400, 200), QPoint(100, 240));
    QTRY_COMPARE_WITH_TIMEOUT(panned.size(), 1, 10000);
    QCOMPARE(range(plot, QwtPlot::yLeft), left);
    QVERIFY(range(plot, QwtPlot::yRight) != right);
    QVERIFY(range(plot, QwtPlot::xBottom) != bottom);
}

void TestUdsPlot::markerLabelLinesById()
{
    UdsGroupFixture f;
    for (int id : {5003, 5001, 5002})
        f.addSignal(id, 1, QStringLiteral("S%1").arg(id));
    f.fill(2);
    Plot plot(f.group, nullptr);
    for (int id : {5003, 5001, 5002})
        plot.addCurve(id);
    QMultiMap<QwtPlotCurve *, QString> items;
    for (QwtPlotCurve *curve : plot.curves())
        items.insert(curve, curve->title().text());
    QList<QString> lines;
    plot.sortMarkerItems(items, lines);
    QCOMPARE(lines,
             QList<QString>(
                 {QStringLiteral("S5001"), QStringLiteral("S5002"), QStringLiteral("S5003")}));
}

void TestUdsPlot::rightReadoutEscapesNames()
{
    LocaleScope c(QLocale::c());
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("L"));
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
    plot.displayMarkers(int(plot.transform(QwtPlot::xBottom, sample.x())), sample);
    const QString label = plot.dataMarker()->label().text();
    QVERIFY2(label.contains(QStringLiteral("&lt;b&gt;R&amp;amp;&lt;/b&gt;: 5002.2")),
             qPrintable(label));
    // Legends and titles show the name as typed.
    const QFont font = plot.font();
    const QString name = QStringLiteral("<b>R&amp;</b>");
    QCOMPARE(plot.rightCurves().first()->title().textSize(font),
             QwtText(name, QwtText::PlainText).textSize(font));
    QVERIFY(QwtText(name, QwtText::RichText).textSize(font)
            != QwtText(name, QwtText::PlainText).textSize(font));
}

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
    plot.selectSampleByIndex(3);
    QCOMPARE(plot.title().text(), QStringLiteral("User-Defined Signal vs. Time (4/12)"));
    QCOMPARE(plot.selectedIndex(), 3);
    plot.updateData();
    QCOMPARE(plot.title().text(), QStringLiteral("User-Defined Signal vs. Time (12)"));
    QCOMPARE(plot.selectedIndex(), 3);
    plot.reset(true);
    QCOMPARE(plot.selectedIndex(), -1);
    QVERIFY(plot.curves().isEmpty());
}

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

void TestUdsPlot::fromJsonRestoresView()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("L"));
    f.addSignal(5002, 2, QStringLiteral("R"));
    f.addSignal(5003, 1, QStringLiteral("off"), false);
    f.fill(4);
    QJsonObject saved;
    {
        Plot plot(f.group, nullptr);
        plot.setLogScale(true);
        plot.setMarkersColor(Qt::red);
        QVERIFY(plot.isModified());
        plot.toJson(saved);
    }
    Plot plot(f.group, nullptr);
    QVERIFY(!plot.isModified());
    plot.addCurve(5003);
    plot.fromJson(saved);
    QVERIFY(plot.isLogScale());
    QVERIFY(!plot.isModified());
    QList<int> ids;
    plot.curveIds(ids);
    // The unselected signal's curve goes; the selected ones are drawn.
    QCOMPARE(ids, QList<int>({5001, 5002}));
    QCOMPARE(plot.rightMarkers().first()->linePen().color(), QColor(Qt::red));
}

QTEST_MAIN(TestUdsPlot)
#include "tst_udsplot.moc"
