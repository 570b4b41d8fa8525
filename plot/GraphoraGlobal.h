#pragma once

#include <QtGlobal>

#if defined(GRAPHORA_LIBRARY)
#define GRAPHORA_EXPORT Q_DECL_EXPORT
#else
#define GRAPHORA_EXPORT Q_DECL_IMPORT
#endif

namespace Graphora {
// The library's version text, "major.minor.patch".
GRAPHORA_EXPORT const char *version();
} // namespace Graphora
