/*
 * Drives the gas editor dialog through its child widgets, found by object name, and checks what it
 * shows, what it holds in memory and what it writes to the library file. Before each test init()
 * writes the same three gases to the default library path and installs a MessageRecorder, which
 * answers the blocking boxes from a queue and keeps their texts. The tests then type into fields
 * and table cells, press buttons or call the editor's methods, and read the file back with a fresh
 * GasLibrary. Add Mass dialogs are answered by a scripted runner in the same way. Editors live on
 * the heap because they delete themselves on close; a test that doesn't close its editor deletes
 * it.
 */
#include "GasEditor.h"
#include "GasLibViewFixtures.h"
#include "MassIntensityInput.h"
#include "MassLibPlot.h"
#include "common/FileSizeLimit.h"
#include "common/OffscreenScreen.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <qwt_plot_multi_barchart.h>

namespace {

// Both init() and the editors use this path, so a test that damages or replaces the file leaves
// nothing behind: the next init() writes it again.
QString libPath()
{
    return GasLibrary::defaultFilePath();
}

// N2 (14, 28), Ar (20, 40) and He (4), with intensities below 1 where the
// save is to normalise them.
QList<MassData> threeGases()
{
    // The order matters, since the tests compare the names in file order. Only N2 peaks below 1:
    // normalised, its 0.05 and 0.5 become 0.1 and 1.0, while Ar and He stay as they are.
    return {makeGas("N2", {{14, 0.05}, {28, 0.5}}, 28.0134, "N2"),
            makeGas("Ar", {{20, 0.1}, {40, 1.0}}, 39.948, "Ar"),
            makeGas("He", {{4, 1.0}}, 4.0026, "He")};
}

// findChild() gives null when the name or the type doesn't match, and the callers use the result
// directly, so the names and types passed here must follow the editor's widgets.
template<typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// QLineEdit::setText() doesn't emit editingFinished(), so the signal is sent by hand, as if the
// user had left the field. The text also bypasses any validator or input mask check on typing,
// which lets a test hand over "abc" for a number.
void editField(QWidget *editor, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(editor, name);
    edit->setText(text);
    Q_EMIT edit->editingFinished();
}

// Serves for the enabled and visible state as well as for clicks.
QPushButton *button(QWidget *editor, const char *name)
{
    return child<QPushButton>(editor, name);
}

// The table holds one column per fragment: row 0 is the mass, row 1 the intensity and row 2 the
// percentage of the strongest fragment.
QTableWidget *fragments(QWidget *editor)
{
    return child<QTableWidget>(editor, "fragmentTable");
}

// Collects one table row from left to right, an entry per fragment. Each cell must have an item; a
// table without columns gives an empty list.
QStringList row(QWidget *editor, int r)
{
    QStringList texts;
    for (int c = 0; c < fragments(editor)->columnCount(); ++c)
        texts << fragments(editor)->item(r, c)->text();
    return texts;
}

// Answers the Add Mass dialogs with the given fragments, then cancels.
class AddMassScript
{
public:
    // The steps are used in order, one for each dialog. The runner captures this object, so the
    // script must stay in scope while the buttons that open the dialogs are clicked.
    explicit AddMassScript(QList<QPair<int, QString>> steps)
        : m_steps(std::move(steps))
    {
        Prompts::setDialogRunner([this](QDialog *dialog) {
            auto *input = qobject_cast<MassIntensityInput *>(dialog);
            // Any other dialog, or a click after the last step, is rejected. With two steps
            // queued, a third click on Add Mass therefore acts as Cancel.
            if (!input || m_steps.isEmpty())
                return int(QDialog::Rejected);
            const auto [mass, intensity] = m_steps.takeFirst();
            input->findChild<QSpinBox *>(QStringLiteral("massSpinBox"))->setValue(mass);
            // The intensity goes in as text, not as a number, so the dialog's own reading of forms
            // such as "1e-1" takes part in the test.
            input->findChild<QLineEdit *>(QStringLiteral("intensityLineEdit"))->setText(intensity);
            return int(QDialog::Accepted);
        });
    }
    // The runner holds a pointer to this object and must be taken out before the object goes.
    ~AddMassScript() { Prompts::setDialogRunner({}); }

private:
    // Steps not yet used; the runner removes the first one as it fills a dialog.
    QList<QPair<int, QString>> m_steps;
};

} // namespace

