/*
 * Checks the libraries of a build against an ordered list of layers: no link or include may point
 * to a higher layer, and links may not form circles. LayerManifest::read() must fill the manifest
 * before a LayerCheck is built from it. The constructor turns it into lookup tables of targets,
 * links and file owners, which violations() then reads, first target by target and last across all
 * targets. The checks append their findings to one list through report().
 */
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

// A written link without the $<BUILD_INTERFACE:...> and $<LINK_ONLY:...>
// around it, nested in any order.
QString unwrapped(QString link)
{
    static const QLatin1String wrappers[] = {QLatin1String("$<BUILD_INTERFACE:"),
                                             QLatin1String("$<LINK_ONLY:")};
    // Another pass is needed when $<LINK_ONLY:...> is the outer wrapper, since it is tried last:
    // $<LINK_ONLY:$<BUILD_INTERFACE:core>> loses LINK_ONLY in the first pass and BUILD_INTERFACE
    // in the second. Every strip shortens the link, so the loop ends.
    bool stripped = true;
    while (stripped) {
        stripped = false;
        for (const QLatin1String &wrapper : wrappers) {
            if (link.startsWith(wrapper) && link.endsWith(QLatin1Char('>'))) {
                link = link.mid(wrapper.size(), link.size() - wrapper.size() - 1);
                stripped = true;
            }
        }
    }
    return link;
}

// The library a written link names: the link itself, or what it wraps in
// $<BUILD_INTERFACE:...> and $<LINK_ONLY:...>. Empty for any other generator
// expression, whose links depend on what it evaluates.
QString linkedLibrary(const QString &link)
{
    const QString library = unwrapped(link);
    return library.contains(QLatin1String("$<")) ? QString() : library;
}

// The library whose objects a conditional link yields when its condition
// holds, "$<condition:$<TARGET_OBJECTS:$<TARGET_NAME:lib>>>" (how Qt hands a
// static library's resource objects to its dependents), or empty.
QString conditionalObjectsOf(const QString &link)
{
    const QLatin1String open("$<");
    if (!link.startsWith(open) || !link.endsWith(QLatin1Char('>')))
        return {};
    // Finds the colon that ends the condition, passing over colons inside nested expressions. In
    // $<$<CONFIG:Debug>:X> the colon after CONFIG lies at depth 1 and the one before X at depth 0.
    int depth = 0;
    qsizetype colon = -1;
    for (qsizetype i = open.size(); i < link.size() - 1 && colon < 0; ++i) {
        if (link.mid(i, 2) == open) {
            ++depth;
            ++i;
        } else if (link.at(i) == QLatin1Char('>')) {
            --depth;
        } else if (link.at(i) == QLatin1Char(':') && depth == 0) {
            colon = i;
        }
    }
    if (colon < 0)
        return {};
    QString yielded = link.mid(colon + 1, link.size() - colon - 2);
    for (const QLatin1String wrapper :
         {QLatin1String("$<TARGET_OBJECTS:"), QLatin1String("$<TARGET_NAME:")}) {
        if (!yielded.startsWith(wrapper) || !yielded.endsWith(QLatin1Char('>')))
            return {};
        yielded = yielded.mid(wrapper.size(), yielded.size() - wrapper.size() - 1);
    }
    return yielded.contains(QLatin1String("$<")) ? QString() : yielded;
}

// A target's own links and those it hands to its dependents, each once: a
// PUBLIC link is written in both lists, a static library's PRIVATE link again
// as $<LINK_ONLY:...> among the second. The objects of a library it links
// anyway, under whatever condition, add nothing.
QStringList writtenLinks(const LayerTarget &target)
{
    QStringList links;
    QSet<QString> seen;
    for (const QStringList *list : {&target.links, &target.interfaceLinks}) {
        for (const QString &link : *list) {
            // Links count as the same once unwrapped, and the first spelling is kept, so core and
            // $<LINK_ONLY:core> leave one entry.
            if (!seen.contains(unwrapped(link))) {
                seen.insert(unwrapped(link));
                links.append(link);
            }
        }
    }
    // Has to wait until both lists are read, because the library may be written after its objects.
    // Objects of a library that is not linked stay in the list, and checkLinks() reports them as
    // unreadable.
    links.removeIf([&seen](const QString &link) {
        const QString objectsOf = conditionalObjectsOf(unwrapped(link));
        return !objectsOf.isEmpty() && seen.contains(objectsOf);
    });
    return links;
}

