/*
 * Feeds the groups of user-defined signals from the scan data, along two paths. During a run,
 * onRunInitiated gathers the linked ids of all groups into one map, and at each cycle end collect
 * refreshes that map and every group is evaluated from it. For cycles already held by the scan
 * data, recomputeSignal rebuilds one signal from the first cycle on, writing straight into its
 * variables. Both paths read only spectrum and PvsT steps, and a link that finds no such step
 * evaluates with udsMissingValue.
 */
#include "UdsDataManager.h"

#include "UdsCfg.h"
#include "UdsData.h"
#include "scan/ScanDataManager.h"

#include <QDebug>

UdsDataManager::UdsDataManager(ScanDataManager *scanData, QObject *parent)
    : QObject(parent)
    , m_scanData(scanData)
{
    // Without scan data there is nothing to connect to, and the groups are merely held.
    if (!scanData)
        return;
    m_preferences = scanData->preferences();
    connect(scanData, &ScanDataManager::runInitiated, this, &UdsDataManager::onRunInitiated);
    connect(scanData, &ScanDataManager::cycleEnded, this, &UdsDataManager::onCycleEnded);
    connect(scanData, &ScanDataManager::runEnded, this, &UdsDataManager::runEnded);
}

UdsDataManager::UdsDataManager(ScanDataManager *scanData, HyvDataManager *, QObject *parent)
    : UdsDataManager(scanData, parent)
{
}

UdsDataManager::~UdsDataManager()
{
    const QMap<int, UdsGroupData *> groups = std::exchange(m_groups, {});
    qDeleteAll(groups);
}

// The manager becomes the group's owner only when this returns true; after a refusal the group
// still belongs to the caller. A group added once the start time is known gets it right away.
bool UdsDataManager::insertSigGroup(int id, UdsGroupData *group)
{
    if (!group)
        return false;
    if (m_groups.contains(id)) {
        qWarning() << "UdsDataManager::insertSigGroup" << "Id" << id << "exists";
        return false;
    }
    if (m_scanStartTime)
        group->setScanStartTime(m_scanStartTime);
    group->setParent(this);
    m_groups.insert(id, group);
    return true;
}

ScanDataManager *UdsDataManager::scanDataManager() const
{
    return m_scanData.data();
}

bool UdsDataManager::isRunning() const
{
    return m_scanData && m_scanData->isRunning();
}

// Updates only keys already in the map and adds none, so the caller decides which signals are
// read. Returns the first time that is not negative among the steps, or -1 if there is none. The
// scan data must not be null here.
double UdsDataManager::collect(QMap<int, double> &values, int cycle) const
{
    double t = -1.0;
    const QList<BaseStepData *> &steps = m_scanData->steps();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const BaseStepData *step = steps.at(i);
        // Taken ahead of the mode test, so a step without usable data can still supply the time.
        if (t < 0)
            t = step->timeAt(cycle);
        const int mode = step->dataMode();
        if (!isSpectrumMode(mode) && !isPvstMode(mode))
            continue;
        // The keys of one step are contiguous: the step is their high part.
        const int first = udsLinkedId(int(i), 0);
        // For step 1 the keys run from 65536 up to, but not including, 131072, which is where step
        // 2 begins.
        const int last = udsLinkedId(int(i) + 1, 0);
        for (auto it = values.lowerBound(first); it != values.end() && it.key() < last; ++it)
            it.value() = step->intensityById(udsSignalOf(it.key()), cycle);
    }
    return t;
}

// Prepares the groups before runInitiated is emitted, so that listeners find them empty and with
// the new start time.
void UdsDataManager::onRunInitiated()
{
    m_scanStartTime = nullptr;
    if (m_scanData && m_scanData->stepCount() > 0) {
        for (const BaseStepData *step : m_scanData->steps()) {
            const int mode = step->dataMode();
            if (isSpectrumMode(mode) || isPvstMode(mode)) {
                // The start time comes from the first step with usable data; if there is none, the
                // groups get null.
                m_scanStartTime = step->scanStartTime();
                break;
            }
        }
        // Starts afresh so that ids linked only in an earlier run are dropped. Each id begins as
        // missing and stays so unless a step supplies it; an id used by several signals takes one
        // entry.
        m_collected.clear();
        for (const UdsGroupData *group : std::as_const(m_groups)) {
            QList<int> ids;
            group->linkedIds(ids);
            for (int id : std::as_const(ids))
                m_collected.insert(id, udsMissingValue);
        }
    }
    for (UdsGroupData *group : std::as_const(m_groups)) {
        group->setScanStartTime(m_scanStartTime);
        group->clearData();
    }
    emit runInitiated();
}

