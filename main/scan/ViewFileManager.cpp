/*
 * Names a data file's companion view file, reads and writes JSON objects, and saves or appends
 * lists of text lines. Text passes through joinedLines to WholeFile, whose failure reason is
 * handed back to the caller or shown to the user. The two functions installed with
 * setLocationFunctions are the state kept here: exportTextData asks one for the start folder and
 * calls the other after a successful save. Until they are installed, exports start in "." and no
 * folder is remembered.
 */
#include "scan/ViewFileManager.h"

#include "core/DataFileResult.h"
#include "foundation/Prompts.h"
#include "foundation/SizeRefusal.h"
#include "foundation/WholeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <new>

namespace {

// Returns a reference, so the setter assigns through it and exportTextData calls through it. The
// static is built on the first call, which makes it independent of the order in which other static
// objects are initialised.
ViewFileManager::LocationQuery &locationQuery()
{
    static ViewFileManager::LocationQuery query;
    return query;
}

ViewFileManager::LocationStore &locationStore()
{
    static ViewFileManager::LocationStore store;
    return store;
}

// The last line gets its newline too, so a later append starts on a line of its own: "a" and "b"
// become the four bytes "a\nb\n". An empty list gives no bytes.
QByteArray joinedLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

} // namespace

QString ViewFileManager::viewFileName(const QString &dataFilePath)
{
    // Matches in any letter case and without asking for a dot: "scan.RGADATA" becomes
    // "scan.rgaview", while "scan.txt" becomes "scan.txt.rgaview".
    static const QRegularExpression finalExtension(QStringLiteral("rgadata$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    QString name = QFileInfo(dataFilePath).fileName();
    if (finalExtension.match(name).hasMatch())
        name.replace(finalExtension, QStringLiteral("rgaview"));
    else
        name += QStringLiteral(".rgaview");
    return name;
}

QString ViewFileManager::viewFilePath(const QString &dataFilePath)
{
    return QStringLiteral("%1/%2").arg(QFileInfo(dataFilePath).path(), viewFileName(dataFilePath));
}

int ViewFileManager::readJsonFile(const QString &path, QJsonObject &jObj)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 201;
    // The text and what is parsed from it: an element for every short value.
    constexpr qint64 bytesPerFileByte = 4;
    // Checked before anything is read: a file of 10 MB is put forward as needing 40 MB.
    const QString tooLarge
        = SizeRefusal::problem({path, file.size(), file.size() * bytesPerFileByte, QString()});
    if (!tooLarge.isEmpty()) {
        qCritical().noquote() << "Refused view file:" << tooLarge;
        return DataFile_NoMemory;
    }
    QJsonParseError error;
    QJsonDocument doc;
    // An allocation can still fail after the size check; the exception is turned into the same
    // code that the refusal returns.
    try {
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.isEmpty())
            return 207;
        doc = QJsonDocument::fromJson(bytes, &error);
    } catch (const std::bad_alloc &) {
        qCritical().noquote() << "Failed to read" << path << "- out of memory";
        return DataFile_NoMemory;
    }
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << "Failed to parse" << path << "-" << error.errorString();
        return 205;
    }
    // An empty object counts as an empty document (207), but an empty array goes on to the next
    // test and gives 205.
    if (doc.isNull() || (doc.isObject() && doc.object().isEmpty()))
        return 207;
    if (!doc.isObject())
        return 205;
    // Assigned on success alone, so after an error code the caller's object is as it was before
    // the call.
    jObj = doc.object();
    return 0;
}

bool ViewFileManager::writeJsonFile(const QString &path, const QJsonObject &jObj, QString *error)
{
    QString reason;
    if (WholeFile::save(path, QJsonDocument(jObj).toJson(QJsonDocument::Compact), &reason))
        return true;
    qCritical().noquote() << "Failed to write to " + path << reason;
    if (error)
        *error = reason;
    return false;
}

bool ViewFileManager::writeLinesToFile(const QString &path, const QStringList &lines,
                                       QString *error)
{
    QString reason;
    if (WholeFile::save(path, joinedLines(lines), &reason))
        return true;
    qCritical().noquote() << QStringLiteral("Failed to open file for writing: %1").arg(path)
                          << reason;
    if (error)
        *error = reason;
    return false;
}

bool ViewFileManager::appendLinesToFile(const QString &path, const QStringList &lines,
                                        QString *error)
{
    QString reason;
    bool opened = false;
    // All lines or none: a failed write leaves the file ending in its last
    // whole line.
    if (WholeFile::append(path, joinedLines(lines), &reason, &opened))
        return true;
    if (opened)
        qCritical().noquote() << "Failed to write to " + path << reason;
    else
        qCritical().noquote() << QStringLiteral("Failed to open file for writing: %1").arg(path);
    if (error)
        *error = reason;
    return false;
}

bool ViewFileManager::exportTextData(QWidget *parent, const QStringList &lines)
{
    const QString folder = locationQuery() ? locationQuery()() : QStringLiteral(".");
    const QString start = folder + QStringLiteral("/Untitled.txt");
    const QString path = Prompts::getSaveFileName(parent, tr("Export Text Data"), start,
                                                  QStringLiteral("Text Files (*.txt)"), nullptr);
    if (path.isEmpty())
        return false;
    QString error;
    if (!WholeFile::save(path, joinedLines(lines), &error)) {
        const QString message
            = tr("Failed to write %1: %2").arg(QDir::toNativeSeparators(path), error);
        qCritical().noquote() << message;
        Prompts::messageBox(parent, QMessageBox::Critical, tr("Error"), message);
        return false;
    }
    // Reached only after a successful save, so a cancelled or failed export leaves the remembered
    // folder alone.
    if (locationStore())
        locationStore()(path);
    return true;
}

void ViewFileManager::setLocationFunctions(LocationQuery query, LocationStore store)
{
    locationQuery() = std::move(query);
    locationStore() = std::move(store);
}
