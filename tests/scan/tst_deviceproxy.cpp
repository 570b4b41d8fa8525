/*
 * Drives DeviceProxy against scripted instruments and checks what it sends on the wire, caches,
 * logs and signals. The usual path is to put known values on the instrument, clear the transcript,
 * call the proxy, let settle() finish the exchange and compare the recorded lines, in order, with
 * an expected list. One logged-in instrument per series is shared through the fixture, so a test
 * that changes its script, time scale or CEM state puts that back; tests that need unusual
 * time-outs or failing links build their own. Tests that need no wire traffic use an OpenProxy,
 * where wanted with drivers installed by hand. Functions ending in _data supply the rows for the
 * test of the same name.
 */
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "hyv/HyvDevice.h"
#include "instrument/RgaParams.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaZ20.h"
#include "scan/DeviceProxy.h"
#include "scan/StepConfig.h"

#include "common/MessageCapture.h"
#include "common/ScriptedRga.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Counts the captured messages whose text contains the given part, with letter case respected. The
// type is ignored unless anyType is passed as false, so a caller who wants warnings alone has to
// give both arguments. The shared capture also holds what earlier tests logged, which is why many
// callers take a count before and after and compare the difference.
int messageCount(const QString &text, QtMsgType type = QtDebugMsg, bool anyType = true)
{
    int count = 0;
    for (const auto &message : MessageCapture::messages()) {
        if ((anyType || message.first == type) && message.second.contains(text))
            ++count;
    }
    return count;
}

// The set lines of a transcript: what the instrument was told to change.
QByteArrayList setLines(const QByteArrayList &lines)
{
    // A line with a question mark is taken as a query and dropped, wherever the mark stands. Order
    // and duplicates are kept, so comparing the result with a list checks the sequence and the
    // number of lines as well as their text.
    QByteArrayList sets;
    for (const QByteArray &line : lines) {
        if (!line.contains('?') && !line.isEmpty())
            sets << line;
    }
    return sets;
}

} // namespace

using ProxyAction = std::function<void(DeviceProxy &)>;
// QVariant must know the type before a test table can hold it: addColumn and QFETCH in z20Setters
// carry these functions through the meta-type system.
Q_DECLARE_METATYPE(ProxyAction)

// The device facade: classification, cached values and limits with and
// without an RGA, the settings it forwards and their wire transcripts,
// scripts, scan starts and the stop.
class TestDeviceProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void classification_data();
    void classification();
    void defaultsWithoutRga_data();
    void defaultsWithoutRga();
    void cachedValuesWithRga();

    void z20Setters_data();
    void z20Setters();
    void ioLimits();
    void rfDcTuningDecimals_data();
    void rfDcTuningDecimals();
    void peakShift();
    void applyScanParamsOrder_data();
    void applyScanParamsOrder();
    void cemOnRefusedBelowActiveMinimum_data();
    void cemOnRefusedBelowActiveMinimum();
    void cemWaitPasses_data();
    void cemWaitPasses();
    void secretsNeverLogged();
    void unansweredCommandNamed_data();
    void unansweredCommandNamed();
    void filamentOffAndWait();
    void legacyControlSettings();

    void scriptVerification_data();
    void scriptVerification();
    void scriptLinesCheckedAsSent_data();
    void scriptLinesCheckedAsSent();
    void refusedScriptLineEndsItsWait_data();
    void refusedScriptLineEndsItsWait();
    void unansweredScriptLineEndsAfterTheTimeOut_data();
    void unansweredScriptLineEndsAfterTheTimeOut();
    void scriptRunsLineByLine();
    void scriptReplyMatchingInLetterCase();
    void scriptPausedOnInstrumentError();
    void negativeIdleDoesNotHold();
    void scriptWithoutInstrumentReportedOnce();
    void instrumentAnsweringOnlyInvalidValuesIsReportedOnce();

    void startRefusals();
    void triggeredLeakTestOnV00();
    void stopScansDrain_data();
    void stopScansDrain();
    void multiMassScanRates();
    void totalPressureReadWithCemOff_data();
    void totalPressureReadWithCemOff();
    void hardwareTrigger_data();
    void hardwareTrigger();
    void hyvAndQrnForwarding();

private:
    // Outlives both instruments: initTestCase creates it before them and cleanupTestCase releases
    // it after them, so what they log while starting and closing is still captured.
    std::unique_ptr<MessageCapture> m_capture;
    // One RGA of each series, shared by the tests that leave it as they found it.
    std::unique_ptr<ScriptedRga> m_z20;
    std::unique_ptr<ScriptedRga> m_v00;
};

void TestDeviceProxy::initTestCase()
{
    // The argument vector points into this byte array, so the array has to stay alive until
    // parse() has returned. The parser sees one argument, the program name, and no options.
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    m_capture = std::make_unique<MessageCapture>();
    m_z20 = std::make_unique<ScriptedRga>(z20Id);
    QVERIFY(m_z20->login());
    m_v00 = std::make_unique<ScriptedRga>(v00Id);
    QVERIFY(m_v00->login());
}

// Qt Test calls this before each test function and again before each data row. It restores the
// mode, the silent lists and an idle link, but not the onSet hook, the time scale or values held
// by the instrument, so a test that changes those on a shared instrument has to undo it itself.
void TestDeviceProxy::init()
{
    // A test that failed half-way leaves no run behind for the next one.
    for (ScriptedRga *rga : {m_z20.get(), m_v00.get()}) {
        // The mode reads 0 as soon as stopScans() returns while the stop itself goes on in the
        // event loop. That is why isStopping() is polled as well, and why it is polled even when
        // the mode was already 0.
        if (rga->proxy.rgaMode() != 0)
            rga->proxy.stopScans();
        QTRY_VERIFY_WITH_TIMEOUT(!rga->proxy.isStopping(), 15000);
        // Two lists keep an instrument quiet. The one in the script takes bare command keys, such
        // as IONIZER:ELECTRON:VOLT, and the one on the instrument takes whole lines, such as
        // SCAN:RATE? or ee65. Both have to be empty, or settle() could wait for a reply that does
        // not come.
        rga->script.silent.clear();
        rga->silent.clear();
        QVERIFY(rga->settle());
    }
}

void TestDeviceProxy::cleanupTestCase()
{
    // The instruments go first, while the message capture and the parser instance they were
    // started under still exist.
    m_z20.reset();
    m_v00.reset();
    m_capture.reset();
    ArgvParser::destroyInstance();
}

// ---------------------------------------------------------------- identity

void TestDeviceProxy::classification_data()
{
    // The kind is the link the ID came in on: 0 for QRN, 1 for RGA and 2 for HYV, as the row names
    // tell. An empty signal column means that none of the three connected signals may be emitted.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("signal");

    // Link and ID decide together. KVB_QRN on an RGA link counts as a QRN, while KVB_HYV on the
    // same link is no device at all. Letter case matters on the RGA and HYV links and does not on
    // a QRN link, where whatever ID arrives is accepted.
    QTest::newRow("QRN prefix on an RGA link") << 1 << QStringLiteral("KVB_QRN,1") << QStringLiteral("qrn");
    QTest::newRow("any ID on a QRN link") << 0 << QStringLiteral("something") << QStringLiteral("qrn");
    QTest::newRow("lower case on a QRN link") << 0 << QStringLiteral("kvbmsq100") << QStringLiteral("qrn");
    QTest::newRow("HYV prefix on an HYV link") << 2 << QStringLiteral("KVB_HYV,S/N:1") << QStringLiteral("hyv");
    QTest::newRow("HYV prefix on an RGA link") << 1 << QStringLiteral("KVB_HYV,S/N:1") << QStringLiteral("");
    QTest::newRow("closed ion source on an HYV link") << 2 << QStringLiteral("KVBCSQ220VER1") << QStringLiteral("rga");
    QTest::newRow("RGA") << 1 << QStringLiteral("KVBMSQ100VER0") << QStringLiteral("rga");
    QTest::newRow("RGA in lower case") << 1 << QStringLiteral("kvbmsq100VER0") << QStringLiteral("");
    QTest::newRow("HYV in lower case") << 2 << QStringLiteral("kvb_hyv,S/N:1") << QStringLiteral("");
    QTest::newRow("QRN in lower case") << 1 << QStringLiteral("kvb_qrn") << QStringLiteral("");
}

void TestDeviceProxy::classification()
{
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, signal);

    // Qt signals are public members, so the test emits connected() on the proxy itself and needs
    // no link. The spies have to exist before the emit, since a spy records only what comes after
    // it was made.
    OpenProxy proxy;
    proxy.setDeviceKind(kind);
    QSignalSpy rga(&proxy, &DeviceProxy::rgaConnected);
    QSignalSpy qrn(&proxy, &DeviceProxy::qrnConnected);
    QSignalSpy hyv(&proxy, &DeviceProxy::hyvConnected);
    emit proxy.connected(id);
    QCOMPARE(rga.size(), signal == QLatin1String("rga") ? 1 : 0);
    QCOMPARE(qrn.size(), signal == QLatin1String("qrn") ? 1 : 0);
    QCOMPARE(hyv.size(), signal == QLatin1String("hyv") ? 1 : 0);

    // Two disconnects, for device numbers 2 and 5, must together give a single hyvDisconnected.
    // The number 2 is also the kind used above for an HYV link.
    QSignalSpy gone(&proxy, &DeviceProxy::hyvDisconnected);
    emit proxy.disconnected(SW::CommDevice(2));
    emit proxy.disconnected(SW::CommDevice(5));
    QCOMPARE(gone.size(), 1);
}

