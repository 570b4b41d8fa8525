/*
 * Drives the plot dock as a user and a connection would, and checks that its plots, measurement
 * table, navigation bar and menu actions agree with one another. DockRig builds the chain: a
 * driver double feeds the data manager, whose samples reach the dock, and preferences decide which
 * curves start out shown. The model family is process-wide state, so tests that switch to family
 * 40 reconnect to family 10 before they end. The last tests go through the preferences dialog to
 * tell an OK that changes a setting from one that does not.
 */
#include "common/FakeSecretStores.h"
#include "common/HyvFacade.h"
#include "common/HyvMode.h"
#include "common/PreferencesOk.h"
#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "hyvpanels/AbstractHyvTimePlot.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvMeasTablePanel.h"
#include "hyvpanels/HyvNavPanel.h"
#include "hyvpanels/HyvPlotDock.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QtTest>

#include <qwt_plot_curve.h>

namespace {
const QByteArray plainId = "KVB_HYV,S/N:101,V.1.00";
const QByteArray ltId = "KVB_HYV_LT,S/N:102,V.1.00";

// The dock over a facade double, with preferences (its own, or the live ones
// given) that show the roughing line and turbo pump curves only.
struct DockRig
{
    // Sets the shown flags before the dock is built, so that the dock starts with them. Live
    // preferences are changed in place and have to outlive the rig.
    explicit DockRig(Preferences *live = nullptr)
        : prefs(nullptr)
    {
        Preferences *used = live ? live : &prefs;
        for (auto it = used->plot.hyvCharts.begin(); it != used->plot.hyvCharts.end(); ++it)
            it.value()->shown = it.key() == 2010 || it.key() == 2100;
        manager = new HyvDataManager(&proxy, used);
        connections = new ConnectionManager(nullptr, &proxy, nullptr);
        dock = new HyvPlotDock(manager, connections);
        dock->resize(1200, 700);
    }
    // The dock is given the manager and the connections, so it goes first; proxy and prefs are
    // members and outlast this body.
    ~DockRig()
    {
        delete dock;
        delete connections;
        delete manager;
    }
    // The order matters: the proxy has the new family in place before the dock is told of the
    // connection.
    void connect(int family, const QByteArray &id)
    {
        proxy.connectHyv(family, id);
        dock->onHyvConnected(QString::fromLatin1(id));
    }
    // Ids of the pressure plot precede those of the temperature plot, so a pressure curve added
    // last still comes before 2100.
    QList<int> curveIds() const
    {
        QList<int> ids = dock->pressurePlot()->visibleCurveIds();
        ids += dock->temperaturePlot()->visibleCurveIds();
        return ids;
    }
    void samples(int n)
    {
        for (int i = 0; i < n; ++i)
            manager->readMeasurements();
    }

    HyvFacade proxy;
    Preferences prefs;
    HyvDataManager *manager = nullptr;
    ConnectionManager *connections = nullptr;
    HyvPlotDock *dock = nullptr;
};
} // namespace

class TestHyvDock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reconnectKeepsOrRestoresCurves();
    void curveRequestsOutsideTheFamily();
    void showTableOffCollapses();
    void captureMarkFollowsReadingAndLink();
    void topRowSpacing_data();
    void topRowSpacing();
    void navigation_data();
    void navigation();
    void newSamplesReachPlotsAndTable();
    void preferencesOkKeepsUserChoices_data();
    void preferencesOkKeepsUserChoices();
    void changedCurvePreferenceIsTaken();
};

namespace {

// The live preferences of HYV mode, on the test's own settings store.
struct HyvPreferences
{
    HyvPreferences() { setHyvMode(true); }
    // Drops the process-wide parser instance, so that its state does not reach the next test or
    // data row.
    ~HyvPreferences() { ArgvParser::destroyInstance(); }

