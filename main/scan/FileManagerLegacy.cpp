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

void FileManager::followOwnSteps()
{
    if (!m_scanData)
        return;
    m_scanData->setFollowedCfgs(&m_header.cfgs);
    m_scanData->setFollowedSchedule(m_header.schedule.get());
    m_scanData->setAnalogInMaps(m_header.vinMap.get(), m_header.iinMap.get());
    m_scanData->onCfgsUpdated();
    QCoreApplication::processEvents(
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 2000);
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

    result = importLegacyDocument(path, group);
    if (result != DataFile_Ok)
        return result;

    // The shown data are no longer the last run's: its file must not be
    // taken for them when saving.
    m_writer.reset();
    m_dataFileName = path;
    Q_EMIT rgaParamsAvailable();
    followOwnSteps();
    Q_EMIT headerInfoAvailable();

    // Every step is filled even after one failed; the first failure is the
    // result, so that a partly shown document is not reported as whole.
    CDisplay *display = MFC::GetDisplayObj();
    for (int i = 0; i < m_header.cfgs.size(); ++i) {
        const QVariant index = m_header.cfgs.at(i)->property("DisplayIndex");
        const int g = index.typeId() == QMetaType::Int ? index.toInt() : -1;
        const int mode = m_header.cfgs.at(i)->mode();
        int stepResult = DataFile_Ok;
        if (mode < ScanMode_Analog || mode > ScanMode_LeakTest) {
            stepResult = DataFile_UnsupportedOperation;
        } else if (!isSameFile(path)) {
            qCritical().noquote()
                << QStringLiteral("Internal - Must read file %1 before parsing %1 (last known %2)")
                       .arg(path, QFile::decodeName(MFC::GetLastFileName()));
            stepResult = DataFile_UnsupportedOperation;
        } else if (!display) {
            stepResult = DataFile_NoData;
        } else if (!m_scanData) {
            stepResult = DataFile_NoData;
        } else {
            try {
                if (mode == ScanMode_Analog || mode == ScanMode_Histogram) {
                    QList<double> values;
                    display->GetSpectralData(values, g);
                    stepResult = m_scanData->fillSpectrumStep(i, values);
                } else {
                    QList<QList<double>> series;
                    QList<double> times;
                    display->GetTimeSeriesData(series, times, g);
                    stepResult = m_scanData->fillPvstStep(i, series, times);
                }
            } catch (const std::bad_alloc &) {
                stepResult = DataFile_NoMemory;
                if (m_lastError.isEmpty())
                    fail(tr("%1 is %2: the memory ran out while its data were read.")
                             .arg(SizeRefusal::fileNamed(path),
                                  SystemMemory::sizeText(QFileInfo(path).size())),
                         true);
            }
        }
        if (stepResult == DataFile_Ok && display && m_docks) {
            CDisplayAttributes attributes;
            display->GetDisplayAttrs(attributes, g);
            m_docks->applyLegacyDisplayAttributes(i, attributes);
        }
        if (result == DataFile_Ok)
            result = stepResult;
    }
    if (result == DataFile_Ok) {
        applyDataUnitToDocks();
        if (m_scanData)
            Q_EMIT m_scanData->fileDataAvailable();
        Q_EMIT dataAvailable();
    }
    return result;
}

