#include "common/ChangeTimes.h"
#include "common/FailingAllocations.h"
#include "common/FileSizeLimit.h"
#include "common/IoCounts.h"
#include "core/AnalogInMap.h"
#include "foundation/EnumTexts.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"
#include "scan/FileManager.h"
#include "scan/PressureUnits.h"
#include "scan/RunDataFile.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <memory>

namespace {

// An analog step 1-3 at 2 points per AMU (5 points), a histogram 1-4, a
// pressure-versus-time step of two masses, a control step and a leak test.
QList<BaseCfg *> makeCfgs()
{
    QList<BaseCfg *> cfgs;
    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(3);
    analog->setPointsPerAmu(2);
    cfgs.append(analog);
    auto *hist = new MassRangeCfg(2, nullptr);
    hist->setStartMass(1);
    hist->setStopMass(4);
    hist->setPointsPerAmu(1);
    cfgs.append(hist);
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int m : {18, 28}) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        pvst->addGas(gas);
    }
    cfgs.append(pvst);
    cfgs.append(new ControlCfg);
    auto *leak = new MultiMassCfg(4, nullptr);
    auto *he = new SingleMassCfg;
    he->setMass(4);
    leak->addGas(he);
    cfgs.append(leak);
    return cfgs;
}

// Steps whose records have no spectrum part: a pressure-versus-time step
// of two masses, a control step and a leak test.
QList<BaseCfg *> makePressureCfgs()
{
    QList<BaseCfg *> cfgs = makeCfgs();
    delete cfgs.takeFirst();
    delete cfgs.takeFirst();
    return cfgs;
}

QJsonObject headerFor(const QList<BaseCfg *> &cfgs, int unit = 0)
{
    QJsonObject json;
    json.insert("connection",
                QJsonObject {{"deviceName", "rga"}, {"deviceModel", "200"}, {"deviceSN", 7}});
    json.insert("schedule", QJsonObject());
    json.insert("rgaParams", QJsonObject {{"rtti", 102}});
    json.insert("cfgs", writeStepList(cfgs));
    json.insert("dataUnit", unit);
    json.insert("enablePressureReduction", false);
    json.insert("pressureReductionScalingFactor", 1.0);
    json.insert("ssQueryOpts", QJsonObject {{"1000", 1}, {"abc", 5}, {"1200", 7}});
    json.insert("analogIinMap",
                QJsonObject {{"enabled", true}, {"measName", "Flow"}, {"unit", "sccm"}});
    json.insert("analogVinMap", QJsonObject());
    return json;
}

// A run of the given steps held in memory, fed cycle by cycle.
struct Run
{
    explicit Run(const QList<BaseCfg *> &stepCfgs = makeCfgs())
        : cfgs(stepCfgs)
    {
        for (int i = 0; i < cfgs.size(); ++i)
            steps.append(createStepData(i, cfgs.at(i), nullptr, nullptr));
    }
    ~Run()
    {
        qDeleteAll(steps);
        qDeleteAll(cfgs);
    }
    void cycle(int c)
    {
        for (BaseStepData *step : steps) {
            if (step->dataMode() == 0)
                continue;
            ICVector raw;
            if (auto *s = qobject_cast<SpectrumStepData *>(step))
                for (int i = 0; i < s->pointsPerScan(); ++i)
                    raw.append(scale * (float(100 * c + i) + 0.5f));
            else
                for (int i = 0; i < qobject_cast<PvstStepData *>(step)->massSeriesCount(); ++i)
                    raw.append(scale * (float(10 * c + i) + 0.25f));
            step->onStepStarted();
            step->onScanStarted(1000 * c + step->stepIndex());
            step->onScanFinished(&raw);
            step->onStepEnded();
        }
    }
    QList<BaseCfg *> cfgs;
    QList<BaseStepData *> steps;
    float scale = 1.0f; // of every value the cycles hold
};

qint32 i32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

qint64 i64(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<qint64>(b.constData() + at);
}

float f32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<float>(b.constData() + at);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A run file of three cycles, single precision.
QByteArray threeCycleFile(const QString &path, bool finish = true, bool single = true,
                          bool pressureOnly = false)
{
    Run run(pressureOnly ? makePressureCfgs() : makeCfgs());
    RunDataFileWriter writer;
    if (!writer.create(path, headerFor(run.cfgs), single))
        return {};
    for (int c = 0; c < 3; ++c) {
        run.cycle(c);
        writer.appendCycle(run.steps);
    }
    if (finish)
        writer.finish(run.steps);
    return readAll(path);
}

// Writes files of older versions as their writers did.
QByteArray olderVersionFile(int version, bool single, bool pressureOnly = false)
{
    Run run(pressureOnly ? makePressureCfgs() : makeCfgs());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(single ? QDataStream::SinglePrecision
                                         : QDataStream::DoublePrecision);
    out.writeRawData(RunDataFile::headerText().constData(), 32);
    out << qint32(version) << qint8(single ? 1 : 0);
    if (version >= 14) {
        out << quint32(100);
        for (int i = 0; i < 100; ++i)
            out << qint64(0);
    } else {
        out << QList<qint32> {1, 2, 3};
    }
    out << RunDataFile::sectionMarker;
    out << QJsonDocument(headerFor(run.cfgs)).toJson(QJsonDocument::Compact);
    out << RunDataFile::sectionMarker;
    for (int c = 0; c < 2; ++c) {
        for (BaseStepData *step : run.steps) {
            if (step->dataMode() == 0)
                continue;
            out << qint64(1000 * c);
            if (auto *s = qobject_cast<SpectrumStepData *>(step)) {
                out << quint32(s->pointsPerScan());
                for (int i = 0; i < s->pointsPerScan(); ++i)
                    out << double(c + i);
            } else {
                for (int i = 0; i < qobject_cast<PvstStepData *>(step)->massSeriesCount(); ++i)
                    out << double(10 * c + i);
            }
            const bool spectrum = isSpectrumMode(step->dataMode());
            if (version <= 10) {
                if (spectrum)
                    out << double(5 + c);
            } else if (version == 11) {
                out << double(5 + c);
            } else if (version <= 16) {
                out << double(5 + c) << 20.0 << 21.0;
                if (version >= 13)
                    out << 1.5 << 4.5 << qint32(3);
            }
        }
    }
    if (version >= 14) {
        // Version 14 has one extra slot after the data start.
        const int shift = version == 14 ? 1 : 0;
        const qint64 start = 32 + 4 + 1 + 804 + 4 + 4
            + QJsonDocument(headerFor(run.cfgs)).toJson(QJsonDocument::Compact).size() + 4;
        auto slot = [&](int i, qint64 v) { qToLittleEndian<qint64>(v, bytes.data() + 41 + 8 * i); };
        slot(1, start);
        slot(3 + shift, bytes.size() - start);
        slot(4 + shift, 2);
    }
    if (version >= 8 && version <= 13) {
        QByteArray trailer(RunDataFile::trailerSize, 0);
        qToLittleEndian<qint32>(RunDataFile::trailerMarker, trailer.data());
        out.writeRawData(trailer.constData(), trailer.size());
    }
    return bytes;
}

// Versions 6 to 9: binary header sections; an analog step 1-3 at 1 point
// per AMU and a pressure-versus-time step of two masses with the RTD flag.
QByteArray binaryHeaderFile(int version, qint32 stopMass = 3,
                            const QString &deviceName = QStringLiteral("7"),
                            const QByteArray &sensitivity = QByteArray("0.0002"))
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out.writeRawData(RunDataFile::headerText().constData(), 32);
    out << qint32(version) << qint8(0) << QList<qint32> {};
    const qint32 marker = RunDataFile::sectionMarker;
    out << marker << QStringLiteral("rga") << QStringLiteral("200") << deviceName;
    out << marker << qint32(0) << qint32(2) << QStringLiteral("Minute") << qint32(6);
    if (version >= 7)
        out << qint32(99);
    out << marker << quint32(1) << QByteArray("sp") << sensitivity;
    out << marker << qint32(3);
    // Analog: start, stop, points, noise floor, detector, averaging,
    // function, depth, an int and a flag.
    out << qint32(1) << false << qint32(0);
    out << qint32(1) << stopMass << qint32(1) << qint32(2) << qint32(0) << false << qint32(0)
        << qint32(3) << qint32(0) << false;
    // An entry of mode 5 carries nothing more and is dropped.
    out << qint32(5) << false << qint32(0);
    out << qint32(3) << false << qint32(0);
    out << qint32(2) << false << true; // two masses, RTD included
    for (int m : {18, 28}) {
        out << QStringLiteral("gas") << qint32(m) << 1.5 << qint32(2) << qint32(0)
            << QList<double> {};
        if (version >= 9)
            out << false;
    }
    out << qint32(0);
    for (int c = 0; c < 2; ++c) {
        out << qint64(1000 * c) << quint32(3) << double(c) << double(c + 1) << double(c + 2);
        out << double(5 + c); // total pressure after the spectrum
        out << qint64(1000 * c + 1) << double(10 * c) << double(10 * c + 1);
        out << double(30 + c); // the RTD reading
    }
    if (version >= 8) {
        QByteArray trailer(RunDataFile::trailerSize, 0);
        qToLittleEndian<qint32>(RunDataFile::trailerMarker, trailer.data());
        out.writeRawData(trailer.constData(), trailer.size());
    }
    return bytes;
}

// A text of the given length in the character that takes the most bytes
// in compact JSON ("\u0001").
QString widestText(qsizetype length)
{
    return QString(length, QChar(1));
}

// Texts without a limit of their own (time stamps, unit words) are shorter
// than this.
constexpr int shortTextLength = 32;

// The value in its longest compact JSON form: every number as long as the
// longest double, every flag false, every text at least shortTextLength
// widest characters. Longer texts keep theirs.
QJsonValue widest(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = widest(*it);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = widest(*it);
        return array;
    }
    if (value.isString()) {
        const QString text = value.toString();
        return text.size() < shortTextLength ? widestText(shortTextLength) : text;
    }
    if (value.isBool())
        return false;
    return -std::numeric_limits<double>::max();
}

qint64 widestSize(const QJsonObject &object)
{
    return QJsonDocument(widest(object).toObject()).toJson(QJsonDocument::Compact).size();
}

// The largest step object: each kind with its texts at their limits.
qint64 largestStepSize()
{
    QJsonObject range, multi, control;
    MassRangeCfg rangeStep(ScanMode_Analog, nullptr);
    rangeStep.setBgDataPath(widestText(StepLimits::maxPathLength));
    rangeStep.toJson(range);
    MultiMassCfg multiStep(ScanMode_LeakTest, nullptr);
    multiStep.setBgDataPath(widestText(StepLimits::maxPathLength));
    for (int mass = StepLimits::lowestMass; mass <= StepLimits::highestMass; ++mass) {
        auto *gas = new SingleMassCfg;
        gas->setMass(mass);
        gas->setName(widestText(StepLimits::maxNameLength));
        multiStep.addGas(gas);
    }
    multiStep.toJson(multi);
    ControlCfg controlStep;
    controlStep.setScript(widestText(StepLimits::maxScriptLength));
    controlStep.toJson(control);
    return std::max({widestSize(range), widestSize(multi), widestSize(control)});
}

// An instrument that answers every command of the RGA tables with the
// longest text a header holds.
std::unique_ptr<RgaParams> widestParams()
{
    auto params = std::make_unique<RgaZ20Params>();
    const QByteArray reply = widestText(HeaderLimits::maxInstrumentTextLength).toUtf8();
    for (bool cis : {false, true}) {
        for (const CommandTable *table :
             {&RgaV00::commandTableFor(cis), &RgaZ20::commandTableFor(cis)}) {
            for (auto it = table->cbegin(); it != table->cend(); ++it)
                params->insertValue(it.key(), reply);
        }
    }
    return params;
}

// The largest header without its steps: that instrument, its name and
// model at their limit, analog-input maps whose names and units reach
// their editors' limit, a schedule of every setting and all auxiliary
// query options.
qint64 largestRestSize()
{
    const std::unique_ptr<RgaParams> params = widestParams();
    Schedule schedule;
    schedule.setMode(ScheduleMode_HardwareTriggered);
    schedule.setScanStartTime(QDateTime::currentDateTime());
    AnalogInMap map(SW::Analog_I);
    map.measName = widestText(HeaderLimits::maxMapTextLength);
    map.unit = map.measName;
    RunFileHeader::Source rest;
    rest.connection.deviceName = widestText(HeaderLimits::maxInstrumentTextLength);
    rest.connection.model = rest.connection.deviceName;
    rest.schedule = &schedule;
    rest.rgaParams = params.get();
    for (int id = 1000; id <= 1500; id += 100)
        rest.ssQueryOpts.insert(id, 1);
    rest.iinMap = &map;
    rest.vinMap = &map;
    // The step list is empty: each step adds itself and a comma.
    return widestSize(RunFileHeader::toJson(rest));
}

