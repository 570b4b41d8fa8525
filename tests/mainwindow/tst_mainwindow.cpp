/*
 * Builds real main windows and checks them against the settings and options they start with, then
 * against what other parts ask of them while they live and after they are gone. The settings store
 * is the shared state: init() empties it before each test and each data row, and a test that needs
 * stored values writes them before it makes its window. Only one window exists at a time, since
 * MainWindow::instance() names a single one. The later tests stand in for the surroundings,
 * sending the manager's pre-scan signal or replacing the function that runs dialogs.
 */
#include "cfgeditors/EditorHooks.h"
#include "common/DialogAnswerer.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "gaslibrary/GasLibrary.h"
#include "common/MainWindowMaker.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/SideBar.h"
#include "hyvpanels/HyvStatusPane.h"
#include "hyvpanels/HyvPlotDock.h"
#include "foundation/Preferences.h"
#include "prefalarms/AlarmPlayer.h"
#include "scan/ConfigurationManager.h"
#include "scan/StepConfig.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Drops everything but fatal messages. Qt ends the program once the handler returns from a fatal
// one, so its text has to be printed here or it is lost.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Lists the titles in tab order, so that a comparison checks the order of the tabs as well as
// their names.
QStringList tabTitles(const QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

} // namespace

// The main window's construction: what it creates and where, the settings
// it reads, the common-gas table and the window pointer's lifetime.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void construction_data();
    void construction();
    void geometry();
    void tabWidgetWidth_data();
    void tabWidgetWidth();
    void commonGasNameAt_data();
    void commonGasNameAt();
    void storedCommonGases();
    void editorServices_data();
    void editorServices();
    void instanceGoneWithWindow();
    void alarmPlayerFollowsRuns();
    void ethernetSetupOpensConnections();

private:
    QtMessageHandler m_previous = nullptr;
    // Held as a member and not in a test, so that it serves the windows of all tests.
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
};

void TestMainWindow::initTestCase()
{
    m_startUpDialogCloser = closeStartUpConnectDialog();
    m_previous = qInstallMessageHandler(quietMessages);
    // A QSettings made without arguments finds its store by these two names, so they are set
    // before init() opens it for the first time.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
}

void TestMainWindow::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

// Qt Test calls this before each data row too, so no row sees what another one stored. It empties
// the whole store under the names set in initTestCase().
void TestMainWindow::init()
{
    QSettings store;
    store.clear();
    store.sync();
}

void TestMainWindow::construction_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::newRow("RGA") << false;
    QTest::newRow("HYV") << true;
}

void TestMainWindow::construction()
{
    QFETCH(bool, hyv);
    auto window = makeMainWindow(hyv ? QList<QByteArray> {"-y"} : QList<QByteArray> {});
    const MainWindowForm &ui = *window->form();
    QCOMPARE(MainWindow::instance(), window.get());
    QCOMPARE(window->windowTitle(), hyv ? QStringLiteral("KVB Hyvmon") : QStringLiteral("KVB Vapomon"));

    QStringList titles {QStringLiteral("Scan Settings"), QStringLiteral("Status")};
    if (hyv)
        titles << QStringLiteral("HYV");
    QCOMPARE(tabTitles(ui.tabWidget), titles);
    // HYV mode opens on its own tab.
    QCOMPARE(ui.tabWidget->tabText(ui.tabWidget->currentIndex()), titles.constLast() == QStringLiteral("HYV")
                                                                        ? QStringLiteral("HYV")
                                                                        : QStringLiteral("Scan Settings"));
    QVERIFY(!window->findChild<QWidget *>(QStringLiteral("tab")));
    QCOMPARE(ui.menuHYV->menuAction()->isVisible(), hyv);

    auto *layout = qobject_cast<QHBoxLayout *>(ui.centralWidget->layout());
    QVERIFY(layout);
    QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget *>(window->sideBar()));
    QCOMPARE(layout->itemAt(1)->widget(), static_cast<QWidget *>(ui.tabWidget));
    QCOMPARE(layout->itemAt(2)->widget(), ui.showHideContainer);
    QCOMPARE(ui.centralWidget->maximumWidth(), 1000);
    // The window is not shown yet, so isVisible() would be false for any of its widgets.
    // isVisibleTo() tells whether the tool bar would appear along with the window.
    QVERIFY(!ui.mainToolBar->isVisibleTo(window.get()));

    // HYV objects exist exactly in HYV mode; the plot dock's menu ends View.
    QCOMPARE(window->hyvDataManager() != nullptr, hyv);
    QCOMPARE(window->hyvStatusPane() != nullptr, hyv);
    QCOMPARE(window->hyvPlotDock() != nullptr, hyv);
    QCOMPARE(window->hyvFileManager() != nullptr, hyv);
    QVERIFY(window->udsDataManager());
    if (hyv) {
        QCOMPARE(ui.menuView->actions().constLast(), window->hyvPlotDock()->viewMenu()->menuAction());
        // The HYV tab is never squeezed below what its rows need.
        QVERIFY(ui.tabWidget->minimumWidth() >= window->hyvStatusPane()->minimumSizeHint().width());
    }

    // The File and View menus name the device of the mode.
    Q_EMIT ui.menuFile->aboutToShow();
    // The signals are sent by hand to have the menus brought up to date without popping them up;
    // the texts are compared only after that.
    Q_EMIT ui.menuView->aboutToShow();
    QCOMPARE(ui.actionConnect->text(), hyv ? QStringLiteral("Connect HYV...") : QStringLiteral("Connect RGA..."));
    QCOMPARE(ui.actionDisconnect->text(), hyv ? QStringLiteral("Disconnect HYV") : QStringLiteral("Disconnect RGA"));
    QCOMPARE(ui.menuEcholab->menuAction()->isVisible(), !hyv);
    QCOMPARE(ui.actionShowHyv->isVisible(), hyv);

    // With the emptied store this is the default. geometry() covers a stored false.
    QVERIFY(ui.actionstopOnErrors->isChecked());
    QVERIFY(window->stopScanOnErrors());
    QCOMPARE(ui.actionHelpIndex->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QVERIFY(window->isStartingUp());
    // Start-up ends after the connect dialog, which follows the shown window.
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isStartingUp(), 10000);
}

