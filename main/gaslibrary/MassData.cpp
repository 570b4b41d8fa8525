/*
 * Reads gas records from a JSON entry, a legacy text line or a JCAMP-DX file, writes them as JSON
 * and edits their fragment patterns. A pattern lives in two parallel lists, masses and
 * intensities, where one index means one fragment; normalized is derived from them in percent of
 * the strongest peak. Edits change the lists first and then call renormalize(), which rebuilds the
 * percentages and the principal mass. The JCAMP-DX reader fills only the lists, so a renormalize()
 * or normalizeIntensities() has to follow it.
 */
#include "MassData.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The text between a label line's first and second "=", trimmed.
QString labelValue(const QString &line)
{
    // Sections count from 0, so "##MW=18=x" gives "18", and a line without "=" gives an empty
    // text.
    return line.section(QLatin1Char('='), 1, 1).trimmed();
}

double largestOf(const QList<double> &values)
{
    // max_element() on an empty list returns the end iterator, which must not be dereferenced.
    return values.isEmpty() ? 0.0 : *std::max_element(values.cbegin(), values.cend());
}

} // namespace

QString MassData::importTimeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Succeeds only for an entry with a title and at least one usable fragment. On InvalidEntry the
// record may already be partly overwritten, so its contents no longer belong to one gas.
int MassData::fromJson(const QJsonObject &entry)
{
    name = entry.value(QLatin1String("title")).toString();
    mw = entry.value(QLatin1String("mw")).toDouble(0.0);
    if (name.isEmpty()) {
        qWarning().noquote() << "Invalid library species" << compactJson(entry);
        return GasLibCode::InvalidEntry;
    }
    cas = entry.value(QLatin1String("cas")).toString();
    formula = entry.value(QLatin1String("formula")).toString();
    comment = entry.value(QLatin1String("cmt")).toString();
    // An entry without the factors gets 1.0, which leaves a product unchanged.
    senFactor = entry.value(QLatin1String("senFactor")).toDouble(1.0);
    prFactor = entry.value(QLatin1String("prFactor")).toDouble(1.0);

    masses.clear();
    intensities.clear();
    normalized.clear();
    principalMass = 0;
    double principal = 0.0;
    // The map sorts by mass and holds one intensity per mass, the last one read. The ascending
    // order is what lets first() and last() serve as the mass limits below.
    QMap<int, double> fragments;
    const QJsonArray spectrum = entry.value(QLatin1String("spectrum")).toArray();
    for (const QJsonValue &element : spectrum) {
        const QJsonObject fragment = element.toObject();
        if (fragment.isEmpty())
            continue;
        // A missing or fractional mass reads as 0 and is dropped silently; a mass above the valid
        // range is dropped with a warning.
        const int mass = fragment.value(QLatin1String("m")).toInt(0);
        if (mass <= 0)
            continue;
        if (!isValidFragmentMass(mass)) {
            qWarning().noquote() << "Invalid fragment mass" << mass << "of" << name;
            continue;
        }
        // Intensities are stored as whole millionths: 250000 becomes 0.25. A number with a
        // fraction is no int for toInt() and gives 0.
        const double intensity = fragment.value(QLatin1String("i")).toInt(0) / 1e6;
        fragments.insert(mass, intensity);
        if (intensity > principal) {
            principalMass = mass;
            principal = intensity;
        }
    }
    fragmentCount = int(fragments.size());
    if (fragmentCount == 0) {
        qWarning().noquote() << "Empty library spectrum" << compactJson(entry);
        return GasLibCode::InvalidEntry;
    }
    masses = fragments.keys();
    intensities = fragments.values();
    firstMass = masses.first();
    lastMass = masses.last();
    // With a principal intensity of 0.8, a fragment of 0.2 becomes 25 percent. A pattern of zeros
    // gives 0 instead of dividing by zero.
    for (auto it = fragments.cbegin(); it != fragments.cend(); ++it)
        normalized.insert(it.key(), principal > 0 ? it.value() * 100.0 / principal : 0.0);
    return GasLibCode::Ok;
}

void MassData::toJson(QJsonObject &entry) const
{
    entry.insert(QLatin1String("title"), name.trimmed());
    entry.insert(QLatin1String("mw"), mw);
    entry.insert(QLatin1String("cas"), cas.trimmed());
    entry.insert(QLatin1String("formula"), formula.trimmed());
    entry.insert(QLatin1String("senFactor"), senFactor);
    entry.insert(QLatin1String("prFactor"), prFactor);
    entry.insert(QLatin1String("cmt"), comment);
    QJsonArray spectrum;
    // Stops at the shorter list, so a mass without an intensity is not written.
    for (qsizetype i = 0; i < masses.size() && i < intensities.size(); ++i) {
        QJsonObject fragment;
        fragment.insert(QLatin1String("m"), masses.at(i));
        // Millionths, rounded half up; the cast keeps the integer part.
        fragment.insert(QLatin1String("i"), qint64(intensities.at(i) * 1e6 + 0.5));
        spectrum.append(fragment);
    }
    entry.insert(QLatin1String("spectrum"), spectrum);
}

