/*
 * Qt Test cases that drive a navigation panel and the five bars and panels that share its base,
 * and compare the moves they signal with expected text. A test builds its panel, sets count, skip
 * and go-to text, attaches a Moves recorder, triggers a button, key or slot, then reads the
 * recorder. The tests pin down how odd input is limited, when navigation is enabled, and which
 * panels move the selected cycle themselves and which only signal. Typed cycle numbers start at 1
 * while signals and selections count from 0, with -1 for no selection.
 */
#include "ScanViewFixtures.h"

#include "analysis/AnalysisManager.h"
#include "analysis/AnalysisPlotToolBar.h"
#include "common/HyvFacade.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvNavPanel.h"
#include "scan/ScanDataManager.h"
#include "scanviews/RgaPlotToolBar.h"
#include "uds/UdsData.h"
#include "uds/UdsDataManager.h"
#include "uds/UdsPlotToolBar.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {
// What one press moved: the signal's name and argument.
struct Moves
{
    // The panel is the context object, so the connections last as long as the panel, not this
    // recorder. The lambdas hold this object's address: don't copy it, and keep it alive while the
    // panel can still emit.
    explicit Moves(BaseNavPanel *panel)
    {
        QObject::connect(panel, &BaseNavPanel::forward, panel,
                         [this](int n) { log << QStringLiteral("forward %1").arg(n); });
        QObject::connect(panel, &BaseNavPanel::backward, panel,
                         [this](int n) { log << QStringLiteral("backward %1").arg(n); });
        QObject::connect(panel, &BaseNavPanel::jumpedTo, panel,
                         [this](int i) { log << QStringLiteral("jumpedTo %1").arg(i); });
    }
    // An empty string means nothing was emitted, which is how the data rows express an expected
    // non-move.
    QString text() const { return log.join(QLatin1Char(';')); }
    QStringList log;
};

// Actions other than the four named ones end in the last branch, so "enter" works by falling
// through and a misspelt action would act as enter. That branch emits the line edit's signal
// directly, so no key event or input check of the field comes before it.
void press(BaseNavPanel &panel, const QString &action)
{
    if (action == QLatin1String("left"))
        panel.back()->click();
    else if (action == QLatin1String("right"))
        panel.forwardTool()->click();
    else if (action == QLatin1String("key left"))
        QTest::keyClick(&panel, Qt::Key_Left);
    else if (action == QLatin1String("key right"))
        QTest::keyClick(&panel, Qt::Key_Right);
    else
        emit panel.gotoField()->returnPressed();
}
} // namespace

class TestNavPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set before any panel exists, so that number text does not follow the regional settings of
    // the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void basePanel_data();
    void basePanel();
    void runToolBar_data();
    void runToolBar();
    void runToolBarDuringRun();
    void toolSettersEmitNothing();
    void customScaleMenu();
    void offlineToolBar();
    void analysisToolBar();
    void udsToolBar_data();
    void udsToolBar();
    void hyvPanel();
    void gotoFieldWidth();
};

// The values in a row must follow the order of the columns, while basePanel() fetches them by
// column name. An empty typed value leaves the go-to field blank, and it is expected to stay blank
// after a plain step.
void TestNavPanels::basePanel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("gotoText");
    QTest::addColumn<QString>("skipText");
    // The typed 4 is the fourth cycle, so index 3 is signalled and the field still shows 4.
    QTest::newRow("go to 4") << 10 << "1"
                             << "4"
                             << "enter"
                             << "jumpedTo 3"
                             << "4"
                             << "1";
    // Numbers below 1 are raised to the first cycle: index 0 is signalled and the field is
    // rewritten to 1.
    QTest::newRow("go to 0") << 10 << "1"
                             << "0"
                             << "enter"
                             << "jumpedTo 0"
                             << "1"
                             << "1";
    QTest::newRow("go to negative") << 10 << "1"
                                    << "-5"
                                    << "enter"
                                    << "jumpedTo 0"
                                    << "1"
                                    << "1";
    // Text that is no number also ends at the first cycle instead of being ignored.
    QTest::newRow("go to text") << 10 << "1"
                                << "abc"
                                << "enter"
                                << "jumpedTo 0"
                                << "1"
                                << "1";
    // Limited to the last cycle: 25 of 10 gives index 9, and the field is corrected to 10.
    QTest::newRow("go past the end") << 10 << "1"
                                     << "25"
                                     << "enter"
                                     << "jumpedTo 9"
                                     << "10"
                                     << "1";
    // Without cycles there is no valid index, so nothing is signalled and the typed text stays as
    // it was.
    QTest::newRow("nothing to go to") << 0 << "1"
                                      << "3"
                                      << "enter"
                                      << ""
                                      << "3"
                                      << "1";
    QTest::newRow("left by 3") << 10 << "3"
                               << ""
                               << "left"
                               << "backward 3"
                               << ""
                               << "3";
    // A blank skip counts as 1, and the 1 is written back to the field.
    QTest::newRow("empty skip") << 10 << ""
                                << ""
                                << "right"
                                << "forward 1"
                                << ""
                                << "1";
    // The base panel hands a typed 0 on unchanged. The run and UDS tool bars differ here: they
    // turn it into 1.
    QTest::newRow("zero skip passed on") << 10 << "0"
                                         << ""
                                         << "left"
                                         << "backward 0"
                                         << ""
                                         << "0";
    QTest::newRow("key right") << 10 << "2"
                               << ""
                               << "key right"
                               << "forward 2"
                               << ""
                               << "2";
    QTest::newRow("key left") << 10 << "2"
                              << ""
                              << "key left"
                              << "backward 2"
                              << ""
                              << "2";
}

