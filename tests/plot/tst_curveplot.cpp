/*
 * Tests CurvePlot through TestCurvePlot: its virtual function order, curves and their markers,
 * pens and symbols, axis texts, the settings dialog and legend toggling. Tests that need a plot
 * build their own, so what they share is process-wide: the default locale, which init() resets,
 * and the dialog runner, which the dialog test installs and clears. The order test stands apart:
 * helper structs turn member pointers into vtable slots and the test compares the numbers, which
 * relies on the Itanium C++ ABI.
 */
#include "DialogHooks.h"
#include "PlotSettingsDialog.h"
#include "TestCurvePlot.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <qwt_symbol.h>

#include <cstring>

namespace {

// The vtable slot of a virtual member function under the Itanium C++ ABI,
// where a pointer to one holds 1 + the slot's byte offset.
template<typename Member> std::ptrdiff_t slotOf(Member member)
{
    struct {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    // The memcpy below copies sizeof(raw) bytes out of member, so a pointer of another size would
    // be overread or cut short.
    static_assert(sizeof(member) == sizeof(raw));
    std::memcpy(&raw, &member, sizeof(raw));
    // With 8-byte pointers a stored 17 means byte offset 16, so slot 2. The result has a meaning
    // for virtual functions alone; for others the word holds a code address.
    return (raw.pointer - 1) / std::ptrdiff_t(sizeof(void *));
}

// Reaches the protected members' addresses from inside the hierarchy.
struct Slots : CurvePlot
{
    // The virtuals CurvePlot adds, in the order their slots must have: virtualOrder() takes an
    // entry's index as its distance from the base. Protected members are named through Slots
    // because C++ lets a derived class form a pointer to one only through itself. The casts pick
    // one overload each.
    static QList<std::ptrdiff_t> added()
    {
        return {
            slotOf(&CurvePlot::updatePenWidth),
            slotOf(&CurvePlot::applyPenWidthToAll),
            slotOf(&CurvePlot::createSymbol),
            slotOf(&CurvePlot::createLegendContextMenu),
            slotOf(&Slots::markerLabelWidth),
            slotOf(&Slots::setLegend),
            slotOf(&Slots::sortMarkerItems),
            slotOf(&Slots::displayMarkers),
            slotOf(&Slots::refreshMarkers),
            slotOf(static_cast<void (CurvePlot::*)(int)>(&Slots::displaySelectionMarker)),
            slotOf(static_cast<void (CurvePlot::*)(int, const QPointF &)>(
                &Slots::displaySelectionMarker)),
            slotOf(&Slots::alignMarkers),
            slotOf(static_cast<void (CurvePlot::*)(int, const QPointF &)>(&Slots::selectSample)),
            slotOf(static_cast<void (CurvePlot::*)(int)>(&Slots::selectSample)),
            slotOf(&Slots::selectSampleWithKey),
            slotOf(&Slots::editCurveAttributes),
            slotOf(&Slots::isAnyCurveVisible),
        };
    }
    static std::ptrdiff_t lastOfBase() { return slotOf(&Slots::togglePlotItem); }
    // Must name the same functions in the same order as BaseSlots::overridable(), as the lists are
    // compared entry by entry. A true override keeps the base's slot; a function whose signature
    // drifted would get a new one.
    static QList<std::ptrdiff_t> overridden()
    {
        return {slotOf(&Slots::rtti), slotOf(&Slots::shiftMarkers), slotOf(&Slots::axisValueText),
                slotOf(&Slots::hideAllMarkers)};
    }
};

struct BaseSlots : VoidPlot
{
    static QList<std::ptrdiff_t> overridable()
    {
        return {slotOf(&BaseSlots::rtti), slotOf(&BaseSlots::shiftMarkers),
                slotOf(&BaseSlots::axisValueText), slotOf(&BaseSlots::hideAllMarkers)};
    }
};

QStringList childActionNames(const QObject &plot)
{
    QStringList names;
    for (const QObject *child : plot.children())
        names << child->objectName();
    return names;
}

} // namespace

class TestCurvePlotCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The default locale belongs to the process and axisValueText() changes it. Without the reset,
    // later tests would run under its last row's locale.
    void init() { QLocale::setDefault(QLocale::c()); }
    void newPlot();
    void virtualOrder();
    void appendAndRemove();
    void removalHidesDataMarker();
    void penWidth();
    void lineAttributes();
    void symbolAttributes_data();
    void symbolAttributes();
    void createSymbol();
    void axisValueText_data();
    void axisValueText();
    void settingsDialogLineWidth();
    void legendToggleHidesSeriesMarker();
};

