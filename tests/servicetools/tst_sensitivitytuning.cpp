/*
 * Drives the sensitivity tuning dialog through Measure and Save and checks both the values shown
 * and the lines the instrument receives. Most tests share one scripted instrument, whose
 * transcript is cleared before each of them; the preset-mode test brings its own simulator and
 * connection. A factor is ion current divided by reference pressure, shown in A/Torr but stored in
 * mA/Torr, so 1.00e-03 on screen is 1.0 in the instrument. Boxes are answered by a hook that
 * collects their texts.
 */
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/ThreadedServer.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "servicetools/SensitivityTuningDialog.h"
#include "simulator/RgaSimulator.h"

#include "ServiceShots.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

QString textOf(QDialog &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(name))->text();
}

QPushButton *saveButton(QDialog &dialog)
{
    // Relies on the dialog having a single button box, since it is looked up by type and not by
    // name.
    return dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
}

// Clears the field first, as typed keys would otherwise be added to the text already there.
void typeReference(QDialog &dialog, const QString &text)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("refPressureLineEdit"));
    edit->clear();
    QTest::keyClicks(edit, text);
}

void clickMeasure(QDialog &dialog)
{
    dialog.findChild<QPushButton *>(QStringLiteral("measureButton"))->click();
}

} // namespace

// The sensitivity tuning against a scripted series Z20 instrument.
class TestSensitivityTuning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void measureAndSavePartial_data();
    void measureAndSavePartial();
    void invalidReference_data();
    void invalidReference();
    void totalPressureWritesOffset();
    void cisPresetNeedsAdvancedLaunch();
    // Last: it leaves a reading unanswered.
    void staleReadingAfterTimeOut();

private:
    // One instrument serves all tests, and values saved by one remain for the next; a test that
    // depends on a stored value sets it first.
    std::unique_ptr<ScriptedRga> m_z20;
    // Texts of the boxes raised since init(), in order.
    QStringList m_messages;
};

void TestSensitivityTuning::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    // Only a program name is parsed, without options; cisPresetNeedsAdvancedLaunch() depends on
    // this being a normal launch.
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    // The expected texts and the typed pressures use a decimal point.
    QLocale::setDefault(QLocale::c());
    m_z20 = std::make_unique<ScriptedRga>(z20Id, QMap<QByteArray, QByteArray> {
                                                     {"PRESsure:SENSitivity:PARTIAL", "1.0"},
                                                     {"PRESsure:SENSitivity:TOTAL", "1.0"},
                                                     {"PRESsure:SENSitivity:TOTAL:OFFSET", "0.5"},
                                                 });
    QVERIFY(m_z20->login());
}

void TestSensitivityTuning::init()
{
    QVERIFY(m_z20->proxy.isRgaConnected());
    // Lines still under way from the test before have to arrive before the transcript is cleared,
    // or they would be counted in this one.
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
    m_messages.clear();
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_messages << box.text;
        return true;
    });
}

void TestSensitivityTuning::cleanup()
{
    Prompts::setConfirmationBox({});
}

void TestSensitivityTuning::measureAndSavePartial_data()
{
    QTest::addColumn<QByteArray>("rate");
    QTest::addColumn<bool>("slowed");
    // Rates above 0.5 are brought down to it for the reading, while slower ones are left alone, so
    // no rate line is expected at 0.3.
    QTest::newRow("rate 1.0 is slowed to 0.5") << QByteArray("1.0") << true;
    QTest::newRow("rate 0.3 stays") << QByteArray("0.3") << false;
}

