// What the run editor in the "Scan Settings" tab asks of the window.
#include "MainWindow.h"
#include "MainWindowForm.h"

#include "cfgeditors/EditorHooks.h"
#include "foundation/Preferences.h"
#include "gaslibrary/GasLibViewSupport.h"
#include "gaslibrary/GasLibrary.h"
#include "scan/DeviceProxy.h"
#include "foundation/SuiteFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

// Each hook has an answer for a window that is gone: an empty string or map, the default library
// path, a series of -1, or no action.
void MainWindow::makeEditorConnections()
{
    // The functions outlive a window closed in tests: they ask it only while it exists.
    const QPointer<MainWindow> window(this);
    EditorHooks::setLastDataFileLocation(
        [window] { return window ? window->lastDataFileLocation() : QString(); });
    GasLibViews::setLocationRecorder([window](const QString &filePath) {
        if (window)
            window->setLastDataFileLocation(filePath);
    });
    EditorHooks::setGasLibraryPath([window] {
        return window ? window->gasLibFilePath() : GasLibrary::defaultFilePath();
    });
    EditorHooks::setCommonGases(
        [window] { return window ? window->commonGases() : QMap<double, QString>(); });
    EditorHooks::setLeakRateTuning([window] {
        if (window)
            window->triggerLeakRateTuning();
    });
    // A window without a device proxy gives -1 as well.
    EditorHooks::setRgaSeries([window] {
        return window && window->deviceProxy() ? window->deviceProxy()->rgaSeries() : -1;
    });
}

QString MainWindow::gasLibFilePath() const
{
    const QString path = m_preferences ? m_preferences->rgaData.gasLibFile : QString();
    // The path is made absolute here, so a later change of the working directory does not alter
    // which file it names.
    return QFileInfo(SuiteFiles::dataFile(path)).absoluteFilePath();
}

void MainWindow::triggerLeakRateTuning()
{
    // Going through the menu action keeps one route to tuneLeakRate(), the one wired in
    // makeCommandConnections().
    m_ui->actionLeakRateTuning->trigger();
}
