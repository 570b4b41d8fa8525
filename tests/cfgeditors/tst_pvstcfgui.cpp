/*
 * Tests the gas table editor of a Pressure vs Time step, and the dialog for one gas, by driving
 * the real widgets without a user. Editor joins a step to its PvstCfgUi and fills the Prompts and
 * EditorHooks hooks, so that dialogs take their input from a queue of Edit values and message
 * boxes are answered and recorded. A typical test queues an edit, clicks a button, then compares
 * the table's rows and the step's JSON with the expected texts. The hooks outlive an Editor while
 * their lambdas point into it, so cleanup empties them after each test row.
 */
#include "common/CutTexts.h"

#include "cfgeditors/EditorHooks.h"
#include "cfgeditors/PvstCfgUi.h"
#include "cfgeditors/SingleMassCfgDialog.h"
#include "foundation/Prompts.h"
#include "scan/StepConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// One answer to the Single Mass Settings dialog; row -1 adds through the
// Add button, else the row is edited through the Edit button.
struct Edit
{
    int row = -1;
    QString name;
    int mass = 1;
    // Index 3 gives the rate 5.0 and index 5 gives 22.22, as the expected rows below show. An Edit
    // that leaves this out therefore ends with the same rate as a gas from makeGas.
    int choice = 3; // scan-rate choice, NF index
    bool disabled = false;
    bool applyToAll = false;
};

// "name|mass|rate|disabled" for each gas of the step's JSON.
QStringList stepGases(const MultiMassCfg &step)
{
    QJsonObject json;
    step.toJson(json);
    QStringList gases;
    for (const QJsonValue &value : json.value(QStringLiteral("gases")).toArray()) {
        const QJsonObject gas = value.toObject();
        // Numbers are written in their shortest form whatever the user's locale: 5.0 becomes "5"
        // and 22.22 stays "22.22". The table's texts have two decimals, so the same gas reads
        // "He|4|5|false" here and "He|4|5.00" in rows().
        gases << QStringLiteral("%1|%2|%3|%4")
                     .arg(gas.value(QStringLiteral("name")).toString())
                     .arg(gas.value(QStringLiteral("mass")).toInt())
                     .arg(gas.value(QStringLiteral("scanRate")).toDouble())
                     .arg(gas.value(QStringLiteral("disabled")).toBool() ? "true" : "false");
    }
    return gases;
}

// The gas has no parent and no pointer to it is kept here; the caller hands it to a step through
// addGas. Each gas is meant for one step, so a test that needs the same gas again makes a new one.
SingleMassCfg *makeGas(const QString &name, int mass, double rate = 5.0)
{
    auto *gas = new SingleMassCfg(nullptr);
    gas->setName(name);
    gas->setMass(mass);
    gas->setScanRate(rate);
    return gas;
}

// Keyed by mass, so the map hands the gases out in ascending order. Their default rate is not
// given here; the commonGases test expects 5.00 for the added ones.
const QMap<double, QString> nineCommonGases{{2, "H2"},  {4, "He"},        {14, "N+"},
                                            {16, "O+"}, {18, "H2O"},      {28, "N2 or CO"},
                                            {32, "O2"}, {40, "Ar"},       {44, "CO2"}};

// The editor over a Pressure vs Time step, with every box it opens answered.
struct Editor
{
    // Declared before ui because the editor works on a pointer to this step: members are destroyed
    // in reverse order, so the editor goes first and never outlives its step.
    MultiMassCfg step{ScanMode_PressureVsTime, nullptr};
    std::unique_ptr<PvstCfgUi> ui;
    QList<Edit> edits;
    QStringList criticals;
    QStringList questions;
    QMessageBox::StandardButton questionAnswer = QMessageBox::Ok;

