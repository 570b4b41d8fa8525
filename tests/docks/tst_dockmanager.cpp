// The dock manager: one entry per run step, docks that follow step edits and
// run events, the dock part of the view JSON, and the placement of docks and
// of the placeholder on the window's right side.

#include "DockFixture.h"

#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "docks/PeakTunePlotDock.h"
#include "prefalarms/AnnunciatorPane.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PvstPlot.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QtTest>

// The numbers given to makeSteps are scan modes: 1 is Analog, 2 Histogram, 3 Pressure vs Time, 4
// the leak test, and 5 a hardware control step, whose dock is never shown. Docks are placed and
// reviewed partly in later event-loop turns, so the tests poll with QTRY_VERIFY where they wait
// for a dock to appear and make a fresh fixture each time.
class TestDockManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneEntryPerStep();
    void disabledStepDock();
    void stepUpdateKeepsOrReplacesDock();
    void insertSwapRemoveFollowSteps();
    void tabsFollowStepOrder_data();
    void tabsFollowStepOrder();
    void peakTuningKeepsTheViews();
    void runningMark();
    void saveViewShape_data();
    void saveViewShape();
    void loadViewLeavesDocksAlone_data();
    void loadViewLeavesDocksAlone();
    void logScaleComesBackOnFreshDocks();
    void placeholderTakesTheFirstDock();
    void placeholderWhenAllClosed();
    void floatingDockIsNoAnchor();
    void otherWindowsDockStays();
    void raiseRunDocksQuietly();
    void deferredReviewNeedsItsManager();
    void unplacedDocksGoWithTheirManager_data();
    void unplacedDocksGoWithTheirManager();
};

void TestDockManager::oneEntryPerStep()
{
    DockFixture f;
    // The control step sits between two plot steps, so the plot docks are at 0 and 2; the loop
    // below reaches them with i * 2.
    f.makeSteps({1, 5, 3});
    const auto &docks = f.manager.docks();
    QCOMPARE(docks.size(), 3);
    QTRY_VERIFY(f.plotDock(0)->isVisible());
    QVERIFY(f.plotDock(2)->isVisible());
    auto *control = qobject_cast<HwControlDock *>(docks.at(1).data());
    QVERIFY(control);
    QVERIFY(control->isHidden());
    // Without a parent no window will delete this dock, so its manager has to;
    // unplacedDocksGoWithTheirManager checks that.
    QVERIFY(!control->parent());
    // Titles count from 1, so the step at index 0 is "1 - Analog".
    QCOMPARE(f.plotDock(0)->windowTitle(), QStringLiteral("1 - Analog"));
    QCOMPARE(f.plotDock(2)->windowTitle(), QStringLiteral("3 - Pressure vs Time"));

    // One View sub-menu per plot dock: "Show This" and "Content".
    QCOMPARE(f.host.subMenus.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The first value is the index the manager passes to addSubMenu, the same for both docks.
        QCOMPARE(f.host.subMenus.at(i).first, 2);
        QMenu *menu = f.host.subMenus.at(i).second;
        QCOMPARE(menu, f.plotDock(i * 2)->dockMenu());
        QCOMPARE(menu->title(), f.plotDock(i * 2)->windowTitle());
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.first()->text(), QStringLiteral("Show This"));
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2)->menu(), f.plotDock(i * 2)->contentMenu());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Content"));
    }
    // The placeholder is not needed while plot docks show.
    QTRY_VERIFY(!f.manager.emptyDock() || f.manager.emptyDock()->isHidden());
}

void TestDockManager::disabledStepDock()
{
    DockFixture f;
    f.makeSteps({1, 3}, 1);
    PlotDock *dock = f.plotDock(1);
    // A disabled step still gets its dock, which keeps the list index equal to the step index.
    QVERIFY(dock);
    QCOMPARE(dock->windowTitle(), QStringLiteral("2 - Pressure vs Time (Disabled)"));
    // Waiting for the first dock makes the next check meaningful: by then placement has run, and
    // the second dock is hidden for good, not merely late.
    QTRY_VERIFY(f.plotDock(0)->isVisible());
    QVERIFY(dock->isHidden());
    QVERIFY(!dock->isEnabled());
}

