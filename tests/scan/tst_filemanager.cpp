#include "common/ChangeTimes.h"
#include "common/FakeSecretStores.h"
#include "common/FileSizeLimit.h"
#include "common/FileSystemStandIn.h"
#include "common/MemoryRoom.h"
#include "common/MessageCapture.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "instrument/RgaZ20Params.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewFileManager.h"
#include "scanviews/MassTablePanel.h"
#include "statusio/StatusManager.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <tuple>

// The file manager: run file names and records, temporary files, opening,
// loading configurations, saving under a new name, view files and the
// single-step readers.
class TestFileManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void fileNames_data();
    void fileNames();
    void runWritesSavedCycles_data();
    void runWritesSavedCycles();
    void uncreatableRunFileIsReported();
    void temporaryFileDeletion();
    void temporaryRunIsAskedAboutByItsFile_data();
    void temporaryRunIsAskedAboutByItsFile();
    void failedSaveAsOnConnectingIsTold();
    void userFilesAreNeverDeleted_data();
    void userFilesAreNeverDeleted();
    void anotherWindowsRunFileIsLeftAlone();
    void runFileWriteFailureGivesTheSystemsReason();
    void saveAsWritesTheCyclesTheFileLacks_data();
    void saveAsWritesTheCyclesTheFileLacks();
    void cyclesShownInAnotherUnitAreSavedInTheFilesUnit();
    void heldCyclesOutliveStepCommands_data();
    void heldCyclesOutliveStepCommands();
    void failedSaveAsTellsWhereTheCyclesAre_data();
    void failedSaveAsTellsWhereTheCyclesAre();
    void heldCyclesAreAskedAboutOnConnecting_data();
    void heldCyclesAreAskedAboutOnConnecting();
    void runLetGoIsNotGivenBackAfterTuning_data();
    void runLetGoIsNotGivenBackAfterTuning();
    void scansNoRunHoldsAreNotSavedAsHeaderOnly_data();
    void scansNoRunHoldsAreNotSavedAsHeaderOnly();
    void saveAsKeepsTheFilesPrecision_data();
    void saveAsKeepsTheFilesPrecision();
    void recordsKeepTheUnitTheHeaderNames_data();
    void recordsKeepTheUnitTheHeaderNames();
    void longRunReadsOldScansBack_data();
    void longRunReadsOldScansBack();
    void oldScansAfterTheFileMovedOrBroke_data();
    void oldScansAfterTheFileMovedOrBroke();
    void openResults_data();
    void openResults();
    void refusedFileAfterAShownOne_data();
    void refusedFileAfterAShownOne();
    void refusedFileKeepsTheShownOne_data();
    void refusedFileKeepsTheShownOne();
    void stepDataFollowTheShownSteps();
    void openRestoresDataAndHeader();
    void longAnalogInputNameOpens();
    void loadConfiguration();
    void loadAnsweredNoChangesNothing();
    void loadAsksBeforeNetworkScripts_data();
    void loadAsksBeforeNetworkScripts();
    void hostileHeaderIsRefusedWithItsReason();
    void runBeyondMemoryIsToldBySize();
    void refusalQuotesTheStartOfALongId();
    void saveAs_data();
    void saveAs();
    void saveAsDuringRunCopiesCompleteIndex();
    void viewFileNames_data();
    void viewFileNames();
    void viewFileReadResults_data();
    void viewFileReadResults();
    void viewFileKeepsUnknownKeys();
    void unreadableViewFileIsReplacedOnlyWhenAllowed_data();
    void unreadableViewFileIsReplacedOnlyWhenAllowed();
    void singleStepRecordIndex_data();
    void singleStepRecordIndex();
    void singleStepUnsupported_data();
    void singleStepUnsupported();
    void singleStepPvstAndDoublePrecision();
    void spectrumScanFollowsTheFileOnDisk();
    void verifyBackgroundFile();
    void heldCyclesAreSavedWhenTheRunFileIsLost_data();
    void heldCyclesAreSavedWhenTheRunFileIsLost();
    void unbrokenRunIsSavedFromWhatTheProgramHolds_data();
    void unbrokenRunIsSavedFromWhatTheProgramHolds();
    void runSavedOverItsOwnFileIsThenCopied();
    void changeAfterTheLastWriteIsFound_data();
    void changeAfterTheLastWriteIsFound();
    void cycleListsNameTheCycles_data();
    void cycleListsNameTheCycles();

private:
    void startRun();
    void feedCycle(int cycle);
    void feedCycleWithTotalPressure(int cycle);
    void endRun();
    void applyPressureUnit(int unit);
    // A run of an analog and a pressure-versus-time step whose file took
    // the first two cycles and then none ("full disk": a file size limit),
    // or that had no file ("no file": the data folder cannot be made), fed
    // for `cycles` cycles and ended; fails the test unless the failure was
    // told once and the run holds the cycles. A "full disk" row first skips
    // where the system has no file size limit (fileSizeLimitMissing).
    void runHoldingCycles(const QString &failure, bool autoSave, int cycles);
    static bool fileSizeLimitMissing(const QString &failure);
    // What becomes of the run's file at path (its header ends at
    // headerEnd, its records have the given size): removed, a folder in its
    // place, cut mid-record (in its second record), overwritten in place
    // with other bytes of its size, or another run's file of the same steps
    // copied over it or moved in its place.
    void damageRunFile(const QString &damage, const QString &path, qint64 headerEnd, qint64 record);

    std::unique_ptr<QTemporaryDir> m_dir;
    SecretVault m_vault;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<StatusManager> m_status;
    std::unique_ptr<RgaZ20Params> m_params;
    std::unique_ptr<ConfigurationManager> m_cfgs;
    std::unique_ptr<ScanDataManager> m_data;
    std::unique_ptr<DockManager> m_docks;
    std::unique_ptr<FileManager> m_files;
    QStringList m_messages;
    QStringList m_questions;
    bool m_answer = true;
    FileManager::UnsavedAnswer m_unsaved = FileManager::UnsavedAnswer::Continue;
};

namespace {

const char *const rgaId = "KVBMSQ200VER0.00SN12345";

MassRangeCfg *analogStep(int start = 1, int stop = 3)
{
    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(start);
    analog->setStopMass(stop);
    analog->setPointsPerAmu(2);
    return analog;
}

MultiMassCfg *pvstStep(const QList<int> &masses, const QList<int> &disabled = {})
{
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int m : masses) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        gas->setDisabled(disabled.contains(m));
        pvst->addGas(gas);
    }
    return pvst;
}

QJsonObject headerFor(const QList<BaseCfg *> &cfgs, const QString &id = QLatin1String(rgaId),
                      bool withParams = true)
{
    QJsonObject json;
    json.insert("connection", QJsonObject {{"deviceName", "rga"}});
    json.insert("schedule", QJsonObject());
    if (withParams)
        json.insert("rgaParams", QJsonObject {{"rtti", 102}, {"ID", id}});
    json.insert("cfgs", writeStepList(cfgs));
    json.insert("dataUnit", 0);
    json.insert("enablePressureReduction", true);
    json.insert("pressureReductionScalingFactor", 2.5);
    return json;
}

// A data file of the given steps with one record per cycle; values tell the
// cycle: 100 x cycle + point for spectra, 10 x cycle + mass index for series.
void writeFile(const QString &path, const QList<BaseCfg *> &cfgs, int cycles,
               const QJsonObject &header, bool single = true)
{
    QList<BaseStepData *> steps;
    for (int i = 0; i < cfgs.size(); ++i)
        steps.append(createStepData(i, cfgs.at(i), nullptr, nullptr));
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, header, single));
    for (int c = 0; c < cycles; ++c) {
        for (BaseStepData *step : steps) {
            if (step->dataMode() == 0 || step->isDisabled())
                continue;
            ICVector raw;
            if (auto *s = qobject_cast<SpectrumStepData *>(step))
                for (int i = 0; i < s->pointsPerScan(); ++i)
                    raw.append(float(100 * c + i) + 0.5f);
            else
                for (int i = 0; i < qobject_cast<PvstStepData *>(step)->massSeriesCount(); ++i)
                    raw.append(float(10 * c + i) + 0.25f);
            step->onStepStarted();
            step->onScanStarted(1000 * c);
            step->onScanFinished(&raw);
            step->onStepEnded();
        }
        QVERIFY(writer.appendCycle(steps));
    }
    QVERIFY(writer.finish(steps));
    qDeleteAll(steps);
}

void writeFile(const QString &path, const QList<BaseCfg *> &cfgs, int cycles, bool single = true)
{
    writeFile(path, cfgs, cycles, headerFor(cfgs), single);
    qDeleteAll(cfgs);
}

QString relative(const QTemporaryDir &dir, const QString &path)
{
    return QDir(dir.path()).relativeFilePath(path);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestFileManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    prefs.fileLocation = m_dir->path();
    prefs.autoSave = Pref::DataAutoSave();
    prefs.pressureUnit = PressureUnit_Torr;
    m_status = std::make_unique<StatusManager>(nullptr, nullptr, nullptr, nullptr);
    m_params = std::make_unique<RgaZ20Params>();
    m_params->insertValue("ID", rgaId);
    m_status->setRgaParams(m_params.get());
    m_cfgs = std::make_unique<ConfigurationManager>(nullptr, m_registry.get());
    m_status->setCfgs(m_cfgs->cfgs());
    m_status->setSchedule(m_cfgs->schedule());
    m_data = std::make_unique<ScanDataManager>(nullptr, m_cfgs.get(), m_registry->preferences());
    m_data->setStatusManager(m_status.get());
    m_data->onCfgsUpdated();
    m_docks = std::make_unique<DockManager>(m_data.get(), nullptr);
    m_files = std::make_unique<FileManager>(nullptr, m_status.get(), m_registry.get(), m_data.get(),
                                            m_docks.get());
    m_cfgs->setFileManager(m_files.get());
    m_data->setFileManager(m_files.get());
    m_status->setFileManager(m_files.get());
    m_messages.clear();
    m_questions.clear();
    m_answer = true;
    m_unsaved = FileManager::UnsavedAnswer::Continue;
    Prompts::setCriticalMessage([this](QWidget *, const QString &title, const QString &text) {
        m_messages << title + ": " + text;
    });
    Prompts::setQuestionBox([this](QWidget *, const QString &title, const QString &text,
                                   QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        m_questions << title + ": " + text;
        return m_answer ? QMessageBox::Yes : QMessageBox::No;
    });
    Prompts::setChoiceBox([this](QWidget *, Prompts::Choice &box) {
        m_questions << box.title;
        return int(m_unsaved);
    });
}

void TestFileManager::cleanup()
{
    m_files.reset();
    m_docks.reset();
    m_data.reset();
    m_cfgs.reset();
    m_status.reset();
    m_params.reset();
    m_registry.reset();
    m_dir.reset();
    Prompts::setCriticalMessage({});
    Prompts::setQuestionBox({});
    Prompts::setChoiceBox({});
    Prompts::setSaveFileDialog({});
}

void TestFileManager::startRun()
{
    m_status->setCfgs(m_cfgs->cfgs());
    // As the run controller's start: the step data are the run's.
    m_data->onRunInitiated();
}

// One cycle of every step of the run, then the cycle end.
void TestFileManager::feedCycle(int cycle)
{
    for (BaseStepData *step : m_data->steps()) {
        if (step->dataMode() == 0)
            continue;
        ICVector raw;
        if (auto *s = qobject_cast<SpectrumStepData *>(step))
            for (int i = 0; i < s->pointsPerScan(); ++i)
                raw.append(float(100 * cycle + i));
        else
            for (int i = 0; i < qobject_cast<PvstStepData *>(step)->massSeriesCount(); ++i)
                raw.append(float(10 * cycle + i));
        step->onStepStarted();
        step->onScanStarted(1000 * cycle);
        step->onScanFinished(&raw);
        step->onStepEnded();
    }
    m_data->setCycleCount(cycle + 1);
    Q_EMIT m_data->cycleEnded();
}

void TestFileManager::endRun()
{
    Q_EMIT m_data->runEnded();
}

// A cycle as feedCycle feeds it, with values that are never 0 and the total
// pressure a device reports after the spectrum's scan: 100 x cycle + point
// + 1.5 for spectra, 10 x cycle + mass index + 1.25 for series and
// (cycle + 1) / 1000 for the total pressure, each in the unit shown now.
void TestFileManager::feedCycleWithTotalPressure(int cycle)
{
    for (BaseStepData *step : m_data->steps()) {
        if (step->dataMode() == 0)
            continue;
        ICVector raw;
        step->onStepStarted();
        step->onScanStarted(1000 * cycle);
        if (auto *s = qobject_cast<SpectrumStepData *>(step)) {
            for (int i = 0; i < s->pointsPerScan(); ++i)
                raw.append(float(100 * cycle + i) + 1.5f);
            // What a scan's finish does, the device reporting the pressure.
            s->appendNewPoints(&raw);
            AuxSample sample;
            sample.totalPressure = (cycle + 1) / 1000.0;
            s->appendAuxSample(sample);
        } else {
            for (int i = 0; i < qobject_cast<PvstStepData *>(step)->massSeriesCount(); ++i)
                raw.append(float(10 * cycle + i) + 1.25f);
            step->onScanFinished(&raw);
        }
        step->onStepEnded();
    }
    m_data->setCycleCount(cycle + 1);
    Q_EMIT m_data->cycleEnded();
}

// As OK or Apply of the preferences dialog does.
void TestFileManager::applyPressureUnit(int unit)
{
    Preferences *prefs = m_registry->preferences();
    const PressureUnit old = prefs->rgaData.pressureUnit;
    prefs->rgaData.pressureUnit = PressureUnit(unit);
    Q_EMIT prefs->rgaPressureUnitChanged(old, prefs->rgaData.pressureUnit);
}

void TestFileManager::fileNames_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<QString>("expected"); // relative path, "*" for the time stamp

    const QString id = QLatin1String(rgaId);
    QTest::newRow("scan mode, one analog step") << true << 0 << 1 << id << "RGAScan"
                                                << "Analog/Analog-*.rgadata";
    QTest::newRow("scan mode, two steps") << true << 0 << 2 << id << "RGAScan"
                                          << "Composite/Composite-*.rgadata";
    QTest::newRow("scan mode, auto-save off") << false << 0 << 1 << id << "RGAScan"
                                              << "Analog/~rgaUntitled-*.rgadata";
    QTest::newRow("serial number") << true << 1 << 1 << id << "RGAScan"
                                   << "SN12345-*.rgadata";
    QTest::newRow("serial number, unparsable ID") << true << 1 << 1 << "KVB??"
                                                  << "RGAScan"
                                                  << "SN-*.rgadata";
    QTest::newRow("user defined") << true << 2 << 2 << id << "Bake"
                                  << "Bake-*.rgadata";
    QTest::newRow("user defined without separators or leading dots")
        << true << 2 << 1 << id << "../x\\y:z/"
        << "xyz-*.rgadata";
    QTest::newRow("unknown option, auto-save off") << false << 7 << 1 << id << "Bake"
                                                   << "~rgaUntitled-*.rgadata";
}

void TestFileManager::fileNames()
{
    QFETCH(bool, autoSave);
    QFETCH(int, option);
    QFETCH(int, steps);
    QFETCH(QString, id);
    QFETCH(QString, userText);
    QFETCH(QString, expected);
    Pref::DataAutoSave &prefs = m_registry->preferences()->rgaData.autoSave;
    prefs.enabled = autoSave;
    prefs.fileNameOption = option;
    prefs.userDefinedText = userText;
    m_params->insertValue("ID", id.toLatin1());
    if (steps == 2)
        m_cfgs->insertNewCfg(1, ScanMode_PressureVsTime);
    QTRY_COMPARE(m_data->stepCount(), steps);

    const QString path = m_files->makeDataFileName();
    QVERIFY(QFileInfo(path).absoluteDir().exists());
    QString pattern = QRegularExpression::escape(expected);
    pattern.replace(QStringLiteral("\\*"), QStringLiteral("\\d{8}-\\d{6}-\\d{3}"));
    QVERIFY2(QRegularExpression("^" + pattern + "$").match(relative(*m_dir, path)).hasMatch(),
             qPrintable(relative(*m_dir, path)));
}

