#include "DockManager.h"

#include <QJsonArray>

DockManager::DockManager(ScanDataManager *scanData, QObject *parent)
    : QObject(parent)
    , m_scanData(scanData)
{
}

void DockManager::saveViews(QJsonObject &jObj) const
{
    // No docks yet: the dock views a view file already holds stay as they were.
    if (!jObj.contains(QStringLiteral("dockWidgets")))
        jObj.insert(QStringLiteral("dockWidgets"), QJsonArray());
}

int DockManager::restoreViews(const QJsonObject &jObj)
{
    return jObj.contains(QStringLiteral("dockWidgets")) ? 0 : 206;
}

void DockManager::setDataUnit(int unit)
{
    m_dataUnit = unit;
}