void TestCurvePlotCore::newPlot()
{
    TestCurvePlot plot;
    QCOMPARE(plot.rtti(), 1);
    QCOMPARE(plot.customPlotOptions(), 0x187 | VoidPlot::LineChartWidthOption);
    QCOMPARE(plot.penWidth(), PlotDefault::PenSize);
    QVERIFY(plot.curves().isEmpty());
    QVERIFY(!plot.isAnyCurveVisible());
    QVERIFY(!plot.isSeriesMarkerAtEnd());
    QwtPlotMarker *selection = plot.selectionMarker();
    QVERIFY(selection);
    QVERIFY(!selection->isVisible());
    QCOMPARE(selection->lineStyle(), QwtPlotMarker::VLine);
    QCOMPARE(selection->linePen().color(), PlotDefault::SelectionMarkerColor);
    QCOMPARE(selection->linePen().width(), plot.dataMarker()->linePen().width());
    QVERIFY(!selection->symbol());
    QCOMPARE(QString::fromLatin1(plot.metaObject()->className()), QStringLiteral("CurvePlot"));
    const QMetaObject *meta = plot.metaObject();
    QStringList own;
    // Starting at methodOffset() skips inherited methods, so a signal, slot or invokable added to
    // CurvePlot lengthens the list and fails the comparison.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        own << QString::fromLatin1(meta->method(i).methodSignature());
    QCOMPARE(own, (QStringList {"penWidthChanged(int)", "sampleSelected(int)",
                                "togglePlotItem(QVariant,bool,int)"}));
}

void TestCurvePlotCore::virtualOrder()
{
    const QList<std::ptrdiff_t> added = Slots::added();
    // If togglePlotItem had slot 40, the entries would have to be 41, 42 and so on. A virtual
    // inserted, removed or moved among them breaks the run, as it would break code compiled
    // against the old layout.
    for (int i = 0; i < added.size(); ++i)
        QCOMPARE(added.at(i), Slots::lastOfBase() + 1 + i);
    QCOMPARE(Slots::overridden(), BaseSlots::overridable());
}