void TestDeviceProxy::defaultsWithoutRga_data()
{
    // Both columns are filled here, while the local proxy exists. Each getter is called as its row
    // is built and the answer is stored in a QVariant, so the test function merely compares two
    // stored values and needs no proxy.
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QVariant>("actualHolder");

    OpenProxy proxy;
    const auto row = [](const char *name, const QVariant &expected, const QVariant &actual) {
        QTest::newRow(name) << expected << actual;
    };
    // The value that stands for "not known" differs from getter to getter: -1, -1000, -1000000,
    // the smallest int or the largest int. Callers compare with these exact values, so changing
    // one of them changes the interface.
    const int intMin = std::numeric_limits<int>::min();
    row("maxMass", 100, proxy.maxMass());
    row("rgaSeries", -1, proxy.rgaSeries());
    row("rgaId", QString(), proxy.rgaId());
    row("isCis", false, proxy.isCis());
    row("hyvModelType", 10, proxy.hyvModelType());
    row("cemStoredMass", 28, proxy.cemStoredMass());
    row("totalPressure", -1000000.0, proxy.totalPressure());
    row("isCemOn", false, proxy.isCemOn());
    row("isCemInstalled", false, proxy.isCemInstalled());
    row("calibrationEnabled", -1, proxy.calibrationEnabled());
    row("electronEmissionCurrent", -1.0, proxy.electronEmissionCurrent());
    row("electronEnergy", -1, proxy.electronEnergy());
    row("noiseFloor", -1, proxy.noiseFloor());
    row("scanRate", -1.0, proxy.scanRate());
    row("singleMass", intMin, proxy.singleMass());
    row("scanFilterEnabled", intMin, proxy.scanFilterEnabled());
    row("storedEmissionCurrent", -1000.0, proxy.storedEmissionCurrent());
    row("tuneFwhmWidth", -1000.0, proxy.tuneFwhmWidth());
    row("cisIonizerMode", -1, proxy.cisIonizerMode());
    row("rtdStatus", 0, proxy.rtdStatus());
    row("filamentOnEmissionCurrent", 0.0, proxy.filamentOnEmissionCurrent());
    row("electronEnergyMax", intMin, proxy.electronEnergyMax());
    row("focusPlateVoltageDefault", intMin, proxy.focusPlateVoltageDefault());
    row("dcSlopeMin", double(intMin), proxy.dcSlopeMin());
    row("electronEmissionCurrentMax", double(intMin), proxy.electronEmissionCurrentMax());
    // The two active minimums answer the largest int and not the smallest. A check of the form "at
    // or above the minimum" therefore fails for ordinary voltages and currents while no RGA is
    // present.
    row("activeMinCemVoltage", std::numeric_limits<int>::max(), proxy.activeMinCemVoltage());
    row("activeMinEmissionCurrent", double(std::numeric_limits<int>::max()),
        proxy.activeMinEmissionCurrent());
    row("hyvSystemMode", -1, proxy.hyvSystemMode());
    row("qrnPassword", QString(), proxy.qrnPassword());
}

void TestDeviceProxy::defaultsWithoutRga()
{
    QFETCH(QVariant, expected);
    QFETCH(QVariant, actualHolder);
    QCOMPARE(actualHolder, expected);
}

void TestDeviceProxy::cachedValuesWithRga()
{
    // An instrument of its own, because these starting values have to be in place before login()
    // reads the instrument's state.
    ScriptedRga z20(z20Id,
                    {{"CEM:STORED:MASS", "0"},
                     {"CEM:VOLT", "1400"},
                     {"IONIZER:EMISsion:STORED", "1.5"},
                     {"QMF:TUNE:WIDTH", "0.7"},
                     {"SCAN:FILTER:ENable", "1"}});
    QVERIFY(z20.login());
    DeviceProxy &proxy = z20.proxy;
    // The getters answer from the cache. Both values are requested first, and settle() lets the
    // replies arrive before anything is compared.
    proxy.reqTuneFwhmWidth();
    proxy.reqScanFilter();
    QVERIFY(z20.settle());
    QCOMPARE(proxy.rgaSeries(), 120);
    QCOMPARE(proxy.rgaId(), QString::fromLatin1(z20Id));
    QCOMPARE(proxy.maxMass(), 320);
    QCOMPARE(proxy.activeMinCemVoltage(), 1);
    QCOMPARE(proxy.activeMinEmissionCurrent(), 0.01);
    // A stored CEM mass of 0 answers 28.
    QCOMPARE(proxy.cemStoredMass(), 28);
    QVERIFY(proxy.isCemOn());
    QVERIFY(proxy.isCemInstalled());
    QCOMPARE(proxy.storedEmissionCurrent(), 1.5);
    QCOMPARE(proxy.tuneFwhmWidth(), 0.7);
    QCOMPARE(proxy.scanFilterEnabled(), 1);
    QVERIFY(!proxy.rgaReportsError());
    // The limits are compared with the driver's own answers and not with fixed numbers, so this
    // checks that the proxy passes them through, whatever the driver's table holds.
    const RgaDevice *rga = z20.proxy.rga();
    QCOMPARE(proxy.electronEnergyMax(), const_cast<RgaDevice *>(rga)->electronEnergyMax());
    QCOMPARE(proxy.dcSlopeMin(), const_cast<RgaDevice *>(rga)->dcSlopeMin());

    // The same kinds of value under the short keys of this series: mv comes back as the stored CEM
    // voltage of 1200, and hv is the present voltage that decides isCemOn().
    ScriptedRga v00(v00Id, {{"mv", "1200"}, {"hv", "9"}, {"er", "1"}, {"ec", "1"}});
    QVERIFY(v00.login());
    QCOMPARE(v00.proxy.rgaSeries(), 100);
    QCOMPARE(v00.proxy.maxMass(), 100);
    QCOMPARE(v00.proxy.activeMinCemVoltage(), 10);
    QCOMPARE(v00.proxy.cemStoredVoltage(), 1200);
    QCOMPARE(v00.proxy.cemStoredMass(), 28);
    // 9 V is below the CEM's active minimum on this series.
    QVERIFY(!v00.proxy.isCemOn());
    // Series Z20 values answer their defaults for a series V00 RGA.
    QCOMPARE(v00.proxy.storedEmissionCurrent(), -1000.0);
    QCOMPARE(v00.proxy.tuneFwhmWidth(), -1000.0);
    QCOMPARE(v00.proxy.scanFilterEnabled(), std::numeric_limits<int>::min());
    // A refused command alone is no instrument error.
    QVERIFY(!v00.proxy.rgaReportsError());
}

// ---------------------------------------------------------------- settings

void TestDeviceProxy::z20Setters_data()
{
    // The action column holds a function, so one row can make several calls. The test runs it
    // twice, on the Z20 and then on the V00, hence it may rely on nothing but the proxy it is
    // given.
    QTest::addColumn<ProxyAction>("action");
    QTest::addColumn<QByteArrayList>("expected");

    // Values outside an output's range are moved to the nearest end and still sent: 25 becomes 20
    // here, and in the next rows -1 becomes 0 and the pair -2 and 12.5 becomes 0 and 10.
    QTest::newRow("current output clamped")
        << ProxyAction([](DeviceProxy &p) { p.setAnalogIoutManual(25); })
        << QByteArrayList {"IOUTput:MANual 20"};
    QTest::newRow("voltage output clamped")
        << ProxyAction([](DeviceProxy &p) { p.setAnalogVoutManual(-1); })
        << QByteArrayList {"VOUTput:MANual 0"};
    QTest::newRow("voltage range clamped") << ProxyAction([](DeviceProxy &p) {
        p.setAnalogVoutMinMax(-2, 12.5);
    }) << QByteArrayList {"VOUTput:MINout 0", "VOUTput:MAXout 10"};
    QTest::newRow("tune width clamped")
        << ProxyAction([](DeviceProxy &p) { p.setTuneFwhmWidth(0.2); })
        << QByteArrayList {"QMF:TUNE:WIDTH 0.4"};
    // Masses are treated differently from output levels: one outside 1 to 320 is dropped, not
    // clamped. Of the three calls 321 and 0 leave no line, and 320, the highest mass of this
    // model, is sent.
    QTest::newRow("output masses out of range skipped") << ProxyAction([](DeviceProxy &p) {
        p.setAnalogVoutMass(321);
        p.setAnalogVoutMass(0);
        p.setAnalogIoutMass(320);
    }) << QByteArrayList {"IOUTput:MASSreading:AMU 320"};
    // An empty table sends nothing at all, so the single expected line comes from the second call.
    QTest::newRow("tune table") << ProxyAction([](DeviceProxy &p) {
        p.setTuneTable({});
        p.setTuneTable({18, 28});
    }) << QByteArrayList {"QMF:TUNE:TABLE (18, 28)"};
    // -1000 marks a value that was never set. It must not reach the instrument as a threshold, so
    // just the 2.5 goes out.
    QTest::newRow("unset threshold skipped") << ProxyAction([](DeviceProxy &p) {
        p.setAnalogVinOverpressureThreshold(-1000);
        p.setAnalogVinOverpressureThreshold(2.5);
    }) << QByteArrayList {"VINput:OVERPRESSURE:THRESHOLD 2.5"};
    // Text values go out with an @ in front, and the space inside the name is kept as it is. The
    // password in secretsNeverLogged travels in the same form.
    QTest::newRow("device name")
        << ProxyAction([](DeviceProxy &p) { p.setRgaDeviceName(QStringLiteral("bench 4")); })
        << QByteArrayList {"ETHernet:NAME @bench 4"};
    // Commands for one of several channels carry the index before the value, separated by a comma.
    // A selection range is a single call on the proxy but two lines on the wire, the minimum
    // before the maximum.
    QTest::newRow("event enable and selection") << ProxyAction([](DeviceProxy &p) {
        p.setEventEnable(3, 15);
        p.setAnalogIoutSelectionLog(2, true);
        p.setAnalogVoutSelectionRange(1, 1e-9, 1e-5);
    }) << QByteArrayList {"STATus:EVent:ENable 3,15", "IOUTput:SELection:LOG 2,1",
                          "VOUTput:SELection:MIN 1,1e-09", "VOUTput:SELection:MAX 1,1e-05"};
    // An emission current out of range is refused outright, unlike the output levels above: 5.0
    // leaves no line behind and 2.5 is sent.
    QTest::newRow("stored emission out of range refused") << ProxyAction([](DeviceProxy &p) {
        p.setStoredEmissionCurrent(5.0);
        p.setStoredEmissionCurrent(2.5);
    }) << QByteArrayList {"IONIZER:EMISsion:STORED 2.5"};
    // The request for 384 would be a query, which setLines() drops, so this row alone cannot show
    // that it was held back. The test looks for it separately in the raw transcript. The second
    // call gives the row a line to expect.
    QTest::newRow("calibration value only at 383") << ProxyAction([](DeviceProxy &p) {
        p.reqCalValue(384);
        p.setAutoTuneEnabled(true);
    }) << QByteArrayList {"QMF:TUNE:AUTO:ENable 1"};
}

