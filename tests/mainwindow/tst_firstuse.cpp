// The program as a new user meets it on a fresh machine: the simulator's
// connection is offered at every start, and on a 1280 x 800 and a 1920 x 1080
// screen every window, dialog and dock that the menus and the side bar open,
// in the RGA and the HYV mode, lies within the screen and shows its texts
// whole on every page, without sideways scroll bars, while the main window
// keeps the width it started with; so do the further windows that File > New
// Window and a data file opened during a connection start. At an HYV start
// the welcome note that comes over the connect dialog can be read and closed.
//
// Each mode and screen size runs in a process of its own on an offscreen
// screen of that size. Run directly with FIRST_USE_SCREEN=<width>x<height>
// and FIRST_USE_MODE=rga or hyv (under Xvfb with the platform xcb, for
// example), the program runs the cases of one of them; FIRST_USE_SHOTS=<folder>
// then keeps pictures of the screen and of every window and page checked.
#include "analysis/AnalysisDock.h"
#include "analysis/CompositionTable.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "common/AnalysisGasChoice.h"
#include "common/CutTexts.h"
#include "common/DialogAnswerer.h"
#include "common/MainWindowConnect.h"
#include "common/MainWindowMaker.h"
#include "common/OffscreenScreen.h"
#include "common/QuietMessages.h"
#include "common/RecordingLauncher.h"
#include "common/SimulatorProcess.h"
#include "common/WindowsOnScreen.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionTable.h"
#include "core/ConnectionTarget.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "docks/TerminalDock.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "gaslibrary/MassLibDock.h"
#include "gaslibrary/MassLibEditor.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvMeasTablePanel.h"
#include "hyvpanels/HyvPlotDock.h"
#include "hyvpanels/HyvStatusPane.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProgramStyle.h"
#include "mainwindow/SideBar.h"
#include "mainwindow/ToolDialogs.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "servicetools/PeakTunePane.h"
#include "simulator/RgaSimulator.h"
#include "statusio/StatusPane.h"
#include "uds/UdsDock.h"

#include "HelpViewer.h"
#include "LocalCollection.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHelpEngine>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

#include <functional>
#include <memory>

namespace {

const char *const kScreen = "FIRST_USE_SCREEN";
const char *const kMode = "FIRST_USE_MODE";
const char *const kShots = "FIRST_USE_SHOTS";
const QString kWelcomeNote = QStringLiteral("Notification/HideHyvNotesOnLaunch");

bool hyvMode()
{
    return qEnvironmentVariable(kMode) == QLatin1String("hyv");
}

int rowsWithTarget(const ConnectionTable *table, const QString &target)
{
    int rows = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        rows += table->targetAt(row) == target ? 1 : 0;
    return rows;
}

// A child run's report, whole (a failure message would cut it short),
// without its skips (a case of the other mode): CTest would count the failed
// run as skipped.
QByteArray failuresOf(const QByteArray &output)
{
    QByteArray report;
    bool inSkip = false;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("SKIP"))
            inSkip = true;
        else if (!line.startsWith("   Loc:"))
            inSkip = false;
        if (!inSkip)
            report += line + '\n';
    }
    return report;
}

QString shotPath(const QString &name)
{
    const QString folder = qEnvironmentVariable(kShots);
    if (folder.isEmpty())
        return QString();
    QDir().mkpath(folder);
    QString file = QStringLiteral("%1-%2-%3")
                       .arg(qEnvironmentVariable(kMode), qEnvironmentVariable(kScreen), name);
    for (QChar &c : file) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('-');
    }
    return QDir(folder).filePath(file + QStringLiteral(".png"));
}

void keepShot(QWidget *widget, const QString &name)
{
    const QString path = shotPath(name);
    if (!path.isEmpty())
        widget->grab().save(path);
}

// The whole screen as a person sees it: what lies past its edges is gone.
void keepScreenShot(const QString &name)
{
    const QString path = shotPath(QStringLiteral("screen-") + name);
    if (!path.isEmpty() && QGuiApplication::primaryScreen())
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

using WindowsOnScreen::settleLayouts;

// What a row of the window table does: opens a window, dialog or panel and
// returns a panel of the main window or a window it made itself (null when
// the command shows a window of its own, which the test catches), and,
// where it matters, takes it away again.
using ShowPanel = std::function<QWidget *(MainWindow *, PlotDock *)>;
using HidePanel = std::function<void(MainWindow *, PlotDock *)>;

// The menus as they stand when opened: their entries enabled by the
// window's state.
void refreshMenus(MainWindow *window)
{
    window->setMenuFile();
    window->setMenuProbe();
    window->setMenuECU();
    window->setMenuECUAdvanced();
    window->setMenuScan();
    window->setMenuView();
    window->setMenuUtilities();
    window->setMenuHelp();
    if (hyvMode())
        window->setMenuHYV();
}

// The help viewer the program starts, on the help collection beside it;
// null when the collection cannot be read.
QWidget *openHelpViewer()
{
    const QString collection
        = QCoreApplication::applicationDirPath() + QStringLiteral("/docs/helpcollection.qhc");
    auto local = std::make_unique<LocalCollection>(
        collection, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    if (!local->prepare())
        return nullptr;
    auto engine = std::make_unique<QHelpEngine>(local->filePath());
    if (!engine->setupData())
        return nullptr;
    auto *viewer = new HelpViewer(engine.get());
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(viewer, &QObject::destroyed,
                     [engine = engine.release(), local = local.release()] {
                         delete engine;
                         delete local;
                     });
    viewer->show();
    viewer->showHome();
    return viewer;
}

} // namespace

Q_DECLARE_METATYPE(ShowPanel)
Q_DECLARE_METATYPE(HidePanel)

// The start of the program, and each mode and screen size in a process of
// its own.
class TestFirstUse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void simulatorListedAtEveryStart_data();
    void simulatorListedAtEveryStart();
    void windowsOnScreen_data();
    void windowsOnScreen();
};

