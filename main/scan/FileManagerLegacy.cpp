// Files of the earlier analyzer software: its documents through the legacy
// reader and its single-scan analog and histogram files, turned into steps,
// a schedule and a parameter set and shown like an opened data file.
#include "scan/FileManager.h"

#include "LegacyReader.h"
#include "core/AnalogInMap.h"
#include "core/ConnectionTarget.h"
#include "foundation/EnumTexts.h"
#include "foundation/Prompts.h"
#include "foundation/SizeRefusal.h"
#include "foundation/SystemMemory.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaV00Params.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLocale>
#include <QMessageBox>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr int maxLegacyMass = 300;
const QString timeStampFormat = QStringLiteral("MMM dd, yyyy  hh:mm:ss AP");

// A text field of a legacy record, which need not hold its NUL.
template<size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromLatin1(field, qsizetype(qstrnlen(field, N)));
}

bool isSameFile(const QString &path)
{
    return QFile::decodeName(MFC::GetLastFileName()).compare(path, Qt::CaseInsensitive) == 0;
}

// The graph of the document's display a step was made of; -1 when unknown.
int displayIndexOf(const BaseCfg *step)
{
    const QVariant index = step->property("DisplayIndex");
    return index.typeId() == QMetaType::Int ? index.toInt() : -1;
}

bool validNoiseFloor(int index)
{
    return index >= 0 && index < scanRateTable.size();
}

// A stored interval may be anything a float holds; only whole seconds,
// minutes or hours within an int are meaningful.
int truncatedInterval(float interval)
{
    if (!(interval > float(INT_MIN) && interval < float(INT_MAX)))
        return 0;
    return int(std::trunc(interval));
}

// The schedule a record of the earlier software kept; leak tests only knew
// continuous and timed runs.
void takeRecordSchedule(Schedule *schedule, int mode, int scans, float interval, int unit,
                        bool leakTest)
{
    if (!leakTest && mode == MFC::SCH_SINGLE) {
        schedule->t_setEnableNCycles(true);
        schedule->t_setNCycles(1);
    } else if (!leakTest && mode == MFC::SCH_NSCANS) {
        schedule->t_setEnableNCycles(true);
        schedule->t_setNCycles(scans);
    } else if (mode == MFC::SCH_TIMED) {
        schedule->t_setInterval(truncatedInterval(interval));
        schedule->t_setIntervalUnit(unit);
    } else {
        schedule->t_setInterval(0);
    }
}

// A table's display holds a series for each of its active rows, also for
// those switched off; the step has a gas for each row that is on.
QList<QList<double>> seriesOfRowsOn(const QList<QList<double>> &series, const CTable *table)
{
    if (!table)
        return series;
    QList<QList<double>> kept;
    for (int r = 0; r < series.size() && r < table->activeCount(); ++r) {
        if (table->activeEntries[r].onFlag)
            kept.append(series.at(r));
    }
    return kept;
}

void setAlarmLevels(QObject *entry, float lowLow, float low, float high, float highHigh)
{
    entry->setProperty("Alarm_HH", double(highHigh));
    entry->setProperty("Alarm_H", double(high));
    entry->setProperty("Alarm_L", double(low));
    entry->setProperty("Alarm_LL", double(lowLow));
}

// One 16-bit field of a single-scan header; past the bytes read it is the
// smallest int, which no range accepts.
int headerField(const QByteArray &header, int offset)
{
    if (offset + 2 > header.size())
        return INT_MIN;
    return qFromLittleEndian<qint16>(header.constData() + offset);
}

// What opening a legacy document can take for each byte of its file: the
// reader holds the bytes and what it decodes from them (times it makes for
// a trend that stored none besides), the steps take each value as a double,
// and a trend's plot keeps an x and a y sample for each.
constexpr qint64 documentBytesPerFileByte = 10;

// Bytes a step keeps of each scan of a single-scan file: its values in
// single precision (all but the latest few are kept so) with the history's
// entry and the scan's time beside them.
qint64 heldPerLegacyScan(qint64 points)
{
    return 136 + 4 * points;
}

// Empty when a legacy document of this size fits into the memory this
// process can take; else the message that refuses it.
QString documentTooLarge(const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    return SizeRefusal::problem({path, size, size * documentBytesPerFileByte, QString()});
}

