/*
 * Checks the wrappers in Prompts by driving them in two ways. The tests of confirm and choose let
 * the real message box open and answer it from a timer, because the call blocks until the box
 * closes. The tests of file names and of box parents put recording lambdas in place of the
 * dialogs, so nothing blocks, and take them out through a scope guard that also runs when a check
 * fails. The launcher test hands a file to a scripted launcher and polls for what follows, since
 * the call returns before the launcher ends.
 */
#include "foundation/Prompts.h"

#include "common/MessageCapture.h"
#include "common/StandInLauncher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// What the platform's box showed: its button texts by role (accept, reject,
// destructive), the default one, its object name and whether it had a
// check box.
struct ShownBox
{
    QStringList buttons;
    QString defaultButton;
    QString objectName;
    bool hasCheckBox = false;
};

// Answers the next modal message box from inside its loop: notes what it
// shows, ticks its check box if asked, then clicks the button with that
// text, or presses Escape for an empty text.
class BoxAnswerer : public QObject
{
public:
    // Has to be built before the call that opens the box: that call does not return until the box
    // is closed, and only this timer, served by the box's own event loop, closes it.
    BoxAnswerer(const QString &click, bool tick)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, click, tick] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A tick may come before the box exists or is on screen, and then the next one tries
            // again. Once answered, later ticks do nothing, so one answerer serves one box.
            if (!box || !box->isVisible() || answered)
                return;
            // Set before the click or key press, so that a tick arriving while the box is closing
            // does not note its buttons a second time.
            answered = true;
            // The order is that of the button roles, not the order in which the caller added the
            // buttons; the expected lists follow it.
            for (QAbstractButton *button : box->buttons()) {
                shown.buttons << button->text();
                auto *push = qobject_cast<QPushButton *>(button);
                if (push && push->isDefault())
                    shown.defaultButton = button->text();
            }
            // Everything is noted before the box is answered, while it is still open.
            shown.objectName = box->objectName();
            shown.hasCheckBox = box->checkBox() != nullptr;
            // This flips the box instead of setting it, so a tick ends as checked only when the
            // check box starts unchecked, which the expected values rely on.
            if (tick && box->checkBox())
                box->checkBox()->setChecked(!box->checkBox()->isChecked());
            if (click.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == click)
                    button->click();
            }
        });
        // The timer repeats, since the first ticks can find no box yet.
        m_timer.start(20);
    }

    // Holds the defaults until answered is true, so tests check answered before they compare these
    // fields.
    ShownBox shown;
    bool answered = false;

private:
    QTimer m_timer;
};

} // namespace

// Qt Test calls each slot once for every row of the slot with the same name and "_data". QFETCH
// finds a column by its name and type, so the two slots of a pair must agree on both.
class TestPrompts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirmationBox_data();
    void confirmationBox();
    void choiceBox_data();
    void choiceBox();
    void saveFileName_data();
    void saveFileName();
    void boxesComeAboveTheModalDialog_data();
    void boxesComeAboveTheModalDialog();
    void desktopLauncherEnd_data();
    void desktopLauncherEnd();
};

