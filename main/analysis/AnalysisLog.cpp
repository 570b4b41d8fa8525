/*
 * Builds the text of a composition log and puts it on disk. The header, the sensitivity table, the
 * column header and the rows are returned as finished lines without touching a file, and
 * writeLines then replaces or extends the file at a path, which newFilePath can supply. The tables
 * take their gases through byWeight, so a column holds the same gas in the header and in the rows
 * as long as the caller passes the same list. Nothing but a compiled pattern is kept between
 * calls.
 */
#include "AnalysisLog.h"

#include "foundation/EnumTexts.h"
#include "foundation/WholeFile.h"
#include "gaslibrary/MassData.h"
#include "instrument/RgaParams.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace AnalysisLog {

namespace {

QString joinCells(const QStringList &cells)
{
    // Cells bring their own comma, so the last cell of a line leaves one over; the pattern is
    // anchored at the end and takes it with any blanks behind it.
    static const QRegularExpression trailingComma(QStringLiteral(",\\s*$"));
    QString line;
    for (const QString &text : cells)
        line += cell(text);
    return line.remove(trailingComma);
}

} // namespace

QString cell(const QString &text)
{
    // Padding never shortens: "H2O," gets 21 blanks in front, while a text longer than 25
    // characters keeps its length and pushes the rest of the line to the right.
    return text.rightJustified(CellWidth, QLatin1Char(' '));
}

QList<const MassData *> byWeight(const QList<MassData> &gases)
{
    QList<const MassData *> sorted;
    // The pointers lead into the caller's list and hold only while that list lives unchanged.
    for (const MassData &gas : gases)
        sorted.append(&gas);
    // The stable sort keeps gases of equal weight in list order, so their columns cannot change
    // places between the header and a row.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MassData *a, const MassData *b) { return a->mw < b->mw; });
    return sorted;
}

QStringList headerLines(const SpectrumStepData *step, const RgaParams *params)
{
    QStringList lines;
    const MassRangeCfg *range = step ? step->massRangeCfg() : nullptr;
    // The step must also be in data mode 1 or 2; otherwise the caller gets no lines at all rather
    // than a partial header.
    if (!params || !range || (step->dataMode() != 1 && step->dataMode() != 2))
        return lines;
    // The last point is counted too: 1 to 50 AMU at 10 points per AMU gives 49 * 10 + 1 = 491.
    const int points = (range->stopMass() - range->startMass()) * range->pointsPerAmu() + 1;
    lines << textFileHeader();
    // The empty strings become blank lines. The step index counts from zero, so index 0 is written
    // as step 1.
    lines << QStringLiteral("RGA ID, %1").arg(params->id()) << QString()
          << QStringLiteral("SCAN ANALYSIS") << QString()
          << QStringLiteral("Step Number, %1").arg(step->stepIndex() + 1)
          << QStringLiteral("Scan Mode, %1").arg(step->modeName())
          << QStringLiteral("Number of Data Points, %1").arg(points)
          << QStringLiteral("Units, %1").arg(step->dataUnitName())
          << QStringLiteral("Start Mass, %1, AMU").arg(range->startMass())
          << QStringLiteral("Stop Mass, %1, AMU").arg(range->stopMass())
          << QStringLiteral("Points Per AMU, %1").arg(range->pointsPerAmu())
          << QStringLiteral("Scan Rate, %1, AMU/s").arg(QString::number(range->scanRate(), 'f', 2))
          << QStringLiteral("Detector, %1").arg(range->detectorName())
          << QStringLiteral("Focus Voltage, %1, V").arg(params->focusVoltage())
          << QStringLiteral("Ion Energy, %1, eV").arg(params->ionEnergy())
          << QStringLiteral("Electron Energy, %1, eV").arg(params->electronEnergy())
          << QStringLiteral("CEM Voltage, %1, V").arg(params->cemVoltage())
          << QStringLiteral("CEM Gain, %1")
                 .arg(QString::number(params->cemStoredGain(), 'g', QLocale::FloatingPointShortest))
          << QStringLiteral("Partial Pressure Sensitivity Factor, %1")
                 .arg(QString::number(params->ppSensitivity(), 'g', 4))
          << QStringLiteral("Filament Current, %1, mA")
                 .arg(QString::number(params->emissionCurrent(), 'f', 2))
          << QString();
    return lines;
}

