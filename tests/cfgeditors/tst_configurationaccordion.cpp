/*
 * Runs the accordion over a real step manager and a scripted RGA, and compares the manager's list,
 * the tool box items and the values in the panes after each kind of change. Run sets this up for
 * one test, with the start masses serving as the steps' identities. Tests act through the
 * accordion's slots, through a pane's own buttons, or by emitting the managers' signals
 * themselves, so that a run can be played without scanning. Announcements and pane deletion are
 * delivered from the event loop, so tests wait before counting them.
 */
#include "cfgeditors/ConfigurationAccordion.h"
#include "cfgeditors/ConfigurationPane.h"
#include "cfgeditors/ControlCfgUi.h"
#include "cfgeditors/MassRangeCfgUi.h"
#include "cfgeditors/SchedulePane.h"
#include "connections/ConnectionManager.h"
#include "foundation/EnumTexts.h"
#include "scan/ConfigurationManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"

#include "common/ScriptedRga.h"

#include "foundation/Prompts.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Serves both as the expected title of the last item and as the key for opening it by title.
const QString kTriggerSetup = QStringLiteral("Trigger Setup");

// Gives null for a step without a mass range, which paneModeChange() uses as an answer. Elsewhere
// the result is used unchecked, on steps known to be Analog or Histogram.
MassRangeCfg *massRange(BaseCfg *cfg)
{
    return qobject_cast<MassRangeCfg *>(cfg);
}

// Icons can't be compared directly, so they are drawn at one fixed size and compared pixel by
// pixel.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// A run of n Analog steps told apart by their start masses 10, 11, ...; the
// accordion over it, the boxes it shows noted instead of shown.
struct Run
{
    // Declared first because both managers are built on its address: members are destroyed in
    // reverse order, so the proxy outlives them.
    OpenProxy proxy;
    ConnectionManager connections {nullptr, &proxy, nullptr};
    ConfigurationManager cfgs {&proxy, nullptr};
    // Held by pointer so that it can be built after the steps exist and destroyed before anything
    // it refers to.
    std::unique_ptr<ConfigurationAccordion> accordion;
    // The critical boxes raised so far, each as "title: text".
    QStringList boxes;

    // The manager already holds one step when it is made, so the inserts begin at index 1: Run(3)
    // inserts at 1 and 2.
    explicit Run(int steps)
    {
        for (int i = 1; i < steps; ++i)
            cfgs.insertNewCfg(i, ScanMode_Analog);
        for (int i = 0; i < steps; ++i)
            massRange(cfgs.cfgs().at(i))->setStartMass(10 + i);
        // The manager's announcements of the inserts are over before a test looks.
        QTest::qWait(1);
        // This handler is shared by the whole program and captures this Run, so the destructor has
        // to take it out again. Boxes other than critical ones are answered but not noted.
        Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
            if (box.icon == QMessageBox::Critical)
                boxes << box.title + ": " + box.text;
            return true;
        });
        accordion = std::make_unique<ConfigurationAccordion>(&connections, &cfgs, nullptr);
    }
    ~Run()
    {
        // The accordion goes while the handler is still in place, so a box raised during its
        // destruction would be noted rather than shown.
        accordion.reset();
        Prompts::setConfirmationBox({});
    }

    QToolBox *toolBox() const { return accordion->toolBox(); }
    // Null for "Trigger Setup", whose widget is a SchedulePane, and for an index outside the tool
    // box. shifts() relies on the first case.
    ConfigurationPane *pane(int i) const
    {
        return qobject_cast<ConfigurationPane *>(toolBox()->widget(i));
    }
    int startMass(int i) const { return massRange(cfgs.cfgs().at(i))->startMass(); }
    // Reads the manager's list, not the panes, so it shows the order of the steps themselves.
    QList<int> startMasses() const
    {
        QList<int> masses;
        for (int i = 0; i < cfgs.cfgs().size(); ++i)
            masses << startMass(i);
        return masses;
    }
    void connectRga()
    {
        // The proxy needs the instrument before the connection manager is asked for it. Can be
        // called again after dropRga() to connect anew.
        proxy.installZ20(z20Id);
        // The spy listens before the connection is requested, so a prompt answer isn't missed.
        QSignalSpy connected(&connections, &ConnectionManager::rgaConnected);
        connections.onRgaConnected(QString::fromLatin1(z20Id));
        QVERIFY(connected.wait(5000));
    }
    // Asks whether every item, "Trigger Setup" included, is in the given state. With some panes on
    // and some off it returns false for both arguments, so panesEnabled(false) is stronger than
    // !panesEnabled(true).
    bool panesEnabled(bool enabled) const
    {
        for (int i = 0; i < toolBox()->count(); ++i) {
            if (toolBox()->widget(i)->isEnabled() != enabled)
                return false;
        }
        return true;
    }
    // One entry per step, true where the header carries an icon. The last item is left out because
    // the schedule has an icon of its own, run or no run.
    QList<bool> runMarks() const
    {
        QList<bool> marks;
        for (int i = 0; i < toolBox()->count() - 1; ++i)
            marks << !toolBox()->itemIcon(i).isNull();
        return marks;
    }
};

// Items and the manager's list agree: one pane per step in order, knowing
// its index and editing that step, numbered titles, "Trigger Setup" last.
void verifyInStep(const Run &run)
{
    // Needs a run whose steps are all Analog: the title and the start mass box are taken for
    // granted below. The tool box has one item more than the list has steps.
    const int n = int(run.cfgs.cfgs().size());
    QCOMPARE(run.toolBox()->count(), n + 1);
    for (int i = 0; i < n; ++i) {
        ConfigurationPane *pane = run.pane(i);
        QVERIFY(pane);
        QCOMPARE(pane->index(), i);
        // Start masses differ from step to step in a fresh run, so a pane left on its neighbour's
        // step shows up here even when its index is right.
        QCOMPARE(pane->findChild<QSpinBox *>(QStringLiteral("startMassBox"))->value(),
                 run.startMass(i));
        QString title = QStringLiteral("%1 - Analog").arg(i + 1);
        if (run.cfgs.cfgs().at(i)->isDisabled())
            title += QStringLiteral(" (Disabled)");
        QCOMPARE(run.toolBox()->itemText(i), title);
        // isEnabledTo() looks at the button without the pane's own lock, so the check also holds
        // with no RGA connected, when whole panes are off. The first step can't go up and the last
        // can't go down.
        QCOMPARE(pane->findChild<QToolButton *>(QStringLiteral("shiftUpButton"))->isEnabledTo(pane),
                 i > 0);
        QCOMPARE(
            pane->findChild<QToolButton *>(QStringLiteral("shiftDownButton"))->isEnabledTo(pane),
            i < n - 1);
    }
    QCOMPARE(run.toolBox()->itemText(n), kTriggerSetup);
    QVERIFY(qobject_cast<SchedulePane *>(run.toolBox()->widget(n)));
}

