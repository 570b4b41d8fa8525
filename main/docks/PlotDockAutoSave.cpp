// Text auto-save: at the end of each step the dock writes its plots' data
// as text beside the run's data file, each plot kind by its own preference.

#include "PlotDock.h"

#include "DockHost.h"

#include "foundation/Preferences.h"
#include "scan/RunFileSource.h"
#include "scan/ScanDataManager.h"
#include "scan/StepData.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanplots/HistogramPlot.h"
#include "scanplots/PvstPlot.h"
#include "scanplots/ScanPlotTables.h"
#include "scanviews/RgaPlotToolBar.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSplitter>

namespace {

// Names of dynamic properties set on the dock itself. This one turns true once a time plot's text
// file has been started, so later steps only append to it.
const char *const HeaderWrittenProperty = "AutoSaveHeaderWritten";
// Set at the first failed write: the run's text is no longer written.
const char *const FailedProperty = "AutoSaveFailed";

// Maps a plot's type id to the preference for that kind. An id without a case gives false, so a
// plot of an unlisted kind is not written.
bool kindEnabled(const Pref::DataAutoSave &prefs, int typeId)
{
    switch (typeId) {
    case AnalogPlot::Rtti:
        return prefs.analogTextEnabled;
    case HistogramPlot::Rtti:
        return prefs.histogramTextEnabled;
    case PvstPlot::Rtti:
        return prefs.pvstTextEnabled;
    case LeaktestPlot::Rtti:
        return prefs.leakTestTextEnabled;
    case DerivedPvstPlot::Rtti:
        return prefs.derivedPvstTextEnabled;
    default:
        return false;
    }
}

} // namespace

// Setting a dynamic property to an invalid QVariant removes it, so both flags read as false again.
// The next autoSave() then starts a new header and tries to write even if an earlier write had
// failed.
void PlotDock::resetAutoSave()
{
    setProperty(HeaderWrittenProperty, QVariant());
    setProperty(FailedProperty, QVariant());
}

// The derived plot and the tool bar are brought up to date before the preference check, so this
// happens at each call even when nothing is saved. The two splitter plots are then written in
// turn, and the first failure ends the call.
void PlotDock::autoSave()
{
    // The derived plot takes the step's last values before it is written.
    if (auto *derived = qobject_cast<DerivedPvstPlot *>(vSplitter->widget(1)))
        derived->updateData();
    toolBar->refreshNavigation();

    if (!preferences || !preferences->rgaData.autoSave.enabled || property(FailedProperty).toBool())
        return;
    DockHost *host = DockHost::instance();
    QString base = host ? host->openDataFileName() : QString();
    // Matches the extension at the end of the name only: "run7.rgadata" becomes "run7", which then
    // serves as the folder name or the file name stem.
    static const QRegularExpression extension(QStringLiteral("\\.%1$").arg(QStringLiteral("rgadata")));
    base.remove(extension);
    // The temporary file of runs without auto-save gets no text.
    if (QFileInfo(base).fileName().startsWith(RunFileSource::temporaryMark()))
        base.clear();
    // The base is empty here when there is no host, no open data file or only a temporary one.
    if (base.isEmpty() || !stepData)
        return;

    const Pref::DataAutoSave &prefs = preferences->rgaData.autoSave;
    // Without a data manager the run counts as having a single step, which selects the short file
    // names below.
    const int steps = scanDataManager ? scanDataManager->stepCount() : 1;
    const int stepNumber = stepData->stepIndex() + 1;
    for (int i = 0; i < 2; ++i) {
        auto *plot = qobject_cast<VoidPlot *>(vSplitter->widget(i));
        if (!plot || !kindEnabled(prefs, plot->rtti()))
            continue;
        const int typeId = plot->rtti();
        if (typeId == AnalogPlot::Rtti || typeId == HistogramPlot::Rtti) {
            // For spectrum plots the base names a folder, made here if it is not there yet; time
            // plots use it as the start of a file name.
            QDir().mkpath(base);
            bool written = true;
            QString error;
            QString file;
            if (auto *analog = qobject_cast<AnalogPlot *>(plot))
                written = analog->saveScanToFolder(base, steps > 1, &error, &file);
            else if (auto *histogram = qobject_cast<HistogramPlot *>(plot))
                written = histogram->saveScanToFolder(base, steps > 1, &error, &file);
            if (!written)
                return stopAutoSave(file, error);
            continue;
        }
        QString fileName;
        // With base "run7", plot name "P" and the second of three steps this gives "run7-P-2.txt".
        // In a run of one step the derived plot gets "run7-P.txt" and another time plot
        // "run7.txt", so the two don't share a file.
        if (steps != 1)
            fileName = QStringLiteral("%1-%2-%3.txt").arg(base, plot->plotName()).arg(stepNumber);
        else if (typeId == DerivedPvstPlot::Rtti)
            fileName = QStringLiteral("%1-%2.txt").arg(base, plot->plotName());
        else
            fileName = QStringLiteral("%1.txt").arg(base);
        auto *timePlot = qobject_cast<AbstractPvsTPlot *>(plot);
        if (!timePlot)
            continue;
        bool written = true;
        QString error;
        if (!property(HeaderWrittenProperty).toBool()) {
            written = timePlot->autoSaveStart(fileName, &error);
            setProperty(HeaderWrittenProperty, true);
        }
        // The append is tried only if the start, where one was due, went well. The error text
        // therefore belongs to the call that failed first.
        if (!written || !timePlot->autoSaveAppend(fileName, &error))
            return stopAutoSave(fileName, error);
    }
}

// Sets the flag before reporting, so an autoSave() call that came in during the report would
// already return early. The flag stays until resetAutoSave().
void PlotDock::stopAutoSave(const QString &path, const QString &reason)
{
    setProperty(FailedProperty, true);
    ScanPlotFiles::reportFailedAutoSave(this, path, reason);
}
