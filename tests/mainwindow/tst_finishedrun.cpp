// A run once it has ended, in the main window on the simulator: the plot's
// title names the cycles it holds, its cycles are browsed in the plot dock,
// and File > Save As keeps it under a name of the user's choice; before any
// run Save As keeps the configuration alone.
#include "ConnectedWindow.h"
#include "LegacyWriter.h"

#include "common/ChangeTimes.h"
#include "common/FileSizeLimit.h"
#include "common/IoCounts.h"
#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "common/RecordingLauncher.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "core/ConnectionTarget.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "foundation/WholeFile.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumHistory.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/ViewFileManager.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Runs the session's short analog step until it has ended n cycles, then
// stops it as the Stop button does; true once the window is idle again.
bool runAndStop(ConnectedWindow &session, int n)
{
    ScanDataManager *data = session.window->scanDataManager();
    if (!session.startRun()
        || !QTest::qWaitFor([data, n] { return data->cycleCount() >= n; }, 180000))
        return false;
    session.window->configurationManager()->stop();
    return session.waitForIdle();
}

// A saved Ethernet connection whose loopback port refuses: the holder binds
// the port without listening, so no other program takes it meanwhile.
ConnectionTarget *refusingConnection(QTcpSocket &holder, const QString &address)
{
    auto *record = new ConnectionTarget(SW::CommDevice_RGA);
    record->type = ConnectionTarget::TcpIp;
    record->target = address;
    if (holder.bind(QHostAddress(address), 0, QAbstractSocket::DontShareAddress))
        record->port = QString::number(holder.localPort());
    return record;
}

bool sameValues(const QList<double> &shown, const QList<double> &expected)
{
    if (shown.size() != expected.size() || expected.isEmpty())
        return false;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (qAbs(shown.at(i) - expected.at(i)) > 1e-6 * qAbs(expected.at(i)) + 1e-30)
            return false;
    }
    return true;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return bytes;
}

// The files of a folder, the hidden ones too (a copy left half done).
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The second record of a run file claims more points than its step has;
// the header stays sound.
bool damageSecondRecord(const QString &path)
{
    RunDataFileReader reader;
    RunFileHeader header;
    if (reader.open(path) != 0 || reader.readHeader(header, 0) != 0)
        return false;
    // The auxiliary block (five values and the GPIO word), then the scan's time.
    const qint64 auxBlock = 5 * (header.singlePrecision ? 4 : 8) + 4;
    const qint64 count = header.index.dataStart + header.index.firstRecordSize + auxBlock + 8;
    QFile file(path);
    char raw[4];
    qToLittleEndian<quint32>(99999, raw);
    return file.open(QIODevice::ReadWrite) && file.seek(count) && file.write(raw, 4) == 4;
}

// A single-scan file of the earlier software: an analog scan of 1-2 AMU at
// 10 points per AMU or a histogram of 1-2 AMU, in Torr, one record per time
// stamp.
QByteArray legacyScanFile(bool analog, const QList<QByteArray> &stamps)
{
    QByteArray bytes
        = QByteArray(analog ? "ANALOG_RGA_SCAN" : "HISTOGRAM_RGA_SCAN").leftJustified(30, ' ');
    const auto field = [&bytes](qint16 value) {
        char raw[2];
        qToLittleEndian<qint16>(value, raw);
        bytes.append(raw, 2);
    };
    const qint16 points = analog ? 11 : 2;
    field(1);
    field(2);
    if (analog)
        field(10);
    field(points);
    bytes.append(QByteArray("Torr").leftJustified(10, '\0'));
    field(3);
    field(0);
    for (const QByteArray &stamp : stamps) {
        bytes.append(stamp.leftJustified(50, ' '));
        for (int i = 0; i < points; ++i) {
            char raw[4];
            qToLittleEndian<float>(1e-9f * float(i + 1), raw);
            bytes.append(raw, 4);
        }
    }
    return bytes;
}

QList<double> curveValues(const PlotDataCurve *curve)
{
    QList<double> values;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        values << curve->sample(i).y();
    return values;
}

// The mass table's values in the order of the step's whole masses.
QList<double> tableValues(const MassTablePanel *table, int count)
{
    QList<double> values;
    for (int i = 0; i < count; ++i) {
        const QTableWidgetItem *item = table->massTable()->item(table->rowMap().rowOf(i), 1);
        values << (item ? item->data(MassTablePanel::ValueRole).toDouble() : qQNaN());
    }
    return values;
}

// The bytes this thread has read through the system so far (of files,
// sockets and pipes alike), -1 where the system does not count them.
qint64 bytesThisThreadRead()
{
    return ioCount(QStringLiteral("/proc/thread-self/io"), "rchar:");
}

} // namespace

class TestFinishedRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void titleAfterStopInAScan_data();
    void titleAfterStopInAScan();
    void browseCyclesAfterStop_data();
    void browseCyclesAfterStop();
    void saveAsAfterRun();
    void openWhileConnectedKeepsTheRun();
    void saveAsWithoutData();
    void saveAsToTheOpenFileByAnotherName_data();
    void saveAsToTheOpenFileByAnotherName();
    void saveAsOnAFullDiskKeepsBothFiles_data();
    void saveAsOnAFullDiskKeepsBothFiles();
    void typedNameGetsTheDataFileSuffix();
    void folderNameIsRefused();
    void unwritableViewFileIsTold();
    void openedFilesStay_data();
    void openedFilesStay();
    void loadNotTakenKeepsTheRun();
    // The refused files of this program's own kind, and of the earlier
    // software's, run as cases apart.
    void refusedOpenOfARunFileKeepsTheRun_data() { refusedFiles(false); }
    void refusedOpenOfARunFileKeepsTheRun() { refusedOpenKeepsTheRun(); }
    void refusedOpenOfAnEarlierFileKeepsTheRun_data() { refusedFiles(true); }
    void refusedOpenOfAnEarlierFileKeepsTheRun() { refusedOpenKeepsTheRun(); }
    void loadNotTakenKeepsTheNamedRun();
    void failedConnectionTakesNoAnswerAlong();
    void connectionsDialogBoxesShowAboveIt();
    void connectingAsksOnceAboutUnsavedData();
    void cyclesNoFileTookAreAskedAboutAndSaved_data();
    void cyclesNoFileTookAreAskedAboutAndSaved();
    void damagedViewFileIsToldAndKept();
    void doubtfulRunFileIsReadOnceAfterTheDialog_data();
    void doubtfulRunFileIsReadOnceAfterTheDialog();

