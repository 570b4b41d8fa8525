#include "RunDataFile.h"

#include "FileManager.h"
#include "PressureUnits.h"
#include "Schedule.h"
#include "SpectrumStepData.h"
#include "StepConfig.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20Params.h"

#include <QBuffer>
#include <QtEndian>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr auto streamVersion = QDataStream::Qt_4_8;

void setUpStream(QDataStream &s, bool single)
{
    s.setVersion(streamVersion);
    s.setByteOrder(QDataStream::LittleEndian);
    s.setFloatingPointPrecision(single ? QDataStream::SinglePrecision
                                       : QDataStream::DoublePrecision);
}

bool writesPart(const BaseStepData *step)
{
    return step && !step->isDisabled() && step->dataMode() != 0;
}

qint64 bytesLeft(const QDataStream &in)
{
    const QIODevice *dev = in.device();
    return dev->size() - dev->pos();
}

int floatSize(const QDataStream &in)
{
    return in.floatingPointPrecision() == QDataStream::SinglePrecision ? 4 : 8;
}

} // namespace

QByteArray RunDataFile::headerText()
{
    QByteArray text("KVB_RGA_DATA_FILE\r\n");
    text.append('\0');
    text.append(QByteArray(12, ' '));
    return text;
}

void DataFileIndex::reset()
{
    const qint32 keep = version;
    *this = DataFileIndex(keep);
}

void DataFileIndex::write(QDataStream &out) const
{
    QList<qint64> cells(RunDataFile::indexSlots, 0);
    cells[0] = jsonOffset;
    cells[1] = dataStart;
    cells[2] = jsonLength;
    cells[3] = dataLength;
    cells[4] = recordCount;
    cells[5] = firstRecordSize;
    cells[6] = dataStepCount;
    for (qsizetype i = 0; i < partSizes.size() && 7 + i < RunDataFile::indexSlots; ++i)
        cells[7 + i] = partSizes.at(i);
    out << quint32(cells.size());
    for (qint64 v : cells)
        out << v;
}

bool DataFileIndex::read(QDataStream &in, qint64 left)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * 8 > left - 4)
        return false;
    QList<qint64> cells(count);
    for (quint32 i = 0; i < count; ++i)
        in >> cells[i];
    if (in.status() != QDataStream::Ok)
        return false;
    const qint32 keep = version;
    reset();
    version = keep;
    if (count == 0) {
        qWarning() << "Empty metadata";
        return true;
    }
    qsizetype k = 0;
    auto next = [&]() -> qint64 { return k < cells.size() ? cells.at(k++) : (++k, 0); };
    jsonOffset = next();
    dataStart = next();
    if (version == 14)
        next();
    jsonLength = qint32(next());
    dataLength = next();
    recordCount = qint32(next());
    firstRecordSize = next();
    dataStepCount = qint32(next());
    for (qint32 i = 0; i < dataStepCount && k < cells.size(); ++i)
        partSizes.append(next());
    return true;
}

// ---------------------------------------------------------------------------

RunFileHeader::RunFileHeader() = default;

RunFileHeader::~RunFileHeader()
{
    qDeleteAll(cfgs);
}

// ---------------------------------------------------------------------------

