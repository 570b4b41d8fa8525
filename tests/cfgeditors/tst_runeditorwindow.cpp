/*
 * Drives the main window's Scan menu against a simulated instrument and checks which steps the run
 * editor then holds. One scenario runs in a fixed order: the accordion starts locked, a simulator
 * connection unlocks it, the step actions rearrange the list, the show commands switch tabs, and
 * disconnecting locks it again. Each stage builds on the list and the open item left by the stage
 * before, so a change in the middle shifts the expected values after it. Start masses serve as
 * labels that tell the steps apart.
 */
#include "cfgeditors/ConfigurationAccordion.h"
#include "cfgeditors/ConfigurationPane.h"
#include "cfgeditors/SchedulePane.h"
#include "connections/ConnectionManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/StepConfig.h"

#include "common/EndToEndFixture.h"
#include "common/QuietMessages.h"

#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBox>
#include <QtTest>

#include <memory>

namespace {

// Gives one number per step in list order, so a single comparison checks both the count and the
// order. The cast's result is used unchecked, so each step must be a MassRangeCfg when this is
// called.
QList<int> startMasses(const ConfigurationManager *cfgs)
{
    QList<int> masses;
    for (BaseCfg *cfg : cfgs->cfgs())
        masses << qobject_cast<MassRangeCfg *>(cfg)->startMass();
    return masses;
}

} // namespace

// The run editor in the main window on a real instrument: the Scan menu's
// step entries act on the accordion's open item and are off on "Trigger
// Setup"; the show commands open the tab on its first step or the schedule.
class TestRunEditorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void scanMenuActsOnOpenItem();

private:
    // The handler active before this test class, kept so that cleanupTestCase can put it back.
    QtMessageHandler m_previous = nullptr;
};

void TestRunEditorWindow::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestRunEditorWindow::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestRunEditorWindow::scanMenuActsOnOpenItem()
{
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH));

    QVERIFY(endToEnd.openWindow(QSize()));
    MainWindow *window = endToEnd.window();
    const MainWindowForm &ui = *window->form();
    ConfigurationAccordion *accordion = window->configurationAccordion();
    QVERIFY(accordion);
    QCOMPARE(ui.tabWidget->widget(0), accordion);
    QToolBox *items = accordion->toolBox();
    // Locked until an RGA is there.
    QVERIFY(!items->widget(0)->isEnabled());

    ConnectionManager *connections = window->connectionManager();
    // The spy must exist before connectTarget is called, so that an early signal is counted too.
    // The return value is checked separately from the connection itself, which is awaited through
    // the signal.
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    // The connected signal alone is not enough: the test goes on once the parameters exist and no
    // command is pending.
    QTRY_VERIFY_WITH_TIMEOUT(window->deviceProxy()->rgaParams()
                                 && window->deviceProxy()->pendingRgaCommandCount() == 0,
                             20000);
    QTRY_VERIFY(items->widget(0)->isEnabled());
    // Echolab is a series Z20 instrument: it can be hardware triggered.
    QVERIFY(items->widget(1)
                ->findChild<QRadioButton *>(QStringLiteral("hwTriggeredRadButton"))
                ->isEnabled());

    ConfigurationManager *cfgs = window->configurationManager();
    // An inserted step starts at mass 1, so 10 keeps this one recognisable.
    qobject_cast<MassRangeCfg *>(cfgs->cfgs().at(0))->setStartMass(10);
    window->selectTab(QStringLiteral("Scan Settings"));
    accordion->setCurrentTab(0);
    // The menu is not opened here, so its signal is sent by hand before the actions' state is
    // read.
    Q_EMIT ui.menuScan->aboutToShow();
    for (QAction *action : {ui.actionInsertCfgBelow, ui.actionDuplicateCfg, ui.actionRemoveCfg,
                            ui.menuMoveCfg->menuAction()})
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    ui.actionDuplicateCfg->trigger();
    QCOMPARE(startMasses(cfgs), QList<int>({10, 10}));
    qobject_cast<MassRangeCfg *>(cfgs->cfgs().at(1))->setStartMass(11);
    // The duplicate has become the open item, so the new step lands after it: 10, 11, 1 and not
    // 10, 1, 11.
    ui.actionInsertCfgBelow->trigger();
    QCOMPARE(startMasses(cfgs), QList<int>({10, 11, 1}));
    QCOMPARE(accordion->currentTabTitle(), QStringLiteral("3 - Analog"));
    // The open item follows the moved step: the third step goes up to index 1 and stays open, so
    // the next commands act on it again.
    ui.actionMoveUpCfg->trigger();
    QCOMPARE(startMasses(cfgs), QList<int>({10, 1, 11}));
    QCOMPARE(items->currentIndex(), 1);
    // The first move already makes the step last; the second finds no step below it and must leave
    // the list alone, not pass the Trigger Setup item.
    ui.actionMoveDownCfg->trigger();
    ui.actionMoveDownCfg->trigger();
    QCOMPARE(startMasses(cfgs), QList<int>({10, 11, 1}));
    // Removing the last step opens the step above it, not the Trigger Setup item that follows.
    ui.actionRemoveCfg->trigger();
    QCOMPARE(startMasses(cfgs), QList<int>({10, 11}));
    QCOMPARE(accordion->currentTabTitle(), QStringLiteral("2 - Analog"));

    // Off while the schedule is open.
    accordion->setCurrentTabByTitle(QStringLiteral("Trigger Setup"));
    Q_EMIT ui.menuScan->aboutToShow();
    for (QAction *action : {ui.actionInsertCfgBelow, ui.actionDuplicateCfg, ui.actionRemoveCfg,
                            ui.menuMoveCfg->menuAction()})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(ui.actionConfiguration->isEnabled());
    QVERIFY(ui.actionSchedule->isEnabled());

    // The show commands bring the hidden panel back on the tab's item.
    ui.actionToggleControlPanel->trigger();
    QVERIFY(!window->isTabWidgetVisible());
    // With the panel hidden and another tab selected, the show command has to undo both.
    window->selectTab(QStringLiteral("Status"));
    ui.actionConfiguration->trigger();
    QVERIFY(window->isTabWidgetVisible());
    QCOMPARE(ui.tabWidget->currentWidget(), accordion);
    QCOMPARE(items->currentIndex(), 0);
    window->selectTab(QStringLiteral("Status"));
    ui.actionSchedule->trigger();
    QCOMPARE(ui.tabWidget->currentWidget(), accordion);
    QCOMPARE(accordion->currentTabTitle(), QStringLiteral("Trigger Setup"));
    // A hidden tab is left alone.
    window->selectTab(QStringLiteral("Status"));
    ui.tabWidget->setTabVisible(0, false);
    ui.actionConfiguration->trigger();
    QCOMPARE(ui.tabWidget->currentIndex(), 1);
    ui.tabWidget->setTabVisible(0, true);

    QSignalSpy disconnected(connections, &ConnectionManager::rgaDisconnected);
    connections->disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
    QVERIFY(!items->widget(0)->isEnabled());
    // Two steps are left, so index 2 is the Trigger Setup item; with the single step at the start
    // it was index 1.
    QVERIFY(!items->widget(2)->isEnabled());
}

QTEST_MAIN(TestRunEditorWindow)
#include "tst_runeditorwindow.moc"
