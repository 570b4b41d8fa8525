/*
 * Drives the detector calibration dialog, the calibration option box and the electronics
 * calibration table through their widgets, and compares labels, buttons, dialog results and the
 * lines the instrument receives. One scripted instrument is logged in by init and handed from test
 * to test, so each test starts with a settled link, an empty transcript and a prompt handler that
 * answers yes. A test that cuts the driver's report marks the instrument for renewal: cleanup
 * drops it and the next init builds another. The simulator tests connect a facade of their own to
 * an in-process server.
 */
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/ThreadedServer.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "servicetools/CalOptMessageBox.h"
#include "servicetools/DetectorCalibrationDialog.h"
#include "servicetools/MultiCalibration.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include "ServiceShots.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Far beyond any test: the ticks come only from the test's own waits.
constexpr double handTicked = 1e6;

// The lookup goes by object name and its result is used at once. findChild returns null for an
// unknown name, so the name must change here and in the dialog together.
QString elapsedLabel(QDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("timeElapsedLabel"))->text();
}

QDialogButtonBox::StandardButtons buttons(QDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->standardButtons();
}

QPushButton *calButton(MultiCalibration &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("calibrateButton"));
}

QTableWidget *table(MultiCalibration &dialog)
{
    return dialog.findChild<QTableWidget *>();
}

// Procedures are numbered from 1 and table rows from 0: the status of procedure 3 is read from row
// 2.
QString statusOf(MultiCalibration &dialog, int procedure)
{
    return table(dialog)->item(procedure - 1, MultiCalibration::Col_Status)->text();
}

// Writes every row, not just the wanted ones, so the result does not depend on which procedures
// the dialog ticks by default. With {3, 5}, rows 2 and 4 are checked and the others cleared.
void tickOnly(MultiCalibration &dialog, const QList<int> &procedures)
{
    for (int row = 0; row < table(dialog)->rowCount(); ++row)
        table(dialog)->item(row, 0)->setCheckState(procedures.contains(row + 1) ? Qt::Checked
                                                                                : Qt::Unchecked);
}

// An in-process simulator behind a facade, logged in and quiet.
struct SimulatedRga
{
    // The server is built first because connectTcp needs its port. The constructor only records
    // the outcome in ready: a test must check that itself before it uses the proxy.
    SimulatedRga(std::function<sim::SimulatorServer *()> factory, const char *loginName)
        : server(std::move(factory))
    {
        // The spy must exist before the connection is started, or a status signal that comes early
        // would be missed and the wait would run its full 30 s.
        QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
        proxy.connectTcp(QString::fromLatin1(loginName),
                         QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                         QStringLiteral("127.0.0.1"), server.port(), SW::CommDevice_RGA);
        // Both conditions are needed: the full status shows that the login got through, and the
        // empty queue that no start-up command is left to mix with the lines a test counts.
        ready = QTest::qWaitFor(
            [&] { return !status.isEmpty() && proxy.pendingRgaCommandCount() == 0; }, 30000);
    }
    // The link is closed while both members still exist. Afterwards the proxy is destroyed before
    // the server, as members go in reverse order of declaration.
    ~SimulatedRga() { proxy.disconnectDevice(); }

    // Must stay declared before the proxy, so that the server outlives its client.
    ThreadedServer server;
    DeviceProxy proxy;
    bool ready = false;
};

} // namespace

// The detector calibration, the calibration option box and the electronics
// calibration against a scripted series Z20 instrument and the simulators.
class TestCalibrationDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void detectorEnds_data();
    void detectorEnds();
    void detectorTimesOut_data();
    void detectorTimesOut();
    void detectorBusyRgaSendsNothing();
    void detectorAbortQuestion_data();
    void detectorAbortQuestion();
    void detectorOnSimulators_data();
    void detectorOnSimulators();
    void calibrationOptionBox_data();
    void calibrationOptionBox();
    void electronicsSequenceAndTiming();
    void electronicsResults_data();
    void electronicsResults();
    void electronicsStopConsumesReply();
    void electronicsOnEcholab();

private:
    // The driver reports the end a second after its command; held back, the
    // dialog waits. The link is made anew for the next test.
    void holdReports();
    // Shared by the tests, since a login is slow compared with a settle. Script values set by one
    // test stay for the next, so a test that depends on a reply sets it first.
    std::unique_ptr<ScriptedRga> m_z20;
    QStringList m_messages;
    // The answer given to confirmation prompts. It is read when the prompt appears, so a test may
    // change it at any time before that.
    bool m_answer = true;
    // Set when a test has altered the link in a way that init cannot see from the connection
    // state.
    bool m_renew = false;
};