void TestDeviceProxy::z20Setters()
{
    QFETCH(ProxyAction, action);
    QFETCH(QByteArrayList, expected);

    ScriptedRga &z20 = *m_z20;
    z20.clearTranscript();
    action(z20.proxy);
    QVERIFY(z20.settle());
    QCOMPARE(setLines(z20.lines), expected);
    // Looks at the full transcript, since the comparison above sees set lines only.
    QVERIFY(!z20.lines.contains("CAL:VALue? 384"));

    // None of it reaches a series V00 RGA.
    ScriptedRga &v00 = *m_v00;
    // The whole transcript is compared here, queries included, so a setting that does not exist on
    // this series must not even lead to a question to the instrument.
    v00.clearTranscript();
    action(v00.proxy);
    QVERIFY(v00.settle());
    QCOMPARE(v00.lines, QByteArrayList());
}

void TestDeviceProxy::ioLimits()
{
    ScriptedRga &z20 = *m_z20;
    IoLimitSetting voltage;
    voltage.kind = IoLimitSetting::AnalogVoltageIn;
    // A limit given as ioLimitOff sends its enable with 0 and no value line. The upper limit is in
    // use, so it sends the enable with 1 and then 5.5. With no event wanted the closing mask is 0.
    voltage.lowValue = ioLimitOff;
    voltage.highValue = 5.5;
    voltage.hysteresis = 0.25;
    z20.clearTranscript();
    z20.proxy.setGpioLimits({voltage});
    QVERIFY(z20.settle());
    QCOMPARE(setLines(z20.lines),
             (QByteArrayList {"GPIO:LIMits:VINput:LO:ENable 0", "GPIO:LIMits:VINput:HI:ENable 1",
                              "GPIO:LIMits:VINput:HI:VALue 5.5",
                              "GPIO:LIMits:VINput:HYSTEResis 0.25", "GPIO:EVENT:ENable 0"}));

    // Once the instrument holds the values, only the enables go out.
    z20.clearTranscript();
    // The same call again. The value, the hysteresis and the event mask now match what the cache
    // holds and are left out, which brings five lines down to two.
    z20.proxy.setGpioLimits({voltage});
    QVERIFY(z20.settle());
    QCOMPARE(setLines(z20.lines),
             (QByteArrayList {"GPIO:LIMits:VINput:LO:ENable 0", "GPIO:LIMits:VINput:HI:ENable 1"}));

    // Two limits that raise events: the mask ORs their kinds.
    IoLimitSetting mass;
    mass.kind = IoLimitSetting::MassReading;
    mass.mass = 28;
    // Ten significant digits, to show that a small reading is not shortened on its way: the line
    // must carry 1.234567891e-09 in full.
    mass.lowValue = 1.234567891e-9;
    mass.highValue = ioLimitOff;
    mass.eventEnabled = true;
    voltage.eventEnabled = true;
    IoLimitSetting idle;
    // A communication idle limit has no low or high side, so it comes down to one line with the
    // seconds.
    idle.kind = IoLimitSetting::CommIdle;
    idle.idleSeconds = 90;
    z20.clearTranscript();
    z20.proxy.setRelayLimits({voltage, mass, idle});
    QVERIFY(z20.settle());
    // The lines follow the order of the list, and the event mask closes them once for the whole
    // call. 80 is 64 + 16, one bit for each of the two limits that raise events; the idle limit
    // left its event off and adds nothing.
    QCOMPARE(setLines(z20.lines),
             (QByteArrayList {"RELAY:LIMits:VINput:LO:ENable 0", "RELAY:LIMits:VINput:HI:ENable 1",
                              "RELAY:LIMits:VINput:HI:VALue 5.5",
                              "RELAY:LIMits:VINput:HYSTEResis 0.25",
                              "RELAY:LIMits:MASSreading:AMU 28",
                              "RELAY:LIMits:MASSreading:LO:ENable 1",
                              "RELAY:LIMits:MASSreading:HI:ENable 0",
                              "RELAY:LIMits:MASSreading:LO:VALue 1.234567891e-09",
                              "RELAY:LIMits:MASSreading:HYSTEResis 0",
                              "RELAY:LIMits:COMM:IDLE 90", "RELAY:EVENT:ENable 80"}));
}

void TestDeviceProxy::rfDcTuningDecimals_data()
{
    // The test sets a DC slope of 1.23458 over a cached 1.23456. With four decimals both round to
    // 1.2346, so a V00 has nothing to send for it; with six decimals they differ and a Z20 gets
    // the new slope. The RF value goes from 0 to 5 and is sent on both.
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("series V00: four decimals") << v00Id << QByteArrayList {"ri5.0000"};
    QTest::newRow("series Z20: six decimals")
        << z20Id << QByteArrayList {"QMF:RF:OFFSET 5", "QMF:DC:SLOPE 1.23458"};
}

void TestDeviceProxy::rfDcTuningDecimals()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArrayList, expected);
    ScriptedRga &rga = id == v00Id ? *m_v00 : *m_z20;
    // Both values are put at a known start, because a shared instrument may hold something else
    // from an earlier row and the result depends on how the new values differ from the cached
    // ones.
    QVERIFY(rga.setInstrumentValue(rga.v00 ? "ds" : "QMF:DC:SLOPE", "1.23456"));
    QVERIFY(rga.setInstrumentValue(rga.v00 ? "ri" : "QMF:RF:OFFSET", "0"));
    rga.proxy.reqRfDcTuning();
    QVERIFY(rga.settle());
    // The four values are read back first so that the DC intercept can be handed in unchanged
    // below. It then stands for the case of a value equal to the cached one.
    double rfIntercept = 0, rfSlope = 0, dcIntercept = 0, dcSlope = 0;
    rga.proxy.getRfDcTuning(rfIntercept, rfSlope, dcIntercept, dcSlope);
    QCOMPARE(dcSlope, 1.23456);
    rga.clearTranscript();
    // The unset marker leaves a value alone; so does a value equal to the cached one.
    rga.proxy.setRfDcTuning(5, -1000, dcIntercept, 1.23458);
    QVERIFY(rga.settle());
    QCOMPARE(setLines(rga.lines), expected);
}

void TestDeviceProxy::peakShift()
{
    ScriptedRga &z20 = *m_z20;
    // The line runs through two points, a shift of 0.1 at mass 2 and 0.3 at mass 4. Slope is (0.3
    // - 0.1) / (4 - 2) = 0.1 and offset is 0.1 - 0.1 * 2 = -0.1. The slope is cut to 0.05 when
    // sent, yet the offset stays the one worked out from 0.1; with the cut slope it would be 0.
    const int warningsBefore = messageCount(QStringLiteral("Peak tune"));
    z20.clearTranscript();
    // Slope 0.1 (above the table's 0.05), offset -0.1 within its range.
    z20.proxy.setPeakPositionShift(2, 4, 0.1, 0.3);
    QVERIFY(z20.settle());
    QCOMPARE(setLines(z20.lines),
             (QByteArrayList {"QMF:SHIFT:POSition:SLOPE 0.05", "QMF:SHIFT:POSition:OFFSET -0.1"}));
    // One message in all for this call: the slope was out of range and the offset was not, so the
    // offset must not add a warning of its own.
    QCOMPARE(messageCount(QStringLiteral("Peak tune")) - warningsBefore, 1);
    QCOMPARE(messageCount(QStringLiteral("Peak tune slope value (0.1) is out of range (-0.05, "
                                         "0.05). Limit value is sent instead.")),
             1);

    // Two equal masses give no line: nothing is sent, one warning.
    z20.clearTranscript();
    // Equal masses would make the slope a division by zero. The second call has equal shifts too,
    // which still does not define a line. Each call logs its warning once, hence the count of 2
    // below.
    z20.proxy.setPeakWidthShift(28, 28, 0.1, 0.2);
    z20.proxy.setPeakWidthShift(28, 28, 0.1, 0.1);
    QVERIFY(z20.settle());
    QCOMPARE(z20.lines, QByteArrayList());
    QCOMPARE(messageCount(QStringLiteral("Peak tune needs two different masses")), 2);
}

void TestDeviceProxy::applyScanParamsOrder_data()
{
    // The first two columns are the range the instrument holds, the next two the range asked for.
    // The instrument starts at a rate of 5 and the test asks for 2.5, so each row ends with a rate
    // line.
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QByteArray>("final");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("below the present range: initial mass first")
        << QByteArray("50") << QByteArray("200") << 1 << 100 << false
        << QByteArrayList {"SCAN:MASS:INITial 1", "SCAN:MASS:FINAL 100", "SCAN:RATE 2.5"};
    // The order keeps the range valid between the two lines. Going from 1-100 to 150-300, an
    // initial mass of 150 sent first would stand above the final mass of 100 still in force, so
    // the final mass has to move first.
    QTest::newRow("above the present range: final mass first")
        << QByteArray("1") << QByteArray("100") << 150 << 300 << false
        << QByteArrayList {"SCAN:MASS:FINAL 300", "SCAN:MASS:INITial 150", "SCAN:RATE 2.5"};
    // Masses equal to the ones held are not sent again unless the call is forced. Forcing also
    // brings out the resolution line, which the other rows lack because the instrument already has
    // 10.
    QTest::newRow("unchanged values stay") << QByteArray("1") << QByteArray("100") << 1 << 100
                                           << false << QByteArrayList {"SCAN:RATE 2.5"};
    QTest::newRow("forced") << QByteArray("1") << QByteArray("100") << 1 << 100 << true
                            << QByteArrayList {"SCAN:MASS:INITial 1", "SCAN:MASS:FINAL 100",
                                               "SCAN:RESolution 10", "SCAN:RATE 2.5"};
}

void TestDeviceProxy::applyScanParamsOrder()
{
    QFETCH(QByteArray, initial);
    // The word final is special to C++ only in class and function declarations, so it can name a
    // variable here.
    QFETCH(QByteArray, final);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(bool, force);
    QFETCH(QByteArrayList, expected);

    ScriptedRga &z20 = *m_z20;
    QVERIFY(z20.setInstrumentValue("SCAN:MASS:INITial", initial));
    QVERIFY(z20.setInstrumentValue("SCAN:MASS:FINAL", final));
    // Equal to the steps per amu requested below, so a resolution line in the transcript can only
    // come from the forced row.
    QVERIFY(z20.setInstrumentValue("SCAN:RESolution", "10"));
    QVERIFY(z20.setInstrumentValue("SCAN:RATE", "5"));
    z20.clearTranscript();
    ScanParams p;
    p.startMass = start;
    p.stopMass = stop;
    p.stepsPerAmu = 10;
    p.scanRate = 2.5;
    p.detector = 1;
    z20.proxy.applyScanParams(p, force);
    QVERIFY(z20.settle());
    QCOMPARE(setLines(z20.lines), expected);
    // The detector has no line among the expected ones. It is checked through the proxy, which has
    // to remember the choice for the scan.
    QCOMPARE(z20.proxy.detector(), 1);
}

