/*
 * Checks a mass table panel: its rows, values, order, names, colours, time label, alarm
 * thresholds, clipboard text and export. A typical test builds a step from the fixtures, puts a
 * panel on its step data, feeds cycles and calls refresh(), then compares the cells, the view
 * configuration and the export lines. Columns are 0 for the mass, 1 for the value, 2 for the name
 * and 3 for the scaling factor. In a spectrum starting at mass 1, the row is the mass minus 1
 * until the table is reordered. The default locale, the checked-first order and the dialog runner
 * are shared by the whole process, so cleanup() puts them back after each test.
 */
#include "ScanViewFixtures.h"
#include "common/WidgetShots.h"

#include "foundation/Prompts.h"
#include "prefalarms/AlarmDialog.h"
#include "scan/ViewConfig.h"
#include "scanviews/MassTablePanel.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {
int massAt(const MassTablePanel &panel, int row)
{
    return panel.massTable()->item(row, 0)->text().toInt();
}

QList<int> massOrder(const MassTablePanel &panel)
{
    // Reads the masses from top to bottom as the rows stand now, so a test can compare the whole
    // order in one go.
    QList<int> masses;
    for (int row = 0; row < panel.massTable()->rowCount(); ++row)
        masses << massAt(panel, row);
    return masses;
}

int rowOfMass(const MassTablePanel &panel, int mass)
{
    // Searches by the mass shown instead of computing the row, because checked-first ordering
    // moves rows. Gives -1 for a mass that has no row.
    for (int row = 0; row < panel.massTable()->rowCount(); ++row) {
        if (massAt(panel, row) == mass)
            return row;
    }
    return -1;
}

QString valueText(const MassTablePanel &panel, int mass)
{
    // The mass must be in the table: for another one rowOfMass() gives -1, and there is no item at
    // that row to read.
    return panel.massTable()->item(rowOfMass(panel, mass), 1)->text();
}

// What the view paints in a cell: its number through the column's delegate
// in the table's locale.
QString shownText(const QTableWidget *table, int row, int column)
{
    // The factor cell holds a number, so its item text alone would not show the two decimals or
    // the locale's decimal sign. Without a styled delegate the plain value is returned.
    const QVariant value = table->item(row, column)->data(Qt::DisplayRole);
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(table->itemDelegateForColumn(column));
    return delegate ? delegate->displayText(value, table->locale()) : value.toString();
}

QStringList massLines(const QStringList &lines)
{
    QStringList out;
    // Looks for the title line of the mass section. If there is none, start ends at lines.size(),
    // the second loop does not run and the result is empty.
    qsizetype start = 0;
    while (start < lines.size() && !lines.at(start).startsWith(QStringLiteral("MASS TABLE DATA")))
        ++start;
    // The rows begin three lines after the start of the title, past the title and two more lines,
    // and end at the first empty line or the end of the list.
    for (qsizetype i = start + 3; i < lines.size() && !lines.at(i).isEmpty(); ++i)
        out << lines.at(i);
    return out;
}
} // namespace

class TestMassTablePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected texts use a decimal point, as in 2.50e-09, so the tests must not depend on the
    // locale of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanup()
    {
        // Qt runs this after a failed test and after each data row as well, so one that returned
        // early leaves nothing behind for the next.
        TableIntItem::setCheckedFirst(false);
        // The runner set in alarmThresholdsEdited() captures local variables by reference and must
        // not outlive that function.
        Prompts::setDialogRunner({});
        QLocale::setDefault(QLocale::c());
    }

    void spectrumRowsAndRebuild();
    void pvstRows();
    void valuesWithScalingFactor();
    void factorEditedInTheUsersLocale_data();
    void factorEditedInTheUsersLocale();
    void staleValuesLeftOutOfExport();
    void checkedFirstOrdering();
    void colourChainOfCheckedMasses();
    void nameAndFactorEditsRecorded();
    void longNamesKeepTheTableNarrow_data();
    void longNamesKeepTheTableNarrow();
    void nameEditorKeepsAFilesName_data();
    void nameEditorKeepsAFilesName();
    void nameOfTheEditorsLengthShowsWhole_data();
    void nameOfTheEditorsLengthShowsWhole();
    void commonGasesSelectedAndCleared();
    void copyTextEqualsFixture();
    void timeLabel_data();
    void timeLabel();
    void absoluteTimeLabel();
    void timeBelongsToEachPanel();
    void alarmThresholdsEdited();
    void leakRateHeaders();
    void rowMapFollowsSorting();
};

