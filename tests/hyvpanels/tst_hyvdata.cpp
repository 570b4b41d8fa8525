/*
 * Checks the measurement history and the manager that fills it, against a driver double whose
 * replies the tests dictate. connectHyv picks a model family, setMeas plants raw replies, and
 * finishBulkRead or a direct readMeasurements turns them into one sample, read back by measurement
 * id. The family decides which id lists exist, so a connection has to come before the samples of
 * that family. The later cases turn to control: when a bulk read is requested, repeated or
 * ignored.
 */
#include "common/HyvFacade.h"
#include "common/MessageCapture.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvMeasIds.h"

#include <QtTest>

namespace {
// Shared by the connections of different families: the family comes from the first argument of
// connectHyv, not from this text.
const QByteArray plainId = "KVB_HYV,S/N:12345,V.1.00";

// The families' id lists as the panels depend on them.
QList<int> idsHeld(const HyvMeasData &history)
{
    // The result follows the order of hyvAllMeasIds, so expected lists have to be written in that
    // order. A null series marks an id the current family does not measure; an empty list still
    // counts as held.
    QList<int> ids;
    for (int id : hyvAllMeasIds) {
        if (history.series(id))
            ids << id;
    }
    return ids;
}
} // namespace

class TestHyvData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void familyListsOnReconnect_data();
    void familyListsOnReconnect();
    void scaling_data();
    void scaling();
    void pressureUnitChange_data();
    void pressureUnitChange();
    void emptyListReads();
    void firstSampleOrderAndTimes();
    void readingSwitch_data();
    void readingSwitch();
    void fullStatusStartsReading();
    void unansweredBulkReadIsAskedAgain();
    void everyIdGetsAValuePerSample();
};

void TestHyvData::familyListsOnReconnect_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("40 then 80: lists added")
        << 40 << 80 << QList<int> {2010, 2020, 2030, 2100, 2110, 2120, 2130, 2140, 2200, 2300};
    QTest::newRow("10 then 40: lists deleted")
        << 10 << 40 << QList<int> {2010, 2020, 2100, 2200, 2300};
    QTest::newRow("60 then 10") << 60 << 10 << QList<int> {2000, 2010, 2020, 2100, 2110,
                                                           2120, 2130, 2140, 2200, 2300};
}

// Fills the lists under one family, reconnects under another, and checks that the new id set is
// exact, empty and, for id 2010, still held in the same list object.
void TestHyvData::familyListsOnReconnect()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QList<int>, ids);
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    HyvMeasData *history = manager.measData();
    proxy.connectHyv(first, plainId);
    manager.readMeasurements();
    manager.readMeasurements();
    QCOMPARE(history->sampleCount(), 2);
    // The address is taken before the reconnection: deleting and recreating the list instead of
    // clearing it would leave holders of this pointer dangling.
    const QList<double> *kept = history->series(2010);

    proxy.disconnectHyv();
    QCOMPARE(history->sampleCount(), 2); // kept until the next connection
    proxy.connectHyv(second, plainId);
    QCOMPARE(history->modelFamily(), second);
    QCOMPARE(idsHeld(*history), ids);
    QCOMPARE(history->sampleCount(), 0);
    for (int id : ids)
        QVERIFY2(history->series(id)->isEmpty(), qPrintable(QString::number(id)));
    // The plots keep pointers to the lists of ids both families measure.
    QCOMPARE(history->series(2010), kept);
    QCOMPARE(manager.sampleCount(), 0);
}

