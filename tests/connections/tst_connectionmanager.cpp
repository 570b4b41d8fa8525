/*
 * Drives a ConnectionManager by direct calls, by signals emitted by hand on a DeviceProxy, and
 * finally by a real link to a simulator process on this machine. Test functions start from the
 * fixture in init(): a registry over an in-memory secret store, a proxy, and a manager given raw
 * pointers to both, which cleanup() takes down in reverse order. Where a test needs a certain
 * state it writes a record's status directly, triggers the manager, and then reads the record and
 * the manager's own signals. Statuses change inside the triggering call, while connect and
 * disconnect signals come later and are awaited with QTRY_COMPARE.
 */
#include "common/FakeSecretStores.h"
#include "common/SimulatorProcess.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "core/LinkCodes.h"
#include "core/SwEnums.h"
#include "foundation/ArgvParser.h"
#include "foundation/RegistryManager.h"
#include "scan/DeviceProxy.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Everything below fatal is dropped, warnings included. A fatal message has to be printed here
// because Qt aborts the process as soon as the handler returns.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// The returned record has no owner yet. Once appended to the registry's list or accepted by
// addConnection() it belongs to the store; if addConnection() refuses it, the caller still has to
// delete it.
ConnectionTarget *tcpRecord(int deviceType, const QString &target)
{
    auto *record = new ConnectionTarget(deviceType);
    record->target = target;
    record->port = ConnectionTarget::defaultPort();
    return record;
}

} // namespace

// The connection manager: its list kept in step with the settings store, the
// record statuses along the connect and disconnect roads, its error messages,
// and the whole road against the simulator program.
class TestConnectionManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void listKeptWithStore();
    void simulatorRecordAtConstruction_data();
    void simulatorRecordAtConstruction();
    void removalsSpareConnected();
    void signalsFollowRecords();
    void errorCodes_data();
    void errorCodes();
    void connectResetsStaleConnecting();
    void connectedLabel();
    void echolabRoad();

private:
    // Declared before the registry, whose secret store gets a pointer to it, so that it is
    // destroyed after the registry. Its contents are not reset between tests in this class.
    SecretVault m_vault;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<DeviceProxy> m_proxy;
    // Works through raw pointers to the proxy and the registry, so it has to be destroyed before
    // them. The member order gives that even when cleanup() does not run.
    std::unique_ptr<ConnectionManager> m_manager;
    // The handler that was active before initTestCase(), kept so that it can be put back at the
    // end.
    QtMessageHandler m_previous = nullptr;
};

void TestConnectionManager::initTestCase()
{
    // Registration lets values of this type be stored in a QVariant by name and travel through
    // queued connections.
    qRegisterMetaType<ConnectionStatus>();
    m_previous = qInstallMessageHandler(quietMessages);
    // parse() takes writable char pointers, hence a byte array rather than a literal. The count of
    // 1 covers just the program name, so the tests run without any command line option.
    QByteArray program("vapomon");
    char *argv[] = {program.data()};
    ArgvParser::instance()->parse(1, argv);
}

void TestConnectionManager::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
    ArgvParser::destroyInstance();
}

void TestConnectionManager::init()
{
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    // Whatever the registry put in its list at construction is deleted, so that each test begins
    // with one known record. The pointers must also be cleared, or the list would keep dangling
    // entries.
    qDeleteAll(m_registry->connections);
    m_registry->connections.clear();
    m_registry->connections.append(tcpRecord(SW::CommDevice_RGA, QStringLiteral("127.0.0.2")));
    m_proxy = std::make_unique<DeviceProxy>();
    m_manager = std::make_unique<ConnectionManager>(nullptr, m_proxy.get(), m_registry.get());
}

void TestConnectionManager::cleanup()
{
    // The manager goes first because it still refers to the proxy and the registry.
    m_manager.reset();
    m_proxy.reset();
    m_registry.reset();
}

