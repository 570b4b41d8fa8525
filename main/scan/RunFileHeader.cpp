/*
 * Converts the header of a run data file between its stored form and its objects. Writing gathers
 * the values in a Source and turns them into one JSON object; reading goes through readJson for a
 * full header, or through readSteps when only the steps and the unit are wanted, and both
 * directions share the keys in HeaderKey. The binary index is a separate row of 64-bit slots whose
 * layout depends on the version, so DataFileIndex needs its version before it reads. RecordUnit
 * takes the unit and the sensitivities from the same JSON to convert recorded values to a step's
 * unit. RunFileHeader owns its steps, and takeOver moves them from one header to another.
 */
#include "RunFileHeader.h"

#include "PressureUnits.h"
#include "Schedule.h"
#include "StepConfig.h"
#include "StepLimits.h"
#include "core/AnalogInMap.h"
#include "core/DataFileResult.h"
#include "core/SwEnums.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20Params.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>

#include <utility>

QByteArray RunDataFile::headerText()
{
    QByteArray text("KVB_RGA_DATA_FILE\r\n");
    // The zero byte is appended separately because the constructor stops at the first one. The
    // result is 19 + 1 + 12 = 32 bytes.
    text.append('\0');
    text.append(QByteArray(12, ' '));
    return text;
}

void DataFileIndex::reset()
{
    // The version survives because it decides how the slots are read.
    const qint32 keep = version;
    *this = DataFileIndex(keep);
}

void DataFileIndex::write(QDataStream &out) const
{
    // The number of slots is fixed and unused ones stay 0. read() takes them in this same order,
    // except that for version 14 it passes over one slot after dataStart.
    QList<qint64> cells(RunDataFile::indexSlots, 0);
    cells[0] = jsonOffset;
    cells[1] = dataStart;
    cells[2] = jsonLength;
    cells[3] = dataLength;
    cells[4] = recordCount;
    cells[5] = firstRecordSize;
    cells[6] = dataStepCount;
    // Sizes start at slot 7, and those beyond the last slot are dropped: 100 slots have room for
    // 93.
    for (qsizetype i = 0; i < partSizes.size() && 7 + i < RunDataFile::indexSlots; ++i)
        cells[7 + i] = partSizes.at(i);
    out << quint32(cells.size());
    for (qint64 v : cells)
        out << v;
}

// `left` is measured before the count is read, so it includes the count's own 4 bytes: 100 slots
// need 800 bytes and `left` must be at least 804. Fields change only once the slots have been
// read.
bool DataFileIndex::read(QDataStream &in, qint64 left, QString *problem)
{
    const qint64 at = in.device()->pos();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * 8 > left - 4) {
        if (problem)
            *problem = QStringLiteral("index slot count %1 at offset %2 needs more than the %3 "
                                      "bytes left")
                           .arg(count)
                           .arg(at)
                           .arg(left);
        return false;
    }
    // Writers write 100 slots; more are passed over, not held.
    const quint32 kept = qMin<quint32>(count, RunDataFile::indexSlots);
    QList<qint64> cells(kept);
    for (quint32 i = 0; i < kept; ++i)
        in >> cells[i];
    // Moves the device past the slots not held, so that the caller finds the marker behind the
    // index.
    in.device()->skip(qint64(count - kept) * 8);
    if (in.status() != QDataStream::Ok) {
        if (problem)
            *problem = QStringLiteral("index at offset %1 is cut short").arg(at);
        return false;
    }
    const qint32 keep = version;
    // Clears the part sizes of an earlier reading, to which the loop below would otherwise append.
    reset();
    version = keep;
    // An index without slots is accepted, with the fields as reset left them.
    if (count == 0) {
        qWarning() << "Empty metadata";
        return true;
    }
    qsizetype k = 0;
    // A slot missing from a short index reads as 0 rather than failing. k moves on even then, so
    // the positions stay in step.
    auto next = [&]() -> qint64 { return k < cells.size() ? cells.at(k++) : (++k, 0); };
    jsonOffset = next();
    dataStart = next();
    // Version 14 has one more slot here; without passing over it each later field would take its
    // neighbour's value.
    if (version == 14)
        next();
    jsonLength = qint32(next());
    dataLength = next();
    recordCount = next();
    firstRecordSize = next();
    dataStepCount = qint32(next());
    // Bounded by the slots held as well as by the count from the file: a count of 500 with 100
    // slots gives 93 sizes, or 92 in version 14. A negative count gives none.
    for (qint32 i = 0; i < dataStepCount && k < cells.size(); ++i)
        partSizes.append(next());
    return true;
}

// ---------------------------------------------------------------------------