// Every test function, and each data row of one, starts from the file and the recorder that init()
// sets up. The order of the tests therefore doesn't matter.
class TestGasEditor : public QObject
{
    Q_OBJECT

public:
    // The dialogs are shown on a laptop's screen, 1366 x 768.
    static void initMain() { static const auto screen = useOffscreenScreen(QSize(1366, 768)); }

private Q_SLOTS:
    void init();
    void cleanup();

    void showsGasOfTheFile();
    void unknownNameSavedAtTheEnd();
    void renameAsksBeforeOverwriting();
    void saveTwiceReplacesTheSameEntry();
    void blankNameRefused();
    void intensityEdits_data();
    void intensityEdits();
    void typedEditWithoutActivation();
    void massOfThousandWithGroupSeparator();
    void removal();
    void normalizeMarksOnlyChanges();
    void attributes();
    void failedReadClosesEditor();
    void failedWriteKeepsSaveEnabled();
    void legacyLibrarySavedBeside();
    void closeAsksWhenUnsaved();
    void embeddedMode();
    void defaultBoxShowsPathAsPlainText();
    void shortScreenShrinksThePlotOnly();
    void screenshot();

private:
    // Made by init() and deleted by cleanup(). It may be null in between, when a test wants the
    // program's real message box.
    MessageRecorder *m_messages = nullptr;
};

// The library is written before the recorder is installed, as an editor reads the file in its
// constructor. A failed write ends the setup with m_messages still null.
void TestGasEditor::init()
{
    QVERIFY(writeLibrary(libPath(), threeGases()));
    m_messages = new MessageRecorder;
}

// Deleting the recorder also takes its answer function out of Prompts. Deleting a null pointer
// does nothing, so a test may have removed the recorder itself.
void TestGasEditor::cleanup()
{
    delete m_messages;
    m_messages = nullptr;
}

