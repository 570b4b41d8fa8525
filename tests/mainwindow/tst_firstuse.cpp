// The program as a new user meets it on a fresh machine: the simulator's
// connection is offered at every start, and at the window's default size on
// a 1280 x 800 and a 1920 x 1080 screen every panel of the first run shows
// its texts whole, without horizontal scroll bars, while the window keeps
// the width it started with and its frame on the screen.
//
// Each screen size runs in a process of its own on an offscreen screen of
// that size. Run directly with FIRST_USE_SCREEN=<width>x<height> (under Xvfb
// with the platform xcb, for example), the program runs the cases of one
// screen; FIRST_USE_SHOTS=<folder> then keeps pictures of the window and of
// every panel checked.
#include "analysis/AnalysisDock.h"
#include "analysis/CompositionTable.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "common/AnalysisGasChoice.h"
#include "common/CutTexts.h"
#include "common/DialogAnswerer.h"
#include "common/MainWindowConnect.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "common/SimulatorProcess.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionTable.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "gaslibrary/MassLibDock.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProgramStyle.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "scanviews/MassTablePanel.h"
#include "statusio/StatusPane.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const char *const kScreen = "FIRST_USE_SCREEN";
const char *const kShots = "FIRST_USE_SHOTS";

int rowsWithTarget(const ConnectionTable *table, const QString &target)
{
    int rows = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        rows += table->targetAt(row) == target ? 1 : 0;
    return rows;
}

void keepShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable(kShots);
    if (folder.isEmpty())
        return;
    const QString screen = qEnvironmentVariable(kScreen);
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(screen, name)));
}

// Lets the layouts, and what they post to each other, run to the end.
void settleLayouts()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// Brings one panel into view and returns it.
using ShowPanel = std::function<QWidget *(MainWindow *, PlotDock *)>;

} // namespace

Q_DECLARE_METATYPE(ShowPanel)

// The start of the program, and each screen size in a process of its own.
class TestFirstUse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void simulatorListedAtEveryStart_data();
    void simulatorListedAtEveryStart();
    void panelsReadableOnScreen_data();
    void panelsReadableOnScreen();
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

void TestFirstUse::panelsReadableOnScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1280 x 800") << QSize(1280, 800);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