    // The order matters. The model is set before the gases are added, since lowering a model also
    // lowers masses above it, and the hooks are in place before the editor is built. The lambdas
    // hold this, so an Editor must stay where it was made, and a second one made meanwhile would
    // take the hooks over.
    explicit Editor(const QList<SingleMassCfg *> &gases = {}, int model = 100)
    {
        step.setRgaModel(model);
        for (SingleMassCfg *gas : gases)
            step.addGas(gas);
        Prompts::setDialogRunner([this](QDialog *dialog) { return answer(dialog); });
        Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
            // Boxes with another icon are confirmed too but leave no trace in criticals, so its
            // size counts just the refusals.
            if (box.icon == QMessageBox::Critical)
                criticals << box.title + QLatin1Char(':') + box.text;
            return true;
        });
        Prompts::setQuestionBox([this](QWidget *, const QString &title, const QString &text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            // The answer is read when the question comes up, not when the hook is set, so a test
            // can change questionAnswer between two clicks.
            questions << title + QLatin1Char(':') + text;
            return questionAnswer;
        });
        EditorHooks::setCommonGases([] { return nineCommonGases; });
        ui = std::make_unique<PvstCfgUi>(&step, nullptr);
    }

    // Fills the dialog from the next edit and presses OK; a refused OK is
    // followed by Cancel.
    int answer(QDialog *dialog)
    {
        // A dialog that no edit was queued for is turned down untouched, so an unexpected one
        // cannot change the step.
        if (edits.isEmpty())
            return QDialog::Rejected;
        const Edit edit = edits.takeFirst();
        dialog->findChild<QLineEdit *>("nameEdit")->setText(edit.name);
        dialog->findChild<QSpinBox *>("massBox")->setValue(edit.mass);
        // The rate goes in through the combo box, which the dialog shows for the default model
        // 100. A model with a free rate, such as 220, shows the spin box instead, so edits queued
        // here suit models with rate choices.
        dialog->findChild<QComboBox *>("scanRateComboBox")->setCurrentIndex(edit.choice);
        dialog->findChild<QCheckBox *>("disabledCheckBox")->setChecked(edit.disabled);
        dialog->findChild<QCheckBox *>("applyToAllCheckBox")->setChecked(edit.applyToAll);
        dialog->findChild<QPushButton *>("OkButton")->click();
        // The dialog is never run in a loop of its own; the clicks act on it directly and result()
        // tells how it ended. After a refused OK the result is not Accepted, which leads to the
        // Cancel click below.
        if (dialog->result() == QDialog::Accepted)
            return QDialog::Accepted;
        dialog->findChild<QPushButton *>("CancelButton")->click();
        return dialog->result();
    }

    // Queues the edit before clicking, because the click opens the dialog at once and answer()
    // takes the edit from the queue before click() returns. A click on a disabled button does
    // nothing and leaves the edit in the queue, which the edits test checks for at its end.
    void run(const Edit &edit)
    {
        edits << edit;
        if (edit.row < 0) {
            button("addButton")->click();
            return;
        }
        table()->setCurrentCell(edit.row, 0);
        button("editButton")->click();
    }

    QTableWidget *table() const { return ui->findChild<QTableWidget *>("table"); }
    QToolButton *button(const char *name) const
    {
        return ui->findChild<QToolButton *>(QString::fromLatin1(name));
    }
    // "name|mass|rate" per row, empty for an empty row.
    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column) {
                // A cell without an item adds nothing, so a row without items gives an empty text.
                // Three items with empty texts would give "||" instead, which does not pass as an
                // empty row.
                const QTableWidgetItem *item = table()->item(row, column);
                if (item)
                    cells << item->text();
            }
            texts << cells.join(QLatin1Char('|'));
        }
        return texts;
    }
};

// A "name|mass|rate" row with its rate written in C form, as the table shows
// it in the user's locale.
QString shownRow(const QString &row)
{
    // The rate is read in C form and written again in the user's locale: "He|4|5.00" becomes
    // "He|4|5,00" where the decimal sign is a comma. The row must not be empty, as an empty text
    // would come back as a zero rate.
    QStringList cells = row.split(QLatin1Char('|'));
    cells.last() = QLocale().toString(QLocale::c().toDouble(cells.last()), 'f', 2);
    return cells.join(QLatin1Char('|'));
}

QStringList shownRows(QStringList rows)
{
    for (QString &row : rows)
        row = shownRow(row);
    return rows;
}

QStringList withEmptyRows(QStringList rows, int total)
{
    // Converted before the padding, since shownRow would turn an empty row into "0.00". One row
    // with a total of 6 gives that row and five empty texts; a list already as long as total is
    // not cut.
    rows = shownRows(rows);
    while (rows.size() < total)
        rows << QString();
    return rows;
}

// An open menu is a top-level widget, so it is found here without knowing its parent. Other
// top-level windows are left alone.
void closeMenus()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(widget))
            widget->close();
    }
}

} // namespace

