/*
 * Keeps a list of gas records in memory and moves it to and from library files. Loading replaces
 * the list, while the three imports add to it and rename a record whose name is already taken.
 * JSON files pass through one shared reader that checks them before any entry is used; the file's
 * name decides whether loading parses it as JSON or as legacy text. The list holds raw pointers
 * owned by the library, so records are built in unique_ptr and released only on being added.
 * Changes stay in memory until the library is saved.
 */
#include "GasLibrary.h"

#include "foundation/EnumTexts.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SuiteFiles.h"
#include "foundation/WholeFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The end of a legacy text library's file name.
const QLatin1String legacySuffix(".data");

// Each caller turns these into its own result: load gives -1 for the first two failures and 0 for
// the last two, importLibrary gives a separate GasLibCode for each, and readPrincipalMasses only
// tells Ok from the rest.
enum class JsonRead { Ok, OpenFailed, ParseFailed, Empty, BadVersion };

// Opens and parses a library file, logging why it cannot be used.
JsonRead readLibraryJson(const QString &path, const char *parseFailedText, QJsonObject &top)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "Failed to open file" << path;
        return JsonRead::OpenFailed;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical() << parseFailedText << path << "Details:" << error.errorString();
        return JsonRead::ParseFailed;
    }
    // A document whose top level is an array yields an empty object here, so it is reported as
    // Empty too.
    top = document.object();
    if (top.isEmpty()) {
        qCritical() << path << "empty";
        return JsonRead::Empty;
    }
    // A missing version, or one written as text such as "1", falls back to 0 and is refused. Any
    // positive number passes, not just the 1 that save writes.
    const int version = top.value(QLatin1String("version")).toInt(0);
    if (version <= 0) {
        qCritical() << path << "invalid version" << top.value(QLatin1String("version"));
        return JsonRead::BadVersion;
    }
    return JsonRead::Ok;
}

// Splits at white space, dropping empty pieces.
QStringList whiteSpaceFields(const QString &line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return line.split(blanks, Qt::SkipEmptyParts);
}

} // namespace

GasLibrary::GasLibrary(const QString &filePath)
    : m_filePath(filePath)
{
}

GasLibrary::~GasLibrary()
{
    // Records taken out by removeSpecies are in m_removed, which deleteAllSpecies leaves alone, so
    // they are freed separately.
    deleteAllSpecies();
    qDeleteAll(m_removed);
}

void GasLibrary::deleteAllSpecies()
{
    qDeleteAll(m_species);
    m_species.clear();
}

// Returns the number of gases now held, 0 when the file gave none, or -1 when it could not be
// opened or parsed. A path given here is not remembered: a later save without a path still goes to
// m_filePath.
int GasLibrary::load(const QString &path)
{
    const QString target = path.isEmpty() ? m_filePath : path;
    // Read into a list of its own: a file that gives no gas leaves the
    // library as it was, so that a later save cannot write it empty.
    std::vector<std::unique_ptr<MassData>> read;
    if (isLegacyTextFile(target)) {
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return -1;
        QTextStream stream(&file);
        while (!stream.atEnd()) {
            auto record = std::make_unique<MassData>();
            record->readLegacyLine(stream);
            // A record is kept only when its stated fragment count equals the number of masses
            // read; otherwise it is dropped and reading goes on.
            if (record->fragmentCount == record->masses.size())
                read.push_back(std::move(record));
        }
    } else {
        QJsonObject top;
        switch (readLibraryJson(target, "Failed to parse file", top)) {
        case JsonRead::OpenFailed:
        case JsonRead::ParseFailed:
            return -1;
        case JsonRead::Empty:
        case JsonRead::BadVersion:
            return 0;
        case JsonRead::Ok:
            break;
        }
        // A missing "species" entry, or one that is not an array, gives an empty array and so ends
        // in the 0 result below.
        const QJsonArray entries = top.value(QLatin1String("species")).toArray();
        for (const QJsonValue &entry : entries) {
            auto record = std::make_unique<MassData>();
            if (record->fromJson(entry.toObject()) == GasLibCode::Ok)
                read.push_back(std::move(record));
        }
    }
    if (read.empty())
        return 0;
    // From here on, pointers handed out earlier by findSpecies or speciesAt are dangling.
    deleteAllSpecies();
    for (auto &record : read)
        m_species.append(record.release());
    return count();
}

// Returns the number of gases written, so 0 is a success for an empty library and -1 is the
// failure. Removed species are not written, as they have left m_species.
int GasLibrary::save(const QString &path) const
{
    const QString target = path.isEmpty() ? m_filePath : path;
    // load would read a file of this name as legacy text, so JSON written there could not be
    // loaded again.
    if (isLegacyTextFile(target)) {
        qCritical() << "A gas library is not written under the name of a legacy library:" << target;
        return -1;
    }
    QJsonArray entries;
    for (const MassData *record : m_species) {
        QJsonObject entry;
        record->toJson(entry);
        entries.append(entry);
    }
    QJsonObject top;
    top.insert(QLatin1String("species"), entries);
    // Without a positive version readLibraryJson would refuse the file.
    top.insert(QLatin1String("version"), 1);

    // The old file stays until the new one is complete.
    if (!WholeFile::save(target, QJsonDocument(top).toJson(QJsonDocument::Compact)))
        return -1;
    return count();
}

