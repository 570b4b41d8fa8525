// The gas library editor on a temporary library: first sort and
// selection, duplicate, add, edit, remove, Save (normalising, not writable),
// Save Copy As, the Reload and Close questions, the search and the four
// import filters with their boxes, and a legacy text library saved beside
// itself.
#include "GasLibViewFixtures.h"
#include "common/SpectrumFiles.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "gaslibrary/AttenuationInput.h"
#include "gaslibrary/GasEditor.h"
#include "gaslibrary/MassLibEditor.h"
#include "gaslibrary/SpectrumImport.h"

#include <QDir>
#include <QFile>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The gases are listed out of weight order so that the table's sort shows. Nitrogen and Carbon
// monoxide differ only in the second decimal of their weight, Unknown has no weight, and its
// strongest fragment is 0.5, not 1.0, which makes scaling on Save visible. Many tests below count
// from these five.
QList<MassData> gases()
{
    return {makeGas("Nitrogen", {{14, 0.1}, {28, 1.0}}, 28.0134, "N2"),
            makeGas("Unknown", {{50, 0.5}, {51, 0.25}}, 0.0, "Uk"),
            makeGas("Carbon monoxide", {{12, 0.05}, {28, 1.0}}, 28.0101, "Co"),
            makeGas("Argon", {{20, 0.1}, {40, 1.0}}, 39.948, "Ar"),
            makeGas("Hydrogen", {{1, 0.05}, {2, 1.0}}, 2.016, "H2")};
}

// Reads the name column from top to bottom, so the result follows the order shown, not the order
// in the library. Every row must have an item in that column, since the pointer is not checked.
QStringList names(const QTableWidget *table)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, MassLibEditor::NameColumn)->text();
    return texts;
}

QString selectedName(const QTableWidget *table)
{
    // selectedRows() gives one index for each row selected in full. With no row or several rows
    // the result is an empty string, so comparing it with a name also proves that just one row is
    // selected.
    const QModelIndexList rows = table->selectionModel()->selectedRows(MassLibEditor::NameColumn);
    return rows.size() == 1 ? rows.first().data().toString() : QString();
}

// The match is exact and minds case; a name that is not in the table gives -1.
int rowOf(const QTableWidget *table, const QString &name)
{
    return int(names(table).indexOf(name));
}

QString fixture(const char *name)
{
    // FIXTURE_DIR has to be a macro holding a string literal, because the slash is joined to it at
    // compile time.
    return QStringLiteral(FIXTURE_DIR "/") + QLatin1String(name);
}

// Types the text into a gas editor's field in place of its text.
void type(GasEditor *editor, const char *field, const QString &text)
{
    // The field is found by its object name. A renamed widget would give a null pointer here,
    // which nothing checks.
    auto *edit = editor->findChild<QLineEdit *>(QLatin1String(field));
    edit->selectAll();
    // The text goes in through key events, so the line edit emits the same signals as for a user,
    // which setText() would not do for textEdited.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // Neither Enter is pressed nor focus moved, so the signal that normally follows from them is
    // emitted by hand.
    Q_EMIT edit->editingFinished();
}

// Chooses the files and the filter of the open-files dialog.
class FileChoice
{
public:
    FileChoice(const QStringList &paths, const QString &filter)
    {
        // The paths and the filter are copied into the handler, but "seen" is reached through
        // this. The object must therefore stay alive, at the same address, for as long as the
        // handler is installed.
        Prompts::setOpenFilesDialog([=, this](QWidget *, const QString &caption, const QString &dir,
                                              const QString &filters, QString *selected) {
            seen = QStringList {caption, dir, filters};
            *selected = filter;
            return paths;
        });
    }
    // Clears whatever handler is installed, even one set by a later FileChoice, so two of them
    // should not overlap in use.
    ~FileChoice() { Prompts::setOpenFilesDialog({}); }

    // Caption, start folder and filters of the latest call, in that order; empty until the dialog
    // has been asked for.
    QStringList seen;
};

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every row of a function
// with a _data() partner, so each row starts with a new folder, library file, recorder and editor.
// Tests that need another file or preferences build their own editor on the stack beside m_editor
// and share only the message recorder and the folder.
class TestMassLibEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firstSortAndSelection();
    void duplicate();
    void addAsksBeforeReplacing();
    void editRenamesOntoAnotherGas();
    void remove();
    void saveNormalises();
    void saveNotWritable();
    void saveCopyAs_data();
    void saveCopyAs();
    void reload_data();
    void reload();
    void closeQuestion();
    void search_data();
    void search();
    void importJcampDx();
    void importLibraries_data();
    void importLibraries();
    void importDataFile();
    void libraryFileFromPreferences_data();
    void libraryFileFromPreferences();
    void legacyFileWithoutGases();
    void legacyLibrarySavedBeside_data();
    void legacyLibrarySavedBeside();
    void pathsShownAsWritten();
    void screenshot();

private:
    // The editor of the gas opened last, or null when none is open. Tests fetch it again after
    // each addNewGas() or editGas().
    GasEditor *openedEditor() const;

    // Members are destroyed from the last to the first, so the editor goes before the recorder and
    // the folder that it uses.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<MassLibEditor> m_editor;
    QString m_path;
};

void TestMassLibEditor::initTestCase()
{
    // Numbers are formatted with a point whatever the machine's locale, which texts such as
    // "1.000" and the typed "1e-8" count on.
    QLocale::setDefault(QLocale::c());
}

