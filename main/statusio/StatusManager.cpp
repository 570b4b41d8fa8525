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
    emit analogInMapUpdated(SW::Analog_V, vinMap);
    emit analogInMapUpdated(SW::Analog_I, iinMap);
}

bool StatusManager::isRgaZ20() const
{
    return m_rgaParams && m_rgaParams->rtti() == 102;
}

void StatusManager::setSsQueryOpts(const QSharedPointer<QMap<int, int>> &opts)
{
    m_ssQueryOpts = opts;
    emit ssQueryOptsUpdated(isRgaZ20(), m_ssQueryOpts);
}
