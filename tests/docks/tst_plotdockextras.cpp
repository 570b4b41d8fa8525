// What a plot dock adds at step ends and for spectrum steps: the text
// auto-save beside the data file, the scan analysis dock and the averaging
// of stored scans; and the peak tuning dock that stands in for the run docks.
#include "DockFixture.h"

#include "analysis/AnalysisDock.h"
#include "analysis/AnalysisManager.h"
#include "cfgeditors/AvgSetupDialog.h"
#include "common/ChoiceAnswers.h"
#include "common/FileSizeLimit.h"
#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "common/TextFiles.h"
#include "docks/PeakTunePlotDock.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "scan/PeakTuneCfg.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepData.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "servicetools/PeakTunePlot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_scale_div.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The names of the files and folders a run left in the folder.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Adds a gas to every pressure-versus-time step so that its plot has a curve.
void addGas(BaseCfg *cfg, int mass)
{
    if (auto *multi = qobject_cast<MultiMassCfg *>(cfg)) {
        auto *gas = new SingleMassCfg;
        gas->setMass(mass);
        multi->addGas(gas);
    }
}

// One cycle of every pressure-versus-time step, then each dock's step end.
void endCycle(DockFixture &f, int cycle)
{
    for (int i = 0; i < f.data.stepCount(); ++i) {
        auto *step = qobject_cast<PvstStepData *>(f.data.stepData(i));
        if (step) {
            step->appendRecord(qint64(cycle) * 1000, QList<double>(step->massSeriesCount(), 1e-7 * (cycle + 1)));
            f.plotDock(i)->updateViews();
        }
        f.plotDock(i)->autoSave();
    }
}

std::unique_ptr<SpectrumScan> scan(int points, double level, qint64 time)
{
    auto s = std::make_unique<SpectrumScan>();
    s->time = time;
    s->values = QList<double>(points, level);
    return s;
}

} // namespace

class TestPlotDockExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void autoSaveNames_data();
    void autoSaveNames();
    void autoSaveHeaderOncePerRun();
    void autoSaveFailureIsToldOnce_data();
    void autoSaveFailureIsToldOnce();
    void analysisDockOpenAndClose();
    void openAnalysisQuestion_data();
    void openAnalysisQuestion();
    void averagingChoiceShared();
    void peakTunePlots_data();
    void peakTunePlots();

private:
    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
};

void TestPlotDockExtras::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    QVERIFY(m_dir.isValid());
}

void TestPlotDockExtras::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestPlotDockExtras::cleanup()
{
    Prompts::setDialogRunner({});
    Prompts::setChoiceBox({});
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget))
            widget->close();
    }
}

// Which files a run leaves beside its data file, by steps, scan modes and
// the preferences of each plot kind.
void TestPlotDockExtras::autoSaveNames_data()
{
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("pvstText");
    QTest::addColumn<bool>("analogText");
    QTest::addColumn<QStringList>("written");

    const QList<int> pvst {3};
    QTest::newRow("one pressure step") << pvst << "run1.rgadata" << true << true << false
                                       << QStringList {"run1.rgadata", "run1.txt"};
    QTest::newRow("one leak-test step") << QList<int> {4} << "run1.rgadata" << true << true << false
                                        << QStringList {"run1.rgadata", "run1.txt"};
    QTest::newRow("two pressure steps") << QList<int> {3, 3} << "run1.rgadata" << true << true << false
                                        << QStringList {"run1-PvsT-1.txt", "run1-PvsT-2.txt", "run1.rgadata"};
    QTest::newRow("analog and pressure steps")
        << QList<int> {1, 3} << "run1.rgadata" << true << true << true
        << QStringList {"run1", "run1-PvsT-2.txt", "run1.rgadata"};
    QTest::newRow("pressure text off") << QList<int> {1, 3} << "run1.rgadata" << true << false << true
                                       << QStringList {"run1", "run1.rgadata"};
    QTest::newRow("analog text off") << QList<int> {1, 3} << "run1.rgadata" << true << true << false
                                     << QStringList {"run1-PvsT-2.txt", "run1.rgadata"};
    QTest::newRow("auto-save off") << pvst << "run1.rgadata" << false << true << true
                                   << QStringList {"run1.rgadata"};
    QTest::newRow("untitled data file") << pvst << "~rgaUntitled-3.rgadata" << true << true << true
                                        << QStringList {"~rgaUntitled-3.rgadata"};
    QTest::newRow("no data file") << pvst << "" << true << true << true << QStringList {};
}

