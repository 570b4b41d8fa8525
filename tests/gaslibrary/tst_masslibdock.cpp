// The "Gas Library" dock: a selected gas's bars, title and fragments, the
// display options with Apply, the log axis, the mass search, Reset, a new
// library file from the preferences and the floating window.
#include "GasLibViewFixtures.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/Preferences.h"
#include "gaslibrary/MassLibDataManager.h"
#include "gaslibrary/MassLibDock.h"
#include "gaslibrary/MassLibPlot.h"
#include "gaslibrary/MassLibTable.h"
#include "PlotDefaults.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <qwt_column_symbol.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_scale_engine.h>

#include <memory>

namespace {

QList<MassData> gases()
{
    return {makeGas("Nitrogen", {{14, 0.1}, {28, 1.0}}, 28.0134, "N2"),
            makeGas("Argon", {{20, 0.1}, {40, 1.0}}, 39.948, "Ar"),
            makeGas("Water", {{16, 0.02}, {17, 0.25}, {18, 1.0}}, 18.015, "H2O", 0.5),
            makeGas("Carbon dioxide", {{12, 0.1}, {16, 0.1}, {28, 0.1}, {44, 1.0}}, 44.0095, "CO2")};
}

// The searches hide rows and do not remove them, so rowCount() alone would also count gases that
// were filtered out.
QStringList shownNames(const MassLibTable *table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row))
            names << table->item(row, MassLibTable::NameColumn)->text();
    }
    return names;
}

// Hidden rows are searched too, so the result is a row of the whole table and not a position among
// the visible ones. An unknown name gives -1.
int rowOf(const MassLibTable *table, const QString &name)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, MassLibTable::NameColumn)->text() == name)
            return row;
    }
    return -1;
}

// Joins the two columns as "mass percent", for example "17 25.00000", so that one list comparison
// covers rows, order and number format.
QStringList fragmentRows(const QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << table->item(row, 0)->text() + " " + table->item(row, 1)->text();
    return rows;
}

// The mass search box, beside the library table's name search box.
QLineEdit *massSearchBox(const MassLibDock &dock)
{
    // Both search boxes carry the same object name, so the placeholder text has to tell them
    // apart. Changing that text in the dock makes this return null.
    const QList<QLineEdit *> boxes = dock.findChildren<QLineEdit *>(QStringLiteral("searchBox"));
    for (QLineEdit *box : boxes) {
        if (box->placeholderText() == QStringLiteral("2, 14, 28, 29"))
            return box;
    }
    return nullptr;
}

// The bar of the mass in the chart's samples; -1 when there is none.
double barAt(const MassLibPlot *plot, int mass)
{
    const QwtPlotMultiBarChart *chart = plot->barChart();
    for (size_t i = 0; i < chart->dataSize(); ++i) {
        const QwtSetSample sample = chart->sample(i);
        // Reads the first value of the set, which is enough while one gas is shown. A mass without
        // a peak can still have a sample of 0.0, which differs from the -1 for no sample.
        if (int(sample.value) == mass && !sample.set.isEmpty())
            return sample.set.first();
    }
    return -1.0;
}

} // namespace

// Drives the dock through its own widgets, found by object name or type, and reads the results
// back from the plot, the bar data and the tables. A fresh library file, message recorder and dock
// are set up before each test, so no selection or option carries over.
class TestMassLibDock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void selectedGasShown();
    void applyPerOption();
    void logAxisRaisesBars();
    void logScaleItemFromPreferences_data();
    void logScaleItemFromPreferences();
    void massSearch_data();
    void massSearch();
    void resetClearsEverything();
    void libraryFileFromPreferences();
    void floatingWindowFlags();
    void screenshot();

private:
    void select(const QString &name);

    // Declared before the dock so that it is destroyed after it, the same order that cleanup()
    // follows.
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<MassLibDock> m_dock;
};