void TestDeviceProxy::cemOnRefusedBelowActiveMinimum_data()
{
    // Turning the CEM on sends the stored voltage, and that must reach the active minimum of the
    // series. The same 5 V is refused on a V00, with one message and nothing sent, and accepted on
    // a Z20.
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("criticals");
    QTest::newRow("series V00: 5 V is below 10 V") << v00Id << QByteArrayList() << 1;
    QTest::newRow("series Z20: 5 V is above 1 V") << z20Id << QByteArrayList {"CEM:VOLT 5"} << 0;
}

void TestDeviceProxy::cemOnRefusedBelowActiveMinimum()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, criticals);
    ScriptedRga &rga = id == v00Id ? *m_v00 : *m_z20;
    // The stored voltage is what setCemOn(true) works from, so this is the value that gets judged,
    // not the voltage present at the moment.
    QVERIFY(rga.setInstrumentValue(rga.v00 ? "mv" : "CEM:STORED:VOLTage", "5"));
    rga.clearTranscript();
    const int before = messageCount(QStringLiteral("CEM Stored Voltage (5) is too low."));
    rga.proxy.setCemOn(true);
    QVERIFY(rga.settle());
    QCOMPARE(setLines(rga.lines), expected);
    QCOMPARE(messageCount(QStringLiteral("CEM Stored Voltage (5) is too low.")) - before,
             criticals);
    // The instruments are shared, so a usable stored voltage goes back in and the CEM is switched
    // off again. The Z20 row has really turned it on at 5 V.
    QVERIFY(rga.setInstrumentValue(rga.v00 ? "mv" : "CEM:STORED:VOLTage", "1400"));
    rga.proxy.setCemVoltage(0);
    QVERIFY(rga.settle());
}

void TestDeviceProxy::cemWaitPasses_data()
{
    // The number of waiting messages depends on the link's time-out: a link allowed to be slower
    // is given more passes before the wait is given up.
    QTest::addColumn<int>("commTimeout");
    QTest::addColumn<int>("passes");
    QTest::newRow("25 s time-out") << 25000 << 350;
    QTest::newRow("10 s time-out") << 10000 << 300;
}

void TestDeviceProxy::cemWaitPasses()
{
    QFETCH(int, commTimeout);
    QFETCH(int, passes);
    // The instrument takes the off command but keeps reporting the CEM on.
    ethernetCommTimeout = commTimeout;
    ScriptedRga z20(z20Id, {{"CEM:VOLT", "1400"}});
    // Runs when the instrument takes a setting and writes 1400 over the 0 just received. Each
    // later query then reports the CEM as still on, so the wait has to run to its end.
    z20.script.onSet = [&z20](const QByteArray &key, const QByteArray &) {
        if (key == "CEM:VOLT")
            z20.script.values["CEM:VOLT"] = "1400";
    };
    // The time-out is a global that the link takes up while it is set up, so it is changed before
    // the instrument is built. It is put back before the login result is checked, because a
    // failing QVERIFY returns at once and would leave the changed value to the tests that follow.
    const bool loggedIn = z20.login();
    ethernetCommTimeout = 25000;
    QVERIFY(loggedIn);
    QCOMPARE(z20.proxy.commTimeout(), commTimeout);
    // Shortens the waiting passes to a hundredth. The number of passes stays as it is, which is
    // what the test counts.
    z20.proxy.setTimeScale(0.01);
    const int before = messageCount(QStringLiteral("Waiting for CEM to turn off..."));
    const int failedBefore = messageCount(QStringLiteral("Failed to turn CEM off"));
    bool done = false;
    // The callback runs even though the CEM never went off: a caller waiting to go on is released
    // after the last pass, with one failure message in the log. The flag is captured by reference
    // and has to outlive the wait.
    z20.proxy.turnOffCemAndWait([&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(messageCount(QStringLiteral("Waiting for CEM to turn off...")) - before, passes);
    QCOMPARE(messageCount(QStringLiteral("Failed to turn CEM off")) - failedBefore, 1);
    QVERIFY(z20.lines.contains("CEM:VOLT 0"));
}

void TestDeviceProxy::unansweredCommandNamed_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("logged");
    QTest::newRow("series Z20 query") << z20Id << QByteArray("SCAN:RATE?") << "SCAN:RATE?";
    QTest::newRow("series V00 query") << v00Id << QByteArray("ee?") << "ee?";
    // A query carries no secret: named as typed.
    QTest::newRow("password query")
        << z20Id << QByteArray("ETHernet:PASSWORD?") << "ETHernet:PASSWORD?";
}

// A typed command the instrument leaves unanswered: the time-out's log line
// names it, masked as every logged password line is.
void TestDeviceProxy::unansweredCommandNamed()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, line);
    QFETCH(QString, logged);
    // Its own instrument, since the time-out is changed and the link driven into an error, which
    // the shared ones should not carry into other tests.
    ScriptedRga rga(id);
    QVERIFY(rga.login());
    rga.silent << line;
    // Lowered only after login(), so the login itself keeps the usual time. The wait for the error
    // below is far longer than this second.
    rga.proxy.setCommTimeout(1000);
    QSignalSpy errors(&rga.proxy, &DeviceManager::error);
    rga.proxy.sendTerminalCommand(line);
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 20000);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::IdleTimeout));
    QVERIFY(rga.lines.contains(line));
    // Passing false makes the type count, so a line naming the command at another level does not
    // satisfy the check. The command has to be named once and as a warning.
    QCOMPARE(messageCount(QStringLiteral("RGA comm timeout. Command = \"%1\"").arg(logged),
                          QtWarningMsg, false),
             1);
}

