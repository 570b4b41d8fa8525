#include "RegistryManager.h"

#include "Preferences.h"
#include "SecretStore.h"
#include "SettingsFile.h"
#include "ValueTexts.h"
#include "WholeFile.h"
#include "core/AnalogInMap.h"
#include "core/ConnectionTarget.h"

#include "SettingsWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

// The elements of saved records, in order.
template<typename Records> QList<SavedConnections::Element> elementsOf(const Records &records)
{
    QList<SavedConnections::Element> elements;
    for (const auto &record : records)
        elements.append(record.element);
    return elements;
}

// The names of the secrets a list names, for connections that keep one.
QSet<QString> secretsNamed(const QList<SavedConnections::Element> &elements)
{
    QSet<QString> keys;
    for (const SavedConnections::Element &element : elements) {
        const QString key = secretKeyOf(element);
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

QStringList readStray(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Keeps the names, or takes the file away when there are none.
bool writeStray(const QString &path, const QStringList &keys, QString *error = nullptr)
{
    if (path.isEmpty())
        return false;
    if (keys.isEmpty())
        return QFile::remove(path) || !QFileInfo::exists(path);
    return WholeFile::save(path, keys.join(QLatin1Char('\n')).toUtf8() + '\n', error);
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
    // A save cut short may have left secrets that no listed connection
    // names; the start takes them away when no other window saves now.
    if (const QString stray = strayPath(); !stray.isEmpty() && QFileInfo::exists(stray))
        SettingsFile::underLock(m_settings->fileName(), [this] { removeStraySecrets(); });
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
    forgetDroppedFilePasswords();
    m_cacheChanges.reset(m_cache);
    m_savedConnections = connectionEntries();
    m_queryOptChanges.reset(variantMapFromIntIntMap(m_ssQueryOpts));
    m_analogMapChanges.reset(analogMapValues());
    m_preferences->markSaved();
}

// Whether the file's password of a record is still the one it shows.
bool RegistryManager::keepsFilePassword(const ConnectionTarget *record) const
{
    const auto inFile = m_filePasswords.constFind(record);
    return inFile != m_filePasswords.cend() && hasSecret(*record)
        && passwordFromBase64(inFile.value()) == record->password;
}

// A file password goes with its record, or once the store holds the record
// without it: the user cleared or retyped it, and a save wrote that.
void RegistryManager::forgetDroppedFilePasswords()
{
    for (auto it = m_filePasswords.begin(); it != m_filePasswords.end();) {
        if (connections.contains(it.key()) && keepsFilePassword(it.key()))
            ++it;
        else
            it = m_filePasswords.erase(it);
    }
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
            // Until a secret store takes it, the file keeps it as it was,
            // with its connection whatever login the user gives it.
            if (keepsFilePassword(record))
                saved.element.insert(QStringLiteral("Password"), m_filePasswords.value(record));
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
    QList<std::pair<ConnectionTarget *, QVariant>> withFilePassword;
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
            withFilePassword.append({record.get(), element.value(QStringLiteral("Password"))});
        connections.append(record.release());
    }

    // A password still in the file moves to the secret store now; the file
    // loses it at the first write of the connections. Without a secret
    // store the file keeps it.
    for (const auto &[record, stored] : std::as_const(withFilePassword)) {
        const SecretStore::Result result = m_secrets->write(secretKey(*record), record->password);
        if (result != SecretStore::Ok)
            m_filePasswords.insert(record, stored);
        noteSecretResult(result);
    }
}

QString RegistryManager::readPassword(const QString &key)
{
    QString secret;
    const SecretStore::Result result = m_secrets->read(key, secret);
    noteSecretResult(result);
    return result == SecretStore::Ok ? secret : QString();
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
        &m_saveProblem, secretSteps());
    m_leftAsItWas = result == SettingsFile::Result::LockNotHad
        || result == SettingsFile::Result::Refused;
    if (result == SettingsFile::Result::Saved) {
        keepAsSaved();
        m_loadedConnections.clear();
        return true;
    }
    if (m_saveProblem.isEmpty())
        m_saveProblem = tr("the system gave no reason");
    qCritical().noquote() << saveFailure();
    return false;
}

QString RegistryManager::saveFailure() const
{
    if (m_leftAsItWas) {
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
    if (SettingsFile::saveNow(
            *m_settings, [this](QSettings &s) { writeConnections(s); }, secretSteps())) {
        forgetDroppedFilePasswords();
        m_savedConnections = connectionEntries();
        m_loadedConnections.clear();
    }
}

// Puts the entries of the connection list that this window added, changed or
// deleted onto the list as the store s holds it, and works out what the
// secret store is to do for it; the caller holds the save lock.
void RegistryManager::writeConnections(QSettings &s)
{
    const ConnectionEntries now = connectionEntries();
    const QList<SavedConnections::Element> stored = SavedConnections::read(s);
    // A store without the list (the first start, a file removed meanwhile)
    // takes this window's whole list.
    const bool whole = !s.contains(kConnections + QStringLiteral("/size"));
    const auto storedOf = [&stored](const QString &entry) {
        QList<SavedConnections::Element> elements;
        for (const SavedConnections::Element &element : stored) {
            if (SavedConnections::entryOf(element) == entry)
                elements.append(element);
        }
        return elements;
    };
    m_secretChanges = SecretChanges();
    m_secretChanges.listedBefore = secretsNamed(stored);
    m_secretChanges.stray = readStray(strayPath());
    m_secretChanges.strayBefore = m_secretChanges.stray;
    // Secrets that may be named by no connection after this save: those of
    // the logins it replaces, also those another window saved meanwhile.
    QSet<QString> replaced(m_secretChanges.stray.cbegin(), m_secretChanges.stray.cend());
    // Logins that stay listed with the password this window took away.
    QSet<QString> cleared;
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
            changes.insert(entry, mergedEntry(storedOf(entry), saved, mine, whole, cleared));
            for (const SavedConnection &record : saved)
                replaced.insert(record.secretKey);
            replaced.unite(secretsNamed(storedOf(entry)));
            continue;
        }
        const auto loaded = m_loadedConnections.constFind(entry);
        if (loaded != m_loadedConnections.cend()
            && !SavedConnections::sameElements(loaded.value(), elementsOf(mine))
            && SavedConnections::sameElements(storedOf(entry), loaded.value()))
            changes.insert(entry, elementsOf(mine));
    }
    QList<SavedConnections::Element> after = stored;
    if (whole || !changes.isEmpty()) {
        after = SavedConnections::merged(stored, changes, entries);
        SavedConnections::write(s, after);
    }
    const QSet<QString> kept = secretsNamed(after) - cleared;
    for (const QString &key : std::as_const(replaced)) {
        if (!key.isEmpty() && !kept.contains(key))
            m_secretChanges.removals.append(key);
    }
    m_secretChanges.removals.sort();
}