private:
    static void refusedFiles(bool earlierSoftware);
    void refusedOpenKeepsTheRun();
    // After runAndStop: the window without its instrument, the run kept.
    bool disconnectInstrument();
    // A window logged in to the simulator whose data files go to m_folder.
    bool openSession();
    // A finished run of three cycles saved as run.rgadata in m_folder.
    bool runAndSaveAsNamedFile();
    MainWindow *window() const { return m_session->window.get(); }
    // Every cycle the window holds is in the file, as the window holds it.
    void verifyHoldsEveryCycle(const QString &path);

    std::unique_ptr<ConnectedWindow> m_session;
    std::unique_ptr<QTemporaryDir> m_folder;
    QtMessageHandler m_previous = nullptr;
    // The Save As dialog's answer and what the dialog and the error box were shown.
    QString m_saveAnswer;
    QStringList m_saveDialogs;
    QStringList m_errors;
};

void TestFinishedRun::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestFinishedRun::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestFinishedRun::cleanup()
{
    if (QTest::currentTestFailed())
        printRecentMessages();
    m_session.reset();
    m_folder.reset();
    Prompts::setSaveFileDialog({});
    Prompts::setOpenFileDialog({});
    Prompts::setCriticalMessage({});
    Prompts::setQuestionBox({});
    m_saveAnswer.clear();
    m_saveDialogs.clear();
    m_errors.clear();
}

bool TestFinishedRun::openSession()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_session = std::make_unique<ConnectedWindow>();
    if (!m_folder->isValid() || !m_session->started())
        return false;
    window()->preferences()->rgaData.fileLocation = m_folder->path();
    Prompts::setSaveFileDialog([this](QWidget *, const QString &caption, const QString &path,
                                      const QString &filters, QString *) {
        m_saveDialogs << QStringList {caption, path, filters}.join(QLatin1Char('|'));
        return m_saveAnswer;
    });
    Prompts::setCriticalMessage([this](QWidget *, const QString &title, const QString &text) {
        m_errors << title + QStringLiteral(": ") + text;
    });
    // The user lets a Save As replace the file of the chosen name.
    Prompts::setQuestionBox([](QWidget *, const QString &, const QString &,
                               QMessageBox::StandardButtons,
                               QMessageBox::StandardButton) { return QMessageBox::Yes; });
    return m_session->connectSimulator();
}

void TestFinishedRun::titleAfterStopInAScan_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("analog") << 1 << "Analog Scan";
    QTest::newRow("histogram") << 2 << "Histogram Scan";
}

// While a scan comes in the title counts it; stopped in its middle, the run
// keeps the cycles before it, and the title names those, as the cycle
// navigation does.
void TestFinishedRun::titleAfterStopInAScan()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QVERIFY(openSession());
    // Scans of about a second, so that the stop comes while one comes in.
    QVERIFY(m_session->startRun(mode, 5.0));
    ScanDataManager *data = window()->scanDataManager();
    auto *step = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(step);
    auto *dock = qobject_cast<PlotDock *>(window()->dockManager()->docks().value(0).data());
    QVERIFY(dock);
    auto *plot = qobject_cast<QwtPlot *>(dock->mainWidget());
    QVERIFY(plot);
    const auto title = [&name](int cycles) {
        return QStringLiteral("%1 (%L2)").arg(name).arg(cycles);
    };
    const auto inTheThirdScan = [&] {
        const SpectrumScan *shown = step->shownScan();
        return step->cycleCount() == 2 && shown && shown->values.size() < step->pointsPerScan()
            && plot->title().text() == title(3);
    };
    QVERIFY(QTest::qWaitFor(inTheThirdScan, 180000));
    window()->configurationManager()->stop();
    QVERIFY(m_session->waitForIdle());

    QCOMPARE(step->cycleCount(), 2);
    QCOMPARE(dock->plotToolBar()->cycleCount(), 2);
    QCOMPARE(plot->title().text(), title(2));
}

void TestFinishedRun::browseCyclesAfterStop_data()
{
    QTest::addColumn<int>("cycles");
    QTest::newRow("three cycles") << 3;
    // The first cycle is then read back from the run's file.
    QTest::newRow("more cycles than the memory keeps") << SpectrumHistory::recentInMemory + 2;
}

void TestFinishedRun::browseCyclesAfterStop()
{
    QFETCH(int, cycles);
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, cycles));

    ScanDataManager *data = window()->scanDataManager();
    auto *step = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(step);
    const int count = step->cycleCount();
    QVERIFY(count >= cycles);
    QCOMPARE(step->history().holdsInMemory(0), count <= SpectrumHistory::recentInMemory);
    auto *dock = qobject_cast<PlotDock *>(window()->dockManager()->docks().value(0).data());
    QVERIFY(dock);
    auto *plot = qobject_cast<AnalogPlot *>(dock->mainWidget());
    QVERIFY(plot);
    MassTablePanel *table = dock->massTablePanel();
    QVERIFY(table);
    RgaPlotToolBar *toolBar = dock->plotToolBar();
    QVERIFY(toolBar->navigation()->isEnabled());
    QCOMPARE(toolBar->cycleCount(), count);

    // What the run's file holds of the first and the last cycle.
    OpenedRun run;
    QCOMPARE(openRunFile(window()->fileManager()->currentDataFileName(), data->dataUnit(), run), 0);
    QCOMPARE(run.recordCount, count);
    auto *stored = qobject_cast<SpectrumStepData *>(run.steps.value(0));
    QVERIFY(stored);
    const QList<double> firstScan = stored->history().at(0)->values;
    const QList<double> lastScan = stored->history().at(count - 1)->values;
    QList<double> firstMasses, lastMasses;
    stored->integerMassValuesAt(0, firstMasses);
    stored->integerMassValuesAt(count - 1, lastMasses);

    // Cycle 1 through the "Go to #" field: its number and its values.
    QTest::keyClicks(toolBar->gotoField(), QStringLiteral("1"));
    QTest::keyClick(toolBar->gotoField(), Qt::Key_Return);
    QCOMPARE(step->currentCycle(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        plot->title().text().endsWith(QStringLiteral("(%L1/%L2)").arg(1).arg(count)), 10000);
    QCOMPARE(table->selectedScan(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sameValues(curveValues(plot->intensityCurve()), firstScan), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sameValues(tableValues(table, int(firstMasses.size())), firstMasses),
                             10000);

    // The last again with the forward arrow, stepping past the end.
    toolBar->setSkipCount(count);
    QTest::mouseClick(toolBar->forwardTool(), Qt::LeftButton);
    QCOMPARE(step->currentCycle(), count - 1);
    QTRY_VERIFY_WITH_TIMEOUT(plot->title().text().endsWith(QStringLiteral("(%L1/%L1)").arg(count)),
                             10000);
    QCOMPARE(table->selectedScan(), count - 1);
    QTRY_VERIFY_WITH_TIMEOUT(sameValues(curveValues(plot->intensityCurve()), lastScan), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sameValues(tableValues(table, int(lastMasses.size())), lastMasses),
                             10000);
}

void TestFinishedRun::saveAsAfterRun()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 3));
    FileManager *files = window()->fileManager();
    const QString untitled = files->currentDataFileName();
    QVERIFY(QFileInfo(untitled).fileName().startsWith(QStringLiteral("~rgaUntitled")));
    QAction *saveAs = window()->form()->actionSaveAs;
    QCOMPARE(saveAs->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

    // Cancelled: nothing happens.
    saveAs->trigger();
    QCOMPARE(m_saveDialogs,
             QStringList {
                 QStringLiteral("Save As|%1|RGA Data Files (*.rgadata)").arg(m_folder->path())});
    QCOMPARE(files->currentDataFileName(), untitled);

    // A folder that is not there: the error box, the run's file stays.
    m_saveAnswer = m_folder->filePath(QStringLiteral("missing/run.rgadata"));
    saveAs->trigger();
    QVERIFY(!files->lastError().isEmpty());
    QCOMPARE(m_errors, QStringList {QStringLiteral("Error: ") + files->lastError()});
    QCOMPARE(files->currentDataFileName(), untitled);
    QVERIFY(QFileInfo::exists(untitled));

    // A new name: the file holds every cycle, with its view beside it.
    m_saveAnswer = m_folder->filePath(QStringLiteral("run.rgadata"));
    saveAs->trigger();
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    QVERIFY(!QFileInfo::exists(untitled));
    QVERIFY(QFileInfo::exists(ViewFileManager::viewFilePath(m_saveAnswer)));
    verifyHoldsEveryCycle(m_saveAnswer);
}