// A failed open names a code the user is shown a text for.
bool hasText(int code)
{
    return code >= 200 && code <= 210 && !errorText(code).startsWith(QLatin1String("Unknown"));
}

// A run file opened to be read record by record, into steps of its own.
struct RecordByRecord
{
    RunFileHeader header;
    RunRecordReader records;
    QList<BaseStepData *> steps;

    RecordByRecord() = default;
    RecordByRecord(const RecordByRecord &) = delete;
    RecordByRecord &operator=(const RecordByRecord &) = delete;
    ~RecordByRecord() { qDeleteAll(steps); }

    int open(const QString &path)
    {
        if (const int result = records.open(path, header, 0))
            return result;
        for (qsizetype i = 0; i < header.cfgs.size(); ++i)
            steps.append(createStepData(int(i), header.cfgs.at(i), nullptr, nullptr));
        return records.locateRecords(header, steps);
    }
};

// The steps of a run whose file spans several of the reader's chunks: an
// analog step of 1-320 AMU at 25 points per AMU (8,000 bytes a scan in
// single precision), or a pressure-versus-time step of 20 masses.
QList<BaseCfg *> largeCfgs(bool analog)
{
    if (analog) {
        auto *range = new MassRangeCfg(1, nullptr);
        range->setStartMass(1);
        range->setStopMass(320);
        range->setPointsPerAmu(25);
        return {range};
    }
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int m = 1; m <= 20; ++m) {
        auto *gas = new SingleMassCfg;
        gas->setMass(2 * m);
        pvst->addGas(gas);
    }
    return {pvst};
}

// Writes cycles of the run; cut: the program ended while the last record
// was half written, before the index was completed.
void writeRun(const QString &path, Run &run, int cycles, bool single, bool cut = false)
{
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(run.cfgs), single));
    for (int c = 0; c < cycles; ++c) {
        run.cycle(c);
        QVERIFY(writer.appendCycle(run.steps));
    }
    if (!cut) {
        QVERIFY(writer.finish(run.steps));
        return;
    }
    const qint64 size = QFileInfo(path).size();
    QVERIFY(QFile::resize(path, size - writer.index().firstRecordSize / 2));
}

} // namespace

// The run data file: byte layout, round trips, files cut off by a killed
// run and damaged files.
class TestRunDataFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshFileLayout();
    void threeCycleLayout();
    void roundTrip_data();
    void roundTrip();
    void headerRoundTrip_data();
    void headerRoundTrip();
    void headerLengthLimit();
    void largestLegalHeaderIsRead();
    void olderVersions_data();
    void olderVersions();
    void binaryHeaderVersions_data();
    void binaryHeaderVersions();
    void backgroundInTheStepsUnit();
    void unitChangeOnRead();
    void incompleteCycleIsNotWritten();
    void killedRunCutAtEveryOffset();
    void killedWriterProcess();
    void fullDiskWriterProcess();
    void cyclesTheFileLacksAreSavedAsWritten_data();
    void cyclesTheFileLacksAreSavedAsWritten();
    void longRunIsSavedInBlocks();
    void cutAtEveryOffset();
    void corruptedFields_data();
    void corruptedFields();
    void recordCountSlot_data();
    void recordCountSlot();
    void stepLimits_data();
    void stepLimits();
    void seededMutations();
    void headerOnlyFile();
    void recordsOneByOne_data();
    void recordsOneByOne();
    void recordReaderOnCutFiles();
    void pressureRecordsAsOneByOne_data();
    void pressureRecordsAsOneByOne();
    void largeFilesReadInChunks_data();
    void largeFilesReadInChunks();
    void largeFileNotHeldWhileRead();
    void runBeyondMemory_data();
    void runBeyondMemory();
    void savedRecordsAreTheOnesWritten_data();
    void savedRecordsAreTheOnesWritten();
    void fileIsAsWrittenOnlyAsWritten_data();
    void fileIsAsWrittenOnlyAsWritten();
    void fileAsLeftAndItsCopy_data();
    void fileAsLeftAndItsCopy();
    void savedOverItsOwnFileOnlyWhereItDiffers_data();
    void savedOverItsOwnFileOnlyWhereItDiffers();

private:
    QTemporaryDir m_dir;
};

void TestRunDataFile::freshFileLayout()
{
    Run run;
    const QString path = m_dir.filePath("fresh.rgadata");
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(run.cfgs), true));
    const QByteArray b = readAll(path);
    const QByteArray json = QJsonDocument(headerFor(run.cfgs)).toJson(QJsonDocument::Compact);
    const qint64 n = json.size();
    QCOMPARE(b.size(), 853 + n);
    QCOMPARE(b.left(19), QByteArray("KVB_RGA_DATA_FILE\r\n"));
    QCOMPARE(b.at(19), '\0');
    QCOMPARE(b.mid(20, 12), QByteArray(12, ' '));
    QCOMPARE(i32(b, 32), 18);
    QCOMPARE(int(b.at(36)), 1);
    QCOMPARE(quint32(i32(b, 37)), 100u);
    for (int s = 0; s < 100; ++s)
        QCOMPARE(i64(b, 41 + 8 * s), 0); // zero index until the run ends
    QCOMPARE(i32(b, 841), 0x12345678);
    QCOMPARE(i32(b, 845), qint32(n));
    QCOMPARE(b.mid(849, n), json);
    QCOMPARE(i32(b, 849 + n), 0x12345678);
    writer.finish(run.steps);
}

void TestRunDataFile::threeCycleLayout()
{
    const QString path = m_dir.filePath("three.rgadata");
    const QByteArray b = threeCycleFile(path);
    Run run;
    const qint64 n = QJsonDocument(headerFor(run.cfgs)).toJson(QJsonDocument::Compact).size();
    // Head 5 floats + qint32; analog 8+4+5*4, histogram 8+4+4*4,
    // pressure vs time 8+2*4, leak test 8+4.
    const QList<qint64> parts {32, 28, 16, 12};
    const qint64 record = 24 + 32 + 28 + 16 + 12;
    const qint64 start = 853 + n;
    QCOMPARE(b.size(), start + 3 * record);
    QCOMPARE(i64(b, 41 + 0 * 8), 845);
    QCOMPARE(i64(b, 41 + 1 * 8), start);
    QCOMPARE(i64(b, 41 + 2 * 8), 4 + n);
    QCOMPARE(i64(b, 41 + 3 * 8), 3 * record);
    QCOMPARE(i64(b, 41 + 4 * 8), 3);
    QCOMPARE(i64(b, 41 + 5 * 8), record);
    QCOMPARE(i64(b, 41 + 6 * 8), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(i64(b, 41 + (7 + i) * 8), parts.at(i));
    QCOMPARE(i64(b, 41 + 11 * 8), 0);
    // Third record: head from the analog step (no device: missing values),
    // then the analog step's time 2000 and its 5 values.
    const qint64 r = start + 2 * record;
    QCOMPARE(f32(b, r), 0.0f);
    QCOMPARE(f32(b, r + 4), -1000.0f);
    QCOMPARE(i32(b, r + 20), -1);
    QCOMPARE(i64(b, r + 24), 2000);
    QCOMPARE(i32(b, r + 32), 5);
    QCOMPARE(f32(b, r + 36), 200.5f);
    // Pressure-versus-time part: time of step 2's scan start, two masses.
    QCOMPARE(i64(b, r + 24 + 32 + 28), 2002);
    QCOMPARE(f32(b, r + 24 + 32 + 28 + 12), 21.25f);
}

void TestRunDataFile::roundTrip_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("single") << true;
    QTest::newRow("double") << false;
}

void TestRunDataFile::roundTrip()
{
    QFETCH(bool, single);
    const QString path = m_dir.filePath(single ? "rt1.rgadata" : "rt2.rgadata");
    threeCycleFile(path, true, single);
    Run written;
    for (int c = 0; c < 3; ++c)
        written.cycle(c);
    OpenedRun opened;
    QCOMPARE(openRunFile(path, 0, opened), 0);
    QCOMPARE(opened.recordCount, 3);
    QCOMPARE(opened.header.ssQueryOpts, (QMap<int, int> {{1000, 1}, {1200, 1}}));
    QVERIFY(opened.header.iinMap && opened.header.iinMap->enabled);
    QCOMPARE(opened.header.iinMap->unit, QStringLiteral("sccm"));
    QCOMPARE(opened.header.iinMap->inputMax, 24.0); // absent: the input's default
    QVERIFY(opened.header.vinMap && !opened.header.vinMap->enabled);
    QCOMPARE(opened.steps.size(), 5);
    for (int i = 0; i < 5; ++i) {
        BaseStepData *a = written.steps.at(i);
        BaseStepData *b = opened.steps.at(i);
        QCOMPARE(b->metaObject(), a->metaObject());
        QCOMPARE(b->cycleCount(), a->cycleCount());
        if (auto *s = qobject_cast<SpectrumStepData *>(a)) {
            auto *t = qobject_cast<SpectrumStepData *>(b);
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(t->scanAt(c)->time, s->scanAt(c)->time);
                QCOMPARE(t->scanAt(c)->values, s->scanAt(c)->values);
            }
            QCOMPARE(*t->times(), *s->times());
            QCOMPARE(t->integerMassValues(), [&] {
                QList<double> v;
                s->integerMassValues(s->lastScan()->values, v);
                return v;
            }());
        } else if (auto *p = qobject_cast<PvstStepData *>(a)) {
            auto *q = qobject_cast<PvstStepData *>(b);
            QCOMPARE(q->scanStartTimes(), p->scanStartTimes());
            for (int m = 0; m < p->massSeriesCount(); ++m)
                QCOMPARE(q->massSeries(m)->values, p->massSeries(m)->values);
        }
        if (b->dataMode() != 0) {
            QCOMPARE(b->totalPressures().size(), 3);
            QCOMPARE(b->gpioInput(-1), -1.0);
        }
    }
}

void TestRunDataFile::headerRoundTrip_data()
{
    QTest::addColumn<int>("rtti");
    QTest::newRow("series Z20 instrument") << RgaZ20Params::Rtti;
    QTest::newRow("series V00 instrument") << RgaV00Params::Rtti;
}

// A header holding a value of its own in every field is written, read back
// from the file and equal.
void TestRunDataFile::headerRoundTrip()
{
    QFETCH(int, rtti);
    RunFileHeader written;
    written.connection.deviceName = QStringLiteral("rga-7");
    written.connection.model = QStringLiteral("MSQ200");
    written.connection.serialNumber = 12345;
    written.schedule->setMode(ScheduleMode_HardwareTriggered);
    if (rtti == RgaZ20Params::Rtti)
        written.rgaParams = std::make_unique<RgaZ20Params>();
    else
        written.rgaParams = std::make_unique<RgaV00Params>();
    written.rgaParams->insertValue("id", "KVBMSQ200VER0.00SN12345");
    written.cfgs = makeCfgs();
    written.dataUnit = 3;
    written.pressureReduction = true;
    written.pressureReductionFactor = 2.5;
    written.ssQueryOpts = {{1000, 1}, {1300, 0}};
    written.iinMap = std::make_unique<AnalogInMap>(SW::Analog_I);
    written.iinMap->enabled = true;
    written.iinMap->measName = QStringLiteral("Flow");
    written.iinMap->unit = QStringLiteral("sccm");
    written.vinMap = std::make_unique<AnalogInMap>(SW::Analog_V);
    written.vinMap->measName = QStringLiteral("Level");

    const QString path = m_dir.filePath("header.rgadata");
    QVERIFY(RunDataFileWriter::writeHeaderOnly(path, written.toJson()));
    RunDataFileReader reader;
    QCOMPARE(reader.open(path), 0);
    RunFileHeader read;
    QCOMPARE(reader.readHeader(read, 0), 0);
    QCOMPARE(read.toJson(), written.toJson());
    QVERIFY(read.connection == written.connection);
    QCOMPARE(read.schedule->mode(), int(ScheduleMode_HardwareTriggered));
    QCOMPARE(read.rgaParams->rtti(), rtti);
    QCOMPARE(read.rgaParams->id(), QStringLiteral("KVBMSQ200VER0.00SN12345"));
    QCOMPARE(read.cfgs.size(), written.cfgs.size());
    QCOMPARE(read.dataUnit, 3);
    QVERIFY(read.pressureReduction);
    QCOMPARE(read.pressureReductionFactor, 2.5);
    QCOMPARE(read.ssQueryOpts, written.ssQueryOpts);
    QCOMPARE(read.iinMap->measName, QStringLiteral("Flow"));
    QCOMPARE(read.vinMap->type, int(SW::Analog_V));
}