namespace {

namespace HeaderKey {
// These texts are part of the file format: if one changes, its value is no longer found in files
// already written.
const QString connection = QStringLiteral("connection");
const QString schedule = QStringLiteral("schedule");
const QString rgaParams = QStringLiteral("rgaParams");
const QString oldRgaParams = QStringLiteral("headValues"); // read, never written
const QString cfgs = QStringLiteral("cfgs");
const QString dataUnit = QStringLiteral("dataUnit");
const QString pressureReduction = QStringLiteral("enablePressureReduction");
const QString pressureReductionFactor = QStringLiteral("pressureReductionScalingFactor");
const QString ssQueryOpts = QStringLiteral("ssQueryOpts");
const QString iinMap = QStringLiteral("analogIinMap");
const QString vinMap = QStringLiteral("analogVinMap");
} // namespace HeaderKey

} // namespace

RunFileHeader::RunFileHeader()
    : schedule(std::make_unique<Schedule>())
{
    connection.clear();
}

RunFileHeader::~RunFileHeader()
{
    // Steps that must outlive the header have to be cloned or moved out with takeOver.
    qDeleteAll(cfgs);
}

QJsonObject RunFileHeader::toJson(const Source &values)
{
    // A null part becomes an empty object, so its key is still written.
    auto objectOf = [](const auto *part) {
        QJsonObject object;
        if (part)
            part->toJson(object);
        return object;
    };
    QJsonObject connection;
    values.connection.toJson(connection);
    QJsonObject params;
    // Without parameters an empty object is written, which readJson answers with
    // DataFile_NoRgaParams.
    if (values.rgaParams)
        values.rgaParams->toJson(params, false);
    QJsonObject opts;
    // JSON keys are text, so the number becomes a string, and a value is reduced to 0 or 1: key 7
    // with value 5 is written as "7": 1. readJson turns it back.
    for (auto it = values.ssQueryOpts.cbegin(); it != values.ssQueryOpts.cend(); ++it)
        opts.insert(QString::number(it.key()), it.value() != 0 ? 1 : 0);
    QJsonObject json;
    json.insert(HeaderKey::connection, connection);
    json.insert(HeaderKey::schedule, objectOf(values.schedule));
    json.insert(HeaderKey::rgaParams, params);
    json.insert(HeaderKey::cfgs, writeStepList(values.cfgs));
    json.insert(HeaderKey::dataUnit, values.dataUnit);
    json.insert(HeaderKey::pressureReduction, values.pressureReduction);
    json.insert(HeaderKey::pressureReductionFactor, values.pressureReductionFactor);
    json.insert(HeaderKey::ssQueryOpts, opts);
    json.insert(HeaderKey::iinMap, objectOf(values.iinMap));
    json.insert(HeaderKey::vinMap, objectOf(values.vinMap));
    return json;
}

QJsonObject RunFileHeader::toJson() const
{
    // Only lends the pointers of this header for the length of the call; ownership stays here.
    Source values;
    values.connection = connection;
    values.schedule = schedule.get();
    values.rgaParams = rgaParams.get();
    values.cfgs = cfgs;
    values.dataUnit = dataUnit;
    values.pressureReduction = pressureReduction;
    values.pressureReductionFactor = pressureReductionFactor;
    values.ssQueryOpts = ssQueryOpts;
    values.iinMap = iinMap.get();
    values.vinMap = vinMap.get();
    return toJson(values);
}

namespace {

std::unique_ptr<RgaParams> makeParams(const QJsonObject &json)
{
    std::unique_ptr<RgaParams> params;
    // Anything but the number of RgaZ20Params, a missing one included, gives RgaV00Params, so
    // callers never get null.
    if (json.value(QStringLiteral("rtti")).toInt() == RgaZ20Params::Rtti)
        params = std::make_unique<RgaZ20Params>();
    else
        params = std::make_unique<RgaV00Params>();
    params->fromJson(json);
    return params;
}

// Builds the analog-input map of the key when the header names one; a name
// or unit longer than a header holds is the problem returned instead. One
// longer than the I/O set-up takes is kept whole: the tables show it cut
// short, with the whole in a tool tip.
QString readMap(const QJsonObject &json, const QString &key, int type,
                std::unique_ptr<AnalogInMap> &map)
{
    // A missing key is no problem: the map stays as it was and the empty text means success.
    if (!json.contains(key))
        return QString();
    const QJsonObject object = json.value(key).toObject();
    // Both texts are checked before the map is built, so a refused one leaves the caller's map
    // untouched.
    for (const char *text : {"measName", "unit"}) {
        const QString problem
            = StepLimits::problemOfText(object, text, HeaderLimits::maxMapTextLength, key);
        if (!problem.isEmpty())
            return problem;
    }
    map = std::make_unique<AnalogInMap>(type);
    map->fromJson(object);
    return QString();
}

} // namespace

RecordUnit RecordUnit::ofHeader(const QJsonObject &json)
{
    RecordUnit result;
    const QJsonValue unit = json.value(HeaderKey::dataUnit);
    if (!unit.isDouble())
        return result;
    // A number that is no whole int, such as 2.5, leaves the default unit in place.
    result.unit = unit.toInt(result.unit);
    const QJsonObject params = json.value(HeaderKey::rgaParams).toObject();
    if (!params.isEmpty()) {
        const std::unique_ptr<RgaParams> rga = makeParams(params);
        result.ppSensitivity = rga->ppSensitivity();
        result.tpSensitivity = rga->tpSensitivity();
    }
    return result;
}

