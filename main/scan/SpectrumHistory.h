#pragma once

#include "SpectrumScan.h"

#include <QList>

#include <memory>
#include <optional>

class BaseStepData;
class RunScanFile;

// The stored scans of one spectrum step, one per ended step, bounded in
// memory over long runs. The last scan stays as measured. A scan written to
// the run's data file is kept at the file's precision while it is among the
// recent ones and read back from the file beyond them; older scans that no
// file holds (a run without a file, cycles auto-save skips) stay in memory
// in single precision (the run's writer holds the records its file could
// not take as measured). A copy shares the stored values: a cheap snapshot.
class SpectrumHistory
{
public:
    // How many of the latest scans keep their values in memory.
    static constexpr int recentInMemory = 32;

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void append(const SpectrumScan &scan);
    // Room for n more scans.
    void reserve(qint64 n) { m_entries.reserve(m_entries.size() + n); }
    // Appends a scan that will be beyond the recent ones (a file read whole
    // has more to come) as they keep it: its values in single precision.
    void appendOlder(qint64 time, const QList<float> &values);
    // Null when empty.
    const SpectrumScan *last() const;
    // The scan at index in the step's unit; none when out of range. A scan
    // whose file can no longer be read keeps its time and has no values.
    std::optional<SpectrumScan> at(int index) const;
    // Appends the whole-mass values of the scan at index by rule, from the
    // values as kept (no copy in doubles); nothing when out of range or
    // when its file can no longer be read.
    void integerMassValues(int index, const WholeMassRule &rule, QList<double> &out) const;
    // Multiplies every stored value (a change of unit).
    void scale(double factor);
    void clear();
    // The last scan was written as the step's part of record (from 0), its
    // values times fileFactor (the file keeps the unit of its header).
    void setLastStored(const std::shared_ptr<RunScanFile> &file, qint64 record,
                       const BaseStepData *step, double fileFactor = 1.0);
    // Whether the values of the scan at index are held in memory.
    bool holdsInMemory(int index) const;
    // The scan at index as its part of a record of the run's file was
    // written, from the values memory holds: a stored scan as the file keeps
    // it, any other in the step's unit times fileFactor (that of the file).
    // None when only the file holds its values.
    std::optional<SpectrumScan> writtenScan(int index, double fileFactor) const;

private:
    struct Entry
    {
        qint64 time = -1;
        double factor = 1.0; // times the values kept or stored
        QList<double> doubles;
        QList<float> singles;
        std::shared_ptr<RunScanFile> file;
        qint64 record = -1;
    };
    void keepRecentOnly();

    QList<Entry> m_entries;
    // The last scan in doubles; made from its entry when it was appended
    // as an older one.
    mutable SpectrumScan m_last;
    mutable bool m_lastFromEntry = false;
    const BaseStepData *m_step = nullptr; // its part of the file's records
    int m_recentFrom = 0; // entries below keep only what they cannot read back
    mutable int m_cachedIndex = -1;
    mutable SpectrumScan m_cached;
};