// The run file's header length limit is the largest header the program
// writes, worked out from the limits of everything in it.
void TestRunDataFile::headerLengthLimit()
{
    const qint64 largest = largestRestSize() + RunDataFile::maxSteps * (largestStepSize() + 1);
    QCOMPARE(HeaderLimits::maxJsonHeaderLength, largest);
}

// The largest header the program writes (the most steps a run file holds,
// each a leak test of every mass with its texts at their limits in
// characters that take the most bytes, an instrument answering every
// command with the longest text and analog-input maps with the longest
// names) stays within the length refused unparsed, and close to it, and is
// read.
void TestRunDataFile::largestLegalHeaderIsRead()
{
    const int steps = RunDataFile::maxSteps;
    RunFileHeader largest;
    for (int i = 0; i < steps; ++i) {
        auto *leak = new MultiMassCfg(4, nullptr);
        leak->setBgDataPath(widestText(StepLimits::maxPathLength));
        for (int mass = StepLimits::lowestMass; mass <= StepLimits::highestMass; ++mass) {
            auto *gas = new SingleMassCfg;
            gas->setMass(mass);
            gas->setName(widestText(StepLimits::maxNameLength));
            leak->addGas(gas);
        }
        largest.cfgs.append(leak);
    }
    largest.connection.deviceName = widestText(HeaderLimits::maxInstrumentTextLength);
    largest.connection.model = largest.connection.deviceName;
    largest.rgaParams = widestParams();
    for (auto *map : {&largest.iinMap, &largest.vinMap}) {
        *map = std::make_unique<AnalogInMap>(SW::Analog_I);
        (*map)->measName = widestText(HeaderLimits::maxMapTextLength);
        (*map)->unit = (*map)->measName;
    }
    const QJsonObject json = largest.toJson();
    const qint64 length = QJsonDocument(json).toJson(QJsonDocument::Compact).size();
    QVERIFY2(length <= HeaderLimits::maxJsonHeaderLength, qPrintable(QString::number(length)));
    QVERIFY2(length > HeaderLimits::maxJsonHeaderLength * 3 / 4,
             qPrintable(QString::number(HeaderLimits::maxJsonHeaderLength)));

    const QString path = m_dir.filePath("largest.rgadata");
    QVERIFY(RunDataFileWriter::writeHeaderOnly(path, json));
    RunDataFileReader reader;
    QCOMPARE(reader.open(path), 0);
    RunFileHeader read;
    QCOMPARE(reader.readHeader(read, 0), 0);
    QCOMPARE(read.cfgs.size(), steps);
    QCOMPARE(read.connection.deviceName, largest.connection.deviceName);
    QCOMPARE(read.rgaParams->id(), largest.rgaParams->id());
}

void TestRunDataFile::olderVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("single");
    QTest::addColumn<double>("pvstTotalPressure");
    QTest::addColumn<double>("gpio");
    // Up to 10 the pressure-versus-time step keeps the spectrum step's
    // total pressure of the same record.
    for (int v = 10; v <= 17; ++v) {
        const double tp = v == 17 ? 0.0 : 6.0;
        const double gpio = v >= 13 && v <= 16 ? 3.0 : -1.0;
        QTest::addRow("v%d single", v) << v << true << tp << gpio;
        QTest::addRow("v%d double", v) << v << false << tp << gpio;
    }
}

void TestRunDataFile::olderVersions()
{
    QFETCH(int, version);
    QFETCH(bool, single);
    QFETCH(double, pvstTotalPressure);
    QFETCH(double, gpio);
    OpenedRun run;
    QCOMPARE(openRunBytes(olderVersionFile(version, single), 0, run), 0);
    QCOMPARE(run.header.version, version);
    QCOMPARE(run.recordCount, 2);
    auto *analog = qobject_cast<SpectrumStepData *>(run.steps.at(0));
    QCOMPARE(analog->scanAt(1)->values, QList<double>({1, 2, 3, 4, 5}));
    auto *pvst = qobject_cast<PvstStepData *>(run.steps.at(2));
    QCOMPARE(pvst->massSeries(1)->values, QList<double>({1, 11}));
    QCOMPARE(pvst->totalPressure(-1), pvstTotalPressure);
    QCOMPARE(pvst->gpioInput(-1), gpio);
}

void TestRunDataFile::binaryHeaderVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<qint32>("stopMass");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QByteArray>("sensitivity");
    QTest::addColumn<int>("expected");
    // A pattern of what the refusal names.
    QTest::addColumn<QString>("problem");
    const QString name("7");
    const QByteArray sensitivity("0.0002");
    const int longest = HeaderLimits::maxInstrumentTextLength;
    for (int v = 6; v <= 9; ++v) {
        QTest::addRow("v%d", v) << v << qint32(3) << name << sensitivity << 0 << "";
        // Refused before the step data are sized.
        QTest::addRow("v%d stopMass 2147483647", v)
            << v << qint32(2147483647) << name << sensitivity << 205
            << "^step entry 1 at offset \\d+: stopMass 2147483647 is outside 1 to 320$";
        QTest::addRow("v%d device name of the longest reply", v)
            << v << qint32(3) << QString(longest, QLatin1Char('N')) << sensitivity << 0 << "";
        QTest::addRow("v%d device name longer than a reply", v)
            << v << qint32(3) << QString(longest + 1, QLatin1Char('N')) << sensitivity << 205
            << QStringLiteral("connection.deviceName holds %1 characters, more than %2")
                   .arg(longest + 1)
                   .arg(longest);
        QTest::addRow("v%d parameter longer than a reply", v)
            << v << qint32(3) << name << QByteArray(longest + 1, '5') << 205
            << QStringLiteral("rgaParams.sp holds %1 characters, more than %2")
                   .arg(longest + 1)
                   .arg(longest);
    }
}

void TestRunDataFile::binaryHeaderVersions()
{
    QFETCH(int, version);
    QFETCH(qint32, stopMass);
    QFETCH(QString, deviceName);
    QFETCH(QByteArray, sensitivity);
    QFETCH(int, expected);
    QFETCH(QString, problem);
    OpenedRun run;
    QCOMPARE(openRunBytes(binaryHeaderFile(version, stopMass, deviceName, sensitivity), 0, run),
             expected);
    if (expected != 0) {
        QVERIFY2(QRegularExpression(problem).match(run.problem).hasMatch(),
                 qPrintable(run.problem));
        QVERIFY(run.steps.isEmpty());
        return;
    }
    QCOMPARE(run.header.cfgs.size(), 2);
    // The connection's three texts: address, user and device name.
    QCOMPARE(run.header.connection.target, QStringLiteral("rga"));
    QCOMPARE(run.header.connection.deviceName, deviceName);
    QCOMPARE(run.header.rgaParams->ppSensitivity(), 0.0002);
    QCOMPARE(run.recordCount, 2);
    auto *analog = qobject_cast<SpectrumStepData *>(run.steps.at(0));
    QCOMPARE(analog->scanAt(1)->values, QList<double>({1, 2, 3}));
    QCOMPARE(analog->totalPressure(-1), 6.0);
    auto *pvst = qobject_cast<PvstStepData *>(run.steps.at(1));
    QVERIFY(pvst->rtdIncluded());
    QCOMPARE(pvst->massSeries(1)->values, QList<double>({1, 11}));
    QCOMPARE(pvst->rtdTemperature(-1), 31.0);
    // The pressure-versus-time step keeps the spectrum's total pressure.
    QCOMPARE(pvst->totalPressure(-1), 6.0);
}

void TestRunDataFile::backgroundInTheStepsUnit()
{
    // A one-step reference in Torr subtracted from scans in mbar.
    auto *ref = new MultiMassCfg(3, nullptr);
    for (int m : {18, 28}) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        ref->addGas(gas);
    }
    QList<BaseCfg *> refCfgs {ref};
    PvstStepData refStep(0, ref, nullptr);
    const QString path = m_dir.filePath("background.rgadata");
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(refCfgs, 0), false));
    for (float v : {1.0f, 2.0f}) {
        refStep.onScanStarted(0);
        const ICVector raw {v, 2 * v};
        refStep.onScanFinished(&raw);
        QVERIFY(writer.appendCycle({&refStep}));
    }
    writer.finish({&refStep});

    MultiMassCfg cfg(3, nullptr);
    cfg.setBgModeEnabled(true);
    for (int m : {18, 28}) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        cfg.addGas(gas);
    }
    // The run start accepts it for an equivalent step only.
    FileManager::setDataFileVersion(7);
    QVERIFY(RunDataFileReader::verifyBackgroundFile(path, &cfg));
    MultiMassCfg other(3, nullptr);
    other.addGas(new SingleMassCfg);
    QVERIFY(!RunDataFileReader::verifyBackgroundFile(path, &other));

    PvstStepData step(0, &cfg, nullptr);
    step.setDataUnit(3);
    step.loadBackground(path);
    QCOMPARE(FileManager::dataFileVersion(), 7);
    QCOMPARE(step.backgroundSeries().size(), 2);
    // The last record, converted from Torr to mbar.
    QVERIFY(qAbs(step.backgroundSeries().at(1)->values.first() - 4.0 * 1.333223684) < 1e-9);
    step.onScanStarted(0);
    const ICVector raw {10.0f, 10.0f};
    step.onScanFinished(&raw);
    QVERIFY(qAbs(step.massSeries(0)->values.first() - (10.0 - 2.0 * 1.333223684)) < 1e-9);

    // A missing file, or one of several steps, leaves the step without.
    const QString several = m_dir.filePath("several.rgadata");
    threeCycleFile(several);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Failed to read configuration from file"));
    QVERIFY(!RunDataFileReader::verifyBackgroundFile(several, &cfg));
    for (const QString &bad : {m_dir.filePath("missing.rgadata"), several}) {
        QTest::ignoreMessage(QtWarningMsg, "Failed to read background data. It's now disregarded.");
        step.loadBackground(bad);
        QVERIFY(step.backgroundSeries().isEmpty());
    }
    qDeleteAll(refCfgs);
}

void TestRunDataFile::unitChangeOnRead()
{
    // Stored in Torr, read in mbar.
    const QString path = m_dir.filePath("unit.rgadata");
    threeCycleFile(path);
    OpenedRun run;
    QCOMPARE(openRunFile(path, 3, run), 0);
    auto *pvst = qobject_cast<PvstStepData *>(run.steps.at(2));
    QVERIFY(qAbs(pvst->massSeries(0)->values.first() - 0.25 * 1.333223684) < 1e-6);
}

void TestRunDataFile::incompleteCycleIsNotWritten()
{
    Run run;
    const QString path = m_dir.filePath("incomplete.rgadata");
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(run.cfgs), true));
    run.cycle(0);
    QVERIFY(writer.appendCycle(run.steps));
    // The analog step's scan is aborted after two points.
    auto *analog = qobject_cast<SpectrumStepData *>(run.steps.first());
    analog->onScanStarted(5000);
    const ICVector part {1.0f, 2.0f};
    analog->onScanAborted(&part);
    analog->onStepEnded();
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("no complete latest scan"));
    QVERIFY(!writer.appendCycle(run.steps));
    writer.finish(run.steps);
    OpenedRun opened;
    QCOMPARE(openRunFile(path, 0, opened), 0);
    QCOMPARE(opened.recordCount, 1);
}

