#include "SpectrumPlotItems.h"

#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/EnumTexts.h"
#include "foundation/Prompts.h"
#include "instrument/RgaParams.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>

static QString tr(const char *text)
{
    return QCoreApplication::translate("SpectrumPlotItems", text);
}

SpectrumPlotItems::SpectrumPlotItems(SpectrumStepData *stepData)
    : stepData(stepData)
{
}

SpectrumPlotItems::~SpectrumPlotItems() = default;

void SpectrumPlotItems::textDataHeader(QStringList &lines)
{
    const MassRangeCfg *cfg = stepData ? stepData->massRangeCfg() : nullptr;
    if (!cfg)
        return;
    ScanPlotHost *host = ScanPlotHost::instance();
    const RgaParams *params = host ? host->rgaParams() : nullptr;
    lines << textFileHeader();
    lines << tr("RGA ID, %1").arg(params ? params->id() : tr("N/A"));
    lines << QString() << QString();
    lines << tr("Step Number, %1").arg(stepData->stepIndex() + 1);
    lines << tr("Scan Mode, %1").arg(stepData->modeName());
    lines << tr("Number of Data Points, %1").arg(stepData->pointsPerScan());
    lines << tr("Units, %1").arg(stepData->dataUnitName());
    lines << tr("Start Mass, %1, AMU").arg(cfg->startMass());
    lines << tr("Stop Mass, %1, AMU").arg(cfg->stopMass());
    lines << tr("Points Per AMU, %1").arg(cfg->pointsPerAmu());
    lines << tr("Scan Rate, %1, AMU/s").arg(QString::number(cfg->scanRate(), 'f', 2));
    lines << tr("Detector, %1").arg(cfg->detectorName());
    if (params)
        params->settingsReport(lines);
    lines << QString() << QString();
}

bool SpectrumPlotItems::exportScanData(const QString &title, const QString &columnHeading,
                                       const QString &fileTag)
{
    if (!stepData || stepData->history().isEmpty()) {
        errorText = ScanPlotText::notEnoughData();
        return false;
    }
    ScanPlotHost *host = ScanPlotHost::instance();
    QWidget *parent = host ? host->dialogParent() : nullptr;
    const QString dir
        = Prompts::getExistingDirectory(parent, ScanPlotText::exportTextData(),
                                        host ? host->lastDataFileLocation() : QStringLiteral("."));
    if (dir.isEmpty() || !stepData)
        return true;

    // The event loop runs during a long export: work on copies, and stop
    // when the plot or the step data go.
    QPointer<QObject> owner = dynamic_cast<QObject *>(this);
    const bool guardOwner = !owner.isNull();
    QPointer<SpectrumStepData> step = stepData;
    // A snapshot: older scans are read back one at a time.
    const SpectrumHistory scans = stepData->history();
    const QList<double> masses = stepData->pointAxis();
    const QDateTime start = stepData->runStartTime();
    const QDateTime base = start.isValid() ? start.toLocalTime() : QDateTime::currentDateTime();

    QStringList common;
    textDataHeader(common);
    common << title << QString(title.size(), QLatin1Char('-'));

    const int n = int(scans.size());
    // Guarded: the dialog's parent may close while events run.
    QPointer<QProgressDialog> progress;
    if (n > 20) {
        progress = new QProgressDialog(tr("Exporting to files"), tr("Cancel"), 0, n, parent,
                                       Qt::CustomizeWindowHint);
        progress->setWindowModality(Qt::ApplicationModal);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    const bool withProgress = n > 20;
    const auto gone = [&] {
        return (guardOwner && owner.isNull()) || step.isNull() || (withProgress && !progress);
    };

    QSet<QString> written;
    QString firstFailure;
    int failed = 0;
    int attempted = 0;
    for (int i = 0; i < n; ++i) {
        if (withProgress) {
            if (progress)
                progress->setValue(i);
            if (gone() || progress->wasCanceled())
                break;
        }
        const SpectrumScan scan = *scans.at(i);
        if (!scan.values.isEmpty()) {
            const QDateTime t = base.addMSecs(scan.time);
            QStringList lines = common;
            lines << tr("Scan Timestamp, %1").arg(t.toString(ScanPlotText::rowTimeStampFormat));
            lines << QString() << columnHeading;
            const qsizetype rows = qMin(masses.size(), scan.values.size());
            for (qsizetype j = 0; j < rows; ++j)
                lines << spectrumTextRow(masses.at(j), scan.values.at(j));
            const QString stamp = t.toString(ScanPlotText::fileTimeStampFormat);
            QString path = QStringLiteral("%1/%2-%3.txt").arg(dir, fileTag, stamp);
            // Two scans in one millisecond must not overwrite each other.
            if (written.contains(path))
                path = QStringLiteral("%1/%2-%3-%4.txt").arg(dir, fileTag, stamp).arg(i);
            written.insert(path);
            ++attempted;
            QString error;
            if (!ScanPlotFiles::writeLines(path, lines, &error) && ++failed == 1)
                firstFailure = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error);
        }
        if (i > 0 && i % 3 == 0) {
            QCoreApplication::processEvents();
            if (gone())
                break;
        }
    }

    if (withProgress)
        delete progress.data();
    else
        QApplication::restoreOverrideCursor();
    if (guardOwner && owner.isNull())
        return true; // the plot and this object are gone
    if (failed > 0) {
        errorText = tr("%1 of %2 files could not be written. %3")
                        .arg(failed)
                        .arg(attempted)
                        .arg(firstFailure);
        return false;
    }
    return true;
}
