// The calibration and tuning windows as the main window opens them, on the
// simulator programs started on port 818: the detector calibration from the
// menu and before a CEM tuning, the sensitivity tuning, and the leak-rate
// tuning from the leak test's "Tune...". Under Xvfb, SERVICE_SHOTS=<folder>
// keeps pictures of the finished windows.
#include "cfgeditors/ConfigurationAccordion.h"
#include "cfgeditors/ConfigurationPane.h"
#include "cfgeditors/LeakTestGui.h"
#include "common/ChoiceAnswers.h"
#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "core/SwEnums.h"
#include "foundation/EnumTexts.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "servicetools/DetectorCalibrationDialog.h"

#include "ServiceShots.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Tries a line edit first and falls back to a label, so one helper reads both kinds. A name that
// fits neither ends in a null pointer.
QString textOf(QWidget *dialog, const char *name)
{
    if (auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    return dialog->findChild<QLabel *>(QLatin1String(name))->text();
}

QAbstractButton *boxButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

// Replaces the old text by key presses, so the field's validator sees the input as it would from a
// user.
void typeInto(QWidget *dialog, const char *name, const QString &text)
{
    auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name));
    edit->clear();
    QTest::keyClicks(edit, text);
}

// "Continue" in the calibration option box, with or without the calibration.
void continueOption(QWidget *widget, bool calibrate)
{
    auto *box = static_cast<QMessageBox *>(widget);
    // The tick has to be set before the click, because the click ends the box. The button is found
    // by its text.
    box->checkBox()->setChecked(calibrate);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QLatin1String("Continue"))
            button->click();
    }
}

// The lines the facade sent since the spy was made.
QByteArrayList sentLines(const QSignalSpy &sent)
{
    // The line is the first argument of the signal. Its line end is trimmed off, so whole commands
    // can be compared and counted.
    QByteArrayList lines;
    for (const QList<QVariant> &line : sent)
        lines << line.at(0).toByteArray().trimmed();
    return lines;
}

// How and when the next detector calibration dialog ended.
struct CalibrationWatch
{
    explicit CalibrationWatch(QElapsedTimer &clock)
        : opened(QStringLiteral("DetectorCalibrationDialog"), [this, &clock](QWidget *widget) {
            QObject::connect(static_cast<QDialog *>(widget), &QDialog::finished,
                             [this, &clock](int code) {
                                 result = code;
                                 closedAt = clock.elapsed();
                             });
        })
    {
    }

    DialogAnswerer opened;
    // Time on the shared clock, or -1 while no dialog has closed.
    qint64 closedAt = -1;
    // The dialog's result code; -1 is neither Accepted nor Rejected.
    int result = -1;
};

} // namespace

// Each test opens its own simulator and main window through openWindowOn(), and cleanup() takes
// both down again, so no connection or step carries over. Dialogs opened from the window run
// inside the triggering call; the tests therefore set up their answerers first and check the
// outcome once the call returns.
class TestServiceToolsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void detectorCalibration_data();
    void detectorCalibration();
    void detectorRefusedDuringScan();
    void sensitivityOnEcholab();
    void leakRateFromTuneButton();

private:
    // The simulator program at path on port 818 and a main window connected
    // to it; the test is skipped when the port is taken.
    void openWindowOn(const QString &program);
    // Needs an open window, so cleanup() asks for the window before using it.
    DeviceProxy *proxy() const { return window()->deviceProxy(); }

    MainWindow *window() const { return m_endToEnd.window(); }

    EndToEndFixture m_endToEnd;
    // Texts of the confirmation boxes whose parent is not the main window.
    QStringList m_messages;
    // The message handler found at the start, put back at the end.
    QtMessageHandler m_previous = nullptr;
};

void TestServiceToolsEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    // The default answer to every choice box; a test that needs other answers for certain boxes
    // sets up its own.
    Prompts::setChoiceBox(
        [](QWidget *, Prompts::Choice &) { return int(FileManager::UnsavedAnswer::Continue); });
    // The tools' boxes are kept; the run's own questions, asked over the main
    // window, are only accepted.
    Prompts::setConfirmationBox([this](QWidget *parent, Prompts::Confirmation &box) {
        // Boxes over the main window are accepted without a trace. A test that finds a text in the
        // list therefore also knows that it was not asked over the main window.
        if (!window() || parent != window())
            m_messages << box.text;
        return true;
    });
}