// The base panel knows no data, so the test supplies the count and the enabled state itself. It
// signals the requested step and leaves any limiting of steps to others; only jumps are held
// within the count.
void TestNavPanels::basePanel()
{
    QFETCH(int, count);
    QFETCH(QString, skip);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(QString, moves);
    QFETCH(QString, gotoText);
    QFETCH(QString, skipText);
    BaseNavPanel panel;
    QVERIFY(!panel.navigation()->isEnabled());
    panel.setCycleCount(count);
    // Enabled even for a count of 0, so the row with nothing to go to relies on the jump's own
    // check of the count, not on disabled controls.
    panel.setNavigationDisabled(false);
    panel.skipField()->setText(skip);
    panel.gotoField()->setText(typed);
    Moves m(&panel);
    press(panel, action);
    QCOMPARE(m.text(), moves);
    QCOMPARE(panel.gotoField()->text(), gotoText);
    QCOMPARE(panel.skipField()->text(), skipText);
}

void TestNavPanels::runToolBar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current"); // -1: no cycle selected
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("skipText");
    // The selection is limited but the signal carries the requested step: 3 - 5 = -2 selects 0,
    // yet "backward 5" is reported.
    QTest::newRow("left from 3 by 5") << 10 << 3 << "5"
                                      << ""
                                      << "left" << 0 << "backward 5"
                                      << "5";
    // The same at the upper end: 8 + 5 = 13 is held at 9, the last of ten cycles.
    QTest::newRow("right from 8 by 5") << 10 << 8 << "5"
                                       << ""
                                       << "right" << 9 << "forward 5"
                                       << "5";
    QTest::newRow("right from 2 by 5") << 10 << 2 << "5"
                                       << ""
                                       << "right" << 7 << "forward 5"
                                       << "5";
    // With no cycle selected, a step in either direction selects the last cycle, whatever the skip
    // value; this row and the next both end at 9.
    QTest::newRow("left with none") << 10 << -1 << "2"
                                    << ""
                                    << "left" << 9 << "backward 2"
                                    << "2";
    QTest::newRow("right with none") << 10 << -1 << "2"
                                     << ""
                                     << "right" << 9 << "forward 2"
                                     << "2";
    // A typed 0 becomes a step of 1, so 4 goes to 5, and the field is rewritten to match.
    QTest::newRow("typed zero skip") << 10 << 4 << "0"
                                     << ""
                                     << "right" << 5 << "forward 1"
                                     << "1";
    QTest::newRow("cleared skip") << 10 << 4 << ""
                                  << ""
                                  << "left" << 3 << "backward 1"
                                  << "1";
    QTest::newRow("key right") << 10 << 4 << "2"
                               << ""
                               << "key right" << 6 << "forward 2"
                               << "2";
    QTest::newRow("go to 7") << 10 << 4 << "1"
                             << "7"
                             << "enter" << 6 << "jumpedTo 6"
                             << "1";
    // With no cycles the selection stays at -1, nothing is signalled and the skip field is left
    // alone.
    QTest::newRow("no cycles") << 0 << -1 << "1"
                               << ""
                               << "right" << -1 << ""
                               << "1";
}

