/*
 * Qt tests of the status state as the fixture wires it to its sources: connections, scan
 * configuration, analog input mappings, data file reader and instrument proxy. A test brings the
 * state to its starting point and then attaches a Recorder, so that the list holds just what the
 * step under test causes. It emits a source's signal or opens a run file, compares the recorded
 * lines in order, and reads the getters to see whose objects the state now shows. Pointer
 * comparisons matter here: the state has to show the very steps, schedule and parameter set of its
 * current source, not equal ones.
 */
#include "StatusFixture.h"

#include "hyv/HyvParams.h"
#include "hyvpanels/HyvFileManager.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20Params.h"
#include "scan/Schedule.h"

#include <QSignalSpy>
#include <QTest>

// Every announcement of the status manager in one list, in order.
class Recorder : public QObject
{
public:
    explicit Recorder(StatusState *s)
    {
        // The lambda is copied into each connection but writes through this, so all lines land in
        // one list. With the recorder as context object the connections end with it, and direct
        // delivery in one thread keeps the order of emission.
        auto add = [this](const QString &line) { lines << line; };
        connect(s, &StatusState::connectionChanged, this, [add] { add("connection"); });
        connect(s, &StatusState::configurationChanged, this, [add] { add("configuration"); });
        connect(s, &StatusState::scheduleChanged, this, [add] { add("schedule"); });
        connect(s, &StatusState::rgaParamChanged, this,
                [add](QByteArray c, QByteArray d) { add("rgaParam " + c + "=" + d); });
        connect(s, &StatusState::rgaParamsChanged, this, [add] { add("rgaParams"); });
        connect(s, &StatusState::hyvParamChanged, this,
                [add](QByteArray c, QByteArray d) { add("hyvParam " + c + "=" + d); });
        connect(s, &StatusState::hyvParamsChanged, this, [add] { add("hyvParams"); });
        // A null parameter set is written as 0, so the line also tells a cleared set from one of
        // series 101 or 102.
        connect(s, &StatusState::rgaParamsUpdated, this, [add](const RgaParams *p) {
            add(QStringLiteral("rgaParamsUpdated %1").arg(p ? p->rtti() : 0));
        });
        connect(s, &StatusState::ssQueryOptsUpdated, this, [add](bool z20, SSQueryMapSharedPointer o) {
            add(QStringLiteral("opts z20=%1 %2").arg(z20).arg(o ? "set" : "none"));
        });
        connect(s, &StatusState::analogInMapUpdated, this, [add](SW::AnalogSig sig, AnalogInMap *m) {
            add(QStringLiteral("map %1 %2").arg(int(sig)).arg(m ? "set" : "none"));
        });
        connect(s, &StatusState::pressureReductionUpdated, this,
                [add](bool on, double f) { add(QStringLiteral("reduction %1 %2").arg(on).arg(f)); });
        // Just the last part of the path is kept, so expected lines don't depend on the temporary
        // directory. An empty name gives "file " with nothing after it.
        connect(s, &StatusState::rgaDataFileChanged, this,
                [add](QString name) { add("file " + QFileInfo(name).fileName()); });
        connect(s, &StatusState::hyvTextDataFileChanged, this,
                [add](QString name) { add("hyvFile " + name); });
    }
    // Emptying the list on reading lets a test check step after step, each comparison covering
    // what came since the last one.
    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    QStringList lines;
};

class TestStatusManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsFromTheConfiguration();
    void rgaConnectingAnnouncesFileNameOneTurnLater();
    void dataFileRead_data();
    void dataFileRead();
    void fullStatusAfterAFileReadKeepsTheFilesSet();
    void deviceNameOnlyForAConnectedRga_data();
    void deviceNameOnlyForAConnectedRga();
    void destroyedMappingAndParameterSetReadAsNull();
    void stepsAndScheduleGoWithTheirOwner();
    void hyvFileNameIsRelayed();
    void runStartShowsTheLiveRunAgain();
};

