/*
 * Checks the signal order, the command counts and the messages of runs that ConfigurationManager
 * makes on a scripted instrument with prepared replies. The instrument is logged in once and
 * shared by the tests, while the registry, the manager and the message capture are built anew
 * around each one. A typical test hands over its steps, sets the schedule, calls record(), starts
 * the run and waits for runEnded in the event list. It then compares that list, the lines the
 * instrument received and the captured messages with what is expected. As the instrument carries
 * over, cleanup() waits for it to fall idle.
 */
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/WaitDialog.h"
#include "scan/ConfigurationManager.h"
#include "scan/Schedule.h"

#include "common/FakeSecretStores.h"
#include "common/MessageCapture.h"
#include "common/ScriptedRga.h"

#include <QSignalSpy>
#include <QWidget>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

// Joins the encoded floats 1.0, 2.0 and so on into one block, so scanBlock(5) holds 1.0 to 5.0.
// Zero gives an empty block.
QByteArray scanBlock(int values)
{
    QByteArray block;
    for (int i = 0; i < values; ++i)
        block += Z20Script::floatBytes(1.0f + float(i));
    return block;
}

// Builds a step with a single gas. The parent is given to the step alone; the tests pass null,
// because setSteps() deletes the step itself.
MultiMassCfg *pressureStep(QObject *parent, int mass)
{
    auto *cfg = new MultiMassCfg(ScanMode_PressureVsTime, parent);
    auto *gas = new SingleMassCfg(nullptr);
    gas->setMass(mass);
    cfg->addGas(gas);
    return cfg;
}

} // namespace

// Runs of the controller on the facade and a scripted series Z20 instrument
// that answers scans and trigger polls at once.
class TestRunExecution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void signalOrderOverTwoCycles();
    void signalOrderWhenTheLoopIsLate();
    void repeatedStepSendsItsParametersOnce();
    void auxiliaryQueriesWithFirstMeasuringStep();
    void scriptSecretsMaskedInTheRun();
    void triggerWaitsByGroup();
    void stopInMidStep();
    void noEnabledStepLeft();
    // Has to stay the last test: it drops the connection that all tests share, and Qt Test runs
    // the slots in the order of their declaration.
    void refusedStepEndsTheRun();

private:
    // Replaces the controller's steps by these (taken over).
    void setSteps(const QList<BaseCfg *> &cfgs);
    QStringList record();
    bool waitIdle();

    std::unique_ptr<ScriptedRga> m_z20;
    // Shared by the registries of all tests, so it must outlive each of them: their stores hold a
    // pointer to it.
    SecretVault m_vault;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ConfigurationManager> m_manager;
    std::unique_ptr<MessageCapture> m_capture;
    // Filled by the connections made in record() and emptied by init() before each test.
    QStringList m_events;
};

void TestRunExecution::initTestCase()
{
    // The map gives a fixed reply for each queried key. With FIRED at 1, a poll finds the trigger
    // fired at once, so no test has to wait for real hardware.
    m_z20 = std::make_unique<ScriptedRga>(
        z20Id,
        QMap<QByteArray, QByteArray> {{"IONIZER:EMISsion", "1.0"},
                                      {"CEM:VOLT", "0"},
                                      {"RTD:STATUS", "2"},
                                      {"SCAN:ANAlog:POINTS", "4"},
                                      {"TRIGger:SOFTware:FIRED", "1"}});
    // The block holds five values, one more than the four points reported above.
    m_z20->script.blocks["SCAN:ANAlog"] = scanBlock(5);
    QVERIFY(m_z20->login());
    m_window = std::make_unique<QWidget>();
    Prompts::setWindow(m_window.get());
    // Every question is answered with yes, so no run waits for a person.
    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
}

void TestRunExecution::cleanupTestCase()
{
    // The manager goes first because it was given a pointer to the proxy inside the instrument.
    m_manager.reset();
    m_z20.reset();
    Prompts::setConfirmationBox({});
    Prompts::setWindow(nullptr);
}

