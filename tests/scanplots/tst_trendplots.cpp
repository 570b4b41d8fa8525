/*
 * Checks the trend plots on step data fed by hand, with no instrument or run engine. The usual
 * course is to fill a step, build a plot on it, change the step or call the plot directly, and
 * read back titles, axes, curves and markers. Requests for auxiliary signals and derived trends go
 * to the step, and the plot follows them by itself, whereas new cycles appear after updateData().
 * Tests that depend on pixels give the plot a size first, and those that send mouse input also
 * wait until its window is exposed.
 */
#include "TrendPlotFixtures.h"

#include "scanplots/DerivedPvstPlot.h"
#include "scanplots/PlotDataBuffer.h"

#include "foundation/Prompts.h"
#include "foundation/ToolTipText.h"
#include "scanplots/PlotPrefAppliers.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

// A spectrum step with scans at 10, 20, ... s, and a derived plot of it
// on screen with the trend of mass 4.
struct DerivedFixture
{
    // The step works on the configuration that cfg owns, so cfg has to be built first.
    explicit DerivedFixture(int scans)
        : cfg(analogCfg(1, 10, 1))
        , step(0, cfg.get(), nullptr)
    {
        // Times are passed in milliseconds: scan 0 gets 10000 and is found at 10 s, scan 4 gets
        // 50000 and is found at 50 s.
        for (int i = 0; i < scans; ++i)
            runCycle(step, rampScan(step.pointsPerScan(), float(i)), 10000 * (i + 1));
    }

    // The plot must have been built on this fixture's step, since the trend is added to the step
    // and reaches the plot from there. False means that the window was not exposed in time and no
    // trend was added.
    bool showWithTrend(Open<DerivedPvstPlot> &plot)
    {
        plot.resize(800, 600);
        plot.show();
        if (!QTest::qWaitForWindowExposed(&plot))
            return false;
        step.addDerivedPvst(4, QStringLiteral("He"), 1.0, {});
        plot.replot();
        return true;
    }

    // Keep cfg above step: members are built in this order and destroyed in reverse, so the
    // configuration outlives the step that was given its address.
    std::unique_ptr<MassRangeCfg> cfg;
    SpectrumStepData step;
};

// Qt Test calls a slot ending in _data to fill the table for the test of the same name, which then
// runs once per row. The drag() helper stays out of the slots section so that it is not run as a
// test.
class TrendPlotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of those with a table.
    void init();
    void identities();
    void disabledMassesUseNoSeries();
    void titleCounts_data();
    void titleCounts();
    void unitTitles_data();
    void unitTitles();
    void leakRateTitles();
    void rightAxisFollowsAuxCurves();
    void leakTestShowsAuxCurveWithoutPicker();
    void totalPressureOnce();
    void rightZoomNeedsTenPixels_data();
    void rightZoomNeedsTenPixels();
    void auxMarkerLabels();
    void escapedAuxTitles();
    void longAnalogNameKeepsTheCanvas_data();
    void longAnalogNameKeepsTheCanvas();
    void hoverLabelWholeInTheCanvas();
    void derivedFirstCurveAddedOnce();
    void derivedBandNeedsShift();
    void derivedBandToAnalysis();
    void derivedAnalyzeEnabledBySelection();
    void timeFormatPreference();

private:
    static void drag(QWidget *canvas, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers);
};

void TrendPlotsTest::init()
{
    // Expected texts such as "1,234" and "23.46" depend on the separators of this locale, so the
    // machine's own settings must not decide them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TrendPlotsTest::identities()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    PvstPlot pvst(data.step.get());
    QCOMPARE(pvst.rtti(), 400);
    QCOMPARE(pvst.plotName(), QStringLiteral("PvsT"));
    QCOMPARE(pvst.title().text(), QStringLiteral("Pressure vs. Time Scan"));
    // An empty pressure plot starts with a time axis up to 300, the leak test below with one up to
    // 30.
    QCOMPARE(pvst.axisScaleDiv(QwtPlot::xBottom).upperBound(), 300.0);
    QVERIFY(!pvst.axisEnabled(QwtPlot::yRight));

    PvstStep leak({{4, QStringLiteral("He"), false}}, 4);
    LeaktestPlot leakPlot(leak.step.get());
    leakPlot.updateAxes();
    QCOMPARE(leakPlot.rtti(), 450);
    QCOMPARE(leakPlot.plotName(), QStringLiteral("LeakTest"));
    QCOMPARE(leakPlot.title().text(), QStringLiteral("Leak Test"));
    QCOMPARE(leakPlot.axisScaleDiv(QwtPlot::xBottom).upperBound(), 30.0);
    QVERIFY(!leakPlot.axisEnabled(QwtPlot::yRight));
    // findChild() gives null for an action that does not exist. The leak test lacks these two,
    // while the action for the mass table is there.
    QVERIFY(!leakPlot.findChild<QAction *>(QStringLiteral("selectTextDataToClipboardAct")));
    QVERIFY(!leakPlot.findChild<QAction *>(QStringLiteral("ssTableAct")));
    QVERIFY(leakPlot.findChild<QAction *>(QStringLiteral("massTableAct")));
    QVERIFY(pvst.findChild<QAction *>(QStringLiteral("selectTextDataToFileAct")));
}

