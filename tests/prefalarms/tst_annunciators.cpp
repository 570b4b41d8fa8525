/*
 * Checks the boxes that show a mass's value and alarm state, and the pane that arranges them in a
 * grid. An AlarmStep supplies masses, thresholds and measured cycles, while a TestAlarmHost plays
 * the surroundings: whether a run is on, which player takes alarms, and the indicator that records
 * reports. A test fills the step, builds a box or pane on it, then calls updateData() or emits a
 * signal of the step and reads back state, colours and texts. The host is created first and so
 * outlives the widgets, and a test that lends it a player takes the player back before the end.
 */
#include "AlarmTestSupport.h"

#include "prefalarms/AnnunciatorPane.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Lets the data tables carry these types through addColumn and QFETCH.
Q_DECLARE_METATYPE(AlarmThresholds)
Q_DECLARE_METATYPE(AlarmState)

namespace {
// An empty list makes boxStates() skip setThresholds(), so the mass has no entry at all; five
// values of -1 are an entry with nothing set.
const AlarmThresholds noEntry {};

QColor background(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

// Rows and columns the pane's grid uses.
QSize gridShape(const AnnunciatorPane &pane)
{
    // The shape comes from the highest occupied row and column, so rows or columns without a box
    // at the end are not counted.
    int rows = 0;
    int columns = 0;
    for (AnnunciatorBox *box : pane.boxes()) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        const int index = pane.grid()->indexOf(box);
        // A box outside the grid gives an invalid size, which equals no expected shape.
        if (index < 0)
            return {};
        pane.grid()->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        rows = qMax(rows, row + 1);
        columns = qMax(columns, column + 1);
    }
    return {columns, rows};
}

// Tells whether the text at this point size takes at most a fifth of the area's height and half
// its width. For 420 x 360 the limits are 72 and 210 pixels; the divisions round down.
bool fits(const QFont &font, int size, const QString &text, QSize area)
{
    QFont probe(font);
    probe.setPointSize(size);
    const QRect box = QFontMetrics(probe).boundingRect(QRect(), Qt::AlignCenter, text);
    return box.height() <= area.height() / 5 && box.width() <= area.width() / 2;
}
} // namespace

class TestAnnunciators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test; the expected value texts such as 2.00e-07 need the decimal point of
    // the C locale.
    void init() { QLocale::setDefault(QLocale::c()); }
    void boxStates_data();
    void boxStates();
    void reportsOnlyDuringRun_data();
    void reportsOnlyDuringRun();
    void nameAndDisabledMasses();
    void scalingFactorFirstBoxOnly();
    void scanSelection();
    void rebuildForgetsOldBoxes();
    void wrongMode();
    void arrangement_data();
    void arrangement();
    void sizeChangedAfterResize();
    void fontFitting_data();
    void fontFitting();
    void alarmFont();
};

