/*
 * Drives the leak-rate tuning dialog as a user would and checks three places a factor can end up:
 * the dialog's fields, the scan steps and the registry. One scripted instrument is logged in once
 * and shared, while the registry and scan configuration are rebuilt around each test function. A
 * test sets the scripted reading before measuring, types a reference leak, waits for the
 * ten-reading series to finish and then presses OK. An accepted factor must reach the leak-test
 * steps and the registry; a refused one must leave both as they were and the dialog open.
 */
#include "common/FakeSecretStores.h"
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/StepConfig.h"
#include "servicetools/LeakRateTuningDialog.h"

#include "ServiceShots.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Looks for a line edit first and falls back to a label, so one helper reads both kinds of field.
// The name must belong to one of the two, as the label is used without a check.
QString textOf(QDialog &dialog, const char *name)
{
    if (auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

void clickOk(QDialog &dialog)
{
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// The leak-rate tuning against a scripted series Z20 instrument whose
// single-mass readings the test sets.
class TestLeakRateTuning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tenReadingsSetLeakTestSteps();
    void refusedFactors_data();
    void refusedFactors();

private:
    // Measures with the reference leak rate and waits for the series' end.
    void measure(LeakRateTuningDialog &dialog, const QString &refLeakRate);
    std::unique_ptr<ScriptedRga> m_z20;
    SecretVault m_vault;
    // The configuration manager is given a plain pointer to this registry, so the registry is
    // declared first and outlives it.
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<ConfigurationManager> m_configurations;
    QStringList m_messages;
};

void TestLeakRateTuning::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QByteArray program("vapomon");
    // The argument array points into the byte array's own buffer, so that array has to stay alive
    // during the parse.
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    // The tests type and compare numbers such as 1.0e-8 as text, so the decimal point must not
    // depend on the machine's regional settings.
    QLocale::setDefault(QLocale::c());
    m_z20 = std::make_unique<ScriptedRga>(
        z20Id, QMap<QByteArray, QByteArray> {{"PRESsure:SENSitivity:PARTIAL", "0.1"}});
    QVERIFY(m_z20->login());
}

void TestLeakRateTuning::init()
{
    // The instrument is shared, so a test starts with it connected and idle. Clearing the
    // transcript after settling keeps late lines of the previous test out of the counts.
    QVERIFY(m_z20->proxy.isRgaConnected());
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    m_configurations = std::make_unique<ConfigurationManager>(&m_z20->proxy, m_registry.get());
    m_messages.clear();
    // Answers each confirmation with yes without opening a box and keeps its text for
    // refusedFactors to compare.
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_messages << box.text;
        return true;
    });
}

void TestLeakRateTuning::cleanup()
{
    Prompts::setConfirmationBox({});
    // The manager goes before the registry it points to.
    m_configurations.reset();
    m_registry.reset();
}

void TestLeakRateTuning::measure(LeakRateTuningDialog &dialog, const QString &refLeakRate)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("refLeakRateEdit"));
    // The old text is removed first because the typed keys would otherwise be added to it.
    edit->clear();
    QTest::keyClicks(edit, refLeakRate);
    dialog.findChild<QPushButton *>(QStringLiteral("measureButton"))->click();
    QCOMPARE(textOf(dialog, "scanCountLabel"), QStringLiteral("1/10"));
    // Matching the start accepts both endings, the plain one and the one that tells how many
    // readings were left out.
    QTRY_VERIFY_WITH_TIMEOUT(
        textOf(dialog, "scanCountLabel").startsWith(QStringLiteral("Finished")), 30000);
    QVERIFY(m_z20->settle());
}

