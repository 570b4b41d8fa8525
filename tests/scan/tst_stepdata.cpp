/*
 * Drives step data objects the way a running scan does and compares what they store, look up and
 * average with values worked out by hand. Small helpers build a configuration and a raw buffer. A
 * test then feeds a step in the order step started, scan started, points arriving, scan finished
 * or aborted, step ended, and reads back series, times and spectra. The history, the peak search
 * and the unit factors are also called directly, without a step. Each test builds its own objects,
 * so no state passes from one to the next.
 */
#include "scan/PressureUnits.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The caller owns the result, while a step receives a plain pointer to it. The tests therefore
// declare the configuration before the step, so that it is destroyed after it. Both ends of the
// range are measured: 1 to 3 at 5 points per AMU gives 2 * 5 + 1 = 11 points.
std::unique_ptr<MassRangeCfg> rangeCfg(int mode, int start, int stop, int ppa)
{
    auto cfg = std::make_unique<MassRangeCfg>(mode, nullptr);
    cfg->setStartMass(start);
    cfg->setStopMass(stop);
    cfg->setPointsPerAmu(ppa);
    return cfg;
}

// The default disabledAt of -1 matches no index, so all masses stay enabled. A disabled mass is
// still added to the configuration; leaving out its series is up to the step.
std::unique_ptr<MultiMassCfg> multiCfg(int mode, const QList<int> &masses, int disabledAt = -1)
{
    auto cfg = std::make_unique<MultiMassCfg>(mode, nullptr);
    for (int i = 0; i < masses.size(); ++i) {
        auto *gas = new SingleMassCfg;
        gas->setMass(masses.at(i));
        gas->setName(QStringLiteral("m%1").arg(masses.at(i)));
        gas->setDisabled(i == disabledAt);
        cfg->addGas(gas);
    }
    return cfg;
}

// Each value gives away its own index: with from at 1, point 13 holds 14. A peak taken from a ramp
// is therefore the last point of its window, which shows exactly where the window ends.
ICVector ramp(int n, float from = 1.0f)
{
    ICVector v;
    for (int i = 0; i < n; ++i)
        v.append(from + float(i));
    return v;
}

// One cycle of a spectrum step with the whole scan arriving at once.
void runSpectrumCycle(SpectrumStepData &step, const ICVector &raw, qint64 ms)
{
    // The order matters. The start time given to onScanStarted belongs to the scan that finishes
    // next, and a spectrum is expected in the history only after onStepEnded.
    step.onStepStarted();
    step.onScanStarted(ms);
    step.onScanFinished(&raw);
    step.onStepEnded();
}

void runPvstCycle(PvstStepData &step, const ICVector &raw, qint64 ms)
{
    step.onStepStarted();
    step.onScanStarted(ms);
    step.onScanFinished(&raw);
    step.onStepEnded();
}

} // namespace

// Step data of a run: pressure-versus-time and spectrum steps, auxiliary
// samples, averaging, background, derived series and pressure units.
class TestStepData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classAndDataModeFollowTheConfiguration();
    void auxiliaryLookupsGiveMissingValues();
    void pvstStoresScansWithFactorsAndLeakRate();
    void pvstScanStopsAtShortestOfBufferSeriesBackground();
    void trimAfterStopKeepsListsEqual();
    void pvstLookupById();
    void analogInputLabels_data();
    void analogInputLabels();
    void liveIntegerMassValuesRuleA();
    void storedIntegerMassValuesRuleB();
    void linearAveragingRunningMean();
    void exponentialAveraging();
    void abortedScanAndDerivedSeries();
    void finishedScanSurvivesALateStepEnd();
    void applyAveragingRoundTrip();
    void rescaleFollowsEveryHeldSpectrum();
    void selectionDoesNotTouchStoredScans();
    void historyWithoutFileKeepsOldScansInSinglePrecision();
    void wholeMassValuesOfStoredScans_data();
    void wholeMassValuesOfStoredScans();
    void peakValueWindow_data();
    void peakValueWindow();
    void ionCurrentFactors_data();
    void ionCurrentFactors();
    void unitConversionTable_data();
    void unitConversionTable();
};

