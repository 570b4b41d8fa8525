/*
 * Plays the instrument at one end of a pty pair while SerialSearch probes the other, and checks
 * the exact bytes sent, the order of baud rates and the device reported. The probe runs on the
 * global thread pool, so the test thread can block in Instrument::read and answer step by step.
 * After a reply, the tests wait for the signal, let the pool finish, and often read once more to
 * show that nothing further was sent. The pty tests are skipped without socat.
 */
#include "common/PtyPair.h"
#include "connections/SerialSearch.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

const QByteArray kRgaQuery("id?");
const QByteArray kRgaPattern("KVBMSQ|KVBCSQ");

// The instrument's end of the pty pair.
class Instrument
{
public:
    // A failed open is not reported here, so the tests check isOpen before they go on.
    explicit Instrument(const QString &path)
    {
        m_port.setPortName(path);
        m_port.open(QIODevice::ReadWrite);
    }
    bool isOpen() const { return m_port.isOpen(); }
    // Everything until the byte count is reached or the time is over.
    QByteArray read(int count, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        // Blocks the test thread in slices of 20 ms without running its event loop, so signals
        // queued for this thread are delivered only later.
        while (m_buffer.size() < count && clock.elapsed() < timeoutMs) {
            m_port.waitForReadyRead(20);
            m_buffer += m_port.readAll();
        }
        // Surplus bytes stay buffered for the next call. After a time-out the result is shorter
        // than asked, or empty, which is how the tests show that nothing was sent.
        const QByteArray taken = m_buffer.left(count);
        m_buffer.remove(0, taken.size());
        return taken;
    }
    void send(const QByteArray &bytes)
    {
        m_port.write(bytes);
        // The event loop is not running between the steps, so the write has to be pushed out here.
        m_port.waitForBytesWritten(1000);
    }

private:
    QSerialPort m_port;
    QByteArray m_buffer;
};

} // namespace

class TestSerialSearch : public QObject
{
    Q_OBJECT

private slots:
    void baudOrder_data();
    void baudOrder();
    void z20AnswerInPieces();
    void secondRateAnswers();
    void silentPortEndsQuietly();
    void missingPort();
    void listedPorts();
};

// A remembered rate comes first and is not repeated: 115200 turns {28800, 115200} into {115200,
// 28800}. One outside the usual list, such as 38400 for the RGA, is put in front of it. A known
// value of 0 means nothing is remembered.
void TestSerialSearch::baudOrder_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("known");
    QTest::addColumn<QList<int>>("rates");

    QTest::newRow("RGA") << kRgaQuery << kRgaPattern << 0 << QList<int> {28800, 115200};
    QTest::newRow("RGA remembered at 115200") << kRgaQuery << kRgaPattern << 115200 << QList<int> {115200, 28800};
    QTest::newRow("RGA remembered at 38400") << kRgaQuery << kRgaPattern << 38400
                                             << QList<int> {38400, 28800, 115200};
    QTest::newRow("HYV") << QByteArray("ZQID?") << QByteArray("KVB_HYV") << 0 << QList<int> {28800, 38400};
    QTest::newRow("HYV remembered at 38400") << QByteArray("ZQID?") << QByteArray("KVB_HYV") << 38400
                                             << QList<int> {38400, 28800};
}

void TestSerialSearch::baudOrder()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, pattern);
    QFETCH(int, known);
    SerialSearch search;
    // A rate remembered for another port must not show up in this port's list.
    search.knownBaudRates.insert(QStringLiteral("/dev/ttyOther"), 9600);
    if (known)
        search.knownBaudRates.insert(QStringLiteral("/dev/ttyS0"), known);
    QTEST(search.baudRatesFor(QStringLiteral("/dev/ttyS0"), query, pattern), "rates");
}

void TestSerialSearch::z20AnswerInPieces()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    PtyPair pair;
    QTRY_VERIFY_WITH_TIMEOUT(pair.ready(), 10000);
    Instrument instrument(pair.theirs());
    QVERIFY(instrument.isOpen());
    SerialSearch search;
    QSignalSpy found(&search, &SerialSearch::serialDeviceFound);
    search.searchPort(pair.ours(), kRgaQuery, kRgaPattern, 13);

    // Five bytes: a carriage return, the three of the query and a closing carriage return.
    QCOMPARE(instrument.read(5), QByteArray("\rid?\r"));
    // The reply is cut inside the model and serial numbers, with pauses between the pieces. The
    // first piece already meets the pattern, so a search that reported at the first match would
    // give a truncated identification.
    instrument.send("KVBMSQ2");
    QTest::qWait(300);
    instrument.send("20VER1.05SN1");
    QTest::qWait(300);
    instrument.send("2345\r\n");
    // Fourteen characters and the carriage return. The name is asked for only after the
    // identification line is complete.
    QCOMPARE(instrument.read(15), QByteArray("ETHernet:NAME?\r"));
    instrument.send("  Lab RGA \r\n");
    QVERIFY(found.wait(10000));
    QCOMPARE(found.at(0).at(0).toString(), pair.ours());
    QCOMPARE(found.at(0).at(1).toInt(), 28800);
    QCOMPARE(found.at(0).at(2).toString(), QStringLiteral("KVBMSQ220VER1.05SN12345"));
    // The blanks around the name and the line end must be gone.
    QCOMPARE(found.at(0).at(3).toString(), QStringLiteral("Lab RGA"));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    // Once the device has answered, the second rate must not be tried.
    QCOMPARE(instrument.read(1, 200), QByteArray());
    QCOMPARE(found.size(), 1);
}

