// The main window's handling of instrument reports: the RGA's status codes
// by severity with their boxes, log lines, hints and opt-out, whether they
// end the run, the link's error codes and the connection error.
#include "ConnectedWindow.h"

#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "core/LinkCodes.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/RegistryManager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QtTest>

namespace {

// Packs a report the way the window receives it: the status in the upper 16 bits, the error bits
// in the lower 16, written as a decimal number. Status 0x2 with bits 0x80 gives 131072 + 128, so
// "131200". The bits must stay below 0x10000, or they would run into the status.
QString statusCode(uint status, uint bits)
{
    return QString::number((status << 16) + bits);
}

} // namespace

// The reports do not come from the simulator: each case emits the error signal itself, and the
// window handles it within that call, so boxes, log and run state can be checked right after it.
// One window serves all cases, and cleanup() brings it back to no run, no boxes and no silenced
// codes.
class TestInstrumentNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    // Has to stay first: Qt Test runs the slots in the order they are declared, and the connection
    // made for the second case is kept for the rest.
    void ignoredWithoutInstrument();
    void statusReports_data();
    void statusReports();
    void optOutSilencesTheBoxNotTheLog();
    void oneBoxPerCode();
    void overpressureBypassWhileFilamentSwitches();
    void linkErrors_data();
    void linkErrors();
    void strayBytesAreOnlyLogged();
    void refusedScriptLineTold_data();
    void refusedScriptLineTold();
    void connectionError();

private:
    DeviceProxy *proxy() const { return m_session->window->deviceProxy(); }
    std::unique_ptr<ConnectedWindow> m_session;
    QtMessageHandler m_previous = nullptr;
};

void TestInstrumentNotices::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    m_session = std::make_unique<ConnectedWindow>();
    QVERIFY(m_session->started());
    // The link connected later waits two minutes for a reply: what ends
    // sooner was not ended by its time-out.
    ethernetCommTimeout = 120000;
}

void TestInstrumentNotices::cleanupTestCase()
{
    // The window is destroyed while the quiet handler is still installed, so its closing messages
    // are filtered too.
    m_session.reset();
    qInstallMessageHandler(m_previous);
}

// Every case but the first runs connected, also when it runs alone.
void TestInstrumentNotices::init()
{
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("ignoredWithoutInstrument")
        && !proxy()->isRgaConnected())
        QVERIFY(m_session->connectSimulator());
}

void TestInstrumentNotices::cleanup()
{
    // The run is ended and drained before the boxes are closed, so that a box raised while
    // stopping is closed as well.
    if (m_session->window->isRunInProgress()) {
        m_session->window->configurationManager()->stop();
        QVERIFY(m_session->waitForIdle());
    }
    m_session->closeBoxes();
    // The list is static and would outlive the case. Left filled, the code silenced in
    // optOutSilencesTheBoxNotTheLog() would also give no box in other cases that report it.
    MainWindow::suppressedNotificationCodes.clear();
}

void TestInstrumentNotices::ignoredWithoutInstrument()
{
    MessageCapture capture;
    // Link codes and status codes alike are dropped without an instrument: there is neither a box
    // nor a log line.
    for (int code : {3, 4, 7, 8, 112, 113})
        Q_EMIT proxy()->error(code, statusCode(0x2, 0x80));
    QVERIFY(m_session->boxes().isEmpty());
    QVERIFY(capture.messages().isEmpty());
}