void TestFileManager::runWritesSavedCycles_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("records");
    QTest::newRow("auto-save every cycle") << true << 1 << 5;
    QTest::newRow("auto-save every 2nd cycle") << true << 2 << 2;
    QTest::newRow("auto-save every 3rd cycle") << true << 3 << 1;
    QTest::newRow("every below 1 reads as 1") << true << 0 << 5;
    QTest::newRow("temporary file: every cycle") << false << 3 << 5;
}

void TestFileManager::runWritesSavedCycles()
{
    QFETCH(bool, autoSave);
    QFETCH(int, every);
    QFETCH(int, records);
    Pref::DataAutoSave &prefs = m_registry->preferences()->rgaData.autoSave;
    prefs.enabled = autoSave;
    prefs.saveEveryNScan = every;
    QSignalSpy header(m_files.get(), &FileManager::dataHeaderWritten);
    startRun();
    QCOMPARE(header.size(), 1);
    const QString path = header.first().first().toString();
    QVERIFY(QFile::exists(path));
    QCOMPARE(m_files->isTemporaryDataFile(), !autoSave);
    for (int c = 0; c < 5; ++c)
        feedCycle(c);
    endRun();
    QCOMPARE(m_files->recordsWritten(), records);
    OpenedRun run;
    QCOMPARE(openRunFile(path, 0, run), 0);
    QCOMPARE(run.recordCount, records);
    QCOMPARE(run.header.index.recordCount, records);
    // A temporary file has no view file; a named one has.
    QCOMPARE(QFile::exists(ViewFileManager::viewFilePath(path)), autoSave);

    // The next run replaces a temporary file (names differ by the millisecond).
    QTest::qWait(5);
    startRun();
    QCOMPARE(QFile::exists(path), autoSave);
    endRun();
}

void TestFileManager::uncreatableRunFileIsReported()
{
    QFile blocker(m_dir->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_registry->preferences()->rgaData.fileLocation = blocker.fileName();
    QSignalSpy header(m_files.get(), &FileManager::dataHeaderWritten);
    startRun();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith("Error: Failed to create data file"),
             qPrintable(m_messages.first()));
    QCOMPARE(header.first().first().toString(), QString());
    // No file of that name is the window's.
    QCOMPARE(m_files->dataFileName(), QString());
    feedCycle(0); // nothing to write into
    endRun();
    QCOMPARE(m_files->recordsWritten(), 0);
}

// What feedCycle measured: 100 x cycle + point, at 1000 x cycle ms.
static bool holdsCycle(const std::optional<SpectrumScan> &scan, int cycle, int points)
{
    if (!scan || scan->time != 1000 * cycle || scan->values.size() != points)
        return false;
    for (int i = 0; i < points; ++i) {
        if (scan->values.at(i) != double(100 * cycle + i))
            return false;
    }
    return true;
}

void TestFileManager::longRunReadsOldScansBack_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("every");
    // Scans no file holds stay in memory; written ones beyond the recent
    // ones are read back from the file.
    QTest::newRow("every cycle written") << true << 1;
    QTest::newRow("every 3rd written") << true << 3;
    QTest::newRow("no file") << false << 1;
}

void TestFileManager::longRunReadsOldScansBack()
{
    QFETCH(bool, withFile);
    QFETCH(int, every);
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    prefs.autoSave.enabled = true;
    prefs.autoSave.saveEveryNScan = every;
    if (!withFile) {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        prefs.fileLocation = blocker.fileName();
    }
    const int cycles = 3 * SpectrumHistory::recentInMemory;
    startRun();
    for (int c = 0; c < cycles; ++c)
        feedCycle(c);
    endRun();
    auto *analog = qobject_cast<SpectrumStepData *>(m_data->stepData(0));
    QVERIFY(analog);
    const int points = analog->pointsPerScan();
    const SpectrumHistory &history = analog->history();
    QCOMPARE(history.size(), cycles);

    // A whole mass takes the peak of its window: the window's last point.
    const int peakOffset = analog->pointsPerAmu() < 10 ? 0 : analog->peakHalfWidth();

    // Memory holds the recent scans and those no file holds.
    int inMemory = 0;
    for (int c = 0; c < cycles; ++c) {
        const bool written = withFile && (c + 1) % every == 0;
        const bool recent = c >= cycles - SpectrumHistory::recentInMemory;
        QCOMPARE(history.holdsInMemory(c), recent || !written);
        inMemory += history.holdsInMemory(c) ? 1 : 0;
        QVERIFY2(holdsCycle(analog->scanAt(c), c, points), qPrintable(QString::number(c)));
        // The analysis takes whole masses straight from what is kept or read back.
        QList<double> wholeMasses;
        analog->integerMassValuesAt(c, wholeMasses);
        QCOMPARE(wholeMasses.size(), analog->masses().size());
        for (qsizetype m = 0; m < wholeMasses.size(); ++m) {
            const qsizetype peakPoint = qMin(m * analog->pointsPerAmu() + peakOffset, points - 1);
            QCOMPARE(wholeMasses.at(m), double(100 * c + peakPoint));
        }
    }
    if (withFile && every == 1)
        QCOMPARE(inMemory, SpectrumHistory::recentInMemory);

    // Navigation, trend values and a copy taken for export reach old scans.
    analog->selectScanSpectrumData(1);
    QCOMPARE(analog->shownScan()->values.first(), 100.0);
    QCOMPARE(analog->integerMassValues().first(), 100.0 + peakOffset);
    QCOMPARE(analog->intensityById(analog->startMass(), 2), 200.0 + peakOffset);
    // Averaging of two scans over the whole history, and back.
    QVERIFY(analog->applyAveraging(AvgFunction_Linear, 2));
    for (int c : {1, 2, cycles / 2, cycles - 1})
        QCOMPARE(analog->scanAt(c)->values.first(), 100.0 * c - 50.0);
    QVERIFY(analog->applyAveraging(-1, 2));
    QVERIFY(holdsCycle(analog->scanAt(2), 2, points));
    const SpectrumHistory snapshot = history;
    m_data->resetSteps();
    QVERIFY(holdsCycle(snapshot.at(4), 4, points));
}

void TestFileManager::oldScansAfterTheFileMovedOrBroke_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readable");
    QTest::newRow("renamed (Save As)") << "rename" << true;
    QTest::newRow("removed") << "remove" << true;
    QTest::newRow("cut to its header") << "truncate" << false;
}

void TestFileManager::oldScansAfterTheFileMovedOrBroke()
{
    QFETCH(QString, change);
    QFETCH(bool, readable);
    m_registry->preferences()->rgaData.autoSave.enabled = false;
    QSignalSpy header(m_files.get(), &FileManager::dataHeaderWritten);
    const int cycles = SpectrumHistory::recentInMemory + 8;
    startRun();
    for (int c = 0; c < cycles; ++c)
        feedCycle(c);
    endRun();
    const QString path = header.first().first().toString();
    auto *analog = qobject_cast<SpectrumStepData *>(m_data->stepData(0));
    QVERIFY(!analog->history().holdsInMemory(0));
    if (change == "rename")
        QVERIFY(m_files->saveDataFileAs(m_dir->filePath("kept.rgadata")));
    else if (change == "remove")
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(QFile::resize(path, 64));

    const int points = analog->pointsPerScan();
    QCOMPARE(holdsCycle(analog->scanAt(0), 0, points), readable);
    // A scan that can no longer be read shows nothing and names no value.
    analog->selectScanSpectrumData(0);
    QCOMPARE(analog->currentCycle(), 0);
    QCOMPARE(analog->shownScan()->time, 0);
    QCOMPARE(analog->shownScan()->values.isEmpty(), !readable);
    QCOMPARE(analog->intensityById(analog->startMass(), 0) == noSignalValue, !readable);
    QList<double> wholeMasses;
    analog->integerMassValuesAt(0, wholeMasses);
    QCOMPARE(wholeMasses.isEmpty(), !readable);
    QCOMPARE(analog->applyAveraging(AvgFunction_Linear, 2), true);
    // The recent scans stay whole.
    QVERIFY(holdsCycle(analog->unaveragedOriginals().at(cycles - 1), cycles - 1, points));
}

// Whether the window asks about its run is told by the run's temporary
// file, whatever the steps show: its records count until a Save As during
// the run took every one of them.
void TestFileManager::temporaryRunIsAskedAboutByItsFile_data()
{
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("savedAfter"); // cycles ended at a Save As during the run; -1: none
    QTest::addColumn<QString>("then"); // what becomes of the steps after the run
    QTest::addColumn<bool>("asked");
    QTest::newRow("steps as the run left them") << 2 << -1 << "" << true;
    QTest::newRow("steps built anew") << 2 << -1 << "rebuilt" << true;
    QTest::newRow("steps reset") << 2 << -1 << "reset" << true;
    QTest::newRow("no cycle ended") << 0 << -1 << "" << false;
    QTest::newRow("saved after the last cycle") << 2 << 2 << "rebuilt" << false;
    QTest::newRow("a cycle after the save") << 2 << 1 << "rebuilt" << true;
}

void TestFileManager::temporaryRunIsAskedAboutByItsFile()
{
    QFETCH(int, cycles);
    QFETCH(int, savedAfter);
    QFETCH(QString, then);
    QFETCH(bool, asked);
    m_registry->preferences()->rgaData.autoSave.enabled = false;
    const QString copy = m_dir->filePath("copy.rgadata");
    startRun();
    for (int c = 0; c <= cycles; ++c) {
        if (c == savedAfter)
            QVERIFY2(m_files->saveDataFileAs(copy), qPrintable(m_files->lastError()));
        if (c < cycles)
            feedCycle(c);
    }
    endRun();
    if (then == "rebuilt")
        m_data->onCfgsUpdated();
    else if (then == "reset")
        m_data->resetSteps();
    QCOMPARE(m_data->hasData(), cycles > 0 && then.isEmpty());
    QVERIFY(m_files->isTemporaryDataFile());
    QCOMPARE(m_files->holdsUnsavedRun(), asked);
}

void TestFileManager::temporaryFileDeletion()
{
    m_registry->preferences()->rgaData.autoSave.enabled = false;
    const auto tempRun = [this](int cycles) {
        startRun();
        for (int c = 0; c < cycles; ++c)
            feedCycle(c);
        endRun();
        return m_files->dataFileName();
    };

    // Connecting: the connections dialog asks whether the run may go before
    // it connects, and the answer stands. A connection nobody was asked
    // about (the analyzer's own RGA coming back) asks about a run with
    // records, also once the steps were built anew; Cancel keeps it as the
    // data file, for a later Save As.
    struct Connecting
    {
        int cycles;
        bool letGo;
        FileManager::UnsavedAnswer answer;
        bool asked;
        bool kept;
        bool stepsRebuilt = false;
    };
    const FileManager::UnsavedAnswer cancel = FileManager::UnsavedAnswer::Cancel;
    const FileManager::UnsavedAnswer discard = FileManager::UnsavedAnswer::Continue;
    for (const Connecting &connecting :
         {Connecting {0, false, cancel, false, false}, Connecting {2, true, cancel, false, false},
          Connecting {2, false, discard, true, false}, Connecting {2, false, cancel, true, true},
          Connecting {2, false, cancel, true, true, true}}) {
        const QString path = tempRun(connecting.cycles);
        QVERIFY(QFile::exists(path));
        if (connecting.stepsRebuilt) {
            m_data->onCfgsUpdated();
            QVERIFY(!m_data->hasData());
        }
        if (connecting.letGo)
            m_files->letRunGo();
        m_unsaved = connecting.answer;
        m_questions.clear();
        QSignalSpy names(m_files.get(), &FileManager::dataFileNameChanged);
        m_files->onDeviceConnected();
        QCOMPARE(m_questions,
                 connecting.asked ? QStringList {QStringLiteral("Data Not Saved")} : QStringList());
        QCOMPARE(QFile::exists(path), connecting.kept);
        QCOMPARE(names.size(), connecting.kept ? 0 : 1);
        QCOMPARE(m_files->dataFileName(), connecting.kept ? path : QString());
        QCOMPARE(m_files->isTemporaryDataFile(), connecting.kept);
    }
    m_questions.clear();

    // Before an open or a load, and at exit.
    QString path = tempRun(1);
    QVERIFY(m_files->removeTemporaryDataFile());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!m_files->removeTemporaryDataFile());
    path = tempRun(1);
    m_files.reset();
    QVERIFY(!QFile::exists(path));
}

// A file the user opened is never deleted, whatever its name: a folder or a
// file that carries the temporary mark, or another window's run file. The
// ways this window deletes its own run file leave it alone.
void TestFileManager::userFilesAreNeverDeleted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("then");
    const QStringList names {"~rgaUntitled-keep/run.rgadata", "runs~rgaUntitled/mine.rgadata",
                             "mine~rgaUntitled.rgadata",
                             "~rgaUntitled-20250101-120000-000.rgadata"};
    const QStringList ways {"quit", "open another file", "load a configuration", "connect", "run"};
    for (const QString &name : names) {
        for (const QString &way : ways)
            QTest::addRow("%s, %s", qPrintable(name), qPrintable(way)) << name << way;
    }
}

void TestFileManager::userFilesAreNeverDeleted()
{
    QFETCH(QString, name);
    QFETCH(QString, then);
    m_registry->preferences()->rgaData.autoSave.enabled = false;
    const QString path = m_dir->filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    writeFile(path, {analogStep()}, 2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    QCOMPARE(m_files->openDataFile(path), 0);
    if (then == "open another file") {
        const QString other = m_dir->filePath("other.rgadata");
        writeFile(other, {analogStep()}, 1);
        QVERIFY(!m_files->removeTemporaryDataFile());
        QCOMPARE(m_files->openDataFile(other), 0);
    } else if (then == "load a configuration") {
        QVERIFY(!m_files->removeTemporaryDataFile());
        QCOMPARE(m_files->loadConfigFromFile(path, nullptr), 1); // loaded; it has no view file
    } else if (then == "connect") {
        m_files->onDeviceConnected();
    } else if (then == "run") {
        // The run's own file is temporary, and only that one goes.
        startRun();
        feedCycle(0);
        endRun();
        const QString own = m_files->dataFileName();
        QVERIFY(m_files->isTemporaryDataFile());
        QVERIFY(m_files->removeTemporaryDataFile());
        QVERIFY(!QFile::exists(own));
    }
    m_files.reset();
    QVERIFY2(file.open(QIODevice::ReadOnly), "the user's file was deleted");
    QCOMPARE(file.readAll(), bytes);
}

// Window B opens window A's running temporary file, then goes: A's file
// stays, A goes on writing into it and saves every cycle.
void TestFileManager::anotherWindowsRunFileIsLeftAlone()
{
    m_registry->preferences()->rgaData.autoSave.enabled = false;
    startRun();
    feedCycle(0);
    feedCycle(1);
    const QString running = m_files->dataFileName();
    {
        FileManager other(nullptr, nullptr, m_registry.get());
        other.openDataFile(running); // unfinished: shown or refused, it is A's file
        QCOMPARE(other.dataFileName(), running);
        QVERIFY(!other.removeTemporaryDataFile());
        QVERIFY(QFile::exists(running));
        QVERIFY(!other.isTemporaryDataFile());
    } // B closes
    QVERIFY(QFile::exists(running));
    feedCycle(2);
    endRun();
    const QString saved = m_dir->filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    OpenedRun run;
    QCOMPARE(openRunFile(saved, 0, run), 0);
    QCOMPARE(run.recordCount, 3);
}

// The last run asked about on a connection that came without the
// connections dialog, saved under a name that cannot be written: the user is
// told why, and the run's file stays this window's data file, as on Cancel.
void TestFileManager::failedSaveAsOnConnectingIsTold()
{
    m_registry->preferences()->rgaData.autoSave.enabled = false;
    startRun();
    feedCycle(0);
    feedCycle(1);
    endRun();
    const QString path = m_files->dataFileName();
    const QString target = m_dir->filePath("missing/run.rgadata");
    m_unsaved = FileManager::UnsavedAnswer::SaveAs;
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return target; });
    QSignalSpy saves(m_files.get(), &FileManager::fileSaved);
    m_files->onDeviceConnected();
    QCOMPARE(m_questions, QStringList({"Data Not Saved"}));
    const QString told = QStringLiteral("Error: Failed to rename %1 to %2: ").arg(path, target);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith(told) && m_messages.first().size() > told.size(),
             qPrintable(m_messages.first()));
    QCOMPARE(saves.size(), 0);
    QCOMPARE(m_files->dataFileName(), path);
    OpenedRun run;
    QCOMPARE(openRunFile(path, 0, run), 0);
    QCOMPARE(run.recordCount, 2);
    QVERIFY(!QFile::exists(target));
}

