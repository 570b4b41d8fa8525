// The main window's instrument commands on a window logged in to the
// simulator, the facade's traffic recorded: preconditions of the service
// procedures, the bounded waits before sensitivity tuning, the event enables
// sent, the reset questions, the status refresh's progress, the pressure
// reduction and the common gases.
#include "ConnectedWindow.h"

#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "common/StandInLauncher.h"
#include "foundation/AppLog.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/SmallWidgets.h"
#include "instrument/RgaParams.h"
#include "instrument/Z20Mnemonics.h"
#include "mainwindow/MainWindowForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

namespace {

// Takes the standard button of a question box, noting the box's title and text.
ChoiceAnswers::Action answer(QMessageBox::StandardButton button, QStringList *texts = nullptr)
{
    // The function returned keeps its own copies of the button and of the list's address, and runs
    // later, when a box asks. A list handed in must therefore live until the answers are no longer
    // in use. Without a list the question is only answered, not noted.
    return [button, texts](Prompts::Choice &box) {
        // Title and text are joined as "Reset: Do you want to...", so that one string comparison
        // in a case covers both.
        if (texts)
            *texts << box.title + QStringLiteral(": ") + box.text;
        return standardButton(box, button);
    };
}

} // namespace

// All cases share one window, built in initTestCase(). The first case that needs the simulator
// connects to it, and no case disconnects again. Qt Test runs the slots in the order they are
// declared, so withoutRga() and the first row of resetQuestions(), which need a window without an
// RGA, have to stay ahead of the cases that connect.
class TestInstrumentCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void quickHelpAndLogFile();
    void withoutRga_data();
    void withoutRga();
    void resetQuestions_data();
    void resetQuestions();
    void serviceProcedures_data();
    void serviceProcedures();
    void sensitivityTuningWaits_data();
    void sensitivityTuningWaits();
    void onlyChangedEventEnablesSent();
    void statusRefreshProgress();
    void pressureReductionAppliedOnce();
    void commonGasesKeepFullMasses();

private:
    MainWindow *window() const { return m_session->window.get(); }
    DeviceProxy *proxy() const { return window()->deviceProxy(); }
    // Owns the window. window() and proxy() reach through it, so neither may be used before
    // initTestCase() has made it or after cleanupTestCase() has reset it.
    std::unique_ptr<ConnectedWindow> m_session;
    // Borrowed: the dialogs are handed over to the window in init(), and this pointer only serves
    // to set their answers and read what was opened. It is good until the next init() replaces
    // them.
    AnsweringDialogs *m_dialogs = nullptr;
    // The lines the facade has sent since the last clear, in order and trimmed, so that a case can
    // look for a whole line such as "INITialize 0".
    QByteArrayList m_sent;
    QtMessageHandler m_previous = nullptr;
};

void TestInstrumentCommands::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    m_session = std::make_unique<ConnectedWindow>();
    QVERIFY(m_session->started());
    // Connected once for the life of the window. Lines sent while a case is still connecting are
    // recorded as well, which is why resetQuestions() clears the list again after its connection
    // is up.
    connect(proxy(), &DeviceManager::sent, this,
            [this](const QByteArray &line) { m_sent << line.trimmed(); });
    // The scale stays on the shared window for every case that follows; none sets it back.
    window()->setCommandTimeScale(0.01);
}

void TestInstrumentCommands::cleanupTestCase()
{
    // The window goes before the message handler is put back, so that what it logs while closing
    // still passes through the quiet handler.
    m_session.reset();
    qInstallMessageHandler(m_previous);
}

void TestInstrumentCommands::init()
{
    // Runs before each data row too, so every row starts with fresh dialogs: nothing opened yet,
    // and no answer or rejection left from the row before. The plain pointer has to be taken
    // before the move, which leaves the unique_ptr empty.
    auto dialogs = std::make_unique<AnsweringDialogs>();
    m_dialogs = dialogs.get();
    window()->setToolDialogs(std::move(dialogs));
    m_sent.clear();
}

void TestInstrumentCommands::cleanup()
{
    // Runs after a failed check as well, which leaves its case early. Boxes still open would be
    // counted by the next case, and the progress bar is still running after the rows of
    // resetQuestions() that send something.
    m_session->closeBoxes();
    window()->progressDialog()->stop();
}