void TestRunExecution::init()
{
    // Created before the manager, so that messages from its construction are captured too.
    m_capture = std::make_unique<MessageCapture>();
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    // Both entries start at 0 in each test; auxiliaryQueriesWithFirstMeasuringStep() sets the one
    // for 1000 to 1.
    m_registry->setSsQueryOpts({{1000, 0}, {1100, 0}});
    m_manager = std::make_unique<ConfigurationManager>(&m_z20->proxy, m_registry.get());
    m_events.clear();
    // Commands still under way must be finished before the transcript is cleared, or they would be
    // counted as part of the test.
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
}

void TestRunExecution::cleanup()
{
    // A failed check leaves a test early, perhaps with its run still going, so the run is stopped
    // here. The manager may also be null already, as after refusedStepEndsTheRun().
    if (m_manager && m_manager->runState() != ConfigurationManager::RunState::Idle)
        m_manager->stop();
    // The manager holds a pointer to the registry and must be gone before it. The wait in between
    // keeps a late reply out of the next test.
    m_manager.reset();
    QVERIFY(waitIdle());
    m_registry.reset();
    m_capture.reset();
}

// Returns true at once when there is no instrument, which lets cleanup() pass after the connection
// was dropped. Otherwise it waits up to 15 seconds for the proxy to leave stopping and reach mode
// 0, and only then lets the remaining traffic settle.
bool TestRunExecution::waitIdle()
{
    if (!m_z20->proxy.rga())
        return true;
    return QTest::qWaitFor(
               [this] { return !m_z20->proxy.isStopping() && m_z20->proxy.rgaMode() == 0; }, 15000)
        && m_z20->settle();
}

// The given objects are deleted as soon as setCfgs() returns, so callers must not use their
// pointers afterwards; a step is then reached through cfgs() of the manager. The short wait lets
// the event loop run once before the test goes on.
void TestRunExecution::setSteps(const QList<BaseCfg *> &cfgs)
{
    m_manager->setCfgs(cfgs);
    qDeleteAll(cfgs);
    QTest::qWait(1);
}

// Call this before run(), or the first signals are missed. The returned list is a copy from the
// moment of the call, so tests read m_events instead. The connections end with the manager, which
// is new for each test. Slots run in the order they were connected, so a handler connected before
// this call acts before the event is noted.
QStringList TestRunExecution::record()
{
    ConfigurationManager *m = m_manager.get();
    connect(m, &ConfigurationManager::runInitiated, this, [this] { m_events << "runInitiated"; });
    connect(m, &ConfigurationManager::cycleStarted, this, [this] { m_events << "cycleStarted"; });
    connect(m, &ConfigurationManager::stepStarted, this,
            [this](int i) { m_events << QStringLiteral("stepStarted %1").arg(i); });
    connect(m, &ConfigurationManager::stepEnded, this,
            [this](int i) { m_events << QStringLiteral("stepEnded %1").arg(i); });
    connect(m, &ConfigurationManager::cycleEnded, this, [this] { m_events << "cycleEnded"; });
    connect(m, &ConfigurationManager::runEnded, this, [this] { m_events << "runEnded"; });
    return m_events;
}

void TestRunExecution::signalOrderOverTwoCycles()
{
    // The disabled step sits in the middle to show that indexes are not renumbered: the second
    // step that runs is reported as 2, not 1.
    MultiMassCfg *disabled = pressureStep(nullptr, 40);
    disabled->setDisabled(true);
    setSteps({pressureStep(nullptr, 28), disabled, pressureStep(nullptr, 18)});
    m_manager->schedule()->t_setEnableNCycles(true);
    m_manager->schedule()->t_setNCycles(2);
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 20000);
    const QStringList cycle {"cycleStarted",  "stepStarted 0", "stepEnded 0",
                             "stepStarted 2", "stepEnded 2",   "cycleEnded"};
    QCOMPARE(m_events, QStringList({"runInitiated"}) + cycle + cycle + QStringList({"runEnded"}));
    // Mass 40 belongs to the disabled step and must never be asked for; mass 28 is asked for once
    // in each of the two cycles.
    QCOMPARE(m_z20->lines.count("SCAN:SINGLE? 40"), 0);
    QCOMPARE(m_z20->lines.count("SCAN:SINGLE? 28"), 2);
    QVERIFY(waitIdle());
    QCOMPARE(m_manager->runState(), ConfigurationManager::RunState::Idle);
}

