#pragma once

#include "ChangedKeys.h"
#include "SavedConnections.h"
#include "SettingsFile.h"
#include "core/AnalogInMap.h"
#include "core/SwEnums.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class ConnectionTarget;
class Preferences;
class QSettings;
class SecretStore;

// The one owner of the user settings store while the program runs: a cache
// that every window reads and writes by key, the saved connections, the
// auxiliary-signal query options, the analog-input mappings and the
// preferences. Everything is loaded at construction and written back by
// saveAll when the main window closes. Saved passwords go to the secret
// store, never into the settings file; one the file holds from an earlier
// version stays there until a secret store takes it. The secret store
// changes only with a save of the list that succeeds. Several windows share
// the store: a save writes only what this window changed since it loaded or
// last saved (and what the store lacks), so that what another window saved
// meanwhile stays; the lists go entry by entry (a connection, a query
// option, a field of an analog-input mapping), an entry both changed login
// by login.
class RegistryManager : public QObject
{
    Q_OBJECT

public:
    RegistryManager(std::unique_ptr<SecretStore> secrets, QObject *parent = nullptr);
    ~RegistryManager() override;

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Cache only; the store sees the value at saveValue or saveAll.
    void setValue(const QString &key, const QVariant &value);
    void saveValue(const QString &key);

    // Writes what changed in the cache and the records to the store; false (and a critical
    // log line) when the store could not be written whole, or not at all for
    // want of its save lock, and then keeps what it held before.
    bool saveAll();
    // What to tell the user when saveAll failed, with the system's reason.
    QString saveFailure() const;
    void saveConnections();
    // A record the program makes at every start (the local simulator's) is
    // no change of this window: it counts as loaded.
    void keepConnectionAsLoaded(const ConnectionTarget *record);

    static QStringList recentCfgFiles();
    static void addRecentCfgFile(const QString &path);

    QMap<int, int> ssQueryOpts() const;
    void setSsQueryOpt(int signalId, int option);
    void setSsQueryOpts(const QMap<int, int> &options);

    AnalogInMap *analogVinMap() const;
    AnalogInMap *analogIinMap() const;
    void setAnalogInMap(SW::AnalogSig sig, AnalogInMap *map);

    Preferences *preferences() const;

    // The saved connections. The connection manager shares these records and
    // keeps this list in step with its own; the registry deletes what is left.
    QList<ConnectionTarget *> connections;

Q_SIGNALS:
    void saveRequested();
    void ssQueryOptsChanged();
    void analogInMapChanged(SW::AnalogSig sig, AnalogInMap *map);

private:
    // One record as the store and the secret store keep it.
    struct SavedConnection
    {
        QVariantMap element;
        QString secretKey; // empty: no password is kept
        QString password;
        bool operator==(const SavedConnection &other) const = default;
    };
    using ConnectionEntries = QMap<QString, QList<SavedConnection>>;

    // What a save of the connection list does to the secret store, worked
    // out under the save lock from the list as the store holds it.
    struct SecretChanges
    {
        // Written before the new file takes the store's place.
        QList<std::pair<QString, QString>> writes;
        // Named by no listed connection once saved: removed after.
        QStringList removals;
        // The secrets the list named before the save.
        QSet<QString> listedBefore;
        // What a save cut short may have left: names of secrets no listed
        // connection may name (see strayPath), now and as this save found them.
        QStringList stray;
        QStringList strayBefore;
        // Written so far, with what each key held before (none: nothing).
        QList<std::pair<QString, std::optional<QString>>> done;
    };

    static QStringList recentCfgFiles(QSettings &settings);
    void loadAll();
    void loadConnections();
    void writeConnections(QSettings &s);
    QList<SavedConnections::Element> mergedEntry(const QList<SavedConnections::Element> &stored,
                                                 const QList<SavedConnection> &saved,
                                                 const QList<SavedConnection> &mine, bool whole,
                                                 QSet<QString> &cleared);
    void planSecret(const SavedConnection &record, const QList<SavedConnection> &before,
                    const SavedConnection *renamedFrom);
    SettingsFile::Steps secretSteps();
    bool writeSecrets(QString *error);
    void settleSecrets(SettingsFile::Settled settled);
    void removeStraySecrets();
    QString strayPath() const;
    void loadSsQueryOpts();
    QString readPassword(const QString &key);
    void noteSecretResult(int result);

    void keepAsSaved();
    bool keepsFilePassword(const ConnectionTarget *record) const;
    void forgetDroppedFilePasswords();
    ConnectionEntries connectionEntries() const;
    QVariantMap analogMapValues() const;

    QMap<QString, QVariant> m_cache;
    // What this window changed of each part since it loaded or last saved it.
    ChangedKeys m_cacheChanges;
    ChangedKeys m_queryOptChanges;
    ChangedKeys m_analogMapChanges;
    ConnectionEntries m_savedConnections;
    // The connection list as the store held it at the load, until the first
    // save: entries this window reads in another form than it writes them
    // (two alike, a password in the file, the simulator's) are written once
    // in its form, unless another window changed them meanwhile.
    SavedConnections::Entries m_loadedConnections;
    std::unique_ptr<SecretStore> m_secrets;
    QSettings *m_settings = nullptr;
    Preferences *m_preferences = nullptr;
    QMap<int, int> m_ssQueryOpts;
    AnalogInMap *m_analogVinMap = nullptr;
    AnalogInMap *m_analogIinMap = nullptr;
    // Passwords the settings file holds that no secret store took, by the
    // record they were loaded with: the file's value, kept with its
    // connection through edits of the login (user name, address, port)
    // while the password stays as it was, and dropped once a save wrote the
    // record without it (the user cleared or changed it) or the record went.
    QHash<const ConnectionTarget *, QVariant> m_filePasswords;
    SecretChanges m_secretChanges;
    bool m_warnedNoSecretService = false;
    // Why the last saveAll could not write the store.
    QString m_saveProblem;
    // Whether it wrote nothing: the save lock was not had, or the store's
    // path leads where no file can be saved.
    bool m_leftAsItWas = false;
};