void TestDeviceProxy::filamentOffAndWait()
{
    ScriptedRga &z20 = *m_z20;
    // The proxy has to believe that the filament is on. Had it cached 0, the call below would
    // return without sending anything, as the last part of this test shows.
    QVERIFY(z20.setInstrumentValue("IONIZER:EMISsion", "1"));
    QCOMPARE(z20.proxy.electronEmissionCurrent(), 1.0);
    QSignalSpy toggling(&z20.proxy, &DeviceProxy::togglingFilament);
    const int failedBefore = messageCount(QStringLiteral("Failed to turn filament off"));
    z20.clearTranscript();
    bool done = false;
    // Done is reported once the instrument confirms 0, not when the line is sent, so both the
    // transcript and the cached current can be checked straight after the wait.
    z20.proxy.turnOffFilamentAndWait([&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(z20.lines.contains("IONIZER:EMISsion 0"));
    QCOMPARE(z20.proxy.electronEmissionCurrent(), 0.0);
    QCOMPARE(messageCount(QStringLiteral("Failed to turn filament off")), failedBefore);
    // The wait before a disconnect does not announce the switch; the user's does.
    QCOMPARE(toggling.size(), 0);
    z20.proxy.setFilamentOn(false);
    // Checked with no wait in between: the signal is emitted inside setFilamentOn(), before any
    // reply from the instrument.
    QCOMPARE(toggling.size(), 1);
    QVERIFY(z20.settle());

    // An instrument already off is not told again.
    z20.clearTranscript();
    done = false;
    z20.proxy.turnOffFilamentAndWait([&done] { done = true; });
    // With nothing to switch off the callback runs before the call returns. Callers have to cope
    // with both cases, a callback during the call and one that comes later.
    QVERIFY(done);
    QVERIFY(z20.settle());
    QCOMPARE(setLines(z20.lines), QByteArrayList());
}

void TestDeviceProxy::secretsNeverLogged()
{
    ScriptedRga &z20 = *m_z20;
    // The strings are unusual enough not to turn up in the log by chance, so the counts can be
    // compared with 0 over the whole capture and need no count from before.
    z20.proxy.setRgaEthUsername(QStringLiteral("operatorX7"));
    z20.proxy.setRgaEthPassword(QStringLiteral("pa55wordQ"));
    QVERIFY(z20.settle());
    // Shows that the password did go out in plain form on the wire. Without this the empty log
    // would prove nothing.
    QVERIFY(z20.lines.contains("ETHernet:PASSWORD @pa55wordQ"));
    QCOMPARE(messageCount(QStringLiteral("pa55wordQ")), 0);
    QCOMPARE(messageCount(QStringLiteral("operatorX7")), 0);
}

void TestDeviceProxy::legacyControlSettings()
{
    ScriptedRga &z20 = *m_z20;
    QVERIFY(z20.setInstrumentValue("CEM:STORED:VOLTage", "1400"));
    ControlCfg step(nullptr);
    // A stored control of 3 becomes a line with the CEM voltage the instrument has stored, 1400
    // here, and the idle time becomes an IDLE line after it. The conversion needs the device for
    // that voltage and for the spelling of the command.
    step.setCemControl(3);
    step.setIdleTime(10);
    QSignalSpy script(&step, &ControlCfg::scriptChanged);
    step.convertLegacySettings(&z20.proxy);
    QCOMPARE(step.script(), QStringLiteral("CEM:VOLT 1400\nIDLE 10"));
    // The conversion happens without scriptChanged, so loading an old step does not look like an
    // edit to whoever listens for that signal.
    QCOMPARE(script.size(), 0);
    QVERIFY(step.turnsCemOn());
    // A step whose script is set is left alone.
    step.setCemControl(2);
    step.convertLegacySettings(&z20.proxy);
    QCOMPARE(step.script(), QStringLiteral("CEM:VOLT 1400\nIDLE 10"));
    QJsonObject json;
    step.toJson(json);
    // The old setting is not written out again, although it was given a value just above. Once
    // converted, a step is saved through its script alone.
    QVERIFY(!json.contains(QLatin1String("cemControl")));

    ScriptedRga &v00 = *m_v00;
    // A control of 2 means off, which on this series is spelled hv 0. The last case, a control of
    // 1 without an idle time, has nothing to say and leaves the script empty.
    ControlCfg off(nullptr);
    off.setCemControl(2);
    off.setIdleTime(10);
    off.convertLegacySettings(&v00.proxy);
    QCOMPARE(off.script(), QStringLiteral("hv 0\nIDLE 10"));
    ControlCfg nothing(nullptr);
    nothing.setCemControl(1);
    nothing.convertLegacySettings(&v00.proxy);
    QVERIFY(nothing.script().isEmpty());
}

// ---------------------------------------------------------------- scripts

void TestDeviceProxy::scriptVerification_data()
{
    // A family of 0 means that no HYV is installed. The failures are parts of the expected
    // messages, listed in the order of the bad lines in the script.
    QTest::addColumn<int>("hyvFamily");
    QTest::addColumn<bool>("cem");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("failures");

    const QString idle = QStringLiteral("Invalid command");
    // Seven lines with three failures. IDLE is taken in either letter case and with a fraction,
    // the line starting with # and the empty one are skipped, and a missing, worded or negative
    // time is refused.
    QTest::newRow("IDLE forms") << 10 << true
                                << QStringLiteral("idle 3\nIDLE 2.5\n# IDLE x\n\nIDLE\nIDLE word\nIDLE -1")
                                << QStringList {idle + " IDLE", idle + " IDLE word",
                                                idle + " IDLE -1"};
    // The channels a line may name depend on the family. Family 10 takes 12 and 16 and refuses 17
    // and 0, and the query without a number passes. In the next row family 80 takes 8 but refuses
    // 12.
    QTest::newRow("inlet channel, family 10")
        << 10 << true << QStringLiteral("ZCMI 12\nzcmi 16\nZCMI 17\nZCMI 0\nZCMI x\nZCMI?")
        << QStringList {"in command: ZCMI 17.", "in command: ZCMI 0.", "in command: ZCMI x."};
    QTest::newRow("inlet channel, family 80")
        << 80 << true << QStringLiteral("ZCMI 12\nZCMI 8\nzcmi 1")
        << QStringList {"Specified inlet channel is out of range in command: ZCMI 12. Check the "
                        "channel value and HYV model."};
    QTest::newRow("no inlet channels on family 40")
        << 40 << true << QStringLiteral("ZCMI 3")
        << QStringList {"Command ZCMI 3 is not supported in this system. Check command syntax "
                        "and HYV model."};
    QTest::newRow("restricted HYV command") << 10 << true << QStringLiteral("ZPDF 1")
                                            << QStringList {"Command ZPDF 1 is restricted."};
    QTest::newRow("no HYV") << 0 << true << QStringLiteral("ZCMI 1")
                            << QStringList {"HYV is not connected to run command ZCMI 1"};
    QTest::newRow("restricted RGA command")
        << 0 << true << QStringLiteral("SCAN:RATE 10\nDEGAS:START 3")
        << QStringList {"Command DEGAS:START 3 is restricted."};
    QTest::newRow("unknown RGA command")
        << 0 << true << QStringLiteral("BOGUS:CMD 1")
        << QStringList {"Command BOGUS:CMD 1 is not supported in this system. Check command "
                        "syntax and RGA model."};
    // The CEM check knows the commands of both series: hv1500 is named as a CEM line even though a
    // Z20 is installed. The emission line between the two needs no CEM and passes.
    QTest::newRow("CEM line without CEM")
        << 0 << false << QStringLiteral("CEM:VOLT 1400\nIONIZER:EMISsion 1\nhv1500")
        << QStringList {"Electron Multiplier (CEM) option is not installed. Command CEM:VOLT "
                        "1400 is invalid.",
                        "Electron Multiplier (CEM) option is not installed. Command hv1500 is "
                        "invalid."};
}

void TestDeviceProxy::scriptVerification()
{
    QFETCH(int, hyvFamily);
    QFETCH(bool, cem);
    QFETCH(QString, script);
    QFETCH(QStringList, failures);

    OpenProxy proxy;
    RgaZ20 *rga = proxy.installZ20(z20Id);
    // Written straight into the driver's parameters, since no instrument is there to report which
    // options it has.
    rga->params()->setValue("CEM:OPTION", cem ? "1" : "0");
    if (hyvFamily)
        proxy.installHyv(hyvFamily);
    // A capture of its own, so that the critical messages counted below are the ones from this
    // verification and not left over from an earlier row.
    MessageCapture capture;
    QCOMPARE(proxy.verifyControlScript(script), failures.isEmpty());
    QStringList criticals;
    for (const auto &message : MessageCapture::messages()) {
        if (message.first == QtCriticalMsg)
            criticals << message.second;
    }
    // Every bad line is logged, none twice.
    QCOMPARE(criticals.size(), failures.size());
    // Compared by position, so the messages must also come in the order of the script.
    for (int i = 0; i < failures.size(); ++i)
        QVERIFY2(criticals.at(i).contains(failures.at(i)), qPrintable(criticals.at(i)));
}

void TestDeviceProxy::scriptLinesCheckedAsSent_data()
{
    // An empty refusal means that the line is accepted. Otherwise it is a part of the message that
    // the check before a run has to log, and the driver must refuse the same line.
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("refusal");

    const QString z20 = QStringLiteral("Z20"), v00 = QStringLiteral("V00"),
                  hyv = QStringLiteral("HYV");
    const QString rgaUnknown = QStringLiteral("Check command syntax and RGA model. ");
    const QString hyvUnknown = QStringLiteral("Check command syntax and HYV model. ");
    const QString ionEnergy = QStringLiteral("Its value must be a number from 4 to 16.");
    const QString twoParts = QStringLiteral("It needs at least two values separated by a comma.");
    QTest::newRow("Z20 setting") << z20 << "IONIZER:ION:VOLT 12" << "";
    QTest::newRow("Z20 query") << z20 << "IONIZER:ION:VOLT?" << "";
    QTest::newRow("Z20 index and value") << z20 << "STATus:EVent:ENable 1,255" << "";
    QTest::newRow("Z20 unknown command")
        << z20 << "FOOBAR 1"
        << "Command FOOBAR 1 is not supported in this system. " + rgaUnknown
            + "The instrument has no such command.";
    // This row and the next two share one message, because a wrong word and a wrong number are
    // both judged against the range of 4 to 16. The text 12BOGUS is refused as a whole and not
    // read as 12.
    QTest::newRow("Z20 argument not a number") << z20 << "IONIZER:ION:VOLT 12BOGUS" << ionEnergy;
    QTest::newRow("Z20 argument above the range") << z20 << "IONIZER:ION:VOLT 17" << ionEnergy;
    QTest::newRow("Z20 argument below the range") << z20 << "IONIZER:ION:VOLT 3.99" << ionEnergy;
    QTest::newRow("Z20 whole number wanted")
        << z20 << "SCAN:MASS:INITial 2.5"
        << "Its value must be a whole number from 1 to 320.";
    QTest::newRow("Z20 too few parts") << z20 << "STATus:EVent:ENable 1" << twoParts;
    QTest::newRow("Z20 query with two values")
        << z20 << "SCAN:RATE? 1 2" << "Its query does not take that value.";
    QTest::newRow("Z20 query of a setting only")
        << z20 << "INITialize?" << rgaUnknown + "The command cannot be queried.";
    QTest::newRow("Z20 setting of a reading")
        << z20 << "FILament:EMISsion 1" << rgaUnknown + "The command can only be queried.";
    QTest::newRow("V00 setting") << v00 << "ee 70" << "";
    // On this series the value may follow the key directly or after a space. Both spellings have
    // to get through the check and the driver alike.
    QTest::newRow("V00 setting, appended") << v00 << "ee70" << "";
    QTest::newRow("V00 unknown command")
        << v00 << "qq1" << rgaUnknown + "The instrument has no such command.";
    QTest::newRow("V00 argument not a number")
        << v00 << "eeX" << "Its value must be a number from 25 to 105.";
    QTest::newRow("V00 argument out of range")
        << v00 << "ee 200" << "Its value must be a number from 25 to 105.";
    QTest::newRow("HYV setting") << hyv << "ZCVL 2" << "";
    QTest::newRow("HYV setting, lower case") << hyv << "zcvl 3" << "";
    // The space after the comma is allowed. In the row further down ZPTH 80 has a single part, so
    // it fails for the missing value before a range could matter.
    QTest::newRow("HYV index and value") << hyv << "ZPTH 2, 80" << "";
    QTest::newRow("HYV unknown command")
        << hyv << "ZZZZ 1"
        << "Command ZZZZ 1 is not supported in this system. " + hyvUnknown
            + "The instrument has no such command.";
    QTest::newRow("HYV argument not a number")
        << hyv << "ZCVL on" << "Its value must be a whole number from 0 to 3.";
    QTest::newRow("HYV argument out of range")
        << hyv << "ZCVL 4" << "Its value must be a whole number from 0 to 3.";
    QTest::newRow("HYV too few parts") << hyv << "ZPTH 80" << twoParts;
    QTest::newRow("HYV setting of a reading")
        << hyv << "ZMOD 3" << hyvUnknown + "The command can only be queried.";
}

// The check before a run takes a line exactly when its driver sends it, and
// names a refused line with what is wrong with it.
void TestDeviceProxy::scriptLinesCheckedAsSent()
{
    QFETCH(QString, instrument);
    QFETCH(QString, line);
    QFETCH(QString, refusal);

    OpenProxy proxy;
    Device *driver = nullptr;
    if (instrument == QLatin1String("V00")) {
        driver = proxy.installV00(v00Id);
    } else {
        // The HYV rows have a Z20 installed as well, so their lines must find their way to the HYV
        // with both devices present. The driver pointer then names the one that is asked to send.
        RgaZ20 *rga = proxy.installZ20(z20Id);
        rga->params()->setValue("CEM:OPTION", "1");
        driver = rga;
        if (instrument == QLatin1String("HYV"))
            driver = proxy.installHyv(10);
    }
    QVERIFY(driver);
    {
        // The inner block ends this capture before the driver is asked, so what the driver logs
        // about the same line cannot add to the count of critical messages.
        MessageCapture capture;
        QCOMPARE(proxy.verifyControlScript(line), refusal.isEmpty());
        QStringList criticals;
        for (const auto &message : MessageCapture::messages()) {
            if (message.first == QtCriticalMsg)
                criticals << message.second;
        }
        if (refusal.isEmpty()) {
            QCOMPARE(criticals, QStringList());
        } else {
            QCOMPARE(criticals.size(), 1);
            QVERIFY2(criticals.first().contains(line) && criticals.first().contains(refusal),
                     qPrintable(criticals.first()));
        }
    }

    // The driver itself: it sends what the check took and refuses the rest.
    std::unique_ptr<QSignalSpy> refused, sent;
    // The spies are held by pointer because their sender has another type in each branch. They
    // have to be attached before the command is handed over, as both signals are expected during
    // that call and are checked without a wait.
    if (auto *hyv = qobject_cast<HyvDevice *>(driver)) {
        refused = std::make_unique<QSignalSpy>(hyv, &HyvDevice::error);
        sent = std::make_unique<QSignalSpy>(hyv, &HyvDevice::sent);
        hyv->sendScriptCmd(line.toLatin1());
    } else {
        auto *rga = static_cast<RgaDevice *>(driver);
        refused = std::make_unique<QSignalSpy>(rga, &RgaDevice::error);
        sent = std::make_unique<QSignalSpy>(rga, &RgaDevice::sent);
        rga->queueCommand(line.toLatin1());
    }
    // Either an error or a sent line, never both and never neither: an accepted line gives sent
    // without error, and a refused one gives the invalid command error and nothing on the wire.
    QCOMPARE(refused->isEmpty(), refusal.isEmpty());
    QCOMPARE(sent->isEmpty(), !refusal.isEmpty());
    if (!refusal.isEmpty())
        QCOMPARE(refused->first().at(0).toInt(), int(LinkError::InvalidCommand));
}

void TestDeviceProxy::refusedScriptLineEndsItsWait_data()
{
    // The bad line has to be the second of three. The test takes its text from position 1 and
    // expects the line at position 2 to stay unsent.
    QTest::addColumn<bool>("v00");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("why");

    QTest::newRow("Z20 argument not a number")
        << false
        << QStringList {"IONIZER:ELECTRON:VOLT 65", "IONIZER:ION:VOLT 12BOGUS",
                        "IONIZER:FOCUS:VOLT 85"}
        << "The instrument's driver refused it. Its value must be a number from 4 to 16.";
    QTest::newRow("Z20 too few parts")
        << false << QStringList {"IONIZER:ELECTRON:VOLT 65", "STATus:EVent:ENable 3",
                                 "IONIZER:FOCUS:VOLT 85"}
        << "The instrument's driver refused it. It needs at least two values separated by a "
           "comma.";
    QTest::newRow("V00 argument out of range")
        << true << QStringList {"ee65", "ie 7", "vf85"}
        << "The instrument's driver refused it. Its value must be a number from 0 to 1.";
}

// A line the driver refuses (here one the check before the run never saw)
// ends the script's wait at once, not after the link's time-out: the step
// is reported with the line and why, and the rest of the script is kept
// until the run is stopped.
void TestDeviceProxy::refusedScriptLineEndsItsWait()
{
    QFETCH(bool, v00);
    QFETCH(QStringList, script);
    QFETCH(QString, why);

    ScriptedRga &rga = v00 ? *m_v00 : *m_z20;
    OpenProxy &proxy = rga.proxy;
    // The time-out is raised to 300 s while the test waits no more than 30 s for the report, so a
    // script that merely sat out the time-out would fail here. The old value is kept because the
    // instrument is shared.
    const int timeout = proxy.commTimeout();
    proxy.setCommTimeout(300000);
    QSignalSpy errors(&proxy, &DeviceManager::error);
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    MessageCapture capture;
    rga.clearTranscript();
    QVERIFY(proxy.startHardwareControl(script, false, 0, 0));
    const QString bad = script.at(1);
    // The report is awaited by its opening words and then counted together with the reason. A
    // wrong reason thus shows up as a failed comparison and not as a long wait.
    const QString report = QStringLiteral("Script stopped on a refused command %1 ").arg(bad);
    QTRY_VERIFY_WITH_TIMEOUT(messageCount(report) > 0, 30000);
    QCOMPARE(messageCount(report + why), 1);
    // The driver's refusal, then the step's report.
    const auto namingTheLine = [&errors, &bad] {
        // Counts the errors that carry both the stalled code and the refused line, so an error
        // about something else does not disturb the result.
        return std::count_if(errors.cbegin(), errors.cend(), [&bad](const QList<QVariant> &e) {
            return e.at(0).toInt() == ScanError::ScriptStalled && e.at(1).toString() == bad;
        });
    };
    QCOMPARE(namingTheLine(), 2);
    QVERIFY(rga.settle());
    QCOMPARE(finished.size(), 0);
    QVERIFY(!rga.lines.contains(script.at(2).toLatin1()));
    // The refused line has already left the list, and what remains is the part that was not
    // reached. An empty waiting command shows that no reply is expected any more.
    QCOMPARE(proxy.pendingScriptLines(), QStringList {script.at(2)});
    QCOMPARE(proxy.waitingReplyCmd(), QByteArray());
    proxy.stopScans();
    proxy.setCommTimeout(timeout);
    QCOMPARE(proxy.rgaMode(), 0);
}

void TestDeviceProxy::unansweredScriptLineEndsAfterTheTimeOut_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QByteArrayList>("silent");

    // A Z20 setting is confirmed by the driver's query that follows it, so silencing that query is
    // enough. On the V00 the setting itself has to go unanswered too, hence two silent lines.
    QTest::newRow("Z20") << z20Id
                         << QStringList {"IONIZER:ELECTRON:VOLT 65", "IONIZER:FOCUS:VOLT 85"}
                         << QByteArrayList {"IONIZER:ELECTRON:VOLT?"};
    QTest::newRow("V00") << v00Id << QStringList {"ee65", "vf85"}
                         << QByteArrayList {"ee65", "ee?"};
}

// A line the instrument never answers ends the script's wait after the
// link's time-out, reported with the line.
void TestDeviceProxy::unansweredScriptLineEndsAfterTheTimeOut()
{
    QFETCH(QByteArray, id);
    QFETCH(QStringList, script);
    QFETCH(QByteArrayList, silent);

    ScriptedRga rga(id);
    QVERIFY(rga.login());
    rga.silent = silent;
    OpenProxy &proxy = rga.proxy;
    // 1500 ms serves twice below: as the shortest time that may pass before the report, and as the
    // 1.5 s named in its text.
    proxy.setCommTimeout(1500);
    QSignalSpy errors(&proxy, &DeviceManager::error);
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    MessageCapture capture;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(proxy.startHardwareControl(script, false, 0, 0));
    // Looks through the whole list, because the link may report its own time-out before the
    // script's error arrives, and the first entry need not be the right one.
    const auto stalled = [&errors] {
        for (const QList<QVariant> &error : std::as_const(errors)) {
            if (error.at(0).toInt() == ScanError::ScriptStalled)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stalled(), 30000);
    // The clock was started before the script, so this rules out a report that came early. No
    // upper bound is set apart from the wait itself.
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    // The time-out reads in the desktop's number form, as the box shows it.
    QCOMPARE(messageCount(QStringLiteral("Script stopped on an unanswered command %1 No reply to "
                                         "it came within the link's time-out of %2 s.")
                              .arg(script.first(), QLocale().toString(1.5))),
             1);
    QCOMPARE(finished.size(), 0);
    QVERIFY(!rga.lines.contains(script.at(1).toLatin1()));
    QCOMPARE(proxy.pendingScriptLines(), QStringList {script.at(1)});
    proxy.stopScans();
}

void TestDeviceProxy::scriptRunsLineByLine()
{
    ScriptedRga &z20 = *m_z20;
    DeviceProxy &proxy = z20.proxy;
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    z20.clearTranscript();
    // Restarted together with the cleared transcript, so that the times compared below count from
    // the start of this script.
    z20.clock.restart();
    QVERIFY(proxy.startHardwareControl(
        {"IONIZER:ELECTRON:VOLT 65", "IDLE 2.5", "IONIZER:FOCUS:VOLT 85"}, false, 0, 0));
    QCOMPARE(proxy.rgaMode(), int(RgaDevice::HardwareControl));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QCOMPARE(proxy.rgaMode(), int(RgaDevice::Idle));
    // The first line counts as done once the driver's query of its value is answered, so the 2.5 s
    // of the IDLE line are measured from that query and not from the setting. The last line has to
    // come at least 2500 ms later; the limit of 6000 leaves room for a slow machine.
    const qint64 firstReply = z20.timeOf("IONIZER:ELECTRON:VOLT?");
    const qint64 last = z20.timeOf("IONIZER:FOCUS:VOLT 85");
    QVERIFY(firstReply >= 0);
    QVERIFY2(last - firstReply >= 2500 && last - firstReply < 6000,
             qPrintable(QString::number(last - firstReply)));
    QCOMPARE(setLines(z20.lines),
             (QByteArrayList {"IONIZER:ELECTRON:VOLT 65", "IONIZER:FOCUS:VOLT 85"}));
    // Confirms the order that the measurement relies on: the setting goes out first and the query
    // that confirms it follows.
    QVERIFY(z20.timeOf("IONIZER:ELECTRON:VOLT 65") < firstReply);
}

// Lines typed in lower case wait for the driver's answer to them: a reply
// notice under the same key in any case that is not that answer (the
// terminal's, another query's) leaves the wait as it is, and the
// instrument's own reply, however late, ends it.
void TestDeviceProxy::scriptReplyMatchingInLetterCase()
{
    ScriptedRga &z20 = *m_z20;
    z20.script.silent << "IONIZER:ELECTRON:VOLT";
    DeviceProxy &proxy = z20.proxy;
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    z20.clearTranscript();
    QVERIFY(proxy.startHardwareControl({"ionizer:electron:volt 65", "scan:rate 10"}, false, 0, 0));
    // The line was typed in lower case, yet the wait is kept under the driver's own spelling. That
    // is the form in which a reply is reported.
    QTRY_COMPARE(proxy.waitingReplyCmd(), QByteArray("IONIZER:ELECTRON:VOLT"));
    // The late reply below answers the driver's query of the value, which
    // the instrument leaves unanswered: it comes once the query was read.
    QTRY_VERIFY_WITH_TIMEOUT(z20.lines.contains("IONIZER:ELECTRON:VOLT?"), 10000);
    // A notice made up by the test, with the right value but not given by the driver as its
    // answer. The 300 ms that follow give a script that wrongly accepted it the time to send its
    // second line.
    emit proxy.received("ionizer:electron:volt", "65");
    QTest::qWait(300);
    QCOMPARE(proxy.waitingReplyCmd(), QByteArray("IONIZER:ELECTRON:VOLT"));
    QVERIFY(!z20.lines.contains("SCAN:RATE 10"));
    // The silence ends before the reply goes in, so that later queries are answered again. The
    // reply is sent by hand because the instrument will not answer the query it has already read.
    z20.script.silent.clear();
    z20.peer.send("65\n\r");
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QVERIFY(z20.lines.contains("SCAN:RATE 10"));
    QVERIFY(z20.settle());
    QVERIFY(!proxy.rgaReportsError());
}

void TestDeviceProxy::scriptPausedOnInstrumentError()
{
    ScriptedRga &z20 = *m_z20;
    DeviceProxy &proxy = z20.proxy;
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    QSignalSpy errors(&proxy, &DeviceManager::error);
    // The instrument reports no error before the script starts.
    QVERIFY(!proxy.rgaReportsError());
    // The first line's reply brings a CEM error in the global status.
    z20.script.onSet = [&z20](const QByteArray &key, const QByteArray &) {
        if (key == "IONIZER:ELECTRON:VOLT")
            z20.script.values["STATus:GLOBal"] = "8";
    };
    const int before = messageCount(QStringLiteral("Script paused on an instrument error"));
    z20.clearTranscript();
    QVERIFY(proxy.startHardwareControl({"IONIZER:ELECTRON:VOLT 65", "IONIZER:FOCUS:VOLT 85"},
                                       false, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(
        messageCount(QStringLiteral("Script paused on an instrument error")) > before, 10000);
    // Time for the second line to go out if the script were merely slowed down. It also gives a
    // repeated report the chance to show, since the counts below must be exactly one.
    QTest::qWait(300);
    QVERIFY(!z20.lines.contains("IONIZER:FOCUS:VOLT 85"));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(messageCount(QStringLiteral("Script paused on an instrument error")) - before, 1);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toInt(), int(ScanError::ScriptStalled));
    QCOMPARE(proxy.pendingScriptLines(), QStringList {"IONIZER:FOCUS:VOLT 85"});
    // Stopping is what ends a paused script: the mode goes back to 0 and the lines not reached are
    // dropped.
    proxy.stopScans();
    QCOMPARE(proxy.rgaMode(), 0);
    QVERIFY(proxy.pendingScriptLines().isEmpty());
    // The hook goes first, so nothing can raise the status again, and then the status is cleared.
    // With the error left in place later scripts on this shared instrument would pause as well.
    z20.script.onSet = nullptr;
    QVERIFY(z20.setInstrumentValue("STATus:GLOBal", "0"));
    QVERIFY(!proxy.rgaReportsError());
}

void TestDeviceProxy::negativeIdleDoesNotHold()
{
    OpenProxy proxy;
    proxy.installZ20(z20Id);
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    // The check before a run refuses lines like these, but starting a script does not repeat that
    // check. At run time a negative or unreadable time counts as no wait, and the script goes on
    // to its end.
    QVERIFY(proxy.startHardwareControl({"IDLE -5", "IDLE x"}, false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(proxy.rgaMode(), 0);
}

void TestDeviceProxy::scriptWithoutInstrumentReportedOnce()
{
    OpenProxy proxy;
    proxy.installZ20(z20Id);
    QSignalSpy errors(&proxy, &DeviceManager::error);
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    MessageCapture capture;
    // The short IDLE keeps the script busy while the driver is taken away in the next statement.
    // SCAN:RATE 10 is then the first line to find no instrument, and is named in the error.
    QVERIFY(proxy.startHardwareControl({"IDLE 0.1", "SCAN:RATE 10", "SCAN:RATE 20"}, false, 0, 0));
    proxy.dropRga();
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
    QCOMPARE(errors.first().at(0).toInt(), int(ScanError::ScriptStalled));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("SCAN:RATE 10"));
    QCOMPARE(messageCount(QStringLiteral("No instruments to execute command SCAN:RATE 10")), 1);
    // It stays where it stopped until the run is stopped.
    QTest::qWait(200);
    // Still one error after 200 ms: the script does not try the same line again and does not move
    // on to the next, which stays in the pending list.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(proxy.rgaMode(), int(RgaDevice::HardwareControl));
    QCOMPARE(proxy.pendingScriptLines(), QStringList {"SCAN:RATE 20"});
}

// A connected series V00 that starts answering every line with an invalid
// value, the answers to its resets too: the link goes on resetting and
// retrying as before, and the failure reaches the facade's listeners once,
// not once per query.
void TestDeviceProxy::instrumentAnsweringOnlyInvalidValuesIsReportedOnce()
{
    ScriptedRga lying(v00Id);
    QVERIFY(lying.login());
    lying.clearTranscript();
    // Replaces the scripted answers after a normal login. Real lines are recorded and get a reply
    // that is no number, and empty lines get none. The instrument therefore looks alive but never
    // useful, so this is not a case of silence.
    lying.peer.setResponder([&lying](const QByteArray &line) -> QByteArray {
        if (line.trimmed().isEmpty())
            return {};
        lying.lines << line.trimmed();
        return "garbage\n\r";
    });
    QSignalSpy errors(&lying.proxy, &DeviceManager::error);
    // Starts the round of queries whose answers fail. The reset line in0 is then counted up to 30,
    // to show that many rounds pass behind the single report.
    lying.proxy.rga()->requestFullStatus();
    // The resets go on as before; the report came once.
    QTRY_VERIFY_WITH_TIMEOUT(lying.lines.count("in0") >= 30, 30000);
    QVERIFY(lying.proxy.isRgaConnected());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), int(LinkError::RetriesSpent));
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("RGA"));
    // Empties the queues, so the endless resetting does not go on while the instrument is being
    // taken down.
    lying.proxy.rga()->clearCommandQueues();
}

// ---------------------------------------------------------------- scans and stop

void TestDeviceProxy::startRefusals()
{
    OpenProxy empty;
    MessageCapture capture;
    // Both calls fail for want of an RGA with different texts that share their ending. The longer
    // text is therefore found once and the shared ending twice.
    QVERIFY(!empty.startScan(RgaDevice::AnalogScan, {}, false, 0, 0));
    QVERIFY(!empty.startHardwareControl({"IDLE 1"}, false, 0, 0));
    QCOMPARE(messageCount(QStringLiteral("[Attempting to start a scan when] RGA is not available.")),
             1);
    QCOMPARE(messageCount(QStringLiteral("RGA is not available.")), 2);

    OpenProxy proxy;
    proxy.installZ20(z20Id);
    // The 5 s idle keeps the proxy busy for the refusals that follow. A refused start must leave
    // the running script as it is, which the mode check confirms.
    QVERIFY(proxy.startHardwareControl({"IDLE 5"}, false, 0, 0));
    QVERIFY(!proxy.startScan(RgaDevice::AnalogScan, {}, false, 0, 0));
    QVERIFY(!proxy.startHardwareControl({"IDLE 1"}, false, 0, 0));
    QCOMPARE(proxy.rgaMode(), int(RgaDevice::HardwareControl));
    QCOMPARE(messageCount(
                 QStringLiteral("Attempting to start scan when RGA not idle. Action aborted.")),
             1);
    QCOMPARE(messageCount(QStringLiteral(
                 "Attempting to start hardware control when RGA not idle. Action aborted.")),
             1);
}

void TestDeviceProxy::triggeredLeakTestOnV00()
{
    ScriptedRga &v00 = *m_v00;
    QSignalSpy errors(&v00.proxy, &DeviceManager::error);
    // This series has no hardware trigger, yet the start succeeds. The caller gets error 210
    // during the call and the leak test runs without waiting for a trigger, as the mode after 100
    // ms shows.
    QVERIFY(v00.proxy.startScan(RgaDevice::LeakTest, {}, true, 2, 5000));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toInt(), 210);
    QCOMPARE(errors.first().at(1).toString(),
             QStringLiteral("This RGA does not support Hardware Trigger"));
    QTest::qWait(100);
    QCOMPARE(v00.proxy.rgaMode(), int(RgaDevice::LeakTest));
    QSignalSpy stopped(&v00.proxy, &DeviceProxy::scansStopped);
    v00.proxy.stopScans();
    QCOMPARE(v00.proxy.rgaMode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 15000);
    QVERIFY(v00.settle());
}