// The run's first step made a pressure-versus-time step of nine gases.
MultiMassCfg *nineGasStep(Run &run)
{
    run.cfgs.changeCfgMode(0, ScanMode_PressureVsTime);
    // Fetched after the mode change, because that puts a new object of another class in the list.
    // A pointer taken before it would not refer to this step.
    auto *step = qobject_cast<MultiMassCfg *>(run.cfgs.cfgs().at(0));
    if (!step)
        return nullptr;
    // Nine gases make the table tall enough for the layout tests to need scrolling in a short
    // panel.
    for (int mass : {2, 4, 14, 16, 18, 28, 32, 40, 44}) {
        auto *gas = new SingleMassCfg;
        gas->setName(QStringLiteral("Gas %1").arg(mass));
        gas->setMass(mass);
        gas->setScanRate(5.0);
        step->addGas(gas);
    }
    return step;
}

} // namespace

// The accordion keeps its items and the manager's step list in step through
// inserts, copies, removals and moves within 1 to 32 steps, locks its panes
// by connection and run, and marks the step being run. The step pane
// changes its step's mode, disables and applies it.
class TestConfigurationAccordion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editsByStepCount_data();
    void editsByStepCount();
    void disabledTitleSurvivesRenumbering();
    void shifts_data();
    void shifts();
    void panesLockedByConnectionAndRun();
    void runMarks_data();
    void runMarks();
    void leastWidthKeptThroughRunAndItems();
    void stepButtonsStayInView();
    void openedOptionsScrollIntoView_data();
    void openedOptionsScrollIntoView();
    void peakTuningEmptiesAndRestoreRebuilds();
    void openItemByIndexAndTitle();
    void paneModeChange_data();
    void paneModeChange();
    void pendingScriptStoredFirst_data();
    void pendingScriptStoredFirst();
    void paneDisableButton();
    void paneApplyAnnouncesStep();
    void paneAddMenu();
};

void TestConfigurationAccordion::editsByStepCount_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("current"); // -1: "Trigger Setup"
    QTest::addColumn<QString>("box");
    // An empty list also tells editsByStepCount() that no announcement is due, so a row that
    // expects a change has to spell out its masses.
    QTest::addColumn<QList<int>>(
        "masses"); // start masses afterwards, 0 for a new step; empty: unchanged
    QTest::addColumn<int>("opened"); // -1: as before

    // Written as Run notes its boxes, with the title, a colon and the text in one string.
    const QString atLeastOne
        = QStringLiteral("Error: There must be at least 1 scan step. Consider changing the scan "
                         "mode on the current step instead.");
    const QString atMost = QStringLiteral("Error: You have reached maximum number of scan steps.");
    // Start masses 10 to 40, as Run(31) sets them. The list of thirty-two below adds 41.
    QList<int> thirtyOne;
    for (int i = 0; i < 31; ++i)
        thirtyOne << 10 + i;
    QList<int> thirtyTwo = thirtyOne;
    thirtyTwo << 41;
    // Takes the list by value, so the shared base lists stay as they are. with(thirtyOne, 6, 15)
    // puts a second 15 right after the one at index 5, which is what duplicating that step gives.
    const auto with = [](QList<int> masses, int at, int mass) {
        masses.insert(at, mass);
        return masses;
    };
    const auto without = [](QList<int> masses, int at) {
        masses.removeAt(at);
        return masses;
    };

    QTest::newRow("1: remove the only step")
        << 1 << "remove" << 0 << atLeastOne << QList<int>() << -1;
    // A new step is recognised by its start mass of 1, below the 10 and up of the run's own steps.
    // It opens at once.
    QTest::newRow("1: insert above the first")
        << 1 << "above" << 0 << QString() << QList<int>({1, 10}) << 0;
    // With "Trigger Setup" open there is no current step, so inserting below appends: the new step
    // gets index 1 and the schedule moves to 2.
    QTest::newRow("1: insert below on Trigger Setup")
        << 1 << "below" << -1 << QString() << QList<int>({10, 1}) << 1;
    // Removing on "Trigger Setup" does nothing and raises no box, even though only one step is
    // left. The complaint about the last step belongs to a step being open.
    QTest::newRow("1: remove on Trigger Setup")
        << 1 << "remove" << -1 << QString() << QList<int>() << -1;
    // The step that moves up into the freed index is opened, so index 0 now shows the start mass
    // 11.
    QTest::newRow("2: remove the first")
        << 2 << "remove" << 0 << QString() << QList<int>({11}) << 0;
    QTest::newRow("2: remove the last") << 2 << "remove" << 1 << QString() << QList<int>({10}) << 0;
    // The schedule can't be duplicated. Unlike inserting below, this is ignored without a box.
    QTest::newRow("2: duplicate on Trigger Setup")
        << 2 << "duplicate" << -1 << QString() << QList<int>() << -1;
    QTest::newRow("31: insert above")
        << 31 << "above" << 5 << QString() << with(thirtyOne, 5, 1) << 5;
    QTest::newRow("31: insert below")
        << 31 << "below" << 5 << QString() << with(thirtyOne, 6, 1) << 6;
    // Going from 31 to 32 is still allowed, and index 31 is the highest a step can have.
    QTest::newRow("31: insert below the last")
        << 31 << "below" << 30 << QString() << with(thirtyOne, 31, 1) << 31;
    QTest::newRow("31: duplicate")
        << 31 << "duplicate" << 5 << QString() << with(thirtyOne, 6, 15) << 6;
    // Index 30 now belongs to "Trigger Setup", so the step before the removed one opens, at 29,
    // rather than the schedule.
    QTest::newRow("31: remove the last")
        << 31 << "remove" << 30 << QString() << without(thirtyOne, 30) << 29;
    QTest::newRow("32: insert above") << 32 << "above" << 5 << atMost << QList<int>() << -1;
    QTest::newRow("32: insert below") << 32 << "below" << 5 << atMost << QList<int>() << -1;
    // The limit also holds for appending from the schedule's item. Duplicating there is ignored
    // anyway.
    QTest::newRow("32: insert below on Trigger Setup")
        << 32 << "below" << -1 << atMost << QList<int>() << -1;
    QTest::newRow("32: duplicate") << 32 << "duplicate" << 5 << atMost << QList<int>() << -1;
    // The open index stays 10 and now holds the step that started at 21.
    QTest::newRow("32: remove a middle step")
        << 32 << "remove" << 10 << QString() << without(thirtyTwo, 10) << 10;
}