void MassData::readLegacyLine(QTextStream &stream)
{
    // The -1 survives when the line is too short or has fewer than six fields, which sets such a
    // line apart from one with a declared count.
    fragmentCount = -1;
    const QByteArray bytes = stream.readLine().toLocal8Bit();
    // The length counts bytes in the local encoding, not characters. A shorter line, such as an
    // empty one, is passed over without a warning.
    if (bytes.size() < 20)
        return;
    const QStringList fields = QString::fromLocal8Bit(bytes).split(QLatin1Char('|'));
    if (fields.size() < 6) {
        qWarning().noquote() << "Invalid legacy library line" << bytes;
        return;
    }
    name = fields.at(0).trimmed();
    cas = fields.at(1).trimmed();
    formula = fields.at(2).trimmed();
    mw = fields.at(3).trimmed().toDouble();
    fragmentCount = fields.at(4).trimmed().toInt();
    // The factor is stored in thousandths: "1250" gives 1.25.
    senFactor = fields.at(5).trimmed().toInt() / 1000.0;
    masses.clear();
    intensities.clear();
    normalized.clear();
    // Six fixed fields come before the fragments, so a declared count of 3 needs 9 fields. On a
    // mismatch the pattern stays empty while fragmentCount keeps the declared number.
    if (fields.size() != qsizetype(fragmentCount) + 6)
        return;

    // Opposite extremes, so the first valid mass replaces both. The fragments keep the order of
    // the line, which need not ascend, hence the running minimum and maximum.
    firstMass = 1000;
    lastMass = 0;
    bool skipped = false;
    for (qsizetype i = 6; i < fields.size(); ++i) {
        const QString field = fields.at(i);
        const int separator = int(field.indexOf(QLatin1Char(',')));
        // left() returns the whole text for a negative length, so a field without a separator
        // still gives its mass.
        const int mass = field.left(separator).trimmed().toInt();
        // A fragment without "," has no intensity.
        const double intensity
            = separator < 0 ? 0.0 : field.mid(separator + 1).trimmed().toInt() / 1e6;
        if (!isValidFragmentMass(mass)) {
            qWarning().noquote() << "Invalid fragment mass" << mass << "of" << name;
            skipped = true;
            continue;
        }
        masses.append(mass);
        intensities.append(intensity);
        firstMass = std::min(firstMass, mass);
        lastMass = std::max(lastMass, mass);
    }
    if (skipped)
        fragmentCount = int(masses.size());
    const double largest = largestOf(intensities);
    for (qsizetype i = 0; i < masses.size(); ++i)
        normalized.insert(masses.at(i), largest > 0 ? intensities.at(i) * 100.0 / largest : 0.0);
}

// Expects a fresh record: fragments are appended to what the lists hold, and fields the file does
// not name keep their values. An error code can leave the record half filled. Intensities are
// taken in the file's own scale, which normalizeIntensities() can bring to a maximum of 1.
int MassData::readJcampDx(const QString &path)
{
    if (!QFile::exists(path))
        return GasLibCode::FileMissing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return GasLibCode::OpenFailed;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.startsWith(QLatin1String("##TITLE"))) {
            const QString value = labelValue(line);
            // Such a title counts as an answer without a spectrum and ends the read before the
            // name is replaced.
            if (value.contains(QLatin1String("not found")))
                return GasLibCode::NoData;
            name = value;
        } else if (line.startsWith(QLatin1String("##CAS"))) {
            cas = labelValue(line);
        } else if (line.startsWith(QLatin1String("##MOLFORM"))) {
            formula = labelValue(line);
        } else if (line.startsWith(QLatin1String("##MW"))) {
            mw = labelValue(line).toDouble();
        } else if (line.startsWith(QLatin1String("##MAXX"))) {
            lastMass = labelValue(line).toInt();
        } else if (line.startsWith(QLatin1String("##MINX"))) {
            firstMass = labelValue(line).toInt();
        } else if (line.startsWith(QLatin1String("##NPOINTS"))) {
            fragmentCount = labelValue(line).toInt();
        } else if (line.startsWith(QLatin1String("##PEAK TABLE"))) {
            QStringList table;
            // A table that the file ends without "##END=" keeps its last line.
            while (!stream.atEnd()) {
                const QString row = stream.readLine();
                if (row.startsWith(QLatin1String("##END=")))
                    break;
                table.append(row);
            }
            const QStringList tokens = table.join(QLatin1Char(' '))
                                           .simplified()
                                           .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The count comes from "##NPOINTS", which therefore has to precede the table. "17,210
            // 18,999" makes two tokens; a blank after a comma would split a pair into two tokens
            // and upset the count.
            if (tokens.size() != fragmentCount)
                return GasLibCode::Corrupted;
            bool skipped = false;
            for (const QString &token : tokens) {
                const QStringList pair = token.split(QLatin1Char(','));
                if (pair.size() != 2)
                    return GasLibCode::Corrupted;
                const int mass = pair.at(0).toInt();
                if (!isValidFragmentMass(mass)) {
                    qWarning().noquote() << "Invalid fragment mass" << mass << "in" << path;
                    skipped = true;
                    continue;
                }
                masses.append(mass);
                intensities.append(pair.at(1).toDouble());
            }
            if (skipped)
                fragmentCount = int(masses.size());
        }
    }
    comment = QStringLiteral("From JDX. Imported on %1.").arg(importTimeText());
    return GasLibCode::Ok;
}