namespace {

// A status of 0 means connected. The caller hands the new record to addConnection and keeps no
// pointer to it.
ConnectionTarget *rgaRecord(int status)
{
    auto *record = new ConnectionTarget(SW::CommDevice_RGA);
    record->target = QStringLiteral("127.0.0.1");
    record->deviceName = QStringLiteral("bench");
    record->serialNumber = 12345;
    record->userName = QStringLiteral("admin");
    record->password = QStringLiteral("secret");
    record->status = status;
    return record;
}

// The steps serve as input for writeRunFile. What the tests later compare are the steps that the
// file manager read back, which are other objects.
QList<BaseCfg *> oneAnalogStep()
{
    auto *step = new MassRangeCfg(1, nullptr);
    step->setStopMass(20);
    return {step};
}

} // namespace

void TestStatusManager::startsFromTheConfiguration()
{
    StatusSources s;
    // Status 1 is the disconnected state, and device type -1 matches neither the RGA (1) nor the
    // HYV (2) type used further down.
    QCOMPARE(s.status->connection().status, 1);
    QCOMPARE(s.status->connection().deviceType, -1);
    QCOMPARE(s.status->cfgs(), s.configuration->cfgs());
    QCOMPARE(s.status->schedule(), s.configuration->schedule());
    QCOMPARE(s.status->analogVinMap(), s.registry.analogVinMap());
    QCOMPARE(s.status->analogIinMap(), s.registry.analogIinMap());
    QVERIFY(!s.status->rgaParams());
    QVERIFY(!s.status->isPressureReductionEnabled());
    QCOMPARE(s.status->pressureReductionFactor(), 1.0);
}

void TestStatusManager::rgaConnectingAnnouncesFileNameOneTurnLater()
{
    StatusSources s;
    // The test's own record in place of the simulator's, as after a stop.
    s.connections->removeConnection(SW::CommDevice_RGA, QStringLiteral("127.0.0.1"));
    // The record has to be in place before the signal: rgaConnected carries an ID string and no
    // address, yet the target is checked below.
    s.connections->addConnection(rgaRecord(0));
    Recorder r(s.status);
    emit s.connections->rgaConnected(QStringLiteral("KVBMSQ120VER0.00SN12345"));
    // The last one is the file manager letting go of its file, relayed.
    QCOMPARE(r.take(), QStringList({"opts z20=0 set", "map 0 set", "map 1 set", "reduction 0 1",
                                    "connection", "configuration", "schedule", "file "}));
    QCOMPARE(s.status->connection().target, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.status->connection().serialNumber, 12345);
    // The list is read directly rather than with take(), because the macro evaluates its
    // expression again on every poll and take() would throw lines away. The poll runs the event
    // loop, which delivers the delayed second "file " line.
    QTRY_COMPARE_WITH_TIMEOUT(r.lines, QStringList({"file "}), 10000);
}

void TestStatusManager::dataFileRead_data()
{
    QTest::addColumn<int>("rtti");
    QTest::addColumn<QStringList>("announced");
    QTest::newRow("Z20") << 102
                         << QStringList {"rgaParams", "connection", "configuration", "schedule",
                                         "opts z20=1 set", "rgaParamsUpdated 102", "map 0 set",
                                         "map 1 set", "reduction 1 2.5", "file run.rgadata"};
    // The file holds both mapping sections in this row too, but a set of series 101 brings no
    // "map" lines.
    QTest::newRow("V00, no mappings") << 101
                                      << QStringList {"rgaParams", "connection", "configuration",
                                                      "schedule", "opts z20=0 set",
                                                      "rgaParamsUpdated 101", "reduction 1 2.5",
                                                      "file run.rgadata"};
}