void TestConfigurationAccordion::editsByStepCount()
{
    QFETCH(int, steps);
    QFETCH(QString, edit);
    QFETCH(int, current);
    QFETCH(QString, box);
    QFETCH(QList<int>, masses);
    QFETCH(int, opened);

    Run run(steps);
    verifyInStep(run);
    const QList<int> before = run.startMasses();
    // "Trigger Setup" sits right after the steps, so its index equals their number.
    run.accordion->setCurrentTab(current < 0 ? steps : current);
    const int openBefore = run.toolBox()->currentIndex();
    // Both spies start after Run has waited for its own inserts to be announced, so they count
    // just the edit under test.
    QSignalSpy inserted(&run.cfgs, &ConfigurationManager::cfgInserted);
    QSignalSpy removed(&run.cfgs, &ConfigurationManager::cfgRemoved);

    if (edit == QLatin1String("above"))
        run.accordion->insertTabAbove();
    else if (edit == QLatin1String("below"))
        run.accordion->insertTabBelow();
    else if (edit == QLatin1String("duplicate"))
        run.accordion->duplicateTab();
    else
        run.accordion->removeCurrentTab();

    // Also fails on a box nobody expected, since an empty text stands for an empty list of boxes.
    QCOMPARE(run.boxes, box.isEmpty() ? QStringList() : QStringList(box));
    // A new step has the start mass of the defaults.
    QList<int> expected = masses.isEmpty() ? before : masses;
    QCOMPARE(run.startMasses(), expected);
    QCOMPARE(run.toolBox()->currentIndex(), opened < 0 ? openBefore : opened);
    verifyInStep(run);
    // The manager tells the program once the edit has returned.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    // One announcement for an edit that took place and none for one that was refused or ignored.
    QCOMPARE(inserted.size() + removed.size(), masses.isEmpty() ? 0 : 1);
    // Removed panes go once control is back in the event loop.
    QTRY_COMPARE(run.toolBox()->findChildren<ConfigurationPane *>().size(), int(expected.size()));
}

void TestConfigurationAccordion::disabledTitleSurvivesRenumbering()
{
    Run run(3);
    // Without a connection the pane is locked, and click() does nothing on a disabled button.
    run.connectRga();
    run.accordion->setCurrentTab(2);
    run.pane(2)->findChild<QToolButton *>(QStringLiteral("disableButton"))->click();
    QCOMPARE(run.toolBox()->itemText(2), QStringLiteral("3 - Analog (Disabled)"));
    run.accordion->setCurrentTab(0);
    run.accordion->removeCurrentTab();
    // Removing the first step moves the disabled one from index 2 to 1. Its title is composed
    // again with the new number and has to keep the suffix.
    QCOMPARE(run.toolBox()->itemText(1), QStringLiteral("2 - Analog (Disabled)"));
    run.accordion->setCurrentTab(1);
    run.accordion->shiftTabUp();
    // The suffix travels with the step, and the step that took its place doesn't inherit it.
    QCOMPARE(run.toolBox()->itemText(0), QStringLiteral("1 - Analog (Disabled)"));
    QCOMPARE(run.toolBox()->itemText(1), QStringLiteral("2 - Analog"));
    verifyInStep(run);
}

void TestConfigurationAccordion::shifts_data()
{
    // "opened" follows the moved step: moving the first of 10, 11, 12 down gives 11, 10, 12 with
    // index 1 open. A refused move leaves both the order and the open item alone.
    QTest::addColumn<int>("current"); // 3 is "Trigger Setup"
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("masses");
    QTest::addColumn<int>("opened");
    QTest::addColumn<bool>("swapped");

    QTest::newRow("first up") << 0 << true << QList<int>({10, 11, 12}) << 0 << false;
    QTest::newRow("last down") << 2 << false << QList<int>({10, 11, 12}) << 2 << false;
    QTest::newRow("Trigger Setup up") << 3 << true << QList<int>({10, 11, 12}) << 3 << false;
    QTest::newRow("Trigger Setup down") << 3 << false << QList<int>({10, 11, 12}) << 3 << false;
    QTest::newRow("first down") << 0 << false << QList<int>({11, 10, 12}) << 1 << true;
    QTest::newRow("middle up") << 1 << true << QList<int>({11, 10, 12}) << 0 << true;
    QTest::newRow("last up") << 2 << true << QList<int>({10, 12, 11}) << 1 << true;
}

void TestConfigurationAccordion::shifts()
{
    QFETCH(int, current);
    QFETCH(bool, up);
    QFETCH(QList<int>, masses);
    QFETCH(int, opened);
    QFETCH(bool, swapped);

    Run run(3);
    run.connectRga();
    // Started after the run is built, so it sees just the swap made below.
    QSignalSpy swaps(&run.cfgs, &ConfigurationManager::cfgsSwapped);
    run.accordion->setCurrentTab(current);
    // Null when "Trigger Setup" is current. That item has no step buttons, so its rows call the
    // accordion's slots directly.
    ConfigurationPane *moving = run.pane(current);
    // The pane's buttons reach the accordion as requests.
    if (moving) {
        auto *button = moving->findChild<QToolButton *>(up ? QStringLiteral("shiftUpButton")
                                                           : QStringLiteral("shiftDownButton"));
        // Buttons at the ends are off; the slot still refuses.
        if (button->isEnabledTo(moving))
            button->click();
        else
            up ? run.accordion->shiftTabUp() : run.accordion->shiftTabDown();
    } else {
        up ? run.accordion->shiftTabUp() : run.accordion->shiftTabDown();
    }
    QCOMPARE(run.startMasses(), masses);
    QCOMPARE(run.toolBox()->currentIndex(), opened);
    // The very same pane has to turn up at the new index, so a move keeps the pane and its editor
    // instead of building new ones.
    if (moving)
        QCOMPARE(run.toolBox()->widget(opened), moving);
    verifyInStep(run);
    // The swap is announced from the event loop after the shift has returned, so this waits for
    // it.
    QTRY_COMPARE(swaps.size(), swapped ? 1 : 0);
}

