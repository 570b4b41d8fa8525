/*
 * Checks the scans, readings, triggers and tune results of an RgaSimulator created inside the
 * test, through a client on a real socket. A test calls start(), sends command lines and compares
 * the raw answer with values computed from the reference spectrum. Scan data are 4-byte
 * little-endian values, one per point, with the total pressure last; the SCAN commands give floats
 * and the short commands integers. Text replies end in "\n\r" and share the same stream, so the
 * tests count bytes exactly and check that nothing is left over.
 */
#include "common/MessageCapture.h"
#include "common/SimulatorClient.h"

#include "simulator/ReferenceSpectrum.h"
#include "simulator/RgaSimulator.h"
#include "simulator/SimulatorWait.h"
#include "simulator/Worker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using sim::EcholabVariant;
using sim::RgaSimulator;

namespace {

double spectrumAt(double mass)
{
    return sim::ReferenceSpectrum::full().valueAt(mass);
}

// The bytes expected for a point. With the default sensitivity the factor is 1e12, so 1.0401e-07
// becomes 104010.0, or 00 25 cb 47. Results are compared byte by byte, so even another order of
// the multiplications could change the last bit.
QByteArray floatValue(double current, double sensitivity = 0.1)
{
    return sim::float32Bytes(float(current * (sensitivity * 1e13)));
}

// Same scaling as floatValue(), but as an integer: 1.0401e-07 becomes 104010, or 4a 96 01 00.
QByteArray intValue(double current, double sensitivity = 0.1)
{
    return sim::int32Bytes(sim::toInt32(current * (sensitivity * 1e13)));
}

// The index counts values, not bytes: index 21 starts at byte 84. The caller must make sure that
// the array is long enough.
float floatAt(const QByteArray &bytes, int index)
{
    return qFromLittleEndian<float>(bytes.constData() + 4 * index);
}

qint32 intAt(const QByteArray &bytes, int index)
{
    return qFromLittleEndian<qint32>(bytes.constData() + 4 * index);
}

// The length is needed because the first byte is zero and would otherwise end the string.
const QByteArray kTotalFloat("\x00\x24\xf4\x48", 4); // 500000.0
const QByteArray kTotalInt("\x20\xa1\x07\x00", 4); // 500000

} // namespace

class TestEcholabScans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietSimulatorConsole(); }
    void init();
    void cleanup();

    void histogramOfOneMassWithTiming();
    void shortHistogramOfOneMass();
    void defaultAnalogScanLengths_data();
    void defaultAnalogScanLengths();
    void analogScanReadsEveryEntry();
    void multiplierRaisesAnalogPointsAndTotal();
    void closedIonSourceSensitivity();
    void readings_data();
    void readings();
    void scanRangeBeyondTheTable();

    void knownCommandStopsTheScan();
    void scanCommandReplacesTheRunningScan();
    void disconnectEndsTheScan();
    void slowClientHoldsTheScanBack();
    void clientDelaysAreClamped();

    void triggeredScansWait();
    void triggeredStartIsCancelled_data();
    void triggeredStartIsCancelled();
    void softwareTrigger();
    void tuneResultsAreJson_data();
    void tuneResultsAreJson();

private:
    void start(bool cis = false);
    std::unique_ptr<RgaSimulator> m_server;
    std::unique_ptr<SimulatorClient> m_client;
};

// Nothing is prepared here; each test calls start() itself, which lets it choose the variant.
void TestEcholabScans::init()
{
}

void TestEcholabScans::cleanup()
{
    // The client goes first, so its connection closes while the server still exists. Qt Test calls
    // this after each data row as well, so no settings pass from one row to the next.
    m_client.reset();
    m_server.reset();
}

void TestEcholabScans::start(bool cis)
{
    // Port 0 takes a free port, which the client then asks for, so these tests do not depend on
    // port 818.
    m_server = std::make_unique<RgaSimulator>(0, EcholabVariant {false, cis});
    // Set before the client connects. It shortens the trigger waits, for instance 15 s to 150 ms,
    // but the 16 ms steps of a scan stay as they are.
    m_server->profile().timeScale = 0.01;
    m_client = std::make_unique<SimulatorClient>(m_server->port());
    QVERIFY(m_client->login());
}

