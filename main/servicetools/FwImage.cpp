/*
 * Turns an image file into the padded body, end address and header that a job sends, or into an
 * error text. The checks run in order: open, size, complete read, blank body, checksum file. The
 * first one that fails returns with the error set and the image still at its defaults, so callers
 * test the error before they use the image.
 */
#include "FwImage.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// One past the last 32-bit address; kept in 64 bits because a quint32 cannot hold it.
constexpr qint64 AddressLimit = qint64(1) << 32;

// Rounds up to a multiple of 16: 17 becomes 32, while 32 stays 32.
qint64 paddedToLine(qint64 length)
{
    return (length + 15) / 16 * 16;
}

// The first word of a "sha256sum" line beside the image, when there is such a file.
QString checkSumMismatch(const QString &path, const QByteArray &sha)
{
    const QString sumPath = path + QStringLiteral(".sha256");
    // The checksum file is optional: without one the image passes unchecked.
    if (!QFileInfo::exists(sumPath))
        return {};
    const QString shown = QDir::toNativeSeparators(sumPath);
    QFile sumFile(sumPath);
    if (!sumFile.open(QIODevice::ReadOnly))
        return QObject::tr("Cannot read the checksum file %1.").arg(shown);
    // An empty file yields an empty word here, which matches no digest and so counts as a
    // mismatch.
    const QByteArray expected = sumFile.read(4096).simplified().split(' ').value(0).toLower();
    if (expected != sha)
        return QObject::tr("The firmware image does not match its checksum file %1.").arg(shown);
    return {};
}

} // namespace

FwImageLoad loadFwImage(const QString &path)
{
    FwImageLoad load;
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.error
            = QObject::tr("Cannot open the firmware image %1: %2").arg(shown, file.errorString());
        return load;
    }
    const qint64 fileSize = file.size();
    // A file of exactly 16 bytes is refused too, so the body below has at least one byte.
    if (fileSize <= FwImage::HeaderSize) {
        load.error = QObject::tr("The firmware image %1 is too short: it needs a 16-byte header "
                                 "and at least one byte of firmware.")
                         .arg(shown);
        return load;
    }
    // Refused before reading, so that a huge file is not pulled into memory.
    if (FwImage::StartAddress + paddedToLine(fileSize - FwImage::HeaderSize) >= AddressLimit) {
        load.error
            = QObject::tr("The firmware image %1 ends beyond the 32-bit address range.").arg(shown);
        return load;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != fileSize) {
        load.error = QObject::tr("Cannot read the whole firmware image %1.").arg(shown);
        return load;
    }
    QByteArray body = bytes.mid(FwImage::HeaderSize);
    if (std::all_of(body.begin(), body.end(), [](char c) { return c == char(0xFF); })) {
        load.error = QObject::tr("The firmware image %1 holds no firmware: its body is all 0xFF.")
                         .arg(shown);
        return load;
    }
    // Hashed before padding and with the header, so it equals the digest of the file on disk.
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (const QString mismatch = checkSumMismatch(path, sha); !mismatch.isEmpty()) {
        load.error = mismatch;
        return load;
    }

    FwImage &image = load.image;
    // A 20-byte body gets 12 bytes of 0xFF and ends at 0x1020.
    body.append(paddedToLine(body.size()) - body.size(), char(0xFF));
    if (body.size() > image.data.size())
        image.data.resize(body.size());
    // Overwrites the front of the buffer only; what lies behind the body keeps its 0xFF fill.
    image.data.replace(0, body.size(), body);
    image.header = bytes.left(FwImage::HeaderSize);
    // The cast cannot truncate, since the address check above kept the end below 2^32.
    image.end = FwImage::StartAddress + quint32(body.size());
    image.fileSha256 = sha;
    qInfo() << "Firmware image" << shown << "size" << image.size() << "end"
            << QStringLiteral("0x%1").arg(image.end, 8, 16, QLatin1Char('0')) << "SHA-256" << sha;
    return load;
}
