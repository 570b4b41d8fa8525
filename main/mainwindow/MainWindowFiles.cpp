// What the main window adds to the data files: the parent of their boxes,
// the folder of the text exports, the save questions and the save commands.
#include "MainWindow.h"

#include "docks/DockManager.h"
#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "DialogHooks.h"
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

namespace {

const QString kUntitledMarker = QStringLiteral("~rgaUntitled");

QString dataFileFilter()
{
    return MainWindow::tr("RGA Data Files (*.%1)").arg(QStringLiteral("rgadata"));
}

} // namespace

QString MainWindow::currentDataFileBaseName() const
{
    return QFileInfo(m_fileManager->currentDataFileName()).fileName();
}

bool MainWindow::hasUnsavedViewChanges() const
{
    // The user-defined signals dock joins here once it exists.
    return m_dockManager && m_dockManager->hasUnsavedChanges();
}

void MainWindow::saveFileOnRequest(bool &continued)
{
    // Without scans there is nothing to save.
    if (!m_scanDataManager || !m_scanDataManager->hasData())
        return;
    const QString name = currentDataFileBaseName();
    if (name.startsWith(kUntitledMarker)) {
        if (suppressedSessionPrompts.contains(1))
            return;
        bool dontAskAgain = false;
        switch (FileHooks::askUnsaved(this, &dontAskAgain)) {
        case FileHooks::UnsavedAnswer::SaveAs:
            saveFileAs();
            continued = false;
            break;
        case FileHooks::UnsavedAnswer::Cancel:
            continued = false;
            break;
        case FileHooks::UnsavedAnswer::Continue:
            if (dontAskAgain && !suppressedSessionPrompts.contains(1))
                suppressedSessionPrompts.append(1);
            break;
        }
        return;
    }
    if (hasUnsavedViewChanges())
        saveCurrentFile();
}

bool MainWindow::saveCurrentFile()
{
    const QString path = m_fileManager->currentDataFileName();
    const QString name = QFileInfo(path).fileName();
    // Temporary files and the earlier software's text files are not rewritten.
    if (name.isEmpty() || name.startsWith(kUntitledMarker) || name.endsWith(QStringLiteral(".ana"), Qt::CaseInsensitive)
        || name.endsWith(QStringLiteral(".hst"), Qt::CaseInsensitive))
        return false;
    if (m_fileManager->saveDataFileAs(path))
        return true;
    FileHooks::critical(this, tr("Error"), m_fileManager->lastError());
    return false;
}

bool MainWindow::saveFileAs()
{
    const QString path = Graphora::getSaveFileName(this, tr("Save As"), m_preferences->rgaData.fileLocation,
                                                   dataFileFilter(), nullptr);
    if (path.isEmpty())
        return false;
    if (!m_fileManager->saveDataFileAs(path)) {
        FileHooks::critical(this, tr("Error"), m_fileManager->lastError());
        return false;
    }
    if (!m_connectionManager->isConnected())
        setWindowTitle(path + QStringLiteral(" - ") + applicationTitle());
    setLastDataFileLocation(path);
    return true;
}

bool MainWindow::confirmDiscardUntitledData()
{
    if (!currentDataFileBaseName().startsWith(kUntitledMarker))
        return true;
    switch (FileHooks::askUnsaved(this)) {
    case FileHooks::UnsavedAnswer::Continue:
        return true;
    case FileHooks::UnsavedAnswer::SaveAs:
        saveFileAs();
        return false;
    case FileHooks::UnsavedAnswer::Cancel:
        break;
    }
    return false;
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
