// Readers of single-step files: run data files whose one enabled step is a
// mass-range or multi-mass step, used as background and import references.
#include "scan/RunDataFile.h"

#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/StepLimits.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QtEndian>

#include <climits>

namespace {

// Lower versions are refused as unsupported; from 10 up to currentVersion the header is read as
// JSON text.
constexpr int firstJsonVersion = 10;

// Counts and lengths taken from a file are held against this before anything is skipped or
// allocated.
qint64 bytesLeft(const QDataStream &in)
{
    return in.device()->size() - in.device()->pos();
}

// A reference file never changes the version of the run's data file.
class KeepVersion
{
public:
    KeepVersion()
        : m_version(RunDataFile::formatVersion())
    {
    }
    // Runs on every way out of the function, so the early returns of the readers need no restoring
    // of their own.
    ~KeepVersion() { RunDataFile::setFormatVersion(m_version); }

private:
    int m_version;
};

struct SingleStepFile
{
    // The whole file, since the header and later the records are both decoded from these bytes.
    QByteArray bytes;
    // Stays -1 until checkFileStart has stored the number from the file, which it does even for a
    // version it then refuses.
    int version = -1;
};

// Checks the header text and version at the start of a file's bytes. 0,
// 202 or 203, with the critical log lines of the readers.
int checkFileStart(const QByteArray &bytes, const QString &path, int *version)
{
    // The size is tested first so that the four version bytes after the header text are there to
    // read. Only 20 bytes are compared: the 19 characters of the text line and its closing zero
    // byte. The padding spaces after them may differ.
    if (bytes.size() < RunDataFile::headerTextSize + 4
        || bytes.left(20) != RunDataFile::headerText().left(20)) {
        qCritical().noquote() << "Invalid RGA data file" << path;
        return DataFile_Invalid;
    }
    *version = qFromLittleEndian<qint32>(bytes.constData() + RunDataFile::headerTextSize);
    if (*version < firstJsonVersion || *version > RunDataFile::currentVersion) {
        qCritical().noquote() << "Unsupported RGA data file" << path;
        return DataFile_BadVersion;
    }
    return DataFile_Ok;
}

// Opens the file and checks its header text and version. 0, 201, 202 or 203,
// with the critical log lines of the readers.
int openSingleStepFile(const QString &path, SingleStepFile &file)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "Failed to open file" << path;
        return DataFile_CannotOpen;
    }
    file.bytes = in.readAll();
    return checkFileStart(file.bytes, path, &file.version);
}

// The single step of the header that `device` holds after the version: 0;
// the header's own failure, 205 or 207 for a damaged or empty one, as the
// run file's open names it; or 209 (with the given failure line).
int readStepFrom(QIODevice *device, int version, BaseCfg **step, int *dataUnit, const char *failure,
                 const QString &path, bool (*fits)(const BaseCfg *))
{
    // Passes over the header text and the four version bytes, which checkFileStart has already
    // judged, so the position of the device on entry does not matter.
    device->seek(RunDataFile::headerTextSize + 4);
    QDataStream in(device);
    in.setVersion(QDataStream::Qt_4_8);
    // QDataStream reads big-endian unless told otherwise, and the counts, markers and lengths of
    // the header would come out byte-swapped.
    in.setByteOrder(QDataStream::LittleEndian);
    const int result = RunDataFileReader::readSingleStepHeader(version, in, step, dataUnit);
    // The order matters: fits gets the step only once it is known not to be null. A step that fits
    // refuses gives 209 but stays in *step, and the caller still has to release it.
    if (result != DataFile_Ok || !*step || !fits(*step)) {
        qCritical().noquote() << failure << path;
        return result != DataFile_Ok ? result : DataFile_Unsupported;
    }
    return DataFile_Ok;
}

int readStep(const SingleStepFile &file, BaseCfg **step, int *dataUnit, const char *failure,
             const QString &path, bool (*fits)(const BaseCfg *))
{
    // QBuffer wants an array it may write to, while the file is const here. The copy shares its
    // bytes with file.bytes, so a large file is not duplicated for reading its header.
    QByteArray bytes = file.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readStepFrom(&buffer, file.version, step, dataUnit, failure, path, fits);
}

