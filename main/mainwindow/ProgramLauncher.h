#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Starts further processes of this program (a data file opened while an
// instrument is connected, a new window). The start goes through one
// replaceable function, so that tests record the argument list instead of
// starting a program.
namespace ProgramLauncher {

// Starts the program detached with the arguments and an empty working
// directory; true when it started.
using Launch = std::function<bool(const QString &program, const QStringList &arguments)>;
// An empty function restores QProcess::startDetached.
void setLaunch(Launch launch);
bool startDetached(const QString &program, const QStringList &arguments);

// The program file: the first command-line argument when it names a file,
// else the running application's own file.
QString programPath(const QString &firstArgument);

// Starts a new window of this program. A start that fails is logged as
// critical and shown to the user in a critical box parented to parent.
bool startNewWindow(QWidget *parent, const QString &program, const QStringList &arguments);

} // namespace ProgramLauncher
