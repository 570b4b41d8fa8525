/*
 * Checks how per-signal formulas are evaluated from scan data, both live at each cycle end and
 * afterwards over the cycles held. A hand-filled two-step run feeds a scan data manager, whose run
 * start and cycle end drive the manager under test. Step subclasses log each value request, so the
 * tests can compare what was fetched as well as what was computed. The fill values follow fixed
 * formulas of cycle and mass, and the same formulas give the expected results.
 */
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "uds/UdsCfg.h"
#include "uds/UdsData.h"
#include "uds/UdsDataManager.h"

#include "UdsFixtures.h"
#include "common/MessageCapture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Fetches = QList<QPair<int, int>>; // (signal number, cycle index)

// Step data that record every value asked of them.
class RecordingSpectrum : public SpectrumStepData
{
public:
    using SpectrumStepData::SpectrumStepData;
    double intensityById(int id, int cycleIndex) const override
    {
        fetches.append({id, cycleIndex});
        return SpectrumStepData::intensityById(id, cycleIndex);
    }
    // Mutable because the const getter appends to it. Tests clear it before the action whose
    // requests they want to see.
    mutable Fetches fetches;
};

class RecordingPvst : public PvstStepData
{
public:
    using PvstStepData::PvstStepData;
    double intensityById(int id, int cycleIndex) const override
    {
        fetches.append({id, cycleIndex});
        return PvstStepData::intensityById(id, cycleIndex);
    }
    mutable Fetches fetches;
};

// Picks the recording class by the configuration's type. Other configurations, such as the control
// step's, get the ordinary step from createStepData.
BaseStepData *recordingStep(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent)
{
    if (qobject_cast<MassRangeCfg *>(cfg))
        return new RecordingSpectrum(index, cfg, schedule, parent);
    if (qobject_cast<MultiMassCfg *>(cfg))
        return new RecordingPvst(index, cfg, schedule, parent);
    return createStepData(index, cfg, schedule, parent);
}

// An analog step of masses 1 to 50 and a pressure-versus-time step of
// masses 28, 32 and 40, optionally behind a hardware-control step, filled
// cycle by cycle by hand.
class Run
{
public:
    explicit Run(bool controlFirst)
        : offset(controlFirst ? 1 : 0)
    {
        if (controlFirst)
            cfgs.append(new ControlCfg);
        auto *analog = new MassRangeCfg(1, nullptr);
        // One point per mass from 1 to 50 makes a scan of 50 values, which the loop in cycle()
        // must match.
        analog->setStartMass(1);
        analog->setStopMass(50);
        analog->setPointsPerAmu(1);
        cfgs.append(analog);
        auto *pvst = new MultiMassCfg(3, nullptr);
        for (int m : {28, 32, 40}) {
            auto *gas = new SingleMassCfg;
            gas->setMass(m);
            pvst->addGas(gas);
        }
        cfgs.append(pvst);
        schedule.setScanStartTime(QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12), Qt::UTC));
        // The factory has to be set before createSteps(), because spectrum() and pvst() cast the
        // created steps to the recording classes without a check.
        data.setStepFactory(recordingStep);
        data.setFollowedCfgs(&cfgs);
        data.setFollowedSchedule(&schedule);
        data.createSteps();
    }
    ~Run() { qDeleteAll(cfgs); }

    RecordingSpectrum *spectrum() const
    {
        // The analog step has index 0, or 1 behind a control step, and the pressure step follows
        // it.
        return static_cast<RecordingSpectrum *>(data.stepData(offset));
    }
    RecordingPvst *pvst() const { return static_cast<RecordingPvst *>(data.stepData(offset + 1)); }
    // Cycle 0, mass 28 gives 38 here, while pvstValue for cycle 0, mass 40 gives 140. Over three
    // cycles this one stays within 11 to 80 and the other within 128 to 340, so a value taken from
    // the wrong step cannot pass.
    static double massValue(int cycle, int mass) { return 10.0 * (cycle + 1) + mass; }
    static double pvstValue(int cycle, int mass) { return 100.0 * (cycle + 1) + mass; }

    // One cycle's data, then the cycle end.
    void cycle(int c)
    {
        auto scan = std::make_unique<SpectrumScan>();
        scan->time = 1000 * c + 100;
        for (int m = 1; m <= 50; ++m)
            scan->values.append(massValue(c, m));
        spectrum()->appendStoredScan(*scan);
        spectrum()->showLastScan();
        AuxSample aux;
        aux.totalPressure = 1e-6 * (c + 1);
        spectrum()->appendAuxSample(aux);
        // The values go in the order the gases were added: 28, 32, 40. The time is 500 later than
        // the scan's, so a signal stamped from this step would show up in the time checks.
        pvst()->appendRecord(1000 * c + 600, {pvstValue(c, 28), pvstValue(c, 32), pvstValue(c, 40)});
        // This comes last because evaluation runs inside the call and asks for the newest data of
        // both steps.
        data.onCycleEnded();
    }

    const int offset;
    QList<BaseCfg *> cfgs;
    Schedule schedule;
    // Declared after the list and the schedule whose addresses it is given, so it is destroyed
    // before them.
    ScanDataManager data {nullptr, nullptr, nullptr};
};

} // namespace

