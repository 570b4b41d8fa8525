// The main window's data and configuration files: which reader a path goes
// to and what the user sees, opening a file in a new window while an
// instrument is connected, loading configurations from the dialog and the
// recent menu, the user-defined signals view and the start-up file option.
#include "common/DialogAnswerer.h"
#include "common/FailingAllocations.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "common/RecordingLauncher.h"
#include "common/ThreadedServer.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/SystemMemory.h"
#include "foundation/ValueTexts.h"
#include "instrument/RgaZ20Params.h"
#include "mainwindow/DataFileAccess.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"
#include "uds/UdsDock.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// Records the calls of the file commands and answers with set results.
struct RecordingFiles : DataFileAccess
{
    QStringList calls;
    QString current;
    // Whether current is the temporary file of this window's run, holding
    // its cycles.
    bool temporary = false;
    int readResult = 0;
    int configResult = 0;
    QString errorMessage;
    bool reduction = false;
    double reductionFactor = 1.0;
    bool deviceGiven = false;
    // When set: whether this window was on the screen, drawn, at the read.
    QPointer<QWidget> watched;
    bool watchedShownAtRead = false;

    QString currentDataFileName() const override { return current; }
    bool isTemporaryDataFile() const override { return temporary; }
    bool removeTemporaryDataFile() override
    {
        calls << QStringLiteral("removeTemporary");
        return true;
    }
    void letRunGo() override { calls << QStringLiteral("letRunGo"); }
    void withdrawRunLetGo() override {}
    bool holdsUnsavedRun() const override { return temporary; }
    int openDataFile(const QString &path) override { return read(QStringLiteral("data"), path); }
    int openLegacyDataFile(const QString &path) override { return read(QStringLiteral("legacy"), path); }
    int openLegacyTextDataFile(const QString &path) override { return read(QStringLiteral("legacyText"), path); }
    QString lastErrorMessage() const override { return errorMessage; }
    QString viewFileProblem() const override { return QString(); }
    int loadConfigFromFile(const QString &path, DeviceProxy *proxy) override
    {
        calls << QStringLiteral("config ") + path;
        deviceGiven = proxy != nullptr;
        return configResult;
    }
    bool pressureReductionEnabled() const override { return reduction; }
    double pressureReductionFactor() const override { return reductionFactor; }

    int read(const QString &reader, const QString &path)
    {
        calls << reader + QLatin1Char(' ') + path;
        if (watched)
            watchedShownAtRead = watched->windowHandle() && watched->windowHandle()->isExposed();
        return readResult;
    }
};

// The visible message boxes as "title: text", closed once read.
QStringList takeMessageBoxes()
{
    QStringList boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        box->close();
    }
    return boxes;
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// A pressure-versus-time run of a few cycles as the program writes it, left
// as a run that never ended: its records are counted from the file's size.
bool writeUnfinishedRun(const QString &path, int masses = 1, int cycles = 3)
{
    MultiMassCfg cfg(3, nullptr);
    for (int m = 0; m < masses; ++m) {
        auto *gas = new SingleMassCfg;
        gas->setMass(28 + m);
        cfg.addGas(gas);
    }
    RgaZ20Params params;
    params.setValues({{"id", "KVBCSQ220VER2.10SN00077"}});
    StatusState status;
    status.setRgaParams(&params);
    status.setCfgs({&cfg});
    PvstStepData step(0, &cfg, nullptr);
    RunDataFileWriter writer;
    if (!writer.create(path, runFileHeader(status, 0), true))
        return false;
    ICVector raw(masses);
    for (int c = 0; c < cycles; ++c) {
        std::fill(raw.begin(), raw.end(), 1e-9f * float(c + 1));
        step.onScanStarted(qint64(c) * 1000);
        step.onScanFinished(&raw);
        if (!writer.appendCycle({&step}))
            return false;
    }
    return true;
}

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void loadDataFile_data();
    void loadDataFile();
    void openFileWithInstrument_data();
    void openFileWithInstrument();
    void openFileHere_data();
    void openFileHere();
    void failedNewWindowIsShown();
    void openTemporaryFiles_data();
    void openTemporaryFiles();
    void loadConfiguration_data();
    void loadConfiguration();
    void recentMenu();
    void recentMissingFile();
    void udsViewRoundTrip();
    void startUpFileOption_data();
    void startUpFileOption();
    void refusedStartUpFileIsToldOverADrawnWindow();
    void saveAsBeforeAnyRunNamesTheWindow();
    void runBeyondMemoryIsRefused_data();
    void runBeyondMemoryIsRefused();
    void runNearAddressLimitIsRefused();

