// The analysis dock through the whole main window against the simulator
// program: an analog run of 1 to 50 AMU analysed live for five air gases
// with the log saved, navigation after the run, and the saved run opened
// again with its analysis.
// With VAPOMON_TEST_KEEP naming a folder, a picture of the dock is kept there.
#include "analysis/AnalysisDock.h"
#include "analysis/AnalysisManager.h"
#include "analysis/AnalysisPlot.h"
#include "analysis/AnalysisPlotToolBar.h"
#include "analysis/AnalysisSelectionDialogs.h"
#include "common/AnalysisGasChoice.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowConnect.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "common/TextFiles.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/ProgressDialog.h"
#include "gaslibrary/MassLibTable.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include "foundation/Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Runs one long scenario through the main window: a spectrum step is set up, the analysis dock is
// shown and given gases and a log folder, and a run started from the side bar feeds it. The dock's
// state is sampled at each cycle's end, then its results, log file and navigation are checked.
// Last, the window is closed and the run's data file is loaded into a second window. The steps
// build on each other, so their order matters.
class TestAnalysisDockEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void analogRunAnalysedLive();
};

// Qt Test calls this after the test function, even when a failed check has returned early from it,
// so the dialog runner is emptied on that path too.
void TestAnalysisDockEndToEnd::cleanup()
{
    Prompts::setDialogRunner({});
    if (QTest::currentTestFailed())
        printRecentMessages();
}

