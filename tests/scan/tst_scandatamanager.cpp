/*
 * Tests the manager that keeps step data in line with the configured steps, without any
 * instrument: the device pointer is null throughout. The tests play the missing parts themselves,
 * emitting the configuration manager's signals to have steps built, and calling the step data's
 * scan methods to put values in. From there the stored data go through unit changes, a run record
 * written to a buffer and read back, and imports of older scan files and documents. Two helpers
 * supply the common two-step setup, and refused input is checked both for its error code and for
 * what it leaves behind in the steps.
 */
#include "instrument/RgaZ20Params.h"
#include "instrument/Z20Mnemonics.h"
#include "scan/ConfigurationManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"

#include <QBuffer>
#include <QDataStream>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

// The scan data manager: following the step list, feeding the run's
// events, unit changes and the records it reads and fills.
class TestScanDataManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsFollowTheStepList();
    void cfgUpdateKeepsOrReplaces_data();
    void cfgUpdateKeepsOrReplaces();
    void stepInsertedAndSwitchedBeforeTheAnnouncements();
    void mismatchedEventsAreIgnored();
    void unitChangeRescalesStoredData();
    void unitChangeWithoutParameterSet();
    void recordWrittenAndReadBack();
    void headerFromTheStatusManager();
    void legacyScanRecords_data();
    void legacyScanRecords();
    void fillPvstStepChecksFirst_data();
    void fillPvstStepChecksFirst();
    void documentValuesInAmps_data();
    void documentValuesInAmps();
};

namespace {

// The spectrum step runs from mass 1 to 2 with one point per mass, so it has two points, and the
// other step has the two masses 18 and 28. Both therefore take two raw values per scan, which the
// tests rely on when they feed {1, 2} or {3, 4}. The caller has to delete the returned
// configurations.
QList<BaseCfg *> twoSteps()
{
    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(2);
    analog->setPointsPerAmu(1);
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int m : {18, 28}) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        pvst->addGas(gas);
    }
    return {analog, pvst};
}

// The step data made for a document's two steps (twoSteps), as the file
// manager makes them before it fills them; gone with its configurations.
struct DocumentSteps
{
    explicit DocumentSteps(ScanDataManager &sdm)
        : cfgs(twoSteps())
        , steps(sdm.makeFileSteps(cfgs, &schedule, nullptr, nullptr))
    {
    }
    ~DocumentSteps()
    {
        // The steps were made from these configurations, so they are deleted before them.
        qDeleteAll(steps);
        qDeleteAll(cfgs);
    }
    // The destructor deletes what both lists point to, so a copy would delete the same objects a
    // second time.
    DocumentSteps(const DocumentSteps &) = delete;
    DocumentSteps &operator=(const DocumentSteps &) = delete;

    // Members are initialised in the order declared here. The steps are built from cfgs and from
    // the address of schedule, so they must stay last.
    const QList<BaseCfg *> cfgs;
    Schedule schedule;
    const QList<BaseStepData *> steps;
};

} // namespace

void TestScanDataManager::stepsFollowTheStepList()
{
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    QSignalSpy created(&sdm, &ScanDataManager::stepsCreated);
    QList<BaseCfg *> cfgs = twoSteps();
    cm.setCfgs(cfgs);
    // The caller's objects are gone before the signal is emitted, so the steps have to be built
    // from what the configuration manager keeps for itself.
    qDeleteAll(cfgs);
    emit cm.cfgsUpdated();
    QCOMPARE(created.count(), 1);
    QCOMPARE(sdm.stepCount(), 2);
    QVERIFY(qobject_cast<SpectrumStepData *>(sdm.stepData(0)));
    QVERIFY(qobject_cast<PvstStepData *>(sdm.stepData(1)));
    QCOMPARE(sdm.enabledDataStepCount(), 2);
    QVERIFY(!sdm.hasData());

    BaseStepData *second = sdm.stepData(1);
    // The signal is emitted alone, with the configuration manager's own list unchanged, so this
    // tests just the reaction to it. The step data object itself must move to its new place and
    // learn its new index, not be rebuilt.
    emit cm.cfgsSwapped(0, 1);
    QCOMPARE(sdm.stepData(0), second);
    QCOMPARE(second->stepIndex(), 0);
    emit cm.cfgRemoved(0);
    QCOMPARE(sdm.stepCount(), 1);
    QCOMPARE(sdm.stepData(0)->stepIndex(), 0);
    // With one step left, index 5 is out of range and must remove nothing.
    emit cm.cfgRemoved(5);
    QCOMPARE(sdm.stepCount(), 1);
}

