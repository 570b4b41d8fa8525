/*
 * Tests the degas dialog's count-down, its status polls and the ways it ends: time used up, Stop,
 * a failure event, a lost link, or the instrument reporting the end. On the scripted instrument
 * the time scale is so large that the count moves only when a test calls updateTime, which makes
 * each second and the lines it sends exact. There, init shares one login between tests and
 * replaces it after a disconnect. The two simulator tests use real timers and a proxy of their
 * own, and judge the traffic from the proxy's sent signal.
 */
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/ThreadedServer.h"
#include "foundation/ArgvParser.h"
#include "servicetools/DegasDialog.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include "ServiceShots.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Far beyond any test: the count-down moves only when the test ticks it.
constexpr double handTicked = 1e6;

QPushButton *controlButton(DegasDialog &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("controlButton"));
}

QString remainingLabel(DegasDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("timeremainingLabel"))->text();
}

// Turns the recorded signals into plain lines, trimmed so that line endings do not matter. The
// list is a copy: a test that waits for a line must call this again each time.
QByteArrayList setLines(const QSignalSpy &sent)
{
    QByteArrayList lines;
    for (const QList<QVariant> &line : sent)
        lines << line.at(0).toByteArray().trimmed();
    return lines;
}

// Whether the lines hold the expected ones in this order, others between.
bool inOrder(const QByteArrayList &lines, const QByteArrayList &expected)
{
    // The search goes on just behind the last match, so a line expected twice needs two separate
    // lines. For A, B, A the expected A, A matches at 0 and 2; for A, B it fails.
    qsizetype at = 0;
    for (const QByteArray &line : expected) {
        at = lines.indexOf(line, at);
        if (at < 0) {
            qCritical() << "missing" << line << "in order in" << lines;
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace

// The degas dialog against a scripted series Z20 instrument and the two
// simulators: the count-down, its polls, and every way it ends.
class TestDegasDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void twentyMinutesStopped();
    void countDownAndPolls();
    void statusEvents_data();
    void statusEvents();
    void closingWhileRunning_data();
    void closingWhileRunning();
    void disconnectClosesWithoutStop();
    void endsOnEcholab();
    void endsOnEcholite();

private:
    // Starts a degas of the given minutes on a shown dialog.
    void start(DegasDialog &dialog, int minutes);
    // Kept between tests to save logins. Only a lost connection makes init build another one.
    std::unique_ptr<ScriptedRga> m_z20;
};

void TestDegasDialog::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}

void TestDegasDialog::init()
{
    // One instrument for the tests that leave it connected.
    if (!m_z20 || !m_z20->proxy.isRgaConnected()) {
        // Destroys the disconnected instrument first, so that the old and the new one never exist
        // together.
        m_z20.reset();
        m_z20 = std::make_unique<ScriptedRga>(z20Id);
        QVERIFY(m_z20->login());
    }
    // Lines from the login or from the previous test's dialog must have arrived before the
    // transcript is emptied, as several tests compare it as a whole.
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
}

// Needs a dialog that is not running, because the same button would otherwise stop the degas. A
// failed check returns from this helper only; the calling test carries on, already marked as
// failed.
void TestDegasDialog::start(DegasDialog &dialog, int minutes)
{
    dialog.findChild<QSpinBox *>(QStringLiteral("degasTimeSpinBox"))->setValue(minutes);
    QTest::mouseClick(controlButton(dialog), Qt::LeftButton);
    QCOMPARE(controlButton(dialog)->text(), QStringLiteral("Stop"));
}

void TestDegasDialog::twentyMinutesStopped()
{
    DegasDialog dialog(&m_z20->proxy);
    dialog.setTimeScale(handTicked);
    dialog.show();
    auto *spinBox = dialog.findChild<QSpinBox *>(QStringLiteral("degasTimeSpinBox"));
    QCOMPARE(spinBox->minimum(), 1);
    QCOMPARE(spinBox->maximum(), 20);
    QCOMPARE(spinBox->value(), 3);
    // Showing the dialog sends this one query and nothing else. The whole transcript is compared,
    // so an extra line would fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(m_z20->lines, QByteArrayList {"DEGAS:RUNNING?"}, 10000);

    start(dialog, 20);
    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(remainingLabel(dialog), QStringLiteral("Time remaining (mm:ss) 20:00"));
    QCOMPARE(bar->minimum(), 0);
    // The bar counts seconds, not minutes: 20 x 60 = 1200.
    QCOMPARE(bar->maximum(), 1200);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!spinBox->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("DEGAS:START"), 10000);
    QVERIFY(m_z20->settle());
    // The driver reads its sets back between them.
    QVERIFY(inOrder(m_z20->lines, {"DEGAS:RUNNING?", "DEGAS:TIME 20", "DEGAS:START"}));
    // One call is one second, so 20:00 becomes 19:59.
    dialog.updateTime();
    QCOMPARE(remainingLabel(dialog), QStringLiteral("Time remaining (mm:ss) 19:59"));
    keepShot(&dialog, QStringLiteral("degas-running"));

    m_z20->clearTranscript();
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(controlButton(dialog), Qt::LeftButton);
    // The dialog closes within the click and does not wait for the instrument. The stop and the
    // two queries after it arrive later, so the last of them is what the test waits for.
    QCOMPARE(finished.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("CEM:VOLT?"), 10000);
    QVERIFY(inOrder(m_z20->lines, {"DEGAS:STOP", "DEGAS:RUNNING?", "CEM:VOLT?"}));
}

