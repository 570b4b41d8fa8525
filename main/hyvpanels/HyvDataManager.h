#pragma once

#include "HyvMeasData.h"

#include "foundation/FollowedPreference.h"
#include "foundation/Preferences.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class DeviceProxy;
class Preferences;
class QTimer;

// Polls the connected HYV analyzer for all measurements of its model family
// and appends one sample per bulk read to the history. The polling timer is
// single-shot and re-armed only when a sample has been stored, so samples
// are one interval plus one bulk read apart. A bulk read left unanswered for
// the interval plus the link's time-out is asked for again, so polling never
// stops silently.
class HyvDataManager : public QObject
{
    Q_OBJECT

public:
    HyvDataManager(DeviceProxy *proxy, Preferences *preferences, QObject *parent = nullptr);

    void setReadEnabled(bool enabled);
    bool isReadEnabled() const { return m_readEnabled; }
    // Reading enabled and an analyzer connected.
    bool isReadActive() const;
    HyvMeasData *measData() const { return m_measData; }
    Preferences *preferences() const { return m_preferences; }
    DeviceProxy *deviceProxy() const { return m_proxy; }
    // Null while disconnected.
    const QDateTime &connectionTime() const { return m_connectionTime; }
    int interval() const { return m_interval; }
    int sampleCount() const { return m_sampleCount; }

    // Shortens the polling interval and the wait for an unanswered bulk read (tests).
    void setTimeScale(double scale) { m_timeScale = scale; }

Q_SIGNALS:
    void measReqAterConnect();
    void measAvail();

public Q_SLOTS:
    void onHyvConnected();
    void onHyvDisconnected();
    void onHyvFullStatusReady();
    void readMeasurements();
    void onDataPrefsChanged(const Pref::HyvData &prefs);

private Q_SLOTS:
    void requestMeasurements();
    void onReadOverdue();

private:
    void applyPreferences();
    int scaled(int ms) const;

    DeviceProxy *m_proxy = nullptr;
    QPointer<Preferences> m_preferences;
    HyvMeasData *m_measData = nullptr;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_overdueTimer = nullptr;
    QElapsedTimer m_elapsed;
    int m_interval = 10000;
    bool m_readEnabled = true;
    FollowedPreference<bool> m_followedReading;
    int m_sampleCount = 0;
    QDateTime m_connectionTime;
    double m_timeScale = 1.0;
};
