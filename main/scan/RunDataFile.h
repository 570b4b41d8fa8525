#pragma once

#include "core/DataFileResult.h"
#include "foundation/FileIdentity.h"
#include "scan/CycleList.h"
#include "scan/RunFileHeader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AnalogInMap;
class BaseCfg;
class BaseStepData;
class QDataStream;
class QFile;
class QIODevice;
class RgaParams;
class ScanCfg;
class Schedule;
struct PvstSeries;
struct SpectrumScan;

// Writes one run file: header and zero index first, one record of fixed
// size per saved cycle, flushed, and the index rewritten at the end, so a
// file cut off at any point still opens up to its last whole record. The
// writer holds the file open until it goes and keeps a hash of every record
// the file took: a save of the run reads the very file the run wrote,
// whatever became of its name, and takes only the bytes it wrote.
class RunDataFileWriter
{
public:
    RunDataFileWriter();
    ~RunDataFileWriter();

    // Creates the file and writes the header; false when it cannot be
    // created or its header not written (the file is then removed).
    bool create(const QString &path, const QJsonObject &header, bool singlePrecision);
    // Appends the latest cycle of the steps, in the unit the header names
    // even where the steps show their data in another since. A cycle the
    // file cannot take (it was never made, or a write failed) is held in
    // memory as the record it would have been, for saveWhole. False when
    // nothing was written (a step lacks its complete latest scan, or the
    // cycle was held). After a failed write nothing more is written to the
    // file.
    bool appendCycle(const QList<BaseStepData *> &steps);
    // The records of cycles the file could not take.
    int heldRecordCount() const { return m_heldCount; }
    // The held records are in a file of the user's now.
    void dropHeldRecords();
    // The unit of the records, from the header create was given.
    const RecordUnit &recordUnit() const { return m_recordUnit; }
    // Completes the index; after a failed write the file keeps its zero
    // index. The file stays open for reading until the writer goes.
    bool finish(const QList<BaseStepData *> &steps);
    // Whether a write to the file failed (a full disk).
    bool hasFailed() const { return m_failed; }
    // The precision of the file's floating values, as create was given it.
    bool singlePrecision() const { return m_single; }
    // A file with the header only (a configuration file).
    static bool writeHeaderOnly(const QString &path, const QJsonObject &header,
                                QString *error = nullptr);

