#pragma once

#include <QList>
#include <QObject>

class DeviceProxy;
class Preferences;

// The measurement history of the HYV analyzer: one time entry per sample.
class HyvMeasData
{
public:
    int sampleCount() const { return int(times.size()); }

    QList<double> times;
};

// Least form of the HYV data manager: its measurement history and whether
// measurements are being read, as the HYV navigation bar asks them.
class HyvDataManager : public QObject
{
    Q_OBJECT

public:
    HyvDataManager(DeviceProxy *proxy, Preferences *preferences, QObject *parent);

    HyvMeasData *measData() { return &history; }
    bool isReading() const { return reading; }
    void setReading(bool on) { reading = on; }

private:
    HyvMeasData history;
    bool reading = false;
};