void TestMassLibDock::initTestCase()
{
    // The expected texts, such as "9.00e-06" and "25.00000", need a decimal point whatever the
    // system's language. The default reaches only QLocale objects made later, so it is set before
    // any dock exists.
    QLocale::setDefault(QLocale::c());
}

void TestMassLibDock::init()
{
    // The file has to be in place before the dock is built, because the tests find the gases in
    // the table without asking for a reload.
    QVERIFY(writeLibrary(GasLibrary::defaultFilePath(), gases()));
    m_messages = std::make_unique<MessageRecorder>();
    m_dock = std::make_unique<MassLibDock>();
    m_dock->resize(900, 500);
}

void TestMassLibDock::cleanup()
{
    // The dock goes first, so the recorder is still there while the dock is being destroyed.
    m_dock.reset();
    m_messages.reset();
}

void TestMassLibDock::select(const QString &name)
{
    MassLibTable *table = m_dock->libraryTable()->table();
    table->selectRow(rowOf(table, name));
}

void TestMassLibDock::selectedGasShown()
{
    QCOMPARE(m_dock->windowTitle(), QStringLiteral("Gas Library"));
    QCOMPARE(m_dock->allowedAreas(), Qt::RightDockWidgetArea);
    // Closing a widget with this attribute deletes it. m_dock is owned by a unique_ptr, so a test
    // must not close it, or it would be deleted twice.
    QVERIFY(m_dock->testAttribute(Qt::WA_DeleteOnClose));
    select(QStringLiteral("Water"));
    MassLibPlot *plot = m_dock->plot();
    QCOMPARE(plot->title().text(), QStringLiteral("Water"));
    QCOMPARE(m_dock->barData()->colors(), QList<QColor> {PlotDefault::ChartColor});
    const QwtPlotMultiBarChart *chart = plot->barChart();
    QCOMPARE(chart->symbol(0)->palette().color(QPalette::Window), PlotDefault::ChartColor);
    // The bar holds the fraction 0.25, while the fragment table below shows the same peak as 25
    // percent.
    QCOMPARE(barAt(plot, 17), 0.25);
    QCOMPARE(fragmentRows(m_dock->fragmentTable()),
             (QStringList {"16 2.00000", "17 25.00000", "18 100.00000"}));
    // Another gas replaces it.
    select(QStringLiteral("Argon"));
    QCOMPARE(plot->title().text(), QStringLiteral("Argon"));
    // Selecting Argon replaces Water in the bar data; the gases do not add up.
    QCOMPARE(m_dock->barData()->species().size(), 1);
    QCOMPARE(fragmentRows(m_dock->fragmentTable()), (QStringList {"20 10.00000", "40 100.00000"}));
    // A gas taken off the bars leaves the default title.
    m_dock->onMassDataDeselected(m_dock->barData()->species().first());
    QCOMPARE(m_dock->fragmentTable()->rowCount(), 0);
    QCOMPARE(plot->title().text(), QStringLiteral("Mass Spectrum"));
}

