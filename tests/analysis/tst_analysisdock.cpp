// The analysis dock on stored scans: its saved view, the scan and gas
// choices, navigation among the analysed scans, reload and Reset.

#include "AnalysisDockFixture.h"

#include "analysis/AnalysisPlot.h"
#include "analysis/AnalysisPlotToolBar.h"
#include "analysis/AnalysisSelectionDialogs.h"
#include "analysis/CompositionTable.h"
#include "analysis/CompvstPlot.h"
#include "foundation/EnumTexts.h"
#include "gaslibrary/MassLibTable.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolTip>
#include <QtTest>

#include <qwt_plot_multi_barchart.h>

// Each test builds its own AnalysisFixture, so the tests share no state and can run in any order.
// A slot ending in _data supplies the rows for the test of the same name. Scan arguments in the
// calls count from 0, while the scan number the plot shows counts from 1.
class TestAnalysisDock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDockAndItsMenu();
    void plotSplitterDrivesTheMenu();
    void viewKeysWritten();
    void viewGasesRestored_data();
    void viewGasesRestored();
    void plotOfAnotherTypeIgnored();
    void unreadableLibraryRestoresTheRest();
    void unsavedDataAndMarkSaved();

    void scanDialog_data();
    void scanDialog();
    void scanDialogShowsItsTitle();
    void selectedScansImported();
    void oneScanFromTheDerivedPlot();
    void navigationWithinTheImportedRange();
    void skippedScanKeepsNavigationOnAnalysedScans();
    void factorChangeImportsAgain();
    void unitChangeClearsAndHints_data();
    void unitChangeClearsAndHints();
    void pressuresShownOnlyFromAFitInTheUnit_data();
    void pressuresShownOnlyFromAFitInTheUnit();

    void gasSelectionKeepsColourAndFactor_data();
    void gasSelectionKeepsColourAndFactor();
    void gasSelectionImportsTheRangeAgain();
    void reloadFromLibrary();
    void resetKeepsTheView();
};

namespace {

// The dock reads its saved view from under this key, so a test gives only the inner object.
QJsonObject viewWith(const QJsonObject &analysis)
{
    return QJsonObject {{QStringLiteral("scanAnalysis"), analysis}};
}

// Text that is not valid JSON yields an empty object, so a typing error in a test's literal
// restores nothing instead of failing here.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Ticks in the gas dialog exactly the named gases and accepts it.
std::function<int(QDialog *)> tickGases(const QStringList &names)
{
    // The names are captured by value because the returned function runs later, when the dock
    // opens its dialog.
    return [names](QDialog *dialog) {
        auto *gases = qobject_cast<GasSelectionDialog *>(dialog);
        // A dialog of another type is cancelled, so the test sees an unchanged selection.
        if (!gases)
            return int(QDialog::Rejected);
        gases->reset();
        MassLibTable *table = gases->libraryTable()->table();
        for (int row = 0; row < table->rowCount(); ++row) {
            // A name the library lacks is passed over without a failure; the test has to compare
            // the resulting gases.
            if (names.contains(table->speciesAt(row)->name))
                table->item(row, MassLibTable::NameColumn)->setCheckState(Qt::Checked);
        }
        return int(QDialog::Accepted);
    };
}

// The composition table's row of a gas.
int tableRow(const CompositionTable *table, const QString &name)
{
    // Compares the name kept in the item's data, not the text shown. The result is -1 for a gas
    // without a row, so callers check it before using it as a row.
    for (int row = 0; row < table->table()->rowCount(); ++row) {
        if (table->table()->item(row, 0)->data(CompositionTable::NameRole).toString() == name)
            return row;
    }
    return -1;
}

// The stacked bars the analysis plot draws.
size_t barCount(const AnalysisDock *dock)
{
    return dock->analysisPlot()->barChart()->dataSize();
}

} // namespace