void TestRunExecution::signalOrderWhenTheLoopIsLate()
{
    // On a loaded machine the loop comes back after the cycle's short timer is due: the step's
    // end must still be announced before the cycle's end and the next step's start, or the
    // cycle is written before its scan is stored.
    setSteps({pressureStep(nullptr, 28), pressureStep(nullptr, 18)});
    m_manager->schedule()->t_setEnableNCycles(true);
    m_manager->schedule()->t_setNCycles(2);
    record();
    connect(&m_z20->proxy, &DeviceManager::scanFinished, this, [] {
        QElapsedTimer busy;
        busy.start();
        // Spins without returning to the event loop, so timers that fall due within these 20 ms
        // can fire only afterwards. QTest::qWait() would handle events meanwhile and defeat the
        // purpose.
        while (busy.elapsed() < 20) {
        }
    });
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 20000);
    const QStringList cycle {"cycleStarted",  "stepStarted 0", "stepEnded 0",
                             "stepStarted 1", "stepEnded 1",   "cycleEnded"};
    QCOMPARE(m_events, QStringList({"runInitiated"}) + cycle + cycle + QStringList({"runEnded"}));
    QVERIFY(waitIdle());
}

void TestRunExecution::repeatedStepSendsItsParametersOnce()
{
    auto *analog = new MassRangeCfg(ScanMode_Analog, nullptr);
    analog->setStartMass(3);
    analog->setStopMass(7);
    setSteps({analog});
    m_manager->schedule()->t_setEnableNCycles(true);
    m_manager->schedule()->t_setNCycles(3);
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 20000);
    QCOMPARE(m_events.count("stepEnded 0"), 3);
    QCOMPARE(m_z20->lines.count("SCAN:ANAlog?"), 3);
    // Forced before the first scan: every value goes out, once.
    QCOMPARE(m_z20->lines.count("SCAN:MASS:INITial 3"), 1);
    QCOMPARE(m_z20->lines.count("SCAN:MASS:FINAL 7"), 1);
    // The transcript keeps the order of arrival, so this shows that the start mass went out before
    // the first scan was asked for.
    QVERIFY(m_z20->lines.indexOf("SCAN:MASS:INITial 3") < m_z20->lines.indexOf("SCAN:ANAlog?"));
    // Both counters look at the same message: sent counts each report of scan parameters, forced
    // only those that end with true. Three cycles with unchanged parameters must give one report,
    // and that one forced.
    int forced = 0, sent = 0;
    for (const auto &message : MessageCapture::messages()) {
        if (message.second.startsWith(QStringLiteral("Scan parameters:"))) {
            ++sent;
            forced += message.second.endsWith(QStringLiteral("forced RGA update = true"));
        }
    }
    QCOMPARE(sent, 1);
    QCOMPARE(forced, 1);
}