void TrendPlotsTest::disabledMassesUseNoSeries()
{
    // The third value of each entry disables the mass when true, so H2O is configured but not
    // measured.
    PvstStep data({{2, QStringLiteral("H2"), false},
                   {18, QStringLiteral("H2O"), true},
                   {28, QStringLiteral("N2"), false}});
    // Two values for three masses: the disabled one takes no place in the data, so N2 is third in
    // the configuration but second among series and curves.
    data.cycle(1.0, {1e-7, 2e-7});
    PvstPlot plot(data.step.get());
    QCOMPARE(plot.curves().size(), 2);
    QCOMPARE(plot.curves().at(0)->title().text(), QStringLiteral("H2"));
    QCOMPARE(plot.curves().at(1)->title().text(), QStringLiteral("N2"));
    auto *n2 = dynamic_cast<PlotDataCurve *>(plot.curves().at(1));
    // Attribute 1100 of a curve holds its mass, here 28. It has nothing to do with the auxiliary
    // signal that is also numbered 1100.
    QCOMPARE(n2->attribute(1100).toInt(), 28);
    // Addresses are compared, not contents: the curve has to refer to series 1 itself, since an
    // index taken from the configuration would be 2.
    QCOMPARE(n2->ySource, &data.step->massSeries(1)->values);
    plot.updateData();
    QCOMPARE(n2->sample(0), QPointF(1.0, 2e-7));
}

void TrendPlotsTest::titleCounts_data()
{
    QTest::addColumn<int>("cycles");
    // The index counts from zero and -1 stands for no selection. The title counts from one, so
    // index 2 of 12 cycles reads 3/12.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("title");
    QTest::newRow("count") << 12 << -1 << "Pressure vs. Time Scan (12)";
    QTest::newRow("selected") << 12 << 2 << "Pressure vs. Time Scan (3/12)";
    QTest::newRow("grouped") << 1234 << -1 << "Pressure vs. Time Scan (1,234)";
    // With no cycles the title has no brackets at all, not a zero.
    QTest::newRow("none") << 0 << -1 << "Pressure vs. Time Scan";
}

void TrendPlotsTest::titleCounts()
{
    QFETCH(int, cycles);
    QFETCH(int, selected);
    QFETCH(QString, title);
    PvstStep data({{28, QStringLiteral("N2"), false}});
    for (int i = 0; i < cycles; ++i)
        data.cycle(i, {1e-7});
    PvstPlot plot(data.step.get());
    plot.updateData();
    if (selected >= 0)
        plot.onSampleSelected(selected);
    QCOMPARE(plot.title().text(), title);
    if (selected >= 0) {
        // The selection is still cycle 2 when one more cycle arrives, yet the title has to drop
        // the 3/12 form. The fixed 13 holds because the one row with a selection has 12 cycles.
        QCOMPARE(plot.selectedCycle(), selected);
        // A new cycle shows the count only.
        data.cycle(cycles, {1e-7});
        plot.updateData();
        QCOMPARE(plot.title().text(), QStringLiteral("Pressure vs. Time Scan (13)"));
    }
}

void TrendPlotsTest::unitTitles_data()
{
    // The units are given by number; as the rows show, 0 is Torr, 3 mbar, 4 Amp and 5 Pascal.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("mbar to Pascal") << 3 << 5 << ""
                                    << "Partial Pressure (mbar)"
                                    << "Partial Pressure (Pascal)";
    // Between Amp and a pressure unit the words in front change as well: an ion current becomes a
    // partial pressure and the other way round.
    QTest::newRow("Amp to Torr") << 4 << 0 << ""
                                 << "Ion Current (Amp)"
                                 << "Partial Pressure (Torr)";
    QTest::newRow("Torr to Amp") << 0 << 4 << ""
                                 << "Partial Pressure (Torr)"
                                 << "Ion Current (Amp)";
    // A title typed by the user keeps its own words, and just the unit in brackets is exchanged.
    QTest::newRow("custom title") << 3 << 5 << "Pump down (mbar)"
                                  << "Pump down (mbar)"
                                  << "Pump down (Pascal)";
}

