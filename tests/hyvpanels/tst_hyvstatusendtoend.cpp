// The HYV tab end to end: the main window in HYV mode against the simulator
// program as an HYV analyzer (family 10). Components are switched from the
// tab's control buttons, the bake and heater settings and the system bake
// from the HYV menu; the test watches the wire, the LEDs and the message
// board. With SERVICE_SHOTS naming a folder, pictures of the tab in
// mid-transition and of a control dialog are kept there.
#include "HyvPaneAnswers.h"
#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "common/WiredHyv.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "hyv/HyvDevice.h"
#include "hyvpanels/HyvBakeCountDownDialog.h"
#include "hyvpanels/HyvStatusPane.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/DeviceProxy.h"
#include "simulator/RgaSimulator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Answers a settings dialog once every value has been read: sets the spin
// box and presses OK. A dialog still reading after 30 s is cancelled, so
// that the test fails instead of waiting for ever.
std::unique_ptr<DialogAnswerer> setAndAccept(const QString &dialogName, const QString &boxName,
                                             int value)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return std::make_unique<DialogAnswerer>(
        dialogName,
        [boxName, value, clock](QWidget *dialog) {
            QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            if (!ok->isEnabled()) {
                if (clock->elapsed() > 30000)
                    static_cast<QDialog *>(dialog)->reject();
                return;
            }
            dialog->findChild<QSpinBox *>(boxName)->setValue(value);
            ok->click();
        },
        true);
}

} // namespace

class TestHyvStatusEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void componentsAndBake();
};