// Raw replies are integers in small units: ZQAD:2 and ZQAD:0 count 1e-6 Torr, so 1500000 reads
// 1.5, and ZQAD:3 counts 1e-12 Torr, so 5000000 reads 5e-6. The pressure unit's factor multiplies
// that.
void TestHyvData::scaling_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("mnemonic");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("expected");
    QTest::newRow("bypass line micro-Torr")
        << 10 << QByteArray("ZQAD:2") << QByteArray("1500000") << QByteArray() << 0 << 2000 << 1.5;
    QTest::newRow("roughing line in mbar") << 10 << QByteArray("ZQAD:0") << QByteArray("2000000")
                                           << QByteArray() << 3 << 2010 << 2.0 * 1.333223684;
    QTest::newRow("chamber pico-Torr")
        << 40 << QByteArray("ZQAD:3") << QByteArray("5000000") << QByteArray() << 0 << 2020 << 5e-6;
    QTest::newRow("chamber in Pa") << 10 << QByteArray("ZQAD:3") << QByteArray("1000000")
                                   << QByteArray() << 5 << 2020 << 1e-6 * 133.3223684;
    // ZQAD:2 serves id 2000 in family 10 but id 2030 in family 80. There 400000 gives 0.4 with
    // range 10, while a zero or negative range gives 0 for the same reply.
    QTest::newRow("external CM range 10") << 80 << QByteArray("ZQAD:2") << QByteArray("400000")
                                          << QByteArray("10") << 0 << 2030 << 0.4;
    QTest::newRow("external CM range 0") << 80 << QByteArray("ZQAD:2") << QByteArray("400000")
                                         << QByteArray("0") << 0 << 2030 << 0.0;
    QTest::newRow("external CM range -1") << 80 << QByteArray("ZQAD:2") << QByteArray("400000")
                                          << QByteArray("-1") << 0 << 2030 << 0.0;
    QTest::newRow("turbo temperature, mbar ignored")
        << 10 << QByteArray("ZQTT") << QByteArray("38") << QByteArray() << 3 << 2100 << 38.0;
    // 1000 revolutions per second times 60 is 60000 per minute, stored as 60 thousand.
    QTest::newRow("speed to kRPM")
        << 60 << QByteArray("ZQHZ") << QByteArray("1000") << QByteArray() << 0 << 2200 << 60.0;
    QTest::newRow("current") << 40 << QByteArray("ZQCU") << QByteArray("250") << QByteArray() << 0
                             << 2300 << 250.0;
    // The empty raw cell means that no reply is planted. The sample still gets a value, 0, so this
    // list stays in step with the times.
    QTest::newRow("never reported reads 0")
        << 10 << QByteArray("ZQTA") << QByteArray() << QByteArray() << 0 << 2110 << 0.0;
}

void TestHyvData::scaling()
{
    QFETCH(int, family);
    QFETCH(QByteArray, mnemonic);
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, range);
    QFETCH(int, unit);
    QFETCH(int, id);
    QFETCH(double, expected);
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    // Set before the connection, so the rows with another unit also show that connecting does not
    // reset it.
    manager.measData()->setPressureUnit(unit);
    proxy.connectHyv(family, plainId);
    if (!raw.isEmpty())
        proxy.setMeas(mnemonic, raw);
    if (!range.isEmpty())
        proxy.setMeas("ZPCR", range);
    proxy.finishBulkRead();
    QCOMPARE(manager.measData()->sampleCount(), 1);
    // qFuzzyCompare is relative and of no use against 0, so both sides are shifted by 1. That
    // makes the tolerance about 1e-12 absolute, still fine enough for the 5e-6 row.
    QVERIFY2(qFuzzyCompare(1.0 + manager.measData()->valueAt(id, 0), 1.0 + expected),
             qPrintable(QString::number(manager.measData()->valueAt(id, 0), 'g', 12)));
}

void TestHyvData::pressureUnitChange_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("pressureFactor");
    QTest::addColumn<int>("expectedChanges");
    QTest::newRow("Torr to mbar") << 3 << 1.333223684 << 1;
    QTest::newRow("Torr to Pa") << 5 << 133.3223684 << 1;
    QTest::newRow("Torr to atm") << 6 << 0.001315789 << 1;
    QTest::newRow("Amps ignored") << 4 << 1.0 << 0;
    QTest::newRow("same unit") << 0 << 1.0 << 0;
}