void TestMassLibEditor::init()
{
    // Assigning the new folder destroys the one from the test before, and its files with it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath("lib.json");
    QVERIFY(writeLibrary(m_path, gases()));
    // The recorder is set up before the editor, because opening a library can already raise a
    // message, as legacyFileWithoutGases() shows.
    m_messages = std::make_unique<MessageRecorder>();
    m_editor = std::make_unique<MassLibEditor>(m_path);
    // The unique_ptr owns the editor. If closing also deleted it, it would be deleted twice.
    m_editor->setAttribute(Qt::WA_DeleteOnClose, false);
}

void TestMassLibEditor::cleanup()
{
    // The pointer is null after closeQuestion(), which gives up the editor.
    if (m_editor)
        m_editor->findChild<QPushButton *>(QStringLiteral("saveButton"))->setEnabled(false);
    // The editor is destroyed while the recorder still exists, so a message raised on the way out
    // has somewhere to go.
    m_editor.reset();
    m_messages.reset();
    // These handlers are global and several tests install lambdas that refer to their own local
    // variables. Left in place, they would reach into a finished function in the next test.
    Prompts::setDialogRunner({});
    Prompts::setSaveFileDialog({});
    GasLibViews::setLocationRecorder({});
}

GasEditor *TestMassLibEditor::openedEditor() const
{
    const auto &editors = m_editor->openEditors();
    return editors.isEmpty() ? nullptr : editors.last().data();
}

void TestMassLibEditor::firstSortAndSelection()
{
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Gas Library Editor (%1)").arg(m_path));
    // Ascending molecular weight: 2.016, 28.0101, 28.0134, 39.948, and then Unknown, whose weight
    // of 0 sorts last instead of first.
    QCOMPARE(names(m_editor->table()),
             (QStringList {"Hydrogen", "Carbon monoxide", "Nitrogen", "Argon", "Unknown"}));
    QCOMPARE(selectedName(m_editor->table()), QStringLiteral("Hydrogen"));
    QVERIFY(!m_editor->hasUnsavedChanges());
    QVERIFY(m_editor->table()->isColumnHidden(MassLibEditor::IndexColumn));
    // Row 4 is Unknown; a weight of 0 is shown as an empty cell, not as a number.
    QCOMPARE(m_editor->table()->item(4, MassLibEditor::MwColumn)->text(), QString());
    QCOMPARE(m_editor->table()->item(0, MassLibEditor::SensFactorColumn)->text(),
             QStringLiteral("1.000"));
    // With no allowed area the window cannot be docked into a main window.
    QCOMPARE(m_editor->allowedAreas(), Qt::NoDockWidgetArea);
}

void TestMassLibEditor::duplicate()
{
    QTableWidget *table = m_editor->table();
    // The editor opens with its first row selected, so the selection has to be dropped to reach
    // the case without one.
    table->setCurrentCell(-1, -1);
    m_editor->duplicateGas();
    QCOMPARE(m_messages->seen, QStringList {"Error|Please select a row first."});
    QVERIFY(!m_editor->hasUnsavedChanges());

    table->selectRow(rowOf(table, "Nitrogen"));
    // Goes through the button, where the call above used the method, so the button's connection is
    // tested too.
    m_editor->findChild<QToolButton *>(QStringLiteral("duplicateGasButton"))->click();
    QCOMPARE(selectedName(table), QStringLiteral("Nitrogen copy"));
    // In the library the copy stands right behind its original, whatever row the sorted table
    // gives it.
    QCOMPARE(m_editor->library()->indexOf("Nitrogen copy"), m_editor->library()->indexOf("Nitrogen") + 1);
    QVERIFY(m_editor->hasUnsavedChanges());
}

// Add opens a gas editor on "Untitled"; nothing changes before it is
// accepted, and a second "Untitled" asks before it replaces the first.
void TestMassLibEditor::addAsksBeforeReplacing()
{
    m_editor->addNewGas();
    GasEditor *first = openedEditor();
    QVERIFY(first);
    QVERIFY(!first->isSaveMode());
    // A new gas starts with one fragment, at mass 1.
    QCOMPARE(first->species()->masses, QList<int> {1});
    // The open editor works on its own gas; the library still has its five until OK.
    QCOMPARE(m_editor->library()->count(), 5);
    first->onOkClicked();
    QCOMPARE(m_editor->library()->count(), 6);
    QCOMPARE(selectedName(m_editor->table()), QStringLiteral("Untitled"));
    QVERIFY(m_messages->seen.isEmpty());

    m_editor->addNewGas();
    type(openedEditor(), "formulaEdit", "Un");
    // Queues one refusal. Once the queued answers are used up, the recorder accepts, which is why
    // the same step further down goes through without setting an answer.
    m_messages->answers = {false};
    openedEditor()->onOkClicked();
    QCOMPARE(m_messages->seen,
             QStringList {"Overwrite|A gas with the same name already exists. Do you want to overwrite it?"});
    // The first "Untitled" is still there with its empty formula; the refused one had "Un".
    QCOMPARE(m_editor->library()->findSpecies("Untitled")->formula, QString());

    m_editor->addNewGas();
    type(openedEditor(), "formulaEdit", "Un");
    openedEditor()->onOkClicked(); // OK this time
    // The accepted gas takes the place of the old one, so the count stays at 6 and only the
    // formula changes.
    QCOMPARE(m_editor->library()->count(), 6);
    QCOMPARE(m_editor->library()->findSpecies("Untitled")->formula, QStringLiteral("Un"));
}