private:
    // A fresh window with the recording double in place of its data files.
    void openWindow(const QList<QByteArray> &options = {});
    bool connectRga(ThreadedServer &simulator);

    std::unique_ptr<MainWindow> m_window;
    RecordingFiles *m_files = nullptr;
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
    QTemporaryDir m_dir;
    QString m_chosen;
    // Caption and filter of each open dialog shown.
    QStringList m_dialogs;
    QtMessageHandler m_previous = nullptr;
};

void TestDataFiles::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    m_startUpDialogCloser = closeStartUpConnectDialog();
    QVERIFY(m_dir.isValid());
    Prompts::setOpenFileDialog(
        [this](QWidget *, const QString &caption, const QString &, const QString &filter) {
            m_dialogs << caption + QLatin1Char('|') + filter;
            return m_chosen;
        });
}

void TestDataFiles::cleanupTestCase()
{
    Prompts::setOpenFileDialog({});
    qInstallMessageHandler(m_previous);
}

void TestDataFiles::init()
{
    QSettings store;
    store.clear();
    store.sync();
    m_chosen.clear();
    m_dialogs.clear();
}

void TestDataFiles::cleanup()
{
    m_window.reset();
    m_files = nullptr;
    takeMessageBoxes();
}

void TestDataFiles::openWindow(const QList<QByteArray> &options)
{
    m_window = makeMainWindow(options);
    auto files = std::make_unique<RecordingFiles>();
    m_files = files.get();
    m_window->setDataFileAccess(std::move(files));
}

bool TestDataFiles::connectRga(ThreadedServer &simulator)
{
    DeviceProxy *proxy = m_window->deviceProxy();
    proxy->connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                      QString::fromLatin1(sim::echolab::rgaLoginPassword()), QStringLiteral("127.0.0.1"),
                      simulator.port(), SW::CommDevice_RGA);
    return QTest::qWaitFor([proxy] { return proxy->isRgaConnected(); }, 20000);
}

// The reader is chosen by the last characters of the path in any case; a
// cancel is silent, no data a warning and other failures critical, each
// with the reader's own text before the code's.
void TestDataFiles::loadDataFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("readerResult");
    QTest::addColumn<QString>("readerText");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("box");

    QTest::newRow("run data, upper case") << "run.RGADATA" << 0 << "" << "data" << "";
    QTest::newRow("legacy document without a dot") << "runxrga" << 0 << "" << "legacy" << "";
    QTest::newRow("legacy histogram") << "scan.HST" << 0 << "" << "legacyText" << "";
    QTest::newRow("legacy analog") << "scan.ana" << 0 << "" << "legacyText" << "";
    QTest::newRow("cancelled in the reader") << "run.rgadata" << 2 << "" << "data" << "";
    QTest::newRow("no data") << "run.rgadata" << 206 << "" << "data" << "No Data: No data in the file.";
    QTest::newRow("no data, reader's text") << "run.rga" << 206 << "Empty document." << "legacy"
                                            << "No Data: Empty document.";
    QTest::newRow("reader failure") << "run.rgadata" << 202 << "" << "data" << "Error: Invalid data file";
    QTest::newRow("reader failure, reader's text")
        << "run.rgadata" << 201 << "Cannot read run.rgadata." << "data" << "Error: Cannot read run.rgadata.";
    QTest::newRow("other ending") << "notes.txt" << 0 << "" << "" << "Error: Unsupported file";
    QTest::newRow("missing file") << "" << 0 << "" << "" << "Error: File does not exist.";
}

