#include "RegistryManager.h"

#include "Preferences.h"
#include "SecretStore.h"
#include "SettingsFile.h"
#include "ValueTexts.h"
#include "core/AnalogInMap.h"
#include "core/ConnectionTarget.h"

#include "SettingsWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

namespace {

const QString kConnections = QStringLiteral("Connection/Connections");
const QString kRecentCfgFiles = QStringLiteral("File/RecentCfgFiles");
const QString kQueryOpts = QStringLiteral("AuxiliarySignal/QueryOpts");
constexpr int kMaxRecentCfgFiles = 20;

// Keys the registry keeps in structures of its own, or that others write
// themselves; they never pass through the cache.
bool isKeptOutOfCache(const QString &key)
{
    static const QStringList excluded = {
        kConnections,
        QStringLiteral("Plot/CustomScales"),
        kRecentCfgFiles,
        kQueryOpts,
        QStringLiteral("AuxiliarySignal/AnalogVin"),
        QStringLiteral("AuxiliarySignal/AnalogIin"),
    };
    for (const QString &part : excluded) {
        if (key.contains(part, Qt::CaseSensitive))
            return true;
    }
    return key.contains(QLatin1String("Preferences"), Qt::CaseSensitive)
        && key != QLatin1String("Preferences/Geometry");
}

// A saved password's name in the secret store.
QString secretKey(const ConnectionTarget &target)
{
    return QStringLiteral("%1/%2/%3").arg(target.deviceType).arg(target.target, target.userName);
}

// The name a stored element's password would have, empty for an element
// that keeps none.
QString secretKeyOf(const SavedConnections::Element &element)
{
    if (ConnectionTarget::typeFromText(element.value(QStringLiteral("Type")).toString())
        != ConnectionTarget::TcpIp)
        return QString();
    ConnectionTarget record;
    bool ok = false;
    const int deviceType = element.value(QStringLiteral("Device")).toInt(&ok);
    record.deviceType = ok ? deviceType : int(ConnectionTarget::Rga);
    record.target = element.value(QStringLiteral("Target")).toString();
    record.userName = element.value(QStringLiteral("UserName")).toString();
    return secretKey(record);
}

bool hasSecret(const ConnectionTarget &target)
{
    return target.type == ConnectionTarget::TcpIp && !target.password.isEmpty();
}

// Older files kept the password as Base64 of its UTF-8 bytes.
QString passwordFromBase64(const QVariant &value)
{
    QByteArray bytes = QByteArray::fromBase64(value.toByteArray());
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes);
}

// Why the store at path could not be written, in the system's words. QSettings
// keeps no reason, so its steps are taken again without touching the store:
// the file opened for writing (or one made in its folder), then a new file of
// the store's size written beside it and thrown away. Empty when all succeed.
QString storeWriteProblem(const QString &path, qint64 size)
{
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return file.errorString();
    } else {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QTemporaryFile file(path);
        if (!file.open())
            return file.errorString();
    }
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return copy.errorString();
    const QByteArray block(64 * 1024, ' ');
    for (qint64 done = 0; done < size;) {
        const qint64 written
            = copy.write(block.constData(), qMin<qint64>(block.size(), size - done));
        if (written <= 0)
            return copy.errorString();
        done += written;
    }
    copy.cancelWriting();
    return QString();
}

const QMap<int, int> kDefaultQueryOpts
    = {{1000, 1}, {1100, 0}, {1200, 1}, {1300, 0}, {1400, 0}, {1500, 0}};

} // namespace

RegistryManager::RegistryManager(std::unique_ptr<SecretStore> secrets, QObject *parent)
    : QObject(parent)
    , m_secrets(std::move(secrets))
    , m_settings(new QSettings)
    , m_preferences(new Preferences(m_settings))
    , m_analogVinMap(new AnalogInMap(SW::Analog_V, this))
    , m_analogIinMap(new AnalogInMap(SW::Analog_I, this))
{
    // A save of an earlier process that was killed half-way left its names
    // of the file beside it.
    SettingsFile::removeLeftovers(m_settings->fileName());
    loadAll();
    // The plot library's custom scales are written under the same lock.
    Graphora::setSettingsWriter([](QSettings &settings, const SettingsFile::Write &write) {
        return SettingsFile::saveNow(settings, write);
    });
}