void TestCalibrationDialogs::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    // The parser is given a command line of one word, the program name. A named QByteArray is used
    // because argv needs writable characters that stay alive during the call.
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}

void TestCalibrationDialogs::init()
{
    if (!m_z20 || !m_z20->proxy.isRgaConnected()) {
        // The old instrument is destroyed before the new one is built, so the two never exist side
        // by side.
        m_z20.reset();
        m_z20 = std::make_unique<ScriptedRga>(z20Id);
        QVERIFY(m_z20->login());
    }
    // Lines still on their way from the login or the last test must arrive before the transcript
    // is cleared; otherwise they would show up in this test's transcript.
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
    m_messages.clear();
    m_answer = true;
    // Prompts are answered by this handler, so no box blocks the test. It notes the text first,
    // which lets a test check both that a question was asked and how it was worded.
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_messages << box.text;
        return m_answer;
    });
}

void TestCalibrationDialogs::cleanup()
{
    // The handler captures this object, so it is taken out after each test instead of staying
    // installed past the object's life.
    Prompts::setConfirmationBox({});
    if (m_renew)
        m_z20.reset();
    m_renew = false;
}

void TestCalibrationDialogs::holdReports()
{
    // The null slot matches every slot of the proxy joined to this signal. Only the step from
    // driver to proxy is cut: a test can still emit the proxy's own signal by hand to play the
    // report.
    QObject::disconnect(m_z20->proxy.rga(), &RgaDevice::electrometerCalFinished, &m_z20->proxy,
                        nullptr);
    // The connection stays up, so init would take the instrument for usable. The flag makes
    // cleanup drop it, and with it the missing signal connection.
    m_renew = true;
}

void TestCalibrationDialogs::detectorEnds_data()
{
    QTest::addColumn<int>("standAlone");
    QTest::newRow("stand-alone stays open") << 1;
    QTest::newRow("chained closes accepted") << 0;
}

// With hand-ticked time the dialog cannot time out, so the end can only come from the instrument's
// report. Chained (0), the dialog closes itself as accepted; stand-alone (1), it shows the result
// and waits for OK.
void TestCalibrationDialogs::detectorEnds()
{
    QFETCH(int, standAlone);
    DetectorCalibrationDialog dialog(&m_z20->proxy, standAlone);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.setTimeScale(handTicked);
    dialog.show();
    QCOMPARE(elapsedLabel(dialog), QStringLiteral("Dectector calibration starting..."));
    QCOMPARE(buttons(dialog), QDialogButtonBox::Abort);
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("ELECtrometer:CALibrate"), 10000);
    if (standAlone == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(elapsedLabel(dialog), QStringLiteral("Calibration is finished."),
                              10000);
    QVERIFY(finished.isEmpty());
    // Hardly any time has passed on the dialog's scaled clock, so a full bar shows that the report
    // moves it straight to its end.
    QCOMPARE(dialog.findChild<QProgressBar *>()->value(), 120);
    QCOMPARE(buttons(dialog), QDialogButtonBox::Ok);
    keepShot(&dialog, QStringLiteral("detector-calibration-finished"));
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
}

void TestCalibrationDialogs::detectorTimesOut_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("closed with OK") << false;
    QTest::newRow("closed with Escape") << true;
}

// With the report held back and time sped up, only the time-out can end the run. The dialog is
// chained here, yet it must stay open with its message: closing itself is kept for success.
void TestCalibrationDialogs::detectorTimesOut()
{
    QFETCH(bool, escape);
    holdReports();
    DetectorCalibrationDialog dialog(&m_z20->proxy, 0);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.setTimeScale(0.005);
    dialog.show();
    QCOMPARE(elapsedLabel(dialog), QStringLiteral("Dectector calibration starting..."));
    QCOMPARE(buttons(dialog), QDialogButtonBox::Abort);
    QTRY_COMPARE_WITH_TIMEOUT(elapsedLabel(dialog),
                              QStringLiteral("Calibration is timed out. Please retry later."),
                              20000);
    QCOMPARE(dialog.findChild<QProgressBar *>()->value(), 120);
    QCOMPARE(buttons(dialog), QDialogButtonBox::Ok);
    // The time-out also sends a command to the instrument, the same one as an abort. The settle
    // after it keeps that traffic within this test.
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("QMF:MASS:LOCK 0"), 10000);
    QVERIFY(m_z20->settle());
    keepShot(&dialog, QStringLiteral("detector-calibration-timed-out"));
    // A late report changes nothing, and OK does not pass as a calibration.
    Q_EMIT m_z20->proxy.electrometerCalFinished();
    // The signal was emitted directly, so a dialog that still listened would have closed before
    // this check. Both ways of closing must then give Rejected, so that a caller does not go on as
    // if calibrated.
    QVERIFY(finished.isEmpty());
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
}

