/*
 * Follows a curve's legend entry from the right-click menu through the settings dialog to the
 * curve's pen and symbol. Nobody has to answer a window here: a runner set through Graphora
 * replies for the dialog, a second hook replies for the colour choice, and a queued timer deals
 * with the open menu. Those hooks outlive the objects of a test, so they are set back to empty
 * afterwards. The last tests drive the dialog without a plot and check its defaults, limits and
 * colour buttons.
 */
#include "CurveAttributesEditor.h"
#include "CurveSettingDialog.h"
#include "DialogHooks.h"
#include "LegendPicker.h"
#include "TestCurvePlot.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_symbol.h>

#include <functional>

namespace {

// Looks the entry up by the plot's info value for the curve, which is how a Qwt legend finds its
// widgets. The plot must have a legend by then; the cast gives null when the curve has no label
// there.
QwtLegendLabel *legendLabel(TestCurvePlot &plot, QwtPlotCurve *curve)
{
    return qobject_cast<QwtLegendLabel *>(plot.plotLegend()->legendWidget(plot.itemToInfo(curve)));
}

// Right-clicks the widget; while a menu is open, onMenu gets it (and closes
// it unless it triggered an entry). Returns the menu's object name, or an
// empty text when none opened.
QString rightClick(QWidget *widget, const std::function<void(QMenu *)> &onMenu = {})
{
    QString seen;
    // Context of the timer: if the callback has not run when the function returns, it is dropped
    // along with the references to locals it holds.
    QObject scope;
    // Queued before the event is sent, so it runs either inside a menu that blocks in its own
    // event loop or in processEvents() below.
    QTimer::singleShot(0, &scope, [&seen, &onMenu] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            seen = menu->objectName();
            if (onMenu)
                onMenu(menu);
            // A menu left open could keep sendEvent() from returning.
            if (menu->isVisible())
                menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            widget->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(widget, &event);
    QCoreApplication::processEvents();
    return seen;
}

// Counts direct children only, unlike findChildren(), and adds 0 or 1 for each name comparison.
int countNamed(const QObject &parent, const QString &name)
{
    int count = 0;
    for (const QObject *child : parent.children())
        count += child->objectName() == name;
    return count;
}

// Keeps a dialog runner installed for one scope and also clears it when a failed check returns
// early. It sets an empty runner, not the previous one, so scopes must not be nested. Declare it
// after the locals its runner refers to, so that it is destroyed before them.
struct RunnerScope
{
    explicit RunnerScope(Graphora::DialogRunner runner)
    {
        Graphora::setDialogRunner(std::move(runner));
    }
    ~RunnerScope() { Graphora::setDialogRunner({}); }
};

QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// Qt Test runs the private slots in the order declared and pairs colourChoice() with its _data()
// slot by name. Each test builds its own plot or dialog.
class TestCurveLegend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setLegend();
    void menuRebuildsItsAction();
    void menuEditsItsCurve();
    void curveRemovedWhileMenuOpen();
    void cancelChangesNothing();
    void acceptReplacesSymbol();
    void curveRemovedWhileDialogOpen();
    void pickerIgnores();

    void dialogDefaults();
    void dialogSetters();
    void colourChoice_data();
    void colourChoice();
};

// Hides the curve first, so that the calls that must do nothing can be told from the one that
// shows it and adds a picker.
void TestCurveLegend::setLegend()
{
    TestCurvePlot plot;
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}));
    a->hide();
    plot.setLegend(a); // no legend
    QVERIFY(!a->isVisible());
    QVERIFY(plot.findChildren<LegendPicker *>().isEmpty());

    plot.enableLegend(QwtPlot::RightLegend);
    // Never attached to the plot, so it has no legend entry that a picker could serve.
    QwtPlotCurve stranger(QStringLiteral("S"));
    plot.setLegend(&stranger);
    QVERIFY(plot.findChildren<LegendPicker *>().isEmpty());

    plot.setLegend(a);
    QVERIFY(a->isVisible());
    QVERIFY(a->testLegendAttribute(QwtPlotCurve::LegendShowLine));
    QVERIFY(a->testLegendAttribute(QwtPlotCurve::LegendShowSymbol));
    QVERIFY(legendLabel(plot, a)->isChecked());
    QCOMPARE(plot.findChildren<LegendPicker *>().size(), 1);

    // Left clicks check the entry as before: the picker lets them through.
    QTest::mouseClick(legendLabel(plot, a), Qt::LeftButton);
    // The click unchecks the entry, and the curve's visibility follows the check state.
    QVERIFY(!legendLabel(plot, a)->isChecked());
    QVERIFY(!a->isVisible());
}

