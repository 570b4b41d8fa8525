#include "GasLibrary.h"

#include "foundation/SharedHelpers.h"

QString GasLibrary::defaultFilePath()
{
    return appDataDir() + QStringLiteral("/gaslib.json");
}