void TestDataFiles::loadDataFile()
{
    QFETCH(QString, name);
    QFETCH(int, readerResult);
    QFETCH(QString, readerText);
    QFETCH(QString, reader);
    QFETCH(QString, box);
    openWindow();
    const QString path = m_dir.filePath(name.isEmpty() ? QStringLiteral("gone.rgadata") : name);
    if (!name.isEmpty())
        QVERIFY(touch(path));
    m_files->readResult = readerResult;
    m_files->errorMessage = readerText;
    const QString titleBefore = m_window->windowTitle();

    const int result = m_window->loadDataFile(path);

    QStringList calls;
    if (!reader.isEmpty())
        calls << reader + QLatin1Char(' ') + path;
    // The last run's file goes once a file took its place.
    if (readerResult == 0 && !reader.isEmpty())
        calls << QStringLiteral("removeTemporary");
    QCOMPARE(m_files->calls, calls);
    QVERIFY(!QGuiApplication::overrideCursor());
    if (readerResult == 0 && !reader.isEmpty()) {
        QCOMPARE(result, 0);
        QCOMPARE(m_window->windowTitle(), path + QStringLiteral(" - KVB Vapomon"));
        QCOMPARE(m_window->lastDataFileLocation(), m_dir.path());
    } else {
        QCOMPARE(m_window->windowTitle(), titleBefore);
    }
    QCOMPARE(takeMessageBoxes(), box.isEmpty() ? QStringList() : QStringList {box});
}

// With an instrument connected the file goes to a new process with the
// file, this window's geometry moved by 40/40 and the HYV switch in HYV
// mode, in this order; this window reads nothing.
void TestDataFiles::openFileWithInstrument_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::newRow("RGA mode") << false;
    QTest::newRow("HYV mode") << true;
}

void TestDataFiles::openFileWithInstrument()
{
    QFETCH(bool, hyv);
    openWindow(hyv ? QList<QByteArray> {"-y"} : QList<QByteArray> {});
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(simulator.port() != 0);
    QVERIFY(connectRga(simulator));
    m_window->setGeometry(100, 120, 900, 700);
    m_chosen = m_dir.filePath(QStringLiteral("other.rgadata"));
    QVERIFY(touch(m_chosen));
    RecordingLauncher launcher;

    m_window->openFile();

    QCOMPARE(m_dialogs, QStringList {QStringLiteral(
                            "Open Scan Data|RGA Data Files (*.rgadata);;Legacy Data Files (*.rga *.ana *.hst)")});
    QCOMPARE(launcher.starts.size(), 1);
    QCOMPARE(launcher.starts.first().program, m_window->programPath());
    QStringList expected {QStringLiteral("-f=") + m_chosen,
                          QStringLiteral("-g=@Rect(%1 %2 %3 %4)")
                              .arg(m_window->geometry().x() + 40)
                              .arg(m_window->geometry().y() + 40)
                              .arg(m_window->geometry().width())
                              .arg(m_window->geometry().height())};
    if (hyv)
        expected << QStringLiteral("--hyv");
    QCOMPARE(launcher.starts.first().arguments, expected);
    // This window keeps its run, in its temporary file too.
    QCOMPARE(m_files->calls, QStringList());
    QCOMPARE(m_window->lastDataFileLocation(), m_dir.path());
    QVERIFY(takeMessageBoxes().isEmpty());
    m_window->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->deviceProxy()->isRgaConnected(), 10000);
}

// Without an instrument the file replaces this window's data, after the
// unsaved-data question when the data exist only in the temporary file of
// this window's run; a file the user opened is not asked about, whatever
// its name. The run's file goes only once the file was taken: a file
// refused keeps the run the window still shows.
void TestDataFiles::openFileHere_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("readResult");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("calls");
    const int cont = int(FileManager::UnsavedAnswer::Continue);
    const int cancel = int(FileManager::UnsavedAnswer::Cancel);
    const QStringList taken {QStringLiteral("data {chosen}"), QStringLiteral("removeTemporary")};
    const QStringList refused {QStringLiteral("data {chosen}")};
    QTest::newRow("named file") << "kept.rgadata" << false << cancel << 0 << false << taken;
    QTest::newRow("temporary, continue")
        << "~rgaUntitled-1.rgadata" << true << cont << 0 << true << taken;
    QTest::newRow("temporary, continue, the file refused")
        << "~rgaUntitled-1.rgadata" << true << cont << 202 << true << refused;
    QTest::newRow("temporary, continue, cancelled in the reader")
        << "~rgaUntitled-1.rgadata" << true << cont << 2 << true << refused;
    QTest::newRow("temporary, cancel")
        << "~rgaUntitled-1.rgadata" << true << cancel << 0 << true << QStringList();
    QTest::newRow("another window's temporary file")
        << "~rgaUntitled-2.rgadata" << false << cancel << 0 << false << taken;
}

