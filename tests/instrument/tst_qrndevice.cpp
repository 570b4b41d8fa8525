/*
 * Runs the adapter's driver over a real loopback TCP connection and checks both what reaches the
 * adapter and what the driver shows of it. AdapterPeer plays the adapter: it cuts the incoming
 * bytes into lines at the carriage returns and answers from a table that a test can change.
 * AdapterLink joins that peer to a client socket, a communication timer and a logged-in driver. A
 * test starts a query or a setting, lets the event loop run inside a QTRY macro until the replies
 * are in, then compares bytes, signals and stored parameters. LogCapture shows what the log did
 * and did not contain.
 */
#include "instrument/QrnDevice.h"
#include "instrument/QrnParams.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QByteArray qrnId = "KVB_QRN,S/N:4711,V.1.02";
const QByteArray rgaId = "KVBMSQ100VER1.07SN12345";

// Collects every message while alive, instead of printing it.
class LogCapture
{
public:
    // The handler is a plain function pointer without user data, so the lines live in a static
    // list shared by all captures. Clearing it here drops what an earlier capture left, which also
    // means that a capture made while another is alive would empty the list of the outer one.
    LogCapture()
        : m_previous(qInstallMessageHandler(&LogCapture::handler))
    {
        s_lines.clear();
    }
    // Puts back the handler that was active before. The collected lines stay in the static list
    // until the next capture clears them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    // Gives the texts of one severity in the order they were logged, so that a test can compare
    // the whole list and notice an extra message as well as a lacking one.
    static QStringList lines(QtMsgType type)
    {
        QStringList result;
        for (const auto &[kind, text] : std::as_const(s_lines)) {
            if (kind == type)
                result << text;
        }
        return result;
    }
    static QString all()
    {
        QStringList result;
        for (const auto &line : std::as_const(s_lines))
            result << line.second;
        return result.join('\n');
    }

private:
    // Appends without a lock, so the messages must come from one thread at a time. Nothing is
    // passed on to the previous handler, which keeps captured messages out of the test output.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        s_lines.append({type, text});
    }

    QtMessageHandler m_previous;
    static inline QList<QPair<QtMsgType, QString>> s_lines;
};

// The adapter's end of a loopback link: records what the driver writes and
// answers each line after a short while, so that a driver that did not wait
// for its answers would show it.
class AdapterPeer : public QObject
{
    Q_OBJECT

public:
    // Listens on port 0, which lets the system pick a free port; port() then tells the client
    // which one it was. Test programs running side by side therefore do not compete for a fixed
    // number.
    AdapterPeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One client is expected. A second connection would take the place of the first in
            // m_socket, and send() would then write to the newer one.
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, &AdapterPeer::onReadyRead);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    // Turns true only once the event loop has delivered newConnection, so the client's side can be
    // connected a little earlier than this reports.
    bool connected() const { return m_socket != nullptr; }

    // The answer to each line; empty for none.
    QMap<QByteArray, QByteArray> answers;
    // The raw bytes in order of arrival, carriage returns included, from the start of the
    // connection. A comparison with it also catches a line sent twice.
    QByteArray received;
    QByteArrayList lines;
    // What had arrived when each line was complete.
    QByteArrayList receivedAtLine;

    // Needs a connected peer, as m_socket is null before that. The flush hands the bytes to the
    // system at once instead of leaving them for the next turn of the event loop.
    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }

private:
    // TCP may split a line or join several, so the bytes gather in m_buffer until a carriage
    // return completes a line. The received bytes grow by the whole chunk before any line is taken
    // from it: if a driver wrote two queries together, the entry in receivedAtLine for the first
    // would already hold the second.
    void onReadyRead()
    {
        const QByteArray bytes = m_socket->readAll();
        received += bytes;
        m_buffer += bytes;
        qsizetype end;
        // Takes out each complete line and its carriage return; an unfinished rest stays in the
        // buffer for the next chunk.
        while ((end = m_buffer.indexOf('\r')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            lines << line;
            receivedAtLine << received;
            // Looked up when the line arrives, so a test may change the table between two lines. A
            // line without an entry gives an empty answer and the peer stays silent. The answer is
            // captured by value, so a later change of the table does not alter one already under
            // way.
            const QByteArray answer = answers.value(line);
            if (!answer.isEmpty())
                QTimer::singleShot(30, this, [this, answer] { send(answer + '\r'); });
        }
    }

    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
};

} // namespace