void TestEcholabScans::histogramOfOneMassWithTiming()
{
    start();
    SimulatorClient &client = *m_client;
    client.sendLine("SCAN:MASS:INIT 28");
    client.sendLine("SCAN:MASS:FINAL 28");
    // Settings are not acknowledged; a stray reply here would shift all the scan bytes read later.
    QVERIFY(client.nothingPending());

    // At the default rate (5) the instrument waits 16 ms a step: the point
    // is due 5 steps after the scan's start, the total pressure one step
    // after the point. Both are timed from the start, as the instrument's
    // clock paces them: a late wake-up on a busy machine may send the two
    // together, but never either before its time.
    QElapsedTimer clock;
    clock.start();
    client.sendLine("SCAN:HIST?");
    QCOMPARE(client.read(4), QByteArray("\x00\x25\xcb\x47", 4));
    const qint64 point = clock.elapsed();
    QCOMPARE(client.read(4), kTotalFloat);
    const qint64 total = clock.elapsed();
    // Five steps of 16 ms make 80 ms and six make 96 ms; both lower limits leave 2 ms for timer
    // rounding. The upper limit is wide, as a busy machine may be late.
    QVERIFY2(point >= 78 && point < 1000, qPrintable(QString::number(point)));
    QVERIFY2(total >= 94, qPrintable(QString::number(total)));
    // Ties floatValue() to bytes written out by hand, since other tests rely on it for their
    // expected values.
    QCOMPARE(floatValue(spectrumAt(28)), QByteArray("\x00\x25\xcb\x47", 4));
    QVERIFY(client.nothingPending());
}

void TestEcholabScans::shortHistogramOfOneMass()
{
    start();
    SimulatorClient &client = *m_client;
    client.sendLine("mi 28");
    client.sendLine("mf 28");
    client.sendLine("hs 1");
    // The point at mass 28 is 104010 and the total 500000, both as integers.
    QCOMPARE(client.read(8), QByteArray("\x4a\x96\x01\x00", 4) + kTotalInt);
    QVERIFY(client.nothingPending());
    QCOMPARE(client.query("hs?"), QByteArray("1\n\r"));
}

void TestEcholabScans::defaultAnalogScanLengths_data()
{
    // Ten points per AMU with both ends included give (100 - 1) * 10 + 1 = 991 points, and (300 -
    // 1) * 10 + 1 = 2991 for the short command. The first column holds the line that speeds up the
    // scan, as thousands of points at 16 ms would take far too long.
    QTest::addColumn<QByteArray>("noWaits");
    QTest::addColumn<QByteArray>("scan");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("floats");
    QTest::newRow("tree, 1-100 AMU")
        << QByteArray("SCAN:RATE 30") << QByteArray("SCAN:ANA?") << 991 << true;
    QTest::newRow("short, 1-300 AMU")
        << QByteArray("nf 100") << QByteArray("sc 1") << 2991 << false;
}

void TestEcholabScans::defaultAnalogScanLengths()
{
    QFETCH(QByteArray, noWaits);
    QFETCH(QByteArray, scan);
    QFETCH(int, points);
    QFETCH(bool, floats);
    start();
    SimulatorClient &client = *m_client;
    client.sendLine(noWaits);
    client.sendLine(scan);
    // One value more than the points, for the total pressure.
    const QByteArray data = client.read(4 * (points + 1));
    QCOMPARE(data.size(), 4 * (points + 1));
    QVERIFY(client.nothingPending());
    // Every second entry: 1.0, 1.1, ... AMU.
    for (int j : {0, 1, 270, points - 1}) {
        const double mass = 1 + j / 10.0;
        // The table has an entry every 0.05 AMU from 1 AMU on, so point j lies at entry 2 * j:
        // point 270 is entry 540, mass 28.0.
        const double current = sim::ReferenceSpectrum::full().valueAtIndex(2 * j);
        QCOMPARE(data.mid(4 * j, 4), floats ? floatValue(current) : intValue(current));
        // Compared with a tolerance, because tenths have no exact binary form.
        QVERIFY(std::fabs(sim::ReferenceSpectrum::keyAt(2 * j) - mass) < 1e-9);
    }
    QCOMPARE(data.right(4), floats ? kTotalFloat : kTotalInt);
}