QByteArray encodeRunRecord(const QList<BaseStepData *> &steps, bool single,
                           QList<qint64> *partSizes)
{
    // A record must keep the size of the first, or every later one is read
    // at the wrong offset: check all parts before writing any.
    for (const BaseStepData *step : steps) {
        if (!writesPart(step))
            continue;
        bool complete = false;
        if (auto *spectrum = qobject_cast<const SpectrumStepData *>(step)) {
            const SpectrumScan *last = spectrum->lastScan();
            complete = last && last->values.size() == spectrum->pointsPerScan();
        } else if (auto *pvst = qobject_cast<const PvstStepData *>(step)) {
            complete = !pvst->scanStartTimes().isEmpty();
            for (int i = 0; complete && i < pvst->massSeriesCount(); ++i)
                complete = !pvst->massSeries(i)->values.isEmpty();
        }
        if (!complete) {
            qCritical().noquote() << "writeLatestRunDataToFile: step" << step->stepIndex() + 1
                                  << step->modeName()
                                  << "has no complete latest scan; the cycle is not written";
            return QByteArray();
        }
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    setUpStream(out, single);

    AuxSample head;
    for (const BaseStepData *step : steps) {
        if (writesPart(step) && step->dataMode() != ScanMode_LeakTest) {
            head = step->latestAuxSample();
            break;
        }
    }
    out << head.totalPressure << head.rtdTemperature << head.flangeTemperature
        << head.analogInVoltage << head.analogInCurrent << qint32(head.gpioInput);

    int ordinal = 0;
    for (const BaseStepData *step : steps) {
        if (!writesPart(step))
            continue;
        ++ordinal;
        const qint64 before = buffer.pos();
        if (auto *spectrum = qobject_cast<const SpectrumStepData *>(step)) {
            const SpectrumScan *last = spectrum->lastScan();
            out << last->time << quint32(last->values.size());
            for (double v : last->values)
                out << v;
        } else if (auto *pvst = qobject_cast<const PvstStepData *>(step)) {
            out << pvst->scanStartTimes().last();
            for (int i = 0; i < pvst->massSeriesCount(); ++i)
                out << pvst->massSeries(i)->values.last();
        }
        if (partSizes && partSizes->size() < ordinal)
            partSizes->append(buffer.pos() - before);
    }
    return bytes;
}

// ---------------------------------------------------------------------------

RunDataFileWriter::RunDataFileWriter() = default;
RunDataFileWriter::~RunDataFileWriter() = default;

bool RunDataFileWriter::isOpen() const
{
    return m_file && m_file->isOpen();
}

static void writeHeaderSections(QDataStream &out, const QJsonObject &header, bool single,
                                DataFileIndex &index)
{
    out.writeRawData(RunDataFile::headerText().constData(), RunDataFile::headerTextSize);
    out << qint32(RunDataFile::currentVersion) << qint8(single ? 1 : 0);
    index.position = out.device()->pos();
    index.write(out);
    out << RunDataFile::sectionMarker;
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    index.jsonOffset = out.device()->pos();
    out << json;
    index.jsonLength = qint32(4 + json.size());
    out << RunDataFile::sectionMarker;
}

bool RunDataFileWriter::create(const QString &path, const QJsonObject &header, bool single)
{
    m_out.reset();
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    m_out = std::make_unique<QDataStream>(m_file.get());
    setUpStream(*m_out, single);
    m_index = DataFileIndex(RunDataFile::currentVersion);
    m_records = 0;
    writeHeaderSections(*m_out, header, single, m_index);
    // Slots 0 and 2 stay zero on disk until the run ends; readers of an
    // unfinished file find the JSON by position.
    m_file->flush();
    return m_out->status() == QDataStream::Ok;
}

bool RunDataFileWriter::appendCycle(const QList<BaseStepData *> &steps)
{
    if (!isOpen())
        return false;
    if (m_index.dataStart == 0)
        m_index.dataStart = m_file->pos();
    const bool single = m_out->floatingPointPrecision() == QDataStream::SinglePrecision;
    QList<qint64> *sizes = m_index.partSizes.isEmpty() ? &m_index.partSizes : nullptr;
    const QByteArray record = encodeRunRecord(steps, single, sizes);
    if (record.isEmpty())
        return false;
    if (m_file->write(record) != record.size()) {
        m_error = m_file->errorString();
        return false;
    }
    ++m_records;
    if (m_index.firstRecordSize == 0)
        m_index.firstRecordSize = record.size();
    m_file->flush();
    return true;
}

bool RunDataFileWriter::finish(const QList<BaseStepData *> &steps)
{
    if (!isOpen())
        return false;
    const qint64 end = m_file->size();
    m_index.dataLength = m_index.dataStart ? end - m_index.dataStart : end;
    m_index.recordCount = m_records;
    int dataSteps = 0;
    for (const BaseStepData *step : steps)
        dataSteps += writesPart(step) ? 1 : 0;
    m_index.dataStepCount = dataSteps;
    m_file->seek(m_index.position);
    m_index.write(*m_out);
    const bool ok = m_out->status() == QDataStream::Ok;
    m_out.reset();
    m_file->close();
    m_file.reset();
    return ok;
}

bool RunDataFileWriter::writeHeaderOnly(const QString &path, const QJsonObject &header)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    setUpStream(out, true);
    DataFileIndex index(RunDataFile::currentVersion);
    writeHeaderSections(out, header, true, index);
    const qint64 end = file.pos();
    index.dataLength = end;
    file.seek(index.position);
    index.write(out);
    return out.status() == QDataStream::Ok;
}

