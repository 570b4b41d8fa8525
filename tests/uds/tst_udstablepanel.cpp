/*
 * Drives the table of user-defined signals for one axis as a user would, and checks the group
 * behind it, the cells, the reports to listeners and the exported text. A panel is built from a
 * manager, a group and an alignment, and shows the group's signals of that alignment. Duplicating,
 * editing, moving and removing act on the current row, so the tests set it first. Where the editor
 * would open, a scoped answer object takes its place. Tests of column widths and row heights show
 * the panel and let pending events run before they measure.
 */
#include "uds/UdsTablePanel.h"

#include "foundation/EnumTexts.h"
#include "foundation/ToolTipText.h"
#include "scan/StepConfig.h"

#include "UdsViewFixtures.h"
#include "common/MessageCapture.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// A row without an item gives an empty name, so blank rows can be compared like named ones.
QString nameAt(const UdsTablePanel &panel, int row)
{
    const QTableWidgetItem *item = panel.table()->item(row, 0);
    return item ? item->text() : QString();
}

// Gives 0 for a row without an item, which no signal added here can have, as their ids start at
// 5001.
int idAt(const UdsTablePanel &panel, int row)
{
    const QTableWidgetItem *item = panel.table()->item(row, 0);
    return item ? item->data(TablePanel::IdRole).toInt() : 0;
}

// The order of the panel's reports as "<signal>:<id>".
const QStringList &recordReports(UdsTablePanel &panel)
{
    // One static list serves all calls. The lambdas can reach it without a capture, and the
    // returned reference goes on filling while the panel works.
    static QStringList log;
    // Drops what an earlier test has logged.
    log.clear();
    QObject::connect(&panel, &TablePanel::itemChecked,
                     [](int id) { log << QStringLiteral("checked:%1").arg(id); });
    QObject::connect(&panel, &UdsTablePanel::sigAdded,
                     [](int id) { log << QStringLiteral("added:%1").arg(id); });
    return log;
}

// Opens the menu step to the test.
class MenuPanel : public UdsTablePanel
{
public:
    using UdsTablePanel::addContextActions;
    using UdsTablePanel::UdsTablePanel;
};

} // namespace

// The signal table: ids, adding, duplicating, editing, moving and removing,
// the running lock, the linkable sources, values, errors, export and view.
class TestUdsTablePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test, so a dialog runner set in one cannot answer for the next.
    void cleanup() { Prompts::setDialogRunner({}); }
    void idsAboveFiveThousand();
    void addReportsSelectionBeforeAddition();
    void duplicateKeepsUnit();
    void editKeepsOwnName();
    void moveLeavesTable();
    void runningLocksEditing();
    void contextEntries_data();
    void contextEntries();
    void linkableSources();
    void valuesInLocale();
    void wideValueStaysOnOneLine();
    void longTitleKeepsTheNameColumn();
    void typedTitleAndValueShowWhole();
    void warningIconKeptAcrossUpdates();
    void unreadExpressionIsNotedUntilEdited();
    void exportTables();
    void viewJson_data();
    void viewJson();
};

// New signals are numbered upwards from 5001, one above the largest id in the group.
void TestUdsTablePanel::idsAboveFiveThousand()
{
    UdsGroupFixture f;
    UdsTablePanel panel(&f.manager, f.group, 1);
    // An empty table still shows three blank rows. Two signals fill the first two, and the count
    // stays at three.
    QCOMPARE(panel.table()->rowCount(), 3);
    QCOMPARE(panel.lastSignalId(), 5000);
    {
        // The answer lives in a block of its own, so it is gone before the next one is set up.
        EditorAnswer answer(QStringLiteral("A"));
        panel.addSig();
    }
    {
        EditorAnswer answer(QStringLiteral("B"));
        panel.addSig();
    }
    QCOMPARE(idAt(panel, 0), 5001);
    QCOMPARE(idAt(panel, 1), 5002);
    QCOMPARE(panel.table()->rowCount(), 3);
    QVERIFY(nameAt(panel, 2).isEmpty());

    // The largest id, removed, is handed out again.
    panel.table()->setCurrentCell(1, 0);
    QSignalSpy removed(&panel, &UdsTablePanel::sigRemoved);
    // Removes the signal of row 1, which is 5002. The largest id left is 5001, so the next
    // addition gets 5002 again.
    panel.removeSig();
    QCOMPARE(removed.size(), 1);
    QVERIFY(!f.group->data(5002));
    EditorAnswer answer(QStringLiteral("C"));
    panel.addSig();
    QCOMPARE(f.group->cfg(5002)->name, QStringLiteral("C"));
    QCOMPARE(nameAt(panel, 1), QStringLiteral("C"));
    QVERIFY(panel.isModified());
}

