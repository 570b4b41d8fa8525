// The analysis dock during a run of the simulator program: each pass of its
// own step adds a point while auto update is on, navigation waits for the
// run's end, and a gas choice in the run starts a new series.

#include "AnalysisDockFixture.h"

#include "analysis/AnalysisPlot.h"
#include "analysis/AnalysisPlotToolBar.h"
#include "analysis/AnalysisSelectionDialogs.h"
#include "gaslibrary/MassLibTable.h"

#include "common/EcholabRun.h"
#include "common/EcholabSession.h"

#include "analysis/CompositionTable.h"
#include "common/TextFiles.h"
#include "instrument/RgaParams.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

class TestAnalysisLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesOfTheRun();
    void logThatCannotBeginStops();
};

void TestAnalysisLive::passesOfTheRun()
{
    START_ECHOLAB_OR_SKIP(echolab);
    EcholabSession session;
    QVERIFY(session.connected());
    AnalysisFixture f;
    setRunSteps(*session.manager, {spectrumStepCfg(1, 1, 50, 10), spectrumStepCfg(2, 1, 50, 1)}, 4);
    ScanDataManager data(&session.proxy, session.manager.get(), &f.prefs);
    data.onCfgsUpdated();
    auto *analog = qobject_cast<SpectrumStepData *>(data.stepData(0));
    auto *histogram = qobject_cast<SpectrumStepData *>(data.stepData(1));
    QVERIFY(analog && histogram);

    // Auto update on with two gases, a later choice of three in the run.
    AnalysisDock chosen(&data, analog);
    chosen.fromJson(QJsonObject {{"scanAnalysis", QJsonObject {{"compTable", QJsonObject {{"gases", QJsonArray {
        QJsonObject {{"title", "Nitrogen"}}, QJsonObject {{"title", "Oxygen"}}}}}}}}});
    // Auto update on with one gas all along.
    AnalysisDock steady(&data, analog);
    steady.fromJson(QJsonObject {{"scanAnalysis", QJsonObject {{"compTable", QJsonObject {{"gases", QJsonArray {
        QJsonObject {{"title", "Nitrogen"}}}}}}}}});
    // Auto update off.
    AnalysisDock off(&data, analog);
    off.fromJson(QJsonObject {{"scanAnalysis", QJsonObject {{"scanDataAutoUpdate", false},
                                                            {"compTable", QJsonObject {{"gases", QJsonArray {
                                                                QJsonObject {{"title", "Nitrogen"}}}}}}}}});
    // The histogram step's dock without gases.
    AnalysisDock empty(&data, histogram);
    QVERIFY(!off.autoUpdateBox()->isChecked());
    // The chosen dock logs each pass, with the instrument's header.
    f.host.params = session.proxy.rgaParams();
    chosen.logAutoSaveBox()->setChecked(true);

    QList<bool> navigationInRun;
    QList<bool> selectEnabledInRun;
    QList<bool> indicatorInRun;
    int cycles = 0;
    connect(&data, &ScanDataManager::cycleEnded, &chosen, [&] {
        ++cycles;
        navigationInRun << steady.toolBar()->navigation()->isEnabled();
        selectEnabledInRun << steady.selectScansButton()->isEnabled();
        indicatorInRun << steady.liveIndicator()->isVisibleTo(&steady) << off.liveIndicator()->isVisibleTo(&off);
        if (cycles == 2) {
            f.dialogAnswer = [](QDialog *dialog) {
                auto *gases = qobject_cast<GasSelectionDialog *>(dialog);
                MassLibTable *table = gases->libraryTable()->table();
                for (int row = 0; row < table->rowCount(); ++row) {
                    if (table->speciesAt(row)->name != QStringLiteral("Water"))
                        table->item(row, MassLibTable::NameColumn)->setCheckState(Qt::Checked);
                }
                return int(QDialog::Accepted);
            };
            chosen.selectGases();
        } else if (cycles == 3) {
            chosen.analysis()->gasAt(0)->senFactor = 3.0;
            Q_EMIT chosen.compositionTable()->sensitivityFactorsChanged();
        }
    });
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    session.manager->run();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 240000);
    QCOMPARE(analog->cycleCount(), 4);

    QCOMPARE(steady.analysedScans(), QList<int>({0, 1, 2, 3}));
    QCOMPARE(steady.firstImportedScan(), 0);
    QCOMPARE(steady.analysis()->times().size(), 4);
    QCOMPARE(steady.analysisPlot()->scanNumber(), 4);
    QCOMPARE(navigationInRun, QList<bool>({false, false, false, false}));
    QCOMPARE(selectEnabledInRun, QList<bool>({false, false, false, false}));
    QVERIFY(steady.selectScansButton()->isEnabled());
    QCOMPARE(indicatorInRun, QList<bool>({true, false, true, false, true, false, true, false}));
    QVERIFY(!steady.liveIndicator()->isVisibleTo(&steady));
    QTRY_VERIFY_WITH_TIMEOUT(steady.toolBar()->navigation()->isEnabled(), 10000);

    // The choice after the second cycle: the series restarted with the third.
    QCOMPARE(chosen.analysis()->gases().size(), 3);
    QCOMPARE(chosen.analysedScans(), QList<int>({2, 3}));
    QCOMPARE(chosen.firstImportedScan(), 2);
    QCOMPARE(chosen.analysis()->series().at(2)->percentages.size(), 2);

    // One file from the run's start: a new table and column header after
    // the gas choice and after the factor change, a row per pass.
    const QStringList files = QDir(f.dir.path()).entryList({QStringLiteral("Analysis-*.txt")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QStringList lines = readTextLines(QDir(f.dir.path()).filePath(files.first()));
    QVERIFY(lines.contains(QStringLiteral("SCAN ANALYSIS")));
    QVERIFY(lines.contains(QStringLiteral("RGA ID, %1").arg(session.proxy.rgaParams()->id())));
    QStringList shape;
    for (const QString &line : lines) {
        const QString first = line.left(25).trimmed();
        if (first == QStringLiteral("Chemical Name,"))
            shape << QStringLiteral("table");
        else if (first == QStringLiteral("Scan#,"))
            shape << QStringLiteral("columns %1").arg(line.count(QStringLiteral("(%)")));
        else if (QRegularExpression(QStringLiteral("^\\d+,$")).match(first).hasMatch())
            shape << QStringLiteral("row ") + first;
    }
    QCOMPARE(shape, QStringList({"table", "columns 2", "row 1,", "row 2,", "table", "columns 3", "row 3,", "table",
                                 "columns 3", "row 4,"}));
    // The changed factor is in the last table.
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.endsWith("3.000"); }));

    QVERIFY(off.analysis()->times().isEmpty());
    QCOMPARE(off.firstImportedScan(), -1);
    QVERIFY(empty.analysis()->times().isEmpty());
    QCOMPARE(empty.firstImportedScan(), -1);
    QVERIFY(!empty.toolBar()->navigation()->isEnabled());

    // Back one from the last analysed scan after the run.
    steady.onNavBackward(1);
    QCOMPARE(steady.currentScan(), 2);
}