// curves() and seriesMarkers() run in parallel: an index means the same curve in both. A curve
// added with false still takes a marker entry, a null one, which keeps the later indices aligned.
void TestCurvePlotCore::appendAndRemove()
{
    TestCurvePlot plot;
    plot.addCurve("A", pointsOf({1, 2}));
    plot.addCurve("B", pointsOf({1, 2}), Qt::red, false);
    plot.addCurve("C", pointsOf({1, 2}));
    QCOMPARE(plot.curves().size(), 3);
    QCOMPARE(plot.seriesMarkers().size(), 3);
    QVERIFY(plot.seriesMarkers().at(0));
    QVERIFY(!plot.seriesMarkers().at(1));
    QCOMPARE(plot.seriesMarkers().at(0)->symbol()->style(), QwtSymbol::Ellipse);
    QCOMPARE(plot.seriesMarkers().at(0)->symbol()->size(), QSize(8, 8));
    QCOMPARE(plot.seriesMarkers().at(0)->lineStyle(), QwtPlotMarker::NoLine);
    QCOMPARE(plot.curves().at(1)->plot(), &plot);
    QCOMPARE(plot.curves().at(1)->pen().color(), QColor(Qt::red)); // keeps the caller's pen

    // Bad indices and foreign curves do nothing.
    TestCurvePlot other;
    QwtPlotCurve *foreign = other.addCurve("F", pointsOf({1}));
    plot.removeCurve(-1);
    plot.removeCurve(3);
    plot.removeCurve(foreign);
    plot.removeCurve(static_cast<QwtPlotCurve *>(nullptr));
    QCOMPARE(plot.curves().size(), 3);
    QCOMPARE(other.curves().size(), 1);

    // Removing the companion takes its null entry with it.
    plot.removeCurve(plot.curves().at(1));
    QCOMPARE(plot.curves().size(), 2);
    QCOMPARE(plot.seriesMarkers().size(), 2);
    QVERIFY(plot.seriesMarkers().at(0) && plot.seriesMarkers().at(1));
    QCOMPARE(plot.curves().at(1)->title().text(), QStringLiteral("C"));

    plot.removeCurve(0);
    QCOMPARE(plot.curves().size(), 1);
    QCOMPARE(plot.seriesMarkers().size(), 1);
    // itemList() asks Qwt what is attached to the plot, so this catches an item that left
    // CurvePlot's own lists but stayed attached.
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotCurve).size(), 1);
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotMarker).size(), 3); // data, selection, one series

    plot.addCurve("D", pointsOf({1}), Qt::red, false);
    plot.removeCurves();
    QVERIFY(plot.curves().isEmpty());
    QVERIFY(plot.seriesMarkers().isEmpty());
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotMarker).size(), 2);
}

void TestCurvePlotCore::removalHidesDataMarker()
{
    TestCurvePlot plot;
    plot.addCurve("A", pointsOf({1}));
    plot.addCurve("B", pointsOf({1}));
    plot.dataMarker()->show();
    plot.removeCurve(1);
    QVERIFY(plot.dataMarker()->isVisible());
    plot.removeCurve(0);
    QVERIFY(!plot.dataMarker()->isVisible());

    // A companion left alone has no marker entry: the data marker goes too.
    plot.addCurve("A", pointsOf({1}));
    // Shown again because the removal above hid it; otherwise the check after removeCurves() would
    // pass without that call doing anything.
    plot.dataMarker()->show();
    plot.removeCurves();
    QVERIFY(!plot.dataMarker()->isVisible());
}

// updatePenWidth() stores the width and signals a change, setPenWidth() stores it silently, and
// applyPenWidthToAll() writes the stored width into the curves' pens. The curve's pen shows the
// separation: it stays 2 after the update to 5, becomes 5 when applied, and is still 5 after
// setPenWidth(7).
void TestCurvePlotCore::penWidth()
{
    TestCurvePlot plot;
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1}), Qt::red);
    a->setPen(QPen(Qt::red, 2, Qt::DashLine));
    QSignalSpy spy(&plot, &CurvePlot::penWidthChanged);

    plot.updatePenWidth(PlotDefault::PenSize);
    QCOMPARE(spy.count(), 0);
    plot.updatePenWidth(5);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 5);
    QCOMPARE(plot.penWidth(), 5);
    QCOMPARE(a->pen().width(), 2);

    plot.applyPenWidthToAll();
    QCOMPARE(a->pen().width(), 5);
    QCOMPARE(a->pen().style(), Qt::DashLine);
    QCOMPARE(a->pen().color(), QColor(Qt::red));

    plot.setPenWidth(7);
    QCOMPARE(plot.penWidth(), 7);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(a->pen().width(), 5);
}

void TestCurvePlotCore::lineAttributes()
{
    TestCurvePlot plot;
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1}), Qt::red);
    const QPen before = a->pen();
    plot.setLineAttributes(0, -1, 0, QColor());
    QCOMPARE(a->pen(), before);
    plot.setLineAttributes(1, Qt::DotLine, 4, Qt::green);
    QCOMPARE(a->pen(), before);
    plot.setLineAttributes(0, Qt::DotLine, 4, Qt::green);
    QCOMPARE(a->pen().style(), Qt::DotLine);
    QCOMPARE(a->pen().width(), 4);
    QCOMPARE(a->pen().color(), QColor(Qt::green));
}