void TestServiceToolsEndToEnd::cleanup()
{
    // Done before the teardown, whose own messages would otherwise mix with those that led to the
    // failure.
    if (QTest::currentTestFailed())
        printRecentMessages();
    // There may be no window if opening it failed. The proxy is disconnected and the window closed
    // before the simulator stops, so the program doesn't see its instrument vanish.
    if (window())
        proxy()->disconnectDevice();
    m_endToEnd.closeWindow();
    m_endToEnd.stopSimulator();
    m_messages.clear();
}

void TestServiceToolsEndToEnd::cleanupTestCase()
{
    Prompts::setConfirmationBox({});
    Prompts::setChoiceBox({});
    qInstallMessageHandler(m_previous);
}

// A failed check in here returns only from this function, so callers ask currentTestFailed()
// before going on.
void TestServiceToolsEndToEnd::openWindowOn(const QString &program)
{
    // Starts from empty settings, so nothing stored by an earlier test or run changes how the
    // window opens.
    QSettings().clear();
    START_SIMULATOR_OR_SKIP(m_endToEnd, program);

    QVERIFY(m_endToEnd.openWindow(QSize(1280, 800)));
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isStartingUp(), 10000);
    window()->configurationManager()->setTimeScale(0.01);

    ConnectionManager *connections = window()->connectionManager();
    // Made before connecting, so the signal can't be missed.
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    // Being connected is not enough: the parameters must have been read, the queue be empty, the
    // progress dialog be done and the instrument be idle. Otherwise commands of the start-up could
    // mix with those a test counts.
    QTRY_VERIFY_WITH_TIMEOUT(proxy()->rgaParams() && proxy()->pendingRgaCommandCount() == 0
                                 && !window()->progressDialog()->isRunning()
                                 && proxy()->rgaMode() == 0,
                             30000);
}

void TestServiceToolsEndToEnd::detectorCalibration_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("command");
    // The least time the instrument takes to report the end (the simulator
    // of series V00 waits 5 s).
    QTest::addColumn<int>("takesMs");
    // With 0 the report only has to come no earlier than the command.
    QTest::newRow("echolab") << QStringLiteral(ECHOLAB_PATH)
                             << QByteArray("ELECtrometer:CALibrate") << 0;
    // 4500 ms leaves half a second of tolerance below the simulator's 5 s.
    QTest::newRow("echolite") << QStringLiteral(ECHOLITE_PATH) << QByteArray("cl") << 4500;
}