// An empty title stands for a report that gives no box. "runStops" is the outcome expected with
// the row's "stopOnErrors" setting, which not every severity heeds.
void TestInstrumentNotices::statusReports_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("bits");
    QTest::addColumn<bool>("stopOnErrors");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("runStops");

    const int v00 = LinkError::V00Status;
    const int z20 = LinkError::Z20Status;
    QTest::newRow("V00 single filament: warning") << v00 << 0x2u << 0x1u << true << "RGA Warning"
                                                  << "RGA reports: FIL_ERR - " << false;
    // Bits 0x81 are 0x80 and 0x01 together. 0x01 alone is the warning of the row before; the added
    // bit makes the whole report an error, and the run stops.
    QTest::newRow("V00 single and unlisted filament: error")
        << v00 << 0x2u << 0x81u << true << "RGA Error"
        << "Please see the hardware manual" << true;
    // The setting changes only what becomes of the run: the box is still titled as an error.
    QTest::newRow("V00 error with stop on errors off")
        << v00 << 0x2u << 0x80u << false << "RGA Error"
        << "RGA reports: FIL_ERR - " << false;
    QTest::newRow("V00 bad command: notice") << v00 << 0x1u << 0x1u << true << ""
                                             << "" << false;
    QTest::newRow("Z20 no CEM: notice") << z20 << 0x8u << 0x80u << true << ""
                                        << "" << false;
    QTest::newRow("Z20 power-on reset: notice") << z20 << 0x100u << 0x100u << true << ""
                                                << "" << false;
    // Bits 0x9 are 0x8 and 0x1, one critical and one an error. The critical one decides, and the
    // run ends although stopping on errors is switched off.
    QTest::newRow("Z20 critical and error: critical, stops anyway")
        << z20 << 0x20u << 0x9u << false << "RGA Error"
        << "Please refer to the hardware manual and app logs for additional error details." << true;
    QTest::newRow("Z20 filament error: toggling hint")
        << z20 << 0x2u << 0x8u << true << "RGA Error"
        << "This error can occur when toggling filament" << true;
    QTest::newRow("Z20 repeller: hint") << z20 << 0x80u << 0x2u << true << "RGA Error"
                                        << "repeller cage has shorted" << true;
    // The register is the position of the bit set in the status: 0x4 is bit 2, hence Register 2,
    // and error bits 0x1 give Bit 0.
    QTest::newRow("Z20 register and bit texts")
        << z20 << 0x4u << 0x1u << true << "RGA Error"
        << "QMF - RF_Amplitude_Mismatch (Register 2 - Bit 0)" << true;
    // Status 0x200 is bit 9 and error bits 0x4 are bit 2, hence Register 9 - Bit 2.
    // overpressureBypassWhileFilamentSwitches() sends the same code with the filament switching
    // and gets a question instead.
    QTest::newRow("Z20 Pirani test without filament switch: no hint")
        << z20 << 0x200u << 0x4u << true << "RGA Error"
        << "RGA reports: Overpressure - Pirani_Test_Fail (Register 9 - Bit 2)." << true;
    QTest::newRow("error bits 0: nothing") << z20 << 0x2u << 0x0u << true << ""
                                           << "" << false;
}

void TestInstrumentNotices::statusReports()
{
    QFETCH(int, series);
    QFETCH(uint, status);
    QFETCH(uint, bits);
    QFETCH(bool, stopOnErrors);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, runStops);

    // Set before the run starts, so that it holds when the report arrives.
    m_session->window->setStopScanOnErrors(stopOnErrors);
    QVERIFY(m_session->startRun());
    // Whether the run's start switched the filament is no matter here.
    m_session->window->onTogglingFilament(false);
    // Starts after the run has begun, so that only what the report itself logs is searched.
    MessageCapture capture;
    Q_EMIT proxy()->error(series, statusCode(status, bits));

    const QList<QMessageBox *> boxes = m_session->boxes();
    if (title.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        // Notices are logged as information; bits 0 are not reported at all.
        QCOMPARE(capture.contains(QtInfoMsg, QStringLiteral("RGA reports:")), bits != 0);
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->windowTitle(), title);
        // The box carries its code as object name, such as "131073" for status 0x2 with bits 0x1.
        QCOMPARE(boxes.first()->objectName(), statusCode(status, bits));
        QCOMPARE(boxes.first()->textFormat(), Qt::PlainText);
        // A text ending in a full stop is the whole box text.
        if (text.endsWith(QLatin1Char('.')) && text.startsWith(QStringLiteral("RGA reports:")))
            QCOMPARE(boxes.first()->text(), text);
        else
            QVERIFY2(boxes.first()->text().contains(text), qPrintable(boxes.first()->text()));
    }
    // Checked for every row, also those without a box: a notice must leave the run going.
    QCOMPARE(m_session->window->isRunInProgress(), !runStops);
    // The window is shared, so the next case finds errors stopping the run again.
    m_session->window->setStopScanOnErrors(true);
}

void TestInstrumentNotices::optOutSilencesTheBoxNotTheLog()
{
    const QString code = statusCode(0x2, 0x1);
    Q_EMIT proxy()->error(LinkError::V00Status, code);
    QList<QMessageBox *> boxes = m_session->boxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->checkBox());
    QCOMPARE(boxes.first()->checkBox()->text(), QStringLiteral("Do not show this message again."));
    // Ticked before the button is clicked, because the choice is taken over when the box closes.
    boxes.first()->checkBox()->setChecked(true);
    boxes.first()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_session->boxes().isEmpty(), 10000);
    // Kept as a number, not as the text of the report: status 0x2 with bits 0x1 is 131073.
    QCOMPARE(MainWindow::suppressedNotificationCodes, QList<unsigned int> {code.toUInt()});

    MessageCapture capture;
    Q_EMIT proxy()->error(LinkError::V00Status, code);
    QVERIFY(m_session->boxes().isEmpty());
    // Silenced does not mean lost: the report is still logged as a warning, with a remark that its
    // box is off.
    QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("Notification is off.")));
    // Another code still has its box.
    Q_EMIT proxy()->error(LinkError::Z20Status, statusCode(0x4, 0x1));
    QCOMPARE(m_session->boxes().size(), 1);
}