// ---------------------------------------------------------------------------

int RunDataFileReader::open(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return DataFile_NotFound;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return DataFile_CannotOpen;
    }
    m_bytes = file.readAll();
    return DataFile_Ok;
}

static std::unique_ptr<RgaParams> makeParams(const QJsonObject &json)
{
    std::unique_ptr<RgaParams> params;
    if (json.value(QStringLiteral("rtti")).toInt() == 102)
        params = std::make_unique<RgaZ20Params>();
    else
        params = std::make_unique<RgaV00Params>();
    params->fromJson(json);
    return params;
}

static int readJsonHeader(const QJsonObject &json, RunFileHeader &header)
{
    header.json = json;
    header.schedule = std::make_unique<Schedule>();
    header.schedule->fromJson(json.value(QStringLiteral("schedule")).toObject());
    readStepList(json.value(QStringLiteral("cfgs")).toArray(), header.cfgs);
    const QJsonValue opts = json.value(QStringLiteral("ssQueryOpts"));
    if (opts.isObject()) {
        const QJsonObject o = opts.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            const int id = it.key().toInt(&ok);
            if (ok)
                header.ssQueryOpts.insert(id, it.value().toInt() != 0 ? 1 : 0);
        }
    }
    QJsonObject params = json.value(QStringLiteral("rgaParams")).toObject();
    if (!json.contains(QStringLiteral("rgaParams")))
        params = json.value(QStringLiteral("headValues")).toObject();
    if (params.isEmpty())
        return DataFile_NoRgaParams;
    header.rgaParams = makeParams(params);
    if (json.contains(QStringLiteral("dataUnit")))
        header.dataUnit = json.value(QStringLiteral("dataUnit")).toInt(header.dataUnit);
    header.pressureReduction = json.value(QStringLiteral("enablePressureReduction")).toBool(false);
    header.pressureReductionFactor =
        json.value(QStringLiteral("pressureReductionScalingFactor")).toDouble(1.0);
    return DataFile_Ok;
}

// Versions 6 to 9: binary sections after the first marker.
static int readLegacyHeader(QDataStream &in, RunFileHeader &header)
{
    auto marker = [&in]() {
        qint32 m = 0;
        in >> m;
        return in.status() == QDataStream::Ok && m == RunDataFile::sectionMarker;
    };
    // Connection record: three text fields, not kept here.
    for (int i = 0; i < 3; ++i) {
        quint32 len = 0;
        in >> len;
        if (len == 0xFFFFFFFF)
            continue;
        if (in.status() != QDataStream::Ok || qint64(len) > bytesLeft(in))
            return DataFile_Corrupted;
        in.skipRawData(int(len));
    }
    if (!marker())
        return DataFile_Corrupted;
    header.schedule = std::make_unique<Schedule>();
    in >> *header.schedule;
    if (in.status() != QDataStream::Ok || !marker())
        return DataFile_Corrupted;
    quint32 pairs = 0;
    in >> pairs;
    if (in.status() != QDataStream::Ok || qint64(pairs) * 8 > bytesLeft(in))
        return DataFile_Corrupted;
    QJsonObject params;
    for (quint32 i = 0; i < pairs; ++i) {
        QByteArray key, value;
        quint32 len = 0;
        in >> len;
        if (in.status() != QDataStream::Ok || (len != 0xFFFFFFFF && qint64(len) > bytesLeft(in)))
            return DataFile_Corrupted;
        if (len != 0xFFFFFFFF) {
            key.resize(len);
            in.readRawData(key.data(), int(len));
        }
        in >> len;
        if (in.status() != QDataStream::Ok || (len != 0xFFFFFFFF && qint64(len) > bytesLeft(in)))
            return DataFile_Corrupted;
        if (len != 0xFFFFFFFF) {
            value.resize(len);
            in.readRawData(value.data(), int(len));
        }
        params.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    }
    if (!marker())
        return DataFile_Corrupted;
    header.rgaParams = std::make_unique<RgaV00Params>();
    header.rgaParams->fromJson(params);
    qint32 entries = 0;
    in >> entries;
    if (in.status() != QDataStream::Ok || entries < 0 || qint64(entries) * 9 > bytesLeft(in))
        return DataFile_Corrupted;
    
    for (qint32 i = 0; i < entries; ++i) {
        qint32 mode = 0, ignored = 0;
        bool flag = false;
        in >> mode >> flag >> ignored;
        if (in.status() != QDataStream::Ok)
            return DataFile_Corrupted;
        if (isSpectrumMode(mode)) {
            auto *cfg = new MassRangeCfg(mode, nullptr);
            in >> *cfg;
            if (mode == ScanMode_Histogram)
                cfg->setPointsPerAmu(1);
            header.cfgs.append(cfg);
        } else if (isPvstMode(mode)) {
            auto *cfg = new MultiMassCfg(mode, nullptr);
            in >> *cfg;
            header.cfgs.append(cfg);
        }
        if (in.status() != QDataStream::Ok)
            return DataFile_Corrupted;
    }
    qint32 tail = 0;
    in >> tail;
    return in.status() == QDataStream::Ok ? DataFile_Ok : DataFile_Corrupted;
}