void UdsDataManager::onCycleEnded()
{
    if (m_scanData) {
        const double t = collect(m_collected, -1);
        // Each group gets its values and then the time, once per cycle, which keeps both lists
        // equally long. The signals follow after the loop, so receivers already see the new cycle.
        for (UdsGroupData *group : std::as_const(m_groups)) {
            group->evaluateAll(m_collected);
            group->appendTime(t);
        }
    }
    emit dataUpdated();
    emit cycleEnded();
}

// Discards the signal's values and times and computes them again for all cycles. It emits nothing
// itself, so that recomputeGroup can announce many signals at once.
void UdsDataManager::recomputeSignal(int groupId, int signalId)
{
    const UdsGroupData *group = m_groups.value(groupId);
    UdsData *data = group ? group->data(signalId) : nullptr;
    if (!data)
        return;
    data->clear();
    UdsCfg *cfg = data->cfg();
    if (!cfg || !m_scanData)
        return;

    // Each linked id once, in ascending order, with the step its step part
    // names; an id naming no data step keeps the missing value. The values
    // go straight into the variables: every id is known here, so binding
    // through a map would only cost time over a long file.
    struct Link
    {
        const BaseStepData *step = nullptr;
        int signal = 0;
        double value = udsMissingValue;
        QList<UdsExprVar *> vars;
    };
    const QList<BaseStepData *> &steps = m_scanData->steps();
    QMap<int, Link> byId;
    for (UdsExprVar *var : cfg->exprVars()) {
        if (var->varType != UdsExprVar::Linked)
            continue;
        // Variables with the same linked id share one entry, so the step is asked once per cycle
        // however many variables use it.
        Link &link = byId[var->linkedId];
        link.vars.append(var);
        // Id 131100 gives step 2 and signal 28. The range test also covers a negative id, whose
        // step part is negative.
        const int index = udsStepOf(var->linkedId);
        const BaseStepData *step = index >= 0 && index < steps.size() ? steps.at(index) : nullptr;
        if (step && (isSpectrumMode(step->dataMode()) || isPvstMode(step->dataMode())))
            link.step = step;
        link.signal = udsSignalOf(var->linkedId);
    }
    QList<Link> links = byId.values();

    const int cycles = m_scanData->cycleCount();
    data->reserve(cycles);
    for (int c = 0; c < cycles; ++c) {
        double t = -1.0;
        for (qsizetype i = 0; i < steps.size() && t < 0; ++i)
            t = steps.at(i)->timeAt(c);
        // A link without a step writes the missing value each time, so a variable cannot keep a
        // number left from an earlier evaluation.
        for (Link &link : links) {
            if (link.step)
                link.value = link.step->intensityById(link.signal, c);
            for (UdsExprVar *var : std::as_const(link.vars))
                var->value = link.value;
        }
        // One value and one time are appended in each pass, so list index and cycle number agree.
        data->appendValue(cfg->evaluate());
        data->appendTime(t);
    }
}

void UdsDataManager::recomputeGroup(int groupId)
{
    const UdsGroupData *group = m_groups.value(groupId);
    if (!group)
        return;
    for (int id : group->signalMap().keys())
        recomputeSignal(groupId, id);
    // Sent once after the last signal, so views refresh a single time and not for each signal.
    emit dataUpdated();
}

void UdsDataManager::setScanStartTime(const QDateTime *time)
{
    // Compares the pointers, not the times they point to: a new time behind the same pointer is
    // not announced.
    if (time == m_scanStartTime)
        return;
    m_scanStartTime = time;
    for (UdsGroupData *group : std::as_const(m_groups))
        group->setScanStartTime(time);
    emit scanStartTimeUpdated(time);
}
