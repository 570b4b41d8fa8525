/*
 * Tests the gas library's table and the frame around it with its search box and edit button.
 * Before each test init writes the same nine gases to the library file, so a test may overwrite
 * that file freely; tables then load it, and the tests compare the visible cells, the ticks and
 * the selection signals. Helpers find rows by gas name, because sorting moves the rows. Error
 * messages are collected by a recorder that lives from init to cleanup.
 */
#include "GasEditor.h"
#include "GasLibViewFixtures.h"
#include "MassLibTable.h"

#include <QCompleter>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

QString libPath()
{
    return GasLibrary::defaultFilePath();
}

// The order matters: the table's hidden index is the place in this list, counted from 0, so
// Hydrogen has 3 and Helium 6. The weights are out of order to give the sort something to do,
// "Unknown" has neither weight nor formula, and the factors 10 and 2 sort differently as text and
// as numbers.
QList<MassData> gases()
{
    return {makeGas("Nitrogen", {{14, 0.1}, {28, 1.0}}, 28.0134, "N2"),
            makeGas("Carbon dioxide", {{12, 0.1}, {16, 0.1}, {28, 0.1}, {44, 1.0}}, 44.0095, "CO2",
                    10.0),
            makeGas("Unknown", {{50, 1.0}}, 0.0, "", 2.0),
            makeGas("Hydrogen", {{1, 0.05}, {2, 1.0}}, 2.016, "H2"),
            makeGas("Carbon monoxide", {{12, 0.05}, {16, 0.02}, {28, 1.0}}, 28.0101, "CO"),
            makeGas("Argon", {{20, 0.1}, {40, 1.0}}, 39.948, "Ar"),
            makeGas("Helium", {{4, 1.0}}, 4.0026, "He"),
            makeGas("Methane", {{14, 0.1}, {16, 1.0}, {28, 1.0}}, 16.04, "CH4", 3.0),
            makeGas("Heavy", {{100, 1.0}}, 123.456789, "Hv")};
}

// Returns the texts from top to bottom, so one comparison checks the sort order as well as the
// content. With shownOnly, rows hidden by a filter are skipped.
QStringList column(const MassLibTable &table, int c, bool shownOnly = false)
{
    QStringList texts;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (shownOnly && table.isRowHidden(r))
            continue;
        texts << table.item(r, c)->text();
    }
    return texts;
}

// The arguments of the selection signals hold pointers to gases; the names are read through them,
// so the gases must still exist when this is called.
QStringList names(const QList<QVariant> &args)
{
    QStringList list;
    for (const QVariant &arg : args)
        list << arg.value<MassData *>()->name;
    return list;
}

// Joins the names of all emissions in the order sent. How they were spread over the emissions is
// lost, so tests that care also check the spy's count.
QStringList spyNames(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &args : spy)
        list << names(args);
    return list;
}

int rowOf(const MassLibTable &table, const QString &name)
{
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.item(r, MassLibTable::NameColumn)->text() == name)
            return r;
    }
    // The result must be checked or the gas known to be present, because QTableWidget has no item
    // at row -1.
    return -1;
}

// Clicks the middle of the cell, away from the check box at its left edge. The tests that use it
// show the table first, so the cells have their final places.
void clickCell(MassLibTable &table, int row, int column)
{
    const QRect rect = table.visualItemRect(table.item(row, column));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center());
}

Qt::CheckState tick(const MassLibTable &table, const QString &name)
{
    return table.item(rowOf(table, name), MassLibTable::NameColumn)->checkState();
}

} // namespace

// Each slot starts with a freshly written library and an empty message list; the row functions
// ending in _data only supply values.
class TestMassLibTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rowsAndSorts();
    void filterByName_data();
    void filterByName();
    void filterByMasses_data();
    void filterByMasses();
    void singleSelection();
    void checkMode();
    void reloadRestoresByName();
    void completerWords();
    void editButton();
    void unreadableFile();
    void fileWithoutGasesIsTold();
    void longNameIsCutShort_data();
    void longNameIsCutShort();
    void screenshot();

private:
    // Keeps the messages shown during one test as "title|text" strings in its list named seen.
    MessageRecorder *m_messages = nullptr;
};

