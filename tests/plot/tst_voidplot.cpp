/*
 * Exercises the base plot widget through a test subclass that counts replots and records marker
 * shifts: defaults, context menu, mouse and keys, titles, legend, colours and size hints. Item
 * bits decide which actions exist, and several tests take an action away and bring it back to see
 * what its state becomes. Menus and dialogs wait for a user, so one helper closes the popup from a
 * timer and another answers the settings dialog through a runner. That runner and the title length
 * rule are set outside the plot and have to be cleared after use. Replots and layouts can come
 * late, so tests run the event loop before reading their results.
 */
#include "DialogHooks.h"
#include "PlotSettingsDialog.h"
#include "ScaleEngines.h"
#include "TestPlot.h"
#include "TitleLength.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <qwt_legend.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include <utility>

namespace {

// "text" per entry, "-" per separator, "title{...}" per submenu.
QString describeMenu(const QMenu *menu)
{
    // Goes down into submenus by calling itself, so a submenu's entries are joined with "|" inside
    // its braces, as in "Copy to Clipboard{Plot Image|Text Data}".
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else if (action->menu())
            entries << action->text() + QLatin1Char('{') + describeMenu(action->menu())
                    + QLatin1Char('}');
        else
            entries << action->text();
    }
    return entries.join(QLatin1Char('|'));
}

// Presses the right button at one spot and asks for the context menu at
// another; returns the menu that opened, described, or an empty text.
QString openContextMenu(TestPlot &plot, QPoint press, QPoint release)
{
    QWidget *canvas = plot.canvas();
    QString seen;
    QObject scope; // cancels the look-up should no menu open
    // Armed before the events are sent, since a menu that runs its own event loop holds up this
    // function until something closes it; that loop then fires the timer.
    QTimer::singleShot(0, &scope, [&seen] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Describes the menu before closing it, as its actions may be gone afterwards.
            seen = describeMenu(menu);
            menu->close();
        }
    });
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, press);
    QTest::mouseMove(canvas, release);
    QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, release);
    // QTest's mouse calls on a widget bring no context-menu event with them, so one is sent by
    // hand, at the release position in both canvas and global coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, release, canvas->mapToGlobal(release));
    QCoreApplication::sendEvent(canvas, &event);
    QCoreApplication::processEvents(); // runs the timer when no menu opened
    return seen;
}

// The plot title and the x-axis title that Plot Settings offers; the dialog
// is accepted unchanged.
std::pair<QString, QString> offeredTitles(TestPlot &plot)
{
    std::pair<QString, QString> offered;
    // The runner stands in for the modal loop: it reads the titles from the dialog and returns
    // Accepted, so editPlotSetting() goes on as after OK.
    Graphora::setDialogRunner([&offered](QDialog *dialog) {
        auto *settings = qobject_cast<PlotSettingsDialog *>(dialog);
        offered = {settings->plotTitle().text(), settings->axisTitle(QwtAxis::XBottom).text()};
        return int(QDialog::Accepted);
    });
    plot.editPlotSetting();
    // The runner holds a reference to the local pair, so it has to go before this function
    // returns; a dialog opened later would write to a dead object.
    Graphora::setDialogRunner({});
    return offered;
}

} // namespace

// A slot with a _data partner runs once for each of its rows. The slots build their own plot, so a
// changed setting ends with its row.
class TestVoidPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newPlot();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void rightDragOpensNoMenu();
    void rightButtonThroughTheWindowSystem_data();
    void rightButtonThroughTheWindowSystem();
    void replotBurstGivesOneReplot();
    void actionsFollowItemBits();
    void logScaleItemMatchesItsAxis_data();
    void logScaleItemMatchesItsAxis();
    void flagsAndTheirSignals();
    void colourSetters();
    void titles();
    void emptiedSubTitleStandsForTheTitle();
    void longTitlesShowCutShort();
    void legend();
    void leftClick_data();
    void leftClick();
    void markerKeys_data();
    void markerKeys();
    void sizeHintsFollowEveryChange_data();
    void sizeHintsFollowEveryChange();
};

