#include "scan/FileManager.h"

#include "core/AnalogInMap.h"
#include "core/ConnectionTarget.h"
#include "core/SwEnums.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/WholeFile.h"
#include "foundation/WorkProgress.h"
#include "instrument/DeviceParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaParams.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"
#include "scan/ViewFileManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <utility>

namespace {

QString cyclesCounted(qsizetype count)
{
    return count == 1 ? FileManager::tr("1 cycle") : FileManager::tr("%1 cycles").arg(count);
}

QString isOrAre(qsizetype count)
{
    return count == 1 ? FileManager::tr("is") : FileManager::tr("are");
}

// The user's prefix goes into a file name: no folders, no drive, no hidden
// or parent names.
QString plainPrefix(QString text)
{
    text.remove(QLatin1Char('/'));
    text.remove(QLatin1Char('\\'));
    text.remove(QLatin1Char(':'));
    while (text.startsWith(QLatin1Char('.')))
        text.remove(0, 1);
    return text;
}

Pref::RgaData rgaPrefs(const RegistryManager *registry)
{
    if (registry && registry->preferences())
        return registry->preferences()->rgaData;
    return Pref::RgaData();
}

// The format version of the shown file until another file is taken: a file
// refused on its way must not change it, as the shown run's view file is
// written by it.
class VersionUntilTaken
{
public:
    ~VersionUntilTaken()
    {
        if (!m_taken)
            RunDataFile::setFormatVersion(m_shown);
    }
    void take() { m_taken = true; }

private:
    const int m_shown = RunDataFile::formatVersion();
    bool m_taken = false;
};

// A Yes/No question over the main window with No as default; true for Yes.
bool askYesNo(const QString &title, const QString &text)
{
    return Prompts::question(Prompts::window(), title, text, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

// ---------------------------------------------------------------- questions

FileManager::UnsavedAnswer FileManager::askUnsaved(QWidget *parent, bool *dontAskAgain)
{
    Prompts::Choice box;
    box.title = QObject::tr("Data Not Saved");
    box.text = QObject::tr("Scan data has not been saved. Do you want to save the data before "
                           "continuing?");
    box.buttons = {{QObject::tr("Save As..."), QMessageBox::AcceptRole},
                   {QObject::tr("Continue without Saving"), QMessageBox::DestructiveRole},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    box.defaultButton = int(UnsavedAnswer::SaveAs);
    box.objectName = QStringLiteral("DataNotSavedBox");
    if (dontAskAgain)
        box.checkBoxText = QObject::tr("Do not show this message again (data will be discarded).");
    const int answer = Prompts::choose(parent, box);
    if (dontAskAgain)
        *dontAskAgain = box.checked;
    if (answer == int(UnsavedAnswer::SaveAs))
        return UnsavedAnswer::SaveAs;
    if (answer == int(UnsavedAnswer::Continue))
        return UnsavedAnswer::Continue;
    return UnsavedAnswer::Cancel;
}

QString FileManager::askSaveAsPath(QWidget *parent, const QString &folder)
{
    // A data file is known by its suffix: the Open dialog lists, and the
    // program opens and saves, only files that have it; the prompt adds it.
    return Prompts::getSaveFileName(
        parent, QObject::tr("Save As"), folder,
        QObject::tr("RGA Data Files (*.%1)").arg(QStringLiteral("rgadata")), nullptr);
}

// ---------------------------------------------------------------- life

FileManager::FileManager(ConnectionEvents *connections, StatusState *status,
                         RegistryManager *registry, ScanDataManager *scanData, FileViewHost *docks,
                         QObject *parent)
    : RunFileSource(parent)
    , m_connections(connections)
    , m_status(status)
    , m_scanData(scanData)
    , m_registry(registry)
    , m_docks(docks)
{
    const QString folder = rgaPrefs(m_registry).fileLocation;
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        qWarning().noquote() << "Failed to create the data folder" << folder;

    if (m_connections) {
        connect(m_connections, &ConnectionEvents::rgaConnected, this,
                &FileManager::onDeviceConnected);
        connect(m_connections, &ConnectionEvents::hyvConnected, this,
                &FileManager::onDeviceConnected);
    }
    if (m_scanData) {
        connect(m_scanData, &ScanDataManager::runInitiated, this, &FileManager::initializeDataFile);
        connect(m_scanData, &ScanDataManager::cycleEnded, this, &FileManager::writeData);
        connect(m_scanData, &ScanDataManager::runEnded, this, &FileManager::finalizeDataFile);
    }
}

int FileManager::dataFileVersion()
{
    return RunDataFile::formatVersion();
}

void FileManager::setDataFileVersion(int version)
{
    RunDataFile::setFormatVersion(version);
}

FileManager::~FileManager()
{
    m_writer.reset();
    deleteTemporaryFile();
    if (!m_header.cfgs.isEmpty())
        qDebug() << this << "frees" << m_header.cfgs;
}

int FileManager::recordsWritten() const
{
    return m_writer ? m_writer->recordCount() : 0;
}

int FileManager::refused(const QString &path, int code, const QString &problem)
{
    if (code == DataFile_NoMemory && !problem.isEmpty())
        m_lastError = problem;
    // Otherwise the box shows only the code's text; the log says what to
    // look at.
    if (code != DataFile_Ok && !problem.isEmpty())
        qWarning().noquote() << QStringLiteral("Refused data file %1 (code %2): %3")
                                    .arg(path)
                                    .arg(code)
                                    .arg(problem);
    return code;
}

void FileManager::letGoOfShownSteps()
{
    if (m_scanData && m_scanData->followedCfgs() == &m_header.cfgs)
        m_scanData->followRunSteps();
}

void FileManager::fail(const QString &message, bool critical)
{
    m_lastError = message;
    if (critical)
        qCritical().noquote() << message;
    else
        qWarning().noquote() << message;
}

int FileManager::preferenceUnit() const
{
    return rgaPrefs(m_registry).pressureUnit;
}

int FileManager::savedFileUnit() const
{
    if (m_writer) {
        // The run's records hold the unit their header names.
        const int unit = m_writer->recordUnit().unit;
        if (unit >= 0)
            return unit;
        return m_scanData ? m_scanData->dataUnit() : preferenceUnit();
    }
    if (!currentDataFileName().isEmpty())
        return m_header.dataUnit;
    return m_scanData ? m_scanData->dataUnit() : preferenceUnit();
}

QJsonObject FileManager::headerJson() const
{
    if (!m_status)
        return QJsonObject();
    return runFileHeader(*m_status, m_scanData ? m_scanData->dataUnit() : preferenceUnit());
}

// ---------------------------------------------------------------- names

QString FileManager::makeDataFileName() const
{
    const Pref::RgaData prefs = rgaPrefs(m_registry);
    const Pref::DataAutoSave &autoSave = prefs.autoSave;
    const QString stamp
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QString prefix = plainPrefix(autoSave.userDefinedText);
    QString subfolder;
    switch (autoSave.fileNameOption) {
    case SW::ScanMode: {
        const int count = m_scanData ? m_scanData->stepCount() : 0;
        if (count == 1 && m_scanData->stepData(0)->cfg())
            prefix = m_scanData->stepData(0)->cfg()->modeName().remove(QLatin1Char(' '));
        else if (count >= 2)
            prefix = QStringLiteral("Composite");
        subfolder = QStringLiteral("/") + prefix;
        break;
    }
    case SW::SerialNumber: {
        prefix = QStringLiteral("SN");
        QString model, serial, version;
        const RgaParams *params = m_status ? m_status->rgaParams() : nullptr;
        if (params && parseRgaId(params->id(), model, serial, version))
            prefix += serial;
        break;
    }
    default:
        break;
    }
    if (!autoSave.enabled)
        prefix = temporaryMark();
    const QString name = QStringLiteral("%1-%2.%3").arg(prefix, stamp, QStringLiteral("rgadata"));
    const QString folder = QStringLiteral("%1%2").arg(prefs.fileLocation, subfolder);
    if (!QDir().mkpath(folder))
        qWarning().noquote() << "Failed to create the data folder" << folder;
    return folder + QStringLiteral("/") + name;
}

bool FileManager::isTemporaryDataFile() const
{
    // Known by the file, not by its name: a file the user opened may carry
    // the mark (another window's run, a folder named so) and is never ours.
    return !m_temporaryFile.isEmpty() && !m_dataFileName.isEmpty()
        && (m_dataFileName == m_temporaryFile
            || WholeFile::sameFile(m_dataFileName, m_temporaryFile));
}

bool FileManager::holdsUnsavedRun() const
{
    // Cycles only the run's writer holds, whatever became of the steps.
    if (m_writer && !m_unwrittenCycles.isEmpty() && m_unwrittenCycles.last() >= m_cyclesSavedWhole)
        return true;
    if (!isTemporaryDataFile())
        return false;
    if (!m_writer)
        return QFileInfo::exists(m_temporaryFile);
    // Its records that no Save As during the run took, whatever the steps
    // show now and whatever became of the file's name: the writer holds the
    // file open. Without records, scans of a cycle the run did not end are
    // in the steps only.
    if (m_writer->recordCount() > 0)
        return m_writtenCycles.last() >= m_cyclesSavedWhole;
    return QFileInfo::exists(m_temporaryFile) && m_scanData && m_scanData->hasData();
}

QString FileManager::currentDataFileName() const
{
    return !m_dataFileName.isEmpty() && QFileInfo::exists(m_dataFileName) ? m_dataFileName
                                                                          : QString();
}

void FileManager::forgetDataFile()
{
    m_dataFileName.clear();
    Q_EMIT dataFileNameChanged(QString());
}

bool FileManager::temporaryFileIsOurs() const
{
    if (FileIdentity::ofPath(m_temporaryFile).isOtherThan(m_temporaryIdentity)) {
        qWarning().noquote()
            << "The temporary data file" << m_temporaryFile
            << "is another file than the one made for the run; it is left as it is";
        return false;
    }
    return true;
}

void FileManager::deleteTemporaryFile()
{
    if (m_temporaryFile.isEmpty())
        return;
    if (QFileInfo::exists(m_temporaryFile) && temporaryFileIsOurs()
        && !QFile::remove(m_temporaryFile))
        qWarning().noquote() << "Failed to delete the temporary data file" << m_temporaryFile;
    m_temporaryFile.clear();
}

bool FileManager::removeTemporaryDataFile()
{
    if (m_temporaryFile.isEmpty())
        return false;
    if (m_writer && m_writer->isOpen())
        return false; // the run is still writing it
    letGoOfRun();
    if (QFileInfo::exists(m_temporaryFile) && !temporaryFileIsOurs()) {
        m_temporaryFile.clear();
        return false;
    }
    const bool removed = QFile::remove(m_temporaryFile);
    if (removed || !QFileInfo::exists(m_temporaryFile))
        m_temporaryFile.clear();
    return removed;
}

void FileManager::letGoOfRun()
{
    m_writer.reset();
    m_runSavedOverItsFile = false;
    m_unwrittenCycles.clear();
    m_writtenCycles.clear();
    if (m_scanData)
        m_scanData->dropRunStepsAside();
}

void FileManager::releaseSavedDataFile()
{
    if (m_dataFileName.isEmpty() || !QFileInfo::exists(m_dataFileName) || isTemporaryDataFile())
        return;
    forgetDataFile();
}

// ---------------------------------------------------------------- the run

void FileManager::initializeDataFile()
{
    // Without auto-save the run goes to a file of its own that nobody named.
    const bool temporary = !rgaPrefs(m_registry).autoSave.enabled;
    const QString path = makeDataFileName();
    letGoOfRun();
    m_scanFile.reset();
    m_cyclesSavedWhole = 0;
    m_runInProgress = true;
    deleteTemporaryFile();
    m_dataFileName = path;
    setDataFileVersion(RunDataFile::currentVersion);
    m_writer = std::make_unique<RunDataFileWriter>();
    if (!m_writer->create(path, headerJson(), m_header.singlePrecision)) {
        // Without a file the run would measure into nothing: say so now.
        const QString message
            = tr("Failed to create data file %1. %2").arg(path, m_writer->errorText());
        qCritical().noquote() << message;
        Prompts::critical(Prompts::window(), tr("Error"), message);
        // No file of that name is this window's: the writer holds its
        // cycles until a Save As writes them.
        m_dataFileName.clear();
    } else if (temporary) {
        m_temporaryFile = path;
        m_temporaryIdentity = m_writer->fileIdentity();
    }
    m_runLetGo = false;
    Q_EMIT dataHeaderWritten(currentDataFileName());
}

void FileManager::writeData()
{
    if (!m_writer || !m_scanData)
        return;
    const Pref::DataAutoSave autoSave = rgaPrefs(m_registry).autoSave;
    const int every = qMax(1, autoSave.saveEveryNScan);
    if (autoSave.enabled && m_scanData->cycleCount() % every != 0)
        return;
    const int cycle = m_scanData->cycleCount() - 1;
    const bool failedBefore = m_writer->hasFailed();
    const int heldBefore = m_writer->heldRecordCount();
    if (m_writer->appendCycle(m_scanData->steps())) {
        m_writtenCycles.append(cycle);
        letWrittenScansLeaveMemory();
        return;
    }
    // A cycle the file cannot take is held by the writer, for a Save As.
    if (m_writer->heldRecordCount() > heldBefore)
        m_unwrittenCycles.append(cycle);
    if (m_writer->hasFailed() && !failedBefore)
        reportWriteFailure();
}

void FileManager::letWrittenScansLeaveMemory()
{
    const QList<BaseStepData *> &steps = m_scanData->steps();
    if (!m_scanFile) {
        // Opened once per run; a file that cannot be read back leaves every
        // scan in memory.
        m_scanFile = std::make_shared<RunScanFile>();
        m_scanFile->open(m_dataFileName, steps);
    }
    const qint64 record = m_writer->recordCount() - 1;
    for (BaseStepData *step : steps) {
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(step))
            spectrum->noteLastScanStored(
                m_scanFile, record, m_writer->recordUnit().factorsFrom(spectrum->dataUnit()).pp);
    }
}

void FileManager::reportWriteFailure()
{
    // Once per run: the writer writes nothing more after its first failure.
    const QString message
        = tr("Failed to write to data file %1: %2\nThe file keeps the %3 saved before; the run "
             "goes on without saving.")
              .arg(QDir::toNativeSeparators(m_dataFileName), m_writer->errorText(),
                   cyclesCounted(m_writer->recordCount()));
    qCritical().noquote() << message;
    Prompts::critical(Prompts::window(), tr("Error"), message);
}

void FileManager::finalizeDataFile()
{
    m_runInProgress = false;
    if (!m_writer || !m_writer->isOpen())
        return;
    const bool failedBefore = m_writer->hasFailed();
    if (!m_writer->finish(m_scanData ? m_scanData->steps() : QList<BaseStepData *>())
        && !failedBefore) {
        const QString message
            = tr("Failed to complete data file %1: %2\nThe file keeps its %3 cycles.")
                  .arg(QDir::toNativeSeparators(m_dataFileName), m_writer->errorText())
                  .arg(m_writer->recordCount());
        qCritical().noquote() << message;
        Prompts::critical(Prompts::window(), tr("Error"), message);
    }
    if (!isTemporaryDataFile()) {
        const QString viewPath = ViewFileManager::viewFilePath(m_dataFileName);
        saveViewData(viewPath, viewPath);
    }
}

void FileManager::onDeviceConnected()
{
    // The connections dialog asks before it connects whether the last run may
    // go, and that answer stands. A connection nobody was asked about (the
    // analyzer's own RGA coming back) asks now, also about cycles no file
    // took; a run kept stays this window's, for a later Save As.
    const bool letGo = std::exchange(m_runLetGo, false);
    if (!letGo && holdsUnsavedRun() && !mayLetRunGoOnConnecting())
        return;
    removeTemporaryDataFile();
    letGoOfRun();
    forgetDataFile();
}

bool FileManager::mayLetRunGoOnConnecting()
{
    switch (askUnsaved(Prompts::window())) {
    case UnsavedAnswer::SaveAs: {
        const QString path = askSaveAsPath(Prompts::window(), rgaPrefs(m_registry).fileLocation);
        if (path.isEmpty())
            return false;
        if (saveDataFileAs(path))
            return true;
        // The box names the file and why; the run's file stays, as on Cancel.
        Prompts::critical(Prompts::window(), tr("Error"), m_lastError);
        return false;
    }
    case UnsavedAnswer::Continue:
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

// ---------------------------------------------------------------- open, load

int FileManager::readHeaderInto(const QString &path, RunFileHeader &header,
                                RunDataFileReader &reader)
{
    const int opened = reader.open(path);
    if (opened != DataFile_Ok)
        return opened == DataFile_NotFound ? DataFile_CannotOpen : opened;
    return reader.readHeader(header, preferenceUnit());
}

int FileManager::openDataFile(const QString &path)
{
    m_lastError.clear();
    VersionUntilTaken version;
    RunDataFileReader reader;
    RunFileHeader header;
    int result = readHeaderInto(path, header, reader);
    if (result != DataFile_Ok)
        return refused(path, result, reader.errorText());
    const RgaParams *params = header.rgaParams.get();
    if (!params || !params->id().contains(QStringLiteral("KVB")))
        return refused(path, DataFile_Corrupted,
                       QStringLiteral("the RGA parameters' identification %1 lacks \"KVB\"")
                           .arg(StepLimits::quotedStart(params ? params->id() : QString())));
    if (header.cfgs.isEmpty() || header.cfgs.size() > RunDataFile::maxSteps)
        return refused(path, DataFile_Corrupted,
                       QStringLiteral("the header lists %1 steps, a run file holds 1 to %2")
                           .arg(header.cfgs.size())
                           .arg(RunDataFile::maxSteps));
    result = reader.findRecords(header);
    if (result != DataFile_Ok)
        return refused(path, result, reader.errorText());

    // The records go into step data of their own, shown only once every one
    // was read: a file refused on the way leaves the shown steps, scans and
    // header as they were. The steps' schedule is the header's, which takes
    // the file's settings below.
    QList<BaseStepData *> steps;
    int count = 0;
    if (m_scanData) {
        steps = m_scanData->makeFileSteps(header.cfgs, m_header.schedule.get(),
                                          header.vinMap.get(), header.iinMap.get());
        // The records keep the file's unit; the docks switch to it.
        for (BaseStepData *step : std::as_const(steps))
            step->setDataUnit(header.dataUnit);
        result = reader.readRecords(header, steps, header.dataUnit, &count);
        if (result != DataFile_Ok) {
            qDeleteAll(steps);
            return refused(path, result, reader.errorText());
        }
    }

    // Taken: the header and the step data change places with the shown
    // ones at once; the steps shown before go once nothing is built on them.
    version.take();
    letGoOfRun();
    m_dataFileName = path;
    const QList<BaseCfg *> shownSteps = m_header.takeOver(header);
    if (m_scanData) {
        m_scanData->takeFileSteps(&m_header.cfgs, m_header.schedule.get(), m_header.vinMap.get(),
                                  m_header.iinMap.get(), steps);
        m_scanData->setCycleCount(count);
    }
    qDeleteAll(shownSteps);
    announceTakenFile();

    if (readViewData() == 0)
        applyDataUnitToDocks();
    // Announced after the view file was read: the docks fill their views and
    // then apply its settings, as the mass table's saved rows.
    if (m_scanData)
        Q_EMIT m_scanData->fileDataAvailable();
    Q_EMIT dataAvailable();
    return DataFile_Ok;
}

void FileManager::announceTakenFile()
{
    Q_EMIT rgaParamsAvailable();
    if (m_scanData) {
        Q_EMIT m_scanData->stepsCreated();
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 2000);
    }
    Q_EMIT headerInfoAvailable();
}

void FileManager::applyDataUnitToDocks()
{
    if (m_docks && m_header.dataUnit != preferenceUnit())
        m_docks->applyFileDataUnit(m_header.dataUnit);
}

int FileManager::loadConfigFromFile(const QString &path, DeviceProxy *proxy)
{
    m_lastError.clear();
    VersionUntilTaken version;
    RunDataFileReader reader;
    RunFileHeader header;
    int read = readHeaderInto(path, header, reader);
    // A configuration saved without an instrument has no parameter set;
    // its steps load all the same.
    if (read == DataFile_NoRgaParams && !header.cfgs.isEmpty())
        read = DataFile_Ok;
    if (read != DataFile_Ok)
        return refused(path, read, reader.errorText());
    for (BaseCfg *cfg : std::as_const(header.cfgs)) {
        if (auto *control = qobject_cast<ControlCfg *>(cfg))
            control->convertLegacySettings(proxy);
    }
    // Nothing shown changes until the configuration is taken: a file
    // without steps, or a question answered No, keeps the window, its data
    // file and its title.
    if (header.cfgs.isEmpty())
        return DataFile_NoCfgs;

    // Scripts that change the instrument's address or login could cut
    // the link: show them first.
    QStringList networkLines;
    for (const BaseCfg *cfg : std::as_const(header.cfgs)) {
        if (auto *control = qobject_cast<const ControlCfg *>(cfg)) {
            for (const QString &line : scriptCommandLines(control->script())) {
                if (changesReach(line))
                    networkLines.append(maskedLine(line));
            }
        }
    }
    if (!networkLines.isEmpty()
        && !askYesNo(tr("Load Configuration"),
                     tr("The configuration's scripts change network or login "
                        "settings of the instrument:\n%1\nDo you want to continue?")
                         .arg(networkLines.join(QLatin1Char('\n')))))
        return DataFile_Cancelled;

    if (proxy) {
        // Mass range and detector.
        const QString problems = ConfigurationManager::validateCfgs(header.cfgs, proxy, 1 | 2);
        if (!problems.isEmpty()
            && !askYesNo(tr("Load Configuration"),
                         problems
                             + tr(" Configuration will be corrected. Do you want to "
                                  "continue?")))
            return DataFile_Cancelled;
        adaptStepsToInstrument(header.cfgs, proxy);
        header.schedule->setScanStartTime(QDateTime());
    }

    // Taken: the step data leave the shown steps before those go.
    version.take();
    letGoOfShownSteps();
    qDeleteAll(m_header.takeOver(header));
    letGoOfRun();
    // Named for its view file, then forgotten: a configuration is no data.
    m_dataFileName = path;
    Q_EMIT cfgsAvailable();
    int result = 0;
    if (readViewData() != 0)
        result = 1;
    else if (m_docks)
        m_docks->applyFileDataUnit(m_header.dataUnit);
    forgetDataFile();
    return result;
}

void FileManager::adaptStepsToInstrument(const QList<BaseCfg *> &cfgs, DeviceProxy *proxy)
{
    const QString id = proxy->rgaId();
    const int massRange = isValidRgaId(id) ? massRangeFromRgaId(id) : 100;
    const bool hasCem = proxy->isCemInstalled();
    for (BaseCfg *cfg : cfgs) {
        cfg->setRgaModel(massRange);
        const int mode = cfg->mode();
        if (mode < 1 || mode > 4)
            continue;
        if (auto *scan = qobject_cast<ScanCfg *>(cfg))
            scan->adaptToCem(hasCem);
        if (auto *range = qobject_cast<MassRangeCfg *>(cfg)) {
            if (range->stopMass() > massRange)
                range->setStopMass(massRange);
        } else if (auto *multi = qobject_cast<MultiMassCfg *>(cfg)) {
            for (SingleMassCfg *entry : multi->gases()) {
                if (entry->mass() > massRange) {
                    entry->setMass(massRange);
                    entry->setName(entry->name() + QStringLiteral("*"));
                }
            }
        }
    }
}

// ---------------------------------------------------------------- save as

bool FileManager::saveDataFileAs(const QString &path)
{
    m_lastError.clear();
    bool saved = false;
    const QString current = currentDataFileName();
    // Nothing is removed before the new file is whole: every copy replaces
    // its target only once all of it is on disk, so a failure (a full disk)
    // leaves the open file and the old target as they were. The same file
    // under another spelling is not copied at all, and nothing is written
    // under that spelling.
    const bool sameFile = path == current || WholeFile::sameFile(path, current);
    const QString newViewPath = ViewFileManager::viewFilePath(sameFile ? current : path);
    QString error;
    // Whether the run's file may have changed since the run's last write,
    // which only a read can tell.
    const bool runFileInDoubt = dataFileIsRunFile() && !m_writer->fileIsAsLeft();
    if (m_writer && !m_unwrittenCycles.isEmpty()) {
        // The run's file lacks cycles its writer holds: the run is saved
        // from what the program holds of it.
        saved = saveRunWhole(path, runFileInDoubt);
    } else if (runFileInDoubt) {
        // The save's own read is the check: it copies each record of the
        // file the run holds open as written and takes one that is not from
        // what the program holds, instead of a read to check the file
        // before it is copied or moved by its name. Under its own name the
        // file is replaced only where that read finds it not as the run
        // wrote it.
        saved = saveRunWhole(path, true);
    } else if (!current.isEmpty()
               && current.endsWith(QStringLiteral("rgadata"), Qt::CaseInsensitive)) {
        if (m_writer && m_writer->isOpen()) {
            // The run goes on writing its own file, which stays the data
            // file; its view comes at the run's end.
            const RunDataFileWriter::Copy copied = sameFile
                ? RunDataFileWriter::Copy::Done
                : copyRunFile(path,
                              m_writer->completedIndex(m_scanData ? m_scanData->steps()
                                                                  : QList<BaseStepData *>()),
                              &error);
            saved = copied == RunDataFileWriter::Copy::Done;
            if (copied == RunDataFileWriter::Copy::NotAsWritten) {
                saved = saveRunWhole(path);
            } else if (!saved) {
                failToCopy(current, path, error);
            } else if (!sameFile) {
                // The copy holds every cycle the file took so far.
                m_cyclesSavedWhole = m_writtenCycles.last() + 1;
                saveViewData(newViewPath, QString());
            }
        } else if (!isTemporaryDataFile()) {
            // The run's own file is read through the file its writer holds
            // open, each byte checked as it is copied.
            RunDataFileWriter::Copy copied = RunDataFileWriter::Copy::Done;
            if (!sameFile && dataFileIsRunFile())
                copied = copyRunFile(path, m_writer->index(), &error);
            else if (!sameFile && !copyFile(current, path, &error))
                copied = RunDataFileWriter::Copy::Failed;
            saved = copied == RunDataFileWriter::Copy::Done;
            if (copied == RunDataFileWriter::Copy::NotAsWritten) {
                saved = saveRunWhole(path);
            } else if (saved) {
                const QString oldView = ViewFileManager::viewFilePath(current);
                // The same file keeps the name it was opened by.
                if (!sameFile)
                    m_dataFileName = path;
                saveViewData(newViewPath, QFileInfo::exists(oldView) ? oldView : QString());
            } else {
                failToCopy(current, path, error);
            }
        } else if (sameFile || path.compare(current, Qt::CaseInsensitive) == 0) {
            m_lastError = tr("Saving to a same temporary file is not allowed.");
            qWarning().noquote() << m_lastError << path;
        } else if (moveFile(current, path, &error)) {
            m_dataFileName = path;
            m_temporaryFile.clear(); // the user's file now
            saveViewData(newViewPath, QString());
            saved = true;
        } else {
            fail(tr("Failed to rename %1 to %2: %3").arg(current, path, error), true);
        }
    } else if (!current.isEmpty()) {
        fail(tr("Saving is not supported for file %1.").arg(current), false);
    } else if (!m_dataFileName.isEmpty()) {
        // The file went away (removed outside the program) and no run of
        // this window holds it: its records are nowhere to copy from, and a
        // header alone is no save.
        failToCopy(m_dataFileName, path, tr("the file no longer exists"));
    } else if (!m_writer && m_scanData && m_scanData->hasData()) {
        // The scans shown are of a run let go or of a file no longer the
        // window's: a file of the steps alone would pass for them.
        fail(tr("Failed to save file %1: the scans shown are no longer held by a run or file of "
                "this window (it was let go), so there is nothing to save them from. Nothing was "
                "written.")
                 .arg(path),
             false);
    } else {
        saved = saveWithoutRecords(path);
    }
    if (saved)
        Q_EMIT fileSaved(path);
    Q_EMIT dataFileNameChanged(currentDataFileName());
    return saved;
}

bool FileManager::savesStepsAlone() const
{
    // The last of saveDataFileAs's roads, the one that takes none of the
    // run's records and no file. Told without reading the run's file: a run
    // whose file is in doubt has a data file, so it never takes that road.
    if (m_writer && !m_unwrittenCycles.isEmpty())
        return false;
    return m_dataFileName.isEmpty() && (m_writer || !m_scanData || !m_scanData->hasData());
}

bool FileManager::dataFileIsRunFile() const
{
    // One saved under a name since, also under the run's file's own name,
    // is the user's.
    return m_writer && m_writer->recordCount() > 0 && !m_runSavedOverItsFile
        && !m_dataFileName.isEmpty() && m_dataFileName == m_writer->fileName();
}

void FileManager::tellNotAsWritten(const QString &why) const
{
    qWarning().noquote() << QStringLiteral("The run's file %1 is not as the run wrote it (%2); the "
                                           "run is saved from what the program holds of it.")
                                .arg(QDir::toNativeSeparators(m_writer->fileName()), why);
}

bool FileManager::copyFile(const QString &source, const QString &path, QString *error) const
{
    WorkProgress progress(tr("Saving %1...").arg(QDir::toNativeSeparators(path)));
    return WholeFile::copy(source, path, error, {}, [&progress](qint64 done, qint64 total) {
        progress.advance(done, total);
    });
}

bool FileManager::moveFile(const QString &source, const QString &path, QString *error) const
{
    // A rename, unless the name is on another file system.
    WorkProgress progress(tr("Saving %1...").arg(QDir::toNativeSeparators(path)));
    return WholeFile::move(source, path, error, [&progress](qint64 done, qint64 total) {
        progress.advance(done, total);
    });
}

RunDataFileWriter::Copy FileManager::copyRunFile(const QString &path, const DataFileIndex &index,
                                                 QString *error) const
{
    WorkProgress progress(tr("Saving %1...").arg(QDir::toNativeSeparators(path)));
    const RunDataFileWriter::Copy copied
        = m_writer->copyTo(path, index, error, [&progress](qint64 done, qint64 total) {
              progress.advance(done, total);
          });
    if (copied == RunDataFileWriter::Copy::NotAsWritten)
        tellNotAsWritten(*error);
    return copied;
}

RunDataFileWriter::RecordSource FileManager::recordsTheStepsHold() const
{
    // Step data built anew since hold none of the run's cycles.
    if (!m_scanData || !m_scanData->holdsRunSteps())
        return {};
    const auto ofCycle = runRecordsOfCycles(m_scanData->steps(), m_writer->singlePrecision(),
                                            m_writer->recordUnit());
    const CycleList cycles = m_writtenCycles;
    return [ofCycle, cycles](int record) { return ofCycle(cycles.at(record)); };
}

CycleList FileManager::cyclesOfRecords(const CycleList &records) const
{
    CycleList cycles;
    records.forEach([&](int record) { cycles.append(m_writtenCycles.at(record)); });
    return cycles;
}

bool FileManager::saveRunWhole(const QString &path, bool runFileInDoubt)
{
    const QString current = currentDataFileName();
    const bool sameFile = path == current || WholeFile::sameFile(path, current);
    // Not over the run's temporary file, nor under its name where that file
    // was removed: the file saved would go with it.
    if (isTemporaryDataFile()
        && (sameFile || path.compare(current, Qt::CaseInsensitive) == 0
            || path.compare(m_temporaryFile, Qt::CaseInsensitive) == 0)) {
        m_lastError = tr("Saving to a same temporary file is not allowed.");
        qWarning().noquote() << m_lastError << path;
        return false;
    }
    // The data file's own name, where another file was put in the run's
    // file's place: that file is not the run's to replace.
    if (sameFile && dataFileIsRunFile()
        && FileIdentity::ofPath(path).isOtherThan(m_writer->fileIdentity())) {
        fail(tr("Failed to save file %1: another file has taken the name of the run's file; it is "
                "left as it is.")
                 .arg(path),
             true);
        return false;
    }
    QString error;
    RunDataFileWriter::FileRead read;
    const CycleList held = m_unwrittenCycles;
    // What the file system tells of the file under its name, before the
    // save may give that name to the file saved.
    const QString byName = runFileInDoubt ? m_writer->nameProblem() : QString();
    // Under the run's file's own name, a file in doubt is replaced only
    // where the save's read finds it not as written.
    const bool overItsFile = runFileInDoubt && sameFile;
    bool asWritten = false;
    bool written = false;
    {
        WorkProgress progress(tr("Saving %1...").arg(QDir::toNativeSeparators(path)));
        const auto advance = [&progress](qint64 done, qint64 total) {
            progress.advance(done, total);
        };
        written = overItsFile ? m_writer->saveWholeOverItsFile(&error, &asWritten, &read,
                                                               recordsTheStepsHold(), advance)
                              : m_writer->saveWhole(path, &error, &read, recordsTheStepsHold(),
                                                    advance);
    }
    if (!written) {
        // The error is the target's: the run's file is named only with
        // what became of it, and as the source only while its name still
        // leads to it.
        const bool fromItsName = !current.isEmpty() && read.problem.isEmpty()
            && !FileIdentity::ofPath(current).isOtherThan(m_writer->fileIdentity());
        const QString failure = fromItsName
            ? tr("Failed to copy %1 to %2: %3").arg(current, path, error)
            : tr("Failed to save file %1: %2").arg(path, error);
        fail(failure + QLatin1Char('\n') + heldCyclesText(read), true);
        return false;
    }
    const QString newViewPath = ViewFileManager::viewFilePath(sameFile ? current : path);
    if (asWritten) {
        // Nothing changed the file: it stays the run's, as under its own
        // name a file known to be as the run left it does. A run going on
        // writes its view at its end.
        if (!m_runInProgress)
            saveViewData(newViewPath, QFileInfo::exists(newViewPath) ? newViewPath : QString());
        return true;
    }
    if (m_runInProgress) {
        // The run goes on with its own file, which stays the data file; its
        // view comes at the run's end.
        m_cyclesSavedWhole = qMax(m_writtenCycles.last(), m_unwrittenCycles.last()) + 1;
        saveViewData(newViewPath, QString());
    } else {
        // The saved file holds the whole run and becomes the data file; the
        // temporary file it replaces goes.
        const QString oldView = ViewFileManager::viewFilePath(current);
        const bool keepsView
            = !current.isEmpty() && !isTemporaryDataFile() && QFileInfo::exists(oldView);
        if (isTemporaryDataFile())
            deleteTemporaryFile();
        if (!sameFile)
            m_dataFileName = path;
        // The file under the name of the run's file is this save's now.
        m_runSavedOverItsFile = WholeFile::sameFile(path, m_writer->fileName());
        m_writer->dropHeldRecords();
        m_unwrittenCycles.clear();
        saveViewData(newViewPath, keepsView ? oldView : QString());
    }
    // A file in doubt is told here, once, from the one read the save made.
    QStringList notAsWritten;
    if (!byName.isEmpty())
        notAsWritten << byName;
    if (runFileInDoubt && !read.notAsWritten().isEmpty())
        notAsWritten << read.notAsWritten();
    if (!notAsWritten.isEmpty())
        tellNotAsWritten(notAsWritten.join(QStringLiteral("; ")));
    if (!read.lost.isEmpty()) {
        tellRunFileLoss(path, read, held);
    } else if (!read.problem.isEmpty() && notAsWritten.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The run's file %1 could not give every record as "
                                               "written (%2); %3 saved from the steps' memory.")
                                    .arg(QDir::toNativeSeparators(m_writer->fileName()),
                                         read.problem, QString::number(read.rebuilt));
    }
    return true;
}

QString FileManager::runFileLossText(const RunDataFileWriter::FileRead &read) const
{
    const QString file = QDir::toNativeSeparators(m_writer->fileName());
    const CycleList lost = cyclesOfRecords(read.lost);
    const qsizetype all = m_writtenCycles.size();
    if (read.changed) {
        if (read.saved.isEmpty())
            return tr("The run's file %1 no longer holds what this program wrote (%2): its %3 %4 "
                      "lost (%5)")
                .arg(file, read.problem, cyclesCounted(lost.size()), isOrAre(lost.size()),
                     lost.text());
        return tr("The run's file %1 no longer holds what this program wrote (%2): %3 of its %4 "
                  "%5 lost (%6)")
            .arg(file, read.problem, QString::number(lost.size()), cyclesCounted(all),
                 isOrAre(lost.size()), lost.text());
    }
    if (read.saved.isEmpty())
        return tr("The run's file %1 could not be read (%2): its %3 %4 lost (%5)")
            .arg(file, read.problem, cyclesCounted(lost.size()), isOrAre(lost.size()), lost.text());
    return tr("The run's file %1 could not be read whole (%2): %3 of its %4 %5 lost (%6)")
        .arg(file, read.problem, QString::number(lost.size()), cyclesCounted(all),
             isOrAre(lost.size()), lost.text());
}

void FileManager::tellRunFileLoss(const QString &path, const RunDataFileWriter::FileRead &read,
                                  const CycleList &held)
{
    const QString saved = QDir::toNativeSeparators(path);
    QString text = runFileLossText(read);
    if (read.saved.isEmpty()) {
        text += tr("; the %1 the window held %2 saved in %3 (%4).")
                    .arg(cyclesCounted(held.size()), isOrAre(held.size()), saved, held.text());
    } else {
        CycleList holds = cyclesOfRecords(read.saved);
        holds.append(held);
        text += tr("; %1 holds the run's other %2 (%3).")
                    .arg(saved, cyclesCounted(holds.size()), holds.text());
    }
    m_lastError = text;
    qCritical().noquote() << text;
    Prompts::Choice box;
    box.icon = QMessageBox::Warning;
    box.title = tr("Warning");
    box.text = text;
    box.textFormat = Qt::PlainText;
    box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok}};
    box.objectName = QStringLiteral("RunFileLostBox");
    Prompts::choose(Prompts::window(), box);
}

QString FileManager::heldCyclesText(const RunDataFileWriter::FileRead &read) const
{
    const qsizetype held = m_unwrittenCycles.size();
    const int inFile = m_writer->recordCount();
    const QString which = m_unwrittenCycles.text();
    if (inFile == 0)
        return tr("Nothing was written there. No file holds the run's %1 saved cycles (%2); the "
                  "window keeps them for another Save As.")
            .arg(held)
            .arg(which);
    if (!read.lost.isEmpty()) {
        QString text = tr("Nothing was written there. ") + runFileLossText(read);
        if (!read.saved.isEmpty() && read.rebuilt == 0)
            text += tr(", %1 it still holds (%2)")
                        .arg(read.saved.size())
                        .arg(cyclesOfRecords(read.saved).text());
        else if (!read.saved.isEmpty())
            text += tr(", the program still holds %1 (%2)")
                        .arg(read.saved.size())
                        .arg(cyclesOfRecords(read.saved).text());
        if (held == 0)
            return text + QLatin1Char('.');
        return text
            + tr("; the window keeps the %1 it held (%2) for another Save As.")
                  .arg(cyclesCounted(held), which);
    }
    if (!read.problem.isEmpty()) {
        // The window holds what the file no longer gives as written.
        CycleList all = m_writtenCycles;
        all.append(m_unwrittenCycles);
        return tr("Nothing was written there. The run's file %1 is not as the run wrote it (%2), "
                  "but the window holds what it lacks: the program keeps the run's %3 (%4) for "
                  "another Save As.")
            .arg(QDir::toNativeSeparators(m_writer->fileName()), read.problem,
                 cyclesCounted(all.size()), all.text());
    }
    if (held == 0)
        return tr("Nothing was written there. The program keeps the run's %1 (%2) for another "
                  "Save As.")
            .arg(cyclesCounted(inFile), m_writtenCycles.text());
    return tr("Nothing was written there. The run's file holds %1 of its %2 saved cycles; the "
              "other %3 (%4) are in no file, and the window keeps them for another Save As.")
        .arg(inFile)
        .arg(inFile + held)
        .arg(held)
        .arg(which);
}

void FileManager::failToCopy(const QString &current, const QString &path, const QString &reason)
{
    fail(tr("Failed to copy %1 to %2: %3").arg(current, path, reason), true);
}

bool FileManager::saveWithoutRecords(const QString &path)
{
    QString error;
    if (!RunDataFileWriter::writeHeaderOnly(path, headerJson(), &error)) {
        fail(tr("Failed to save file %1: %2").arg(path, error), true);
        return false;
    }
    setDataFileVersion(RunDataFile::currentVersion);
    const QString viewPath = ViewFileManager::viewFilePath(path);
    saveViewData(viewPath, viewPath);
    return true;
}
