#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the configure step writes about the suite's folders: the layer
// order and, per program or library of a layer folder, its direct links
// and its source files.
struct LayerTarget
{
    QString name;
    QString folder; // relative to the source root
    QStringList links; // as written, generator expressions included
    QStringList sources; // absolute paths
    // Links it hands to its dependents (INTERFACE and PUBLIC), as written.
    QStringList interfaceLinks;
};

struct LayerManifest
{
    QString sourceRoot;
    QStringList layers; // folders, bottom first
    QList<LayerTarget> targets;

    // Lines of "root", "layer", "target", "link", "interface" and "source"
    // records, fields separated by tabs. False with the reason on a line it
    // cannot read.
    bool read(const QString &path, QString *error);
};

// One place where a folder uses a folder above it, a header of a library it
// does not link, a link the check cannot read, libraries that link each
// other in a circle, or a source that two programs or libraries compile.
struct LayerViolation
{
    enum Kind {
        UnlistedFolder,
        UpwardLink,
        UpwardInclude,
        UnlinkedInclude,
        UnreadableLink,
        LinkCycle,
        SharedSource
    };
    Kind kind;
    QString file; // the source with the include, or empty for a link
    int line = 0;
    QString text;
};

// Holds a manifest to its order: a folder may use its own folder and the
// folders listed before it, a source may include a header of another library
// only when its library links that one, directly or through others, no
// library reaches itself through its links, and each source file is compiled
// once, into one program or library. A link handed to the dependents counts
// as any other. A link written as $<BUILD_INTERFACE:lib> or $<LINK_ONLY:lib>
// counts as a link to lib, and the objects of a library the target links
// anyway, under any condition, as that link; any other generator expression
// is refused.
class LayerCheck
{
public:
    explicit LayerCheck(const LayerManifest &manifest);

    QList<LayerViolation> violations() const;

private:
    int layerOf(const QString &target) const;
    bool reaches(const QString &from, const QString &to) const;
    void checkLinks(const LayerTarget &target, QList<LayerViolation> &found) const;
    void checkCycles(QList<LayerViolation> &found) const;
    void checkSharedSources(QList<LayerViolation> &found) const;
    QString resolveInclude(const QString &includer, const QString &include) const;
    void checkSource(const LayerTarget &target, const QString &path,
                     QList<LayerViolation> &found) const;

    LayerManifest m_manifest;
    QHash<QString, int> m_layerIndex; // folder -> position
    QHash<QString, const LayerTarget *> m_targets; // name -> target
    QHash<QString, QStringList> m_written; // name -> its own and its interface links, once each
    QHash<QString, QStringList> m_linked; // name -> the libraries its links name
    QHash<QString, QStringList> m_owners; // header path -> targets listing it
};
