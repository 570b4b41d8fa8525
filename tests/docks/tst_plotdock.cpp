// The plot dock: live data reaching the plots, the widgets, menus and view
// settings per scan mode, and what a change of the step's mode keeps.

#include "DockFixture.h"
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/PreferencesOk.h"
#include "common/ScanPlotFixtures.h"

#include "analysis/AnalysisDock.h"
#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanplots/HistogramPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/PlotTitleLength.h"
#include "scanplots/PvstPlot.h"

#include "DialogHooks.h"
#include "PlotSettingsDialog.h"
#include "TitleLength.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QJsonObject>
#include <QPixmap>
#include <QSplitter>
#include <QTableWidget>
#include <QtTest>

#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include <cmath>

// Each test builds its own DockFixture, makes steps from a list of mode numbers and works on the
// dock of step 0. The modes are 1 analog, 2 histogram, 3 pressure vs time and 4 leak test. A mode
// change keeps the dock but may replace its plots, actions and view configurations, so tests fetch
// those again afterwards. In every dock used here the view configurations start with the mass
// table at index 0 and the main plot at index 1.
class TestPlotDock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spectrumDataRedrawsAnalogPlot();
    void widgetsAndMenusPerMode_data();
    void widgetsAndMenusPerMode();
    void analogToLeakTestMenus();
    void pvstToLeakTestDropsAuxiliaryRows();
    void analogToHistogramKeepsChartColour();
    void sameModeKeepsPlots();
    void pvstViewInLeakTestDock();
    void viewWithoutTableKeysHidesTables();
    void appliedPreferencesKeepArrangedViews();
    void viewChangedOnlyByWhatChanged_data();
    void viewChangedOnlyByWhatChanged();
    void emptyTitleTextKeepsPlotTitle();
    void longViewTitlesShowCutShort_data();
    void longViewTitlesShowCutShort();
};

// Follows one scan from the step's history to the curve, the mass table and the tool bar, then
// checks that a signal for another step changes nothing.
void TestPlotDock::spectrumDataRedrawsAnalogPlot()
{
    DockFixture f;
    f.makeSteps({1});
    auto *step = qobject_cast<SpectrumStepData *>(f.data.stepData(0));
    QVERIFY(step);
    PlotDock *dock = f.plotDock(0);
    auto *plot = qobject_cast<AnalogPlot *>(dock->mainWidget());
    QVERIFY(plot);
    QVERIFY(qobject_cast<DerivedPvstPlot *>(dock->lowerWidget()));

    // A fixture spectrum: three gas peaks over a low floor.
    QList<double> values;
    const int n = step->pointsPerScan();
    QVERIFY(n > 10);
    for (int i = 0; i < n; ++i) {
        // The cast makes this a floating-point division: at 10 points per AMU, i = 5 lies half an
        // AMU above the start mass instead of on it.
        const double mass = step->startMass() + double(i) / step->pointsPerAmu();
        double v = 1e-11;
        for (double peak : {2.0, 18.0, 28.0})
            v += 1e-8 * std::exp(-std::pow((mass - peak) * 3.0, 2.0));
        values << v;
    }
    // A finished scan in the step's history, shown as its latest.
    SpectrumScan scan;
    scan.values = values;
    // The history is filled before any signal is emitted, because the signals carry only a step
    // index and the dock has to find the values in the step.
    step->appendStoredScan(scan);
    step->showLastScan();
    // The scan's start binds the plot to the step's shown scan, its data
    // redraw it.
    Q_EMIT f.data.scanStarted(0);
    QTableWidget *table = dock->massTablePanel()->massTable();
    // The disabled text colour of the table's palette marks values that are stale. Reading it from
    // the palette keeps the check independent of the style in use.
    const QColor grey = table->palette().color(QPalette::Disabled, QPalette::Text);
    // After the scan's start and before its data the cell must still be grey; otherwise the colour
    // check after the data signal would prove nothing.
    QCOMPARE(table->item(0, 1)->foreground().color(), grey);
    Q_EMIT f.data.spectrumDataAvailable(0);

    QwtPlotCurve *curve = plot->intensityCurve();
    QCOMPARE(int(curve->dataSize()), n);
    // Every seventh point is enough to show that the samples line up. The last one is compared
    // separately because n - 1 need not be a multiple of 7.
    for (int i = 0; i < n; i += 7)
        QCOMPARE(curve->sample(i).y(), values.at(i));
    QCOMPARE(curve->sample(n - 1).y(), values.last());
    // The table shows the new values, the tool bar the step's cycles.
    QVERIFY(table->item(0, 1)->foreground().color() != grey);
    QVERIFY(!table->item(0, 1)->text().isEmpty());
    // The step's cycle count may be negative, while the tool bar is expected to show zero then.
    QCOMPARE(dock->plotToolBar()->cycleCount(), qMax(0, step->cycleCount()));

    // Data of another step leave this dock alone.
    dock->massTablePanel()->markIntensitiesStale();
    Q_EMIT f.data.spectrumDataAvailable(3);
    QCOMPARE(table->item(0, 1)->foreground().color(), grey);

    // The picture is taken only when DOCK_SHOTS names a folder; a failed save then fails the test.
    const QString folder = qEnvironmentVariable("DOCK_SHOTS");
    if (!folder.isEmpty()) {
        dock->massTableAction()->setChecked(true);
        dock->toolBarAction()->setChecked(true);
        f.window.resize(1100, 650);
        QTest::qWait(300);
        plot->replot();
        QVERIFY(f.window.grab().save(QDir(folder).filePath("plotdock-analog.png")));
    }
}