    const DataFileIndex &index() const { return m_index; }
    // The index as finish would write it now: what a copy of the file
    // taken during the run needs to open whole.
    DataFileIndex completedIndex(const QList<BaseStepData *> &steps) const;
    // Told as long work goes on: how much of the total is done.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    enum class Copy {
        Done,
        // The file does not give the header and every record as written:
        // nothing was copied, why says what differs.
        NotAsWritten,
        // The target could not be written; error says why.
        Failed,
    };
    // Copies the file written so far, read through the file this writer
    // holds open, over target with the given index, as a whole: the old
    // target stays until every byte of the copy is on disk. Each byte is
    // checked to be the one written as it is copied, in the one read the
    // copy makes; bytes after the last record are not copied.
    Copy copyTo(const QString &target, const DataFileIndex &index, QString *error,
                const Progress &progress = {}) const;
    // Whether the file under its name is still the one this writer made,
    // holding the header and every record as written and nothing after
    // them; why says what differs. Reads the whole file.
    bool fileIsAsWritten(QString *why = nullptr, const Progress &progress = {}) const;
    // What the file system tells without reading the file of why the file
    // under its name is not the one this writer made as it left it (none by
    // that name, another file, one that cannot be read, another length);
    // empty when it tells nothing.
    QString nameProblem() const;
    // Whether the file under its name is known, without reading it, to be
    // as this writer left it after its last write: its name leads to it, it
    // has the length written, and the file system's change time says that
    // nothing else wrote to it, changed its length or its permissions since
    // the writer made it. False when that is not known, as where the file
    // system did not move the change time at each of the writes create
    // made to try it; fileIsAsWritten then tells by reading the file.
    bool fileIsAsLeft() const;
    // The file this writer made and holds open; no file when none was made.
    FileIdentity fileIdentity() const;

    // The record (from 0) of the run's file as the program still holds it
    // elsewhere (the steps' memory); empty when it holds it no more.
    using RecordSource = std::function<QByteArray(int record)>;
    // What saveWhole took of the records the run's file took, by record
    // (from 0).
    struct FileRead
    {
        // The records saved: those the open file gives as written, and in
        // place of any other, the one the record source gives, checked the
        // same.
        CycleList saved;
        // Of those, how many the record source gave.
        int rebuilt = 0;
        // The records neither gives as written: left out.
        CycleList lost;
        // Whether the file gives other bytes than written for a record.
        bool changed = false;
        // Why the file does not give every record as written (cut short, a
        // read that failed, bytes changed); empty when it does.
        QString problem;
        // Whether the file does not begin with the header as written.
        bool headerChanged = false;
        // Why the file is not as written, header and records; empty when it
        // is.
        QString notAsWritten() const;
    };
    // Writes the run whole at target: the header the run began with, the
    // records its file took, the held records after them and the index as
    // finish writes it. The file's records are read from the file this
    // writer holds open, so a file removed or put elsewhere since still
    // gives them; each is checked to be the bytes written, and a record the
    // file no longer gives as written is taken from rebuild, checked the
    // same, or left out; read says which, and whether the file still
    // begins with the header written (the one read of the file checks all
    // of it). The steps are not asked otherwise: they may have been edited,
    // rebuilt or replaced since. A save that would hold no record of a run
    // that has some is refused. The old target stays until every byte is on
    // disk; false with error when the target could not be written.
    bool saveWhole(const QString &target, QString *error, FileRead *read = nullptr,
                   const RecordSource &rebuild = {}, const Progress &progress = {}) const;
    // saveWhole at the file's own name, for a file that may have changed
    // since the writer's last write: the one read the save makes tells
    // whether it still is as written. Where it gives the header and every
    // record as written, its name leads to it, it has their length and no
    // held record is to be added, it is left as it is and asWritten is set;
    // else the run is saved whole over it. False with error when that save
    // failed.
    bool saveWholeOverItsFile(QString *error, bool *asWritten, FileRead *read = nullptr,
                              const RecordSource &rebuild = {},
                              const Progress &progress = {}) const;
    int recordCount() const { return m_records; }
    // The file create was given, made or not.
    QString fileName() const { return m_path; }
    // Whether the run still writes the file: made and not finished.
    bool isOpen() const;
    QString errorText() const { return m_error; }

private:
    // Reads the header and then the records the file took through the open
    // file, a block at a time, and hands on each block of those it saves
    // (see FileRead) to sink, when given; false when sink refused a block.
    bool takeRecords(const RecordSource &rebuild, FileRead &read,
                     const std::function<bool(QByteArrayView)> &sink,
                     const Progress &progress = {}) const;
    // saveWhole; once the records are taken, wanted (when given) tells from
    // what was read whether the target is to be written at all: false
    // leaves it as it was, without an error.
    bool writeWhole(const QString &target, QString *error, FileRead &read,
                    const RecordSource &rebuild, const Progress &progress,
                    const std::function<bool(const FileRead &)> &wanted) const;
    // Around each write of the writer's own: before it, whether the file
    // is still as this writer left it (else it was changed elsewhere, which
    // stays known); after it, how the writer left it.
    void checkFileAsLeft();
    void noteFileAsLeft();

    std::unique_ptr<QFile> m_file;
    // What create was given, kept for a file that could not be made.
    QString m_path;
    QJsonObject m_header;
    RecordUnit m_recordUnit;
    bool m_created = false;
    bool m_finished = false;
    qint64 m_headerEnd = 0;
    // The header as the file holds it: as made, with the index finish wrote.
    QByteArray m_headerWritten;
    // A hash of each record the file took, to tell the bytes written from
    // any others: 8 bytes a record.
    QList<quint64> m_recordHashes;
    // The file as this writer left it after its last write, and whether
    // anything else changed it between two of the writer's writes.
    FileIdentity m_leftAs;
    bool m_changedElsewhere = false;
    // Whether the file system moved the file's change time at each of the
    // writes create made to try it, each right after a look.
    bool m_changeTimeMoves = false;
    bool m_single = true;
    bool m_failed = false;
    DataFileIndex m_index;
    int m_records = 0;
    // The records the file could not take, one after another.
    QByteArray m_held;
    int m_heldCount = 0;
    QString m_error;
};