void TestDockManager::stepUpdateKeepsOrReplacesDock()
{
    DockFixture f;
    f.makeSteps({1, 2});
    // QPointer becomes null when the dock is deleted, which tells a reused dock from a replaced
    // one.
    QPointer<PlotDock> dock = f.plotDock(1);

    // A data step stays a data step: the same dock, rebuilt for PvsT.
    QVERIFY(f.changeMode(1, 3));
    QCOMPARE(f.plotDock(1), dock.data());
    QVERIFY(qobject_cast<PvstPlot *>(dock->mainWidget()));
    QVERIFY(qobject_cast<AnnunciatorPane *>(dock->lowerWidget()));
    QCOMPARE(dock->windowTitle(), QStringLiteral("2 - Pressure vs Time"));

    // A control step: a hidden dock at the same index, the plot dock gone.
    QVERIFY(f.changeMode(1, 5));
    // The old dock is already deleted when the step signal has arrived; no further event-loop turn
    // is needed.
    QVERIFY(!dock);
    QCOMPARE(f.manager.docks().size(), 2);
    auto *control = qobject_cast<HwControlDock *>(f.manager.docks().at(1).data());
    QVERIFY(control);
    QVERIFY(control->isHidden());
    QCOMPARE(control->windowTitle(), QStringLiteral("2 - ") + control->step()->modeName());

    // Back to a data step: a plot dock, placed and shown.
    QVERIFY(f.changeMode(1, 1));
    QVERIFY(f.plotDock(1));
    QTRY_VERIFY(f.plotDock(1)->isVisible());
    // Placing a plot dock makes the window its parent, in contrast to the control dock it
    // replaces.
    QCOMPARE(f.plotDock(1)->parent(), &f.window);
}

void TestDockManager::insertSwapRemoveFollowSteps()
{
    DockFixture f;
    f.makeSteps({1, 3});
    QPointer<PlotDock> analog = f.plotDock(0);
    QPointer<PlotDock> pvst = f.plotDock(1);

    QVERIFY(f.insertStep(1, 5));
    QCOMPARE(f.manager.docks().size(), 3);
    QVERIFY(qobject_cast<HwControlDock *>(f.manager.docks().at(1).data()));
    // The insertion moves this dock from index 1 to 2, so its title number goes from 2 to 3 while
    // the dock stays the same.
    QCOMPARE(pvst->windowTitle(), QStringLiteral("3 - Pressure vs Time"));

    // Made before the swap, because the signal comes in a later event-loop turn and a spy counts
    // only what happens after it is set up.
    QSignalSpy swapped(&f.data, &ScanDataManager::stepsSwapped);
    f.cfgs.swapCfgs(0, 2);
    QVERIFY(swapped.wait(5000));
    // The order was Analog, control, Pressure vs Time; the swap exchanges the outer two and leaves
    // the control step in the middle.
    QCOMPARE(f.plotDock(0), pvst.data());
    QCOMPARE(f.plotDock(2), analog.data());
    QCOMPARE(pvst->windowTitle(), QStringLiteral("1 - Pressure vs Time"));
    QCOMPARE(analog->windowTitle(), QStringLiteral("3 - Analog"));

    QSignalSpy removed(&f.data, &ScanDataManager::stepRemoved);
    f.cfgs.removeCfg(0);
    QVERIFY(removed.wait(5000));
    QVERIFY(!pvst);
    QCOMPARE(f.manager.docks().size(), 2);
    // Removing index 0 moves Analog from 2 to 1, so it is renumbered from 3 to 2.
    QCOMPARE(analog->windowTitle(), QStringLiteral("2 - Analog"));
    QCOMPARE(f.manager.docks().at(1).data(), analog.data());
}

namespace {
// The window's largest shown tab group: the run docks'.
QTabBar *runDockBar(const QMainWindow &window)
{
    QTabBar *found = nullptr;
    // Only direct children are searched, because QMainWindow owns the tab bars of its dock groups
    // while bars inside a dock lie deeper. With equal counts the first bar found is kept, and the
    // result is null when none is shown.
    for (QTabBar *bar : window.findChildren<QTabBar *>(Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible() && (!found || bar->count() > found->count()))
            found = bar;
    }
    return found;
}

// Returns an empty list while no tab bar is shown, so QTRY_COMPARE can poll it before the layout
// is done.
QStringList runDockTabs(const QMainWindow &window)
{
    QStringList texts;
    if (const QTabBar *bar = runDockBar(window)) {
        for (int tab = 0; tab < bar->count(); ++tab)
            texts << bar->tabText(tab);
    }
    return texts;
}
} // namespace

