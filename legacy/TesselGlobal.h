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
