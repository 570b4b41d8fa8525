/*
 * Runs the built programs as child processes and checks what a user or client sees: the text on
 * standard error, the exit code and the answers on port 818. Most tests go through
 * startAndReadBanner(), which collects the output until the closing line of the banner shows that
 * the program is up. The tests share that one fixed port, so a process must be gone before the
 * next one starts; that is why they end with kill() followed by waitForFinished().
 */
#include "common/SimulatorClient.h"

#include <QProcess>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtTest>

// The real program on its own port 818.
class TestEcholabProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void banner_data();
    void banner();
    void bothVariantsServeCisIdWithHyvLogin();
    void secondInstanceReportsThePortInUse();
    void unknownOptionEndsTheProgram();
    void helpEndsBeforeListening();
    void echoliteStartsAndAnswers();
    void noDiscoveryResponderByDefault();

private:
    // Starts the program and waits for its banner; empty when it failed.
    QString startAndReadBanner(QProcess &process, const QStringList &arguments,
                               const QString &program = QStringLiteral(ECHOLAB_PATH));
};

void TestEcholabProgram::initTestCase()
{
    // The probe closes when this function returns, which frees the port for the program. QSKIP in
    // initTestCase() skips the whole test class, not just this step.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 818))
        QSKIP("port 818 cannot be bound here (needs the privilege or a free port)");
}

QString TestEcholabProgram::startAndReadBanner(QProcess &process, const QStringList &arguments,
                                               const QString &program)
{
    // Output may arrive in pieces, so it is gathered until the marker has come in full. Each wait
    // is at most 100 ms, so that the limit of 10 s is checked regularly. When time runs out, the
    // text received so far is returned, which lets the caller show it in a failure message.
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return QString();
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains("(Close this console when done)") && clock.elapsed() < 10000) {
        process.waitForReadyRead(100);
        output += process.readAllStandardError();
    }
    return QString::fromUtf8(output);
}

void TestEcholabProgram::banner_data()
{
    // Only the start of the output is compared, so a row may give fewer lines: the last one checks
    // just the HYV heading, with -y in place of --hyv and options that must not stop the start.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLines");
    QTest::newRow("none") << QStringList {}
                          << "Echolab started at IP address 127.0.0.1, port 818. \n"
                             "ID: KVBMSQ320VER0.00SN99999 \nUsername: vumpt \n";
    QTest::newRow("--cis") << QStringList {"--cis"}
                           << "Echolab started at IP address 127.0.0.1, port 818. \n"
                              "ID: KVBCSQ320VER0.00SN99999 \nUsername: vumpt \n";
    QTest::newRow("--hyv --cis") << QStringList {"--hyv", "--cis"}
                                 << "Echolab HYV started at IP address 127.0.0.1, port 818. \n"
                                    "ID: KVB_HYV,S/N:99999,V.0.000 \nUsername: TOLMEX \n";
    QTest::newRow("-y and ignored options")
        << QStringList {"-y", "--geometry", "@Rect(0 0 1 1)", "-f", "x"}
        << "Echolab HYV started at IP address 127.0.0.1, port 818. \n";
}

void TestEcholabProgram::banner()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLines);
    QProcess process;
    const QString output = startAndReadBanner(process, arguments);
    // The process is stopped before the checks, because a failing QVERIFY2 leaves the function at
    // once.
    process.kill();
    process.waitForFinished();
    QVERIFY2(output.startsWith(firstLines), qPrintable(output));
    QVERIFY(output.endsWith(QLatin1String("\n\n(Close this console when done)\n")));
}