void TestDockManager::tabsFollowStepOrder_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second"); // -1: a step inserted at first
    QTest::addColumn<QStringList>("tabs");
    // The rows start from Analog, Histogram, Pressure vs Time. Steps are renumbered after a move,
    // so swapping indices 1 and 2 turns "3 - Pressure vs Time" into "2 - Pressure vs Time".
    QTest::newRow("third step moved up")
        << 1 << 2 << QStringList {"1 - Analog", "2 - Pressure vs Time", "3 - Histogram"};
    QTest::newRow("first step moved down")
        << 0 << 1 << QStringList {"1 - Histogram", "2 - Analog", "3 - Pressure vs Time"};
    // The new step has mode 3 and lands at index 1, which pushes Histogram to 3 and the earlier
    // Pressure vs Time to 4.
    QTest::newRow("step inserted below the first")
        << 1 << -1
        << QStringList {"1 - Analog", "2 - Pressure vs Time", "3 - Histogram",
                        "4 - Pressure vs Time"};
}

void TestDockManager::tabsFollowStepOrder()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, tabs);
    DockFixture f;
    f.makeSteps({1, 2, 3});
    QTRY_COMPARE(runDockTabs(f.window),
                 QStringList({"1 - Analog", "2 - Histogram", "3 - Pressure vs Time"}));

    if (second < 0) {
        QVERIFY(f.insertStep(first, 3));
    } else {
        QSignalSpy swapped(&f.data, &ScanDataManager::stepsSwapped);
        f.cfgs.swapCfgs(first, second);
        QVERIFY(swapped.wait(5000));
    }
    QTRY_COMPARE(runDockTabs(f.window), tabs);
    // Each tab shows the dock it names.
    QTabBar *bar = runDockBar(f.window);
    // A dock behind another tab may still count as visible to Qt, so the test looks at its visible
    // region, which is empty unless the dock is in front.
    for (int i = 0; i < tabs.size(); ++i) {
        bar->setCurrentIndex(i);
        QTRY_VERIFY2(!f.plotDock(i)->visibleRegion().isEmpty(), qPrintable(tabs.at(i)));
    }

    // The order holds when the window lays the docks out again, and a move
    // back restores the first order.
    QSignalSpy swapped(&f.data, &ScanDataManager::stepsSwapped);
    f.cfgs.swapCfgs(0, 1);
    QVERIFY(swapped.wait(5000));
    f.window.resize(900, 650);
    // Waits for the number of tabs only; their order is compared below with the dock titles by
    // step index, as no row lists the order after this second swap.
    QTRY_COMPARE(runDockTabs(f.window).size(), tabs.size());
    QStringList titles;
    for (int i = 0; i < tabs.size(); ++i)
        titles << f.plotDock(i)->windowTitle();
    QCOMPARE(runDockTabs(f.window), titles);
}

void TestDockManager::peakTuningKeepsTheViews()
{
    DockFixture f;
    f.makeSteps({1});
    auto *plot = qobject_cast<AnalogPlot *>(f.plotDock(0)->mainWidget());
    const bool wasLog = plot->isLogScale();
    // Calls the slot by name through the meta-object, which works whatever its access level. The
    // result is false if no slot has this name and argument, so a rename fails here.
    QVERIFY(QMetaObject::invokeMethod(plot, "toggleLogScale", Q_ARG(bool, !wasLog)));

    // The test emits the signal itself, so no real peak tuning has to run. The manager then drops
    // the step docks and puts one separate tuning dock in the window.
    Q_EMIT f.data.peakTuneStepsCreated();
    QVERIFY(f.manager.docks().isEmpty());
    QPointer<PeakTunePlotDock> tuning = f.manager.peakTuneDock();
    QVERIFY(tuning);
    QCOMPARE(tuning->parent(), &f.window);
    QCOMPARE(f.host.visibleRightDockWidget(), tuning.data());

    // Peak tuning off: the steps come back and take their views again.
    f.makeSteps({1});
    QVERIFY(!tuning);
    // The earlier plot went away with its dock, so the pointer has to be fetched again before use.
    plot = qobject_cast<AnalogPlot *>(f.plotDock(0)->mainWidget());
    QCOMPARE(plot->isLogScale(), wasLog);
    // New docks begin with the default scale; the kept view reaches them only through this call.
    f.manager.restoreSavedViews();
    QCOMPARE(plot->isLogScale(), !wasLog);
    // Putting back a kept view does not count as a change by the user.
    QVERIFY(!f.manager.hasUnsavedChanges());
}

