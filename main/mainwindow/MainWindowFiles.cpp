// What the main window adds to the data files: the parent of their boxes,
// the folder of the text exports, the save questions and the save commands.
#include "MainWindow.h"

#include "DataFileAccess.h"
#include "MainWindowForm.h"
#include "ProgramLauncher.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "foundation/ArgvParser.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/RegistryManager.h"
#include "foundation/ValueTexts.h"
#include "foundation/WholeFile.h"
#include "scan/DeviceProxy.h"
#include "uds/UdsDataManager.h"
#include "uds/UdsDock.h"

#include "connections/ConnectionManager.h"
#include "docks/DockManager.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/ViewFileManager.h"

#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/SharedHelpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

void MainWindow::connectFileManager()
{
    m_scanDataManager->setFileManager(m_fileManager);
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
    connect(m_fileManager, &FileManager::loadingViewData, this, &MainWindow::loadViewData);
    connect(m_fileManager, &FileManager::savingViewData, this, &MainWindow::saveViewData);
    m_dataFiles = std::make_unique<FileManagerAccess>(m_fileManager);
}

void MainWindow::setDataFileAccess(std::unique_ptr<DataFileAccess> access)
{
    m_dataFiles = std::move(access);
}

namespace {

constexpr int kMaxRecentCfgMenuEntries = 20;
constexpr int kNewWindowOffset = 40;

QString dataFileFilter()
{
    return MainWindow::tr("RGA Data Files (*.%1)").arg(QStringLiteral("rgadata"));
}

// Run data files first, then the earlier software's documents and single scans.
QString openFileFilter()
{
    const QString legacy = MainWindow::tr("Legacy Data Files (*.%1 *.%2 *.%3)")
                               .arg(QStringLiteral("rga"), QStringLiteral("ana"), QStringLiteral("hst"));
    return QStringLiteral("%1;;%2").arg(dataFileFilter(), legacy);
}

} // namespace

QString MainWindow::currentDataFileBaseName() const
{
    return QFileInfo(m_dataFiles->currentDataFileName()).fileName();
}

bool MainWindow::holdsUntitledRun() const
{
    return m_dataFiles->isTemporaryDataFile() && !m_dataFiles->currentDataFileName().isEmpty();
}

bool MainWindow::holdsUnsavedData() const
{
    return m_dataFiles->holdsUnsavedRun();
}

QWidget *MainWindow::boxParent()
{
    return Prompts::boxParent(this);
}

bool MainWindow::hasUnsavedViewChanges() const
{
    return (m_dockManager && m_dockManager->hasUnsavedChanges()) || (m_udsDock && m_udsDock->isViewModified());
}

void MainWindow::saveFileOnRequest(bool &continued)
{
    // Asked by the run's file, not by the steps shown: Apply or peak tuning
    // may have emptied the plots while the file still holds the run.
    if (holdsUnsavedData()) {
        if (suppressedSessionPrompts.contains(1))
            return;
        bool dontAskAgain = false;
        switch (FileManager::askUnsaved(boxParent(), &dontAskAgain)) {
        case FileManager::UnsavedAnswer::SaveAs:
            saveFileAs();
            continued = false;
            break;
        case FileManager::UnsavedAnswer::Cancel:
            continued = false;
            break;
        case FileManager::UnsavedAnswer::Continue:
            if (dontAskAgain && !suppressedSessionPrompts.contains(1))
                suppressedSessionPrompts.append(1);
            break;
        }
        return;
    }
    // Without scans there is no view to save.
    if (m_scanDataManager && m_scanDataManager->hasData() && hasUnsavedViewChanges())
        saveCurrentFile();
}

bool MainWindow::saveCurrentFile()
{
    const QString path = m_fileManager->currentDataFileName();
    const QString name = QFileInfo(path).fileName();
    // Temporary files and the earlier software's text files are not rewritten.
    if (name.isEmpty() || m_fileManager->isTemporaryDataFile()
        || name.endsWith(QStringLiteral(".ana"), Qt::CaseInsensitive)
        || name.endsWith(QStringLiteral(".hst"), Qt::CaseInsensitive))
        return false;
    if (m_fileManager->saveDataFileAs(path))
        return true;
    Prompts::critical(boxParent(), tr("Error"), m_fileManager->lastError());
    return false;
}