// Opening by name fills the fields, the three table rows and the plot from the file, and leaves
// Save disabled because nothing has changed yet.
void TestGasEditor::showsGasOfTheFile()
{
    auto *editor = new GasEditor(QStringLiteral("N2"));
    QCOMPARE(editor->initialName(), QStringLiteral("N2"));
    QVERIFY(editor->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Gas Editor - N2 (%1)").arg(libPath()));
    QCOMPARE(child<QLineEdit>(editor, "nameEdit")->text(), QStringLiteral("N2"));
    QCOMPARE(child<QLineEdit>(editor, "mwEdit")->text(), QLocale().toString(28.0134, 'g', 6));
    QCOMPARE(child<QDoubleSpinBox>(editor, "sensFactorSpinBox")->value(), 1.0);
    QCOMPARE(row(editor, 0), QStringList({"14", "28"}));
    QCOMPARE(row(editor, 1),
             QStringList({QLocale().toString(0.05, 'f', 4), QLocale().toString(0.5, 'f', 4)}));
    // Percentages relate to the strongest fragment, not to 1: 0.05 of 0.5 is 10 and 0.5 of 0.5 is
    // 100.
    QCOMPARE(row(editor, 2),
             QStringList({QLocale().toString(10.0, 'f', 5), QLocale().toString(100.0, 'f', 5)}));
    // Of the three rows only the intensity can be edited: the mass row lacks the editable flag and
    // the percentage row is disabled.
    QVERIFY(!(fragments(editor)->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(fragments(editor)->item(1, 0)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(fragments(editor)->item(2, 0)->flags() & Qt::ItemIsEnabled));
    // The editor isn't shown here, so isVisible() would be false for every button. isVisibleTo()
    // tells whether the button would appear once the editor does.
    QVERIFY(button(editor, "saveButton")->isVisibleTo(editor));
    QVERIFY(!button(editor, "okButton")->isVisibleTo(editor));
    QVERIFY(!button(editor, "saveButton")->isEnabled());

    auto *plot = editor->findChild<MassLibPlot *>();
    QCOMPARE(plot->title().text(), QStringLiteral("N2"));
    QCOMPARE(plot->barChart()->dataSize(), size_t(21)); // masses 10 to 30
    delete editor;
}

// A name the file doesn't hold opens an empty gas with that name instead of failing. It can't be
// saved until it has a fragment, and is then appended behind the gases already there.
void TestGasEditor::unknownNameSavedAtTheEnd()
{
    QPointer<GasEditor> editor = new GasEditor(QStringLiteral("Xenon"));
    QCOMPARE(editor->species()->name, QStringLiteral("Xenon"));
    QCOMPARE(fragments(editor)->columnCount(), 0);

    editor->save();
    QCOMPARE(m_messages->seen, QStringList("Error|Fragments must have at least 1 mass"));
    QCOMPARE(libraryNames(libPath()), QStringList({"N2", "Ar", "He"}));

    {
        AddMassScript script({{132, QStringLiteral("1")}, {129, QStringLiteral("1e-1")}});
        child<QToolButton>(editor, "addMassButton")->click();
        child<QToolButton>(editor, "addMassButton")->click();
        child<QToolButton>(editor, "addMassButton")->click(); // cancelled
    }
    // The masses were entered as 132, then 129: the table sorts them by mass. The third click
    // found no step left and added no column.
    QCOMPARE(row(editor, 0), QStringList({"129", "132"}));
    QVERIFY(button(editor, "saveButton")->isEnabled());
    editor->save();
    QVERIFY(!button(editor, "saveButton")->isEnabled());
    QCOMPARE(libraryNames(libPath()), QStringList({"N2", "Ar", "He", "Xenon"}));

    // Every gas of the file went out normalised.
    GasLibrary library(libPath());
    // Saving one gas rewrites the whole file, so N2, stored with a peak of 0.5, comes back with a
    // peak of 1 although this editor never opened it.
    QCOMPARE(library.load(), 4);
    for (const MassData *gas : library.species())
        QCOMPARE(*std::max_element(gas->intensities.cbegin(), gas->intensities.cend()), 1.0);
    delete editor;
}

// Giving a gas the name of another one in the file needs the user's consent. No leaves the file
// alone and the change unsaved; Yes drops both the old entry and the one overwritten, and appends
// the edited gas.
void TestGasEditor::renameAsksBeforeOverwriting()
{
    auto *editor = new GasEditor(QStringLiteral("N2"));
    editField(editor, "nameEdit", QStringLiteral("Ar"));
    QVERIFY(button(editor, "saveButton")->isEnabled());

    // false picks the second button of the box, which declines here; the name typed stays in the
    // editor for the next attempt.
    m_messages->answers = {false};
    editor->save();
    QCOMPARE(m_messages->seen,
             QStringList("Overwrite|A gas with the same name already exists. Do you want to "
                         "overwrite it?"));
    QCOMPARE(m_messages->icons.last(), QMessageBox::Warning);
    QCOMPARE(libraryNames(libPath()), QStringList({"N2", "Ar", "He"}));
    QVERIFY(button(editor, "saveButton")->isEnabled());

    m_messages->answers = {true};
    editor->save();
    QCOMPARE(m_messages->questions, 2);
    // N2 and the former Ar are both gone, which leaves He in front of the gas just saved.
    QCOMPARE(libraryNames(libPath()), QStringList({"He", "Ar"}));
    GasLibrary library(libPath());
    library.load();
    // The masses 14 and 28 show that the entry called Ar is the renamed N2; the overwritten one
    // had 20 and 40.
    QCOMPARE(library.findSpecies(QStringLiteral("Ar"))->masses, QList<int>({14, 28}));

    // The initial name stays, so the next save finds the gas under its new
    // name and asks again.
    editField(editor, "commentsEdit", QStringLiteral("renamed"));
    m_messages->answers = {true};
    editor->save();
    QCOMPARE(m_messages->questions, 3);
    QCOMPARE(libraryNames(libPath()), QStringList({"He", "Ar"}));
    delete editor;
}

// A save takes the old entry out and appends the edited one, so N2 moves from first to last. The
// second save finds it there and must leave one N2, without a question, as the name is still the
// initial one.
void TestGasEditor::saveTwiceReplacesTheSameEntry()
{
    auto *editor = new GasEditor(QStringLiteral("N2"));
    editField(editor, "commentsEdit", QStringLiteral("first"));
    editor->save();
    QCOMPARE(libraryNames(libPath()), QStringList({"Ar", "He", "N2"}));
    editField(editor, "commentsEdit", QStringLiteral("second"));
    editor->save();
    QCOMPARE(libraryNames(libPath()), QStringList({"Ar", "He", "N2"}));
    QCOMPARE(m_messages->questions, 0);
    QVERIFY(m_messages->seen.isEmpty());
    GasLibrary library(libPath());
    library.load();
    QCOMPARE(library.findSpecies(QStringLiteral("N2"))->comment, QStringLiteral("second"));
    delete editor;
}

// A name of spaces counts as empty. Save and OK both refuse it with a message, and the refused OK
// must not emit accepted().
void TestGasEditor::blankNameRefused()
{
    auto *editor = new GasEditor(QStringLiteral("N2"));
    editField(editor, "nameEdit", QStringLiteral("  "));
    editor->save();
    QCOMPARE(m_messages->seen, QStringList("Error|Chemical name must not be empty."));
    QCOMPARE(libraryNames(libPath()), QStringList({"N2", "Ar", "He"}));
    QVERIFY(button(editor, "saveButton")->isEnabled());

    editor->setSaveMode(false);
    QSignalSpy accepted(editor, &QDialog::accepted);
    editor->onOkClicked();
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(m_messages->seen.size(), 2);
    delete editor;
}

// Each row edits the 0.05 of N2, whose other fragment is 0.5. Typing 0.25 gives 50 percent; 1000
// becomes the strongest itself and gives 100; a refused text keeps the former 10 percent.
void TestGasEditor::intensityEdits_data()
{
    // The cell is read in the default locale, so the decimal point is taken from there rather than
    // written as a dot.
    const QString point = QLocale().decimalPoint();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("percentage");
    QTest::newRow("half") << QString("0" + point + "25") << true
                          << QLocale().toString(50.0, 'f', 5);
    QTest::newRow("upper bound") << QStringLiteral("1000") << true
                                 << QLocale().toString(100.0, 'f', 5);
    QTest::newRow("above the bound")
        << QStringLiteral("1001") << false << QLocale().toString(10.0, 'f', 5);
    QTest::newRow("negative") << QStringLiteral("-1") << false << QLocale().toString(10.0, 'f', 5);
    QTest::newRow("not a number") << QStringLiteral("abc") << false
                                  << QLocale().toString(10.0, 'f', 5);
}

void TestGasEditor::intensityEdits()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, percentage);

    auto *editor = new GasEditor(QStringLiteral("N2"));
    QTableWidgetItem *item = fragments(editor)->item(1, 0);
    const QString before = item->text();
    // The signal stands for the double click that starts an edit. The setText() that follows
    // changes the item as a closing cell editor would.
    Q_EMIT fragments(editor)->itemDoubleClicked(item);
    item->setText(typed);

    QCOMPARE(item->text(), accepted ? typed : before);
    QCOMPARE(button(editor, "saveButton")->isEnabled(), accepted);
    // The Percentage row follows an accepted edit.
    QCOMPARE(fragments(editor)->item(2, 0)->text(), percentage);
    // A refused text must leave the gas as well as the cell at the old value; checking the cell
    // alone would miss a wrong intensity kept in memory.
    const double expected = accepted ? QLocale().toDouble(typed) : 0.05;
    QCOMPARE(editor->species()->intensities.first(), expected);
    auto *plot = editor->findChild<MassLibPlot *>();
    // The bars start at mass 10, one for each mass, so index 4 is mass 14, the fragment edited.
    QCOMPARE(plot->barChart()->sample(4).value, 14.0);
    QCOMPARE(plot->barChart()->sample(4).set.first(), expected);
    delete editor;
}

// Activates one cell and then changes its neighbour. The refused -3 must bring back the
// neighbour's own 0.5 and not the 0.05 of the cell activated before.
void TestGasEditor::typedEditWithoutActivation()
{
    auto *editor = new GasEditor(QStringLiteral("N2"));
    Q_EMIT fragments(editor)->itemActivated(fragments(editor)->item(1, 0));
    // Typing into the next cell starts without activating it.
    QTableWidgetItem *item = fragments(editor)->item(1, 1);
    item->setText(QStringLiteral("-3"));
    QCOMPARE(item->text(), QLocale().toString(0.5, 'f', 4));
    QCOMPARE(editor->species()->intensities, QList<double>({0.05, 0.5}));
    delete editor;
}

// In this locale mass 1000 is shown as "1,000". Editing its intensity and removing it must still
// reach the right fragment, which would fail if the header text were read as a plain number.
void TestGasEditor::massOfThousandWithGroupSeparator()
{
    // A default constructed QLocale holds the default of that moment, so it has to be taken before
    // the next line changes it. The editor is created after the change to format its cells
    // accordingly.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *editor = new GasEditor(QStringLiteral("He"));
    {
        AddMassScript script({{1000, QStringLiteral("0.5")}});
        editor->addNewMass();
    }
    QCOMPARE(row(editor, 0), QStringList({"4", "1,000"}));
    fragments(editor)->item(1, 1)->setText(QStringLiteral("0.25"));
    QCOMPARE(editor->species()->intensities, QList<double>({1.0, 0.25}));
    fragments(editor)->setCurrentCell(1, 1);
    editor->removeMass();
    QCOMPARE(editor->species()->masses, QList<int>({4}));
    delete editor;
    QLocale::setDefault(previous);
}

void TestGasEditor::removal()
{
    auto *editor = new GasEditor(QStringLiteral("N2"));
    QTableWidget *table = fragments(editor);
    // Clears the current cell, so there is no column to remove: the user gets a message and
    // neither the table nor the Save button changes.
    table->setCurrentCell(-1, -1);
    editor->removeMass();
    QCOMPARE(m_messages->seen, QStringList("Error|Please select a mass to delete."));
    QCOMPARE(table->columnCount(), 2);
    QVERIFY(!button(editor, "saveButton")->isEnabled());

    // Removing the last column moves the current cell to the new last one.
    table->setCurrentCell(1, 1);
    editor->removeMass();
    QCOMPARE(row(editor, 0), QStringList("14"));
    QCOMPARE(editor->species()->masses, QList<int>({14}));
    QCOMPARE(table->currentColumn(), 0);
    QCOMPARE(table->currentRow(), 1);
    QVERIFY(button(editor, "saveButton")->isEnabled());
    auto *plot = editor->findChild<MassLibPlot *>();
    QCOMPARE(plot->barChart()->dataSize(), size_t(11)); // masses 10 to 20

    // The current cell moved to the remaining column, so a second removal needs no new selection
    // and empties the table.
    editor->removeMass();
    QCOMPARE(table->columnCount(), 0);
    editor->removeMass(); // nothing left: no message
    QCOMPARE(m_messages->seen.size(), 1);
    delete editor;
}

// Save is enabled by a changed value, not by the command itself. He already peaks at 1.0, so
// nothing changes; N2 is divided by 0.5 and turns from 0.05 and 0.5 into 0.1 and 1.0.
void TestGasEditor::normalizeMarksOnlyChanges()
{
    auto *he = new GasEditor(QStringLiteral("He"));
    he->normalizeIntensities();
    QVERIFY(!button(he, "saveButton")->isEnabled());
    delete he;

    auto *n2 = new GasEditor(QStringLiteral("N2"));
    n2->normalizeIntensities();
    QVERIFY(button(n2, "saveButton")->isEnabled());
    QCOMPARE(row(n2, 1),
             QStringList({QLocale().toString(0.1, 'f', 4), QLocale().toString(1.0, 'f', 4)}));
    delete n2;
}

void TestGasEditor::attributes()
{
    // Replaces the three gases of init() with one whose molecular weight is 0, which the editor
    // shows as an empty field. The text "abc" leaves that 0 in place.
    QVERIFY(writeLibrary(libPath(), {makeGas("Nameless MW", {{28, 1.0}})}));
    auto *editor = new GasEditor(QStringLiteral("Nameless MW"));
    QVERIFY(child<QLineEdit>(editor, "mwEdit")->text().isEmpty());
    editField(editor, "mwEdit", QStringLiteral("abc"));
    QCOMPARE(editor->species()->mw, 0.0);
    editField(editor, "formulaEdit", QStringLiteral("X2"));
    editField(editor, "casEdit", QStringLiteral("1-2-3"));
    auto *spin = child<QDoubleSpinBox>(editor, "sensFactorSpinBox");
    spin->setValue(2.5);
    // setValue() emits valueChanged() but not editingFinished(), so the end of the edit is
    // signalled by hand here too.
    Q_EMIT spin->editingFinished();
    QCOMPARE(editor->species()->formula, QStringLiteral("X2"));
    QCOMPARE(editor->species()->cas, QStringLiteral("1-2-3"));
    QCOMPARE(editor->species()->senFactor, 2.5);
    // The title keeps the name of the opening.
    editField(editor, "nameEdit", QStringLiteral("Renamed"));
    QVERIFY(editor->windowTitle().startsWith(QStringLiteral("Gas Editor - Nameless MW (")));
    delete editor;
}

// The constructor reports the unreadable file and leaves the editor without a gas. The editor then
// closes and deletes itself from the event loop, so the test waits for the QPointer to turn null
// and must not delete it.
void TestGasEditor::failedReadClosesEditor()
{
    QFile file(libPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();

    QPointer<GasEditor> editor = new GasEditor(QStringLiteral("N2"));
    QVERIFY(!editor->species());
    QCOMPARE(m_messages->seen, QStringList("Error|Failed to open file '" + libPath() + "'"));
    QCOMPARE(m_messages->icons.first(), QMessageBox::Critical);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 10000);
    QCOMPARE(m_messages->questions, 0);
}

// A save that fails part way must leave the old file byte for byte as it was and the change still
// unsaved.
void TestGasEditor::failedWriteKeepsSaveEnabled()
{
    QFile before(libPath());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    auto *editor = new GasEditor(QStringLiteral("N2"));
    editField(editor, "commentsEdit", QStringLiteral("changed"));
    {
        // The limit holds for this one save: it ends with the block, so the later save of the same
        // editor can succeed with the change it kept.
        FileSizeLimit limit(16);
        editor->save();
    }
    QCOMPARE(m_messages->seen, QStringList("Error|Failed to open '" + libPath() + "' for writing"));
    QVERIFY(button(editor, "saveButton")->isEnabled());
    QFile after(libPath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);

    editor->save(); // the next save goes through
    QVERIFY(!button(editor, "saveButton")->isEnabled());
    delete editor;
}

// The preferences name a legacy text library: Save writes the library file
// beside it, the preferences and the editor turn to that file, and an
// editor opened on the legacy file before reads and writes the new one.
void TestGasEditor::legacyLibrarySavedBeside()
{
    // The declaration order counts, as locals go in reverse: the host, which points at the
    // preferences, goes first, then the preferences, the settings they use and the folder.
    QTemporaryDir dir;
    const QString legacy = dir.filePath(QStringLiteral("legacy.data"));
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_DIR "/legacy.data"), legacy));
    const QByteArray legacyBytes = fileBytes(legacy);
    const QString json = dir.filePath(QStringLiteral("legacy.json"));
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    Preferences prefs(&settings);
    PreferencesHost host(&prefs);
    // Set before the editors are created, since they take their library path from the preferences
    // on opening.
    prefs.rgaData.gasLibFile = legacy;

    // Both editors open while the preferences still name the legacy file, so the argon editor has
    // yet to learn of the new file when nitrogen is saved.
    QPointer<GasEditor> nitrogen = new GasEditor(QStringLiteral("Nitrogen"));
    QPointer<GasEditor> argon = new GasEditor(QStringLiteral("Argon"));
    QCOMPARE(nitrogen->libraryFilePath(), legacy);
    editField(nitrogen, "commentsEdit", QStringLiteral("checked"));
    nitrogen->save();
    QCOMPARE(fileBytes(legacy), legacyBytes);
    QCOMPARE(m_messages->seen, QStringList {savedBesideText(legacy, json, true)});
    QVERIFY(!button(nitrogen, "saveButton")->isEnabled());
    QCOMPARE(nitrogen->libraryFilePath(), json);
    QCOMPARE(nitrogen->windowTitle(), QStringLiteral("Gas Editor - Nitrogen (%1)").arg(json));
    QCOMPARE(prefs.rgaData.gasLibFile, json);
    // The new file takes over all gases of the legacy one; the edited Nitrogen comes last, as
    // after any save.
    QCOMPARE(libraryNames(json), QStringList({"Hydrogen", "Argon", "Nitrogen"}));

    // Both editors now save into the new file, without a question.
    m_messages->seen.clear();
    editField(argon, "commentsEdit", QStringLiteral("noble"));
    argon->save();
    editField(nitrogen, "commentsEdit", QStringLiteral("checked twice"));
    nitrogen->save();
    QCOMPARE(m_messages->seen, QStringList());
    QCOMPARE(argon->libraryFilePath(), json);
    QCOMPARE(fileBytes(legacy), legacyBytes);
    GasLibrary saved(json);
    QCOMPARE(saved.load(), 3);
    // Each editor saved after the other had changed the file, and both comments are there: a save
    // must not put back the library as it was when its editor opened.
    QCOMPARE(saved.findSpecies(QStringLiteral("Nitrogen"))->comment, QStringLiteral("checked twice"));
    QCOMPARE(saved.findSpecies(QStringLiteral("Argon"))->comment, QStringLiteral("noble"));
    // Hydrogen was never edited; its factor shows that the fields of the other gases came across
    // from the legacy file.
    QCOMPARE(saved.findSpecies(QStringLiteral("Hydrogen"))->senFactor, 0.44);
    delete nitrogen;
    delete argon;
}

