/*
 * Reads single scans of a run back from its data file: open() reads the header and locates the
 * steps' records, and until both have succeeded holds() and readScan() answer false.
 */
#include "RunScanFile.h"

#include "SpectrumScan.h"

#include <QDebug>

bool RunScanFile::open(const QString &path, const QList<BaseStepData *> &steps)
{
    m_path = path;
    m_open = m_reader.open(path, m_header, 0) == DataFile_Ok
        && m_reader.locateRecords(m_header, steps) == DataFile_Ok;
    if (!m_open)
        qWarning().noquote() << "Failed to open" << path << "to read its scans back";
    return m_open;
}

bool RunScanFile::holds(const BaseStepData *step) const
{
    return m_open && m_reader.locates(step);
}

bool RunScanFile::readScan(qint64 record, const BaseStepData *step, SpectrumScan &scan)
{
    if (!m_open)
        return false;
    // The file may have grown since it was opened, so its records are counted again when the
    // wanted one lies past the known end.
    if (record >= m_reader.recordCount())
        m_reader.recountGrowingFile();
    const int result = m_reader.readScan(record, step, scan);
    if (result != DataFile_Ok) {
        qWarning().noquote() << "Failed to read scan" << record + 1 << "back from" << m_path
                             << "(code" << result << ")";
        return false;
    }
    return true;
}
