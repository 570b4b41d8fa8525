/*
 * Runs one client session on Qt's event loop. Incoming bytes collect in m_receiveBuffer,
 * takeLines() cuts them at '\r', and each line goes to the login or, once logged in, through
 * dispatch() to the query and set handlers, which share m_values and m_texts. A command with a
 * delay parks its end in m_pending; the timer or newly arrived data finishes it and then resumes
 * the lines behind it. Unread replies and too many waiting commands both pause the taking of
 * lines.
 */
#include "Worker.h"
#include "SimulatorWait.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace sim {

// Marks a session as running one of its handlers, so that it is deleted only
// after every handler of it has returned.
class BusyGuard
{
public:
    explicit BusyGuard(Worker *worker)
        : m_worker(worker)
    {
        ++m_worker->m_busyDepth;
    }
    ~BusyGuard()
    {
        // Guards can nest, as finishDueCommands() calls takeLines(); only the outermost one brings
        // the depth back to 0 and carries out a deletion asked for meanwhile.
        if (--m_worker->m_busyDepth == 0 && m_worker->m_deleteWhenIdle)
            m_worker->deleteWhenIdle();
    }
    Q_DISABLE_COPY_MOVE(BusyGuard)

private:
    Worker *m_worker;
};

namespace {
const QByteArray kNamePrompt = QByteArrayLiteral("\n\rName: ");
const QByteArray kPasswordPrompt = QByteArrayLiteral("\n\rPassword: ");
const QByteArray kLoginRefused = QByteArrayLiteral("Bye Bye \n\r\n\r");
const QByteArray kLogoutReply = QByteArrayLiteral("\r\nBye Bye \r\n");
const QString kLogName = QStringLiteral("SYStem:LOG");
// Counts the pieces of a split at '\n', and the empty piece after the final newline is one of
// them, so the log keeps at most 99 lines of text.
const int kLogPieces = 100;
} // namespace

Worker::Worker(QTcpSocket *socket, SimulatorProfile &profile, QObject *server)
    : QObject(server)
    , m_socket(socket)
    , m_server(server)
    , m_profile(profile)
    , m_parser(profile.vocabulary.table, profile.dialect)
{
    // What the session has not yet taken stays with the client's connection
    // rather than piling up here.
    socket->setReadBufferSize(kMaxLineLength);
    connect(socket, &QTcpSocket::readyRead, this, &Worker::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &Worker::onBytesWritten);
    m_clock.start();
    m_pendingTimer.setSingleShot(true);
    m_pendingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pendingTimer, &QTimer::timeout, this, &Worker::onPendingDue);
    m_loginTimer.setSingleShot(true);
    m_loginTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_loginTimer, &QTimer::timeout, this, [this] {
        if (m_loginState != LoggedIn && m_socket)
            m_socket->disconnectFromHost();
    });
    // The bound keeps the 64-bit timeout inside the int the timer takes. A timeout of 0 or less
    // closes the connection as soon as the event loop runs the timer.
    m_loginTimer.start(int(qBound<qint64>(0, profile.loginTimeoutMs, kMaxWaitMs)));
    write(socket, kNamePrompt);
    m_loginAttempts = 1;
    m_stopRequested = false;
    m_loginState = AwaitingName;
    m_texts = m_profile.initialTexts;
    resetValues();
}

Worker::~Worker()
{
    stopScans();
    if (m_socket) {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->write("Bye Bye");
        // The socket can outlive this object, so its signals must no longer reach it.
        disconnect(m_socket, nullptr, this, nullptr);
    }
}

void Worker::endSession()
{
    // The loops in takeLines() and finishDueCommands() test this after each step, so a session
    // that ends inside a handler takes no further line and finishes no further command.
    m_ended = true;
    m_stopRequested = true;
    m_pendingTimer.stop();
    m_pending.clear();
    m_loginTimer.stop();
    stopScans();
    stopHyvTimers();
}

// May be called at any time after endSession(). While a handler runs it only leaves the flag, and
// the last BusyGuard calls it again at depth 0.
void Worker::deleteWhenIdle()
{
    m_deleteWhenIdle = true;
    if (m_busyDepth > 0)
        return;
    // Tied to destroyed, the socket goes only after the worker, whose destructor still uses it.
    if (m_socket)
        connect(this, &QObject::destroyed, m_socket, &QObject::deleteLater);
    deleteLater();
}

