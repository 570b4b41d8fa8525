// The "Status" tab end to end on Echolab through the main window: the
// connection rows, the RGA categories after the full status, an applied step
// edit, one run cycle with the scan rate updated in place and the data file
// named, then the file reopened after a disconnection; and in HYV mode the
// "HYV" branch. Under Xvfb, STATUS_TAB_SHOTS=<folder> writes a picture of the
// tab after the run as status-tab.png.
#include "cfgeditors/ConfigurationAccordion.h"
#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/HyvMode.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "hyv/HyvCommandSet.h"
#include "hyv/HyvParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaParams.h"
#include "instrument/RgaZ20.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RgaSideBar.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "simulator/RgaSimulator.h"
#include "statusio/StatusModel.h"
#include "statusio/StatusPane.h"

#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBox>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Enters text by key events, so the box's own validation and editing signals run as they do for a
// user. The old text is selected first so that the keys replace it, and Enter makes the spin box
// take the text over at once instead of when the focus leaves.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Enter);
}

// Finds a row of the top level by the exact text of its first column; without Qt::MatchRecursive
// the search does not go into child rows. Returns null when there is no such row, which
// childTexts() accepts.
QStandardItem *topRow(StatusModel *model, const QString &text)
{
    const QList<QStandardItem *> found = model->findItems(text, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// The value shown beside the first row labelled label below the top row;
// "<none>" without such a row.
QString shown(StatusModel *model, const QString &top, const QString &label)
{
    QStandardItem *row = StatusModel::findItem(topRow(model, top), label);
    if (!row)
        return QStringLiteral("<none>");
    QStandardItem *value = row->parent()->child(row->row(), 1);
    return value ? value->text() : QString();
}

// Texts of the direct children in row order. A null item gives an empty list, so a QTRY_COMPARE
// can poll a branch that is not there yet.
QStringList childTexts(QStandardItem *item)
{
    QStringList texts;
    for (int row = 0; item && row < item->rowCount(); ++row)
        texts << item->child(row, 0)->text();
    return texts;
}

// Takes the row's label from the command table instead of a literal, so the tests look a row up by
// its command and do not depend on the wording of the description.
QString z20Label(const char *cmd)
{
    return RgaZ20::commandTableFor(false).value(cmd).description;
}

} // namespace

// Each test starts its own simulator and window, and cleanup() takes them down again. The message
// handler and the prompt answers are set once and last for the whole program.
class TestStatusTabEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void liveRunAndItsFile();
    void hyvBranch();

private:
    MainWindow *window() const { return m_endToEnd.window(); }

    // Holds the simulator and window of the test that is running. window() can be null in
    // cleanup(), as a test may skip before it opens one.
    EndToEndFixture m_endToEnd;
    // The handler that was installed before this program's own, given back in cleanupTestCase(). A
    // null here makes Qt return to its default handler.
    QtMessageHandler m_previous = nullptr;
};

// Prepares what both tests share. A QSKIP in this function makes Qt Test skip all test functions,
// so neither of them has to look at the port again.
void TestStatusTabEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    // Settings kept from an earlier run would change the state the window starts in.
    QSettings().clear();
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    // Confirmations are accepted and choices answered with Continue by these functions, since a
    // real box would wait for a user and hold the test up.
    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
    Prompts::setChoiceBox(
        [](QWidget *, Prompts::Choice &) { return int(FileManager::UnsavedAnswer::Continue); });
}

// Qt Test calls this after each test function, also after a failed one, so a run may still be
// going on when it starts. The order is run, window, simulator: the run is stopped while the
// simulator can still answer.
void TestStatusTabEndToEnd::cleanup()
{
    if (window()
        && window()->configurationManager()->runState() != ConfigurationManager::RunState::Idle) {
        // The state is polled after stop() because the run may need the event loop to come to its
        // end; the window is closed only once the state is Idle.
        window()->configurationManager()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(window()->configurationManager()->runState()
                                     == ConfigurationManager::RunState::Idle,
                                 30000);
    }
    m_endToEnd.closeWindow();
    m_endToEnd.stopSimulator();
}