// The manager follows the run: signals emptied at run start, every linked
// value fetched once per cycle from the step its id names, every signal
// evaluated and stamped with the cycle's time; recomputation over the
// cycles held.
class TestUdsDataManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void perCycleEvaluation_data();
    void perCycleEvaluation();
    void recomputation();
    void noOpCases();
};

void TestUdsDataManager::perCycleEvaluation_data()
{
    QTest::addColumn<bool>("controlFirst");
    QTest::newRow("analog first") << false;
    QTest::newRow("control step first") << true;
}

void TestUdsDataManager::perCycleEvaluation()
{
    QFETCH(bool, controlFirst);
    Run run(controlFirst);
    const int s0 = run.offset;
    UdsDataManager manager(&run.data);
    auto *group = new UdsGroupData(1000);
    QVERIFY(manager.insertSigGroup(1000, group));
    // a: mass 28 of the analog step; b: mass 40 of the pressure step; both
    // signals use a, so a is still fetched once per cycle.
    group->insertSignal(5001, udsSignal(5001, "a/b", {linkedVar("a", udsLinkedId(s0, 28)),
                                                   linkedVar("b", udsLinkedId(s0 + 1, 40))}));
    group->insertSignal(5002, udsSignal(5002, "a*2", {linkedVar("a", udsLinkedId(s0, 28))}));
    group->insertSignal(5003, udsSignal(5003, "tp*1e6", {linkedVar("tp", udsLinkedId(s0, 1000))}));
    // Gives the signal content from before the run, so that finding it empty later shows the run
    // start cleared it.
    group->data(5001)->evaluate({});
    group->data(5001)->appendTime(1.0);

    QSignalSpy updated(&manager, &UdsDataManager::dataUpdated);
    QSignalSpy initiated(&manager, &UdsDataManager::runInitiated);
    QSignalSpy cycleEnded(&manager, &UdsDataManager::cycleEnded);
    run.data.onRunInitiated();
    QCOMPARE(initiated.size(), 1);
    QCOMPARE(updated.size(), 0);
    QCOMPARE(group->data(5001)->values().size(), 0);
    QCOMPARE(group->dataCount(), 0);
    // Compares addresses: the group points at the schedule's own start time and does not hold a
    // copy.
    QCOMPARE(group->scanStartTime(), &run.schedule.scanStartTime());
    // Mass 28 appears once although two signals link to it. With the analog step first the keys
    // are 28, 1000 and 65576, the last being 1 * 65536 + 40.
    QCOMPARE(manager.collectedValues().keys(),
             QList<int>({udsLinkedId(s0, 28), udsLinkedId(s0, 1000), udsLinkedId(s0 + 1, 40)}));

    MessageCapture capture;
    for (int c = 0; c < 3; ++c) {
        run.spectrum()->fetches.clear();
        run.pvst()->fetches.clear();
        run.cycle(c);
        // Index -1 asks for the latest cycle. Number 1000 yields the total pressure of the
        // auxiliary sample and has nothing to do with the group's id 1000.
        QCOMPARE(run.spectrum()->fetches, Fetches({{28, -1}, {1000, -1}}));
        QCOMPARE(run.pvst()->fetches, Fetches({{40, -1}}));
        QCOMPARE(updated.size(), c + 1);
        QCOMPARE(cycleEnded.size(), c + 1);
    }
    for (int c = 0; c < 3; ++c) {
        // For cycle 0 this is 38 / 140, about 0.271.
        QCOMPARE(group->value(5001, c), Run::massValue(c, 28) / Run::pvstValue(c, 40));
        QCOMPARE(group->value(5002, c), 2 * Run::massValue(c, 28));
        // The pressure stored is 1e-6 * (c + 1), so the formula's factor brings it back to c + 1.
        QCOMPARE(group->value(5003, c), double(c + 1));
        // The analog step's time: the first step with one.
        QCOMPARE(group->data(5001)->timeAt(c), c + 0.1);
        // The scan time of 1000 * c + 100 is in milliseconds and the stamp in seconds, so cycle 2
        // gives 2.1. The pressure signal carries the same stamp as the ratio.
        QCOMPARE(group->data(5003)->timeAt(c), c + 0.1);
    }
    QCOMPARE(group->dataCount(), 3);
    QVERIFY(capture.messages().isEmpty());

    // A new run empties the signals again.
    run.data.onRunInitiated();
    QCOMPARE(group->dataCount(), 0);
    // Clearing the signals does not count as an update, so the total stays at the three cycle
    // ends.
    QCOMPARE(updated.size(), 3);
}