// The record of the latest cycle, its values in the unit given. Empty, with
// a critical log line, when a written step lacks its complete latest scan;
// then nothing may be written.
QByteArray encodeRunRecord(const QList<BaseStepData *> &steps, bool singlePrecision,
                           const RecordUnit &unit, QList<qint64> *partSizes);
// The records of earlier cycles (from 0) encoded again from what the steps
// still hold of them in memory (the recent scans of a spectrum step, every
// value of the others), as the record of that cycle was written; empty for
// a cycle a step no longer holds. The steps must outlive the function.
std::function<QByteArray(int cycle)> runRecordsOfCycles(const QList<BaseStepData *> &steps,
                                                        bool singlePrecision,
                                                        const RecordUnit &unit);

// Reads run data files of versions 6 to 18, from a file or from memory.
// Every count is checked against the bytes left before it is used.
class RunDataFileReader
{
public:
    RunDataFileReader();
    ~RunDataFileReader();

    // Opens the file to read from. The records are read a chunk at a time
    // into one buffer, so that the bytes already decoded are not held.
    int open(const QString &path);
    // Reads from these bytes instead.
    void setBytes(const QByteArray &bytes);
    // Header, index and JSON (or the binary sections of versions 6 to 9).
    // preferenceUnit is the data unit of files that name none.
    int readHeader(RunFileHeader &header, int preferenceUnit);
    // After readHeader: 0 when bytes of records follow the header, 206 when
    // none do, 205 when the index puts them outside the file; start and end
    // receive where the records lie. Needs no steps.
    int findRecords(const RunFileHeader &header, qint64 *start = nullptr, qint64 *end = nullptr);
    // After readHeader: whether the records fit into memory, judged from the
    // header and the file's size alone: 0, or DataFile_NoMemory (or a
    // failure of findRecords or of the index's record count) with errorText
    // saying the file's size and what its records need. The steps are built
    // from header.cfgs.
    int checkMemory(const RunFileHeader &header, const QList<BaseStepData *> &steps);
    // After readHeader: fills the steps (built from header.cfgs) with every
    // whole record, converted into dataUnit. recordCount receives the
    // number of records read. Records that do not fit into memory are
    // refused before any is read (DataFile_NoMemory), and an allocation
    // that fails while they are read ends the read with that code.
    int readRecords(const RunFileHeader &header, const QList<BaseStepData *> &steps, int dataUnit,
                    int *recordCount);
    // The bytes the records may take; by default what the system tells
    // (SystemMemory::available) when they are checked. -1: no bound.
    void setMemoryAvailable(qint64 bytes) { m_memoryAvailable = bytes; }
    // Reads one record of the given file version into the steps.
    static int readRecord(QDataStream &in, int version, qsizetype cfgCount,
                          const QList<BaseStepData *> &steps, double pp, double tp, bool convert);
    // End of the record data: file size, before trailer blocks, or from
    // the index.
    qint64 dataEnd(const RunFileHeader &header) const;
    // What a failed read found wrong and where (field, offset, value).
    QString errorText() const { return m_error; }
    // Where the records begin, after readHeader.
    qint64 headerEnd() const { return m_pos; }

