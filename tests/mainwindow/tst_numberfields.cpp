#include "common/FakeSecretStores.h"
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/SimulatorLogin.h"
#include "common/ThreadedServer.h"

#include "cfgeditors/ConfigurationAccordion.h"
#include "cfgeditors/ConfigurationPane.h"
#include "connections/ConnectionManager.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "prefalarms/PreferencesDialog.h"
#include "scan/ConfigurationManager.h"
#include "scan/StepConfig.h"
#include "servicetools/IonizerSettingsDialog.h"
#include "simulator/RgaSimulator.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolBox>
#include <QtTest>

#include <memory>

namespace {

QLocale localeNamed(const QString &name)
{
    return name == QLatin1String("de") ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates);
}

// What a number field shows between its prefix and suffix.
QString shownNumber(const QWidget *field)
{
    if (const auto *box = qobject_cast<const QSpinBox *>(field))
        return box->cleanText();
    if (const auto *box = qobject_cast<const QDoubleSpinBox *>(field))
        return box->cleanText();
    return qobject_cast<const QLineEdit *>(field)->text();
}

// A facade logged in to Echolab on a thread of its own.
struct SimulatedRga
{
    SimulatedRga()
        : server([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); })
    {
        ready = logInToSimulatedRga(proxy, sim::echolab::rgaLoginName, server.port()) && idle();
    }
    ~SimulatedRga() { proxy.disconnectDevice(); }

    bool idle() { return rgaIdle(proxy); }

    ThreadedServer server;
    DeviceProxy proxy;
    bool ready = false;
};

// One number field in the window that holds it, as the user reaches it: the
// keys go to field, commit() is the user's OK, Apply or Run, stored() the
// number the program keeps, committed() whether the commit took effect.
class Field
{
public:
    virtual ~Field() = default;
    virtual QWidget *window() const = 0;
    virtual QWidget *field() const = 0;
    virtual void commit() = 0;
    virtual double stored() const = 0;
    virtual bool committed() = 0;
};

// The run editor over one Analog step of a series Z20 RGA.
class RunEditorField : public Field
{
public:
    enum Commit { Apply, Run };

    RunEditorField(const char *fieldName, Commit commit)
        : m_commit(commit)
    {
        m_proxy.installZ20(z20Id);
        m_accordion = std::make_unique<ConfigurationAccordion>(&m_connections, &m_cfgs, nullptr);
        QSignalSpy connected(&m_connections, &ConnectionManager::rgaConnected);
        m_connections.onRgaConnected(QString::fromLatin1(z20Id));
        connected.wait(10000);
        // The step follows the instrument's model: its scan rate is a spin box.
        m_cfgs.updateCfgsRgaModel(QString::fromLatin1(z20Id));
        m_field = pane()->findChild<QAbstractSpinBox *>(QLatin1String(fieldName));
        m_isScanRate = qobject_cast<QDoubleSpinBox *>(m_field) != nullptr;
    }

    QWidget *window() const override { return m_accordion.get(); }
    QWidget *field() const override { return m_field; }
    void commit() override
    {
        m_announced = std::make_unique<QSignalSpy>(&m_cfgs, &ConfigurationManager::cfgUpdated);
        if (m_commit == Apply)
            QTest::mouseClick(pane()->findChild<QPushButton *>(QStringLiteral("applyButton")),
                              Qt::LeftButton);
        else
            m_cfgs.run();
    }
    double stored() const override
    {
        const auto *step = qobject_cast<const MassRangeCfg *>(m_cfgs.cfgs().first());
        return m_isScanRate ? step->scanRate() : double(step->stopMass());
    }
    bool committed() override
    {
        if (m_commit == Run)
            return m_cfgs.runState() != ConfigurationManager::RunState::Idle;
        // Announced from a single shot.
        return !m_announced->isEmpty() || m_announced->wait(1000);
    }

private:
    ConfigurationPane *pane() const
    {
        return qobject_cast<ConfigurationPane *>(m_accordion->toolBox()->widget(0));
    }

    Commit m_commit;
    OpenProxy m_proxy;
    ConnectionManager m_connections {nullptr, &m_proxy, nullptr};
    ConfigurationManager m_cfgs {&m_proxy, nullptr};
    std::unique_ptr<ConfigurationAccordion> m_accordion;
    QAbstractSpinBox *m_field = nullptr;
    bool m_isScanRate = false;
    std::unique_ptr<QSignalSpy> m_announced;
};