void TestMassLibEditor::editRenamesOntoAnotherGas()
{
    QTableWidget *table = m_editor->table();
    // Without a selected row, editing must only give a message and open nothing.
    table->setCurrentCell(-1, -1);
    m_editor->editGas();
    QCOMPARE(m_messages->seen, QStringList {"Error|Please select a gas to edit."});
    m_messages->seen.clear();

    table->selectRow(rowOf(table, "Carbon monoxide"));
    m_editor->editGas();
    GasEditor *gasEditor = openedEditor();
    // The new name belongs to another gas, so accepting the edit would drop two old entries and
    // leave one.
    type(gasEditor, "nameEdit", "Nitrogen");
    type(gasEditor, "formulaEdit", "CO");
    gasEditor->onOkClicked();
    QCOMPARE(m_messages->seen.size(), 1);
    QVERIFY(m_messages->seen.first().startsWith("Overwrite|"));
    // Five gases become four: the edited one now holds the name Nitrogen, and neither the old
    // Nitrogen nor the entry Carbon monoxide remains.
    QCOMPARE(m_editor->library()->count(), 4);
    QCOMPARE(m_editor->library()->findSpecies("Nitrogen")->formula, QStringLiteral("CO"));
    QCOMPARE(m_editor->library()->indexOf("Carbon monoxide"), -1);
    QCOMPARE(selectedName(table), QStringLiteral("Nitrogen"));
    QVERIFY(m_editor->hasUnsavedChanges());
}

void TestMassLibEditor::remove()
{
    QTableWidget *table = m_editor->table();
    // Row 1 in the sorted order, right below Hydrogen.
    table->selectRow(1); // Carbon monoxide
    m_messages->answers = {false};
    m_editor->removeGas();
    QCOMPARE(m_messages->seen, QStringList {"Delete|Are you sure you want to remove the selected item?"});
    QCOMPARE(m_messages->icons.first(), QMessageBox::Question);
    QCOMPARE(m_editor->library()->count(), 5);

    // No answer is queued any more, so the question is accepted.
    m_editor->removeGas();
    QCOMPARE(names(table), (QStringList {"Hydrogen", "Nitrogen", "Argon", "Unknown"}));
    // The selection stays at the same row number, so it lands on the gas that moved up: Nitrogen
    // in row 1 here, and Argon in row 1 after the next removal.
    QCOMPARE(selectedName(table), QStringLiteral("Nitrogen"));
    QVERIFY(m_editor->hasUnsavedChanges());
    // The key only acts on the table when it has the focus or receives the event, so both are
    // arranged before checking that Delete removes like the method.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(names(table), (QStringList {"Hydrogen", "Argon", "Unknown"}));
    QCOMPARE(selectedName(table), QStringLiteral("Argon"));
}

// Save writes every gas scaled to its strongest fragment.
void TestMassLibEditor::saveNormalises()
{
    // Duplicating is only a quick way to make an unsaved change for the Save button to act on.
    m_editor->table()->selectRow(0);
    m_editor->duplicateGas();
    m_editor->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    QVERIFY(!m_editor->hasUnsavedChanges());
    QVERIFY(m_messages->seen.isEmpty());
    // A second library object reads the file again, so the checks see what is on disk and not what
    // the editor holds in memory.
    GasLibrary saved(m_path);
    QCOMPARE(saved.load(), 6);
    // Unknown had 0.5 and 0.25; divided by the strongest, 0.5, that gives 1.0 and 0.5.
    QCOMPARE(saved.findSpecies("Unknown")->intensities, (QList<double> {1.0, 0.5}));
    QVERIFY(saved.findSpecies("Hydrogen copy"));
}

// A file that is missing counts as not writable; nothing is written.
void TestMassLibEditor::saveNotWritable()
{
    m_editor->duplicateGas();
    const QString missing = m_path;
    // The file is removed after the editor has loaded it, so the gases are still in memory when
    // Save finds no file.
    QVERIFY(QFile::remove(missing));
    m_editor->save();
    QCOMPARE(m_messages->seen,
             QStringList {QStringLiteral("Error|Data file '%1' is not writable.\nYou may not have the "
                                         "permission to write to it. Please use the 'Save Copy "
                                         "As' to save to a different file.")
                              .arg(missing)});
    // The change must still count as unsaved, or the gases could be lost by closing without a
    // question.
    QVERIFY(m_editor->hasUnsavedChanges());
    QVERIFY(!QFileInfo::exists(missing));
}

// ownFile tells whether the target leads to the file being edited, directly or through a link.
// Only then does writing the copy also save the editor's changes.
void TestMassLibEditor::saveCopyAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ownFile");
    QTest::newRow("another file") << "copy.json" << false;
    QTest::newRow("its own file") << "lib.json" << true;
    QTest::newRow("its own file through a link") << "link.json" << true;
}