// The banner for these two options shows the HYV ID, yet "id?" must answer with the CIS one,
// KVBCSQ320.
void TestEcholabProgram::bothVariantsServeCisIdWithHyvLogin()
{
    QProcess process;
    QVERIFY(!startAndReadBanner(process, {"--hyv", "--cis"}).isEmpty());
    {
        // The inner block closes the connection before the program is killed.
        SimulatorClient client(818);
        QVERIFY(client.login("tolmex", "TOLMEX"));
        QCOMPARE(client.query("id?"), QByteArray("KVBCSQ320VER0.00SN99999\n\r"));
        QCOMPARE(client.query("ZQFV?"), QByteArray("V.0.000\n\r"));
        QCOMPARE(client.query("er?"), QByteArray("0\n\r"));
    }
    process.kill();
    process.waitForFinished();
}

void TestEcholabProgram::secondInstanceReportsThePortInUse()
{
    // The first process has to keep the port until the second has been checked, so both are
    // stopped only at the end.
    QProcess first;
    QVERIFY(!startAndReadBanner(first, {}).isEmpty());

    QProcess second;
    second.start(QStringLiteral(ECHOLAB_PATH), QStringList {});
    QVERIFY(second.waitForStarted(5000));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains("Another Echolab might have already started.")
           && clock.elapsed() < 10000) {
        second.waitForReadyRead(100);
        output += second.readAllStandardError();
    }
    QVERIFY2(output.startsWith("Echolab failed to start. "), output);
    QVERIFY(output.contains("\nAnother Echolab might have already started.\n"));
    // waitForFinished() returns false when the time passes and the process still runs, which is
    // the wanted result here.
    QVERIFY(!second.waitForFinished(300)); // stays alive, idle
    second.kill();
    second.waitForFinished();
    first.kill();
    first.waitForFinished();
}

void TestEcholabProgram::unknownOptionEndsTheProgram()
{
    QProcess process;
    process.start(QStringLiteral(ECHOLAB_PATH), {"--bogus"});
    // No kill is needed, since the program must end by itself; if it kept running, this wait would
    // return false after 5 s.
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("Unknown option 'bogus'."));
}

void TestEcholabProgram::helpEndsBeforeListening()
{
    QProcess process;
    process.start(QStringLiteral(ECHOLAB_PATH), {"--help"});
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    // Help belongs on standard output, while the banner would appear on standard error, so the two
    // streams are read separately.
    const QByteArray help = process.readAllStandardOutput();
    QVERIFY(help.contains("--hyv") && help.contains("--cis"));
    QVERIFY(!process.readAllStandardError().contains("started at"));
}

void TestEcholabProgram::echoliteStartsAndAnswers()
{
    QProcess process;
    // Unlike --bogus above, --any must not keep this program from starting. Its ID has SQ100 where
    // the other program has SQ320.
    const QString banner = startAndReadBanner(process, {"--any"}, QStringLiteral(ECHOLITE_PATH));
    QVERIFY2(banner.startsWith(QLatin1String("Echolab started at IP address 127.0.0.1, port 818. \n"
                                             "ID: KVBMSQ100VER0.00SN99999 \n")),
             qPrintable(banner));
    {
        SimulatorClient client(818);
        QVERIFY(client.login());
        QCOMPARE(client.query("id?"), QByteArray("KVBMSQ100VER0.00SN99999\n\r"));
    }
    process.kill();
    process.waitForFinished();
}

void TestEcholabProgram::noDiscoveryResponderByDefault()
{
    QProcess process;
    QVERIFY(!startAndReadBanner(process, {"--hyv"}).isEmpty());
    QUdpSocket searcher;
    // Port 0 lets the system pick a free port, to which an answer would come back.
    QVERIFY(searcher.bind(QHostAddress::LocalHost, 0));
    // The length is given because the request contains zero bytes; without it the array would end
    // after "KVB".
    const QByteArray request("KVB\0\0\1\0\4\0\1", 10);
    searcher.writeDatagram(request, QHostAddress::LocalHost, 818);
    // Nothing can be awaited for an answer that must not come.
    QTest::qWait(300);
    QVERIFY(!searcher.hasPendingDatagrams());
    process.kill();
    process.waitForFinished();
}

QTEST_GUILESS_MAIN(TestEcholabProgram)
#include "tst_echolabprogram.moc"
