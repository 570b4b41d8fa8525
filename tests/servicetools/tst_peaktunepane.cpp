/*
 * Checks how the peak-tuning pane reads an instrument's present tuning, remembers it as the
 * starting point, turns mass shifts into commands and undoes them. Most tests build a pane on a
 * shared scripted instrument, wait until the starting values are known, change widgets or emit
 * signals, and compare the recorded command lines. The order matters: values meant to be missing
 * are cleared before the pane exists, and the transcript is emptied just before the step being
 * judged. The last test repeats a position shift over a real connection to the simulator.
 */
#include "common/FakeSecretStores.h"
#include "common/OffscreenScreen.h"
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/ThreadedServer.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/ScreenFit.h"
#include "instrument/RgaParams.h"
#include "scan/ConfigurationManager.h"
#include "scan/PeakTuneCfg.h"
#include "servicetools/AutoPeakTunePane.h"
#include "servicetools/ManualPeakTunePane.h"
#include "servicetools/PeakTunePane.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include "PeakTuneFixture.h"
#include "ServiceShots.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// The peak-tuning pane with its manual and automatic sub-panes on scripted
// series Z20 and V00 instruments, and manual tuning on the small simulator.
class TestPeakTunePane : public QObject
{
    Q_OBJECT

public:
    // A tall screen, and beside it the room a laptop's screen leaves the
    // control panel.
    static void initMain()
    {
        // Qt's test main calls initMain before it creates the application, which is when the
        // screen layout has to be settled. The static keeps the result until the program ends and
        // makes the set-up run once.
        static const auto screens
            = useOffscreenScreens({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1366, 400)});
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void initialValuesRetriedThenError();
    void lateValuesTaken();
    void reportsEnableReset_data();
    void reportsEnableReset();
    void calibrationState_data();
    void calibrationState();
    void factoryReset_data();
    void factoryReset();
    void seriesV00ConnectSwitchesToManual();
    void runDisablesClosing();

    void v00ApplyTuning_data();
    void v00ApplyTuning();
    void z20SendsShiftDeltas();
    void scanRateWidgetsFollowTheModel_data();
    void scanRateWidgetsFollowTheModel();
    void highPositionShiftOnEcholite();
    void manualGroupsScrollOnlyWhenShort_data();
    void manualGroupsScrollOnlyWhenShort();

private:
    ScriptedRga &z20() { return m_rgas.z20(); }
    ScriptedRga &v00() { return m_rgas.v00(); }

    // Lives as long as the test object, so script values and driver state can carry over from one
    // test function to the next.
    PeakTuneRgas m_rgas;
    QStringList m_asked;
    // The answer given to the next confirmation: true stands for OK, false for Cancel.
    bool m_accept = true;
};

void TestPeakTunePane::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}

void TestPeakTunePane::init()
{
    m_asked.clear();
    m_accept = true;
    // Records the title and answers with m_accept as it stands when the question comes, so a test
    // can change the answer after init().
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_asked << box.title;
        return m_accept;
    });
}

void TestPeakTunePane::cleanup()
{
    Prompts::setConfirmationBox({});
}

