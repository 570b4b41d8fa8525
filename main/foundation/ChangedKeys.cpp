/*
 * Compares the window's current map with a snapshot of the store, plus a set of touched keys, to
 * tell a save what to write and delete. reset replaces the snapshot and forgets every touched key;
 * keep does the same for single keys. Before the first reset the snapshot is empty, so a key
 * counts as changed whatever its value.
 */
#include "ChangedKeys.h"

void ChangedKeys::reset(const QVariantMap &saved)
{
    m_saved = saved;
    m_set.clear();
}

void ChangedKeys::keep(const QVariantMap &saved)
{
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        m_saved.insert(it.key(), it.value());
        m_set.remove(it.key());
    }
}

void ChangedKeys::noteSet(const QString &key, const QVariant &before, const QVariant &after)
{
    if (before.isValid() != after.isValid() || !sameValue(after, before))
        m_set.insert(key);
}

void ChangedKeys::mark(const QStringList &keys)
{
    for (const QString &key : keys)
        m_set.insert(key);
}

bool ChangedKeys::isChanged(const QString &key, const QVariant &value) const
{
    if (m_set.contains(key))
        return true;
    const auto saved = m_saved.constFind(key);
    return saved == m_saved.cend() || !sameValue(value, saved.value());
}

QStringList ChangedKeys::changed(const QVariantMap &now) const
{
    QStringList keys;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (isChanged(it.key(), it.value()))
            keys.append(it.key());
    }
    return keys;
}

QStringList ChangedKeys::removed(const QVariantMap &now) const
{
    QStringList keys;
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (!now.contains(it.key()))
            keys.append(it.key());
    }
    // A key set and dropped again since the load is in neither map, yet another window may have
    // saved it. The second test avoids listing a snapshot key twice.
    for (const QString &key : m_set) {
        if (!now.contains(key) && !m_saved.contains(key))
            keys.append(key);
    }
    return keys;
}

bool ChangedKeys::sameValue(const QVariant &value, const QVariant &saved)
{
    if (value == saved)
        return true;
    const bool valueIsText = value.typeId() == QMetaType::QString;
    const bool savedIsText = saved.typeId() == QMetaType::QString;
    // Only a text against a non-text goes on: 5 matches "5", but 1.0 turns into "1" and so differs
    // from "1.0".
    if (valueIsText == savedIsText)
        return false;
    const QVariant &other = valueIsText ? saved : value;
    return other.canConvert<QString>() && value.toString() == saved.toString();
}