// File > Open while connected opens the file in a window of its own: this
// window keeps its run, whose temporary file stays to be saved whole.
void TestFinishedRun::openWhileConnectedKeepsTheRun()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 3));
    FileManager *files = window()->fileManager();
    const QString untitled = files->currentDataFileName();
    QVERIFY(QFileInfo(untitled).fileName().startsWith(QStringLiteral("~rgaUntitled")));
    const QString other = m_folder->filePath(QStringLiteral("other.rgadata"));
    QVERIFY(WholeFile::copy(untitled, other));
    Prompts::setOpenFileDialog(
        [&other](QWidget *, const QString &, const QString &, const QString &) { return other; });
    RecordingLauncher launcher;

    window()->form()->actionOpen->trigger();

    QCOMPARE(launcher.starts.size(), 1);
    QVERIFY(launcher.starts.first().arguments.contains(QStringLiteral("-f=") + other));
    QCOMPARE(files->currentDataFileName(), untitled);
    m_saveAnswer = m_folder->filePath(QStringLiteral("kept.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    verifyHoldsEveryCycle(m_saveAnswer);
}

void TestFinishedRun::saveAsWithoutData()
{
    QVERIFY(openSession());
    ConfigurationManager *manager = window()->configurationManager();
    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(3);
    analog->setStopMass(9);
    analog->setPointsPerAmu(10);
    QList<BaseCfg *> cfgs {analog};
    manager->setCfgs(cfgs);
    qDeleteAll(cfgs);
    QVERIFY(!window()->scanDataManager()->hasData());

    m_saveAnswer = m_folder->filePath(QStringLiteral("settings.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // The header alone: the steps, no record.
    RunDataFileReader reader;
    QCOMPARE(reader.open(m_saveAnswer), 0);
    RunFileHeader header;
    QCOMPARE(reader.readHeader(header, 0), 0);
    QCOMPARE(header.cfgs.size(), 1);
    QCOMPARE(header.index.recordCount, 0);

    // Loaded again after the steps were changed, as Load Configuration does.
    analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(20);
    cfgs = {analog};
    manager->setCfgs(cfgs);
    qDeleteAll(cfgs);
    Prompts::setOpenFileDialog([this](QWidget *, const QString &, const QString &,
                                      const QString &) { return m_saveAnswer; });
    window()->loadConfig();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(manager->cfgs().size(), 1);
    auto *loaded = qobject_cast<MassRangeCfg *>(manager->cfgs().first());
    QVERIFY(loaded);
    QCOMPARE(loaded->startMass(), 3);
    QCOMPARE(loaded->stopMass(), 9);
}

bool TestFinishedRun::disconnectInstrument()
{
    window()->disconnectDevice();
    return QTest::qWaitFor([this] { return !window()->deviceProxy()->isRgaConnected(); }, 10000);
}

// A file the user opened stays, whatever its name (a folder or a name with
// the temporary mark, another window's run file): opening another file,
// opening it again and quitting leave it as it was, and the unsaved-data
// questions ask only about this window's own run.
void TestFinishedRun::openedFilesStay_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder with the mark") << "~rgaUntitled-keep/run.rgadata";
    QTest::newRow("name with the mark") << "mine~rgaUntitled.rgadata";
    QTest::newRow("another window's run file") << "~rgaUntitled-20250101-120000-000.rgadata";
}

void TestFinishedRun::openedFilesStay()
{
    QFETCH(QString, name);
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 2));
    FileManager *files = window()->fileManager();
    const QString own = files->currentDataFileName();
    const QString path = m_folder->filePath(name);
    const QString other = m_folder->filePath(QStringLiteral("other.rgadata"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(WholeFile::copy(own, path));
    QVERIFY(WholeFile::copy(own, other));
    const QByteArray bytes = fileBytes(path);
    QVERIFY(disconnectInstrument());
    QStringList asked;
    // "Continue without Saving" and " Discard & Exit ".
    Prompts::setChoiceBox([&asked](QWidget *, Prompts::Choice &box) {
        asked << box.objectName;
        return 1;
    });
    QString chosen;
    Prompts::setOpenFileDialog(
        [&chosen](QWidget *, const QString &, const QString &, const QString &) { return chosen; });
    // The data file once the file was opened.
    const auto open = [&](const QString &file) {
        chosen = file;
        window()->form()->actionOpen->trigger();
        return files->currentDataFileName();
    };

    // This window's own run is asked about, and goes.
    QCOMPARE(open(path), path);
    QCOMPARE(asked, QStringList {QStringLiteral("DataNotSavedBox")});
    QVERIFY(!QFileInfo::exists(own));
    QCOMPARE(open(other), other);
    QCOMPARE(open(path), path);
    QVERIFY(window()->close());
    m_session.reset();
    QCOMPARE(asked, QStringList {QStringLiteral("DataNotSavedBox")});
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(path), bytes);
    QCOMPARE(fileBytes(other), bytes);
}

// Load Configuration after "Continue without Saving" that takes no
// configuration: cancelled in its file dialog, a recent file that is gone, a
// file that is no data file, a configuration whose question is answered No.
// The window still shows the run: its file stays, and Save As keeps every
// cycle.
void TestFinishedRun::loadNotTakenKeepsTheRun()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 3));
    FileManager *files = window()->fileManager();
    const QString untitled = files->currentDataFileName();
    int asked = 0;
    Prompts::setChoiceBox([&asked](QWidget *, Prompts::Choice &) {
        ++asked;
        return int(FileManager::UnsavedAnswer::Continue);
    });
    QString chosen;
    Prompts::setOpenFileDialog(
        [&chosen](QWidget *, const QString &, const QString &, const QString &) { return chosen; });
    QStringList questions;
    Prompts::setQuestionBox([&questions](QWidget *, const QString &title, const QString &,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        questions << title;
        return QMessageBox::No;
    });

    window()->form()->actionLoadCfg->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(files->currentDataFileName(), untitled);

    const QString gone = m_folder->filePath(QStringLiteral("gone.rgadata"));
    RegistryManager::addRecentCfgFile(gone);
    window()->loadRecentCfgFiles();
    window()->form()->menuRecentCfgs->actions().first()->trigger();
    QCOMPARE(asked, 2);
    QCOMPARE(m_errors, QStringList {QStringLiteral("Error: Failed to find file ") + gone});
    QCOMPARE(files->currentDataFileName(), untitled);

    chosen = m_folder->filePath(QStringLiteral("notes.rgadata"));
    writeFile(chosen, "not a run\n");
    window()->form()->actionLoadCfg->trigger();
    QCOMPARE(asked, 3);
    QCOMPARE(m_errors.size(), 2);
    QVERIFY2(m_errors.last().startsWith(QStringLiteral("Error: ")), qPrintable(m_errors.last()));
    QCOMPARE(files->currentDataFileName(), untitled);
    QVERIFY(QFileInfo::exists(untitled));

    // A script that changes the instrument's address is asked about first.
    chosen = m_folder->filePath(QStringLiteral("network.rgadata"));
    auto *analog = new MassRangeCfg(1, nullptr);
    auto *control = new ControlCfg;
    control->setScript(QStringLiteral("ETHernet:IP 10.0.0.9\n"));
    const QList<BaseCfg *> steps {analog, control};
    const QJsonObject header {{"connection", QJsonObject {{"deviceName", "rga"}}},
                              {"schedule", QJsonObject()},
                              {"cfgs", writeStepList(steps)},
                              {"dataUnit", 0}};
    qDeleteAll(steps);
    QVERIFY(RunDataFileWriter::writeHeaderOnly(chosen, header));
    const int stepsBefore = window()->configurationManager()->cfgs().size();
    window()->form()->actionLoadCfg->trigger();
    QCOMPARE(asked, 4);
    QCOMPARE(questions, QStringList {QStringLiteral("Load Configuration")});
    QCOMPARE(m_errors.size(), 2);
    QCOMPARE(window()->configurationManager()->cfgs().size(), stepsBefore);
    QCOMPARE(files->currentDataFileName(), untitled);

    m_saveAnswer = m_folder->filePath(QStringLiteral("run.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QCOMPARE(m_errors.size(), 2);
    QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    verifyHoldsEveryCycle(m_saveAnswer);
}

// File > Open after an untitled run, "Continue without Saving", of a file
// that is refused: the window keeps showing the run, under its title, and
// its file stays, so that Save As keeps every cycle.
void TestFinishedRun::refusedFiles(bool earlierSoftware)
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    if (!earlierSoftware) {
        QTest::newRow("no data file") << "text" << "notes.rgadata";
        QTest::newRow("run file cut in its header") << "cut" << "cut.rgadata";
        QTest::newRow("run file with damaged records") << "damaged" << "damaged.rgadata";
        return;
    }
    QTest::newRow("single scan without a scan") << "empty scan" << "empty.ana";
    QTest::newRow("single scan, second time stamp unreadable") << "bad stamp" << "badstamp.ana";
    QTest::newRow("single scan, second time stamp earlier") << "early stamp" << "early.hst";
    QTest::newRow("document that cannot be read") << "text" << "notes.rga";
    QTest::newRow("document whose trend holds no points") << "empty trend" << "trend.rga";
}