void TestMassLibEditor::saveCopyAs()
{
    QFETCH(QString, name);
    QFETCH(bool, ownFile);
    const QString target = m_dir->filePath(name);
    // The link must exist before the save, so that the target is another name for the library
    // file.
    if (name == QStringLiteral("link.json"))
        QVERIFY(QFile::link(m_path, target));
    QStringList asked;
    // Stands in for the file dialog and notes what it was given; the start path has to be the
    // library's own file.
    Prompts::setSaveFileDialog([&](QWidget *, const QString &caption, const QString &path,
                                   const QString &filters, QString *) {
        asked = QStringList {caption, path, filters};
        return target;
    });
    // Replacing a file is asked about first.
    QStringList questions;
    // Takes the replace question away from the message recorder, so it is collected apart and does
    // not appear among the messages compared at the end.
    Prompts::setQuestionBox([&](QWidget *, const QString &title, const QString &text,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        questions << title + QStringLiteral(": ") + text;
        return QMessageBox::Yes;
    });
    // A failed QCOMPARE returns from the function at once. The guard clears the handler on that
    // path too, before the strings it refers to are gone.
    const auto restore = qScopeGuard([] { Prompts::setQuestionBox({}); });
    m_editor->duplicateGas();
    m_editor->saveAs();
    QCOMPARE(asked, (QStringList {"Save Copy As", m_path, "Gas Library (*.json)"}));
    // The question gives the bare file name, not the path. It comes for the link as well, since
    // the link already leads to a file.
    QCOMPARE(questions,
             ownFile ? QStringList {QStringLiteral("Save Copy As: %1 already exists.\nDo you "
                                                   "want to replace it?")
                                        .arg(name)}
                     : QStringList());
    // The five gases and the duplicate made above.
    QCOMPARE(libraryNames(target).size(), 6);
    // A copy in another file leaves the library file behind the edits, so they stay unsaved;
    // writing to its own file settles them.
    QCOMPARE(m_editor->hasUnsavedChanges(), !ownFile);
    // Save Copy As never moves the editor to the new file.
    QCOMPARE(m_editor->library()->filePath(), m_path);
    QCOMPARE(m_messages->seen,
             QStringList {"Information|Notes: To use the new Gas Library data file, you have to "
                          "specify it in the Preferences > Data > Gas Library."});
}

// A reload that reads no gases fails: the table and the edits stay.
void TestMassLibEditor::reload_data()
{
    // The text "missing" makes the test delete the library file; other text, when given, replaces
    // its contents.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loads");
    QTest::newRow("the file") << "" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("empty object") << "{}" << false;
    QTest::newRow("version 0") << R"({"version": 0, "gases": []})" << false;
}

void TestMassLibEditor::reload()
{
    QFETCH(QString, file);
    QFETCH(bool, loads);
    // The duplicate brings the count to 6, which later tells kept edits (6) from freshly loaded
    // gases (5).
    m_editor->table()->selectRow(0);
    m_editor->duplicateGas();
    m_messages->answers = {false};
    m_editor->reload();
    QCOMPARE(m_messages->seen,
             QStringList {"Reload|Do you want to discard changes and reload table from the library file?"});
    // After the refusal the duplicate is still there, so nothing was read.
    QCOMPARE(m_editor->library()->count(), 6);
    m_messages->seen.clear();

    if (file == "missing") {
        QVERIFY(QFile::remove(m_path));
    } else if (!file.isEmpty()) {
        QFile out(m_path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file.toUtf8());
    }
    m_editor->reload(); // OK to discard
    // The question alone when the reload works, the question and then an error when it fails.
    QCOMPARE(m_messages->seen.size(), loads ? 1 : 2);
    if (!loads) {
        // Why: the file could not be opened, or it opened and gave no gas.
        const QString why = file == "missing" ? QStringLiteral("Failed to open file '%1'")
                                              : QStringLiteral("No gas could be read from file '%1'");
        QCOMPARE(m_messages->seen.last(), QStringLiteral("Error|") + why.arg(m_path));
    }
    QCOMPARE(m_editor->library()->count(), loads ? 5 : 6);
    QCOMPARE(m_editor->table()->rowCount(), loads ? 5 : 6);
    // A failed reload must not mark the edits as saved, even though the user agreed to discard
    // them.
    QCOMPARE(m_editor->hasUnsavedChanges(), !loads);
}

void TestMassLibEditor::closeQuestion()
{
    // This test lets the window delete itself on closing, as the attribute below asks, so the
    // unique_ptr has to give it up first.
    MassLibEditor *editor = m_editor.release();
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    // Becomes null when the editor is deleted, which makes the deletion visible to the test.
    QPointer<MassLibEditor> guard(editor);
    editor->show();
    editor->duplicateGas();
    m_messages->answers = {false};
    editor->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QCOMPARE(m_messages->seen,
             QStringList {"Close|Changes haven't been saved. Are you sure you want to close?"});
    QVERIFY(editor->isVisible());
    editor->close(); // the answer is Close now
    // Deletion on close is deferred to the event loop, so it has to be waited for and cannot be
    // checked right after close().
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
    // The duplicate was never written: the file still has its five gases.
    QCOMPARE(libraryNames(m_path).size(), 5);
}

void TestMassLibEditor::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    // The search starts with Argon selected. A name matches on any part of it whatever the case,
    // but a formula only with its exact case: "Co" finds Carbon monoxide by its formula, as no
    // name contains those two letters in a row, while "CO" finds nothing and leaves Argon.
    QTest::newRow("name ignoring case") << "MONO" << "Carbon monoxide";
    QTest::newRow("formula with its case") << "Co" << "Carbon monoxide";
    QTest::newRow("formula of another case") << "CO" << "Argon";
    // Both Hydrogen and Nitrogen contain "gen"; Hydrogen stands higher in the table.
    QTest::newRow("first in table order") << "gen" << "Hydrogen";
    QTest::newRow("no match keeps the row") << "zz" << "Argon";
    QTest::newRow("empty: the first row") << "" << "Hydrogen";
}

