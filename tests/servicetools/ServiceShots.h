#pragma once

#include <QDir>
#include <QWidget>

// Under Xvfb, SERVICE_SHOTS=<folder> keeps a picture of a dialog as name.png.
inline void keepShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("SERVICE_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
