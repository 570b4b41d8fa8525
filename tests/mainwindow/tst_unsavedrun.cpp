// A run whose cycles only its temporary file holds, after a command emptied
// the plots or swapped the steps: each command that would let that file go
// asks first, Cancel keeps it byte for byte and going on without saving
// lets it go; a named run is not asked about; and Save As writes the run
// as it was measured, not the steps as edited since. The same for cycles
// no file took (a disk that filled, a data folder that cannot be made),
// which the run holds whatever is done to the steps; and a run let go stays
// gone when peak tuning closes.
#include "ConnectedWindow.h"

#include "cfgeditors/ConfigurationAccordion.h"
#include "common/FileSizeLimit.h"
#include "common/QuietMessages.h"
#include "connections/ConnectDialog.h"
#include "core/DataFileResult.h"
#include "foundation/WholeFile.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewFileManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

namespace {

constexpr int kCycles = 2;
constexpr int kRunStopMass = 8;
// Cycles of the run whose file stops taking them.
constexpr int kHeldRunCycles = 3;

QByteArray md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

// The button of a choice box by its role: the question's texts are the
// program's, the test only picks.
int buttonOf(const Prompts::Choice &box, QMessageBox::ButtonRole role)
{
    for (int i = 0; i < box.buttons.size(); ++i) {
        if (box.buttons.at(i).role == role)
            return i;
    }
    return -1;
}

// The scans of each spectrum step, cycle by cycle, as the steps hold them.
QList<QList<QList<double>>> scansOf(const ScanDataManager *data)
{
    QList<QList<QList<double>>> scans;
    for (BaseStepData *step : data->steps()) {
        QList<QList<double>> cycles;
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(step)) {
            for (int c = 0; c < data->cycleCount(); ++c)
                cycles.append(spectrum->history().at(c).value_or(SpectrumScan()).values);
        }
        scans.append(cycles);
    }
    return scans;
}

// Another run's file of the steps of the run's file at like: the same
// header, three cycles of values a thousand times as high.
bool writeAnotherRunsFile(const QString &like, const QString &path)
{
    OpenedRun run;
    if (openRunFile(like, 0, run) != DataFile_Ok)
        return false;
    RunDataFileWriter writer;
    if (!writer.create(path, run.header.toJson(), run.header.singlePrecision))
        return false;
    QList<BaseStepData *> steps;
    for (qsizetype i = 0; i < run.header.cfgs.size(); ++i)
        steps.append(createStepData(int(i), run.header.cfgs.at(i), nullptr, nullptr));
    bool written = true;
    for (int c = 0; c < 3 && written; ++c) {
        for (BaseStepData *step : std::as_const(steps)) {
            auto *spectrum = qobject_cast<SpectrumStepData *>(step);
            if (!spectrum)
                continue;
            ICVector raw;
            for (int i = 0; i < spectrum->pointsPerScan(); ++i)
                raw.append(1e-6f * float(i + 1));
            step->onStepStarted();
            step->onScanStarted(1000 * c);
            step->onScanFinished(&raw);
            step->onStepEnded();
        }
        written = writer.appendCycle(steps);
    }
    written = written && writer.finish(steps);
    qDeleteAll(steps);
    return written;
}

// Whether the file's steps hold those scans, at the file's precision.
bool holdsScans(const OpenedRun &run, const QList<QList<QList<double>>> &scans)
{
    if (run.steps.size() != scans.size())
        return false;
    for (int s = 0; s < scans.size(); ++s) {
        auto *spectrum = qobject_cast<SpectrumStepData *>(run.steps.at(s));
        if (!spectrum || spectrum->cycleCount() != scans.at(s).size())
            return false;
        for (int c = 0; c < scans.at(s).size(); ++c) {
            const QList<double> measured = scans.at(s).at(c);
            const QList<double> stored = spectrum->history().at(c).value_or(SpectrumScan()).values;
            if (measured.isEmpty() || stored.size() != measured.size())
                return false;
            for (int i = 0; i < measured.size(); ++i) {
                if (qAbs(stored.at(i) - measured.at(i)) > 1e-6 * qAbs(measured.at(i)))
                    return false;
            }
        }
    }
    return true;
}

// The number of dock views in the view file beside a data file; -1 without one.
int dockViewsBeside(const QString &dataFile)
{
    QFile view(ViewFileManager::viewFilePath(dataFile));
    if (!view.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject json = QJsonDocument::fromJson(view.readAll()).object();
    return json.contains(QStringLiteral("dockWidgets"))
        ? int(json.value(QStringLiteral("dockWidgets")).toArray().size())
        : -1;
}

} // namespace

class TestUnsavedRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    // Each long table runs as several cases, so that CTest runs them apart.
    void askedWhateverTheWindowShowsAfterApply_data()
    {
        askedRoads(QStringLiteral("Apply on the step"));
    }
    void askedWhateverTheWindowShowsAfterApply() { askedWhateverTheWindowShows(); }
    void askedWhateverTheWindowShowsAfterStepReplaced_data()
    {
        askedRoads(QStringLiteral("a step added, the run's step deleted"));
    }
    void askedWhateverTheWindowShowsAfterStepReplaced() { askedWhateverTheWindowShows(); }
    void askedWhateverTheWindowShowsAfterPeakTuning_data()
    {
        askedRoads(QStringLiteral("peak tuning"));
    }
    void askedWhateverTheWindowShowsAfterPeakTuning() { askedWhateverTheWindowShows(); }
    void namedRunIsNotAskedAbout_data();
    void namedRunIsNotAskedAbout();
    void saveAsWritesTheRunAsMeasured_data() { saveRoads(false); }
    void saveAsWritesTheRunAsMeasured();
    void saveAsWritesTheRunAsMeasuredWithPeakTuningOpen_data() { saveRoads(true); }
    void saveAsWritesTheRunAsMeasuredWithPeakTuningOpen() { saveAsWritesTheRunAsMeasured(); }
    void peakTuningGivesTheRunBack();
    void heldCyclesOutliveEveryCommandOnAFullDisk_data()
    {
        commandsOnHeldCycles(QStringLiteral("disk full after cycle 1"));
    }
    void heldCyclesOutliveEveryCommandOnAFullDisk() { heldCyclesOutliveEveryCommand(); }
    void heldCyclesOutliveEveryCommandWithoutADataFolder_data()
    {
        commandsOnHeldCycles(QStringLiteral("no data folder"));
    }
    void heldCyclesOutliveEveryCommandWithoutADataFolder() { heldCyclesOutliveEveryCommand(); }
    void runLetGoStaysGoneAfterTuning_data();
    void runLetGoStaysGoneAfterTuning();
    void heldCyclesAreSavedAfterTheRunFileIsLost_data() { addRunFileDamages(); }
    void heldCyclesAreSavedAfterTheRunFileIsLost()
    {
        savesEveryCycleHeld(QStringLiteral("Save As"));
    }
    void heldCyclesAreSavedOnExitAfterTheRunFileIsLost_data() { addRunFileDamages(); }
    void heldCyclesAreSavedOnExitAfterTheRunFileIsLost()
    {
        savesEveryCycleHeld(QStringLiteral("Save & Exit"));
    }
    void cyclesNothingHoldsAreToldLost_data() { addRunFileDamages(); }
    void cyclesNothingHoldsAreToldLost() { tellsCyclesNothingHolds(QStringLiteral("Save As")); }
    void cyclesNothingHoldsAreToldLostOnExit_data() { addRunFileDamages(); }
    void cyclesNothingHoldsAreToldLostOnExit()
    {
        tellsCyclesNothingHolds(QStringLiteral("Save & Exit"));
    }

private:
    // The rows of each road that lets the run's file go, after one drop road.
    static void askedRoads(const QString &drop);
    void askedWhateverTheWindowShows();
    // The rows of the Save As roads, those with peak tuning open or the others.
    static void saveRoads(bool peakTuningOpen);
    // The rows of every command on the steps after one write failure.
    static void commandsOnHeldCycles(const QString &failure);
    void heldCyclesOutliveEveryCommand();

    MainWindow *window() const { return m_session->window.get(); }
    // A window on the simulator, its data in m_folder, its questions and
    // file dialogs answered by the test; false when that failed.
    bool openWindow(bool autoSave);
    // A window that ran the short step for kCycles cycles and stopped;
    // false when that failed.
    bool runAndStop(bool autoSave);
    // A window that ran two short steps for kHeldRunCycles cycles and
    // stopped, with auto-save off, whose run file took the first cycle and
    // then none ("disk full after cycle 1": a file size limit from then on
    // until the write failed) or that had no file ("no data folder"); the
    // steps' scans of every cycle go into m_measured. Fails the test unless
    // the failure was told once and the run holds the cycles; a "disk full"
    // row skips before it where the system has no file size limit.
    void runHoldingCycles(const QString &failure);
    // A command of the step editors or the tuning pane, as the user gives it.
    void commandOnSteps(const QString &command);
    // Empties the plots by one of the drop roads, as the user does.
    void dropShownScans(const QString &road);
    bool disconnectInstrument();
    // Answers every choice box by the role given, noting its name.
    void answerChoices(QMessageBox::ButtonRole role);
    // Takes one of the roads that let the run's file go; true when the
    // window went on (closed, ran, connected, opened or loaded).
    bool takeRoad(const QString &road);
    // What becomes of the run's file, one row each: removed, cut mid-record,
    // unreadable (a folder in its place), overwritten in place, replaced
    // by another run's file copied over it.
    static void addRunFileDamages();
    // The two checks below, by the save given ("Save As" from the menu or
    // "Save & Exit" of the exit question), for the damage of the row.
    void savesEveryCycleHeld(const QString &save);
    void tellsCyclesNothingHolds(const QString &save);
    // A run holding cycles after the disk filled (runHoldingCycles), whose
    // file, with the one cycle it took, was then lost or changed as named;
    // its name into runFile.
    void runFileLostAfterHeldCycles(const QString &damage, QString *runFile);
    // Save As from the menu, or Save & Exit of the exit question, into
    // m_saveAnswer; the choice boxes shown, by name and text.
    QStringList saveTheRun(const QString &save);

    std::unique_ptr<ConnectedWindow> m_session;
    std::unique_ptr<QTemporaryDir> m_folder;
    QtMessageHandler m_previous = nullptr;
    QStringList m_asked;
    QString m_saveAnswer;
    QString m_openAnswer;
    QStringList m_errors;
    QList<QList<QList<double>>> m_measured;
};

