/*
 * Drives a ConfigurationManager against a fake instrument and checks its step list, peak tuning,
 * settings kept per serial, validation and the questions asked before a run. init() builds a fresh
 * registry, proxy and manager for every test, and cleanup() takes them down in dependency order.
 * Tests write instrument values through setZ20Values(), call the manager, then compare the emitted
 * signals, the run state and the boxes recorded by Answers, which replies in place of a user. Edit
 * signals arrive only once the event loop runs, so those checks wait, while peak tuning signals
 * are checked at once.
 */
#include "foundation/AdvancedSettings.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/PeakTuneCfg.h"
#include "scan/RunHooks.h"
#include "scan/Schedule.h"

#include "common/FakeSecretStores.h"
#include "common/MessageCapture.h"
#include "common/ScriptedRga.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

using QueryOptions = QMap<int, int>;

namespace {

// Has another serial than z20Id, so the pressure reduction test can switch between two
// instruments. Its closed ion source also makes it the one that loses the total pressure query on
// connect.
const QByteArray cisZ20Id = "KVBCSQ220VER2.10SN00077";

// Answers every box of the run start from a list and notes what was asked.
struct Answers
{
    struct Asked
    {
        QString title;
        QString text;
        bool critical;
    };
    // Boxes in the order they came up. Tests that call the manager twice clear it in between, so
    // that each check sees the boxes of one call.
    QList<Asked> asked;
    // Per title: accept, and the check box state to leave.
    QMap<QString, QPair<bool, bool>> replies;

    // The installed function keeps a pointer to this object, so the object must stay at its
    // address until another function is installed. That is why m_answers is a member that init()
    // assigns over, and why cleanup() installs an empty function.
    void install()
    {
        Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &question) {
            asked << Asked {question.title, question.text, question.icon == QMessageBox::Critical};
            // A title without an entry is accepted and its check box stays as it was. With {true,
            // false} for "Filament Off", for example, the run goes on with the box cleared; a test
            // therefore lists only the titles whose answer matters.
            const auto reply = replies.value(question.title, {true, question.checked});
            question.checked = reply.second;
            return reply.first;
        });
    }
    // Gives the titles in the order asked, so that comparing with a list checks both which
    // questions came and their sequence.
    QStringList titles() const
    {
        QStringList list;
        for (const Asked &a : asked)
            list << a.title;
        return list;
    }
};

// Gives nullptr for a step without a mass range, which lets callers skip range checks with a plain
// if.
MassRangeCfg *massRange(BaseCfg *cfg)
{
    return qobject_cast<MassRangeCfg *>(cfg);
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and, for the data-driven ones,
// around every row, so no row sees the steps or instrument values of another. A slot ending in
// _data supplies the rows for the slot of the same name.
class TestConfigurationManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void defaultsAndDefaultSteps();
    void editSignalsFollowTheCall();
    void changeCfgModeCarriesOver_data();
    void changeCfgModeCarriesOver();
    void peakTuningInAndOut_data();
    void peakTuningInAndOut();
    void queryOptionsOnConnect_data();
    void queryOptionsOnConnect();
    void pressureReductionPerSerial();
    void connectionsExistOnceAfterReloads();

    void validateCfgs_data();
    void validateCfgs();
    void hardwareTriggerNeedsZ20();
    void noFilamentReading();
    void filamentOffQuestion_data();
    void filamentOffQuestion();
    void cemVoltageTooLow();
    void questionsByFirstStep_data();
    void questionsByFirstStep();
    void tooManyStepsRefused();
    void massBeyondADataFileRefused();

private:
    void setZ20Values(const QMap<QByteArray, QByteArray> &values);

    // Created first and released last, so the capture is in place while the other objects are
    // built and destroyed.
    std::unique_ptr<MessageCapture> m_capture;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<OpenProxy> m_proxy;
    std::unique_ptr<ConfigurationManager> m_manager;
    Answers m_answers;
    // The secret store of the registry works on this through a pointer. It is not recreated by
    // init(), so it outlasts each registry.
    SecretVault m_vault;
};

// The order follows the dependencies: the manager takes raw pointers to the proxy and the
// registry, so both must exist before it, and the main window is set before anything can ask a
// question.
void TestConfigurationManager::init()
{
    m_capture = std::make_unique<MessageCapture>();
    m_window = std::make_unique<QWidget>();
    Prompts::setWindow(m_window.get());
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    // All query options start at 0, so the questions tied to them stay out of tests that don't
    // turn them on.
    m_registry->setSsQueryOpts({{1000, 0}, {1100, 0}, {1200, 0}, {1500, 0}});
    m_proxy = std::make_unique<OpenProxy>();
    m_proxy->installZ20(z20Id);
    // An emission of 1.0 reads as a filament that is on, so a run starts without the filament
    // question. Tests that want the question set it to 0, and those that want no reading set it to
    // an empty value.
    setZ20Values({{"CEM:OPTION", "1"},
                  {"CEM:STORED:VOLTage", "1400"},
                  {"CEM:VOLT", "0"},
                  {"IONIZER:EMISsion", "1.0"},
                  {"RTD:STATUS", "2"}});
    m_manager = std::make_unique<ConfigurationManager>(m_proxy.get(), m_registry.get());
    // Shrinks the manager's waits to a hundredth: the 10 s wait for a filament reading takes about
    // 100 ms here.
    m_manager->setTimeScale(0.01);
    m_answers = Answers();
    m_answers.install();
    // These two flags are not part of the fixture, so a new manager does not bring them back.
    // Setting them here keeps a value left by one test from reaching the next.
    detectorWarningOnRun = true;
    tpQueryWarningOnRun = true;
}