void TestDockManager::runningMark()
{
    const QString mark = QStringLiteral("\u25B6 ");
    DockFixture f;
    f.makeSteps({1});
    PlotDock *dock = f.plotDock(0);
    dock->setRunningMark(true);
    // Setting the mark twice must not put it in the title twice, as the exact comparison below
    // shows.
    dock->setRunningMark(true);
    QCOMPARE(dock->windowTitle(), mark + QStringLiteral("1 - Analog"));
    QCOMPARE(dock->dockMenu()->actions().first()->text(), QStringLiteral("Show This"));

    // A one-step run keeps its mark from step to step until the run ends.
    Q_EMIT f.data.stepStarted(0);
    Q_EMIT f.data.stepEnded(0);
    // The mark was set before stepStarted, so one occurrence shows two things: the start added no
    // second mark, and the step's end did not remove it.
    QCOMPARE(dock->windowTitle().count(mark), 1);
    Q_EMIT f.data.runEnded();
    QCOMPARE(dock->windowTitle(), QStringLiteral("1 - Analog"));

    // With two steps a step's end takes its mark away.
    f.makeSteps({1, 3});
    Q_EMIT f.data.stepStarted(1);
    // The mark goes to the step index carried by the signal, and the other dock stays unmarked.
    QVERIFY(f.plotDock(1)->windowTitle().startsWith(mark));
    QVERIFY(!f.plotDock(0)->windowTitle().startsWith(mark));
    Q_EMIT f.data.stepEnded(1);
    QCOMPARE(f.plotDock(1)->windowTitle(), QStringLiteral("2 - Pressure vs Time"));
}

void TestDockManager::saveViewShape_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("types");
    // Each list gives the rtti numbers of the saved plot widgets in their saved order, so a change
    // of order fails as well as a change of type.
    QTest::newRow("analog") << 1 << QList<int> {10100, 200, 500};
    QTest::newRow("histogram") << 2 << QList<int> {10100, 300, 500};
    QTest::newRow("pvst") << 3 << QList<int> {10100, 400, 10200};
    QTest::newRow("leak test") << 4 << QList<int> {10100, 450, -1};
}

void TestDockManager::saveViewShape()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, types);
    DockFixture f;
    f.makeSteps({5, mode});
    // The old array must be replaced as a whole, while the unrelated version key has to survive
    // saving.
    QJsonObject view {{"dockWidgets", QJsonArray {1, 2, 3}}, {"version", 1}};
    f.manager.saveView(view);
    const QJsonArray docks = view.value("dockWidgets").toArray();
    QCOMPARE(docks.size(), 2);
    // A control step is saved as an empty object instead of being skipped, so array positions
    // still match step indices.
    QCOMPARE(docks.at(0).toObject(), QJsonObject()); // the control step
    const QJsonObject dock = docks.at(1).toObject();
    const QJsonArray widgets = dock.value("plotWidgets").toArray();
    // An entry without a numeric rtti is read as -2, which no row expects, so it cannot pass for
    // the -1 in the leak test row.
    QList<int> saved;
    for (const QJsonValue &w : widgets)
        saved << w.toObject().value("rtti").toInt(-2);
    QCOMPARE(saved, types);
    QVERIFY(widgets.at(0).toObject().value("massTable").isObject());
    for (const char *key : {"showNavPanel", "showMassTable", "showSSTable"})
        QVERIFY2(dock.value(key).isBool(), key);
    // The analysis key is written for modes 1 and 2 only; Pressure vs Time and the leak test do
    // without it.
    QCOMPARE(dock.contains("showAnalysis"), mode <= 2);
    QCOMPARE(view.value("version").toInt(), 1);
}

