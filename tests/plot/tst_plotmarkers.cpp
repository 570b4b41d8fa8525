/*
 * Checks the markers of a plot: creating and deleting them, their width, colour and visibility,
 * the look of their labels, the key for moving them and the peak label format. A plot has one data
 * marker, which stays, and a list of series markers, which come and go; the group setters act on
 * both kinds. Many tests attach a signal spy first and then call a setter twice with the same
 * value, expecting one signal for a real change and none for a value already in place. Each test
 * builds its own plot and so starts from the plot's defaults.
 */
#include "TestPlot.h"

#include <QSignalSpy>
#include <QTest>

#include <qwt_symbol.h>

// For the slots ending in _data, Qt Test runs the matching test once per row, and each run starts
// with a new plot.
class TestPlotMarkers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createMarker_data();
    void createMarker();
    void markerWidthSizesTheDot();
    void deleteMarkers();
    void markerAttrs();
    void visibility();
    void groupWidthAndColour();
    void colourKeepsHiddenLine();
    void labelFontAndColours();
    void choiceSetters_data();
    void choiceSetters();
    void moveModifier_data();
    void moveModifier();
    void peakLabelFormat();
};

// Line styles are passed as numbers: 1 is horizontal, 2 vertical and 3 a cross. The expected alpha
// applies to both the line and the dot.
void TestPlotMarkers::createMarker_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("lineStyle");
    QTest::addColumn<int>("expectedStyle");
    QTest::addColumn<int>("expectedAlpha");
    QTest::newRow("vertical") << QColor(Qt::red) << 2 << int(QwtPlotMarker::VLine) << 255;
    QTest::newRow("cross") << QColor(Qt::red) << 3 << int(QwtPlotMarker::Cross) << 255;
    // 7 matches no line style, so the marker gets no line instead of an undefined style.
    QTest::newRow("unknown style, no line")
        << QColor(Qt::red) << 7 << int(QwtPlotMarker::NoLine) << 255;
    // A fully transparent colour would make the marker invisible, so alpha 0 becomes 255. Partial
    // transparency, as in the next row, is kept.
    QTest::newRow("transparent made opaque")
        << QColor(0, 0, 255, 0) << 1 << int(QwtPlotMarker::HLine) << 255;
    QTest::newRow("half transparent kept")
        << QColor(0, 0, 255, 100) << 1 << int(QwtPlotMarker::HLine) << 100;
}

void TestPlotMarkers::createMarker()
{
    QFETCH(QColor, color);
    QFETCH(int, lineStyle);
    QFETCH(int, expectedStyle);
    QFETCH(int, expectedAlpha);
    TestPlot plot;
    // The arguments are colour, line width, whether to add a dot, and line style.
    QwtPlotMarker *marker = plot.createMarker(color, 2, true, lineStyle);
    QCOMPARE(int(marker->lineStyle()), expectedStyle);
    QCOMPARE(marker->linePen().color().alpha(), expectedAlpha);
    QCOMPARE(marker->linePen().width(), 2);
    // A new marker is already attached to the plot but stays hidden until something shows it.
    QVERIFY(!marker->isVisible());
    QCOMPARE(marker->plot(), &plot);
    QCOMPARE(marker->labelAlignment(), Qt::AlignRight);
    QCOMPARE(marker->spacing(), 15);
    QCOMPARE(marker->symbol()->style(), QwtSymbol::Ellipse);
    QCOMPARE(marker->symbol()->brush().color().alpha(), expectedAlpha);
    // With false as the third argument the marker has no symbol at all, so code that reads
    // symbol() has to expect null.
    QVERIFY(!plot.createMarker(color, 1, false, lineStyle)->symbol());
}

// The dot's diameter is the line width plus 7: width 1 gives 8 and width 3 gives 10. A change of
// width has to keep the dot's colour, and a change of colour its size.
void TestPlotMarkers::markerWidthSizesTheDot()
{
    TestPlot plot;
    QwtPlotMarker *marker = plot.addSeriesMarker(Qt::blue);
    QCOMPARE(marker->symbol()->size(), QSize(8, 8));
    plot.setMarkerWidth(marker, 3);
    QCOMPARE(marker->symbol()->size(), QSize(10, 10));
    QCOMPARE(marker->symbol()->brush().color(), QColor(Qt::blue));
    plot.setMarkerColor(marker, Qt::red);
    QCOMPARE(marker->symbol()->size(), QSize(10, 10));
    QCOMPARE(marker->symbol()->pen().color(), QColor(Qt::red));
    plot.setMarkerWidth(nullptr, 3); // no marker: nothing
    plot.setMarkerColor(nullptr, Qt::red);
}

