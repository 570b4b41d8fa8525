// The main window's tool docks and panes: docks made anew after they were
// destroyed, the floating gas library editor, the peak tuning tab in place
// of "Scan Settings", and the control panel's tab look-up.
#include "common/DialogAnswerer.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "docks/DockManager.h"
#include "docks/TerminalDock.h"
#include "gaslibrary/GasLibrary.h"
#include "gaslibrary/MassLibDock.h"
#include "gaslibrary/MassLibEditor.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "servicetools/PeakTunePane.h"

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

} // namespace

class TestToolDocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void dockMadeAnewAfterDestruction_data();
    void dockMadeAnewAfterDestruction();
    void editorRestoredNotDuplicated();
    void peakTuningTab();
    void tabIndex();

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
    QtMessageHandler m_previous = nullptr;
};

void TestToolDocks::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    m_startUpDialogCloser = closeStartUpConnectDialog();
}

void TestToolDocks::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestToolDocks::init()
{
    QSettings store;
    store.clear();
    store.sync();
    m_window = makeMainWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestToolDocks::cleanup()
{
    m_window.reset();
}

// Closing the dock deletes it; the action follows and the next toggle makes
// a new one. While it exists, the toggle only shows it again.
void TestToolDocks::dockMadeAnewAfterDestruction_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("dockClass");
    QTest::newRow("terminal") << "actionTerminal" << "TerminalDock";
    QTest::newRow("gas library") << "actionMassLib" << "MassLibDock";
}

void TestToolDocks::dockMadeAnewAfterDestruction()
{
    QFETCH(QString, actionName);
    QFETCH(QString, dockClass);
    QAction *action = m_window->findChild<QAction *>(actionName);
    QVERIFY(action);
    const auto currentDock = [this, &actionName]() -> QDockWidget * {
        return actionName == QStringLiteral("actionTerminal") ? static_cast<QDockWidget *>(m_window->terminalDock())
                                                              : static_cast<QDockWidget *>(m_window->massLibDock());
    };

    action->setChecked(true);
    QPointer<QDockWidget> first = currentDock();
    QVERIFY(first);
    QVERIFY(first->inherits(qPrintable(dockClass)));
    QCOMPARE(m_window->dockWidgetArea(first), Qt::RightDockWidgetArea);
    QTRY_VERIFY(first->isVisible());

    action->setChecked(false);
    QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
    QCOMPARE(currentDock(), nullptr);
    QVERIFY(!action->isChecked());

    action->setChecked(true);
    QPointer<QDockWidget> second = currentDock();
    QVERIFY(second);
    QTRY_VERIFY(second->isVisible());
    // Closed by the user: the action is unchecked through the dock's end.
    second->close();
    QTRY_VERIFY_WITH_TIMEOUT(!second, 10000);
    QVERIFY(!action->isChecked());
    QCOMPARE(currentDock(), nullptr);
}

void TestToolDocks::editorRestoredNotDuplicated()
{
    m_window->toggleMassLibEditor();
    QPointer<MassLibEditor> editor = m_window->massLibEditor();
    QVERIFY(editor);
    QVERIFY(editor->isFloating());
    QVERIFY(editor->library()->filePath().endsWith(QStringLiteral("gaslib.json")));
    editor->showMinimized();
    m_window->toggleMassLibEditor();
    QCOMPARE(m_window->massLibEditor(), editor.data());
    QVERIFY(!editor->isMinimized());
    QCOMPARE(m_window->findChildren<MassLibEditor *>().size(), 1);
    editor->close();
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 10000);
    QCOMPARE(m_window->massLibEditor(), nullptr);
}

// The pane takes tab 0 and hides "Scan Settings" with loading disabled; its
// own close request unchecks the action one event-loop turn later, and
// "Scan Settings" comes back current.
void TestToolDocks::peakTuningTab()
{
    MainWindowForm &ui = *m_window->form();
    QTabWidget *tabs = ui.tabWidget;
    ui.actionPeakTuning->setChecked(true);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Peak Tuning"));
    QCOMPARE(tabs->currentIndex(), 0);
    const int settings = m_window->tabIndex(QStringLiteral("Scan Settings"));
    QVERIFY(settings > 0);
    QVERIFY(!tabs->isTabVisible(settings));
    QVERIFY(!ui.actionLoadCfg->isEnabled());
    QVERIFY(m_window->dockManager()->peakTuneDock());

    auto *pane = qobject_cast<PeakTunePane *>(tabs->widget(0));
    QVERIFY(pane);
    QPointer<PeakTunePane> guard = pane;
    // The panel is never narrower than the pane's fields need.
    QTRY_VERIFY(tabs->minimumWidth() >= pane->minimumSizeHint().width());
    Q_EMIT pane->closeRequested();
    // Not within the pane's own signal.
    QVERIFY(ui.actionPeakTuning->isChecked());
    QTRY_VERIFY(!ui.actionPeakTuning->isChecked());
    QCOMPARE(m_window->tabIndex(QStringLiteral("Peak Tuning")), -1);
    const int back = m_window->tabIndex(QStringLiteral("Scan Settings"));
    QVERIFY(tabs->isTabVisible(back));
    QCOMPARE(tabs->currentIndex(), back);
    // Peak tuning off, loading still wants an RGA, which this window lacks.
    QVERIFY(!ui.actionLoadCfg->isEnabled());
    QTRY_VERIFY(!guard);
}

void TestToolDocks::tabIndex()
{
    QCOMPARE(m_window->tabIndex(QStringLiteral("Status")), 1);
    QCOMPARE(m_window->tabIndex(QStringLiteral("status")), -1);
    QCOMPARE(m_window->tabIndex(QString()), -1);
}

QTEST_MAIN(TestToolDocks)
#include "tst_tooldocks.moc"