int RunDataFileReader::readHeader(RunFileHeader &header, int preferenceUnit)
{
    m_error.clear();
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    if (m_bytes.size() < RunDataFile::headerTextSize
        || m_bytes.left(20) != RunDataFile::headerText().left(20))
        return DataFile_Invalid;
    buffer.seek(RunDataFile::headerTextSize);
    QDataStream in(&buffer);
    setUpStream(in, true);
    qint32 version = 0;
    qint8 flag = 0;
    in >> version;
    if (in.status() != QDataStream::Ok)
        return DataFile_Corrupted;
    header.version = version;
    FileManager::setDataFileVersion(version);
    if (version < RunDataFile::oldestVersion || version > RunDataFile::currentVersion)
        return DataFile_BadVersion;
    in >> flag;
    header.singlePrecision = flag != 0;
    setUpStream(in, header.singlePrecision);
    header.index = DataFileIndex(version);
    if (version >= 14) {
        if (!header.index.read(in, bytesLeft(in)))
            return DataFile_Corrupted;
    } else {
        quint32 count = 0;
        in >> count;
        if (in.status() != QDataStream::Ok || qint64(count) * 4 > bytesLeft(in))
            return DataFile_Corrupted;
        in.skipRawData(int(count) * 4);
    }
    qint32 marker = 0;
    in >> marker;
    if (in.status() != QDataStream::Ok || marker != RunDataFile::sectionMarker)
        return DataFile_Corrupted;
    header.dataUnit = preferenceUnit;
    header.ssQueryOpts.clear();
    header.pressureReduction = false;
    header.pressureReductionFactor = 1.0;
    int result = DataFile_Ok;
    if (version >= 10) {
        quint32 len = 0;
        in >> len;
        if (in.status() != QDataStream::Ok || len == 0xFFFFFFFF || qint64(len) > bytesLeft(in))
            return DataFile_Corrupted;
        const QByteArray text = m_bytes.mid(buffer.pos(), len);
        in.skipRawData(int(len));
        in >> marker;
        if (in.status() != QDataStream::Ok || marker != RunDataFile::sectionMarker)
            return DataFile_Corrupted;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            qCritical().noquote() << "Failed to parse header -" << error.errorString();
            return DataFile_Corrupted;
        }
        if (!doc.isObject() || doc.object().isEmpty())
            return DataFile_Corrupted;
        result = readJsonHeader(doc.object(), header);
    } else {
        result = readLegacyHeader(in, header);
    }
    m_pos = buffer.pos();
    if (result == DataFile_Ok && header.cfgs.isEmpty())
        result = DataFile_NoCfgs;
    return result;
}

qint64 RunDataFileReader::dataEnd(const RunFileHeader &header) const
{
    const qint64 size = m_bytes.size();
    if (header.version < 8)
        return size;
    if (header.version <= 13) {
        qint64 end = size;
        for (qint64 at = size - RunDataFile::trailerSize; at >= 0;
             at -= RunDataFile::trailerSize) {
            if (qFromLittleEndian<qint32>(m_bytes.constData() + at) != RunDataFile::trailerMarker)
                break;
            end = at;
        }
        return end;
    }
    qint64 end = header.index.dataStart + header.index.dataLength;
    if (header.version >= 15 && size > end)
        end = size;
    return qBound<qint64>(0, end, size);
}