// From the menu the dialog stays open with its full bar until OK; before a
// CEM tuning it closes itself on the instrument's report, and the tuning opens.
void TestServiceToolsEndToEnd::detectorCalibration()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, command);
    QFETCH(int, takesMs);
    openWindowOn(program);
    if (QTest::currentTestFailed())
        return;
    // One clock times every event, so the order of command, report, closing and tuning can be
    // compared across dialogs.
    QElapsedTimer clock;
    clock.start();
    QSignalSpy sent(proxy(), &DeviceManager::sent);
    QSignalSpy reported(proxy(), &DeviceManager::electrometerCalFinished);
    // When each calibration was sent and reported.
    QList<qint64> sentAt;
    // Both lists run through the two parts of the test: index 0 is the stand-alone calibration,
    // index 1 the chained one.
    QList<qint64> reportedAt;
    connect(proxy(), &DeviceManager::sent, this, [&](const QByteArray &line) {
        if (line.trimmed() == command)
            sentAt << clock.elapsed();
    });
    connect(proxy(), &DeviceManager::electrometerCalFinished, this,
            [&] { reportedAt << clock.elapsed(); });

    // Stand-alone, from the menu.
    {
        CalibrationWatch watch(clock);
        int bar = -1;
        QString wait;
        QDialogButtonBox::StandardButtons buttons;
        qint64 finishedAt = -1;
        // Called again and again while the dialog is open. It does nothing until the label reports
        // the end, then takes its readings once and presses OK.
        DialogAnswerer finished(
            QStringLiteral("DetectorCalibrationDialog"),
            [&](QWidget *dialog) {
                if (textOf(dialog, "timeElapsedLabel") != QLatin1String("Calibration is finished.")
                    || finishedAt >= 0)
                    return;
                // Set before anything else, so another call during the picture or the click
                // returns at once.
                finishedAt = clock.elapsed();
                // Read while the dialog is still open; after the trigger below returns it may no
                // longer exist.
                bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value();
                wait = textOf(dialog, "waitLabel");
                buttons = dialog->findChild<QDialogButtonBox *>()->standardButtons();
                keepShot(dialog, QStringLiteral("detector-calibration-on-") + QTest::currentDataTag());
                boxButton(dialog, QDialogButtonBox::Ok)->click();
            },
            true);
        QTRY_VERIFY_WITH_TIMEOUT(window()->form()->actionCalibrateDetector->isEnabled(), 10000);
        // Returns only after the dialog has closed, so the results can be checked directly.
        window()->form()->actionCalibrateDetector->trigger();
        QCOMPARE(watch.result, int(QDialog::Accepted));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(sentAt.size(), 1);
        // Measured from the command to the report, so a dialog that ended the calibration early by
        // its own timer would not satisfy it.
        QVERIFY2(reportedAt.at(0) - sentAt.at(0) >= takesMs,
                 qPrintable(QString::number(reportedAt.at(0) - sentAt.at(0))));
        QVERIFY(finishedAt >= reportedAt.at(0));
        QCOMPARE(bar, 120);
        QCOMPARE(wait, QString());
        // OK is the only button left once the calibration is over.
        QCOMPARE(buttons, QDialogButtonBox::Ok);
        QCOMPARE(sentLines(sent).count(command), 1);
    }

    // Chained before the CEM tuning, which opens only after the report.
    {
        CalibrationWatch watch(clock);
        bool ticked = false;
        DialogAnswerer option(QStringLiteral("CalOptMessageBox"), [&ticked](QWidget *widget) {
            // Remembers the state the box opened with before continueOption() sets the tick
            // itself; the calibration is expected to be offered by default.
            ticked = static_cast<QMessageBox *>(widget)->checkBox()->isChecked();
            continueOption(widget, true);
        });
        qint64 tuningAt = -1;
        int reportsBeforeTuning = -1;
        DialogAnswerer tuning(QStringLiteral("CemTuningDialog"), [&](QWidget *widget) {
            tuningAt = clock.elapsed();
            // Counted at the moment the tuning opens. It has to be 2 by then: the stand-alone
            // report and the chained one.
            reportsBeforeTuning = int(reported.size());
            keepShot(widget, QStringLiteral("cem-tuning-after-calibration-on-")
                                 + QTest::currentDataTag());
            boxButton(widget, QDialogButtonBox::Cancel)->click();
        });
        // Runs three windows one after the other within this call: the option box, the calibration
        // and the tuning, which is cancelled.
        window()->form()->actionCemTuning->trigger();
        QCOMPARE(option.answered(), 1);
        QVERIFY(ticked);
        QCOMPARE(watch.result, int(QDialog::Accepted));
        // Totals since the start of the test, so the chained calibration sent its command exactly
        // once.
        QCOMPARE(sentAt.size(), 2);
        QCOMPARE(reportedAt.size(), 2);
        QVERIFY2(reportedAt.at(1) - sentAt.at(1) >= takesMs,
                 qPrintable(QString::number(reportedAt.at(1) - sentAt.at(1))));
        // Together with the check on the tuning below this fixes the order: report, calibration
        // closed, tuning opened.
        QVERIFY(watch.closedAt >= reportedAt.at(1));
        QCOMPARE(tuning.answered(), 1);
        QCOMPARE(reportsBeforeTuning, 2);
        QVERIFY(tuningAt >= watch.closedAt);
        QCOMPARE(sentLines(sent).count(command), 2);
    }
    // The connections use the test object as context, which outlives this function, so they are
    // cut before the local lists they refer to go away.
    disconnect(proxy(), nullptr, this, nullptr);
    QVERIFY(m_messages.isEmpty());
}