// Modes 1 and 2 share one kind of step data, so the object survives the change; the other two rows
// need a new one. The column sentOld is the old mode that stepUpdated should report: 1 and 2 come
// through as they are, while the change from mode 5 reports 0.
void TestScanDataManager::cfgUpdateKeepsOrReplaces_data()
{
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::addColumn<bool>("same");
    QTest::addColumn<int>("sentOld");
    QTest::newRow("analog to histogram") << 1 << 2 << true << 1;
    QTest::newRow("histogram to pvst") << 2 << 3 << false << 2;
    QTest::newRow("control to analog") << 5 << 1 << false << 0;
}

void TestScanDataManager::cfgUpdateKeepsOrReplaces()
{
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    QFETCH(bool, same);
    QFETCH(int, sentOld);
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    std::unique_ptr<BaseCfg> first(cm.createCfg(oldMode));
    cm.setCfgs({first.get()});
    emit cm.cfgsUpdated();
    QCOMPARE(sdm.stepCount(), 1);
    BaseStepData *before = sdm.stepData(0);
    QSignalSpy updated(&sdm, &ScanDataManager::stepUpdated);
    // The announcement may come later from the event loop, hence the waiting comparison on the
    // next line. The pointer taken before the change then tells whether the step data were kept or
    // replaced.
    cm.changeCfgMode(0, newMode);
    QTRY_COMPARE(updated.count(), 1);
    QCOMPARE(sdm.stepData(0) == before, same);
    QCOMPARE(updated.first().at(1).toInt(), sentOld);
}

void TestScanDataManager::stepInsertedAndSwitchedBeforeTheAnnouncements()
{
    // Both announcements come after both changes: the data made at the insertion already fit the
    // new mode, and a plot given them then must not lose them at the mode change.
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    emit cm.cfgsUpdated();
    BaseStepData *inserted = nullptr;
    // The pointer is taken at the moment of the announcement, as a plot would take it. Comparing
    // it later with the step then in place shows whether the object was swapped afterwards.
    connect(&sdm, &ScanDataManager::stepInserted, this, [&](int index) { inserted = sdm.stepData(index); });
    QSignalSpy updated(&sdm, &ScanDataManager::stepUpdated);
    cm.insertNewCfg(1, ScanMode_Analog);
    // Called before control returns to the event loop, so the insertion has not been announced
    // yet. The step was inserted as analog, but the data seen at the announcement must already be
    // the kind that the leak test uses.
    cm.changeCfgMode(1, ScanMode_LeakTest);
    QTRY_COMPARE(updated.count(), 1);
    QVERIFY(qobject_cast<PvstStepData *>(inserted));
    QCOMPARE(sdm.stepData(1), inserted);
    QCOMPARE(updated.first().at(2).toInt(), int(ScanMode_LeakTest));
}

void TestScanDataManager::mismatchedEventsAreIgnored()
{
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    // Nothing calls setCfgs here, so the step at index 0 that is read at the end comes from the
    // list a fresh configuration manager starts with.
    emit cm.cfgsUpdated();
    // Besides hiding the message, this makes the test fail if the message does not appear.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Mismatched step index \\(ScanDataManager::onStepStarted\\)"));
    sdm.onStepStarted(3);
    QCOMPARE(sdm.currentStepIndex(), -1);
    // A finish whose activity does not match is dropped without a line.
    ICVector raw {1.0f};
    // No step was started, so the finished scan belongs to none and its value must not reach the
    // step's history.
    sdm.onScanFinished(&raw, 3);
    QCOMPARE(sdm.stepData(0)->cycleCount(), 0);
}