void TestSensitivityTuning::measureAndSavePartial()
{
    QFETCH(QByteArray, rate);
    QFETCH(bool, slowed);
    // The row before saved 2.0. Without the reset this row would measure the stored factor again
    // and Save would find no change.
    QVERIFY(m_z20->setInstrumentValue("PRESsure:SENSitivity:PARTIAL", "1.0"));
    QVERIFY(m_z20->setInstrumentValue("SCAN:RATE", rate));
    m_z20->clearTranscript();
    // 2.0e-9 A at 1.0e-6 Torr gives 2.0e-3 A/Torr, which is 2.0 mA/Torr in the instrument.
    m_z20->script.singleReading = 2.0e7f; // 2.0e-9 A
    SensitivityTuningDialog dialog(&m_z20->proxy);
    dialog.show();
    QCOMPARE(textOf(dialog, "sensitivityFactorEdit"), QStringLiteral("1.00e-03"));
    // There is nothing to save before a reading has come.
    QVERIFY(!saveButton(dialog)->isEnabled());
    typeReference(dialog, QStringLiteral("1.0e-6"));
    clickMeasure(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(saveButton(dialog)->isEnabled(), 10000);
    QCOMPARE(textOf(dialog, "ionCurrentEdit"), QStringLiteral("2.00e-09"));
    QCOMPARE(textOf(dialog, "sensitivityFactorEdit"), QStringLiteral("2.00e-03"));
    QCOMPARE(m_z20->lines.contains("SCAN:RATE 0.5"), slowed);
    // A rate sent after the reading was requested would not have applied to it.
    if (slowed)
        QVERIFY(m_z20->lines.indexOf("SCAN:RATE 0.5") < m_z20->lines.indexOf("SCAN:SINGLE? 28"));
    keepShot(&dialog, QStringLiteral("sensitivity-tuning"));

    saveButton(dialog)->click();
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!saveButton(dialog)->isEnabled());
    // The proxy takes over the new factor some time after the click, so it is waited for; the
    // value is then checked on the instrument's side too.
    QTRY_COMPARE_WITH_TIMEOUT(m_z20->proxy.ppSensitivity(), 2.0, 10000);
    QCOMPARE(m_z20->script.values.value("PRESsure:SENSitivity:PARTIAL").toDouble(), 2.0);

    // The same factor once more changes nothing.
    m_z20->clearTranscript();
    clickMeasure(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(saveButton(dialog)->isEnabled(), 10000);
    saveButton(dialog)->click();
    QCOMPARE(m_messages,
             QStringList {"There's no change to the sensitivity factor. Nothing was saved."});
    // Lets a write that is still queued reach the transcript, so that its absence below means
    // something.
    QVERIFY(m_z20->settle());
    QVERIFY(!m_z20->lines.contains("PRESsure:SENSitivity:PARTIAL 2"));
}

void TestSensitivityTuning::invalidReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::newRow("zero") << "0";
    QTest::newRow("empty") << "";
}

void TestSensitivityTuning::invalidReference()
{
    QFETCH(QString, reference);
    SensitivityTuningDialog dialog(&m_z20->proxy);
    dialog.show();
    typeReference(dialog, reference);
    clickMeasure(dialog);
    QCOMPARE(m_messages, QStringList {"Invalid reference pressure."});
    // The refusal has to come before any command, so the transcript must be empty even after
    // everything under way has arrived. On failure the lines found are printed.
    QVERIFY(m_z20->settle());
    QVERIFY2(m_z20->lines.isEmpty(), m_z20->lines.join(' ').constData());
}

void TestSensitivityTuning::totalPressureWritesOffset()
{
    // An offset other than zero is needed, because Save is expected to set it to 0 and that has to
    // be visible as a change.
    QVERIFY(m_z20->setInstrumentValue("PRESsure:SENSitivity:TOTAL:OFFSET", "0.5"));
    m_z20->clearTranscript();
    SensitivityTuningDialog dialog(&m_z20->proxy);
    dialog.show();
    dialog.findChild<QRadioButton *>(QStringLiteral("tpRadioButton"))->setChecked(true);
    // No Measure is clicked here: the test emits the proxy's ion-current signal itself. The
    // pressure has to be typed first, as the factor is worked out from it.
    typeReference(dialog, QStringLiteral("1.0e-6"));
    // 1.0e-9 A at 1.0e-6 Torr is the stored factor 1.0 mA/Torr: only the offset changes.
    Q_EMIT m_z20->proxy.totalPressureIonCurrentAvailable(1.0e7);
    QCOMPARE(textOf(dialog, "sensitivityFactorEdit"), QStringLiteral("1.00e-03"));
    saveButton(dialog)->click();
    QVERIFY(m_messages.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_z20->proxy.tpSensitivityOffset(), 0.0, 10000);
    QVERIFY(m_z20->settle());
    // The space after TOTAL matters: it matches a write of the factor but not the TOTAL:OFFSET
    // line, which is expected.
    for (const QByteArray &line : std::as_const(m_z20->lines))
        QVERIFY2(!line.startsWith("PRESsure:SENSitivity:TOTAL "), line.constData());

    Q_EMIT m_z20->proxy.totalPressureIonCurrentAvailable(1.0e7);
    // Factor and offset now both equal what is stored, so this time nothing is left to write.
    saveButton(dialog)->click();
    QCOMPARE(m_messages,
             QStringList {"There's no change to the sensitivity factor. Nothing was saved."});
}