void TestEcholabScans::analogScanReadsEveryEntry()
{
    start();
    SimulatorClient &client = *m_client;
    for (const char *line :
         {"SCAN:MASS:INIT 27", "SCAN:MASS:FINAL 29", "SCAN:RES 20", "SCAN:RATE 30"})
        client.sendLine(line);
    client.sendLine("SCAN:ANA?");
    // Two AMU at 20 points each, plus the first point, make 41 points; the total is the 42nd
    // value.
    const QByteArray data = client.read(4 * 42);
    for (int j = 0; j < 41; ++j)
        QCOMPARE(data.mid(4 * j, 4), floatValue(spectrumAt(27 + j / 20.0)));
    // Point 21 lies at 27 + 21 / 20 = 28.05 AMU, an entry that a scan with 10 points per AMU would
    // pass over.
    QCOMPARE(floatAt(data, 21), float(1.0644e-07 * 1e12));
    QCOMPARE(data.right(4), kTotalFloat);

    // Equal first and last mass: one point.
    client.sendLine("SCAN:MASS:FINAL 27");
    client.sendLine("SCAN:ANA?");
    QCOMPARE(client.read(8), floatValue(spectrumAt(27)) + kTotalFloat);
    QVERIFY(client.nothingPending());
}

void TestEcholabScans::multiplierRaisesAnalogPointsAndTotal()
{
    start();
    SimulatorClient &client = *m_client;
    for (const char *line : {"SCAN:MASS:INIT 27", "SCAN:MASS:FINAL 29", "SCAN:RES 20",
                             "SCAN:RATE 30", "CEM:VOLT 1400"})
        client.sendLine(line);
    // Lines are answered during the multiplier's wait; its value comes after it.
    QTRY_COMPARE(client.query("CEM:VOLT?"), QByteArray("1400.000000\n\r"));
    client.sendLine("SCAN:ANA?");
    const QByteArray data = client.read(4 * 42);
    const double gain = 1000;
    for (int j = 0; j < 41; ++j) {
        double r = spectrumAt(27 + j / 20.0);
        // Currents above 1.1e-10 get the full gain. Between 1e-11 and that limit the gain shrinks
        // with the current: 5e-11 is multiplied by 0.05 * 1000 = 50 and gives 2.5e-9. Smaller and
        // negative values stay unchanged.
        if (r > 1.1e-10)
            r *= gain;
        else if (r > 1e-11)
            r *= (r / 1e-9) * gain;
        QCOMPARE(data.mid(4 * j, 4), floatValue(r));
    }
    QCOMPARE(floatAt(data, 41), float(double(500000.0f) * gain));

    client.sendLine("SCAN:HIST?");
    // Masses 27, 28 and 29 and the total make four values. The histogram point is sent without the
    // gain, while the total still has it.
    const QByteArray histogram = client.read(4 * 4);
    QCOMPARE(histogram.left(4), floatValue(spectrumAt(27)));
    QCOMPARE(floatAt(histogram, 3), float(double(500000.0f) * gain));
}

void TestEcholabScans::closedIonSourceSensitivity()
{
    start(true);
    SimulatorClient &client = *m_client;
    for (const char *line : {"SCAN:MASS:INIT 28", "SCAN:MASS:FINAL 28", "SCAN:RATE 30",
                             "CIS:PARAMeter 5,3", "CIS:PARAMeter 4,200"})
        client.sendLine(line);
    client.sendLine("SCAN:HIST?");
    // These parameters must lead to a sensitivity of 0.2, which doubles the point at mass 28 to
    // 208020. The total pressure is expected as zero in this variant.
    QCOMPARE(client.read(8), floatValue(spectrumAt(28), 0.2) + QByteArray(4, '\0'));
    QVERIFY(client.nothingPending());
}

