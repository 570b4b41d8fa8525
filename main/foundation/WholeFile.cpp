#include "foundation/WholeFile.h"

#include <QSaveFile>

bool WholeFile::save(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Unbuffered: QSaveFile checks only its own writes, and a buffered one
    // that fails later, in the flush at commit, would still replace the old
    // file with what reached the disk (nothing, on a full disk).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        // A short write is retried, so that the reason reported is the
        // system's (no space left, file too large).
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            if (error)
                *error = file.errorString();
            file.cancelWriting();
            return false;
        }
        done += written;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
