#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the run controller needs of the main window and of the user, without
// depending on either: the boxes of the run start go through a replaceable
// question function so that tests and headless runs can answer them, and
// the main window installs its filament switch and its window.
namespace RunHooks {

enum class Icon { Warning, Critical };

// One message box. With a cancel button the accept button reads "Continue",
// else the box has OK only. checked carries the check box in and out; an
// empty checkBoxText shows none.
struct Question
{
    Icon icon = Icon::Warning;
    QString title;
    QString text;
    bool cancelable = false;
    QString checkBoxText;
    bool checked = false;
};

// Returns true when the box was accepted (Continue or OK).
using QuestionFunction = std::function<bool(QWidget *parent, Question &question)>;
// An empty function restores the modal message box.
void setQuestionFunction(QuestionFunction function);
bool ask(QWidget *parent, Question &question);

// The main window: parent of the boxes and the wait dialog, and the one whose
// cursor shows a stop in progress. Null when there is none.
void setWindow(QWidget *window);
QWidget *window();

// Switches the filament the way the user would (the side bar's toggle).
using FilamentSwitch = std::function<void(bool on)>;
void setFilamentSwitch(FilamentSwitch filamentSwitch);
void setFilamentOn(bool on);

void setBusyCursor(bool busy);

} // namespace RunHooks
