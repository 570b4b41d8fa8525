/*
 * Makes blocking calls out of the keychain library's asynchronous jobs. Each request is posted to
 * an object on a worker thread, and the caller sleeps on a semaphore in an outcome both sides
 * share until the job has answered or the time is up. The store's fields have no lock, so calls
 * must come from one thread at a time.
 */
#include "KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace {

// One request's outcome, shared with the worker thread, which may still
// answer after the caller has given up.
struct Outcome
{
    QSemaphore done;
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service, int timeoutMs)
    : m_service(service)
    , m_timeoutMs(timeoutMs)
{
}

KeychainSecretStore::~KeychainSecretStore()
{
    if (!m_thread)
        return;
    m_thread->quit();
    // A thread stuck in the service library is left to the end of the process
    // rather than holding up the program's exit.
    if (m_stuck)
        return;
    // Destroying a QThread that still runs aborts the program, so the wait comes before the
    // delete.
    m_thread->wait();
    delete m_thread;
}

SecretStore::Result KeychainSecretStore::read(const QString &key, QString &secret)
{
    return request(Read, key, secret);
}

SecretStore::Result KeychainSecretStore::write(const QString &key, const QString &secret)
{
    QString text = secret;
    return request(Write, key, text);
}

SecretStore::Result KeychainSecretStore::remove(const QString &key)
{
    QString unused;
    return request(Remove, key, unused);
}

SecretStore::Result KeychainSecretStore::request(Kind kind, const QString &key, QString &secret)
{
    if (m_unavailable)
        return NoService;
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("SecretStore"));
        m_context = new QObject;
        m_context->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread->start();
    }

    auto outcome = std::make_shared<Outcome>();
    // The lambda gets copies, not this or the caller's reference: it may still run after the
    // caller has timed out and returned.
    const QString service = m_service;
    const QString text = secret;
    QMetaObject::invokeMethod(m_context, [outcome, kind, service, key, text] {
        QKeychain::Job *job = nullptr;
        if (kind == Read) {
            job = new QKeychain::ReadPasswordJob(service);
        } else if (kind == Write) {
            auto *write = new QKeychain::WritePasswordJob(service);
            write->setTextData(text);
            job = write;
        } else {
            job = new QKeychain::DeletePasswordJob(service);
        }
        job->setAutoDelete(true);
        // Without a usable secret service the job is to fail rather than keep the secret as plain
        // text.
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(
            job, &QKeychain::Job::finished, job, [outcome, kind](QKeychain::Job *done) {
                outcome->error = done->error();
                if (kind == Read && outcome->error == QKeychain::NoError)
                    outcome->text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
                // Released last, so the waiting caller finds error and text already filled in.
                outcome->done.release();
            });
        job->start();
    });

    // With the default of 3000 the caller gives up after three seconds; m_stuck then also keeps
    // the destructor from waiting.
    if (!outcome->done.tryAcquire(1, m_timeoutMs)) {
        m_unavailable = true;
        m_stuck = true;
        return NoService;
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        if (kind == Read)
            secret = outcome->text;
        return Ok;
    // A missing key is a normal answer and leaves the service in use; any other error makes all
    // later requests return NoService at once.
    case QKeychain::EntryNotFound:
        return NotFound;
    default:
        m_unavailable = true;
        return NoService;
    }
}
