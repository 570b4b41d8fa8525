/*
 * Runs the CEM tuning dialog against a scripted instrument with a simple gain law, and once
 * against the Echolab simulator. init installs a hook that works out a new reading at each voltage
 * set, so the dialog's search can be checked against exact voltages and gains. The tests start a
 * run with the adjust button, wait until its text returns to Start Tuning, and then read the
 * transcript, the status label and the stored values. The Faraday cup level and the global minimum
 * ion current decide whether a run gets past its first reading, so they are put back for each
 * test.
 */
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/ThreadedServer.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "servicetools/CemTuningDialog.h"
#include "simulator/RgaSimulator.h"

#include "ServiceShots.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// One button starts and aborts the run, so its text is also how the tests tell whether a run is
// going on.
QPushButton *adjustButton(QDialog &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("adjustButton"));
}

QString statusText(QDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
}

QSpinBox *spinBox(QDialog &dialog, const char *name)
{
    return dialog.findChild<QSpinBox *>(QLatin1String(name));
}

// The low-current alert is a message box owned by the dialog, not one of the prompts that init
// intercepts, so it is looked up among the dialog's children. An empty string means that there is
// none.
QString alertText(QDialog &dialog)
{
    const auto boxes = dialog.findChildren<QMessageBox *>();
    return boxes.isEmpty() ? QString() : boxes.last()->text();
}

} // namespace

// The CEM tuning against a scripted series Z20 instrument whose CEM reading
// grows with the voltage: the Faraday cup gives faradayCup, the CEM at V
// volts faradayCup x V / 10.
class TestCemTuning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void gainRange_data();
    void gainRange();
    void setGainSearchAndSave();
    void weakSourceAborts_data();
    void weakSourceAborts();
    void lostRgaClosesAfterRun();
    void setVoltageOnEcholab();

private:
    QByteArrayList voltageSets() const;
    std::unique_ptr<ScriptedRga> m_z20;
    // Read by the hook at the time of a voltage set, so a test can change it up to the start of
    // its run: the run begins by setting 0 V.
    float m_faradayCup = 1.0e4f;
    QStringList m_messages;
};

void TestCemTuning::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}

void TestCemTuning::init()
{
    if (!m_z20 || !m_z20->proxy.isRgaConnected()) {
        // The stored gain is in thousands: 0.1 appears in the dialog as 100. The stored mass of 28
        // is the one in the alert and the scan commands.
        m_z20 = std::make_unique<ScriptedRga>(
            z20Id, QMap<QByteArray, QByteArray> {{"CEM:VOLT", "1400"},
                                                 {"CEM:STORED:MASS", "28"},
                                                 {"CEM:STORED:GAIN", "0.1"}});
        m_z20->script.onSet = [this](const QByteArray &key, const QByteArray &value) {
            // With the default 1.0e4, 0 V gives 1.0e4 and 1500 V gives 1.0e4 x 1500 / 10 = 1.5e6,
            // a gain of 150. Above 0 V the gain is thus a tenth of the voltage, whatever the cup
            // level.
            if (key == "CEM:VOLT")
                m_z20->script.singleReading
                    = value.toInt() > 0 ? m_faradayCup * value.toFloat() / 10.0f : m_faradayCup;
        };
        QVERIFY(m_z20->login());
    }
    // The last test may have left another voltage, and the tests expect a run to start from 1400 V
    // and return there. Set before the transcript is cleared, so it is not counted as a set of the
    // dialog.
    QVERIFY(m_z20->setInstrumentValue("CEM:VOLT", "1400"));
    m_z20->clearTranscript();
    m_faradayCup = 1.0e4f; // 1.0e-12 A
    cemTuningMinIonCurrent = 1e-13;
    m_messages.clear();
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_messages << box.text;
        return true;
    });
}

void TestCemTuning::cleanup()
{
    Prompts::setConfirmationBox({});
    cemTuningMinIonCurrent = 1e-13;
}

QByteArrayList TestCemTuning::voltageSets() const
{
    QByteArrayList sets;
    // The space in the prefix leaves out the query CEM:VOLT? and the stored-value lines. The
    // prefix is nine characters long, so mid(9) leaves the bare number.
    for (const QByteArray &line : m_z20->lines)
        if (line.startsWith("CEM:VOLT "))
            sets << line.mid(9);
    return sets;
}