// While a run scans, the calibration is refused and nothing reaches the
// instrument.
void TestServiceToolsEndToEnd::detectorRefusedDuringScan()
{
    openWindowOn(QStringLiteral(ECHOLAB_PATH));
    if (QTest::currentTestFailed())
        return;
    ConfigurationManager *manager = window()->configurationManager();
    // Only a step to keep the instrument busy; its range and rate don't matter to the checks.
    auto *analog = new MassRangeCfg(ScanMode_Analog, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(50);
    analog->setPointsPerAmu(10);
    analog->setScanRate(10.0);
    const QList<BaseCfg *> steps {analog};
    manager->setCfgs(steps);
    // The steps are deleted as soon as they have been handed over, so they must not be used below
    // this line.
    qDeleteAll(steps);
    manager->schedule()->t_setInterval(0);
    // Without a limit on the cycles the run is still going when the dialog opens, however slow the
    // machine is.
    manager->schedule()->t_setEnableNCycles(false);
    manager->run();
    // The manager may count as running before the instrument has left its idle mode 0, so both are
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(manager->isRunning() && proxy()->rgaMode() != 0, 20000);

    QSignalSpy sent(proxy(), &DeviceManager::sent);
    {
        DetectorCalibrationDialog dialog(proxy(), 1, window());
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        // Nobody presses a button: the dialog has to reject itself.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
    QCOMPARE(m_messages, QStringList {"RGA is not available for detector calibration."});
    manager->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isRunInProgress() && proxy()->rgaMode() == 0, 30000);
    // Checked after the run has ended and the instrument is idle, so a calibration put off until
    // then would be found as well.
    QVERIFY(!sentLines(sent).contains("ELECtrometer:CALibrate"));
}

// A reference of 5.2e-8 Torr against the simulator's mass 28 gives about
// 2.00e-04 A/Torr; Save writes it and the instrument reads it back.
void TestServiceToolsEndToEnd::sensitivityOnEcholab()
{
    openWindowOn(QStringLiteral(ECHOLAB_PATH));
    if (QTest::currentTestFailed())
        return;
    // The window's own preparations, if the simulator asks for them.
    ChoiceAnswers answers(int(FileManager::UnsavedAnswer::Continue));
    const auto ok = [](Prompts::Choice &box) { return standardButton(box, QMessageBox::Ok); };
    answers.on(QStringLiteral("CemOffQuestion"), ok);
    answers.on(QStringLiteral("FilamentOnQuestion"), ok);
    // Continues without the calibration, which would only delay the reading.
    DialogAnswerer option(QStringLiteral("CalOptMessageBox"),
                          [](QWidget *widget) { continueOption(widget, false); });
    // The answerer below is called repeatedly, and the stage tells it what is still to be done.
    // Save being enabled marks the arrival of the reading.
    enum { Typing, Measuring, Saved } stage = Typing;
    QString factor;
    QString current;
    DialogAnswerer tuning(
        QStringLiteral("SensitivityTuningDialog"),
        [&](QWidget *dialog) {
            auto *save = static_cast<QPushButton *>(boxButton(dialog, QDialogButtonBox::Save));
            if (stage == Typing) {
                // Written in the default locale, so the decimal sign suits the field.
                typeInto(dialog, "refPressureLineEdit", QLocale().toString(5.2e-8));
                dialog->findChild<QPushButton *>(QStringLiteral("measureButton"))->click();
                stage = Measuring;
            } else if (stage == Measuring && save->isEnabled()) {
                // Both texts are taken before Save, while they still show the measurement.
                factor = textOf(dialog, "sensitivityFactorEdit");
                current = textOf(dialog, "ionCurrentEdit");
                keepShot(dialog, QStringLiteral("sensitivity-tuning-on-echolab"));
                save->click();
                stage = Saved;
                // Save leaves the dialog open, so it is closed here; otherwise the trigger below
                // would not return.
                static_cast<QDialog *>(dialog)->close();
            }
        },
        true);
    QSignalSpy sent(proxy(), &DeviceManager::sent);
    window()->form()->actionSensitivityTuning->trigger();
    QCOMPARE(option.answered(), 1);
    // Catches a dialog that didn't open or closed too early, in which case the texts would be
    // empty.
    QCOMPARE(int(stage), int(Saved));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    const double shown = QLocale().toDouble(factor);
    // Two percent either way of 2.00e-04 A/Torr, which at 5.2e-8 Torr is a current of about
    // 1.04e-11 A. The current is printed on failure to tell a wrong reading from a wrong division.
    QVERIFY2(shown >= 1.96e-4 && shown <= 2.04e-4, qPrintable(factor + QStringLiteral(" from ")
                                                               + current));
    QVERIFY(sentLines(sent).contains("SCAN:SINGLE? 28"));
    // Read back from the instrument, in mA/Torr.
    QTRY_VERIFY_WITH_TIMEOUT(proxy()->pendingRgaCommandCount() == 0, 20000);
    // The queue is empty and the spy is new, so the status counted is one requested after the
    // save.
    QSignalSpy status(proxy(), &DeviceManager::rgaFullStatusReady);
    proxy()->reqRgaFullStatus();
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 30000);
    // The dialog shows A/Torr and the proxy holds mA/Torr: 2.00e-04 becomes 0.2.
    QCOMPARE(proxy()->ppSensitivity(), shown * 1000);
}

