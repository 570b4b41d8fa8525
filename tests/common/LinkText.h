#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

// A symbolic link's own text, as the user wrote it; empty for no link.
inline QByteArray linkText(const QString &link)
{
    QByteArray text(4096, '\0');
    const ssize_t size
        = ::readlink(QFile::encodeName(link).constData(), text.data(), size_t(text.size()));
    text.truncate(size < 0 ? 0 : size);
    return text;
}
