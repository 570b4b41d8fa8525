#pragma once

#include "scan/StepConfig.h"

#include <QList>

// An analog scan around the target masses whose peaks are being tuned.
// Manual tuning has one step per mass, automatic tuning one step for all.
class PeakTuneCfg : public MassRangeCfg
{
    Q_OBJECT

public:
    explicit PeakTuneCfg(QObject *parent = nullptr);
    PeakTuneCfg(int tuneMode, QObject *parent);

    static constexpr int Rtti = 110;
    int rtti() const override { return Rtti; }

    int tuneMode() const { return m_tuneMode; }
    const QList<int> &masses() const { return m_masses; }

    void addMass(int mass);
    void setMass(int mass);
    void setMasses(const QList<int> &masses);
    void updateMassRange();

Q_SIGNALS:
    void massesAdjusted();

public Q_SLOTS:
    void adjustMasses(int maxMass);

private:
    int m_tuneMode = 0;
    QList<int> m_masses;
};