void TestAnalysisDock::newDockAndItsMenu()
{
    AnalysisFixture f;
    // The fixture turns the tool bar off; the preference has to be set before makeDock for the new
    // dock to start with it.
    f.prefs.plot.showToolBar = true;
    AnalysisDock *dock = f.makeDock();
    QCOMPARE(dock->windowTitle(), QStringLiteral("1 - Analog Analysis"));
    QCOMPARE(dock->allowedAreas(), Qt::RightDockWidgetArea);
    QVERIFY(dock->autoUpdateBox()->isChecked());
    // No instrument: nothing live to follow.
    QVERIFY(!dock->autoUpdateBox()->isEnabled());
    QVERIFY(dock->navPanelAction()->isChecked());
    QVERIFY(dock->viewCfg()->showNavPanel());
    // The dock itself is never shown in this test, so isVisible would be false for every child.
    // isVisibleTo asks whether the child would appear with its parent.
    QVERIFY(!dock->optionsWidget()->isVisibleTo(dock));
    QCOMPARE(dock->logPrefixEdit()->text(), QStringLiteral("Analysis"));
    QCOMPARE(dock->logDirEdit()->text(), f.dir.path());

    QStringList entries;
    // Separators are written as "-", so the comparison covers the grouping and order of the
    // entries as well as their texts.
    for (QAction *action : dock->menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, QStringList({"Undock", "-", "Show Analysis Plot Toolbar", "Show Composition vs. Time Plot", "-",
                                   "Select Gases for Analysis...", "Select Scans..."}));
    dock->setFloating(true);
    // The entry read "Undock" above; its text and tool tip are compared after this call, which is
    // what runs before the menu opens.
    dock->aboutToShowMenu();
    QCOMPARE(dock->dockAction()->text(), QStringLiteral("Dock"));
    QCOMPARE(dock->dockAction()->toolTip(), QStringLiteral("Dock to the main window"));

    // The same call opens and closes the options, hence the opposite checks after each.
    dock->showAdditionalControls();
    QVERIFY(dock->optionsWidget()->isVisibleTo(dock));
    dock->showAdditionalControls();
    QVERIFY(!dock->optionsWidget()->isVisibleTo(dock));
}

void TestAnalysisDock::plotSplitterDrivesTheMenu()
{
    AnalysisFixture f;
    f.prefs.plot.showToolBar = true;
    AnalysisDock *dock = f.makeDock();
    dock->show();
    QSplitter *plots = dock->plotSplitter();
    QCOMPARE(plots->sizes().at(1), 0);

    dock->compPlotAction()->setChecked(true);
    QVERIFY(plots->sizes().at(1) > 0);
    QVERIFY(dock->viewCfg()->showCompositionPlot());

    // The bar plot dragged down to 50 pixels hides the tool bar only.
    const int total = plots->sizes().at(0) + plots->sizes().at(1);
    // setSizes does not emit splitterMoved as a user's drag does, so the test sets the sizes and
    // then calls the slot itself. The 40 pixels lie below the limit at which the tool bar is
    // hidden.
    plots->setSizes({40, total - 40});
    dock->onVSplitterMoved(40, 1);
    QVERIFY(!dock->toolBar()->isVisibleTo(dock));
    // The menu entry stays checked although the bar is hidden: lack of room does not change the
    // user's choice, and the bar returns once there is space.
    QVERIFY(dock->navPanelAction()->isChecked());
    plots->setSizes({total - 100, 100});
    dock->onVSplitterMoved(total - 100, 1);
    QVERIFY(dock->toolBar()->isVisibleTo(dock));
    QVERIFY(dock->compPlotAction()->isChecked());

    // The composition plot dragged to nothing unchecks its entry.
    plots->setSizes({total, 0});
    // Here the drag does count as a choice: both the menu entry and the view configuration must
    // follow it.
    dock->onVSplitterMoved(total, 1);
    QVERIFY(!dock->compPlotAction()->isChecked());
    QVERIFY(!dock->viewCfg()->showCompositionPlot());
}

void TestAnalysisDock::viewKeysWritten()
{
    AnalysisFixture f;
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen"), QStringLiteral("Oxygen")});
    QJsonObject json;
    dock->toJson(json);
    const QJsonObject view = json.value(QStringLiteral("scanAnalysis")).toObject();
    QStringList keys = view.keys();
    keys.sort();
    // The comparison is exact, so a key added to the saved view or dropped from it fails here and
    // the list must be changed with it.
    QCOMPARE(keys, QStringList({"analysisPlot", "compTable", "compvstPlot", "logAutoSave", "logDir", "logFilePrefix",
                                "scanDataAutoUpdate", "showCompositionPlot", "showNavPanel"}));
    // These numbers tell the two plots apart when a view is restored; plotOfAnotherTypeIgnored
    // relies on the same values.
    QCOMPARE(view.value("analysisPlot").toObject().value("rtti").toInt(), 600);
    QCOMPARE(view.value("compvstPlot").toObject().value("rtti").toInt(), 610);
    QVERIFY(view.value("scanDataAutoUpdate").toBool());
    const QJsonArray gases = view.value("compTable").toObject().value("gases").toArray();
    QCOMPARE(gases.size(), 2);
    QCOMPARE(gases.at(1).toObject().value("title").toString(), QStringLiteral("Oxygen"));
}

