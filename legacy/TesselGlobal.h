#pragma once

#include <QtGlobal>

#if defined(TESSEL_LIBRARY)
#define TESSEL_EXPORT Q_DECL_EXPORT
#else
#define TESSEL_EXPORT Q_DECL_IMPORT
#endif

namespace Tessel {
// The library's version text, "major.minor.patch".
TESSEL_EXPORT const char *version();
}

#include <QString>

namespace Tessel {
// The path of the library's own file ("" when it cannot be told).
TESSEL_EXPORT QString libraryFilePath();
} // namespace Tessel
