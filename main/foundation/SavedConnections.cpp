/*
 * Turns connection records into key/value elements, reads and writes the list of them as a
 * settings array, and combines a stored list with changed entries. The entry key joins these
 * parts: it is built the same way from a record and from an element, so merged can match changes
 * against what the store holds. merged works on lists in memory alone, and its result reaches the
 * store only through write.
 */
#include "SavedConnections.h"

#include "core/ConnectionTarget.h"

#include <QSet>
#include <QSettings>

#include <algorithm>

namespace {

const QString kConnectionArray = QStringLiteral("Connection/Connections");

QString entryKey(int deviceType, const QString &target)
{
    return QStringLiteral("%1/%2").arg(deviceType).arg(target);
}

// A value as the store's text gives it back.
QString storedText(const QVariant &value)
{
    // A list of several items converts to an empty text as a variant, so joining the items keeps
    // two different lists from looking alike.
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList().join(QChar(0x1f));
    return value.toString();
}

bool sameElement(const SavedConnections::Element &a, const SavedConnections::Element &b)
{
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QVariant &other = b.value(it.key());
        // A port written as the number 22 and read back as the text "22" differs in type but
        // counts as equal.
        if (it.value().typeId() != other.typeId() && storedText(it.value()) == storedText(other))
            continue;
        if (it.value() != other)
            return false;
    }
    return true;
}

} // namespace

SavedConnections::Element SavedConnections::elementOf(const ConnectionTarget &record)
{
    Element element {
        {QStringLiteral("Type"), record.typeText()},
        {QStringLiteral("Device"), record.deviceType},
        {QStringLiteral("Target"), record.target},
    };
    if (record.type == ConnectionTarget::TcpIp) {
        element.insert(QStringLiteral("Port"), record.port);
        element.insert(QStringLiteral("UserName"), record.userName);
    } else if (record.type == ConnectionTarget::Serial) {
        element.insert(QStringLiteral("BaudRate"), record.baudRate);
    }
    return element;
}

QString SavedConnections::entryOf(const ConnectionTarget &record)
{
    return entryKey(record.deviceType, record.target);
}

QString SavedConnections::entryOf(const Element &element)
{
    // As the loader reads it: a device class that is no number is an RGA.
    bool ok = false;
    const int deviceType = element.value(QStringLiteral("Device")).toInt(&ok);
    return entryKey(ok ? deviceType : int(ConnectionTarget::Rga),
                    element.value(QStringLiteral("Target")).toString());
}

QString SavedConnections::loginOf(const Element &element)
{
    // One arg call takes all three texts, so a target containing something like %2 is not taken
    // for a placeholder. The port is left out: changing it keeps the login.
    return QStringLiteral("%1/%2/%3")
        .arg(entryOf(element), element.value(QStringLiteral("Type")).toString(),
             element.value(QStringLiteral("UserName")).toString());
}

bool SavedConnections::sameElements(const QList<Element> &a, const QList<Element> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameElement);
}

QList<SavedConnections::Element> SavedConnections::read(QSettings &settings)
{
    QList<Element> elements;
    const int size = settings.beginReadArray(kConnectionArray);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        Element element;
        // Asking the store for its keys keeps those that elementOf does not write, so an untouched
        // element goes back whole.
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            element.insert(key, settings.value(key));
        elements.append(element);
    }
    settings.endArray();
    return elements;
}

void SavedConnections::write(QSettings &settings, const QList<Element> &elements)
{
    // Otherwise a serial element written at the index of a former TCP/IP one would inherit its
    // UserName and Port.
    settings.remove(kConnectionArray);
    settings.beginWriteArray(kConnectionArray, int(elements.size()));
    for (int i = 0; i < elements.size(); ++i) {
        settings.setArrayIndex(i);
        const Element &element = elements.at(i);
        for (auto it = element.cbegin(); it != element.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    settings.endArray();
}

QList<SavedConnections::Element> SavedConnections::merged(const QList<Element> &stored,
                                                          const Entries &changes,
                                                          const QStringList &order)
{
    // With stored A1 B1 A2, changes A to A3 and C to C1, and order C, the first pass gives A3 B1
    // and drops A2, and the second appends C1.
    QList<Element> result;
    QSet<QString> placed;
    for (const Element &element : stored) {
        const QString entry = entryOf(element);
        const auto changed = changes.constFind(entry);
        if (changed == changes.cend()) {
            result.append(element);
        } else if (!placed.contains(entry)) {
            result += changed.value();
            placed.insert(entry);
        }
    }
    for (const QString &entry : order) {
        const auto changed = changes.constFind(entry);
        if (changed != changes.cend() && !placed.contains(entry)) {
            result += changed.value();
            placed.insert(entry);
        }
    }
    // Changes that neither the stored list nor order names still get in, by key, so none is lost.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!placed.contains(it.key()))
            result += it.value();
    }
    return result;
}
