/*
 * Feeds the state that the status views read. Live sources and data files write into the same held
 * members, and the signals go out afterwards, so that a view answering a signal reads the new
 * state. A live connection enters through updateFromLiveRga() or updateFromLiveHyv(), a data file
 * through updateFromFile(); takeLiveConfiguration() brings the live values back. The managers may
 * be null, and their QPointer members become null when they are destroyed, so the handlers test
 * them before use.
 */
#include "StatusManager.h"

#include "connections/ConnectionManager.h"
#include "foundation/ArgvParser.h"
#include "hyv/HyvParams.h"
#include "hyvpanels/HyvFileManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"

#include <QTimer>

StatusManager::StatusManager(DeviceProxy *proxy, ConnectionManager *connections,
                             ConfigurationManager *configuration, QObject *parent)
    : StatusState(parent)
    , m_proxy(proxy)
    , m_connections(connections)
    , m_configuration(configuration)
{
    m_connection.clear();
    // The state starts out with the live configuration, before a device has connected.
    if (m_configuration) {
        followCfgs(&m_configuration->cfgs(), m_configuration);
        setSchedule(m_configuration->schedule());
        m_ssQueryOpts = SSQueryMapSharedPointer::create(m_configuration->ssQueryOpts());
        m_optsFromConfiguration = true;
        m_vinMap = m_configuration->analogInVoltageMap();
        m_iinMap = m_configuration->analogInCurrentMap();
    }
    if (m_proxy) {
        m_rgaParams = m_proxy->rgaParams();
        m_hyvParams = m_proxy->hyvParams();
    }

    // Order matters: the slots that update the held state run before the
    // relays reach the views.
    if (ConnectionManager *c = m_connections) {
        connect(c, &ConnectionManager::rgaConnected, this, &StatusManager::updateFromLiveRga);
        connect(c, &ConnectionManager::rgaDisconnected, this, &StatusManager::onRgaDisconnected);
        connect(c, &ConnectionManager::hyvConnected, this, &StatusManager::updateFromLiveHyv);
        connect(c, &ConnectionManager::hyvDisconnected, this, &StatusManager::clearConnection);
        connect(c, &ConnectionManager::error, this, &StatusManager::clearConnection);
        connect(c, &ConnectionManager::rgaDeviceNameChanged, this,
                &StatusManager::onRgaDeviceNameChanged);
        connect(c, &ConnectionManager::rgaConnected, this, &StatusManager::connectionChanged);
        connect(c, &ConnectionManager::rgaConnected, this, &StatusManager::configurationChanged);
        connect(c, &ConnectionManager::rgaConnected, this, &StatusManager::scheduleChanged);
        connect(c, &ConnectionManager::rgaDisconnected, this, &StatusManager::connectionChanged);
        connect(c, &ConnectionManager::rgaDisconnected, this, &StatusManager::rgaParamsChanged);
        connect(c, &ConnectionManager::hyvConnected, this, &StatusManager::connectionChanged);
        connect(c, &ConnectionManager::hyvDisconnected, this, &StatusManager::connectionChanged);
        connect(c, &ConnectionManager::hyvDisconnected, this, &StatusManager::hyvParamsChanged);
        connect(c, &ConnectionManager::error, this, &StatusManager::connectionChanged);
    }
    if (ConfigurationManager *m = m_configuration) {
        connect(m, &ConfigurationManager::cfgsUpdated, this, &StatusManager::configurationChanged);
        connect(m, &ConfigurationManager::cfgUpdated, this, &StatusManager::configurationChanged);
        connect(m, &ConfigurationManager::peakTuneCfgsUpdated, this,
                &StatusManager::onPeakTuneCfgsUpdated);
        connect(m, &ConfigurationManager::cfgsRestored, this, &StatusManager::onCfgsRestored);
        connect(m, &ConfigurationManager::rgaModelChanged, this, &StatusManager::onRgaModelChanged);
        connect(m, &ConfigurationManager::scheduleUpdated, this, &StatusManager::onScheduleUpdated);
        connect(m, &ConfigurationManager::pressureReductionUpdated, this,
                &StatusManager::onPressureReductionUpdated);
    }
    if (DeviceProxy *p = m_proxy) {
        connect(p, &DeviceProxy::rgaFullStatusReady, this, &StatusManager::onLiveRgaParamsChanged);
        // Connected straight to the signal: a single value is passed on without touching what is
        // held here.
        connect(p, &DeviceProxy::rgaParamValueChanged, this, &StatusManager::rgaParamChanged);
        if (ArgvParser::isHyv()) {
            connect(p, &DeviceProxy::hyvFullStatusReady, this, &StatusManager::onLiveHyvParamsChanged);
            connect(p, &DeviceProxy::hyvParamValueChanged, this, &StatusManager::hyvParamChanged);
        }
    }
    if (ConfigurationManager *m = m_configuration) {
        connect(m, &ConfigurationManager::ssQueryOptsChanged, this,
                &StatusManager::onSSQueryOptsChanged);
        connect(m, &ConfigurationManager::analogInMapChanged, this,
                &StatusManager::analogInMapUpdated);
        // A run's file header is written from what is held here: a run started
        // while a data file is shown must write the live run, not the file's.
        connect(m, &ConfigurationManager::runInitiated, this, &StatusManager::onRunInitiated);
    }
}