// The action is a child of the plot, so it would pile up there if every right click added one.
// After two clicks there must be one action and no leftover menu.
void TestCurveLegend::menuRebuildsItsAction()
{
    TestCurvePlot plot;
    plot.enableLegend(QwtPlot::RightLegend);
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}));
    plot.setLegend(a);
    QAction *seen = nullptr;
    QCOMPARE(
        rightClick(legendLabel(plot, a), [&seen](QMenu *menu) { seen = menu->actions().value(0); }),
        QStringLiteral("legendContextMenu"));
    QVERIFY(seen);
    QCOMPARE(seen->text(), QStringLiteral("Change Curve Settings..."));
    QCOMPARE(seen->statusTip(), QStringLiteral("Customize curve settings"));
    QCOMPARE(seen->parent(), &plot);
    // This click may replace the action, so seen is not read from here on.
    rightClick(legendLabel(plot, a));
    QCOMPARE(countNamed(plot, QStringLiteral("editCurveAct")), 1);
    QCOMPARE(countNamed(plot, QStringLiteral("legendContextMenu")), 0);
}

// Opens A's menu first and then triggers the entry in B's. An action still bound to A would load
// red instead of blue and repaint the wrong curve.
void TestCurveLegend::menuEditsItsCurve()
{
    TestCurvePlot plot;
    plot.enableLegend(QwtPlot::RightLegend);
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}), Qt::red);
    QwtPlotCurve *b = plot.addCurve("B", pointsOf({1, 2}), Qt::blue);
    plot.setLegend(a);
    plot.setLegend(b);
    QColor loaded;
    const RunnerScope runner([&loaded](QDialog *dialog) {
        auto *settings = static_cast<CurveSettingDialog *>(dialog);
        loaded = settings->lineColor();
        settings->setLine(Qt::DashLine, 4, Qt::green);
        return int(QDialog::Accepted);
    });
    rightClick(legendLabel(plot, a));
    rightClick(legendLabel(plot, b), [](QMenu *menu) { menu->actions().value(0)->trigger(); });
    QCOMPARE(loaded, QColor(Qt::blue));
    QCOMPARE(b->pen(), QPen(QBrush(Qt::green), 4, Qt::DashLine));
    QCOMPARE(a->pen().color(), QColor(Qt::red));
}

// Removes the curve between opening the menu and triggering its entry. The action must then find
// no curve to edit, so the runner is never called.
void TestCurveLegend::curveRemovedWhileMenuOpen()
{
    TestCurvePlot plot;
    plot.enableLegend(QwtPlot::RightLegend);
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}));
    plot.setLegend(a);
    int dialogs = 0;
    const RunnerScope runner([&dialogs](QDialog *) {
        ++dialogs;
        return int(QDialog::Accepted);
    });
    // The picker lives on with the plot; the label goes with the curve.
    rightClick(legendLabel(plot, a), [&plot](QMenu *menu) {
        // The only curve has index 0; a must not be used after this.
        plot.removeCurve(0);
        menu->actions().value(0)->trigger();
    });
    QCOMPARE(dialogs, 0);
    QVERIFY(plot.curves().isEmpty());
}

// The runner edits the line before it rejects, so a dialog that wrote to the curve while being
// edited would be caught.
void TestCurveLegend::cancelChangesNothing()
{
    TestCurvePlot plot;
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}), Qt::red);
    a->setSymbol(
        new QwtSymbol(QwtSymbol::Diamond, QBrush(Qt::yellow), QPen(Qt::black), QSize(9, 9)));
    // Compared by address, so even an identical replacement symbol would fail the test.
    const QwtSymbol *symbol = a->symbol();
    const QPen pen = a->pen();
    KvbQtPlot::CurveAttributes loaded;
    const RunnerScope runner([&loaded](QDialog *dialog) {
        auto *settings = static_cast<CurveSettingDialog *>(dialog);
        loaded = settings->attributes();
        settings->setLine(Qt::DotLine, 7, Qt::green);
        return int(QDialog::Rejected);
    });
    const int replots = plot.replots;
    QVERIFY(!plot.editCurveAttributes(a));
    QCOMPARE(a->pen(), pen);
    QCOMPARE(a->symbol(), symbol);
    QCOMPARE(plot.replots, replots);
    QCOMPARE(loaded.lineStyle, 1);
    QCOMPARE(loaded.lineWidth, 2);
    QCOMPARE(loaded.lineColor, QColor(Qt::red));
    QCOMPARE(loaded.symbolStyle, int(QwtSymbol::Diamond));
    QCOMPARE(loaded.symbolWidth, 9);
    // The symbol colour is read from the yellow brush, not from the black pen.
    QCOMPARE(loaded.symbolColor, QColor(Qt::yellow));
}

