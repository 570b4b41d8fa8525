#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Under Xvfb, a test keeps a picture of a window in the folder named by the
// environment variable, for a person to look at. True when no folder is set
// or the picture was written.
inline bool keepWidgetShot(const char *variable, QWidget *widget, const QString &fileName)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty())
        return true;
    return QDir().mkpath(folder) && widget->grab().save(QDir(folder).filePath(fileName));
}