// The manager goes first because it holds raw pointers to the proxy and the registry. The prompt
// window is cleared before the widget is deleted, so Prompts is not left with a dangling pointer.
void TestConfigurationManager::cleanup()
{
    m_manager.reset();
    m_proxy.reset();
    m_registry.reset();
    Prompts::setConfirmationBox({});
    // filamentOffQuestion() installs a function that refers to its own local variables. Dropping
    // it here keeps later tests from calling into a finished one.
    RunHooks::setFilamentSwitch({});
    Prompts::setWindow(nullptr);
    m_window.reset();
    m_capture.reset();
}

// Overwrites the given keys and leaves the others as they are, so a test names just what differs
// from the values set in init().
void TestConfigurationManager::setZ20Values(const QMap<QByteArray, QByteArray> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_proxy->rga()->params()->setValue(it.key(), it.value());
}

void TestConfigurationManager::defaultsAndDefaultSteps()
{
    ConfigurationManager &manager = *m_manager;
    QCOMPARE(manager.cfgs().size(), 1);
    QCOMPARE(manager.cfgs().first()->mode(), ScanMode_Analog);
    QCOMPARE(manager.schedule()->mode(), 0);
    QCOMPARE(manager.schedule()->t_nCycles(), 3);
    QCOMPARE(manager.runState(), ConfigurationManager::RunState::Idle);

    // The factor is stored before the step is created, since createCfg() takes it from the
    // registry at that moment.
    m_registry->setValue(QStringLiteral("LeakTest/LeakRateFactor"), 2.5);
    // The caller owns what createCfg() returns, hence the unique_ptr here and around the control
    // step below.
    std::unique_ptr<BaseCfg> leak(manager.createCfg(ScanMode_LeakTest));
    auto *multi = qobject_cast<MultiMassCfg *>(leak.get());
    QVERIFY(multi);
    QCOMPARE(multi->leakRateFactor(), 2.5);
    QCOMPARE(multi->gases().size(), 1);
    QCOMPARE(multi->gases().first()->name(), QStringLiteral("Helium"));
    QCOMPARE(multi->gases().first()->mass(), 4);
    QCOMPARE(multi->gases().first()->scanRate(), 70.0);
    // The temporary unique_ptr lives until the end of the full expression, so the cast result is
    // tested while the step still exists.
    QVERIFY(qobject_cast<ControlCfg *>(std::unique_ptr<BaseCfg>(manager.createCfg(5)).get()));
    // Modes outside 1 to 5 give no step, on both sides of the range; a caller has to expect
    // nullptr.
    QCOMPARE(manager.createCfg(6), nullptr);
    QCOMPARE(manager.createCfg(0), nullptr);
}

void TestConfigurationManager::editSignalsFollowTheCall()
{
    ConfigurationManager &manager = *m_manager;
    FileManager files(nullptr, nullptr, m_registry.get());
    manager.setFileManager(&files);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("run.rgadata"));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // Each edit is announced after the call returned, and the saved data
    // file is forgotten right after the announcement.
    QStringList order;
    // The list size is read when the signal arrives, so "inserted 1 of 2" also proves that the new
    // step is already in the list by then.
    connect(&manager, &ConfigurationManager::cfgInserted, this, [&](int i) {
        order << QStringLiteral("inserted %1 of %2").arg(i).arg(manager.cfgs().size());
    });
    connect(&manager, &ConfigurationManager::cfgRemoved, this,
            [&](int i) { order << QStringLiteral("removed %1").arg(i); });
    connect(&manager, &ConfigurationManager::cfgsSwapped, this,
            [&](int i, int j) { order << QStringLiteral("swapped %1 %2").arg(i).arg(j); });
    connect(&manager, &ConfigurationManager::cfgUpdated, this, [&](int i, int from, int to) {
        order << QStringLiteral("updated %1 %2>%3").arg(i).arg(from).arg(to);
    });
    // The name is appended so that the expected plain "released" matches only when the file name
    // was cleared.
    connect(&files, &FileManager::dataFileNameChanged, this,
            [&](const QString &name) { order << QStringLiteral("released") + name; });

    // The edits build on each other, so their order matters. By mode the list goes from 1 to 1,3
    // with the insert, then to 3,1,3 with the copy. The swap exchanges two steps of mode 3, the
    // mode change gives 3,1,5, and the removal leaves 1,5. That is why the change is announced as
    // "2 3>5" and the notification for step 1 as "1>1".
    const QList<std::function<void()>> edits {
        [&] { manager.insertNewCfg(1, ScanMode_PressureVsTime); },
        [&] { manager.insertCfgCopy(0, manager.cfgs().at(1)); },
        [&] { manager.swapCfgs(0, 2); },
        [&] { manager.changeCfgMode(2, ScanMode_HardwareControl); },
        [&] { manager.notifyCfgUpdated(1); },
        [&] { manager.removeCfg(0); },
    };
    const QStringList expected {
        QStringLiteral("inserted 1 of 2"), QStringLiteral("inserted 0 of 3"),
        QStringLiteral("swapped 0 2"),     QStringLiteral("updated 2 3>5"),
        QStringLiteral("updated 1 1>1"),   QStringLiteral("removed 0")};
    for (int i = 0; i < edits.size(); ++i) {
        // The file name is set anew for each edit because the edit before cleared it. The log is
        // emptied afterwards, so a signal from setting the name is not counted as an effect of the
        // edit.
        files.setDataFileName(saved);
        order.clear();
        edits.at(i)();
        // Still empty right after the call, which shows that nothing was emitted from inside it.
        // The QTRY_COMPARE below runs the event loop, and only then do the signals arrive.
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order, QStringList({expected.at(i), QStringLiteral("released")}));
    }
    // Invalid indices change and announce nothing.
    manager.swapCfgs(0, 9);
    manager.changeCfgMode(-1, 1);
    manager.notifyCfgUpdated(7);
    // Runs the event loop so that a wrongly queued signal would have time to arrive. The two
    // entries counted next are those of the last edit in the loop.
    QTest::qWait(20);
    QCOMPARE(order.size(), 2);
    // The temporary file of the last run stays.
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    // With auto-save off, the finished run leaves its data in a temporary file, the one kind whose
    // name an edit must not drop.
    prefs.fileLocation = dir.path();
    prefs.autoSave.enabled = false;
    files.initializeDataFile();
    files.finalizeDataFile();
    const QString temp = files.dataFileName();
    QVERIFY(files.isTemporaryDataFile());
    manager.insertNewCfg(0, ScanMode_Analog);
    QTRY_COMPARE(order.size(), 3);
    QCOMPARE(files.dataFileName(), temp);
}