void TestMassLibTable::init()
{
    // Written anew each time, because several tests replace the file by other gases or by none.
    QVERIFY(writeLibrary(libPath(), gases()));
    m_messages = new MessageRecorder;
}

void TestMassLibTable::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
}

void TestMassLibTable::rowsAndSorts()
{
    MassLibTable table(libPath(), MassLibTable::SingleSelection);
    QCOMPARE(table.rowCount(), 9);
    QVERIFY(table.isColumnHidden(MassLibTable::IndexColumn));
    QCOMPARE(table.horizontalHeaderItem(4)->text(), QStringLiteral("Sensitivity\nFactor"));

    // Loaded by molecular weight, the gas without one last.
    const QLocale locale;
    // Weights are compared as numbers: as text, Heavy's "123.457" would come before Methane's
    // "16.04".
    QCOMPARE(column(table, MassLibTable::NameColumn),
             QStringList({"Hydrogen", "Helium", "Methane", "Carbon monoxide", "Nitrogen", "Argon",
                          "Carbon dioxide", "Heavy", "Unknown"}));
    QCOMPARE(column(table, MassLibTable::MwColumn).first(), locale.toString(2.016));
    QCOMPARE(column(table, MassLibTable::MwColumn).last(), QString());
    QCOMPARE(table.speciesAt(0)->name, QStringLiteral("Hydrogen"));
    // Hydrogen is the fourth entry in the file and thus has index 3, although it stands in the
    // first row.
    QCOMPARE(column(table, MassLibTable::IndexColumn).first(), QStringLiteral("3"));
    // The weight is written with six significant digits: 123.456789 becomes 123.457. The factor in
    // the next check has three decimals instead.
    QCOMPARE(table.item(rowOf(table, "Heavy"), MassLibTable::MwColumn)->text(),
             locale.toString(123.457));
    QCOMPARE(table.item(rowOf(table, "Nitrogen"), MassLibTable::SensFactorColumn)->text(),
             locale.toString(1.0, 'f', 3));

    // Names by text with case.
    table.onHeaderClicked(MassLibTable::NameColumn);
    QCOMPARE(column(table, MassLibTable::NameColumn),
             QStringList({"Argon", "Carbon dioxide", "Carbon monoxide", "Heavy", "Helium",
                          "Hydrogen", "Methane", "Nitrogen", "Unknown"}));
    // Sorting also moves the current cell to the first row of the clicked column.
    QCOMPARE(table.currentRow(), 0);
    QCOMPARE(table.currentColumn(), int(MassLibTable::NameColumn));
    // Factors by text: 10.000 before 2.000.
    table.horizontalHeader()->sectionClicked(MassLibTable::SensFactorColumn);
    const QStringList factors = column(table, MassLibTable::SensFactorColumn);
    // The character "1" sorts before "2", whatever follows.
    QVERIFY(factors.indexOf(locale.toString(10.0, 'f', 3))
            < factors.indexOf(locale.toString(2.0, 'f', 3)));
    // And back to weights: the empty one stays last.
    table.onHeaderClicked(MassLibTable::MwColumn);
    QCOMPARE(column(table, MassLibTable::NameColumn).last(), QStringLiteral("Unknown"));
    QCOMPARE(column(table, MassLibTable::NameColumn).first(), QStringLiteral("Hydrogen"));
}

void TestMassLibTable::filterByName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // Neither name contains "co"; the match comes from the formulas CO and CO2. The rows stay in
    // weight order, monoxide at 28.0101 before dioxide at 44.0095.
    QTest::newRow("co in formulas, any case")
        << QStringLiteral("co") << QStringList({"Carbon monoxide", "Carbon dioxide"});
    QTest::newRow("upper case finds a name") << QStringLiteral("ARG") << QStringList("Argon");
    // Hydrogen shows no 3 but sits at index 3.
    QTest::newRow("digit in the hidden index too")
        << QStringLiteral("3")
        << QStringList({"Hydrogen", "Methane", "Nitrogen", "Argon", "Heavy"});
    QTest::newRow("empty shows all") << QString() << column(MassLibTable(libPath(), 0), 1);
    QTest::newRow("nothing") << QStringLiteral("xyz") << QStringList();
}

