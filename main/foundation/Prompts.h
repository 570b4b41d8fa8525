#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QUrl;
class QWidget;

// The program's modal questions, message boxes, file, colour and font
// dialogs and its own modal dialogs, each replaceable so that tests and
// headless runs answer them. Installing an
// empty function restores the platform's own. The plot library keeps its own
// (Graphora's DialogHooks).
namespace Prompts {

// The window that boxes asked without a widget at hand are parented to: the
// main window, null when there is none.
void setWindow(QWidget *window);
QWidget *window();

// The parent a box takes: the active modal dialog when parent lies outside
// it, else parent. Under a modal dialog a box takes no input and may stay
// hidden behind it; whatever raises it (a timer, a run's write, an
// instrument), it comes above the dialog. Every box and file dialog here
// follows it, and so do Alert's boxes.
QWidget *boxParent(QWidget *parent);

// A box that tells, with OK only, or asks whether to go on: with an accept
// text it offers that button and Cancel, Cancel being the default when
// cancelIsDefault is set (then both are plain buttons, else standard ones).
// checked carries the check box in and out; an empty checkBoxText shows
// none.
struct Confirmation
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QString text;
    QString acceptText;
    bool cancelIsDefault = false;
    QString checkBoxText;
    bool checked = false;
};
// Returns true when the box was accepted (OK or the accept button).
using ConfirmationBox = std::function<bool(QWidget *parent, Confirmation &box)>;
void setConfirmationBox(ConfirmationBox box);
bool confirm(QWidget *parent, Confirmation &box);
// A confirmation without a check box and with Cancel as the default.
bool messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                const QString &acceptText = QString());

// A question with standard buttons, as QMessageBox::question; the answer is
// the button taken (Escape gives the box's escape button).
using QuestionBox = std::function<QMessageBox::StandardButton(
    QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;
void setQuestionBox(QuestionBox box);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton);

// A box with buttons of its own. A button is a standard one when standard is
// set (showing text in place of its own when there is one), else text in
// role. The answer is the index of the button taken, -1 when none was;
// checked carries the check box in and out.
struct Choice
{
    struct Button
    {
        QString text;
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        QMessageBox::StandardButton standard = QMessageBox::NoButton;
    };
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText; // PlainText when text carries paths or names
    QList<Button> buttons;
    int defaultButton = -1;
    QString objectName;
    QString checkBoxText;
    bool checked = false;
};
using ChoiceBox = std::function<int(QWidget *parent, Choice &box)>;
void setChoiceBox(ChoiceBox box);
int choose(QWidget *parent, Choice &box);

// A critical message that does not wait: the box shows over its parent and
// the call returns at once (Alert::critical).
using CriticalMessage
    = std::function<void(QWidget *parent, const QString &title, const QString &text)>;
void setCriticalMessage(CriticalMessage message);
void critical(QWidget *parent, const QString &title, const QString &text);

// Arguments as QFileDialog::getOpenFileName; an empty answer means cancelled.
using OpenFileDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &dir, const QString &filter)>;
void setOpenFileDialog(OpenFileDialog dialog);
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter);

// Arguments as QFileDialog::getOpenFileNames; an empty list means cancelled.
using OpenFilesDialog
    = std::function<QStringList(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filters, QString *selectedFilter)>;
void setOpenFilesDialog(OpenFilesDialog dialog);
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filters, QString *selectedFilter);

// Arguments as QFileDialog::getSaveFileName; an empty answer means cancelled.
// The dialog asks nothing about the name: getSaveFileName completes it with
// the chosen filter's suffix, refuses a folder (critical) and asks whether to
// replace an existing file (question), in boxes parented to parent or, when
// that is null, to the window (Graphora's SaveFileName.h has the rule).
using SaveFileDialog
    = std::function<QString(QWidget *parent, const QString &caption, const QString &path,
                            const QString &filters, QString *selectedFilter)>;
void setSaveFileDialog(SaveFileDialog dialog);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                        const QString &filters, QString *selectedFilter);

// Arguments as QFileDialog::getExistingDirectory with only folders shown; an
// empty answer means cancelled.
using FolderDialog
    = std::function<QString(QWidget *parent, const QString &caption, const QString &dir)>;
void setFolderDialog(FolderDialog dialog);
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);

// The colour dialog without a title; an invalid colour means cancelled.
using ColorDialog = std::function<QColor(const QColor &initial, QWidget *parent)>;
void setColorDialog(ColorDialog dialog);
QColor getColor(const QColor &initial, QWidget *parent);

// The font dialog without a title; ok tells whether a font was chosen.
using FontDialog = std::function<QFont(bool &ok, const QFont &initial, QWidget *parent)>;
void setFontDialog(FontDialog dialog);
QFont getFont(bool &ok, const QFont &initial, QWidget *parent);

// Hands a local file or an address to a handler in place of the desktop's
// launcher (DesktopOpener); true when it took it.
using FileOpener = std::function<bool(const QString &path)>;
void setFileOpener(FileOpener opener);
// Opens path with the desktop's launcher, without waiting for it. When it
// cannot open the file the desktop shows nothing, so a warning box that does
// not wait, titled title, says failure, which names the file for the user
// to open by other means (Alert::warning). The launcher may answer after
// parent has gone: the box then comes over the window.
void openLocalFile(QWidget *parent, const QString &path, const QString &title,
                   const QString &failure);
// The same for a web address, which the launcher hands to the browser.
void openAddress(QWidget *parent, const QUrl &url, const QString &title, const QString &failure);

// Runs one of the program's own modal dialogs; QDialog::exec by default.
using DialogRunner = std::function<int(QDialog *dialog)>;
void setDialogRunner(DialogRunner runner);
int execDialog(QDialog *dialog);

} // namespace Prompts
