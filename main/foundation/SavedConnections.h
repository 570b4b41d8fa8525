#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ConnectionTarget;
class QSettings;

// The saved connections as the settings store keeps them: the array
// "Connection/Connections", one element per record. Windows that share the
// store merge the list entry by entry, an entry being what the list holds of
// one device class and target: a window writes the entries it changed onto
// the list as the store holds it, and leaves the others as they stand.
namespace SavedConnections {

using Element = QVariantMap;
// Elements by entry, in list order.
using Entries = QMap<QString, QList<Element>>;

// The keys and values a record is written with.
Element elementOf(const ConnectionTarget &record);
// The entry of a record, or of an element as the loader reads it.
QString entryOf(const ConnectionTarget &record);
QString entryOf(const Element &element);
// One login of an entry: its connection type and, for TCP/IP, its user name.
// Windows merge an entry that both changed login by login.
QString loginOf(const Element &element);
// Whether two lists hold the same keys and values, a value given back by the
// store as a text counting as the value written.
bool sameElements(const QList<Element> &a, const QList<Element> &b);

// The elements as the store holds them, in order, with every key they have.
QList<Element> read(QSettings &settings);
// The list replaced by elements; nothing of a longer list stays behind.
void write(QSettings &settings, const QList<Element> &elements);
// The stored elements with each entry of changes put in place of the stored
// elements of that entry, where the first of them stood, or else at the end
// in the order of order; an entry of changes without elements takes the
// stored ones away.
QList<Element> merged(const QList<Element> &stored, const Entries &changes,
                      const QStringList &order);

} // namespace SavedConnections