// Listeners hear that the signal is checked before they hear that it was added. The alignment of
// the new signal comes from the panel, here 2 for the right axis.
void TestUdsTablePanel::addReportsSelectionBeforeAddition()
{
    UdsGroupFixture f;
    UdsTablePanel panel(&f.manager, f.group, 2);
    const QStringList &log = recordReports(panel);
    EditorAnswer answer(QStringLiteral("R"), QStringLiteral("mbar"));
    panel.addSig();
    QCOMPARE(log, QStringList({QStringLiteral("checked:5001"), QStringLiteral("added:5001")}));
    QCOMPARE(f.group->cfg(5001)->alignment, 2);
    // A unit is shown in brackets after the name; the name in the configuration stays without it.
    QCOMPARE(nameAt(panel, 0), QStringLiteral("R (mbar)"));
}

// The copy takes the next id, the unit and the name with "_copy" added.
void TestUdsTablePanel::duplicateKeepsUnit()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"), true, QStringLiteral("K"));
    UdsTablePanel panel(&f.manager, f.group, 1);
    QCOMPARE(nameAt(panel, 0), QStringLiteral("T (K)"));
    QSignalSpy added(&panel, &UdsTablePanel::sigAdded);
    QSignalSpy checked(&panel, &TablePanel::itemChecked);
    panel.table()->setCurrentCell(0, 0);
    panel.duplicateSig();
    const UdsCfg *copy = f.group->cfg(5002);
    QVERIFY(copy);
    QCOMPARE(copy->name, QStringLiteral("T_copy"));
    QCOMPARE(copy->unit, QStringLiteral("K"));
    QCOMPARE(nameAt(panel, 1), QStringLiteral("T_copy (K)"));
    // A copy is reported as checked, once, but not as added, so a listener that waits for
    // additions alone would miss it.
    QCOMPARE(added.size(), 0);
    QCOMPARE(checked.size(), 1);
    QVERIFY(panel.isModified());
}

// A signal may keep its name when edited: the check for names in use must not count the signal
// itself.
void TestUdsTablePanel::editKeepsOwnName()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"));
    f.addSignal(5002, 1, QStringLiteral("U"));
    UdsTablePanel panel(&f.manager, f.group, 1);
    QSignalSpy edited(&panel, &UdsTablePanel::sigEdited);
    panel.table()->setCurrentCell(0, 0);
    {
        // Same name, new unit and new expression: the edit is accepted and reported once.
        EditorAnswer answer(QStringLiteral("T"), QStringLiteral("K"), QStringLiteral("4*5"));
        panel.editSig();
        QCOMPARE(answer.opened, 1);
    }
    QCOMPARE(edited.size(), 1);
    QCOMPARE(f.group->cfg(5001)->mathExpr(), QStringLiteral("4*5"));
    QCOMPARE(nameAt(panel, 0), QStringLiteral("T (K)"));
    // Another signal's name is refused by the editor.
    {
        EditorAnswer answer(QStringLiteral("U"));
        panel.editSig();
    }
    // The count is still 1, so a refused edit reports nothing, and the name stays "T".
    QCOMPARE(edited.size(), 1);
    QCOMPARE(f.group->cfg(5001)->name, QStringLiteral("T"));
}

// Moving turns alignment 1 into 2. The signal leaves this table but stays in the group, where a
// panel for the other axis finds it.
void TestUdsTablePanel::moveLeavesTable()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"));
    UdsTablePanel panel(&f.manager, f.group, 1);
    QSignalSpy moved(&panel, &UdsTablePanel::sigMoved);
    panel.table()->setCurrentCell(0, 0);
    panel.moveSig();
    QCOMPARE(moved.size(), 1);
    QCOMPARE(f.group->cfg(5001)->alignment, 2);
    QVERIFY(!panel.itemById(5001));
    QVERIFY(panel.isModified());

    // Built after the move, this panel takes its rows from the group alone.
    UdsTablePanel right(&f.manager, f.group, 2);
    QCOMPARE(nameAt(right, 0), QStringLiteral("T"));
}