void TestPlotDockExtras::autoSaveNames()
{
    QFETCH(QList<int>, modes);
    QFETCH(QString, dataFile);
    QFETCH(bool, enabled);
    QFETCH(bool, pvstText);
    QFETCH(bool, analogText);
    QFETCH(QStringList, written);
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    QVERIFY(folder.isValid());
    Preferences preferences(nullptr);
    preferences.rgaData.autoSave.enabled = enabled;
    preferences.rgaData.autoSave.pvstTextEnabled = pvstText;
    preferences.rgaData.autoSave.leakTestTextEnabled = pvstText;
    preferences.rgaData.autoSave.analogTextEnabled = analogText;
    DockFixture f(&preferences);
    f.makeSteps(modes);
    for (BaseCfg *cfg : f.cfgs.cfgs())
        addGas(cfg, 28);
    f.data.onCfgsUpdated();
    QTRY_COMPARE(f.manager.docks().size(), modes.size());
    if (!dataFile.isEmpty()) {
        f.host.dataFileName = folder.filePath(dataFile);
        QFile file(f.host.dataFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    endCycle(f, 0);

    QCOMPARE(entries(folder.path()), written);
}

// Later step ends of a run append to the same file without a header; a new
// run writes it again.
void TestPlotDockExtras::autoSaveHeaderOncePerRun()
{
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    Preferences preferences(nullptr);
    preferences.rgaData.autoSave.enabled = true;
    preferences.rgaData.autoSave.pvstTextEnabled = true;
    DockFixture f(&preferences);
    f.makeSteps({3});
    addGas(f.cfgs.cfgs().first(), 28);
    f.data.onCfgsUpdated();
    QTRY_COMPARE(f.manager.docks().size(), 1);
    f.host.dataFileName = folder.filePath(QStringLiteral("run2.rgadata"));
    const QString text = folder.filePath(QStringLiteral("run2.txt"));

    endCycle(f, 0);
    const int headerAndRow = int(readTextLines(text).size());
    QVERIFY(headerAndRow >= 2);
    endCycle(f, 1);
    endCycle(f, 2);
    QCOMPARE(readTextLines(text).size(), headerAndRow + 2);

    // The new run's header starts the file over.
    const QStringList before = readTextLines(text);
    f.plotDock(0)->resetAutoSave();
    endCycle(f, 3);
    const QStringList lines = readTextLines(text);
    QCOMPARE(lines.size(), headerAndRow);
    // The header again, but for the second its creation time names.
    const auto headerWithoutTime = [headerAndRow](QStringList header) {
        header = header.mid(0, headerAndRow - 1);
        header.removeIf(
            [](const QString &line) { return line.startsWith(QLatin1String("Document created on")); });
        return header;
    };
    QCOMPARE(headerWithoutTime(lines), headerWithoutTime(before));
    QVERIFY(lines.last() != before.at(headerAndRow - 1));
}

// A text file that cannot be written (a folder stands in its place, or the
// disk is full) is told once, in a box and in the log; the dock writes no
// more text this run and leaves no empty file, and the next run writes again.
void TestPlotDockExtras::autoSaveFailureIsToldOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("pressure versus time") << 3 << "run3.txt" << false;
    QTest::newRow("analog scans") << 1 << "run3" << false;
    QTest::newRow("analog scans, full disk") << 1 << "run3" << true;
}

void TestPlotDockExtras::autoSaveFailureIsToldOnce()
{
    QFETCH(int, mode);
    QFETCH(QString, blocked);
    QFETCH(bool, fullDisk);
    QTemporaryDir folder(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    Preferences preferences(nullptr);
    preferences.rgaData.autoSave.enabled = true;
    preferences.rgaData.autoSave.pvstTextEnabled = true;
    preferences.rgaData.autoSave.analogTextEnabled = true;
    DockFixture f(&preferences);
    f.makeSteps({mode});
    addGas(f.cfgs.cfgs().first(), 28);
    f.data.onCfgsUpdated();
    QTRY_COMPARE(f.manager.docks().size(), 1);
    f.host.dataFileName = folder.filePath(QStringLiteral("run3.rgadata"));
    // The pressure text goes to a folder; the analog scans into a file.
    const QString path = folder.filePath(blocked);
    if (fullDisk)
        ; // every scan's text is larger than the limit below
    else if (mode == 3)
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    if (mode == 1) {
        // A whole scan on the plot, so that there is one to save.
        auto *spectrum = qobject_cast<SpectrumStepData *>(f.data.stepData(0));
        const ICVector raw(spectrum->pointsPerScan(), 1.0f);
        spectrum->onStepStarted();
        spectrum->onScanStarted(0);
        spectrum->onScanFinished(&raw);
        spectrum->onStepEnded();
        f.plotDock(0)->initializeViews();
        f.plotDock(0)->updateViews();
    }

    int told = 0;
    {
        MessageCapture messages;
        std::optional<FileSizeLimit> limit;
        if (fullDisk) {
            limit.emplace(1000);
            if (!limit->isActive())
                QSKIP("needs RLIMIT_FSIZE");
        }
        for (int c = 0; c < 3; ++c)
            endCycle(f, c);
        for (const auto &message : MessageCapture::messages())
            told += message.first == QtCriticalMsg
                && message.second.startsWith(QLatin1String("Text auto-save"));
    }
    QCOMPARE(told, 1);
    const QList<QMessageBox *> boxes = f.plotDock(0)->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    // The file and the system's reason, no guess.
    const QString text = boxes.first()->text();
    static const QRegularExpression toldWhy(
        QStringLiteral("^Text auto-save failed to write .+: .+\nThese data are no longer saved "
                       "as text\\.$"));
    QVERIFY2(toldWhy.match(text).hasMatch(), qPrintable(text));
    // The file that failed: the pressure text, or a scan's file in the run's
    // folder.
    const QString named
        = QDir::toNativeSeparators(mode == 3 ? path + QLatin1Char(':') : path + QLatin1Char('/'));
    QVERIFY2(text.contains(QStringLiteral("write ") + named), qPrintable(text));
    if (fullDisk)
        QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(text));
    qDeleteAll(boxes);

    if (fullDisk)
        QCOMPARE(entries(path), QStringList());
    else if (mode == 3)
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
    f.plotDock(0)->resetAutoSave();
    endCycle(f, 3);
    QVERIFY(QFileInfo::exists(path));
    if (fullDisk)
        QCOMPARE(entries(path).size(), 1);
    QVERIFY(f.plotDock(0)->findChildren<QMessageBox *>().isEmpty());
}

// The analysis dock is made on first use beside the plot dock; closing it
// only unchecks the action, and the action shows the same dock again.
void TestPlotDockExtras::analysisDockOpenAndClose()
{
    DockFixture f;
    f.makeSteps({1});
    QTRY_COMPARE(f.manager.docks().size(), 1);
    PlotDock *dock = f.plotDock(0);
    QTRY_VERIFY(dock->isVisible());
    QAction *action = dock->analysisAction();
    QVERIFY(action);

    action->setChecked(true);
    QPointer<AnalysisDock> analysis = dock->analysisDockWidget();
    QVERIFY(analysis);
    QCOMPARE(f.window.tabifiedDockWidgets(dock), QList<QDockWidget *> {analysis.data()});
    QVERIFY(dock->hasUnsavedData());

    analysis->close();
    QVERIFY(!action->isChecked());
    QVERIFY(analysis);
    QVERIFY(dock->isVisible());

    action->setChecked(true);
    QCOMPARE(dock->analysisDockWidget(), analysis.data());
    QTRY_VERIFY(analysis->isVisible());
}

// Scans selected in the derived plot while the analysis is closed: the
// question, and the dock only on OK.
void TestPlotDockExtras::openAnalysisQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(QMessageBox::Ok);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel);
}