// The expected 0.9 is oxygen's factor in the test library. A missing factor or -1 leaves it alone,
// while 0 and 2.5 replace it. This differs from the gas dialog, where a saved 0 gives the
// library's factor back.
void TestAnalysisDock::viewGasesRestored_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<double>("oxygenFactor");
    QTest::newRow("gases") << QByteArray(R"({"gases": [{"title": "Nitrogen"}, {"title": "Oxygen"}]})")
                           << QStringList {"Nitrogen", "Oxygen"} << 0.9;
    // The gases are accepted under this key too.
    QTest::newRow("molecules") << QByteArray(R"({"molecules": [{"title": "Oxygen"}]})") << QStringList {"Oxygen"}
                               << 0.9;
    QTest::newRow("factor -1 keeps the library's")
        << QByteArray(R"({"gases": [{"title": "Oxygen", "sensitivityFactor": -1}]})") << QStringList {"Oxygen"}
        << 0.9;
    QTest::newRow("factor 0 replaces it")
        << QByteArray(R"({"gases": [{"title": "Oxygen", "sensitivityFactor": 0}]})") << QStringList {"Oxygen"}
        << 0.0;
    QTest::newRow("saved factor") << QByteArray(R"({"gases": [{"title": "Oxygen", "sensitivityFactor": 2.5}]})")
                                  << QStringList {"Oxygen"} << 2.5;
    // Xenon is not among the test gases. It is left out without a message, and the gas after it is
    // still restored.
    QTest::newRow("gas missing from the library")
        << QByteArray(R"({"gases": [{"title": "Xenon"}, {"title": "Oxygen"}]})") << QStringList {"Oxygen"} << 0.9;
}

void TestAnalysisDock::viewGasesRestored()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, names);
    QFETCH(double, oxygenFactor);
    AnalysisFixture f;
    AnalysisDock *dock = f.makeDock();
    dock->fromJson(viewWith({{"compTable", QJsonDocument::fromJson(table).object()}}));
    QCOMPARE(f.gasNames(), names);
    const MassData *oxygen = dock->analysis()->gasAt(dock->analysis()->indexOfGas(QStringLiteral("Oxygen")));
    QVERIFY(oxygen);
    QCOMPARE(oxygen->senFactor, oxygenFactor);
    QCOMPARE(dock->compositionTable()->table()->rowCount(), names.size());
    QVERIFY(f.boxes.isEmpty());
    // Restoring is not an edit: even a replaced factor or a dropped gas must leave the dock
    // without unsaved data.
    QVERIFY(!dock->hasUnsavedData());
}

