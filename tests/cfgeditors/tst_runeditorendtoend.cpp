// An edited run end to end on Echolab through the main window: the analog
// step is typed into the run editor, applied, run from the side bar and
// stopped after two cycles; the data file, its records and the step's dock
// follow the edit. Then a run of a Pressure vs Time, a Leak Test and a
// Hardware Control step, made only through the run editor, runs once from
// the Scan menu. Under Xvfb, RUN_EDITOR_SHOTS=<folder> writes a picture
// of the window in the second cycle as run-editor-run.png, and of the gas
// table and the Single Mass Settings dialog.
#include "cfgeditors/ConfigurationAccordion.h"
#include "cfgeditors/ConfigurationPane.h"
#include "cfgeditors/ControlCfgUi.h"
#include "cfgeditors/LeakTestGui.h"
#include "cfgeditors/PvstCfgUi.h"
#include "cfgeditors/SingleMassCfgDialog.h"
#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "instrument/RgaDevice.h"
#include "instrument/RgaParams.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/RgaSideBar.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/Schedule.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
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

// The pane of a step once its editor is of the given type.
template<typename Editor> ConfigurationPane *paneWith(QToolBox *items, int index)
{
    ConfigurationPane *pane = nullptr;
    const auto found = [&] {
        pane = qobject_cast<ConfigurationPane *>(items->widget(index));
        return pane && qobject_cast<Editor *>(pane->editor());
    };
    if (!QTest::qWaitFor(found, 10000))
        return nullptr;
    return pane;
}

// Changes a step's mode in its pane and waits for the manager to announce it,
// as a user's next input would.
void chooseMode(ConfigurationManager *manager, ConfigurationPane *pane, int mode)
{
    QSignalSpy updated(manager, &ConfigurationManager::cfgUpdated);
    pane->findChild<QComboBox *>(QStringLiteral("scanModeCbox"))->setCurrentText(scanModeText(mode));
    QVERIFY(updated.wait(10000));
}

// "Add New Step" in a pane, waiting for the manager's announcement.
void addNewStep(ConfigurationManager *manager, ConfigurationPane *pane)
{
    QSignalSpy inserted(manager, &ConfigurationManager::cfgInserted);
    pane->addNewAction()->trigger();
    QVERIFY(inserted.wait(10000));
}

} // namespace

class TestRunEditorEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void editedAnalogStepRuns();
    void stepsOfEveryModeRunOnce();

private:
    MainWindow *window() const { return m_endToEnd.window(); }

    EndToEndFixture m_endToEnd;
    QtMessageHandler m_previous = nullptr;
};

void TestRunEditorEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    QSettings().clear();
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH));

    QVERIFY(m_endToEnd.openWindow(QSize(1280, 800)));
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isStartingUp(), 10000);

    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
    window()->configurationManager()->setTimeScale(0.01);
    window()->preferences()->rgaData.autoSave.enabled = false;
    Prompts::setChoiceBox(
        [](QWidget *, Prompts::Choice &) { return int(FileManager::UnsavedAnswer::Continue); });
    ConnectionManager *connections = window()->connectionManager();
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    DeviceProxy *proxy = window()->deviceProxy();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->rgaParams() && proxy->pendingRgaCommandCount() == 0
                                 && !window()->progressDialog()->isRunning(),
                             30000);
    QTRY_COMPARE_WITH_TIMEOUT(window()->sideBar()->runPanel()->runState(), int(RgaSideBar::Ready),
                              10000);
}

void TestRunEditorEndToEnd::cleanup()
{
    if (QTest::currentTestFailed())
        printRecentMessages();
}

