/*
 * Holds the measurement history: one list of values per id and a common list of times, matched by
 * index. The lists are owned through raw pointers and exist just for the ids of the current model
 * family. Values are stored in the current pressure unit and converted in place when it changes.
 */
#include "HyvMeasData.h"

#include "HyvMeasIds.h"

#include "foundation/PrefRecords.h"
#include "foundation/SharedHelpers.h"
#include "hyv/HyvCommandSet.h"

HyvMeasData::HyvMeasData(QObject *parent)
    : QObject(parent)
    , m_startTime(QDateTime::currentDateTimeUtc())
{
    resetForModel();
}

HyvMeasData::~HyvMeasData()
{
    qDeleteAll(m_series);
}

// An id without a series is ignored, so a value outside the current family leaves no trace.
void HyvMeasData::appendValue(int id, double value)
{
    if (QList<double> *list = m_series.value(id))
        list->append(value);
}

void HyvMeasData::appendTime(double elapsedMs)
{
    m_times.append(elapsedMs / 1000.0);
}

namespace {
// Any negative index means the last entry; an empty list or an index past the end gives the
// missing value.
double entryAt(const QList<double> &list, int index, double missing)
{
    if (index < 0)
        return list.isEmpty() ? missing : list.last();
    return index < list.size() ? list.at(index) : missing;
}
} // namespace

double HyvMeasData::valueAt(int id, int index) const
{
    const QList<double> *list = m_series.value(id);
    return list ? entryAt(*list, index, hyvMissingValue) : hyvMissingValue;
}

double HyvMeasData::timeAt(int index) const
{
    return entryAt(m_times, index, 0.0);
}

const QList<double> *HyvMeasData::series(int id) const
{
    return m_series.value(id);
}

void HyvMeasData::setStartTime(const QDateTime &time)
{
    if (!time.isValid())
        return;
    m_startTime = time;
    Q_EMIT startTimeUpdated(&m_startTime);
}

QString HyvMeasData::pressureUnitText() const
{
    return Pref::hyvPressureUnitNames.value(m_pressureUnit);
}

void HyvMeasData::setPressureUnit(int unit)
{
    if (unit == PressureUnit_Amps || unit == m_pressureUnit)
        return;
    const double factor = pressureConversionFactor(unit, m_pressureUnit);
    for (int id : hyvPressureMeasIds) {
        if (QList<double> *list = m_series.value(id)) {
            for (double &value : *list) {
                if (!isHyvMissingValue(value))
                    value *= factor;
            }
        }
    }
    const int old = m_pressureUnit;
    m_pressureUnit = unit;
    Q_EMIT pressureUnitChanged(PressureUnit(old), PressureUnit(unit));
}

// Lists of ids that stay are emptied but not replaced, so pointers from series() remain valid for
// them; those of dropped ids are deleted. Expects the model family to be set beforehand.
void HyvMeasData::resetForModel()
{
    m_times.clear();
    const QList<int> ids = HyvCommandSet::measIds(m_modelFamily);
    for (auto it = m_series.begin(); it != m_series.end();) {
        if (ids.contains(it.key())) {
            it.value()->clear();
            ++it;
        } else {
            delete it.value();
            it = m_series.erase(it);
        }
    }
    for (int id : ids) {
        if (!m_series.contains(id))
            m_series.insert(id, new QList<double>);
    }
}

void HyvMeasData::setConnection(const QString &hyvId, const QDateTime &connectionTime)
{
    m_hyvId = hyvId;
    m_connectionTime = connectionTime;
}