// Stores one sample in Torr, changes the unit and expects the stored pressure to be converted in
// place: 2000000 raw is 2.0 Torr, which becomes 2.666447368 mbar. A unit that is refused leaves
// values, unit and signal count alone.
void TestHyvData::pressureUnitChange()
{
    QFETCH(int, unit);
    QFETCH(double, pressureFactor);
    QFETCH(int, expectedChanges);
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    HyvMeasData *history = manager.measData();
    proxy.connectHyv(10, plainId);
    proxy.setMeas("ZQAD:0", "2000000");
    proxy.setMeas("ZQTA", "40");
    manager.readMeasurements();
    QList<QPair<int, int>> changes;
    connect(history, &HyvMeasData::pressureUnitChanged, this,
            [&](PressureUnit from, PressureUnit to) {
                changes.append({from, to});
            });
    history->setPressureUnit(unit);
    QCOMPARE(changes.size(), expectedChanges);
    if (expectedChanges)
        QCOMPARE(changes.first(), qMakePair(0, unit));
    QVERIFY(qFuzzyCompare(history->valueAt(2010, 0), 2.0 * pressureFactor));
    QCOMPARE(history->valueAt(2110, 0), 40.0);
    QCOMPARE(history->pressureUnit(), expectedChanges ? unit : 0);
    // New samples come in the new unit.
    manager.readMeasurements();
    // Index 1 is the sample taken after the change; a factor applied twice or not at all would
    // show here.
    QVERIFY(qFuzzyCompare(history->valueAt(2010, 1), 2.0 * pressureFactor));
}

// A history made without a manager starts with the lists of family 10. Index -1 means the latest
// entry, and reads outside a list return hyvMissingValue for values and 0.0 for times.
void TestHyvData::emptyListReads()
{
    HyvMeasData history;
    QCOMPARE(history.valueAt(2010, -1), hyvMissingValue);
    QCOMPARE(history.valueAt(2010, 0), hyvMissingValue);
    QCOMPARE(history.timeAt(-1), 0.0);
    QCOMPARE(history.timeAt(3), 0.0);
    QCOMPARE(history.valueAt(2030, -1), hyvMissingValue); // not a family-10 id
    QVERIFY(!history.series(2030));
    history.appendValue(2030, 1.0); // ignored
    QVERIFY(!history.series(2030));
    history.appendValue(2010, 1.5);
    history.appendValue(2010, 2.5);
    // Times go in as milliseconds and come out as seconds: 1500.0 reads back as 1.5.
    history.appendTime(1500.0);
    QCOMPARE(history.valueAt(2010, -1), 2.5);
    QCOMPARE(history.valueAt(2010, 2), hyvMissingValue);
    QCOMPARE(history.timeAt(-1), 1.5);
    QCOMPARE(history.pressureUnitText(), QStringLiteral("Torr"));
    history.setPressureUnit(6);
    QCOMPARE(history.pressureUnitText(), QStringLiteral("atm"));
    const QDateTime start = history.startTime();
    history.setStartTime(QDateTime());
    QCOMPARE(history.startTime(), start);
}

// The first sample sets the zero of the time axis and announces it before measAvail, so a listener
// to measAvail can rely on the start time.
void TestHyvData::firstSampleOrderAndTimes()
{
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    HyvMeasData *history = manager.measData();
    QStringList order;
    const QDateTime *announced = nullptr;
    connect(history, &HyvMeasData::startTimeUpdated, this, [&](const QDateTime *start) {
        order << QStringLiteral("startTimeUpdated");
        announced = start;
    });
    connect(&manager, &HyvDataManager::measAvail, this,
            [&] { order << QStringLiteral("measAvail"); });
    proxy.connectHyv(10, plainId);
    QVERIFY(manager.connectionTime().isValid());
    QCOMPARE(history->hyvId(), QString::fromLatin1(plainId));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    proxy.finishBulkRead();
    QCOMPARE(order, QStringList({"startTimeUpdated", "measAvail"}));
    // The signal carries the address of the history's own start time, not of a temporary, so a
    // receiver may keep it while the history lives.
    QCOMPARE(announced, &history->startTime());
    QVERIFY(history->startTime() >= before);
    QCOMPARE(history->timeAt(0), 0.0);
    QTest::qWait(30);
    proxy.finishBulkRead();
    QCOMPARE(order.size(), 3); // no new start time
    QVERIFY(history->timeAt(1) >= 0.03);

    proxy.disconnectHyv();
    QVERIFY(!manager.connectionTime().isValid());
    // Copies and exports still name the connection.
    QVERIFY(history->connectionTime().isValid());
    QCOMPARE(history->hyvId(), QString::fromLatin1(plainId));
}