void TestFirstUse::panelsReadableOnScreen()
{
    QFETCH(QSize, screen);
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QJsonObject config {
        {QStringLiteral("screens"),
         QJsonArray {QJsonObject {{QStringLiteral("name"), QStringLiteral("Screen")},
                                  {QStringLiteral("width"), screen.width()},
                                  {QStringLiteral("height"), screen.height()},
                                  {QStringLiteral("logicalDpi"), 96},
                                  {QStringLiteral("logicalBaseDpi"), 96}}}}};
    QFile file(folder.filePath(QStringLiteral("screen.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(config).toJson());
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kScreen),
                       QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + file.fileName());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(child.waitForFinished(280000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

// One screen: the program started on a fresh machine at its default window
// size, connected to the simulator, one short run with the mass table and
// the live analysis open, then the tool docks and the connect dialog.
class FirstUseOnScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void panels_data();
    void panels();
    void connectDialogWithRows();
    void windowFitsScreen();
    void windowKeptItsWidth();

private:
    std::unique_ptr<SimulatorProcess> m_echolab;
    std::unique_ptr<MainWindow> m_window;
    QPointer<PlotDock> m_dock;
    int m_startWidth = 0;
    QRect m_startFrame;
    QtMessageHandler m_previous = nullptr;
};

void FirstUseOnScreen::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    QVERIFY(instrumentPortFree());
    m_echolab = std::make_unique<SimulatorProcess>(QStringLiteral(ECHOLAB_PATH));
    QVERIFY2(m_echolab->ready(), m_echolab->output().constData());

    // The connect dialog that opens by itself already lists the simulator.
    DialogAnswerer connect(QStringLiteral("ConnectDialog"), [](QWidget *shown) {
        auto *dialog = static_cast<ConnectDialog *>(shown);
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
    m_startWidth = m_window->width();
    m_startFrame = m_window->frameGeometry();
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
    m_window->form()->actionMassLib->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->massLibDock() && m_window->massLibDock()->isVisible(),
                             10000);
    // Whatever the docks asked for has been laid out.
    settleLayouts();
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

void FirstUseOnScreen::panels_data()
{
    using Show = ShowPanel;
    QTest::addColumn<Show>("show");
    QTest::newRow("scan settings") << Show([](MainWindow *window, PlotDock *) -> QWidget * {
        window->selectTab(QStringLiteral("Scan Settings"));
        window->configurationAccordion()->setCurrentTab(0);
        return window->configurationAccordion();
    });
    QTest::newRow("trigger setup") << Show([](MainWindow *window, PlotDock *) -> QWidget * {
        window->selectTab(QStringLiteral("Scan Settings"));
        ConfigurationAccordion *accordion = window->configurationAccordion();
        accordion->setCurrentTabByTitle(QStringLiteral("Trigger Setup"));
        // A cycle every 30 s, two cycles: the run's length is estimated.
        accordion->findChild<QSpinBox *>(QStringLiteral("ttIntervalBox"))->setValue(30);
        accordion->findChild<QCheckBox *>(QStringLiteral("ttEnableNLoopsCheckBox"))
            ->setChecked(true);
        return accordion;
    });
    QTest::newRow("status") << Show([](MainWindow *window, PlotDock *) -> QWidget * {
        window->selectTab(QStringLiteral("Status"));
        return window->statusPane();
    });
    QTest::newRow("mass table") << Show([](MainWindow *, PlotDock *dock) -> QWidget * {
        dock->raise();
        return dock->massTablePanel();
    });
    QTest::newRow("composition table") << Show([](MainWindow *, PlotDock *dock) -> QWidget * {
        dock->analysisDockWidget()->raise();
        return dock->analysisDockWidget()->compositionTable();
    });
    QTest::newRow("gas library") << Show([](MainWindow *window, PlotDock *) -> QWidget * {
        window->massLibDock()->raise();
        return window->massLibDock();
    });
}

void FirstUseOnScreen::panels()
{
    QFETCH(ShowPanel, show);
    QVERIFY(m_window && m_dock);
    QWidget *panel = show(m_window.get(), m_dock);
    QVERIFY(panel);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 10000);
    // Laid out after what the switch asked for.
    settleLayouts();
    keepShot(m_window.get(),
             QStringLiteral("window-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    keepShot(panel, QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    const QStringList cut = CutTexts::find(panel);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

// Reopened with the connected row, the dialog is wide enough for every cell.
void FirstUseOnScreen::connectDialogWithRows()
{
    QVERIFY(m_window);
    QStringList cut;
    DialogAnswerer look(QStringLiteral("ConnectDialog"), [&cut](QWidget *dialog) {
        settleLayouts();
        keepShot(dialog, QStringLiteral("connect-dialog-reopened"));
        cut = CutTexts::find(dialog);
        dialog->close();
    });
    // As a first dialog without rows would have left it.
    m_window->registryManager()->setValue(QStringLiteral("Connection/Size"), QSize(320, 240));
    m_window->form()->actionConnect->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(look.answered() == 1, 10000);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

// The window's frame, as it started and with the docks open, lies within
// what the screen offers: nothing of it is out of reach.
void FirstUseOnScreen::windowFitsScreen()
{
    QVERIFY(m_window);
    const QRect available = m_window->screen()->availableGeometry();
    for (const QRect &frame : {m_startFrame, m_window->frameGeometry()}) {
        QVERIFY2(available.contains(frame),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 on a screen offering %5,%6 %7x%8")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(available.x())
                                .arg(available.y())
                                .arg(available.width())
                                .arg(available.height())));
    }
}

// The mass table, the analysis dock and the gas library opened in the
// window's own width, and the width stored at the end is the one it
// started with.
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