void TestPlotDockExtras::openAnalysisQuestion()
{
    QFETCH(int, answer);
    DockFixture f;
    f.makeSteps({1});
    QTRY_COMPARE(f.manager.docks().size(), 1);
    PlotDock *dock = f.plotDock(0);
    QStringList asked;
    bool okIsDefault = false;
    Prompts::setChoiceBox([&asked, &okIsDefault, answer](QWidget *, Prompts::Choice &box) {
        asked << box.title + QStringLiteral(": ") + box.text;
        const int ok = standardButton(box, QMessageBox::Ok);
        okIsDefault = ok >= 0 && box.defaultButton == ok;
        return standardButton(box, QMessageBox::StandardButton(answer));
    });

    dock->activateAnalysisDock();

    QCOMPARE(asked, QStringList {QStringLiteral("Open Analysis: Scan Analysis is not opened. Do you want to open it?")});
    QVERIFY(okIsDefault);
    const bool opened = answer == QMessageBox::Ok;
    QCOMPARE(dock->analysisAction()->isChecked(), opened);
    QCOMPARE(dock->analysisDockWidget() != nullptr, opened);
    // Once open, a selection only raises it.
    if (opened) {
        dock->activateAnalysisDock();
        QCOMPARE(asked.size(), 1);
    }
}

