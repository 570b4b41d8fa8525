#include "scan/FileManager.h"

#include "scan/Schedule.h"
#include "scan/StepConfig.h"

#include <QFileInfo>

namespace {

int s_dataFileVersion = -1;

} // namespace

FileManager::FileManager(QObject *parent)
    : QObject(parent)
    , m_schedule(new Schedule(nullptr))
{
}

FileManager::~FileManager()
{
    qDeleteAll(m_steps);
    delete m_schedule;
}

int FileManager::dataFileVersion()
{
    return s_dataFileVersion;
}

void FileManager::setDataFileVersion(int version)
{
    s_dataFileVersion = version;
}

void FileManager::releaseSavedDataFile()
{
    if (m_dataFileName.isEmpty() || !QFileInfo::exists(m_dataFileName))
        return;
    if (QFileInfo(m_dataFileName).fileName().startsWith(QStringLiteral("~rgaUntitled")))
        return;
    m_dataFileName.clear();
    Q_EMIT dataFileNameChanged(QString());
}

bool FileManager::verifyBackgroundFile(const QString &, const ScanCfg *)
{
    // No single-step reader yet: no background file can be confirmed.
    return false;
}
