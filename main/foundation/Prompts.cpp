/*
 * Asks the user things through message boxes and file, folder, colour and font dialogs, and hands
 * files and addresses to the desktop. A stored function can stand in for each kind of prompt, and
 * while none is set the Qt dialog, Alert or the desktop's launcher does the work. Before a box
 * opens, boxParent() usually picks the widget it stands over, so that it is not hidden behind a
 * modal dialog. The setters fill file-wide variables that later calls read, so a replacement must
 * be set before the prompt it is to answer.
 */
#include "Prompts.h"

#include "Alert.h"
#include "DesktopOpener.h"

#include "SaveFileName.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace Prompts {

namespace {

// Not owned: the pointer turns null by itself when the window is deleted, so window() may return
// null.
QPointer<QWidget> s_window;
// This and the functions below start empty, and an empty one means the built-in prompt is used.
ConfirmationBox s_confirmationBox;
QuestionBox s_questionBox;
ChoiceBox s_choiceBox;
CriticalMessage s_criticalMessage;
OpenFileDialog s_openFileDialog;
OpenFilesDialog s_openFilesDialog;
SaveFileDialog s_saveFileDialog;
FolderDialog s_folderDialog;
ColorDialog s_colorDialog;
FontDialog s_fontDialog;
FileOpener s_fileOpener;
DialogRunner s_dialogRunner;

QCheckBox *addCheckBox(QMessageBox &box, const QString &text, bool checked)
{
    // Without a text there is no check box, and the callers then leave the checked value they were
    // given as it was.
    if (text.isEmpty())
        return nullptr;
    auto *checkBox = new QCheckBox(text, &box);
    checkBox->setChecked(checked);
    box.setCheckBox(checkBox);
    return checkBox;
}

// A box that a deletion of its parent while it is shown (the window it
// stands over closing with it) may free: it lives on the heap, and its
// answer is read only while it is still there. A box on the stack would be
// freed twice.
using GuardedBox = QPointer<QMessageBox>;

GuardedBox newBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                  QWidget *parent)
{
    return new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
}

// Remembers which button means yes and compares it with the one clicked, because the three layouts
// use different kinds of button and exec()'s result would not be comparable between them.
bool confirmationBox(QWidget *parent, Confirmation &confirmation)
{
    const GuardedBox box = newBox(confirmation.icon, confirmation.title, confirmation.text, parent);
    QAbstractButton *accept = nullptr;
    // This case comes first, so an empty accept text gives a lone OK button even when
    // cancelIsDefault is set. Qt makes a lone button the escape button too, so closing the box
    // with Escape also counts as accepted.
    if (confirmation.acceptText.isEmpty()) {
        box->setStandardButtons(QMessageBox::Ok);
        accept = box->button(QMessageBox::Ok);
    } else if (confirmation.cancelIsDefault) {
        // Buttons of its own, so that neither takes a standard button's icon.
        accept = box->addButton(confirmation.acceptText, QMessageBox::AcceptRole);
        // Cancel as the default means that pressing Enter at once refuses.
        box->setDefaultButton(box->addButton(QObject::tr("Cancel"), QMessageBox::RejectRole));
    } else {
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        accept = box->button(QMessageBox::Ok);
        accept->setText(confirmation.acceptText);
    }
    QCheckBox *checkBox = addCheckBox(*box, confirmation.checkBoxText, confirmation.checked);
    box->exec();
    // The box went away with its parent: this counts as a refusal, and neither the check box nor
    // the accept button may be touched, as they were its children.
    if (!box)
        return false;
    // The tick is passed back whichever button was clicked, so a caller sees it after a refusal
    // too.
    if (checkBox)
        confirmation.checked = checkBox->isChecked();
    const bool accepted = box->clickedButton() == accept;
    delete box;
    return accepted;
}

