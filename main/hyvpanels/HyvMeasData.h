#pragma once

#include "core/SwEnums.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// The HYV measurement history of one connection: the elapsed time of every
// sample and one value list per measurement id of the model family, the
// pressures in the current pressure unit. The plots keep pointers to the
// lists and read them as they grow; a list lives until its id leaves the
// family.
class HyvMeasData : public QObject
{
    Q_OBJECT

public:
    explicit HyvMeasData(QObject *parent = nullptr);
    ~HyvMeasData() override;

    // Ignored for an id without a list.
    void appendValue(int id, double value);
    // Elapsed milliseconds; stored as seconds.
    void appendTime(double elapsedMs);

    // A negative index gives the last value; a missing one the missing-value mark.
    double valueAt(int id, int index) const;
    // The same indexing; 0 when there is no such entry.
    double timeAt(int index) const;
    // Null for an id outside the family.
    const QList<double> *series(int id) const;
    const QList<double> *times() const { return &m_times; }
    int sampleCount() const { return int(m_times.size()); }

    const QDateTime &startTime() const { return m_startTime; }
    // Only a valid time is taken.
    void setStartTime(const QDateTime &time);

    int pressureUnit() const { return m_pressureUnit; }
    QString pressureUnitText() const;
    // Converts the stored pressures; the Amps code is never taken.
    void setPressureUnit(int unit);

    int modelFamily() const { return m_modelFamily; }
    void setModelFamily(int family) { m_modelFamily = family; }
    // Empties the history and makes the lists match the model family.
    void resetForModel();

    // The analyzer and the connection the samples came from; both stay after
    // a disconnection, so the history can still be copied and exported.
    const QString &hyvId() const { return m_hyvId; }
    const QDateTime &connectionTime() const { return m_connectionTime; }
    void setConnection(const QString &hyvId, const QDateTime &connectionTime);

Q_SIGNALS:
    void pressureUnitChanged(PressureUnit oldUnit, PressureUnit newUnit);
    void startTimeUpdated(const QDateTime *startTime);

private:
    QDateTime m_startTime;
    QList<double> m_times;
    QMap<int, QList<double> *> m_series;
    int m_pressureUnit = PressureUnit_Torr;
    int m_modelFamily = 10;
    QString m_hyvId;
    QDateTime m_connectionTime;
};