void TestAnnunciators::boxStates_data()
{
    QTest::addColumn<AlarmThresholds>("thresholds"); // empty: no entry for the mass
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("selected");
    QTest::addColumn<AlarmState>("state");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("value");

    const QColor white(Qt::white);
    const QColor green(QStringLiteral("#1dd102"));
    // The order is high-high, high, low, low-low and audible reference, and -1 marks one that is
    // not set. With this list 2e-7 passes only the high limit of 1e-7, while 2e-6 passes both and
    // gives the more severe state.
    const AlarmThresholds high {1e-6, 1e-7, -1, -1, -1};
    const AlarmThresholds low {-1, -1, 1e-8, 1e-9, -1};
    QTest::newRow("no entry") << noEntry << QList<double> {2.5e-7} << -1 << AlarmState::NotSet
                              << white << "Alarms not set"
                              << "2.50e-07";
    // A missing value counts as NoValue only when some threshold is set; the next row has none set
    // and stays NotSet. Both show zero as the value.
    QTest::newRow("no value, alarms set")
        << high << QList<double> {} << -1 << AlarmState::NoValue << white << "Alarm Not Available"
        << "0.00e+00";
    QTest::newRow("no value, none set") << AlarmThresholds {-1, -1, -1, -1, -1} << QList<double> {}
                                        << -1 << AlarmState::NotSet << white << "Alarms not set"
                                        << "0.00e+00";
    QTest::newRow("above both highs") << high << QList<double> {2e-6} << -1 << AlarmState::HighHigh
                                      << QColor(255, 4, 0) << "Extremely high"
                                      << "2.00e-06";
    QTest::newRow("above high") << high << QList<double> {2e-7} << -1 << AlarmState::High
                                << QColor(255, 85, 0) << "High"
                                << "2.00e-07";
    // The comparison is strict, so a value exactly on the limit raises no alarm.
    QTest::newRow("equal to high is normal")
        << high << QList<double> {1e-7} << -1 << AlarmState::Normal << green << "Normal"
        << "1.00e-07";
    QTest::newRow("below both lows") << low << QList<double> {1e-10} << -1 << AlarmState::LowLow
                                     << QColor(16, 183, 255) << "Extremely Low"
                                     << "1.00e-10";
    QTest::newRow("below low") << low << QList<double> {5e-9} << -1 << AlarmState::Low
                               << QColor(12, 132, 184) << "Low"
                               << "5.00e-09";
    // The reference alone is enough to leave NotSet, but it raises no alarm: 5e-6 is well above
    // 1e-7 and still Normal.
    QTest::newRow("only the reference set")
        << AlarmThresholds {-1, -1, -1, -1, 1e-7} << QList<double> {5e-6} << -1
        << AlarmState::Normal << green << "Normal"
        << "5.00e-06";
    // Index 0 picks 5e-8, although the latest value, 2e-6, would be HighHigh.
    QTest::newRow("selected scan")
        << high << QList<double> {5e-8, 2e-6} << 0 << AlarmState::Normal << green << "Normal"
        << "5.00e-08";
    // There are only two values, so index 7 falls back to the last one, as -1 does.
    QTest::newRow("selected beyond the series: latest")
        << high << QList<double> {5e-8, 2e-6} << 7 << AlarmState::HighHigh << QColor(255, 4, 0)
        << "Extremely high"
        << "2.00e-06";
}

void TestAnnunciators::boxStates()
{
    QFETCH(AlarmThresholds, thresholds);
    QFETCH(QList<double>, values);
    QFETCH(int, selected);
    QFETCH(AlarmState, state);
    QFETCH(QColor, colour);
    QFETCH(QString, status);
    QFETCH(QString, value);

    TestAlarmHost host;
    AlarmStep s({28});
    if (!thresholds.isEmpty())
        s.setThresholds(28, thresholds);
    // One cycle per value, so the list becomes the history of the series; an empty list leaves the
    // series without values.
    for (double v : values)
        s.cycle({v});
    AnnunciatorBox box(s.step->massSeries(0), &s.view);
    // Selected before updateData(), which works out the state from the selected scan.
    box.setSelectedScanIndex(selected);
    box.updateData();
    QCOMPARE(box.state(), state);
    QCOMPARE(background(&box), colour);
    // Without this flag the palette's colour would be set but not painted by a child widget.
    QVERIFY(box.autoFillBackground());
    QCOMPARE(box.statusLabel()->text(), status);
    QCOMPARE(box.valueLabel()->text(), value);
    const QColor text
        = status == QLatin1String("Alarms not set") ? QColor(Qt::gray) : QColor(Qt::black);
    QCOMPARE(box.statusLabel()->palette().color(QPalette::WindowText), text);
}

void TestAnnunciators::reportsOnlyDuringRun_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("reported");

    QTest::newRow("alarm during a run") << true << 2e-6 << true;
    QTest::newRow("alarm without a run") << false << 2e-6 << false;
    QTest::newRow("normal during a run") << true << 1e-8 << false;
}

