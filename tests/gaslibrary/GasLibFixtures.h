#pragma once

#include <QString>

// The hand-written library and JCAMP-DX files of the gas library tests.
inline QString fixture(const char *name)
{
    return QStringLiteral(FIXTURE_DIR "/") + QLatin1String(name);
}
