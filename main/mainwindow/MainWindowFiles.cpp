// What the main window adds to the data files: the parent of their boxes,
// the folder of the text exports and the save question before a run.
#include "MainWindow.h"

#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/ViewFileManager.h"

#include <QPointer>

void MainWindow::connectFileManager()
{
    m_scanDataManager->setFileManager(m_fileManager);
    FileHooks::setWindow(this);
    // The functions outlive a window closed in tests: they ask it only while it exists.
    const QPointer<MainWindow> window(this);
    ViewFileManager::setLocationFunctions(
        [window] { return window ? window->lastDataFileLocation() : QStringLiteral("."); },
        [window](const QString &path) {
            if (window)
                window->setLastDataFileLocation(path);
        });
    connect(m_configurationManager, &ConfigurationManager::fileSaveRequested, this,
            &MainWindow::saveFileOnRequest);
}

void MainWindow::saveFileOnRequest(bool &continued)
{
    // Without scans there is nothing to save.
    if (!m_scanDataManager || !m_scanDataManager->hasData()) {
        continued = true;
        return;
    }
    continued = m_fileManager->saveUnsavedData(this);
}