void TestMassLibTable::filterByName()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    MassLibTable table(libPath(), MassLibTable::SingleSelection);
    // Gives the table a current cell, so that the check below can see the filter clear it.
    table.setCurrentCell(2, 1);
    table.filterByName(text);
    QCOMPARE(column(table, MassLibTable::NameColumn, true), shown);
    if (!text.isEmpty())
        QCOMPARE(table.currentRow(), -1);
}

void TestMassLibTable::filterByMasses_data()
{
    QTest::addColumn<QList<int>>("masses");
    QTest::addColumn<bool>("principalOnly");
    QTest::addColumn<QStringList>("shown");
    // A mass counts as principal when no stronger fragment lies within 6 of it. Nitrogen's 14 has
    // no neighbour that close, but Methane's 14 at 0.1 stands next to 16 at 1.0, so Methane drops
    // out.
    QTest::newRow("14 and 28, principal only")
        << QList<int> {14, 28} << true << QStringList({"Nitrogen"});
    QTest::newRow("14 and 28, any fragment")
        << QList<int> {14, 28} << false << QStringList({"Methane", "Nitrogen"});
    // CO2's weak 28 is still the strongest within 6 of itself.
    QTest::newRow("28 alone, principal only")
        << QList<int> {28} << true
        << QStringList({"Methane", "Carbon monoxide", "Nitrogen", "Carbon dioxide"});
    // All the masses given must match. Methane is the only gas with both, and its 14 is not
    // principal, so nothing is left.
    QTest::newRow("14 and 16, principal only") << QList<int> {14, 16} << true << QStringList();
    QTest::newRow("14 and 16, any fragment")
        << QList<int> {14, 16} << false << QStringList("Methane");
    // Carbon monoxide has 12 and 16 but no 44, so two matches out of three do not keep it.
    QTest::newRow("three masses, any fragment")
        << QList<int> {12, 16, 44} << false << QStringList({"Carbon dioxide"});
    QTest::newRow("no mass shows all, the gas without fragments too")
        << QList<int> {} << true << column(MassLibTable(libPath(), 0), 1);
}

void TestMassLibTable::filterByMasses()
{
    QFETCH(QList<int>, masses);
    QFETCH(bool, principalOnly);
    QFETCH(QStringList, shown);
    MassLibTable table(libPath(), MassLibTable::SingleSelection);
    table.filterByMasses(masses, principalOnly);
    QCOMPARE(column(table, MassLibTable::NameColumn, true), shown);
}

void TestMassLibTable::singleSelection()
{
    MassLibTable table(libPath(), MassLibTable::SingleSelection);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QSignalSpy selected(&table, &MassLibTable::massDataSelected);
    QSignalSpy deselected(&table, &MassLibTable::massDataDeselected);
    clickCell(table, rowOf(table, "Argon"), MassLibTable::NameColumn);
    QCOMPARE(spyNames(selected), QStringList("Argon"));
    // Nothing is ticked in single mode, not even by Space.
    QTest::keyClick(&table, Qt::Key_Space);
    // An invalid value for this role, rather than Unchecked, means that the cell has no check box
    // at all.
    QVERIFY(!table.item(rowOf(table, "Argon"), 1)->data(Qt::CheckStateRole).isValid());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(deselected.count(), 0);
}

