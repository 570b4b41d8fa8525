/*
 * Holds the registered host as a plain, unowned pointer; destroying a replaced host leaves the
 * newer registration alone.
 */
#include "AlarmHost.h"

namespace {
AlarmHost *registeredHost = nullptr;
}

AlarmHost::AlarmHost() = default;

AlarmHost::~AlarmHost()
{
    if (registeredHost == this)
        registeredHost = nullptr;
}

AlarmHost *AlarmHost::instance()
{
    return registeredHost;
}

void AlarmHost::setInstance(AlarmHost *host)
{
    registeredHost = host;
}
