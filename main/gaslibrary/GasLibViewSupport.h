#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class Preferences;
class QWidget;

// What the gas library's windows need of the program around them, and their
// blocking message boxes, replaceable so that tests and headless runs answer
// them. Installing an empty function restores the platform's box.
namespace GasLibViews {

// The preferences of the running program (through the scan plots' host), or
// null outside the program.
Preferences *preferences();

// The library file the windows open: the preferences' file made absolute
// against the program's folder, else the default library file.
QString libraryFilePath();

// A blocking message box. Without a question it has OK only; with one it
// offers OK and Cancel and tells whether the user chose OK.
using MessageBox = std::function<bool(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                      const QString &text, bool question)>;
void setMessageBox(MessageBox box);

void critical(QWidget *parent, const QString &title, const QString &text);
// A warning with OK and Cancel; true only for OK.
bool confirm(QWidget *parent, const QString &title, const QString &text);

} // namespace GasLibViews
