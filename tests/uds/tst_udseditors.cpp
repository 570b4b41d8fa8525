/*
 * Drives the two dialogs for calculated signals directly, without a scan engine, and compares what
 * they show, refuse and store. Table-driven slots take a locale, fill a dialog, call accept() and
 * read the message box left open under it. The table tests replace nested variable editors with
 * scripted answers through the dialog runner in Prompts, so no modal loop waits for input. All
 * slots share one constant map of signal ids to texts. The number format comes from the default
 * locale, so a locale must be set before the dialog it should affect is built.
 */
#include "UdsFixtures.h"
#include "foundation/Prompts.h"
#include "uds/UdsCfg.h"
#include "uds/UdsConfigDialog.h"
#include "uds/UdsVarDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The signals offered by a run of an analog step (masses 28 and 32) and a
// pressure-versus-time step (masses 28 and 40 named N2 and Ar), with the
// auxiliary signals of the last step that records them: the texts the
// signal table builds.
QMap<int, QString> runSignals()
{
    // Keys combine a zero-based step index and a signal id as step * 65536 + id. Mass 28 of the
    // first step is plain 28, while mass 28 of the second step is 65536 + 28 = 65564. The
    // auxiliary ids 1000 and 1100 appear only under the second step.
    return {{28, "Step 1-Analog-Mass 28"},
            {32, "Step 1-Analog-Mass 32"},
            {65536 + 1000, "Total Pressure"},
            {65536 + 1100, "RTD Temperature"},
            {65564, "Step 2-Pressure vs Time-N2"},
            {65576, "Step 2-Pressure vs Time-Ar"}};
}

// The editor's message box, closed after reading; empty when none is open.
QStringList takeBox(QWidget *parent)
{
    // The search is recursive and takes the first box found, so a test must read each box before
    // it triggers the next one.
    const QList<QMessageBox *> boxes = parent->findChildren<QMessageBox *>();
    if (boxes.isEmpty())
        return {};
    QMessageBox *box = boxes.first();
    // The order is title, text, icon, text format, and the expected lists must match it. An icon
    // other than Critical reads as "warning" and a format other than PlainText reads as "auto".
    const QStringList seen {box->windowTitle(), box->text(),
                            box->icon() == QMessageBox::Critical ? "critical" : "warning",
                            box->textFormat() == Qt::PlainText ? "plain" : "auto"};
    // Deleting at once also removes the box from its parent's children, so the next call does not
    // find it again and an empty result really means that nothing new was shown.
    delete box;
    return seen;
}

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        // QComboBox marks separators through this role. They count as items, so they show up in
        // the expected lists as "---".
        const bool separator
            = combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator";
        texts.append(separator ? QStringLiteral("---") : combo->itemText(i));
    }
    return texts;
}

QString cellText(const UdsConfigDialog &dialog, int row, int column)
{
    const QTableWidgetItem *item = dialog.variableTable()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

bool cellHasIcon(const UdsConfigDialog &dialog, int row, int column)
{
    const QTableWidgetItem *item = dialog.variableTable()->item(row, column);
    return item && !item->icon().isNull();
}

// Answers the variable editors the signal editor opens, one step each.
class VarEditorScript
{
public:
    using Step = std::function<int(UdsVarDialog &)>;
    // The runner captures this object, so the script must stay alive for as long as dialogs may be
    // opened through Prompts.
    VarEditorScript()
    {
        Prompts::setDialogRunner([this](QDialog *dialog) {
            auto *var = qobject_cast<UdsVarDialog *>(dialog);
            // A dialog of another type, or one opened after the steps have run out, is cancelled
            // and not counted. An unexpected editor therefore leaves the table unchanged instead
            // of blocking the test.
            if (!var || steps.isEmpty())
                return int(QDialog::Rejected);
            ++opened;
            // The step leaves the list before it runs, so every opened editor uses up exactly one
            // step, even when its input is refused.
            return steps.takeFirst()(*var);
        });
    }
    // Clears the runner, which would otherwise keep a dangling pointer to this object for later
    // tests in the same process.
    ~VarEditorScript() { Prompts::setDialogRunner({}); }

    // Fills the editor and confirms it.
    static Step fill(const QString &name, const QString &first, const QString &second = QString(),
                     const QString &constant = QString())
    {
        // Captures by value, because the step runs long after the arguments of fill() are gone.
        return [=](UdsVarDialog &d) {
            d.findChild<QLineEdit *>("varNameEdit")->setText(name);
            // The source has to be chosen before the signal, since that choice fills the second
            // list. Setting "Ar" first would find no such entry.
            d.findChild<QComboBox *>("sourcesComboBox")->setCurrentText(first);
            if (!second.isEmpty())
                d.findChild<QComboBox *>("sigsComboBox")->setCurrentText(second);
            d.findChild<QLineEdit *>("constantEdit")->setText(constant);
            // accept() runs the editor's own checks. If they refuse the input, the dialog is not
            // finished and result() is still Rejected, which the caller then sees as a cancel.
            d.accept();
            return d.result();
        };
    }

    QList<Step> steps;
    int opened = 0;
};

void press(QWidget *widget, Qt::Key key)
{
    QTest::keyClick(widget, key);
}

} // namespace

