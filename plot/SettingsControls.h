#pragma once

#include <qwt_text.h>

class QAbstractButton;
class QLineEdit;

// Titles and label formats held by the controls of the settings pages: a text
// edit, a font button and a colour button. Library-internal.
namespace Graphora::Internal {

// The current title with what the controls changed: the edit's text
// (automatic format), the font button's font and the colour button's colour.
QwtText titleFromControls(const QwtText &current, const QLineEdit *edit,
                          const QAbstractButton *fontButton, const QAbstractButton *colorButton);
void showTitle(const QwtText &title, QLineEdit *edit, QAbstractButton *fontButton,
               QAbstractButton *colorButton);

// Font and colour of a label, without text.
QwtText labelFromButtons(const QAbstractButton *fontButton, const QAbstractButton *colorButton);
void showLabel(const QwtText &label, QAbstractButton *fontButton, QAbstractButton *colorButton);

} // namespace Graphora::Internal