// Lets lists of Edit travel through the QTest data tables. The macro specializes a Qt template, so
// it has to stand at global scope, outside the unnamed namespace, and ahead of the first addColumn
// that uses the type.
Q_DECLARE_METATYPE(Edit)

// The gas table of a Pressure vs Time step: what a new step shows, adding
// and editing through the dialog with its refusals, rows kept ascending by
// mass, deleting, common gases, a rate applied to all, the model bounding
// the masses, the context menu and name completion.
class TestPvstCfgUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void newStep();
    void edits_data();
    void edits();
    void deleteRows_data();
    void deleteRows();
    void commonGases();
    void applyValueToAll_data();
    void applyValueToAll();
    void contextMenu_data();
    void contextMenu();
    void modelLowersMasses();
    void dialogScanRateBySeries_data();
    void dialogScanRateBySeries();
    void completedNameSetsMass_data();
    void completedNameSetsMass();
    void headersWholeInTheProgramsStyle();
};

// QtTest calls this after each test function and after each row of its data, also when the test
// failed. By then the test's Editor is gone, so a hook left set would call into a destroyed
// object, and the gas library path would carry over into the next test.
void TestPvstCfgUi::cleanup()
{
    closeMenus();
    Prompts::setDialogRunner({});
    Prompts::setQuestionBox({});
    EditorHooks::setCommonGases({});
    EditorHooks::setGasLibraryPath({});
    Prompts::setConfirmationBox({});
}

