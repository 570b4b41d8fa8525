#pragma once

#include "mainwindow/ProgramLauncher.h"

#include <QList>
#include <QString>
#include <QStringList>

// Takes the place of the program launcher while it lives: records each
// start's program and argument list and answers with startResult.
struct RecordingLauncher
{
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    QList<Start> starts;
    bool startResult = true;

    RecordingLauncher()
    {
        ProgramLauncher::setLaunch([this](const QString &program, const QStringList &arguments) {
            starts.append({program, arguments});
            return startResult;
        });
    }
    ~RecordingLauncher() { ProgramLauncher::setLaunch({}); }
    RecordingLauncher(const RecordingLauncher &) = delete;
    RecordingLauncher &operator=(const RecordingLauncher &) = delete;
};