void TestConfigurationAccordion::panesLockedByConnectionAndRun()
{
    Run run(2);
    // Panes start out locked, because no RGA is connected yet.
    QVERIFY(run.panesEnabled(false));
    run.connectRga();
    QVERIFY(run.panesEnabled(true));

    // The test emits the manager's signals itself: no scan takes place, and each signal's effect
    // can be checked on its own.
    Q_EMIT run.cfgs.runInitiated();
    QVERIFY(run.panesEnabled(false));
    Q_EMIT run.cfgs.stepStarted(0);
    // Step 0 was started but not ended, as in a run that is stopped midway. The end of the run has
    // to clear its mark.
    Q_EMIT run.cfgs.runEnded();
    QVERIFY(run.panesEnabled(true));
    QCOMPARE(run.runMarks(), QList<bool>({false, false}));

    // The headers stay usable: a locked pane can still be opened and read.
    Q_EMIT run.cfgs.runInitiated();
    run.accordion->setCurrentTab(1);
    QCOMPARE(run.toolBox()->currentIndex(), 1);
    Q_EMIT run.cfgs.stepStarted(1);
    // Losing the connection in the middle of a run clears the mark without waiting for stepEnded
    // or runEnded.
    Q_EMIT run.connections.rgaDisconnected();
    QVERIFY(run.panesEnabled(false));
    QCOMPARE(run.runMarks(), QList<bool>({false, false}));
    // A run ended by the RGA going away leaves the panes locked.
    run.proxy.dropRga();
    // The same signal unlocked the panes further up. What differs is the RGA, so the end of a run
    // may unlock them only while one is connected.
    Q_EMIT run.cfgs.runEnded();
    QVERIFY(run.panesEnabled(false));

    run.connectRga();
    Q_EMIT run.cfgs.stepStarted(0);
    // An error is treated like a lost connection, although the proxy still has its RGA here: the
    // panes lock and the mark of step 0 goes.
    Q_EMIT run.connections.error(QStringLiteral("lost"));
    QVERIFY(run.panesEnabled(false));
    QCOMPARE(run.runMarks(), QList<bool>({false, false}));
    // The schedule's item keeps its icon throughout.
    QVERIFY(!run.toolBox()->itemIcon(2).isNull());
}

void TestConfigurationAccordion::runMarks_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("interval");
    // The marks after step 0 has ended for the first time. A single step run with no pause follows
    // itself directly and keeps its mark; with an interval of 5, or with a second step, the mark
    // goes.
    QTest::addColumn<QList<bool>>("afterFirstEnded");

    QTest::newRow("one step, interval 0 keeps the mark") << 1 << 0 << QList<bool>({true});
    QTest::newRow("one step, interval 5") << 1 << 5 << QList<bool>({false});
    QTest::newRow("two steps, interval 0") << 2 << 0 << QList<bool>({false, false});
}

void TestConfigurationAccordion::runMarks()
{
    QFETCH(int, steps);
    QFETCH(int, interval);
    QFETCH(QList<bool>, afterFirstEnded);

    Run run(steps);
    // Set before the run begins, because the mark's fate at stepEnded depends on it.
    run.cfgs.schedule()->t_setInterval(interval);
    Q_EMIT run.cfgs.runInitiated();
    Q_EMIT run.cfgs.stepStarted(0);
    QVERIFY(run.runMarks().at(0));
    // Copies of one QIcon share their cache key while a newly made icon gets another, so an equal
    // key later on proves that the icon was reused.
    const qint64 mark = run.toolBox()->itemIcon(0).cacheKey();
    // The key says nothing about the picture, so that is compared separately.
    QCOMPARE(iconImage(run.toolBox()->itemIcon(0)),
             iconImage(QIcon(QStringLiteral(":/images/run.png"))));
    Q_EMIT run.cfgs.stepEnded(0);
    QCOMPARE(run.runMarks(), afterFirstEnded);
    // Every mark is the one icon: an icon made anew per step would leave a
    // new scaled copy in the pixmap cache every cycle of a long run.
    Q_EMIT run.cfgs.stepStarted(0);
    QCOMPARE(run.toolBox()->itemIcon(0).cacheKey(), mark);
    Q_EMIT run.cfgs.stepEnded(0);
    if (steps > 1) {
        // Step 0 has ended by now, so the mark is on step 1 alone.
        Q_EMIT run.cfgs.stepStarted(1);
        QCOMPARE(run.runMarks(), QList<bool>({false, true}));
    }
    // "Trigger Setup" is no step.
    const QImage schedule = iconImage(run.toolBox()->itemIcon(steps));
    // An index equal to the number of steps points at the schedule's item. Neither signal may
    // change its icon.
    Q_EMIT run.cfgs.stepStarted(steps);
    Q_EMIT run.cfgs.stepEnded(steps);
    QCOMPARE(iconImage(run.toolBox()->itemIcon(steps)), schedule);
    Q_EMIT run.cfgs.runEnded();
    // Clears the mark that the row with one step and interval 0 kept until now. The parentheses
    // matter: they make a list of that many false entries, where braces would list the two values.
    QCOMPARE(run.runMarks(), QList<bool>(steps, false));
}