void TestDeviceProxy::stopScansDrain_data()
{
    // A drainsOnWait of 0 means that the missing reply never comes. The stop then gives up after
    // 20 waits and forces its way; a reply during the fifth wait ends it there without force.
    QTest::addColumn<int>("drainsOnWait");
    QTest::addColumn<double>("timeScale");
    QTest::addColumn<int>("waits");
    QTest::addColumn<bool>("forced");
    QTest::newRow("never drains") << 0 << 0.2 << 20 << true;
    // Waits of a second leave the reply time to arrive within the fifth.
    QTest::newRow("drains on the fifth wait") << 5 << 2.0 << 5 << false;
}

void TestDeviceProxy::stopScansDrain()
{
    QFETCH(int, drainsOnWait);
    QFETCH(double, timeScale);
    QFETCH(int, waits);
    QFETCH(bool, forced);

    ScriptedRga v00(v00Id);
    QVERIFY(v00.login());
    // One query left unanswered is enough to keep the queue from draining. The count of 1 below
    // makes sure that it is really outstanding before the stop begins.
    v00.silent << "hv?";
    v00.proxy.setTimeScale(timeScale);
    v00.proxy.reqCemVoltage();
    QTRY_VERIFY(v00.lines.contains("hv?"));
    QCOMPARE(v00.proxy.pendingRgaCommandCount(), 1);

    const QString waiting = QStringLiteral("Waiting for cmds in queue to finish...");
    const QString tooLong = QStringLiteral("It takes too long waiting for cmds in queue");
    const int waitsBefore = messageCount(waiting);
    const int forcedBefore = messageCount(tooLong);
    QSignalSpy stopped(&v00.proxy, &DeviceProxy::scansStopped);
    v00.clearTranscript();
    v00.proxy.stopScans();
    QCOMPARE(v00.proxy.rgaMode(), 0);
    // The mode is 0 at once although the stop has just begun, so code that wants to know whether
    // the instrument is free has to ask isStopping() or wait for scansStopped.
    QVERIFY(v00.proxy.isStopping());
    if (drainsOnWait) {
        // The reply goes out as soon as the message of the chosen wait appears, so it arrives
        // within that wait. The next look at the queue then finds it empty and no further wait is
        // logged.
        QTRY_VERIFY_WITH_TIMEOUT(messageCount(waiting) - waitsBefore == drainsOnWait, 10000);
        v00.peer.send("0\n\r");
    }
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 20000);
    QCOMPARE(messageCount(waiting) - waitsBefore, waits);
    QCOMPARE(messageCount(tooLong) - forcedBefore, forced ? 1 : 0);
    // The line mr0 belongs to the forced way out. A queue that drained by itself must end without
    // it.
    QCOMPARE(v00.lines.contains("mr0"), forced);
    // Series V00 is initialised afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(v00.lines.contains("in0"), 5000);
}