void TestPrompts::confirmationBox_data()
{
    QTest::addColumn<QString>("acceptText");
    QTest::addColumn<bool>("cancelIsDefault");
    QTest::addColumn<QString>("checkBoxText");
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("checked");

    // Expected button texts, in role order: the accepting button before Cancel.
    const QStringList okOnly {"OK"};
    const QStringList goOn {"Continue", "Cancel"};
    const QStringList help {"Help", "Cancel"};
    // An empty accept text asks for a box that only tells something: OK stands alone and counts as
    // accepted.
    QTest::newRow("tells, OK") << "" << false << ""
                               << "OK" << false << okOnly << "OK" << true << false;
    // Escape in a message box with a single button takes that button, so dismissing the box still
    // gives true.
    QTest::newRow("tells, Escape") << "" << false << ""
                                   << "" << false << okOnly << "OK" << true << false;
    // The check box starts unticked, so the flip by the answerer gives checked = true.
    QTest::newRow("run question, Continue, box ticked")
        << "Continue" << false << "Turn On"
        << "Continue" << true << goOn << "Continue" << true << true;
    QTest::newRow("run question, Cancel, box left")
        << "Continue" << false << "Turn On"
        << "Cancel" << false << goOn << "Continue" << false << false;
    // With cancelIsDefault, Cancel holds the default, yet a click on Help is still accepted: the
    // default affects only which button is preselected.
    QTest::newRow("tool question, Help") << "Help" << true << ""
                                         << "Help" << false << help << "Cancel" << true << false;
    // With a Cancel button present, Escape takes it, so the answer turns to false, unlike in the
    // box with OK alone.
    QTest::newRow("tool question, Escape") << "Help" << true << ""
                                           << "" << false << help << "Cancel" << false << false;
}

// The platform's box offers OK alone, or the accept text beside Cancel with
// the right default, and carries the check box out.
void TestPrompts::confirmationBox()
{
    QFETCH(QString, acceptText);
    QFETCH(bool, cancelIsDefault);
    QFETCH(QString, checkBoxText);
    QFETCH(QString, click);
    QFETCH(bool, tick);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(bool, accepted);
    QFETCH(bool, checked);

    Prompts::Confirmation box;
    box.title = QStringLiteral("Title");
    box.text = QStringLiteral("Text");
    box.acceptText = acceptText;
    box.cancelIsDefault = cancelIsDefault;
    box.checkBoxText = checkBoxText;
    // Starts ticking now, ahead of the blocking call on the next line.
    BoxAnswerer answerer(click, tick);
    QCOMPARE(Prompts::confirm(nullptr, box), accepted);
    // Without this, a call that returned without showing a box would be compared against the
    // answerer's empty defaults.
    QVERIFY(answerer.answered);
    QCOMPARE(answerer.shown.buttons, buttons);
    QCOMPARE(answerer.shown.defaultButton, defaultButton);
    QCOMPARE(answerer.shown.hasCheckBox, !checkBoxText.isEmpty());
    // The state of the check box comes back through the structure passed in, while the return
    // value tells only which way the question was answered.
    QCOMPARE(box.checked, checked);
}

void TestPrompts::choiceBox_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("answer");

    // The answer counts in the order of the caller's list: Save As... is 0, Discard 1 and Cancel
    // 2, although Cancel is shown second.
    QTest::newRow("first") << "Save As..." << true << 0;
    QTest::newRow("second") << "Discard" << false << 1;
    QTest::newRow("Cancel") << "Cancel" << false << 2;
    // Escape with the check box ticked: the tick is expected back even though the box was
    // cancelled.
    QTest::newRow("Escape gives Cancel") << "" << true << 2;
}

