/*
 * Passes the window's file commands on to the file manager, adding a memory check before a run
 * file is opened. The reason for a refusal is kept here, since the file manager never hears of
 * that file. The three openers and the configuration loader clear it first, so lastErrorMessage()
 * speaks of the latest attempt.
 */
#include "DataFileAccess.h"

#include "core/DataFileResult.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"

#include <QDebug>

// The file manager is borrowed, not owned, and must outlive this object.
FileManagerAccess::FileManagerAccess(FileManager *files)
    : m_files(files)
{
}

QString FileManagerAccess::currentDataFileName() const
{
    return m_files->currentDataFileName();
}

bool FileManagerAccess::isTemporaryDataFile() const
{
    return m_files->isTemporaryDataFile();
}

bool FileManagerAccess::removeTemporaryDataFile()
{
    return m_files->removeTemporaryDataFile();
}

void FileManagerAccess::letRunGo()
{
    m_files->letRunGo();
}

void FileManagerAccess::withdrawRunLetGo()
{
    m_files->withdrawRunLetGo();
}

bool FileManagerAccess::holdsUnsavedRun() const
{
    return m_files->holdsUnsavedRun();
}

int FileManagerAccess::openDataFile(const QString &path)
{
    // A run too large for this process's memory is refused before the file
    // manager lets go of what the window shows, with what it would need.
    m_refusal.clear();
    const int fits = checkRunFileMemory(path, &m_refusal);
    if (fits != DataFile_Ok) {
        qWarning().noquote() << QStringLiteral("Refused data file %1 (code %2): %3")
                                    .arg(path)
                                    .arg(fits)
                                    .arg(m_refusal);
        // The code goes back unchanged, and the file manager keeps its current document.
        return fits;
    }
    return m_files->openDataFile(path);
}

int FileManagerAccess::openLegacyDataFile(const QString &path)
{
    // A refusal left from an earlier run file would otherwise hide this reader's own message.
    m_refusal.clear();
    return m_files->openLegacyDocument(path);
}

int FileManagerAccess::openLegacyTextDataFile(const QString &path)
{
    m_refusal.clear();
    return m_files->openLegacyScanFile(path);
}

QString FileManagerAccess::lastErrorMessage() const
{
    // The refusal comes first: while it is set, the file manager's last error belongs to some
    // earlier call.
    return m_refusal.isEmpty() ? m_files->lastError() : m_refusal;
}

QString FileManagerAccess::viewFileProblem() const
{
    return m_files->viewFileProblem();
}

int FileManagerAccess::loadConfigFromFile(const QString &path, DeviceProxy *proxy)
{
    m_refusal.clear();
    return m_files->loadConfigFromFile(path, proxy);
}

bool FileManagerAccess::pressureReductionEnabled() const
{
    return m_files->pressureReductionEnabled();
}

double FileManagerAccess::pressureReductionFactor() const
{
    return m_files->pressureReductionFactor();
}
