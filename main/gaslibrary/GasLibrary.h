#pragma once

#include "MassData.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The gas library in memory: an ordered list of owned species bound to one
// library file ("gaslib.json"), with its imports and the default file.
// Every user loads a library of its own; the file is what they share.
class GasLibrary
{
public:
    explicit GasLibrary(const QString &filePath = QString());
    ~GasLibrary();
    GasLibrary(const GasLibrary &) = delete;
    GasLibrary &operator=(const GasLibrary &) = delete;

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    const QList<MassData *> &species() const { return m_species; }
    int count() const { return int(m_species.size()); }

    // Number of species read, 0 when the file gives none (an empty or
    // unversioned file, no valid entry or line), -1 when it cannot be opened
    // or parsed. Only a file that gives species replaces the library's.
    int load(const QString &path = QString());
    // Number of species written, -1 when the file cannot be written. The
    // library form is never written under a legacy text library's name,
    // where it would no longer read as a library.
    int save(const QString &path = QString()) const;

    int importLibrary(const QString &path, int &count);
    int importLegacyLibrary(const QString &path, int &count);
    int importJcampDx(const QStringList &paths, double k, QString &lastName);

    int indexOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    MassData *findSpecies(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    MassData *speciesAt(int index) const;
    // The record leaves the list but stays readable until the library goes.
    bool removeSpecies(int index);
    int duplicateSpecies(int index);
    // A copy of the record joins the end of the list.
    void appendSpecies(const MassData &record);
    QString uniqueCopyName(const QString &name) const;
    void normalizeAll();

    // A file whose own name ends in ".data" holds the legacy text form.
    static bool isLegacyTextFile(const QString &path);
    // The library file that takes the gases of a legacy text library:
    // "gases.data" gives "gases.json" in the same folder.
    static QString libraryFileBeside(const QString &legacyPath);

    static QString defaultFilePath();
    static void installDefaultFile();
    static void readPrincipalMasses(const QString &path, int largestMass, QMap<QString, int> &map);

private:
    void deleteAllSpecies();
    // A record whose name the library holds takes a copy name and says so.
    void resolveNameConflict(MassData &record, const char *logText) const;

    QString m_filePath;
    QList<MassData *> m_species;
    QList<MassData *> m_removed;
};
