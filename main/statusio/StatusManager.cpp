#include "StatusManager.h"

StatusManager::StatusManager(QObject *parent)
    : QObject(parent)
    , m_ssQueryOpts(QSharedPointer<QMap<int, int>>::create())
{
}

void StatusManager::setPressureReduction(bool enabled, double factor)
{
    m_pressureReduction = enabled;
    m_pressureReductionFactor = factor;
}

void StatusManager::setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap)
{
    m_vinMap = vinMap;
    m_iinMap = iinMap;
}
