#pragma once

// Least forms of the run controller and the scan data manager of the scan
// engine, until theirs are merged: the constructor arguments, the run flag,
// the signals the main window connects and the calls it makes.

#include "scan/StepConfig.h"
#include "scan/SwEnums.h"

#include <QObject>
#include <QString>

class DeviceProxy;
class FileManager;
class Preferences;
class RegistryManager;

class ConfigurationManager : public QObject
{
    Q_OBJECT

public:
    ConfigurationManager(DeviceProxy *proxy, RegistryManager *registry, QObject *parent);

    bool isRunInProgress() const { return m_running; }
    bool isPressureReductionEnabled() const { return false; }
    void setFileManager(FileManager *fileManager) { m_fileManager = fileManager; }
    // Until runs exist, tests put the flag by hand.
    void setRunInProgress(bool running) { m_running = running; }

Q_SIGNALS:
    void preScanCheckRequested(QString &errMsg);
    void runEnded();
    void fileSaveRequested(bool &continued);
    void cfgUpdated(int index, ScanMode oldMode, ScanMode newMode);
    void cfgInserted(int index);
    void cfgRemoved(int index);
    void cfgsSwapped(int i, int j);
    void peakTuneCfgsUpdated(SW::TuneMode mode);

private:
    FileManager *m_fileManager = nullptr;
    bool m_running = false;
};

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