// A logged-in driver on a loopback link, as the link owner sets it up.
struct AdapterLink
{
    // The order matters: waitForConnected completes the client's side only, and the peer's side
    // needs the event loop, which QTRY_VERIFY runs. The driver is made last, when the socket it
    // will write to is connected on both ends.
    AdapterLink()
    {
        client.connectToHost(QHostAddress::LocalHost, peer.port());
        client.waitForConnected(5000);
        QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 5000);
        commTimer.setSingleShot(true);
        // Longer than the waits in these tests, so the timer does not run out by itself; the tests
        // call onQueryTimeout() by hand where they need a time-out.
        commTimer.setInterval(60000);
        driver = std::make_unique<QrnDevice>(&current);
        driver->setCommTimer(&commTimer);
        // Needed before the first query: a driver whose link is idle logs "Communication is not
        // ready." and sends nothing, as timeoutAndReset() checks.
        driver->setLinkState(LoggedIn);
        peer.answers = {{"ZQID?", qrnId},
                        {"ZPDN?", "Adapter 1"},
                        {"ZPNM?", "admin"},
                        {"ZPPW?", "s3cret"},
                        {"id?", rgaId}};
    }

    AdapterPeer peer;
    QTcpSocket client;
    // The driver is given the address of this pointer, not the socket itself, so the pointer has
    // to outlive the driver.
    QIODevice *current = &client;
    QTimer commTimer;
    // Declared last and therefore destroyed first, while the timer, the socket and the pointer it
    // was given still exist.
    std::unique_ptr<QrnDevice> driver;
};

// Each test builds its own AdapterLink, so no queue, parameter or connection carries over from one
// test to the next.
class TestQrnDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void queriesAfterLoginOneAtATime();
    void nameSettingsReadBack_data();
    void nameSettingsReadBack();
    void passwordNeverInTheClear();
    void passwordWithQuestionMark();
    void latePasswordAnswerIsMasked();
    void refusedLines_data();
    void refusedLines();
    void rgaIdentificationKeepsItsCase();
    void unexpectedBytesAreDiscarded();
    void overlongReplyDropped();
    void timeoutAndReset();
};

// The parameter set holds its five keys before any reply has come. They are expected in byte
// order, where capitals come before small letters, so "id" stands last.
void TestQrnDevice::construction()
{
    AdapterLink link;
    QCOMPARE(link.driver->rtti(), 50);
    QCOMPARE(link.driver->portType(), int(Device::TcpPortType));
    QCOMPARE(link.driver->params()->rtti(), 200);
    QCOMPARE(link.driver->params()->parent(), link.driver.get());
    QCOMPARE(link.driver->params()->values().keys(),
             (QByteArrayList {"ZPDN", "ZPNM", "ZPPW", "ZQID", "id"}));
}

// The peer answers about 30 ms after a line is complete. A driver that wrote its three queries in
// one go would have them all in the first entry of receivedAtLine, where just "ZQID?\r" is
// expected.
void TestQrnDevice::queriesAfterLoginOneAtATime()
{
    AdapterLink link;
    QSignalSpy replies(link.driver.get(), &QrnDevice::replyAvailable);
    link.driver->queryParams();
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 3, 5000);

    QCOMPARE(link.peer.lines, (QByteArrayList {"ZQID?", "ZPDN?", "ZPNM?"}));
    // Each query left only after the previous answer had arrived.
    QCOMPARE(link.peer.receivedAtLine,
             (QByteArrayList {"ZQID?\r", "ZQID?\rZPDN?\r", "ZQID?\rZPDN?\rZPNM?\r"}));
    QCOMPARE(replies.at(0), (QVariantList {QByteArray("ZQID"), qrnId}));
    QCOMPARE(link.driver->params()->deviceName(), QStringLiteral("Adapter 1"));
    QCOMPARE(link.driver->params()->username(), QStringLiteral("admin"));
    // The password is read only when the network dialog asks for it.
    QVERIFY(link.driver->params()->password().isEmpty());
    // The timer runs while a reply is awaited; after the last answer it must be stopped, or it
    // would report a time-out on an idle link.
    QVERIFY(!link.commTimer.isActive());
}