// Accepts the dialog untouched. The curve starts without a symbol, so the new one takes the
// dialog's defaults: style -1, size 8 and the default symbol colour.
void TestCurveLegend::acceptReplacesSymbol()
{
    TestCurvePlot plot;
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}), Qt::red);
    const RunnerScope runner([](QDialog *) { return int(QDialog::Accepted); });
    const int replots = plot.replots;
    QVERIFY(!a->symbol());
    QVERIFY(plot.editCurveAttributes(a));
    QCOMPARE(plot.replots, replots + 1);
    QVERIFY(a->symbol()); // even "No Symbol" is a new symbol
    QCOMPARE(int(a->symbol()->style()), -1);
    QCOMPARE(a->symbol()->size(), QSize(8, 8));
    QCOMPARE(a->symbol()->pen().color(), PlotDefault::SymbolColor);
    QCOMPARE(a->pen(), QPen(QBrush(Qt::red), 2, Qt::SolidLine));

    // Only the address is used later, because the curve deletes its old symbol when it is given
    // another.
    const QwtSymbol *first = a->symbol();
    QVERIFY(plot.editCurveAttributes(a));
    QVERIFY(a->symbol() != first);
    QCOMPARE(int(a->symbol()->style()), -1);

    QwtPlotCurve stranger(QStringLiteral("S"));
    QVERIFY(!plot.editCurveAttributes(&stranger));
}

// Removes B after the dialog was opened but before its answer is applied. Accepted must then count
// for nothing, and only A remains.
void TestCurveLegend::curveRemovedWhileDialogOpen()
{
    TestCurvePlot plot;
    plot.addCurve("A", pointsOf({1, 2}));
    QwtPlotCurve *b = plot.addCurve("B", pointsOf({1, 2}));
    const RunnerScope runner([&plot](QDialog *) {
        plot.removeCurve(1); // a run rebuilt the curves meanwhile
        return int(QDialog::Accepted);
    });
    QVERIFY(!plot.editCurveAttributes(b));
    QCOMPARE(plot.curves().size(), 1);
}

// The menus counter runs through the whole test: 0 while the plot is disabled, 1 once enabled,
// still 1 after the plain plot, and 2 at the end.
void TestCurveLegend::pickerIgnores()
{
    int menus = 0;
    const auto count = [&menus](QMenu *) { ++menus; };

    TestCurvePlot plot;
    plot.enableLegend(QwtPlot::RightLegend);
    QwtPlotCurve *a = plot.addCurve("A", pointsOf({1, 2}));
    plot.setLegend(a);
    // sendEvent() delivers to a disabled widget all the same, so the click has to be turned down
    // where it is handled.
    plot.setEnabled(false);
    rightClick(legendLabel(plot, a), count);
    QCOMPARE(menus, 0);
    plot.setEnabled(true);
    rightClick(legendLabel(plot, a), count);
    QCOMPARE(menus, 1);

    // A plain Qwt plot has no legend menu.
    QwtPlot plain;
    auto *legend = new QwtLegend;
    legend->setDefaultItemMode(QwtLegendData::Checkable);
    plain.insertLegend(legend);
    // The plain plot owns both heap objects: the inserted legend and, by Qwt's default, the items
    // attached to it.
    auto *curve = new QwtPlotCurve(QStringLiteral("P"));
    curve->attach(&plain);
    auto *label = qobject_cast<QwtLegendLabel *>(legend->legendWidget(plain.itemToInfo(curve)));
    QVERIFY(label);
    new LegendPicker(&plain, curve, label);
    rightClick(label, count);
    QCOMPARE(menus, 1);

    // Without a label there is nothing to watch.
    auto *blind = new LegendPicker(&plot, a, nullptr);
    QCOMPARE(blind->parent(), &plot);
    rightClick(legendLabel(plot, a), count);
    QCOMPARE(menus, 2); // the curve's own picker, once
}

