// The analysis dock's log file: where it goes, when a new one starts, and
// the controls of the "Log Save" group.

#include "AnalysisDock.h"

#include "AnalysisLog.h"
#include "AnalysisManager.h"

#include "foundation/Prompts.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/ScanPlotHost.h"
#include "scanplots/ScanPlotTables.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QLineEdit>

namespace {

// Null both without a plot host and when the host has no instrument parameters; startLogFile hands
// the result on to the log header as it is.
const RgaParams *connectedRgaParams()
{
    const ScanPlotHost *host = ScanPlotHost::instance();
    return host ? host->rgaParams() : nullptr;
}

// Falls back to the current directory when there is no plot host, so the file dialogs have a start
// folder even then.
QString lastDataFolder()
{
    const ScanPlotHost *host = ScanPlotHost::instance();
    return host ? host->lastDataFileLocation() : QStringLiteral(".");
}

} // namespace

QString AnalysisDock::newLogFilePath() const
{
    return AnalysisLog::newFilePath(m_logDirEdit->text(), m_logPrefixEdit->text());
}

// Writes the file from its start: header lines, the sensitivity table, the column header and,
// unless headerOnly is set, one row for m_currentScan. The false given to writeLines sets this
// apart from appendLogBlock and appendLogRow, which pass true to add to a file already begun.
void AnalysisDock::startLogFile(const QString &path, bool headerOnly)
{
    const QList<MassData> &gases = m_analysis->gases();
    QStringList lines = AnalysisLog::headerLines(m_stepData, connectedRgaParams());
    lines << AnalysisLog::sensitivityTable(gases) << AnalysisLog::columnHeader(gases);
    if (!headerOnly)
        lines << AnalysisLog::row(m_stepData, m_currentScan, gases);
    QString error;
    if (!AnalysisLog::writeLines(path, lines, false, &error))
        reportFailedLog(path, error);
}

// Repeats the sensitivity table and the column header in the running log, so the rows that follow
// stand under the gases and factors they were fitted with. Does nothing while no automatic log is
// open.
void AnalysisDock::appendLogBlock()
{
    if (m_logFilePath.isEmpty())
        return;
    const QList<MassData> &gases = m_analysis->gases();
    QString error;
    if (!AnalysisLog::writeLines(
            m_logFilePath, AnalysisLog::sensitivityTable(gases) + AnalysisLog::columnHeader(gases),
            true, &error))
        reportFailedLog(m_logFilePath, error);
}

// The row takes its gas values from the current fit, so the scan at index must have been fitted
// just before the call.
void AnalysisDock::appendLogRow(const QString &path, int index)
{
    QString error;
    if (!AnalysisLog::writeLines(path, {AnalysisLog::row(m_stepData, index, m_analysis->gases())},
                                 true, &error))
        reportFailedLog(path, error);
}

void AnalysisDock::reportFailedLog(const QString &path, const QString &reason)
{
    // The path tells the two kinds of log apart. Callers that begin an automatic log therefore set
    // m_logFilePath before they call startLogFile.
    if (path != m_logFilePath) {
        const QString message
            = tr("Failed to write %1: %2").arg(QDir::toNativeSeparators(path), reason);
        qCritical().noquote() << message;
        Prompts::critical(this, tr("Error"), message);
        return;
    }
    // Told once: the automatic log stops, and its box shows it stopped.
    ScanPlotFiles::reportFailedAutoSave(this, path, reason);
    // Comes after the report because path can be a reference to m_logFilePath itself, which
    // onLogAutoSaveCheckBoxToggled clears when the box goes off.
    m_logAutoSaveBox->setChecked(false);
}

void AnalysisDock::onSaveLocationButtonClicked()
{
    const QString start = m_logDirEdit->text().isEmpty() ? lastDataFolder() : m_logDirEdit->text();
    const QString dir = Prompts::getExistingDirectory(this, tr("Select Folder"), start);
    if (dir.isEmpty())
        return;
    m_logDirEdit->setText(dir);
    m_viewCfg->setLogDir(dir);
}

void AnalysisDock::onLogLocationEdited()
{
    m_viewCfg->setLogDir(m_logDirEdit->text());
}

void AnalysisDock::onLogFilePrefixEdited()
{
    const QString prefix = m_logPrefixEdit->text();
    if (!AnalysisLog::isPlainPrefix(prefix)) {
        // One file-name component only: the log stays inside its folder.
        qWarning().noquote() << "Composition log prefix refused:" << prefix;
        // A refused prefix is replaced in the edit by the last one the view accepted, or by
        // "Analysis" when none is stored; the view itself is left unchanged.
        const QString kept = m_viewCfg->logFilePrefix();
        m_logPrefixEdit->setText(kept.isEmpty() ? QStringLiteral("Analysis") : kept);
        return;
    }
    m_viewCfg->setLogFilePrefix(prefix);
}

void AnalysisDock::onLogAutoSaveCheckBoxToggled(bool on)
{
    // Noted first: a log that cannot begin unchecks the box again from
    // within, and that is what the view keeps.
    m_viewCfg->setLogAutoSave(on);
    // Only a run in progress gets its log at once. Otherwise the path stays empty, and the next
    // run or import begins the file if the box is still checked.
    if (on && isRunning()) {
        m_logFilePath = newLogFilePath();
        startLogFile(m_logFilePath, true);
    } else {
        m_logFilePath.clear();
    }
}

void AnalysisDock::onSaveAsButtonClicked()
{
    const QString path = Prompts::getSaveFileName(this, tr("Save As"), lastDataFolder(),
                                                  tr("Text Files (*.txt)"), nullptr);
    if (path.isEmpty())
        return;
    // With no scan fitted yet (m_currentScan is -1) the file holds the header alone; otherwise it
    // also gets the row of the scan last imported or selected.
    startLogFile(path, m_currentScan < 0);
}