void TestUnsavedRun::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestUnsavedRun::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestUnsavedRun::cleanup()
{
    if (QTest::currentTestFailed())
        printRecentMessages();
    Prompts::setDialogRunner({});
    m_session.reset();
    m_folder.reset();
    Prompts::setSaveFileDialog({});
    Prompts::setOpenFileDialog({});
    Prompts::setCriticalMessage({});
    Prompts::setQuestionBox({});
    m_asked.clear();
    m_saveAnswer.clear();
    m_openAnswer.clear();
    m_errors.clear();
    m_measured.clear();
}

bool TestUnsavedRun::openWindow(bool autoSave)
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_session = std::make_unique<ConnectedWindow>();
    if (!m_folder->isValid() || !m_session->started())
        return false;
    Pref::RgaData &prefs = window()->preferences()->rgaData;
    prefs.fileLocation = m_folder->path();
    prefs.autoSave.enabled = autoSave;
    prefs.autoSave.saveEveryNScan = 1;
    prefs.autoSave.fileNameOption = SW::UserDefined;
    Prompts::setSaveFileDialog(
        [this](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return m_saveAnswer;
        });
    Prompts::setOpenFileDialog(
        [this](QWidget *, const QString &, const QString &, const QString &) {
            return m_openAnswer;
        });
    Prompts::setCriticalMessage([this](QWidget *, const QString &title, const QString &text) {
        m_errors << title + QStringLiteral(": ") + text;
    });
    Prompts::setQuestionBox([](QWidget *, const QString &, const QString &,
                               QMessageBox::StandardButtons,
                               QMessageBox::StandardButton) { return QMessageBox::Yes; });
    return m_session->connectSimulator();
}

bool TestUnsavedRun::runAndStop(bool autoSave)
{
    if (!openWindow(autoSave))
        return false;
    ScanDataManager *data = window()->scanDataManager();
    if (!m_session->startRun()
        || !QTest::qWaitFor([data] { return data->cycleCount() >= kCycles; }, 180000))
        return false;
    window()->configurationManager()->stop();
    return m_session->waitForIdle() && data->hasData();
}