// The signal and variable editors, offscreen: their checks in order, the
// two-level choice of a linked signal, presets, the variable table with its
// notes and keys.
class TestUdsEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so every one starts from the
    // C locale with a decimal point.
    void init() { QLocale::setDefault(QLocale::c()); }

    void signalEditorChecks_data();
    void signalEditorChecks();
    void exampleInTheDesktopsForm_data();
    void exampleInTheDesktopsForm();
    void variableEditorChecks_data();
    void variableEditorChecks();
    void twoLevelSources();
    void variableEditorPresets();
    void variableTableNotes();
    void variableActionsAndKeys();
    void presetsReadBack();
    void screenshots();

private:
    // Variable editors receive a pointer to this map, so it has to outlive them; as a member it
    // does.
    const QMap<int, QString> m_signals = runSignals();
};

void TestUdsEditors::signalEditorChecks_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("message"); // empty: accepted

    // The locales cover both number formats: C and en_US use a decimal point, de_DE and fr_FR a
    // decimal comma.
    const QLocale c = QLocale::c();
    const QLocale german(QStringLiteral("de_DE"));
    const QLocale french(QStringLiteral("fr_FR"));
    const QLocale english(QStringLiteral("en_US"));
    const QString commaHint = "\nWith the desktop's number format, a function's arguments are "
                              "separated by \";\" and numbers take a decimal comma, as in max(a; 2,5).";
    const QString pointHint = "\nWith the desktop's number format, a function's arguments are "
                              "separated by \",\" and numbers take a decimal point, as in max(a, 2.5).";
    // The %1 is replaced by the offending number exactly as typed, including an exponent or a
    // missing leading zero.
    const QString pointInNumber = "The number \"%1\" holds a \".\". With the desktop's number "
                                  "format, numbers take a decimal comma and no thousands marks, as "
                                  "in 0,001.";
    // Name and expression are both empty here, yet only the name is reported, which fixes the
    // order of the two checks.
    QTest::newRow("all empty: name first") << c << "" << "" << "Signal name must not be empty.";
    QTest::newRow("taken name")
        << c << "Ratio" << "a" << "Signal name conflicts with an existing one. Please use a different name.";
    // Names are compared case-sensitively: "ratio" is accepted although "Ratio" is taken.
    QTest::newRow("case differs") << c << "ratio" << "a*2" << "";
    // Only a zero-length name counts as empty; two blanks pass.
    QTest::newRow("blank name") << c << "  " << "a*2" << "";
    QTest::newRow("no expression") << c << "R2" << "" << "Math expression must not be empty.";
    QTest::newRow("ends in an operator") << c << "R2" << "a*" << "Unexpected end of expression at position 3";
    // Positions count from zero: in "a*q" the a is 0, the * is 1 and the q is 2.
    QTest::newRow("unknown name") << c << "R2" << "a*q" << "Unexpected token \"q\" found at position 2.";
    QTest::newRow("functions and constants") << c << "R2" << "max(a, k) + _pi" << "";

    // The parser keeps the last of several results and reads a point in a
    // number as a thousands mark where numbers take a decimal comma.
    QTest::newRow("two results, English")
        << english << "R2" << "a,2" << "The expression gives 2 values, but a signal has one." + pointHint;
    QTest::newRow("two results, German")
        << german << "R2" << "a*2; a*3" << "The expression gives 2 values, but a signal has one." + commaHint;
    // Under German rules "0.001" could be read as a grouped integer, which would silently change
    // the result. The editor refuses it before that can happen.
    QTest::newRow("point before three digits, German")
        << german << "R2" << "0.001*a" << pointInNumber.arg("0.001");
    QTest::newRow("point and exponent, German")
        << german << "R2" << "a*2.000e-3" << pointInNumber.arg("2.000e-3");
    QTest::newRow("point, French") << french << "R2" << "max(a; .5)" << pointInNumber.arg(".5");
    // A point that follows a name is left to the parser, whose message comes through without the
    // number-format hint. The token quoted by the parser carries a trailing blank.
    QTest::newRow("point in a name is no number, German")
        << german << "R2" << "a.k" << "Unexpected token \".k \" found at position 1.";
    // In "max(a, k)" the comma sits at index 5. Where a comma is the decimal sign it cannot
    // separate arguments, so the parser's message gets the hint about ";" added.
    QTest::newRow("comma between arguments, French")
        << french << "R2" << "max(a, k)" << "Unexpected token \", k) \" found at position 5." + commaHint;
    QTest::newRow("decimal comma, German") << german << "R2" << "max(a; 2,5)*k" << "";
    QTest::newRow("decimal point, English") << english << "R2" << "max(a, 2.5)*k" << "";
    // The text is 1 + 20000 + 1 = 20002 characters long, which is over the limit, so the length
    // message appears instead of a parser error.
    QTest::newRow("too long")
        << c << "R2" << "a" + QString(20000, '+') + "a"
        << "The expression is too long: it must be shorter than 20000 characters.";
}