void TestRunExecution::auxiliaryQueriesWithFirstMeasuringStep()
{
    m_registry->setSsQueryOpts({{1000, 1}, {1100, 0}});
    auto *control = new ControlCfg(static_cast<QObject *>(nullptr));
    // The comment, the empty lines and the spaces around the command are there to be dropped: one
    // line must reach the instrument, without its padding.
    control->setScript(QStringLiteral("# focus\n\n\n   IONIZER:FOCUS:VOLT 88  \n"));
    auto *leak = new MultiMassCfg(ScanMode_LeakTest, nullptr);
    auto *helium = new SingleMassCfg(nullptr);
    helium->setMass(4);
    leak->addGas(helium);
    setSteps({control, pressureStep(nullptr, 28), pressureStep(nullptr, 18), leak});
    m_manager->schedule()->t_setEnableNCycles(true);
    m_manager->schedule()->t_setNCycles(2);
    QList<QPair<int, bool>> requests;
    // Notes, as each step starts, whether the query for 1000 is still requested. The flag is up
    // for steps 0 and 1 and down for steps 2 and 3, and it is up again when the second cycle
    // begins.
    connect(m_manager.get(), &ConfigurationManager::stepStarted, this, [&](int i) {
        requests << qMakePair(i, m_manager->ssQueryRequests()->value(1000, false));
    });
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 30000);
    // The control step is not measuring: the first pressure step asks.
    const QList<QPair<int, bool>> perCycle {{0, true}, {1, true}, {2, false}, {3, false}};
    QCOMPARE(requests, perCycle + perCycle);
    // One total pressure query per cycle makes two, although each cycle has several measuring
    // steps.
    QCOMPARE(m_z20->lines.count("PRESsure:TOTAL?"), 2);
    // The script's one command line, trimmed.
    QCOMPARE(m_z20->lines.count("IONIZER:FOCUS:VOLT 88"), 2);
    QVERIFY(
        MessageCapture::contains(QtDebugMsg, QStringLiteral("Commands = IONIZER:FOCUS:VOLT 88 ,")));
}

// A control step that sets the instrument's network login and password: the
// run's account of the step, and every other message at any level, names
// the lines masked, while the instrument gets them as typed.
void TestRunExecution::scriptSecretsMaskedInTheRun()
{
    auto *control = new ControlCfg(static_cast<QObject *>(nullptr));
    // The second line uses a short lower-case key on purpose. The instrument receives the key in
    // its full form, while the run's message keeps it as typed. The last two lines show that other
    // commands are not masked.
    control->setScript(QStringLiteral("ETHernet:LOGIN Lq7-login\n"
                                      "eth:password Wz9-secret\n"
                                      "ETHernet:NAME PASCALBOX\n"
                                      "IDLE 0\n"));
    setSteps({control});
    m_manager->schedule()->t_setEnableNCycles(true);
    m_manager->schedule()->t_setNCycles(1);
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 30000);
    QVERIFY(m_z20->lines.contains("ETHernet:LOGIN Lq7-login"));
    QVERIFY(m_z20->lines.contains("ETHernet:PASSWORD Wz9-secret"));
    // The secrets masked in whichever spelling, the other lines as they stand.
    QVERIFY(MessageCapture::contains(QtDebugMsg,
                                     QStringLiteral("Commands = ETHernet:LOGIN *********;eth:password "
                                                    "**********;ETHernet:NAME PASCALBOX;IDLE 0 ,")));
    for (const auto &message : MessageCapture::messages()) {
        QVERIFY2(!message.second.contains(QStringLiteral("Lq7-login"))
                     && !message.second.contains(QStringLiteral("Wz9-secret")),
                 qPrintable(message.second));
    }
}

