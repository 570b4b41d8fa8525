/*
 * Runs a spin box's event handler and undoes what it did to the typed text.
 */
#include "SpinBoxes.h"

#include <QSignalBlocker>

void NumberFields::Internal::keepTypedText(QAbstractSpinBox *box, QLineEdit *edit,
                                           const std::function<void()> &handle)
{
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    {
        const QSignalBlocker blocker(box);
        handle();
    }
    if (edit->text() == typed)
        return;
    edit->setText(typed);
    // setText leaves the cursor at the end, so it goes back afterwards.
    edit->setCursorPosition(cursor);
}
