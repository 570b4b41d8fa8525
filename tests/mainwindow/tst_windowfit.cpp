// The main window on a laptop's screen as the user works in it: connected to
// a simulator (on a thread, loopback, free port), a run started and stopped
// with the side bar's buttons and peak tuning leave the control panel and
// the window at their widths; in both modes the window's least size fits a
// 1366 x 768 screen with a task bar, and with manual peak tuning the window
// stays on such a screen, its groups scrolling; a window too short for the
// side bar shows that the bar scrolls, and one only a little short keeps
// every side bar button in view, the logo giving way; docks that ask for more
// room than the screen has leave the window inside the screen; manual peak
// tuning shows its groups whole where the screen has room.
//
// Offscreen, the test makes its screen 1280 x 800 and, beside it, the room a
// laptop's screen leaves a framed window; under a window manager it takes
// the screens it finds.
#include "ConnectedWindow.h"

#include "common/MainWindowConnect.h"
#include "common/MainWindowMaker.h"
#include "common/OffscreenScreen.h"
#include "common/WindowsOnScreen.h"
#include "docks/TerminalDock.h"
#include "gaslibrary/MassLibDock.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProgramStyle.h"
#include "mainwindow/RgaSideBar.h"
#include "mainwindow/SideBar.h"
#include "servicetools/ManualPeakTunePane.h"
#include "servicetools/PeakTunePane.h"
#include "uds/UdsDock.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// A laptop's screen less a task bar of 40 pixels.
const QSize kLaptopArea(1366, 728);
// What a desktop adds around a window (title bar and borders) where the
// platform draws no frame.
constexpr int kAssumedFrame = 28;
// Offscreen, the laptop's screen beside the first: the room its work area
// leaves a window under a desktop's frame.
const QRect kLaptopScreen(1280, 0, kLaptopArea.width(), kLaptopArea.height() - kAssumedFrame);

QSize frameAround(const QWidget *window)
{
    const QSize drawn = window->frameGeometry().size() - window->size();
    return QSize(drawn.width() > 0 ? drawn.width() : 0,
                 drawn.height() > 0 ? drawn.height() : kAssumedFrame);
}

// The window as the program shows it: the application's events filtered by
// it, its style sheet set.
void dressAsProgram(MainWindow *window)
{
    qApp->installEventFilter(window);
    window->setStyleSheet(programStyleSheet());
}

// Shows the window as the program does, logged in to the simulator (the
// HYV analyzer's in HYV mode) and placed on its screen; false when the
// start-up or the login did not end.
bool connectAndPlace(ConnectedWindow &connected, bool hyv = false)
{
    MainWindow *window = connected.window.get();
    dressAsProgram(window);
    if (!connected.started()
        || !(hyv ? connected.connectHyvSimulator() : connected.connectSimulator()))
        return false;
    WindowsOnScreen::waitUntilPlaced(window);
    return true;
}

// The pane's peak tuning sub-pane, once the user chose manual tuning.
ManualPeakTunePane *chooseManualTuning(MainWindow *window)
{
    window->form()->actionPeakTuning->trigger();
    auto *tuning = qobject_cast<PeakTunePane *>(window->form()->tabWidget->widget(0));
    auto *manual = tuning
        ? tuning->findChild<QRadioButton *>(QStringLiteral("manualTuneRadioButton"))
        : nullptr;
    if (!manual)
        return nullptr;
    manual->click();
    const auto shown = [tuning] {
        const auto *pane = tuning->findChild<ManualPeakTunePane *>();
        return pane && pane->isVisible();
    };
    return QTest::qWaitFor(shown, 10000) ? tuning->findChild<ManualPeakTunePane *>() : nullptr;
}