// Empty when the scans of a single-scan file fit into the memory this
// process can take, or when its header cannot tell (reading it then says
// what is wrong); else the message that refuses it.
QString scanFileTooLarge(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = file.read(52);
    const bool analog = header.startsWith("ANALOG_RGA_SCAN");
    if (!analog && !header.startsWith("HISTOGRAM_RGA_SCAN"))
        return QString();
    const int headerSize = analog ? 52 : 50;
    const int points = headerField(header, analog ? 36 : 34);
    if (points < 1 || file.size() < headerSize)
        return QString();
    const qint64 scans = (file.size() - headerSize) / (50 + 4 * qint64(points));
    return SizeRefusal::problem(
        {path, file.size(), scans * heldPerLegacyScan(points),
         QCoreApplication::translate("FileManager", "%1 scans").arg(QLocale().toString(scans))});
}

} // namespace

namespace {

// "Select Legacy Data Set": which of the two named data sets of a split
// legacy document to load; 0 or 1, or -1 for Cancel.
int askDataSet(QWidget *parent, const QString &first, const QString &second)
{
    Prompts::Choice box;
    box.title = QObject::tr("Select Legacy Data Set");
    box.text = QObject::tr("Legacy data in %1/%2 split mode is incompatible with the new "
                           "model. Please select one data set to load.")
                   .arg(first, second);
    box.buttons = {{first, QMessageBox::ActionRole},
                   {second, QMessageBox::ActionRole},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    box.defaultButton = 2;
    const int answer = Prompts::choose(parent, box);
    return answer == 0 || answer == 1 ? answer : -1;
}

} // namespace

QList<BaseCfg *> FileManager::takeLegacyModel(RunFileHeader &model)
{
    QList<BaseCfg *> previous = std::exchange(m_header.cfgs, model.cfgs);
    model.cfgs.clear();
    m_header.connection = model.connection;
    m_header.schedule->copyFrom(model.schedule.get());
    m_header.rgaParams = std::move(model.rgaParams);
    m_header.dataUnit = model.dataUnit;
    m_header.vinMap.reset();
    m_header.iinMap.reset();
    return previous;
}

int FileManager::takeLegacyFileReadWhole(
    const QString &path, RunFileHeader &model,
    const std::function<int(const QList<BaseStepData *> &)> &read)
{
    if (!m_scanData)
        return DataFile_NoData;
    // The data go into step data of their own, shown only once the whole
    // file was read: a file refused on the way leaves the shown steps,
    // scans, header and data file as they were.
    const QList<BaseStepData *> steps
        = m_scanData->makeFileSteps(model.cfgs, m_header.schedule.get(), nullptr, nullptr);
    const int result = read(steps);
    if (result != DataFile_Ok) {
        qDeleteAll(steps);
        return result;
    }
    // The shown data are no longer the last run's: its file must not be
    // taken for them when saving.
    letGoOfRun();
    m_dataFileName = path;
    const QList<BaseCfg *> shownSteps = takeLegacyModel(model);
    m_scanData->takeFileSteps(&m_header.cfgs, m_header.schedule.get(), nullptr, nullptr, steps);
    qDeleteAll(shownSteps);
    announceTakenFile();
    return DataFile_Ok;
}

// ---------------------------------------------------------------- documents

int FileManager::openLegacyDocument(const QString &path)
{
    m_lastError.clear();
    // Refused before the reader lets go of the document read last.
    const QString tooLarge = documentTooLarge(path);
    if (!tooLarge.isEmpty())
        return refused(path, DataFile_NoMemory, tooLarge);
    int result = DataFile_Ok;
    if (!MFC::ReadFile(QFile::encodeName(path).constData())) {
        const QString reason = QString::fromLocal8Bit(MFC::GetLastError());
        m_lastError = tr("Failed to open file. %1").arg(reason);
        qCritical().noquote() << "Failed to open file" << path << reason;
        // A file that did not open leaves the last document with the reader:
        // its split display is no question about this file.
        return DataFile_CannotOpen;
    }

    // A split document holds two unrelated data sets; the steps take one.
    int group = -1;
    QString first, second;
    switch (MFC::GetDisplayMode()) {
    case MFC::DISP_ANALOG_PVST:
        first = tr("Analog"), second = tr("PvsT");
        break;
    case MFC::DISP_HISTOGRAM_PVST:
        first = tr("Histogram"), second = tr("PvsT");
        break;
    case MFC::DISP_PVST_LIBRARY:
        first = tr("PvsT"), second = tr("Library");
        break;
    case MFC::DISP_PVST_TABLE:
        first = tr("PvsT"), second = tr("Table");
        break;
    default:
        break;
    }
    if (!first.isEmpty()) {
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        const int answer = askDataSet(Prompts::window(), first, second);
        QGuiApplication::restoreOverrideCursor();
        if (answer == 0)
            group = MFC::GI_FIRST;
        else if (answer == 1)
            group = MFC::GI_SECOND;
        else
            return DataFile_Cancelled;
    }

    RunFileHeader imported;
    result = buildLegacyDocument(path, group, imported);
    if (result == DataFile_Ok)
        result = takeLegacyFileReadWhole(path, imported, [&](const QList<BaseStepData *> &steps) {
            return fillLegacyDocumentSteps(path, imported, steps);
        });
    if (result != DataFile_Ok)
        return result;
    if (CDisplay *display = MFC::GetDisplayObj(); display && m_docks) {
        for (int i = 0; i < m_header.cfgs.size(); ++i) {
            CDisplayAttributes attributes;
            display->GetDisplayAttrs(attributes, displayIndexOf(m_header.cfgs.at(i)));
            m_docks->applyLegacyDisplayAttributes(i, attributes, m_header.dataUnit);
        }
    }
    applyDataUnitToDocks();
    Q_EMIT m_scanData->fileDataAvailable();
    Q_EMIT dataAvailable();
    return DataFile_Ok;
}

int FileManager::fillLegacyDocumentSteps(const QString &path, const RunFileHeader &model,
                                         const QList<BaseStepData *> &steps)
{
    CDisplay *display = MFC::GetDisplayObj();
    for (int i = 0; i < model.cfgs.size() && i < steps.size(); ++i) {
        const int g = displayIndexOf(model.cfgs.at(i));
        const int mode = model.cfgs.at(i)->mode();
        if (mode < ScanMode_Analog || mode > ScanMode_LeakTest)
            return DataFile_UnsupportedOperation;
        if (!isSameFile(path)) {
            qCritical().noquote()
                << QStringLiteral("Internal - Must read file %1 before parsing %1 (last known %2)")
                       .arg(path, QFile::decodeName(MFC::GetLastFileName()));
            return DataFile_UnsupportedOperation;
        }
        if (!display)
            return DataFile_NoData;
        int result = DataFile_Ok;
        try {
            if (mode == ScanMode_Analog || mode == ScanMode_Histogram) {
                QList<double> values;
                display->GetSpectralData(values, g);
                result = m_scanData->fillSpectrum(steps.at(i), values, model.rgaParams.get());
            } else {
                QList<QList<double>> series;
                QList<double> times;
                display->GetTimeSeriesData(series, times, g);
                if (mode == ScanMode_PressureVsTime)
                    series = seriesOfRowsOn(series, MFC::GetTableCfg(g));
                result = m_scanData->fillPvst(steps.at(i), series, times, model.rgaParams.get());
            }
        } catch (const std::bad_alloc &) {
            fail(tr("%1 is %2: the memory ran out while its data were read.")
                     .arg(SizeRefusal::fileNamed(path),
                          SystemMemory::sizeText(QFileInfo(path).size())),
                 true);
            return DataFile_NoMemory;
        }
        if (result != DataFile_Ok)
            return result;
    }
    return DataFile_Ok;
}

int FileManager::buildLegacyDocument(const QString &path, int group, RunFileHeader &model)
{
    if (!isSameFile(path)) {
        qCritical().noquote() << tr("Must read file %1 before parsing").arg(path);
        qDebug().noquote() << path << "vs" << QFile::decodeName(MFC::GetLastFileName());
        return DataFile_UnsupportedOperation;
    }
    CRGAHead *head = MFC::GetRgaHead();
    if (!head) {
        qCritical().noquote() << "Failed to get RGA head object from file" << path;
        return DataFile_Corrupted;
    }
    CUnits *units = MFC::GetUnits();
    if (!units) {
        qCritical().noquote() << "Failed to get data unit object from file" << path;
        return DataFile_Corrupted;
    }
    const QString unitText = fieldText(units->totalUnitsText);
    model.dataUnit = pressureUnitFromText(unitText);
    if (model.dataUnit < 0 || model.dataUnit > 5)
        qWarning().noquote() << "Failed to regconize pressure unit from file" << path
                             << QStringLiteral("(%1)").arg(unitText);

    model.connection.clear();
    if (head->GetComPortNumber() > 0) {
        model.connection.type = ConnectionTarget::Serial;
        model.connection.target = QStringLiteral("COM%1").arg(head->GetComPortNumber());
    }

    Schedule &schedule = *model.schedule;
    schedule.copyFrom(m_header.schedule.get());
    schedule.reset();
    schedule.setMode(ScheduleMode_TimeTriggered);
    if (CScan *scan = MFC::GetScanObj()) {
        char stamp[100] = {};
        scan->CopyTimeStampString(stamp, int(sizeof stamp));
        const QDateTime start
            = QLocale::c().toDateTime(QString::fromLatin1(stamp), timeStampFormat);
        if (start.isValid())
            schedule.setScanStartTime(start);
    } else {
        qWarning().noquote() << tr("The scan object that holds scan start time is null. Actual "
                                   "scan start date/time is unavailable. (%1)")
                                    .arg(path);
    }

    const int maxMass = head->GetMaxHeadMass();
    const auto refuse = [&](const QString &text, const QVariant &value) {
        qCritical().noquote() << path << text << value.toString();
        return DataFile_Corrupted;
    };
    const QList<int> groups
        = group >= 0 ? QList<int> {group} : QList<int> {MFC::GI_FIRST, MFC::GI_SECOND};
    for (const int v : groups) {
        const int type = MFC::GetGraphType(v);
        if (type == MFC::GTYPE_ANALOG || type == MFC::GTYPE_HISTOGRAM
            || type == MFC::GTYPE_LIBRARY) {
            CAnalogData *record = MFC::GetSpectralCfg(v, type);
            if (!record) {
                qCritical().noquote()
                    << tr("Failed to get spectral cfg (Analog, Histogram) from MFC lib.") << path;
                return DataFile_Corrupted;
            }
            const bool analog = type == MFC::GTYPE_ANALOG;
            if (record->startMass < 1 || record->startMass > maxLegacyMass)
                return refuse(QStringLiteral("Start Mass out of range:"), record->startMass);
            if (record->stopMass <= record->startMass || record->stopMass > maxLegacyMass)
                return refuse(QStringLiteral("Stop Mass out of range:"), record->stopMass);
            if (analog ? record->pointsPerAmu < 10 || record->pointsPerAmu > 25
                       : record->pointsPerAmu != 1)
                return refuse(QStringLiteral("Points Per AMU out of range:"), record->pointsPerAmu);
            if (record->dataPoints <= 0)
                continue;
            if (!validNoiseFloor(record->noiseFloor))
                return refuse(QStringLiteral("Noise Floor out of range"), record->noiseFloor);
            auto *step = new MassRangeCfg(analog ? ScanMode_Analog : ScanMode_Histogram, nullptr);
            step->setRgaModel(maxMass);
            step->setStartMass(record->startMass);
            step->setStopMass(record->stopMass);
            step->setPointsPerAmu(record->pointsPerAmu);
            step->setScanRate(scanRateTable.at(record->noiseFloor));
            step->setDetector(record->cemFlag ? 1 : 0);
            step->setProperty("DisplayIndex", v);
            model.cfgs.append(step);
            takeRecordSchedule(&schedule, record->scheduleMode, record->numberOfScans,
                               record->interval, record->intervalUnit, false);
        } else if (type == MFC::GTYPE_PVST || type == MFC::GTYPE_TABLE
                   || type == MFC::GTYPE_ANNUNCIATOR) {
            CTable *table = MFC::GetTableCfg(v);
            if (!table) {
                qCritical().noquote()
                    << tr("Failed to get Table params (PvsT, Table, Annunciator) from MFC lib.")
                    << path;
                return DataFile_Corrupted;
            }
            // The rows keep their order: the display's series follow it.
            QJsonArray gases;
            QList<const CTableData *> rows;
            bool allCem = true;
            for (int r = 0; r < table->activeCount(); ++r) {
                const CTableData &row = table->activeEntries[r];
                if (!row.onFlag)
                    continue;
                if (!validNoiseFloor(row.noiseFloor))
                    return refuse(QStringLiteral("Noise Floor out of range"), row.noiseFloor);
                SingleMassCfg entry;
                entry.setName(fieldText(row.gasName));
                entry.setMass(row.mass);
                entry.setScanRate(scanRateTable.at(row.noiseFloor));
                QJsonObject json;
                entry.toJson(json);
                gases.append(json);
                rows.append(&row);
                allCem = allCem && row.cemFlag;
            }
            auto *step = new MultiMassCfg(ScanMode_PressureVsTime, nullptr);
            step->setRgaModel(maxMass);
            step->setDetector(allCem ? 1 : 0);
            QJsonObject json;
            step->toJson(json);
            json.insert(QStringLiteral("gases"), gases);
            step->fromJson(json);
            for (int r = 0; r < rows.size() && r < step->gases().size(); ++r)
                setAlarmLevels(step->gases().at(r), rows.at(r)->alarmExtremeLow,
                               rows.at(r)->alarmLow, rows.at(r)->alarmHigh,
                               rows.at(r)->alarmExtremeHigh);
            step->setProperty("DisplayIndex", v);
            model.cfgs.append(step);
            takeRecordSchedule(&schedule, table->scheduleMode, table->numberOfScans,
                               table->interval, table->intervalUnit, false);
        } else if (type == MFC::GTYPE_LEAK) {
            CLeakData *leak = MFC::GetLeakCfg();
            if (!leak) {
                qCritical().noquote() << tr("Failed to get Leak params from MFC lib.") << path;
                return DataFile_Corrupted;
            }
            if (!validNoiseFloor(leak->noiseFloor))
                return refuse(QStringLiteral("Noise Floor out of range"), leak->noiseFloor);
            auto *step = new MultiMassCfg(ScanMode_LeakTest, nullptr);
            step->setRgaModel(maxMass);
            step->setDetector(leak->cemFlag ? 1 : 0);
            auto *entry = new SingleMassCfg(nullptr);
            entry->setName(fieldText(leak->gasName));
            entry->setMass(leak->mass);
            entry->setScanRate(scanRateTable.at(leak->noiseFloor));
            setAlarmLevels(entry, leak->alarmExtremeLow, leak->alarmLow, leak->alarmHigh,
                           leak->alarmExtremeHigh);
            entry->setProperty("Alarm_AudioRef", double(leak->audioReference));
            step->addGas(entry);
            step->setProperty("DisplayIndex", v);
            model.cfgs.append(step);
            takeRecordSchedule(&schedule, leak->scheduleMode, 0, leak->interval, leak->intervalUnit,
                               true);
        } else {
            qDebug().noquote()
                << QStringLiteral("Graph index = %1. Graph type = %2. (8: NONE)").arg(v).arg(type);
        }
    }
    if (model.cfgs.isEmpty())
        return DataFile_NoData;
    for (const BaseCfg *step : std::as_const(model.cfgs)) {
        const QString problem = StepLimits::problemOf(*step);
        if (!problem.isEmpty()) {
            qCritical().noquote() << "Refused" << path << "-" << step->modeName() << problem;
            return DataFile_Corrupted;
        }
    }
    auto params = std::make_unique<RgaV00Params>();
    params->storePpSensitivity(1000.0 * double(head->GetPartPresSensFact()));
    params->storeTpSensitivity(1000.0 * double(head->GetTotPresSensFactor()));
    model.rgaParams = std::move(params);
    return DataFile_Ok;
}

// ---------------------------------------------------------------- single scans

int FileManager::readLegacyScanHeader(QFile &file, RunFileHeader &model, int *scanCount,
                                      int *pointsPerScan, int *unit)
{
    const QString path = file.fileName();
    if (!file.open(QIODevice::ReadOnly))
        return DataFile_CannotOpen;

    const QByteArray name = file.read(30);
    ScanMode mode = ScanMode_None;
    if (path.endsWith(QStringLiteral("ana"), Qt::CaseInsensitive)) {
        if (name.startsWith("ANALOG_RGA_SCAN"))
            mode = ScanMode_Analog;
    } else if (path.endsWith(QStringLiteral("hst"), Qt::CaseInsensitive)) {
        if (name.startsWith("HISTOGRAM_RGA_SCAN"))
            mode = ScanMode_Histogram;
    }
    if (mode == ScanMode_None)
        return DataFile_Invalid;

    // Histogram files have no points-per-AMU field; what follows moves up.
    const bool analog = mode == ScanMode_Analog;
    const int shift = analog ? 0 : -2;
    const int headerSize = analog ? 52 : 50;
    const QByteArray header = name + file.read(headerSize - name.size());
    const int startMass = headerField(header, 30);
    const int stopMass = headerField(header, 32);
    const int perAmu = analog ? headerField(header, 34) : 1;
    const int points = headerField(header, 36 + shift);
    const int noiseFloor = headerField(header, 48 + shift);
    const int cemFlag = headerField(header, 50 + shift);
    if (startMass < 1 || startMass > maxLegacyMass)
        return DataFile_Corrupted;
    if (stopMass <= startMass || stopMass > maxLegacyMass)
        return DataFile_Corrupted;
    if (analog && (perAmu < 10 || perAmu > 25))
        return DataFile_Corrupted;
    if (points < 1)
        return DataFile_NoData;
    // Every record holds the points of the mass range; another count would
    // read the records out of step.
    if (points != (stopMass - startMass) * perAmu + 1)
        return DataFile_Corrupted;
    const QByteArray unitField = header.mid(38 + shift, 10);
    const QString unitName = QString::fromLatin1(
        unitField.constData(), qstrnlen(unitField.constData(), size_t(unitField.size())));
    const QList<int> unitCodes {0, 1, 2, 3, 5, 4};
    *unit = -1;
    for (const int code : unitCodes) {
        if (unitName == pressureUnitNames.value(code)) {
            *unit = code;
            break;
        }
    }
    if (*unit < 0)
        return DataFile_Corrupted;
    if (!validNoiseFloor(noiseFloor))
        return DataFile_Corrupted;
    const qint64 recordSize = 4 * qint64(points) + 50;
    const qint64 count = (file.size() - file.pos()) / recordSize;
    if (count <= 0)
        return DataFile_NoData;
    if (count > INT_MAX)
        return DataFile_Corrupted;

    auto *step = new (std::nothrow) MassRangeCfg(mode, nullptr);
    if (!step) {
        m_lastError = tr("System failed to allocate memory.");
        return DataFile_WrongClass;
    }
    step->setStartMass(startMass);
    step->setStopMass(stopMass);
    step->setPointsPerAmu(perAmu);
    step->setScanRate(scanRateTable.at(noiseFloor));
    step->setDetector(cemFlag > 0 ? 1 : 0);
    model.cfgs = {step};
    model.connection.clear();
    model.schedule->copyFrom(m_header.schedule.get());
    model.schedule->reset();
    model.schedule->setMode(ScheduleMode_TimeTriggered);
    model.rgaParams = std::make_unique<RgaV00Params>();
    // The records keep their own unit; the header's stays.
    model.dataUnit = m_header.dataUnit;
    *scanCount = int(count);
    *pointsPerScan = points;
    return DataFile_Ok;
}

int FileManager::openLegacyScanFile(const QString &path)
{
    m_lastError.clear();
    // Refused before anything is read.
    const QString tooLarge = scanFileTooLarge(path);
    if (!tooLarge.isEmpty())
        return refused(path, DataFile_NoMemory, tooLarge);
    QFile file(path);
    RunFileHeader scanned;
    int scans = 0, points = 0, unit = -1;
    int result = readLegacyScanHeader(file, scanned, &scans, &points, &unit);
    if (result != DataFile_Ok)
        return result;
    result = takeLegacyFileReadWhole(path, scanned, [&](const QList<BaseStepData *> &steps) {
        return m_scanData->readLegacyScans(&file, scans, points, unit, steps.value(0),
                                           scanned.schedule.get(), scanned.rgaParams.get());
    });
    file.close();
    // The scan reader's only object that cannot be made: memory.
    if (result == DataFile_WrongClass)
        fail(tr("%1 is %2 and holds %3 scans: the memory ran out while they were read.")
                 .arg(SizeRefusal::fileNamed(path), SystemMemory::sizeText(QFileInfo(path).size()),
                      QLocale().toString(scans)),
             true);
    if (result != DataFile_Ok)
        return result;
    Q_EMIT m_scanData->fileDataAvailable();
    Q_EMIT dataAvailable();
    return DataFile_Ok;
}