void TestConnectionManager::listKeptWithStore()
{
    // Both lists hold pointers, so equality means the same record objects in the same order, not
    // just records with equal contents.
    QCOMPARE(m_manager->connections(), m_registry->connections);
    // The stored record, then the simulator's own.
    QCOMPARE(m_manager->connections().size(), 2);

    // Same device type and target: refused, the caller keeps its record.
    std::unique_ptr<ConnectionTarget> twin(tcpRecord(SW::CommDevice_RGA, QStringLiteral("127.0.0.2")));
    // The unique_ptr stays the owner here. If the manager accepted the twin, the record would be
    // deleted twice: by this pointer and by the store.
    m_manager->addConnection(twin.get());
    QCOMPARE(m_manager->connections().size(), 2);
    // Another device type at the same address is a record of its own.
    m_manager->addConnection(tcpRecord(SW::CommDevice_HYV, QStringLiteral("127.0.0.2")));
    QCOMPARE(m_manager->connections().size(), 3);

    // The simulator's record is already listed, so the request below has to return that same
    // object and leave the count at 3.
    ConnectionTarget *simulator = m_manager->connections().at(1);
    QCOMPARE(m_manager->addSimulatorConnection(), simulator);
    QCOMPARE(m_manager->connections().size(), 3);
    QCOMPARE(m_manager->connections(), m_registry->connections);

    // Removed, as a stopped simulator's is, it is made again on request.
    m_manager->removeConnection(SW::CommDevice_RGA, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_manager->connections().size(), 2);
    simulator = m_manager->addSimulatorConnection();
    QCOMPARE(m_manager->connections().size(), 3);
    QCOMPARE(m_manager->connections(), m_registry->connections);
    QCOMPARE(simulator->target, QStringLiteral("127.0.0.1"));

    // The records belong to the store and outlive the manager.
    const QList<ConnectionTarget *> records = m_registry->connections;
    // Destroying the manager must leave the records alone. The pointers saved above are compared
    // first, then one record is read to show that it is still alive.
    m_manager.reset();
    QCOMPARE(m_registry->connections, records);
    // Removing the simulator's record from index 1 moved the HYV record there, and the new
    // simulator record was appended, so it now sits at index 2.
    QCOMPARE(m_registry->connections.at(2)->target, QStringLiteral("127.0.0.1"));
}

void TestConnectionManager::simulatorRecordAtConstruction_data()
{
    QTest::addColumn<QList<int>>("storedDeviceTypes");
    QTest::addColumn<QStringList>("storedTargets");
    QTest::addColumn<QString>("expectedUser");
    QTest::addColumn<int>("expectedCount");
    QTest::newRow("empty store") << QList<int>() << QStringList() << "vumpt" << 1;
    QTest::newRow("another RGA") << QList<int>({1}) << QStringList({"10.0.0.5"}) << "vumpt" << 2;
    QTest::newRow("an HYV analyzer on the simulator's address")
        << QList<int>({2}) << QStringList({"127.0.0.1"}) << "vumpt" << 2;
    // A record in the list already (the store never loads one) is kept as it is.
    QTest::newRow("the simulator's record already listed")
        << QList<int>({1}) << QStringList({"127.0.0.1"}) << "" << 1;
}

// Whatever the store held, one RGA record for the local simulator, with
// the simulator's login unless the list already had one.
void TestConnectionManager::simulatorRecordAtConstruction()
{
    QFETCH(QList<int>, storedDeviceTypes);
    QFETCH(QStringList, storedTargets);
    QFETCH(QString, expectedUser);
    QFETCH(int, expectedCount);
    // The manager from init() has already added its own simulator record. It is dropped before the
    // list is emptied, so that it does not hold on to deleted records.
    m_manager.reset();
    qDeleteAll(m_registry->connections);
    m_registry->connections.clear();
    for (int i = 0; i < storedTargets.size(); ++i)
        m_registry->connections.append(tcpRecord(storedDeviceTypes.at(i), storedTargets.at(i)));

    m_manager = std::make_unique<ConnectionManager>(nullptr, m_proxy.get(), m_registry.get());
    QCOMPARE(m_manager->connections().size(), expectedCount);
    QCOMPARE(m_manager->connections(), m_registry->connections);
    // Each comparison adds 0 or 1, so this counts the RGA records at the simulator's address. A
    // total of 2 would mean that the constructor added a duplicate.
    int simulators = 0;
    for (const ConnectionTarget *record : m_manager->connections())
        simulators += record->deviceType == SW::CommDevice_RGA
            && record->target == QLatin1String("127.0.0.1");
    QCOMPARE(simulators, 1);
    const ConnectionTarget *simulator
        = m_manager->connectionByKindAndTarget(SW::CommDevice_RGA, QStringLiteral("127.0.0.1"));
    // The simulator uses one word as both user name and password, so a single column checks both.
    // For the record that was already listed it is empty, because tcpRecord() sets no login and
    // the manager must not fill one in.
    QCOMPARE(simulator->userName, expectedUser);
    QCOMPARE(simulator->password, expectedUser);
    QCOMPARE(simulator->port, QStringLiteral("818"));
    QCOMPARE(simulator->type, int(ConnectionTarget::TcpIp));
    QCOMPARE(simulator->status, int(Disconnected));
}