// Takes the scripted answers away with empty functions before the earlier message handler returns.
void TestStatusTabEndToEnd::cleanupTestCase()
{
    Prompts::setConfirmationBox({});
    Prompts::setChoiceBox({});
    qInstallMessageHandler(m_previous);
}

// One long scenario whose stages build on each other: the applied step is what the run scans, the
// run names the file, and that file is opened after the disconnection. A stage moved or left out
// changes what the later comparisons mean.
void TestStatusTabEndToEnd::liveRunAndItsFile()
{
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH));
    QVERIFY(m_endToEnd.openWindow(QSize(1280, 900)));
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isStartingUp(), 10000);
    QTemporaryDir folder;
    window()->configurationManager()->setTimeScale(0.01);
    // The data file goes to the temporary folder, which is deleted when the test returns, so the
    // file has to be reopened within this function. Auto-save is put back to its defaults and then
    // enabled, so that the run writes its file without a question.
    window()->preferences()->rgaData.fileLocation = folder.path();
    window()->preferences()->rgaData.autoSave = Pref::DataAutoSave();
    window()->preferences()->rgaData.autoSave.enabled = true;
    StatusModel *model = window()->statusPane()->model();
    QCOMPARE(shown(model, "Connection", "Status"), QStringLiteral("Disconnected"));

    // Connect: the connection rows, then the categories after the full status.
    ConnectionManager *connections = window()->connectionManager();
    DeviceProxy *proxy = window()->deviceProxy();
    // The spy is made before connectTarget(), so a signal sent during that call is counted as
    // well.
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    QCOMPARE(shown(model, "Connection", "Status"), QStringLiteral("Connected"));
    QCOMPARE(shown(model, "Connection", "Target"), QStringLiteral("127.0.0.1"));
    QVERIFY(!window()->statusPane()->model()->textLines().join('\n').contains("vumpt"));
    // The categories arrive some time after the connection, hence the polling. Their order is
    // compared too, not just their presence.
    QTRY_COMPARE_WITH_TIMEOUT(childTexts(topRow(model, "RGA")),
                              QStringList({"General", "Scan Parameters", "Ionizer Parameters",
                                           "CEM Parameters", "Tuning Parameters", "I/O Parameters",
                                           "Status/Errors"}),
                              30000);
    // Both the command queue and the progress dialog must be finished before values are read;
    // otherwise the rows below could be compared while answers are still coming in.
    QTRY_VERIFY_WITH_TIMEOUT(
        proxy->pendingRgaCommandCount() == 0 && !window()->progressDialog()->isRunning(), 30000);
    const QStringList rates = {"28800", "38400", "57600", "115200"};
    // Any of the four rates passes, as the test does not set one itself. On a failure the text
    // that was shown is printed.
    QVERIFY2(rates.contains(shown(model, "RGA", z20Label("BAUD:SERIAL"))),
             qPrintable(shown(model, "RGA", z20Label("BAUD:SERIAL"))));
    QVERIFY(rates.contains(shown(model, "RGA", z20Label("BAUD:USB"))));
    const QString rtd = shown(model, "RGA", z20Label("RTD:STATUS"));
    const int rtdState = proxy->rgaParams()->value("RTD:STATUS").toInt();
    // The row must show the state's text, not its number, so the raw value from the device is
    // translated here and compared. Two empty texts would be equal too, which the next check rules
    // out.
    QCOMPARE(rtd, rtdStateText(rtdState));
    QVERIFY(!rtd.isEmpty());
    // The run button is clicked further down, so the panel has to be ready for a run first.
    QTRY_COMPARE_WITH_TIMEOUT(window()->sideBar()->runPanel()->runState(), int(RgaSideBar::Ready),
                              10000);

    // Edit step 1 and apply: "Scan Settings" follows.
    ConfigurationManager *manager = window()->configurationManager();
    // No waiting between cycles and a limit of one cycle, so the run ends by itself and runEnded
    // comes without a stop.
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(true);
    manager->schedule()->t_setNCycles(1);
    ConfigurationAccordion *accordion = window()->configurationAccordion();
    window()->selectTab(QStringLiteral("Scan Settings"));
    accordion->setCurrentTabByTitle(QStringLiteral("1 - Analog"));
    QWidget *pane = accordion->toolBox()->widget(0);
    auto *rate = pane->findChild<QDoubleSpinBox *>(QStringLiteral("scanRateSpinBox"));
    // Focus and typed keys need a visible widget, and the page may appear only after the event
    // loop has run.
    QTRY_VERIFY_WITH_TIMEOUT(rate->isVisible(), 5000);
    typeInto(pane->findChild<QSpinBox *>(QStringLiteral("startMassBox")), QStringLiteral("10"));
    typeInto(pane->findChild<QSpinBox *>(QStringLiteral("stopMassBox")), QStringLiteral("40"));
    // The spin box parses by locale, so the number is written in the default one: "10.00" with a
    // decimal point, "10,00" with a decimal comma.
    typeInto(rate, QLocale().toString(10.0, 'f', 2));
    pane->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    // Polling on the stop mass waits until the applied step has reached the tab; the two rows
    // after it are then compared directly.
    QTRY_COMPARE_WITH_TIMEOUT(shown(model, "Scan Settings", "Stop Mass"), QStringLiteral("40"), 10000);
    QCOMPARE(shown(model, "Scan Settings", "Start Mass"), QStringLiteral("10"));
    QCOMPARE(shown(model, "Scan Settings", "Scan Rate"), QLocale().toString(10.0, 'f', 2));

    // One cycle: the scan rate row follows the read-back, the file is named.
    QSignalSpy headers(window()->fileManager(), &FileManager::dataHeaderWritten);
    QSignalSpy ended(manager, &ConfigurationManager::runEnded);
    QSignalSpy values(proxy, &DeviceManager::rgaParamValueChanged);
    // All three spies exist before the click, so nothing sent at the start of the run is missed.
    // Clicking the button takes the user's way into the run instead of calling the manager.
    window()->sideBar()->findChild<QPushButton *>(QStringLiteral("run"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(headers.size(), 1, 10000);
    // The signal's first argument is the path of the data file. It is used again to reopen the
    // file after the disconnection.
    const QString path = headers.first().first().toString();
    QTRY_COMPARE_WITH_TIMEOUT(shown(model, "File Information", "RGA Data File"), path, 10000);
    bool rateReadBack = false;
    // Looks through the recorded changes for one of SCAN:RATE. Without it the row could show the
    // right number although no new value of the rate had come in during the run.
    for (const QList<QVariant> &v : std::as_const(values))
        rateReadBack = rateReadBack || v.first().toByteArray() == "SCAN:RATE";
    QVERIFY(rateReadBack);
    const QString rateShown = shown(model, "RGA", z20Label("SCAN:RATE"));
    QCOMPARE(rateShown, QString::fromLatin1(proxy->rgaParams()->value("SCAN:RATE")));
    // Compared as a number, so "10" and "10.00" both pass; the check before it already ties the
    // text to the raw value.
    QCOMPARE(rateShown.toDouble(), 10.0);

    window()->selectTab(QStringLiteral("Status"));
    const QString shots = qEnvironmentVariable("STATUS_TAB_SHOTS");
    if (!shots.isEmpty()) {
        // The tab alone, beside the side bar: the plot docks are put away.
        for (QDockWidget *dock : window()->findChildren<QDockWidget *>())
            dock->hide();
        window()->statusPane()->treeView()->expandAll();
        window()->statusPane()->treeView()->header()->resizeSection(0, 300);
        // Gives the hidden docks and the expanded tree time to be laid out and painted before the
        // picture is taken.
        QTest::qWait(500);
        QVERIFY(window()->grab().save(QDir(shots).filePath(QStringLiteral("status-tab.png"))));
    }

    // Disconnect and open the file: its steps, connection and RGA values.
    const QString liveName = shown(model, "Connection", "Name");
    QSignalSpy gone(connections, &ConnectionManager::rgaDisconnected);
    connections->disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 20000);
    QCOMPARE(shown(model, "Connection", "Status"), QStringLiteral("Disconnected"));
    // The "RGA" row itself stays after a disconnection and loses its children. Waiting for that
    // makes sure the values checked after openDataFile() come from the file and are not left from
    // the live instrument.
    QTRY_COMPARE_WITH_TIMEOUT(topRow(model, "RGA")->rowCount(), 0, 10000);
    QCOMPARE(window()->fileManager()->openDataFile(path), 0);
    QCOMPARE(shown(model, "Scan Settings", "Stop Mass"), QStringLiteral("40"));
    QCOMPARE(shown(model, "Scan Settings", "Scan Rate"), QLocale().toString(10.0, 'f', 2));
    // The file's record: the instrument's name as it was while connected.
    QCOMPARE(window()->fileManager()->connectionTarget().deviceName,
             liveName == QLatin1String("<none>") ? QString() : liveName);
    QCOMPARE(shown(model, "Connection", "Name"), liveName);
    // The file's parameter set is the one its header was written with, at
    // the run's start.
    QCOMPARE(shown(model, "RGA", z20Label("SCAN:RATE")).toDouble(),
             window()->fileManager()->rgaParams()->value("SCAN:RATE").toDouble());
    QCOMPARE(shown(model, "File Information", "RGA Data File"), path);
}