void TestPlotMarkers::deleteMarkers()
{
    TestPlot plot;
    plot.addSeriesMarker(Qt::red);
    // The list may hold null entries, so that positions still match the series; the delete
    // functions have to cope with them.
    plot.seriesMarkers().append(nullptr); // a series without marker
    plot.addSeriesMarker(Qt::blue);
    // Both indexes are out of range, as the list has positions 0 to 2, and both calls leave it
    // unchanged.
    plot.deleteSeriesMarker(-1);
    plot.deleteSeriesMarker(3);
    QCOMPARE(plot.seriesMarkers().size(), 3);
    // Removes the null entry: the list shrinks from 3 to 2 while the plot loses no marker.
    plot.deleteSeriesMarker(1);
    QCOMPARE(plot.seriesMarkers().size(), 2);
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotMarker).size(),
             3); // two series markers, the data marker

    // Shown first, so that the check below proves that deleting the series markers hides the data
    // marker.
    plot.dataMarker()->show();
    plot.deleteSeriesMarkers();
    QVERIFY(plot.seriesMarkers().isEmpty());
    // The one marker left is the data marker: it is hidden, not deleted.
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotMarker).size(), 1);
    QVERIFY(!plot.dataMarker()->isVisible());
    plot.dataMarker()->show();
    plot.deleteSeriesMarkers(); // empty list: still hides the data marker
    QVERIFY(!plot.dataMarker()->isVisible());
}

// Several flags can be combined in one call. Hiding the line or the dot leaves the marker itself
// visible and keeps what is needed to bring that part back.
void TestPlotMarkers::markerAttrs()
{
    TestPlot plot;
    QwtPlotMarker *marker = plot.createMarker(Qt::red, 1, true, 2);
    marker->setLabel(QwtText(QStringLiteral("1.0e-9")));
    plot.setMarkerAttrs(
        marker, VoidPlot::MarkerShow | VoidPlot::MarkerLineHide | VoidPlot::MarkerSymbolHide);
    QVERIFY(marker->isVisible());
    // The line is hidden by setting its pen's alpha to 0, so its colour is still there for the
    // second call to restore.
    QCOMPARE(marker->linePen().color().alpha(), 0);
    QCOMPARE(marker->symbol()->style(), QwtSymbol::NoSymbol);
    // The dot keeps its size while its style is NoSymbol, so showing it again needs no new size.
    QCOMPARE(marker->symbol()->size(), QSize(8, 8));
    plot.setMarkerAttrs(marker,
                        VoidPlot::MarkerHide | VoidPlot::MarkerShow | VoidPlot::MarkerLineShow
                            | VoidPlot::MarkerSymbolShow | VoidPlot::MarkerLabelClear);
    QVERIFY(!marker->isVisible()); // hide wins over show
    QCOMPARE(marker->linePen().color(), QColor(Qt::red));
    QCOMPARE(marker->symbol()->style(), QwtSymbol::Ellipse);
    QVERIFY(marker->label().text().isEmpty());
    plot.setMarkerAttrs(nullptr, VoidPlot::MarkerShow);
}

// Markers and their labels are switched separately, but a label needs its marker to be shown. The
// marker items are therefore hidden only when both switches are off.
void TestPlotMarkers::visibility()
{
    TestPlot plot;
    QwtPlotMarker *series = plot.addSeriesMarker(Qt::red);
    QSignalSpy markerSpy(&plot, &VoidPlot::markerVisibleToggled);
    QSignalSpy labelSpy(&plot, &VoidPlot::markerLabelVisibleToggled);

    plot.setMarkerVisible(true); // unchanged
    QCOMPARE(markerSpy.count(), 0);
    QVERIFY(plot.displayMarkersPrecheck());
    QCOMPARE(plot.dataMarker()->linePen().color().alpha(), 255);

    plot.setMarkerVisible(false); // labels still wanted: shown without the line
    QCOMPARE(markerSpy.count(), 1);
    QVERIFY(plot.dataMarker()->isVisible());
    QVERIFY(series->isVisible());
    // The line disappears through alpha 0, since hiding the item would take the label with it.
    QCOMPARE(plot.dataMarker()->linePen().color().alpha(), 0);

    plot.setMarkerLabelVisible(false);
    QCOMPARE(labelSpy.count(), 1);
    QVERIFY(!plot.dataMarker()->isVisible());
    QVERIFY(!series->isVisible());
    QVERIFY(!plot.displayMarkersPrecheck());
    // The replot need not have happened when the setter returns, so this check waits and lets the
    // event loop run.
    QTRY_VERIFY(plot.replots >= 1);
}

