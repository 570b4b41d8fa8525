/*
 * Checks the schedule pane on its own, without a main window, by setting its widgets and reading
 * the manager's schedule, and the other way round. A helper holds a scripted proxy, the two
 * managers and the pane, and each test decides whether the RGA connects before or after the pane
 * is built, because both orders must lead to the same state. The pane is not put on screen, so the
 * checks ask whether a widget was hidden explicitly, not whether it is visible.
 */
#include "cfgeditors/SchedulePane.h"
#include "connections/ConnectionManager.h"
#include "foundation/EnumTexts.h"
#include "scan/ConfigurationManager.h"
#include "scan/Schedule.h"

#include "common/ScriptedRga.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

const QString kEcholabId = QStringLiteral("KVBMSQ320VER0.00SN99999");
const QString kEcholiteId = QStringLiteral("KVBMSQ100VER0.00SN99999");

// The pane over a configuration manager's schedule, with or without an RGA.
struct Pane
{
    // The order of these members matters: both managers are given the proxy's address, and the
    // pane is given the managers' addresses. Destruction runs in reverse, so the pane goes first
    // and the proxy last.
    OpenProxy proxy;
    ConnectionManager connections {nullptr, &proxy, nullptr};
    ConfigurationManager cfgs {&proxy, nullptr};
    std::unique_ptr<SchedulePane> pane;

    // Scripts the instrument before announcing it: the Echolite id gets the V00 replies, any other
    // id the Z20 ones. A failed check in here returns only from this helper, and the calling test
    // carries on to its next line.
    void connectRga(const QString &id)
    {
        if (id == kEcholiteId)
            proxy.installV00(id.toLatin1());
        else
            proxy.installZ20(id.toLatin1());
        QSignalSpy connected(&connections, &ConnectionManager::rgaConnected);
        connections.onRgaConnected(id);
        // wait() counts only signals that arrive after it is entered, so this also relies on
        // rgaConnected coming later through the event loop and not from inside onRgaConnected.
        QVERIFY(connected.wait(5000));
    }
    // May be called again to replace the pane. The new pane is constructed before the old one is
    // deleted, so for a moment both are attached to the same schedule.
    void build() { pane = std::make_unique<SchedulePane>(&connections, &cfgs, nullptr); }
    Schedule *schedule() const { return cfgs.schedule(); }
    // Searches the whole tree below the pane by object name. A missing name or a wrong widget type
    // ends the program at once, so callers use the result without a null check.
    template<typename Widget> Widget *get(const char *name) const
    {
        auto *widget = pane->findChild<Widget *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // The estimate as the user would get it, with an empty string standing for a hidden label.
    // isHidden() is used because isVisible() would be false for every child of a pane that is not
    // shown.
    QString estimate() const
    {
        auto *label = get<QLabel>("ttDurationCalculationLabel");
        return label->isHidden() ? QString() : label->text();
    }
    // True only when the radio button, both containers and the help text agree, so a half-finished
    // switch fails. The negation of this is therefore not the same as showsHardwareTriggered().
    bool showsTimeTriggered() const
    {
        return get<QRadioButton>("timeTriggeredRadButton")->isChecked()
            && !get<QWidget>("ttSetupContainer")->isHidden()
            && get<QWidget>("hwtSetupContainer")->isHidden()
            && get<QLabel>("descriptionLabel")->text() == timeTriggeredHelpText;
    }
    bool showsHardwareTriggered() const
    {
        return get<QRadioButton>("hwTriggeredRadButton")->isChecked()
            && get<QWidget>("ttSetupContainer")->isHidden()
            && !get<QWidget>("hwtSetupContainer")->isHidden()
            && get<QLabel>("descriptionLabel")->text() == hwTriggeredHelpText;
    }
};

QString estimateText(const QString &time)
{
    return QStringLiteral("If the triggered interval is longer than the time to run 1 cycle, the "
                          "run will take "
                          "about %1 to finish.")
        .arg(time);
}

} // namespace