void TestDataFiles::openFileHere()
{
    QFETCH(QString, current);
    QFETCH(bool, temporary);
    QFETCH(int, answer);
    QFETCH(int, readResult);
    QFETCH(bool, asked);
    QFETCH(QStringList, calls);
    openWindow();
    m_files->current = m_dir.filePath(current);
    m_files->temporary = temporary;
    m_files->readResult = readResult;
    m_chosen = m_dir.filePath(QStringLiteral("here.rgadata"));
    QVERIFY(touch(m_chosen));
    int questions = 0;
    Prompts::setChoiceBox([&questions, answer](QWidget *, Prompts::Choice &) {
        ++questions;
        return answer;
    });
    const auto restore = qScopeGuard([] { Prompts::setChoiceBox({}); });
    RecordingLauncher launcher;
    const QString titleBefore = m_window->windowTitle();

    m_window->openFile();

    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(m_dialogs.size(), calls.isEmpty() ? 0 : 1);
    calls.replaceInStrings(QStringLiteral("{chosen}"), m_chosen);
    QCOMPARE(m_files->calls, calls);
    QVERIFY(launcher.starts.isEmpty());
    QCOMPARE(m_window->windowTitle(), readResult == 0 && !calls.isEmpty()
                                          ? m_chosen + QStringLiteral(" - KVB Vapomon")
                                          : titleBefore);
}

// A new window that does not start is reported, not dropped.
void TestDataFiles::failedNewWindowIsShown()
{
    openWindow();
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(connectRga(simulator));
    m_chosen = m_dir.filePath(QStringLiteral("other.rgadata"));
    QVERIFY(touch(m_chosen));
    RecordingLauncher launcher;
    launcher.startResult = false;
    QStringList criticals;
    static QStringList *sink = nullptr;
    sink = &criticals;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &,
                                                                const QString &message) {
        if (type == QtCriticalMsg && sink)
            sink->append(message);
    });

    m_window->openFile();

    qInstallMessageHandler(previous);
    sink = nullptr;
    QCOMPARE(launcher.starts.size(), 1);
    QVERIFY2(criticals.join('\n').contains(QStringLiteral("Failed to start a new window")), qPrintable(criticals.join('\n')));
    const QStringList boxes = takeMessageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Error: Failed to start a new window")), qPrintable(boxes.first()));
    m_window->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->deviceProxy()->isRgaConnected(), 10000);
}

// Only this window's own temporary file is refused, by whatever name it is
// chosen; another temporary file opens like any other. The window keeps its
// own either way.
void TestDataFiles::openTemporaryFiles_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("refused");
    QTest::newRow("own") << "~rgaUntitled-1.rgadata" << false << true;
    QTest::newRow("own, through a link") << "linked.rgadata" << true << true;
    QTest::newRow("own, through a link in other letter case")
        << "~rgaUntitled-1.RGADATA" << true << true;
    QTest::newRow("another file, its name in other letter case")
        << "~rgaUntitled-1.RGADATA" << false << false;
    QTest::newRow("another window's") << "~rgaUntitled-2.rgadata" << false << false;
    QTest::newRow("marker in other letter case") << "~RGAUNTITLED-1.rgadata" << false << false;
}