void TestVoidPlot::newPlot()
{
    TestPlot plot;
    QCOMPARE(plot.rtti(), 0);
    QVERIFY(plot.plotName().isEmpty());
    // 0x3ef has nine bits set, one for each of the nine actions listed further down; 0x10 is the
    // gap among the low ten bits.
    QCOMPARE(plot.contextMenuItems(), 0x3ef);
    QCOMPARE(plot.customPlotOptions(), 0x187);
    QCOMPARE(plot.minimumHeight(), 1);
    QCOMPARE(plot.canvasBackground().color(), PlotDefault::CanvasBackground);
    QCOMPARE(plot.chartColor(), PlotDefault::ChartColor);
    QVERIFY(
        dynamic_cast<const PositiveLinearScaleEngine *>(plot.axisScaleEngine(QwtAxis::XBottom)));
    // The bounds below are read from the scale division, which updateAxes() builds from the stored
    // settings.
    plot.updateAxes();
    QCOMPARE(plot.axisScaleDiv(QwtAxis::YLeft).lowerBound(), 1e-20);
    QCOMPARE(plot.axisScaleDiv(QwtAxis::YLeft).upperBound(), 1e-5);
    QCOMPARE(plot.axisMaxMajor(QwtAxis::XBottom), 10);
    QCOMPARE(plot.axisMaxMajor(QwtAxis::YLeft), 12);
    QCOMPARE(plot.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(plot.axisTitle(QwtAxis::YLeft).font().weight(), QFont::Normal);
    QCOMPARE(plot.markerLabelAlignment(), Qt::AlignTop);
    QCOMPARE(plot.markerLabelSortOption(), Graphora::SortDefault);
    QVERIFY(plot.isMarkerVisible());
    QVERIFY(plot.isMarkerLabelVisible());
    QVERIFY(!plot.isDarkMode());
    QCOMPARE(plot.getPeakLabelFormat().textRotation(), -45);
    QCOMPARE(plot.getPeakLabelFormat().color(), PlotDefault::PeakLabelColor);
    QCOMPARE(plot.defaultPlotTitle().color(), QColor(Qt::black));
    QCOMPARE(plot.defaultTickLabel(QwtAxis::YLeft).rotation, 0);
    QVERIFY(!plot.dataMarker()->isVisible());
    QCOMPARE(plot.dataMarker()->linePen().color(), QColor(Qt::green));

    QStringList actions;
    for (const QAction *action : plot.findChildren<QAction *>())
        actions << action->objectName();
    // findChildren() returns the actions in an order that depends on how the plot builds them;
    // sorting makes the comparison one of names alone.
    actions.sort();
    QCOMPARE(actions,
             (QStringList {"customPlotAct", "dragZoomAct", "editCustomScaleAct", "fullZoomAct",
                           "logScaleAct", "plotImgToClipboardAct", "plotImgToFileAct",
                           "textDataToClipboardAct", "textDataToFileAct"}));

    // Auto scroll is on, but reported only while its action exists.
    QVERIFY(!plot.isAutoScroll());
    // Adding the bit creates the action, and the new action takes its tick from the flag that was
    // on all along.
    plot.setContextMenuItems(plot.contextMenuItems() | VoidPlot::AutoScrollItem);
    QVERIFY(plot.isAutoScroll());
    QVERIFY(plot.autoScrollAction()->isChecked());
}

void TestVoidPlot::contextMenuEntries_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("menu");
    QTest::newRow("default")
        << 0x3ef
        << "Zoom to Full Scale|Custom Scale{Edit Scale...|-}|Enable Log Scale|-|Enable Drag-zoom|-|"
           "Customize Plot...|-|Copy to Clipboard{Plot Image|Text Data}|"
           "Export to File{Plot Image...|Text Data...}";
    // 0x7ff is 0x3ef with 0x10 and 0x400 added, which brings in the two entries between drag zoom
    // and the separator.
    QTest::newRow("all base items")
        << 0x7ff
        << "Zoom to Full Scale|Custom Scale{Edit Scale...|-}|Enable Log Scale|-|Enable Drag-zoom|"
           "Show Peak Labels|Scroll Chart Automatically|-|Customize Plot...|-|"
           "Copy to Clipboard{Plot Image|Text Data}|Export to File{Plot Image...|Text Data...}";
    // The separator after the drag-zoom group stays, but none comes before it, as there are no
    // scale entries to set apart.
    QTest::newRow("no scale items, no separator") << 0x8 << "Enable Drag-zoom|-";
    // Clearing both clipboard bits removes the whole submenu; no empty one is left behind.
    QTest::newRow("no clipboard submenu")
        << (0x3ef & ~0x300)
        << "Zoom to Full Scale|Custom Scale{Edit Scale...|-}|Enable Log Scale|-|Enable Drag-zoom|-|"
           "Customize Plot...|-|Export to File{Plot Image...|Text Data...}";
    // One entry is enough to keep its submenu; it does not move up to the top level.
    QTest::newRow("one export entry") << 0x40 << "Export to File{Text Data...}";
    QTest::newRow("only a subclass bit") << TestPlot::SubclassItem << "Subclass Entry";
    // The subclass entry follows the base entries directly, with no separator between.
    QTest::newRow("subclass entry last")
        << (0x3ef | TestPlot::SubclassItem)
        << "Zoom to Full Scale|Custom Scale{Edit Scale...|-}|Enable Log Scale|-|Enable Drag-zoom|-|"
           "Customize Plot...|-|Copy to Clipboard{Plot Image|Text Data}|"
           "Export to File{Plot Image...|Text Data...}|Subclass Entry";
}

