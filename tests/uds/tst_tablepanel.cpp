/*
 * Exercises TablePanel on its own, with rows filled by hand and no run or signal data behind them.
 * A small subclass opens the protected steps, and a helper sends a context menu event and reads
 * back which actions appeared. Each test builds its own panels, but panels share the last time
 * that was formatted, so a test that depends on it formats a known time first. The tests that send
 * keys or ask for row positions show the panel and wait until it is exposed.
 */
#include "uds/TablePanel.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Opens the protected steps of the base panel to the test.
class Panel : public TablePanel
{
public:
    using TablePanel::formatTime;
    using TablePanel::nextCurveColor;

    // Appends one row in the layout the panel works with: name, id and check box in column 0,
    // value and icon in column 1. Both cells carry the id under IdRole. setItem() hands the items
    // to the table, which deletes them.
    void addRow(int id, const QString &name, bool checked)
    {
        const int row = table()->rowCount();
        table()->setRowCount(row + 1);
        auto *item = new QTableWidgetItem(name);
        item->setData(IdRole, id);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        table()->setItem(row, 0, item);
        auto *value = new QTableWidgetItem(QStringLiteral("1.5"));
        value->setData(IdRole, id);
        // The icon is there so that reset() has something besides the text to clear.
        value->setIcon(QIcon(QStringLiteral(":images/clipboard.png")));
        table()->setItem(row, 1, value);
    }
};

// The object names of the actions of the context menu that a right click on
// the widget at pos opens, or "none" when no menu opened.
QStringList menuAt(TablePanel &panel, QWidget *widget, const QPoint &pos)
{
    QStringList names {QStringLiteral("none")};
    // The timer is queued before the event is sent because an open menu runs its own event loop
    // and holds sendEvent() up. The timer fires inside that loop, takes the names and closes the
    // menu, which lets the call return with the list filled.
    QTimer::singleShot(0, &panel, [&names] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            names.clear();
            for (QAction *action : menu->actions())
                names << action->objectName();
            menu->close();
        }
    });
    // The event needs the position twice: in the widget's own coordinates and on the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    return names;
}

} // namespace

// The base panel: time texts, the menu over the rows only, check reporting,
// free rows and the colour chain.
class TestTablePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void elapsedTimeTexts_data();
    void elapsedTimeTexts();
    void localTimeTexts();
    void formatChangeShowsLastTimeOfAnyPanel();
    void resetClearsValuesOrRebuilds();
    void menuOnlyOverRows();
    void spaceDoesNotToggleCheckBox();
    void clicksReportCheckState();
    void firstFreeRowGrowsTable();
    void colourChain();
    void emptyCopy();
};

// Hours run on past 24 before days are counted: 88200 s is still 24:30:00, and at 90000 s the text
// becomes 1d 01:00:00. The plain case is 3723 = 1 * 3600 + 2 * 60 + 3.
void TestTablePanel::elapsedTimeTexts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "Time: 00:00:00";
    QTest::newRow("hour, minute, seconds") << 3723.0 << "Time: 01:02:03";
    // Seconds are rounded before they are split: 119.5 becomes 120 and so 00:02:00, not 00:01:60.
    QTest::newRow("seconds carry") << 119.5 << "Time: 00:02:00";
    QTest::newRow("exactly a day") << 86400.0 << "Time: 24:00:00";
    QTest::newRow("half an hour into the 25th hour") << 88200.0 << "Time: 24:30:00";
    QTest::newRow("25 hours") << 90000.0 << "Time: 1d 01:00:00";
    // 3 * 86400 + 7200 + 5 = 266405 s, the only row with more than one day.
    QTest::newRow("three days and a bit") << 3 * 86400.0 + 3600 * 2 + 5 << "Time: 3d 02:00:05";
}

void TestTablePanel::elapsedTimeTexts()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    Panel panel;
    QCOMPARE(panel.formatTime(seconds), text);
}