// Every record decoded into step data in the file's own unit; the data of
// the one enabled step.
int readFileRecords(const SingleStepFile &file, int dataUnit, OpenedRun &run, BaseStepData **data)
{
    *data = nullptr;
    // The result is passed on but does not stop the search, so *data can be set together with a
    // failure. Callers weigh the two with checkRecords. *data points to one of the entries of
    // run.steps, not to a copy, and stays null when no step is enabled.
    const int result = openRunBytes(file.bytes, dataUnit, run);
    for (BaseStepData *s : std::as_const(run.steps)) {
        if (!s->isDisabled()) {
            *data = s;
            break;
        }
    }
    return result;
}

// The record to take: from 0; negative or beyond the last means the last.
int recordAt(int index, int count)
{
    // With 5 records, index 2 gives 2, while -1 and 5 both give 4. With no records the answer is
    // -1, which is no valid position.
    return index < 0 || index >= count ? count - 1 : index;
}

// Opens the file and reads its single step: 0, 201, 202, 203, 205, 207 or 209.
int openSingleStep(const QString &path, SingleStepFile &file, BaseCfg **step, int *dataUnit,
                   const char *failure, bool (*fits)(const BaseCfg *))
{
    const int result = openSingleStepFile(path, file);
    if (result != DataFile_Ok)
        return result;
    return readStep(file, step, dataUnit, failure, path, fits);
}

// After the records were read: 0 when there are some and the record asked
// for was read, else 206, or the record's own result (205 for a damaged one).
int checkRecords(int result, int count, const QString &path)
{
    // The count comes before the result: a damaged file with no records gives 206, while the same
    // damage with 3 records gives its own 205.
    if (count <= 0) {
        qCritical().noquote() << "Failed to find scan data on" << path;
        return DataFile_NoData;
    }
    if (result != DataFile_Ok) {
        qWarning().noquote() << "Failed to read file" << path;
        return result;
    }
    return DataFile_Ok;
}

// A single-step file of spectra, opened for reading single scans: its step,
// unit and record layout from one reading of its header.
class SpectrumRecordFile
{
public:
    explicit SpectrumRecordFile(const QFileInfo &info)
        : m_path(info.filePath())
        , m_size(info.size())
        , m_modified(info.lastModified())
    {
    }
    // This body runs before the members are destroyed, so the step data go while m_header still
    // holds the steps they were created from.
    ~SpectrumRecordFile() { qDeleteAll(m_steps); }

    // The same path, size and modification time.
    bool isSameFile(const QFileInfo &info) const
    {
        // The values compared were taken before the file was opened, so a change of size or time
        // during the opening shows up as a different file at the next call.
        return info.filePath() == m_path && info.size() == m_size
            && info.lastModified() == m_modified;
    }

    // 0, 201, 202, 203, 205, 206, 207 or 209, with the readers' log lines.
    int open(int dataUnit)
    {
        // The caller's unit is only a default: readStepFrom replaces it when the header names one.
        m_dataUnit = dataUnit;
        QFile in(m_path);
        if (!in.open(QIODevice::ReadOnly)) {
            qCritical().noquote() << "Failed to open file" << m_path;
            return DataFile_CannotOpen;
        }
        int version = 0;
        // Only the fixed start is read here, and readStepFrom goes on with the same device. This
        // way the records are not loaded just to learn the step.
        int result = checkFileStart(in.read(RunDataFile::headerTextSize + 4), m_path, &version);
        if (result != DataFile_Ok)
            return result;
        BaseCfg *step = nullptr;
        result = readStepFrom(
            &in, version, &step, &m_dataUnit, "Failed to find Analog/Histogram scans on", m_path,
            [](const BaseCfg *cfg) { return cfg->mode() == 1 || cfg->mode() == 2; });
        // Takes the step whatever the result was, so one that was refused or is no mass-range step
        // is released on return.
        std::unique_ptr<BaseCfg> read(step);
        // Done before the result is looked at: a mass-range step of a mode other than 1 or 2 gives
        // 209 but is kept in m_step, and readSpectrumScan can still hand it to its caller.
        if (auto *range = qobject_cast<MassRangeCfg *>(read.get())) {
            read.release();
            m_step.reset(range);
        }
        if (result != DataFile_Ok)
            return result;
        if (!m_step)
            return DataFile_Unsupported;
        result = m_records.open(m_path, m_header, m_dataUnit);
        if (result == DataFile_Ok) {
            // Disabled steps get step data too, so that position i in m_steps matches position i
            // in m_header.cfgs when the records are located.
            for (qsizetype i = 0; i < m_header.cfgs.size(); ++i)
                m_steps.append(createStepData(int(i), m_header.cfgs.at(i), nullptr, nullptr));
            result = m_records.locateRecords(m_header, m_steps);
        }
        for (const BaseStepData *s : std::as_const(m_steps)) {
            if (!s->isDisabled()) {
                // The cast gives null when the enabled step holds no spectra, and the test below
                // turns that into a failure.
                m_spectrum = qobject_cast<const SpectrumStepData *>(s);
                break;
            }
        }
        // The count of 0 makes checkRecords answer 206 here, whatever failure result holds.
        if (!m_spectrum || result != DataFile_Ok)
            return checkRecords(result, 0, m_path);
        return DataFile_Ok;
    }