// Unlike the base panel, this bar changes the step's current cycle itself. A press has to do three
// things together: signal the move, select the cycle and request one display update; if there are
// no cycles, none of them may happen.
void TestNavPanels::runToolBar()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(QString, skip);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(int, selected);
    QFETCH(QString, moves);
    QFETCH(QString, skipText);
    ScanDataManager manager(nullptr, nullptr, nullptr);
    // Added cycles can pull the selection along: runToolBarDuringRun() ends at 4 after adding five
    // with the defaults. Rows that need no selection therefore pass true here and skip the
    // explicit select below.
    PvstStep p({{28, QStringLiteral("N2")}}, 3, current < 0);
    for (int i = 0; i < count; ++i)
        p.cycle(i, {1e-9 * i});
    if (current >= 0)
        p.step->selectPvstScanData(current);
    RgaPlotToolBar bar(&manager, nullptr);
    // The step is attached once its cycles exist, and the count text and enabled state are
    // expected to be right at once, with no refreshNavigation() call.
    bar.setStepData(p.step.get());
    QCOMPARE(bar.countText()->text(), QString::number(count));
    QCOMPARE(bar.navigation()->isEnabled(), count > 0);
    bar.skipField()->setText(skip);
    bar.gotoField()->setText(typed);
    Moves m(&bar);
    QSignalSpy display(p.step.get(), &BaseStepData::displaySelectionRequested);
    press(bar, action);
    QCOMPARE(m.text(), moves);
    QCOMPARE(p.step->currentCycle(), selected);
    QCOMPARE(display.size(), moves.isEmpty() ? 0 : 1);
    QCOMPARE(bar.skipField()->text(), skipText);

    // The plots' next/previous requests move without a signal, within the range.
    m.log.clear();
    bar.moveBy(100);
    // With ten cycles, +100 stops at 9 and -100 then stops at 0. With none, both leave the
    // selection at -1.
    QCOMPARE(p.step->currentCycle(), count > 0 ? count - 1 : -1);
    bar.moveBy(-100);
    QCOMPARE(p.step->currentCycle(), count > 0 ? 0 : -1);
    QVERIFY(m.log.isEmpty());
}

void TestNavPanels::runToolBarDuringRun()
{
    // Without a data manager the bar does nothing, as during a run.
    PvstStep p({{28, QStringLiteral("N2")}});
    for (int i = 0; i < 5; ++i)
        p.cycle(i, {1e-9});
    RgaPlotToolBar bar(nullptr, p.step.get());
    bar.refreshNavigation();
    QCOMPARE(bar.cycleCount(), 0);
    Moves m(&bar);
    // The slots are called directly, so the bar's own check is tested rather than a disabled
    // button. The selection is already at the last cycle, so the empty log is what shows that the
    // right step did nothing; a jump to 2 would have selected index 1.
    bar.onRightClicked();
    bar.gotoField()->setText(QStringLiteral("2"));
    bar.jumpTo();
    QVERIFY(m.log.isEmpty());
    QCOMPARE(p.step->currentCycle(), 4);
}

// Setting a box from code must stay silent, while a user's click must be reported. Otherwise code
// that mirrors a state into the bar would set off the matching request again.
void TestNavPanels::toolSettersEmitNothing()
{
    ScanDataManager manager(nullptr, nullptr, nullptr);
    RgaPlotToolBar bar(&manager, nullptr);
    UdsPlotToolBar uds(nullptr, nullptr, nullptr);
    QSignalSpy log(&bar, &RgaPlotToolBar::logScaleRequested);
    QSignalSpy label(&bar, &RgaPlotToolBar::showMarkerLabelRequested);
    QSignalSpy udsLog(&uds, &UdsPlotToolBar::logScaleRequested);
    QSignalSpy udsLabel(&uds, &UdsPlotToolBar::showMarkerLabelRequested);
    // Going on, off and on again forces real changes in both directions, whatever state the boxes
    // start in.
    for (bool on : {true, false, true}) {
        bar.setLogScaleChecked(on);
        bar.setMarkerLabelChecked(!on);
        uds.setLogScaleChecked(on);
        uds.setMarkerLabelChecked(!on);
        QCOMPARE(bar.scaleTools().logScaleBox->isChecked(), on);
        QCOMPARE(uds.scaleTools().markerLabelBox->isChecked(), !on);
    }
    QCOMPARE(log.size() + label.size() + udsLog.size() + udsLabel.size(), 0);
    // The loop left log scale on and marker labels off. This click turns log scale off and gives
    // the one signal; reset() must then bring the labels back without adding another log signal.
    bar.scaleTools().logScaleBox->click();
    QCOMPARE(log.size(), 1);
    bar.reset();
    QVERIFY(!bar.scaleTools().logScaleBox->isChecked());
    QVERIFY(bar.scaleTools().markerLabelBox->isChecked());
    QCOMPARE(log.size(), 1);
}