void TrendPlotsTest::unitTitles()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, custom);
    QFETCH(QString, before);
    QFETCH(QString, after);
    PvstStep data({{28, QStringLiteral("N2"), false}});
    // Set before the plot exists, so the first title comes from its construction. The second
    // change comes while the plot is there, and the plot has to take it up without being told.
    data.step->setDataUnit(from);
    PvstPlot plot(data.step.get());
    if (!custom.isEmpty()) {
        // Changing the text of the existing title keeps its font and colour, which a new QwtText
        // would lose.
        QwtText title = plot.axisTitle(QwtPlot::yLeft);
        title.setText(custom);
        plot.setAxisTitle(QwtPlot::yLeft, title);
    }
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), before);
    data.step->setDataUnit(to);
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), after);
}

void TrendPlotsTest::leakRateTitles()
{
    PvstStep data({{4, QStringLiteral("He"), false}}, 4);
    // With a leak unit set, the title is a leak rate made of the pressure unit of the data and a
    // volume flow. Going from data unit 3 to 0 below turns mbar*L/s into Torr*L/s, while the leak
    // unit stays as it is.
    data.cfg->setLeakUnit(1);
    data.step->setDataUnit(3);
    LeaktestPlot plot(data.step.get());
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Leak Rate (mbar*L/s)"));
    data.step->setDataUnit(0);
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Leak Rate (Torr*L/s)"));
}

void TrendPlotsTest::rightAxisFollowsAuxCurves()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    data.cycle(1.0, {1e-7});
    PvstPlot plot(data.step.get());
    // Removing an auxiliary signal that is not shown changes nothing.
    data.step->requestSsChartRemove(1100);
    QCOMPARE(plot.curves().size(), 1);

    // A second request for a signal already shown must add neither a curve nor a marker.
    data.step->requestSsChartAdd(1100, {});
    data.step->requestSsChartAdd(1100, {});
    QCOMPARE(plot.secondaryCurves().size(), 1);
    QCOMPARE(plot.secondaryMarkers().size(), 1);
    QVERIFY(plot.axisEnabled(QwtPlot::yRight));
    QCOMPARE(plot.axisTitle(QwtPlot::yRight).text(), QStringLiteral("Temperature (°C)"));
    QCOMPARE(plot.secondaryCurves().first()->yAxis(), int(QwtPlot::yRight));

    // Signal 1500 has another kind of unit than 1100, but both share the one right axis, so a
    // single title has to serve them.
    data.step->requestSsChartAdd(1500, {});
    QCOMPARE(plot.secondaryCurves().size(), 2);
    // The first curve decides, and the title follows a removal.
    data.step->requestSsChartRemove(1100);
    QCOMPARE(plot.secondaryMarkers().size(), 1);
    QCOMPARE(plot.axisTitle(QwtPlot::yRight).text(), QStringLiteral("Binary"));
    // Removing the last auxiliary curve must switch the axis off again, not leave an empty scale
    // behind.
    data.step->requestSsChartRemove(1500);
    QVERIFY(!plot.axisEnabled(QwtPlot::yRight));
    QVERIFY(plot.secondaryCurves().isEmpty());

    // No name or unit has been set for this analog input, so the title falls back to a plain
    // voltage.
    data.step->requestSsChartAdd(1300, {});
    QCOMPARE(plot.axisTitle(QwtPlot::yRight).text(), QStringLiteral("Voltage (V)"));
    // A number that belongs to no signal is ignored, as the unchanged counts at the end show.
    data.step->requestSsChartAdd(999, {});
    data.step->requestSsChartRemove(28); // a mass is not an auxiliary signal
    QCOMPARE(plot.curves().size(), 1);
    QCOMPARE(plot.secondaryCurves().size(), 1);
}

void TrendPlotsTest::leakTestShowsAuxCurveWithoutPicker()
{
    PvstStep data({{4, QStringLiteral("He"), false}}, 4);
    // The first two values of an AuxSample are total pressure and RTD temperature.
    data.cycle(1.0, {1e-9}, AuxSample {1e-6, 25.0});
    LeaktestPlot plot(data.step.get());
    plot.resize(600, 400);
    plot.replot();
    QVERIFY(!plot.axisEnabled(QwtPlot::yRight));
    data.step->requestSsChartAdd(1100, {});
    // Unlike the pressure plot, the leak test has no use of the right-hand zoom, but the axis
    // itself still has to appear with the curve.
    QVERIFY(plot.axisEnabled(QwtPlot::yRight));
    // The right-axis box zoom stays off with its picker.
    const QwtScaleDiv before = plot.axisScaleDiv(QwtPlot::yRight);
    const auto pickers = plot.canvas()->findChildren<QwtPlotPicker *>();
    for (QwtPlotPicker *picker : pickers) {
        if (picker->yAxis() == QwtPlot::yRight)
            QVERIFY(!picker->isEnabled());
    }
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yRight), before);
}