// The averaging dialog shows the choice last made in any dock; a step
// without spectra reports the failure, one with spectra keeps its selected
// scan and has an open analysis look again.
void TestPlotDockExtras::averagingChoiceShared()
{
    DockFixture f;
    f.makeSteps({1, 1});
    QTRY_COMPARE(f.manager.docks().size(), 2);
    QList<QPair<int, int>> presets;
    Prompts::setDialogRunner([&presets](QDialog *dialog) {
        auto *setup = dynamic_cast<AvgSetupDialog *>(dialog);
        if (!setup)
            return int(QDialog::Rejected);
        presets.append({setup->averagingFunction(), setup->averagingNScan()});
        setup->setAveragingFunction(1);
        setup->setAveragingNScan(5);
        return int(QDialog::Accepted);
    });

    // No spectra yet: the data stay and the user is told.
    f.plotDock(0)->applyAverage();
    QCOMPARE(presets, (QList<QPair<int, int>> {{-1, 3}}));
    QMessageBox *warning = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            warning = box;
    }
    QVERIFY(warning);
    QCOMPARE(warning->windowTitle(), QStringLiteral("Warning"));
    QCOMPARE(warning->text(), QStringLiteral("Failed to apply average. Please see logs for more information."));
    QVERIFY(!QGuiApplication::overrideCursor());

    PlotDock *second = f.plotDock(1);
    auto *spectrum = qobject_cast<SpectrumStepData *>(second->step());
    QVERIFY(spectrum);
    for (int i = 0; i < 3; ++i)
        spectrum->appendStoredScan(*scan(spectrum->pointsPerScan(), 1e-9 * (i + 1), 1000 * i));
    spectrum->selectScanSpectrumData(1);
    second->analysisAction()->setChecked(true);
    auto *analysis = second->analysisDockWidget();
    QVERIFY(analysis);
    // The three scans analysed for one gas before the averaging.
    MassData gas;
    gas.name = QStringLiteral("Gas");
    gas.addFragment(2, 100.0);
    QVERIFY(analysis->analysis()->addGas(gas, {}));
    analysis->onAnalysisScansSelected(0, 2);
    QCOMPARE(analysis->analysis()->times().size(), 3);
    const QList<double> fitted = analysis->analysis()->series().first()->partialPressures;
    spectrum->selectScanSpectrumData(1);
    // The user's zoom of the derived plot.
    auto *derived = qobject_cast<DerivedPvstPlot *>(second->lowerWidget());
    QVERIFY(derived);
    derived->setAxisScale(QwtPlot::xBottom, 0.5, 1.5);
    derived->setAxisScale(QwtPlot::yLeft, 2e-9, 3e-9);
    derived->replot();

    second->applyAverage();

    QCOMPARE(derived->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.5);
    QCOMPARE(derived->axisScaleDiv(QwtPlot::xBottom).upperBound(), 1.5);
    QCOMPARE(derived->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 2e-9);
    QCOMPARE(derived->axisScaleDiv(QwtPlot::yLeft).upperBound(), 3e-9);
    QCOMPARE(presets, (QList<QPair<int, int>> {{-1, 3}, {1, 5}}));
    QCOMPARE(spectrum->currentCycle(), 1);
    // The analysis fitted the averaged spectra again.
    QCOMPARE(analysis->analysis()->times().size(), 3);
    QVERIFY(analysis->analysis()->series().first()->partialPressures != fitted);
    QVERIFY(!spectrum->unaveragedOriginals().isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());
}