void TestEcholabScans::readings_data()
{
    // Masses outside the table and text that is no number must still give one value, zero, because
    // the client waits for four bytes either way. The last row is a negative table entry that
    // scales to about -0.0086, less than one integer count.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("current");
    QTest::addColumn<bool>("floats");
    QTest::newRow("tree at 28") << QByteArray("SCAN:SINGLE? 28") << 1.0401e-07 << true;
    QTest::newRow("short at 28") << QByteArray("mr28") << 1.0401e-07 << false;
    QTest::newRow("tree at 0") << QByteArray("SCAN:SINGLE? 0") << 0.0 << true;
    QTest::newRow("tree at 400") << QByteArray("SCAN:SINGLE? 400") << 0.0 << true;
    QTest::newRow("not a number") << QByteArray("SCAN:SINGLE? x") << 0.0 << true;
    QTest::newRow("short at 321") << QByteArray("mr 321") << 0.0 << false;
    QTest::newRow("negative entry") << QByteArray("mr 88") << -8.6047e-15 << false;
}

void TestEcholabScans::readings()
{
    QFETCH(QByteArray, line);
    QFETCH(double, current);
    QFETCH(bool, floats);
    start();
    SimulatorClient &client = *m_client;
    // A reading may differ from the table by up to 0.99 %, so it is taken several times. At mass
    // 28 that allows about 1030 either side of 104010.
    for (int i = 0; i < 5; ++i) {
        client.sendLine(line);
        const QByteArray bytes = client.read(4);
        QCOMPARE(bytes.size(), 4);
        const double exact = current * 0.1 * 1e13;
        const double reading = floats ? double(floatAt(bytes, 0)) : double(intAt(bytes, 0));
        const double base = floats ? exact : double(sim::toInt32(exact));
        // The added 1e-9 only covers rounding; where the base is zero, the reading must in effect
        // be zero too.
        QVERIFY2(std::fabs(reading - base) <= std::fabs(base) * 0.0099 + 1e-9,
                 qPrintable(QString::number(reading)));
    }
    QVERIFY(client.nothingPending());
    // Mass 0 in the short form sends no value at all, unlike "SCAN:SINGLE? 0", which answers with
    // zero.
    client.sendLine("mr0");
    QVERIFY(client.nothingPending());
    QCOMPARE(client.query("mr?"), QByteArray("0\n\r"));
}

void TestEcholabScans::scanRangeBeyondTheTable()
{
    start();
    SimulatorClient &client = *m_client;
    for (const char *line : {"nf 100", "mf 322", "mi 319"})
        client.sendLine(line);
    client.sendLine("sc 1");
    // From 319 to 322 AMU there are 3 * 10 + 1 = 31 points, then the total. Point 10 is mass 320,
    // the last one with a table value here; points 11 to 30 are the 20 zeros checked below.
    const QByteArray data = client.read(4 * 32);
    QCOMPARE(data.size(), 4 * 32);
    QCOMPARE(data.left(4), intValue(spectrumAt(319)));
    QCOMPARE(data.mid(4 * 10, 4), intValue(spectrumAt(320)));
    QCOMPARE(data.mid(4 * 11, 4 * 20), QByteArray(4 * 20, '\0'));
    client.sendLine("hs 1");
    // Four masses and the total: 321 and 322 are the eight zero bytes.
    QCOMPARE(client.read(4 * 5),
             intValue(spectrumAt(319)) + intValue(spectrumAt(320)) + QByteArray(8, '\0')
                 + kTotalInt);
    QVERIFY(client.nothingPending());
}

void TestEcholabScans::knownCommandStopsTheScan()
{
    start();
    SimulatorClient &client = *m_client;
    client.sendLine("SCAN:ANA?"); // 991 points, 16 ms each
    // Ten points have to arrive first, so that the command below surely meets a running scan.
    QByteArray data = client.read(40);
    QCOMPARE(data.size(), 40);
    client.sendLine("er?");
    data += client.readUntil("0\n\r");
    QVERIFY(data.endsWith("0\n\r"));
    // Without the three bytes of the reply, whole 4-byte points must remain: the scan may stop
    // between points but not inside one.
    const QByteArray points = data.chopped(3);
    QCOMPARE(points.size() % 4, 0);
    QVERIFY(points.size() < 4 * 991);
    // Neither further points nor a total pressure may follow the reply.
    QCOMPARE(client.drain(100), QByteArray());
    QCOMPARE(points.left(4), floatValue(spectrumAt(1)));
}