void TestConnectionManager::removalsSpareConnected()
{
    ConnectionTarget *hyv = tcpRecord(SW::CommDevice_HYV, QStringLiteral("127.0.0.2"));
    m_manager->addConnection(hyv);
    m_manager->addConnection(new ConnectionTarget(SW::CommDevice_RGA, QStringLiteral("ttyS0"), 28800));
    auto *unlisted = new ConnectionTarget(SW::CommDevice_RGA, QStringLiteral("ttyS1"), 28800);
    unlisted->status = Unlisted;
    m_manager->addConnection(unlisted);
    // Two records from init() and the three added here.
    QCOMPARE(m_manager->connections().size(), 5);

    ConnectionTarget *rga = m_manager->connectionByKindAndTarget(SW::CommDevice_RGA, QStringLiteral("127.0.0.2"));
    // Setting the status by hand is enough: the manager judges by the record, and no link is open.
    // The removal that follows must then be ignored.
    rga->status = Connected;
    m_manager->removeConnection(SW::CommDevice_RGA, QStringLiteral("127.0.0.2"));
    QVERIFY(m_manager->connections().contains(rga));
    QVERIFY(m_registry->connections.contains(rga));

    // The connected RGA record has the same target, so this also shows that removal matches the
    // device type and not just the address.
    m_manager->removeConnection(SW::CommDevice_HYV, QStringLiteral("127.0.0.2"));
    QVERIFY(!m_manager->connectionByKindAndTarget(SW::CommDevice_HYV, QStringLiteral("127.0.0.2")));
    QCOMPARE(m_registry->connections.size(), 4);

    // Removes serial records whose status is in the given list. ttyS1 was marked Unlisted and
    // goes; ttyS0 has another status and stays.
    m_manager->removeSerialConnections(SW::CommDevice_RGA, {Unlisted});
    QVERIFY(!m_manager->connectionByTarget(QStringLiteral("ttyS1")));
    QVERIFY(m_manager->connectionByTarget(QStringLiteral("ttyS0")));
    QCOMPARE(m_manager->connections(), m_registry->connections);
}

void TestConnectionManager::signalsFollowRecords()
{
    QSignalSpy rgaUp(m_manager.get(), &ConnectionManager::rgaConnected);
    QSignalSpy hyvUp(m_manager.get(), &ConnectionManager::hyvConnected);
    QSignalSpy rgaDown(m_manager.get(), &ConnectionManager::rgaDisconnected);

    // No HYV record connecting: nothing. No RGA record connecting: still emitted.
    Q_EMIT m_proxy->hyvConnected(QStringLiteral("HYV id"));
    Q_EMIT m_proxy->rgaConnected(QStringLiteral("RGA id"));
    QCOMPARE(rgaUp.size(), 0); // one turn later
    QTRY_COMPARE(rgaUp.size(), 1);
    QCOMPARE(rgaUp.at(0).at(0).toString(), QStringLiteral("RGA id"));
    // Checked after the RGA signal has arrived, so a deferred HYV signal would have had its turn
    // of the event loop as well.
    QCOMPARE(hyvUp.size(), 0);
    QCOMPARE(m_manager->connections().at(0)->status, int(Disconnected));

    ConnectionTarget *rga = m_manager->connections().at(0);
    // A record has to be Connecting for the proxy's signal to promote it; above, with the same
    // record Disconnected, the signal left its status alone.
    rga->status = Connecting;
    Q_EMIT m_proxy->rgaConnected(QStringLiteral("first"));
    // No waiting here: the status changes inside the emit, while the manager's own signal is still
    // pending.
    QCOMPARE(rga->status, int(Connected));
    // The id at the time the re-emission fires.
    Q_EMIT m_proxy->rgaIdAvailable(QStringLiteral("later"));
    // The second signal must carry "later" although it was triggered with "first", because the id
    // is read when the signal goes out.
    QTRY_COMPARE(rgaUp.size(), 2);
    QCOMPARE(rgaUp.at(1).at(0).toString(), QStringLiteral("later"));

    Q_EMIT m_proxy->rgaDisconnected();
    QCOMPARE(rga->status, int(Disconnected));
    QVERIFY(m_manager->rgaId().isEmpty());
    QTRY_COMPARE(rgaDown.size(), 1);
}