void TestFirstUse::simulatorListedAtEveryStart_data()
{
    QTest::addColumn<QStringList>("storedTargets");
    QTest::newRow("fresh settings") << QStringList();
    QTest::newRow("a stored simulator record")
        << QStringList({QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.7")});
}

// The connect dialog that opens by itself lists the simulator once, with
// the simulator's own login, whatever the store held.
void TestFirstUse::simulatorListedAtEveryStart()
{
    QFETCH(QStringList, storedTargets);
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    {
        QSettings store;
        store.clear();
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        for (int i = 0; i < storedTargets.size(); ++i) {
            store.setArrayIndex(i);
            store.setValue(QStringLiteral("Type"), QStringLiteral("TCPIP"));
            store.setValue(QStringLiteral("Device"), 1);
            store.setValue(QStringLiteral("Target"), storedTargets.at(i));
            store.setValue(QStringLiteral("Port"), QStringLiteral("818"));
            store.setValue(QStringLiteral("UserName"), QStringLiteral("someone"));
        }
        store.endArray();
    }

    int listed = -1;
    QString name;
    QString userName;
    QStringList otherTargets;
    DialogAnswerer answer(QStringLiteral("ConnectDialog"), [&](QWidget *shown) {
        auto *dialog = static_cast<ConnectDialog *>(shown);
        ConnectionTable *table = dialog->rgaTable();
        listed = rowsWithTarget(table, QStringLiteral("127.0.0.1"));
        const int row = table->rowOf(QStringLiteral("127.0.0.1"));
        name = row >= 0 && table->item(row, ConnectionTable::NameColumn)
            ? table->item(row, ConnectionTable::NameColumn)->text()
            : QString();
        for (int i = 0; i < table->rowCount(); ++i) {
            if (!table->targetAt(i).isEmpty() && table->targetAt(i) != QLatin1String("127.0.0.1"))
                otherTargets << table->targetAt(i);
        }
        dialog->close();
    });
    std::unique_ptr<MainWindow> window = makeMainWindow();
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered() == 1, 20000);
    QCOMPARE(listed, 1);
    QCOMPARE(name, QStringLiteral("Virtual"));
    QCOMPARE(otherTargets, storedTargets.mid(1));
    const ConnectionTarget *record
        = window->connectionManager()->connectionByKindAndTarget(1, QStringLiteral("127.0.0.1"));
    QVERIFY(record);
    QCOMPARE(record->userName, QStringLiteral("vumpt"));
    QCOMPARE(record->password, QStringLiteral("vumpt"));
    QCOMPARE(record->port, QStringLiteral("818"));
    window.reset();
    qInstallMessageHandler(previous);
}

void TestFirstUse::windowsOnScreen_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QSize>("screen");
    QTest::newRow("rga-1280x800") << QStringLiteral("rga") << QSize(1280, 800);
    QTest::newRow("rga-1366x768") << QStringLiteral("rga") << QSize(1366, 768);
    QTest::newRow("rga-1920x1080") << QStringLiteral("rga") << QSize(1920, 1080);
    QTest::newRow("hyv-1280x800") << QStringLiteral("hyv") << QSize(1280, 800);
    QTest::newRow("hyv-1366x768") << QStringLiteral("hyv") << QSize(1366, 768);
    QTest::newRow("hyv-1920x1080") << QStringLiteral("hyv") << QSize(1920, 1080);
}

void TestFirstUse::windowsOnScreen()
{
    QFETCH(QString, mode);
    QFETCH(QSize, screen);
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString configFile = folder.filePath(QStringLiteral("screen.json"));
    QVERIFY(writeOffscreenScreen(configFile, screen));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kScreen),
                       QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    environment.insert(QLatin1String(kMode), mode);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + configFile);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-silent")});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(child.waitForFinished(280000));
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed) {
        const QByteArray report = failuresOf(child.readAll());
        std::fwrite(report.constData(), 1, report.size(), stdout);
        std::fflush(stdout);
    }
    QVERIFY2(passed, "the run on this screen failed; its report stands above");
}

// One mode on one screen: the program started on a fresh machine at its
// default window size and connected to the simulator. An RGA makes one
// short run with the mass table and the live analysis open; an HYV
// analyzer reads its measurements every second. Then every window, dialog
// and dock of the menus, the further windows and, at the HYV start, the
// welcome note.
class FirstUseOnScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void welcomeNoteReadAndClosed();
    void connectDialogAtStartOnScreen();
    void windows_data();
    void windows();
    void connectDialogWithRows();
    void busyLayoutKeepsItsWidth();
    void windowsWhileDisconnected_data();
    void windowsWhileDisconnected();
    void windowFitsScreen();
    void windowKeptItsWidth();
    void furtherWindows_data();
    void furtherWindows();
    void narrowestWindowReadable();

private:
    void startRga();
    void startHyv();
    // The arguments that File > New Window and a data file opened during a
    // connection hand the further window.
    void recordFurtherWindows();
    // Where the connect dialog that opens by itself stands once the desktop
    // has placed it.
    void noteStartDialogPlace(QWidget *dialog);

    std::unique_ptr<SimulatorProcess> m_echolab;
    std::unique_ptr<MainWindow> m_window;
    QPointer<PlotDock> m_dock;
    int m_startWidth = 0;
    QRect m_startFrame;
    QtMessageHandler m_previous = nullptr;
    QTemporaryDir m_files;
    QList<QStringList> m_furtherArguments;
    // The HYV welcome note as it came over the connect dialog.
    bool m_noteShown = false;
    bool m_noteOverOpenDialog = false;
    bool m_noteClosedByUser = false;
    QStringList m_noteFindings;
    bool m_startDialogSeen = false;
    QString m_startDialogOutside;
};

