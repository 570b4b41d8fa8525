// Peak tuning through the main window on the simulator program: automatic
// tuning on 28 and 84 AMU runs, the peak-tune plot labels the instrument's
// results, and closing gives the run its steps back and switches the
// instrument's tuning off.
#include "common/EcholabWindow.h"
#include "common/EndToEndFixture.h"
#include "common/QuietMessages.h"
#include "docks/DockManager.h"
#include "docks/PeakTunePlotDock.h"
#include "foundation/Prompts.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/PeakTuneCfg.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "servicetools/AutoPeakTunePane.h"
#include "servicetools/PeakTunePane.h"
#include "servicetools/PeakTunePlot.h"

#include "PeakLabel.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// QtTest runs initTestCase first and cleanupTestCase last, so the single test finds a window
// already open on the simulator. That test follows one line from the user's steps through the
// tuning step put in their place, the run and its results, to the closed pane. Commands sent by
// the proxy and label texts from the plot are collected through signals on the way, and the checks
// read those lists.
class TestPeakTuning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void autoTuningRunAndClose();

private:
    // Can be null in cleanupTestCase, which QtTest also calls when initTestCase skipped or failed
    // before opening the window.
    MainWindow *window() const { return m_endToEnd.window(); }

    EndToEndFixture m_endToEnd;
    QtMessageHandler m_previous = nullptr;
};

void TestPeakTuning::initTestCase()
{
    // Installed before the simulator starts so that start-up messages are filtered too; the
    // returned handler is put back at the end.
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    // Settings stored by an earlier run would otherwise reach the new window, so they go before it
    // is opened.
    QSettings().clear();
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH));

    openEcholabWindow(m_endToEnd, QSize(1280, 900));
}

void TestPeakTuning::cleanupTestCase()
{
    // A failed check leaves the test function early, possibly with the scan still going, so the
    // run is stopped before the window closes.
    if (window()
        && window()->configurationManager()->runState() != ConfigurationManager::RunState::Idle) {
        window()->configurationManager()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(window()->configurationManager()->runState()
                                     == ConfigurationManager::RunState::Idle,
                                 30000);
    }
    m_endToEnd.closeWindow();
    Prompts::setConfirmationBox({});
    Prompts::setChoiceBox({});
    qInstallMessageHandler(m_previous);
}