// The control panel takes the accordion's least width: neither the mark a
// run puts on the running step nor another item opened (a step of pressure
// versus time, the trigger setup) changes it, so the panel keeps its width.
void TestConfigurationAccordion::leastWidthKeptThroughRunAndItems()
{
    Run run(2);
    // The second step gets the wide editor with the gas table, which makes it the likeliest to
    // push the least width up.
    run.cfgs.changeCfgMode(1, ScanMode_PressureVsTime);
    QTest::qWait(1);
    // Builds the panes for the changed steps before the width is measured, so the wide editor
    // already counts in the reference value.
    run.accordion->reloadCfgs();
    run.accordion->resize(run.accordion->sizeHint());
    run.accordion->show();
    QVERIFY(QTest::qWaitForWindowExposed(run.accordion.get()));
    const int least = run.accordion->minimumSizeHint().width();
    QStringList changes;
    // Pending layout requests are handled first, otherwise the hint could still be the one from
    // before the change. Differences are collected instead of failing at once, so one report names
    // each moment at which the width moved.
    const auto look = [&](const QString &when) {
        QCoreApplication::processEvents();
        const int now = run.accordion->minimumSizeHint().width();
        if (now != least)
            changes << QStringLiteral("%1: %2 px, was %3").arg(when).arg(now).arg(least);
    };
    run.accordion->setCurrentTab(1);
    look(QStringLiteral("pressure versus time open"));
    // Opened by title, so the line doesn't depend on the number of steps.
    run.accordion->setCurrentTabByTitle(kTriggerSetup);
    look(QStringLiteral("trigger setup open"));
    run.accordion->setCurrentTab(0);
    Q_EMIT run.cfgs.runInitiated();
    Q_EMIT run.cfgs.stepStarted(0);
    look(QStringLiteral("first step marked"));
    // The mark passes from one step to the other, as it would in a real cycle, and the run's end
    // then removes it.
    Q_EMIT run.cfgs.stepEnded(0);
    Q_EMIT run.cfgs.stepStarted(1);
    look(QStringLiteral("second step marked"));
    Q_EMIT run.cfgs.runEnded();
    look(QStringLiteral("run ended"));
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join(QStringLiteral("; "))));
}

// A pressure-versus-time step of nine gases with background subtraction,
// its more options open, in a panel made shorter step by step: Apply and the
// step buttons stay whole in view, and the editor's lowest controls can be
// scrolled to.
void TestConfigurationAccordion::stepButtonsStayInView()
{
    Run run(1);
    run.connectRga();
    MultiMassCfg *step = nineGasStep(run);
    QVERIFY(step);
    // Set on the step before the pane is rebuilt, so the pane comes up with its more options open
    // and the background controls at the bottom.
    step->setBgModeEnabled(true);
    QTest::qWait(1);
    run.accordion->reloadCfgs();
    run.accordion->setCurrentTab(0);
    // The least width together with plenty of height is the start: the loop below lowers just the
    // height.
    run.accordion->resize(run.accordion->minimumSizeHint().width(), 1000);
    run.accordion->show();
    QVERIFY(QTest::qWaitForWindowExposed(run.accordion.get()));
    ConfigurationPane *pane = run.pane(0);
    QWidget *options = pane->findChild<QWidget *>(QStringLiteral("advOptionsContainer"));
    QVERIFY(options);
    // The options may open some time after the window is exposed, so the test waits for them
    // before it measures.
    QTRY_VERIFY_WITH_TIMEOUT(options->isVisible(), 10000);
    // Stands for the end of the editor: if this control can be reached, those above it can too.
    auto *lowest = pane->findChild<QWidget *>(QStringLiteral("bgMinusDataRadButton"));
    QVERIFY(lowest);

    // Whole inside every scrolling view it lies in.
    const auto inView = [](const QWidget *widget) {
        // Climbs through all ancestors and stops at those whose parent is a scroll area, which are
        // the viewports that can clip the widget. With nested views the widget has to fit in each
        // one. A widget that lies in no scrolling view passes.
        for (const QWidget *view = widget->parentWidget(); view; view = view->parentWidget()) {
            if (!qobject_cast<const QAbstractScrollArea *>(view->parentWidget()))
                continue;
            // In the viewport's own coordinates. A button 20 px high at y 690 doesn't fit in a
            // view of 700 px, because it would end at 710.
            const QRect shown(widget->mapTo(view, QPoint(0, 0)), widget->size());
            if (!view->rect().contains(shown))
                return false;
        }
        return true;
    };
    QStringList findings;
    // Visits 31 heights, from 1000 down to 400 px. The findings are gathered, so a failure lists
    // each height at which something was cut off.
    for (int height = 1000; height >= 400; height -= 20) {
        run.accordion->resize(run.accordion->width(), height);
        // Handling one layout request can post the next one for a parent or child, so a single
        // turn might leave the geometry half settled.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        // Checked before any scrolling for the lowest control, since these buttons have to be in
        // view without help.
        for (const char *name : {"applyButton", "disableButton", "addButton", "shiftUpButton",
                                 "shiftDownButton", "xButton"}) {
            auto *button = pane->findChild<QWidget *>(QLatin1String(name));
            if (!inView(button))
                findings << QStringLiteral("%1 at %2 px").arg(QLatin1String(name)).arg(height);
        }
        // Finds the nearest scroll area around the control and scrolls it as little as needed,
        // with no margin. Outer areas are left alone, so the control has to be reachable through
        // the inner one.
        for (QWidget *view = lowest->parentWidget(); view; view = view->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(view->parentWidget())) {
                area->ensureWidgetVisible(lowest, 0, 0);
                break;
            }
        }
        // A control that is still cut off after scrolling is taller than the view, lies outside
        // the scrolled part, or is clipped by another view.
        if (!inView(lowest))
            findings << QStringLiteral("%1 out of reach at %2 px").arg(lowest->objectName()).arg(height);
    }
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QStringLiteral(", "))));
}

void TestConfigurationAccordion::openedOptionsScrollIntoView_data()
{
    QTest::addColumn<bool>("background");
    // The two rows end in different ways: options that fit have to be shown whole, while those
    // taller than the view have to start with the button at its top.
    QTest::newRow("a few options") << false;
    QTest::newRow("background options taller than the view") << true;
}