// Simulator and window are both started for HYV, with "--hyv" and "-y". The "HYV" branch has to
// exist before any connection and gets its groups once the instrument has been read.
void TestStatusTabEndToEnd::hyvBranch()
{
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH), QStringLiteral("--hyv"));
    QVERIFY(m_endToEnd.openWindow(QSize(1280, 900), {"-y"}));
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isStartingUp(), 10000);
    StatusModel *model = window()->statusPane()->model();
    QVERIFY(topRow(model, "HYV"));

    ConnectionManager *connections = window()->connectionManager();
    auto *record = new ConnectionTarget(SW::CommDevice_HYV);
    record->target = QStringLiteral("127.0.0.1");
    // The login is taken from the simulator's own definitions, so both ends agree without a second
    // copy here.
    record->userName = QString::fromLatin1(sim::echolab::hyvLoginName);
    record->password = QString::fromLatin1(sim::echolab::hyvLoginPassword());
    connections->addConnection(record);
    QSignalSpy connected(connections, &ConnectionManager::hyvConnected);
    QVERIFY(connections->connectTarget(record));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    QCOMPARE(shown(model, "Connection", "Instrument"), QStringLiteral("HYV"));
    // "General" is awaited as the sign that the groups have arrived; only then does it make sense
    // to ask which group comes first.
    QTRY_VERIFY_WITH_TIMEOUT(childTexts(topRow(model, "HYV")).contains("General"), 30000);
    QStringList groups = childTexts(topRow(model, "HYV"));
    QCOMPARE(groups.first(), QStringLiteral("General"));
    const CommandTable &table = HyvCommandSet::cmdTable(10);
    QCOMPARE(shown(model, "HYV", table.value("ZQID").description),
             QString::fromLatin1(window()->deviceProxy()->hyvParams()->value("ZQID")));
    // The baud rate index shows as its rate.
    const QByteArray baud = window()->deviceProxy()->hyvParams()->value("ZPBA");
    // An empty value would turn into index 0 in toInt() and could still give a rate, so the
    // comparison below needs a value that was really received.
    QVERIFY(!baud.isEmpty());
    QCOMPARE(shown(model, "HYV", table.value("ZPBA").description),
             QString::number(hyvBaudRateFromIndex(baud.toInt())));
    // The password of the connection record must not appear in the tab, so the text of its lines
    // is searched as a whole.
    QVERIFY(!window()->statusPane()->model()->textLines().join('\n').contains(
        QString::fromLatin1(sim::echolab::hyvLoginPassword())));
    connections->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->deviceProxy()->isHyvConnected(), 20000);
    // Ends the HYV mode this test ran in, so that it does not outlast the test.
    setHyvMode(false);
}

QTEST_MAIN(TestStatusTabEndToEnd)
#include "tst_statustabendtoend.moc"