// Pressures scale the percent pattern by the reference pressure and the
// sensitivity factor; a pressure that is no number keeps the last one.
void TestMassLibDock::applyPerOption()
{
    select(QStringLiteral("Water"));
    auto *normalized = m_dock->findChild<QRadioButton *>();
    // The radio buttons are told apart by position: the first is for normalized bars, the second
    // for pressures. Adding or moving one in the dock breaks the lookups in this class.
    QList<QRadioButton *> radios = m_dock->findChildren<QRadioButton *>();
    QRadioButton *pressure = radios.at(1);
    auto *field = m_dock->findChild<QLineEdit *>(QStringLiteral("pressureEdit"));
    auto *apply = m_dock->findChild<QPushButton *>(QStringLiteral("applyButton"));
    MassLibPlot *plot = m_dock->plot();
    QCOMPARE(field->text(), QStringLiteral("9.00e-06"));
    QVERIFY(!field->isEnabled());

    // Choosing the option enables the field at once. The test clicks Apply before it expects new
    // bars.
    pressure->setChecked(true);
    QVERIFY(field->isEnabled());
    field->setText(QStringLiteral("1e-6"));
    apply->click();
    QCOMPARE(plot->axisTitle(QwtAxis::YLeft).text(), QStringLiteral("Intensity (Torr)"));
    // Mass 18 is water's largest peak, so its bar is 100 percent of the pressure times the factor:
    // 1e-6 * 0.5 = 5e-7.
    QCOMPARE(barAt(plot, 18), 1e-6 * 0.5);
    QCOMPARE(plot->referencePressure(), 1e-6);
    QVERIFY(plot->findChild<QAction *>(QStringLiteral("logScaleAct")));
    QCOMPARE(plot->title().text(), QStringLiteral("Water"));

    // An empty field is not a number, so Apply keeps 1e-6 and the bar stays at 5e-7. Reading the
    // field as 0 would flatten the bars.
    field->clear();
    apply->click();
    QCOMPARE(m_dock->barData()->referencePressure(), 1e-6);
    QCOMPARE(barAt(plot, 18), 1e-6 * 0.5);

    // The log axis is turned on first to show that going back to normalized bars undoes it and
    // also takes the log-scale item away.
    plot->setLogScale(true);
    QVERIFY(plot->isLogScale());
    normalized->setChecked(true);
    apply->click();
    QVERIFY(!plot->isLogScale());
    QVERIFY(!plot->findChild<QAction *>(QStringLiteral("logScaleAct")));
    QCOMPARE(barAt(plot, 18), 1.0);
    // Water has no peak at 19, yet the sample exists with height 0; a missing sample would read as
    // -1.
    QCOMPARE(barAt(plot, 19), 0.0);
}

// On a log axis empty bars stand at the least log value, back to linear at 0.
void TestMassLibDock::logAxisRaisesBars()
{
    select(QStringLiteral("Nitrogen"));
    m_dock->findChildren<QRadioButton *>().at(1)->setChecked(true);
    // Calls the slot directly, without the button. The pressure field is left alone, so the
    // default of 9e-6 applies.
    m_dock->changeDataDisplayOption();
    MassLibPlot *plot = m_dock->plot();
    QCOMPARE(barAt(plot, 20), 0.0);
    plot->setLogScale(true);
    // Zero has no logarithm, so an empty bar needs a small positive height. The real peak at 28
    // keeps its 1.0 * 9e-6, and returning to a linear axis brings the 0 back.
    QCOMPARE(barAt(plot, 20), minLogValue);
    QCOMPARE(barAt(plot, 28), 9e-6);
    plot->setLogScale(false);
    QCOMPARE(barAt(plot, 20), 0.0);
}

void TestMassLibDock::logScaleItemFromPreferences_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("log") << 1;
    QTest::newRow("linear") << 0;
}

// The preferred y scale waits while normalized bars are shown; with pressures
// the log-scale item and the axis both show it, and the first click on the
// item switches the axis.
void TestMassLibDock::logScaleItemFromPreferences()
{
    QFETCH(int, scale);
    QTemporaryDir dir;
    // The settings live in a temporary folder, so the user's own preferences are neither read nor
    // changed. The preference is set before the host and the dock are created, and the dock,
    // declared last, is destroyed before the objects it may use.
    QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);
    Preferences prefs(&settings);
    prefs.plot.yLeft.scale = scale;
    PreferencesHost host(&prefs);
    MassLibDock dock;
    MassLibPlot *plot = dock.plot();
    // Looks at the scale engine itself and not at isLogScale(), so the test sees what the axis
    // really draws with.
    const auto logAxis = [plot] {
        return dynamic_cast<const QwtLogScaleEngine *>(plot->axisScaleEngine(QwtAxis::YLeft))
            != nullptr;
    };
    // Row 0 is water, the lightest gas. It has no peak at 20, which is why the bar at 20 serves
    // below as the empty bar.
    dock.libraryTable()->table()->selectRow(0);
    QVERIFY(!logAxis());

    dock.findChildren<QRadioButton *>().at(1)->setChecked(true);
    dock.findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    auto *item = plot->findChild<QAction *>(QStringLiteral("logScaleAct"));
    QVERIFY(item);
    const bool log = scale == 1;
    QCOMPARE(item->isChecked(), log);
    QCOMPARE(logAxis(), log);
    QCOMPARE(barAt(plot, 20), log ? minLogValue : 0.0);

    // One trigger has to flip item and axis together. If they started out of step, the first click
    // would only bring the item in line and the axis would stay as it was.
    item->trigger();
    QCOMPARE(item->isChecked(), !log);
    QCOMPARE(logAxis(), !log);
    QCOMPARE(barAt(plot, 20), log ? 0.0 : minLogValue);
}