void TestVoidPlot::contextMenuEntries()
{
    QFETCH(int, items);
    QFETCH(QString, menu);
    TestPlot plot;
    plot.resize(400, 300);
    plot.setContextMenuItems(items);
    // The release lies 2 px off in both directions, which must still pass for a click in every
    // row.
    QCOMPARE(openContextMenu(plot, QPoint(100, 100), QPoint(102, 98)), menu);
}

void TestVoidPlot::rightDragOpensNoMenu()
{
    TestPlot plot;
    plot.resize(400, 300);
    // A move of 3 px is already a drag. The second call uses the same plot, so it also shows that
    // a drag does not hold back the menu of the next click.
    QCOMPARE(openContextMenu(plot, QPoint(100, 100), QPoint(103, 100)), QString());
    QVERIFY(!openContextMenu(plot, QPoint(100, 100), QPoint(100, 100)).isEmpty());
}

// Through the window system the platform decides when a context-menu event
// comes: on press here, on release elsewhere. Either way a right click opens the
// menu once the button is up, and a right drag zooms (by box or by drag zoom)
// and opens none.
void TestVoidPlot::rightButtonThroughTheWindowSystem_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("dragZoom");
    QTest::addColumn<bool>("menu");
    QTest::newRow("click") << QPoint(0, 0) << false << true;
    QTest::newRow("2 px off") << QPoint(2, -2) << false << true;
    // The same movement with drag zoom off and on: both ways must narrow the x axis and keep the
    // menu closed.
    QTest::newRow("box zoom") << QPoint(80, 60) << false << false;
    QTest::newRow("drag zoom") << QPoint(80, 60) << true << false;
    QTest::newRow("click with drag zoom on") << QPoint(0, 0) << true << true;
}

void TestVoidPlot::rightButtonThroughTheWindowSystem()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, dragZoom);
    QFETCH(bool, menu);
    TestPlot plot;
    plot.setDragZoom(dragZoom);
    plot.resize(500, 400);
    // Fixed bounds give the test a known start: any upper bound of the x axis below 100 at the end
    // means that the plot zoomed.
    plot.setAxisScale(QwtAxis::XBottom, 0, 100);
    plot.setAxisScale(QwtAxis::YLeft, 0, 10);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // Applies the stored bounds now, so that the mouse positions are read against the new scales.
    plot.replot();

    QStringList opened;
    // Repeats, unlike the single shot in openContextMenu(), because the menu could open after the
    // press as well as after the release. It is declared after the list it fills and so is
    // destroyed before it.
    QTimer watch; // closes every menu that opens, noting it
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&opened] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened << popup->objectName();
            popup->close();
        }
    });
    watch.start();

    // Events sent to the window, not to the canvas, take Qt's normal way in, so Qt itself adds the
    // context-menu event at the platform's moment.
    QWindow *window = plot.windowHandle();
    // The plot is the top-level widget, so a canvas point mapped to the plot is also a point in
    // the window.
    const QPoint press = plot.canvas()->mapTo(&plot, QPoint(100, 100));
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, press);
    // Gives the timer a turn while the button is still down, so a menu that opens too early is
    // noted.
    QCoreApplication::processEvents();
    QVERIFY2(opened.isEmpty(), "the menu must wait for the button to come up");
    // Moves in two steps, for the zoom rows by (40, 30) and then to (80, 60), so the drag has a
    // point on its way before it ends.
    QTest::mouseMove(window, press + offset / 2);
    QTest::mouseMove(window, press + offset);
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, press + offset);
    QCoreApplication::processEvents();

    // Comparing the whole list also catches a menu that opens twice.
    QCOMPARE(opened, menu ? QStringList {QStringLiteral("contextMenu")} : QStringList());
    // Builds the scale division from the bounds that a zoom has set, before they are read.
    plot.updateAxes();
    const bool zoomed = plot.axisScaleDiv(QwtAxis::XBottom).upperBound() < 100.0;
    QCOMPARE(zoomed, !menu);
}

void TestVoidPlot::replotBurstGivesOneReplot()
{
    TestPlot plot;
    QCoreApplication::processEvents(); // the first polish replots once
    plot.replots = 0;
    // Ten requests without a turn of the event loop: none may replot at once, and together they
    // give a single replot later.
    for (int i = 0; i < 10; ++i)
        plot.replotLater();
    QCOMPARE(plot.replots, 0);
    QTRY_COMPARE(plot.replots, 1);
    // QTRY_COMPARE returns as soon as the count reaches 1; the extra 30 ms give a second replot
    // time to show up.
    QTest::qWait(30);
    QCOMPARE(plot.replots, 1);
}

