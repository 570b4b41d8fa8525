/*
 * Checks how a leak test value becomes an alarm tone, and how the alarm pane shows and sounds it.
 * The tone rule is tested by direct calls first, then through a pane: a value is cycled into an
 * AlarmStep, updateData() takes it up, and the pane sets its label, its colour and the tone of a
 * beep worker on the global thread pool. BeepLog records what sounds, while TestAlarmHost says
 * whether a run is on and sound is audible. A started worker stops with its pane, so the pane has
 * to go before a wait for the pool can end.
 */
#include "AlarmTestSupport.h"

#include "foundation/Prompts.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QThreadPool>
#include <QtTest>

Q_DECLARE_METATYPE(AlarmThresholds)
Q_DECLARE_METATYPE(AlarmState)

namespace {
// Reads the Window role of the field's own palette, so states() depends on the pane putting its
// state colour there.
QColor fieldColour(const LeakTestAlarmPane &pane)
{
    return pane.field()->palette().color(QPalette::Window);
}
} // namespace

class TestLeakTestAlarm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale::c()); }
    // Beep workers run on the global pool and can outlast the test that started them; this wait
    // keeps their tones out of the next test.
    void cleanup() { QVERIFY(QThreadPool::globalInstance()->waitForDone(30000)); }
    void toneRule_data();
    void toneRule();
    void paneTone_data();
    void paneTone();
    void states_data();
    void states();
    void runEndClearsPendingTone();
    void workerLifetime();
    void openAlarmSetupNeedsLeakTest();
};

void TestLeakTestAlarm::toneRule_data()
{
    QTest::addColumn<AlarmThresholds>("thresholds");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("duration");

    // The numbers are high-high, high, low, low-low and the reference; -1 leaves a level unset.
    // The tone runs from 392 for 200 at the reference to 2093 for 50 at the upper threshold.
    const AlarmThresholds high {-1, 1e-7, -1, -1, 1e-9};
    QTest::newRow("at the reference") << high << 1e-9 << 392 << 200;
    // (5.05e-8 - 1e-9) / (1e-7 - 1e-9) = 0.5, so the duration is 200 - 0.5 * 150 = 125 and the
    // frequency 392 + 0.5 * 1701 = 1242.5, expected as 1242.
    QTest::newRow("midway") << high << 5.05e-8 << 1242 << 125;
    QTest::newRow("at the high threshold") << high << 1e-7 << 2093 << 50;
    QTest::newRow("beyond it") << high << 1e-6 << 2093 << 50;
    // The value is already past the high of 1e-8; a scale ending there would give 2093, so 1242
    // shows that it ends at the high-high.
    QTest::newRow("high-high first")
        << AlarmThresholds {1e-7, 1e-8, -1, -1, 1e-9} << 5.05e-8 << 1242 << 125;
    // A high-high of 5e-10 lies under the reference of 1e-9 and cannot end the scale, so the high
    // does.
    QTest::newRow("high-high below the reference: high")
        << AlarmThresholds {5e-10, 1e-7, -1, -1, 1e-9} << 1e-7 << 2093 << 50;
    QTest::newRow("neither above: 1000 times the reference")
        << AlarmThresholds {-1, -1, -1, -1, 1e-9} << 1e-6 << 2093 << 50;
    QTest::newRow("1000 times, midway")
        << AlarmThresholds {-1, 5e-10, -1, -1, 1e-9} << 5.005e-7 << 1242 << 125;
    // 1000 times 0 is still 0, which leaves a scale of no length, and the zero tone is expected.
    QTest::newRow("reference 0, nothing above: no tone")
        << AlarmThresholds {-1, -1, -1, -1, 0.0} << 1e-6 << 0 << 0;
    QTest::newRow("reference 0 under a high")
        << AlarmThresholds {-1, 1e-6, -1, -1, 0.0} << 1e-6 << 2093 << 50;
}

void TestLeakTestAlarm::toneRule()
{
    QFETCH(AlarmThresholds, thresholds);
    QFETCH(double, value);
    QFETCH(int, frequency);
    QFETCH(int, duration);
    QCOMPARE(leakTone(value, thresholds), (LeakTone {frequency, duration}));
}