// Puts the table's defaults back and then recomputes the values that depend on others. With mf =
// 100, mi = 1 and sa = 10, ap becomes 99 * 10 + 1 = 991 and hp becomes 99 + 1 = 100. The
// contains() checks keep these names out of a session whose table lacks them. Texts are left
// alone.
void Worker::resetValues()
{
    const auto &entries = m_profile.vocabulary.table.entries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_values.insert(it.key(), it.value().defaultValue);
    const auto v = [this](const char *name) { return value(QLatin1String(name)); };
    if (m_values.contains(QStringLiteral("ap"))) {
        m_values.insert(QStringLiteral("ap"), (v("mf") - v("mi")) * v("sa") + 1);
        m_values.insert(QStringLiteral("hp"), (v("mf") - v("mi")) + 1);
    }
    if (m_values.contains(QStringLiteral("SCAN:ANAlog:POINTS"))) {
        m_values.insert(QStringLiteral("SCAN:ANAlog:POINTS"),
                        (v("SCAN:MASS:FINAL") - v("SCAN:MASS:INITial")) * v("SCAN:RESolution") + 1);
        m_values.insert(QStringLiteral("SCAN:HISTogram:POINTS"),
                        (v("SCAN:MASS:FINAL") - v("SCAN:MASS:INITial")) + 1);
    }
    if (m_values.contains(QStringLiteral("CEM:OPTION")) && toInt32(v("CEM:OPTION")) == 0)
        orBits(QStringLiteral("STATUS:EVent:3"), 0x80);
}

void Worker::onReadyRead()
{
    // A wait that has run out ends before newer lines are read, even when
    // its timer has not fired yet on a busy thread: a query sent after the
    // wait then reads the value the command stored.
    finishDueCommands(false);
    takeLines(true);
}

void Worker::onBytesWritten()
{
    // Resumes with the `fresh` saved when the lines were first held back, so an empty line is
    // treated as it would have been without the pause.
    const bool fresh = m_heldBackFresh;
    if (m_linesHeldBack && !holdLinesBack(fresh))
        takeLines(fresh);
}

bool Worker::holdLinesBack(bool fresh)
{
    // The limit is 128 KiB, half the cap; onBytesWritten() tries again as the replies drain.
    if (m_socket && m_socket->bytesToWrite() > kMaxUnsentBytes / 2) {
        // Only the first hold records `fresh`. A later attempt, such as the one after a finished
        // wait, passes its own value, which must not replace it.
        if (!m_linesHeldBack) {
            m_linesHeldBack = true;
            m_heldBackFresh = fresh;
        }
        return true;
    }
    m_linesHeldBack = false;
    return false;
}

void Worker::takeLines(bool fresh, bool readSocket)
{
    if (!m_socket || m_ended)
        return;
    BusyGuard guard(this);

    // A segment taken fresh is handled even when empty; an empty segment
    // right behind a logged-in line is dropped.
    while (!m_ended && m_socket) {
        if (m_pending.size() >= kMaxPendingCommands || holdLinesBack(fresh))
            return;
        qsizetype end = m_receiveBuffer.indexOf('\r');
        // The socket is read only when the buffer holds no complete line. Together with the
        // socket's limited read buffer, this bounds what a session stores for a client that sends
        // faster than it is served.
        if (end < 0 && readSocket) {
            m_receiveBuffer += m_socket->readAll();
            end = m_receiveBuffer.indexOf('\r');
        }
        if (end < 0) {
            // The start of the overlong line is dropped here; the flag makes the loop drop the
            // rest too, up to and including the next '\r'. Without it the tail would be run as a
            // command.
            if (m_receiveBuffer.size() > kMaxLineLength) {
                m_receiveBuffer.clear();
                m_discardingLongLine = true;
            }
            return;
        }
        const QByteArray raw = m_receiveBuffer.left(end);
        // With "\r\n" line ends the '\n' stays at the head of the next segment, where trimmed()
        // removes it.
        m_receiveBuffer.remove(0, end + 1);
        if (m_discardingLongLine || raw.size() > kMaxLineLength) {
            // An overlong line, or its tail, is not a command.
            m_discardingLongLine = false;
            continue;
        }
        if (m_loginState != LoggedIn) {
            handleLoginLine(raw.trimmed());
            fresh = true;
            continue;
        }
        // After "x\r\r\r" the first empty segment is dropped and sets `fresh`, so the second one
        // is handled as an empty line.
        if (!fresh && raw.isEmpty()) {
            fresh = true;
            continue;
        }
        fresh = false;
        // Cleared before the line is handled, because finishLater() sets it when that line starts
        // a wait.
        m_lineWaits = false;
        if (!handleLoggedInLine(raw.trimmed()))
            return;
        // The lines behind one that waits follow once it has finished; lines
        // that arrive meanwhile are taken at once.
        if (m_lineWaits)
            return;
    }
}

