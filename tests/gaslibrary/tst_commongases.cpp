// The common gases editor: the Mass cell check, adding and removing rows,
// Restore Defaults and the map OK builds; the main window stores an
// accepted list and an open analog plot relabels its peaks.
#include "PeakLabel.h"
#include "common/DialogAnswerer.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "common/ScanPlotFixtures.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "gaslibrary/CommonGasesEditor.h"
#include "mainwindow/MainWindow.h"
#include "scanplots/AnalogPlot.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {

using Gases = QMap<double, QString>;

QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

// Answers the "New Common Gas" dialogs with the queued mass and name.
class InputScript
{
public:
    InputScript()
    {
        Prompts::setDialogRunner([this](QDialog *dialog) {
            auto *input = qobject_cast<GasInputDialog *>(dialog);
            if (!input || entries.isEmpty())
                return int(QDialog::Rejected);
            const auto [mass, name] = entries.takeFirst();
            input->findChild<QSpinBox *>(QStringLiteral("massSpinBox"))->setValue(mass);
            input->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(name);
            return int(QDialog::Accepted);
        });
    }
    ~InputScript() { Prompts::setDialogRunner({}); }

    QList<QPair<int, QString>> entries;
};

} // namespace

class TestCommonGases : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void massCellCheck_data();
    void massCellCheck();
    void okBuildsTheMap();
    void addAndRemoveKeepASelection();
    void restoreDefaults_data();
    void restoreDefaults();
    void windowStoresListAndPlotRelabels();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestCommonGases::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestCommonGases::massCellCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // what the cell shows once the editor has closed
    QTest::addColumn<QString>("refusal"); // what the box says; none when empty
    const QString outside = QStringLiteral("lies outside 1 to 999");
    QTest::newRow("decimal keeps its integer part") << "28.7" << "28" << "";
    QTest::newRow("five decimals") << "998.12345" << "998" << "";
    QTest::newRow("lowest") << "1" << "1" << "";
    QTest::newRow("six decimals") << "998.123456" << "14" << "has more than 5 decimals";
    QTest::newRow("zero") << "0" << "14" << outside;
    QTest::newRow("above 999") << "1000" << "14" << outside;
    QTest::newRow("negative") << "-5" << "14" << outside;
    QTest::newRow("a word") << "nitrogen" << "14" << "is no number";
    QTest::newRow("empty") << "" << "14" << "the cell needs a number";
    QTest::newRow("group separator") << "1,5" << "14" << "holds the digit group separator";
}

// A mass typed into the Mass cell's editor and handed over with Return: a
// text the cell refuses is told in a box that names the column and why, and
// the cell keeps its mass; a mass it takes keeps its whole part.
void TestCommonGases::massCellCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    QStringList boxes;
    Prompts::setConfirmationBox([&boxes](QWidget *, Prompts::Confirmation &box) {
        boxes << box.title + QLatin1String(": ") + box.text;
        return true;
    });
    const auto restore = qScopeGuard([] { Prompts::setConfirmationBox({}); });
    CommonGasesEditor editor({{14, QStringLiteral("N+")}, {40, QStringLiteral("Ar")}});
    QTableWidget *table = editor.table();
    QTableWidgetItem *mass = table->item(0, CommonGasesEditor::MassColumn);
    table->setCurrentItem(mass);
    table->editItem(mass);
    auto *line = qobject_cast<QLineEdit *>(table->indexWidget(table->currentIndex()));
    QVERIFY(line);
    line->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(line, Qt::Key_Backspace);
    else
        QTest::keyClicks(line, typed);
    QTest::keyClick(line, Qt::Key_Return);
    if (refusal.isEmpty()) {
        QTRY_COMPARE(mass->text(), shown);
        QCoreApplication::processEvents();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
    } else {
        QTRY_COMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QLatin1String("Error: Invalid Mass value: "))
                     && boxes.first().contains(refusal),
                 qPrintable(boxes.first()));
        QCOMPARE(mass->text(), shown);
    }
    // The name column is never checked.
    table->item(1, CommonGasesEditor::NameColumn)->setText(typed);
    QCOMPARE(table->item(1, CommonGasesEditor::NameColumn)->text(), typed);
}