void TestInstrumentNotices::oneBoxPerCode()
{
    const QString code = statusCode(0x4, 0x2);
    // Two equal reports in a row while the first box is open: the second must not put another box
    // beside it.
    Q_EMIT proxy()->error(LinkError::Z20Status, code);
    Q_EMIT proxy()->error(LinkError::Z20Status, code);
    QCOMPARE(m_session->boxes().size(), 1);
    // Closed, the next report shows again.
    m_session->closeBoxes();
    Q_EMIT proxy()->error(LinkError::Z20Status, code);
    QCOMPARE(m_session->boxes().size(), 1);
}

void TestInstrumentNotices::overpressureBypassWhileFilamentSwitches()
{
    // The connection below fills this local list, so it has to be cut before the case ends.
    QByteArrayList sent;
    connect(proxy(), &DeviceManager::sent, this,
            [&sent](const QByteArray &line) { sent << line.trimmed(); });
    // With the filament marked as switching, the failed Pirani test is put as a question with a
    // way to go on, not as an error.
    m_session->window->onTogglingFilament(true);
    Q_EMIT proxy()->error(LinkError::Z20Status, statusCode(0x200, 0x4));
    const QList<QMessageBox *> boxes = m_session->boxes();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QCOMPARE(box->windowTitle(), QStringLiteral("Turning On Filament"));
    QVERIFY(box->text().contains(QStringLiteral("Do you want to continue?")));
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("Continue Anyway"));
    // The spy has to exist before the click, as the signal comes within it. The line to the
    // instrument may go out later and is therefore waited for.
    QSignalSpy filament(proxy(), &DeviceProxy::togglingFilament);
    box->button(QMessageBox::Ok)->click();
    // The interlock goes off first, then the filament is switched on.
    QCOMPARE(filament.size(), 1);
    QCOMPARE(filament.first().first().toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(sent.contains("INTERLOCK:PIRANI:ENable 0"), 10000);
    // Removes every connection of this signal to the test object; the recording one is the only
    // one made here.
    disconnect(proxy(), &DeviceManager::sent, this, nullptr);
    // The mark is kept by the shared window and would turn a later overpressure report into the
    // question again.
    m_session->window->onTogglingFilament(false);
}

// "text" is both the box's whole text and what the log must contain, at the level given in
// "logType".
void TestInstrumentNotices::linkErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("logType");

    QTest::newRow("3 trigger time-out")
        << 3 << ""
        << "Hardware Trigger Timeout"
        << "Hardware trigger timeout has expired." << int(QtWarningMsg);
    // The info is shown as it came: the tags must appear as characters in the box and must not
    // turn the word bold.
    QTest::newRow("4 trigger error, its info as plain text")
        << 4 << "<b>Trigger</b> failed"
        << "Error"
        << "<b>Trigger</b> failed" << int(QtCriticalMsg);
    QTest::newRow("112 named") << 112 << "MSQ320"
                               << "Error"
                               << "Failed to communicate to MSQ320. Communication timed out."
                               << int(QtCriticalMsg);
    // An empty name is replaced by "instrument", so that the sentence stays whole. Otherwise 112
    // and 113 read alike.
    QTest::newRow("113 unnamed") << 113 << ""
                                 << "Error"
                                 << "Failed to communicate to instrument. Communication timed out."
                                 << int(QtCriticalMsg);
    QTest::newRow("114 retries spent")
        << 114 << "RGA"
        << "Error"
        << "Failed to communicate to RGA. Unexpected data received." << int(QtCriticalMsg);
}

void TestInstrumentNotices::linkErrors()
{
    QFETCH(int, code);
    QFETCH(QString, info);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, logType);

    QVERIFY(m_session->startRun());
    MessageCapture capture;
    Q_EMIT proxy()->error(code, info);
    const QList<QMessageBox *> boxes = m_session->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), title);
    QCOMPARE(boxes.first()->text(), text);
    // The trigger time-out has a fixed text, so its format is left open. The other codes can carry
    // text from outside and must be shown plain.
    if (code != 3)
        QCOMPARE(boxes.first()->textFormat(), Qt::PlainText);
    QVERIFY(capture.contains(QtMsgType(logType), text));
    // Every code in the table ends the run, the trigger time-out included, although that one is
    // logged as a mere warning.
    QVERIFY(!m_session->window->isRunInProgress());
}

