#pragma once

#include "foundation/FileIdentity.h"
#include "scan/ConnectionEvents.h"
#include "scan/CycleList.h"
#include "scan/FileViewHost.h"
#include "scan/RunDataFile.h"
#include "scan/RunFileSource.h"
#include "scan/RunScanFile.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AnalogInMap;
class BaseCfg;
class BaseStepData;
class ConnectionTarget;
class DeviceProxy;
class MassRangeCfg;
class MultiMassCfg;
class QDataStream;
class QFile;
class QWidget;
class RegistryManager;
class RgaParams;
class ScanCfg;
class ScanDataManager;
class Schedule;
class StatusState;
struct PvstSeries;
struct SpectrumScan;

// Owns the run data file: names and creates it when a run starts, appends a
// record per saved cycle and completes it with its view file at the end.
// Outside runs it opens data files, loads configurations from them, saves
// the last run under a new name and deletes the temporary file of its own
// last run (never a file it did not make, whatever its name). It holds the
// header values of the file last opened or loaded, which the run
// controller, the status views and the main window take over on its
// signals.
class FileManager : public RunFileSource
{
    Q_OBJECT

public:
    // The connection manager's events and the dock manager's views reach it
    // through the interfaces this layer defines.
    FileManager(ConnectionEvents *connections = nullptr, StatusState *status = nullptr,
                RegistryManager *registry = nullptr, ScanDataManager *scanData = nullptr,
                FileViewHost *docks = nullptr, QObject *parent = nullptr);
    ~FileManager() override;

    // Format version of the data file last read or written; -1 before any
    // (RunDataFile::formatVersion).
    static int dataFileVersion();
    static void setDataFileVersion(int version);

    // "Data Not Saved": "Save As...", "Continue without Saving" or Cancel,
    // asked through the prompts (Prompts::choose), whose answer is the
    // button's index in this order. With dontAskAgain the box offers a check
    // box to stop asking and reports it.
    enum class UnsavedAnswer { SaveAs, Continue, Cancel };
    static UnsavedAnswer askUnsaved(QWidget *parent, bool *dontAskAgain = nullptr);

    // Asks for a name to save the data under ("Save As", starting in the
    // folder). A name typed without the data-file suffix gets it; when a file
    // of that name exists the user is asked before it is replaced. Empty
    // when cancelled.
    static QString askSaveAsPath(QWidget *parent, const QString &folder);

    // The name of a new run's data file under the auto-save preferences;
    // creates its folder.
    QString makeDataFileName() const;

    int openDataFile(const QString &path);
    // 0 loaded, 1 loaded but the view file failed, 2 declined, else a code.
    int loadConfigFromFile(const QString &path, DeviceProxy *proxy);
    bool saveDataFileAs(const QString &path);
    // Whether saveDataFileAs would write a file of the shown steps'
    // settings alone: no run's records and no data file to take them from.
    bool savesStepsAlone() const;
    // Deletes the temporary file this manager made for its last run, unless
    // the run still writes it; true when it was deleted.
    bool removeTemporaryDataFile();
    // The user chose to go on without saving the last run, asked before a
    // connection: that connection lets it go (deletes its temporary file,
    // drops the cycles no file took). The answer stands for that connection
    // only: a connection takes it, and it is withdrawn when the connection
    // was not made.
    void letRunGo() { m_runLetGo = true; }
    void withdrawRunLetGo() { m_runLetGo = false; }
    // Forgets the data file when it exists and is not temporary, so that the
    // next run writes a new one.
    Q_INVOKABLE void releaseSavedDataFile() override;
    QString currentDataFileName() const override;
    QString dataFileName() const { return m_dataFileName; }
    // Names a data file without a run (tests of the run controller).
    void setDataFileName(const QString &path) { m_dataFileName = path; }
    // Whether the data file is the temporary file this manager made for a
    // run while auto-save was off.
    bool isTemporaryDataFile() const;
    // Whether cycles of the last run are in no file the user named: its
    // temporary file holds them (also once its name was removed: the
    // writer holds it open), or its writer holds cycles the file could not
    // take (a full disk) or that had no file, and no Save As wrote them
    // since. Asked of the run's file and writer, not of what the steps
    // show: a command that rebuilt the steps since (Apply, peak tuning)
    // leaves the run's cycles where they are.
    bool holdsUnsavedRun() const;