// The dialog has to find the instrument busy, tell the user through the prompt and reject itself
// without sending the calibration command.
void TestCalibrationDialogs::detectorBusyRgaSendsNothing()
{
    // Busy for a few seconds: long enough for the dialog's check.
    QVERIFY(m_z20->proxy.startHardwareControl({"IDLE 5"}, false, 0, 0));
    QVERIFY(m_z20->settle());
    // Clears the lines of the hardware control, so the later check sees only what the dialog
    // itself causes.
    m_z20->clearTranscript();
    DetectorCalibrationDialog dialog(&m_z20->proxy, 1);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
    QCOMPARE(m_messages, QStringList {"RGA is not available for detector calibration."});
    QVERIFY(m_z20->settle());
    QVERIFY(!m_z20->lines.contains("ELECtrometer:CALibrate"));
    // The busy state belongs to the shared instrument. Without this wait the next test could start
    // its dialog while the instrument is still occupied.
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->proxy.rgaMode() == 0, 30000);
}

void TestCalibrationDialogs::detectorAbortQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes stops and rejects") << true;
    QTest::newRow("no goes on") << false;
}

void TestCalibrationDialogs::detectorAbortQuestion()
{
    QFETCH(bool, yes);
    // Set after init, which has put the answer back to yes.
    m_answer = yes;
    holdReports();
    DetectorCalibrationDialog dialog(&m_z20->proxy, 1);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.setTimeScale(handTicked);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("ELECtrometer:CALibrate"), 10000);
    QVERIFY(m_z20->settle());
    // Cleared once the calibration command has been seen, so that a mass lock line found later can
    // only come from the abort or from the end of the run.
    m_z20->clearTranscript();
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Abort)->click();
    // No wait is needed: the click runs the handler directly, so the question has been asked and
    // answered when click returns.
    QCOMPARE(m_messages, QStringList {"Do you want to abort the calibration?"});
    if (yes) {
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
        QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("QMF:MASS:LOCK 0"), 10000);
        return;
    }
    QVERIFY(finished.isEmpty());
    // Escape while it runs does nothing either.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    keepShot(&dialog, QStringLiteral("detector-calibration-running"));
    // Plays the report that holdReports cut off. The run declined to abort must still finish
    // normally, and the check below shows that a normal end sends no mass lock command.
    Q_EMIT m_z20->proxy.electrometerCalFinished();
    QCOMPARE(elapsedLabel(dialog), QStringLiteral("Calibration is finished."));
    QVERIFY(m_z20->settle());
    QVERIFY(!m_z20->lines.contains("QMF:MASS:LOCK 0"));
}

void TestCalibrationDialogs::detectorOnSimulators_data()
{
    QTest::addColumn<bool>("echolite");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("echolab") << false << QByteArray("ELECtrometer:CALibrate");
    QTest::newRow("echolite") << true << QByteArray("cl");
}

// Runs the dialog at its real pace against each simulator, twice over one link: first stand-alone,
// then chained. The second pass also shows that a finished calibration leaves the link ready for
// another.
void TestCalibrationDialogs::detectorOnSimulators()
{
    QFETCH(bool, echolite);
    QFETCH(QByteArray, command);
    SimulatedRga rga(
        [echolite]() -> sim::SimulatorServer * {
            // The return type is spelled out on the lambda because the two branches return
            // pointers to different classes, from which no common type would be deduced.
            if (echolite)
                return new sim::Msq100Simulator(0);
            return new sim::RgaSimulator(0, sim::EcholabVariant {});
        },
        echolite ? sim::echolite::rgaLoginName : sim::echolab::rgaLoginName);
    QVERIFY(rga.ready);
    // Made after the login, so the lines counted at the end come from the two dialogs alone.
    QSignalSpy sent(&rga.proxy, &DeviceManager::sent);
    for (int standAlone : {1, 0}) {
        DetectorCalibrationDialog dialog(&rga.proxy, standAlone);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        if (standAlone == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(elapsedLabel(dialog),
                                      QStringLiteral("Calibration is finished."), 30000);
            QCOMPARE(dialog.findChild<QProgressBar *>()->value(), 120);
            QVERIFY(finished.isEmpty());
            dialog.accept();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
            QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
        }
    }
    QByteArrayList lines;
    // Trimmed so that a line ending does not defeat the comparison. Exactly two matches mean one
    // calibration command for each dialog.
    for (const QList<QVariant> &line : sent)
        lines << line.at(0).toByteArray().trimmed();
    QCOMPARE(lines.count(command), 2);
}