void TestUnsavedRun::runHoldingCycles(const QString &failure)
{
    QVERIFY(openWindow(false));
    if (failure == QLatin1String("no data folder")) {
        QFile blocker(m_folder->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        window()->preferences()->rgaData.fileLocation = blocker.fileName();
    }
    ScanDataManager *data = window()->scanDataManager();
    FileManager *files = window()->fileManager();
    // After the file manager's write of a cycle: the first cycle reaches the
    // file, the second finds the disk full, and the disk has room again.
    std::unique_ptr<FileSizeLimit> diskFull;
    const bool fills = failure == QLatin1String("disk full after cycle 1");
    bool limited = false;
    const QMetaObject::Connection fill
        = connect(data, &ScanDataManager::cycleEnded, this, [&, data, files] {
              if (!fills)
                  return;
              if (data->cycleCount() == 1) {
                  diskFull = std::make_unique<FileSizeLimit>(
                      QFileInfo(files->dataFileName()).size());
                  limited = diskFull->isActive();
              } else {
                  diskFull.reset();
              }
          });
    const bool ran = m_session->startRun(1, 100.0, 2)
        && QTest::qWaitFor([data] { return data->cycleCount() >= kHeldRunCycles; }, 180000);
    window()->configurationManager()->stop();
    const bool idle = m_session->waitForIdle();
    disconnect(fill);
    diskFull.reset();
    if (fills)
        QVERIFY(limited);
    QVERIFY(ran);
    QVERIFY(idle);
    m_measured = scansOf(data);
    // Told once, when the file could not be made or could not take a cycle.
    QVERIFY2(m_errors.size() == 1, qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY(files->holdsUnsavedRun());
}

void TestUnsavedRun::commandOnSteps(const QString &command)
{
    MainWindow *w = window();
    ScanDataManager *data = w->scanDataManager();
    ConfigurationAccordion *steps = w->configurationAccordion();
    QSignalSpy updated(data, &ScanDataManager::stepUpdated);
    QSignalSpy swapped(data, &ScanDataManager::stepsSwapped);
    if (command == QLatin1String("Apply")) {
        auto *range = qobject_cast<MassRangeCfg *>(w->configurationManager()->cfgs().value(0));
        QVERIFY(range);
        range->setStopMass(kRunStopMass + 4);
        steps->setCurrentTab(0);
        auto *apply = steps->toolBox()->widget(0)->findChild<QPushButton *>(
            QStringLiteral("applyButton"));
        QVERIFY(apply);
        apply->click();
        QTRY_VERIFY_WITH_TIMEOUT(!updated.isEmpty(), 10000);
    } else if (command == QLatin1String("add")) {
        steps->setCurrentTab(1);
        steps->insertTabBelow();
        QTRY_COMPARE_WITH_TIMEOUT(data->stepCount(), 3, 10000);
    } else if (command == QLatin1String("duplicate")) {
        steps->setCurrentTab(0);
        steps->duplicateTab();
        QTRY_COMPARE_WITH_TIMEOUT(data->stepCount(), 3, 10000);
    } else if (command == QLatin1String("delete")) {
        steps->setCurrentTab(1);
        steps->removeCurrentTab();
        QTRY_COMPARE_WITH_TIMEOUT(data->stepCount(), 1, 10000);
    } else if (command == QLatin1String("move")) {
        steps->setCurrentTab(0);
        steps->shiftTabDown();
        QTRY_VERIFY_WITH_TIMEOUT(!swapped.isEmpty(), 10000);
    } else if (command == QLatin1String("peak tuning")) {
        QAction *tuning = w->form()->actionPeakTuning;
        QVERIFY(tuning->isEnabled());
        tuning->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!data->hasData(), 10000);
        tuning->setChecked(false);
    } else {
        QFAIL(qPrintable(command));
    }
}

void TestUnsavedRun::dropShownScans(const QString &road)
{
    MainWindow *w = window();
    ScanDataManager *data = w->scanDataManager();
    ConfigurationAccordion *steps = w->configurationAccordion();
    if (road == QLatin1String("Apply on the step")) {
        auto *range = qobject_cast<MassRangeCfg *>(w->configurationManager()->cfgs().value(0));
        QVERIFY(range);
        range->setStopMass(kRunStopMass + 4);
        auto *apply = steps->toolBox()->widget(0)->findChild<QPushButton *>(
            QStringLiteral("applyButton"));
        QVERIFY(apply);
        apply->click();
    } else if (road == QLatin1String("a step added, the run's step deleted")) {
        steps->insertTabBelow();
        QTRY_COMPARE_WITH_TIMEOUT(data->stepCount(), 2, 10000);
        steps->setCurrentTab(0);
        steps->removeCurrentTab();
        QTRY_COMPARE_WITH_TIMEOUT(data->stepCount(), 1, 10000);
    } else if (road.startsWith(QLatin1String("peak tuning"))) {
        QAction *tuning = w->form()->actionPeakTuning;
        QVERIFY(tuning->isEnabled());
        tuning->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!data->hasData(), 10000);
        if (road == QLatin1String("peak tuning"))
            tuning->setChecked(false);
        else if (road == QLatin1String("peak tuning open, its mode changed"))
            w->configurationManager()->setPeakTuningMode(0);
        return;
    } else {
        QFAIL(qPrintable(road));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!data->hasData(), 10000);
}

bool TestUnsavedRun::disconnectInstrument()
{
    window()->disconnectDevice();
    return QTest::qWaitFor([this] { return !window()->deviceProxy()->isRgaConnected(); }, 10000);
}

void TestUnsavedRun::answerChoices(QMessageBox::ButtonRole role)
{
    Prompts::setChoiceBox([this, role](QWidget *, Prompts::Choice &box) {
        m_asked << box.objectName;
        return buttonOf(box, role);
    });
}

bool TestUnsavedRun::takeRoad(const QString &road)
{
    MainWindow *w = window();
    if (road == QLatin1String("Exit"))
        return w->close();
    if (road == QLatin1String("Run")) {
        ConfigurationManager *runs = w->configurationManager();
        w->form()->actionRun->trigger();
        // A run starts, or is refused, before the command returns.
        const bool ran = runs->runState() != ConfigurationManager::RunState::Idle;
        if (ran) {
            runs->stop();
            m_session->waitForIdle();
        }
        return ran;
    }
    if (road == QLatin1String("Connect")) {
        bool connected = false;
        Prompts::setDialogRunner([&](QDialog *dialog) {
            bool continued = true;
            Q_EMIT static_cast<ConnectDialog *>(dialog)->fileSaveRequested(continued);
            connected = continued && m_session->connectSimulator();
            return int(QDialog::Accepted);
        });
        w->openConnections();
        Prompts::setDialogRunner({});
        return connected;
    }
    const QString before = w->fileManager()->currentDataFileName();
    if (road == QLatin1String("Open"))
        w->form()->actionOpen->trigger();
    else if (road == QLatin1String("Load Configuration"))
        w->form()->actionLoadCfg->trigger();
    return w->fileManager()->currentDataFileName() != before;
}

