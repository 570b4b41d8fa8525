#pragma once

#include <QString>

class QLineEdit;
class QToolButton;
class QWidget;

// Pieces the step editors share: named controls, the collapsible options
// part and the background-subtraction texts and file choice.
namespace EditorWidgets {

template<typename Widget> Widget *named(QWidget *parent, const char *name)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The same text as tool tip and status tip.
void setTips(QWidget *widget, const QString &tip);

// The "More Options" part: the container shown with a down arrow, or
// hidden with a right arrow.
void setOptionsOpen(QToolButton *button, QWidget *container, bool open);
// Opens the part when it is collapsed, collapses it when it is open.
void toggleOptions(QToolButton *button, QWidget *container);

// The background-subtraction description, long while it is on.
QString bgDescription(bool on);

// Lets the user pick a background data file, starting at the edit's path
// or the last data-file location; a chosen file replaces the edit's text.
void chooseBgDataFile(QWidget *parent, QLineEdit *edit);

} // namespace EditorWidgets