QStringList sensitivityTable(const QList<MassData> &gases)
{
    // The comma is padded together with its text, so the separators line up below each other.
    QStringList lines {QString(), cell(QStringLiteral("Chemical Name,")) + cell(QStringLiteral("Sensitivity Factor"))};
    for (const MassData *gas : byWeight(gases))
        lines << cell(gas->name + QLatin1Char(',')) + cell(QString::number(gas->senFactor, 'f', 3));
    return lines;
}

QStringList columnHeader(const QList<MassData> &gases)
{
    QStringList cells {QStringLiteral("Scan#,"), QStringLiteral("Time(s),")};
    for (const MassData *gas : byWeight(gases))
        cells << gas->name + QStringLiteral("(%),");
    return {QString(), joinCells(cells)};
}

QString row(const SpectrumStepData *step, int index, const QList<MassData> &gases)
{
    // A scan without a recorded time is written with 0 instead of being dropped.
    double time = 0.0;
    const QList<double> *times = step ? step->times() : nullptr;
    if (times && index >= 0 && index < times->size())
        time = step->timeAt(index);
    // Index 0 becomes scan 1, and a time of 12.6 s is rounded to 13.
    QStringList cells {QString::number(index + 1) + QLatin1Char(','),
                       QString::number(time, 'f', 0) + QLatin1Char(',')};
    // The index selects only the number and the time. The percentages are those the gases hold
    // now, so a row must be made before the next fit overwrites them.
    for (const MassData *gas : byWeight(gases))
        cells << QString::number(gas->percentage, 'f', 5) + QLatin1Char(',');
    return joinCells(cells);
}

bool isPlainPrefix(const QString &prefix)
{
    // Two dots in a row are refused anywhere, so "a..b" fails like "..", while an empty prefix
    // passes.
    if (prefix == QLatin1String(".") || prefix.contains(QLatin1String("..")))
        return false;
    return std::none_of(prefix.cbegin(), prefix.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c.category() == QChar::Other_Control;
    });
}

QString newFilePath(const QString &dir, const QString &prefix)
{
    if (!isPlainPrefix(prefix)) {
        qWarning().noquote() << "Composition log prefix refused:" << prefix;
        return QString();
    }
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    // Two paths made one after the other differ in their milliseconds.
    QThread::msleep(1);
    QString name = prefix;
    // An empty prefix gives the bare stamp without a leading dash.
    if (!name.isEmpty())
        name += QLatin1Char('-');
    name += QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    const QString path = folder.filePath(name + QStringLiteral(".txt"));
    // Both sides are made absolute before they are compared, so a relative folder works as well.
    if (QFileInfo(path).absoluteDir() != QDir(folder.absolutePath())) {
        qWarning().noquote() << "Composition log outside its folder refused:" << path;
        return QString();
    }
    return path;
}

bool writeLines(const QString &path, const QStringList &lines, bool append, QString *error)
{
    // The text is complete before the file is touched, so one save or append carries all the
    // lines.
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    QString reason;
    bool written = false;
    // newFilePath answers a refused prefix with an empty path, which can be passed on here and
    // comes back as an error.
    if (path.isEmpty()) {
        reason = QStringLiteral("no file name");
    } else if (!append) {
        // A log begun anew replaces an old file only once it is complete.
        written = WholeFile::save(path, bytes, &reason);
    } else {
        // A row that does not fit is not left half written.
        written = WholeFile::append(path, bytes, &reason);
    }
    // On success the caller's error text is left as it was.
    if (!written && error)
        *error = reason;
    return written;
}

} // namespace AnalysisLog