void TestConfigurationManager::changeCfgModeCarriesOver_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Compared only when the new step has a mass range, so it has no effect for rows that end in
    // mode 3, 4 or 5.
    QTest::addColumn<bool>("keepsRange");
    QTest::addColumn<bool>("keepsDetector");
    QTest::newRow("analog to histogram") << 1 << 2 << true << true;
    QTest::newRow("analog to pressure vs time") << 1 << 3 << false << true;
    QTest::newRow("pressure vs time to leak test") << 3 << 4 << false << true;
    QTest::newRow("pressure vs time to control") << 3 << 5 << false << false;
    // A control step has neither range nor detector to hand over, so the analog step must come up
    // with its own defaults.
    QTest::newRow("control to analog") << 5 << 1 << false << false;
}

void TestConfigurationManager::changeCfgModeCarriesOver()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, keepsRange);
    QFETCH(bool, keepsDetector);
    ConfigurationManager &manager = *m_manager;
    // Brings the default analog step to the mode the row starts from; for the rows starting at 1
    // it already has it.
    manager.changeCfgMode(0, from);
    if (auto *range = massRange(manager.cfgs().first())) {
        range->setStartMass(12);
        range->setStopMass(44);
        range->setScanRate(2.5);
        range->setEnableAveraging(true);
    }
    if (auto *scan = qobject_cast<ScanCfg *>(manager.cfgs().first()))
        scan->setDetector(1);
    manager.changeCfgMode(0, to);
    // The step is fetched again after the change instead of reusing an earlier pointer, because
    // the new mode needs an object of another class.
    BaseCfg *cfg = manager.cfgs().first();
    QCOMPARE(int(cfg->mode()), to);
    QCOMPARE(cfg->parent(), &manager);
    if (auto *range = massRange(cfg)) {
        // All four values must match for the range to count as kept. A row expecting false
        // therefore passes as soon as one of them differs.
        QCOMPARE(range->startMass() == 12 && range->stopMass() == 44 && range->scanRate() == 2.5
                     && range->isAveragingEnabled(),
                 keepsRange);
    }
    if (auto *scan = qobject_cast<ScanCfg *>(cfg))
        QCOMPARE(scan->detector() == 1, keepsDetector);
    // The new step has the connected instrument's mass range.
    QCOMPARE(cfg->rgaModel(), 320);
}

void TestConfigurationManager::peakTuningInAndOut_data()
{
    QTest::addColumn<bool>("v00");
    // One inner list per expected tuning step. Manual tuning gives two steps with one mass each,
    // {4} and {84}; auto tuning gives a single step covering both 28 and 84.
    QTest::addColumn<QList<QList<int>>>("targets");
    QTest::addColumn<bool>("limited");
    QTest::newRow("series V00: manual") << true << QList<QList<int>>({{4}, {84}}) << true;
    QTest::newRow("series Z20: auto") << false << QList<QList<int>>({{28, 84}}) << false;
}

void TestConfigurationManager::peakTuningInAndOut()
{
    QFETCH(bool, v00);
    QFETCH(QList<QList<int>>, targets);
    QFETCH(bool, limited);
    if (v00) {
        // Replaces the instrument that init() installed, so the manager starts tuning in manual
        // mode.
        m_proxy->installV00(v00Id);
        m_proxy->rga()->params()->setValue("hv", "0");
    }
    ConfigurationManager &manager = *m_manager;
    manager.insertNewCfg(1, ScanMode_PressureVsTime);
    // Keeps the pointers themselves. The check at the end compares them, so leaving peak tuning
    // has to bring back the same step objects and not equal copies.
    const QList<BaseCfg *> userCfgs = manager.cfgs();
    Schedule *userSchedule = manager.schedule();
    // Marks the user's schedule with a value that can be recognised after tuning.
    userSchedule->t_setInterval(7);

    QSignalSpy tuned(&manager, &ConfigurationManager::peakTuneCfgsUpdated);
    QStringList order;
    connect(&manager, &ConfigurationManager::peakTuneCfgsUpdated, this, [&] { order << "tune"; });
    connect(&manager, &ConfigurationManager::scheduleUpdated, this, [&] { order << "schedule"; });
    connect(&manager, &ConfigurationManager::cfgsRestored, this, [&] { order << "restored"; });
    manager.enterPeakTuning();
    // Compared without running the event loop: these signals come out during the call, unlike
    // those of the step edits. Steps are announced before the schedule, and leaving keeps the same
    // order.
    QCOMPARE(order, QStringList({"tune", "schedule"}));
    // The signal carries the tuning mode, 0 for manual and 1 for auto, the same numbers
    // setPeakTuningMode() takes.
    QCOMPARE(tuned.first().first().toInt(), v00 ? 0 : 1);
    QCOMPARE(manager.cfgs().size(), targets.size());
    for (int i = 0; i < targets.size(); ++i) {
        auto *tune = qobject_cast<PeakTuneCfg *>(manager.cfgs().at(i));
        QVERIFY(tune);
        QCOMPARE(tune->masses(), targets.at(i));
        QCOMPARE(tune->detector(), 0);
    }
    QVERIFY(manager.schedule() != userSchedule);
    QCOMPARE(manager.schedule()->t_nCycles(), 1);
    // Manual tuning stops after its one cycle. In auto tuning the count is also 1 but not
    // enforced, so the cycles go on.
    QCOMPARE(manager.schedule()->t_enableNCycles(), limited);
    // The CEM voltage moves the tuning steps' detector.
    manager.updatePeakTuningDetector(1400);
    QCOMPARE(qobject_cast<ScanCfg *>(manager.cfgs().first())->detector(), 1);

    if (!v00) {
        // Auto-tune masses the user set are kept for the next time.
        qobject_cast<PeakTuneCfg *>(manager.cfgs().first())->setMasses({18, 40, 44});
        // Manual mode brings its two steps and the cycle limit even on an instrument that starts
        // in auto mode. Going back replaces the steps again, so the masses must have been stored
        // outside the step objects.
        manager.setPeakTuningMode(0);
        QCOMPARE(manager.cfgs().size(), 2);
        QCOMPARE(manager.schedule()->t_enableNCycles(), true);
        manager.setPeakTuningMode(1);
        QCOMPARE(qobject_cast<PeakTuneCfg *>(manager.cfgs().first())->masses(),
                 QList<int>({18, 40, 44}));
        QCOMPARE(manager.schedule()->t_enableNCycles(), false);
    }

    order.clear();
    manager.exitPeakTuning();
    QCOMPARE(order, QStringList({"restored", "schedule"}));
    QCOMPARE(manager.cfgs(), userCfgs);
    QCOMPARE(manager.schedule(), userSchedule);
    QCOMPARE(manager.schedule()->t_interval(), 7);
}