void TestMassLibTable::checkMode()
{
    MassLibTable table(libPath(), MassLibTable::CheckSelection);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QSignalSpy selected(&table, &MassLibTable::massDataSelected);
    QSignalSpy deselected(&table, &MassLibTable::massDataDeselected);
    QCOMPARE(tick(table, "Argon"), Qt::Unchecked);

    clickCell(table, rowOf(table, "Argon"), MassLibTable::NameColumn);
    QCOMPARE(tick(table, "Argon"), Qt::Checked);
    // A click in another column of the same row leaves the tick alone; only the name column
    // toggles.
    clickCell(table, rowOf(table, "Argon"), MassLibTable::MwColumn);
    QCOMPARE(tick(table, "Argon"), Qt::Checked);
    clickCell(table, rowOf(table, "Argon"), MassLibTable::NameColumn);
    QCOMPARE(tick(table, "Argon"), Qt::Unchecked);
    QCOMPARE(spyNames(selected), QStringList("Argon"));
    QCOMPARE(spyNames(deselected), QStringList("Argon"));

    // A click on the box itself ticks once: the user cannot toggle it directly.
    const QRect rect = table.visualItemRect(table.item(rowOf(table, "Helium"), 1));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      rect.topLeft() + QPoint(10, rect.height() / 2));
    QCOMPARE(tick(table, "Helium"), Qt::Checked);

    // Space acts on the current row.
    table.setCurrentCell(rowOf(table, "Nitrogen"), MassLibTable::FormulaColumn);
    QTest::keyClick(&table, Qt::Key_Space);
    QCOMPARE(tick(table, "Nitrogen"), Qt::Checked);
    QCOMPARE(spyNames(selected), QStringList({"Argon", "Helium", "Nitrogen"}));

    table.uncheckAll();
    QCOMPARE(tick(table, "Nitrogen"), Qt::Unchecked);
    QCOMPARE(tick(table, "Helium"), Qt::Unchecked);
    // Still just Argon's signal from before: uncheckAll clears the ticks without reporting each
    // gas as deselected.
    QCOMPARE(deselected.count(), 1);
}

void TestMassLibTable::reloadRestoresByName()
{
    MassLibTableExt frame(libPath(), MassLibTable::CheckSelection);
    // The frame refills the same table on a reload, so this reference stays valid throughout the
    // test.
    MassLibTable &table = *frame.table();
    table.onCellClicked(rowOf(table, "Argon"), MassLibTable::NameColumn);
    table.onCellClicked(rowOf(table, "Helium"), MassLibTable::NameColumn);
    // The spies start after the two clicks and therefore record only what the reload sends.
    QSignalSpy selected(&table, &MassLibTable::massDataSelected);
    QSignalSpy reset(&frame, &MassLibTableExt::reset);

    frame.reloadLibrary();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(tick(table, "Argon"), Qt::Checked);
    QCOMPARE(tick(table, "Helium"), Qt::Checked);
    // The signals are sent again for the restored ticks, in row order and not in the order of the
    // clicks: Helium is lighter than Argon.
    QCOMPARE(spyNames(selected), QStringList({"Helium", "Argon"}));

    // A gas gone from the file does not come back.
    QList<MassData> fewer = gases();
    // Index 6 in the list from gases().
    fewer.removeAt(6); // Helium
    fewer.append(makeGas("Krypton", {{84, 1.0}}, 83.798, "Kr"));
    QVERIFY(writeLibrary(libPath(), fewer));
    selected.clear();
    frame.reloadLibrary();
    QCOMPARE(spyNames(selected), QStringList("Argon"));
    QCOMPARE(tick(table, "Argon"), Qt::Checked);
    QCOMPARE(tick(table, "Krypton"), Qt::Unchecked);
    QCOMPARE(rowOf(table, "Helium"), -1);

    // Single mode keeps the current gas wherever it moved.
    MassLibTableExt single(libPath(), MassLibTable::SingleSelection);
    single.table()->setCurrentCell(rowOf(*single.table(), "Argon"), 1);
    // Argon's place in the file changes from 5 to 3, so an index remembered across the reload
    // would point to another gas.
    std::reverse(fewer.begin(), fewer.end());
    QVERIFY(writeLibrary(libPath(), fewer));
    single.reloadLibrary();
    QCOMPARE(single.table()->speciesAt(single.table()->currentRow())->name,
             QStringLiteral("Argon"));
    // The row must be selected again as well, not just be current.
    QCOMPARE(single.table()->selectedItems().first()->row(), single.table()->currentRow());
}