// Data already stored must be multiplied by the ratio of the two units, and the factor for later
// scans must change with them. Going from unit 0 to unit 3 the ratio is 1.333223684, so the stored
// 1.0 becomes 1.333223684 and the total pressure 2.0 becomes 2.666447368.
void TestScanDataManager::unitChangeRescalesStoredData()
{
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    StatusState status;
    RgaZ20Params params;
    params.setValues({{Z20Cmd::ppSensitivity, "0.0002"}, {Z20Cmd::tpSensitivity, "0.0004"}});
    status.setRgaParams(&params);
    sdm.setStatusManager(&status);
    QList<BaseCfg *> cfgs = twoSteps();
    cm.setCfgs(cfgs);
    qDeleteAll(cfgs);
    emit cm.cfgsUpdated();
    auto *pvst = qobject_cast<PvstStepData *>(sdm.stepData(1));
    pvst->onScanStarted(0);
    const ICVector raw {1.0f, 2.0f};
    // Called on the step data directly, this stores the values as they are, without the
    // sensitivity factor. That is why the first series holds exactly 1.0 before the conversion.
    pvst->onScanFinished(&raw);
    AuxSample sample;
    sample.totalPressure = 2.0;
    pvst->appendAuxSample(sample);
    QSignalSpy unit(pvst, &BaseStepData::dataUnitChanged);
    sdm.convertToUnit(3);
    QCOMPARE(unit.count(), 1);
    QCOMPARE(unit.first().at(0).toInt(), 0);
    QCOMPARE(unit.first().at(1).toInt(), 3);
    QVERIFY(qAbs(pvst->massSeries(0)->values.first() - 1.333223684) < 1e-9);
    // Index -1 reads the sample appended above.
    QVERIFY(qAbs(pvst->totalPressure(-1) - 2.0 * 1.333223684) < 1e-9);
    // The factor is the unit ratio times 1e-13, divided by the partial pressure sensitivity:
    // 1.333223684e-13 / 0.0002 is about 6.666e-10.
    QCOMPARE(pvst->ppFactor(), 1.333223684e-13 / 0.0002);
    sdm.convertToUnit(3); // the unit already in use: nothing
    QCOMPARE(unit.count(), 1);
}

// The status manager has no parameter set, which must not hold up a change of unit: the manager
// and the step it already has both move to unit 5.
void TestScanDataManager::unitChangeWithoutParameterSet()
{
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    StatusState status;
    sdm.setStatusManager(&status);
    emit cm.cfgsUpdated();
    sdm.convertToUnit(5);
    QCOMPARE(sdm.dataUnit(), 5);
    QCOMPARE(sdm.stepData(0)->dataUnit(), 5);
}