void TestDeviceProxy::multiMassScanRates()
{
    ScriptedRga &z20 = *m_z20;
    // The same rate as the first mass wants, which is why no rate line is expected before the
    // first measurement.
    QVERIFY(z20.setInstrumentValue("SCAN:RATE", "5"));
    QList<MassScanParams> masses(3);
    masses[0].mass = 2;
    masses[0].scanRate = 5.0;
    masses[0].detector = 0;
    masses[1].mass = 18;
    masses[1].scanRate = 10.0;
    masses[2].mass = 28;
    masses[2].scanRate = 2.5;
    // The list is handed over by address, so it stays in scope until the scan has finished. The
    // detector check then confirms the 0 given to the first mass.
    z20.proxy.setCfgs(&masses);
    QCOMPARE(z20.proxy.detector(), 0);
    QSignalSpy finished(&z20.proxy, &DeviceManager::scanFinished);
    z20.clearTranscript();
    QVERIFY(z20.proxy.startScan(RgaDevice::PressureVsTime, {}, false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QByteArrayList scanLines;
    for (const QByteArray &line : z20.lines) {
        // The space after SCAN:RATE leaves out the query SCAN:RATE?, which would otherwise mix
        // with the settings. What remains shows each rate change directly before the mass it is
        // meant for.
        if (line.startsWith("SCAN:RATE ") || line.startsWith("SCAN:SINGLE?"))
            scanLines << line;
    }
    // The first mass already has the instrument's rate; each other sends its own.
    QCOMPARE(scanLines, (QByteArrayList {"SCAN:SINGLE? 2", "SCAN:RATE 10", "SCAN:SINGLE? 18",
                                         "SCAN:RATE 2.5", "SCAN:SINGLE? 28"}));
    // One reading for each configured mass, delivered in a single scan result.
    QCOMPARE(finished.first().at(0).value<ICVector *>()->size(), 3);
}

void TestDeviceProxy::totalPressureReadWithCemOff_data()
{
    QTest::addColumn<bool>("cemFollows");
    QTest::newRow("CEM goes off, then on for the step") << true;
    QTest::newRow("CEM stays on: no total pressure") << false;
}

void TestDeviceProxy::totalPressureReadWithCemOff()
{
    QFETCH(bool, cemFollows);
    ScriptedRga &z20 = *m_z20;
    DeviceProxy &proxy = z20.proxy;
    // The stored voltage is what the CEM has to come back to after the total pressure was read, so
    // it is set apart from the voltage present now.
    QVERIFY(z20.setInstrumentValue("CEM:STORED:VOLTage", "1400"));
    QVERIFY(z20.setInstrumentValue("CEM:VOLT", "1400"));
    QVERIFY(proxy.isCemOn());
    if (!cemFollows) {
        // Makes the instrument take the off command and still report 1400. The total pressure must
        // then be left out, while the mass itself is still measured.
        z20.script.onSet = [&z20](const QByteArray &key, const QByteArray &) {
            if (key == "CEM:VOLT")
                z20.script.values["CEM:VOLT"] = "1400";
        };
    }
    // Slices of 5 ms: the replies still come within a slice or two.
    proxy.setTimeScale(0.1);
    QList<MassScanParams> masses(1);
    masses[0].mass = 28;
    masses[0].detector = 1;
    proxy.setCfgs(&masses);
    QSignalSpy finished(&proxy, &DeviceManager::scanFinished);
    z20.clearTranscript();
    QVERIFY(proxy.startScan(RgaDevice::PressureVsTime,
                            QueryRequests::create(QMap<int, bool> {{1000, true}}), false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    proxy.setTimeScale(1.0);
    z20.script.onSet = nullptr;
    // indexOf() answers the first position or -1, so comparing positions checks order and presence
    // together. The line CEM:VOLT 0 is demanded in both rows, since the attempt is made whether or
    // not the CEM obeys.
    const qsizetype off = z20.lines.indexOf("CEM:VOLT 0");
    const qsizetype total = z20.lines.indexOf("PRESsure:TOTAL?");
    const qsizetype mass = z20.lines.indexOf("SCAN:SINGLE? 28");
    QVERIFY(off >= 0 && mass > off);
    if (cemFollows) {
        const qsizetype on = z20.lines.indexOf("CEM:VOLT 1400");
        // The full order is CEM off, total pressure, CEM back on and then the mass, which needs
        // the CEM for its detector.
        QVERIFY2(total > off && on > total && mass > on, z20.lines.join(" | ").constData());
    } else {
        QCOMPARE(total, qsizetype(-1));
    }
    // Leaves the shared instrument with its CEM off. The hook was removed further up, otherwise it
    // would write 1400 back over this 0.
    proxy.setCemVoltage(0);
    QVERIFY(z20.settle());
}

void TestDeviceProxy::hardwareTrigger_data()
{
    QTest::addColumn<int>("activity");
    QTest::addColumn<bool>("fires");
    QTest::newRow("pressure versus time, fired") << int(RgaDevice::PressureVsTime) << true;
    QTest::newRow("script, fired") << int(RgaDevice::HardwareControl) << true;
    QTest::newRow("leak test, not fired in time") << int(RgaDevice::LeakTest) << false;
}

void TestDeviceProxy::hardwareTrigger()
{
    QFETCH(int, activity);
    QFETCH(bool, fires);

    ScriptedRga &z20 = *m_z20;
    DeviceProxy &proxy = z20.proxy;
    QVERIFY(z20.setInstrumentValue("TRIGger:SOFTware:FIRED", "0"));
    // Stands in for the trigger logic of the instrument: enabling moves its state to 1 and arming
    // to 2. Whether it has fired is kept apart and changed by the test alone.
    z20.script.onSet = [&z20](const QByteArray &key, const QByteArray &) {
        if (key == "TRIGger:SOFTware:ENable")
            z20.script.values["TRIGger:SOFTware:STATE"] = "1";
        else if (key == "TRIGger:SOFTware:ARM")
            z20.script.values["TRIGger:SOFTware:STATE"] = "2";
    };
    QList<MassScanParams> masses(1);
    masses[0].mass = 40;
    masses[0].detector = 0;
    proxy.setCfgs(&masses);
    QSignalSpy fired(&proxy, &DeviceManager::hwTriggerFired);
    QSignalSpy errors(&proxy, &DeviceManager::error);
    QSignalSpy scans(&proxy, &DeviceManager::scanFinished);
    QSignalSpy script(&proxy, &DeviceProxy::hwControlFinished);
    z20.clearTranscript();
    // The last argument is the time allowed for the trigger in milliseconds. The row that never
    // fires gets 1000, so its time-out comes soon, and the others get 10000, so it cannot come
    // before the test fires.
    if (activity == RgaDevice::HardwareControl)
        QVERIFY(proxy.startHardwareControl({"IONIZER:FOCUS:VOLT 88"}, true, 1, 10000));
    else
        QVERIFY(proxy.startScan(activity, {}, true, 1, fires ? 10000 : 1000));
    // Checked without a wait: by the time the start call returns, the arming line has already
    // reached the instrument.
    QVERIFY(z20.lines.contains("TRIGger:SOFTware:ARM"));
    // Armed: nothing is measured until the trigger fires.
    QTest::qWait(600);
    // At least two questions in 600 ms, so the proxy polls for the trigger and does not ask just
    // once. The two lines after this name the first thing each activity would send if it had
    // started too early.
    QVERIFY(z20.lines.count("TRIGger:SOFTware:FIRED?") >= 2);
    QVERIFY(!z20.lines.contains("SCAN:SINGLE? 40"));
    QVERIFY(!z20.lines.contains("IONIZER:FOCUS:VOLT 88"));
    if (fires) {
        // Changes the value in the instrument's script and sends nothing, so the proxy can learn
        // of it only through its next poll.
        z20.script.values["TRIGger:SOFTware:FIRED"] = "1";
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 8000);
        if (activity == RgaDevice::HardwareControl)
            QTRY_COMPARE_WITH_TIMEOUT(script.size(), 1, 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(scans.size(), 1, 5000);
        QVERIFY(errors.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        QCOMPARE(errors.first().first().toInt(), int(ScanError::HwTriggerTimeout));
        // After the time-out the proxy still counts as busy with the activity. It takes
        // stopScans() below to make it idle again.
        QCOMPARE(proxy.rgaMode(), activity);
        QCOMPARE(fired.size(), 0);
    }
    z20.script.onSet = nullptr;
    proxy.stopScans();
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isStopping(), 15000);
    // The next row starts from a trigger that has not fired, also as far as the value cached in
    // the proxy is concerned.
    QVERIFY(z20.setInstrumentValue("TRIGger:SOFTware:FIRED", "0"));
}

void TestDeviceProxy::hyvAndQrnForwarding()
{
    OpenProxy proxy;
    proxy.installHyv(10);
    // The driver is found as a QObject child of the proxy, which shows that the proxy is its
    // parent and so deletes it.
    HyvDevice *hyv = proxy.findChild<HyvDevice *>();
    QVERIFY(hyv);
    // Without the port the analyzer's driver keeps what it is given queued.
    hyv->setHoldsPort(false);
    // Taken after the port was given up, because from then on commands pile up and the count shows
    // whether a call has produced one.
    const int before = hyv->pendingCommandCount();
    // Of the three states tried, 1 and 3 must not queue a command and 2 must. The first two come
    // first, so a command from either would be seen before the valid one adds its own.
    proxy.setHeaterState(1);
    proxy.setHeaterState(3);
    QCOMPARE(hyv->pendingCommandCount(), before);
    proxy.setHeaterState(2);
    QVERIFY(hyv->pendingCommandCount() > before);
    QCOMPARE(proxy.hyvModelType(), 10);

    // Without a QRN adapter logged in nothing reaches it.
    OpenProxy empty;
    empty.setQrnPassword(QStringLiteral("x"));
    empty.reqQrnId();
    QCOMPARE(empty.qrnUsername(), QString());
    // The same -1 that defaultsWithoutRga expects: without an HYV the mode is reported as unknown.
    QCOMPARE(empty.hyvSystemMode(), -1);
}

// Runs the tests under a QCoreApplication, without a GUI but with the event loop that the sockets,
// timers and QTRY macros depend on. The moc file has to be included here because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceProxy)
#include "tst_deviceproxy.moc"
