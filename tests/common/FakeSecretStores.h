#pragma once

#include "foundation/SecretStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QSaveFile>
#include <QString>
#include <QVariantMap>

// Secret stores for tests, which never touch the system's secret service.
// The contents live in a vault the test owns, so it can look inside after the
// registry that owns the store is gone.
struct SecretVault
{
    QMap<QString, QString> secrets;
    int reads = 0;
    int writes = 0;
    int removes = 0;
};

class MemorySecretStore : public SecretStore
{
public:
    explicit MemorySecretStore(SecretVault *vault)
        : m_vault(vault)
    {
    }

    Result read(const QString &key, QString &secret) override
    {
        ++m_vault->reads;
        const auto it = m_vault->secrets.constFind(key);
        if (it == m_vault->secrets.cend())
            return NotFound;
        secret = it.value();
        return Ok;
    }

    Result write(const QString &key, const QString &secret) override
    {
        ++m_vault->writes;
        m_vault->secrets.insert(key, secret);
        return Ok;
    }

    Result remove(const QString &key) override
    {
        ++m_vault->removes;
        return m_vault->secrets.remove(key) > 0 ? Ok : NotFound;
    }

private:
    SecretVault *m_vault;
};

// A machine without a secret service: every request answers so.
class NoServiceSecretStore : public SecretStore
{
public:
    Result read(const QString &, QString &) override { return NoService; }
    Result write(const QString &, const QString &) override { return NoService; }
    Result remove(const QString &) override { return NoService; }
};

// The secret service as the windows of the program share it: the secrets in a
// file that every process of a test opens by its path, one change at a time.
class FileSecretStore : public SecretStore
{
public:
    explicit FileSecretStore(const QString &path)
        : m_path(path)
    {
    }

    // What the file holds.
    static QMap<QString, QString> contents(const QString &path)
    {
        QMap<QString, QString> secrets;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return secrets;
        const QVariantMap values = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            secrets.insert(it.key(), it.value().toString());
        return secrets;
    }

    Result read(const QString &key, QString &secret) override
    {
        const QMap<QString, QString> secrets = contents(m_path);
        const auto it = secrets.constFind(key);
        if (it == secrets.cend())
            return NotFound;
        secret = it.value();
        return Ok;
    }

    Result write(const QString &key, const QString &secret) override
    {
        return change([&](QMap<QString, QString> &secrets) {
            secrets.insert(key, secret);
            return Ok;
        });
    }

    Result remove(const QString &key) override
    {
        return change([&](QMap<QString, QString> &secrets) {
            return secrets.remove(key) > 0 ? Ok : NotFound;
        });
    }

private:
    template<typename Change> Result change(Change apply)
    {
        QLockFile lock(m_path + QStringLiteral(".lock"));
        if (!lock.lock())
            return NoService;
        QMap<QString, QString> secrets = contents(m_path);
        const Result result = apply(secrets);
        QJsonObject object;
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
            object.insert(it.key(), it.value());
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
            return NoService;
        return result;
    }

    QString m_path;
};
