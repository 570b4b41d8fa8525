#include "DockManager.h"

#include <QJsonArray>

DockManager::DockManager(ScanDataManager *scanData, QObject *parent)
    : QObject(parent)
    , m_scanData(scanData)
{
}

void DockManager::saveViews(QJsonObject &jObj) const
{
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