void TestPeakTuning::autoTuningRunAndClose()
{
    MainWindowForm &ui = *window()->form();
    ConfigurationManager *manager = window()->configurationManager();
    DeviceProxy *proxy = window()->deviceProxy();
    auto *user = new MassRangeCfg(1, nullptr);
    user->setStartMass(1);
    user->setStopMass(12);
    QList<BaseCfg *> cfgs {user};
    manager->setCfgs(cfgs);
    // The manager holds its own steps, not these: the originals are deleted here and cfgs() is
    // read right afterwards.
    qDeleteAll(cfgs);
    // Kept as pointers, so the comparison at the end asks for the very same step objects, not for
    // equal ones.
    const QList<BaseCfg *> userCfgs = manager->cfgs();
    QByteArrayList sent;
    // Context of the connections. Being declared after sent, it is destroyed first, which ends the
    // recording while the list still exists.
    QObject watch;
    // Trimmed of line endings, so that contains() below can match a whole command.
    connect(proxy, &DeviceManager::sent, &watch,
            [&sent](const QByteArray &line) { sent << line.trimmed(); });

    ui.actionPeakTuning->setChecked(true);
    QTabWidget *tabs = ui.tabWidget;
    auto *pane = qobject_cast<PeakTunePane *>(tabs->widget(0));
    QVERIFY(pane);
    // Turns null when the pane is deleted, which is how the test later sees that closing really
    // removed it.
    QPointer<PeakTunePane> paneGuard = pane;
    AutoPeakTunePane *autoPane = pane->autoPane();
    QVERIFY(autoPane);
    const auto *step = qobject_cast<PeakTuneCfg *>(manager->cfgs().first());
    QCOMPARE(step->masses(), QList<int>({28, 84}));
    // The simulators wait per point by the scan rate.
    autoPane->findChild<QDoubleSpinBox *>(QStringLiteral("scanRateSpinBox"))->setValue(200.0);
    // Read from the manager's step, not from the spin box: the edit has to reach the step that
    // will be scanned.
    QCOMPARE(step->scanRate(), 200.0);
    // The value arrives some time after the pane opens, so events are processed until it is there,
    // and the run starts after that.
    QTRY_VERIFY_WITH_TIMEOUT(pane->initialRi() > -999.0, 20000);

    PeakTunePlotDock *dock = window()->dockManager()->peakTuneDock();
    QVERIFY(dock);
    QCOMPARE(dock->plotList().size(), 1);
    PeakTunePlot *plot = dock->plotList().first();
    // The label texts right after each set of results.
    QList<QStringList> shown;
    // Demands two labels in mass order. The prefix leaves further digits open: "Peak: 28.04"
    // passes and "Peak: 27.96" does not; likewise a width of 0.52 passes and 0.48 fails.
    const auto labelled = [](const QStringList &texts) {
        return texts.size() == 2 && texts.at(0).startsWith(QLatin1String("Peak: 28.0"))
            && texts.at(0).contains(QLatin1String("Width: 0.5"))
            && texts.at(1).startsWith(QLatin1String("Peak: 84.0"))
            && texts.at(1).contains(QLatin1String("Width: 0.5"));
    };
    const QString shots = qEnvironmentVariable("SERVICE_SHOTS");
    connect(plot->stepData, &SpectrumStepData::autoTuneResultsAvailable, &watch, [&, plot] {
        QStringList texts;
        for (const PeakLabel *label : plot->tuneLabels())
            texts << label->text();
        shown << texts;
        // A picture of the pane beside the plot with both labels.
        if (!shots.isEmpty() && labelled(texts)) {
            QDir().mkpath(shots);
            plot->replot();
            window()->grab().save(QDir(shots).filePath(QStringLiteral("peak-tuning-window.png")));
        }
    });
    // One matching set is enough, since early results may come before the peaks are tuned: of
    // three sets, the last alone may fit.
    const auto bothLabelled
        = [&shown, &labelled] { return std::any_of(shown.cbegin(), shown.cend(), labelled); };

    // Created before the run is triggered so that no cycle is missed.
    QSignalSpy cycles(manager, &ConfigurationManager::cycleEnded);
    ui.actionRun->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning(), 10000);
    QVERIFY(!pane->findChild<QPushButton *>(QStringLiteral("closeButton"))->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 2 && shown.size() >= 2 && bothLabelled(), 60000);
    // contains() on the list compares whole entries, so each command must have been sent exactly
    // in this form.
    QVERIFY(sent.contains("QMF:TUNE:TABLE (28, 84)"));
    QVERIFY(sent.contains("QMF:TUNE:AUTO:ENable 1"));
    QVERIFY(sent.contains("QMF:TUNE:RESULTS?"));

    ui.actionStopScan->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(manager->runState() == ConfigurationManager::RunState::Idle, 30000);
    // An idle manager is not enough: the proxy may still be working through the commands of the
    // stop.
    QTRY_VERIFY_WITH_TIMEOUT(proxy->pendingRgaCommandCount() <= 0 && !proxy->isStopping()
                                 && proxy->rgaMode() == 0,
                             20000);
    auto *closeButton = pane->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QTRY_VERIFY_WITH_TIMEOUT(closeButton->isEnabled(), 10000);
    // Emptied so that a switch-off command found below must come from closing the pane, not from
    // stopping the run.
    sent.clear();
    closeButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!paneGuard, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sent.contains("QMF:TUNE:AUTO:ENable 0"), 10000);
    QVERIFY(!ui.actionPeakTuning->isChecked());
    const int settings = window()->tabIndex(QStringLiteral("Scan Settings"));
    QVERIFY(tabs->isTabVisible(settings));
    QCOMPARE(tabs->currentIndex(), settings);
    QCOMPARE(manager->cfgs(), userCfgs);
}

QTEST_MAIN(TestPeakTuning)
#include "tst_peaktuning.moc"