int FileManager::importLegacyDocument(const QString &path, int group)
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
    // Built aside and taken at the end: a document refused on the way
    // leaves the shown file's header as it was.
    const QString unitText = fieldText(units->totalUnitsText);
    const int dataUnit = pressureUnitFromText(unitText);
    if (dataUnit < 0 || dataUnit > 5)
        qWarning().noquote() << "Failed to regconize pressure unit from file" << path
                             << QStringLiteral("(%1)").arg(unitText);

    ConnectionTarget connection;
    connection.clear();
    if (head->GetComPortNumber() > 0) {
        connection.type = ConnectionTarget::Serial;
        connection.target = QStringLiteral("COM%1").arg(head->GetComPortNumber());
    }

    Schedule schedule;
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
    QList<BaseCfg *> created;
    const auto refuse = [&](const QString &text, const QVariant &value) {
        qCritical().noquote() << path << text << value.toString();
        qDeleteAll(created);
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
                qDeleteAll(created);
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
            created.append(step);
            takeRecordSchedule(&schedule, record->scheduleMode, record->numberOfScans,
                               record->interval, record->intervalUnit, false);
        } else if (type == MFC::GTYPE_PVST || type == MFC::GTYPE_TABLE
                   || type == MFC::GTYPE_ANNUNCIATOR) {
            CTable *table = MFC::GetTableCfg(v);
            if (!table) {
                qCritical().noquote()
                    << tr("Failed to get Table params (PvsT, Table, Annunciator) from MFC lib.")
                    << path;
                qDeleteAll(created);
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
            created.append(step);
            takeRecordSchedule(&schedule, table->scheduleMode, table->numberOfScans,
                               table->interval, table->intervalUnit, false);
        } else if (type == MFC::GTYPE_LEAK) {
            CLeakData *leak = MFC::GetLeakCfg();
            if (!leak) {
                qCritical().noquote() << tr("Failed to get Leak params from MFC lib.") << path;
                qDeleteAll(created);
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
            created.append(step);
            takeRecordSchedule(&schedule, leak->scheduleMode, 0, leak->interval,
                               leak->intervalUnit, true);
        } else {
            qDebug().noquote()
                << QStringLiteral("Graph index = %1. Graph type = %2. (8: NONE)").arg(v).arg(type);
        }
    }
    if (created.isEmpty())
        return DataFile_NoData;
    for (const BaseCfg *step : std::as_const(created)) {
        const QString problem = StepLimits::problemOf(*step);
        if (!problem.isEmpty()) {
            qCritical().noquote() << "Refused" << path << "-" << step->modeName() << problem;
            qDeleteAll(created);
            return DataFile_Corrupted;
        }
    }

    // The step data leave the shown steps before those go.
    letGoOfShownSteps();
    qDeleteAll(m_header.cfgs);
    m_header.cfgs = created;
    m_header.dataUnit = dataUnit;
    m_header.connection = connection;
    m_header.schedule->copyFrom(&schedule);
    auto params = std::make_unique<RgaV00Params>();
    params->storePpSensitivity(1000.0 * double(head->GetPartPresSensFact()));
    params->storeTpSensitivity(1000.0 * double(head->GetTotPresSensFactor()));
    m_header.rgaParams = std::move(params);
    m_header.vinMap.reset();
    m_header.iinMap.reset();
    return DataFile_Ok;
}

// ---------------------------------------------------------------- single scans

int FileManager::readLegacyScanHeader(const QString &path, int *scanCount, int *pointsPerScan,
                                      int *unit)
{
    m_legacyScanFile = std::make_unique<QFile>(path);
    QFile &file = *m_legacyScanFile;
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
    // Taken: the file is now the one shown, and the step data leave the
    // shown steps before those go.
    m_writer.reset();
    m_dataFileName = path;
    letGoOfShownSteps();
    qDeleteAll(m_header.cfgs);
    m_header.cfgs = {step};
    m_header.connection.clear();
    m_header.schedule->reset();
    m_header.schedule->setMode(ScheduleMode_TimeTriggered);
    m_header.rgaParams = std::make_unique<RgaV00Params>();
    m_header.vinMap.reset();
    m_header.iinMap.reset();
    *scanCount = int(count);
    *pointsPerScan = points;
    return DataFile_Ok;
}

int FileManager::openLegacyScanFile(const QString &path)
{
    m_lastError.clear();
    // Refused before the file manager lets go of what the window shows.
    const QString tooLarge = scanFileTooLarge(path);
    if (!tooLarge.isEmpty())
        return refused(path, DataFile_NoMemory, tooLarge);
    int scans = 0, points = 0, unit = -1;
    int result = readLegacyScanHeader(path, &scans, &points, &unit);
    if (result == DataFile_Ok) {
        Q_EMIT rgaParamsAvailable();
        followOwnSteps();
        Q_EMIT headerInfoAvailable();
        result = m_scanData
            ? m_scanData->readLegacyScanData(m_legacyScanFile.get(), scans, points, unit)
            : DataFile_NoData;
        // The scan reader's only object that cannot be made: memory.
        if (result == DataFile_WrongClass)
            fail(tr("%1 is %2 and holds %3 scans: the memory ran out while they were read.")
                     .arg(SizeRefusal::fileNamed(path),
                          SystemMemory::sizeText(QFileInfo(path).size()),
                          QLocale().toString(scans)),
                 true);
    }
    if (m_legacyScanFile)
        m_legacyScanFile->close();
    if (result == DataFile_Ok) {
        if (m_scanData)
            Q_EMIT m_scanData->fileDataAvailable();
        Q_EMIT dataAvailable();
    }
    return result;
}