// Rows for a test run in both modes of the program.
void addModeRows()
{
    QTest::addColumn<bool>("hyv");
    QTest::newRow("rga") << false;
    QTest::newRow("hyv") << true;
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runKeepsTheWidths();
    void leastSizeFitsALaptop_data();
    void leastSizeFitsALaptop();
    void manualTuningFitsALaptop();
    void shortWindowShowsTheSideBarScrolls();
    void sideBarButtonsBeforeTheLogo_data();
    void sideBarButtonsBeforeTheLogo();
    void docksKeepTheWindowOnScreen_data();
    void docksKeepTheWindowOnScreen();
    void manualTuningWholeWhereTheScreenHasRoom();
};

// Connected, with the signals dock open beside the plot, the user presses
// Run, watches scans arrive, presses Stop, then runs and closes peak tuning:
// nothing shown on the way (the run's file in the status tab, the running
// step's mark, the tuning pane) widens the panel or the window.
void TestWindowFit::runKeepsTheWidths()
{
    ConnectedWindow connected;
    MainWindow *window = connected.window.get();
    dressAsProgram(window);
    QVERIFY(connected.started());
    QVERIFY(connected.connectSimulator());
    MainWindowForm &ui = *window->form();
    ConfigurationManager *manager = window->configurationManager();
    // A short step, each cycle right after the other.
    auto *analog = new MassRangeCfg(ScanMode_Analog, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(12);
    analog->setPointsPerAmu(10);
    analog->setScanRate(100.0);
    const QList<BaseCfg *> steps {analog};
    manager->setCfgs(steps);
    qDeleteAll(steps);
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(false);
    Q_EMIT manager->cfgsUpdated();
    Q_EMIT manager->scheduleUpdated();
    ui.actionSetupUds->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->udsDock() && window->udsDock()->isVisible(), 10000);
    WindowsOnScreen::waitUntilPlaced(window);

    QTabWidget *panel = ui.tabWidget;
    WindowsOnScreen::KeptWidths widths(window, panel);
    const auto look = [&widths](const char *when) { widths.look(QLatin1String(when)); };

    // Stop, and the instrument done with what the stop sent.
    const auto stopRun = [&] {
        QPushButton *stop = namedButton(window->sideBar(), "stop");
        if (!QTest::qWaitFor([stop] { return stop->isEnabled(); }, 10000))
            return false;
        stop->click();
        DeviceProxy *proxy = window->deviceProxy();
        return connected.waitForIdle()
            && QTest::qWaitFor(
                   [proxy] { return proxy->pendingRgaCommandCount() <= 0 && !proxy->isStopping(); },
                   20000);
    };

    QSignalSpy cycles(manager, &ConfigurationManager::cycleEnded);
    namedButton(window->sideBar(), "run")->click();
    QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 2, 60000);
    look("run");
    QVERIFY(stopRun());
    look("stopped");

    ui.actionPeakTuning->trigger();
    QPointer<PeakTunePane> tuning = qobject_cast<PeakTunePane *>(panel->widget(0));
    QVERIFY(tuning);
    QTRY_VERIFY_WITH_TIMEOUT(tuning->initialRi() > -999.0, 20000);
    if (auto *rate = tuning->findChild<QDoubleSpinBox *>(QStringLiteral("scanRateSpinBox")))
        rate->setValue(200.0);
    cycles.clear();
    namedButton(window->sideBar(), "run")->click();
    QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 1, 120000);
    look("peak tuning");
    QVERIFY(stopRun());
    // Closed from the menu, as it was opened.
    ui.actionPeakTuning->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!tuning, 10000);
    look("peak tuning closed");
    QVERIFY2(widths.kept(), qPrintable(widths.findings()));
}

void TestWindowFit::leastSizeFitsALaptop_data()
{
    addModeRows();
}

// Connected, with every row of the HYV tab shown, the window can be made as
// small as a laptop's screen leaves it: the tab scrolls instead, and the
// window keeps its height.
void TestWindowFit::leastSizeFitsALaptop()
{
    QFETCH(bool, hyv);
    ConnectedWindow connected(hyv);
    MainWindow *window = connected.window.get();
    QVERIFY(connectAndPlace(connected, hyv));
    const int height = window->frameGeometry().height();
    const QSize least = window->minimumSizeHint() + frameAround(window);
    QVERIFY2(least.width() <= kLaptopArea.width() && least.height() <= kLaptopArea.height(),
             qPrintable(QStringLiteral("the window needs %1 x %2 px with its frame")
                            .arg(least.width())
                            .arg(least.height())));
    QCOMPARE(window->frameGeometry().height(), height);
}

