// The main window's state without an instrument program: the firmware check
// of a scripted series Z20 RGA, the control panel's hide and show with the
// dock widths, and closing while maximized.
#include "common/DialogAnswerer.h"
#include "common/OffscreenScreen.h"
#include "common/QuietMessages.h"
#include "common/ScriptedPeer.h"
#include "common/ThreadedServer.h"
#include "common/Z20Script.h"
#include "docks/BaseDock.h"
#include "docks/DockManager.h"
#include "foundation/RegistryManager.h"
#include "instrument/InstrumentIdentity.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/SideBar.h"
#include "scan/DeviceProxy.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <memory>

// Each test starts with emptied settings and a new window that has finished starting up, so no
// stored size, layout or emission current passes from one test to the next.
class TestMainWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firmwareCheck_data();
    void firmwareCheck();
    void emissionCurrentKeptPerSerial();
    void panelHideAndShow();
    void closeMaximizedKeepsGeometry();
    void closingTellsWhenTheSettingsCannotBeWritten();

private:
    std::unique_ptr<MainWindow> m_window;
    // Kept for the whole run, not for one test, because every init opens a new window.
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
    QtMessageHandler m_previous = nullptr;
};

void TestMainWindowState::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    m_startUpDialogCloser = closeStartUpConnectDialog();
}

void TestMainWindowState::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestMainWindowState::init()
{
    // Has to come before the window is built, or it could start from values the previous test left
    // behind.
    QSettings().clear();
    QByteArray program("vapomon");
    char *argv[] = {program.data()};
    int argc = 1;
    m_window = std::make_unique<MainWindow>(argc, argv);
    m_window->resize(1200, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Waits for start-up to finish, so that the tests do not change sizes or connect while it is
    // still going on.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isStartingUp(), 10000);
}

void TestMainWindowState::cleanup()
{
    // Also destroys a window that a test has already closed, since closing only hides it.
    m_window.reset();
}

void TestMainWindowState::firmwareCheck_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("notified");
    // The two rows sit on either side of the limit: 1.99 is accepted in silence, 2.00 brings up
    // the notice.
    QTest::newRow("1.99 known") << QByteArray("1.99") << false;
    QTest::newRow("2.00 newer") << QByteArray("2.00") << true;
}

void TestMainWindowState::firmwareCheck()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, notified);
    // The firmware version is part of the identity string: the second row gives
    // KVBMSQ320VER2.00SN00042, from which the window has to read 2.00.
    const QByteArray id = "KVBMSQ320VER" + version + "SN00042";
    Z20Script script;
    script.values = {{"ID", id},
                     {"CEM:OPTION", "1"},
                     {"SCAN:MASS:INITial", "1"},
                     {"SCAN:MASS:FINAL", "100"},
                     {"STATus:GLOBal", "0"},
                     {"CEM:STORED:VOLTage", "1400"}};
    // The responder holds this flag and the script by reference. Both are declared before the
    // peer, so they outlive it.
    bool loggedIn = false;
    ScriptedPeer peer;
    // Answers in two phases. Until "id?" arrives, only the login dialogue is served and other
    // input gets an empty reply; from then on every line that is not empty goes to the script.
    peer.setResponder([&](const QByteArray &raw) -> QByteArray {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            return {};
        if (!loggedIn) {
            if (line == "vumpt")
                return "Password: ";
            if (line == "s3cret")
                return "\n\r\n\rWelcome\n\r\n\r";
            if (line == "id?") {
                // The switch to the script happens with this reply, so later requests for the
                // identity are answered from the script's table, which holds the same string.
                loggedIn = true;
                return id + "\r";
            }
            return {};
        }
        return script.answer(line);
    });
    QStringList titles;
    QTimer watch;
    // Looks for visible message boxes on a timer, because a modal box runs its own event loop and
    // would hold up the test until someone closed it. Each one is noted as "title: text" and
    // closed, so the next tick does not count it again.
    connect(&watch, &QTimer::timeout, this, [&titles] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible()) {
                titles << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->close();
            }
        }
    });
    watch.start(50);

    DeviceProxy *proxy = m_window->deviceProxy();
    proxy->connectTcp(QStringLiteral("vumpt"), QStringLiteral("s3cret"), QStringLiteral("127.0.0.1"), peer.port(),
                      SW::CommDevice_RGA);
    // The peer speaks first: its "Name: " prompt starts the login, and it can only be sent once
    // the connection stands.
    QVERIFY(QTest::qWaitFor([&peer] { return peer.connected(); }, 5000));
    peer.send("Name: ");
    QTRY_VERIFY_WITH_TIMEOUT(proxy->isRgaConnected(), 10000);
    // The notice comes one event-loop turn after the connection, at most once.
    QTest::qWait(500);
    const QString expected = QStringLiteral(
                                 "Update Notification: Please update the software to work with this RGA "
                                 "(firmware version %1).")
                                 .arg(QString::fromLatin1(version));
    // The filter leaves out other boxes that may appear. Comparing whole lists then checks the
    // wording and the number together: one notice for 2.00, none for 1.99.
    QCOMPARE(titles.filter(QStringLiteral("Update Notification")), notified ? QStringList({expected}) : QStringList());
    proxy->disconnectDevice();
}

