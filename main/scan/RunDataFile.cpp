#include "RunDataFile.h"

#include "PressureUnits.h"
#include "Schedule.h"
#include "SpectrumStepData.h"
#include "StepConfig.h"
#include "StepLimits.h"
#include "foundation/SizeRefusal.h"
#include "foundation/SystemMemory.h"
#include "foundation/WholeFile.h"
#include "instrument/RgaV00Params.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <vector>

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

qint32 dataStepCount(const QList<BaseStepData *> &steps)
{
    return qint32(std::count_if(steps.begin(), steps.end(), writesPart));
}

qint64 bytesLeft(const QDataStream &in)
{
    const QIODevice *dev = in.device();
    return dev->size() - dev->pos();
}

} // namespace

// ---------------------------------------------------------------------------

namespace {

// Puts values one after another into record bytes as the file's data
// stream holds them: little-endian, floating values at the file's
// precision.
class RecordBytes
{
public:
    RecordBytes(char *at, bool single)
        : m_at(at)
        , m_single(single)
    {
    }
    void int32(qint32 v) { put(v); }
    void int64(qint64 v) { put(v); }
    void real(double v)
    {
        if (m_single)
            put(float(v));
        else
            put(v);
    }

private:
    template<typename T> void put(T v)
    {
        qToLittleEndian(v, m_at);
        m_at += sizeof(T);
    }

    char *m_at;
    bool m_single;
};

// Encodes the record of the latest cycle of a run's steps onto the end of
// a byte array.
class RecordEncoder
{
public:
    // The values go in the unit given: a step whose unit changed during the
    // run holds its values in another than the file's header names.
    RecordEncoder(const QList<BaseStepData *> &steps, bool single, const RecordUnit &unit)
        : m_single(single)
        , m_realSize(single ? 4 : 8)
    {
        m_recordSize = auxBlockSize();
        for (const BaseStepData *step : steps) {
            if (!writesPart(step))
                continue;
            Part part;
            part.step = step;
            part.spectrum = qobject_cast<const SpectrumStepData *>(step);
            part.factor = unit.factorsFrom(step->dataUnit()).pp;
            if (part.spectrum) {
                part.size = 8 + 4 + m_realSize * part.spectrum->pointsPerScan();
            } else if (auto *pvst = qobject_cast<const PvstStepData *>(step)) {
                part.starts = &pvst->scanStartTimes();
                for (int s = 0; s < pvst->massSeriesCount(); ++s)
                    part.series.append(&pvst->massSeries(s)->values);
                part.size = 8 + m_realSize * part.series.size();
            }
            m_recordSize += part.size;
            m_parts.append(part);
            if (!m_auxStep && step->dataMode() != ScanMode_LeakTest) {
                m_auxStep = step;
                m_totalPressureFactor = unit.factorsFrom(step->dataUnit()).tp;
            }
        }
    }

    // Appends the record of the latest cycle. False, with a critical log
    // line and out as it was, when a written step lacks its complete latest
    // scan. partSizes receives the size of each part while it holds fewer
    // sizes than the parts.
    bool append(QByteArray &out, QList<qint64> *partSizes = nullptr) const
    {
        // A record must keep the size of the first, or every later one is
        // read at the wrong offset: check every part before writing any.
        for (const Part &part : m_parts) {
            if (!holdsLatest(part)) {
                qCritical().noquote()
                    << "writeLatestRunDataToFile: step" << part.step->stepIndex() + 1
                    << part.step->modeName()
                    << QStringLiteral("has no complete latest scan; the cycle is not written");
                return false;
            }
        }
        const qsizetype start = out.size();
        out.resize(start + m_recordSize);
        char *record = out.data() + start;
        writeAuxBlock(record, -1);
        qint64 offset = auxBlockSize();
        for (qsizetype p = 0; p < m_parts.size(); ++p) {
            const Part &part = m_parts.at(p);
            writePart(part, record + offset);
            offset += part.size;
            if (partSizes && partSizes->size() <= p)
                partSizes->append(part.size);
        }
        return true;
    }

    // Appends the record of an earlier cycle (from 0) as it was written,
    // from what the steps hold of it in memory. False, out as it was, when
    // a step no longer holds that cycle's values.
    bool appendCycle(QByteArray &out, int cycle) const
    {
        if (cycle < 0)
            return false;
        QList<SpectrumScan> scans(m_parts.size());
        for (qsizetype p = 0; p < m_parts.size(); ++p) {
            const Part &part = m_parts.at(p);
            if (part.spectrum) {
                std::optional<SpectrumScan> scan
                    = part.spectrum->history().writtenScan(cycle, part.factor);
                if (!scan || scan->values.size() != part.spectrum->pointsPerScan())
                    return false;
                scans[p] = std::move(*scan);
            } else if (!part.starts || cycle >= part.starts->size()
                       || std::any_of(part.series.cbegin(), part.series.cend(),
                                      [cycle](const QList<double> *values) {
                                          return cycle >= values->size();
                                      })) {
                return false;
            }
        }
        const qsizetype start = out.size();
        out.resize(start + m_recordSize);
        char *record = out.data() + start;
        writeAuxBlock(record, cycle);
        qint64 offset = auxBlockSize();
        for (qsizetype p = 0; p < m_parts.size(); ++p) {
            const Part &part = m_parts.at(p);
            RecordBytes bytes(record + offset, m_single);
            if (part.spectrum) {
                // Already in the file's unit.
                bytes.int64(scans.at(p).time);
                bytes.int32(qint32(scans.at(p).values.size()));
                for (double v : scans.at(p).values)
                    bytes.real(v);
            } else {
                bytes.int64(part.starts->at(cycle));
                for (const QList<double> *values : part.series)
                    bytes.real(values->at(cycle) * part.factor);
            }
            offset += part.size;
        }
        return true;
    }

private:
    struct Part
    {
        const BaseStepData *step = nullptr;
        qint64 size = 0;
        // Brings the step's values into the file's unit.
        double factor = 1.0;
        // A spectrum step.
        const SpectrumStepData *spectrum = nullptr;
        // A pressure-versus-time step: its scan start times and the values
        // of each mass.
        const QList<qint64> *starts = nullptr;
        QList<const QList<double> *> series;
    };

    qint64 auxBlockSize() const { return 5 * m_realSize + 4; }

    // Whether the part holds its latest cycle whole.
    static bool holdsLatest(const Part &part)
    {
        if (part.spectrum) {
            const SpectrumScan *scan = part.spectrum->lastScan();
            return scan && scan->values.size() == part.spectrum->pointsPerScan();
        }
        if (!part.starts || part.starts->isEmpty())
            return false;
        return std::none_of(part.series.cbegin(), part.series.cend(),
                            [](const QList<double> *values) { return values->isEmpty(); });
    }

    // The auxiliary values of the first step that samples them, of the
    // cycle at index (-1: the latest); the missing values without one.
    void writeAuxBlock(char *record, int index) const
    {
        using Reading = double (BaseStepData::*)(int) const;
        static constexpr Reading readings[]
            = {&BaseStepData::totalPressure, &BaseStepData::rtdTemperature,
               &BaseStepData::flangeTemperature, &BaseStepData::analogInVoltage,
               &BaseStepData::analogInCurrent};
        const AuxSample missing;
        const double missingReals[]
            = {missing.totalPressure, missing.rtdTemperature, missing.flangeTemperature,
               missing.analogInVoltage, missing.analogInCurrent};
        RecordBytes aux(record, m_single);
        for (int k = 0; k < 5; ++k) {
            const double factor = k == 0 ? m_totalPressureFactor : 1.0;
            aux.real(m_auxStep ? (m_auxStep->*readings[k])(index)*factor : missingReals[k]);
        }
        aux.int32(qint32(m_auxStep ? m_auxStep->gpioInput(index) : missing.gpioInput));
    }

    void writePart(const Part &part, char *record) const
    {
        RecordBytes bytes(record, m_single);
        if (part.spectrum) {
            const SpectrumScan &scan = *part.spectrum->lastScan();
            bytes.int64(scan.time);
            bytes.int32(qint32(scan.values.size()));
            for (double v : scan.values)
                bytes.real(v * part.factor);
            return;
        }
        bytes.int64(part.starts->last());
        for (const QList<double> *values : part.series)
            bytes.real(values->last() * part.factor);
    }

    QList<Part> m_parts;
    const BaseStepData *m_auxStep = nullptr;
    double m_totalPressureFactor = 1.0;
    bool m_single = true;
    qint64 m_realSize = 4;
    qint64 m_recordSize = 0;
};

} // namespace

QByteArray encodeRunRecord(const QList<BaseStepData *> &steps, bool single, const RecordUnit &unit,
                           QList<qint64> *partSizes)
{
    QByteArray bytes;
    RecordEncoder(steps, single, unit).append(bytes, partSizes);
    return bytes;
}

std::function<QByteArray(int cycle)> runRecordsOfCycles(const QList<BaseStepData *> &steps,
                                                        bool single, const RecordUnit &unit)
{
    // One encoder for every record asked: a run's file may lose many.
    const auto encoder = std::make_shared<const RecordEncoder>(steps, single, unit);
    return [encoder](int cycle) {
        QByteArray bytes;
        encoder->appendCycle(bytes, cycle);
        return bytes;
    };
}

// ---------------------------------------------------------------------------

RunDataFileWriter::RunDataFileWriter() = default;
RunDataFileWriter::~RunDataFileWriter() = default;

bool RunDataFileWriter::isOpen() const
{
    return m_file && m_file->isOpen() && !m_finished;
}

FileIdentity RunDataFileWriter::fileIdentity() const
{
    return m_file ? FileIdentity::ofOpenFile(*m_file) : FileIdentity();
}