void TestVoidPlot::actionsFollowItemBits()
{
    TestPlot plot;
    QSignalSpy logSpy(&plot, &VoidPlot::logScaleToggled);
    QAction *logAction = plot.logScaleAction();
    QVERIFY(logAction);
    plot.setContextMenuItems(plot.contextMenuItems()); // same bits: nothing new, nothing deleted
    QCOMPARE(plot.logScaleAction(), logAction);
    QCOMPARE(plot.findChildren<QAction *>().size(), 9);

    plot.setLogScale(true);
    QCOMPARE(logSpy.count(), 1);
    QVERIFY(plot.isLogScale());
    plot.setContextMenuItems(plot.contextMenuItems() & ~VoidPlot::LogScaleItem);
    // Taking the bit away deletes the action, and without it isLogScale() answers false although
    // the log scale was switched on before.
    QVERIFY(!plot.logScaleAction());
    QVERIFY(!plot.isLogScale());

    QSignalSpy peakSpy(&plot, &VoidPlot::peakLabelVisibilityToggled);
    plot.setPeakLabelVisible(true); // no action yet: only the flag
    QVERIFY(!plot.isPeakLabelVisible());
    // The new action picks up the stored flag. This is not a user's click, so the signal stays
    // silent, as the count of 0 below checks.
    plot.setContextMenuItems(plot.contextMenuItems() | VoidPlot::PeakLabelItem);
    QVERIFY(plot.peakLabelAction()->isChecked());
    QVERIFY(plot.isPeakLabelVisible());
    QCOMPARE(peakSpy.count(), 0);
}

void TestVoidPlot::logScaleItemMatchesItsAxis_data()
{
    QTest::addColumn<bool>("logBefore");
    QTest::addColumn<bool>("logWhileMissing");
    QTest::addColumn<int>("toggles");
    // The count covers the whole sequence. Off, then on while missing, gives one signal; on, then
    // off while missing, gives two; on and kept on gives just the first, so an unchanged scale
    // adds nothing when the item returns.
    QTest::newRow("set while missing") << false << true << 1;
    QTest::newRow("cleared while missing") << true << false << 2;
    QTest::newRow("kept while missing") << true << true << 1;
}

// A scale chosen while the plot offers no log-scale item (by the preferences
// or the settings dialog) reaches the axis when the item comes back, so that
// its tick tells the axis's scale and the first click changes the axis.
void TestVoidPlot::logScaleItemMatchesItsAxis()
{
    QFETCH(bool, logBefore);
    QFETCH(bool, logWhileMissing);
    QFETCH(int, toggles);
    // Looks at the engine type of the y axis itself, since the action's tick and isLogScale()
    // could agree with each other while the axis still had the other scale.
    const auto logAxis = [](const TestPlot &plot) {
        return dynamic_cast<const QwtLogScaleEngine *>(plot.axisScaleEngine(QwtAxis::YLeft))
            != nullptr;
    };
    TestPlot plot;
    QSignalSpy toggled(&plot, &VoidPlot::logScaleToggled);
    plot.setLogScale(logBefore);
    const int items = plot.contextMenuItems();
    plot.setContextMenuItems(items & ~VoidPlot::LogScaleItem);
    plot.setLogScale(logWhileMissing);
    plot.setContextMenuItems(items);

    QCOMPARE(plot.logScaleAction()->isChecked(), logWhileMissing);
    QCOMPARE(logAxis(plot), logWhileMissing);
    QCOMPARE(plot.isLogScale(), logWhileMissing);
    QCOMPARE(toggled.count(), toggles);
    // The last signal has to carry the final scale, so a listener that follows the signals ends in
    // step with the axis.
    QCOMPARE(toggled.last().at(0).toBool(), logWhileMissing);

    plot.logScaleAction()->trigger();
    QCOMPARE(logAxis(plot), !logWhileMissing);
    QCOMPARE(plot.logScaleAction()->isChecked(), !logWhileMissing);
}

void TestVoidPlot::flagsAndTheirSignals()
{
    TestPlot plot;
    // Peak labels and auto scroll are not among the default items; all bits are set so that their
    // actions exist.
    plot.setContextMenuItems(0x7ff);
    QSignalSpy peakSpy(&plot, &VoidPlot::peakLabelVisibilityToggled);
    QSignalSpy scrollSpy(&plot, &VoidPlot::autoScrollToggled);
    QSignalSpy dragSpy(&plot, &VoidPlot::dragZoomToggled);
    QSignalSpy darkSpy(&plot, &VoidPlot::darkModeEnabled);

    plot.setPeakLabelVisible(true); // programmatic: the flag is stored first, no signal
    QCOMPARE(peakSpy.count(), 0);
    // The flag is on at this point, so the click turns it off and the signal carries false.
    plot.peakLabelAction()->trigger(); // the user's click emits
    QCOMPARE(peakSpy.count(), 1);
    QCOMPARE(peakSpy.at(0).at(0).toBool(), false);

    // Auto scroll starts switched on, so this is a real change. Unlike the peak-label setter, this
    // one emits when called from code, but the repeat below does not.
    plot.setAutoScroll(false);
    QCOMPARE(scrollSpy.count(), 1);
    QVERIFY(!plot.isAutoScroll());
    plot.setAutoScroll(false);
    QCOMPARE(scrollSpy.count(), 1);

    plot.setDragZoom(true);
    QCOMPARE(dragSpy.count(), 1);
    QVERIFY(plot.isDragZoom());

    plot.enableDarkMode(true);
    plot.enableDarkMode(true);
    QCOMPARE(darkSpy.count(), 1);
    QVERIFY(plot.isDarkMode());
}

