/*
 * Supplies the version text and finds the library's path by asking the dynamic loader which file
 * contains libraryFilePath.
 */
#include "SuiteConfig.h"
#include "TesselGlobal.h"

#include <QFile>

#include <dlfcn.h>

namespace Tessel {
const char *version()
{
    return VAPOMON_VERSION;
}

QString libraryFilePath()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&libraryFilePath), &info) == 0 || !info.dli_fname)
        return QString();
    return QFile::decodeName(info.dli_fname);
}
} // namespace Tessel