RegistryManager::~RegistryManager()
{
    m_cache.clear();
    qDeleteAll(connections);
    connections.clear();
    delete m_preferences;
    delete m_settings;
}

void RegistryManager::loadAll()
{
    const QStringList keys = m_settings->allKeys();
    for (const QString &key : keys) {
        if (!isKeptOutOfCache(key))
            m_cache.insert(key, m_settings->value(key));
    }
    loadConnections();
    loadSsQueryOpts();
    m_analogVinMap->loadSettings(m_settings);
    m_analogIinMap->loadSettings(m_settings);
    m_preferences->loadAll();
    keepAsSaved();
}

// What this window holds now counts as what the store holds of it.
void RegistryManager::keepAsSaved()
{
    m_cacheChanges.reset(m_cache);
    m_savedConnections = connectionEntries();
    m_queryOptChanges.reset(variantMapFromIntIntMap(m_ssQueryOpts));
    m_analogMapChanges.reset(analogMapValues());
    m_preferences->markSaved();
}

// The saved connections as this window would write them, by entry.
RegistryManager::ConnectionEntries RegistryManager::connectionEntries() const
{
    ConnectionEntries entries;
    for (const ConnectionTarget *record : connections) {
        SavedConnection saved {SavedConnections::elementOf(*record), QString(), QString()};
        if (hasSecret(*record)) {
            saved.secretKey = secretKey(*record);
            saved.password = record->password;
        }
        entries[SavedConnections::entryOf(*record)].append(saved);
    }
    return entries;
}

QVariantMap RegistryManager::analogMapValues() const
{
    QVariantMap values = m_analogVinMap->settingsValues();
    values.insert(m_analogIinMap->settingsValues());
    return values;
}

void RegistryManager::keepConnectionAsLoaded(const ConnectionTarget *record)
{
    if (!record)
        return;
    const QString entry = SavedConnections::entryOf(*record);
    m_savedConnections[entry] = connectionEntries().value(entry);
}

void RegistryManager::loadConnections()
{
    QList<ConnectionTarget *> withFilePassword;
    const QList<SavedConnections::Element> elements = SavedConnections::read(*m_settings);
    for (const SavedConnections::Element &element : elements) {
        m_loadedConnections[SavedConnections::entryOf(element)].append(element);
        const QString target = element.value(QStringLiteral("Target")).toString();
        // The connection manager makes the local simulator's connection itself.
        if (target == QLatin1String("127.0.0.1"))
            continue;
        auto record = std::make_unique<ConnectionTarget>();
        record->type = ConnectionTarget::typeFromText(element.value(QStringLiteral("Type")).toString());
        bool ok = false;
        const int deviceClass = element.value(QStringLiteral("Device")).toInt(&ok);
        record->deviceType = ok ? deviceClass : ConnectionTarget::Rga;
        record->target = target;
        record->status = Disconnected;
        bool fromFile = false;
        if (record->type == ConnectionTarget::TcpIp) {
            record->port = element.value(QStringLiteral("Port")).toString();
            record->userName = element.value(QStringLiteral("UserName")).toString();
            if (element.contains(QStringLiteral("Password"))) {
                record->password = passwordFromBase64(element.value(QStringLiteral("Password")));
                fromFile = true;
            } else {
                record->password = readPassword(secretKey(*record));
            }
        } else if (record->type == ConnectionTarget::Serial) {
            if (element.contains(QStringLiteral("BaudRate")))
                record->baudRate = element.value(QStringLiteral("BaudRate")).toInt();
        }
        const bool duplicate
            = std::any_of(connections.cbegin(), connections.cend(),
                          [&](const ConnectionTarget *known) { return *known == *record; });
        if (duplicate)
            continue;
        if (fromFile && hasSecret(*record))
            withFilePassword.append(record.get());
        connections.append(record.release());
    }

    // A password still in the file moves to the secret store now; the file
    // loses it at the first write of the connections.
    for (const ConnectionTarget *record : std::as_const(withFilePassword)) {
        const QString key = secretKey(*record);
        const SecretStore::Result result = m_secrets->write(key, record->password);
        if (result == SecretStore::Ok)
            m_storedSecrets.insert(key, record->password);
        noteSecretResult(result);
    }
}