    // Writes the docks' views into the view file, laid over the settings
    // of the view file base (none when empty); false, with the reason, when
    // the file could not be written whole (the old one then stays).
    bool writeViewData(const QString &viewPath, const QString &basePath, QString *error = nullptr);
    int readViewData();
    // Why the view file of the data file last opened could not be read;
    // empty when it was read or there is none.
    QString viewFileProblem() const { return m_viewFileProblem; }
    QString lastError() const { return m_lastError; }
    QString viewFilePath() const { return m_viewFilePath; }

    // Header values of the last opened or loaded file.
    QList<BaseCfg *> &steps() override { return m_header.cfgs; }
    Schedule *schedule() const override { return m_header.schedule.get(); }
    RgaParams *rgaParams() const { return m_header.rgaParams.get(); }
    const ConnectionTarget &connectionTarget() const { return m_header.connection; }
    const QMap<int, int> &ssQueryOpts() const { return m_header.ssQueryOpts; }
    int dataUnit() const { return m_header.dataUnit; }
    AnalogInMap *analogIinMap() const { return m_header.iinMap.get(); }
    AnalogInMap *analogVinMap() const { return m_header.vinMap.get(); }
    bool pressureReductionEnabled() const { return m_header.pressureReduction; }
    double pressureReductionFactor() const { return m_header.pressureReductionFactor; }
    int recordsWritten() const;

    // Files of the earlier software, shown like an opened data file: "rga"
    // documents through the legacy reader, single-scan "ana" and "hst" files
    // read here. Nothing is written back in these formats.
    int openLegacyDocument(const QString &path);
    int openLegacyScanFile(const QString &path);
    // Opens the single-scan file, checks its header and builds its step,
    // schedule and parameter set into the model; nothing shown changes.
    int readLegacyScanHeader(QFile &file, RunFileHeader &model, int *scanCount,
                             int *pointsPerScan, int *unit);

Q_SIGNALS:
    void rgaParamsAvailable();
    void headerInfoAvailable();
    void dataAvailable();
    void fileSaved(QString name);
    void dataFileNameChanged(QString name);
    void dataHeaderWritten(QString name);
    void savingViewData(QJsonObject &jObj);
    void loadingViewData(QJsonObject jObj);

public Q_SLOTS:
    void onDeviceConnected();
    void initializeDataFile();
    void finalizeDataFile();
    void writeData();

private:
    // Asks about the last run when a connection comes without the
    // connections dialog's question: true when it may go (saved under a
    // name, or to be discarded), false when it is kept.
    bool mayLetRunGoOnConnecting();
    int readHeaderInto(const QString &path, RunFileHeader &header, RunDataFileReader &reader);
    void adaptStepsToInstrument(const QList<BaseCfg *> &cfgs, DeviceProxy *proxy);
    bool saveWithoutRecords(const QString &path);
    // Whether the data file is the file the run's writer made, with records.
    bool dataFileIsRunFile() const;
    // Logs why the run's file is not saved by copying or moving it.
    void tellNotAsWritten(const QString &why) const;
    // Copies the run's file as its writer wrote it, with the window's
    // progress; NotAsWritten (told) when it is not.
    RunDataFileWriter::Copy copyRunFile(const QString &path, const DataFileIndex &index,
                                        QString *error) const;
    // Another file copied or moved to path, with the window's progress.
    bool copyFile(const QString &source, const QString &path, QString *error) const;
    bool moveFile(const QString &source, const QString &path, QString *error) const;
    // Save As of a run from what the program holds of it: the records of
    // the file it holds open, as written, or the steps' own, and the cycles
    // its writer holds that the file could not take. A run's file in doubt
    // (it may have changed since the run's last write) is told not as
    // written by what the save read of it, once the save is done; under its
    // own name it is replaced only where that read finds it not as written.
    bool saveRunWhole(const QString &path, bool runFileInDoubt = false);
    // The run's records as its steps still hold them, while the step data
    // are the run's.
    RunDataFileWriter::RecordSource recordsTheStepsHold() const;
    // The cycles of records (from 0) of the run's file.
    CycleList cyclesOfRecords(const CycleList &records) const;
    // Where the run's cycles are after a Save As that could not write them,
    // with what it could read of the run's file.
    QString heldCyclesText(const RunDataFileWriter::FileRead &read) const;
    // What was lost with a run's file that could not be read whole or no
    // longer holds what was written: the cycles of the records that
    // nothing holds as written.
    QString runFileLossText(const RunDataFileWriter::FileRead &read) const;
    // Tells, and waits to be read (a Save & Exit closes next), which cycles
    // the file saved at path holds (those of the records saved and the held
    // ones) and which were lost with the run's file.
    void tellRunFileLoss(const QString &path, const RunDataFileWriter::FileRead &read,
                         const CycleList &held);
    // Whether the file under the temporary file's name is the one made for
    // the run, not another put in its place.
    bool temporaryFileIsOurs() const;
    // writeViewData, telling the user when the file could not be written.
    // A view file that cannot be read is replaced only on the user's word.
    void saveViewData(const QString &viewPath, const QString &basePath);
    bool mayReplaceUnreadableView(const QString &viewPath) const;
    void failToCopy(const QString &current, const QString &path, const QString &reason);
    void forgetDataFile();
    void deleteTemporaryFile();
    // The run's writer, the cycles it holds and the step data peak tuning
    // set aside go; the window holds another run, or none.
    void letGoOfRun();
    void applyDataUnitToDocks();
    QJsonObject headerJson() const;
    int preferenceUnit() const;
    // The pressure unit of the data file a view is saved for: the run's
    // file keeps the unit its run began in, an opened file its own, and a
    // file of steps alone takes the unit the steps' data are in.
    int savedFileUnit() const;
    void fail(const QString &message, bool critical);
    void reportWriteFailure();
    // The scans of the cycle just written may be read back from the file.
    void letWrittenScansLeaveMemory();
    // Logs why a file was refused; returns the code. A file too large for
    // memory is told by the problem itself, which gives its size and need.
    int refused(const QString &path, int code, const QString &problem);
    // Step data built on the header's steps (a shown file's) follow the
    // run's steps again, before those steps go.
    void letGoOfShownSteps();
    // Tells the status views, the docks and the run controller about a file
    // just taken in the place of what was shown.
    void announceTakenFile();
    // Steps, schedule, connection, unit and parameter set from the document
    // the legacy reader holds, into the model; group -1 takes both graphs.
    // 0, 205, 206 or 210; nothing shown changes.
    int buildLegacyDocument(const QString &path, int group, RunFileHeader &model);
    // The document's data into step data made for the model's steps; the
    // first step that cannot be filled gives the result.
    int fillLegacyDocumentSteps(const QString &path, const RunFileHeader &model,
                                const QList<BaseStepData *> &steps);
    // Takes the steps, schedule, connection, unit and parameter set of a file
    // of the earlier software read aside (it has no analog-input maps).
    // Returns the steps held before, for the caller to free once no step
    // data is built on them any more.
    QList<BaseCfg *> takeLegacyModel(RunFileHeader &model);
    // Reads a file of the earlier software into step data made for the
    // model's steps, and only when read succeeds takes the model and the
    // step data in the place of what was shown: the file becomes the
    // window's data file. Returns read's result.
    int takeLegacyFileReadWhole(const QString &path, RunFileHeader &model,
                                const std::function<int(const QList<BaseStepData *> &)> &read);