void TestRunEditorEndToEnd::cleanupTestCase()
{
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

void TestRunEditorEndToEnd::editedAnalogStepRuns()
{
    ConfigurationManager *manager = window()->configurationManager();
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(false);
    ConfigurationAccordion *accordion = window()->configurationAccordion();
    QToolBox *items = accordion->toolBox();
    window()->selectTab(QStringLiteral("Scan Settings"));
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
    typeInto(rate, QLocale().toString(10.0, 'f', 2)); // as the user's locale writes it
    auto *step = qobject_cast<MassRangeCfg *>(manager->cfgs().at(0));
    QCOMPARE(step->startMass(), 10);
    QCOMPARE(step->stopMass(), 40);
    QCOMPARE(step->pointsPerAmu(), 12);
    QCOMPARE(step->scanRate(), 10.0);

    QSignalSpy updated(manager, &ConfigurationManager::cfgUpdated);
    pane->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    QVERIFY(updated.wait(5000));
    QCOMPARE(updated.first(), QVariantList({0, 1, 1}));

    QSignalSpy headers(window()->fileManager(), &FileManager::dataHeaderWritten);
    QSignalSpy cycles(manager, &ConfigurationManager::cycleEnded);
    QSignalSpy ended(manager, &ConfigurationManager::runEnded);
    auto *runButton = window()->sideBar()->findChild<QPushButton *>(QStringLiteral("run"));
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
        QVERIFY(window()->grab().save(QDir(folder).filePath(QStringLiteral("run-editor-run.png"))));
    }

    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 2, 60000);
    window()->sideBar()->findChild<QPushButton *>(QStringLiteral("stop"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(window()->sideBar()->runPanel()->runState(), int(RgaSideBar::Ready),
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
    auto *dock = qobject_cast<PlotDock *>(window()->dockManager()->docks().first().data());
    QVERIFY(dock);
    auto *plot = qobject_cast<AnalogPlot *>(dock->mainWidget());
    QVERIFY(plot);
    const PlotDataCurve *curve = plot->intensityCurve();
    QCOMPARE(int(curve->dataSize()), 361);
    QCOMPARE(curve->sample(0).x(), 10.0);
    QCOMPARE(curve->sample(360).x(), 40.0);
}

void TestRunEditorEndToEnd::stepsOfEveryModeRunOnce()
{
    ConfigurationManager *manager = window()->configurationManager();
    QCOMPARE(manager->runState(), ConfigurationManager::RunState::Idle);
    ConfigurationAccordion *accordion = window()->configurationAccordion();
    QToolBox *items = accordion->toolBox();
    window()->selectTab(QStringLiteral("Scan Settings"));
    items->setCurrentIndex(0);
    const QString folder = qEnvironmentVariable("RUN_EDITOR_SHOTS");

    // Step 1: Pressure vs Time with the common gases.
    chooseMode(manager, qobject_cast<ConfigurationPane *>(items->widget(0)),
               ScanMode_PressureVsTime);
    ConfigurationPane *pvstPane = paneWith<PvstCfgUi>(items, 0);
    QVERIFY(pvstPane);
    Prompts::setQuestionBox([](QWidget *, const QString &, const QString &,
                               QMessageBox::StandardButtons,
                               QMessageBox::StandardButton) { return QMessageBox::Ok; });
    pvstPane->findChild<QToolButton *>(QStringLiteral("addCommonGasesButton"))->click();
    Prompts::setQuestionBox({});
    auto *pvst = qobject_cast<MultiMassCfg *>(manager->cfgs().at(0));
    QVERIFY(pvst);
    QCOMPARE(pvst->gases().size(), 9);
    if (!folder.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(pvstPane->grab().save(QDir(folder).filePath(QStringLiteral("gas-table.png"))));
        // The dialog of the He row, as Edit opens it.
        Prompts::setDialogRunner([&folder](QDialog *dialog) {
            dialog->show();
            QTest::qWait(300);
            dialog->grab().save(QDir(folder).filePath(QStringLiteral("single-mass-settings.png")));
            return int(QDialog::Rejected);
        });
        auto *table = pvstPane->findChild<QTableWidget *>(QStringLiteral("table"));
        table->setCurrentCell(1, 0);
        pvstPane->findChild<QToolButton *>(QStringLiteral("editButton"))->click();
        Prompts::setDialogRunner({});
    }

    // Steps 2 and 3 by "Add New Step".
    QCOMPARE(pvstPane->addNewAction()->text(), QStringLiteral("Add New Step"));
    addNewStep(manager, pvstPane);
    QCOMPARE(int(manager->cfgs().size()), 2);
    chooseMode(manager, qobject_cast<ConfigurationPane *>(items->widget(1)), ScanMode_LeakTest);
    ConfigurationPane *leakPane = paneWith<LeakTestGui>(items, 1);
    QVERIFY(leakPane);
    items->setCurrentIndex(1);
    addNewStep(manager, leakPane);
    QCOMPARE(int(manager->cfgs().size()), 3);
    chooseMode(manager, qobject_cast<ConfigurationPane *>(items->widget(2)),
               ScanMode_HardwareControl);
    ConfigurationPane *controlPane = paneWith<ControlCfgUi>(items, 2);
    QVERIFY(controlPane);
    QCOMPARE(int(manager->cfgs().at(1)->mode()), int(ScanMode_LeakTest));

    QSignalSpy headers(window()->fileManager(), &FileManager::dataHeaderWritten);
    QSignalSpy ended(manager, &ConfigurationManager::runEnded);

    // The instrument has settled after the previous run's stop.
    DeviceProxy *proxy = window()->deviceProxy();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->rgaMode() == RgaDevice::Idle && !proxy->isStopping()
                                 && proxy->pendingRgaCommandCount() == 0
                                 && !window()->progressDialog()->isRunning(),
                             30000);

    // The script typed last, the run started at once: within the editor's
    // store delay.
    const QString script = QStringLiteral("IONIZER:FOCUS:VOLT 85");
    items->setCurrentIndex(2);
    auto *edit = controlPane->findChild<QTextEdit *>(QStringLiteral("scriptEdit"));
    edit->setFocus();
    QTest::keyClicks(edit, script);
    auto *control = qobject_cast<ControlCfg *>(manager->cfgs().at(2));
    QVERIFY(control->script().isEmpty());
    QVERIFY(window()->form()->actionRunOnce->isEnabled());
    window()->form()->actionRunOnce->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    QCOMPARE(control->script(), script);

    // The data file holds the steps as edited and nine values of step 1.
    // The cycle's record may be written after the run's end is announced.
    QCOMPARE(headers.size(), 1);
    const QString path = headers.first().first().toString();
    std::unique_ptr<OpenedRun> run;
    const auto recorded = [&] {
        run = std::make_unique<OpenedRun>();
        return openRunFile(path, 0, *run) == DataFile_Ok && run->header.index.recordCount >= 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(recorded(), 30000);
    const RunFileHeader &header = run->header;
    const QJsonArray cfgs = header.json.value(QStringLiteral("cfgs")).toArray();
    QCOMPARE(cfgs.size(), 3);
    QStringList names;
    for (const QJsonValue &gas : cfgs.at(0).toObject().value(QStringLiteral("gases")).toArray())
        names << gas.toObject().value(QStringLiteral("name")).toString();
    QCOMPARE(names, (QStringList{"H2", "He", "N+", "O+", "H2O", "N2 or CO", "O2", "Ar", "CO2"}));
    const QJsonArray leakGases
        = cfgs.at(1).toObject().value(QStringLiteral("gases")).toArray();
    QCOMPARE(leakGases.size(), 1);
    QCOMPARE(leakGases.first().toObject().value(QStringLiteral("mass")).toInt(), 4);
    QCOMPARE(cfgs.at(2).toObject().value(QStringLiteral("script")).toString(), script);
    const qint64 valueSize = header.singlePrecision ? 4 : 8;
    QVERIFY(!header.index.partSizes.isEmpty());
    QCOMPARE(header.index.partSizes.first(), 8 + 9 * valueSize);

    // The instrument took the script's setting.
    QTRY_VERIFY_WITH_TIMEOUT(!window()->progressDialog()->isRunning(), 30000);
    proxy->reqIonizerSettings();
    QTRY_COMPARE_WITH_TIMEOUT(proxy->rgaParams()->focusVoltage(), 85, 20000);

    // "Tune..." of the leak test is the window's leak-rate tuning command;
    // its dialog is not asked for here.
    QAction *tuning = window()->form()->actionLeakRateTuning;
    QTRY_VERIFY_WITH_TIMEOUT(tuning->isEnabled(), 10000);
    QObject::disconnect(tuning, &QAction::triggered, nullptr, nullptr);
    QSignalSpy tuned(tuning, &QAction::triggered);
    leakPane = paneWith<LeakTestGui>(items, 1);
    QVERIFY(leakPane);
    leakPane->findChild<QPushButton *>(QStringLiteral("LeakRateTuningButton"))->click();
    QCOMPARE(tuned.size(), 1);
}

QTEST_MAIN(TestRunEditorEndToEnd)
#include "tst_runeditorendtoend.moc"