// The Close button, the Escape key and closing the window each have to ask. Three answers of No
// keep the editor open and visible; a Yes lets it close and delete itself.
void TestGasEditor::closeAsksWhenUnsaved()
{
    QPointer<GasEditor> editor = new GasEditor(QStringLiteral("N2"));
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    editField(editor, "commentsEdit", QStringLiteral("unsaved"));

    m_messages->answers = {false, false, false};
    button(editor, "closeButton")->click();
    QTest::keyClick(editor, Qt::Key_Escape);
    editor->close();
    QCoreApplication::processEvents();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(m_messages->seen,
             QStringList(3, "Close|Changes haven't been saved. Are you sure you want to close?"));

    m_messages->answers = {true};
    editor->close();
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 10000);

    // Saved, Close closes without a question.
    QPointer<GasEditor> saved = new GasEditor(QStringLiteral("Ar"));
    saved->show();
    button(saved, "closeButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(saved.isNull(), 10000);
    // Three refusals and one consent make four; the unchanged Ar editor added none.
    QCOMPARE(m_messages->questions, 4);
}

// An editor given a gas instead of a name, with save mode off, shows OK and Cancel in place of
// Save and doesn't write the library. The caller takes the result from the editor when it is
// accepted.
void TestGasEditor::embeddedMode()
{
    const MassData argon = threeGases().at(1);
    QPointer<GasEditor> editor = new GasEditor(argon);
    editor->setSaveMode(false);
    QVERIFY(button(editor, "okButton")->isVisibleTo(editor));
    QVERIFY(!button(editor, "saveButton")->isVisibleTo(editor));
    editor->show();
    editField(editor, "nameEdit", QStringLiteral("Argon 2"));

    // Cancel never asks.
    button(editor, "cancelButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 10000);
    QCOMPARE(m_messages->questions, 0);

    editor = new GasEditor(argon);
    editor->setSaveMode(false);
    editField(editor, "nameEdit", QStringLiteral("Argon 2"));
    QString initialName;
    QString editedName;
    // The values are copied inside the handler because the editor deletes itself after closing.
    // The initial name is still Ar while the gas carries the new name, so a caller can tell which
    // entry was edited.
    connect(editor, &QDialog::accepted, this, [&] {
        initialName = editor->initialName();
        editedName = editor->species()->name;
    });
    editor->show();
    button(editor, "okButton")->click();
    QCOMPARE(initialName, QStringLiteral("Ar"));
    QCOMPARE(editedName, QStringLiteral("Argon 2"));
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 10000);
    QCOMPARE(libraryNames(libPath()), QStringList({"N2", "Ar", "He"}));

    // Without fragments OK refuses.
    editor = new GasEditor(makeGas("Empty", {}));
    editor->setSaveMode(false);
    editor->onOkClicked();
    QCOMPARE(m_messages->seen, QStringList("Error|Fragments must have at least 1 mass"));
    QVERIFY(editor);
    delete editor;
}

