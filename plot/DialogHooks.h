#pragma once

#include "GraphoraGlobal.h"

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace Graphora {

// The modal dialogs of the library, each replaceable so that tests and
// headless runs can answer them. Installing an empty function restores the
// platform's dialog.

// Arguments as QFileDialog::getSaveFileName; an empty answer means cancelled.
// The dialog asks nothing about the name: getSaveFileName completes it and
// asks about the completed name (SaveFileName.h), in boxes parented to
// boxParent (to parent when that is null).
using SaveFileDialog
    = std::function<QString(QWidget *parent, const QString &caption, const QString &path,
                            const QString &filters, QString *selectedFilter)>;
GRAPHORA_EXPORT void setSaveFileDialog(SaveFileDialog dialog);
GRAPHORA_EXPORT QString getSaveFileName(QWidget *parent, const QString &caption,
                                        const QString &path, const QString &filters,
                                        QString *selectedFilter, QWidget *boxParent = nullptr);

// A question with standard buttons, as QMessageBox::question; the answer is
// the button taken.
using QuestionBox = std::function<QMessageBox::StandardButton(
    QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;
GRAPHORA_EXPORT void setQuestionBox(QuestionBox box);
GRAPHORA_EXPORT QMessageBox::StandardButton question(QWidget *parent, const QString &title,
                                                     const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton);

// The standard colour dialog without options; an invalid colour means cancelled.
using ColorDialog
    = std::function<QColor(const QColor &initial, QWidget *parent, const QString &title)>;
GRAPHORA_EXPORT void setColorDialog(ColorDialog dialog);
GRAPHORA_EXPORT QColor getColor(const QColor &initial, QWidget *parent, const QString &title);

// The standard font dialog without options; *ok tells whether the user confirmed.
using FontDialog
    = std::function<QFont(bool *ok, const QFont &initial, QWidget *parent, const QString &title)>;
GRAPHORA_EXPORT void setFontDialog(FontDialog dialog);
GRAPHORA_EXPORT QFont getFont(bool *ok, const QFont &initial, QWidget *parent,
                              const QString &title);

// A critical message box with an OK button.
using CriticalMessage
    = std::function<void(QWidget *parent, const QString &title, const QString &text)>;
GRAPHORA_EXPORT void setCriticalMessage(CriticalMessage message);
GRAPHORA_EXPORT void critical(QWidget *parent, const QString &title, const QString &text);

// Runs one of the library's own modal dialogs and returns its result code
// (QDialog::exec by default).
using DialogRunner = std::function<int(QDialog *dialog)>;
GRAPHORA_EXPORT void setDialogRunner(DialogRunner runner);
GRAPHORA_EXPORT int execDialog(QDialog *dialog);

// What the window system reports about the user's input, replaceable so that
// tests can drive the data marker under a headless platform.

// The keyboard modifiers held now (QGuiApplication::queryKeyboardModifiers).
using ModifiersQuery = std::function<Qt::KeyboardModifiers()>;
GRAPHORA_EXPORT void setModifiersQuery(ModifiersQuery query);
GRAPHORA_EXPORT Qt::KeyboardModifiers queryKeyboardModifiers();

// Whether one of the application's windows is active.
using ActiveWindowQuery = std::function<bool()>;
GRAPHORA_EXPORT void setActiveWindowQuery(ActiveWindowQuery query);
GRAPHORA_EXPORT bool hasActiveWindow();

} // namespace Graphora