// While a scan runs, the steps themselves have to refuse, not just the button, so they are called
// directly here.
void TestUdsTablePanel::runningLocksEditing()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"));
    UdsTablePanel panel(&f.manager, f.group, 1);
    panel.setRunning(true);
    QVERIFY(!panel.addButton()->isEnabled());
    // Selects the signal, so that no step stops merely for want of a current row.
    panel.table()->setCurrentCell(0, 0);
    EditorAnswer answer(QStringLiteral("X"));
    panel.addSig();
    panel.editSig();
    panel.duplicateSig();
    panel.moveSig();
    panel.removeSig();
    // No editor was opened, and the checks below show that the group and the modified flag are
    // untouched.
    QCOMPARE(answer.opened, 0);
    QCOMPARE(f.group->signalMap().keys(), QList<int> {5001});
    QCOMPARE(f.group->cfg(5001)->alignment, 1);
    QVERIFY(!panel.isModified());
    panel.setRunning(false);
    QVERIFY(panel.addButton()->isEnabled());
}

// The text has one character for each menu entry in order: 1 for enabled, 0 for disabled and "-"
// for the separator. On a blank row only adding is left of the five signal entries; during a run
// none is. Copy and export stay enabled in all three rows.
void TestUdsTablePanel::contextEntries_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("named row") << 0 << false << "11111-11";
    QTest::newRow("blank row") << 1 << false << "10000-11";
    QTest::newRow("running") << 0 << true << "00000-11";
}

// Compares the menu's texts and states in one pass over its actions.
void TestUdsTablePanel::contextEntries()
{
    QFETCH(int, row);
    QFETCH(bool, running);
    QFETCH(QString, enabled);
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"));
    MenuPanel panel(&f.manager, f.group, 1);
    panel.table()->setCurrentCell(row, 0);
    panel.setRunning(running);
    QMenu menu;
    // Copy and export are put in first, yet the signal entries and the separator are expected
    // above them. The step therefore has to insert at the top instead of appending.
    menu.addAction(panel.copyAction());
    menu.addAction(panel.exportAction());
    panel.addContextActions(menu);
    QStringList texts;
    QString states;
    for (const QAction *action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        states += action->isSeparator()
            ? QLatin1Char('-')
            : (action->isEnabled() ? QLatin1Char('1') : QLatin1Char('0'));
    }
    QCOMPARE(texts,
             QStringList({QStringLiteral("Add Signal..."), QStringLiteral("Duplicate Signal"),
                          QStringLiteral("Edit Signal..."), QStringLiteral("Remove Signal"),
                          QStringLiteral("Move Signal to Right Y-Axis"), QStringLiteral("-"),
                          QStringLiteral("Copy Data to Clipboard"),
                          QStringLiteral("Export Data to File...")}));
    QCOMPARE(states, enabled);
}

// Lists the sources an expression may refer to, with a key and a text for each enabled mass of the
// scan steps. A key is the step's number less one, times 65536, plus the mass: mass 28 in step 3
// gives 2 * 65536 + 28 = 131100.
void TestUdsTablePanel::linkableSources()
{
    UdsGroupFixture f;
    QList<BaseCfg *> cfgs;
    // An analog step from mass 1 to 2 gives one source for each mass, with the keys 1 and 2.
    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(2);
    cfgs << analog;
    auto *histogram = new MassRangeCfg(2, nullptr);
    histogram->setStartMass(5);
    histogram->setStopMass(6);
    // The disabled step gives no source but keeps its place, so the following steps still count as
    // 3 and 4.
    histogram->setDisabled(true);
    cfgs << histogram;
    for (int mode : {3, 4}) {
        auto *multi = new MultiMassCfg(mode, nullptr);
        for (int m : {28, 32}) {
            auto *gas = new SingleMassCfg;
            gas->setMass(m);
            gas->setName(QStringLiteral("M%1").arg(m));
            // Mass 32 is switched off in both steps, so only mass 28 of each may be offered.
            gas->setDisabled(m == 32);
            multi->addGas(gas);
        }
        cfgs << multi;
    }
    f.scanData.setFollowedCfgs(&cfgs);
    UdsTablePanel panel(&f.manager, f.group, 1);
    QMap<int, QString> sources;
    panel.linkableSources(sources);
    qDeleteAll(cfgs);

    // The auxiliary signals use the numbers from 1000 upwards in hundreds. They carry the key of
    // step 3 even though the leak test comes after it.
    QMap<int, QString> expected {
        {1, QStringLiteral("Step 1-Analog-Mass 1")},
        {2, QStringLiteral("Step 1-Analog-Mass 2")},
        {2 * 65536 + 28, QStringLiteral("Step 3-Pressure vs Time-M28")},
        {3 * 65536 + 28, QStringLiteral("Step 4-Leak Test-M28")},
        // The pressure-versus-time step is the last one with auxiliary signals.
        {2 * 65536 + 1000, QStringLiteral("Total Pressure")},
        {2 * 65536 + 1100, QStringLiteral("RTD Temperature")},
        {2 * 65536 + 1200, QStringLiteral("Flange Temperature")},
        {2 * 65536 + 1300, QStringLiteral("Analog Input Voltage")},
        {2 * 65536 + 1400, QStringLiteral("Analog Input Current")},
        {2 * 65536 + 1500, QStringLiteral("GPIO Input")},
    };
    QCOMPARE(sources, expected);
}