void FirstUseOnScreen::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    QVERIFY(instrumentPortFree());
    QVERIFY(m_files.isValid());
    if (hyvMode())
        startHyv();
    else
        startRga();
    if (QTest::currentTestFailed())
        return;
    m_startWidth = m_window->width();
    m_startFrame = m_window->frameGeometry();
    m_window->form()->actionMassLib->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->massLibDock() && m_window->massLibDock()->isVisible(),
                             10000);
    recordFurtherWindows();
    // Whatever the docks asked for has been laid out.
    settleLayouts();
    keepScreenShot(QStringLiteral("window-ready"));
}

void FirstUseOnScreen::startRga()
{
    m_echolab = std::make_unique<SimulatorProcess>(QStringLiteral(ECHOLAB_PATH));
    QVERIFY2(m_echolab->ready(), m_echolab->output().constData());

    // The connect dialog that opens by itself already lists the simulator.
    DialogAnswerer connect(QStringLiteral("ConnectDialog"), [this](QWidget *shown) {
        auto *dialog = static_cast<ConnectDialog *>(shown);
        noteStartDialogPlace(dialog);
        ConnectionTable *table = dialog->rgaTable();
        table->selectRow(table->rowOf(QStringLiteral("127.0.0.1")));
        keepShot(dialog, QStringLiteral("connect-dialog-first"));
        namedButton(dialog, "connectButton")->click();
    });
    m_window = makeMainWindow();
    qApp->installEventFilter(m_window.get());
    m_window->setStyleSheet(programStyleSheet());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->connectionManager()->isRgaConnected(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->progressDialog()->isRunning(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->deviceProxy()->pendingRgaCommandCount() <= 0, 20000);
    keepShot(m_window.get(), QStringLiteral("window-connected"));

    // Two quick cycles of the default analog step.
    ConfigurationManager *manager = m_window->configurationManager();
    auto *range = qobject_cast<MassRangeCfg *>(manager->cfgs().value(0));
    QVERIFY(range);
    range->setScanRate(100.0);
    QSignalSpy updated(m_window->scanDataManager(), &ScanDataManager::stepUpdated);
    manager->notifyCfgUpdated(0);
    QVERIFY(updated.wait(10000));
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(true);
    manager->schedule()->t_setNCycles(2);

    m_dock = qobject_cast<PlotDock *>(m_window->dockManager()->docks().value(0).data());
    QVERIFY(m_dock);
    m_dock->massTableAction()->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_dock->massTablePanel() && m_dock->massTablePanel()->isVisible(),
                             10000);
    m_dock->analysisAction()->setChecked(true);
    AnalysisDock *analysis = m_dock->analysisDockWidget();
    QVERIFY(analysis);
    QTRY_VERIFY_WITH_TIMEOUT(analysis->isVisible(), 10000);
    const QStringList formulas {"N2", "O2", "H2O", "Ar", "CO2"};
    chooseAnalysisGases(analysis, formulas);

    QSignalSpy runEnded(manager, &ConfigurationManager::runEnded);
    namedButton(m_window->sideBar(), "run")->click();
    QTRY_COMPARE_WITH_TIMEOUT(runEnded.size(), 1, 240000);
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(analysis->compositionTable()->table()->rowCount() > 0, 20000);
}