void TestAnnunciators::reportsOnlyDuringRun()
{
    QFETCH(bool, running);
    QFETCH(double, value);
    QFETCH(bool, reported);

    TestAlarmHost host;
    host.running = running;
    // Never started: here it only counts the alarm entries that the box adds and removes.
    AlarmPlayer player(QString(), 95);
    host.player = &player;
    AlarmStep s({28});
    s.setThresholds(28, {1e-6, -1, -1, -1, -1});
    s.cycle({value});
    AnnunciatorBox box(s.step->massSeries(0), &s.view);
    // Updated twice to show that reports repeat: the indicator hears both times, and in an alarm
    // the player gains two entries.
    box.updateData();
    box.updateData();
    // The box shows its state whatever the run does.
    QCOMPARE(isAlarmState(box.state()), value > 1e-6);
    QCOMPARE(host.indicator.reports.size(), 2);
    QCOMPARE(host.indicator.lastOf(&box), reported);
    QCOMPARE(player.alarmCount(), reported ? 2 : 0);

    // Back to normal: every entry of the box goes.
    s.step->data().series[0]->values.last() = 1e-8;
    box.updateData();
    QCOMPARE(host.indicator.lastOf(&box), false);
    QCOMPARE(player.alarmCount(), 0);
    // The player was declared after the host and is destroyed before it, so the host must not keep
    // the pointer.
    host.player = nullptr;
}

void TestAnnunciators::nameAndDisabledMasses()
{
    TestAlarmHost host;
    // Mass 28 is disabled, so a cycle carries two values, for 18 and 44, and the boxes are
    // numbered without the gap: box 1 is mass 44 with 2e-7.
    AlarmStep s({18, 28, 44}, 3, {28});
    s.cycle({1e-7, 2e-7});
    AnnunciatorPane pane(s.step.get(), &s.view);
    QCOMPARE(pane.boxes().size(), 2);
    QCOMPARE(pane.boxes().at(0)->mass(), 18);
    QCOMPARE(pane.boxes().at(1)->mass(), 44);
    QCOMPARE(pane.boxes().at(1)->nameLabel()->text(), QStringLiteral("G44\n\r(44 AMU)"));
    pane.updateData();
    QCOMPARE(pane.boxes().at(1)->valueLabel()->text(), QStringLiteral("2.00e-07"));
    QCOMPARE(pane.boxes().at(0)->toolTip(), QStringLiteral("Double-click to open Alarm Setup"));
}

// The signal names only a mass, and two series share mass 28; just the first of their boxes takes
// the factor. There 5e-7 times 10 is 5e-6, above the limit of 1e-6, while the second stays at 5e-7
// and Normal. The signal alone refreshes the box.
void TestAnnunciators::scalingFactorFirstBoxOnly()
{
    TestAlarmHost host;
    AlarmStep s({28, 28, 44});
    s.setThresholds(28, {-1, 1e-6, -1, -1, -1});
    s.setThresholds(44, {-1, 1e-6, -1, -1, -1});
    s.cycle({5e-7, 5e-7, 5e-7});
    AnnunciatorPane pane(s.step.get(), &s.view);
    pane.updateData();
    emit s.step->scalingFactorChanged(28, 10.0);
    QCOMPARE(pane.boxes().at(0)->state(), AlarmState::High);
    QCOMPARE(pane.boxes().at(0)->valueLabel()->text(), QStringLiteral("5.00e-06"));
    QCOMPARE(pane.boxes().at(1)->state(), AlarmState::Normal);
    QCOMPARE(pane.boxes().at(2)->state(), AlarmState::Normal);
}

void TestAnnunciators::scanSelection()
{
    TestAlarmHost host;
    AlarmStep s({28, 44});
    s.setThresholds(28, {-1, 1e-6, -1, -1, -1});
    // The older value is above the limit of 1e-6 and the latest below it, so the state tells which
    // scan is shown: Normal for the latest, High for scan 0, and Normal again once -1 clears the
    // selection.
    s.cycle({2e-6, 1e-9});
    s.cycle({5e-7, 1e-9});
    AnnunciatorPane pane(s.step.get(), &s.view);
    pane.updateData();
    QCOMPARE(pane.boxes().at(0)->state(), AlarmState::Normal);
    emit s.step->scanSelected(0);
    QCOMPARE(pane.boxes().at(0)->state(), AlarmState::High);
    // The selection reaches the other boxes of the pane too, not only the one whose state changes.
    QCOMPARE(pane.boxes().at(1)->selectedScanIndex(), 0);
    emit s.step->scanSelected(-1);
    QCOMPARE(pane.boxes().at(0)->state(), AlarmState::Normal);
}

