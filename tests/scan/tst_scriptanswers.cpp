#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/SimulatedInstrument.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

// Every valid script line runs through, whatever key its driver reads the
// last reply under: the indexed key of a register or channel setting and
// query, the status query that answers a setting that cannot be read back,
// a line that brings no reply at all, a line typed in another case or
// abbreviated. Each runs as a one-line script through the real driver
// against the simulator of its series, and the step ends without a report.
// An unanswered line's report names it with its secret masked.
class TestScriptAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void v00Lines_data();
    void v00Lines();
    void z20Lines_data();
    void z20Lines();
    void z20LinesInOneScript();
    void z20ClosedIonSourceLines_data();
    void z20ClosedIonSourceLines();
    void hyvLines_data();
    void hyvLines();
    void linesWaitForTheirOwnReplies_data();
    void linesWaitForTheirOwnReplies();
    void unansweredPasswordLineMasked_data();
    void unansweredPasswordLineMasked();
    void silenceToldOnce_data();
    void silenceToldOnce();

private:
    void addLines(const QStringList &lines);
    void runsThrough(Series series);
    SimulatedInstrument *instrument(Series series);

    // One simulator at a time, kept for the rows of its series.
    std::unique_ptr<SimulatedInstrument> m_instrument;
    QtMessageHandler m_previous = nullptr;
};

void TestScriptAnswers::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestScriptAnswers::cleanupTestCase()
{
    m_instrument.reset();
    qInstallMessageHandler(m_previous);
    ArgvParser::destroyInstance();
}

void TestScriptAnswers::init()
{
    // A row that failed half-way leaves no script behind for the next one.
    if (m_instrument && m_instrument->proxy.rgaMode() != 0) {
        m_instrument->proxy.stopScans();
        QTRY_VERIFY_WITH_TIMEOUT(!m_instrument->proxy.isStopping(), 15000);
    }
}

SimulatedInstrument *TestScriptAnswers::instrument(Series series)
{
    if (!m_instrument || m_instrument->series != series) {
        m_instrument.reset();
        m_instrument = std::make_unique<SimulatedInstrument>(series);
    }
    return m_instrument->ready ? m_instrument.get() : nullptr;
}

void TestScriptAnswers::addLines(const QStringList &lines)
{
    QTest::addColumn<QString>("line");
    for (const QString &line : lines)
        QTest::newRow(qPrintable(line)) << line;
}

void TestScriptAnswers::runsThrough(Series series)
{
    QFETCH(QString, line);
    SimulatedInstrument *connected = instrument(series);
    QVERIFY2(connected, qPrintable(seriesName(series) + QStringLiteral(" did not connect")));
    DeviceProxy &proxy = connected->proxy;
    QVERIFY(proxy.verifyControlScript(line));
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    QSignalSpy stalled(&proxy, &DeviceProxy::scriptStalled);
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QVERIFY(proxy.startHardwareControl({line}, false, 0, 0));
    // Well within the link's time-out of 25 s, after which an unanswered
    // line is reported.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QCOMPARE(stalled.size(), 0);
    QCOMPARE(proxy.rgaMode(), 0);
    QVERIFY(!sent.isEmpty());
    // Every reply the line brought was read: the RGA's driver awaits none
    // that would hold the next line back.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.pendingRgaCommandCount(), 0, 10000);
}

void TestScriptAnswers::v00Lines_data()
{
    addLines({
        // A stopped single-mass reading is answered by nothing.
        QStringLiteral("mr0"),
        QStringLiteral("MR0"),
        // Answered under the mnemonic: runs as before.
        QStringLiteral("mr28"),
        QStringLiteral("ee65"),
        QStringLiteral("EE?"),
    });
}

void TestScriptAnswers::v00Lines()
{
    runsThrough(Series::V00);
}