RecordUnit::Factors RecordUnit::factorsFrom(int stepUnit) const
{
    // A negative unit has nothing to convert from and equal units need no conversion, so both
    // return the default factors.
    if (unit < 0 || stepUnit == unit)
        return {};
    // The two factors convert between the same units and differ only in the sensitivity used.
    return {PressureUnits::conversionFactor(unit, stepUnit, ppSensitivity),
            PressureUnits::conversionFactor(unit, stepUnit, tpSensitivity)};
}

// Fills the header piece by piece, so after a failure it can hold some of the new values, and
// *problem says why. Use the fields only after DataFile_Ok.
int RunFileHeader::readJson(const QJsonObject &source, QString *problem)
{
    json = source;
    // The old key counts only when the new one is absent; an empty object under the new key is not
    // replaced by the old values.
    const bool oldParams = !source.contains(HeaderKey::rgaParams);
    const QString &paramsKey = oldParams ? HeaderKey::oldRgaParams : HeaderKey::rgaParams;
    const QJsonObject params = source.value(paramsKey).toObject();
    *problem = HeaderLimits::problemOfInstrumentTexts(
        source.value(HeaderKey::connection).toObject(), params, paramsKey);
    // Over-long texts are refused before the connection or the parameters are built from them.
    if (!problem->isEmpty())
        return DataFile_Corrupted;
    if (source.contains(HeaderKey::connection))
        connection.fromJson(source.value(HeaderKey::connection).toObject());
    schedule->fromJson(source.value(HeaderKey::schedule).toObject());
    if (!StepLimits::readStepList(source.value(HeaderKey::cfgs), StepLimits::maxSteps, cfgs,
                                  problem))
        return DataFile_Corrupted;
    const QJsonValue opts = source.value(HeaderKey::ssQueryOpts);
    if (opts.isObject()) {
        const QJsonObject o = opts.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            const int id = it.key().toInt(&ok);
            // Keys that are not whole numbers are passed over without failing the header.
            if (ok)
                ssQueryOpts.insert(id, it.value().toInt() != 0 ? 1 : 0);
        }
    }
    *problem = readMap(source, HeaderKey::iinMap, SW::Analog_I, iinMap);
    if (problem->isEmpty())
        *problem = readMap(source, HeaderKey::vinMap, SW::Analog_V, vinMap);
    if (!problem->isEmpty())
        return DataFile_Corrupted;
    // Comes after the steps and maps, so these are already read when DataFile_NoRgaParams is
    // returned, while the unit and the pressure reduction are not.
    if (params.isEmpty()) {
        *problem = QStringLiteral("no RGA parameters");
        return DataFile_NoRgaParams;
    }
    rgaParams = makeParams(params);
    // A missing or unusable unit keeps the value the header had before, so a caller can set its
    // default first.
    if (source.contains(HeaderKey::dataUnit))
        dataUnit = source.value(HeaderKey::dataUnit).toInt(dataUnit);
    pressureReduction = source.value(HeaderKey::pressureReduction).toBool(false);
    pressureReductionFactor = source.value(HeaderKey::pressureReductionFactor).toDouble(1.0);
    return DataFile_Ok;
}

// Unlike readJson it asks for no RGA parameters, so a reference file is not refused for lacking
// them.
int RunFileHeader::readSteps(const QJsonObject &source, QString *problem)
{
    if (!StepLimits::readStepList(source.value(HeaderKey::cfgs), StepLimits::maxSteps, cfgs,
                                  problem))
        return DataFile_Corrupted;
    if (source.contains(HeaderKey::dataUnit))
        dataUnit = source.value(HeaderKey::dataUnit).toInt(dataUnit);
    return DataFile_Ok;
}

// Moves the steps, parameters and maps out of `other` and copies the rest. The steps held before
// are returned, not deleted, and from then on belong to the caller.
QList<BaseCfg *> RunFileHeader::takeOver(RunFileHeader &other)
{
    version = other.version;
    singlePrecision = other.singlePrecision;
    index = other.index;
    json = other.json;
    connection = other.connection;
    QList<BaseCfg *> previous = std::exchange(cfgs, other.cfgs);
    // Without this the destructor of `other` would delete the steps that now belong here.
    other.cfgs.clear();
    // Copied into the existing object, so pointers to this header's schedule stay valid.
    schedule->copyFrom(other.schedule.get());
    rgaParams = std::move(other.rgaParams);
    dataUnit = other.dataUnit;
    pressureReduction = other.pressureReduction;
    pressureReductionFactor = other.pressureReductionFactor;
    ssQueryOpts = other.ssQueryOpts;
    iinMap = std::move(other.iinMap);
    vinMap = std::move(other.vinMap);
    return previous;
}