// Headers do not count, so a header listed by two targets is no shared source.
bool isCompiled(const QString &source)
{
    return source.endsWith(QLatin1String(".cpp")) || source.endsWith(QLatin1String(".c"));
}

} // namespace

// Reads tab-separated records, one a line, and stops at the first it cannot read; what came before
// stays in the manifest. error is written only on failure and must not be null.
bool LayerManifest::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Holds positions and not pointers, because appending to targets may move its elements.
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
        // The field count is tested before fields.at(1) is used, and a link, interface or source
        // record must follow the target it names.
        const bool known = (record == QLatin1String("root") && fields.size() == 2)
            || (record == QLatin1String("layer") && fields.size() == 2)
            || (record == QLatin1String("target") && fields.size() == 3)
            || ((record == QLatin1String("link") || record == QLatin1String("interface")
                 || record == QLatin1String("source"))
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
            targets.append({fields.at(1), fields.at(2), {}, {}, {}});
        } else if (record == QLatin1String("link")) {
            targets[targetIndex.value(fields.at(1))].links.append(fields.at(2));
        } else if (record == QLatin1String("interface")) {
            targets[targetIndex.value(fields.at(1))].interfaceLinks.append(fields.at(2));
        } else {
            targets[targetIndex.value(fields.at(1))].sources.append(fields.at(2));
        }
    }
    return true;
}

LayerCheck::LayerCheck(const LayerManifest &manifest)
    : m_manifest(manifest)
{
    // The position in the manifest is the height: the first layer is 0 and lowest, and later ones
    // lie above it.
    for (int i = 0; i < m_manifest.layers.size(); ++i)
        m_layerIndex.insert(m_manifest.layers.at(i), i);
    for (const LayerTarget &target : std::as_const(m_manifest.targets)) {
        // Points into m_manifest.targets, so that list must not change while the table is in use.
        m_targets.insert(target.name, &target);
        m_written.insert(target.name, writtenLinks(target));
        QStringList &linked = m_linked[target.name];
        for (const QString &link : m_written.value(target.name)) {
            const QString library = linkedLibrary(link);
            if (!library.isEmpty())
                linked.append(library);
        }
        // Paths are cleaned here and in resolveInclude(), so a/../b/x.h and b/x.h meet under one
        // key. A file may have several owners.
        for (const QString &source : target.sources)
            m_owners[QDir::cleanPath(source)].append(target.name);
    }
}

// Gives -1 for a target the manifest lacks or a folder outside the layer order. That is below each
// real layer, so such a target never counts as lying above another.
int LayerCheck::layerOf(const QString &target) const
{
    const LayerTarget *found = m_targets.value(target);
    return found ? m_layerIndex.value(found->folder, -1) : -1;
}