void TestFinishedRun::refusedOpenKeepsTheRun()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 3));
    FileManager *files = window()->fileManager();
    const QString untitled = files->currentDataFileName();
    ScanDataManager *data = window()->scanDataManager();
    const int cycles = data->stepData(0)->cycleCount();
    const QList<BaseStepData *> shownSteps = data->steps();
    const QList<BaseCfg *> *shownCfgs = data->followedCfgs();
    const QByteArray runBytes = fileBytes(untitled);
    QVERIFY(!runBytes.isEmpty());
    QVERIFY(disconnectInstrument());
    const QString title = window()->windowTitle();
    const QString chosen = m_folder->filePath(name);
    const QByteArray firstStamp = "Mar 04, 1998  11:59:58 PM";
    if (kind == "text") {
        writeFile(chosen, "not a run");
    } else if (kind == "empty scan") {
        // The 52-byte header of an analog scan of 1-2 AMU, and no record.
        writeFile(chosen, legacyScanFile(true, {}));
    } else if (kind == "bad stamp") {
        writeFile(chosen, legacyScanFile(true, {firstStamp, "Mar 05, 1998  2x:00:03 AM"}));
    } else if (kind == "early stamp") {
        writeFile(chosen, legacyScanFile(false, {firstStamp, "Mar 04, 1998  11:59:57 PM"}));
    } else if (kind == "empty trend") {
        // The document's table becomes a step; its trend has nothing to fill it.
        LegacyTest::DocumentOptions trend;
        trend.displayClass = "CPvsTDisplay";
        writeFile(chosen, LegacyTest::documentStream(trend).bytes);
    } else {
        QVERIFY(WholeFile::copy(untitled, chosen));
        if (kind == "cut")
            QVERIFY(QFile::resize(chosen, 100));
        else
            QVERIFY(damageSecondRecord(chosen));
    }
    // "Continue without Saving" before the open; Cancel, the last button, at
    // Exit.
    QStringList asked;
    Prompts::setChoiceBox([&asked](QWidget *, Prompts::Choice &box) {
        asked << box.objectName;
        return box.objectName == QLatin1String("DataNotSavedBox")
            ? int(FileManager::UnsavedAnswer::Continue)
            : int(box.buttons.size()) - 1;
    });
    Prompts::setOpenFileDialog(
        [&chosen](QWidget *, const QString &, const QString &, const QString &) { return chosen; });

    window()->form()->actionOpen->trigger();

    QCOMPARE(asked, QStringList {QStringLiteral("DataNotSavedBox")});
    const QList<QMessageBox *> boxes = m_session->boxes();
    QCOMPARE(m_errors.size() + boxes.size(), 1);
    m_session->closeBoxes();
    m_errors.clear();
    QCOMPARE(fileBytes(untitled), runBytes);
    QCOMPARE(files->currentDataFileName(), untitled);
    QCOMPARE(window()->windowTitle(), title);
    QVERIFY(data->steps() == shownSteps);
    QVERIFY(data->followedCfgs() == shownCfgs);
    QCOMPARE(data->stepData(0)->cycleCount(), cycles);

    // Exit still asks about the run, and Cancel keeps it and its file.
    QVERIFY(!window()->close());
    QCOMPARE(asked, (QStringList {QStringLiteral("DataNotSavedBox"),
                                  QStringLiteral("ExitUnsavedBox")}));
    QCOMPARE(fileBytes(untitled), runBytes);

    m_saveAnswer = m_folder->filePath(QStringLiteral("run.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    QCOMPARE(window()->windowTitle(), m_saveAnswer + QStringLiteral(" - KVB Vapomon"));
    verifyHoldsEveryCycle(m_saveAnswer);
}

// A run saved under a name, then Load Configuration of a file that is no
// data file: the window keeps the run and its file, and Save As keeps every
// cycle.
void TestFinishedRun::loadNotTakenKeepsTheNamedRun()
{
    QVERIFY(runAndSaveAsNamedFile());
    FileManager *files = window()->fileManager();
    const QString named = files->currentDataFileName();
    // A configuration loads only with the RGA ready: the window stays connected.
    const QString title = window()->windowTitle();
    const QString chosen = m_folder->filePath(QStringLiteral("notes.rgadata"));
    writeFile(chosen, "not a run");
    Prompts::setOpenFileDialog(
        [&chosen](QWidget *, const QString &, const QString &, const QString &) { return chosen; });

    window()->form()->actionLoadCfg->trigger();

    QCOMPARE(m_errors, QStringList {QStringLiteral("Error: Invalid data file")});
    QCOMPARE(files->currentDataFileName(), named);
    QCOMPARE(window()->windowTitle(), title);
    m_errors.clear();
    m_saveAnswer = m_folder->filePath(QStringLiteral("again.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    verifyHoldsEveryCycle(m_saveAnswer);
}

// "Continue without Saving" answered for a connection in the connections
// dialog that then fails: a later connection that comes without the dialog
// asks again, and the run stays when the answer is Cancel.
void TestFinishedRun::failedConnectionTakesNoAnswerAlong()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 2));
    FileManager *files = window()->fileManager();
    const QString untitled = files->currentDataFileName();
    QVERIFY(disconnectInstrument());
    // The dialog probes the saved port, which refuses; Connect goes to the
    // instrument port of that address, where no simulator listens (they
    // listen on 127.0.0.1), or one that refuses this login.
    QTcpSocket refusing;
    ConnectionTarget *failing = refusingConnection(refusing, QStringLiteral("127.0.0.3"));
    QCOMPARE(refusing.state(), QAbstractSocket::BoundState);
    failing->userName = QStringLiteral("nobody");
    failing->password = QStringLiteral("wrong");
    window()->connectionManager()->addConnection(failing);
    QList<FileManager::UnsavedAnswer> answers {FileManager::UnsavedAnswer::Continue,
                                               FileManager::UnsavedAnswer::Cancel};
    int asked = 0;
    Prompts::setChoiceBox([&](QWidget *, Prompts::Choice &) {
        return int(answers.value(asked++, FileManager::UnsavedAnswer::Cancel));
    });
    bool failed = false;
    Prompts::setDialogRunner([&failed](QDialog *dialog) {
        dialog->show();
        ConnectionTable *table = static_cast<ConnectDialog *>(dialog)->rgaTable();
        table->selectRow(table->rowOf(QStringLiteral("127.0.0.3")));
        auto *device = static_cast<MainWindow *>(dialog->parentWidget())->deviceProxy();
        QSignalSpy errors(device, &DeviceManager::error);
        dialog->findChild<QPushButton *>(QStringLiteral("connectButton"))->click();
        failed = QTest::qWaitFor([&] { return !errors.isEmpty(); }, 30000);
        dialog->hide();
        return int(QDialog::Rejected);
    });
    const auto restore = qScopeGuard([] { Prompts::setDialogRunner({}); });

    window()->openConnections();
    QVERIFY(failed);
    QCOMPARE(asked, 1);
    QVERIFY(!window()->deviceProxy()->isRgaConnected());
    QVERIFY(QFileInfo::exists(untitled));

    QVERIFY(m_session->connectSimulator());
    QCOMPARE(asked, 2);
    QVERIFY(QFileInfo::exists(untitled));
    QCOMPARE(files->currentDataFileName(), untitled);
}