// One entry that this window changed, as the store is to hold it. A
// connection deleted or renamed here replaces the store's entry whole;
// otherwise the entry is merged login by login: a login this window changed
// or added replaces the store's, one it left as it was keeps the store's
// (another window may have changed it since), and one that another window
// took away meanwhile is not brought back by a change of its other fields
// here. The passwords this window gave the logins it decides are planned for
// the secret store; cleared gets the secrets of those it decides without one.
QList<SavedConnections::Element>
RegistryManager::mergedEntry(const QList<SavedConnections::Element> &stored,
                             const QList<SavedConnection> &saved,
                             const QList<SavedConnection> &mine, bool whole, QSet<QString> &cleared)
{
    using SavedConnections::loginOf;
    const auto ofLogin = [](const QList<SavedConnection> &records, const QString &login) {
        QList<SavedConnection> found;
        for (const SavedConnection &record : records) {
            if (loginOf(record.element) == login)
                found.append(record);
        }
        return found;
    };
    const auto loginsOf = [](const QList<SavedConnection> &records) {
        QSet<QString> logins;
        for (const SavedConnection &record : records)
            logins.insert(loginOf(record.element));
        return logins;
    };
    const QSet<QString> savedLogins = loginsOf(saved);
    // A login renamed here (the entry's one login with another user name):
    // a password not typed anew is the one the secret store holds for it now.
    const SavedConnection *renamedFrom = nullptr;
    if (saved.size() == 1 && mine.size() == 1 && !loginsOf(mine).intersects(savedLogins))
        renamedFrom = &saved.first();

    QList<SavedConnections::Element> result;
    // The connection deleted or renamed here, or a store without the list:
    // this window's entry stands for the store's whole.
    if (whole || mine.isEmpty() || renamedFrom) {
        for (const SavedConnection &record : mine) {
            result.append(record.element);
            planSecret(record, ofLogin(saved, loginOf(record.element)), renamedFrom);
            if (record.secretKey.isEmpty())
                cleared.insert(secretKeyOf(record.element));
        }
        return result;
    }
    // Logins whose elements are this window's, and whose passwords it decides.
    QSet<QString> taken;
    QSet<QString> decided;
    const auto decide = [&](const QString &login) {
        decided.insert(login);
        const QList<SavedConnection> here = ofLogin(mine, login);
        const QList<SavedConnection> before = ofLogin(saved, login);
        bool withPassword = false;
        for (const SavedConnection &record : here) {
            withPassword = withPassword || !record.secretKey.isEmpty();
            planSecret(record, before, renamedFrom);
        }
        if (!withPassword && !here.isEmpty())
            cleared.insert(secretKeyOf(here.first().element));
    };
    const auto take = [&](const QString &login) {
        taken.insert(login);
        result += elementsOf(ofLogin(mine, login));
        decide(login);
    };
    QSet<QString> storedLogins;
    for (const SavedConnections::Element &element : stored) {
        const QString login = loginOf(element);
        storedLogins.insert(login);
        if (taken.contains(login))
            continue;
        const QList<SavedConnection> here = ofLogin(mine, login);
        const QList<SavedConnection> before = ofLogin(saved, login);
        if (!SavedConnections::sameElements(elementsOf(here), elementsOf(before))) {
            take(login);
            continue;
        }
        result.append(element);
        // Only its password changed here.
        if (here != before && !decided.contains(login))
            decide(login);
    }
    for (const SavedConnection &record : mine) {
        const QString login = loginOf(record.element);
        if (!taken.contains(login) && !storedLogins.contains(login) && !savedLogins.contains(login))
            take(login);
    }
    return result;
}