// Buttons of its own and a standard one with the default, the name and the
// check box the caller gave; the answer is the index of the button taken.
void TestPrompts::choiceBox()
{
    QFETCH(QString, click);
    QFETCH(bool, tick);
    QFETCH(int, answer);

    Prompts::Choice box;
    box.title = QStringLiteral("Data Not Saved");
    box.text = QStringLiteral("Save first?");
    // The third entry has no text of its own and names a standard button, so the "Cancel" that the
    // answerer sees comes from Qt.
    box.buttons = {{QStringLiteral("Save As..."), QMessageBox::AcceptRole},
                   {QStringLiteral("Discard"), QMessageBox::DestructiveRole},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    // An index into the buttons above, so 0 makes Save As... the default.
    box.defaultButton = 0;
    box.objectName = QStringLiteral("DataNotSavedBox");
    box.checkBoxText = QStringLiteral("Do not ask again");
    BoxAnswerer answerer(click, tick);
    QCOMPARE(Prompts::choose(nullptr, box), answer);
    QVERIFY(answerer.answered);
    // Role order again: Discard was given second but is shown last, as the destructive role sorts
    // after the reject role.
    QCOMPARE(answerer.shown.buttons, (QStringList {"Save As...", "Cancel", "Discard"}));
    QCOMPARE(answerer.shown.defaultButton, QStringLiteral("Save As..."));
    QCOMPARE(answerer.shown.objectName, QStringLiteral("DataNotSavedBox"));
    QVERIFY(answerer.shown.hasCheckBox);
    // Holds for each row, whichever button was taken.
    QCOMPARE(box.checked, tick);
}

void TestPrompts::saveFileName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("chosenFilter"); // the user's pick; empty leaves the proposed one
    QTest::addColumn<QString>("existing"); // a file, or a folder when it ends in "/"
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("saved"); // empty: nothing is to be saved
    QTest::addColumn<QString>("shown"); // the question or message, as "title: text"

    const QString text = QStringLiteral("Text Files (*.txt)");
    // Filters are separated by ";;", and one filter can hold several patterns, as the JPEG one
    // does.
    const QString images = QStringLiteral("PDF Documents (*.pdf);;JPEG Images (*.jpg;*.jpeg);;"
                                          "PNG Images (*.png)");
    QTest::newRow("no suffix") << "tendance_\u00e9t\u00e9" << text << ""
                               << "" << false << "tendance_\u00e9t\u00e9.txt"
                               << "";
    // Suffixes are compared without regard to case, so NOTES.TXT does not become NOTES.TXT.txt and
    // keeps its capitals.
    QTest::newRow("the suffix in capitals") << "NOTES.TXT" << text << ""
                                            << "" << false << "NOTES.TXT"
                                            << "";
    // An unknown suffix counts as part of the name: .txt is added after .csv and does not replace
    // it.
    QTest::newRow("a suffix the filters do not offer") << "notes.csv" << text << ""
                                                       << "" << false << "notes.csv.txt"
                                                       << "";
    // The dot already typed is used, giving notes.txt and not notes..txt.
    QTest::newRow("a dot at the end") << "notes." << text << ""
                                      << "" << false << "notes.txt"
                                      << "";
    // The pick is the last of three filters, so the .png shows that the chosen filter decides, not
    // the first in the list.
    QTest::newRow("the filter the user picked") << "plot" << images << "PNG Images (*.png)"
                                                << "" << false << "plot.png"
                                                << "";
    // A suffix that some other filter offers is kept, even against the chosen filter: plot.pdf
    // does not become plot.pdf.png.
    QTest::newRow("another offered suffix") << "plot.pdf" << images << "PNG Images (*.png)"
                                            << "" << false << "plot.pdf"
                                            << "";
    // Any pattern of a filter will do: .jpeg is the second one of its filter, and no filter is
    // picked here.
    QTest::newRow("the filter's second suffix") << "plot.jpeg" << images << ""
                                                << "" << false << "plot.jpeg"
                                                << "";
    // The pattern * carries no suffix, so the name stays as typed.
    QTest::newRow("any file") << "notes"
                              << "All Files (*)"
                              << ""
                              << "" << false << "notes"
                              << "";
    // The user typed notes, but the question has to name notes.txt, the file that would really be
    // overwritten.
    QTest::newRow("completed name exists, replaced")
        << "notes" << text << ""
        << "notes.txt" << true << "notes.txt"
        << "Export: notes.txt already exists.\nDo you want to replace it?";
    // Answering No gives back an empty name, the same result as cancelling.
    QTest::newRow("completed name exists, kept")
        << "notes" << text << ""
        << "notes.txt" << false << ""
        << "Export: notes.txt already exists.\nDo you want to replace it?";
    // A folder cannot be replaced, so a message takes the place of the question and the name comes
    // back empty. The %1 stands for the temporary folder, known only when the row runs.
    QTest::newRow("completed name is a folder")
        << "runs" << text << ""
        << "runs.txt/" << true << ""
        << "Export: %1/runs.txt is a folder.\nNothing was saved: please choose a file name.";
    // The message names runs and not runs.txt: a typed name that is itself a folder is turned down
    // as it stands, without a suffix.
    QTest::newRow("typed name is a folder")
        << "runs" << text << ""
        << "runs/" << true << ""
        << "Export: %1/runs is a folder.\nNothing was saved: please choose a file name.";
    // An empty typed name makes the dialog lambda return an empty string, as a cancelled dialog
    // does; no box may follow.
    QTest::newRow("cancelled") << "" << text << ""
                               << "" << false << ""
                               << "";
}