// The schedule pane writes each control into the manager's schedule, shows
// how long a counted time-triggered run takes, bounds hour intervals, keeps
// both modes' values, and offers hardware triggering by the RGA's series.
class TestSchedulePane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void estimate_data();
    void estimate();
    void hourBoundsIntervals_data();
    void hourBoundsIntervals();
    void modeSwitchKeepsOtherValues();
    void hardwareTriggerRule_data();
    void hardwareTriggerRule();
    void lockedByConnectionAndRun();
};

// The unit column is the combo box index: 0 for seconds, 1 for minutes, 2 for hours. An empty
// expected text means that the label is hidden.
void TestSchedulePane::estimate_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("stopAfter");
    QTest::addColumn<QString>("shown");

    QTest::newRow("10 Second x 3") << 10 << 0 << 3 << true << estimateText("00:00:30");
    // Hours are not carried over into days: 2 x 100 stays 200 hours.
    QTest::newRow("2 Hour x 100") << 2 << 2 << 100 << true << estimateText("200:00:00");
    // The largest run the boxes are tested with: 500 x 9999 is 4999500 hours, or 17998200000
    // seconds, which does not fit in 32 bits.
    QTest::newRow("500 Hour x 9999") << 500 << 2 << 9999 << true << estimateText("4999500:00:00");
    QTest::newRow("90 Minute x 1") << 90 << 1 << 1 << true << estimateText("01:30:00");
    QTest::newRow("not stopped after cycles") << 10 << 0 << 3 << false << QString();
    // An interval of 0 gives no duration to multiply, so the label stays hidden although the count
    // is on.
    QTest::newRow("interval 0") << 0 << 0 << 3 << true << QString();
}

// Each row runs twice on separate panes, once with the schedule filled before the pane is built
// and once through the widgets, so that loading and editing are both held to the same text.
void TestSchedulePane::estimate()
{
    QFETCH(int, interval);
    QFETCH(int, unit);
    QFETCH(int, cycles);
    QFETCH(bool, stopAfter);
    QFETCH(QString, shown);

    // As loaded from the schedule.
    Pane loaded;
    loaded.schedule()->t_setIntervalUnit(unit);
    loaded.schedule()->t_setInterval(interval);
    loaded.schedule()->t_setNCycles(cycles);
    loaded.schedule()->t_setEnableNCycles(stopAfter);
    loaded.build();
    QCOMPARE(loaded.estimate(), shown);

    // As typed, written into the schedule.
    Pane typed;
    typed.build();
    QCOMPARE(typed.estimate(), QString());
    typed.get<QComboBox>("ttIntervalUnitCBox")->setCurrentIndex(unit);
    typed.get<QSpinBox>("ttIntervalBox")->setValue(interval);
    typed.get<QSpinBox>("ttNLoopsBox")->setValue(cycles);
    typed.get<QCheckBox>("ttEnableNLoopsCheckBox")->setChecked(stopAfter);
    QCOMPARE(typed.estimate(), shown);
    QCOMPARE(typed.schedule()->t_interval(), interval);
    QCOMPARE(typed.schedule()->t_intervalUnit(), unit);
    QCOMPARE(typed.schedule()->t_nCycles(), cycles);
    QCOMPARE(typed.schedule()->t_enableNCycles(), stopAfter);
    // Switching the count off hides it; on again shows it.
    typed.get<QCheckBox>("ttEnableNLoopsCheckBox")->setChecked(false);
    QCOMPARE(typed.estimate(), QString());
}

void TestSchedulePane::hourBoundsIntervals_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("smallest");

    QTest::newRow("triggered every") << "ttIntervalBox"
                                     << "ttIntervalUnitCBox" << 0;
    // The timeout must be at least 1, while both intervals may be 0.
    QTest::newRow("timeout") << "hwtTimeoutBox"
                             << "hwtTimeoutUnitCBox" << 1;
    QTest::newRow("repeat every") << "hwtIntervalBox"
                                  << "hwtIntervalUnitCBox" << 0;
}