    // The registry's secret store is given a pointer to the vault, so the vault has to be declared
    // first to be destroyed last.
    SecretVault vault;
    RegistryManager registry {std::make_unique<MemorySecretStore>(&vault)};
};

// The user's click on a row's check box.
void clickRow(HyvMeasTablePanel *panel, int measId, bool checked)
{
    // setCheckState is not a click as far as the panel can tell, so the click handler is called by
    // hand after it.
    QTableWidget *table = panel->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, 0);
        if (item->data(HyvMeasTablePanel::MeasIdRole).toInt() == measId) {
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            panel->onItemClicked(item);
            return;
        }
    }
    // QFAIL returns from this helper only: the test is marked as failed, but the caller's next
    // lines still run.
    QFAIL("no row of the measurement");
}

Qt::CheckState rowState(HyvMeasTablePanel *panel, int measId)
{
    QTableWidget *table = panel->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->data(HyvMeasTablePanel::MeasIdRole).toInt() == measId)
            return table->item(row, 0)->checkState();
    }
    // Stands for a missing row: it equals neither state the tests expect, so the comparison fails.
    return Qt::PartiallyChecked;
}

} // namespace

// A reconnection to the same family keeps the user's curves and clears their data; a change of
// family drops the choice and goes back to the preferences. Curve 2020, checked here but not shown
// in the preferences, tells the two apart.
void TestHyvDock::reconnectKeepsOrRestoresCurves()
{
    DockRig rig;
    rig.connect(10, plainId);
    QCOMPARE(rig.curveIds(), QList<int>({2010, 2100}));
    rig.dock->tablePanel()->setMeasItemChecked(2020, true);
    rig.samples(3);
    QCOMPARE(rig.curveIds(), QList<int>({2010, 2020, 2100}));
    QCOMPARE(int(rig.dock->pressurePlot()->curves().first()->dataSize()), 3);

    // The same family: the chosen curves stay, emptied.
    rig.proxy.disconnectHyv();
    rig.dock->onHyvDisconnected();
    rig.connect(10, plainId);
    QCOMPARE(rig.curveIds(), QList<int>({2010, 2020, 2100}));
    QCOMPARE(int(rig.dock->pressurePlot()->curves().first()->dataSize()), 0);

    // Another family: rebuilt from the curve preferences.
    rig.proxy.disconnectHyv();
    rig.connect(40, ltId);
    QCOMPARE(rig.dock->modelFamily(), 40);
    QCOMPARE(rig.curveIds(), QList<int>({2010, 2100}));
    // Family 40 has the ids 2010, 2020, 2100, 2200 and 2300, so row 0 is 2010 and row 1 is 2020,
    // whose check mark from family 10 is gone.
    QCOMPARE(rig.dock->tablePanel()->table()->rowCount(), 5);
    QCOMPARE(rig.dock->tablePanel()->table()->item(1, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(rig.dock->tablePanel()->table()->item(0, 0)->checkState(), Qt::Checked);
    rig.samples(2);
    QCOMPARE(int(rig.dock->temperaturePlot()->curves().first()->dataSize()), 2);
    rig.proxy.disconnectHyv();
    rig.connect(10, plainId); // leave the process-wide family as found
}

void TestHyvDock::curveRequestsOutsideTheFamily()
{
    DockRig rig;
    rig.connect(10, plainId);
    rig.dock->addCurveToPlot(2030); // the PM model's gauge
    rig.dock->addCurveToPlot(2200); // speed is not plotted
    QCOMPARE(rig.curveIds(), QList<int>({2010, 2100}));
    // 2140 is a temperature and 2010 a pressure, so the pressure plot ends up empty and only the
    // other plot's two ids are left.
    rig.dock->addCurveToPlot(2140);
    rig.dock->removeCurveFromPlot(2010);
    QCOMPARE(rig.curveIds(), QList<int>({2100, 2140}));
}

// The splitter, the dock's action and the two plots' actions show one state. When the dock updates
// a plot's action, measTableOptToggled must stay silent, or the plots would answer one another's
// changes.
void TestHyvDock::showTableOffCollapses()
{
    DockRig rig;
    rig.dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.dock));
    // Entry 1 of the sizes is the table's pane, and 0 means collapsed. The sizes mean something
    // only once the window has been laid out.
    QVERIFY(rig.dock->tableSplitter()->sizes().at(1) > 0);
    QVERIFY(rig.dock->showTableAction()->isChecked());
    QAction *pressureAct = rig.dock->pressurePlot()->measTableAction();
    QAction *temperatureAct = rig.dock->temperaturePlot()->measTableAction();
    QVERIFY(pressureAct->isChecked() && temperatureAct->isChecked());
    QSignalSpy fromPressure(rig.dock->pressurePlot(), &AbstractHyvTimePlot::measTableOptToggled);
    QSignalSpy fromTemperature(rig.dock->temperaturePlot(),
                               &AbstractHyvTimePlot::measTableOptToggled);

    rig.dock->showTableAction()->setChecked(false);
    QCOMPARE(rig.dock->tableSplitter()->sizes().value(1), 0);
    QVERIFY(!pressureAct->isChecked() && !temperatureAct->isChecked());
    QCOMPARE(fromPressure.size() + fromTemperature.size(), 0);

    // From a plot's own action: the other plot and "Show Table" follow.
    pressureAct->setChecked(true);
    QVERIFY(rig.dock->tableSplitter()->sizes().value(1) > 0);
    QVERIFY(temperatureAct->isChecked());
    QVERIFY(rig.dock->showTableAction()->isChecked());
    QCOMPARE(fromTemperature.size(), 0);

    // The layout preference drives it too.
    Pref::Layout layout;
    layout.showHyvMeasTable = false;
    // Emitted by hand without changing rig.prefs, so the dock has to act on the layout passed with
    // the signal.
    Q_EMIT rig.prefs.layoutChanged(layout);
    QCOMPARE(rig.dock->tableSplitter()->sizes().value(1), 0);
}