void TestInstrumentCommands::quickHelpAndLogFile()
{
    // Each Quick Help is a viewer of its own, showing the controls' picture.
    window()->showQuickHelp();
    // The second call must not bring the first viewer back to the front: two are expected below.
    window()->showQuickHelp();
    const QList<ImageViewer *> viewers = window()->findChildren<ImageViewer *>();
    QCOMPARE(viewers.size(), 2);
    for (ImageViewer *viewer : viewers) {
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Quick Help"));
        QVERIFY(viewer->isVisible());
        const QList<QLabel *> labels = viewer->findChildren<QLabel *>();
        // The picture may sit on any of the viewer's labels, so one label with a pixmap is enough.
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                            [](const QLabel *label) { return !label->pixmap().isNull(); }));
        viewer->close();
    }
    // A viewer that was merely hidden would still be listed among the window's children. The list
    // has to become empty, so the closed viewers must really be deleted, which can take some turns
    // of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(window()->findChildren<ImageViewer *>().isEmpty(), 10000);

    // The name is a global shared with the rest of the program. It is kept here and put back once
    // both the empty name and the made-up path have been tried.
    const QString kept = logFileName;
    logFileName.clear();
    window()->openLogFile();
    QList<QMessageBox *> boxes = m_session->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Failed to find the log file."));
    m_session->closeBoxes();

    // A desktop without a viewer for the log leaves the user its path.
    const QString log = QStringLiteral("/var/tmp/Vapomon/vapomon-1.log");
    logFileName = log;
    QStringList opened;
    // Stands for a desktop that cannot open the file: the path is noted and false is returned,
    // which is what makes the window show its box.
    Prompts::setFileOpener([&opened](const QString &path) {
        opened << path;
        return false;
    });
    window()->openLogFile();
    // Taken out before the first check that could leave the function, because the opener refers to
    // the local list.
    Prompts::setFileOpener({});
    logFileName = kept;
    // The opener was called exactly once, with the path unchanged.
    QCOMPARE(opened, QStringList {log});
    boxes = m_session->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("View Logs"));
    QCOMPARE(boxes.first()->text(),
             QStringLiteral("No application is set up to open the log file %1.").arg(log));
    m_session->closeBoxes();

    // The home page goes to the desktop's launcher as the log does; one that
    // finds no browser says so and ends with an error status, which a box
    // tells with the address. One that takes it gives no box.
    QAction *homePage = window()->findChild<QAction *>(QStringLiteral("actionKvbHome"));
    QVERIFY(homePage);
    {
        StandInLauncher launcher(
            "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
        QVERIFY(launcher.ready());
        homePage->trigger();
        // Two waits, since two things happen one after the other: the launcher is handed the
        // address, and only when it has ended with an error can the box follow.
        QTRY_VERIFY_WITH_TIMEOUT(launcher.handed().startsWith(QLatin1String("https://")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->boxes().size(), 1, 10000);
        boxes = m_session->boxes();
        QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("KVB Home Page"));
        // The expected address is the one the launcher was given, so the test does not have to
        // repeat it.
        QCOMPARE(boxes.first()->text(),
                 QStringLiteral("No application is set up to open the home page %1.")
                     .arg(launcher.handed()));
        m_session->closeBoxes();
    }
    {
        MessageCapture capture;
        StandInLauncher launcher("exit 0");
        QVERIFY(launcher.ready());
        homePage->trigger();
        // The debug line marks the moment the launcher has taken the address. Without waiting for
        // it, the check for no box would also pass simply because the launcher had not finished
        // yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            MessageCapture::contains(QtDebugMsg, QStringLiteral(" took https://")), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(m_session->boxes().size(), 0);
    }
}

void TestInstrumentCommands::withoutRga_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("degas") << "degas"
                           << "RGA is not available for degassing.";
    QTest::newRow("CEM tuning") << "tuneCem"
                                << "RGA is not available for CEM tuning.";
}

void TestInstrumentCommands::withoutRga()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    // The command is called by its name, so it must be known to the window's meta-object. A
    // renamed one makes invokeMethod() return false and fails here, not when compiling.
    QVERIFY(QMetaObject::invokeMethod(window(), command.toLatin1().constData()));
    const QList<QMessageBox *> boxes = m_session->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(boxes.first()->text(), text);
    // The refusal comes before any dialog: the box is all the user sees.
    QVERIFY(m_dialogs->opened.isEmpty());
}

