#include "ScanEngineStandIns.h"

ConfigurationManager::ConfigurationManager(DeviceProxy *, RegistryManager *, QObject *parent)
    : QObject(parent)
{
}

ScanDataManager::ScanDataManager(DeviceProxy *, ConfigurationManager *, Preferences *, QObject *parent)
    : QObject(parent)
{
}