// A pressure-versus-time step of nine gases in a short panel: the user opens
// More Options below the gas table, and the editor scrolls to show what
// opened, as much of it as fits, the More Options button still in view.
void TestConfigurationAccordion::openedOptionsScrollIntoView()
{
    QFETCH(bool, background);
    Run run(1);
    run.connectRga();
    MultiMassCfg *step = nineGasStep(run);
    QVERIFY(step);
    // Decides how tall the options are and whether they are open at the start.
    step->setBgModeEnabled(background);
    QTest::qWait(1);
    run.accordion->reloadCfgs();
    run.accordion->setCurrentTab(0);
    // Short enough that what opens below the gas table can't already be in view.
    run.accordion->resize(run.accordion->minimumSizeHint().width(), 520);
    run.accordion->show();
    QVERIFY(QTest::qWaitForWindowExposed(run.accordion.get()));
    ConfigurationPane *pane = run.pane(0);
    auto *area = pane->findChild<QScrollArea *>(QStringLiteral("editorScrollArea"));
    QVERIFY(area);
    auto *button = pane->findChild<QToolButton *>(QStringLiteral("advOptionsButton"));
    auto *options = pane->findChild<QWidget *>(QStringLiteral("advOptionsContainer"));
    QVERIFY(button && options);
    QWidget *contents = area->widget();
    QWidget *viewport = area->viewport();
    // Open with background subtraction on: the user closes them first.
    QTRY_COMPARE_WITH_TIMEOUT(options->isVisible(), background, 10000);
    // Closing them first makes both rows test the same act, a user's click that opens closed
    // options.
    if (background) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!options->isVisible(), 10000);
    }
    // The button shows, at the view's foot, before it opens the options.
    QTRY_VERIFY_WITH_TIMEOUT(contents->height() >= contents->minimumSizeHint().height(), 10000);
    // With no margin the view scrolls just far enough to show the button, so what opens below it
    // starts out of sight and the editor has to scroll by itself.
    area->ensureWidgetVisible(button, 0, 0);

    QTest::mouseClick(button, Qt::LeftButton);
    // Waits until the options are laid out below the button and the contents have grown to hold
    // them. Checking earlier could pass on old geometry, with the options not yet at their final
    // place.
    QTRY_VERIFY_WITH_TIMEOUT(options->isVisible() && options->y() > button->y()
                                 && contents->height() >= contents->minimumSizeHint().height(),
                             10000);
    // Relative to the visible part: negative once the widget's top has been scrolled out above.
    const auto top = [viewport](const QWidget *widget) { return widget->mapTo(viewport, QPoint(0, 0)).y(); };
    // Whole in view, or filling the view from the button down.
    const auto revealed = [&] {
        // In a view of 300 px, options from 90 to 280 pass wherever the button stands in view.
        // Options 400 px tall can't fit, so they pass only with the button at exactly 0, where as
        // much of them shows as possible.
        const int bottom = top(options) + options->height();
        return top(button) >= 0 && (bottom <= viewport->height() || top(button) == 0);
    };
    // Polled, because the scroll follows the opening and may come a few event loop turns later.
    QTRY_VERIFY2_WITH_TIMEOUT(revealed(), qPrintable(QStringLiteral("button at %1, options %2 to %3 px in a view of %4 px")
                                                        .arg(top(button))
                                                        .arg(top(options))
                                                        .arg(top(options) + options->height())
                                                        .arg(viewport->height())),
                              10000);
}

void TestConfigurationAccordion::peakTuningEmptiesAndRestoreRebuilds()
{
    Run run(3);
    run.connectRga();
    // Opens another item than the first, so that the index checked after the restore means
    // something.
    run.accordion->setCurrentTab(2);
    // Peak tuning takes all items away, "Trigger Setup" included, and the title of the open item
    // becomes empty rather than keeping its last value.
    Q_EMIT run.cfgs.peakTuneCfgsUpdated(0);
    QCOMPARE(run.toolBox()->count(), 0);
    QCOMPARE(run.accordion->currentTabTitle(), QString());
    // Step signals of the peak-tune run find nothing to mark.
    Q_EMIT run.cfgs.stepStarted(0);
    Q_EMIT run.cfgs.cfgsRestored();
    verifyInStep(run);
    // The item that was open before, at index 2, isn't remembered: the rebuilt accordion opens on
    // its first step.
    QCOMPARE(run.toolBox()->currentIndex(), 0);
    // New panes have to take on the present lock state. The RGA stayed connected, so they are
    // usable without a further signal.
    QVERIFY(run.panesEnabled(true));
    // A loaded list is shown the same way.
    run.cfgs.removeCfg(0);
    // The step was removed at the manager rather than through the accordion, and this signal has
    // the items built again from the list of two.
    Q_EMIT run.cfgs.cfgsUpdated();
    verifyInStep(run);
    // The panes of the earlier builds are deleted later, so their number drops to two only after
    // the event loop has run.
    QTRY_COMPARE(run.toolBox()->findChildren<ConfigurationPane *>().size(), 2);
}

void TestConfigurationAccordion::openItemByIndexAndTitle()
{
    Run run(2);
    // A new accordion opens on its first step.
    QCOMPARE(run.accordion->currentTabTitle(), QStringLiteral("1 - Analog"));
    run.accordion->setCurrentTabByTitle(kTriggerSetup);
    QCOMPARE(run.toolBox()->currentIndex(), 2);
    QCOMPARE(run.accordion->currentTabTitle(), kTriggerSetup);
    // Both lie outside the items 0 to 2 and have to be ignored, not moved to the nearest one.
    for (int index : {-1, 3})
        run.accordion->setCurrentTab(index);
    // Titles are matched exactly: neither the lower case here nor the trailing space below finds
    // an item, so the schedule stays open through all four attempts.
    run.accordion->setCurrentTabByTitle(QStringLiteral("trigger setup"));
    run.accordion->setCurrentTabByTitle(QStringLiteral("2 - Analog "));
    QCOMPARE(run.toolBox()->currentIndex(), 2);
    run.accordion->setCurrentTabByTitle(QStringLiteral("2 - Analog"));
    QCOMPARE(run.toolBox()->currentIndex(), 1);
}

void TestConfigurationAccordion::paneModeChange_data()
{
    // Modes by number: 1 Analog, 2 Histogram, 3 Pressure vs Time, 4 Leak Test, 5 Hardware Control.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The mass range carries over just between Analog and Histogram. The detector carries over
    // between all modes but Hardware Control, which has none, so passing through that mode loses
    // both.
    QTest::addColumn<bool>("keepsRange");
    QTest::addColumn<bool>("keepsDetector");
    QTest::addColumn<bool>("massRangeEditor");

    QTest::newRow("Analog to Histogram") << 1 << 2 << true << true << true;
    QTest::newRow("Histogram to Analog") << 2 << 1 << true << true << true;
    QTest::newRow("Analog to Pressure vs Time") << 1 << 3 << false << true << false;
    QTest::newRow("Pressure vs Time to Leak Test") << 3 << 4 << false << true << false;
    QTest::newRow("Leak Test to Histogram") << 4 << 2 << false << true << true;
    QTest::newRow("Analog to Hardware Control") << 1 << 5 << false << false << false;
    QTest::newRow("Hardware Control to Analog") << 5 << 1 << false << false << true;
}

