// What the main window adds to the data files: the parent of their boxes,
// the folder of the text exports and the save question before a run.
#include "MainWindow.h"

#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/ViewFileManager.h"

#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/SharedHelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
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

int MainWindow::loadDataFile(const QString &path)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int result = 200;
    if (QFileInfo(path).isFile()) {
        if (path.endsWith(QStringLiteral("rgadata"), Qt::CaseInsensitive))
            result = m_fileManager->openDataFile(path);
        else if (path.endsWith(QStringLiteral("rga"), Qt::CaseInsensitive))
            result = m_fileManager->openLegacyDocument(path);
        else if (path.endsWith(QStringLiteral("ana"), Qt::CaseInsensitive)
                 || path.endsWith(QStringLiteral("hst"), Qt::CaseInsensitive))
            result = m_fileManager->openLegacyScanFile(path);
        else
            result = 209;
    }
    QGuiApplication::restoreOverrideCursor();
    if (result == 2)
        return result;
    if (result == 0) {
        setWindowTitle(path + QStringLiteral(" - ") + applicationTitle());
        setLastDataFileLocation(path);
        QCoreApplication::processEvents();
        return result;
    }
    QString message = errorText(result, QStringLiteral("instrument"));
    if (!m_fileManager->lastError().isEmpty())
        message = m_fileManager->lastError();
    if (result == 206)
        Alert::warning(this, tr("No Data"), message);
    else
        FileHooks::critical(this, tr("Error"), message);
    return result;
}
