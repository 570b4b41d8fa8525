/*
 * Sets up logging before the Qt application object exists, runs the main window's event loop, then
 * takes everything down in reverse order. The log worker therefore outlives the widgets, and
 * messages from their destructors still have somewhere to go.
 */
#include "foundation/AppLog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProgramStyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QStandardPaths>

#include <cstdlib>

int main(int argc, char *argv[])
{
    const QString tempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString logFolder = AppLog::logFolder(tempFolder);

    auto *logWorker = new AppLog::LogWorker;
    const QString loggerId = QStringLiteral("pid%1").arg(QCoreApplication::applicationPid());
    const bool haveFile = !logFolder.isEmpty()
                          && logWorker->addFileSink(logFolder, QStringLiteral("vapomon"), loggerId);
    AppLog::setWorker(logWorker);
    // Help, version and command-line errors end the process through exit():
    // what is still queued must reach the file all the same.
    std::atexit([] {
        // The null check covers a normal return from main, where the worker has already been unset
        // and deleted by the time this handler runs.
        if (AppLog::LogWorker *worker = AppLog::worker())
            worker->shutdown();
    });
    qInstallMessageHandler(AppLog::messageHandler);
    logFileName = logWorker->fileName();
    if (haveFile)
        qInfo() << "logFileName =" << logFileName;
    else
        qWarning() << "Failed to create a log file in" << tempFolder << "- logging to stderr only";

    int exitCode = 0;
    {
        auto *application = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("fusion"));
        auto *mainWindow = new MainWindow(argc, argv);
        application->installEventFilter(mainWindow);
        mainWindow->setStyleSheet(programStyleSheet());
        mainWindow->show();
        exitCode = QApplication::exec();
        // The window goes first because widgets need a living QApplication, also while they are
        // destroyed.
        delete mainWindow;
        delete application;
    }

    // Unset before the delete, so that nothing fetches a dangling worker.
    AppLog::setWorker(nullptr);
    delete logWorker;
    return exitCode;
}