// Each row gives a mode, its tool bar entry, the texts of the whole content menu in order, and
// whether the lower pane may collapse. An empty string stands for a separator, whose action has no
// text. The + operator binds tighter than <<, so the partial lists are joined before they go into
// the row as one value.
void TestPlotDock::widgetsAndMenusPerMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("toolBarText");
    QTest::addColumn<QStringList>("content");
    QTest::addColumn<bool>("lowerCollapsible");
    const QStringList tables {"Show Mass Table", "Show Auxiliary Signal Table"};
    QTest::newRow("analog") << 1 << "Show Analog Plot Toolbar"
                            << QStringList {"Dock/Undock", "", "Show Analog Plot Toolbar",
                                            "Show Derived PvsT Plot", ""}
            + tables + QStringList {"", "Show Scan Analysis", "", "Apply Data Averaging..."}
                            << true;
    QTest::newRow("histogram") << 2 << "Show Histogram Plot Toolbar"
                               << QStringList {"Dock/Undock", "", "Show Histogram Plot Toolbar",
                                               "Show Derived PvsT Plot", ""}
            + tables + QStringList {"", "Show Scan Analysis", "", "Apply Data Averaging..."}
                               << true;
    // Pressure vs time offers annunciators in place of the derived plot, and its menu ends with
    // the two tables: no analysis and no averaging.
    QTest::newRow("pvst") << 3 << "Show Plot Toolbar"
                          << QStringList {"Dock/Undock", "", "Show Plot Toolbar",
                                          "Show Annunciators", ""}
            + tables << true;
    // The leak test has no entry for its lower pane, and the pane cannot be collapsed by dragging,
    // which is why this is the one row with false.
    QTest::newRow("leak test") << 4 << "Show Plot Toolbar"
                               << QStringList {"Dock/Undock", "", "Show Plot Toolbar", ""} + tables
            + QStringList {"", "Set up Alarms..."}
                               << false;
}