// An empty message marks a code for which the manager emits no error and leaves the record
// Connecting. The "login id" row passes "x" as info to show that it does not get into that text,
// whereas the serial row puts its info in parentheses.
void TestConnectionManager::errorCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << 101 << QString() << "Failed to connect to instrument. Connection is refused.";
    QTest::newRow("host closed") << 102 << QString() << "Failed to connect to instrument. Host is closed.";
    QTest::newRow("login id") << 109 << QStringLiteral("x")
                              << "Failed to communicate to instrument. Please check if instrument is operational.";
    QTest::newRow("serial") << 106 << QStringLiteral("Permission denied")
                            << "Serial port error (Permission denied).";
    QTest::newRow("failed disconnect") << 105 << QString() << QString();
    QTest::newRow("timed out login") << 107 << QString() << QString();
    QTest::newRow("login refused") << 108 << QString() << QString();
}

void TestConnectionManager::errorCodes()
{
    QFETCH(int, code);
    QFETCH(QString, info);
    QFETCH(QString, message);
    QSignalSpy errors(m_manager.get(), &ConnectionManager::error);
    ConnectionTarget *rga = m_manager->connections().at(0);
    rga->status = Connecting;
    // The error is handled within the emit, so the spy and the status can be read straight away.
    Q_EMIT m_proxy->error(code, info);
    if (message.isEmpty()) {
        QCOMPARE(errors.size(), 0);
        QCOMPARE(rga->status, int(Connecting));
        return;
    }
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    QCOMPARE(rga->status, int(Disconnected));
    // Nothing connected or connecting: no message.
    Q_EMIT m_proxy->error(code, info);
    QCOMPARE(errors.size(), 1);
}

void TestConnectionManager::connectResetsStaleConnecting()
{
    // A login that failed with 108 left its record connecting.
    ConnectionTarget *stale = m_manager->connections().at(0);
    stale->status = Connecting;
    ConnectionTarget *hyv = tcpRecord(SW::CommDevice_HYV, QStringLiteral("127.0.0.4"));
    hyv->status = Connecting;
    m_manager->addConnection(hyv);
    ConnectionTarget *next = tcpRecord(SW::CommDevice_RGA, QStringLiteral("127.0.0.3"));
    m_manager->addConnection(next);

    // The dialog hands over a copy of the row's record.
    const ConnectionTarget copy = *next;
    // The manager has to find its own record from the copy's contents, since the status is
    // expected on the listed object. A true result means that the attempt has started, so nothing
    // needs to listen at 127.0.0.3.
    QVERIFY(m_manager->connectTarget(&copy));
    QCOMPARE(next->status, int(Connecting));
    QCOMPARE(stale->status, int(Disconnected));
    QCOMPARE(hyv->status, int(Connecting)); // another device type is not touched
    QCOMPARE(m_manager->connectionByKindAndId(SW::CommDevice_RGA, Connecting), next);

    // No listed record has this target, so the request is refused.
    const ConnectionTarget unknown(SW::CommDevice_RGA, QStringLiteral("ttyS9"), 9600);
    QVERIFY(!m_manager->connectTarget(&unknown));
    m_manager->disconnectDevice();
}