void TestMassTablePanel::spectrumRowsAndRebuild()
{
    SpectrumStep s(1, 100);
    MassTableViewCfg cfg;
    MassTablePanel panel(s.step.get(), &cfg);
    QTableWidget *table = panel.massTable();
    QCOMPARE(table->rowCount(), 100);
    QCOMPARE(massAt(panel, 0), 1);
    QCOMPARE(massAt(panel, 99), 100);
    // Without any records in the configuration, each row starts unchecked, unnamed and with a
    // factor of 1.
    for (int row = 0; row < 100; ++row) {
        QCOMPARE(table->item(row, 0)->checkState(), Qt::Unchecked);
        // The view must not toggle the box by itself. The tests change the state through
        // toggleMassSelection(), which also updates the record and the derived series.
        QVERIFY(!(table->item(row, 0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(table->item(row, 2)->text().isEmpty());
        QCOMPARE(shownText(table, row, 3), QStringLiteral("1.00"));
    }
    QVERIFY(table->item(0, 2)->flags() & Qt::ItemIsEditable);

    // An unchanged range keeps its rows (and what the user typed).
    table->item(27, 2)->setText(QStringLiteral("N2"));
    panel.reset(false);
    QCOMPARE(table->item(27, 2)->text(), QStringLiteral("N2"));

    // A new range builds new rows.
    s.cfg->setStopMass(50);
    // The step data takes up the changed range first, because the panel builds its rows from the
    // step.
    s.step->reset(0, s.cfg.get(), &s.schedule);
    panel.reset(true);
    QCOMPARE(table->rowCount(), 50);
    // Mass 28 lies in both ranges, yet its new row starts without the typed name.
    QVERIFY(table->item(27, 2)->text().isEmpty());
}

void TestMassTablePanel::pvstRows()
{
    PvstStep p({{28, QStringLiteral("N2")}, {44, QStringLiteral("CO2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    QTableWidget *table = panel.massTable();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("44"));
    // An empty variant means the cell has no check box at all, unlike the unchecked boxes of a
    // spectrum.
    QCOMPARE(table->item(1, 0)->data(Qt::CheckStateRole), QVariant());
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("CO2"));
    // The gas name belongs to the step's configuration here, so the cell is read-only, while the
    // factor in column 3 can still be edited.
    QVERIFY(!(table->item(1, 2)->flags() & Qt::ItemIsEditable));
    QVERIFY(table->item(1, 3)->flags() & Qt::ItemIsEditable);
    QVERIFY(!table->horizontalHeader()->sectionsClickable());
    QVERIFY(!panel.action(QStringLiteral("Select Common Gases")));
    QVERIFY(panel.action(QStringLiteral("Set up Alarms...")));

    p.cycle(1.0, {1e-9, 2e-9});
    p.cycle(2.0, {3e-9, 4e-9});
    // A refresh shows the latest cycle, so mass 28 reads 3e-9 from the second record.
    panel.refresh();
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("3.00e-09"));
    // Selecting cycle 0 goes back to the first record: mass 44 shows 2e-9 and the label its time
    // of 1 second.
    panel.onScanSelected(0);
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2.00e-09"));
    QCOMPARE(panel.timeLabel()->text(), QStringLiteral("Time: 00:00:01"));
}

void TestMassTablePanel::valuesWithScalingFactor()
{
    SpectrumStep s(1, 10);
    MassTableViewCfg cfg;
    MassTablePanel panel(s.step.get(), &cfg);
    s.cycle(2.5e-9);
    panel.refresh();
    // Mass 1 has index 0, so its value is 2.5e-9 * 1.
    QCOMPARE(panel.massTable()->item(0, 1)->text(), QStringLiteral("2.50e-09"));
    // The driver's values are floats.
    QCOMPARE(panel.massTable()->item(0, 1)->data(MassTablePanel::ValueRole).toDouble(),
             double(float(2.5e-9)));

    panel.massTable()->item(0, 3)->setData(Qt::EditRole, 2.0); // as the spin box editor leaves it
    QCOMPARE(shownText(panel.massTable(), 0, 3), QStringLiteral("2.00"));
    // Changing the factor redraws the value at once, without a new scan or refresh: 2.5e-9 * 2 =
    // 5e-9.
    QCOMPARE(panel.massTable()->item(0, 1)->text(), QStringLiteral("5.00e-09"));
    // The export also carries the scaled value, but with four decimals where the cell has two.
    QVERIFY(massLines(panel.exportLines()).first().contains(QStringLiteral("5.0000e-09,")));
    QCOMPARE(cfg.massCfgs().value(1).scalingFactor, 2.0);
}

void TestMassTablePanel::factorEditedInTheUsersLocale_data()
{
    // The columns are the locale, the factor cell before and after the edit, and the value cell
    // after it. German and French write a decimal comma, also in the exponent form.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("two");
    QTest::addColumn<QString>("doubled");
    QTest::newRow("en_US") << "en_US" << "1.00" << "2.00" << "5.00e-09";
    QTest::newRow("de_DE") << "de_DE" << "1,00" << "2,00" << "5,00e-09";
    QTest::newRow("fr_FR") << "fr_FR" << "1,00" << "2,00" << "5,00e-09";
}

// A user opens the factor's editor, types 2 and presses Enter: the cell shows
// 2 in the user's locale and the mass's value doubles, on screen and in the
// export, which stays in C form.
void TestMassTablePanel::factorEditedInTheUsersLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, one);
    QFETCH(QString, two);
    QFETCH(QString, doubled);
    // Set before the panel is made, so that the table and its editors are created with this
    // locale.
    QLocale::setDefault(QLocale(locale));
    SpectrumStep s(1, 10);
    MassTableViewCfg cfg;
    MassTablePanel panel(s.step.get(), &cfg);
    s.cycle(2.5e-9);
    panel.refresh();
    panel.resize(520, 460);
    panel.show();
    // Key events need an editor in a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTableWidget *table = panel.massTable();
    QCOMPARE(shownText(table, 0, 3), one);

    table->setCurrentCell(0, 3);
    table->editItem(table->item(0, 3));
    // The view makes its editor a child of the viewport, and no other spin box is there, so the
    // first one found is the factor's.
    auto *editor = table->viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(editor);
    QCOMPARE(editor->value(), 1.0);
    QCOMPARE(editor->text(), one);
    // With the old text selected, the typed 2 replaces 1.00 instead of being inserted into it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("2"));
    QTest::keyClick(editor, Qt::Key_Enter);

    // The delegate commits the editor's value after the key event returns.
    QTRY_COMPARE_WITH_TIMEOUT(shownText(table, 0, 3), two, 10000);
    // ValueRole holds the scaled number at full precision, so this finds rounding that the
    // two-decimal text would hide.
    QCOMPARE(table->item(0, 1)->data(MassTablePanel::ValueRole).toDouble(),
             2.0 * double(float(2.5e-9)));
    QCOMPARE(table->item(0, 1)->text(), doubled);
    QCOMPARE(cfg.massCfgs().value(1).scalingFactor, 2.0);
    const QString exported = massLines(panel.exportLines()).first();
    // The decimal points must stay even where the cell shows 5,00e-09, so that an exported table
    // reads the same in each locale.
    QVERIFY2(exported.contains(QStringLiteral("5.0000e-09,")) && exported.endsWith(QStringLiteral(" 2.00")),
             qPrintable(exported));
    // The other masses keep their factor and value.
    QCOMPARE(shownText(table, 1, 3), one);
    // Mass 2 has index 1: 2.5e-9 * 2 = 5e-9, with its factor still 1.
    QCOMPARE(table->item(1, 1)->data(MassTablePanel::ValueRole).toDouble(), double(float(5e-9)));

    QVERIFY(keepWidgetShot("MASS_TABLE_SHOTS", &panel,
                           QStringLiteral("masstable-factor-%1.png").arg(locale)));
}

void TestMassTablePanel::staleValuesLeftOutOfExport()
{
    SpectrumStep s(1, 10);
    MassTablePanel panel(s.step.get(), nullptr);
    s.cycle(1e-9);
    panel.refresh();
    QCOMPARE(massLines(panel.exportLines()).size(), 10);

    panel.markIntensitiesStale();
    // Stale values stay visible in the colour of disabled text, taken from the table's own
    // palette.
    const QColor grey = panel.massTable()->palette().color(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < 10; ++row)
        QCOMPARE(panel.massTable()->item(row, 1)->foreground().color(), grey);
    QStringList lines = panel.exportLines();
    // The section keeps its column headings even when no row is left to export.
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Mass (AMU),")));
    QVERIFY(massLines(lines).isEmpty());

    // Half of the next scan: only the measured masses come back.
    s.step->onStepStarted();
    s.step->onScanStarted(1000);
    s.partial(2e-9, 4);
    panel.refresh();
    lines = panel.exportLines();
    QCOMPARE(massLines(lines).size(), 4);
    QCOMPARE(valueText(panel, 4), QStringLiteral("8.00e-09"));
    // Row 4 is mass 5, the first one the running scan has not reached, so it stays grey.
    QCOMPARE(panel.massTable()->item(4, 1)->foreground().color(), grey);
}

void TestMassTablePanel::checkedFirstOrdering()
{
    SpectrumStep s(1, 6);
    MassTableViewCfg cfg;
    MassTablePanel panel(s.step.get(), &cfg);
    // toggleMassSelection() takes a row, not a mass. Rows move once the order changes, so the row
    // is looked up again before each call.
    panel.toggleMassSelection(rowOfMass(panel, 5), 0);
    panel.toggleMassSelection(rowOfMass(panel, 3), 0);
    // A click on the mass header switches to checked first: 3 and 5 lead, and both groups ascend
    // by mass.
    panel.onHeaderClicked(0);
    QCOMPARE(massOrder(panel), (QList<int> {3, 5, 1, 2, 4, 6}));

    // New values still land in the rows of their masses.
    s.cycle(1e-9);
    panel.refresh();
    // Looked up by mass, so a value written to the row of the old order would show up as a
    // mismatch.
    for (int mass = 1; mass <= 6; ++mass)
        QCOMPARE(valueText(panel, mass), QLocale().toString(mass * 1e-9, 'e', 2));

    // Checking another one pins it among the first.
    panel.toggleMassSelection(rowOfMass(panel, 4), 0);
    QCOMPARE(massOrder(panel), (QList<int> {3, 4, 5, 1, 2, 6}));
    // Unchecking 3 sends it back to its ascending place among the unchecked masses, between 2 and
    // 6.
    panel.toggleMassSelection(rowOfMass(panel, 3), 0);
    QCOMPARE(massOrder(panel), (QList<int> {4, 5, 1, 2, 3, 6}));
    s.cycle(2e-9);
    // Stale rows in a changed order must still be filled by the next refresh, each from its own
    // mass: 2e-9 * 3 = 6e-9 for mass 3.
    panel.markIntensitiesStale();
    panel.refresh();
    QCOMPARE(valueText(panel, 3), QStringLiteral("6.00e-09"));

    // A second click returns to plain ascending order although 4 and 5 are still checked. Values
    // must follow the rows back: 3e-9 * 5 = 1.5e-8.
    panel.onHeaderClicked(0);
    QCOMPARE(massOrder(panel), (QList<int> {1, 2, 3, 4, 5, 6}));
    s.cycle(3e-9);
    panel.markIntensitiesStale();
    panel.refresh();
    QCOMPARE(valueText(panel, 5), QStringLiteral("1.50e-08"));
}

void TestMassTablePanel::colourChainOfCheckedMasses()
{
    SpectrumStep s(1, 10);
    MassTableViewCfg cfg;
    MassTableRowCfg saved;
    // Mass 7 comes with a colour of its own but is not checked yet.
    saved.curveAttrs.lineColor = QColor(Qt::magenta);
    cfg.setMassCfg(7, saved);
    MassTablePanel panel(s.step.get(), &cfg);
    QSignalSpy appended(s.step.get(), &SpectrumStepData::derivedPvstAppended);

    // The chain starts from the chart's default colour. Each newly checked mass without a saved
    // colour takes the complement of the one before, so mass 2 gets the complement of the default.
    QColor expected = PlotDefault::ChartColor;
    for (int mass : {2, 3, 4}) {
        panel.toggleMassSelection(rowOfMass(panel, mass), 0);
        expected = ColorUtility::getComplementColor(expected);
        QCOMPARE(cfg.massCfgs().value(mass).curveAttrs.lineColor, expected);
        // The step announces each new series with its curve attributes as the second argument, so
        // the plot gets the same colour as the record.
        QCOMPARE(appended.takeLast().at(1).value<KvbQtPlot::CurveAttributes>().lineColor, expected);
    }
    // A saved colour stays and the chain goes on from the last one.
    panel.toggleMassSelection(rowOfMass(panel, 7), 0);
    QCOMPARE(cfg.massCfgs().value(7).curveAttrs.lineColor, QColor(Qt::magenta));
    panel.toggleMassSelection(rowOfMass(panel, 8), 0);
    // Mass 8 continues from the colour of mass 4. Had the chain gone through mass 7, it would have
    // the complement of magenta.
    QCOMPARE(cfg.massCfgs().value(8).curveAttrs.lineColor,
             ColorUtility::getComplementColor(expected));

    // A mass without a name is called by its number in the plot.
    QCOMPARE(s.step->derivedData().series.at(0)->name, QStringLiteral("Mass 2"));
    panel.toggleMassSelection(rowOfMass(panel, 2), 0);
    QVERIFY(!cfg.massCfgs().value(2).checked);
    // Masses 2, 3, 4, 7 and 8 were checked, and unchecking 2 removes its series, which leaves
    // four.
    QCOMPARE(s.step->derivedData().series.size(), 4);
}

void TestMassTablePanel::nameAndFactorEditsRecorded()
{
    SpectrumStep s(1, 10);
    MassTableViewCfg cfg;
    MassTablePanel panel(s.step.get(), &cfg);
    QTableWidget *table = panel.massTable();

    table->item(4, 2)->setText(QStringLiteral("O2"));
    QCOMPARE(cfg.massCfgs().value(5).name, QStringLiteral("O2"));
    table->item(4, 2)->setText(QString());
    // Clearing a name empties it but keeps the record already made for mass 5.
    QVERIFY(cfg.massCfgs().contains(5));
    QVERIFY(cfg.massCfgs().value(5).name.isEmpty());
    // Mass 6 has no record, and setting an empty name must not create one.
    table->item(5, 2)->setText(QString());
    QVERIFY(!cfg.massCfgs().contains(6));

    // A bare text leaves the number it stands for; a factor of 1 records nothing.
    table->item(2, 3)->setText(QStringLiteral("1"));
    QVERIFY(!cfg.massCfgs().contains(3));
    QSignalSpy factors(s.step.get(), &BaseStepData::scalingFactorChanged);
    table->item(2, 3)->setText(QStringLiteral("3"));
    // setText() stores a string, and the panel turns it back into a double so that the delegate
    // can format it and the editor can open on a number.
    QCOMPARE(table->item(2, 3)->data(Qt::EditRole).typeId(), QMetaType::Double);
    QCOMPARE(shownText(table, 2, 3), QStringLiteral("3.00"));
    QCOMPARE(cfg.massCfgs().value(3).scalingFactor, 3.0);
    table->item(2, 3)->setData(Qt::EditRole, 1.5);
    QCOMPARE(cfg.massCfgs().value(3).scalingFactor, 1.5);
    // The two edits, to 3 and to 1.5, give one signal each; replacing the text with a number must
    // not send another. The arguments are the mass and the new factor.
    QCOMPARE(factors.size(), 2);
    QCOMPARE(factors.last().at(0).toInt(), 3);
    QCOMPARE(factors.last().at(1).toDouble(), 1.5);
}

// How a name comes into the Name column: typed, from the view file, as a
// common gas, or with a pressure-versus-time step's gas.
enum class NameSource { Typed, ViewFile, CommonGas, Step };
// The enum travels through the test table inside a QVariant, which needs it known as a metatype.
Q_DECLARE_METATYPE(NameSource)

void TestMassTablePanel::longNamesKeepTheTableNarrow_data()
{
    QTest::addColumn<NameSource>("source");
    QTest::addColumn<int>("length");
    QTest::newRow("typed") << NameSource::Typed << 300;
    QTest::newRow("view file") << NameSource::ViewFile << 300;
    QTest::newRow("common gas") << NameSource::CommonGas << 300;
    QTest::newRow("step's gas") << NameSource::Step << 48;
}

// A name longer than the column keeps room for never widens the table and
// the dock around it: typing stops at the editor's length, and a longer name
// from a file or a step is shown cut short on one line, whole in its tool
// tip and in the row's record.
void TestMassTablePanel::longNamesKeepTheTableNarrow()
{
    QFETCH(NameSource, source);
    QFETCH(int, length);
    // The phrase has 23 characters, so 14 copies make 322, enough for the longest case of 300.
    const QString longName = QStringLiteral("Nitrogen oxide mixture ").repeated(14).left(length);
    const QString typed = longName.left(MassTablePanel::maxNameLength);
    const bool spectral = source != NameSource::Step;
    // Made before the panels, so the host is registered when they are built and still there when
    // they are destroyed.
    TestViewHost host;

    // The least width with the widest name the editor takes.
    int typedWidth = 0;
    {
        // W is among the widest letters, so this name sets the upper limit for the width that the
        // real case may need.
        const QString widest(MassTablePanel::maxNameLength, QLatin1Char('W'));
        SpectrumStep spectrum(1, 10);
        PvstStep pvst({{28, widest}, {32, QStringLiteral("O2")}});
        MassTablePanel panel(
            spectral ? static_cast<BaseStepData *>(spectrum.step.get()) : pvst.step.get(), nullptr);
        if (spectral) {
            // One mass is checked here and one in the panel under test, so both widths are
            // measured with a checked row.
            panel.massTable()->item(0, 2)->setText(widest);
            panel.toggleMassSelection(0, 0);
        }
        typedWidth = panel.minimumSizeHint().width();
    }

    SpectrumStep spectrum(1, 10);
    PvstStep pvst({{28, longName}, {32, QStringLiteral("O2")}});
    MassTableViewCfg cfg;
    MassTablePanel panel(
        spectral ? static_cast<BaseStepData *>(spectrum.step.get()) : pvst.step.get(), &cfg);
    QTableWidget *table = panel.massTable();
    switch (source) {
    case NameSource::Typed: {
        const QModelIndex cell = table->model()->index(0, 2);
        QAbstractItemDelegate *delegate = table->itemDelegateForIndex(cell);
        // The editor is made straight from the delegate, so no window has to be shown. The pointer
        // deletes it even when a check below returns early.
        std::unique_ptr<QWidget> editor(
            delegate->createEditor(table->viewport(), QStyleOptionViewItem(), cell));
        auto *line = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(line);
        QTest::keyClicks(line, longName);
        // The characters beyond the limit are refused while typing, not cut off when the text is
        // committed.
        QCOMPARE(line->text(), typed);
        delegate->setModelData(line, table->model(), cell);
        break;
    }
    case NameSource::ViewFile: {
        MassTableRowCfg record;
        // A record read from JSON does not pass through the editor, so its name keeps all 300
        // characters.
        record.fromJson(QJsonObject {{QStringLiteral("name"), longName}});
        cfg.setMassCfg(1, record);
        panel.applyRowCfg(1, record);
        break;
    }
    case NameSource::CommonGas:
        // Key 1.0 names mass 1, which is row 0, the row the checks below look at.
        host.gases = {{1.0, longName}};
        panel.selectCommonGases();
        break;
    case NameSource::Step:
        break;
    }
    if (spectral)
        panel.toggleMassSelection(1, 0);

    const QString name = source == NameSource::Typed ? typed : longName;
    QCOMPARE(table->item(0, 2)->text(), name);
    // The cell may show the name cut short, but the record must hold it whole, or saving the view
    // would lose the rest.
    if (source == NameSource::ViewFile || source == NameSource::CommonGas)
        QCOMPARE(cfg.massCfgs().value(1).name, longName);
    QVERIFY2(panel.minimumSizeHint().width() <= typedWidth,
             qPrintable(QStringLiteral("%1 px, with a typed name %2 px")
                            .arg(panel.minimumSizeHint().width())
                            .arg(typedWidth)));
    // On one line, whole in the tool tip.
    QCOMPARE(table->rowHeight(0), table->rowHeight(1));
    if (source != NameSource::Typed)
        QCOMPARE(table->item(0, 2)->data(Qt::ToolTipRole).toString(), longName);
}

namespace {
// A user opens the Name cell's editor, goes to the end of its text, presses
// Backspace a number of times, types a text and presses Return; true once
// the editor is closed.
bool editName(QTableWidget *table, int row, int backspaces, const QString &typed)
{
    table->setCurrentCell(row, 2);
    QTableWidgetItem *cell = table->item(row, 2);
    table->editItem(cell);
    // While a cell is being edited, the view returns its open editor as the index widget. Null
    // means that no editor opened or that it is not a line edit.
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(table->indexFromItem(cell)));
    if (!editor)
        return false;
    // Goes to the end and drops the selection an editor may open with; otherwise the first key
    // would replace the whole name.
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the editor's text after the key event returns.
    return QTest::qWaitFor([&] { return !table->indexWidget(table->indexFromItem(cell)); }, 10000);
}
} // namespace

void TestMassTablePanel::nameEditorKeepsAFilesName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    const QString fromFile = QStringLiteral("Nitrogen and carbon monoxide, 28 AMU mix");
    const QString german = QStringLiteral("Stickstoff und Kohlenmonoxid");
    // The four cases: opening and closing the editor changes nothing; four Backspaces remove "
    // mix"; an extra character is refused because the name is already over the limit; a name typed
    // from scratch is cut at the limit.
    QTest::newRow("file's name, Return") << fromFile << 0 << QString() << fromFile;
    QTest::newRow("file's name shortened") << fromFile << 4 << QString() << fromFile.chopped(4);
    QTest::newRow("file's name, one more") << fromFile << 0 << QStringLiteral("x") << fromFile;
    QTest::newRow("typed into an empty cell")
        << QString() << 0 << german << german.left(MassTablePanel::maxNameLength);
}

// A name from the view file longer than the editor takes for a typed one
// keeps every character through an edit of its cell; a typed name keeps to
// the editor's length.
void TestMassTablePanel::nameEditorKeepsAFilesName()
{
    QFETCH(QString, given);
    QFETCH(int, backspaces);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    SpectrumStep s(1, 40);
    MassTableViewCfg cfg;
    MassTablePanel panel(s.step.get(), &cfg);
    // An empty given name stands for a cell that has no record before the edit.
    if (!given.isEmpty()) {
        MassTableRowCfg record;
        record.fromJson(QJsonObject {{QStringLiteral("name"), given}});
        cfg.setMassCfg(28, record);
        // Setting the record alone does not touch the table; applyRowCfg() brings it into the row
        // of mass 28.
        panel.applyRowCfg(28, record);
    }
    panel.resize(520, 460);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTableWidget *table = panel.massTable();

    QVERIFY(editName(table, 27, backspaces, typed));
    // The cell and the record must agree after the edit, since either could have been cut on its
    // own.
    QCOMPARE(table->item(27, 2)->text(), saved);
    QCOMPARE(cfg.massCfgs().value(28).name, saved);
}

void TestMassTablePanel::nameOfTheEditorsLengthShowsWhole_data()
{
    QTest::addColumn<NameSource>("source");
    QTest::addColumn<QString>("name");
    const QString wide(MassTablePanel::maxNameLength, QLatin1Char('W'));
    QTest::newRow("typed, 10") << NameSource::Typed << QStringLiteral("Stickstoff");
    QTest::newRow("typed, 16") << NameSource::Typed << QStringLiteral("Kohlenmonoxid CO");
    QTest::newRow("typed, 16 wide") << NameSource::Typed << wide;
    QTest::newRow("view file, 16 wide") << NameSource::ViewFile << wide;
    QTest::newRow("step's gas applied") << NameSource::Step << QStringLiteral("Nitrogen");
    QTest::newRow("step's gas applied, 16 wide") << NameSource::Step << wide;
}

// A name of up to the editor's length gets the room to show whole in the
// Name column, as soon as it is typed as when it is read from a file or
// comes with a step's gas.
void TestMassTablePanel::nameOfTheEditorsLengthShowsWhole()
{
    QFETCH(NameSource, source);
    QFETCH(QString, name);
    SpectrumStep s(1, 40);
    // Starts with no gases, so the table is empty until the new configuration is applied below.
    PvstStep pvst({});
    MultiMassCfg applied(3, nullptr);
    MassTableViewCfg cfg;
    MassTablePanel panel(source == NameSource::Step ? static_cast<BaseStepData *>(pvst.step.get())
                                                    : s.step.get(),
                         &cfg);
    panel.resize(520, 460);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTableWidget *table = panel.massTable();
    if (source == NameSource::Typed) {
        // The width is checked after a real edit in a shown window, where the column has to grow
        // as soon as the name is committed.
        QVERIFY(editName(table, 27, 0, name));
        QCOMPARE(table->item(27, 2)->text(), name);
    } else if (source == NameSource::Step) {
        // A gas added to the shown step and applied: the dock resets its table.
        auto *gas = new SingleMassCfg;
        gas->setMass(28);
        gas->setName(name);
        applied.addGas(gas);
        // The step takes the new configuration before the panel is reset, because the panel reads
        // its rows from the step.
        pvst.step->reset(0, &applied, &pvst.schedule);
        panel.reset(true);
        QCOMPARE(table->item(0, 2)->text(), name);
    } else {
        MassTableRowCfg record(name);
        cfg.setMassCfg(28, record);
        panel.applyRowCfg(28, record);
    }

    // The view keeps a cell's text this far from its edges.
    const int margins
        = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    // Measured in the table's own font, since the text width and the column width compare only in
    // the same font.
    const int needed = table->fontMetrics().horizontalAdvance(name) + margins;
    QVERIFY2(table->columnWidth(2) >= needed,
             qPrintable(QStringLiteral("%1 px for %2 px").arg(table->columnWidth(2)).arg(needed)));
}

void TestMassTablePanel::commonGasesSelectedAndCleared()
{
    TestViewHost host;
    host.gases = {{28.0, QStringLiteral("N2 or CO")}, {44.0, QStringLiteral("CO2")}};
    SpectrumStep s(1, 50);
    MassTableViewCfg cfg;
    MassTablePanel panel(s.step.get(), &cfg);
    QTableWidget *table = panel.massTable();
    // Goes through the action, so the test also covers its connection to the panel.
    panel.action(QStringLiteral("Select Common Gases"))->trigger();

    QCOMPARE(table->item(27, 2)->text(), QStringLiteral("N2 or CO"));
    QCOMPARE(table->item(27, 0)->checkState(), Qt::Checked);
    // Mass 29 is next to a common gas but has no entry itself, so it stays unchecked and unnamed.
    QCOMPARE(table->item(28, 0)->checkState(), Qt::Unchecked);
    QVERIFY(table->item(28, 2)->text().isEmpty());
    QVERIFY(cfg.massCfgs().value(44).checked);
    // Each selected gas, 28 and 44, gets a derived series.
    QCOMPARE(s.step->derivedData().series.size(), 2);

    // A common gas that the user has renamed counts as the user's own, so clearing leaves its
    // name, its check mark and its series, while mass 28 loses all three.
    table->item(43, 2)->setText(QStringLiteral("my CO2"));
    panel.action(QStringLiteral("Clear Common Gases"))->trigger();
    QCOMPARE(table->item(27, 0)->checkState(), Qt::Unchecked);
    QVERIFY(table->item(27, 2)->text().isEmpty());
    QVERIFY(!cfg.massCfgs().value(28).checked);
    QCOMPARE(table->item(43, 0)->checkState(), Qt::Checked);
    QCOMPARE(table->item(43, 2)->text(), QStringLiteral("my CO2"));
    QCOMPARE(s.step->derivedData().series.size(), 1);
}

void TestMassTablePanel::copyTextEqualsFixture()
{
    PvstStep p(
        {{2, QStringLiteral("H2")}, {18, QStringLiteral("H2O")}, {28, QStringLiteral("N2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    AuxSample aux;
    aux.totalPressure = 3.25e-7;
    // 3723 seconds are 1 h 2 min 3 s. The sample carries only a total pressure set by the test;
    // its other fields keep their defaults.
    p.cycle(3723.0, {1.5e-9, 2.25e-8, 7e-10}, aux);
    panel.refresh();
    // The factor doubles the 2.25e-8 of mass 18 to 4.5e-8 in the copied text.
    panel.massTable()->item(1, 3)->setData(Qt::EditRole, 2.0);
    panel.copyToClipboard();

    QFile fixture(QStringLiteral(FIXTURE_DIR "/pvst-copy.txt"));
    // Opened without the Text flag and compared as UTF-8 bytes, so line endings and spacing must
    // match the fixture exactly.
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QCOMPARE(QApplication::clipboard()->text().toUtf8(), fixture.readAll());
}

void TestMassTablePanel::timeLabel_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "Time: 00:00:00";
    QTest::newRow("hours") << 3723.0 << "Time: 01:02:03";
    // The time is rounded to whole seconds before it is split, so 59.6 becomes 60 and carries into
    // the minutes instead of showing 00:00:60.
    QTest::newRow("seconds carry") << 59.6 << "Time: 00:01:00";
    QTest::newRow("one day") << 86400.0 << "Time: 24:00:00";
    // The hours run on past 24: 88200 s is still written as 24:30:00, while 90000 s, or 25 hours,
    // is written with a day count.
    QTest::newRow("in the 25th hour") << 88200.0 << "Time: 24:30:00";
    QTest::newRow("past one day") << 90000.0 << "Time: 1d 01:00:00";
    QTest::newRow("two days") << 2 * 86400.0 + 3723.0 << "Time: 2d 01:02:03";
}

void TestMassTablePanel::timeLabel()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    // One cycle is enough, as the label shows the time of the cycle on display.
    p.cycle(seconds, {1e-9});
    panel.refresh();
    QCOMPARE(panel.timeLabel()->text(), text);
}

void TestMassTablePanel::absoluteTimeLabel()
{
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTableViewCfg cfg;
    MassTablePanel panel(p.step.get(), &cfg);
    p.cycle(90.0, {1e-9});
    panel.refresh();
    // Format 2 shows date and time and needs a start time. Without one the choice is still
    // recorded, but the label reads N/A.
    panel.setTimeFormat(2);
    QCOMPARE(cfg.timeFormat(), 2);
    QCOMPARE(panel.timeLabel()->text(), QStringLiteral("Time: N/A"));

    const QDateTime start(QDate(2026, 3, 4), QTime(23, 59, 0));
    panel.setStartTime(&start);
    panel.setTimeFormat(2);
    // 23:59:00 plus 90 seconds passes midnight, so the date moves on to the next day.
    QCOMPARE(panel.timeLabel()->text(), QStringLiteral("Time: 2026-03-05\n00:00:30"));
    // The label breaks the line between date and time; the export title has to stay on one line
    // and uses a space there.
    QVERIFY(panel.exportLines().contains(
        QStringLiteral("MASS TABLE DATA (Time: 2026-03-05 00:00:30)")));

    // An invalid format keeps the current one and redraws the label.
    panel.setTimeFormat(3);
    QCOMPARE(panel.timeFormat(), 2);
    QCOMPARE(cfg.timeFormat(), 2);
    // Without a start time the elapsed form still works: 90 seconds read 00:01:30.
    panel.setStartTime(nullptr);
    panel.setTimeFormat(1);
    QCOMPARE(panel.timeLabel()->text(), QStringLiteral("Time: 00:01:30"));
}

void TestMassTablePanel::timeBelongsToEachPanel()
{
    PvstStep first({{28, QStringLiteral("N2")}});
    PvstStep second({{28, QStringLiteral("N2")}});
    MassTablePanel one(first.step.get(), nullptr);
    MassTablePanel two(second.step.get(), nullptr);
    first.cycle(60.0, {1e-9});
    second.cycle(7200.0, {1e-9});
    one.refresh();
    two.refresh();
    // Sets the format again after the second panel was refreshed, which redraws the first label.
    // It must come from the panel's own 60 seconds, not from the 7200 of the other.
    one.setTimeFormat(1);
    QCOMPARE(one.timeLabel()->text(), QStringLiteral("Time: 00:01:00"));
    two.setTimeFormat(1);
    QCOMPARE(two.timeLabel()->text(), QStringLiteral("Time: 02:00:00"));
}

void TestMassTablePanel::alarmThresholdsEdited()
{
    PvstStep p({{28, QStringLiteral("N2")}, {32, QStringLiteral("O2")}});
    MassTableViewCfg cfg;
    MassTablePanel panel(p.step.get(), &cfg);
    QSignalSpy changed(&panel, &MassTablePanel::alarmThresholdsChanged);
    int shown = 0;
    bool accept = false;
    // The runner takes the place of showing the dialog: it edits one field and then answers as the
    // user would, with Cancel or with OK depending on accept.
    Prompts::setDialogRunner([&](QDialog *dialog) {
        ++shown;
        auto *alarm = qobject_cast<AlarmDialog *>(dialog);
        // Typed in the default locale. The field is changed before Cancel too, so the first run
        // shows that a rejected edit is dropped.
        alarm->edit(1)->setText(QLocale().toString(5e-6, 'e', 2));
        if (!accept)
            return int(QDialog::Rejected);
        alarm->on_okButton_clicked();
        return alarm->result();
    });

    panel.massTable()->setCurrentCell(1, 0);
    panel.onCellDoubleClicked(1, 3); // the factor editor opens instead
    QCOMPARE(shown, 0);
    panel.onCellDoubleClicked(1, 0);
    QCOMPARE(shown, 1);
    // Cancel leaves neither a record nor a signal.
    QVERIFY(!cfg.massCfgs().contains(32));
    QCOMPARE(changed.size(), 0);

    accept = true;
    panel.onCellDoubleClicked(1, 0);
    // Only field 1 was filled, so threshold 1 is set and the other four hold -1.
    QCOMPARE(cfg.massCfgs().value(32).alarmThresholds,
             (AlarmThresholds {-1.0, 5e-6, -1.0, -1.0, -1.0}));
    QCOMPARE(changed.size(), 1);
    // The signal carries the mass and the gas name of the row that was double-clicked.
    QCOMPARE(changed.first().at(0).toInt(), 32);
    QCOMPARE(changed.first().at(1).toString(), QStringLiteral("O2"));
}

void TestMassTablePanel::leakRateHeaders()
{
    // Mode 4 makes the value column a leak rate. The table heading leaves out the unit, and the
    // export heading adds it.
    PvstStep p({{4, QStringLiteral("He")}}, 4);
    p.cfg->setLeakUnit(1);
    MassTablePanel panel(p.step.get(), nullptr);
    QCOMPARE(panel.massTable()->horizontalHeaderItem(1)->text(), QStringLiteral("Leak Rate"));
    QVERIFY(panel.exportLines()
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("Leak Rate (Torr*L/s),")));
}

void TestMassTablePanel::rowMapFollowsSorting()
{
    MassRowMap map;
    // Eight entries with indices 0 to 7, each at first in the row of the same number.
    map.reset(1, 8);
    map.pin(5); // index 5 moves to row 0, indices 0 to 4 one row down
    QCOMPARE(map.rowOf(5), 0);
    QCOMPARE(map.indexAt(3), 2);
    // pin() takes a row, not an index. Row 3 holds index 2 by now, so the order becomes 2, 5, 0,
    // 1, 3, 4, 6, 7.
    map.pin(3);
    // Pinned indices 2 and 5 come first, the rest in ascending order.
    QCOMPARE(map.rowOf(2), 0);
    QCOMPARE(map.rowOf(5), 1);
    QCOMPARE(map.rowOf(0), 2);
    QCOMPARE(map.rowOf(7), 7);
    map.pin(1); // already pinned rows are ignored
    QCOMPARE(map.pinnedCount(), 2);
    // Row 0 holds index 2, which returns to its ascending place: 5, 0, 1, 2, 3, 4, 6, 7. Index 5
    // moves up to row 0 as the one pinned entry.
    map.unpin(0);
    QCOMPARE(map.rowOf(2), 3);
    QCOMPARE(map.rowOf(5), 0);
    map.unpin(4); // not a pinned row
    QCOMPARE(map.pinnedCount(), 1);
}

// The test class with its Q_OBJECT macro is defined in this source, so the generated moc code has
// to be included after it.
QTEST_MAIN(TestMassTablePanel)
#include "tst_masstablepanel.moc"