QString RegistryManager::readPassword(const QString &key)
{
    QString secret;
    const SecretStore::Result result = m_secrets->read(key, secret);
    noteSecretResult(result);
    if (result != SecretStore::Ok)
        return QString();
    m_storedSecrets.insert(key, secret);
    return secret;
}

void RegistryManager::noteSecretResult(int result)
{
    if (result != SecretStore::NoService || m_warnedNoSecretService)
        return;
    m_warnedNoSecretService = true;
    qWarning() << "No secret service available: saved instrument passwords are kept for this "
                  "session only";
}

void RegistryManager::loadSsQueryOpts()
{
    m_ssQueryOpts.clear();
    if (m_settings->contains(kQueryOpts))
        intIntMapFromVariantMap(m_settings->value(kQueryOpts).toMap(), m_ssQueryOpts);
    if (m_ssQueryOpts.isEmpty())
        m_ssQueryOpts = kDefaultQueryOpts;
}

bool RegistryManager::contains(const QString &key) const
{
    return m_cache.contains(key);
}

QVariant RegistryManager::value(const QString &key, const QVariant &defaultValue) const
{
    return m_cache.value(key, defaultValue);
}

void RegistryManager::setValue(const QString &key, const QVariant &value)
{
    m_cacheChanges.noteSet(key, m_cache.value(key), value);
    m_cache.insert(key, value);
}

void RegistryManager::saveValue(const QString &key)
{
    const auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        return;
    const QVariant value = it.value();
    if (SettingsFile::saveNow(*m_settings, [&](QSettings &s) { s.setValue(key, value); }))
        m_cacheChanges.keep({{key, value}});
}

bool RegistryManager::saveAll()
{
    Q_EMIT saveRequested();
    m_saveProblem.clear();
    const SettingsFile::Result result = SettingsFile::save(
        *m_settings,
        [this](QSettings &s) {
            // The store as it stands now: what this window did not change
            // keeps what another window may have saved since.
            for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
                if (m_cacheChanges.isChanged(it.key(), it.value()) || !s.contains(it.key()))
                    s.setValue(it.key(), it.value());
            }
            writeConnections(s);
            const QVariantMap options = variantMapFromIntIntMap(m_ssQueryOpts);
            if (!s.contains(kQueryOpts)) {
                s.setValue(kQueryOpts, options);
            } else {
                const QStringList changed = m_queryOptChanges.changed(options);
                const QStringList removed = m_queryOptChanges.removed(options);
                if (!changed.isEmpty() || !removed.isEmpty()) {
                    QVariantMap stored = s.value(kQueryOpts).toMap();
                    for (const QString &id : changed)
                        stored.insert(id, options.value(id));
                    for (const QString &id : removed)
                        stored.remove(id);
                    s.setValue(kQueryOpts, stored);
                }
            }
            const QVariantMap mapValues = analogMapValues();
            for (auto it = mapValues.cbegin(); it != mapValues.cend(); ++it) {
                if (m_analogMapChanges.isChanged(it.key(), it.value()) || !s.contains(it.key()))
                    s.setValue(it.key(), it.value());
            }
            m_preferences->saveAll(s);
        },
        &m_saveProblem);
    m_lockNotHad = result == SettingsFile::Result::LockNotHad;
    if (result == SettingsFile::Result::Saved) {
        keepAsSaved();
        m_loadedConnections.clear();
        return true;
    }
    const QString path = m_settings->fileName();
    if (m_saveProblem.isEmpty()) {
        // The text the store would have is not known here: the old file's
        // size, and at least a generous block, stands in for it.
        m_saveProblem = storeWriteProblem(path, qMax<qint64>(QFileInfo(path).size(), 64 * 1024));
    }
    if (m_saveProblem.isEmpty())
        m_saveProblem = tr("the system gave no reason");
    qCritical().noquote() << saveFailure();
    return false;
}