void TestCemTuning::gainRange_data()
{
    QTest::addColumn<int>("gain");
    QTest::addColumn<bool>("runs");
    QTest::newRow("9") << 9 << false;
    QTest::newRow("10") << 10 << true;
    QTest::newRow("1,000,000") << 1000000 << true;
    QTest::newRow("1,000,001") << 1000001 << false;
}

// Both limits are allowed values. The gain box itself has to accept 9 and 1,000,001, or it would
// clamp them to the limits and the dialog's own check would not be reached.
void TestCemTuning::gainRange()
{
    QFETCH(int, gain);
    QFETCH(bool, runs);
    CemTuningDialog dialog(&m_z20->proxy);
    dialog.show();
    spinBox(dialog, "gainBox")->setValue(gain);
    adjustButton(dialog)->click();
    if (!runs) {
        QCOMPARE(m_messages, QStringList {QStringLiteral("Gain value should be from %1 to %2")
                                              .arg(QLocale().toString(10), QLocale().toString(1000000))});
        QCOMPARE(adjustButton(dialog)->text(), QStringLiteral("Start Tuning"));
        QVERIFY(m_z20->settle());
        // 0 V is the first voltage of a run, so its absence shows that the refusal came before
        // anything was changed.
        QVERIFY(!m_z20->lines.contains("CEM:VOLT 0"));
        return;
    }
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(adjustButton(dialog)->text(), QStringLiteral("Abort"));
    adjustButton(dialog)->click();
    QCOMPARE(statusText(dialog), QStringLiteral("Tuning aborted"));
    QCOMPARE(adjustButton(dialog)->text(), QStringLiteral("Start Tuning"));
    QVERIFY(m_z20->settle());
    // An abort puts back the voltage found at the start, here the 1400 V from init.
    QCOMPARE(voltageSets().last(), QByteArray("1400"));
}

void TestCemTuning::setGainSearchAndSave()
{
    CemTuningDialog dialog(&m_z20->proxy);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // Waits until the stored values are shown before typing a gain, so that a late reply cannot
    // replace the 150.
    QTRY_COMPARE_WITH_TIMEOUT(spinBox(dialog, "referenceMassBox")->value(), 28, 10000);
    QCOMPARE(spinBox(dialog, "gainBox")->value(), 100);
    spinBox(dialog, "gainBox")->setValue(150);
    adjustButton(dialog)->click();
    QTRY_COMPARE_WITH_TIMEOUT(adjustButton(dialog)->text(), QStringLiteral("Start Tuning"), 30000);
    // 1500 V gives the target exactly and is no candidate; the gain 150.5 at
    // 1505 V counts as 150 in the search and rounds to 151 at the end.
    QCOMPARE(statusText(dialog), QStringLiteral("Final - CEM gain: 151 at 1505 V"));
    QVERIFY(m_z20->settle());
    // After 0 V for the Faraday cup, the search climbs by 100 V to 1500, then moves by -50, +25,
    // +12, +12 and +6 V to 1505. The last entry sets the voltage found once more.
    QCOMPARE(voltageSets(),
             (QByteArrayList {"0", "1000", "1100", "1200", "1300", "1400", "1500", "1450", "1475",
                              "1487", "1499", "1505", "1505"}));
    QVERIFY(m_z20->lines.indexOf("SCAN:RATE 1") < m_z20->lines.indexOf("SCAN:SINGLE? 28"));
    // The middle term is one reading for each of the eleven search voltages, from 1000 to 1505;
    // the others belong to the steps before and after the search.
    QCOMPARE(m_z20->lines.count("SCAN:SINGLE? 28"), 2 + 11 + 2);
    QCOMPARE(spinBox(dialog, "gainBox")->value(), 151);
    QCOMPARE(spinBox(dialog, "voltageBox")->value(), 1505);
    keepShot(&dialog, QStringLiteral("cem-tuning"));

    // Cleared so that the checks below see only what Save sends.
    m_z20->clearTranscript();
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
    QVERIFY(m_z20->settle());
    // Saved in thousands again: the 151 shown in the box becomes 0.151.
    QCOMPARE(m_z20->script.values.value("CEM:STORED:GAIN").toDouble(), 0.151);
    QCOMPARE(m_z20->script.values.value("CEM:STORED:VOLTage"), QByteArray("1505"));
    QCOMPARE(m_z20->script.values.value("CEM:STORED:MASS"), QByteArray("28"));
    QVERIFY(m_z20->lines.contains("SCAN:RATE 5"));
    // The CEM was on before the run: it stays at the tuned voltage.
    QCOMPARE(voltageSets(), QByteArrayList {"1505"});
}