void TestPlotDock::widgetsAndMenusPerMode()
{
    QFETCH(int, mode);
    QFETCH(QString, toolBarText);
    QFETCH(QStringList, content);
    QFETCH(bool, lowerCollapsible);
    DockFixture f;
    f.makeSteps({mode});
    PlotDock *dock = f.plotDock(0);
    QCOMPARE(dock->toolBarAction()->text(), toolBarText);
    QStringList texts;
    for (QAction *a : dock->contentMenu()->actions())
        texts << a->text();
    QCOMPARE(texts, content);
    // The auxiliary signal entry is listed in every mode but can be used in all except the leak
    // test.
    QCOMPARE(dock->ssTableAction()->isEnabled(), mode != 4);
    QCOMPARE(dock->massTableAction()->toolTip(), QStringLiteral("Show/hide the mass table"));
    QCOMPARE(dock->massTableAction()->statusTip(), dock->massTableAction()->toolTip());
    // Not every mode has an averaging action, so the pointer is tested first. Where there is one,
    // it starts disabled in a new dock.
    if (dock->averagingAction())
        QVERIFY(!dock->averagingAction()->isEnabled());

    QSplitter *split = dock->plotSplitter();
    QCOMPARE(split->count(), 2);
    QCOMPARE(split->isCollapsible(0), true);
    QCOMPARE(split->isCollapsible(1), lowerCollapsible);
    QCOMPARE(PlotDock::widgetTypeId(dock->massTablePanel()), 10100);
    // Indexed by mode - 1: analog and histogram share the derived plot's type 500, while mode 4
    // reads index 3 and expects 10300.
    const QList<int> paneTypes {500, 500, 10200, 10300};
    QCOMPARE(PlotDock::widgetTypeId(dock->lowerWidget()), paneTypes.at(mode - 1));
    // Splitter sizes mean something only once the dock is laid out, so the test waits for it to be
    // visible before it expects the lower pane and the tables to take no space.
    QTRY_VERIFY(dock->isVisible());
    QCOMPARE(split->sizes().at(1), 0);
    QCOMPARE(dock->tableSplitter()->sizes().at(1), 0);
}

// Switches an analog dock to leak test and checks that the actions of the old mode are gone, not
// just disabled, and that the auxiliary table is switched off with its entry.
void TestPlotDock::analogToLeakTestMenus()
{
    DockFixture f;
    f.makeSteps({1});
    PlotDock *dock = f.plotDock(0);
    // Showing the auxiliary table also switches the mass table on, which the next check relies on.
    dock->ssTableAction()->setChecked(true);
    QVERIFY(dock->massTableAction()->isChecked());
    QVERIFY(f.changeMode(0, 4));
    // The dock object survives the change, so the pointer stays good; its actions are asked for
    // anew because some of them become null.
    QCOMPARE(f.plotDock(0), dock);
    QVERIFY(!dock->derivedPlotAction());
    QVERIFY(!dock->analysisAction());
    QVERIFY(!dock->averagingAction());
    QVERIFY(dock->alarmAction());
    QCOMPARE(dock->alarmAction()->text(), QStringLiteral("Set up Alarms..."));
    QVERIFY(!dock->ssTableAction()->isChecked());
    QVERIFY(!dock->ssTableAction()->isEnabled());
    QVERIFY(qobject_cast<LeaktestPlot *>(dock->mainWidget()));
    // The title counts steps from one, so step 0 is shown as "1", and the dock menu carries the
    // same text.
    QCOMPARE(dock->windowTitle(), QStringLiteral("1 - Leak Test"));
    QCOMPARE(dock->dockMenu()->title(), dock->windowTitle());
}

void TestPlotDock::pvstToLeakTestDropsAuxiliaryRows()
{
    DockFixture f;
    f.makeSteps({3});
    PlotDock *dock = f.plotDock(0);
    auto *massCfg = qobject_cast<MassTableViewCfg *>(dock->viewConfigurations().first());
    QVERIFY(massCfg);
    // Rows are keyed by one number for masses and auxiliary signals alike: 28 is a mass, 1000 and
    // 1100 are auxiliary signals. Only the key 28 may be left after the change to leak test.
    massCfg->setMassCfg(28, MassTableRowCfg(QStringLiteral("N2")));
    massCfg->setMassCfg(1000, MassTableRowCfg(QStringLiteral("Total")));
    massCfg->setMassCfg(1100, MassTableRowCfg(QStringLiteral("RTD")));
    // Editing a row's configuration is enough to mark the dock as having unsaved data.
    QVERIFY(dock->hasUnsavedData());
    auto *plotCfg = qobject_cast<PlotViewCfg *>(dock->viewConfigurations().at(1));
    plotCfg->setCanvasColor(Qt::darkBlue);

    QVERIFY(f.changeMode(0, 4));
    const QList<WidgetViewCfg *> &cfgs = dock->viewConfigurations();
    QCOMPARE(cfgs.size(), 3);
    auto *newMass = qobject_cast<MassTableViewCfg *>(cfgs.first());
    // The change of mode puts a new object in place of the old entry, so massCfg is only compared
    // here and no longer read through.
    QVERIFY(newMass && newMass != massCfg);
    QCOMPARE(newMass->massCfgs().keys(), QList<int> {28});
    QCOMPARE(newMass->massCfgs().value(28).name, QStringLiteral("N2"));
    auto *leakCfg = qobject_cast<PlotViewCfg *>(cfgs.at(1));
    // The plot's entry now has the leak-test type 450, yet the canvas colour set on the pressure
    // vs time plot has been carried over to it.
    QCOMPARE(leakCfg->rtti(), 450);
    QCOMPARE(leakCfg->attributes().canvasColor, QColor(Qt::darkBlue));
    QCOMPARE(cfgs.at(2)->rtti(), -1);
}