void TestRunDataFile::killedRunCutAtEveryOffset()
{
    // An unfinished run: zero index, three whole records on disk.
    const QByteArray whole = threeCycleFile(m_dir.filePath("unfinished.rgadata"), false);
    const qint64 record = 24 + 32 + 28 + 16 + 12;
    const qint64 start = whole.size() - 3 * record;
    for (qint64 cut = whole.size() - record; cut <= whole.size(); ++cut) {
        OpenedRun run;
        QCOMPARE(openRunBytes(whole.left(cut), 0, run), 0);
        QCOMPARE(run.recordCount, int((cut - start) / record));
        QCOMPARE(run.steps.at(2)->cycleCount(), run.recordCount);
    }
}

void TestRunDataFile::killedWriterProcess()
{
#ifdef Q_OS_UNIX
    const QString path = m_dir.filePath("killed.rgadata");
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(), {"--write-run", path});
    QVERIFY(helper.waitForStarted(30000));
    // Wait until at least two records are on disk, then kill.
    Run shape;
    const qint64 headerSize
        = 853 + QJsonDocument(headerFor(shape.cfgs)).toJson(QJsonDocument::Compact).size();
    const qint64 record = 24 + 32 + 28 + 16 + 12;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= headerSize + 2 * record, 30000);
    ::kill(helper.processId(), SIGKILL);
    QVERIFY(helper.waitForFinished(30000));
    const QByteArray bytes = readAll(path);
    OpenedRun run;
    QCOMPARE(openRunBytes(bytes, 0, run), 0);
    QVERIFY(run.recordCount >= 2);
    // Every record read is whole: the last analog scan is complete.
    auto *analog = qobject_cast<SpectrumStepData *>(run.steps.first());
    QCOMPARE(analog->lastScan()->values.size(), 5);
#else
    QSKIP("needs SIGKILL");
#endif
}

void TestRunDataFile::fullDiskWriterProcess()
{
#ifdef Q_OS_UNIX
    // A writer that may not grow its file past five and a half records:
    // the sixth write fails part way, as on a full disk.
    Run shape;
    const qint64 headerSize
        = 853 + QJsonDocument(headerFor(shape.cfgs)).toJson(QJsonDocument::Compact).size();
    const qint64 record = 24 + 32 + 28 + 16 + 12;
    const qint64 limit = headerSize + 5 * record + record / 2;
    const QString path = m_dir.filePath("full.rgadata");
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--write-run-limited", path, QString::number(limit)});
    QVERIFY(helper.waitForFinished(60000));
    const QByteArray report = helper.readAllStandardOutput().trimmed();
    QCOMPARE(helper.exitCode(), 0);
    // Five records written; the failure is reported and sticks; finishing
    // leaves the zero index in place; the half of the sixth record that
    // reached the file is cut off again.
    QCOMPARE(report, QByteArray("records 5 failed 1 later 0 finished 0"));
    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes.size(), headerSize + 5 * record);
    for (int s = 0; s < 100; ++s)
        QCOMPARE(i64(bytes, 41 + 8 * s), 0);
    OpenedRun run;
    QCOMPARE(openRunBytes(bytes, 0, run), 0);
    QCOMPARE(run.recordCount, 5);
    auto *analog = qobject_cast<SpectrumStepData *>(run.steps.first());
    QCOMPARE(analog->lastScan()->values, QList<double>({400.5, 401.5, 402.5, 403.5, 404.5}));
#else
    QSKIP("needs RLIMIT_FSIZE");
#endif
}

// A run whose file stopped taking cycles (a full disk, here a file size
// limit) or was never made: the writer holds the cycles the file could not
// take, and the run saved whole is byte for byte the file an unbroken run
// writes, also once the steps they were measured in are gone (edited,
// rebuilt or replaced).
void TestRunDataFile::cyclesTheFileLacksAreSavedAsWritten_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("written"); // records the file took; -1: no file made
    QTest::newRow("2 of 6 written") << true << 2;
    QTest::newRow("2 of 6 written, double precision") << false << 2;
    QTest::newRow("none written") << true << 0;
    QTest::newRow("no file made") << true << -1;
}

void TestRunDataFile::cyclesTheFileLacksAreSavedAsWritten()
{
    QFETCH(bool, single);
    QFETCH(int, written);
    const int cycles = 6;
    Run unbroken;
    const QString wholePath = m_dir.filePath("unbroken.rgadata");
    writeRun(wholePath, unbroken, cycles, single);

    Run run;
    RunDataFileWriter writer;
    const QString path = m_dir.filePath(written < 0 ? "missing/broken.rgadata" : "broken.rgadata");
    QCOMPARE(writer.create(path, headerFor(run.cfgs), single), written >= 0);
    for (int c = 0; c < cycles; ++c) {
        run.cycle(c);
        if (c < written) {
            QVERIFY(writer.appendCycle(run.steps));
            continue;
        }
        if (written >= 0 && !writer.hasFailed()) {
            FileSizeLimit limit(QFileInfo(path).size() + 1);
            if (!limit.isActive())
                QSKIP("no file size limit on this system");
            QVERIFY(!writer.appendCycle(run.steps));
            QVERIFY(writer.hasFailed());
        } else {
            QVERIFY(!writer.appendCycle(run.steps));
        }
    }
    QCOMPARE(writer.recordCount(), qMax(written, 0));
    QCOMPARE(writer.heldRecordCount(), cycles - qMax(written, 0));
    writer.finish(run.steps);
    const QString saved = m_dir.filePath("saved.rgadata");
    QString error;
    QVERIFY2(writer.saveWhole(saved, &error), qPrintable(error));
    QCOMPARE(readAll(saved), readAll(wholePath));

    qDeleteAll(std::exchange(run.steps, {}));
    QVERIFY(QFile::remove(saved));
    QVERIFY2(writer.saveWhole(saved, &error), qPrintable(error));
    QCOMPARE(readAll(saved), readAll(wholePath));
}

namespace {

// The write calls this process has made (Linux), or -1.
qint64 writeCalls()
{
    return ioCount(QStringLiteral("/proc/self/io"), "syscw:");
}

} // namespace

// A long run whose file stopped taking cycles, saved whole: the held
// records go to disk a block at a time, not a write per record, and the
// file is byte for byte the one the unbroken run wrote record by record. A
// write that fails anywhere (a full disk: a file size limit) fails the save
// with the system's reason and leaves the old file at the target as it was.
void TestRunDataFile::longRunIsSavedInBlocks()
{
    const int cycles = 30000; // a few megabytes of records
    const int written = 1000;
    Run run;
    RunDataFileWriter unbroken;
    RunDataFileWriter broken;
    const QString wholePath = m_dir.filePath("long-unbroken.rgadata");
    const QString path = m_dir.filePath("long-broken.rgadata");
    QVERIFY(unbroken.create(wholePath, headerFor(run.cfgs), true));
    QVERIFY(broken.create(path, headerFor(run.cfgs), true));
    for (int c = 0; c < cycles; ++c) {
        run.cycle(c);
        QVERIFY(unbroken.appendCycle(run.steps));
        if (c < written) {
            QVERIFY(broken.appendCycle(run.steps));
            continue;
        }
        if (!broken.hasFailed()) {
            FileSizeLimit limit(QFileInfo(path).size() + 1);
            if (!limit.isActive())
                QSKIP("no file size limit on this system");
            QVERIFY(!broken.appendCycle(run.steps));
            QVERIFY(broken.hasFailed());
        } else {
            QVERIFY(!broken.appendCycle(run.steps));
        }
    }
    QVERIFY(unbroken.finish(run.steps));
    broken.finish(run.steps);
    const QByteArray whole = readAll(wholePath);
    const qint64 fileHolds = QFileInfo(path).size();

    // The disk takes this many bytes of the saved file.
    const std::pair<const char *, qint64> rooms[] = {
        {"full in the records the file holds", fileHolds / 2},
        {"full in the first block from memory", fileHolds + 1000},
        {"full halfway", whole.size() / 2},
        {"one byte short", whole.size() - 1},
        {"room for all", whole.size()},
    };
    const QString saved = m_dir.filePath("long-saved.rgadata");
    const QByteArray old("the file that was here before\n");
    for (const auto &[name, room] : rooms) {
        QFile previous(saved);
        QVERIFY(previous.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(previous.write(old), qint64(old.size()));
        previous.close();
        QString error;
        bool ok = false;
        const qint64 writesBefore = writeCalls();
        {
            FileSizeLimit limit(room);
            ok = broken.saveWhole(saved, &error);
        }
        const qint64 writes = writeCalls() - writesBefore;
        const bool fits = room >= whole.size();
        QVERIFY2(ok == fits, name);
        QVERIFY2(QDir(m_dir.path()).entryList({"long-saved*"}, QDir::Files | QDir::Hidden)
                     == QStringList {"long-saved.rgadata"},
                 name);
        if (!fits) {
            QVERIFY2(error.contains(qt_error_string(EFBIG)), qPrintable(error));
            QVERIFY2(readAll(saved) == old, name);
            continue;
        }
        QVERIFY2(readAll(saved) == whole, name);
        // A megabyte a write, give or take: the copied records, the blocks
        // and the index.
        if (writesBefore >= 0)
            QVERIFY2(writes <= 8 + whole.size() / (512 * 1024),
                     qPrintable(QString::number(writes)));
    }
}

void TestRunDataFile::cutAtEveryOffset()
{
    const QByteArray whole = threeCycleFile(m_dir.filePath("cut.rgadata"));
    for (qint64 cut = 0; cut < whole.size(); ++cut) {
        OpenedRun run;
        const int result = openRunBytes(whole.left(cut), 0, run);
        QVERIFY2(result == 0 || hasText(result), qPrintable(QString::number(cut)));
    }
}

// The written steps with keys of one step replaced.
QJsonArray stepsWith(int step, const QJsonObject &keys)
{
    Run run;
    QJsonArray cfgs = writeStepList(run.cfgs);
    QJsonObject edited = cfgs.at(step).toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it)
        edited.insert(it.key(), it.value());
    cfgs.replace(step, edited);
    return cfgs;
}

// The header key "cfgs" with these steps.
QJsonObject cfgsKey(const QJsonArray &cfgs)
{
    return QJsonObject {{"cfgs", cfgs}};
}