namespace {

// The header text, version, flag, a zero index and the JSON header, as
// the bytes that begin a run file. Fills the index's position, JSON
// offset and JSON length.
QByteArray headerBytes(const QJsonObject &header, bool single, DataFileIndex &index)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    setUpStream(out, single);
    out.writeRawData(RunDataFile::headerText().constData(), RunDataFile::headerTextSize);
    out << qint32(RunDataFile::currentVersion) << qint8(single ? 1 : 0);
    index.position = buffer.pos();
    index.write(out);
    out << RunDataFile::sectionMarker;
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    index.jsonOffset = buffer.pos();
    out << json;
    index.jsonLength = qint32(4 + json.size());
    out << RunDataFile::sectionMarker;
    return bytes;
}

QByteArray indexBytes(const DataFileIndex &index, bool single)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    setUpStream(out, single);
    index.write(out);
    return bytes;
}

// Records saved from memory go to the file in blocks of at most this size
// (or of one record, when a record is larger).
constexpr qint64 saveBlockBytes = 1 << 20;

// Tells the bytes of a record the writer wrote from any others: keyed with
// the process's seed, so that no other bytes can be made to match it.
quint64 recordHash(QByteArrayView bytes)
{
    return quint64(qHashBits(bytes.data(), size_t(bytes.size()), QHashSeed::globalSeed()));
}

// Puts the file back where the writer goes on writing, whatever was read
// through it meanwhile.
class PositionKept
{
public:
    explicit PositionKept(QFileDevice *file)
        : m_file(file)
        , m_at(file ? file->pos() : 0)
    {
    }
    ~PositionKept()
    {
        if (m_file)
            m_file->seek(m_at);
    }
    PositionKept(const PositionKept &) = delete;
    PositionKept &operator=(const PositionKept &) = delete;

private:
    QFileDevice *m_file;
    qint64 m_at;
};

// Writes all bytes at the file's position; false with the system's error
// when any is missing. A short write is retried, so that the error of a
// full disk is the one reported.
bool writeAll(QFileDevice &file, QByteArrayView bytes, QString *error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            if (error)
                *error = QStringLiteral("%1 (%2 of %3 bytes written)")
                             .arg(file.errorString())
                             .arg(done)
                             .arg(bytes.size());
            return false;
        }
        done += written;
    }
    return true;
}

// Rewrites the index in place: the bytes it covers exist already, so the
// file does not grow.
bool writeIndexAt(QFileDevice &file, const DataFileIndex &index, bool single, QString *error)
{
    if (!file.seek(index.position)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return writeAll(file, indexBytes(index, single), error) && file.flush();
}

// Whether the file system moves the file's change time at each write,
// however soon after the last look. Some stamp a file only at their clock's
// tick (ramfs, ext2 and ext3, ext4 with small inodes, an overlay over ramfs):
// a write another program makes within a few milliseconds of the run's last
// look then leaves the time as it was, and only reading the file tells that
// it changed. Known by trying, since the type of the file system does not
// tell: each of a few writes of the first byte as it is, made right after a
// look, must move the time. A chance move at a tick fails the next.
bool changeTimeMovesAtEachWrite(QFile &file, char first)
{
    constexpr int tries = 3;
    const qint64 position = file.pos();
    bool moves = true;
    for (int i = 0; i < tries && moves; ++i) {
        const FileIdentity before = FileIdentity::ofOpenFile(file);
        moves = file.seek(0) && file.write(&first, 1) == 1
            && FileIdentity::ofOpenFile(file).changeTimeMovedSince(before);
    }
    return file.seek(position) && moves;
}

} // namespace

bool RunDataFileWriter::create(const QString &path, const QJsonObject &header, bool single)
{
    m_file.reset();
    m_path = path;
    m_header = header;
    m_recordUnit = RecordUnit::ofHeader(header);
    m_created = false;
    m_finished = false;
    m_headerEnd = 0;
    m_headerWritten.clear();
    m_recordHashes.clear();
    m_leftAs = FileIdentity();
    m_changedElsewhere = false;
    m_changeTimeMoves = false;
    m_failed = false;
    m_error.clear();
    m_single = single;
    m_index = DataFileIndex(RunDataFile::currentVersion);
    m_records = 0;
    dropHeldRecords();
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: a write that fails is known at once, and no bytes wait in
    // a buffer for a later seek or close to put them in the wrong place.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = file->errorString();
        return false;
    }
    // Slots 0 and 2 stay zero on disk until the run ends; readers of an
    // unfinished file find the JSON by position.
    const QByteArray bytes = headerBytes(header, single, m_index);
    if (!writeAll(*file, bytes, &m_error)) {
        // A file without its whole header is no data file.
        file->remove();
        return false;
    }
    m_headerEnd = bytes.size();
    m_headerWritten = bytes;
    m_file = std::move(file);
    m_created = true;
    m_changeTimeMoves = changeTimeMovesAtEachWrite(*m_file, bytes.front());
    noteFileAsLeft();
    return true;
}

bool RunDataFileWriter::appendCycle(const QList<BaseStepData *> &steps)
{
    const bool toFile = isOpen() && !m_failed;
    if (toFile && m_index.dataStart == 0)
        m_index.dataStart = m_file->pos();
    QList<qint64> *sizes = m_index.partSizes.isEmpty() ? &m_index.partSizes : nullptr;
    const QByteArray record = encodeRunRecord(steps, m_single, m_recordUnit, sizes);
    if (record.isEmpty())
        return false;
    if (m_index.firstRecordSize == 0) {
        // Every record of the run has this size and these steps; the steps
        // may be edited before the held records are saved.
        m_index.firstRecordSize = record.size();
        m_index.dataStepCount = dataStepCount(steps);
    }
    if (toFile) {
        checkFileAsLeft();
        const qint64 recordStart = m_file->pos();
        if (writeAll(*m_file, record, &m_error)) {
            ++m_records;
            m_recordHashes.append(recordHash(record));
            noteFileAsLeft();
            return true;
        }
        // Nothing more goes into this file. The part of the record that
        // reached it is cut off, so that it ends with its last whole record.
        if (!m_file->resize(recordStart))
            m_error += QStringLiteral("; the part written could not be cut off (%1)")
                           .arg(m_file->errorString());
        noteFileAsLeft();
        m_failed = true;
    }
    m_held.append(record);
    ++m_heldCount;
    return false;
}

void RunDataFileWriter::dropHeldRecords()
{
    m_held = QByteArray();
    m_heldCount = 0;
}

DataFileIndex RunDataFileWriter::completedIndex(const QList<BaseStepData *> &steps) const
{
    DataFileIndex index = m_index;
    const qint64 end = m_file ? m_file->size() : 0;
    index.dataLength = index.dataStart ? end - index.dataStart : end;
    index.recordCount = m_records;
    index.dataStepCount = dataStepCount(steps);
    return index;
}