void TestMassLibEditor::search()
{
    QFETCH(QString, text);
    QFETCH(QString, found);
    QTableWidget *table = m_editor->table();
    // Argon is the answer to no successful search here, so finding it selected afterwards means
    // the selection was left alone.
    table->selectRow(rowOf(table, "Argon"));
    m_editor->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(text);
    m_editor->findChild<QToolButton *>(QStringLiteral("searchButton"))->click();
    QCOMPARE(selectedName(table), found);
}

void TestMassLibEditor::importJcampDx()
{
    QString remembered;
    // Catches the path that the import hands over to be remembered, without touching any settings.
    GasLibViews::setLocationRecorder([&remembered](const QString &path) { remembered = path; });
    int attenuations = 0;
    // Accepts each dialog at once instead of running it, which would block the test, and counts
    // those that ask for attenuation.
    Prompts::setDialogRunner([&attenuations](QDialog *dialog) {
        attenuations += qobject_cast<AttenuationInput *>(dialog) ? 1 : 0;
        return int(QDialog::Accepted);
    });
    {
        // The block ends this choice, and clears its handler, before the second one is installed
        // below.
        FileChoice choice({fixture("argon.jdx"), fixture("nonpoints.jdx")}, "JCAMP-DX (*.jdx)");
        m_editor->importDataFromFiles();
        QCOMPARE(choice.seen.at(0), QStringLiteral("Import Mass Spectrum Data"));
        QCOMPARE(choice.seen.at(2),
                 QStringLiteral("RGA Data Files (*.rgadata);;JCAMP-DX (*.jdx);;Gas Library "
                                "(*.json);;Legacy Gas Library (*.dat)"));
    }
    // Only argon.jdx gets as far as the attenuation dialog; nonpoints.jdx gives no gas and so asks
    // nothing.
    QCOMPARE(attenuations, 1);
    QCOMPARE(remembered, fixture("argon.jdx"));
    // One bad file does not stop the others: two were chosen and one is counted.
    QCOMPARE(m_messages->seen,
             QStringList {"Import|Successfully imported 1 file(s). Check logs for unsuccessful imports."});
    QCOMPARE(selectedName(m_editor->table()), QStringLiteral("ARGON"));
    QVERIFY(m_editor->hasUnsavedChanges());

    m_messages->seen.clear();
    // The same bad file on its own: with no success at all the result is a warning instead of a
    // count.
    FileChoice bad({fixture("nonpoints.jdx")}, "JCAMP-DX (*.jdx)");
    m_editor->importDataFromFiles();
    QCOMPARE(m_messages->seen,
             QStringList {"Import Error|No data was imported. Check logs for more information."});
    QCOMPARE(m_messages->icons.last(), QMessageBox::Warning);
}

// Only the first of the chosen library files is read.
void TestMassLibEditor::importLibraries_data()
{
    // Where a message has %1, the test puts in the path of the first file. The count is the
    // library's size afterwards: 5 when nothing came in, 7 with the two gases of more.json.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("count");
    QTest::newRow("library") << "Gas Library (*.json)" << "more.json"
                             << "Import|Successfully imported 2 items" << 7;
    QTest::newRow("not JSON") << "Gas Library (*.json)" << "bad.json"
                              << "Import Error|Unknown Error 204 (%1)" << 5;
    QTest::newRow("nothing new") << "Gas Library (*.json)" << "empty.json"
                                 << "Import Error|No data was imported. Check logs for more information" << 5;
    QTest::newRow("missing legacy file") << "Legacy Gas Library (*.dat)" << "none.dat"
                                         << "Import Error|File does not exist. (%1)" << 5;
}