// One plot per peak-tune step with its title, by the number of steps and
// the tuning's mode; a mismatch leaves the dock empty, and indices beyond
// its plots are ignored.
void TestPlotDockExtras::peakTunePlots_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("one scan") << 1 << 1 << QStringList {"Analog Scan"};
    QTest::newRow("low and high mass") << 0 << 2 << QStringList {"Low Mass Analog Scan", "High Mass Analog Scan"};
    QTest::newRow("two steps for one title") << 1 << 2 << QStringList {};
    QTest::newRow("one step for two titles") << 0 << 1 << QStringList {};
}

void TestPlotDockExtras::peakTunePlots()
{
    QFETCH(int, mode);
    QFETCH(int, steps);
    QFETCH(QStringList, titles);
    Schedule schedule;
    QList<std::shared_ptr<PeakTuneCfg>> cfgs;
    QList<BaseStepData *> list;
    for (int i = 0; i < steps; ++i) {
        cfgs.append(std::make_shared<PeakTuneCfg>(mode, nullptr));
        list.append(new SpectrumStepData(i, cfgs.last().get(), &schedule));
    }
    const auto cleanup = qScopeGuard([&list] { qDeleteAll(list); });
    PeakTunePlotDock dock(&list, nullptr);
    dock.resize(600, 800);

    QCOMPARE(dock.windowTitle(), QStringLiteral("Peak Tuning"));
    QCOMPARE(dock.allowedAreas(), Qt::RightDockWidgetArea);
    QVERIFY(!(dock.features() & (QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                 | QDockWidget::DockWidgetFloatable)));
    QStringList shown;
    for (PeakTunePlot *plot : dock.plotList())
        shown << plot->customTitle();
    QCOMPARE(shown, titles);
    QCOMPARE(dock.plotSplitter()->count(), titles.size());
    for (int i = 0; i < dock.plotSplitter()->count(); ++i)
        QCOMPARE(dock.plotSplitter()->isCollapsible(i), titles.size() > 1);
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(dock.plotList().at(i)->rtti(), 250);
    const QString shots = qEnvironmentVariable("PEAK_TUNE_SHOTS");
    if (!shots.isEmpty() && titles.size() == 2) {
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        QVERIFY(dock.grab().save(QDir(shots).filePath(QStringLiteral("peak-tune-dock.png"))));
    }
    dock.onScanStarted(titles.size());
    dock.onSpectrumDataAvailable(titles.size());
    dock.onScanStarted(-1);
    dock.resetPlots(true);
}

QTEST_MAIN(TestPlotDockExtras)
#include "tst_plotdockextras.moc"