void TestUdsEditors::signalEditorChecks()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QFETCH(QString, expr);
    QFETCH(QString, message);
    // The scope must come before the dialog, so that both its construction and its checks run
    // under the row's locale.
    LocaleScope scope(locale);
    UdsConfigDialog dialog(m_signals, {"Ratio", "Other"});
    UdsExprVar a;
    a.varName = "a";
    a.linkedId = 28;
    UdsExprVar k;
    k.varName = "k";
    k.varType = UdsExprVar::Constant;
    k.constValue = 3;
    // The editor is handed addresses of locals, so it must not take ownership of them. They are
    // also destroyed before the dialog, which therefore must not use them while it is torn down.
    dialog.setExprVars({&a, &k});
    dialog.setName(name);
    dialog.setMathExpr(expr);
    // The dialog is shown first so that its visibility can tell a confirmed editor, which closes,
    // from a refused one, which stays open.
    dialog.show();
    dialog.accept();
    if (message.isEmpty()) {
        QVERIFY(takeBox(&dialog).isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        return;
    }
    // Compares all four properties. Plain text matters because the message can quote what the user
    // typed, which must not be rendered as markup.
    QCOMPARE(takeBox(&dialog), QStringList({"Error", message, "critical", "plain"}));
    QVERIFY(dialog.isVisible());
}

void TestUdsEditors::exampleInTheDesktopsForm_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("example");

    // The expected texts end in a blank that is part of the placeholder. Only the argument
    // separator changes with the locale.
    QTest::newRow("C") << QLocale::c() << "constant_A * max(var_X, var_Y) ";
    QTest::newRow("English") << QLocale(QStringLiteral("en_US")) << "constant_A * max(var_X, var_Y) ";
    QTest::newRow("German") << QLocale(QStringLiteral("de_DE")) << "constant_A * max(var_X; var_Y) ";
    QTest::newRow("French") << QLocale(QStringLiteral("fr_FR")) << "constant_A * max(var_X; var_Y) ";
}