void TestAnalysisDock::plotOfAnotherTypeIgnored()
{
    AnalysisFixture f;
    AnalysisDock *dock = f.makeDock();
    // Both parts carry 610. That is the composition plot's number, so its option is applied, but
    // not the analysis plot's 600, so the front view option keeps its 0.
    dock->fromJson(viewWith(parse(R"({"analysisPlot": {"rtti": 610, "frontViewOption": 1},
                                      "compvstPlot": {"rtti": 610, "dataOption": 1}})")));
    QCOMPARE(dock->analysisPlot()->dataFrontViewOption(), 0);
    QCOMPARE(dock->compvstPlot()->dataOption(), 1);
}

void TestAnalysisDock::unreadableLibraryRestoresTheRest()
{
    AnalysisFixture f;
    QFile file(f.libraryPath);
    // The fixture has already written a good library, so the file is spoiled before the dock reads
    // the view.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    AnalysisDock *dock = f.makeDock();
    dock->fromJson(viewWith(parse(R"({"compTable": {"gases": [{"title": "Oxygen"}]},
                                      "showCompositionPlot": true, "showNavPanel": true,
                                      "scanDataAutoUpdate": false, "logFilePrefix": "Run"})")));
    // Exactly one message is expected, even though the rest of the view is restored after the
    // failure.
    QCOMPARE(f.boxes, QStringList {QStringLiteral("Error: Failed to open file '%1'").arg(f.libraryPath)});
    QVERIFY(dock->analysis()->gases().isEmpty());
    QVERIFY(dock->compPlotAction()->isChecked());
    QVERIFY(dock->navPanelAction()->isChecked());
    QVERIFY(!dock->autoUpdateBox()->isChecked());
    QCOMPARE(dock->logPrefixEdit()->text(), QStringLiteral("Run"));
    QVERIFY(dock->plotSplitter()->sizes().at(1) > 0);
    // The saved gas stays for the next save.
    QCOMPARE(dock->viewCfg()->compTableViewCfg()->gases().size(), 1);
}

void TestAnalysisDock::unsavedDataAndMarkSaved()
{
    AnalysisFixture f;
    AnalysisDock *dock = f.makeDock();
    // Restoring an empty view gives the clean starting state the edits below are measured against.
    dock->fromJson(QJsonObject());
    QVERIFY(!dock->hasUnsavedData());
    QVERIFY(!dock->compositionTable()->applyButton()->isEnabled());

    // One edit for each kind of setting. markSaved runs after each of them, so an edit that fails
    // to report a change cannot hide behind an earlier one.
    const QList<std::function<void()>> edits {
        [dock] { dock->compPlotAction()->setChecked(true); },
        [dock] { dock->autoUpdateBox()->setChecked(false); },
        [dock] { dock->analysisPlot()->setLogScale(!dock->analysisPlot()->isLogScale()); },
        [dock] { dock->compvstPlot()->setDataOption(CompvstPlot::PartialPressure); },
    };
    for (qsizetype i = 0; i < edits.size(); ++i) {
        edits.at(i)();
        // The printed index tells which edit of the list went unnoticed.
        QVERIFY2(dock->hasUnsavedData(), qPrintable(QString::number(i)));
        dock->markSaved();
        QVERIFY(!dock->hasUnsavedData());
    }
    // Setting what is already there is no change.
    dock->compPlotAction()->setChecked(true);
    QVERIFY(!dock->hasUnsavedData());
}

// The numbers are those of the dialog, counted from 1. Entering 7 and 3 gives 3 to 7, and without
// scans the range is 0 to 0 although the boxes still hold 1.
void TestAnalysisDock::scanDialog_data()
{
    QTest::addColumn<int>("scans");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("range") << 9 << 3 << 5 << 3 << 5;
    QTest::newRow("swapped") << 9 << 7 << 3 << 3 << 7;
    QTest::newRow("no scans") << 0 << 1 << 1 << 0 << 0;
}

void TestAnalysisDock::scanDialog()
{
    QFETCH(int, scans);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, first);
    QFETCH(int, last);
    AnalysisFixture f;
    f.storeScans(scans);
    ScanSelectionDialog dialog(f.step);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Analog Scan for Analysis"));
    QCOMPARE(dialog.countLabel()->text(), QStringLiteral("Available scans: %1").arg(scans));
    // The end box starts at the last scan but not below 1, so with no scans it shows 1 and only
    // the disabled OK button keeps the range from being used.
    QCOMPARE(dialog.toBox()->value(), qMax(scans, 1));
    QCOMPARE(dialog.okButton()->isEnabled(), scans > 0);
    dialog.fromBox()->setValue(from);
    dialog.toBox()->setValue(to);
    QCOMPARE(dialog.selectedRange(), qMakePair(first, last));
}

// A desktop shows the dialog's whole title: the dialog is as wide as the
// title's bold text beside the window's icon and its minimize, maximize and
// close buttons, with the room desktops leave at both ends of a title, each
// of these a title bar's height wide (a desktop's own bar may be larger
// than the style's).
void TestAnalysisDock::scanDialogShowsItsTitle()
{
    AnalysisFixture f;
    f.storeScans(2);
    ScanSelectionDialog dialog(f.step);
    dialog.show();
    // The window frame is part of frameGeometry only once the window system has shown the dialog,
    // so the width is read after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QFont bold = dialog.font();
    bold.setBold(true);
    const int barHeight = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    // Six bar heights: one for the icon, three for the buttons and two for the ends. With a bar 24
    // pixels high the text gets 144 pixels added.
    const int needed = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 6 * barHeight;
    QVERIFY2(dialog.frameGeometry().width() >= needed,
             qPrintable(QStringLiteral("\"%1\" needs a %2 px wide window, has %3")
                            .arg(dialog.windowTitle())
                            .arg(needed)
                            .arg(dialog.frameGeometry().width())));
}

void TestAnalysisDock::selectedScansImported()
{
    AnalysisFixture f;
    f.storeScans(6);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen"), QStringLiteral("Oxygen")});
    // Stands in for the user: scans 3 to 5 in the dialog are indexes 2 to 4 in the dock.
    f.dialogAnswer = [](QDialog *dialog) {
        auto *scans = qobject_cast<ScanSelectionDialog *>(dialog);
        scans->fromBox()->setValue(3);
        scans->toBox()->setValue(5);
        return int(QDialog::Accepted);
    };
    dock->selectScanDataRange();
    QCOMPARE(dock->analysedScans(), QList<int>({2, 3, 4}));
    QCOMPARE(dock->firstImportedScan(), 2);
    // The last scan imported is the one shown: index 4, displayed as 5.
    QCOMPARE(dock->analysisPlot()->scanNumber(), 5);
    // The series is in seconds: the scans were stored at 2000, 3000 and 4000 ms.
    QCOMPARE(dock->analysis()->times(), QList<double>({2.0, 3.0, 4.0}));
    // Oxygen's share grows scan by scan.
    const QList<double> oxygen = dock->analysis()->series().at(1)->percentages;
    QVERIFY(oxygen.at(0) < oxygen.at(1) && oxygen.at(1) < oxygen.at(2));
    QVERIFY(dock->toolBar()->navigation()->isEnabled());

    // A cancelled dialog changes nothing.
    f.dialogAnswer = [](QDialog *) { return int(QDialog::Rejected); };
    // The range of the earlier import has to survive, not just the number of scans.
    dock->selectScanDataRange();
    QCOMPARE(dock->analysedScans(), QList<int>({2, 3, 4}));
}

void TestAnalysisDock::oneScanFromTheDerivedPlot()
{
    AnalysisFixture f;
    f.storeScans(9);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen")});
    // Emits the step's signal as a plot would. With -1 as the second argument only scan 7 is
    // taken, shown as number 8.
    Q_EMIT f.step->analysisScansSelected(7, -1);
    QCOMPARE(dock->analysedScans(), QList<int> {7});
    QCOMPARE(dock->currentScan(), 7);
    QCOMPARE(dock->analysisPlot()->scanNumber(), 8);
}

void TestAnalysisDock::navigationWithinTheImportedRange()
{
    AnalysisFixture f;
    f.storeScans(8);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen"), QStringLiteral("Oxygen")});
    // Both ends are included, so indexes 2 to 4 are shown as 3 to 5.
    dock->importScans(2, 4);
    QCOMPARE(dock->analysisPlot()->scanNumber(), 5);

    struct Move
    {
        std::function<void()> move;
        int shown;
    };
    // The moves run in order, each from where the last one ended. Going forward from 5 stays at 5,
    // back 5 from 4 stops at 3, and forward 10 stops at 5. A jump takes a scan index (2 is shown
    // as 3), while the composition plot's sample 2 is the third analysed scan, shown as 5.
    const QList<Move> moves {
        {[dock] { dock->onNavForward(1); }, 5},   {[dock] { dock->onNavBackward(1); }, 4},
        {[dock] { dock->onNavBackward(5); }, 3},  {[dock] { dock->onNavForward(10); }, 5},
        {[dock] { dock->onNavJumpedTo(2); }, 3},  {[dock] { dock->toolBar()->moveBy(1); }, 4},
        {[dock] { Q_EMIT dock->compvstPlot()->sampleSelected(2); }, 5},
    };
    for (const Move &m : moves) {
        m.move();
        QCOMPARE(dock->analysisPlot()->scanNumber(), m.shown);
        QCOMPARE(dock->currentScan(), m.shown - 1);
    }
    // The series is not extended by looking at its scans.
    QCOMPARE(dock->analysis()->times().size(), 3);

    // A step past the end stops at the range's edge, but a jump to a scan outside it is refused
    // with a message and the current scan stays.
    dock->onNavJumpedTo(9);
    QCOMPARE(f.boxes, QStringList {QStringLiteral("Error: Scan 10 was not imported for analysis")});
    QCOMPARE(dock->analysisPlot()->scanNumber(), 5);
}

void TestAnalysisDock::skippedScanKeepsNavigationOnAnalysedScans()
{
    AnalysisFixture f;
    f.storeScans(2);
    f.step->appendStoredScan(SpectrumScan()); // a scan without values
    f.storeScans(2);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen")});
    // The range reaches past the last scan, index 4. The end is cut off there and the empty scan
    // at index 2 is left out.
    dock->importScans(0, 6);
    QCOMPARE(dock->analysedScans(), QList<int>({0, 1, 3, 4}));
    QCOMPARE(dock->analysisPlot()->scanNumber(), 5);

    // A sample is a position in the list of analysed scans: position 2 is scan 3, because scan 2
    // was skipped.
    Q_EMIT dock->compvstPlot()->sampleSelected(2);
    QCOMPARE(dock->currentScan(), 3);
    // Going back one moves along the same list, from scan 3 to scan 1.
    dock->onNavBackward(1);
    QCOMPARE(dock->currentScan(), 1);
    // Scan 2 lies inside the range but was not analysed, so the jump brings one message and
    // changes nothing.
    dock->onNavJumpedTo(2);
    QCOMPARE(f.boxes.size(), 1);
    QCOMPARE(dock->currentScan(), 1);

    // Importing again takes the same scans.
    dock->reimportScans();
    QCOMPARE(dock->analysedScans(), QList<int>({0, 1, 3, 4}));
}

void TestAnalysisDock::factorChangeImportsAgain()
{
    AnalysisFixture f;
    f.storeScans(3);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen"), QStringLiteral("Oxygen")});
    dock->importScans(0, 2);
    const QList<double> before = dock->analysis()->series().at(0)->partialPressures;

    // Changes nitrogen's factor from the library's 1.0 directly in the analysis, then emits the
    // signal with which the table announces such an edit.
    dock->analysis()->gasAt(0)->senFactor = 2.0;
    Q_EMIT dock->compositionTable()->sensitivityFactorsChanged();

    const QList<double> after = dock->analysis()->series().at(0)->partialPressures;
    QCOMPARE(after.size(), 3);
    // The partial pressure is inversely proportional to the factor, so doubling the factor halves
    // it in each of the three scans.
    for (int i = 0; i < 3; ++i)
        QVERIFY(qFuzzyCompare(after.at(i) * 2.0, before.at(i)));
    // The new factor must reach the view configuration too, or saving the view would lose it.
    QCOMPARE(dock->viewCfg()->compTableViewCfg()->gases().at(0).sensitivityFactor, 2.0);
}

void TestAnalysisDock::unitChangeClearsAndHints_data()
{
    QTest::addColumn<bool>("analysed");
    QTest::newRow("after an analysis") << true;
    QTest::newRow("nothing analysed") << false;
}

void TestAnalysisDock::unitChangeClearsAndHints()
{
    QFETCH(bool, analysed);
    AnalysisFixture f;
    f.storeScans(3);
    AnalysisDock *dock = f.makeDock();
    dock->show();
    f.analyse({QStringLiteral("Nitrogen")});
    if (analysed)
        dock->importScans(0, 2);
    QElapsedTimer clock;
    // Started before the unit change, so the measured time cannot come out shorter than the real
    // delay of the hint.
    clock.start();
    // Picks a unit other than the current one, so that there is a change to react to.
    f.step->setDataUnit(f.step->dataUnit() == 3 ? 0 : 3);
    QVERIFY(dock->analysis()->times().isEmpty());
    QCOMPARE(dock->firstImportedScan(), -1);
    QCOMPARE(dock->analysisPlot()->scanNumber(), -1);
    const QString hint = QStringLiteral("Data unit has been changed. Please re-import the scan data for analysis.");
    if (analysed) {
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text().contains(hint), 10000);
        // The results are cleared at once, but the hint must come no sooner than a second later.
        QVERIFY(clock.elapsed() >= 1000);
    } else {
        // Waits past the second after which the hint would have appeared; checking at once would
        // prove nothing.
        QTest::qWait(1500);
        QVERIFY(!QToolTip::text().contains(hint));
    }
}

