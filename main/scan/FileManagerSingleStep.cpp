// Readers of single-step files: run data files whose one enabled step is a
// mass-range or multi-mass step, used as background and import references.
#include "scan/FileManager.h"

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
#include <QtEndian>

namespace {

// The header parser below knows only a JSON configuration block, so files of a lower version are
// refused before it is called.
constexpr int firstJsonVersion = 10;

// Counts and lengths read from a file are held against this before they are used to skip or
// allocate.
qint64 bytesLeft(const QDataStream &in)
{
    return in.device()->size() - in.device()->pos();
}

// A reference file never changes the version of the file manager's file.
class KeepVersion
{
public:
    // The version is static state of FileManager, so it is captured here and put back by the
    // destructor on each way out of a reader, early returns included. Declare the object before
    // any parsing starts.
    KeepVersion()
        : m_version(FileManager::dataFileVersion())
    {
    }
    ~KeepVersion() { FileManager::setDataFileVersion(m_version); }

private:
    int m_version;
};

// Holds the whole file, header text included, because the records are later decoded from the same
// bytes from their beginning. The version stays -1 until the header text has been accepted.
struct SingleStepFile
{
    QByteArray bytes;
    int version = -1;
};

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
    // The size test comes first: it guarantees the four version bytes read below. Only the first
    // 20 bytes of the header text are compared, so the rest of it may differ.
    if (file.bytes.size() < RunDataFile::headerTextSize + 4
        || file.bytes.left(20) != RunDataFile::headerText().left(20)) {
        qCritical().noquote() << "Invalid RGA data file" << path;
        return DataFile_Invalid;
    }
    file.version = qFromLittleEndian<qint32>(file.bytes.constData() + RunDataFile::headerTextSize);
    if (file.version < firstJsonVersion || file.version > RunDataFile::currentVersion) {
        qCritical().noquote() << "Unsupported RGA data file" << path;
        return DataFile_BadVersion;
    }
    return DataFile_Ok;
}

// The header's single step, 0 or 209 (with the given failure line).
int readStep(const SingleStepFile &file, BaseCfg **step, int *dataUnit, const char *failure,
             const QString &path, bool (*fits)(const BaseCfg *))
{
    // QBuffer wants a non-const array, and file is const. The local copy shares its data with
    // file.bytes, so it costs no second file in memory.
    QByteArray bytes = file.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Header text and version were checked already; the parser expects the stream at the precision
    // flag right behind them.
    buffer.seek(RunDataFile::headerTextSize + 4);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_8);
    in.setByteOrder(QDataStream::LittleEndian);
    const int result = FileManager::readSingleStepHeader(file.version, in, step, dataUnit);
    // Whatever code the header parser gave, the caller sees one result and one log line. The fits
    // test stands last because it dereferences the step.
    if (result != DataFile_Ok || !*step || !fits(*step)) {
        qCritical().noquote() << failure << path;
        return DataFile_Unsupported;
    }
    return DataFile_Ok;
}

// Every record decoded into step data in the file's own unit; the data of
// the one enabled step.
int readRecords(const SingleStepFile &file, int dataUnit, OpenedRun &run, BaseStepData **data)
{
    *data = nullptr;
    // A failure does not return early: records decoded before it may still be usable, and
    // checkRecords decides that from the result and the count together.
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
    // With 5 records, index 2 gives 2, while -1 and 5 both give 4. A count of 0 would give -1, so
    // call this only after checkRecords has returned 0.
    return index < 0 || index >= count ? count - 1 : index;
}

// Opens the file and reads its single step: 0, 201, 202, 203 or 209.
int openSingleStep(const QString &path, SingleStepFile &file, BaseCfg **step, int *dataUnit,
                   const char *failure, bool (*fits)(const BaseCfg *))
{
    const int result = openSingleStepFile(path, file);
    if (result != DataFile_Ok)
        return result;
    return readStep(file, step, dataUnit, failure, path, fits);
}

