/*
 * Sets up a group of managers that work in a temporary folder, and writes small run data files
 * with made-up scans. StatusSources builds each manager after those its constructor takes, then
 * closes the circular links through setters. writeRunFile() passes scans through step data objects
 * and has a RunDataFileWriter store them as one cycle.
 */
#pragma once

#include "common/FakeSecretStores.h"
#include "connections/ConnectionManager.h"
#include "docks/DockManager.h"
#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "statusio/StatusManager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The status manager on the real sources it follows, without an instrument.
struct StatusSources
{
    StatusSources()
        : registry(std::make_unique<MemorySecretStore>(&vault))
    {
        // Set before the managers are created, so that one reading the preferences while it is
        // built already finds the temporary folder.
        registry.preferences()->rgaData.fileLocation = dir.path();
        registry.preferences()->rgaData.autoSave = Pref::DataAutoSave();
        proxy = new DeviceProxy(&root);
        connections = new ConnectionManager(&root, proxy, &registry);
        configuration = new ConfigurationManager(proxy, &registry, &root);
        status = new StatusManager(proxy, connections, configuration, &root);
        data = new ScanDataManager(proxy, configuration, registry.preferences(), &root);
        data->setStatusManager(status);
        docks = new DockManager(data, nullptr);
        files = new FileManager(connections, status, &registry, data, docks, &root);
        // FileManager takes the status manager in its constructor, so the way back can only be set
        // afterwards.
        configuration->setFileManager(files);
        status->setFileManager(files);
    }
    // The dock manager is the only one not given root. It is deleted here, before the members go,
    // while the data manager it was given still exists.
    ~StatusSources() { delete docks; }

    // Members are destroyed from the last to the first: root goes before the registry its managers
    // were given, and the registry before the folder and the vault it refers to.
    SecretVault vault;
    QTemporaryDir dir;
    RegistryManager registry;
    QObject root;
    DeviceProxy *proxy = nullptr;
    ConnectionManager *connections = nullptr;
    ConfigurationManager *configuration = nullptr;
    StatusManager *status = nullptr;
    ScanDataManager *data = nullptr;
    DockManager *docks = nullptr;
    FileManager *files = nullptr;
};

// A run data file of one cycle of the steps, with the given RGA parameter
// set ("rtti" 101 or 102) and connection in its header. Deletes the steps.
inline QString writeRunFile(const QString &path, const QList<BaseCfg *> &cfgs, const QJsonObject &rgaParams,
                            const QJsonObject &connection, const QJsonObject &extra = {})
{
    // The extra entries come first, so the fixed keys below replace any of the same name.
    QJsonObject header = extra;
    header.insert("connection", connection);
    header.insert("schedule", QJsonObject {{"mode", 0}});
    header.insert("rgaParams", rgaParams);
    header.insert("cfgs", writeStepList(cfgs));
    header.insert("dataUnit", 0);
    QList<BaseStepData *> steps;
    for (int i = 0; i < cfgs.size(); ++i)
        steps.append(createStepData(i, cfgs.at(i), nullptr, nullptr));
    RunDataFileWriter writer;
    if (!writer.create(path, header, true))
        return QString();
    for (BaseStepData *step : steps) {
        // A step of another kind gets no scan but is still part of the cycle.
        auto *spectrum = qobject_cast<SpectrumStepData *>(step);
        if (!spectrum)
            continue;
        ICVector raw;
        // Point i holds i + 0.5, so each point differs from its neighbours and a shifted one
        // shows.
        for (int i = 0; i < spectrum->pointsPerScan(); ++i)
            raw.append(float(i) + 0.5f);
        step->onStepStarted();
        step->onScanStarted(0);
        step->onScanFinished(&raw);
        step->onStepEnded();
    }
    writer.appendCycle(steps);
    writer.finish(steps);
    // The steps were created with pointers to the configurations, so they go first.
    qDeleteAll(steps);
    qDeleteAll(cfgs);
    return path;
}