void TestRunDataFile::corruptedFields_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("patch");
    // Header keys instead of the written ones (the records stay); the
    // patch then goes into the file so written.
    QTest::addColumn<QJsonObject>("keys");
    QTest::addColumn<int>("expected");
    // What the refusal names.
    QTest::addColumn<QString>("problem");
    const QJsonObject written;
    QTest::newRow("header text") << qint64(3) << QByteArray("X") << written << 202
                                 << "header text at offset 0";
    QTest::newRow("version 5") << qint64(32) << QByteArray("\x05\0\0\0", 4) << written << 203
                               << "version 5 at offset 32";
    QTest::newRow("version 19") << qint64(32) << QByteArray("\x13\0\0\0", 4) << written << 203
                                << "version 19 at offset 32";
    QTest::newRow("flag 2 reads single")
        << qint64(36) << QByteArray("\x02", 1) << written << 0 << "";
    QTest::newRow("index count huge") << qint64(37) << QByteArray("\xff\xff\xff\x7f", 4) << written
                                      << 205 << "index slot count 2147483647 at offset 37";
    QTest::newRow("first marker") << qint64(841) << QByteArray("\0", 1) << written << 205
                                  << "section marker at offset 841";
    QTest::newRow("json length huge") << qint64(845) << QByteArray("\xff\xff\xff\x0f", 4) << written
                                      << 205 << "JSON header of 268435455 bytes at offset 845 is longer";
    QTest::newRow("json length past the end")
        << qint64(845) << QByteArray("\0\0\x10\0", 4) << written << 205
        << "JSON header length 1048576 at offset 845 exceeds";
    QTest::newRow("json text") << qint64(849) << QByteArray("[", 1) << written << 205
                               << "JSON header at offset 845";
    QTest::newRow("data start past end") << qint64(41 + 8) << QByteArray("\xff\xff\xff\x0f", 4)
                                         << written << 205 << "data start 268435455";
    QTest::newRow("record count huge") << qint64(41 + 32) << QByteArray("\xff\xff\xff\x0f", 4)
                                       << written << 205 << "index slot 4 counts 268435455 records";
    QTest::newRow("record's point count")
        << qint64(-2) << QByteArray("\x09\0\0\0", 4) << written << 205 << "step 1 holds 9 points";

    // Header values that would size the steps: refused before any is built.
    QTest::newRow("stopMass 2147483647")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(0, {{"stopMass", 2147483647}})) << 205
        << "step 1: stopMass 2147483647 is outside 1 to 320";
    QTest::newRow("startMass -2147483648")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(0, {{"startMass", -2147483647 - 1}})) << 205
        << "step 1: startMass -2147483648 is outside 1 to 320";
    QTest::newRow("stopMass 100000000")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(1, {{"stopMass", 100000000}})) << 205
        << "step 2: stopMass 100000000";
    QTest::newRow("pointsPerAmu 100000000")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(0, {{"pointsPerAmu", 100000000}})) << 205
        << "step 1: pointsPerAmu 100000000 is outside 1 to 25";
    QTest::newRow("pointsPerAmu 1000000")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(0, {{"pointsPerAmu", 1000000}})) << 205
        << "pointsPerAmu 1000000";
    QTest::newRow("pointsPerAmu 0")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(0, {{"pointsPerAmu", 0}})) << 205
        << "pointsPerAmu 0";
    QTest::newRow("mass 2147483647")
        << qint64(-1) << QByteArray()
        << cfgsKey(stepsWith(2, {{"gases", QJsonArray {QJsonObject {{"mass", 2147483647}}}}})) << 205
        << "step 3: gases[0].mass 2147483647";
    QJsonArray manyMasses;
    for (int i = 0; i < 100000; ++i)
        manyMasses.append(QJsonObject {{"mass", 1 + i % 320}, {"name", QString::number(i)}});
    QTest::newRow("100,000 masses")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(2, {{"gases", manyMasses}})) << 205
        << "cfgs[2].gases holds 100000 masses";
    // Analog steps one past the length limit (about 28 MB), their JSON
    // broken besides: refused for its length before it is parsed.
    QJsonArray manySteps = stepsWith(0, {});
    const qint64 stepBytes
        = QJsonDocument(manySteps.first().toObject()).toJson(QJsonDocument::Compact).size();
    while (manySteps.size() * stepBytes <= HeaderLimits::maxJsonHeaderLength)
        manySteps.append(manySteps.first());
    QTest::newRow("steps beyond the length limit")
        << qint64(849) << QByteArray("[", 1) << cfgsKey(manySteps) << 205
        << "bytes at offset 845 is longer than the largest a run file holds";
    QJsonArray steps94 = stepsWith(0, {});
    while (steps94.size() < 94)
        steps94.append(QJsonObject {{"mode", 5}});
    QTest::newRow("94 steps") << qint64(-1) << QByteArray() << cfgsKey(steps94) << 205
                              << "cfgs holds more than 93 steps";
    // Texts longer than their editors take.
    const auto gasNamed = [](int length) {
        return QJsonArray {QJsonObject {{"mass", 28}, {"name", QString(length, QLatin1Char('N'))}}};
    };
    QTest::newRow("gas name of 1,000,000 characters")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(2, {{"gases", gasNamed(1000000)}}))
        << 205 << "cfgs[2].gases[0].name holds 1000000 characters, more than 48";
    QTest::newRow("leak-test gas name of 49 characters")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(4, {{"gases", gasNamed(49)}})) << 205
        << "cfgs[4].gases[0].name holds 49 characters, more than 48";
    QTest::newRow("leak-test gas name of 48 characters")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(4, {{"gases", gasNamed(48)}})) << 0
        << "";
    // Characters beyond the Basic Multilingual Plane count one each, as
    // their editors show them.
    const auto gasOfEmoji = [](int count) {
        const QString name = QString::fromUcs4(U"\U0001F600", 1).repeated(count);
        return QJsonArray {QJsonObject {{"mass", 28}, {"name", name}}};
    };
    QTest::newRow("gas name of 48 emoji")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(4, {{"gases", gasOfEmoji(48)}})) << 0
        << "";
    QTest::newRow("gas name of 49 emoji")
        << qint64(-1) << QByteArray() << cfgsKey(stepsWith(4, {{"gases", gasOfEmoji(49)}})) << 205
        << "cfgs[4].gases[0].name holds 49 characters, more than 48";
    QTest::newRow("background path")
        << qint64(-1) << QByteArray()
        << cfgsKey(stepsWith(0, {{"bgDataPath", QString(4097, QLatin1Char('/'))}})) << 205
        << "cfgs[0].bgDataPath holds 4097 characters, more than 4096";
    QTest::newRow("script")
        << qint64(-1) << QByteArray()
        << cfgsKey(stepsWith(3, {{"script", QString(16385, QLatin1Char('#'))}})) << 205
        << "cfgs[3].script holds 16385 characters, more than 16384";
    // Analog-input names and units: longer ones than the I/O set-up takes
    // open, as files written before it kept to its length.
    const int mapText = HeaderLimits::maxMapTextLength;
    QTest::newRow("analog-input map name of 40 characters")
        << qint64(-1) << QByteArray()
        << QJsonObject {{"analogVinMap",
                         QJsonObject {{"measName", QString(40, QLatin1Char('V'))},
                                      {"unit", QString(40, QLatin1Char('U'))}}}}
        << 0 << "";
    QTest::newRow("analog-input map name")
        << qint64(-1) << QByteArray()
        << QJsonObject {{"analogVinMap",
                         QJsonObject {{"measName", QString(mapText + 1, QLatin1Char('V'))}}}}
        << 205
        << QStringLiteral("analogVinMap.measName holds %1 characters, more than %2")
               .arg(mapText + 1)
               .arg(mapText);
    QTest::newRow("analog-input map unit")
        << qint64(-1) << QByteArray()
        << QJsonObject {{"analogIinMap",
                         QJsonObject {{"unit", QString(mapText + 1, QLatin1Char('U'))}}}}
        << 205
        << QStringLiteral("analogIinMap.unit holds %1 characters, more than %2")
               .arg(mapText + 1)
               .arg(mapText);
    QTest::newRow("analog-input map name and unit at their limit")
        << qint64(-1) << QByteArray()
        << QJsonObject {{"analogIinMap",
                         QJsonObject {{"measName", QString(mapText, QLatin1Char('V'))},
                                      {"unit", QString(mapText, QLatin1Char('U'))}}}}
        << 0 << "";
    // The instrument's texts: no longer than a reply line of the instrument.
    const int reply = HeaderLimits::maxInstrumentTextLength;
    const auto connection = [](const char *key, qsizetype length) {
        return QJsonObject {{"connection", QJsonObject {{key, QString(length, QLatin1Char('N'))}}}};
    };
    const auto params = [](const char *key, qsizetype length) {
        return QJsonObject {
            {"rgaParams", QJsonObject {{"rtti", 102}, {key, QString(length, QLatin1Char('7'))}}}};
    };
    QTest::newRow("device name of 10,000,000 characters")
        << qint64(-1) << QByteArray() << connection("deviceName", 10000000) << 205
        << QStringLiteral("connection.deviceName holds 10000000 characters, more than %1")
               .arg(reply);
    QTest::newRow("device model longer than a reply")
        << qint64(-1) << QByteArray() << connection("deviceModel", reply + 1) << 205
        << QStringLiteral("connection.deviceModel holds %1 characters").arg(reply + 1);
    QTest::newRow("device name of a reply's length")
        << qint64(-1) << QByteArray() << connection("deviceName", reply) << 0 << "";
    QTest::newRow("identification longer than a reply")
        << qint64(-1) << QByteArray() << params("ID", reply + 1) << 205
        << QStringLiteral("rgaParams.ID holds %1 characters").arg(reply + 1);
    QTest::newRow("parameter text longer than a reply")
        << qint64(-1) << QByteArray() << params("IONIZER:EMISsion", reply + 1) << 205
        << QStringLiteral("rgaParams.IONIZER:EMISsion holds %1 characters").arg(reply + 1);
    QTest::newRow("parameter text of a reply's length")
        << qint64(-1) << QByteArray() << params("IONIZER:EMISsion", reply) << 0 << "";
    QJsonArray steps33 = stepsWith(0, {});
    while (steps33.size() < 33)
        steps33.append(QJsonObject {{"mode", 5}});
    QTest::newRow("33 steps") << qint64(-1) << QByteArray() << cfgsKey(steps33) << 205
                              << "the header lists 33 steps";
}

void TestRunDataFile::corruptedFields()
{
    QFETCH(qint64, offset);
    QFETCH(QByteArray, patch);
    QFETCH(QJsonObject, keys);
    QFETCH(int, expected);
    QFETCH(QString, problem);
    QByteArray bytes;
    if (keys.isEmpty()) {
        bytes = threeCycleFile(m_dir.filePath("corrupt.rgadata"));
        // -2: the point count of the first record's analog part.
        if (offset == -2)
            offset = i64(bytes, 41 + 8) + 24 + 8;
        bytes.replace(offset, patch.size(), patch);
    } else {
        Run run;
        QJsonObject header = headerFor(run.cfgs);
        for (auto it = keys.begin(); it != keys.end(); ++it)
            header.insert(it.key(), it.value());
        const QString path = m_dir.filePath("hostile.rgadata");
        RunDataFileWriter writer;
        QVERIFY(writer.create(path, header, true));
        for (int c = 0; c < 3; ++c) {
            run.cycle(c);
            QVERIFY(writer.appendCycle(run.steps));
        }
        QVERIFY(writer.finish(run.steps));
        bytes = readAll(path);
        if (offset >= 0)
            bytes.replace(offset, patch.size(), patch);
    }
    OpenedRun run;
    QCOMPARE(openRunBytes(bytes, 0, run), expected);
    QVERIFY2(run.problem.contains(problem), qPrintable(run.problem));
    // The reason goes into a log line: it quotes no more than the start of
    // an overlong text.
    QVERIFY2(run.problem.size() <= 200, qPrintable(run.problem.left(300)));
    // A step beyond the limits leaves none built.
    if (!keys.isEmpty() && (problem.startsWith("cfgs") || problem.startsWith("step ")))
        QVERIFY(run.header.cfgs.isEmpty());
}

void TestRunDataFile::recordCountSlot_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("records");
    QTest::newRow("as written") << qint64(3) << 0 << 3;
    QTest::newRow("fewer than the data hold") << qint64(2) << 0 << 2;
    QTest::newRow("none: a run that never ended") << qint64(0) << 0 << 3;
    QTest::newRow("one more than the data hold") << qint64(4) << 205 << 0;
    QTest::newRow("2^32 + 1") << (qint64(1) << 32) + 1 << 205 << 0;
    QTest::newRow("negative") << qint64(-1) << 205 << 0;
}

// The index's record count is a whole 64-bit slot: a count whose low half
// looks small is no smaller, and a count the data cannot hold refuses the
// file instead of opening it with fewer records.
void TestRunDataFile::recordCountSlot()
{
    QFETCH(qint64, count);
    QFETCH(int, expected);
    QFETCH(int, records);
    QByteArray bytes = threeCycleFile(m_dir.filePath("counted.rgadata"));
    QCOMPARE(i64(bytes, 41 + 4 * 8), 3);
    qToLittleEndian<qint64>(count, bytes.data() + 41 + 4 * 8);
    OpenedRun run;
    QCOMPARE(openRunBytes(bytes, 0, run), expected);
    QCOMPARE(run.recordCount, records);
    if (expected != 0)
        QVERIFY2(run.problem.contains(QStringLiteral("index slot 4 counts %1 records").arg(count)),
                 qPrintable(run.problem));
}

void TestRunDataFile::stepLimits_data()
{
    // A step object and what is wrong with it (empty: it fits).
    QTest::addColumn<QJsonObject>("step");
    QTest::addColumn<QString>("problem");
    const auto range = [](int start, int stop, int ppa) {
        return QJsonObject {
            {"mode", 1}, {"startMass", start}, {"stopMass", stop}, {"pointsPerAmu", ppa}};
    };
    const auto masses = [](int count, int mass) {
        QJsonArray gases;
        for (int i = 0; i < count; ++i)
            gases.append(QJsonObject {{"mass", mass}, {"name", QString::number(i)}});
        return QJsonObject {{"mode", 3}, {"gases", gases}};
    };
    QTest::newRow("1-320 at 25 per AMU") << range(1, 320, 25) << "";
    QTest::newRow("start above stop") << range(65, 1, 10) << "";
    QTest::newRow("startMass 0") << range(0, 65, 10) << "step 1: startMass 0 is outside 1 to 320";
    QTest::newRow("stopMass 321") << range(1, 321, 10)
                                  << "step 1: stopMass 321 is outside 1 to 320";
    QTest::newRow("26 per AMU") << range(1, 2, 26) << "step 1: pointsPerAmu 26 is outside 1 to 25";
    QTest::newRow("320 masses") << masses(320, 28) << "";
    QTest::newRow("321 masses") << masses(321, 28)
                                << "cfgs[0].gases holds 321 masses, more than 320";
    QTest::newRow("mass 0") << masses(1, 0) << "step 1: gases[0].mass 0 is outside 1 to 320";
}