// A series V00 RGA's emission current is stored under its serial number
// when it is on.
void TestMainWindowState::emissionCurrentKeptPerSerial()
{
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    // A port of 0 would mean that the server is not listening.
    QVERIFY(simulator.port() != 0);
    DeviceProxy *proxy = m_window->deviceProxy();
    // The spy is new on every call and is set up before connecting, so the second session cannot
    // be taken as ready because of the first one's status.
    const auto connectToSimulator = [&] {
        QSignalSpy status(proxy, &DeviceManager::rgaFullStatusReady);
        proxy->connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                          QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                          QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
        return QTest::qWaitFor([&status] { return !status.isEmpty(); }, 20000);
    };
    const auto disconnectFromSimulator = [&] {
        proxy->disconnectDevice();
        return QTest::qWaitFor([proxy] { return !proxy->isRgaConnected(); }, 10000);
    };
    // Built from the simulator's own identity with the same function that reads serial numbers
    // elsewhere, so the key follows if that identity changes.
    const QString key = QStringLiteral("SN%1/EmissionCurrent")
                            .arg(rgaSerialFromId(QString::fromLatin1(sim::echolite::defaultRgaId)));
    RegistryManager *registry = m_window->registryManager();

    // Echolite starts every session with its filament on: the current it
    // reports is stored under its serial number and used to switch it on.
    QVERIFY(connectToSimulator());
    const double reported = proxy->electronEmissionCurrent();
    // Without this the next check could pass for nothing, as a missing registry value also reads
    // as 0.
    QVERIFY(reported > 0);
    // The stored value is rounded to two decimals, so a reported 1.004 is kept as 1.0, while the
    // proxy holds the reported value unrounded.
    QCOMPARE(registry->value(key).toDouble(), std::round(reported * 100.0) / 100.0);
    QCOMPARE(proxy->filamentOnEmissionCurrent(), reported);
    QVERIFY(disconnectFromSimulator());

    // A changed stored value is replaced by what the RGA reports next time.
    registry->setValue(key, 0.25);
    // Stored value and proxy are both moved away from the reported current, so the checks after
    // reconnecting can only pass if both are written again.
    proxy->setFilamentOnEmissionCurrent(0.25);
    QVERIFY(connectToSimulator());
    QCOMPARE(registry->value(key).toDouble(), std::round(reported * 100.0) / 100.0);
    QCOMPARE(proxy->filamentOnEmissionCurrent(), reported);
    QVERIFY(disconnectFromSimulator());
}