void TestSerialSearch::secondRateAnswers()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    PtyPair pair;
    QTRY_VERIFY_WITH_TIMEOUT(pair.ready(), 10000);
    Instrument instrument(pair.theirs());
    QVERIFY(instrument.isOpen());
    SerialSearch search;
    QSignalSpy found(&search, &SerialSearch::serialDeviceFound);
    search.searchPort(pair.ours(), kRgaQuery, kRgaPattern, 13);

    // The first rate gets an echo without a match, the second the answer of
    // a series V00 RGA after the echo; no name is asked.
    QCOMPARE(instrument.read(5), QByteArray("\rid?\r"));
    // The echo alone does not meet the pattern, so the search has to go on to 115200 and ask
    // again.
    instrument.send("id?\r\n");
    QCOMPARE(instrument.read(5), QByteArray("\rid?\r"));
    instrument.send("id?\r\nKVBMSQ200VER2.10SN777\r\n");
    QVERIFY(found.wait(10000));
    QCOMPARE(found.at(0).at(1).toInt(), 115200);
    // The echo received before the match stays in the reported identification; only the closing
    // line end is dropped.
    QCOMPARE(found.at(0).at(2).toString(), QStringLiteral("id?\r\nKVBMSQ200VER2.10SN777"));
    QCOMPARE(found.at(0).at(3).toString(), QString());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(instrument.read(1, 200), QByteArray());
}

void TestSerialSearch::silentPortEndsQuietly()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    PtyPair pair;
    QTRY_VERIFY_WITH_TIMEOUT(pair.ready(), 10000);
    Instrument instrument(pair.theirs());
    QVERIFY(instrument.isOpen());
    SerialSearch search;
    QSignalSpy found(&search, &SerialSearch::serialDeviceFound);
    search.searchPort(pair.ours(), kRgaQuery, kRgaPattern, 13);
    // One query per rate, then the worker gives up.
    QCOMPARE(instrument.read(10, 15000), QByteArray("\rid?\r\rid?\r"));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(15000));
    QCOMPARE(instrument.read(1, 200), QByteArray());
    // Runs whatever the worker queued for this thread, so the zero below cannot come from a signal
    // still undelivered.
    QCoreApplication::processEvents();
    QCOMPARE(found.size(), 0);
}

void TestSerialSearch::missingPort()
{
    SerialSearch search;
    QSignalSpy found(&search, &SerialSearch::serialDeviceFound);
    // The port cannot be opened, so the worker must end without a report. No pty pair is needed,
    // hence no check for socat.
    search.searchPort(QDir::temp().filePath(QStringLiteral("no-such-tty")), kRgaQuery, kRgaPattern, 13);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    QCOMPARE(found.size(), 0);
}

void TestSerialSearch::listedPorts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    PtyPair pair;
    QTRY_VERIFY_WITH_TIMEOUT(pair.ready(), 10000);
    Instrument instrument(pair.theirs());
    QVERIFY(instrument.isOpen());
    SerialSearch search;
    QSignalSpy found(&search, &SerialSearch::serialDeviceFound);
    // The sandbox lists no port: nothing is probed.
    QVERIFY(qEnvironmentVariableIsSet("VAPOMON_SERIAL_PORTS"));
    search.search(kRgaQuery, kRgaPattern, 13);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(instrument.read(1, 300), QByteArray());

    qputenv("VAPOMON_SERIAL_PORTS", pair.ours().toLocal8Bit());
    search.search(kRgaQuery, kRgaPattern, 13);
    // Restored before the next check, because a failing check leaves the function at once. The
    // search must therefore have read the list during the call above.
    qputenv("VAPOMON_SERIAL_PORTS", QByteArray());
    QCOMPARE(instrument.read(5), QByteArray("\rid?\r"));
    // A single carriage return must be enough to end the reply, where the other tests send a line
    // feed as well.
    instrument.send("KVBMSQ200VER2.10SN777\r");
    QVERIFY(found.wait(10000));
    QCOMPARE(found.at(0).at(0).toString(), pair.ours());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSerialSearch)
#include "tst_serialsearch.moc"