// A run file that cannot take a cycle (a full disk: here a file size
// limit): the box gives the system's reason once and no guess about it.
void TestFileManager::runFileWriteFailureGivesTheSystemsReason()
{
    startRun();
    const QString path = m_files->dataFileName();
    feedCycle(0);
    const qint64 header = QFileInfo(path).size();
    feedCycle(1);
    const qint64 record = QFileInfo(path).size() - header;
    QVERIFY(record > 0);
    {
        // Room for one more cycle and half of the next.
        FileSizeLimit limit(QFileInfo(path).size() + record + record / 2);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        for (int c = 2; c < 6 && m_messages.isEmpty(); ++c)
            feedCycle(c);
    }
    endRun();
    QCOMPARE(m_messages.size(), 1);
    const QRegularExpression told(
        QStringLiteral("^Error: Failed to write to data file %1: (.+)\nThe file keeps the 3 "
                       "cycles saved before; the run goes on without saving\\.$")
            .arg(QRegularExpression::escape(QDir::toNativeSeparators(path))));
    const QRegularExpressionMatch match = told.match(m_messages.first());
    QVERIFY2(match.hasMatch(), qPrintable(m_messages.first()));
    QCOMPARE(match.captured(1).count(qt_error_string(EFBIG)), 1);
    QCOMPARE(m_files->recordsWritten(), 3);
}

// Whether the opened run holds cycle c at record r as feedCycle measured it,
// each value within the relative tolerance.
static bool holdsFedCycle(const OpenedRun &run, int record, int cycle, double tolerance = 0.0)
{
    const auto differ = [tolerance](double value, double fed) {
        return qAbs(value - fed) > tolerance * qAbs(fed);
    };
    for (BaseStepData *step : run.steps) {
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(step)) {
            const std::optional<SpectrumScan> scan = spectrum->scanAt(record);
            if (!scan || scan->time != 1000 * cycle
                || scan->values.size() != spectrum->pointsPerScan())
                return false;
            for (int i = 0; i < scan->values.size(); ++i) {
                if (differ(scan->values.at(i), double(100 * cycle + i)))
                    return false;
            }
        } else if (auto *pvst = qobject_cast<PvstStepData *>(step)) {
            if (pvst->scanStartTimes().value(record, -1) != 1000 * cycle)
                return false;
            for (int i = 0; i < pvst->massSeriesCount(); ++i) {
                if (differ(pvst->massSeries(i)->values.value(record, -1.0), double(10 * cycle + i)))
                    return false;
            }
        }
    }
    return true;
}

// The run's file stops taking cycles (a full disk, here a file size limit,
// or a data folder where no file can be made) and the run goes on: Save As
// writes every cycle to be saved that the window holds, not only those the
// file took; until then the window holds cycles that no file holds.
void TestFileManager::saveAsWritesTheCyclesTheFileLacks_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<int>("every");
    QTest::addColumn<QString>("failure"); // "full disk" or "no file"
    QTest::addColumn<QString>("when"); // "after the run", "during the run", "display averaged"
    QTest::newRow("temporary file, full disk") << false << 1 << "full disk"
                                               << "after the run";
    QTest::newRow("auto-saved file, full disk") << true << 1 << "full disk"
                                                << "after the run";
    QTest::newRow("auto-saved every 2nd cycle, full disk") << true << 2 << "full disk"
                                                           << "after the run";
    QTest::newRow("full disk, saved during the run") << true << 1 << "full disk"
                                                     << "during the run";
    QTest::newRow("full disk, averaging shown") << true << 1 << "full disk"
                                                << "display averaged";
    QTest::newRow("temporary file never made") << false << 1 << "no file"
                                               << "after the run";
    QTest::newRow("auto-saved file never made") << true << 1 << "no file"
                                                << "after the run";
    QTest::newRow("file never made, saved during the run") << true << 1 << "no file"
                                                           << "during the run";
}

void TestFileManager::saveAsWritesTheCyclesTheFileLacks()
{
    QFETCH(bool, autoSave);
    QFETCH(int, every);
    QFETCH(QString, failure);
    QFETCH(QString, when);
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    prefs.autoSave.enabled = autoSave;
    prefs.autoSave.saveEveryNScan = every;
    const QString folder = prefs.fileLocation;
    if (failure == "no file") {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        prefs.fileLocation = blocker.fileName();
    }
    m_cfgs->insertNewCfg(1, ScanMode_PressureVsTime);
    QTRY_COMPARE(m_data->stepCount(), 2);
    startRun();
    const QString runFile = m_files->dataFileName();
    int cycle = 0;
    if (failure == "full disk") {
        for (; cycle < 2 * every; ++cycle)
            feedCycle(cycle);
        FileSizeLimit limit(QFileInfo(runFile).size() + 1);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        while (m_messages.isEmpty() && cycle < 6 * every)
            feedCycle(cycle++);
    }
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_files->recordsWritten(), failure == "full disk" ? 2 : 0);
    // The run goes on, whatever room there is again.
    const int goesOn = cycle + 5;
    for (; cycle < goesOn; ++cycle)
        feedCycle(cycle);
    QVERIFY(m_files->holdsUnsavedRun());
    if (when != "during the run")
        endRun();
    if (when == "display averaged")
        QVERIFY(qobject_cast<SpectrumStepData *>(m_data->stepData(0))
                    ->applyAveraging(AvgFunction_Linear, 2));
    QVERIFY(m_files->holdsUnsavedRun());

    const QString saved = QDir(folder).filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(!m_files->holdsUnsavedRun());
    const auto verifyHoldsEveryCycle = [&](const QString &path, int cycles) {
        OpenedRun run;
        QCOMPARE(openRunFile(path, 0, run), 0);
        QCOMPARE(run.recordCount, cycles / every);
        QCOMPARE(run.header.index.recordCount, cycles / every);
        QCOMPARE(run.steps.size(), 2);
        for (int r = 0; r < run.recordCount; ++r)
            QVERIFY2(holdsFedCycle(run, r, (r + 1) * every - 1), qPrintable(QString::number(r)));
    };
    verifyHoldsEveryCycle(saved, cycle);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo::exists(ViewFileManager::viewFilePath(saved)));
    if (when == "during the run") {
        // The run goes on with its own file; cycles after the copy are
        // again in no file, and the next Save As takes them too.
        QCOMPARE(m_files->dataFileName(), failure == "no file" ? QString() : runFile);
        feedCycle(cycle++);
        QVERIFY(m_files->holdsUnsavedRun());
        endRun();
        QVERIFY(m_files->saveDataFileAs(saved));
        verifyHoldsEveryCycle(saved, cycle);
        return;
    }
    // The saved file is the data file now; a temporary file it replaces goes,
    // an auto-saved one keeps the cycles it took.
    QCOMPARE(m_files->currentDataFileName(), saved);
    QVERIFY(!m_files->isTemporaryDataFile());
    QCOMPARE(QFileInfo::exists(runFile), autoSave && failure == "full disk");
    // Saved again, it is copied as any named file.
    const QString again = QDir(folder).filePath("again.rgadata");
    QVERIFY(m_files->saveDataFileAs(again));
    verifyHoldsEveryCycle(again, cycle);
}

// A cycle the run's file could not take is saved in the unit the file's
// header names, also when the run is shown in another unit since its end:
// the saved file reopens with every cycle as it was measured.
void TestFileManager::cyclesShownInAnotherUnitAreSavedInTheFilesUnit()
{
    startRun();
    const QString runFile = m_files->dataFileName();
    feedCycle(0);
    {
        FileSizeLimit limit(QFileInfo(runFile).size() + 1);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        feedCycle(1);
    }
    feedCycle(2);
    endRun();
    m_data->convertToUnit(PressureUnit_mbar);
    QCOMPARE(m_data->dataUnit(), int(PressureUnit_mbar));
    QVERIFY(m_files->holdsUnsavedRun());

    const QString saved = m_dir->filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    QVERIFY(!m_files->holdsUnsavedRun());
    QCOMPARE(m_files->currentDataFileName(), saved);
    OpenedRun run;
    QCOMPARE(openRunFile(saved, PressureUnit_Torr, run), 0);
    QCOMPARE(run.header.dataUnit, int(PressureUnit_Torr));
    QCOMPARE(run.recordCount, 3);
    for (int r = 0; r < run.recordCount; ++r)
        QVERIFY2(holdsFedCycle(run, r, r, 1e-6), qPrintable(QString::number(r)));
}

bool TestFileManager::fileSizeLimitMissing(const QString &failure)
{
    return failure == "full disk" && !FileSizeLimit::available();
}

void TestFileManager::runHoldingCycles(const QString &failure, bool autoSave, int cycles)
{
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    prefs.autoSave.enabled = autoSave;
    if (failure == "no file") {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        prefs.fileLocation = blocker.fileName();
    }
    m_cfgs->insertNewCfg(1, ScanMode_PressureVsTime);
    QTRY_COMPARE_WITH_TIMEOUT(m_data->stepCount(), 2, 10000);
    startRun();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (failure == "full disk" && cycle == 2) {
            FileSizeLimit limit(QFileInfo(m_files->dataFileName()).size() + 1);
            QVERIFY(limit.isActive());
            feedCycle(cycle);
        } else {
            feedCycle(cycle);
        }
    }
    endRun();
    // Told once, at the failure; the run went on.
    QVERIFY2(m_messages.size() == 1, qPrintable(m_messages.join('\n')));
    QVERIFY(m_files->holdsUnsavedRun());
}

// Cycles the run's file could not take are the run's, not the steps': no
// command on the steps (Apply, a mode change, a step added, duplicated,
// deleted or moved, peak tuning, a unit change) drops them. The window asks
// about them and Save As writes every one as measured, into the file's
// header and unit.
void TestFileManager::heldCyclesOutliveStepCommands_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("command");
    const QList<std::tuple<const char *, QString, bool>> failures {
        {"temporary file, full disk", "full disk", false},
        {"auto-saved file, full disk", "full disk", true},
        {"no data folder", "no file", false}};
    const QStringList commands {"Apply",    "mode change", "add",         "duplicate",
                                "delete",   "move",        "peak tuning", "unit change"};
    for (const auto &[name, failure, autoSave] : failures) {
        for (const QString &command : commands)
            QTest::addRow("%s, %s", name, qPrintable(command)) << failure << autoSave << command;
    }
}

void TestFileManager::heldCyclesOutliveStepCommands()
{
    QFETCH(QString, failure);
    QFETCH(bool, autoSave);
    QFETCH(QString, command);
    const int cycles = 5;
    if (fileSizeLimitMissing(failure))
        QSKIP("no file size limit on this system");
    runHoldingCycles(failure, autoSave, cycles);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_files->recordsWritten(), failure == "full disk" ? 2 : 0);

    // As the step editors and the tuning pane edit the run controller's
    // steps; each edit reaches the step data one event-loop turn later.
    QSignalSpy updated(m_data.get(), &ScanDataManager::stepUpdated);
    QSignalSpy inserted(m_data.get(), &ScanDataManager::stepInserted);
    QSignalSpy removed(m_data.get(), &ScanDataManager::stepRemoved);
    QSignalSpy swapped(m_data.get(), &ScanDataManager::stepsSwapped);
    QSignalSpy created(m_data.get(), &ScanDataManager::stepsCreated);
    if (command == "Apply") {
        qobject_cast<MassRangeCfg *>(m_cfgs->cfgs().first())->setStopMass(5);
        m_cfgs->notifyCfgUpdated(0);
        QTRY_COMPARE(updated.size(), 1);
    } else if (command == "mode change") {
        m_cfgs->changeCfgMode(0, ScanMode_Histogram);
        QTRY_COMPARE(updated.size(), 1);
    } else if (command == "add") {
        m_cfgs->insertNewCfg(2, ScanMode_Analog);
        QTRY_COMPARE(inserted.size(), 1);
    } else if (command == "duplicate") {
        m_cfgs->insertCfgCopy(1, m_cfgs->cfgs().first());
        QTRY_COMPARE(inserted.size(), 1);
    } else if (command == "delete") {
        m_cfgs->removeCfg(1);
        QTRY_COMPARE(removed.size(), 1);
    } else if (command == "move") {
        m_cfgs->swapCfgs(0, 1);
        QTRY_COMPARE(swapped.size(), 1);
    } else if (command == "peak tuning") {
        m_cfgs->enterPeakTuning();
        QVERIFY(!m_data->hasData());
        m_cfgs->exitPeakTuning();
        QCOMPARE(created.size(), 1);
    } else if (command == "unit change") {
        applyPressureUnit(PressureUnit_mbar);
        QCOMPARE(m_data->dataUnit(), int(PressureUnit_mbar));
    }
    QVERIFY(m_files->holdsUnsavedRun());

    const QString saved = m_dir->filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(!m_files->holdsUnsavedRun());
    QCOMPARE(m_files->currentDataFileName(), saved);
    OpenedRun run;
    QCOMPARE(openRunFile(saved, PressureUnit_Torr, run), 0);
    QCOMPARE(run.header.dataUnit, int(PressureUnit_Torr));
    QCOMPARE(run.header.cfgs.size(), 2);
    QCOMPARE(run.header.cfgs.first()->mode(), int(ScanMode_Analog));
    QCOMPARE(run.recordCount, cycles);
    QCOMPARE(run.header.index.recordCount, cycles);
    for (int r = 0; r < run.recordCount; ++r)
        QVERIFY2(holdsFedCycle(run, r, r, 1e-6), qPrintable(QString::number(r)));
}

// A Save As that cannot write the run (here: into a folder that does not
// exist) says in words that nothing went there, how many of the run's cycles
// its file holds and which cycles no file holds; the window keeps those, and
// the next Save As writes them all.
void TestFileManager::failedSaveAsTellsWhereTheCyclesAre_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("told");
    QTest::newRow("full disk")
        << "full disk"
        << "Nothing was written there. The run's file holds 2 of its 6 saved cycles; the other 4 "
           "(cycles 3 to 6) are in no file, and the window keeps them for another Save As.";
    QTest::newRow("no data folder")
        << "no file"
        << "Nothing was written there. No file holds the run's 6 saved cycles (cycles 1 to 6); "
           "the window keeps them for another Save As.";
}

void TestFileManager::failedSaveAsTellsWhereTheCyclesAre()
{
    QFETCH(QString, failure);
    QFETCH(QString, told);
    const int cycles = 6;
    if (fileSizeLimitMissing(failure))
        QSKIP("no file size limit on this system");
    runHoldingCycles(failure, false, cycles);
    if (QTest::currentTestFailed())
        return;
    const QString runFile = m_files->dataFileName();
    const QString unwritable = m_dir->filePath("missing/saved.rgadata");
    QSignalSpy saves(m_files.get(), &FileManager::fileSaved);
    QVERIFY(!m_files->saveDataFileAs(unwritable));
    const QStringList lines = m_files->lastError().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().startsWith(failure == "no file"
                                          ? QStringLiteral("Failed to save file %1: ").arg(unwritable)
                                          : QStringLiteral("Failed to copy %1 to %2: ")
                                                .arg(runFile, unwritable)),
             qPrintable(lines.first()));
    QCOMPARE(lines.last(), told);
    QCOMPARE(saves.size(), 0);
    QVERIFY(!QFileInfo::exists(unwritable));
    QVERIFY(m_files->holdsUnsavedRun());
    QCOMPARE(m_files->dataFileName(), runFile);

    const QString saved = m_dir->filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    OpenedRun run;
    QCOMPARE(openRunFile(saved, 0, run), 0);
    QCOMPARE(run.recordCount, cycles);
    for (int r = 0; r < run.recordCount; ++r)
        QVERIFY2(holdsFedCycle(run, r, r), qPrintable(QString::number(r)));
}