namespace {

QStringList z20ScriptLines()
{
    return {
        // Register settings and queries: answered under the register's key.
        QStringLiteral("STATus:EVent:ENable 1,255"),
        QStringLiteral("stat:ev:en 2,7"),
        QStringLiteral("STATus:EVent:ENable? 1"),
        QStringLiteral("status:event:enable? 3"),
        QStringLiteral("STATus:EVent? 3"),
        QStringLiteral("STATus:CONDition? 2"),
        // The other index-and-value commands the simulator answers.
        QStringLiteral("CAL:VALue 1,2.5"),
        QStringLiteral("CAL:VALue? 1"),
        QStringLiteral("VOUTput:SELection:MIN 1,0.5"),
        QStringLiteral("VOUTput:SELection:MAX 1,5"),
        QStringLiteral("VOUTput:SELection:LOG 1,1"),
        QStringLiteral("VOUTput:SELection:MIN? 1"),
        QStringLiteral("IOUTput:SELection:MIN 2,0.5"),
        QStringLiteral("IOUTput:SELection:MAX 2,5"),
        QStringLiteral("IOUTput:SELection:LOG 2,0"),
        QStringLiteral("IOUTput:SELection:LOG? 2"),
        QStringLiteral("STATus:EVent:TEXT? 1"),
        QStringLiteral("ELECtrometer:TEMPerature? 1"),
        QStringLiteral("SCAN:SINGLE? 28"),
        // A stopped single-mass reading in the short form is answered by nothing.
        QStringLiteral("mr0"),
        // Answered under the mnemonic: runs as before.
        QStringLiteral("IONIZER:ION:VOLT 12"),
        QStringLiteral("ee65"),
    };
}

} // namespace

void TestScriptAnswers::z20Lines_data()
{
    addLines(z20ScriptLines());
}

void TestScriptAnswers::z20Lines()
{
    runsThrough(Series::Z20);
}

