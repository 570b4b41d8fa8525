/*
 * Drives the composition table the way a user would, by typing into cells, clicking and using its
 * buttons and menu, and checks the AnalysisManager behind it as well as the signals sent. The
 * helper addGases fills the manager, runs a fit and puts round numbers in place of its results;
 * updateRows() then brings them into the table. In a row, column 0 holds the name and colour, 1
 * the sensitivity factor, 2 the pressure and 3 the share. Typed text reaches the manager only
 * through applyChanges(). Dialogs are answered by functions installed through Prompts, which
 * cleanup() takes out again.
 */
#include "AnalysisManager.h"
#include "AnalysisViewFixtures.h"
#include "CompositionTable.h"
#include "GasFragmentsDialog.h"

#include "GasEditor.h"
#include "GasLibViewSupport.h"
#include "foundation/Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>

using KvbQtPlot::CurveAttributes;

// The helpers are static and work on the manager or table passed in, so the tests share no gases.
// Those with QVERIFY or QCOMPARE return void, because these macros leave the function without a
// value; a failure there ends the helper, not the calling test.
class TestCompositionTable : public QObject
{
    Q_OBJECT

private:
    // Three gases added out of principal-mass order.
    static void addGases(AnalysisManager &manager)
    {
        // The principal masses come in as 32, 28 and 2, the reverse of the table's order, so a
        // missing sort would show. The third gas has angle brackets in its name to test escaping
        // and a pressure of 0 to test the case where no factor can be worked out.
        MassData o2 = analysedGas(QStringLiteral("O2"), {{16, 10.0}, {32, 100.0}}, 2e-9);
        o2.color = Qt::blue;
        o2.percentage = 20.0;
        MassData n2 = analysedGas(QStringLiteral("N2"), {{14, 10.0}, {28, 100.0}}, 1e-9);
        n2.color = Qt::red;
        n2.percentage = 78.0;
        MassData h2 = analysedGas(QStringLiteral("H2<x>"), {{2, 100.0}}, 0.0);
        h2.color = Qt::green;
        h2.percentage = 2.0;
        QVERIFY(manager.addGas(o2, CurveAttributes()));
        QVERIFY(manager.addGas(n2, CurveAttributes()));
        QVERIFY(manager.addGas(h2, CurveAttributes()));
        // The fit has to run after the gases are added and before the values below are written, or
        // it would replace them. It also marks the gases as computed, without which their
        // pressures and shares would be shown as empty.
        fit(manager);
        // These stand for the fit's results.
        for (const MassData &fitted : {o2, n2, h2}) {
            // gasAt() gives access to the manager's own entry, so the writes below change what the
            // table reads.
            MassData *copy = manager.gasAt(manager.indexOfGas(fitted.name));
            copy->partialPressure = fitted.partialPressure;
            copy->percentage = fitted.percentage;
        }
    }
    // A fit of the manager's gases to a small spectrum.
    static void fit(AnalysisManager &manager)
    {
        QList<int> masses;
        QList<double> intensities;
        for (int mass = 1; mass <= 40; ++mass) {
            masses << mass;
            // Two peaks, at the principal masses of N2 and O2, stand a thousand times above the
            // baseline.
            intensities << (mass == 28 || mass == 32 ? 1e-9 : 1e-12);
        }
        manager.setData(masses, intensities);
        QSignalSpy computed(&manager, &AnalysisManager::massSpectraComputed);
        manager.compute();
        // The count is read straight after compute(), with no event loop in between, so the signal
        // has to be sent before the call returns.
        QCOMPARE(computed.size(), 1);
    }
    static int rowOf(const CompositionTable &table, const QString &name)
    {
        // The search uses the name stored in the item's data, because the visible text of column 0
        // is rich text in a label. The result is -1 if no row has the name, and it holds only
        // until the rows are sorted anew.
        for (int row = 0; row < table.table()->rowCount(); ++row)
            if (table.table()->item(row, 0)->data(CompositionTable::NameRole).toString() == name)
                return row;
        return -1;
    }
    static const MassData &gas(AnalysisManager &manager, const QString &name)
    {
        // The name must be that of a gas already added, since the result is dereferenced
        // unchecked. The reference shows later changes to the gas.
        return *manager.gasAt(manager.indexOfGas(name));
    }

private Q_SLOTS:
    // Cells are compared as text and typed with a decimal point, which the machine's locale could
    // change.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }
    // Runs after each test, failed ones included. The installed functions capture local variables
    // by reference, so they must not outlast the test that set them.
    void cleanup()
    {
        Prompts::setColorDialog({});
        Prompts::setChoiceBox({});
    }