void TestUdsEditors::exampleInTheDesktopsForm()
{
    QFETCH(QLocale, locale);
    LocaleScope scope(locale);
    // No setter is called, so the placeholder has to come from the constructor, and the locale
    // must already be in force by then.
    const UdsConfigDialog dialog(m_signals, {});
    QTEST(dialog.findChild<QLineEdit *>("mathExprEdit")->placeholderText(), "example");
}

void TestUdsEditors::variableEditorChecks_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("stored");

    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("blank inside") << c << "my var" << "Total Pressure" << "" << "" << "my_var";
    // Each inner run of white space becomes a single underscore and trailing white space is
    // dropped, so "a \t b  " is stored as "a_b".
    QTest::newRow("runs of white space") << c << "a \t b  " << "Total Pressure" << "" << "" << "a_b";
    QTest::newRow("empty") << c << "" << "<Constant>" << "1" << "Variable name must not be empty." << "";
    // Leading white space is not trimmed as trailing white space is: " a" is refused rather than
    // stored as "a".
    for (const char *bad : {" a", "_a", "1a", ",a"})
        QTest::addRow("starts with '%s'", bad)
            << c << bad << "Total Pressure" << "" << "Variable name must start with a letter." << "";
    // The placeholder entry counts as no choice, and the name is valid so that this check is the
    // one reached.
    QTest::newRow("no source") << c << "a" << "<Select a signal>" << ""
                               << "Assign a signal or a constant value to the variable." << "";
    QTest::newRow("no constant") << c << "a" << "<Constant>" << "" << "Invalid constant value." << "";
    // The same text "2,5" is refused here and accepted in the German row below; only the locale
    // differs.
    QTest::newRow("decimal comma refused in C") << c << "a" << "<Constant>" << "2,5"
                                                << "Invalid constant value." << "";
    QTest::newRow("decimal point") << c << "a" << "<Constant>" << "2.5" << "" << "a";
    QTest::newRow("decimal comma") << german << "a" << "<Constant>" << "2,5" << "" << "a";
    // This name starts with a letter and so passes the editor's own rule; the refusal comes from
    // the later check of the characters a name may hold.
    QTest::newRow("name the parser refuses")
        << c << "a$b" << "Total Pressure" << "" << "Invalid function-, variable- or constant name: \"a$b\"." << "";
}

void TestUdsEditors::variableEditorChecks()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, message);
    LocaleScope scope(locale);
    QFETCH(QString, typed);
    QFETCH(QString, source);
    QFETCH(QString, constant);
    UdsVarDialog dialog(&m_signals);
    dialog.findChild<QLineEdit *>("varNameEdit")->setText(typed);
    dialog.findChild<QComboBox *>("sourcesComboBox")->setCurrentText(source);
    dialog.findChild<QLineEdit *>("constantEdit")->setText(constant);
    dialog.show();
    dialog.accept();
    if (!message.isEmpty()) {
        const QStringList box = takeBox(&dialog);
        QCOMPARE(box.value(0), QStringLiteral("Error"));
        QCOMPARE(box.value(1), message);
        QVERIFY(dialog.isVisible());
        return;
    }
    QVERIFY(takeBox(&dialog).isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QTEST(dialog.varName(), "stored");
    // Both accepted constant rows, "2.5" in C and "2,5" in German, must give the number 2.5, so
    // one comparison serves them.
    if (dialog.selectedId() == UdsVarDialog::constantMarker) {
        QCOMPARE(dialog.constValue(), 2.5);
        QCOMPARE(dialog.linkedName(), QStringLiteral("<Constant>"));
    }
}