// Values that never arrive: 40 attempts 250 ms apart, each asking for the
// factory-tuning value, then the "Error" box.
void TestPeakTunePane::initialValuesRetriedThenError()
{
    ScriptedRga &rga = z20();
    // Cleared before the pane is built, so its first attempt already finds nothing to remember.
    rga.proxy.rgaParams()->clearQmfTuning();
    QElapsedTimer clock;
    clock.start();
    Tuning tuning(rga);
    QTRY_VERIFY_WITH_TIMEOUT(boxTitles(tuning.pane.get()).contains(QStringLiteral("Error")), 30000);
    // Forty attempts have 39 gaps between them, so at 250 ms a gap the error may not come before
    // 9750 ms.
    QVERIFY2(clock.elapsed() >= 39 * PeakTunePane::LoadRetryMs,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(rga.settle());
    const qsizetype asked = linesStartingWith(rga.lines, "CAL:VALue? 383").size();
    // An attempt made while the last query is still awaited asks no second time.
    QVERIFY2(asked > 0 && asked <= PeakTunePane::MaxLoadAttempts,
             qPrintable(QString::number(asked)));
    QVERIFY(!tuning.initialKnown());
    // Factory reset stays available even though the present tuning could not be read.
    QVERIFY(tuning.button("factoryResetButton")->isEnabled());
    // No further attempt after the error.
    rga.clearTranscript();
    // Three retry intervals, 750 ms, are long enough for a retry timer still running to show
    // itself in the cleared transcript.
    QTest::qWait(3 * PeakTunePane::LoadRetryMs);
    QVERIFY(linesStartingWith(rga.lines, "CAL:VALue").isEmpty());
}

// Values that arrive late are taken on the first attempt that finds all four.
void TestPeakTunePane::lateValuesTaken()
{
    ScriptedRga &rga = z20();
    rga.proxy.rgaParams()->clearQmfTuning();
    Tuning tuning(rga);
    // About 1000 ms, so several attempts have failed by now but the 40 allowed are far from used
    // up.
    QTest::qWait(4 * PeakTunePane::LoadRetryMs);
    QVERIFY(!tuning.initialKnown());
    // The test sends the four queries itself; the replies fill the driver's parameters, and the
    // pane's next attempt finds them there.
    for (const char *key : {"QMF:RF:SLOPE", "QMF:RF:OFFSET", "QMF:DC:SLOPE", "QMF:DC:OFFSET"})
        rga.proxy.rga()->sendQueryCommand(key);
    QTRY_VERIFY_WITH_TIMEOUT(tuning.initialKnown(), 10000);
    QCOMPARE(tuning.pane->initialRs(), 1.01);
    QCOMPARE(tuning.pane->initialDs(), 0.002);
    QVERIFY(boxTitles(tuning.pane.get()).isEmpty());
}

// A reported value against the remembered one: equal within 12 digits
// leaves Reset alone, another enables it; nothing enables it while the
// remembered values are not known.
void TestPeakTunePane::reportsEnableReset_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("reported");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("equal") << true << 1.01 << false;
    // The relative difference is 1e-13, below what 12 digits can tell apart, so this counts as the
    // same value.
    QTest::newRow("equal within 12 digits") << true << 1.01 * (1 + 1e-13) << false;
    QTest::newRow("other") << true << 1.02 << true;
    QTest::newRow("not known yet") << false << 1.02 << false;
}

void TestPeakTunePane::reportsEnableReset()
{
    QFETCH(bool, known);
    QFETCH(double, reported);
    QFETCH(bool, enabled);
    ScriptedRga &rga = z20();
    // Clearing has to come before the pane is built, or it would remember the values at once.
    if (!known)
        rga.proxy.rgaParams()->clearQmfTuning();
    Tuning tuning(rga);
    if (known)
        QTRY_VERIFY_WITH_TIMEOUT(tuning.initialKnown(), 10000);
    QVERIFY(!tuning.button("resetButton")->isEnabled());
    // The signal is emitted by hand, so the report reaches the pane without the instrument's value
    // changing.
    Q_EMIT rga.proxy.rfSlopeChanged(reported);
    QCOMPARE(tuning.button("resetButton")->isEnabled(), enabled);
    // Never disabled by a report.
    Q_EMIT rga.proxy.rfSlopeChanged(1.01);
    QCOMPARE(tuning.button("resetButton")->isEnabled(), enabled);
}

void TestPeakTunePane::calibrationState_data()
{
    QTest::addColumn<QByteArray>("ce");
    QTest::addColumn<bool>("locked");
    QTest::newRow("locked by the jumper") << QByteArray("0") << true;
    QTest::newRow("changes allowed") << QByteArray("1") << false;
}

void TestPeakTunePane::calibrationState()
{
    QFETCH(QByteArray, ce);
    QFETCH(bool, locked);
    ScriptedRga &rga = v00();
    // Set before the pane opens, so that the lock state is already in place when the starting
    // values are read.
    QVERIFY(rga.setInstrumentValue("ce", ce));
    Tuning tuning(rga);
    QTRY_VERIFY_WITH_TIMEOUT(tuning.initialKnown(), 10000);
    QCOMPARE(boxTitles(tuning.pane.get()).contains(QStringLiteral("Tuning Locked")), locked);
    QCOMPARE(tuning.button("factoryResetButton")->isEnabled(), !locked);
    // The shifts of the manual sub-pane cannot be entered either.
    QTRY_COMPARE_WITH_TIMEOUT(child<QGroupBox>(tuning.manual(), "lowMassGroup")->isEnabled(),
                              !locked, 10000);
    QCOMPARE(child<QGroupBox>(tuning.manual(), "highMassGroup")->isEnabled(), !locked);
}

