/*
 * Keeps a writable help collection in a cache folder in step with the shipped one. prepare() reads
 * the shipped namespaces, opens the local collection, unregisters what is no longer shipped and
 * registers files that are new or whose stamp differs. A failure ends it at once with the reason
 * in m_error; m_changed records whether a registration was altered.
 */
#include "LocalCollection.h"

#include <QDir>
#include <QFileInfo>
#include <QHelpEngineCore>

namespace {
// What tells one build of a documentation file from another.
QString fileStamp(const QString &path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

QString stampKey(const QString &helpNamespace)
{
    return QStringLiteral("sourceStamp/") + helpNamespace;
}
} // namespace

LocalCollection::LocalCollection(QString shippedCollection, QString cacheFolder)
    : m_shipped(std::move(shippedCollection))
    , m_cacheFolder(std::move(cacheFolder))
{
}

QString LocalCollection::filePath() const
{
    return m_cacheFolder + QStringLiteral("/helpcollection.qhc");
}

bool LocalCollection::prepare()
{
    m_changed = false;
    QHelpEngineCore shipped(m_shipped);
    shipped.setReadOnly(true);
    if (!shipped.setupData()) {
        m_error = shipped.error();
        return false;
    }
    if (!QDir().mkpath(m_cacheFolder)) {
        m_error = QStringLiteral("cannot create %1").arg(m_cacheFolder);
        return false;
    }
    QHelpEngineCore local(filePath());
    // Engines open collections read-only unless told otherwise.
    local.setReadOnly(false);
    if (!local.setupData()) {
        m_error = local.error();
        return false;
    }

    const QStringList wanted = shipped.registeredDocumentations();
    // The loop runs over a returned list, so unregistering inside it does not disturb it.
    for (const QString &name : local.registeredDocumentations()) {
        if (!wanted.contains(name)) {
            local.unregisterDocumentation(name);
            m_changed = true;
        }
    }
    for (const QString &name : wanted) {
        const QString file = shipped.documentationFileName(name);
        const QString stamp = fileStamp(file);
        if (local.registeredDocumentations().contains(name)
            && local.customValue(stampKey(name)).toString() == stamp)
            continue;
        // A namespace cannot be registered twice, so the old entry goes first; for a new one there
        // is nothing to remove and the result is ignored.
        local.unregisterDocumentation(name);
        if (!local.registerDocumentation(file)) {
            m_error = local.error();
            return false;
        }
        // Stored only after registration succeeded, so a failed file is tried again next time.
        local.setCustomValue(stampKey(name), stamp);
        m_changed = true;
    }
    return true;
}