// The lines as one script: each goes once the one before is answered, in
// order, and the step ends after the last.
void TestScriptAnswers::z20LinesInOneScript()
{
    SimulatedInstrument *connected = instrument(Series::Z20);
    QVERIFY(connected);
    DeviceProxy &proxy = connected->proxy;
    const QStringList script = z20ScriptLines();
    QVERIFY(proxy.verifyControlScript(script.join(QLatin1Char('\n'))));
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    QSignalSpy stalled(&proxy, &DeviceProxy::scriptStalled);
    // The lines left when a line's traffic goes out: one fewer each time.
    QList<qsizetype> left;
    QObject::connect(&proxy, &DeviceManager::sent, &proxy, [&proxy, &left] {
        if (proxy.waitingReplyCmd().isEmpty())
            return;
        const qsizetype count = proxy.pendingScriptLines().size();
        if (left.isEmpty() || left.last() != count)
            left << count;
    });
    QVERIFY(proxy.startHardwareControl(script, false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(stalled.size(), 0);
    QList<qsizetype> expected;
    for (qsizetype count = script.size() - 1; count >= 0; --count)
        expected << count;
    QCOMPARE(left, expected);
}

void TestScriptAnswers::z20ClosedIonSourceLines_data()
{
    addLines({
        // A parameter slot is answered under the slot's key.
        QStringLiteral("CIS:PARAMeter 4,120"),
        QStringLiteral("CIS:PARAMeter? 4"),
        QStringLiteral("cis:param? 6"),
        QStringLiteral("CIS:PARAMeter:4 1,150"),
        // A parameter value written in the short form is answered by nothing.
        QStringLiteral("xv 5"),
    });
}

void TestScriptAnswers::z20ClosedIonSourceLines()
{
    runsThrough(Series::Z20Cis);
}

void TestScriptAnswers::hyvLines_data()
{
    addLines({
        // Channel settings and queries: answered under the channel's key.
        QStringLiteral("ZPTH 2,80"),
        QStringLiteral("zpth 3, 75"),
        QStringLiteral("ZPTB 1,105"),
        QStringLiteral("ZPTH? 2"),
        QStringLiteral("ZPTB? 0"),
        QStringLiteral("ZQAD? 0"),
        QStringLiteral("ZQAD? 3"),
        // Answered under the mnemonic: runs as before.
        QStringLiteral("ZEDS? 9"),
        QStringLiteral("ZPTO 60"),
        QStringLiteral("zcvl 2"),
    });
}

void TestScriptAnswers::hyvLines()
{
    runsThrough(Series::Hyv);
}

namespace {

// A line of an ordered script: what its driver writes first for it, the
// query whose reply is the line's last (the line itself, or the read-back
// of a setting) and the key of that reply. poll: a query of the same key
// the analyzer's driver is handed as its own poll the moment the line goes
// out, answered while the line's read-back is still to come.
struct OrderedLine
{
    QString line;
    QByteArray written;
    QByteArray lastQuery;
    QByteArray lastKey;
    QByteArray poll = {};
};

} // namespace

Q_DECLARE_METATYPE(QList<OrderedLine>)

void TestScriptAnswers::linesWaitForTheirOwnReplies_data()
{
    QTest::addColumn<Series>("series");
    QTest::addColumn<QList<OrderedLine>>("script");
    QTest::newRow("V00") << Series::V00
                         << QList<OrderedLine> {
                                {"ee68", "ee68", "ee?", "ee"},
                                {"EE?", "ee?", "ee?", "ee"},
                                {"ie1", "ie1", "ie?", "ie"},
                                {"vf85", "vf85", "vf?", "vf"},
                            };
    QTest::newRow("Z20") << Series::Z20
                         << QList<OrderedLine> {
                                {"IONIZER:ION:VOLT 12", "IONIZER:ION:VOLT 12", "IONIZER:ION:VOLT?",
                                 "IONIZER:ION:VOLT"},
                                {"stat:ev:en 2,7", "STATus:EVent:ENable 2,7",
                                 "STATus:EVent:ENable? 2", "STATus:EVent:ENable:2"},
                                {"SCAN:RATE?", "SCAN:RATE?", "SCAN:RATE?", "SCAN:RATE"},
                                {"ee65", "ee65", "IONIZER:ELECTRON:VOLT?", "IONIZER:ELECTRON:VOLT"},
                            };
    QTest::newRow("Z20 closed ion source")
        << Series::Z20Cis
        << QList<OrderedLine> {
               {"CIS:PARAMeter 4,120", "CIS:PARAMeter 4,120", "CIS:PARAMeter? 4",
                "CIS:PARAMeter:4"},
               {"cis:param? 6", "CIS:PARAMeter? 6", "CIS:PARAMeter? 6", "CIS:PARAMeter:6"},
               {"IONIZER:ION:VOLT 6", "IONIZER:ION:VOLT 6", "IONIZER:ION:VOLT?",
                "IONIZER:ION:VOLT"},
           };
    // The inlet valve is a slow component: its read-back goes 1 s after
    // the setting, and the driver's own poll of it answers first.
    QTest::newRow("HYV") << Series::Hyv
                         << QList<OrderedLine> {
                                {"ZPTH 2,80", "ZPTH 2,80", "ZPTH? 2", "ZPTH:2"},
                                {"zcvl 2", "ZCVL 2", "ZCVL?", "ZCVL", "ZCVL?"},
                                {"ZPTB? 1", "ZPTB? 1", "ZPTB? 1", "ZPTB:1"},
                                {"ZCVL 1", "ZCVL 1", "ZCVL?", "ZCVL"},
                            };
}

// Several lines as one script: each line's next goes out only once the
// line's own last reply was read (its read-back after its setting, or the
// reply to it), however quickly other replies under the same key come. The
// order is read from the link's traffic, as the drivers write and read it.
void TestScriptAnswers::linesWaitForTheirOwnReplies()
{
    QFETCH(Series, series);
    QFETCH(QList<OrderedLine>, script);
    SimulatedInstrument *connected = instrument(series);
    QVERIFY2(connected, qPrintable(seriesName(series) + QStringLiteral(" did not connect")));
    QuickProxy &proxy = connected->proxy;
    QStringList lines;
    for (const OrderedLine &line : std::as_const(script))
        lines << line.line;
    QVERIFY(proxy.verifyControlScript(lines.join(QLatin1Char('\n'))));

    // The traffic in order: "> " and what was written, "< " and the key of
    // what was read, each with the count of lines the script still holds.
    QList<QByteArray> traffic;
    QList<qsizetype> held;
    QObject context;
    connect(&proxy, &DeviceManager::sent, &context, [&](const QByteArray &text) {
        traffic << "> " + text;
        held << proxy.pendingScriptLines().size();
        for (const OrderedLine &line : std::as_const(script)) {
            if (!line.poll.isEmpty() && text == line.written)
                proxy.hyv()->queueCommand(line.poll);
        }
    });
    connect(&proxy, &DeviceManager::received, &context, [&](const QByteArray &key) {
        traffic << "< " + key;
        held << proxy.pendingScriptLines().size();
    });
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    QSignalSpy stalled(&proxy, &DeviceProxy::scriptStalled);
    QVERIFY(proxy.startHardwareControl(lines, false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(stalled.size(), 0);

    QString shown;
    for (qsizetype i = 0; i < traffic.size(); ++i)
        shown += QStringLiteral("%1 [%2 held]\n")
                     .arg(QString::fromLatin1(traffic.at(i)))
                     .arg(held.at(i));
    qsizetype from = 0;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const OrderedLine &line = script.at(i);
        // Written once the line before was answered.
        const qsizetype written = traffic.indexOf("> " + line.written, from);
        QVERIFY2(written >= 0,
                 qPrintable(line.line
                            + QStringLiteral(" not written after the line "
                                             "before was answered:\n")
                            + shown));
        // The line's own last query, from its write on (a query line is its
        // own), after the poll when there is one; then its reply.
        qsizetype asked = written - 1;
        for (int queries = line.poll.isEmpty() ? 1 : 2; queries > 0; --queries) {
            asked = traffic.indexOf("> " + line.lastQuery, asked + 1);
            QVERIFY2(asked >= 0,
                     qPrintable(line.line + QStringLiteral(": no ") + line.lastQuery
                                + QStringLiteral(":\n") + shown));
        }
        const qsizetype answered = traffic.indexOf("< " + line.lastKey, asked + 1);
        QVERIFY2(answered > asked,
                 qPrintable(line.line + QStringLiteral(": no reply read:\n") + shown));
        // Until then the script held every line after this one.
        QVERIFY2(held.at(answered) == script.size() - 1 - i,
                 qPrintable(line.line + QStringLiteral(": the script went on before its reply:\n")
                            + shown));
        from = answered + 1;
    }
}

void TestScriptAnswers::unansweredPasswordLineMasked_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Z20") << false << "ETHernet:PASSWORD Wz9-secret"
                         << "ETHernet:PASSWORD **********";
    QTest::newRow("HYV") << true << "ZPPW Wz9-secret"
                         << "ZPPW **********";
}

// An unanswered line is reported after the link's time-out with the line,
// but a password it sets is in neither the report, which the run's box
// shows, nor any log line.
void TestScriptAnswers::unansweredPasswordLineMasked()
{
    QFETCH(bool, hyv);
    QFETCH(QString, line);
    QFETCH(QString, shown);
    const QString secret = QStringLiteral("Wz9-secret");

    // Refused before a run for want of its instrument: named masked too.
    {
        MessageCapture capture;
        DeviceProxy unconnected;
        QStringList refusals;
        QVERIFY(!unconnected.verifyControlScript(line, &refusals));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().endsWith(QLatin1Char(' ') + shown), qPrintable(refusals.first()));
        for (const auto &message : MessageCapture::messages())
            QVERIFY2(!message.second.contains(secret), qPrintable(message.second));
    }

    // The RGA's read-back of the setting never comes; the analyzer, wired
    // to nothing, never answers.
    std::unique_ptr<ScriptedRga> rga;
    OpenProxy wireless;
    OpenProxy *facade = &wireless;
    if (hyv) {
        wireless.installZ20(z20Id);
        wireless.installHyv(10);
    } else {
        rga = std::make_unique<ScriptedRga>(z20Id);
        QVERIFY(rga->login());
        rga->script.silent << "ETHernet:PASSWORD";
        facade = &rga->proxy;
    }
    OpenProxy &proxy = *facade;
    proxy.setCommTimeout(1500);
    QSignalSpy stalled(&proxy, &DeviceProxy::scriptStalled);
    QSignalSpy errors(&proxy, &DeviceManager::error);
    MessageCapture capture;
    QVERIFY(proxy.verifyControlScript(line));
    QVERIFY(proxy.startHardwareControl({line}, false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(stalled.size(), 1, 20000);
    if (!hyv) {
        // The link's time-out of the line and the driver's retry log it too.
        QTRY_VERIFY_WITH_TIMEOUT(
            MessageCapture::contains(QtWarningMsg, QStringLiteral("Communication timeout on")),
            10000);
    }
    QCOMPARE(stalled.first().at(0).toString(), shown);
    QCOMPARE(stalled.first().at(1).toString(),
             QStringLiteral("No reply to it came within the link's time-out of %1 s.")
                 .arg(QLocale().toString(1.5)));
    bool reported = false;
    for (const QList<QVariant> &error : std::as_const(errors)) {
        QVERIFY(!error.at(1).toString().contains(secret));
        reported = reported || error.at(0).toInt() == ScanError::ScriptStalled;
    }
    QVERIFY(reported);
    QVERIFY(MessageCapture::contains(
        QtCriticalMsg, QStringLiteral("Script stopped on an unanswered command ") + shown));
    if (!hyv)
        QVERIFY(MessageCapture::contains(QtDebugMsg, QStringLiteral("Execute cmd: ") + shown));
    for (const auto &message : MessageCapture::messages())
        QVERIFY2(!message.second.contains(secret), qPrintable(message.second));
    proxy.stopScans();
}

void TestScriptAnswers::silenceToldOnce_data()
{
    QTest::addColumn<Series>("series");
    QTest::addColumn<QString>("line");
    // A query the user types later, when the link goes quiet again.
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("Z20") << Series::Z20 << "IONIZER:ION:VOLT 12" << QByteArray("SCAN:RATE?");
    QTest::newRow("HYV") << Series::Hyv << "ZPTH 2,80" << QByteArray("ZPTH? 2");
}

// The instrument stops answering while a script line waits: the script
// tells the line and why, and the run is stopped, as errors stop it. The
// link's own time-out of the same silence a moment later is logged without
// a report of its own. A later query the link leaves unanswered while it
// stays silent is a separate silence, reported as the link's time-out; so
// is one after the link answered again.
void TestScriptAnswers::silenceToldOnce()
{
    QFETCH(Series, series);
    QFETCH(QString, line);
    QFETCH(QByteArray, query);
    SimulatedInstrument *connected = instrument(series);
    QVERIFY2(connected, qPrintable(seriesName(series) + QStringLiteral(" did not connect")));
    QuickProxy &proxy = connected->proxy;
    proxy.setCommTimeout(1500);
    const auto restore = qScopeGuard([&proxy] {
        proxy.setSilent(false);
        proxy.setCommTimeout(25000);
    });
    const auto timeOuts = [](const QSignalSpy &errors) {
        return std::count_if(errors.cbegin(), errors.cend(), [](const QList<QVariant> &error) {
            const int code = error.at(0).toInt();
            return code == LinkError::BusyTimeout || code == LinkError::IdleTimeout;
        });
    };
    const QString linkTimeOut = series == Series::Hyv ? QStringLiteral("HYV query timeout")
                                                      : QStringLiteral("RGA comm timeout");
    MessageCapture capture;
    QSignalSpy errors(&proxy, &DeviceManager::error);
    QSignalSpy stalled(&proxy, &DeviceProxy::scriptStalled);
    qsizetype silentAt = -1;
    QObject context;
    connect(&proxy, &DeviceProxy::scriptStalled, &context, [&proxy] { proxy.stopScans(); });
    // Silent from the line on: nothing answers it.
    connect(&proxy, &DeviceManager::sent, &context,
            [&proxy, &line, &silentAt](const QByteArray &text) {
                if (text != line.toLatin1())
                    return;
                silentAt = MessageCapture::messages().size();
                proxy.setSilent(true);
            });
    QVERIFY(proxy.startHardwareControl({line}, false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(stalled.size(), 1, 20000);
    QCOMPARE(stalled.first().at(0).toString(), line);
    // The link's time-out of the line, before or after the script's own
    // bound ended: logged, not reported.
    const auto timedOutSince = [&linkTimeOut](qsizetype from) {
        const auto messages = MessageCapture::messages();
        for (qsizetype i = from; i < messages.size(); ++i) {
            if (messages.at(i).first == QtWarningMsg && messages.at(i).second.contains(linkTimeOut))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(timedOutSince(silentAt), 10000);
    QCOMPARE(timeOuts(errors), 0);
    QVERIFY(MessageCapture::contains(QtInfoMsg, QStringLiteral("told with the script line")));
    QCOMPARE(stalled.size(), 1);
    context.disconnect(&proxy);
    proxy.disconnect(&context);

    // Still silent, the link leaves a query of a driver's own unanswered: a
    // separate silence, reported.
    const qsizetype before = MessageCapture::messages().size();
    if (series == Series::Hyv)
        proxy.reqHyvSystemMode();
    else
        proxy.reqRgaStatus();
    QTRY_VERIFY_WITH_TIMEOUT(timedOutSince(before), 10000);
    QTRY_VERIFY(timeOuts(errors) >= 1);
    QCOMPARE(stalled.size(), 1);

    // The link answers again, then falls silent on a query of the user's.
    proxy.setSilent(false);
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isStopping() && proxy.rgaMode() == 0, 15000);
    QVERIFY(connected->settled());
    proxy.setSilent(true);
    const qsizetype reported = timeOuts(errors);
    proxy.sendTerminalCommand(query);
    QTRY_VERIFY_WITH_TIMEOUT(timeOuts(errors) > reported, 10000);
    proxy.setSilent(false);
    QVERIFY(connected->settled());
}

QTEST_GUILESS_MAIN(TestScriptAnswers)
#include "tst_scriptanswers.moc"