// A gas is shown when it has all the masses asked for: 16, 28 and 44 together leave carbon dioxide
// alone, while 28 by itself also finds nitrogen.
void TestMassLibDock::massSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("masses");
    QTest::addColumn<bool>("majorOnly");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty pieces dropped") << "16, 28,,44" << QList<int> {16, 28, 44} << false
                                          << QStringList {"Carbon dioxide"};
    QTest::newRow("blanks around") << "  28 ,   " << QList<int> {28} << false
                                   << QStringList {"Nitrogen", "Carbon dioxide"};
    QTest::newRow("any peak") << "16" << QList<int> {16} << false
                              << QStringList {"Water", "Carbon dioxide"};
    // Water's 0.02 at mass 16 does not count as a major peak, but carbon dioxide's 0.1 does. The
    // row before has the same text and finds both.
    QTest::newRow("major peaks only") << "16" << QList<int> {16} << true
                                      << QStringList {"Carbon dioxide"};
    // "17 18" is not one whole number, so the piece is dropped as a whole and not split into two
    // masses. Only 40 is left, which argon has.
    QTest::newRow("a piece with a blank inside") << "17 18, 40" << QList<int> {40} << false
                                                 << QStringList {"Argon"};
    QTest::newRow("empty: every gas") << "" << QList<int> {} << false
                                      << QStringList {"Water", "Nitrogen", "Argon", "Carbon dioxide"};
}

void TestMassLibDock::massSearch()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, masses);
    QFETCH(bool, majorOnly);
    QFETCH(QStringList, shown);
    // The parser is checked by itself first, so a failure here points to the text and not to the
    // filtering of the table.
    QCOMPARE(MassLibDock::parseMassList(text), masses);
    QLineEdit *box = massSearchBox(*m_dock);
    QVERIFY(box);
    m_dock->findChild<QToolButton *>(QStringLiteral("tuneButton"))->setChecked(true);
    m_dock->findChild<QCheckBox *>()->setChecked(majorOnly);
    box->setText(text);
    // The search is started with the Return key here; the reset test uses the search button, so
    // both ways are covered.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(shownNames(m_dock->libraryTable()->table()), shown);
}

void TestMassLibDock::resetClearsEverything()
{
    MassLibTable *table = m_dock->libraryTable()->table();
    const QList<QLineEdit *> boxes = m_dock->findChildren<QLineEdit *>(QStringLiteral("searchBox"));
    // One box searches names and the other masses. The loop after Reset relies on this list
    // holding both.
    QCOMPARE(boxes.size(), 2);
    massSearchBox(*m_dock)->setText(QStringLiteral("40"));
    m_dock->findChild<QToolButton *>(QStringLiteral("massSearchButton"))->click();
    m_dock->libraryTable()->findChild<QLineEdit *>(QStringLiteral("searchBox"))->setText("Arg");
    select(QStringLiteral("Argon"));
    // Both searches are active and a gas is selected, so Reset has something to clear in each
    // place.
    QCOMPARE(shownNames(table), QStringList {"Argon"});

    m_dock->findChild<QPushButton *>(QStringLiteral("resetButton"))->click();
    for (const QLineEdit *box : boxes)
        QVERIFY(box->text().isEmpty());
    // Four visible rows show that both filters are gone; either one left active would still hide
    // three of them.
    QCOMPARE(shownNames(table).size(), 4);
    QVERIFY(table->selectionModel()->selectedRows().isEmpty());
    QVERIFY(m_dock->barData()->species().isEmpty());
    QCOMPARE(m_dock->plot()->barChart()->dataSize(), size_t(0));
    QCOMPARE(m_dock->fragmentTable()->rowCount(), 0);
    QCOMPARE(m_dock->plot()->title().text(), QStringLiteral("Mass Spectrum"));
}