// Connect in the connections dialog after an untitled run, "Save As..." to
// a folder that is not there: the question, the file dialog and the error
// box are the dialog's, shown above it where they take the input.
void TestFinishedRun::connectionsDialogBoxesShowAboveIt()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 2));
    const QString untitled = window()->fileManager()->currentDataFileName();
    QVERIFY(disconnectInstrument());
    QStringList shown;
    const auto over = [](QWidget *parent) {
        return QStringLiteral(" over ") + (parent ? parent->window()->objectName() : QString());
    };
    Prompts::setChoiceBox([&](QWidget *parent, Prompts::Choice &box) {
        shown << box.objectName + over(parent);
        return int(FileManager::UnsavedAnswer::SaveAs);
    });
    Prompts::setSaveFileDialog(
        [&](QWidget *parent, const QString &caption, const QString &, const QString &, QString *) {
            shown << caption + over(parent);
            return m_folder->filePath(QStringLiteral("missing/run.rgadata"));
        });
    Prompts::setCriticalMessage([&](QWidget *parent, const QString &title, const QString &) {
        shown << title + over(parent);
    });
    QTcpSocket refusing;
    window()->connectionManager()->addConnection(
        refusingConnection(refusing, QStringLiteral("127.0.0.2")));
    QCOMPARE(refusing.state(), QAbstractSocket::BoundState);
    // The dialog as exec() shows it, modal; Connect on the saved row.
    Prompts::setDialogRunner([](QDialog *dialog) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        ConnectionTable *table = static_cast<ConnectDialog *>(dialog)->rgaTable();
        table->selectRow(table->rowOf(QStringLiteral("127.0.0.2")));
        dialog->findChild<QPushButton *>(QStringLiteral("connectButton"))->click();
        dialog->hide();
        return int(QDialog::Rejected);
    });
    const auto restore = qScopeGuard([] { Prompts::setDialogRunner({}); });

    window()->openConnections();

    QCOMPARE(shown,
             (QStringList {QStringLiteral("DataNotSavedBox over ConnectDialog"),
                           QStringLiteral("Save As over ConnectDialog"),
                           QStringLiteral("Error over ConnectDialog")}));
    QCOMPARE(window()->fileManager()->currentDataFileName(), untitled);
    QVERIFY(!window()->deviceProxy()->isRgaConnected());
}