void TestEcholabScans::scanCommandReplacesTheRunningScan()
{
    start();
    SimulatorClient &client = *m_client;
    client.sendLine("SCAN:RATE 20"); // 1 ms per analog point, 5 ms per histogram point
    client.sendLine("SCAN:ANA?");
    // 25 points show that the analog scan is under way before the next one is requested.
    QByteArray data = client.read(100);
    client.sendLine("SCAN:HIST?");
    QByteArray histogram;
    // The full histogram is built beforehand, 100 masses and the total in 404 bytes, so that its
    // start can be found behind an unknown number of analog points.
    for (int mass = 1; mass <= 100; ++mass)
        histogram += floatValue(spectrumAt(mass));
    histogram += kTotalFloat;
    data += client.readUntil(histogram);
    QVERIFY(data.endsWith(histogram));
    const QByteArray analog = data.chopped(histogram.size());
    QCOMPARE(analog.size() % 4, 0);
    // Each remaining value must be an analog point in its proper place, which also shows that the
    // replaced scan sent no total.
    for (int j = 0; j < analog.size() / 4; ++j)
        QCOMPARE(analog.mid(4 * j, 4),
                 floatValue(sim::ReferenceSpectrum::full().valueAtIndex(2 * j)));
    QVERIFY(client.nothingPending());
}

void TestEcholabScans::disconnectEndsTheScan()
{
    start();
    m_client->sendLine("SCAN:ANA?");
    QCOMPARE(m_client->read(8).size(), 8);
    // A QPointer turns null when its object is deleted, so the end of the worker can be seen
    // without owning it.
    QPointer<sim::Worker> worker = m_server->workers().first();
    m_client.reset();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 10000);
    // The server must also have dropped the worker from its list, not just deleted it.
    QCOMPARE(m_server->workers().size(), 0);
}

void TestEcholabScans::slowClientHoldsTheScanBack()
{
    start();
    SimulatorClient &client = *m_client;
    // Makes the scan practically endless. Ten points per AMU would be about 2e10 points, which
    // does not fit 32 bits, and the count is then reported as the smallest 32-bit integer.
    client.sendLine("SCAN:MASS:FINAL 2000000000");
    client.sendLine("SCAN:RATE 100"); // no wait between points
    QCOMPARE(client.query("SCAN:ANA:POINTS?"), QByteArray("-2147483648\n\r"));
    // With a limited buffer the client's socket takes no more data from the system once it is
    // full, so the unsent bytes pile up on the server's side.
    client.socket().setReadBufferSize(64 * 1024); // the client stops reading
    client.sendLine("SCAN:ANA?");

    // Once the connection is full, the unsent data stay bounded.
    const QTcpSocket *serverSide = m_server->workers().first()->socket();
    // Waits until the backlog is real; measuring the maximum earlier could pass with hardly any
    // data queued.
    QTRY_VERIFY_WITH_TIMEOUT(serverSide->bytesToWrite() > 128 * 1024, 10000);
    qint64 mostUnsent = 0;
    QElapsedTimer clock;
    clock.start();
    // Events have to be processed here, otherwise sending would stand still and the largest
    // backlog would mean nothing.
    while (clock.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        mostUnsent = qMax(mostUnsent, serverSide->bytesToWrite());
    }
    // The limit is 256 KiB and one more 4-byte value.
    QVERIFY2(mostUnsent <= 256 * 1024 + 4, QByteArray::number(mostUnsent).constData());

    // A known command still ends the held-back scan.
    client.sendLine("er?");
    // Zero removes the limit, so the held-back points can flow again and the reply behind them can
    // arrive.
    client.socket().setReadBufferSize(0);
    QByteArray data;
    for (QByteArray more = client.drain(300); !more.isEmpty(); more = client.drain(300))
        data += more;
    QVERIFY(data.endsWith("0\n\r"));
    QCOMPARE((data.size() - 3) % 4, 0);
}

