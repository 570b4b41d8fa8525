/*
 * Stores a step's scans as entries whose values lie in doubles, in floats or in a record of a
 * file, with a factor that turns what is kept into the step's unit. A scan is appended first and
 * then marked by setLastStored, which works on the newest entry only. As later scans arrive,
 * keepRecentOnly reduces the entries that leave the recent window. Reads take the newest scan from
 * m_last and older ones through a cache of one scan, both of which const methods may fill.
 */
#include "SpectrumHistory.h"

#include "RunScanFile.h"

static QList<float> toSingles(const QList<double> &values)
{
    QList<float> singles(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        singles[i] = float(values.at(i));
    return singles;
}

void SpectrumHistory::append(const SpectrumScan &scan)
{
    Entry entry;
    entry.time = scan.time;
    entry.doubles = scan.values;
    m_entries.append(entry);
    // The list is shared with the entry until one side is written to, so setLastStored can bring
    // the entry into the file's form while m_last stays as measured.
    m_last = scan;
    m_lastFromEntry = false;
    keepRecentOnly();
}

void SpectrumHistory::appendOlder(qint64 time, const QList<float> &values)
{
    Entry entry;
    entry.time = time;
    entry.singles = values;
    m_entries.append(entry);
    // Only marks m_last as out of date. The conversion to doubles waits for last(), so a long row
    // of older scans does not pay for it at each one.
    m_lastFromEntry = true;
    keepRecentOnly();
}

// The pointer leads to m_last, which the next append, scale or clear changes; copy the scan to
// keep it.
const SpectrumScan *SpectrumHistory::last() const
{
    if (m_entries.isEmpty())
        return nullptr;
    if (m_lastFromEntry) {
        const Entry &entry = m_entries.last();
        m_last.time = entry.time;
        m_last.values.resize(entry.singles.size());
        for (qsizetype i = 0; i < entry.singles.size(); ++i)
            m_last.values[i] = double(entry.singles.at(i)) * entry.factor;
        m_lastFromEntry = false;
    }
    return &m_last;
}

std::optional<SpectrumScan> SpectrumHistory::at(int index) const
{
    if (index < 0 || index >= size())
        return std::nullopt;
    if (index == size() - 1)
        return *last();
    if (index == m_cachedIndex)
        return m_cached;
    const Entry &entry = m_entries.at(index);
    SpectrumScan scan;
    scan.time = entry.time;
    if (!entry.singles.isEmpty()) {
        scan.values.resize(entry.singles.size());
        for (qsizetype i = 0; i < entry.singles.size(); ++i)
            scan.values[i] = double(entry.singles.at(i));
    } else if (entry.doubles.isEmpty() && entry.file) {
        // A failed read returns before the cache is filled, so the next request for this index
        // tries the file again.
        if (!entry.file->readScan(entry.record, m_step, scan)) {
            scan.time = entry.time;
            scan.values.clear();
            return scan;
        }
    } else {
        scan.values = entry.doubles;
    }
    if (entry.factor != 1.0)
        scan.scale(entry.factor);
    m_cachedIndex = index;
    m_cached = scan;
    return scan;
}

void SpectrumHistory::integerMassValues(int index, const WholeMassRule &rule,
                                        QList<double> &out) const
{
    if (index < 0 || index >= size())
        return;
    if (index == size() - 1) {
        rule.append(last()->values, 1.0, out);
        return;
    }
    if (index == m_cachedIndex) {
        // The cached scan already has its entry's factor applied, hence 1.0 here.
        rule.append(m_cached.values, 1.0, out);
        return;
    }
    const Entry &entry = m_entries.at(index);
    if (!entry.singles.isEmpty())
        rule.append(entry.singles, entry.factor, out);
    else if (!entry.doubles.isEmpty() || !entry.file)
        rule.append(entry.doubles, entry.factor, out);
    else if (const std::optional<SpectrumScan> scan = at(index))
        rule.append(scan->values, 1.0, out);
}

void SpectrumHistory::scale(double factor)
{
    // The values themselves are not touched, since those in a file cannot follow; a change of unit
    // only moves the factor.
    for (Entry &entry : m_entries)
        entry.factor *= factor;
    // While the flag is set, m_last is still to be made, and last() will apply the entry's new
    // factor then.
    if (!m_lastFromEntry)
        m_last.scale(factor);
    m_cachedIndex = -1;
}

void SpectrumHistory::clear()
{
    m_entries.clear();
    m_last.reset();
    m_lastFromEntry = false;
    m_step = nullptr;
    m_recentFrom = 0;
    m_cachedIndex = -1;
    m_cached.reset();
}

void SpectrumHistory::setLastStored(const std::shared_ptr<RunScanFile> &file, qint64 record,
                                    const BaseStepData *step, double fileFactor)
{
    if (m_entries.isEmpty() || !file || !file->holds(step))
        return;
    m_step = step;
    Entry &entry = m_entries.last();
    entry.file = file;
    entry.record = record;
    // The entry keeps the values as the file holds them, and its factor
    // brings them back to the step's unit, whether they are read from
    // memory or from the file later (the unit may have changed since the
    // scan was stored, and the file keeps its own).
    if (const double toFile = entry.factor * fileFactor; toFile != 1.0) {
        for (double &v : entry.doubles)
            v *= toFile;
        for (float &v : entry.singles)
            v = float(v * toFile);
        // With an entry factor of 2 and a fileFactor of 3, a kept 5 means 10 in the step's unit.
        // It becomes 30 above, and the factor 1/3 turns that back into 10.
        entry.factor = 1.0 / fileFactor;
    }
    // What is shown of it from now on is what the file holds.
    if (!entry.doubles.isEmpty() && file->singlePrecision()) {
        entry.singles = toSingles(entry.doubles);
        entry.doubles = QList<double>();
    }
    if (m_cachedIndex == size() - 1)
        m_cachedIndex = -1;
}

void SpectrumHistory::keepRecentOnly()
{
    // Goes on where the last call stopped, so an entry is reduced once. With 32 entries end is 0
    // and nothing happens; with 33 it is 1 and entry 0 is reduced.
    for (const int end = size() - recentInMemory; m_recentFrom < end; ++m_recentFrom) {
        Entry &entry = m_entries[m_recentFrom];
        if (entry.file) {
            // A new list frees the memory, while clear() would keep the capacity of an unshared
            // one.
            entry.doubles = QList<double>();
            entry.singles = QList<float>();
        } else if (!entry.doubles.isEmpty()) {
            entry.singles = toSingles(entry.doubles);
            entry.doubles = QList<double>();
        }
    }
}

bool SpectrumHistory::holdsInMemory(int index) const
{
    if (index < 0 || index >= size())
        return false;
    if (index == size() - 1)
        return true;
    const Entry &entry = m_entries.at(index);
    return !entry.doubles.isEmpty() || !entry.singles.isEmpty() || !entry.file;
}

std::optional<SpectrumScan> SpectrumHistory::writtenScan(int index, double fileFactor) const
{
    if (index < 0 || index >= size())
        return std::nullopt;
    // Read from the entry and not from m_last, so the newest scan too comes out as it was kept for
    // the file.
    const Entry &entry = m_entries.at(index);
    // A stored scan keeps its values as the file holds them (its factor only
    // brings them back to the step's unit); a scan no file took keeps them in
    // the step's unit.
    const double toFile = entry.file ? 1.0 : entry.factor * fileFactor;
    SpectrumScan scan;
    scan.time = entry.time;
    if (!entry.singles.isEmpty()) {
        scan.values.resize(entry.singles.size());
        for (qsizetype i = 0; i < entry.singles.size(); ++i)
            scan.values[i] = double(entry.singles.at(i)) * toFile;
    } else if (!entry.doubles.isEmpty()) {
        scan.values = entry.doubles;
        if (toFile != 1.0)
            scan.scale(toFile);
    } else {
        return std::nullopt;
    }
    return scan;
}