void TrendPlotsTest::totalPressureOnce()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    data.cycle(1.0, {1e-7}, AuxSample {2e-6});
    PvstPlot plot(data.step.get());
    data.step->requestSsChartAdd(1000, {});
    data.step->requestSsChartAdd(1000, {});
    // Total pressure is drawn on the left axis with the masses, so it counts in curves() and not
    // in secondaryCurves(), and the right axis stays off. Asking twice still gives one curve.
    QCOMPARE(plot.curves().size(), 2);
    auto *total = dynamic_cast<PlotDataCurve *>(plot.curves().last());
    QCOMPARE(total->title().text(), QStringLiteral("Total Pressure"));
    QCOMPARE(total->attribute(1100).toInt(), 1000);
    QCOMPARE(total->pen().color(), QColor(Qt::black));
    QVERIFY(!plot.axisEnabled(QwtPlot::yRight));
    data.step->requestSsChartRemove(1000);
    QCOMPARE(plot.curves().size(), 1);
}

void TrendPlotsTest::rightZoomNeedsTenPixels_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("zoomed");
    // Both sides need ten pixels: 9 by 50 and 50 by 9 are refused although the other side is long
    // enough, and 10 by 10 is just accepted.
    QTest::newRow("9 px wide") << 9 << 50 << false;
    QTest::newRow("9 px high") << 50 << 9 << false;
    QTest::newRow("10 px") << 10 << 10 << true;
}

void TrendPlotsTest::rightZoomNeedsTenPixels()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, zoomed);
    PvstStep data({{28, QStringLiteral("N2"), false}});
    for (int i = 0; i < 10; ++i)
        data.cycle(i * 10.0, {1e-7}, AuxSample {1e-6, 20.0 + i});
    PvstPlot plot(data.step.get());
    plot.resize(800, 600);
    data.step->requestSsChartAdd(1100, {});
    plot.updateData();
    plot.replot();
    const QwtScaleDiv x = plot.axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv y = plot.axisScaleDiv(QwtPlot::yRight);

    // The corners are chosen in pixels and converted to axis values, because the limit is in
    // pixels while yRightZoomInBox() takes values. Pixel rows count downwards and axis values
    // upwards, so the rectangle ends up with a negative height.
    const QPoint from(100, 100);
    const QPoint to = from + QPoint(width, height);
    const QRectF rect(QPointF(plot.invTransform(QwtPlot::xBottom, from.x()),
                              plot.invTransform(QwtPlot::yRight, from.y())),
                      QPointF(plot.invTransform(QwtPlot::xBottom, to.x()),
                              plot.invTransform(QwtPlot::yRight, to.y())));
    plot.yRightZoomInBox(rect);
    plot.replot();
    // A box that is too small must leave both axes alone; changing just one of them would be wrong
    // as well.
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom) != x, zoomed);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yRight) != y, zoomed);
    // The time axis must start exactly at the left edge of the box and not be rounded to a neat
    // step.
    if (zoomed)
        QVERIFY(qAbs(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound() - rect.left()) < 1e-9);
}

void TrendPlotsTest::auxMarkerLabels()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    AuxSample aux;
    aux.rtdTemperature = 23.456;
    aux.gpioInput = 1.0;
    data.cycle(10.0, {1e-7}, aux);
    data.cycle(20.0, {2e-7}, aux);
    Open<PvstPlot> plot(data.step.get());
    plot.resize(800, 600);
    data.step->requestSsChartAdd(1100, {});
    data.step->requestSsChartAdd(1500, {});
    plot.updateData();
    plot.replot();
    plot.setMarkerLabelAlignment(Qt::AlignTop);
    // Both auxiliary values at 10 s join the label of the main marker. The text rounds 23.456 to
    // 23.46, while the marker's position keeps the full value.
    plot.displayMarkers(0, QPointF(10.0, 1e-7));
    const QString label = plot.dataMarker()->label().text();
    QVERIFY2(label.contains(QStringLiteral("RTD Temperature: 23.46")), qPrintable(label));
    QVERIFY2(label.contains(QStringLiteral("GPIO Input: 1")), qPrintable(label));
    QCOMPARE(plot.secondaryMarkers().at(0)->value(), QPointF(10.0, 23.456));

    // Without a sample at that exact time the marker stays where it was.
    plot.displayMarkers(0, QPointF(15.0, 1e-7));
    QVERIFY(plot.secondaryMarkers().at(0)->isVisible());
    QVERIFY(plot.secondaryMarkers().at(0)->label().text().isEmpty());
    QCOMPARE(plot.secondaryMarkers().at(0)->value(), QPointF(10.0, 23.456));

    // Markers shown, labels hidden: the markers move, no label grows.
    plot.setMarkerLabelVisible(false);
    plot.displayMarkers(0, QPointF(20.0, 2e-7));
    QCOMPARE(plot.secondaryMarkers().at(0)->value().x(), 20.0);
    QVERIFY(!plot.dataMarker()->label().text().contains(QStringLiteral("RTD")));

    // A hidden curve hides its marker.
    plot.secondaryCurves().at(0)->setVisible(false);
    plot.displayMarkers(0, QPointF(20.0, 2e-7));
    QVERIFY(!plot.secondaryMarkers().at(0)->isVisible());
}

