#include "scan/FileManager.h"

#include "foundation/EnumTexts.h"
#include "scan/ViewFileManager.h"

#include <QDebug>
#include <QFileInfo>

void FileManager::writeViewData(const QString &viewPath)
{
    if (dataFileVersion() <= 7)
        return;
    // A view file never takes a data file's place.
    if (viewPath.endsWith(QStringLiteral("rgadata"), Qt::CaseInsensitive))
        return;
    QJsonObject jObj;
    if (QFileInfo::exists(viewPath) && ViewFileManager::readJsonFile(viewPath, jObj) != 0)
        jObj = QJsonObject();
    if (m_docks)
        m_docks->saveView(jObj);
    jObj.insert(QStringLiteral("version"), 1);
    Q_EMIT savingViewData(jObj);
    ViewFileManager::writeJsonFile(viewPath, jObj);
}

int FileManager::readViewData()
{
    m_viewFilePath.clear();
    const QString path = ViewFileManager::viewFilePath(m_dataFileName);
    m_viewFilePath = path;
    if (!QFileInfo::exists(path)) {
        m_lastError = QStringLiteral("View file ") + path
            + QStringLiteral(" is not found. View settings are not loaded.");
        qWarning().noquote() << m_lastError;
        m_viewFilePath.clear();
        return 1;
    }
    QJsonObject jObj;
    int result = ViewFileManager::readJsonFile(path, jObj);
    if (result == 0) {
        if (m_docks) {
            result = m_docks->loadView(jObj);
        } else {
            qCritical().noquote() << QStringLiteral("dockMgr not available. %1")
                                         .arg(QStringLiteral("FileManager::readViewData"));
            result = 211;
        }
    }
    Q_EMIT loadingViewData(jObj);
    if (result == 0)
        return 0;
    m_lastError = QStringLiteral("Error reading View file ") + path + QStringLiteral(". ")
        + errorText(result, QStringLiteral("instrument"));
    qWarning().noquote() << m_lastError;
    return 1;
}