void TestVoidPlot::colourSetters()
{
    TestPlot plot;
    QSignalSpy chartSpy(&plot, &VoidPlot::chartColorChanged);
    // An invalid colour is ignored, and so is the colour the plot already has; neither may emit.
    plot.setChartColor(QColor());
    plot.setChartColor(PlotDefault::ChartColor);
    QCOMPARE(chartSpy.count(), 0);
    plot.setChartColor(Qt::red);
    plot.setChartColor(Qt::red);
    QCOMPARE(chartSpy.count(), 1);
    QCOMPARE(plot.chartColor(), QColor(Qt::red));

    QSignalSpy canvasSpy(&plot, &VoidPlot::canvasBgColorChanged);
    QSignalSpy majorSpy(&plot, &VoidPlot::majorGridColorChanged);
    QSignalSpy minorSpy(&plot, &VoidPlot::minorGridColorChanged);
    // The second round sets the same colours again, so each signal still counts one.
    for (int i = 0; i < 2; ++i) {
        plot.setCanvasBgColor(Qt::black);
        plot.setMajorGridColor(Qt::gray);
        plot.setMinorGridColor(Qt::darkGray);
    }
    plot.setCanvasBgColor(Qt::black);
    QCOMPARE(canvasSpy.count(), 1);
    QCOMPARE(majorSpy.count(), 1);
    QCOMPARE(minorSpy.count(), 1);
    QCOMPARE(plot.canvasBackground().color(), QColor(Qt::black));
    QCOMPARE(plot.replots, 0); // setters leave the redraw to the caller
}

void TestVoidPlot::titles()
{
    TestPlot plot;
    QSignalSpy titleSpy(&plot, &VoidPlot::plotTitleChanged);
    QwtText title(QStringLiteral("Analog"));
    // The same text set twice counts as one change.
    plot.setPlotTitle(title);
    plot.setPlotTitle(title);
    QCOMPARE(titleSpy.count(), 1);

    // With a sub-title, the comparison reads the sub-title as the current text.
    plot.setSubTitle(QStringLiteral("Scan 3"));
    // The plot's title is "Analog", yet this is no change, because it equals the sub-title; "Scan
    // 4" below differs and replaces the sub-title.
    plot.setPlotTitle(QwtText(QStringLiteral("Scan 3")));
    QCOMPARE(titleSpy.count(), 1);
    plot.setPlotTitle(QwtText(QStringLiteral("Scan 4")));
    QCOMPARE(titleSpy.count(), 2);
    QCOMPARE(plot.subTitle(), QStringLiteral("Scan 4"));

    QSignalSpy axisSpy(&plot, &VoidPlot::axisTitleChanged);
    QwtText nothing;
    // Takes over the axis's font so that the font does not count as a change; an empty text
    // without a colour then asks for nothing.
    nothing.setFont(plot.axisTitle(QwtAxis::XBottom).font());
    plot.setAxisCustomTitle(QwtAxis::XBottom, nothing);
    QCOMPARE(axisSpy.count(), 0);

    QwtText axisTitle(QStringLiteral("Mass (amu)"));
    axisTitle.setFont(plot.axisTitle(QwtAxis::XBottom).font());
    plot.setAxisCustomTitle(QwtAxis::XBottom, axisTitle);
    QCOMPARE(axisSpy.count(), 1);
    // Argument 0 of the signal is the axis and argument 1 the text, passed on as given: no colour
    // was set, so none may be filled in.
    auto emitted = axisSpy.at(0).at(1).value<QwtText>();
    QCOMPARE(emitted.text(), QStringLiteral("Mass (amu)"));
    QVERIFY(!emitted.color().isValid());
    QCOMPARE(plot.axisTitle(QwtAxis::XBottom).text(), QStringLiteral("Mass (amu)"));

    // An empty text with a colour recolours the title and keeps its words. The signal carries the
    // empty text, so a listener cannot take it for the title the axis now has.
    QwtText colourOnly;
    colourOnly.setFont(axisTitle.font());
    colourOnly.setColor(Qt::blue);
    plot.setAxisCustomTitle(QwtAxis::XBottom, colourOnly);
    QCOMPARE(axisSpy.count(), 2);
    emitted = axisSpy.at(1).at(1).value<QwtText>();
    QVERIFY(emitted.text().isEmpty());
    QCOMPARE(emitted.color(), QColor(Qt::blue));
    QCOMPARE(plot.axisTitle(QwtAxis::XBottom).text(), QStringLiteral("Mass (amu)"));
    QCOMPARE(plot.axisTitle(QwtAxis::XBottom).color(), QColor(Qt::blue));
}

