#pragma once

#include <QString>

// The help engine keeps its full-text index beside the collection it opens,
// and an installed collection lies in a folder the user cannot write. The
// viewer therefore opens a collection of its own in the user's cache that
// registers the documentation files of the shipped one, and registers them
// anew whenever a shipped file has changed (an update of the suite).
class LocalCollection
{
public:
    LocalCollection(QString shippedCollection, QString cacheFolder);

    // Brings the local collection up to date; false with error() on failure.
    bool prepare();

    QString filePath() const;
    QString error() const { return m_error; }
    // Whether prepare() registered a documentation file anew: its search
    // index must then be rebuilt.
    bool changed() const { return m_changed; }

private:
    QString m_shipped;
    QString m_cacheFolder;
    QString m_error;
    bool m_changed = false;
};