// Connected, on a laptop's screen with a task bar, where the user gave the
// window the whole of the screen's free area, manual peak tuning keeps the
// window there at its size: the groups scroll where the panel is shorter
// than they are (in a taller font), each of them in reach, and the pane's
// own controls above and below them show whole. The groups ask for their
// whole height as the window's least, which the window gives up on a screen
// too short for it: measured by that least, the window seemed too tall.
void TestWindowFit::manualTuningFitsALaptop()
{
    const QScreen *laptop = QGuiApplication::screenAt(kLaptopScreen.center());
    // Under a window manager, the screen the desktop has.
    if (!laptop && QGuiApplication::platformName() != QLatin1String("offscreen"))
        laptop = QGuiApplication::primaryScreen();
    QVERIFY2(laptop, "the offscreen platform's laptop screen is missing");
    const QRect area = laptop->availableGeometry();
    ConnectedWindow connected;
    MainWindow *window = connected.window.get();
    QVERIFY(connectAndPlace(connected));
    const QRect filled = area.marginsRemoved(window->windowHandle()->frameMargins());
    window->setGeometry(filled);
    QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), filled, 10000);

    ManualPeakTunePane *manual = chooseManualTuning(window);
    QVERIFY(manual);
    WindowsOnScreen::settleLayouts();
    QTRY_VERIFY2_WITH_TIMEOUT(WindowsOnScreen::frameOutsideScreen(window).isEmpty(),
                              qPrintable(WindowsOnScreen::frameOutsideScreen(window)), 10000);
    QCOMPARE(window->geometry(), filled);

    auto *groups = manual->findChild<QScrollArea *>(QStringLiteral("groupsScrollArea"));
    QVERIFY(groups);
    QStringList findings;
    for (const char *name : {"lowMassGroup", "highMassGroup", "scanSettingsGroup"}) {
        auto *group = manual->findChild<QWidget *>(QLatin1String(name));
        QVERIFY(group);
        groups->ensureWidgetVisible(group, 0, 0);
        const QRect shown(group->mapTo(groups->viewport(), QPoint(0, 0)), group->size());
        if (!groups->viewport()->rect().contains(shown))
            findings << QStringLiteral("%1 out of reach").arg(QLatin1String(name));
    }
    auto *pane = qobject_cast<QWidget *>(manual->parent());
    QVERIFY(pane);
    const QList<QWidget *> controls = pane->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const bool own
            = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLabel *>(control);
        if (!own || !control->isVisible() || manual->isAncestorOf(control))
            continue;
        if (CutTexts::shownPart(control).size() != control->size()
            || control->height() < control->minimumSizeHint().height())
            findings << QStringLiteral("%1 squeezed to %2 of %3 px, %4 in view")
                            .arg(CutTexts::nameOf(control))
                            .arg(control->height())
                            .arg(control->minimumSizeHint().height())
                            .arg(CutTexts::shownPart(control).height());
    }
    findings += CutTexts::find(window->form()->tabWidget);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QStringLiteral("; "))));
}

