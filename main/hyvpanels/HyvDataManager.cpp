/*
 * Drives the polling of the analyzer and turns raw readings into samples of the measurement
 * history. A connection resets the history, and the full status that follows sends the first
 * request; a bulk answer is then converted, stored and announced, and arms the timer for the next
 * request. A second timer repeats a request that got no answer. Switching reading off or losing
 * the connection stops both timers but leaves the stored samples alone.
 */
#include "HyvDataManager.h"

#include "HyvMeasIds.h"

#include "foundation/Preferences.h"
#include "foundation/SharedHelpers.h"
#include "hyv/HyvCommandSet.h"
#include "hyv/HyvParams.h"
#include "scan/DeviceProxy.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

HyvDataManager::HyvDataManager(DeviceProxy *proxy, Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_proxy(proxy)
    , m_preferences(preferences)
{
    m_measData = new HyvMeasData(this);
    m_pollTimer = new QTimer(this);
    m_pollTimer->setSingleShot(true);
    m_overdueTimer = new QTimer(this);
    m_overdueTimer->setSingleShot(true);
    if (m_preferences)
        applyPreferences();

    if (m_proxy) {
        connect(m_proxy, &DeviceProxy::hyvConnected, this, &HyvDataManager::onHyvConnected);
        connect(m_proxy, &DeviceProxy::hyvDisconnected, this, &HyvDataManager::onHyvDisconnected);
        connect(m_proxy, &DeviceManager::hyvFullStatusReady, this,
                &HyvDataManager::onHyvFullStatusReady);
        connect(m_proxy, &DeviceManager::hyvBulkMeasAvail, this, &HyvDataManager::readMeasurements);
    }
    connect(m_pollTimer, &QTimer::timeout, this, &HyvDataManager::requestMeasurements);
    connect(m_overdueTimer, &QTimer::timeout, this, &HyvDataManager::onReadOverdue);
    if (m_preferences)
        connect(m_preferences, &Preferences::hyvDataChanged, this,
                &HyvDataManager::onDataPrefsChanged);
}

// The interval preference is in seconds and kept here in milliseconds, with at least one second: 0
// becomes 1000. The followed value is recorded too, so that a later change can be told from a mere
// repeat.
void HyvDataManager::applyPreferences()
{
    const Pref::HyvData &prefs = m_preferences->hyvData;
    m_measData->setPressureUnit(prefs.pressureUnit);
    m_interval = std::max(prefs.readInterval, 1) * 1000;
    m_readEnabled = prefs.readEnabled;
    m_followedReading.follow(prefs.readEnabled);
}

int HyvDataManager::scaled(int ms) const
{
    return std::max(1, int(std::lround(ms * m_timeScale)));
}

bool HyvDataManager::isReadActive() const
{
    return m_readEnabled && m_proxy && m_proxy->isHyvConnected();
}

// The family must be set before the reset, which chooses the series by it. The sample count
// returns to 0 so that the next sample becomes the new time origin. No request is sent yet; that
// waits for the full status.
void HyvDataManager::onHyvConnected()
{
    m_sampleCount = 0;
    m_measData->setModelFamily(m_proxy ? m_proxy->hyvModelType() : 10);
    m_measData->resetForModel();
    m_connectionTime = QDateTime::currentDateTimeUtc();
    m_measData->setConnection(m_proxy ? m_proxy->hyvId() : QString(), m_connectionTime);
}

void HyvDataManager::onHyvDisconnected()
{
    m_pollTimer->stop();
    m_overdueTimer->stop();
    m_connectionTime = QDateTime();
}

void HyvDataManager::onHyvFullStatusReady()
{
    if (!m_readEnabled)
        return;
    requestMeasurements();
    Q_EMIT measReqAterConnect();
}

void HyvDataManager::requestMeasurements()
{
    if (!m_proxy)
        return;
    m_proxy->reqHyvMeas();
    // Each request starts the wait afresh. With an interval of 10000 ms and a time-out of 3000 ms,
    // the overdue slot runs 13000 ms after an unanswered request.
    m_overdueTimer->start(scaled(m_interval + m_proxy->commTimeout()));
}

void HyvDataManager::onReadOverdue()
{
    if (!isReadActive())
        return;
    qWarning() << "HYV measurements unanswered for" << m_overdueTimer->interval()
               << "ms; asking again";
    requestMeasurements();
}

void HyvDataManager::readMeasurements()
{
    HyvParams *params = m_proxy ? m_proxy->hyvParams() : nullptr;
    // An answer that arrives after reading was switched off is dropped here, and as the poll timer
    // is not armed, polling stays stopped.
    if (!params || !m_readEnabled)
        return;
    m_overdueTimer->stop();
    const CommandTable &table = HyvCommandSet::cmdTable(params->family());
    const QList<int> ids = HyvCommandSet::measIds(params->family());
    // Takes Torr to the unit the history holds now, so new values match the stored ones, which
    // setPressureUnit converts.
    const double f = pressureConversionFactor(m_measData->pressureUnit(), PressureUnit_Torr);
    const QMap<int, QByteArray> &mnemonics = hyvMeasMnemonics();
    for (auto it = mnemonics.cbegin(); it != mnemonics.cend(); ++it) {
        const int id = it.key();
        if (!ids.contains(id))
            continue;
        // Every id of the family gets a value in every sample, so the lists
        // stay in step with the times.
        if (!table.contains(it.value())) {
            m_measData->appendValue(id, hyvMissingValue);
            continue;
        }
        const double raw = params->valueAsInt(it.value(), 0);
        double value = raw;
        switch (id) {
        case 2000:
        case 2010:
            // With a factor of 1, a raw 2500000 is stored as 2.5.
            value = raw * 1e-6 * f;
            break;
        case 2030:
            // The raw value is a millionth part, scaled by a tenth of the range: 500000 with a
            // range of 1000 gives 0.5 * 1000 * 0.1 = 50 before the unit factor. A negative range
            // counts as 0.
            value = raw * 1e-6 * f * std::max(params->extCMPressureRange(), 0) * 0.1;
            break;
        case 2020:
            value = raw * 1e-12 * f;
            break;
        case 2200:
            value = raw * 0.06;
            break;
        default:
            break;
        }
        m_measData->appendValue(id, value);
    }
    // The first sample of a connection is the time origin.
    qint64 elapsed = 0;
    if (m_sampleCount == 0) {
        // The analyzer's ID arrives with the status read that follows the
        // connection, after the connection was announced.
        if (!params->id().isEmpty())
            m_measData->setConnection(params->id(), m_connectionTime);
        m_measData->setStartTime(QDateTime::currentDateTimeUtc());
        m_elapsed.restart();
    } else {
        elapsed = m_elapsed.elapsed();
    }
    // The time is appended after the values and before measAvail, so receivers find a complete
    // sample. The first one gets 0, later ones the milliseconds since it.
    m_measData->appendTime(double(elapsed));
    m_pollTimer->start(scaled(m_interval));
    Q_EMIT measAvail();
    // Counted after the signal, so a slot called directly by measAvail still sees the number of
    // earlier samples, 0 for the first.
    ++m_sampleCount;
}

// Enabling while connected asks at once instead of waiting an interval. Enabling while
// disconnected sends nothing; polling then begins with the next full status.
void HyvDataManager::setReadEnabled(bool enabled)
{
    if (enabled == m_readEnabled)
        return;
    m_readEnabled = enabled;
    if (enabled && m_proxy && m_proxy->isHyvConnected()) {
        requestMeasurements();
    } else {
        m_pollTimer->stop();
        m_overdueTimer->stop();
    }
}

void HyvDataManager::onDataPrefsChanged(const Pref::HyvData &prefs)
{
    // A running timer keeps its old wait; the new interval counts from the next time one is armed.
    m_interval = std::max(prefs.readInterval, 1) * 1000;
    m_measData->setPressureUnit(prefs.pressureUnit);
    // Reading switched off or on by hand stays so until the preference
    // itself changes.
    if (m_followedReading.follow(prefs.readEnabled))
        setReadEnabled(prefs.readEnabled);
}