void TestPlotDock::analogToHistogramKeepsChartColour()
{
    DockFixture f;
    f.makeSteps({1});
    PlotDock *dock = f.plotDock(0);
    dock->derivedPlotAction()->setChecked(true);
    auto *analog = qobject_cast<AnalogPlot *>(dock->mainWidget());
    // The signal is emitted directly, as if the user had picked a colour. The dock has to remember
    // it, since the analog plot is gone by the time the histogram is asked for its colour.
    Q_EMIT analog->chartColorChanged(QColor(200, 30, 30));
    Q_EMIT analog->chartColorChanged(QColor()); // an invalid colour is no setting

    QVERIFY(f.changeMode(0, 2));
    auto *histogram = qobject_cast<HistogramPlot *>(dock->mainWidget());
    QVERIFY(histogram);
    QCOMPARE(histogram->chartColor(), QColor(200, 30, 30));
    // The derived plot exists in both modes, so its pane has to stay open across the change.
    QVERIFY(dock->derivedPlotAction()->isChecked());
    QVERIFY(dock->plotSplitter()->sizes().at(1) > 0);
}

// Compares the plot and pane pointers before and after a step update and a run start: equal
// pointers mean that the widgets were kept and not built again.
void TestPlotDock::sameModeKeepsPlots()
{
    DockFixture f;
    f.makeSteps({3});
    PlotDock *dock = f.plotDock(0);
    QWidget *plot = dock->mainWidget();
    QWidget *pane = dock->lowerWidget();
    // A reset of the table forgets the selected scan.
    dock->massTablePanel()->onScanSelected(0);
    // Confirms that a scan is selected, so that the -1 at the end is the result of a reset and not
    // the starting value.
    QCOMPARE(dock->massTablePanel()->selectedScan(), 0);
    QVERIFY(f.touchStep(0));
    Q_EMIT f.data.runInitiated();
    QCOMPARE(dock->mainWidget(), plot);
    QCOMPARE(dock->lowerWidget(), pane);
    QCOMPARE(dock->massTablePanel()->selectedScan(), -1);
}

// Saves a view while step 0 is in pressure vs time mode and loads it when the step is a leak test,
// so the saved plot entry does not fit the plot on screen.
void TestPlotDock::pvstViewInLeakTestDock()
{
    DockFixture f;
    f.makeSteps({3});
    auto *plotCfg = qobject_cast<PlotViewCfg *>(f.plotDock(0)->viewConfigurations().at(1));
    plotCfg->setCanvasColor(QColor(10, 20, 30));
    QJsonObject view;
    f.manager.saveView(view);

    f.makeSteps({4});
    // The steps were made anew, so the dock is looked up again. The background is noted before
    // loading, as the value that must not change.
    PlotDock *dock = f.plotDock(0);
    const QColor before = qobject_cast<VoidPlot *>(dock->mainWidget())->canvasBackground().color();
    // Has to be registered before loadView. QtTest also fails the test if the announced message
    // never comes, so this checks that the mismatch is reported.
    QTest::ignoreMessage(
        QtDebugMsg, "The order of viewCfgs might have been changed. Ignoring viewCfgs loading");
    QCOMPARE(f.manager.loadView(view), 0);
    // The PvsT plot's settings went into the leak-test plot's entry, which
    // now names the PvsT plot and so is not applied.
    QCOMPARE(dock->viewConfigurations().at(1)->rtti(), 400);
    dock->applyViewCfg();
    QCOMPARE(qobject_cast<VoidPlot *>(dock->mainWidget())->canvasBackground().color(), before);
}