namespace {

// Reads up to size bytes; fewer only at the end of the file or where a read
// failed.
qint64 readUpTo(QFileDevice &in, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = in.read(data + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

QString changedRecords(qint64 changed, qint64 records)
{
    if (records == 1)
        return QCoreApplication::translate("RunDataFile", "changed: its 1 record not as written");
    return QCoreApplication::translate("RunDataFile",
                                       "changed: %1 of its %2 records not as written")
        .arg(changed)
        .arg(records);
}

QString cutShort(qint64 whole, qint64 records)
{
    if (records == 1)
        return QCoreApplication::translate("RunDataFile", "cut short: %1 of its 1 record whole")
            .arg(whole);
    return QCoreApplication::translate("RunDataFile", "cut short: %1 of its %2 records whole")
        .arg(whole)
        .arg(records);
}

} // namespace

namespace {

// Writes bytes of a copy; a failure gives the system's reason alone, as any
// copy of a file tells it.
bool copyOut(QFileDevice &copy, QByteArrayView bytes, QString *why)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = copy.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            if (why)
                *why = copy.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

void RunDataFileWriter::checkFileAsLeft()
{
    // One look at the open file per write: cheap beside the write itself.
    if (!m_changedElsewhere && !FileIdentity::ofOpenFile(*m_file).isUnchangedSince(m_leftAs))
        m_changedElsewhere = true;
}

void RunDataFileWriter::noteFileAsLeft()
{
    m_leftAs = FileIdentity::ofOpenFile(*m_file);
}

bool RunDataFileWriter::fileIsAsLeft() const
{
    if (!m_file || m_changedElsewhere || !m_changeTimeMoves)
        return false;
    const FileIdentity named = FileIdentity::ofPath(m_path);
    return named.isUnchangedSince(m_leftAs)
        && named.size() == m_headerEnd + qint64(m_records) * m_index.firstRecordSize
        && QFileInfo(m_path).isReadable();
}

RunDataFileWriter::Copy RunDataFileWriter::copyTo(const QString &target,
                                                  const DataFileIndex &index, QString *error,
                                                  const Progress &progress) const
{
    if (!m_file) {
        if (error)
            *error = QStringLiteral("no file was made");
        return Copy::Failed;
    }
    // Read through the file this writer made, not by its name. The run may
    // go on in it; the copy gets the index of what it holds before it
    // replaces anything, and only the bytes the writer wrote: the header as
    // written, then each record whose hash is the one it was written with.
    const PositionKept kept(m_file.get());
    const qint64 size = m_index.firstRecordSize;
    const int records = size > 0 ? m_records : 0;
    const qint64 total = m_headerEnd + records * size;
    QString notAsWritten;
    const auto differs = [&notAsWritten](const QString &why) {
        notAsWritten = why;
        return false;
    };
    const bool copied = WholeFile::write(
        target,
        [&](QFileDevice &copy, QString *why) {
            m_file->unsetError();
            QByteArray block(m_headerEnd, Qt::Uninitialized);
            if (!m_file->seek(0))
                return differs(m_file->errorString());
            if (readUpTo(*m_file, block.data(), block.size()) != block.size()
                || block != m_headerWritten)
                return differs(QStringLiteral("its header is not the one written"));
            if (!copyOut(copy, block, why))
                return false;
            const int perBlock = int(qMax<qint64>(1, saveBlockBytes / qMax<qint64>(1, size)));
            for (int first = 0; first < records; first += perBlock) {
                const int count = qMin(perBlock, records - first);
                block.resize(count * size);
                const qint64 got = readUpTo(*m_file, block.data(), block.size());
                if (got < block.size()) {
                    if (m_file->error() != QFileDevice::NoError)
                        return differs(m_file->errorString());
                    return differs(cutShort(first + got / size, records));
                }
                for (int k = 0; k < count; ++k) {
                    const QByteArrayView bytes = QByteArrayView(block).sliced(k * size, size);
                    if (recordHash(bytes) != m_recordHashes.at(first + k))
                        return differs(QStringLiteral("record %1 of %2 is not as written")
                                           .arg(first + k + 1)
                                           .arg(records));
                }
                if (!copyOut(copy, block, why))
                    return false;
                if (progress)
                    progress(m_headerEnd + (first + count) * size, total);
            }
            return writeIndexAt(copy, index, m_single, why);
        },
        error);
    if (copied)
        return Copy::Done;
    if (notAsWritten.isEmpty())
        return Copy::Failed;
    if (error)
        *error = notAsWritten;
    return Copy::NotAsWritten;
}

bool RunDataFileWriter::takeRecords(const RecordSource &rebuild, FileRead &read,
                                    const std::function<bool(QByteArrayView)> &sink,
                                    const Progress &progress) const
{
    read = FileRead();
    const PositionKept kept(m_file.get());
    // Through the file this writer made: its name may lead to another file
    // now, or to none. The header first, in the same pass.
    if (m_file) {
        m_file->unsetError();
        QByteArray header(m_headerEnd, Qt::Uninitialized);
        read.headerChanged = !m_file->seek(0)
            || readUpTo(*m_file, header.data(), header.size()) != header.size()
            || header != m_headerWritten;
    }
    const qint64 size = m_index.firstRecordSize;
    if (m_records == 0 || size <= 0)
        return true;
    // How many whole records the file still holds, by length.
    qint64 whole = 0;
    QString unreadable;
    if (m_file) {
        whole = qBound<qint64>(0, (m_file->size() - m_headerEnd) / size, qint64(m_records));
        m_file->unsetError();
        if (whole > 0 && !m_file->seek(m_headerEnd)) {
            unreadable = m_file->errorString();
            whole = 0;
        }
    }
    // A block at a time: one read and one write per record would cost a
    // million system calls for a long run.
    const int perBlock = int(qMax<qint64>(1, saveBlockBytes / size));
    QByteArray block;
    // A block whose records the file gives as written, in order, goes to
    // the sink as read; the records of any other block are gathered here
    // first, in one buffer for all blocks. Without a sink nothing is
    // gathered.
    QByteArray gathered;
    int changed = 0;
    for (int first = 0; first < m_records; first += perBlock) {
        const int count = qMin(perBlock, m_records - first);
        int got = 0;
        if (first < whole) {
            const int wanted = int(qMin<qint64>(count, whole - first));
            block.resize(wanted * size);
            got = int(readUpTo(*m_file, block.data(), block.size()) / size);
            if (got < wanted) {
                if (m_file->error() != QFileDevice::NoError)
                    unreadable = m_file->errorString();
                whole = first + got;
            }
        }
        bool asRead = true;
        gathered.resize(0);
        for (int k = 0; k < count; ++k) {
            const int r = first + k;
            if (k < got) {
                const QByteArrayView bytes = QByteArrayView(block).sliced(k * size, size);
                if (recordHash(bytes) == m_recordHashes.at(r)) {
                    if (sink && !asRead)
                        gathered.append(bytes);
                    read.saved.append(r);
                    continue;
                }
                ++changed;
            }
            if (asRead) {
                if (sink)
                    gathered.append(QByteArrayView(block).first(k * size));
                asRead = false;
            }
            const QByteArray again = rebuild ? rebuild(r) : QByteArray();
            if (again.size() == size && recordHash(again) == m_recordHashes.at(r)) {
                if (sink)
                    gathered.append(again);
                read.saved.append(r);
                ++read.rebuilt;
                continue;
            }
            read.lost.append(r);
        }
        if (sink) {
            const QByteArrayView taken
                = asRead ? QByteArrayView(block).first(count * size) : QByteArrayView(gathered);
            if (!taken.isEmpty() && !sink(taken))
                return false;
        }
        if (progress)
            progress(first + count, m_records);
    }
    QStringList problems;
    if (!unreadable.isEmpty())
        problems << unreadable;
    else if (whole < m_records)
        problems << cutShort(whole, m_records);
    if (changed > 0)
        problems << changedRecords(changed, m_records);
    read.changed = changed > 0;
    read.problem = problems.join(QStringLiteral("; "));
    return true;
}

bool RunDataFileWriter::saveWhole(const QString &target, QString *error, FileRead *read,
                                  const RecordSource &rebuild, const Progress &progress) const
{
    FileRead taken;
    const bool saved = writeWhole(target, error, taken, rebuild, progress, {});
    if (read)
        *read = taken;
    return saved;
}

bool RunDataFileWriter::saveWholeOverItsFile(QString *error, bool *asWritten, FileRead *read,
                                             const RecordSource &rebuild,
                                             const Progress &progress) const
{
    // Told before the save may give the name to the file it writes.
    const bool nameAsLeft = nameProblem().isEmpty();
    const auto isAsWritten = [&](const FileRead &taken) {
        return nameAsLeft && m_heldCount == 0 && taken.notAsWritten().isEmpty();
    };
    // The new file is written while the old one is read, so that the one
    // read serves both the check and the save; it replaces the old one only
    // where the check finds that it differs.
    FileRead taken;
    const bool saved = writeWhole(m_path, error, taken, rebuild, progress,
                                  [&](const FileRead &read) { return !isAsWritten(read); });
    if (read)
        *read = taken;
    // A file as written needs no save, also where the new one could not be
    // written (a full disk): the read was made whole all the same.
    *asWritten = isAsWritten(taken);
    if (*asWritten && error)
        error->clear();
    return saved || *asWritten;
}

bool RunDataFileWriter::writeWhole(const QString &target, QString *error, FileRead &read,
                                   const RecordSource &rebuild, const Progress &progress,
                                   const std::function<bool(const FileRead &)> &wanted) const
{
    // The header the run began with, as its file begins whatever became of
    // that file since.
    DataFileIndex index = m_index;
    DataFileIndex begun(RunDataFile::currentVersion);
    const QByteArray header = headerBytes(m_header, m_single, begun);
    index.position = begun.position;
    index.jsonOffset = begun.jsonOffset;
    index.jsonLength = begun.jsonLength;
    index.dataStart = header.size();
    bool takenAll = false;
    const bool saved = WholeFile::write(
        target,
        [&](QFileDevice &out, QString *why) {
            if (!writeAll(out, header, why)
                || !takeRecords(
                    rebuild, read,
                    [&](QByteArrayView records) { return writeAll(out, records, why); },
                    progress))
                return false;
            takenAll = true;
            if (wanted && !wanted(read))
                return false;
            // A header alone would pass for the run.
            if (m_records > 0 && read.saved.isEmpty() && m_heldCount == 0) {
                if (why)
                    *why = QCoreApplication::translate(
                        "RunDataFile", "the program holds none of the run's cycles any more");
                return false;
            }
            const QByteArrayView held(m_held);
            for (qsizetype from = 0; from < held.size(); from += saveBlockBytes) {
                const qsizetype part = qMin<qsizetype>(saveBlockBytes, held.size() - from);
                if (!writeAll(out, held.sliced(from, part), why))
                    return false;
            }
            index.recordCount = read.saved.size() + m_heldCount;
            index.dataLength = out.pos() - index.dataStart;
            return writeIndexAt(out, index, m_single, why);
        },
        error);
    // Where the target failed first, what the file gives is still told.
    if (!takenAll)
        takeRecords(rebuild, read, {});
    return saved;
}

QString RunDataFileWriter::nameProblem() const
{
    if (!m_file)
        return QStringLiteral("it was never made");
    const FileIdentity named = FileIdentity::ofPath(m_path);
    if (!named.exists())
        return QStringLiteral("no file has its name any more");
    if (named.isOtherThan(FileIdentity::ofOpenFile(*m_file)))
        return QStringLiteral("its name leads to another file now");
    if (!QFileInfo(m_path).isReadable())
        return QStringLiteral("it cannot be read under its name");
    const qint64 end = m_headerEnd + qint64(m_records) * m_index.firstRecordSize;
    if (named.size() != end)
        return QStringLiteral("it holds %1 bytes, %2 were written").arg(named.size()).arg(end);
    return QString();
}

QString RunDataFileWriter::FileRead::notAsWritten() const
{
    QStringList why;
    if (headerChanged)
        why << QStringLiteral("its header is not the one written");
    if (!problem.isEmpty())
        why << problem;
    return why.join(QStringLiteral("; "));
}

bool RunDataFileWriter::fileIsAsWritten(QString *why, const Progress &progress) const
{
    QString differs = nameProblem();
    if (differs.isEmpty()) {
        FileRead read;
        takeRecords({}, read, {}, progress);
        if (read.headerChanged || !read.lost.isEmpty())
            differs = read.notAsWritten();
    }
    if (why)
        *why = differs;
    return differs.isEmpty();
}

bool RunDataFileWriter::finish(const QList<BaseStepData *> &steps)
{
    if (!isOpen())
        return false;
    bool ok = !m_failed;
    // After a failed write the zero index stays: readers count the whole
    // records by size, and nothing is written over bytes that may be amiss.
    if (ok) {
        m_index = completedIndex(steps);
        checkFileAsLeft();
        ok = writeIndexAt(*m_file, m_index, m_single, &m_error);
        noteFileAsLeft();
        m_failed = !ok;
        if (ok) {
            const QByteArray index = indexBytes(m_index, m_single);
            m_headerWritten.replace(m_index.position, index.size(), index);
        }
    }
    // Kept open: a save of the run reads the very file it wrote.
    m_finished = true;
    return ok;
}

bool RunDataFileWriter::writeHeaderOnly(const QString &path, const QJsonObject &header,
                                        QString *error)
{
    DataFileIndex index(RunDataFile::currentVersion);
    QByteArray bytes = headerBytes(header, true, index);
    // Only slots 0 and 2 are filled: a file without records has no data.
    bytes.replace(index.position, indexBytes(index, true).size(), indexBytes(index, true));
    return WholeFile::save(path, bytes, error);
}

// ---------------------------------------------------------------------------

RunDataFileReader::RunDataFileReader() = default;
RunDataFileReader::~RunDataFileReader() = default;

int RunDataFileReader::open(const QString &path)
{
    m_file.reset();
    m_bytes.clear();
    m_fileSize = 0;
    auto file = std::make_unique<QFile>(path);
    if (!file->exists())
        return DataFile_NotFound;
    if (!file->open(QIODevice::ReadOnly)) {
        m_error = file->errorString();
        return DataFile_CannotOpen;
    }
    m_fileSize = file->size();
    m_file = std::move(file);
    return DataFile_Ok;
}

void RunDataFileReader::setBytes(const QByteArray &bytes)
{
    m_file.reset();
    m_bytes = bytes;
    m_fileSize = bytes.size();
}

qint32 RunDataFileReader::int32At(qint64 offset) const
{
    if (!m_file)
        return qFromLittleEndian<qint32>(m_bytes.constData() + offset);
    char bytes[4] = {};
    if (!m_file->seek(offset) || m_file->read(bytes, 4) != 4)
        return 0;
    return qFromLittleEndian<qint32>(bytes);
}

namespace {

// Reads the binary header sections of versions 6 to 9 after the first
// marker; each refusal says what was wrong and at which offset.
class LegacyHeaderReader
{
public:
    LegacyHeaderReader(QDataStream &in, QString *problem)
        : m_in(in)
        , m_problem(problem)
    {
    }

    int read(RunFileHeader &header)
    {
        // Connection record: three text fields.
        ConnectionTarget &connection = header.connection;
        const std::pair<QString *, const char *> fields[]
            = {{&connection.target, "target"},
               {&connection.userName, "userName"},
               {&connection.deviceName, "deviceName"}};
        for (const auto &[field, name] : fields) {
            const qint64 at = pos();
            quint32 len = 0;
            m_in >> len;
            if (len == 0xFFFFFFFF)
                continue;
            if (!ok() || qint64(len) > bytesLeft(m_in))
                return refuse(QStringLiteral("connection text length %1").arg(len), at);
            m_in.device()->seek(at);
            m_in >> *field;
            if (!ok())
                return refuse(QStringLiteral("connection text"), at);
            *m_problem = StepLimits::problemOfLength(*field, HeaderLimits::maxInstrumentTextLength,
                                                     QStringLiteral("connection.%1").arg(name));
            if (!m_problem->isEmpty())
                return DataFile_Corrupted;
        }
        if (!marker())
            return DataFile_Corrupted;
        const qint64 scheduleAt = pos();
        header.schedule = std::make_unique<Schedule>();
        m_in >> *header.schedule;
        if (!ok())
            return refuse(QStringLiteral("schedule"), scheduleAt);
        if (!marker())
            return DataFile_Corrupted;
        const int params = readParams(header);
        if (params != DataFile_Ok)
            return params;
        if (!marker())
            return DataFile_Corrupted;
        return readSteps(header);
    }

private:
    qint64 pos() const { return m_in.device()->pos(); }
    bool ok() const { return m_in.status() == QDataStream::Ok; }

    int refuse(const QString &what, qint64 at)
    {
        *m_problem = QStringLiteral("%1 at offset %2 does not fit the file").arg(what).arg(at);
        return DataFile_Corrupted;
    }

    bool marker()
    {
        const qint64 at = pos();
        qint32 m = 0;
        m_in >> m;
        if (ok() && m == RunDataFile::sectionMarker)
            return true;
        *m_problem = QStringLiteral("section marker at offset %1 is 0x%2")
                         .arg(at)
                         .arg(quint32(m), 8, 16, QLatin1Char('0'));
        return false;
    }

    // A byte array of the parameter map, or false when it overruns the file.
    bool byteArray(QByteArray &bytes)
    {
        quint32 len = 0;
        m_in >> len;
        if (!ok() || (len != 0xFFFFFFFF && qint64(len) > bytesLeft(m_in)))
            return false;
        if (len != 0xFFFFFFFF) {
            bytes.resize(len);
            m_in.readRawData(bytes.data(), int(len));
        }
        return true;
    }

    int readParams(RunFileHeader &header)
    {
        const qint64 at = pos();
        quint32 pairs = 0;
        m_in >> pairs;
        if (!ok() || qint64(pairs) * 8 > bytesLeft(m_in))
            return refuse(QStringLiteral("parameter count %1").arg(pairs), at);
        QJsonObject params;
        for (quint32 i = 0; i < pairs; ++i) {
            const qint64 pairAt = pos();
            QByteArray key, value;
            if (!byteArray(key) || !byteArray(value))
                return refuse(QStringLiteral("parameter %1").arg(i + 1), pairAt);
            params.insert(QString::fromLatin1(key), QString::fromLatin1(value));
        }
        *m_problem = HeaderLimits::problemOfInstrumentTexts(QJsonObject(), params,
                                                            QStringLiteral("rgaParams"));
        if (!m_problem->isEmpty())
            return DataFile_Corrupted;
        header.rgaParams = std::make_unique<RgaV00Params>();
        header.rgaParams->fromJson(params);
        return DataFile_Ok;
    }

    int readSteps(RunFileHeader &header)
    {
        const qint64 at = pos();
        qint32 entries = 0;
        m_in >> entries;
        if (!ok() || entries < 0 || qint64(entries) * 9 > bytesLeft(m_in))
            return refuse(QStringLiteral("step count %1").arg(entries), at);
        if (entries > StepLimits::maxSteps) {
            *m_problem = QStringLiteral("step count %1 at offset %2 is more than %3")
                             .arg(entries)
                             .arg(at)
                             .arg(StepLimits::maxSteps);
            return DataFile_Corrupted;
        }
        for (qint32 i = 0; i < entries; ++i) {
            const qint64 entryAt = pos();
            qint32 mode = 0, ignored = 0;
            bool flag = false;
            m_in >> mode >> flag >> ignored;
            if (!ok())
                return refuse(QStringLiteral("step entry %1").arg(i + 1), entryAt);
            BaseCfg *cfg = nullptr;
            if (isSpectrumMode(mode)) {
                auto *range = new MassRangeCfg(mode, nullptr);
                m_in >> *range;
                if (mode == ScanMode_Histogram)
                    range->setPointsPerAmu(1);
                cfg = range;
            } else if (isPvstMode(mode)) {
                auto *multi = new MultiMassCfg(mode, nullptr);
                m_in >> *multi;
                cfg = multi;
            }
            if (cfg)
                header.cfgs.append(cfg);
            if (!ok())
                return refuse(QStringLiteral("step entry %1").arg(i + 1), entryAt);
            const QString beyond = cfg ? StepLimits::problemOf(*cfg) : QString();
            if (!beyond.isEmpty()) {
                *m_problem = QStringLiteral("step entry %1 at offset %2: %3")
                                 .arg(i + 1)
                                 .arg(entryAt)
                                 .arg(beyond);
                return DataFile_Corrupted;
            }
        }
        const qint64 tailAt = pos();
        qint32 tail = 0;
        m_in >> tail;
        return ok() ? DataFile_Ok : refuse(QStringLiteral("step list end"), tailAt);
    }

    QDataStream &m_in;
    QString *m_problem;
};

} // namespace

int RunDataFileReader::refuse(int code, const QString &problem)
{
    m_error = problem;
    return code;
}

int RunDataFileReader::readHeader(RunFileHeader &header, int preferenceUnit)
{
    m_error.clear();
    if (m_file)
        return readHeaderFrom(*m_file, header, preferenceUnit);
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    return readHeaderFrom(buffer, header, preferenceUnit);
}

int RunDataFileReader::readHeaderFrom(QIODevice &device, RunFileHeader &header, int preferenceUnit)
{
    const QByteArray headerText
        = device.seek(0) ? device.read(RunDataFile::headerTextSize) : QByteArray();
    if (headerText.size() < RunDataFile::headerTextSize
        || headerText.left(20) != RunDataFile::headerText().left(20))
        return refuse(DataFile_Invalid,
                      QStringLiteral("the header text at offset 0 is not a run data file's"));
    QDataStream in(&device);
    setUpStream(in, true);
    qint32 version = 0;
    qint8 flag = 0;
    in >> version;
    if (in.status() != QDataStream::Ok)
        return refuse(DataFile_Corrupted,
                      QStringLiteral("the file ends in the version at offset 32"));
    header.version = version;
    RunDataFile::setFormatVersion(version);
    if (version < RunDataFile::oldestVersion || version > RunDataFile::currentVersion)
        return refuse(DataFile_BadVersion,
                      QStringLiteral("version %1 at offset 32 is outside %2 to %3")
                          .arg(version)
                          .arg(RunDataFile::oldestVersion)
                          .arg(RunDataFile::currentVersion));
    in >> flag;
    header.singlePrecision = flag != 0;
    setUpStream(in, header.singlePrecision);
    header.index = DataFileIndex(version);
    if (version >= 14) {
        QString problem;
        if (!header.index.read(in, bytesLeft(in), &problem))
            return refuse(DataFile_Corrupted, problem);
    } else {
        const qint64 at = device.pos();
        quint32 count = 0;
        in >> count;
        if (in.status() != QDataStream::Ok || qint64(count) * 4 > bytesLeft(in))
            return refuse(DataFile_Corrupted,
                          QStringLiteral("list count %1 at offset %2 exceeds the bytes left")
                              .arg(count)
                              .arg(at));
        in.skipRawData(int(count) * 4);
    }
    auto marker = [&]() {
        const qint64 at = device.pos();
        qint32 m = 0;
        in >> m;
        if (in.status() == QDataStream::Ok && m == RunDataFile::sectionMarker)
            return true;
        m_error = QStringLiteral("section marker at offset %1 is 0x%2")
                      .arg(at)
                      .arg(quint32(m), 8, 16, QLatin1Char('0'));
        return false;
    };
    if (!marker())
        return DataFile_Corrupted;
    header.dataUnit = preferenceUnit;
    header.ssQueryOpts.clear();
    header.pressureReduction = false;
    header.pressureReductionFactor = 1.0;
    int result = DataFile_Ok;
    if (version >= 10) {
        const qint64 jsonAt = device.pos();
        quint32 len = 0;
        in >> len;
        // A hostile length is refused before a byte of it is parsed.
        if (in.status() == QDataStream::Ok && len != 0xFFFFFFFF
            && qint64(len) > HeaderLimits::maxJsonHeaderLength)
            return refuse(DataFile_Corrupted,
                          QStringLiteral("JSON header of %1 bytes at offset %2 is longer than "
                                         "the largest a run file holds (%3 bytes)")
                              .arg(len)
                              .arg(jsonAt)
                              .arg(HeaderLimits::maxJsonHeaderLength));
        if (in.status() != QDataStream::Ok || len == 0xFFFFFFFF || qint64(len) > bytesLeft(in))
            return refuse(DataFile_Corrupted,
                          QStringLiteral("JSON header length %1 at offset %2 exceeds the %3 bytes "
                                         "left")
                              .arg(len)
                              .arg(jsonAt)
                              .arg(bytesLeft(in)));
        const QByteArray text = device.read(len);
        if (text.size() != qsizetype(len))
            return refuse(DataFile_Corrupted,
                          QStringLiteral("JSON header at offset %1 cannot be read: %2")
                              .arg(jsonAt)
                              .arg(device.errorString()));
        if (!marker())
            return DataFile_Corrupted;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            qCritical().noquote() << "Failed to parse header -" << error.errorString();
            return refuse(DataFile_Corrupted,
                          QStringLiteral("JSON header at offset %1: %2 at character %3")
                              .arg(jsonAt)
                              .arg(error.errorString())
                              .arg(error.offset));
        }
        if (!doc.isObject() || doc.object().isEmpty())
            return refuse(DataFile_Corrupted,
                          QStringLiteral("JSON header at offset %1 is no object or an empty one")
                              .arg(jsonAt));
        QString problem;
        result = header.readJson(doc.object(), &problem);
        if (result != DataFile_Ok)
            m_error = QStringLiteral("JSON header at offset %1: %2").arg(jsonAt).arg(problem);
    } else {
        result = LegacyHeaderReader(in, &m_error).read(header);
    }
    m_pos = device.pos();
    if (result == DataFile_Ok && header.cfgs.isEmpty())
        result = refuse(DataFile_NoCfgs, QStringLiteral("the header lists no steps"));
    return result;
}

qint64 RunDataFileReader::dataEnd(const RunFileHeader &header) const
{
    const qint64 size = m_fileSize;
    if (header.version < 8)
        return size;
    if (header.version <= 13) {
        qint64 end = size;
        for (qint64 at = size - RunDataFile::trailerSize; at >= 0; at -= RunDataFile::trailerSize) {
            if (int32At(at) != RunDataFile::trailerMarker)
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

namespace {

// The floating values stored from p on as a random-access range of
// Values, each times factor: what a list is built from.
template<typename Stored, typename Value> class StoredValue
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = qsizetype;
    using pointer = const Value *;
    using reference = Value;

    StoredValue(const char *p, double factor)
        : m_p(p)
        , m_factor(factor)
    {
    }
    Value operator*() const { return Value(double(qFromLittleEndian<Stored>(m_p)) * m_factor); }
    StoredValue &operator++()
    {
        m_p += sizeof(Stored);
        return *this;
    }
    difference_type operator-(const StoredValue &other) const
    {
        return difference_type((m_p - other.m_p) / qsizetype(sizeof(Stored)));
    }
    bool operator==(const StoredValue &other) const { return m_p == other.m_p; }
    bool operator!=(const StoredValue &other) const { return m_p != other.m_p; }

private:
    const char *m_p;
    double m_factor;
};

// Decodes little-endian values from memory; every read is bounded by the
// bytes left.
struct Cursor
{
    const char *p = nullptr;
    qint64 left = 0;
    bool single = true;

    int floatSize() const { return single ? 4 : 8; }
    double real()
    {
        if (single) {
            const float v = qFromLittleEndian<float>(p);
            p += 4;
            left -= 4;
            return v;
        }
        const double v = qFromLittleEndian<double>(p);
        p += 8;
        left -= 8;
        return v;
    }
    qint32 i32()
    {
        const qint32 v = qFromLittleEndian<qint32>(p);
        p += 4;
        left -= 4;
        return v;
    }
    qint64 i64()
    {
        const qint64 v = qFromLittleEndian<qint64>(p);
        p += 8;
        left -= 8;
        return v;
    }
    // The next n values as a list of doubles (or floats), each times
    // factor, each written once: the list is built from the bytes, not
    // filled first and then overwritten.
    template<typename Value> QList<Value> list(qsizetype n, double factor)
    {
        const char *from = p;
        p += n * floatSize();
        left -= n * floatSize();
        if (single)
            return QList<Value>(StoredValue<float, Value>(from, factor),
                                StoredValue<float, Value>(p, factor));
        return QList<Value>(StoredValue<double, Value>(from, factor),
                            StoredValue<double, Value>(p, factor));
    }
    // n values at once, each times factor: one loop per precision.
    void reals(double *out, qsizetype n, double factor = 1.0)
    {
        if (single) {
            for (qsizetype i = 0; i < n; ++i)
                out[i] = double(qFromLittleEndian<float>(p + 4 * i)) * factor;
        } else {
            for (qsizetype i = 0; i < n; ++i)
                out[i] = qFromLittleEndian<double>(p + 8 * i) * factor;
        }
        p += n * floatSize();
        left -= n * floatSize();
    }
};

// The parts of one record, worked out once per file.
struct RecordPart
{
    BaseStepData *step = nullptr;
    SpectrumStepData *spectrum = nullptr;
    PvstStepData *pvst = nullptr;
    int count = 0; // points or masses
    bool rtd = false;
};

int recordLayout(qsizetype cfgCount, const QList<BaseStepData *> &steps, QList<RecordPart> &parts)
{
    for (qsizetype i = 0; i < cfgCount && i < steps.size(); ++i) {
        BaseStepData *step = steps.at(i);
        if (!writesPart(step))
            continue;
        RecordPart part;
        part.step = step;
        if (isSpectrumMode(step->dataMode())) {
            part.spectrum = qobject_cast<SpectrumStepData *>(step);
            if (!part.spectrum)
                return DataFile_WrongClass;
            part.count = part.spectrum->pointsPerScan();
        } else {
            part.pvst = qobject_cast<PvstStepData *>(step);
            if (!part.pvst)
                return DataFile_WrongClass;
            part.count = part.pvst->massSeriesCount();
            part.rtd = part.pvst->rtdIncluded();
        }
        parts.append(part);
    }
    return DataFile_Ok;
}

// Number of auxiliary values after a step part in versions below 17.
int legacyAuxCount(int version, const RecordPart &part)
{
    const bool spectrum = part.spectrum != nullptr;
    if (version >= 17)
        return 0;
    if (version <= 10)
        return spectrum || part.rtd ? 1 : 0;
    if (version == 11)
        return spectrum ? 1 : (part.rtd ? 2 : 1);
    if (version == 12)
        return 3;
    return 6;
}

// Bytes that the first `upTo` parts of a record take with what precedes
// them; with every part, the size of each record.
qint64 recordBytes(int version, int floatSize, const QList<RecordPart> &parts, qsizetype upTo)
{
    qint64 size = version >= 18 ? 5 * floatSize + 4 : 0;
    for (qsizetype i = 0; i < upTo && i < parts.size(); ++i) {
        const RecordPart &part = parts.at(i);
        size += (part.spectrum ? 12 : 8) + qint64(part.count) * floatSize;
        const int aux = legacyAuxCount(version, part);
        size += aux == 6 ? 5 * floatSize + 4 : qint64(aux) * floatSize;
    }
    return size;
}

// Bytes a step keeps of each record once it is read: its six auxiliary
// series; a pressure-versus-time step its scan start, its time and a value
// per mass; a spectrum step a scan held in single precision (older scans
// are kept so) with what the history keeps beside it.
qint64 heldBytes(const RecordPart &part)
{
    constexpr qint64 auxSeries = 6 * sizeof(double);
    // A history entry with its time, factor and lists, and the header of
    // the list that holds the values.
    constexpr qint64 scanBesideValues = 128;
    if (part.spectrum)
        return auxSeries + scanBesideValues + sizeof(double) + qint64(part.count) * sizeof(float);
    return auxSeries + sizeof(qint64) + sizeof(double) + qint64(part.count) * sizeof(double);
}

// Bytes of address space each record takes once it is read and shown.
// A spectrum's plots and tables keep about as much again as its step.
// The trend plot draws a pressure-versus-time step's own times, but copies
// each mass's values into a list it grows value by value: the list has
// room for up to twice its values, and while it moves to a larger block
// the old one lives as well. Measured with 20 masses (224 bytes held a
// record): the peak address space rose by about 400 bytes a record, and
// besides varied by up to 250 MB from one start to the next as threads
// took heaps of their own; twice the held bytes (448) left a file near an
// address-space limit to that chance, 704 cover it from about a million
// records on.
qint64 shownBytesPerRecord(const QList<RecordPart> &parts)
{
    constexpr qint64 heldAndShown = 2;
    constexpr qint64 trendPlotCopies = 3;
    qint64 bytes = 0;
    for (const RecordPart &part : parts) {
        const qint64 held = heldBytes(part);
        if (part.spectrum) {
            bytes += heldAndShown * held;
        } else {
            // With a few masses the auxiliary series outweigh the values:
            // never less than the step and a copy of it.
            bytes += std::max(heldAndShown * held,
                              held + trendPlotCopies * qint64(part.count) * qint64(sizeof(double)));
        }
    }
    return bytes;
}

// Empty when `records` records of these parts fit into `available` bytes
// (-1: no bound), else what to tell the user.
QString memoryProblem(const QList<RecordPart> &parts, qint64 records, const QString &file,
                      qint64 fileSize, qint64 available)
{
    return SizeRefusal::problem(
        {file, fileSize, records * shownBytesPerRecord(parts),
         QCoreApplication::translate("RunDataFile", "%1 records").arg(QLocale().toString(records))},
        available);
}

// Bytes of one record, or -1 when the record does not fit the steps or
// the bytes left; problem then says why. Nothing is changed.
qint64 measureRecord(Cursor c, int version, const QList<RecordPart> &parts,
                     QString *problem = nullptr)
{
    const int f = c.floatSize();
    qint64 size = version >= 18 ? 5 * f + 4 : 0;
    for (const RecordPart &part : parts) {
        if (part.spectrum) {
            if (c.left < size + 12) {
                if (problem)
                    *problem
                        = QStringLiteral("a record needs more than the %1 bytes left").arg(c.left);
                return -1;
            }
            const quint32 count = quint32(qFromLittleEndian<qint32>(c.p + size + 8));
            // Every scan of a step keeps its shape.
            if (count > quint32(RunDataFile::maxPoints) || int(count) != part.count) {
                if (problem)
                    *problem = QStringLiteral("step %1 holds %2 points at record offset %3, its "
                                              "scans have %4")
                                   .arg(part.step->stepIndex() + 1)
                                   .arg(count)
                                   .arg(size + 8)
                                   .arg(part.count);
                return -1;
            }
            size += 12 + qint64(count) * f;
        } else {
            size += 8 + qint64(part.count) * f;
        }
        const int aux = legacyAuxCount(version, part);
        size += aux == 6 ? 5 * f + 4 : qint64(aux) * f;
    }
    if (size <= c.left)
        return size;
    if (problem)
        *problem
            = QStringLiteral("a record needs %1 bytes or more, %2 are left").arg(size).arg(c.left);
    return -1;
}

// The auxiliary block that opens each record from version 18 on.
void readAuxBlock(Cursor &c, double tpx, AuxSample &work)
{
    work.totalPressure = c.real() * tpx;
    work.rtdTemperature = c.real();
    work.flangeTemperature = c.real();
    work.analogInVoltage = c.real();
    work.analogInCurrent = c.real();
    work.gpioInput = c.i32();
}

// The auxiliary values after a step part in versions below 17; work keeps
// what the record's earlier parts set.
void readLegacyAux(Cursor &c, int version, const RecordPart &part, double tpx, AuxSample &work)
{
    switch (legacyAuxCount(version, part)) {
    case 1:
        if (part.spectrum || version == 11)
            work.totalPressure = c.real() * tpx;
        else
            work.rtdTemperature = c.real();
        break;
    case 2:
        work.totalPressure = c.real() * tpx;
        work.rtdTemperature = c.real();
        break;
    case 3:
        work.totalPressure = c.real() * tpx;
        work.rtdTemperature = c.real();
        work.flangeTemperature = c.real();
        break;
    case 6:
        readAuxBlock(c, tpx, work);
        break;
    default:
        break;
    }
}

// Decodes one record into the steps. An older record's spectra go straight
// into the single precision that a step's history keeps beyond its recent
// scans.
void decodeRecord(Cursor &c, int version, const QList<RecordPart> &parts, double pp, double tp,
                  bool convert, QList<double> &scratch, bool older = false)
{
    const double ppx = convert ? pp : 1.0;
    const double tpx = convert ? tp : 1.0;
    AuxSample work;
    if (version >= 18)
        readAuxBlock(c, tpx, work);
    for (const RecordPart &part : parts) {
        const qint64 time = c.i64();
        if (part.spectrum) {
            const int count = c.i32();
            if (older) {
                part.spectrum->appendOlderStoredScan(time, c.list<float>(count, ppx));
            } else {
                SpectrumScan scan;
                scan.time = time;
                scan.values = c.list<double>(count, ppx);
                part.spectrum->appendStoredScan(scan);
            }
        } else {
            scratch.resize(part.count);
            for (double &v : scratch)
                v = c.real() * ppx;
            part.pvst->appendRecord(time, scratch);
        }
        readLegacyAux(c, version, part, tpx, work);
        part.step->appendAuxSample(work);
    }
}

// Room for n values that are then written in one go: the system is asked
// for large pages, which it gives with far fewer page faults.
template<typename T> void reserveFilled(QList<T> &list, qint64 n)
{
    list.reserve(n);
    SystemMemory::preferLargePages(list.data(), qint64(list.capacity()) * qint64(sizeof(T)));
}

// One pressure-versus-time part's values over many records, taken record
// by record into a block of short columns; each full block is appended to
// lists that hold room for every record, which are then handed to the step
// whole. So each list is written once, in order, and never filled first.
class PvstColumns
{
public:
    PvstColumns(const RecordPart &part, qint64 records)
        : m_part(part)
    {
        reserveFilled(m_starts, records);
        reserveFilled(m_times, records);
        m_values.resize(part.count);
        for (QList<double> &column : m_values)
            reserveFilled(column, records);
        for (QList<double> *column : auxColumns())
            reserveFilled(*column, records);
        m_block.starts.resize(blockRecords);
        m_block.times.resize(blockRecords);
        m_block.values.resize(part.count);
        for (QList<double> &column : m_block.values)
            column.resize(blockRecords);
        for (QList<double> &column : m_block.aux)
            column.resize(blockRecords);
        m_startColumn = m_block.starts.data();
        m_timeColumn = m_block.times.data();
        for (QList<double> &column : m_block.values)
            m_valueColumns.append(column.data());
        for (size_t a = 0; a < m_auxColumns.size(); ++a)
            m_auxColumns[a] = m_block.aux[a].data();
    }

    // Takes the record's part at the cursor; work carries the record's
    // auxiliary values so far.
    void take(Cursor &c, int version, double ppx, double tpx, AuxSample &work)
    {
        const qsizetype k = m_taken;
        m_startColumn[k] = c.i64();
        m_timeColumn[k] = m_startColumn[k] / 1000.0;
        if (c.single)
            takeValues<float>(c.p, k, ppx);
        else
            takeValues<double>(c.p, k, ppx);
        c.p += qint64(m_part.count) * c.floatSize();
        c.left -= qint64(m_part.count) * c.floatSize();
        readLegacyAux(c, version, m_part, tpx, work);
        double *const *aux = m_auxColumns.data();
        aux[0][k] = work.totalPressure;
        aux[1][k] = work.rtdTemperature;
        aux[2][k] = work.flangeTemperature;
        aux[3][k] = work.analogInVoltage;
        aux[4][k] = work.analogInCurrent;
        aux[5][k] = work.gpioInput;
        if (++m_taken == blockRecords)
            appendBlock();
    }

    void handOver()
    {
        appendBlock();
        m_part.pvst->appendRecords(std::move(m_starts), std::move(m_times), std::move(m_values));
        m_part.step->appendAuxSamples(std::move(m_aux));
    }

private:
    // Records a block holds: its columns stay in the processor's cache.
    static constexpr qsizetype blockRecords = 1024;

    template<typename Real> void takeValues(const char *p, qsizetype k, double ppx)
    {
        double *const *columns = m_valueColumns.constData();
        for (int m = 0; m < m_part.count; ++m)
            columns[m][k] = double(qFromLittleEndian<Real>(p + m * qsizetype(sizeof(Real)))) * ppx;
    }

    // Appends the records taken since the last block.
    void appendBlock()
    {
        if (m_taken < blockRecords) {
            m_block.starts.resize(m_taken);
            m_block.times.resize(m_taken);
            for (QList<double> &column : m_block.values)
                column.resize(m_taken);
            for (QList<double> &column : m_block.aux)
                column.resize(m_taken);
        }
        m_starts.append(m_block.starts);
        m_times.append(m_block.times);
        for (int m = 0; m < m_part.count; ++m)
            m_values[m].append(m_block.values.at(m));
        const std::array<QList<double> *, 6> aux = auxColumns();
        for (size_t a = 0; a < aux.size(); ++a)
            aux[a]->append(m_block.aux[a]);
        m_taken = 0;
    }

    std::array<QList<double> *, 6> auxColumns()
    {
        return {&m_aux.totalPressure,   &m_aux.rtdTemperature,  &m_aux.flangeTemperature,
                &m_aux.analogInVoltage, &m_aux.analogInCurrent, &m_aux.gpioInput};
    }

    struct Block
    {
        QList<qint64> starts;
        QList<double> times;
        QList<QList<double>> values;
        std::array<QList<double>, 6> aux;
    };

    RecordPart m_part;
    QList<qint64> m_starts;
    QList<double> m_times;
    QList<QList<double>> m_values;
    AuxColumns m_aux;
    Block m_block;
    qint64 *m_startColumn = nullptr;
    double *m_timeColumn = nullptr;
    QList<double *> m_valueColumns;
    std::array<double *, 6> m_auxColumns {};
    qsizetype m_taken = 0;
};

// Records read from a file a megabyte at a time: a buffer of that size is
// all the file's bytes held while they are decoded.
constexpr qint64 chunkBytes = 1 << 20;

// The bytes of the records, a chunk at a time: straight from the bytes
// held, or read from the file into one buffer that every chunk reuses.
class RecordChunks
{
public:
    RecordChunks(const QByteArray &held, QFile *file, qint64 start, qint64 end, bool single)
        : m_held(held)
        , m_file(file)
        , m_pos(start)
        , m_end(end)
        , m_single(single)
    {
    }

    // The next bytes, at most `bytes` of them and none beyond the end; false
    // when the file cannot give them.
    bool next(qint64 bytes, Cursor &c)
    {
        const qint64 n = qMin(bytes, m_end - m_pos);
        if (m_file) {
            m_buffer.resize(n);
            if (!m_file->seek(m_pos) || m_file->read(m_buffer.data(), n) != n)
                return false;
            c = Cursor {m_buffer.constData(), n, m_single};
        } else {
            c = Cursor {m_held.constData() + m_pos, n, m_single};
        }
        m_pos += n;
        return true;
    }

private:
    const QByteArray &m_held;
    QFile *m_file;
    QByteArray m_buffer;
    qint64 m_pos;
    qint64 m_end;
    bool m_single;
};

} // namespace

int RunDataFileReader::readRecord(QDataStream &in, int version, qsizetype cfgCount,
                                  const QList<BaseStepData *> &steps, double pp, double tp,
                                  bool convert)
{
    QList<RecordPart> parts;
    const int layout = recordLayout(cfgCount, steps, parts);
    if (layout != DataFile_Ok)
        return layout;
    QIODevice *dev = in.device();
    const QByteArray rest = dev->peek(bytesLeft(in));
    Cursor c {rest.constData(), rest.size(),
              in.floatingPointPrecision() == QDataStream::SinglePrecision};
    const qint64 size = measureRecord(c, version, parts);
    if (size < 0)
        return DataFile_Corrupted;
    QList<double> scratch;
    decodeRecord(c, version, parts, pp, tp, convert, scratch);
    dev->skip(size);
    return DataFile_Ok;
}

int RunDataFileReader::findRecords(const RunFileHeader &header, qint64 *start, qint64 *end)
{
    qint64 first = m_pos;
    if (header.version >= 14 && header.index.dataStart > 0)
        first = header.index.dataStart;
    if (first < m_pos || first > m_fileSize)
        return refuse(DataFile_Corrupted,
                      QStringLiteral("data start %1 in index slot 1 (offset 49) lies outside %2 "
                                     "to %3")
                          .arg(first)
                          .arg(m_pos)
                          .arg(m_fileSize));
    const qint64 last = dataEnd(header);
    if (first >= last)
        return refuse(DataFile_NoData, QStringLiteral("no record after offset %1").arg(first));
    if (start)
        *start = first;
    if (end)
        *end = last;
    return DataFile_Ok;
}

int RunDataFileReader::countRecords(const RunFileHeader &header, qint64 bytes, qint64 size,
                                    qint64 *records)
{
    *records = size > 0 ? bytes / size : 0;
    if (header.version < 14 || header.index.recordCount == 0)
        return DataFile_Ok;
    // The index's count is read whole: one beyond the bytes is damage, not
    // a reason to read fewer records.
    if (header.index.recordCount < 0 || header.index.recordCount > *records)
        return refuse(DataFile_Corrupted,
                      QStringLiteral("index slot 4 counts %1 records, but the %2 bytes of data "
                                     "hold %3 of %4 bytes")
                          .arg(header.index.recordCount)
                          .arg(bytes)
                          .arg(*records)
                          .arg(size));
    *records = header.index.recordCount;
    return DataFile_Ok;
}

QString RunDataFileReader::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}

qint64 RunDataFileReader::memoryAvailable() const
{
    return m_memoryAvailable ? *m_memoryAvailable : SystemMemory::available();
}

int RunDataFileReader::checkMemory(const RunFileHeader &header, const QList<BaseStepData *> &steps)
{
    qint64 start = 0;
    qint64 end = 0;
    const int found = findRecords(header, &start, &end);
    if (found != DataFile_Ok)
        return found;
    QList<RecordPart> parts;
    if (recordLayout(header.cfgs.size(), steps, parts) != DataFile_Ok)
        return DataFile_Ok; // the read tells
    const qint64 size
        = recordBytes(header.version, header.singlePrecision ? 4 : 8, parts, parts.size());
    qint64 records = 0;
    const int counted = countRecords(header, end - start, size, &records);
    if (counted != DataFile_Ok)
        return counted;
    const QString problem
        = memoryProblem(parts, records, fileName(), m_fileSize, memoryAvailable());
    return problem.isEmpty() ? DataFile_Ok : refuse(DataFile_NoMemory, problem);
}

int RunDataFileReader::readRecords(const RunFileHeader &header, const QList<BaseStepData *> &steps,
                                   int dataUnit, int *recordCount)
{
    if (recordCount)
        *recordCount = 0;
    if (header.cfgs.size() < 1 || header.cfgs.size() > RunDataFile::maxSteps)
        return refuse(DataFile_Corrupted,
                      QStringLiteral("the header lists %1 steps, a run file holds 1 to %2")
                          .arg(header.cfgs.size())
                          .arg(RunDataFile::maxSteps));
    qint64 start = 0;
    qint64 end = 0;
    int result = findRecords(header, &start, &end);
    if (result != DataFile_Ok)
        return result;
    QList<RecordPart> parts;
    result = recordLayout(header.cfgs.size(), steps, parts);
    if (result != DataFile_Ok)
        return refuse(result, QStringLiteral("the step data do not match the header's steps"));

    const bool convert = header.dataUnit != dataUnit;
    const double ppSens = header.rgaParams ? header.rgaParams->ppSensitivity() : 0.0;
    const double tpSens = header.rgaParams ? header.rgaParams->tpSensitivity() : 0.0;
    const double pp = PressureUnits::conversionFactor(dataUnit, header.dataUnit, ppSens);
    const double tp = PressureUnits::conversionFactor(dataUnit, header.dataUnit, tpSens);

    // Each record has the size its steps give it; read from a file a chunk
    // of whole records at a time, from held bytes all at once.
    const qint64 layoutSize
        = recordBytes(header.version, header.singlePrecision ? 4 : 8, parts, parts.size());
    const qint64 perChunk = qMax<qint64>(1, chunkBytes / qMax<qint64>(1, layoutSize));
    RecordChunks chunks(m_bytes, m_file.get(), start, end, header.singlePrecision);
    Cursor c;
    if (!chunks.next(m_file ? perChunk * layoutSize : end - start, c))
        return refuse(DataFile_Corrupted,
                      QStringLiteral("the records at offset %1 cannot be read: %2")
                          .arg(start)
                          .arg(m_file->errorString()));
    // Every record has the size of the first: a partly written last record
    // is left out, and the count never exceeds what the bytes can hold.
    QString problem;
    const qint64 size = measureRecord(c, header.version, parts, &problem);
    if (size < 0)
        return refuse(DataFile_Corrupted,
                      QStringLiteral("first record at offset %1: %2").arg(start).arg(problem));
    if (size == 0)
        return refuse(DataFile_NoData, QStringLiteral("the records hold no data"));
    qint64 total = 0;
    result = countRecords(header, end - start, size, &total);
    if (result != DataFile_Ok)
        return result;
    // Nothing is taken for records that cannot be held.
    const QString tooLarge = memoryProblem(parts, total, fileName(), m_fileSize, memoryAvailable());
    if (!tooLarge.isEmpty())
        return refuse(DataFile_NoMemory, tooLarge);
    // Only spectrum parts carry a count of their own to check per record;
    // the other parts are bounded by total and go into columns.
    const bool checkEach = std::any_of(parts.cbegin(), parts.cend(),
                                       [](const RecordPart &part) { return part.spectrum; });
    const double ppx = convert ? pp : 1.0;
    const double tpx = convert ? tp : 1.0;
    // Records before this one are beyond a spectrum history's recent scans.
    const qint64 firstRecent = total - SpectrumHistory::recentInMemory;
    int count = 0;
    try {
        std::vector<PvstColumns> columns;
        if (checkEach) {
            for (const RecordPart &part : parts)
                part.step->reserveCycles(total);
        } else {
            columns.reserve(parts.size());
            for (const RecordPart &part : parts)
                columns.emplace_back(part, total);
        }
        QList<double> scratch;
        for (qint64 r = 0; r < total; ++r) {
            if (c.left < size && !chunks.next(qMin(perChunk, total - r) * size, c)) {
                result = refuse(DataFile_Corrupted,
                                QStringLiteral("record %1 at offset %2 cannot be read: %3")
                                    .arg(r + 1)
                                    .arg(start + r * size)
                                    .arg(m_file->errorString()));
                break;
            }
            if (!checkEach) {
                AuxSample work;
                if (header.version >= 18)
                    readAuxBlock(c, tpx, work);
                for (PvstColumns &part : columns)
                    part.take(c, header.version, ppx, tpx, work);
            } else if (r > 0 && measureRecord(c, header.version, parts, &problem) != size) {
                result = refuse(DataFile_Corrupted,
                                QStringLiteral("record %1 at offset %2: %3")
                                    .arg(r + 1)
                                    .arg(start + r * size)
                                    .arg(problem));
                break;
            } else {
                decodeRecord(c, header.version, parts, pp, tp, convert, scratch, r < firstRecent);
            }
            ++count;
        }
        for (PvstColumns &part : columns)
            part.handOver();
    } catch (const std::bad_alloc &) {
        // What the columns took is freed with them; the scans read into
        // spectrum steps stay, as after any failed read.
        if (!checkEach)
            count = 0;
        result = refuse(DataFile_NoMemory,
                        QCoreApplication::translate("RunDataFile",
                                                    "%1 is %2 and holds %3 records: the memory "
                                                    "ran out after %4 of them.")
                            .arg(SizeRefusal::fileNamed(fileName()),
                                 SystemMemory::sizeText(m_fileSize), QLocale().toString(total),
                                 QLocale().toString(count)));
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

static int openRun(RunDataFileReader &reader, int dataUnit, OpenedRun &run)
{
    int result = reader.readHeader(run.header, dataUnit);
    if (result == DataFile_Ok) {
        for (qsizetype i = 0; i < run.header.cfgs.size(); ++i) {
            BaseStepData *step = createStepData(int(i), run.header.cfgs.at(i), nullptr, nullptr);
            step->setDataUnit(dataUnit);
            run.steps.append(step);
        }
        result = reader.readRecords(run.header, run.steps, dataUnit, &run.recordCount);
    }
    run.problem = reader.errorText();
    return result;
}

int openRunBytes(const QByteArray &bytes, int dataUnit, OpenedRun &run)
{
    RunDataFileReader reader;
    reader.setBytes(bytes);
    return openRun(reader, dataUnit, run);
}

int openRunFile(const QString &path, int dataUnit, OpenedRun &run)
{
    RunDataFileReader reader;
    const int result = reader.open(path);
    if (result != DataFile_Ok) {
        run.problem = reader.errorText();
        return result;
    }
    return openRun(reader, dataUnit, run);
}

int checkRunFileMemory(const QString &path, QString *problem)
{
    // Only a look: the data file last read keeps its version.
    const int version = RunDataFile::formatVersion();
    OpenedRun run;
    RunDataFileReader reader;
    int result = reader.open(path);
    if (result == DataFile_Ok)
        result = reader.readHeader(run.header, 0);
    RunDataFile::setFormatVersion(version);
    if (result != DataFile_Ok || run.header.cfgs.size() > RunDataFile::maxSteps)
        return DataFile_Ok;
    for (qsizetype i = 0; i < run.header.cfgs.size(); ++i)
        run.steps.append(createStepData(int(i), run.header.cfgs.at(i), nullptr, nullptr));
    if (reader.checkMemory(run.header, run.steps) != DataFile_NoMemory)
        return DataFile_Ok;
    if (problem)
        *problem = reader.errorText();
    return DataFile_NoMemory;
}

// A reference file holds exactly one enabled measuring step.
static int openBackground(const QString &path, int dataUnit, OpenedRun &run, BaseStepData **step)
{
    *step = nullptr;
    // A reference file does not change the version of the run's data file.
    const int version = RunDataFile::formatVersion();
    const int result = openRunFile(path, dataUnit, run);
    RunDataFile::setFormatVersion(version);
    if (run.header.version >= 0 && run.header.version < 10)
        return DataFile_BadVersion;
    if (result != DataFile_Ok)
        return result;
    for (BaseStepData *s : std::as_const(run.steps)) {
        if (s->isDisabled())
            continue;
        if (*step || s->dataMode() == 0)
            return DataFile_Unsupported;
        *step = s;
    }
    return *step ? DataFile_Ok : DataFile_Unsupported;
}

int readBackgroundScan(const QString &path, SpectrumScan &scan, int dataUnit)
{
    OpenedRun run;
    BaseStepData *step = nullptr;
    const int result = openBackground(path, dataUnit, run, &step);
    if (result != DataFile_Ok)
        return result;
    auto *spectrum = qobject_cast<SpectrumStepData *>(step);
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
    BaseStepData *step = nullptr;
    const int result = openBackground(path, dataUnit, run, &step);
    if (result != DataFile_Ok)
        return result;
    auto *pvst = qobject_cast<PvstStepData *>(step);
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

// ---------------------------------------------------------------------------

struct RunRecordReader::Private
{
    QFile file;
    QByteArray whole; // files without an index
    QList<RecordPart> parts;
    QByteArray record;
    QList<double> scratch;
    int version = 0;
    bool single = true;
};

RunRecordReader::RunRecordReader()
    : d(std::make_unique<Private>())
{
}

RunRecordReader::~RunRecordReader() = default;

int RunRecordReader::open(const QString &path, RunFileHeader &header, int preferenceUnit)
{
    d->file.close();
    d->whole.clear();
    d->file.setFileName(path);
    if (!d->file.exists())
        return DataFile_NotFound;
    if (!d->file.open(QIODevice::ReadOnly))
        return DataFile_CannotOpen;
    RunDataFileReader reader;
    int result = reader.open(path);
    if (result == DataFile_Ok)
        result = reader.readHeader(header, preferenceUnit);
    // A file without an index is read whole once.
    if (result == DataFile_Ok && header.version < 14)
        d->whole = d->file.readAll();
    m_recordCount = 0;
    m_recordSize = 0;
    m_headerEnd = reader.headerEnd();
    m_start = m_headerEnd;
    if (header.version >= 14 && header.index.dataStart > 0)
        m_start = header.index.dataStart;
    m_dataEnd = result == DataFile_Ok ? reader.dataEnd(header) : 0;
    return result;
}

int RunRecordReader::locateRecords(const RunFileHeader &header, const QList<BaseStepData *> &steps)
{
    m_recordCount = 0;
    d->parts.clear();
    const qint64 size = d->whole.isEmpty() ? d->file.size() : d->whole.size();
    d->version = header.version;
    d->single = header.singlePrecision;
    if (header.cfgs.size() < 1 || header.cfgs.size() > RunDataFile::maxSteps)
        return DataFile_Corrupted;
    const int layout = recordLayout(header.cfgs.size(), steps, d->parts);
    if (layout != DataFile_Ok)
        return layout;
    m_recordSize
        = recordBytes(header.version, header.singlePrecision ? 4 : 8, d->parts, d->parts.size());
    if (m_start < m_headerEnd || m_start > size)
        return DataFile_Corrupted;
    if (m_start >= m_dataEnd)
        return DataFile_NoData;
    m_recordCount = (m_dataEnd - m_start) / m_recordSize;
    if (header.version >= 14 && header.index.recordCount > 0)
        m_recordCount = qMin<qint64>(header.index.recordCount, m_recordCount);
    return m_recordCount > 0 ? DataFile_Ok : DataFile_NoData;
}

void RunRecordReader::recountGrowingFile()
{
    if (!d->whole.isEmpty() || d->version < 15 || m_recordSize <= 0)
        return;
    m_dataEnd = qMax(m_dataEnd, d->file.size());
    m_recordCount = qMax<qint64>(0, (m_dataEnd - m_start) / m_recordSize);
}

bool RunRecordReader::locates(const BaseStepData *step) const
{
    return std::any_of(d->parts.cbegin(), d->parts.cend(),
                       [step](const RecordPart &p) { return p.step == step; });
}

const char *RunRecordReader::fetch(qint64 record, int *result)
{
    *result = DataFile_Ok;
    if (record < 0 || record >= m_recordCount) {
        *result = DataFile_NoData;
        return nullptr;
    }
    const qint64 offset = recordOffset(record);
    const char *at = nullptr;
    if (!d->whole.isEmpty()) {
        at = d->whole.constData() + offset;
    } else {
        d->record.resize(m_recordSize);
        if (!d->file.seek(offset) || d->file.read(d->record.data(), m_recordSize) != m_recordSize) {
            *result = DataFile_CannotOpen;
            return nullptr;
        }
        at = d->record.constData();
    }
    if (measureRecord(Cursor {at, m_recordSize, d->single}, d->version, d->parts) != m_recordSize) {
        *result = DataFile_Corrupted;
        return nullptr;
    }
    return at;
}

int RunRecordReader::readRecord(qint64 record, double pp, double tp, bool convert)
{
    int result = DataFile_Ok;
    const char *at = fetch(record, &result);
    if (!at)
        return result;
    Cursor c {at, m_recordSize, d->single};
    decodeRecord(c, d->version, d->parts, pp, tp, convert, d->scratch);
    return DataFile_Ok;
}

int RunRecordReader::readScan(qint64 record, const BaseStepData *step, SpectrumScan &scan)
{
    const auto part = std::find_if(d->parts.cbegin(), d->parts.cend(),
                                   [step](const RecordPart &p) { return p.step == step; });
    if (part == d->parts.cend() || !part->spectrum)
        return DataFile_WrongClass;
    int result = DataFile_Ok;
    const char *at = fetch(record, &result);
    if (!at)
        return result;
    const int floatSize = d->single ? 4 : 8;
    const qint64 offset = recordBytes(d->version, floatSize, d->parts, part - d->parts.cbegin());
    Cursor c {at + offset, m_recordSize - offset, d->single};
    scan.time = c.i64();
    scan.values.resize(c.i32());
    c.reals(scan.values.data(), scan.values.size());
    return DataFile_Ok;
}