void TrendPlotsTest::escapedAuxTitles()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    AnalogInMap map(SW::AnalogSig(0));
    map.enabled = true;
    // Markup in a name shows whether it is treated as text. The marker label is rich text and has
    // to escape it; the curve title keeps the name as it was entered.
    map.measName = QStringLiteral("<b>Flow</b>");
    map.unit = QStringLiteral("sccm");
    data.step->setAnalogInMaps(&map, nullptr);
    // The fourth value is the analog input that signal 1300 charts.
    data.cycle(10.0, {1e-7}, AuxSample {1e-6, 20.0, 20.0, 2.5});
    Open<PvstPlot> plot(data.step.get());
    plot.resize(800, 600);
    data.step->requestSsChartAdd(1300, {});
    plot.updateData();
    plot.replot();
    QCOMPARE(plot.secondaryCurves().first()->title().text(), QStringLiteral("<b>Flow</b>"));
    plot.displayMarkers(0, QPointF(10.0, 1e-7));
    const QString label = plot.dataMarker()->label().text();
    QVERIFY2(label.contains(QStringLiteral("&lt;b&gt;Flow&lt;/b&gt;: 2.5")), qPrintable(label));
    QVERIFY(!label.contains(QStringLiteral("<b>Flow")));
    // The step was given the address of a local that is destroyed before data is, so it is taken
    // back here.
    data.step->setAnalogInMaps(nullptr, nullptr);
}

// What the P-vs-T plot makes of an analog input's name, charted on the
// right axis.
struct AnalogNameShown
{
    // Stays 0 when the window was not exposed, which the caller checks before comparing widths.
    int canvasWidth = 0;
    QString axisTitle;
    QString axisToolTip;
    QString legendText;
    QString legendToolTip;
};

// Charts one analog input under the given name and unit and reads back what axis, legend and tool
// tips show. Each call builds its own step and plot, so two results can be compared without one
// affecting the other.
AnalogNameShown showAnalogName(const QString &name, const QString &unit)
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    AnalogInMap map(SW::AnalogSig(0));
    map.enabled = true;
    map.measName = name;
    map.unit = unit;
    data.step->setAnalogInMaps(&map, nullptr);
    data.cycle(10.0, {1e-7}, AuxSample {1e-6, 20.0, 20.0, 2.5});
    data.cycle(20.0, {2e-7}, AuxSample {1e-6, 20.0, 20.0, 3.5});
    PvstPlot plot(data.step.get());
    plot.resize(800, 700);
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot))
        return {};
    data.step->requestSsChartAdd(1300, {});
    plot.updateData();
    plot.replot();
    // Layout work still waiting in the event queue has to be done before the canvas is measured.
    QCoreApplication::processEvents();
    AnalogNameShown shown;
    shown.canvasWidth = plot.canvas()->width();
    shown.axisTitle = plot.axisTitle(QwtPlot::yRight).text();
    shown.axisToolTip = plot.axisWidget(QwtPlot::yRight)->toolTip();
    QwtPlotCurve *curve = plot.secondaryCurves().first();
    // The legend entry is looked up through the curve's item info. Without an entry both legend
    // texts stay empty.
    if (auto *entry
        = qobject_cast<QwtLegendLabel *>(plot.plotLegend()->legendWidget(plot.itemToInfo(curve)))) {
        shown.legendText = entry->text().text();
        shown.legendToolTip = entry->toolTip();
    }
    data.step->setAnalogInMaps(nullptr, nullptr);
    return shown;
}

void TrendPlotsTest::longAnalogNameKeepsTheCanvas_data()
{
    // The same length is used for the name and for the unit.
    QTest::addColumn<int>("length");
    QTest::newRow("200 characters") << 200;
    QTest::newRow("32767 characters") << 32767;
}

