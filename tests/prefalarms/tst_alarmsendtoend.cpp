// The alarms end to end: the window built as the program builds it,
// connected to the simulator; a pressure-versus-time run of masses 18, 28
// and 44 with thresholds set by double-clicking the boxes, then a leak-test
// run with an audible reference. The sound outputs record what they would
// play. With VAPOMON_TEST_KEEP naming a folder, pictures of the window during
// both runs are written there.
#include "AlarmTestSupport.h"

#include "common/EndToEndFixture.h"
#include "common/MainWindowConnect.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RgaSideBar.h"
#include "mainwindow/SideBar.h"
#include "prefalarms/AlarmDialog.h"
#include "prefalarms/AnnunciatorPane.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
QPushButton *button(QWidget *parent, const char *name)
{
    return parent->findChild<QPushButton *>(QLatin1String(name));
}

QColor background(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

// Answers the alarm set-up dialog by typing into one of its fields.
void answerAlarmDialog(int field, const QString &text)
{
    Prompts::setDialogRunner([field, text](QDialog *dialog) {
        auto *alarm = qobject_cast<AlarmDialog *>(dialog);
        if (!alarm)
            return int(QDialog::Rejected);
        alarm->edit(field)->setText(text);
        alarm->on_okButton_clicked();
        return alarm->result();
    });
}

MultiMassCfg *stepOf(int mode, const QList<int> &masses)
{
    auto *cfg = new MultiMassCfg(mode, nullptr);
    for (int m : masses) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        gas->setScanRate(20.0);
        cfg->addGas(gas);
    }
    return cfg;
}

void keepPicture(QWidget *window, const QString &name)
{
    const QString keep = qEnvironmentVariable("VAPOMON_TEST_KEEP");
    if (!keep.isEmpty())
        window->grab().save(QDir(keep).filePath(name));
}
} // namespace

class TestAlarmsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pvstAndLeakTestRuns();
};

void TestAlarmsEndToEnd::pvstAndLeakTestRuns()
{
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH));
    // Both outputs outlive the window and its workers.
    RecordedSound sound;
    BeepLog beeps;

    openWindowOnEcholab(endToEnd);
    if (QTest::currentTestFailed())
        return;
    MainWindow *window = endToEnd.window();
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressDialog()->isRunning(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window->deviceProxy()->pendingRgaCommandCount() <= 0, 20000);
    QVERIFY(window->isAudibleAlarmEnabled());

    // Pressure versus time of 18, 28 and 44.
    ConfigurationManager *manager = window->configurationManager();
    MultiMassCfg *pvst = stepOf(3, {18, 28, 44});
    manager->setCfgs({pvst});
    delete pvst;
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(true);
    manager->schedule()->t_setNCycles(4);
    emit manager->cfgsUpdated();
    PlotDock *dock = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data())), 10000);
    auto *pane = qobject_cast<AnnunciatorPane *>(dock->lowerWidget());
    QVERIFY(pane);
    QCOMPARE(pane->boxes().size(), 3);
    dock->toggleAnnunciatorPanel(true);
    AnnunciatorBox *box28 = pane->boxes().at(1);
    AnnunciatorBox *box44 = pane->boxes().at(2);
    QCOMPARE(box28->mass(), 28);

    // 28 above a high threshold, 44 below a low-low one.
    answerAlarmDialog(1, QStringLiteral("1e-20"));
    QTest::mouseDClick(box28, Qt::LeftButton);
    answerAlarmDialog(3, QStringLiteral("1000"));
    QTest::mouseDClick(box44, Qt::LeftButton);
    Prompts::setDialogRunner({});
    QCOMPARE(box28->statusLabel()->text(), QStringLiteral("Alarm Not Available"));

    QPushButton *indicator = button(window->sideBar(), "alarm");
    QVERIFY(indicator);
    QSignalSpy runEnded(manager, &ConfigurationManager::runEnded);
    bool playedDuringRun = false;
    bool litDuringRun = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!window->isRunInProgress())
            return;
        playedDuringRun |= sound.log.isPlaying();
        litDuringRun |= indicator->property("alarmTriggered").toBool();
    });
    watch.start(20);
    manager->run();
    QVERIFY(window->alarmPlayer());
    // The run rebuilds the boxes: each is looked up afresh.
    auto boxOf = [&window](int mass) -> AnnunciatorBox * {
        auto *dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data());
        auto *pane = dock ? qobject_cast<AnnunciatorPane *>(dock->lowerWidget()) : nullptr;
        for (AnnunciatorBox *box : pane ? pane->boxes() : QList<AnnunciatorBox *>()) {
            if (box->mass() == mass)
                return box;
        }
        return nullptr;
    };
    auto stateOf
        = [&boxOf](int mass) { return boxOf(mass) ? boxOf(mass)->state() : AlarmState::NotSet; };
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(28), AlarmState::High, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(44), AlarmState::LowLow, 30000);
    QCOMPARE(background(boxOf(28)), QColor(255, 85, 0));
    QCOMPARE(background(boxOf(44)), QColor(16, 183, 255));
    QCOMPARE(stateOf(18), AlarmState::NotSet);
    QCOMPARE(background(boxOf(18)), QColor(Qt::white));
    QCOMPARE(boxOf(18)->statusLabel()->text(), QStringLiteral("Alarms not set"));
    QTRY_VERIFY_WITH_TIMEOUT(playedDuringRun && litDuringRun, 30000);
    keepPicture(window, QStringLiteral("alarms-pvst-run.png"));
    QTRY_COMPARE_WITH_TIMEOUT(runEnded.size(), 1, 60000);
    watch.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!sound.log.isPlaying(), 10000);
    QVERIFY(window->alarmPlayer());
    QCOMPARE(window->alarmPlayer()->alarmCount(), 0);

    // A leak test of mass 4 with an audible reference below any value.
    MultiMassCfg *leak = stepOf(4, {4});
    manager->setCfgs({leak});
    delete leak;
    emit manager->cfgsUpdated();
    LeakTestAlarmPane *leakPane = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data()))
            && (leakPane = qobject_cast<LeakTestAlarmPane *>(dock->lowerWidget())),
        10000);
    answerAlarmDialog(4, QStringLiteral("1e-30"));
    QTest::mouseDClick(leakPane, Qt::LeftButton);
    Prompts::setDialogRunner({});
    // Cycles a second apart, longer than a tone and its silence.
    manager->schedule()->t_setInterval(1);
    QSignalSpy cycles(manager, &ConfigurationManager::cycleEnded);
    manager->run();
    QTRY_COMPARE_WITH_TIMEOUT(runEnded.size(), 2, 60000);
    keepPicture(window, QStringLiteral("alarms-leak-run.png"));
    QVERIFY(cycles.size() >= 4);
    // One tone per cycle, a cycle apart; the last cycle's tone may still be
    // pending when the run's end clears it.
    QTRY_VERIFY_WITH_TIMEOUT(beeps.size() >= int(cycles.size()) - 1, 20000);
    QVERIFY(beeps.size() <= int(cycles.size()));
    for (int i = 1; i < beeps.size(); ++i)
        QVERIFY(beeps.at(i).at - beeps.at(i - 1).at >= 500);
    dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data());
    QVERIFY(dock);
    leakPane = qobject_cast<LeakTestAlarmPane *>(dock->lowerWidget());
    QVERIFY(leakPane);
    QCOMPARE(leakPane->alarmLabel()->text(), QStringLiteral("Alarms not set"));

    endToEnd.closeWindow();
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestAlarmsEndToEnd)
#include "tst_alarmsendtoend.moc"
