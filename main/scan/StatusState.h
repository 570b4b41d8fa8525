#pragma once

#include "core/AnalogInMap.h"
#include "core/ConnectionTarget.h"
#include "core/SwEnums.h"
#include "instrument/RgaParams.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class BaseCfg;
class HyvParams;
class Schedule;

// Auxiliary signal id -> query option (0 skipped, 1 queried once per cycle).
using SSQueryMapSharedPointer = QSharedPointer<QMap<int, int>>;

// Texts of the query options: 0 "Disabled", 1 "Enabled".
const QMap<int, QString> &queryOptionTexts();

// What the status views show and a data file's header is written from:
// connection, steps, schedule, the shown RGA and HYV parameter sets (the live
// instrument's or an opened file's), pressure reduction, auxiliary query
// options and the analog-input maps, with the announcements of their changes.
// Nothing here is owned: parameter sets, maps, schedule and step list read as
// absent once their owner has deleted them. The status manager feeds it from
// the live sources; the scan data, file and view layers below read it.
class StatusState : public QObject
{
    Q_OBJECT

public:
    explicit StatusState(QObject *parent = nullptr);

    const ConnectionTarget &connection() const { return m_connection; }
    void setConnection(const ConnectionTarget &connection) { m_connection = connection; }

    // Null when the set is gone.
    RgaParams *rgaParams() const { return m_rgaParams.data(); }
    void setRgaParams(RgaParams *params) { m_rgaParams = params; }
    HyvParams *hyvParams() const;
    void setHyvParams(HyvParams *params);

    // The shown steps; empty without a list or once the list's owner is gone.
    QList<BaseCfg *> cfgs() const;
    bool hasCfgs() const;
    // A copy of the list; steps deleted later drop out of it.
    void setCfgs(const QList<BaseCfg *> &cfgs);
    // The owner's own list, followed as it changes; none once the owner is gone.
    void followCfgs(const QList<BaseCfg *> *cfgs, QObject *owner);
    void clearCfgs();

    Schedule *schedule() const;
    void setSchedule(Schedule *schedule);

    bool isPressureReductionEnabled() const { return m_pressureReduction; }
    double pressureReductionFactor() const { return m_pressureReductionFactor; }
    void setPressureReduction(bool enabled, double factor);

    SSQueryMapSharedPointer ssQueryOpts() const { return m_ssQueryOpts; }
    // Both setters announce the change through the signals below.
    void setSsQueryOpts(const SSQueryMapSharedPointer &opts);
    AnalogInMap *analogIinMap() const { return m_iinMap.data(); }
    AnalogInMap *analogVinMap() const { return m_vinMap.data(); }
    void setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap);

    // Whether the shown RGA parameter set is a series Z20 one.
    bool isRgaZ20() const;

Q_SIGNALS:
    void connectionChanged();
    void configurationChanged();
    void scheduleChanged();
    void rgaParamChanged(QByteArray cmd, QByteArray data);
    void rgaParamsChanged();
    void hyvParamChanged(QByteArray cmd, QByteArray data);
    void hyvParamsChanged();
    void rgaParamsUpdated(const RgaParams *params);
    void ssQueryOptsUpdated(bool isRgaZ20, SSQueryMapSharedPointer opts);
    void analogInMapUpdated(SW::AnalogSig signal, AnalogInMap *map);
    void pressureReductionUpdated(bool enabled, double reductionFactor);
    void rgaDataFileChanged(QString fileName);
    void hyvTextDataFileChanged(QString fileName);

protected:
    ConnectionTarget m_connection;
    QPointer<RgaParams> m_rgaParams;
    QPointer<DeviceParams> m_hyvParams;
    bool m_pressureReduction = false;
    double m_pressureReductionFactor = 1.0;
    SSQueryMapSharedPointer m_ssQueryOpts;
    QPointer<AnalogInMap> m_vinMap;
    QPointer<AnalogInMap> m_iinMap;

private:
    // Either the followed list of a living owner, or an own copy.
    const QList<BaseCfg *> *m_followedCfgs = nullptr;
    QPointer<QObject> m_cfgsOwner;
    QList<QPointer<BaseCfg>> m_copiedCfgs;
    bool m_hasCopiedCfgs = false;
    QPointer<QObject> m_schedule;
};
