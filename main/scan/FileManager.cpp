#include "scan/FileManager.h"

#include "scan/RunDataFile.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"

#include <QDebug>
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

bool FileManager::verifyBackgroundFile(const QString &path, const ScanCfg *step)
{
    RunDataFileReader reader;
    if (reader.open(path) != DataFile_Ok)
        return false;
    const QString name = QFileInfo(path).fileName();
    RunFileHeader header;
    // A reference file does not change the version of the run's data file.
    const int version = dataFileVersion();
    const int result = reader.readHeader(header, 0);
    setDataFileVersion(version);
    if (result == DataFile_Invalid)
        return false;
    if (header.version < 10 || header.version > RunDataFile::currentVersion) {
        qWarning().noquote() << "Unsupported data file" << name;
        return false;
    }
    // Exactly one enabled step, and a measuring one.
    const BaseCfg *fileStep = nullptr;
    bool single = result == DataFile_Ok;
    for (const BaseCfg *cfg : std::as_const(header.cfgs)) {
        if (cfg->isDisabled())
            continue;
        if (fileStep || (cfg->rtti() != 100 && cfg->rtti() != 200))
            single = false;
        fileStep = cfg;
    }
    if (!single || !fileStep) {
        qWarning().noquote() << "Failed to read configuration from file" << name;
        return false;
    }
    const auto *a = qobject_cast<const MassRangeCfg *>(step);
    const auto *b = qobject_cast<const MassRangeCfg *>(fileStep);
    const auto *c = qobject_cast<const MultiMassCfg *>(step);
    const auto *d = qobject_cast<const MultiMassCfg *>(fileStep);
    const bool equivalent = (a && b && a->isEquivalent(b)) || (c && d && c->isEquivalent(d));
    if (!equivalent)
        return false;
    if (reader.headerEnd() >= reader.dataEnd(header)) {
        qWarning().noquote() << "Failed to find data in file" << name;
        return false;
    }
    return true;
}