void TestPlotDock::viewWithoutTableKeysHidesTables()
{
    DockFixture f;
    f.makeSteps({1});
    PlotDock *dock = f.plotDock(0);
    dock->ssTableAction()->setChecked(true);
    dock->toolBarAction()->setChecked(true);
    // The layout settles in the event loop, hence the wait. The tables must really take up space
    // first, or the later check for zero width would pass without any effect of the load.
    QTRY_VERIFY(dock->tableSplitter()->sizes().at(1) > 0);
    QJsonObject saved;
    dock->toJson(saved);
    QCOMPARE(saved.value("showMassTable").toBool(), true);
    QCOMPARE(saved.value("showSSTable").toBool(), true);
    // The keys are removed rather than set to false: a key that is absent must count as hidden,
    // not as "leave as it is".
    saved.remove("showMassTable");
    saved.remove("showSSTable");
    saved.remove("showNavPanel");
    dock->fromJson(saved);
    QVERIFY(!dock->massTableAction()->isChecked());
    QVERIFY(!dock->ssTableAction()->isChecked());
    QVERIFY(!dock->toolBarAction()->isChecked());
    QCOMPARE(dock->tableSplitter()->sizes().at(1), 0);
    // Hiding the tables through a loaded view is no edit by the user, so nothing is left to save.
    QVERIFY(!dock->hasUnsavedData());
}

// OK of the preferences signals every group, changed or not (a change of
// the pressure unit alone among them): a dock keeps the arrangement its view
// gave it and follows only the settings that changed.
void TestPlotDock::appliedPreferencesKeepArrangedViews()
{
    // Declared before the fixture, which is given its address, so the preferences outlive the
    // docks that use them.
    Preferences prefs(nullptr);
    prefs.layout.showMassTable = false;
    prefs.plot.showToolBar = true;
    DockFixture f(&prefs);
    f.makeSteps({3});
    PlotDock *dock = f.plotDock(0);
    QVERIFY(!dock->massTableAction()->isChecked());
    QVERIFY(dock->toolBarAction()->isChecked());

    // A file's view shows the mass table and hides the tool bar.
    QJsonObject view;
    dock->toJson(view);
    // Both values are the opposite of the preferences above, so a dock that went back to its
    // preferences would be noticed in either one.
    view.insert("showMassTable", true);
    view.insert("showNavPanel", false);
    dock->fromJson(view);
    QTRY_VERIFY(dock->tableSplitter()->sizes().at(1) > 0);

    // Emits the layout, plot and pressure unit signals together. The unit is switched between Torr
    // and mbar on each call, so that signal always reports a real change even when the other two
    // groups are the same as before.
    auto applyAll = [&prefs] {
        Q_EMIT prefs.layoutChanged(prefs.layout);
        Q_EMIT prefs.plotChanged(prefs.plot);
        const PressureUnit old = prefs.rgaData.pressureUnit;
        prefs.rgaData.pressureUnit = old == PressureUnit_Torr ? PressureUnit_mbar
                                                              : PressureUnit_Torr;
        Q_EMIT prefs.rgaPressureUnitChanged(old, prefs.rgaData.pressureUnit);
    };
    // The layout and plot preferences still have the values the dock was built with, so this round
    // must leave the view's arrangement alone and not mark it unsaved.
    applyAll();
    QVERIFY(dock->massTableAction()->isChecked());
    QVERIFY(!dock->toolBarAction()->isChecked());
    QVERIFY(dock->tableSplitter()->sizes().at(1) > 0);
    QVERIFY(!dock->hasUnsavedData());
    QJsonObject saved;
    dock->toJson(saved);
    QCOMPARE(saved.value("showMassTable").toBool(), true);
    QCOMPARE(saved.value("showNavPanel").toBool(), false);

    // A preference the user changed is followed.
    prefs.layout.showMassTable = true;
    applyAll();
    // The mass table preference started as false, so it goes to true and back to make a real
    // change that hides the table. The tool bar preference takes the same detour the other way:
    // false here, then true, which shows the bar.
    prefs.layout.showMassTable = false;
    prefs.plot.showToolBar = false;
    applyAll();
    prefs.plot.showToolBar = true;
    applyAll();
    QVERIFY(!dock->massTableAction()->isChecked());
    QTRY_COMPARE(dock->tableSplitter()->sizes().at(1), 0);
    QVERIFY(dock->toolBarAction()->isChecked());
}

