#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// What one window changed of a keyed part of the shared settings store since
// it loaded or last saved it. A key counts as changed when its value differs
// from the one then, or when the window set it to another value in between:
// set back, it is still this window's choice over what another window saved
// meanwhile. A save writes only the changed keys onto the store as it stands.
class ChangedKeys
{
public:
    // What the store held of the part as this window loaded or saved it.
    void reset(const QVariantMap &saved);
    // Keys just saved on their own: they hold these values now.
    void keep(const QVariantMap &saved);

    // The window set key from before to after.
    void noteSet(const QString &key, const QVariant &before, const QVariant &after);
    // The user chose these keys, whatever their values.
    void mark(const QStringList &keys);

    bool isChanged(const QString &key, const QVariant &value) const;
    // The keys of now that changed, and those of the part now lacks that
    // were held then or set since.
    QStringList changed(const QVariantMap &now) const;
    QStringList removed(const QVariantMap &now) const;

    // Whether a value is the one the store gave: the file gives numbers and
    // truth values back as texts.
    static bool sameValue(const QVariant &value, const QVariant &saved);

private:
    QVariantMap m_saved;
    QSet<QString> m_set;
};