// The mark needs both reading enabled and a link: without a link the title stays plain although
// the manager reports reading as enabled, and losing the link removes the mark.
void TestHyvDock::captureMarkFollowsReadingAndLink()
{
    DockRig rig;
    rig.dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.dock));
    QCOMPARE(rig.dock->windowTitle(), QStringLiteral("HYV"));
    // Off first, because reading is on from the start and true alone would be no change.
    rig.dock->toggleReadMeas(false);
    rig.dock->toggleReadMeas(true);
    QVERIFY(!rig.dock->captureLabel()->isVisible());
    QCOMPARE(rig.dock->windowTitle(), QStringLiteral("HYV"));
    QVERIFY(rig.manager->isReadEnabled());

    rig.connect(10, plainId);
    rig.dock->toggleReadMeas(false);
    QVERIFY(!rig.manager->isReadEnabled());
    rig.dock->toggleReadMeas(true);
    QVERIFY(rig.dock->captureLabel()->isVisible());
    QCOMPARE(rig.dock->windowTitle(), QStringLiteral("\u25B6 HYV"));
    rig.dock->setDataCapturingSymbol(true); // the prefix once
    QCOMPARE(rig.dock->windowTitle(), QStringLiteral("\u25B6 HYV"));
    QVERIFY(rig.dock->isReadMeasChecked());

    rig.proxy.disconnectHyv();
    rig.dock->onHyvDisconnected();
    QVERIFY(!rig.dock->captureLabel()->isVisible());
    QCOMPARE(rig.dock->windowTitle(), QStringLiteral("HYV"));

    // The read action is offered only while an analyzer is connected.
    rig.dock->aboutToShowMenu();
    QVERIFY(!rig.dock->readMeasAction()->isEnabled());
}

// The spacing is the table's width less the 60 px of the tools, kept within 40 to 500: 300 - 60 is
// 240, 20 - 60 is -40 and becomes 40, 900 - 60 is 840 and becomes 500.
void TestHyvDock::topRowSpacing_data()
{
    QTest::addColumn<int>("tableWidth");
    QTest::addColumn<int>("spacing");
    QTest::newRow("300 px table") << 300 << 240;
    QTest::newRow("20 px table: at least 40") << 20 << 40;
    QTest::newRow("900 px table: at most 500") << 900 << 500;
}

