// An edited run end to end on Echolab through the main window: the analog
// step is typed into the run editor, applied, run from the side bar and
// stopped after two cycles; the data file, its records and the step's dock
// follow the edit. Under Xvfb, RUN_EDITOR_SHOTS=<folder> writes a picture
// of the window in the second cycle as run-editor-run.png.
#include "cfgeditors/ConfigurationAccordion.h"
#include "common/DialogAnswerer.h"
#include "common/QuietMessages.h"
#include "common/SimulatorProcess.h"
#include "connections/ConnectionManager.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RgaSideBar.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/RunHooks.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "statusio/StatusState.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolBox>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Types a value into a spin box as the user does: select all, then keys.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Enter);
}

} // namespace

class TestRunEditorEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void editedAnalogStepRuns();

private:
    std::unique_ptr<SimulatorProcess> m_echolab;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
    QtMessageHandler m_previous = nullptr;
};

void TestRunEditorEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    QSettings().clear();
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    m_echolab = std::make_unique<SimulatorProcess>(QStringLiteral(ECHOLAB_PATH));
    if (m_echolab->portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(m_echolab->ready(), m_echolab->output().constData());

    m_startUpDialogCloser = closeStartUpConnectDialog();
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    int argc = int(argv.size());
    m_window = std::make_unique<MainWindow>(argc, argv.data());
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isStartingUp(), 10000);

    RunHooks::setQuestionFunction([](QWidget *, RunHooks::Question &) { return true; });
    m_window->configurationManager()->setTimeScale(0.01);
    m_window->preferences()->rgaData.autoSave.enabled = false;
    FileHooks::setUnsavedQuestion([](QWidget *) { return FileHooks::UnsavedAnswer::Continue; });
    ConnectionManager *connections = m_window->connectionManager();
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    DeviceProxy *proxy = m_window->deviceProxy();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->rgaParams() && proxy->pendingRgaCommandCount() == 0
                                 && !m_window->progressDialog()->isRunning(),
                             30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->sideBar()->runPanel()->runState(), int(RgaSideBar::Ready),
                              10000);
}

void TestRunEditorEndToEnd::cleanupTestCase()
{
    if (m_window
        && m_window->configurationManager()->runState() != ConfigurationManager::RunState::Idle) {
        m_window->configurationManager()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->configurationManager()->runState()
                                     == ConfigurationManager::RunState::Idle,
                                 30000);
    }
    m_window.reset();
    RunHooks::setQuestionFunction({});
    FileHooks::setUnsavedQuestion({});
    qInstallMessageHandler(m_previous);
}