    void rowsByPrincipalMass()
    {
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.updateRows();
        QTableWidget *t = table.table();
        QCOMPARE(t->rowCount(), 3);
        QStringList names;
        for (int row = 0; row < 3; ++row)
            names << t->item(row, 0)->data(CompositionTable::NameRole).toString();
        // Sorted by principal mass: 2, 28, 32.
        QCOMPARE(names, QStringList({"H2<x>", "N2", "O2"}));
        // The manager's own order stays.
        QCOMPARE(manager.gases().at(0).name, QStringLiteral("O2"));
        QCOMPARE(t->item(1, 1)->text(), QStringLiteral("1.000"));
        QCOMPARE(t->item(1, 3)->text(), QStringLiteral("78.00"));
        QCOMPARE(t->item(1, 0)->data(CompositionTable::ColorRole).toString(),
                 QStringLiteral("#ff0000"));
        const auto *label = qobject_cast<QLabel *>(t->cellWidget(0, 0));
        QVERIFY(label);
        // The label shows rich text. Unescaped, "<x>" would be read as a tag and vanish from the
        // name.
        QVERIFY2(label->text().endsWith("H2&lt;x&gt;"), qPrintable(label->text()));
        QVERIFY(label->text().startsWith("<font color=\"#00ff00\">"));
        // Filling the cells by program must not count as an edit.
        QVERIFY(!table.applyButton()->isEnabled());
    }