// Follows one value through the units: 999 seconds is cut to 500 on changing to hours, and
// changing to minutes raises the limit to 999 again but leaves the value at 500. The earlier 999
// is not restored.
void TestSchedulePane::hourBoundsIntervals()
{
    QFETCH(QString, box);
    QFETCH(QString, units);
    QFETCH(int, smallest);

    Pane pane;
    pane.build();
    auto *spin = pane.get<QSpinBox>(qPrintable(box));
    auto *unit = pane.get<QComboBox>(qPrintable(units));
    QCOMPARE(unit->count(), 3);
    unit->setCurrentText(QStringLiteral("Second"));
    QCOMPARE(spin->minimum(), smallest);
    spin->setValue(999);
    QCOMPARE(spin->value(), 999);
    unit->setCurrentText(QStringLiteral("Hour"));
    QCOMPARE(spin->maximum(), 500);
    QCOMPARE(spin->value(), 500);
    unit->setCurrentText(QStringLiteral("Minute"));
    QCOMPARE(spin->maximum(), 999);
    QCOMPARE(spin->value(), 500);

    // The cut value must have reached the schedule as well as the box; 500 minutes are 30000
    // seconds.
    const Schedule *s = pane.schedule();
    if (box == QLatin1String("ttIntervalBox")) {
        QCOMPARE(s->t_interval(), 500);
        QCOMPARE(s->t_intervalUnit(), int(TimeUnit_Minute));
        QCOMPARE(s->t_intervalSeconds(), 30000);
    } else if (box == QLatin1String("hwtTimeoutBox")) {
        QCOMPARE(s->hw_timeout(), 500);
        QCOMPARE(s->hw_timeoutUnit(), int(TimeUnit_Minute));
    } else {
        QCOMPARE(s->hw_interval(), 500);
        QCOMPARE(s->hw_intervalUnit(), int(TimeUnit_Minute));
    }
}

void TestSchedulePane::modeSwitchKeepsOtherValues()
{
    Pane pane;
    pane.connectRga(kEcholabId);
    pane.build();
    QVERIFY(pane.pane->isEnabled());
    QVERIFY(pane.showsTimeTriggered());
    pane.get<QSpinBox>("ttIntervalBox")->setValue(7);
    pane.get<QCheckBox>("ttEnableNLoopsCheckBox")->setChecked(true);

    pane.get<QRadioButton>("hwTriggeredRadButton")->click();
    QVERIFY(pane.showsHardwareTriggered());
    QCOMPARE(pane.schedule()->mode(), 1);
    auto *trigger = pane.get<QComboBox>("hwtModeCBox");
    QCOMPARE(trigger->count(), 4);
    QCOMPARE(trigger->itemText(2), QStringLiteral("Falling Edge"));
    QCOMPARE(trigger->currentText(), QStringLiteral("High"));
    trigger->setCurrentText(QStringLiteral("Falling Edge"));
    pane.get<QSpinBox>("hwtNLoopBox")->setValue(1234567);
    // The schedule does not store the list position: "Falling Edge" is item 2 of the box but
    // trigger mode 3.
    QCOMPARE(pane.schedule()->hw_triggerMode(), 3);
    QCOMPARE(pane.schedule()->hw_nCycles(), 1234567);

    pane.get<QRadioButton>("timeTriggeredRadButton")->click();
    QVERIFY(pane.showsTimeTriggered());
    QCOMPARE(pane.schedule()->mode(), 0);
    QCOMPARE(pane.get<QSpinBox>("ttIntervalBox")->value(), 7);
    QCOMPARE(pane.schedule()->hw_triggerMode(), 3);
    // 7 seconds times the 3 cycles of an untouched schedule makes 21 seconds, so the visit to the
    // other mode changed neither value.
    QCOMPARE(pane.estimate(), estimateText("00:00:21"));

    // A new pane shows what the schedule holds.
    pane.get<QRadioButton>("hwTriggeredRadButton")->click();
    pane.build();
    QVERIFY(pane.showsHardwareTriggered());
    QCOMPARE(pane.get<QComboBox>("hwtModeCBox")->currentText(), QStringLiteral("Falling Edge"));
    QCOMPARE(pane.get<QSpinBox>("hwtNLoopBox")->value(), 1234567);
    QCOMPARE(pane.get<QSpinBox>("ttIntervalBox")->value(), 7);
}