void TestMainWindowState::panelHideAndShow()
{
    MainWindowForm &ui = *m_window->form();
    DockManager *docks = m_window->dockManager();
    QVERIFY(docks && !docks->docks().isEmpty());
    BaseDock *dock = docks->docks().first();
    QTRY_VERIFY(dock->isVisible());
    const int sideBar = m_window->sideBar()->width();
    // Both widths are read while the panel is still shown. The window is 1200 wide, so with the
    // panel hidden the first dock should be about 1200 less the side bar; the 40 pixels allowed
    // leave room for separators and frames.
    const int width = m_window->width();

    m_window->showHideControlPanel();
    QVERIFY(ui.tabWidget->isHidden());
    QCOMPARE(ui.showHideButton->arrowType(), Qt::RightArrow);
    QCOMPARE(ui.showHideButton->toolTip(), QStringLiteral("Show panel"));
    QCOMPARE(ui.showHideButton->statusTip(), QStringLiteral("Show panel"));
    // The docks take everything but the side bar.
    QTRY_VERIFY2(qAbs(dock->width() - (width - sideBar)) < 40, qPrintable(QString::number(dock->width())));

    // Shown again: the stored panel width, never more than a third, and never
    // narrower than the panel's widest page needs.
    const QWidget *central = m_window->centralWidget();
    // The width the panel is expected to take. With 360 stored, a minimum of 300 gives 360 and the
    // dock about 1200 - 360 = 840; a minimum of 420 gives 420 and the dock about 780.
    const auto panelShown = [central](int stored) { return std::max(stored, central->minimumSizeHint().width()); };
    // Written after hiding, because hiding stores the present sizes and would overwrite it.
    m_window->registryManager()->setValue(QStringLiteral("MainWindow/CentralWidgetSize"), QSize(360, 700));
    // The button takes the same path as the direct calls to showHideControlPanel, so either can
    // undo the other.
    ui.showHideButton->click();
    QVERIFY(!ui.tabWidget->isHidden());
    QCOMPARE(ui.showHideButton->arrowType(), Qt::LeftArrow);
    QCOMPARE(ui.showHideButton->toolTip(), QStringLiteral("Hide panel"));
    QTRY_VERIFY2(qAbs(dock->width() - (width - panelShown(360))) < 40, qPrintable(QString::number(dock->width())));
    // Hiding stores the present sizes; a wide stored panel is held to a third.
    m_window->showHideControlPanel();
    m_window->registryManager()->setValue(QStringLiteral("MainWindow/CentralWidgetSize"), QSize(900, 700));
    m_window->showHideControlPanel();
    // A third of 1200 is 400, so the stored 900 is cut to 400 and the dock gets about 800, if the
    // panel's minimum is not wider. Taking 900 as it stands would leave the dock only about 300.
    QTRY_VERIFY2(qAbs(dock->width() - (width - panelShown(width / 3))) < 40, qPrintable(QString::number(dock->width())));
}

void TestMainWindowState::closeMaximizedKeepsGeometry()
{
    m_window->setGeometry(QRect(40, 50, 1000, 950));
    QTest::qWait(100);
    // Read back after a short wait instead of using the rectangle asked for: 950 is taller than
    // the 800 pixel screen, so the window may have been fitted to it.
    const QRect stored = m_window->geometry();
    QVERIFY(m_window->close());
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("MainWindow/Geometry")).toRect(), stored);
    QCOMPARE(settings.value(QStringLiteral("MainWindow/Maximized")).toBool(), false);

    // Shows the same window again after its close, so the second close has to write over the
    // values of the first.
    m_window->showMaximized();
    QTRY_VERIFY(m_window->isMaximized());
    QVERIFY(m_window->close());
    // This object was already in use before the second close; sync makes it take up what has been
    // written since.
    settings.sync();
    QCOMPARE(settings.value(QStringLiteral("MainWindow/Maximized")).toBool(), true);
    // The geometry is still the one from before maximizing, so the window has a normal size to go
    // back to.
    QCOMPARE(settings.value(QStringLiteral("MainWindow/Geometry")).toRect(), stored);
}

void TestMainWindowState::closingTellsWhenTheSettingsCannotBeWritten()
{
    // A folder where the settings file goes: the window says so, with the
    // system's reason, before it goes, instead of losing the settings in
    // silence.
    const QString store = QSettings().fileName();
    // A folder cannot be created where a file of that name exists, so the file goes first.
    QFile::remove(store);
    QVERIFY(QDir().mkpath(store));
    // Runs on every way out, failed checks included. A folder left behind would keep later
    // settings from being written.
    const auto restore = qScopeGuard([store] { QDir(store).removeRecursively(); });
    QStringList told;
    // The callback notes the text and then accepts the box, without which close() would go on
    // waiting for an answer.
    DialogAnswerer box(QStringLiteral("SettingsNotSavedBox"), [&told](QWidget *shown) {
        auto *message = static_cast<QMessageBox *>(shown);
        told << message->windowTitle() + QStringLiteral(": ") + message->text();
        message->accept();
    });
    // Close still succeeds: the message informs the user but does not keep the window open.
    QVERIFY(m_window->close());
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first(),
             QStringLiteral("Error: The settings of this session are not saved: the settings "
                            "file %1 was left as it was, because it is a folder.")
                 .arg(QDir::toNativeSeparators(store)));
}

// The main window keeps within its screen: offscreen, the test takes one
// where the window fits with its panel, not the platform's 800 x 600.
int main(int argc, char *argv[])
{
    // The screen has to be in place before QApplication starts the platform, which is why
    // QTEST_MAIN is not used. Being declared first, it is also released last, after the
    // application.
    const auto screen = useOffscreenScreen(QSize(1280, 800));
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication application(argc, argv);
    TestMainWindowState test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindowstate.moc"