// Walks through a full minute: 59 ticks in the loop and a last one that ends the degas. On even
// seconds the dialog polls the instrument, on odd ones it sends nothing.
void TestDegasDialog::countDownAndPolls()
{
    DegasDialog dialog(&m_z20->proxy);
    dialog.setTimeScale(handTicked);
    dialog.show();
    start(dialog, 1);
    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("DEGAS:START"), 10000);
    // The lines of the start must be in before the first tick, or they would be counted as traffic
    // of second 59.
    QVERIFY(m_z20->settle());

    // Each tick waits for its polls, so that none is dropped as still pending.
    for (int remaining = 59; remaining > 0; --remaining) {
        m_z20->clearTranscript();
        dialog.updateTime();
        // The bar shows the time used: with 59 s left it stands at 1, with 1 s left at 59.
        QCOMPARE(bar->value(), 60 - remaining);
        // Polls fall at 58, 56 and so on down to 2 s left. The transcript must be exactly this
        // pair, so a repeated or a missing poll is noticed.
        if (remaining % 2 == 0) {
            const QByteArrayList pair {"DEGAS:RUNNING?", "STATus:GLOBal?"};
            QVERIFY(QTest::qWaitFor(
                [this, &pair] {
                    return m_z20->lines == pair && m_z20->proxy.pendingRgaCommandCount() == 0;
                },
                10000));
        } else {
            QVERIFY2(m_z20->lines.isEmpty(), m_z20->lines.join(' ').constData());
        }
        if (remaining == 59)
            QCOMPARE(remainingLabel(dialog), QStringLiteral("Time remaining (mm:ss) 00:59"));
    }
    m_z20->clearTranscript();
    QSignalSpy finished(&dialog, &QDialog::finished);
    // The tick to 0 is an even one and polls as well. The expected order below therefore has the
    // poll pair first, then the stop and its own queries.
    dialog.updateTime();
    QCOMPARE(remainingLabel(dialog), QStringLiteral("Time remaining (mm:ss) 00:00"));
    QCOMPARE(bar->value(), 60);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("CEM:VOLT?"), 10000);
    QVERIFY(m_z20->settle());
    QVERIFY(
        inOrder(m_z20->lines,
                {"DEGAS:RUNNING?", "STATus:GLOBal?", "DEGAS:STOP", "DEGAS:RUNNING?", "CEM:VOLT?"}));
}

void TestDegasDialog::statusEvents_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    // Upper 16 bits the global status bit, lower the register's bits.
    QTest::newRow("filament degas failure") << 8 << QStringLiteral("131584") << true;
    QTest::newRow("filament, other bit") << 8 << QStringLiteral("131073") << false;
    QTest::newRow("degas failure bit of another register") << 8 << QStringLiteral("66048") << false;
    QTest::newRow("another code") << 7 << QStringLiteral("131584") << false;
}

void TestDegasDialog::statusEvents()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    DegasDialog dialog(&m_z20->proxy);
    dialog.setTimeScale(handTicked);
    dialog.show();
    start(dialog, 2);
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
    // Emitted on the proxy itself, so the dialog has reacted by the time the next line runs.
    Q_EMIT m_z20->proxy.error(code, text);
    QCOMPARE(dialog.isVisible(), !closes);
    QVERIFY(m_z20->settle());
    // After a failure the dialog only asks for the state again and sends no stop. An event that
    // does not concern it must cause no traffic at all.
    QCOMPARE(m_z20->lines, closes ? QByteArrayList {"DEGAS:RUNNING?"} : QByteArrayList {});
    // A count-down that goes on still ticks.
    if (!closes) {
        dialog.updateTime();
        QCOMPARE(remainingLabel(dialog), QStringLiteral("Time remaining (mm:ss) 01:59"));
    }
}

