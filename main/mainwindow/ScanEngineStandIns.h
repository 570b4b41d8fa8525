#pragma once

// Least form of the scan data manager of the scan engine, until its own is
// merged: the constructor arguments, the signal the main window connects and
// the calls it makes.

#include "scan/StepConfig.h"
#include "scan/SwEnums.h"

#include <QObject>
#include <QString>

class DeviceProxy;
class FileManager;
class Preferences;
class RegistryManager;

class ConfigurationManager;

class ScanDataManager : public QObject
{
    Q_OBJECT

public:
    ScanDataManager(DeviceProxy *proxy, ConfigurationManager *configurations, Preferences *preferences,
                    QObject *parent);

    bool hasData() const { return false; }

public Q_SLOTS:
    void onCfgsUpdated() {}

Q_SIGNALS:
    void fileDataAvailable();
};