    int dataUnit() const { return m_dataUnit; }
    // The reader's count is held to the range of int, which the scan index and the callers' record
    // count use.
    int scanCount() const { return int(qMin<qint64>(m_records.recordCount(), INT_MAX)); }
    bool hasStep() const { return m_step != nullptr; }
    // Needs a step, so ask hasStep first unless open returned 0. The caller gets a copy because
    // this object stays in use for later scans.
    BaseCfg *stepCopy() const { return m_step->clone(nullptr); }
    int readScan(int index, SpectrumScan &scan)
    {
        // Only valid after open returned 0, which is what guarantees that m_spectrum is set.
        return m_records.readScan(index, m_spectrum, scan);
    }

private:
    QString m_path;
    qint64 m_size = 0;
    QDateTime m_modified;
    int m_dataUnit = 0;
    std::unique_ptr<MassRangeCfg> m_step;
    RunFileHeader m_header;
    QList<BaseStepData *> m_steps;
    // Points to an entry of m_steps, which owns it.
    const SpectrumStepData *m_spectrum = nullptr;
    RunRecordReader m_records;
};

} // namespace

// Expects the stream just behind the version number and reads the precision flag, the index, a
// marker, the length and text of the JSON, and a closing marker. On success the caller owns *step,
// a clone, and the stream stands just behind the header; on failure *step is null. dataUnit may be
// null; otherwise its value on entry is the default for a header that names no unit.
int RunDataFileReader::readSingleStepHeader(int version, QDataStream &in, BaseCfg **step,
                                            int *dataUnit)
{
    *step = nullptr;
    qint8 flag = 0;
    in >> flag;
    in.setFloatingPointPrecision(flag == 0 ? QDataStream::DoublePrecision
                                           : QDataStream::SinglePrecision);
    if (version < 14) {
        quint32 count = 0;
        in >> count;
        // The product is formed in 64 bits, because in 32 bits a count of 0x40000000 times 4 would
        // wrap to 0 and pass the test.
        if (in.status() != QDataStream::Ok || qint64(count) * 4 > bytesLeft(in))
            return DataFile_Corrupted;
        in.skipRawData(int(count) * 4);
    } else {
        // From version 14 on the index has 8-byte slots instead of 4-byte ones. Its values are not
        // needed here; reading it moves the stream to the marker.
        DataFileIndex index(version);
        if (!index.read(in, bytesLeft(in)))
            return DataFile_Corrupted;
    }
    qint32 marker = 0;
    in >> marker;
    if (in.status() != QDataStream::Ok || marker != RunDataFile::sectionMarker)
        return DataFile_Corrupted;
    quint32 length = 0;
    in >> length;
    // 0xFFFFFFFF is left out because QDataStream uses it as the length of a null byte array. It is
    // no real size to report, and the next test refuses it without this log line.
    if (in.status() == QDataStream::Ok && length != 0xFFFFFFFF
        && qint64(length) > HeaderLimits::maxJsonHeaderLength) {
        qWarning().noquote() << "Refused a reference file: its JSON header of" << length
                             << "bytes is longer than the largest a run file holds";
        return DataFile_Corrupted;
    }
    // Tested before the array is allocated, so a wrong length cannot ask for more memory than the
    // file has bytes left.
    if (in.status() != QDataStream::Ok || length == 0xFFFFFFFF || qint64(length) > bytesLeft(in))
        return DataFile_Corrupted;
    QByteArray text(qsizetype(length), Qt::Uninitialized);
    if (in.readRawData(text.data(), int(length)) != int(length))
        return DataFile_Corrupted;
    in >> marker;
    if (in.status() != QDataStream::Ok || marker != RunDataFile::sectionMarker)
        return DataFile_Corrupted;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return DataFile_Corrupted;
    const QJsonObject json = doc.object();
    // A document that parses but holds an array, or an object without members, ends here with 207
    // instead of 205.
    if (json.isEmpty())
        return DataFile_NoCfgs;

    // The header owns the steps it reads and deletes them on return, which is why the chosen step
    // is cloned below.
    RunFileHeader header;
    if (dataUnit)
        header.dataUnit = *dataUnit;
    QString problem;
    if (header.readSteps(json, &problem) != DataFile_Ok) {
        qWarning().noquote() << "Refused the steps of a reference file:" << problem;
        return DataFile_Corrupted;
    }
    if (dataUnit)
        *dataUnit = header.dataUnit;
    const QList<BaseCfg *> &cfgs = header.cfgs;
    int enabled = 0;
    for (const BaseCfg *cfg : std::as_const(cfgs)) {
        if (cfg->isDisabled())
            continue;
        // A second enabled step settles the matter, so the loop stops; the clone of the first one
        // is released at the end.
        if (++enabled > 1)
            break;
        // qobject_cast also accepts classes derived from MassRangeCfg, and the rtti comparison
        // keeps those out. An enabled step of another kind leaves *step null, which ends in 209.
        if (auto *range = qobject_cast<const MassRangeCfg *>(cfg);
            range && cfg->rtti() == MassRangeCfg::Rtti)
            *step = range->clone(nullptr);
        else if (auto *multi = qobject_cast<const MultiMassCfg *>(cfg))
            *step = multi->clone(nullptr);
    }
    // A disabled step next to one enabled mass-range step passes. Two enabled steps, or none, give
    // 209.
    if (enabled == 1 && *step)
        return DataFile_Ok;
    // Released here: callers must not rely on a step after 209.
    delete *step;
    *step = nullptr;
    return DataFile_Unsupported;
}