// A connection that comes while the run holds cycles no file took asks
// first, whether the run's file is named or there is none; Cancel keeps
// them for a Save As, going on lets them go. An answer given before the
// connection (the connections dialog's question) stands.
void TestFileManager::heldCyclesAreAskedAboutOnConnecting_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("answer"); // "Cancel", "Continue" or "given before"
    for (const char *failure : {"full disk", "no file"}) {
        for (const char *answer : {"Cancel", "Continue", "given before"})
            QTest::addRow("%s, %s", failure, answer) << failure << answer;
    }
}

void TestFileManager::heldCyclesAreAskedAboutOnConnecting()
{
    QFETCH(QString, failure);
    QFETCH(QString, answer);
    if (fileSizeLimitMissing(failure))
        QSKIP("no file size limit on this system");
    runHoldingCycles(failure, true, 4);
    if (QTest::currentTestFailed())
        return;
    const QString runFile = m_files->dataFileName();
    m_questions.clear();
    m_unsaved = answer == "Cancel" ? FileManager::UnsavedAnswer::Cancel
                                   : FileManager::UnsavedAnswer::Continue;
    if (answer == "given before")
        m_files->letRunGo();
    m_files->onDeviceConnected();
    QCOMPARE(m_questions, answer == "given before" ? QStringList()
                                                   : QStringList {QStringLiteral("Data Not Saved")});
    const bool kept = answer == "Cancel";
    QCOMPARE(m_files->holdsUnsavedRun(), kept);
    QCOMPARE(m_files->dataFileName(), kept ? runFile : QString());
    // The auto-saved file is the user's: it stays, with the cycles it took.
    if (failure == "full disk")
        QVERIFY(QFileInfo::exists(runFile));
    const QString saved = m_dir->filePath("saved.rgadata");
    if (kept) {
        QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
        OpenedRun run;
        QCOMPARE(openRunFile(saved, 0, run), 0);
        QCOMPARE(run.recordCount, 4);
    }
}

// Peak tuning sets the run's step data aside and gives them back on
// closing, but only while that run is still the window's: once a connection
// let it go or a file was opened, closing shows empty steps, and Save As
// saves what the window holds (the run, the file opened, or the steps
// alone), never the run let go.
void TestFileManager::runLetGoIsNotGivenBackAfterTuning_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("givenBack");
    QTest::addColumn<int>("savedRecords");
    QTest::newRow("nothing") << "" << true << 2;
    QTest::newRow("a connection, the run let go") << "connection" << false << 0;
    QTest::newRow("another file opened") << "open" << false << 3;
}

void TestFileManager::runLetGoIsNotGivenBackAfterTuning()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, givenBack);
    QFETCH(int, savedRecords);
    const QString other = m_dir->filePath("other.rgadata");
    writeFile(other, {analogStep(1, 4)}, 3);
    m_registry->preferences()->rgaData.autoSave.enabled = false;
    startRun();
    feedCycle(0);
    feedCycle(1);
    endRun();
    const QString runFile = m_files->dataFileName();
    m_cfgs->enterPeakTuning();
    QVERIFY(!m_data->hasData());
    if (meanwhile == "connection") {
        m_files->letRunGo();
        m_files->onDeviceConnected();
        QVERIFY(!QFileInfo::exists(runFile));
    } else if (meanwhile == "open") {
        QCOMPARE(m_files->openDataFile(other), 0);
    }
    m_cfgs->exitPeakTuning();
    QCOMPARE(m_data->hasData(), givenBack);
    QCOMPARE(m_files->holdsUnsavedRun(), givenBack);

    const QString saved = m_dir->filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    OpenedRun run;
    QCOMPARE(openRunFile(saved, 0, run), savedRecords > 0 ? 0 : int(DataFile_NoData));
    QCOMPARE(run.recordCount, savedRecords);
}

// A window that shows scans of a run let go on a connection, or of a file
// no longer its own, has nothing to save them from: Save As says so and
// writes nothing, rather than a file of the steps alone.
void TestFileManager::scansNoRunHoldsAreNotSavedAsHeaderOnly_data()
{
    QTest::addColumn<QString>("shown");
    QTest::newRow("a run let go on a connection") << "run";
    QTest::newRow("a file, then a connection") << "file";
}

void TestFileManager::scansNoRunHoldsAreNotSavedAsHeaderOnly()
{
    QFETCH(QString, shown);
    if (shown == "run") {
        m_registry->preferences()->rgaData.autoSave.enabled = false;
        startRun();
        feedCycle(0);
        endRun();
        m_files->letRunGo();
    } else {
        const QString opened = m_dir->filePath("opened.rgadata");
        writeFile(opened, {analogStep()}, 2);
        QCOMPARE(m_files->openDataFile(opened), 0);
    }
    m_files->onDeviceConnected();
    QVERIFY(m_data->hasData());
    QCOMPARE(m_files->currentDataFileName(), QString());

    const QString target = m_dir->filePath("saved.rgadata");
    QSignalSpy saves(m_files.get(), &FileManager::fileSaved);
    QVERIFY(!m_files->saveDataFileAs(target));
    QCOMPARE(m_files->lastError(),
             QStringLiteral("Failed to save file %1: the scans shown are no longer held by a run "
                            "or file of this window (it was let go), so there is nothing to save "
                            "them from. Nothing was written.")
                 .arg(target));
    QCOMPARE(saves.size(), 0);
    QVERIFY(!QFileInfo::exists(target));
}

void TestFileManager::recordsKeepTheUnitTheHeaderNames_data()
{
    QTest::addColumn<QList<int>>("units"); // the run's, then each one applied
    QTest::addColumn<QList<int>>("appliedAfter"); // cycles ended before each
    QTest::addColumn<int>("cycles");
    const int pa = PressureUnit_Pa;
    const int mbar = PressureUnit_mbar;
    const int torr = PressureUnit_Torr;
    QTest::newRow("Torr to Pa") << QList<int> {torr, pa} << QList<int> {2} << 5;
    QTest::newRow("Torr to mbar") << QList<int> {torr, mbar} << QList<int> {2} << 5;
    QTest::newRow("mbar to Torr") << QList<int> {mbar, torr} << QList<int> {1} << 4;
    QTest::newRow("Torr to mbar to Pa") << QList<int> {torr, mbar, pa} << QList<int> {1, 3} << 5;
    QTest::newRow("Torr to Pa before the first cycle")
        << QList<int> {torr, pa} << QList<int> {0} << 3;
    // Scans of either unit leave memory and are read back from the file.
    QTest::newRow("Torr to Pa, old scans read back")
        << QList<int> {torr, pa} << QList<int> {4} << SpectrumHistory::recentInMemory + 12;
}

// The unit shown changes during a run (the preferences applied): the window
// follows it, and the run's file keeps every record in the unit its header
// names, so that the file reopens with every cycle as it was measured.
void TestFileManager::recordsKeepTheUnitTheHeaderNames()
{
    QFETCH(QList<int>, units);
    QFETCH(QList<int>, appliedAfter);
    QFETCH(int, cycles);
    const QList<BaseCfg *> cfgs {analogStep(1, 10), pvstStep({18, 28, 44})};
    m_cfgs->setCfgs(cfgs);
    qDeleteAll(cfgs);
    m_data->onCfgsUpdated();
    QCOMPARE(m_data->stepCount(), 2);
    applyPressureUnit(units.first());
    QSignalSpy header(m_files.get(), &FileManager::dataHeaderWritten);
    startRun();
    QCOMPARE(header.size(), 1);
    const QString path = header.first().first().toString();
    QList<int> unitOfCycle;
    for (int c = 0, change = 0; c < cycles; ++c) {
        for (; change < appliedAfter.size() && appliedAfter.at(change) == c; ++change)
            applyPressureUnit(units.at(change + 1));
        unitOfCycle << m_data->dataUnit();
        feedCycleWithTotalPressure(c);
    }
    endRun();
    QCOMPARE(m_files->recordsWritten(), cycles);
    QCOMPARE(m_data->dataUnit(), units.last());

    // Torr to the unit.
    const QMap<int, double> scale {{PressureUnit_Torr, 1.0}, {PressureUnit_mbar, 1.333223684},
                                   {PressureUnit_Pa, 133.3223684}};
    // Every cycle of the steps as it was measured, in unit.
    const auto verifyCycles = [&](const QList<BaseStepData *> &steps, int unit,
                                  const char *where) {
        auto *analog = qobject_cast<SpectrumStepData *>(steps.at(0));
        auto *pvst = qobject_cast<PvstStepData *>(steps.at(1));
        QVERIFY(analog && pvst);
        QCOMPARE(analog->cycleCount(), cycles);
        QCOMPARE(pvst->massSeriesCount(), 3);
        QCOMPARE(pvst->massSeries(2)->values.size(), cycles);
        // Within the precision of the file's single-precision values.
        const auto near = [](double value, double expected) {
            return qAbs(value - expected) <= 1e-6 * qAbs(expected);
        };
        for (int c = 0; c < cycles; ++c) {
            const double f = scale.value(unit) / scale.value(unitOfCycle.at(c));
            const auto said = [&](const QString &what, double value, double expected) {
                return QStringLiteral("%1 in %2, cycle %3 (measured in %4): %5 is %6, was %7")
                    .arg(where, pressureUnitNames.value(unit))
                    .arg(c)
                    .arg(pressureUnitNames.value(unitOfCycle.at(c)), what)
                    .arg(value)
                    .arg(expected);
            };
            const std::optional<SpectrumScan> scan = analog->scanAt(c);
            QVERIFY(scan && scan->values.size() == analog->pointsPerScan());
            for (int i = 0; i < scan->values.size(); ++i) {
                const double expected = f * (100 * c + i + 1.5);
                QVERIFY2(near(scan->values.at(i), expected),
                         qPrintable(said(QStringLiteral("point %1").arg(i), scan->values.at(i),
                                         expected)));
            }
            for (int m = 0; m < pvst->massSeriesCount(); ++m) {
                const double value = pvst->massSeries(m)->values.at(c);
                const double expected = f * (10 * c + m + 1.25);
                QVERIFY2(near(value, expected),
                         qPrintable(said(QStringLiteral("series %1").arg(m), value, expected)));
            }
            const double expected = f * (c + 1) / 1000.0;
            QVERIFY2(near(analog->totalPressure(c), expected),
                     qPrintable(said(QStringLiteral("total pressure"), analog->totalPressure(c),
                                     expected)));
        }
    };
    // The window shows the run in the unit applied last.
    verifyCycles(m_data->steps(), units.last(), "shown");
    if (QTest::currentTestFailed())
        return;
    // Opened again, the file shows them in the unit its header names, the
    // run's.
    QCOMPARE(m_files->openDataFile(path), 0);
    QCOMPARE(m_files->dataUnit(), units.first());
    verifyCycles(m_data->steps(), units.first(), "reopened");
    if (QTest::currentTestFailed())
        return;
    // A reader that converts (a background reference) gives them in the unit
    // it asks for.
    OpenedRun run;
    QCOMPARE(openRunFile(path, units.last(), run), 0);
    verifyCycles(run.steps, units.last(), "read converted");
}

namespace {

// The scans of the first step of a run file as the file holds them (an
// opened run keeps its older scans in single precision).
QList<SpectrumScan> scansInFile(const QString &path, bool *single)
{
    RunFileHeader header;
    RunRecordReader reader;
    QList<SpectrumScan> scans;
    if (reader.open(path, header, 0) != 0)
        return scans;
    *single = header.singlePrecision;
    QList<BaseStepData *> steps;
    for (int i = 0; i < header.cfgs.size(); ++i)
        steps.append(createStepData(i, header.cfgs.at(i), nullptr, nullptr));
    if (reader.locateRecords(header, steps) == 0) {
        for (qint64 r = 0; r < reader.recordCount(); ++r) {
            SpectrumScan scan;
            if (reader.readScan(r, steps.first(), scan) != 0)
                break;
            scans.append(scan);
        }
    }
    qDeleteAll(steps);
    return scans;
}

} // namespace

// A run whose file holds doubles (its configuration was loaded from such a
// file) loses its file part way, or never has one, and goes on for more
// cycles than the window keeps among the recent ones: Save As writes every
// cycle as measured, at the file's precision, none rounded to what older
// scans were kept in.
void TestFileManager::saveAsKeepsTheFilesPrecision_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("failure"); // "full disk" or "no file"
    QTest::newRow("double precision, full disk") << false << "full disk";
    QTest::newRow("double precision, file never made") << false << "no file";
    QTest::newRow("single precision, full disk") << true << "full disk";
}

void TestFileManager::saveAsKeepsTheFilesPrecision()
{
    QFETCH(bool, single);
    QFETCH(QString, failure);
    const QString config = m_dir->filePath("config.rgadata");
    writeFile(config, {analogStep()}, 1, single);
    QCOMPARE(m_files->loadConfigFromFile(config, nullptr), 1); // no view file
    QTRY_VERIFY(m_data->stepCount() == 1 && m_data->stepData(0)->cfg() == m_cfgs->cfgs().first());
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    prefs.autoSave.enabled = true;
    if (failure == "no file") {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        prefs.fileLocation = blocker.fileName();
    }
    startRun();
    auto *analog = qobject_cast<SpectrumStepData *>(m_data->stepData(0));
    QVERIFY(analog);
    analog->setPpFactor(1.0 / 3.0); // values that a float cannot hold
    QList<QList<double>> measured;
    int cycle = 0;
    const auto measure = [&] {
        feedCycle(cycle++);
        measured.append(analog->lastScan()->values);
    };
    if (failure == "full disk") {
        const QString runFile = m_files->dataFileName();
        measure();
        measure();
        FileSizeLimit limit(QFileInfo(runFile).size() + 1);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        measure();
    }
    QCOMPARE(m_messages.size(), 1);
    while (cycle < 3 * SpectrumHistory::recentInMemory)
        measure();
    endRun();

    const QString saved = m_dir->filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    bool savedSingle = !single;
    const QList<SpectrumScan> scans = scansInFile(saved, &savedSingle);
    QCOMPARE(savedSingle, single);
    QCOMPARE(scans.size(), cycle);
    for (int c = 0; c < cycle; ++c) {
        QList<double> expected = measured.at(c);
        if (single) {
            for (double &v : expected)
                v = double(float(v));
        }
        QVERIFY2(scans.at(c).values == expected, qPrintable(QStringLiteral("cycle %1").arg(c)));
    }
}