QString RegistryManager::saveFailure() const
{
    if (m_lockNotHad) {
        return tr("The settings of this session are not saved: the settings file %1 was left as "
                  "it was, because %2.")
            .arg(QDir::toNativeSeparators(m_settings->fileName()), m_saveProblem);
    }
    return tr("Failed to write the settings file %1: %2. The settings of this session are not "
              "saved.")
        .arg(QDir::toNativeSeparators(m_settings->fileName()), m_saveProblem);
}

void RegistryManager::saveConnections()
{
    if (SettingsFile::saveNow(*m_settings, [this](QSettings &s) { writeConnections(s); })) {
        m_savedConnections = connectionEntries();
        m_loadedConnections.clear();
    }
}

// Puts the entries of the connection list that this window added, changed or
// deleted onto the list as the store s holds it; the caller holds the save
// lock.
void RegistryManager::writeConnections(QSettings &s)
{
    const ConnectionEntries now = connectionEntries();
    const QList<SavedConnections::Element> stored = SavedConnections::read(s);
    // A store without the list (the first start, a file removed meanwhile)
    // takes this window's whole list.
    const bool whole = !s.contains(kConnections + QStringLiteral("/size"));
    const auto elementsOf = [](const QList<SavedConnection> &records) {
        QList<SavedConnections::Element> elements;
        for (const SavedConnection &record : records)
            elements.append(record.element);
        return elements;
    };
    const auto storedOf = [&stored](const QString &entry) {
        QList<SavedConnections::Element> elements;
        for (const SavedConnections::Element &element : stored) {
            if (SavedConnections::entryOf(element) == entry)
                elements.append(element);
        }
        return elements;
    };
    // In the order of this window's list, which new entries take.
    QStringList entries;
    for (const ConnectionTarget *record : std::as_const(connections))
        entries.append(SavedConnections::entryOf(*record));
    entries += m_savedConnections.keys() + m_loadedConnections.keys();
    entries.removeDuplicates();
    SavedConnections::Entries changes;
    for (const QString &entry : std::as_const(entries)) {
        const QList<SavedConnection> mine = now.value(entry);
        const QList<SavedConnection> saved = m_savedConnections.value(entry);
        if (whole || mine != saved) {
            changes.insert(entry, elementsOf(mine));
            // The passwords of what it replaces go with it, also of logins
            // another window saved meanwhile.
            QStringList replaced;
            for (const SavedConnection &record : saved)
                replaced << record.secretKey;
            for (const SavedConnections::Element &element : storedOf(entry))
                replaced << secretKeyOf(element);
            saveSecrets(replaced, mine);
            continue;
        }
        const auto loaded = m_loadedConnections.constFind(entry);
        if (loaded != m_loadedConnections.cend()
            && !SavedConnections::sameElements(loaded.value(), elementsOf(mine))
            && SavedConnections::sameElements(storedOf(entry), loaded.value()))
            changes.insert(entry, elementsOf(mine));
    }
    if (whole || !changes.isEmpty())
        SavedConnections::write(s, SavedConnections::merged(stored, changes, entries));
}

