/*
 * Pairs the RAM loader from the program's resources with the digest and placeholder mark set at
 * build time, and decides from them whether it may be sent.
 */
#include "FwLoader.h"

#include <QCryptographicHash>
#include <QFile>

FwLoader FwLoader::builtIn()
{
    FwLoader loader;
    QFile file(QStringLiteral(":/firmware/rga-ram-loader.bin"));
    // A resource that does not open leaves the bytes empty, which problem() reports as a missing
    // loader.
    if (file.open(QIODevice::ReadOnly))
        loader.bytes = file.readAll();
    loader.pinnedSha256 = QByteArrayLiteral(VAPOMON_FW_LOADER_SHA256);
    loader.placeholder = VAPOMON_FW_LOADER_PLACEHOLDER != 0;
    return loader;
}

QString FwLoader::problem() const
{
    // Tested first, so that a build without a loader is not reported as a digest mismatch.
    if (placeholder || bytes.isEmpty())
        return QStringLiteral("This program was built without the instrument's RAM loader, which "
                              "bootloaders older than version 100 need. Nothing was erased; use a "
                              "build that carries the loader.");
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (bytes.size() != Size || pinnedSha256.isEmpty() || sha != pinnedSha256.toLower())
        return QStringLiteral("The RAM loader does not match its pinned SHA-256. Nothing was "
                              "written to the instrument.");
    return {};
}