void TestConfigurationManager::queryOptionsOnConnect_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QueryOptions>("after");
    const QMap<int, int> all {{1000, 1}, {1100, 1}, {1200, 2}, {1500, 1}};
    QTest::newRow("series Z20 keeps all") << z20Id << all;
    QTest::newRow("closed ion source: no total pressure")
        << cisZ20Id << QMap<int, int>({{1000, 0}, {1100, 1}, {1200, 2}, {1500, 1}});
    QTest::newRow("series V00: total pressure only")
        << v00Id << QMap<int, int>({{1000, 1}, {1100, 0}, {1200, 0}, {1500, 0}});
}

void TestConfigurationManager::queryOptionsOnConnect()
{
    QFETCH(QByteArray, id);
    QFETCH(QueryOptions, after);
    // Everything is switched on first, since a connection can then show what it removes. The 2 for
    // 1200 tells a kept value from one merely reset to 1.
    m_registry->setSsQueryOpts({{1000, 1}, {1100, 1}, {1200, 2}, {1500, 1}});
    // The signal is emitted by hand while the fake instrument from init() stays in place, so the
    // id it carries is what differs between the rows.
    Q_EMIT m_proxy->rgaConnected(QString::fromLatin1(id));
    // The reduced options must be written back to the registry as well; the manager and the
    // registry have to agree after a connection.
    QCOMPARE(m_registry->ssQueryOpts(), after);
    QCOMPARE(m_manager->ssQueryOpts(), after);
}

void TestConfigurationManager::pressureReductionPerSerial()
{
    ConfigurationManager &manager = *m_manager;
    QSignalSpy updated(&manager, &ConfigurationManager::pressureReductionUpdated);
    manager.setPressureReductionEnabled(true);
    manager.setPressureReductionFactor(0.25);
    // Each setter changed one value and announced it once, always with both current values as
    // arguments.
    QCOMPARE(updated.size(), 2);
    QCOMPARE(updated.last(), QVariantList({true, 0.25}));
    QCOMPARE(m_registry->value(QStringLiteral("SN12000042/EnablePressureReduction")).toBool(),
             true);
    QCOMPARE(m_registry->value(QStringLiteral("SN12000042/PressureReductionFactor")).toDouble(),
             0.25);
    // Fuzzily equal: nothing is emitted or written.
    manager.setPressureReductionFactor(0.25 * (1 + 1e-14));
    // The factor above is off by a relative 1e-14, some 45 steps of double precision, so a plain
    // == would have taken it for a change. This call passes both values as they already are and
    // must stay silent too.
    manager.setPressureReduction(true, 0.25);
    QCOMPARE(updated.size(), 2);
    // Both values change in one call, yet there is one signal: the count goes from 2 to 3, not to
    // 4.
    manager.setPressureReduction(false, 0.5);
    QCOMPARE(updated.size(), 3);

    // Settings go under the instrument's serial (series Z20 serials begin
    // with 120). Another instrument has its own; the first one's comes back.
    Q_EMIT m_proxy->rgaDisconnected();
    QVERIFY(!manager.isPressureReductionEnabled());
    Q_EMIT m_proxy->rgaConnected(QString::fromLatin1(cisZ20Id));
    QCOMPARE(manager.isPressureReductionEnabled(), false);
    QCOMPARE(manager.pressureReductionFactor(), 1.0);
    // Written while the other instrument is connected, so the manager meets the unreadable factor
    // when it loads the settings on reconnection. It falls back to 1.0, while the enabled flag
    // stored beside it is still honoured.
    m_registry->setValue(QStringLiteral("SN12000042/PressureReductionFactor"),
                         QStringLiteral("much"));
    m_registry->setValue(QStringLiteral("SN12000042/EnablePressureReduction"), true);
    Q_EMIT m_proxy->rgaConnected(QString::fromLatin1(z20Id));
    QCOMPARE(manager.isPressureReductionEnabled(), true);
    QCOMPARE(manager.pressureReductionFactor(), 1.0);
    // Loading settings on connect and disconnect does not emit the signal, so a listener has to
    // read the values itself after a connection.
    QCOMPARE(updated.size(), 3);
}