void TestCalibrationDialogs::calibrationOptionBox_data()
{
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<bool>("tick");
    QTest::newRow("continue, calibrate") << true << true;
    QTest::newRow("continue, skip the calibration") << true << false;
    QTest::newRow("cancel") << false << true;
}

void TestCalibrationDialogs::calibrationOptionBox()
{
    QFETCH(bool, proceed);
    QFETCH(bool, tick);
    CalOptMessageBox box(QStringLiteral("CEM Tuning"));
    QCOMPARE(box.windowTitle(), QStringLiteral("CEM Tuning"));
    QVERIFY(box.checkBox()->isChecked());
    QCOMPARE(box.checkBox()->text(), QStringLiteral("Calibrate Detector"));
    // exec blocks in its own event loop, so the clicks are queued beforehand. The zero timer fires
    // once that loop runs, when the box is on show.
    QTimer::singleShot(0, &box, [&] {
        keepShot(&box, QStringLiteral("calibration-option"));
        box.checkBox()->setChecked(tick);
        for (QAbstractButton *button : box.buttons()) {
            const bool isContinue = button->text() == QStringLiteral("Continue");
            // With proceed true only Continue matches; with proceed false it is the other button.
            // Comparing the two flags covers both cases without naming the cancel button.
            if (isContinue == proceed)
                button->click();
        }
    });
    QCOMPARE(box.exec(), proceed ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // The tick is read after the box has closed and does not depend on the button: after a cancel
    // it is still the one the user left.
    QCOMPARE(box.checkBox()->isChecked(), tick);
}

// Runs at the real time scale, as the gaps between commands are what is tested. Procedures 3 and 5
// are ticked, so the run must also skip the unticked one between them.
void TestCalibrationDialogs::electronicsSequenceAndTiming()
{
    m_z20->script.values["STATus:EVent:0"] = "0";
    MultiCalibration dialog(&m_z20->proxy);
    dialog.show();
    QCOMPARE(table(dialog)->rowCount(), 7);
    QCOMPARE(table(dialog)->item(2, MultiCalibration::Col_ProcName)->text(),
             QStringLiteral("Analog Scan High Mass Offset"));
    tickOnly(dialog, {3, 5});
    // Restarted just before the click, so that the click and the arrival times of the lines are
    // read from one clock.
    m_z20->clock.restart();
    QTest::mouseClick(calButton(dialog), Qt::LeftButton);
    const qint64 clicked = m_z20->clock.elapsed();
    QCOMPARE(calButton(dialog)->text(), QStringLiteral("Stop"));
    QCOMPARE(statusOf(dialog, 3), QStringLiteral("Pending"));
    QCOMPARE(statusOf(dialog, 1), QString());
    // Rows are locked during a run, unticked ones too, so the selection cannot change under the
    // sequence. They are released again at the end.
    QVERIFY(!(table(dialog)->item(0, 0)->flags() & Qt::ItemIsEnabled));
    keepShot(&dialog, QStringLiteral("electronics-calibration-pending"));

    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("CALIBRATE 5"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(calButton(dialog)->text(), QStringLiteral("Calibrate"), 30000);
    const qint64 first = m_z20->timeOf("CALIBRATE 3");
    // The event status is asked after each procedure. The time needed is that of the first query,
    // which must lie between the two CALIBRATE lines, as the last check requires.
    const qint64 asked = m_z20->timeOf("STATus:EVent? 0");
    const qint64 second = m_z20->timeOf("CALIBRATE 5");
    QVERIFY2(first - clicked >= 90 && first - clicked < 1500,
             qPrintable(QString::number(first - clicked)));
    // The run time starts when the command is sent, a little before it arrives.
    QVERIFY2(asked - first >= 7500 && asked - first < 10000,
             qPrintable(QString::number(asked - first)));
    QVERIFY2(second - asked > 0 && second - asked < 1500,
             qPrintable(QString::number(second - asked)));
    QCOMPARE(statusOf(dialog, 3), QStringLiteral("Complete"));
    QCOMPARE(statusOf(dialog, 5), QStringLiteral("Complete"));
    QVERIFY(table(dialog)->item(0, 0)->flags() & Qt::ItemIsEnabled);
    keepShot(&dialog, QStringLiteral("electronics-calibration-done"));
}

void TestCalibrationDialogs::electronicsResults_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("status");
    QTest::newRow("0") << QByteArray("0") << "Complete";
    // A reply other than 0 is not a failure in itself: 4096 has a single bit set and still counts
    // as complete, while the single bits of 2, 32 and 8192 each mean failure.
    QTest::newRow("procedure running") << QByteArray("4096") << "Complete";
    QTest::newRow("invalid parameter") << QByteArray("2") << "Failed";
    QTest::newRow("command time-out") << QByteArray("32") << "Failed";
    QTest::newRow("procedure fail") << QByteArray("8192") << "Failed";
}

void TestCalibrationDialogs::electronicsResults()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, status);
    m_z20->script.values["STATus:EVent:0"] = value;
    MultiCalibration dialog(&m_z20->proxy);
    // The scale of 0.01 cuts the waits between command and query, as only the marking of the reply
    // matters here.
    dialog.setTimeScale(0.01);
    dialog.show();
    tickOnly(dialog, {2, 6});
    QTest::mouseClick(calButton(dialog), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(calButton(dialog)->text(), QStringLiteral("Calibrate"), 30000);
    QCOMPARE(statusOf(dialog, 2), status);
    QCOMPARE(statusOf(dialog, 6), status);
    // Two queries mean that both procedures ran: a failure of procedure 2 does not stop the
    // sequence before 6.
    QCOMPARE(m_z20->lines.count("STATus:EVent? 0"), 2);
}