void TestMainWindow::geometry()
{
    {
        QSettings store;
        store.setValue(QStringLiteral("MainWindow/Maximized"), true);
        store.setValue(QStringLiteral("MainWindow/Geometry"), QRect(50, 60, 700, 500));
        store.setValue(QStringLiteral("Scan/StopScanOnErrors"), false);
    }
    {
        // The inner block destroys this window before the next one is made.
        auto window = makeMainWindow();
        QVERIFY(window->windowState().testFlag(Qt::WindowMaximized));
        QVERIFY(!window->form()->actionstopOnErrors->isChecked());
        QVERIFY(!window->stopScanOnErrors());
    }
    // The option wins over the stored geometry and maximized state.
    {
        // The option takes a rectangle in the text form QSettings uses: x, y, width and height.
        // The store still holds the maximized state and the other rectangle from above, so the
        // option has something to win over.
        auto window = makeMainWindow({"-g=@Rect(10 20 640 480)"});
        QVERIFY(!window->windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(window->geometry(), QRect(10, 20, 640, 480));
    }
    // A stored rectangle that is not valid is ignored.
    {
        QSettings store;
        store.setValue(QStringLiteral("MainWindow/Maximized"), false);
        // A width of 0 makes the rectangle invalid: its right edge, 50 + 0 - 1 = 49, lies left of
        // its left edge at 50. The window then falls back to 1280 by 720.
        store.setValue(QStringLiteral("MainWindow/Geometry"), QRect(50, 60, 0, 500));
    }
    auto window = makeMainWindow();
    QVERIFY(window->geometry().width() > 0);
    QCOMPARE(window->size(), QSize(1280, 720));
}

// The expected widths fit 8 percent of the screen width, cut to a whole number and held between
// 220 and 300. 1920 gives 153 and is raised to 220, 5120 gives 409 and is lowered to 300, 3000
// gives 240, and 3199 gives 255.92, which becomes 255.
void TestMainWindow::tabWidgetWidth_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("minimumWidth");
    QTest::newRow("1920 raised") << 1920 << 220;
    QTest::newRow("5120 lowered") << 5120 << 300;
    QTest::newRow("3000 kept") << 3000 << 240;
    QTest::newRow("3199 truncated") << 3199 << 255;
}

void TestMainWindow::tabWidgetWidth()
{
    QFETCH(int, screenWidth);
    QFETCH(int, minimumWidth);
    QCOMPARE(tabWidgetMinimumWidth(screenWidth), minimumWidth);
}

// A gas matches when its mass lies within the tolerance, edges included. For the entry at 28, a
// mass of 28.5 with 0.5 still reaches it, while 28.51 stops at 28.01. The edge rows use halves,
// which a double holds exactly. Around 15 with a tolerance of 1 both 14 and 16 qualify, and the
// lower mass wins.
void TestMainWindow::commonGasNameAt_data()
{
    QTest::addColumn<double>("mass");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("name");
    QTest::newRow("inside") << 28.2 << 0.3 << QStringLiteral("N2 or CO");
    QTest::newRow("outside") << 29.0 << 0.3 << QString();
    QTest::newRow("upper edge") << 28.5 << 0.5 << QStringLiteral("N2 or CO");
    QTest::newRow("lower edge") << 27.5 << 0.5 << QStringLiteral("N2 or CO");
    QTest::newRow("just past upper edge") << 28.51 << 0.5 << QString();
    QTest::newRow("first in mass order") << 15.0 << 1.0 << QStringLiteral("N+");
    QTest::newRow("exact") << 2.0 << 0.0 << QStringLiteral("H2");
}