void TestConnectionManager::connectedLabel()
{
    QVERIFY(m_manager->connectedLabel().isEmpty());
    // Without a facade every query answers no and a connect is refused.
    ConnectionManager orphan(nullptr, nullptr, m_registry.get());
    QVERIFY(!orphan.isConnected());
    QVERIFY(!orphan.connectTarget(m_registry->connections.at(0)));
    QCOMPARE(m_registry->connections.at(0)->status, int(Disconnected));
}

void TestConnectionManager::echolabRoad()
{
    // The simulator needs its fixed port, so the test is skipped where that port cannot be had.
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    auto echolab = std::make_unique<SimulatorProcess>(QStringLiteral(ECHOLAB_PATH));
    // Another program can take the port between the check above and the start of the simulator, so
    // it is asked again.
    if (echolab->portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab->ready(), echolab->output().constData());

    QSignalSpy up(m_manager.get(), &ConnectionManager::rgaConnected);
    QSignalSpy down(m_manager.get(), &ConnectionManager::rgaDisconnected);
    QSignalSpy errors(m_manager.get(), &ConnectionManager::error);
    ConnectionTarget *record = m_manager->addSimulatorConnection();
    QCOMPARE(record->status, int(Disconnected));

    // When the facade reports, the record is already connected and the
    // manager's own signal has not gone out yet.
    int managerSignalsAtFacade = -1;
    int statusAtFacade = -1;
    // Qt calls slots in the order they were connected. The manager was built in init(), so by the
    // time this lambda runs it has already dealt with the signal.
    connect(m_proxy.get(), &DeviceProxy::rgaConnected, this, [&] {
        managerSignalsAtFacade = int(up.size());
        statusAtFacade = record->status;
    });
    QVERIFY(m_manager->connectTarget(record));
    QCOMPARE(record->status, int(Connecting));
    QTRY_COMPARE_WITH_TIMEOUT(up.size(), 1, 20000);
    QCOMPARE(managerSignalsAtFacade, 0);
    QCOMPARE(statusAtFacade, int(Connected));
    QCOMPARE(record->status, int(Connected));
    QVERIFY(m_manager->isRgaConnected());
    QVERIFY(!up.at(0).at(0).toString().isEmpty());

    // Written by hand to get both forms of the label: a serial number of 0 counts as unknown and
    // is left out.
    record->serialNumber = 5;
    QCOMPARE(m_manager->connectedLabel(), QStringLiteral("127.0.0.1 (Virtual, S/N 5)"));
    record->serialNumber = 0;
    QCOMPARE(m_manager->connectedLabel(), QStringLiteral("127.0.0.1 (Virtual)"));

    // The record is connected over a real link here, so the removal must be ignored just as with a
    // status set by hand.
    m_manager->removeConnection(SW::CommDevice_RGA, QStringLiteral("127.0.0.1"));
    QVERIFY(m_manager->connections().contains(record));
    QVERIFY(m_registry->connections.contains(record));

    m_manager->disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(down.size(), 1, 10000);
    QCOMPARE(record->status, int(Disconnected));
    QVERIFY(m_manager->rgaId().isEmpty());
    QVERIFY(m_manager->connectedLabel().isEmpty());

    // Nothing listening any more: refused, and the record is free again.
    echolab.reset();
    // Starting the attempt succeeds even with the simulator gone. The refusal comes later, as an
    // error signal that also sets the record back to Disconnected.
    QVERIFY(m_manager->connectTarget(record));
    QCOMPARE(record->status, int(Connecting));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
    QCOMPARE(errors.at(0).at(0).toString(),
             QStringLiteral("Failed to connect to instrument. Connection is refused."));
    QCOMPARE(record->status, int(Disconnected));
    // Still the one signal from the first connection: the refused attempt announced none.
    QCOMPARE(up.size(), 1);
}

// No widgets are created, so a core application is enough. Its event loop is what the QTRY_ macros
// spin while waiting.
QTEST_GUILESS_MAIN(TestConnectionManager)
#include "tst_connectionmanager.moc"
