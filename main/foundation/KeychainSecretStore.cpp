#include "KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace {

// Runs a started job until it finishes or the time is up. The job deletes
// itself when it finishes, also after a time-out, when nobody listens any more.
SecretStore::Result runJob(QKeychain::Job *job, int timeoutMs,
                           const std::function<void(QKeychain::Job *)> &onFinished = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        error = done->error();
        if (onFinished && error == QKeychain::NoError)
            onFinished(done);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        return SecretStore::NoService;
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::NotFound;
    default:
        return SecretStore::NoService;
    }
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service, int timeoutMs)
    : m_service(service)
    , m_timeoutMs(timeoutMs)
{
}

SecretStore::Result KeychainSecretStore::read(const QString &key, QString &secret)
{
    if (m_unavailable)
        return NoService;
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const Result result = runJob(job, m_timeoutMs, [&secret](QKeychain::Job *done) {
        secret = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
    });
    m_unavailable = result == NoService;
    return result;
}

SecretStore::Result KeychainSecretStore::write(const QString &key, const QString &secret)
{
    if (m_unavailable)
        return NoService;
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    const Result result = runJob(job, m_timeoutMs);
    m_unavailable = result == NoService;
    return result;
}

SecretStore::Result KeychainSecretStore::remove(const QString &key)
{
    if (m_unavailable)
        return NoService;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const Result result = runJob(job, m_timeoutMs);
    m_unavailable = result == NoService;
    return result;
}