void TestAnalysisDock::pressuresShownOnlyFromAFitInTheUnit_data()
{
    QTest::addColumn<bool>("fittedBefore");
    QTest::addColumn<int>("newUnit");
    // -1 leaves the unit as it is, so this row checks that choosing gases alone shows no
    // pressures.
    QTest::newRow("gases chosen, nothing fitted") << false << -1;
    QTest::newRow("nothing fitted, then mbar") << false << 3;
    QTest::newRow("fitted in Torr, then mbar") << true << 3;
    QTest::newRow("fitted in Torr, then Pa") << true << 5;
}

// A partial pressure and its bars are shown only from a fit of a spectrum in
// the unit the plot's axis names; between a unit change and the next fit
// the cells are empty and the plot draws no bars.
void TestAnalysisDock::pressuresShownOnlyFromAFitInTheUnit()
{
    QFETCH(bool, fittedBefore);
    QFETCH(int, newUnit);
    AnalysisFixture f;
    f.storeScans(3);
    QCOMPARE(f.step->dataUnit(), 0);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen"), QStringLiteral("Oxygen")});
    CompositionTable *table = dock->compositionTable();
    const int nitrogen = tableRow(table, QStringLiteral("Nitrogen"));
    QVERIFY(nitrogen >= 0);
    // Joins the texts of columns 2 and 3, so two empty cells give just "|" and one comparison
    // covers both.
    const auto nitrogenCells = [table, nitrogen] {
        return table->table()->item(nitrogen, 2)->text() + QLatin1Char('|')
            + table->table()->item(nitrogen, 3)->text();
    };
    const QString empty = QStringLiteral("|");

    // Keeps the pressure fitted before the change, against which the fit in the new unit is
    // compared at the end.
    double fittedInTorr = 0.0;
    if (fittedBefore) {
        dock->importScans(0, 2);
        QVERIFY(barCount(dock) > 0);
        QVERIFY(nitrogenCells() != empty);
        fittedInTorr
            = dock->analysis()->gasAt(dock->analysis()->indexOfGas("Nitrogen"))->partialPressure;
        // Its fragments, open beside the table.
        Q_EMIT table->table()->cellDoubleClicked(nitrogen, 0);
        QVERIFY(table->fragmentsDialog());
    }
    // Converts from unit 0, the step's unit at the start, to the new one; 1 where the unit stays.
    const double factor = newUnit < 0 ? 1.0 : ScanDataManager::conversionFactor(newUnit, 0, 1.0);
    if (newUnit >= 0) {
        // As the scan data manager converts a step.
        f.step->rescale(factor, factor);
        // Follows the rescaling, so the values already match the new unit when the dock hears of
        // the change.
        f.step->setDataUnit(newUnit);
    }
    // Holds for every row: either nothing was fitted yet, or the unit change has discarded the
    // fit.
    QCOMPARE(nitrogenCells(), empty);
    QCOMPARE(barCount(dock), size_t(0));
    QVERIFY(!table->fragmentsDialog());
    const QString axis = dock->analysisPlot()->axisTitle(QwtPlot::yLeft).text();
    QVERIFY2(axis.contains(pressureUnitNames.value(f.step->dataUnit())), qPrintable(axis));

    // Fitted again: in the unit of the axis.
    dock->importScans(0, 2);
    QVERIFY(barCount(dock) > 0);
    QVERIFY(nitrogenCells() != empty);
    if (fittedBefore) {
        const double refitted
            = dock->analysis()->gasAt(dock->analysis()->indexOfGas("Nitrogen"))->partialPressure;
        // The converted spectrum must give the converted pressure, within 1 percent. A fit that
        // mixed the units would be off by the whole conversion factor.
        QVERIFY2(qAbs(refitted - fittedInTorr * factor) <= 0.01 * fittedInTorr * factor,
                 qPrintable(QStringLiteral("%1 against %2 Torr").arg(refitted).arg(fittedInTorr)));
    }
}