void TestHyvStatusEndToEnd::componentsAndBake()
{
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH), QStringLiteral("--hyv"));

    QApplication::setStyle(QStringLiteral("fusion"));
    QVERIFY(endToEnd.openWindow(QSize(1280, 900), {"-y"}, EndToEndFixture::FiltersAppEvents));
    MainWindow *window = endToEnd.window();
    HyvStatusPane *pane = window->hyvStatusPane();
    QVERIFY(pane);
    QVERIFY(!pane->isEnabled());
    const auto button = [pane](const char *name) {
        return pane->findChild<QPushButton *>(QLatin1String(name));
    };
    const auto text = [&button](const char *name) { return button(name)->text(); };
    auto *board = pane->findChild<QTextEdit *>(QStringLiteral("msgBoard"));
    const auto boardHas = [board](const QString &message) {
        const QStringList lines = board->toPlainText().split(QLatin1Char('\n'));
        return std::any_of(lines.begin(), lines.end(),
                           [&message](const QString &line) { return messageOf(line) == message; });
    };

    auto *record = new ConnectionTarget(SW::CommDevice_HYV);
    record->type = ConnectionTarget::TcpIp;
    record->target = QStringLiteral("127.0.0.1");
    record->userName = QString::fromLatin1(sim::echolab::hyvLoginName);
    record->password = QString::fromLatin1(sim::echolab::hyvLoginPassword());
    ConnectionManager *connections = window->connectionManager();
    connections->addConnection(record);
    QSignalSpy fullStatus(window->deviceProxy(), &DeviceManager::hyvFullStatusReady);
    QVERIFY(connections->connectTarget(record));
    QTRY_VERIFY_WITH_TIMEOUT(connections->isHyvConnected(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(fullStatus.size() > 0, 30000);
    QCOMPARE(text("sysModeState"), QStringLiteral("(Ready)"));
    QVERIFY(pane->isEnabled());
    QCOMPARE(text("bypassPumpState"), QStringLiteral("(Off)"));
    QCOMPARE(text("turboPumpState"), QStringLiteral("(On)"));

    DeviceProxy *proxy = window->deviceProxy();
    // The analyzer's lines only: the proxy also relays the embedded RGA's,
    // and once the bake has switched the RGA off and on again, its driver
    // sends its start-up settings (the link's idle time-out among them)
    // whenever the RGA is back, on a loaded machine while a later dialog's
    // setting is awaited.
    auto *analyzer = proxy->findChild<HyvDevice *>();
    QVERIFY(analyzer);
    QByteArrayList wire;
    connect(analyzer, &HyvDevice::sent, this,
            [&wire](const QByteArray &line) { wire << line.trimmed(); });
    Asked asked;

    // The bypass valve against the stopped bypass pump: the analyzer's
    // warning, shown for about 6 s.
    Prompts::setDialogRunner(answer(asked, QStringLiteral("open")));
    wire.clear();
    button("bypassValveCtrl")->click();
    QTRY_VERIFY_WITH_TIMEOUT(wire.contains("ZCBV 1"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(boardHas(QStringLiteral("Warning: 30 (Bypass pump OFF).")), 10000);
    QElapsedTimer shown;
    shown.start();
    QCOMPARE(text("sysWarningState"), QStringLiteral("(Bypass pump OFF)"));
    QCOMPARE(pane->animation(HyvStatusPane::WarningAnimation)->state(), QMovie::Running);
    QTRY_COMPARE_WITH_TIMEOUT(text("sysWarningState"), QString(), 20000);
    QVERIFY2(shown.elapsed() >= 4500, qPrintable(QString::number(shown.elapsed())));
    QCOMPARE(pane->animation(HyvStatusPane::WarningAnimation)->state(), QMovie::NotRunning);

    // The bypass pump on: animated while it turns on, then on.
    QSignalSpy animated(pane->animation(HyvStatusPane::BpAnimation), &QMovie::started);
    bool pictured = false;
    connect(pane->animation(HyvStatusPane::BpAnimation), &QMovie::frameChanged, this,
            [&] {
                if (!pictured && text("bypassPumpState") == QLatin1String("(Turning on)")) {
                    pictured = true;
                    keepShot(pane, QStringLiteral("hyv-status-tab-transition"));
                }
            });
    Prompts::setDialogRunner(answer(asked, QStringLiteral("on")));
    wire.clear();
    button("bypassPumpCtrl")->click();
    QTRY_VERIFY_WITH_TIMEOUT(wire.contains("ZCBP 1"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(text("bypassPumpState") == QLatin1String("(On)")
                                 && boardHas(QStringLiteral("Bypass pump is on.")),
                             10000);
    QVERIFY(animated.size() > 0);
    QVERIFY(pictured);

    // The turbo pump to idle: the analyzer goes to manual control.
    Prompts::setDialogRunner(answer(asked, QStringLiteral("idle"), -1, true));
    wire.clear();
    button("turboPumpCtrl")->click();
    QCOMPARE(asked.title, QStringLiteral("Turbo Pump"));
    QTRY_VERIFY_WITH_TIMEOUT(wire.contains("ZCTP 2"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(boardHas(QStringLiteral("System mode: Manual control.")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(text("turboPumpState"), QStringLiteral("(Idle)"), 30000);

    // Bake time 3 hours from the HYV menu: only that is sent.
    {
        const auto answerer
            = setAndAccept(QStringLiteral("HyvBakeSettingsDialog"), QStringLiteral("bakeTimeSpinBox"), 3);
        wire.clear();
        window->form()->actionBakeSettings->trigger();
        QCOMPARE(settledSets(*proxy, wire, 1), QByteArrayList({"ZPBT 3"}));
    }

    // System bake on from the HYV menu: one count-down window, the sample
    // heaters held; off again closes the window.
    DialogAnswerer confirm(
        QStringLiteral("HyvCommandQuestion"),
        [](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click(); });
    window->form()->actionBakeHyv->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(text("sysModeState"), QStringLiteral("(System bake)"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(pane->bakeCountDown() && pane->bakeCountDown()->isVisible(), 10000);
    QPointer<HyvBakeCountDownDialog> countDown = pane->bakeCountDown();
    QVERIFY(!button("sampleHeaterCtrl")->isEnabled());
    QSignalSpy modes(proxy, &DeviceManager::hyvSystemModeAvail);
    window->form()->actionRefreshHyvStatus->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(modes.size() > 0, 10000);
    QCOMPARE(pane->bakeCountDown(), countDown.data());
    int windows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows += qobject_cast<HyvBakeCountDownDialog *>(widget) != nullptr;
    QCOMPARE(windows, 1);

    window->form()->actionBakeHyv->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->hyvSystemMode() != 12, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(countDown.isNull(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(button("sampleHeaterCtrl")->isEnabled(), 10000);

    // The sample line at 60 degrees from the HYV menu: only that is sent.
    {
        const auto answerer = setAndAccept(QStringLiteral("HyvHeaterSettingsDialog"),
                                           QStringLiteral("sampleLineSpinBox"), 60);
        wire.clear();
        window->form()->actionSampleHeaterSettings->trigger();
        QCOMPARE(settledSets(*proxy, wire, 1), QByteArrayList({"ZPTH 2, 60"}));
    }

    // The sample heaters on from the tab.
    Prompts::setDialogRunner(answer(asked, QStringLiteral("on")));
    wire.clear();
    button("sampleHeaterCtrl")->click();
    QTRY_VERIFY_WITH_TIMEOUT(wire.contains("ZCHT 2"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(boardHas(QStringLiteral("Sample heater is on.")), 10000);

    connections->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!connections->isHyvConnected(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!pane->isEnabled(), 10000);
    endToEnd.closeWindow();
    Prompts::setDialogRunner({});
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestHyvStatusEndToEnd)
#include "tst_hyvstatusendtoend.moc"