// The cell shows the value in the desktop's format, while the number stored behind it does not
// depend on the locale.
void TestUdsTablePanel::valuesInLocale()
{
    // Comes first, so that the panel is already built under the German format.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"));
    f.fill(4);
    UdsTablePanel panel(&f.manager, f.group, 1);
    panel.updateDataAt(3);
    // In German the dot groups thousands and the comma marks decimals, so 5001.3 reads "5.001,3".
    QCOMPARE(panel.table()->item(0, 1)->text(), QStringLiteral("5.001,3"));
    QCOMPARE(panel.table()->item(0, 1)->data(TablePanel::ValueRole).toDouble(), 5001.3);
    // Cycles are 10 s apart, so index 3 stands for 30 s.
    QCOMPARE(panel.timeText(), QStringLiteral("Time: 00:00:30"));
    // Out of range: nothing changes.
    panel.updateDataAt(4);
    // Four cycles end at index 3, so asking for 4 must leave the selection where it was.
    QCOMPARE(panel.selectedIndex(), 3);
}

// A value wider than its column, on a decimal-comma desktop, stays on one
// line when the rows are fitted to their contents: shortened, and whole in
// its tool tip.
void TestUdsTablePanel::wideValueStaysOnOneLine()
{
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    UdsGroupFixture f;
    UdsData *data = f.addSignal(5001, 1, QStringLiteral("Chamber sum"));
    data->appendValue(9687612.0);
    data->appendTime(0.0);
    UdsTablePanel panel(&f.manager, f.group, 1);
    // Narrow on purpose, so that the value cannot fit its column.
    panel.resize(140, 200);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.reset(true);
    panel.updateDataAt(0);
    QTableWidget *table = panel.table();
    // The panel's deferred fit of the rows runs.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    const QString text = table->item(0, 1)->text();
    // Five significant digits are too few for 9687612, so it turns into an exponent, with a
    // decimal comma.
    QCOMPARE(text, QStringLiteral("9,6876e+06"));
    // Checks the test's own premise: if the column were wide enough, the row height below would
    // say nothing.
    QVERIFY2(table->columnWidth(1) < table->fontMetrics().horizontalAdvance(text),
             "the column is wide enough: the case shows nothing");
    // Less than two line spacings means that the text has not been wrapped.
    QVERIFY2(table->rowHeight(0) < 2 * table->fontMetrics().lineSpacing(),
             qPrintable(QStringLiteral("the row is %1 px high").arg(table->rowHeight(0))));
    QCOMPARE(table->item(0, 1)->toolTip(), text);
}