// The library's factor for nitrogen is 1.0. Choosing gases keeps only a saved factor above 0; both
// 0 and -1 fall back to the library.
void TestAnalysisDock::gasSelectionKeepsColourAndFactor_data()
{
    QTest::addColumn<double>("savedFactor");
    QTest::addColumn<double>("factor");
    QTest::newRow("factor above 0 kept") << 2.0 << 2.0;
    QTest::newRow("factor 0 gives the library's") << 0.0 << 1.0;
    QTest::newRow("no factor saved") << -1.0 << 1.0;
}

void TestAnalysisDock::gasSelectionKeepsColourAndFactor()
{
    QFETCH(double, savedFactor);
    QFETCH(double, factor);
    AnalysisFixture f;
    AnalysisDock *dock = f.makeDock();
    const QColor kept(0x12, 0x34, 0x56);
    // The saved view gives nitrogen a colour and a factor of its own. Oxygen has neither and is
    // dropped by the selection below.
    QJsonObject nitrogen {{"title", "Nitrogen"}, {"sensitivityFactor", savedFactor}};
    KvbQtPlot::CurveAttributes attrs;
    attrs.lineColor = kept;
    attrs.toJson(nitrogen);
    dock->fromJson(viewWith({{"compTable", QJsonObject {{"gases", QJsonArray {nitrogen, QJsonObject {{"title", "Oxygen"}}}}}}}));
    // Calls the slot by its name; invokeMethod returns false if no slot fits the name and
    // arguments, hence the check.
    QVERIFY(QMetaObject::invokeMethod(dock->compositionTable(), "showFragmentsDialog", Q_ARG(int, 0), Q_ARG(int, 0)));
    QVERIFY(dock->compositionTable()->fragmentsDialog());

    f.dialogAnswer = tickGases({QStringLiteral("Nitrogen"), QStringLiteral("Water")});
    dock->selectGases();

    // The dialog belonged to a row of the old selection, so it must be closed even though nitrogen
    // itself stays.
    QVERIFY(!dock->compositionTable()->fragmentsDialog());
    // In the dialog's row order, by molecular weight.
    QCOMPARE(f.gasNames(), QStringList({"Water", "Nitrogen"}));
    // Nitrogen, at weight 28, now follows water at 18, so the colour and factor have to move with
    // the gas and not with its row.
    const MassData *gas = dock->analysis()->gasAt(1);
    QCOMPARE(gas->color, kept);
    QCOMPARE(gas->senFactor, factor);
    QVERIFY(dock->analysis()->gasAt(0)->color != kept);
    // The view configuration must list the new selection in the same order, since it is what gets
    // saved.
    const QList<GasViewCfg> saved = dock->viewCfg()->compTableViewCfg()->gases();
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).title, QStringLiteral("Water"));
    QCOMPARE(saved.at(1).title, QStringLiteral("Nitrogen"));
    QCOMPARE(dock->compvstPlot()->curves().size(), 2);
}