// After the records were read: 0 when there are some, else 206 or 209.
int checkRecords(int result, int count, const QString &path)
{
    // The count is judged before the result, so a failed read without records reports missing
    // data. A corrupted file with 3 records passes as 0, and those 3 are used.
    if (count <= 0) {
        qCritical().noquote() << "Failed to find scan data on" << path;
        return DataFile_NoData;
    }
    if (result != DataFile_Ok && result != DataFile_Corrupted) {
        qWarning().noquote() << "Failed to read file" << path;
        return DataFile_Unsupported;
    }
    return DataFile_Ok;
}

} // namespace

// Expects the stream just behind the version. On success *step is a clone without parent, owned by
// the caller, and the stream stands right behind the closing marker, which verifyBackgroundFile
// needs to tell whether data follow.
int FileManager::readSingleStepHeader(int version, QDataStream &in, BaseCfg **step, int *dataUnit)
{
    *step = nullptr;
    qint8 flag = 0;
    in >> flag;
    in.setFloatingPointPrecision(flag == 0 ? QDataStream::DoublePrecision
                                           : QDataStream::SinglePrecision);
    // Older files hold a plain count and that many four-byte entries, which are skipped. The
    // product is taken in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass the
    // test.
    if (version < 14) {
        quint32 count = 0;
        in >> count;
        if (in.status() != QDataStream::Ok || qint64(count) * 4 > bytesLeft(in))
            return DataFile_Corrupted;
        in.skipRawData(int(count) * 4);
    } else {
        // Read only to move the stream past the index; its contents are not used here.
        DataFileIndex index(version);
        if (!index.read(in, bytesLeft(in)))
            return DataFile_Corrupted;
    }
    qint32 marker = 0;
    in >> marker;
    // The same marker stands before and after the JSON text; a mismatch means the stream is out of
    // step with the file's layout.
    if (in.status() != QDataStream::Ok || marker != RunDataFile::sectionMarker)
        return DataFile_Corrupted;
    quint32 length = 0;
    in >> length;
    // 0xFFFFFFFF is how QDataStream writes a null QByteArray. Length and text are read separately
    // so that the length can be checked before memory is allocated for it.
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
    // object() is empty for a document that holds an array, so that case also ends as a file
    // without configurations.
    const QJsonObject json = doc.object();
    if (json.isEmpty())
        return DataFile_NoCfgs;

    QList<BaseCfg *> cfgs;
    QString problem;
    if (!StepLimits::readStepList(json.value(QStringLiteral("cfgs")), StepLimits::maxSteps, cfgs,
                                  &problem)) {
        qWarning().noquote() << "Refused the steps of a reference file:" << problem;
        return DataFile_Corrupted;
    }
    // Without the key, or with a value that is no number, the caller's unit stays as it was, so it
    // must be initialised before the call.
    if (json.contains(QStringLiteral("dataUnit")) && dataUnit)
        *dataUnit = json.value(QStringLiteral("dataUnit")).toInt(*dataUnit);
    int enabled = 0;
    for (const BaseCfg *cfg : std::as_const(cfgs)) {
        if (cfg->isDisabled())
            continue;
        // A second enabled step settles the matter: the count stays at 2, and the clone made for
        // the first is deleted below.
        if (++enabled > 1)
            break;
        // The cast also accepts classes derived from MassRangeCfg, such as PeakTuneCfg, so rtti()
        // narrows the choice. An enabled step of another kind is counted but leaves *step null,
        // which ends as unsupported.
        if (auto *range = qobject_cast<const MassRangeCfg *>(cfg); range && cfg->rtti() == 100)
            *step = range->clone(nullptr);
        else if (auto *multi = qobject_cast<const MultiMassCfg *>(cfg))
            *step = multi->clone(nullptr);
    }
    // The clone has no parent and does not depend on the list, so the originals can go whatever
    // the outcome.
    qDeleteAll(cfgs);
    if (enabled == 1 && *step)
        return DataFile_Ok;
    // Released here: callers must not rely on a step after 209.
    delete *step;
    *step = nullptr;
    return DataFile_Unsupported;
}