// Must run before the record joins the list, or it would find itself and be renamed. With "N2"
// present, a new "N2" becomes "N2 copy 1" and its comment says so.
void GasLibrary::resolveNameConflict(MassData &record, const char *logText) const
{
    if (indexOf(record.name) < 0)
        return;
    const QString oldName = record.name;
    record.name = uniqueCopyName(oldName);
    record.comment += QStringLiteral(" Renamed due to name conflict.");
    qInfo().noquote().nospace() << logText << oldName << " is renamed to " << record.name;
}

// Returns Ok once the file itself is usable, even if no entry was; count tells how many were
// added.
int GasLibrary::importLibrary(const QString &path, int &count)
{
    count = 0;
    QJsonObject top;
    switch (readLibraryJson(path, "Failed to parse file", top)) {
    case JsonRead::OpenFailed:
        return GasLibCode::OpenFailed;
    case JsonRead::ParseFailed:
        return GasLibCode::InvalidEntry;
    case JsonRead::Empty:
        return GasLibCode::NoData;
    case JsonRead::BadVersion:
        return GasLibCode::BadVersion;
    case JsonRead::Ok:
        break;
    }
    const QString now = MassData::importTimeText();
    const QJsonArray entries = top.value(QLatin1String("species")).toArray();
    for (const QJsonValue &entry : entries) {
        auto record = std::make_unique<MassData>();
        if (record->fromJson(entry.toObject()) != GasLibCode::Ok)
            continue;
        record->comment += QStringLiteral(" Imported on %1.").arg(now);
        // Each record is added before the next is checked, so two "Ar" entries in one file become
        // "Ar" and "Ar copy 1".
        resolveNameConflict(*record,
                            "Library import: there exists a chemical species with a same name. ");
        m_species.append(record.release());
        ++count;
    }
    return GasLibCode::Ok;
}

// Reads a first line with the number of records, then three lines for each: the quoted name, the
// masses and the intensities.
int GasLibrary::importLegacyLibrary(const QString &path, int &count)
{
    count = 0;
    if (!QFile::exists(path))
        return GasLibCode::FileMissing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return GasLibCode::OpenFailed;
    QTextStream stream(&file);
    bool ok = false;
    const int records = stream.readLine().trimmed().toInt(&ok);
    if (!ok || records <= 0)
        return GasLibCode::NoData;

    // The match runs from the first quote to the last and needs at least one character between
    // them.
    static const QRegularExpression quoted(QStringLiteral("\".+\""));
    const QString now = MassData::importTimeText();
    for (int n = 0; n < records; ++n) {
        const QRegularExpressionMatch match = quoted.match(stream.readLine());
        if (match.hasMatch()) {
            const QString name = match.captured().remove(QLatin1Char('"'));
            QList<int> masses;
            for (const QString &piece : whiteSpaceFields(stream.readLine())) {
                const int mass = piece.toInt();
                if (mass != 0 && MassData::isValidFragmentMass(mass))
                    masses.append(mass);
            }
            // Read even when no mass was valid, so that the next record starts at its own name
            // line.
            const QStringList values = whiteSpaceFields(stream.readLine());
            if (masses.isEmpty()) {
                qWarning() << "No intensity values for" << name << path;
            } else {
                // The map sorts by mass and keeps the last value of a repeated one: masses 28 14
                // 28 with values 100 7 90 give 14: 7 and 28: 90, two fragments. firstMass and
                // lastMass below rely on this order.
                QMap<int, double> fragments;
                for (qsizetype i = 0; i < masses.size(); ++i)
                    fragments.insert(masses.at(i),
                                     i < values.size() ? values.at(i).toDouble() : 0.0);
                auto record = std::make_unique<MassData>();
                record->name = name;
                record->comment = QStringLiteral("From legacy library. Imported on %1.").arg(now);
                resolveNameConflict(
                    *record,
                    "Legacy library import: there exists a chemical species with a same name. ");
                record->masses = fragments.keys();
                record->intensities = fragments.values();
                record->fragmentCount = int(fragments.size());
                record->firstMass = record->masses.first();
                record->lastMass = record->masses.last();
                record->renormalize(0.0);
                m_species.append(record.release());
                ++count;
            }
        }
        // Ends early when the file holds fewer records than its first line states.
        if (stream.atEnd())
            break;
    }
    return GasLibCode::Ok;
}

// A file that fails is logged and skipped. lastName is the final name, after any renaming, of the
// last file imported, and stays untouched when none was.
int GasLibrary::importJcampDx(const QStringList &paths, double k, QString &lastName)
{
    int imported = 0;
    for (const QString &path : paths) {
        auto record = std::make_unique<MassData>();
        const int code = record->readJcampDx(path);
        if (code != GasLibCode::Ok) {
            qCritical() << "Failed to read file" << path << errorText(code);
            continue;
        }
        resolveNameConflict(*record,
                            "JDX import: there exists a chemical species with a same name. ");
        record->renormalize(k);
        lastName = record->name;
        m_species.append(record.release());
        ++imported;
    }
    return imported;
}

