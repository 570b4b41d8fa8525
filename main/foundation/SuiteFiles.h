#pragma once

#include <QString>
#include <QStringList>

// Where the suite's programs find the files that ship with them (help,
// sounds, default gas library and settings file, command guides) and each
// other. A build tree keeps them beside the programs; an installed suite
// keeps them in its data folder (share/vapomon beside bin), and a package
// may put them into any folder of XDG_DATA_DIRS.
namespace SuiteFiles {

// The folders searched for a shipped file, in order: the program's own
// folder, the installed data folder, then vapomon/ in each XDG data folder.
QStringList dataFolders();

// The full path of the first file or folder named relativePath in the data
// folders. When none holds it, its path in the program's folder, so that a
// message names the place it was expected. An absolute path is returned as is.
QString dataFile(const QString &relativePath);

// A program of the suite: beside this one (build tree, or both in bin), else
// in the installed folder of helper programs; when neither has it, its path
// beside this program.
QString program(const QString &name);

} // namespace SuiteFiles