// Local time is the start time plus the elapsed seconds, so without a start there is nothing to
// show but "N/A". With it, 10:11:02 plus 10 s gives 10:11:12.
void TestTablePanel::localTimeTexts()
{
    Panel panel;
    panel.setTimeFormat(SW::TimeFormat_Local);
    QCOMPARE(panel.formatTime(10.0), QStringLiteral("Time: N/A"));
    const QDateTime start(QDate(2024, 1, 2), QTime(10, 11, 2));
    panel.setStartTime(&start);
    QCOMPARE(panel.formatTime(10.0), QStringLiteral("Time: 2024-01-02\n10:11:12"));
    // Over a day from the start the date moves on.
    QCOMPARE(panel.formatTime(86400.0 + 10.0), QStringLiteral("Time: 2024-01-03\n10:11:12"));
}

// The last time belongs to the panels together. After a last time of 0 the format change leaves
// the text of "two" alone; after "one" has formatted 3723 s, "two" shows 01:02:03 counted from its
// own start at midnight, though it formatted nothing itself.
void TestTablePanel::formatChangeShowsLastTimeOfAnyPanel()
{
    Panel one;
    Panel two;
    one.formatTime(0.0);
    two.setTimeText(QStringLiteral("unchanged"));
    two.setTimeFormat(SW::TimeFormat_Elapsed);
    QCOMPARE(two.timeText(), QStringLiteral("unchanged"));
    one.formatTime(3723.0);
    const QDateTime start(QDate(2024, 1, 2), QTime(0, 0, 0));
    two.setStartTime(&start);
    two.setTimeFormat(SW::TimeFormat_Local);
    QCOMPARE(two.timeText(), QStringLiteral("Time: 2024-01-02\n01:02:03"));
}

// After reset(false) the rows and their names remain, the value cells lose text and icon, and the
// time goes back to zero although 50 s had been formatted.
void TestTablePanel::resetClearsValuesOrRebuilds()
{
    Panel panel;
    panel.addRow(5001, QStringLiteral("A"), true);
    panel.formatTime(50.0);
    panel.reset(false);
    QCOMPARE(panel.timeText(), QStringLiteral("Time: 00:00:00"));
    QVERIFY(panel.table()->item(0, 1)->text().isEmpty());
    QVERIFY(panel.table()->item(0, 1)->icon().isNull());
    QCOMPARE(panel.table()->item(0, 0)->text(), QStringLiteral("A"));
}

void TestTablePanel::menuOnlyOverRows()
{
    Panel panel;
    panel.resize(300, 300);
    panel.addRow(5001, QStringLiteral("A"), true);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTableWidget *table = panel.table();
    // Item rectangles are relative to the viewport and are right only after the layout, so the
    // panel is shown first and the event goes to the viewport, not to the table.
    const QPoint inRow = table->visualItemRect(table->item(0, 0)).center();
    QCOMPARE(menuAt(panel, table->viewport(), inRow),
             QStringList(
                 {QStringLiteral("copyToClipboardAction"), QStringLiteral("exportToFileAction")}));
    // The header and the time label belong to the panel too, but a right click there must open
    // nothing.
    QCOMPARE(menuAt(panel, table->horizontalHeader(), QPoint(20, 3)),
             QStringList {QStringLiteral("none")});
    QCOMPARE(menuAt(panel, panel.timeLabel(), QPoint(5, 5)), QStringList {QStringLiteral("none")});
}

void TestTablePanel::spaceDoesNotToggleCheckBox()
{
    Panel panel;
    panel.addRow(5001, QStringLiteral("A"), false);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.table()->setFocus();
    // Space acts on the current cell, so without this line the key would prove nothing.
    panel.table()->setCurrentCell(0, 0);
    QTest::keyClick(panel.table(), Qt::Key_Space);
    QCOMPARE(panel.table()->item(0, 0)->checkState(), Qt::Unchecked);

    // The same key on a table without the panel's filter does toggle, so the
    // check above tells the filter's work.
    QTableWidget plain(1, 1);
    auto *item = new QTableWidgetItem(QStringLiteral("A"));
    item->setCheckState(Qt::Unchecked);
    plain.setItem(0, 0, item);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    plain.setFocus();
    plain.setCurrentCell(0, 0);
    QTest::keyClick(&plain, Qt::Key_Space);
    QCOMPARE(item->checkState(), Qt::Checked);
}