void TestConfigurationManager::connectionsExistOnceAfterReloads()
{
    ConfigurationManager &manager = *m_manager;
    FileManager files;
    manager.setFileManager(&files);
    // These steps have no parent and belong to the test, which deletes them at the end. The cast
    // selects the constructor that takes a QObject parent.
    files.steps() << new MultiMassCfg(ScanMode_PressureVsTime, nullptr)
                  << new ControlCfg(static_cast<QObject *>(nullptr));
    qobject_cast<MultiMassCfg *>(files.steps().first())->addGas(new SingleMassCfg(nullptr));
    files.schedule()->t_setInterval(9);
    QSignalSpy updated(&manager, &ConfigurationManager::cfgsUpdated);
    Schedule *own = manager.schedule();
    // Loaded twice on purpose: a connection made anew at each load would show up in the counts
    // below as a doubled signal.
    Q_EMIT files.cfgsAvailable();
    Q_EMIT files.cfgsAvailable();
    QCOMPARE(updated.size(), 2);
    QCOMPARE(manager.cfgs().size(), 2);
    // The manager takes copies, so deleting the file manager's steps later cannot touch its own.
    // The schedule is handled differently: the object stays and only its values, such as the
    // interval of 9, are taken over.
    QVERIFY(manager.cfgs().first() != files.steps().first());
    QCOMPARE(manager.schedule(), own);
    QCOMPARE(manager.schedule()->t_interval(), 9);
    // Entering and leaving peak tuning swaps steps and schedule once more, another occasion at
    // which connections could pile up.
    manager.enterPeakTuning();
    manager.exitPeakTuning();

    QSignalSpy forwarded(&manager, &ConfigurationManager::ssQueryOptsChanged);
    m_registry->setSsQueryOpts({{1000, 1}});
    QCOMPARE(forwarded.size(), 1);
    QSignalSpy rtdAsked(&manager, &ConfigurationManager::rgaModelChanged);
    // Gives the step a model other than the instrument's, so that the id arriving next brings a
    // real change to report.
    manager.cfgs().first()->setRgaModel(100);
    Q_EMIT m_proxy->rgaIdAvailable(QString::fromLatin1(z20Id));
    QCOMPARE(rtdAsked.size(), 1);
    // One schedule connection: a run of one cycle starts its step once.
    QSignalSpy started(&manager, &ConfigurationManager::cycleStarted);
    Q_EMIT manager.schedule()->nextActionDue();
    QCOMPARE(started.size(), 0); // not running: nothing starts
    // An empty loaded list changes nothing.
    qDeleteAll(files.steps());
    files.steps().clear();
    Q_EMIT files.cfgsAvailable();
    QCOMPARE(updated.size(), 2);
    QCOMPARE(manager.cfgs().size(), 2);
}

void TestConfigurationManager::validateCfgs_data()
{
    // mode, start, stop, detector, disabled; mode 3 has the gases start and
    // stop, and disabled is the gas at stop's
    QTest::addColumn<QList<QList<int>>>("steps");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("cemOption");
    // Bit mask of the checks to run: 1 is the mass, 2 the detector, and 4 and 8 together cover
    // step validity and the control scripts. So 15 runs all of them, 3 stops after the first two,
    // and 14 leaves out the mass alone.
    QTest::addColumn<int>("checks");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    const QString mass = QStringLiteral("Configured mass exceeds RGA's supported mass.");
    const QString cem = QStringLiteral("Electron Multiplier (CEM) option is not installed.");
    const QString invalid = QStringLiteral("Invalid mass setting. The Stop Mass must be greater "
                                           "than the Start Mass; PvsT must have at "
                                           "least one gas.");
    const QString script = QStringLiteral(
        "Some commands in hardware control steps are not supported in this system. See log file "
        "for more information (menu View > View Logs).");
    const auto refused = [](const QString &line) {
        return QStringLiteral("Command %1 is not supported in this system. Check command syntax "
                              "and RGA model. The instrument has no such command.")
            .arg(line);
    };
    using Steps = QList<QList<int>>;
    QTest::newRow("empty") << Steps() << z20Id << true << 15 << QString()
                           << QStringLiteral("No scan steps available.");
    // Disabled steps don't count as steps to run, so two of them give the same answer as an empty
    // list.
    QTest::newRow("all disabled") << Steps({{1, 1, 50, 0, 1}, {1, 1, 50, 0, 1}}) << z20Id << true
                                  << 15 << QString() << QStringLiteral("No scan steps available.");
    QTest::newRow("unreadable id")
        << Steps({{1, 1, 50, 0, 0}}) << QByteArray("KVBMSQ") << true << 15 << QString()
        << QStringLiteral("Failed to get supported mass from ID KVBMSQ.");
    QTest::newRow("fits") << Steps({{1, 1, 50, 1, 0}}) << z20Id << true << 15 << QString()
                          << QString();
    // The disabled step reaches 400 on an instrument for 320. The mass check looks at disabled
    // steps too, although they would not run.
    QTest::newRow("mass of a disabled step counts")
        << Steps({{1, 1, 50, 0, 0}, {1, 1, 400, 0, 1}}) << z20Id << true << 15 << QString() << mass;
    // Messages follow the order of the checks, not of the steps: the first step is the invalid
    // one, with 60 to 50, but the mass of the second is reported first.
    QTest::newRow("mass and validity, mass first")
        << Steps({{1, 60, 50, 0, 0}, {1, 1, 400, 0, 0}}) << z20Id << true << 15 << QString()
        << mass + QStringLiteral("\r\n") + invalid;
    // The first step breaks two rules at once, mass 400 and a detector whose option is missing;
    // the second runs backwards from 9 to 5, and the third brings the bad command.
    QTest::newRow("all four")
        << Steps({{1, 60, 400, 1, 0}, {1, 9, 5, 0, 0}, {5, 0, 0, 0, 0}}) << z20Id << false << 15
        << QStringLiteral("BOGUS:THING 1")
        << QStringList({mass, cem, invalid, script, refused(QStringLiteral("BOGUS:THING 1"))})
               .join(QStringLiteral("\r\n"));
    // The box names the refused lines, the first five of them.
    QStringList bad;
    for (int i = 1; i <= 7; ++i)
        bad << QStringLiteral("BOGUS:THING %1").arg(i);
    QStringList named({script});
    for (int i = 0; i < 5; ++i)
        named << refused(bad.at(i));
    // The valid first line is not counted. Seven lines are refused, five are named, and 7 - 5
    // gives the "2 more" of the last line.
    QTest::newRow("seven bad lines, five named")
        << Steps({{5, 0, 0, 0, 0}}) << z20Id << true << 15
        << QStringLiteral("IONIZER:ION:VOLT 12\n") + bad.join(QLatin1Char('\n'))
        << (named << QStringLiteral("… and 2 more.")).join(QStringLiteral("\r\n"));
    // Here the command itself is known, so the reason given is the range of its value instead of a
    // missing command.
    QTest::newRow("argument the driver refuses")
        << Steps({{5, 0, 0, 0, 0}}) << z20Id << true << 15
        << QStringLiteral("IONIZER:ION:VOLT 12BOGUS")
        << QStringList({script,
                        QStringLiteral("Command IONIZER:ION:VOLT 12BOGUS is not supported in this "
                                       "system. Check command syntax and RGA model. Its value "
                                       "must be a number from 4 to 16.")})
               .join(QStringLiteral("\r\n"));
    // Same steps and script as "all four", so the shorter result comes from the mask alone.
    QTest::newRow("checks 3: mass and detector only")
        << Steps({{1, 60, 400, 1, 0}, {1, 9, 5, 0, 0}, {5, 0, 0, 0, 0}}) << z20Id << false << 3
        << QStringLiteral("BOGUS:THING 1") << QStringList({mass, cem}).join(QStringLiteral("\r\n"));

    // An instrument of a model of no known series may scan beyond what a
    // data file holds: such a run's file would be refused when opened.
    const QByteArray id920 = "KVBMSQ920VER2.10SN00042";
    const QString beyondFile
        = QStringLiteral("Configured mass exceeds the 320 AMU a data file holds.");
    // The limit is inclusive: a stop mass of exactly 320 still fits in a data file.
    QTest::newRow("920 AMU instrument, up to 320")
        << Steps({{1, 1, 320, 0, 0}}) << id920 << true << 15 << QString() << QString();
    // The instrument itself could scan to 400, so the message names the data file limit and not
    // the RGA's.
    QTest::newRow("920 AMU instrument, up to 400")
        << Steps({{1, 1, 400, 0, 0}}) << id920 << true << 15 << QString() << beyondFile;
    QTest::newRow("920 AMU instrument, a disabled step up to 400")
        << Steps({{1, 1, 50, 0, 0}, {1, 1, 400, 0, 1}}) << id920 << true << 15 << QString()
        << beyondFile;
    QTest::newRow("920 AMU instrument, a disabled gas of mass 400")
        << Steps({{3, 28, 400, 0, 1}}) << id920 << true << 15 << QString() << beyondFile;
    QTest::newRow("920 AMU instrument, up to 400, mass not checked")
        << Steps({{1, 1, 400, 0, 0}}) << id920 << true << 14 << QString() << QString();
}