// Shorter than the side bar's column, the window shows a scroll bar beside
// it, which leaves the run panel's buttons whole.
void TestWindowFit::shortWindowShowsTheSideBarScrolls()
{
    std::unique_ptr<DialogAnswerer> closer = closeStartUpConnectDialog();
    std::unique_ptr<MainWindow> window = makeMainWindow({"-g", "@Rect(900 500 1200 700)"});
    dropLocalSimulatorRecord(window.get());
    dressAsProgram(window.get());
    window->show();
    WindowsOnScreen::waitUntilPlaced(window.get());
    window->resize(window->width(), std::min(window->height(), 400));
    WindowsOnScreen::settleLayouts();
    auto *scroll = window->sideBar()->findChild<QScrollArea *>(QStringLiteral("sideBarScroll"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    QVERIFY2(bar->width() >= 4,
             qPrintable(QStringLiteral("the bar is %1 px wide").arg(bar->width())));
    QVERIFY(bar->maximum() > 0);
    const auto *runPanel = window->sideBar()->findChild<RgaSideBar *>();
    QVERIFY(runPanel);
    const QRect shown = QRect(runPanel->mapTo(scroll->viewport(), QPoint(0, 0)), runPanel->size());
    QVERIFY(shown.left() >= 0 && shown.right() < scroll->viewport()->width());
    window.reset();
}

void TestWindowFit::sideBarButtonsBeforeTheLogo_data()
{
    addModeRows();
}

// Connected, the window made shorter step by step from taller than the whole
// side bar: while its buttons fit, the bar shows each of them whole without
// a scroll bar, the logo growing smaller and then going; only when the
// buttons alone are taller than the bar does it scroll, and then each of
// them can be scrolled into view.
void TestWindowFit::sideBarButtonsBeforeTheLogo()
{
    QFETCH(bool, hyv);
    ConnectedWindow connected(hyv);
    MainWindow *window = connected.window.get();
    QVERIFY(connectAndPlace(connected, hyv));
    auto *scroll = window->sideBar()->findChild<QScrollArea *>(QStringLiteral("sideBarScroll"));
    QVERIFY(scroll);
    QWidget *column = scroll->widget();
    QWidget *viewport = scroll->viewport();
    auto *logo = column->findChild<QLabel *>(QStringLiteral("kvbLogo"));
    QVERIFY(logo);
    const QList<QAbstractButton *> buttons = column->findChildren<QAbstractButton *>();
    QVERIFY(buttons.size() >= 6);
    const auto inView = [viewport](const QWidget *widget) {
        return viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
    };

    QStringList findings;
    int last = -1;
    for (int height = column->sizeHint().height() + 40;; height -= 9) {
        window->resize(window->width(), window->height() + height - viewport->height());
        WindowsOnScreen::settleLayouts();
        const int shown = viewport->height();
        // Held at the screen's height at first, at the window's least at last.
        if (shown < 120 || (shown == last && height < shown))
            break;
        if (shown == last)
            continue;
        last = shown;
        scroll->verticalScrollBar()->setValue(0);
        QStringList cut;
        for (QAbstractButton *button : buttons) {
            if (button->isVisibleTo(column) && !inView(button))
                cut << button->objectName();
        }
        const bool scrolls = scroll->verticalScrollBar()->isVisible();
        const bool logoShown = logo->isVisibleTo(column);
        if (!cut.isEmpty() && logoShown)
            findings << QStringLiteral("%1 px: %2 cut below a logo of %3 px")
                            .arg(shown)
                            .arg(cut.join(QLatin1Char(',')))
                            .arg(logo->height());
        if (!cut.isEmpty() && !scrolls)
            findings << QStringLiteral("%1 px: %2 cut, no scroll bar").arg(shown).arg(cut.join(QLatin1Char(',')));
        if (logoShown && (scrolls || !inView(logo)))
            findings << QStringLiteral("%1 px: the logo takes room the buttons need").arg(shown);
        for (QAbstractButton *button : buttons) {
            if (!button->isVisibleTo(column) || inView(button))
                continue;
            scroll->ensureWidgetVisible(button, 0, 0);
            if (!inView(button))
                findings << QStringLiteral("%1 px: %2 out of reach").arg(shown).arg(button->objectName());
        }
        if (shown >= column->sizeHint().height()
            && (scrolls || !logoShown || logo->height() < logo->pixmap().height() || !cut.isEmpty()))
            findings << QStringLiteral("%1 px: the whole column does not show with room for it")
                            .arg(shown);
    }
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QStringLiteral("; "))));
}

void TestWindowFit::docksKeepTheWindowOnScreen_data()
{
    addModeRows();
}