// Inserts before the first larger mass, so an ascending list stays ascending: 17 goes between 16
// and 18. A mass already present keeps its intensity; setFragmentIntensity() is the way to change
// it.
void MassData::addFragment(int mass, double intensity)
{
    if (masses.contains(mass))
        return;
    const auto next
        = std::find_if(masses.cbegin(), masses.cend(), [mass](int m) { return m > mass; });
    const qsizetype at = next - masses.cbegin();
    masses.insert(at, mass);
    intensities.insert(at, intensity);
    // A k of 0 rebuilds the derived values and leaves the intensities untouched.
    renormalize(0.0);
    ++fragmentCount;
    firstMass = masses.first();
    lastMass = masses.last();
}

void MassData::removeFragment(int mass)
{
    const qsizetype at = masses.indexOf(mass);
    if (at < 0)
        return;
    masses.removeAt(at);
    if (at < intensities.size())
        intensities.removeAt(at);
    renormalize(0.0);
    --fragmentCount;
    // first() and last() must not be called on an empty list, so removing the last fragment resets
    // both limits to 0.
    firstMass = masses.isEmpty() ? 0 : masses.first();
    lastMass = masses.isEmpty() ? 0 : masses.last();
}

void MassData::setFragmentIntensity(int mass, double intensity)
{
    const qsizetype at = masses.indexOf(mass);
    if (at < 0 || at >= intensities.size())
        return;
    intensities[at] = intensity;
    renormalize(0.0);
}

// Attenuation works in place, so a second call with k > 0 weakens the peaks again. With k = 0.01,
// mass 100 is multiplied by exp(-1), about 0.37.
void MassData::renormalize(double k)
{
    principalMass = 0;
    double principal = 0.0;
    const qsizetype count = std::min(masses.size(), intensities.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (k > 0)
            intensities[i] *= std::exp(-masses.at(i) * k);
        if (intensities.at(i) > principal) {
            principalMass = masses.at(i);
            principal = intensities.at(i);
        }
    }
    // Only logged: principalMass stays 0 and the percentages become 0. An empty pattern ends here
    // too.
    if (principal <= 0)
        qCritical() << name << formula << "MW" << mw
                    << "- Pricipal mass peak intensity is not a positive value";
    normalized.clear();
    for (qsizetype i = 0; i < count; ++i)
        normalized.insert(masses.at(i),
                          principal > 0 ? intensities.at(i) * 100.0 / principal : 0.0);
}

// Scales the intensities so that the largest becomes 1. A negative minimum is first shifted to 0:
// -1, 1, 3 become 0, 2, 4 and then 0, 0.5, 1. A positive minimum is not shifted.
void MassData::normalizeIntensities()
{
    if (intensities.isEmpty())
        return;
    double highest = largestOf(intensities);
    const double lowest = *std::min_element(intensities.cbegin(), intensities.cend());
    if (lowest < 0) {
        for (double &value : intensities)
            value -= lowest;
        // The maximum moves with the values; otherwise the division would not bring the top peak
        // to 1.
        highest -= lowest;
    }
    for (double &value : intensities)
        value = highest > 0 ? value / highest : 0.0;
    renormalize(0.0);
}

// True when the fragment at mass reaches ratio times the strongest peak within window masses on
// either side, itself included. With 0.4 at 27, 1.0 at 28, window 1 and ratio 0.5, mass 27 fails
// and 28 passes.
bool MassData::hasPeakAt(int mass, int window, double ratio) const
{
    if (masses.size() != intensities.size()) {
        qCritical() << name << "MW" << mw << "Intensities size not equal Masses size"
                    << "Masses:" << masses << "Intensities:" << intensities;
        return false;
    }
    // Marks a mass that the pattern does not hold, so an absent peak fails even when the
    // neighbourhood is empty.
    double own = -1.0;
    double local = 0.0;
    for (qsizetype i = 0; i < masses.size(); ++i) {
        const int m = masses.at(i);
        if (m == mass)
            own = intensities.at(i);
        if (m >= mass - window && m <= mass + window)
            local = std::max(local, intensities.at(i));
    }
    return own > -1.0 && own >= ratio * local;
}