// A new library file named in the preferences is read at the next reload;
// the bars never keep a gas of the replaced library.
void TestMassLibDock::libraryFileFromPreferences()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);
    Preferences prefs(&settings);
    PreferencesHost host(&prefs);
    MassLibDock dock;
    const QString other = dir.filePath("other.json");
    // The second library has a single gas that the first one lacks, so the table's content tells
    // which file was read.
    QVERIFY(writeLibrary(other, {makeGas("Neon", {{20, 1.0}, {22, 0.1}}, 20.18, "Ne")}));
    MassLibTable *table = dock.libraryTable()->table();
    // Puts a gas of the old library on the bars, so that the empty bar data at the end proves that
    // it was taken off.
    table->selectRow(0);
    QCOMPARE(dock.barData()->species().size(), 1);

    // Emitting the signal by hand stands in for a change in the preferences. The dock takes note
    // of the new path, but the table keeps its four gases until the reload button is clicked.
    Q_EMIT prefs.libFileChanged(other);
    QCOMPARE(shownNames(table).size(), 4); // nothing read yet
    dock.libraryTable()->findChild<QToolButton *>(QStringLiteral("reloadButton"))->click();
    QCOMPARE(shownNames(table), QStringList {"Neon"});
    QVERIFY(dock.barData()->species().isEmpty());
}

void TestMassLibDock::floatingWindowFlags()
{
    QMainWindow window;
    // The main window is the parent and deletes the dock, so no smart pointer is used here.
    auto *dock = new MassLibDock(&window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dock->setFloating(true);
    // Making a dock float turns it into a window of its own, which may take a few event loop
    // rounds to show, so the check is repeated until it holds or times out.
    QTRY_VERIFY(dock->isVisible());
    // Qt gives a floating dock tool-window flags without minimize and maximize buttons, so these
    // have to come from the dock class. A failure prints the whole flag value in hexadecimal.
    const Qt::WindowFlags flags = dock->windowFlags();
    for (Qt::WindowType flag : {Qt::Window, Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                Qt::WindowCloseButtonHint})
        QVERIFY2(flags.testFlag(flag), qPrintable(QString::number(int(flags), 16)));
}

void TestMassLibDock::screenshot()
{
    // Without the variable the test passes at once and writes nothing, so ordinary runs leave no
    // files behind.
    const QString shots = qEnvironmentVariable("GASLIB_SHOTS");
    if (shots.isEmpty())
        return; // GASLIB_SHOTS names the folder for screenshots
    select(QStringLiteral("Carbon dioxide"));
    m_dock->findChildren<QRadioButton *>().at(1)->setChecked(true);
    m_dock->changeDataDisplayOption();
    m_dock->resize(1100, 560);
    m_dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dock.get()));
    // Being exposed does not mean that the resized plot has been drawn; the short wait lets
    // pending layout and paint events run before the grab.
    QTest::qWait(200);
    QVERIFY(m_dock->grab().save(shots + QStringLiteral("/gaslib-dock-pressures.png")));
}

// Widgets need a QApplication, which this macro creates in a widgets build; the guiless variant
// would not do.
QTEST_MAIN(TestMassLibDock)
#include "tst_masslibdock.moc"