void TestAnnunciators::rebuildForgetsOldBoxes()
{
    TestAlarmHost host;
    host.running = true;
    AlarmPlayer player(QString(), 95);
    host.player = &player;
    AlarmStep s({28, 44});
    s.setThresholds(28, {-1, 1e-6, -1, -1, -1});
    s.cycle({2e-6, 1e-9});
    {
        AnnunciatorPane pane(s.step.get(), &s.view);
        pane.updateData();
        // Kept as a key for looking up reports; it must not be dereferenced once the boxes have
        // been rebuilt.
        const QObject *old = pane.boxes().at(0);
        QCOMPARE(player.alarmCount(), 1);
        QVERIFY(host.indicator.lastOf(old));

        // The new boxes start without reporting, so the count stays at 0 until the next
        // updateData() raises the alarm again. Entries left by an old box could no longer be ended
        // by it, and the sound would go on.
        pane.rebuildBoxes();
        QCOMPARE(pane.boxes().size(), 2);
        QCOMPARE(player.alarmCount(), 0);
        QVERIFY(!host.indicator.lastOf(old));

        pane.updateData();
        QCOMPARE(player.alarmCount(), 1);
    }
    // The pane's boxes go with it.
    QCOMPARE(player.alarmCount(), 0);
    host.player = nullptr;
}

void TestAnnunciators::wrongMode()
{
    TestAlarmHost host;
    AlarmStep s({4}, 4);
    // Must come before the pane is built, because the constructor logs the message. The test also
    // fails if the message does not appear.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Incorrect mode .* for Annunciator$"));
    AnnunciatorPane pane(s.step.get(), &s.view);
    QVERIFY(pane.boxes().isEmpty());
}

void TestAnnunciators::arrangement_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QSize>("shape"); // columns x rows

    QTest::newRow("wide: one row") << QSize(900, 200) << 4 << QSize(4, 1);
    QTest::newRow("square: four rows") << QSize(300, 300) << 4 << QSize(1, 4);
    QTest::newRow("six in 400 x 300") << QSize(400, 300) << 6 << QSize(2, 3);
    // Five boxes in two rows need three columns, with the last place left empty.
    QTest::newRow("two rows") << QSize(400, 200) << 5 << QSize(3, 2);
    QTest::newRow("five rows") << QSize(300, 500) << 5 << QSize(1, 5);
    QTest::newRow("six rows") << QSize(100, 300) << 6 << QSize(1, 6);
    // Seven boxes do not fit one column of six rows, so two columns are used; filled row by row,
    // they take only four rows.
    QTest::newRow("seven boxes in six rows") << QSize(100, 300) << 7 << QSize(2, 4);
    // The columns come first here too: two boxes need one column and occupy two rows, however many
    // would have room.
    QTest::newRow("more rows than boxes") << QSize(100, 300) << 2 << QSize(1, 2);
}

void TestAnnunciators::arrangement()
{
    QFETCH(QSize, size);
    QFETCH(int, boxes);
    QFETCH(QSize, shape);

    TestAlarmHost host;
    QList<int> masses;
    // Gives distinct masses from 2 upwards, so four boxes get 2, 3, 4 and 5.
    for (int i = 0; i < boxes; ++i)
        masses << 2 + i;
    AlarmStep s(masses);
    AnnunciatorPane pane(s.step.get(), &s.view);
    pane.show();
    pane.resize(size);
    // The grid is rearranged through events after the resize, so the shape is polled.
    QTRY_COMPARE_WITH_TIMEOUT(gridShape(pane), shape, 10000);
    // In order: box k at row k / columns, column k % columns.
    int row = 0, column = 0, span = 0;
    // Checking the last box is enough to tell filling by rows from filling by columns. With seven
    // boxes in two columns it is at row 3, column 0, and 3 * 2 + 0 is 6, its index. The spans are
    // not needed and share one variable.
    pane.grid()->getItemPosition(pane.grid()->indexOf(pane.boxes().last()), &row, &column, &span,
                                 &span);
    QCOMPARE(row * shape.width() + column, boxes - 1);
}