// Series Z20: no factory tuning (calibration value 0) refuses the reset;
// Cancel changes nothing; OK loads the factory tuning, reads it back and
// hands it to the manual sub-pane.
void TestPeakTunePane::factoryReset_data()
{
    QTest::addColumn<QByteArray>("calValue");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("no factory tuning") << QByteArray("0") << true << false;
    QTest::newRow("cancelled") << QByteArray("1.5") << false << false;
    QTest::newRow("confirmed") << QByteArray("1.5") << true << true;
}

void TestPeakTunePane::factoryReset()
{
    QFETCH(QByteArray, calValue);
    QFETCH(bool, accept);
    QFETCH(bool, loaded);
    ScriptedRga &rga = z20();
    // The calibration value is scripted and then asked for, so the driver already holds it when
    // the pane decides whether a factory tuning exists.
    rga.script.values["CAL:VALue:383"] = calValue;
    rga.proxy.reqCalValue(383);
    QVERIFY(rga.settle());
    Tuning tuning(rga);
    child<QRadioButton>(tuning.pane.get(), "manualTuneRadioButton")->setChecked(true);
    QVERIFY(tuning.manual());
    QTRY_VERIFY_WITH_TIMEOUT(tuning.initialKnown(), 10000);
    QVERIFY(rga.settle());
    // A shift that is not 0 enables Reset and gives the reload something visible to clear.
    tuning.shift("highMassPositionBox")->setValue(0.5);
    QVERIFY(tuning.button("resetButton")->isEnabled());
    // The factory tuning differs from the present one.
    rga.script.values["QMF:RF:SLOPE"] = "1.2";
    rga.clearTranscript();
    m_accept = accept;

    tuning.button("factoryResetButton")->click();
    const bool refused = calValue == "0";
    // With no factory tuning the pane shows its notice and never gets as far as asking, so the
    // list of questions stays empty.
    QCOMPARE(boxTitles(tuning.pane.get()).contains(QStringLiteral("Attention!")), refused);
    QCOMPARE(m_asked, refused ? QStringList() : QStringList {QStringLiteral("Factory Reset")});
    // Checked straight after the click: a confirmed reset is pending until the new tuning has been
    // read back.
    QCOMPARE(tuning.pane->isFactoryResetPending(), loaded);
    // Refused and cancelled resets end here. The script already holds 1.2, so a remembered slope
    // still at 1.01 shows that nothing was read again.
    if (!loaded) {
        QVERIFY(rga.settle());
        QVERIFY(!rga.lines.contains("CAL:FACTORY:TUNE:LOAD"));
        QCOMPARE(tuning.pane->initialRs(), 1.01);
        return;
    }
    // The busy cursor covers the time the reset is pending and must be gone once the closing box
    // appears.
    QVERIFY(QApplication::overrideCursor());
    QTRY_VERIFY_WITH_TIMEOUT(boxTitles(tuning.pane.get()).contains(QStringLiteral("Factory Reset")),
                             10000);
    // The driver's own status polls may come between.
    QCOMPARE(linesStartingWith(rga.lines, "CAL:").mid(0, 1) + linesStartingWith(rga.lines, "QMF:"),
             (QByteArrayList {"CAL:FACTORY:TUNE:LOAD", "QMF:RF:SLOPE?", "QMF:RF:OFFSET?",
                              "QMF:DC:SLOPE?", "QMF:DC:OFFSET?"}));
    QVERIFY(!tuning.pane->isFactoryResetPending());
    QVERIFY(!QApplication::overrideCursor());
    // The factory tuning becomes the new starting point: 1.2 replaces 1.01, the shift returns to 0
    // and Reset has nothing left to undo.
    QCOMPARE(tuning.pane->initialRs(), 1.2);
    QVERIFY(!tuning.button("resetButton")->isEnabled());
    QCOMPARE(tuning.shift("highMassPositionBox")->value(), 0.0);
}