// Connecting after an untitled run asks once, before it connects (the
// connections dialog's question); the answer stands once connected.
void TestFinishedRun::connectingAsksOnceAboutUnsavedData()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 2));
    FileManager *files = window()->fileManager();
    const QString untitled = files->currentDataFileName();
    QVERIFY(disconnectInstrument());
    QStringList asked;
    Prompts::setChoiceBox([&asked](QWidget *, Prompts::Choice &box) {
        asked << box.objectName;
        return int(FileManager::UnsavedAnswer::Continue);
    });

    // The dialog's Connect asks, then connects (here to the simulator on
    // its own port).
    bool continued = false;
    bool connected = false;
    Prompts::setDialogRunner([&](QDialog *dialog) {
        continued = true;
        Q_EMIT static_cast<ConnectDialog *>(dialog)->fileSaveRequested(continued);
        connected = continued && m_session->connectSimulator();
        return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([] { Prompts::setDialogRunner({}); });
    window()->openConnections();
    QVERIFY(continued);
    QVERIFY(connected);

    QCOMPARE(asked, QStringList {QStringLiteral("DataNotSavedBox")});
    QVERIFY(!QFileInfo::exists(untitled));
    QCOMPARE(files->currentDataFileName(), QString());
}

bool TestFinishedRun::runAndSaveAsNamedFile()
{
    if (!openSession() || !runAndStop(*m_session, 3))
        return false;
    m_saveAnswer = m_folder->filePath(QStringLiteral("run.rgadata"));
    window()->form()->actionSaveAs->trigger();
    return m_errors.isEmpty() && window()->fileManager()->currentDataFileName() == m_saveAnswer;
}

void TestFinishedRun::verifyHoldsEveryCycle(const QString &path)
{
    ScanDataManager *data = window()->scanDataManager();
    auto *step = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(step);
    OpenedRun run;
    QCOMPARE(openRunFile(path, data->dataUnit(), run), 0);
    QCOMPARE(run.recordCount, step->cycleCount());
    auto *stored = qobject_cast<SpectrumStepData *>(run.steps.value(0));
    QVERIFY(stored);
    for (int i = 0; i < run.recordCount; ++i)
        QVERIFY2(sameValues(stored->history().at(i)->values, step->history().at(i)->values),
                 qPrintable(QString::number(i)));
}

// The open file named another way is the same file: nothing is copied or
// removed, and the file and its view keep every byte.
void TestFinishedRun::saveAsToTheOpenFileByAnotherName_data()
{
    // {folder} is the run's folder, {name} its name, {linked} a link to it.
    QTest::addColumn<QString>("spelling");
    QTest::newRow("same name") << "{folder}/run.rgadata";
    QTest::newRow("doubled separator") << "{folder}//run.rgadata";
    QTest::newRow("through the parent folder") << "{folder}/../{name}/run.rgadata";
    QTest::newRow("relative to the working folder") << "run.rgadata";
    QTest::newRow("through a linked folder") << "{linked}/run.rgadata";
    QTest::newRow("a link to the file") << "{folder}/soft-link.rgadata";
    QTest::newRow("a hard link") << "{folder}/hard-link.rgadata";
}

void TestFinishedRun::saveAsToTheOpenFileByAnotherName()
{
    QFETCH(QString, spelling);
    QVERIFY(runAndSaveAsNamedFile());
    FileManager *files = window()->fileManager();
    const QString dataPath = files->currentDataFileName();
    const QString viewPath = ViewFileManager::viewFilePath(dataPath);
    const QDir folder(m_folder->path());
    const QString linked = m_folder->filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(folder.path(), linked));
    QVERIFY(QFile::link(dataPath, folder.filePath(QStringLiteral("soft-link.rgadata"))));
    QVERIFY(
        ::link(QFile::encodeName(dataPath).constData(),
               QFile::encodeName(folder.filePath(QStringLiteral("hard-link.rgadata"))).constData())
        == 0);
    const QByteArray data = fileBytes(dataPath);
    const QByteArray view = fileBytes(viewPath);
    QVERIFY(!data.isEmpty() && !view.isEmpty());
    const QStringList before = filesIn(folder.path());
    // Without an instrument Save As names the window after the file.
    window()->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->connectionManager()->isConnected(), 10000);
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));

    m_saveAnswer = QString(spelling)
                       .replace(QStringLiteral("{folder}"), folder.path())
                       .replace(QStringLiteral("{name}"), folder.dirName())
                       .replace(QStringLiteral("{linked}"), linked);
    window()->form()->actionSaveAs->trigger();
    QDir::setCurrent(working);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(dataPath), data);
    QCOMPARE(fileBytes(viewPath), view);
    QCOMPARE(files->currentDataFileName(), dataPath);
    // Nothing under the other spelling, no second view file beside a link.
    QCOMPARE(filesIn(folder.path()), before);
    QCOMPARE(window()->windowTitle(), dataPath + QStringLiteral(" - KVB Vapomon"));
    verifyHoldsEveryCycle(dataPath);
}

// A copy that does not fit on the disk leaves the open file and the old
// file of the chosen name as they were, and is told once; during a run the
// run goes on into its own file.
void TestFinishedRun::saveAsOnAFullDiskKeepsBothFiles_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("after the run") << false;
    QTest::newRow("during the run") << true;
}

void TestFinishedRun::saveAsOnAFullDiskKeepsBothFiles()
{
    QFETCH(bool, running);
    if (running) {
        QVERIFY(openSession());
        QVERIFY(m_session->startRun());
        ScanDataManager *data = window()->scanDataManager();
        QVERIFY(QTest::qWaitFor([data] { return data->cycleCount() >= 2; }, 180000));
    } else {
        QVERIFY(runAndSaveAsNamedFile());
    }
    FileManager *files = window()->fileManager();
    const QString open = files->currentDataFileName();
    const QString other = m_folder->filePath(QStringLiteral("other.rgadata"));
    const QByteArray otherBytes = writeFile(other, QByteArray(64, 'o'));
    const QByteArray otherView = writeFile(ViewFileManager::viewFilePath(other), "{}");
    const QStringList before = filesIn(m_folder->path());
    const QByteArray openBytes = fileBytes(open);
    {
        // Room for less than the whole copy; the run writes nothing meanwhile.
        FileSizeLimit limit(QFileInfo(open).size() - 1);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        m_saveAnswer = other;
        window()->form()->actionSaveAs->trigger();
    }
    // Told once, with the system's reason (in the system's language).
    QCOMPARE(m_errors,
             QStringList {QStringLiteral("Error: Failed to copy %1 to %2: %3")
                              .arg(open, other, QString::fromLocal8Bit(std::strerror(EFBIG)))});
    QCOMPARE(fileBytes(other), otherBytes);
    QCOMPARE(fileBytes(ViewFileManager::viewFilePath(other)), otherView);
    QCOMPARE(files->currentDataFileName(), open);
    QCOMPARE(filesIn(m_folder->path()), before);
    if (!running) {
        QCOMPARE(fileBytes(open), openBytes);
        return;
    }
    // The run goes on, and its file still holds every cycle at the end.
    ScanDataManager *data = window()->scanDataManager();
    const int cycles = data->cycleCount();
    QVERIFY(QTest::qWaitFor([&] { return data->cycleCount() >= cycles + 2; }, 180000));
    window()->configurationManager()->stop();
    QVERIFY(m_session->waitForIdle());
    QCOMPARE(m_errors.size(), 1);
    verifyHoldsEveryCycle(open);
}