namespace {

// Writes the file of a kind that openResults and the refusals name.
void writeFileOfKind(const QString &path, const QString &kind)
{
    if (kind == "text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Not a run data file at all, only text.\n");
    } else if (kind == "noKvb" || kind == "long noKvb") {
        QList<BaseCfg *> cfgs {analogStep()};
        const QString id = kind == "noKvb" ? QStringLiteral("XYZMSQ200VER0.00SN1")
                                           : QString(8000, QLatin1Char('X'));
        writeFile(path, cfgs, 1, headerFor(cfgs, id));
        qDeleteAll(cfgs);
    } else if (kind == "33 steps" || kind == "32 steps, header only") {
        QList<BaseCfg *> cfgs;
        for (int i = kind == "33 steps" ? 0 : 1; i < 33; ++i)
            cfgs.append(analogStep(1, 300));
        QVERIFY(RunDataFileWriter::writeHeaderOnly(path, headerFor(cfgs)));
        qDeleteAll(cfgs);
    } else if (kind == "header only" || kind == "no RGA") {
        QList<BaseCfg *> cfgs {analogStep()};
        QVERIFY(RunDataFileWriter::writeHeaderOnly(path, headerFor(cfgs, rgaId, kind != "no RGA")));
        qDeleteAll(cfgs);
    } else if (kind == "sound") {
        writeFile(path, {analogStep()}, 2);
    } else if (kind == "cut in the header") {
        writeFile(path, {analogStep()}, 2);
        QVERIFY(QFile::resize(path, 100));
    } else if (kind == "old version, cut") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QDataStream out(&f);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData(RunDataFile::headerText().constData(), RunDataFile::headerTextSize);
        out << qint32(7) << qint8(1);
    } else if (kind == "damaged records") {
        // A sound header; the second record's scan claims more points than
        // the step has.
        writeFile(path, {analogStep()}, 3);
        RunDataFileReader reader;
        RunFileHeader header;
        QCOMPARE(reader.open(path), 0);
        QCOMPARE(reader.readHeader(header, 0), 0);
        const qint64 auxBlock = 5 * 4 + 4, scanTime = 8;
        const qint64 count = header.index.dataStart + header.index.firstRecordSize + auxBlock
            + scanTime;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(count));
        char raw[4];
        qToLittleEndian<quint32>(999, raw);
        QCOMPARE(f.write(raw, 4), qint64(4));
    }
}

} // namespace

void TestFileManager::openResults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("paramsSignals");
    // Whether the file's steps were built, with their docks.
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("lastError");
    QTest::newRow("missing file") << "missing" << 201 << 0 << false << "";
    QTest::newRow("not a data file") << "text" << 202 << 0 << false << "";
    QTest::newRow("ID without KVB") << "noKvb" << 205 << 0 << false << "";
    // A refused file is not announced: the shown parameter set stays.
    QTest::newRow("33 steps") << "33 steps" << 205 << 0 << false << "";
    QTest::newRow("header only: no data") << "header only" << 206 << 0 << false << "";
    QTest::newRow("32 steps, header only: no data")
        << "32 steps, header only" << 206 << 0 << false << "";
    QTest::newRow("header only without RGA") << "no RGA" << 208 << 0 << false << "";
    QTest::newRow("sound file, view file missing")
        << "sound" << 0 << 1 << true << "View file %1 is not found. View settings are not loaded.";
}

void TestFileManager::openResults()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    QFETCH(int, paramsSignals);
    QFETCH(bool, built);
    QFETCH(QString, lastError);
    const QString path = m_dir->filePath("file.rgadata");
    writeFileOfKind(path, kind);
    QSignalSpy params(m_files.get(), &FileManager::rgaParamsAvailable);
    QSignalSpy header(m_files.get(), &FileManager::headerInfoAvailable);
    QSignalSpy data(m_files.get(), &FileManager::dataAvailable);
    QSignalSpy created(m_data.get(), &ScanDataManager::stepsCreated);
    QCOMPARE(m_files->openDataFile(path), result);
    QCOMPARE(params.size(), paramsSignals);
    QCOMPARE(header.size(), built ? 1 : 0);
    QCOMPARE(created.size(), built ? 1 : 0);
    QCOMPARE(data.size(), result == 0 ? 1 : 0);
    QCOMPARE(m_files->lastError(), lastError.arg(ViewFileManager::viewFilePath(path)));
}

void TestFileManager::refusedFileAfterAShownOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("ID without KVB") << "noKvb" << 205;
    QTest::newRow("33 steps") << "33 steps" << 205;
    QTest::newRow("header only") << "header only" << 206;
    QTest::newRow("configuration, declined") << "declined configuration" << 2;
    QTest::newRow("configuration, loaded") << "configuration" << 1;
}

// A refused file, or a configuration, replaces the steps a shown file's
// docks were built on: no step data is left on a step that is gone.
void TestFileManager::refusedFileAfterAShownOne()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    const QString shown = m_dir->filePath("shown.rgadata");
    writeFile(shown, {analogStep(), pvstStep({18, 28}), new ControlCfg}, 2);
    QCOMPARE(m_files->openDataFile(shown), 0);
    QCOMPARE(m_data->stepCount(), 3);
    const QString refused = m_dir->filePath("refused.rgadata");
    if (kind.endsWith("configuration")) {
        // Beyond the mass range of an instrument not connected (100): asked.
        QList<BaseCfg *> cfgs {analogStep(1, 150)};
        QVERIFY(RunDataFileWriter::writeHeaderOnly(refused, headerFor(cfgs)));
        qDeleteAll(cfgs);
        m_answer = !kind.startsWith("declined");
        DeviceProxy proxy;
        QCOMPARE(m_files->loadConfigFromFile(refused, &proxy), result);
    } else {
        writeFileOfKind(refused, kind);
        QCOMPARE(m_files->openDataFile(refused), result);
    }
    const QList<BaseCfg *> *followed = m_data->followedCfgs();
    QVERIFY(followed);
    QCOMPARE(m_data->stepCount(), followed->size());
    for (int i = 0; i < m_data->stepCount(); ++i)
        QCOMPARE(m_data->stepData(i)->cfg(), followed->at(i));
    QCOMPARE(m_docks->docks().size(), followed->size());
}

void TestFileManager::refusedFileKeepsTheShownOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("no data file") << "text" << 202;
    QTest::newRow("cut in the header") << "cut in the header" << 205;
    QTest::newRow("older version, cut") << "old version, cut" << 205;
    QTest::newRow("ID without KVB") << "noKvb" << 205;
    QTest::newRow("33 steps") << "33 steps" << 205;
    QTest::newRow("header only") << "header only" << 206;
    QTest::newRow("damaged records after a sound header") << "damaged records" << 205;
}

// A file refused leaves what is shown as it was: the steps, their scans,
// the header values, the data file and its format version (by which the
// view file of a save is written).
void TestFileManager::refusedFileKeepsTheShownOne()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    const QString shown = m_dir->filePath("shown.rgadata");
    writeFile(shown, {analogStep(), pvstStep({18, 28})}, 2);
    QCOMPARE(m_files->openDataFile(shown), 0);
    const QList<BaseCfg *> cfgs = m_files->steps();
    const QList<BaseStepData *> steps = m_data->steps();
    const RgaParams *params = m_files->rgaParams();
    QCOMPARE(m_status->rgaParams(), params);
    const QString refused = m_dir->filePath("refused.rgadata");
    writeFileOfKind(refused, kind);
    QSignalSpy announced(m_files.get(), &FileManager::rgaParamsAvailable);
    QSignalSpy header(m_files.get(), &FileManager::headerInfoAvailable);
    QSignalSpy created(m_data.get(), &ScanDataManager::stepsCreated);

    QCOMPARE(m_files->openDataFile(refused), result);

    QCOMPARE(announced.size() + header.size() + created.size(), 0);
    QCOMPARE(m_files->dataFileName(), shown);
    QCOMPARE(m_files->steps(), cfgs);
    QCOMPARE(m_files->rgaParams(), params);
    QCOMPARE(m_status->rgaParams(), params);
    QCOMPARE(m_data->steps(), steps);
    QCOMPARE(m_data->cycleCount(), 2);
    auto *analog = qobject_cast<SpectrumStepData *>(m_data->stepData(0));
    QVERIFY(analog);
    QCOMPARE(analog->cfg(), cfgs.first());
    QCOMPARE(analog->history().size(), 2);
    QCOMPARE(analog->scanAt(1)->values.first(), 100.5);
    QCOMPARE(FileManager::dataFileVersion(), 18);
    const QString copy = m_dir->filePath("copy.rgadata");
    QVERIFY(m_files->saveDataFileAs(copy));
    QVERIFY(QFile::exists(ViewFileManager::viewFilePath(copy)));
    OpenedRun run;
    QCOMPARE(openRunFile(copy, 0, run), 0);
    QCOMPARE(run.recordCount, 2);
}

// Whenever the file manager announces a file, the step data are built on
// the steps the scan data follow: never on steps already freed.
void TestFileManager::stepDataFollowTheShownSteps()
{
    QStringList strays;
    const auto check = [&](const char *when) {
        const QList<BaseCfg *> *followed = m_data->followedCfgs();
        bool built = followed && followed->size() == m_data->stepCount();
        for (int i = 0; built && i < m_data->stepCount(); ++i)
            built = m_data->stepData(i)->cfg() == followed->at(i);
        if (!built)
            strays << QLatin1String(when);
    };
    connect(m_files.get(), &FileManager::rgaParamsAvailable, this, [&] { check("params"); });
    connect(m_files.get(), &FileManager::headerInfoAvailable, this, [&] { check("header"); });
    connect(m_files.get(), &FileManager::dataAvailable, this, [&] { check("data"); });
    const QString first = m_dir->filePath("first.rgadata");
    writeFile(first, {analogStep(), pvstStep({18, 28}), new ControlCfg}, 2);
    const QString second = m_dir->filePath("second.rgadata");
    writeFile(second, {pvstStep({40})}, 3);

    QCOMPARE(m_files->openDataFile(first), 0);
    QCOMPARE(m_files->openDataFile(second), 0);
    QCOMPARE(m_files->openDataFile(first), 0);
    QCOMPARE(strays, QStringList());
    QCOMPARE(m_data->stepCount(), 3);
    QCOMPARE(m_data->cycleCount(), 2);
}

void TestFileManager::openRestoresDataAndHeader()
{
    const QString path = m_dir->filePath("run.rgadata");
    writeFile(path, {analogStep(), pvstStep({18, 28}), new ControlCfg}, 3);
    QJsonObject view {{"dockWidgets", QJsonArray()}, {"udsDockWidgets", QJsonArray {1}}};
    QVERIFY(ViewFileManager::writeJsonFile(ViewFileManager::viewFilePath(path), view));
    QSignalSpy loading(m_files.get(), &FileManager::loadingViewData);
    QSignalSpy header(m_files.get(), &FileManager::headerInfoAvailable);
    m_registry->preferences()->rgaData.pressureUnit = PressureUnit_mbar;

    QCOMPARE(m_files->openDataFile(path), 0);
    QCOMPARE(m_files->lastError(), QString());
    QCOMPARE(header.size(), 1);
    QCOMPARE(loading.size(), 1);
    QCOMPARE(loading.first().first().toJsonObject(), view);
    // The docks take the file's unit.
    QCOMPARE(m_docks->docks().size(), 3);
    QCOMPARE(qobject_cast<PlotDock *>(m_docks->docks().at(0).data())->fileDataUnit(), 0);
    QCOMPARE(m_files->steps().size(), 3);
    QVERIFY(m_files->pressureReductionEnabled());
    QCOMPARE(m_files->pressureReductionFactor(), 2.5);
    QCOMPARE(m_files->rgaParams()->id(), QLatin1String(rgaId));
    QCOMPARE(m_status->rgaParams(), m_files->rgaParams());
    QCOMPARE(m_data->stepCount(), 3);
    QCOMPARE(m_data->cycleCount(), 3);
    auto *analog = qobject_cast<SpectrumStepData *>(m_data->stepData(0));
    QCOMPARE(analog->history().size(), 3);
    QCOMPARE(analog->scanAt(2)->values.first(), 200.5);
    QCOMPARE(m_files->currentDataFileName(), path);
    QCOMPARE(FileManager::dataFileVersion(), 18);
}

// A data file written while the I/O set-up took names of any length opens;
// its name is kept whole and the auxiliary-signal table shows it cut short,
// whole in the tool tip.
void TestFileManager::longAnalogInputNameOpens()
{
    const QString name = QStringLiteral("Pirani gauge at the second inlet, port 3");
    QCOMPARE(name.size(), 40);
    const QString path = m_dir->filePath("named.rgadata");
    QList<BaseCfg *> cfgs {pvstStep({18, 28})};
    QJsonObject header = headerFor(cfgs);
    header.insert("analogVinMap",
                  QJsonObject {{"enabled", true}, {"measName", name}, {"unit", "Torr"}});
    writeFile(path, cfgs, 2, header);
    qDeleteAll(cfgs);

    QCOMPARE(m_files->openDataFile(path), 0);
    QCOMPARE(m_files->analogVinMap()->measName, name);
    const QString whole = name + QStringLiteral(" (Torr)");
    QCOMPARE(m_data->stepData(0)->analogInVoltageLabel(true), whole);
    auto *dock = qobject_cast<PlotDock *>(m_docks->docks().at(0).data());
    const QTableWidgetItem *row = dock->massTablePanel()->ssItemById(1300, 0);
    QVERIFY(row);
    QCOMPARE(row->toolTip(), whole);
    QVERIFY2(row->text().endsWith(QChar(0x2026)), qPrintable(row->text()));
}

void TestFileManager::loadConfiguration()
{
    // Steps beyond a 100 AMU instrument are corrected after a Yes; the
    // file without an RGA (a configuration saved offline) loads.
    const QString path = m_dir->filePath("config.rgadata");
    QList<BaseCfg *> cfgs {analogStep(1, 150), pvstStep({28, 140})};
    QVERIFY(RunDataFileWriter::writeHeaderOnly(path, headerFor(cfgs, rgaId, false)));
    qDeleteAll(cfgs);
    DeviceProxy proxy; // not connected: no valid ID, mass range 100
    QSignalSpy available(m_files.get(), &FileManager::cfgsAvailable);
    QSignalSpy names(m_files.get(), &FileManager::dataFileNameChanged);
    m_answer = true;
    QCOMPARE(m_files->loadConfigFromFile(path, &proxy), 1); // no view file
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.first().startsWith("Load Configuration: ")
                 && m_questions.first().endsWith(
                     " Configuration will be corrected. Do you want to continue?"),
             qPrintable(m_questions.first()));
    QCOMPARE(available.size(), 1);
    QCOMPARE(m_cfgs->cfgs().size(), 2);
    QCOMPARE(qobject_cast<MassRangeCfg *>(m_cfgs->cfgs().at(0))->stopMass(), 100);
    const SingleMassCfg *entry = qobject_cast<MultiMassCfg *>(m_cfgs->cfgs().at(1))->gases().last();
    QCOMPARE(entry->mass(), 100);
    QVERIFY(entry->name().endsWith('*'));
    QVERIFY(m_files->lastError().startsWith("View file "));
    QCOMPARE(m_files->dataFileName(), QString()); // forgotten after a load
    QCOMPARE(names.last().first().toString(), QString());

    // Without a facade: no question; a view file without "dockWidgets".
    QVERIFY(ViewFileManager::writeJsonFile(ViewFileManager::viewFilePath(path),
                                           QJsonObject {{"version", 1}}));
    m_questions.clear();
    QCOMPARE(m_files->loadConfigFromFile(path, nullptr), 1);
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(m_files->lastError(),
             "Error reading View file " + ViewFileManager::viewFilePath(path)
                 + ". No data in the file.");
    QCOMPARE(m_files->openDataFile(path), 208); // as a run it needs the RGA
    QCOMPARE(m_files->loadConfigFromFile(m_dir->filePath("none.rgadata"), nullptr), 201);
}

void TestFileManager::loadAnsweredNoChangesNothing()
{
    const QString path = m_dir->filePath("config.rgadata");
    writeFile(path, {analogStep(1, 150)}, 1);
    DeviceProxy proxy;
    QSignalSpy available(m_files.get(), &FileManager::cfgsAvailable);
    const BaseCfg *before = m_cfgs->cfgs().first();
    const int stop = qobject_cast<const MassRangeCfg *>(before)->stopMass();
    m_answer = false;
    QCOMPARE(m_files->loadConfigFromFile(path, &proxy), 2);
    QCOMPARE(available.size(), 0);
    QCOMPARE(m_cfgs->cfgs().size(), 1);
    QCOMPARE(m_cfgs->cfgs().first(), before);
    QCOMPARE(qobject_cast<const MassRangeCfg *>(before)->stopMass(), stop);
}

