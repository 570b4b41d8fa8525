/*
 * Probes instruments over TCP, with one pool task per connection. A worker walks through a text
 * dialogue of name, password, query and answer, each step waiting for the expected text before it
 * sends the next line. m_status carries a failure through all later steps, and run ends with one
 * searchResponse whatever happened.
 */
#include "TcpSearch.h"

#include "foundation/AdvancedSettings.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThreadPool>

namespace {
constexpr int kReadAttempts = 3;
const QByteArray kLineEnd("\n\r");
} // namespace

TcpSearch::TcpSearch(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ConnectionStatus>();
}

TcpSearch::~TcpSearch()
{
    qDebug() << "TcpSearch" << this << "is deleted";
}

void TcpSearch::search(const QList<TcpProbe> &probes)
{
    for (const TcpProbe &probe : probes) {
        auto *worker = new TcpSearchWorker(probe);
        // The signal is emitted on a pool thread, so it is queued to this object's thread with
        // copied arguments that outlive the worker.
        connect(worker, &TcpSearchWorker::searchResponse, this, &TcpSearch::searchResponse);
        QThreadPool::globalInstance()->start(worker, 0);
    }
}

TcpSearchWorker::TcpSearchWorker(const TcpProbe &probe)
    : m_host(probe.host)
    , m_port(probe.port)
    , m_userName(probe.userName.trimmed())
    , m_password(probe.password)
    , m_query(probe.query)
    , m_expected(probe.expected)
    , m_terminator(probe.terminator)
    , m_connectTimeout(searchConnectionTimeout)
    , m_ioTimeout(searchConnectionTimeout)
{
    // The pool deletes the worker after run, so nobody may keep a pointer to it.
    setAutoDelete(true);
}

TcpSearchWorker::~TcpSearchWorker()
{
    qDebug() << "TcpSearchWorker" << this << "is deleted";
}

void TcpSearchWorker::run()
{
    qDebug() << "TcpSearchWorker" << this << m_host << m_port << m_query;
    QTcpSocket socket;
    socket.connectToHost(m_host, m_port);
    QString info;
    if (!socket.waitForConnected(m_connectTimeout)) {
        // A refused connection is told apart from other failures such as a timeout, and is
        // reported with an empty info text.
        m_status = socket.error() == QAbstractSocket::ConnectionRefusedError ? Unavailable : Error;
        qWarning() << m_host << "Socket connect:" << socket.errorString();
    } else {
        QByteArray buffer;
        // Each step runs only if the one before succeeded, and the buffer is cleared in between so
        // that old text cannot match the next pattern.
        bool goOn = readUntil(socket, buffer, QByteArrayLiteral("Name: "), {})
                    && send(socket, m_userName.toUtf8() + m_terminator);
        buffer.clear();
        goOn = goOn && readUntil(socket, buffer, QByteArrayLiteral("Password: "), {})
               && send(socket, m_password.toUtf8() + m_terminator);
        buffer.clear();
        goOn = goOn && readUntil(socket, buffer, QByteArrayLiteral("Welcome"), kLineEnd)
               && send(socket, m_query + m_terminator);
        buffer.clear();
        if (goOn && readUntil(socket, buffer, m_expected, kLineEnd)) {
            m_status = Available;
            info = QString::fromUtf8(buffer.trimmed());
        } else {
            m_status = Error;
        }
    }
    if (m_status == Error)
        info = socket.errorString();
    Q_EMIT searchResponse(m_host, m_status, info);
}

bool TcpSearchWorker::readUntil(QTcpSocket &socket, QByteArray &buffer, const QByteArray &pattern,
                                const QByteArray &ending)
{
    // The pattern is a regular expression, so "KVBMSQ|KVBCSQ" accepts either name; special
    // characters in a literal text would need escaping.
    const QRegularExpression expression(QStringLiteral("(") + QString::fromUtf8(pattern) + QStringLiteral(")"));
    bool found = false;
    for (int attempt = 0; attempt < kReadAttempts && !found; ++attempt) {
        // A wait that fails still counts as success when bytes are already there to read.
        if (!socket.waitForReadyRead(m_ioTimeout) && socket.bytesAvailable() == 0) {
            m_status = Error;
            break;
        }
        buffer += socket.readAll();
        // The whole buffer is tested, so a text split over several reads is still found, within
        // three reads at most.
        found = QString::fromUtf8(buffer).contains(expression) && (ending.isEmpty() || buffer.endsWith(ending));
    }
    if (!found)
        m_status = Error;
    if (m_status == Error)
        qWarning() << m_host << "Socket read:" << socket.errorString();
    return m_status != Error;
}

bool TcpSearchWorker::send(QTcpSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    if (!socket.waitForBytesWritten(m_ioTimeout) && socket.bytesToWrite() > 0) {
        m_status = Error;
        qWarning() << m_host << "Socket write:" << socket.errorString();
    }
    return m_status != Error;
}