// A name typed without ".rgadata" gets it, view file beside it, so that the
// file is listed and opened like any data file and saved again.
void TestFinishedRun::typedNameGetsTheDataFileSuffix()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 3));
    FileManager *files = window()->fileManager();
    QAction *saveAs = window()->form()->actionSaveAs;
    m_saveAnswer = m_folder->filePath(QStringLiteral("plain"));
    saveAs->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    const QString plain = m_folder->filePath(QStringLiteral("plain.rgadata"));
    QCOMPARE(files->currentDataFileName(), plain);
    QCOMPARE(filesIn(m_folder->path()), (QStringList {"plain.rgadata", "plain.rgaview"}));
    verifyHoldsEveryCycle(plain);

    // Saved again under a typed name, and once more over the first name,
    // which exists: the user is asked about the name that is written.
    m_saveAnswer = m_folder->filePath(QStringLiteral("second"));
    saveAs->trigger();
    const QString second = m_folder->filePath(QStringLiteral("second.rgadata"));
    QCOMPARE(files->currentDataFileName(), second);
    verifyHoldsEveryCycle(second);
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::No;
    Prompts::setQuestionBox([&](QWidget *, const QString &title, const QString &text,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        questions << title + QStringLiteral(": ") + text;
        return answer;
    });
    m_saveAnswer = m_folder->filePath(QStringLiteral("plain"));
    const QByteArray plainBytes = fileBytes(plain);
    saveAs->trigger();
    QCOMPARE(questions,
             QStringList {"Save As: plain.rgadata already exists.\nDo you want to replace it?"});
    QCOMPARE(files->currentDataFileName(), second);
    QCOMPARE(fileBytes(plain), plainBytes);
    answer = QMessageBox::Yes;
    saveAs->trigger();
    QCOMPARE(files->currentDataFileName(), plain);
    QCOMPARE(fileBytes(plain), fileBytes(second));

    // The suffix typed in capitals is the data file's suffix: the name is
    // kept as typed, and the file can be saved under another name again.
    const QString capitals = m_folder->filePath(QStringLiteral("Capitals.RGADATA"));
    m_saveAnswer = capitals;
    saveAs->trigger();
    QCOMPARE(files->currentDataFileName(), capitals);
    QVERIFY(QFileInfo::exists(m_folder->filePath(QStringLiteral("Capitals.rgaview"))));
    m_saveAnswer = m_folder->filePath(QStringLiteral("third"));
    saveAs->trigger();
    const QString third = m_folder->filePath(QStringLiteral("third.rgadata"));
    QCOMPARE(files->currentDataFileName(), third);
    verifyHoldsEveryCycle(third);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

// A name that is a folder, typed with or without the suffix, is refused
// with a message: nothing is asked and nothing written.
void TestFinishedRun::folderNameIsRefused()
{
    QVERIFY(openSession());
    QVERIFY(runAndStop(*m_session, 3));
    FileManager *files = window()->fileManager();
    const QString untitled = files->currentDataFileName();
    const QString folder = m_folder->filePath(QStringLiteral("blocked.rgadata"));
    QVERIFY(QDir().mkdir(folder));
    QStringList questions;
    Prompts::setQuestionBox([&](QWidget *, const QString &title, const QString &text,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        questions << title + QStringLiteral(": ") + text;
        return QMessageBox::Yes;
    });
    const QStringList before = filesIn(m_folder->path());
    for (const QString &typed : {m_folder->filePath(QStringLiteral("blocked")), folder}) {
        m_errors.clear();
        m_saveAnswer = typed;
        window()->form()->actionSaveAs->trigger();
        QCOMPARE(questions, QStringList());
        QCOMPARE(m_errors,
                 QStringList {QStringLiteral("Save As: %1 is a folder.\nNothing was "
                                             "saved: please choose a file name.")
                                  .arg(folder)});
        QCOMPARE(files->currentDataFileName(), untitled);
        QCOMPARE(filesIn(m_folder->path()), before);
        QVERIFY(QFileInfo(folder).isDir());
    }
    verifyHoldsEveryCycle(untitled);
}

// The data file saved, its view file not: the user hears of it once.
void TestFinishedRun::unwritableViewFileIsTold()
{
    QVERIFY(runAndSaveAsNamedFile());
    const QString target = m_folder->filePath(QStringLiteral("blocked.rgadata"));
    QVERIFY(QDir().mkdir(ViewFileManager::viewFilePath(target)));
    m_saveAnswer = target;
    window()->form()->actionSaveAs->trigger();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(QStringLiteral("Error: Failed to write view file %1")
                                             .arg(ViewFileManager::viewFilePath(target))),
             qPrintable(m_errors.first()));
    QCOMPARE(window()->fileManager()->currentDataFileName(), target);
    verifyHoldsEveryCycle(target);
}

// The run's file stops taking cycles (a full disk: a file size limit; or a
// data folder where no file can be made) and the run goes on to more
// cycles. Load Configuration, a new run, Open and Exit ask before the data
// go, with auto-save on too; Save As writes every cycle the window holds,
// and then nothing is asked.
void TestFinishedRun::cyclesNoFileTookAreAskedAboutAndSaved_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("failure");
    QTest::newRow("auto-save, full disk") << true << "full disk";
    QTest::newRow("temporary file, full disk") << false << "full disk";
    QTest::newRow("auto-save, no file made") << true << "no file";
}