// Auto checked when a series V00 RGA connects: manual mode, Auto disabled,
// and the remembered values unknown, so Reset sends nothing.
void TestPeakTunePane::seriesV00ConnectSwitchesToManual()
{
    OpenProxy proxy;
    proxy.installZ20(z20Id);
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    ConfigurationManager manager(&proxy, &registry);
    manager.enterPeakTuning();
    PeakTunePane pane(&proxy, &manager);
    auto *autoButton = child<QRadioButton>(&pane, "autoTuneRadioButton");
    QVERIFY(autoButton->isChecked());
    QVERIFY(pane.autoPane());

    // The instrument is exchanged under an open pane, which until now has been in automatic mode.
    proxy.installV00(v00Id);
    // The parameters are filled before the connection is announced, so the manual sub-pane can
    // take its base tuning from them.
    for (const char *key : {"ri", "rs", "di", "ds", "ce"})
        proxy.rgaParams()->setValue(key, "1");
    Q_EMIT proxy.rgaConnected(QString::fromLatin1(v00Id));
    QVERIFY(child<QRadioButton>(&pane, "manualTuneRadioButton")->isChecked());
    QVERIFY(!autoButton->isEnabled());
    QVERIFY(pane.manualPane());
    QVERIFY(!pane.autoPane());
    QCOMPARE(manager.cfgs().size(), 2);
    // -1000 marks a starting value that is not known, although the parameter store already holds 1
    // for it.
    QCOMPARE(pane.initialRi(), -1000.0);
    QTRY_VERIFY_WITH_TIMEOUT(pane.manualPane()->hasBaseTuning(), 10000);
    pane.reset();
    // No queued command means that the -1000 placeholders were not sent to the instrument as a
    // tuning.
    QVERIFY(proxy.rga()->pendingCommands().isEmpty());
    // The manual sub-pane keeps the values it read rather than the unknown ones.
    QVERIFY(pane.manualPane()->hasBaseTuning());
}

void TestPeakTunePane::runDisablesClosing()
{
    Tuning tuning(z20());
    QSignalSpy close(tuning.pane.get(), &PeakTunePane::closeRequested);
    auto *x = child<QToolButton>(tuning.pane.get(), "xButton");
    QPushButton *closeButton = tuning.button("closeButton");
    tuning.pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(tuning.pane.get()));

    // The run is only announced through the manager's signal; no scan has to take place for the
    // pane to lock itself.
    Q_EMIT tuning.manager.runInitiated();
    QTest::mouseClick(x, Qt::LeftButton);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    QCOMPARE(close.size(), 0);
    QVERIFY(!child<QGroupBox>(tuning.pane.get(), "tuneModeGroupBox")->isEnabled());
    QVERIFY(!tuning.autoPane()->isEnabled());

    Q_EMIT tuning.manager.runEnded();
    QTest::mouseClick(x, Qt::LeftButton);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    // Both buttons work again, and the two requests counted are those made after the run ended.
    QCOMPARE(close.size(), 2);
}

// Series V00 from RI0 -80, RS0 1000, DI0 115, DS0 0.5 and the command limits
// (RI -86..86): the values the shifts give, and what is sent or refused.
void TestPeakTunePane::v00ApplyTuning_data()
{
    QTest::addColumn<int>("lowMass");
    QTest::addColumn<int>("highMass");
    QTest::addColumn<QList<double>>("shifts");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QString>("refusal");

    using S = QList<double>;
    // The slope scales with the mass: 1000 * 84 / (84 + 1) = 988.2353. The other three values stay
    // the same and are not sent.
    QTest::newRow("high mass 84, position +1")
        << 4 << 84 << S {0, 0, 1, 0} << true << QByteArrayList {"rs988.2353"} << QString();
    // A width shift of 0.05 lowers DI by 1, from 115 to 114.
    QTest::newRow("low width 0.05")
        << 4 << 84 << S {0, 0.05, 0, 0} << true << QByteArrayList {"di114"} << QString();
    QTest::newRow("high width 0.1 at 40")
        << 4 << 40 << S {0, 0, 0, 0.1} << true << QByteArrayList {"ds0.4300"} << QString();
    // A shift of 5 would take RI from -80 past the lower limit, so -86 is sent instead.
    QTest::newRow("clamped to the limit")
        << 4 << 84 << S {5, 0, 0, 0} << true << QByteArrayList {"ri-86.0000"} << QString();
    QTest::newRow("all 0") << 4 << 84 << S {0, 0, 0, 0} << true << QByteArrayList {} << QString();
    QTest::newRow("values not read yet")
        << 4 << 84 << S {0, 0, 1, 0} << false << QByteArrayList {}
        << QStringLiteral("Peak tuning parameters have not been read from the RGA yet.");
    QTest::newRow("equal masses") << 84 << 84 << S {0, 0, 1, 0} << true << QByteArrayList {}
                                  << QStringLiteral("Low and high masses must differ.");
    // The shifted high mass would be 4 - 4 = 0, so nothing is sent.
    QTest::newRow("high mass shifted to 0")
        << 2 << 4 << S {0, 0, -4, 0} << true << QByteArrayList {}
        << QStringLiteral("The high mass with its position shift must stay above 0 AMU.");
}