// The passwords of one entry follow it into the secret store: new and changed
// ones are written, those of the replaced logins it no longer keeps removed.
void RegistryManager::saveSecrets(const QStringList &replaced,
                                  const QList<SavedConnection> &after)
{
    QSet<QString> kept;
    for (const SavedConnection &record : after) {
        if (record.secretKey.isEmpty())
            continue;
        kept.insert(record.secretKey);
        const auto known = m_storedSecrets.constFind(record.secretKey);
        if (known != m_storedSecrets.cend() && known.value() == record.password)
            continue;
        const SecretStore::Result result = m_secrets->write(record.secretKey, record.password);
        if (result == SecretStore::Ok)
            m_storedSecrets.insert(record.secretKey, record.password);
        noteSecretResult(result);
    }
    QSet<QString> removed;
    for (const QString &key : replaced) {
        if (key.isEmpty() || kept.contains(key) || removed.contains(key))
            continue;
        removed.insert(key);
        const SecretStore::Result result = m_secrets->remove(key);
        if (result != SecretStore::NoService)
            m_storedSecrets.remove(key);
        noteSecretResult(result);
    }
}

QStringList RegistryManager::recentCfgFiles()
{
    QSettings settings;
    return recentCfgFiles(settings);
}

QStringList RegistryManager::recentCfgFiles(QSettings &settings)
{
    QStringList files;
    const int size = settings.beginReadArray(kRecentCfgFiles);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const QString name = settings.value(QStringLiteral("FileName")).toString();
        if (!name.isEmpty())
            files.append(name);
    }
    settings.endArray();
    return files;
}

void RegistryManager::addRecentCfgFile(const QString &path)
{
    QSettings settings;
    SettingsFile::saveNow(settings, [&](QSettings &store) {
        // The list as the store holds it now: another window may have added
        // to it since this one read it.
        QStringList files = recentCfgFiles(store);
        files.removeOne(path);
        files.prepend(path);
        while (files.size() > kMaxRecentCfgFiles)
            files.removeLast();
        store.beginWriteArray(kRecentCfgFiles);
        for (int i = 0; i < files.size(); ++i) {
            store.setArrayIndex(i);
            store.setValue(QStringLiteral("FileName"), files.at(i));
        }
        store.endArray();
    });
}

QMap<int, int> RegistryManager::ssQueryOpts() const
{
    return m_ssQueryOpts;
}

void RegistryManager::setSsQueryOpt(int signalId, int option)
{
    if (option < 0)
        return;
    const auto known = m_ssQueryOpts.constFind(signalId);
    m_queryOptChanges.noteSet(QString::number(signalId),
                              known == m_ssQueryOpts.cend() ? QVariant() : QVariant(known.value()),
                              option);
    m_ssQueryOpts.insert(signalId, option);
}

void RegistryManager::setSsQueryOpts(const QMap<int, int> &options)
{
    if (options == m_ssQueryOpts)
        return;
    const QVariantMap before = variantMapFromIntIntMap(m_ssQueryOpts);
    const QVariantMap after = variantMapFromIntIntMap(options);
    QStringList ids = before.keys() + after.keys();
    ids.removeDuplicates();
    for (const QString &id : std::as_const(ids))
        m_queryOptChanges.noteSet(id, before.value(id), after.value(id));
    m_ssQueryOpts = options;
    Q_EMIT ssQueryOptsChanged();
}

AnalogInMap *RegistryManager::analogVinMap() const
{
    return m_analogVinMap;
}

AnalogInMap *RegistryManager::analogIinMap() const
{
    return m_analogIinMap;
}

void RegistryManager::setAnalogInMap(SW::AnalogSig sig, AnalogInMap *map)
{
    AnalogInMap *own = nullptr;
    if (sig == SW::Analog_V)
        own = m_analogVinMap;
    else if (sig == SW::Analog_I)
        own = m_analogIinMap;
    if (!own || !map || !(*map != *own))
        return;
    const QVariantMap before = own->settingsValues();
    own->copyFrom(*map);
    const QVariantMap after = own->settingsValues();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        m_analogMapChanges.noteSet(it.key(), before.value(it.key()), it.value());
    Q_EMIT analogInMapChanged(sig, own);
}

Preferences *RegistryManager::preferences() const
{
    return m_preferences;
}