int GasLibrary::indexOf(const QString &name, Qt::CaseSensitivity cs) const
{
    for (qsizetype i = 0; i < m_species.size(); ++i) {
        if (m_species.at(i)->name.compare(name, cs) == 0)
            return int(i);
    }
    return -1;
}

// Null when no name matches. The library keeps ownership of the record.
MassData *GasLibrary::findSpecies(const QString &name, Qt::CaseSensitivity cs) const
{
    return speciesAt(indexOf(name, cs));
}

MassData *GasLibrary::speciesAt(int index) const
{
    return index >= 0 && index < m_species.size() ? m_species.at(index) : nullptr;
}

bool GasLibrary::removeSpecies(int index)
{
    if (index < 0 || index >= m_species.size())
        return false;
    // The record is set aside rather than deleted, so pointers to it stay valid until the library
    // is destroyed. Later species move down one index.
    m_removed.append(m_species.takeAt(index));
    return true;
}

// Stores a copy under its name as given, without looking for a conflict.
void GasLibrary::appendSpecies(const MassData &record)
{
    m_species.append(new MassData(record));
}

// Puts the copy right after its source and returns its index, or -1 for a bad index. Duplicating
// "N2" three times gives "N2 copy", "N2 copy 1" and "N2 copy 2".
int GasLibrary::duplicateSpecies(int index)
{
    if (index < 0 || index >= m_species.size())
        return -1;
    auto copy = std::make_unique<MassData>(*m_species.at(index));
    const QString plain = copy->name + QStringLiteral(" copy");
    copy->name = indexOf(plain) < 0 ? plain : uniqueCopyName(copy->name);
    m_species.insert(index + 1, copy.release());
    return index + 1;
}

QString GasLibrary::uniqueCopyName(const QString &name) const
{
    for (int n = 1;; ++n) {
        const QString candidate = name + QStringLiteral(" copy ") + QString::number(n);
        if (indexOf(candidate) < 0)
            return candidate;
    }
}

// Scales each gas by its own highest intensity: 50, 100, 25 become 0.5, 1, 0.25.
void GasLibrary::normalizeAll()
{
    for (MassData *record : std::as_const(m_species)) {
        // max_element on an empty list returns the end, which must not be dereferenced.
        if (record->intensities.isEmpty())
            continue;
        const double highest
            = *std::max_element(record->intensities.cbegin(), record->intensities.cend());
        // Avoids dividing by zero when all intensities are 0.
        if (highest <= 0)
            continue;
        for (double &value : record->intensities)
            value /= highest;
    }
}

bool GasLibrary::isLegacyTextFile(const QString &path)
{
    // Only the file's own name counts; a folder such as "lib.database" says
    // nothing about the files in it.
    return QFileInfo(path).fileName().endsWith(legacySuffix);
}

// Turns "gases.data" into "gases.json" in the same folder; other names come back unchanged.
// Whether the file exists is not checked.
QString GasLibrary::libraryFileBeside(const QString &legacyPath)
{
    if (!isLegacyTextFile(legacyPath))
        return legacyPath;
    return legacyPath.chopped(legacySuffix.size()) + QStringLiteral(".json");
}

QString GasLibrary::defaultFilePath()
{
    return defaultGasLibraryPath();
}

void GasLibrary::installDefaultFile()
{
    const QString target = defaultFilePath();
    if (QFileInfo::exists(target))
        return;
    // QFile::copy creates no folders, so the data folder is made first.
    QDir().mkpath(appDataDir());
    const QString source = SuiteFiles::dataFile(gasLibraryFileName());
    if (!QFile::copy(source, target))
        qWarning().noquote() << QStringLiteral("Failed to copy %1 to %2").arg(source, target);
}

// Adds to the map without clearing it, and leaves it alone when the file cannot be used. A gas
// "Water" with formula "H2O" and principal mass 18 gives two keys for 18, or none if largestMass
// is below 18.
void GasLibrary::readPrincipalMasses(const QString &path, int largestMass, QMap<QString, int> &map)
{
    QJsonObject top;
    if (readLibraryJson(path, "Failed to parse JSON file", top) != JsonRead::Ok)
        return;
    const QJsonArray entries = top.value(QLatin1String("species")).toArray();
    for (const QJsonValue &entry : entries) {
        MassData record;
        if (record.fromJson(entry.toObject()) != GasLibCode::Ok
            || record.principalMass > largestMass)
            continue;
        // insert replaces an existing value, so of two gases sharing a name or formula the later
        // one counts.
        if (!record.name.isEmpty())
            map.insert(record.name, record.principalMass);
        if (!record.formula.isEmpty())
            map.insert(record.formula, record.principalMass);
    }
}