// A plot that adds a count to its title keeps the title proper as its
// sub-title, also once the user empties it: Plot Settings then offers the
// empty title, not the count the plot shows.
void TestVoidPlot::emptiedSubTitleStandsForTheTitle()
{
    TestPlot plot;
    plot.setSubTitle(QStringLiteral("Scan"));
    QSignalSpy titleSpy(&plot, &VoidPlot::plotTitleChanged);
    // An empty title differs from the sub-title "Scan", so it is a change and empties the
    // sub-title.
    plot.setPlotTitle(QwtText());
    QCOMPARE(titleSpy.count(), 1);
    QCOMPARE(plot.subTitle(), QString());
    // Sets the shown title directly, past setPlotTitle(), as a plot that appends a count would;
    // the sub-title stays empty and no signal comes.
    plot.setTitle(QwtText(QStringLiteral(" (28)")));
    QCOMPARE(offeredTitles(plot).first, QString());
    QCOMPARE(titleSpy.count(), 1);

    // Turns the bold flag over and leaves the text empty, so the font is the one difference. That
    // alone must count as a change, while the sub-title remains empty.
    QwtText bold = plot.title();
    QFont font = bold.font();
    font.setBold(!font.bold());
    bold.setFont(font);
    bold.setText(QString());
    plot.setPlotTitle(bold);
    QCOMPARE(titleSpy.count(), 2);
    QCOMPARE(plot.subTitle(), QString());
}

// With the program's rule for long titles, the plot shows a long title and
// axis title cut short, whole in their tool tips, and keeps them whole for
// its signals and its settings dialog; a title that other code sets later
// shows as set, without that tool tip.
void TestVoidPlot::longTitlesShowCutShort()
{
    // The first function shortens a title, the second makes the tool tip from the whole one. Texts
    // over 8 characters keep their first 7 and get an ellipsis: "Chamber A bakeout" has 17 and
    // becomes "Chamber…".
    Graphora::setTitleLengthRule(
        [](const QString &text) { return text.size() > 8 ? text.left(7) + QChar(0x2026) : text; },
        [](const QString &text) { return QStringLiteral("whole: ") + text; });
    const QString title = QStringLiteral("Chamber A bakeout");
    const QString axis = QStringLiteral("Ion current of the chamber");
    TestPlot plot;
    QSignalSpy titleSpy(&plot, &VoidPlot::plotTitleChanged);
    QSignalSpy axisSpy(&plot, &VoidPlot::axisTitleChanged);
    plot.setPlotTitle(QwtText(title));
    QwtText axisTitle(axis);
    // Keeps the axis's own font, so the new text is what changes here.
    axisTitle.setFont(plot.axisTitle(QwtAxis::XBottom).font());
    plot.setAxisCustomTitle(QwtAxis::XBottom, axisTitle);

    QCOMPARE(plot.title().text(), QStringLiteral("Chamber…"));
    QCOMPARE(plot.titleLabel()->toolTip(), QStringLiteral("whole: ") + title);
    // Callers that need the user's title have to ask plotTitle() or customAxisTitle(); title() and
    // axisTitle() give the short form while the rule cuts.
    QCOMPARE(plot.plotTitle().text(), title);
    QCOMPARE(titleSpy.at(0).at(0).value<QwtText>().text(), title);
    QCOMPARE(plot.axisTitle(QwtAxis::XBottom).text(), QStringLiteral("Ion cur…"));
    QCOMPARE(plot.axisWidget(QwtAxis::XBottom)->toolTip(), QStringLiteral("whole: ") + axis);
    QCOMPARE(plot.customAxisTitle(QwtAxis::XBottom).text(), axis);
    QCOMPARE(axisSpy.at(0).at(1).value<QwtText>().text(), axis);
    // Plot Settings shows the titles whole; OK changes nothing.
    QCOMPARE(offeredTitles(plot), std::make_pair(title, axis));
    QCOMPARE(titleSpy.count(), 1);
    QCOMPARE(axisSpy.count(), 1);

    // The title shown changes with the plot's next layout.
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // Goes through Qwt's own setter. customAxisTitle() must notice at once that the shown title is
    // no longer the shortened one, while the tool tip follows later, hence the wait.
    plot.setAxisTitle(QwtAxis::XBottom, QwtText(QStringLiteral("Mass")));
    QCOMPARE(plot.customAxisTitle(QwtAxis::XBottom).text(), QStringLiteral("Mass"));
    QTRY_COMPARE_WITH_TIMEOUT(plot.axisWidget(QwtAxis::XBottom)->toolTip(), QString(), 10000);
    // A sub-title takes the place of the kept whole title: the tool tip goes without waiting for a
    // layout, and plotTitle() returns the sub-title.
    plot.setSubTitle(QStringLiteral("Scan"));
    QCOMPARE(plot.titleLabel()->toolTip(), QString());
    QCOMPARE(plot.plotTitle().text(), QStringLiteral("Scan"));
    // Two empty functions remove the rule, which belongs to no plot, so that later tests see their
    // titles uncut.
    Graphora::setTitleLengthRule({}, {});
}