// The mode column is the schedule's mode expected at the end; each row starts from 1, hardware
// triggered. An instrument that lacks the trigger forces it back to 0, while a missing RGA leaves
// it at 1. For the row with an empty id connectFirst has no effect.
void TestSchedulePane::hardwareTriggerRule_data()
{
    QTest::addColumn<QString>("id"); // empty: no RGA
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("mode");

    QTest::newRow("no RGA: the stored mode shown") << QString() << true << false << 1;
    QTest::newRow("echolab at construction") << kEcholabId << true << true << 1;
    QTest::newRow("echolab connecting later") << kEcholabId << false << true << 1;
    QTest::newRow("echolite at construction") << kEcholiteId << true << false << 0;
    QTest::newRow("echolite connecting later") << kEcholiteId << false << false << 0;
}

void TestSchedulePane::hardwareTriggerRule()
{
    QFETCH(QString, id);
    QFETCH(bool, connectFirst);
    QFETCH(bool, offered);
    QFETCH(int, mode);

    Pane pane;
    // Set before the pane exists, so that the pane has a stored hardware mode to keep or to
    // reject.
    pane.schedule()->setMode(1);
    if (!id.isEmpty() && connectFirst)
        pane.connectRga(id);
    pane.build();
    if (id.isEmpty() || !connectFirst) {
        // Without an RGA the stored mode is on show in a locked pane.
        QVERIFY(!pane.pane->isEnabled());
        QVERIFY(pane.showsHardwareTriggered());
        QVERIFY(!pane.get<QRadioButton>("hwTriggeredRadButton")->isEnabledTo(pane.pane.get()));
    }
    if (!id.isEmpty() && !connectFirst)
        pane.connectRga(id);

    auto *hardware = pane.get<QRadioButton>("hwTriggeredRadButton");
    // isEnabledTo() asks for the button's state apart from the pane's own lock, so the offer can
    // be checked even while the whole pane is disabled.
    QCOMPARE(hardware->isEnabledTo(pane.pane.get()), offered);
    QCOMPARE(hardware->toolTip(),
             offered ? QString() : QStringLiteral("Available in MSQ120 series only"));
    QCOMPARE(pane.schedule()->mode(), mode);
    QVERIFY(mode == 1 ? pane.showsHardwareTriggered() : pane.showsTimeTriggered());
    QCOMPARE(pane.pane->isEnabled(), !id.isEmpty());
}

// The signals are emitted by hand, so no run takes place and only the pane's reaction is tested.
// The pane is open when an RGA is connected and no run is on; a run, a connection error or a
// disconnection locks it.
void TestSchedulePane::lockedByConnectionAndRun()
{
    Pane pane;
    pane.connectRga(kEcholabId);
    pane.build();
    QVERIFY(pane.pane->isEnabled());
    Q_EMIT pane.cfgs.runInitiated();
    QVERIFY(!pane.pane->isEnabled());
    Q_EMIT pane.cfgs.runEnded();
    QVERIFY(pane.pane->isEnabled());
    Q_EMIT pane.connections.error(QStringLiteral("lost"));
    QVERIFY(!pane.pane->isEnabled());
    // The hardware mode's offer stays as it was.
    QVERIFY(pane.get<QRadioButton>("hwTriggeredRadButton")->isEnabledTo(pane.pane.get()));
    // Connecting again after the error gives the disconnection below an RGA to lose.
    pane.connectRga(kEcholabId);
    // The proxy loses its RGA before the signal goes out, so the pane finds none when it reacts.
    pane.proxy.dropRga();
    Q_EMIT pane.connections.rgaDisconnected();
    QVERIFY(!pane.pane->isEnabled());
    // The end of a run unlocks the pane only while an RGA is connected; here it is gone, so the
    // same signal that unlocked the pane above must change nothing.
    Q_EMIT pane.cfgs.runEnded();
    QVERIFY(!pane.pane->isEnabled());
}

QTEST_MAIN(TestSchedulePane)
#include "tst_schedulepane.moc"
