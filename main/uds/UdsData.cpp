/*
 * Stores the results of user-defined signals beside their definitions, and groups such signals by
 * id. Each UdsData owns one definition: evaluate hands it the collected values and appends the
 * result, while the cycle's time is appended by a separate call, so callers must do both once per
 * cycle to keep the two lists in step. UdsGroupData owns its signals and passes each operation on
 * to them in ascending id order. Look-ups that find no signal or definition return a fallback
 * instead of failing.
 */
#include "UdsData.h"

#include "UdsCfg.h"
#include "UdsDataManager.h"

// ---------------------------------------------------------------------------
// UdsData

UdsData::UdsData(QObject *parent)
    : QObject(parent)
{
    adopt(new UdsCfg);
}

UdsData::UdsData(UdsCfg *cfg, QObject *parent)
    : QObject(parent)
{
    adopt(cfg);
}

UdsData::~UdsData()
{
    clear();
    // Deleting the definition here also takes it off the QObject child list, so the base
    // destructor does not delete it again.
    delete m_cfg;
}

// Makes this object the parent and passes the definition's error signal on as its own. A null
// definition is accepted, and the other methods test for it.
void UdsData::adopt(UdsCfg *cfg)
{
    m_cfg = cfg;
    if (!cfg)
        return;
    cfg->setParent(this);
    connect(cfg, &UdsCfg::error, this, &UdsData::error);
}

void UdsData::evaluate(const QMap<int, double> &values)
{
    if (!m_cfg)
        return;
    // Binding comes first, as the expression reads its variables from the definition. Without a
    // definition nothing is appended.
    m_cfg->bindVariables(values);
    m_values.append(m_cfg->evaluate());
}

void UdsData::clear()
{
    m_values.clear();
    m_times.clear();
}

// An index outside the list gives the newest value: with values 1, 2, 3 both -1 and 7 return 3.
// timeAt differs and returns -1 for such an index.
double UdsData::valueAt(int index) const
{
    if (m_values.isEmpty())
        return udsNoValue;
    return index >= 0 && index < m_values.size() ? m_values.at(index) : m_values.last();
}

double UdsData::timeAt(int index) const
{
    return index >= 0 && index < m_times.size() ? m_times.at(index) : -1.0;
}

int UdsData::id() const
{
    return m_cfg ? m_cfg->id : -1;
}

QString UdsData::name() const
{
    return m_cfg ? m_cfg->name : QString();
}

void UdsData::toJson(QJsonObject &json) const
{
    if (m_cfg)
        m_cfg->toJson(json);
}

void UdsData::fromJson(const QJsonObject &json)
{
    if (m_cfg)
        m_cfg->fromJson(json);
}

// ---------------------------------------------------------------------------
// UdsGroupData

UdsGroupData::UdsGroupData(int id, QObject *parent)
    : QObject(parent)
    , m_id(id)
{
}

UdsGroupData::~UdsGroupData()
{
    deleteAll();
}

// Takes the data over and deletes the entry that had the id, unless it is the same object being
// inserted again. Null data just removes the old entry.
void UdsGroupData::insertSignal(int id, UdsData *data)
{
    UdsData *previous = m_signals.take(id);
    if (previous != data)
        delete previous;
    if (!data)
        return;
    data->setParent(this);
    m_signals.insert(id, data);
}

void UdsGroupData::removeSignal(int id)
{
    delete m_signals.take(id);
}

void UdsGroupData::deleteAll()
{
    // The map is emptied before the objects are deleted, so nothing that runs during deletion can
    // find a dangling pointer in it.
    const QMap<int, UdsData *> all = std::exchange(m_signals, {});
    qDeleteAll(all);
}

UdsCfg *UdsGroupData::cfg(int id) const
{
    const UdsData *data = m_signals.value(id);
    return data ? data->cfg() : nullptr;
}

double UdsGroupData::value(int id, int index) const
{
    const UdsData *data = m_signals.value(id);
    return data ? data->valueAt(index) : udsNoValue;
}

// Counts the times of the signal with the lowest id and takes it to stand for the group, as
// appendTime stamps all signals together.
int UdsGroupData::dataCount() const
{
    return m_signals.isEmpty() ? 0 : int(m_signals.first()->times().size());
}

QList<int> UdsGroupData::idsWithAlignment(int alignment) const
{
    QList<int> ids;
    for (auto it = m_signals.cbegin(); it != m_signals.cend(); ++it) {
        const UdsCfg *c = it.value()->cfg();
        if (c && c->alignment == alignment)
            ids.append(it.key());
    }
    return ids;
}

void UdsGroupData::linkedIds(QList<int> &ids) const
{
    for (const UdsData *data : m_signals) {
        if (data->cfg())
            data->cfg()->linkedIds(ids);
    }
}

void UdsGroupData::evaluateAll(const QMap<int, double> &values)
{
    for (UdsData *data : std::as_const(m_signals))
        data->evaluate(values);
}

void UdsGroupData::appendTime(double seconds)
{
    for (UdsData *data : std::as_const(m_signals))
        data->appendTime(seconds);
}

void UdsGroupData::clearData()
{
    for (UdsData *data : std::as_const(m_signals))
        data->clear();
}

bool UdsGroupData::isRunning() const
{
    // The cast gives null when the group has no parent or another kind of parent, and the group
    // then counts as not running.
    const auto *manager = qobject_cast<const UdsDataManager *>(parent());
    return manager && manager->isRunning();
}

void UdsGroupData::toJson(QJsonArray &json) const
{
    for (const UdsData *data : m_signals) {
        QJsonObject object;
        data->toJson(object);
        json.append(object);
    }
}

// Replaces the whole group. The id is known only once the definition has been read, so insertion
// comes last; of two entries with the same id, the later one stays.
void UdsGroupData::fromJson(const QJsonArray &json)
{
    deleteAll();
    for (const QJsonValue &v : json) {
        auto *data = new UdsData;
        data->fromJson(v.toObject());
        insertSignal(data->id(), data);
    }
}