// Preferences > Plots > General, the bar chart baseline.
class BaselineField : public Field
{
public:
    BaselineField()
        : m_registry(std::make_unique<MemorySecretStore>(&m_vault))
        , m_dialog(&m_registry)
    {
        m_dialog.findChild<QListWidget *>(QStringLiteral("pageList"))->setCurrentRow(1);
        m_field = m_dialog.findChild<QLineEdit *>(QStringLiteral("barChartBaselineEdit"));
    }

    QWidget *window() const override { return const_cast<PreferencesDialog *>(&m_dialog); }
    QWidget *field() const override { return m_field; }
    void commit() override
    {
        auto *buttons = m_dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    double stored() const override
    {
        return m_registry.preferences()->plot.charts.barChartBaseline;
    }
    bool committed() override { return m_dialog.result() == QDialog::Accepted; }

private:
    SecretVault m_vault;
    RegistryManager m_registry;
    PreferencesDialog m_dialog;
    QLineEdit *m_field = nullptr;
};

// Ionizer Settings on Echolab, the electron emission current.
class EmissionCurrentField : public Field
{
public:
    explicit EmissionCurrentField(SimulatedRga &rga)
        : m_rga(rga)
        , m_registry(std::make_unique<MemorySecretStore>(&m_vault))
        , m_dialog(&rga.proxy, &m_registry)
        , m_sent(&rga.proxy, &DeviceManager::sent)
    {
        m_field = m_dialog.findChild<QDoubleSpinBox *>(QStringLiteral("electronEmissionCurrentBox"));
    }
    ~EmissionCurrentField() override
    {
        // Back as it was for the next row.
        if (m_rga.proxy.storedEmissionCurrent() != 1.0) {
            m_rga.proxy.setStoredEmissionCurrent(1.0);
            m_rga.proxy.setFilamentOnEmissionCurrent(1.0);
            if (!QTest::qWaitFor([this] { return m_rga.proxy.storedEmissionCurrent() == 1.0; },
                                 10000))
                qWarning("The emission current did not come back to 1 mA for the next row");
        }
        m_rga.idle();
    }

    QWidget *window() const override { return const_cast<IonizerSettingsDialog *>(&m_dialog); }
    QWidget *field() const override { return m_field; }
    bool ready()
    {
        return QTest::qWaitFor([this] { return okButton()->isEnabled(); }, 20000)
            && m_rga.idle();
    }
    void commit() override
    {
        m_sent.clear();
        QTest::mouseClick(okButton(), Qt::LeftButton);
    }
    // What the instrument keeps once every line sent has been answered.
    double stored() const override
    {
        m_rga.idle();
        return m_rga.proxy.storedEmissionCurrent();
    }
    bool committed() override
    {
        if (m_dialog.result() != QDialog::Accepted)
            return false;
        // The driver sends from its queue.
        return QTest::qWaitFor(
            [this] {
                for (const QList<QVariant> &line : std::as_const(m_sent)) {
                    if (line.at(0).toByteArray().startsWith("IONIZER:EMISsion:STORED "))
                        return true;
                }
                return false;
            },
            10000);
    }

private:
    QPushButton *okButton() const
    {
        return m_dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok);
    }

    SimulatedRga &m_rga;
    SecretVault m_vault;
    RegistryManager m_registry;
    IonizerSettingsDialog m_dialog;
    QSignalSpy m_sent;
    QDoubleSpinBox *m_field = nullptr;
};

} // namespace

// Numbers typed key by key into the program's number fields, as a user types
// them under a German or an English desktop: a text with the locale's group
// separator stays in its field as typed, and OK, Apply or a run's start
// refuses it in a box that names the field, so that no other number is taken;
// the locale's own form is taken.
class TestNumberFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void typedKeyByKey_data();
    void typedKeyByKey();

private:
    std::unique_ptr<Field> makeField(const QString &name);

    std::unique_ptr<SimulatedRga> m_rga;
    QStringList m_boxes;
};

void TestNumberFields::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    m_rga = std::make_unique<SimulatedRga>();
    QVERIFY(m_rga->ready);
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        if (box.icon == QMessageBox::Critical)
            m_boxes << box.title + QLatin1String(": ") + box.text;
        return true;
    });
}

void TestNumberFields::init()
{
    QSettings().clear();
    m_boxes.clear();
}

void TestNumberFields::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestNumberFields::cleanupTestCase()
{
    Prompts::setConfirmationBox({});
    m_rga.reset();
}