// An analog input's name and unit from a run file, however long, leave the
// canvas as wide as the longest ones the I/O set-up takes: the right axis
// title and the legend show them cut short, and their tool tips from the
// beginning.
void TrendPlotsTest::longAnalogNameKeepsTheCanvas()
{
    QFETCH(int, length);
    // The phrase has 31 characters with its trailing space. For a length of 200, 200 / 31 + 1 = 7
    // repeats give 217 characters, which are then cut to 200; the unit does the same with 41
    // repeats of 5.
    const QString name
        = QStringLiteral("Pirani gauge at the pump inlet ").repeated(length / 31 + 1).left(length);
    const QString unit = QStringLiteral("mbar ").repeated(length / 5 + 1).left(length);
    const int typedLength = AnalogInMap::maxTextLength;
    const QString typedName = name.left(typedLength);
    const QString typedUnit = unit.left(typedLength);
    // The longest text that can be typed is the yardstick: it appears uncut, and because nothing
    // is hidden there is no tool tip.
    const AnalogNameShown typed = showAnalogName(typedName, typedUnit);
    QVERIFY(typed.canvasWidth > 0);
    QCOMPARE(typed.axisTitle, QStringLiteral("%1 (%2)").arg(typedName, typedUnit));
    QCOMPARE(typed.legendText, typedName);
    QVERIFY(typed.axisToolTip.isEmpty() && typed.legendToolTip.isEmpty());

    // A width of 0 here would differ from the yardstick, so a window that was not exposed cannot
    // pass.
    const AnalogNameShown fromFile = showAnalogName(name, unit);
    QCOMPARE(fromFile.canvasWidth, typed.canvasWidth);
    const QString ellipsis(QChar(0x2026));
    // The ellipsis takes the place of the last character, so a shortened text has as many
    // characters as the longest typed one. Name and unit are shortened separately, which keeps the
    // unit readable after a long name.
    QCOMPARE(
        fromFile.axisTitle,
        QStringLiteral("%1%2 (%3%2)").arg(typedName.chopped(1), ellipsis, typedUnit.chopped(1)));
    QCOMPARE(fromFile.legendText, typedName.chopped(1) + ellipsis);
    const QString wholeTitle = QStringLiteral("%1 (%2)").arg(name, unit);
    // The tool tip is made from the full texts, not from the shortened ones on screen.
    QCOMPARE(fromFile.axisToolTip, ToolTipText::readable(wholeTitle));
    QCOMPARE(fromFile.legendToolTip, ToolTipText::readable(name));
}

// The width the marker label's background shows across the canvas, in
// pixels; 0 without one.
int shownLabelWidth(const QImage &grabbed, const QColor &background)
{
    // In this format a pixel is one 32-bit value with its top byte set, the same form that
    // QColor::rgb() returns, so the two can be compared directly.
    const QImage canvas = grabbed.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = background.rgb();
    // Starting beyond the right edge and at -1 lets the first match set both ends, and right stays
    // negative when there is none. Matches from x 40 to 139 give 139 - 40 + 1 = 100.
    int left = canvas.width();
    int right = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // Glyph pixels of the label text do not match, but they lie between the outermost
            // background pixels and so do not shorten the result.
            if (line[x] == wanted) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right < 0 ? 0 : right - left + 1;
}

