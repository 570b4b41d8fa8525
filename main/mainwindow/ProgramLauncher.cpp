/*
 * Sends each start through one stored function, or through QProcess when that function is empty.
 * startNewWindow builds on startDetached and adds the report of a failure.
 */
#include "ProgramLauncher.h"

#include "foundation/Alert.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace ProgramLauncher {

namespace {
Launch &launchFunction()
{
    // A local static is built on first use, so setLaunch works at any point of the program's
    // start.
    static Launch launch;
    return launch;
}
} // namespace

void setLaunch(Launch launch)
{
    launchFunction() = std::move(launch);
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    if (launchFunction())
        return launchFunction()(program, arguments);
    return QProcess::startDetached(program, arguments, QString());
}

QString programPath(const QString &firstArgument)
{
    // Some platforms start programs with a bare name or none at all.
    if (!firstArgument.isEmpty() && QFileInfo(firstArgument).isFile())
        return QFileInfo(firstArgument).absoluteFilePath();
    // Reached for an empty argument, a bare name that is no file here, or a directory.
    return QCoreApplication::applicationFilePath();
}

bool startNewWindow(QWidget *parent, const QString &program, const QStringList &arguments)
{
    if (startDetached(program, arguments))
        return true;
    const QString message =
        QCoreApplication::translate("ProgramLauncher", "Failed to start a new window (%1).").arg(program);
    // The log gets the arguments too, while the box names only the program.
    qCritical().noquote() << message << arguments.join(QLatin1Char(' '));
    Alert::critical(parent, QCoreApplication::translate("ProgramLauncher", "Error"), message);
    return false;
}

} // namespace ProgramLauncher