// "calibrate" is the answer given in the calibration option dialog, "rejected" names the dialog
// that is cancelled, with "-" matching none of them, and "opened" lists the dialogs in the order
// they must appear.
void TestInstrumentCommands::serviceProcedures_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("calibrate");
    QTest::addColumn<QString>("rejected");
    QTest::addColumn<QStringList>("opened");

    QTest::newRow("degas") << "degas" << false << "-" << QStringList {"degas"};
    // The figure after detectorCalibration tells the two uses apart: 1 when the calibration is
    // called by itself, 0 when it runs as a step before CEM tuning.
    QTest::newRow("detector calibration stands alone")
        << "calibrateDetector" << false << "-" << QStringList {"detectorCalibration 1"};
    // Calibration is ticked here, yet cancelling the option dialog ends the procedure at once:
    // neither the calibration nor the tuning opens.
    QTest::newRow("CEM tuning, recommendation declined")
        << "tuneCem" << true << "calibrationOption" << QStringList {"calibrationOption CEM Tuning"};
    QTest::newRow("CEM tuning without calibration")
        << "tuneCem" << false << "-" << QStringList {"calibrationOption CEM Tuning", "cemTuning"};
    QTest::newRow("CEM tuning after calibration")
        << "tuneCem" << true << "-"
        << QStringList {"calibrationOption CEM Tuning", "detectorCalibration 0", "cemTuning"};
    // A calibration that is not completed must keep the tuning from opening, so the list ends one
    // entry sooner than in the row before.
    QTest::newRow("CEM tuning, calibration not finished")
        << "tuneCem" << true << "detectorCalibration"
        << QStringList {"calibrationOption CEM Tuning", "detectorCalibration 0"};
}

void TestInstrumentCommands::serviceProcedures()
{
    QFETCH(QString, command);
    QFETCH(bool, calibrate);
    QFETCH(QString, rejected);
    QFETCH(QStringList, opened);
    // The first row connects and the later ones find the link up; asking each time lets a single
    // row run alone as well.
    if (!proxy()->isRgaConnected())
        QVERIFY(m_session->connectSimulator());
    // The answers have to be in place before the command is called, because the dialogs are opened
    // and answered within that call. This is also why the list can be compared right after it.
    m_dialogs->calibrateDetector = calibrate;
    m_dialogs->rejected = rejected;
    QVERIFY(QMetaObject::invokeMethod(window(), command.toLatin1().constData()));
    QCOMPARE(m_dialogs->opened, opened);
    QVERIFY(m_session->boxes().isEmpty());
}

// "cemVolts" and "emission" are the readings at the start, "instrumentFollows" tells whether they
// change after the question is answered, and "reply" is the button taken. An empty warning means
// that no box may be left.
void TestInstrumentCommands::sensitivityTuningWaits_data()
{
    QTest::addColumn<int>("cemVolts");
    QTest::addColumn<double>("emission");
    QTest::addColumn<bool>("instrumentFollows");
    QTest::addColumn<QMessageBox::StandardButton>("reply");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("opened");

    const QStringList procedure {"calibrationOption Sensitivity Tuning", "sensitivityTuning"};
    QTest::newRow("CEM off and filament on: no question")
        << 0 << 1.0 << true << QMessageBox::Ok << "" << procedure;
    // Cancelling is not an error: the procedure does not open, and no warning is given either.
    QTest::newRow("CEM on, cancelled")
        << 1400 << 1.0 << true << QMessageBox::Cancel << "" << QStringList();
    QTest::newRow("CEM goes off") << 1400 << 1.0 << true << QMessageBox::Ok << "" << procedure;
    QTest::newRow("CEM stays on")
        << 1400 << 1.0 << false << QMessageBox::Ok
        << "CEM: It takes too long to turn off the CEM. Please retry later." << QStringList();
    QTest::newRow("filament comes on") << 0 << 0.0 << true << QMessageBox::Ok << "" << procedure;
    QTest::newRow("filament stays off")
        << 0 << 0.0 << false << QMessageBox::Ok
        << "Filament: It takes too long to turn on the filament. Please retry later."
        << QStringList();
}

