#pragma once

#include <QString>

#include <functional>

class QWidget;

// The platform's folder and file choosers behind a replaceable function, so
// that tests and headless runs can answer them. An empty answer means
// cancelled; installing an empty function restores the platform's chooser.

// Arguments as QFileDialog::getExistingDirectory with only folders shown.
using FolderChooser
    = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;
void setFolderChooser(FolderChooser chooser);
QString chooseFolder(QWidget *parent, const QString &caption, const QString &start);

// Arguments as QFileDialog::getOpenFileName.
using OpenFileChooser = std::function<QString(QWidget *parent, const QString &caption,
                                              const QString &start, const QString &filter)>;
void setOpenFileChooser(OpenFileChooser chooser);
QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &start,
                       const QString &filter);