void TestNavPanels::customScaleMenu()
{
    RgaPlotToolBar bar(nullptr, nullptr);
    QStringList entries;
    // The receiver fills the menu through the reference while the signal is being emitted, so the
    // connection has to be direct. The entries are noted before "Scale A" is added, which shows
    // that the menu arrives holding only the edit action.
    connect(&bar, &RgaPlotToolBar::loadCustomScaleRequested, this, [&](QMenu &menu) {
        for (QAction *action : menu.actions())
            entries << action->objectName();
        menu.addAction(QStringLiteral("Scale A"));
    });
    QSignalSpy edit(&bar, &RgaPlotToolBar::editCustomScaleRequested);
    // The test carries on after this click with the menu still open, so the menu must be shown
    // without waiting for a choice.
    bar.scaleTools().customScaleButton->click();
    QCOMPARE(entries, QStringList {QStringLiteral("editCustomScaleAct")});
    bar.editCustomScaleAction()->trigger();
    QCOMPARE(edit.size(), 1);
    auto *menu = bar.findChild<QMenu *>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    menu->close();
}

// This bar is given only a count and tracks no position. Its moveBy() signals the move, where that
// of the run tool bar moves silently: the sign picks the direction and the size is sent as a
// positive number.
void TestNavPanels::offlineToolBar()
{
    OfflinePlotToolBar empty(0);
    QCOMPARE(empty.countText()->text(), QStringLiteral("0"));
    QVERIFY(!empty.navigation()->isEnabled());

    OfflinePlotToolBar bar(5);
    QVERIFY(bar.navigation()->isEnabled());
    Moves m(&bar);
    bar.moveBy(2);
    bar.moveBy(-3);
    // A move by 0 adds nothing to the expected text below.
    bar.moveBy(0);
    // 9 is beyond the five cycles, so the jump goes to index 4.
    bar.gotoField()->setText(QStringLiteral("9"));
    bar.jumpTo();
    bar.skipField()->clear();
    bar.onLeftClicked();
    QCOMPARE(m.text(), QStringLiteral("forward 2;backward 3;jumpedTo 4;backward 1"));
}

// Having cycles is not enough here: navigation stays off until the analysis holds results as well.
// The bar is refreshed after each change of data, before its enabled state is read.
void TestNavPanels::analysisToolBar()
{
    ScanDataManager manager(nullptr, nullptr, nullptr);
    AnalysisManager analysis;
    SpectrumStep s(1, 10);
    for (int i = 0; i < 4; ++i)
        s.cycle(1e-9, i * 1000);
    AnalysisPlotToolBar bar(&analysis, &manager, s.step.get());
    bar.refreshNavigation();
    QCOMPARE(bar.cycleCount(), 4);
    QVERIFY(!bar.navigation()->isEnabled());

    // A spectrum alone is not yet an analysed scan.
    analysis.setData({1, 2}, {1e-9, 2e-9});
    bar.refreshNavigation();
    QVERIFY(!bar.navigation()->isEnabled());
    MassData gas;
    gas.name = QStringLiteral("N2");
    gas.addFragment(2, 100.0);
    analysis.addGas(gas, {});
    analysis.appendTimePoint(0.0);
    bar.refreshNavigation();
    QVERIFY(bar.navigation()->isEnabled());
    Moves m(&bar);
    bar.moveBy(-2);
    bar.skipField()->setText(QStringLiteral("3"));
    bar.onRightClicked();
    // It only signals: the analysis dock does the moving.
    QCOMPARE(m.text(), QStringLiteral("backward 2;forward 3"));
    QCOMPARE(s.step->currentCycle(), 3);
}