void TestFileManager::loadAsksBeforeNetworkScripts_data()
{
    QTest::addColumn<QString>("script");
    // The lines the box names; none when nothing is asked.
    QTest::addColumn<QStringList>("named");
    QTest::newRow("settings, a password masked")
        << "# keep\nIONIZER:ELECTRON:VOLT 70\nETHernet:IP 10.0.0.9\nzppw secret\n"
        << QStringList {"ETHernet:IP 10.0.0.9", "zppw ******"};
    QTest::newRow("queries set nothing")
        << "ETHernet:NAME?\nETH:IP ?\nZPNM?\nzppw ?\nETHernet:PASSWORD?\n" << QStringList();
    QTest::newRow("a login without a blank, beside a query")
        << "ETHernet:NAME?\nZPNMadmin\n" << QStringList {"ZPNM*****"};
    QTest::newRow("a name holding a secret's letters")
        << "ETHernet:NAME PASCALBOX\n" << QStringList {"ETHernet:NAME PASCALBOX"};
    QTest::newRow("gateway, mask, name server, DHCP, configuration, device name")
        << "ETHernet:GATEWAY 10.0.0.1\nETH:NETMASK 255.255.0.0\neth:dns 10.0.0.2\n"
           "ETHernet:DHCP:ENable 1\nETH:CONF 0\nZPDN lab\nzpgw 10.0.0.1\n"
        << QStringList {"ETHernet:GATEWAY 10.0.0.1", "ETH:NETMASK 255.255.0.0", "eth:dns 10.0.0.2",
                        "ETHernet:DHCP:ENable 1",    "ETH:CONF 0",              "ZPDN lab",
                        "zpgw 10.0.0.1"};
    QTest::newRow("only a gateway's query") << "ETHernet:GATEWAY?\n" << QStringList();
    QTest::newRow("slips a driver refuses set nothing")
        << "::ETH:PASS userX9\n: ETH:PASS userX9\nETH PASS userX9\nEHT:GATEWAY 10.0.0.1\n"
        << QStringList();
    QTest::newRow("a leading colon, a tab") << " :eth:gateway\t10.0.0.1\n"
                                            << QStringList {":eth:gateway\t10.0.0.1"};
    QTest::newRow("queries of the rest")
        << "ETH:NETMASK?\nETHernet:DNS ?\nETHernet:DHCP:ENable?\nETHernet:CONFIG?\nZPDN?\n"
           "ZPSM ?\n"
        << QStringList();
    QTest::newRow("settings that leave the link as it is")
        << "ETHernet:TIMEOUT 60\nZPTO 30\nZPAS 1\nETHernet:TELemetry:ENable 1\n" << QStringList();
}

// A configuration whose scripts change how the instrument is reached is
// taken only once the user agreed, in a box that names those lines, a
// secret masked; one whose scripts only ask loads without a question.
void TestFileManager::loadAsksBeforeNetworkScripts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, named);
    const QString path = m_dir->filePath("config.rgadata");
    auto *control = new ControlCfg;
    control->setScript(script);
    QList<BaseCfg *> cfgs {analogStep(), control};
    QVERIFY(RunDataFileWriter::writeHeaderOnly(path, headerFor(cfgs)));
    qDeleteAll(cfgs);
    QSignalSpy available(m_files.get(), &FileManager::cfgsAvailable);
    m_answer = false;
    if (named.isEmpty()) {
        QCOMPARE(m_files->loadConfigFromFile(path, nullptr), 1);
        QCOMPARE(m_questions, QStringList());
        QCOMPARE(available.size(), 1);
        return;
    }
    QCOMPARE(m_files->loadConfigFromFile(path, nullptr), 2);
    QCOMPARE(available.size(), 0);
    QCOMPARE(m_questions.size(), 1);
    const QString question = m_questions.first();
    const QString lead = "settings of the instrument:\n";
    const qsizetype first = question.indexOf(lead) + lead.size();
    QCOMPARE(question.mid(first, question.indexOf("\nDo you want") - first).split('\n'), named);
    m_answer = true;
    QCOMPARE(m_files->loadConfigFromFile(path, nullptr), 1);
    QCOMPARE(available.size(), 1);
}

// Records the reader refuses for memory (the window's own check passed
// them, then the room shrank) are told by what the reader found: the
// file's size and what its records need, not the bare code.
void TestFileManager::runBeyondMemoryIsToldBySize()
{
    const QString path = m_dir->filePath("beyond.rgadata");
    writeFile(path, {pvstStep({18, 28})}, 3);
    const MemoryRoom none(0);
    QVERIFY(none.isReady());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused data file .*code 212"));
    QCOMPARE(m_files->openDataFile(path), 212);
    const QString told = m_files->lastError();
    QVERIFY2(told.startsWith(QStringLiteral("The file %1 is ").arg(QDir::toNativeSeparators(path))),
             qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral(" and holds 3 records: reading and showing them needs "
                                          "about ")),
             qPrintable(told));
    QVERIFY2(told.endsWith(
                 QStringLiteral("but this program can take only %1 more.")
                     .arg(QLocale().formattedDataSize(0, 1, QLocale::DataSizeTraditionalFormat))),
             qPrintable(told));
}

void TestFileManager::hostileHeaderIsRefusedWithItsReason()
{
    // A step that would size an 8 GB axis: open and load refuse it with
    // the code's fixed text, and the log says which field of which step.
    const QString path = m_dir->filePath("hostile.rgadata");
    QList<BaseCfg *> cfgs {analogStep(), pvstStep({18})};
    QJsonObject header = headerFor(cfgs);
    qDeleteAll(cfgs);
    QJsonArray steps = header.value("cfgs").toArray();
    QJsonObject analog = steps.at(0).toObject();
    analog.insert("pointsPerAmu", 100000000);
    steps.replace(0, analog);
    header.insert("cfgs", steps);
    QVERIFY(RunDataFileWriter::writeHeaderOnly(path, header));
    const QList<BaseCfg *> before = m_cfgs->cfgs();
    QSignalSpy available(m_files.get(), &FileManager::cfgsAvailable);
    const QRegularExpression reason(
        QStringLiteral("^Refused data file .*hostile\\.rgadata \\(code 205\\): JSON header at "
                       "offset 845: step 1: pointsPerAmu 100000000 is outside 1 to 25$"));
    QTest::ignoreMessage(QtWarningMsg, reason);
    QCOMPARE(m_files->loadConfigFromFile(path, nullptr), 205);
    QCOMPARE(available.size(), 0);
    QCOMPARE(m_cfgs->cfgs(), before);
    QTest::ignoreMessage(QtWarningMsg, reason);
    QCOMPARE(m_files->openDataFile(path), 205);
    QCOMPARE(errorText(205), QStringLiteral("Corrupted file error."));
}

// The log line of a refused file quotes the start of an overlong
// identification, not all of it.
void TestFileManager::refusalQuotesTheStartOfALongId()
{
    const QString path = m_dir->filePath("long.rgadata");
    writeFileOfKind(path, "long noKvb");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Refused data file \\S+ \\(code 205\\): the RGA parameters' "
                             "identification \"X{1,40}…\" lacks \"KVB\"$")));
    QCOMPARE(m_files->openDataFile(path), 205);
}

void TestFileManager::saveAs_data()
{
    QTest::addColumn<QString>("source"); // "named", "temporary", "none", or "... gone"
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("lastError"); // how it begins; a system's reason follows
    QTest::addColumn<bool>("sourceKept");
    QTest::newRow("named file copied") << "named"
                                       << "copy.rgadata" << true << "" << true;
    QTest::newRow("named file under its own name") << "named"
                                                   << "" << true << "" << true;
    QTest::newRow("temporary file renamed") << "temporary"
                                            << "kept.rgadata" << true << "" << false;
    QTest::newRow("temporary under its own name in other case")
        << "temporary"
        << "upper" << false << "Saving to a same temporary file is not allowed." << true;
    QTest::newRow("failed copy") << "named"
                                 << "missing/copy.rgadata" << false
                                 << "Failed to copy %1 to %2: " << true;
    QTest::newRow("failed rename")
        << "temporary"
        << "missing/copy.rgadata" << false << "Failed to rename %1 to %2: " << true;
    QTest::newRow("no data file: configuration") << "none"
                                                 << "config.rgadata" << true << "" << false;
    QTest::newRow("no data file, bad folder")
        << "none"
        << "missing/config.rgadata" << false << "Failed to save file %1: " << false;
    // The run's file removed behind the program's back: the program still
    // holds it open and saves the run from there.
    QTest::newRow("temporary file gone") << "temporary gone"
                                         << "kept.rgadata" << true << "" << false;
    QTest::newRow("named file gone") << "named gone"
                                     << "copy.rgadata" << true << "" << false;
    // An opened file removed: nothing to copy from, and no file of the
    // header alone in its place.
    QTest::newRow("opened file gone")
        << "opened gone"
        << "copy.rgadata" << false << "Failed to copy %1 to %2: the file no longer exists" << false;
}

void TestFileManager::saveAs()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, saved);
    QFETCH(QString, lastError);
    QFETCH(bool, sourceKept);
    m_registry->preferences()->rgaData.autoSave.enabled = !source.startsWith("temporary");
    QString current;
    if (source.startsWith("opened")) {
        current = m_dir->filePath("opened.rgadata");
        writeFile(current, {analogStep()}, 2);
        QCOMPARE(m_files->openDataFile(current), 0);
    } else if (source != "none") {
        startRun();
        feedCycle(0);
        feedCycle(1);
        endRun();
        current = m_files->dataFileName();
    }
    if (source.endsWith("gone"))
        QVERIFY(QFile::remove(current));
    QString path = m_dir->filePath(target);
    if (target.isEmpty())
        path = current;
    else if (target == "upper")
        path = current.toUpper();
    QSignalSpy names(m_files.get(), &FileManager::dataFileNameChanged);
    QSignalSpy saves(m_files.get(), &FileManager::fileSaved);
    QCOMPARE(m_files->saveDataFileAs(path), saved);
    QString error = lastError;
    if (error.contains(QLatin1String("%1")))
        error = source == "none" ? error.arg(path) : error.arg(current, path);
    // A failure says why: the system's reason comes after the names.
    if (error.endsWith(": "))
        QVERIFY2(m_files->lastError().startsWith(error)
                     && m_files->lastError().size() > error.size(),
                 qPrintable(m_files->lastError()));
    else
        QCOMPARE(m_files->lastError(), error);
    QCOMPARE(names.size(), 1);
    QCOMPARE(saves.size(), saved ? 1 : 0);
    if (!current.isEmpty())
        QCOMPARE(QFile::exists(current), sourceKept);
    if (!saved) {
        if (path != current)
            QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(FileManager::dataFileVersion(), 18);
    QVERIFY(QFile::exists(ViewFileManager::viewFilePath(path)));
    OpenedRun run;
    QCOMPARE(openRunFile(path, 0, run), source == "none" ? int(DataFile_NoData) : 0);
    if (source != "none") {
        QCOMPARE(run.recordCount, 2);
        QCOMPARE(m_files->currentDataFileName(), path);
    } else {
        QCOMPARE(m_files->currentDataFileName(), QString()); // not the data file
    }
}

void TestFileManager::saveAsDuringRunCopiesCompleteIndex()
{
    startRun();
    feedCycle(0);
    feedCycle(1);
    const QString running = m_files->dataFileName();
    const QString copy = m_dir->filePath("copy.rgadata");
    QVERIFY(m_files->saveDataFileAs(copy));
    OpenedRun run;
    QCOMPARE(openRunFile(copy, 0, run), 0);
    QCOMPARE(run.header.index.recordCount, 2);
    QCOMPARE(run.header.index.dataStepCount, 1);
    QVERIFY(run.header.index.dataLength > 0);
    QVERIFY(QFile::exists(ViewFileManager::viewFilePath(copy)));
    // The run goes on in its own file.
    feedCycle(2);
    endRun();
    QCOMPARE(m_files->dataFileName(), running);
    OpenedRun whole;
    QCOMPARE(openRunFile(running, 0, whole), 0);
    QCOMPARE(whole.recordCount, 3);
    // A copy that cannot be made is a failure.
    startRun();
    feedCycle(0);
    QVERIFY(!m_files->saveDataFileAs(m_dir->filePath("missing/copy.rgadata")));
    const QString failed
        = QStringLiteral("Failed to copy %1 to %2: ")
              .arg(m_files->dataFileName(), m_dir->filePath("missing/copy.rgadata"));
    QVERIFY2(m_files->lastError().startsWith(failed) && m_files->lastError().size() > failed.size(),
             qPrintable(m_files->lastError()));
    endRun();
}

void TestFileManager::viewFileNames_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("view");
    QTest::newRow("folder kept") << "C:/Data/run.rgadata"
                                 << "C:/Data/run.rgaview";
    QTest::newRow("only the final occurrence") << "/d/rgadata-run.rgadata"
                                               << "/d/rgadata-run.rgaview";
    QTest::newRow("upper case ending") << "/d/RUN.RGADATA"
                                       << "/d/RUN.rgaview";
    QTest::newRow("other ending gets its own") << "/d/run.dat"
                                               << "/d/run.dat.rgaview";
    QTest::newRow("rgadata inside only") << "/d/rgadata.txt"
                                         << "/d/rgadata.txt.rgaview";
}

void TestFileManager::viewFileNames()
{
    QFETCH(QString, data);
    QFETCH(QString, view);
    QCOMPARE(ViewFileManager::viewFilePath(data), view);
    QVERIFY(ViewFileManager::viewFilePath(data) != data);
}

void TestFileManager::viewFileReadResults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("jsonResult");
    QTest::addColumn<QString>("error"); // empty: read fine
    QTest::addColumn<qint64>("memory"); // bytes the process can take; -1: the system's
    QTest::newRow("empty object") << QByteArray("{}") << 207 << "No configurations in the file."
                                  << qint64(-1);
    QTest::newRow("empty file") << QByteArray() << 207 << "No configurations in the file."
                                << qint64(-1);
    QTest::newRow("not an object")
        << QByteArray("[1,2]") << 205 << "Corrupted file error." << qint64(-1);
    QTest::newRow("broken") << QByteArray("{\"a\":") << 205 << "Corrupted file error."
                            << qint64(-1);
    QTest::newRow("no dockWidgets")
        << QByteArray("{\"version\":1}") << 0 << "No data in the file." << qint64(-1);
    QTest::newRow("sound") << QByteArray("{\"version\":1,\"dockWidgets\":[]}") << 0 << ""
                           << qint64(-1);
    // Room for the run's few records, not for the view file's text and
    // what is parsed from it.
    const QByteArray padded
        = "{\"version\":1,\"dockWidgets\":[],\"note\":\"" + QByteArray(4000, 'n') + "\"}";
    QTest::newRow("beyond memory")
        << padded << 212 << "Not enough memory to read the file." << qint64(8192);
}

void TestFileManager::viewFileReadResults()
{
    QFETCH(QByteArray, content);
    QFETCH(int, jsonResult);
    QFETCH(QString, error);
    QFETCH(qint64, memory);
    std::optional<MemoryRoom> room;
    if (memory >= 0)
        room.emplace(memory);
    const QString path = m_dir->filePath("run.rgadata");
    writeFile(path, {analogStep()}, 1);
    const QString viewPath = ViewFileManager::viewFilePath(path);
    QFile view(viewPath);
    QVERIFY(view.open(QIODevice::WriteOnly));
    view.write(content);
    view.close();
    QJsonObject object;
    QCOMPARE(ViewFileManager::readJsonFile(viewPath, object), jsonResult);
    QCOMPARE(m_files->openDataFile(path), 0); // a view problem never fails the open
    QCOMPARE(m_files->lastError(),
             error.isEmpty() ? QString() : "Error reading View file " + viewPath + ". " + error);
}

void TestFileManager::viewFileKeepsUnknownKeys()
{
    const QString path = m_dir->filePath("run.rgadata");
    writeFile(path, {analogStep()}, 1);
    const QString viewPath = ViewFileManager::viewFilePath(path);
    QVERIFY(ViewFileManager::writeJsonFile(viewPath, {{"futureKey", "kept"}, {"version", 7}}));
    QCOMPARE(m_files->openDataFile(path), 1 - 1);
    connect(m_files.get(), &FileManager::savingViewData, this, [](QJsonObject &object) {
        object.insert("udsDockWidgets", QJsonArray {QJsonObject()});
    });
    QVERIFY(m_files->saveDataFileAs(path)); // its own name: the view file is rewritten
    QJsonObject object;
    QCOMPARE(ViewFileManager::readJsonFile(viewPath, object), 0);
    QCOMPARE(object.value("futureKey").toString(), QStringLiteral("kept"));
    QCOMPARE(object.value("version").toInt(), 1);
    QVERIFY(object.value("dockWidgets").isArray());
    QVERIFY(object.value("udsDockWidgets").isArray());
    QFile raw(viewPath);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains('\n')); // compact
}