void StatusManager::setFileManager(FileManager *fileManager)
{
    m_fileManager = fileManager;
    if (!fileManager)
        return;
    connect(fileManager, &FileManager::headerInfoAvailable, this, &StatusManager::updateFromFile);
    connect(fileManager, &FileManager::rgaParamsAvailable, this,
            &StatusManager::updateRgaParamsFromFile);
    connect(fileManager, &FileManager::dataFileNameChanged, this,
            &StatusManager::rgaDataFileChanged);
    connect(fileManager, &FileManager::dataHeaderWritten, this, &StatusManager::onCfgsWrittenToFile);
}

void StatusManager::setHyvFileManager(HyvFileManager *fileManager)
{
    m_hyvFileManager = fileManager;
    if (fileManager)
        connect(fileManager, &HyvFileManager::textDataFileNameChanged, this,
                &StatusManager::hyvTextDataFileChanged);
}

// While this is true the connection shown belongs to the HYV: connecting or losing the RGA then
// leaves m_connection alone.
bool StatusManager::isHyvReady() const
{
    return m_proxy && m_proxy->isHyvConnected();
}

// Takes the record with id 0 of that kind. If there is none, the held record stays as it was.
// Nothing is emitted; that is left to the caller or to the relays set up in the constructor.
void StatusManager::updateConnection(SW::CommDevice device)
{
    if (!m_connections)
        return;
    if (const ConnectionTarget *record = m_connections->connectionByKindAndId(device, 0))
        m_connection.copyFrom(record);
}

void StatusManager::clearConnection()
{
    m_connection.clear();
}

void StatusManager::onRgaDeviceNameChanged(QString name)
{
    // The name is taken only while the held record is an RGA one with status 0; for a held HYV
    // record it is dropped without an announcement.
    if (m_connection.deviceType != SW::CommDevice_RGA || m_connection.status != 0)
        return;
    m_connection.deviceName = name;
    emit connectionChanged();
}

void StatusManager::onLiveRgaParamsChanged()
{
    // The live parameters are handed out only while the RGA is connected; the plain change signal
    // follows in both cases. m_rgaParams is not reassigned here.
    if (m_proxy && m_proxy->isRgaConnected())
        emit rgaParamsUpdated(m_proxy->rgaParams());
    emit rgaParamsChanged();
}

void StatusManager::onLiveHyvParamsChanged()
{
    emit hyvParamsChanged();
}

void StatusManager::onSSQueryOptsChanged()
{
    // Written into the shared map itself rather than into a new one, so holders of the pointer see
    // the change as well. Options from a file are left alone, and the announcement then repeats
    // those.
    if (m_optsFromConfiguration && m_ssQueryOpts && m_configuration)
        *m_ssQueryOpts = m_configuration->ssQueryOpts();
    emit ssQueryOptsUpdated(isRgaZ20(), m_ssQueryOpts);
}

void StatusManager::onRgaDisconnected()
{
    if (!isHyvReady())
        m_connection.clear();
}

// Switches the held members back to the live configuration and emits nothing, so a caller can
// announce once the set is complete. The options go into a new shared map: the old one may be a
// file's, and its holders keep their values.
void StatusManager::takeLiveConfiguration()
{
    if (m_configuration) {
        followCfgs(&m_configuration->cfgs(), m_configuration);
        setSchedule(m_configuration->schedule());
        m_ssQueryOpts = SSQueryMapSharedPointer::create(m_configuration->ssQueryOpts());
        m_optsFromConfiguration = true;
        m_vinMap = m_configuration->analogInVoltageMap();
        m_iinMap = m_configuration->analogInCurrentMap();
        m_pressureReduction = m_configuration->isPressureReductionEnabled();
        m_pressureReductionFactor = m_configuration->pressureReductionFactor();
    }
    m_rgaParams = m_proxy ? m_proxy->rgaParams() : nullptr;
}

void StatusManager::announceDataFileLater()
{
    // Runs from the event loop, after the slots and relays of the signal being handled. The name
    // is read only then, and with this as context the call is dropped if the manager is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        if (m_fileManager)
            emit rgaDataFileChanged(m_fileManager->currentDataFileName());
    });
}