// There is no column for the go-to text, because udsToolBar() types 8 in every row; with six time
// points that gives index 5.
void TestNavPanels::udsToolBar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("skipText");
    QTest::newRow("right by 2") << 6 << "2"
                                << "right"
                                << "forward 2"
                                << "2";
    QTest::newRow("typed zero") << 6 << "0"
                                << "left"
                                << "backward 1"
                                << "1";
    QTest::newRow("go to") << 6 << "1"
                           << "enter"
                           << "jumpedTo 5"
                           << "1";
    QTest::newRow("empty group") << 0 << "2"
                                 << "right"
                                 << ""
                                 << "2";
}

void TestNavPanels::udsToolBar()
{
    QFETCH(int, count);
    QFETCH(QString, skip);
    QFETCH(QString, action);
    QFETCH(QString, moves);
    QFETCH(QString, skipText);
    ScanDataManager scanData(nullptr, nullptr, nullptr);
    UdsDataManager manager(&scanData);
    UdsGroupData group(1);
    group.insertSignal(1, new UdsData);
    // The bar's cycle count is expected to equal the number of time points appended to the group.
    for (int i = 0; i < count; ++i)
        group.appendTime(i);
    UdsPlotToolBar bar(&manager, &group, nullptr);
    QVERIFY(bar.scaleTools().logScaleBox->isChecked());
    bar.refreshNavigation();
    QCOMPARE(bar.cycleCount(), count);
    QCOMPARE(bar.navigation()->isEnabled(), count > 0);
    bar.skipField()->setText(skip);
    bar.gotoField()->setText(QStringLiteral("8"));
    Moves m(&bar);
    press(bar, action);
    QCOMPARE(m.text(), moves);
    QCOMPARE(bar.skipField()->text(), skipText);
}

void TestNavPanels::hyvPanel()
{
    // Declared in order of dependence: the manager holds on to the proxy and the panel to the
    // manager, so they must be destroyed in reverse.
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr, nullptr);
    HyvNavPanel panel(&manager);
    QVERIFY(panel.isSyncPlots());
    QSignalSpy full(&panel, &HyvNavPanel::fullScaleRequested);
    // Clicked while the plots are still synchronised, because turning that off disables this tool
    // and a disabled button ignores click().
    panel.fullScaleTool()->click();
    QCOMPARE(full.size(), 1);
    panel.syncCheckBox()->click();
    QVERIFY(!panel.isSyncPlots());
    QVERIFY(!panel.fullScaleTool()->isEnabled());
    panel.reset();
    QVERIFY(panel.isSyncPlots());
    QVERIFY(panel.fullScaleTool()->isEnabled());

    panel.refreshNavigation();
    QVERIFY(!panel.navigation()->isEnabled());
    // Three samples while reading: counted, but no navigation.
    proxy.connectHyv(10, "KVB_HYV,S/N:7,V.1.00");
    // Each read adds one sample, so three reads give a count of 3.
    for (int i = 0; i < 3; ++i)
        manager.readMeasurements();
    panel.refreshNavigation();
    QCOMPARE(panel.cycleCount(), 3);
    QVERIFY(!panel.navigation()->isEnabled());
    // Once reading stops, the same three samples become navigable at the next refresh.
    manager.setReadEnabled(false);
    panel.refreshNavigation();
    QVERIFY(panel.navigation()->isEnabled());
    Moves m(&panel);
    panel.gotoField()->setText(QStringLiteral("2"));
    panel.jumpTo();
    QCOMPARE(m.text(), QStringLiteral("jumpedTo 1"));
}

// The field's maximum width follows its text: one letter M per character, but at least 50 pixels.
// The expected width is measured with the field's own font, so the test does not depend on the
// font in use.
void TestNavPanels::gotoFieldWidth()
{
    BaseNavPanel panel;
    QLineEdit *edit = panel.gotoField();
    edit->setText(QStringLiteral("1234567890"));
    // setText() does not emit editingFinished, so the signal that triggers the resizing is sent by
    // hand.
    emit edit->editingFinished();
    const int wide = edit->fontMetrics().horizontalAdvance(QString(10, QLatin1Char('M')));
    QCOMPARE(edit->maximumWidth(), qMax(50, wide));
    // The field must shrink again as well as grow; for one character the lower limit of 50
    // applies.
    edit->setText(QStringLiteral("1"));
    emit edit->editingFinished();
    QCOMPARE(edit->maximumWidth(), 50);
}

// The macro supplies main() with the application object that widgets need. The moc include after
// it is required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestNavPanels)
#include "tst_navpanels.moc"
