#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the run editor asks of the user and of the window above it, each
// replaceable so that tests and headless runs answer it. Installing an empty
// function restores the default. Its message boxes go through the plot
// library's (Graphora::critical).
namespace EditorHooks {

// Arguments as QFileDialog::getOpenFileName; an empty answer means cancelled.
using OpenFileDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &dir, const QString &filter)>;
void setOpenFileDialog(OpenFileDialog dialog);
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter);

// The folder of the last opened data file; the main window installs its own.
// Empty without one.
using LocationQuery = std::function<QString()>;
void setLastDataFileLocation(LocationQuery query);
QString lastDataFileLocation();

} // namespace EditorHooks