void TestPeakTunePane::v00ApplyTuning()
{
    QFETCH(int, lowMass);
    QFETCH(int, highMass);
    QFETCH(QList<double>, shifts);
    QFETCH(bool, known);
    QFETCH(QByteArrayList, sent);
    QFETCH(QString, refusal);
    ScriptedRga &rga = v00();
    Tuning tuning(rga);
    QVERIFY(tuning.manual());
    QTRY_VERIFY_WITH_TIMEOUT(tuning.initialKnown(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(child<QGroupBox>(tuning.manual(), "lowMassGroup")->isEnabled(), 10000);
    // Both copies have to go: the driver's parameters and the base tuning the manual sub-pane has
    // already taken from them.
    if (!known) {
        rga.proxy.rgaParams()->clearQmfTuning();
        tuning.manual()->clearTuning();
    }
    // The masses are set as well as the shifts because the same shift gives a different slope at
    // another mass.
    child<QSpinBox>(tuning.manual(), "lowMassBox")->setValue(lowMass);
    child<QSpinBox>(tuning.manual(), "highMassBox")->setValue(highMass);
    const char *boxes[4]
        = {"lowMassPositionBox", "lowMassWidthBox", "highMassPositionBox", "highMassWidthBox"};
    for (int i = 0; i < 4; ++i)
        tuning.shift(boxes[i])->setValue(shifts.at(i));
    // Lines still on their way must arrive before the transcript is cleared, or they would be
    // counted as sent by the check below.
    QVERIFY(rga.settle());
    rga.clearTranscript();

    QCOMPARE(tuning.preScan(), refusal);
    QVERIFY(rga.settle());
    QCOMPARE(setLines(rga.lines), sent);
    if (!sent.isEmpty()) {
        // The instrument's read-back agrees.
        for (const char *key : {"ri", "rs", "di", "ds"})
            rga.proxy.rga()->sendQueryCommand(key);
        QTRY_VERIFY_WITH_TIMEOUT(!tuning.manual()->isCheckPending(), 10000);
        // The same shifts again: nothing more to send.
        rga.clearTranscript();
        QCOMPARE(tuning.preScan(), QString());
        QVERIFY(rga.settle());
        QCOMPARE(setLines(rga.lines), QByteArrayList());
    }
}

// Series Z20 gets the change of the shifts since the last run: an unchanged
// second run sends zero changes, and after Reset they count from 0 again.
void TestPeakTunePane::z20SendsShiftDeltas()
{
    ScriptedRga &rga = z20();
    Tuning tuning(rga);
    child<QRadioButton>(tuning.pane.get(), "manualTuneRadioButton")->setChecked(true);
    QVERIFY(tuning.manual());
    QTRY_VERIFY_WITH_TIMEOUT(tuning.initialKnown(), 10000);
    tuning.shift("lowMassPositionBox")->setValue(0.1);
    tuning.shift("highMassPositionBox")->setValue(0.3);
    tuning.shift("highMassWidthBox")->setValue(0.2);
    // The straight line through the shifts at masses 4 and 84: position slope (0.3 - 0.1) / 80 =
    // 0.0025 and offset 0.1 - 4 * 0.0025 = 0.09. The width goes from 0 to 0.2, giving slope 0.0025
    // and offset 0 - 4 * 0.0025 = -0.01.
    const QByteArrayList firstRun {"QMF:SHIFT:POSition:SLOPE 0.0025",
                                   "QMF:SHIFT:POSition:OFFSET 0.09", "QMF:SHIFT:WIDTH:SLOPE 0.0025",
                                   "QMF:SHIFT:WIDTH:OFFSET -0.01"};
    const QByteArrayList unchanged {"QMF:SHIFT:POSition:SLOPE 0", "QMF:SHIFT:POSition:OFFSET 0",
                                    "QMF:SHIFT:WIDTH:SLOPE 0", "QMF:SHIFT:WIDTH:OFFSET 0"};
    const QByteArrayList readBack {"QMF:RF:SLOPE?", "QMF:RF:OFFSET?", "QMF:DC:SLOPE?",
                                   "QMF:DC:OFFSET?"};
    for (const QByteArrayList &expected : {firstRun, unchanged}) {
        QVERIFY(rga.settle());
        rga.clearTranscript();
        QCOMPARE(tuning.preScan(), QString());
        QVERIFY(rga.settle());
        QCOMPARE(setLines(rga.lines), expected);
        // The four shift commands come first; the queries after them fetch the slopes and offsets
        // that the instrument made of the shifts.
        QCOMPARE(linesStartingWith(rga.lines, "QMF:").mid(4), readBack);
    }
    QVERIFY(tuning.button("resetButton")->isEnabled());
    tuning.button("resetButton")->click();
    QCOMPARE(tuning.shift("highMassPositionBox")->value(), 0.0);
    // The same shifts as before must give the full first-run commands again. Were the old shifts
    // still counted as sent, these lines would carry 0.
    tuning.shift("lowMassPositionBox")->setValue(0.1);
    tuning.shift("highMassPositionBox")->setValue(0.3);
    tuning.shift("highMassWidthBox")->setValue(0.2);
    QVERIFY(rga.settle());
    rga.clearTranscript();
    QCOMPARE(tuning.preScan(), QString());
    QVERIFY(rga.settle());
    QCOMPARE(setLines(rga.lines), firstRun);
}

// The scan-rate widget by the model number, the mass boxes' limit, and
// which changes Reset can undo.
void TestPeakTunePane::scanRateWidgetsFollowTheModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("spinBox");
    QTest::newRow("model 220") << 220 << true;
    QTest::newRow("model 100") << 100 << false;
}

void TestPeakTunePane::scanRateWidgetsFollowTheModel()
{
    QFETCH(int, model);
    QFETCH(bool, spinBox);
    ScriptedRga &rga = v00();
    Tuning tuning(rga);
    ManualPeakTunePane *manual = tuning.manual();
    // The pane must be on screen because isVisible() is false for a child of a hidden window.
    tuning.pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(tuning.pane.get()));
    const QList<BaseCfg *> steps = tuning.manager.cfgs();
    // The model is set on the steps rather than on the instrument; the widgets and mass limits
    // follow the steps.
    for (BaseCfg *step : steps)
        step->setRgaModel(model);
    QCOMPARE(child<QDoubleSpinBox>(manual, "scanRateSpinBox")->isVisible(), spinBox);
    QCOMPARE(child<QComboBox>(manual, "scanRateComboBox")->isVisible(), !spinBox);
    QCOMPARE(child<QSpinBox>(manual, "lowMassBox")->maximum(), model);
    QCOMPARE(child<QSpinBox>(manual, "highMassBox")->maximum(), model);

    QSignalSpy modified(manual, &ManualPeakTunePane::modified);
    if (spinBox)
        child<QDoubleSpinBox>(manual, "scanRateSpinBox")->setValue(7.5);
    else
        child<QComboBox>(manual, "scanRateComboBox")->setCurrentIndex(3);
    const double rate = spinBox ? 7.5 : 5.0;
    QCOMPARE(qobject_cast<MassRangeCfg *>(steps.first())->scanRate(), rate);
    QCOMPARE(qobject_cast<MassRangeCfg *>(steps.last())->scanRate(), rate);
    // A new scan rate reaches both steps but does not count as a tuning change, whereas the new
    // high mass does and enables Reset.
    QCOMPARE(modified.size(), 0);
    child<QSpinBox>(manual, "highMassBox")->setValue(40);
    QCOMPARE(qobject_cast<PeakTuneCfg *>(steps.last())->masses(), QList<int>({40}));
    QCOMPARE(modified.size(), 1);
    QVERIFY(tuning.button("resetButton")->isEnabled());
    if (spinBox)
        keepShot(tuning.pane.get(), QStringLiteral("peak-tune-manual"));
}