// Compares the combo entries in order, so moving a row fails here as well as renaming one.
void TestCurveLegend::dialogDefaults()
{
    CurveSettingDialog dialog(nullptr);
    CurveAttributesEditor *editor = dialog.editor();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Curve Settings"));
    QCOMPARE(itemsOf(editor->lineStyleCombo()),
             (QStringList {"Solid", "Dash", "Dash Dot", "Dash Dot Dot", "Dot", "No Line"}));
    QCOMPARE(itemsOf(editor->symbolStyleCombo()),
             (QStringList {"No Symbol", "Circle", "Cross (+)", "Diagonal Cross (x)", "Diamond",
                           "Rectangle", "Triangle"}));
    // The getter returns the pen style, not the row: "Solid" is row 0 but reads as 1.
    QCOMPARE(dialog.lineStyle(), 1);
    QCOMPARE(dialog.lineWidth(), 2);
    QCOMPARE(dialog.lineColor(), PlotDefault::ChartColor);
    QCOMPARE(dialog.symbolStyle(), -1);
    QCOMPARE(dialog.symbolSize(), 8);
    QCOMPARE(dialog.symbolColor(), PlotDefault::SymbolColor);
    QCOMPARE(editor->lineWidthSpin()->minimum(), 1);
    QCOMPARE(editor->lineWidthSpin()->maximum(), 500);
    QCOMPARE(editor->symbolSizeSpin()->minimum(), 1);
    QCOMPARE(editor->symbolSizeSpin()->maximum(), 50);
    QCOMPARE(editor->lineColorButton()->text(), PlotDefault::ChartColor.name());
}

// A style that is not listed or an invalid colour leaves the former choice, while a number out of
// range is moved to the nearest limit.
void TestCurveLegend::dialogSetters()
{
    CurveSettingDialog dialog(nullptr);
    dialog.setLine(Qt::CustomDashLine, 3, QColor()); // style 6 is not listed
    QCOMPARE(dialog.editor()->lineStyleCombo()->currentText(), QStringLiteral("Solid"));
    QCOMPARE(dialog.lineStyle(), 1);
    QCOMPARE(dialog.lineWidth(), 3);
    QCOMPARE(dialog.lineColor(), PlotDefault::ChartColor);

    // Width 600 becomes 500, and the alpha of 40 is dropped, leaving an opaque colour.
    dialog.setLine(Qt::DashDotLine, 600, QColor(10, 20, 30, 40));
    QCOMPARE(dialog.lineStyle(), 4);
    QCOMPARE(dialog.lineWidth(), 500);
    QCOMPARE(dialog.lineColor(), QColor(10, 20, 30));

    dialog.setSymbol(QwtSymbol::XCross, 0, Qt::red);
    QCOMPARE(dialog.symbolStyle(), 9);
    QCOMPARE(dialog.symbolSize(), 1);
    // Style stays 9 and colour stays red from the call before, yet size 60 is still applied, as
    // 50.
    dialog.setSymbol(QwtSymbol::DTriangle, 60, QColor()); // style 4 is not listed
    QCOMPARE(dialog.symbolStyle(), 9);
    QCOMPARE(dialog.symbolSize(), 50);
    QCOMPARE(dialog.symbolColor(), QColor(Qt::red));
}

// An invalid answer means the colour dialog was cancelled, so the old colour must stay.
void TestCurveLegend::colourChoice_data()
{
    QTest::addColumn<QColor>("answer");
    QTest::addColumn<QColor>("shown");

    QTest::newRow("cancelled") << QColor() << QColor(0x11, 0x22, 0x33);
    QTest::newRow("chosen, alpha dropped") << QColor(200, 100, 50, 70) << QColor(200, 100, 50);
}

// Line and symbol start with the same colour, so after the first click an unchanged symbol colour
// shows that the button touched only its own.
void TestCurveLegend::colourChoice()
{
    QFETCH(QColor, answer);
    CurveSettingDialog dialog(nullptr);
    dialog.setLine(1, 2, QColor(0x11, 0x22, 0x33));
    dialog.setSymbol(-1, 8, QColor(0x11, 0x22, 0x33));
    QColor initial;
    // Records the colour the dialog was opened with, which must be the one the button held.
    Graphora::setColorDialog([&](const QColor &start, QWidget *, const QString &) {
        initial = start;
        return answer;
    });
    dialog.editor()->lineColorButton()->click();
    QCOMPARE(initial, QColor(0x11, 0x22, 0x33));
    QTEST(dialog.lineColor(), "shown");
    QCOMPARE(dialog.symbolColor(), QColor(0x11, 0x22, 0x33));
    dialog.editor()->symbolColorButton()->click();
    QTEST(dialog.symbolColor(), "shown");
    Graphora::setColorDialog({});
}

QTEST_MAIN(TestCurveLegend)
#include "tst_curvelegend.moc"