void TestDockManager::loadViewLeavesDocksAlone_data()
{
    QTest::addColumn<QJsonObject>("view");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("warning");
    // A view without the array returns 206 and gives no warning, whereas the row below, with too
    // few entries, returns 0 and warns.
    QTest::newRow("no dockWidgets") << QJsonObject {{"version", 1}} << 206 << QString();
    QJsonObject shown {{"showMassTable", true}, {"showNavPanel", true}};
    // One entry stands against two steps. The view is dropped as a whole, so the first dock does
    // not take the entry that would fit it by position.
    QTest::newRow("one dock short")
        << QJsonObject {{"dockWidgets", QJsonArray {shown}}} << 0
        << QStringLiteral("There's a discrepancy between the scan settings and "
                          "the view configuration. Custom view will be ignored");
}

void TestDockManager::loadViewLeavesDocksAlone()
{
    QFETCH(QJsonObject, view);
    QFETCH(int, result);
    QFETCH(QString, warning);
    DockFixture f;
    f.makeSteps({1, 3});
    const QList<QPointer<BaseDock>> before = f.manager.docks();
    const bool massTableShown = f.plotDock(0)->massTableAction()->isChecked();
    const bool toolBarShown = f.plotDock(0)->toolBarAction()->isChecked();
    // Has to come before loadView. Besides hiding the message, ignoreMessage makes the test fail
    // if the warning never appears.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(f.manager.loadView(view), result);
    // The lists hold pointers, so equality means that the docks are the same objects and none was
    // rebuilt.
    QCOMPARE(f.manager.docks(), before);
    QCOMPARE(f.plotDock(0)->massTableAction()->isChecked(), massTableShown);
    QCOMPARE(f.plotDock(0)->toolBarAction()->isChecked(), toolBarShown);
}

void TestDockManager::logScaleComesBackOnFreshDocks()
{
    DockFixture f;
    f.makeSteps({1, 5});
    QVERIFY(!f.manager.hasUnsavedChanges());
    auto *plot = qobject_cast<AnalogPlot *>(f.plotDock(0)->mainWidget());
    const bool wasLog = plot->isLogScale();
    // As the user does it: the plot's own toggle.
    QVERIFY(QMetaObject::invokeMethod(plot, "toggleLogScale", Q_ARG(bool, !wasLog)));
    QCOMPARE(plot->isLogScale(), !wasLog);
    QVERIFY(f.manager.hasUnsavedChanges());
    QVERIFY(f.manager.hasUnsavedChanges()); // asking does not clear it

    QJsonObject view;
    f.manager.saveView(view);
    // Saving is what clears the flag; asking twice above did not.
    QVERIFY(!f.manager.hasUnsavedChanges());

    // New steps bring new docks with the default scale, so a log scale seen later can only come
    // from the loaded view.
    f.makeSteps({1, 5});
    plot = qobject_cast<AnalogPlot *>(f.plotDock(0)->mainWidget());
    QCOMPARE(plot->isLogScale(), wasLog);
    QCOMPARE(f.manager.loadView(view), 0);
    QVERIFY(!f.manager.hasUnsavedChanges());
    QCOMPARE(plot->isLogScale(), wasLog); // read, not yet shown
    // loadView only keeps the scale setting; the plot takes it when file data is announced.
    Q_EMIT f.data.fileDataAvailable();
    QCOMPARE(plot->isLogScale(), !wasLog);
    // The check box in the tool bar must follow a scale set by the view, not just one the user
    // clicks.
    QCOMPARE(f.plotDock(0)->plotToolBar()->scaleTools().logScaleBox->isChecked(), !wasLog);
}