// Bytes nobody asked for (the code without a name) are the log's alone: no
// box, and the run goes on.
void TestInstrumentNotices::strayBytesAreOnlyLogged()
{
    QVERIFY(m_session->startRun());
    Q_EMIT proxy()->error(LinkError::UnexpectedData, QString());
    QVERIFY(m_session->boxes().isEmpty());
    QVERIFY(m_session->window->isRunInProgress());
}

// "after" is the last sentence of the box, which tells the user what becomes of the run under the
// row's setting.
void TestInstrumentNotices::refusedScriptLineTold_data()
{
    QTest::addColumn<bool>("stopOnErrors");
    QTest::addColumn<QString>("after");

    QTest::newRow("stop on errors") << true << "The run is stopped.";
    QTest::newRow("errors do not stop")
        << false << "The step waits there until the run is stopped.";
}

// A hardware-control line the driver refuses in a run (edited into the
// running step, so that the check before the run never saw it) is told in a
// box within seconds, with the line and why; the run then goes as on an
// RGA error.
void TestInstrumentNotices::refusedScriptLineTold()
{
    QFETCH(bool, stopOnErrors);
    QFETCH(QString, after);

    MainWindow *window = m_session->window.get();
    window->setStopScanOnErrors(stopOnErrors);
    ConfigurationManager *manager = window->configurationManager();
    // The stop of an earlier run has drained, so the step can start.
    QTRY_VERIFY_WITH_TIMEOUT(!proxy()->isStopping() && proxy()->rgaMode() == 0, 20000);
    ControlCfg control;
    // 12 lies within the allowed 4 to 16, so this script passes the check made before a run.
    control.setScript(QStringLiteral("IONIZER:ION:VOLT 12\nIDLE 0.05"));
    manager->setCfgs({&control});
    Q_EMIT manager->cfgsUpdated();
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(false);
    manager->run();
    // The script may be edited only once the run is under way; sooner, the check before the run
    // would see the bad line.
    QTRY_VERIFY_WITH_TIMEOUT(
        manager->runState() == ConfigurationManager::RunState::Running, 20000);
    // The step is taken from the manager, because the edit has to reach the one being run. An
    // empty list or a step of another kind gives null, which the next line catches.
    auto *running = qobject_cast<ControlCfg *>(manager->cfgs().value(0));
    QVERIFY(running);
    // The value starts with a good number but does not end there: "12BOGUS" must be refused as a
    // whole, not read as 12.
    running->setScript(QStringLiteral("IONIZER:ION:VOLT 12BOGUS\nIDLE 0.05"));

    QTRY_COMPARE_WITH_TIMEOUT(m_session->boxes().size(), 1, 30000);
    QMessageBox *box = m_session->boxes().first();
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    // The whole text is compared: the refused line word for word, the reason with its range, then
    // the sentence for the row's setting.
    QCOMPARE(box->text(),
             QStringLiteral("The hardware control step stopped at command \"IONIZER:ION:VOLT "
                            "12BOGUS\".\n\nThe instrument's driver refused it. Its value must be "
                            "a number from 4 to 16.\n\n")
                 + after);
    // With stopping switched off the run is still in progress here, waiting at the refused step;
    // cleanup() then ends it.
    QCOMPARE(window->isRunInProgress(), !stopOnErrors);
    window->setStopScanOnErrors(true);
}

void TestInstrumentNotices::connectionError()
{
    MainWindow *window = m_session->window.get();
    ConnectionManager *connections = window->connectionManager();
    QVERIFY(m_session->startRun());
    {
        // With the connect dialog open, the dialog tells the user.
        ConnectDialog dialog(proxy(), connections, window->registryManager(), nullptr);
        dialog.show();
        Q_EMIT connections->error(QStringLiteral("Failed to connect to <i>rga</i>."));
        QVERIFY(m_session->boxes().isEmpty());
        // Who tells the user makes no difference to the run: it ends in both halves.
        QVERIFY(!window->isRunInProgress());
    }
    // The first error has ended the run, so another is needed to show that the second one ends it
    // too.
    QVERIFY(m_session->startRun());
    Q_EMIT connections->error(QStringLiteral("Failed to connect to <i>rga</i>."));
    const QList<QMessageBox *> boxes = m_session->boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(boxes.first()->text(), QStringLiteral("Failed to connect to <i>rga</i>."));
    // The name in the message may contain markup characters; plain text shows "<i>rga</i>" just as
    // it was given.
    QCOMPARE(boxes.first()->textFormat(), Qt::PlainText);
    QVERIFY(!window->isRunInProgress());
}

QTEST_MAIN(TestInstrumentNotices)
#include "tst_instrumentnotices.moc"
