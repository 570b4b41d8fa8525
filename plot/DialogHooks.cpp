/*
 * Routes the library's modal dialogs and two input queries through replaceable functions. A setter
 * stores a function in a slot picked by its type, and the matching call runs that function if one
 * is set, otherwise the Qt default. The slots are shared by the whole process and are not locked,
 * so an installed function stays in force until it is replaced or an empty one is set.
 */
#include "DialogHooks.h"

#include "SaveFileName.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace Graphora {

namespace {

// Keeps one slot per function type, created empty on first use. The type is the only key: two
// hooks with the same signature would be one std::function type and share a slot, so a new hook
// needs a signature of its own.
template<typename Hook> Hook &installed()
{
    static Hook hook;
    return hook;
}

} // namespace

void setSaveFileDialog(SaveFileDialog dialog)
{
    installed<SaveFileDialog>() = std::move(dialog);
}

// The hook is passed on even when empty, so askSaveFileName has to deal with that case. Handing
// over question and critical lets the follow-up boxes obey their own hooks too.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                        const QString &filters, QString *selectedFilter, QWidget *boxParent)
{
    return askSaveFileName(parent, caption, path, filters, selectedFilter,
                           boxParent ? boxParent : parent, installed<SaveFileDialog>(), &question,
                           &critical);
}

void setQuestionBox(QuestionBox box)
{
    installed<QuestionBox>() = std::move(box);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    if (const QuestionBox &box = installed<QuestionBox>())
        return box(parent, title, text, buttons, defaultButton);
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void setColorDialog(ColorDialog dialog)
{
    installed<ColorDialog>() = std::move(dialog);
}

QColor getColor(const QColor &initial, QWidget *parent, const QString &title)
{
    if (const ColorDialog &dialog = installed<ColorDialog>())
        return dialog(initial, parent, title);
    return QColorDialog::getColor(initial, parent, title);
}

void setFontDialog(FontDialog dialog)
{
    installed<FontDialog>() = std::move(dialog);
}

QFont getFont(bool *ok, const QFont &initial, QWidget *parent, const QString &title)
{
    if (const FontDialog &dialog = installed<FontDialog>())
        return dialog(ok, initial, parent, title);
    return QFontDialog::getFont(ok, initial, parent, title);
}

void setCriticalMessage(CriticalMessage message)
{
    installed<CriticalMessage>() = std::move(message);
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    if (const CriticalMessage &message = installed<CriticalMessage>()) {
        message(parent, title, text);
        return;
    }
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void setDialogRunner(DialogRunner runner)
{
    installed<DialogRunner>() = std::move(runner);
}

// Without a runner the dialog is dereferenced here, so it must not be null.
int execDialog(QDialog *dialog)
{
    if (const DialogRunner &runner = installed<DialogRunner>())
        return runner(dialog);
    return dialog->exec();
}

void setModifiersQuery(ModifiersQuery query)
{
    installed<ModifiersQuery>() = std::move(query);
}

// The default asks the window system for the current state, not the state left by the last event
// received.
Qt::KeyboardModifiers queryKeyboardModifiers()
{
    if (const ModifiersQuery &query = installed<ModifiersQuery>())
        return query();
    return QGuiApplication::queryKeyboardModifiers();
}

void setActiveWindowQuery(ActiveWindowQuery query)
{
    installed<ActiveWindowQuery>() = std::move(query);
}

bool hasActiveWindow()
{
    if (const ActiveWindowQuery &query = installed<ActiveWindowQuery>())
        return query();
    return QApplication::activeWindow() != nullptr;
}

} // namespace Graphora