void TestPlotMarkers::groupWidthAndColour()
{
    TestPlot plot;
    QwtPlotMarker *series = plot.addSeriesMarker(Qt::blue);
    QSignalSpy widthSpy(&plot, &VoidPlot::markerWidthChanged);
    QSignalSpy colourSpy(&plot, &VoidPlot::markerColorChanged);

    // 1 and green are already the group's values, so nothing is sent and the series marker keeps
    // its own blue.
    plot.setMarkersWidth(1);
    plot.setMarkersColor(Qt::green);
    QCOMPARE(widthSpy.count(), 0);
    QCOMPARE(colourSpy.count(), 0);
    QCOMPARE(series->symbol()->brush().color(), QColor(Qt::blue));

    // The second call finds the width already at 4, which leaves the count at one.
    plot.setMarkersWidth(4);
    plot.setMarkersWidth(4);
    QCOMPARE(widthSpy.count(), 1);
    QCOMPARE(plot.dataMarker()->linePen().width(), 4);
    // Width 4 plus 7 gives 11, the same rule as for a single marker.
    QCOMPARE(series->symbol()->size(), QSize(11, 11));

    // A real change of the group's colour replaces the series marker's own blue as well.
    plot.setMarkersColor(Qt::magenta);
    plot.setMarkersColor(Qt::magenta);
    QCOMPARE(colourSpy.count(), 1);
    QCOMPARE(plot.dataMarker()->linePen().color(), QColor(Qt::magenta));
    QCOMPARE(series->symbol()->brush().color(), QColor(Qt::magenta));
    // No replot has been counted at this point, so these setters do not replot directly.
    QCOMPARE(plot.replots, 0);
}

void TestPlotMarkers::colourKeepsHiddenLine()
{
    TestPlot plot;
    plot.setMarkerVisible(false);
    QSignalSpy colourSpy(&plot, &VoidPlot::markerColorChanged);
    // The hidden line's pen is green with alpha 0, which is not equal to Qt::green. The comparison
    // has to leave alpha out, or this call would count as a change.
    plot.setMarkersColor(Qt::green); // same colour, line only hidden
    QCOMPARE(colourSpy.count(), 0);
    plot.setMarkersColor(Qt::red);
    QCOMPARE(colourSpy.count(), 1);
    // rgb() reports the colour as opaque, so this compares the hue alone; the next check makes
    // sure that recolouring did not bring the line back.
    QCOMPARE(plot.dataMarker()->linePen().color().rgb(), QColor(Qt::red).rgb());
    QCOMPARE(plot.dataMarker()->linePen().color().alpha(), 0);
}

void TestPlotMarkers::labelFontAndColours()
{
    TestPlot plot;
    QSignalSpy fontSpy(&plot, &VoidPlot::markerLabelFontColorChanged);
    QSignalSpy bgSpy(&plot, &VoidPlot::markerLabelBgColorChanged);

    // The QwtText serves as a carrier for font and colour; its text is not used.
    QwtText same(QStringLiteral("ignored"));
    same.setFont(plot.markerLabelFormat().font());
    plot.setMarkerLabelFontColor(same);
    QCOMPARE(fontSpy.count(), 0);

    QFont bigger = plot.markerLabelFormat().font();
    bigger.setPointSize(bigger.pointSize() + 4);
    QwtText format(QStringLiteral("ignored"));
    format.setFont(bigger);
    format.setColor(Qt::darkBlue);
    plot.setMarkerLabelFontColor(format);
    plot.setMarkerLabelFontColor(format);
    QCOMPARE(fontSpy.count(), 1);
    // First index: the first signal sent. Second index: its first argument.
    const auto emitted = fontSpy.at(0).at(0).value<QwtText>();
    QCOMPARE(emitted.font(), bigger);
    QCOMPARE(emitted.color(), QColor(Qt::darkBlue));
    // The text passed in does not reach the receivers of the signal.
    QVERIFY(emitted.text().isEmpty());
    QCOMPARE(plot.dataMarker()->label().font(), bigger);

    plot.setMarkerLabelBgColor(PlotDefault::MarkerLabelBgColor);
    QCOMPARE(bgSpy.count(), 0);
    plot.setMarkerLabelBgColor(Qt::yellow);
    plot.setMarkerLabelBgColor(Qt::yellow);
    QCOMPARE(bgSpy.count(), 1);
    // The background colour is read back from the border pen, which is 10 wide.
    QCOMPARE(plot.markerLabelFormat().borderPen().color(), QColor(Qt::yellow));
    QCOMPARE(plot.markerLabelFormat().borderPen().widthF(), 10.0);
}