// The inputs -1, 0 and QColor() stand for a style, size and colour that are not set. An existing
// symbol then keeps its own value, while a curve without a symbol gets a new one with defaults,
// even when nothing is set.
void TestCurvePlotCore::symbolAttributes_data()
{
    QTest::addColumn<bool>("hadSymbol");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("wantStyle");
    QTest::addColumn<QSize>("wantSize");
    QTest::addColumn<QColor>("wantBrush");
    QTest::addColumn<QColor>("wantPen");

    QTest::newRow("none, ellipse red") << false << 0 << 6 << QColor(Qt::red) << 0 << QSize(6, 6)
                                       << QColor(Qt::red) << PlotDefault::SymbolColor;
    QTest::newRow("none, nothing set") << false << -1 << 0 << QColor() << -1 << QSize(8, 8)
                                       << QColor(Qt::black) << PlotDefault::SymbolColor;
    QTest::newRow("rectangle kept, size") << true << -1 << 12 << QColor() << 1 << QSize(12, 12)
                                          << QColor(Qt::blue) << QColor(Qt::darkBlue);
    // A cross has no area to fill, so red goes to the pen and the brush stays blue; size 0 leaves
    // 5 by 5.
    QTest::newRow("to cross, colours the pen") << true << 8 << 0 << QColor(Qt::red) << 8
                                               << QSize(5, 5) << QColor(Qt::blue)
                                               << QColor(Qt::red);
}

void TestCurvePlotCore::symbolAttributes()
{
    QFETCH(bool, hadSymbol);
    QFETCH(int, style);
    QFETCH(int, size);
    QFETCH(QColor, color);
    TestCurvePlot plot;
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1}));
    if (hadSymbol)
        a->setSymbol(new QwtSymbol(QwtSymbol::Rect, QBrush(Qt::blue), QPen(Qt::darkBlue),
                                   QSize(5, 5)));
    plot.setSymbolAttributes(1, style, size, color); // no such curve
    QCOMPARE(a->symbol() != nullptr, hadSymbol);
    plot.setSymbolAttributes(0, style, size, color);
    QVERIFY(a->symbol());
    // QTEST fetches the named column itself and needs the same type on both sides, hence the cast
    // of the enum to int.
    QTEST(int(a->symbol()->style()), "wantStyle");
    QTEST(a->symbol()->size(), "wantSize");
    QTEST(a->symbol()->brush().color(), "wantBrush");
    QTEST(a->symbol()->pen().color(), "wantPen");
}

void TestCurvePlotCore::createSymbol()
{
    TestCurvePlot plot;
    // The caller owns the returned symbol, hence the unique_ptr. Attributes left at their defaults
    // give a symbol without a style, not a null pointer.
    std::unique_ptr<QwtSymbol> fallback(plot.createSymbol(KvbQtPlot::CurveAttributes()));
    QCOMPARE(int(fallback->style()), -1);
    QCOMPARE(fallback->size(), QSize(8, 8));
    QCOMPARE(fallback->brush().color(), PlotDefault::SymbolColor);
    QCOMPARE(fallback->pen().color(), PlotDefault::SymbolColor);

    KvbQtPlot::CurveAttributes attrs;
    attrs.symbolStyle = QwtSymbol::Diamond;
    attrs.symbolWidth = 11;
    attrs.symbolColor = Qt::magenta;
    std::unique_ptr<QwtSymbol> made(plot.createSymbol(attrs));
    QCOMPARE(made->style(), QwtSymbol::Diamond);
    QCOMPARE(made->size(), QSize(11, 11));
    QCOMPARE(made->brush().color(), QColor(Qt::magenta));
    QCOMPARE(made->brush().style(), Qt::SolidPattern);
    QCOMPARE(made->pen().color(), QColor(Qt::magenta));
}