// Each drop road, then each road that lets the run's file go: the question
// comes whatever the plots show; Cancel keeps the file and the window as
// they were, and the answer that goes on lets the file go.
void TestUnsavedRun::askedRoads(const QString &drop)
{
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("box");
    const QList<std::pair<QString, QString>> roads {
        {QStringLiteral("Exit"), QStringLiteral("ExitUnsavedBox")},
        {QStringLiteral("Run"), QStringLiteral("DataNotSavedBox")},
        {QStringLiteral("Connect"), QStringLiteral("DataNotSavedBox")},
        {QStringLiteral("Open"), QStringLiteral("DataNotSavedBox")},
        {QStringLiteral("Load Configuration"), QStringLiteral("DataNotSavedBox")}};
    for (const auto &[road, box] : roads)
        QTest::addRow("%s, %s", qPrintable(drop), qPrintable(road)) << drop << road << box;
}

void TestUnsavedRun::askedWhateverTheWindowShows()
{
    QFETCH(QString, drop);
    QFETCH(QString, road);
    QFETCH(QString, box);
    QVERIFY(runAndStop(false));
    FileManager *files = window()->fileManager();
    const QString runFile = files->currentDataFileName();
    QVERIFY(QFileInfo(runFile).fileName().startsWith(QStringLiteral("~rgaUntitled-")));
    m_openAnswer = m_folder->filePath(QStringLiteral("other.rgadata"));
    QVERIFY(WholeFile::copy(runFile, m_openAnswer));
    const QByteArray md5 = md5Of(runFile);

    dropShownScans(drop);
    if (QTest::currentTestFailed())
        return;
    if (road == QLatin1String("Connect") || road == QLatin1String("Open"))
        QVERIFY(disconnectInstrument());
    const QString title = window()->windowTitle();

    answerChoices(QMessageBox::RejectRole);
    QVERIFY(!takeRoad(road));
    QCOMPARE(m_asked, QStringList {box});
    QCOMPARE(md5Of(runFile), md5);
    QCOMPARE(files->currentDataFileName(), runFile);
    QCOMPARE(window()->windowTitle(), title);
    QVERIFY(window()->isVisible());

    m_asked.clear();
    answerChoices(QMessageBox::DestructiveRole);
    QVERIFY(takeRoad(road));
    QCOMPARE(m_asked, QStringList {box});
    if (road == QLatin1String("Exit"))
        m_session.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(runFile), 10000);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

// A run in a file of the user's (auto-saved, or saved under a name) is not
// asked about once a step was applied; Exit keeps that file.
void TestUnsavedRun::namedRunIsNotAskedAbout_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("auto-saved") << true;
    QTest::newRow("saved as") << false;
}