// Returns the position in choice.buttons of the button clicked, or -1 when the box was deleted
// while it was shown.
int choiceBox(QWidget *parent, Choice &choice)
{
    const GuardedBox box = newBox(choice.icon, choice.title, choice.text, parent);
    box->setTextFormat(choice.textFormat);
    // Filled in the order of choice.buttons, one entry for each, so that a position here is also a
    // position there. Qt may lay the buttons out in another order on screen.
    QList<QAbstractButton *> buttons;
    for (const Choice::Button &button : std::as_const(choice.buttons)) {
        if (button.standard != QMessageBox::NoButton) {
            QPushButton *standard = box->addButton(button.standard);
            if (!button.text.isEmpty())
                standard->setText(button.text);
            buttons << standard;
        } else {
            buttons << box->addButton(button.text, button.role);
        }
    }
    // An index outside the list, such as -1 or 3 with three buttons, leaves the default to Qt.
    if (choice.defaultButton >= 0 && choice.defaultButton < buttons.size())
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons.at(choice.defaultButton)));
    if (!choice.objectName.isEmpty())
        box->setObjectName(choice.objectName);
    QCheckBox *checkBox = addCheckBox(*box, choice.checkBoxText, choice.checked);
    box->exec();
    if (!box)
        return -1;
    if (checkBox)
        choice.checked = checkBox->isChecked();
    // With buttons Save, Discard and Cancel, a click on Discard gives 1. It must be looked up
    // before the box, which owns the buttons, is deleted.
    const int taken = int(buttons.indexOf(box->clickedButton()));
    delete box;
    return taken;
}

} // namespace

void setWindow(QWidget *window)
{
    s_window = window;
}

QWidget *window()
{
    return s_window;
}

// Chooses the widget a box should stand over. The walk goes from parent up through its ancestors:
// if it meets the active modal dialog, parent is kept, otherwise the modal dialog takes its place.
// With no modal dialog open, parent comes back unchanged, null included.
QWidget *boxParent(QWidget *parent)
{
    QWidget *modal = QApplication::activeModalWidget();
    // The dialog's own boxes, and those of the windows it opened, already
    // come above it.
    for (QWidget *widget = parent; widget; widget = widget->parentWidget()) {
        if (widget == modal)
            return parent;
    }
    return modal ? modal : parent;
}

// Passing an empty function brings the built-in box back, and the other setters work the same way.
void setConfirmationBox(ConfirmationBox box)
{
    s_confirmationBox = std::move(box);
}

// The box is also an output: its checked value may differ after the call. A replacement receives
// the parent already adjusted.
bool confirm(QWidget *parent, Confirmation &box)
{
    parent = boxParent(parent);
    return s_confirmationBox ? s_confirmationBox(parent, box) : confirmationBox(parent, box);
}

// A shorthand for confirm() without a check box. An empty acceptText gives a plain message with OK
// only, and any other text gives that button beside a default Cancel.
bool messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                const QString &acceptText)
{
    Confirmation box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.acceptText = acceptText;
    box.cancelIsDefault = true;
    return confirm(parent, box);
}