std::unique_ptr<Field> TestNumberFields::makeField(const QString &name)
{
    if (name == QLatin1String("scan rate"))
        return std::make_unique<RunEditorField>("scanRateSpinBox", RunEditorField::Apply);
    if (name == QLatin1String("scan rate, run"))
        return std::make_unique<RunEditorField>("scanRateSpinBox", RunEditorField::Run);
    if (name == QLatin1String("stop mass"))
        return std::make_unique<RunEditorField>("stopMassBox", RunEditorField::Apply);
    if (name == QLatin1String("baseline"))
        return std::make_unique<BaselineField>();
    auto field = std::make_unique<EmissionCurrentField>(*m_rga);
    if (!field->ready())
        return nullptr;
    return field;
}

void TestNumberFields::typedKeyByKey_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    // The number the program keeps afterwards: a taken one, or while a text
    // is refused the one it kept before (in the run editor, which writes
    // every change at once, the number of the text before the separator).
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("refusal"); // how the box begins

    const QString scanRate = QStringLiteral("Error: Invalid Scan Rate (AMU/s) value");
    const QString stopMass = QStringLiteral("Error: Invalid Stop Mass (AMU) value");
    const QString baseline = QStringLiteral("Error: Invalid Bar chart baseline value");
    const QString emission
        = QStringLiteral("Error: Invalid Electron Emission Current (mA) value");
    const auto row = [](const char *name, const char *field, const char *locale,
                        const char *typed, bool taken, double stored, const QString &refusal) {
        QTest::newRow(name) << QString::fromLatin1(field) << QString::fromLatin1(locale)
                            << QString::fromLatin1(typed) << taken << stored
                            << (taken ? QString() : refusal);
    };

    row("scan rate, de 1.5", "scan rate", "de", "1.5", false, 1.0, scanRate);
    row("scan rate, de 1.000", "scan rate", "de", "1.000", false, 1.0, scanRate);
    row("scan rate, en 1,000", "scan rate", "en", "1,000", false, 1.0, scanRate);
    row("scan rate, de 1,5", "scan rate", "de", "1,5", true, 1.5, scanRate);
    row("scan rate, en 1.5", "scan rate", "en", "1.5", true, 1.5, scanRate);
    row("scan rate, de 1.5, run", "scan rate, run", "de", "1.5", false, 1.0, scanRate);
    row("stop mass, de 1.000", "stop mass", "de", "1.000", false, 1.0, stopMass);
    row("stop mass, de 1.5", "stop mass", "de", "1.5", false, 1.0, stopMass);
    row("stop mass, en 1,000", "stop mass", "en", "1,000", false, 1.0, stopMass);
    row("stop mass, de 100", "stop mass", "de", "100", true, 100.0, stopMass);
    row("baseline, de 1.000e-15", "baseline", "de", "1.000e-15", false, 1e-18, baseline);
    row("baseline, de 1.5e-9", "baseline", "de", "1.5e-9", false, 1e-18, baseline);
    row("baseline, en 1,000e-15", "baseline", "en", "1,000e-15", false, 1e-18, baseline);
    row("baseline, de 1,5e-9", "baseline", "de", "1,5e-9", true, 1.5e-9, baseline);
    row("baseline, en 1.5e-9", "baseline", "en", "1.5e-9", true, 1.5e-9, baseline);
    row("emission current, de 1.5", "emission current", "de", "1.5", false, 1.0, emission);
    row("emission current, de 1.000", "emission current", "de", "1.000", false, 1.0, emission);
    row("emission current, en 1,000", "emission current", "en", "1,000", false, 1.0, emission);
    row("emission current, de 1,5", "emission current", "de", "1,5", true, 1.5, emission);
    row("emission current, en 1.5", "emission current", "en", "1.5", true, 1.5, emission);
}

void TestNumberFields::typedKeyByKey()
{
    QFETCH(QString, field);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(double, stored);
    QFETCH(QString, refusal);
    QLocale::setDefault(localeNamed(locale));

    const std::unique_ptr<Field> under = makeField(field);
    QVERIFY(under && under->field());
    under->window()->show();
    QVERIFY(QTest::qWaitForWindowActive(under->window()));
    QWidget *input = under->field();
    input->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), 10000);
    if (auto *box = qobject_cast<QAbstractSpinBox *>(input))
        box->selectAll();
    else
        qobject_cast<QLineEdit *>(input)->selectAll();

    QTest::keyClicks(input, typed);
    QCOMPARE(shownNumber(input), typed);

    under->commit();
    if (taken) {
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
        QVERIFY(under->committed());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().startsWith(refusal + QLatin1String(": \"") + typed + '"'),
                 qPrintable(m_boxes.first()));
        QVERIFY(!under->committed());
        QCOMPARE(shownNumber(input), typed);
    }
    QCOMPARE(under->stored(), stored);
}

QTEST_MAIN(TestNumberFields)
#include "tst_numberfields.moc"