void TestDockManager::placeholderTakesTheFirstDock()
{
    DockFixture f;
    f.makeSteps({});
    // The placeholder may not exist yet on the first tries, so the null test has to stand before
    // the visibility test.
    QTRY_VERIFY(f.manager.emptyDock() && f.manager.emptyDock()->isVisible());
    QDockWidget *empty = f.manager.emptyDock();
    QCOMPARE(empty->objectName(), QStringLiteral("emptyDock"));
    QCOMPARE(f.window.dockWidgetArea(empty), Qt::RightDockWidgetArea);

    QVERIFY(f.insertStep(0, 1));
    PlotDock *dock = f.plotDock(0);
    QVERIFY(dock);
    QTRY_VERIFY(dock->isVisible());
    // It is hidden, not deleted, which is why the pointer can be used again below.
    QVERIFY(empty->isHidden());
    QCOMPARE(f.window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    QCOMPARE(f.host.visibleRightDockWidget(), dock);
    // It joined the placeholder's tab group.
    empty->show();
    QTRY_VERIFY(f.window.tabifiedDockWidgets(dock).contains(empty));
}

void TestDockManager::placeholderWhenAllClosed()
{
    DockFixture f;
    // The placeholder is made, hidden, when the first docks are built.
    QElapsedTimer clock;
    // Started before the docks are built, so the measured time can be longer than the
    // placeholder's own delay but not shorter.
    clock.start();
    f.makeSteps({1, 3});
    QTRY_VERIFY(f.plotDock(0)->isVisible() && f.plotDock(1)->isVisible());
    f.plotDock(0)->close();
    // One plot dock is still open. The wait lets a pending review run, so a placeholder shown too
    // early would be caught by the next check.
    QTest::qWait(20);
    QVERIFY(f.manager.emptyDock()->isHidden());
    f.plotDock(1)->close();
    QTRY_VERIFY(f.manager.emptyDock() && f.manager.emptyDock()->isVisible());
    auto *logo = f.manager.emptyDock()->findChild<QLabel *>();
    QVERIFY(logo);
    // On a slow machine the logo may already have been loaded by now, so its absence is checked
    // only while the clock is well short of the delay.
    if (clock.elapsed() < 4000)
        QVERIFY(logo->pixmap().isNull());
    // The usual QTRY limit of five seconds would be too close to the delay being measured.
    QTRY_VERIFY_WITH_TIMEOUT(!logo->pixmap().isNull(), 20000);
    QVERIFY(clock.elapsed() >= 4700); // a coarse timer may fire 5 % early
    QCOMPARE(logo->pixmap().size(), QSize(300, 300));

    // Showing a dock again through its View entry hides the placeholder.
    f.plotDock(1)->dockMenu()->actions().first()->trigger();
    QTRY_VERIFY(f.manager.emptyDock()->isHidden());
    QVERIFY(f.plotDock(1)->isVisible());
}

void TestDockManager::floatingDockIsNoAnchor()
{
    DockFixture f;
    f.makeSteps({1});
    PlotDock *first = f.plotDock(0);
    QTRY_VERIFY(first->isVisible());
    first->setDocking();
    QVERIFY(first->isFloating());
    // A floating dock does not count as standing on the right side, so there is nothing for a new
    // dock to join.
    QVERIFY(!f.host.visibleRightDockWidget());

    QVERIFY(f.insertStep(1, 3));
    PlotDock *second = f.plotDock(1);
    // The second dock takes its own place on the right instead of being tabbed with the floating
    // one.
    QVERIFY(!f.window.tabifiedDockWidgets(second).contains(first));
    QTRY_VERIFY(second->isVisible());
    QCOMPARE(f.host.visibleRightDockWidget(), second);

    // The Dock/Undock entry follows the floating state.
    first->contentMenu()->aboutToShow();
    QCOMPARE(first->dockAction()->text(), QStringLiteral("Dock"));
    first->dockAction()->trigger();
    QVERIFY(!first->isFloating());
    // Emitting aboutToShow by hand does what opening the menu would do, so the entry's text can be
    // read without a popup on screen.
    first->contentMenu()->aboutToShow();
    QCOMPARE(first->dockAction()->text(), QStringLiteral("Undock"));
}

void TestDockManager::otherWindowsDockStays()
{
    DockFixture f;
    QMainWindow other;
    QPointer<QDockWidget> foreign = new QDockWidget(QStringLiteral("foreign"));
    other.addDockWidget(Qt::RightDockWidgetArea, foreign);
    // The dock belongs to another window, so the host must neither remove nor delete it; the three
    // checks below cover its life, parent and area.
    f.host.removeAndDeleteDockWidget(foreign);
    QVERIFY(foreign);
    QCOMPARE(foreign->parent(), &other);
    QCOMPARE(other.dockWidgetArea(foreign), Qt::RightDockWidgetArea);

    QPointer<QDockWidget> own = new QDockWidget(QStringLiteral("own"));
    f.host.addRightDockWidget(own);
    f.host.removeAndDeleteDockWidget(own);
    // Checked with no event-loop turn in between, so the host deletes its own dock at once and not
    // through deleteLater.
    QVERIFY(!own);
}

void TestDockManager::raiseRunDocksQuietly()
{
    DockFixture f;
    f.makeSteps({1, 3});
    QTRY_VERIFY(f.plotDock(0)->isVisible() && f.plotDock(1)->isVisible());
    auto *other = new QDockWidget(QStringLiteral("other"));
    f.host.addRightDockWidget(other);
    other->show();
    other->raise();
    // Both run docks have lost their visible area, which shows that the new dock joined their tab
    // group and covers them.
    QTRY_VERIFY(f.plotDock(0)->visibleRegion().isEmpty()
                && f.plotDock(1)->visibleRegion().isEmpty());

    // Set up after the other dock was raised, so that activation is not counted.
    QSignalSpy activated(&f.window, &QMainWindow::tabifiedDockWidgetActivated);
    f.manager.raiseRgaPlotDocks();
    QTRY_VERIFY(!f.plotDock(0)->visibleRegion().isEmpty());
    QVERIFY(other->visibleRegion().isEmpty());
    // The window's reaction to tab activation stays out of it.
    QCOMPARE(activated.count(), 0);

    // A run dock in front already: nothing changes.
    f.plotDock(1)->raise();
    // The second dock is now in front, so a call that simply raised the first run dock would be
    // noticed.
    QTRY_VERIFY(!f.plotDock(1)->visibleRegion().isEmpty());
    f.manager.raiseRgaPlotDocks();
    // Gives a delayed raise the time to happen before the final check.
    QTest::qWait(20);
    QVERIFY(!f.plotDock(1)->visibleRegion().isEmpty());
}

void TestDockManager::deferredReviewNeedsItsManager()
{
    DockFixture f;
    // A second manager on the same scan data: both react to the steps, but only this one is
    // deleted early.
    auto *manager = new DockManager(&f.data, nullptr);
    TestDockHost host(&f.window, manager);
    DockHost::setInstance(&host);
    f.makeSteps({1});
    // Its placeholder review and dock raise are still pending.
    delete manager;
    // Must happen before events run again and before the local host leaves scope, so that pending
    // work finds a host that still exists.
    DockHost::setInstance(&f.host);
    // Lets the queued calls come due. One that still used the deleted manager would do so here.
    QTest::qWait(50);
    // The fixture's own manager keeps its dock through all of this.
    QVERIFY(f.plotDock(0));
}

void TestDockManager::unplacedDocksGoWithTheirManager_data()
{
    QTest::addColumn<bool>("inWindow");
    QTest::newRow("in a window") << true;
    QTest::newRow("without a window") << false;
}

// A hardware-control dock is never placed, a plot dock only in a window,
// which then keeps it; what no window holds goes with its manager.
void TestDockManager::unplacedDocksGoWithTheirManager()
{
    QFETCH(bool, inWindow);
    DockFixture f;
    auto *manager = new DockManager(&f.data, nullptr);
    TestDockHost host(&f.window, manager);
    // With no host instance there is no window to place a dock in, so even the plot dock stays
    // without a parent.
    DockHost::setInstance(inWindow ? &host : nullptr);
    f.makeSteps({1, 5});
    // A copy of the list, so it outlives the manager; its QPointers then tell which docks were
    // deleted with it.
    const QList<QPointer<BaseDock>> docks = manager->docks();
    QCOMPARE(docks.size(), 2);
    QVERIFY(qobject_cast<HwControlDock *>(docks.at(1).data()));
    delete manager;
    DockHost::setInstance(&f.host);
    // In the window case the plot dock has the window as its parent and survives; without a window
    // it goes with the manager. The control dock below is gone in both cases.
    QCOMPARE(docks.at(0).isNull(), !inWindow);
    QVERIFY(docks.at(1).isNull());
}

// Docks and menus are widgets, so this test needs the full QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestDockManager)
#include "tst_dockmanager.moc"