// A name and unit as long as a view file may hold them are kept whole and
// shown cut short in a column no wider than a typed title needs; the editor
// takes no more than that title's name and unit.
void TestUdsTablePanel::longTitleKeepsTheNameColumn()
{
    // 28 characters repeated 11 times make 308, and the unit's 16 repeated 19 times make 304; both
    // are cut to 300.
    const QString longName = QStringLiteral("Ratio of nitrogen to oxygen ").repeated(11).left(300);
    const QString longUnit = QStringLiteral("mbar per second ").repeated(19).left(300);
    // Builds a fresh panel with this title in row 0 and a plain "T" in row 1, and returns the
    // width of the name column. It gives -1 if the window does not show or if the rows differ in
    // height, which would mean that the long title was wrapped.
    const auto nameColumn = [](const QString &name, const QString &unit, QString *tip = nullptr) {
        UdsGroupFixture f;
        f.addSignal(5001, 1, name, true, unit);
        f.addSignal(5002, 1, QStringLiteral("T"));
        UdsTablePanel panel(&f.manager, f.group, 1);
        panel.resize(300, 200);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            return -1;
        // Lets the panel's deferred fit of rows and columns run before anything is measured.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QTableWidget *table = panel.table();
        if (tip)
            *tip = table->item(0, 0)->toolTip();
        return table->rowHeight(0) == table->rowHeight(1) ? table->columnWidth(0) : -1;
    };
    QString tip;
    const int fromFile = nameColumn(longName, longUnit, &tip);
    // The widest title a user can type is the measure: both fields filled to their limits with a
    // broad letter.
    const int typed = nameColumn(QString(UdsCfg::maxNameLength, QLatin1Char('W')),
                                 QString(UdsCfg::maxUnitLength, QLatin1Char('W')));
    // Sorts out the -1 of a failed measurement, which would otherwise pass the comparison below.
    QVERIFY(fromFile > 0 && typed > 0);
    QVERIFY2(fromFile <= typed,
             qPrintable(QStringLiteral("%1 px, a typed title %2 px").arg(fromFile).arg(typed)));
    // The tool tip shows a readable part of the title: its beginning and "…".
    QVERIFY2(tip.startsWith(longName.left(50)) && tip.endsWith(QChar(0x2026))
                 && tip.size() <= ToolTipText::maxCharacters + tip.count(QLatin1Char('\n')),
             qPrintable(tip));

    UdsConfigDialog editor({}, {});
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("sigNameEdit"));
    auto *unit = editor.findChild<QLineEdit *>(QStringLiteral("sigUnitEdit"));
    QVERIFY(name && unit);
    // Typed key by key, the text runs into the limits of the fields, and the rest of the 300
    // characters is dropped.
    QTest::keyClicks(name, longName);
    QTest::keyClicks(unit, longUnit);
    QCOMPARE(editor.name(), longName.left(UdsCfg::maxNameLength));
    QCOMPARE(editor.unit(), longUnit.left(UdsCfg::maxUnitLength));
    // A signal read from a file keeps its name and unit when edited.
    editor.setName(longName);
    editor.setUnit(longUnit);
    // Set from code, the same texts exceed those limits and still have to come back complete;
    // otherwise opening an old signal in the editor would shorten it.
    QCOMPARE(editor.name(), longName);
    QCOMPARE(editor.unit(), longUnit);
}

// A title typed within the editor's limits, of the widest letters, shows
// whole beside its value with its exponent once the panel has the width it
// asks for, as the dock's splitter gives it: no column narrower than what
// its cell needs in the table's own font, no horizontal scroll bar.
void TestUdsTablePanel::typedTitleAndValueShowWhole()
{
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    UdsGroupFixture f;
    UdsData *data = f.addSignal(5001, 1, QString(UdsCfg::maxNameLength, QLatin1Char('M')), true,
                                QString(UdsCfg::maxUnitLength, QLatin1Char('W')));
    // A small number, so that the cell has to hold mantissa and exponent: "7,6243e-06".
    data->appendValue(7.6243e-06);
    data->appendTime(0.0);
    UdsTablePanel panel(&f.manager, f.group, 1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.updateDataAt(0);
    // The panel's deferred fit of the rows runs.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // Gives the panel exactly the width it asks for. If that hint were too small, a column would
    // fall short or the scroll bar would appear.
    panel.resize(panel.minimumSizeHint().width(), 200);
    QTableWidget *table = panel.table();
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("7,6243e-06"));
    // The resize may set off another fit, so pending events run once more before the widths are
    // read.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // QTableView makes sizeHintForColumn protected, while its base class has it public, so the
    // call goes through the base pointer.
    const QAbstractItemView *view = table;
    for (int column : {0, 1}) {
        QVERIFY2(table->columnWidth(column) >= view->sizeHintForColumn(column),
                 qPrintable(QStringLiteral("column %1: %2 px for %3 px")
                                .arg(column)
                                .arg(table->columnWidth(column))
                                .arg(view->sizeHintForColumn(column))));
    }
    QVERIFY(!table->horizontalScrollBar()->isVisible());
}

