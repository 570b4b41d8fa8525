#include "DockManager.h"

DockManager::DockManager(ScanDataManager *scanData, QObject *parent)
    : QObject(parent)
    , m_scanData(scanData)
{
}