// On a narrow P-vs-T plot with an analog input of a long name on the right
// axis, the label that follows the mouse across the canvas shows whole
// wherever the mouse is: where neither side of the marker has room for it,
// it stays inside the canvas instead of being cut at its left edge.
void TrendPlotsTest::hoverLabelWholeInTheCanvas()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    AnalogInMap map(SW::AnalogSig(0));
    map.enabled = true;
    map.measName = QStringLiteral("Pirani gauge at the pump inlet").left(AnalogInMap::maxTextLength);
    map.unit = QStringLiteral("mbar");
    data.step->setAnalogInMaps(&map, nullptr);
    // Equal values in all 40 cycles make the label carry the same numbers wherever the mouse is,
    // so the position is what varies.
    for (int cycle = 1; cycle <= 40; ++cycle)
        data.cycle(10.0 * cycle, {9.8749e-7}, AuxSample {1e-6, 20.0, 20.0, 9.8749});
    Open<PvstPlot> plot(data.step.get());
    plot.resize(480, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    data.step->requestSsChartAdd(1300, {});
    plot.updateData();
    plot.zoomFullScale();
    plot.replot();
    QCoreApplication::processEvents();
    QStringList cut;
    // Steps of 12 pixels take the mouse over the whole width, including the left edge where the
    // label has the least room.
    for (int x = 0; x < plot.canvas()->width(); x += 12) {
        // The point passed is the origin and yet the label shows 9.8749, so the sample is found
        // from the pixel position.
        plot.displayMarkers(x, QPointF(0.0, 0.0));
        plot.replot();
        const QwtText label = plot.dataMarker()->label();
        QVERIFY2(label.text().contains(QStringLiteral("9.8749")), qPrintable(label.text()));
        // The fraction is dropped so that part of a pixel does not count as a cut label.
        const int whole = int(label.textSize(plot.canvas()->font()).width());
        const int shown = shownLabelWidth(plot.canvas()->grab().toImage(),
                                          label.backgroundBrush().color());
        // Positions are collected instead of failing at the first, so that one message lists every
        // place where the label is cut.
        if (shown < whole)
            cut << QStringLiteral("at x %1: %2 of %3 px").arg(x).arg(shown).arg(whole);
    }
    // Done before the final check, because a failing QVERIFY2 returns from the function at once.
    data.step->setAnalogInMaps(nullptr, nullptr);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TrendPlotsTest::derivedFirstCurveAddedOnce()
{
    auto cfg = analogCfg(1, 10, 1);
    SpectrumStepData step(0, cfg.get(), nullptr);
    for (int i = 0; i < 3; ++i)
        runCycle(step, rampScan(step.pointsPerScan(), float(i)), 10000 * (i + 1));
    DerivedPvstPlot plot(&step);
    QCOMPARE(plot.rtti(), 500);
    QCOMPARE(plot.plotName(), QStringLiteral("DerivedPvsT"));
    QSignalSpy first(&plot, &DerivedPvstPlot::firstCurveAdded);
    QVERIFY(step.addDerivedPvst(4, QStringLiteral("He"), 1.0, {}));
    // The signal comes later through the event loop, so right after the call the curve exists but
    // nothing has been reported.
    QCOMPARE(first.count(), 0); // not from inside the handler
    QCOMPARE(plot.curves().size(), 1);
    QVERIFY(first.wait(5000));
    QVERIFY(step.addDerivedPvst(2, QStringLiteral("H2"), 1.0, {}));
    // Gives a wrong second signal time to arrive before the count is checked.
    QTest::qWait(20);
    QCOMPARE(first.count(), 1);
    // The trend was asked for after the three scans, so it has to be worked out for scans already
    // stored.
    QCOMPARE(plot.curves().at(0)->dataSize(), size_t(3));
    // Trends are removed by mass, and the curve of the other mass moves up to the first place.
    step.removeDerivedPvst(4);
    QCOMPARE(plot.curves().size(), 1);
    QCOMPARE(plot.curves().at(0)->title().text(), QStringLiteral("H2"));
}

// Plays a drag with the right button. The events are sent and not posted, so the plot has handled
// each one when the call returns, and event objects on the stack are enough.
void TrendPlotsTest::drag(QWidget *canvas, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, canvas->mapToGlobal(from), Qt::RightButton,
                      Qt::RightButton, modifiers);
    QApplication::sendEvent(canvas, &press);
    for (int i = 1; i <= 4; ++i) {
        // Four steps in between make it a real drag: from (100, 100) to (300, 200) the moves go to
        // (150, 125), (200, 150), (250, 175) and (300, 200).
        const QPoint at = from + (to - from) * i / 4;
        // A move is caused by no button, but the right one is still reported as held; the release
        // below reports it as the cause and none as held.
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton,
                         Qt::RightButton, modifiers);
        QApplication::sendEvent(canvas, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, canvas->mapToGlobal(to), Qt::RightButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(canvas, &release);
}

void TrendPlotsTest::derivedBandNeedsShift()
{
    DerivedFixture fixture(5);
    SpectrumStepData &step = fixture.step;
    Open<DerivedPvstPlot> plot(&step);
    QVERIFY(fixture.showWithTrend(plot));
    QWidget *canvas = plot.canvas();

    drag(canvas, QPoint(100, 100), QPoint(300, 200), Qt::NoModifier);
    QVERIFY(!plot.hasBand());

    // Selects the scan at 20 s first, to show that a band and a selected sample exclude each
    // other: drawing the band hides the marker.
    plot.selectSample(int(plot.transform(QwtPlot::xBottom, 20.0)), QPointF(20.0, 0.0));
    QVERIFY(plot.selectionMarker()->isVisible());
    drag(canvas, QPoint(100, 100), QPoint(300, 200), Qt::ShiftModifier);
    QVERIFY(plot.hasBand());
    QVERIFY(!plot.selectionMarker()->isVisible());
    // The band starts where the drag did but covers the full height of the canvas; the 100 pixels
    // of vertical movement do not matter.
    QCOMPARE(plot.bandGeometry().left(), 100);
    QCOMPARE(plot.bandGeometry().height(), canvas->height() + 1);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Keys go to the plot itself, whereas the mouse events go to its canvas.
    QApplication::sendEvent(&plot, &escape);
    QVERIFY(!plot.hasBand());

    // Ctrl+A marks the first visible curve's span; with it hidden, nothing.
    plot.curves().first()->setVisible(false);
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&plot, &all);
    QVERIFY(!plot.hasBand());
    plot.curves().first()->setVisible(true);
    QApplication::sendEvent(&plot, &all);
    QVERIFY(plot.hasBand());
}

