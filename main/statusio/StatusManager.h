#pragma once

#include "scan/StatusState.h"

#include <QPointer>

class ConfigurationManager;
class ConnectionManager;
class DeviceProxy;
class FileManager;
class HyvFileManager;

// The one source the status views learn from: follows the connection
// manager, the configuration manager, the device facade and the data-file
// managers, holds what applies now (live or from a data file) and
// re-announces every change. Whichever source announced itself last is shown.
class StatusManager : public StatusState
{
    Q_OBJECT

public:
    StatusManager(DeviceProxy *proxy, ConnectionManager *connections,
                  ConfigurationManager *configuration, QObject *parent);

    void setFileManager(FileManager *fileManager);
    void setHyvFileManager(HyvFileManager *fileManager);

public Q_SLOTS:
    void updateConnection(SW::CommDevice device);
    void clearConnection();
    void onRgaDeviceNameChanged(QString name);
    void onLiveRgaParamsChanged();
    void onLiveHyvParamsChanged();
    void onSSQueryOptsChanged();
    void onRgaDisconnected();
    void updateFromLiveRga();
    void updateFromLiveHyv();
    void updateRgaParamsFromFile();
    void updateFromFile();
    void onCfgsWrittenToFile(QString fileName);
    void onPeakTuneCfgsUpdated();
    void onCfgsRestored();
    void onRgaModelChanged();
    void onScheduleUpdated();
    void onPressureReductionUpdated(bool enabled, double reductionFactor);

private:
    bool isHyvReady() const;
    void takeLiveConfiguration();
    void announceDataFileLater();
    void announceOptionsMapsAndReduction();
    void onRunInitiated();

    QPointer<DeviceProxy> m_proxy;
    QPointer<ConnectionManager> m_connections;
    QPointer<ConfigurationManager> m_configuration;
    QPointer<FileManager> m_fileManager;
    QPointer<HyvFileManager> m_hyvFileManager;
    // The configuration keeps its options by value: while they are the ones
    // shown, a change is copied in so that the views never show stale options.
    bool m_optsFromConfiguration = false;
};