void TestPvstCfgUi::newStep()
{
    Editor editor;
    // Lets the event loop run once, so that work posted while the editor was built is done before
    // the table is read.
    QTest::qWait(1);
    QCOMPARE(editor.rows(), withEmptyRows({}, 6));
    QVERIFY(!editor.button("editButton")->isEnabled());
    // The editor is not shown in this test, so isVisible() would be false for every child.
    // isHidden() tells whether this container itself was hidden.
    QVERIFY(editor.ui->findChild<QWidget *>("advOptionsContainer")->isHidden());
    QCOMPARE(editor.button("advOptionsButton")->arrowType(), Qt::RightArrow);
    QCOMPARE(editor.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Mass\n(AMU)"));
    QVERIFY(stepGases(editor.step).isEmpty());
}

// An edit is refused when another gas has the same name and settings; the gas being edited does
// not count as its own duplicate. A refusal leaves both the table and the step as they were and
// adds one critical box.
void TestPvstCfgUi::edits_data()
{
    QTest::addColumn<QList<SingleMassCfg *>>("gases");
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("json");
    QTest::addColumn<int>("refusals");

    QTest::newRow("empty name at 28") << QList<SingleMassCfg *>{} << QList<Edit>{{-1, "", 28}}
                                      << withEmptyRows({"Mass 28|28|5.00"}, 6)
                                      << QStringList{"Mass 28|28|5|false"} << 0;
    QTest::newRow("duplicate refused")
        << QList{makeGas("He", 4)} << QList<Edit>{{-1, "He", 4}}
        << withEmptyRows({"He|4|5.00"}, 6) << QStringList{"He|4|5|false"} << 1;
    QTest::newRow("unchanged edit accepted")
        << QList{makeGas("He", 4)} << QList<Edit>{{0, "He", 4}} << withEmptyRows({"He|4|5.00"}, 6)
        << QStringList{"He|4|5|false"} << 0;
    QTest::newRow("edit into another gas refused")
        << QList{makeGas("He", 4), makeGas("Ar", 40)} << QList<Edit>{{1, "He", 4}}
        << withEmptyRows({"He|4|5.00", "Ar|40|5.00"}, 6)
        << QStringList{"He|4|5|false", "Ar|40|5|false"} << 1;
    // The disabled flag shows up in the JSON alone, as rows() reads three columns: name, mass and
    // rate.
    QTest::newRow("disabled and other rate")
        << QList{makeGas("Ar", 40)} << QList<Edit>{{0, "Ar", 40, 5, true}}
        << withEmptyRows({"Ar|40|22.22"}, 6) << QStringList{"Ar|40|22.22|true"} << 0;
    // Five gases leave one empty row out of six. The sixth gas takes it, so a seventh row is
    // expected to keep an empty one at the end.
    QTest::newRow("sixth gas appends a seventh row")
        << QList{makeGas("a", 1), makeGas("b", 2), makeGas("c", 3), makeGas("d", 4),
                 makeGas("e", 5)}
        << QList<Edit>{{-1, "f", 6}}
        << withEmptyRows({"a|1|5.00", "b|2|5.00", "c|3|5.00", "d|4|5.00", "e|5|5.00", "f|6|5.00"},
                         7)
        << QStringList{"a|1|5|false", "b|2|5|false", "c|3|5|false", "d|4|5|false", "e|5|5|false",
                       "f|6|5|false"}
        << 0;
    // Compared as texts the masses would run 10, 100, 9; the expected order is 9, 10, 100.
    QTest::newRow("rows ordered as integers")
        << QList{makeGas("ten", 10), makeGas("hundred", 100)} << QList<Edit>{{-1, "nine", 9}}
        << withEmptyRows({"nine|9|5.00", "ten|10|5.00", "hundred|100|5.00"}, 6)
        << QStringList{"nine|9|5|false", "ten|10|5|false", "hundred|100|5|false"} << 0;
    // The new gas is stored with choice 5, and its rate of 22.22 also replaces the 1.0 and 0.5 of
    // the gases that were there.
    QTest::newRow("rate applied to all from the dialog")
        << QList{makeGas("He", 4, 1.0), makeGas("Ar", 40, 0.5)}
        << QList<Edit>{{-1, "N2", 28, 5, false, true}}
        << withEmptyRows({"He|4|22.22", "N2|28|22.22", "Ar|40|22.22"}, 6)
        << QStringList{"He|4|22.22|false", "N2|28|22.22|false", "Ar|40|22.22|false"} << 0;
    // Two gases share a mass; the row edited is the row's own gas, wherever
    // the step keeps it.
    QTest::newRow("edit acts on the row's gas")
        << QList{makeGas("B", 28), makeGas("A", 28)} << QList<Edit>{{1, "A2", 28}}
        << withEmptyRows({"B|28|5.00", "A2|28|5.00"}, 6)
        << QStringList{"B|28|5|false", "A2|28|5|false"} << 0;
}

void TestPvstCfgUi::edits()
{
    QFETCH(QList<SingleMassCfg *>, gases);
    QFETCH(QList<Edit>, edits);
    Editor editor(gases);
    for (const Edit &edit : edits)
        editor.run(edit);

    QFETCH(QStringList, rows);
    QCOMPARE(editor.rows(), rows);
    QFETCH(QStringList, json);
    QCOMPARE(stepGases(editor.step), json);
    QFETCH(int, refusals);
    QCOMPARE(editor.criticals.size(), refusals);
    // Guarded because first() must not be called on an empty list.
    if (refusals)
        QCOMPARE(editor.criticals.first(),
                 QStringLiteral("Error:A gas with the same name and settings already exists."));
    // An edit still queued means that its dialog never opened, which unchanged rows alone would
    // not reveal.
    QVERIFY(editor.edits.isEmpty());
}

// The table does not go below six rows, so deleting from six leaves six. From seven rows one is
// taken away: deleting a gas leaves five gases and an empty row, while deleting the empty last row
// leaves six filled rows and none empty.
void TestPvstCfgUi::deleteRows_data()
{
    QTest::addColumn<int>("gasCount");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("gasesLeft");

    QTest::newRow("filled row of six") << 2 << 0 << 6 << 1;
    QTest::newRow("empty row of six") << 2 << 4 << 6 << 2;
    QTest::newRow("filled row of seven") << 6 << 2 << 6 << 5;
    QTest::newRow("empty last row of seven") << 6 << 6 << 6 << 6;
}

void TestPvstCfgUi::deleteRows()
{
    QFETCH(int, gasCount);
    QFETCH(int, row);
    QList<SingleMassCfg *> gases;
    for (int i = 1; i <= gasCount; ++i)
        gases << makeGas(QStringLiteral("g%1").arg(i), i);
    Editor editor(gases);
    // Read before the key press, while the row is still there. It stays empty for a row without a
    // gas, and the check by name is then skipped. The names g1, g2 and so on differ, so a name
    // identifies one gas.
    const QString deleted = editor.table()->item(row, 0) ? editor.table()->item(row, 0)->text()
                                                         : QString();
    editor.table()->setCurrentCell(row, 0);
    // The key goes to the editor widget and not to the table, so it is the editor's own handling
    // of Delete that is tested, acting on the table's current row.
    QTest::keyClick(editor.ui.get(), Qt::Key_Delete);

    QFETCH(int, rowsLeft);
    QCOMPARE(editor.table()->rowCount(), rowsLeft);
    QFETCH(int, gasesLeft);
    QCOMPARE(editor.step.gases().size(), gasesLeft);
    if (!deleted.isEmpty()) {
        for (const SingleMassCfg *gas : editor.step.gases())
            QVERIFY(gas->name() != deleted);
    }
    // Whatever is added next goes into a row with an empty row after it.
    editor.run({-1, "next", 99});
    // Mass 99 is above the masses 1 to 6 used here and within model 100, so the new gas sorts last
    // and its row index equals the number of gases before it. With six gases left and no empty
    // row, the add has to provide both its own row and an empty one after it.
    const QStringList rows = editor.rows();
    QCOMPARE(rows.at(gasesLeft), shownRow(QStringLiteral("next|99|5.00")));
    QVERIFY(rows.last().isEmpty());
    QCOMPARE(editor.step.gases().size(), gasesLeft + 1);
}

void TestPvstCfgUi::commonGases()
{
    // Same mass and name: skipped; same mass under another name: added.
    Editor editor({makeGas("N2 or CO", 28), makeGas("Argon", 40)});
    // Cancel comes first, to show that the question is asked once and that declining it changes
    // nothing.
    editor.questionAnswer = QMessageBox::Cancel;
    editor.button("addCommonGasesButton")->click();
    QCOMPARE(editor.step.gases().size(), 2);
    QCOMPARE(editor.questions,
             QStringList{"Add Common Gases:Do you want to add common gases to the table?"});

    editor.questionAnswer = QMessageBox::Ok;
    editor.button("addCommonGasesButton")->click();
    const QStringList expected = shownRows({"H2|2|5.00", "He|4|5.00", "N+|14|5.00", "O+|16|5.00",
                                            "H2O|18|5.00", "N2 or CO|28|5.00", "O2|32|5.00",
                                            "Argon|40|5.00", "Ar|40|5.00", "CO2|44|5.00"});
    QStringList rows = editor.rows();
    // Two gases plus nine common ones, less the one already there with the same mass and name,
    // make ten; the eleventh row is the empty one.
    QCOMPARE(rows.size(), 11);
    QVERIFY(rows.last().isEmpty());
    rows.removeLast();
    // Ar and Argon share mass 40; their order among themselves is free.
    // Sorted as texts, "Argon|" comes first.
    std::sort(rows.begin() + 7, rows.begin() + 9);
    QCOMPARE(rows, expected);
    QCOMPARE(editor.step.gases().size(), 10);

    // The menu's entry asks again and adds none twice.
    editor.ui->findChild<QAction *>("addCommonGases")->trigger();
    // The answer is still Ok, so the gases are offered again and it is the comparison by mass and
    // name that keeps the count at ten.
    QCOMPARE(editor.step.gases().size(), 10);
    QCOMPARE(editor.table()->rowCount(), 11);
}

void TestPvstCfgUi::applyValueToAll_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("json");
    QTest::addColumn<QStringList>("rows");

    // The rate to spread is the 5 of the middle row. It differs from the rates above and below it,
    // so a value taken from the wrong row would show.
    const QStringList before{"B|28|1|false", "A|28|5|false", "Ar|40|0.5|false"};
    const QStringList rowsBefore = withEmptyRows({"B|28|1.00", "A|28|5.00", "Ar|40|0.50"}, 6);
    QTest::newRow("yes on a rate cell")
        << 2 << QMessageBox::Yes << QStringList{"B|28|5|false", "A|28|5|false", "Ar|40|5|false"}
        << withEmptyRows({"B|28|5.00", "A|28|5.00", "Ar|40|5.00"}, 6);
    QTest::newRow("no on a rate cell") << 2 << QMessageBox::No << before << rowsBefore;
    // On a mass cell nothing is asked and nothing changes, even though a question would have been
    // answered with Yes.
    QTest::newRow("yes on a mass cell") << 1 << QMessageBox::Yes << before << rowsBefore;
}