void TestCemTuning::weakSourceAborts_data()
{
    QTest::addColumn<float>("faradayCup");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<QString>("amps");
    // The alert gives amperes, with 1.0e4 standing for 1.0e-12 A: a reading of 100 is 1e-14, below
    // the minimum of 1e-13. The other two rows are not below their minimum and must be refused all
    // the same, as a gain needs a reference above 0.
    QTest::newRow("below the minimum") << 100.0f << 1e-13 << "1e-14";
    QTest::newRow("0 with no minimum") << 0.0f << 0.0 << "0";
    QTest::newRow("negative under a negative minimum") << -5.0f << -1.0 << "-5e-16";
}

void TestCemTuning::weakSourceAborts()
{
    QFETCH(float, faradayCup);
    QFETCH(double, minimum);
    QFETCH(QString, amps);
    m_faradayCup = faradayCup;
    cemTuningMinIonCurrent = minimum;
    CemTuningDialog dialog(&m_z20->proxy);
    dialog.show();
    adjustButton(dialog)->click();
    QTRY_COMPARE_WITH_TIMEOUT(adjustButton(dialog)->text(), QStringLiteral("Start Tuning"), 10000);
    QCOMPARE(statusText(dialog), QStringLiteral("Tuning aborted"));
    QCOMPARE(alertText(dialog),
             QStringLiteral("Ion current of mass 28 is too low (%1 Amps). Tuning is aborted!\nMake "
                            "sure to turn on the filament or provide your own ion source.")
                 .arg(amps));
    QVERIFY(m_z20->settle());
    // A single reading is enough to give up. The search never starts, and the voltage goes from 0
    // straight back to 1400.
    QCOMPARE(m_z20->lines.count("SCAN:SINGLE? 28"), 1);
    QCOMPARE(voltageSets(), (QByteArrayList {"0", "1400"}));
    QVERIFY(!dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->isEnabled());
}

void TestCemTuning::lostRgaClosesAfterRun()
{
    // A weak source is the quickest way to a finished run with the dialog still open. Losing the
    // instrument must then close it as rejected, without a prompt; the next init logs in again.
    m_faradayCup = 100.0f;
    CemTuningDialog dialog(&m_z20->proxy);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    adjustButton(dialog)->click();
    QTRY_COMPARE_WITH_TIMEOUT(adjustButton(dialog)->text(), QStringLiteral("Start Tuning"), 10000);
    QVERIFY(finished.isEmpty());
    m_z20->proxy.disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(m_messages.isEmpty());
}

// Echolab's readings carry no CEM gain: 1 at any voltage.
void TestCemTuning::setVoltageOnEcholab()
{
    ThreadedServer simulator([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    DeviceProxy proxy;
    QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && proxy.pendingRgaCommandCount() == 0, 30000);
    {
        CemTuningDialog dialog(&proxy);
        dialog.show();
        dialog.findChild<QRadioButton *>(QStringLiteral("setVoltageRadButton"))->setChecked(true);
        // In voltage mode this gain is no target. It is replaced by the measured one, which the
        // stored 0.001 confirms: a gain of 1 in thousands.
        spinBox(dialog, "gainBox")->setValue(1000);
        spinBox(dialog, "voltageBox")->setValue(1400);
        adjustButton(dialog)->click();
        QTRY_COMPARE_WITH_TIMEOUT(adjustButton(dialog)->text(), QStringLiteral("Start Tuning"),
                                  30000);
        QCOMPARE(statusText(dialog), QStringLiteral("Final - CEM gain: 1 at 1400 V"));
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    }
    // The dialog is already destroyed here. Its save commands are with the proxy, which must still
    // get them through before the link is closed.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.cemStoredVoltage() == 1400 && proxy.pendingRgaCommandCount() == 0,
                             10000);
    QCOMPARE(proxy.cemStoredGain(), 0.001);
    proxy.disconnectDevice();
}

QTEST_MAIN(TestCemTuning)
#include "tst_cemtuning.moc"