void TestVoidPlot::legend()
{
    TestPlot plot;
    plot.disableLegend(); // none yet: nothing happens
    QVERIFY(!plot.plotLegend());
    auto *curve = new QwtPlotCurve(QStringLiteral("N2"));
    curve->setItemAttribute(QwtPlotItem::Legend, true);
    // attach() hands the curve to the plot, which deletes its attached items when it is destroyed.
    curve->attach(&plot);
    plot.enableLegend(QwtPlot::RightLegend);
    QwtLegend *legend = plot.plotLegend();
    QVERIFY(legend);
    // With a legend in place the call changes nothing: the same object stays, and so does its
    // position on the right, although the bottom is asked for.
    plot.enableLegend(QwtPlot::BottomLegend);
    QCOMPARE(plot.plotLegend(), legend);
    QCOMPARE(legend->parent(), &plot);
    QCOMPARE(plot.plotLayout()->legendPosition(), QwtPlot::RightLegend);

    plot.replot();
    // Starts the count after the direct replot, so that it holds just the replot caused by the
    // legend.
    plot.replots = 0;
    // Emits the legend's signal as a click on an entry would; itemToInfo() gives the value by
    // which the plot finds the curve. Unchecked hides it at once, and the replot follows later.
    Q_EMIT legend->checked(plot.itemToInfo(curve), false, 0);
    QVERIFY(!curve->isVisible());
    QTRY_COMPARE(plot.replots, 1);
    Q_EMIT legend->checked(plot.itemToInfo(curve), true, 0);
    QVERIFY(curve->isVisible());

    plot.disableLegend();
    // Both the plot's own getter and Qwt's legend() must be null, so no pointer to the removed
    // legend remains.
    QVERIFY(!plot.plotLegend());
    QVERIFY(!plot.legend());
}

void TestVoidPlot::leftClick_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("click");
    QTest::newRow("same spot") << QPoint(50, 50) << int(Qt::NoModifier) << true;
    QTest::newRow("2 px apart") << QPoint(52, 48) << int(Qt::NoModifier) << true;
    // The limit is not the sum of both offsets: 2 + 2 = 4 px in the row above is still a click,
    // while 3 + 0 = 3 px is not.
    QTest::newRow("3 px apart") << QPoint(53, 50) << int(Qt::NoModifier) << false;
    // The press is made without Shift in every row, so it is the modifier at the release that
    // rules the click out.
    QTest::newRow("with Shift") << QPoint(50, 50) << int(Qt::ShiftModifier) << false;
}

void TestVoidPlot::leftClick()
{
    QFETCH(QPoint, release);
    QFETCH(int, modifiers);
    QFETCH(bool, click);
    TestPlot plot;
    plot.resize(300, 200);
    // The press leaves its position in the plot, and isMouseLeftClicked() measures the release
    // against it.
    QTest::mousePress(plot.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(plot.mousePressPosition(), QPoint(50, 50));
    // Built by hand so that the check can be called directly. A release names its button but no
    // longer lists it as held, hence LeftButton followed by NoButton.
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(release),
                      plot.canvas()->mapToGlobal(QPointF(release)), Qt::LeftButton, Qt::NoButton,
                      Qt::KeyboardModifiers(modifiers));
    QCOMPARE(plot.isMouseLeftClicked(&event), click);
    // Released at the very spot of the press, so the button is what makes the check fail.
    QMouseEvent rightRelease(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50),
                             Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!plot.isMouseLeftClicked(&rightRelease));
}

void TestVoidPlot::markerKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("shifts");
    // The numbers are the shifts TestPlot records, 0 to 3 for Left, Right, Home and End; an empty
    // list means that the key moved no marker.
    QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier) << QList<int> {0};
    QTest::newRow("Right") << int(Qt::Key_Right) << int(Qt::NoModifier) << QList<int> {1};
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << QList<int> {2};
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << QList<int> {3};
    // With Ctrl held an arrow key must not move the marker.
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << QList<int> {};
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << QList<int> {};
}

void TestVoidPlot::markerKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, shifts);
    TestPlot plot;
    QTest::keyClick(&plot, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(plot.shifts, shifts);
}

// The kinds of change that can move the size hints. A new value needs a row in the data function
// and a case in the switch, or it goes untested.
enum class PlotChange {
    YScale,
    XScale,
    AxisHidden,
    AxisShown,
    AxisTitle,
    AxisFont,
    Title,
    Footer,
    Font,
    Legend,
    Frame
};