void TestDataFiles::openTemporaryFiles()
{
    QFETCH(QString, chosen);
    QFETCH(bool, link);
    QFETCH(bool, refused);
    openWindow();
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(connectRga(simulator));
    m_files->current = m_dir.filePath(QStringLiteral("~rgaUntitled-1.rgadata"));
    m_files->temporary = true;
    QVERIFY(touch(m_files->current));
    m_chosen = m_dir.filePath(chosen);
    if (m_chosen != m_files->current) {
        QFile::remove(m_chosen); // an earlier row's
        QVERIFY(link ? QFile::link(m_files->current, m_chosen) : touch(m_chosen));
    }
    RecordingLauncher launcher;

    m_window->openFile();

    const bool expectRefused = refused;
    QCOMPARE(launcher.starts.size(), expectRefused ? 0 : 1);
    QCOMPARE(takeMessageBoxes(),
             expectRefused ? QStringList {QStringLiteral(
                                 "File Not for Open: The selected file is a temporary file. Please perform "
                                 "\"Save As\" to save it to a different file name before opening.")}
                           : QStringList());
    QCOMPARE(m_files->calls, QStringList());
    m_window->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->deviceProxy()->isRgaConnected(), 10000);
}

// A configuration loaded from the dialog: the recent list, the last folder,
// the pressure reduction, the window title and the boxes by result.
void TestDataFiles::loadConfiguration_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("box");
    QTest::newRow("loaded") << 0 << "" << true << "";
    QTest::newRow("loaded with remarks") << 1 << "The view file could not be read." << true
                                         << "Warning: The view file could not be read.";
    QTest::newRow("declined") << 2 << "" << false << "";
    QTest::newRow("no configuration") << 207 << "ignored" << false << "Error: No configurations in the file.";
}

void TestDataFiles::loadConfiguration()
{
    QFETCH(int, result);
    QFETCH(QString, remark);
    QFETCH(bool, loaded);
    QFETCH(QString, box);
    openWindow();
    m_chosen = m_dir.filePath(QStringLiteral("cfg/run7.rgadata"));
    m_files->configResult = result;
    m_files->errorMessage = remark;
    m_files->reduction = true;
    m_files->reductionFactor = 12.5;
    const QString locationBefore = m_window->lastDataFileLocation();

    m_window->loadConfig();

    QCOMPARE(m_dialogs, QStringList {QStringLiteral("Load Scan Configuration|RGA Data Files (*.rgadata)")});
    // The last run's temporary file goes once a configuration took the
    // place of its steps; declined or refused, the run stays.
    QStringList calls {QStringLiteral("config ") + m_chosen};
    if (loaded)
        calls << QStringLiteral("removeTemporary");
    QCOMPARE(m_files->calls, calls);
    // No RGA: the configuration is not compared with an instrument.
    QVERIFY(!m_files->deviceGiven);
    QCOMPARE(RegistryManager::recentCfgFiles(), loaded ? QStringList {m_chosen} : QStringList());
    QCOMPARE(m_window->lastDataFileLocation(), loaded ? m_dir.filePath(QStringLiteral("cfg")) : locationBefore);
    QCOMPARE(m_window->configurationManager()->isPressureReductionEnabled(), loaded);
    if (loaded) {
        QCOMPARE(m_window->configurationManager()->pressureReductionFactor(), 12.5);
        QVERIFY2(m_window->windowTitle().contains(QStringLiteral("(run7.rgadata)")), qPrintable(m_window->windowTitle()));
    }
    QCOMPARE(takeMessageBoxes(), box.isEmpty() ? QStringList() : QStringList {box});
}