void TestGasEditor::defaultBoxShowsPathAsPlainText()
{
    delete m_messages; // the program's own box
    // Set to null so that cleanup() doesn't delete the recorder a second time.
    m_messages = nullptr;
    QFile file(libPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<b>");
    file.close();

    QString text;
    Qt::TextFormat format = Qt::AutoText;
    // Queued before the editor is created, because the constructor blocks in the message box. The
    // timer fires in the box's own event loop, notes its text and format and closes it, which lets
    // the constructor return. If no box is up, the text stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            format = box->textFormat();
            box->accept();
        }
    });
    QPointer<GasEditor> editor = new GasEditor(QStringLiteral("N2"));
    QCOMPARE(text, QStringLiteral("Failed to open file '%1'").arg(libPath()));
    QCOMPARE(format, Qt::PlainText);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 10000);
}

// A laptop's screen, 768 pixels high, may be shorter than the editor with its
// plot at its usual least height: the plot gives way, the dialog fits with a
// title bar, and the fragment rows and fields keep their height.
void TestGasEditor::shortScreenShrinksThePlotOnly()
{
    auto *editor = new GasEditor(QStringLiteral("N2"));
    // Taken before the editor is shown, as the height the table must still have once the layout
    // has fitted the dialog to the screen.
    const int rowsHeight = fragments(editor)->height();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    const int available = editor->screen()->availableGeometry().height();
    QCOMPARE(available, 768);
    // The size hint covers the dialog's contents without the window frame, so the style's title
    // bar height is added before comparing with the screen.
    const int titleBar = editor->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, editor);
    QVERIFY2(editor->minimumSizeHint().height() + titleBar <= available,
             qPrintable(QStringLiteral("least height %1 + %2 on a screen of %3")
                            .arg(editor->minimumSizeHint().height())
                            .arg(titleBar)
                            .arg(available)));
    auto *plot = child<QFrame>(editor, "plotContainer");
    // With smaller fonts the whole dialog fits and the plot keeps its
    // usual least height.
    QVERIFY2(plot->minimumHeight() >= 150 && plot->minimumHeight() <= 400,
             qPrintable(QString::number(plot->minimumHeight())));
    QCOMPARE(fragments(editor)->height(), rowsHeight);
    QVERIFY(child<QLineEdit>(editor, "nameEdit")->height()
            >= child<QLineEdit>(editor, "nameEdit")->minimumSizeHint().height());
    delete editor;
}