void TestAnnunciators::sizeChangedAfterResize()
{
    TestAlarmHost host;
    AlarmStep s({28});
    AnnunciatorPane pane(s.step.get(), &s.view);
    QSignalSpy spy(&pane, &AnnunciatorPane::sizeChanged);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // Showing the pane causes a report of its own; it is awaited and cleared so that the count
    // below covers only the resize.
    QVERIFY(spy.wait(10000));
    spy.clear();

    QElapsedTimer clock;
    clock.start();
    pane.resize(500, 260);
    QVERIFY(pane.sizeTimer()->isActive());
    QVERIFY(spy.wait(10000));
    // The report comes from the timer and not from the resize itself, hence the lower bound on the
    // time.
    QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toSize(), QSize(500, 260));

    // Blocked: no timer, no report, also after unblocking.
    pane.blockSignalsAndTimer(true);
    pane.resize(520, 280);
    QVERIFY(!pane.sizeTimer()->isActive());
    pane.blockSignalsAndTimer(false);
    // Waits longer than the delay seen above, so a report that was merely postponed by the
    // blocking would show up; wait() returns false when none comes.
    QVERIFY(!spy.wait(2500));
    QCOMPARE(spy.size(), 1);
}

void TestAnnunciators::fontFitting_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("form size") << QSize(75, 113);
    QTest::newRow("large") << QSize(420, 360);
    QTest::newRow("small") << QSize(160, 90);
}

void TestAnnunciators::fontFitting()
{
    QFETCH(QSize, size);

    // Nothing fits a tiny area: the least size.
    QCOMPARE(fittedPointSize(QFont(), QStringLiteral("2.00e-06"), 5, QSize(20, 20)), 5);

    TestAlarmHost host;
    AlarmStep s({28});
    s.setThresholds(28, {-1, 1e-6, -1, -1, -1});
    s.cycle({2e-6});
    AnnunciatorBox box(s.step->massSeries(0), &s.view);
    box.updateData();
    box.show();
    box.resize(size);
    QTRY_COMPARE_WITH_TIMEOUT(box.size(), size, 10000);
    // Updated again after the resize, so that the fonts are fitted to the new size before they are
    // read.
    box.updateData();
    const QLabel *value = box.valueLabel();
    const int fitted = value->font().pointSize();
    QVERIFY(fitted >= 5);
    // At 5, the least size, the text may be too large for the area, so fitting is required only
    // above it. The check after this one shows that the next larger size would not fit.
    if (fitted > 5)
        QVERIFY(fits(value->font(), fitted, value->text(), size));
    QVERIFY(!fits(value->font(), fitted + 1, value->text(), size));
    // The other labels follow the value's size, 3 and 6 points smaller but not below 5: a fitted
    // size of 9 gives 6 for the name and 5 for the status.
    QCOMPARE(box.nameLabel()->font().pointSize(), qMax(fitted - 3, 5));
    QCOMPARE(box.statusLabel()->font().pointSize(), qMax(fitted - 6, 5));
    QVERIFY(value->font().bold());
}

// The preference supplies the family only. Its 30 points are ignored, since sizes are fitted to
// the box, and the labels keep their own weight: bold for the value, normal for the status.
void TestAnnunciators::alarmFont()
{
    TestAlarmHost host;
    AlarmStep s({28});
    AnnunciatorBox box(s.step->massSeries(0), &s.view);
    const int nameSize = box.nameLabel()->font().pointSize();
    Pref::Alarms alarms;
    alarms.font = QFont(QStringLiteral("Serif"), 30);
    box.applyAlarmPreferences(alarms);
    QCOMPARE(box.nameLabel()->font().family(), alarms.font.family());
    QCOMPARE(box.nameLabel()->font().pointSize(), nameSize);
    QVERIFY(box.valueLabel()->font().bold());
    QVERIFY(!box.statusLabel()->font().bold());
}

// Creates the QApplication that the widgets need and runs the private slots as tests.
QTEST_MAIN(TestAnnunciators)
#include "tst_annunciators.moc"
