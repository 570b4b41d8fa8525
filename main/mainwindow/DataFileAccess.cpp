#include "DataFileAccess.h"

#include "scan/FileManager.h"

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

int FileManagerAccess::openDataFile(const QString &path)
{
    return m_files->openDataFile(path);
}

int FileManagerAccess::openLegacyDataFile(const QString &path)
{
    return m_files->openLegacyDocument(path);
}

int FileManagerAccess::openLegacyTextDataFile(const QString &path)
{
    return m_files->openLegacyScanFile(path);
}

QString FileManagerAccess::lastErrorMessage() const
{
    return m_files->lastError();
}

int FileManagerAccess::loadConfigFromFile(const QString &path, DeviceProxy *proxy)
{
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