void TestMainWindow::commonGasNameAt()
{
    QFETCH(double, mass);
    QFETCH(double, tolerance);
    QFETCH(QString, name);
    auto window = makeMainWindow();
    // The store is empty here, so these are the nine default gases.
    QCOMPARE(window->commonGases().size(), 9);
    QCOMPARE(window->commonGasNameAt(mass, tolerance), name);
}

void TestMainWindow::storedCommonGases()
{
    {
        QSettings store;
        // An empty map counts as nothing stored: the window is expected to take the defaults, not
        // an empty table.
        store.setValue(QStringLiteral("MassLib/CommonGases"), QVariantMap());
    }
    {
        auto window = makeMainWindow();
        QCOMPARE(window->commonGases(), defaultCommonGases());
    }
    {
        QSettings store;
        // The keys are the masses as text, because a QVariantMap has string keys. The entry at
        // 28.5 lies right on the upper edge of the lookup at 28.2 with 0.3 below.
        store.setValue(QStringLiteral("MassLib/CommonGases"),
                       QVariantMap {{QStringLiteral("28.5"), QStringLiteral("Nitrogen")},
                                    {QStringLiteral("3"), QStringLiteral("HD")}});
    }
    auto window = makeMainWindow();
    QCOMPARE(window->commonGases().size(), 2);
    QCOMPARE(window->commonGasNameAt(28.2, 0.3), QStringLiteral("Nitrogen"));
    QCOMPARE(window->commonGasNameAt(2.0, 0.3), QString()); // no merge with the defaults
    QCOMPARE(window->commonGasNameAt(3.0, 0.0), QStringLiteral("HD"));
}

// A relative library path starts from the program's folder, not from the current directory, and
// "../" is resolved. An absolute path stays as it is.
void TestMainWindow::editorServices_data()
{
    QTest::addColumn<QString>("libraryFile");
    QTest::addColumn<QString>("resolved");

    const QString program = QCoreApplication::applicationDirPath();
    QTest::newRow("relative") << "lib/gases.json" << program + "/lib/gases.json";
    QTest::newRow("relative upward") << "../gases.json" << QDir::cleanPath(program + "/../gases.json");
    QTest::newRow("absolute") << "/data/gases.json" << "/data/gases.json";
}

// What the run editor asks of the window: the gas-library file, the common
// gases and the leak-rate tuning command; the library's default file once
// the window is gone.
void TestMainWindow::editorServices()
{
    QFETCH(QString, libraryFile);
    QFETCH(QString, resolved);
    auto window = makeMainWindow();
    // Changed after the window was built: the path has to follow the preference at the time of
    // asking.
    window->preferences()->rgaData.gasLibFile = libraryFile;
    QCOMPARE(window->gasLibFilePath(), resolved);
    QCOMPARE(EditorHooks::gasLibraryPath(), resolved);
    QCOMPARE(EditorHooks::commonGases(), window->commonGases());

    QAction *tuning = window->form()->actionLeakRateTuning;
    // Cuts all receivers off the signal, so that the trigger below does not start the real
    // command. The spy has to come after this line, or it would be cut off as well.
    QObject::disconnect(tuning, &QAction::triggered, nullptr, nullptr);
    QSignalSpy triggered(tuning, &QAction::triggered);
    // A disabled action ignores trigger(), and the spy would then count nothing.
    tuning->setEnabled(true);
    EditorHooks::triggerLeakRateTuning();
    QCOMPARE(triggered.size(), 1);

    window.reset();
    QCOMPARE(EditorHooks::gasLibraryPath(), GasLibrary::defaultFilePath());
    QVERIFY(EditorHooks::commonGases().isEmpty());
    // Nothing is left to compare here; the call only has to return without a window.
    EditorHooks::triggerLeakRateTuning();
}

void TestMainWindow::instanceGoneWithWindow()
{
    auto window = makeMainWindow();
    // The window's children go after its destructor body: they find no window.
    bool seenByChild = true;
    auto *child = new QObject(window.get());
    connect(child, &QObject::destroyed, [&seenByChild] { seenByChild = MainWindow::instance() != nullptr; });
    window.reset();
    QVERIFY(!seenByChild);
    QVERIFY(!MainWindow::instance());
}