void TestHyvDock::topRowSpacing()
{
    QFETCH(int, tableWidth);
    QFETCH(int, spacing);
    DockRig rig;
    rig.dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.dock));
    QWidget *tools = rig.dock->captureLabel()->parentWidget();
    tools->setFixedWidth(60);
    rig.dock->tablePanel()->setFixedWidth(tableWidth);
    // Layouts apply new widths only as events are processed, so the spacing must not be computed
    // before both widths have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(rig.dock->tablePanel()->width(), tableWidth, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tools->width(), 60, 10000);
    rig.dock->setTopControlsSpacing();
    QVERIFY(rig.dock->captureLabel()->isHidden());
    QCOMPARE(rig.dock->topControlsSpacing(), spacing);
}

void TestHyvDock::navigation_data()
{
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QList<int>>("selected");
    const QStringList moves = {"back 3", "forward 3", "jump 20", "jump -5", "forward 2"};
    // Ten samples have indexes 0 to 9, and the last is selected at first: back 3 gives 6, forward
    // 3 gives 9, 20 is held at 9, -5 at 0, and forward 2 gives 2. With reading on, the selection
    // stays at the newest.
    QTest::newRow("reading off") << false << moves << QList<int> {6, 9, 9, 0, 2};
    QTest::newRow("reading on") << true << moves << QList<int> {9, 9, 9, 9, 9};
}

// The moves are emitted straight from the panel, past its disabled widget, so the row with reading
// on shows that the moves are ignored even when the signals arrive.
void TestHyvDock::navigation()
{
    QFETCH(bool, reading);
    QFETCH(QStringList, moves);
    QFETCH(QList<int>, selected);
    DockRig rig;
    rig.connect(10, plainId);
    rig.samples(10);
    QCOMPARE(rig.dock->lastSelectedIndex(), 9);
    rig.dock->toggleReadMeas(reading);
    QCOMPARE(rig.manager->isReadActive(), reading);
    QCOMPARE(rig.dock->navPanel()->navigation()->isEnabled(), !reading);
    for (int i = 0; i < moves.size(); ++i) {
        const QStringList move = moves.at(i).split(QLatin1Char(' '));
        const int n = move.at(1).toInt();
        if (move.at(0) == QLatin1String("back"))
            Q_EMIT rig.dock->navPanel()->backward(n);
        else if (move.at(0) == QLatin1String("forward"))
            Q_EMIT rig.dock->navPanel()->forward(n);
        else
            Q_EMIT rig.dock->navPanel()->jumpedTo(n);
        QCOMPARE(rig.dock->lastSelectedIndex(), selected.at(i));
        QCOMPARE(rig.dock->tablePanel()->displayedIndex(), selected.at(i));
        if (!reading)
            QCOMPARE(rig.dock->pressurePlot()->selectedIndex(), selected.at(i));
    }
}

void TestHyvDock::newSamplesReachPlotsAndTable()
{
    DockRig rig;
    rig.connect(40, ltId);
    rig.proxy.setMeas("ZQAD:0", "3000000");
    rig.samples(4);
    QCOMPARE(rig.dock->tablePanel()->displayedIndex(), 3);
    // 3000000 raw is 3 Torr. Row 0 is id 2010, and column 1 holds its value in the displayed
    // sample, here the newest, index 3.
    QCOMPARE(rig.dock->tablePanel()->table()->item(0, 1)->text(), QStringLiteral("3"));
    QCOMPARE(rig.dock->pressurePlot()->title().text(), QStringLiteral("HYV Pressure vs. Time (4)"));
    QCOMPARE(int(rig.dock->pressurePlot()->curves().first()->dataSize()), 4);
    rig.proxy.disconnectHyv();
    rig.connect(10, plainId);
}

