/*
 * Exposes VAPOMON_VERSION to callers as a plain C string.
 */
#include "GraphoraGlobal.h"
#include "SuiteConfig.h"

namespace Graphora {
const char *version()
{
    return VAPOMON_VERSION;
}
} // namespace Graphora
