#include "DialogHooks.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace Graphora {

namespace {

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

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                        const QString &filters, QString *selectedFilter)
{
    if (const SaveFileDialog &dialog = installed<SaveFileDialog>())
        return dialog(parent, caption, path, filters, selectedFilter);
    return QFileDialog::getSaveFileName(parent, caption, path, filters, selectedFilter);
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