// "Tune..." of a leak test opens the tuning; ten readings of mass 28 at the
// slowest rate against a reference leak of 1.04e-9 Torr*L/s give about
// 1.00e-02 L/s, which OK hands to the step its editor shows.
void TestServiceToolsEndToEnd::leakRateFromTuneButton()
{
    openWindowOn(QStringLiteral(ECHOLAB_PATH));
    if (QTest::currentTestFailed())
        return;
    // The run's first step made a leak test in its pane, as the user does.
    ConfigurationManager *manager = window()->configurationManager();
    window()->selectTab(QStringLiteral("Scan Settings"));
    QToolBox *items = window()->configurationAccordion()->toolBox();
    QTRY_VERIFY_WITH_TIMEOUT(items->widget(0) && items->widget(0)->isEnabled(), 10000);
    QSignalSpy updated(manager, &ConfigurationManager::cfgUpdated);
    items->widget(0)
        ->findChild<QComboBox *>(QStringLiteral("scanModeCbox"))
        ->setCurrentText(scanModeText(ScanMode_LeakTest));
    // The wait counts only signals that come after it has begun, so the update is expected through
    // the event loop and not within the call above.
    QVERIFY(updated.wait(10000));
    ConfigurationPane *pane = nullptr;
    // The pane is looked up anew on each try, because changing the mode may put another widget in
    // its place.
    QTRY_VERIFY_WITH_TIMEOUT((pane = qobject_cast<ConfigurationPane *>(items->widget(0)))
                                 && qobject_cast<LeakTestGui *>(pane->editor()),
                             10000);
    // Fetched only after the update, and its mode is checked, so the factor is later read from the
    // leak-test step.
    auto *step = qobject_cast<MultiMassCfg *>(manager->cfgs().at(0));
    QVERIFY(step);
    QCOMPARE(step->mode(), int(ScanMode_LeakTest));
    auto *options = pane->findChild<QToolButton *>(QStringLiteral("advOptionsButton"));
    QTRY_VERIFY_WITH_TIMEOUT(options->isVisible(), 10000);
    options->click();
    // The tuning button is waited for after the leak-rate unit has been chosen in the opened
    // options.
    pane->findChild<QRadioButton *>(QStringLiteral("leakRateUnitRadioButton"))->click();
    auto *tune = pane->findChild<QPushButton *>(QStringLiteral("LeakRateTuningButton"));
    QTRY_VERIFY_WITH_TIMEOUT(tune->isVisible() && tune->isEnabled(), 10000);

    // Same scheme as in the sensitivity test, but the end is told by the count label, since ten
    // readings have to come in.
    enum { Typing, Measuring, Accepted } stage = Typing;
    QString factor;
    QString pressure;
    DialogAnswerer tuning(
        QStringLiteral("LeakRateTuningDialog"),
        [&](QWidget *dialog) {
            if (stage == Typing) {
                typeInto(dialog, "refLeakRateEdit", QLocale().toString(1.04e-9));
                dialog->findChild<QPushButton *>(QStringLiteral("measureButton"))->click();
                stage = Measuring;
            } else if (stage == Measuring
                       && textOf(dialog, "scanCountLabel") == QLatin1String("Finished")) {
                factor = textOf(dialog, "factorEdit");
                pressure = textOf(dialog, "pressureEdit");
                keepShot(dialog, QStringLiteral("leak-rate-tuning-on-echolab"));
                // Set before the click, as OK closes the dialog and the answerer must not act on
                // it again.
                stage = Accepted;
                boxButton(dialog, QDialogButtonBox::Ok)->click();
            }
        },
        true);
    QSignalSpy sent(proxy(), &DeviceManager::sent);
    // Returns once the dialog has been closed by OK.
    tune->click();
    QCOMPARE(int(stage), int(Accepted));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));

    const double shown = QLocale().toDouble(factor);
    // The factor is the leak rate divided by the pressure: 1.04e-9 Torr*L/s over about 1.04e-7
    // Torr gives 1.00e-02 L/s, with two percent allowed either way.
    QVERIFY2(shown >= 0.98e-2 && shown <= 1.02e-2, qPrintable(factor + QStringLiteral(" from ")
                                                               + pressure));
    const QByteArrayList lines = sentLines(sent);
    QCOMPARE(lines.count("SCAN:SINGLE? 28"), 10);
    QVERIFY(lines.contains("SCAN:RATE 0.5"));
    // indexOf() finds the first reading, so the slow rate was set before all ten.
    QVERIFY(lines.indexOf("SCAN:RATE 0.5") < lines.indexOf("SCAN:SINGLE? 28"));
    // The accepted factor has to arrive in three places: the step, the registry and the field of
    // the editor. The first two are compared with the number parsed from the dialog's text, the
    // last with the text itself.
    QCOMPARE(step->leakRateFactor(), shown);
    QCOMPARE(window()->registryManager()->value(QStringLiteral("LeakTest/LeakRateFactor")).toDouble(),
             shown);
    QCOMPARE(pane->findChild<QLineEdit *>(QStringLiteral("leakRateFactorEdit"))->text(), factor);
}

QTEST_MAIN(TestServiceToolsEndToEnd)
#include "tst_servicetoolsendtoend.moc"
