#pragma once

#include <QByteArray>
#include <QString>

// A firmware image as the jobs send it: the flash contents from the start
// address (the file's body, padded with 0xFF to whole 16-byte lines) and the
// 16-byte header the instrument reads itself.
struct FwImage
{
    static constexpr quint32 StartAddress = 0x1000;
    static constexpr int HeaderSize = 16;
    static constexpr qsizetype DefaultDataSize = 0x40000;

    quint32 start = StartAddress;
    quint32 end = StartAddress;
    QByteArray data = QByteArray(DefaultDataSize, char(0xFF));
    QByteArray header;
    QByteArray fileSha256; // lower-case hexadecimal, of the whole file

    quint32 size() const { return end - start; }
    // The bytes a job sends.
    QByteArray body() const { return data.left(size()); }
};

// Reads and checks an image file (extension "enb") before anything goes to
// the instrument. An empty error means the image is ready.
struct FwImageLoad
{
    FwImage image;
    QString error;
};
FwImageLoad loadFwImage(const QString &path);