void TestConfigurationManager::validateCfgs()
{
    QFETCH(QList<QList<int>>, steps);
    QFETCH(QByteArray, id);
    QFETCH(bool, cemOption);
    QFETCH(int, checks);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    // validateCfgs() reads the id and the CEM option from the instrument's parameters, so each row
    // sets them there before the call.
    setZ20Values({{"ID", id}, {"CEM:OPTION", cemOption ? "1" : "0"}});
    QList<BaseCfg *> cfgs;
    for (const QList<int> &step : steps) {
        if (step.at(0) == 5) {
            auto *control = new ControlCfg(static_cast<QObject *>(nullptr));
            control->setScript(script);
            cfgs << control;
            continue;
        }
        if (step.at(0) == 3) {
            auto *multi = new MultiMassCfg(3, nullptr);
            // Positions 1 and 2 of the row hold the two gas masses. For {3, 28, 400, 0, 1} this
            // adds an enabled gas at 28 and a disabled one at 400.
            for (int i : {1, 2}) {
                auto *gas = new SingleMassCfg;
                gas->setMass(step.at(i));
                gas->setDisabled(i == 2 && step.at(4) != 0);
                multi->addGas(gas);
            }
            cfgs << multi;
            continue;
        }
        auto *cfg = new MassRangeCfg(step.at(0), nullptr);
        cfg->setStartMass(step.at(1));
        cfg->setStopMass(step.at(2));
        cfg->setDetector(step.at(3));
        cfg->setDisabled(step.at(4) != 0);
        cfgs << cfg;
    }
    // A static call that needs no manager. The steps have no parent and stay with the test, which
    // deletes them afterwards.
    QCOMPARE(ConfigurationManager::validateCfgs(cfgs, m_proxy.get(), checks), expected);
    qDeleteAll(cfgs);
}

void TestConfigurationManager::hardwareTriggerNeedsZ20()
{
    m_proxy->installV00(v00Id);
    m_proxy->rga()->params()->setValues({{"fl", "1.0"}, {"mo", "1"}});
    // Mode 1 is the hardware-triggered schedule, which run() refuses on this instrument with a
    // single critical box and without leaving the idle state.
    m_manager->schedule()->setMode(1);
    QSignalSpy initiated(m_manager.get(), &ConfigurationManager::runInitiated);
    m_manager->run();
    QCOMPARE(m_answers.asked.size(), 1);
    QCOMPARE(m_answers.asked.first().title, QStringLiteral("Error"));
    QCOMPARE(m_answers.asked.first().text,
             QStringLiteral("Hardware Triggered mode is not available for ")
                 + QString::fromLatin1(v00Id));
    QVERIFY(m_answers.asked.first().critical);
    QCOMPARE(initiated.size(), 0);
    QCOMPARE(m_manager->runState(), ConfigurationManager::RunState::Idle);
}

