/*
 * Keeps what the status views read, holding parameter sets, schedule and maps through guarded
 * pointers that turn null when the object is deleted. The step list exists in one of two forms, a
 * followed list or an own copy, and setCfgs(), followCfgs() and clearCfgs() each reset the other
 * form so that cfgs() and hasCfgs() can tell them apart by m_followedCfgs alone. The setters for
 * the analog maps and the query options store first and then announce; the others here store
 * silently.
 */
#include "StatusState.h"

#include "hyv/HyvParams.h"
#include "instrument/RgaZ20Params.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"

#include <QCoreApplication>

const QMap<int, QString> &queryOptionTexts()
{
    static const QMap<int, QString> texts = {
        {0, QCoreApplication::translate("StatusManager", "Disabled")},
        {1, QCoreApplication::translate("StatusManager", "Enabled")},
    };
    return texts;
}

StatusState::StatusState(QObject *parent)
    : QObject(parent)
    , m_ssQueryOpts(SSQueryMapSharedPointer::create())
{
}

HyvParams *StatusState::hyvParams() const
{
    return static_cast<HyvParams *>(m_hyvParams.data());
}

void StatusState::setHyvParams(HyvParams *params)
{
    m_hyvParams = params;
}

QList<BaseCfg *> StatusState::cfgs() const
{
    // The raw list pointer is dereferenced only while its owner lives, since the list may be gone
    // with it.
    if (m_followedCfgs)
        return m_cfgsOwner ? *m_followedCfgs : QList<BaseCfg *>();
    QList<BaseCfg *> live;
    live.reserve(m_copiedCfgs.size());
    for (const QPointer<BaseCfg> &cfg : m_copiedCfgs) {
        if (cfg)
            live.append(cfg.data());
    }
    return live;
}

bool StatusState::hasCfgs() const
{
    // An empty copied list still counts as set, unlike after clearCfgs().
    return m_followedCfgs ? !m_cfgsOwner.isNull() : m_hasCopiedCfgs;
}

void StatusState::setCfgs(const QList<BaseCfg *> &cfgs)
{
    m_followedCfgs = nullptr;
    m_cfgsOwner.clear();
    m_copiedCfgs.clear();
    for (BaseCfg *cfg : cfgs)
        m_copiedCfgs.append(cfg);
    m_hasCopiedCfgs = true;
}

void StatusState::followCfgs(const QList<BaseCfg *> *cfgs, QObject *owner)
{
    if (!cfgs || !owner) {
        clearCfgs();
        return;
    }
    m_copiedCfgs.clear();
    m_hasCopiedCfgs = false;
    m_followedCfgs = cfgs;
    m_cfgsOwner = owner;
}

void StatusState::clearCfgs()
{
    m_followedCfgs = nullptr;
    m_cfgsOwner.clear();
    m_copiedCfgs.clear();
    m_hasCopiedCfgs = false;
}

Schedule *StatusState::schedule() const
{
    return static_cast<Schedule *>(m_schedule.data());
}

void StatusState::setSchedule(Schedule *schedule)
{
    m_schedule = schedule;
}

void StatusState::setPressureReduction(bool enabled, double factor)
{
    m_pressureReduction = enabled;
    m_pressureReductionFactor = factor;
}

void StatusState::setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap)
{
    m_vinMap = vinMap;
    m_iinMap = iinMap;
    // Both maps are stored before the first signal, so a slot reading either one sees the new
    // pair.
    emit analogInMapUpdated(SW::Analog_V, vinMap);
    emit analogInMapUpdated(SW::Analog_I, iinMap);
}

bool StatusState::isRgaZ20() const
{
    return m_rgaParams && m_rgaParams->rtti() == RgaZ20Params::Rtti;
}

void StatusState::setSsQueryOpts(const SSQueryMapSharedPointer &opts)
{
    m_ssQueryOpts = opts;
    emit ssQueryOptsUpdated(isRgaZ20(), m_ssQueryOpts);
}