void TestRunEditorEndToEnd::editedAnalogStepRuns()
{
    ConfigurationManager *manager = m_window->configurationManager();
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(false);
    ConfigurationAccordion *accordion = m_window->configurationAccordion();
    QToolBox *items = accordion->toolBox();
    m_window->selectTab(QStringLiteral("Scan Settings"));
    accordion->setCurrentTabByTitle(QStringLiteral("1 - Analog"));
    QCOMPARE(items->currentIndex(), 0);
    QWidget *pane = items->widget(0);
    QVERIFY(pane->isEnabled());

    // Echolab is a model 320: the free scan rate.
    auto *rate = pane->findChild<QDoubleSpinBox *>(QStringLiteral("scanRateSpinBox"));
    QTRY_VERIFY_WITH_TIMEOUT(rate->isVisible(), 5000);
    typeInto(pane->findChild<QSpinBox *>(QStringLiteral("startMassBox")), QStringLiteral("10"));
    typeInto(pane->findChild<QSpinBox *>(QStringLiteral("stopMassBox")), QStringLiteral("40"));
    typeInto(pane->findChild<QSpinBox *>(QStringLiteral("pointPerAmuBox")), QStringLiteral("12"));
    typeInto(rate, QStringLiteral("10.00"));
    auto *step = qobject_cast<MassRangeCfg *>(manager->cfgs().at(0));
    QCOMPARE(step->startMass(), 10);
    QCOMPARE(step->stopMass(), 40);
    QCOMPARE(step->pointsPerAmu(), 12);
    QCOMPARE(step->scanRate(), 10.0);

    QSignalSpy updated(manager, &ConfigurationManager::cfgUpdated);
    pane->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    QVERIFY(updated.wait(5000));
    QCOMPARE(updated.first(), QVariantList({0, 1, 1}));

    QSignalSpy headers(m_window->fileManager(), &FileManager::dataHeaderWritten);
    QSignalSpy cycles(manager, &ConfigurationManager::cycleEnded);
    QSignalSpy ended(manager, &ConfigurationManager::runEnded);
    auto *runButton = m_window->sideBar()->findChild<QPushButton *>(QStringLiteral("run"));
    QVERIFY(runButton->isEnabled());
    runButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(cycles.size(), 1, 60000);

    // In the second cycle: the lone step keeps its mark and nothing is editable.
    QVERIFY(!items->itemIcon(0).isNull());
    for (int i = 0; i < items->count(); ++i)
        QVERIFY2(!items->widget(i)->isEnabled(), qPrintable(items->itemText(i)));
    const QString folder = qEnvironmentVariable("RUN_EDITOR_SHOTS");
    if (!folder.isEmpty()) {
        QTest::qWait(500);
        QVERIFY(m_window->grab().save(QDir(folder).filePath(QStringLiteral("run-editor-run.png"))));
    }

    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 2, 60000);
    m_window->sideBar()->findChild<QPushButton *>(QStringLiteral("stop"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->sideBar()->runPanel()->runState(), int(RgaSideBar::Ready),
                              10000);
    QTRY_VERIFY(items->widget(0)->isEnabled());
    QVERIFY(items->itemIcon(0).isNull());

    // The data file holds the edited step and records of 361 points.
    QCOMPARE(headers.size(), 1);
    const QString path = headers.first().first().toString();
    OpenedRun run;
    QCOMPARE(openRunFile(path, 0, run), int(DataFile_Ok));
    const RunFileHeader &header = run.header;
    const QJsonObject json = header.json.value(QStringLiteral("cfgs")).toArray().first().toObject();
    QCOMPARE(json.value(QStringLiteral("startMass")).toInt(), 10);
    QCOMPARE(json.value(QStringLiteral("stopMass")).toInt(), 40);
    QCOMPARE(json.value(QStringLiteral("pointsPerAmu")).toInt(), 12);
    QCOMPARE(json.value(QStringLiteral("scanRate")).toDouble(), 10.0);
    QVERIFY(header.index.recordCount >= 2);
    QCOMPARE(run.recordCount, header.index.recordCount);
    // A part: the scan's time, the point count and the points; a record: the
    // auxiliary readings, then the part.
    const qint64 valueSize = header.singlePrecision ? 4 : 8;
    const qint64 part = 8 + 4 + 361 * valueSize;
    QCOMPARE(header.index.partSizes, QList<qint64>({part}));
    QCOMPARE(header.index.firstRecordSize, 5 * valueSize + 4 + part);
    QCOMPARE(header.index.dataLength, header.index.recordCount * header.index.firstRecordSize);

    // The step's dock draws the last scan over the edited range.
    auto *dock = qobject_cast<PlotDock *>(m_window->dockManager()->docks().first().data());
    QVERIFY(dock);
    auto *plot = qobject_cast<AnalogPlot *>(dock->mainWidget());
    QVERIFY(plot);
    const PlotDataCurve *curve = plot->intensityCurve();
    QCOMPARE(int(curve->dataSize()), 361);
    QCOMPARE(curve->sample(0).x(), 10.0);
    QCOMPARE(curve->sample(360).x(), 40.0);
}

QTEST_MAIN(TestRunEditorEndToEnd)
#include "tst_runeditorendtoend.moc"