void TestAnalysisDock::gasSelectionImportsTheRangeAgain()
{
    AnalysisFixture f;
    f.storeScans(10);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen")});
    dock->importScans(0, 9);
    f.dialogAnswer = tickGases({QStringLiteral("Nitrogen"), QStringLiteral("Oxygen")});
    dock->selectGases();
    // Ten and not twenty: the second import replaces the series. Oxygen also gets a value for
    // every scan, although it was added after the first import.
    QCOMPARE(dock->analysis()->times().size(), 10);
    QCOMPARE(dock->analysis()->series().size(), 2);
    QCOMPARE(dock->analysis()->series().at(1)->percentages.size(), 10);
    QCOMPARE(dock->analysisPlot()->scanNumber(), 10);
}

void TestAnalysisDock::reloadFromLibrary()
{
    AnalysisFixture f;
    AnalysisDock *dock = f.makeDock();
    const QColor kept(0x12, 0x34, 0x56);
    QJsonObject nitrogen {{"title", "Nitrogen"}, {"sensitivityFactor", 2.0}};
    KvbQtPlot::CurveAttributes attrs;
    attrs.lineColor = kept;
    attrs.toJson(nitrogen);
    dock->fromJson(viewWith({{"compTable", QJsonObject {{"gases", QJsonArray {nitrogen, QJsonObject {{"title", "Oxygen"}},
                                                                              QJsonObject {{"title", "Argon"}}}}}}}));
    QCOMPARE(f.gasNames(), QStringList({"Nitrogen", "Oxygen", "Argon"}));

    // Cancel keeps everything.
    f.confirmAnswer = false;
    QList<TestGas> gases = testGases();
    gases.removeLast(); // Argon leaves the library
    // 1.7 differs from both the old library's 1.0 and the view's 2.0, so the result shows which
    // source was used.
    gases[0].senFactor = 1.7;
    f.writeLibrary(gases);
    // The question is answered with Cancel, so the changed file must not touch the gases yet.
    dock->reloadGases();
    QCOMPARE(f.gasNames().size(), 3);

    f.confirmAnswer = true;
    dock->reloadGases();
    QCOMPARE(f.boxes.last(), QStringLiteral("Reload from Gas Library: Reload will discard changes to sensitivity "
                                            "factors. Do you want to continue?"));
    // Argon is dropped because the library no longer has it; the others keep their order.
    QCOMPARE(f.gasNames(), QStringList({"Nitrogen", "Oxygen"}));
    // The colour belongs to the view and survives the reload, while the factor is taken from the
    // library.
    QCOMPARE(dock->analysis()->gasAt(0)->color, kept);
    QCOMPARE(dock->analysis()->gasAt(0)->senFactor, 1.7);
    const QList<GasViewCfg> saved = dock->viewCfg()->compTableViewCfg()->gases();
    QCOMPARE(saved.size(), 2);
    // -1 stands for the library's factor, so the view stops carrying the old 2.0 and would not
    // bring it back when restored.
    QCOMPARE(saved.at(0).sensitivityFactor, -1.0);
    QCOMPARE(saved.at(0).curveAttrs.lineColor, kept);
    QJsonObject json;
    dock->toJson(json);
    // Searches the whole saved text, so the name must not remain in another part of the view
    // either.
    QVERIFY(!QJsonDocument(json).toJson().contains("Argon"));
}

void TestAnalysisDock::resetKeepsTheView()
{
    AnalysisFixture f;
    f.storeScans(3);
    AnalysisDock *dock = f.makeDock();
    f.analyse({QStringLiteral("Nitrogen"), QStringLiteral("Oxygen")});
    dock->importScans(0, 2);
    // Clears the gases and results being worked on, but not the saved selection.
    dock->resetInput();
    QVERIFY(dock->analysis()->gases().isEmpty());
    QVERIFY(dock->analysis()->times().isEmpty());
    QCOMPARE(dock->compositionTable()->table()->rowCount(), 0);
    QCOMPARE(dock->analysisPlot()->scanNumber(), -1);
    QJsonObject json;
    dock->toJson(json);
    const QJsonArray saved
        = json.value("scanAnalysis").toObject().value("compTable").toObject().value("gases").toArray();
    // A view saved after Reset still holds both gases, so restoring it brings them back.
    QCOMPARE(saved.size(), 2);
}

// Supplies the main function with the application object the widgets need. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAnalysisDock)
#include "tst_analysisdock.moc"