void TestPeakTunePane::manualGroupsScrollOnlyWhenShort_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("scrolls");
    // The row's number picks one of the screens set up in initMain: 0 is 1024 pixels high, 1 is
    // 400.
    QTest::newRow("room for all") << 0 << false;
    QTest::newRow("a laptop's panel, shorter") << 1 << true;
}

// In a window kept within its screen, as the main window is, the manual
// groups show whole where the screen has room, the window growing as far as
// they need; where the screen is too short for them they scroll, and the
// window stays within the screen.
void TestPeakTunePane::manualGroupsScrollOnlyWhenShort()
{
    QFETCH(int, screen);
    QFETCH(bool, scrolls);
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVERIFY2(screens.size() > screen, "the offscreen platform's screens are missing");
    const QRect room = screens.at(screen)->availableGeometry();
    placeWindowsOnScreen();
    Tuning tuning(v00());
    QVERIFY(tuning.manual());
    keepLeastSizeOnScreen(tuning.pane.get());
    // Shorter than the groups, as the main window stands at first.
    tuning.pane->setGeometry(room.x() + 20, room.y() + 10, 340, 300);
    tuning.pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(tuning.pane.get()));
    const auto *area = tuning.manual()->findChild<QScrollArea *>();
    QVERIFY(area);
    // The scroll bar's maximum rises above 0 when the content is taller than the visible area. It
    // is awaited because the window may still be growing after it is shown.
    QTRY_COMPARE_WITH_TIMEOUT(area->verticalScrollBar()->maximum() > 0, scrolls, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(room.contains(tuning.pane->frameGeometry()), 10000);
}