// On the y axes, 0 and 1, zero and values from 0.001 up are fixed with four decimals, the others
// scientific with two. The value itself is compared and not its magnitude, so -2.0 becomes
// -2.00e+00. The bottom axis puts its title in front and uses two decimals.
void TestCurvePlotCore::axisValueText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("zero") << c << 0 << 0.0 << "0.0000";
    QTest::newRow("small") << c << 0 << 0.0005 << "5.00e-04";
    QTest::newRow("threshold") << c << 0 << 0.001 << "0.0010";
    QTest::newRow("negative") << c << 1 << -2.0 << "-2.00e+00";
    QTest::newRow("right axis") << c << 1 << 12.5 << "12.5000";
    QTest::newRow("bottom axis") << c << 2 << 28.0 << "Mass (AMU): 28.00";
    QTest::newRow("top axis: base text") << c << 3 << 1234567.0 << "1.23457e+06";
    QTest::newRow("locale's separators") << german << 0 << 12345.5 << "12.345,5000";
    QTest::newRow("locale's separators, x") << german << 2 << 1234.5 << "Mass (AMU): 1.234,50";
}

void TestCurvePlotCore::axisValueText()
{
    QFETCH(QLocale, locale);
    QFETCH(int, axis);
    QFETCH(double, value);
    QLocale::setDefault(locale);
    TestCurvePlot plot;
    plot.setAxisTitle(QwtAxis::XBottom, QStringLiteral("Mass (AMU)"));
    QTEST(plot.axisValueText(axis, value), "text");
}

void TestCurvePlotCore::settingsDialogLineWidth()
{
    TestCurvePlot plot;
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1}));
    plot.setPenWidth(3);
    int shown = 0;
    bool apply = false;
    // The lambda refers to locals of this function, so it must not be called after the function
    // returns. Its return value takes the place of the dialog's result code.
    Graphora::setDialogRunner([&](QDialog *dialog) {
        auto *settings = static_cast<PlotSettingsDialog *>(dialog);
        shown = settings->lineChartWidth();
        settings->setLineChartWidth(6);
        settings->setApplyLineWidthToAll(apply);
        return int(QDialog::Accepted);
    });
    QSignalSpy spy(&plot, &CurvePlot::penWidthChanged);

    plot.editPlotSetting();
    QCOMPARE(shown, 3);
    QCOMPARE(plot.penWidth(), 6);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(a->pen().width(), 2); // not applied without the check

    // Captured by reference, so the runner already installed now ticks the box. Width 6 is no
    // change and sends no signal, yet the curve still goes from 2 to 6.
    apply = true;
    plot.editPlotSetting();
    QCOMPARE(spy.count(), 1); // the same width again
    QCOMPARE(a->pen().width(), 6);
    Graphora::setDialogRunner({});
}

// The marker follows the curve at the same index: switching B off hides marker 1 and switching it
// on shows it again, while A stays visible.
void TestCurvePlotCore::legendToggleHidesSeriesMarker()
{
    TestCurvePlot plot;
    plot.enableLegend(QwtPlot::RightLegend);
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}));
    QwtPlotCurve *b = plot.addCurve("B", pointsOf({1, 2}));
    plot.seriesMarkers().at(1)->show();
    plot.togglePlotItem(plot.itemToInfo(b), false, 0);
    QVERIFY(!b->isVisible());
    QVERIFY(!plot.seriesMarkers().at(1)->isVisible());
    QVERIFY(a->isVisible());
    plot.togglePlotItem(plot.itemToInfo(b), true, 0);
    QVERIFY(b->isVisible());
    QVERIFY(plot.seriesMarkers().at(1)->isVisible());
}

QTEST_MAIN(TestCurvePlotCore)
#include "tst_curveplot.moc"
