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
#include <tuple>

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

// Whether a value of the cache is the one the store gave: the file gives
// numbers and truth values back as texts.
bool sameValue(const QVariant &value, const QVariant &saved)
{
    if (value == saved)
        return true;
    const bool valueIsText = value.typeId() == QMetaType::QString;
    const bool savedIsText = saved.typeId() == QMetaType::QString;
    if (valueIsText == savedIsText)
        return false;
    const QVariant &other = valueIsText ? saved : value;
    return other.canConvert<QString>() && value.toString() == saved.toString();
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
    Graphora::setSettingsWriter(&SettingsFile::saveNow);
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
    m_savedCache = m_cache;
    m_savedConnections = storedConnections();
    m_savedSsQueryOpts = m_ssQueryOpts;
    m_savedVinMap = std::make_unique<AnalogInMap>(*m_analogVinMap);
    m_savedIinMap = std::make_unique<AnalogInMap>(*m_analogIinMap);
    m_preferences->markSaved();
}

// The saved connections as the store and the secret store keep them.
QList<QStringList> RegistryManager::storedConnections() const
{
    QList<QStringList> stored;
    for (const ConnectionTarget *record : connections) {
        stored.append({record->typeText(), QString::number(record->deviceType), record->target,
                       record->port, record->userName, QString::number(record->baudRate),
                       record->password});
    }
    return stored;
}