void TestStepData::classAndDataModeFollowTheConfiguration()
{
    auto range = rangeCfg(2, 1, 10, 1);
    auto multi = multiCfg(3, {18, 28});
    ControlCfg control;
    std::unique_ptr<BaseStepData> a(createStepData(0, range.get(), nullptr, nullptr));
    std::unique_ptr<BaseStepData> b(createStepData(1, multi.get(), nullptr, nullptr));
    std::unique_ptr<BaseStepData> c(createStepData(2, &control, nullptr, nullptr));
    QVERIFY(qobject_cast<SpectrumStepData *>(a.get()));
    QVERIFY(qobject_cast<PvstStepData *>(b.get()));
    // A cast to BaseStepData would also succeed for the two derived classes. Comparing the meta
    // objects proves that the control step is exactly the base class.
    QCOMPARE(c->metaObject(), &BaseStepData::staticMetaObject);
    QCOMPARE(a->dataMode(), 2);
    QCOMPARE(b->dataMode(), 3);
    QCOMPARE(c->dataMode(), 0);
    // Without scans the cycle count is -1, not 0, and a lookup answers with noSignalValue instead
    // of failing.
    QCOMPARE(c->cycleCount(), -1);
    QCOMPARE(c->intensityById(1000, -1), noSignalValue);
}

void TestStepData::auxiliaryLookupsGiveMissingValues()
{
    BaseStepData step(0, nullptr, nullptr);
    // With no samples each lookup has its own value for "missing": 0 for the pressure, -1 for the
    // input and -1000 for the temperature. Callers can't test for one common marker.
    QCOMPARE(step.totalPressure(-1), 0.0);
    QCOMPARE(step.gpioInput(-1), -1.0);
    QCOMPARE(step.rtdTemperature(3), -1000.0);
    for (double v : {1.0, 2.0, 3.0}) {
        AuxSample s;
        s.totalPressure = v;
        step.appendAuxSample(s);
    }
    // Index -1 means the newest sample, and an index past the end, here 7 of 3 samples, also falls
    // back to the newest.
    QCOMPARE(step.totalPressure(-1), 3.0);
    QCOMPARE(step.totalPressure(7), 3.0);
    QCOMPARE(step.totalPressure(0), 1.0);
    // Scaling changes the samples already held: the second one goes from 2.0 to 4.0.
    step.scaleTotalPressure(2.0);
    QCOMPARE(step.totalPressure(1), 4.0);
    QSignalSpy unit(&step, &BaseStepData::dataUnitChanged);
    step.setDataUnit(3);
    // Setting the same unit again must stay silent, hence one signal for two calls. The first
    // argument of that signal is 0, not the new unit 3.
    step.setDataUnit(3);
    QCOMPARE(unit.count(), 1);
    QCOMPARE(unit.first().at(0).toInt(), 0);
    QCOMPARE(step.dataUnitName(), QStringLiteral("mbar"));
}

void TestStepData::pvstStoresScansWithFactorsAndLeakRate()
{
    // A disabled mass has no series; the buffer then has one element fewer.
    auto cfg = multiCfg(3, {18, 28, 44}, 1);
    PvstStepData step(0, cfg.get(), nullptr);
    QCOMPARE(step.massSeriesCount(), 2);
    // Both factors multiply the raw value before it is stored: 2 * 0.5 * 10 = 10 and 4 * 0.5 * 10
    // = 20.
    step.setPpFactor(0.5);
    step.setScalingFactor(10.0);
    runPvstCycle(step, {2.0f, 4.0f}, 1500);
    QCOMPARE(step.massSeries(0)->values, QList<double>({10.0}));
    QCOMPARE(step.massSeries(1)->values, QList<double>({20.0}));
    // Start times are kept in milliseconds, while timeAt answers in seconds: 1500 becomes 1.5.
    QCOMPARE(step.timeAt(-1), 1.5);
    QCOMPARE(step.scanStartTimes(), QList<qint64>({1500}));
    QCOMPARE(step.currentCycle(), 0);
    // The cycle adds a total pressure entry although no sample was appended here, which keeps that
    // list as long as the list of times.
    QCOMPARE(step.totalPressures().size(), 1);

    // Leak rate: the pressure reduction does not enter.
    auto leakCfg = multiCfg(4, {4});
    leakCfg->setLeakUnit(1);
    leakCfg->setLeakRateFactor(3.0);
    PvstStepData leak(1, leakCfg.get(), nullptr);
    leak.setPpFactor(0.5);
    leak.setScalingFactor(10.0);
    runPvstCycle(leak, {2.0f}, 0);
    QCOMPARE(leak.massSeries(0)->values.first(), 3.0);
    QCOMPARE(leak.gpioInput(-1), -1.0);
}