// Setting 0 goes through setDeviceName() and 1 through setUsername(). Each set line carries an "@"
// before the value and is followed by the query that reads the value back.
void TestQrnDevice::nameSettingsReadBack_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("wire");
    // The set as the driver shows it.
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("device name") << 0 << "Lab 2" << QByteArray("ZPDN @Lab 2\rZPDN?\r")
                                 << QByteArray("ZPDN @Lab 2");
    QTest::newRow("Latin-1 name") << 0 << QStringLiteral("Kammer \u00dc")
                                  << QByteArray("ZPDN @Kammer \xdc\rZPDN?\r")
                                  << QByteArray("ZPDN @Kammer \xdc");
    // A login is a secret: shown masked.
    QTest::newRow("username") << 1 << "operator" << QByteArray("ZPNM @operator\rZPNM?\r")
                              << QByteArray("ZPNM *********");
    // A question mark in the value does not make the set a query.
    QTest::newRow("name with question mark")
        << 0 << "Lab?2" << QByteArray("ZPDN @Lab?2\rZPDN?\r") << QByteArray("ZPDN @Lab?2");
}

void TestQrnDevice::nameSettingsReadBack()
{
    QFETCH(int, setting);
    QFETCH(QString, value);
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, shown);
    AdapterLink link;
    const QByteArray latin1 = value.toLatin1();
    link.peer.answers.insert(setting == 0 ? "ZPDN?" : "ZPNM?", latin1);
    QSignalSpy sent(link.driver.get(), &QrnDevice::sent);
    QSignalSpy replies(link.driver.get(), &QrnDevice::replyAvailable);

    if (setting == 0)
        link.driver->setDeviceName(value);
    else
        link.driver->setUsername(value);
    // Two lines go out but one reply comes back, because the peer has no answer for the set line;
    // the reply belongs to the query behind it.
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 5000);

    QCOMPARE(link.peer.received, wire);
    const QByteArray key = setting == 0 ? "ZPDN" : "ZPNM";
    // The masked form has one asterisk for each character after the blank, the "@" included:
    // "@operator" gives nine. The carriage return is not part of what the signal shows.
    QCOMPARE(sent.at(0).at(0).toByteArray(), shown);
    QCOMPARE(sent.at(1).at(0).toByteArray(), key + '?');
    QCOMPARE(replies.at(0), (QVariantList {key, latin1}));
    QCOMPARE(setting == 0 ? link.driver->params()->deviceName() : link.driver->params()->username(),
             value);
}

// Follows a password through each way out of the driver. Setting it causes a read-back, and
// queryPassword() asks once more, so the peer sees one set and two queries, and passwordAvailable
// comes twice.
void TestQrnDevice::passwordNeverInTheClear()
{
    AdapterLink link;
    QSignalSpy sent(link.driver.get(), &QrnDevice::sent);
    QSignalSpy replies(link.driver.get(), &QrnDevice::replyAvailable);
    QSignalSpy passwords(link.driver.get(), &QrnDevice::passwordAvailable);
    LogCapture log;

    link.driver->setPassword(QStringLiteral("s3cret"));
    QTRY_COMPARE_WITH_TIMEOUT(passwords.size(), 1, 5000);
    link.driver->queryPassword();
    QTRY_COMPARE_WITH_TIMEOUT(passwords.size(), 2, 5000);

    // The adapter gets the real value; nothing else shows it.
    QCOMPARE(link.peer.received, QByteArray("ZPPW @s3cret\rZPPW?\rZPPW?\r"));
    // "@s3cret" has seven characters and is shown as seven asterisks. The reply further down lacks
    // the "@" and so has six.
    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("ZPPW *******"));
    QCOMPARE(sent.at(1).at(0).toByteArray(), QByteArray("ZPPW?"));
    QCOMPARE(replies.size(), 2);
    // The general reply signal carries the mask; the readable text comes through passwordAvailable
    // and the parameter set.
    QCOMPARE(replies.at(0), (QVariantList {QByteArray("ZPPW"), QByteArray("******")}));
    QCOMPARE(passwords.at(1).at(0).toString(), QStringLiteral("s3cret"));
    QCOMPARE(link.driver->params()->password(), QStringLiteral("s3cret"));
    QVERIFY2(!LogCapture::all().contains("s3cret"), qPrintable(LogCapture::all()));
    QVERIFY(LogCapture::all().contains("Sent \"ZPPW *******\""));
}