void TestPvstCfgUi::applyValueToAll()
{
    QFETCH(int, column);
    QFETCH(QMessageBox::StandardButton, answer);
    Editor editor({makeGas("B", 28, 1.0), makeGas("A", 28, 5.0), makeGas("Ar", 40, 0.5)});
    editor.questionAnswer = answer;
    // Row 1 is gas A: B and A share mass 28 and keep the order they were added in.
    editor.table()->setCurrentCell(1, column);
    editor.ui->findChild<QAction *>("applyToAllAct")->trigger();

    QFETCH(QStringList, json);
    QCOMPARE(stepGases(editor.step), json);
    QFETCH(QStringList, rows);
    QCOMPARE(editor.rows(), rows);
    // On a rate cell the question comes up whether the answer is Yes or No, and it quotes the rate
    // in the user's locale with two decimals.
    if (column == 2)
        QCOMPARE(editor.questions,
                 QStringList{QStringLiteral("Apply to All:Do you want to apply the scan rate value of %1 to all?")
                                 .arg(QLocale().toString(5.0, 'f', 2))});
    else
        QVERIFY(editor.questions.isEmpty());
}

// The entries follow the current cell, not the cell under the pointer. In the first row the click
// lands on the gas in row 0 while the current cell is the empty one in row 3, and the states
// expected are those of an empty cell.
void TestPvstCfgUi::contextMenu_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("onHeader");
    // Add, Edit, Apply Value to All, Delete, Add Common Gases; empty: no menu.
    QTest::addColumn<QList<bool>>("enabled");

    QTest::newRow("empty cell") << 3 << 0 << false << QList{true, false, false, false, true};
    QTest::newRow("name cell") << 0 << 0 << false << QList{false, true, false, true, true};
    QTest::newRow("mass cell") << 0 << 1 << false << QList{false, true, false, true, true};
    QTest::newRow("rate cell") << 0 << 2 << false << QList{false, true, true, true, true};
    QTest::newRow("column header") << 0 << 2 << true << QList<bool>{};
}