void TestUdsEditors::twoLevelSources()
{
    UdsVarDialog dialog(&m_signals);
    auto *sources = dialog.findChild<QComboBox *>("sourcesComboBox");
    auto *sigs = dialog.findChild<QComboBox *>("sigsComboBox");
    // The text of a mass signal is split in two: "Step 1-Analog-Mass 28" gives the source "Step
    // 1-Analog" and the signal "Mass 28". Masses of the same step share one source entry, while
    // auxiliary signals are listed whole in a group of their own.
    QCOMPARE(comboTexts(sources),
             QStringList({"<Select a signal>", "---", "Step 1-Analog", "Step 2-Pressure vs Time",
                          "---", "Total Pressure", "RTD Temperature", "---", "<Constant>"}));
    QCOMPARE(sources->currentText(), QStringLiteral("<Select a signal>"));
    QCOMPARE(dialog.selectedId(), -1);
    // The test uses isHidden() because the dialog is never shown; isVisible() would be false for
    // every child, whatever its own state.
    QVERIFY(sigs->isHidden());

    sources->setCurrentText("Step 2-Pressure vs Time");
    QVERIFY(!sigs->isHidden());
    QCOMPARE(comboTexts(sigs), QStringList({"N2", "Ar"}));
    // Filling the second list selects its first entry, so choosing a step alone already gives a
    // valid id, here N2 with 65564.
    QCOMPARE(dialog.selectedId(), 65564);
    sigs->setCurrentText("Ar");
    QCOMPARE(dialog.selectedId(), 65576);
    QCOMPARE(dialog.linkedName(), QStringLiteral("Step 2-Pressure vs Time-Ar"));
    sources->setCurrentText("Step 1-Analog");
    QCOMPARE(comboTexts(sigs), QStringList({"Mass 28", "Mass 32"}));
    // Changing the step rebuilds the list and returns to its first entry. The earlier second
    // position, Ar, is not carried over to Mass 32.
    QCOMPARE(dialog.selectedId(), 28);

    sources->setCurrentText("Total Pressure");
    QVERIFY(sigs->isHidden());
    // An auxiliary signal has no second level, so its id comes straight from the source entry.
    QCOMPARE(dialog.selectedId(), 65536 + 1000);
    QCOMPARE(dialog.linkedName(), QStringLiteral("Total Pressure"));
    QVERIFY(!dialog.findChild<QLineEdit *>("constantEdit")->isEnabled());
    sources->setCurrentText("<Constant>");
    QVERIFY(dialog.findChild<QLineEdit *>("constantEdit")->isEnabled());
    QCOMPARE(dialog.selectedId(), UdsVarDialog::constantMarker);
}

void TestUdsEditors::variableEditorPresets()
{
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    UdsVarDialog constant(&m_signals);
    constant.setVarName("k");
    constant.setConstValue(2.5);
    // The marker takes the place of a signal id and selects the constant entry, which also enables
    // the value field.
    constant.selectLinkedId(UdsVarDialog::constantMarker);
    QCOMPARE(constant.findChild<QComboBox *>("sourcesComboBox")->currentText(),
             QStringLiteral("<Constant>"));
    QVERIFY(constant.findChild<QLineEdit *>("constantEdit")->isEnabled());
    QCOMPARE(constant.findChild<QLineEdit *>("constantEdit")->text(), QStringLiteral("2,5"));
    QVERIFY(constant.findChild<QComboBox *>("sigsComboBox")->isHidden());
    QCOMPARE(constant.constValue(), 2.5);

    UdsVarDialog mass(&m_signals);
    // One id has to set both lists: 65576 is 65536 + 40, so the second step is chosen first and
    // then its signal Ar.
    mass.selectLinkedId(65576);
    QCOMPARE(mass.findChild<QComboBox *>("sourcesComboBox")->currentText(),
             QStringLiteral("Step 2-Pressure vs Time"));
    QCOMPARE(mass.findChild<QComboBox *>("sigsComboBox")->currentText(), QStringLiteral("Ar"));
    QVERIFY(!mass.findChild<QComboBox *>("sigsComboBox")->isHidden());
    QCOMPARE(mass.selectedId(), 65576);

    UdsVarDialog gone(&m_signals);
    // 131100 is 2 * 65536 + 28, mass 28 of a third step that the map does not hold. The editor
    // falls back to the placeholder entry instead of picking mass 28 of another step.
    gone.selectLinkedId(131100);
    QCOMPARE(gone.findChild<QComboBox *>("sourcesComboBox")->currentText(),
             QStringLiteral("<Select a signal>"));
}

