/*
 * Checks the dialog that lists a gas's mass fragments: its header, its rows, refreshing, switching
 * to another gas and closing. Most tests build a gas, hand its address to the dialog and read back
 * the label and cell texts a user would see. The dialog keeps looking at that gas, so a test can
 * change it afterwards and see when the table follows. Number formats depend on the default
 * locale, which is set once for all tests and changed only briefly in one.
 */
#include "AnalysisViewFixtures.h"
#include "GasFragmentsDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

class TestGasFragmentsDialog : public QObject
{
    Q_OBJECT

private:
    // Finds the labels by position: the header is the first item in the layout of the frame named
    // mainFrame. The title label comes first and the details second, and the tests rely on that
    // order. The frame must exist, as nothing here checks for null.
    static QList<QLabel *> headerLabels(const GasFragmentsDialog &dialog)
    {
        const auto *frame = dialog.findChild<QFrame *>(QStringLiteral("mainFrame"));
        return frame->layout()->itemAt(0)->widget()->findChildren<QLabel *>();
    }
    static QStringList headerTexts(const GasFragmentsDialog &dialog)
    {
        QStringList texts;
        for (const QLabel *label : headerLabels(dialog))
            texts << label->text();
        return texts;
    }
    static QStringList row(const QTableWidget *table, int r)
    {
        // Mass, partial pressure and percentage, as displayed. The row has to exist with all three
        // cells filled.
        return {table->item(r, 0)->text(), table->item(r, 1)->text(), table->item(r, 2)->text()};
    }

private Q_SLOTS:
    // Fixes the decimal point and the thousands separator, so the expected texts hold on a machine
    // with other regional settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English)); }