void TestPlotDock::viewChangedOnlyByWhatChanged_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<PreferencesEdit>("edit");
    QTest::addColumn<bool>("viewChanges");

    // Every preferences edit is tried in both modes. Only the entry at index 1 is expected to
    // change the view, so this depends on the order of the list that unrelatedPreferencesOks
    // returns.
    for (auto [mode, name] : {std::pair(1, "analog"), std::pair(3, "P vs T")}) {
        const auto oks = unrelatedPreferencesOks();
        for (int i = 0; i < oks.size(); ++i)
            QTest::addRow("%s, %s", name, qPrintable(oks.at(i).first))
                << mode << oks.at(i).second << (i == 1);
    }
}

// A plot the user made linear from the tool bar, its view saved: an OK that
// leaves the scale preference as it was keeps the plot linear and marks the
// view changed only when a setting it shows (the line width) changed.
void TestPlotDock::viewChangedOnlyByWhatChanged()
{
    QFETCH(int, mode);
    QFETCH(PreferencesEdit, edit);
    QFETCH(bool, viewChanges);
    setHyvMode(false);
    // The order of declarations matters: the registry's store holds a pointer to the vault, and
    // the dock uses the registry's preferences. Reverse destruction takes the dock down first and
    // the vault last.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    StandInHost host;
    host.prefs = registry.preferences();
    DockFixture f(registry.preferences());
    f.makeSteps({mode});
    PlotDock *dock = f.plotDock(0);
    auto *plot = qobject_cast<VoidPlot *>(dock->mainWidget());
    QVERIFY(plot && plot->isLogScale());
    QCheckBox *logBox = dock->plotToolBar()->scaleTools().logScaleBox;
    QVERIFY(logBox->isChecked());

    // Goes through the tool bar's check box as a user would, so the plot and the dock's unsaved
    // mark both have to follow from it.
    logBox->setChecked(false);
    QVERIFY(!plot->isLogScale());
    QVERIFY(dock->hasUnsavedData());
    // Clears the mark left by the scale change, so that the final check sees only what accepting
    // the preferences did.
    dock->markSaved();

    acceptPreferences(registry, edit);
    QVERIFY(!plot->isLogScale());
    QVERIFY(!logBox->isChecked());
    QCOMPARE(dock->hasUnsavedData(), viewChanges);
}

// An empty title text means "no text given": font and colour are applied while the plot's own
// title stays. A text that is not empty goes in front of the title and is also kept as the plot's
// subtitle.
void TestPlotDock::emptyTitleTextKeepsPlotTitle()
{
    DockFixture f;
    f.makeSteps({1});
    auto *plot = qobject_cast<VoidPlot *>(f.plotDock(0)->mainWidget());
    const QString text = plot->title().text();
    KvbQtPlot::PlotAttributes attributes;
    QwtText title;
    QFont font(QStringLiteral("Serif"), 17);
    title.setFont(font);
    title.setColor(QColor(0, 120, 0));
    attributes.plotTitle = title;
    PlotDock::applyPlotTitle(plot, attributes);
    QCOMPARE(plot->title().text(), text);
    QCOMPARE(plot->title().font().pointSize(), 17);
    QCOMPARE(plot->title().color(), QColor(0, 120, 0));

    // A user part replaces the old one in front of the rest.
    title.setText(QStringLiteral("Chamber A"));
    attributes.plotTitle = title;
    PlotDock::applyPlotTitle(plot, attributes);
    QVERIFY(plot->title().text().startsWith(QStringLiteral("Chamber A")));
    QCOMPARE(plot->subTitle(), QStringLiteral("Chamber A"));
}

// Plot and axis titles of any length that a view file brings show cut short,
// whole in their tool tips and in Plot Settings, and the view keeps them
// whole: after Plot Settings is accepted and after a new axis font.
void TestPlotDock::longViewTitlesShowCutShort_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("analog") << 1;
    QTest::newRow("pressure vs time") << 3;
}