void TestUdsEditors::variableTableNotes()
{
    UdsConfigDialog dialog(m_signals, {});
    QList<UdsExprVar> vars(7);
    vars[0].varName = "k", vars[0].varType = 1, vars[0].constValue = 2.5;
    vars[1].varName = "a", vars[1].linkedId = 28, vars[1].linkedName = "Step 1-Analog-Mass 28";
    // Mass 40 exists only in the second step, while id 40 points to the first, so this row must be
    // noted as missing from the scan.
    vars[2].varName = "g", vars[2].linkedId = 40, vars[2].linkedName = "Step 1-Analog-Mass 40";
    // The map holds total pressure only as 65536 + 1000, yet id 1000 counts as present: auxiliary
    // signals are matched without regard to the step.
    vars[3].varName = "t", vars[3].linkedId = 1000, vars[3].linkedName = "Total Pressure";
    // Without a stored name the table falls back to "linkedId" and the number.
    vars[4].varName = "f", vars[4].linkedId = 1200;
    vars[5].varName = "z", vars[5].varType = 2, vars[5].linkedId = 7;
    // Linked when step 2 was a leak test: its value is still bound by id.
    vars[6].varName = "n", vars[6].linkedId = 65564, vars[6].linkedName = "Step 2-Leak Test-N2";
    // The pointers refer to elements of vars, so that list must not grow or shrink while they are
    // in use.
    QList<UdsExprVar *> pointers;
    for (UdsExprVar &var : vars)
        pointers.append(&var);
    dialog.setExprVars(pointers);
    // Seven variables plus one blank row at the end, which is where the next one is entered.
    QCOMPARE(dialog.variableTable()->rowCount(), 8);

    const QStringList values {"2.5",
                              "Step 1-Analog-Mass 28",
                              "Step 1-Analog-Mass 40",
                              "Total Pressure",
                              "linkedId 1200",
                              "linkedId 7",
                              "Step 2-Leak Test-N2"};
    // The mass in a note comes from the id without its step part: 65564 - 65536 gives "28 AMU".
    // The last row keeps its old name but is not marked as missing, because its id is still in the
    // map.
    const QStringList notes {"Constant",
                             "28 AMU",
                             "40 AMU (Not in current scan)",
                             "Auxiliary signal",
                             "Auxiliary signal (Not in current scan)",
                             "(Not in current scan)",
                             "28 AMU"};
    // The icon goes with the rows noted as not in the current scan: 2, 4 and 5.
    const QList<bool> icons {false, false, true, false, true, true, false};
    for (int row = 0; row < 7; ++row) {
        QCOMPARE(cellText(dialog, row, 0), vars.at(row).varName);
        QCOMPARE(cellText(dialog, row, 1), values.at(row));
        QCOMPARE(cellText(dialog, row, 2), notes.at(row));
        QCOMPARE(cellHasIcon(dialog, row, 2), icons.at(row));
        QCOMPARE(dialog.variableTable()->item(row, 2)->data(UdsConfigDialog::LinkedIdRole).toInt(),
                 vars.at(row).linkedId);
    }
    QCOMPARE(cellText(dialog, 7, 0), QStringLiteral("<none>"));

    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // Cells hold finished text, so a row must be written again to take up a new locale.
    dialog.setVarRow(0, vars.at(0));
    QCOMPARE(cellText(dialog, 0, 1), QStringLiteral("2,5"));
    // Row 9 is past the end of the eight rows; the call only has to return without harm.
    dialog.setVarRow(9, vars.at(0));
}

