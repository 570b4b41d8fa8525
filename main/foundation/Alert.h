#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

class QWidget;

// Message boxes that never block the event loop nor any window: each box is
// shown non-modal over its parent (above the active modal dialog instead,
// as Prompts::boxParent has it), the call returns at once and the box
// deletes itself when it closes.
class Alert : public QObject
{
    Q_OBJECT

public:
    // Called with the box when the user accepts a box with a check box; the
    // callback reads the check box and the box's object name, which names
    // the question.
    using CheckBoxCallback = void (*)(QObject *box);

    static QMessageBox *createMessageBox(QWidget *parent, const QString &title,
                                         const QString &text);
    // The box of the with-check-box functions below, not shown yet, for a
    // caller that shows it in its own way.
    static QMessageBox *createMessageBoxWithCheckBox(QMessageBox::Icon icon, QWidget *parent,
                                                     const QString &title, const QString &text,
                                                     const QString &objectName,
                                                     const QString &checkBoxText,
                                                     Qt::CheckState checkState,
                                                     CheckBoxCallback callback);
    // Shows a box of createMessageBox and returns at once. QDialog::open
    // would make the box window-modal and so block the window under it.
    static void showModeless(QMessageBox *box);

    static void information(QWidget *parent, const QString &title, const QString &text,
                            const QString &objectName = QString());
    static void warning(QWidget *parent, const QString &title, const QString &text,
                        const QString &objectName = QString());
    static void critical(QWidget *parent, const QString &title, const QString &text,
                         const QString &objectName = QString());

    static void informationWithCheckBox(QWidget *parent, const QString &title, const QString &text,
                                        const QString &objectName, const QString &checkBoxText,
                                        Qt::CheckState checkState, CheckBoxCallback callback);
    static void warningWithCheckBox(QWidget *parent, const QString &title, const QString &text,
                                    const QString &objectName, const QString &checkBoxText,
                                    Qt::CheckState checkState, CheckBoxCallback callback);
    static void criticalWithCheckBox(QWidget *parent, const QString &title, const QString &text,
                                     const QString &objectName, const QString &checkBoxText,
                                     Qt::CheckState checkState, CheckBoxCallback callback);

    static void selfClosingInformation(QWidget *parent, const QString &title, const QString &text,
                                       int seconds, const QString &objectName = QString());

private:
    static void messageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                           const QString &text, const QString &objectName);
    static void messageBoxWithCheckBox(QMessageBox::Icon icon, QWidget *parent,
                                       const QString &title, const QString &text,
                                       const QString &objectName, const QString &checkBoxText,
                                       Qt::CheckState checkState, CheckBoxCallback callback);
};