void TestMainWindow::alarmPlayerFollowsRuns()
{
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    // The file stays empty, since only its existence counts here; missing.wav is never created.
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    auto window = makeMainWindow();
    ConfigurationManager *manager = window->configurationManager();
    // Acts out the moment before a run without any device: it hands the manager a configuration of
    // one step with one gas at mass 28, then sends the signal with which the check before a scan
    // is asked for. The mode decides whether the step needs an alarm player. The lambda deletes
    // its cfg itself, right after setCfgs(), and does not look at the error text.
    auto preScan = [manager](int mode) {
        auto *cfg = new MultiMassCfg(mode, nullptr);
        auto *gas = new SingleMassCfg;
        gas->setMass(28);
        cfg->addGas(gas);
        manager->setCfgs({cfg});
        delete cfg;
        QString error;
        emit manager->preScanCheckRequested(error);
    };

    // A pressure-versus-time run gets the sound of the program's folder.
    preScan(3);
    AlarmPlayer *player = window->alarmPlayer();
    QVERIFY(player);
    QCOMPARE(player->waveFile(), QCoreApplication::applicationDirPath() + "/audio/alarm.wav");
    QCOMPARE(player->volume(), 95);
    preScan(3);
    // A second run of the same kind keeps the player it finds and makes no new one.
    QCOMPARE(window->alarmPlayer(), player);

    // With a player at hand, a missing file leaves the present sound in place; an existing one
    // replaces it.
    window->applyAlarmAudioFilePreferences(dir.filePath(QStringLiteral("missing.wav")));
    QCOMPARE(player->waveFile(), QCoreApplication::applicationDirPath() + "/audio/alarm.wav");
    window->applyAlarmAudioFilePreferences(other);
    QCOMPARE(player->waveFile(), other);

    // Muting outside a run forgets the alarms.
    player->setAlarm(nullptr, true);
    window->setAlarmAudio(false);
    QVERIFY(!player->isEnabled());
    QCOMPARE(player->alarmCount(), 0);

    // A run without such a step stops it; once gone the next run makes a new one.
    preScan(4);
    // The player does not go at once, so the test waits for it. From here on the local pointer
    // player is stale and must not be used.
    QTRY_VERIFY_WITH_TIMEOUT(!window->alarmPlayer(), 10000);
    // Without a player the missing file has another effect than above: the next run gets none at
    // all, until the preference names an existing file.
    window->preferences()->alarms.waveFile = dir.filePath(QStringLiteral("missing.wav"));
    preScan(3);
    QVERIFY(!window->alarmPlayer());
    window->preferences()->alarms.waveFile = other;
    preScan(3);
    QVERIFY(window->alarmPlayer());

    // The window goes first; its stopped player follows without it.
    window.reset();
    // Waits for the work on the global thread pool to end, then delivers what was posted to this
    // thread, so nothing of the player is pending when the test returns.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
}

// "Connect RGA..." in the Ethernet set-up opens the connection dialog, once
// the set-up dialog has gone.
void TestMainWindow::ethernetSetupOpensConnections()
{
    auto window = makeMainWindow();
    QStringList opened;
    // The runner below refers to local variables, so it must be removed even when a failed check
    // leaves the function early. The guard is declared after window and opened and therefore acts
    // before they are destroyed.
    const auto restore = qScopeGuard([] { Prompts::setDialogRunner({}); });
    // Runs in place of a dialog's own loop: it notes the name, presses the button in the set-up
    // dialog and reports a rejection, so nothing waits for a user.
    Prompts::setDialogRunner([&](QDialog *dialog) {
        const QString name = dialog->objectName();
        const bool setUpOpen = !window->findChildren<QDialog *>(QStringLiteral("NetworkSetupDialog"))
                                    .isEmpty();
        // A dialog that comes while the set-up still exists gets an addition to its name, so the
        // comparison at the end fails and shows the reason.
        opened << (setUpOpen && name != QLatin1String("NetworkSetupDialog")
                       ? name + QStringLiteral(" over the set-up")
                       : name);
        if (name == QLatin1String("NetworkSetupDialog")) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Connect RGA..."))
                    button->click();
            }
        }
        return int(QDialog::Rejected);
    });
    window->openRgaEthernetSetup();
    // The second dialog opens only after the set-up has gone, possibly later than
    // openRgaEthernetSetup() returns, so the comparison is repeated while events are handled. The
    // full list also rules out further dialogs up to that point.
    QTRY_COMPARE_WITH_TIMEOUT(opened, QStringList({"NetworkSetupDialog", "ConnectDialog"}), 10000);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