void TestRunDataFile::stepLimits()
{
    QFETCH(QJsonObject, step);
    QFETCH(QString, problem);
    QList<BaseCfg *> steps;
    QString found;
    QCOMPARE(StepLimits::readStepList(QJsonArray {step}, StepLimits::maxSteps, steps, &found),
             problem.isEmpty());
    QCOMPARE(found, problem);
    QCOMPARE(steps.size(), problem.isEmpty() ? 1 : 0);
    qDeleteAll(steps);
}

void TestRunDataFile::seededMutations()
{
    const QByteArray whole = threeCycleFile(m_dir.filePath("mutate.rgadata"));
    QRandomGenerator rng(20);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = whole;
        const int flips = 1 + int(rng.bounded(4));
        for (int f = 0; f < flips; ++f)
            bytes[rng.bounded(bytes.size())] = char(rng.bounded(256));
        OpenedRun run;
        const int result = openRunBytes(bytes, 0, run);
        QVERIFY(result == 0 || hasText(result));
        for (const BaseStepData *step : run.steps)
            QVERIFY(step->cycleCount() <= 3);
    }
}

void TestRunDataFile::headerOnlyFile()
{
    Run run;
    const QString path = m_dir.filePath("config.rgadata");
    QVERIFY(RunDataFileWriter::writeHeaderOnly(path, headerFor(run.cfgs)));
    const QByteArray b = readAll(path);
    const qint64 n = QJsonDocument(headerFor(run.cfgs)).toJson(QJsonDocument::Compact).size();
    QCOMPARE(b.size(), 853 + n);
    // Slots 0 and 2 locate the JSON; slots 1 and 3 to 6 describe data, of
    // which there is none.
    QCOMPARE(i64(b, 41), 845);
    QCOMPARE(i64(b, 41 + 2 * 8), 4 + n);
    for (int slot : {1, 3, 4, 5, 6})
        QCOMPARE(i64(b, 41 + slot * 8), 0);
    OpenedRun opened;
    QCOMPARE(openRunBytes(b, 0, opened), 206);
    QCOMPARE(opened.header.cfgs.size(), 5);
}

// Helper mode: writes a run slowly until it is killed.
static int writeRunUntilKilled(const QString &path)
{
    Run run;
    RunDataFileWriter writer;
    if (!writer.create(path, headerFor(run.cfgs), true))
        return 1;
    for (int c = 0;; ++c) {
        run.cycle(c);
        writer.appendCycle(run.steps);
        QThread::msleep(5);
    }
}

#ifdef Q_OS_UNIX
// Helper mode: writes a run under a file-size limit until a write fails,
// tries once more, finishes, and reports what the writer said.
static int writeRunUnderLimit(const QString &path, qint64 limit)
{
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    rlimit fileSize {rlim_t(limit), rlim_t(limit)};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 2;
    Run run;
    RunDataFileWriter writer;
    if (!writer.create(path, headerFor(run.cfgs), true))
        return 1;
    int c = 0;
    while (c < 1000) {
        run.cycle(c++);
        if (!writer.appendCycle(run.steps))
            break;
    }
    const bool failed = writer.hasFailed() && !writer.errorText().isEmpty();
    const qint64 size = QFileInfo(path).size();
    run.cycle(c);
    const bool later = writer.appendCycle(run.steps) || QFileInfo(path).size() != size;
    const bool finished = writer.finish(run.steps);
    std::printf("records %d failed %d later %d finished %d\n", writer.recordCount(), int(failed),
                int(later), int(finished));
    return 0;
}
#endif

void TestRunDataFile::recordsOneByOne_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("single");
    QTest::newRow("current, single") << RunDataFile::currentVersion << true;
    QTest::newRow("current, double") << RunDataFile::currentVersion << false;
    QTest::newRow("v16, aux after each step") << 16 << true;
    QTest::newRow("v12, no index: read whole") << 12 << false;
}

void TestRunDataFile::recordsOneByOne()
{
    QFETCH(int, version);
    QFETCH(bool, single);
    const QString path
        = m_dir.filePath(QStringLiteral("one-by-one-%1-%2.rgadata").arg(version).arg(single));
    QByteArray bytes = version == RunDataFile::currentVersion ? threeCycleFile(path, true, single)
                                                              : olderVersionFile(version, single);
    if (version != RunDataFile::currentVersion) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    OpenedRun whole;
    QCOMPARE(openRunBytes(bytes, 0, whole), 0);

    RecordByRecord file;
    QCOMPARE(file.open(path), 0);
    RunRecordReader &records = file.records;
    const QList<BaseStepData *> &steps = file.steps;
    QCOMPARE(records.recordCount(), qint64(whole.recordCount));
    // Backwards, so that no record can lean on the one before.
    for (qint64 r = records.recordCount() - 1; r >= 0; --r) {
        for (int i = 0; i < steps.size(); ++i) {
            auto *spectrum = qobject_cast<SpectrumStepData *>(steps.at(i));
            if (!spectrum)
                continue;
            SpectrumScan scan;
            QCOMPARE(records.readScan(r, spectrum, scan), 0);
            const auto expected
                = qobject_cast<SpectrumStepData *>(whole.steps.at(i))->scanAt(int(r));
            QCOMPARE(scan.time, expected->time);
            QCOMPARE(scan.values, expected->values);
        }
        QCOMPARE(records.readRecord(r, 1.0, 1.0, false), 0);
    }
    for (int i = 0; i < steps.size(); ++i) {
        const auto *pvst = qobject_cast<PvstStepData *>(steps.at(i));
        if (!pvst)
            continue;
        const auto *expected = qobject_cast<PvstStepData *>(whole.steps.at(i));
        QList<double> reversed = expected->massSeries(0)->values;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(pvst->massSeries(0)->values, reversed);
        QCOMPARE(pvst->totalPressure(0), expected->totalPressure(-1));
    }
    SpectrumScan past;
    QCOMPARE(records.readScan(records.recordCount(), steps.first(), past), 206);
}

void TestRunDataFile::recordReaderOnCutFiles()
{
    const QByteArray whole = threeCycleFile(m_dir.filePath("whole.rgadata"));
    const QString path = m_dir.filePath("cut-records.rgadata");
    Run run;
    for (qint64 cut = 0; cut < whole.size(); cut += 7) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(cut));
        out.close();
        RunFileHeader header;
        RunRecordReader records;
        int result = records.open(path, header, 0);
        if (result == 0)
            result = records.locateRecords(header, run.steps);
        for (qint64 r = 0; result == 0 && r < records.recordCount(); ++r)
            result = records.readRecord(r, 1.0, 1.0, false);
        QVERIFY2(result == 0 || hasText(result), qPrintable(QString::number(cut)));
        QVERIFY(records.recordCount() <= 3);
        // Opened whole from the file as well.
        OpenedRun opened;
        result = openRunFile(path, 0, opened);
        QVERIFY2(result == 0 || hasText(result), qPrintable(QString::number(cut)));
        QVERIFY(opened.recordCount <= 3);
    }
}

void TestRunDataFile::pressureRecordsAsOneByOne_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("unit");
    for (int v = 10; v <= RunDataFile::currentVersion; ++v) {
        QTest::addRow("v%d single", v) << v << true << 0;
        QTest::addRow("v%d double", v) << v << false << 0;
    }
    QTest::newRow("current single, in Pa") << RunDataFile::currentVersion << true << 5;
    QTest::newRow("current double, in Pa") << RunDataFile::currentVersion << false << 5;
    QTest::newRow("v13 single, in Pa") << 13 << true << 5;
    QTest::newRow("v11 double, in Pa") << 11 << false << 5;
}

// Files without a spectrum step are opened whole in one pass over their
// records of fixed size: every value as reading record by record gives.
void TestRunDataFile::pressureRecordsAsOneByOne()
{
    QFETCH(int, version);
    QFETCH(bool, single);
    QFETCH(int, unit);
    const QString path = m_dir.filePath(
        QStringLiteral("pressure-%1-%2-%3.rgadata").arg(version).arg(single).arg(unit));
    const bool current = version == RunDataFile::currentVersion;
    const QByteArray bytes = current ? threeCycleFile(path, true, single, true)
                                     : olderVersionFile(version, single, true);
    if (!current) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    OpenedRun whole;
    QCOMPARE(openRunBytes(bytes, unit, whole), 0);
    QCOMPARE(whole.recordCount, current ? 3 : 2);

    RecordByRecord file;
    QCOMPARE(file.open(path), 0);
    RunRecordReader &records = file.records;
    const QList<BaseStepData *> &steps = file.steps;
    const int fileUnit = file.header.dataUnit;
    const double factor = PressureUnits::conversionFactor(unit, fileUnit, 0.0);
    for (qint64 r = 0; r < records.recordCount(); ++r)
        QCOMPARE(records.readRecord(r, factor, factor, unit != fileUnit), 0);

    QCOMPARE(whole.steps.size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        const BaseStepData *a = steps.at(i);
        const BaseStepData *b = whole.steps.at(i);
        QCOMPARE(b->totalPressures(), a->totalPressures());
        QCOMPARE(b->rtdTemperatures(), a->rtdTemperatures());
        QCOMPARE(b->flangeTemperatures(), a->flangeTemperatures());
        QCOMPARE(b->analogInVoltages(), a->analogInVoltages());
        QCOMPARE(b->analogInCurrents(), a->analogInCurrents());
        QCOMPARE(b->gpioInputs(), a->gpioInputs());
        const auto *p = qobject_cast<const PvstStepData *>(a);
        if (!p)
            continue;
        const auto *q = qobject_cast<const PvstStepData *>(b);
        QCOMPARE(q->cycleCount(), whole.recordCount);
        QCOMPARE(q->currentCycle(), p->currentCycle());
        QCOMPARE(q->scanStartTimes(), p->scanStartTimes());
        QCOMPARE(*q->times(), *p->times());
        QCOMPARE(q->massSeriesCount(), p->massSeriesCount());
        for (int m = 0; m < p->massSeriesCount(); ++m)
            QCOMPARE(q->massSeries(m)->values, p->massSeries(m)->values);
    }
    const auto *pvst = qobject_cast<const PvstStepData *>(whole.steps.first());
    QCOMPARE(pvst->massSeries(1)->values.last(), (current ? 21.25 : 11.0) * factor);
}

void TestRunDataFile::largeFilesReadInChunks_data()
{
    QTest::addColumn<bool>("analog");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("cut");
    QTest::newRow("analog, single") << true << true << 100 << false;
    QTest::newRow("analog, double") << true << false << 100 << false;
    QTest::newRow("analog, last record cut") << true << true << 100 << true;
    QTest::newRow("pressure versus time") << false << true << 20000 << false;
    QTest::newRow("pressure versus time, last record cut") << false << false << 20000 << true;
}

// A file larger than the chunks it is read in opens from disk with every
// whole record as written: the scans beyond the recent ones in the single
// precision the step keeps them in, as during the run.
void TestRunDataFile::largeFilesReadInChunks()
{
    QFETCH(bool, analog);
    QFETCH(bool, single);
    QFETCH(int, cycles);
    QFETCH(bool, cut);
    const QString path
        = m_dir.filePath(QStringLiteral("large-%1-%2-%3.rgadata").arg(analog).arg(single).arg(cut));
    Run written(largeCfgs(analog));
    writeRun(path, written, cycles, single, cut);
    QVERIFY(QFileInfo(path).size() > 2 * 1024 * 1024);
    OpenedRun opened;
    QCOMPARE(openRunFile(path, 0, opened), 0);
    const int count = cut ? cycles - 1 : cycles;
    QCOMPARE(opened.recordCount, count);
    const BaseStepData *a = written.steps.first();
    const BaseStepData *b = opened.steps.first();
    QCOMPARE(b->cycleCount(), count);
    QCOMPARE(*b->times(), a->times()->mid(0, count));
    QCOMPARE(b->totalPressures(), a->totalPressures().mid(0, count));
    QCOMPARE(b->gpioInputs(), a->gpioInputs().mid(0, count));
    if (analog) {
        const auto *s = qobject_cast<const SpectrumStepData *>(a);
        const auto *t = qobject_cast<const SpectrumStepData *>(b);
        for (int c = 0; c < count; ++c) {
            QCOMPARE(t->scanAt(c)->time, s->scanAt(c)->time);
            QCOMPARE(t->scanAt(c)->values, s->scanAt(c)->values);
        }
        QCOMPARE(t->lastScan()->values, s->scanAt(count - 1)->values);
    } else {
        const auto *p = qobject_cast<const PvstStepData *>(a);
        const auto *q = qobject_cast<const PvstStepData *>(b);
        QCOMPARE(q->scanStartTimes(), p->scanStartTimes().mid(0, count));
        for (int m = 0; m < p->massSeriesCount(); ++m)
            QCOMPARE(q->massSeries(m)->values, p->massSeries(m)->values.mid(0, count));
    }
}