void TestAnalysisDockEndToEnd::analogRunAnalysedLive()
{
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH));
    UnexpectedBoxes boxes;
    QTemporaryDir logDir;

    openWindowOnEcholab(endToEnd);
    // A failed check inside the helper returns only from the helper, so the failure has to be
    // asked for here before the window is used.
    if (QTest::currentTestFailed())
        return;
    MainWindow *window = endToEnd.window();
    // The step is changed only once the progress dialog has finished and no instrument commands
    // are pending.
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressDialog()->isRunning(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window->deviceProxy()->pendingRgaCommandCount() <= 0, 20000);

    // The default step made 1 to 50 AMU at 100 AMU/s, three cycles without pause.
    ConfigurationManager *manager = window->configurationManager();
    ScanDataManager *data = window->scanDataManager();
    auto *range = qobject_cast<MassRangeCfg *>(manager->cfgs().value(0));
    QVERIFY(range);
    range->setStopMass(50);
    range->setScanRate(100.0);
    QSignalSpy updated(data, &ScanDataManager::stepUpdated);
    manager->notifyCfgUpdated(0);
    // wait() counts only signals that arrive after it is called, so this relies on stepUpdated
    // coming through the event loop and not from inside notifyCfgUpdated().
    QVERIFY(updated.wait(10000));
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(true);
    // The later counts follow from this number: three samples in the run, scans 0 to 2, and three
    // log rows.
    manager->schedule()->t_setNCycles(3);
    auto *step = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(step);
    QCOMPARE(step->stopMass(), 50.0);

    // With no docks, value(0) gives a null pointer, so the check below fails instead of the test
    // crashing.
    auto *dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data());
    QVERIFY(dock);
    QAction *show = dock->analysisAction();
    QVERIFY(show);
    QCOMPARE(show->text(), QStringLiteral("Show Scan Analysis"));
    show->setChecked(true);
    AnalysisDock *analysis = dock->analysisDockWidget();
    QVERIFY(analysis);
    QTRY_VERIFY_WITH_TIMEOUT(analysis->isVisible(), 10000);
    QVERIFY(analysis->autoUpdateBox()->isEnabled());
    QVERIFY(analysis->autoUpdateBox()->isChecked());

    const QStringList formulas {"N2", "O2", "H2O", "Ar", "CO2"};
    chooseAnalysisGases(analysis, formulas);
    QCOMPARE(analysis->analysis()->gases().size(), 5);
    // The names are kept to compare with the gases of the reopened run.
    QStringList gasNames;
    for (const MassData &gas : analysis->analysis()->gases())
        gasNames << gas.name;

    analysis->logDirEdit()->setText(logDir.path());
    // setText() does not emit editingFinished, so it is emitted by hand, before auto save is
    // ticked.
    Q_EMIT analysis->logDirEdit()->editingFinished();
    analysis->logAutoSaveBox()->setChecked(true);

    // Each cycle's end sees the run's state of the dock.
    QStringList inRun;
    connect(data, &ScanDataManager::cycleEnded, analysis, [&inRun, analysis] {
        // The two flags are written as 1 or 0, so "1 0" means that the live indicator is visible
        // and scans cannot be selected.
        inRun << QStringLiteral("%1 %2").arg(analysis->liveIndicator()->isVisible()).arg(
            analysis->selectScansButton()->isEnabled());
    });
    // The spy exists before the click, so the end of the run cannot be missed.
    QSignalSpy runEnded(manager, &ConfigurationManager::runEnded);
    namedButton(window->sideBar(), "run")->click();
    QTRY_COMPARE_WITH_TIMEOUT(runEnded.size(), 1, 240000);

    QCOMPARE(inRun, QStringList({"1 0", "1 0", "1 0"}));
    QVERIFY(!analysis->liveIndicator()->isVisible());
    QCOMPARE(analysis->analysis()->times().size(), 3);
    QCOMPARE(analysis->analysedScans(), QList<int>({0, 1, 2}));
    // Analysed scans count from 0 but the plot's scan number counts from 1, so the last scan, 2,
    // is shown as 3.
    QCOMPARE(analysis->analysisPlot()->scanNumber(), 3);
    const QStringList files = QDir(logDir.path()).entryList({QStringLiteral("Analysis-*.txt")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QStringList lines = readTextLines(QDir(logDir.path()).filePath(files.first()));
    const QString id = window->deviceProxy()->rgaId();
    QVERIFY(lines.contains(QStringLiteral("RGA ID, %1").arg(id)));
    QVERIFY(lines.contains(QStringLiteral("Start Mass, 1, AMU")));
    QVERIFY(lines.contains(QStringLiteral("Stop Mass, 50, AMU")));
    int rows = 0;
    for (const QString &line : lines) {
        // A data row starts with a number and a comma and has seven fields, two leading ones and
        // one for each of the five gases. Header lines such as "Start Mass, 1, AMU" start with a
        // letter and are not counted.
        if (QRegularExpression(QStringLiteral("^\\s*\\d+,")).match(line).hasMatch()
            && line.split(QLatin1Char(',')).size() == 2 + 5)
            ++rows;
    }
    QCOMPARE(rows, 3);
    QVERIFY(lines.last().trimmed().startsWith(QStringLiteral("3,")));

    // Navigation after the run, one turn of the event loop after its end.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isRunning(), 10000);
    analysis->navPanelAction()->setChecked(true);
    AnalysisPlotToolBar *bar = analysis->toolBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->navigation()->isEnabled(), 10000);
    bar->skipField()->setText(QStringLiteral("1"));
    QList<int> shown;
    // Starting at scan 3 with a skip of 1, the left steps give 2, 1 and 1 again, because
    // navigation stops at the first scan. The right step then gives 2.
    for (int i = 0; i < 3; ++i) {
        bar->onLeftClicked();
        shown << analysis->analysisPlot()->scanNumber();
    }
    bar->onRightClicked();
    shown << analysis->analysisPlot()->scanNumber();
    QCOMPARE(shown, QList<int>({2, 1, 1, 2}));

    const QString keep = qEnvironmentVariable("VAPOMON_TEST_KEEP");
    if (!keep.isEmpty()) {
        // The dock is floated so that it can take its own size, and the wait lets it redraw before
        // the grab. It is docked again afterwards, so the remaining steps see it as before.
        analysis->setFloating(true);
        analysis->resize(1100, 650);
        analysis->compPlotAction()->setChecked(true);
        QTest::qWait(500);
        QVERIFY(analysis->grab().save(QDir(keep).filePath(QStringLiteral("analysis-dock.png"))));
        analysis->setFloating(false);
    }

    // The saved run opens again with the dock and its gases.
    const QString path = window->fileManager()->currentDataFileName();
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    endToEnd.closeWindow();
    // The result is held in a named variable so that it lives on while the second window is made.
    const auto startUpDialogCloser = closeStartUpConnectDialog();
    std::unique_ptr<MainWindow> reopened = makeMainWindow();
    QCOMPARE(reopened->loadDataFile(path), 0);
    auto *again = qobject_cast<PlotDock *>(reopened->dockManager()->docks().value(0).data());
    QVERIFY(again);
    // Nothing here ticks the analysis action of the new window, so the dock can only come from
    // loading the file.
    QTRY_VERIFY_WITH_TIMEOUT(again->analysisDockWidget(), 10000);
    QStringList reopenedNames;
    for (const MassData &gas : again->analysisDockWidget()->analysis()->gases())
        reopenedNames << gas.name;
    QCOMPARE(reopenedNames, gasNames);
    QVERIFY(again->analysisAction()->isChecked());

    // The collector was made before the first window, so it spans both windows, and the texts it
    // holds become the failure message.
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QStringLiteral(" | "))));
    // The window is destroyed before the earlier message handler returns, so messages from its
    // teardown still go through the quiet one.
    reopened.reset();
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestAnalysisDockEndToEnd)
#include "tst_analysisdockendtoend.moc"