void Worker::handleLoginLine(const QByteArray &line)
{
    if (m_loginState == AwaitingName) {
        // An empty name is ignored without a new prompt and does not count as an attempt.
        if (line.isEmpty())
            return;
        m_enteredUserName = line;
        write(m_socket, kPasswordPrompt);
        m_loginState = AwaitingPassword;
        return;
    }

    QByteArray password = line;
    // Only what the client typed is raised, so with upperCaseLogin the profile's name and password
    // must themselves be in capitals to match.
    if (m_profile.upperCaseLogin) {
        m_enteredUserName = m_enteredUserName.toUpper();
        password = password.toUpper();
    }
    // An empty password is refused even if the profile's password is empty.
    if (!password.isEmpty() && m_enteredUserName == m_profile.loginName
        && password == m_profile.loginPassword) {
        write(m_socket, m_profile.welcomeText);
        m_loginState = LoggedIn;
        m_loginTimer.stop();
        return;
    }
    // The count starts at 1 for the first prompt, so the first two failures prompt again and the
    // third ends in the refusal. Lines already buffered behind a failed password are dropped, so
    // they are not taken as the next name.
    if (m_loginAttempts < 3) {
        ++m_loginAttempts;
        m_receiveBuffer.clear();
        write(m_socket, kNamePrompt);
        m_loginState = AwaitingName;
        return;
    }
    write(m_socket, kLoginRefused);
    if (m_socket)
        m_socket->disconnectFromHost();
}

bool Worker::handleLoggedInLine(const QByteArray &line)
{
    const QByteArray lowered = line.toLower();
    if (lowered == "zcls") {
        write(m_socket, kLogoutReply);
        // Qt sends the bytes already written before it closes, so the reply still goes out.
        if (m_socket)
            m_socket->disconnectFromHost();
        return false;
    }
    // Compared with the lowered line, so the profile must hold shortcutLine in lower case. The
    // match skips dispatch(), and so the command log as well.
    if (!m_profile.shortcutLine.isEmpty() && lowered == m_profile.shortcutLine) {
        write(m_socket, m_profile.shortcutReply);
        return true;
    }
    dispatch(line, m_socket);
    return !m_ended;
}

void Worker::dispatch(const QByteArray &line, QIODevice *socket)
{
    if (m_profile.keepsCommandLog)
        logLine(line);

    const LineParser::Result parsed = m_parser.parse(line);
    if (parsed.name.isEmpty() && parsed.argument.isEmpty())
        return;
    const bool hyvName
        = parsed.name.startsWith(QLatin1Char('Z')) || parsed.name.startsWith(QLatin1Char('z'));
    // A name starting with Z counts as unknown outside hyvMode, even if the table holds it.
    if ((hyvName && !m_profile.hyvMode) || !m_profile.vocabulary.table.contains(parsed.name)) {
        unknownCommand();
        return;
    }
    m_stopRequested = true;
    // A known name that is neither queried nor settable gets no reply and raises no error bit.
    if (parsed.isQuery)
        handleQuery(parsed.name, parsed.argument, socket);
    else if (m_profile.vocabulary.table.spec(parsed.name).settable)
        handleSet(parsed.name, parsed.argument, socket);
}

