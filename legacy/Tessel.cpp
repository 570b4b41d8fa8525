#include "TesselGlobal.h"

namespace Tessel {
const char *version()
{
    return "4.4.2";
}
}