// Plays the instrument by writing readings straight into the driver's parameters. The command asks
// its question, the answer starts a timer that keeps writing the readings the row calls for, and
// tuneSensitivity() returns when its wait has been met or given up. The opened dialogs, the
// questions and the warnings are then compared with the row.
void TestInstrumentCommands::sensitivityTuningWaits()
{
    QFETCH(int, cemVolts);
    QFETCH(double, emission);
    QFETCH(bool, instrumentFollows);
    QFETCH(QMessageBox::StandardButton, reply);
    QFETCH(QString, warning);
    QFETCH(QStringList, opened);
    if (!proxy()->isRgaConnected())
        QVERIFY(m_session->connectSimulator());
    RgaParams *params = proxy()->rgaParams();
    QVERIFY(params);
    // The instrument's readings as the driver last read them; the side bar's
    // switch goes out, and the reading follows it only when told.
    params->setValue(Z20Cmd::cemVolt, QByteArray::number(cemVolts));
    params->setValue(Z20Cmd::ionizerEmission, QByteArray::number(emission));
    QTimer instrument;
    instrument.setInterval(1);
    // Either both readings go to what the tuning needs, CEM at 0 V and emission at 1.0, or both
    // are held at the row's starting values. Holding them takes repeated writing, since the
    // connected simulator answers with readings of its own.
    const auto follow = [&] {
        if (instrumentFollows) {
            params->setValue(Z20Cmd::cemVolt, "0");
            params->setValue(Z20Cmd::ionizerEmission, "1.0");
        } else {
            params->setValue(Z20Cmd::cemVolt, QByteArray::number(cemVolts));
            params->setValue(Z20Cmd::ionizerEmission, QByteArray::number(emission));
        }
    };
    connect(&instrument, &QTimer::timeout, this, follow);
    // What the simulator answers meanwhile is overwritten at once.
    QMetaObject::Connection answers
        = connect(proxy(), &DeviceManager::rgaParamValueChanged, this, [&] {
              if (instrument.isActive())
                  follow();
          });
    QStringList questions;
    ChoiceAnswers choices(ConnectedWindow::kChoiceAnswer);
    const auto followAndAnswer = [&](Prompts::Choice &box) {
        // The timer starts no sooner than the question, so the starting readings still stand when
        // the command decides whether it has to ask.
        instrument.start();
        return answer(reply, &questions)(box);
    };
    choices.on(QStringLiteral("CemOffQuestion"), followAndAnswer);
    choices.on(QStringLiteral("FilamentOnQuestion"), followAndAnswer);
    window()->tuneSensitivity();
    instrument.stop();
    disconnect(answers);

    QCOMPARE(m_dialogs->opened, opened);
    // One question is due when the CEM is on or the filament is off, and no row has both. So 1400
    // V with emission 1.0 gives 1, 0 V with 0.0 gives 1, and 0 V with 1.0 gives 0.
    QCOMPARE(questions.size(), int(cemVolts != 0 || emission == 0));
    QStringList warnings;
    for (QMessageBox *box : m_session->boxes())
        warnings << box->windowTitle() + QStringLiteral(": ") + box->text();
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList {warning});
    m_session->closeBoxes();
    // Leave the instrument as the simulator has it, read whole before the
    // next case sends anything: its lines would wait behind the reading.
    QSignalSpy status(proxy(), &DeviceManager::rgaFullStatusReady);
    proxy()->reqRgaFullStatus();
    QVERIFY(QTest::qWaitFor(
        [&] { return !status.isEmpty() && proxy()->pendingRgaCommandCount() == 0; }, 60000));
}

void TestInstrumentCommands::onlyChangedEventEnablesSent()
{
    if (!proxy()->isRgaConnected())
        QVERIFY(m_session->connectSimulator());
    // The values are static, thus shared by all windows and kept between cases. The copy serves as
    // the expected start and is put back at the end.
    const QList<int> start = MainWindow::eventEnableValues;
    QCOMPARE(start, (QList<int> {12704, 51198, 15, 1, 65, 141, 224, 31, 33007, 39}));
    const auto eventLines = [this] {
        QByteArrayList lines;
        for (const QByteArray &line : m_sent) {
            if (line.startsWith("STATus:EVent:ENable "))
                lines << line;
        }
        return lines;
    };
    // The first opening accepts the values unchanged and must send nothing. This shows in the
    // comparison further down, which allows one line in all.
    m_dialogs->eventValues = start;
    window()->openEventEnableSetup();
    QList<int> changed = start;
    // Only the entry at index 3 differs, 1 becoming 7, so the one line sent is
    // "STATus:EVent:ENable 3,7": the index, then the new value.
    changed[3] = 7;
    m_dialogs->eventValues = changed;
    window()->openEventEnableSetup();
    QTRY_COMPARE_WITH_TIMEOUT(eventLines(), QByteArrayList {"STATus:EVent:ENable 3,7"}, 10000);
    QCOMPARE(MainWindow::eventEnableValues, changed);
    // Rejected, nothing is sent or kept.
    changed[4] = 9;
    m_dialogs->eventValues = changed;
    m_dialogs->rejected = QStringLiteral("eventEnableSetup");
    window()->openEventEnableSetup();
    QCOMPARE(MainWindow::eventEnableValues[4], 65);
    // Gives a line sent by mistake time to show up; the count must still be the 1 from the
    // accepted change.
    QTest::qWait(200);
    QCOMPARE(eventLines().size(), 1);
    MainWindow::eventEnableValues = start;
}

