#include "LayerCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

void report(QList<LayerViolation> &found, LayerViolation::Kind kind, const QString &text,
            const QString &file = QString(), int line = 0)
{
    found.append({kind, file, line, text});
}

} // namespace

bool LayerManifest::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QHash<QString, int> targetIndex;
    int lineNumber = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QString &record = fields.first();
        const bool known = (record == QLatin1String("root") && fields.size() == 2)
            || (record == QLatin1String("layer") && fields.size() == 2)
            || (record == QLatin1String("target") && fields.size() == 3)
            || ((record == QLatin1String("link") || record == QLatin1String("source"))
                && fields.size() == 3 && targetIndex.contains(fields.at(1)));
        if (!known) {
            *error
                = QStringLiteral("%1:%2: cannot read \"%3\"").arg(path).arg(lineNumber).arg(line);
            return false;
        }
        if (record == QLatin1String("root")) {
            sourceRoot = fields.at(1);
        } else if (record == QLatin1String("layer")) {
            layers.append(fields.at(1));
        } else if (record == QLatin1String("target")) {
            targetIndex.insert(fields.at(1), targets.size());
            targets.append({fields.at(1), fields.at(2), {}, {}});
        } else if (record == QLatin1String("link")) {
            targets[targetIndex.value(fields.at(1))].links.append(fields.at(2));
        } else {
            targets[targetIndex.value(fields.at(1))].sources.append(fields.at(2));
        }
    }
    return true;
}

LayerCheck::LayerCheck(const LayerManifest &manifest)
    : m_manifest(manifest)
{
    for (int i = 0; i < m_manifest.layers.size(); ++i)
        m_layerIndex.insert(m_manifest.layers.at(i), i);
    for (const LayerTarget &target : std::as_const(m_manifest.targets)) {
        m_targets.insert(target.name, &target);
        for (const QString &source : target.sources)
            m_owners[QDir::cleanPath(source)].append(target.name);
    }
}

int LayerCheck::layerOf(const QString &target) const
{
    const LayerTarget *found = m_targets.value(target);
    return found ? m_layerIndex.value(found->folder, -1) : -1;
}

bool LayerCheck::reaches(const QString &from, const QString &to) const
{
    QSet<QString> seen {from};
    QStringList pending {from};
    while (!pending.isEmpty()) {
        const LayerTarget *target = m_targets.value(pending.takeLast());
        if (!target)
            continue;
        for (const QString &link : target->links) {
            if (link == to)
                return true;
            if (!seen.contains(link)) {
                seen.insert(link);
                pending.append(link);
            }
        }
    }
    return false;
}

// Where the compiler would find the header among the suite's own files:
// beside the includer, below main/ ("scan/StepData.h"), or in a layer
// folder that is its own include root (the plot library's "CurvePlot.h").
QString LayerCheck::resolveInclude(const QString &includer, const QString &include) const
{
    QStringList roots {QFileInfo(includer).absolutePath(), m_manifest.sourceRoot + "/main",
                       m_manifest.sourceRoot};
    for (const QString &layer : m_manifest.layers)
        roots.append(m_manifest.sourceRoot + QLatin1Char('/') + layer);
    for (const QString &root : std::as_const(roots)) {
        const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + include);
        if (m_owners.contains(candidate))
            return candidate;
    }
    return {};
}

void LayerCheck::checkSource(const LayerTarget &target, const QString &path,
                             QList<LayerViolation> &found) const
{
    static const QRegularExpression includeLine(
        QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const int ownLayer = layerOf(target.name);
    int lineNumber = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        const QRegularExpressionMatch match = includeLine.match(line);
        if (!match.hasMatch())
            continue;
        const QString include = match.captured(1);
        const QStringList owners = m_owners.value(resolveInclude(path, include));
        if (owners.isEmpty() || owners.contains(target.name))
            continue;
        // A header that two libraries list (an interface both build on)
        // counts for the lowest of them.
        QString owner = owners.first();
        for (const QString &other : owners) {
            if (layerOf(other) < layerOf(owner))
                owner = other;
        }
        const LayerTarget *ownerTarget = m_targets.value(owner);
        if (layerOf(owner) > ownLayer) {
            report(found, LayerViolation::UpwardInclude,
                   QStringLiteral("%1 (%2) includes %3 of %4 (%5), a layer above it")
                       .arg(target.name, target.folder, include, owner, ownerTarget->folder),
                   path, lineNumber);
            continue;
        }
        bool linked = false;
        for (const QString &other : owners)
            linked = linked || reaches(target.name, other);
        if (!linked)
            report(found, LayerViolation::UnlinkedInclude,
                   QStringLiteral("%1 includes %2 of %3, which it does not link")
                       .arg(target.name, include, owner),
                   path, lineNumber);
    }
}

QList<LayerViolation> LayerCheck::violations() const
{
    QList<LayerViolation> found;
    for (const LayerTarget &target : m_manifest.targets) {
        if (!m_layerIndex.contains(target.folder)) {
            report(found, LayerViolation::UnlistedFolder,
                   QStringLiteral("%1 lies in %2, which is not in the layer order")
                       .arg(target.name, target.folder));
            continue;
        }
        for (const QString &link : target.links) {
            if (m_targets.contains(link) && layerOf(link) > layerOf(target.name))
                report(found, LayerViolation::UpwardLink,
                       QStringLiteral("%1 (%2) links %3 (%4), a layer above it")
                           .arg(target.name, target.folder, link, m_targets.value(link)->folder));
        }
        for (const QString &source : target.sources)
            checkSource(target, source, found);
    }
    return found;
}
