#include "HyvDataManager.h"

HyvDataManager::HyvDataManager(DeviceProxy *, Preferences *, QObject *parent)
    : QObject(parent)
{
}
