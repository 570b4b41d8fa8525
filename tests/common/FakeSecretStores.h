#pragma once

#include "foundation/SecretStore.h"

#include <QMap>
#include <QString>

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