void TestPvstCfgUi::contextMenu()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, onHeader);
    QFETCH(QList<bool>, enabled);
    Editor editor({makeGas("He", 4)});
    editor.ui->resize(320, 560);
    editor.ui->show();
    // The cell and header positions used below are settled once the window has been laid out and
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(editor.ui.get()));
    QTableWidget *table = editor.table();
    table->setCurrentCell(row, column);
    // The item's rectangle is in viewport coordinates and is mapped to the table first, then to
    // the editor. Row 0 holds He, so the item exists whichever row is current.
    QPoint inTable = table->viewport()->mapTo(table, table->visualItemRect(table->item(0, 0))
                                                         .center());
    // The header is a child of the table, so its geometry is already in the table's coordinates
    // and needs no mapping from the viewport.
    if (onHeader)
        inTable = table->horizontalHeader()->geometry().center();
    const QPoint pos = table->mapTo(editor.ui.get(), inTable);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, editor.ui->mapToGlobal(pos));
    QApplication::sendEvent(editor.ui.get(), &event);

    // Looked up after sendEvent has returned, so the editor must open the menu without waiting for
    // a choice and keep it among its children; a menu run in its own loop would hold the test up
    // here.
    auto *menu = editor.ui->findChild<QMenu *>("contextMenu");
    if (enabled.isEmpty()) {
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    QStringList texts;
    QList<bool> states;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        states << action->isEnabled();
    }
    QCOMPARE(texts, (QStringList{"Add...", "Edit...", "Apply Value to All...", "Delete",
                                 "Add Common Gases..."}));
    QCOMPARE(states, enabled);
    // A right click leaves the current cell where it was.
    QCOMPARE(table->currentRow(), row);
    QCOMPARE(table->currentColumn(), column);
}

void TestPvstCfgUi::modelLowersMasses()
{
    // Xe at 132 fits model 320. Lowering the model to 100 brings its mass to 100 and marks its
    // name with a star, while He at 4 stays as it is. The step is changed directly and not through
    // the editor, so comparing the rows checks that the table follows its step.
    Editor editor({makeGas("Xe", 132), makeGas("He", 4)}, 320);
    editor.step.setRgaModel(100);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(stepGases(editor.step), (QStringList{"He|4|5|false", "Xe*|100|5|false"}));
    QCOMPARE(editor.rows(), withEmptyRows({"He|4|5.00", "Xe*|100|5.00"}, 6));
}