void TestConfigurationManager::noFilamentReading()
{
    setZ20Values({{"IONIZER:EMISsion", ""}});
    // 10 s at a hundredth of the time.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_manager->checkFilament());
    // The scaled wait is about 100 ms; 90 leaves room for timer tolerance while still proving that
    // the manager waited before giving up.
    QVERIFY(clock.elapsed() >= 90);
    QCOMPARE(m_answers.titles(), QStringList({"Error"}));
    QCOMPARE(m_answers.asked.first().text,
             QStringLiteral(
                 "Failed to get the filament status. Please toggle the filament and try again."));
    // A reading that arrives during the wait is taken.
    m_answers.asked.clear();
    // Fires after 30 ms, well within the wait of about 100 ms. It can only fire there because
    // checkFilament() lets the event loop run while it waits.
    QTimer::singleShot(30, this, [this] { setZ20Values({{"IONIZER:EMISsion", "1.0"}}); });
    setZ20Values({{"IONIZER:EMISsion", ""}});
    QVERIFY(m_manager->checkFilament());
    QVERIFY(m_answers.asked.isEmpty());
    // Without a main window there is no run.
    Prompts::setWindow(nullptr);
    QVERIFY(!m_manager->checkFilament());
}

void TestConfigurationManager::filamentOffQuestion_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("turnOn");
    QTest::addColumn<bool>("comesOn");
    QTest::addColumn<bool>("result");
    QTest::newRow("cancel") << false << true << true << false;
    QTest::newRow("continue, turn on") << true << true << true << true;
    // The user agreed to turn the filament on, but the emission stays at 0, so the run must be
    // given up and the failure logged.
    QTest::newRow("continue, turn on, stays off") << true << true << false << false;
    QTest::newRow("continue, filament left off") << true << false << false << true;
}

void TestConfigurationManager::filamentOffQuestion()
{
    QFETCH(bool, accept);
    QFETCH(bool, turnOn);
    QFETCH(bool, comesOn);
    QFETCH(bool, result);
    setZ20Values({{"IONIZER:EMISsion", "0"}});
    QList<bool> switched;
    // Stands in for the real switch and records each request. When the filament is to come on, the
    // emission changes 20 ms later, so the manager has to wait for the reading instead of
    // expecting it at once.
    RunHooks::setFilamentSwitch([&](bool on) {
        switched << on;
        if (comesOn)
            QTimer::singleShot(20, this, [this] { setZ20Values({{"IONIZER:EMISsion", "1.0"}}); });
    });
    // The second value is the check box of the question, which decides whether the manager turns
    // the filament on itself.
    m_answers.replies[QStringLiteral("Filament Off")] = {accept, turnOn};
    QSignalSpy initiated(m_manager.get(), &ConfigurationManager::runInitiated);
    m_manager->runOnce();
    QCOMPARE(m_answers.titles().first(), QStringLiteral("Filament Off"));
    QCOMPARE(m_answers.asked.first().text,
             QStringLiteral("The filament is off. Do you want to continue?"));
    // Cancelling must not touch the filament even with the box ticked; the "cancel" row covers
    // that with turnOn set to true.
    QCOMPARE(switched, accept && turnOn ? QList<bool>({true}) : QList<bool>());
    QCOMPARE(initiated.size(), result ? 1 : 0);
    if (!result) {
        QCOMPARE(m_manager->runState(), ConfigurationManager::RunState::Idle);
        QVERIFY(!m_manager->schedule()->isRunning());
    }
    if (accept && turnOn && !comesOn)
        QVERIFY(
            MessageCapture::contains(QtCriticalMsg, QStringLiteral("Filament failed to power on")));
    // Ends the run that an accepted row has started, before the second half of the test uses the
    // manager again.
    m_manager->stop();
    // The preference switches the question off.
    setZ20Values({{"IONIZER:EMISsion", "0"}});
    m_registry->preferences()->alert.warnIfFilamentOffWhenScan = false;
    m_answers.asked.clear();
    QVERIFY(m_manager->checkFilament());
    QVERIFY(m_answers.asked.isEmpty());
    m_registry->preferences()->alert.warnIfFilamentOffWhenScan = true;
}

void TestConfigurationManager::cemVoltageTooLow()
{
    setZ20Values({{"CEM:STORED:VOLTage", "0"}});
    QVERIFY(m_manager->checkCemVoltage()); // the analog step uses the Faraday cup
    m_manager->insertNewCfg(1, ScanMode_HardwareControl);
    // A script that sets CEM:VOLT counts as using the CEM, and it does so even though the step is
    // disabled on the next line. No scan step here needs the multiplier, so the script alone turns
    // the result.
    qobject_cast<ControlCfg *>(m_manager->cfgs().at(1))->setScript(QStringLiteral("CEM:VOLT 1400"));
    qobject_cast<ControlCfg *>(m_manager->cfgs().at(1))->setDisabled(true);
    QVERIFY(!m_manager->checkCemVoltage());
    QCOMPARE(m_answers.titles(), QStringList({"CEM Voltage Too Low"}));
    QCOMPARE(m_answers.asked.first().text,
             QStringLiteral(
                 "CEM stored voltage is too low. CEM tuning must be performed before using CEM."));
}