void TestVoidPlot::sizeHintsFollowEveryChange_data()
{
    QTest::addColumn<PlotChange>("change");
    QTest::addColumn<bool>("shown");
    const QList<std::pair<const char *, PlotChange>> changes = {
        {"y scale", PlotChange::YScale},
        {"x scale", PlotChange::XScale},
        {"axis hidden", PlotChange::AxisHidden},
        {"axis shown", PlotChange::AxisShown},
        {"axis title", PlotChange::AxisTitle},
        {"axis font", PlotChange::AxisFont},
        {"title", PlotChange::Title},
        {"footer", PlotChange::Footer},
        {"font", PlotChange::Font},
        {"legend", PlotChange::Legend},
        {"frame", PlotChange::Frame},
    };
    // Runs every change on a hidden and on a shown plot, 11 * 2 = 22 rows, with the name formatted
    // into the row's title.
    for (const auto &[name, change] : changes) {
        QTest::addRow("%s, hidden", name) << change << false;
        QTest::addRow("%s, shown", name) << change << true;
    }
}

// The plot keeps its size hints between layouts; each change that moves
// them must give the hints Qwt computes afresh.
void TestVoidPlot::sizeHintsFollowEveryChange()
{
    QFETCH(PlotChange, change);
    QFETCH(bool, shown);
    TestPlot plot;
    plot.resize(500, 300);
    if (shown) {
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
    }
    // Fixed scales keep autoscaling out of the hints, so the change under test is what moves them.
    plot.setAxisScale(QwtAxis::XBottom, 0.0, 10.0);
    plot.setAxisScale(QwtAxis::YLeft, 0.0, 1.0);
    plot.updateAxes();
    // Delivers layout requests still waiting from the set-up, so they cannot pass for an effect of
    // the change.
    QCoreApplication::sendPostedEvents();
    // Reading both hints here also makes the plot keep them; a change that fails to drop them then
    // shows as an old value below.
    const QSize before = plot.sizeHint();
    const QSize minimumBefore = plot.minimumSizeHint();

    QFont big = plot.font();
    big.setPointSize(big.pointSize() * 3);
    switch (change) {
    case PlotChange::YScale:
        plot.setAxisScale(QwtAxis::YLeft, 0.0, 1.0, 0.05); // more major ticks
        plot.updateAxes();
        break;
    case PlotChange::XScale:
        // A step of 0.25 over 0 to 10 gives 41 major ticks, and updateAxes() has to build them
        // before the hints can change.
        plot.setAxisScale(QwtAxis::XBottom, 0.0, 10.0, 0.25);
        plot.updateAxes();
        break;
    case PlotChange::AxisHidden:
        plot.setAxisVisible(QwtAxis::YLeft, false);
        break;
    case PlotChange::AxisShown:
        // Qwt plots start with the left and bottom axes visible, so the right one is a new axis
        // that takes room.
        plot.setAxisVisible(QwtAxis::YRight, true);
        break;
    case PlotChange::AxisTitle:
        plot.setAxisTitle(QwtAxis::YLeft, QStringLiteral("A much longer title\nover two lines"));
        break;
    case PlotChange::AxisFont:
        plot.setAxisFont(QwtAxis::YLeft, big);
        break;
    case PlotChange::Title:
        plot.setTitle(QStringLiteral("A title\nover\nthree lines"));
        break;
    case PlotChange::Footer:
        plot.setFooter(QStringLiteral("A footer"));
        break;
    case PlotChange::Font:
        plot.setFont(big);
        plot.setTitle(QStringLiteral("Title"));
        break;
    // The braces limit the curve variable to this case; without them the jump to the next label
    // would cross its initialisation, which C++ forbids.
    case PlotChange::Legend: {
        auto *curve = new QwtPlotCurve(QStringLiteral("A curve with a long name"));
        curve->attach(&plot);
        plot.enableLegend(QwtPlot::RightLegend);
        break;
    }
    case PlotChange::Frame:
        // A plain box frame is as wide as its line, so this puts 9 px on each side of the plot.
        plot.setLineWidth(9);
        plot.setFrameStyle(QFrame::Box | QFrame::Plain);
        break;
    }
    // Lets the posted layout requests arrive before the hints are read again.
    QCoreApplication::sendPostedEvents();

    const QSize minimum = plot.minimumSizeHint();
    // The qualified call skips the override and has Qwt compute the hint afresh, which the kept
    // one must equal.
    QCOMPARE(minimum, plot.QwtPlot::minimumSizeHint());
    // Qwt's own size hint, built on the minimum just checked.
    QCOMPARE(plot.sizeHint(), plot.QwtPlot::sizeHint());
    // At least one hint must have moved; otherwise an outdated value would pass the comparisons
    // above and the row would prove nothing.
    QVERIFY(plot.sizeHint() != before || minimum != minimumBefore);
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the test class, with its Q_OBJECT, is defined in a source file and not in a header.
QTEST_MAIN(TestVoidPlot)
#include "tst_voidplot.moc"