void FirstUseOnScreen::startHyv()
{
    m_echolab = std::make_unique<SimulatorProcess>(QStringLiteral(ECHOLAB_PATH),
                                                   QStringList {QStringLiteral("--hyv")});
    QVERIFY2(m_echolab->ready(), m_echolab->output().constData());

    // The connect dialog opens by itself, and a second later the welcome
    // note comes over it: the person reads it, ticks "Do not show this
    // message again." and closes it with Return before connecting.
    QPointer<QWidget> connectDialog;
    DialogAnswerer note(kWelcomeNote, [&](QWidget *box) {
        m_noteShown = true;
        m_noteOverOpenDialog = connectDialog && connectDialog->isVisible();
        WindowsOnScreen::waitUntilPlaced(box);
        keepShot(box, QStringLiteral("welcome-note"));
        keepScreenShot(QStringLiteral("welcome-note"));
        m_noteFindings = WindowsOnScreen::findings(box, false);
        QWindow *shown = box->windowHandle();
        auto *tick = box->findChild<QCheckBox *>();
        if (!shown || !tick)
            return;
        QTest::mouseClick(shown, Qt::LeftButton, {}, tick->mapTo(box, tick->rect().center()));
        // Return may close and delete the box at once: both are watched
        // from before it, and neither is touched once gone.
        QPointer<QWidget> alive(box);
        QPointer<QWindow> aliveWindow(shown);
        QTest::keyPress(shown, Qt::Key_Return);
        if (aliveWindow)
            QTest::keyRelease(aliveWindow, Qt::Key_Return);
        for (int turn = 0; turn < 500 && alive && alive->isVisible(); ++turn)
            QTest::qWait(20);
        m_noteClosedByUser = !alive || !alive->isVisible();
        if (alive)
            alive->close();
    });
    DialogAnswerer connect(QStringLiteral("ConnectDialog"), [&](QWidget *shown) {
        connectDialog = shown;
        noteStartDialogPlace(shown);
        // The note's answer runs within these waits.
        for (int turn = 0; turn < 1000 && !m_noteShown; ++turn)
            QTest::qWait(20);
        shown->close();
    });
    m_window = makeMainWindow({"-y"});
    qApp->installEventFilter(m_window.get());
    m_window->setStyleSheet(programStyleSheet());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(connect.answered() == 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isStartingUp(), 20000);

    // Reading every second, into a folder of the test's own.
    Preferences *prefs = m_window->preferences();
    Pref::HyvData hyvData = prefs->hyvData;
    hyvData.fileLocation = m_files.path();
    hyvData.readInterval = 1;
    hyvData.readEnabled = true;
    prefs->hyvData = hyvData;
    Q_EMIT prefs->hyvDataChanged(hyvData);

    auto *record = new ConnectionTarget(SW::CommDevice_HYV);
    record->type = ConnectionTarget::TcpIp;
    record->target = QStringLiteral("127.0.0.1");
    record->userName = QString::fromLatin1(sim::echolab::hyvLoginName);
    record->password = QString::fromLatin1(sim::echolab::hyvLoginPassword());
    ConnectionManager *connections = m_window->connectionManager();
    connections->addConnection(record);
    QSignalSpy samples(m_window->hyvDataManager(), &HyvDataManager::measAvail);
    QVERIFY(connections->connectTarget(record));
    QTRY_VERIFY_WITH_TIMEOUT(connections->isHyvConnected(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 3, 60000);
    // The analyzer's RGA follows, with its status read under a progress bar.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->deviceProxy()->isRgaConnected(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->progressDialog()->isRunning(), 30000);
    keepShot(m_window.get(), QStringLiteral("window-connected"));
}

void FirstUseOnScreen::noteStartDialogPlace(QWidget *dialog)
{
    WindowsOnScreen::waitUntilPlaced(dialog);
    keepScreenShot(QStringLiteral("connect-dialog-first"));
    m_startDialogSeen = true;
    m_startDialogOutside = WindowsOnScreen::frameOutsideScreen(dialog);
}

void FirstUseOnScreen::recordFurtherWindows()
{
    RecordingLauncher launcher;
    m_window->form()->actionNewRga->trigger();
    if (!hyvMode()) {
        // The run's data under a name of its own, opened again while the
        // simulator stays connected.
        const QString path = m_files.filePath(QStringLiteral("first-run.rgadata"));
        Prompts::setSaveFileDialog([path](QWidget *, const QString &, const QString &,
                                          const QString &, QString *) { return path; });
        Prompts::setOpenFileDialog(
            [path](QWidget *, const QString &, const QString &, const QString &) { return path; });
        QVERIFY(m_window->saveFileAs());
        refreshMenus(m_window.get());
        m_window->form()->actionOpen->trigger();
        Prompts::setSaveFileDialog({});
        Prompts::setOpenFileDialog({});
    }
    QCOMPARE(launcher.starts.size(), hyvMode() ? 1 : 2);
    for (const RecordingLauncher::Start &start : std::as_const(launcher.starts))
        m_furtherArguments << start.arguments;
}

void FirstUseOnScreen::cleanupTestCase()
{
    if (m_window) {
        // The run's data is not kept.
        DialogAnswerer discard(QStringLiteral("ExitUnsavedBox"), [](QWidget *box) {
            static_cast<QMessageBox *>(box)->button(QMessageBox::Discard)->click();
        });
        m_window->close();
        m_window.reset();
    }
    m_echolab.reset();
    qInstallMessageHandler(m_previous);
}

// At an HYV start the welcome note stands over the connect dialog, whole,
// and takes the person's click and Return: it closes, and the choice not to
// see it again is kept.
void FirstUseOnScreen::welcomeNoteReadAndClosed()
{
    if (!hyvMode())
        QSKIP("the welcome note belongs to the HYV mode");
    QVERIFY(m_noteShown);
    QVERIFY(m_noteOverOpenDialog);
    QVERIFY2(m_noteFindings.isEmpty(), qPrintable(m_noteFindings.join(QLatin1Char('\n'))));
    QVERIFY2(m_noteClosedByUser, "the note took neither the click nor Return");
    QCOMPARE(m_window->registryManager()->value(kWelcomeNote), QVariant(true));
}

// The connect dialog that opens by itself at the start stands within the
// screen, its title bar in reach, once the desktop has placed it.
void FirstUseOnScreen::connectDialogAtStartOnScreen()
{
    QVERIFY(m_startDialogSeen);
    QVERIFY2(m_startDialogOutside.isEmpty(), qPrintable(m_startDialogOutside));
}

void FirstUseOnScreen::windows_data()
{
    using Show = ShowPanel;
    using Hide = HidePanel;
    QTest::addColumn<QString>("command");
    QTest::addColumn<Show>("show");
    QTest::addColumn<Hide>("hide");
    QTest::addColumn<QString>("window");
    // Where a table's columns scroll sideways by design.
    QTest::addColumn<bool>("sidewaysBar");
    const bool hyv = hyvMode();
    // A command of the menus that opens a window of the class.
    const auto menu = [](const char *name, const char *action, const char *window) {
        QTest::newRow(name) << QString::fromLatin1(action) << Show() << Hide()
                            << QString::fromLatin1(window) << false;
    };
    // A panel of the main window that show brings into view.
    const auto panel = [](const char *name, Show show, Hide hide = {}) {
        QTest::newRow(name) << QString() << show << hide << QString() << false;
    };
    // A window that show opens as its menu command or button does.
    const auto opened = [](const char *name, Show show, const char *window) {
        QTest::newRow(name) << QString() << show << Hide() << QString::fromLatin1(window) << false;
    };

    panel("scan settings", [](MainWindow *window, PlotDock *) -> QWidget * {
        window->selectTab(QStringLiteral("Scan Settings"));
        window->configurationAccordion()->setCurrentTab(0);
        return window->configurationAccordion();
    });
    panel("trigger setup", [](MainWindow *window, PlotDock *) -> QWidget * {
        window->selectTab(QStringLiteral("Scan Settings"));
        ConfigurationAccordion *accordion = window->configurationAccordion();
        accordion->setCurrentTabByTitle(QStringLiteral("Trigger Setup"));
        // A cycle every 30 s, two cycles: the run's length is estimated.
        accordion->findChild<QSpinBox *>(QStringLiteral("ttIntervalBox"))->setValue(30);
        accordion->findChild<QCheckBox *>(QStringLiteral("ttEnableNLoopsCheckBox"))
            ->setChecked(true);
        return accordion;
    });
    panel("status", [](MainWindow *window, PlotDock *) -> QWidget * {
        window->selectTab(QStringLiteral("Status"));
        return window->statusPane();
    });
    if (!hyv) {
        panel("mass table", [](MainWindow *, PlotDock *dock) -> QWidget * {
            dock->raise();
            return dock->massTablePanel();
        });
        panel("composition table", [](MainWindow *, PlotDock *dock) -> QWidget * {
            dock->analysisDockWidget()->raise();
            return dock->analysisDockWidget()->compositionTable();
        });
        // A view of the plot dock that its menu shows and hides.
        const auto dockView = [&panel](const char *name, QAction *(PlotDock::*action)() const) {
            panel(
                name,
                [action](MainWindow *, PlotDock *dock) -> QWidget * {
                    dock->raise();
                    (dock->*action)()->setChecked(true);
                    return dock;
                },
                [action](MainWindow *, PlotDock *dock) { (dock->*action)()->setChecked(false); });
        };
        dockView("auxiliary signal table", &PlotDock::ssTableAction);
        dockView("derived plot", &PlotDock::derivedPlotAction);
        panel(
            "plot dock undocked",
            [](MainWindow *, PlotDock *dock) -> QWidget * {
                dock->dockAction()->trigger();
                return dock;
            },
            [](MainWindow *, PlotDock *dock) { dock->dockAction()->trigger(); });
    } else {
        panel("HYV status", [](MainWindow *window, PlotDock *) -> QWidget * {
            window->selectTab(QStringLiteral("HYV"));
            return window->hyvStatusPane();
        });
        panel("HYV measurement table", [](MainWindow *window, PlotDock *) -> QWidget * {
            window->hyvPlotDock()->raise();
            return window->hyvPlotDock()->tablePanel();
        });
        panel("HYV plot dock", [](MainWindow *window, PlotDock *) -> QWidget * {
            window->hyvPlotDock()->raise();
            return window->hyvPlotDock();
        });
    }
    panel("gas library", [](MainWindow *window, PlotDock *) -> QWidget * {
        window->massLibDock()->raise();
        return window->massLibDock();
    });

    menu("preferences", "actionPreferences", "PreferencesDialog");
    menu("ionizer settings", "actionIonizerSettings", "IonizerDialogBase");
    menu("leak rate tuning", "actionLeakRateTuning", "LeakRateTuningDialog");
    menu("degas", "actionDegas", "DegasDialog");
    opened(
        "calibration choice",
        [](MainWindow *window, PlotDock *) -> QWidget * {
            bool calibrate = true;
            window->toolDialogs()->calibrationOption(QStringLiteral("CEM Tuning"), calibrate,
                                                     window);
            return nullptr;
        },
        "CalOptMessageBox");
    opened(
        "CEM tuning",
        [](MainWindow *window, PlotDock *) -> QWidget * {
            window->toolDialogs()->cemTuning(window->deviceProxy(), window);
            return nullptr;
        },
        "CemTuningDialog");
    opened(
        "sensitivity tuning",
        [](MainWindow *window, PlotDock *) -> QWidget * {
            window->toolDialogs()->sensitivityTuning(window->deviceProxy(), window);
            return nullptr;
        },
        "SensitivityTuningDialog");
    menu("detector calibration", "actionCalibrateDetector", "DetectorCalibrationDialog");
    menu("electronics calibration", "actionCalibrateElectronics", "MultiCalibration");
    menu("I/O setup", "actionSetupIO", "IOSetup");
    menu("auxiliary signals setup", "actionSetupSSReading", "IOSetup");
    menu("service LED", "actionSetupServiceLED", "ServiceLEDSetup");
    menu("event enables", "actionEnableEventStatus", "EventEnableSetup");
    menu("factory reset question", "actionResetHW", "QMessageBox");
    menu("reset question", "actionReset", "QMessageBox");
    panel("user-defined signals", [](MainWindow *window, PlotDock *) -> QWidget * {
        window->form()->actionSetupUds->trigger();
        return window->udsDock();
    });
    menu("gas library editor", "actionMassLibEditor", "MassLibEditor");
    // What the gas library editor opens over itself: the editor of a gas,
    // and the import of a spectrum from the run's data file.
    const HidePanel closeLibraryEditor = [](MainWindow *window, PlotDock *) {
        if (window->massLibEditor())
            window->massLibEditor()->close();
    };
    QTest::newRow("gas editor from the gas library editor")
        << QString() << Show([](MainWindow *window, PlotDock *) -> QWidget * {
               window->toggleMassLibEditor();
               MassLibEditor *editor = window->massLibEditor();
               WindowsOnScreen::waitUntilPlaced(editor);
               editor->table()->selectRow(0);
               editor->editGas();
               return nullptr;
           })
        << closeLibraryEditor << QStringLiteral("GasEditor") << false;
    if (!hyv) {
        const QString runFile = m_files.filePath(QStringLiteral("first-run.rgadata"));
        QTest::newRow("spectrum import")
            << QString() << Show([runFile](MainWindow *window, PlotDock *) -> QWidget * {
                   window->toggleMassLibEditor();
                   MassLibEditor *editor = window->massLibEditor();
                   WindowsOnScreen::waitUntilPlaced(editor);
                   Prompts::setOpenFilesDialog([runFile](QWidget *, const QString &,
                                                         const QString &, const QString &filters,
                                                         QString *selected) {
                       *selected = filters.split(QStringLiteral(";;")).value(0);
                       return QStringList {runFile};
                   });
                   editor->importDataFromFiles();
                   Prompts::setOpenFilesDialog({});
                   return nullptr;
               })
            << closeLibraryEditor << QStringLiteral("SpectrumImport") << true;
    }
    menu("common gases", "actionEditCommonGases", "CommonGasesEditor");
    menu("pressure reduction", "actionPressureReductionSettings", "PressureReductionDialog");
    panel(
        "terminal",
        [](MainWindow *window, PlotDock *) -> QWidget * {
            window->form()->actionTerminal->setChecked(true);
            return window->terminalDock();
        },
        [](MainWindow *window, PlotDock *) { window->form()->actionTerminal->setChecked(false); });
    if (hyv) {
        menu("HYV shut-down question", "actionStopHyv", "QMessageBox");
        menu("HYV bake settings", "actionBakeSettings", "HyvBakeSettingsDialog");
        menu("HYV heater settings", "actionSampleHeaterSettings", "HyvHeaterSettingsDialog");
        // The menu offers it for an analyzer on a serial line.
        opened(
            "HYV Ethernet setup",
            [](MainWindow *window, PlotDock *) -> QWidget * {
                window->toolDialogs()->hyvIpSetup(window->deviceProxy(), window);
                return nullptr;
            },
            "HyvIpSetupDialog");
    }
    menu("quick help", "actionQuickHelp", "ImageViewer");
    menu("check for updates", "actionCheckUpdates", "CheckUpdateDialog");
    menu("about", "actionAboutVapomon", "AboutDialog");
    panel("help viewer", [](MainWindow *, PlotDock *) { return openHelpViewer(); });
    // Last: peak tuning puts the run's views back when it ends.
    if (!hyv) {
        panel(
            "peak tuning",
            [](MainWindow *window, PlotDock *) -> QWidget * {
                window->form()->actionPeakTuning->setChecked(true);
                window->selectTab(peakTuningTabTitle());
                return window->form()->tabWidget->currentWidget();
            },
            [](MainWindow *window, PlotDock *) {
                window->form()->actionPeakTuning->setChecked(false);
            });
    }
}

void FirstUseOnScreen::windows()
{
    QFETCH(QString, command);
    QFETCH(ShowPanel, show);
    QFETCH(HidePanel, hide);
    QFETCH(QString, window);
    QFETCH(bool, sidewaysBar);
    QVERIFY(m_window);
    refreshMenus(m_window.get());
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    const auto shot = [row](QWidget *shown, const QString &page) {
        keepShot(shown, page.isEmpty() ? row : row + QLatin1Char('-') + page);
        if (page.isEmpty())
            keepScreenShot(row);
    };
    QStringList found;
    if (!window.isEmpty()) {
        WindowsOnScreen::NewWindowCatcher catcher(window, [&](QWidget *shown) {
            WindowsOnScreen::waitUntilPlaced(shown);
            found = WindowsOnScreen::findings(shown, sidewaysBar, shot);
            WindowsOnScreen::backOut(shown);
        });
        if (command.isEmpty()) {
            show(m_window.get(), m_dock);
        } else {
            auto *action = m_window->findChild<QAction *>(command);
            QVERIFY(action);
            QVERIFY2(action->isEnabled(), qPrintable(command + QStringLiteral(" is disabled")));
            action->trigger();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(
            catcher.caught(),
            qPrintable(QStringLiteral("no %1; shown instead: %2")
                           .arg(window, catcher.others().join(QStringLiteral(", ")))),
            25000);
        // The window it was opened from goes too.
        if (hide)
            hide(m_window.get(), m_dock);
    } else {
        QPointer<QWidget> panel = show(m_window.get(), m_dock);
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 10000);
        // Laid out after what the switch asked for.
        settleLayouts();
        found = WindowsOnScreen::findings(panel, false, shot);
        const QString outside = WindowsOnScreen::frameOutsideScreen(m_window.get());
        if (!outside.isEmpty())
            found << outside;
        if (hide)
            hide(m_window.get(), m_dock);
        else if (panel && panel->isWindow())
            WindowsOnScreen::backOut(panel);
        settleLayouts();
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// Reopened with the connected row, the dialog is wide enough for every cell.
void FirstUseOnScreen::connectDialogWithRows()
{
    QVERIFY(m_window);
    QStringList cut;
    DialogAnswerer look(QStringLiteral("ConnectDialog"), [&cut](QWidget *dialog) {
        WindowsOnScreen::waitUntilPlaced(dialog);
        keepShot(dialog, QStringLiteral("connect-dialog-reopened"));
        cut = WindowsOnScreen::findings(dialog, false);
        dialog->close();
    });
    // As a first dialog without rows would have left it.
    m_window->registryManager()->setValue(QStringLiteral("Connection/Size"), QSize(320, 240));
    m_window->form()->actionConnect->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(look.answered() == 1, 10000);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

// The window as a person works in it: the terminal docked below the plots,
// the gas library and the user-defined signals among them, a step of
// pressure versus time added and shown, a run, and peak tuning run and
// closed. Whatever the panels and docks then show, the window keeps its
// width within the screen and the control panel its own.
void FirstUseOnScreen::busyLayoutKeepsItsWidth()
{
    if (hyvMode())
        QSKIP("peak tuning belongs to the RGA mode");
    QVERIFY(m_window);
    MainWindow *window = m_window.get();
    MainWindowForm &ui = *window->form();
    ConfigurationManager *manager = window->configurationManager();
    QTabWidget *panel = ui.tabWidget;
    WindowsOnScreen::KeptWidths widths(window, panel);
    const auto look = [&widths](const QString &when) {
        widths.look(when);
        keepScreenShot(QStringLiteral("busy-") + when);
    };

    ui.actionTerminal->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(window->terminalDock() && window->terminalDock()->isVisible(), 10000);
    window->addDockWidget(Qt::BottomDockWidgetArea, window->terminalDock());
    ui.actionSetupUds->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->udsDock() && window->udsDock()->isVisible(), 10000);
    look(QStringLiteral("terminal below"));

    // The run's analog step and a step of pressure versus time of three
    // gases, each cycle right after the other.
    auto *analog = qobject_cast<MassRangeCfg *>(manager->cfgs().value(0));
    QVERIFY(analog);
    std::unique_ptr<MassRangeCfg> firstStep(analog->clone(nullptr));
    auto *trend = new MultiMassCfg(ScanMode_PressureVsTime, nullptr);
    const QList<QPair<QString, int>> gases {{"N2", 28}, {"O2", 32}, {"Ar", 40}};
    for (const auto &[name, mass] : gases) {
        auto *gas = new SingleMassCfg(trend);
        gas->setName(name);
        gas->setMass(mass);
        gas->setScanRate(100.0);
        trend->addGas(gas);
    }
    const QList<BaseCfg *> steps {firstStep.get(), trend};
    // As a configuration file loaded brings them.
    manager->setCfgs(steps);
    delete trend;
    manager->schedule()->t_setInterval(0);
    Q_EMIT manager->cfgsUpdated();
    Q_EMIT manager->scheduleUpdated();
    const auto liveDocks = [window] {
        const auto docks = window->dockManager()->docks();
        return std::count_if(docks.cbegin(), docks.cend(), [](const auto &dock) { return dock; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(liveDocks(), 2, 10000);
    window->selectTab(QStringLiteral("Scan Settings"));
    window->configurationAccordion()->setCurrentTab(1);
    look(QStringLiteral("pressure-versus-time step"));

    QSignalSpy runEnded(manager, &ConfigurationManager::runEnded);
    namedButton(window->sideBar(), "run")->click();
    QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning(), 20000);
    window->selectTab(QStringLiteral("Status"));
    look(QStringLiteral("run"));
    QTRY_COMPARE_WITH_TIMEOUT(runEnded.size(), 1, 240000);
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isRunning(), 10000);
    look(QStringLiteral("run ended"));

    ui.actionPeakTuning->setChecked(true);
    auto *tuning = qobject_cast<PeakTunePane *>(panel->widget(0));
    QVERIFY(tuning);
    QPointer<PeakTunePane> tuningGuard = tuning;
    QTRY_VERIFY_WITH_TIMEOUT(tuning->initialRi() > -999.0, 20000);
    if (QDoubleSpinBox *rate = tuning->findChild<QDoubleSpinBox *>(QStringLiteral("scanRateSpinBox")))
        rate->setValue(200.0);
    QSignalSpy cycles(manager, &ConfigurationManager::cycleEnded);
    ui.actionRun->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 1, 120000);
    look(QStringLiteral("peak tuning"));
    ui.actionStopScan->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(manager->runState() == ConfigurationManager::RunState::Idle, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window->deviceProxy()->pendingRgaCommandCount() <= 0
                                 && !window->deviceProxy()->isStopping(),
                             20000);
    auto *close = tuning->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QTRY_VERIFY_WITH_TIMEOUT(close->isEnabled(), 10000);
    close->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tuningGuard, 10000);
    look(QStringLiteral("peak tuning closed"));

    // The window as the rows after this one expect it.
    manager->setCfgs({firstStep.get()});
    Q_EMIT manager->cfgsUpdated();
    Q_EMIT manager->scheduleUpdated();
    QTRY_COMPARE_WITH_TIMEOUT(liveDocks(), 1, 10000);
    ui.actionTerminal->setChecked(false);
    window->udsDock()->close();
    settleLayouts();
    QVERIFY2(widths.kept(), qPrintable(widths.findings()));
}

void FirstUseOnScreen::windowsWhileDisconnected_data()
{
    using Show = ShowPanel;
    QTest::addColumn<Show>("show");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("sidewaysBar");
    // Its tables keep the widths of their columns and scroll sideways.
    QTest::newRow("Ethernet set-up tools") << Show([](MainWindow *window, PlotDock *) -> QWidget * {
        window->form()->actionNetworkSetup->trigger();
        return nullptr;
    }) << QStringLiteral("NetworkSetupDialog")
                                           << true;
    // Offered in the advanced launch mode.
    QTest::newRow("firmware update") << Show([](MainWindow *window, PlotDock *) -> QWidget * {
        window->updateRgaFirmware();
        return nullptr;
    }) << QStringLiteral("RgaFwUpdateDialog")
                                     << false;
}

// What the menus offer only without a connected RGA.
void FirstUseOnScreen::windowsWhileDisconnected()
{
    QFETCH(ShowPanel, show);
    QFETCH(QString, window);
    QFETCH(bool, sidewaysBar);
    if (hyvMode())
        QSKIP("the HYV mode offers neither");
    QVERIFY(m_window);
    if (m_window->deviceProxy()->isRgaConnected()) {
        m_window->disconnectDevice();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->deviceProxy()->isRgaConnected(), 20000);
    }
    refreshMenus(m_window.get());
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    QStringList found;
    WindowsOnScreen::NewWindowCatcher catcher(window, [&](QWidget *shown) {
        WindowsOnScreen::waitUntilPlaced(shown);
        keepShot(shown, row);
        keepScreenShot(row);
        found = WindowsOnScreen::findings(shown, sidewaysBar);
        WindowsOnScreen::backOut(shown);
    });
    show(m_window.get(), m_dock);
    QTRY_VERIFY2_WITH_TIMEOUT(
        catcher.caught(),
        qPrintable(QStringLiteral("no %1; shown instead: %2")
                       .arg(window, catcher.others().join(QStringLiteral(", ")))),
        25000);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// The window's frame, as it started and with the docks open, lies within
// what the screen offers: nothing of it is out of reach.
void FirstUseOnScreen::windowFitsScreen()
{
    QVERIFY(m_window);
    const QRect available = m_window->screen()->availableGeometry();
    QVERIFY2(available.contains(m_startFrame),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 at the start")
                            .arg(m_startFrame.x())
                            .arg(m_startFrame.y())
                            .arg(m_startFrame.width())
                            .arg(m_startFrame.height())));
    const QString outside = WindowsOnScreen::frameOutsideScreen(m_window.get());
    QVERIFY2(outside.isEmpty(), qPrintable(outside));
}

// The docks and windows opened in the window's own width, and the width
// stored at the end is the one it started with.
void FirstUseOnScreen::windowKeptItsWidth()
{
    QVERIFY(m_window);
    QCOMPARE(m_window->width(), m_startWidth);
    DialogAnswerer discard(QStringLiteral("ExitUnsavedBox"), [](QWidget *box) {
        static_cast<QMessageBox *>(box)->button(QMessageBox::Discard)->click();
    });
    QVERIFY(m_window->close());
    m_window.reset();
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/Geometry")).toRect().width(),
             m_startWidth);
}