void TestStatusManager::dataFileRead()
{
    QFETCH(int, rtti);
    QFETCH(QStringList, announced);
    StatusSources s;
    const QString id = rtti == 102 ? QStringLiteral("KVBMSQ120VER0.00SN12345") : QStringLiteral("KVBMSQ100VER0.00SN777");
    // After the steps come the instrument's values, the device's description and the scan options.
    // The ID key is spelled "ID" for series 102 and "id" for 101.
    const QString path = writeRunFile(
        s.dir.filePath("run.rgadata"), oneAnalogStep(),
        {{"rtti", rtti}, {rtti == 102 ? "ID" : "id", id}},
        {{"deviceName", "lab"}, {"deviceSN", 777}},
        {{"enablePressureReduction", true},
         {"pressureReductionScalingFactor", 2.5},
         {"ssQueryOpts", QJsonObject {{"1000", 1}}},
         {"analogVinMap", QJsonObject {{"enabled", true}}},
         {"analogIinMap", QJsonObject {{"unit", "sccm"}}}});
    Recorder r(s.status);
    QCOMPARE(s.files->openDataFile(path), 0);
    QStringList lines = r.take();
    // The file manager may let go of an earlier name first; what counts is
    // the file's own announcements from the parameter set on.
    lines = lines.mid(lines.indexOf("rgaParams"));
    QCOMPARE(lines, announced);
    QCOMPARE(s.status->rgaParams(), s.files->rgaParams());
    QCOMPARE(s.status->connection().deviceName, QStringLiteral("lab"));
    QCOMPARE(s.status->cfgs(), s.files->steps());
    QCOMPARE(s.status->schedule(), s.files->schedule());
    // JSON keys are strings, so the file's "1000" must have been turned into the integer key 1000.
    QCOMPARE(s.status->ssQueryOpts()->value(1000), 1);
}

void TestStatusManager::fullStatusAfterAFileReadKeepsTheFilesSet()
{
    StatusSources s;
    const QString path = writeRunFile(s.dir.filePath("run.rgadata"), oneAnalogStep(),
                                      {{"rtti", 102}, {"ID", "KVBMSQ120VER0.00SN12345"}}, {});
    QCOMPARE(s.files->openDataFile(path), 0);
    Recorder r(s.status);
    // No RGA is connected: the set is re-announced, not replaced.
    emit s.proxy->rgaFullStatusReady();
    // A single line also shows that the file's steps, schedule and connection are left alone.
    QCOMPARE(r.take(), QStringList({"rgaParams"}));
    QCOMPARE(s.status->rgaParams(), s.files->rgaParams());
    emit s.proxy->rgaParamValueChanged("SCAN:RATE", "10");
    QCOMPARE(r.take(), QStringList({"rgaParam SCAN:RATE=10"}));
}

void TestStatusManager::deviceNameOnlyForAConnectedRga_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("taken");
    // The columns are device type, status and whether the name is taken: 1 with 0 is a connected
    // RGA, and changing either value makes the state ignore the new name.
    QTest::newRow("connected RGA") << 1 << 0 << true;
    QTest::newRow("HYV record") << 2 << 0 << false;
    QTest::newRow("RGA record not connected") << 1 << 1 << false;
}

void TestStatusManager::deviceNameOnlyForAConnectedRga()
{
    QFETCH(int, deviceType);
    QFETCH(int, state);
    QFETCH(bool, taken);
    StatusSources s;
    ConnectionTarget record(deviceType);
    record.deviceName = QStringLiteral("old");
    record.status = state;
    // Set before the recorder exists, so that the announcement of this record isn't counted below.
    s.status->setConnection(record);
    Recorder r(s.status);
    emit s.connections->rgaDeviceNameChanged(QStringLiteral("new"));
    QCOMPARE(r.take(), taken ? QStringList({"connection"}) : QStringList());
    QCOMPARE(s.status->connection().deviceName, taken ? QStringLiteral("new") : QStringLiteral("old"));
}