void TestSensitivityTuning::staleReadingAfterTimeOut()
{
    // A reading kept from an earlier Measure is there; this one gets no answer.
    m_z20->script.singleReading = 2.0e7f;
    SensitivityTuningDialog dialog(&m_z20->proxy);
    dialog.setTimeScale(0.25);
    dialog.show();
    typeReference(dialog, QStringLiteral("1.0e-6"));
    clickMeasure(dialog);
    // This first reading succeeds and gives the dialog a value that it must not offer again later.
    QTRY_VERIFY_WITH_TIMEOUT(saveButton(dialog)->isEnabled(), 10000);
    QVERIFY(m_z20->settle());
    // Nothing takes this entry out again, so the shared instrument gives no more single readings
    // from here on.
    m_z20->script.silent << "SCAN:SINGLE";
    clickMeasure(dialog);
    // Save is disabled at the click already, before it is known whether a reading will come.
    QVERIFY(!saveButton(dialog)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(textOf(dialog, "ionCurrentEdit"), QStringLiteral("No reading came"),
                              10000);
    // The time-out must not bring Save back for the earlier reading.
    QVERIFY(!saveButton(dialog)->isEnabled());
}

// A closed ion source in a factory preset mode, launched normally: warned at
// opening and refused at Save, nothing written.
void TestSensitivityTuning::cisPresetNeedsAdvancedLaunch()
{
    QCOMPARE(launchMode, int(NormalLaunch));
    ThreadedServer simulator(
        [] { return new sim::RgaSimulator(0, sim::EcholabVariant {false, true}); });
    DeviceProxy proxy;
    // Made before connecting, so a status that arrives early is counted.
    QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
    // Both are needed: the status fills in what the proxy knows, and the empty queue shows that
    // the start-up has stopped sending.
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && proxy.pendingRgaCommandCount() == 0, 30000);
    QVERIFY(proxy.isCis());
    // The start-up finds the simulator's settings in no preset: choose one.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.cisIonizerMode(), 3, 20000);
    proxy.setCisIonizerMode(2);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.cisIonizerMode() == 2 && proxy.pendingRgaCommandCount() == 0,
                             20000);
    // Made after the mode was chosen, since that itself sends lines which the check at the end
    // must not see.
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    {
        SensitivityTuningDialog dialog(&proxy);
        dialog.show();
        QVERIFY(dialog.windowTitle().startsWith(QStringLiteral("Sensitivity Tuning - ")));
        QVERIFY(!dialog.findChild<QRadioButton *>(QStringLiteral("tpRadioButton"))->isEnabled());
        // The warning is waited for, as it may come only after the dialog is shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        QVERIFY(m_messages.first().startsWith(
            QStringLiteral("Overwriting the sensitivity factor of a factory preset mode")));
        typeReference(dialog, QStringLiteral("1.0e-6"));
        clickMeasure(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(saveButton(dialog)->isEnabled(), 20000);
        saveButton(dialog)->click();
        // The second message is the refusal at Save. Save stays enabled afterwards because the
        // measured factor was not stored.
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_messages.last().startsWith(
            QStringLiteral("Overwriting the sensitivity factor of preset mode")));
        QVERIFY(saveButton(dialog)->isEnabled());
    }
    // Anything Save might have queued has to be out before the lines are searched.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.pendingRgaCommandCount() == 0, 10000);
    for (const QList<QVariant> &line : std::as_const(sent)) {
        const QByteArray text = line.at(0).toByteArray();
        // A factor could be written in two ways, as an ion-source parameter or as a plain
        // sensitivity, so both prefixes are ruled out.
        QVERIFY2(!text.startsWith("CIS:PARAMeter") && !text.startsWith("PRESsure:SENSitivity"),
                 text.constData());
    }
    proxy.disconnectDevice();
}

QTEST_MAIN(TestSensitivityTuning)
#include "tst_sensitivitytuning.moc"