void FirstUseOnScreen::furtherWindows_data()
{
    QTest::addColumn<int>("started");
    QTest::newRow("new window") << 0;
    if (!hyvMode())
        QTest::newRow("data file opened while connected") << 1;
}

// The further window starts 40 pixels right of and below the one that
// opened it, and is made to fit the screen from there: its frame within
// the screen, its panels and docks readable.
void FirstUseOnScreen::furtherWindows()
{
    QFETCH(int, started);
    QVERIFY(!m_window);
    QVERIFY(started < m_furtherArguments.size());
    const QStringList arguments = m_furtherArguments.at(started);
    QList<QByteArray> options;
    for (const QString &argument : arguments)
        options << argument.toLocal8Bit();
    const bool withFile = arguments.first().startsWith(QLatin1String("-f="));
    const auto closer = closeStartUpConnectDialog();
    std::unique_ptr<MainWindow> window = makeMainWindow(options);
    qApp->installEventFilter(window.get());
    window->setStyleSheet(programStyleSheet());
    const QRect given = window->geometry();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isStartingUp(), 20000);
    QList<QWidget *> panels {window->statusPane()};
    if (withFile) {
        // The run's view comes with its file: the plot dock with its mass table.
        QTRY_VERIFY_WITH_TIMEOUT(window->dockManager() && !window->dockManager()->docks().isEmpty(),
                                 20000);
        auto *dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data());
        QVERIFY(dock);
        QTRY_VERIFY_WITH_TIMEOUT(dock->massTablePanel() && dock->massTablePanel()->isVisible(),
                                 20000);
        panels << dock->massTablePanel();
    }
    window->selectTab(QStringLiteral("Status"));
    settleLayouts();
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    keepShot(window.get(), row);
    keepScreenShot(row);
    // Where it was put: aside from the first window, not back on it; moved
    // back only as far as the size it could shrink to needs to stay on the
    // screen (a font with taller lines makes that size taller).
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QPoint border = window->geometry().topLeft() - frame.topLeft();
    const QPoint frameGiven = given.topLeft() - border;
    const QPoint kept(std::min(frameGiven.x(), area.x() + area.width() - frame.width()),
                      std::min(frameGiven.y(), area.y() + area.height() - frame.height()));
    QCOMPARE(frame.topLeft(), kept);
    QStringList found;
    const QString outside = WindowsOnScreen::frameOutsideScreen(window.get());
    if (!outside.isEmpty())
        found << outside;
    for (QWidget *panel : std::as_const(panels))
        found += CutTexts::find(panel);
    DialogAnswerer discard(QStringLiteral("ExitUnsavedBox"), [](QWidget *box) {
        static_cast<QMessageBox *>(box)->button(QMessageBox::Discard)->click();
    });
    window->close();
    window.reset();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// Started on a place narrower than it can be (as a person's script may ask
