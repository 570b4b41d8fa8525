/*
 * Checks the TCP search, the serial search and the connect dialog against a running simulator
 * program. Each test starts the simulator or is skipped, starts a search, and waits for its signal
 * or for the table cell that shows the result. Searches work on the global thread pool, so the
 * serial and dialog tests and the final cleanup wait for that pool before going on.
 */
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/PtyPair.h"
#include "common/QuietMessages.h"
#include "common/SimulatorProcess.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "connections/SerialSearch.h"
#include "connections/TcpSearch.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/RegistryManager.h"
#include "scan/DeviceProxy.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

const QString kLocalHost = QStringLiteral("127.0.0.1");

} // namespace

// The searches against the simulator program on the instrument port: the TCP
// probe's login, the serial probe through a pty joined to the simulator, and
// the connect dialog's saved row that the TCP search completes.
class TestSearchesEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void tcpProbes();
    void connectDialogRowLeavesSearching();
    void serialThroughPty_data();
    void serialThroughPty();

private:
    // Held by the class rather than by a test, so that cleanupTestCase can end the process after
    // the pool has finished.
    std::unique_ptr<SimulatorProcess> m_echolab;
};

void TestSearchesEndToEnd::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    // A shared setting, so it is set once before the first search starts.
    searchConnectionTimeout = 5000;
}

void TestSearchesEndToEnd::cleanupTestCase()
{
    // The workers must finish before the simulator goes, or a running probe would lose its peer.
    QThreadPool::globalInstance()->waitForDone(30000);
    m_echolab.reset();
    ArgvParser::destroyInstance();
}

void TestSearchesEndToEnd::tcpProbes()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH));
    // A port bound but not listening refuses connections, and no other program can take it
    // meanwhile (a port merely freed again could be taken by a parallel test).
    QTcpSocket portHolder;
    QVERIFY(portHolder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const quint16 closedPort = portHolder.localPort();
    // One search object handles the three probes in turn. Each response is awaited before the next
    // probe starts, so the index in the spy matches the probe.
    TcpSearch search;
    QSignalSpy responses(&search, &TcpSearch::searchResponse);
    TcpProbe right;
    right.host = kLocalHost;
    // The blanks around the name are deliberate: the probe has to log in all the same.
    right.userName = QStringLiteral(" vumpt ");
    right.password = QStringLiteral("vumpt");
    search.search({right});
    QTRY_COMPARE_WITH_TIMEOUT(responses.size(), 1, 30000);
    QCOMPARE(responses.at(0).at(1).value<ConnectionStatus>(), Available);
    QCOMPARE(responses.at(0).at(2).toString(), QStringLiteral("KVBMSQ320VER0.00SN99999"));

    TcpProbe wrong = right;
    wrong.password = QStringLiteral("guess");
    search.search({wrong});
    QTRY_COMPARE_WITH_TIMEOUT(responses.size(), 2, 30000);
    // A host that answers but refuses the login is Error with a text; the closed port below is
    // Unavailable with an empty one.
    QCOMPARE(responses.at(1).at(1).value<ConnectionStatus>(), Error);
    QVERIFY(!responses.at(1).at(2).toString().isEmpty());

    TcpProbe closed = right;
    closed.port = closedPort;
    search.search({closed});
    QTRY_COMPARE_WITH_TIMEOUT(responses.size(), 3, 30000);
    QCOMPARE(responses.at(2).at(1).value<ConnectionStatus>(), Unavailable);
    QCOMPARE(responses.at(2).at(2).toString(), QString());
}

void TestSearchesEndToEnd::connectDialogRowLeavesSearching()
{
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH));
    setHyvMode(false);
    // Has to run before the RegistryManager is created, so that stored settings from an earlier
    // run cannot reach it.
    QSettings().clear();
    // Declared before the registry because the registry's secret store keeps using it through a
    // pointer.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    // This frees the records but leaves their pointers in the list, so nothing may read the list
    // until it is replaced below.
    qDeleteAll(registry.connections);
    auto *record = new ConnectionTarget(SW::CommDevice_RGA);
    record->target = kLocalHost;
    record->port = ConnectionTarget::defaultPort();
    record->userName = QStringLiteral("vumpt");
    record->password = QStringLiteral("vumpt");
    registry.connections = {record};
    DeviceProxy proxy;
    ConnectionManager manager(nullptr, &proxy, &registry);
    {
        ConnectDialog dialog(&proxy, &manager, &registry);
        dialog.show();
        ConnectionTable *table = dialog.rgaTable();
        const int row = table->rowOf(kLocalHost);
        QVERIFY(row >= 0);
        // Reads the cell anew on each call, which the polling below relies on.
        const auto status = [&] { return table->item(row, ConnectionTable::StatusColumn)->text(); };
        // Checked before the test waits on the event loop, so the search result has not yet
        // replaced the first text.
        QCOMPARE(status(), QStringLiteral("Searching..."));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Available"), 30000);
        QCOMPARE(table->item(row, ConnectionTable::SerialColumn)->text(), QStringLiteral("12099999"));
        dialog.close();
    }
    QThreadPool::globalInstance()->waitForDone(30000);
}

// The name and password log in to the simulator, the query and pattern go to the search, and the
// last two columns are the expected result. The RGA pattern holds two alternatives, of which the
// simulator's KVBMSQ320 meets the first. The HYV row expects an empty device name.
void TestSearchesEndToEnd::serialThroughPty_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("deviceName");

    QTest::newRow("RGA") << false << QByteArray("vumpt") << QByteArray("vumpt") << QByteArray("id?")
                         << QByteArray("KVBMSQ|KVBCSQ") << "KVBMSQ320VER0.00SN99999" << "Virtual";
    QTest::newRow("HYV") << true << QByteArray("TOLMEX") << QByteArray("TOLMEX") << QByteArray("ZQID?")
                         << QByteArray("KVB_HYV") << "KVB_HYV,S/N:99999,V.0.000" << "";
}

void TestSearchesEndToEnd::serialThroughPty()
{
    QFETCH(bool, hyv);
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    START_SIMULATOR_PROCESS_OR_SKIP(m_echolab, QStringLiteral(ECHOLAB_PATH),
                                    hyv ? QStringList {QStringLiteral("--hyv")} : QStringList());
    // Joins the pty to the simulator's TCP port, so the search sees a serial device.
    PtyToTcp pty(818);
    QTRY_VERIFY_WITH_TIMEOUT(pty.ready(), 10000);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, password);
    // The simulator wants a login that the serial search does not perform, so it is done over the
    // pty beforehand.
    QVERIFY(pty.logIn(name, password));

    QFETCH(QByteArray, query);
    QFETCH(QByteArray, pattern);
    SerialSearch search;
    QSignalSpy found(&search, &SerialSearch::serialDeviceFound);
    search.searchPort(pty.path(), query, pattern, 13);
    QVERIFY(found.wait(20000));
    QCOMPARE(found.at(0).at(0).toString(), pty.path());
    // A pty carries bytes whatever rate is set, so the first rate tried is the one that answers.
    QCOMPARE(found.at(0).at(1).toInt(), 28800);
    QTEST(found.at(0).at(2).toString(), "id");
    QTEST(found.at(0).at(3).toString(), "deviceName");
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    // Counted after the worker has ended, so a second report of the same device would show.
    QCOMPARE(found.size(), 1);
}

QTEST_MAIN(TestSearchesEndToEnd)
#include "tst_searchesendtoend.moc"