// With rate choices, a rate that is not among them is replaced: 6.0 selects index 3 and the dialog
// answers 5.0. With a free rate, model 220 answers the same 6.0 unchanged, though its hidden combo
// box also stands at index 3.
void TestPvstCfgUi::dialogScanRateBySeries_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("freeRate");
    QTest::addColumn<int>("choice");
    QTest::addColumn<double>("answer");

    QTest::newRow("V00 6.0 shows NF 3") << 100 << 6.0 << false << 3 << 5.0;
    QTest::newRow("V00 22.22") << 300 << 22.22 << false << 5 << 22.22;
    QTest::newRow("model of no series, 920") << 920 << 22.22 << false << 5 << 22.22;
    QTest::newRow("Z20 free rate") << 220 << 6.0 << true << 3 << 6.0;
}

void TestPvstCfgUi::dialogScanRateBySeries()
{
    QFETCH(int, model);
    QFETCH(double, rate);
    MultiMassCfg step(ScanMode_PressureVsTime, nullptr);
    step.setRgaModel(model);
    SingleMassCfg *gas = makeGas("X", 20, rate);
    step.addGas(gas);
    SingleMassCfgDialog dialog(gas, &step, nullptr);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Single Mass Settings"));
    QFETCH(bool, freeRate);
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>("scanRateSpinBox")->isHidden(), !freeRate);
    QCOMPARE(dialog.findChild<QComboBox *>("scanRateComboBox")->isHidden(), freeRate);
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>("scanRateSpinBox")->minimum(), 0.08);
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>("scanRateSpinBox")->maximum(), 260.4);
    QFETCH(int, choice);
    QCOMPARE(dialog.findChild<QComboBox *>("scanRateComboBox")->currentIndex(), choice);
    // Masses up to the model's, as far as a data file holds them (320).
    QCOMPARE(dialog.findChild<QSpinBox *>("massBox")->maximum(), std::min(model, 320));
    QFETCH(double, answer);
    QCOMPARE(dialog.scanRate(), answer);
}

void TestPvstCfgUi::completedNameSetsMass_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mass");

    QTest::newRow("He") << 100 << "He" << 4;
    QTest::newRow("Xe within model 320") << 320 << "Xe" << 132;
    // A library mass above the model is not cut down to it: 132 is ignored and the mass stays at
    // 1, just as for a name that the library does not have.
    QTest::newRow("Xe beyond model 100") << 100 << "Xe" << 1;
    QTest::newRow("not in the library") << 320 << "Unobtainium" << 1;
}

void TestPvstCfgUi::completedNameSetsMass()
{
    QFETCH(int, model);
    QFETCH(QString, name);
    // GASLIB_PATH comes from the build and must be a string literal. The hook is set before the
    // dialog is made, as the completer is expected to be there right after construction.
    EditorHooks::setGasLibraryPath([] { return QStringLiteral(GASLIB_PATH); });
    MultiMassCfg step(ScanMode_PressureVsTime, nullptr);
    step.setRgaModel(model);
    SingleMassCfgDialog dialog(nullptr, &step, nullptr);
    QCompleter *completer = dialog.findChild<QLineEdit *>("nameEdit")->completer();
    QVERIFY(completer);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
    // Emitted by hand in place of picking a name in the popup, so the dialog's reaction is tested
    // without showing it. This also lets a name through that the completer would not offer.
    Q_EMIT completer->highlighted(name);
    QFETCH(int, mass);
    QCOMPARE(dialog.mass(), mass);
}

// The run editor's pane makes the editor before the pane stands in the main
// window, whose style sheet pads the header's sections: the headers are read
// whole at the pane's width all the same.
void TestPvstCfgUi::headersWholeInTheProgramsStyle()
{
    // Declared before the editor so that it is destroyed after it. Adding the editor to the layout
    // makes it a child of this window; if the window went first it would delete the editor, and
    // the unique_ptr would then delete it a second time.
    QWidget window;
    window.setStyleSheet(
        QStringLiteral("QHeaderView::section { padding-left: 5px; padding-right: 5px; }"));
    // Made without a parent, so the style sheet reaches the editor only when it joins the window,
    // after its header has been set up. The rate is the largest the dialog's spin box takes.
    Editor editor({makeGas(QStringLiteral("N2"), 28, 260.4)});
    (new QVBoxLayout(&window))->addWidget(editor.ui.get());
    window.resize(330, window.sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Retried while events are processed, since the header may settle after the window is shown;
    // it passes as soon as no text is reported, and fails after ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(CutTexts::find(editor.table()), QStringList(), 10000);
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPvstCfgUi)
#include "tst_pvstcfgui.moc"
