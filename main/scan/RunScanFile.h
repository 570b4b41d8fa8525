#pragma once

#include "RunDataFile.h"

#include <QString>

// The run's data file as the place older scans are read back from. It
// keeps a read handle of its own from the first record on, so the file
// still reads after it was renamed (Save As) or removed meanwhile.
class RunScanFile
{
public:
    // Opens the file being written with the steps it records; false when
    // it cannot be read back.
    bool open(const QString &path, const QList<BaseStepData *> &steps);
    // Whether the file's records hold the scans of this step.
    bool holds(const BaseStepData *step) const;
    bool singlePrecision() const { return m_header.singlePrecision; }
    // The scan of the step in record (from 0) as the file holds it; false,
    // with a warning, when it can no longer be read.
    bool readScan(qint64 record, const BaseStepData *step, SpectrumScan &scan);

private:
    RunFileHeader m_header;
    RunRecordReader m_reader;
    QString m_path;
    bool m_open = false;
};