void TestFinishedRun::cyclesNoFileTookAreAskedAboutAndSaved()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, failure);
    QVERIFY(openSession());
    Pref::RgaData &prefs = window()->preferences()->rgaData;
    prefs.autoSave.enabled = autoSave;
    prefs.autoSave.saveEveryNScan = 1;
    prefs.autoSave.fileNameOption = SW::UserDefined;
    if (failure == QLatin1String("no file")) {
        prefs.fileLocation = m_folder->filePath(QStringLiteral("blocker"));
        writeFile(prefs.fileLocation, "a file where the data folder should be");
    }
    ScanDataManager *data = window()->scanDataManager();
    FileManager *files = window()->fileManager();
    QVERIFY(m_session->startRun());
    if (failure == QLatin1String("full disk")) {
        QVERIFY(QTest::qWaitFor([data] { return data->cycleCount() >= 2; }, 180000));
        FileSizeLimit limit(QFileInfo(files->dataFileName()).size() + 1);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        QVERIFY(QTest::qWaitFor([this] { return !m_errors.isEmpty(); }, 180000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_errors.size(), 1, 180000);
    const int failedAt = data->cycleCount();
    QVERIFY(QTest::qWaitFor([&] { return data->cycleCount() >= failedAt + 3; }, 180000));
    window()->configurationManager()->stop();
    QVERIFY(m_session->waitForIdle());

    QStringList asked;
    // Cancel, the last button of each question.
    Prompts::setChoiceBox([&asked](QWidget *, Prompts::Choice &box) {
        asked << box.objectName;
        return int(box.buttons.size()) - 1;
    });
    Prompts::setOpenFileDialog(
        [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    window()->loadConfig();
    bool continued = true;
    window()->saveFileOnRequest(continued); // as a new run asks
    QVERIFY(!continued);
    QVERIFY(!window()->close());
    QVERIFY(disconnectInstrument());
    window()->openFile();
    QCOMPARE(asked,
             (QStringList {QStringLiteral("DataNotSavedBox"), QStringLiteral("DataNotSavedBox"),
                           QStringLiteral("ExitUnsavedBox"), QStringLiteral("DataNotSavedBox")}));

    m_saveAnswer = m_folder->filePath(QStringLiteral("saved.rgadata"));
    window()->form()->actionSaveAs->trigger();
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    verifyHoldsEveryCycle(m_saveAnswer);
    asked.clear();
    QVERIFY(window()->close());
    QCOMPARE(asked, QStringList());
}

// A view file with a stray character: File > Open of the run says that it
// could not be read, and a view changed before Exit does not write over it
// unless the user says so.
void TestFinishedRun::damagedViewFileIsToldAndKept()
{
    QVERIFY(runAndSaveAsNamedFile());
    const QString path = window()->fileManager()->currentDataFileName();
    const QString viewPath = ViewFileManager::viewFilePath(path);
    QVERIFY(disconnectInstrument());
    const QByteArray damaged = writeFile(viewPath, fileBytes(viewPath) + "x");
    QStringList questions;
    Prompts::setQuestionBox([&questions](QWidget *, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) {
        questions << title + QStringLiteral(": ") + text;
        return QMessageBox::No;
    });
    Prompts::setOpenFileDialog(
        [&path](QWidget *, const QString &, const QString &, const QString &) { return path; });

    window()->form()->actionOpen->trigger();
    QCOMPARE(window()->fileManager()->currentDataFileName(), path);
    QStringList boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible()) {
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            box->close();
        }
    }
    QCOMPARE(boxes,
             QStringList {QStringLiteral("Warning: Error reading View file %1. Corrupted file "
                                         "error.")
                              .arg(viewPath)});
    auto *dock = qobject_cast<PlotDock *>(window()->dockManager()->docks().value(0).data());
    QVERIFY(dock);
    dock->toggleNavigationPanel(false);
    QVERIFY(window()->dockManager()->hasUnsavedChanges());

    QVERIFY(window()->close());
    QCOMPARE(questions,
             QStringList {QStringLiteral("Save View Settings: View file %1 could not be read: "
                                         "Corrupted file error.\nDo you want to overwrite it "
                                         "with the present view settings?")
                              .arg(QDir::toNativeSeparators(viewPath))});
    QCOMPARE(fileBytes(viewPath), damaged);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

// After another program changed the finished run's file in place, its times
// set back, File > Save As asks for the name before it reads anything of
// the file, then reads it once, saves the run as it was written and says
// once, after the save, that the file is not: under another name and under
// the run's own. The temporary file's own name is refused before anything
// of it is read, and nothing is said to be saved.
void TestFinishedRun::doubtfulRunFileIsReadOnceAfterTheDialog_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<bool>("ownName");
    QTest::newRow("temporary file, another name") << false << false;
    QTest::newRow("auto-saved file, another name") << true << false;
    QTest::newRow("auto-saved file, its own name") << true << true;
    QTest::newRow("temporary file, its own name (refused)") << false << true;
}

void TestFinishedRun::doubtfulRunFileIsReadOnceAfterTheDialog()
{
    QFETCH(bool, autoSave);
    QFETCH(bool, ownName);
    if (bytesThisThreadRead() < 0)
        QSKIP("needs the bytes a thread read (/proc/thread-self/io)");
    QVERIFY(openSession());
    window()->preferences()->rgaData.autoSave.enabled = autoSave;
    QVERIFY(runAndStop(*m_session, 20));
    const QString runFile = window()->fileManager()->currentDataFileName();
    const QByteArray asWritten = fileBytes(runFile);
    QVERIFY(!asWritten.isEmpty());
    QVERIFY(waitPastChangeTime(runFile));
    FileTimes times;
    QVERIFY(times.read(runFile));
    {
        QFile file(runFile);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() - 1));
        QCOMPARE(file.write(QByteArray(1, char(asWritten.back() ^ 1))), qint64(1));
    }
    QVERIFY(times.putBack(runFile));
    const QByteArray changed = fileBytes(runFile);

    m_saveAnswer = ownName ? runFile : m_folder->filePath(QStringLiteral("run.rgadata"));
    qint64 readBeforeTheAnswer = -1;
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) {
        readBeforeTheAnswer = bytesThisThreadRead();
        return m_saveAnswer;
    });
    const MessageCapture log;
    // The save is this thread's work from the command to its end.
    const qint64 start = bytesThisThreadRead();
    window()->form()->actionSaveAs->trigger();
    const qint64 read = bytesThisThreadRead() - start;
    QVERIFY(readBeforeTheAnswer >= 0);
    readBeforeTheAnswer -= start;
    const qint64 size = asWritten.size();
    // Only the count's own look before the answer.
    QVERIFY2(readBeforeTheAnswer < size / 4,
             qPrintable(QStringLiteral("%1 bytes read before the answer, the file has %2")
                            .arg(readBeforeTheAnswer)
                            .arg(size)));
    qsizetype told = 0;
    qsizetype refusals = 0;
    for (const auto &[type, text] : MessageCapture::messages()) {
        told += text.contains(QStringLiteral("is not as the run wrote it"));
        refusals += text.contains(QStringLiteral("Saving to a same temporary file is not allowed."));
    }
    if (ownName && !autoSave) {
        QCOMPARE(m_errors,
                 QStringList {QStringLiteral("Error: Saving to a same temporary file is not "
                                             "allowed.")});
        QCOMPARE(refusals, 1);
        QCOMPARE(told, 0);
        QCOMPARE(fileBytes(runFile), changed);
        QVERIFY2(read < size / 4,
                 qPrintable(QStringLiteral("%1 bytes read for a refused save, the file has %2")
                                .arg(read)
                                .arg(size)));
        return;
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(m_saveAnswer), asWritten);
    // The file once after the answer.
    QVERIFY2(read >= size && read < 2 * size,
             qPrintable(QStringLiteral("%1 bytes read, the file has %2").arg(read).arg(size)));
    QCOMPARE(told, 1);
    QCOMPARE(refusals, 0);
}

QTEST_MAIN(TestFinishedRun)
#include "tst_finishedrun.moc"
