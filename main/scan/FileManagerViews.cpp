/*
 * Saves and loads the view settings that accompany a data file as a JSON file. Saving starts from
 * the JSON of a base file, lets the docks write into it, passes it to savingViewData and then
 * writes it out. Loading derives the path from the data file's name, hands the JSON to the docks
 * and then emits loadingViewData. Load failures are kept in members, while a failed save is shown
 * to the user.
 */
#include "scan/FileManager.h"

#include "core/DataFileResult.h"
#include "foundation/EnumTexts.h"
#include "foundation/Prompts.h"
#include "scan/ViewFileManager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

bool FileManager::writeViewData(const QString &viewPath, const QString &basePath, QString *error)
{
    // Having nothing to write counts as success, so saveViewData shows no error.
    if (dataFileVersion() <= 7)
        return true;
    // A view file never takes a data file's place.
    if (viewPath.endsWith(QStringLiteral("rgadata"), Qt::CaseInsensitive))
        return true;
    QJsonObject jObj;
    // A base that exists but cannot be read is replaced by an empty object, so nothing half-read
    // gets into the new file.
    if (!basePath.isEmpty() && QFileInfo::exists(basePath)
        && ViewFileManager::readJsonFile(basePath, jObj) != 0)
        jObj = QJsonObject();
    if (m_docks)
        m_docks->saveView(jObj, savedFileUnit());
    // Set after the docks have written, so it overrides a version taken from the base file.
    jObj.insert(QStringLiteral("version"), 1);
    Q_EMIT savingViewData(jObj);
    return ViewFileManager::writeJsonFile(viewPath, jObj, error);
}

void FileManager::saveViewData(const QString &viewPath, const QString &basePath)
{
    // Only saving onto the base file itself asks first. A refusal leaves the file untouched and
    // shows no error.
    if (basePath == viewPath && !mayReplaceUnreadableView(viewPath))
        return;
    QString error;
    if (writeViewData(viewPath, basePath, &error))
        return;
    const QString message = tr("Failed to write view file %1: %2\nThe view settings are not "
                               "saved.")
                                .arg(QDir::toNativeSeparators(viewPath), error);
    // The writer has logged it.
    Prompts::critical(Prompts::window(), tr("Error"), message);
}

bool FileManager::mayReplaceUnreadableView(const QString &viewPath) const
{
    // The settings of a view file that cannot be read would go with it; one
    // without content holds none.
    QJsonObject content;
    // A view file that does not exist counts as readable: there is nothing to lose.
    const int read
        = QFileInfo::exists(viewPath) ? ViewFileManager::readJsonFile(viewPath, content) : 0;
    if (read == 0 || read == DataFile_NoCfgs)
        return true;
    const QString text
        = tr("View file %1 could not be read: %2\nDo you want to overwrite it with the "
             "present view settings?")
              .arg(QDir::toNativeSeparators(viewPath),
                   errorText(read, QStringLiteral("instrument")));
    if (Prompts::question(Prompts::window(), tr("Save View Settings"), text,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
        return true;
    qWarning().noquote() << "View file kept as it was, unread:" << viewPath;
    return false;
}

int FileManager::readViewData()
{
    m_viewFilePath.clear();
    m_viewFileProblem.clear();
    const QString path = ViewFileManager::viewFilePath(m_dataFileName);
    m_viewFilePath = path;
    if (!QFileInfo::exists(path)) {
        m_lastError = QStringLiteral("View file ") + path
            + QStringLiteral(" is not found. View settings are not loaded.");
        qWarning().noquote() << m_lastError;
        // A missing file leaves both path and problem empty; an unreadable one keeps its path and
        // sets the problem.
        m_viewFilePath.clear();
        return 1;
    }
    QJsonObject jObj;
    int result = ViewFileManager::readJsonFile(path, jObj);
    if (result == 0) {
        if (m_docks) {
            result = m_docks->loadView(jObj, m_header.dataUnit, path);
        } else {
            qCritical().noquote() << QStringLiteral("dockMgr not available. %1")
                                         .arg(QStringLiteral("FileManager::readViewData"));
            result = 211;
        }
    }
    // Emitted after a failure too, so listeners must cope with an empty object.
    Q_EMIT loadingViewData(jObj);
    if (result == 0)
        return 0;
    m_lastError = QStringLiteral("Error reading View file ") + path + QStringLiteral(". ")
        + errorText(result, QStringLiteral("instrument"));
    qWarning().noquote() << m_lastError;
    m_viewFileProblem = m_lastError;
    return 1;
}