// The secret store's part in the save of one login of this window: a
// password typed here is written; one it left as it was stays as the secret
// store holds it now, also when another window changed it meanwhile.
void RegistryManager::planSecret(const SavedConnection &record,
                                 const QList<SavedConnection> &before,
                                 const SavedConnection *renamedFrom)
{
    if (record.secretKey.isEmpty())
        return;
    const bool unchanged = std::any_of(before.cbegin(), before.cend(), [&](const auto &earlier) {
        return earlier.secretKey == record.secretKey && earlier.password == record.password;
    });
    if (unchanged)
        return;
    QString password = record.password;
    if (before.isEmpty() && renamedFrom && !renamedFrom->secretKey.isEmpty()
        && renamedFrom->password == record.password) {
        QString current;
        const SecretStore::Result result = m_secrets->read(renamedFrom->secretKey, current);
        noteSecretResult(result);
        if (result == SecretStore::Ok)
            password = current;
    }
    m_secretChanges.writes.append({record.secretKey, password});
}

SettingsFile::Steps RegistryManager::secretSteps()
{
    return {[this](QString *error) { return writeSecrets(error); },
            [this](SettingsFile::Settled settled) { settleSecrets(settled); }};
}

// Once the new file is whole, before it takes the store's place: the new and
// changed passwords are written. The names of secrets that a kill from here
// on would leave named by no connection are kept beside the store first, so
// that a later save or start takes them away.
bool RegistryManager::writeSecrets(QString *error)
{
    SecretChanges &changes = m_secretChanges;
    QStringList stray = changes.stray;
    for (const auto &[key, password] : std::as_const(changes.writes)) {
        if (!changes.listedBefore.contains(key) && !m_warnedNoSecretService)
            stray.append(key);
    }
    stray += changes.removals;
    stray.removeDuplicates();
    if (stray != changes.stray) {
        QString problem;
        if (!writeStray(strayPath(), stray, &problem)) {
            if (error)
                *error = problem;
            return false;
        }
        changes.stray = stray;
    }
    for (const auto &[key, password] : std::as_const(changes.writes)) {
        // What it held, for a save that fails from here on to give back.
        std::optional<QString> before;
        bool known = true;
        if (changes.listedBefore.contains(key)) {
            QString held;
            const SecretStore::Result result = m_secrets->read(key, held);
            noteSecretResult(result);
            known = result != SecretStore::NoService;
            if (result == SecretStore::Ok)
                before = held;
        }
        const SecretStore::Result result = m_secrets->write(key, password);
        noteSecretResult(result);
        if (result == SecretStore::Ok && known)
            changes.done.append({key, before});
    }
    return true;
}