// A view file with one stray character (a hand edit, a damaged copy): the
// open names it, and a save under the data file's own name (as at exit)
// writes over it only when the user says so. A file that holds nothing
// is replaced without a question.
void TestFileManager::unreadableViewFileIsReplacedOnlyWhenAllowed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");
    const QByteArray damaged = "{\"version\":1,\"dockWidgets\":[],\"udsDockWidgets\":[]}x";
    QTest::newRow("stray character, kept") << damaged << false << true << false;
    QTest::newRow("stray character, replaced") << damaged << true << true << true;
    QTest::newRow("not an object") << QByteArray("[1]") << false << true << false;
    QTest::newRow("empty file") << QByteArray() << false << false << true;
}

void TestFileManager::unreadableViewFileIsReplacedOnlyWhenAllowed()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);
    const QString path = m_dir->filePath("run.rgadata");
    writeFile(path, {analogStep()}, 2);
    const QString viewPath = ViewFileManager::viewFilePath(path);
    QFile view(viewPath);
    QVERIFY(view.open(QIODevice::WriteOnly));
    view.write(content);
    view.close();

    QCOMPARE(m_files->openDataFile(path), 0);
    QJsonObject unread;
    const int read = ViewFileManager::readJsonFile(viewPath, unread);
    const QString problem = "Error reading View file " + viewPath + ". "
        + errorText(read, QStringLiteral("instrument"));
    QCOMPARE(m_files->lastError(), problem);
    QCOMPARE(m_files->viewFileProblem(), problem);

    m_answer = answer;
    QVERIFY(m_files->saveDataFileAs(path));
    QCOMPARE(m_questions,
             asked ? QStringList {"Save View Settings: View file "
                                  + QDir::toNativeSeparators(viewPath) + " could not be read: "
                                  + errorText(read, QStringLiteral("instrument"))
                                  + "\nDo you want to overwrite it with the present view "
                                    "settings?"}
                   : QStringList());
    QVERIFY(view.open(QIODevice::ReadOnly));
    const QByteArray after = view.readAll();
    view.close();
    QCOMPARE(after == content, !replaced);
    if (replaced) {
        QJsonObject object;
        QCOMPARE(ViewFileManager::readJsonFile(viewPath, object), 0);
        QVERIFY(object.value("dockWidgets").isArray());
    }
    // A sound view file opens without a word.
    if (replaced) {
        QCOMPARE(m_files->openDataFile(path), 0);
        QCOMPARE(m_files->viewFileProblem(), QString());
    }
}

void TestFileManager::singleStepRecordIndex_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("cycle");
    QTest::newRow("index 0: the first") << 3 << 0 << 0;
    QTest::newRow("index 1") << 3 << 1 << 1;
    QTest::newRow("index 5 of 3: the last") << 3 << 5 << 2;
    QTest::newRow("index -1: the last") << 3 << -1 << 2;
    QTest::newRow("one record") << 1 << -1 << 0;
}

void TestFileManager::singleStepRecordIndex()
{
    QFETCH(int, records);
    QFETCH(int, index);
    QFETCH(int, cycle);
    // One enabled analog step among disabled ones reads as a single step.
    const QString path = m_dir->filePath("bg.rgadata");
    auto *off1 = pvstStep({18});
    off1->setDisabled(true);
    auto *off2 = new ControlCfg;
    off2->setDisabled(true);
    auto *off3 = analogStep();
    off3->setDisabled(true);
    writeFile(path, {off1, analogStep(), off2, off3}, records);
    FileManager::setDataFileVersion(9);
    BaseCfg *step = nullptr;
    SpectrumScan scan;
    int count = -1, unit = -1;
    QCOMPARE(RunDataFileReader::readSpectrumScan(path, &step, scan, &count, &unit, index), 0);
    std::unique_ptr<BaseCfg> owned(step);
    QCOMPARE(count, records);
    QCOMPARE(unit, 0);
    QVERIFY(qobject_cast<MassRangeCfg *>(step));
    QCOMPARE(scan.time, qint64(1000 * cycle));
    QCOMPARE(scan.values.first(), 100.0 * cycle + 0.5);
    QCOMPARE(FileManager::dataFileVersion(), 9);
}

void TestFileManager::singleStepUnsupported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("two enabled steps") << "two" << 209;
    QTest::newRow("one enabled control step") << "control" << 209;
    QTest::newRow("pressure steps for a spectrum") << "pvst" << 209;
    QTest::newRow("header without records") << "empty" << 206;
    QTest::newRow("missing file") << "missing" << 201;
    QTest::newRow("not a data file") << "text" << 202;
}

void TestFileManager::singleStepUnsupported()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    const QString path = m_dir->filePath("bg.rgadata");
    if (kind == "two")
        writeFile(path, {analogStep(), analogStep()}, 2);
    else if (kind == "control")
        writeFile(path, {new ControlCfg}, 0);
    else if (kind == "pvst")
        writeFile(path, {pvstStep({18})}, 2);
    else if (kind == "empty")
        writeFile(path, {analogStep()}, 0);
    else if (kind == "text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64, 'x'));
    }
    BaseCfg *step = nullptr;
    SpectrumScan scan;
    int count = -1, unit = 0;
    QCOMPARE(RunDataFileReader::readSpectrumScan(path, &step, scan, &count, &unit, -1), result);
    delete step;
    QCOMPARE(count, 0);
    if (kind == "two" || kind == "control") {
        QList<PvstSeries *> series;
        QCOMPARE(RunDataFileReader::readPvstScans(path, &step, series, &count, &unit, -1), 209);
        QVERIFY(!step);
        MassRangeCfg like(1, nullptr);
        QVERIFY(!RunDataFileReader::verifyBackgroundFile(path, &like));
    }
}

void TestFileManager::singleStepPvstAndDoublePrecision()
{
    const QString path = m_dir->filePath("bg.rgadata");
    QList<BaseCfg *> cfgs {pvstStep({28, 32, 40}, {32})};
    writeFile(path, cfgs, 3, headerFor(cfgs), false);
    qDeleteAll(cfgs);
    BaseCfg *step = nullptr;
    QList<PvstSeries *> series;
    int count = 0, unit = -1;
    QCOMPARE(RunDataFileReader::readPvstScans(path, &step, series, &count, &unit, 1), 0);
    std::unique_ptr<BaseCfg> owned(step);
    QCOMPARE(count, 3);
    QCOMPARE(series.size(), 2);
    QCOMPARE(series.at(0)->mass, 28);
    QCOMPARE(series.at(1)->mass, 40);
    // Double precision keeps the quarter exactly; record 1 holds 10 + i.
    QCOMPARE(series.at(0)->values, QList<double>({10.25}));
    QCOMPARE(series.at(1)->values, QList<double>({11.25}));
    qDeleteAll(series);
}

void TestFileManager::spectrumScanFollowsTheFileOnDisk()
{
    // Stepping through one file keeps what it learned of the file; a file
    // written again at the same path is read anew.
    const QString path = m_dir->filePath("import.rgadata");
    struct Read
    {
        int result = -1;
        int count = -1;
        SpectrumScan scan;
    };
    const auto read = [&path](int index) {
        Read r;
        BaseCfg *step = nullptr;
        int unit = 0;
        r.result = RunDataFileReader::readSpectrumScan(path, &step, r.scan, &r.count, &unit, index);
        delete step;
        return r;
    };
    writeFile(path, {analogStep()}, 3);
    for (int index : {2, 0, 1, -1, 0}) {
        const Read r = read(index);
        QCOMPARE(r.result, 0);
        QCOMPARE(r.count, 3);
        const int cycle = index < 0 ? 2 : index;
        QCOMPARE(r.scan.time, qint64(1000 * cycle));
        QCOMPARE(r.scan.values.first(), 100.0 * cycle + 0.5);
    }
    writeFile(path, {analogStep()}, 5);
    Read r = read(-1);
    QCOMPARE(r.result, 0);
    QCOMPARE(r.count, 5);
    QCOMPARE(r.scan.time, qint64(4000));
    writeFile(path, {pvstStep({18})}, 5);
    QCOMPARE(read(0).result, 209);
    QVERIFY(QFile::remove(path));
    QCOMPARE(read(0).result, 201);
}

void TestFileManager::verifyBackgroundFile()
{
    const QString path = m_dir->filePath("bg.rgadata");
    writeFile(path, {analogStep(1, 3)}, 2);
    std::unique_ptr<MassRangeCfg> same(analogStep(1, 3));
    std::unique_ptr<MassRangeCfg> other(analogStep(1, 5));
    std::unique_ptr<MultiMassCfg> pvst(pvstStep({18}));
    QVERIFY(RunDataFileReader::verifyBackgroundFile(path, same.get()));
    QVERIFY(!RunDataFileReader::verifyBackgroundFile(path, other.get()));
    QVERIFY(!RunDataFileReader::verifyBackgroundFile(path, pvst.get()));
    QVERIFY(!RunDataFileReader::verifyBackgroundFile(m_dir->filePath("none"), same.get()));
    const QString empty = m_dir->filePath("empty.rgadata");
    writeFile(empty, {analogStep(1, 3)}, 0);
    QVERIFY(!RunDataFileReader::verifyBackgroundFile(empty, same.get()));
}

void TestFileManager::damageRunFile(const QString &damage, const QString &path, qint64 headerEnd,
                                    qint64 record)
{
    const QString other = m_dir->filePath("other.rgadata");
    if (damage.startsWith("another run's file"))
        writeFile(other, m_cfgs->cfgs(), 10, headerFor(m_cfgs->cfgs()));
    if (damage == "removed") {
        QVERIFY(QFile::remove(path));
    } else if (damage == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (damage == "cut mid-record") {
        QVERIFY(QFile::resize(path, headerEnd + record + record / 2));
    } else if (damage == "overwritten in place") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(file.size(), 'A')), file.size());
    } else if (damage == "another run's file copied over it") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QFile source(other);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(file.write(source.readAll()) > 0);
    } else if (damage == "another run's file moved in its place") {
        QVERIFY(std::rename(qPrintable(other), qPrintable(path)) == 0);
    } else {
        QCOMPARE(damage, QStringLiteral("intact"));
    }
}

// A run whose file took two saved cycles before the disk filled, and the
// others the window held; then the run's file was lost or changed: removed,
// cut short mid-record, unreadable (a folder in its place), overwritten in
// place, another run's file copied over it or moved in its place. Save As,
// from the menu or as "Save As..." of the question before a connection,
// writes the header, the file's records as the run wrote them, read through
// the file the program holds open, in place of those the file no longer
// gives as written the ones the steps still hold (a spectrum step keeps its
// latest 32 scans), and every held cycle. It tells only the cycles nothing
// holds, and which cycles the saved file holds. A target that cannot be
// written is named as the failure, the run's file as what it is, and the
// held cycles stay for the next Save As. A file another program put in the
// place of the run's file is left as it is.
void TestFileManager::heldCyclesAreSavedWhenTheRunFileIsLost_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("every"); // 1: auto-save off, as a temporary file
    QTest::addColumn<int>("cycles"); // saved cycles; the first 2 reach the file
    QTest::addColumn<QString>("road");
    QTest::addColumn<QList<int>>("lost"); // saved cycles (from 0) nothing holds
    QTest::addColumn<QString>("told"); // {run} and {saved} stand for their names
    QTest::addColumn<QString>("toldOnFailure"); // a first Save As to an unwritable place
    const QString cutOne
        = "The run's file {run} could not be read whole (cut short: 1 of its 2 records whole): 1 "
          "of its 2 cycles is lost (cycle 2); {saved} holds the run's other 39 cycles (cycles 1 "
          "and 3 to 40).";
    const QString changedBoth
        = "The run's file {run} no longer holds what this program wrote (changed: 2 of its 2 "
          "records not as written): its 2 cycles are lost (cycles 1 and 2); the 38 cycles the "
          "window held are saved in {saved} (cycles 3 to 40).";
    const QStringList damages {"removed",
                               "cut mid-record",
                               "folder",
                               "overwritten in place",
                               "another run's file copied over it",
                               "another run's file moved in its place"};
    for (const char *road : {"Save As", "Save As... on connecting"}) {
        // The steps hold every cycle: nothing is lost.
        for (const QString &damage : damages)
            QTest::addRow("%s, the steps hold every cycle, %s", qPrintable(damage), road)
                << damage << 1 << 7 << road << QList<int>() << QString() << QString();
        // The steps hold the latest 32 cycles, not the file's.
        for (const QString &damage : damages) {
            const bool cut = damage == "cut mid-record";
            const bool changed
                = damage == "overwritten in place" || damage == "another run's file copied over it";
            QTest::addRow("%s, the file's cycles beyond the steps, %s", qPrintable(damage), road)
                << damage << 1 << 40 << road
                << (cut           ? QList<int> {1}
                        : changed ? QList<int> {0, 1}
                                  : QList<int>())
                << (cut           ? cutOne
                        : changed ? changedBoth
                                  : QString())
                << QString();
        }
    }
    QTest::newRow("removed, every 2nd cycle saved")
        << "removed" << 2 << 7 << "Save As" << QList<int>() << QString() << QString();
    QTest::newRow("cut mid-record, every 2nd cycle saved, the file's cycles beyond the steps")
        << "cut mid-record" << 2 << 40 << "Save As" << QList<int> {3}
        << "The run's file {run} could not be read whole (cut short: 1 of its 2 records whole): 1 "
           "of its 2 cycles is lost (cycle 4); {saved} holds the run's other 39 cycles (39 cycles "
           "from cycle 2 to cycle 80)."
        << QString();
    QTest::newRow("removed, target unwritable first")
        << "removed" << 1 << 7 << "Save As" << QList<int>() << QString()
        << "Nothing was written there. The run's file holds 2 of its 7 saved cycles; the other 5 "
           "(cycles 3 to 7) are in no file, and the window keeps them for another Save As.";
    QTest::newRow("overwritten in place, target unwritable first")
        << "overwritten in place" << 1 << 7 << "Save As" << QList<int>() << QString()
        << "Nothing was written there. The run's file {run} is not as the run wrote it (changed: 2 "
           "of its 2 records not as written), but the window holds what it lacks: the program "
           "keeps the run's 7 cycles (cycles 1 to 7) for another Save As.";
    QTest::newRow("cut mid-record, target unwritable first")
        << "cut mid-record" << 1 << 40 << "Save As" << QList<int> {1} << cutOne
        << "Nothing was written there. The run's file {run} could not be read whole (cut short: 1 "
           "of its 2 records whole): 1 of its 2 cycles is lost (cycle 2), 1 it still holds (cycle "
           "1); the window keeps the 38 cycles it held (cycles 3 to 40) for another Save As.";
    QTest::newRow("intact") << "intact" << 1 << 7 << "Save As" << QList<int>() << QString()
                            << QString();
    QTest::newRow("intact, every 2nd cycle saved, target unwritable first")
        << "intact" << 2 << 7 << "Save As" << QList<int>() << QString()
        << "Nothing was written there. The run's file holds 2 of its 7 saved cycles; the other 5 "
           "(cycles 6, 8, 10, 12 and 14) are in no file, and the window keeps them for another "
           "Save As.";
}