// The small simulator (RS 1000): a position shift of +1 at 84 AMU sends the
// new RF slope, which the instrument then reports.
void TestPeakTunePane::highPositionShiftOnEcholite()
{
    ThreadedServer server([] { return new sim::Msq100Simulator(0); });
    DeviceProxy proxy;
    // Set up before connecting, so a status that arrives early is not missed.
    QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), server.port(), SW::CommDevice_RGA);
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 30000);
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    ConfigurationManager manager(&proxy, &registry);
    manager.enterPeakTuning();
    PeakTunePane pane(&proxy, &manager);
    ManualPeakTunePane *manual = pane.manualPane();
    QVERIFY(manual);
    QTRY_VERIFY_WITH_TIMEOUT(manual->hasBaseTuning(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(child<QGroupBox>(manual, "highMassGroup")->isEnabled(), 20000);
    QCOMPARE(pane.initialRs(), 1000.0);
    child<QDoubleSpinBox>(manual, "highMassPositionBox")->setValue(1.0);

    // Starts recording after the base tuning has been read, which keeps the lines of the
    // connection set-up out of the comparison.
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QString errMsg;
    // The check writes its refusal into the string passed by reference, so the text can be read as
    // soon as the emit returns.
    Q_EMIT manager.preScanCheckRequested(errMsg);
    QCOMPARE(errMsg, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!manual->isCheckPending(), 20000);
    QByteArrayList lines;
    for (const QList<QVariant> &line : std::as_const(sent))
        lines << line.at(0).toByteArray().trimmed();
    QCOMPARE(setLines(lines), QByteArrayList {"rs988.2353"});
    double ri = 0, rs = 0, di = 0, ds = 0;
    proxy.getRfDcTuning(ri, rs, di, ds);
    // The value has the four decimals that were sent. The unrounded 84000 / 85 differs by about
    // 6e-9 of its size, more than QCOMPARE allows for doubles, so this proves the report came from
    // the command.
    QCOMPARE(rs, 988.2353);
    // The report differs from the remembered slope: Reset can put it back.
    QVERIFY(child<QPushButton>(&pane, "resetButton")->isEnabled());
    // Ends the connection while the pane, the manager and the server it talks to still exist.
    proxy.disconnectDevice();
}

QTEST_MAIN(TestPeakTunePane)
#include "tst_peaktunepane.moc"