    void header_data()
    {
        QTest::addColumn<bool>("withGas");
        QTest::addColumn<double>("mw");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("details");
        // The gas is named A<B>, so the title must show it escaped; unescaped, the brackets would
        // be read as markup.
        QTest::newRow("weight and formula") << true << 28.0134 << "N2"
                                            << "Fragments of A&lt;B&gt;"
                                            << "MW: 28.0134 AMU; Formula: N2";
        // A weight of zero counts as unknown and gives N/A instead of a number.
        QTest::newRow("no weight") << true << 0.0 << "N2"
                                   << "Fragments of A&lt;B&gt;"
                                   << "MW: N/A; Formula: N2";
        QTest::newRow("thousands, no formula") << true << 1234.5 << ""
                                               << "Fragments of A&lt;B&gt;"
                                               << "MW: 1,234.5 AMU; Formula: N/A";
        // A null gas is allowed: the dialog opens with placeholders and no rows.
        QTest::newRow("no gas") << false << 0.0 << ""
                                << "Fragments of Unknown"
                                << "MW: N/A; Formula: N/A";
    }
    void header()
    {
        QFETCH(bool, withGas);
        QFETCH(double, mw);
        QFETCH(QString, formula);
        QFETCH(QString, title);
        QFETCH(QString, details);
        MassData gas = analysedGas(QStringLiteral("A<B>"), {{14, 10.0}, {28, 100.0}});
        gas.mw = mw;
        gas.formula = formula;
        // The gas is only pointed to, so it is declared before the dialog and outlives it.
        GasFragmentsDialog dialog(withGas ? &gas : nullptr);
        const QStringList texts = headerTexts(dialog);
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.at(0).contains(title), qPrintable(texts.at(0)));
        QCOMPARE(texts.at(1), details);
        QCOMPARE(dialog.table()->rowCount(), withGas ? 2 : 0);
        // The window title is plain text and takes the name unescaped. Without a gas only "
        // Fragments" remains, with its leading space.
        QCOMPARE(dialog.windowTitle(), (withGas ? gas.name : QString()) + " Fragments");
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    }

    // A library's name of any length leaves the dialog well within a laptop's
    // screen: the title is cut short, whole in its tool tip.
    void longNameKeepsTheDialogNarrow()
    {
        MassData common = analysedGas(QStringLiteral("Perfluorotributylamine"), {{69, 100.0}});
        // Forty characters repeated eight times make a name of 320 characters.
        MassData named = analysedGas(
            QStringLiteral("Perfluorotributylamine, calibration gas ").repeated(8), {{69, 100.0}});
        // The common name gives a width to compare with in the failure message, and shows below
        // that an uncut title has no tool tip.
        GasFragmentsDialog usual(&common);
        GasFragmentsDialog dialog(&named);
        QVERIFY2(dialog.minimumSizeHint().width() <= 640,
                 qPrintable(QStringLiteral("%1 px, with a common name %2 px")
                                .arg(dialog.minimumSizeHint().width())
                                .arg(usual.minimumSizeHint().width())));
        const QLabel *title = headerLabels(dialog).first();
        QVERIFY(title->toolTip().contains(named.name.toHtmlEscaped()));
        QVERIFY(!title->text().contains(named.name));
        QVERIFY(headerLabels(usual).first()->toolTip().isEmpty());
    }

    void rowsInAscendingMassInTheLocale()
    {
        // The heavier mass comes first on purpose, so the ascending order must come from the
        // dialog.
        MassData gas = analysedGas(QStringLiteral("X"), {{1002, 100.0}, {16, 50.0}}, 2e-9, 1.5);
        GasFragmentsDialog dialog(&gas);
        QTableWidget *table = dialog.table();
        QCOMPARE(table->rowCount(), 2);
        // The pressure is scaled by the fragment's percentage: 2e-9 * 1.5 * 50 / 100 gives 1.5e-9,
        // while the 100 percent row below gets 3e-9.
        QCOMPARE(row(table, 0), QStringList({"16", "1.50e-09", "50.00000"}));
        QCOMPARE(row(table, 1), QStringList({"1,002", "3.00e-09", "100.00000"}));

        QLocale::setDefault(QLocale(QLocale::German));
        // The locale is read whenever the rows are filled, so the open dialog switches to decimal
        // commas.
        dialog.fillRows();
        // Restored before the comparison, because a failing QCOMPARE leaves the function and later
        // tests would run in German.
        QLocale::setDefault(QLocale(QLocale::English));
        QCOMPARE(row(table, 0), QStringList({"16", "1,50e-09", "50,00000"}));
    }

    void autoUpdateOnlyWhenTicked()
    {
        MassData gas = analysedGas(QStringLiteral("X"), {{28, 100.0}}, 1e-9);
        GasFragmentsDialog dialog(&gas);
        QVERIFY(!dialog.autoUpdateBox()->isChecked());
        gas.partialPressure = 4e-9;
        // The box is not ticked, so this refresh must keep the old pressure although the gas has
        // changed.
        dialog.refresh();
        QCOMPARE(dialog.table()->item(0, 1)->text(), QStringLiteral("1.00e-09"));
        dialog.autoUpdateBox()->setChecked(true);
        // Ticking the box does not update the table by itself; the next refresh does.
        QCOMPARE(dialog.table()->item(0, 1)->text(), QStringLiteral("1.00e-09"));
        dialog.refresh();
        QCOMPARE(dialog.table()->item(0, 1)->text(), QStringLiteral("4.00e-09"));
    }

    void retargetingKeepsTheTitle()
    {
        MassData first = analysedGas(QStringLiteral("N2"), {{14, 10.0}, {28, 100.0}}, 1e-9);
        MassData second = analysedGas(QStringLiteral("Ar"), {{20, 10.0}, {36, 1.0}, {40, 100.0}});
        second.formula = QStringLiteral("Ar");
        GasFragmentsDialog dialog(&first);
        QVERIFY(dialog.setSpecies(&second));
        // The window keeps the name it was opened with, while the header and the rows follow the
        // new gas.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("N2 Fragments"));
        const QStringList texts = headerTexts(dialog);
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.at(0).contains("Fragments of Ar"));
        QCOMPARE(texts.at(1), QStringLiteral("MW: N/A; Formula: Ar"));
        QCOMPARE(dialog.table()->rowCount(), 3);
        // Rows left over from the first gas would show here: the third row exists only for the
        // second one.
        QCOMPARE(dialog.table()->item(2, 0)->text(), QStringLiteral("40"));
        // Only one header stays in the frame.
        const auto *frame = dialog.findChild<QFrame *>(QStringLiteral("mainFrame"));
        QCOMPARE(frame->layout()->count(), 3);
    }

    void retargetingWithoutTheFrameFails()
    {
        MassData gas = analysedGas(QStringLiteral("N2"), {{28, 100.0}});
        GasFragmentsDialog dialog(&gas);
        // The header is rebuilt inside this frame, so without it setSpecies() has to report
        // failure instead of using a missing widget.
        delete dialog.findChild<QFrame *>(QStringLiteral("mainFrame"));
        QVERIFY(!dialog.setSpecies(&gas));
    }

    void closingDeletesTheDialog()
    {
        MassData gas = analysedGas(QStringLiteral("N2"), {{28, 100.0}});
        // The dialog deletes itself on closing, so it is created with new and watched through a
        // pointer that turns null on deletion.
        QPointer<GasFragmentsDialog> dialog = new GasFragmentsDialog(&gas);
        dialog->show();
        dialog->close();
        // Deletion may wait for the event loop, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }
};

QTEST_MAIN(TestGasFragmentsDialog)
#include "tst_gasfragmentsdialog.moc"