int RunDataFileReader::readRecord(QDataStream &in, int version, qsizetype cfgCount,
                                  const QList<BaseStepData *> &steps, double pp, double tp,
                                  bool convert)
{
    const int fsize = floatSize(in);
    AuxSample work;
    if (version >= 18) {
        double values[5];
        qint32 gpio = 0;
        for (double &v : values)
            in >> v;
        in >> gpio;
        if (in.status() != QDataStream::Ok)
            return DataFile_Corrupted;
        work.totalPressure = convert ? values[0] * tp : values[0];
        work.rtdTemperature = values[1];
        work.flangeTemperature = values[2];
        work.analogInVoltage = values[3];
        work.analogInCurrent = values[4];
        work.gpioInput = gpio;
    }
    // The whole record is decoded before any step changes, so a short or
    // mismatched record leaves the steps as they were.
    struct Part
    {
        qint64 time = 0;
        QList<double> values;
        AuxSample aux;
    };
    QList<Part> parts;
    for (qsizetype i = 0; i < cfgCount && i < steps.size(); ++i) {
        const BaseStepData *step = steps.at(i);
        if (!writesPart(step))
            continue;
        Part part;
        in >> part.time;
        if (isSpectrumMode(step->dataMode())) {
            auto *spectrum = qobject_cast<const SpectrumStepData *>(step);
            if (!spectrum)
                return DataFile_WrongClass;
            quint32 count = 0;
            in >> count;
            if (in.status() != QDataStream::Ok || count > quint32(RunDataFile::maxPoints)
                || qint64(count) * fsize > bytesLeft(in)
                || int(count) != spectrum->pointsPerScan())
                return DataFile_Corrupted;
            part.values.resize(count);
            for (double &v : part.values)
                in >> v;
        } else {
            auto *pvst = qobject_cast<const PvstStepData *>(step);
            if (!pvst)
                return DataFile_WrongClass;
            const int n = pvst->massSeriesCount();
            if (qint64(n) * fsize > bytesLeft(in))
                return DataFile_Corrupted;
            part.values.resize(n);
            for (double &v : part.values)
                in >> v;
        }
        if (convert) {
            for (double &v : part.values)
                v *= pp;
        }
        if (version < 17) {
            const bool spectrum = isSpectrumMode(step->dataMode());
            auto *pvst = qobject_cast<const PvstStepData *>(step);
            const bool rtd = pvst && pvst->rtdIncluded();
            double v = 0.0;
            auto readTp = [&]() {
                in >> v;
                work.totalPressure = convert ? v * tp : v;
            };
            if (version <= 10) {
                if (spectrum)
                    readTp();
                else if (rtd)
                    in >> work.rtdTemperature;
            } else if (version == 11) {
                readTp();
                if (!spectrum && rtd)
                    in >> work.rtdTemperature;
            } else {
                readTp();
                in >> work.rtdTemperature >> work.flangeTemperature;
                if (version >= 13) {
                    qint32 gpio = 0;
                    in >> work.analogInVoltage >> work.analogInCurrent >> gpio;
                    work.gpioInput = gpio;
                }
            }
        }
        if (in.status() != QDataStream::Ok)
            return DataFile_Corrupted;
        part.aux = work;
        parts.append(part);
    }
    qsizetype k = 0;
    for (qsizetype i = 0; i < cfgCount && i < steps.size(); ++i) {
        BaseStepData *step = steps.at(i);
        if (!writesPart(step))
            continue;
        Part &part = parts[k++];
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(step)) {
            auto *scan = new SpectrumScan;
            scan->time = part.time;
            scan->values = std::move(part.values);
            spectrum->appendStoredScan(scan);
        } else if (auto *pvst = qobject_cast<PvstStepData *>(step)) {
            pvst->appendRecord(part.time, part.values);
        }
        step->appendAuxSample(part.aux);
    }
    return DataFile_Ok;
}