// The recent menu: at most 20 entries, mnemonics 1 to 9 only, the data
// file ending left off; an entry loads its file without moving the last folder.
void TestDataFiles::recentMenu()
{
    openWindow();
    // The list loads only into a window with an RGA ready.
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(connectRga(simulator));
    QStringList files;
    for (int i = 0; i < 22; ++i) {
        files << m_dir.filePath(QStringLiteral("cfg%1.rgadata").arg(i));
        QVERIFY(touch(files.last()));
        RegistryManager::addRecentCfgFile(files.last());
    }
    m_window->loadRecentCfgFiles();
    QMenu *menu = m_window->form()->menuRecentCfgs;
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 20);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("&1 | ") + m_dir.filePath(QStringLiteral("cfg21")));
    QCOMPARE(actions.at(8)->text(), QStringLiteral("&9 | ") + m_dir.filePath(QStringLiteral("cfg13")));
    QCOMPARE(actions.at(9)->text(), m_dir.filePath(QStringLiteral("cfg12")));
    QCOMPARE(actions.at(19)->data().toString(), files.at(2));
    // Rebuilt, not appended to.
    m_window->loadRecentCfgFiles();
    QCOMPARE(menu->actions().size(), 20);

    const QString locationBefore = m_window->lastDataFileLocation();
    menu->actions().at(3)->trigger();
    QCOMPARE(m_files->calls,
             (QStringList {QStringLiteral("config ") + files.at(18),
                           QStringLiteral("removeTemporary")}));
    QCOMPARE(m_window->lastDataFileLocation(), locationBefore);
    QCOMPARE(RegistryManager::recentCfgFiles().first(), files.at(18));
    m_window->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->deviceProxy()->isRgaConnected(), 10000);
}

// A load with no file to load deletes nothing: the last run's temporary
// file stays, whether the file dialog was cancelled or the recent file is gone.
void TestDataFiles::recentMissingFile()
{
    openWindow();
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    QVERIFY(connectRga(simulator));
    const QString gone = m_dir.filePath(QStringLiteral("gone.rgadata"));
    RegistryManager::addRecentCfgFile(gone);
    m_window->loadRecentCfgFiles();
    m_window->form()->menuRecentCfgs->actions().first()->trigger();
    QCOMPARE(m_files->calls, QStringList());
    QCOMPARE(takeMessageBoxes(), QStringList {QStringLiteral("Error: Failed to find file ") + gone});

    m_chosen.clear();
    m_window->loadConfig();
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_files->calls, QStringList());
    m_window->deviceProxy()->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->deviceProxy()->isRgaConnected(), 10000);
}

// The user-defined signals dock's view goes into "udsDockWidgets" and comes
// back; a view without it clears the dock and takes it out of the window,
// and the dock command puts it back.
void TestDataFiles::udsViewRoundTrip()
{
    openWindow();
    QJsonObject empty;
    m_window->saveViewData(empty);
    QVERIFY(!empty.contains(QStringLiteral("udsDockWidgets")));

    const QJsonObject signal {{QStringLiteral("id"), 5001}, {QStringLiteral("name"), QStringLiteral("A")},
                              {QStringLiteral("mathExpr"), QStringLiteral("2*3")}};
    const QJsonObject dockView {{QStringLiteral("signals"), QJsonArray {signal}}};
    QJsonObject view {{QStringLiteral("udsDockWidgets"), QJsonArray {dockView, QJsonObject {{"x", 1}}}}};
    m_window->loadViewData(view);
    UdsDock *dock = m_window->udsDock();
    QVERIFY(dock);
    QCOMPARE(m_window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    QJsonObject saved;
    m_window->saveViewData(saved);
    const QJsonArray savedDocks = saved.value(QStringLiteral("udsDockWidgets")).toArray();
    QCOMPARE(savedDocks.size(), 1);
    const QJsonArray savedSignals = savedDocks.first().toObject().value(QStringLiteral("signals")).toArray();
    QCOMPARE(savedSignals.size(), 1);
    QCOMPARE(savedSignals.first().toObject().value(QStringLiteral("id")), QJsonValue(5001));
    QCOMPARE(savedSignals.first().toObject().value(QStringLiteral("name")), QJsonValue(QStringLiteral("A")));

    m_window->loadViewData(QJsonObject {{QStringLiteral("dockWidgets"), QJsonArray {}}});
    QCOMPARE(m_window->udsDock(), dock);
    QCOMPARE(m_window->dockWidgetArea(dock), Qt::NoDockWidgetArea);
    QJsonObject cleared;
    m_window->saveViewData(cleared);
    QCOMPARE(cleared.value(QStringLiteral("udsDockWidgets")).toArray(), QJsonArray {});

    m_window->openUdsDock();
    QCOMPARE(m_window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    QVERIFY(!dock->isHidden());
}

// A data file named on the command line opens at start-up and shows the
// "Status" tab; any other suffix opens the connect dialog instead.
void TestDataFiles::startUpFileOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("upper-case suffix") << "start.RGADATA" << true;
    QTest::newRow("legacy text") << "start.Hst" << true;
    QTest::newRow("other suffix") << "start.txt" << false;
}

void TestDataFiles::startUpFileOption()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    const QString path = m_dir.filePath(name);
    QVERIFY(touch(path));
    // This test's own closer counts the connect dialogs.
    m_startUpDialogCloser.reset();
    DialogAnswerer connectDialog(QStringLiteral("ConnectDialog"), [](QWidget *dialog) { dialog->close(); });
    const auto restoreCloser = qScopeGuard([this] { m_startUpDialogCloser = closeStartUpConnectDialog(); });
    openWindow({QByteArray("-f=") + path.toLocal8Bit()});
    // Shown as the program shows it: the connect dialog follows the window.
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isStartingUp(), 15000);
    QTabWidget *tabs = m_window->form()->tabWidget;
    if (opens) {
        QCOMPARE(m_files->calls.size(), 2);
        QVERIFY(m_files->calls.first().endsWith(QLatin1Char(' ') + path));
        QCOMPARE(m_files->calls.last(), QStringLiteral("removeTemporary"));
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Status"));
        QCOMPARE(connectDialog.answered(), 0);
    } else {
        QVERIFY(m_files->calls.isEmpty());
        QCOMPARE(connectDialog.answered(), 1);
    }
}

