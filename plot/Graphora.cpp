#include "GraphoraGlobal.h"

namespace Graphora {
const char *version()
{
    return "4.4.2";
}
} // namespace Graphora