void TestStatusManager::destroyedMappingAndParameterSetReadAsNull()
{
    StatusSources s;
    auto *params = new RgaZ20Params;
    auto *vin = new AnalogInMap(0);
    s.status->setRgaParams(params);
    s.status->setAnalogInMaps(vin, nullptr);
    QVERIFY(s.status->isRgaZ20());
    // The state still refers to both objects here. Its getters must notice the deletion and give
    // null instead of the old addresses.
    delete params;
    delete vin;
    QVERIFY(!s.status->rgaParams());
    QVERIFY(!s.status->analogVinMap());
    Recorder r(s.status);
    // The next announcement no longer counts the deleted set as series Z20.
    emit s.configuration->ssQueryOptsChanged();
    QCOMPARE(r.take(), QStringList({"opts z20=0 set"}));

    auto *hyv = new HyvParams(10);
    s.status->setHyvParams(hyv);
    QCOMPARE(s.status->hyvParams(), hyv);
    delete hyv;
    QVERIFY(!s.status->hyvParams());
}

void TestStatusManager::stepsAndScheduleGoWithTheirOwner()
{
    auto s = std::make_unique<StatusSources>();
    const QString path = writeRunFile(s->dir.filePath("run.rgadata"), oneAnalogStep(),
                                      {{"rtti", 102}, {"ID", "KVBMSQ120VER0.00SN12345"}}, {});
    QCOMPARE(s->files->openDataFile(path), 0);
    QCOMPARE(s->status->cfgs().size(), 1);
    QVERIFY(s->status->schedule());
    StatusState *status = s->status;
    // A QObject parent deletes its children, so the state is detached before keep takes it over;
    // otherwise both could delete it.
    status->setParent(nullptr);
    std::unique_ptr<StatusState> keep(status);
    // The file manager owns the file's steps and schedule.
    delete s->files;
    // Nulled so that nothing reaches the deleted manager through the fixture any more.
    s->files = nullptr;
    QVERIFY(!status->hasCfgs());
    QVERIFY(status->cfgs().isEmpty());
    QVERIFY(!status->schedule());
    // Destroying the sources here, ahead of keep, puts their teardown under test while the state
    // is still alive.
    s.reset();
}

void TestStatusManager::hyvFileNameIsRelayed()
{
    StatusSources s;
    // Declared after the fixture and so destroyed before it: the state outlives the manager whose
    // signal it relays.
    HyvFileManager hyvFiles(s.status, nullptr, nullptr, nullptr);
    s.status->setHyvFileManager(&hyvFiles);
    Recorder r(s.status);
    emit hyvFiles.textDataFileNameChanged(QStringLiteral("hyv.txt"));
    QCOMPARE(r.take(), QStringList({"hyvFile hyv.txt"}));
}

void TestStatusManager::runStartShowsTheLiveRunAgain()
{
    // A run's file header is written from what the status manager holds:
    // a data file shown before must not stand in for the run's own steps.
    StatusSources s;
    const QString path = writeRunFile(s.dir.filePath("run.rgadata"), oneAnalogStep(),
                                      {{"rtti", 102}, {"ID", "KVBMSQ120VER0.00SN12345"}}, {});
    QCOMPARE(s.files->openDataFile(path), 0);
    QCOMPARE(s.status->cfgs(), s.files->steps());
    Recorder r(s.status);
    emit s.configuration->runInitiated();
    // Just the first eight lines are compared, the state's own switch back to live data. What
    // other sources add after them is left open.
    QCOMPARE(r.take().mid(0, 8),
             QStringList({"connection", "configuration", "schedule", "rgaParams", "opts z20=0 set",
                          "map 0 set", "map 1 set", "reduction 0 1"}));
    QCOMPARE(s.status->cfgs(), s.configuration->cfgs());
    QCOMPARE(s.status->schedule(), s.configuration->schedule());
    // Already live: a second start announces nothing of its own.
    emit s.configuration->runInitiated();
    // The parameter set is announced when the state switches from file to live data, so its
    // absence shows that no second switch took place.
    QVERIFY(!r.take().contains("rgaParams"));
}

QTEST_MAIN(TestStatusManager)
#include "tst_statusmanager.moc"
