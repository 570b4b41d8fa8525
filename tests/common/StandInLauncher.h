#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A stand-in for the desktop's launcher, found as xdg-open on the PATH while
// it lives: a shell script that notes the file it was handed, then does what
// the test gives it (prints, exits with a status, crashes).
class StandInLauncher
{
public:
    explicit StandInLauncher(const QByteArray &behaviour)
        : m_path(qgetenv("PATH"))
    {
        QFile script(m_folder.filePath(QStringLiteral("xdg-open")));
        m_ready = m_folder.isValid() && script.open(QIODevice::WriteOnly)
            && script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"" + handedNote().toLocal8Bit()
                            + "\"\n" + behaviour + '\n')
                > 0
            && script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_folder.path().toLocal8Bit() + ':' + m_path);
    }
    ~StandInLauncher() { qputenv("PATH", m_path); }
    StandInLauncher(const StandInLauncher &) = delete;
    StandInLauncher &operator=(const StandInLauncher &) = delete;

    bool ready() const { return m_ready; }
    // The file the launcher was handed; empty until it ran.
    QString handed() const
    {
        QFile note(handedNote());
        return note.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(note.readAll()) : QString();
    }

private:
    QString handedNote() const { return m_folder.filePath(QStringLiteral("handed")); }

    QByteArray m_path;
    QTemporaryDir m_folder;
    bool m_ready = false;
};