void TestDataFiles::refusedStartUpFileIsToldOverADrawnWindow()
{
    // The window is on the screen and drawn before the file is read, and the
    // refusal's box is drawn while the start-up goes on: nothing waits on it.
    const QString path = m_dir.filePath(QStringLiteral("refused.rgadata"));
    QVERIFY(touch(path));
    openWindow({QByteArray("-f=") + path.toLocal8Bit()});
    m_files->readResult = 205;
    m_files->watched = m_window.get();
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isStartingUp(), 15000);
    QCOMPARE(m_files->calls, QStringList {QStringLiteral("data ") + path});
    QVERIFY(m_files->watchedShownAtRead);
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = m_window->findChild<QMessageBox *>()) && box->isVisible()
                                 && box->windowHandle() && box->windowHandle()->isExposed(),
                             10000);
    QCOMPARE(box->windowTitle() + QStringLiteral(": ") + box->text(),
             QStringLiteral("Error: Corrupted file error."));
}

// Save As in a window that has held no run yet writes the run file's
// header alone; the window is named after that file.
void TestDataFiles::saveAsBeforeAnyRunNamesTheWindow()
{
    openWindow();
    const QString path = m_dir.filePath(QStringLiteral("before-any-run.rgadata"));
    Prompts::setSaveFileDialog([path](QWidget *, const QString &, const QString &, const QString &,
                                      QString *) { return path; });
    m_window->form()->actionSaveAs->trigger();
    Prompts::setSaveFileDialog({});
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(m_window->windowTitle(), path + QStringLiteral(" - KVB Vapomon"));
    QCOMPARE(takeMessageBoxes(), QStringList());
}

void TestDataFiles::runBeyondMemoryIsRefused_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("groupRoom"); // -1: the system's own figures
    // A run that never ended, grown without taking disk: its records are
    // counted from the file's size.
    QTest::newRow("beyond any machine") << (qint64(1) << 40) << qint64(-1);
    // A session or container capped at 48 MB of which 32 MB are used, on a
    // machine with memory to spare.
    QTest::newRow("beyond the memory cgroup's room") << (qint64(32) << 20) << (qint64(16) << 20);
}