void Worker::logLine(const QByteArray &line)
{
    // A password set over the wire (the RGA's network login or the
    // analyzer's) is not kept in the clear.
    QByteArray recorded = line;
    const qsizetype blank = line.indexOf(' ');
    // Only a setting is masked; a query, with '?' before the blank, is logged as it came.
    // Comparing the resolved name rather than the typed text gives "ZPPW abc" as "ZPPW ********".
    if (blank > 0 && !line.left(blank).contains('?')) {
        const QString name = m_parser.resolveName(QString::fromUtf8(line.left(blank)));
        if (name == QLatin1String("ETHernet:PASSWORD") || name == QLatin1String("ZPPW"))
            recorded = line.left(blank + 1) + "********";
    }

    QByteArray log = m_texts.value(kLogName);
    // Both texts go into one arg() call, so a "%1" typed by the client is not taken for a
    // placeholder.
    log += QStringLiteral("[%1] %2\n")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QString::fromUtf8(recorded))
               .toUtf8();
    const QList<QByteArray> pieces = log.split('\n');
    if (pieces.size() > kLogPieces)
        log = pieces.mid(pieces.size() - kLogPieces).join('\n');
    m_texts.insert(kLogName, log);
}

void Worker::unknownCommand()
{
    orBits(QStringLiteral("ec"), 1);
    orBits(QStringLiteral("er"), 1);
    if (m_profile.hasStatusRegisters) {
        orBits(QStringLiteral("STATUS:EVent:0"), 1);
        orBits(QStringLiteral("STATUS:GLOBAL"), Remote_Communications);
    }
}

void Worker::finishLater(qint64 milliseconds, std::function<void()> finish)
{
    if (m_ended)
        return;
    // Without a delay the command ends inside the caller and m_lineWaits stays as it was, so
    // takeLines() goes straight on.
    if (milliseconds <= 0) {
        finish();
        return;
    }
    m_lineWaits = true;
    const qint64 due = m_clock.elapsed() + milliseconds;
    auto at = m_pending.end();
    // Searched from the back and stopped at an equal due time, so a new wait lands behind those
    // due at the same moment: 200 added to 100, 200, 300 goes after the first 200.
    while (at != m_pending.begin() && std::prev(at)->due > due)
        --at;
    m_pending.insert(at, PendingCommand {due, ++m_waitsStarted, std::move(finish)});
    startPendingTimer();
}

void Worker::writeLater(qint64 milliseconds, QIODevice *socket, const QByteArray &bytes)
{
    // The socket may be deleted before the wait is over; the pointer then reads null and write()
    // drops the reply.
    const QPointer<QIODevice> replyTo(socket);
    finishLater(milliseconds, [this, replyTo, bytes] { write(replyTo, bytes); });
}

void Worker::startPendingTimer()
{
    if (m_pending.isEmpty()) {
        m_pendingTimer.stop();
        return;
    }
    const qint64 remaining = m_pending.first().due - m_clock.elapsed();
    // An overdue command gives a negative remainder, which becomes 0. If the timer fires before
    // the clock agrees, finishDueCommands() finishes nothing and starts it again for the rest.
    m_pendingTimer.start(int(qBound<qint64>(0, remaining, kMaxWaitMs)));
}

void Worker::onPendingDue()
{
    finishDueCommands(true);
}

void Worker::finishDueCommands(bool readSocket)
{
    BusyGuard guard(this);
    // Finished on the session's own clock: a command never ends early.
    while (!m_ended && !m_pending.isEmpty() && m_pending.first().due <= m_clock.elapsed()) {
        // Taken off the list before it runs, because finish() may add a new wait or end the
        // session, which clears the list.
        const PendingCommand command = m_pending.takeFirst();
        command.finish();
        // The lines still received stand behind the latest command that
        // waits: they follow once that one has finished.
        const bool latest
            = std::none_of(m_pending.cbegin(), m_pending.cend(), [&](const PendingCommand &other) {
                  return other.started > command.started;
              });
        if (latest)
            takeLines(false, readSocket);
    }
    if (!m_ended)
        startPendingTimer();
}

void Worker::orBits(const QString &name, qint32 bits)
{
    // Registers are stored as doubles, so the bits are worked on as a 32-bit integer and stored
    // back. A name not yet held starts from 0 and is created.
    m_values.insert(name, double(toInt32(value(name)) | bits));
}

void Worker::clearBits(const QString &name, qint32 bits)
{
    m_values.insert(name, double(toInt32(value(name)) & ~bits));
}

void Worker::write(QIODevice *socket, const QByteArray &bytes)
{
    // Null or closed sockets and empty replies are dropped here, so callers need not check.
    if (socket && socket->isOpen() && !bytes.isEmpty())
        socket->write(bytes);
}

} // namespace sim