void TestStepData::pvstScanStopsAtShortestOfBufferSeriesBackground()
{
    auto cfg = multiCfg(3, {18, 28, 44});
    // Three lengths compete here: 4 raw values, 3 mass series and 2 background series. The
    // shortest wins, so two masses get a value, each less its background: 10 - 1 = 9 and 20 - 2 =
    // 18.
    cfg->setBgModeEnabled(true);
    PvstStepData step(0, cfg.get(), nullptr);
    step.backgroundSeries().append(new PvstSeries(18, QString()));
    step.backgroundSeries().last()->values = {1.0};
    step.backgroundSeries().append(new PvstSeries(28, QString()));
    step.backgroundSeries().last()->values = {2.0};
    step.onScanStarted(0);
    const ICVector raw {10.0f, 20.0f, 30.0f, 40.0f};
    // The expected warning has to be announced before the call that emits it. The test also fails
    // if the warning doesn't come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("scan of 4 values for 3 masses"));
    step.onScanFinished(&raw);
    QCOMPARE(step.massSeries(0)->values, QList<double>({9.0}));
    QCOMPARE(step.massSeries(1)->values, QList<double>({18.0}));
    QVERIFY(step.massSeries(2)->values.isEmpty());
    // The trim at run end brings the lists back to one length.
    step.trimToCommonLength();
    // The third series got no value, so the common length is 0 and the trim drops the values of
    // the other two as well as the time.
    QCOMPARE(step.massSeries(0)->values.size(), 0);
    QCOMPARE(step.times()->size(), 0);
}

void TestStepData::trimAfterStopKeepsListsEqual()
{
    auto cfg = multiCfg(3, {18, 28});
    PvstStepData step(0, cfg.get(), nullptr);
    runPvstCycle(step, {1.0f, 2.0f}, 0);
    runPvstCycle(step, {1.0f, 2.0f}, 1000);
    // The time is recorded when the scan starts and the values only when it finishes. The stop in
    // between leaves 3 times against 2 values per mass.
    step.onScanStarted(2000); // stopped before the scan finished
    QCOMPARE(step.times()->size(), 3);
    QSignalSpy ended(&step, &BaseStepData::runEnded);
    // The trim also announces the end of the run, once, and cuts times, start times and total
    // pressures back to the 2 complete scans.
    step.trimToCommonLength();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(step.times()->size(), 2);
    QCOMPARE(step.scanStartTimes().size(), 2);
    QCOMPARE(step.totalPressures().size(), 2);
}