void TestLeakTestAlarm::paneTone_data()
{
    QTest::addColumn<AlarmThresholds>("thresholds");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("audible");
    QTest::addColumn<int>("frequency"); // 0: nothing sounds
    QTest::addColumn<QString>("text");

    const AlarmThresholds high {-1, 1e-7, -1, -1, 1e-9};
    QTest::newRow("during a run") << high << 1e-6 << true << true << 2093 << "High";
    QTest::newRow("below the reference") << high << 5e-10 << true << true << 0 << "Normal";
    QTest::newRow("muted") << high << 1e-6 << true << false << 0 << "High";
    QTest::newRow("no run") << high << 1e-6 << false << true << 0 << "High";
    // The reference does not count as an alarm level, so the label says not set, while a value at
    // the reference still gives the lowest tone.
    QTest::newRow("only the reference: not set, yet beeps")
        << AlarmThresholds {-1, -1, -1, -1, 1e-9} << 1e-9 << true << true << 392
        << "Alarms not set";
    QTest::newRow("reference 0 sounds nothing")
        << AlarmThresholds {-1, -1, -1, -1, 0.0} << 1e-9 << true << true << 0 << "Alarms not set";
}

void TestLeakTestAlarm::paneTone()
{
    QFETCH(AlarmThresholds, thresholds);
    QFETCH(double, value);
    QFETCH(bool, running);
    QFETCH(bool, audible);
    QFETCH(int, frequency);
    QFETCH(QString, text);

    BeepLog beeps;
    TestAlarmHost host;
    host.running = running;
    host.audible = audible;
    AlarmStep s({4}, 4);
    s.setThresholds(4, thresholds);
    s.cycle({value});
    {
        LeakTestAlarmPane pane(s.step.get(), &s.view);
        pane.updateData();
        QCOMPARE(pane.alarmLabel()->text(), text);
        if (frequency) {
            QTRY_COMPARE_WITH_TIMEOUT(beeps.size(), 1, 10000);
            QCOMPARE(beeps.at(0).frequency, frequency);
        } else {
            // A zero tone is never sounded; without a due tone the worker never starts.
            QCOMPARE(pane.beep()->frequency() * pane.beep()->duration(), 0);
            QCOMPARE(beeps.size(), 0);
        }
        // The one update makes one report during a run, and muting the sound does not hold it
        // back.
        QCOMPARE(host.indicator.reports.size(), running ? 1 : 0);
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCOMPARE(beeps.size(), frequency ? 1 : 0);
}

void TestLeakTestAlarm::states_data()
{
    QTest::addColumn<AlarmThresholds>("thresholds"); // empty: no entry
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<AlarmState>("state");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");

    const QColor white(Qt::white);
    // Normal lies between the low of 1e-8 and the high of 1e-6. 2e-5 passes both upper levels and
    // 1e-10 both lower ones, and the outer level wins.
    const AlarmThresholds set {1e-5, 1e-6, 1e-8, 1e-9, -1};
    QTest::newRow("no entry") << AlarmThresholds {} << QList<double> {1e-7} << AlarmState::NotSet
                              << white << "Alarms not set"
                              << "Double-click to set";
    QTest::newRow("no value") << set << QList<double> {} << AlarmState::NoValue << white
                              << "Alarm Not Available"
                              << "";
    QTest::newRow("normal") << set << QList<double> {1e-7} << AlarmState::Normal
                            << QColor(QStringLiteral("#1dd102")) << "Normal"
                            << "";
    QTest::newRow("high-high") << set << QList<double> {2e-5} << AlarmState::HighHigh
                               << QColor(255, 4, 0) << "Extremely high"
                               << "";
    QTest::newRow("low-low") << set << QList<double> {1e-10} << AlarmState::LowLow
                             << QColor(16, 183, 255) << "Extremely Low"
                             << "";
}

void TestLeakTestAlarm::states()
{
    QFETCH(AlarmThresholds, thresholds);
    QFETCH(QList<double>, values);
    QFETCH(AlarmState, state);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    QFETCH(QString, hint);

    TestAlarmHost host;
    AlarmStep s({4}, 4);
    if (!thresholds.isEmpty())
        s.setThresholds(4, thresholds);
    for (double v : values)
        s.cycle({v});
    LeakTestAlarmPane pane(s.step.get(), &s.view);
    pane.updateData();
    QCOMPARE(pane.state(), state);
    QCOMPARE(fieldColour(pane), colour);
    QCOMPARE(pane.alarmLabel()->text(), text);
    QCOMPARE(pane.hintLabel()->text(), hint);
    // The pane is never shown here, so isVisible() would be false for the hint in any state;
    // isVisibleTo() still tells.
    QCOMPARE(pane.hintLabel()->isVisibleTo(&pane), !hint.isEmpty());
    // Not in a run: the side bar hears nothing.
    QVERIFY(host.indicator.reports.isEmpty());
}

void TestLeakTestAlarm::runEndClearsPendingTone()
{
    BeepLog beeps;
    // The gate holds the worker inside its first beep, so the second tone can be observed while it
    // is still waiting.
    beeps.gated = true;
    TestAlarmHost host;
    host.running = true;
    AlarmStep s({4}, 4);
    s.setThresholds(4, {-1, 1e-7, -1, -1, 1e-9});
    s.cycle({1e-9});
    LeakTestAlarmPane pane(s.step.get(), &s.view);
    pane.updateData();
    // The first tone holds in the beep while the next value arrives.
    QTRY_COMPARE_WITH_TIMEOUT(beeps.size(), 1, 10000);
    s.cycle({1e-7});
    pane.updateData();
    QCOMPARE(pane.beep()->frequency(), 2093);
    // The end of the run has to zero the waiting tone, or the worker could still sound it once the
    // gate opens.
    emit s.step->runEnded();
    QCOMPARE(pane.beep()->frequency(), 0);
    QCOMPARE(pane.beep()->duration(), 0);
    // Opens the gate for more than the one held beep, so the worker can finish and cleanup() does
    // not time out.
    beeps.gate.release(10);
}

void TestLeakTestAlarm::workerLifetime()
{
    MessageCounter deleted(QStringLiteral("deleted on"));
    BeepLog beeps;
    TestAlarmHost host;
    host.running = true;
    AlarmStep s({4}, 4);
    s.setThresholds(4, {-1, 1e-7, -1, -1, 1e-9});
    {
        // Never due: deleted with the pane.
        LeakTestAlarmPane pane(s.step.get(), &s.view);
        pane.updateData();
        QVERIFY(!pane.isBeepStarted());
    }
    // Checked without a wait, as a worker that never started is deleted along with the pane. A
    // started one is left to the pool, hence the timed check at the end.
    QCOMPARE(deleted.count(), 1);
    {
        // Built before any value: the first due tone starts the worker.
        LeakTestAlarmPane pane(s.step.get(), &s.view);
        s.cycle({1e-9});
        pane.updateData();
        QVERIFY(pane.isBeepStarted());
        QTRY_COMPARE_WITH_TIMEOUT(beeps.size(), 1, 10000);
        // A tone set while another sounds is dropped: the next waits for its end.
        QTRY_VERIFY_WITH_TIMEOUT(beeps.at(0).end >= 0, 10000);
        s.cycle({1e-8});
        pane.updateData();
        QTRY_COMPARE_WITH_TIMEOUT(beeps.size(), 2, 10000);
    }
    // Stopped with its pane, the pool deletes it.
    QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 2, 10000);
}

void TestLeakTestAlarm::openAlarmSetupNeedsLeakTest()
{
    TestAlarmHost host;
    int opened = 0;
    // Takes the place of running the dialog: it counts the call and answers Rejected, so no modal
    // loop blocks the test.
    Prompts::setDialogRunner([&opened](QDialog *) {
        ++opened;
        return int(QDialog::Rejected);
    });
    // Differs from the leak step below only in the second argument, 3 instead of 4, and that alone
    // keeps openAlarmSetup() from opening a dialog.
    AlarmStep pvst({4}, 3);
    LeakTestAlarmPane wrong(pvst.step.get(), &pvst.view);
    wrong.openAlarmSetup();
    QCOMPARE(opened, 0);
    AlarmStep leak({4}, 4);
    LeakTestAlarmPane pane(leak.step.get(), &leak.view);
    pane.setupAction()->trigger();
    QCOMPARE(opened, 1);
    // The runner refers to the local counter, so it is removed before the counter goes out of
    // scope.
    Prompts::setDialogRunner({});
}

QTEST_MAIN(TestLeakTestAlarm)
#include "tst_leaktestalarm.moc"