// Answers whether the file can serve as background for the step: its single step must be of the
// same kind and equivalent, and there must be bytes behind its header. Nothing is kept from the
// file.
bool RunDataFileReader::verifyBackgroundFile(const QString &path, const ScanCfg *step)
{
    const KeepVersion keep;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (bytes.size() < RunDataFile::headerTextSize + 4
        || bytes.left(20) != RunDataFile::headerText().left(20))
        return false;
    const QString name = QFileInfo(path).fileName();
    const int version = qFromLittleEndian<qint32>(bytes.constData() + RunDataFile::headerTextSize);
    if (version < firstJsonVersion || version > RunDataFile::currentVersion) {
        qWarning().noquote() << "Unsupported data file" << name;
        return false;
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(RunDataFile::headerTextSize + 4);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    stream.setByteOrder(QDataStream::LittleEndian);
    BaseCfg *fileStep = nullptr;
    int unit = 0;
    // readSingleStepHeader leaves the step null on failure, so there is nothing to release on this
    // return.
    if (readSingleStepHeader(version, stream, &fileStep, &unit) != DataFile_Ok || !fileStep) {
        qWarning().noquote() << "Failed to read configuration from file" << name;
        return false;
    }
    const std::unique_ptr<BaseCfg> owned(fileStep);
    const auto *a = qobject_cast<const MassRangeCfg *>(step);
    const auto *b = qobject_cast<const MassRangeCfg *>(fileStep);
    const auto *c = qobject_cast<const MultiMassCfg *>(step);
    const auto *d = qobject_cast<const MultiMassCfg *>(fileStep);
    // Both casts of a pair must succeed, so a mass-range step never matches a multi-mass one. A
    // null step gives null casts and ends in false.
    if (!((a && b && a->isEquivalent(b)) || (c && d && c->isEquivalent(d))))
        return false;
    RunDataFileReader reader;
    reader.setBytes(bytes);
    RunFileHeader header;
    reader.readHeader(header, 0);
    // The buffer stands just behind the closing marker of the header, so data exist only if their
    // end lies beyond that position.
    if (buffer.pos() >= reader.dataEnd(header)) {
        qWarning().noquote() << "Failed to find data in file" << name;
        return false;
    }
    return true;
}

// Reads one scan and hands out a copy of the step, which the caller owns. After a failure
// *recordCount is 0, but *step may still be set and then has to be released as well.
int RunDataFileReader::readSpectrumScan(const QString &path, BaseCfg **step, SpectrumScan &scan,
                                        int *recordCount, int *dataUnit, int index)
{
    const KeepVersion keep;
    *recordCount = 0;
    *step = nullptr;
    static QMutex lock;
    // Held until return, because the scan is read through the same shared object that another
    // thread could otherwise replace.
    const QMutexLocker locked(&lock);
    // Stepping through the scans of one file reads its header once.
    static std::unique_ptr<SpectrumRecordFile> last;
    const QFileInfo info(path);
    if (!last || !last->isSameFile(info)) {
        // The previous file is let go before the new one is tried, so a failed opening leaves
        // nothing cached and the next call starts afresh.
        last.reset();
        auto file = std::make_unique<SpectrumRecordFile>(info);
        const int result = file->open(*dataUnit);
        if (result != DataFile_Ok) {
            if (file->hasStep()) {
                *step = file->stepCopy();
                *dataUnit = file->dataUnit();
            }
            return result;
        }
        last = std::move(file);
    }
    *dataUnit = last->dataUnit();
    *step = last->stepCopy();
    int result = last->readScan(recordAt(index, last->scanCount()), scan);
    result = checkRecords(result, last->scanCount(), path);
    if (result != DataFile_Ok) {
        // After a failed read the file is forgotten, so the next call reads its header and locates
        // its records again. The step and unit handed out above stay with the caller.
        last.reset();
        return result;
    }
    *recordCount = last->scanCount();
    return DataFile_Ok;
}

// Appends one series for each enabled gas of the file and puts the value of the chosen cycle into
// it. Series already in the list are left alone. The step goes to the caller, even on some
// failures.
int RunDataFileReader::readPvstScans(const QString &path, BaseCfg **step,
                                     QList<PvstSeries *> &series, int *recordCount, int *dataUnit,
                                     int index)
{
    const KeepVersion keep;
    *recordCount = 0;
    *step = nullptr;
    SingleStepFile file;
    int result
        = openSingleStep(path, file, step, dataUnit, "Failed to find PvsT scans on",
                         [](const BaseCfg *cfg) { return cfg->mode() == 3 || cfg->mode() == 4; });
    if (result != DataFile_Ok)
        return result;
    // The opening accepted the step by its mode alone, so its type still has to be confirmed.
    auto *multi = qobject_cast<MultiMassCfg *>(*step);
    if (!multi)
        return DataFile_Unsupported;
    // Marks where this file's series begin, as the caller may collect several files in one list.
    const qsizetype first = series.size();
    for (const SingleMassCfg *entry : multi->gases()) {
        // Added before the records are read, so they remain in the list, without a value from this
        // file, when that reading fails.
        if (!entry->isDisabled())
            series.append(new PvstSeries(entry->mass(), entry->name()));
    }
    OpenedRun run;
    BaseStepData *data = nullptr;
    result = readFileRecords(file, *dataUnit, run, &data);
    auto *pvst = qobject_cast<PvstStepData *>(data);
    // Missing or other step data count as 0 cycles, which checkRecords turns into 206. Past that
    // check pvst cannot be null.
    const int count = pvst ? pvst->cycleCount() : 0;
    result = checkRecords(result, count, path);
    if (result != DataFile_Ok)
        return result;
    *recordCount = count;
    const int at = recordAt(index, count);
    // Series i of the file belongs to entry first + i. With 2 series already in the list and 3
    // enabled gases, first is 2 and the file's series 0 to 2 fill entries 2 to 4.
    for (int i = 0; i < pvst->massSeriesCount() && first + i < series.size(); ++i) {
        const PvstSeries *source = pvst->massSeries(i);
        // A series can hold fewer values than there are cycles; its target then gets none.
        if (at >= source->values.size())
            continue;
        PvstSeries *target = series.at(first + i);
        if (target->values.isEmpty())
            target->values.append(source->values.at(at));
        else
            target->values.first() = source->values.at(at);
    }
    return DataFile_Ok;
}