// Every save dialog of the program: the name gets the chosen filter's
// suffix, and the questions are about that name, over the window.
void TestPrompts::saveFileName()
{
    QFETCH(QString, typed);
    QFETCH(QString, filters);
    QFETCH(QString, chosenFilter);
    QFETCH(QString, existing);
    QFETCH(bool, replace);
    QFETCH(QString, saved);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    if (existing.endsWith(QLatin1Char('/'))) {
        // The slash at the end only marks the entry as a folder and is cut off: "runs.txt/"
        // creates runs.txt.
        QVERIFY(folder.mkdir(existing.chopped(1)));
    } else if (!existing.isEmpty()) {
        QFile file(folder.filePath(existing));
        // Opening for writing creates the file; it is closed at the end of this block, before the
        // name is asked for.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QWidget window;
    // The call below passes no parent, so this window is the one that the question and the message
    // are expected to use.
    Prompts::setWindow(&window);
    QStringList boxes;
    QList<QWidget *> parents;
    // The lambdas capture locals of this function by reference, so they must be taken out before
    // those locals are destroyed.
    Prompts::setSaveFileDialog(
        [&](QWidget *, const QString &, const QString &, const QString &, QString *selected) {
            // Writes the user's pick through the pointer, as the real dialog does; otherwise the
            // value stays as it was handed in.
            if (!chosenFilter.isEmpty())
                *selected = chosenFilter;
            return typed.isEmpty() ? QString() : folder.filePath(typed);
        });
    Prompts::setQuestionBox([&](QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        boxes << title + QStringLiteral(": ") + text;
        parents << parent;
        return replace ? QMessageBox::Yes : QMessageBox::No;
    });
    Prompts::setCriticalMessage([&](QWidget *parent, const QString &title, const QString &text) {
        boxes << title + QStringLiteral(": ") + text;
        parents << parent;
    });
    // Declared after the locals that the lambdas use, so it is destroyed first and clears them
    // while those locals still exist. It also runs when a failed QCOMPARE or QVERIFY returns
    // early.
    const auto restore = qScopeGuard([] {
        Prompts::setSaveFileDialog({});
        Prompts::setQuestionBox({});
        Prompts::setCriticalMessage({});
        Prompts::setWindow(nullptr);
    });

    QString selected;
    const QString answer = Prompts::getSaveFileName(nullptr, QStringLiteral("Export"), dir.path(),
                                                    filters, &selected);

    QCOMPARE(answer, saved.isEmpty() ? QString() : folder.filePath(saved));
    // Only the folder messages hold a %1; QString::arg prints a warning when there is nothing to
    // replace.
    if (shown.contains(QStringLiteral("%1")))
        shown = shown.arg(dir.path());
    // Comparing the whole list also shows that no second box appeared, and none at all where shown
    // is empty.
    QCOMPARE(boxes, shown.isEmpty() ? QStringList() : QStringList {shown});
    for (QWidget *parent : std::as_const(parents))
        QCOMPARE(parent, &window);
    // The caller must get the picked filter back as well as the name.
    if (!chosenFilter.isEmpty())
        QCOMPARE(selected, chosenFilter);
}

namespace {

// Who asks for the box, beside a modal dialog of the main window.
enum class Asker { Window, WindowWithoutDialog, Dialog, DialogsWindow, Nobody };

} // namespace

void TestPrompts::boxesComeAboveTheModalDialog_data()
{
    QTest::addColumn<Asker>("asker");
    QTest::addColumn<QString>("parent"); // the object name of the box's parent
    // A run's write, a timer or an instrument raises its box on the main
    // window while the user works in a modal dialog.
    QTest::newRow("the window under the dialog") << Asker::Window << "dialog";
    QTest::newRow("nobody, under the dialog") << Asker::Nobody << "dialog";
    // With no modal dialog open, the asking window itself has to be the parent.
    QTest::newRow("the window, no dialog open") << Asker::WindowWithoutDialog << "window";
    // The dialog's own boxes, and those of a window it opened, stay theirs.
    QTest::newRow("the dialog") << Asker::Dialog << "dialog";
    QTest::newRow("a window the dialog opened") << Asker::DialogsWindow << "dialogsWindow";
}

// Every box and file dialog comes above the active modal dialog, where it
// takes the input, whatever widget asked for it.
void TestPrompts::boxesComeAboveTheModalDialog()
{
    QFETCH(Asker, asker);
    QFETCH(QString, parent);

    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.show();
    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("dialog"));
    // A child of the dialog by ownership, but the Qt::Window flag makes it a window of its own.
    // That lets the test tell a box on this window from one on the dialog.
    QWidget dialogsWindow(&dialog, Qt::Window);
    dialogsWindow.setObjectName(QStringLiteral("dialogsWindow"));
    if (asker != Asker::WindowWithoutDialog) {
        // Modality has to be set before show to take effect. With show instead of exec, the dialog
        // is modal without blocking the test.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        dialogsWindow.show();
        // Makes sure the dialog really is the active modal widget, since the expected parents
        // depend on it.
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
    }
    // Both Window and WindowWithoutDialog end at the main window; they differ only in whether the
    // dialog was shown above.
    QWidget *asking = asker == Asker::Dialog ? &dialog
        : asker == Asker::DialogsWindow      ? &dialogsWindow
        : asker == Asker::Nobody             ? nullptr
                                             : &window;

    QStringList parents;
    // Records the parent by object name, with "none" for a null parent, so a failed comparison
    // prints readable names.
    const auto note = [&parents](QWidget *widget) {
        parents << (widget ? widget->objectName() : QStringLiteral("none"));
    };
    // Each replacement notes its parent once and returns at once, so no real box opens and waits
    // for an answer.
    Prompts::setConfirmationBox([&](QWidget *widget, Prompts::Confirmation &) {
        note(widget);
        return true;
    });
    Prompts::setQuestionBox([&](QWidget *widget, const QString &, const QString &,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        note(widget);
        return QMessageBox::Yes;
    });
    Prompts::setChoiceBox([&](QWidget *widget, Prompts::Choice &) {
        note(widget);
        return 0;
    });
    Prompts::setCriticalMessage(
        [&](QWidget *widget, const QString &, const QString &) { note(widget); });
    Prompts::setSaveFileDialog(
        [&](QWidget *widget, const QString &, const QString &, const QString &, QString *) {
            note(widget);
            return QString();
        });
    Prompts::setOpenFileDialog(
        [&](QWidget *widget, const QString &, const QString &, const QString &) {
            note(widget);
            return QString();
        });
    // The lambdas refer to the local list and note, so they are cleared before those are
    // destroyed, on an early return too.
    const auto restore = qScopeGuard([] {
        Prompts::setConfirmationBox({});
        Prompts::setQuestionBox({});
        Prompts::setChoiceBox({});
        Prompts::setCriticalMessage({});
        Prompts::setSaveFileDialog({});
        Prompts::setOpenFileDialog({});
    });

    // Each of the six calls from here on must reach one of the six replacements above.
    Prompts::messageBox(asking, QMessageBox::Warning, QStringLiteral("Title"),
                        QStringLiteral("Text"));
    Prompts::question(asking, QStringLiteral("Title"), QStringLiteral("Text"),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    Prompts::Choice choice;
    Prompts::choose(asking, choice);
    Prompts::critical(asking, QStringLiteral("Error"), QStringLiteral("Text"));
    // The replacement returns an empty name, as if cancelled, so no question about an existing
    // file adds a further entry.
    Prompts::getSaveFileName(asking, QStringLiteral("Save As"), QString(), QString(), nullptr);
    Prompts::getOpenFileName(asking, QStringLiteral("Open"), QString(), QString());

    // Six entries with the same parent: the count shows that each call raised exactly one box or
    // dialog, and the names show where it was placed.
    QCOMPARE(parents, QStringList(6, parent));
}

void TestPrompts::desktopLauncherEnd_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("failure");

    QTest::newRow("opens the file") << QByteArray("exit 0") << QString();
    // The single quotes lie inside double quotes, so the shell still expands $1 to the file. The
    // expected text holds %1 twice, and one call of arg fills both.
    QTest::newRow("no application for the file")
        << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3")
        << QStringLiteral("ended with status 3 and did not open %1; it printed: xdg-open: no "
                          "method available for opening '%1'");
    // The shell sends the signal to its own process, so it ends by a crash and not with an exit
    // status.
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$")
                             << QStringLiteral("crashed and did not open %1");
}