void TestConfigurationAccordion::paneModeChange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, keepsRange);
    QFETCH(bool, keepsDetector);
    QFETCH(bool, massRangeEditor);

    Run run(1);
    run.cfgs.changeCfgMode(0, from);
    // Null for Hardware Control, where there is no detector to set. The row from 5 to 1 expects a
    // detector other than 1, so this value can be told from the one a new step starts with.
    if (auto *scan = qobject_cast<ScanCfg *>(run.cfgs.cfgs().at(0)))
        scan->setDetector(1);
    // Values a new step doesn't start with, so finding both later proves they were copied.
    if (MassRangeCfg *cfg = massRange(run.cfgs.cfgs().at(0))) {
        cfg->setStartMass(7);
        cfg->setStopMass(50);
    }
    // The mode was changed at the manager, so the pane is built again to start from the mode the
    // row names.
    Q_EMIT run.cfgs.cfgsUpdated();
    QTest::qWait(0);
    ConfigurationPane *pane = run.pane(0);
    QCOMPARE(run.toolBox()->itemText(0), QStringLiteral("1 - %1").arg(scanModeText(from)));

    // Made after the wait above, so the announcement of the preparing mode change can't be taken
    // for the one under test.
    QSignalSpy updated(&run.cfgs, &ConfigurationManager::cfgUpdated);
    pane->findChild<QComboBox *>(QStringLiteral("scanModeCbox"))->setCurrentText(scanModeText(to));
    // Read from the list again, since changing the mode may replace the step object.
    BaseCfg *cfg = run.cfgs.cfgs().at(0);
    QCOMPARE(int(cfg->mode()), to);
    QCOMPARE(run.toolBox()->itemText(0), QStringLiteral("1 - %1").arg(scanModeText(to)));
    auto *scan = qobject_cast<ScanCfg *>(cfg);
    // Covers two outcomes with one comparison: a step without a detector and a step whose detector
    // was reset both count as not kept.
    QCOMPARE(scan && scan->detector() == 1, keepsDetector);
    MassRangeCfg *range = massRange(cfg);
    QCOMPARE(range && range->startMass() == 7 && range->stopMass() == 50, keepsRange);
    QCOMPARE(qobject_cast<MassRangeCfgUi *>(pane->editor()) != nullptr, massRangeEditor);
    // Every mode has its editor.
    QVERIFY(pane->editor());
    QCOMPARE(pane->editor()->scanMode(), to);
    if (massRangeEditor) {
        QCOMPARE(pane->editor()->scanMode(), to);
        QCOMPARE(pane->findChild<QSpinBox *>(QStringLiteral("startMassBox"))->value(),
                 range->startMass());
    }
    QVERIFY(updated.wait(5000));
    // The arguments are the step's index, its old mode and its new mode.
    QCOMPARE(updated.first(), QVariantList({0, from, to}));
}

void TestConfigurationAccordion::pendingScriptStoredFirst_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("run start checks") << "run";
    QTest::newRow("accordion rebuilt") << "rebuild";
}

// Script text typed just now, before the editor's store delay has passed,
// is in the step when a run is about to start and when the accordion is
// rebuilt.
void TestConfigurationAccordion::pendingScriptStoredFirst()
{
    QFETCH(QString, event);
    Run run(1);
    run.cfgs.changeCfgMode(0, ScanMode_HardwareControl);
    // Gives the step's pane the script editor to type into.
    Q_EMIT run.cfgs.cfgsUpdated();
    QTest::qWait(0);
    ConfigurationPane *pane = run.pane(0);
    QVERIFY(qobject_cast<ControlCfgUi *>(pane->editor()));
    auto *step = qobject_cast<ControlCfg *>(run.cfgs.cfgs().at(0));
    const QString script = QStringLiteral("IDLE 2\nee 75");
    pane->findChild<QTextEdit *>(QStringLiteral("scriptEdit"))->setPlainText(script);
    // Proves that the text is still waiting in the editor. If it were stored at once, the checks
    // below would say nothing.
    QVERIFY(step->script().isEmpty());

    if (event == QLatin1String("run")) {
        QString errMsg;
        // The signal is answered before emit returns: the script is compared without a turn of the
        // event loop, so the editor can't leave the storing to its timer.
        Q_EMIT run.cfgs.preScanCheckRequested(errMsg);
        QCOMPARE(step->script(), script);
        return;
    }
    // The step outlives its editor here.
    Q_EMIT run.cfgs.cfgsUpdated();
    // Deletes the replaced editor now instead of at some later turn, so the comparison below runs
    // after it is gone and its text has to be in the step by then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(step->script(), script);
}