// An empty "sent" means that nothing may go out, and the progress text is then not looked at. The
// question quotes the short form "INIT 0", while the line recorded is "INITialize 0".
void TestInstrumentCommands::resetQuestions_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QMessageBox::StandardButton>("reply");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("progress");

    QTest::newRow("communications, series V00 form")
        << false << "resetRgaComm" << QMessageBox::Cancel
        << "Reset: Do you want to reset RGA's communications? Command \"IN0\" will be sent to the "
           "RGA."
        << QByteArray() << "";
    QTest::newRow("communications, series Z20, cancelled")
        << true << "resetRgaComm" << QMessageBox::Cancel
        << "Reset: Do you want to reset RGA's communications? Command \"INIT 0\" will be sent to "
           "the RGA."
        << QByteArray() << "";
    QTest::newRow("communications, series Z20")
        << true << "resetRgaComm" << QMessageBox::Ok
        << "Reset: Do you want to reset RGA's communications? Command \"INIT 0\" will be sent to "
           "the RGA."
        << QByteArray("INITialize 0") << "Resetting... - %p%";
    QTest::newRow("factory settings, cancelled")
        << true << "resetRgaHw" << QMessageBox::Cancel
        << "Reset Settings: Do you want to reset RGA to default settings? This action cannot be "
           "undone."
        << QByteArray() << "";
    QTest::newRow("factory settings, then the status is read")
        << true << "resetRgaHw" << QMessageBox::Ok
        << "Reset Settings: Do you want to reset RGA to default settings? This action cannot be "
           "undone."
        << QByteArray("SETUP:DEFault") << "Reading RGA status - %p%";
}

void TestInstrumentCommands::resetQuestions()
{
    QFETCH(bool, connected);
    QFETCH(QString, command);
    QFETCH(QMessageBox::StandardButton, reply);
    QFETCH(QString, question);
    QFETCH(QByteArray, sent);
    QFETCH(QString, progress);
    if (connected && !proxy()->isRgaConnected())
        QVERIFY(m_session->connectSimulator());
    // Also guards the row without an RGA, which fails here if an earlier case has already
    // connected.
    QVERIFY(proxy()->isRgaConnected() == connected);
    // Connecting has traffic of its own, which must not count as sent by the reset.
    m_sent.clear();
    QStringList questions;
    ChoiceAnswers answers(ConnectedWindow::kChoiceAnswer);
    answers.on(QStringLiteral("ResetCommBox"), answer(reply, &questions));
    answers.on(QStringLiteral("ResetSettingsBox"), answer(reply, &questions));
    QVERIFY(QMetaObject::invokeMethod(window(), command.toLatin1().constData()));
    QCOMPARE(questions, QStringList {question});
    ProgressDialog *progressDialog = window()->progressDialog();
    if (sent.isEmpty()) {
        // Nothing can be waited for when nothing should happen, so a fixed 200 ms is allowed for a
        // wrong line to appear.
        QTest::qWait(200);
        QVERIFY(m_sent.isEmpty());
        QVERIFY(!progressDialog->isRunning());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_sent.contains(sent), 10000);
    QVERIFY(progressDialog->isRunning());
    QCOMPARE(progressDialog->progressBar()->format(), progress);
}