// Tells whether the file can serve as background for step: its single step must be of the same
// kind and equivalent, and bytes must follow its configuration. The records themselves are not
// decoded.
bool FileManager::verifyBackgroundFile(const QString &path, const ScanCfg *step)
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
    if (readSingleStepHeader(version, stream, &fileStep, &unit) != DataFile_Ok || !fileStep) {
        qWarning().noquote() << "Failed to read configuration from file" << name;
        return false;
    }
    // Takes over the clone, so that each return below frees it.
    const std::unique_ptr<BaseCfg> owned(fileStep);
    const auto *a = qobject_cast<const MassRangeCfg *>(step);
    const auto *b = qobject_cast<const MassRangeCfg *>(fileStep);
    const auto *c = qobject_cast<const MultiMassCfg *>(step);
    const auto *d = qobject_cast<const MultiMassCfg *>(fileStep);
    // When the kinds differ, or step is null, each pair has a null pointer and the file is
    // refused.
    if (!((a && b && a->isEquivalent(b)) || (c && d && c->isEquivalent(d))))
        return false;
    RunDataFileReader reader;
    reader.setBytes(bytes);
    RunFileHeader header;
    reader.readHeader(header, 0);
    // The stream stopped behind the configuration. If that is already where the data end, the file
    // holds a setup but no records.
    if (buffer.pos() >= reader.dataEnd(header)) {
        qWarning().noquote() << "Failed to find data in file" << name;
        return false;
    }
    return true;
}

// The header is read first to settle step and unit, then the whole file is decoded in that unit.
// Once the header was accepted, *step keeps the clone even if no records are found.
int FileManager::readSpectrumScan(const QString &path, BaseCfg **step, SpectrumScan &scan,
                                  int *recordCount, int *dataUnit, int index)
{
    const KeepVersion keep;
    *recordCount = 0;
    *step = nullptr;
    SingleStepFile file;
    int result
        = openSingleStep(path, file, step, dataUnit, "Failed to find Analog/Histogram scans on",
                         [](const BaseCfg *cfg) { return cfg->mode() == 1 || cfg->mode() == 2; });
    if (result != DataFile_Ok)
        return result;
    OpenedRun run;
    BaseStepData *data = nullptr;
    result = readRecords(file, *dataUnit, run, &data);
    // A null pointer or step data of another type gives a count of 0, which checkRecords turns
    // into a missing-data result before spectrum is dereferenced.
    auto *spectrum = qobject_cast<SpectrumStepData *>(data);
    const int count = spectrum ? int(spectrum->history().size()) : 0;
    result = checkRecords(result, count, path);
    if (result != DataFile_Ok)
        return result;
    *recordCount = count;
    // Copied by value, since run and what was decoded into it are local to this call.
    scan = *spectrum->history().at(recordAt(index, count));
    return DataFile_Ok;
}

int FileManager::readPvstScans(const QString &path, BaseCfg **step, QList<PvstSeries *> &series,
                               int *recordCount, int *dataUnit, int index)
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
    auto *multi = qobject_cast<MultiMassCfg *>(*step);
    if (!multi)
        return DataFile_Unsupported;
    // The caller's list may already hold series. With 2 in it, the file's mass series 0 goes to
    // position 2.
    const qsizetype first = series.size();
    // One series is added per enabled gas before the records are read, so the new ones stay in the
    // list even when that reading fails.
    for (const SingleMassCfg *entry : multi->gases()) {
        if (!entry->isDisabled())
            series.append(new PvstSeries(entry->mass(), entry->name()));
    }
    OpenedRun run;
    BaseStepData *data = nullptr;
    result = readRecords(file, *dataUnit, run, &data);
    auto *pvst = qobject_cast<PvstStepData *>(data);
    const int count = pvst ? pvst->cycleCount() : 0;
    result = checkRecords(result, count, path);
    if (result != DataFile_Ok)
        return result;
    *recordCount = count;
    const int at = recordAt(index, count);
    // Series are paired by position, so the enabled gases must be in the order of the decoded mass
    // series. Both ends are bounded in case their numbers differ.
    for (int i = 0; i < pvst->massSeriesCount() && first + i < series.size(); ++i) {
        const PvstSeries *source = pvst->massSeries(i);
        // The record was chosen by the cycle count; a series shorter than that gets no value.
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