void TestConfigurationManager::questionsByFirstStep_data()
{
    QTest::addColumn<int>("firstMode"); // 0 for a peak-tuning step
    QTest::addColumn<int>("detector");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("detectorText");

    // Total pressure on, RTD on without sensor, GPIO set as output; the CEM is off.
    QTest::newRow("faraday analog: detector question passes, GPIO and RTD asked")
        << 1 << 0 << QStringList({"GPIO Input Query", "RTD Not Available"}) << QString();
    // Both the detector and the total pressure would be worth a question, but only one "Attention"
    // box may appear; the test tells them apart by how the text begins.
    QTest::newRow("CEM analog: total-pressure question replaces the detector one")
        << 1 << 1 << QStringList({"Attention", "GPIO Input Query", "RTD Not Available"})
        << QString();
    // The query options are on as in the rows above, yet a leak test as first step brings no GPIO,
    // RTD or total pressure question.
    QTest::newRow("leak test: detector question only")
        << 4 << 1 << QStringList({"Attention"})
        << QStringLiteral("Detector settings of step #1 are different from the current CEM status. "
                          "Please make sure the detector settings are set as intended.");
    QTest::newRow("peak tuning: no question") << 0 << 1 << QStringList() << QString();
}

void TestConfigurationManager::questionsByFirstStep()
{
    QFETCH(int, firstMode);
    QFETCH(int, detector);
    QFETCH(QStringList, titles);
    QFETCH(QString, detectorText);
    // Turns on the queries that the GPIO, RTD and total pressure questions depend on; 1200 is left
    // out.
    m_registry->setSsQueryOpts({{1000, 1}, {1100, 1}, {1500, 1}});
    setZ20Values({{"RTD:STATUS", "0"}, {"GPIO:DIRection", "1"}});
    ConfigurationManager &manager = *m_manager;
    if (firstMode == 0) {
        manager.enterPeakTuning();
    } else {
        manager.changeCfgMode(0, firstMode);
        qobject_cast<ScanCfg *>(manager.cfgs().first())->setDetector(detector);
        // Adds an analog step behind the leak test. As the expected titles don't change, this
        // shows that the first step decides which questions are asked.
        if (firstMode == ScanMode_LeakTest)
            manager.insertNewCfg(1, ScanMode_Analog);
    }
    QSignalSpy initiated(&manager, &ConfigurationManager::runInitiated);
    manager.runOnce();
    QCOMPARE(m_answers.titles(), titles);
    if (!detectorText.isEmpty())
        QCOMPARE(m_answers.asked.first().text, detectorText);
    QCOMPARE(initiated.size(), 1);
    if (firstMode == 1 && detector == 1)
        QVERIFY(m_answers.asked.first().text.startsWith(QStringLiteral("Total pressure query")));
    manager.stop();
    // The run may need the event loop to wind down after stop(), so the state is waited for. The
    // second run below must start from idle.
    QTRY_COMPARE(manager.runState(), ConfigurationManager::RunState::Idle);

    // Cancel at any question leaves the controller idle.
    if (!titles.isEmpty()) {
        m_answers.asked.clear();
        // Only the last question is cancelled; those before it are accepted by default, so the run
        // gets as far as it can before it is refused. The first run left the check boxes as it
        // found them, so the same questions come again.
        m_answers.replies[titles.last()] = {false, false};
        QSignalSpy again(&manager, &ConfigurationManager::runInitiated);
        manager.run();
        QCOMPARE(again.size(), 0);
        QCOMPARE(manager.runState(), ConfigurationManager::RunState::Idle);
        QVERIFY(!manager.schedule()->isRunning());
    }
}

void TestConfigurationManager::tooManyStepsRefused()
{
    ConfigurationManager &manager = *m_manager;
    // Adds 32 steps to the one a new manager already has, which makes 33, one above the limit.
    for (int i = 1; i <= ConfigurationManager::maxRunSteps; ++i)
        manager.insertNewCfg(i, ScanMode_Analog);
    QCOMPARE(manager.cfgs().size(), 33);
    QSignalSpy initiated(&manager, &ConfigurationManager::runInitiated);
    manager.run();
    QCOMPARE(initiated.size(), 0);
    QCOMPARE(m_answers.titles(), QStringList({"Error"}));
    QVERIFY(m_answers.asked.first().text.contains(QStringLiteral("32")));
    // Back to exactly 32 steps, which must run: the limit itself is still allowed.
    manager.removeCfg(0);
    m_answers.asked.clear();
    manager.run();
    QCOMPARE(initiated.size(), 1);
    manager.stop();
}

// An instrument of a model of no known series reports 920 AMU: the step
// editors offer masses up to what a data file holds, and a step beyond it
// is refused before the run with a box.
void TestConfigurationManager::massBeyondADataFileRefused()
{
    const QString id = QStringLiteral("KVBMSQ920VER2.10SN00042");
    // The id is needed in two places: validation before the run reads it from the instrument's
    // parameters, while updateCfgsRgaModel() passes the model on to the steps.
    setZ20Values({{"ID", id.toLatin1()}});
    ConfigurationManager &manager = *m_manager;
    manager.updateCfgsRgaModel(id);
    auto *analog = qobject_cast<MassRangeCfg *>(manager.cfgs().first());
    QCOMPARE(analog->rgaModel(), 920);
    // The offered maximum is the smaller of what the instrument and a data file allow, here 320
    // out of 920 and 320.
    QCOMPARE(analog->maxMass(), 320);
    // The setter takes a value above maxMass() without cutting it down, so it is left to run() to
    // refuse the step.
    analog->setStopMass(400);
    QSignalSpy initiated(&manager, &ConfigurationManager::runInitiated);
    manager.run();
    QCOMPARE(initiated.size(), 0);
    QCOMPARE(m_answers.titles(), QStringList({"Error"}));
    QCOMPARE(m_answers.asked.first().text,
             QStringLiteral("Configured mass exceeds the 320 AMU a data file holds."));
    QVERIFY(m_answers.asked.first().critical);
    analog->setStopMass(320);
    m_answers.asked.clear();
    manager.run();
    QCOMPARE(initiated.size(), 1);
    manager.stop();
}

// Supplies main() with an application object, which the QWidget used as the main window needs. The
// class is declared in this source file, so its moc output has to be included below.
QTEST_MAIN(TestConfigurationManager)
#include "tst_configurationmanager.moc"