// Connected, the user opens the gas library, the terminal (below the other
// docks) and the signals dock, and then a dock's content asks for more
// height than the screen has (as larger fonts or a long gas name do): the
// window stays inside the screen's free area, its docks squeezed, instead of
// growing past its bottom.
void TestWindowFit::docksKeepTheWindowOnScreen()
{
    QFETCH(bool, hyv);
    ConnectedWindow connected(hyv);
    MainWindow *window = connected.window.get();
    QVERIFY(connectAndPlace(connected, hyv));
    const QRect area = window->screen()->availableGeometry();
    const auto where = [window, &area] {
        const QRect frame = window->frameGeometry();
        return QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(area.width())
            .arg(area.height());
    };
    QVERIFY2(area.contains(window->frameGeometry()), qPrintable(where()));
    MainWindowForm &ui = *window->form();
    ui.actionMassLib->trigger();
    ui.actionTerminal->trigger();
    ui.actionSetupUds->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->massLibDock() && window->massLibDock()->isVisible()
                                 && window->terminalDock() && window->terminalDock()->isVisible()
                                 && window->udsDock() && window->udsDock()->isVisible(),
                             10000);
    WindowsOnScreen::settleLayouts();
    QVERIFY2(area.contains(window->frameGeometry()), qPrintable(where()));
    window->terminalDock()->widget()->setMinimumHeight(area.height());
    QTRY_VERIFY_WITH_TIMEOUT(window->terminalDock()->minimumSizeHint().height() >= area.height(),
                             10000);
    WindowsOnScreen::settleLayouts();
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window->frameGeometry()), qPrintable(where()), 10000);
}

// Connected, in a window shorter than manual peak tuning needs (as an
// earlier session left it) on a screen with room for the tuning, manual
// tuning shows its groups whole: the window grows within the screen. Its
// "Scan Settings" were scrolled out of view. The groups show whole once the
// scroll area has laid them out without its bar, which takes a few turns of
// the event loop after the bar's range is gone.
void TestWindowFit::manualTuningWholeWhereTheScreenHasRoom()
{
    ConnectedWindow connected;
    MainWindow *window = connected.window.get();
    QVERIFY(connectAndPlace(connected));
    const QRect area = window->screen()->availableGeometry();
    window->resize(window->width(), 480);
    QTRY_COMPARE_WITH_TIMEOUT(window->height(), 480, 10000);
    ManualPeakTunePane *manual = chooseManualTuning(window);
    QVERIFY(manual);
    const auto *groups = manual->findChild<QScrollArea *>(QStringLiteral("groupsScrollArea"));
    QVERIFY(groups);
    const auto *scanSettings = manual->findChild<QWidget *>(QStringLiteral("scanSettingsGroup"));
    QVERIFY(scanSettings);
    const auto shown = [groups, scanSettings] {
        return QRect(scanSettings->mapTo(groups->viewport(), QPoint(0, 0)), scanSettings->size());
    };
    const auto whole = [&] {
        return groups->verticalScrollBar()->maximum() == 0
            && groups->viewport()->rect().contains(shown());
    };
    const auto where = [&] {
        const QRect group = shown();
        return QStringLiteral("\"Scan Settings\" at %1,%2 %3x%4 in a view of %5x%6, scrolled %7")
            .arg(group.x())
            .arg(group.y())
            .arg(group.width())
            .arg(group.height())
            .arg(groups->viewport()->width())
            .arg(groups->viewport()->height())
            .arg(groups->verticalScrollBar()->maximum());
    };
    QTRY_VERIFY2_WITH_TIMEOUT(whole(), qPrintable(where()), 10000);
    QVERIFY2(area.contains(window->frameGeometry()),
             qPrintable(WindowsOnScreen::frameOutsideScreen(window)));
}

int main(int argc, char *argv[])
{
    const auto screens = useOffscreenScreens({QRect(0, 0, 1280, 800), kLaptopScreen});
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfit.moc"
