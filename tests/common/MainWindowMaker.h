#pragma once

#include "mainwindow/MainWindow.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// A main window started as the program would be, with these options after
// the program name.
inline std::unique_ptr<MainWindow> makeMainWindow(const QList<QByteArray> &options = {})
{
    QList<QByteArray> arguments {QByteArray("vapomon")};
    arguments += options;
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    int argc = int(argv.size());
    return std::make_unique<MainWindow>(argc, argv.data());
}