// Does nothing unless the environment variable is set, so a normal run writes no pictures.
void TestGasEditor::screenshot()
{
    const QString shots = qEnvironmentVariable("GASLIB_SHOTS");
    if (shots.isEmpty())
        return; // GASLIB_SHOTS names the folder for screenshots
    // Removes the three gases init() wrote, so that the library read below is the one installed
    // here.
    QFile::remove(libPath());
    GasLibrary::installDefaultFile();
    // N2 of the shipped library, as the table opens it: by its name.
    GasLibrary library(libPath());
    QVERIFY(library.load() > 0);
    QString name;
    // The loop runs to the end, so if several gases have the formula N2 the last one in the file
    // is opened.
    for (const MassData *gas : library.species()) {
        if (gas->formula == QStringLiteral("N2"))
            name = gas->name;
    }
    QVERIFY(!name.isEmpty());
    auto *editor = new GasEditor(name);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QCOMPARE(fragments(editor)->columnCount(), editor->species()->masses.size());
    QVERIFY(editor->grab().save(shots + QStringLiteral("/gas-editor-n2.png")));
    delete editor;
}

// Calls initMain() before it creates the application object, so the screen is set up in time for
// the windows. The class with Q_OBJECT is defined in this source file, which is why the generated
// moc code is included after it.
QTEST_MAIN(TestGasEditor)
#include "tst_gaseditor.moc"