void TestCalibrationDialogs::electronicsStopConsumesReply()
{
    // A reply that would mark a finished procedure as Failed. If the dialog treated it as a normal
    // result after the stop, the Cancelled mark would be overwritten.
    m_z20->script.values["STATus:EVent:0"] = "8192";
    MultiCalibration dialog(&m_z20->proxy);
    dialog.show();
    tickOnly(dialog, {3, 4});
    QTest::mouseClick(calButton(dialog), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("CALIBRATE 3"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(dialog, 3), QStringLiteral("In Progress..."), 10000);
    // Watches from just before the stop, so the one reply counted below belongs to the interrupted
    // procedure.
    QSignalSpy replies(&m_z20->proxy, &DeviceManager::rgaEventStatus);
    QTest::mouseClick(calButton(dialog), Qt::LeftButton);
    QCOMPARE(calButton(dialog)->text(), QStringLiteral("Calibrate"));
    QCOMPARE(statusOf(dialog, 3), QStringLiteral("Cancelled"));
    // Procedure 4 was only pending. It loses its mark and is not shown as cancelled, because it
    // never started.
    QCOMPARE(statusOf(dialog, 4), QString());
    QVERIFY(table(dialog)->item(3, 0)->flags() & Qt::ItemIsEnabled);
    // The interrupted procedure's reply is asked and taken without a mark.
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 10000);
    QCOMPARE(statusOf(dialog, 3), QStringLiteral("Cancelled"));
    QVERIFY(m_z20->settle());
    QVERIFY(!m_z20->lines.contains("CALIBRATE 4"));
}

void TestCalibrationDialogs::electronicsOnEcholab()
{
    SimulatedRga rga([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); },
                     sim::echolab::rgaLoginName);
    QVERIFY(rga.ready);
    MultiCalibration dialog(&rga.proxy);
    dialog.setTimeScale(0.2);
    dialog.show();
    tickOnly(dialog, {2, 6});
    QTest::mouseClick(calButton(dialog), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(calButton(dialog)->text(), QStringLiteral("Calibrate"), 30000);
    QCOMPARE(statusOf(dialog, 2), QStringLiteral("Complete"));
    QCOMPARE(statusOf(dialog, 6), QStringLiteral("Complete"));
}

QTEST_MAIN(TestCalibrationDialogs)
#include "tst_calibrationdialogs.moc"