void TestHyvData::readingSwitch_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("queued");
    // One bulk read: the first of the family's ten queries goes out at once.
    QTest::newRow("connected: one request") << true << 9;
    QTest::newRow("disconnected: none") << false << 0;
}

// Switching reading on asks for a bulk read only if a link is up. A repeated true must not ask
// again, which would leave more than nine commands queued.
void TestHyvData::readingSwitch()
{
    QFETCH(bool, connected);
    QFETCH(int, queued);
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    if (connected)
        proxy.connectHyv(10, plainId);
    else
        proxy.installHyv(10); // a driver, but no logged-in link
    QCOMPARE(manager.isReadActive(), connected);
    manager.setReadEnabled(false);
    QVERIFY(!manager.isReadActive());
    manager.setReadEnabled(true);
    manager.setReadEnabled(true); // no change: nothing more
    QCOMPARE(proxy.hyv()->isBulkMeasPending(), connected);
    QCOMPARE(proxy.hyv()->pendingCommandCount(), queued);
}

// A finished full status starts the reading cycle, announced by measReqAterConnect, but only while
// reading is enabled.
void TestHyvData::fullStatusStartsReading()
{
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    QSignalSpy started(&manager, &HyvDataManager::measReqAterConnect);
    proxy.connectHyv(40, plainId);
    manager.setReadEnabled(false);
    proxy.finishFullStatus();
    QCOMPARE(started.size(), 0);
    QVERIFY(!proxy.hyv()->isBulkMeasPending());
    // Completed reads are not stored while reading is off.
    proxy.finishBulkRead();
    QCOMPARE(manager.measData()->sampleCount(), 0);

    // Switching on starts a bulk read by itself. It has to be dropped first, or the pending flag
    // below would prove nothing about the full status.
    manager.setReadEnabled(true);
    proxy.hyv()->onQueryTimeout(); // abandons that read
    proxy.finishFullStatus();
    QCOMPARE(started.size(), 1);
    QVERIFY(proxy.hyv()->isBulkMeasPending());
    QCOMPARE(proxy.hyv()->pendingCommandCount(), 4); // five queries, the first sent
}

// The manager has to notice a lost read by its own timer and ask again, or one missing reply would
// end the sampling.
void TestHyvData::unansweredBulkReadIsAskedAgain()
{
    MessageCapture messages;
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    manager.setTimeScale(0.002); // 1 s interval + 25 s time-out: about 52 ms
    proxy.connectHyv(10, plainId);
    proxy.finishFullStatus();
    QVERIFY(proxy.hyv()->isBulkMeasPending());
    // The driver drops the read after a query time-out and signals nothing.
    proxy.hyv()->onQueryTimeout();
    QVERIFY(!proxy.hyv()->isBulkMeasPending());
    QTRY_VERIFY_WITH_TIMEOUT(proxy.hyv()->isBulkMeasPending(), 10000);
    QVERIFY(MessageCapture::contains(QtWarningMsg, QStringLiteral("asking again")));

    // Answered reads keep the normal cycle, and a disconnection ends it.
    proxy.finishBulkRead();
    QCOMPARE(manager.measData()->sampleCount(), 1);
    proxy.disconnectHyv();
    // A driver without a link gives the last check something to query; the 200 ms wait spans more
    // than three periods of 52 ms.
    proxy.installHyv(10);
    QTest::qWait(200);
    QVERIFY(!proxy.hyv()->isBulkMeasPending());
}

// Values and times are matched by index alone, so a list that missed one append would be shifted
// against the times from then on. Using one manager for four families also shows that a
// reconnection clears the times along with the lists.
void TestHyvData::everyIdGetsAValuePerSample()
{
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    for (int family : {10, 40, 60, 80}) {
        proxy.connectHyv(family, plainId);
        for (int i = 0; i < 3; ++i)
            manager.readMeasurements();
        const HyvMeasData *history = manager.measData();
        for (int id : idsHeld(*history))
            QCOMPARE(history->series(id)->size(), history->times()->size());
        proxy.disconnectHyv();
    }
}

QTEST_MAIN(TestHyvData)
#include "tst_hyvdata.moc"