    // Single-step files: readers of the one enabled measuring step of a
    // data file, for background data, the spectrum import and the run
    // start. They leave the format version untouched.
    // Whether the file holds a single step equivalent to the given one and
    // at least one record.
    static bool verifyBackgroundFile(const QString &path, const ScanCfg *step);
    // 0, 205, 207 or 209; the step copy is the caller's.
    static int readSingleStepHeader(int version, QDataStream &in, BaseCfg **step, int *dataUnit);
    // The record at index (from 0; negative or beyond the last: the last)
    // in the file's own unit. 0, 201, 202, 203, 205 (the header or that
    // record damaged), 206, 207 (a header without steps) or 209.
    static int readSpectrumScan(const QString &path, BaseCfg **step, SpectrumScan &scan,
                                int *recordCount, int *dataUnit, int index);
    static int readPvstScans(const QString &path, BaseCfg **step, QList<PvstSeries *> &series,
                             int *recordCount, int *dataUnit, int index);

private:
    int refuse(int code, const QString &problem);
    int readHeaderFrom(QIODevice &device, RunFileHeader &header, int preferenceUnit);
    qint32 int32At(qint64 offset) const;
    qint64 memoryAvailable() const;
    // The records to read from `bytes` of data whose records are `size`
    // bytes long: as many as the index counts (version 14 on), else as
    // many as the bytes hold. 205 when the index counts more than that.
    int countRecords(const RunFileHeader &header, qint64 bytes, qint64 size, qint64 *records);
    QString fileName() const;

    std::unique_ptr<QFile> m_file; // null: the bytes are read
    QByteArray m_bytes;
    qint64 m_fileSize = 0;
    qint64 m_pos = 0;
    QString m_error;
    std::optional<qint64> m_memoryAvailable;
};

// Reads single records of a run file on disk: the header once, then one
// seek and one read per record, as every record has the size of the first.
// Files before version 14 have no index and are read whole once.
class RunRecordReader
{
public:
    RunRecordReader();
    ~RunRecordReader();

    // Reads the header; 0 or the result of RunDataFileReader::readHeader.
    int open(const QString &path, RunFileHeader &header, int preferenceUnit);
    // After open: where the records of the steps (built from header.cfgs)
    // lie, and how many whole ones the file holds. 0, 205, 206 or 211.
    int locateRecords(const RunFileHeader &header, const QList<BaseStepData *> &steps);
    qint64 recordCount() const { return m_recordCount; }
    qint64 recordSize() const { return m_recordSize; }
    qint64 recordOffset(qint64 record) const { return m_start + record * m_recordSize; }
    // For a file still being written (version 15 on): counts the whole
    // records it holds now.
    void recountGrowingFile();
    // Whether the records located hold a part of this step.
    bool locates(const BaseStepData *step) const;
    // Appends record r (from 0) to the steps located, converted by the
    // factors when convert is set. 0, 201, 205 or 206.
    int readRecord(qint64 record, double pp, double tp, bool convert);
    // The scan of a located spectrum step in record r, as the file holds
    // it. 0, 201, 205 or 206.
    int readScan(qint64 record, const BaseStepData *step, SpectrumScan &scan);

private:
    // The bytes of record r, checked; null with the result on failure.
    const char *fetch(qint64 record, int *result);

    struct Private;
    std::unique_ptr<Private> d;
    qint64 m_headerEnd = 0;
    qint64 m_start = 0;
    qint64 m_dataEnd = 0;
    qint64 m_recordSize = 0;
    qint64 m_recordCount = 0;
};

// Opens a run file and fills freshly built steps; the steps are made
// with the header's configurations. For tests, tools and the readers of
// background files.
struct OpenedRun
{
    ~OpenedRun();
    RunFileHeader header;
    QList<BaseStepData *> steps;
    int recordCount = 0;
    // What a failed open found wrong and where.
    QString problem;
};
int openRunFile(const QString &path, int dataUnit, OpenedRun &run);
int openRunBytes(const QByteArray &bytes, int dataUnit, OpenedRun &run);
// Whether the records of the run file at path fit into the memory this
// process can take, judged before any is read: 0, or DataFile_NoMemory with
// problem saying the file's size and what its records need. A file that
// cannot be read passes: opening it tells what is wrong. The format version
// of the data file last read stays.
int checkRunFileMemory(const QString &path, QString *problem);

// Background references of a one-step data file (its last record),
// converted into the unit of the step that uses them.
int readBackgroundScan(const QString &path, SpectrumScan &scan, int dataUnit);
int readBackgroundSeries(const QString &path, QList<PvstSeries *> &series, int dataUnit);