// One cycle is put in by hand, written as a record, and read into newly made steps. The stream
// settings have to be the same on the writing and the reading side, or the bytes would be taken
// apart differently.
void TestScanDataManager::recordWrittenAndReadBack()
{
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    QList<BaseCfg *> cfgs = twoSteps();
    cm.setCfgs(cfgs);
    qDeleteAll(cfgs);
    emit cm.cfgsUpdated();
    auto *analog = qobject_cast<SpectrumStepData *>(sdm.stepData(0));
    auto *pvst = qobject_cast<PvstStepData *>(sdm.stepData(1));
    analog->onScanStarted(10);
    const ICVector a {1.0f, 2.0f};
    analog->onScanFinished(&a);
    analog->onStepEnded();
    pvst->onScanStarted(20);
    const ICVector b {3.0f, 4.0f};
    pvst->onScanFinished(&b);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    out.setByteOrder(QDataStream::LittleEndian);
    QList<qint64> sizes;
    sdm.writeLatestRunDataToFile(out, sizes);
    // The reported sizes are 28 bytes for the spectrum step and 24 for the other. With the 44
    // bytes in front of them the record comes to 96.
    QCOMPARE(sizes, QList<qint64>({8 + 4 + 16, 8 + 16}));
    QCOMPARE(bytes.size(), 5 * 8 + 4 + 28 + 24);

    // The rebuild leaves the earlier pointers behind, so both steps are fetched again after the
    // read. As the new steps are empty, the values found in them can have come from the record
    // alone.
    emit cm.cfgsUpdated(); // fresh steps
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_8);
    in.setByteOrder(QDataStream::LittleEndian);
    QCOMPARE(sdm.readRunDataRecord(18, in, nullptr, 0), 0);
    analog = qobject_cast<SpectrumStepData *>(sdm.stepData(0));
    pvst = qobject_cast<PvstStepData *>(sdm.stepData(1));
    QCOMPARE(analog->lastScan()->values, QList<double>({1.0, 2.0}));
    QCOMPARE(pvst->massSeries(1)->values, QList<double>({4.0}));
    QCOMPARE(pvst->scanStartTimes(), QList<qint64>({20}));
    // The same bytes cut short: 205 and the steps stay as they were.
    QBuffer shortBuffer;
    shortBuffer.setData(bytes.left(bytes.size() - 3));
    shortBuffer.open(QIODevice::ReadOnly);
    QDataStream cut(&shortBuffer);
    cut.setVersion(QDataStream::Qt_4_8);
    cut.setByteOrder(QDataStream::LittleEndian);
    // Three of the 96 bytes are missing from the end. The record must be found complete before a
    // step takes anything from it; otherwise the spectrum step could gain a second cycle that the
    // other step lacks.
    QCOMPARE(sdm.readRunDataRecord(18, cut, nullptr, 0), 205);
    QCOMPARE(pvst->massSeries(1)->values.size(), 1);
    QCOMPARE(analog->cycleCount(), 1);
}

// Settings are gathered from the status object into a header, written to a file with no records,
// and read back. The unit is not taken from the status object but passed in as 3.
void TestScanDataManager::headerFromTheStatusManager()
{
    StatusState status;
    RgaZ20Params params;
    params.setValues({{Z20Cmd::ppSensitivity, "0.0002"}});
    status.setRgaParams(&params);
    QList<BaseCfg *> cfgs = twoSteps();
    status.setCfgs(cfgs);
    status.setPressureReduction(true, 4.0);
    status.ssQueryOpts()->insert(1000, 1);
    AnalogInMap iin(1);
    iin.enabled = true;
    // Just the second of the two maps is given, and the header must bring it back with its enabled
    // flag.
    status.setAnalogInMaps(nullptr, &iin);
    QTemporaryDir dir;
    const QString path = dir.filePath("config.rgadata");
    QVERIFY(RunDataFileWriter::writeHeaderOnly(path, runFileHeader(status, 3)));
    RunDataFileReader reader;
    QCOMPARE(reader.open(path), 0);
    RunFileHeader header;
    QCOMPARE(reader.readHeader(header, 0), 0);
    QCOMPARE(header.cfgs.size(), 2);
    QCOMPARE(header.dataUnit, 3);
    QVERIFY(header.pressureReduction);
    QCOMPARE(header.pressureReductionFactor, 4.0);
    QCOMPARE(header.ssQueryOpts, (QMap<int, int> {{1000, 1}}));
    QCOMPARE(header.rgaParams->rtti(), 102);
    QCOMPARE(header.rgaParams->ppSensitivity(), 0.0002);
    QVERIFY(header.iinMap && header.iinMap->enabled);
    qDeleteAll(cfgs);
}