void TestUdsDataManager::recomputation()
{
    Run run(false);
    UdsDataManager manager(&run.data);
    auto *group = new UdsGroupData(1000);
    manager.insertSigGroup(1000, group);
    run.data.onRunInitiated();
    for (int c = 0; c < 3; ++c)
        run.cycle(c);
    QCOMPARE(run.data.cycleCount(), 3);

    // Added after the run: computed from the cycles held.
    group->insertSignal(5001, udsSignal(5001, "a/b", {linkedVar("a", 28), linkedVar("b", 65576)}));
    // Step 5 does not exist in this two-step run.
    group->insertSignal(5002, udsSignal(5002, "g+1", {linkedVar("g", udsLinkedId(5, 28))}));
    run.spectrum()->fetches.clear();
    QSignalSpy updated(&manager, &UdsDataManager::dataUpdated);
    manager.recomputeSignal(1000, 5001);
    // Recomputing one signal emits no dataUpdated, while recomputing a group emits it once.
    QCOMPARE(updated.size(), 0);
    // Recomputation names each held cycle by its index instead of asking for the latest with -1.
    QCOMPARE(run.spectrum()->fetches, Fetches({{28, 0}, {28, 1}, {28, 2}}));
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(group->value(5001, c), Run::massValue(c, 28) / Run::pvstValue(c, 40));
        QCOMPARE(group->data(5001)->timeAt(c), c + 0.1);
    }

    // The missing step's value is never computed with.
    manager.recomputeGroup(1000);
    QCOMPARE(updated.size(), 1);
    // Each cycle gets the missing marker itself, not the marker plus 1 as the formula would give.
    QCOMPARE(group->data(5002)->values(), QList<double>(3, udsMissingValue));
    // Still three values after a second computation, so recomputing replaces the old results and
    // does not append to them.
    QCOMPARE(group->data(5001)->values().size(), 3);
    // The manager's own collected values were not used.
    QCOMPARE(manager.collectedValues().keys(), QList<int>());
}

void TestUdsDataManager::noOpCases()
{
    Run run(false);
    UdsDataManager manager(&run.data);
    QSignalSpy updated(&manager, &UdsDataManager::dataUpdated);
    QSignalSpy startTime(&manager, &UdsDataManager::scanStartTimeUpdated);

    MessageCapture capture;
    QVERIFY(manager.insertSigGroup(1000, new UdsGroupData(1000)));
    auto *second = new UdsGroupData(1000);
    QVERIFY(!manager.insertSigGroup(1000, second));
    QVERIFY(capture.contains(QtWarningMsg,
                             QStringLiteral("UdsDataManager::insertSigGroup Id 1000 exists")));
    // A refused group is not adopted and stays with the caller, hence the delete.
    QCOMPARE(second->parent(), nullptr);
    delete second;

    // Neither an unknown group nor an unknown signal in a known group leads to an update.
    manager.recomputeGroup(2000);
    manager.recomputeSignal(1000, 5001);
    QCOMPARE(updated.size(), 0);

    const QDateTime when = QDateTime::currentDateTimeUtc();
    manager.setScanStartTime(&when);
    // Setting the same pointer again emits nothing, so one signal is expected for the two calls.
    manager.setScanStartTime(&when);
    QCOMPARE(startTime.size(), 1);
    QCOMPARE(manager.group(1000)->scanStartTime(), &when);
    // A group registered later takes the start time.
    auto *later = new UdsGroupData(2000);
    manager.insertSigGroup(2000, later);
    QCOMPARE(later->scanStartTime(), &when);

    // Without a scan data manager nothing is collected, yet the cycle ends.
    UdsDataManager alone(nullptr);
    auto *group = new UdsGroupData(1000);
    alone.insertSigGroup(1000, group);
    // A constant formula needs no linked value, yet it gets no result either when there is no scan
    // data manager.
    group->insertSignal(5001, udsSignal(5001, "1", {}));
    QSignalSpy aloneUpdated(&alone, &UdsDataManager::dataUpdated);
    alone.onCycleEnded();
    QCOMPARE(aloneUpdated.size(), 1);
    QCOMPARE(group->dataCount(), 0);
    QVERIFY(!alone.isRunning());
    QVERIFY(!group->isRunning());
}

QTEST_MAIN(TestUdsDataManager)
#include "tst_udsdatamanager.moc"
