/*
 * Asks the user for a folder or file through an installed function if there is one, otherwise
 * through Qt's dialog. Each setter replaces the function that its matching choose call looks up.
 */
#include "FileChoosers.h"

#include <QFileDialog>

namespace {

FolderChooser &folderChooser()
{
    // Created on first use, so a chooser can be installed at any point during start-up.
    static FolderChooser chooser;
    return chooser;
}

OpenFileChooser &openFileChooser()
{
    static OpenFileChooser chooser;
    return chooser;
}

} // namespace

void setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

QString chooseFolder(QWidget *parent, const QString &caption, const QString &start)
{
    if (folderChooser())
        return folderChooser()(parent, caption, start);
    return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

void setOpenFileChooser(OpenFileChooser chooser)
{
    openFileChooser() = std::move(chooser);
}

QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &start,
                       const QString &filter)
{
    if (openFileChooser())
        return openFileChooser()(parent, caption, start, filter);
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}