void TestUnsavedRun::namedRunIsNotAskedAbout()
{
    QFETCH(bool, autoSave);
    QVERIFY(runAndStop(autoSave));
    FileManager *files = window()->fileManager();
    if (!autoSave) {
        m_saveAnswer = m_folder->filePath(QStringLiteral("named.rgadata"));
        window()->form()->actionSaveAs->trigger();
        QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    }
    const QString runFile = files->currentDataFileName();
    QVERIFY(!QFileInfo(runFile).fileName().startsWith(QStringLiteral("~rgaUntitled-")));
    const QByteArray md5 = md5Of(runFile);
    dropShownScans(QStringLiteral("Apply on the step"));
    answerChoices(QMessageBox::DestructiveRole);
    QVERIFY(window()->close());
    m_session.reset();
    QCOMPARE(m_asked, QStringList());
    QCOMPARE(md5Of(runFile), md5);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

// Save As after the plots were emptied, from the menu, from the question
// before a run and from the Exit question, also while peak tuning is open:
// the saved file is the run's file whole (its header with the steps as they
// ran, every cycle) beside the view of the run's dock, and nothing is asked
// any more.
void TestUnsavedRun::saveRoads(bool peakTuningOpen)
{
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("save");
    if (peakTuningOpen) {
        QTest::newRow("peak tuning open, File > Save As") << "peak tuning open" << "Save As";
        QTest::newRow("peak tuning open, Save & Exit") << "peak tuning open" << "Exit";
        QTest::newRow("peak tuning open, its mode changed, File > Save As")
            << "peak tuning open, its mode changed" << "Save As";
        return;
    }
    QTest::newRow("Apply, File > Save As") << "Apply on the step" << "Save As";
    QTest::newRow("step replaced, File > Save As")
        << "a step added, the run's step deleted" << "Save As";
    QTest::newRow("peak tuning, File > Save As") << "peak tuning" << "Save As";
    QTest::newRow("Apply, Save As... before a run") << "Apply on the step" << "Run";
    QTest::newRow("Apply, Save & Exit") << "Apply on the step" << "Exit";
}

void TestUnsavedRun::saveAsWritesTheRunAsMeasured()
{
    QFETCH(QString, drop);
    QFETCH(QString, save);
    QVERIFY(runAndStop(false));
    FileManager *files = window()->fileManager();
    const QString runFile = files->currentDataFileName();
    const QByteArray md5 = md5Of(runFile);
    dropShownScans(drop);
    if (QTest::currentTestFailed())
        return;

    m_saveAnswer = m_folder->filePath(QStringLiteral("saved.rgadata"));
    answerChoices(QMessageBox::AcceptRole);
    if (save == QLatin1String("Save As"))
        window()->form()->actionSaveAs->trigger();
    else
        QVERIFY(takeRoad(save) == (save == QLatin1String("Exit")));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(md5Of(m_saveAnswer), md5);
    QVERIFY(!QFileInfo::exists(runFile));
    QCOMPARE(dockViewsBeside(m_saveAnswer), 1);

    OpenedRun run;
    QCOMPARE(openRunFile(m_saveAnswer, window()->scanDataManager()->dataUnit(), run), 0);
    QVERIFY(run.recordCount >= kCycles);
    QCOMPARE(run.header.cfgs.size(), 1);
    auto *range = qobject_cast<MassRangeCfg *>(run.header.cfgs.first());
    QVERIFY(range);
    QCOMPARE(range->stopMass(), kRunStopMass);
    auto *stored = qobject_cast<SpectrumStepData *>(run.steps.value(0));
    QVERIFY(stored);
    QCOMPARE(stored->cycleCount(), run.recordCount);

    if (save != QLatin1String("Exit")) {
        m_asked.clear();
        QVERIFY(window()->close());
        QCOMPARE(m_asked, QStringList());
    }
    m_session.reset();
    QCOMPARE(md5Of(m_saveAnswer), md5);
}

// Closing peak tuning puts the run's steps back with the cycles they held,
// as the plots showed them before.
void TestUnsavedRun::peakTuningGivesTheRunBack()
{
    QVERIFY(runAndStop(false));
    ScanDataManager *data = window()->scanDataManager();
    auto *before = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(before);
    const int cycles = before->cycleCount();
    const QList<double> last = before->history().at(cycles - 1)->values;
    const int runCycles = data->cycleCount();

    dropShownScans(QStringLiteral("peak tuning"));
    QTRY_VERIFY_WITH_TIMEOUT(data->hasData(), 10000);
    auto *after = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(after);
    QCOMPARE(after->cfg(), window()->configurationManager()->cfgs().value(0));
    QCOMPARE(after->cycleCount(), cycles);
    QCOMPARE(after->history().at(cycles - 1)->values, last);
    QCOMPARE(data->cycleCount(), runCycles);
}

// Cycles no file took (the disk filled after the first, or the data folder
// cannot be made) outlive every command on the steps: the Exit question
// still comes, a Save As that cannot write says where the cycles are and
// keeps them, and the next Save As writes every cycle as measured, after
// which nothing is asked.
void TestUnsavedRun::commandsOnHeldCycles(const QString &failure)
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("command");
    const QStringList commands {QStringLiteral("Apply"),     QStringLiteral("add"),
                                QStringLiteral("duplicate"), QStringLiteral("delete"),
                                QStringLiteral("move"),      QStringLiteral("peak tuning")};
    for (const QString &command : commands)
        QTest::addRow("%s, %s", qPrintable(failure), qPrintable(command)) << failure << command;
}

