#pragma once

#include <QByteArray>
#include <QString>

// The RAM loader that bootloaders older than version 100 need before they
// take a new image. It is the instrument's own code: the build embeds the
// file it is given together with its SHA-256, and a job writes it to RAM only
// when the bytes still match that pin. A build given no loader embeds a
// marked placeholder that is never sent.
struct FwLoader
{
    static constexpr int Size = 6912;
    static constexpr quint32 RamAddress = 0x20000000;
    static constexpr quint32 EntryAddress = 0x20000058;

    QByteArray bytes;
    QByteArray pinnedSha256; // lower-case hexadecimal
    bool placeholder = false;

    // The loader this program was built with.
    static FwLoader builtIn();

    // Why the loader must not be sent, or an empty text when it may.
    QString problem() const;
};