void TestInstrumentCommands::statusRefreshProgress()
{
    if (!proxy()->isRgaConnected())
        QVERIFY(m_session->connectSimulator());
    ProgressDialog *progressDialog = window()->progressDialog();
    // The full status stops the bar.
    window()->refreshRgaStatus();
    QVERIFY(progressDialog->isRunning());
    QCOMPARE(progressDialog->progressBar()->format(), QStringLiteral("Reading RGA status - %p%"));
    QCOMPARE(progressDialog->progressBar()->maximum(), 80);
    QTRY_VERIFY_WITH_TIMEOUT(!progressDialog->isRunning(), 20000);
    QVERIFY(m_session->boxes().isEmpty());

    // Without an answer the bar fills and tells the time-out.
    window()->refreshRgaStatus();
    // Cuts the window off from the status signal, so that the simulator's reply cannot stop the
    // bar before the ticks below have filled it.
    disconnect(proxy(), &DeviceManager::rgaFullStatusReady, window(), nullptr);
    // Ticks the bar by hand instead of waiting in real time: 0 to 80 makes 81 ticks, one more than
    // its maximum of 80.
    for (int tick = 0; tick <= 80; ++tick)
        progressDialog->onTimer();
    // Puts back the connection cut above. The window is shared, and without it a later status
    // refresh would never stop its bar on an answer.
    connect(proxy(), &DeviceManager::rgaFullStatusReady, window(),
            &MainWindow::onRgaFullStatusReady);
    QVERIFY(!progressDialog->isRunning());
    const QList<QMessageBox *> boxes = progressDialog->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("Timeout"));
    QCOMPARE(boxes.first()->text(),
             QStringLiteral(
                 "Failed to get full RGA status. Please check the connection and try again."));
    delete boxes.first();
}

void TestInstrumentCommands::pressureReductionAppliedOnce()
{
    ConfigurationManager *manager = window()->configurationManager();
    QSignalSpy updated(manager, &ConfigurationManager::pressureReductionUpdated);
    QAction *toggle = window()->form()->actionEnablePressureReduction;
    m_dialogs->reductionEnabled = true;
    m_dialogs->reductionFactor = 2.5;
    window()->editPressureReductionSettings();
    QVERIFY(toggle->isChecked());
    QVERIFY(manager->isPressureReductionEnabled());
    QCOMPARE(manager->pressureReductionFactor(), 2.5);
    // The switch and the factor both changed, and the menu's action was ticked along with them,
    // yet the manager may report only one update.
    QCOMPARE(updated.size(), 1);

    // Rejected: nothing changes.
    m_dialogs->reductionEnabled = false;
    m_dialogs->rejected = QStringLiteral("pressureReduction");
    window()->editPressureReductionSettings();
    QVERIFY(toggle->isChecked());
    QCOMPARE(updated.size(), 1);
    // The menu's own toggle still goes to the manager.
    toggle->setChecked(false);
    QVERIFY(!manager->isPressureReductionEnabled());
}

void TestInstrumentCommands::commonGasesKeepFullMasses()
{
    QSignalSpy updated(window(), &MainWindow::commonGasesUpdated);
    // 28.0 and 28.4 would fall together if masses were rounded to whole numbers, leaving 2 entries
    // instead of 3.
    m_dialogs->gasTable = {{28.0, QStringLiteral("N2")},
                           {28.4, QStringLiteral("Heavy")},
                           {44.0, QStringLiteral("CO2")}};
    window()->editCommonGases();
    QCOMPARE(updated.size(), 1);
    QCOMPARE(window()->commonGases(), m_dialogs->gasTable);
    const QVariantMap stored
        = window()->registryManager()->value(QStringLiteral("MassLib/CommonGases")).toMap();
    QCOMPARE(stored.size(), 3);
    // The keys are the masses as text, a whole one without decimals: 28.0 is stored as "28", 28.4
    // as "28.4".
    QCOMPARE(stored.value(QStringLiteral("28")).toString(), QStringLiteral("N2"));
    QCOMPARE(stored.value(QStringLiteral("28.4")).toString(), QStringLiteral("Heavy"));
    // Written to the store at once, and read back as two gases.
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("MassLib/CommonGases")).toMap().size(), 3);

    m_dialogs->gasTable = {{2.0, QStringLiteral("H2")}};
    m_dialogs->rejected = QStringLiteral("commonGases");
    window()->editCommonGases();
    QCOMPARE(updated.size(), 1);
    // The rejected table had a single gas, so a count of 3 shows that the accepted one was kept.
    QCOMPARE(window()->commonGases().size(), 3);
}

QTEST_MAIN(TestInstrumentCommands)
#include "tst_instrumentcommands.moc"