void TestDegasDialog::closingWhileRunning_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("escape while running") << true << true << true;
    QTest::newRow("close box while running") << true << false << true;
    QTest::newRow("escape before a start") << false << true << false;
    QTest::newRow("close box before a start") << false << false << false;
}

void TestDegasDialog::closingWhileRunning()
{
    QFETCH(bool, running);
    QFETCH(bool, escape);
    QFETCH(bool, staysOpen);
    DegasDialog dialog(&m_z20->proxy);
    dialog.setTimeScale(handTicked);
    dialog.show();
    // The key press and the close request are meant for a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (running)
        start(dialog, 1);
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
    // Escape and the close box reach a dialog by different routes, a key event and a close event,
    // so each is tried in both states.
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QCOMPARE(dialog.isVisible(), staysOpen);
    QVERIFY(m_z20->settle());
    // Empty in all four cases: a refused close must not stop the degas, and closing before a start
    // has nothing to stop.
    QVERIFY2(m_z20->lines.isEmpty(), m_z20->lines.join(' ').constData());
}

// With the link gone a stop could not be delivered, so the dialog must close as rejected without
// trying to send one.
void TestDegasDialog::disconnectClosesWithoutStop()
{
    DegasDialog dialog(&m_z20->proxy);
    dialog.setTimeScale(handTicked);
    dialog.show();
    start(dialog, 5);
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
    QSignalSpy finished(&dialog, &QDialog::finished);
    m_z20->proxy.disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(!m_z20->lines.contains("DEGAS:STOP"));
}

void TestDegasDialog::endsOnEcholab()
{
    ThreadedServer simulator([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    DeviceProxy proxy;
    QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && proxy.pendingRgaCommandCount() == 0, 30000);
    // Made after the login has finished, so only the dialog's lines are recorded.
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    DegasDialog dialog(&proxy);
    // Shrinks the minute to about 1.2 s, so here the count-down ends the degas, not the
    // instrument.
    dialog.setTimeScale(0.02);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    start(dialog, 1);
    // Checked before the end of the count-down: the value is 1 only while the degas runs, and a
    // later look would find the 0 expected below.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.rgaParams()->value("DEGAS:RUNNING") == "1", 10000);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(setLines(sent).contains("DEGAS:STOP"), 10000);
    // The dialog has finished by now. The value returns to 0 only when the query after the stop
    // has been answered, which shows that the simulator really stopped.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.rgaParams()->value("DEGAS:RUNNING") == "0"
                                 && proxy.pendingRgaCommandCount() == 0,
                             10000);
    QVERIFY(inOrder(setLines(sent), {"DEGAS:START", "DEGAS:STOP", "DEGAS:RUNNING?"}));
    proxy.disconnectDevice();
}

// Covers an instrument that ends the degas by itself. The time scale is left alone, so the
// count-down would need a full minute; a dialog that closes within the 30 s limit was closed by
// the instrument's report.
void TestDegasDialog::endsOnEcholite()
{
    ThreadedServer simulator([] { return new sim::Msq100Simulator(0); });
    DeviceProxy proxy;
    QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && proxy.pendingRgaCommandCount() == 0, 30000);
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QSignalSpy degasFinished(&proxy, &DeviceManager::degasFinished);
    DegasDialog dialog(&proxy);
    // The count-down would run a minute: the instrument ends first.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QElapsedTimer clock;
    clock.start();
    start(dialog, 1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(degasFinished.size(), 1);
    // The simulator answers one minute of degas after about 6 s.
    QVERIFY2(clock.elapsed() > 4000, QByteArray::number(clock.elapsed()).constData());
    QTRY_VERIFY_WITH_TIMEOUT(setLines(sent).contains("hv?"), 10000);
    QByteArrayList lines = setLines(sent);
    // The start is a single line that carries the minutes, here 1. Once the hv? queries are taken
    // out nothing else may remain, which shows that no stop is sent to an instrument that has
    // already ended.
    QCOMPARE(lines.first(), QByteArray("dg1"));
    lines.removeAll("hv?");
    QCOMPARE(lines, QByteArrayList {"dg1"});
    proxy.disconnectDevice();
}

QTEST_MAIN(TestDegasDialog)
#include "tst_degasdialog.moc"