void TestFileManager::heldCyclesAreSavedWhenTheRunFileIsLost()
{
    QFETCH(QString, damage);
    QFETCH(int, every);
    QFETCH(int, cycles);
    QFETCH(QString, road);
    QFETCH(QList<int>, lost);
    QFETCH(QString, told);
    QFETCH(QString, toldOnFailure);
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    prefs.autoSave.enabled = every > 1;
    prefs.autoSave.saveEveryNScan = every;
    m_cfgs->insertNewCfg(1, ScanMode_PressureVsTime);
    QTRY_COMPARE(m_data->stepCount(), 2);
    startRun();
    const QString runFile = m_files->dataFileName();
    const qint64 headerEnd = QFileInfo(runFile).size();
    int cycle = 0;
    for (; cycle < 2 * every; ++cycle)
        feedCycle(cycle);
    const qint64 record = (QFileInfo(runFile).size() - headerEnd) / 2;
    {
        FileSizeLimit limit(QFileInfo(runFile).size() + 1);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        while (m_messages.isEmpty() && cycle < cycles * every)
            feedCycle(cycle++);
    }
    for (; cycle < cycles * every; ++cycle)
        feedCycle(cycle);
    endRun();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_files->recordsWritten(), 2);
    damageRunFile(damage, runFile, headerEnd, record);
    if (QTest::currentTestFailed())
        return;
    const QByteArray inItsPlace
        = damage.endsWith("moved in its place") ? readAll(runFile) : QByteArray();
    const auto filled = [&](QString text, const QString &saved) {
        return text.replace("{run}", runFile).replace("{saved}", saved);
    };
    QStringList boxes;
    Prompts::setChoiceBox([&](QWidget *, Prompts::Choice &box) {
        boxes << box.objectName + ": " + box.text;
        return box.objectName == "DataNotSavedBox" ? int(FileManager::UnsavedAnswer::SaveAs) : 0;
    });

    if (!toldOnFailure.isEmpty()) {
        const QString unwritable = m_dir->filePath("missing/saved.rgadata");
        QVERIFY(!m_files->saveDataFileAs(unwritable));
        const QStringList lines = m_files->lastError().split('\n');
        QCOMPARE(lines.size(), 2);
        // The target is what failed; an intact run's file is what it is copied from.
        const QString failed = damage == "intact"
            ? QStringLiteral("Failed to copy %1 to %2: ").arg(runFile, unwritable)
            : QStringLiteral("Failed to save file %1: ").arg(unwritable);
        QVERIFY2(lines.first() == failed + qt_error_string(ENOENT), qPrintable(lines.first()));
        QCOMPARE(lines.last(), filled(toldOnFailure, unwritable));
        QVERIFY(!QFileInfo::exists(unwritable));
        QVERIFY(m_files->holdsUnsavedRun());
        QCOMPARE(boxes, QStringList());
    }

    const QString saved = m_dir->filePath("saved.rgadata");
    if (road == "Save As") {
        QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
        QCOMPARE(m_files->currentDataFileName(), saved);
    } else {
        Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                       QString *) { return saved; });
        m_files->onDeviceConnected();
        QVERIFY(!boxes.isEmpty() && boxes.takeFirst().startsWith("DataNotSavedBox: "));
        // Saved, the run went with the connection.
        QCOMPARE(m_files->dataFileName(), QString());
    }
    QCOMPARE(boxes,
             told.isEmpty() ? QStringList()
                            : QStringList {"RunFileLostBox: " + filled(told, saved)});
    QVERIFY(!m_files->holdsUnsavedRun());
    QCOMPARE(m_messages.size(), 1);
    // A file put in the place of the run's file is not the program's to
    // delete or change; the run's own temporary file goes.
    if (!inItsPlace.isEmpty())
        QCOMPARE(readAll(runFile), inItsPlace);
    else if (every == 1 && damage != "folder")
        QVERIFY(!QFileInfo::exists(runFile));

    // The saved file: the run's header, every saved cycle something held
    // as written, in order, as measured.
    QList<int> savedCycles;
    for (int k = 0; k < cycles; ++k) {
        const int c = (k + 1) * every - 1;
        if (!lost.contains(c))
            savedCycles << c;
    }
    OpenedRun run;
    QCOMPARE(openRunFile(saved, 0, run), 0);
    QCOMPARE(run.header.cfgs.size(), 2);
    QCOMPARE(run.header.cfgs.first()->mode(), int(ScanMode_Analog));
    QCOMPARE(run.recordCount, savedCycles.size());
    QCOMPARE(run.header.index.recordCount, savedCycles.size());
    for (int r = 0; r < run.recordCount; ++r)
        QVERIFY2(holdsFedCycle(run, r, savedCycles.at(r)), qPrintable(QString::number(r)));
}

// A run whose file took every cycle, its file then lost or changed after
// the run: Save As no longer moves or copies what its name leads to, but
// saves the run from what the program holds of it, the records read through
// the file it holds open as written, in place of any other the one the
// steps still hold: the saved file is byte for byte the run's file as
// written where something holds every record, and the cycles nothing holds
// are told. A temporary run is asked about until then, also once its name
// was removed. An intact run's file is moved or copied as it is.
void TestFileManager::unbrokenRunIsSavedFromWhatTheProgramHolds_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<QList<int>>("lost"); // cycles (from 0) nothing holds
    QTest::addColumn<QString>("told"); // {run} and {saved} stand for their names
    const QStringList damages {"intact",
                               "removed",
                               "folder",
                               "cut mid-record",
                               "overwritten in place",
                               "another run's file copied over it",
                               "another run's file moved in its place"};
    for (const bool autoSave : {false, true}) {
        const char *kind = autoSave ? "auto-saved" : "temporary";
        for (const QString &damage : damages)
            QTest::addRow("%s file, %s", kind, qPrintable(damage))
                << autoSave << damage << 5 << QList<int>() << QString();
    }
    QList<int> beyond;
    for (int c = 0; c < 8; ++c)
        beyond << c;
    QTest::newRow("temporary file, overwritten in place, 40 cycles")
        << false << "overwritten in place" << 40 << beyond
        << "The run's file {run} no longer holds what this program wrote (changed: 40 of its 40 "
           "records not as written): 8 of its 40 cycles are lost (cycles 1 to 8); {saved} holds "
           "the run's other 32 cycles (cycles 9 to 40).";
    QTest::newRow("auto-saved file, cut mid-record, 40 cycles")
        << true << "cut mid-record" << 40 << beyond.mid(1)
        << "The run's file {run} could not be read whole (cut short: 1 of its 40 records whole): 7 "
           "of its 40 cycles are lost (cycles 2 to 8); {saved} holds the run's other 33 cycles "
           "(cycles 1 and 9 to 40).";
}

void TestFileManager::unbrokenRunIsSavedFromWhatTheProgramHolds()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, damage);
    QFETCH(int, cycles);
    QFETCH(QList<int>, lost);
    QFETCH(QString, told);
    m_registry->preferences()->rgaData.autoSave.enabled = autoSave;
    m_cfgs->insertNewCfg(1, ScanMode_PressureVsTime);
    QTRY_COMPARE(m_data->stepCount(), 2);
    startRun();
    const QString runFile = m_files->dataFileName();
    const qint64 headerEnd = QFileInfo(runFile).size();
    for (int c = 0; c < cycles; ++c)
        feedCycle(c);
    endRun();
    QVERIFY(m_messages.isEmpty());
    const QByteArray asWritten = readAll(runFile);
    damageRunFile(damage, runFile, headerEnd, (asWritten.size() - headerEnd) / cycles);
    if (QTest::currentTestFailed())
        return;
    const QByteArray inItsPlace
        = damage.endsWith("moved in its place") ? readAll(runFile) : QByteArray();
    // Asked about by the run, whatever became of its file's name.
    QCOMPARE(m_files->holdsUnsavedRun(), !autoSave);
    QStringList boxes;
    Prompts::setChoiceBox([&](QWidget *, Prompts::Choice &box) {
        boxes << box.objectName + ": " + box.text;
        return 0;
    });

    const QString saved = m_dir->filePath("saved.rgadata");
    QVERIFY2(m_files->saveDataFileAs(saved), qPrintable(m_files->lastError()));
    QCOMPARE(m_files->currentDataFileName(), saved);
    QVERIFY(!m_files->holdsUnsavedRun());
    QCOMPARE(
        boxes,
        told.isEmpty()
            ? QStringList()
            : QStringList {"RunFileLostBox: "
                           + QString(told).replace("{run}", runFile).replace("{saved}", saved)});
    QVERIFY(m_messages.isEmpty());
    if (!inItsPlace.isEmpty())
        QCOMPARE(readAll(runFile), inItsPlace);
    else if (!autoSave && damage != "folder")
        QVERIFY(!QFileInfo::exists(runFile));
    if (lost.isEmpty()) {
        QCOMPARE(readAll(saved), asWritten);
        return;
    }
    QList<int> savedCycles;
    for (int c = 0; c < cycles; ++c) {
        if (!lost.contains(c))
            savedCycles << c;
    }
    OpenedRun run;
    QCOMPARE(openRunFile(saved, 0, run), 0);
    QCOMPARE(run.recordCount, savedCycles.size());
    for (int r = 0; r < run.recordCount; ++r)
        QVERIFY2(holdsFedCycle(run, r, savedCycles.at(r)), qPrintable(QString::number(r)));
}

// Another program writes the finished run's file in place after the run's
// last write, at the same length, and sets its times back as `touch -r`
// does: the save still finds it and saves the run from what the program
// holds, never the bytes now in the file, and says so once. The file
// system's change time cannot be set back; on a file system that keeps none
// (a FUSE or network mount, stood in for here), or one that moves it only at
// its clock's tick (ramfs, and some forms of a disk's file system whose
// type does not tell them), the save tells by reading the file all the
// same, also where the run's temporary file is to be renamed. A file
// nothing changed is saved as it is, without a word. Under the run's own
// name the auto-saved file is written anew only where it changed (else it
// stays the very file the run wrote), and the temporary file's name is
// refused without a word about the file.
void TestFileManager::changeAfterTheLastWriteIsFound_data()
{
    using FileSystemStandIn::Kind;
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("change");
    QTest::addColumn<Kind>("fileSystem");
    QTest::addColumn<bool>("ownName");
    const QList<std::pair<const char *, Kind>> fileSystems {
        {"a local disk", Kind::None},
        {"change times of 0", Kind::ZeroChangeTimes},
        {"a change time statx does not tell", Kind::UntoldChangeTimes},
        {"a FUSE mount giving the modification time", Kind::ModificationTimeAsChangeTime},
        {"ramfs, its change time moving at the clock's tick", Kind::RamfsChangeTimesAtATick},
        {"a disk whose change time moves at the clock's tick", Kind::DiskChangeTimesAtATick},
    };
    for (const auto &[fileSystem, kind] : fileSystems) {
        for (const bool autoSave : {false, true}) {
            const char *file = autoSave ? "auto-saved" : "temporary";
            for (const char *change : {"none", "overwritten in place", "its last byte changed"}) {
                for (const bool ownName : {false, true})
                    QTest::addRow("%s, %s file, change: %s, saved under %s", fileSystem, file,
                                  change, ownName ? "its own name" : "another name")
                        << autoSave << QString(change) << kind << ownName;
            }
        }
    }
}

void TestFileManager::changeAfterTheLastWriteIsFound()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, change);
    QFETCH(FileSystemStandIn::Kind, fileSystem);
    QFETCH(bool, ownName);
    const FileSystemStandIn::Scope standIn(m_dir->path(), fileSystem);
    m_registry->preferences()->rgaData.autoSave.enabled = autoSave;
    m_cfgs->insertNewCfg(1, ScanMode_PressureVsTime);
    QTRY_COMPARE(m_data->stepCount(), 2);
    startRun();
    const QString runFile = m_files->dataFileName();
    for (int c = 0; c < 5; ++c)
        feedCycle(c);
    endRun();
    const QByteArray asWritten = readAll(runFile);
    QVERIFY(waitPastChangeTime(runFile));
    FileTimes times;
    QVERIFY(times.read(runFile));
    if (change != "none") {
        QFile file(runFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (change == "overwritten in place") {
            QCOMPARE(file.write(QByteArray(file.size(), 'A')), file.size());
        } else {
            QVERIFY(file.seek(file.size() - 1));
            QCOMPARE(file.write(QByteArray(1, char(asWritten.back() ^ 1))), qint64(1));
        }
    }
    QVERIFY(times.putBack(runFile));
    QCOMPARE(QFileInfo(runFile).size(), asWritten.size());
    const QByteArray changed = readAll(runFile);
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(runFile).constData(), &before), 0);

    const MessageCapture log;
    const QString saved = ownName ? runFile : m_dir->filePath("saved.rgadata");
    const bool refused = ownName && !autoSave;
    QCOMPARE(m_files->saveDataFileAs(saved), !refused);
    qsizetype told = 0;
    for (const auto &[type, text] : MessageCapture::messages())
        told += text.contains("is not as the run wrote it");
    QVERIFY(m_messages.isEmpty());
    if (refused) {
        QCOMPARE(m_files->lastError(), "Saving to a same temporary file is not allowed.");
        QCOMPARE(readAll(runFile), changed);
        QCOMPARE(told, 0);
        return;
    }
    QVERIFY2(m_files->lastError().isEmpty(), qPrintable(m_files->lastError()));
    QCOMPARE(readAll(saved), asWritten);
    QCOMPARE(told, change == "none" ? 0 : 1);
    if (ownName && change == "none") {
        // Left as it is, not replaced by a copy of itself.
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(runFile).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
    }
}

// A run saved whole under its own file's name, after that file was
// overwritten, is the user's file there: the next Save As copies that file
// as it is and tells nothing more.
void TestFileManager::runSavedOverItsOwnFileIsThenCopied()
{
    m_registry->preferences()->rgaData.autoSave.enabled = true;
    m_cfgs->insertNewCfg(1, ScanMode_PressureVsTime);
    QTRY_COMPARE(m_data->stepCount(), 2);
    startRun();
    const QString runFile = m_files->dataFileName();
    for (int c = 0; c < SpectrumHistory::recentInMemory + 8; ++c)
        feedCycle(c);
    endRun();
    damageRunFile("overwritten in place", runFile, 0, 0);
    QStringList boxes;
    Prompts::setChoiceBox([&](QWidget *, Prompts::Choice &box) {
        boxes << box.objectName;
        return 0;
    });
    QVERIFY2(m_files->saveDataFileAs(runFile), qPrintable(m_files->lastError()));
    QCOMPARE(boxes, QStringList {"RunFileLostBox"});
    const QByteArray saved = readAll(runFile);
    OpenedRun run;
    QCOMPARE(openRunFile(runFile, 0, run), 0);
    QCOMPARE(run.recordCount, SpectrumHistory::recentInMemory);

    const QString copy = m_dir->filePath("copy.rgadata");
    QVERIFY2(m_files->saveDataFileAs(copy), qPrintable(m_files->lastError()));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(readAll(copy), saved);
}

// The cycles a message names, counted from 1, as they are.
void TestFileManager::cycleListsNameTheCycles_data()
{
    QTest::addColumn<QList<int>>("cycles"); // from 0
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QList<int> {4} << "cycle 5";
    QTest::newRow("two apart") << QList<int> {1, 3} << "cycles 2 and 4";
    QTest::newRow("a stretch") << QList<int> {2, 3, 4, 5} << "cycles 3 to 6";
    QTest::newRow("every 2nd") << QList<int> {1, 3, 5} << "cycles 2, 4 and 6";
    QTest::newRow("stretches and single ones")
        << QList<int> {0, 1, 2, 4, 5, 9} << "cycles 1 to 3, 5, 6 and 10";
    QList<int> long3;
    for (int c = 2; c < 3000; c += 3)
        long3 << c;
    QTest::newRow("every 3rd of 3,000") << long3 << "1000 cycles from cycle 3 to cycle 3000";
}

void TestFileManager::cycleListsNameTheCycles()
{
    QFETCH(QList<int>, cycles);
    QFETCH(QString, text);
    CycleList list;
    for (int c : cycles)
        list.append(c);
    QCOMPARE(list.text(), text);
    QCOMPARE(list.size(), cycles.size());
    // Any part of it names its own cycles.
    CycleList tail = list.mid(1);
    CycleList whole = list.mid(0, 1);
    whole.append(tail);
    QCOMPARE(whole.text(), text);
}

QTEST_MAIN(TestFileManager)
#include "tst_filemanager.moc"