// with -g), the window takes its least size within the screen, and at that
// size the control panel and the tool bar of the run's plot, shown alone,
// show their texts whole.
void FirstUseOnScreen::narrowestWindowReadable()
{
    if (hyvMode())
        QSKIP("the run's data file belongs to the RGA mode");
    QVERIFY(!m_window);
    const QString path = m_files.filePath(QStringLiteral("first-run.rgadata"));
    const auto closer = closeStartUpConnectDialog();
    std::unique_ptr<MainWindow> window = makeMainWindow(
        {"-g=@Rect(40, 60, 400, 300)", (QStringLiteral("-f=") + path).toLocal8Bit()});
    qApp->installEventFilter(window.get());
    window->setStyleSheet(programStyleSheet());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isStartingUp(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window->dockManager() && !window->dockManager()->docks().isEmpty(),
                             20000);
    auto *dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data());
    QVERIFY(dock);
    QTRY_VERIFY_WITH_TIMEOUT(dock->plotToolBar()->isVisible(), 20000);
    // The plot alone, without the table and analysis of the run's view,
    // which would keep the dock wide.
    dock->massTableAction()->setChecked(false);
    dock->analysisAction()->setChecked(false);
    window->selectTab(QStringLiteral("Status"));
    WindowsOnScreen::waitUntilPlaced(window.get());
    // And as narrow as the person can make it, should the panels have
    // since given up some of what they needed at the start.
    window->resize(1, window->height());
    settleLayouts();
    keepShot(window.get(), QStringLiteral("narrowest window"));
    keepScreenShot(QStringLiteral("narrowest window"));
    QStringList found;
    const QString outside = WindowsOnScreen::frameOutsideScreen(window.get());
    if (!outside.isEmpty())
        found << outside;
    found += CutTexts::find(dock->plotToolBar());
    found += CutTexts::find(window->form()->tabWidget);
    DialogAnswerer discard(QStringLiteral("ExitUnsavedBox"), [](QWidget *box) {
        static_cast<QMessageBox *>(box)->button(QMessageBox::Discard)->click();
    });
    window->close();
    window.reset();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    if (qEnvironmentVariableIsSet(kScreen)) {
        FirstUseOnScreen test;
        return QTest::qExec(&test, argc, argv);
    }
    TestFirstUse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstuse.moc"
