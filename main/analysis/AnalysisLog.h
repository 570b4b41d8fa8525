#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class RgaParams;
class SpectrumStepData;
struct MassData;

// The comma-separated composition log: the instrument and step header, the
// sensitivity factors in use, the column header and one row per analysed
// scan, every table cell right-aligned in 25 characters.
namespace AnalysisLog {

constexpr int CellWidth = 25;

QString cell(const QString &text);
// The gases by ascending molecular weight, the order of every table.
QList<const MassData *> byWeight(const QList<MassData> &gases);

// Empty without a parameter set or a mass-range step.
QStringList headerLines(const SpectrumStepData *step, const RgaParams *params);
QStringList sensitivityTable(const QList<MassData> &gases);
QStringList columnHeader(const QList<MassData> &gases);
QString row(const SpectrumStepData *step, int index, const QList<MassData> &gases);

// A plain file-name component: no separators, no "..", no control characters.
bool isPlainPrefix(const QString &prefix);
// The next log file in dir (the working folder when empty), the prefix and
// a millisecond stamp; empty when the prefix is not plain.
QString newFilePath(const QString &dir, const QString &prefix);

// Each line followed by "\n": a new file replaces the old one only when
// written whole, an append adds to it. False, with the system's reason in
// error, when the file cannot be written; the caller tells it.
bool writeLines(const QString &path, const QStringList &lines, bool append,
                QString *error = nullptr);

} // namespace AnalysisLog