// An error shown for a signal outlives new values: icon and message stay while the number in the
// cell changes.
void TestUdsTablePanel::warningIconKeptAcrossUpdates()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"));
    f.addSignal(5002, 1, QStringLiteral("U"));
    f.fill(3);
    UdsTablePanel panel(&f.manager, f.group, 1);
    panel.showDataError(5001, QStringLiteral("Unexpected token"));
    // Shows the last cycle for all signals; the next call then takes signal 5001 alone back to
    // cycle 0. Both kinds of update have to spare the warning.
    panel.showLatest();
    panel.updateDataAt(5001, 0);
    QTableWidgetItem *bad = panel.table()->item(0, 1);
    QVERIFY(!bad->icon().isNull());
    QCOMPARE(bad->toolTip(), QStringLiteral("Unexpected token"));
    // Cycle 0 of signal 5001, while its neighbour still shows 5002.2 from cycle 2, with the value
    // itself as tool tip.
    QCOMPARE(bad->text(), QStringLiteral("5001"));
    QCOMPARE(panel.table()->item(1, 1)->toolTip(), QStringLiteral("5002.2"));
    // The item fetched above is used again after this, so the check also relies on the reset
    // keeping the table's items.
    panel.reset(false);
    QVERIFY(bad->icon().isNull());
}

// An older file's expression kept unread shows its note as an evaluation
// error does, before any cycle; edited, it is read and the note goes.
void TestUdsTablePanel::unreadExpressionIsNotedUntilEdited()
{
    // Sets a desktop with a decimal comma, which matters for the expression typed further down.
    LocaleScope french(QLocale(QStringLiteral("fr_FR")));
    UdsGroupFixture f;
    UdsData *data = f.addSignal(5001, 1, QStringLiteral("T"));
    f.addSignal(5002, 1, QStringLiteral("U"));
    {
        // Holds the messages that reading the expression sets off, within this block.
        MessageCapture capture;
        const QJsonObject constant {{"varName", "a"}, {"varType", 1}, {"constValue", 2}};
        data->cfg()->fromJson(
            QJsonObject {{"mathExpr", "a*1.000,5e-3"}, {"exprVars", QJsonArray {constant}}});
    }
    // The number "1.000,5e-3" mixes a dot and a comma. The configuration does not read it and
    // leaves a note instead.
    const QString note = data->cfg()->exprNote();
    QVERIFY(!note.isEmpty());
    // Created after the note exists and given no cycle, so the panel has to pick the note up while
    // it is being built.
    UdsTablePanel panel(&f.manager, f.group, 1);
    QTableWidgetItem *kept = panel.table()->item(0, 1);
    QVERIFY(!kept->icon().isNull());
    QCOMPARE(kept->toolTip(), note);
    // The other signal has no note and must not get an icon.
    QVERIFY(panel.table()->item(1, 1)->icon().isNull());

    panel.table()->setCurrentCell(0, 0);
    {
        // This time the number has a decimal comma alone, as a French user would type it.
        EditorAnswer answer(QStringLiteral("T"), QString(), QStringLiteral("a*1,0005"));
        panel.editSig();
        QCOMPARE(answer.opened, 1);
    }
    QVERIFY(data->cfg()->exprNote().isEmpty());
    // Fetches the cell again, so the check does not depend on the item from before the edit.
    QVERIFY(panel.table()->item(0, 1)->icon().isNull());
    QJsonObject written;
    data->cfg()->toJson(written);
    // Files are written with a decimal point: "1,0005" as typed is saved as "1.0005" whatever the
    // locale.
    QCOMPARE(written.value("mathExpr").toString(), QStringLiteral("a*1.0005"));
}