void TestMassLibEditor::importLibraries()
{
    QFETCH(QString, filter);
    QFETCH(QString, first);
    QFETCH(QString, message);
    QFETCH(int, count);
    // Writes every file that a row may name, apart from none.dat, which has to be missing.
    QVERIFY(writeLibrary(m_dir->filePath("more.json"),
                         {makeGas("Neon", {{20, 1.0}}, 20.18), makeGas("Xenon", {{132, 1.0}}, 131.3)}));
    QVERIFY(writeLibrary(m_dir->filePath("other.json"), {makeGas("Krypton", {{84, 1.0}}, 83.8)}));
    QVERIFY(writeLibrary(m_dir->filePath("empty.json"), {}));
    QFile bad(m_dir->filePath("bad.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("{ not json");
    // Closing flushes the text to disk, so that the import finds it there.
    bad.close();
    const QString path = m_dir->filePath(first);
    // other.json is always chosen second; its Krypton must not turn up in the library.
    FileChoice choice({path, m_dir->filePath("other.json")}, filter);
    m_editor->importDataFromFiles();
    QCOMPARE(m_messages->seen, QStringList {message.arg(path)});
    QCOMPARE(m_editor->library()->count(), count);
    QCOMPARE(m_editor->table()->rowCount(), count);
    // A failed or empty import must leave the library unchanged and without anything to save.
    QCOMPARE(m_editor->hasUnsavedChanges(), count > 5);
    QCOMPARE(m_editor->library()->indexOf("Krypton"), -1);
}

// A gas from one scan of a data file; a name the library holds asks first.
void TestMassLibEditor::importDataFile()
{
    const QString data = m_dir->filePath("run.rgadata");
    // The scan runs from mass 1 to 10 with 10 points for each mass, so point 20 lies at 1 + 20/10
    // = 3 and point 90 at 1 + 90/10 = 10. All other points are a floor of 1e-12.
    QVERIFY(writeRunFile(data, {spectrumStep(1, 1, 10, 10)}, 2, [](int, int point) {
        return point == 20 ? 2e-7f : point == 90 ? 1e-7f : 1e-12f;
    }));
    QString name = QStringLiteral("Argon");
    // Plays the user in the import dialog: shows it, waits for the data, fills in threshold and
    // name, presses Import and passes on the dialog's own result.
    Prompts::setDialogRunner([&name](QDialog *dialog) {
        auto *import = qobject_cast<SpectrumImport *>(dialog);
        if (!import)
            return int(QDialog::Rejected);
        import->show();
        // The file is loaded while events are processed, so the fields are only used once loading
        // has finished. If it takes over ten seconds the dialog is rejected and the checks below
        // fail.
        if (!QTest::qWaitFor([import] { return import->isLoaded(); }, 10000))
            return int(QDialog::Rejected);
        import->findChild<QLineEdit *>(QStringLiteral("thresholdLineEdit"))->setText("1e-8");
        import->findChild<QLineEdit *>(QStringLiteral("chemNameLineEdit"))->setText(name);
        import->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
        return import->result();
    });
    FileChoice choice({data}, "RGA Data Files (*.rgadata)");
    m_messages->answers = {false};
    m_editor->importDataFromFiles();
    QCOMPARE(m_messages->seen, QStringList {"Overwrite|Argon already exists. Do you want to overwrite it?"});
    // Refusing leaves the library's Argon with its own masses, 20 and 40.
    QCOMPARE(m_editor->library()->findSpecies("Argon")->masses, (QList<int> {20, 40}));
    QVERIFY(!m_editor->hasUnsavedChanges());

    m_editor->importDataFromFiles(); // OK this time
    const MassData *argon = m_editor->library()->findSpecies("Argon");
    // The threshold of 1e-8 lies between the two peaks and the floor, so just the peaks at 3 and
    // 10 become fragments.
    QCOMPARE(argon->masses, (QList<int> {3, 10}));
    QCOMPARE(argon->principalMass, 3);
    // The strongest peak, 2e-7 at mass 3, counts as 100, so 1e-7 at mass 10 gives 50.
    QCOMPARE(argon->normalized.value(10), 50.0);
    // Argon was replaced, not added, so the library keeps its five gases.
    QCOMPARE(m_editor->library()->count(), 5);
    QCOMPARE(selectedName(m_editor->table()), QStringLiteral("Argon"));
    QVERIFY(m_editor->hasUnsavedChanges());
}

namespace {

// What Preferences names after OK, beside the file the editor shows.
enum class Chosen { OtherFile, OtherFileWithoutGases, SameFile };

} // namespace

void TestMassLibEditor::libraryFileFromPreferences_data()
{
    QTest::addColumn<Chosen>("chosen");
    QTest::addColumn<bool>("edited");   // an unsaved change in the editor
    QTest::addColumn<bool>("discard");  // the answer to the question, when asked
    QTest::addColumn<bool>("switches"); // the editor shows the other file after
    QTest::addColumn<QStringList>("told");

    // %1 is the file named in the preferences and %2 the one the editor shows; the test fills in
    // both.
    const QString question
        = QStringLiteral("Gas Library File|The preferences now name the gas library file '%1'. Do "
                         "you want to discard changes and load it?\nCancel keeps editing '%2'.");
    // In rows where "told" has no question, the discard value is never used.
    QTest::newRow("no changes: the other file is loaded")
        << Chosen::OtherFile << false << false << true << QStringList();
    QTest::newRow("changes, Cancel: the editor stays on its file")
        << Chosen::OtherFile << true << false << false << QStringList {question};
    QTest::newRow("changes, OK: the other file is loaded")
        << Chosen::OtherFile << true << true << true << QStringList {question};
    QTest::newRow("a file without gases: the editor stays on its file")
        << Chosen::OtherFileWithoutGases << false << false << false
        << QStringList {QStringLiteral("Error|No gas could be read from file '%1'")};
    QTest::newRow("the same file: nothing changes")
        << Chosen::SameFile << true << false << false << QStringList();
}

// Another library file chosen in Preferences: the editor never writes its
// gases into that file. It loads the file, asking first when that drops
// unsaved changes, or keeps editing and saving the file its title names.
void TestMassLibEditor::libraryFileFromPreferences()
{
    QFETCH(Chosen, chosen);
    QFETCH(bool, edited);
    QFETCH(bool, discard);
    QFETCH(bool, switches);
    QFETCH(QStringList, told);

    const QString other = chosen == Chosen::SameFile ? m_path : m_dir->filePath("other.json");
    // This library has a single gas, so a table with one row proves that the editor has switched
    // to it.
    if (chosen == Chosen::OtherFile)
        QVERIFY(writeLibrary(other, {makeGas("Xenon", {{129, 1.0}, {131, 0.8}}, 131.29, "Xe")}));
    if (chosen == Chosen::OtherFileWithoutGases) {
        QFile out(other);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"species":[],"version":1})");
    }
    // Keeps the bytes of the other file from before the editor exists, to show later that it was
    // not written. The lambda is called on the spot; a file that does not exist gives an empty
    // array.
    const QByteArray otherBefore = QFileInfo::exists(other) ? [&] {
        QFile in(other);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }() : QByteArray();

    QTemporaryDir dir;
    // The settings live in a temporary ini file, so the test neither reads nor changes the user's
    // own.
    QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);
    Preferences prefs(&settings);
    PreferencesHost host(&prefs);
    // Local objects are destroyed in reverse order, so the editor goes before the preferences
    // whose signal it reacts to.
    MassLibEditor editor(m_path);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    if (edited) {
        editor.table()->selectRow(0);
        editor.duplicateGas();
    }
    m_messages->answers = {discard};

    // The new value is in place before the signal goes out, so a receiver that reads the
    // preferences and one that uses the argument see the same path.
    prefs.rgaData.gasLibFile = other;
    Q_EMIT prefs.libFileChanged(other);

    // Both paths are filled in by one call, so a percent sign inside the first path cannot be
    // taken for a placeholder of the second.
    for (QString &text : told)
        text = text.arg(other, m_path);
    QCOMPARE(m_messages->seen, told);
    const QString shown = switches ? other : m_path;
    QCOMPARE(editor.library()->filePath(), shown);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Gas Library Editor (%1)").arg(shown));
    QCOMPARE(editor.hasUnsavedChanges(), edited && !switches);
    // One gas after switching, six with the duplicate kept, five when untouched.
    QCOMPARE(editor.table()->rowCount(), switches ? 1 : edited ? 6 : 5);

    // Save writes the file shown, and only that one.
    if (editor.hasUnsavedChanges())
        editor.save();
    // The duplicate reaches the first file only if the editor stayed on it with the change. After
    // a switch the file must still have its five gases, because the change was discarded.
    QCOMPARE(libraryNames(m_path).size(), edited && !switches ? 6 : 5);
    if (other != m_path) {
        QFile in(other);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), otherBefore);
    }
    editor.findChild<QPushButton *>(QStringLiteral("saveButton"))->setEnabled(false);
}

