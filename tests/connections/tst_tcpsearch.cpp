/*
 * Runs TcpSearch against a scripted instrument on the loopback address and checks the one response
 * a probe gives and the exact bytes it wrote. The test sends the name prompt itself once the peer
 * is connected; from then on the peer's responder answers by counting its calls: password prompt,
 * welcome, identification. Each script breaks this exchange at a different point. The time limits
 * in the checks rest on the time-out that initTestCase sets before the other tests run.
 */
#include "common/ScriptedPeer.h"
#include "connections/TcpSearch.h"
#include "foundation/AdvancedSettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

const QByteArray kNamePrompt("\n\rName: ");
const QByteArray kPasswordPrompt("\n\rPassword: ");
const QByteArray kWelcome("\n\r\n\rWelcome to the instrument! \n\r\n\r");
const QByteArray kId("KVBMSQ320VER0.00SN99999");

// How the scripted instrument behaves after the connection.
enum Script { Login, Silent, Chatter, NoLineEnd, CloseAfterPassword, WrongAnswer };

} // namespace

class TestTcpSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptedProbe_data();
    void scriptedProbe();
    void refusedAndEmpty();
};

void TestTcpSearch::initTestCase()
{
    // The shortest time-out the advanced settings allow.
    searchConnectionTimeout = 1000;
}

void TestTcpSearch::scriptedProbe_data()
{
    QTest::addColumn<int>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QByteArray>("written");

    // The user name loses the spaces around it, while the password keeps its trailing one, as a
    // space can be part of a password.
    QTest::newRow("login and identification")
        << int(Login) << int(Available) << QString::fromLatin1(kId) << QByteArray("vumpt\rs3cret \rid?\r");
    QTest::newRow("no name prompt") << int(Silent) << int(Error) << "" << QByteArray();
    QTest::newRow("data but never a prompt") << int(Chatter) << int(Error) << "" << QByteArray();
    QTest::newRow("answer without line end")
        << int(NoLineEnd) << int(Error) << "" << QByteArray("vumpt\rs3cret \rid?\r");
    QTest::newRow("closed after the password")
        << int(CloseAfterPassword) << int(Error) << "The remote host closed the connection"
        << QByteArray("vumpt\rs3cret \r");
    QTest::newRow("answer of another device")
        << int(WrongAnswer) << int(Error) << "" << QByteArray("vumpt\rs3cret \rid?\r");
}

void TestTcpSearch::scriptedProbe()
{
    QFETCH(int, script);
    ScriptedPeer peer;
    int lines = 0;
    // The counter moves on with each call whatever the peer received; what was written is checked
    // at the end through peer.received.
    peer.setResponder([&](const QByteArray &) -> QByteArray {
        switch (lines++) {
        case 0:
            return kPasswordPrompt;
        case 1:
            if (script == CloseAfterPassword) {
                // The hang-up waits for the next turn of the event loop, so the connection is not
                // closed while the responder is still running.
                QTimer::singleShot(0, &peer, [&peer] { peer.hangUp(); });
                return {};
            }
            return kWelcome;
        default:
            if (script == NoLineEnd)
                return kId;
            // Both answers end in a line end, so WrongAnswer fails on its content alone, and
            // NoLineEnd above on the missing end alone.
            return (script == WrongAnswer ? QByteArray("KVB_HYV,S/N:1") : kId) + "\n\r";
        }
    });
    QTimer chatter;
    connect(&chatter, &QTimer::timeout, &peer, [&peer] { peer.send("...."); });
    if (script == Silent || script == Chatter) {
        // Nothing useful arrives, so nothing is written.
        peer.setResponder({});
    }

    TcpSearch search;
    QSignalSpy responses(&search, &TcpSearch::searchResponse);
    TcpProbe probe;
    probe.host = QStringLiteral("127.0.0.1");
    probe.port = peer.port();
    probe.userName = QStringLiteral("  vumpt ");
    probe.password = QStringLiteral("s3cret ");
    QElapsedTimer clock;
    clock.start();
    search.search({probe});
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 10000);
    // Sends data without a prompt every 100 ms, well within the read time-out, so no single read
    // should run out of time.
    if (script == Chatter)
        chatter.start(100);
    else if (script != Silent)
        peer.send(kNamePrompt);
    QTRY_COMPARE_WITH_TIMEOUT(responses.size(), 1, 20000);
    chatter.stop();
    QCOMPARE(responses.at(0).at(0).toString(), probe.host);
    QTEST(int(responses.at(0).at(1).value<ConnectionStatus>()), "status");
    QFETCH(QString, info);
    // Rows with an empty info leave the text of the response unchecked.
    if (!info.isEmpty())
        QCOMPARE(responses.at(0).at(2).toString(), info);
    QTEST(peer.received, "written");
    // The wait is 1000 ms; the 100 ms below it allow for timer tolerance.
    if (script == Silent)
        QVERIFY(clock.elapsed() >= 900); // one whole read wait
    // Three full waits would take 3000 ms, so staying under 2900 shows that the reads returned as
    // data came in.
    if (script == Chatter)
        QVERIFY2(clock.elapsed() < 2900, "three reads that brought data end the probe"); // not three waits
    // A probe answers once; a late second response would show up here.
    QVERIFY(!responses.wait(200));
}

void TestTcpSearch::refusedAndEmpty()
{
    // Bound but not listening: refused, and no parallel test can take the port meanwhile.
    QTcpSocket portHolder;
    QVERIFY(portHolder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const quint16 closedPort = portHolder.localPort();
    TcpSearch search;
    QSignalSpy responses(&search, &TcpSearch::searchResponse);
    // An empty list must give no response: one from this call would be counted with, or taken for,
    // the refused probe's below.
    search.search({});
    TcpProbe probe;
    probe.host = QStringLiteral("127.0.0.1");
    probe.port = closedPort;
    search.search({probe});
    QTRY_COMPARE_WITH_TIMEOUT(responses.size(), 1, 10000);
    // A refused connection is reported as Unavailable with no text, unlike the failures after
    // connecting, which give Error.
    QCOMPARE(responses.at(0).at(1).value<ConnectionStatus>(), Unavailable);
    QCOMPARE(responses.at(0).at(2).toString(), QString());
    QVERIFY(!responses.wait(200));
}

QTEST_GUILESS_MAIN(TestTcpSearch)
#include "tst_tcpsearch.moc"