// The desktop's launcher is started for the file without a wait, and how it
// ends is what tells the user: a launcher that finds no application prints
// why and exits with an error status, and then a box names the file. What
// it printed goes to the log; the file that took it is removed.
void TestPrompts::desktopLauncherEnd()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, failure);

    // Has to be in place before openLocalFile runs, so that the call starts this launcher.
    StandInLauncher launcher(behaviour);
    QVERIFY(launcher.ready());
    QTemporaryDir folder;
    const QString guide = folder.filePath(QStringLiteral("guide.pdf"));
    QFile file(guide);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget window;
    MessageCapture capture;
    const QString text
        = QStringLiteral("No application is set up to open the commands guide %1.").arg(guide);
    Prompts::openLocalFile(&window, guide, QStringLiteral("Commands Guide"), text);
    // The call above does not wait for the launcher, so the test polls until the path has been
    // handed over, for up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(launcher.handed(), guide, 10000);

    // Lists the files in the temporary folder that hold a launcher's output; it is a lambda so
    // that the folder is read when called, after the launcher has ended.
    const auto launcherOutputs
        = [] { return QDir(QDir::tempPath()).entryList({QStringLiteral("vapomon-opener-*")}); };
    if (failure.isEmpty()) {
        // A box that never comes cannot be waited for, so the debug message about the finished
        // launcher marks the moment from which its absence can be checked.
        QTRY_VERIFY_WITH_TIMEOUT(
            MessageCapture::contains(QtDebugMsg, QStringLiteral(" took ") + guide), 10000);
        // Lets pending events run first, so that a box about to be raised would be found.
        QCoreApplication::processEvents();
        QVERIFY(!window.findChild<QMessageBox *>());
    } else {
        QMessageBox *box = nullptr;
        // The macro evaluates the assignment again on each try, until the box exists as a child of
        // the window; box then points to it for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT((box = window.findChild<QMessageBox *>()), 10000);
        QCOMPARE(box->windowTitle(), QStringLiteral("Commands Guide"));
        QCOMPARE(box->text(), text);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // The user's box holds only the caller's text, while the status and the printed reason go
        // to the log as a warning.
        QVERIFY2(MessageCapture::contains(QtWarningMsg, failure.arg(guide)),
                 qPrintable(failure.arg(guide)));
        box->close();
    }
    // Checked after both outcomes: the output file must be gone whether the launcher succeeded,
    // failed or crashed.
    QCOMPARE(launcherOutputs(), QStringList());
}

// Creates the QApplication that the widgets need, then runs the slots.
QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