void TestRunExecution::triggerWaitsByGroup()
{
    // Imitates the instrument's trigger state: enabling sets it to 1 and arming to 2. The handler
    // is removed after the run, because the instrument is shared with the tests that follow.
    m_z20->script.onSet = [this](const QByteArray &key, const QByteArray &) {
        if (key == "TRIGger:SOFTware:ENable")
            m_z20->script.values["TRIGger:SOFTware:STATE"] = "1";
        else if (key == "TRIGger:SOFTware:ARM")
            m_z20->script.values["TRIGger:SOFTware:STATE"] = "2";
    };
    setSteps({pressureStep(nullptr, 28)});
    Schedule *schedule = m_manager->schedule();
    schedule->setMode(1);
    // Groups of two cycles, with one trigger for each group. The single step therefore waits in
    // cycles 1, 3 and 5 and starts directly in cycles 2 and 4.
    schedule->hw_setNCycles(2);
    QList<bool> waits;
    QList<bool> dialogShown;
    connect(m_manager.get(), &ConfigurationManager::stepStarted, this, [&](int i) {
        waits << m_manager->cfgs().at(i)->waitsForTrigger();
        // The dialog opens once the step has been handed on.
        QTimer::singleShot(0, this, [&] {
            dialogShown << (m_manager->waitDialog() && m_manager->waitDialog()->isVisible());
        });
        // Ending from the fifth start still lets that cycle finish, so its trigger is armed and
        // fired as well, which makes three of each.
        if (waits.size() == 5)
            m_manager->end();
    });
    QSignalSpy fired(&m_z20->proxy, &DeviceManager::hwTriggerFired);
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 30000);
    m_z20->script.onSet = nullptr;
    QCOMPARE(waits, QList<bool>({true, false, true, false, true}));
    QCOMPARE(dialogShown, QList<bool>({true, false, true, false, true}));
    QCOMPARE(m_z20->lines.count("TRIGger:SOFTware:ARM"), 3);
    QCOMPARE(fired.size(), 3);
    QVERIFY(!m_manager->waitDialog()->isVisible());
}

void TestRunExecution::stopInMidStep()
{
    // The scan query now gets no answer, which holds the step open until the test stops it.
    m_z20->script.silent << "SCAN:SINGLE";
    setSteps({pressureStep(nullptr, 28)});
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("SCAN:SINGLE? 28"), 10000);
    QCOMPARE(m_z20->proxy.rgaMode(), 4);
    m_manager->stop();
    // Read straight after stop(), with no event loop in between: the end of the run and the idle
    // state must be in place when the call returns.
    QCOMPARE(m_events.last(), QStringLiteral("runEnded"));
    QCOMPARE(m_manager->runState(), ConfigurationManager::RunState::Idle);
    // Replies are switched on again before the wait, and for the tests that follow.
    m_z20->script.silent.clear();
    QVERIFY(waitIdle());
    // Counted again after the instrument has settled, so that a late reply cannot have ended the
    // run a second time.
    QCOMPARE(m_events.count("runEnded"), 1);
}

void TestRunExecution::noEnabledStepLeft()
{
    setSteps({pressureStep(nullptr, 28), pressureStep(nullptr, 18)});
    // Disables every step while step 0 is already under way. That step was chosen before, but the
    // search for the next one finds nothing, so the run must end with an error message instead of
    // searching on.
    connect(m_manager.get(), &ConfigurationManager::stepStarted, this, [this](int i) {
        if (i == 0)
            for (BaseCfg *cfg : m_manager->cfgs())
                cfg->setDisabled(true);
    });
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 20000);
    QCOMPARE(m_events.count("stepStarted 0"), 1);
    QVERIFY(!m_events.contains("stepStarted 1"));
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("No enabled step left")));
}

void TestRunExecution::refusedStepEndsTheRun()
{
    setSteps({pressureStep(nullptr, 28), pressureStep(nullptr, 18)});
    // The connection goes between two steps: step 0 has ended and step 1 is yet to start. Step 1
    // is still announced once and then refused, and the run ends itself.
    connect(m_manager.get(), &ConfigurationManager::stepEnded, this, [this](int i) {
        if (i == 0)
            m_z20->proxy.dropRga();
    });
    record();
    m_manager->run();
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("runEnded"), 20000);
    QCOMPARE(m_events.count("stepStarted 1"), 1);
    // The message counts steps from one, so the step with index 1 appears as Step 2.
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("Step 2 could not start")));
    QCOMPARE(m_manager->runState(), ConfigurationManager::RunState::Idle);
    // The instrument is gone for the rest of this program.
    m_manager.reset();
}

QTEST_MAIN(TestRunExecution)
#include "tst_runexecution.moc"