// A legacy text library that gives no gas: the editor says why at opening
// and at Reload, and keeps the gases it shows, so that Save writes them.
void TestMassLibEditor::legacyFileWithoutGases()
{
    const QString legacy = m_dir->filePath("lib.data");
    // Replaces the whole file and reports a failed open or a short write as false. The file is
    // closed on return, so the editor reads complete contents.
    const auto writeLegacy = [&legacy](const QByteArray &bytes) {
        QFile out(legacy);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    };
    const QByteArray noGas = "this line is no gas of any library\n";
    QVERIFY(writeLegacy(noGas));
    {
        // Opening alone must give the message; the block ends this editor before the file is
        // filled with gases.
        MassLibEditor editor(legacy);
        QCOMPARE(m_messages->seen,
                 QStringList {QStringLiteral("Error|No gas could be read from file '%1'").arg(legacy)});
        QCOMPARE(editor.table()->rowCount(), 0);
    }
    m_messages->seen.clear();

    QVERIFY(writeLegacy("H2|1333-74-0|H2|2.016|1|1000|2,1000000\n"
                        "Neon|7440-01-9|Ne|20.18|2|300|20,1000000|22,102000\n"));
    MassLibEditor editor(legacy);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(editor.library()->count(), 2);
    editor.table()->selectRow(0);
    editor.duplicateGas();
    // The file loses its gases while the editor holds them, so the reload finds nothing that could
    // replace them.
    QVERIFY(writeLegacy(noGas));
    m_messages->answers = {true}; // discard the changes and reload
    editor.reload();
    // Only the last message is compared, because the question about discarding comes before it.
    QCOMPARE(m_messages->seen.last(),
             QStringLiteral("Error|No gas could be read from file '%1'").arg(legacy));
    // The two gases read at opening and the duplicate.
    QCOMPARE(editor.library()->count(), 3);
    QCOMPARE(editor.table()->rowCount(), 3);
    QVERIFY(editor.hasUnsavedChanges());
    editor.findChild<QPushButton *>(QStringLiteral("saveButton"))->setEnabled(false);
}

void TestMassLibEditor::legacyLibrarySavedBeside_data()
{
    QTest::addColumn<bool>("jsonTaken");          // a library file of that name lies beside it
    QTest::addColumn<bool>("replace");            // the answer to the question then
    QTest::addColumn<bool>("namedInPreferences"); // the preferences name the legacy file

    QTest::newRow("the preferences' library") << false << false << true;
    QTest::newRow("another library than the preferences'") << false << false << false;
    QTest::newRow("the name beside is taken, Cancel") << true << false << true;
    QTest::newRow("the name beside is taken, OK") << true << true << true;
}