void TestHyvDock::preferencesOkKeepsUserChoices_data()
{
    QTest::addColumn<PreferencesEdit>("edit");
    for (const auto &[name, edit] : unrelatedPreferencesOks())
        QTest::newRow(qPrintable(name)) << edit;
}

// The user unchecks the roughing line's row, hides the table from a plot's
// menu, hides the tool bar and switches reading off: an OK that leaves those
// preferences as they were leaves all of it so.
void TestHyvDock::preferencesOkKeepsUserChoices()
{
    QFETCH(PreferencesEdit, edit);
    HyvPreferences live;
    DockRig rig(live.registry.preferences());
    rig.dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.dock));
    rig.connect(10, plainId);
    // The starting states are checked first; otherwise the checks after the OK could pass without
    // the user's steps having changed anything.
    QCOMPARE(rig.curveIds(), QList<int>({2010, 2100}));
    QVERIFY(rig.dock->tableSplitter()->sizes().value(1) > 0);
    QVERIFY(rig.dock->navPanel()->isVisibleTo(rig.dock));
    QVERIFY(rig.manager->isReadEnabled());

    clickRow(rig.dock->tablePanel(), 2010, false);
    rig.dock->pressurePlot()->measTableAction()->setChecked(false);
    rig.dock->showToolbarAction()->setChecked(false);
    rig.dock->readMeasAction()->setChecked(false);
    QCOMPARE(rig.curveIds(), QList<int>({2100}));
    QCOMPARE(rig.dock->tableSplitter()->sizes().value(1), 0);
    QVERIFY(!rig.dock->navPanel()->isVisibleTo(rig.dock));
    QVERIFY(!rig.manager->isReadEnabled());

    // The live preferences still say that 2010 is shown. Applying them whole on OK, instead of
    // only what the dialog changed, would bring the curve back.
    acceptPreferences(live.registry, edit);
    QCOMPARE(rowState(rig.dock->tablePanel(), 2010), Qt::Unchecked);
    QCOMPARE(rig.curveIds(), QList<int>({2100}));
    QCOMPARE(rig.dock->tableSplitter()->sizes().value(1), 0);
    QVERIFY(!rig.dock->showTableAction()->isChecked());
    QVERIFY(!rig.dock->showToolbarAction()->isChecked());
    QVERIFY(!rig.dock->navPanel()->isVisibleTo(rig.dock));
    QVERIFY(!rig.dock->readMeasAction()->isChecked());
    QVERIFY(!rig.manager->isReadEnabled());
}

// The HYV page's roughing line first agrees with the row the user
// unchecked, then is checked again: the row and its curve come back.
void TestHyvDock::changedCurvePreferenceIsTaken()
{
    HyvPreferences live;
    DockRig rig(live.registry.preferences());
    rig.connect(10, plainId);
    clickRow(rig.dock->tablePanel(), 2010, false);
    QCOMPARE(rig.curveIds(), QList<int>({2100}));
    // Builds an edit that sets the check box. shown is captured by value because the edit is run
    // after this call has returned.
    const auto roughingLine = [](bool shown) {
        return PreferencesEdit([shown](PreferencesDialog &dialog) {
            preferencesControl<QCheckBox>(dialog, "roughingLinePressureCheckBox")
                ->setChecked(shown);
        });
    };

    // This step is needed to make the next OK a change. Without it the preference would still be
    // true from the rig, the second OK would alter nothing and, as in
    // preferencesOkKeepsUserChoices, the row would stay unchecked.
    acceptPreferences(live.registry, roughingLine(false));
    QCOMPARE(rowState(rig.dock->tablePanel(), 2010), Qt::Unchecked);
    QCOMPARE(rig.curveIds(), QList<int>({2100}));
    acceptPreferences(live.registry, roughingLine(true));
    QCOMPARE(rowState(rig.dock->tablePanel(), 2010), Qt::Checked);
    QCOMPARE(rig.curveIds(), QList<int>({2010, 2100}));
}

QTEST_MAIN(TestHyvDock)
#include "tst_hyvdock.moc"