void TestEcholabScans::clientDelaysAreClamped()
{
    // A delay derived from a client's number can be infinite, not a number or negative. Each must
    // become a usable wait: the maximum for infinity, zero for the other two; fractions are
    // dropped, so 16.9 gives 16.
    QCOMPARE(sim::clampedDelay(std::numeric_limits<double>::infinity()), sim::kMaxWaitMs);
    QCOMPARE(sim::clampedDelay(std::nan("")), qint64(0));
    QCOMPARE(sim::clampedDelay(-5), qint64(0));
    QCOMPARE(sim::clampedDelay(16.9), qint64(16));

    start();
    SimulatorClient &client = *m_client;
    for (const char *line : {"SCAN:RATE 0", "nf -1"}) {
        client.sendLine(line);
        // The first letter tells which family the setting belongs to, and the matching scan
        // command is sent.
        client.sendLine(line[0] == 'S' ? "SCAN:ANA?" : "sc 1");
        QCOMPARE(client.drain(100), QByteArray());
        // With such a rate no point comes within 100 ms, but the connection must still answer; the
        // command also ends the scan, so nothing follows it.
        QCOMPARE(client.query("er?"), QByteArray("0\n\r"));
        QCOMPARE(client.drain(50), QByteArray());
    }
}

void TestEcholabScans::triggeredScansWait()
{
    start(); // the trigger waits 15 s and 25 s, scaled to 150 ms and 250 ms
    SimulatorClient &client = *m_client;
    for (const char *line :
         {"SCAN:MASS:INIT 28", "SCAN:MASS:FINAL 28", "SCAN:RATE 30", "TRIG:SCAN:EN 1"})
        client.sendLine(line);
    QVERIFY(client.nothingPending());
    const QByteArray scan = floatValue(spectrumAt(28)) + kTotalFloat;
    // The wait differs between the first and the second scan, so both must run on the same
    // connection and in this order. Only a lower limit is checked, since the step times of the
    // scan are included.
    for (const qint64 expected : {150, 250}) {
        QElapsedTimer clock;
        clock.start();
        client.sendLine("SCAN:HIST?");
        QCOMPARE(client.read(8), scan);
        QVERIFY2(clock.elapsed() >= expected, qPrintable(QString::number(clock.elapsed())));
    }
}

void TestEcholabScans::triggeredStartIsCancelled_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("status query") << QByteArray("STATUS:EVent?");
    QTest::newRow("trigger off") << QByteArray("TRIG:SCAN:EN 0");
}

void TestEcholabScans::triggeredStartIsCancelled()
{
    QFETCH(QByteArray, line);
    start();
    SimulatorClient &client = *m_client;
    for (const char *setting : {"SCAN:MASS:INIT 28", "SCAN:MASS:FINAL 28", "TRIG:SCAN:EN 1"})
        client.sendLine(setting);
    client.sendLine("SCAN:HIST?");
    client.sendLine(line);
    // An uncancelled scan would be complete after about 150 ms of trigger wait and 96 ms of steps,
    // so 400 ms are enough to notice it. Only the status query's own answer may appear.
    const QByteArray received = client.drain(400);
    QVERIFY(received.isEmpty() || received == "0\n\r");
}

