/*
 * Keeps one program-wide pointer to the host; destroying the registered host resets it to null, so
 * lookups never return a destroyed one.
 */
#include "ScanViewHost.h"

namespace {
ScanViewHost *registeredHost = nullptr;
}

ScanViewHost::ScanViewHost() = default;

ScanViewHost::~ScanViewHost()
{
    // Another host may have been registered since, and that registration must stay.
    if (registeredHost == this)
        registeredHost = nullptr;
}

ScanViewHost *ScanViewHost::instance()
{
    return registeredHost;
}

void ScanViewHost::setInstance(ScanViewHost *host)
{
    registeredHost = host;
}