void TestLeakRateTuning::tenReadingsSetLeakTestSteps()
{
    // With the sensitivity of 0.1 this current reads as a pressure of 1.0e-6, so a reference leak
    // of 1.0e-8 gives the factor 1.0e-8 / 1.0e-6 = 1.0e-2.
    m_z20->script.singleReading = 1.0e6f; // 1.0e-10 A
    // A pressure-vs-time step is a multi-mass step too, but no leak test.
    m_configurations->setCfgs({m_configurations->createCfg(ScanMode_LeakTest),
                               m_configurations->createCfg(ScanMode_PressureVsTime),
                               m_configurations->createCfg(ScanMode_Analog),
                               m_configurations->createCfg(ScanMode_LeakTest)});
    const QList<BaseCfg *> &steps = m_configurations->cfgs();
    QCOMPARE(steps.size(), 4);
    auto *other = qobject_cast<MultiMassCfg *>(steps.at(1));
    QVERIFY(other);
    const double otherFactor = other->leakRateFactor();
    {
        LeakRateTuningDialog dialog(&m_z20->proxy, m_configurations.get(), m_registry.get());
        dialog.show();
        QCOMPARE(textOf(dialog, "factorEdit"), QStringLiteral("0"));
        measure(dialog, QStringLiteral("1.0e-8"));
        QCOMPARE(textOf(dialog, "scanCountLabel"), QStringLiteral("Finished"));
        QCOMPARE(textOf(dialog, "pressureEdit"), QStringLiteral("1.00e-06"));
        QCOMPARE(textOf(dialog, "factorEdit"), QStringLiteral("1.00e-02"));
        QCOMPARE(m_z20->lines.count("SCAN:SINGLE? 28"), 10);
        QVERIFY(m_z20->lines.indexOf("SCAN:RATE 0.5") < m_z20->lines.indexOf("SCAN:SINGLE? 28"));
        keepShot(&dialog, QStringLiteral("leak-rate-tuning"));
        // Set up after the series, so the single change counted below is the one OK makes.
        QSignalSpy changed(qobject_cast<MultiMassCfg *>(steps.at(0)),
                           &MultiMassCfg::leakRateFactorChanged);
        clickOk(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(changed.size(), 1);
    }
    QCOMPARE(qobject_cast<MultiMassCfg *>(steps.at(0))->leakRateFactor(), 1.0e-2);
    QCOMPARE(qobject_cast<MultiMassCfg *>(steps.at(3))->leakRateFactor(), 1.0e-2);
    QCOMPARE(other->leakRateFactor(), otherFactor);
    QCOMPARE(m_registry->value(QStringLiteral("LeakTest/LeakRateFactor")).toDouble(), 1.0e-2);

    // Opened again, it shows the factor kept.
    LeakRateTuningDialog again(&m_z20->proxy, m_configurations.get(), m_registry.get());
    QCOMPARE(textOf(again, "factorEdit"), QStringLiteral("1.00e-02"));
}

void TestLeakRateTuning::refusedFactors_data()
{
    QTest::addColumn<float>("reading");
    QTest::addColumn<QString>("refLeakRate");
    QTest::addColumn<QString>("countLabel");
    QTest::addColumn<QString>("factor");
    const QString skipped = QStringLiteral("Finished (10 reading(s) not above 0 not counted)");
    // With no reading counted there is no pressure to divide by, and the factor keeps its starting
    // text 0.
    QTest::newRow("readings of 0 are not counted") << 0.0f << "1.0e-8" << skipped << "0";
    QTest::newRow("negative readings are not counted") << -5.0f << "1.0e-8" << skipped << "0";
    // Here the readings do count, so a factor is worked out: 0 / 1.0e-6 = 0, shown in the format
    // of a result, and OK must still refuse it.
    QTest::newRow("reference leak of 0") << 1.0e6f << "0" << "Finished" << "0.00e+00";
}

void TestLeakRateTuning::refusedFactors()
{
    QFETCH(float, reading);
    QFETCH(QString, refLeakRate);
    QFETCH(QString, countLabel);
    QFETCH(QString, factor);
    m_z20->script.singleReading = reading;
    m_configurations->setCfgs({m_configurations->createCfg(ScanMode_LeakTest)});
    auto *step = qobject_cast<MultiMassCfg *>(m_configurations->cfgs().at(0));
    const double before = step->leakRateFactor();
    LeakRateTuningDialog dialog(&m_z20->proxy, m_configurations.get(), m_registry.get());
    dialog.show();
    measure(dialog, refLeakRate);
    QCOMPARE(textOf(dialog, "scanCountLabel"), countLabel);
    QCOMPARE(textOf(dialog, "factorEdit"), factor);
    clickOk(dialog);
    QCOMPARE(m_messages, QStringList {"The leak rate factor must be a number above 0."});
    QVERIFY(dialog.isVisible());
    QCOMPARE(step->leakRateFactor(), before);
    // tenReadingsSetLeakTestSteps stores this key earlier in the run, so the check relies on
    // init() having made a new registry.
    QVERIFY(!m_registry->contains(QStringLiteral("LeakTest/LeakRateFactor")));
}

QTEST_MAIN(TestLeakRateTuning)
#include "tst_leakratetuning.moc"