#ifdef Q_OS_LINUX
// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
static qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Helper mode: opens a run file and reports how far the memory in use rose
// meanwhile at its highest.
static int openAndReportPeak(const QString &path)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from here
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    OpenedRun run;
    const int result = openRunFile(path, 0, run);
    const qint64 peak = statusKb("VmHWM:");
    std::printf("result %d records %d rose %lld\n", result, run.recordCount,
                (peak - before) * 1024);
    return 0;
}
#endif

// Opening a large file holds its records once, as decoded: the bytes
// already decoded are not held besides them.
void TestRunDataFile::largeFileNotHeldWhileRead()
{
#ifdef Q_OS_LINUX
    const QString path = m_dir.filePath("held.rgadata");
    Run written(largeCfgs(true));
    writeRun(path, written, 800, true);
    const qint64 size = QFileInfo(path).size();
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(), {"--open-run", path});
    QVERIFY(helper.waitForFinished(120000));
    QCOMPARE(helper.exitCode(), 0);
    const QList<QByteArray> report = helper.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(report.size(), 6);
    QCOMPARE(report.at(1), QByteArray("0"));
    QCOMPARE(report.at(3), QByteArray("800"));
    // The scans take about the file's size (single precision, as in the
    // file); the file's bytes held as well would take as much again.
    const qint64 rose = report.at(5).toLongLong();
    QVERIFY2(rose < size * 3 / 2,
             qPrintable(QStringLiteral("memory rose by %1 bytes opening a file of %2 bytes")
                            .arg(rose)
                            .arg(size)));
#else
    QSKIP("needs /proc/self/status");
#endif
}

#ifdef Q_OS_LINUX
// Helper mode: opens a run file with only a gigabyte of address space more
// than the process holds, and reports the result, the records read and
// why a refused file was refused. Unchecked: the records are read without
// being weighed against the memory first, so an allocation fails midway.
static int openUnderAddressLimit(const QString &path, bool checked)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 2;
    const qint64 used = statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
    const rlim_t limit = rlim_t(used + (qint64(1) << 30));
    const rlimit address {limit, limit};
    if (setrlimit(RLIMIT_AS, &address) != 0)
        return 2;
    OpenedRun run;
    int result = 0;
    if (checked) {
        result = openRunFile(path, 0, run);
    } else {
        RunDataFileReader reader;
        reader.setMemoryAvailable(-1);
        result = reader.open(path);
        if (result == 0)
            result = reader.readHeader(run.header, 0);
        for (qsizetype i = 0; result == 0 && i < run.header.cfgs.size(); ++i)
            run.steps.append(createStepData(int(i), run.header.cfgs.at(i), nullptr, nullptr));
        if (result == 0)
            result = reader.readRecords(run.header, run.steps, 0, &run.recordCount);
        run.problem = reader.errorText();
    }
    std::printf("result %d records %d\n%s\n", result, run.recordCount,
                run.problem.toLocal8Bit().constData());
    return 0;
}
#endif

void TestRunDataFile::runBeyondMemory_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("weighed before reading") << true;
    QTest::newRow("allocation failing while reading") << false;
}

// A pressure-versus-time run whose records need more memory than the
// process can take (a run that never ended, grown to 4 GB: its records
// are counted from the file's size) is refused with a message saying the
// file's size and how many records it holds. No allocation failure ends
// the process, not even one that the weighing did not foresee.
void TestRunDataFile::runBeyondMemory()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, checked);
    const QString path = m_dir.filePath(QStringLiteral("beyond-%1.rgadata").arg(checked));
    Run written(largeCfgs(false));
    writeRun(path, written, 10, true, true);
    QVERIFY(QFile::resize(path, qint64(4) << 30)); // sparse: no disk taken
    RecordByRecord counted;
    QCOMPARE(counted.open(path), 0);
    const qint64 records = counted.records.recordCount();
    QVERIFY(records > 30000000);
    QProcess helper;
    helper.setProcessEnvironment(environmentWhereAllocationsMayFail());
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--open-run-limited", path, checked ? "1" : "0"});
    QVERIFY(helper.waitForFinished(120000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QStringList report
        = QString::fromLocal8Bit(helper.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(report.value(0), QStringLiteral("result 212 records 0"));
    const QString problem = report.value(1);
    QVERIFY2(problem.contains(QLocale().toString(records)), qPrintable(problem));
    QVERIFY2(problem.contains(QLocale().formattedDataSize(QFileInfo(path).size(), 1,
                                                          QLocale::DataSizeTraditionalFormat)),
             qPrintable(problem));
#else
    QSKIP("needs /proc/self/statm");
#endif
}

namespace {

// Another run of the same steps, its values a thousand times this one's.
struct OtherRun : Run
{
    OtherRun() { scale = 1000.0f; }
};

// What becomes of a run's file at path, whose header ends at headerEnd and
// whose records have the given size.
void damageRunFile(const QString &damage, const QString &path, qint64 headerEnd, qint64 record)
{
    const QString other = path + QStringLiteral(".other");
    if (damage == "removed") {
        QVERIFY(QFile::remove(path));
    } else if (damage == "a folder in its place") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (damage == "cut mid-record") {
        QVERIFY(QFile::resize(path, headerEnd + record + record / 2));
    } else if (damage == "cut in the header") {
        QVERIFY(QFile::resize(path, headerEnd / 2));
    } else if (damage == "record 2 overwritten in place") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(headerEnd + record + record / 2));
        QCOMPARE(file.write("AAAA"), qint64(4));
    } else if (damage.startsWith("another run's file")) {
        // Same steps, same header, other values: only the records tell.
        OtherRun run;
        RunDataFileWriter writer;
        QVERIFY(writer.create(other, headerFor(run.cfgs), true));
        for (int c = 0; c < 4; ++c) {
            run.cycle(c);
            QVERIFY(writer.appendCycle(run.steps));
        }
        QVERIFY(writer.finish(run.steps));
        if (damage == "another run's file copied over it") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write(readAll(other)) > 0);
        } else {
            QVERIFY(std::rename(qPrintable(other), qPrintable(path)) == 0);
        }
    } else {
        QCOMPARE(damage, QStringLiteral("intact"));
    }
}

} // namespace

// A run whose file stopped taking cycles (a full disk: a file size limit),
// and whose file was then lost or changed: the save reads the file's
// records through the file the writer holds open, so that a file removed or
// replaced under its name still gives them, and takes each only as it was
// written; in place of a record the file no longer gives as written it takes
// the one the steps still hold, checked the same, and leaves out what
// neither gives, telling it. The saved file is byte for byte the one an
// unbroken run of the saved cycles writes. A target that cannot be written
// fails the save with its own reason, the file's told apart.
void TestRunDataFile::savedRecordsAreTheOnesWritten_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("steps"); // what the steps hold of the file's records
    QTest::addColumn<QList<int>>("saved"); // of the 3 records the file took
    QTest::addColumn<int>("asWritten"); // of those, the ones the file gives as written
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("targetWritable");
    const QList<int> all {0, 1, 2};
    const QString cutMid = "cut short: 1 of its 3 records whole";
    const QString cutHeader = "cut short: 0 of its 3 records whole";
    const QString oneChanged = "changed: 1 of its 3 records not as written";
    const QString allChanged = "changed: 3 of its 3 records not as written";
    for (const char *steps : {"none", "every cycle", "other values"}) {
        const bool held = qstrcmp(steps, "every cycle") == 0;
        QTest::addRow("intact, steps hold %s", steps)
            << "intact" << steps << all << 3 << "" << true;
        QTest::addRow("removed, steps hold %s", steps)
            << "removed" << steps << all << 3 << "" << true;
        QTest::addRow("a folder in its place, steps hold %s", steps)
            << "a folder in its place" << steps << all << 3 << "" << true;
        QTest::addRow("another run's file moved in its place, steps hold %s", steps)
            << "another run's file moved in its place" << steps << all << 3 << "" << true;
        QTest::addRow("cut mid-record, steps hold %s", steps)
            << "cut mid-record" << steps << (held ? all : QList<int> {0}) << 1 << cutMid << true;
        QTest::addRow("cut in the header, steps hold %s", steps)
            << "cut in the header" << steps << (held ? all : QList<int>()) << 0 << cutHeader
            << true;
        QTest::addRow("record 2 overwritten in place, steps hold %s", steps)
            << "record 2 overwritten in place" << steps << (held ? all : QList<int> {0, 2}) << 2
            << oneChanged << true;
        QTest::addRow("another run's file copied over it, steps hold %s", steps)
            << "another run's file copied over it" << steps << (held ? all : QList<int>()) << 0
            << allChanged << true;
    }
    QTest::newRow("removed, target unwritable") << "removed"
                                                << "none" << all << 3 << "" << false;
    QTest::newRow("cut mid-record, target unwritable")
        << "cut mid-record"
        << "none" << QList<int> {0} << 1 << cutMid << false;
    QTest::newRow("record 2 overwritten in place, target unwritable")
        << "record 2 overwritten in place"
        << "every cycle" << all << 2 << oneChanged << false;
}

void TestRunDataFile::savedRecordsAreTheOnesWritten()
{
    QFETCH(QString, damage);
    QFETCH(QString, steps);
    QFETCH(QList<int>, saved);
    QFETCH(int, asWritten);
    QFETCH(QString, problem);
    QFETCH(bool, targetWritable);
    const int cycles = 6;
    const int written = 3;
    QTemporaryDir dir;
    const QString path = dir.filePath("run.rgadata");
    Run run;
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(run.cfgs), true));
    const qint64 headerEnd = QFileInfo(path).size();
    for (int c = 0; c < cycles; ++c) {
        run.cycle(c);
        if (c == written) {
            FileSizeLimit limit(QFileInfo(path).size() + 1);
            if (!limit.isActive())
                QSKIP("no file size limit on this system");
            QVERIFY(!writer.appendCycle(run.steps));
        } else {
            QCOMPARE(writer.appendCycle(run.steps), c < written);
        }
    }
    writer.finish(run.steps);
    QCOMPARE(writer.heldRecordCount(), cycles - written);
    damageRunFile(damage, path, headerEnd, writer.index().firstRecordSize);
    if (QTest::currentTestFailed())
        return;

    // Records 0 to 2 are cycles 0 to 2.
    OtherRun other;
    for (int c = 0; c < written; ++c)
        other.cycle(c);
    RunDataFileWriter::RecordSource rebuild;
    if (steps == "every cycle")
        rebuild = runRecordsOfCycles(run.steps, true, writer.recordUnit());
    else if (steps == "other values")
        rebuild = runRecordsOfCycles(other.steps, true, writer.recordUnit());

    // Beneath a file, where no file can be made.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString target = dir.filePath(targetWritable ? "saved.rgadata" : "blocker/saved.rgadata");
    QString error;
    RunDataFileWriter::FileRead read;
    QCOMPARE(writer.saveWhole(target, &error, &read, rebuild), targetWritable);
    QList<int> savedRecords;
    read.saved.forEach([&](int r) { savedRecords << r; });
    QList<int> lostRecords;
    read.lost.forEach([&](int r) { lostRecords << r; });
    QCOMPARE(savedRecords, saved);
    QCOMPARE(int(savedRecords.size() + lostRecords.size()), written);
    QCOMPARE(read.rebuilt, int(saved.size()) - asWritten);
    QCOMPARE(read.problem, problem);
    QCOMPARE(read.changed, problem.startsWith("changed"));
    if (!targetWritable) {
        QVERIFY2(error.contains(qt_error_string(ENOTDIR)), qPrintable(error));
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));

    Run unbroken;
    const QString wholePath = dir.filePath("unbroken.rgadata");
    RunDataFileWriter whole;
    QVERIFY(whole.create(wholePath, headerFor(unbroken.cfgs), true));
    for (int c = 0; c < cycles; ++c) {
        if (c < written && !saved.contains(c))
            continue;
        unbroken.cycle(c);
        QVERIFY(whole.appendCycle(unbroken.steps));
    }
    QVERIFY(whole.finish(unbroken.steps));
    QCOMPARE(readAll(target), readAll(wholePath));
}