// onItemClicked() is called directly, so the check states stay as they were set and each call
// reports the state it finds. Row A gives two checked reports and row B one unchecked; the click
// in the value column, the null item and the item of another table give none.
void TestTablePanel::clicksReportCheckState()
{
    Panel panel;
    panel.addRow(5001, QStringLiteral("A"), true);
    panel.addRow(5002, QStringLiteral("B"), false);
    QSignalSpy checked(&panel, &TablePanel::itemChecked);
    QSignalSpy unchecked(&panel, &TablePanel::itemUnchecked);
    panel.onItemClicked(panel.table()->item(0, 0));
    panel.onItemClicked(panel.table()->item(0, 0));
    panel.onItemClicked(panel.table()->item(1, 0));
    panel.onItemClicked(panel.table()->item(0, 1));
    panel.onItemClicked(nullptr);
    QTableWidget other(1, 1);
    other.setItem(0, 0, new QTableWidgetItem(QStringLiteral("X")));
    panel.onItemClicked(other.item(0, 0));
    QCOMPARE(checked.size(), 2);
    QCOMPARE(checked.at(1).at(0).toInt(), 5001);
    QCOMPARE(unchecked.size(), 1);
    QCOMPARE(unchecked.at(0).at(0).toInt(), 5002);

    // A change made by the program is reported like a click, which brings the checked count from 2
    // to 3.
    panel.setItemChecked(5002, true);
    QCOMPARE(panel.table()->item(1, 0)->checkState(), Qt::Checked);
    QCOMPARE(checked.size(), 3);
    QVERIFY(panel.itemById(4711) == nullptr);
}

// A row is free when its first cell has no item or an empty text, and the lowest one is taken: row
// 0 comes first although row 1 is filled.
void TestTablePanel::firstFreeRowGrowsTable()
{
    Panel panel;
    panel.table()->setRowCount(3);
    panel.table()->setItem(1, 0, new QTableWidgetItem(QStringLiteral("B")));
    QCOMPARE(panel.firstFreeRow(), 0);
    panel.table()->setItem(0, 0, new QTableWidgetItem(QStringLiteral("A")));
    // The trailing blank row is handed out and a new blank row follows it.
    QCOMPARE(panel.firstFreeRow(), 2);
    QCOMPARE(panel.table()->rowCount(), 4);
    // An item with empty text still counts as free, so row 2 is handed out again. As it is no
    // longer the last row, the table stays at 4 rows.
    panel.table()->setItem(2, 0, new QTableWidgetItem(QString()));
    QCOMPARE(panel.firstFreeRow(), 2);
    QCOMPARE(panel.table()->rowCount(), 4);
}

// Each call depends on the one before: the first gives the default curve colour and each later one
// the complement of the colour last given, so the order of the calls matters.
void TestTablePanel::colourChain()
{
    Panel panel;
    const QColor first = panel.nextCurveColor();
    QCOMPARE(first, PlotDefault::ChartColor);
    const QColor second = panel.nextCurveColor();
    QCOMPARE(second, ColorUtility::getComplementColor(first));
    QCOMPARE(panel.nextCurveColor(), ColorUtility::getComplementColor(second));
}

// Copying a table without rows still replaces the clipboard. The text set beforehand tells an
// emptied clipboard from one that was not touched.
void TestTablePanel::emptyCopy()
{
    Panel panel;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    panel.copyToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

QTEST_MAIN(TestTablePanel)
#include "tst_tablepanel.moc"