int RunDataFileReader::readRecords(const RunFileHeader &header, const QList<BaseStepData *> &steps,
                                   int dataUnit, int *recordCount)
{
    if (recordCount)
        *recordCount = 0;
    if (header.cfgs.size() < 1 || header.cfgs.size() > RunDataFile::maxSteps)
        return DataFile_Corrupted;
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    setUpStream(in, header.singlePrecision);
    qint64 start = m_pos;
    if (header.version >= 14 && header.index.dataStart > 0)
        start = header.index.dataStart;
    if (start < m_pos || start > m_bytes.size())
        return DataFile_Corrupted;
    buffer.seek(start);
    const bool convert = header.dataUnit != dataUnit;
    const double ppSens = header.rgaParams ? header.rgaParams->ppSensitivity() : 0.0;
    const double tpSens = header.rgaParams ? header.rgaParams->tpSensitivity() : 0.0;
    const double pp = PressureUnits::conversionFactor(dataUnit, header.dataUnit, ppSens);
    const double tp = PressureUnits::conversionFactor(dataUnit, header.dataUnit, tpSens);
    const qint64 end = dataEnd(header);
    if (start >= end)
        return DataFile_NoData;
    // Reads only up to the data end.
    QBuffer limited;
    QByteArray window = QByteArray::fromRawData(m_bytes.constData(), end);
    limited.setData(window);
    limited.open(QIODevice::ReadOnly);
    limited.seek(start);
    in.setDevice(&limited);

    int count = 0;
    int result = readRecord(in, header.version, header.cfgs.size(), steps, pp, tp, convert);
    if (result != DataFile_Ok)
        return result;
    const qint64 size = limited.pos() - start;
    if (size <= 0)
        return DataFile_NoData;
    count = 1;
    qint64 total = 1 + (end - limited.pos()) / size;
    if (header.version >= 14 && header.index.recordCount > 0)
        total = qMin<qint64>(header.index.recordCount, 1 + (end - limited.pos()) / size);
    for (qint64 r = 1; r < total; ++r) {
        result = readRecord(in, header.version, header.cfgs.size(), steps, pp, tp, convert);
        if (result != DataFile_Ok)
            break;
        ++count;
    }
    if (recordCount)
        *recordCount = count;
    for (BaseStepData *step : steps) {
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(step))
            spectrum->showLastScan();
    }
    return result;
}

// ---------------------------------------------------------------------------

OpenedRun::~OpenedRun()
{
    qDeleteAll(steps);
}

int openRunBytes(const QByteArray &bytes, int dataUnit, OpenedRun &run)
{
    RunDataFileReader reader;
    reader.setBytes(bytes);
    int result = reader.readHeader(run.header, dataUnit);
    if (result != DataFile_Ok)
        return result;
    for (qsizetype i = 0; i < run.header.cfgs.size(); ++i) {
        BaseStepData *step = createStepData(int(i), run.header.cfgs.at(i), nullptr, nullptr);
        step->setDataUnit(dataUnit);
        run.steps.append(step);
    }
    return reader.readRecords(run.header, run.steps, dataUnit, &run.recordCount);
}

int openRunFile(const QString &path, int dataUnit, OpenedRun &run)
{
    RunDataFileReader reader;
    const int result = reader.open(path);
    if (result != DataFile_Ok)
        return result;
    return openRunBytes(reader.bytes(), dataUnit, run);
}

static int openBackground(const QString &path, int dataUnit, OpenedRun &run)
{
    const int result = openRunFile(path, dataUnit, run);
    if (result != DataFile_Ok)
        return result;
    if (run.header.version < 10)
        return DataFile_BadVersion;
    return run.steps.isEmpty() ? DataFile_NoCfgs : DataFile_Ok;
}

int readBackgroundScan(const QString &path, SpectrumScan &scan, int dataUnit)
{
    OpenedRun run;
    const int result = openBackground(path, dataUnit, run);
    if (result != DataFile_Ok)
        return result;
    auto *spectrum = qobject_cast<SpectrumStepData *>(run.steps.first());
    if (!spectrum)
        return DataFile_WrongClass;
    if (!spectrum->lastScan())
        return DataFile_NoData;
    scan = *spectrum->lastScan();
    return DataFile_Ok;
}

int readBackgroundSeries(const QString &path, QList<PvstSeries *> &series, int dataUnit)
{
    OpenedRun run;
    const int result = openBackground(path, dataUnit, run);
    if (result != DataFile_Ok)
        return result;
    auto *pvst = qobject_cast<PvstStepData *>(run.steps.first());
    if (!pvst)
        return DataFile_WrongClass;
    for (int i = 0; i < pvst->massSeriesCount(); ++i) {
        const PvstSeries *s = pvst->massSeries(i);
        if (s->values.isEmpty()) {
            qDeleteAll(series);
            series.clear();
            return DataFile_NoData;
        }
        auto *copy = new PvstSeries(s->mass, s->name);
        copy->values.append(s->values.last());
        series.append(copy);
    }
    return DataFile_Ok;
}