namespace {

// Builds one scan as the old files store it: the time as text padded with spaces to 50 characters,
// then two little-endian floats, 58 bytes in all. A stamp longer than 50 characters would not be
// cut and would push the values out of place.
QByteArray legacyRecord(const char *stamp, float a, float b)
{
    QByteArray record(stamp);
    record = record.leftJustified(50, ' ');
    QByteArray values(8, 0);
    qToLittleEndian<float>(a, values.data());
    qToLittleEndian<float>(b, values.data() + 4);
    return record + values;
}

} // namespace

void TestScanDataManager::legacyScanRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scans");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("stored");
    const QByteArray first = legacyRecord("Jan 05, 2026  10:00:00 AM", 1, 2);
    const QByteArray later = legacyRecord("Jan 05, 2026  10:00:05 AM", 3, 4);
    const QByteArray earlier = legacyRecord("Jan 05, 2026  09:59:00 AM", 3, 4);
    // The refused rows differ in when the fault shows. A stamp that is blank or runs backwards is
    // found on reaching the second scan, so the first is already stored. A size that does not fit
    // is found before anything is stored: 58 + 55 = 113 bytes are there where two scans need 116,
    // and a million scans would need 58,000,000.
    QTest::newRow("two scans") << first + later << 2 << 0 << 2;
    QTest::newRow("second before first") << first + earlier << 2 << 205 << 1;
    QTest::newRow("empty stamp") << first + legacyRecord("", 0, 0) << 2 << 205 << 1;
    QTest::newRow("short record") << first + later.left(55) << 2 << 205 << 0;
    QTest::newRow("count past the end") << first << 1000000 << 205 << 0;
}

void TestScanDataManager::legacyScanRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scans);
    QFETCH(int, expected);
    QFETCH(int, stored);
    // Into step data made for the file's step, as the file manager reads a
    // single-scan file.
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    MassRangeCfg analog(1, nullptr);
    analog.setStartMass(1);
    analog.setStopMass(2);
    analog.setPointsPerAmu(1);
    Schedule schedule;
    const QList<BaseStepData *> steps = sdm.makeFileSteps({&analog}, &schedule, nullptr, nullptr);
    // The step belongs to the caller. With an empty list value(0) gives a null pointer, so the
    // size check that follows can report the failure.
    const std::unique_ptr<BaseStepData> step(steps.value(0));
    QCOMPARE(steps.size(), 1);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(sdm.readLegacyScans(&buffer, scans, 2, 0, step.get(), &schedule, nullptr), expected);
    auto *spectrum = qobject_cast<SpectrumStepData *>(step.get());
    // Only whole scans in time order enter the history.
    QCOMPARE(spectrum->cycleCount(), stored);
    // The first stored scan sets the schedule's start time, even if a later scan is refused.
    if (stored > 0)
        QCOMPARE(schedule.scanStartTime(),
                 QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    if (expected == 0) {
        // Scan times are milliseconds since the first scan, 10:00:05 less 10:00:00 giving 5000,
        // while times() gives the same in seconds.
        QCOMPARE(spectrum->scanAt(1)->time, 5000);
        QCOMPARE(spectrum->scanAt(1)->values, QList<double>({3, 4}));
        // The two points lie on masses 1 and 2, so the values at whole masses are simply those of
        // the last scan.
        QCOMPARE(spectrum->integerMassValues(), QList<double>({3, 4}));
        QCOMPARE(*spectrum->times(), QList<double>({0.0, 5.0}));
    }
}