void TrendPlotsTest::derivedBandToAnalysis()
{
    DerivedFixture fixture(5);
    SpectrumStepData &step = fixture.step;
    Open<DerivedPvstPlot> plot(&step);
    QVERIFY(fixture.showWithTrend(plot));
    // Puts all five scans, at 10 to 50 s, in view before bands and samples are placed.
    plot.setAxisScale(QwtPlot::xBottom, 0.0, 60.0);
    plot.replot();
    QSignalSpy chosen(&plot, &DerivedPvstPlot::analysisScansSelected);
    QSignalSpy forwarded(&step, &SpectrumStepData::analysisScansSelected);

    QStringList warnings;
    // Replaces the message box with a function that notes the text and answers at once, so the
    // test does not wait for a user.
    Prompts::setConfirmationBox([&](QWidget *, Prompts::Confirmation &box) {
        warnings << box.title + QStringLiteral(": ") + box.text;
        return true;
    });
    // With neither a band nor a sample selected there is a warning and no signal.
    plot.exportScansToAnalysis();
    QCOMPARE(warnings, QStringList {"Warning: No scans is exported to Scan Analysis"});
    QCOMPARE(chosen.count(), 0);

    // The band from 9.8 to 50.3 s takes in the scans at 10, 20, 30, 40 and 50 s, so the signal
    // carries the first index 0 and the last index 4.
    plot.displaySelectedBand(QRectF(QPointF(9.8, 0.0), QPointF(50.3, 1.0)));
    plot.exportScansToAnalysis();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 0);
    QCOMPARE(chosen.at(0).at(1).toInt(), 4);
    // The step passes the plot's choice on through its own signal, once per export.
    QCOMPARE(forwarded.count(), 1);

    // Selecting a sample replaces the band: the scan at 30 s has index 2, and -1 as the last index
    // marks a single scan. The old range of 0 to 4 must not come back.
    plot.selectSample(int(plot.transform(QwtPlot::xBottom, 30.0)), QPointF(30.0, 0.0));
    plot.exportScansToAnalysis();
    QCOMPARE(chosen.last().at(0).toInt(), 2);
    QCOMPARE(chosen.last().at(1).toInt(), -1);
    QCOMPARE(warnings.size(), 1);
    // The function refers to the local list of warnings, so it has to be removed before the list
    // goes out of scope.
    Prompts::setConfirmationBox({});
}

void TrendPlotsTest::derivedAnalyzeEnabledBySelection()
{
    DerivedFixture fixture(3);
    SpectrumStepData &step = fixture.step;
    Open<DerivedPvstPlot> plot(&step);
    QVERIFY(fixture.showWithTrend(plot));
    QAction *analyze = plot.analyzeScanAction();
    QVERIFY(analyze);
    QCOMPARE(analyze->text(), QStringLiteral("Analyze Selected Scan(s)"));

    // The state is read after a fresh menu has been filled, as on a right click. The menu does not
    // own an action that is added to it by pointer, so analyze outlives each menu.
    const auto menuState = [&] {
        QMenu menu;
        plot.appendContextMenu(menu);
        return menu.actions().contains(analyze) && analyze->isEnabled();
    };
    QVERIFY(!menuState());
    // A band from 9 to 31 s covers all three scans, at 10, 20 and 30 s.
    plot.displaySelectedBand(QRectF(QPointF(9.0, 0.0), QPointF(31.0, 1.0)));
    QVERIFY(menuState());
}

void TrendPlotsTest::timeFormatPreference()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    PvstPlot plot(data.step.get());
    // Applying a preference is not a choice made by the user at the plot, so it must not be
    // reported as one; the count is checked after both calls.
    QSignalSpy reported(&plot, &TimeCurvePlot::timeFormatChanged);
    applyPlotTimeFormatPref(plot, 2);
    QCOMPARE(plot.timeFormat(), 2);
    // The default changes along with the current format.
    QCOMPARE(plot.defaultTimeFormat(), 2);
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Local Time"));
    // The same format again keeps the axis as it is.
    const QwtScaleEngine *engine = plot.axisScaleEngine(QwtPlot::xBottom);
    // Setting the scale up again would install another engine, so an unchanged address shows that
    // nothing was redone.
    applyPlotTimeFormatPref(plot, 2);
    QCOMPARE(plot.axisScaleEngine(QwtPlot::xBottom), engine);
    QCOMPARE(reported.count(), 0);

    CurvePlot other;
    // The function takes plots of other kinds too and has to leave them as they are.
    applyPlotTimeFormatPref(other, 2); // not a time plot: left alone
    QCOMPARE(other.rtti(), 1);
}

// Supplies a main() with the QApplication that widgets need; the include after it brings in the
// meta-object code for the Q_OBJECT class defined in this source.
QTEST_MAIN(TrendPlotsTest)
#include "tst_trendplots.moc"