// A legacy text library edited and saved: the gases go to the library file
// beside it and the legacy file keeps its bytes; Reload, and the library
// file that the preferences name at the next start, give every gas as saved.
void TestMassLibEditor::legacyLibrarySavedBeside()
{
    QFETCH(bool, jsonTaken);
    QFETCH(bool, replace);
    QFETCH(bool, namedInPreferences);

    const QString legacy = m_dir->filePath("legacy.data");
    // Works on a copy, so the fixture itself cannot be changed by the save under test.
    QVERIFY(QFile::copy(fixture("legacy.data"), legacy));
    const QByteArray legacyBytes = fileBytes(legacy);
    const QString json = m_dir->filePath("legacy.json");
    // Krypton marks the file that was there before. Its bytes are kept below to show that Cancel
    // leaves them alone.
    if (jsonTaken)
        QVERIFY(writeLibrary(json, {makeGas("Krypton", {{84, 1.0}}, 83.8, "Kr")}));
    const QByteArray jsonBefore = fileBytes(json);

    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath("prefs.ini"), QSettings::IniFormat);
    Preferences prefs(&settings);
    PreferencesHost host(&prefs);
    // When the preferences name another library, saving must leave that entry as it is; only an
    // entry for the legacy file follows the gases to the new one.
    prefs.rgaData.gasLibFile = namedInPreferences ? legacy : m_path;

    MassLibEditor editor(legacy);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(editor.library()->count(), 3);
    // A gas changed and one added, with comments the legacy form cannot hold.
    editor.table()->selectRow(rowOf(editor.table(), "Nitrogen"));
    editor.editGas();
    type(editor.openEditors().last(), "commentsEdit", "checked");
    type(editor.openEditors().last(), "formulaEdit", "N2 gas");
    editor.openEditors().last()->onOkClicked();
    editor.addNewGas();
    type(editor.openEditors().last(), "nameEdit", "Helium");
    type(editor.openEditors().last(), "commentsEdit", "added");
    editor.openEditors().last()->onOkClicked();
    // Opening a legacy file, editing and adding must not raise any message, so all that is
    // recorded later comes from the save.
    QVERIFY(m_messages->seen.isEmpty());
    // The state every later reading is compared with: the written file, the reloaded editor and
    // the library at the next start. The fixture's three gases and Helium make four.
    const QStringList edited = gasFields(*editor.library());
    QCOMPARE(edited.size(), 4);

    m_messages->answers = {replace};
    editor.save();
    // Checked before the rows part ways, so it holds whether the save was carried out or refused.
    QCOMPARE(fileBytes(legacy), legacyBytes);

    // Nothing is written only if the name is taken and the user cancels.
    const bool written = !jsonTaken || replace;
    QStringList told;
    if (jsonTaken)
        told << QStringLiteral("Overwrite|%1 already exists. Do you want to overwrite it?").arg(json);
    if (written)
        told << savedBesideText(legacy, json, namedInPreferences);
    QCOMPARE(m_messages->seen, told);
    QCOMPARE(editor.hasUnsavedChanges(), !written);
    // The editor moves to the new file only after writing it. After Cancel it still shows the
    // legacy file, with its changes unsaved.
    const QString libraryFile = written ? json : legacy;
    QCOMPARE(editor.library()->filePath(), libraryFile);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Gas Library Editor (%1)").arg(libraryFile));
    QCOMPARE(prefs.rgaData.gasLibFile, namedInPreferences ? libraryFile : m_path);
    if (!written) {
        QCOMPARE(fileBytes(json), jsonBefore);
        editor.findChild<QPushButton *>(QStringLiteral("saveButton"))->setEnabled(false);
        return;
    }
    GasLibrary saved(json);
    QCOMPARE(saved.load(), 4);
    QCOMPARE(gasFields(saved), edited);

    // Nothing is unsaved now, so the reload asks no question. It reads the new file, where the
    // comments have been kept.
    m_messages->seen.clear();
    editor.reload();
    QCOMPARE(m_messages->seen, QStringList());
    QCOMPARE(gasFields(*editor.library()), edited);

    if (!namedInPreferences)
        return;
    // A second Preferences object on the same settings plays the next start. It sees only what was
    // stored there, so this fails if the save changed the path in memory alone.
    Preferences atNextStart(&settings);
    atNextStart.loadAll();
    QCOMPARE(atNextStart.rgaData.gasLibFile, json);
    GasLibrary readAtStart(GasLibViews::libraryFilePath(atNextStart.rgaData.gasLibFile));
    QCOMPARE(readAtStart.load(), 4);
    QCOMPARE(gasFields(readAtStart), edited);
}

// A path holding the title's modified-mark placeholder shows as written in
// the editor's and the import dialog's titles.
void TestMassLibEditor::pathsShownAsWritten()
{
    // Qt replaces "[*]" in a window title by the modified mark or by nothing, so a folder with
    // that name would lose the three characters if the title were set without escaping them.
    QVERIFY(QDir().mkpath(m_dir->filePath("a[*]b")));
    const QString path = m_dir->filePath("a[*]b/lib.json");
    QVERIFY(writeLibrary(path, gases()));
    MassLibEditor editor(path);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // windowTitle() returns the text as it was set, placeholder and escapes included. The window
    // handle has the title as the user sees it, and exists only once the window has been created,
    // hence the show() first.
    QCOMPARE(editor.windowHandle()->title(), QStringLiteral("Gas Library Editor (%1)").arg(path));

    const QString data = m_dir->filePath("a[*]b/run.rgadata");
    // The curve is flat, as the test only needs a file that the import dialog can open.
    QVERIFY(writeRunFile(data, {spectrumStep(1, 1, 5, 10)}, 1, [](int, int) { return 1e-9f; }));
    SpectrumImport import(data);
    import.show();
    QVERIFY(QTest::qWaitForWindowExposed(&import));
    QCOMPARE(import.windowHandle()->title(), QStringLiteral("Import RGA Mass Spectrum (%1)").arg(data));
}

void TestMassLibEditor::screenshot()
{
    // Without the variable the test passes without doing anything, so ordinary runs write no
    // pictures.
    const QString shots = qEnvironmentVariable("GASLIB_SHOTS");
    if (shots.isEmpty())
        return; // GASLIB_SHOTS names the folder for screenshots
    m_editor->table()->selectRow(2);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    // Gives the window a moment to finish painting before it is grabbed.
    QTest::qWait(200);
    QVERIFY(m_editor->grab().save(shots + QStringLiteral("/gaslib-editor.png")));
}

// Makes the main function, with the application object that widgets need. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMassLibEditor)
#include "tst_masslibeditor.moc"