// Whether the run's file under its name is still the one the writer made,
// as it wrote it: any change of its bytes, its length or its place is told,
// during the run and after it; the check leaves the writer where it writes.
void TestRunDataFile::fileIsAsWrittenOnlyAsWritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("why"); // empty: as written
    for (const bool finished : {false, true}) {
        const char *when = finished ? "finished" : "during the run";
        QTest::addRow("intact, %s", when) << "" << finished << "";
        QTest::addRow("removed, %s", when)
            << "removed" << finished << "no file has its name any more";
        QTest::addRow("a copy moved in its place, %s", when)
            << "a copy moved in its place" << finished << "its name leads to another file now";
        QTest::addRow("cut by a byte, %s", when) << "cut by a byte" << finished << "bytes";
        QTest::addRow("a byte added, %s", when) << "a byte added" << finished << "bytes";
        QTest::addRow("a header byte changed, %s", when)
            << "a header byte changed" << finished << "its header is not the one written";
        QTest::addRow("a record byte changed, %s", when)
            << "a record byte changed" << finished << "changed: 1 of its 3 records not as written";
    }
}

void TestRunDataFile::fileIsAsWrittenOnlyAsWritten()
{
    QFETCH(QString, change);
    QFETCH(bool, finished);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.rgadata");
    Run run;
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(run.cfgs), true));
    const qint64 headerEnd = QFileInfo(path).size();
    for (int c = 0; c < 3; ++c) {
        run.cycle(c);
        QVERIFY(writer.appendCycle(run.steps));
    }
    if (finished)
        QVERIFY(writer.finish(run.steps));
    const QByteArray bytes = readAll(path);
    const auto patch = [&path](qint64 at, const QByteArray &with) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(with) == with.size();
    };
    if (change == "removed") {
        QVERIFY(QFile::remove(path));
    } else if (change == "a copy moved in its place") {
        const QString copy = dir.filePath("copy.rgadata");
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(std::rename(qPrintable(copy), qPrintable(path)) == 0);
    } else if (change == "cut by a byte") {
        QVERIFY(QFile::resize(path, bytes.size() - 1));
    } else if (change == "a byte added") {
        QVERIFY(patch(bytes.size(), "A"));
    } else if (change == "a header byte changed") {
        QVERIFY(patch(headerEnd - 2, QByteArray(1, char(bytes.at(headerEnd - 2) ^ 1))));
    } else if (change == "a record byte changed") {
        QVERIFY(patch(bytes.size() - 1, QByteArray(1, char(bytes.at(bytes.size() - 1) ^ 1))));
    }
    QString told;
    QCOMPARE(writer.fileIsAsWritten(&told), why.isEmpty());
    QVERIFY2(why.isEmpty() ? told.isEmpty() : told.contains(why), qPrintable(told));
    if (finished || !change.isEmpty())
        return;
    // The run goes on where it was: the next record follows the last.
    run.cycle(3);
    QVERIFY(writer.appendCycle(run.steps));
    QVERIFY(writer.finish(run.steps));
    QVERIFY(writer.fileIsAsWritten());
    OpenedRun opened;
    QCOMPARE(openRunFile(path, 0, opened), 0);
    QCOMPARE(opened.recordCount, 4);
}

// Whether the run's file is as the writer left it is told without reading
// it while nothing touched it; any write of another program (in place, of
// the same size, its times set back as `touch -r` does), a change of its
// times or permissions, during the run or after it, makes the save read it.
// A copy reads the file once, checking each record as it copies, and
// refuses, leaving its target as it was, where a byte is not as written.
void TestRunDataFile::fileAsLeftAndItsCopy_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("asLeft");
    QTest::addColumn<bool>("asWritten"); // and so copied
    for (const bool finished : {false, true}) {
        const char *when = finished ? "finished" : "during the run";
        QTest::addRow("untouched, %s", when) << "" << finished << true << true;
        QTest::addRow("a record byte changed, times set back, %s", when)
            << "a record byte changed" << finished << false << false;
        QTest::addRow("a header byte changed, times set back, %s", when)
            << "a header byte changed" << finished << false << false;
        QTest::addRow("times touched, %s", when) << "times touched" << finished << false << true;
        QTest::addRow("permissions changed, %s", when)
            << "permissions changed" << finished << false << true;
        QTest::addRow("a record byte changed, then a cycle written, %s", when)
            << "a record byte changed, then a cycle written" << finished << false << false;
    }
}

void TestRunDataFile::fileAsLeftAndItsCopy()
{
    QFETCH(QString, change);
    QFETCH(bool, finished);
    QFETCH(bool, asLeft);
    QFETCH(bool, asWritten);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.rgadata");
    Run run;
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(run.cfgs), true));
    const qint64 headerEnd = QFileInfo(path).size();
    const int cycles = change.endsWith("then a cycle written") ? 4 : 3;
    for (int c = 0; c < 3; ++c) {
        run.cycle(c);
        QVERIFY(writer.appendCycle(run.steps));
    }
    if (finished && cycles == 3)
        QVERIFY(writer.finish(run.steps));
    QVERIFY(writer.fileIsAsLeft());
    QVERIFY(waitPastChangeTime(path));
    FileTimes times;
    QVERIFY(times.read(path));
    const QByteArray bytes = readAll(path);
    const auto patch = [&path](qint64 at, char with) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(&with, 1) == 1;
    };
    if (change.startsWith("a record byte changed")) {
        QVERIFY(patch(bytes.size() - 1, char(bytes.back() ^ 1)));
        QVERIFY(times.putBack(path));
    } else if (change == "a header byte changed") {
        QVERIFY(patch(headerEnd - 2, char(bytes.at(headerEnd - 2) ^ 1)));
        QVERIFY(times.putBack(path));
    } else if (change == "times touched") {
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path), nullptr, 0) == 0);
    } else if (change == "permissions changed") {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    if (cycles == 4) {
        // The writer's own write after the change does not hide it.
        run.cycle(3);
        QVERIFY(writer.appendCycle(run.steps));
        if (finished)
            QVERIFY(writer.finish(run.steps));
    }
    QCOMPARE(QFileInfo(path).size(), cycles == 4 ? readAll(path).size() : bytes.size());
    QCOMPARE(writer.fileIsAsLeft(), asLeft);
    QCOMPARE(writer.fileIsAsWritten(), asWritten);

    const QString target = dir.filePath("copy.rgadata");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("the user's old file"), qint64(19));
    }
    const DataFileIndex index = finished ? writer.index() : writer.completedIndex(run.steps);
    QString error;
    const RunDataFileWriter::Copy copied = writer.copyTo(target, index, &error);
    if (!asWritten) {
        QCOMPARE(copied, RunDataFileWriter::Copy::NotAsWritten);
        QVERIFY2(!error.isEmpty(), "the copy says what differs");
        QCOMPARE(readAll(target), QByteArray("the user's old file"));
        return;
    }
    QCOMPARE(copied, RunDataFileWriter::Copy::Done);
    OpenedRun opened;
    QCOMPARE(openRunFile(target, 0, opened), 0);
    QCOMPARE(opened.recordCount, cycles);
    if (finished)
        QCOMPARE(readAll(target), readAll(path));
}

// A save of the run over its own file, which may have changed since the
// run's last write, reads it once: a file that still is as written is left
// as it is (the very file, not a copy of it), also where a new one could not
// have been written (a full disk); any other is replaced by the run as
// written (a record the file no longer gives as written taken from what
// the program holds), or, where the disk is full, left as it was with the reason.
void TestRunDataFile::savedOverItsOwnFileOnlyWhereItDiffers_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<bool>("asWritten");
    for (const bool diskFull : {false, true}) {
        const char *disk = diskFull ? "the disk full" : "room on the disk";
        QTest::addRow("untouched, %s", disk) << "" << diskFull << true;
        QTest::addRow("a record byte changed, %s", disk)
            << "a record byte changed" << diskFull << false;
        QTest::addRow("a header byte changed, %s", disk)
            << "a header byte changed" << diskFull << false;
        QTest::addRow("bytes added after the records, %s", disk)
            << "bytes added after the records" << diskFull << false;
    }
}

void TestRunDataFile::savedOverItsOwnFileOnlyWhereItDiffers()
{
    QFETCH(QString, change);
    QFETCH(bool, diskFull);
    QFETCH(bool, asWritten);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.rgadata");
    Run run;
    RunDataFileWriter writer;
    QVERIFY(writer.create(path, headerFor(run.cfgs), true));
    const qint64 headerEnd = QFileInfo(path).size();
    for (int c = 0; c < 3; ++c) {
        run.cycle(c);
        QVERIFY(writer.appendCycle(run.steps));
    }
    QVERIFY(writer.finish(run.steps));
    const QByteArray written = readAll(path);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const auto patch = [&file](qint64 at, QByteArray bytes) {
            return file.seek(at) && file.write(bytes) == bytes.size();
        };
        if (change == "a record byte changed")
            QVERIFY(patch(written.size() - 1, QByteArray(1, char(written.back() ^ 1))));
        else if (change == "a header byte changed")
            QVERIFY(patch(headerEnd - 2, QByteArray(1, char(written.at(headerEnd - 2) ^ 1))));
        else if (change == "bytes added after the records")
            QVERIFY(patch(written.size(), "more"));
    }
    const QByteArray found = readAll(path);
    const auto inode = [](const QString &file) {
        struct stat info = {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
    };
    const auto fileBefore = inode(path);

    QString error;
    bool leftAsWritten = false;
    RunDataFileWriter::FileRead read;
    bool saved = false;
    {
        std::optional<FileSizeLimit> full;
        if (diskFull) {
            full.emplace(headerEnd / 2);
            if (!full->isActive())
                QSKIP("no file size limit on this system");
        }
        // The last cycle as the steps still hold it.
        const auto lastCycle = [&](int record) {
            return record == 2 ? encodeRunRecord(run.steps, true, writer.recordUnit(), nullptr)
                               : QByteArray();
        };
        saved = writer.saveWholeOverItsFile(&error, &leftAsWritten, &read, lastCycle);
    }
    QCOMPARE(leftAsWritten, asWritten);
    QCOMPARE(read.notAsWritten().isEmpty(), change.isEmpty() || change.startsWith("bytes added"));
    if (asWritten) {
        QVERIFY2(saved && error.isEmpty(), qPrintable(error));
        QCOMPARE(inode(path), fileBefore);
        QCOMPARE(readAll(path), written);
    } else if (diskFull) {
        QVERIFY(!saved);
        QVERIFY2(!error.isEmpty(), "the failure says why");
        QCOMPARE(inode(path), fileBefore);
        QCOMPARE(readAll(path), found);
    } else {
        QVERIFY2(saved, qPrintable(error));
        QVERIFY(inode(path) != fileBefore);
        QCOMPARE(readAll(path), written);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"run.rgadata"});
}

int main(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    if (argc == 4 && qstrcmp(argv[1], "--write-run-limited") == 0) {
        QCoreApplication app(argc, argv);
        return writeRunUnderLimit(QString::fromLocal8Bit(argv[2]),
                                  QByteArray(argv[3]).toLongLong());
    }
#endif
#ifdef Q_OS_LINUX
    if (argc == 4 && qstrcmp(argv[1], "--open-run-limited") == 0) {
        QCoreApplication app(argc, argv);
        return openUnderAddressLimit(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "1") == 0);
    }
    if (argc == 3 && qstrcmp(argv[1], "--open-run") == 0) {
        QCoreApplication app(argc, argv);
        return openAndReportPeak(QString::fromLocal8Bit(argv[2]));
    }
#endif
    if (argc == 3 && qstrcmp(argv[1], "--write-run") == 0) {
        QCoreApplication app(argc, argv);
        return writeRunUntilKilled(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestRunDataFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rundatafile.moc"