// "Enable Auto Save" ticked during a run where the log cannot be written:
// the user is told once, and the box and the view's setting both say the
// log is off, so that reopening the view does not start it again.
void TestAnalysisLive::logThatCannotBeginStops()
{
    START_ECHOLAB_OR_SKIP(echolab);
    EcholabSession session;
    QVERIFY(session.connected());
    AnalysisFixture f;
    setRunSteps(*session.manager, {spectrumStepCfg(1, 1, 20, 1)}, 2);
    ScanDataManager data(&session.proxy, session.manager.get(), &f.prefs);
    data.onCfgsUpdated();
    auto *analog = qobject_cast<SpectrumStepData *>(data.stepData(0));
    QVERIFY(analog);
    AnalysisDock dock(&data, analog);
    dock.fromJson(QJsonObject {
        {"scanAnalysis",
         QJsonObject {
             {"compTable",
              QJsonObject {{"gases", QJsonArray {QJsonObject {{"title", "Nitrogen"}}}}}}}}});
    // A folder inside a plain file cannot be made or written.
    const QString plainFile = QDir(f.dir.path()).filePath(QStringLiteral("plain"));
    QFile plain(plainFile);
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("not a folder\n") > 0 && plain.flush());
    plain.close();
    dock.logDirEdit()->setText(QDir(plainFile).filePath(QStringLiteral("logs")));

    bool tickedInRun = false;
    connect(&data, &ScanDataManager::cycleEnded, &dock, [&] {
        if (!tickedInRun) {
            tickedInRun = true;
            dock.logAutoSaveBox()->setChecked(true);
        }
    });
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    session.manager->run();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    QVERIFY(tickedInRun);
    QCOMPARE(dock.findChildren<QMessageBox *>().size(), 1);
    QVERIFY(!dock.logAutoSaveBox()->isChecked());
    QVERIFY(!dock.viewCfg()->logAutoSave());
    QVERIFY(dock.logFilePath().isEmpty());
}

QTEST_MAIN(TestAnalysisLive)
#include "tst_analysislive.moc"