// Once the store holds the new list, and its folder is synced to the disk,
// the secrets it names no more go, and with them the names kept for a save
// cut short; a save that failed after writing passwords gives back what the
// secret store held before. A new list not yet surely on the disk may give
// way to the old one at a power loss: the secrets the old one names stay,
// their names kept beside the store for a later save or start to take away.
void RegistryManager::settleSecrets(SettingsFile::Settled settled)
{
    SecretChanges changes = std::exchange(m_secretChanges, SecretChanges());
    if (settled == SettingsFile::Settled::NotYetOnDisk)
        return;
    if (settled == SettingsFile::Settled::LeftAsItWas) {
        bool givenBack = true;
        for (auto it = changes.done.crbegin(); it != changes.done.crend(); ++it) {
            const SecretStore::Result result = it->second ? m_secrets->write(it->first, *it->second)
                                                          : m_secrets->remove(it->first);
            noteSecretResult(result);
            givenBack = givenBack && result != SecretStore::NoService;
        }
        if (givenBack && changes.stray != changes.strayBefore)
            writeStray(strayPath(), changes.strayBefore);
        return;
    }
    QStringList left;
    for (const QString &key : std::as_const(changes.removals)) {
        const SecretStore::Result result = m_secrets->remove(key);
        noteSecretResult(result);
        if (result == SecretStore::NoService)
            left.append(key);
    }
    if (left != changes.stray && !writeStray(strayPath(), left))
        qWarning().noquote() << "Could not update" << QDir::toNativeSeparators(strayPath());
}

// At the start, under the save lock: the secrets a save cut short may have
// left that the list as the store holds it names no more.
void RegistryManager::removeStraySecrets()
{
    // Only a list the disk surely holds decides: an earlier save's may have
    // missed its sync.
    if (!SettingsFile::syncFolder(strayPath()))
        return;
    m_settings->sync();
    const QSet<QString> listed = secretsNamed(SavedConnections::read(*m_settings));
    QStringList left;
    for (const QString &key : readStray(strayPath())) {
        if (listed.contains(key))
            continue;
        const SecretStore::Result result = m_secrets->remove(key);
        noteSecretResult(result);
        if (result == SecretStore::NoService)
            left.append(key);
    }
    writeStray(strayPath(), left);
}

// Beside the store's file (where its links lead): the names of secrets
// that a save of the list, cut short, may have left named by no connection.
// Empty when no file can be saved at the store's path.
QString RegistryManager::strayPath() const
{
    const QString file = SettingsFile::fileOf(m_settings->fileName());
    return file.isEmpty() ? QString() : file + QStringLiteral(".stray-secrets");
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