// Pins the exported text: the definitions first, then the table under the panel's title and the
// time of the cycle shown.
void TestUdsTablePanel::exportTables()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("T"), true, QStringLiteral("K"));
    f.addSignal(5002, 1, QStringLiteral("Ratio"));
    f.fill(2);
    UdsTablePanel panel(&f.manager, f.group, 1);
    panel.setTitle(QStringLiteral("Left Y-Axis Signals"));
    // Cycle 1 is the one exported, hence 00:00:10 in the title and values ending in .1.
    panel.updateDataAt(1);
    const QStringList lines = panel.exportLines();
    const QString blank20(20, QLatin1Char(' '));
    // Definitions are set to the left in 25 characters and a gap of two, so "T," takes 23 blanks
    // and the gap. The table is set to the right: 20 blanks and "Name," make 25. The underline has
    // 36 dashes, the length of the title with its time.
    const QStringList tail {
        QString(),
        QString(),
        QStringLiteral("User-Defined Signals"),
        QStringLiteral("--------------------"),
        QString(),
        QStringLiteral("Name,%1  Definition%2")
            .arg(QString(20, QLatin1Char(' ')), QString(15, QLatin1Char(' '))),
        // The definition keeps the blanks that fill its field.
        QStringLiteral("T,%1  Expr: a*2; a = 1;%2")
            .arg(QString(23, QLatin1Char(' ')), QString(8, QLatin1Char(' '))),
        QStringLiteral("Ratio,%1  Expr: a*2; a = 1;%2")
            .arg(QString(19, QLatin1Char(' ')), QString(8, QLatin1Char(' '))),
        QString(),
        QString(),
        QStringLiteral("Left Y-Axis Signals (Time: 00:00:10)"),
        QString(36, QLatin1Char('-')),
        QString(),
        blank20 + QStringLiteral("Name,") + QString(21, QLatin1Char(' '))
            + QStringLiteral("Value,"),
        QString(19, QLatin1Char(' ')) + QStringLiteral("T (K),") + QString(21, QLatin1Char(' '))
            + QStringLiteral("5001.1"),
        QString(19, QLatin1Char(' ')) + QStringLiteral("Ratio,") + QString(21, QLatin1Char(' '))
            + QStringLiteral("5002.1"),
    };
    // Compared from the end, so the number of header lines before this part does not matter.
    QCOMPARE(lines.mid(lines.size() - tail.size()), tail);
    // The heading row is third from the end. It measures 25 + 2 + 25 = 52 characters and keeps its
    // last comma, unlike the value rows.
    QCOMPARE(lines.at(lines.size() - 3).size(), 52);
    QCOMPARE(lines.first(), textFileHeader().first());

    UdsGroupFixture empty;
    UdsTablePanel none(&empty.manager, empty.group, 1);
    // Without signals not even the file header is exported.
    QVERIFY(none.exportLines().isEmpty());
}

// The panel starts with alignment 2, so a result of 1 shows that the value was replaced. The
// number 2 is taken, whereas 7 and the text "2" both fall back to 1; without the key the panel
// keeps what it had.
void TestUdsTablePanel::viewJson_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<int>("alignment");
    QTest::newRow("right") << QJsonObject {{QStringLiteral("alignment"), 2}} << 2;
    QTest::newRow("other number") << QJsonObject {{QStringLiteral("alignment"), 7}} << 1;
    QTest::newRow("text") << QJsonObject {{QStringLiteral("alignment"), QStringLiteral("2")}} << 1;
    QTest::newRow("absent keeps") << QJsonObject {} << 2;
}

void TestUdsTablePanel::viewJson()
{
    QFETCH(QJsonObject, json);
    QFETCH(int, alignment);
    UdsGroupFixture f;
    UdsTablePanel panel(&f.manager, f.group, 2);
    {
        // Adds a signal just to set the modified flag, so that its clearing by fromJson can be
        // seen.
        EditorAnswer answer(QStringLiteral("A"));
        panel.addSig();
    }
    QVERIFY(panel.isModified());
    panel.fromJson(json);
    QCOMPARE(panel.alignment(), alignment);
    // Loading clears the flag in every row, even if the JSON is empty.
    QVERIFY(!panel.isModified());
    QJsonObject written;
    panel.toJson(written);
    // Compares the whole object, so a further key would fail the test. The alignment written is
    // the one in effect: a 7 that was read goes out as 1.
    QCOMPARE(
        written,
        QJsonObject({{QStringLiteral("rtti"), 10400}, {QStringLiteral("alignment"), alignment}}));
}

QTEST_MAIN(TestUdsTablePanel)
#include "tst_udstablepanel.moc"