    QPointer<ConnectionEvents> m_connections;
    QPointer<StatusState> m_status;
    QPointer<ScanDataManager> m_scanData;
    QPointer<RegistryManager> m_registry;
    QPointer<FileViewHost> m_docks;
    QString m_dataFileName;
    // The file this manager made for a run while auto-save was off, until it
    // is deleted or saved under a name: the only file it deletes, and only
    // while its name leads to that file.
    QString m_temporaryFile;
    FileIdentity m_temporaryIdentity;
    // The user let the last run go when asked.
    bool m_runLetGo = false;
    std::unique_ptr<RunDataFileWriter> m_writer;
    // A save wrote the run whole under its file's own name: the file there
    // is no longer the one the writer made.
    bool m_runSavedOverItsFile = false;
    // Cycles of the run (from 0) that were to be saved and that its file
    // lacks, in the order of the records its writer holds for them.
    CycleList m_unwrittenCycles;
    // Cycles a Save As during the run wrote whole.
    int m_cyclesSavedWhole = 0;
    // The cycles of the records the run's file took, in their order.
    CycleList m_writtenCycles;
    // From the run's start to its end.
    bool m_runInProgress = false;
    // The run's file as the spectrum steps read their older scans back.
    std::shared_ptr<RunScanFile> m_scanFile;
    QString m_viewFilePath;
    QString m_viewFileProblem;
    // The header of the file last opened or loaded; its precision flag is
    // the one new files are written with.
    RunFileHeader m_header;
    QString m_lastError;
};