void TestConfigurationAccordion::paneDisableButton()
{
    Run run(2);
    // Needed for the clicks below, which a locked pane would swallow.
    run.connectRga();
    ConfigurationPane *pane = run.pane(1);
    BaseCfg *cfg = run.cfgs.cfgs().at(1);
    QSignalSpy disabledChanged(cfg, &BaseCfg::disabledChanged);
    auto *button = pane->findChild<QToolButton *>(QStringLiteral("disableButton"));
    auto *combo = pane->findChild<QComboBox *>(QStringLiteral("scanModeCbox"));
    const QImage dim = iconImage(QIcon(QStringLiteral(":/images/unavailable-dimgray.png")));
    const QImage orange = iconImage(QIcon(QStringLiteral(":/images/unavailable-orange.png")));
    // Also catches pictures that didn't load: two empty images would be equal, and the icon checks
    // would then pass without meaning.
    QVERIFY(dim != orange);
    QCOMPARE(iconImage(button->icon()), dim);

    button->click();
    QVERIFY(cfg->isDisabled());
    QCOMPARE(iconImage(button->icon()), orange);
    // Disabling a step locks its editor and its mode, but Apply and the button itself stay usable,
    // otherwise the step couldn't be enabled again from here.
    QVERIFY(!pane->editor()->isEnabled());
    QVERIFY(!combo->isEnabled());
    QVERIFY(pane->findChild<QPushButton *>(QStringLiteral("applyButton"))->isEnabled());
    QCOMPARE(run.toolBox()->itemText(1), QStringLiteral("2 - Analog (Disabled)"));

    button->click();
    QVERIFY(!cfg->isDisabled());
    QCOMPARE(iconImage(button->icon()), dim);
    QVERIFY(pane->editor()->isEnabled());
    QVERIFY(combo->isEnabled());
    QCOMPARE(run.toolBox()->itemText(1), QStringLiteral("2 - Analog"));
    // A click in the pane changes the step without emitting disabledChanged, which is left for
    // changes that come from elsewhere.
    QCOMPARE(disabledChanged.size(), 0);

    // Set from elsewhere, the pane follows without toggling back.
    cfg->setDisabled(true);
    // The button takes on the state without acting as if it were clicked: were it to toggle the
    // step in return, the title and the editor below would be back to enabled.
    QVERIFY(button->isChecked());
    QVERIFY(!pane->editor()->isEnabled());
    QCOMPARE(run.toolBox()->itemText(1), QStringLiteral("2 - Analog (Disabled)"));

    // A pane built for a disabled step opens disabled.
    Q_EMIT run.cfgs.cfgsUpdated();
    // Looked up again because the rebuild replaces the panes. The earlier pane, button and combo
    // pointers belong to the old one and aren't used from here on.
    ConfigurationPane *rebuilt = run.pane(1);
    QVERIFY(rebuilt->findChild<QToolButton *>(QStringLiteral("disableButton"))->isChecked());
    QVERIFY(!rebuilt->editor()->isEnabled());
    QVERIFY(!rebuilt->findChild<QComboBox *>(QStringLiteral("scanModeCbox"))->isEnabled());
    QCOMPARE(run.toolBox()->itemText(1), QStringLiteral("2 - Analog (Disabled)"));
}

void TestConfigurationAccordion::paneApplyAnnouncesStep()
{
    Run run(3);
    run.connectRga();
    QSignalSpy updated(&run.cfgs, &ConfigurationManager::cfgUpdated);
    // Gives the step a mode other than the default. Its own announcement is awaited and cleared,
    // so what the spy holds later comes from Apply.
    run.cfgs.changeCfgMode(2, ScanMode_Histogram);
    QVERIFY(updated.wait(5000));
    updated.clear();
    Q_EMIT run.cfgs.cfgsUpdated();
    run.pane(2)->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    // Announced from the event loop, not inside the click.
    QCOMPARE(updated.size(), 0);
    QVERIFY(updated.wait(5000));
    // Index 2, and Histogram (2) as both old and new mode: Apply announces the step in the same
    // form as a mode change, with the mode unchanged.
    QCOMPARE(updated.first(), QVariantList({2, 2, 2}));
}

void TestConfigurationAccordion::paneAddMenu()
{
    Run run(2);
    run.connectRga();
    run.accordion->setCurrentTab(0);
    ConfigurationPane *pane = run.pane(0);
    QCOMPARE(pane->addNewAction()->text(), QStringLiteral("Add New Step"));
    QCOMPARE(pane->addNewAction()->toolTip(),
             QStringLiteral("Add a new step after the current one"));
    QCOMPARE(pane->duplicateAction()->toolTip(),
             QStringLiteral("Duplicate the current step and append to it"));
    // The menu is looked up after this click, which is the way a user gets to it.
    pane->findChild<QToolButton *>(QStringLiteral("addButton"))->click();
    auto *menu = pane->findChild<QMenu *>();
    QVERIFY(menu);
    // The menu holds the pane's own actions in this order, so triggering them directly below does
    // what picking them in the menu does.
    QCOMPARE(menu->actions(), QList<QAction *>({pane->addNewAction(), pane->duplicateAction()}));
    // The copy goes right after its original and opens: 10, 11 becomes 10, 10, 11 with index 1
    // open.
    pane->duplicateAction()->trigger();
    QCOMPARE(run.startMasses(), QList<int>({10, 10, 11}));
    QCOMPARE(run.toolBox()->currentIndex(), 1);
    // Triggered from the pane of the copy, so the new step, start mass 1, lands at index 2 and not
    // at the end of the list.
    run.pane(1)->addNewAction()->trigger();
    QCOMPARE(run.startMasses(), QList<int>({10, 10, 1, 11}));
    QCOMPARE(run.toolBox()->currentIndex(), 2);
    // The step just added is the open one, so its removal gives back the list from before.
    run.pane(2)->findChild<QToolButton *>(QStringLiteral("xButton"))->click();
    QCOMPARE(run.startMasses(), QList<int>({10, 10, 11}));
    verifyInStep(run);
}

// With "--shot <folder>", pictures of the accordion on an analog step being
// run and on "Trigger Setup" instead of the tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // One style for all desktops, so sizes and pictures don't depend on the native one.
    QApplication::setStyle(QStringLiteral("fusion"));
    // Taken only with a folder after it. Otherwise the arguments go to QTest as usual.
    if (argc > 2 && QByteArray(argv[1]) == "--shot") {
        Run run(3);
        run.connectRga();
        for (BaseCfg *cfg : run.cfgs.cfgs())
            cfg->setRgaModel(320);
        run.cfgs.changeCfgMode(1, ScanMode_Histogram);
        massRange(run.cfgs.cfgs().at(1))->setEnableAveraging(true);
        run.cfgs.cfgs().at(2)->setDisabled(true);
        run.cfgs.schedule()->t_setInterval(10);
        run.cfgs.schedule()->t_setEnableNCycles(true);
        // The steps were changed directly, so the panes are built again before anything is drawn.
        // The mark comes after this, since it belongs to the items that will be pictured.
        Q_EMIT run.cfgs.cfgsUpdated();
        Q_EMIT run.cfgs.stepStarted(0);
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        run.accordion->resize(330, 720);
        run.accordion->show();
        // Gives the opened item about 200 ms, in 20 short rounds, to lay itself out and repaint
        // before it is drawn into the file.
        const auto save = [&](int item, const char *name) {
            run.accordion->setCurrentTab(item);
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(10);
            }
            run.accordion->grab().save(folder.filePath(QString::fromLatin1(name)));
        };
        save(0, "run-editor-analog.png");
        save(1, "run-editor-histogram.png");
        // Item 3 is "Trigger Setup", right after the three steps.
        save(3, "run-editor-schedule.png");
        return 0;
    }
    TestConfigurationAccordion test;
    // Returns the number of failed tests as the exit code, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_configurationaccordion.moc"
