/*
 * Hands the parent to QObject and drops the other three arguments.
 */
#include "ScanEngineStandIns.h"

ScanDataManager::ScanDataManager(DeviceProxy *, ConfigurationManager *, Preferences *, QObject *parent)
    : QObject(parent)
{
}
