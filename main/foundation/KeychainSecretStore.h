#pragma once

#include "SecretStore.h"

class QObject;
class QThread;

// The system's secret service through qtkeychain. The requests run on a
// thread of their own, because a session bus that accepts but never answers
// blocks its caller inside the service library; the caller waits at most the
// given time. A service that failed or timed out once is not asked again
// while the program runs, so a dead service costs one wait, not one per key.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service, int timeoutMs = 3000);
    ~KeychainSecretStore() override;

    Result read(const QString &key, QString &secret) override;
    Result write(const QString &key, const QString &secret) override;
    Result remove(const QString &key) override;

private:
    enum Kind { Read, Write, Remove };
    Result request(Kind kind, const QString &key, QString &secret);

    QString m_service;
    int m_timeoutMs;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on m_thread
    bool m_unavailable = false;
    bool m_stuck = false;
};
