#pragma once

#include "connections/ConnectionTarget.h"
#include "instrument/RgaParams.h"
#include "statusio/AnalogInMap.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class BaseCfg;
class Schedule;

// Auxiliary signal id -> queried with each scan (non-zero).
using SSQueryMapSharedPointer = QSharedPointer<QMap<int, int>>;

// The values the status views show and the data file's header is written
// from: connection, schedule, the shown RGA parameter set (the live RGA's
// or the opened file's), steps, pressure reduction, auxiliary query options
// and the analog-input maps.
class StatusManager : public QObject
{
    Q_OBJECT

public:
    explicit StatusManager(QObject *parent = nullptr);

    const ConnectionTarget &connection() const { return m_connection; }
    void setConnection(const ConnectionTarget &connection) { m_connection = connection; }
    Schedule *schedule() const { return m_schedule; }
    void setSchedule(Schedule *schedule) { m_schedule = schedule; }
    // Null when the set is gone.
    RgaParams *rgaParams() const { return m_rgaParams.data(); }
    void updateFromLiveRga(RgaParams *params) { m_rgaParams = params; }
    void updateFromFile(RgaParams *params) { m_rgaParams = params; }
    const QList<BaseCfg *> &cfgs() const { return m_cfgs; }
    void setCfgs(const QList<BaseCfg *> &cfgs) { m_cfgs = cfgs; }
    bool isPressureReductionEnabled() const { return m_pressureReduction; }
    double pressureReductionFactor() const { return m_pressureReductionFactor; }
    void setPressureReduction(bool enabled, double factor);
    QSharedPointer<QMap<int, int>> ssQueryOpts() const { return m_ssQueryOpts; }
    // Both setters tell the mass tables through the signals below.
    void setSsQueryOpts(const QSharedPointer<QMap<int, int>> &opts);
    AnalogInMap *analogIinMap() const { return m_iinMap.data(); }
    AnalogInMap *analogVinMap() const { return m_vinMap.data(); }
    void setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap);
    // Whether the shown parameter set is a series Z20 one.
    bool isRgaZ20() const;

Q_SIGNALS:
    void ssQueryOptsUpdated(bool isRgaZ20, SSQueryMapSharedPointer opts);
    void analogInMapUpdated(SW::AnalogSig signal, AnalogInMap *map);

private:
    ConnectionTarget m_connection;
    Schedule *m_schedule = nullptr;
    QPointer<RgaParams> m_rgaParams;
    QList<BaseCfg *> m_cfgs;
    bool m_pressureReduction = false;
    double m_pressureReductionFactor = 1.0;
    QSharedPointer<QMap<int, int>> m_ssQueryOpts;
    QPointer<AnalogInMap> m_vinMap;
    QPointer<AnalogInMap> m_iinMap;
};