bool MainWindow::saveFileAs()
{
    QWidget *parent = boxParent();
    // A file of the steps alone takes their settings as the run editor
    // shows them: a text one of its fields refuses is no number to save.
    // A run's file keeps the settings its run started with.
    if (m_fileManager->savesStepsAlone() && !numberFieldsAccepted(m_configurationAccordion))
        return false;
    const QString path = FileManager::askSaveAsPath(parent, m_preferences->rgaData.fileLocation);
    if (path.isEmpty())
        return false;
    if (!m_fileManager->saveDataFileAs(path)) {
        Prompts::critical(parent, tr("Error"), m_fileManager->lastError());
        return false;
    }
    // The open file saved through another of its names keeps its own; a
    // window without a run file yet is named after the header-only file.
    if (!m_connectionManager->isConnected()) {
        const QString open = m_fileManager->currentDataFileName();
        setWindowTitle((open.isEmpty() ? path : open) + QStringLiteral(" - ") + applicationTitle());
    }
    setLastDataFileLocation(path);
    return true;
}

bool MainWindow::confirmDiscardUntitledData()
{
    if (!holdsUnsavedData())
        return true;
    switch (FileManager::askUnsaved(boxParent())) {
    case FileManager::UnsavedAnswer::Continue:
        return true;
    case FileManager::UnsavedAnswer::SaveAs:
        saveFileAs();
        return false;
    case FileManager::UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

int MainWindow::loadDataFile(const QString &path)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Chosen by the last characters only: no dot is required.
    int result = 200;
    const bool isRunFile = path.endsWith(QStringLiteral("rgadata"), Qt::CaseInsensitive);
    if (QFileInfo(path).isFile()) {
        if (isRunFile)
            result = m_dataFiles->openDataFile(path);
        else if (path.endsWith(QStringLiteral("rga"), Qt::CaseInsensitive))
            result = m_dataFiles->openLegacyDataFile(path);
        else if (path.endsWith(QStringLiteral("ana"), Qt::CaseInsensitive)
                 || path.endsWith(QStringLiteral("hst"), Qt::CaseInsensitive))
            result = m_dataFiles->openLegacyTextDataFile(path);
        else
            result = 209;
    }
    if (result == 2) {
        QGuiApplication::restoreOverrideCursor();
        return result;
    }
    if (result == 0) {
        // The last run's file goes only now that another file took its
        // place: a file refused keeps the run the window still shows.
        m_dataFiles->removeTemporaryDataFile();
        // The reader has already announced the data to the docks, after
        // their view data were read.
        setWindowTitle(path + QStringLiteral(" - ") + applicationTitle());
        setLastDataFileLocation(path);
        QGuiApplication::restoreOverrideCursor();
        // Views that could not be read are said, not passed over.
        const QString viewProblem = isRunFile ? m_dataFiles->viewFileProblem() : QString();
        if (!viewProblem.isEmpty())
            Alert::warning(this, tr("Warning"), viewProblem);
        QCoreApplication::processEvents();
        return result;
    }
    QString message = errorText(result, QStringLiteral("instrument"));
    if (!m_dataFiles->lastErrorMessage().isEmpty())
        message = m_dataFiles->lastErrorMessage();
    QGuiApplication::restoreOverrideCursor();
    if (result == 206)
        Alert::warning(this, tr("No Data"), message);
    else
        Prompts::critical(this, tr("Error"), message);
    return result;
}

void MainWindow::openFile()
{
    const bool rgaConnected = m_deviceProxy->isRgaConnected();
    if (!rgaConnected && !confirmDiscardUntitledData())
        return;
    const QString path = Prompts::getOpenFileName(this, tr("Open Scan Data"),
                                                  lastDataFileLocation(), openFileFilter());
    if (path.isEmpty())
        return;
    // This window's own temporary file, by whatever name it was chosen.
    if (holdsUntitledRun() && WholeFile::sameFile(path, m_dataFiles->currentDataFileName())) {
        Alert::warning(this, tr("File Not for Open"),
                       tr("The selected file is a temporary file. Please perform \"Save As\" to save it to a "
                          "different file name before opening."));
        return;
    }
    if (rgaConnected || m_deviceProxy->isHyvConnected()) {
        // This window keeps its instrument and data, its temporary file too:
        // the file gets a window of its own.
        QStringList arguments {QStringLiteral("-f=") + path,
                               QStringLiteral("-g=")
                                   + geometryTextFromVariant(
                                       geometry().translated(kNewWindowOffset, kNewWindowOffset))};
        if (ArgvParser::isHyv())
            arguments.append(QStringLiteral("--hyv"));
        ProgramLauncher::startNewWindow(this, m_programPath, arguments);
        setLastDataFileLocation(path);
        return;
    }
    loadDataFile(path);
}

void MainWindow::loadConfig()
{
    if (!confirmDiscardUntitledData())
        return;
    const QString path = Prompts::getOpenFileName(this, tr("Load Scan Configuration"),
                                                  lastDataFileLocation(), dataFileFilter());
    if (path.isEmpty())
        return;
    loadConfigFrom(path, true);
}

void MainWindow::loadRecentConfig()
{
    auto *action = qobject_cast<QAction *>(sender());
    // An entry of the list stays at hand in a menu opened before the run
    // started or the RGA went.
    if (!action || !canLoadConfiguration())
        return;
    if (!confirmDiscardUntitledData())
        return;
    const QString path = action->data().toString();
    if (!QFileInfo::exists(path)) {
        Prompts::critical(this, tr("Error"), tr("Failed to find file %1").arg(path));
        return;
    }
    loadConfigFrom(path, false);
}

void MainWindow::loadConfigFrom(const QString &path, bool fromDialog)
{
    // Without an RGA the configuration is not compared with an instrument.
    DeviceProxy *device = m_connectionManager->isRgaConnected() ? m_deviceProxy : nullptr;
    const int result = m_dataFiles->loadConfigFromFile(path, device);
    // The last run's file goes only once a configuration took the place of
    // its steps (the one chosen may be that very file): a load cancelled,
    // declined or refused keeps the run the window still shows.
    if (result == 0 || result == 1)
        m_dataFiles->removeTemporaryDataFile();
    if (result == 2)
        return;
    if (result != 0 && result != 1) {
        Prompts::critical(this, tr("Error"), errorText(result, QStringLiteral("instrument")));
        return;
    }
    if (fromDialog)
        setLastDataFileLocation(path);
    RegistryManager::addRecentCfgFile(path);
    const bool reduction = m_dataFiles->pressureReductionEnabled();
    m_configurationManager->setPressureReductionEnabled(reduction);
    if (reduction)
        m_configurationManager->setPressureReductionFactor(m_dataFiles->pressureReductionFactor());
    if (result == 1)
        Alert::warning(this, tr("Warning"), m_dataFiles->lastErrorMessage());
    setConfigFileInWindowTitle(QFileInfo(path).fileName());
}

void MainWindow::loadRecentCfgFiles()
{
    if (!m_registryManager)
        return;
    m_ui->menuRecentCfgs->clear();
    const QStringList files = RegistryManager::recentCfgFiles().mid(0, kMaxRecentCfgMenuEntries);
    static const QRegularExpression suffix(QStringLiteral("\\.%1$").arg(QStringLiteral("rgadata")));
    for (int i = 0; i < files.size(); ++i) {
        QString label = QString(files.at(i)).remove(suffix);
        if (i < 9)
            label = QStringLiteral("&%1 | %2").arg(i + 1).arg(label);
        auto *action = new QAction(label, this);
        action->setData(files.at(i));
        connect(action, &QAction::triggered, this, &MainWindow::loadRecentConfig);
        m_ui->menuRecentCfgs->addAction(action);
    }
}

void MainWindow::loadViewData(QJsonObject view)
{
    const bool existed = m_udsDock;
    if (m_udsDock) {
        m_udsDock->resetContent(true);
        removeDockWidget(m_udsDock);
    }
    const QJsonArray docks = view.value(QStringLiteral("udsDockWidgets")).toArray();
    if (docks.isEmpty())
        return;
    if (existed) {
        const QPointer<UdsDock> dock = m_udsDock;
        QTimer::singleShot(0, this, [this, dock] {
            if (!dock)
                return;
            addRightDockWidget(dock);
            dock->show();
        });
    } else {
        createUdsDock();
    }
    if (!m_udsDock)
        return;
    const int result = m_udsDock->fromJson(docks.first().toObject());
    if (result != 0)
        qWarning().noquote() << "Failed to load user-defined signal." << errorText(result, QStringLiteral("instrument"));
}

void MainWindow::saveViewData(QJsonObject &view)
{
    if (!m_udsDock)
        return;
    QJsonObject dockView;
    m_udsDock->toJson(dockView);
    QJsonArray docks;
    if (!dockView.isEmpty())
        docks.append(dockView);
    view.insert(QStringLiteral("udsDockWidgets"), docks);
}