void TestStepData::pvstLookupById()
{
    auto cfg = multiCfg(3, {18, 28});
    PvstStepData step(0, cfg.get(), nullptr);
    QCOMPARE(step.intensityById(18, -1), noSignalValue);
    runPvstCycle(step, {1.0f, 2.0f}, 0);
    runPvstCycle(step, {3.0f, 4.0f}, 1000);
    // Cycle -1 is the newest one. A cycle past the end of a known mass gives 0.0, whereas a mass
    // that isn't measured gives noSignalValue and a warning, so the two cases can be told apart.
    QCOMPARE(step.intensityById(28, -1), 4.0);
    QCOMPARE(step.intensityById(18, 0), 1.0);
    QCOMPARE(step.intensityById(18, 5), 0.0);
    // Ids 1000 and 1100 aren't looked up as masses. Without samples they answer 0.0 and -1000.0,
    // the same values that totalPressure and rtdTemperature give when nothing is stored.
    QCOMPARE(step.intensityById(1000, -1), 0.0);
    QCOMPARE(step.intensityById(1100, 0), -1000.0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Mass 44 not available"));
    QCOMPARE(step.intensityById(44, 0), noSignalValue);
    QCOMPARE(step.intensityById(1700, 0), noSignalValue);
    QSignalSpy selected(&step, &BaseStepData::scanSelected);
    // Two cycles have the indexes 0 and 1. Selecting 2 is ignored without a signal, so listeners
    // are not told of a scan that doesn't exist.
    step.selectPvstScanData(2);
    QCOMPARE(selected.count(), 0);
    step.selectPvstScanData(0);
    QCOMPARE(step.currentCycle(), 0);
}

void TestStepData::analogInputLabels_data()
{
    QTest::addColumn<bool>("withMap");
    QTest::addColumn<QString>("measName");
    QTest::addColumn<QString>("expected");
    // The label is built as name and unit in brackets. An empty name is replaced by "Analog Input"
    // while the unit of the map is kept; without a map the whole default label is used.
    QTest::newRow("no map") << false << QString() << "Analog Input Current (mA)";
    QTest::newRow("named map") << true << "Flow" << "Flow (sccm)";
    QTest::newRow("unnamed map") << true << QString() << "Analog Input (sccm)";
}

void TestStepData::analogInputLabels()
{
    QFETCH(bool, withMap);
    QFETCH(QString, measName);
    QFETCH(QString, expected);
    BaseStepData step(0, nullptr, nullptr);
    AnalogInMap map(1);
    map.enabled = true;
    map.measName = measName;
    map.unit = QStringLiteral("sccm");
    if (withMap)
        step.setAnalogInMaps(nullptr, &map);
    QCOMPARE(step.analogInCurrentLabel(true), expected);
}

void TestStepData::liveIntegerMassValuesRuleA()
{
    // 1..65 at 10 points per AMU: 641 points, half width 3.
    auto cfg = rangeCfg(1, 1, 65, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    QCOMPARE(step.pointsPerScan(), 641);
    QCOMPARE(step.peakHalfWidth(), 3);
    step.onStepStarted();
    step.onScanStarted(0);
    ICVector raw(641, 1.0f);
    // Point 9 lies in the window of mass 2, points 7 to 13, but outside that of mass 1, points 0
    // to 3. The 50 must therefore show up for mass 2 alone.
    raw[9] = 50.0f;
    // Points 0 to 12 are one short of the window of mass 2, so its value must not appear yet. A
    // peak published too early could miss its highest point.
    ICVector part = raw.mid(0, 13);
    QVERIFY(step.appendNewPoints(&part));
    QCOMPARE(step.integerMassValues().size(), 1); // mass 1 at point 3
    // The buffer is cumulative: it holds the scan from its first point on, not just what is new.
    // Passing the same 14 points again thus adds nothing and returns false.
    part = raw.mid(0, 14);
    QVERIFY(step.appendNewPoints(&part));
    QCOMPARE(step.integerMassValues().size(), 2);
    QCOMPARE(step.integerMassValues().at(1), 50.0); // mass 2: points 7..13
    QVERIFY(!step.appendNewPoints(&part));
    step.onScanFinished(&raw);
    // Mass 65 is centred on the last point, 640, so its window is cut off there. Finishing the
    // scan must still give it a value.
    QCOMPARE(step.integerMassValues().size(), 65);
}

void TestStepData::storedIntegerMassValuesRuleB()
{
    // With 5 points per AMU the live values are peaks, the stored ones the
    // centre points.
    auto cfg = rangeCfg(1, 1, 3, 5);
    SpectrumStepData step(0, cfg.get(), nullptr);
    ICVector raw(11, 1.0f);
    // Mass 2 is centred on point 5, and the 9 sits right beside it on point 6. The live peak
    // search finds it, while the stored rule reads point 5 and gets 1.
    raw[6] = 9.0f;
    runSpectrumCycle(step, raw, 0);
    QCOMPARE(step.integerMassValues().at(1), 9.0);
    // Selecting a stored scan replaces the live whole-mass values with those of the stored rule,
    // so the same scan now gives a different value for mass 2.
    step.selectScanSpectrumData(0);
    QCOMPARE(step.integerMassValues(), QList<double>({1.0, 1.0, 1.0}));
    QCOMPARE(step.intensityById(2, 0), 1.0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Mass 9 not available"));
    QCOMPARE(step.intensityById(9, 0), noSignalValue);
}

void TestStepData::linearAveragingRunningMean()
{
    auto cfg = rangeCfg(2, 1, 2, 1);
    cfg->setEnableAveraging(true);
    cfg->setAveragingNScan(3);
    SpectrumStepData step(0, cfg.get(), nullptr);
    const QList<float> inputs {3, 6, 9, 12, 30};
    QList<double> shown;
    for (int i = 0; i < inputs.size(); ++i) {
        // Both points carry the same value, so looking at the first one is enough.
        runSpectrumCycle(step, {inputs.at(i), inputs.at(i)}, i * 1000);
        shown.append(step.lastScan()->values.first());
    }
    // 3; (3+6)/2; (3+6+9)/3; 6 + (12-3)/3; 9 + (30-6)/3
    QCOMPARE(shown, QList<double>({3.0, 4.5, 6.0, 9.0, 17.0}));
    // Once the window is full, the mean is updated with the raw scan that leaves it, 3 and then 6.
    // That needs the raw scans of the window, not the averaged ones, and no more than 3 of them.
    QVERIFY(step.rawQueue().size() <= 3);
}

void TestStepData::exponentialAveraging()
{
    auto cfg = rangeCfg(2, 1, 1, 1);
    cfg->setEnableAveraging(true);
    cfg->setAveragingFunction(AvgFunction_Exponential);
    cfg->setAveragingNScan(4);
    SpectrumStepData step(0, cfg.get(), nullptr);
    runSpectrumCycle(step, {8.0f}, 0);
    // A new scan weighs 1/4 with 4 scans set, and the previous average keeps the other 3/4: 6 + 4
    // = 10. The first scan has no predecessor and is stored unchanged.
    runSpectrumCycle(step, {16.0f}, 1000);
    QCOMPARE(step.scanAt(0)->values.first(), 8.0);
    QCOMPARE(step.scanAt(1)->values.first(), 0.75 * 8.0 + 0.25 * 16.0);
}

void TestStepData::abortedScanAndDerivedSeries()
{
    auto cfg = rangeCfg(1, 1, 65, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    QSignalSpy appended(&step, &SpectrumStepData::derivedPvstAppended);
    runSpectrumCycle(step, ramp(641), 1000);
    // The series is added after the scan and is filled from the history. Mass 2 takes points 7 to
    // 13, and point 13 of the ramp holds 14. A second request for the same mass is refused and
    // emits no signal.
    QVERIFY(step.addDerivedPvst(2, QStringLiteral("H2"), 1.0, {}));
    QVERIFY(!step.addDerivedPvst(2, QStringLiteral("H2"), 1.0, {}));
    QCOMPARE(appended.count(), 1);
    QCOMPARE(step.derivedData().series.first()->values, QList<double>({14.0}));
    step.onStepStarted();
    step.onScanStarted(2000);
    // These 100 points do cover the window of mass 2, so its derived value is left out because the
    // scan is incomplete, not because data are lacking.
    const ICVector part = ramp(100);
    step.onScanAborted(&part);
    step.onStepEnded();
    QCOMPARE(step.lastScan()->values.size(), 100);
    // No time for the incomplete scan, and so no derived value either.
    QCOMPARE(step.times()->size(), 1);
    QCOMPARE(step.derivedData().series.first()->values.size(), 1);
    // A series added later follows the same rule: it gets one value although the history holds two
    // spectra, so it stays in step with the list of times.
    step.addDerivedPvst(40, QStringLiteral("Ar"), 1.0, {});
    QCOMPARE(step.derivedData().series.last()->values.size(), 1);
    QCOMPARE(step.derivedData().series.first()->values.last(), 14.0);
    QSignalSpy removed(&step, &SpectrumStepData::derivedPvstRemoved);
    step.removeDerivedPvst(2);
    QCOMPARE(removed.count(), 1);
}

void TestStepData::finishedScanSurvivesALateStepEnd()
{
    // Under load the next scan can start before the finished step's end is delivered: the step
    // still stores the scan that finished, with its own time, and its derived value.
    auto cfg = rangeCfg(1, 1, 65, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    // Here the series exists before the first scan, so its value has to come from the step end and
    // not from filling up from the history.
    QVERIFY(step.addDerivedPvst(2, QStringLiteral("H2"), 1.0, {}));
    step.onStepStarted();
    step.onScanStarted(1000);
    const ICVector full = ramp(641);
    step.onScanFinished(&full);
    step.onScanStarted(2000);
    // Values from 500 upwards can't be mistaken for the ramp from 1. If points of the second scan
    // got into the stored one, the checks on its first value and its length would show it.
    const ICVector part = ramp(50, 500.0f);
    QVERIFY(step.appendNewPoints(&part));
    step.onStepEnded();
    QCOMPARE(step.history().size(), 1);
    QCOMPARE(step.lastScan()->values.size(), 641);
    QCOMPARE(step.lastScan()->values.first(), 1.0);
    QCOMPARE(step.lastScan()->time, 1000);
    QCOMPARE(step.derivedData().series.first()->values, QList<double>({14.0}));

    // A step stopped in its scan still keeps what was drawn, not the previous step's scan.
    step.onStepStarted();
    step.onScanStarted(3000);
    step.onScanAborted(&part);
    step.onStepEnded();
    QCOMPARE(step.lastScan()->values.size(), 50);
}

void TestStepData::applyAveragingRoundTrip()
{
    auto cfg = rangeCfg(2, 1, 1, 1);
    SpectrumStepData step(0, cfg.get(), nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Attempted averaging empty spectra"));
    QVERIFY(!step.applyAveraging(0, 2));
    for (float v : {2.0f, 4.0f, 6.0f})
        runSpectrumCycle(step, {v}, 0);
    // A first argument of -1 means no averaging. With none applied before, the call still succeeds
    // and leaves the three scans as they are.
    QVERIFY(step.applyAveraging(-1, 2));
    QCOMPARE(step.cycleCount(), 3);
    // Over 2 scans the second one becomes (2 + 4) / 2 = 3. The originals are set aside, since 4
    // can't be recovered from the average without them.
    QVERIFY(step.applyAveraging(0, 2));
    QCOMPARE(step.scanAt(1)->values.first(), 3.0);
    QCOMPARE(step.unaveragedOriginals().size(), 3);
    // Turning averaging off puts the originals back, so the second scan reads 4 again, and then
    // releases the copies.
    QVERIFY(step.applyAveraging(-1, 2));
    QCOMPARE(step.scanAt(1)->values.first(), 4.0);
    QVERIFY(step.unaveragedOriginals().isEmpty());
}

void TestStepData::rescaleFollowsEveryHeldSpectrum()
{
    auto cfg = rangeCfg(2, 1, 1, 1);
    cfg->setEnableAveraging(true);
    cfg->setAveragingNScan(2);
    SpectrumStepData step(0, cfg.get(), nullptr);
    runSpectrumCycle(step, {2.0f}, 0);
    runSpectrumCycle(step, {4.0f}, 0);
    // The stored averages 2 and 3 become 20 and 30, and the raw scans of the window become 20 and
    // 40. If the raw 2 were left unscaled, the next mean would be 30 + (60 - 2) / 2 = 59.
    step.rescale(10.0, 1.0);
    // The running mean after the unit change must not mix units: the raw
    // 60 (factors 1) is in the new unit, so 30 + (60 - 20) / 2.
    runSpectrumCycle(step, {60.0f}, 0);
    QCOMPARE(step.lastScan()->values.first(), 50.0);
    QCOMPARE(step.scanAt(0)->values.first(), 20.0);
}

void TestStepData::selectionDoesNotTouchStoredScans()
{
    auto cfg = rangeCfg(2, 1, 3, 1);
    SpectrumStepData step(0, cfg.get(), nullptr);
    runSpectrumCycle(step, {1, 2, 3}, 0);
    runSpectrumCycle(step, {4, 5, 6}, 1000);
    QSignalSpy selected(&step, &BaseStepData::scanSelected);
    step.selectScanSpectrumData(0);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(step.shownScan()->time, step.scanAt(0)->time);
    QCOMPARE(step.shownScan()->values, step.scanAt(0)->values);
    // A cycle that runs while an old scan is shown must write neither into that scan nor into its
    // place in the history.
    runSpectrumCycle(step, {7, 8, 9}, 2000);
    QCOMPARE(step.scanAt(0)->values, QList<double>({1, 2, 3}));
    QCOMPARE(step.scanAt(2)->values, QList<double>({7, 8, 9}));
}

void TestStepData::historyWithoutFileKeepsOldScansInSinglePrecision()
{
    // Values a float cannot hold exactly show what memory keeps of them.
    SpectrumHistory history;
    // Ten scans more than the recent ones, so indexes 0 to 9 are kept in single precision and
    // those from 10 on in full.
    const int count = SpectrumHistory::recentInMemory + 10;
    for (int c = 0; c < count; ++c) {
        SpectrumScan scan;
        scan.time = 1000 * c;
        scan.values = {0.1 * (c + 1), 1e-9 / 3.0};
        history.append(scan);
    }
    QCOMPARE(history.size(), count);
    for (int c = 0; c < count; ++c) {
        QVERIFY(history.holdsInMemory(c));
        const std::optional<SpectrumScan> scan = history.at(c);
        QCOMPARE(scan->time, 1000 * c);
        if (c >= count - SpectrumHistory::recentInMemory) {
            QCOMPARE(scan->values, QList<double>({0.1 * (c + 1), 1e-9 / 3.0}));
        } else {
            QCOMPARE(scan->values.at(0), double(float(0.1 * (c + 1))));
            QCOMPARE(scan->values.at(1), double(float(1e-9 / 3.0)));
        }
    }
    QCOMPARE(history.last()->values.first(), 0.1 * count);
    // An index outside the history gives an empty optional. Callers must check it before they read
    // the scan.
    QVERIFY(!history.at(count));
    QVERIFY(!history.at(-1));
    // A change of unit reaches every scan, kept as it is or not.
    history.scale(1000.0);
    // The rounding to float happens once, when the scan is kept, and the factor is applied in
    // double precision. The result is thus the rounded 0.1 times 1000, not exactly 100.
    QCOMPARE(history.at(0)->values.first(), double(float(0.1)) * 1000.0);
    QCOMPARE(history.last()->values.first(), 0.1 * count * 1000.0);
    QList<double> wholeMasses;
    // With this rule each point counts as a whole mass of its own, so the result shows the older
    // scan's values directly, rounded first and then scaled.
    history.integerMassValues(0, WholeMassRule {1, 0}, wholeMasses);
    QCOMPARE(wholeMasses,
             QList<double>({double(float(0.1)) * 1000.0, double(float(1e-9 / 3.0)) * 1000.0}));
    history.clear();
    QVERIFY(history.isEmpty());
    QVERIFY(!history.last());
}

void TestStepData::wholeMassValuesOfStoredScans_data()
{
    // Masses 1 to 3; points a float holds exactly, so every way a scan is
    // kept gives the same values.
    QTest::addColumn<int>("pointsPerAmu");
    QTest::addColumn<QList<double>>("points");
    QTest::addColumn<double>("unitFactor");
    QTest::addColumn<QList<double>>("expected");
    QList<double> tenPerAmu(21, 0.5);
    tenPerAmu[3] = 4.25; // mass 1 takes points 0..3
    tenPerAmu[6] = 9.0; // outside every window
    tenPerAmu[13] = 2.75; // mass 2 takes points 7..13
    // Mass 3 is centred on the last point, 20, and takes points 17 to 20. The -3 at the edge of
    // its window must not win over the 0.5 beside it.
    tenPerAmu[17] = -3.0;
    QTest::newRow("peaks at 10 per AMU")
        << 10 << tenPerAmu << 1.0 << QList<double>({4.25, 2.75, 0.5});
    QTest::newRow("peaks after a change of unit")
        << 10 << tenPerAmu << 1000.0 << QList<double>({4250.0, 2750.0, 500.0});
    // The peak search starts from -1, so points that all lie lower, here -5, give -1 and not their
    // own maximum.
    QTest::newRow("peaks start from -1")
        << 10 << QList<double>(21, -5.0) << 1.0 << QList<double>({-1.0, -1.0, -1.0});
    // The points are scaled before the search: -5 * 0.1 = -0.5, which is above the start value of
    // -1. Searching first and scaling afterwards would give -0.1.
    QTest::newRow("peaks in the new unit start from -1")
        << 10 << QList<double>(21, -5.0) << 0.1 << QList<double>({-0.5, -0.5, -0.5});
    // At 5 points per AMU the centre points 0, 5 and 10 are read directly. There is no start value
    // here, so the -3 comes through unchanged, and the 9s in between are ignored.
    QTest::newRow("points at 5 per AMU") << 5 << QList<double>({1, 9, 9, 9, 9, 2, 9, 9, 9, 9, -3})
                                         << 1.0 << QList<double>({1, 2, -3});
    QTest::newRow("points after a change of unit")
        << 5 << QList<double>({1, 9, 9, 9, 9, 2, 9, 9, 9, 9, -3}) << 4.0
        << QList<double>({4, 8, -12});
}

void TestStepData::wholeMassValuesOfStoredScans()
{
    QFETCH(int, pointsPerAmu);
    QFETCH(QList<double>, points);
    QFETCH(double, unitFactor);
    QFETCH(QList<double>, expected);
    auto cfg = rangeCfg(1, 1, 3, pointsPerAmu);
    SpectrumStepData step(0, cfg.get(), nullptr);
    QCOMPARE(step.pointsPerScan(), points.size());
    // Two scans more than the recent ones, so that indexes 0 and 1 are both kept in single
    // precision: one is read directly, the other after a full read-out.
    const int count = SpectrumHistory::recentInMemory + 2;
    for (int c = 0; c < count; ++c)
        step.appendStoredScan(SpectrumScan {1000 * c, points});
    if (unitFactor != 1.0)
        step.rescale(unitFactor, 1.0);
    const auto wholeMassesAt = [&step](int index) {
        QList<double> values;
        step.integerMassValuesAt(index, values);
        return values;
    };
    // Kept in single precision, recent, the last, and the one last read out.
    QVERIFY(step.history().holdsInMemory(0));
    for (int index : {0, count - 2, count - 1})
        QCOMPARE(wholeMassesAt(index), expected);
    // Reading the whole scan first must not change the whole-mass values taken from it afterwards.
    QVERIFY(step.scanAt(1));
    QCOMPARE(wholeMassesAt(1), expected);
    // They are what the stored scan's own values give.
    QList<double> fromCopy;
    step.integerMassValues(step.scanAt(0)->values, fromCopy);
    QCOMPARE(wholeMassesAt(0), fromCopy);
    // An index outside the history leaves the list empty, without a value per mass.
    QVERIFY(wholeMassesAt(-1).isEmpty());
    QVERIFY(wholeMassesAt(count).isEmpty());
}

void TestStepData::peakValueWindow_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("half");
    QTest::addColumn<double>("expected");
    // An empty list gives 0, but a window that misses all values, here 7 to 11 on a list of 2,
    // gives the start value -1. At the edge the window 1 to 5 is cut to 1 to 3 and still finds the
    // 7.
    QTest::newRow("empty") << QList<double>() << 0 << 1 << 0.0;
    QTest::newRow("inside") << QList<double>({1, 5, 2, 7}) << 1 << 1 << 5.0;
    QTest::newRow("edge") << QList<double>({1, 5, 2, 7}) << 3 << 2 << 7.0;
    QTest::newRow("beyond") << QList<double>({1, 5}) << 9 << 2 << -1.0;
}

void TestStepData::peakValueWindow()
{
    QFETCH(QList<double>, values);
    QFETCH(int, index);
    QFETCH(int, half);
    QFETCH(double, expected);
    QCOMPARE(peakValue(index, values, half), expected);
}

void TestStepData::ionCurrentFactors_data()
{
    QTest::addColumn<double>("sensitivity");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("factor");
    // One raw count is 1e-16 A, or 1e-13 mA, and dividing by 0.0002 mA/Torr gives 5e-10 Torr.
    QTest::newRow("Torr") << 0.0002 << 0 << 5e-10;
    QTest::newRow("mTorr") << 0.0002 << 1 << 5e-7;
    QTest::newRow("mbar") << 0.0002 << 3 << 1.333223684e-13 / 0.0002;
    QTest::newRow("Pa") << 0.0002 << 5 << 1.333223684e-11 / 0.0002;
    // Amps need no sensitivity, so zero is fine here. For a pressure it would mean a division by
    // zero, and the factor falls back to 1, as it does for an unknown unit.
    QTest::newRow("Amps without sensitivity") << 0.0 << 4 << 1e-16;
    QTest::newRow("Torr without sensitivity") << 0.0 << 0 << 1.0;
    QTest::newRow("unknown unit") << 0.0002 << 9 << 1.0;
}

void TestStepData::ionCurrentFactors()
{
    QFETCH(double, sensitivity);
    QFETCH(int, unit);
    QFETCH(double, factor);
    QCOMPARE(PressureUnits::ionCurrentFactor(sensitivity, unit, false, nullptr), factor);
    // 10000 raw at 0.0002 mA/Torr is 5e-6 Torr.
    if (unit == 0 && sensitivity > 0)
        QCOMPARE(10000 * factor, 5e-6);
}

void TestStepData::unitConversionTable_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("from");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("factor");
    // The factor turns a value in the unit on the right into the one on the left. The sensitivity
    // s matters only between pressure and current: 1 A is 1000 mA, and at 2 mA/Torr that is 500
    // Torr. Without it, or with a unit outside the table, the factor is 1.
    QTest::newRow("Torr<-bar") << 0 << 2 << 0.0 << 750.0616827;
    QTest::newRow("mbar<-Torr") << 3 << 0 << 0.0 << 1.333223684;
    QTest::newRow("Pa<-mbar") << 5 << 3 << 0.0 << 100.0;
    QTest::newRow("mTorr<-Pa") << 1 << 5 << 0.0 << 7.500616827;
    QTest::newRow("Torr<-A") << 0 << 4 << 2.0 << 500.0;
    QTest::newRow("A<-mbar") << 4 << 3 << 2.0 << 2.0 / 1333.223684;
    QTest::newRow("A<-Torr no S") << 4 << 0 << 0.0 << 1.0;
    QTest::newRow("same") << 3 << 3 << 1.0 << 1.0;
    QTest::newRow("outside") << 7 << 0 << 1.0 << 1.0;
}

void TestStepData::unitConversionTable()
{
    QFETCH(int, to);
    QFETCH(int, from);
    QFETCH(double, s);
    QFETCH(double, factor);
    // The expected factors are written with ten digits, too few for the tighter relative tolerance
    // of QCOMPARE on doubles, so the ratio is compared within 1e-9.
    QVERIFY(qAbs(PressureUnits::conversionFactor(to, from, s) / factor - 1.0) < 1e-9);
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included here,
// after the declaration.
QTEST_MAIN(TestStepData)
#include "tst_stepdata.moc"