void TestMassLibTable::completerWords()
{
    QVERIFY(writeLibrary(
        libPath(),
        {makeGas("Nitrogen", {{28, 1.0}}, 28.0, "N2"), makeGas("Argon", {{40, 1.0}}, 40.0, "Ar"),
         makeGas("N2", {{28, 1.0}}, 28.0, "N2"), makeGas("Helium", {{4, 1.0}}, 4.0, "")}));
    MassLibTableExt frame(libPath(), MassLibTable::SingleSelection);
    // This order results when the gases are taken as in the file, with each new name put in front
    // and each new formula at the end. Nitrogen gives Nitrogen, N2; Argon makes it Argon,
    // Nitrogen, N2, Ar; the gas named N2 adds nothing, as the word is there already; Helium goes
    // in front, and its empty formula is left out.
    QCOMPARE(frame.completerWords(), QStringList({"Helium", "Argon", "Nitrogen", "N2", "Ar"}));
    auto *box = frame.findChild<QLineEdit *>(QStringLiteral("searchBox"));
    QCOMPARE(box->placeholderText(), QStringLiteral("Search Name"));
    QCOMPARE(box->completer()->caseSensitivity(), Qt::CaseInsensitive);

    // Gases that a reload brings are offered too.
    QVERIFY(writeLibrary(libPath(), {makeGas("Xenon", {{132, 1.0}}, 131.3, "Xe")}));
    frame.reloadLibrary();
    // The words of the earlier library are gone: the list is built anew and not extended.
    QCOMPARE(frame.completerWords(), QStringList({"Xenon", "Xe"}));

    // Return in the box filters by name.
    box->setText(QStringLiteral("xe"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(column(*frame.table(), 1, true), QStringList("Xenon"));
    box->setText(QStringLiteral("kr"));
    // The button applies the same filter as Return. No gas matches "kr", so no row stays visible.
    frame.findChild<QToolButton *>(QStringLiteral("searchButton"))->click();
    QVERIFY(column(*frame.table(), 1, true).isEmpty());
}

void TestMassLibTable::editButton()
{
    MassLibTableExt frame(libPath(), MassLibTable::SingleSelection);
    auto *edit = frame.findChild<QToolButton *>(QStringLiteral("editButton"));
    edit->click();
    // Without a current row the button reports an error and opens no editor.
    QCOMPARE(m_messages->seen, QStringList("Error|Please select a gas to edit"));
    QVERIFY(frame.table()->openEditors().isEmpty());

    frame.table()->setCurrentCell(rowOf(*frame.table(), "Argon"), 1);
    edit->click();
    QCOMPARE(frame.table()->openEditors().size(), 1);
    GasEditor *editor = frame.table()->openEditors().first();
    QCOMPARE(editor->initialName(), QStringLiteral("Argon"));
    QCOMPARE(editor->species()->masses, QList<int>({20, 40}));
    // The editor is visible although the frame was never shown, so it is a window of its own.
    QVERIFY(editor->isVisible());

    frame.setEditable(false);
    // isVisibleTo tells whether the button would show along with the frame; plain isVisible would
    // be false here anyway, since the frame is not shown.
    QVERIFY(!edit->isVisibleTo(&frame));
    QVERIFY(!frame.table()->isEditable());
}

void TestMassLibTable::unreadableFile()
{
    const QString missing = libPath() + QStringLiteral(".missing");
    MassLibTable table(missing, MassLibTable::CheckSelection);
    QCOMPARE(m_messages->seen, QStringList("Error|Failed to open file '" + missing + "'"));
    QCOMPARE(table.rowCount(), 0);
    // With no rows, these calls have nothing to find. The test passes if they return without
    // touching a missing row or gas.
    table.onCellClicked(0, 1);
    table.filterByMasses({28}, true);
    table.restoreSelection({QStringLiteral("Argon")});
}

// A library file that gives no gas (a legacy text file of other lines, a
// library of no entry) is told, at start and at a reload; a reload keeps the
// gases shown.
void TestMassLibTable::fileWithoutGasesIsTold()
{
    const QString legacy = QFileInfo(libPath()).dir().filePath(QStringLiteral("lib.data"));
    {
        QFile out(legacy);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("no line of this file is a gas\n");
    }
    MassLibTable table(legacy, MassLibTable::CheckSelection);
    QCOMPARE(m_messages->seen,
             QStringList("Error|No gas could be read from file '" + legacy + "'"));
    QCOMPARE(table.rowCount(), 0);
    // Cleared so that the next comparison sees only the message of the reload.
    m_messages->seen.clear();

    MassLibTableExt frame(libPath(), MassLibTable::CheckSelection);
    QCOMPARE(frame.table()->rowCount(), 9);
    QVERIFY(writeLibrary(libPath(), {}));
    frame.reloadLibrary();
    QCOMPARE(m_messages->seen,
             QStringList("Error|No gas could be read from file '" + libPath() + "'"));
    QCOMPARE(frame.table()->rowCount(), 9);
    // The gases behind the rows must be kept too, not just the cell texts, or speciesAt would no
    // longer match what is shown.
    QCOMPARE(frame.table()->speciesAt(0)->name, column(*frame.table(), 1).first());
}

void TestMassLibTable::longNameIsCutShort_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("length");
    QTest::newRow("single selection, 48 characters") << int(MassLibTable::SingleSelection) << 48;
    QTest::newRow("check mode, 300 characters") << int(MassLibTable::CheckSelection) << 300;
}

// A name as long as a data file holds, or longer, read from a library file:
// the table keeps its width and its rows one line high, the name cut short
// and whole in its tool tip.
void TestMassLibTable::longNameIsCutShort()
{
    QFETCH(int, mode);
    QFETCH(int, length);
    MassLibTableExt usual(libPath(), mode);
    // Measured before the long name is written to the file, as the width to compare with.
    const int usualWidth = usual.minimumSizeHint().width();
    const MassLibTable &usualTable = *usual.table();

    QString longName;
    // Builds a name of several words, so that it could wrap to more lines if the table allowed it.
    for (int i = 0; longName.size() < length; ++i)
        longName += QStringLiteral("Fluoro%1 ").arg(i);
    // Makes the length exact and avoids a blank at the end. For 48, six words of 8 characters end
    // in "Fluoro5 "; the first 47 characters plus "e" end in "Fluoro5e".
    longName = longName.left(length - 1) + QLatin1Char('e');
    QList<MassData> withLong = gases();
    withLong << makeGas(longName, {{69, 1.0}}, 300.0, "C6F12");
    QVERIFY(writeLibrary(libPath(), withLong));
    MassLibTableExt frame(libPath(), mode);
    const MassLibTable &table = *frame.table();
    QCOMPARE(table.rowCount(), 10);

    // Found by the whole name, so the item still holds the full text and the cut affects only what
    // is drawn.
    const int row = rowOf(table, longName);
    QVERIFY(row >= 0);
    QCOMPARE(table.rowHeight(row), table.rowHeight(rowOf(table, "Nitrogen")));
    QCOMPARE(table.item(row, MassLibTable::NameColumn)->data(Qt::ToolTipRole).toString(), longName);
    // A name that fits gets no tool tip; the role stays unset.
    QVERIFY(!table.item(rowOf(table, "Nitrogen"), MassLibTable::NameColumn)
                 ->data(Qt::ToolTipRole)
                 .isValid());
    // Wider than the usual names by the room of a few characters at most.
    const int growth = table.columnWidth(MassLibTable::NameColumn)
        - usualTable.columnWidth(MassLibTable::NameColumn);
    QVERIFY2(growth <= 8 * table.fontMetrics().averageCharWidth(),
             qPrintable(QStringLiteral("name column grew by %1 px").arg(growth)));
    // The frame's minimum width grows by exactly what the name column gained, so no other part
    // reacts to the long name.
    QCOMPARE(frame.minimumSizeHint().width(), usualWidth + growth);
}

void TestMassLibTable::screenshot()
{
    const QString shots = qEnvironmentVariable("GASLIB_SHOTS");
    if (shots.isEmpty())
        return; // GASLIB_SHOTS names the folder for screenshots
    MassLibTableExt frame(libPath(), MassLibTable::CheckSelection);
    frame.resize(460, 330);
    frame.table()->onCellClicked(rowOf(*frame.table(), "Argon"), 1);
    frame.table()->onCellClicked(rowOf(*frame.table(), "Nitrogen"), 1);
    // Selects a ticked row, so that the picture shows the selection colour together with a tick,
    // and Argon's tick without it.
    frame.table()->selectRow(rowOf(*frame.table(), "Nitrogen"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(frame.grab().save(shots + QStringLiteral("/gaslib-table-check.png")));
}

QTEST_MAIN(TestMassLibTable)
#include "tst_masslibtable.moc"
