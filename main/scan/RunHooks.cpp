#include "scan/RunHooks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace RunHooks {

namespace {

QuestionFunction s_question;
QPointer<QWidget> s_window;
FilamentSwitch s_filamentSwitch;

bool messageBox(QWidget *parent, Question &question)
{
    QMessageBox box(question.icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::Warning,
                    question.title, question.text, QMessageBox::NoButton, parent);
    if (question.cancelable) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Ok)->setText(QObject::tr("Continue"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    QCheckBox *checkBox = nullptr;
    if (!question.checkBoxText.isEmpty()) {
        checkBox = new QCheckBox(question.checkBoxText, &box);
        checkBox->setChecked(question.checked);
        box.setCheckBox(checkBox);
    }
    const bool accepted = box.exec() == QMessageBox::Ok;
    if (checkBox)
        question.checked = checkBox->isChecked();
    return accepted;
}

} // namespace

void setQuestionFunction(QuestionFunction function)
{
    s_question = std::move(function);
}

bool ask(QWidget *parent, Question &question)
{
    return s_question ? s_question(parent, question) : messageBox(parent, question);
}

void setWindow(QWidget *window)
{
    s_window = window;
}

QWidget *window()
{
    return s_window;
}

void setFilamentSwitch(FilamentSwitch filamentSwitch)
{
    s_filamentSwitch = std::move(filamentSwitch);
}

void setFilamentOn(bool on)
{
    if (s_filamentSwitch)
        s_filamentSwitch(on);
}

void setBusyCursor(bool busy)
{
    if (!s_window)
        return;
    if (busy)
        s_window->setCursor(Qt::WaitCursor);
    else
        s_window->unsetCursor();
}

} // namespace RunHooks
