#pragma once

#include "SecretStore.h"

// The system's secret service through qtkeychain. Every request waits at most
// the given time; a service that failed or timed out once is not asked again
// while the program runs, so a dead service costs one wait, not one per key.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service, int timeoutMs = 3000);

    Result read(const QString &key, QString &secret) override;
    Result write(const QString &key, const QString &secret) override;
    Result remove(const QString &key) override;

private:
    QString m_service;
    int m_timeoutMs;
    bool m_unavailable = false;
};