// Follows links over any number of steps; seen keeps a circle from looping forever. The start is
// not compared up front, so reaches(a, a) is true only if some path of links leads back to a.
bool LayerCheck::reaches(const QString &from, const QString &to) const
{
    QSet<QString> seen {from};
    QStringList pending {from};
    while (!pending.isEmpty()) {
        for (const QString &link : m_linked.value(pending.takeLast())) {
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
        // Looks the path up among the listed sources and not on disk, so a header no target lists
        // stays unresolved. For scan/StepData.h included from main/scan, the first root gives
        // main/scan/scan/StepData.h, which has no owner, and the second gives
        // main/scan/StepData.h.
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
        // An unresolved include gives an empty path, which has no owners, so Qt and system headers
        // drop out here. So does a header the target lists itself.
        const QStringList owners = m_owners.value(resolveInclude(path, include));
        if (owners.isEmpty() || owners.contains(target.name))
            continue;
        // A header that two libraries list (an interface both build on)
        // counts for the lowest of them.
        QString owner = owners.first();
        // With owners at layers 3 and 1 the one at 1 is taken, so an includer at layer 2 is not
        // reported as reaching upward. On a tie the first owner stays.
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
        // A link to any of the owners will do, direct or through other libraries, not just to the
        // lowest one.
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
        // Without a place in the order the target would sit at -1, below every listed layer, so
        // its links and includes are not checked. checkCycles() and checkSharedSources() still
        // cover it.
        if (!m_layerIndex.contains(target.folder)) {
            report(found, LayerViolation::UnlistedFolder,
                   QStringLiteral("%1 lies in %2, which is not in the layer order")
                       .arg(target.name, target.folder));
            continue;
        }
        checkLinks(target, found);
        for (const QString &source : target.sources)
            checkSource(target, source, found);
    }
    checkCycles(found);
    checkSharedSources(found);
    return found;
}

void LayerCheck::checkLinks(const LayerTarget &target, QList<LayerViolation> &found) const
{
    // Goes through the links as written, so that a report can quote an unreadable one. Libraries
    // the manifest does not have, and links within one layer, pass.
    for (const QString &link : m_written.value(target.name)) {
        const QString library = linkedLibrary(link);
        if (library.isEmpty())
            report(found, LayerViolation::UnreadableLink,
                   QStringLiteral("%1 links %2, a generator expression the check cannot read")
                       .arg(target.name, link));
        else if (m_targets.contains(library) && layerOf(library) > layerOf(target.name))
            report(found, LayerViolation::UpwardLink,
                   QStringLiteral("%1 (%2) links %3 (%4), a layer above it")
                       .arg(target.name, target.folder, library, m_targets.value(library)->folder));
    }
}

// Static libraries that link each other in a circle build only in the order
// the linker happens to see them. Reports each knot of libraries that reach
// one another once, with the shortest circle through its first library.
void LayerCheck::checkCycles(QList<LayerViolation> &found) const
{
    QSet<QString> inReportedKnot;
    for (const LayerTarget &start : m_manifest.targets) {
        if (inReportedKnot.contains(start.name))
            continue;
        // Doubles as the visited set. The start is not entered beforehand, so that a link back to
        // it is recorded and closes the circle.
        QHash<QString, QString> cameFrom; // library -> the one that links it on the way
        QStringList frontier {start.name};
        bool closed = false;
        // Goes outward one link at a time, so the start is first met again by a shortest way.
        while (!frontier.isEmpty() && !closed) {
            QStringList next;
            for (const QString &from : std::as_const(frontier)) {
                for (const QString &to : m_linked.value(from)) {
                    if (!m_targets.contains(to) || cameFrom.contains(to))
                        continue;
                    cameFrom.insert(to, from);
                    closed = closed || to == start.name;
                    next.append(to);
                }
            }
            frontier = next;
        }
        if (!closed)
            continue;
        QStringList circle {start.name};
        // Walks back from the start. For a -> b -> c -> a, cameFrom holds b from a, c from b and a
        // from c, so the circle grows from a to c, a and then b, c, a; the line after the loop
        // puts a in front.
        for (QString at = cameFrom.value(start.name); at != start.name; at = cameFrom.value(at))
            circle.prepend(at);
        circle.prepend(start.name);
        QStringList knot {start.name};
        // Two libraries share a knot only if each reaches the other, so knots do not overlap, and
        // marking all members keeps a later start from reporting the same knot again.
        for (const LayerTarget &other : m_manifest.targets) {
            if (other.name != start.name && reaches(start.name, other.name)
                && reaches(other.name, start.name))
                knot.append(other.name);
        }
        for (const QString &name : std::as_const(knot))
            inReportedKnot.insert(name);
        QString text
            = QStringLiteral("a circle of links: %1").arg(circle.join(QLatin1String(" -> ")));
        // The circle names its first library twice, hence the - 1. If a links b and c and both
        // link a, the circle a -> b -> a has 2 libraries but the knot 3, so the text lists them
        // all.
        if (knot.size() > circle.size() - 1)
            text += QStringLiteral(" (%1 libraries reach one another: %2)")
                        .arg(knot.size())
                        .arg(knot.join(QLatin1String(", ")));
        report(found, LayerViolation::LinkCycle, text);
    }
}

// A source compiled into two programs or libraries defines its functions
// twice in a process that loads both.
void LayerCheck::checkSharedSources(QList<LayerViolation> &found) const
{
    // Keeps the paths in manifest order, because a QHash has no fixed order and the reports could
    // change places between runs.
    QStringList order;
    QHash<QString, QStringList> compilers; // source -> the targets that compile it
    for (const LayerTarget &target : m_manifest.targets) {
        for (const QString &source : target.sources) {
            const QString path = QDir::cleanPath(source);
            // A source listed twice by one target is counted once, so a size above 1 below means
            // two different targets.
            if (!isCompiled(path) || compilers.value(path).contains(target.name))
                continue;
            if (!compilers.contains(path))
                order.append(path);
            compilers[path].append(target.name);
        }
    }
    for (const QString &path : std::as_const(order)) {
        const QStringList targets = compilers.value(path);
        if (targets.size() > 1)
            report(found, LayerViolation::SharedSource,
                   QStringLiteral("%1 is compiled into %2")
                       .arg(QDir(m_manifest.sourceRoot).relativeFilePath(path),
                            targets.join(QLatin1String(" and "))));
    }
}