// A run whose records need more memory than the process can take is
// refused before a record is read, with a box saying the file's size and
// what it needs; the window stays as it was.
void TestDataFiles::runBeyondMemoryIsRefused()
{
    QFETCH(qint64, size);
    QFETCH(qint64, groupRoom);
    const QString path = m_dir.filePath(QStringLiteral("beyond.rgadata"));
    QVERIFY(writeUnfinishedRun(path));
    QVERIFY(QFile::resize(path, size)); // sparse
    const auto restore = qScopeGuard([] { SystemMemory::setSources({}); });
    if (groupRoom >= 0) {
        const QString root = m_dir.filePath(QStringLiteral("proc"));
        const QString group = root + QStringLiteral("/fs/memory/lab");
        QVERIFY(QDir().mkpath(group));
        const QList<QPair<QString, QByteArray>> files {
            {root + "/cgroup", "4:memory:/lab\n0::/\n"},
            {root + "/meminfo", "MemAvailable: 67108864 kB\nSwapFree: 0 kB\n"},
            {group + "/memory.limit_in_bytes", QByteArray::number(groupRoom + (qint64(32) << 20))},
            {group + "/memory.usage_in_bytes", QByteArray::number(qint64(32) << 20)}};
        for (const auto &[name, content] : files) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        SystemMemory::Sources sources;
        sources.meminfo = root + "/meminfo";
        sources.cgroupList = root + "/cgroup";
        sources.cgroupMount = root + "/fs";
        SystemMemory::setSources(sources);
    }
    m_window = makeMainWindow(); // with the file manager's own access
    const QString titleBefore = m_window->windowTitle();

    QCOMPARE(m_window->loadDataFile(path), 212);

    QCOMPARE(m_window->windowTitle(), titleBefore);
    const QStringList boxes = takeMessageBoxes();
    QCOMPARE(boxes.size(), 1);
    const QString expected
        = QStringLiteral("Error: The file %1 is %2 and holds ")
              .arg(QDir::toNativeSeparators(path),
                   QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat));
    QVERIFY2(boxes.first().startsWith(expected), qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(QStringLiteral(" of memory")), qPrintable(boxes.first()));
    if (groupRoom >= 0)
        QVERIFY2(boxes.first().endsWith(QStringLiteral("can take only %1 more.")
                                            .arg(QLocale().formattedDataSize(
                                                groupRoom, 1, QLocale::DataSizeTraditionalFormat))),
                 qPrintable(boxes.first()));
}

#ifdef Q_OS_LINUX
// Helper mode: a shown main window opens the run file with as much address
// space more than the process holds as the given bytes, and prints the
// result. An allocation that fails unforeseen ends the process.
static int openNearAddressLimit(const QString &path, qint64 room)
{
    const auto closer = closeStartUpConnectDialog();
    std::unique_ptr<MainWindow> window = makeMainWindow();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 2;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 2;
    const qint64 used = statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
    const rlimit address {rlim_t(used + room), rlim_t(used + room)};
    if (setrlimit(RLIMIT_AS, &address) != 0)
        return 2;
    std::printf("result %d\n", window->loadDataFile(path));
    return 0;
}
#endif

// A pressure-versus-time run of 20 masses whose steps and trend plot do not
// fit the address space left, though twice what its steps hold would: the
// open is refused instead of the plot's copies ending the program.
void TestDataFiles::runNearAddressLimitIsRefused()
{
#ifdef Q_OS_LINUX
    const QString path = m_dir.filePath(QStringLiteral("near.rgadata"));
    QVERIFY(writeUnfinishedRun(path, 20, 1));
    const qint64 oneRecord = QFileInfo(path).size();
    QVERIFY(writeUnfinishedRun(path, 20, 2));
    const qint64 recordSize = QFileInfo(path).size() - oneRecord;
    // Just past a power of two of doubles: each plotted mass's list has
    // grown to twice its values.
    constexpr qint64 records = (1 << 19) + 10000;
    QVERIFY(QFile::resize(path, oneRecord - recordSize + records * recordSize)); // sparse
    // Twice the 224 bytes a record the steps hold, and a little.
    const qint64 room = records * 2 * 224 * 102 / 100;
    QProcess helper;
    helper.setProcessEnvironment(environmentWhereAllocationsMayFail());
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--open-near-limit", path, QString::number(room)});
    QVERIFY(helper.waitForFinished(120000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("result 212"));
#else
    QSKIP("needs /proc/self/statm");
#endif
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
#ifdef Q_OS_LINUX
    if (argc == 4 && qstrcmp(argv[1], "--open-near-limit") == 0)
        return openNearAddressLimit(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
#endif
    TestDataFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_datafiles.moc"