void StatusManager::announceOptionsMapsAndReduction()
{
    emit ssQueryOptsUpdated(isRgaZ20(), m_ssQueryOpts);
    emit analogInMapUpdated(SW::Analog_V, analogVinMap());
    emit analogInMapUpdated(SW::Analog_I, analogIinMap());
    emit pressureReductionUpdated(m_pressureReduction, m_pressureReductionFactor);
}

// Emits no connection, step or schedule signal itself: the relays connected to rgaConnected after
// this slot do that.
void StatusManager::updateFromLiveRga()
{
    if (!isHyvReady())
        updateConnection(SW::CommDevice_RGA);
    takeLiveConfiguration();
    announceOptionsMapsAndReduction();
    announceDataFileLater();
}

// With the HYV the steps, schedule and query options of the RGA are emptied. Resetting the pointer
// only lets go of this reference; other holders keep their map.
void StatusManager::updateFromLiveHyv()
{
    updateConnection(SW::CommDevice_HYV);
    clearCfgs();
    setSchedule(nullptr);
    m_ssQueryOpts.reset();
    m_optsFromConfiguration = false;
    m_hyvParams = m_proxy ? m_proxy->hyvParams() : nullptr;
    announceDataFileLater();
}

void StatusManager::updateRgaParamsFromFile()
{
    if (!m_fileManager)
        return;
    m_rgaParams = m_fileManager->rgaParams();
    emit rgaParamsChanged();
}

void StatusManager::updateFromFile()
{
    FileManager *file = m_fileManager;
    if (!file)
        return;
    // The values taken here are stored before the first signal: a view that answers one signal may
    // read other parts of the state and must not find a mix of file and earlier values.
    m_connection.copyFrom(&file->connectionTarget());
    followCfgs(&file->steps(), file);
    setSchedule(file->schedule());
    m_ssQueryOpts = SSQueryMapSharedPointer::create(file->ssQueryOpts());
    m_optsFromConfiguration = false;
    m_vinMap = file->analogVinMap();
    m_iinMap = file->analogIinMap();
    m_pressureReduction = file->pressureReductionEnabled();
    m_pressureReductionFactor = file->pressureReductionFactor();
    const bool z20 = isRgaZ20();

    emit connectionChanged();
    emit configurationChanged();
    emit scheduleChanged();
    emit ssQueryOptsUpdated(z20, m_ssQueryOpts);
    // The parameters are stored by updateRgaParamsFromFile(), which answers a signal of its own;
    // here the held ones are only passed on.
    emit rgaParamsUpdated(rgaParams());
    if (z20) {
        emit analogInMapUpdated(SW::Analog_V, analogVinMap());
        emit analogInMapUpdated(SW::Analog_I, analogIinMap());
    }
    emit pressureReductionUpdated(m_pressureReduction, m_pressureReductionFactor);
    emit rgaDataFileChanged(file->currentDataFileName());
}

void StatusManager::onCfgsWrittenToFile(QString fileName)
{
    // Writing a file does not change the source of the state, so only signals go out and the held
    // values stay.
    emit configurationChanged();
    emit scheduleChanged();
    emit rgaDataFileChanged(fileName);
}

// Brings the steps back to the live ones even if a file's are shown; the schedule and the options
// keep their source.
void StatusManager::onPeakTuneCfgsUpdated()
{
    if (m_configuration)
        followCfgs(&m_configuration->cfgs(), m_configuration);
    emit configurationChanged();
}

void StatusManager::onCfgsRestored()
{
    onPeakTuneCfgsUpdated();
}

void StatusManager::onRgaModelChanged()
{
    onPeakTuneCfgsUpdated();
}

void StatusManager::onScheduleUpdated()
{
    if (m_configuration)
        setSchedule(m_configuration->schedule());
    emit scheduleChanged();
}

void StatusManager::onPressureReductionUpdated(bool enabled, double reductionFactor)
{
    m_pressureReduction = enabled;
    m_pressureReductionFactor = reductionFactor;
    emit pressureReductionUpdated(enabled, reductionFactor);
}

void StatusManager::onRunInitiated()
{
    // Tested part by part because the parts can come from different sources:
    // onPeakTuneCfgsUpdated() switches the steps alone. Steps are compared as lists of pointers,
    // so equal settings in other objects do not count as live. Without a proxy the parameters are
    // not compared.
    const bool live = m_configuration && hasCfgs() && cfgs() == m_configuration->cfgs()
        && schedule() == m_configuration->schedule() && m_optsFromConfiguration
        && (!m_proxy || rgaParams() == m_proxy->rgaParams());
    // When the compared parts are live already, nothing is emitted and the views are not rebuilt.
    if (live || !m_configuration)
        return;
    if (!isHyvReady())
        updateConnection(SW::CommDevice_RGA);
    takeLiveConfiguration();
    emit connectionChanged();
    emit configurationChanged();
    emit scheduleChanged();
    emit rgaParamsChanged();
    announceOptionsMapsAndReduction();
}