// A question mark inside a password must neither turn the set line into a query nor defeat the
// mask. The received bytes show the line went out as a set with its read-back, and the log is
// searched for the plain text.
void TestQrnDevice::passwordWithQuestionMark()
{
    AdapterLink link;
    link.peer.answers.insert("ZPPW?", "pa?ss");
    QSignalSpy errors(link.driver.get(), &QrnDevice::error);
    QSignalSpy passwords(link.driver.get(), &QrnDevice::passwordAvailable);
    LogCapture log;

    link.driver->setPassword(QStringLiteral("pa?ss"));
    QTRY_COMPARE_WITH_TIMEOUT(passwords.size(), 1, 5000);
    QCOMPARE(link.peer.received, QByteArray("ZPPW @pa?ss\rZPPW?\r"));
    QCOMPARE(passwords.at(0).at(0).toString(), QStringLiteral("pa?ss"));
    QVERIFY(errors.isEmpty());
    QVERIFY2(!LogCapture::all().contains("pa?ss"), qPrintable(LogCapture::all()));
}

// A password answer that comes after its query was given up no longer matches anything awaited,
// yet it still holds the secret. The test first waits until the query has reached the peer, then
// drops it by hand and sends the answer late. The bytes must be logged as unexpected in masked
// form and must not be stored.
void TestQrnDevice::latePasswordAnswerIsMasked()
{
    AdapterLink link;
    link.peer.answers.remove("ZPPW?");
    link.driver->queryPassword();
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.lines, QByteArrayList {"ZPPW?"}, 5000);
    link.driver->onQueryTimeout();
    LogCapture log;
    link.peer.send("s3cret\r");
    // No signal is checked for discarded bytes, so the log line itself tells that the driver has
    // read them.
    QTRY_VERIFY_WITH_TIMEOUT(LogCapture::all().contains("Unexpected reply:"), 5000);
    QVERIFY2(!LogCapture::all().contains("s3cret"), qPrintable(LogCapture::all()));
    QVERIFY(link.driver->params()->password().isEmpty());
}

// Each row gives the critical messages in order and whether the error signal comes too. The row
// with blanks gives two messages, the second with an empty name. The last row names a command that
// exists but can only be queried: setting it is logged without an error signal.
void TestQrnDevice::refusedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("critical");
    QTest::addColumn<bool>("reportsError");
    QTest::newRow("upper-case RGA query")
        << QByteArray("ID?") << QStringList {"Command \"ID\" not found in QRN command set."}
        << true;
    QTest::newRow("not a Z line") << QByteArray(" XYZ1 ")
                                  << QStringList {"Invalid command \"XYZ1\"",
                                                  "Command \"\" not found in QRN command set."}
                                  << true;
    QTest::newRow("unknown query")
        << QByteArray("ZQMC?") << QStringList {"Command \"ZQMC\" not found in QRN command set."}
        << true;
    QTest::newRow("query-only entry set")
        << QByteArray("ZQID 5") << QStringList {"Invalid set command \"ZQID\" \"5\""} << false;
}

void TestQrnDevice::refusedLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, critical);
    QFETCH(bool, reportsError);
    AdapterLink link;
    QSignalSpy errors(link.driver.get(), &QrnDevice::error);
    QSignalSpy sent(link.driver.get(), &QrnDevice::sent);
    {
        // Limits the capture to the refused line; the previous handler is back before the checks
        // below. The messages are compared right after the call, without running the event loop,
        // so the refusal has to happen inside queueCommand().
        LogCapture log;
        link.driver->queueCommand(line);
        QCOMPARE(LogCapture::lines(QtCriticalMsg), critical);
    }
    // The error carries the line without its outer blanks, so " XYZ1 " is reported as "XYZ1".
    QCOMPARE(errors.size(), reportsError ? 1 : 0);
    if (reportsError)
        QCOMPARE(
            errors.at(0),
            (QVariantList {int(LinkError::InvalidCommand), QString::fromLatin1(line.trimmed())}));
    QVERIFY(sent.isEmpty());
    // Nothing went out, and nothing blocks the next query.
    link.driver->queryQrnId();
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.lines, QByteArrayList {"ZQID?"}, 5000);
}

// The peer's table has an entry for "id?" in small letters only, so a driver that changed the case
// would get no answer and the wait would fail.
void TestQrnDevice::rgaIdentificationKeepsItsCase()
{
    AdapterLink link;
    QSignalSpy replies(link.driver.get(), &QrnDevice::replyAvailable);
    link.driver->queryRgaId();
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 5000);
    QCOMPARE(link.peer.received, QByteArray("id?\r"));
    QCOMPARE(replies.at(0), (QVariantList {QByteArray("id"), rgaId}));
    QCOMPARE(link.driver->params()->value("id"), rgaId);
}