void TestEcholabScans::softwareTrigger()
{
    start(); // arming fires after 150 ms
    SimulatorClient &client = *m_client;
    // Joins both answers, the state first and then the fired flag, so that one comparison covers
    // the two.
    const auto state
        = [&client] { return client.query("TRIG:SOFT:STATE?") + client.query("TRIG:SOFT:FIRED?"); };
    // Arming has no effect while the trigger is disabled.
    client.sendLine("TRIG:SOFT:ARM");
    QCOMPARE(state(), QByteArray("0\n\r0\n\r"));
    client.sendLine("TRIG:SOFT:EN 1");
    QCOMPARE(state(), QByteArray("1\n\r0\n\r"));
    client.sendLine("TRIG:SOFT:ARM");
    QCOMPARE(state(), QByteArray("2\n\r0\n\r"));
    // State 2 turns into 3 by itself when the arming time is over, and the flag becomes 1. Arming
    // after that gives state 4, where a further arming changes nothing and the flag stays set
    // until the reset.
    QTRY_COMPARE_WITH_TIMEOUT(state(), QByteArray("3\n\r1\n\r"), 10000);
    client.sendLine("TRIG:SOFT:ARM");
    QCOMPARE(state(), QByteArray("4\n\r1\n\r"));
    client.sendLine("TRIG:SOFT:ARM");
    QCOMPARE(state(), QByteArray("4\n\r1\n\r"));
    client.sendLine("TRIG:SOFT:RESET");
    QCOMPARE(state(), QByteArray("1\n\r0\n\r"));

    // A reset cancels the pending arming: the next arming waits its own time
    // (the first one's would fire about 50 ms after it).
    client.sendLine("TRIG:SOFT:ARM");
    QTest::qWait(100);
    // Started before the reset is sent, so the measured time cannot come out shorter than the real
    // wait.
    QElapsedTimer sinceRearmed;
    sinceRearmed.start();
    client.sendLine("TRIG:SOFT:RESET");
    client.sendLine("TRIG:SOFT:ARM");
    QTRY_COMPARE_WITH_TIMEOUT(state(), QByteArray("3\n\r1\n\r"), 10000);
    QVERIFY2(sinceRearmed.elapsed() >= 150, qPrintable(QString::number(sinceRearmed.elapsed())));

    // Disabled while armed: the timer changes nothing.
    client.sendLine("TRIG:SOFT:RESET");
    client.sendLine("TRIG:SOFT:ARM");
    client.sendLine("TRIG:SOFT:EN 0");
    // Longer than the 150 ms of the arming, so a timer still running would have fired by now.
    QTest::qWait(250);
    QCOMPARE(state(), QByteArray("0\n\r0\n\r"));
}

void TestEcholabScans::tuneResultsAreJson_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QList<int>>("masses");
    // The list may stand in brackets or without them and contain blanks; empty parts and words are
    // left out, and the order is kept.
    QTest::newRow("three masses") << QByteArray("(2,18,28)") << QList<int> {2, 18, 28};
    QTest::newRow("blanks") << QByteArray("4, 40") << QList<int> {4, 40};
    QTest::newRow("empty") << QByteArray() << QList<int> {};
    QTest::newRow("empty parts and words") << QByteArray("2,,x,28") << QList<int> {2, 28};
}

void TestEcholabScans::tuneResultsAreJson()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<int>, masses);
    start();
    // The empty row sends no table at all, so it checks the results of a simulator that has just
    // been started.
    if (!table.isEmpty())
        m_client->sendLine("QMF:TUNE:TABLE " + table);
    QByteArray reply = m_client->query("QMF:TUNE:RESULTS?");
    QVERIFY(reply.endsWith("\n\r"));
    QJsonParseError error;
    // The line ending is cut off before parsing, as it is part of the protocol and not of the JSON
    // text.
    const QJsonDocument document = QJsonDocument::fromJson(reply.chopped(2), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, reply);
    const QJsonArray results = document.object().value("results").toArray();
    // Checked before the loop, so that each index used below exists in both lists.
    QCOMPARE(results.size(), masses.size());
    for (int i = 0; i < masses.size(); ++i) {
        const QJsonObject entry = results.at(i).toObject();
        QCOMPARE(entry.value("mass").toInt(), masses.at(i));
        // The default of -1 lies outside both ranges, so a missing or non-numeric field fails the
        // checks instead of passing as zero.
        const double position = entry.value("position").toDouble(-1);
        const double width = entry.value("width").toDouble(-1);
        QVERIFY(position >= 0 && position <= 0.0099);
        QVERIFY(width >= 0.5 && width <= 0.5099);
    }
}

// Runs the tests with a QCoreApplication, whose event loop the sockets and timers need, but
// without a display.
QTEST_GUILESS_MAIN(TestEcholabScans)
#include "tst_echolabscans.moc"