// The emits column is the number of signals after two equal calls: 0 for a value that is refused
// or already current, 1 for a real change.
void TestPlotMarkers::choiceSetters_data()
{
    QTest::addColumn<bool>("alignment");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("emits");
    QTest::newRow("align left ignored") << true << int(Qt::AlignLeft) << 0;
    QTest::newRow("align top is current") << true << int(Qt::AlignTop) << 0;
    // 128 is Qt::AlignVCenter, and the 2 in the next row is Qt::AlignRight.
    QTest::newRow("align middle") << true << 128 << 1;
    QTest::newRow("align trailing") << true << 2 << 1;
    // Sort options are 0 and 1, so these two rows lie just outside the range on either side.
    QTest::newRow("sort 2 ignored") << false << 2 << 0;
    QTest::newRow("sort -1 ignored") << false << -1 << 0;
    QTest::newRow("sort by value") << false << 1 << 1;
}

void TestPlotMarkers::choiceSetters()
{
    QFETCH(bool, alignment);
    QFETCH(int, value);
    QFETCH(int, emits);
    TestPlot plot;
    // The condition picks one of two signals, which works because both member pointers have the
    // same type.
    QSignalSpy spy(&plot,
                   alignment ? &VoidPlot::markerLabelAlignmentChanged
                             : &VoidPlot::markerLabelSortOptionChanged);
    for (int i = 0; i < 2; ++i) {
        if (alignment)
            plot.setMarkerLabelAlignment(value);
        else
            plot.setMarkerLabelSortOption(value);
    }
    QCOMPARE(spy.count(), emits);
    if (emits)
        QCOMPARE(spy.at(0).at(0).toInt(), value);
    const int current
        = alignment ? int(plot.markerLabelAlignment()) : int(plot.markerLabelSortOption());
    // After a refused value the defaults are still in place: top alignment and sort option 0.
    QCOMPARE(current, emits ? value : (alignment ? int(Qt::AlignTop) : 0));
}

void TestPlotMarkers::moveModifier_data()
{
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("stored");
    QTest::newRow("shift") << int(Qt::ShiftModifier) << int(Qt::ShiftModifier);
    QTest::newRow("control") << int(Qt::ControlModifier) << int(Qt::ControlModifier);
    QTest::newRow("alt") << int(Qt::AltModifier) << int(Qt::AltModifier);
    // 0x06000000 is Shift (0x02000000) together with Control (0x04000000). Just one key is
    // accepted, so the earlier Alt stays.
    QTest::newRow("shift and control ignored") << 0x06000000 << int(Qt::AltModifier);
    QTest::newRow("meta ignored") << int(Qt::MetaModifier) << int(Qt::AltModifier);
    // 0 is accepted and clears the modifier, so it is not treated like the refused rows above.
    QTest::newRow("none") << 0 << 0;
}

void TestPlotMarkers::moveModifier()
{
    QFETCH(int, modifier);
    QFETCH(int, stored);
    TestPlot plot;
    QCOMPARE(plot.moveMarkerKeyModifier(), 0);
    // Alt is set first so that a refused value can be seen: the result stays Alt, which differs
    // from the initial 0.
    plot.setMoveMarkerKeyModifier(Qt::AltModifier);
    plot.setMoveMarkerKeyModifier(modifier);
    QCOMPARE(plot.moveMarkerKeyModifier(), stored);
}

// Records each format handed to the virtual updatePeakLabels. The override does not call the base
// version, so nothing is drawn and the calls can be counted.
class PeakPlot : public TestPlot
{
public:
    QList<PeakLabelFormat> updates;

protected:
    void updatePeakLabels(const PeakLabelFormat &format) override { updates.append(format); }
};

void TestPlotMarkers::peakLabelFormat()
{
    PeakPlot plot;
    QSignalSpy spy(&plot, &VoidPlot::peakLabelFormatChanged);
    // Setting the current format again must not send a signal.
    plot.setPeakLabelFormat(plot.getPeakLabelFormat());
    QCOMPARE(spy.count(), 0);
    PeakLabelFormat format = plot.getPeakLabelFormat();
    format.setTextRotation(-90);
    // Two equal calls give one signal and one update, so the comparison with the current format
    // guards both.
    plot.setPeakLabelFormat(format);
    plot.setPeakLabelFormat(format);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(plot.updates.size(), 1);
    QCOMPARE(plot.updates.first().textRotation(), -90);
    // The default format is kept apart from the current one: it still says -45 after the current
    // rotation became -90.
    QCOMPARE(plot.defaultPeakLabelFormat().textRotation(), -45);
}

// A plot is a widget, so the main() provided here has to create the application object before the
// tests run.
QTEST_MAIN(TestPlotMarkers)
#include "tst_plotmarkers.moc"