void TestUnsavedRun::heldCyclesOutliveEveryCommand()
{
    QFETCH(QString, failure);
    QFETCH(QString, command);
    if (failure == QLatin1String("disk full after cycle 1") && !FileSizeLimit::available())
        QSKIP("no file size limit on this system");
    runHoldingCycles(failure);
    if (QTest::currentTestFailed())
        return;
    FileManager *files = window()->fileManager();
    const int cycles = window()->scanDataManager()->cycleCount();
    commandOnSteps(command);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(files->holdsUnsavedRun());

    answerChoices(QMessageBox::RejectRole);
    QVERIFY(!window()->close());
    QCOMPARE(m_asked, QStringList {QStringLiteral("ExitUnsavedBox")});

    // Where nothing can be written the user is told how many of the run's
    // cycles no file holds, and they stay.
    m_saveAnswer = m_folder->filePath(QStringLiteral("missing/saved.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QCOMPARE(m_errors.size(), 2);
    QVERIFY2(m_errors.last().contains(QStringLiteral("Nothing was written there."))
                 && m_errors.last().contains(QStringLiteral("%1 saved cycles").arg(cycles)),
             qPrintable(m_errors.last()));
    QVERIFY(!QFileInfo::exists(m_saveAnswer));
    QVERIFY(files->holdsUnsavedRun());

    m_saveAnswer = m_folder->filePath(QStringLiteral("saved.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QCOMPARE(m_errors.size(), 2);
    QVERIFY(!files->holdsUnsavedRun());
    OpenedRun run;
    QCOMPARE(openRunFile(m_saveAnswer, window()->scanDataManager()->dataUnit(), run), 0);
    QCOMPARE(run.recordCount, cycles);
    QCOMPARE(run.header.cfgs.size(), 2);
    QVERIFY(holdsScans(run, m_measured));

    m_asked.clear();
    QVERIFY(window()->close());
    QCOMPARE(m_asked, QStringList());
}

// Peak tuning opened after a run gives the run back on closing only while
// it is still the window's: once a reconnection let it go ("Continue
// without Saving": its file is deleted) or another file was opened, closing
// shows empty steps, not the run, and Save As saves what the window holds
// (the steps alone, or the file opened).
void TestUnsavedRun::runLetGoStaysGoneAfterTuning_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("reconnect, Continue without Saving") << "Connect";
    QTest::newRow("another file opened") << "Open";
}

void TestUnsavedRun::runLetGoStaysGoneAfterTuning()
{
    QFETCH(QString, road);
    QVERIFY(runAndStop(false));
    ScanDataManager *data = window()->scanDataManager();
    const QString runFile = window()->fileManager()->currentDataFileName();
    m_openAnswer = m_folder->filePath(QStringLiteral("other.rgadata"));
    QVERIFY(WholeFile::copy(runFile, m_openAnswer));
    dropShownScans(QStringLiteral("peak tuning open"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(disconnectInstrument());
    answerChoices(QMessageBox::DestructiveRole);
    QVERIFY(takeRoad(road));
    QCOMPARE(m_asked, QStringList {QStringLiteral("DataNotSavedBox")});
    QVERIFY(!QFileInfo::exists(runFile));

    window()->form()->actionPeakTuning->setChecked(false);
    QVERIFY(!data->hasData());
    m_saveAnswer = m_folder->filePath(QStringLiteral("saved.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    if (road == QLatin1String("Open")) {
        QCOMPARE(md5Of(m_saveAnswer), md5Of(m_openAnswer));
        return;
    }
    OpenedRun run;
    QCOMPARE(openRunFile(m_saveAnswer, data->dataUnit(), run), int(DataFile_NoData));
}

void TestUnsavedRun::runFileLostAfterHeldCycles(const QString &damage, QString *runFile)
{
    runHoldingCycles(QStringLiteral("disk full after cycle 1"));
    if (QTest::currentTestFailed())
        return;
    FileManager *files = window()->fileManager();
    *runFile = files->dataFileName();
    QCOMPARE(files->recordsWritten(), 1);
    const QString path = *runFile;
    if (damage == QLatin1String("cut mid-record")) {
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 1));
    } else if (damage == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else if (damage == QLatin1String("unreadable")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (damage == QLatin1String("overwritten in place")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(file.size(), 'A')), file.size());
    } else if (damage == QLatin1String("replaced by another run's file")) {
        // Copied over it, as cp does: the same file, other bytes.
        const QString other = m_folder->filePath(QStringLiteral("other.rgadata"));
        QVERIFY(writeAnotherRunsFile(path, other));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QFile source(other);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(file.write(source.readAll()) > 0);
    } else {
        QFAIL(qPrintable(damage));
    }
}

QStringList TestUnsavedRun::saveTheRun(const QString &save)
{
    QStringList boxes;
    Prompts::setChoiceBox([&boxes](QWidget *, Prompts::Choice &box) {
        boxes << box.objectName + QStringLiteral(": ") + box.text;
        return buttonOf(box, QMessageBox::AcceptRole);
    });
    m_saveAnswer = m_folder->filePath(QStringLiteral("saved.rgadata"));
    if (save == QLatin1String("Save As")) {
        window()->form()->actionSaveAs->trigger();
    } else {
        if (!window()->close())
            boxes << QStringLiteral("(the window stayed)");
        if (!boxes.isEmpty() && boxes.first().startsWith(QStringLiteral("ExitUnsavedBox: ")))
            boxes.removeFirst();
        else
            boxes.prepend(QStringLiteral("(not asked)"));
    }
    return boxes;
}

// The disk filled after the run's first cycle and the window held the
// others; then the run's file was lost or changed: removed, cut short in
// its record, unreadable (a folder in its place), overwritten in place with
// other bytes, or replaced by another run's file copied over it. File >
// Save As and Save & Exit still save every cycle the window shows, as
// measured: the file's cycle from the file the program holds open where
// that still gives it as written, else from the steps, which hold it. No
// cycle is lost, so no box says one is; the saved file opens whole.
// Afterwards nothing is asked.
void TestUnsavedRun::addRunFileDamages()
{
    QTest::addColumn<QString>("damage");
    for (const char *damage : {"removed", "cut mid-record", "unreadable", "overwritten in place",
                               "replaced by another run's file"})
        QTest::newRow(damage) << damage;
}

void TestUnsavedRun::savesEveryCycleHeld(const QString &save)
{
    QFETCH(QString, damage);
    if (!FileSizeLimit(1 << 20).isActive())
        QSKIP("no file size limit on this system");
    QString runFile;
    runFileLostAfterHeldCycles(damage, &runFile);
    if (QTest::currentTestFailed())
        return;
    const int cycles = window()->scanDataManager()->cycleCount();
    FileManager *files = window()->fileManager();
    QCOMPARE(saveTheRun(save), QStringList());
    QVERIFY2(m_errors.size() == 1, qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_errors.first().endsWith(QStringLiteral(
                 "\nThe file keeps the 1 cycle saved before; the run goes on without saving.")),
             qPrintable(m_errors.first()));
    QVERIFY(!files->holdsUnsavedRun());

    OpenedRun run;
    QCOMPARE(openRunFile(m_saveAnswer, window()->scanDataManager()->dataUnit(), run), 0);
    QCOMPARE(run.recordCount, cycles);
    QCOMPARE(run.header.index.recordCount, qint64(cycles));
    QCOMPARE(run.header.cfgs.size(), 2);
    QVERIFY(holdsScans(run, m_measured));

    if (save == QLatin1String("Save As")) {
        answerChoices(QMessageBox::RejectRole);
        QVERIFY(window()->close());
        QCOMPARE(m_asked, QStringList());
    }
}

// As above, but Apply on the first step emptied its plot after the run:
// the window no longer holds the file's cycle. Where the file the program
// holds open still gives it as written (removed, unreadable) it is saved;
// where not (cut, overwritten, replaced) a box that waits to be read says
// that this one cycle is lost and which cycles the saved file holds, and
// the saved file holds those and opens whole.
void TestUnsavedRun::tellsCyclesNothingHolds(const QString &save)
{
    QFETCH(QString, damage);
    // Where the file the program holds open no longer gives the cycle as
    // written, the box begins so.
    QString told;
    if (damage == QLatin1String("cut mid-record"))
        told = QStringLiteral("The run's file %1 could not be read (cut short: 0 of its 1 record "
                              "whole): ");
    else if (damage != QLatin1String("removed") && damage != QLatin1String("unreadable"))
        told = QStringLiteral("The run's file %1 no longer holds what this program wrote "
                              "(changed: its 1 record not as written): ");
    if (!FileSizeLimit(1 << 20).isActive())
        QSKIP("no file size limit on this system");
    QString runFile;
    runFileLostAfterHeldCycles(damage, &runFile);
    if (QTest::currentTestFailed())
        return;
    const int cycles = window()->scanDataManager()->cycleCount();
    commandOnSteps(QStringLiteral("Apply"));
    if (QTest::currentTestFailed())
        return;
    const QStringList boxes = saveTheRun(save);
    QVERIFY2(m_errors.size() == 1, qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY(!window()->fileManager()->holdsUnsavedRun());
    const QString kept = QStringLiteral("its 1 cycle is lost (cycle 1); the %1 cycles the window "
                                        "held are saved in %2 (cycles 2 %3 %4).")
                             .arg(cycles - 1)
                             .arg(QDir::toNativeSeparators(m_saveAnswer),
                                  cycles == 3 ? QStringLiteral("and") : QStringLiteral("to"))
                             .arg(cycles);
    if (told.isEmpty()) {
        QCOMPARE(boxes, QStringList());
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first(),
                 QStringLiteral("RunFileLostBox: ") + told.arg(QDir::toNativeSeparators(runFile))
                     + kept);
    }

    OpenedRun run;
    QCOMPARE(openRunFile(m_saveAnswer, window()->scanDataManager()->dataUnit(), run), 0);
    QList<QList<QList<double>>> saved = m_measured;
    if (!told.isEmpty()) {
        for (QList<QList<double>> &step : saved)
            step.removeFirst();
    }
    QCOMPARE(run.recordCount, int(saved.first().size()));
    QVERIFY(holdsScans(run, saved));
}

QTEST_MAIN(TestUnsavedRun)
#include "tst_unsavedrun.moc"