void TestPlotDock::longViewTitlesShowCutShort()
{
    QFETCH(int, mode);
    // Called for each row before the dock is built, because the test ends by setting empty rules.
    PlotTitleLength::install();
    DockFixture f;
    f.makeSteps({mode});
    PlotDock *dock = f.plotDock(0);
    auto *cfg = qobject_cast<PlotViewCfg *>(dock->viewConfigurations().at(1));
    // The phrase has 27 characters, so 12 repeats give 324, cut to 300; the axis text has 8 * 27 =
    // 216, cut to 200. Both are far over the limits of 50 and 40 checked below.
    const QString title = QStringLiteral("Chamber A bakeout spectrum ").repeated(12).left(300);
    const QString axis = QStringLiteral("Ion current of the chamber ").repeated(8).left(200);
    cfg->setPlotTitle(QwtText(title));
    cfg->setAxisTitle(QwtPlot::yLeft, QwtText(axis));
    dock->applyViewCfg();

    auto *plot = qobject_cast<VoidPlot *>(dock->mainWidget());
    // The message prints the text actually shown if it turns out too long. The checks after it
    // make sure that the shown part is the beginning of the title and that the tool tip goes on
    // further.
    QVERIFY2(plot->title().text().size() < 50, qPrintable(plot->title().text()));
    QVERIFY(plot->title().text().startsWith(title.left(20)));
    QVERIFY(plot->titleLabel()->toolTip().startsWith(title.left(40)));
    QVERIFY2(plot->axisTitle(QwtPlot::yLeft).text().size() < 40,
             qPrintable(plot->axisTitle(QwtPlot::yLeft).text()));
    QVERIFY(plot->axisTitle(QwtPlot::yLeft).text().startsWith(axis.left(20)));
    QVERIFY(plot->axisWidget(QwtPlot::yLeft)->toolTip().startsWith(axis.left(40)));

    QString offeredTitle;
    QString offeredAxis;
    // Takes the place of running the dialog: it notes the titles offered and answers as if OK had
    // been pressed, so the test never waits for input. It captures local variables by reference
    // and is therefore removed right after its one use.
    Graphora::setDialogRunner([&](QDialog *dialog) {
        auto *settings = qobject_cast<PlotSettingsDialog *>(dialog);
        offeredTitle = settings->plotTitle().text();
        offeredAxis = settings->axisTitle(QwtPlot::yLeft).text();
        return int(QDialog::Accepted);
    });
    // The slot is called by name. Within the same thread the call is direct, so the dialog has
    // been accepted and both texts are filled in when it returns.
    QMetaObject::invokeMethod(plot, "editPlotSetting");
    Graphora::setDialogRunner({});
    // Plot Settings must offer the whole titles. If it offered the shortened ones, accepting the
    // dialog would write them back and the rest of the text would be lost.
    QCOMPARE(offeredTitle, title);
    QCOMPARE(offeredAxis, axis);

    // The axis settings give a new font with the text unchanged.
    QwtText fontOnly;
    fontOnly.setFont(QFont(QStringLiteral("Serif"), 17));
    // A title without text changes only the font: the configuration takes the size 17 and keeps
    // its 200 characters.
    plot->setAxisCustomTitle(QwtPlot::yLeft, fontOnly);
    QCOMPARE(cfg->attributes().axisTitleById(QwtPlot::yLeft).font().pointSize(), 17);
    QCOMPARE(cfg->attributes().plotTitle.text(), title);
    QCOMPARE(cfg->attributes().axisTitleById(QwtPlot::yLeft).text(), axis);
    QJsonObject saved;
    // The saved form is checked too, since a shortened title written there would be lost for good
    // at the next load.
    cfg->toJson(saved);
    QCOMPARE(saved.value(QStringLiteral("plotTitleText")).toString(), title);
    QCOMPARE(saved.value(QStringLiteral("yLeftTitleText")).toString(), axis);
    // The rule is shared by all plots in the process, so it is emptied to leave nothing behind for
    // what runs next.
    Graphora::setTitleLengthRule({}, {});
}

QTEST_MAIN(TestPlotDock)
#include "tst_plotdock.moc"