// Rows are read top to bottom: a repeated mass keeps the lower row's name,
// a row without a name is left out, and the caller's map is untouched
// until OK.
void TestCommonGases::okBuildsTheMap()
{
    InputScript script;
    script.entries = {{28, QStringLiteral("N2")}, {28, QStringLiteral("  CO ")},
                      {50, QStringLiteral("   ")}};
    const Gases start {{2, QStringLiteral("H2")}};
    CommonGasesEditor editor(start);
    editor.addGas();
    editor.addGas();
    editor.addGas();
    QCOMPARE(columnTexts(editor.table(), 1), (QStringList {"H2", "N2", "CO", ""}));
    QCOMPARE(editor.gases(), start);
    editor.applyAndAccept();
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.gases(), (Gases {{2, "H2"}, {28, "CO"}}));
}

void TestCommonGases::addAndRemoveKeepASelection()
{
    InputScript script;
    CommonGasesEditor editor({{2, "H2"}, {4, "He"}, {18, "H2O"}});
    QTableWidget *table = editor.table();
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 0);

    script.entries = {{44, QStringLiteral("CO2")}};
    editor.addGas();
    QCOMPARE(columnTexts(table, 0), (QStringList {"2", "4", "18", "44"}));
    QCOMPARE(table->currentRow(), 3);

    // The last row removed: the new last row is selected.
    editor.removeGases();
    QCOMPARE(columnTexts(table, 0), (QStringList {"2", "4", "18"}));
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 2);
    // A middle row removed by the Delete key: the next takes its place.
    table->selectRow(1);
    QTest::keyClick(&editor, Qt::Key_Delete);
    QCOMPARE(columnTexts(table, 1), (QStringList {"H2", "H2O"}));
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 1);
    editor.removeGases();
    table->selectRow(0);
    editor.removeGases();
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(table->selectionModel()->selectedRows().isEmpty());
    editor.removeGases(); // nothing left: nothing happens
    // A cancelled input adds nothing.
    editor.addGas();
    QCOMPARE(table->rowCount(), 0);
}

void TestCommonGases::restoreDefaults_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("then OK") << true;
    QTest::newRow("then Cancel") << false;
}

void TestCommonGases::restoreDefaults()
{
    QFETCH(bool, accept);
    const Gases start {{3, QStringLiteral("Odd")}};
    CommonGasesEditor editor(start);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Common Gases Editor"));
    auto *buttons = editor.findChild<QDialogButtonBox *>();
    buttons->button(QDialogButtonBox::RestoreDefaults)->click();
    QCOMPARE(columnTexts(editor.table(), 0),
             (QStringList {"2", "4", "14", "16", "18", "28", "32", "40", "44"}));
    QCOMPARE(editor.table()->currentRow(), 0);
    buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    QCOMPARE(editor.result(), int(accept ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(editor.gases(), accept ? CommonGasesEditor::defaultGases() : start);
}

// The window's command runs the editor; an accepted list is stored under
// whole-mass keys at once and the open analog plot relabels its peaks.
void TestCommonGases::windowStoresListAndPlotRelabels()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    const auto closer = closeStartUpConnectDialog();
    {
        QSettings store;
        store.clear();
    }
    auto window = makeMainWindow();
    auto cfg = analogCfg(1, 50, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    plot.setPeakLabelVisible(true);
    runCycle(step, rampScan(491, 1.0f), 0);
    plot.initializeData();
    plot.updateData();
    const auto labels = [&plot] {
        QStringList texts;
        for (const PeakLabel *label : plot.peakLabels())
            texts << label->text();
        return texts;
    };
    QCOMPARE(labels(), (QStringList {"H2", "He", "N+", "O+", "H2O", "N2 or CO", "O2", "Ar", "CO2"}));

    QSignalSpy updated(window.get(), &MainWindow::commonGasesUpdated);
    const DialogAnswerer editor(QStringLiteral("CommonGasesEditor"), [](QWidget *widget) {
        auto *table = widget->findChild<QTableWidget *>();
        table->selectRow(0);
        QTest::keyClick(widget, Qt::Key_Delete); // H2 goes
        table->item(4, 1)->setText(QStringLiteral("N2")); // was "N2 or CO"
        widget->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window->editCommonGases();
    QCOMPARE(updated.size(), 1);
    QCOMPARE(window->commonGases().size(), 8);
    QSettings store;
    const QVariantMap stored = store.value(QStringLiteral("MassLib/CommonGases")).toMap();
    QCOMPARE(stored.keys(), (QStringList {"14", "16", "18", "28", "32", "4", "40", "44"}));
    QCOMPARE(stored.value(QStringLiteral("28")).toString(), QStringLiteral("N2"));
    QCOMPARE(labels(), (QStringList {"He", "N+", "O+", "H2O", "N2", "O2", "Ar", "CO2"}));
    qInstallMessageHandler(m_previous);
}

QTEST_MAIN(TestCommonGases)
#include "tst_commongases.moc"