    void senFactorTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("emitted");
        // The value is rounded, not just cut off: 1.23456 gives 1.235, where cutting would give
        // 1.234.
        QTest::newRow("cut to three decimals") << "1.23456" << 1.235 << true;
        // The floor of 0.001 keeps a stored factor above zero, whatever is typed.
        QTest::newRow("zero raised to the floor") << "0" << 0.001 << true;
        QTest::newRow("negative raised to the floor") << "-3" << 0.001 << true;
        // 1.0004 rounds to 1.000, the factor already stored, so there is nothing to recalculate.
        QTest::newRow("same value") << "1.0004" << 1.0 << false;
        // Text that is no number leaves the old factor and sends nothing, but Apply is still
        // enabled by the edit and disabled again afterwards.
        QTest::newRow("not a number") << "abc" << 1.0 << false;
    }
    void senFactorTyped()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(bool, emitted);
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.updateRows();
        QSignalSpy calculation(&table, &CompositionTable::calculationRequested);
        QSignalSpy factors(&table, &CompositionTable::sensitivityFactorsChanged);
        // Setting an item's text makes the table widget report a change just as a finished edit
        // does, which is what enables Apply.
        table.table()->item(rowOf(table, "N2"), 1)->setText(typed);
        QVERIFY(table.applyButton()->isEnabled());
        table.applyChanges();
        QCOMPARE(gas(manager, "N2").senFactor, stored);
        QCOMPARE(calculation.size(), emitted ? 1 : 0);
        QCOMPARE(factors.size(), emitted ? 1 : 0);
        QVERIFY(!table.applyButton()->isEnabled());
    }

    void factorFromATypedPressure()
    {
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.updateRows();
        QStringList order;
        // Both signals write into one list, because two separate spies could not show which came
        // first.
        connect(&table, &CompositionTable::calculationRequested, [&] { order << "calculation"; });
        connect(&table, &CompositionTable::sensitivityFactorsChanged, [&] { order << "factors"; });
        const int row = rowOf(table, "N2");
        table.table()->item(row, 2)->setText(QStringLiteral("2.00e-09"));
        table.applyChanges();
        // The computed pressure is 1e-9 at factor 1. Twice that pressure needs half the factor:
        // 1e-9 / 2e-9 = 0.5.
        QCOMPARE(gas(manager, "N2").senFactor, 0.5);
        QCOMPARE(table.table()->item(row, 1)->text(), QStringLiteral("0.500"));
        QCOMPARE(order, QStringList({"calculation", "factors"}));
    }

    void retypedValuesEmitNothing()
    {
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.updateRows();
        QSignalSpy calculation(&table, &CompositionTable::calculationRequested);
        for (int row = 0; row < 3; ++row) {
            QTableWidgetItem *item = table.table()->item(row, 2);
            // The cell holds a rounded form of the pressure. Reading it back must not be taken for
            // a new value, or the factor would drift by the rounding.
            item->setText(item->text());
        }
        // Qt reports no change when an item gets the text it already has, so Apply is enabled by
        // hand; otherwise the check that it is off afterwards would prove nothing.
        table.applyButton()->setEnabled(true);
        table.applyChanges();
        QCOMPARE(calculation.size(), 0);
        QVERIFY(!table.applyButton()->isEnabled());
        QCOMPARE(gas(manager, "O2").senFactor, 1.0);
    }

    void unusablePressureRefused_data()
    {
        QTest::addColumn<QString>("gasName");
        QTest::addColumn<QString>("typed");
        // The factor comes from computed over typed pressure. Zero would divide by zero, a
        // negative value would turn the factor negative and infinity would make it 0.
        QTest::newRow("zero") << "N2"
                              << "0";
        QTest::newRow("negative") << "N2"
                                  << "-1e-9";
        QTest::newRow("infinite") << "N2"
                                  << "inf";
        // The typed value is fine here, but with a computed pressure of 0 any quotient would be 0.
        QTest::newRow("computed pressure 0") << "H2<x>"
                                             << "1e-9";
    }
    void unusablePressureRefused()
    {
        QFETCH(QString, gasName);
        QFETCH(QString, typed);
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.updateRows();
        QSignalSpy calculation(&table, &CompositionTable::calculationRequested);
        const int row = rowOf(table, gasName);
        const QString shown = table.table()->item(row, 2)->text();
        table.table()->item(row, 2)->setText(typed);
        table.applyChanges();
        QCOMPARE(gas(manager, gasName).senFactor, 1.0);
        QVERIFY(std::isfinite(gas(manager, gasName).senFactor));
        // A refused entry does not stay in the cell; the text from before the edit comes back.
        QCOMPARE(table.table()->item(row, 2)->text(), shown);
        QCOMPARE(calculation.size(), 0);
    }

    void emptyUntilAFit()
    {
        AnalysisManager manager;
        QVERIFY(manager.addGas(analysedGas(QStringLiteral("N2"), {{14, 10.0}, {28, 100.0}}),
                               CurveAttributes()));
        CompositionTable table(&manager);
        table.updateRows();
        QTableWidget *t = table.table();
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("1.000"));
        // Before a fit, pressure and share are empty rather than 0, so a missing result cannot be
        // mistaken for a measured zero. The factor is known from the start.
        QCOMPARE(t->item(0, 2)->text(), QString());
        QCOMPARE(t->item(0, 3)->text(), QString());

        // No pressure yet to work a factor out from: a typed one is refused.
        QSignalSpy calculation(&table, &CompositionTable::calculationRequested);
        t->item(0, 2)->setText(QStringLiteral("2e-9"));
        table.applyChanges();
        QCOMPARE(gas(manager, "N2").senFactor, 1.0);
        QCOMPARE(t->item(0, 2)->text(), QString());
        QCOMPARE(calculation.size(), 0);

        fit(manager);
        QVERIFY(manager.addGas(analysedGas(QStringLiteral("O2"), {{16, 10.0}, {32, 100.0}}),
                               CurveAttributes()));
        table.updateRows();
        // Rows are looked up after updateRows(), since a new gas can shift the others.
        const int n2 = rowOf(table, "N2");
        const int o2 = rowOf(table, "O2");
        QVERIFY(!t->item(n2, 2)->text().isEmpty());
        // The fit knew N2 alone, so it holds the whole share, and adding O2 afterwards must not
        // change that.
        QCOMPARE(t->item(n2, 3)->text(), QStringLiteral("100.00"));
        // A gas added after the fit waits for the next one.
        QCOMPARE(t->item(o2, 2)->text(), QString());
        QCOMPARE(t->item(o2, 3)->text(), QString());
        fit(manager);
        table.updateRows();
        QVERIFY(!t->item(o2, 2)->text().isEmpty());
        QVERIFY(!t->item(o2, 3)->text().isEmpty());
    }

    void colors()
    {
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.updateRows();
        QSignalSpy changed(&table, &CompositionTable::colorChanged);
        QColor answer = Qt::red;
        QColor offered;
        // The function captures answer by reference, so assigning to answer further down changes
        // the reply without installing it again.
        Prompts::setColorDialog([&](const QColor &initial, QWidget *) {
            offered = initial;
            return answer;
        });
        const int row = rowOf(table, "N2");
        // Column 1 is made current on purpose: the row decides which gas is meant, not the cell
        // holding the name.
        table.table()->setCurrentCell(row, 1);
        // The slot is called by its name as text, so the compiler will not notice if it is
        // renamed.
        QMetaObject::invokeMethod(&table, "selectColor");
        QCOMPARE(offered, QColor(Qt::red));
        // Getting back the colour that was offered counts as no change.
        QCOMPARE(changed.size(), 0);

        answer = QColor(0x12, 0x34, 0x56);
        QMetaObject::invokeMethod(&table, "selectColor");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("N2"));
        QCOMPARE(changed.at(0).at(1).value<QColor>(), answer);
        QCOMPARE(table.table()->item(row, 0)->data(CompositionTable::ColorRole).toString(),
                 QStringLiteral("#123456"));
        QVERIFY(
            qobject_cast<QLabel *>(table.table()->cellWidget(row, 0))->text().contains("#123456"));
        QVERIFY(table.applyButton()->isEnabled());

        // From the dock: only a differing colour replaces the label.
        table.disableApply();
        table.setGasColor(QStringLiteral("N2"), answer);
        QVERIFY(!table.applyButton()->isEnabled());
        table.setGasColor(QStringLiteral("O2"), Qt::yellow);
        QCOMPARE(table.table()
                     ->item(rowOf(table, "O2"), 0)
                     ->data(CompositionTable::ColorRole)
                     .toString(),
                 QStringLiteral("#ffff00"));
        // No row has this name; the call just has to return.
        table.setGasColor(QStringLiteral("Xe"), Qt::yellow);
    }

    void menuByPointerPosition()
    {
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.resize(500, 400);
        table.show();
        table.updateRows();
        // The points below come from real row and header positions, so the table must be on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QTableWidget *t = table.table();
        const auto actionsAt = [&](const QPoint &global) {
            QStringList texts;
            // The caller owns the returned menu. Null means that there is no menu at this
            // position.
            std::unique_ptr<QMenu> menu(table.contextMenuAt(global));
            if (!menu)
                return QStringList({"<none>"});
            for (QAction *action : menu->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return texts;
        };
        // visualItemRect() gives viewport coordinates, so the mapping starts from the viewport and
        // not from the table, whose origin lies outside the header.
        const QPoint onRow = t->viewport()->mapToGlobal(t->visualItemRect(t->item(1, 1)).center());
        QCOMPARE(actionsAt(onRow),
                 QStringList({"Show Fragments", "Change Color...", "Edit Gas...", "-",
                              "Select Gases for Analysis..."}));
        // Three rows do not fill a table 400 pixels high, so a point 3 pixels above the lower edge
        // lies on no row and the entries about one gas are missing.
        const QPoint below = t->viewport()->mapToGlobal(QPoint(5, t->viewport()->height() - 3));
        QCOMPARE(actionsAt(below), QStringList({"Select Gases for Analysis..."}));
        const QPoint onHeader = t->horizontalHeader()->mapToGlobal(QPoint(5, 3));
        QCOMPARE(actionsAt(onHeader), QStringList({"<none>"}));

        QSignalSpy select(&table, &CompositionTable::selectGasesRequested);
        std::unique_ptr<QMenu> menu(table.contextMenuAt(below));
        // Triggering the action directly avoids opening the menu, which would wait for a user.
        menu->actions().constLast()->trigger();
        QCOMPARE(select.size(), 1);
    }

    void editWithoutARowAndReloadOnAnEmptyTable()
    {
        AnalysisManager manager;
        CompositionTable table(&manager);
        QStringList seen;
        Prompts::setChoiceBox([&](QWidget *, Prompts::Choice &box) {
            seen << box.title + "|" + box.text;
            return 0;
        });
        QSignalSpy reload(&table, &CompositionTable::reloadLibraryRequested);
        table.findChild<QToolButton *>("reloadButton")->click();
        QCOMPARE(reload.size(), 0);
        table.findChild<QToolButton *>("editButton")->click();
        // The list holds the edit message alone, so the click on reload before it, with no rows in
        // the table, raised no box.
        QCOMPARE(seen, QStringList({"Error|Please select a gas to edit"}));
        QVERIFY(table.gasEditors().isEmpty());

        addGases(manager);
        table.updateRows();
        table.findChild<QToolButton *>("reloadButton")->click();
        QCOMPARE(reload.size(), 1);
    }

    void fragmentsDialogFollowsClicks()
    {
        AnalysisManager manager;
        addGases(manager);
        CompositionTable table(&manager);
        table.updateRows();
        QTableWidget *t = table.table();
        // The signals are emitted directly in place of mouse clicks. Neither a single click nor a
        // double click outside column 0 may open the dialog.
        Q_EMIT t->cellClicked(1, 0);
        QVERIFY(!table.fragmentsDialog());
        Q_EMIT t->cellDoubleClicked(1, 2);
        QVERIFY(!table.fragmentsDialog());
        Q_EMIT t->cellDoubleClicked(1, 0);
        GasFragmentsDialog *dialog = table.fragmentsDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->table()->rowCount(), 2);
        // Once the dialog is open, a single click is enough to move it to another gas. The same
        // window is reused, and row 1 now shows the second O2 fragment, mass 32.
        Q_EMIT t->cellClicked(2, 0);
        QCOMPARE(table.fragmentsDialog(), dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("N2 Fragments"));
        QCOMPARE(dialog->table()->item(1, 0)->text(), QStringLiteral("32"));

        dialog->autoUpdateBox()->setChecked(true);
        // The pressure is written directly and the signal sent without a fit, because a real one
        // would overwrite it. Mass 32 is the fragment of intensity 100, so it shows the full 5e-9.
        manager.gasAt(manager.indexOfGas("O2"))->partialPressure = 5e-9;
        Q_EMIT manager.massSpectraComputed();
        QCOMPARE(dialog->table()->item(1, 1)->text(), QStringLiteral("5.00e-09"));

        dialog->close();
        // The pointer is cleared only once the event loop has run, so the test waits for it, up to
        // five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!table.fragmentsDialog(), 5000);
    }
};

QTEST_MAIN(TestCompositionTable)
#include "tst_compositiontable.moc"