// Bytes that no query asked for must not be taken as the answer to a later one, whether they come
// on an idle link or straight behind a good reply.
void TestQrnDevice::unexpectedBytesAreDiscarded()
{
    AdapterLink link;
    QSignalSpy replies(link.driver.get(), &QrnDevice::replyAvailable);
    {
        LogCapture log;
        link.peer.send("stray\r");
        QTRY_VERIFY_WITH_TIMEOUT(!LogCapture::lines(QtDebugMsg).isEmpty(), 5000);
        QCOMPARE(LogCapture::lines(QtDebugMsg), QStringList {"Unexpected reply: \"stray\\r\""});
    }
    // A reply followed by bytes nobody asked for.
    link.peer.answers.insert("ZQID?", qrnId + "\rjunk");
    link.driver->queryQrnId();
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 5000);
    // The peer adds a carriage return to its answer, so "junk\r" followed the last reply as a
    // complete line. Had the driver kept it, this query would be answered with "junk" instead of
    // the identification.
    link.driver->queryRgaId();
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, 5000);
    QCOMPARE(replies.at(0), (QVariantList {QByteArray("ZQID"), qrnId}));
    QCOMPARE(replies.at(1), (QVariantList {QByteArray("id"), rgaId}));
}

// A line that does not end must not fill the buffer without limit. Three blocks of 4096 bytes,
// 12288 in all and without a carriage return, give one error and not one per block. The peer's
// table is emptied so that the test alone decides what is sent.
void TestQrnDevice::overlongReplyDropped()
{
    AdapterLink link;
    link.peer.answers.clear();
    QSignalSpy errors(link.driver.get(), &QrnDevice::error);
    QSignalSpy replies(link.driver.get(), &QrnDevice::replyAvailable);
    link.driver->queryQrnId();
    QTRY_COMPARE(link.peer.lines, QByteArrayList {"ZQID?"});
    const QByteArray flood(4096, 'Q');
    for (int i = 0; i < 3; ++i)
        link.peer.send(flood);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toInt(), int(LinkError::UnexpectedData));
    // The rest of the line goes as well; the query is still awaited.
    link.peer.send(flood + "\r");
    // Dropping the rest of the line gives no signal to wait for, so a short pause lets a wrong
    // reply show up before the count is checked.
    QTest::qWait(50);
    QCOMPARE(replies.size(), 0);
    link.peer.send(qrnId + "\r");
    QTRY_COMPARE(replies.size(), 1);
    QCOMPARE(replies.first(), (QVariantList {QByteArray("ZQID"), qrnId}));
    QCOMPARE(errors.size(), 1);
}

// The second query stays queued while the first is unanswered. After the time-out the peer must
// see "id?" once: twice would mean that the queued one had survived.
void TestQrnDevice::timeoutAndReset()
{
    AdapterLink link;
    link.peer.answers.remove("ZQID?");
    link.driver->queryQrnId();
    link.driver->queryRgaId();
    QTRY_COMPARE_WITH_TIMEOUT(link.peer.lines, QByteArrayList {"ZQID?"}, 5000);
    QVERIFY(link.commTimer.isActive());

    // The link owner's time-out drops what was awaited and queued.
    link.driver->onQueryTimeout();
    QSignalSpy replies(link.driver.get(), &QrnDevice::replyAvailable);
    link.driver->queryRgaId();
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 5000);
    QCOMPARE(link.peer.lines, (QByteArrayList {"ZQID?", "id?"}));

    // Puts the link back to idle, after which a query is refused at once with a debug message and
    // leaves nothing in the socket's write buffer.
    link.driver->reset();
    QCOMPARE(link.driver->linkState(), LinkIdle);
    LogCapture log;
    link.driver->queryQrnId();
    QCOMPARE(LogCapture::lines(QtDebugMsg), QStringList {"Communication is not ready."});
    QVERIFY(!link.client.bytesToWrite());
}

// Runs the tests with a QCoreApplication, which gives them an event loop without needing a
// display. The moc output is included below because the classes with Q_OBJECT are defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestQrnDevice)
#include "tst_qrndevice.moc"