void setQuestionBox(QuestionBox box)
{
    s_questionBox = std::move(box);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    parent = boxParent(parent);
    if (s_questionBox)
        return s_questionBox(parent, title, text, buttons, defaultButton);
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void setChoiceBox(ChoiceBox box)
{
    s_choiceBox = std::move(box);
}

int choose(QWidget *parent, Choice &box)
{
    parent = boxParent(parent);
    return s_choiceBox ? s_choiceBox(parent, box) : choiceBox(parent, box);
}

void setCriticalMessage(CriticalMessage message)
{
    s_criticalMessage = std::move(message);
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    // Alert's box takes the rule itself, keeping track of the dialog it was lent to.
    if (s_criticalMessage)
        s_criticalMessage(boxParent(parent), title, text);
    else
        Alert::critical(parent, title, text);
}

void setOpenFileDialog(OpenFileDialog dialog)
{
    s_openFileDialog = std::move(dialog);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    parent = boxParent(parent);
    if (s_openFileDialog)
        return s_openFileDialog(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void setOpenFilesDialog(OpenFilesDialog dialog)
{
    s_openFilesDialog = std::move(dialog);
}

// A cancelled Qt dialog gives an empty list, so callers need to allow for one.
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filters, QString *selectedFilter)
{
    parent = boxParent(parent);
    if (s_openFilesDialog)
        return s_openFilesDialog(parent, caption, dir, filters, selectedFilter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filters, selectedFilter);
}

void setSaveFileDialog(SaveFileDialog dialog)
{
    s_saveFileDialog = std::move(dialog);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                        const QString &filters, QString *selectedFilter)
{
    parent = boxParent(parent);
    // question and critical are passed as functions, so boxes raised through them follow the same
    // parent rule and the same replacements as direct calls. The window set by setWindow() steps
    // in only when there is neither a parent nor a modal dialog, and it may be null itself.
    return Graphora::askSaveFileName(parent, caption, path, filters, selectedFilter,
                                     parent ? parent : window(), s_saveFileDialog, &question,
                                     &critical);
}

void setFolderDialog(FolderDialog dialog)
{
    s_folderDialog = std::move(dialog);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    parent = boxParent(parent);
    if (s_folderDialog)
        return s_folderDialog(parent, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

void setColorDialog(ColorDialog dialog)
{
    s_colorDialog = std::move(dialog);
}

QColor getColor(const QColor &initial, QWidget *parent)
{
    parent = boxParent(parent);
    if (s_colorDialog)
        return s_colorDialog(initial, parent);
    // Cancelling gives an invalid colour, so callers should test isValid() before using it.
    return QColorDialog::getColor(initial, parent, QString());
}

void setFontDialog(FontDialog dialog)
{
    s_fontDialog = std::move(dialog);
}

QFont getFont(bool &ok, const QFont &initial, QWidget *parent)
{
    parent = boxParent(parent);
    if (s_fontDialog)
        return s_fontDialog(ok, initial, parent);
    // On cancel Qt sets ok to false and returns initial, so the font alone does not tell whether
    // the user chose one.
    return QFontDialog::getFont(&ok, initial, parent, QString());
}

void setFileOpener(FileOpener opener)
{
    s_fileOpener = std::move(opener);
}

namespace {

// Hands url, named target, to the opener of the tests or to the desktop's
// launcher; the box comes when it was not taken.
void openWithDesktop(QWidget *parent, const QString &target, const QUrl &url, const QString &title,
                     const QString &failure)
{
    // The replacement answers at once, and a false answer leads to the same warning as a failed
    // launch.
    if (s_fileOpener) {
        if (!s_fileOpener(target))
            Alert::warning(parent, title, failure);
        return;
    }
    // The answer arrives through a callback, by which time the parent may have been deleted. The
    // guarded pointer notices that, and the warning then goes over the main window. Inside this
    // function the name hides boxParent().
    const QPointer<QWidget> boxParent(parent);
    DesktopOpener::open(url, [boxParent, title, failure](bool opened) {
        if (!opened)
            Alert::warning(boxParent ? boxParent.data() : window(), title, failure);
    });
}

} // namespace

void openLocalFile(QWidget *parent, const QString &path, const QString &title,
                   const QString &failure)
{
    // A replacement is given the plain path here, but the address as text in openAddress().
    openWithDesktop(parent, path, QUrl::fromLocalFile(path), title, failure);
}

void openAddress(QWidget *parent, const QUrl &url, const QString &title, const QString &failure)
{
    openWithDesktop(parent, url.toString(), url, title, failure);
}

void setDialogRunner(DialogRunner runner)
{
    s_dialogRunner = std::move(runner);
}

// The dialog remains the caller's, and its parent is not adjusted here as it is for the boxes
// above.
int execDialog(QDialog *dialog)
{
    return s_dialogRunner ? s_dialogRunner(dialog) : dialog->exec();
}

} // namespace Prompts