void TestUdsEditors::variableActionsAndKeys()
{
    // Declared before the dialog and therefore destroyed after it, so the scripted runner is in
    // place for the dialog's whole life.
    VarEditorScript script;
    UdsConfigDialog dialog(m_signals, {});
    dialog.show();
    QTableWidget *table = dialog.variableTable();

    script.steps = {VarEditorScript::fill("a", "Step 1-Analog", "Mass 28"),
                    VarEditorScript::fill("b", "Step 2-Pressure vs Time", "Ar"),
                    VarEditorScript::fill("k", "<Constant>", "", "2.5")};
    for (int i = 0; i < 3; ++i)
        dialog.addVar();
    QCOMPARE(script.opened, 3);
    // Each added variable fills the blank row and a new one follows, so three variables make four
    // rows.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(cellText(dialog, 0, 0) + cellText(dialog, 1, 0) + cellText(dialog, 2, 0),
             QStringLiteral("abk"));
    QCOMPARE(cellText(dialog, 3, 0), QStringLiteral("<none>"));
    QCOMPARE(cellText(dialog, 1, 1), QStringLiteral("Step 2-Pressure vs Time-Ar"));
    QCOMPARE(cellText(dialog, 2, 2), QStringLiteral("Constant"));

    // Without a current row: warnings, nothing changes.
    table->setCurrentCell(-1, -1);
    dialog.editVar();
    QCOMPARE(takeBox(&dialog),
             QStringList({"Edit Variable", "Please select a variable to edit.", "warning", "plain"}));
    dialog.duplicateVar();
    QCOMPARE(takeBox(&dialog), QStringList({"Duplicate Variable",
                                            "Please select a variable to duplicate.", "warning",
                                            "plain"}));

    table->setCurrentCell(0, 0);
    // No step is left in the script, so the copy has to be made without opening an editor. It goes
    // into blank row 3, and a new blank row brings the count to 5.
    dialog.duplicateVar();
    QCOMPARE(cellText(dialog, 3, 0), QStringLiteral("a_copy"));
    QCOMPARE(cellText(dialog, 3, 1), QStringLiteral("Step 1-Analog-Mass 28"));
    QCOMPARE(table->rowCount(), 5);

    // Return on a filled row edits it, the editor preset from the row.
    QString presetName, presetSource, presetSignal;
    // Captures by reference are fine here because the step runs inside the key press below, while
    // these strings are still alive. They are read before fill() overwrites the fields.
    script.steps = {[&](UdsVarDialog &d) {
        presetName = d.findChild<QLineEdit *>("varNameEdit")->text();
        presetSource = d.findChild<QComboBox *>("sourcesComboBox")->currentText();
        presetSignal = d.findChild<QComboBox *>("sigsComboBox")->currentText();
        return VarEditorScript::fill("b2", "<Constant>", "", "4")(d);
    }};
    table->setCurrentCell(1, 0);
    press(table, Qt::Key_Return);
    QCOMPARE(presetName + "|" + presetSource + "|" + presetSignal,
             QStringLiteral("b|Step 2-Pressure vs Time|Ar"));
    QCOMPARE(cellText(dialog, 1, 0), QStringLiteral("b2"));
    QCOMPARE(cellText(dialog, 1, 1), QStringLiteral("4"));
    // Turning a linked variable into a constant changes the shown value but keeps the old id in
    // the row's data.
    QCOMPARE(table->item(1, 0)->data(UdsConfigDialog::LinkedIdRole).toInt(), 65576);

    // Return on the blank row adds; Delete on it removes it.
    script.steps = {VarEditorScript::fill("c", "Total Pressure")};
    table->setCurrentCell(4, 0);
    press(table, Qt::Key_Enter);
    QCOMPARE(cellText(dialog, 4, 0), QStringLiteral("c"));
    QCOMPARE(table->rowCount(), 6);
    // Row 5 is the blank one that followed "c". Removing it leaves five filled rows, and no new
    // blank row is added in its place.
    table->setCurrentCell(5, 0);
    press(table, Qt::Key_Delete);
    QCOMPARE(table->rowCount(), 5);
    // The keys stay with the table: the editor is neither checked nor closed.
    QVERIFY(takeBox(&dialog).isEmpty());
    QVERIFY(dialog.isVisible());

    // A double click on a blank row adds into the first free row.
    table->setRowCount(7);
    // After the growth to seven rows, rows 5 and 6 are blank. Removing row 0 and inserting an
    // empty one there leaves blanks at 0, 5 and 6, so the double click on row 6 must fill row 0.
    table->setCurrentCell(0, 0);
    dialog.removeVar();
    table->insertRow(0);
    script.steps = {VarEditorScript::fill("d", "RTD Temperature")};
    dialog.onVarTableDoubleClicked(6, 1);
    QCOMPARE(cellText(dialog, 0, 0), QStringLiteral("d"));

    // Every row removed: the next variable goes to row 0, a blank row after it.
    table->setRowCount(0);
    script.steps = {VarEditorScript::fill("e", "Total Pressure")};
    dialog.addVar();
    // One row for the variable and one blank row after it, both created from an empty table.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(cellText(dialog, 0, 0), QStringLiteral("e"));
    QCOMPARE(cellText(dialog, 1, 0), QStringLiteral("<none>"));

    // A cancelled editor changes nothing.
    script.steps = {[](UdsVarDialog &) { return int(QDialog::Rejected); }};
    dialog.addVar();
    QCOMPARE(table->rowCount(), 2);
}