void RegistryManager::loadConnections()
{
    QList<ConnectionTarget *> withFilePassword;
    QSettings &s = *m_settings;
    const int size = s.beginReadArray(kConnections);
    for (int i = 0; i < size; ++i) {
        s.setArrayIndex(i);
        const QString target = s.value(QStringLiteral("Target")).toString();
        // The connection manager makes the local simulator's connection itself.
        if (target == QLatin1String("127.0.0.1"))
            continue;
        auto record = std::make_unique<ConnectionTarget>();
        record->type = ConnectionTarget::typeFromText(s.value(QStringLiteral("Type")).toString());
        bool ok = false;
        const int deviceClass = s.value(QStringLiteral("Device")).toInt(&ok);
        record->deviceType = ok ? deviceClass : ConnectionTarget::Rga;
        record->target = target;
        record->status = Disconnected;
        bool fromFile = false;
        if (record->type == ConnectionTarget::TcpIp) {
            record->port = s.value(QStringLiteral("Port")).toString();
            record->userName = s.value(QStringLiteral("UserName")).toString();
            if (s.contains(QStringLiteral("Password"))) {
                record->password = passwordFromBase64(s.value(QStringLiteral("Password")));
                fromFile = true;
            } else {
                record->password = readPassword(secretKey(*record));
            }
        } else if (record->type == ConnectionTarget::Serial) {
            if (s.contains(QStringLiteral("BaudRate")))
                record->baudRate = s.value(QStringLiteral("BaudRate")).toInt();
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
    s.endArray();

    // A password still in the file moves to the secret store now; the file
    // loses it at the next write of the connections.
    m_rewriteConnections = !withFilePassword.isEmpty();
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
    m_cache.insert(key, value);
}

void RegistryManager::saveValue(const QString &key)
{
    const auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        return;
    const QVariant value = it.value();
    if (SettingsFile::saveNow(*m_settings, [&] { m_settings->setValue(key, value); }))
        m_savedCache.insert(key, value);
}

bool RegistryManager::saveAll()
{
    Q_EMIT saveRequested();
    m_saveProblem.clear();
    const SettingsFile::Result result = SettingsFile::save(
        *m_settings,
        [this] {
            // The store as it stands now: what this window did not change
            // keeps what another window may have saved since.
            QSettings &s = *m_settings;
            for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
                const auto saved = m_savedCache.constFind(it.key());
                if (saved == m_savedCache.cend() || !sameValue(it.value(), saved.value())
                    || !s.contains(it.key()))
                    s.setValue(it.key(), it.value());
            }
            if (m_rewriteConnections || storedConnections() != m_savedConnections
                || !s.contains(kConnections + QStringLiteral("/size")))
                writeConnections();
            if (m_ssQueryOpts != m_savedSsQueryOpts || !s.contains(kQueryOpts))
                s.setValue(kQueryOpts, variantMapFromIntIntMap(m_ssQueryOpts));
            const std::tuple<AnalogInMap *, AnalogInMap *, QString> maps[] = {
                {m_analogVinMap, m_savedVinMap.get(), QStringLiteral("AuxiliarySignal/AnalogVin")},
                {m_analogIinMap, m_savedIinMap.get(), QStringLiteral("AuxiliarySignal/AnalogIin")},
            };
            for (const auto &[map, saved, group] : maps) {
                if (*map != *saved || !s.contains(group + QStringLiteral("/Enabled")))
                    map->saveSettings(&s);
            }
            m_preferences->saveAll();
        },
        &m_saveProblem);
    m_lockNotHad = result == SettingsFile::Result::LockNotHad;
    if (result == SettingsFile::Result::Saved) {
        m_rewriteConnections = false;
        keepAsSaved();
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
    if (SettingsFile::saveNow(*m_settings, [this] { writeConnections(); })) {
        m_savedConnections = storedConnections();
        m_rewriteConnections = false;
    }
}

void RegistryManager::writeConnections()
{
    QSettings &s = *m_settings;
    // Nothing of a longer earlier list stays behind, passwords of older files included.
    s.remove(kConnections);
    s.beginWriteArray(kConnections);
    for (int i = 0; i < connections.size(); ++i) {
        const ConnectionTarget &record = *connections.at(i);
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("Type"), record.typeText());
        s.setValue(QStringLiteral("Device"), record.deviceType);
        s.setValue(QStringLiteral("Target"), record.target);
        if (record.type == ConnectionTarget::TcpIp) {
            s.setValue(QStringLiteral("Port"), record.port);
            s.setValue(QStringLiteral("UserName"), record.userName);
        } else if (record.type == ConnectionTarget::Serial) {
            s.setValue(QStringLiteral("BaudRate"), record.baudRate);
        }
    }
    s.endArray();
    saveSecrets();
}

// Brings the secret store in line with the list: new and changed passwords
// are written, those of deleted records or cleared passwords removed.
void RegistryManager::saveSecrets()
{
    QSet<QString> kept;
    for (const ConnectionTarget *record : std::as_const(connections)) {
        if (!hasSecret(*record))
            continue;
        const QString key = secretKey(*record);
        kept.insert(key);
        const auto known = m_storedSecrets.constFind(key);
        if (known != m_storedSecrets.cend() && known.value() == record->password)
            continue;
        const SecretStore::Result result = m_secrets->write(key, record->password);
        if (result == SecretStore::Ok)
            m_storedSecrets.insert(key, record->password);
        noteSecretResult(result);
    }
    const QStringList stored = m_storedSecrets.keys();
    for (const QString &key : stored) {
        if (kept.contains(key))
            continue;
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
    SettingsFile::saveNow(settings, [&] {
        // The list as the store holds it now: another window may have added
        // to it since this one read it.
        settings.sync();
        QStringList files = recentCfgFiles(settings);
        files.removeOne(path);
        files.prepend(path);
        while (files.size() > kMaxRecentCfgFiles)
            files.removeLast();
        settings.beginWriteArray(kRecentCfgFiles);
        for (int i = 0; i < files.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("FileName"), files.at(i));
        }
        settings.endArray();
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
    m_ssQueryOpts.insert(signalId, option);
}

void RegistryManager::setSsQueryOpts(const QMap<int, int> &options)
{
    if (options == m_ssQueryOpts)
        return;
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
    own->copyFrom(*map);
    Q_EMIT analogInMapChanged(sig, own);
}

Preferences *RegistryManager::preferences() const
{
    return m_preferences;
}
