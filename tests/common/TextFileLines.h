#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The lines of a text file without the empty one after its last line end;
// empty when the file cannot be read.
inline QStringList textFileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