void TestUdsEditors::presetsReadBack()
{
    UdsConfigDialog dialog(m_signals, {});
    UdsExprVar a;
    a.varName = "a";
    a.linkedId = 65564;
    a.linkedName = "Step 2-Pressure vs Time-N2";
    UdsExprVar k;
    k.varName = "k";
    k.varType = UdsExprVar::Constant;
    k.linkedName = "<Constant>";
    k.constValue = 0.125;
    dialog.setName("Ratio");
    dialog.setUnit("mbar");
    dialog.setMathExpr("a*k");
    dialog.setExprVars({&a, &k});
    // Joined into one string, the three fields are checked by a single comparison.
    QCOMPARE(dialog.name() + dialog.unit() + dialog.mathExpr(), QStringLiteral("Ratiombara*k"));
    // The returned objects belong to the caller, which is why they are deleted at the end.
    const QList<UdsExprVar *> vars = dialog.exprVars();
    QCOMPARE(vars.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const UdsExprVar &want = i == 0 ? a : k;
        // Comparing the JSON forms covers every property that toJson() writes, and the index check
        // also fixes the order of the variables.
        QJsonObject got, expected;
        vars.at(i)->toJson(got);
        want.toJson(expected);
        QCOMPARE(got, expected);
    }
    qDeleteAll(vars);
}

void TestUdsEditors::screenshots()
{
    // UDS_SCREENSHOT_DIR keeps the pictures (run under Xvfb to look at them).
    QTemporaryDir scratch;
    // Without the variable the pictures go to the temporary directory, which is deleted when the
    // function ends; the test then only proves that both dialogs can be drawn and saved.
    QString dir = qEnvironmentVariable("UDS_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = scratch.path();
    UdsConfigDialog config(m_signals, {});
    UdsExprVar a;
    a.varName = "a";
    a.linkedId = 28;
    a.linkedName = "Step 1-Analog-Mass 28";
    // Copied from a and then pointed at mass 40 of the first step, which the run lacks, so the
    // picture includes a row with the missing-signal note and icon.
    UdsExprVar g = a;
    g.varName = "g";
    g.linkedId = 40;
    g.linkedName = "Step 1-Analog-Mass 40";
    UdsExprVar k;
    k.varName = "k";
    k.varType = UdsExprVar::Constant;
    k.constValue = 2.5;
    config.setName("Ratio");
    config.setUnit("mbar");
    config.setMathExpr("k * a / g");
    config.setExprVars({&a, &g, &k});
    config.show();
    // Waits until the window system has exposed the window, so that layout is settled before the
    // picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(&config));
    QVERIFY(config.grab().save(dir + "/uds-signal-editor.png"));

    UdsVarDialog var(&m_signals);
    var.setVarName("a");
    // Selects N2 of the second step, so the picture shows the second list as well.
    var.selectLinkedId(65564);
    var.show();
    QVERIFY(QTest::qWaitForWindowExposed(&var));
    QVERIFY(var.grab().save(dir + "/uds-variable-editor.png"));
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the test class is declared in this source file rather than in a header.
QTEST_MAIN(TestUdsEditors)
#include "tst_udseditors.moc"