void TestScanDataManager::fillPvstStepChecksFirst_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<QList<double>>>("values");
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<int>("expected");
    const QList<double> t {0.0, 1.0};
    QTest::newRow("ok") << 1 << QList<QList<double>>({{1, 2}, {3, 4}}) << t << 0;
    QTest::newRow("not a pvst step") << 0 << QList<QList<double>>({{1, 2}, {3, 4}}) << t << 202;
    QTest::newRow("series count") << 1 << QList<QList<double>>({{1, 2}}) << t << 205;
    // The first list is in order and the second is one value short, so a fill that checked as it
    // went would already have stored the first series.
    QTest::newRow("second list short") << 1 << QList<QList<double>>({{1, 2}, {3}}) << t << 205;
    // 2147483.648 seconds are 2147483648 milliseconds, one more than a signed 32-bit integer
    // holds.
    QTest::newRow("time too late") << 1 << QList<QList<double>>({{1, 2}, {3, 4}})
                                   << QList<double>({0.0, 2147483.648}) << 205;
}

void TestScanDataManager::fillPvstStepChecksFirst()
{
    QFETCH(int, index);
    QFETCH(QList<QList<double>>, values);
    QFETCH(QList<double>, times);
    QFETCH(int, expected);
    // Into step data made for a document's steps, as the file manager fills
    // them.
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    const DocumentSteps document(sdm);
    const QList<BaseStepData *> &steps = document.steps;
    QCOMPARE(sdm.fillPvst(steps.at(index), values, times, nullptr), expected);
    // The two-mass step is inspected in every row, including the one that hands the spectrum step
    // to the call; there it must simply stay empty.
    auto *pvst = qobject_cast<PvstStepData *>(steps.at(1));
    // A refused import leaves the step empty, never half filled.
    QCOMPARE(pvst->massSeries(0)->values.size(), expected == 0 ? 2 : 0);
    QCOMPARE(pvst->times()->size(), expected == 0 ? 2 : 0);
}

// A document's values are in Torr; shown in Amps they need the document's
// sensitivity, and without one they keep their unit.
void TestScanDataManager::documentValuesInAmps_data()
{
    QTest::addColumn<QString>("sensitivity");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("factor");
    // With the sensitivity 0.0002 the factor is 2e-7, so 1e-9 becomes 2e-16. A sensitivity of 0
    // would turn each value into 0, so there the values and unit 0 are kept.
    QTest::newRow("with a sensitivity") << "0.0002" << 4 << 0.0002 * 0.001;
    QTest::newRow("without one") << "0" << 0 << 1.0;
}

void TestScanDataManager::documentValuesInAmps()
{
    QFETCH(QString, sensitivity);
    QFETCH(int, unit);
    QFETCH(double, factor);
    // The document's own parameter set, as the file manager passes it; the
    // status views show none.
    ConfigurationManager cm(nullptr, nullptr);
    ScanDataManager sdm(nullptr, &cm, nullptr);
    StatusState status;
    sdm.setStatusManager(&status);
    RgaZ20Params params;
    params.setValues({{Z20Cmd::ppSensitivity, sensitivity.toLatin1()}});
    // The unit is chosen before the document's steps are made, so the import has to deal with Amps
    // from the start.
    sdm.convertToUnit(PressureUnit_Amps);
    const DocumentSteps document(sdm);
    const QList<BaseStepData *> &steps = document.steps;

    // The parameter set goes in with the call. The status object has none, so a conversion can
    // have taken its sensitivity from this argument alone.
    QCOMPARE(sdm.fillSpectrum(steps.at(0), {1e-9, 2e-9}, &params), 0);
    QCOMPARE(sdm.fillPvst(steps.at(1), {{1e-9}, {3e-9}}, {0.0}, &params), 0);
    auto *spectrum = qobject_cast<SpectrumStepData *>(steps.at(0));
    auto *pvst = qobject_cast<PvstStepData *>(steps.at(1));
    QCOMPARE(spectrum->dataUnit(), unit);
    QCOMPARE(pvst->dataUnit(), unit);
    QCOMPARE(spectrum->shownScan()->values, QList<double>({1e-9 * factor, 2e-9 * factor}));
    QCOMPARE(pvst->massSeries(1)->values, QList<double>({3e-9 * factor}));
}

QTEST_MAIN(TestScanDataManager)
#include "tst_scandatamanager.moc"
